// The conversion tables and the line conversions between pictures and the codec's field lines.
#include "dv_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kvtx {
namespace {

// Holds a freshly built set of conversion tables for each test, so a flag changed in one test
// can't reach the next. Encode turns a single colour into a codec line, and the tests then look at
// its bytes or convert it back.
class ConversionTest : public ::testing::Test
{
protected:
    ConversionTest() : tables(std::make_unique<BoardSharedData>()) { BuildConversionTables(*tables); }

    // One codec line from a line of a single colour.
    std::vector<uint8_t> Encode(uint8_t r, uint8_t g, uint8_t b, bool pal)
    {
        // Rows are stored blue first, so the r, g, b arguments go in at offsets 2, 1 and 0 of each
        // pixel.
        std::vector<uint8_t> bgr(kRgbRowBytes), codec(kCodecLineBytes);
        for (uint32_t x = 0; x < kPictureWidth; ++x) {
            bgr[3 * x] = b;
            bgr[3 * x + 1] = g;
            bgr[3 * x + 2] = r;
        }
        RgbLineToCodec(bgr.data(), codec.data(), pal, *tables);
        return codec;
    }

    std::unique_ptr<BoardSharedData> tables;
};

// Values up to 242 pass unchanged; above that ever longer runs of inputs share one output, until
// 346 to 383 all give 255. The cases sit on the edges of those runs, where an error of one shows
// first.
TEST_F(ConversionTest, RangeTableFollowsTheKnee)
{
    const struct {
        int in;
        int out;
    } cases[] = {{-128, 0}, {-1, 0}, {0, 0},     {1, 1},     {241, 241}, {242, 242}, {243, 242},
                 {244, 243}, {249, 245}, {250, 246}, {252, 246}, {253, 247}, {255, 247}, {256, 248},
                 {259, 248}, {260, 249}, {265, 249}, {266, 250}, {283, 251}, {297, 252}, {317, 253},
                 {318, 254}, {345, 254}, {346, 255}, {383, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(RangeValue(c.in), c.out) << c.in;
        // The table is indexed with an offset of 128 because its inputs start at -128: input -128
        // is entry 0 and input 383 is entry 511.
        EXPECT_EQ(tables->rangeTable[c.in + 128], c.out) << c.in;
    }
}

// Without the flag the value is clamped to 0..255; with it the value goes through the knee, so 250
// becomes 246. The inputs -129 and 384 lie just outside the table's entries and must be limited
// before they can serve as an index.
TEST_F(ConversionTest, ComponentsAreLimitedWithAndWithoutTheRangeFlag)
{
    const struct {
        int in;
        bool range;
        int out;
    } cases[] = {{-300, false, 0}, {-1, false, 0}, {250, false, 250}, {256, false, 255}, {475, false, 255},
                 {-129, true, 0},  {-128, true, 0}, {250, true, 246}, {383, true, 255}, {384, true, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(LimitComponent(c.in, c.range, tables->rangeTable), c.out) << c.in << " " << c.range;
}

TEST_F(ConversionTest, PackedChromaTablesHoldBothProducts)
{
    // Cr: 45(i - 128) high, 88(i - 128) low; Cb: 22(i - 128) high, 111(i - 128) low.
    EXPECT_EQ(tables->crTable[0], uint32_t(uint16_t(-5760)) << 16 | uint16_t(-11264));
    EXPECT_EQ(tables->cbTable[255], uint32_t(22 * 127) << 16 | uint32_t(111 * 127));
    EXPECT_EQ(tables->crTable[128], 0u);
    EXPECT_EQ(tables->multiply[kYG][255], 150 * 255);
    EXPECT_EQ(tables->multiply[kCrB][7], 21 * 7);
}

// Black and white are moved inward by one, 0 to 1 and 255 to 254, while levels 2 to 254 in the
// cases stay as they are. Bytes 0 and 2 are the luminance of the first two pixels.
TEST_F(ConversionTest, LuminanceStaysOffTheCodesAtBothEnds)
{
    const struct {
        uint8_t level;
        uint8_t y;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {128, 128}, {254, 254}, {255, 254}};
    for (bool pal : {false, true})
        for (const auto& c : cases) {
            std::vector<uint8_t> line = Encode(c.level, c.level, c.level, pal);
            EXPECT_EQ(line[0], c.y) << int(c.level) << " pal " << pal;
            EXPECT_EQ(line[2], c.y) << int(c.level) << " pal " << pal;
        }
}

TEST_F(ConversionTest, ChromaIsOffsetOnNtscAndSignedOnPal)
{
    // Grey has no chroma: 128 on NTSC, 0 on PAL.
    std::vector<uint8_t> ntsc = Encode(90, 90, 90, false);
    std::vector<uint8_t> pal = Encode(90, 90, 90, true);
    EXPECT_EQ(ntsc[1], 128);
    EXPECT_EQ(ntsc[3], 128);
    EXPECT_EQ(pal[1], 0);
    EXPECT_EQ(pal[3], 0);

    // Saturated blue runs into the limits: 254 on NTSC, 125 on PAL; red gives Cb below centre.
    ntsc = Encode(0, 0, 255, false);
    pal = Encode(0, 0, 255, true);
    EXPECT_EQ(ntsc[3], 254);
    EXPECT_EQ(pal[3], 125);
    // Worked out: -44 * 255 * 4 = -44880, shifted right by 10 gives -44 because the shift rounds
    // down, and the offset of 128 makes it 84.
    EXPECT_EQ(Encode(255, 0, 0, false)[3], ((-44 * 255 * 4) >> 10) + 128);
    EXPECT_EQ(Encode(0, 255, 255, true)[1], 130);  // Cr below -0xFC00: -126

    // NTSC repeats one chroma pair over four pixels.
    EXPECT_EQ(ntsc[1], ntsc[5]);
    EXPECT_EQ(ntsc[3], ntsc[7]);
}

TEST_F(ConversionTest, ColoursSurviveTheCodecLinesBothWays)
{
    const uint8_t colours[][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {128, 128, 128}, {230, 200, 20}};
    for (bool pal : {false, true})
        for (const auto& c : colours) {
            std::vector<uint8_t> codec = Encode(c[0], c[1], c[2], pal);
            std::vector<uint8_t> bgr(kRgbRowBytes);
            CodecLineToRgb(codec.data(), bgr.data(), pal, *tables);
            // A step of 97 leaves remainder 1 when divided by 4, so the samples fall on every
            // position within the four-pixel chroma groups of NTSC.
            for (uint32_t x = 0; x < kPictureWidth; x += 97) {
                EXPECT_NEAR(bgr[3 * x + 2], c[0], 6) << "pal " << pal << " x " << x;
                EXPECT_NEAR(bgr[3 * x + 1], c[1], 6) << "pal " << pal << " x " << x;
                EXPECT_NEAR(bgr[3 * x], c[2], 6) << "pal " << pal << " x " << x;
            }
        }
}

TEST_F(ConversionTest, RangeFlagPressesBrightValuesIntoTheKnee)
{
    // White decodes to 254 with clamping, and through the knee with the flag.
    std::vector<uint8_t> codec = Encode(255, 255, 255, false);
    std::vector<uint8_t> plain(kRgbRowBytes), ranged(kRgbRowBytes);
    CodecLineToRgb(codec.data(), plain.data(), false, *tables);
    // The flag is read from the tables at conversion time, so the same codec line gives both
    // results. The plain conversion has to come first.
    tables->rgbRange = 1;
    CodecLineToRgb(codec.data(), ranged.data(), false, *tables);
    EXPECT_EQ(plain[0], 254);
    // The expected value is 247, since 253 and 255 on either side of it both map there.
    EXPECT_EQ(ranged[0], RangeValue(254));
}

TEST_F(ConversionTest, YuvPairsBecomeCodecLines)
{
    std::vector<uint8_t> yuy2(kCodecLineBytes), codec(kCodecLineBytes);
    for (uint32_t i = 0; i < kCodecLineBytes; i += 8) {
        // The two pixel pairs differ in chroma, 100/200 and 110/210, so averaging and plain
        // copying give different results.
        const uint8_t quad[8] = {16, 100, 17, 200, 18, 110, 19, 210};
        std::copy(quad, quad + 8, yuy2.begin() + i);
    }
    Yuy2LineToCodec(yuy2.data(), codec.data(), true);
    // The codec line carries V before U, the reverse of the input, and PAL stores them signed: 200
    // - 128 = 72 comes first, then 100 - 128 = -28. Each pair keeps its own chroma.
    const uint8_t pal[8] = {16, 72, 17, uint8_t(100 - 128), 18, 82, 19, uint8_t(110 - 128)};
    EXPECT_TRUE(std::equal(pal, pal + 8, codec.begin()));
    Yuy2LineToCodec(yuy2.data(), codec.data(), false);
    // NTSC keeps the offset form and averages the two pairs: (200 + 210) / 2 = 205 and (100 + 110)
    // / 2 = 105, written to both.
    const uint8_t ntsc[8] = {16, 205, 17, 105, 18, 205, 19, 105};
    EXPECT_TRUE(std::equal(ntsc, ntsc + 8, codec.begin()));
}

TEST(FrameTest, SilencingClearsOnlyTheAudioSamples)
{
    // A nonzero fill, so cleared bytes stand out from untouched ones. The size is 12 sequences of
    // 12000 bytes.
    std::vector<uint8_t> frame(144000, 0xA5);
    SilenceFrameAudio(frame.data(), 12);
    for (uint32_t s = 0; s < 12; ++s)
        for (uint32_t a = 0; a < 9; ++a) {
            // Audio begins after six 80-byte blocks, and each of the nine audio blocks is followed
            // by fifteen others, hence the step of 16 * 80 = 1280. Within a block, bytes 8 to 79
            // are samples; both edges are tested, together with the byte on either side.
            const uint32_t block = s * 12000 + 480 + a * 1280;
            EXPECT_EQ(frame[block + 7], 0xA5);  // the pack stays
            EXPECT_EQ(frame[block + 8], 0);
            EXPECT_EQ(frame[block + 79], 0);
            EXPECT_EQ(frame[block + 80], 0xA5);  // the next block is video
        }
}

}  // namespace
}  // namespace kvtx
