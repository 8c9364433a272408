// Bitmaps, DIBs, blits, stretching, lines and shapes, objects and mapping modes, on memory DCs.
#include "gditest.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

using namespace gditest;

namespace {

// Pixels of a memory DC that equal `c`, as a set of (x, y).
std::set<std::pair<int, int>> PixelsOf(HDC dc, int cx, int cy, COLORREF c) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            if (GetPixel(dc, x, y) == c) out.insert({x, y});
    return out;
}

BITMAPINFO Info(int w, int h, int bpp, DWORD compression = BI_RGB) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = WORD(bpp);
    bi.bmiHeader.biCompression = compression;
    return bi;
}

}  // namespace

TEST_F(GdiTest, MonoBitmapRowsArePaddedTo16Bits) {
    HBITMAP mono = CreateBitmap(37, 5, 1, 1, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidthBytes, 6);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(GetBitmapBits(mono, 0, nullptr), 30);
    // One white pixel at (36, 4): the last byte of the last row, bit 3 from the top bit.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    SetPixel(dc, 36, 4, RGB(255, 255, 255));
    unsigned char bits[30];
    ASSERT_EQ(GetBitmapBits(mono, sizeof bits, bits), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(bits[i], i == 4 * 6 + 4 ? 0x08 : 0) << i;
    bits[0] = 0x80;
    EXPECT_EQ(SetBitmapBits(mono, sizeof bits, bits), 30);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    // A new memory DC holds a 1x1 mono bitmap, so bitmaps compatible with it are mono.
    HDC fresh = CreateCompatibleDC(nullptr);
    HBITMAP compat = CreateCompatibleBitmap(fresh, 8, 8);
    GetObjectA(compat, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // A bitmap selected into a DC does not go away; SelectObject gives back the previous one.
    EXPECT_FALSE(DeleteObject(mono));
    EXPECT_EQ(SelectObject(dc, old), mono);
    EXPECT_TRUE(DeleteObject(mono));
    DeleteObject(compat);
    DeleteDC(fresh);
    DeleteDC(dc);
}

TEST_F(GdiTest, DibLayoutsGiveTheSamePixels) {
    // A 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
    const COLORREF want[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                 {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)}};
    auto bgr = [&](int y, int x, unsigned char* p) {
        p[0] = GetBValue(want[y][x]), p[1] = GetGValue(want[y][x]), p[2] = GetRValue(want[y][x]);
    };
    // 24 bits: rows of 9 bytes padded to 12.
    unsigned char topDown[24] = {}, bottomUp[24] = {};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            bgr(y, x, topDown + y * 12 + x * 3);
            bgr(y, x, bottomUp + (1 - y) * 12 + x * 3);
        }
    // 8 bits through a core header: 3-byte colour entries, a full table of 256.
    struct {
        BITMAPCOREHEADER h;
        RGBTRIPLE colors[256];
    } core{};
    core.h = {sizeof(BITMAPCOREHEADER), 3, 2, 1, 8};
    unsigned char indexed[8] = {3, 4, 5, 0, 0, 1, 2, 0};  // bottom-up: bottom row first, rows of 4
    for (int i = 0; i < 6; ++i) {
        COLORREF c = want[i / 3][i % 3];
        core.colors[i] = {GetBValue(c), GetGValue(c), GetRValue(c)};
    }
    // The core rows: bottom row (white, black, grey) = entries 3, 4, 5.
    BITMAPINFO td = Info(3, -2, 24), bu = Info(3, 2, 24);
    MemDC m(3, 2);
    const struct {
        const char* name;
        const BITMAPINFO* info;
        const void* bits;
    } layouts[] = {{"top-down", &td, topDown},
                   {"bottom-up", &bu, bottomUp},
                   {"core", reinterpret_cast<const BITMAPINFO*>(&core), indexed}};
    for (const auto& l : layouts) {
        PatBlt(m.dc, 0, 0, 3, 2, BLACKNESS);
        ASSERT_EQ(StretchDIBits(m.dc, 0, 0, 3, 2, 0, 0, 3, 2, l.bits, l.info, DIB_RGB_COLORS, SRCCOPY), 2) << l.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(m.dc, x, y), want[y][x]) << l.name << " " << x << "," << y;
        PatBlt(m.dc, 0, 0, 3, 2, WHITENESS);
        ASSERT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 3, 2, 0, 0, 0, 2, l.bits, l.info, DIB_RGB_COLORS), 2) << l.name;
        EXPECT_EQ(GetPixel(m.dc, 0, 0), want[0][0]) << l.name;
        EXPECT_EQ(GetPixel(m.dc, 2, 1), want[1][2]) << l.name;
    }
    // SetDIBitsToDevice's source origin is the lower left of a bottom-up picture.
    PatBlt(m.dc, 0, 0, 3, 2, BLACKNESS);
    SetDIBitsToDevice(m.dc, 0, 0, 1, 1, 0, 0, 0, 2, bottomUp, &bu, DIB_RGB_COLORS);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), want[1][0]);

    // GetDIBits writes 24-bit rows padded to 4 bytes, bottom-up for a positive height.
    BITMAPINFO out = Info(3, 2, 24);
    unsigned char back[24];
    std::memset(back, 0xAA, sizeof back);
    StretchDIBits(m.dc, 0, 0, 3, 2, 0, 0, 3, 2, topDown, &td, DIB_RGB_COLORS, SRCCOPY);
    SelectObject(m.dc, m.old);
    ASSERT_EQ(GetDIBits(m.dc, m.bitmap, 0, 2, back, &out, DIB_RGB_COLORS), 2);
    SelectObject(m.dc, m.bitmap);
    for (int i = 0; i < 24; ++i) {
        if (i % 12 < 9) {
            EXPECT_EQ(back[i], bottomUp[i]) << i;
        }
    }

    // A 5-6-5 DIB section through BI_BITFIELDS keeps the top bits.
    struct {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    } bf{};
    bf.h = Info(2, -1, 16, BI_BITFIELDS).bmiHeader;
    bf.masks[0] = 0xF800, bf.masks[1] = 0x7E0, bf.masks[2] = 0x1F;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bf), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(section);
    HDC sdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(sdc, section);
    SetPixel(sdc, 1, 0, RGB(255, 255, 255));
    EXPECT_EQ(static_cast<uint16_t*>(bits)[1], 0xFFFF);
    static_cast<uint16_t*>(bits)[0] = 0xF800;
    EXPECT_EQ(GetPixel(sdc, 0, 0), RGB(0xF8, 0, 0));
    SelectObject(sdc, old);
    DeleteDC(sdc);
    DeleteObject(section);
}

// The one-to-one ways of 32-bit pictures (StretchDIBits of a DIB, BitBlt of a DIB section), top
// down and bottom up: each pixel where it belongs, the unused byte ignored, the clip kept.
TEST_F(GdiTest, ThirtyTwoBitPicturesOneToOneLandWhereTheyBelongWithinTheClip) {
    constexpr int w = 40, h = 30;
    for (bool topDown : {true, false}) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint32_t> bits(size_t(w) * h);
        // Picture row y (from the top), column x: red x, green y, blue 7; the unused byte varies.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[size_t(topDown ? y : h - 1 - y) * w + x] = (uint32_t(x * 3) << 16) | (uint32_t(y * 5) << 8) | 7u |
                                                               (uint32_t(x + y) << 24);
        void* sectionBits = nullptr;
        MemDC src(1, 1);
        HBITMAP section = CreateDIBSection(src.dc, &bi, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
        ASSERT_TRUE(section);
        std::memcpy(sectionBits, bits.data(), bits.size() * 4);
        HGDIOBJ oldSection = SelectObject(src.dc, section);
        for (int way = 0; way < 2; ++way) {
            MemDC m(60, 50);
            PatBlt(m.dc, 0, 0, 60, 50, BLACKNESS);
            IntersectClipRect(m.dc, 0, 0, 30, 50);  // the right part of the picture is clipped away
            // The source rectangle from (4, 3) of the picture (counted from its top), 30 x 20.
            if (way == 0)
                StretchDIBits(m.dc, 10, 5, 30, 20, 4, topDown ? 3 : h - 3 - 20, 30, 20, bits.data(), &bi, DIB_RGB_COLORS,
                              SRCCOPY);
            else
                BitBlt(m.dc, 10, 5, 30, 20, src.dc, 4, 3, SRCCOPY);
            SelectClipRgn(m.dc, nullptr);
            int wrong = 0;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 60; ++x) {
                    COLORREF want = RGB(0, 0, 0);
                    if (x >= 10 && x < 30 && y >= 5 && y < 25)
                        want = RGB((x - 10 + 4) * 3, (y - 5 + 3) * 5, 7);
                    wrong += GetPixel(m.dc, x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << (topDown ? "top-down " : "bottom-up ") << (way ? "BitBlt" : "StretchDIBits");
        }
        SelectObject(src.dc, oldSection);
        DeleteObject(section);
    }
}

TEST_F(GdiTest, StretchModesHalftoneAveragesColorOnColorPicks) {
    // A one-pixel checkerboard of black and white, 8 x 8, 24 bits bottom-up.
    unsigned char bits[8 * 24] = {};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) & 1) std::memset(bits + y * 24 + x * 3, 255, 3);
    BITMAPINFO bi = Info(8, 8, 24);
    MemDC m(4, 4);
    EXPECT_EQ(SetStretchBltMode(m.dc, HALFTONE), BLACKONWHITE);
    StretchDIBits(m.dc, 0, 0, 4, 4, 0, 0, 8, 8, bits, &bi, DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            COLORREF c = GetPixel(m.dc, x, y);
            EXPECT_NEAR(GetRValue(c), 128, 1);
            EXPECT_NEAR(GetGValue(c), 128, 1);
        }
    EXPECT_EQ(SetStretchBltMode(m.dc, COLORONCOLOR), HALFTONE);
    StretchDIBits(m.dc, 0, 0, 4, 4, 0, 0, 8, 8, bits, &bi, DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            COLORREF c = GetPixel(m.dc, x, y);
            EXPECT_TRUE(c == 0 || c == RGB(255, 255, 255)) << std::hex << c;
        }
    // A frame-sized picture is averaged in bands of rows: every band gives the mean.
    {
        const int fw = 720, fh = 576, stride = fw * 3;
        std::vector<unsigned char> frame(size_t(stride) * fh, 0);
        for (int y = 0; y < fh; ++y)
            for (int x = y & 1; x < fw; x += 2) std::memset(&frame[size_t(y) * stride + size_t(x) * 3], 255, 3);
        BITMAPINFO fi = Info(fw, fh, 24);
        MemDC half(fw / 2, fh / 2);
        SetStretchBltMode(half.dc, HALFTONE);
        StretchDIBits(half.dc, 0, 0, fw / 2, fh / 2, 0, 0, fw, fh, frame.data(), &fi, DIB_RGB_COLORS, SRCCOPY);
        int off = 0;
        for (int y = 0; y < fh / 2; y += 7)
            for (int x = 0; x < fw / 2; x += 5) off += std::abs(int(GetRValue(GetPixel(half.dc, x, y))) - 128) > 1;
        EXPECT_EQ(off, 0);
    }
    // StretchBlt of a DDB and DrawDib with DDF_HALFTONE average the same way.
    MemDC src(8, 8);
    SetDIBitsToDevice(src.dc, 0, 0, 8, 8, 0, 0, 0, 8, bits, &bi, DIB_RGB_COLORS);
    SetStretchBltMode(m.dc, HALFTONE);
    PatBlt(m.dc, 0, 0, 4, 4, BLACKNESS);
    StretchBlt(m.dc, 0, 0, 4, 4, src.dc, 0, 0, 8, 8, SRCCOPY);
    EXPECT_NEAR(GetRValue(GetPixel(m.dc, 3, 3)), 128, 1);
    HDRAWDIB dd = DrawDibOpen();
    PatBlt(m.dc, 0, 0, 4, 4, BLACKNESS);
    EXPECT_TRUE(DrawDibDraw(dd, m.dc, 0, 0, 4, 4, &bi.bmiHeader, bits, 0, 0, 8, 8, DDF_HALFTONE));
    EXPECT_NEAR(GetRValue(GetPixel(m.dc, 1, 2)), 128, 1);
    DrawDibClose(dd);
}

TEST_F(GdiTest, BlitRasterOperationsOnRawPixels) {
    MemDC src(1, 1), dst(1, 1);
    const COLORREF s = RGB(0xF0, 0x0F, 0x55), d = RGB(0x3C, 0x3C, 0xFF);
    const struct {
        DWORD rop;
        COLORREF want;
    } cases[] = {
        {SRCCOPY, s},
        {SRCPAINT, s | d},
        {SRCAND, s & d},
        {SRCINVERT, s ^ d},
        {DSTINVERT, ~d & 0xFFFFFF},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
        {PATCOPY, RGB(1, 2, 3)},
        {PATINVERT, RGB(1, 2, 3) ^ d},
    };
    SetPixel(src.dc, 0, 0, s);
    HBRUSH pat = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(dst.dc, pat);
    for (const auto& c : cases) {
        SetPixel(dst.dc, 0, 0, d);
        EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(dst.dc, 0, 0), c.want) << std::hex << c.rop;
    }
    SetPixel(dst.dc, 0, 0, d);
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, NOTSRCCOPY));
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, MERGEPAINT));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), d);
    SelectObject(dst.dc, old);
    DeleteObject(pat);
}

TEST_F(GdiTest, MonoAndColourBlitsUseTheBackgroundAndTextColours) {
    MemDC colour(4, 1), mono(4, 1, 1);
    const COLORREF row[4] = {RGB(10, 20, 30), RGB(255, 255, 255), RGB(10, 20, 30), RGB(0, 0, 0)};
    for (int x = 0; x < 4; ++x) SetPixel(colour.dc, x, 0, row[x]);
    // Colour to mono: the source's background colour becomes white, everything else black.
    SetBkColor(colour.dc, RGB(10, 20, 30));
    BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
    const COLORREF monoWant[4] = {0xFFFFFF, 0, 0xFFFFFF, 0};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(mono.dc, x, 0), monoWant[x]) << x;
    // Mono to colour: black takes the text colour, white the background colour.
    SetTextColor(colour.dc, RGB(200, 0, 0));
    SetBkColor(colour.dc, RGB(0, 0, 200));
    BitBlt(colour.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(colour.dc, 0, 0), RGB(0, 0, 200));
    EXPECT_EQ(GetPixel(colour.dc, 1, 0), RGB(200, 0, 0));
}

TEST_F(GdiTest, LinesAndRectanglesFollowWindowsEdges) {
    MemDC m(24, 24);
    auto clear = [&] { PatBlt(m.dc, 0, 0, 24, 24, WHITENESS); };
    const COLORREF black = 0;
    // LineTo leaves out its end point: 8 pixels from 2 to 10.
    clear();
    MoveToEx(m.dc, 2, 3, nullptr);
    LineTo(m.dc, 10, 3);
    EXPECT_EQ(PixelsOf(m.dc, 24, 24, black).size(), 8u);
    EXPECT_EQ(GetPixel(m.dc, 10, 3), RGB(255, 255, 255));
    POINT pos;
    GetCurrentPositionEx(m.dc, &pos);
    EXPECT_EQ(pos.x, 10);
    // An XOR polyline draws each vertex once: after two passes nothing is left, after one every
    // vertex but the last is black.
    clear();
    SetROP2(m.dc, R2_NOTXORPEN);
    const POINT path[] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}, {1, 2}};
    Polyline(m.dc, path, 5);
    EXPECT_EQ(GetPixel(m.dc, 8, 1), black);
    EXPECT_EQ(GetPixel(m.dc, 8, 8), black);
    EXPECT_EQ(GetPixel(m.dc, 1, 2), RGB(255, 255, 255));
    EXPECT_EQ(PixelsOf(m.dc, 24, 24, black).size(), 7u + 7 + 7 + 6);
    Polyline(m.dc, path, 5);
    EXPECT_TRUE(PixelsOf(m.dc, 24, 24, black).empty());
    SetROP2(m.dc, R2_COPYPEN);
    // Rectangle (2, 2)-(7, 6): the frame on columns 2..6 and rows 2..5, the brush inside.
    clear();
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(m.dc, red);
    Rectangle(m.dc, 2, 2, 7, 6);
    EXPECT_EQ(GetPixel(m.dc, 6, 5), black);
    EXPECT_EQ(GetPixel(m.dc, 7, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.dc, 6, 6), RGB(255, 255, 255));
    EXPECT_EQ(PixelsOf(m.dc, 24, 24, RGB(255, 0, 0)).size(), 3u * 2);
    // Without a pen the filled area stops one short on the right and bottom.
    clear();
    SelectObject(m.dc, GetStockObject(NULL_PEN));
    Rectangle(m.dc, 2, 2, 7, 6);
    EXPECT_EQ(PixelsOf(m.dc, 24, 24, RGB(255, 0, 0)).size(), 4u * 3);
    SelectObject(m.dc, GetStockObject(BLACK_PEN));
    // FillRect fills right and bottom exclusive and ignores the ROP2.
    clear();
    SetROP2(m.dc, R2_XORPEN);
    RECT r{0, 0, 3, 2};
    FillRect(m.dc, &r, red);
    FillRect(m.dc, &r, red);
    EXPECT_EQ(PixelsOf(m.dc, 24, 24, RGB(255, 0, 0)).size(), 6u);
    SetROP2(m.dc, R2_COPYPEN);
    // FrameRect: one pixel inside the rectangle.
    clear();
    RECT f{1, 1, 5, 4};
    FrameRect(m.dc, &f, red);
    EXPECT_EQ(PixelsOf(m.dc, 24, 24, RGB(255, 0, 0)).size(), 4u + 4 + 1 + 1);
    SelectObject(m.dc, oldBrush);
    DeleteObject(red);
}

TEST_F(GdiTest, DottedPensAndHatchBrushesStepTheirOwnPatterns) {
    MemDC m(16, 16);
    PatBlt(m.dc, 0, 0, 16, 16, WHITENESS);
    HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(m.dc, dot);
    SetBkMode(m.dc, TRANSPARENT);
    MoveToEx(m.dc, 0, 0, nullptr);
    LineTo(m.dc, 12, 0);
    std::string run;
    for (int x = 0; x < 12; ++x) run += GetPixel(m.dc, x, 0) == 0 ? '#' : '.';
    EXPECT_EQ(run, "###...###...");
    // Opaque background: the gaps take the background colour.
    SetBkMode(m.dc, OPAQUE);
    SetBkColor(m.dc, RGB(0, 255, 0));
    MoveToEx(m.dc, 0, 1, nullptr);
    LineTo(m.dc, 6, 1);
    EXPECT_EQ(GetPixel(m.dc, 4, 1), RGB(0, 255, 0));
    SelectObject(m.dc, oldPen);
    DeleteObject(dot);

    // HS_BDIAGONAL runs from lower left to upper right in 8 x 8 cells; the brush origin shifts it.
    HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0));
    SetBkMode(m.dc, TRANSPARENT);
    PatBlt(m.dc, 0, 0, 16, 16, WHITENESS);
    RECT all{0, 0, 16, 16};
    FillRect(m.dc, &all, hatch);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(GetPixel(m.dc, x, y) == 0, (x + y) % 8 == 7) << x << "," << y;
    PatBlt(m.dc, 0, 0, 16, 16, WHITENESS);
    SetBrushOrgEx(m.dc, 1, 0, nullptr);
    FillRect(m.dc, &all, hatch);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), 0u);  // (x - 1 + y) % 8 == 7 at x = 0, y = 0
    HBRUSH fd = CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 0));
    SetBrushOrgEx(m.dc, 0, 0, nullptr);
    PatBlt(m.dc, 0, 0, 16, 16, WHITENESS);
    FillRect(m.dc, &all, fd);
    EXPECT_EQ(GetPixel(m.dc, 3, 3), 0u);
    EXPECT_EQ(GetPixel(m.dc, 3, 4), RGB(255, 255, 255));
    DeleteObject(fd);
    DeleteObject(hatch);
}

TEST_F(GdiTest, AnisotropicMappingScalesByTheWindowsFormula) {
    MemDC m(200, 200);
    PatBlt(m.dc, 0, 0, 200, 200, WHITENESS);
    EXPECT_EQ(SetMapMode(m.dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowExtEx(m.dc, 400, 400, nullptr);
    SetViewportExtEx(m.dc, 100, 100, nullptr);
    RECT r{0, 0, 400, 400};
    FillRect(m.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetMapMode(m.dc, MM_TEXT);
    auto black = PixelsOf(m.dc, 200, 200, 0);
    EXPECT_EQ(black.size(), 100u * 100);
    EXPECT_TRUE(black.count({99, 99}) && !black.count({100, 99}));

    SetMapMode(m.dc, MM_ANISOTROPIC);
    SetWindowExtEx(m.dc, 400, 400, nullptr);
    SetViewportExtEx(m.dc, 100, 100, nullptr);
    SetWindowOrgEx(m.dc, 40, -20, nullptr);
    SetViewportOrgEx(m.dc, 7, 3, nullptr);
    for (int y = -40; y <= 40; y += 4)
        for (int x = -40; x <= 40; x += 4) {
            POINT p{x, y};
            LPtoDP(m.dc, &p, 1);
            DPtoLP(m.dc, &p, 1);
            ASSERT_EQ(p.x, x);
            ASSERT_EQ(p.y, y);
        }
    POINT p{40, -20};
    LPtoDP(m.dc, &p, 1);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 3);
    // Clip rectangles are logical too.
    SetWindowOrgEx(m.dc, 0, 0, nullptr);
    SetViewportOrgEx(m.dc, 0, 0, nullptr);
    PatBlt(m.dc, 0, 0, 800, 800, WHITENESS);
    IntersectClipRect(m.dc, 0, 0, 40, 40);
    ExcludeClipRect(m.dc, 0, 0, 20, 20);
    FillRect(m.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetMapMode(m.dc, MM_TEXT);
    EXPECT_EQ(PixelsOf(m.dc, 200, 200, 0).size(), 100u - 25);
}

TEST_F(GdiTest, ObjectsAndSavedStates) {
    MemDC m(4, 4);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
    HGDIOBJ first = SelectObject(m.dc, pen);
    EXPECT_EQ(first, GetStockObject(BLACK_PEN));
    LOGPEN lp{};
    ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DOT));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(GetObjectType(pen), DWORD(OBJ_PEN));
    EXPECT_EQ(GetObjectType(m.dc), DWORD(OBJ_MEMDC));
    int saved = SaveDC(m.dc);
    SelectObject(m.dc, GetStockObject(WHITE_PEN));
    SetTextColor(m.dc, RGB(9, 9, 9));
    EXPECT_TRUE(RestoreDC(m.dc, saved));
    EXPECT_EQ(GetCurrentObject(m.dc, OBJ_PEN), pen);
    EXPECT_EQ(GetTextColor(m.dc), 0u);
    EXPECT_FALSE(RestoreDC(m.dc, saved));
    SelectObject(m.dc, first);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH)));  // stock objects stay
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), DWORD(OBJ_BRUSH));

    // System colours: a changed colour shows in its brush.
    const INT which = COLOR_BTNFACE;
    const COLORREF was = GetSysColor(which), now = RGB(1, 200, 3);
    HBRUSH face = GetSysColorBrush(which);
    SetSysColors(1, &which, &now);
    EXPECT_EQ(GetSysColor(which), now);
    RECT r{0, 0, 1, 1};
    FillRect(m.dc, &r, face);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), now);
    FillRect(m.dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(GetPixel(m.dc, 0, 0), now);
    SetSysColors(1, &which, &was);

    HPALETTE pal = nullptr;
    {
        struct {
            WORD version, count;
            PALETTEENTRY e[2];
        } lp2{0x300, 2, {{10, 20, 30, 0}, {200, 100, 50, 0}}};
        pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp2));
    }
    ASSERT_TRUE(pal);
    HPALETTE oldPal = SelectPalette(m.dc, pal, FALSE);
    EXPECT_TRUE(oldPal);
    EXPECT_EQ(RealizePalette(m.dc), 0u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(190, 90, 60)), 1u);
    SetPixel(m.dc, 1, 1, PALETTEINDEX(1));
    EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(200, 100, 50));
    SelectPalette(m.dc, oldPal, FALSE);
    DeleteObject(pal);
}

// PatBlt and BitBlt take every raster operation that reads no source, by its truth table over
// the brush and the destination (a toolbar lightens a disabled button's image with
// "brush OR destination"); one that reads a source is refused by PatBlt.
TEST_F(GdiTest, PatternOperationsFollowTheirTruthTable) {
    const COLORREF dest = RGB(0x12, 0x80, 0x0F), brush = RGB(0xC0, 0x0C, 0xF0);
    auto rgb = [](unsigned v) { return RGB(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
    const unsigned d = unsigned(dest), p = unsigned(brush);
    struct Case {
        DWORD rop;
        const char* name;
        unsigned want;
    } cases[] = {
        {PATCOPY, "PATCOPY", p},
        {PATINVERT, "PATINVERT", p ^ d},
        {DSTINVERT, "DSTINVERT", ~d & 0xFFFFFF},
        {BLACKNESS, "BLACKNESS", 0},
        {WHITENESS, "WHITENESS", 0xFFFFFF},
        {0x00FA0089, "DPo", p | d},
        {0x00A000C9, "DPa", p & d},
        {0x000A0329, "DPna", d & ~p & 0xFFFFFF},
        {0x00AA0029, "D", d},
    };
    MemDC m(4, 4, 24);
    HBRUSH b = CreateSolidBrush(brush);
    HGDIOBJ old = SelectObject(m.dc, b);
    HBRUSH fill = CreateSolidBrush(dest);
    for (const Case& c : cases)
        for (bool viaBitBlt : {false, true}) {
            RECT all{0, 0, 4, 4};
            FillRect(m.dc, &all, fill);
            BOOL ok = viaBitBlt ? BitBlt(m.dc, 1, 1, 2, 2, nullptr, 0, 0, c.rop) : PatBlt(m.dc, 1, 1, 2, 2, c.rop);
            ASSERT_TRUE(ok) << c.name;
            EXPECT_EQ(GetPixel(m.dc, 1, 1), rgb(c.want)) << c.name << (viaBitBlt ? " BitBlt" : " PatBlt");
            EXPECT_EQ(GetPixel(m.dc, 2, 2), rgb(c.want)) << c.name;
            EXPECT_EQ(GetPixel(m.dc, 0, 0), dest) << c.name << ": outside the rectangle";
            EXPECT_EQ(GetPixel(m.dc, 3, 3), dest) << c.name << ": outside the rectangle";
        }
    // Operations that read a source, and values that are no raster operation.
    for (DWORD rop : {SRCCOPY, SRCPAINT, MERGECOPY, DWORD(0x12345678)}) {
        SetLastError(0);
        EXPECT_FALSE(PatBlt(m.dc, 0, 0, 4, 4, rop)) << std::hex << rop;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << std::hex << rop;
    }
    SelectObject(m.dc, old);
    DeleteObject(b);
    DeleteObject(fill);
}
