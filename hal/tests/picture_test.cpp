// The picture routines: the preview conversion and the overlay copy by scale code.
#include <hal/picture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using hal::ConvertYuy2ToRgb;
using hal::CopyPicture;

TEST(ConvertYuy2ToRgb, GrayIsMidGrayAndTheChannelsClamp)
{
    // U and V of 128 mean no colour offset, so blue, green and red all equal Y, and the fourth
    // byte is expected to be 0.
    const uint8_t gray[8] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    uint8_t out[16];
    ConvertYuy2ToRgb(out, gray, 4, 1);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[4 * p + 0], 128);
        EXPECT_EQ(out[4 * p + 1], 128);
        EXPECT_EQ(out[4 * p + 2], 128);
        EXPECT_EQ(out[4 * p + 3], 0);
    }
    // Each case is Y, U, V. In {16, 255, 0}, u is 127 and v is -128, giving blue 236, green 80 and
    // red 16 - 176, which clamps to 0.
    const std::array<uint8_t, 3> cases[] = {{255, 128, 255}, {0, 0, 128}, {100, 160, 96}, {16, 255, 0}};
    for (const auto& [y, u8, v8] : cases) {
        const uint8_t in[4] = {y, u8, y, v8};
        uint8_t o[8];
        ConvertYuy2ToRgb(o, in, 2, 1);
        const int u = u8 - 128, v = v8 - 128;
        auto clamp = [](int x) { return uint8_t(std::clamp(x, 0, 255)); };
        EXPECT_EQ(o[0], clamp(y + ((111 * u) >> 6))) << int(y);
        // The shift rounds down where a division by 64 would round toward zero: in the first case
        // -54 * 127 = -6858 gives -108, not -107, so green is 147.
        EXPECT_EQ(o[1], clamp(y + ((-22 * u - 54 * v) >> 6))) << int(y);
        EXPECT_EQ(o[2], clamp(y + ((88 * v) >> 6))) << int(y);
        EXPECT_EQ(std::memcmp(o, o + 4, 4), 0) << "both pixels of the pair alike";
    }
    const uint8_t loudRed[4] = {255, 128, 255, 255};
    uint8_t o[8];
    ConvertYuy2ToRgb(o, loudRed, 2, 1);
    EXPECT_EQ(o[2], 255) << "red clamps";
    EXPECT_EQ(o[0], 255);
    // A null on either side need only return; nothing is compared afterwards.
    ConvertYuy2ToRgb(nullptr, gray, 4, 1);
    ConvertYuy2ToRgb(out, nullptr, 4, 1);
}

// A PAL picture of four flat quadrants, each with its own Y, U and V.
struct Quadrants {
    static constexpr int kWidth = 720, kLines = 576;
    // Indexed by Quadrant(): top left, top right, bottom left, bottom right. No value equals the
    // 0xEE the tests fill surfaces with, so an unwritten byte cannot pass for a picture byte.
    std::array<std::array<uint8_t, 3>, 4> yuv = {{{20, 60, 200}, {90, 110, 130}, {160, 220, 40}, {235, 128, 16}}};
    std::vector<uint8_t> picture = std::vector<uint8_t>(size_t(kWidth) * kLines * 2);

    Quadrants()
    {
        for (int line = 0; line < kLines; ++line)
            for (int pair = 0; pair < kWidth / 2; ++pair) {
                // The border at x 360 is even, so no source pair mixes two quadrants.
                const auto& q = yuv[size_t(Quadrant(pair * 2, line, kWidth, kLines))];
                uint8_t* p = &picture[size_t(line) * kWidth * 2 + size_t(pair) * 4];
                p[0] = p[2] = q[0];
                p[1] = q[1];
                p[3] = q[2];
            }
    }
    static int Quadrant(int x, int line, int width, int lines) { return (line >= lines / 2) * 2 + (x >= width / 2); }
};

TEST(CopyPicture, EveryScaleCodeKeepsFlatQuadrantsAndItsSize)
{
    const Quadrants q;
    struct Case {
        int scale, width, lines;
    };
    // Code s divides both sides by 2 << s: code 2 divides by 8, so 720 x 576 becomes 90 x 72.
    const Case cases[] = {{0, 360, 288}, {1, 180, 144}, {2, 90, 72}, {3, 45, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        constexpr int kPitch = 1600;
        // Wider and taller than the largest output (720 bytes by 288 lines), so stray writes show
        // up.
        std::vector<uint8_t> surface(size_t(kPitch) * 300, 0xEE);
        CopyPicture(surface.data(), kPitch, q.picture.data(), 720, 576, c.scale, 0);
        // Only whole pairs are written: a width of 45 gives 22 pairs, and the bytes from 88 on
        // must stay 0xEE.
        const int outPairs = c.width / 2;
        for (int line = 0; line < 300; ++line)
            for (int x = 0; x < kPitch; ++x) {
                const uint8_t got = surface[size_t(line) * kPitch + size_t(x)];
                if (line >= c.lines || x >= outPairs * 4) {
                    ASSERT_EQ(got, 0xEE) << "written outside the output at " << x << "," << line;
                    continue;
                }
                // With f = 16, pair 11 covers source columns 352 to 383 and is skipped. With f = 2
                // or 4 the border falls between pairs, so none is skipped.
                const int pair = x / 4, f = 720 / c.width;
                // Output pairs whose source block straddles the quadrants' border mix both.
                if (pair * 2 * f < 360 && (pair + 1) * 2 * f > 360)
                    continue;
                const int qa = Quadrants::Quadrant(pair * 2 * f, line * f, 720, 576);
                const auto& want = q.yuv[size_t(qa)];
                const uint8_t expect[4] = {want[0], want[1], want[0], want[2]};
                ASSERT_EQ(got, expect[x % 4]) << "byte " << x << " of line " << line;
            }
    }
}

TEST(CopyPicture, OneToOneForitsOtherTypesAndCodeNine)
{
    const Quadrants q;
    constexpr int kPitch = 1440 + 64;
    // Code 3 would shrink the picture sixteenfold for type 0; for these types it must not matter.
    for (int type : {1, 2}) {
        std::vector<uint8_t> surface(size_t(kPitch) * 576, 0xEE);
        CopyPicture(surface.data(), kPitch, q.picture.data(), 720, 576, 3, type);
        for (int line = 0; line < 576; ++line) {
            ASSERT_EQ(std::memcmp(&surface[size_t(line) * kPitch], &q.picture[size_t(line) * 1440], 1440), 0) << line;
            // The first byte past the 1440 of the row: the pitch must not be filled.
            ASSERT_EQ(surface[size_t(line) * kPitch + 1440], 0xEE);
        }
    }
    std::vector<uint8_t> surface(size_t(kPitch) * 576, 0xEE);
    // Code 9 with type 0 copies the top 288 lines at full width and leaves the lower half alone.
    CopyPicture(surface.data(), kPitch, q.picture.data(), 720, 576, 9, 0);
    for (int line = 0; line < 576; ++line) {
        if (line < 288)
            ASSERT_EQ(std::memcmp(&surface[size_t(line) * kPitch], &q.picture[size_t(line) * 1440], 1440), 0) << line;
        else
            ASSERT_EQ(surface[size_t(line) * kPitch], 0xEE) << line;
    }
    std::vector<uint8_t> untouched(size_t(kPitch) * 576, 0xEE);
    // Code 5 must write nothing. The comparison below covers this call only; the null surface need
    // only return.
    CopyPicture(untouched.data(), kPitch, q.picture.data(), 720, 576, 5, 0);
    CopyPicture(nullptr, kPitch, q.picture.data(), 720, 576, 0, 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(size_t(kPitch) * 576, 0xEE));
}

}  // namespace
