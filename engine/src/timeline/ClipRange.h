// In and out points asked of a clip, made sound against the media's frames: -1 stands for the
// whole file (0 for in, the last frame for out), and out is never before in. And the length a new
// clip takes from them.
#pragma once

#include <windows.h>

inline void ClampInOut(LONG nFrames, LONG& nIn, LONG& nOut)
{
    if (nIn < 0)
        nIn = 0;
    if (nOut < 0)
        nOut = nFrames - 1;
    if (nOut < nIn)
        nOut = nIn;
    if (nIn >= nFrames)
        nIn = 0;
    if (nOut >= nFrames)
        nOut = nFrames - 1;
    if (nOut < nIn)
        nOut = nIn;
}

// The length of a clip put on a track: a still lasts its given length (a second when none) and
// takes the still's in point; a file clip runs from its in to its out point, made sound first.
inline LONG NewClipLength(LONG nFrames, BOOL bStill, LONG nStillLength, LONG nStillIn, LONG nFramesPerSecond,
                          LONG& nIn, LONG& nOut)
{
    if (bStill) {
        nIn = nStillIn;
        return nStillLength > 0 ? nStillLength : nFramesPerSecond;
    }
    ClampInOut(nFrames, nIn, nOut);
    return nOut - nIn + 1;
}
