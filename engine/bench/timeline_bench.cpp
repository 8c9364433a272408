// The per-frame lookups of the play job (main clip with the visible clip, transition, title,
// insert and extra audio clips, audio bank), frame after frame over a timeline of 10 clips and
// over one of 10000 clips with a transition at every second clip and 1000 titles; run by hand
// (out/release/bin/timeline_bench). The cost of a frame should not grow with the timeline.
#include "MltAvi.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "testroot.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Timeline {
    CMltAvi engine;
    LONG frames = 0;
};

void Build(Timeline& t, const std::string& clip, const std::string& wave, int clips, bool transitions, int titles)
{
    CMltAvi& e = t.engine;
    for (int i = 0; i < clips; ++i)
        e.AddClip(clip.c_str(), (i * 7) % 20, (i * 7) % 20 + 19, FALSE);
    if (transitions)
        for (int i = 0; i + 1 < clips; i += 2)
            e.AddTransition(i, -1, 5, nullptr);
    const LONG frames = e.GetFrameCount();
    for (int n = 0; n < titles; ++n)
        e.AddTitle(DWORD(LONGLONG(frames) * n / titles), 2, "", nullptr, 0, 40, 2, "", nullptr, 0, new CTitleObj);
    for (LONG p = 100; p + 30 < frames; p += frames / 10 + 1)
        e.AddInsClip(clip.c_str(), 0, 29, p);
    for (LONG p = 50; p + 40 < frames; p += frames / 10 + 1)
        e.AddExClip(0, wave.c_str(), 0, 39, p);
    t.frames = e.GetFrameCount();
}

// Nanoseconds per frame of a walk over the whole timeline, repeated to about `total` frames.
double Walk(Timeline& t, LONG total, LONG* sink)
{
    CMltAvi& e = t.engine;
    e.BuildSpanCaches();
    e.SetState(CAVIThread::statePlaying);
    LONG done = 0;
    const auto start = std::chrono::steady_clock::now();
    while (done < total) {
        for (LONG f = 0; f < t.frames; ++f) {
            LONG source = 0;
            int index = -1, transition = -1;
            const int clip = e.MapFrameToClip(f, &source, TRUE);
            *sink += clip + source + e.GetClipBank(clip);
            *sink += e.IsFrameInTransition(f, &transition) + transition;
            *sink += e.GetVisibleClipAtFrame(f);
            *sink += e.GetTitleAtFrame(f, &index) + index;
            *sink += e.MapFrameToInsClip(f, &source, &index) + source;
            *sink += e.MapFrameToExClip(0, f, &source, &index) + e.MapFrameToExClip(1, f, &source, &index);
        }
        done += t.frames;
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    e.SetState(CAVIThread::stateStopped);
    e.ClearSpanCaches();
    return ns / done;
}

}  // namespace

int main()
{
    win32test::ScopedMachineRoot root;
    enginetest::SetBoardAdjustments(1, 0);
    std::filesystem::create_directories(root.driveC() + "/clips");

    avitest::AviSpec spec;
    for (int i = 0; i < 60; ++i)
        spec.chunks.push_back({"00dc", avitest::Frame(144000, i)});
    avitest::SaveFile(root.driveC() + "/clips/clip.avi", avitest::BuildAvi(spec));
    avitest::Bytes wave;
    avitest::PutWaveHeader(wave, 192000 * 2);
    wave.resize(wave.size() + 192000 * 2, 0);
    avitest::SaveFile(root.driveC() + "/clips/music.wav", wave);

    const auto buildStart = std::chrono::steady_clock::now();
    Timeline small, large;
    Build(small, "C:\\clips\\clip.avi", "C:\\clips\\music.wav", 10, true, 2);
    Build(large, "C:\\clips\\clip.avi", "C:\\clips\\music.wav", 10000, true, 1000);
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();

    LONG sink = 0;
    const LONG total = 2000000;
    Walk(small, total / 10, &sink);  // warm-up
    const double nsSmall = Walk(small, total, &sink);
    const double nsLarge = Walk(large, total, &sink);
    std::printf("timeline of 10 clips:    %ld frames, %.1f ns per frame\n", long(small.frames), nsSmall);
    std::printf("timeline of 10000 clips: %ld frames, %d transitions, %d titles, %.1f ns per frame\n",
                long(large.frames), large.engine.GetTransitionCount(), large.engine.GetTitleCount(), nsLarge);
    std::printf("ratio %.2f (target at most 1.5); building both took %.1f s (checksum %ld)\n", nsLarge / nsSmall,
                buildSeconds, long(sink));
    return 0;
}
