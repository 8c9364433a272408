// Picture conversions on whole pixel pairs; nothing here allocates.
#include <hal/picture.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace hal {

namespace {

inline uint8_t Clamp(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Means over a block of `rows` source lines (chosen by rowOf) and `pairs` pixel pairs from x
// (in pairs): the two lumas of the left and right halves, U and V of the whole block.
struct Means {
    int y0, y1, u, v;
};

template <class RowOf>
inline Means Block(const uint8_t* source, int sourcePitch, int firstPair, int pairs, int rows, RowOf rowOf,
                   int lumaShift, int chromaShift)
{
    int y0 = 0, y1 = 0, u = 0, v = 0;
    const int halfPairs = pairs / 2;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* p = source + rowOf(r) * sourcePitch + firstPair * 4;
        for (int q = 0; q < pairs; ++q, p += 4) {
            const int luma = p[0] + p[2];
            (q < halfPairs ? y0 : y1) += luma;
            u += p[1];
            v += p[3];
        }
    }
    return {y0 >> lumaShift, y1 >> lumaShift, u >> chromaShift, v >> chromaShift};
}

inline void Put(uint8_t* out, const Means& m)
{
    out[0] = uint8_t(m.y0);
    out[1] = uint8_t(m.u);
    out[2] = uint8_t(m.y1);
    out[3] = uint8_t(m.v);
}

}  // namespace

void ConvertYuy2ToRgb(uint8_t* destination, const uint8_t* source, int width, int lines)
{
    if (!destination || !source)
        return;
    const size_t pairs = size_t(width / 2) * size_t(lines);
    for (size_t i = 0; i < pairs; ++i, source += 4, destination += 8) {
        const int16_t u = int16_t(source[1] - 128), v = int16_t(source[3] - 128);
        const int red = (88 * v) >> 6, green = (-22 * u - 54 * v) >> 6, blue = (111 * u) >> 6;
        for (int k = 0; k < 2; ++k) {
            const int y = source[2 * k];
            uint8_t* out = destination + 4 * k;
            out[0] = Clamp(y + blue);
            out[1] = Clamp(y + green);
            out[2] = Clamp(y + red);
            out[3] = 0;
        }
    }
}

void CopyPicture(uint8_t* destination, int pitch, const uint8_t* source, int width, int lines, int scale,
                 int overlayType)
{
    if (!destination || !source)
        return;
    const int sourcePitch = width * 2;
    if (overlayType == 1 || overlayType == 2) {
        for (int y = 0; y < lines; ++y)
            std::memcpy(destination + std::ptrdiff_t(y) * pitch, source + std::ptrdiff_t(y) * sourcePitch, size_t(sourcePitch));
        return;
    }
    if (overlayType != 0)
        return;
    switch (scale) {
    case kScaleHalf:
        // Every 2 lines and 4 pixels give one output pair: each luma of a 2 x 2 block.
        for (int y = 0; y < lines / 2; ++y) {
            const uint8_t* rows = source + std::ptrdiff_t(2 * y) * sourcePitch;
            uint8_t* out = destination + std::ptrdiff_t(y) * pitch;
            for (int x = 0; x < width / 4; ++x, out += 4)
                Put(out, Block(rows, sourcePitch, 2 * x, 2, 2, [](int r) { return r; }, 2, 2));
        }
        return;
    case kScaleQuarter:
        for (int y = 0; y < lines / 4; ++y) {
            const uint8_t* rows = source + std::ptrdiff_t(4 * y) * sourcePitch;
            uint8_t* out = destination + std::ptrdiff_t(y) * pitch;
            for (int x = 0; x < width / 8; ++x, out += 4)
                Put(out, Block(rows, sourcePitch, 4 * x, 4, 4, [](int r) { return r; }, 4, 4));
        }
        return;
    case kScaleEighth:
        // Lines 0, 1, 4 and 5 of each band of 8.
        for (int y = 0; y < lines / 8; ++y) {
            const uint8_t* rows = source + std::ptrdiff_t(8 * y) * sourcePitch;
            uint8_t* out = destination + std::ptrdiff_t(y) * pitch;
            for (int x = 0; x < width / 16; ++x, out += 4)
                Put(out, Block(rows, sourcePitch, 8 * x, 8, 4, [](int r) { return (r / 2) * 4 + r % 2; }, 5, 5));
        }
        return;
    case kScaleSixteenth:
        // The even lines of each band of 16: 16 pixels x 8 lines a luma, 16 pairs x 8 lines of
        // chroma for the output pair.
        for (int y = 0; y < lines / 16; ++y) {
            const uint8_t* rows = source + std::ptrdiff_t(16 * y) * sourcePitch;
            uint8_t* out = destination + std::ptrdiff_t(y) * pitch;
            for (int x = 0; x < width / 32; ++x, out += 4)
                Put(out, Block(rows, sourcePitch, 16 * x, 16, 8, [](int r) { return 2 * r; }, 7, 7));
        }
        return;
    case kScaleTopHalfLines:
        for (int y = 0; y < lines / 2; ++y)
            std::memcpy(destination + std::ptrdiff_t(y) * pitch, source + std::ptrdiff_t(y) * sourcePitch, size_t(sourcePitch));
        return;
    default:
        return;
    }
}

}  // namespace hal
