// The bilinear resize of picture rectangles in 16.16 fixed point.
#include "MediaUtil.h"

BOOL ResizeBilinear(BYTE* dst, const BYTE* src, const RECT& dstRect, const RECT& srcRect, LONG dstStride, int nBytesPerPixel)
{
    if (nBytesPerPixel < 1 || nBytesPerPixel > 4)
        return TRUE;
    const LONG sw = srcRect.right - srcRect.left;
    const LONG sh = srcRect.bottom - srcRect.top;
    const LONG dw = dstRect.right - dstRect.left;
    const LONG dh = dstRect.bottom - dstRect.top;
    // An empty rectangle on either side has nothing to scale (and no step to divide by).
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return TRUE;
    // Source rows are only the rectangle's width long: a rectangle that does not start at the
    // row's first pixel would read past the row (and past the last row's end).
    if (srcRect.left != 0)
        return TRUE;

    const UINT bpp = static_cast<UINT>(nBytesPerPixel);
    const UINT xStep = static_cast<UINT>(sw) * 65536u / static_cast<UINT>(dw);
    const UINT yStep = static_cast<UINT>(sh) * 65536u / static_cast<UINT>(dh);
    const size_t srcStride = (static_cast<size_t>(bpp) * sw + 3) & ~static_cast<size_t>(3);

    for (LONG i = 0; i < dh; ++i) {
        const UINT e = static_cast<UINT>(i) * yStep;
        const LONG dy = static_cast<LONG>(e >> 16);
        UINT fy = e & 0xFFFF;
        const LONG v = srcRect.top + dy;
        // The neighbours of the edge rows and columns are the rectangle's own pixels.
        const bool hasLower = dy + 1 < sh;
        if (!hasLower)
            fy = 0;
        const BYTE* row = src + srcStride * v;
        const BYTE* lower = hasLower ? row + srcStride : row;
        BYTE* out = dst + static_cast<ptrdiff_t>(dstStride) * (dstRect.top + i) + static_cast<ptrdiff_t>(bpp) * dstRect.left;

        for (LONG j = 0; j < dw; ++j) {
            const UINT g = static_cast<UINT>(j) * xStep;
            const LONG dx = static_cast<LONG>(g >> 16);
            const UINT fx = g & 0xFFFF;
            const LONG u = srcRect.left + dx;
            const LONG right = dx + 1 < sw ? u + 1 : u;
            for (UINT c = 0; c < bpp; ++c) {
                const UINT p00 = row[u * bpp + c];
                const UINT p01 = row[right * bpp + c];
                UINT top = fx == 0 ? p00 : ((65536u - fx) * p00 + fx * p01) >> 16;
                UINT value = top;
                if (fy != 0) {
                    const UINT p10 = lower[u * bpp + c];
                    const UINT p11 = lower[right * bpp + c];
                    UINT bottom = fx == 0 ? p10 : ((65536u - fx) * p10 + fx * p11) >> 16;
                    value = ((65536u - fy) * top + fy * bottom) >> 16;
                }
                out[j * bpp + c] = static_cast<BYTE>(value);
            }
        }
    }
    return TRUE;
}
