// The lasers: the title is revealed strip by strip from one edge while the outermost revealed
// strip is stretched out to the frame's edge, so that streaks run from the title to the edge.
// Each render draws a widened (Left, Right) or heightened (Up, Down) copy of the title.
#include "render.h"

#include <initializer_list>

#include <algorithm>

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

// The columns [lo, hi) of line r of a widened plane of width e2 with C pixels revealed; the
// working line holds only those columns.
template <class T>
void FillAcross(Direction d, const Lines<T>& p, int64_t w, int64_t e2, int64_t lo, int64_t hi, int64_t r, int64_t C)
{
    if (C <= 0)
        return;
    const T* src = p.Source(r);
    T* dst = p.Line(r);  // column c of the widened plane is dst[c - lo]
    if (d == Direction::Left) {
        // Streaks of the first revealed column up to e2 - C, the revealed columns after it; the
        // widened plane's column c shows the title's column c - (e2 - w).
        const int64_t split = std::clamp(e2 - C, lo, hi);
        std::fill(dst, dst + (split - lo), src[w - C]);
        std::copy(src + (split - (e2 - w)), src + (hi - (e2 - w)), dst + (split - lo));
    } else {
        const int64_t split = std::clamp(C, lo, hi);
        std::copy(src + lo, src + split, dst);
        std::fill(dst + (split - lo), dst + (hi - lo), src[C - 1]);
    }
}

// Line r of a heightened plane of e2 lines with C lines revealed.
template <class T>
void FillDown(Direction d, const Lines<T>& p, int64_t w, int64_t h, int64_t e2, int64_t lo, int64_t r, int64_t C)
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
    std::copy(src, src + w, p.Line(r - lo));
}

// The window [lo, hi) of the widened or heightened plane: only that part lands in the frame.
template <class T>
void Fill(Direction d, const Lines<T>& p, int64_t w, int64_t h, int64_t e2, int64_t lo, int64_t hi, int64_t A,
          int64_t B, int parity)
{
    if (Horizontal(d)) {
        // Frame lines with an odd number show the earlier moment A.
        for (int64_t r = 0; r < h; ++r)
            FillAcross(d, p, w, e2, lo, hi, r, Parity(parity + r) ? A : B);
    } else {
        for (int64_t r = lo; r < hi; ++r)
            FillDown(d, p, w, h, e2, lo, r, Parity(r) ? B : A);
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
    if (e2 <= 0)
        return 1;
    // No more is revealed than the picture holds or the new extent shows.
    A = std::min({A, E, e2});
    B = std::min({B, E, e2});

    // Of the new extent only what lands in the frame is made: a title far outside the frame (a
    // position from a damaged project) costs no more than a frame's width or height of streaks.
    const int64_t origin = Horizontal(d) ? column + t.ex : line + t.ey;
    const int64_t frameEnd = Horizontal(d) ? int64_t(block->frameWidth) : int64_t(block->frameHeight);
    const int64_t lo = std::clamp<int64_t>(-origin, 0, e2);
    const int64_t hi = std::clamp<int64_t>(frameEnd - origin, lo, e2);
    if (hi <= lo)
        return 1;
    if (Horizontal(d))
        column += lo;
    else
        line += lo;

    const int64_t nw = Horizontal(d) ? hi - lo : t.w, nh = Horizontal(d) ? t.h : hi - lo;
    ElementPlane* opacity = AllocPlane(libraryHeap, int32_t(nw), int32_t(nh), t.opacity->bitsPerPixel,
                                       t.opacity->further[0], t.opacity->further[1]);
    ElementPlane* colour = AllocPlane(libraryHeap, int32_t(nw), int32_t(nh), t.colour->bitsPerPixel,
                                      t.colour->further[0], t.colour->further[1]);
    if (opacity && colour) {
        const int parity = Parity(t.y + t.ey);
        Fill<uint16_t>(d, {*t.opacity, *opacity}, t.w, t.h, e2, lo, hi, A, B, parity);
        Fill<uint32_t>(d, {*t.colour, *colour}, t.w, t.h, e2, lo, hi, A, B, parity);

        TitleElement working = *t.element;
        working.opacity = opacity;
        working.colour = colour;
        if (Horizontal(d))
            working.width = int32_t(working.width + (nw - t.w));
        else
            working.height = int32_t(working.height + (nh - t.h));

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
