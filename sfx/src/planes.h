// Planes of working pictures and the fixed-point positions of the slides.
#pragma once

#include <fxbroker.h>

#include <cstdint>

namespace sfx {

// A zeroed plane from `heap`: pitch (width x whole bytes per pixel, rounded up to 4), data of
// pitch x height bytes, reserved 0 and the two further words. Null when the heap has no room
// or the sizes make no plane.
ElementPlane* AllocPlane(HANDLE heap, int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t further0,
                         uint32_t further1);
// Frees the data and the record; 0 for null.
BOOL FreePlane(HANDLE heap, ElementPlane* plane);

// a x b / c in 16.16 fixed point: the integer part of the quotient, and the remainder r as the
// fraction r x 65537 / c (so that c - 1 of c stays below one). Rounded down; 0 when c <= 0.
int64_t Fix(int64_t a, int64_t b, int64_t c);

// x mod 2 as 0 or 1, also for negative x.
inline int Parity(int64_t x)
{
    return int(x & 1);
}

}  // namespace sfx
