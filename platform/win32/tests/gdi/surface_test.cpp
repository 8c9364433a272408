// Window surfaces: XOR and inverting drawing across depths and children, update regions and
// painting, geometry from the styles, and drawing from several threads.
#include "gditest.h"

#include <win32x/surface.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace gditest;

namespace {

// The root is a member, so the display depth is set before the test body creates its first window
// or DC.
class DepthTest : public ::testing::TestWithParam<int> {
protected:
    DisplayRoot root{GetParam()};
};

// Draws once, checks what changed, draws again and expects the surface back byte for byte.
void ExpectSelfInverse(HWND top, HDC dc, const std::function<void()>& draw, const std::function<void()>& check) {
    std::vector<unsigned char> before = SurfaceBytes(top);
    draw();
    // Without this check a draw that does nothing would also pass the final comparison.
    EXPECT_NE(SurfaceBytes(top), before);
    check();
    draw();
    EXPECT_EQ(SurfaceBytes(top), before);
}

}  // namespace

TEST_P(DepthTest, XorLineInvertRectAndNotPenUndoThemselvesAcrossAChild) {
    TestWindow w, child;
    ASSERT_TRUE(MakeWindow(w, WS_POPUP | WS_VISIBLE, 10, 10, 60, 40));
    ASSERT_TRUE(MakeWindow(child, WS_CHILD | WS_VISIBLE, 20, 5, 30, 30, w.hwnd));
    HDC dc = GetDC(w.hwnd);
    HBRUSH grey = CreateSolidBrush(RGB(0x56, 0x9A, 0x33));
    RECT all{0, 0, 60, 40};
    // The parent has no WS_CLIPCHILDREN, so this fill covers the child's area too and the whole
    // surface starts from one colour.
    FillRect(dc, &all, grey);
    // Read back instead of taken from the brush, because the 16 and 15 bit formats drop low bits:
    // at 16 bits 0x56 is stored as 0x50.
    const COLORREF base = GetPixel(dc, 0, 0);

    // A white XOR pen line from (x, 0) to (x, 30) inverts rows 0..29 of its column, not row 30.
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, white);
    SetROP2(dc, R2_XORPEN);
    ExpectSelfInverse(
        w.hwnd, dc,
        [&] {
            MoveToEx(dc, 5, 0, nullptr);
            LineTo(dc, 5, 30);
        },
        [&] {
            // Both ends started from the same base, so equal values show that row 29 was inverted
            // exactly as row 0 was.
            EXPECT_EQ(GetPixel(dc, 5, 0), GetPixel(dc, 5, 29));
            EXPECT_NE(GetPixel(dc, 5, 0), base);
            EXPECT_EQ(GetPixel(dc, 5, 30), base);
            EXPECT_EQ(GetPixel(dc, 4, 10), base);
        });

    // R2_NOT ignores the pen's colour.
    SetROP2(dc, R2_NOT);
    ExpectSelfInverse(
        w.hwnd, dc,
        [&] {
            // The end point is left out, so the line covers columns 0 to 7, and (7, 12) is its
            // last pixel.
            MoveToEx(dc, 0, 12, nullptr);
            LineTo(dc, 8, 12);
        },
        [&] { EXPECT_EQ(GetPixel(dc, 0, 12), GetPixel(dc, 7, 12)); });

    // InvertRect over the child's area, drawn from the child's own DC, is seen by the parent.
    HDC cdc = GetDC(child.hwnd);
    RECT inChild{2, 2, 12, 12};
    ExpectSelfInverse(
        w.hwnd, cdc, [&] { InvertRect(cdc, &inChild); },
        [&] {
            EXPECT_NE(GetPixel(dc, 22, 7), base);   // parent coordinates of the child's (2, 2)
            // Column 21 is the child's column 1, just left of the inverted rectangle.
            EXPECT_EQ(GetPixel(dc, 21, 7), base);
            EXPECT_EQ(GetPixel(cdc, 2, 2), GetPixel(dc, 22, 7));
        });
    ReleaseDC(child.hwnd, cdc);
    // The white pen has to leave the DC before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(white);
    DeleteObject(grey);
    ReleaseDC(w.hwnd, dc);
    DestroyWindow(w.hwnd);
}

INSTANTIATE_TEST_SUITE_P(Depths, DepthTest, ::testing::Values(32, 24, 16, 15),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

TEST(DisplayDepth, SixteenBitsReadBackWithZeroLowBits) {
    // The root comes before the MemDC, whose bitmap takes its format from the screen. Destruction
    // runs the other way, so the bitmap goes first.
    DisplayRoot root(16);
    MemDC m(4, 4);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 0);
    ReleaseDC(nullptr, screen);
    // The 5-6-5 format keeps the top 5, 6 and 5 bits, so white becomes F8, FC, F8. SetPixel
    // returns the colour actually stored, not the one asked for.
    EXPECT_EQ(SetPixel(m.dc, 0, 0, RGB(255, 255, 255)), RGB(0xF8, 0xFC, 0xF8));
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0xF8, 0xFC, 0xF8));
    // 0x56 is 01010110 in binary; its top five bits leave 01010000, which is 0x50.
    SetPixel(m.dc, 1, 0, RGB(0, 0, 0x56));
    EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(0, 0, 0x50));
}

TEST(DisplayDepth, EightBitsUseTheSystemPalette) {
    DisplayRoot root(8);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    PALETTEENTRY pal[256];
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, pal), 256u);
    EXPECT_EQ(pal[0].peRed + pal[0].peGreen + pal[0].peBlue, 0);
    // The sum reaches 3 * 255 only when all three channels are 255, so one comparison proves
    // white; a sum of 0 proves black in the same way.
    EXPECT_EQ(pal[255].peRed + pal[255].peGreen + pal[255].peBlue, 3 * 255);
    ReleaseDC(nullptr, screen);
}

// The key colour probe: an 8 x 8 square of pure blue 1..255 in a 10 x 10 screen-compatible
// bitmap; the first value whose pixel reads back non-zero. At 8 bits that is the first blue
// nearer to the system palette's darkest grey (8, 8, 8) than to black.
TEST(DisplayDepth, KeyColourProbeFollowsTheDisplayFormat) {
    // A COLORREF holds blue in its third byte, so 0x080000 is blue 8. With five bits of blue, 7 >>
    // 3 is 0 and 8 >> 3 is 1, which makes 8 the first visible value. At 8 bits, blue 12 is equally
    // far from both colours (squared distance 144) and stays black. Blue 13 has 64 + 64 + 25 = 153
    // to the grey against 169 to black.
    const struct {
        int bpp;
        COLORREF first;
    } cases[] = {{32, 0x010000}, {24, 0x010000}, {16, 0x080000}, {15, 0x080000}, {8, 0x0D0000}};
    for (const auto& c : cases) {
        DisplayRoot root(c.bpp);
        MemDC m(10, 10);
        COLORREF found = 0;
        for (int b = 1; b <= 255 && !found; ++b) {
            HBRUSH br = CreateSolidBrush(RGB(0, 0, b));
            RECT sq{0, 0, 8, 8};
            FillRect(m.dc, &sq, br);
            // FillRect takes the brush as an argument and leaves it unselected, so it can be
            // deleted right after the fill.
            DeleteObject(br);
            if (GetPixel(m.dc, 0, 0)) found = RGB(0, 0, b);
        }
        EXPECT_EQ(found, c.first) << c.bpp << " bits";
    }
}

TEST_F(GdiTest, InvalidateAndBeginPaintHandTheRegionToThePaint) {
    TestWindow w;
    RECT seenPaint{};
    BOOL seenErase = TRUE;
    w.onPaint = [&](HWND h) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        seenPaint = ps.rcPaint;
        seenErase = ps.fErase;
        // Painting everything changes only the update region.
        RECT all{0, 0, 50, 50};
        // The DC from BeginPaint is clipped to the update region, so the pixels outside it keep
        // their old colour. The checks at (9, 15) and (15, 30) rely on this.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(h, &ps);
    };
    ASSERT_TRUE(MakeWindow(w, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)));
    Pump();  // the first paint of a shown window covers it all
    EXPECT_EQ(seenPaint.right, 50);
    HDC dc = GetDC(w.hwnd);
    RECT all{0, 0, 50, 50};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Red differs from both the black of the handler and the class background, so each later pixel
    // shows who drew it last.
    FillRect(dc, &all, red);

    RECT part{10, 10, 20, 30};
    InvalidateRect(w.hwnd, &part, TRUE);
    RECT upd{};
    EXPECT_TRUE(GetUpdateRect(w.hwnd, &upd, FALSE));
    EXPECT_TRUE(EqualRect(&upd, &part));
    RECT sub{10, 10, 20, 20};
    // Validating rows 10 to 19 leaves (10, 20)-(20, 30), so the top of the update rectangle moves
    // to 20.
    ValidateRect(w.hwnd, &sub);
    EXPECT_TRUE(GetUpdateRect(w.hwnd, &upd, FALSE));
    EXPECT_EQ(upd.top, 20);
    // Adds the validated rows back, so the paint gets the full `part` again.
    InvalidateRect(w.hwnd, &part, TRUE);
    // UpdateWindow calls the window procedure directly, so the captured values are filled in when
    // it returns and no message loop is needed.
    UpdateWindow(w.hwnd);
    EXPECT_TRUE(EqualRect(&seenPaint, &part));
    EXPECT_FALSE(seenErase);  // the class brush erased
    EXPECT_EQ(GetPixel(dc, 15, 15), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 9, 15), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 30), RGB(255, 0, 0));
    // BeginPaint validated the region, which leaves no update rectangle and no WM_PAINT to be
    // generated.
    EXPECT_FALSE(GetUpdateRect(w.hwnd, &upd, FALSE));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, w.hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));

    // Without a class brush nothing erases and the paint is told to.
    TestWindow bare;
    // The copied handler still refers to the same seenPaint and seenErase, so its results arrive
    // in the variables used above.
    bare.onPaint = w.onPaint;
    ASSERT_TRUE(MakeWindow(bare, WS_POPUP | WS_VISIBLE, 0, 0, 20, 20));
    // Reset to the opposite of the expected value, so TRUE can only come from a paint of this
    // window.
    seenErase = FALSE;
    UpdateWindow(bare.hwnd);
    EXPECT_TRUE(seenErase);
    DeleteObject(red);
    ReleaseDC(w.hwnd, dc);
    DestroyWindow(bare.hwnd);
    DestroyWindow(w.hwnd);
}

TEST_F(GdiTest, WindowDcOfAChildClipsToSiblingsAndParent) {
    TestWindow top, a, b;
    ASSERT_TRUE(MakeWindow(top, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 40, 40));
    ASSERT_TRUE(MakeWindow(a, WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top.hwnd));
    // b reaches from (10, 10) to (50, 50) in a parent of 40 x 40, so its right and bottom parts
    // are cut off. WS_CLIPSIBLINGS also removes the corner under a, which is (0, 0)-(10, 10) in
    // b's coordinates.
    ASSERT_TRUE(MakeWindow(b, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 40, 40, top.hwnd));
    HDC tdc = GetDC(top.hwnd), bdc = GetDC(b.hwnd);
    RECT all{0, 0, 100, 100};
    FillRect(tdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));  // clipped by its children
    FillRect(bdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(tdc, 5, 5), CLR_INVALID);  // covered by a child: outside the parent's clip
    HDC adc = GetDC(a.hwnd);
    // This point is (5, 5) in b, inside the corner cut out of its DC. The white fill left out the
    // children as well, so neither fill reached it.
    EXPECT_EQ(GetPixel(adc, 15, 15), RGB(255, 255, 255));  // b lies below a: not drawn there
    EXPECT_EQ(GetPixel(bdc, 15, 15), RGB(0, 0, 0));        // (25, 25) of the parent
    // (35, 35) in b is (45, 45) in the parent, past its edge at 40.
    EXPECT_EQ(GetPixel(bdc, 35, 35), CLR_INVALID);          // outside the parent's client
    RECT clip;
    // Visible are 30 x 30 pixels of b less the 10 x 10 corner, an L shape that no single rectangle
    // describes.
    EXPECT_EQ(GetClipBox(bdc, &clip), COMPLEXREGION);
    ReleaseDC(a.hwnd, adc);
    ReleaseDC(b.hwnd, bdc);
    ReleaseDC(top.hwnd, tdc);
    DestroyWindow(top.hwnd);
}

TEST_F(GdiTest, NonClientSizeComesFromTheStyles) {
    // The margins add up from parts. A sizing frame of 4 and a caption of 19 give a top of -23,
    // and a menu bar takes another 19 for -42. The dialog frame of 3 with the caption gives -22; a
    // plain border adds 1 and a client edge 2 on each side.
    const struct {
        DWORD style, ex;
        BOOL menu;
        RECT want;  // adjusted (0, 0, 100, 100)
    } cases[] = {
        {WS_OVERLAPPEDWINDOW, 0, FALSE, {-4, -23, 104, 104}},
        {WS_OVERLAPPEDWINDOW, 0, TRUE, {-4, -42, 104, 104}},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, FALSE, {-3, -22, 103, 103}},
        {WS_POPUP | WS_BORDER, 0, FALSE, {-1, -1, 101, 101}},
        {WS_POPUP, 0, FALSE, {0, 0, 100, 100}},
        {WS_CHILD, WS_EX_CLIENTEDGE, FALSE, {-2, -2, 102, 102}},
        {WS_CHILD | WS_BORDER, WS_EX_TOOLWINDOW, FALSE, {-1, -1, 101, 101}},
    };
    for (const auto& c : cases) {
        RECT r{0, 0, 100, 100};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.ex));
        EXPECT_TRUE(EqualRect(&r, &c.want)) << std::hex << c.style << " " << r.left << "," << r.top << "," << r.right
                                            << "," << r.bottom;
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);

    TestWindow w, child;
    // The outer size is chosen to leave a client of 200 x 200: 208 - 4 - 4 across and 227 - 23 - 4
    // down.
    ASSERT_TRUE(MakeWindow(w, WS_OVERLAPPEDWINDOW, 100, 50, 208, 227));
    RECT rc;
    ASSERT_TRUE(GetClientRect(w.hwnd, &rc));
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 200);
    ASSERT_TRUE(MakeWindow(child, WS_CHILD | WS_BORDER, 10, 20, 50, 50, w.hwnd));
    POINT p{0, 0};
    ClientToScreen(child.hwnd, &p);
    // The terms are the window's position, its left frame, the child's position and the child's
    // border. The next check does the same with frame and caption on top.
    EXPECT_EQ(p.x, 100 + 4 + 10 + 1);
    EXPECT_EQ(p.y, 50 + 23 + 20 + 1);
    // The parent's client starts at 104 on the screen, so 115 comes back as 11: the child's
    // position plus its border.
    ScreenToClient(w.hwnd, &p);
    EXPECT_EQ(p.x, 11);
    POINT q{0, 0};
    MapWindowPoints(child.hwnd, w.hwnd, &q, 1);
    EXPECT_EQ(q.x, 11);
    EXPECT_EQ(q.y, 21);
    GetWindowRect(child.hwnd, &rc);
    // The window rectangle includes the border, so the final 1 of the client origin is missing
    // here.
    EXPECT_EQ(rc.left, 100 + 4 + 10);
    EXPECT_EQ(rc.right - rc.left, 50);
    DestroyWindow(w.hwnd);
}

TEST_F(GdiTest, TwoThreadsFillOneWindowWhileItsThreadPaints) {
    TestWindow w;
    std::atomic<int> painted{0};
    w.onPaint = [&](HWND h) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The strip covers rows 0 to 3 and the fillers start at row 8. No pixel is drawn by two
        // threads, so the final picture does not depend on their timing.
        RECT strip{0, 0, 64, 4};
        FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(h, &ps);
        ++painted;
    };
    ASSERT_TRUE(MakeWindow(w, WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)));
    Pump();
    std::atomic<bool> done{false};
    // Both threads draw through one DC of the window.
    HDC shared = GetDC(w.hwnd);
    // Each thread makes its own brush and passes it to FillRect, so neither changes the objects
    // selected in the shared DC. The bands cover columns 0 to 15 and 32 to 47; columns 16 to 31
    // keep the white background.
    auto filler = [&](int column, COLORREF colour) {
        HBRUSH b = CreateSolidBrush(colour);
        for (int y = 8; y < 64; y += 2) {
            RECT r{column, y, column + 16, y + 2};
            FillRect(shared, &r, b);
        }
        DeleteObject(b);
    };
    std::thread t1(filler, 0, RGB(255, 0, 0)), t2(filler, 32, RGB(0, 0, 255));
    // Joining on a third thread leaves the window's own thread free to keep painting while the
    // fillers run.
    std::thread stop([&] {
        t1.join();
        t2.join();
        done = true;
        PostMessageA(w.hwnd, WM_NULL, 0, 0);
    });
    RECT strip{0, 0, 64, 4};
    while (!done) {
        InvalidateRect(w.hwnd, &strip, FALSE);
        // Runs the paint handler on this thread before returning, so each turn of the loop
        // overlaps the fillers with a complete paint.
        UpdateWindow(w.hwnd);
    }
    // This thread refers to t1, t2 and `done`, and its end also means both fillers are finished.
    // Only then may the shared DC be released.
    stop.join();
    ReleaseDC(w.hwnd, shared);
    EXPECT_GT(painted.load(), 0);
    HDC dc = GetDC(w.hwnd);
    for (int y = 8; y < 64; ++y) {
        ASSERT_EQ(GetPixel(dc, 5, y), RGB(255, 0, 0)) << y;
        ASSERT_EQ(GetPixel(dc, 40, y), RGB(0, 0, 255)) << y;
        ASSERT_EQ(GetPixel(dc, 20, y), RGB(255, 255, 255)) << y;
    }
    EXPECT_EQ(GetPixel(dc, 20, 0), RGB(128, 128, 128));
    ReleaseDC(w.hwnd, dc);
    DestroyWindow(w.hwnd);
}

namespace {
// The hook receives just a window and a rectangle, so its records have to go to file-level state.
// The lock lets it be called from a thread other than the one reading the list.
std::mutex g_dirtyLock;
std::vector<std::pair<HWND, RECT>> g_dirty;
void RecordDirty(HWND top, const RECT& r) {
    std::lock_guard<std::mutex> g(g_dirtyLock);
    g_dirty.emplace_back(top, r);
}
}  // namespace

TEST_F(GdiTest, DrawingReportsDirtyRectanglesAndWindowDcsIncludeTheFrame) {
    TestWindow w, child;
    ASSERT_TRUE(MakeWindow(w, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50));
    ASSERT_TRUE(MakeWindow(child, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 20, 20, w.hwnd));
    win32::detail::SetSurfaceDirtyHook(RecordDirty);
    {
        std::lock_guard<std::mutex> g(g_dirtyLock);
        // Drops anything recorded so far, so the size check below counts the one FillRect alone.
        g_dirty.clear();
    }
    // The child's client starts inside its one-pixel border: (11, 11) of the top-level window.
    HDC cdc = GetDC(child.hwnd);
    RECT r{0, 0, 4, 3};
    FillRect(cdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(child.hwnd, cdc);
    {
        std::lock_guard<std::mutex> g(g_dirtyLock);
        ASSERT_EQ(g_dirty.size(), 1u);
        EXPECT_EQ(g_dirty[0].first, w.hwnd);
        // The 4 x 3 fill moved by (11, 11) ends at (15, 14). The report is in coordinates of the
        // top-level window, although the drawing used the child's DC.
        const RECT want{11, 11, 15, 14};
        EXPECT_TRUE(EqualRect(&g_dirty[0].second, &want));
    }
    // The window DC's origin is the window's corner: the border is drawable.
    HDC wdc = GetWindowDC(child.hwnd);
    SetPixel(wdc, 0, 0, RGB(255, 0, 0));
    ReleaseDC(child.hwnd, wdc);
    HDC pdc = GetDC(w.hwnd);
    // The child's corner lies at (10, 10) in the parent, whose DC can read it because the parent
    // has no WS_CLIPCHILDREN. One pixel further in, the client still shows the black fill.
    EXPECT_EQ(GetPixel(pdc, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(pdc, 11, 11), RGB(0, 0, 0));
    ReleaseDC(w.hwnd, pdc);
    // The hook outlives the windows, so it is removed here to keep later tests from adding to the
    // list.
    win32::detail::SetSurfaceDirtyHook(nullptr);
    // The screen DC answers the display model and draws nowhere.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
    EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
    ReleaseDC(nullptr, screen);
    DestroyWindow(w.hwnd);
}
