// The renders' numbers on the planes that reach the effect manager: reveal amounts of the
// lasers, boundaries and ramps of the soft wipes, positions and ramps of the soft slides.
#include "planes.h"
#include "plugin.h"
#include "titles.h"

#include <win32/memoryapi.h>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace sfxtest {
namespace {

using fxbroker::DrawCall;
using fxtest::Frame;
using fxtest::MakeBlock;
using fxtest::Title;

constexpr int kS = FX_OPAQUE;  // the titles' opacity

// A ramp value written through an opacity of 4096.
int Through(int64_t v)
{
    return int((v * kS) >> 16);
}

// Opacity j + 1 and colour j in column j, so that each source column can be told.
Title ColumnTitle(int w, int h)
{
    return Title(w, h, [](int, int j) { return uint16_t(j + 1); }, [](int, int j) { return uint32_t(j); });
}

class Laser : public PluginTest {};

TEST_F(Laser, LeftRevealsFromTheRightAndStreaksToTheFramesLeftEdge)
{
    // n = 0 of a one-frame in part: A = 50, B = 100. With p = 1 the even lines take A.
    for (int y : {101, 100}) {
        SCOPED_TRACE(y);
        Frame frame;
        Title title = ColumnTitle(100, 4);
        EffectBlock block = MakeBlock(title, frame, 50, y, 10, 1, 1);
        const auto calls = RenderFrame(kLaserLeft, false, block);
        ASSERT_EQ(calls.size(), 2u);
        const DrawCall& c = calls[0];
        EXPECT_EQ(c.opacity.header.width, 150);  // E' = x + w
        EXPECT_EQ(c.element.width, 150);
        EXPECT_EQ(c.column, 0);
        EXPECT_EQ(c.line, y);
        EXPECT_EQ(c.opacity.header.further[0], title.opacityPlane().further[0]);
        const int lineA = y % 2 ? 0 : 1, lineB = 1 - lineA;
        // Moment A: the right half (source columns 50..99) at the end, column 50 stretched before it.
        EXPECT_EQ(c.opacity.At(lineA, 0), 51u);
        EXPECT_EQ(c.opacity.At(lineA, 99), 51u);
        EXPECT_EQ(c.opacity.At(lineA, 100), 51u);
        EXPECT_EQ(c.opacity.At(lineA, 149), 100u);
        EXPECT_EQ(c.colour.At(lineA, 120), 70u);
        // Moment B: the whole title, its first column stretched to the edge.
        EXPECT_EQ(c.opacity.At(lineB, 0), 1u);
        EXPECT_EQ(c.opacity.At(lineB, 50), 1u);
        EXPECT_EQ(c.opacity.At(lineB, 51), 2u);
        EXPECT_EQ(c.opacity.At(lineB, 149), 100u);
        EXPECT_EQ(calls[0].field, 2);
        EXPECT_EQ(calls[1].field, 1);
    }
}

TEST_F(Laser, NewExtentReachesTheFrameEdgeAndNoFurther)
{
    struct Case {
        int effect, x, y;
        int width, height;  // of the working planes
        int column, line;   // where they are drawn
    };
    const Case cases[] = {
        {kLaserLeft, 0, 100, 100, 40, 0, 100},     // at the left edge: nothing to stretch
        {kLaserRight, 620, 100, 100, 40, 620, 100},  // touching the right edge
        {kLaserRight, 300, 100, 420, 40, 300, 100},
        {kLaserUp, 300, 100, 100, 140, 300, 0},
        {kLaserDown, 300, 100, 100, 476, 300, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Frame frame;
        Title title(100, 40);
        EffectBlock block = MakeBlock(title, frame, c.x, c.y, 10, 5, 5);
        block.currentFrame = 4;
        const auto calls = RenderFrame(c.effect, false, block);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].opacity.header.width, c.width);
        EXPECT_EQ(calls[0].opacity.header.height, c.height);
        EXPECT_EQ(calls[0].colour.header.width, c.width);
        EXPECT_EQ(calls[0].column, c.column);
        EXPECT_EQ(calls[0].line, c.line);
    }
}

TEST_F(Laser, OutPartsStartWhollyRevealedAndEndWithTheLaterFieldEmpty)
{
    // Down, k = 0, h = 40, O = 50: A = B = 40 = h, so no line is stretched.
    {
        Frame frame;
        Title title(100, 40, [](int i, int) { return uint16_t(i + 1); }, [](int, int) { return fxtest::kWhite; });
        EffectBlock block = MakeBlock(title, frame, 300, 100, 50, 0, 50);
        const auto calls = RenderFrame(kLaserDown, true, block);
        ASSERT_EQ(calls.size(), 2u);
        for (int r = 0; r < 40; ++r)
            ASSERT_EQ(calls[0].opacity.At(r, 7), uint32_t(r + 1)) << r;
        for (int r = 40; r < 476; ++r)
            ASSERT_EQ(calls[0].opacity.At(r, 7), 0u) << r;
    }
    // Last frame, k = O - 1: B = 0 and the lines that take B are empty in every direction.
    for (int effect : {kLaserLeft, kLaserRight, kLaserUp, kLaserDown}) {
        SCOPED_TRACE(effect);
        Frame frame;
        Title title(100, 40);
        EffectBlock block = MakeBlock(title, frame, 300, 101, 10, 0, 10);
        block.currentFrame = 9;
        const auto calls = RenderFrame(effect, true, block);
        ASSERT_EQ(calls.size(), 2u);
        const auto& plane = calls[0].opacity;
        // Left and Right: with p = 1 the odd element lines take B. Up and Down: the odd lines.
        int shownA = 0, shownB = 0;
        for (int r = 0; r < plane.header.height; ++r)
            for (int j = 0; j < plane.header.width; ++j)
                (r % 2 ? shownB : shownA) += plane.At(r, j) != 0;
        EXPECT_EQ(shownB, 0);
        EXPECT_GT(shownA, 0);
    }
}

TEST_F(Laser, InPartsEndAndBeginAfterTheirDrawsOutPartsBefore)
{
    for (bool out : {false, true}) {
        Frame frame;
        Title title(50, 20);
        EffectBlock block = MakeBlock(title, frame, 300, 100, 10, 5, 5);
        block.currentFrame = out ? 7 : 2;
        const int depth = fxbroker::DrawBracketDepth();
        EffTextCalculateBegin();
        Send(kLaserUp, out ? kFxOutBegin : kFxInBegin, &block);
        // The brackets balance over the render either way.
        fxbroker::StartDrawLog();
        Send(kLaserUp, out ? kFxOutRender : kFxInRender, &block);
        const auto calls = fxbroker::TakeDrawLog();
        EXPECT_EQ(fxbroker::DrawBracketDepth(), depth + 1);
        Send(kLaserUp, out ? kFxOutEnd : kFxInEnd, &block);
        EffTextCalculateEnd();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].bracketDepth, depth + 1);
    }
}

// One frame of a part of a title of three parts' length: in part first, out part last.
class TitlePart : public PluginTest {
protected:
    std::vector<DrawCall> RenderPart(int effect, bool out, int n, int length, const void* settings, int w, int h,
                                     int x, int y)
    {
        block = MakeBlock(title.emplace(w, h), frame, x, y, 3 * length, length, length);
        block.currentFrame = out ? 2 * length + n : n;
        (out ? block.outSettings : block.inSettings) = const_cast<void*>(settings);
        return RenderFrame(effect, out, block);
    }
    Frame frame;
    std::optional<Title> title;
    EffectBlock block{};
};

class Wipe : public TitlePart {
protected:
    std::vector<DrawCall> Render(int effect, bool out, int w, int h, int n, int length, const void* settings)
    {
        return RenderPart(effect, out, n, length, settings, w, h, 100, 101);
    }
};

TEST_F(Wipe, RightInFirstFrameStartsInsideTheBorder)
{
    // n = 0, L = 10, W = 48, w = 200: S = 248, PA = 12, PB = 24. With p = 1 the even lines take PA.
    const auto calls = Render(kWipeRight, false, 200, 4, 0, 10, nullptr);
    ASSERT_EQ(calls.size(), 2u);
    const auto& plane = calls[0].opacity;
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(plane.At(0, j), uint32_t(Through(15713 - 1365 * j))) << j;
    EXPECT_EQ(plane.At(0, 12), 0u);
    // PB = 24: the border begins 24 columns left of the title.
    EXPECT_EQ(plane.At(1, 0), uint32_t(Through(65535 - 682 - 1365 * 24)));
    EXPECT_EQ(plane.At(1, 23), uint32_t(Through(65535 - 682 - 1365 * 47)));
    EXPECT_EQ(plane.At(1, 24), 0u);
    // The title's own plane is back in place.
    EXPECT_EQ(calls[0].element.opacity->data, title->opacityPlane().data);
}

TEST_F(Wipe, RightInLastFrameShowsTheWholeTitleInTheSecondField)
{
    const auto calls = Render(kWipeRight, false, 200, 4, 9, 10, nullptr);
    const auto& plane = calls[0].opacity;
    for (int j = 0; j < 200; ++j)
        ASSERT_EQ(plane.At(1, j), uint32_t(kS)) << j;
}

TEST_F(Wipe, BorderOfOneIsASingleColumn)
{
    // W = 1: step 65535; n = 4, L = 10: S = 201, PA = 90, PB = 100.
    const SoftWipeSettings one{8, 1};
    const auto calls = Render(kWipeRight, false, 200, 2, 4, 10, &one);
    const auto& plane = calls[0].opacity;
    EXPECT_EQ(plane.At(0, 88), uint32_t(kS));
    EXPECT_EQ(plane.At(0, 89), uint32_t(Through(32768)));
    EXPECT_EQ(plane.At(0, 90), 0u);
    EXPECT_EQ(plane.At(1, 98), uint32_t(kS));
    EXPECT_EQ(plane.At(1, 99), uint32_t(Through(32768)));
    EXPECT_EQ(plane.At(1, 100), 0u);
}

TEST_F(Wipe, DownInFallsByTwiceTheStepFromLineToLineOfAField)
{
    // h = 100, n = 4, L = 10: S = 148, PA = 66, PB = 74. Field A is the even lines (p = 1).
    const auto calls = Render(kWipeDown, false, 8, 100, 4, 10, nullptr);
    const auto& plane = calls[0].opacity;
    int softA = 0, softB = 0;
    for (int r = 0; r < 100; ++r) {
        const uint32_t v = plane.At(r, 3);
        const bool fieldA = r % 2 == 0;
        const int P = fieldA ? 66 : 74;
        if (r < P - 48) {
            EXPECT_EQ(v, uint32_t(kS)) << r;
        } else if (r >= P) {
            EXPECT_EQ(v, 0u) << r;
        } else {
            // The field's first soft line (18 for A, 27 for B) starts the ramp.
            const int first = fieldA ? 18 : 27;
            EXPECT_EQ(v, uint32_t(Through(65535 - 682 - 2730 * ((r - first) / 2)))) << r;
            ++(fieldA ? softA : softB);
        }
    }
    EXPECT_EQ(softA, 24);
    EXPECT_EQ(softB, 24);
}

TEST_F(Wipe, BorderWiderThanTheTitleStartsPartWay)
{
    // W = 256, w = 100, n = 0, L = 10: S = 356, PA = 17; step 255, 239 columns before the title.
    const SoftWipeSettings wide{8, 256};
    const auto calls = Render(kWipeRight, false, 100, 2, 0, 10, &wide);
    const auto& plane = calls[0].opacity;
    EXPECT_EQ(plane.At(0, 0), uint32_t(Through(65535 - 127 - 255 * 239)));
    EXPECT_EQ(plane.At(0, 16), uint32_t(Through(65535 - 127 - 255 * 255)));
    EXPECT_EQ(plane.At(0, 17), 0u);
}

TEST_F(Wipe, LeftAndUpRiseFromTheFarSide)
{
    // Left in, w = 200, n = 4, L = 10: PA = 111. Soft columns w - P .. w + W - P - 1 = 89 .. 136.
    const auto left = Render(kWipeLeft, false, 200, 2, 4, 10, nullptr);
    EXPECT_EQ(left[0].opacity.At(0, 88), 0u);
    EXPECT_EQ(left[0].opacity.At(0, 89), uint32_t(Through(682)));
    EXPECT_EQ(left[0].opacity.At(0, 90), uint32_t(Through(682 + 1365)));
    EXPECT_EQ(left[0].opacity.At(0, 137), uint32_t(kS));
    // Left out, same moment: copied 0 .. 88, falling from 89.
    const auto leftOut = Render(kWipeLeft, true, 200, 2, 4, 10, nullptr);
    EXPECT_EQ(leftOut[0].opacity.At(0, 88), uint32_t(kS));
    EXPECT_EQ(leftOut[0].opacity.At(0, 89), uint32_t(Through(65535 - 682)));
    EXPECT_EQ(leftOut[0].opacity.At(0, 137), 0u);
}

class Slide : public TitlePart {
protected:
    std::vector<DrawCall> Render(int effect, bool out, int n, int length, const SoftSlideSettings* settings,
                                 int w = 8, int h = 100)
    {
        return RenderPart(effect, out, n, length, settings, w, h, 300, 200);
    }
};

TEST(SlideFix, SixteenPointSixteenQuotients)
{
    EXPECT_EQ(sfx::Fix(148, 1, 50), 2 * 65536 + 62915);
    EXPECT_EQ(sfx::Fix(100, 3, 6), 50 * 65536);                        // remainder 0
    EXPECT_EQ(sfx::Fix(1, 999, 1000), int64_t(999) * 65537 / 1000);   // remainder c - 1
    EXPECT_LT(sfx::Fix(1, 999, 1000), 65536);
    // Operands beyond 16 bits keep their value.
    EXPECT_EQ(sfx::Fix(148, 40000, 80000), 74 * 65536);
    EXPECT_EQ(sfx::Fix(148, 32768, 65536), 74 * 65536);
    // Operands of 32 bits and more, whose product passes 64 bits.
    const int64_t big = int64_t(1) << 32;
    EXPECT_EQ(sfx::Fix(big, big - 1, big), (big - 1) * 65536);
    EXPECT_EQ(sfx::Fix(big + 96, big - 2, 2 * big - 4), (big / 2 + 48) * 65536);
}

TEST(SlideFix, AgreesWithSixteenBitOperandsWhereTheyHold)
{
    // The 16-bit form: operands below 65536 and a x b below 65536 x c.
    auto fix16 = [](uint32_t a, uint32_t b, uint32_t c) {
        a &= 0xFFFF, b &= 0xFFFF, c &= 0xFFFF;
        const uint32_t product = a * b;
        return int64_t((product / c) << 16) + int64_t((product % c) * 65537u / c);
    };
    struct Case {
        int a, b, c;
    };
    const Case cases[] = {{148, 1, 50},    {148, 49, 50},   {148, 50, 50},  {248, 17, 20},  {1000, 1, 7},
                          {720, 1199, 1200}, {56, 3, 65535}, {65535, 1, 2}, {200, 499, 500}, {1, 1, 1},
                          {32767, 2, 3},   {296, 599, 600}, {0, 5, 9},      {9999, 6, 13},  {576, 40, 41}};
    for (const Case& c : cases)
        EXPECT_EQ(sfx::Fix(c.a, c.b, c.c), fix16(c.a, c.b, c.c)) << c.a << " " << c.b << " " << c.c;
}

TEST_F(Slide, DownInFirstFrameStandsAboveTheWindowWithTwoRampLines)
{
    // e = 48, h = 100, L = 25, n = 0: S = 148, PA = 2 + 62915/65536; drawn at y - 148 + PA.
    const auto calls = Render(kSlideDown, false, 0, 25, nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].slide);
    EXPECT_EQ(calls[0].line, (200 - 148 + 2) * 65536 + 62915);
    EXPECT_EQ(calls[0].column, 300 * 65536);
    EXPECT_EQ(calls[0].field, 2);
    const auto& plane = calls[0].opacity;
    for (int r = 0; r < 98; ++r)
        ASSERT_EQ(plane.At(r, 0), 0u) << r;
    EXPECT_EQ(plane.At(98, 0), uint32_t(Through(682)));
    EXPECT_EQ(plane.At(99, 0), uint32_t(Through(682 + 1365)));
    EXPECT_EQ(calls[1].field, 1);
}

TEST_F(Slide, InLastFrameWithTheBorderOutsideRestsWhole)
{
    for (int effect : {kSlideDown, kSlideUp, kSlideRight, kSlideLeft}) {
        SCOPED_TRACE(effect);
        const auto calls = Render(effect, false, 24, 25, nullptr, 40, 30);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].column, 300 * 65536);
        EXPECT_EQ(calls[1].line, 200 * 65536);
        // Up and Down fill the whole plane for the second moment; Left and Right its lines of the
        // second field (with y + ey even: the even lines).
        const auto& plane = calls[1].opacity;
        for (int r = 0; r < 30; r += 2)
            for (int j = 0; j < 40; ++j)
                ASSERT_EQ(plane.At(r, j), uint32_t(kS)) << r << "," << j;
    }
}

TEST_F(Slide, PartsOfThirtyTwoThousandFramesAndMoreKeepTheirPositions)
{
    // Half way through, PB is S / 2: the picture stands 74 lines down its run of 148.
    for (int length : {32768, 40000, 65536}) {
        SCOPED_TRACE(length);
        const auto calls = Render(kSlideDown, false, length / 2 - 1, length, nullptr);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].line, (200 - 100 - 48 + 74) * 65536);
    }
}

TEST_F(Slide, InsideBorderHoldsThePictureAtRest)
{
    // Down in, border inside, e = 48, h = 100, L = 10, n = 6: PA = 148 x 13 / 20 = 96 + 13107/65536,
    // at y - 100 + PA; PB = 103 + 39321/65536 would pass y and is held there.
    const SoftSlideSettings inside{12, 48, 1};
    const auto calls = Render(kSlideDown, false, 6, 10, &inside);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].line, 196 * 65536 + 13107);
    EXPECT_EQ(calls[1].line, 200 * 65536);
    // For PB the ramp began 3 lines before the picture: 3 x 1365 at its first line.
    EXPECT_EQ(calls[1].opacity.At(0, 0), uint32_t(Through(3 * 1365)));
    EXPECT_EQ(calls[1].opacity.At(44, 0), uint32_t(Through(47 * 1365)));
    EXPECT_EQ(calls[1].opacity.At(45, 0), uint32_t(kS));
}

// A title of 5 frames that uses "SoftSlide Down" for both parts, 2 in and 3 out, with the border
// inside: one slide through the window over the whole title.
class Combined : public Slide {
protected:
    void SetUp() override
    {
        Slide::SetUp();
        Reset();
    }
    void Reset()
    {
        in = out = SoftSlideSettings{12, 48, 1};
        block = MakeBlock(title.emplace(8, 100), frame, 300, 200, 5, 2, 3);
        block.inSettings = &in;
        block.outSettings = &out;
        block.inIdentity = block.outIdentity = 9;
        block.currentFrame = 2;
    }
    SoftSlideSettings in{12, 48, 1}, out{12, 48, 1};
};

TEST_F(Combined, BordersShrinkToTheTitleAndNeverBelowOne)
{
    // n = 2 of 5: PA = Fix(200, 5, 10) = 100, so the window covers the whole picture.
    struct Case {
        int in, out;
        std::vector<std::pair<int, int64_t>> lines;  // (line, ramp value), -1 for copied
    };
    const Case cases[] = {
        // 80 and 80 become 50 and 50: steps 1310.
        {80, 80, {{0, 655}, {49, 655 + 49 * 1310}, {50, 65535 - 655}, {99, 65535 - 655 - 49 * 1310}}},
        // 0 and 30 become 1 and 29: step 65535 for the one line, 2259 for the others.
        {0, 30, {{0, 32767}, {1, -1}, {70, -1}, {71, 65535 - 1129}, {99, 65535 - 1129 - 28 * 2259}}},
        // 1 and 0 would become 0 and 1; the in border still takes one line.
        {1, 0, {{0, 32767}, {1, -1}, {98, -1}, {99, 32768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        in.borderWidth = c.in;
        out.borderWidth = c.out;
        const auto calls = RenderFrame(kSlideDown, true, block);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].line, 200 * 65536);
        for (const auto& [line, v] : c.lines)
            EXPECT_EQ(calls[0].opacity.At(line, 0), v < 0 ? uint32_t(kS) : uint32_t(Through(v))) << line;
    }
}

TEST_F(Combined, OnlyWhenBothPartsAgreeAndFillTheTitle)
{
    // Frame 2 lies beyond the in part: the in command draws only for the combined slide.
    struct Case {
        const char* what;
        std::function<void(EffectBlock&, SoftSlideSettings&, SoftSlideSettings&)> change;
        size_t draws;
    };
    const Case cases[] = {
        {"all hold", [](EffectBlock&, SoftSlideSettings&, SoftSlideSettings&) {}, 2},
        {"other identities", [](EffectBlock& b, SoftSlideSettings&, SoftSlideSettings&) { b.outIdentity = 10; }, 0},
        {"no in settings", [](EffectBlock& b, SoftSlideSettings&, SoftSlideSettings&) { b.inSettings = nullptr; }, 0},
        {"no out settings", [](EffectBlock& b, SoftSlideSettings&, SoftSlideSettings&) { b.outSettings = nullptr; }, 0},
        {"out border outside", [](EffectBlock&, SoftSlideSettings&, SoftSlideSettings& o) { o.flags = 0; }, 0},
        {"in border outside", [](EffectBlock&, SoftSlideSettings& i, SoftSlideSettings&) { i.flags = 2; }, 0},
        {"held frames between", [](EffectBlock& b, SoftSlideSettings&, SoftSlideSettings&) { b.titleLength = 6; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        c.change(block, in, out);
        EXPECT_EQ(RenderFrame(kSlideDown, false, block).size(), c.draws);
    }
}

// Inputs whose arithmetic has no answer draw nothing; border widths below 1 draw as 1.
class Unsound : public PluginTest {};

TEST_F(Unsound, PartsOfNoFramesDrawNothing)
{
    for (int effect = 0; effect < 12; ++effect) {
        SCOPED_TRACE(effect);
        Frame frame;
        Title title(40, 20);
        for (bool out : {false, true}) {
            EffectBlock block = MakeBlock(title, frame, 100, 100, 10, out ? 5 : 0, out ? 0 : 5);
            block.currentFrame = out ? 9 : 0;
            EXPECT_EQ(Send(effect, out ? kFxOutBegin : kFxInBegin, &block), 1);
            fxbroker::StartDrawLog();
            EXPECT_EQ(Send(effect, out ? kFxOutRender : kFxInRender, &block), 1);
            EXPECT_TRUE(fxbroker::TakeDrawLog().empty());
            EXPECT_EQ(Send(effect, out ? kFxOutEnd : kFxInEnd, &block), 1);
        }
    }
}

TEST_F(Unsound, BorderWidthsBelowOneDrawAsOne)
{
    for (int effect : {kWipeRight, kWipeDown, kSlideLeft, kSlideUp}) {
        SCOPED_TRACE(effect);
        std::vector<std::vector<uint8_t>> planes;
        for (int width : {1, 0, -7, std::numeric_limits<int32_t>::min()}) {
            Frame frame;
            Title title(60, 40);
            SoftSlideSettings settings{12, width, 0};
            EffectBlock block = MakeBlock(title, frame, 100, 100, 30, 10, 10);
            block.currentFrame = 4;
            block.inSettings = &settings;
            const auto calls = RenderFrame(effect, false, block);
            ASSERT_EQ(calls.size(), 2u) << width;
            planes.push_back(calls[0].opacity.bytes);
        }
        for (size_t i = 1; i < planes.size(); ++i)
            EXPECT_EQ(planes[i], planes[0]) << i;
    }
    // The defaults keep what they are given.
    SoftWipeSettings zero{8, 0}, read{};
    EXPECT_EQ(Send(kWipeLeft, kFxSetDefaults, &zero), 1);
    EXPECT_EQ(Send(kWipeLeft, kFxGetDefaults, &read), 1);
    EXPECT_EQ(read.borderWidth, 0);
    SoftWipeSettings restore{8, 48};
    Send(kWipeLeft, kFxSetDefaults, &restore);
}

TEST_F(Unsound, BordersAndPartsNearTwoToTheThirtyFirstKeepTheirPositions)
{
    // The last frame of an in part of 2^31 - 1 frames with a border of 2^31 - 1: the slides rest
    // at the title's place in the second field, the wipes draw both fields.
    const int32_t huge = std::numeric_limits<int32_t>::max();
    for (int effect : {kWipeLeft, kWipeRight, kWipeUp, kWipeDown, kSlideLeft, kSlideRight, kSlideUp, kSlideDown}) {
        SCOPED_TRACE(effect);
        Frame frame;
        Title title(60, 40);
        SoftSlideSettings settings{12, huge, 0};
        EffectBlock block = MakeBlock(title, frame, 300, 200, huge, huge, 10);
        block.currentFrame = huge - 1;
        block.inSettings = &settings;
        const auto calls = RenderFrame(effect, false, block);
        ASSERT_EQ(calls.size(), 2u);
        if (effect >= kSlideLeft) {
            EXPECT_EQ(calls[1].column, 300 * 65536);
            EXPECT_EQ(calls[1].line, 200 * 65536);
        }
    }
}

TEST_F(Unsound, AnOutRenderBeforeItsPartRevealsNoMoreThanThePicture)
{
    // Frame 5 of 30 with a 10-frame out part lies 15 frames before the part: the amounts pass
    // the picture's extent.
    for (int effect : {kLaserLeft, kLaserRight, kLaserUp, kLaserDown}) {
        SCOPED_TRACE(effect);
        Frame frame;
        Title title(40, 20);
        EffectBlock block = MakeBlock(title, frame, 300, 100, 30, 10, 10);
        block.currentFrame = 5;
        const auto calls = RenderFrame(effect, true, block);
        ASSERT_EQ(calls.size(), 2u);
        // Wholly revealed: every source pixel is in the working plane at its place.
        const bool across = effect == kLaserLeft || effect == kLaserRight;
        const int column = effect == kLaserLeft ? 300 : 0, line = effect == kLaserUp ? 100 : 0;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 40; ++j)
                ASSERT_EQ(calls[0].opacity.At(across ? i : i + line, across ? j + column : j), uint32_t(kS));
    }
}

TEST_F(Unsound, BadBlocksAndPicturesDrawNothing)
{
    struct Case {
        const char* what;
        std::function<void(EffectBlock&, Title&)> change;
    };
    const Case cases[] = {
        {"no element", [](EffectBlock& b, Title&) { b.element = nullptr; }},
        {"no frame", [](EffectBlock& b, Title&) { b.frameBuffer = nullptr; }},
        {"no opacity plane", [](EffectBlock&, Title& t) { t.element()->opacity = nullptr; }},
        {"no colour plane", [](EffectBlock&, Title& t) { t.element()->colour = nullptr; }},
        {"no opacity data", [](EffectBlock&, Title& t) { t.opacityPlane().data = nullptr; }},
        {"planes of two sizes", [](EffectBlock&, Title& t) { t.colourPlane().width = 30; }},
        {"opacity pitch short", [](EffectBlock&, Title& t) { t.opacityPlane().pitch = 78; }},
        {"colour pitch short", [](EffectBlock&, Title& t) { t.colourPlane().pitch = 156; }},
        {"empty picture", [](EffectBlock&, Title& t) { t.opacityPlane().height = t.colourPlane().height = 0; }},
        {"negative frame", [](EffectBlock& b, Title&) { b.currentFrame = -1; }},
    };
    for (int effect = 0; effect < 12; ++effect) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << effect << " " << c.what);
            Frame frame;
            Title title(40, 20);
            EffectBlock block = MakeBlock(title, frame, 100, 100, 30, 10, 10);
            block.currentFrame = 4;
            c.change(block, title);
            Send(effect, kFxInBegin, &block);
            fxbroker::StartDrawLog();
            EXPECT_EQ(Send(effect, kFxInRender, &block), 1);
            EXPECT_TRUE(fxbroker::TakeDrawLog().empty());
            Send(effect, kFxInEnd, &block);
        }
        EXPECT_EQ(Send(effect, kFxInRender, nullptr), 1);
        EXPECT_EQ(Send(effect, kFxOutRender, nullptr), 1);
    }
}

}  // namespace
}  // namespace sfxtest
