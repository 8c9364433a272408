// The two pixel routines of the realtime layer: YUY2 pictures to 32-bit pictures for painting,
// and the copy of a ring picture into the overlay surface, reduced by a scale code.
#pragma once

#include <cstdint>

namespace hal {

// width x lines pixels of Y0 U Y1 V (pitch width x 2) into B, G, R, 0 pixels (pitch width x 4).
// Width is even; nothing is done when a pointer is missing.
void ConvertYuy2ToRgb(uint8_t* destination, const uint8_t* source, int width, int lines);

// Scale codes of CopyPicture with overlay type 0 (a YUV surface).
constexpr int kScaleHalf = 0;
constexpr int kScaleQuarter = 1;
constexpr int kScaleEighth = 2;
constexpr int kScaleSixteenth = 3;
constexpr int kScaleTopHalfLines = 9;  // lines / 2 lines copied one to one

// Copies a YUY2 picture of width x lines into the surface (lines `pitch` bytes apart). Overlay
// types 1 and 2 take the picture one to one; type 0 by the scale code. Width is a multiple of 32.
void CopyPicture(uint8_t* destination, int pitch, const uint8_t* source, int width, int lines, int scale,
                 int overlayType);

}  // namespace hal
