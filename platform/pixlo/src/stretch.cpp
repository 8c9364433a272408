#include "stretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pixlo {
namespace {

// The source samples that make one destination sample along an axis, with their weights
// (summing to 1).
struct Taps
{
    std::vector<int> first;   // per destination sample: first source index
    std::vector<int> count;   // per destination sample: number of weights
    std::vector<int> offset;  // per destination sample: start in weights
    std::vector<float> weights;
};

Taps BuildTaps(int srcCount, int dstCount)
{
    Taps taps;
    taps.first.resize(dstCount);
    taps.count.resize(dstCount);
    taps.offset.resize(dstCount);
    const double scale = double(srcCount) / double(dstCount);
    for (int o = 0; o < dstCount; ++o) {
        taps.offset[o] = int(taps.weights.size());
        if (dstCount <= srcCount) {
            // Area averaging: the share of each source sample in [o, o + 1) scaled.
            const double x0 = o * scale, x1 = (o + 1) * scale;
            const int i0 = int(std::floor(x0));
            const int i1 = std::min(srcCount, int(std::ceil(x1)));
            taps.first[o] = i0;
            for (int i = i0; i < i1; ++i)
                taps.weights.push_back(float((std::min(x1, i + 1.0) - std::max(x0, double(i))) / scale));
            taps.count[o] = i1 - i0;
        } else {
            // Bilinear between the two nearest sample centres.
            const double s = std::clamp((o + 0.5) * scale - 0.5, 0.0, double(srcCount - 1));
            const int i0 = std::min(int(s), srcCount - 1);
            const float f = float(s - i0);
            taps.first[o] = i0;
            if (i0 + 1 < srcCount && f > 0.0f) {
                taps.weights.push_back(1.0f - f);
                taps.weights.push_back(f);
                taps.count[o] = 2;
            } else {
                taps.weights.push_back(1.0f);
                taps.count[o] = 1;
            }
        }
    }
    return taps;
}

}  // namespace

void StretchArgb(const PixelsView& src, uint8_t* dst, int width, int height, int dstRow)
{
    const Taps across = BuildTaps(src.width, width);
    const Taps down = BuildTaps(src.height, height);

    // Across each source row into alpha-weighted sums: blue, green, red premultiplied, alpha.
    std::vector<float> rows(size_t(width) * 4 * src.height);
    std::vector<float> premultiplied(size_t(src.width) * 4);
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* in = src.pixels + size_t(y) * src.bytesPerRow;
        for (int x = 0; x < src.width; ++x) {
            const float a = in[4 * x + 3];
            premultiplied[4 * x + 0] = in[4 * x + 0] * a;
            premultiplied[4 * x + 1] = in[4 * x + 1] * a;
            premultiplied[4 * x + 2] = in[4 * x + 2] * a;
            premultiplied[4 * x + 3] = a;
        }
        float* out = rows.data() + size_t(y) * width * 4;
        for (int o = 0; o < width; ++o) {
            const float* w = across.weights.data() + across.offset[o];
            const float* p = premultiplied.data() + size_t(across.first[o]) * 4;
            float b = 0, g = 0, r = 0, a = 0;
            for (int k = 0; k < across.count[o]; ++k, p += 4) {
                b += w[k] * p[0];
                g += w[k] * p[1];
                r += w[k] * p[2];
                a += w[k] * p[3];
            }
            out[4 * o + 0] = b;
            out[4 * o + 1] = g;
            out[4 * o + 2] = r;
            out[4 * o + 3] = a;
        }
    }

    // Down each column, then back from the weighted sums to plain colours.
    std::vector<float> sum(size_t(width) * 4);
    for (int o = 0; o < height; ++o) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = down.weights.data() + down.offset[o];
        for (int k = 0; k < down.count[o]; ++k) {
            const float* row = rows.data() + size_t(down.first[o] + k) * width * 4;
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += w[k] * row[i];
        }
        uint8_t* out = dst + size_t(o) * dstRow;
        for (int x = 0; x < width; ++x) {
            const float a = sum[4 * x + 3];
            if (a < 0.5f) {
                out[4 * x + 0] = out[4 * x + 1] = out[4 * x + 2] = out[4 * x + 3] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                out[4 * x + c] = uint8_t(std::clamp(sum[4 * x + c] / a + 0.5f, 0.0f, 255.0f));
            out[4 * x + 3] = uint8_t(std::min(a + 0.5f, 255.0f));
        }
    }
}

}  // namespace pixlo
