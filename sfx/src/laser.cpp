// The lasers: the title is revealed strip by strip from one edge while the outermost revealed
// strip is stretched out to the frame's edge, so that streaks run from the title to the edge.
// Each render draws a widened (Left, Right) or heightened (Up, Down) copy of the title.
#include "render.h"

#include <initializer_list>

#include <algorithm>
#include <limits>

namespace sfx {
namespace {

// The title's plane and the working one, by lines of values of type T.
template <class T>
struct Lines {
    const ElementPlane& from;
    ElementPlane& to;
    const T* Source(int64_t r) const
    {
        return reinterpret_cast<const T*>(static_cast<const uint8_t*>(from.data) + size_t(from.pitch) * size_t(r));
    }
    T* Line(int64_t r) const
    {
        return reinterpret_cast<T*>(static_cast<uint8_t*>(to.data) + size_t(to.pitch) * size_t(r));
    }
};

// Line r of a widened plane of width e2 with C pixels revealed.
template <class T>
void FillAcross(Direction d, const Lines<T>& p, int64_t w, int64_t e2, int64_t r, int64_t C)
{
    if (C <= 0)
        return;
    const T* src = p.Source(r);
    T* dst = p.Line(r);
    if (d == Direction::Left) {
        std::copy(src + (w - C), src + w, dst + (e2 - C));
        std::fill(dst, dst + (e2 - C), src[w - C]);
    } else {
        std::copy(src, src + C, dst);
        std::fill(dst + C, dst + e2, src[C - 1]);
    }
}

// Line r of a heightened plane of e2 lines with C lines revealed.
template <class T>
void FillDown(Direction d, const Lines<T>& p, int64_t w, int64_t h, int64_t e2, int64_t r, int64_t C)
{
    if (C <= 0)
        return;
    int64_t source;
    if (d == Direction::Down) {
        if (r < C)
            source = r;
        else if (C < h)
            source = C;
        else
            return;
    } else {
        source = r < e2 - C ? h - C : h - e2 + r;
    }
    const T* src = p.Source(source);
    std::copy(src, src + w, p.Line(r));
}

template <class T>
void Fill(Direction d, const Lines<T>& p, int64_t w, int64_t h, int64_t e2, int64_t A, int64_t B, int parity)
{
    if (Horizontal(d)) {
        // Frame lines with an odd number show the earlier moment A.
        for (int64_t r = 0; r < h; ++r)
            FillAcross(d, p, w, e2, r, Parity(parity + r) ? A : B);
    } else {
        for (int64_t r = 0; r < e2; ++r)
            FillDown(d, p, w, h, e2, r, Parity(r) ? B : A);
    }
}

}  // namespace

int RenderLaser(Direction d, Part part, EffectBlock* block, HANDLE libraryHeap)
{
    Terms t;
    if (!ReadTerms(block, part, t))
        return 1;
    if (t.opacity->bitsPerPixel != 16 || t.colour->bitsPerPixel != 32)
        return 1;
    const int64_t E = Horizontal(d) ? t.w : t.h;
    int64_t A, B;
    if (part == Part::In) {
        A = (2 * t.moment + 1) * E / (2 * t.length);
        B = (2 * t.moment + 2) * E / (2 * t.length);
    } else {
        A = E - (2 * t.moment + 1) * E / (2 * t.length);
        B = E - (2 * t.moment + 2) * E / (2 * t.length);
    }
    // The new extent reaches from the title to the frame's edge.
    int64_t e2 = 0, column = t.x, line = t.y;
    switch (d) {
    case Direction::Left: e2 = t.x + t.w; column = 0; break;
    case Direction::Right: e2 = int64_t(block->frameWidth) - t.x - t.ex; break;
    case Direction::Up: e2 = t.y + t.h; line = 0; break;
    case Direction::Down: e2 = int64_t(block->frameHeight) - t.y - t.ey; break;
    }
    if (e2 <= 0 || e2 > std::numeric_limits<int32_t>::max())
        return 1;
    // No more is revealed than the picture holds or the new extent shows.
    A = std::min({A, E, e2});
    B = std::min({B, E, e2});

    const int64_t nw = Horizontal(d) ? e2 : t.w, nh = Horizontal(d) ? t.h : e2;
    ElementPlane* opacity = AllocPlane(libraryHeap, int32_t(nw), int32_t(nh), t.opacity->bitsPerPixel,
                                       t.opacity->further[0], t.opacity->further[1]);
    ElementPlane* colour = AllocPlane(libraryHeap, int32_t(nw), int32_t(nh), t.colour->bitsPerPixel,
                                      t.colour->further[0], t.colour->further[1]);
    if (opacity && colour) {
        const int parity = Parity(t.y + t.ey);
        Fill<uint16_t>(d, {*t.opacity, *opacity}, t.w, t.h, e2, A, B, parity);
        Fill<uint32_t>(d, {*t.colour, *colour}, t.w, t.h, e2, A, B, parity);

        TitleElement working = *t.element;
        working.opacity = opacity;
        working.colour = colour;
        if (Horizontal(d))
            working.width = int32_t(working.width + (e2 - t.w));
        else
            working.height = int32_t(working.height + (e2 - t.h));

        if (part == Part::Out) {
            EffTextCalculateEnd();
            EffTextCalculateBegin();
        }
        for (int field : {2, 1})
            EffTextCalculate(&working, block->frameBuffer, block->framePitch, block->frameWidth, block->frameHeight,
                             int(column), 1, int(line), 1, FX_OPAQUE, field);
        if (part == Part::In) {
            EffTextCalculateEnd();
            EffTextCalculateBegin();
        }
    }
    FreePlane(libraryHeap, opacity);
    FreePlane(libraryHeap, colour);
    return 1;
}

}  // namespace sfx
