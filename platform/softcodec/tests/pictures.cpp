/*
 * Makes the test pictures, lays them out in memory as the codec's callers do, and measures how far
 * a decoded picture is from its source. An Image holds three bytes per pixel with the top line
 * first, as YUV for Yuy2 and as RGB for the other kinds. A test usually goes from ColourBars
 * through Picture to the encoder, then from the decoder's buffer through Load to Psnr. Store and
 * Load both find their rows through RowOf, so they agree on orientation and pitch.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace softcodec::test {

// Bytes of one row without extra pitch. 24-bit rows are rounded up to a multiple of four as in
// Windows bitmaps: 361 pixels take 1083 bytes and give 1084, while 720 pixels take exactly 2160.
size_t PictureSpec::RowBytes() const {
  switch (kind) {
    case Kind::Yuy2: return size_t(width) * 2;
    case Kind::Rgb24: return (size_t(width) * 3 + 3) & ~size_t(3);
    case Kind::Rgb32: return size_t(width) * 4;
  }
  return 0;
}

// Letters and digits only, as in Yuy2TopDown720x576, which keeps the result valid as a googletest
// parameter name.
std::string PictureSpec::Name() const {
  std::string name = kind == Kind::Yuy2 ? "Yuy2" : kind == Kind::Rgb24 ? "Rgb24" : "Rgb32";
  name += topDown ? "TopDown" : "BottomUp";
  name += std::to_string(width) + "x" + std::to_string(lines);
  if (pitch) name += "Pitch" + std::to_string(pitch);
  return name;
}

BITMAPINFOHEADER HeaderOf(const PictureSpec& spec) {
  BITMAPINFOHEADER h{};
  // biSize takes the spec's first word, which may carry codec flags instead of the structure's
  // size. A negative biHeight marks a top-down picture.
  h.biSize = spec.firstWord;
  h.biWidth = spec.width;
  h.biHeight = spec.topDown ? -spec.lines : spec.lines;
  h.biPlanes = 1;
  h.biBitCount = spec.kind == Kind::Yuy2 ? 16 : spec.kind == Kind::Rgb24 ? 24 : 32;
  h.biCompression = spec.kind == Kind::Yuy2 ? MAKEFOURCC('Y', 'U', 'Y', '2') : BI_RGB;
  // An explicit pitch is conveyed through the image size: 2048 bytes over 576 lines gives 1179648.
  // Zero means that no pitch was set.
  h.biSizeImage = spec.pitch ? spec.pitch * uint32_t(spec.lines) : 0;
  return h;
}

// Edges are rounded down to multiples of 8: at width 720 the first two fall at 88 and 176 instead
// of 90 and 180.
Image ColourBarsRgb(int width, int lines) {
  static const uint8_t kBars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                      {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
  Image img{width, lines, std::vector<uint8_t>(size_t(width) * lines * 3)};
  const int lower = lines * 2 / 3;
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < width; ++x) {
      // Bar edges on multiples of 8 pixels, where neither 4:1:1 nor 4:2:0 chroma straddles them.
      int bar = 0;
      while (bar < 7 && x >= ((bar + 1) * width / 8) / 8 * 8) ++bar;
      if (y >= lower) bar = 7 - bar;
      std::copy(kBars[bar], kBars[bar] + 3, img.At(x, y));
    }
  return img;
}

// Limited-range BT.601: luma spans 16 to 235 and grey has chroma 128. The grey bar of 191 becomes
// 16 + 219 * 191 / 255, rounded to 180.
Image ToYuv(const Image& rgb) {
  Image yuv{rgb.width, rgb.lines, std::vector<uint8_t>(rgb.samples.size())};
  auto clamp = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
  for (size_t i = 0; i < rgb.samples.size(); i += 3) {
    const double r = rgb.samples[i], g = rgb.samples[i + 1], b = rgb.samples[i + 2];
    yuv.samples[i] = clamp(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
    yuv.samples[i + 1] = clamp(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
    yuv.samples[i + 2] = clamp(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
  }
  return yuv;
}

Image ColourBars(Kind kind, int width, int lines) {
  Image rgb = ColourBarsRgb(width, lines);
  return kind == Kind::Yuy2 ? ToYuv(rgb) : rgb;
}

namespace {
// y counts from the top of the picture. In a bottom-up buffer of 576 lines, y 0 is memory row 575.
uint8_t* RowOf(const PictureSpec& spec, uint8_t* buffer, int y) {
  const int memoryRow = spec.BottomUp() ? spec.lines - 1 - y : y;
  return buffer + spec.Pitch() * size_t(memoryRow);
}
}  // namespace

void Store(const Image& image, const PictureSpec& spec, uint8_t* buffer) {
  for (int y = 0; y < spec.lines; ++y) {
    uint8_t* row = RowOf(spec, buffer, y);
    if (spec.kind == Kind::Yuy2) {
      // Two pixels share one U and one V, so the width must be even. Their chroma is averaged with
      // halves rounded up: 100 and 101 give 101.
      for (int x = 0; x < spec.width; x += 2) {
        const uint8_t* a = image.At(x, y);
        const uint8_t* b = image.At(x + 1, y);
        uint8_t* out = row + x * 2;
        out[0] = a[0];
        out[1] = uint8_t((a[1] + b[1] + 1) / 2);
        out[2] = b[0];
        out[3] = uint8_t((a[2] + b[2] + 1) / 2);
      }
      continue;
    }
    const int bytes = spec.kind == Kind::Rgb24 ? 3 : 4;
    for (int x = 0; x < spec.width; ++x) {
      const uint8_t* p = image.At(x, y);
      uint8_t* out = row + x * bytes;
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      if (bytes == 4) out[3] = 0;
    }
  }
}

Image Load(const PictureSpec& spec, const uint8_t* buffer) {
  Image image{spec.width, spec.lines, std::vector<uint8_t>(size_t(spec.width) * spec.lines * 3)};
  for (int y = 0; y < spec.lines; ++y) {
    const uint8_t* row = RowOf(spec, const_cast<uint8_t*>(buffer), y);
    if (spec.kind == Kind::Yuy2) {
      for (int x = 0; x < spec.width; x += 2) {
        const uint8_t* in = row + x * 2;
        uint8_t* a = image.At(x, y);
        uint8_t* b = image.At(x + 1, y);
        a[0] = in[0];
        b[0] = in[2];
        // Both pixels receive the shared chroma, so a Store followed by a Load keeps luma exactly
        // but evens out chroma differences within a pair.
        a[1] = b[1] = in[1];
        a[2] = b[2] = in[3];
      }
      continue;
    }
    const int bytes = spec.kind == Kind::Rgb24 ? 3 : 4;
    for (int x = 0; x < spec.width; ++x) {
      const uint8_t* in = row + x * bytes;
      uint8_t* p = image.At(x, y);
      p[0] = in[2];
      p[1] = in[1];
      p[2] = in[0];
    }
  }
  return image;
}

std::vector<uint8_t> Picture(const Image& image, const PictureSpec& spec) {
  // Store writes pixels only, so the zero fill determines what any row padding contains.
  std::vector<uint8_t> buffer(spec.BufferBytes(), 0);
  Store(image, spec, buffer.data());
  return buffer;
}

// Keeps one field, the even lines for 0 and the odd lines for 1, and averages neighbouring pixels
// across, never lines. A 720 x 576 image becomes 360 x 288, a quarter of the samples.
Image HalveField(const Image& image, int field) {
  Image half{image.width / 2, image.lines / 2, std::vector<uint8_t>(image.samples.size() / 4)};
  for (int y = 0; y < half.lines; ++y)
    for (int x = 0; x < half.width; ++x)
      for (int c = 0; c < 3; ++c)
        half.At(x, y)[c] =
            uint8_t((image.At(2 * x, 2 * y + field)[c] + image.At(2 * x + 1, 2 * y + field)[c] + 1) / 2);
  return half;
}

double Psnr(const Image& a, const Image& b) {
  // Images of different size score 0, which fails any positive limit. Identical ones return
  // infinity, which passes every lower limit and avoids dividing by zero. A difference of 1 in
  // every sample gives about 48.1 dB.
  if (a.samples.size() != b.samples.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    const double d = double(a.samples[i]) - double(b.samples[i]);
    sum += d * d;
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.samples.size())));
}

}  // namespace softcodec::test
