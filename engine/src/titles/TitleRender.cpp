// Title objects as raster elements: the shape drawn as a mask, the raster library's face, edge
// and shadow layers of the object's style, mixed into one element.
#include "TitleObj.h"
#include "TitleText.h"

#include <kvtx32.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Frees what a render holds when it returns.
struct RenderResources {
    IMGIMAGE* loaded = nullptr;
    IMGIMAGE* stretched = nullptr;
    MYBMP* mask = nullptr;
    QMR_RASTER* raster = nullptr;
    ~RenderResources()
    {
        // Each pointer starts null and is set as the render proceeds, so an early return arrives
        // here with some of them never set.
        DestroyRaster(raster);
        MyBmpFree(mask);
        IMG_Destroy(stretched);
        IMG_Destroy(loaded);
    }
};

}  // namespace

void CTextObj::SetOpacities(QMR_RASTER* pRaster) const
{
    // Percent becomes the layers' scale, where 4096 is 100: 50 gives 2048, and 33 gives 1351 with
    // the fraction dropped. The product is 64-bit because a LONG above 524287 times 4096 would
    // overflow.
    const auto opacity = [](LONG percent) { return static_cast<LONG>(static_cast<LONGLONG>(percent) * 4096 / 100); };
    if (pRaster->face)
        pRaster->face->opacity = opacity(m_nFaceOpacity);
    if (pRaster->edge)
        pRaster->edge->opacity = opacity(m_nEdgeOpacity);
    if (pRaster->shadow)
        pRaster->shadow->opacity = opacity(m_nShadowOpacity);
}

namespace titletext {

LOGFONT MakeLogFont(const CTextObj& obj, int nLogPixelsX)
{
    // Zeroing leaves lfWidth at 0, so GDI picks the face's natural width until Render sets one. It
    // also supplies the terminator that strncpy omits when a name fills its 31 characters.
    LOGFONT lf{};
    lf.lfHeight = obj.GetFontHeight(nLogPixelsX);
    lf.lfEscapement = lf.lfOrientation = obj.GetFontEscapement();
    lf.lfWeight = obj.m_nWeight;
    lf.lfItalic = BYTE(obj.m_nItalic & 0xFF);
    lf.lfCharSet = obj.m_nCharSet;
    std::strncpy(lf.lfFaceName, obj.m_strFaceName, LF_FACESIZE - 1);
    return lf;
}

Lines MeasureLines(CDC& dc, const CString& text, BOOL bKeepLastEmpty)
{
    // The first pass finds lines.total at 0, so one line is stored even for an empty text; Render
    // divides by the count and relies on that. A text of A, CR LF, B, CR LF gives A and B, and its
    // empty third line is dropped unless bKeepLastEmpty.
    Lines lines;
    const char* s = text;
    const char* end = s + text.GetLength();
    for (;;) {
        const char* eol = std::strstr(s, "\r\n");
        if (eol == nullptr || eol > end)
            eol = end;
        CString line(s, int(eol - s));
        const bool last = eol == end;
        if (!(last && line.IsEmpty() && lines.total > 0 && !bKeepLastEmpty)) {
            RECT r{0, 0, 0, 0};
            dc.DrawText(line.IsEmpty() ? CString(" ") : line, &r, DT_CALCRECT | DT_NOPREFIX);
            const SIZE size{r.right - r.left, r.bottom - r.top};
            lines.text.push_back(line);
            lines.size.push_back(size);
            lines.widest = std::max(lines.widest, size.cx);
            lines.total += size.cy;
        }
        if (last)
            break;
        s = eol + 2;
    }
    return lines;
}

BOOL MakeMaskDC(CDC& dc, LONG nScale)
{
    if (nScale < 1 || nScale > kMaxMaskScale || !dc.CreateCompatibleDC(nullptr))
        return FALSE;
    // A logical unit is a frame pixel and the mask scale times finer: device = logical x scale.
    dc.SetMapMode(MM_ANISOTROPIC);
    // GDI ignores the extents in MM_TEXT, the mode of a new DC, so the map mode has to be set
    // first. With a scale of 4, 100 logical units span 400 device pixels.
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(int(nScale * 100), int(nScale * 100));
    return TRUE;
}

BOOL MaskSurface::Make(LONG nWidth, LONG nHeight)
{
    // The product has its own limit, taken in 64 bits: 65536 by 4096 just passes, 65536 by 4097
    // does not.
    if (nWidth < 1 || nHeight < 1 || nWidth > 65536 || nHeight > 65536 ||
        static_cast<long long>(nWidth) * nHeight > kMaxMaskPixels)
        return FALSE;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = nWidth;
    // The negative height puts row 0 first in memory, and 32-bit rows carry no padding. So row y
    // starts at pixels + y * width, which ToMask relies on.
    bi.bmiHeader.biHeight = -nHeight;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (!bitmap.Attach(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)) || bits == nullptr)
        return FALSE;
    pixels = static_cast<DWORD*>(bits);
    width = nWidth;
    height = nHeight;
    std::memset(pixels, 0, size_t(width) * size_t(height) * 4);
    return TRUE;
}

void MaskSurface::ToMask(MaskBits* pOut) const
{
    pOut->bytesPerRow = MaskRowBytes(width);
    pOut->bits.assign(size_t(pOut->bytesPerRow) * size_t(height), 0);
    for (LONG y = 0; y < height; ++y) {
        const DWORD* src = pixels + size_t(y) * size_t(width);
        BYTE* dst = pOut->bits.data() + size_t(y) * size_t(pOut->bytesPerRow);
        // The top byte of a pixel is ignored, as it carries no colour in a BI_RGB bitmap. The
        // leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
        for (LONG x = 0; x < width; ++x)
            if (src[x] & 0xFFFFFF)
                dst[x >> 3] |= BYTE(0x80 >> (x & 7));
    }
}

}  // namespace titletext

namespace {

// a x b when it fits an int, else 0 (a size no bitmap can have).
LONG ScaledSize(LONG a, LONG b)
{
    const long long product = static_cast<long long>(a) * b;
    return product > 0 && product <= INT_MAX ? LONG(product) : 0;
}

}  // namespace

// Measures the text, draws it white on black at m_nScale times the frame's resolution, and hands
// the bits to the raster library together with that scale. m_nLineSize, m_nWidth and m_nHeight are
// updated before the element's size is checked, so they can change even when null is returned. The
// frame width matters only for the even start.
QMR_ELEMENT* CTextObj::Render(int nFrameWidth, int, BOOL b169)
{
    using namespace titletext;
    RelinkStyle();
    // A scale from a damaged file gives no mask.
    CDC dc;
    if (!MakeMaskDC(dc, m_nScale))
        return nullptr;

    // The font, and again narrowed (or, turned, flattened) to the frame's pixels.
    const BOOL bPal = KvtGetAdjustment(1) == 1;
    LONG num = 1, den = 1;
    SquareToFrameFactor(bPal, b169, &num, &den);
    LOGFONT lf = MakeLogFont(*this, dc.GetDeviceCaps(LOGPIXELSX));
    CFont square;
    if (!square.CreateFontIndirect(&lf))
        return nullptr;
    CFont* old = dc.SelectObject(&square);
    TEXTMETRIC tm{};
    // The metrics must be read while the square font is selected, since the narrowed font is
    // derived from them. With a factor of 8/9, an average width of 20 becomes 17.
    dc.GetTextMetrics(&tm);
    const BOOL bVertical = IsVerticalFont();
    if (bVertical) {
        // Turned text runs down the frame, so the characters' height lies across it and takes the
        // factor, while their width is pinned to the measured average. A positive lfHeight means
        // cell height, which is what tmHeight holds.
        lf.lfHeight = LONG(static_cast<long long>(tm.tmHeight) * num / den);
        lf.lfWidth = tm.tmAveCharWidth;
    } else {
        lf.lfWidth = LONG(static_cast<long long>(tm.tmAveCharWidth) * num / den);
    }
    CFont font;
    if (!font.CreateFontIndirect(&lf)) {
        // A font should not be deleted while a DC holds it, and both fonts are destroyed before
        // dc, being declared after it. So each exit from here on puts the old font back.
        dc.SelectObject(old);
        return nullptr;
    }
    dc.SelectObject(&font);

    const Lines lines = MeasureLines(dc, m_strText, FALSE);
    const int n = lines.Count();
    LONG width = lines.widest, height = lines.total;
    m_nLineSize = lines.LastHeight();
    if (bVertical) {
        height = lines.widest;
        width = lines.total;
        // The columns share the average thickness, rounded down: three lines totalling 100 give
        // 33. MeasureLines returns at least one line, so n is not 0.
        m_nLineSize = lines.total / n;
    }
    height += height & 1;
    width += width & 1;
    // The width is even by now. In a frame of 720, a width of 102 would start at 309, so it grows
    // to 104 and starts at 308. A text wider than the frame can give a remainder of -1, hence the
    // test against 0 rather than 1.
    if ((nFrameWidth - width) / 2 % 2 != 0)
        width += 2;  // a centred object starts on an even pixel
    m_nWidth = width;
    m_nHeight = height;
    if (static_cast<long long>(width) * height > kMaxElementPixels) {
        dc.SelectObject(old);
        return nullptr;
    }

    const LONG maskWidth = ScaledSize(width, m_nScale), maskHeight = ScaledSize(height, m_nScale);
    MaskSurface surface;
    if (!surface.Make(maskWidth, maskHeight)) {
        dc.SelectObject(old);
        return nullptr;
    }
    CBitmap* oldBitmap = dc.SelectObject(&surface.bitmap);
    // The mask is drawn at its own origin: the object's place in the frame (which a damaged
    // project may put anywhere) is the element's business, not the drawing's.
    RECT rect{0, 0, width, height};
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    if (m_nBox) {
        dc.FillSolidRect(&rect, RGB(255, 255, 255));
    } else if (bVertical) {
        // Columns from right to left; a turned line lies left of its starting point.
        for (int i = 0; i < n; ++i) {
            const LONG length = lines.size[size_t(i)].cx;
            LONG top = rect.top;
            if (m_nAlignment == 1)
                top += (height - length) / 2;
            else if (m_nAlignment == 2)
                top += height - length;
            // With three lines of 40 in a width of 120, the first rectangle starts at 120 and its
            // glyphs fall in 80 to 120. They lie outside their rectangle, so DT_NOCLIP is
            // required.
            RECT column{rect.left + m_nLineSize * (n - i), top, rect.left + m_nLineSize * (n - i + 1), rect.bottom};
            dc.DrawText(lines.text[size_t(i)], &column, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS | DT_VCENTER);
        }
    } else {
        const UINT align = m_nAlignment == 1 ? DT_CENTER : m_nAlignment == 2 ? DT_RIGHT : DT_LEFT;
        dc.DrawText(m_strText, &rect,
                    align | (n == 1 ? DT_VCENTER : 0) | DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
    }
    dc.SelectObject(oldBitmap);
    dc.SelectObject(old);

    MaskBits bits;
    surface.ToMask(&bits);
    const QMR_MASK mask{QMR_MASK_BITS, bits.bits.data(), bits.bytesPerRow, maskWidth, maskHeight, m_nScale};
    QMR_RASTER* raster = CreateRaster(&mask, &m_style);
    if (raster == nullptr)
        return nullptr;
    SetOpacities(raster);
    QMR_ELEMENT* element = MixRaster(raster);
    DestroyRaster(raster);
    return element;
}

// The alpha plane is left as it is, so a second call on the same element would blend the colour in
// again.
void CTextObj::BlendOnColour(QMR_ELEMENT* pElement, COLORREF colour)
{
    if (pElement == nullptr || pElement->alpha == nullptr || pElement->color == nullptr)
        return;
    const int back[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};  // b, g, r
    const MYBMP* alpha = pElement->alpha;
    MYBMP* color = pElement->color;
    const LONG width = std::min(alpha->width, color->width);
    const LONG height = std::min(alpha->height, color->height);
    for (LONG y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const WORD*>(alpha->pixels + size_t(y) * alpha->bytesPerRow);
        BYTE* p = color->pixels + size_t(y) * color->bytesPerRow;
        for (LONG x = 0; x < width; ++x, p += 4) {
            const int w = a[x];
            // The weight runs from 0 to 4096: a colour byte of 200 at weight 1024 over a
            // background of 40 gives 80. The fourth byte is not touched.
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE((p[c] * w + back[c] * (4096 - w)) / 4096);
        }
    }
}

QMR_ELEMENT* CAlphaBitmapObj::Render(int, int, BOOL b169)
{
    if (m_strText.IsEmpty()) {
        m_rcBounds = RECT{0, 0, 0, 0};
        return nullptr;
    }
    RenderResources r;
    const IMGIMAGE* loaded = GetImage(&r.loaded);
    if (loaded == nullptr)
        return nullptr;
    const BOOL bPal = KvtGetAdjustment(1) == 1;
    const LONG height = loaded->height;
    // Clearing the low bit rounds down to even, where text rounds up. An aspect-scaled width of
    // 355 becomes 354, and a picture 355 wide then goes through the stretch below.
    const LONG width = ScaleWidthForAspect(loaded->width, height, bPal, b169) & ~1;
    m_nHeight = height;
    m_nWidth = width;
    if (static_cast<long long>(width) * height > titletext::kMaxElementPixels)
        return nullptr;  // larger than any element: not stretched only to be refused
    // A picture that keeps its size is used as it is. One narrowed to nothing (a width of 1) or
    // stretched past the library's cap gives no element.
    const IMGIMAGE* image = loaded;
    if (width != loaded->width) {
        r.stretched = IMG_Create();
        if (r.stretched == nullptr || !IMG_SetSize(r.stretched, width, height) ||
            !IMG_StretchARGB(r.stretched, loaded))
            return nullptr;
        image = r.stretched;
    }

    RelinkStyle();
    m_facePart.emboss = nullptr;  // images are not embossed

    r.mask = MyBmpAlloc(width, height, 16, MYBMP_PWRW, 0);
    if (r.mask == nullptr)
        return nullptr;
    for (LONG y = 0; y < height; ++y) {
        const BYTE* src = image->pixels + size_t(y) * image->bytesPerRow;
        auto* dst = reinterpret_cast<WORD*>(r.mask->pixels + size_t(y) * r.mask->bytesPerRow);
        for (LONG x = 0; x < width; ++x) {
            const BYTE alpha = src[x * 4 + 3];
            // The added 1 lets 255 reach the full 4096; 128 gives 2064. Zero is a case of its own,
            // as the formula would turn it into 16 and leave a faint haze where the picture is
            // clear.
            dst[x] = alpha == 0 ? 0 : WORD((alpha + 1) * 16);
        }
    }

    const QMR_MASK mask{QMR_MASK_ALPHA, r.mask->pixels, r.mask->bytesPerRow, width, height, 1};
    r.raster = CreateRaster(&mask, &m_style);
    if (r.raster == nullptr || r.raster->face == nullptr || r.raster->face->color == nullptr)
        return nullptr;
    SetOpacities(r.raster);

    // The face takes the picture's own colours; where the face reaches past the picture (an
    // offset layer) it is black.
    const QMR_LAYER* face = r.raster->face;
    MYBMP* color = face->color;
    for (LONG row = 0; row < color->height; ++row) {
        BYTE* dst = color->pixels + size_t(row) * color->bytesPerRow;
        // Layer positions are relative to the picture: with face->x at -3, columns 0 to 2 lie
        // outside it and column 3 takes the picture's column 0.
        const LONG y = face->y + row;
        for (LONG col = 0; col < color->width; ++col, dst += 4) {
            const LONG x = face->x + col;
            if (x >= 0 && x < width && y >= 0 && y < height) {
                const BYTE* src = image->pixels + size_t(y) * image->bytesPerRow + size_t(x) * 4;
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            } else {
                dst[0] = dst[1] = dst[2] = 0;
            }
            dst[3] = 0;
        }
    }
    return MixRaster(r.raster);
}
