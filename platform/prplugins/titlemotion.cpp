// The title motion filter plug-in (entry xFilter): the source picture inside the source's
// rectangle, moved by an offset, composited over the destination under the source's alpha at the
// descriptors' field opacities. Keyframe 0's parameter data holds two 32-bit values, the offset
// dx (rounded down to even) and dy. For a source pixel (x, y) of the rectangle landing on
// destination line y + dy: t = alpha x opacity >> 12 (alpha 4096 when the source has none, the
// opacity of that line's field), the chroma of a pair with (t0 + t1) >> 1, and every byte
// becomes (source x t + destination x max(0, 4096 - t)) >> 12, clamped. Pixels moved outside the
// destination are dropped. The alpha plane starts at the rectangle's origin, 720 samples a line.
#include "premiere/PrPlayHost.h"

#include <win32x/exports.h>

#include <algorithm>
#include <cstring>

namespace {

int32_t Process(PrFilterRecord* record)
{
    const PrFrameDescriptor* src = record->source;
    const PrFrameDescriptor* dst = record->destination;
    if (!src || !dst || !src->picture || !dst->picture)
        return 0;
    int32_t offset[2] = {0, 0};
    if (record->parameters && *record->parameters)
        std::memcpy(offset, *record->parameters, sizeof offset);
    const int dx = offset[0] & ~1, dy = offset[1];
    const int width = std::min(src->width, dst->width), height = std::min(src->height, dst->height);
    const int left = std::clamp(src->rect[0], 0, width) & ~1, right = std::clamp(src->rect[2], 0, width);
    const int top = std::clamp(src->rect[1], 0, height), bottom = std::clamp(src->rect[3], 0, height);
    const auto* alpha = static_cast<const uint16_t*>(src->alpha);
    for (int y = top; y < bottom; ++y) {
        const int ty = y + dy;
        if (ty < 0 || ty >= height)
            continue;
        const int opacity = src->opacity[ty & 1];
        const auto* in = static_cast<const uint8_t*>(src->picture) + size_t(y) * size_t(src->rowBytes);
        auto* out = static_cast<uint8_t*>(dst->picture) + size_t(ty) * size_t(dst->rowBytes);
        for (int x = left; x < right && x + 1 < width; x += 2) {
            const int tx = x + dx;
            if (tx < 0 || tx + 1 >= width)
                continue;
            int t[2];
            for (int k = 0; k < 2; ++k) {
                const int a = alpha ? alpha[size_t(y - top) * 720 + size_t(x - left + k)] : 4096;
                t[k] = (a * opacity) >> 12;
            }
            const int tc = (t[0] + t[1]) >> 1;
            const int weights[4] = {t[0], tc, t[1], tc};
            for (int k = 0; k < 4; ++k) {
                const int v = (in[2 * x + k] * weights[k] + out[2 * tx + k] * std::max(0, 4096 - weights[k])) >> 12;
                out[2 * tx + k] = uint8_t(std::clamp(v, 0, 255));
            }
        }
    }
    return 0;
}

int32_t CALLBACK xFilter(int32_t selector, PrFilterRecord** records)
{
    PrFilterRecord* record = records ? *records : nullptr;
    if (!record)
        return 0;
    switch (selector) {
    case kPrFilterProcess:
        return Process(record);
    case kPrFilterQuery:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

TAVIK_MODULE("fl-Sarvico Title Motion Filter.prm");
TAVIK_EXPORT(xFilter);
