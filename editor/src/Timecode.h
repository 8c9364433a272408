// The editor's timecode text of a frame number, by the board's video standard.
#pragma once

#include <afx.h>

struct CVideoStandard {
    BOOL bPal = FALSE;
    BOOL bDropFrame = FALSE;
    // Deck commands go through the board's DV controller (adjustment 10).
    BOOL bDeckController = FALSE;
    int FramesPerSecond() const { return bPal ? 25 : 30; }
};

// The program-wide standard, read once from the board by the view's constructor.
extern CVideoStandard g_VideoStandard;

// "%02d:%02d:%02d:%02d" of hours, minutes, seconds and frames. PAL counts 25 and NTSC 30 frames a
// second, the hours taken modulo 60; NTSC drop-frame skips frame numbers 0 and 1 in every minute
// but each tenth, its hours frame / 107892 and not reduced.
void FormatTimecode(LONG nFrame, char* pBuffer, const CVideoStandard& std = g_VideoStandard);
CString FormatTimecode(LONG nFrame, const CVideoStandard& std = g_VideoStandard);
// The timecode and the frame number of a frame, as the editor's dialogs and sheets show a
// frame: "00:00:01:00   [ 00000025 frame ]".
CString FormatFrameText(LONG nFrame, const CVideoStandard& std = g_VideoStandard);
