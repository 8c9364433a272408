/*
 * Splits a frame number into hours, minutes, seconds and frames for PAL, NTSC or drop-frame
 * counting and prints it; the CString forms go through the buffer form.
 */
#include "Timecode.h"

#include <cstdio>

CVideoStandard g_VideoStandard;

void FormatTimecode(LONG nFrame, char* pBuffer, const CVideoStandard& std)
{
    if (nFrame < 0)
        nFrame = 0;
    long h, m, s, f;
    if (std.bPal || !std.bDropFrame) {
        long fps = std.bPal ? 25 : 30;
        f = nFrame % fps;
        long secs = nFrame / fps;
        s = secs % 60;
        m = (secs / 60) % 60;
        h = (secs / 3600) % 60;
    } else {
        // 17982 frames every ten minutes: 1800 in the first minute, 1798 in each of the others.
        long q = nFrame / 17982, r = nFrame % 17982;
        long minute, rest;
        if (r < 1800) {
            minute = 0;
            rest = r;
        } else {
            // Taking off the first minute's 2 extra frames makes the minutes equal, and adding 2
            // back skips numbers 0 and 1: r = 1800 gives t = 1798, minute 1, rest 2, shown as
            // 00:01:00:02.
            long t = r - 2;
            minute = t / 1798;
            rest = t % 1798 + 2;
        }
        f = rest % 30;
        s = rest / 30;
        m = (q % 6) * 10 + minute;
        h = nFrame / 107892;
    }
    std::snprintf(pBuffer, 16, "%02ld:%02ld:%02ld:%02ld", h, m, s, f);
}

CString FormatTimecode(LONG nFrame, const CVideoStandard& std)
{
    char buffer[16];
    FormatTimecode(nFrame, buffer, std);
    return CString(buffer);
}

CString FormatFrameText(LONG nFrame, const CVideoStandard& std)
{
    CString text;
    text.Format("%s   [ %08ld frame ]", static_cast<LPCTSTR>(FormatTimecode(nFrame, std)), static_cast<long>(nFrame));
    return text;
}
