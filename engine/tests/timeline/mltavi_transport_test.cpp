// The timeline engine's single frames, jog, edit points and shuttle over the library and the
// test's board: what reaches the monitor is the frame the engine composes, each frame shown is
// reported to the main window, nothing goes to a board another program plays, and the jog, the
// edit points and the shuttle move through the timeline as their tables say.
#include "media_world_test.h"

#include "DvAudio.h"
#include "MltAvi.h"
#include "avi_fixture.h"

#include <dvworld/dvaudio.h>
#include <qmcmzdv.h>
#include <win32test/keyboard.h>

#include <map>

namespace {

using mediatest::Bytes;

constexpr int kPairs = 1920;  // PAL 48 kHz

// A PAL DV frame whose left half carries the luma of the file mark and the right half that of
// the frame mark, with 16-bit 48 kHz audio that tells file and frame apart.
Bytes MarkedFrame(int file, int frame)
{
    static std::map<std::pair<int, int>, Bytes> cache;
    auto it = cache.find({file, frame});
    if (it != cache.end())
        return it->second;
    BITMAPINFOHEADER header = avitest::Yuy2Header(576);
    std::vector<uint8_t> picture(size_t(720) * 576 * 2);
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x) {
            uint8_t* p = &picture[(size_t(y) * 720 + x) * 2];
            p[0] = static_cast<uint8_t>(x < 360 ? 40 + 30 * file : 20 + 4 * (frame % 50));
            p[1] = 128;
        }
    Bytes dv(144000);
    if (!SoftCodecEncodeDV(&header, picture.data(), dv.data()))
        return {};
    std::vector<int16_t> pairs(size_t(kPairs) * 2);
    for (int j = 0; j < kPairs; ++j) {
        pairs[size_t(j) * 2] = static_cast<int16_t>(1000 * (file + 1) + frame * 10 + j % 7);
        pairs[size_t(j) * 2 + 1] = static_cast<int16_t>(-pairs[size_t(j) * 2]);
    }
    CDvAudio packer;
    packer.EncodeDvAudio(frame, dv.data(), pairs.data(), kPairs, 48000);
    return cache.emplace(std::make_pair(file, frame), dv).first->second;
}

// The engine with its reports going to the test's window, a record of every frame it is asked
// to show (with the report mode then), and stand-in play and capture jobs that run until stopped.
class Engine : public CMltAvi
{
public:
    HWND MainWindow() const override { return main; }
    BOOL ShowFrame(LONG nFrame) override
    {
        const BOOL shown = CMltAvi::ShowFrame(nFrame);
        {
            std::lock_guard lock(mutex);
            calls.push_back({nFrame, m_nReportMode, shown});
        }
        if (onShow)
            onShow(nFrame);
        return shown;
    }
    BOOL InitInstance() override
    {
        if (m_nMode == modeCapture) {
            m_nState = stateCapturing;
            while (m_nState == stateCapturing)
                Sleep(1);
            return FALSE;
        }
        return CMltAvi::InitInstance();
    }
    void PlaybackJob() override
    {
        m_bPause = startPaused;
        m_nState = statePlaying;
        while (m_nState == statePlaying)
            Sleep(1);
    }
    struct Call {
        LONG frame;
        LONG reportMode;
        BOOL shown;
    };
    std::vector<Call> Calls()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::vector<LONG> Frames()
    {
        std::vector<LONG> out;
        for (const Call& c : Calls())
            out.push_back(c.frame);
        return out;
    }
    void ClearCalls()
    {
        std::lock_guard lock(mutex);
        calls.clear();
    }
    void SetDisplayFrame(LONG n) { m_nDisplayFrame = n; }
    LONG ReportMode() const { return m_nReportMode; }

    HWND main = nullptr;
    BOOL startPaused = FALSE;
    std::function<void(LONG)> onShow;

private:
    std::mutex mutex;
    std::vector<Call> calls;
};

class TimelineTransport : public mediatest::MediaWorldTest
{
protected:
    TimelineTransport() { ownedClock = true; }
    void SetUp() override
    {
        MediaWorldTest::SetUp();
        OpenWorld(true);
        std::filesystem::create_directories(root.driveC() + "/clips");
        std::filesystem::create_directories(root.driveC() + "/Windows/Temp");
        ResetDvAudioData();
        ReadDvAudioAdjustments();
        CAVIThread::SetAudioRateCode(48000);
        engine = std::make_unique<Engine>();
        engine->main = window.hwnd;
        // Board time and the layer clock in steps, as fast as the test's threads let them go.
        PaceBy([] { return true; });
    }
    void TearDown() override
    {
        if (engine) {
            engine->Stop();
            PumpUntil([&] { return !engine->IsJobRunning(); }, 30000);
            StopPacing();
            engine->EndPlayback(FALSE, 0);
            engine.reset();
        }
        win32test::ResetKeyboard();
        ResetDvAudioData();
        MediaWorldTest::TearDown();
    }

    std::string Avi(const std::string& name, int file, int frames)
    {
        avitest::AviSpec spec;
        for (int i = 0; i < frames; ++i)
            spec.chunks.push_back({"00dc", MarkedFrame(file, i)});
        avitest::SaveFile(root.driveC() + "/clips/" + name, avitest::BuildAvi(spec));
        return "C:\\clips\\" + name;
    }

    // Clip A (file 0) 0..29, a 6-frame transition over 24..29 into clip B (file 1) 24..53,
    // clip C (file 2) 54..73; insert clips of file 3 over 26..27 and 60..64.
    void BuildTimeline()
    {
        ASSERT_TRUE(engine->AddClip(Avi("a.avi", 0, 30).c_str(), 0, 29, FALSE));
        ASSERT_TRUE(engine->AddClip(Avi("b.avi", 1, 30).c_str(), 0, 29, FALSE));
        ASSERT_TRUE(engine->AddClip(Avi("c.avi", 2, 20).c_str(), 0, 19, FALSE));
        ASSERT_EQ(engine->AddTransition(0, -1, 6, nullptr), 0);
        const std::string ins = Avi("i.avi", 3, 10);
        ASSERT_TRUE(engine->AddInsClip(ins.c_str(), 0, 1, 26));
        ASSERT_TRUE(engine->AddInsClip(ins.c_str(), 2, 6, 60));
        ASSERT_EQ(engine->GetFrameCount(), 74);
    }
    // Three clips of 70 frames, 210 in all.
    void BuildLongTimeline()
    {
        for (int f = 0; f < 3; ++f)
            ASSERT_TRUE(engine->AddClip(Avi("l" + std::to_string(f) + ".avi", f, 70).c_str(), 0, 69, FALSE));
        ASSERT_EQ(engine->GetFrameCount(), 210);
    }

    Bytes Composed(LONG frame)
    {
        Bytes b(144000, 0);
        if (!engine->ComposeFrame(frame, b.data()))
            b.clear();
        return b;
    }
    static uint32_t AudioSum(const Bytes& frame)
    {
        const std::optional<dvworld::FrameAudio> audio = dvworld::UnpackAudio(frame.data(), dvworld::Standard::Pal);
        return audio ? dvworld::AudioChecksum(*audio) : 0;
    }
    // Waits until the monitor's latest frame is this one, picture and sound.
    bool MonitorShows(const Bytes& frame)
    {
        const uint32_t video = dvworld::VideoChecksum(frame.data(), standard), audio = AudioSum(frame);
        return PumpUntil(
            [&] {
                const std::vector<dvworld::MonitorEntry> e = world->monitor()->Entries();
                return !e.empty() && e.back().videoChecksum == video && e.back().audioChecksum == audio;
            },
            30000);
    }

    std::unique_ptr<Engine> engine;
};

TEST_F(TimelineTransport, ShownFramesReachTheMonitorAsComposedAndAreReported)
{
    BuildTimeline();
    struct Case {
        const char* what;
        std::function<BOOL()> show;
        std::function<Bytes()> expected;
        std::vector<LPARAM> reports;
    };
    const Bytes outside = MarkedFrame(4, 7);
    Bytes silentOutside = outside;
    engine->ScaleDvAudio(silentOutside.data(), 0);
    const Case cases[] = {
        {"a clip frame", [&] { return engine->ShowFrame(3); }, [&] { return Composed(3); }, {3}},
        {"inside the transition", [&] { return engine->ShowFrame(25); }, [&] { return Composed(25); }, {25}},
        {"an insert clip frame", [&] { return engine->ShowFrame(62); }, [&] { return Composed(62); }, {62}},
        {"report mode names the display frame",
         [&] {
             engine->SetReportMode(1);
             engine->SetDisplayFrame(9);
             const BOOL shown = engine->ShowFrame(40);
             engine->SetReportMode(0);
             return shown;
         },
         [&] { return Composed(40); }, {9}},
        {"silent show",
         [&] {
             engine->SetSilentShow(TRUE);
             const BOOL shown = engine->ShowFrame(50);
             engine->SetSilentShow(FALSE);
             return shown;
         },
         [&] {
             Bytes b = Composed(50);
             engine->ScaleDvAudio(b.data(), 0);
             return b;
         },
         {50}},
        {"a frame composed elsewhere", [&] { return engine->OutputFrame(outside.data(), FALSE); }, [&] { return outside; },
         {}},
        {"a frame composed elsewhere, silenced", [&] { return engine->OutputFrame(outside.data(), TRUE); },
         [&] { return silentOutside; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.Clear();
        const Bytes expected = c.expected();
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(c.show());
        EXPECT_EQ(window.Values(ID_MEDIA_FRAME_SHOWN), c.reports);
        EXPECT_TRUE(MonitorShows(expected));
    }
    EXPECT_NE(AudioSum(Composed(50)), AudioSum([&] {
                  Bytes b = Composed(50);
                  engine->ScaleDvAudio(b.data(), 0);
                  return b;
              }()))
        << "the clip frames carry sound that the silent show takes away";
    // The pictures themselves: clip A's frame 3 and, inside the transition while not playing,
    // clip B's frame 1.
    engine->ShowFrame(25);
    ASSERT_TRUE(MonitorShows(Composed(25)));
    const Bytes last = world->monitor()->LastFrames().back();
    BITMAPINFOHEADER header{40, 720, -576, 1, 16, 0x32595559, 0, 0, 0, 0, 0};
    std::vector<uint8_t> picture(size_t(720) * 576 * 2);
    ASSERT_TRUE(SoftCodecDecodeDV(last.data(), &header, picture.data()));
    EXPECT_NEAR(picture[(size_t(250) * 720 + 150) * 2], 40 + 30 * 1, 3);
    EXPECT_NEAR(picture[(size_t(250) * 720 + 550) * 2], 20 + 4 * 1, 3);
    EXPECT_TRUE(BoxTexts().empty());

    // The board's playback is begun with its small pictures for the film strip (the default),
    // else full size.
    EXPECT_TRUE(PumpUntil([] { return KvtGetPlaybackThumb() > 0; }, 30000));
    engine->EndPlayback(FALSE, 0);
    engine->SetFilmStrip(FALSE);
    ASSERT_TRUE(engine->ShowFrame(5));
    EXPECT_TRUE(MonitorShows(Composed(5)));
    EXPECT_EQ(KvtGetPlaybackThumb(), 0u);
}

TEST_F(TimelineTransport, NothingIsShownOnABoardAnotherProgramPlaysOrForAFrameThatCannotBeComposed)
{
    BuildTimeline();
    // Someone else's playback: silently nothing, not even the board's playback begun.
    ASSERT_TRUE(KvtBeginPlayback());
    window.Clear();
    const size_t before = ShownCount();
    const Bytes frame = MarkedFrame(4, 1);
    EXPECT_FALSE(engine->ShowFrame(3));
    EXPECT_FALSE(engine->OutputFrame(frame.data(), FALSE));
    EXPECT_EQ(engine->GetPlaybackState(), 0);
    EXPECT_EQ(KvtGetDriverState(), 17u) << "nothing started";
    EXPECT_EQ(ShownCount(), before);
    ASSERT_TRUE(KvtEndPlayback());

    // Our own board: a frame outside every clip and a frame whose file lost its tail are not
    // shown, and not reported.
    ASSERT_TRUE(engine->ShowFrame(10));
    ASSERT_TRUE(MonitorShows(Composed(10)));
    std::filesystem::resize_file(root.driveC() + "/clips/a.avi", 144000 * 5);
    const struct {
        const char* what;
        LONG frame;
    } failures[] = {{"beyond the timeline", 200}, {"a failed read", 12}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        window.Clear();
        EXPECT_FALSE(engine->ShowFrame(f.frame));
        EXPECT_TRUE(window.Values(ID_MEDIA_FRAME_SHOWN).empty());
    }
    // The board goes on showing timeline frames after them.
    EXPECT_TRUE(engine->ShowFrame(55));
    EXPECT_TRUE(MonitorShows(Composed(55)));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(TimelineTransport, FilesClosedForAnotherProgramAreReopenedBeforeAFrameIsShown)
{
    BuildTimeline();
    const struct {
        const char* what;
        bool boardRunning;
        std::function<BOOL()> show;
        LONG frame;
    } cases[] = {
        {"a frame on an idle board", false, [&] { return engine->ShowFrame(3); }, 3},
        {"a frame on the running board", true, [&] { return engine->ShowFrame(40); }, 40},
        {"a seek", true, [&] { engine->GoToFrame(60); return TRUE; }, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.boardRunning)
            ASSERT_TRUE(engine->ShowFrame(1));
        else
            engine->EndPlayback(FALSE, 0);
        engine->NoteMediaFileSizes();
        ASSERT_TRUE(engine->IsMediaCheckArmed());
        EXPECT_TRUE(c.show());
        EXPECT_FALSE(engine->IsMediaCheckArmed());
        EXPECT_TRUE(MonitorShows(Composed(c.frame)));
    }
}

TEST_F(TimelineTransport, EditPointsSeeksAndClipStarts)
{
    BuildTimeline();
    struct Case {
        const char* what;
        LONG from;
        std::function<void()> go;
        LONG to;
    };
    const Case cases[] = {
        // Forward: clip starts, the frame after a transition, insert clip starts and ends.
        {"end: into the next clip", 0, [&] { engine->GoToEnd(); }, 24},
        {"end: the insert inside the overlap comes first", 24, [&] { engine->GoToEnd(); }, 26},
        {"end: inside the transition, the frame after it", 28, [&] { engine->GoToEnd(); }, 30},
        {"end: clip B to clip C", 30, [&] { engine->GoToEnd(); }, 54},
        {"end: the insert start before the last frame", 54, [&] { engine->GoToEnd(); }, 60},
        {"end: the insert's end", 60, [&] { engine->GoToEnd(); }, 64},
        {"end: the last frame after the last clip", 64, [&] { engine->GoToEnd(); }, 73},
        // Backward.
        {"start: the insert's end", 73, [&] { engine->GoToStart(); }, 64},
        {"start: the insert's start", 64, [&] { engine->GoToStart(); }, 60},
        {"start: clip C's start", 60, [&] { engine->GoToStart(); }, 54},
        {"start: the frame after the transition", 54, [&] { engine->GoToStart(); }, 30},
        {"start: the first insert's end", 30, [&] { engine->GoToStart(); }, 27},
        {"start: the first insert's start", 27, [&] { engine->GoToStart(); }, 26},
        {"start: the transition's first frame", 26, [&] { engine->GoToStart(); }, 24},
        {"start: clip A's start", 24, [&] { engine->GoToStart(); }, 0},
        {"start: at the first frame", 0, [&] { engine->GoToStart(); }, 0},
        // Seeks.
        {"a frame", 3, [&] { engine->GoToFrame(41); }, 41},
        {"beyond the end", 3, [&] { engine->GoToFrame(500); }, 73},
        {"before the start", 3, [&] { engine->GoToFrame(-5); }, 0},
        {"a clip's start", 3, [&] { EXPECT_TRUE(engine->SeekToClip(2)); }, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->SetPosition(c.from);
        engine->ClearCalls();
        window.Clear();
        c.go();
        EXPECT_EQ(engine->GetPosition(), c.to);
        EXPECT_EQ(engine->Frames(), std::vector<LONG>{c.to});
        EXPECT_EQ(window.Values(ID_MEDIA_FRAME_SHOWN), std::vector<LPARAM>{c.to});
    }
    EXPECT_TRUE(MonitorShows(Composed(54)));

    // A shuttle running is stopped first, and its completion posted.
    window.Clear();
    engine->SetPosition(10);
    ASSERT_TRUE(engine->StartJob(CAVIThread::modeShuttle, "", 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return !engine->Frames().empty() && engine->Frames().back() == 10; }, 30000));
    engine->GoToEnd();
    EXPECT_FALSE(engine->IsJobRunning());
    EXPECT_EQ(engine->GetPosition(), 24);
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_SHUTTLE_DONE).empty(); }, 5000));

    // A capture running is left alone: no seek, no jog, no frame.
    ASSERT_TRUE(engine->StartJob(CAVIThread::modeCapture, "", 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == CAVIThread::stateCapturing; }, 30000));
    engine->ClearCalls();
    engine->GoToFrame(50);
    engine->GoToStart();
    engine->GoToEnd();
    engine->StepForward(32886);
    engine->StepBackward(32887);
    EXPECT_EQ(engine->GetPosition(), 24);
    EXPECT_TRUE(engine->Frames().empty());
    EXPECT_TRUE(engine->IsJobRunning());
    engine->SetState(CAVIThread::stateStopped);
    ASSERT_TRUE(PumpUntil([&] { return !engine->IsJobRunning(); }, 30000));
}

TEST_F(TimelineTransport, JogStepsByTheKeysHeld)
{
    BuildLongTimeline();
    // Without Shift: one frame, not past either end.
    const struct {
        LONG from;
        int direction;
        LONG to;
    } singles[] = {{50, 1, 51}, {50, -1, 49}, {209, 1, 209}, {0, -1, 0}};
    for (const auto& s : singles) {
        SCOPED_TRACE(s.from);
        engine->SetPosition(s.from);
        window.Clear();
        s.direction > 0 ? engine->StepForward(32886) : engine->StepBackward(32887);
        EXPECT_EQ(engine->GetPosition(), s.to);
        EXPECT_EQ(window.Values(ID_MEDIA_FRAME_SHOWN), std::vector<LPARAM>{s.to});
    }

    // With Shift: the first step is 4, then the keys choose; Shift goes up after six frames.
    struct Hold {
        std::vector<int> keys;
        int direction;
        LONG from;
        std::vector<LONG> frames;
    };
    const Hold holds[] = {
        {{}, 1, 20, {24, 28, 32, 36, 40, 44}},
        {{VK_CONTROL}, 1, 20, {24, 44, 64, 84, 104, 124}},
        {{VK_SPACE}, 1, 20, {24, 25, 26, 27, 28, 29}},
        {{VK_SPACE, VK_CONTROL}, 1, 20, {24, 28, 32, 36, 40, 44}},
        {{VK_CONTROL}, -1, 100, {96, 76, 56, 36, 16, 0}},
        {{}, 1, 195, {199, 203, 207, 209, 209, 209}},
    };
    for (const Hold& h : holds) {
        SCOPED_TRACE(testing::PrintToString(h.frames));
        engine->SetPosition(h.from);
        engine->ClearCalls();
        window.Clear();
        std::vector<std::unique_ptr<win32test::ScopedKeyDown>> keys;
        for (int vk : h.keys)
            keys.push_back(std::make_unique<win32test::ScopedKeyDown>(vk));
        auto shift = std::make_unique<win32test::ScopedKeyDown>(VK_SHIFT);
        engine->onShow = [&](LONG) {
            if (engine->Calls().size() == h.frames.size())
                shift.reset();
        };
        h.direction > 0 ? engine->StepForward(32886) : engine->StepBackward(32887);
        engine->onShow = nullptr;
        const std::vector<Engine::Call> calls = engine->Calls();
        EXPECT_EQ(engine->Frames(), h.frames);
        // While Shift is held the reports name frames the jog showed, the one on output.
        for (const Engine::Call& c : calls)
            EXPECT_EQ(c.reportMode, h.direction > 0 ? 1 : 2);
        EXPECT_EQ(engine->ReportMode(), 0);
        const std::vector<LPARAM> reports = window.Values(ID_MEDIA_FRAME_SHOWN);
        EXPECT_FALSE(reports.empty());
        for (LPARAM r : reports)
            EXPECT_NE(std::find(h.frames.begin(), h.frames.end(), LONG(r)), h.frames.end()) << r;
        EXPECT_NE(std::find(h.frames.begin(), h.frames.end(), engine->GetPosition()), h.frames.end());
        EXPECT_TRUE(window.Values(32886).empty() && window.Values(32887).empty()) << "no play job to resume";
    }
}

TEST_F(TimelineTransport, AHeldJogStepsByTenAfterNinetyStepsAndResumesAPlayItStopped)
{
    BuildLongTimeline();
    // 95 steps from 0 would pass the end at 4 each; start far enough back.
    for (int f = 0; f < 3; ++f)
        ASSERT_TRUE(engine->AddClip(("C:\\clips\\l" + std::to_string(f) + ".avi").c_str(), 0, 69, FALSE));
    ASSERT_EQ(engine->GetFrameCount(), 420);
    engine->SetPosition(0);
    engine->ClearCalls();
    auto shift = std::make_unique<win32test::ScopedKeyDown>(VK_SHIFT);
    engine->onShow = [&](LONG) {
        if (engine->Calls().size() == 95)
            shift.reset();
    };
    engine->StepForward(32886);
    engine->onShow = nullptr;
    const std::vector<LONG> frames = engine->Frames();
    ASSERT_EQ(frames.size(), 95u);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i] - frames[i - 1], i <= 90 ? 4 : 10) << "step " << i;

    // A play job running unpaused is stopped for the jog and its command posted again; paused,
    // or a jog without Shift, leaves it stopped.
    struct Case {
        const char* what;
        BOOL paused;
        bool shift;
        bool reposted;
    };
    const Case cases[] = {
        {"playing, fast jog", FALSE, true, true},
        {"paused, fast jog", TRUE, true, false},
        {"playing, one step", FALSE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.Clear();
        engine->SetPosition(100);
        engine->startPaused = c.paused;
        ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, window.hwnd));
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == CAVIThread::statePlaying; }, 30000));
        engine->ClearCalls();
        if (c.shift)
            shift = std::make_unique<win32test::ScopedKeyDown>(VK_SHIFT);
        engine->onShow = [&](LONG) {
            if (engine->Calls().size() == 2)
                shift.reset();
        };
        engine->StepForward(32886);
        engine->onShow = nullptr;
        EXPECT_FALSE(engine->IsJobRunning());
        EXPECT_EQ(engine->Frames().front(), c.shift ? 104 : 101);
        ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_PLAYBACK_DONE).empty(); }, 5000));
        // The posted command, when there is one, comes after the job's completion.
        PumpUntil([&] { return !window.Values(32886).empty(); }, c.reposted ? 5000 : 200);
        EXPECT_EQ(window.Values(32886).size(), c.reposted ? 1u : 0u);
    }
}

TEST_F(TimelineTransport, TheShuttleMovesByItsTableAndStopsAtTheEnds)
{
    BuildLongTimeline();
    struct Case {
        int speed;
        BOOL stopAtEnds;
        LONG from;
        std::vector<LONG> frames;  // from the frame shown standing, before the speed is set
        int speedAfter;            // once those frames were shown
    };
    const Case cases[] = {
        {1, TRUE, 10, {10, 10, 10, 10, 11, 11, 11, 11, 12, 12}, 1},  // 1/4: each frame four times
        {2, TRUE, 10, {10, 10, 11, 11, 12, 12}, 2},                  // 1/2
        {3, TRUE, 10, {10, 11, 12, 13}, 3},                          // x1
        {4, TRUE, 10, {10, 12, 14}, 4},                              // x2
        {-6, TRUE, 20, {20, 12, 4, 0}, 0},                           // -x8 to the first frame
        {8, TRUE, 150, {150, 170, 190, 209}, 0},                     // x20 to the last frame
        {-9, TRUE, 170, {170, 130, 90, 50, 10, 0}, 0},               // -x40
        {-9, FALSE, 50, {50, 10, 0, 0, 0}, -9},                      // on at the end, the frame again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.frames));
        window.Clear();
        engine->ClearCalls();
        engine->SetStopAtEnds(c.stopAtEnds);
        engine->SetPosition(c.from);
        ASSERT_TRUE(engine->StartJob(CAVIThread::modeShuttle, "", 0, window.hwnd));
        // Standing, the frame is shown once.
        ASSERT_TRUE(PumpUntil([&] { return engine->Calls().size() == 1; }, 30000));
        EXPECT_TRUE(engine->GetClipMedia(0)->IsShuttling());
        EXPECT_EQ(engine->ShuttleStep(c.speed), c.speed);
        ASSERT_TRUE(PumpUntil([&] { return engine->Calls().size() >= c.frames.size(); }, 60000));
        std::vector<LONG> frames = engine->Frames();
        if (c.speedAfter == 0) {
            // Stopped at the end: nothing more is shown.
            ASSERT_TRUE(PumpUntil([&] { return engine->GetShuttleSpeed() == 0; }, 30000));
            EXPECT_EQ(engine->GetPosition(), c.frames.back());
            frames = engine->Frames();
        } else {
            frames.resize(c.frames.size());
            EXPECT_EQ(engine->GetShuttleSpeed(), c.speedAfter);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(engine->GetClipMedia(0)->GetShuttleSpeed(), engine->GetShuttleSpeed());
        engine->Stop();
        ASSERT_TRUE(PumpUntil([&] { return !engine->IsJobRunning(); }, 30000));
        ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_SHUTTLE_DONE).empty(); }, 5000));
        EXPECT_EQ(window.Values(ID_MEDIA_SHUTTLE_DONE), std::vector<LPARAM>{engine->GetPosition()});
        EXPECT_TRUE(window.Values(ID_MEDIA_FRAME_SHOWN).empty()) << "a shuttle reports no frame";
        EXPECT_FALSE(engine->GetClipMedia(0)->IsShuttling());
        EXPECT_EQ(engine->GetClipMedia(0)->GetShuttleSpeed(), 0);
    }
}

TEST_F(TimelineTransport, TheWheelStepsTheShuttleSpeedAndShuttleStepClamps)
{
    BuildLongTimeline();
    // The speed steps without a job: the sum before the clamp is the answer.
    const struct {
        int from, delta, result, speed;
    } steps[] = {{8, 3, 11, 9}, {-8, -4, -12, -9}, {5, 0, 0, 0}, {2, -3, -1, -1}};
    for (const auto& s : steps) {
        engine->ShuttleStep(0);
        engine->ShuttleStep(s.from);
        EXPECT_EQ(engine->ShuttleStep(s.delta), s.result);
        EXPECT_EQ(engine->GetShuttleSpeed(), s.speed);
    }

    const UINT wheel = RegisterWindowMessageA("TimelineTestWheel");
    engine->SetWheelMessage(wheel);
    engine->SetPosition(100);
    ASSERT_TRUE(engine->StartJob(CAVIThread::modeShuttle, "", 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return engine->Calls().size() == 1; }, 30000));
    const DWORD worker = engine->m_nThreadID;
    // The mouse wheel itself and the window commands go nowhere; the wheel message steps.
    const struct {
        UINT message;
        WPARAM wParam;
        int speed;
    } posts[] = {{WM_MOUSEWHEEL, 0x80000000u, 0}, {WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0},
                 {wheel, 0x80000000u, 1},      {wheel, 0x7FFFFFFFu, -1}};
    for (const auto& p : posts) {
        SCOPED_TRACE(p.message);
        engine->ShuttleStep(0);
        ASSERT_TRUE(PumpUntil([&] { return PostThreadMessageA(worker, p.message, p.wParam, 0) != FALSE; }, 5000));
        // A marker behind it: once the wheel message after it is taken, this one was too.
        ASSERT_TRUE(PumpUntil([&] { return PostThreadMessageA(worker, wheel, 0x80000000u, 0) != FALSE; }, 5000));
        const int marked = p.speed + 1;
        ASSERT_TRUE(PumpUntil([&] { return engine->GetShuttleSpeed() == marked; }, 30000)) << engine->GetShuttleSpeed();
        EXPECT_TRUE(engine->IsJobRunning());
    }
}

}  // namespace

namespace {

int16_t ExSample(uint32_t pair, int channel)
{
    const int16_t v = static_cast<int16_t>(3000 + pair % 1000);
    return channel ? static_cast<int16_t>(-v) : v;
}

// 30 frames of 48 kHz stereo of ExSample in C:\clips\ex.wav.
void SaveExWave(const std::string& path)
{
    const int kFrames = 30;
    Bytes wave;
    const uint32_t data = uint32_t(kFrames) * kPairs * 4;
    avitest::PutWaveHeader(wave, data);
    for (uint32_t j = 0; j < data / 4; ++j) {
        avitest::Put16(wave, static_cast<uint16_t>(ExSample(j, 0)));
        avitest::Put16(wave, static_cast<uint16_t>(ExSample(j, 1)));
    }
    avitest::SaveFile(path, wave);
}

}  // namespace

// An extra audio clip is auditioned over the frame on output: the same picture again with the
// clip's samples of the position at the clip's level, silence outside the clip, and nothing at
// all while the board's playback is not open.
TEST_F(TimelineTransport, AnExtraAudioClipIsHeardOverTheFrameOnOutput)
{
    BuildTimeline();
    // 20 frames from timeline frame 10, source frames 5 to 24 of the file.
    SaveExWave(root.driveC() + "/clips/ex.wav");
    ASSERT_TRUE(engine->AddExClip(0, "C:\\clips\\ex.wav", 5, 24, 10));

    const size_t before = ShownCount();
    engine->SetPosition(12);
    engine->PreviewExClipAudio(0, 0);
    EXPECT_EQ(ShownCount(), before) << "no playback open: nothing goes to the board";
    EXPECT_EQ(engine->GetPlaybackState(), 0);

    struct Case {
        const char* what;
        LONG position;
        int level;
        int sourceFrame;  // -1: silence
    };
    const Case cases[] = {
        {"inside the clip", 12, 100, 7},
        {"at the clip's level", 15, 50, 10},
        {"the clip's last frame", 29, 100, 24},
        {"outside the clip", 31, 100, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->SetExClipLevelAll(0, 0, c.level);
        engine->SetPosition(c.position);
        ASSERT_TRUE(engine->ShowFrame(c.position));
        const Bytes shown = Composed(c.position);
        ASSERT_TRUE(MonitorShows(shown));
        engine->PreviewExClipAudio(0, 0);
        const uint32_t video = dvworld::VideoChecksum(shown.data(), standard);
        std::optional<dvworld::FrameAudio> heard;
        ASSERT_TRUE(PumpUntil(
            [&] {
                const std::vector<dvworld::MonitorEntry> e = world->monitor()->Entries();
                if (e.empty() || e.back().videoChecksum != video || e.back().audioChecksum == AudioSum(shown))
                    return false;
                heard = dvworld::UnpackAudio(world->monitor()->LastFrames().back().data(), dvworld::Standard::Pal);
                return true;
            },
            30000))
            << "the frame on output again, with other sound";
        ASSERT_TRUE(heard.has_value());
        ASSERT_EQ(heard->samples, kPairs);
        for (int j = 0; j < kPairs; j += 97) {
            for (int ch = 0; ch < 2; ++ch) {
                const int v = c.sourceFrame < 0 ? 0 : ExSample(uint32_t(c.sourceFrame) * kPairs + j, ch);
                EXPECT_NEAR(heard->pair1[size_t(j) * 2 + ch], v * c.level / 100, 1) << j << " " << ch;
            }
        }
    }
}

// While a play or shuttle job has the board, the audition puts nothing into the ring: the job's
// frames are queued there and the job alone moves the frame it hands to the board.
TEST_F(TimelineTransport, AnAuditionLeavesTheRingToARunningJob)
{
    BuildTimeline();
    SaveExWave(root.driveC() + "/clips/ex.wav");
    ASSERT_TRUE(engine->AddExClip(0, "C:\\clips\\ex.wav", 5, 24, 10));
    auto ring = [] {
        std::vector<Bytes> slots;
        const DWORD board = KvtGetPlaybackFrame();
        for (DWORD n = board > 2 ? board - 2 : 0; n <= board + 3; ++n) {
            const BYTE* p = static_cast<const BYTE*>(KvtGetPlaybackFrameAddr(n));
            slots.push_back(p ? Bytes(p, p + 144000) : Bytes());
        }
        return std::make_pair(board, slots);
    };
    for (int mode : {int(CAVIThread::modePlayback), int(CAVIThread::modeShuttle)}) {
        SCOPED_TRACE(mode);
        engine->SetPosition(12);
        ASSERT_TRUE(engine->ShowFrame(12));
        ASSERT_TRUE(MonitorShows(Composed(12)));
        const size_t shown = engine->Calls().size();
        ASSERT_TRUE(engine->StartJob(mode, "", 0, window.hwnd));
        if (mode == CAVIThread::modePlayback)
            ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == CAVIThread::statePlaying; }, 30000));
        else  // the shuttle at rest has shown its frame once
            ASSERT_TRUE(PumpUntil([&] { return engine->Calls().size() == shown + 1; }, 30000));
        const auto before = ring();
        const int playbackState = engine->GetPlaybackState();
        engine->PreviewExClipAudio(0, 0);
        EXPECT_EQ(engine->GetPlaybackState(), playbackState);
        const auto after = ring();
        ASSERT_EQ(after.first, before.first) << "the board moved on while it held its frame";
        EXPECT_TRUE(after.second == before.second) << "a slot of the ring was written";
        engine->Stop();
        ASSERT_TRUE(PumpUntil([&] { return !engine->IsJobRunning(); }, 30000));
    }
}
