// The search for the next or previous recording break of a DV file ("index"): frames are read
// one by one from the position, and a break lies where the recording date changes, the
// recording time jumps by more than a second, or the tape timecode by more than two frames.
#pragma once

#include <afxwin.h>

#include <functional>

class CIndexSearch {
public:
    // What a frame's head tells the search; each part only when its pack is there.
    struct Marks {
        BOOL bDateTime = FALSE;
        DWORD nDate = 0;       // the date pack's bytes
        LONG nSecondOfDay = 0;
        BOOL bTimecode = FALSE;
        LONG nTimecodeFrame = 0;
    };
    static Marks ReadMarks(const BYTE* pHead, BOOL bPal, BOOL bDropFrame);

    // Reads the head of frame n into the buffer; FALSE when it cannot be read.
    using ReadHead = std::function<BOOL(LONG n, BYTE* pHead)>;
    // Called before each frame (the program dispatches a message and shows the frame there);
    // FALSE ends the search as stopped.
    using Step = std::function<BOOL(LONG n)>;

    // The frame the search ends on: forward, the first frame after the break; backward, the
    // frame after it; the first or last frame when none is found. -1 when there is nothing to
    // search (backward from frame 0, forward from the last frame) or the search was stopped.
    static LONG Run(LONG nPosition, BOOL bForward, LONG nFrames, BOOL bPal, BOOL bDropFrame, const ReadHead& read,
                    const Step& step);
};
