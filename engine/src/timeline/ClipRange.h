// In and out points asked of a clip, made sound against the media's frames: -1 stands for the
// whole file (0 for in, the last frame for out), and out is never before in.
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
