// The audio area of a ring frame: where the samples of each block lie, the headers, and the
// pairs read back as written.
#include <families/audioarea.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

uint16_t WordAt(const std::vector<uint8_t>& a, size_t at)
{
    return uint16_t(a[at] | a[at + 1] << 8);
}

std::vector<int16_t> Pairs(int count)
{
    std::vector<int16_t> p(size_t(count) * 2);
    for (int k = 0; k < count; ++k)
        p[2 * size_t(k)] = int16_t(k + 1), p[2 * size_t(k) + 1] = int16_t(-(k + 1));
    return p;
}

TEST(AudioArea, BlocksHeadersAndPlacesByCount)
{
    struct Case {
        int count;
        int flag;
    };
    // PAL 48 kHz, the NTSC sequence's long and short frames, 32 kHz, one pair, none, the most.
    const Case cases[] = {{1920, 0}, {1602, 1}, {1601, 0}, {1472, 1}, {1068, 1}, {1067, 0}, {1, 0}, {0, 0}, {2128, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> area(families::kAudioAreaBytes, 0xEE);
        const std::vector<int16_t> in = Pairs(c.count);
        ASSERT_TRUE(families::WriteAudioArea(area.data(), in.data(), c.count));
        const int first = (c.count + 1) / 2;
        // Block 0 on row 1, block 1 on row 0.
        EXPECT_EQ(WordAt(area, 1440), 2 * first);
        EXPECT_EQ(WordAt(area, 0), 2 * (c.count / 2));
        EXPECT_EQ(WordAt(area, 1440 + 2), c.count);
        EXPECT_EQ(WordAt(area, 2), c.count);
        EXPECT_EQ(WordAt(area, 1440 + 4), c.flag);
        EXPECT_EQ(WordAt(area, 4), c.flag);
        EXPECT_EQ(area[1440 + 63], 0) << "the header's rest is zero";
        if (c.count >= 1) {
            EXPECT_EQ(int16_t(WordAt(area, 1440 + 64)), 1) << "block 0's first pair after its header";
        }
        if (c.count >= 346) {
            // Pair 344 of block 0 opens row 3; block 1's first pair follows its header on row 0.
            EXPECT_EQ(int16_t(WordAt(area, 3 * 1440)), 345);
            EXPECT_EQ(int16_t(WordAt(area, 64)), first + 1);
            EXPECT_EQ(int16_t(WordAt(area, 64 + 2)), -(first + 1));
        }
        std::vector<int16_t> out(2128 * 2, 0x7777);
        ASSERT_EQ(families::ReadAudioArea(area.data(), out.data()), c.count);
        out.resize(in.size());
        EXPECT_EQ(out, in);
    }
}

TEST(AudioArea, TooManyPairsAndForeignBytesAreRefused)
{
    std::vector<uint8_t> area(families::kAudioAreaBytes, 0);
    const std::vector<int16_t> in = Pairs(2129);
    EXPECT_FALSE(families::WriteAudioArea(area.data(), in.data(), 2129));
    EXPECT_FALSE(families::WriteAudioArea(area.data(), in.data(), -1));
    EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](uint8_t b) { return b == 0; })) << "nothing written";
    std::vector<int16_t> out(2128 * 2);
    EXPECT_EQ(families::ReadAudioArea(area.data(), out.data()), 0) << "zero bytes: a frame without audio";
    std::fill(area.begin(), area.end(), 0x80);
    EXPECT_EQ(families::ReadAudioArea(area.data(), out.data()), -1) << "a picture's bytes";
}

}  // namespace
