// Image objects as raster elements, and the small procedures of drawing titles.
#include "TitleObj.h"

#include "board_stub.h"
#include "testroot.h"
#include "titletest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ---- small procedures ----

TEST(GradientDirection, EightDirectionsRoundTripAndOthersRunAsTheFirst)
{
    // The table index is the direction number, turning clockwise from straight up (y grows
    // downwards) in steps of 45 degrees. Each component is 0 or 10 in size, so the diagonals are
    // longer than the straight ones.
    const LONG vectors[8][2] = {{0, -10}, {10, -10}, {10, 0}, {10, 10}, {0, 10}, {-10, 10}, {-10, 0}, {-10, -10}};
    for (int d = 0; d < 8; ++d) {
        // 99 occurs in no expected vector, so a component the call leaves unwritten fails the
        // comparison.
        LONG v[2] = {99, 99};
        GradientDirToVector(v, d);
        EXPECT_EQ(v[0], vectors[d][0]) << d;
        EXPECT_EQ(v[1], vectors[d][1]) << d;
        EXPECT_EQ(GradientVectorToDir(v), d);
    }
    // Colour clip names carry directions 8 and 9.
    for (int d : {8, 9, -1, 1000}) {
        // Any number outside 0 to 7 has to give the vector of direction 0, (0, -10), and still
        // write both components over the 99s.
        LONG v[2] = {99, 99};
        GradientDirToVector(v, d);
        EXPECT_EQ(v[0], 0) << d;
        EXPECT_EQ(v[1], -10) << d;
    }
    // The way back is an exact match, not a nearest angle: {5, 5} points the same way as direction
    // 3 but is not {10, 10}, so it gives 0. A result of 0 therefore means either straight up or a
    // vector that is not in the table.
    for (auto v : {std::vector<LONG>{0, 0}, {5, 5}, {10, -9}, {-10, 11}})
        EXPECT_EQ(GradientVectorToDir(v.data()), 0) << v[0] << "," << v[1];
}

// The scaling applies only when width and height together are not a known frame size: 720 x 576
// passes through, while 720 x 577 is one row off and becomes 720 * 540 / 576 = 675.
TEST(ScaleWidthForAspect, FrameSizesKeepTheirWidthOthersTakeTheFrameAspect)
{
    struct Case {
        LONG width, height;
        BOOL pal, wide;
        LONG expected;
    };
    // The results are truncated, not rounded: 100 * 540 / 576 is 93.75 and gives 93, and a width
    // of 1 gives 0, so callers must expect an empty width. The last case has an intermediate
    // product of 1,125,000,000, which still fits a 32-bit LONG.
    const Case cases[] = {
        {720, 576, TRUE, FALSE, 720},   {1024, 576, TRUE, TRUE, 1024}, {720, 480, FALSE, FALSE, 720},
        {856, 480, FALSE, TRUE, 856},   {720, 576, FALSE, TRUE, 720},   // any frame size, any mode
        {640, 480, TRUE, FALSE, 600},   // x 540 / 576
        {640, 480, FALSE, FALSE, 720},  // x 1125 / 1000
        {640, 480, TRUE, TRUE, 450},    // x 720 / 1024
        {640, 480, FALSE, TRUE, 538},   // x 720 / 856, 538.3
        {100, 576, TRUE, FALSE, 93},    {1, 1, TRUE, FALSE, 0},
        {720, 577, TRUE, FALSE, 675},   {1000000, 1, FALSE, FALSE, 1125000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleWidthForAspect(c.width, c.height, c.pal, c.wide), c.expected)
            << c.width << " x " << c.height << " pal " << c.pal << " 16:9 " << c.wide;

    // The factor goes the other way, from frame to square pixels, as a fraction. Multiplying
    // before dividing keeps the integer division from losing it. The PAL value is 1067
    // thousandths, where an exact 576 / 540 would truncate to 1066.
    LONG num = 0, den = 0;
    FrameToSquareFactor(TRUE, FALSE, &num, &den);
    EXPECT_EQ(num * 1000 / den, 1067);
    FrameToSquareFactor(FALSE, TRUE, &num, &den);
    EXPECT_EQ(720 * num / den, 856);
}

TEST(TextObj, RotateRectTurnsAboutTheTopLeftCorner)
{
    struct Case {
        RECT in, out;
    };
    // The top left corner stays and the sides change places: the first rectangle is 100 wide and
    // 40 high, so it comes out 40 wide and 100 high, with right 10 + 40 = 50 and bottom 20 + 100 =
    // 120. The last case shows that negative corners follow the same sum.
    const Case cases[] = {
        {{10, 20, 110, 60}, {10, 20, 50, 120}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-5, -5, 5, 15}, {-5, -5, 15, 5}},
    };
    for (const Case& c : cases) {
        const RECT r = CTextObj::RotateRect(c.in.left, c.in.top, c.in.right, c.in.bottom);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

// An element of one row with the given alphas, every pixel of colour (b, g, r) = (200, 100, 0).
struct TestElement {
    // The element lives inside the struct and only its two bitmaps are allocated, so the
    // destructor frees those and not the element itself. With a single row, pixels can be reached
    // by x alone, without a row stride.
    QMR_ELEMENT e{};
    explicit TestElement(const std::vector<WORD>& alphas)
    {
        const LONG n = LONG(alphas.size());
        e.width = n;
        e.height = 1;
        e.alpha = MyBmpAlloc(n, 1, 16, MYBMP_PWRW, 0);
        e.color = MyBmpAlloc(n, 1, 32, MYBMP_RGBQ, 0);
        for (LONG x = 0; x < n; ++x) {
            reinterpret_cast<WORD*>(e.alpha->pixels)[x] = alphas[x];
            e.color->pixels[x * 4] = 200;
            e.color->pixels[x * 4 + 1] = 100;
            e.color->pixels[x * 4 + 2] = 0;
        }
    }
    ~TestElement()
    {
        MyBmpFree(e.alpha);
        MyBmpFree(e.color);
    }
    std::vector<int> Pixel(int x) const
    {
        const BYTE* p = e.color->pixels + x * 4;
        return {p[0], p[1], p[2]};
    }
};

TEST(TextObj, BlendOnColourWeighsTheColourByAlpha)
{
    // Alpha runs from 0 to 4096, where 4096 is the element's own colour and 0 the background. For
    // 1024, a quarter, blue is 120 + (200 - 120) / 4 = 140, green 80 + 20 / 4 = 85 and red 40 - 40
    // / 4 = 30.
    TestElement t({0, 1024, 2048, 4096});
    CTextObj::BlendOnColour(&t.e, RGB(40, 80, 120));  // blue 120, green 80, red 40
    EXPECT_EQ(t.Pixel(0), (std::vector<int>{120, 80, 40}));
    EXPECT_EQ(t.Pixel(1), (std::vector<int>{140, 85, 30}));
    EXPECT_EQ(t.Pixel(2), (std::vector<int>{160, 90, 20}));
    EXPECT_EQ(t.Pixel(3), (std::vector<int>{200, 100, 0}));
    // A null element must be accepted and do nothing; the test passes here simply by not crashing.
    CTextObj::BlendOnColour(nullptr, 0);
}

// ---- image objects ----

class ImageRender : public win32test::MachineRootTest {
protected:
    // Each test starts on the PAL setting, and TearDown puts it back because the width test
    // switches the board to NTSC. The ASSERT ends SetUp on failure, and the test body is then
    // skipped.
    void SetUp() override
    {
        ASSERT_TRUE(IMG_Initialize());
        enginetest::SetBoardAdjustments(1, 0);
    }
    void TearDown() override { enginetest::SetBoardAdjustments(1, 0); }

    // A PNG of width x height on drive C: whose alpha runs 0, 1, ... 255 along each row (starting
    // one further each row) and whose colour is (x, y, 7) as blue, green, red.
    std::string WritePng(const std::string& name, int width, int height)
    {
        // The pixels go to a raw file first and GraphicsMagick turns that into the PNG, so the gm
        // command must be on the path. An existing image of the same name is replaced.
        std::vector<unsigned char> rgba(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
                p[0] = 7;  // the file's red, green, blue, alpha
                p[1] = BYTE(y);
                p[2] = BYTE(x);
                // The sum wraps at 256, so alpha 255 is followed by 0 and transparent pixels recur
                // along the whole image.
                p[3] = BYTE(x + y);
            }
        const std::string raw = root.driveC() + "/" + name + ".rgba";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before gm reads it.
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(rgba.data()), rgba.size());
        const std::string png = root.driveC() + "/" + name;
        const std::string command = "gm convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " -depth 8 rgba:" + raw + " png:" + png;
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::remove(raw.c_str());
        // The file was written through the host directory of drive C:, but the objects under test
        // are given the drive path.
        return "C:\\" + name;
    }
    void Remove(const std::string& name) { std::remove((root.driveC() + "/" + name).c_str()); }
};

using namespace titletest;

TEST_F(ImageRender, TheMaskIsTheImagesAlphaAndTheFaceItsColours)
{
    const std::string path = WritePng("ramp.png", 720, 576);
    CAlphaBitmapObj obj;
    obj.m_strText = path.c_str();
    obj.m_bEmboss = TRUE;  // images are never embossed
    Element e(obj.Render(720, 576, FALSE));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(obj.m_nWidth, 720);
    EXPECT_EQ(obj.m_nHeight, 576);
    EXPECT_EQ(obj.m_facePart.emboss, nullptr);
    ASSERT_EQ(e->width, 720);
    ASSERT_EQ(e->height, 576);
    EXPECT_EQ(e->x, 0);
    EXPECT_EQ(e->y, 0);
    int wrong = 0;
    // Every seventh row is enough, as the ramp shifts by one pixel from row to row, and each row
    // of 720 pixels passes through all 256 alphas.
    for (int y = 0; y < 576; y += 7)
        for (int x = 0; x < 720; ++x) {
            const int alpha = (x + y) & 0xFF;
            // 8-bit alpha is spread over 0 to 4096: 1 becomes 32, 128 becomes 2064 and 255 becomes
            // exactly 4096. Zero is a case of its own, since the formula would make it 16 and
            // leave a faint veil where the image is clear.
            const WORD expected = alpha == 0 ? 0 : WORD((alpha + 1) * 16);
            const BYTE* c = ColourAt(e.get(), x, y);
            // The colour counts only where something is visible, so it is not compared at alpha 0.
            // The first four mismatches are reported one by one and the rest only counted, which
            // keeps a broken render from flooding the log.
            if (AlphaAt(e.get(), x, y) != expected ||
                (alpha != 0 && (c[0] != BYTE(x) || c[1] != BYTE(y) || c[2] != 7)))
                if (++wrong < 5)
                    ADD_FAILURE() << "at " << x << "," << y << " alpha " << AlphaAt(e.get(), x, y) << " expected "
                                  << expected << " colour " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ImageRender, FaceOpacityScalesTheAlphaAndTheShadowReachesOutInBlack)
{
    const std::string path = WritePng("ramp.png", 720, 576);
    CAlphaBitmapObj obj;
    obj.m_strText = path.c_str();
    obj.m_nFaceOpacity = 50;
    Element e(obj.Render(720, 576, FALSE));
    ASSERT_NE(e, nullptr);
    // Pixel (255, 0) has alpha 255, the full 4096 before the face opacity, so half of it is 2048.
    EXPECT_EQ(AlphaAt(e.get(), 255, 0), 4096 * 50 / 100);

    obj.m_nFaceOpacity = 100;
    obj.m_bShadow = TRUE;  // default shadow offset (10, 10), black
    obj.m_nShadowOpacity = 100;
    Element s(obj.Render(720, 576, FALSE));
    ASSERT_NE(s, nullptr);
    // The shadow offset of 10 adds to both sides: 720 + 10 and 576 + 10.
    EXPECT_EQ(s->width, 730);
    EXPECT_EQ(s->height, 586);
    const BYTE* shadow = ColourAt(s.get(), 725, 580);  // past the image: the shadow alone
    // The shadow here is cast by the image pixel 10 to the left and 10 up, (715, 570). Its alpha
    // is 1285 & 0xFF = 5, which gives (5 + 1) * 16 = 96 parts in 4096 of full opacity.
    EXPECT_EQ(AlphaAt(s.get(), 725, 580), QMR_OPAQUE * (((715 + 570) & 0xFF) + 1) * 16 / 4096);
    EXPECT_EQ(shadow[0] | shadow[1] | shadow[2], 0);
}

TEST_F(ImageRender, WidthFollowsTheFrameAspectRoundedDownToEven)
{
    struct Case {
        int width, height;
        DWORD standard;  // 1 PAL, 0 NTSC
        BOOL wide;
        LONG expected;
    };
    // Two roundings follow each other: 200 * 540 / 576 = 187.5 is cut to 187 and then to the even
    // 186, and 225 becomes 224. Frame-sized images keep their width.
    const Case cases[] = {
        {1024, 576, 1, TRUE, 1024}, {856, 480, 0, TRUE, 856}, {720, 480, 0, FALSE, 720},
        {200, 50, 1, FALSE, 186},   // 187.5
        {200, 50, 0, FALSE, 224},   // 225
        {200, 50, 1, TRUE, 140},    // 140.6
        {200, 50, 0, TRUE, 168},    // 168.2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " standard " +
                     std::to_string(c.standard) + " 16:9 " + std::to_string(c.wide));
        const std::string path = WritePng("size.png", c.width, c.height);
        // Render is told about 16:9 by its argument but takes PAL or NTSC from the board, so the
        // standard must be set before the call.
        enginetest::SetBoardAdjustments(c.standard, 0);
        CAlphaBitmapObj obj;
        obj.m_strText = path.c_str();
        Element e(obj.Render(720, c.standard == 1 ? 576 : 480, c.wide));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(obj.m_nWidth, c.expected);
        EXPECT_EQ(obj.m_nHeight, c.height);
        EXPECT_LE(e->width, c.expected);  // the element covers what is not transparent
        EXPECT_EQ(e->height, c.height);
    }
}

TEST_F(ImageRender, NothingToDrawGivesNoElement)
{
    CAlphaBitmapObj obj;
    // The bounds start out filled, so the zeros below show that a render without a result clears
    // them.
    obj.m_rcBounds = RECT{1, 2, 3, 4};
    EXPECT_EQ(obj.Render(720, 576, FALSE), nullptr);  // no path
    EXPECT_EQ(obj.m_rcBounds.right, 0);
    EXPECT_EQ(obj.m_rcBounds.left, 0);

    obj.m_strText = "C:\\missing.png";
    EXPECT_EQ(obj.Render(720, 576, FALSE), nullptr);
    EXPECT_FALSE(IsImageFile("C:\\missing.png"));

    // This file exists but cannot be decoded, which has to end the same way as a missing one.
    std::ofstream(root.driveC() + "/bad.png") << "not a picture";
    obj.m_strText = "C:\\bad.png";
    EXPECT_EQ(obj.Render(720, 576, FALSE), nullptr);
    EXPECT_FALSE(IsImageFile("C:\\bad.png"));

    // One pixel wide narrows to nothing.
    obj.m_strText = WritePng("thin.png", 1, 8).c_str();
    // Being an image file does not promise an element: the picture loads, but 1 * 540 / 576
    // truncates to a width of 0.
    EXPECT_TRUE(IsImageFile(obj.m_strText));
    EXPECT_EQ(obj.Render(720, 576, FALSE), nullptr);
}

TEST_F(ImageRender, TheCacheLoadsTheFileOnce)
{
    const std::string path = WritePng("cached.png", 64, 32);
    CAlphaBitmapObj cached;
    cached.m_strText = path.c_str();
    cached.m_bCache = 1;
    CAlphaBitmapObj plain;
    plain.m_strText = path.c_str();
    Element first(cached.Render(720, 576, FALSE));
    ASSERT_NE(first, nullptr);
    // The picture is kept as a side effect of the first Render, and only for an object with
    // m_bCache set.
    ASSERT_NE(cached.m_pCachedImage, nullptr);
    EXPECT_EQ(plain.m_pCachedImage, nullptr);
    Element plainFirst(plain.Render(720, 576, FALSE));
    ASSERT_NE(plainFirst, nullptr);
    EXPECT_EQ(plain.m_pCachedImage, nullptr);

    // With the file gone, the second render can only succeed from the kept picture. The uncached
    // object fails below, which proves that the file is really missing and that it reads it each
    // time.
    Remove("cached.png");
    Element second(cached.Render(720, 576, FALSE));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->width, first->width);
    EXPECT_EQ(std::memcmp(second->alpha->pixels, first->alpha->pixels, size_t(first->alpha->bytesPerRow) * first->height),
              0);
    EXPECT_EQ(plain.Render(720, 576, FALSE), nullptr);

    // Taking another object's style keeps the picture of the same path, and drops it for another.
    CAlphaBitmapObj samePath;
    samePath.m_strText = path.c_str();
    samePath.m_nFaceOpacity = 50;
    // samePath does not ask for caching, yet m_bCache stays 1 afterwards: the flag belongs to the
    // receiving object and is not part of the copied style.
    cached.CopyFrom(&samePath);
    ASSERT_NE(cached.m_pCachedImage, nullptr);
    EXPECT_EQ(cached.m_bCache, 1);
    // The source may be a plain CTextObj; the path alone decides whether the picture is kept.
    CTextObj otherPath;
    otherPath.m_strText = "C:\\other.png";
    cached.CopyFrom(&otherPath);
    EXPECT_EQ(cached.m_pCachedImage, nullptr);
    EXPECT_EQ(cached.Render(720, 576, FALSE), nullptr);
}

}  // namespace
