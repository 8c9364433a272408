// Figures of the export path on a 100-frame PAL timeline: the video callback per frame against
// composing and decoding alone, and the ASF export's frames a second against encoding the same
// decoded pictures alone. A timing program: it prints its figures and asserts none.
#include "avwriter.h"
#include "export_fixture.h"

#include <qmcmzdv.h>
#include <win32test/dialoguser.h>
#include <winqt/winqt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace mltavitest;
using namespace exporttest;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

class ExportBench : public ExportTimelineTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "editor_export_bench";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        MltAviTest::SetUp();
        MakeTimeline(2, 50);
    }
};

TEST_F(ExportBench, Figures)
{
    const int frames = engine.GetFrameCount();
    const BITMAPINFOHEADER header = avitest::Yuy2Header(576);
    std::vector<BYTE> dv(144000), picture(size_t(1440) * 576);
    std::vector<std::vector<BYTE>> pictures;

    // Composing and decoding alone, after one pass that brings the clips into the caches.
    engine.PrepareOutput(2);
    for (int f = 0; f < frames; ++f)
        engine.ComposeFrame(f, dv.data());
    auto t = Clock::now();
    for (int f = 0; f < frames; ++f) {
        engine.ComposeFrame(f, dv.data());
        SoftCodecDecodeDV(dv.data(), &header, picture.data());
        pictures.push_back(picture);
    }
    const double alone = Seconds(t) / frames;
    // The video callback (composing, the board's copy, decoding).
    ASSERT_TRUE(exporthost::PrepareSource(&engine, TRUE, 192000, TRUE));
    t = Clock::now();
    for (int f = 0; f < frames; ++f)
        ASSERT_NE(ExportVideoCallback(static_cast<DWORD>(f)), nullptr);
    const double callback = Seconds(t) / frames;
    exporthost::ReleaseSource();
    engine.PrepareOutput(0);

    // Encoding the decoded pictures alone into an ASF file.
    std::vector<int16_t> silence(size_t(1920) * 2, 0);
    exporters::FileWriter writer;
    exporters::FileSpec spec;
    spec.path = "C:\\clips\\alone.asf";
    ASSERT_TRUE(writer.Open(spec));
    t = Clock::now();
    for (const auto& p : pictures) {
        writer.WriteVideo(p.data());
        writer.WriteAudio(silence.data(), 1920);
    }
    writer.Finish();
    const double encodeFps = frames / Seconds(t);

    // The whole ASF export through the library.
    win32test::ScriptedUser user({{"ASF Export", [](HWND d) { win32test::Click(d, IDOK); }}});
    t = Clock::now();
    ASSERT_TRUE(RunExportPlugin(source, "expasf.dll"));
    const double exportFps = frames / Seconds(t);

    std::printf("ExportVideoCallback: %.2f ms a frame; ComposeFrame + decode alone: %.2f ms a frame\n",
                callback * 1000, alone * 1000);
    std::printf("ASF export: %.1f frames/s; encoding the decoded pictures alone: %.1f frames/s\n", exportFps,
                encodeFps);
}

}  // namespace
