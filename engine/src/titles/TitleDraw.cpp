// Title objects on the title editor's canvas and as the small style samples of its dialogs.
#include "MediaUtil.h"
#include "TitleObj.h"
#include "TitleText.h"

#include <kvtx32.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Lets ElementPtr give its element back through ElementFree on every return path. A unique_ptr
// does not call its deleter for null, so it can hold a null result from MixRaster as well.
struct ElementDeleter {
    void operator()(QMR_ELEMENT* e) const { ElementFree(e); }
};
using ElementPtr = std::unique_ptr<QMR_ELEMENT, ElementDeleter>;

struct BmpDeleter {
    void operator()(MYBMP* b) const { MyBmpFree(b); }
};

struct ImageDeleter {
    void operator()(IMGIMAGE* i) const { IMG_Destroy(i); }
};

// The header of a 32-bit top-down bitmap of width x height.
BITMAPINFO TopDown32(LONG width, LONG height)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative biHeight tells GDI that the first row in memory is the top one; a positive height
    // would draw the picture upside down. Rows of 32-bit pixels need no padding, so the packed
    // buffer from BlendOnBackground fits this header as it is.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// The image's pixels blended on a colour (0x00BBGGRR) by their alpha, with alpha 0.
std::vector<BYTE> BlendOnBackground(const IMGIMAGE& image, COLORREF background)
{
    // COLORREF has red in its lowest byte while the pixels run blue, green, red, so blue is taken
    // out first and the index c means the same channel in back, src and dst.
    const int back[3] = {int((background >> 16) & 0xFF), int((background >> 8) & 0xFF), int(background & 0xFF)};
    std::vector<BYTE> pixels(size_t(image.width) * size_t(image.height) * 4);
    BYTE* dst = pixels.data();
    for (LONG y = 0; y < image.height; ++y) {
        // Source rows are found through bytesPerRow, which may be more than width * 4; the
        // destination is packed and simply runs on.
        const BYTE* src = image.pixels + size_t(y) * size_t(image.bytesPerRow);
        for (LONG x = 0; x < image.width; ++x, src += 4, dst += 4) {
            const int alpha = src[3];
            // Alpha 255 gives the picture's own value and alpha 0 the background's. With alpha
            // 128, src 200 and back 100 the result is 128 * 100 / 255 + 100 = 150. The difference
            // can be negative, hence the int arithmetic.
            for (int c = 0; c < 3; ++c)
                dst[c] = BYTE(alpha * (src[c] - back[c]) / 255 + back[c]);
            dst[3] = 0;
        }
    }
    return pixels;
}

// A memory DC compatible with pDC with the bitmap selected; the destructor puts the DC's own back.
struct BitmapDC {
    CDC dc;
    CBitmap* old = nullptr;
    BitmapDC(CDC* pDC, CBitmap* pBitmap)
    {
        // old becomes non-null only when both the DC and the selection succeeded, which is what
        // Ready() reports. GDI allows a bitmap in one DC at a time, so one still selected
        // elsewhere leaves this object not ready.
        if (pBitmap != nullptr && dc.CreateCompatibleDC(pDC))
            old = dc.SelectObject(pBitmap);
    }
    ~BitmapDC()
    {
        if (old != nullptr)
            dc.SelectObject(old);
    }
    bool Ready() const { return old != nullptr; }
};

}  // namespace

// ---- CTextObj ----

void CTextObj::Draw(CDC* pDC, BOOL bMeasureOnly, BOOL b169, COLORREF)
{
    using namespace titletext;
    if (pDC == nullptr)
        return;
    const LOGFONT lf = MakeLogFont(*this, pDC->GetDeviceCaps(LOGPIXELSX));
    CFont font;
    if (!font.CreateFontIndirect(&lf))
        return;
    CFont* old = pDC->SelectObject(&font);
    const Lines lines = MeasureLines(*pDC, m_strText, bMeasureOnly);
    const int n = lines.Count();
    RECT rect{m_nLeft, m_nTop, m_nLeft + lines.widest, m_nTop + lines.total};
    const BOOL bVertical = IsVerticalFont();
    const BOOL bPal = KvtGetAdjustment(1) == 1;
    LONG toFrameNum = 1, toFrameDen = 1, toSquareNum = 1, toSquareDen = 1;
    // Only the vertical branch uses these factors; horizontal text keeps its measured size.
    SquareToFrameFactor(bPal, b169, &toFrameNum, &toFrameDen);
    FrameToSquareFactor(bPal, b169, &toSquareNum, &toSquareDen);
    m_nLineSize = lines.LastHeight();
    if (bVertical) {
        // Turned text has its line height along x and its length along y, so the two are scaled by
        // opposite factors. For PAL 4:3 and two lines of 80 in total, a column is 40 * 540 / 576 =
        // 37 wide, and a length of 100 becomes 100 * 1067 / 1000 = 106.
        m_nLineSize = LONG(static_cast<long long>(lines.total / n) * toFrameNum / toFrameDen);
        rect = RotateRect(rect.left, rect.top, rect.right, rect.bottom);
        rect.right = rect.left + m_nLineSize * n;
        rect.bottom = rect.top + LONG(static_cast<long long>(rect.bottom - rect.top) * toSquareNum / toSquareDen);
    }
    // The bounds are stored when only measuring too, so a caller can learn the size without
    // drawing.
    m_rcBounds = rect;
    if (!bMeasureOnly) {
        // The solid face colour is used even when the gradient is switched on; gradient, emboss,
        // edge and shadow are not drawn here.
        const COLORREF colour = COLORREF(m_faceSolidFill[1]);
        pDC->SetTextColor(colour);
        const int oldMode = pDC->SetBkMode(TRANSPARENT);
        const LONG height = rect.bottom - rect.top;
        if (m_nBox) {
            pDC->FillSolidRect(&rect, colour);
        } else if (bVertical) {
            for (int i = 0; i < n; ++i) {
                const LONG length =
                    LONG(static_cast<long long>(lines.size[size_t(i)].cx) * toSquareNum / toSquareDen);
                // A line shorter than the column is moved down: with height 200 and length 120,
                // alignment 1 adds 40 and alignment 2 adds 80.
                LONG top = rect.top;
                if (m_nAlignment == 1)
                    top += (height - length) / 2;
                else if (m_nAlignment == 2)
                    top += height - length;
                // Lines run from right to left, each one m_nLineSize further left than the line
                // before.
                RECT column{rect.left + m_nLineSize * (n - i), top, rect.left + m_nLineSize * (n - i + 1),
                            rect.bottom};
                pDC->DrawText(lines.text[size_t(i)], &column, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS | DT_VCENTER);
            }
        } else {
            const UINT align = m_nAlignment == 1 ? DT_CENTER : m_nAlignment == 2 ? DT_RIGHT : DT_LEFT;
            pDC->DrawText(m_strText, &rect, align | (n == 1 ? DT_VCENTER : 0) | DT_NOPREFIX | DT_EXPANDTABS);
        }
        pDC->SetBkMode(oldMode);
    }
    // The font must leave the DC before the CFont is destroyed at the end of the method.
    pDC->SelectObject(old);
}

// Copies a colour picture into pBitmap, stretched to nWidth x nHeight. Nothing is drawn while
// pBitmap is selected into another DC. StretchDIBits is told no row stride, so the rows of pColour
// must be packed 32-bit pixels.
void CTextObj::DrawElement(CDC* pDC, int nWidth, int nHeight, CBitmap* pBitmap, const MYBMP* pColour)
{
    if (pColour == nullptr)
        return;
    BitmapDC target(pDC, pBitmap);
    if (!target.Ready())
        return;
    const BITMAPINFO bi = TopDown32(pColour->width, pColour->height);
    ::StretchDIBits(target.dc.m_hDC, 0, 0, nWidth, nHeight, 0, 0, pColour->width, pColour->height, pColour->pixels, &bi,
                            DIB_RGB_COLORS, SRCCOPY);
}

void CTextObj::DrawFill(const LONG* pFill, CDC* pDC, int nWidth, int nHeight, CBitmap* pBitmap)
{
    if (pFill == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const LONG rowBytes = titletext::MaskRowBytes(nWidth);
    // A mask with every bit set lets the fill cover the whole rectangle, so the sample takes the
    // same raster steps as a letter would. The buffer must outlive CreateRaster, since the mask
    // only points to it.
    const std::vector<BYTE> ones(size_t(rowBytes) * size_t(nHeight), 0xFF);
    const QMR_MASK mask{QMR_MASK_BITS, ones.data(), rowBytes, nWidth, nHeight, 1};
    const QMR_FACEPART face{pFill, nullptr};
    const QMR_STYLE style{&face, nullptr, nullptr};
    QMR_RASTER* raster = CreateRaster(&mask, &style);
    if (raster == nullptr)
        return;
    if (raster->face != nullptr)
        raster->face->opacity = QMR_OPAQUE;
    ElementPtr element(MixRaster(raster));
    // The raster is released before the result is tested, so it is freed whether or not the mix
    // succeeded.
    DestroyRaster(raster);
    if (element != nullptr)
        DrawElement(pDC, nWidth, nHeight, pBitmap, element->color);
}

void CTextObj::DrawPreview(CDC* pDC, int nWidth, int nHeight, CBitmap* pBitmap)
{
    using namespace titletext;
    // m_style holds pointers into this object, so they are set again from the flags before
    // CreateRaster reads them.
    RelinkStyle();
    if (nWidth < 1 || nHeight < 1)
        return;
    CDC dc;
    if (!MakeMaskDC(dc, m_nScale))
        return;
    LOGFONT lf = MakeLogFont(*this, dc.GetDeviceCaps(LOGPIXELSX));
    // The letter's size follows the sample and not m_nSize. A negative lfHeight asks for a
    // character height rather than a cell height.
    lf.lfHeight = -nHeight;
    CFont font;
    if (!font.CreateFontIndirect(&lf))
        return;
    CFont* old = dc.SelectObject(&font);
    const CString letter("A");
    RECT measured{0, 0, 0, 0};
    dc.DrawText(letter, &measured, DT_CALCRECT | DT_NOPREFIX);
    const LONG w = measured.right - measured.left, h = measured.bottom - measured.top;
    // Centres the measured box: a letter 24 wide in a sample 40 wide runs from 8 to 32.
    RECT rect{(nWidth - w) / 2, (nHeight - h) / 2, (nWidth - w) / 2 + w, (nHeight - h) / 2 + h};

    const long long maskWidth = static_cast<long long>(nWidth) * m_nScale;
    const long long maskHeight = static_cast<long long>(nHeight) * m_nScale;
    // The products are formed in 64 bits and refused when they no longer fit a LONG. At the
    // default scale of 4 a 40 x 30 sample needs a 160 x 120 mask.
    if (maskWidth > 0x7FFFFFFF || maskHeight > 0x7FFFFFFF) {
        dc.SelectObject(old);
        return;
    }
    MaskSurface surface;
    if (!surface.Make(LONG(maskWidth), LONG(maskHeight))) {
        dc.SelectObject(old);
        return;
    }
    CBitmap* oldBitmap = dc.SelectObject(&surface.bitmap);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(letter, &rect, DT_CENTER | DT_VCENTER | DT_NOCLIP);
    // surface and font are destroyed before dc, and GDI objects must not be deleted while
    // selected, so both are taken out here.
    dc.SelectObject(oldBitmap);
    dc.SelectObject(old);

    MaskBits bits;
    surface.ToMask(&bits);
    const QMR_MASK mask{QMR_MASK_BITS, bits.bits.data(), bits.bytesPerRow, LONG(maskWidth), LONG(maskHeight),
                        m_nScale};
    QMR_RASTER* raster = CreateRaster(&mask, &m_style);
    if (raster == nullptr)
        return;
    SetOpacities(raster);
    ElementPtr element(MixRaster(raster));
    DestroyRaster(raster);
    if (element == nullptr)
        return;
    // DrawElement copies with SRCCOPY, which ignores alpha, so the blending on the dialog colour
    // has to happen first.
    BlendOnColour(element.get(), GetSysColor(COLOR_BTNFACE));
    if (element->width == nWidth && element->height == nHeight) {
        DrawElement(pDC, nWidth, nHeight, pBitmap, element->color);
        return;
    }
    std::unique_ptr<MYBMP, BmpDeleter> resized(MyBmpAlloc(nWidth, nHeight, 32, MYBMP_RGBQ, 0));
    if (resized == nullptr)
        return;
    const RECT dstRect{0, 0, nWidth, nHeight};
    const RECT srcRect{0, 0, element->color->width, element->color->height};
    ResizeBilinear(resized->pixels, element->color->pixels, dstRect, srcRect, resized->bytesPerRow, 4);
    DrawElement(pDC, nWidth, nHeight, pBitmap, resized.get());
}

// ---- CAlphaBitmapObj ----

void CAlphaBitmapObj::Draw(CDC* pDC, BOOL bMeasureOnly, BOOL b169, COLORREF crBackground)
{
    if (m_strText.IsEmpty()) {
        // An object without a path takes up no room. A picture that fails to load further down
        // leaves the earlier bounds as they were.
        m_rcBounds = RECT{0, 0, 0, 0};
        return;
    }
    if (pDC == nullptr)
        return;
    const BOOL bPal = KvtGetAdjustment(1) == 1;
    // The height is kept and only the width is corrected: a 400 x 300 picture in PAL 4:3 gets 400
    // * 540 / 576 = 375.
    const auto boundsOf = [&](const IMGIMAGE& image) {
        const LONG width = ScaleWidthForAspect(image.width, image.height, bPal, b169);
        return RECT{m_nLeft, m_nTop, m_nLeft + width, m_nTop + image.height};
    };
    // The cached bitmap was already blended on the background of the call that built it, so
    // crBackground is not read on this path.
    if (m_bCache && m_pCachedImage != nullptr && m_pCachedBitmap != nullptr && !bMeasureOnly) {
        m_rcBounds = boundsOf(*m_pCachedImage);
        BitmapDC cached(pDC, m_pCachedBitmap);
        if (!cached.Ready())
            return;
        const int oldMode = pDC->SetStretchBltMode(HALFTONE);
        pDC->StretchBlt(m_rcBounds.left, m_rcBounds.top, m_rcBounds.right - m_rcBounds.left,
                        m_rcBounds.bottom - m_rcBounds.top, &cached.dc, 0, 0, m_pCachedImage->width,
                        m_pCachedImage->height, SRCCOPY);
        pDC->SetStretchBltMode(oldMode);
        return;
    }
    IMGIMAGE* owned = nullptr;
    const IMGIMAGE* image = GetImage(&owned);
    // owned is set only when the picture is not cached; for a cached one it stays null and nothing
    // is destroyed here.
    const std::unique_ptr<IMGIMAGE, ImageDeleter> release(owned);
    if (image == nullptr)
        return;
    m_rcBounds = boundsOf(*image);
    if (bMeasureOnly)
        return;
    const std::vector<BYTE> pixels = BlendOnBackground(*image, crBackground);
    const BITMAPINFO bi = TopDown32(image->width, image->height);
    const RECT& r = m_rcBounds;
    const int oldMode = pDC->SetStretchBltMode(HALFTONE);
    // The first cached drawing builds a device bitmap in the picture's own size and draws from it;
    // later calls take the short path above. GetImage drops the old bitmap whenever it caches a
    // new picture, so the two belong together.
    if (m_bCache && m_pCachedBitmap == nullptr) {
        auto bitmap = std::make_unique<CBitmap>();
        if (bitmap->CreateCompatibleBitmap(pDC, image->width, image->height)) {
            BitmapDC cached(pDC, bitmap.get());
            if (cached.Ready()) {
                ::StretchDIBits(cached.dc.m_hDC, 0, 0, image->width, image->height, 0, 0, image->width, image->height,
                                        pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
                pDC->StretchBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &cached.dc, 0, 0, image->width,
                                image->height, SRCCOPY);
            }
            m_pCachedBitmap = bitmap.release();
        }
    } else {
        ::StretchDIBits(pDC->m_hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, image->width, image->height,
                           pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    }
    pDC->SetStretchBltMode(oldMode);
}

void CAlphaBitmapObj::DrawPreview(CDC* pDC, int nWidth, int nHeight, CBitmap* pBitmap)
{
    if (nWidth < 1 || nHeight < 1)
        return;
    IMGIMAGE* owned = nullptr;
    const IMGIMAGE* image = GetImage(&owned);
    const std::unique_ptr<IMGIMAGE, ImageDeleter> release(owned);
    if (image == nullptr || image->width < 1 || image->height < 1)
        return;
    BitmapDC target(pDC, pBitmap);
    if (!target.Ready())
        return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const std::vector<BYTE> pixels = BlendOnBackground(*image, face);
    // Margins get the same colour the picture was blended on, so transparent parts and margins
    // look alike.
    target.dc.FillSolidRect(0, 0, nWidth, nHeight, face);
    // The larger ratio wins, so the whole picture fits and keeps its proportions: 200 x 100 in a
    // 50 x 50 sample gives s = 4, a size of 50 x 25 and an offset of 0, 12. Smaller pictures are
    // enlarged.
    const double s = std::max(double(image->width) / nWidth, double(image->height) / nHeight);
    const int w = int(image->width / s), h = int(image->height / s);
    const int x = std::max(0, (nWidth - w) / 2), y = std::max(0, (nHeight - h) / 2);
    const BITMAPINFO bi = TopDown32(image->width, image->height);
    target.dc.SetStretchBltMode(HALFTONE);
    ::StretchDIBits(target.dc.m_hDC, x, y, w, h, 0, 0, image->width, image->height, pixels.data(), &bi, DIB_RGB_COLORS,
                            SRCCOPY);
}

// ---- CTitleObj ----

void CTitleObj::Draw(CDC* pDC)
{
    // Objects are drawn in list order, so a later one covers an earlier one.
    for (int i = 0; i < GetCount(); ++i)
        GetAt(i)->Draw(pDC, FALSE, FALSE, 0);
}
