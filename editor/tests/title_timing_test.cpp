// A title's timing while its edges and effect boundaries are dragged.
#include "TitleTiming.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    // The rows use 1 for the start edge, 2 for the end edge, 5 for the in-effect boundary and 6
    // for the out-effect boundary.
    int kind;
    // Frame dragged to, signed because a drag can land before frame 0.
    LONG p;
    TitleTiming before, after;
};

// A title on frames 20..49 with a 5-frame in-effect and an 8-frame out-effect, and one on
// 20..29 without effects.
constexpr TitleTiming kWith = {20, 30, 5, 8}, kBare = {20, 10, 0, 0};

TEST(TitleTiming, EdgesKeepTheEffectsAndAtLeastOneFrame)
{
    // An end-edge drag names the last frame kept, so 59 gives 59 - 20 + 1 = 40 frames. The other
    // drags measure against the exclusive end 50 or the start: out-effect 50 - 40 = 10, in-effect
    // 30 - 20 = 10. Effects of 5 + 8 frames hold the start at 50 - 13 = 37.
    const Case cases[] = {
        {"start edge later: the end stays", 1, 25, kWith, {25, 25, 5, 8}},
        {"start edge earlier", 1, 10, kWith, {10, 40, 5, 8}},
        {"start edge before frame 0", 1, -4, kWith, {0, 50, 5, 8}},
        {"start edge into the effects: held where they meet", 1, 45, kWith, {37, 13, 5, 8}},
        {"start edge of a bare title at its end: one frame left", 1, 30, kBare, {29, 1, 0, 0}},
        {"start edge of a bare title past its end", 1, 80, kBare, {29, 1, 0, 0}},
        {"end edge later", 2, 59, kWith, {20, 40, 5, 8}},
        {"end edge into the effects", 2, 22, kWith, {20, 13, 5, 8}},
        {"end edge of a bare title before its start: one frame left", 2, 19, kBare, {20, 1, 0, 0}},
        {"end edge of a bare title at frame 0", 2, 0, kBare, {20, 1, 0, 0}},
        {"in-effect boundary", 5, 30, kWith, {20, 30, 10, 8}},
        {"in-effect boundary before the start", 5, 12, kWith, {20, 30, 0, 8}},
        {"out-effect boundary", 6, 40, kWith, {20, 30, 5, 10}},
        {"out-effect boundary past the end", 6, 60, kWith, {20, 30, 5, 0}},
    };
    for (const Case& c : cases) {
        // Names the row in any failure, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        const TitleTiming r = DragTitleTiming(c.kind, c.p, c.before);
        EXPECT_EQ(r.start, c.after.start);
        EXPECT_EQ(r.length, c.after.length);
        EXPECT_EQ(r.inLength, c.after.inLength);
        EXPECT_EQ(r.outLength, c.after.outLength);
    }
}

}  // namespace
