// Playing files to the simulated board: the monitor on the outputs shows the file's frames in
// order with the file's audio (FFmpeg's reading of the file as the oracle), a range ends the job
// at its last frame, loop play wraps, a pause marks the held frame for still display, single
// frames and the jog report each frame to the main window, and the shuttle moves at its speeds.
#include "media_world_test.h"

#include "SNDThread.h"

#include <softcodec/dvframe.h>
#include <win32test/keyboard.h>

#include <algorithm>

namespace {

using mediatest::Clip;
using mediatest::MediaWorldTest;

class PlaybackOnBoard : public MediaWorldTest, public testing::WithParamInterface<bool>
{
protected:
    PlaybackOnBoard() { ownedClock = true; }
    void StartWithClip(bool pal, int frames)
    {
        Start(pal);
        clip = mediatest::MakeFfmpegClip(root.driveC(), "clip", pal, frames);
        ASSERT_EQ(clip.frames.size(), size_t(frames)) << "ffmpeg made no clip";
        ASSERT_TRUE(media->OpenAvi(clip.windowsPath.c_str(), TRUE));
        ASSERT_EQ(media->GetFrameCount(), frames);
        sums = ClipSums(clip);
    }

    // Where the run of the clip's frames from `first` to `last` begins in what was shown.
    size_t FindRun(const std::vector<uint32_t>& shown, int first, int last) const
    {
        const auto at = std::search(shown.begin(), shown.end(), sums.begin() + first, sums.begin() + last + 1);
        return at == shown.end() ? std::string::npos : size_t(at - shown.begin());
    }

    uint32_t LastShown() const
    {
        const std::vector<dvworld::MonitorEntry> e = world->monitor()->Entries();
        return e.empty() ? 0 : e.back().videoChecksum;
    }

    // Plays the whole clip and checks what the monitor showed against FFmpeg's reading of it.
    void PlayWholeClipAndCheck();

    Clip clip;
    std::vector<uint32_t> sums;
};

TEST_P(PlaybackOnBoard, TheMonitorShowsEveryFrameOfTheFileInOrderWithItsAudio)
{
    const bool pal = GetParam();
    StartWithClip(pal, 60);
    PlayWholeClipAndCheck();
}

TEST_P(PlaybackOnBoard, TheMonitorShowsEveryFrameOfACaptureFileInOrderWithItsAudio)
{
    const bool pal = GetParam();
    Start(pal);
    // The tape's frames, written as the capture job writes them.
    dvworld::GeneratedTapeSettings programme;
    programme.standard = standard;
    programme.dropFrame = !pal;
    tape = dvworld::MakeGeneratedTape(programme);
    std::vector<mediatest::Bytes> tapeFrames;
    for (int64_t p = 0; p < 60; ++p)
        tapeFrames.push_back(TapeFrame(p));
    {
        mediatest::CaptureWriter writer;
        ASSERT_TRUE(writer.Write("C:\\captured.avi", tapeFrames));
    }
    clip = mediatest::ReadClipWithFfmpeg(root.driveC() + "/captured.avi", pal);
    ASSERT_EQ(clip.frames.size(), 60u);
    ASSERT_TRUE(media->OpenAvi("C:\\captured.avi", TRUE));
    clip.windowsPath = "C:\\captured.avi";
    sums = ClipSums(clip);
    PlayWholeClipAndCheck();
}

void PlaybackOnBoard::PlayWholeClipAndCheck()
{
    PaceToPlayback();
    const size_t before = ShownCount();
    ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(WaitJobEnd());
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_PLAYBACK_DONE).empty(); }, 5000));
    EXPECT_EQ(window.Values(ID_MEDIA_PLAYBACK_DONE), std::vector<LPARAM>{59});
    EXPECT_EQ(media->GetPlaybackState(), 1) << "the board stays begun, paused";

    const std::vector<dvworld::MonitorEntry> entries = world->monitor()->Entries();
    std::vector<uint32_t> shown;
    for (size_t i = before; i < entries.size(); ++i)
        shown.push_back(entries[i].videoChecksum);
    const size_t at = FindRun(shown, 0, 59);
    ASSERT_NE(at, std::string::npos) << "the 60 frames did not reach the output one after another";
    size_t pair = 0;
    for (int j = 0; j < 60; ++j) {
        const dvworld::MonitorEntry& e = entries[before + at + size_t(j)];
        ASSERT_EQ(e.audioRate, 48000) << j;
        EXPECT_EQ(e.audioChecksum, mediatest::PcmChecksum(clip.pcm, pair, e.audioSamples)) << "frame " << j;
        pair += size_t(e.audioSamples);
    }
    EXPECT_EQ(pair, clip.pcm.size() / 2) << "every sample of the file was played";
}

// The start hold keeps the first frame on the output for one second (1) or three (2) of the
// board's frames, then the file plays on in order; the hold is cleared by the job that read it,
// so the next playback starts at once.
TEST_P(PlaybackOnBoard, AStartHoldKeepsTheFirstFrameOnTheOutputForItsTime)
{
    const bool pal = GetParam();
    StartWithClip(pal, 30);
    PaceToPlayback();
    const int perSecond = pal ? 25 : 30;
    struct Case {
        LONG hold;
        int seconds;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 3}}) {
        SCOPED_TRACE(c.hold);
        media->SetStartHold(c.hold);
        media->SetPosition(0);
        const size_t before = ShownCount();
        window.Clear();
        ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
        ASSERT_TRUE(WaitJobEnd());
        ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_PLAYBACK_DONE).empty(); }, 5000));
        // The longest stand of one frame on the output: the first frame the board played,
        // held for the hold's time (the board may have gone out a frame or two further before
        // the job paused it), then the file on from the frame after it, in order.
        // Looked for between the job before's last frame, still on the output as the job
        // starts, and this job's last frame, which stays on the output after it.
        const std::vector<uint32_t> shown = Shown(before);
        size_t from = 0;
        while (from < shown.size() && shown[from] == sums[29])
            ++from;
        const size_t until = size_t(std::find(shown.begin() + ptrdiff_t(from), shown.end(), sums[29]) - shown.begin());
        size_t standAt = 0, stand = 0;
        for (size_t i = from; i < until;) {
            size_t j = i;
            while (j < until && shown[j] == shown[i])
                ++j;
            if (j - i > stand) {
                stand = j - i;
                standAt = i;
            }
            i = j;
        }
        EXPECT_GE(stand, size_t(c.seconds * perSecond));
        EXPECT_LE(stand, size_t(c.seconds * perSecond + 5));
        const auto held = std::find(sums.begin(), sums.end(), shown[standAt]);
        ASSERT_NE(held, sums.end()) << "a frame of the file is held";
        const int k = int(held - sums.begin());
        ASSERT_LT(k, 29);
        const size_t at = FindRun(shown, k + 1, 29);
        ASSERT_NE(at, std::string::npos) << "the file after the hold, in order";
        EXPECT_EQ(at, standAt + stand);
    }
    // A hold is read once: the job after it starts at once.
    media->SetPosition(0);
    const size_t before = ShownCount();
    ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(WaitJobEnd());
    const std::vector<uint32_t> shown = Shown(before);
    const size_t at = FindRun(shown, 1, 29);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(std::count(shown.begin(), shown.begin() + ptrdiff_t(at), sums[0]), 5);
}

TEST_P(PlaybackOnBoard, AThreeFrameRangeEndsOnItsLastFrameAndLoopPlayWrapsUntilAStopWhilePaused)
{
    StartWithClip(GetParam(), 30);
    PaceToPlayback();
    // The range alone.
    size_t before = ShownCount();
    media->SetInOutRange(10, 12);
    ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(WaitJobEnd());
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_PLAYBACK_DONE).empty(); }, 5000));
    EXPECT_EQ(window.Values(ID_MEDIA_PLAYBACK_DONE), std::vector<LPARAM>{12});
    std::vector<uint32_t> shown = Shown(before);
    EXPECT_NE(FindRun(shown, 10, 12), std::string::npos);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), sums[13]), 0) << "nothing past the range";

    // Loop play: the range again and again, then a pause holds a frame marked for still
    // display, and a stop while paused ends the job.
    before = ShownCount();
    window.Clear();
    media->SetInOutRange(10, 12);
    media->SetLoopPlay(TRUE);
    ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
    const std::vector<uint32_t> twice = {sums[10], sums[11], sums[12], sums[10], sums[11], sums[12], sums[10]};
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::vector<uint32_t> s = Shown(before);
            s.erase(std::unique(s.begin(), s.end()), s.end());
            return std::search(s.begin(), s.end(), twice.begin(), twice.end()) != s.end();
        },
        120000))
        << "the range did not wrap";
    EXPECT_TRUE(media->IsJobRunning()) << "loop play does not end at the range end";
    const LONG position = media->GetPosition();
    EXPECT_TRUE(position >= 10 && position <= 12) << position;

    media->SetPause(TRUE);
    const BYTE still = KvtGetAdjustment(7) == 1 ? 0x5C : 0x1C;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<std::vector<uint8_t>> last = world->monitor()->LastFrames();
            if (last.size() < 2)
                return false;
            const uint8_t* f = last.back().data();
            const uint8_t* pack = f + softcodec::dv::VideoControlPackOffset(0);
            return last[last.size() - 2] == last.back() && pack[0] == 0x61 && pack[3] == still;
        },
        60000))
        << "the paused frame is not marked for still display";
    // The position is the frame the board holds, in whichever pass of the loop it stands.
    const LONG held = media->GetPosition();
    ASSERT_TRUE(held >= 10 && held <= 12) << held;
    EXPECT_EQ(LastShown(), sums[size_t(held)]) << "position " << held;
    media->Stop();
    ASSERT_TRUE(WaitJobEnd());
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_PLAYBACK_DONE).empty(); }, 5000));
    const LPARAM final = window.Values(ID_MEDIA_PLAYBACK_DONE).front();
    EXPECT_TRUE(final >= 10 && final <= 12) << final;
    EXPECT_FALSE(media->GetPause()) << "a stop clears the pause";
}

TEST_P(PlaybackOnBoard, ABoardThatCaughtUpWithTheRingPlaysOnFromWhereItStands)
{
    StartWithClip(GetParam(), 150);
    PaceToPlayback();
    const size_t before = ShownCount();
    ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return media->GetPosition() >= 20; }, 60000));
    // The board runs 60 frames on while the job's thread stands.
    StopPacing();
    ticker->Pause();
    ASSERT_NE(SuspendThread(media->m_hThread), DWORD(-1));
    const uint64_t period = GetParam() ? 40 : 34;
    board->AdvanceTime(std::chrono::milliseconds(60 * period));
    win32test::AdvanceClock(60 * period);
    ResumeThread(media->m_hThread);
    ticker->Resume();
    PaceToPlayback();
    ASSERT_TRUE(WaitJobEnd());
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_PLAYBACK_DONE).empty(); }, 5000));
    EXPECT_EQ(window.Values(ID_MEDIA_PLAYBACK_DONE), std::vector<LPARAM>{149});

    // The frames the board ran past are not played late: the job goes on from where the board
    // stands, and the end of the clip comes in order.
    std::vector<uint32_t> distinct = Shown(before);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const size_t played = size_t(std::count_if(distinct.begin(), distinct.end(), [&](uint32_t c) {
        return std::find(sums.begin(), sums.end(), c) != sums.end();
    }));
    EXPECT_LT(played, 140u);
    EXPECT_NE(FindRun(Shown(before), 130, 149), std::string::npos);
}

TEST_P(PlaybackOnBoard, ABoardAnotherProgramPlaysIsRefusedWithTheMessage)
{
    StartWithClip(GetParam(), 10);
    ASSERT_TRUE(KvtBeginPlayback());  // someone else's playback
    ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(WaitJobEnd(60000));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"他のアプリケーションでハードウェアが使用されています。"});
    EXPECT_FALSE(media->ShowFrame(3)) << "nor does a single frame go to someone else's playback";
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_PLAYBACK_DONE).empty(); }, 5000));
    EXPECT_TRUE(KvtEndPlayback());
}

TEST_P(PlaybackOnBoard, SingleFramesAndTheJogReportEachFrameShownToTheMainWindow)
{
    StartWithClip(GetParam(), 120);
    // GoTo: the frame on the output, reported; beyond the end the last frame.
    const struct {
        std::function<void()> go;
        LONG frame;
    } seeks[] = {
        {[&] { media->GoToFrame(40); }, 40},
        {[&] { media->GoToEnd(); }, 119},
        {[&] { media->GoToFrame(500); }, 119},
        {[&] { media->GoToStart(); }, 0},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(s.frame);
        window.Clear();
        s.go();
        EXPECT_EQ(window.Values(ID_MEDIA_FRAME_SHOWN), std::vector<LPARAM>{s.frame});
        EXPECT_EQ(media->GetPosition(), s.frame);
        const bool ok = PumpUntil([&] { return LastShown() == sums[size_t(s.frame)]; }, 20000);
        if (!ok) {
            const auto e = world->monitor()->Entries();
            std::string t;
            for (size_t i = e.size() > 10 ? e.size() - 10 : 0; i < e.size(); ++i) {
                auto it = std::find(sums.begin(), sums.end(), e[i].videoChecksum);
                t += std::to_string(it == sums.end() ? -1 : int(it - sums.begin())) + "@" + std::to_string(e[i].boardFrame) + " ";
            }
            ADD_FAILURE() << "shown: " << t << " count " << e.size() << " board " << KvtGetPlaybackFrame() << " state " << KvtGetDriverState();
        }
    }

    // Shift up: one step, one frame, nothing reposted.
    media->GoToFrame(50);
    window.Clear();
    media->StepForward(32886);
    media->StepBackward(32887);
    media->StepBackward(32887);
    EXPECT_EQ(window.Values(ID_MEDIA_FRAME_SHOWN), (std::vector<LPARAM>{51, 50, 49}));
    EXPECT_TRUE(window.Values(32886).empty() && window.Values(32887).empty());
    ASSERT_TRUE(PumpUntil([&] { return LastShown() == sums[49]; }, 20000));

    // Shift held: steps of 4, with Ctrl of 20, with Space of 1; released after a few frames.
    const struct {
        std::vector<int> keys;
        LONG step;
    } holds[] = {{{}, 4}, {{VK_CONTROL}, 20}, {{VK_SPACE}, 1}, {{VK_SPACE, VK_CONTROL}, 4}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.step);
        media->GoToFrame(20);
        window.Clear();
        std::vector<std::unique_ptr<win32test::ScopedKeyDown>> keys;
        for (int vk : h.keys)
            keys.push_back(std::make_unique<win32test::ScopedKeyDown>(vk));
        auto shift = std::make_unique<win32test::ScopedKeyDown>(VK_SHIFT);
        window.onCommand = [&](UINT id, LPARAM) {
            if (id == ID_MEDIA_FRAME_SHOWN && window.Values(ID_MEDIA_FRAME_SHOWN).size() == 4)
                shift.reset();
        };
        media->StepForward(32886);
        window.onCommand = nullptr;
        const std::vector<LPARAM> reported = window.Values(ID_MEDIA_FRAME_SHOWN);
        ASSERT_GE(reported.size(), 4u);
        // The first step is the fast step of 4; from the second the keys set the step.
        EXPECT_EQ(reported[0], 24);
        for (size_t i = 2; i < 4; ++i)
            EXPECT_EQ(reported[i] - reported[i - 1], h.step) << i;
        // The position that stays is one the jog showed, and the monitor ends on it.
        EXPECT_NE(std::find(reported.begin(), reported.end(), media->GetPosition()), reported.end());
        ASSERT_TRUE(PumpUntil(
            [&] { return LastShown() == sums[size_t(media->GetPosition())]; },
            20000));
    }
}

TEST_P(PlaybackOnBoard, AHeldJogStepsByTenAfterNinetySteps)
{
    StartWithClip(GetParam(), 420);
    ASSERT_TRUE(SetCallbackWindowHandle(window.hwnd));
    drivertest::SharedView shared;
    media->GoToStart();
    window.Clear();
    auto shift = std::make_unique<win32test::ScopedKeyDown>(VK_SHIFT);
    bool postingOff = true;
    window.onCommand = [&](UINT id, LPARAM) {
        if (id != ID_MEDIA_FRAME_SHOWN)
            return;
        postingOff = postingOff && shared->postingWindow == 0;
        if (window.Values(ID_MEDIA_FRAME_SHOWN).size() == 95)
            shift.reset();
    };
    media->StepForward(32886);
    window.onCommand = nullptr;
    const std::vector<LPARAM> reported = window.Values(ID_MEDIA_FRAME_SHOWN);
    ASSERT_GE(reported.size(), 95u);
    for (size_t i = 1; i < 95; ++i)
        EXPECT_EQ(reported[i] - reported[i - 1], i <= 90 ? 4 : 10) << "step " << i;
    EXPECT_EQ(media->GetPosition(), reported.back());
    EXPECT_TRUE(postingOff) << "the board's interrupt messages are off while the jog runs fast";
    EXPECT_EQ(shared->postingWindow, uint32_t(uintptr_t(window.hwnd))) << "and on again after it";
}

TEST_P(PlaybackOnBoard, AFastJogStopsThePlaybackAndRepostsItsCommand)
{
    StartWithClip(GetParam(), 200);
    PaceToPlayback();
    ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return media->GetPosition() >= 20; }, 60000));
    window.Clear();
    {
        auto shift = std::make_unique<win32test::ScopedKeyDown>(VK_SHIFT);
        window.onCommand = [&](UINT id, LPARAM) {
            if (id == ID_MEDIA_FRAME_SHOWN && window.Values(ID_MEDIA_FRAME_SHOWN).size() == 3)
                shift.reset();
        };
        media->StepForward(32886);
        window.onCommand = nullptr;
    }
    EXPECT_FALSE(media->IsJobRunning());
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(32886).empty(); }, 5000)) << "the command is reposted";
    EXPECT_EQ(window.Values(ID_MEDIA_PLAYBACK_DONE).size(), 1u);
}

TEST_P(PlaybackOnBoard, TheShuttleMovesAtItsSpeedsAndStopsAtTheEnds)
{
    StartWithClip(GetParam(), 100);
    const UINT wheel = RegisterWindowMessageA("MediaTestWheel");
    media->SetWheelMessage(wheel);
    media->SetPosition(50);
    ASSERT_TRUE(media->StartJob(CAVIThread::modeShuttle, clip.windowsPath.c_str(), 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return media->IsShuttling(); }, 5000));
    const DWORD worker = media->m_nThreadID;
    // One turn of the wheel: +1 with the top bit of its word set, else -1.
    auto wheelOnce = [&](bool up) {
        const int before = media->GetShuttleSpeed();
        // The worker's queue comes with its first pump.
        ASSERT_TRUE(PumpUntil([&] { return PostThreadMessageA(worker, wheel, up ? 0x80000000u : 0x7FFFFFFFu, 0) != FALSE; },
                              5000));
        ASSERT_TRUE(PumpUntil([&] { return media->GetShuttleSpeed() != before; }, 5000));
        EXPECT_EQ(media->GetShuttleSpeed(), before + (up ? 1 : -1));
    };
    // Speed 1: a new frame every fourth turn.
    wheelOnce(true);
    const LONG from = media->GetPosition();
    ASSERT_TRUE(PumpUntil([&] { return media->GetPosition() >= from + 3; }, 60000));
    // Forward at x40 to the last frame, where the speed falls to 0.
    media->ShuttleStep(8);
    ASSERT_TRUE(PumpUntil([&] { return media->GetShuttleSpeed() == 0; }, 60000));
    EXPECT_EQ(media->GetPosition(), 99);
    ASSERT_TRUE(PumpUntil([&] { return LastShown() == sums[99]; }, 20000));
    // Back: the wheel down, then -x40 to frame 0.
    wheelOnce(false);
    media->ShuttleStep(-8);
    ASSERT_TRUE(PumpUntil([&] { return media->GetShuttleSpeed() == 0; }, 60000));
    EXPECT_EQ(media->GetPosition(), 0);
    ASSERT_TRUE(PumpUntil([&] { return LastShown() == sums[0]; }, 20000));
    EXPECT_TRUE(window.Values(ID_MEDIA_FRAME_SHOWN).empty()) << "a shuttle reports no frame";
    media->Stop();
    ASSERT_TRUE(WaitJobEnd());
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_SHUTTLE_DONE).empty(); }, 5000));
    EXPECT_EQ(window.Values(ID_MEDIA_SHUTTLE_DONE), std::vector<LPARAM>{0});
}

INSTANTIATE_TEST_SUITE_P(Standards, PlaybackOnBoard, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Pal" : "Ntsc"; });

using mediatest::Bytes;

// The WAVE media thread's playback job, with the counters the pacing needs.
class WavePlayer : public CSNDThread
{
public:
    HWND MainWindow() const override { return main; }
    LONG Taken() const { return m_nFramesTaken; }
    LONG NextSource() const { return m_nNextSource; }
    HWND main = nullptr;
};

class WavePlaybackOnBoard : public MediaWorldTest, public testing::WithParamInterface<int>
{
protected:
    WavePlaybackOnBoard() { ownedClock = true; }
};

// FFmpeg writes the WAVE files (with their "LIST" chunk); the monitor's audio checksum of each
// frame equals that of the file's samples packed by the DV side's own packer.
TEST_P(WavePlaybackOnBoard, TheMonitorCarriesTheFilesSamplesFrameByFrame)
{
    const int rate = GetParam();
    Start(true);
    const std::string name = "tone" + std::to_string(rate) + ".wav";
    const std::string path = root.driveC() + "/" + name;
    ASSERT_TRUE(mediatest::Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                               "'aevalsrc=0.5*sin(440*2*PI*t)|0.3*sin(700*2*PI*t):s=" + std::to_string(rate) +
                               ":d=1.19' -c:a pcm_s16le " + path));
    const Bytes file = mediatest::ReadFileBytes(path);
    ASSERT_NE(std::search(file.begin(), file.end(), "LIST", "LIST" + 4), file.end());
    WavePlayer wave;
    ASSERT_TRUE(wave.OpenWave(("C:\\" + name).c_str()));
    ASSERT_EQ(wave.GetFrameCount(), 30);
    std::vector<int16_t> pcm((file.size() - wave.GetWaveDataStart()) / 2);
    std::memcpy(pcm.data(), file.data() + wave.GetWaveDataStart(), pcm.size() * 2);

    const auto pacing = StopPacingAtScopeEnd();
    PaceBy([&] {
        if (!wave.IsJobRunning() || wave.GetState() != CAVIThread::statePlaying)
            return true;
        if (wave.NextSource() > wave.GetRangeEnd())
            return true;
        return DWORD(wave.Taken()) >= KvtGetPlaybackFrame() + 4;
    });
    const size_t before = ShownCount();
    ASSERT_TRUE(wave.StartJob(CAVIThread::modePlayback, ("C:\\" + name).c_str(), 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return !wave.IsJobRunning(); }, 600000));
    StopPacing();

    // The frames with sound, in order: the 30 frames of the file.
    const std::vector<dvworld::MonitorEntry> entries = world->monitor()->Entries();
    std::vector<dvworld::MonitorEntry> played;
    for (size_t i = before; i < entries.size(); ++i)
        if (entries[i].audioRate == rate)
            played.push_back(entries[i]);
    const dvworld::AudioFormat format{rate, rate == 32000};
    std::vector<uint32_t> want, got;
    size_t pair = 0;
    for (int f = 0; f < 30; ++f) {
        // The last frame carries what is left, within what a frame may carry.
        const int left = int(pcm.size() / 2 - pair);
        const int count = f < 29 ? dvworld::SamplesInFrame(standard, rate, f)
                                 : std::clamp(left, dvworld::MinSamples(standard, rate), dvworld::MaxSamples(standard, rate));
        std::vector<int16_t> samples(size_t(count) * 2, 0);
        for (size_t j = 0; j < samples.size() && pair * 2 + j < pcm.size(); ++j)
            samples[j] = pcm[pair * 2 + j];
        Bytes frame(144000, 0);
        dvworld::PackAudio(frame.data(), standard, format, count, samples);
        const std::optional<dvworld::FrameAudio> audio = dvworld::UnpackAudio(frame.data(), standard);
        ASSERT_TRUE(audio.has_value());
        want.push_back(dvworld::AudioChecksum(*audio));
        pair += size_t(count);
    }
    for (const dvworld::MonitorEntry& e : played)
        got.push_back(e.audioChecksum);
    const auto at = std::search(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_NE(at, got.end()) << "the 30 frames' audio did not reach the output one after another: "
                             << entries.size() - before << " shown, " << played.size() << " with audio, "
                             << testing::PrintToString(got) << " for " << testing::PrintToString(want);
}

INSTANTIATE_TEST_SUITE_P(Rates, WavePlaybackOnBoard, testing::Values(48000, 44100, 32000));

class WaveTransportOnBoard : public MediaWorldTest
{
protected:
    WaveTransportOnBoard() { ownedClock = true; }
    void OpenTone(double seconds)
    {
        Start(true);
        const std::string path = root.driveC() + "/tone.wav";
        ASSERT_TRUE(mediatest::Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                                   "'aevalsrc=0.5*sin(440*2*PI*t)|0.3*sin(700*2*PI*t):s=48000:d=" +
                                   std::to_string(seconds) + "' -c:a pcm_s16le " + path));
        // Made once the board is there: a media object reads its standard from the board.
        player = std::make_unique<WavePlayer>();
        ASSERT_TRUE(player->OpenWave("C:\\tone.wav"));
        player->main = window.hwnd;
    }
    void TearDown() override
    {
        EndJob(player);
        MediaWorldTest::TearDown();
    }
    std::unique_ptr<WavePlayer> player;
};

// The fast jog of a WAVE file unregisters the driver's callback window and afterwards registers
// the main window, whichever window was registered before.
TEST_F(WaveTransportOnBoard, AFastJogRegistersTheMainWindowAfterIt)
{
    OpenTone(4.0);
    WavePlayer& wave = *player;
    ASSERT_EQ(wave.GetFrameCount(), 100);
    ASSERT_FALSE(SetCallbackWindowHandle(NULL) == 0);
    drivertest::SharedView shared;
    wave.GoToStart();
    window.Clear();
    auto shift = std::make_unique<win32test::ScopedKeyDown>(VK_SHIFT);
    bool unregistered = true;
    window.onCommand = [&](UINT id, LPARAM) {
        if (id != ID_MEDIA_FRAME_SHOWN)
            return;
        unregistered = unregistered && GetCallbackWindowHandle() == NULL && shared->postingWindow == 0;
        if (window.Values(ID_MEDIA_FRAME_SHOWN).size() == 5)
            shift.reset();
    };
    wave.StepForward(32886);
    window.onCommand = nullptr;
    const std::vector<LPARAM> reported = window.Values(ID_MEDIA_FRAME_SHOWN);
    ASSERT_GE(reported.size(), 5u);
    EXPECT_EQ(reported[1] - reported[0], 4) << "the jog ran fast";
    EXPECT_TRUE(unregistered) << "no callback window while the jog runs fast";
    EXPECT_EQ(GetCallbackWindowHandle(), window.hwnd);
    EXPECT_EQ(shared->postingWindow, uint32_t(uintptr_t(window.hwnd)));
    SetCallbackWindowHandle(NULL);
}

// A paused WAVE playback holds the board on its frame as it was composed: no still marking.
TEST_F(WaveTransportOnBoard, APauseOnlyPausesTheBoard)
{
    OpenTone(8.0);
    WavePlayer& wave = *player;
    // The composed frames keep the video the ring's slots hold: a picture of a clip, whose
    // video control packs a still marking would change.
    const Clip clip = mediatest::MakeFfmpegClip(root.driveC(), "picture", true, 1);
    ASSERT_EQ(clip.frames.size(), 1u);
    ASSERT_EQ(clip.frames[0][softcodec::dv::VideoControlPackOffset(0)], 0x61);
    ASSERT_TRUE(KvtBeginPlayback());
    for (DWORD n = 0; n < 64; ++n)
        if (void* slot = KvtGetPlaybackFrameAddr(n))
            std::memcpy(slot, clip.frames[0].data(), clip.frames[0].size());
    KvtEndPlayback();
    const auto pacing = StopPacingAtScopeEnd();
    PaceBy([&] {
        if (!wave.IsJobRunning() || wave.GetState() != CAVIThread::statePlaying || wave.GetPause())
            return true;
        if (wave.NextSource() > wave.GetRangeEnd())
            return true;
        return DWORD(wave.Taken()) >= KvtGetPlaybackFrame() + 4;
    });
    ASSERT_TRUE(wave.StartJob(CAVIThread::modePlayback, "C:\\tone.wav", 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return wave.GetPosition() >= 20; }, 60000));
    wave.SetPause(TRUE);
    // Held: the board shows one frame over and over.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<std::vector<uint8_t>> last = world->monitor()->LastFrames();
            return last.size() >= 4 && last[last.size() - 4] == last.back() && last[last.size() - 3] == last.back() &&
                   last[last.size() - 2] == last.back();
        },
        60000))
        << "the board did not hold a frame";
    const std::vector<std::vector<uint8_t>> last = world->monitor()->LastFrames();
    const uint8_t* pack = last.back().data() + softcodec::dv::VideoControlPackOffset(0);
    const BYTE still = KvtGetAdjustment(7) == 1 ? 0x5C : 0x1C;
    EXPECT_FALSE(pack[0] == 0x61 && pack[3] == still) << "the held frame is marked for still display";
}

}  // namespace
