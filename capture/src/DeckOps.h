// Zun Video's deck operations without a window: the transport commands of the keys and the
// Deck Controller bar, the retrying sender and the waits for a transport state, frame stepping
// and jogging, the step timer, and the search for the end of a tape's recorded part.
//
// Everything reaches the deck through a CDeckPort, so the same rules run against the board's
// driver in the program and against a scripted deck on a manual clock in the tests.
#pragma once

#include <afxwin.h>

// The deck as the operations see it.
class CDeckPort {
public:
    virtual ~CDeckPort() = default;
    // One deck command code; FALSE while the driver does not take it.
    virtual BOOL Send(DWORD dwCode) = 0;
    // The transport state byte and the status byte's valid bit.
    virtual int Transport() = 0;
    virtual BOOL StatusValid() = 0;
    // The absolute track number (bits 1 to 23 of the mirror's word), 0x7FFFFF for none.
    virtual DWORD Track() = 0;
    // The tape frame of the mirror's timecode pack, -1 for none.
    virtual LONG SourceFrame() = 0;
    // Milliseconds of the clock the waits run on.
    virtual DWORD Now() = 0;
    // One turn of a wait: the window messages dispatched (wheel messages dropped), a moment
    // given to the deck.
    virtual void Pump() = 0;
    // The step timer (250 ms).
    virtual void StartStepTimer() = 0;
    virtual void KillStepTimer() = 0;
    // The user ends a long operation (Esc, the view's stop).
    virtual BOOL Cancelled() { return FALSE; }
};

namespace deck {

inline constexpr DWORD kNoTrack = 0x7FFFFF;
inline constexpr DWORD kCommandRetryMs = 10000;
inline constexpr DWORD kStateWaitMs = 20000;
inline constexpr DWORD kStatusWaitMs = 10000;
inline constexpr DWORD kStepRepeatMs = 250;

// Transport commands of the keys (F1-F12, Ctrl+F10) and the Deck Controller bar.
enum : UINT {
    kCmdStop = 32789,
    kCmdPlay = 32790,
    kCmdPause = 32791,
    kCmdRewind = 32792,
    kCmdPrevious = 32793,
    kCmdNext = 32794,
    kCmdForward = 32795,
    kCmdSlow5 = 32796,
    kCmdSlow10 = 32797,
    kCmdX2 = 32798,
    kCmdX20 = 32799,
    kCmdX1 = 32800,
    kCmdRecord = 32813,
};

// The code that a transport command sends through the DV controller, 0 for none.
DWORD ControllerCode(UINT nCommand);

// The codes of a deck step: type 0 one frame, 1 slow, 2 fast, 3 faster. Plain codes are sent one
// after the other; the controller set has one code for each. Returns the number of codes.
int StepCodes(BOOL bForward, int nType, BOOL bController, DWORD* pCodes);
// The codes of a jog speed change from a transport state (none for the states without one).
int JogCodes(int nState, BOOL bForward, BOOL bController, DWORD* pCodes);

// Whether a state moves the tape backward (review and the reverse speeds) or forward.
BOOL MovesBackward(int nState);
BOOL MovesForward(int nState);

// A frame count in the deck's track units by the source's format byte (its two top bits) and the
// board's standard; -1 gives 0x7FFFFF.
DWORD FrameToTrack(LONG nFrames, BYTE byFormat, BOOL bPal);

// The tape frame of the deck's four timecode words; any word 0xFFFF gives -1. The drop-frame
// count reads the skipped labels 0 and 1 of a minute as 2.
LONG TapeTimecodeFrames(WORD wHour, WORD wMinute, WORD wSecond, WORD wFrame, BOOL bPal, BOOL bDropFrame);

}  // namespace deck

// What a tape end search came to.
enum class TapeEndResult {
    kFound,        // paused on the first blank frame after the recorded part
    kNotConnected, // the deck never moved
    kEndNotFound,  // the deck stopped before the boundary
    kCancelled,    // the user ended it
    kFailed,       // a command or a state did not come
};

class CDeckOps {
public:
    CDeckOps(CDeckPort& port, BOOL bController) : m_Port(port), m_bController(bController) {}

    void SetController(BOOL bController) { m_bController = bController; }
    BOOL IsController() const { return m_bController; }

    // The code, tried again until the driver takes it or 10 s have passed.
    BOOL SendDeckCommand(DWORD dwCode);
    // The code, then up to 20 s until the status is valid and the state is reached, and with
    // settle until the position stands (still commands, 500 ms) or moves (more than 10 changes).
    BOOL DeckCommandWait(DWORD dwCode, int nState, BOOL bSettle);

    // One transport command of the keys and the bar.
    void TransportCommand(UINT nCommand);
    // One step action (the plain codes one after the other).
    void StepDeck(BOOL bForward, int nType);

    // A deck step request of the keys or the wheel. Shift and Ctrl count only off the keyboard.
    void RequestStep(BOOL bForward, BOOL bJogMode, BOOL bShift, BOOL bCtrl, BOOL bKeyboard);
    // The step timer's tick.
    void OnStepTimer();
    // Whether stepping repeats, and its end (the right button, Ctrl+Alt+Space): the deck is
    // paused by its direction and the timer killed.
    BOOL IsStepping() const { return m_nRepeat != 0; }
    void EndStepping();
    // The deck paused before the jog mode switches, unless it already stands paused.
    void PauseForJogMode();
    // Ctrl+Alt+F2: pause while the deck plays (PLAY or reverse x1), else play.
    void PlayPauseToggle();

    // The search for the end of the recorded part; the deck is left paused on the first blank
    // frame after it.
    TapeEndResult TapeEndSearch();

    int RepeatState() const { return m_nRepeat; }
    int StepType() const { return m_nStepType; }

private:
    BOOL WaitFor(DWORD dwMs);
    // Waits while the status is nState, at most dwMs.
    void WaitWhile(int nState, DWORD dwMs);
    template <class Pred>
    BOOL WaitUntil(Pred pred, DWORD dwMs);
    BOOL IsPaused() const;
    // The pause that keeps a direction: 138 forward, 142 backward (plain 5).
    void PauseToward(BOOL bBackward);
    void SendStepCodes(BOOL bForward, int nType);
    LONG Position();

    CDeckPort& m_Port;
    BOOL m_bController;
    // Deck stepping: 0 none, 1 waiting, 2 requested.
    int m_nRepeat = 0;
    int m_nStepType = 0;
    BOOL m_bTimer = FALSE;
    DWORD m_dwLastStep = 0;
};
