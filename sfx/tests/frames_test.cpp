// Titles drawn through the effect manager into YUY2 frames: a white title of full opacity on
// black, one frame of each effect, direction and part. The frame lines of each field show the
// boundary or position of that field's moment, and nothing outside the effect's reach changes.
#include "planes.h"
#include "plugin.h"
#include "titles.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace sfxtest {
namespace {

using fxtest::Frame;
using fxtest::kBlackY;
using fxtest::kWhiteY;
using fxtest::MakeBlock;
using fxtest::Title;

// Any stands for pixels on a soft ramp, whose luma is not compared. White and Black must be met
// exactly.
enum class Look { Black, White, Any };

constexpr int kX = 200, kY = 201, kW = 200, kH = 100;  // y odd: element line 0 lies on an odd frame line
// The tests set no settings record, so kBorder has to equal the border width that the wipes and
// slides use without one. The in part is frames 0 to 9, the out part frames 20 to 29.
constexpr int kT = 30, kL = 10, kO = 10, kBorder = 48;

struct Case {
    int effect;
    bool out;
    int n;
    int x = kX, y = kY;  // the title's place in the frame
};

enum class Kind { Laser, Wipe, Slide };

// Effect numbers run in groups of four, lasers first, then wipes, then slides, and both this
// function and DirectionOf depend on that order. Number 6 is a wipe, and 6 % 4 = 2 makes it Up.
Kind KindOf(int effect)
{
    return effect < kWipeLeft ? Kind::Laser : effect < kSlideLeft ? Kind::Wipe : Kind::Slide;
}
int DirectionOf(int effect)
{
    return effect % 4;  // 0 Left, 1 Right, 2 Up, 3 Down
}

// What a frame pixel shows, worked out from the effect's rules for the title's geometry.
class Expectation {
public:
    explicit Expectation(const Case& c) : c_(c), kind_(KindOf(c.effect)), dir_(DirectionOf(c.effect))
    {
        across_ = dir_ < 2;
        E_ = across_ ? kW : kH;
        // Frames of the out part are counted from its own start: frame 24 gives 24 - (30 - 10) =
        // 4.
        m_ = c.out ? c.n - (kT - kO) : c.n;
        len_ = c.out ? kO : kL;
        rest_ = across_ ? c.x : c.y;
    }

    Look At(int X, int Y) const
    {
        const int along = across_ ? X : Y, other = across_ ? Y : X;
        const int64_t bandStart = across_ ? c_.y : c_.x, bandEnd = bandStart + (across_ ? kH : kW);
        if (other < bandStart || other >= bandEnd)
            return Look::Black;
        // Odd frame lines show the first moment; lasers drawn downwards or upwards take it on the
        // even lines of their heightened picture.
        bool first = Y % 2 == 1;
        if (kind_ == Kind::Laser && !across_)
            first = (int64_t(Y) - (dir_ == 2 ? 0 : c_.y)) % 2 == 0;
        switch (kind_) {
        case Kind::Laser: return Laser(along, first);
        case Kind::Wipe: return Wipe(along - rest_, first);
        case Kind::Slide: return Slide(along, first);
        }
        return Look::Any;
    }

private:
    // Callers pass ranges that can begin below 0 or end past E, so the extent is tested before the
    // ranges. A range whose end is not above its begin matches nothing.
    static Look Region(int64_t i, int64_t copyBegin, int64_t copyEnd, int64_t rampBegin, int64_t rampEnd, int64_t E)
    {
        if (i < 0 || i >= E)
            return Look::Black;
        if (i >= copyBegin && i < copyEnd)
            return Look::White;
        if (i >= rampBegin && i < rampEnd)
            return Look::Any;
        return Look::Black;
    }

    // C is how much of the title is revealed, with time counted in half frames. For an extent of
    // 200 at the first moment of the part's frame 4, it is 9 * 200 / 20 = 90 going in and 200 - 90
    // = 110 going out. The title is white and opaque, so its streaks look like the title itself
    // and the boundary at C does not show.
    Look Laser(int64_t along, bool first) const
    {
        const int64_t k = 2 * m_ + (first ? 1 : 2);
        const int64_t C = c_.out ? E_ - k * E_ / (2 * len_) : k * E_ / (2 * len_);
        // The second moment of frame 29 comes here: k = 20 makes C = 0 and its lines stay black,
        // while the first moment still has 200 - 190 = 10 columns of a sideways laser and shows
        // white.
        if (C <= 0)
            return Look::Black;
        const int frameEnd = across_ ? 720 : 576;
        switch (dir_) {
        case 0:
        case 2: return along < rest_ + E_ ? Look::White : Look::Black;
        default:
            // Down with the whole title revealed makes no streak lines.
            if (dir_ == 3 && C >= E_)
                return along >= rest_ && along < rest_ + E_ ? Look::White : Look::Black;
            return along >= rest_ && along < frameEnd ? Look::White : Look::Black;
        }
    }

    Look Wipe(int64_t i, bool first) const
    {
        // The boundary travels the extent plus the border, so that its soft edge has left the
        // title at the last moment. For Right going in, the first moment of frame 4 gives P = 9 *
        // 248 / 20 = 111: columns 0 to 62 are white and 63 to 110 are the ramp.
        const int64_t S = E_ + kBorder;
        const int64_t P = (2 * m_ + (first ? 1 : 2)) * S / (2 * len_);
        const bool forward = dir_ == 1 || dir_ == 3;
        if (forward)
            return c_.out ? Region(i, P, E_, P - kBorder, P, E_) : Region(i, 0, P - kBorder, P - kBorder, P, E_);
        // Left and Up run from the far end: the same P = 111 puts the ramp at 200 - 111 = 89 to
        // 136.
        const int64_t soft = E_ - P;
        return c_.out ? Region(i, 0, soft, soft, soft + kBorder, E_) : Region(i, soft + kBorder, E_, soft, soft + kBorder, E_);
    }

    // The ranges are places in the picture, and the picture itself moves, so its position is taken
    // off first. For Right going in at the first moment of frame 4, P is 111.6 and the picture
    // starts at column 200 - 200 + 111.6 - 48, rounded down to 63. Full white begins at its column
    // 248 - 111 = 137, which is frame column 200, the title's resting place.
    Look Slide(int along, bool first) const
    {
        const int64_t S = E_ + kBorder;
        const int64_t P = sfx::Fix(S, 2 * m_ + (first ? 1 : 2), 2 * len_);
        const int64_t p = P >> 16;
        const bool forward = dir_ == 1 || dir_ == 3;
        const int64_t r = int64_t(rest_) << 16, e = int64_t(kBorder) << 16, big = int64_t(E_) << 16;
        const int64_t position = c_.out ? (forward ? r + P : r - P)
                                        : (forward ? r - big + P - e : r + big - P + e);
        const int64_t i = along - (position >> 16);
        if (forward)
            return c_.out ? Region(i, 0, S - p - kBorder, S - p - kBorder, S - p, E_)
                          : Region(i, S - p, E_, S - p - kBorder, S - p, E_);
        return c_.out ? Region(i, p, E_, p - kBorder, p, E_) : Region(i, 0, p - kBorder, p - kBorder, p, E_);
    }

    Case c_;
    Kind kind_;
    int dir_;
    bool across_;
    int64_t E_, m_, len_;
    int64_t rest_;
};

// A name's place must be its effect number, since the loop counter and constants such as
// kLaserLeft are used as the index.
const char* const kNames[] = {
    "Laser Left",     "Laser Right",     "Laser Up",     "Laser Down",
    "SoftWipe Left",  "SoftWipe Right",  "SoftWipe Up",  "SoftWipe Down",
    "SoftSlide Left", "SoftSlide Right", "SoftSlide Up", "SoftSlide Down",
};

class EffectFrames : public win32test::MachineRootTest {};

TEST_F(EffectFrames, EachEffectShowsEachFieldsMomentAndLeavesTheRest)
{
    const char* pngFolder = std::getenv("SFX_PNG_DIR");
    for (int effect = 0; effect < 12; ++effect) {
        // Frames 4 and 24 lie well inside their parts. Frames 0 and 29 are the first of the in
        // part and the last of the out part, where ranges get cut off or come out empty.
        for (const Case c : {Case{effect, false, 4}, Case{effect, true, 24}, Case{effect, false, 0},
                             Case{effect, true, 29}}) {
            SCOPED_TRACE(testing::Message() << kNames[effect] << (c.out ? " out " : " in ") << c.n);
            Frame frame;
            Title title(kW, kH);
            const std::vector<uint8_t> opacity = title.opacityBytes(), colour = title.colourBytes();
            // Equal bytes would not show that the plane had been left pointing at another buffer,
            // so the address is kept as well.
            void* const opacityData = title.opacityPlane().data;
            EffectBlock block = MakeBlock(title, frame, kX, kY, kT, kL, kO);
            (c.out ? block.outName : block.inName) = kNames[effect];
            const int depth = fxbroker::DrawBracketDepth();
            ASSERT_TRUE(EffCalculateBegin(&block));
            block.currentFrame = c.n;
            ASSERT_TRUE(EffCalculate(&block));
            ASSERT_TRUE(EffCalculateEnd(&block));
            EXPECT_EQ(fxbroker::DrawBracketDepth(), depth);

            // The title is as it was.
            EXPECT_EQ(title.opacityPlane().data, opacityData);
            EXPECT_EQ(title.opacityBytes(), opacity);
            EXPECT_EQ(title.colourBytes(), colour);
            EXPECT_EQ(title.element()->width, kW);
            EXPECT_EQ(title.element()->height, kH);
            EXPECT_TRUE(frame.GuardsIntact());

            const Expectation expected(c);
            int wrong = 0, white = 0;
            for (int Y = 0; Y < frame.height(); ++Y) {
                for (int X = 0; X < frame.width(); ++X) {
                    const Look look = expected.At(X, Y);
                    const int y = frame.Y(X, Y);
                    white += y == kWhiteY;
                    if ((look == Look::White && y != kWhiteY) || (look == Look::Black && y != kBlackY) ||
                        frame.U(X, Y) != 128 || frame.V(X, Y) != 128) {
                        if (++wrong <= 5)
                            ADD_FAILURE() << "pixel " << X << "," << Y << " is " << y;
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
            // By the end of frame 0 a sideways wipe's boundary has gone 2 * 248 / 20 = 24 columns,
            // less than its border of 48, so full white cannot be asked of wipes and slides there.
            if (c.n == 4 || c.n == 24 || KindOf(effect) == Kind::Laser) {
                EXPECT_GT(white, 0);
            }
            // The pictures come from the in part only, one pair for each effect. Nothing is
            // checked on them, and without SFX_PNG_DIR none are written.
            if (pngFolder && c.n == 4) {
                frame.WritePng(std::string(pngFolder) + "/" + kNames[effect] + ".png");
                // And a coloured title with a soft edge, for a person to look at.
                Frame picture;
                Title coloured(kW, kH, [](int i, int j) { return uint16_t(std::min(FX_OPAQUE, 80 * std::min(i, j))); },
                               [](int i, int j) { return uint32_t(0x40 | (j * 255 / kW) << 8 | (255 - i * 2) << 16); });
                EffectBlock shown = MakeBlock(coloured, picture, kX, kY, kT, kL, kO);
                shown.inName = kNames[effect];
                shown.currentFrame = c.n;
                EffCalculateBegin(&shown);
                EffCalculate(&shown);
                EffCalculateEnd(&shown);
                picture.WritePng(std::string(pngFolder) + "/" + kNames[effect] + " coloured.png");
            }
        }
    }
}

// A title far outside the frame, as a damaged project can place it: its streaks still reach
// into the frame as they would from any place, and the working planes cover only the frame (a
// plane reaching to the title would take gigabytes, or be refused and draw nothing).
TEST_F(EffectFrames, LasersOfATitleFarOutsideTheFrameDrawOnlyWhatLandsInIt)
{
    struct Far {
        int effect;
        int x, y;
    };
    // The title is placed on the side from which its streaks run into the frame. At 2000000000 the
    // title's far edge still fits in 32 bits, but its 16.16 form does not. The last four are near
    // misses or overlaps: at x = -150 the title still covers columns 0 to 49, while at y = -150
    // its 100 lines end above the frame.
    const Far cases[] = {
        {kLaserLeft, 1000000, kY},       {kLaserRight, -1000000, kY},       {kLaserUp, kX, 1000000},
        {kLaserDown, kX, -1000000},      {kLaserRight, -2000000000, kY},    {kLaserDown, kX, -2000000000},
        {kLaserLeft, 2000000000, kY},    {kLaserUp, kX, 2000000000},        {kLaserRight, -150, kY},
        {kLaserDown, kX, -150},          {kLaserLeft, 650, kY},             {kLaserUp, kX, 500},
    };
    for (const Far& f : cases) {
        for (const Case c : {Case{f.effect, false, 4, f.x, f.y}, Case{f.effect, true, 24, f.x, f.y}}) {
            SCOPED_TRACE(testing::Message() << kNames[f.effect] << (c.out ? " out " : " in ") << c.n << " at "
                                            << f.x << "," << f.y);
            Frame frame;
            Title title(kW, kH);
            EffectBlock block = MakeBlock(title, frame, f.x, f.y, kT, kL, kO);
            (c.out ? block.outName : block.inName) = kNames[f.effect];
            ASSERT_TRUE(EffCalculateBegin(&block));
            block.currentFrame = c.n;
            ASSERT_TRUE(EffCalculate(&block));
            ASSERT_TRUE(EffCalculateEnd(&block));
            EXPECT_TRUE(frame.GuardsIntact());

            const Expectation expected(c);
            int wrong = 0, white = 0;
            for (int Y = 0; Y < frame.height(); ++Y) {
                for (int X = 0; X < frame.width(); ++X) {
                    const Look look = expected.At(X, Y);
                    const int y = frame.Y(X, Y);
                    white += y == kWhiteY;
                    if ((look == Look::White && y != kWhiteY) || (look == Look::Black && y != kBlackY)) {
                        if (++wrong <= 5)
                            ADD_FAILURE() << "pixel " << X << "," << Y << " is " << y;
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(white, 0);
        }
    }
}

}  // namespace
}  // namespace sfxtest
