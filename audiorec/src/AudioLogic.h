// Zun Audio's rules that need no window: the command line, the profile's sampling codes, the
// level meter's scale, timecode arithmetic and the deck's command sequences.
#pragma once

#include <afxwin.h>

#include <functional>

namespace audiorec {

// ---- the command line
struct StartupLine {
    BOOL bEditRequest = FALSE;  // the line began with "/335"
    int nFrame = -1;            // the frame after it, -1 when none or not a number
};
// "/335" opens an edit request. After one separator character only decimal digits may follow
// (none gives 0); any other character or a value beyond the 32-bit range gives -1, so that the
// request starts at its in point.
StartupLine ParseStartupLine(LPCTSTR lpszLine);

// ---- settings
// AnalogSamples 0..3 are codes (48/16, 44.1/16, 32/16, 32/12); any other value is the rate with
// AnalogBits as its width. 44.1 kHz becomes 48 kHz when the board cannot take it.
void ReadSamplingFormat(int nSamples, int nBits, BOOL bHas441, int* pRate, int* pBits);
// The automatic name pattern with ".wav" at its end.
CString NormaliseNewFileName(const CString& strName);
// The folder of automatic names: OpenDir, a drive root as it stands, an existing folder, else
// the current directory; always ending in a backslash.
CString AutoNameFolder(const CString& strOpenDir, const CString& strCurrent,
                       const std::function<BOOL(const CString&)>& isDirectory);
// Longer than ".wav" and ending in it (any case).
BOOL IsWaveName(LPCTSTR lpszPath);

// ---- level meter
extern const int kMeterThresholds[32];
// Leading thresholds not above the peak (0..32).
int SegmentCount(int nPeak);
// The monitored peak at the record level (percent): clamped to 0..32767.
int ScalePeak(int nPeak, int nLevel);
// The held peak: the largest count of a history whose entries have not expired.
struct LevelHistory {
    struct Entry {
        int left = 0, right = 0;
        DWORD expiry = 0;
    };
    Entry entries[30];
    int index = 0;
    void Reset(int left, int right, DWORD now);
    void Add(int left, int right, DWORD now);
    void Held(DWORD now, int* pLeft, int* pRight) const;
};

// ---- timecode
// Text of a frame count: "%02d:%02d:%02d%c%02d" with ';' in NTSC drop-frame counting (hours
// frames / 107892, without wrap) and ':' else (hours modulo the given wrap).
CString FrameTimecode(LONG nFrames, BOOL bPal, BOOL bDropFrame, int nHourWrap);
// The frame of a deck timecode; -1 when any part is missing.
LONG DeckTimecodeFrame(int h, int m, int s, int f, BOOL bPal, BOOL bDropFrame);
// Frames of free disk space at 7776 (PAL) or 6480 (NTSC) bytes a frame.
LONG FreeRecordingFrames(ULONGLONG nFreeBytes, BOOL bPal);

// ---- the deck
// What the deck sequences need: send one code (tried for up to 10 s), read the deck mode byte,
// and wait (at most the given time, the window's messages dispatched) until the mode answers.
class DeckPort {
public:
    virtual ~DeckPort() = default;
    virtual BOOL Send(int nCode) = 0;
    virtual int Mode() = 0;
    virtual BOOL WaitMode(const std::function<bool(int)>& until, DWORD dwMilliseconds) = 0;
    virtual DWORD Now() = 0;
};
constexpr DWORD kDeckWaitMs = 10000;

// The transport buttons and keys (32789..32800, 32813, 32890): plain codes or the second set.
void DeckButton(DeckPort& deck, UINT nCommand, BOOL bExtended);
// A deck in STOP or winding is played and paused before a wheel step (waits bounded).
void WakeStoppedDeck(DeckPort& deck, BOOL bExtended);
// One wheel-jog step of a kind (0 frame, 1 slow, 2 normal, 3 fast).
void DeckJogStep(DeckPort& deck, BOOL bForward, int nKind, BOOL bExtended);
// The speed steps of jog mode, by the deck mode.
void JogModeStep(DeckPort& deck, BOOL bForward, BOOL bExtended);
// The pause that ends a wheel jog by the deck's direction (timer 3 and the right button).
void PauseDeckByDirection(DeckPort& deck, BOOL bExtended);

// The wheel jog with acceleration: steps within 50 ms run the deck at normal speed, within
// 100 ms slow (fast with Shift); the timer (250 ms) pauses the deck two turns after the last.
class WheelJog {
public:
    // One wheel or keyboard step. Keyboard steps ignore Shift and Ctrl.
    void Step(DeckPort& deck, BOOL bForward, BOOL bShift, BOOL bCtrl, BOOL bKeyboard, BOOL bExtended);
    // One turn of timer 3.
    void Timer(DeckPort& deck, BOOL bExtended);
    // The right button's pause.
    void Cancel(DeckPort& deck, BOOL bExtended);
    BOOL TimerRunning() const { return m_bTimer; }
    int State() const { return m_nState; }
    int Kind() const { return m_nKind; }

private:
    BOOL m_bTimer = FALSE;
    int m_nState = 0;
    int m_nKind = 0;
    DWORD m_dwLast = 0;
};

}  // namespace audiorec
