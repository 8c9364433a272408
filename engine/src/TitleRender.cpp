// Title objects as raster elements: the shape drawn as a mask, the raster library's face, edge
// and shadow layers of the object's style, mixed into one element.
#include "TitleObj.h"

#include <kvtx32.h>

#include <algorithm>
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
        DestroyRaster(raster);
        MyBmpFree(mask);
        IMG_Destroy(stretched);
        IMG_Destroy(loaded);
    }
};

}  // namespace

void CTextObj::SetOpacities(QMR_RASTER* pRaster) const
{
    const auto opacity = [](LONG percent) { return static_cast<LONG>(static_cast<LONGLONG>(percent) * 4096 / 100); };
    if (pRaster->face)
        pRaster->face->opacity = opacity(m_nFaceOpacity);
    if (pRaster->edge)
        pRaster->edge->opacity = opacity(m_nEdgeOpacity);
    if (pRaster->shadow)
        pRaster->shadow->opacity = opacity(m_nShadowOpacity);
}

QMR_ELEMENT* CTextObj::Render(int, int, BOOL)
{
    // A text is drawn into its mask with the system's fonts; without the drawing layer of the
    // window system a text object gives no element, which the title render skips.
    RelinkStyle();
    return nullptr;
}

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
    const LONG width = ScaleWidthForAspect(loaded->width, height, bPal, b169) & ~1;
    m_nHeight = height;
    m_nWidth = width;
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
