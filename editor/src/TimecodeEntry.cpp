#include "TimecodeEntry.h"

#include "TimeCode.h"

#include <algorithm>

namespace timecodeentry {

DWORD JumpTo(LONG v, DWORD nMaxFrame)
{
    return std::min(static_cast<DWORD>(std::max<LONG>(v, 0)), nMaxFrame);
}

void ApplyTrim(Trim& t, TrimField field, LONG v)
{
    const LONG last = std::max<LONG>(t.source - 1, 0);
    switch (field) {
    case trimIn:
        t.in = std::min(v, last);
        if (t.out < t.in)
            t.out = t.in;
        t.duration = t.out - t.in + 1;
        break;
    case trimOut:
        t.out = std::min(v, last);
        if (t.in > t.out)
            t.in = t.out;
        t.duration = t.out - t.in + 1;
        break;
    case trimDuration:
        t.duration = std::max<LONG>(std::min(v, t.source), 1);
        if (!t.bStill) {
            t.out = t.in + t.duration - 1;
            if (t.out > last) {
                t.out = last;
                t.in = t.source - t.duration;
            }
        }
        break;
    case trimBegin:
        t.begin = v;
        break;
    }
}

LONG DurationOf(LONG v)
{
    return std::max<LONG>(v, 1);
}

CString TimecodeText(LONG nFrames, BOOL bPal, BOOL bDropFrame)
{
    return FormatTimecodeText(static_cast<DWORD>(std::max<LONG>(nFrames, 0)), bPal, bDropFrame);
}

CString FrameText(LONG nFrames)
{
    CString text;
    text.Format("%08ld", static_cast<long>(nFrames));
    return text;
}

LONG ReadValue(const CString& text, BOOL bPal, BOOL bDropFrame)
{
    return static_cast<LONG>(TimecodeToFrames(text.Left(19), bPal, bDropFrame));
}

}  // namespace timecodeentry
