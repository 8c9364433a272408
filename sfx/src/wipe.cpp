// The soft wipes: the title stays in place and a boundary with a soft edge of border width W
// crosses it, revealing it (in) or hiding it (out). Only the opacity changes: a working copy of
// plane 1 is scaled and the title drawn through it, one field for each moment of the frame.
#include "render.h"

#include <initializer_list>

namespace sfx {
namespace {

// What the boundary at P leaves of the picture along the motion (extent E).
Profile WipeProfile(Direction d, Part part, int64_t P, int64_t W, int64_t E, int64_t step)
{
    Profile profile;
    const bool forward = d == Direction::Right || d == Direction::Down;
    if (forward) {
        const int64_t soft = P - W;
        if (part == Part::In) {
            profile.Add({Segment::Copy, 0, soft, 0, 0});
            profile.Add({Segment::Falling, soft, P, step, FallingStart(soft, step)});
        } else {
            profile.Add({Segment::Rising, soft, P, step, RisingStart(soft, step)});
            profile.Add({Segment::Copy, P, E, 0, 0});
        }
    } else {
        const int64_t soft = E - P;
        if (part == Part::In) {
            profile.Add({Segment::Rising, soft, soft + W, step, RisingStart(soft, step)});
            profile.Add({Segment::Copy, soft + W, E, 0, 0});
        } else {
            profile.Add({Segment::Copy, 0, soft, 0, 0});
            profile.Add({Segment::Falling, soft, soft + W, step, FallingStart(soft, step)});
        }
    }
    return profile;
}

}  // namespace

int RenderWipe(Direction d, Part part, EffectBlock* block, HANDLE effectHeap)
{
    Terms t;
    if (!ReadTerms(block, part, t))
        return 1;
    const int64_t W = BorderWidth(SettingsOf(block, part));
    const int64_t E = Horizontal(d) ? t.w : t.h;
    const int64_t S = E + W;
    const int64_t step = 65535 / W;
    // The boundary half a frame in (the first field) and at the frame's end (the second).
    // The product passes 64 bits for lengths and border widths near 2^31; the quotient is at most S.
    const int64_t PA = int64_t(__int128(2 * t.moment + 1) * S / (2 * t.length));
    const int64_t PB = int64_t(__int128(2 * t.moment + 2) * S / (2 * t.length));
    const Profile A = WipeProfile(d, part, PA, W, E, step), B = WipeProfile(d, part, PB, W, E, step);

    {
        WorkingOpacity opacity(effectHeap, *t.opacity);
        if (!opacity)
            return 1;
        // Frame lines with an odd number show the earlier moment.
        const int p = Parity(t.y + t.ey);
        for (int64_t r = 0; r < t.h; ++r) {
            const Profile& profile = Parity(r + p) ? A : B;
            if (Horizontal(d))
                FillAlong(opacity.Source(r), opacity.Line(r), t.w, profile);
            else
                FillLine(opacity.Source(r), opacity.Line(r), t.w, t.h, r, profile, 2, true);
        }
        if (part == Part::Out) {
            EffTextCalculateEnd();
            EffTextCalculateBegin();
        }
        for (int field : {2, 1})
            EffTextCalculate(t.element, block->frameBuffer, block->framePitch, block->frameWidth, block->frameHeight,
                             block->titleX, 1, block->titleY, 1, FX_OPAQUE, field);
        if (part == Part::In) {
            EffTextCalculateEnd();
            EffTextCalculateBegin();
        }
    }
    return 1;
}

}  // namespace sfx
