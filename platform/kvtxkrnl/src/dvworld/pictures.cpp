/*
 * Draws test pictures into a YUY2 buffer and passes them through the DV codec in both directions.
 * The tape and analog pictures differ in their upper part, and both finish with DrawBand, which
 * adds a marker placed by the frame number and the timecode as text. All drawing ends in
 * Yuy2Picture::Fill, which does the clipping and keeps to whole pixel pairs.
 */
#include <dvworld/pictures.h>

#include <qmcmzdv.h>

#include <algorithm>
#include <cstring>

namespace dvworld {

namespace {

// Glyphs of 5 x 7 cells, a row a byte with the leftmost cell in bit 4.
struct Glyph
{
    char c;
    uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x04, 0x04, 0x00, 0x04, 0x04, 0x00}}, {';', {0x00, 0x04, 0x04, 0x00, 0x04, 0x04, 0x08}},
};

// Null for a character without a glyph; DrawText then leaves its cell blank.
const Glyph* GlyphOf(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

constexpr int kTextScale = 4;

void DrawBand(Yuy2Picture& picture, int64_t frame, const Timecode& tc)
{
    const Standard standard = picture.lines == 576 ? Standard::Pal : Standard::Ntsc;
    const int top = BarLines(standard);
    // The band is cleared to black first, which removes the marker and digits of an earlier frame
    // when a picture is reused.
    picture.Fill(0, top, picture.width, picture.lines - top, 16, 128, 128);
    picture.Fill(MarkerX(frame), MarkerY(standard), kMarkerSize, kMarkerSize, 235, 128, 128);
    const std::string text = FormatTimecode(tc);
    // A character takes 6 cells, 5 of glyph and 1 of gap, so 24 pixels at scale 4. Eleven
    // characters make 264 pixels and start at x = 228 in a 720-pixel line.
    const int width = int(text.size()) * 6 * kTextScale;
    DrawText(picture, (picture.width - width) / 2, picture.lines - 7 * kTextScale - 24, text.c_str(), kTextScale, 235);
}

}  // namespace

Yuy2Picture::Yuy2Picture(Standard standard)
    : lines(softcodec::dv::Lines(standard)), bytes(size_t(720) * size_t(lines) * 2, 0)
{
}

std::array<uint8_t, 3> Yuy2Picture::Pixel(int x, int y) const
{
    // Two pixels share four bytes, Y0 U Y1 V. For x = 5 the pair starts at byte 8, with luma at
    // byte 10, U at 9 and V at 11. The coordinates are not checked and must lie inside the
    // picture.
    const uint8_t* pair = Line(y) + (x & ~1) * 2;
    return {pair[(x & 1) * 2], pair[1], pair[3]};
}

void Yuy2Picture::Fill(int x, int y, int w, int h, uint8_t Y, uint8_t U, uint8_t V)
{
    // Chroma belongs to a pair, so odd edges are widened outwards: x = 5, w = 2 paints pixels 4 to
    // 7. Clamping comes last, so parts outside the picture are dropped.
    const int x0 = std::clamp(x & ~1, 0, width), x1 = std::clamp((x + w + 1) & ~1, 0, width);
    const int y0 = std::clamp(y, 0, lines), y1 = std::clamp(y + h, 0, lines);
    for (int row = y0; row < y1; ++row) {
        uint8_t* p = Line(row);
        for (int col = x0; col < x1; col += 2) {
            uint8_t* q = p + col * 2;
            q[0] = Y;
            q[1] = U;
            q[2] = Y;
            q[3] = V;
        }
    }
}

const std::array<Yuv, 8>& BarColours()
{
    // Y, U, V in order of falling luma; the last bar has the same black as the band below.
    static const std::array<Yuv, 8> bars = {{{180, 128, 128},
                                             {162, 44, 142},
                                             {131, 156, 44},
                                             {112, 72, 58},
                                             {84, 184, 198},
                                             {65, 100, 212},
                                             {35, 212, 114},
                                             {16, 128, 128}}};
    return bars;
}

int MarkerX(int64_t frame)
{
    // Counts the 8-pixel steps at which the whole marker still fits in the line.
    constexpr int positions = (720 - kMarkerSize) / 8 + 1;
    int64_t step = frame % positions;
    // The remainder of a negative frame is negative in C++; frame -1 becomes the last position.
    if (step < 0)
        step += positions;
    return int(step) * 8;
}

// Spreads the steps over studio-range luma: step 0 gives 16 and step kGreySteps - 1 gives 235,
// with fractions dropped.
uint8_t GreyStep(int step) { return uint8_t(16 + step * 219 / (kGreySteps - 1)); }

void DrawTapePicture(Yuy2Picture& picture, int64_t frame, const Timecode& tc)
{
    const Standard standard = picture.lines == 576 ? Standard::Pal : Standard::Ntsc;
    const auto& bars = BarColours();
    for (int i = 0; i < 8; ++i)
        picture.Fill(i * kBarWidth, 0, kBarWidth, BarLines(standard), bars[size_t(i)].y, bars[size_t(i)].u,
                     bars[size_t(i)].v);
    DrawBand(picture, frame, tc);
}

void DrawAnalogPicture(Yuy2Picture& picture, int64_t frame, const Timecode& tc)
{
    const Standard standard = picture.lines == 576 ? Standard::Pal : Standard::Ntsc;
    const int width = picture.width / kGreySteps;
    for (int i = 0; i < kGreySteps; ++i)
        picture.Fill(i * width, 0, width, BarLines(standard), GreyStep(i), 128, 128);
    DrawBand(picture, frame, tc);
}

void DrawBlack(Yuy2Picture& picture) { picture.Fill(0, 0, picture.width, picture.lines, 16, 128, 128); }

void DrawText(Yuy2Picture& picture, int x, int y, const char* text, int scale, uint8_t luma)
{
    // The advance sits in the loop header, so a skipped character still takes up its width.
    for (; *text; ++text, x += 6 * scale) {
        const Glyph* g = GlyphOf(*text);
        if (!g)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g->rows[row] & (0x10 >> col))
                    picture.Fill(x + col * scale, y + row * scale, scale, scale, luma, 128, 128);
    }
}

namespace {

BITMAPINFOHEADER Yuy2Header(int lines)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 720;
    // A negative height marks the rows as top-down, matching the buffer, whose first row is the
    // top line; a positive one would turn the picture upside down.
    h.biHeight = -lines;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    return h;
}

}  // namespace

// The codec is given no size for frame, so the caller's buffer must hold a whole DV frame of the
// picture's standard.
bool EncodePicture(const Yuy2Picture& picture, uint8_t* frame)
{
    const BITMAPINFOHEADER h = Yuy2Header(picture.lines);
    return SoftCodecEncodeDV(&h, picture.bytes.data(), frame) != FALSE;
}

// The header describes the picture as it stands, so its line count must match the frame's standard
// before the call.
bool DecodePicture(const uint8_t* frame, Yuy2Picture& picture)
{
    const BITMAPINFOHEADER h = Yuy2Header(picture.lines);
    return SoftCodecDecodeDV(frame, &h, picture.bytes.data()) != FALSE;
}

}  // namespace dvworld
