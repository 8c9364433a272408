/*
 * Checks and gathers what a render needs from its block, then shapes the title's opacity for one
 * moment. A render calls ReadTerms first, puts a WorkingOpacity in place of the plane's data, and
 * fills its lines from the untouched source. FillAlong serves motion along a line, FillLine motion
 * from line to line; both take the same Profile and write the whole line.
 */
#include "render.h"

#include <win32/memoryapi.h>

#include <algorithm>
#include <cstring>

namespace sfx {

bool ReadTerms(EffectBlock* block, Part part, Terms& t)
{
    if (!block || !block->frameBuffer || !FxElementReadable(block->element))
        return false;
    TitleElement* element = block->element;
    t.block = block;
    t.element = element;
    t.opacity = element->opacity;
    t.colour = element->colour;
    t.w = t.opacity->width;
    t.h = t.opacity->height;
    if (t.w <= 0 || t.h <= 0)
        return false;
    const int64_t n = block->currentFrame;
    t.titleLength = block->titleLength;
    if (n < 0 || n >= (part == Part::In ? int64_t(block->inLength) : t.titleLength))
        return false;
    if (part == Part::In) {
        t.moment = n;
        t.length = block->inLength;
    } else {
        // Counts from the start of the out part: with a title of 100 frames and an out part of 25,
        // frame 80 is moment 5. Earlier frames give a negative moment.
        t.moment = n - (t.titleLength - block->outLength);
        t.length = block->outLength;
        if (t.length <= 0)
            return false;
    }
    t.x = block->titleX;
    t.y = block->titleY;
    t.ex = element->xOffset;
    t.ey = element->yOffset;
    return true;
}

int64_t RawBorderWidth(const void* settings)
{
    return settings ? static_cast<const SoftWipeSettings*>(settings)->borderWidth : 48;
}

int64_t BorderWidth(const void* settings)
{
    return std::max<int64_t>(RawBorderWidth(settings), 1);
}

// Without a heap or memory the plane keeps its own data and the object tests false, so test it
// before calling Line.
WorkingOpacity::WorkingOpacity(HANDLE heap, ElementPlane& plane)
    : heap_(heap), plane_(plane), own_(plane.data), data_(nullptr)
{
    if (!heap)
        return;
    data_ = HeapAlloc(heap, HEAP_ZERO_MEMORY, size_t(plane.pitch) * size_t(plane.height));
    if (data_)
        plane_.data = data_;
}

WorkingOpacity::~WorkingOpacity()
{
    plane_.data = own_;
    if (data_)
        HeapFree(heap_, 0, data_);
}

// Reads through own_, because plane_.data points to the working copy by now.
const uint16_t* WorkingOpacity::Source(int64_t r) const
{
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(own_) + size_t(plane_.pitch) * size_t(r));
}

uint16_t* WorkingOpacity::Line(int64_t r) const
{
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(data_) + size_t(plane_.pitch) * size_t(r));
}

namespace {

// v is a fraction of 65536: 32768 turns 1000 into 500. The top value 65535 falls just short of a
// full copy, 32768 becoming 32767, which is why Copy segments bypass this.
inline uint16_t Scaled(int64_t v, uint16_t s)
{
    return uint16_t((v * s) >> 16);
}

}  // namespace

void FillAlong(const uint16_t* src, uint16_t* dst, int64_t w, const Profile& profile)
{
    // Clearing first makes the stretches that no segment covers transparent.
    std::memset(dst, 0, size_t(w) * 2);
    for (int i = 0; i < profile.count; ++i) {
        const Segment& s = profile.segment[i];
        const int64_t begin = std::clamp<int64_t>(s.begin, 0, w), end = std::clamp<int64_t>(s.end, 0, w);
        if (begin >= end)
            continue;
        if (s.kind == Segment::Copy) {
            std::memcpy(dst + begin, src + begin, size_t(end - begin) * 2);
            continue;
        }
        // start already belongs to the first index inside the picture, so a segment cut off at the
        // left needs no catching up.
        int64_t v = std::clamp<int64_t>(s.start, 0, 65535);
        const int64_t change = s.kind == Segment::Rising ? s.step : -s.step;
        for (int64_t j = begin; j < end; ++j) {
            dst[j] = Scaled(v, src[j]);
            v = std::clamp<int64_t>(v + change, 0, 65535);
        }
    }
}

void FillLine(const uint16_t* src, uint16_t* dst, int64_t w, int64_t h, int64_t r, const Profile& profile,
              int stride, bool risingOverflowCopies)
{
    const Segment* shown = nullptr;
    // Runs on after a match so that the last matching segment wins, as overwriting does in
    // FillAlong.
    for (int i = 0; i < profile.count; ++i) {
        const Segment& s = profile.segment[i];
        if (r >= std::max<int64_t>(s.begin, 0) && r < std::min<int64_t>(s.end, h))
            shown = &s;
    }
    if (!shown) {
        std::memset(dst, 0, size_t(w) * 2);
        return;
    }
    if (shown->kind == Segment::Copy) {
        std::memcpy(dst, src, size_t(w) * 2);
        return;
    }
    // The ramp's lines of this line's field, counted from the first one inside the picture.
    const int64_t first = std::max<int64_t>(shown->begin, 0);
    const int64_t firstOfField = stride == 2 ? first + ((r - first) & 1) : first;
    const int64_t m = (r - firstOfField) / stride;
    const int64_t v = shown->kind == Segment::Rising ? shown->start + shown->step * stride * m
                                                     : shown->start - shown->step * stride * m;
    // The value is computed directly for this line, so leaving the range is decided here rather
    // than clamped on the way.
    if (v < 0) {
        std::memset(dst, 0, size_t(w) * 2);
    } else if (v > 65535) {
        if (risingOverflowCopies && shown->kind == Segment::Rising)
            std::memcpy(dst, src, size_t(w) * 2);
        else
            std::memset(dst, 0, size_t(w) * 2);
    } else {
        for (int64_t j = 0; j < w; ++j)
            dst[j] = Scaled(v, src[j]);
    }
}

}  // namespace sfx
