// The timecode entry dialogs' rules: typed values, the Trimming dialog's fields against each
// other and the source, the Jump limit and the Duration minimum.
#include "TimecodeEntry.h"

#include <gtest/gtest.h>

namespace {

using namespace timecodeentry;

// Checks the arithmetic behind the timecode dialogs without opening a window. The first test
// applies one field change at a time to a Trim and compares in, out and duration; the others cover
// the limits of a jump and a duration, and the conversion between text and frames. The functions
// take the video standard and limits as arguments, so the tests need no set-up or order.
TEST(TimecodeEntry, TrimFieldsKeepInOutAndDurationTogetherWithinTheSource)
{
    struct Case {
        const char* what;
        Trim start;
        TrimField field;
        LONG v;
        LONG in, out, duration;
    };
    // A 100-frame source, in 10, out 59 (50 frames).
    const Trim clip{10, 59, 50, 100, 0, FALSE};
    // A still keeps in and out at 0 whatever its duration, so out - in + 1 does not apply to it.
    Trim still{0, 0, 50, 100, 0, TRUE};
    // For a clip, duration is out - in + 1. A duration of 95 from in 10 would end at 104, so out
    // stops at 99 and in moves back to 99 - 95 + 1 = 5.
    const Case cases[] = {
        {"in moved", clip, trimIn, 20, 20, 59, 40},
        {"in past out pulls out", clip, trimIn, 70, 70, 70, 1},
        {"in past the source", clip, trimIn, 500, 99, 99, 1},
        {"out before in pulls in", clip, trimOut, 5, 5, 5, 1},
        {"out past the source", clip, trimOut, 1000, 10, 99, 90},
        {"duration moves out", clip, trimDuration, 30, 10, 39, 30},
        {"duration past the end moves in back", clip, trimDuration, 95, 5, 99, 95},
        {"duration beyond the source", clip, trimDuration, 1000, 0, 99, 100},
        {"duration 0 is 1", clip, trimDuration, 0, 10, 10, 1},
        {"still: duration alone", still, trimDuration, 500, 0, 0, 100},
    };
    for (const Case& c : cases) {
        // A fresh copy, so no case starts from another's result.
        Trim t = c.start;
        ApplyTrim(t, c.field, c.v);
        EXPECT_EQ(t.in, c.in) << c.what;
        EXPECT_EQ(t.out, c.out) << c.what;
        EXPECT_EQ(t.duration, c.duration) << c.what;
    }
    Trim t = clip;
    // Begin is not held to the 100-frame source and leaves the other fields alone.
    ApplyTrim(t, trimBegin, 1234);
    EXPECT_EQ(t.begin, 1234);
    EXPECT_EQ(t.in, 10);
}

TEST(TimecodeEntry, JumpStopsAtTheLastFrameAndDurationLastsAFrame)
{
    EXPECT_EQ(JumpTo(40, 99), 40u);
    // The largest LONG is held to the last frame like any other value.
    EXPECT_EQ(JumpTo(2147483647, 99), 99u);
    EXPECT_EQ(JumpTo(0, 0), 0u);
    EXPECT_EQ(DurationOf(0), 1);
    EXPECT_EQ(DurationOf(75), 75);
}

TEST(TimecodeEntry, TypedTextIsTimecodeOrFramesAndShowsInBothForms)
{
    struct Case {
        const char* text;
        BOOL pal, drop;
        LONG frames;
    } cases[] = {
        {"00:00:01:00", TRUE, FALSE, 25},
        {"00:01:00:00", FALSE, FALSE, 1800},
        {"00:01:00;02", FALSE, TRUE, 1800},
        {"1500", TRUE, FALSE, 1500},
        {"00000042", FALSE, FALSE, 42},
        // Only the first 19 characters are read: the trailing group is cut off.
        {"0000000000000000001999", TRUE, FALSE, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadValue(c.text, c.pal, c.drop), c.frames) << c.text;
    // 1528 frames are 61 seconds of 25 frames and 3 more.
    EXPECT_STREQ(TimecodeText(25 * 61 + 3, TRUE, FALSE), "00:01:01:03");
    EXPECT_STREQ(TimecodeText(1800, FALSE, TRUE), "00:01:00;02");
    EXPECT_STREQ(TimecodeText(1800, FALSE, FALSE), "00:01:00:00");
    EXPECT_STREQ(FrameText(1234), "00001234");
}

}  // namespace
