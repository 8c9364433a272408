// The drawing calls on their own: where an element lands, which lines a field draws, how the
// colour blends through the opacity, and what they refuse.
#include "titles.h"

#include <fxbroker.h>
#include <fxbroker/drawlog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace fxtest {
namespace {

// Frame pixels that differ from black, as (column, line) bounds and a count.
struct Touched {
    // The bounds start inside out, so the first differing pixel sets all four. With a count of 0
    // they stay that way and mean nothing.
    int count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

// Chroma is shared by a pixel pair, so a coloured pixel would also mark its neighbour. The bounds
// are exact to the column only for grey titles, such as the default white, which leave U and V at
// 128.
Touched TouchedPixels(const Frame& frame)
{
    Touched t;
    for (int line = 0; line < frame.height(); ++line)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.Y(x, line) != kBlackY || frame.U(x, line) != 128 || frame.V(x, line) != 128) {
                ++t.count;
                t.left = std::min(t.left, x);
                t.right = std::max(t.right, x);
                t.top = std::min(t.top, line);
                t.bottom = std::max(t.bottom, line);
            }
    return t;
}

TEST(ElementDraw, FieldsDrawTheirLinesAtTheElementsPlace)
{
    struct Case {
        int field;
        bool even, odd;
    };
    for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}}) {
        SCOPED_TRACE(c.field);
        Frame frame(64, 32);
        Title title(10, 6, FX_OPAQUE, kWhite, 3, 2);
        ASSERT_TRUE(EffTextCalculate(title.element(), frame.data(), frame.pitch(), frame.width(), frame.height(), 20,
                                     1, 5, 1, FX_OPAQUE, c.field));
        // Element pixel (i, j) lands on column 20 + 3 + j, line 5 + 2 + i.
        for (int line = 0; line < frame.height(); ++line) {
            const bool inTitle = line >= 7 && line < 13;
            const bool drawn = inTitle && (line % 2 ? c.odd : c.even);
            for (int x = 0; x < frame.width(); ++x) {
                const bool expected = drawn && x >= 23 && x < 33;
                ASSERT_EQ(frame.Y(x, line), expected ? kWhiteY : kBlackY) << x << "," << line;
                // White has no chroma of its own, so U stays at 128 inside the title as well as
                // outside.
                ASSERT_EQ(frame.U(x, line), 128);
            }
        }
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

// A title partly or wholly outside the frame is no error: the call returns TRUE and draws what is
// left.
TEST(ElementDraw, ClipsToTheFrameOnEverySide)
{
    struct Case {
        int column, line;
        Touched expected;
    };
    // The count is visible columns times visible lines. A 10 x 6 title at (-4, -3) covers columns
    // -4 to 5 and lines -3 to 2, which leaves 6 x 3; at (60, 28) the 64 x 32 frame leaves 4 x 4.
    const Case cases[] = {
        {-4, -3, {6 * 3, 0, 5, 0, 2}},      // over the top left corner
        {60, 28, {4 * 4, 60, 63, 28, 31}},  // over the bottom right corner
        {-20, 5, {0}},                       // wholly left of the frame
        {10, 40, {0}},                       // wholly below it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Frame frame(64, 32);
        Title title(10, 6);
        ASSERT_TRUE(EffTextCalculate(title.element(), frame.data(), frame.pitch(), frame.width(), frame.height(),
                                     c.column, 1, c.line, 1, FX_OPAQUE, 0));
        const Touched t = TouchedPixels(frame);
        EXPECT_EQ(t.count, c.expected.count);
        // Without a touched pixel the bounds still hold their starting values, so only the count
        // is compared.
        if (c.expected.count) {
            EXPECT_EQ(t.left, c.expected.left);
            EXPECT_EQ(t.right, c.expected.right);
            EXPECT_EQ(t.top, c.expected.top);
            EXPECT_EQ(t.bottom, c.expected.bottom);
        }
        // Drawing past the right edge would land in the guard bytes, which TouchedPixels does not
        // look at.
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

// The title covers columns 4 to 7, whole pairs only, so the chroma read at column 5 takes the full
// colour and not a half share.
TEST(ElementDraw, BlendsStudioRangeColourThroughBothOpacities)
{
    struct Case {
        uint16_t opacity;
        int argument;
        uint32_t colour;
        int y, u, v;
    };
    // Half of either opacity gives (16 + 235) / 2 = 125.5, rounded up to 126. The plane value
    // 60000 is capped at FX_OPAQUE before it is multiplied, so white comes out as 235 and does not
    // run over.
    const Case cases[] = {
        {FX_OPAQUE, FX_OPAQUE, 0x00FF0000, 81, 90, 240},   // red
        {FX_OPAQUE, FX_OPAQUE, 0x000000FF, 41, 240, 110},  // blue
        {2048, FX_OPAQUE, kWhite, 126, 128, 128},          // half through the plane
        {FX_OPAQUE, 2048, kWhite, 126, 128, 128},          // half through the argument
        {60000, FX_OPAQUE, kWhite, 235, 128, 128},         // values above opaque are opaque
        {0, FX_OPAQUE, kWhite, 16, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opacity << " " << c.argument << " " << std::hex << c.colour);
        Frame frame(16, 4);
        Title title(4, 1, c.opacity, c.colour);
        ASSERT_TRUE(EffTextCalculate(title.element(), frame.data(), frame.pitch(), frame.width(), frame.height(), 4, 1,
                                     1, 1, c.argument, 0));
        EXPECT_EQ(frame.Y(5, 1), c.y);
        EXPECT_EQ(frame.U(5, 1), c.u);
        EXPECT_EQ(frame.V(5, 1), c.v);
    }
}

TEST(ElementDraw, APixelPairHalfCoveredTakesHalfTheChroma)
{
    Frame frame(16, 2);
    Title title(1, 1, FX_OPAQUE, 0x000000FF);  // one blue pixel on the second of a pair
    ASSERT_TRUE(EffTextCalculate(title.element(), frame.data(), frame.pitch(), 16, 2, 5, 1, 0, 1, FX_OPAQUE, 0));
    // Luma belongs to one pixel, so column 4 stays black although the U it shares with column 5
    // changes.
    EXPECT_EQ(frame.Y(4, 0), kBlackY);
    EXPECT_EQ(frame.Y(5, 0), 41);
    EXPECT_EQ(frame.U(4, 0), 184);  // 128 + (240 - 128) / 2
}

TEST(ElementDraw, RefusesWhatItCannotReadAndLeavesTheFrame)
{
    Frame frame(32, 8);
    // Copies the whole buffer, guard bytes included, so the comparisons below notice a single
    // changed byte anywhere.
    const std::vector<uint8_t> before = frame.bytes();
    auto draw = [&](const TitleElement* element, void* buffer, int pitch) {
        return EffTextCalculate(element, buffer, pitch, 32, 8, 0, 1, 0, 1, FX_OPAQUE, 0);
    };
    Title title(8, 4);
    EXPECT_FALSE(draw(nullptr, frame.data(), frame.pitch()));
    EXPECT_FALSE(draw(title.element(), nullptr, frame.pitch()));
    // 32 pixels of two bytes need 64, so 63 is the largest pitch that must be refused.
    EXPECT_FALSE(draw(title.element(), frame.data(), 63));  // a line shorter than the width

    struct Spoil {
        const char* what;
        std::function<void(Title&)> change;
    };
    // Each entry breaks one rule of an otherwise valid 8 x 4 title. Its lines need 16 bytes of
    // opacity and 32 of colour, so pitches of 14 and 28 are too short. The negative width is set
    // on both planes, so that they still agree and the sign alone is at fault.
    const Spoil spoils[] = {
        {"no opacity plane", [](Title& t) { t.element()->opacity = nullptr; }},
        {"no colour data", [](Title& t) { t.colourPlane().data = nullptr; }},
        {"planes of two sizes", [](Title& t) { t.colourPlane().height = 3; }},
        {"opacity pitch short", [](Title& t) { t.opacityPlane().pitch = 14; }},
        {"colour pitch short", [](Title& t) { t.colourPlane().pitch = 28; }},
        {"negative width", [](Title& t) { t.opacityPlane().width = t.colourPlane().width = -8; }},
    };
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.what);
        // A new title for each entry keeps one spoiled field from hiding the next.
        Title spoilt(8, 4);
        s.change(spoilt);
        EXPECT_FALSE(draw(spoilt.element(), frame.data(), frame.pitch()));
    }
    EXPECT_EQ(frame.bytes(), before);

    // An empty picture draws nothing, and that is no failure.
    Title empty(8, 4);
    // Both planes get width 0, since a change to one alone would be refused as two sizes.
    empty.opacityPlane().width = empty.colourPlane().width = 0;
    EXPECT_TRUE(draw(empty.element(), frame.data(), frame.pitch()));
    EXPECT_EQ(frame.bytes(), before);
}

TEST(ElementDraw, SlidePositionsTakeTheirIntegerPartRoundedDown)
{
    struct Case {
        int column, line;  // 16.16
        int left, top;
    };
    // In 16.16 the first column is just short of 11 and must still give 10. Truncating towards
    // zero would put -0.5 on 0, and the second case would then end at column 3 instead of 2.
    const Case cases[] = {
        {(10 << 16) + 65535, (3 << 16) + 1, 10, 3},
        {-(1 << 15), -(1 << 15), -1, -1},   // -0.5 lies on -1
        {-(3 << 16), 2 << 16, -3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        Frame frame(32, 16);
        Title title(4, 4);
        SlideTarget target{frame.width(), frame.height(), frame.pitch(), 16, frame.data(), 0, FX_FORMAT_YUY2, 0};
        ASSERT_TRUE(EffSlideCalculate(&target, title.element(), c.column, c.line, FX_OPAQUE));
        const Touched t = TouchedPixels(frame);
        // The title may start left of or above the frame, so the first touched pixel is clipped to
        // 0. The far edges need no clipping, as every case ends inside the frame.
        EXPECT_EQ(t.left, std::max(c.left, 0));
        EXPECT_EQ(t.right, c.left + 3);
        EXPECT_EQ(t.top, std::max(c.top, 0));
        EXPECT_EQ(t.bottom, c.top + 3);
    }
    Title title(4, 4);
    EXPECT_FALSE(EffSlideCalculate(nullptr, title.element(), 0, 0, FX_OPAQUE));
}

TEST(ElementDraw, BeginAndEndPairUp)
{
    // The depth is shared by the whole process, so the test counts from whatever it finds.
    const int depth = fxbroker::DrawBracketDepth();
    EXPECT_TRUE(EffTextCalculateBegin());
    EXPECT_TRUE(EffTextCalculateBegin());
    EXPECT_EQ(fxbroker::DrawBracketDepth(), depth + 2);
    EXPECT_TRUE(EffTextCalculateEnd());
    EXPECT_TRUE(EffTextCalculateEnd());
    EXPECT_EQ(fxbroker::DrawBracketDepth(), depth);
    // Closes brackets that were open before the test, so that the next End has no partner and must
    // fail without taking the depth below 0.
    for (int i = 0; i < depth; ++i)
        EffTextCalculateEnd();
    EXPECT_FALSE(EffTextCalculateEnd());
    EXPECT_EQ(fxbroker::DrawBracketDepth(), 0);
}

// Logging is process-wide too, so the log is taken before the checks, which also switches it off
// for later tests.
TEST(ElementDraw, TheLogKeepsCopiesOfThePlanesAtTheCall)
{
    Frame frame(32, 8);
    Title title(4, 2, [](int i, int j) { return uint16_t(100 * i + j); }, [](int, int) { return kWhite; });
    fxbroker::StartDrawLog();
    EffTextCalculate(title.element(), frame.data(), frame.pitch(), 32, 8, 1, 1, 2, 1, 3000, 2);
    // Wipes the caller's plane after the call. The 103 expected below, 100 x 1 + 3, can then only
    // come from the log's own copy.
    std::memset(title.opacityPlane().data, 0, title.opacityBytes().size());
    const auto log = fxbroker::TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].opacity.At(1, 3), 103u);
    EXPECT_EQ(log[0].colour.At(0, 0), kWhite);
    EXPECT_EQ(log[0].column, 1);
    EXPECT_EQ(log[0].line, 2);
    // 3000 at field 2 comes back as passed, not as a weight.
    EXPECT_EQ(log[0].opacityArgument, 3000);
    EXPECT_EQ(log[0].field, 2);
}

}  // namespace
}  // namespace fxtest
