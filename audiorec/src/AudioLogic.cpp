/*
 * Turns plain arguments into answers and runs the deck by numbered codes. Apart from LevelHistory,
 * the first half keeps no state: command line, sampling codes, names, peaks and timecode go in and
 * come back as values. The deck half reads the mode through DeckPort and sends the codes chosen
 * for it, with bounded waits where a later code depends on an earlier one. WheelJog keeps its
 * state between calls: after Step, Timer has to be called regularly, or a run is not paused when
 * the wheel stops.
 */
#include "AudioLogic.h"

#include "resource.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace audiorec {

// Each early return leaves nFrame at -1 unless the whole text was read: "/335 120" gives 120,
// while "/335" alone and "/335 12x" give -1.
StartupLine ParseStartupLine(LPCTSTR lpszLine)
{
    StartupLine line;
    if (lpszLine == NULL || std::strncmp(lpszLine, "/335", 4) != 0)
        return line;
    line.bEditRequest = TRUE;
    const char* p = lpszLine + 4;
    if (*p == '\0')
        return line;
    ++p;  // the separator
    long long value = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return line;
        value = value * 10 + (*p - '0');
        // Checked after each digit, so value is at most INT_MAX before the next multiplication and
        // the 64-bit sum cannot overflow.
        if (value > INT_MAX)
            return line;
    }
    line.nFrame = static_cast<int>(value);
    return line;
}

void ReadSamplingFormat(int nSamples, int nBits, BOOL bHas441, int* pRate, int* pBits)
{
    int rate = nSamples, bits = nBits;
    switch (nSamples) {
    case 0: rate = 48000, bits = 16; break;
    case 1: rate = 44100, bits = 16; break;
    case 2: rate = 32000, bits = 16; break;
    case 3: rate = 32000, bits = 12; break;
    default: break;
    }
    if (rate == 44100 && !bHas441)
        rate = 48000;
    *pRate = rate;
    *pBits = bits;
}

CString NormaliseNewFileName(const CString& strName)
{
    CString name = strName;
    if (name.GetLength() < 5 || name.Right(4).CompareNoCase(".wav") != 0)
        name += ".wav";
    return name;
}

CString AutoNameFolder(const CString& strOpenDir, const CString& strCurrent,
                       const std::function<BOOL(const CString&)>& isDirectory)
{
    CString folder;
    if (strOpenDir.IsEmpty())
        folder = strCurrent;
    else if (strOpenDir.GetLength() == 3 && strOpenDir.Mid(1, 2) == ":\\")
        folder = strOpenDir;
    else if (isDirectory(strOpenDir))
        folder = strOpenDir;
    else
        folder = strCurrent;
    if (folder.IsEmpty() || folder.Right(1) != "\\")
        folder += "\\";
    return folder;
}

BOOL IsWaveName(LPCTSTR lpszPath)
{
    size_t n = lpszPath != NULL ? std::strlen(lpszPath) : 0;
    if (n <= 4)
        return FALSE;
    const char* ext = lpszPath + n - 4;
    return ext[0] == '.' && (ext[1] | 0x20) == 'w' && (ext[2] | 0x20) == 'a' && (ext[3] | 0x20) == 'v';
}

const int kMeterThresholds[32] = {49,    98,    195,   390,   627,   885,   1250,  1766,  2262,  2589,  3196,
                                  3798,  4514,  5365,  6376,  7578,  8562,  9337,  10001, 10923, 12109, 13205,
                                  14400, 15703, 17124, 18674, 20003, 21846, 24218, 26410, 28800, 32767};

// Relies on kMeterThresholds rising from entry to entry, since the count stops at the first one
// above the peak. 48 gives 0, 98 gives 2 and 32767 gives 32.
int SegmentCount(int nPeak)
{
    int n = 0;
    while (n < 32 && kMeterThresholds[n] <= nPeak)
        ++n;
    return n;
}

int ScalePeak(int nPeak, int nLevel)
{
    // Widened first so that the product cannot overflow an int. 20000 at 150 percent gives 30000;
    // 30000 would give 45000 and is cut to 32767.
    long long v = static_cast<long long>(nPeak) * nLevel / 100;
    if (v < 1)
        return 0;
    return static_cast<int>(std::min<long long>(v, 32767));
}

void LevelHistory::Reset(int left, int right, DWORD now)
{
    for (Entry& e : entries)
        e = Entry{};
    entries[0] = Entry{left, right, now + 1000};
    index = 1;
}

void LevelHistory::Add(int left, int right, DWORD now)
{
    // The 30 entries form a ring: once it is full, the oldest is overwritten even if its 1000 ms
    // are not over.
    entries[index] = Entry{left, right, now + 1000};
    index = (index + 1) % 30;
}

void LevelHistory::Held(DWORD now, int* pLeft, int* pRight) const
{
    int l = 0, r = 0;
    // The signed difference survives a wrap of the millisecond counter: expiry 500 seen from
    // 0xFFFFFF00 is 756 ms ahead. Left and right may come from different entries.
    for (const Entry& e : entries)
        if (e.expiry != 0 && static_cast<LONG>(e.expiry - now) > 0) {
            l = std::max(l, e.left);
            r = std::max(r, e.right);
        }
    *pLeft = l;
    *pRight = r;
}

CString FrameTimecode(LONG nFrames, BOOL bPal, BOOL bDropFrame, int nHourWrap)
{
    if (nFrames < 0)
        nFrames = 0;
    CString text;
    if (!bPal && bDropFrame) {
        // Drop-frame counting: two numbers skipped each minute but every tenth.
        LONG h = nFrames / 107892, rest = nFrames % 107892;
        // Ten minutes hold 1800 + 9 * 1798 = 17982 frames, and an hour six times that, 107892. The
        // first minute of each ten keeps all its numbers, hence the two cases.
        LONG tens = rest / 17982, inTen = rest % 17982;
        LONG m, s, f;
        if (inTen < 1800) {
            m = tens * 10;
            s = inTen / 30;
            f = inTen % 30;
        } else {
            LONG after = inTen - 1800;
            LONG mm = after / 1798 + 1;
            // Adding 2 steps over the numbers 00 and 01 that such a minute lacks. Frame 1800 gives
            // mm 1 and within 2, shown as 00:01:00;02.
            LONG within = after % 1798 + 2;
            m = tens * 10 + mm;
            s = within / 30;
            f = within % 30;
        }
        text.Format("%02d:%02d:%02d;%02d", static_cast<int>(h), static_cast<int>(m), static_cast<int>(s),
                    static_cast<int>(f));
        return text;
    }
    const int fps = bPal ? 25 : 30;
    LONG secs = nFrames / fps;
    LONG h = secs / 3600;
    if (nHourWrap > 0)
        h %= nHourWrap;
    text.Format("%02d:%02d:%02d:%02d", static_cast<int>(h), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60), static_cast<int>(nFrames % fps));
    return text;
}

LONG DeckTimecodeFrame(int h, int m, int s, int f, BOOL bPal, BOOL bDropFrame)
{
    if (h < 0 || m < 0 || s < 0 || f < 0)
        return -1;
    if (bPal || !bDropFrame)
        return f + (h * 3600L + m * 60L + s) * (bPal ? 25 : 30);
    // These minutes have no numbers 00 and 01; they are moved to 02, so 00:01:00;00 and
    // 00:01:00;02 both give 1800.
    if (s == 0 && m % 10 != 0 && f < 2)
        f = 2;
    // Minutes count as 1800 frames first, then two are taken off for each minute past the ten:
    // 00:12:00;02 gives 17982 + 3600 + 2 - 4 = 21580.
    return h * 107892L + (m / 10) * 17982L + (m % 10) * 1800L + s * 30L + f - (m % 10) * 2L;
}

LONG FreeRecordingFrames(ULONGLONG nFreeBytes, BOOL bPal)
{
    // Rounded down to whole 64 KB blocks before the 44 bytes come off. With 65536 bytes free, PAL
    // gets 65492 / 7776 = 8 frames; less makes room negative and gives 0.
    long long room = static_cast<long long>(nFreeBytes & ~0xFFFFULL) - 44;
    if (room < 0)
        return 0;
    long long frames = room / (bPal ? 7776 : 6480);
    return static_cast<LONG>(std::min<long long>(frames, LONG_MAX));
}

namespace {

bool In(int v, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), v) != set.end();
}

// Sends the codes in order.
void SendAll(DeckPort& deck, std::initializer_list<int> codes)
{
    for (int c : codes)
        deck.Send(c);
}

void WaitWhile(DeckPort& deck, int nMode)
{
    // The result is ignored, so callers go on to their next code even when the mode has not
    // changed in time.
    deck.WaitMode([nMode](int m) { return m != nMode; }, kDeckWaitMs);
}

bool IsPausedMode(int m)
{
    return m == 10 || m == 14;
}

}  // namespace

void DeckButton(DeckPort& deck, UINT nCommand, BOOL bExtended)
{
    const int mode = deck.Mode();
    auto send = [&](int plain, int extended) { deck.Send(bExtended ? extended : plain); };
    switch (nCommand) {
    case ID_DECK_STOP: send(2, 66); return;
    case ID_DECK_PLAY: send(4, 70); return;
    case ID_DECK_PAUSE: send(5, 69); return;
    case ID_DECK_REC: send(3, 71); return;
    case ID_DECK_SPEED_F9: send(10, 88); return;
    case ID_DECK_SPEED_F8: send(11, 87); return;
    case ID_DECK_SPEED_F10: send(12, 89); return;
    case ID_DECK_SPEED_F11: send(13, 90); return;
    case ID_DECK_SPEED_F12: send(14, 91); return;
    case ID_DECK_PLAY_PAUSE:
        if (mode == 7 || mode == 21)
            send(5, 69);
        else
            send(4, 70);
        return;
    default: break;
    }
    if (bExtended) {
        switch (nCommand) {
        case ID_DECK_REWIND: deck.Send(68); break;
        case ID_DECK_FORWARD: deck.Send(67); break;
        case ID_DECK_PREV_FRAME: deck.Send(73); break;
        case ID_DECK_NEXT_FRAME: deck.Send(72); break;
        default: break;
        }
        return;
    }
    switch (nCommand) {
    case ID_DECK_REWIND:
        if (In(mode, {1, 2, 3, 5, 6}))
            deck.Send(7);
        else if (mode == 4)
            deck.Send(2);
        else if (In(mode, {9, 23}))
            deck.Send(4);
        else if (mode == 17)
            deck.Send(9);
        else {
            // From mode 8 the deck gets 9 twice, with a wait for mode 8 to end between them. The
            // closing 14 is held back until one of the awaited modes is reported or the time is
            // up.
            if (mode == 8) {
                deck.Send(9);
                WaitWhile(deck, 8);
            }
            deck.Send(9);
            deck.WaitMode([](int m) { return m == 9 || m == 14 || (m >= 18 && m <= 23); }, kDeckWaitMs);
            deck.Send(14);
        }
        break;
    case ID_DECK_FORWARD:
        if (In(mode, {1, 2, 4, 5, 6}))
            deck.Send(6);
        else if (mode == 3)
            deck.Send(2);
        else if (In(mode, {8, 17}))
            deck.Send(4);
        else if (mode == 23)
            deck.Send(8);
        else {
            if (mode == 9) {
                deck.Send(8);
                WaitWhile(deck, 9);
            }
            deck.Send(8);
            deck.WaitMode([](int m) { return In(m, {7, 8, 10, 11, 12, 13, 15, 16, 17}); }, kDeckWaitMs);
            deck.Send(14);
        }
        break;
    case ID_DECK_PREV_FRAME:
        if (mode == 8) {
            deck.Send(9);
            WaitWhile(deck, 8);
        }
        deck.Send(9);
        break;
    case ID_DECK_NEXT_FRAME:
        if (mode == 7)
            break;
        if (mode == 21) {
            deck.Send(4);
            break;
        }
        if (mode == 9) {
            deck.Send(8);
            WaitWhile(deck, 9);
        }
        deck.Send(8);
        break;
    default: break;
    }
}

// Modes other than 2, 3 and 4 are left alone. Without the wait for mode 7, the pause code could
// reach a deck that is not yet playing.
void WakeStoppedDeck(DeckPort& deck, BOOL bExtended)
{
    const int mode = deck.Mode();
    if (!In(mode, {2, 3, 4}))
        return;
    if (bExtended) {
        deck.Send(mode == 4 ? 142 : 138);
        return;
    }
    deck.Send(4);
    deck.WaitMode([](int m) { return m == 7; }, kDeckWaitMs);
    deck.Send(5);
    deck.WaitMode(IsPausedMode, kDeckWaitMs);
}

void DeckJogStep(DeckPort& deck, BOOL bForward, int nKind, BOOL bExtended)
{
    if (bExtended) {
        static const int fwd[4] = {139, 140, 135, 145}, back[4] = {146, 148, 149, 151};
        deck.Send((bForward ? fwd : back)[nKind & 3]);
        return;
    }
    const int dir = bForward ? 8 : 9;
    switch (nKind) {
    case 0: deck.Send(dir); break;
    case 1: SendAll(deck, {10, dir}); break;
    case 2:
        if (bForward)
            deck.Send(4);
        else
            SendAll(deck, {12, 9});
        break;
    default: SendAll(deck, {14, dir}); break;
    }
}

void JogModeStep(DeckPort& deck, BOOL bForward, BOOL bExtended)
{
    struct Row {
        std::initializer_list<int> modes;
        int fwd[2], fwdExt, back[2], backExt;  // 0: nothing
    };
    // A mode stands in at most one row, so the order of rows has no effect; an unlisted mode sends
    // nothing. In mode 12, forward sends 4 alone and back sends 11, then 8.
    static const Row rows[] = {
        {{7, 16}, {13, 8}, 141, {10, 8}, 140},
        {{8, 17}, {0, 0}, 0, {13, 8}, 141},
        {{9, 23}, {13, 9}, 150, {0, 0}, 0},
        {{10, 11, 14, 18}, {11, 8}, 143, {11, 9}, 147},
        {{12}, {4, 0}, 135, {11, 8}, 143},
        {{13}, {14, 8}, 145, {4, 0}, 135},
        {{15}, {10, 8}, 140, {5, 8}, 138},
        {{19}, {5, 0}, 142, {10, 9}, 148},
        {{20}, {11, 9}, 147, {12, 9}, 149},
        {{21}, {10, 9}, 148, {13, 9}, 150},
        {{22}, {12, 9}, 149, {14, 9}, 151},
    };
    const int mode = deck.Mode();
    for (const Row& r : rows) {
        if (!In(mode, r.modes))
            continue;
        if (bExtended) {
            int c = bForward ? r.fwdExt : r.backExt;
            if (c != 0)
                deck.Send(c);
        } else {
            const int* c = bForward ? r.fwd : r.back;
            for (int i = 0; i < 2; ++i)
                if (c[i] != 0)
                    deck.Send(c[i]);
        }
        return;
    }
}

void PauseDeckByDirection(DeckPort& deck, BOOL bExtended)
{
    if (!bExtended) {
        deck.Send(5);
        return;
    }
    deck.Send(In(deck.Mode(), {9, 19, 20, 21, 23}) ? 142 : 138);
}

// m_nState is 0 while steps move single frames, 2 when a run has just had a step and 1 after a
// timer turn without one. The first call pauses the deck and moves one frame; later calls choose a
// speed from the time between steps.
void WheelJog::Step(DeckPort& deck, BOOL bForward, BOOL bShift, BOOL bCtrl, BOOL bKeyboard, BOOL bExtended)
{
    const BOOL shift = bShift && !bKeyboard, ctrl = bCtrl && !bKeyboard;
    const DWORD now = deck.Now();
    if (m_bTimer) {
        const DWORD interval = now - m_dwLast;
        m_dwLast = now;
        if (m_nState != 0) {
            const int mode = deck.Mode();
            const bool reverse = In(mode, {9, 19, 20, 21, 23}), ahead = In(mode, {7, 8, 12, 15, 16, 17});
            // Turning against the running direction pauses the deck and ends the jog, so the next
            // step starts afresh as a first step.
            if ((bForward && reverse) || (!bForward && ahead)) {
                deck.Send(bExtended ? (bForward ? 138 : 142) : 5);
                m_nState = 0;
                m_bTimer = FALSE;
                return;
            }
            m_nState = 2;
            // Codes go out when the kind changes; further steps at the same speed just renew state
            // 2.
            if (m_nKind == 2 || shift || ctrl) {
                if (shift && m_nKind != 3) {
                    m_nKind = 3;
                    DeckJogStep(deck, bForward, 3, bExtended);
                } else if (ctrl && m_nKind != 1) {
                    m_nKind = 1;
                    DeckJogStep(deck, bForward, 1, bExtended);
                }
            } else {
                m_nKind = 2;
                DeckJogStep(deck, bForward, 2, bExtended);
            }
            return;
        }
        m_nState = 2;
        int kind;
        // Without modifiers 40 ms gives kind 2, 70 ms kind 1 and 150 ms kind 0. Shift gives 3
        // below 100 ms; Ctrl without Shift gives 1 at any interval.
        if (interval < 50 && !shift && !ctrl)
            kind = 2;
        else if (interval < 100 && shift)
            kind = 3;
        else if (interval < 100)
            kind = 1;
        else if (ctrl)
            kind = 1;
        else {
            // A single frame leaves nothing running, so the next timer turn ends the watch without
            // sending a pause.
            kind = 0;
            m_nState = 0;
        }
        DeckJogStep(deck, bForward, kind, bExtended);
        m_nKind = kind;
        return;
    }
    // The first step: from a pause, one frame; the timer watches for the end.
    if (!IsPausedMode(deck.Mode())) {
        if (bExtended)
            deck.Send(138);
        else {
            deck.Send(5);
            deck.WaitMode(IsPausedMode, kDeckWaitMs);
        }
    }
    DeckJogStep(deck, bForward, 0, bExtended);
    m_bTimer = TRUE;
    m_nState = 0;
    m_nKind = 0;
    // Read anew, because the wait for the pause can take seconds and would otherwise count in the
    // next interval.
    m_dwLast = deck.Now();
}

// The first turn after a running step lowers state 2 to 1; the second, with no step between,
// pauses the deck and clears m_bTimer.
void WheelJog::Timer(DeckPort& deck, BOOL bExtended)
{
    if (m_nState == 2)
        m_nState = 1;
    else if (m_nState == 1) {
        PauseDeckByDirection(deck, bExtended);
        m_nState = 0;
    }
    if (m_nState == 0)
        m_bTimer = FALSE;
}

void WheelJog::Cancel(DeckPort& deck, BOOL bExtended)
{
    if (!m_bTimer)
        return;
    const int mode = deck.Mode();
    // In the second set nothing is sent when the mode is in neither list, but the jog ends all the
    // same.
    if (!bExtended)
        deck.Send(5);
    else if (In(mode, {7, 8, 12, 15, 16, 17}))
        deck.Send(138);
    else if (In(mode, {9, 19, 20, 21, 23}))
        deck.Send(142);
    m_nState = 0;
    m_bTimer = FALSE;
}

}  // namespace audiorec
