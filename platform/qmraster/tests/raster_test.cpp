/*
 * Checks the raster library from mask to finished pixels. A picture of characters becomes a mask,
 * a style says how to fill, outline and shadow it, and the two are turned into a raster whose
 * layer opacities may be changed before it is mixed into one element. The element carries a 16-bit
 * alpha plane, where 4096 is full coverage, a 32-bit colour plane, and an offset from the mask's
 * top left corner. Expected values are mostly worked out from the coverage and "over" formulas,
 * with a tolerance of 1 where rounding may differ. Overlaying elements, filling bitmaps, refusing
 * bad input and loading the library by name are tested at the end.
 */
#include <qmraster.h>
#include <win32/libloaderapi.h>

#include "testroot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// A 1-bit mask, rows padded to 16 bits, with the pixels where the picture has '#'.
struct BitMask
{
    // Backing store for the mask, which holds a bare pointer into it, so the mask may be used only
    // while this object lives.
    std::vector<uint8_t> bits;
    QMR_MASK mask{};

    // The width comes from the first row, so there must be at least one row and the others must be
    // no shorter.
    BitMask(const std::vector<std::string>& rows, LONG scale = 1)
    {
        const LONG width = LONG(rows[0].size()), height = LONG(rows.size());
        // Bytes per row, rounded up to whole 16-bit words: a width of 1 gives 2 bytes, 17 gives 4.
        const LONG row = (width + 15) / 16 * 2;
        bits.assign(size_t(row) * height, 0);
        // The leftmost pixel is the top bit of its byte, so x = 9 sets 0x40 in the second byte of
        // the row.
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                if (rows[y][x] == '#')
                    bits[size_t(y) * row + x / 8] |= uint8_t(0x80 >> (x % 8));
        // Taken after the vector has its final size, since a later resize could move the data the
        // pointer refers to.
        mask = QMR_MASK{QMR_MASK_BITS, bits.data(), row, width, height, scale};
    }
};

// A style with solid fills: face, and edge and shadow when given.
struct Style
{
    LONG faceFill[2] = {QMR_FILL_SOLID, 0xFFFFFF};
    LONG edgeFill[2] = {QMR_FILL_SOLID, 0x0000FF};
    LONG shadowFill[2] = {QMR_FILL_SOLID, 0x000000};
    LONG gradient[QMR_GRADIENT_VALUES] = {};
    // Has no effect until a test points face.emboss at it; the first value is the kind that the
    // emboss test switches between 1 and 2.
    LONG emboss[6] = {1, 1, 3, 1, 2, -3};
    QMR_FACEPART face{faceFill, nullptr};
    QMR_EDGEPART edge{edgeFill, {0, 0}};
    // WithShadow overwrites entries 0, 7 and 8 (softening, x offset, y offset) and leaves the
    // others at these values.
    QMR_SHADOWPART shadow{shadowFill, {0, 0, 0, 180, 100, 1024, 768, 10, 10}};
    // Edge and shadow start null, which means no such layer; the With functions attach them.
    QMR_STYLE style{&face, nullptr, nullptr};

    Style& WithEdge(LONG width)
    {
        edge.params[0] = width;
        style.edge = &edge;
        return *this;
    }
    Style& WithShadow(LONG dx, LONG dy, LONG soften = 0)
    {
        shadow.params[0] = soften;
        shadow.params[7] = dx;
        shadow.params[8] = dy;
        style.shadow = &shadow;
        return *this;
    }
    // Replaces the solid face fill: face.fill is pointed at the gradient array, so faceFill is no
    // longer read. The colours must fit in the space the array has after QMR_GRADIENT_COLOURS, as
    // nothing here checks it.
    Style& WithGradient(std::vector<DWORD> colours, LONG vx, LONG vy)
    {
        gradient[0] = QMR_FILL_GRADIENT;
        gradient[2] = 1;
        gradient[QMR_GRADIENT_COUNT] = LONG(colours.size());
        for (size_t i = 0; i < colours.size(); ++i)
            gradient[QMR_GRADIENT_COLOURS + i] = LONG(colours[i]);
        gradient[QMR_GRADIENT_VECTOR] = vx;
        gradient[QMR_GRADIENT_VECTOR + 1] = vy;
        face.fill = gradient;
        return *this;
    }
};

uint16_t AlphaAt(const QMR_ELEMENT* e, LONG x, LONG y)
{
    // The row offset is in bytes and is added before the cast; x then counts 16-bit values.
    // Coordinates are the element's own, from 0, not those of the mask.
    return reinterpret_cast<const uint16_t*>(e->alpha->pixels + size_t(y) * e->alpha->bytesPerRow)[x];
}

// Blue, green, red of the element's colour at (x, y) as 0xBBGGRR with the fourth byte checked 0.
DWORD ColourAt(const QMR_ELEMENT* e, LONG x, LONG y)
{
    const uint8_t* p = e->color->pixels + size_t(y) * e->color->bytesPerRow + 4 * x;
    EXPECT_EQ(p[3], 0);
    // Memory holds blue first, so the bytes 00 00 FF read back as 0x0000FF, red, in the same form
    // as the fill colours of a style.
    return DWORD(p[0]) << 16 | DWORD(p[1]) << 8 | p[2];
}

std::vector<std::vector<int>> Alphas(const QMR_ELEMENT* e)
{
    // Returning the whole grid lets one comparison check the dimensions as well as the values.
    std::vector<std::vector<int>> rows(e->height, std::vector<int>(e->width));
    for (LONG y = 0; y < e->height; ++y)
        for (LONG x = 0; x < e->width; ++x)
            rows[y][x] = AlphaAt(e, x, y);
    return rows;
}

// Runs the whole path from mask to element. The caller owns the result and releases it with
// ElementFree; null comes back if either step gives none.
QMR_ELEMENT* Mix(const QMR_MASK& mask, const QMR_STYLE& style, LONG face = 4096, LONG edge = 4096, LONG shadow = 4096)
{
    QMR_RASTER* raster = CreateRaster(&mask, &style);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the null is handled by hand.
    EXPECT_NE(raster, nullptr);
    if (!raster)
        return nullptr;
    // Opacities belong to the raster's layers, not to the style, so they have to be set between
    // creating and mixing. Those for a missing edge or shadow are ignored.
    raster->face->opacity = face;
    if (raster->edge)
        raster->edge->opacity = edge;
    if (raster->shadow)
        raster->shadow->opacity = shadow;
    QMR_ELEMENT* element = MixRaster(raster);
    // The raster goes before the element is read, so the tests also rely on the element not
    // borrowing the raster's memory.
    DestroyRaster(raster);
    return element;
}

TEST(QmrasterEdge, OnePixelGrownByTwoGivesAFiveByFiveElementAroundTheFace) {
    const BitMask one({"#"});
    Style style;
    style.WithEdge(2);
    QMR_RASTER* raster = CreateRaster(&one.mask, &style.style);
    ASSERT_NE(raster, nullptr);
    ASSERT_NE(raster->edge, nullptr);
    EXPECT_EQ(raster->shadow, nullptr);
    EXPECT_EQ(raster->face->x, 0);
    EXPECT_EQ(raster->face->alpha->width, 1);
    // Growing by 2 on all sides moves the origin to -2 and makes the width 1 + 2 x 2 = 5, while
    // the face layer keeps its own place and size.
    EXPECT_EQ(raster->edge->x, -2);
    EXPECT_EQ(raster->edge->y, -2);
    EXPECT_EQ(raster->face->opacity, QMR_OPAQUE);
    QMR_ELEMENT* element = MixRaster(raster);
    DestroyRaster(raster);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->x, -2);
    EXPECT_EQ(element->y, -2);
    ASSERT_EQ(element->width, 5);
    ASSERT_EQ(element->height, 5);
    EXPECT_EQ(element->alpha->width, 5);
    EXPECT_EQ(element->color->height, 5);
    // Coverage of a disc of radius 2.5 - distance: 1 within 1.5, 0.5 at 2, 0.264 at sqrt 5, 0 at sqrt 8.
    const std::vector<std::vector<int>> expected = {{0, 1081, 2048, 1081, 0},
                                                    {1081, 4096, 4096, 4096, 1081},
                                                    {2048, 4096, 4096, 4096, 2048},
                                                    {1081, 4096, 4096, 4096, 1081},
                                                    {0, 1081, 2048, 1081, 0}};
    // The 0.264 step is 2.5 - 2.236, and 4096 times that gives 1081.
    EXPECT_EQ(Alphas(element), expected);
    EXPECT_EQ(ColourAt(element, 2, 2), 0xFFFFFFu);  // the face inside
    EXPECT_EQ(ColourAt(element, 1, 2), 0x0000FFu);  // the edge around it
    EXPECT_EQ(ColourAt(element, 2, 0), 0x0000FFu);
    ElementFree(element);
}

TEST(QmrasterMix, OpacitiesScaleTheLayersAndComposeOver) {
    const BitMask one({"#"});
    Style style;
    style.WithEdge(2);
    QMR_ELEMENT* element = Mix(one.mask, style.style, 2048, 2048);
    ASSERT_NE(element, nullptr);
    // Face 2048 over edge 2048: 2048 + 2048 x (4096 - 2048) / 4096.
    EXPECT_EQ(AlphaAt(element, 2, 2), 3072);
    // White at 2048 over red at 1024 of 3072: blue and green 255 x 2048 / 3072, red 255.
    EXPECT_EQ(ColourAt(element, 2, 2), 0xAAAAFFu);
    // One pixel from the centre the edge is fully covered, so its opacity shows unchanged; at
    // distance 2 the coverage of 0.5 halves it to 1024.
    EXPECT_EQ(AlphaAt(element, 1, 2), 2048);
    EXPECT_EQ(AlphaAt(element, 2, 0), 1024);
    ElementFree(element);

    // Fully transparent layers still give an element of the full 5 x 5 size, not null or an empty
    // one.
    element = Mix(one.mask, style.style, 0, 0);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(Alphas(element), std::vector<std::vector<int>>(5, std::vector<int>(5, 0)));
    ElementFree(element);
}

// Rows wider than the vector width, with a tail: every pixel as the disc's coverage and the
// "over" formula give it, whichever way the library computes a row.
TEST(QmrasterMix, WideRowsGrowAndComposeLikeSinglePixels) {
    // 29 columns with the dot at x = 14; an edge of 3 adds three on either side, giving 35 by 7.
    BitMask dot({std::string(14, '.') + "#" + std::string(14, '.')});
    Style grown;
    grown.WithEdge(3);
    QMR_ELEMENT* element = Mix(dot.mask, grown.style);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->width, 35);
    ASSERT_EQ(element->height, 7);
    for (LONG y = 0; y < 7; ++y)
        for (LONG x = 0; x < 35; ++x) {
            // Adding the element's offset turns its pixel into mask coordinates, where the dot
            // sits at (14, 0). The radius below is 3.5, the edge width plus half a pixel.
            const double d = std::hypot(x + element->x - 14, y + element->y);
            const double cover = std::clamp(3.5 - d, 0.0, 1.0);
            EXPECT_NEAR(AlphaAt(element, x, y), 4096 * cover, 1) << x << "," << y;
        }
    ElementFree(element);

    // A ramp of alphas over its own shadow one pixel down and right.
    const LONG width = 37, height = 3;
    std::vector<uint16_t> ramp(size_t(width) * height);
    // Gives a scattered run of alphas between 0 and 4096, with a zero at least at every fifth
    // pixel, so empty, partial and strong pixels sit side by side within a row. For example, i = 6
    // gives 5982 mod 4097 = 1885.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint16_t(i % 5 == 0 ? 0 : (i * 997) % 4097);
    const QMR_MASK mask{QMR_MASK_ALPHA, ramp.data(), width * 2, width, height, 1};
    Style shadowed;
    shadowed.WithShadow(1, 1);
    element = Mix(mask, shadowed.style, 3000, 4096, 1351);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->width, width + 1);
    ASSERT_EQ(element->height, height + 1);
    // Reads 0 outside the mask, which the loops below need because the element is one column and
    // one row larger than the face.
    const auto at = [&](LONG x, LONG y) {
        return x >= 0 && x < width && y >= 0 && y < height ? ramp[size_t(y) * width + x] : 0;
    };
    for (LONG y = 0; y <= height; ++y)
        for (LONG x = 0; x <= width; ++x) {
            // The shadow at a pixel comes from the mask pixel up and to the left of it, as the
            // offset is (1, 1).
            const double face = at(x, y) * 3000.0 / 4096, shadow = at(x - 1, y - 1) * 1351.0 / 4096;
            const double below = shadow * (4096 - face) / 4096, total = face + below;
            EXPECT_NEAR(AlphaAt(element, x, y), total, 1) << x << "," << y;
            // Where nothing is drawn there is no colour to expect, and the division below would be
            // by zero.
            if (total > 0) {
                // The shadow is black, so only the face adds light, and the stored colour is not
                // multiplied by alpha. With both mask alphas at 4096, face is 3000 and below
                // 361.5, so white is 255 x 3000 / 3361.5, about 228.
                const double white = 255 * face / total;
                const DWORD c = ColourAt(element, x, y);
                EXPECT_NEAR(double(c & 0xFF), white, 1) << x << "," << y;
                // White over black must stay grey, so the low byte repeated three times has to
                // equal the whole colour.
                EXPECT_EQ(c, (c & 0xFF) * 0x010101u) << x << "," << y;
            }
        }
    ElementFree(element);
}

TEST(QmrasterShadow, OffsetMovesTheShadowAndTheElement) {
    const BitMask square({"##", "##"});
    struct Case
    {
        LONG dx, dy;
        LONG x, y;  // element offset
    };
    // Both cases span 5 by 6 pixels, the union of two 2 x 2 squares. A positive offset leaves the
    // origin at the face; a negative one moves it to the shadow.
    for (const Case& c : {Case{3, 4, 0, 0}, Case{-3, -4, -3, -4}}) {
        SCOPED_TRACE(c.dx);
        Style style;
        style.WithShadow(c.dx, c.dy);
        // Integer division makes this 1351, the value expected below for shadow pixels.
        QMR_ELEMENT* element = Mix(square.mask, style.style, 4096, 4096, 33 * 4096 / 100);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->x, c.x);
        EXPECT_EQ(element->y, c.y);
        ASSERT_EQ(element->width, 5);
        ASSERT_EQ(element->height, 6);
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 5; ++x) {
                const LONG ox = x + element->x, oy = y + element->y;  // object coordinates
                const bool face = ox >= 0 && ox < 2 && oy >= 0 && oy < 2;
                const bool shadow = ox >= c.dx && ox < c.dx + 2 && oy >= c.dy && oy < c.dy + 2;
                // The two squares never overlap at these offsets, so a pixel shows one layer's
                // alpha unmixed.
                EXPECT_EQ(AlphaAt(element, x, y), face ? 4096 : shadow ? 1351 : 0) << ox << "," << oy;
                if (face) {
                    EXPECT_EQ(ColourAt(element, x, y), 0xFFFFFFu);
                } else if (shadow) {
                    EXPECT_EQ(ColourAt(element, x, y), 0u);
                }
            }
        ElementFree(element);
    }

    // Softened by 1: a 3 x 3 box blur spreads the shadow one pixel out, a ninth of it at a corner.
    Style soft;
    soft.WithShadow(5, 0, 1);
    const BitMask one({"#"});
    QMR_ELEMENT* element = Mix(one.mask, soft.style);
    ASSERT_NE(element, nullptr);
    // The blurred shadow covers x 4 to 6 and y -1 to 1. The face at x = 0 fixes the left side, and
    // the row above it puts the face in element row 1.
    EXPECT_EQ(element->x, 0);
    EXPECT_EQ(element->y, -1);
    ASSERT_EQ(element->width, 7);
    ASSERT_EQ(element->height, 3);
    EXPECT_EQ(AlphaAt(element, 0, 1), 4096);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 4; x < 7; ++x)
            EXPECT_EQ(AlphaAt(element, x, y), 455) << x << "," << y;
    ElementFree(element);
}

TEST(QmrasterMask, ScaleAveragesBlocksIntoLevels) {
    // 10 x 4 at scale 4: blocks of 16 with 4, 16 and (a partial block of two columns) 8 set.
    const BitMask mask({"#...########", "#...########", "#...########", "#...########"}, 4);
    Style style;
    QMR_ELEMENT* element = Mix(mask.mask, style.style);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->width, 3);
    ASSERT_EQ(element->height, 1);
    // The twelve columns make three whole blocks: the first has 4 of 16 pixels set and gives 1024,
    // the other two are full.
    EXPECT_EQ(Alphas(element), (std::vector<std::vector<int>>{{1024, 4096, 4096}}));
    ElementFree(element);

    const BitMask partial({"#.....##", "#.....##", "#.....##", "#.....##"}, 3);
    element = Mix(partial.mask, style.style);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->width, 3);
    ASSERT_EQ(element->height, 2);
    // Rows 0-2 then row 3 alone; columns 0-2, 3-5, 6-7.
    EXPECT_EQ(Alphas(element), (std::vector<std::vector<int>>{{1365, 0, 2731}, {455, 0, 910}}));
    ElementFree(element);

    // A 16-bit alpha mask at scale 2, values past 4096 taken as 4096.
    const uint16_t values[2 * 4] = {4096, 0, 1000, 3000, 2048, 2048, 9000, 4096};
    const QMR_MASK alpha{QMR_MASK_ALPHA, values, 8, 4, 2, 2};
    element = Mix(alpha, style.style);
    ASSERT_NE(element, nullptr);
    // The first block is (4096 + 0 + 2048 + 2048) / 4 = 2048. In the second, 9000 counts as 4096,
    // so it is (1000 + 3000 + 4096 + 4096) / 4 = 3048; without the cap it would be 4274.
    EXPECT_EQ(Alphas(element), (std::vector<std::vector<int>>{{2048, 3048}}));
    ElementFree(element);
}

TEST(QmrasterFill, GradientsRunAlongTheirVector) {
    const BitMask row({"###"});
    Style across;
    across.WithGradient({0x000000, 0xFFFFFF}, 10, 0);
    QMR_ELEMENT* element = Mix(row.mask, across.style);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(ColourAt(element, 0, 0), 0x000000u);
    // The vector is 10 long but the row only 3 pixels, and the end pixels still get the end
    // colours exactly. The middle one is half way, 127.5, rounded up to 0x80.
    EXPECT_EQ(ColourAt(element, 1, 0), 0x808080u);
    EXPECT_EQ(ColourAt(element, 2, 0), 0xFFFFFFu);
    ElementFree(element);

    // Upwards (direction 0) with three colours: the first at the bottom, the last at the top.
    const BitMask column({"#", "#", "#"});
    Style up;
    up.WithGradient({0x0000FF, 0x00FF00, 0xFF0000}, 0, -10);
    element = Mix(column.mask, up.style);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(ColourAt(element, 0, 2), 0x0000FFu);
    EXPECT_EQ(ColourAt(element, 0, 1), 0x00FF00u);
    EXPECT_EQ(ColourAt(element, 0, 0), 0xFF0000u);
    ElementFree(element);

    // The bitmap fills of colour clips.
    MYBMP* bitmap = MyBmpAlloc(4, 2, 32, MYBMP_RGBQ, 0);
    // The colour is 0x00BBGGRR, so its bytes land in memory as blue, green, red and zero.
    ASSERT_TRUE(SetSolidColor(bitmap, 0x00332211));
    EXPECT_EQ(std::vector<uint8_t>(bitmap->pixels, bitmap->pixels + 4), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0}));
    // The red byte of the eighth and last pixel, reached as one run since two rows of four 4-byte
    // pixels have no padding between them.
    EXPECT_EQ(bitmap->pixels[4 * 7 + 2], 0x11);
    Style diagonal;
    diagonal.WithGradient({0x000000, 0xFFFFFF}, 10, 10);
    ASSERT_TRUE(SetGradationColor(bitmap, diagonal.gradient, 1));
    EXPECT_EQ(bitmap->pixels[0], 0);                              // top left: first colour
    EXPECT_EQ(bitmap->pixels[bitmap->bytesPerRow + 4 * 3], 255);  // bottom right: last colour
    // This array has only two values, so the call must refuse on the fill kind before it reads any
    // gradient entries.
    const LONG unknown[2] = {1, 0};
    EXPECT_FALSE(SetGradationColor(bitmap, unknown, 1));
    EXPECT_FALSE(SetSolidColor(nullptr, 0));
    MyBmpFree(bitmap);
}

TEST(QmrasterFill, EmbossLightsTheSlopesFacingTheLight) {
    const BitMask square({"#########", "#########", "#########", "#########", "#########", "#########",
                          "#########", "#########", "#########"});
    // Kind 2 swaps light and dark relative to kind 1, so the same two corners are compared with
    // opposite expectations.
    for (LONG kind : {1, 2}) {
        SCOPED_TRACE(kind);
        Style style;
        // A middle grey leaves room to go lighter and darker; on the default white fill a lit
        // slope could not be told from a flat one.
        style.faceFill[1] = 0x808080;
        style.emboss[0] = kind;
        style.face.emboss = style.emboss;
        QMR_ELEMENT* element = Mix(square.mask, style.style);
        ASSERT_NE(element, nullptr);
        const int upperRight = int(ColourAt(element, 8, 0) & 0xFF), lowerLeft = int(ColourAt(element, 0, 8) & 0xFF);
        EXPECT_EQ(ColourAt(element, 4, 4), 0x808080u);  // the flat top is not shaded
        if (kind == 1) {
            EXPECT_GT(upperRight, 0x90);
            EXPECT_LT(lowerLeft, 0x70);
        } else {
            EXPECT_LT(upperRight, 0x70);
            EXPECT_GT(lowerLeft, 0x90);
        }
        EXPECT_EQ(AlphaAt(element, 8, 0), 4096);  // emboss shades, it does not cut
        ElementFree(element);
    }
}

TEST(QmrasterOverlay, TopLaidAtItsPlaceOverTheBase) {
    const BitMask pair({"##"});
    Style white;
    // The base is two opaque white pixels; the top below is one black pixel at half alpha.
    QMR_ELEMENT* base = Mix(pair.mask, white.style, 4096);
    const BitMask one({"#"});
    Style black;
    black.faceFill[1] = 0;
    QMR_ELEMENT* top = Mix(one.mask, black.style, 2048);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(top, nullptr);

    // Beside and below: the union, with nothing where neither lies.
    QMR_ELEMENT* merged = OverlayElement(base, 1, 1, top);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->x, 0);
    EXPECT_EQ(merged->y, 0);
    EXPECT_EQ(Alphas(merged), (std::vector<std::vector<int>>{{4096, 4096}, {0, 2048}}));
    EXPECT_EQ(ColourAt(merged, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(merged, 1, 1), 0u);
    // Merging gives a new element and leaves both inputs intact: base and top are used again below
    // and freed on their own at the end.
    ElementFree(merged);

    // Half-covered over half-covered: 2048 + 2048 x 2048 / 4096, white at 1024 of 3072.
    QMR_ELEMENT* halfBase = Mix(pair.mask, white.style, 2048);
    merged = OverlayElement(halfBase, 1, 0, top);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Alphas(merged), (std::vector<std::vector<int>>{{2048, 3072}}));
    EXPECT_EQ(ColourAt(merged, 0, 0), 0xFFFFFFu);
    // A third of the colour is white, 255 x 1024 / 3072 = 85, or 0x55.
    EXPECT_EQ(ColourAt(merged, 1, 0), 0x555555u);
    ElementFree(merged);

    // Left of and above the base, with the top element's own offset counted.
    top->x = -1;
    merged = OverlayElement(base, -2, -1, top);
    ASSERT_NE(merged, nullptr);
    // The offsets add up, -2 from the call and -1 from the element. The union then runs from x =
    // -3 to 1, which makes five columns with a gap of two between top and base.
    EXPECT_EQ(merged->x, -3);
    EXPECT_EQ(merged->y, -1);
    EXPECT_EQ(Alphas(merged), (std::vector<std::vector<int>>{{2048, 0, 0, 0, 0}, {0, 0, 0, 4096, 4096}}));
    ElementFree(merged);

    EXPECT_EQ(OverlayElement(nullptr, 0, 0, top), nullptr);
    EXPECT_EQ(OverlayElement(base, 0, 0, nullptr), nullptr);
    for (QMR_ELEMENT* e : {base, top, halfBase})
        ElementFree(e);
}

TEST(QmrasterRefuses, BadMasksAndStylesGiveNull) {
    const BitMask good({"##", "##"});
    Style style;
    // Enough for two rows of two bytes. In that row length 17 one-bit pixels do not fit, nor do
    // two 16-bit values, which need four bytes.
    const uint8_t bits[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const QMR_MASK masks[] = {
        {QMR_MASK_BITS, bits, 2, 0, 0, 1},   // 0 x 0
        {QMR_MASK_BITS, bits, 2, 2, 0, 1},   // no rows
        {QMR_MASK_BITS, bits, 2, 2, 2, 0},   // scale 0
        {QMR_MASK_BITS, bits, 2, 2, 2, -1},  // negative scale
        {QMR_MASK_BITS, bits, 2, 2, 2, 65},  // scale past the range
        {QMR_MASK_BITS, bits, 2, 17, 2, 1},  // width past the row
        {QMR_MASK_ALPHA, bits, 2, 2, 2, 1},  // 16-bit width past the row
        {1, bits, 2, 2, 2, 1},               // unknown kind
        {QMR_MASK_BITS, nullptr, 2, 2, 2, 1},
        {QMR_MASK_BITS, bits, -2, 2, 2, 1},
    };
    for (const QMR_MASK& m : masks)
        EXPECT_EQ(CreateRaster(&m, &style.style), nullptr) << m.width << " x " << m.height << " scale " << m.scale;
    EXPECT_EQ(CreateRaster(nullptr, &style.style), nullptr);
    EXPECT_EQ(CreateRaster(&good.mask, nullptr), nullptr);

    // Starts from a fresh, valid style on each call, so a refusal comes from the one change made
    // and changes do not pile up.
    auto refused = [&](auto change) {
        Style s;
        change(s);
        return CreateRaster(&good.mask, &s.style) == nullptr;
    };
    EXPECT_TRUE(refused([](Style& s) { s.style.face = nullptr; }));
    EXPECT_TRUE(refused([](Style& s) { s.faceFill[0] = 1; }));
    EXPECT_TRUE(refused([](Style& s) { s.WithEdge(-1); }));
    // Width 64 is not tested here, only that 65 is refused; the softening of a shadow is refused
    // at the same value further down.
    EXPECT_TRUE(refused([](Style& s) { s.WithEdge(65); }));
    EXPECT_TRUE(refused([](Style& s) { s.WithEdge(2).edgeFill[0] = 7; }));
    EXPECT_TRUE(refused([](Style& s) { s.WithShadow(5000, 0); }));
    // The lowest LONG has no positive counterpart, so a range check that negates the offset would
    // overflow; both axes are tried.
    EXPECT_TRUE(refused([](Style& s) { s.WithShadow(std::numeric_limits<LONG>::min(), 0); }));
    EXPECT_TRUE(refused([](Style& s) { s.WithShadow(0, std::numeric_limits<LONG>::min()); }));
    EXPECT_TRUE(refused([](Style& s) { s.WithShadow(0, 0, 65); }));
    EXPECT_EQ(MixRaster(nullptr), nullptr);
    // Both release calls must accept null and simply return, so there is no result to check.
    DestroyRaster(nullptr);
    ElementFree(nullptr);
}

class QmrasterModule : public win32test::MachineRootTest {};

TEST_F(QmrasterModule, LoadsUnderItsWindowsNameWithEveryEntry) {
    // The other tests call the functions directly; this one finds the library by file name at run
    // time, as a Windows program would.
    HMODULE module = LoadLibraryA("qmraster.dll");
    ASSERT_NE(module, nullptr);
    for (const char* entry : {"CreateRaster", "MixRaster", "DestroyRaster", "OverlayElement", "ElementFree",
                              "SetSolidColor", "SetGradationColor"})
        EXPECT_NE(GetProcAddress(module, entry), nullptr) << entry;
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
