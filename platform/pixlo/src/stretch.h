// Resampling of 32-bit blue, green, red, alpha pictures.
#pragma once

#include <cstdint>

namespace pixlo {

struct PixelsView
{
    const uint8_t* pixels;
    int width;
    int height;
    int bytesPerRow;
};

// Resamples src into dst (width x height at dstRow bytes a row): area averaging along an axis that
// shrinks, bilinear along one that grows, colours weighted by alpha.
void StretchArgb(const PixelsView& src, uint8_t* dst, int width, int height, int dstRow);

}  // namespace pixlo
