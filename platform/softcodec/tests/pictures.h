// Test pictures for the codec: colour bars in every picture format the codec takes, the headers
// that describe them, and the comparison of a decoded picture with what it should show.
#pragma once

#include <qmcmzdv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace softcodec::test {

enum class Kind { Yuy2, Rgb24, Rgb32 };

struct PictureSpec {
  Kind kind = Kind::Yuy2;
  bool topDown = true;  // the sign of the header's height: negative when top-down
  int width = 720;
  int lines = 576;
  uint32_t pitch = 0;   // 0: the natural row length; else stated through biSizeImage
  uint32_t firstWord = 40;

  size_t RowBytes() const;
  size_t Pitch() const { return pitch ? pitch : RowBytes(); }
  size_t BufferBytes() const { return Pitch() * size_t(lines); }
  // Whether the rows lie bottom-up in memory (RGB with a positive height).
  bool BottomUp() const { return kind != Kind::Yuy2 && !topDown; }
  std::string Name() const;
};

BITMAPINFOHEADER HeaderOf(const PictureSpec& spec);

// A picture as the eye sees it: top row first, one colour triple a pixel, in the colour space of
// the format it is compared in (R, G, B for RGB; Y, U, V for YUY2).
struct Image {
  int width = 0;
  int lines = 0;
  std::vector<uint8_t> samples;  // width x lines x 3
  uint8_t* At(int x, int y) { return &samples[(size_t(y) * width + x) * 3]; }
  const uint8_t* At(int x, int y) const { return &samples[(size_t(y) * width + x) * 3]; }
};

// Eight 75% colour bars with their edges on multiples of 8 pixels; the lower third shows them in
// reverse order, so that a picture turned upside down does not pass for the original.
Image ColourBarsRgb(int width, int lines);
// The same picture in BT.601 studio-range Y, U, V.
Image ToYuv(const Image& rgb);

// The reference picture of a format (RGB bars for RGB, their YUV for YUY2).
Image ColourBars(Kind kind, int width, int lines);

// Writes an image into a picture buffer laid out as its PictureSpec says (YUY2 chroma averaged
// over each pair) and reads one back; bytes of the buffer outside the picture are left alone.
void Store(const Image& image, const PictureSpec& spec, uint8_t* buffer);
Image Load(const PictureSpec& spec, const uint8_t* buffer);
std::vector<uint8_t> Picture(const Image& image, const PictureSpec& spec);

// One field (lines 0, 2, 4, ... or 1, 3, 5, ...) of a picture, each pixel pair averaged into one.
Image HalveField(const Image& image, int field);

// Peak signal-to-noise ratio of two images in dB (infinity when equal).
double Psnr(const Image& a, const Image& b);

inline constexpr size_t kPalFrameBytes = 144000;
inline constexpr size_t kNtscFrameBytes = 120000;
inline size_t FrameBytesFor(int lines) { return lines == 576 || lines == 288 ? kPalFrameBytes : kNtscFrameBytes; }

}  // namespace softcodec::test
