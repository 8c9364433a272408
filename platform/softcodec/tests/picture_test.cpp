// The RGB conversions of the codec's pictures, against the BT.601 fixed-point formulas they are
// written from, pixel by pixel: 24- and 32-bit pixels, 4:1:1 and 4:2:0 chroma, whole frames and
// halved fields, every value the same integer.
#include "picture.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using softcodec::PixelFormat;
using softcodec::Rows;

int Clamp8(int v) { return std::clamp(v, 0, 255); }

struct Case
{
    PixelFormat format;
    AVPixelFormat planar;
    int lines;
};

constexpr Case kCases[] = {{PixelFormat::Bgr24, AV_PIX_FMT_YUV411P, 480},
                           {PixelFormat::Bgr32, AV_PIX_FMT_YUV411P, 480},
                           {PixelFormat::Bgr24, AV_PIX_FMT_YUV420P, 576},
                           {PixelFormat::Bgr32, AV_PIX_FMT_YUV420P, 576}};

// The caller owns the frame and releases it with av_frame_free. Lines may be padded for alignment,
// so samples must be addressed through linesize, not the width. The check is an EXPECT because a
// fatal assertion cannot be used in a function that returns a value.
AVFrame* Planar(AVPixelFormat format, int lines)
{
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = 720;
    f->height = lines;
    EXPECT_EQ(av_frame_get_buffer(f, 32), 0);
    return f;
}

TEST(RgbPictures, ToPlanarGivesTheFormulasValues)
{
    // A fixed seed gives the same pixels on every run, so a reported position can be reproduced.
    std::mt19937 random(7);
    for (const Case& c : kCases) {
        const int bytes = c.format == PixelFormat::Bgr24 ? 3 : 4;
        const bool is420 = c.planar == AV_PIX_FMT_YUV420P;
        std::vector<uint8_t> picture(size_t(720) * bytes * c.lines);
        for (uint8_t& b : picture)
            b = uint8_t(random());
        AVFrame* planar = Planar(c.planar, c.lines);
        const Rows rows{picture.data(), ptrdiff_t(720 * bytes)};
        softcodec::PictureToPlanar(c.format, rows, 720, c.lines, planar);
        // Pixels per chroma sample across and down: 4 x 1 for 4:1:1, 2 x 2 for 4:2:0. Either way
        // four pixels are summed.
        const int cw = is420 ? 2 : 4, ch = is420 ? 2 : 1;
        for (int y = 0; y < c.lines; ++y)
            for (int x = 0; x < 720; ++x) {
                const uint8_t* p = rows.Row(y) + bytes * x;
                // Pixels are stored blue, green, red. No clamp is needed: the three weights add up
                // to 56284, so black gives 16 and white gives 235 after rounding.
                const int want = (16829 * p[2] + 33039 * p[1] + 6416 * p[0] + (16 << 16) + 32768) >> 16;
                ASSERT_EQ(planar->data[0][planar->linesize[0] * y + x], want) << x << "," << y;
            }
        for (int cy = 0; cy < c.lines / ch; ++cy)
            for (int cx = 0; cx < 720 / cw; ++cx) {
                int u = 0, v = 0;
                for (int dy = 0; dy < ch; ++dy)
                    for (int dx = 0; dx < cw; ++dx) {
                        const uint8_t* p = rows.Row(cy * ch + dy) + bytes * (cx * cw + dx);
                        u += -9714 * p[2] - 19070 * p[1] + 28784 * p[0];
                        v += 28784 * p[2] - 24103 * p[1] - 4681 * p[0];
                    }
                // The sum of four pixels carries two extra bits, so the shift is 18 instead of 16,
                // with 1 << 17 as the rounding half. Grey cancels to 128; four pixels of full blue
                // give 128 + 112 = 240.
                ASSERT_EQ(planar->data[1][planar->linesize[1] * cy + cx], Clamp8((u + (128 << 18) + (1 << 17)) >> 18));
                ASSERT_EQ(planar->data[2][planar->linesize[2] * cy + cx], Clamp8((v + (128 << 18) + (1 << 17)) >> 18));
            }
        av_frame_free(&planar);
    }
}

TEST(RgbPictures, FromPlanarGivesTheFormulasValuesForFramesAndFields)
{
    std::mt19937 random(11);
    for (const Case& c : kCases) {
        const int bytes = c.format == PixelFormat::Bgr24 ? 3 : 4;
        const bool is420 = c.planar == AV_PIX_FMT_YUV420P;
        AVFrame* planar = Planar(c.planar, c.lines);
        // Fills the planes including their line padding; in 4:2:0 the chroma planes have half the
        // lines. The full byte range goes beyond nominal video levels on purpose of coverage: luma
        // 255 with neutral chroma comes to 278 and must be clamped to 255.
        for (int plane = 0; plane < 3; ++plane)
            for (int i = 0; i < planar->linesize[plane] * (plane && is420 ? c.lines / 2 : c.lines); ++i)
                planar->data[plane][i] = uint8_t(random());
        // -1 asks for the whole frame; 0 and 1 ask for the even or odd lines alone, at half the
        // width.
        for (int field : {-1, 0, 1}) {
            SCOPED_TRACE(field);
            const int width = field < 0 ? 720 : 360, lines = field < 0 ? c.lines : c.lines / 2;
            // The 0xEE fill makes bytes the conversion leaves unwritten show up, above all the
            // fourth byte of 32-bit pixels, which must become 0.
            std::vector<uint8_t> picture(size_t(width) * bytes * lines, 0xEE);
            // Row 0 is the last one in memory and the stride is negative, as in a bottom-up
            // bitmap, so this also checks that the conversion follows a negative stride.
            const Rows rows{picture.data() + size_t(width) * bytes * (lines - 1), -ptrdiff_t(width * bytes)};
            softcodec::PlanarToPicture(planar, field, c.format, rows, width, lines);
            for (int y = 0; y < lines; ++y)
                for (int x = 0; x < width; ++x) {
                    const int sy = field < 0 ? y : 2 * y + field;
                    const uint8_t* luma = planar->data[0] + planar->linesize[0] * sy;
                    const int l = field < 0 ? luma[x] : (luma[2 * x] + luma[2 * x + 1] + 1) >> 1;
                    const int fx = field < 0 ? x : 2 * x;
                    const int cy = is420 ? sy / 2 : sy, cx = fx / (is420 ? 2 : 4);
                    const int u = planar->data[1][planar->linesize[1] * cy + cx] - 128;
                    const int v = planar->data[2][planar->linesize[2] * cy + cx] - 128;
                    const int k = (l - 16) * 76309 + 32768;
                    const uint8_t* p = rows.Row(y) + bytes * x;
                    ASSERT_EQ(p[0], Clamp8((k + 132201 * u) >> 16)) << x << "," << y;
                    ASSERT_EQ(p[1], Clamp8((k - 25675 * u - 53279 * v) >> 16)) << x << "," << y;
                    ASSERT_EQ(p[2], Clamp8((k + 104597 * v) >> 16)) << x << "," << y;
                    if (bytes == 4) {
                        ASSERT_EQ(p[3], 0);
                    }
                }
        }
        av_frame_free(&planar);
    }
}

}  // namespace
