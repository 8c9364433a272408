// Rendering titles with the system's fonts (offscreen): a box at 60 percent and a text drawn over
// moving video, over a still and over an unrendered transition, checked through FFmpeg's DV
// decoder against the objects laid one after the other onto FFmpeg's decode of the background.
#include "render_board.h"
#include "render_fixture.h"

#include <win32test/keyboard.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

// Studio-range luma of a full-range colour (blue, green, red bytes).
double Luma601(const BYTE* bgr)
{
    return 16 + (65.738 * bgr[2] + 129.057 * bgr[1] + 25.064 * bgr[0]) / 256.0;
}

struct Placed {
    QMR_ELEMENT* element;
    LONG left, top;
};

// The objects blended in list order onto a luma plane, each at its object's place.
std::vector<int> Compose(const dvaudiotest::Luma& background, const std::vector<Placed>& objects)
{
    std::vector<double> out(size_t(background.height) * 720);
    for (int y = 0; y < background.height; ++y)
        for (int x = 0; x < 720; ++x)
            out[size_t(y) * 720 + size_t(x)] = background.At(x, y);
    for (const Placed& p : objects) {
        const QMR_ELEMENT* e = p.element;
        for (LONG j = 0; j < e->height; ++j)
            for (LONG i = 0; i < e->width; ++i) {
                const LONG x = p.left + e->x + i, y = p.top + e->y + j;
                if (x < 0 || x >= 720 || y < 0 || y >= background.height)
                    continue;
                const double a =
                    reinterpret_cast<const WORD*>(e->alpha->pixels + size_t(j) * size_t(e->alpha->bytesPerRow))[i] / 4096.0;
                const BYTE* c = e->color->pixels + size_t(j) * size_t(e->color->bytesPerRow) + size_t(i) * 4;
                double& v = out[size_t(y) * 720 + size_t(x)];
                v = v * (1 - a) + Luma601(c) * a;
            }
    }
    std::vector<int> luma(out.size());
    std::transform(out.begin(), out.end(), luma.begin(), [](double v) { return int(v + 0.5); });
    return luma;
}

class TitleRender : public RenderTest {
protected:
    TitleRender()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        root.appendMachineIni("[Display]\nBitsPerPixel=32\nWidth=800\nHeight=600\n");
    }
    void SetUp() override
    {
        RenderTest::SetUp();
        ResetBoard();
        WatchPlayback();
    }
    void TearDown() override
    {
        ResetBoard();
        win32test::ResetKeyboard();
        RenderTest::TearDown();
    }

    // A box at 60 percent opacity and a text that begins left of it and below its top.
    static CTitleObj* MakeTitle()
    {
        auto* title = new CTitleObj;
        CTextObj* box = title->AddTextObj();
        box->m_strText = "Box\r\nof two lines";
        box->m_nBox = 1;
        box->m_nFaceOpacity = 60;
        box->m_faceSolidFill[1] = 0x00336699;
        box->m_nLeft = 200;
        box->m_nTop = 150;
        CTextObj* text = title->AddTextObj();
        text->m_strText = "Title";
        text->m_nLeft = 150;
        text->m_nTop = 200;
        return title;
    }
    // The same objects rendered on their own, for the test's own composition.
    std::vector<Placed> OwnObjects()
    {
        own.reset(MakeTitle());
        std::vector<Placed> out;
        for (int i = 0; i < own->GetCount(); ++i) {
            CTextObj* obj = own->GetAt(i);
            QMR_ELEMENT* e = obj->Render(720, lines, FALSE);
            EXPECT_NE(e, nullptr);
            if (e)
                out.push_back({e, obj->m_nLeft, obj->m_nTop});
        }
        return out;
    }
    void FreeObjects(std::vector<Placed>& objects)
    {
        for (Placed& p : objects)
            ElementFree(p.element);
        objects.clear();
    }

    int AddTitle(DWORD start, DWORD length, DWORD in, DWORD out)
    {
        return engine->AddTitle(start, in, "", nullptr, 0, length, out, "", nullptr, 0, MakeTitle());
    }
    std::vector<Bytes> Segment(int n, size_t frames) const
    {
        return SegmentFrames(ReadFileBytes(SegmentPath(engine->GetTitle(n)->pRenderedName)), frameBytes, frames);
    }

    std::unique_ptr<CTitleObj> own;
};

TEST_F(TitleRender, OverMovingVideoEachFrameIsTheBackgroundWithTheObjects)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 80).c_str(), 0, 79, FALSE));
    ASSERT_EQ(AddTitle(44, 12, 3, 3), 0);  // across the chunk boundary at index 6
    window.reports.clear();
    ASSERT_TRUE(engine->RenderTitle(0, TRUE));
    ASSERT_EQ(engine->GetTitle(0)->wRendered, 1);
    const std::vector<Bytes> frames = Segment(0, 12);
    ASSERT_EQ(frames.size(), 12u);
    std::vector<LPARAM> reports;
    for (LPARAM f = 44; f <= 56; ++f)
        reports.push_back(f);
    EXPECT_EQ(window.reports, reports);

    std::vector<Placed> objects = OwnObjects();
    for (int k = 0; k < 12; ++k) {
        const dvaudiotest::Luma got = dvaudiotest::DecodeLuma(frames[size_t(k)]);
        const dvaudiotest::Luma background = dvaudiotest::DecodeLuma(SourceFrame(0, 44 + k));
        EXPECT_GE(LumaPsnr(got, Compose(background, objects)), 30.0) << k;
    }
    FreeObjects(objects);
    // The frames differ from each other: the video moves under the title.
    EXPECT_FALSE(frames[4] == frames[5]);

    // Played afterwards, composition gives the segment's frames.
    Bytes composed(frameBytes);
    ASSERT_TRUE(engine->ComposeFrame(50, composed.data()));
    EXPECT_EQ(dvaudiotest::DecodeLuma(composed).y, dvaudiotest::DecodeLuma(frames[6]).y);
}

TEST_F(TitleRender, OverAStillTheStaticFramesAreCopiesAndTheInAndOutFramesShowTheStill)
{
    for (bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        UseStandard(pal);
        const LONG chunk = pal ? 50 : 60;
        const Bytes still = SourceFrame(1, 0);
        ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 10).c_str(), 0, 9, FALSE));
        ASSERT_TRUE(engine->AddStillClip("still", still.data(), frameBytes, chunk + 40, NULL));
        // The still begins in the chunk before the title's out frames.
        const DWORD start = DWORD(chunk) - 10;
        ASSERT_EQ(AddTitle(start, 16, 3, 3), 0);
        ASSERT_TRUE(engine->RenderTitle(0, TRUE));
        ASSERT_EQ(engine->GetTitle(0)->wRendered, 1);
        const std::vector<Bytes> frames = Segment(0, 16);
        ASSERT_EQ(frames.size(), 16u);

        std::vector<Placed> objects = OwnObjects();
        const std::vector<int> expected = Compose(dvaudiotest::DecodeLuma(still), objects);
        FreeObjects(objects);
        for (int k = 0; k < 16; ++k)
            EXPECT_GE(LumaPsnr(dvaudiotest::DecodeLuma(frames[size_t(k)]), expected), 30.0) << k;
        // Frames 4 to 12 repeat frame 3 with fresh silent audio (which NTSC's varying sample
        // counts make differ from frame to frame).
        for (int k = 4; k < 13; ++k) {
            if (pal)
                EXPECT_TRUE(frames[size_t(k)] == frames[3]) << k;
            else
                EXPECT_EQ(dvaudiotest::DecodeLuma(frames[size_t(k)]).y, dvaudiotest::DecodeLuma(frames[3]).y) << k;
        }
    }
}

TEST_F(TitleRender, TwoThreadsAndTheCompressorWriteTheSameFileAsOneThread)
{
    const Bytes still = SourceFrame(1, 0);
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 30).c_str(), 0, 29, FALSE));
    ASSERT_TRUE(engine->AddStillClip("still", still.data(), frameBytes, 40, NULL));
    ASSERT_EQ(AddTitle(20, 24, 3, 3), 0);  // video, then the still from index 10
    ASSERT_TRUE(engine->RenderTitle(0, TRUE));
    const Bytes one = ReadFileBytes(SegmentPath(engine->GetTitle(0)->pRenderedName));
    const size_t shown = ShownFrames().size();
    engine->SetDual(TRUE);
    ASSERT_TRUE(engine->RenderTitle(0, TRUE));
    ASSERT_EQ(engine->GetTitle(0)->wRendered, 1);
    EXPECT_FALSE(engine->IsJobRunning());
    const Bytes two = ReadFileBytes(SegmentPath(engine->GetTitle(0)->pRenderedName));
    ASSERT_EQ(two.size(), one.size());
    EXPECT_TRUE(two == one);
    EXPECT_EQ(ShownFrames().size(), 2 * shown);

    // The board's compressor (here encoding as the software codec does) in both forms: the
    // repeated frames wait for the pictures still inside it.
    for (BOOL dual : {FALSE, TRUE}) {
        SCOPED_TRACE(dual ? "compressor, two threads" : "compressor, one thread");
        engine->SetDual(dual);
        Compressor() = {};
        ShownFrames().clear();
        enginetest::SetBoardAdjustment(5, 0);
        ASSERT_TRUE(engine->RenderTitle(0, TRUE));
        enginetest::SetBoardAdjustment(5, 1);
        ASSERT_EQ(engine->GetTitle(0)->wRendered, 1);
        EXPECT_TRUE(ReadFileBytes(SegmentPath(engine->GetTitle(0)->pRenderedName)) == one);
        EXPECT_EQ(ShownFrames().size(), 0u);
        EXPECT_EQ(Compressor().begins, 1);
        EXPECT_EQ(Compressor().ends, 1);
        EXPECT_EQ(Compressor().frames, Compressor().pictures);
        EXPECT_LT(Compressor().pictures, 24);  // the repeated frames are not encoded again
    }
}

TEST_F(TitleRender, AnUnrenderedTransitionUnderTheTitleShowsItsFirstClip)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 40).c_str(), 0, 39, FALSE));
    ASSERT_TRUE(engine->AddClip(WriteClip("b.avi", 1, 40).c_str(), 0, 39, FALSE));
    ASSERT_EQ(engine->AddTransition(0, -1, 10, Effect("Hard Wipe")), 0);  // timeline 30..39
    ASSERT_EQ(AddTitle(28, 8, 2, 2), 0);
    ASSERT_TRUE(engine->RenderTitle(0, TRUE));
    ASSERT_EQ(engine->GetTransition(0)->wRendered, 0);
    const std::vector<Bytes> frames = Segment(0, 8);
    ASSERT_EQ(frames.size(), 8u);
    std::vector<Placed> objects = OwnObjects();
    for (int k = 0; k < 8; ++k) {
        const dvaudiotest::Luma got = dvaudiotest::DecodeLuma(frames[size_t(k)]);
        EXPECT_GE(LumaPsnr(got, Compose(dvaudiotest::DecodeLuma(SourceFrame(0, 28 + k)), objects)), 30.0) << k;
    }
    FreeObjects(objects);
    // Outside the render the transition shows its end clip again.
    Bytes composed(frameBytes);
    ASSERT_TRUE(engine->ComposeFrame(38, composed.data()));
    const std::vector<uint8_t> b = dvaudiotest::DecodeLuma(SourceFrame(1, 8)).y;
    EXPECT_GE(LumaPsnr(dvaudiotest::DecodeLuma(composed), std::vector<int>(b.begin(), b.end())), 30.0);
}

TEST_F(TitleRender, AtTheTimelinesEndTheRenderEndsOrIsDropped)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 60).c_str(), 0, 59, FALSE));
    ASSERT_EQ(AddTitle(50, 8, 2, 2), 0);
    // Reaching past the end (the timeline was cut after the title was placed): the frames up
    // to the last one.
    engine->SetTitleLength(0, 20);
    window.reports.clear();
    ASSERT_TRUE(engine->RenderTitle(0, TRUE));
    EXPECT_EQ(engine->GetTitle(0)->wRendered, 1);
    EXPECT_EQ(Segment(0, 10).size(), 10u);
    EXPECT_EQ(window.reports.front(), 50);
    EXPECT_EQ(window.reports.back(), 60);
    // Starting at the end: dropped at once.
    engine->SetTitleStart(0, 60);
    window.reports.clear();
    EXPECT_TRUE(engine->RenderTitle(0, TRUE));
    EXPECT_EQ(engine->GetTitle(0)->wRendered, 0);
    EXPECT_EQ(engine->GetTitle(0)->pSegment, nullptr);
    EXPECT_TRUE(window.reports.empty());
}

// An object a damaged project put a million lines above the frame (or at the end of the
// coordinates) is left out of the title's picture: the render makes the frames of the other
// objects, with no picture spanning the distance between them.
TEST_F(TitleRender, AnObjectFarOutsideTheFrameIsLeftOutOfTheTitlesPicture)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 30).c_str(), 0, 29, FALSE));
    ASSERT_EQ(AddTitle(10, 4, 0, 0), 0);
    ASSERT_TRUE(engine->RenderTitle(0, TRUE));
    const std::vector<Bytes> plain = Segment(0, 4);
    ASSERT_EQ(plain.size(), 4u);
    const LONG places[][2] = {{100, -1000000}, {-20000000, 300}, {LONG(INT_MAX), LONG(INT_MAX)}};
    for (const auto& place : places) {
        SCOPED_TRACE(std::to_string(place[0]) + ", " + std::to_string(place[1]));
        CTitleObj* title = MakeTitle();
        CTextObj* distant = title->AddTextObj();
        distant->m_strText = "Far away";
        distant->m_nBox = 1;
        distant->m_nLeft = place[0];
        distant->m_nTop = place[1];
        ASSERT_EQ(engine->AddTitle(20, 0, "", nullptr, 0, 4, 0, "", nullptr, 0, title), 1);
        ASSERT_TRUE(engine->RenderTitle(1, TRUE));
        ASSERT_EQ(engine->GetTitle(1)->wRendered, 1);
        const std::vector<Bytes> frames = Segment(1, 4);
        ASSERT_EQ(frames.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            const dvaudiotest::Luma got = dvaudiotest::DecodeLuma(frames[k]);
            std::vector<Placed> objects = OwnObjects();
            const dvaudiotest::Luma background = dvaudiotest::DecodeLuma(SourceFrame(0, 20 + LONG(k)));
            EXPECT_GE(LumaPsnr(got, Compose(background, objects)), 30.0) << k;
            FreeObjects(objects);
        }
        engine->DeleteTitle(1);
    }
}

TEST_F(TitleRender, WithoutAnythingToDrawTheRenderIsDroppedAndShiftEscStopsIt)
{
    ASSERT_TRUE(engine->AddClip(WriteClip("a.avi", 0, 60).c_str(), 0, 59, FALSE));
    // An image that does not load.
    auto* empty = new CTitleObj;
    empty->AddBitmapObj()->m_strText = "C:\\clips\\missing.png";
    ASSERT_EQ(engine->AddTitle(5, 0, "", nullptr, 0, 10, 0, "", nullptr, 0, empty), 0);
    EXPECT_FALSE(engine->RenderTitle(0, TRUE));
    EXPECT_EQ(engine->GetTitle(0)->wRendered, 0);
    EXPECT_EQ(engine->GetTitle(0)->pRenderedName, nullptr);
    EXPECT_EQ(engine->GetTitle(0)->pSegment, nullptr);

    ASSERT_EQ(AddTitle(20, 30, 3, 3), 1);
    for (BOOL dual : {FALSE, TRUE}) {
        SCOPED_TRACE(dual ? "two threads" : "one thread");
        engine->SetDual(dual);
        window.reports.clear();
        window.onReport = [&](LPARAM position) {
            if (position == 27) {
                win32test::SetKeyDown(VK_RSHIFT, true);
                win32test::SetKeyDown(VK_ESCAPE, true);
            }
        };
        EXPECT_FALSE(engine->RenderAll());
        window.onReport = nullptr;
        win32test::ResetKeyboard();
        EXPECT_EQ(window.reports.back(), 27);
        EXPECT_EQ(engine->GetTitle(1)->wRendered, 0);
        EXPECT_EQ(engine->GetTitle(1)->pSegment, nullptr);
        EXPECT_FALSE(engine->IsJobRunning());
    }
    // Still field mode and the transition side are as they were.
    EXPECT_EQ(DvAudioData().stillFieldMode, 0);
}

}  // namespace
