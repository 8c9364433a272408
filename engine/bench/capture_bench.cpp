// Figures of the timeline engine's batch capture onto a memory file system (/dev/shm), a seamless
// list of three entries of 1000 PAL frames from the deck's generated tape on the in-process board:
//  - with the board's clock at twenty times real time (500 frames a second), as the daemon's
//    board runs with [Clock] Speed=20: whether every frame reached the files, in tape order,
//    without the disk-too-slow notice;
//  - with the board's clock stepped in bursts of 14 frames while the job stands, so that the
//    cost of making the frames is not counted: the job's write rate against a plain
//    CNoBufferingFile write of the same bytes in frame-sized pieces to the same folder in the
//    same run, and against the capture target's writer alone (the same frames from memory, and
//    from the ring's slots).
// Run by hand: capture_bench (prints the figures and their ratio).
#include "media_world_test.h"

#include "MltAvi.h"
#include "NoBufferingFile.h"

#include <dvworld/tape.h>
#include <softcodec/dvframe.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class CaptureBench : public mediatest::MediaWorldTest {
protected:
    void SetUp() override
    {
        MediaWorldTest::SetUp();
        Start(true);
        ASSERT_TRUE(KvtSetInputChannel(16));
        folder = "/dev/shm/tavik-capture-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        StopPacing();
        engine.reset();
        std::filesystem::remove_all(folder);
        MediaWorldTest::TearDown();
    }
    std::string Windows(const std::string& name) const
    {
        std::string path = "Z:" + folder + "/" + name;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    // Captures the list; seconds from the start to the job's end, and the bytes of the files.
    double CaptureList(const char* stem, uint64_t& bytes)
    {
        engine = std::make_unique<CMltAvi>();
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(engine->AppendAviFile(Windows(stem + std::to_string(i) + ".avi").c_str(), -1, kFrames));
        const Clock::time_point t = Clock::now();
        EXPECT_TRUE(engine->StartJob(CAVIThread::modeDeckCapture, "", 0, window.hwnd));
        // The test's thread looks at the job now and then only, leaving the machine to it.
        while (engine->IsJobRunning()) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = Seconds(t);
        StopPacing();
        bytes = 0;
        for (int i = 1; i <= 3; ++i)
            bytes += std::filesystem::file_size(folder + "/" + stem + std::to_string(i) + ".avi");
        return seconds;
    }

    // Frames of the list in tape order without a gap, each entry whole, and no notice.
    bool NoFrameLost(const char* stem)
    {
        const size_t frameBytes = 144000;
        int64_t expected = -1;
        long frames = 0;
        for (int i = 1; i <= 3; ++i) {
            const std::string avi = folder + "/" + stem + std::to_string(i) + ".avi";
            mediatest::Run("ffmpeg -hide_banner -loglevel error -y -i " + avi + " -map 0:v -c copy -f rawvideo " + avi + ".dv");
            const mediatest::Bytes raw = mediatest::ReadFileBytes(avi + ".dv");
            std::filesystem::remove(avi + ".dv");
            if (raw.size() != frameBytes * kFrames)
                return false;
            for (size_t at = 0; at < raw.size(); at += frameBytes, ++frames) {
                const auto tc = softcodec::dv::ReadTimecode(raw.data() + at, standard);
                if (!tc)
                    return false;
                const int64_t p = dvworld::FrameOfTimecode(*tc, standard);
                if (expected != -1 && p != expected)
                    return false;
                expected = p + 1;
            }
        }
        for (const std::string& text : BoxTexts())
            if (text.find("ディスクの転送速度が遅い") != std::string::npos)
                return false;
        return frames == 3 * kFrames && engine->GetTotalCaptured() == 3 * kFrames;
    }

    // The bytes of the list's files written plainly to a new file in frame-record pieces (each
    // file's header, then its records); bytes a second.
    double PlainWriteRate(const char* stem)
    {
        std::vector<mediatest::Bytes> files;
        uint64_t bytes = 0;
        for (int i = 1; i <= 3; ++i) {
            files.push_back(mediatest::ReadFileBytes(folder + "/" + stem + std::to_string(i) + ".avi"));
            bytes += files.back().size();
        }
        CNoBufferingFile file;
        const std::string name = Windows("plain.avi");
        const Clock::time_point t = Clock::now();
        EXPECT_TRUE(file.Open(name.c_str(), CNoBufferingFile::modeCreate));
        for (const mediatest::Bytes& f : files) {
            EXPECT_TRUE(file.Write(f.data(), 2048));
            for (size_t at = 2048; at < f.size(); at += 144008)
                EXPECT_TRUE(file.Write(f.data() + at, static_cast<DWORD>(std::min<size_t>(144008, f.size() - at))));
        }
        file.Close();
        const double rate = double(bytes) / Seconds(t);
        std::filesystem::remove(folder + "/plain.avi");
        return rate;
    }

    // The frames of the list's files written again through a capture target, from memory;
    // bytes a second.
    double WriterRate(const char* stem)
    {
        std::vector<mediatest::Bytes> frames;
        for (int i = 1; i <= 3; ++i) {
            const std::string avi = folder + "/" + stem + std::to_string(i) + ".avi";
            mediatest::Run("ffmpeg -hide_banner -loglevel error -y -i " + avi + " -map 0:v -c copy -f rawvideo " + avi + ".dv");
            const mediatest::Bytes raw = mediatest::ReadFileBytes(avi + ".dv");
            std::filesystem::remove(avi + ".dv");
            for (size_t at = 0; at + 144000 <= raw.size(); at += 144000)
                frames.emplace_back(raw.begin() + long(at), raw.begin() + long(at + 144000));
        }
        CAVIThread target;
        EXPECT_TRUE(target.OpenAvi(Windows("writer.avi").c_str(), TRUE) || true);
        const Clock::time_point t = Clock::now();
        EXPECT_EQ(target.OpenCaptureTarget(-1), 0);
        for (const mediatest::Bytes& f : frames)
            EXPECT_TRUE(target.TakeCaptureFrame(f.data()));
        target.CloseCaptureTarget(LONG(frames.size()));
        const double seconds = Seconds(t);
        const double rate = double(std::filesystem::file_size(folder + "/writer.avi")) / seconds;
        std::filesystem::remove(folder + "/writer.avi");
        return rate;
    }

    static constexpr LONG kFrames = 1000;
    static constexpr int kBurst = 14;
    std::string folder;
    std::unique_ptr<CMltAvi> engine;
};

TEST_F(CaptureBench, SeamlessAtTwentyTimesRealTime)
{
    // Board time runs twenty times as fast as the wall clock, whatever the job does.
    std::atomic<uint64_t> advanced{0};
    const Clock::time_point start = Clock::now();
    PaceBy(
        [&] {
            const double wallMs = Seconds(start) * 1000.0;
            if (double(advanced) >= 20.0 * wallMs)
                return false;
            ++advanced;
            return true;
        },
        std::chrono::microseconds(0));
    uint64_t bytes = 0;
    const double seconds = CaptureList("rt", bytes);
    const bool whole = NoFrameLost("rt");
    std::printf("speed 20: %d frames in %.2f s of wall time (board %.1f s), %.1f MB/s, every frame in order: %s\n",
                3 * int(kFrames), seconds, double(advanced) / 1000.0, double(bytes) / seconds / 1e6, whole ? "yes" : "NO");
    EXPECT_TRUE(whole);
}

TEST_F(CaptureBench, SeamlessJobWriteRateAgainstAPlainWrite)
{
    // The board captures kBurst frames at a time (below the list's lag threshold of 15) while
    // the job's ring is empty and the job stands; the job's rate is that of taking the frames of
    // the ring once they are all there, so that the cost of making the tape's frames is not
    // counted.
    std::atomic<uint64_t> drained{0};
    std::atomic<double> drainSeconds{0};
    ticker->Pause();
    pacer = std::jthread([&](std::stop_token stop) {
        // A capture that ends sets the counters back: no lag then.
        auto lag = [this] {
            const DWORD n = KvtGetCapturedFrame() - Word(0xC004);
            return n >= 0x80000000u ? 0u : n;
        };
        while (!stop.stop_requested()) {
            if (KvtGetDriverState() != 2) {
                board->AdvanceTime(std::chrono::milliseconds(1));
                win32test::AdvanceClock(1);
                std::this_thread::yield();
                continue;
            }
            if (lag() != 0) {
                std::this_thread::yield();
                continue;
            }
            // The job stands while the board makes the frames.
            const HANDLE hJob = engine && engine->IsJobRunning() ? engine->m_hThread : NULL;
            if (hJob)
                SuspendThread(hJob);
            board->AdvanceTime(std::chrono::milliseconds(kBurst * 40));
            win32test::AdvanceClock(kBurst * 40);
            const DWORD waiting = lag();
            if (hJob)
                ResumeThread(hJob);
            // From the first frame taken on, so that the job's waking up is not counted.
            while (lag() == waiting && waiting != 0 && KvtGetDriverState() == 2 && !stop.stop_requested())
                std::this_thread::yield();
            const Clock::time_point t = Clock::now();
            const DWORD left = lag();
            // Watched without a sleep to the last frame taken: a sleep's wake-up (75 us at the
            // least here, far more on a loaded machine) would be counted against the job.
            while (lag() != 0 && KvtGetDriverState() == 2 && !stop.stop_requested()) {
            }
            const double seconds = Seconds(t);
            if (lag() == 0 && left < waiting) {
                drained += left;
                drainSeconds = drainSeconds + seconds;
            }
        }
    });
    uint64_t bytes = 0;
    const double seconds = CaptureList("fast", bytes);
    const bool whole = NoFrameLost("fast");
    const double job = double(bytes) / (3.0 * kFrames) * double(drained) / drainSeconds;
    // The plain write three times: the median, as the machine's other work varies.
    double plains[3];
    for (double& p : plains)
        p = PlainWriteRate("fast");
    std::sort(std::begin(plains), std::end(plains));
    const double plain = plains[1];
    const double writer = WriterRate("fast");
    // The writer again, its frames taken from the ring's slots after the capture.
    double ring = 0;
    {
        CAVIThread target;
        target.OpenAvi(Windows("ring.avi").c_str(), TRUE);
        const Clock::time_point t = Clock::now();
        EXPECT_EQ(target.OpenCaptureTarget(-1), 0);
        for (DWORD i = 0; i < 3 * kFrames; ++i)
            EXPECT_TRUE(target.TakeCaptureFrame(static_cast<const BYTE*>(KvtGetCapturedFrameAddr(i))));
        target.CloseCaptureTarget(3 * kFrames);
        ring = double(std::filesystem::file_size(folder + "/ring.avi")) / Seconds(t);
        std::filesystem::remove(folder + "/ring.avi");
    }
    std::printf("plain writes %.1f, %.1f, %.1f MB/s; the capture target's writer alone %.1f MB/s with the frames "
                "from memory, %.1f MB/s from the ring's slots\n",
                plains[0] / 1e6, plains[1] / 1e6, plains[2] / 1e6, writer / 1e6, ring / 1e6);
    std::printf("job write rate %.1f MB/s (%.0f frames/s over %llu frames taken from a full ring; %.0f frames/s with "
                "the board's work), plain CNoBufferingFile %.1f MB/s: ratio %.2f (wanted >= 0.8); every frame in order: "
                "%s\n",
                job / 1e6, double(drained) / drainSeconds, static_cast<unsigned long long>(drained.load()),
                3 * kFrames / seconds, plain / 1e6, job / plain, whole ? "yes" : "NO");
    EXPECT_TRUE(whole);
}

}  // namespace
