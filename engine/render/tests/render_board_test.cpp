// Rendering on the simulated board with the monitor on its outputs: the board's compressor keeps
// the output untouched while it encodes, the software path shows each written frame.
#include "media_world_test.h"

#include "RenderPipeline.h"

#include "dvoracle.h"

#include <kvtx32.h>

#include <algorithm>
#include <cmath>

namespace {

using mediatest::Clip;

class BoardEngine : public CMltAvi {
public:
    HWND MainWindow() const override { return main; }
    HWND main = nullptr;
};

class RenderOnBoard : public mediatest::MediaWorldTest, public testing::WithParamInterface<bool>
{
protected:
    RenderOnBoard() { ownedClock = true; }
    void TearDown() override
    {
        engine.reset();
        MediaWorldTest::TearDown();
    }
    void Build(bool pal, int span)
    {
        Start(pal);
        CAVIThread::SetAudioRateCode(48000);
        a = mediatest::MakeFfmpegClip(root.driveC(), "a", pal, 40);
        b = mediatest::MakeFfmpegClip(root.driveC(), "b", pal, 40);
        ASSERT_EQ(a.frames.size(), 40u);
        ASSERT_EQ(b.frames.size(), 40u);
        engine = std::make_unique<BoardEngine>();
        engine->main = window.hwnd;
        engine->GetEffectDriver().LoadPlugins();
        ASSERT_TRUE(engine->AddClip(a.windowsPath.c_str(), 0, 39, FALSE));
        ASSERT_TRUE(engine->AddClip(b.windowsPath.c_str(), 0, 39, FALSE));
        auto* effect = new CEffectParam;
        effect->Init("Hard Wipe", pal, DWORD(span), 720, pal ? 576 : 480, 0, 0, 720, pal ? 576 : 480);
        ASSERT_EQ(engine->AddTransition(0, -1, span, effect), 0);
        this->span = span;
    }
    std::vector<std::vector<uint8_t>> Segment() const
    {
        const CString* name = engine->GetTransition(0)->pRenderedName;
        std::vector<std::vector<uint8_t>> out;
        if (!name)
            return out;
        std::string path = std::string(*name).substr(3);
        std::replace(path.begin(), path.end(), '\\', '/');
        const mediatest::Bytes file = mediatest::ReadFileBytes(root.driveC() + "/" + path);
        const size_t bytes = standard == dvworld::Standard::Pal ? 144000 : 120000;
        for (size_t k = 0; (k + 1) * (bytes + 8) <= file.size() && k < size_t(span); ++k)
            out.emplace_back(file.begin() + long(k * (bytes + 8) + 8), file.begin() + long((k + 1) * (bytes + 8)));
        return out;
    }
    // Luma PSNR of a rendered frame against the hard wipe of FFmpeg's decode of the sources.
    double WipePsnr(const std::vector<uint8_t>& frame, int k) const
    {
        const dvaudiotest::Luma got = dvaudiotest::DecodeLuma(frame);
        const dvaudiotest::Luma la = dvaudiotest::DecodeLuma(a.frames[size_t(40 - span + k)]);
        const dvaudiotest::Luma lb = dvaudiotest::DecodeLuma(b.frames[size_t(k)]);
        if (got.width != 720 || la.width != 720 || lb.width != 720)
            return 0;
        const int edge = (720 * (k + 1) / (span + 1)) & ~1;
        double sum = 0;
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < 720; ++x) {
                const double d = got.At(x, y) - (x < edge ? lb.At(x, y) : la.At(x, y));
                sum += d * d;
            }
        const double mse = sum / (720.0 * got.height);
        return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    }

    std::unique_ptr<BoardEngine> engine;
    Clip a, b;
    int span = 0;
};

TEST_P(RenderOnBoard, TheCompressorEncodesWhileTheOutputShowsNothingNew)
{
    Build(GetParam(), 12);
    KvtSetAdjustment(5, 0);
    const size_t before = ShownCount();
    ASSERT_TRUE(engine->RenderTransition(0, TRUE));
    const size_t after = ShownCount();
    KvtSetAdjustment(5, 1);
    ASSERT_EQ(engine->GetTransition(0)->wRendered, 1);
    EXPECT_EQ(after, before) << "the render put frames on the output";
    const auto frames = Segment();
    ASSERT_EQ(frames.size(), size_t(span));
    for (int k = 0; k < span; ++k)
        EXPECT_GE(WipePsnr(frames[size_t(k)], k), 30.0) << k;
    EXPECT_EQ(window.Values(ID_MEDIA_FRAME_SHOWN).size(), size_t(span));
}

TEST_P(RenderOnBoard, TheSoftwarePathShowsEachWrittenFrame)
{
    Build(GetParam(), 12);
    KvtSetAdjustment(5, 1);
    const size_t before = ShownCount();
    ASSERT_TRUE(engine->RenderTransition(0, TRUE));
    ASSERT_EQ(engine->GetTransition(0)->wRendered, 1);
    const auto frames = Segment();
    ASSERT_EQ(frames.size(), size_t(span));
    std::vector<uint32_t> written;
    for (const auto& f : frames)
        written.push_back(dvworld::VideoChecksum(f.data(), standard));
    // The board shows what it was given, in order, each for a frame period or more, the first
    // (which starts the board's output) too.
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::vector<uint32_t> s = Shown(before);
            s.erase(std::unique(s.begin(), s.end()), s.end());
            return std::search(s.begin(), s.end(), written.begin(), written.end()) != s.end();
        },
        20000))
        << "the written frames were not all shown, in order";
}

INSTANTIATE_TEST_SUITE_P(Standards, RenderOnBoard, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Pal" : "Ntsc"; });

}  // namespace
