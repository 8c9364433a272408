// Thread CPU time of composing one timeline frame while playing against reading the same source
// frame raw, in the same run: a main frame with an extra audio WAVE mixed in, and a crossfade
// frame of an unrendered transition between two clips with PCM streams. Run by hand
// (out/release/bin/compose_bench).
#include "MltAvi.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "testroot.h"

#include <qmcmzdv.h>

#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using avitest::Bytes;

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

Bytes PictureFrame(int luma)
{
    BITMAPINFOHEADER header = avitest::Yuy2Header(576);
    std::vector<uint8_t> picture(size_t(720) * 576 * 2);
    for (size_t i = 0; i < picture.size(); i += 2) {
        picture[i] = static_cast<uint8_t>(luma + (i / 1440) % 64);
        picture[i + 1] = 128;
    }
    Bytes frame(144000);
    SoftCodecEncodeDV(&header, picture.data(), frame.data());
    return frame;
}

void WriteStreamAvi(const std::string& path, int luma, int frames)
{
    avitest::AviSpec spec;
    spec.streams = 2;
    spec.audioLength = uint32_t(frames) * 1920;
    const Bytes picture = PictureFrame(luma);
    for (int i = 0; i < frames; ++i) {
        spec.chunks.push_back({"00dc", picture});
        Bytes pcm(1920 * 4);
        for (size_t j = 0; j < pcm.size(); ++j)
            pcm[j] = static_cast<uint8_t>(j * 13 + i);
        spec.chunks.push_back({"01wb", pcm});
    }
    avitest::SaveFile(path, avitest::BuildAvi(spec));
}

void WriteWave(const std::string& path, int frames)
{
    Bytes b;
    const uint32_t data = uint32_t(frames) * 1920 * 4;
    avitest::PutWaveHeader(b, data);
    for (uint32_t j = 0; j < data / 2; ++j)
        avitest::Put16(b, static_cast<uint16_t>(j * 5));
    avitest::SaveFile(path, b);
}

}  // namespace

int main()
{
    win32test::ScopedMachineRoot root;
    enginetest::SetBoardAdjustments(1, 0);
    std::filesystem::create_directories(root.driveC() + "/clips");
    WriteStreamAvi(root.driveC() + "/clips/a.avi", 60, 250);
    WriteStreamAvi(root.driveC() + "/clips/b.avi", 140, 250);
    WriteWave(root.driveC() + "/clips/ex.wav", 250);
    CAVIThread::SetAudioRateCode(48000);

    CMltAvi engine;
    // Clip a 0..249, clip b 0..249, a 100-frame transition at the end of a (timeline 150..249),
    // the WAVE under clip a's frames 0..149 at level 150.
    if (!engine.AddClip("C:\\clips\\a.avi", 0, 249, FALSE) || !engine.AddClip("C:\\clips\\b.avi", 0, 249, FALSE) ||
        engine.AddTransition(0, -1, 100, nullptr) != 0 || !engine.AddExClip(0, "C:\\clips\\ex.wav", 0, 149, 0)) {
        std::fprintf(stderr, "timeline not built\n");
        return 1;
    }
    engine.SetExClipLevelAll(0, 0, 150);
    engine.SetState(CAVIThread::statePlaying);
    engine.SetMediaMode(CAVIThread::statePlaying);
    engine.PrepareOutput(CAVIThread::modePlayback);
    engine.BuildSpanCaches();

    CAVIThread* media = engine.GetClipMedia(0);
    std::vector<BYTE> frame(144000);
    const int rounds = 20;
    auto measure = [&](LONG first, LONG count, bool compose) {
        const double start = ThreadSeconds();
        for (int r = 0; r < rounds; ++r)
            for (LONG f = first; f < first + count; ++f)
                if (compose)
                    engine.ComposeFrame(f, frame.data());
                else
                    media->ReadFrameRaw(f, frame.data());
        return (ThreadSeconds() - start) / (rounds * count) * 1e6;
    };
    // Warm the page cache and the readers once.
    measure(0, 250, true);
    measure(0, 250, false);
    const double raw = measure(0, 150, false);
    const double mainEx = measure(0, 150, true);
    const double rawCross = measure(150, 100, false);
    const double cross = measure(150, 100, true);
    std::printf("ReadFrameRaw %.1f us/frame; main frame with Ex audio %.1f us/frame (%.2fx)\n", raw, mainEx,
                mainEx / raw);
    std::printf("ReadFrameRaw %.1f us/frame; crossfade frame %.1f us/frame (%.2fx)\n", rawCross, cross,
                cross / rawCross);
    engine.SetState(0);
    engine.SetMediaMode(0);
    engine.ClearSpanCaches();
    return 0;
}
