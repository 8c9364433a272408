// The rules of the timecode entry dialogs: what a typed or stepped value does to the values
// of the Jump, Trimming and Duration dialogs.
#pragma once

#include <afx.h>

namespace timecodeentry {

// The Trimming dialog's values; source is the number of frames of the clip's media.
struct Trim {
    LONG in = 0, out = 0, duration = 1, source = 1, begin = 0;
    BOOL bStill = FALSE;
};

enum TrimField { trimIn, trimOut, trimDuration, trimBegin };

// v is never negative (typed values and steps are kept within 0 .. 2147483647).
DWORD JumpTo(LONG v, DWORD nMaxFrame);
void ApplyTrim(Trim& t, TrimField field, LONG v);
LONG DurationOf(LONG v);

// "%02d:%02d:%02d%c%02d" with ';' before the frames in NTSC drop-frame, and "%08ld".
CString TimecodeText(LONG nFrames, BOOL bPal, BOOL bDropFrame);
CString FrameText(LONG nFrames);
// A typed value (at most its first 19 characters): timecode, or a plain frame count.
LONG ReadValue(const CString& text, BOOL bPal, BOOL bDropFrame);

}  // namespace timecodeentry
