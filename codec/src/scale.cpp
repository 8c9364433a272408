// The scalers of the converting paths: bilinear in 16.16 fixed point, byte by byte, and the
// nearest-pixel row resampler; and the 5-5-5 pictures the software codec does not take.
#include "codec.h"

namespace kvtxcodc {

// Works out each output pixel by mapping it back into the source: the two nearest pixels are
// blended across in the row above and in the row below, then the two results are blended down. The
// pixel format matters only as b, the bytes per pixel, since each byte is blended on its own.
// Source rows are taken as padded to 4 bytes, while the output row length comes from the caller.
void SmoothScale(const uint8_t* src, int srcWidth, int srcRows, uint8_t* dst, int dstWidth, int dstRows,
                 int dstRowBytes, int b)
{
    if (srcWidth <= 0 || srcRows <= 0 || dstWidth <= 0 || dstRows <= 0)
        return;
    const size_t srcRowBytes = (size_t(b) * srcWidth + 3) & ~size_t(3);
    // Steps are source pixels per output pixel with 16 fraction bits. From 240 rows to 480 the
    // step is 32768, so output row 1 lands at 0.5, halfway between source rows 0 and 1. Division
    // rounds down, which keeps the whole part of every position inside the source.
    const uint32_t vstep = uint32_t((uint64_t(srcRows) << 16) / uint32_t(dstRows));
    const uint32_t hstep = uint32_t((uint64_t(srcWidth) << 16) / uint32_t(dstWidth));
    for (int i = 0; i < dstRows; ++i) {
        const uint32_t v = uint32_t(i) * vstep;
        int y = int(v >> 16);
        uint32_t vw = v & 0xFFFF;
        int y2 = y + 1;
        // The last source row has nothing below it, so it stands in as its own neighbour and the
        // zero weight skips the vertical blend.
        if (y2 >= srcRows) {
            y2 = y;
            vw = 0;
        }
        const uint8_t* top = src + srcRowBytes * y;
        const uint8_t* bottom = src + srcRowBytes * y2;
        uint8_t* out = dst + size_t(dstRowBytes) * i;
        for (int j = 0; j < dstWidth; ++j) {
            const uint32_t h = uint32_t(j) * hstep;
            const int x = int(h >> 16);
            const uint32_t w = h & 0xFFFF;
            const int x2 = x + 1 < srcWidth ? x + 1 : x;  // the last column is its own right neighbour
            for (int k = 0; k < b; ++k) {
                uint32_t t = top[x * b + k];
                uint32_t u = bottom[x * b + k];
                if (w) {
                    // The two weights add up to 65536, so the sum is at most 255 * 65536, which
                    // fits 32 bits, and the shift gives a byte again. Halfway between 10 and 21
                    // comes out as 15, as the fraction is dropped.
                    t = (w * top[x2 * b + k] + (65536 - w) * t) >> 16;
                    u = (w * bottom[x2 * b + k] + (65536 - w) * u) >> 16;
                }
                out[j * b + k] = uint8_t(vw ? (vw * u + (65536 - vw) * t) >> 16 : t);
            }
        }
    }
}

// Only the width changes: rows go across one for one. Pixels are 3 bytes, and both sides pad their
// rows to 4 bytes, so a width of 5 takes 16 bytes a row.
void NearestRows(uint8_t* dst, int dstWidth, int rows, const uint8_t* src, int srcWidth)
{
    if (dstWidth <= 0 || srcWidth <= 0)
        return;
    const size_t dstRow = (size_t(dstWidth) * 3 + 3) & ~size_t(3);
    const size_t srcRow = (size_t(srcWidth) * 3 + 3) & ~size_t(3);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + srcRow * r;
        uint8_t* d = dst + dstRow * r;
        for (int i = 0; i < dstWidth; ++i) {
            const int x = int((uint64_t(dstWidth / 2) + uint64_t(i) * srcWidth) / uint64_t(dstWidth));
            d[i * 3] = s[x * 3];
            d[i * 3 + 1] = s[x * 3 + 1];
            d[i * 3 + 2] = s[x * 3 + 2];
        }
    }
}

// Widens each 5-bit colour to 8 bits by repeating its top three bits at the bottom, so that 0
// stays 0, 16 becomes 132 and 31 becomes the full 255. A plain shift would stop at 248. The top
// bit of the 16-bit pixel is ignored.
void Unpack555(const uint8_t* src, uint8_t* dst, int width, int rows)
{
    const size_t srcRow = RowBytes(width, 16);
    const size_t dstRow = RowBytes(width, 24);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + srcRow * r;
        uint8_t* d = dst + dstRow * r;
        for (int i = 0; i < width; ++i) {
            const unsigned p = unsigned(s[2 * i]) | (unsigned(s[2 * i + 1]) << 8);
            const unsigned blue = p & 0x1F, green = (p >> 5) & 0x1F, red = (p >> 10) & 0x1F;
            d[3 * i] = uint8_t((blue << 3) | (blue >> 2));
            d[3 * i + 1] = uint8_t((green << 3) | (green >> 2));
            d[3 * i + 2] = uint8_t((red << 3) | (red >> 2));
        }
    }
}

// Keeps the upper five bits of each colour and leaves the pixel's top bit 0. Pixels made by
// Unpack555 come back with the same 15 colour bits, because the bits it repeats are the ones
// dropped here.
void Pack555(const uint8_t* src, uint8_t* dst, int width, int rows)
{
    const size_t srcRow = RowBytes(width, 24);
    const size_t dstRow = RowBytes(width, 16);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = src + srcRow * r;
        uint8_t* d = dst + dstRow * r;
        for (int i = 0; i < width; ++i) {
            // Blue is the first byte of a 24-bit pixel and red the third. Blue 255, green 0 and
            // red 128 give 0x401F, stored low byte first as 1F 40.
            const unsigned p = (unsigned(s[3 * i + 2] >> 3) << 10) | (unsigned(s[3 * i + 1] >> 3) << 5) | (s[3 * i] >> 3);
            d[2 * i] = uint8_t(p);
            d[2 * i + 1] = uint8_t(p >> 8);
        }
    }
}

}  // namespace kvtxcodc
