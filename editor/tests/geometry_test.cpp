// The timeline's coordinates, its time scale steps and the editor's timecode text.
#include "Timecode.h"
#include "TimelineGeometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TimelineGeometry Large(uint32_t framesPerColumn, uint32_t origin = 0, int columns = 8)
{
    TimelineGeometry g;
    g.SetDisplay(false, true);
    g.framesPerColumn = framesPerColumn;
    g.origin = origin;
    g.columnCount = columns;
    return g;
}

struct XCase {
    int width;         // column width
    uint32_t s;        // frames per column
    uint32_t origin;
    long frame;
    long x;
};

// Frames to pixels: a column of w pixels holds s frames; inside a column the pixel is found in
// integer steps when a frame is wider than a pixel, by the truncated ratio otherwise.
TEST(TimelineGeometry, FrameToXStepsThroughColumnsAndTruncatesInsideThem)
{
    const XCase cases[] = {
        {120, 1, 0, 0, 65},         {120, 1, 0, 3, 65 + 360},     {120, 1, 10, 9, 0},  // before the origin
        {120, 1, 10, 10, 65},       {120, 1, 0, 8, 0},                                 // past the last column
        {120, 10, 0, 15, 65 + 120 + 60},                                               // 12 pixels a frame
        {120, 25, 0, 1, 65 + 4},    {120, 25, 0, 24, 65 + 115},                        // 4.8 pixels a frame
        {120, 250, 0, 1, 65},       {120, 250, 0, 3, 65 + 1}, {120, 250, 0, 251, 65 + 120},  // 2.083 frames a pixel
        {60, 1500, 0, 1499, 65 + 59}, {60, 7, 0, 6, 65 + 51},                          // 8.57 pixels a frame
    };
    for (const XCase& c : cases) {
        TimelineGeometry g = Large(c.s, c.origin);
        g.columnWidth = c.width;
        EXPECT_EQ(g.FrameToX(c.frame), c.x) << "w " << c.width << " s " << c.s << " frame " << c.frame;
    }
}

// Pixels to frames: whole columns, then the pixel's share of the column in the float steps;
// a pixel never names a frame after the one drawn there, nor one more than a pixel before.
TEST(TimelineGeometry, XToFrameTakesColumnsThenTheTruncatedShare)
{
    const XCase cases[] = {
        {120, 1, 0, 0, 65},          {120, 1, 7, 7 + 3, 65 + 360 + 119},  // inside a 1-frame column
        {120, 10, 0, 15, 65 + 180},  {120, 10, 0, 15, 65 + 191},
        {60, 25, 0, 0, 67},          {60, 25, 0, 1, 68},                  // 2.4 pixels a frame
        {120, 250, 0, 2, 65 + 1},    {120, 250, 0, 252, 65 + 121},        // 2.083 frames a pixel
        {120, 1, 0, 0, 10},                                               // header column: frame 0
    };
    for (const XCase& c : cases) {
        TimelineGeometry g = Large(c.s, c.origin);
        g.columnWidth = c.width;
        EXPECT_EQ(g.XToFrame(c.x), c.frame) << "w " << c.width << " s " << c.s << " x " << c.x;
    }
    for (uint32_t s : {1u, 2u, 7u, 10u, 25u, 30u, 125u, 250u, 1500u}) {
        for (int w : {60, 120}) {
            TimelineGeometry g = Large(s, 5 * s);
            g.columnWidth = w;
            const double framesPerPixel = static_cast<double>(s) / w;
            for (long f = 5 * s; f < static_cast<long>(8 * s); ++f) {
                long back = g.XToFrame(g.FrameToX(f));
                EXPECT_LE(back, f) << "s " << s << " w " << w << " f " << f;
                EXPECT_GE(back + (framesPerPixel < 1 ? 1 : framesPerPixel + 1), f) << "s " << s << " w " << w;
            }
        }
    }
}

TEST(TimelineGeometry, RowsByScrollPositionAndFixedMainAV)
{
    struct Case {
        int scroll;
        bool fixed;
        int main, insert, title, ex1, ex2;  // offsets from B, -1 hidden
    };
    const Case cases[] = {
        {0, false, 0, 77, 124, 151, 198}, {0, true, 0, 77, 124, 151, 198},
        {1, false, -1, 0, 47, 74, 121},   {2, false, -1, -1, 0, 27, 74},
        {3, false, -1, -1, -1, 0, 47},    {4, false, -1, -1, -1, -1, 0},
        {1, true, 0, -1, 77, 104, 151},   {2, true, 0, -1, -1, 77, 124},
        {3, true, 0, -1, -1, -1, 77},     {4, true, 0, -1, -1, -1, 77},
    };
    for (bool small : {false, true}) {
        for (const Case& c : cases) {
            TimelineGeometry g;
            g.SetDisplay(small, true);
            g.trackScroll = c.scroll;
            g.fixedMainAV = c.fixed;
            const int B = small ? 87 : 134;
            auto top = [&](int off) { return off < 0 ? kRowHidden : B + off; };
            EXPECT_EQ(g.GetTrackTop(kRowMainAV), top(c.main)) << c.scroll << c.fixed;
            EXPECT_EQ(g.GetTrackTop(kRowTransition), top(c.main));
            EXPECT_EQ(g.GetTrackTop(kRowInsertAV), top(c.insert)) << c.scroll << c.fixed;
            EXPECT_EQ(g.GetTrackTop(kRowTitle), top(c.title)) << c.scroll << c.fixed;
            EXPECT_EQ(g.GetTrackTop(kRowExAudio1), top(c.ex1)) << c.scroll << c.fixed;
            EXPECT_EQ(g.GetTrackTop(kRowExAudio2), top(c.ex2)) << c.scroll << c.fixed;
        }
    }
}

TEST(TimelineGeometry, DisplayValuesByModeAndStandard)
{
    TimelineGeometry g;
    g.SetDisplay(true, false);
    EXPECT_EQ(g.columnWidth, 60);
    EXPECT_EQ(g.thumbHeight, 40);
    EXPECT_EQ(g.labelOffset, 3);
    EXPECT_EQ(g.stripBottom, 79);
    g.SetDisplay(false, false);
    EXPECT_EQ(g.thumbHeight, 80);
    EXPECT_EQ(g.stripBottom, 118);
    g.SetDisplay(true, true);
    EXPECT_EQ(g.thumbHeight, 48);
    EXPECT_EQ(g.stripBottom, 87);
}

TEST(TimelineGeometry, LevelBandMapsPercentToPixelsAndBack)
{
    EXPECT_EQ(TimelineGeometry::LevelToY(100, 200), 221);
    EXPECT_EQ(TimelineGeometry::LevelToY(0, 200), 241);
    EXPECT_EQ(TimelineGeometry::LevelToY(200, 200), 201);
    EXPECT_EQ(TimelineGeometry::LevelToY(104, 200), 221);  // integer division
    EXPECT_EQ(TimelineGeometry::YToLevel(221, 200, false), 100);
    EXPECT_EQ(TimelineGeometry::YToLevel(190, 200, false), 200);  // above the band: clamped
    EXPECT_EQ(TimelineGeometry::YToLevel(250, 200, false), 0);
    EXPECT_EQ(TimelineGeometry::YToLevel(190, 200, true), 255);   // raw for relative drags
    EXPECT_EQ(TimelineGeometry::YToLevel(250, 200, true), -45);
}

TEST(TimeScale, StepsLabelsAndFit)
{
    const uint32_t pal[] = {1, 10, 25, 50, 125, 250, 375, 750, 1500};
    const uint32_t ntsc[] = {1, 10, 30, 60, 150, 300, 450, 900, 1800};
    const char* labels[] = {"1 frm", "10 frm", "1 sec", "2 sec", "5 sec", "10 sec", "15 sec", "30 sec", "1 min"};
    for (int p = 1; p <= 9; ++p) {
        EXPECT_EQ(ScaleFrames(p, true), pal[p - 1]);
        EXPECT_EQ(ScaleFrames(p, false), ntsc[p - 1]);
        EXPECT_EQ(ScalePosition(pal[p - 1], true), p);
        EXPECT_EQ(ScalePosition(ntsc[p - 1], false), p);
        EXPECT_STREQ(ScaleLabel(pal[p - 1], true), labels[p - 1]);
    }
    // Any other value is "Fit", also a step of the other standard.
    EXPECT_EQ(ScalePosition(7, true), 10);
    EXPECT_EQ(ScalePosition(30, true), 10);
    EXPECT_STREQ(ScaleLabel(30, true), "Fit");
    EXPECT_STREQ(ScaleLabel(25, false), "Fit");
}

TEST(FormatTimecode, PalNtscAndDropFrame)
{
    const CVideoStandard pal{TRUE, FALSE}, ntsc{FALSE, FALSE}, drop{FALSE, TRUE};
    struct Case {
        CVideoStandard std;
        long frame;
        const char* text;
    };
    const Case cases[] = {
        {pal, 0, "00:00:00:00"},
        {pal, 24, "00:00:00:24"},
        {pal, 25 * 3661 + 7, "01:01:01:07"},
        {pal, 25L * 3600 * 61, "01:00:00:00"},   // hours go round at 60
        {ntsc, 30L * 3600 * 60 + 29, "00:00:00:29"},
        {drop, 1799, "00:00:59:29"},
        {drop, 1800, "00:01:00:02"},             // frames 0 and 1 are skipped at the minute
        {drop, 17981, "00:09:59:29"},
        {drop, 17982, "00:10:00:00"},            // but not at each tenth
        {drop, 107892, "01:00:00:00"},
        {drop, 107892L * 61, "61:00:00:00"},     // drop-frame hours are not reduced
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(FormatTimecode(c.frame, c.std)), c.text) << c.frame;
}

}  // namespace
