/*
 * Builds in memory what the effect tests draw and draw into. A Title fills two byte buffers from
 * per-pixel functions and links its element to planes that point into them; a Frame starts black,
 * with a known pattern after each line that GuardsIntact looks for afterwards. MakeBlock joins the
 * two in an EffectBlock by pointer only, so both must outlive the block.
 */
#include "titles.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace fxtest {

Title::Title(int w, int h, std::function<uint16_t(int, int)> opacity, std::function<uint32_t(int, int)> colour,
             int xOffset, int yOffset)
{
    // Opacity lines are rounded up to a multiple of 4 bytes: 41 pixels take 82 bytes and get a
    // pitch of 84. Tests with such widths thus catch code that steps by width instead of pitch.
    const int opacityPitch = (w * 2 + 3) & ~3, colourPitch = w * 4;
    opacityData_.assign(size_t(opacityPitch) * h, 0);
    colourData_.assign(size_t(colourPitch) * h, 0);
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const uint16_t a = opacity(i, j);
            const uint32_t c = colour(i, j);
            std::memcpy(&opacityData_[size_t(opacityPitch) * i + 2 * j], &a, 2);
            std::memcpy(&colourData_[size_t(colourPitch) * i + 4 * j], &c, 4);
        }
    }
    // The planes point into the vectors and the element points at the planes, so the vectors must
    // not be resized from here on. This is also why a Title cannot be copied.
    opacity_ = ElementPlane{w, h, opacityPitch, 16, opacityData_.data(), 0, {0x50575257, 7}};
    colour_ = ElementPlane{w, h, colourPitch, 32, colourData_.data(), 0, {0x51424752, 9}};
    element_ = TitleElement{xOffset, yOffset, w, h, &opacity_, &colour_, {11, 13}};
}

Title::Title(int w, int h, uint16_t opacity, uint32_t colour, int xOffset, int yOffset)
    : Title(w, h, [opacity](int, int) { return opacity; }, [colour](int, int) { return colour; }, xOffset, yOffset)
{
}

uint16_t Title::opacityAt(int line, int column) const
{
    uint16_t v;
    std::memcpy(&v, &opacityData_[size_t(opacity_.pitch) * line + 2 * column], 2);
    return v;
}

// bytes_ is sized from pitch_, which works because pitch_ is declared before it. The default frame
// has 720 x 2 + 8 = 1448 bytes a line.
Frame::Frame(int width, int height, int guard)
    : width_(width), height_(height), pitch_(width * 2 + guard), guard_(guard), bytes_(size_t(pitch_) * height)
{
    for (int line = 0; line < height; ++line) {
        uint8_t* row = &bytes_[size_t(pitch_) * line];
        // Each step writes a whole pair, bytes 2x to 2x + 3, so the width has to be even.
        for (int x = 0; x < width; x += 2) {
            row[2 * x] = kBlackY;
            row[2 * x + 1] = 128;
            row[2 * x + 2] = kBlackY;
            row[2 * x + 3] = 128;
        }
        std::fill(row + width * 2, row + pitch_, uint8_t(0xA5));
    }
}

// With a guard of 0 there is nothing to compare and the result is true.
bool Frame::GuardsIntact() const
{
    for (int line = 0; line < height_; ++line) {
        const uint8_t* row = &bytes_[size_t(pitch_) * line];
        if (!std::all_of(row + width_ * 2, row + pitch_, [](uint8_t b) { return b == 0xA5; }))
            return false;
    }
    return true;
}

void Frame::WritePng(const std::string& path) const
{
    QImage image(width_, height_, QImage::Format_RGB32);
    for (int line = 0; line < height_; ++line) {
        for (int x = 0; x < width_; ++x) {
            const double y = (Y(x, line) - 16) * 255.0 / 219.0;
            const double u = (U(x, line) - 128) * 255.0 / 224.0, v = (V(x, line) - 128) * 255.0 / 224.0;
            // Clamps because some YUV values lie outside RGB.
            auto c = [](double value) { return std::clamp(int(value + 0.5), 0, 255); };
            image.setPixel(x, line, qRgb(c(y + 1.402 * v), c(y - 0.344136 * u - 0.714136 * v), c(y + 1.772 * u)));
        }
    }
    image.save(QString::fromStdString(path), "PNG");
}

EffectBlock MakeBlock(Title& title, Frame& frame, int x, int y, int titleLength, int inLength, int outLength)
{
    // Fields not set below stay zero; the current frame and the effect names are for the test to
    // fill in.
    EffectBlock block{};
    block.size = sizeof(EffectBlock);
    block.titleLength = titleLength;
    block.inLength = inLength;
    block.outLength = outLength;
    block.frameWidth = frame.width();
    block.frameHeight = frame.height();
    block.framePitch = frame.pitch();
    block.pixelFormat = FX_FORMAT_YUY2;
    block.frameBuffer = frame.data();
    block.titleX = x;
    block.titleY = y;
    block.titleWidth = title.opacityPlane().width;
    block.titleHeight = title.opacityPlane().height;
    block.elementKind = FX_KIND_ELEM;
    block.element = title.element();
    return block;
}

}  // namespace fxtest
