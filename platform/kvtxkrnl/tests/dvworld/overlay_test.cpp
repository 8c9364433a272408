// The board's picture in the display overlay's surface: the live input of DV1 written by video
// DMA 1 (RGB 5-6-5 through the scaler) or 3 (YUV 4:2:2), at the full or a reduced size, and only
// into the surface that the program made.
#include "dvtest.h"

#include <boardsim/saa7146.h>
#include <kvtxdd.h>
#include <kvtxdd_section.h>

#include <algorithm>
#include <cstring>

using namespace dvtest;
using namespace boardsim;

namespace {

class OverlayPicture : public WorldTest
{
protected:
    void SetUp() override
    {
        Build("[DV1]\nDevice=deck\nTape=generated\nTransport=play\n");
        SetRoute(Route::Dv1);
        SetAudioClass(1);
        ASSERT_TRUE(DDOpen(0));
    }
    void TearDown() override
    {
        DDDestroyOverlay(0);
        DDClose(0);
    }
    // A surface of the overlay library, cleared, and the address its process hands the driver.
    uint32_t MakeSurface(DWORD type)
    {
        EXPECT_TRUE(DDCreateOverlay(nullptr, 720, 576, type));
        DDINFORMATION info{};
        EXPECT_TRUE(DDGetInformation(&info, 0));
        pixels = static_cast<uint8_t*>(info.lpSurface);
        std::memset(pixels, 0, kvtxdd::kPixelBytes);
        return uint32_t(reinterpret_cast<uintptr_t>(pixels));
    }
    void Dma(uint32_t first, uint32_t odd, uint32_t even, uint32_t protection, int32_t pitch)
    {
        board->WriteRegister(first, odd);
        board->WriteRegister(first + 4, even);
        board->WriteRegister(first + 8, protection);
        board->WriteRegister(first + 12, uint32_t(pitch));
    }
    void Enable(uint32_t bit) { board->WriteRegister(saa7146::kMc1, bit << 16 | bit); }
    uint64_t Pictures() { return world->Side().State().overlayPictures; }
    const uint8_t* Line(int y) const { return pixels + size_t(y) * 1440; }
    uint8_t* pixels = nullptr;
};

// The bar colours as 5-6-5 pixels show them, within the rounding of 5 and 6 bits.
void ExpectRgbBar(const uint8_t* pixel, int bar, const std::string& where)
{
    const dvworld::Yuv c = dvworld::BarColours()[size_t(bar)];
    const int y = (c.y - 16) * 298, u = c.u - 128, v = c.v - 128;
    const int r = std::clamp((y + 409 * v + 128) >> 8, 0, 255), g = std::clamp((y - 100 * u - 208 * v + 128) >> 8, 0, 255),
              b = std::clamp((y + 516 * u + 128) >> 8, 0, 255);
    const unsigned p = pixel[0] | pixel[1] << 8;
    EXPECT_NEAR(int(p >> 11) << 3, r, 20) << where << " bar " << bar;
    EXPECT_NEAR(int(p >> 5 & 63) << 2, g, 20) << where << " bar " << bar;
    EXPECT_NEAR(int(p & 31) << 3, b, 20) << where << " bar " << bar;
}

void ExpectYuvBar(const uint8_t* pair, int bar, const std::string& where)
{
    const dvworld::Yuv c = dvworld::BarColours()[size_t(bar)];
    EXPECT_NEAR(pair[0], c.y, 12) << where << " bar " << bar;
    EXPECT_NEAR(pair[1], c.u, 12) << where << " bar " << bar;
    EXPECT_NEAR(pair[3], c.v, 12) << where << " bar " << bar;
}

// The driver's set-ups for the view's RGB surface: the whole picture in both fields, and a
// quarter of it (360 x 288) from one field, whose odd base waits at the protection address.
TEST_F(OverlayPicture, RgbDmaWritesTheScaledBarsIntoTheSurface)
{
    struct Case {
        const char* name;
        uint32_t width, lines, prescale, vertical;
        bool twoFields;
    };
    const Case cases[] = {
        {"720 x 576", 720, 576, 1, 0, true},
        {"360 x 288", 360, 288, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t a = MakeSurface(1);
        constexpr int32_t b = 1440;
        if (c.twoFields)
            Dma(saa7146::kBaseOdd1, a + b, a, a + b * c.lines, 2 * b);
        else
            Dma(saa7146::kBaseOdd1, a + b * 2 * c.lines, a, a + b * 2 * c.lines, b);
        const uint32_t scale = 720 * 1024 / (c.width * c.prescale);
        board->WriteRegister(0x68, (c.prescale - 1) << 18);
        board->WriteRegister(0x6C, scale << 12);
        board->WriteRegister(0x60, c.vertical);
        const uint64_t before = Pictures();
        Enable(saa7146::kMc1VideoDma1);
        Frames(3);
        EXPECT_GT(Pictures(), before);
        const int barWidth = int(c.width) / 8;
        for (int y : {int(c.lines) / 6, int(c.lines) / 6 + 1})
            for (int bar = 0; bar < 8; ++bar)
                ExpectRgbBar(Line(y) + (bar * barWidth + barWidth / 2) * 2, bar, "line " + std::to_string(y));
        // Nothing beyond the destination's width and lines.
        EXPECT_TRUE(std::all_of(Line(10) + c.width * 2, Line(11), [](uint8_t v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(Line(int(c.lines)), Line(int(c.lines) + 1), [](uint8_t v) { return v == 0; }))
            << "line " << c.lines;
        board->WriteRegister(saa7146::kMc1, saa7146::kMc1VideoDma1 << 16);
    }
}

// Video DMA 3 for the YUV surface: the full width in both fields, or below half the width the
// board's halved picture from one field.
TEST_F(OverlayPicture, YuvDmaWritesTheFullOrTheHalvedPicture)
{
    for (const uint32_t width : {720u, 360u}) {
        SCOPED_TRACE(width);
        const uint32_t a = MakeSurface(0);
        constexpr int32_t b = 1440;
        const uint32_t lines = width == 720 ? 576 : 288;
        if (width == 720)
            Dma(saa7146::kBaseOdd3, a + b, a, a + b * lines, 2 * b);
        else
            Dma(saa7146::kBaseOdd3, a + b * lines, a, a + b * lines, b);
        board->WriteRegister(0x44, (576 / 2) << 16 | width);
        Enable(saa7146::kMc1VideoDma3);
        const uint64_t before = Pictures();
        Frames(3);
        EXPECT_GT(Pictures(), before);
        const int barWidth = int(width) / 8;
        for (int y : {50, 51})
            for (int bar = 0; bar < 8; ++bar)
                ExpectYuvBar(Line(y) + ((bar * barWidth + barWidth / 2) & ~1) * 2, bar, "line " + std::to_string(y));
        EXPECT_TRUE(std::all_of(Line(int(lines)), Line(int(lines) + 1), [](uint8_t v) { return v == 0; }));
        board->WriteRegister(saa7146::kMc1, saa7146::kMc1VideoDma3 << 16);
    }
}

// The DMA reaches the surface only through addresses inside its pixels, and no longer once the
// surface is gone: a base past the pixels, or one whose lines would run past their end, writes
// none of the lines outside.
TEST_F(OverlayPicture, AddressesOutsideTheSurfaceWriteNothing)
{
    const uint32_t a = MakeSurface(1);
    board->WriteRegister(0x6C, 1024u << 12);
    Enable(saa7146::kMc1VideoDma1);

    const uint32_t end = a + kvtxdd::kPixelBytes;
    Dma(saa7146::kBaseOdd1, end + 1440, end, end + 1440 * 576, 2880);
    const uint64_t before = Pictures();
    Frames(3);
    EXPECT_EQ(Pictures(), before);

    // The last ten lines of the surface as the start of a whole picture: those ten only.
    const uint32_t last = end - 1440 * 10;
    Dma(saa7146::kBaseOdd1, last + 1440, last, last + 1440 * 576, 2880);
    Frames(3);
    EXPECT_GT(Pictures(), before);
    EXPECT_NE(*std::max_element(Line(570), Line(576)), 0);
    EXPECT_TRUE(std::all_of(Line(0), Line(566), [](uint8_t v) { return v == 0; }));

    // Without a surface, nothing at all.
    std::memset(pixels, 0, kvtxdd::kPixelBytes);
    ASSERT_TRUE(DDDestroyOverlay(0));
    Dma(saa7146::kBaseOdd1, a + 1440, a, a + 1440 * 576, 2880);
    const uint64_t gone = Pictures();
    Frames(3);
    EXPECT_EQ(Pictures(), gone);
    EXPECT_TRUE(std::all_of(pixels, pixels + kvtxdd::kPixelBytes, [](uint8_t v) { return v == 0; }));
}

}  // namespace
