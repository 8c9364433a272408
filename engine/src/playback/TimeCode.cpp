// Timecode conversions and the CTimeCode value.
#include "TimeCode.h"

#include <kvtx32.h>

#include <cstring>

// The 1 is the schema number stored with the objects; it has to change when Serialize reads or
// writes a different layout.
IMPLEMENT_SERIAL(CTimeCode, CObject, 1)

namespace {

// Drop-frame counting: a ten-minute block has one minute of 1800 frames and nine of 1798.
constexpr DWORD kDropTenMinutes = 17982;
constexpr DWORD kDropFirstMinute = 1800;
constexpr DWORD kDropMinute = 1798;
constexpr LONGLONG kLargestFrame = 0x7FFFFFFF;

// Hours wrap at 60, not at 24.
void SplitNonDrop(DWORD n, DWORD fps, WORD* h, WORD* m, WORD* s, WORD* f)
{
    *f = static_cast<WORD>(n % fps);
    *s = static_cast<WORD>((n / fps) % 60);
    *m = static_cast<WORD>((n / (fps * 60)) % 60);
    *h = static_cast<WORD>((n / (fps * 3600)) % 60);
}

}  // namespace

// PAL is tested first, so bDropFrame has no effect there.
void FramesToTimecode(DWORD dwFrame, BOOL bPal, BOOL bDropFrame, WORD* pHour, WORD* pMinute, WORD* pSecond,
                      WORD* pFrame)
{
    if (bPal) {
        SplitNonDrop(dwFrame, 25, pHour, pMinute, pSecond, pFrame);
        return;
    }
    if (!bDropFrame) {
        SplitNonDrop(dwFrame, 30, pHour, pMinute, pSecond, pFrame);
        return;
    }
    const DWORD blocks = dwFrame / kDropTenMinutes;
    const DWORD rest = dwFrame % kDropTenMinutes;
    *pHour = static_cast<WORD>(blocks / 6);
    const DWORD tens = (blocks % 6) * 10;
    if (rest < kDropFirstMinute) {
        *pFrame = static_cast<WORD>(rest % 30);
        *pSecond = static_cast<WORD>(rest / 30);
        *pMinute = static_cast<WORD>(tens);
    } else {
        // Later minutes have no labels 0 and 1. Taking 2 off before dividing and adding it back to
        // the remainder skips them: rest 1800 gives label 2 in minute 1, shown as 00:01:00;02, and
        // rest 3598 gives label 2 in minute 2.
        const DWORD label = (rest - 2) % kDropMinute + 2;
        *pFrame = static_cast<WORD>(label % 30);
        *pSecond = static_cast<WORD>(label / 30);
        *pMinute = static_cast<WORD>(tens + (rest - 2) / kDropMinute);
    }
}

LONGLONG TimecodeFieldsToFrames64(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame, BOOL bPal, BOOL bDropFrame)
{
    LONGLONG h = nHour, m = nMinute, s = nSecond, f = nFrame;
    LONGLONG n;
    if (bPal || !bDropFrame) {
        n = ((h * 60 + m) * 60 + s) * (bPal ? 25 : 30) + f;
    } else {
        // Seconds and minutes carry first because the skipped labels depend on the final minute: 0
        // min 60 s frame 0 becomes minute 1, is moved to label 2 and yields 1798 + 2 = 1800.
        // Frames are not carried, only added.
        m += s / 60;
        s %= 60;
        h += m / 60;
        m %= 60;
        const LONGLONG tens = m / 10;
        const LONGLONG units = m % 10;
        if (units != 0 && s == 0 && (f == 0 || f == 1))
            f = 2;  // the first label that exists in that minute
        n = (h * 6 + tens) * kDropTenMinutes + units * kDropMinute + s * 30 + f;
    }
    return n;
}

LONG TimecodeFieldsToFrames(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame, BOOL bPal, BOOL bDropFrame)
{
    const LONGLONG n = TimecodeFieldsToFrames64(nHour, nMinute, nSecond, nFrame, bPal, bDropFrame);
    // The sum is made in 64 bits so that large fields are caught here and give -1 instead of
    // wrapping.
    return n < 0 || n > kLargestFrame ? -1 : static_cast<LONG>(n);
}

// Reads from the right, so short text lacks the larger units: "10:00" is ten seconds. Any
// non-digit separates groups, a minus sign included, and groups beyond the fourth are ignored.
// Null, text without digits and values out of range all give 0, the same as a true zero.
DWORD TimecodeToFrames(LPCTSTR lpszText, BOOL bPal, BOOL bDropFrame)
{
    if (!lpszText)
        return 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Frames, seconds, minutes, hours: the digit groups from the end of the text.
    LONGLONG fields[4] = {0, 0, 0, 0};
    const char* p = lpszText + std::strlen(lpszText);
    for (LONGLONG& field : fields) {
        while (p > lpszText && !isDigit(p[-1]))
            --p;
        if (p == lpszText)
            break;
        const char* end = p;
        while (p > lpszText && isDigit(p[-1]))
            --p;
        LONGLONG value = 0;
        for (const char* q = p; q < end; ++q) {
            value = value * 10 + (*q - '0');
            // Checked digit by digit, so that no run of digits can overflow the accumulator.
            if (value > kLargestFrame)
                return 0;
        }
        field = value;
    }
    // The casts lose nothing, since each field was held to kLargestFrame above.
    LONG n = TimecodeFieldsToFrames(static_cast<LONG>(fields[3]), static_cast<LONG>(fields[2]),
                                    static_cast<LONG>(fields[1]), static_cast<LONG>(fields[0]), bPal, bDropFrame);
    return n < 0 ? 0 : static_cast<DWORD>(n);
}

CString FormatTimecodeText(DWORD dwFrame, BOOL bPal, BOOL bDropFrame)
{
    WORD h, m, s, f;
    FramesToTimecode(dwFrame, bPal, bDropFrame, &h, &m, &s, &f);
    CString text;
    // The semicolon marks drop-frame text, but TimecodeToFrames does not look at it; the caller
    // has to pass the same flags to get the frame back.
    text.Format("%02d:%02d:%02d%c%02d", h, m, s, !bPal && bDropFrame ? ';' : ':', f);
    return text;
}

void GetBoardTimecodeStandard(BOOL* pPal, BOOL* pDropFrame)
{
    *pPal = KvtGetAdjustment(1) == 1;
    *pDropFrame = KvtGetAdjustment(4) == 1;
}

void CTimeCode::Serialize(CArchive& ar)
{
    // Both branches must keep the same field order and types, or stored timecodes load wrongly.
    if (ar.IsStoring())
        ar << m_wHour << m_wMinute << m_wSecond << m_wFrame;
    else
        ar >> m_wHour >> m_wMinute >> m_wSecond >> m_wFrame;
}
