// The overlay in its window, on screen: the board's picture shows where the window painted the
// key colour, the window's own pixels keep the key, and the picture follows a move.
#include <kvtxdd.h>

#include "guitest.h"

#include <win32x/surface.h>

using namespace guitest;
using namespace usertest;

namespace {

class OverlayView : public GuiTest {
protected:
    void TearDown() override
    {
        DDDisableOverlay(nullptr, nullptr, 0);
        DDDestroyOverlay(0);
        DDClose(0);
        GuiTest::TearDown();
    }
};

constexpr uint32_t kKey = 0x100010;

// What the board draws: the left half red, the right half green (5-6-5, top-down).
void DrawPicture(const DDINFORMATION& info)
{
    auto* top = static_cast<unsigned char*>(info.lpSurface);
    for (DWORD y = 0; y < info.dwLines; ++y) {
        auto* line = reinterpret_cast<uint16_t*>(top + LONG(y) * info.lPitch);
        for (DWORD x = 0; x < info.dwWidth; ++x)
            line[x] = x < info.dwWidth / 2 ? 0xF800 : 0x07E0;
    }
}

TEST_F(OverlayView, PictureShowsThroughTheKeyAndFollowsTheWindow)
{
    Recorder r;
    HWND view = MakeWindow(r, "preview", WS_POPUP | WS_VISIBLE);
    SetWindowPos(view, nullptr, 100, 100, 360, 288, SWP_NOZORDER);
    ASSERT_TRUE(DDOpen(0));
    DWORD can = 0;
    ASSERT_TRUE(DDCanOverlay(&can, 0));
    EXPECT_TRUE(can);
    EXPECT_FALSE(DDGetInformation(nullptr, 0));
    ASSERT_TRUE(DDCreateOverlay(view, 720, 576, 1));
    DDINFORMATION info{};
    ASSERT_TRUE(DDGetInformation(&info, 0));
    EXPECT_EQ(info.dwBitsPerPixel, 32u);
    EXPECT_EQ(info.dwRedMask, 0xFF0000u);
    EXPECT_EQ(info.lPitch, 1440);
    EXPECT_EQ(info.lpSurface, DDGetSurfaceLinearAddress());
    EXPECT_EQ(info.lpSurface, DDGetSurfaceLineraddress());
    EXPECT_EQ(DDGetOepnStatus(), 0u);
    DrawPicture(info);
    ASSERT_TRUE(DDSetColorKey(kKey, kKey, 0));

    // The window: white, with the key in its left 200 x 100 pixels.
    FillSurface(view, RECT{0, 0, 360, 288}, 0xFFFFFF);
    FillSurface(view, RECT{0, 0, 200, 100}, kKey);
    auto place = [&] {
        RECT c;
        win32::detail::ClientScreenRect(view, c);
        RECT src{0, 0, 720, 576};
        return DDEnableOverlay(&src, &c, 0);
    };
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_MOVE)
            place();  // as a view does: the overlay follows its window
        return std::nullopt;
    };
    ASSERT_TRUE(place());
    // The source is twice the window's size: its left half (red) covers the window's left 180.
    ASSERT_TRUE(PumpGui([&] {
        QImage s = ScreenOf(view);
        return !s.isNull() && (s.pixel(10, 10) & 0xFFFFFF) == 0xFF0000u && (s.pixel(190, 10) & 0xFFFFFF) == 0x00FF00u &&
               (s.pixel(250, 10) & 0xFFFFFF) == 0xFFFFFFu && (s.pixel(10, 150) & 0xFFFFFF) == 0xFFFFFFu;
    }));
    EXPECT_EQ(SurfacePixel(view, 10, 10), kKey);  // what the window reads back is its key

    MoveWindow(view, 400, 300, 360, 288, TRUE);
    RECT c;
    win32::detail::ClientScreenRect(view, c);
    EXPECT_EQ(c.left, 400);
    // Still composed at the new place (the composition follows the destination, not the form).
    FillSurface(view, RECT{0, 0, 200, 100}, kKey);
    ASSERT_TRUE(PumpGui([&] {
        QImage s = ScreenOf(view);
        return !s.isNull() && (s.pixel(10, 10) & 0xFFFFFF) == 0xFF0000u;
    }));
    // Without the overlay the key shows as it is.
    DDDisableOverlay(nullptr, nullptr, 0);
    FillSurface(view, RECT{0, 0, 200, 100}, kKey);
    ASSERT_TRUE(PumpGui([&] { return (ScreenOf(view).pixel(10, 10) & 0xFFFFFF) == kKey; }));
    DestroyWindow(view);
}

// Each composed pixel against the expansion of the surface pixel it stands for: every 5-6-5 value
// appears, the key covers groups of pixels only in part, and the destination's edges fall
// inside groups, 1:1 and stretched both ways.
TEST_F(OverlayView, ComposedPixelsAreTheSurfacesPixelsExpandedWhereTheKeyIs)
{
    Recorder r;
    HWND view = MakeWindow(r, "preview", WS_POPUP | WS_VISIBLE);
    SetWindowPos(view, nullptr, 0, 0, 720, 576, SWP_NOZORDER);
    ASSERT_TRUE(DDOpen(0));
    ASSERT_TRUE(DDCreateOverlay(view, 720, 576, 1));
    DDINFORMATION info{};
    ASSERT_TRUE(DDGetInformation(&info, 0));
    auto* top = static_cast<unsigned char*>(info.lpSurface);
    auto surface = [&](LONG x, LONG y) { return reinterpret_cast<uint16_t*>(top + y * info.lPitch)[x]; };
    for (DWORD y = 0; y < info.dwLines; ++y)
        for (DWORD x = 0; x < info.dwWidth; ++x)
            reinterpret_cast<uint16_t*>(top + LONG(y) * info.lPitch)[x] = uint16_t((y * 720 + x) * 40503u);
    ASSERT_TRUE(DDSetColorKey(kKey, kKey, 0));
    auto expand = [](uint16_t p) {
        uint32_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
        return 0xFF000000u | ((r5 << 3) | (r5 >> 2)) << 16 | ((g6 << 2) | (g6 >> 4)) << 8 | ((b5 << 3) | (b5 >> 2));
    };

    struct Case {
        RECT source, destination;
    } cases[] = {
        {{0, 0, 720, 576}, {0, 0, 720, 576}},     // 1:1
        {{5, 3, 605, 403}, {13, 7, 613, 407}},    // 1:1, edges inside groups of eight
        {{0, 0, 720, 576}, {3, 0, 363, 288}},     // halved
        {{100, 50, 300, 150}, {1, 2, 601, 302}},  // three times
    };
    for (const Case& c : cases) {
        RECT source = c.source, destination = c.destination;
        ASSERT_TRUE(DDEnableOverlay(&source, &destination, 0));
        win32::detail::OverlayComposer composer = win32::detail::GetOverlayComposer();
        ASSERT_NE(composer.compose, nullptr);
        ASSERT_TRUE(composer.activeFor(view));
        // The window's pixels: the key everywhere but in every third pixel and a white band.
        const int width = 640, height = 480;
        std::vector<uint32_t> window(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                window[size_t(y) * width + x] = (x % 3 == 1 || (y > 100 && y < 110)) ? 0xFFFFFFFFu : 0xFF000000u | kKey;
        std::vector<uint32_t> pixels = window;
        RECT area{0, 0, width, height};
        composer.compose(view, POINT{0, 0}, pixels.data(), width * 4, area);
        const int64_t dw = destination.right - destination.left, dh = destination.bottom - destination.top;
        const int64_t sw = source.right - source.left, sh = source.bottom - source.top;
        int wrong = 0;
        for (int y = 0; y < height && wrong < 5; ++y)
            for (int x = 0; x < width && wrong < 5; ++x) {
                const uint32_t before = window[size_t(y) * width + x];
                uint32_t expected = before;
                const bool inside = x >= destination.left && x < destination.right && y >= destination.top &&
                                    y < destination.bottom;
                if (inside && before == (0xFF000000u | kKey))
                    expected = expand(surface(LONG(source.left + (x - destination.left) * sw / dw),
                                              LONG(source.top + (y - destination.top) * sh / dh)));
                if (pixels[size_t(y) * width + x] != expected) {
                    ++wrong;
                    ADD_FAILURE() << "at " << x << "," << y << " of destination " << destination.left << ","
                                  << destination.top << ": " << std::hex << pixels[size_t(y) * width + x]
                                  << " expected " << expected;
                }
            }
    }
    DestroyWindow(view);
}

}  // namespace
