// Pictures as the codec's callers hand them over: the header's reading, and the conversions
// between their pixel formats and the planar pictures of the DV coder.
#pragma once

#include <softcodec/dvframe.h>
#include <windef.h>
#include <win32/wingdi.h>

#include <cstddef>
#include <cstdint>
#include <optional>

struct AVFrame;

namespace softcodec {

enum class PixelFormat { Yuy2, Bgr24, Bgr32 };

// Where a picture's rows are: `top` is the first byte of the top row and `stride` the signed
// distance to the row below it (negative for bottom-up DIBs).
struct Rows {
  uint8_t* top;
  ptrdiff_t stride;
  uint8_t* Row(int y) const { return top + stride * y; }
};

struct PictureLayout {
  PixelFormat format;
  int width;
  int height;        // lines, always positive
  bool halved;       // one field at half width: 360 x 240 or 360 x 288
  dv::Standard standard;
  bool bottomUp;
  ptrdiff_t pitch;   // bytes between consecutive rows in memory
  bool flags411;     // the header's flags ask for 4:1:1 625/50 frames

  Rows RowsOf(const void* picture) const {
    auto* base = static_cast<uint8_t*>(const_cast<void*>(picture));
    if (!bottomUp) return {base, pitch};
    return {base + pitch * (height - 1), -pitch};
  }
};

// Reads a picture header; nothing when the codec cannot take the picture it describes. Halved
// sizes are accepted only when `allowHalved` is set (the decoder).
std::optional<PictureLayout> ReadPictureHeader(const BITMAPINFOHEADER* header, bool allowHalved);

size_t RowBytes(PixelFormat format, int width);

// A full-size picture to the coder's planar 4:2:0 or 4:1:1 picture (as `dst` is made). Chroma
// is the average over the pixels each sample stands for.
void PictureToPlanar(PixelFormat format, const Rows& src, int width, int height, AVFrame* dst);

// The coder's planar picture to a picture: the whole frame, or (field 0 or 1) one field at half
// width, each pixel pair averaged. Each chroma sample is shown on all the pixels it stands for.
// Colours are BT.601, studio-range YUV against full-range RGB.
void PlanarToPicture(const AVFrame* src, int field, PixelFormat format, const Rows& dst, int width, int height);

// Makes every line pair show one field: line 2k + 1 takes line 2k (first field) or the reverse.
void DoubleField(const Rows& rows, int height, size_t rowBytes, bool firstField);

}  // namespace softcodec
