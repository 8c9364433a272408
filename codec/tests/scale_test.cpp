// The converting paths' scalers and the 5-5-5 packing, on pictures small enough to work by hand.
#include "codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kvtxcodc;

TEST(NearestRows, TakesThePixelNearestToEachCentre)
{
    // One row of 640 pixels whose blue byte is its column modulo 256 and green its column / 256.
    std::vector<uint8_t> src(640 * 3);
    for (int x = 0; x < 640; ++x) {
        src[3 * x] = uint8_t(x);
        src[3 * x + 1] = uint8_t(x >> 8);
    }
    std::vector<uint8_t> dst(720 * 3);
    NearestRows(dst.data(), 720, 1, src.data(), 640);
    auto column = [&](int i) { return dst[3 * i] | dst[3 * i + 1] << 8; };
    struct Case {
        int i, source;
    } cases[] = {{0, 0}, {1, 1}, {9, 8}, {360, 320}, {718, 638}, {719, 639}};
    for (const Case& c : cases)
        EXPECT_EQ(column(c.i), c.source) << c.i;
}

TEST(SmoothScale, BlendsNeighboursInFixedPointAndKeepsTheLastColumn)
{
    // A 2 x 2 one-byte picture (rows padded to 4) doubled: the worked values by the 16.16 rule.
    const uint8_t src[8] = {0, 100, 0, 0, 200, 40, 0, 0};
    std::vector<uint8_t> dst(4 * 4);
    SmoothScale(src, 2, 2, dst.data(), 4, 4, 4, 1);
    const uint8_t expected[16] = {
        0,   50,  100, 100,  // row 0: the last column's right neighbour is itself
        100, 85,  70,  70,   // row 1: halfway down
        200, 120, 40,  40,   // row 2: the last row's lower neighbour is itself
        200, 120, 40,  40,
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dst[i], expected[i]) << i;
}

TEST(Pack555, RoundTripsTheTopFiveBitsOfEachColour)
{
    const uint8_t rgb[8] = {0xFF, 0x80, 0x08, 0x00, 0x10, 0xF8, 0, 0};  // two pixels, then padding
    std::vector<uint8_t> packed(4), back(8);
    Pack555(rgb, packed.data(), 2, 1);
    EXPECT_EQ(packed[0] | packed[1] << 8, (0x08 >> 3) << 10 | (0x80 >> 3) << 5 | (0xFF >> 3));
    Unpack555(packed.data(), back.data(), 2, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i] & 0xF8, rgb[i] & 0xF8) << i;
    EXPECT_EQ(back[0], 0xFF);  // full intensity stays full
}

}  // namespace
