/*
 * Converts between timeline frames and pixels across, finds the top of a row, and turns a height
 * in a clip's band into an audio level. FrameToX and XToFrame share the origin, the column width
 * and the frames per column, and divide by the last two, so neither may be zero. SetDisplay sets
 * the sizes and leaves the scroll state alone. The free functions translate between zoom
 * positions, scales and labels through tables that run in the same order.
 */
#include "TimelineGeometry.h"

void TimelineGeometry::SetDisplay(bool bSmall, bool bPal)
{
    columnWidth = bSmall ? 60 : 120;
    thumbHeight = bSmall ? (bPal ? 48 : 40) : (bPal ? 96 : 80);
    labelOffset = bSmall ? 3 : 6;
    stripBottom = bSmall ? (bPal ? 87 : 79) : (bPal ? 134 : 118);
}

long TimelineGeometry::FrameToX(long nFrame) const
{
    const long s = framesPerColumn, w = columnWidth;
    // A frame off the screen gives 0, which lies left of the data area at 65. Callers have to test
    // visibility before they use the result as a place.
    if (nFrame < static_cast<long>(origin) || nFrame >= static_cast<long>(origin) + s * columnCount)
        return 0;
    long d = nFrame - origin;
    // More frames than pixels: with 250 frames in 120 pixels and origin 0, frame 300 is 50 frames
    // into column 1, so x is 120 + 24 + 65 = 209.
    if (w < s)
        return w * (d / s) + static_cast<long>((d % s) / (static_cast<double>(s) / w)) + kTimelineDataLeft;
    long x = w * (d / s) + kTimelineDataLeft;
    // With 10 frames in 120 pixels, frame 13 gives 120 + 36 + 65 = 221, and XToFrame(221) leads
    // back to 13.
    if (s >= 2)
        x += static_cast<long>((d % s) * (static_cast<double>(w) / s));
    return x;
}

long TimelineGeometry::XToFrame(long x) const
{
    const long s = framesPerColumn, w = columnWidth;
    long xd = x - kTimelineDataLeft;
    long f = (xd / w) * s + origin;
    if (s > 1) {
        long r = xd % w;
        if (w < s)
            f += static_cast<long>((static_cast<double>(s) / w) * r);
        else
            f += static_cast<long>(r / (static_cast<double>(w) / s));
    }
    return f < 0 ? 0 : f;
}

int TimelineGeometry::GetTrackTop(int nRow) const
{
    // Offsets from B of Main AV, Insert AV, Title, Ex Audio1, Ex Audio2 by scroll position.
    static const int kFree[5][5] = {
        {0, 77, 124, 151, 198},
        {kRowHidden, 0, 47, 74, 121},
        {kRowHidden, kRowHidden, 0, 27, 74},
        {kRowHidden, kRowHidden, kRowHidden, 0, 47},
        {kRowHidden, kRowHidden, kRowHidden, kRowHidden, 0},
    };
    // Main AV stays on top while the others scroll beneath it. The last two lines are equal, so
    // the final scroll step moves nothing.
    static const int kFixed[5][5] = {
        {0, 77, 124, 151, 198},
        {0, kRowHidden, 77, 104, 151},
        {0, kRowHidden, kRowHidden, 77, 124},
        {0, kRowHidden, kRowHidden, kRowHidden, 77},
        {0, kRowHidden, kRowHidden, kRowHidden, 77},
    };
    int column;
    switch (nRow) {
    case kRowMainAV:
    case kRowTransition: column = 0; break;
    case kRowInsertAV: column = 1; break;
    case kRowTitle: column = 2; break;
    case kRowExAudio1: column = 3; break;
    case kRowExAudio2: column = 4; break;
    default: return kRowHidden;
    }
    int p = trackScroll < 0 ? 0 : (trackScroll > 4 ? 4 : trackScroll);
    int off = (fixedMainAV ? kFixed : kFree)[p][column];
    // The hidden mark is returned without stripBottom, so that callers can compare it exactly.
    return off == kRowHidden ? kRowHidden : stripBottom + off;
}

int TimelineGeometry::YToLevel(int y, int nBandTop, bool bRaw)
{
    // One pixel is 5 %, so 21 pixels below the top is 100 %. The raw value may leave 0..200, which
    // keeps differences true beyond the band.
    int level = (nBandTop + 41 - y) * 5;
    if (bRaw)
        return level;
    return level < 0 ? 0 : (level > 200 ? 200 : level);
}

namespace {
const uint32_t kPal[9] = {1, 10, 25, 50, 125, 250, 375, 750, 1500};
const uint32_t kNtsc[9] = {1, 10, 30, 60, 150, 300, 450, 900, 1800};
const char* const kLabels[10] = {"1 frm", "10 frm", "1 sec", "2 sec", "5 sec", "10 sec", "15 sec", "30 sec", "1 min",
                                 "Fit"};
}  // namespace

uint32_t ScaleFrames(int nPosition, bool bPal)
{
    if (nPosition < 1 || nPosition > 9)
        return 0;
    return (bPal ? kPal : kNtsc)[nPosition - 1];
}

int ScalePosition(uint32_t s, bool bPal)
{
    for (int i = 0; i < 9; ++i)
        if ((bPal ? kPal : kNtsc)[i] == s)
            return i + 1;
    return 10;
}

const char* ScaleLabel(uint32_t s, bool bPal)
{
    return kLabels[ScalePosition(s, bPal) - 1];
}

uint32_t ScaleOfLabelClick(int x, int fps)
{
    if (x < 13) return 1;
    if (x < 19) return 10;
    // With 25 or 30 fps the products match steps of the tables: x = 27 at 25 fps gives 125, the "5
    // sec" step.
    if (x < 25) return static_cast<uint32_t>(fps);
    if (x < 31) return static_cast<uint32_t>(5 * fps);
    if (x < 36) return static_cast<uint32_t>(10 * fps);
    if (x < 41) return static_cast<uint32_t>(15 * fps);
    if (x < 47) return static_cast<uint32_t>(30 * fps);
    if (x < 52) return static_cast<uint32_t>(60 * fps);
    return 0;
}

