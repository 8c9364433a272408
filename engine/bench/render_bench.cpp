// Rendering rates, each beside what it is measured against in the same run (wall time, one
// render at a time):
//  - a transition, one thread, software codec, PAL and NTSC: frames a second against
//    1 / (2 t_dec + t_enc) of the software codec on the same pictures;
//  - a title over moving video against 1 / (t_dec + t_enc), and its static frames over a still
//    against 5 / (t_dec + t_enc);
//  - a transition with two threads against 1 / max(p, c) of the producing step (two decodes and
//    the effect) and the consuming step (encode, silent packs and the record written) timed
//    alone, and against one thread;
//  - the board's pipelined compressor (the tests' stand-in, which encodes with the software codec)
//    against its calls kept pipelined directly on the same pictures.
// Run by hand: render_bench (prints the figures and their ratios).
#include "render_board.h"
#include "render_fixture.h"

#include <kvtx32.h>

#include <chrono>
#include <cstdio>

namespace {

using namespace rendertest;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class RenderBench : public RenderTest {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        root.appendMachineIni("[Display]\nBitsPerPixel=32\nWidth=800\nHeight=600\n");
        RenderTest::SetUp();
        ResetBoard();
    }
    void TearDown() override
    {
        ResetBoard();
        RenderTest::TearDown();
    }

    struct Codec {
        double dec = 0, enc = 0;
    };
    // Seconds a frame of the software codec's decode and encode of the clip's pictures.
    Codec CodecTimes(int file)
    {
        std::vector<Bytes> frames;
        for (int i = 0; i < 20; ++i)
            frames.push_back(SourceFrame(file, i));
        const BITMAPINFOHEADER h = Yuy2Header(lines);
        std::vector<uint8_t> picture(size_t(lines) * 1440);
        Bytes out(frameBytes);
        Codec c;
        Clock::time_point t = Clock::now();
        for (int pass = 0; pass < 5; ++pass)
            for (const Bytes& f : frames)
                SoftCodecDecodeDV(f.data(), &h, picture.data());
        c.dec = Seconds(t) / 100;
        t = Clock::now();
        for (int pass = 0; pass < 5; ++pass)
            for (const Bytes& f : frames) {
                (void)f;
                SoftCodecEncodeDV(&h, picture.data(), out.data());
            }
        c.enc = Seconds(t) / 100;
        return c;
    }

    // Frames a second of rendering transition 0 of n frames.
    double TransitionRate(int n)
    {
        const Clock::time_point t = Clock::now();
        EXPECT_TRUE(engine->RenderTransition(0, TRUE));
        const double rate = n / Seconds(t);
        EXPECT_EQ(engine->GetTransition(0)->wRendered, 1);
        return rate;
    }
    double TitleRate(int index, int n)
    {
        const Clock::time_point t = Clock::now();
        EXPECT_TRUE(engine->RenderTitle(index, TRUE));
        const double rate = n / Seconds(t);
        EXPECT_EQ(engine->GetTitle(index)->wRendered, 1);
        return rate;
    }
    static CTitleObj* BoxTitle()
    {
        auto* title = new CTitleObj;
        CTextObj* box = title->AddTextObj();
        box->m_strText = "A box of\r\nthree\r\nlines";
        box->m_nBox = 1;
        box->m_nFaceOpacity = 60;
        box->m_nLeft = 100;
        box->m_nTop = 100;
        CTextObj* text = title->AddTextObj();
        text->m_strText = "Title text";
        text->m_nLeft = 120;
        text->m_nTop = 300;
        return title;
    }
};

constexpr int kSpan = 150;

TEST_F(RenderBench, TransitionOneThreadAgainstTheCodec)
{
    for (bool pal : {true, false}) {
        UseStandard(pal);
        ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, kSpan + 10).c_str(), 0, kSpan + 9, FALSE));
        ASSERT_TRUE(engine->AddClip(WriteClip("b.avi", 1, kSpan + 10).c_str(), 0, kSpan + 9, FALSE));
        // The test's hard wipe costs a copy a frame, which the bound leaves out; the default
        // dissolve's own time a frame is given beside it.
        ASSERT_EQ(engine->AddTransition(0, -1, kSpan, Effect("Hard Wipe")), 0);
        const Codec c = CodecTimes(0);
        const double rate = TransitionRate(kSpan);
        const double bound = 1 / (2 * c.dec + c.enc);
        std::printf("%s transition, one thread: %.1f frames/s; t_dec %.2f ms, t_enc %.2f ms, 1/(2 t_dec + t_enc) "
                    "%.1f: ratio %.2f (wanted >= 0.8)\n",
                    pal ? "PAL" : "NTSC", rate, c.dec * 1e3, c.enc * 1e3, bound, rate / bound);
        engine->SetTransitionEffect(0, GetSystemDefaultLangID() == 1041 ? "ディゾルブ" : "Dissolve");
        const double dissolve = TransitionRate(kSpan);
        std::printf("%s transition with the default dissolve: %.1f frames/s (%.2f ms a frame more)\n",
                    pal ? "PAL" : "NTSC", dissolve, (1 / dissolve - 1 / rate) * 1e3);
    }
}

TEST_F(RenderBench, TitleOverVideoAndOverAStill)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, kSpan + 10).c_str(), 0, kSpan + 9, FALSE));
    const Bytes picture = SourceFrame(1, 0);
    ASSERT_TRUE(engine->AddStillClip("still", picture.data(), frameBytes, kSpan + 10, NULL));
    ASSERT_EQ(engine->AddTitle(5, 3, "", nullptr, 0, kSpan, 3, "", nullptr, 0, BoxTitle()), 0);
    ASSERT_EQ(engine->AddTitle(kSpan + 15, 0, "", nullptr, 0, kSpan, 0, "", nullptr, 0, BoxTitle()), 1);
    const Codec c = CodecTimes(0);
    const double bound = 1 / (c.dec + c.enc);
    const double video = TitleRate(0, kSpan);
    const double still = TitleRate(1, kSpan);
    std::printf("title over video: %.1f frames/s against 1/(t_dec + t_enc) %.1f: ratio %.2f (wanted >= 0.75)\n", video,
                bound, video / bound);
    std::printf("title over a still: %.1f frames/s against 1/(t_dec + t_enc) %.1f: ratio %.2f (wanted >= 5)\n", still,
                bound, still / bound);
}

TEST_F(RenderBench, TransitionTwoThreadsAgainstItsSteps)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, kSpan + 10).c_str(), 0, kSpan + 9, FALSE));
    ASSERT_TRUE(engine->AddClip(WriteClip("b.avi", 1, kSpan + 10).c_str(), 0, kSpan + 9, FALSE));
    ASSERT_EQ(engine->AddTransition(0, -1, kSpan, Effect("Hard Wipe")), 0);
    const Codec c = CodecTimes(0);

    // The effect alone on two decoded pictures.
    CEffectEngineDriver& fx = engine->GetEffectDriver();
    const CMltAvi::Transition* tr = engine->GetTransition(0);
    std::vector<uint8_t> a(size_t(lines) * 1440, 90), b(size_t(lines) * 1440, 160), out(size_t(lines) * 1440);
    EFFECT_INFO info = tr->pEffect->m_Info;
    EFFECT_IMAGE ia, ib, io;
    InitEffectImage(ia, a.data(), DWORD(lines));
    InitEffectImage(ib, b.data(), DWORD(lines));
    InitEffectImage(io, out.data(), DWORD(lines));
    info.pImageA = &ia;
    info.pImageB = &ib;
    info.pOutput = &io;
    info.dwDuration = 100;
    ASSERT_TRUE(fx.EffectBeginRender(tr->pEffect->m_strName, &info));
    Clock::time_point t = Clock::now();
    for (DWORD k = 0; k < 100; ++k) {
        info.dwFrame = k;
        fx.EffectRenderFrame(&info);
    }
    const double effect = Seconds(t) / 100;
    fx.EffectEndRender();

    // The consuming step alone: encode, silent packs and the record written.
    std::vector<uint8_t> picture(size_t(lines) * 1440);
    const BITMAPINFOHEADER h = Yuy2Header(lines);
    SoftCodecDecodeDV(SourceFrame(0, 3).data(), &h, picture.data());
    Bytes frame(frameBytes);
    const BYTE head[8] = {'0', '0', 'd', 'b', BYTE(frameBytes), BYTE(frameBytes >> 8), BYTE(frameBytes >> 16), 0};
    CNoBufferingFile file;
    ASSERT_TRUE(file.Open("C:\\Windows\\Temp\\consume.bin", CNoBufferingFile::modeCreate));
    t = Clock::now();
    for (int k = 0; k < 100; ++k) {
        SoftCodecEncodeDV(&h, picture.data(), frame.data());
        engine->SetDvSilence(k, frame.data(), 48000, FALSE);
        file.Write(head, 8);
        file.Write(frame.data(), frameBytes);
    }
    const double consume = Seconds(t) / 100;
    file.Close();

    const double one = TransitionRate(kSpan);
    engine->SetDual(TRUE);
    const double two = TransitionRate(kSpan);
    const double p = 2 * c.dec + effect;
    const double bound = 1 / std::max(p, consume);
    std::printf("transition, two threads: %.1f frames/s; p %.2f ms, c %.2f ms, 1/max(p, c) %.1f: ratio %.2f (wanted >= "
                "0.85); one thread %.1f: ratio %.2f (wanted >= 1.3)\n",
                two, p * 1e3, consume * 1e3, bound, two / bound, one, two / one);
}

TEST_F(RenderBench, BoardCompressorAgainstItsCallsPipelined)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, kSpan + 10).c_str(), 0, kSpan + 9, FALSE));
    ASSERT_TRUE(engine->AddClip(WriteClip("b.avi", 1, kSpan + 10).c_str(), 0, kSpan + 9, FALSE));
    ASSERT_EQ(engine->AddTransition(0, -1, kSpan, Effect("Hard Wipe")), 0);

    // The calls alone, kept two deep, on decoded pictures of the clip.
    std::vector<std::vector<uint8_t>> pictures;
    const BITMAPINFOHEADER h = Yuy2Header(lines);
    for (int i = 0; i < 4; ++i) {
        pictures.emplace_back(size_t(lines) * 1440);
        SoftCodecDecodeDV(SourceFrame(0, i).data(), &h, pictures.back().data());
    }
    Bytes frame(frameBytes);
    KvtCompressBegin();
    Clock::time_point t = Clock::now();
    int in = 0, out = 0;
    while (out < kSpan) {
        if (out < in && KvtCompressFrameYUVpOut(frame.data()))
            ++out;
        if (in < kSpan && KvtCompressFrameYUVpIn(pictures[size_t(in % 4)].data()))
            ++in;
    }
    const double direct = kSpan / Seconds(t);
    KvtCompressEnd();

    // Two threads, so that the pictures are produced while the window thread keeps the
    // compressor fed and emptied.
    engine->SetDual(TRUE);
    enginetest::SetBoardAdjustment(5, 0);
    const double render = TransitionRate(kSpan);
    enginetest::SetBoardAdjustment(5, 1);
    std::printf("board compressor: render %.1f frames/s against its calls pipelined %.1f: ratio %.2f (wanted >= 0.8)\n",
                render, direct, render / direct);
}

}  // namespace
