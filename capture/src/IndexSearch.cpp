#include "IndexSearch.h"

#include <TimeCode.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

int Bcd(BYTE b, BYTE mask)
{
    b &= mask;
    return (b >> 4) * 10 + (b & 0x0F);
}

bool AllFF(const BYTE* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0xFF)
            return false;
    return true;
}

}  // namespace

CIndexSearch::Marks CIndexSearch::ReadMarks(const BYTE* h, BOOL bPal, BOOL bDropFrame)
{
    Marks m;
    if (h[458] == 0x62 && h[463] == 0x63 && !(AllFF(h + 459, 4) && AllFF(h + 464, 4))) {
        m.bDateTime = TRUE;
        m.nDate = DWORD(h[459]) | DWORD(h[460]) << 8 | DWORD(h[461]) << 16 | DWORD(h[462]) << 24;
        m.nSecondOfDay = Bcd(h[467], 0x3F) * 3600 + Bcd(h[466], 0x7F) * 60 + Bcd(h[465], 0x7F);
    }
    if (h[110] == 0x13 && !AllFF(h + 111, 4)) {
        m.bTimecode = TRUE;
        m.nTimecodeFrame = TimecodeFieldsToFrames(Bcd(h[114], 0x3F), Bcd(h[113], 0x7F), Bcd(h[112], 0x7F),
                                                  Bcd(h[111], 0x3F), bPal, bDropFrame);
    }
    return m;
}

LONG CIndexSearch::Run(LONG nPosition, BOOL bForward, LONG nFrames, BOOL bPal, BOOL bDropFrame, const ReadHead& read,
                       const Step& step)
{
    const LONG last = nFrames - 1;
    if (nFrames <= 0 || (!bForward && nPosition <= 0) || (bForward && nPosition >= last))
        return -1;
    std::vector<BYTE> head(480);
    Marks previous;
    BOOL bHavePrevious = FALSE;
    LONG n = bForward ? nPosition : nPosition - 1;
    for (;; n += bForward ? 1 : -1) {
        if (!step(n))
            return -1;
        std::fill(head.begin(), head.end(), BYTE(0));
        if (!read(n, head.data()))
            std::fill(head.begin(), head.end(), BYTE(0));
        const Marks now = ReadMarks(head.data(), bPal, bDropFrame);
        BOOL bBreak = FALSE;
        if (bHavePrevious) {
            if (now.bDateTime && previous.bDateTime &&
                (std::labs(now.nSecondOfDay - previous.nSecondOfDay) > 1 || now.nDate != previous.nDate))
                bBreak = TRUE;
            if (now.bTimecode && previous.bTimecode && std::labs(now.nTimecodeFrame - previous.nTimecodeFrame) > 2)
                bBreak = TRUE;
        }
        if (bBreak) {
            if (bForward)
                return n;
            return n + 1 <= last ? n + 1 : last;
        }
        // A frame without a pack keeps the last one seen to compare with.
        if (now.bDateTime) {
            previous.bDateTime = TRUE;
            previous.nDate = now.nDate;
            previous.nSecondOfDay = now.nSecondOfDay;
        }
        if (now.bTimecode) {
            previous.bTimecode = TRUE;
            previous.nTimecodeFrame = now.nTimecodeFrame;
        }
        bHavePrevious = TRUE;
        if ((bForward && n >= last) || (!bForward && n <= 0))
            return n;
    }
}
