// The effect manager's own "Dissolve" title effect: listed whatever plug-in is there, no
// settings, and every frame of a title against an independent composition of the element's
// colour (BT.601) through its opacity scaled by the in and out ramps.
#include "titles.h"

#include <fxbroker.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace fxtest {
namespace {

TEST(DissolveTitleEffect, ListedOnceWithoutSettingsOrSetup)
{
    ASSERT_NE(EffGetTitle(0), nullptr);
    EXPECT_STREQ(EffGetTitle(0), "Dissolve");
    int count = 0;
    for (int i = 0; const char* name = EffGetTitle(i); ++i)
        count += std::strcmp(name, "Dissolve") == 0;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(EffGetParamSize("Dissolve"), 0u);
    EXPECT_EQ(EffGetParamSize("dissolve"), 0u);
    uint8_t settings[4] = {7, 7, 7, 7};
    EXPECT_TRUE(EffGetParam("Dissolve", settings));
    EXPECT_EQ(settings[0], 7);
    EXPECT_FALSE(EffSetupQuery("Dissolve"));
}

// The picture under the title: a ramp in every component, so that blending shows.
void FillBackground(Frame& frame)
{
    for (int line = 0; line < frame.height(); ++line)
        for (int x = 0; x < frame.width(); ++x) {
            uint8_t* p = frame.data() + size_t(frame.pitch()) * line + 2 * x;
            p[0] = uint8_t(16 + (x * 3 + line * 5) % 220);
            p[1] = uint8_t(x % 2 ? 60 + line % 120 : 200 - x % 120);  // U on even pixels, V on odd
        }
}

struct Rgb {
    double r, g, b;
};

Rgb Components(uint32_t bgrx)
{
    return {double((bgrx >> 16) & 0xFF), double((bgrx >> 8) & 0xFF), double(bgrx & 0xFF)};
}

// BT.601, full-range RGB to studio-range YUV.
double ToY(Rgb c) { return 16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255; }
double ToU(Rgb c) { return 128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255; }
double ToV(Rgb c) { return 128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255; }

// The frame after drawing the element at (x0, y0) with its opacity times `scale`: luma per
// pixel, chroma per pair with each pixel's colour at half its weight, clipped to the frame.
std::vector<double> Expected(const Frame& before, Title& title, int x0, int y0, double scale)
{
    std::vector<double> out(before.bytes().begin(), before.bytes().end());
    const ElementPlane& plane = title.colourPlane();
    const int w = plane.width, h = plane.height;
    const auto colour = [&](int i, int j) {
        uint32_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(plane.data) + size_t(plane.pitch) * i + 4 * j, 4);
        return v;
    };
    for (int line = 0; line < before.height(); ++line) {
        const int i = line - y0;
        if (i < 0 || i >= h)
            continue;
        for (int pair = 0; pair < before.width() / 2; ++pair) {
            double weight[2] = {0, 0};
            Rgb c[2] = {};
            for (int s = 0; s < 2; ++s) {
                const int j = pair * 2 + s - x0;
                if (j < 0 || j >= w)
                    continue;
                weight[s] = title.opacityAt(i, j) / double(FX_OPAQUE) * scale;
                c[s] = Components(colour(i, j));
            }
            const size_t at = size_t(before.pitch()) * line + 4 * pair;
            for (int s = 0; s < 2; ++s)
                out[at + 2 * s] += (ToY(c[s]) - out[at + 2 * s]) * weight[s];
            const double u = out[at + 1], v = out[at + 3];
            out[at + 1] = u + (weight[0] * (ToU(c[0]) - u) + weight[1] * (ToU(c[1]) - u)) / 2;
            out[at + 3] = v + (weight[0] * (ToV(c[0]) - v) + weight[1] * (ToV(c[1]) - v)) / 2;
        }
    }
    return out;
}

TEST(DissolveTitleEffect, RampsTheOpacityInAndOutAndDrawsUnchangedBetween)
{
    // Opacity and colour vary over the element; it hangs over the right and bottom edges.
    Title title(
        41, 23, [](int i, int j) { return uint16_t(j % 7 == 0 ? 0 : std::min(FX_OPAQUE, 1200 + 150 * i + 37 * j)); },
        [](int i, int j) { return uint32_t((i * 11) & 0xFF) | uint32_t((j * 6) & 0xFF) << 8 | uint32_t(255 - i * 9) << 16; },
        2, 1);
    const int x = 64 - 30, y = 32 - 15;  // element from column 36, line 18: partly outside
    struct Case {
        int length, in, out;
    };
    for (const Case c : {Case{10, 3, 3}, Case{8, 0, 5}, Case{6, 6, 0}, Case{5, 1, 1}}) {
        for (int i = 0; i < c.length; ++i) {
            SCOPED_TRACE(testing::Message() << "length " << c.length << " in " << c.in << " out " << c.out
                                            << " frame " << i);
            Frame frame(64, 32);
            FillBackground(frame);
            const Frame before = frame;
            EffectBlock block = MakeBlock(title, frame, x, y, c.length, c.in, c.out);
            block.inName = "Dissolve";
            block.outName = "Dissolve";
            ASSERT_TRUE(EffCalculateBegin(&block));
            block.currentFrame = i;
            ASSERT_TRUE(EffCalculate(&block));
            ASSERT_TRUE(EffCalculateEnd(&block));
            EXPECT_NE(block.inIdentity, 0u);
            EXPECT_EQ(block.inIdentity, block.outIdentity);

            const double scale = i < c.in                ? double(i + 1) / (c.in + 1)
                                 : i >= c.length - c.out ? double(c.length - i) / (c.out + 1)
                                                         : 1.0;
            const std::vector<double> expected = Expected(before, title, x + 2, y + 1, scale);
            double worst = 0;
            for (size_t k = 0; k < expected.size(); ++k)
                worst = std::max(worst, std::abs(frame.bytes()[k] - expected[k]));
            EXPECT_LE(worst, 1.0);
            EXPECT_TRUE(frame.GuardsIntact());
        }
    }
}

}  // namespace
}  // namespace fxtest
