// Titles and frames for the effect tests: an element with its two planes made by the test, a
// black YUY2 frame with guard bytes after each line, and a PNG of a frame for a person to see.
#pragma once

#include <fxbroker.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fxtest {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr int kBlackY = 16, kWhiteY = 235;

// An element of w x h pixels; opacity and colour per pixel (line, column).
class Title {
public:
    Title(int w, int h, std::function<uint16_t(int, int)> opacity, std::function<uint32_t(int, int)> colour,
          int xOffset = 0, int yOffset = 0);
    // Uniform.
    Title(int w, int h, uint16_t opacity = FX_OPAQUE, uint32_t colour = kWhite, int xOffset = 0, int yOffset = 0);
    Title(const Title&) = delete;
    Title& operator=(const Title&) = delete;

    TitleElement* element() { return &element_; }
    ElementPlane& opacityPlane() { return opacity_; }
    ElementPlane& colourPlane() { return colour_; }
    // Copies of the plane bytes, to compare with afterwards.
    std::vector<uint8_t> opacityBytes() const { return opacityData_; }
    std::vector<uint8_t> colourBytes() const { return colourData_; }
    uint16_t opacityAt(int line, int column) const;

private:
    std::vector<uint8_t> opacityData_, colourData_;
    ElementPlane opacity_{}, colour_{};
    TitleElement element_{};
};

// A YUY2 frame of width x height with `guard` bytes after each line, all black.
class Frame {
public:
    Frame(int width = 720, int height = 576, int guard = 8);

    uint8_t* data() { return bytes_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; }
    int Y(int column, int line) const { return bytes_[size_t(pitch_) * line + 2 * column]; }
    int U(int column, int line) const { return bytes_[size_t(pitch_) * line + 4 * (column / 2) + 1]; }
    int V(int column, int line) const { return bytes_[size_t(pitch_) * line + 4 * (column / 2) + 3]; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Guard bytes that a drawing changed.
    bool GuardsIntact() const;
    // Writes the frame as RGB to a PNG file.
    void WritePng(const std::string& path) const;

private:
    int width_, height_, pitch_, guard_;
    std::vector<uint8_t> bytes_;
};

// A block for a title of `title` at (x, y) drawn into `frame`.
EffectBlock MakeBlock(Title& title, Frame& frame, int x, int y, int titleLength, int inLength, int outLength);

}  // namespace fxtest
