// Figures of playing to the in-process board, each beside what it is measured against on the
// same file in the same run, with the board stepped as fast as it goes:
//  - playback filling: frames the playback job queues a second, against ReadFrameEx alone
//    (with the same audio work: the frames' share of the file's PCM);
//  - shuttle at x40 (40-frame steps): frames ShowFrame puts on the output a second, against
//    sequential ReadFrame, and the board's frame rate while it holds its output, which paces
//    single frames (one a frame period).
// Run by hand: playback_bench (prints the figures and their ratios).
#include "media_world_test.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class PlaybackBench : public mediatest::MediaWorldTest
{
protected:
    void SetUp() override
    {
        MediaWorldTest::SetUp();
        Start(true);
        clip = mediatest::MakeFfmpegClip(root.driveC(), "bench", true, kFrames);
        ASSERT_EQ(clip.frames.size(), size_t(kFrames));
        ASSERT_TRUE(media->OpenAvi(clip.windowsPath.c_str(), TRUE));
    }

    // Sequential reads of the whole file, frames a second.
    double ReadRate(bool playing)
    {
        std::vector<BYTE> frame(144000);
        media->SetState(playing ? CAVIThread::statePlaying : CAVIThread::stateStopped);
        const Clock::time_point t = Clock::now();
        for (int pass = 0; pass < 3; ++pass)
            for (LONG i = 0; i < kFrames; ++i)
                media->ReadFrame(i, frame.data());
        const double rate = 3 * kFrames / Seconds(t);
        media->SetState(CAVIThread::stateStopped);
        return rate;
    }

    static constexpr int kFrames = 600;
    // The board and the clock move a field at a time, as fast as the machine lets them.
    static constexpr uint64_t kStepMs = 20;
    mediatest::Clip clip;
};

TEST_F(PlaybackBench, FillingAgainstReadFrameEx)
{
    const double read = ReadRate(true);
    PaceBy([] { return true; }, std::chrono::microseconds(0), kStepMs);
    const Clock::time_point t = Clock::now();
    ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(WaitJobEnd());
    const double fill = kFrames / Seconds(t);
    std::printf("playback filling %.0f frames/s, ReadFrameEx alone %.0f frames/s: ratio %.2f (wanted >= 0.7)\n",
                fill, read, fill / read);
}

TEST_F(PlaybackBench, ShuttleAtX40AgainstReadFrame)
{
    const double read = ReadRate(false);
    PaceBy([] { return true; }, std::chrono::microseconds(0), kStepMs);
    ASSERT_TRUE(media->StartJob(CAVIThread::modeShuttle, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return media->IsShuttling(); }, 5000));
    int shown = 0;
    const Clock::time_point t = Clock::now();
    for (int run = 0; run < 10; ++run) {
        const bool forward = run % 2 == 0;
        media->ShuttleStep(forward ? 9 : -9);
        ASSERT_TRUE(PumpUntil([&] { return media->GetShuttleSpeed() == 0; }, 600000));
        shown += (kFrames - 1 + 39) / 40;
    }
    const double rate = shown / Seconds(t);
    {
        const DWORD i0 = KvtGetInterruptCounter();
        const Clock::time_point t2 = Clock::now();
        while (Seconds(t2) < 0.5)
            std::this_thread::yield();
        std::printf("board frames while the output is held (the pace of single frames): %.0f/s\n",
                    (KvtGetInterruptCounter() - i0) / 0.5);
    }
    media->Stop();
    ASSERT_TRUE(WaitJobEnd());
    std::printf("shuttle x40 %.0f frames shown/s, sequential ReadFrame %.0f frames/s: ratio %.2f (wanted >= 0.5)\n",
                rate, read, rate / read);
}

}  // namespace
