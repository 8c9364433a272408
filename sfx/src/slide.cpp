// The soft slides: the picture moves through a window, the title's own rectangle at its resting
// place, with a soft ramp of opacity where it crosses the window's edge. A title that uses the
// same slide for both parts with the border inside, and whose parts fill it, slides through the
// window in one run (the combined slide).
#include "render.h"

#include <algorithm>
#include <limits>

namespace sfx {
namespace {

inline int64_t Floor(int64_t fixed)
{
    return fixed >> 16;  // arithmetic: rounds down, also below 0
}

inline int64_t ToFixed(int64_t pixels)
{
    return pixels * 65536;
}

// 16.16 positions beyond 32 bits lie far off the frame; they are held at the nearest one.
inline int Clamp32(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool Forward(Direction d)
{
    return d == Direction::Right || d == Direction::Down;
}

// The title's rest along the motion (x or y).
int64_t Rest(const Terms& t, Direction d)
{
    return Horizontal(d) ? t.x : t.y;
}

// Position along the motion (16.16) of a separate render at P.
int64_t SeparatePosition(const Terms& t, Direction d, Part part, int64_t P, int64_t e, int64_t E, bool inside)
{
    const int64_t rest = ToFixed(Rest(t, d));
    const int64_t border = ToFixed(e);
    int64_t pos;
    if (part == Part::In) {
        if (Forward(d)) {
            pos = rest - ToFixed(E) + P - (inside ? 0 : border);
            if (inside)
                pos = std::min(pos, rest);
        } else {
            pos = rest + ToFixed(E) - P + (inside ? 0 : border);
            if (inside)
                pos = std::max(pos, rest);
        }
    } else {
        if (Forward(d)) {
            pos = rest + P - (inside ? border : 0);
            if (inside)
                pos = std::max(pos, rest);
        } else {
            pos = rest - P + (inside ? border : 0);
            if (inside)
                pos = std::min(pos, rest);
        }
    }
    return pos;
}

Profile SeparateProfile(Direction d, Part part, int64_t p, int64_t e, int64_t E, int64_t step)
{
    Profile profile;
    const int64_t S = E + e;
    if (Forward(d)) {
        const int64_t soft = S - p - e;
        if (part == Part::In) {
            profile.Add({Segment::Rising, soft, S - p, step, RisingStart(soft, step)});
            profile.Add({Segment::Copy, S - p, E, 0, 0});
        } else {
            profile.Add({Segment::Copy, 0, soft, 0, 0});
            profile.Add({Segment::Falling, soft, S - p, step, FallingStart(soft, step)});
        }
    } else {
        const int64_t soft = p - e;
        if (part == Part::In) {
            profile.Add({Segment::Copy, 0, soft, 0, 0});
            profile.Add({Segment::Falling, soft, p, step, FallingStart(soft, step)});
        } else {
            profile.Add({Segment::Rising, soft, p, step, RisingStart(soft, step)});
            profile.Add({Segment::Copy, p, E, 0, 0});
        }
    }
    return profile;
}

// The window of the combined slide over indexes [lo, hi): the in border rising at its start,
// the out border falling at its end.
Profile CombinedProfile(int64_t lo, int64_t hi, int64_t a, int64_t b)
{
    const int64_t stepA = 65535 / a, stepB = 65535 / b;
    const int64_t beforeA = std::max<int64_t>(-lo, 0), beforeB = std::max<int64_t>(-(hi - b), 0);
    Profile profile;
    profile.Add({Segment::Rising, lo, lo + a, stepA, stepA / 2 + stepA * beforeA});
    profile.Add({Segment::Copy, lo + a, hi - b, 0, 0});
    profile.Add({Segment::Falling, hi - b, hi, stepB, 65535 - stepB / 2 - stepB * beforeB});
    return profile;
}

// Fills the working opacity for the two moments and draws the picture at their positions:
// across the motion (Left, Right) one plane holds both fields, line by line; along it (Up,
// Down) the whole plane is filled for each moment in turn.
void DrawFields(const Terms& t, Direction d, WorkingOpacity& opacity, const Profile& A, const Profile& B,
                int64_t positionA, int64_t positionB, bool risingOverflowCopies)
{
    EffectBlock* block = t.block;
    SlideTarget target{block->frameWidth, block->frameHeight, block->framePitch, 16, block->frameBuffer, 0,
                       FX_FORMAT_YUY2, 0};
    auto draw = [&](int64_t position, int field) {
        target.field = field;
        const int64_t column = Horizontal(d) ? position : ToFixed(t.x);
        const int64_t line = Horizontal(d) ? ToFixed(t.y) : position;
        EffSlideCalculate(&target, t.element, Clamp32(column), Clamp32(line), FX_OPAQUE);
    };
    if (Horizontal(d)) {
        const int q = Parity(t.y + t.ey);
        for (int64_t r = 0; r < t.h; ++r)
            FillAlong(opacity.Source(r), opacity.Line(r), t.w, Parity(r + q) ? A : B);
        draw(positionA, 2);
        draw(positionB, 1);
        return;
    }
    for (int64_t r = 0; r < t.h; ++r)
        FillLine(opacity.Source(r), opacity.Line(r), t.w, t.h, r, A, 1, risingOverflowCopies);
    draw(positionA, 2);
    for (int64_t r = 0; r < t.h; ++r)
        FillLine(opacity.Source(r), opacity.Line(r), t.w, t.h, r, B, 1, risingOverflowCopies);
    draw(positionB, 1);
}

bool BorderInside(const void* settings)
{
    return settings && (static_cast<const SoftSlideSettings*>(settings)->flags & FX_SLIDE_BORDER_INSIDE);
}

bool UsesCombinedSlide(const EffectBlock* block)
{
    return block->inIdentity == block->outIdentity && BorderInside(block->inSettings) &&
           BorderInside(block->outSettings) && int64_t(block->inLength) + block->outLength == block->titleLength;
}

int RenderCombined(Direction d, EffectBlock* block, HANDLE heap)
{
    // The whole title is one run: its frames are counted as the in part's of the title's length.
    EffectBlock whole = *block;
    whole.inLength = block->titleLength;
    Terms t;
    if (!ReadTerms(&whole, Part::In, t))
        return 1;
    t.block = block;
    const int64_t E = Horizontal(d) ? t.w : t.h;
    int64_t a = RawBorderWidth(block->inSettings), b = RawBorderWidth(block->outSettings);
    if (a + b > E) {
        const int64_t sum = a + b;
        a = E * a / sum;
        b = E * b / sum;
    }
    if (a <= 0) {
        b = b + a - 1;
        a = 1;
    }
    if (b <= 0) {
        a = a + b - 1;
        b = 1;
    }
    // Widths the rules above leave below 1 still need a step.
    a = std::max<int64_t>(a, 1);
    b = std::max<int64_t>(b, 1);

    const int64_t PA = Fix(2 * E, 2 * t.moment + 1, 2 * t.length);
    const int64_t PB = Fix(2 * E, 2 * t.moment + 2, 2 * t.length);
    auto profile = [&](int64_t P) {
        const int64_t p = Floor(P);
        return Forward(d) ? CombinedProfile(E - p, 2 * E - p, a, b) : CombinedProfile(p - E, p, a, b);
    };
    auto position = [&](int64_t P) {
        const int64_t rest = ToFixed(Rest(t, d));
        return Forward(d) ? rest - ToFixed(E) + P : rest + ToFixed(E) - P;
    };
    WorkingOpacity opacity(heap, *t.opacity);
    if (!opacity)
        return 1;
    DrawFields(t, d, opacity, profile(PA), profile(PB), position(PA), position(PB), false);
    return 1;
}

}  // namespace

int RenderSlide(Direction d, Part part, EffectBlock* block, HANDLE effectHeap)
{
    if (block && UsesCombinedSlide(block))
        return RenderCombined(d, block, effectHeap);
    Terms t;
    if (!ReadTerms(block, part, t))
        return 1;
    const void* settings = SettingsOf(block, part);
    const int64_t e = BorderWidth(settings);
    const bool inside = BorderInside(settings);
    const int64_t E = Horizontal(d) ? t.w : t.h;
    const int64_t S = E + e;
    const int64_t step = 65535 / e;
    const int64_t PA = Fix(S, 2 * t.moment + 1, 2 * t.length);
    const int64_t PB = Fix(S, 2 * t.moment + 2, 2 * t.length);

    WorkingOpacity opacity(effectHeap, *t.opacity);
    if (!opacity)
        return 1;
    DrawFields(t, d, opacity, SeparateProfile(d, part, Floor(PA), e, E, step),
               SeparateProfile(d, part, Floor(PB), e, E, step), SeparatePosition(t, d, part, PA, e, E, inside),
               SeparatePosition(t, d, part, PB, e, E, inside), true);
    return 1;
}

}  // namespace sfx
