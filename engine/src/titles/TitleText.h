// What drawing a text object on a DC and rendering it as a mask share: its font, its lines and
// their measures, and the masks' DC.
#pragma once

#include "TitleObj.h"

#include <vector>

namespace titletext {

// The raster library reduces a mask by 1 to 64; a finer mask is never drawn.
constexpr LONG kMaxMaskScale = 64;
// Nor does it make an element of more frame pixels than this, so a text that large (a point size
// from a damaged file) is not drawn at all; and a mask surface stays within a gigabyte.
constexpr long long kMaxElementPixels = 1LL << 24;
constexpr long long kMaxMaskPixels = 1LL << 28;

// The object's font for a DC of that resolution: the LOGFONT of its face, weight, italic flag,
// character set and point size, turned for a vertical face.
LOGFONT MakeLogFont(const CTextObj& obj, int nLogPixelsX);

// The lines of a text (split at CR LF) with their measured sizes in the DC's logical units; an
// empty line is measured as one blank. A last empty line is dropped once some height has been
// measured, unless bKeepLastEmpty.
struct Lines {
    std::vector<CString> text;
    std::vector<SIZE> size;
    LONG widest = 0;  // max width
    LONG total = 0;   // total height
    int Count() const { return static_cast<int>(text.size()); }
    LONG LastHeight() const { return size.empty() ? 0 : size.back().cy; }
};
Lines MeasureLines(CDC& dc, const CString& text, BOOL bKeepLastEmpty);

// A memory DC for masks: compatible with the display, in MM_ANISOTROPIC so that one logical unit
// is a frame pixel and a device pixel 1 / scale of one. FALSE for a scale outside 1 to 64.
BOOL MakeMaskDC(CDC& dc, LONG nScale);

// The bits of a 1-bit mask of width x height, rows padded to 16 bits, and their row size.
struct MaskBits {
    std::vector<BYTE> bits;
    LONG bytesPerRow = 0;
};
inline LONG MaskRowBytes(LONG width) { return (width + 15) / 16 * 2; }

// What a mask is drawn on: a cleared bitmap whose pixels are read directly (text is drawn
// without smoothing, so a pixel is either black or the white of the text), turned into the
// mask's bits.
struct MaskSurface {
    CBitmap bitmap;
    DWORD* pixels = nullptr;
    LONG width = 0, height = 0;
    BOOL Make(LONG nWidth, LONG nHeight);
    void ToMask(MaskBits* pOut) const;
};

}  // namespace titletext
