// Fonts and text: heights, widths, the face map (the CJK face included), DrawText's layout, text
// output with clipping and opaque boxes, and a text mask drawn the way the title renderer does.
#include "gditest.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace gditest;

namespace {

HFONT Font(int height, const char* face, int charset = DEFAULT_CHARSET, int width = 0, int escapement = 0) {
    return CreateFontA(height, width, escapement, escapement, FW_NORMAL, 0, 0, 0, DWORD(charset), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

std::string FaceOf(HDC dc) {
    char name[LF_FACESIZE * 2] = {};
    GetTextFaceA(dc, sizeof name, name);
    return name;
}

// The bounding box of pixels that differ from `background`, or an empty rectangle.
RECT InkBox(HDC dc, int cx, int cy, COLORREF background) {
    RECT box{cx, cy, 0, 0};
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            if (GetPixel(dc, x, y) != background) {
                box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

}  // namespace

TEST_F(GdiTest, FontHeightsAndTheFaceMap) {
    MemDC m(8, 8);
    const struct {
        const char* face;
        int charset;
        const char* family;
    } faces[] = {
        {"Arial", DEFAULT_CHARSET, "Liberation Sans"},
        {"Times New Roman", ANSI_CHARSET, "Liberation Serif"},
        {"", DEFAULT_CHARSET, "Liberation Sans"},
        {"ＭＳ ゴシック", SHIFTJIS_CHARSET, "Noto Sans CJK JP"},
        {"@ＭＳ 明朝", SHIFTJIS_CHARSET, "Noto Serif CJK JP"},
        {"Arial", SHIFTJIS_CHARSET, "Noto Sans CJK JP"},
        {"Arial", GB2312_CHARSET, "Noto Sans CJK SC"},
    };
    for (const auto& f : faces) {
        HFONT font = Font(-13, f.face, f.charset);
        HGDIOBJ old = SelectObject(m.dc, font);
        EXPECT_EQ(FaceOf(m.dc), f.family) << f.face;
        // A negative height is the character height, a positive one the cell height.
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(m.dc, &tm));
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13) << f.face;
        SelectObject(m.dc, old);
        DeleteObject(font);
        font = Font(13, f.face, f.charset);
        old = SelectObject(m.dc, font);
        GetTextMetricsA(m.dc, &tm);
        EXPECT_EQ(tm.tmHeight, 13) << f.face;
        SelectObject(m.dc, old);
        DeleteObject(font);
    }
    // Fixed pitch without a face: a monospaced face (the pitch bit clear).
    HFONT mono = CreateFontA(-12, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, nullptr);
    HGDIOBJ old = SelectObject(m.dc, mono);
    TEXTMETRICA tm{};
    GetTextMetricsA(m.dc, &tm);
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    SIZE i{}, w{};
    GetTextExtentPoint32A(m.dc, "iiii", 4, &i);
    GetTextExtentPoint32A(m.dc, "WWWW", 4, &w);
    EXPECT_EQ(i.cx, w.cx);
    SelectObject(m.dc, old);
    DeleteObject(mono);
    // lfWidth narrows the characters.
    HFONT normal = Font(-20, "Arial"), narrow = Font(-20, "Arial", DEFAULT_CHARSET, 4);
    SIZE a{}, b{};
    old = SelectObject(m.dc, normal);
    GetTextExtentPoint32A(m.dc, "abcdefgh", 8, &a);
    SelectObject(m.dc, narrow);
    GetTextExtentPoint32A(m.dc, "abcdefgh", 8, &b);
    EXPECT_LT(b.cx * 3, a.cx * 2);
    EXPECT_EQ(a.cy, b.cy);
    SelectObject(m.dc, old);
    DeleteObject(normal);
    DeleteObject(narrow);
}

// The Japanese face draws its own glyphs: GDI's pixels equal those of the CJK font drawn
// directly at the same size without antialiasing.
TEST_F(GdiTest, JapaneseTextDrawsWithTheCjkFace) {
    MemDC m(40, 24);
    PatBlt(m.dc, 0, 0, 40, 24, WHITENESS);
    HFONT font = Font(-16, "ＭＳ Ｐゴシック", SHIFTJIS_CHARSET);
    HGDIOBJ old = SelectObject(m.dc, font);
    SetBkMode(m.dc, TRANSPARENT);
    const char* text = "あ字";
    ASSERT_TRUE(TextOutA(m.dc, 2, 2, text, int(std::strlen(text))));
    TEXTMETRICA tm{};
    GetTextMetricsA(m.dc, &tm);
    SelectObject(m.dc, old);
    DeleteObject(font);

    QImage ref(40, 24, QImage::Format_RGB32);
    ref.fill(Qt::white);
    QFont qf("Noto Sans CJK JP");
    qf.setPixelSize(16);
    qf.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch | QFont::NoFontMerging));
    qf.setKerning(false);
    QPainter p(&ref);
    p.setFont(qf);
    p.setPen(Qt::black);
    p.drawText(QPoint(2, 2 + tm.tmAscent), QString::fromUtf8(text));
    p.end();
    int ink = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool gdi = GetPixel(m.dc, x, y) == 0, qt = (ref.pixel(x, y) & 0xFFFFFF) == 0;
            ASSERT_EQ(gdi, qt) << x << "," << y;
            ink += gdi;
        }
    EXPECT_GT(ink, 40);
}

TEST_F(GdiTest, DrawTextMeasuresAndPlacesLines) {
    MemDC m(120, 60);
    HFONT font = Font(-13, "Arial");
    HGDIOBJ old = SelectObject(m.dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(m.dc, &tm);
    SIZE wide{};
    GetTextExtentPoint32A(m.dc, "a longer line", 13, &wide);

    RECT r{5, 7, 5, 7};
    const char* text = "short\r\na longer line\r\nmid";
    EXPECT_EQ(DrawTextA(m.dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX), 3 * tm.tmHeight);
    EXPECT_EQ(r.right - r.left, wide.cx);
    EXPECT_EQ(r.bottom - r.top, 3 * tm.tmHeight);
    EXPECT_EQ(r.left, 5);

    // Prefixes: "&&" is one ampersand, "&x" is x; DT_NOPREFIX keeps them.
    SIZE amp{};
    GetTextExtentPoint32A(m.dc, "a&b", 3, &amp);
    RECT p{0, 0, 0, 0};
    DrawTextA(m.dc, "a&&b", -1, &p, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(p.right, amp.cx);
    RECT q{0, 0, 0, 0};
    DrawTextA(m.dc, "a&&b", -1, &q, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(q.right, amp.cx);
    // Tabs expand only with DT_EXPANDTABS.
    RECT t1{0, 0, 0, 0}, t2{0, 0, 0, 0};
    DrawTextA(m.dc, "a\tb", -1, &t1, DT_CALCRECT | DT_EXPANDTABS);
    DrawTextA(m.dc, "a\tb", -1, &t2, DT_CALCRECT);
    EXPECT_GE(t1.right, 8 * tm.tmAveCharWidth);
    EXPECT_LT(t2.right, t1.right);

    // Drawing: centred on one line with DT_VCENTER, clipped to the rectangle without DT_NOCLIP.
    PatBlt(m.dc, 0, 0, 120, 60, WHITENESS);
    SetBkMode(m.dc, TRANSPARENT);
    RECT box{10, 10, 110, 50};
    DrawTextA(m.dc, "Mid", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = InkBox(m.dc, 120, 60, RGB(255, 255, 255));
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 60, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 4);
    // DT_VCENTER without DT_SINGLELINE keeps the top.
    PatBlt(m.dc, 0, 0, 120, 60, WHITENESS);
    DrawTextA(m.dc, "Mid", -1, &box, DT_CENTER | DT_VCENTER);
    ink = InkBox(m.dc, 120, 60, RGB(255, 255, 255));
    EXPECT_LT(ink.top, 10 + tm.tmHeight);
    PatBlt(m.dc, 0, 0, 120, 60, WHITENESS);
    RECT tight{10, 10, 20, 50};
    DrawTextA(m.dc, "WWWWWW", -1, &tight, DT_LEFT);
    ink = InkBox(m.dc, 120, 60, RGB(255, 255, 255));
    EXPECT_LE(ink.right, 20);
    PatBlt(m.dc, 0, 0, 120, 60, WHITENESS);
    DrawTextA(m.dc, "WWWWWW", -1, &tight, DT_LEFT | DT_NOCLIP);
    ink = InkBox(m.dc, 120, 60, RGB(255, 255, 255));
    EXPECT_GT(ink.right, 30);
    SelectObject(m.dc, old);
    DeleteObject(font);
}

// Text is laid out as GDI lays it out: the extent of a string is the sum of its characters'
// advances (no kerning), and each glyph lands at the extent of the text before it.
TEST_F(GdiTest, TextIsLaidOutAtTheSumOfItsCharactersAdvances) {
    struct Case {
        const char* face;
        int height;
        const char* text;
    } cases[] = {
        {"Courier New", -11, "clip0001.avi 12s"},
        {"Arial", -13, "Interview take 3"},
        {"Arial", -13, "AVAWAY To Ty"},  // pairs a kerning layout moves together
        {"Arial", -12, "Create a new timeline"},
        {"MS UI Gothic", -12, "無題のタイムライン 1"},
    };
    for (const Case& c : cases) {
        MemDC one(300, 24), each(300, 24);
        HFONT font = Font(c.height, c.face);
        HGDIOBJ old1 = SelectObject(one.dc, font), old2 = SelectObject(each.dc, font);
        std::string text = c.text;
        // The characters of the UTF-8 text: their byte ranges.
        std::vector<std::pair<size_t, size_t>> chars;
        for (size_t i = 0; i < text.size();) {
            size_t n = (text[i] & 0x80) == 0 ? 1 : (text[i] & 0xE0) == 0xC0 ? 2 : (text[i] & 0xF0) == 0xE0 ? 3 : 4;
            chars.emplace_back(i, n);
            i += n;
        }
        SIZE whole{};
        ASSERT_TRUE(GetTextExtentPoint32A(one.dc, text.c_str(), int(text.size()), &whole));
        LONG sum = 0;
        PatBlt(one.dc, 0, 0, 300, 24, WHITENESS);
        PatBlt(each.dc, 0, 0, 300, 24, WHITENESS);
        SetBkMode(one.dc, TRANSPARENT);
        SetBkMode(each.dc, TRANSPARENT);
        TextOutA(one.dc, 3, 4, text.c_str(), int(text.size()));
        for (auto [at, n] : chars) {
            SIZE prefix{}, ch{};
            GetTextExtentPoint32A(each.dc, text.c_str(), int(at), &prefix);
            GetTextExtentPoint32A(each.dc, text.c_str() + at, int(n), &ch);
            EXPECT_EQ(prefix.cx, sum) << c.face << " " << c.text << " at " << at;
            TextOutA(each.dc, 3 + prefix.cx, 4, text.c_str() + at, int(n));
            sum += ch.cx;
        }
        EXPECT_EQ(whole.cx, sum) << c.face << " " << c.text;
        int differ = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 300; ++x)
                differ += GetPixel(one.dc, x, y) != GetPixel(each.dc, x, y);
        EXPECT_EQ(differ, 0) << c.face << " " << c.text;
        SelectObject(one.dc, old1);
        SelectObject(each.dc, old2);
        DeleteObject(font);
    }
}

// DT_END_ELLIPSIS cuts a line too wide for the rectangle and ends it in "..."; DT_CALCRECT moves
// only the right side (and the bottom), whatever the alignment.
TEST_F(GdiTest, DrawTextEndsACutLineInAnEllipsisAndCalcRectKeepsTheLeft) {
    MemDC m(200, 40), expected(200, 40);
    HFONT font = Font(-12, "Arial");
    HGDIOBJ old1 = SelectObject(m.dc, font), old2 = SelectObject(expected.dc, font);
    const std::string name = "Interview with the director, take 3";
    RECT box{4, 4, 104, 24};
    std::string kept;
    // The longest start of the name that fits with the dots.
    for (size_t n = name.size(); n > 0; --n) {
        SIZE e{};
        std::string t = name.substr(0, n) + "...";
        GetTextExtentPoint32A(m.dc, t.c_str(), int(t.size()), &e);
        if (e.cx <= box.right - box.left) {
            kept = t;
            break;
        }
    }
    ASSERT_FALSE(kept.empty());
    for (HDC dc : {m.dc, expected.dc}) {
        PatBlt(dc, 0, 0, 200, 40, WHITENESS);
        SetBkMode(dc, TRANSPARENT);
    }
    DrawTextA(m.dc, name.c_str(), -1, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    TextOutA(expected.dc, box.left, box.top, kept.c_str(), int(kept.size()));
    int differ = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            differ += GetPixel(m.dc, x, y) != GetPixel(expected.dc, x, y);
    EXPECT_EQ(differ, 0);
    // Text that fits is drawn whole.
    for (HDC dc : {m.dc, expected.dc})
        PatBlt(dc, 0, 0, 200, 40, WHITENESS);
    DrawTextA(m.dc, "take 3", -1, &box, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    TextOutA(expected.dc, box.left, box.top, "take 3", 6);
    differ = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            differ += GetPixel(m.dc, x, y) != GetPixel(expected.dc, x, y);
    EXPECT_EQ(differ, 0);

    SIZE e{};
    GetTextExtentPoint32A(m.dc, "take 3", 6, &e);
    TEXTMETRICA tm{};
    GetTextMetricsA(m.dc, &tm);
    for (UINT align : {UINT(DT_LEFT), UINT(DT_CENTER), UINT(DT_RIGHT)}) {
        RECT r{20, 5, 180, 30};
        DrawTextA(m.dc, "take 3", -1, &r, DT_CALCRECT | DT_SINGLELINE | align);
        EXPECT_EQ(r.left, 20) << align;
        EXPECT_EQ(r.top, 5) << align;
        EXPECT_EQ(r.right, 20 + e.cx) << align;
        EXPECT_EQ(r.bottom, 5 + tm.tmHeight) << align;
        RECT two{20, 5, 180, 30};
        DrawTextA(m.dc, "take 3\nlast", -1, &two, DT_CALCRECT | align);
        EXPECT_EQ(two.left, 20) << align;
        EXPECT_EQ(two.right, 20 + e.cx) << align;
        EXPECT_EQ(two.bottom, 5 + 2 * tm.tmHeight) << align;
    }
    SelectObject(m.dc, old1);
    SelectObject(expected.dc, old2);
    DeleteObject(font);
}

TEST_F(GdiTest, ExtTextOutClipsAndFillsItsRectangle) {
    MemDC m(60, 30);
    PatBlt(m.dc, 0, 0, 60, 30, WHITENESS);
    HFONT font = Font(-20, "Arial");
    HGDIOBJ old = SelectObject(m.dc, font);
    SetBkColor(m.dc, RGB(0, 255, 0));
    SetTextColor(m.dc, RGB(255, 0, 0));
    RECT r{5, 5, 25, 25};
    ExtTextOutA(m.dc, 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWW", 4, nullptr);
    EXPECT_EQ(GetPixel(m.dc, 5, 24), RGB(0, 255, 0));
    bool red = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            COLORREF c = GetPixel(m.dc, x, y);
            if (c == RGB(255, 0, 0)) red = true;
            if (x < 5 || x >= 25 || y < 5 || y >= 25) {
                ASSERT_EQ(c, RGB(255, 255, 255)) << x << "," << y;
            }
        }
    EXPECT_TRUE(red);
    // TA_RIGHT | TA_BOTTOM puts the text's box left of and above the reference point.
    PatBlt(m.dc, 0, 0, 60, 30, WHITENESS);
    SetBkMode(m.dc, TRANSPARENT);
    SetTextAlign(m.dc, TA_RIGHT | TA_BOTTOM);
    TextOutA(m.dc, 40, 25, "Ag", 2);
    RECT ink = InkBox(m.dc, 60, 30, RGB(255, 255, 255));
    EXPECT_LE(ink.right, 40);
    EXPECT_LE(ink.bottom, 25);
    EXPECT_GT(ink.right, 30);
    SetTextAlign(m.dc, TA_LEFT | TA_TOP);
    SelectObject(m.dc, old);
    DeleteObject(font);

    int families = 0;
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(m.dc, &all, [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM p) -> int {
        if (std::strcmp(lf->lfFaceName, "Liberation Sans") == 0) ++*reinterpret_cast<int*>(p);
        return type == TRUETYPE_FONTTYPE;
    }, reinterpret_cast<LPARAM>(&families), 0);
    EXPECT_EQ(families, 1);
}

// A text mask as the title renderer makes one: a memory DC compatible with the screen in
// MM_ANISOTROPIC (window extent scale x 100, viewport 100), the text measured with DT_CALCRECT,
// drawn white into a cleared 1-bit bitmap and read back with rows padded to 16 bits.
TEST_F(GdiTest, TextMaskInAnAnisotropicMonoBitmap) {
    const int scale = 2;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    const int size = 24;
    const int height = -((size * GetDeviceCaps(dc, LOGPIXELSX) * 10 + 5) / 720);
    ReleaseDC(nullptr, screen);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, scale * 100, scale * 100, nullptr);
    SetViewportExtEx(dc, 100, 100, nullptr);
    HFONT font = Font(height, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    const char* text = "Tavik";
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
    ASSERT_GT(r.right, 0);
    ASSERT_GT(r.bottom, 0);
    // The bitmap is (width x scale) x (height x scale) with even sizes; by the mapping's formula
    // the text takes 1 / scale of the logical size in pixels, so it lies in the top left part.
    POINT ext{r.right, r.bottom};
    LPtoDP(dc, &ext, 1);
    const int width = r.right + (r.right & 1), height2 = r.bottom + (r.bottom & 1);
    int w = width * scale, h = height2 * scale;
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, mask);
    PatBlt(dc, 0, 0, w * scale, h * scale, BLACKNESS);  // logical units
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
    BITMAP bm{};
    GetObjectA(mask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidthBytes, ((w + 15) / 16) * 2);
    std::vector<unsigned char> bits(size_t(bm.bmWidthBytes) * size_t(h));
    ASSERT_EQ(GetBitmapBits(mask, LONG(bits.size()), bits.data()), LONG(bits.size()));
    int set = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < bm.bmWidthBytes * 8; ++x)
            if (bits[size_t(y) * size_t(bm.bmWidthBytes) + size_t(x / 8)] & (0x80 >> (x % 8))) {
                ++set;
                EXPECT_LT(x, ext.x + 1) << x << "," << y;  // only inside the measured rectangle
                EXPECT_LT(y, ext.y + 1) << x << "," << y;
            }
    EXPECT_GT(set, 30);
    SelectObject(dc, oldBmp);
    SelectObject(dc, oldFont);
    DeleteObject(mask);
    DeleteObject(font);
    DeleteDC(dc);
}

// An "@" face at escapement 2700 writes a column downwards from the reference point, lying to
// its left, with the CJK characters upright: the same glyph as the horizontal face draws.
TEST_F(GdiTest, VerticalFaceDrawsUprightColumns) {
    MemDC m(60, 80);
    PatBlt(m.dc, 0, 0, 60, 80, WHITENESS);
    SetBkMode(m.dc, TRANSPARENT);
    HFONT vertical = Font(-20, "@ＭＳ ゴシック", SHIFTJIS_CHARSET, 0, 2700);
    HGDIOBJ old = SelectObject(m.dc, vertical);
    const char* text = "縦書";
    TextOutA(m.dc, 40, 5, text, int(std::strlen(text)));
    RECT ink = InkBox(m.dc, 60, 80, RGB(255, 255, 255));
    EXPECT_LE(ink.right, 41);
    EXPECT_GE(ink.top, 5);
    EXPECT_GT(ink.bottom - ink.top, 30);  // two characters down the column
    EXPECT_LE(ink.right - ink.left, 22);  // one character across
    // A character upright: its pixels equal the horizontal face's drawing of it (up to a pixel
    // of placement from turning the cell).
    const char* first = "縦";
    PatBlt(m.dc, 0, 0, 60, 80, WHITENESS);
    TextOutA(m.dc, 40, 5, first, int(std::strlen(first)));
    ink = InkBox(m.dc, 60, 80, RGB(255, 255, 255));
    MemDC h(60, 80);
    PatBlt(h.dc, 0, 0, 60, 80, WHITENESS);
    SetBkMode(h.dc, TRANSPARENT);
    HFONT horizontal = Font(-20, "ＭＳ ゴシック", SHIFTJIS_CHARSET);
    HGDIOBJ oldH = SelectObject(h.dc, horizontal);
    TextOutA(h.dc, 0, 0, first, int(std::strlen(first)));
    RECT one = InkBox(h.dc, 60, 80, RGB(255, 255, 255));
    EXPECT_EQ(one.right - one.left, ink.right - ink.left);
    EXPECT_EQ(one.bottom - one.top, ink.bottom - ink.top);
    int same = 0, total = 0;
    for (int y = one.top; y < one.bottom; ++y)
        for (int x = one.left; x < one.right; ++x) {
            const bool a = GetPixel(h.dc, x, y) == 0;
            const bool b = GetPixel(m.dc, ink.left + (x - one.left), ink.top + (y - one.top)) == 0;
            total += a;
            same += a == b && a;
        }
    EXPECT_GT(same * 10, total * 9);
    SelectObject(h.dc, oldH);
    SelectObject(m.dc, old);
    DeleteObject(horizontal);
    DeleteObject(vertical);
}

// The enumeration names each face with its script; the Japanese faces that the face map serves are
// listed under their own (multibyte) names, Japanese first, and draw Japanese glyphs.
TEST_F(GdiTest, EnumerationListsTheJapaneseFacesWithTheirScripts) {
    MemDC m(40, 40);
    struct Entry {
        std::string face, script;
        int charset;
    };
    std::vector<Entry> entries;
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(m.dc, &all, [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM p) -> int {
        const auto* elf = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
        reinterpret_cast<std::vector<Entry>*>(p)->push_back(
            {lf->lfFaceName, reinterpret_cast<const char*>(elf->elfScript), lf->lfCharSet});
        return 1;
    }, reinterpret_cast<LPARAM>(&entries), 0);
    auto of = [&](const std::string& face) {
        std::vector<Entry> found;
        for (const Entry& e : entries)
            if (e.face == face) found.push_back(e);
        return found;
    };
    const auto gothic = of("ＭＳ Ｐゴシック");
    ASSERT_EQ(gothic.size(), 2u);
    EXPECT_EQ(gothic[0].charset, SHIFTJIS_CHARSET);
    EXPECT_EQ(gothic[0].script, "Japanese");
    EXPECT_EQ(gothic[1].charset, ANSI_CHARSET);
    EXPECT_EQ(gothic[1].script, "Western");
    EXPECT_GE(static_cast<unsigned char>(gothic[0].face[0]), 0x80);
    EXPECT_EQ(of("@ＭＳ Ｐゴシック").size(), 2u) << "the vertical form";
    const auto arial = of("Arial");
    ASSERT_EQ(arial.size(), 1u);
    EXPECT_EQ(arial[0].script, "Western");

    // Two different characters give two different pictures (a missing glyph draws one box for both).
    HFONT font = Font(-30, "ＭＳ Ｐゴシック", SHIFTJIS_CHARSET);
    HGDIOBJ old = SelectObject(m.dc, font);
    auto picture = [&](const char* text) {
        PatBlt(m.dc, 0, 0, 40, 40, WHITENESS);
        TextOutA(m.dc, 2, 2, text, int(std::strlen(text)));
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) pixels.push_back(GetPixel(m.dc, x, y));
        return pixels;
    };
    const auto sun = picture("日");
    const auto book = picture("本");
    const RECT ink = InkBox(m.dc, 40, 40, RGB(255, 255, 255));
    EXPECT_GT(ink.right - ink.left, 10);
    EXPECT_NE(sun, book);
    SelectObject(m.dc, old);
    DeleteObject(font);
}

// Japanese text in a Latin face (a menu or dialog in the system's font) is drawn and measured
// with the Japanese face for the characters the Latin face has none of, as the system's font
// link does: two different characters never come out as the same empty box.
TEST_F(GdiTest, CharactersALatinFaceLacksComeFromTheLinkedJapaneseFace) {
    auto ink = [](const char* face, const char* text, SIZE& extent) {
        MemDC m(60, 24);
        PatBlt(m.dc, 0, 0, 60, 24, WHITENESS);
        HFONT font = Font(-16, face);
        HGDIOBJ old = SelectObject(m.dc, font);
        SetBkMode(m.dc, TRANSPARENT);
        TextOutA(m.dc, 2, 2, text, int(std::strlen(text)));
        GetTextExtentPoint32A(m.dc, text, int(std::strlen(text)), &extent);
        std::vector<bool> out;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 60; ++x) out.push_back(GetPixel(m.dc, x, y) == 0);
        SelectObject(m.dc, old);
        DeleteObject(font);
        return out;
    };
    SIZE open{}, close{}, japanese{}, latin{};
    const std::vector<bool> a = ink("Arial", "開", open), b = ink("Arial", "閉", close);
    ink("ＭＳ ゴシック", "開", japanese);
    EXPECT_NE(a, b) << "both drawn as the same glyph";
    EXPECT_GT(std::count(a.begin(), a.end(), true), 30);
    // The Japanese character's advance is the Japanese face's; the Latin text keeps its own.
    EXPECT_EQ(open.cx, japanese.cx);
    EXPECT_EQ(open.cx, 16);
    ink("Arial", "File", latin);
    SIZE mixed{};
    ink("Arial", "File開", mixed);
    EXPECT_EQ(mixed.cx, latin.cx + open.cx);
}
