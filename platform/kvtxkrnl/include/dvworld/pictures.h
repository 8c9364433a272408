// The pictures the simulated sources make: a tape's colour bars and a camera's, the analog
// source's grey steps, each with a moving marker and the timecode burnt in; and their coding to
// and from DV frames through the software codec.
#pragma once

#include <dvworld/timecode.h>

#include <array>
#include <cstdint>
#include <vector>

namespace dvworld {

// A 4:2:2 picture, Y0 U Y1 V, 720 pixels a line, top line first.
struct Yuy2Picture
{
    int width = 720;
    int lines = 0;
    std::vector<uint8_t> bytes;

    explicit Yuy2Picture(Standard standard = Standard::Pal);
    uint8_t* Line(int y) { return bytes.data() + size_t(y) * size_t(width) * 2; }
    const uint8_t* Line(int y) const { return bytes.data() + size_t(y) * size_t(width) * 2; }
    // Y, U, V of a pixel.
    std::array<uint8_t, 3> Pixel(int x, int y) const;
    void Fill(int x, int y, int w, int h, uint8_t Y, uint8_t U, uint8_t V);
};

struct Yuv
{
    uint8_t y, u, v;
};

// The eight 75% bars from left to right: white, yellow, cyan, green, magenta, red, blue, black.
const std::array<Yuv, 8>& BarColours();
inline constexpr int kBarWidth = 90;
// The bars fill the top two thirds of the picture.
constexpr int BarLines(Standard standard) { return softcodec::dv::Lines(standard) * 2 / 3; }

// Where the marker stands in a frame: it moves 8 pixels a frame along the lower band.
int MarkerX(int64_t frame);
inline constexpr int kMarkerSize = 32;
constexpr int MarkerY(Standard standard) { return BarLines(standard) + 16; }

// The grey steps of the analog source, from black to white.
inline constexpr int kGreySteps = 8;
uint8_t GreyStep(int step);

// The pictures: colour bars or grey steps above a black band with the marker of the frame and
// the timecode in large digits.
void DrawTapePicture(Yuy2Picture& picture, int64_t frame, const Timecode& tc);
void DrawAnalogPicture(Yuy2Picture& picture, int64_t frame, const Timecode& tc);
// Black, as a source without a signal gives it.
void DrawBlack(Yuy2Picture& picture);

// Draws text of digits, ':' and ';' in glyphs of 5 x 7 cells of `scale` pixels.
void DrawText(Yuy2Picture& picture, int x, int y, const char* text, int scale, uint8_t luma);

// A picture to a DV frame and back, through the software codec; false when the codec refuses.
bool EncodePicture(const Yuy2Picture& picture, uint8_t* frame);
bool DecodePicture(const uint8_t* frame, Yuy2Picture& picture);

}  // namespace dvworld
