// The timeline panel's coordinates: frames to pixels across, rows down, levels in a clip's band.
#pragma once

#include <cstdint>

// Row codes of the panel.
enum TimelineRow { kRowMainAV = 0, kRowInsertAV = 1, kRowExAudio1 = 2, kRowExAudio2 = 3, kRowTransition = 4, kRowTitle = 5 };

constexpr int kTimelineDataLeft = 65;   // frame data start right of the header column
constexpr int kRowHidden = -1000;

struct TimelineGeometry {
    // Display values of the mode and standard.
    int columnWidth = 120;
    int thumbHeight = 96;
    int labelOffset = 6;
    int stripBottom = 134;  // B: the rows start here
    // Scroll state.
    uint32_t origin = 0;
    uint32_t framesPerColumn = 1;
    int columnCount = 1;
    int trackScroll = 0;
    bool fixedMainAV = false;

    void SetDisplay(bool bSmall, bool bPal);
    long FrameToX(long nFrame) const;
    long XToFrame(long x) const;
    int GetTrackTop(int nRow) const;
    // A level (0..200 %) in the 41-pixel band whose top is nBandTop, and back.
    static int LevelToY(int nLevel, int nBandTop) { return nBandTop + 41 - nLevel / 5; }
    static int YToLevel(int y, int nBandTop, bool bRaw);
};

// The time scale steps: frames per column at zoom positions 1..9 (10 is Fit).
uint32_t ScaleFrames(int nPosition, bool bPal);
// The zoom position of a scale (10 for any value that is not a step).
int ScalePosition(uint32_t nFramesPerColumn, bool bPal);
// The scale label of a scale: "1 frm" .. "1 min", "Fit".
const char* ScaleLabel(uint32_t nFramesPerColumn, bool bPal);
// The scale a click at x in the scale label box selects: frames per column, 0 for Fit.
uint32_t ScaleOfLabelClick(int x, int fps);
