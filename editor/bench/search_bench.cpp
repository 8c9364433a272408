// Figures of the timeline's searches on a 100-frame PAL timeline: scene search (composing each
// frame and scoring it) against composing alone, and the recording-break search's head-only
// composition against composing whole frames. A timing program: it prints its figures and
// asserts none.
#include "SearchDetectors.h"
#include "mltavi_fixture.h"

#include <AVIThread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace mltavitest;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

LONG PalFrames(LONG h, LONG m, LONG s, LONG f)
{
    return ((h * 60 + m) * 60 + s) * 25 + f;
}

class SearchBench : public MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        for (int c = 0; c < 2; ++c) {
            const std::string path = WriteAvi("c" + std::to_string(c) + ".avi", c, 50);
            ASSERT_TRUE(engine.AddClip(path.c_str(), 0, 49, FALSE));
        }
    }
    void TearDown() override
    {
        CAVIThread::s_bPartialRead = FALSE;
        MltAviTest::TearDown();
    }
    CMltAvi engine;
};

TEST_F(SearchBench, Figures)
{
    const LONG frames = engine.GetFrameCount();
    std::vector<BYTE> dv(144000);
    const int rounds = 40;
    long sink = 0;
    // One pass that brings the files into the caches.
    for (LONG f = 0; f < frames; ++f)
        sink += engine.ComposeFrame(f, dv.data());

    // The three passes take turns round by round, so that the machine's load falls on each alike.
    SceneDetector scene;
    RecordingBreakDetector breaks(&PalFrames);
    double alone = 0, scored = 0, head = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t = Clock::now();
        for (LONG f = 0; f < frames; ++f)
            sink += engine.ComposeFrame(f, dv.data());
        alone += Seconds(t);
        t = Clock::now();
        for (LONG f = 0; f < frames; ++f) {
            sink += engine.ComposeFrame(f, dv.data());
            sink += scene.Detect(dv.data(), 0, 12);
        }
        scored += Seconds(t);
        t = Clock::now();
        for (LONG f = 0; f < frames; ++f) {
            CAVIThread::s_nPartialSkip = 0;
            CAVIThread::s_nPartialBytes = RecordingBreakDetector::kHeadBytes;
            CAVIThread::s_bPartialRead = TRUE;
            sink += engine.ComposeFrame(f, dv.data());
            CAVIThread::s_bPartialRead = FALSE;
            sink += breaks.IsBreak(dv.data());
        }
        head += Seconds(t);
    }
    const double composeFps = rounds * frames / alone;
    const double sceneFps = rounds * frames / scored;
    const double indexFps = rounds * frames / head;

    std::printf("scene search: %.0f frames/s; ComposeFrame alone: %.0f frames/s (ratio %.2f)\n", sceneFps, composeFps,
                sceneFps / composeFps);
    std::printf("index search (head-only read): %.0f frames/s; whole frames: %.0f frames/s (%.1f times)\n", indexFps,
                composeFps, indexFps / composeFps);
    std::printf("(%ld)\n", sink);
}

}  // namespace
