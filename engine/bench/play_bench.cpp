// Real-time play of a long timeline to the in-process board at board speeds of 1 to 200 times
// real time: the board's time follows the wall clock times the speed, whatever the play job
// does, so a job that falls behind drops frames. After each run the monitor's log must hold
// every frame of the timeline in order, none missing or repeated, up to the out point.
// The timeline: about 3000 PAL frames of clips with PCM streams (two files, five clips), an
// unrendered and a rendered transition, an insert clip at level 50 and an extra audio WAVE at
// level 150.
// Run by hand: play_bench (prints, for each speed, the speed the board really ran at and
// whether a frame was dropped, twice a speed; then the highest speed at which neither run
// dropped a frame).
#include "media_world_test.h"

#include "DvAudio.h"
#include "MltAvi.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

class PlayBench : public mediatest::MediaWorldTest {
protected:
    void TearDown() override
    {
        EndJob(engine, 60000);
        MediaWorldTest::TearDown();
    }

    void Build()
    {
        OpenTimelineWorld(true);
        const std::string c = root.driveC();
        a = mediatest::MakeFfmpegClip(c, "a", true, kClip, "testsrc", 1000);
        b = mediatest::MakeFfmpegClip(c, "b", true, kClip, "testsrc2", 440);
        ASSERT_EQ(a.frames.size(), size_t(kClip));
        ASSERT_EQ(b.frames.size(), size_t(kClip));
        ASSERT_TRUE(mediatest::Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=300:"
                                   "sample_rate=48000:duration=20 -ac 2 -c:a pcm_s16le " + c + "/ex.wav"));
        // The rendered transition's segment: frames of B from its end.
        {
            std::ofstream out(c + "/Windows/Temp/seg.dvf", std::ios::binary);
            for (int k = 0; k < 10; ++k) {
                const mediatest::Bytes& f = b.frames[size_t(kClip - 1 - k)];
                const uint32_t size = uint32_t(f.size());
                out.write("00dc", 4);
                out.write(reinterpret_cast<const char*>(&size), 4);
                out.write(reinterpret_cast<const char*>(f.data()), long(f.size()));
            }
        }
        engine = std::make_unique<CMltAvi>();
        for (int k = 0; k < 5; ++k)
            ASSERT_TRUE(engine->AddClip(k % 2 ? "C:\\b.avi" : "C:\\a.avi", 0, kClip - 1, FALSE));
        ASSERT_EQ(engine->AddTransition(0, -1, 10, nullptr), 0);
        ASSERT_EQ(engine->AddTransition(2, -1, 10, nullptr), 1);
        ASSERT_TRUE(engine->SetTransitionRendered(1, "C:\\Windows\\Temp\\seg.dvf"));
        ASSERT_TRUE(engine->AddInsClip("C:\\b.avi", 100, 199, 1500));
        engine->SetInsClipLevelAll(0, 50);
        ASSERT_TRUE(engine->AddExClip(0, "C:\\ex.wav", 0, 299, 2200));
        engine->SetExClipLevelAll(0, 0, 150);
        frames = engine->GetFrameCount();

        // What each frame shows, composed as while playing.
        engine->SetState(CAVIThread::statePlaying);
        engine->SetMediaMode(CAVIThread::statePlaying);
        engine->PrepareOutput(CAVIThread::modePlayback);
        engine->BuildSpanCaches();
        std::vector<BYTE> frame(144000);
        for (LONG f = 0; f < frames; ++f) {
            ASSERT_TRUE(engine->ComposeFrame(f, frame.data())) << f;
            expected.push_back(dvworld::VideoChecksum(frame.data(), standard));
        }
        engine->ClearSpanCaches();
        engine->SetMediaMode(0);
        engine->SetState(CAVIThread::stateStopped);
    }

    struct Run {
        double speed = 0;  // what the board ran at
        bool complete = false;
        LONG firstBad = -1;
        LONG shownInstead = -1;  // the timeline frame the output showed there (-1: none)
    };

    // The whole timeline at `speed` times real time.
    Run PlayAt(double speed)
    {
        Run run;
        const size_t before = ShownCount();
        const Clock::time_point t0 = Clock::now();
        uint64_t advanced = 0;
        PaceBy(
            [&, speed] {
                const double due = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() * speed;
                if (double(advanced + kStep) <= due) {
                    advanced += kStep;
                    return true;
                }
                return false;
            },
            std::chrono::microseconds(0), kStep);
        engine->SetPosition(0);
        if (!engine->StartJob(CAVIThread::modePlayback, "", 0, window.hwnd))
            return run;
        PumpUntil([&] { return !engine->IsJobRunning(); }, 3600000);
        const double real = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        StopPacing();
        run.speed = double(advanced) / real;
        const std::vector<uint32_t> shown = Shown(before);
        const auto at = std::find(shown.begin(), shown.end(), expected[0]);
        size_t i = size_t(at - shown.begin());
        for (LONG f = 0; f < frames; ++f, ++i)
            if (i >= shown.size() || shown[i] != expected[size_t(f)]) {
                run.firstBad = f;
                if (i < shown.size()) {
                    const auto k = std::find(expected.begin(), expected.end(), shown[i]);
                    run.shownInstead = k == expected.end() ? -1 : LONG(k - expected.begin());
                }
                return run;
            }
        run.complete = true;
        return run;
    }

    static constexpr int kClip = 620;
    static constexpr uint64_t kStep = 2;  // board milliseconds a step
    std::unique_ptr<CMltAvi> engine;
    mediatest::Clip a, b;
    LONG frames = 0;
    std::vector<uint32_t> expected;
};

TEST_F(PlayBench, HighestBoardSpeedWithoutADroppedFrame)
{
    Build();
    std::printf("timeline of %ld frames\n", long(frames));
    double best = 0;
    for (double speed : {1.0, 10.0, 20.0, 30.0, 40.0, 60.0, 80.0, 120.0, 160.0}) {
        bool clean = true;
        for (int run = 0; run < (speed > 1 ? 2 : 1); ++run) {
            const Run r = PlayAt(speed);
            if (r.complete)
                std::printf("speed %5.0f run %d (board ran at %6.1f): every frame in order\n", speed, run, r.speed);
            else
                std::printf("speed %5.0f run %d (board ran at %6.1f): frame %ld missing, the output showed %ld there\n",
                            speed, run, r.speed, long(r.firstBad), long(r.shownInstead));
            std::fflush(stdout);
            clean = clean && r.complete;
        }
        if (!clean)
            break;
        best = speed;
    }
    std::printf("highest board speed with every frame in order in both runs: %.0f times real time (%.0f PAL "
                "frames/s)\n", best, best * 25);
}

}  // namespace
