/*
 * Turns key, bar and wheel requests into deck command codes and follows the deck's reported state
 * and position to see them take effect. Pure functions map a request and a transport state to
 * codes from either the plain set or the DV controller's set, and the class sends them through its
 * port with a retry. The waits poll the port and call Pump on each pass, so window messages are
 * handled while a wait runs. Frame stepping is shared between requests and timer ticks through the
 * repeat state, the step type and the timer flag. The tape end search builds on the waiting
 * sender: it settles the deck, crosses the boundary twice at falling speed, then steps to it.
 */
#include "DeckOps.h"

#include <TimeCode.h>

#include <kvtx32_dvstatus.h>

namespace deck {
namespace {

bool In(int v, std::initializer_list<int> set)
{
    for (int s : set)
        if (s == v)
            return true;
    return false;
}

// Writes the codes to p in sending order and returns their number. There is no bound check: the
// caller provides the room, and the longest lists in this code have two codes, which is why the
// callers hold arrays of two.
int Codes(DWORD* p, std::initializer_list<DWORD> codes)
{
    int n = 0;
    for (DWORD c : codes)
        p[n++] = c;
    return n;
}

}  // namespace

// An unknown command gives 0, which TransportCommand reads as nothing to send.
DWORD ControllerCode(UINT nCommand)
{
    switch (nCommand) {
    case kCmdStop: return 66;
    case kCmdPlay: return 70;
    case kCmdPause: return 69;
    case kCmdRewind: return 68;
    case kCmdForward: return 67;
    case kCmdPrevious: return 73;
    case kCmdNext: return 72;
    case kCmdSlow10: return 87;
    case kCmdSlow5: return 88;
    case kCmdX1: return 89;
    case kCmdX2: return 90;
    case kCmdX20: return 91;
    case kCmdRecord: return 71;
    default: return 0;
    }
}

// In a plain pair the first code sets the speed and the last one the direction, 8 forward and 9
// backward. Type 1 backward is 10 then 9 in plain codes, but the single code 148 on the
// controller. An unknown type returns 0 and leaves p untouched.
int StepCodes(BOOL bForward, int nType, BOOL bController, DWORD* p)
{
    switch (nType) {
    case 0:
        return bController ? Codes(p, {bForward ? 139u : 146u}) : Codes(p, {bForward ? 8u : 9u});
    case 1:
        return bController ? Codes(p, {bForward ? 140u : 148u}) : Codes(p, {10, bForward ? 8u : 9u});
    case 2:
        if (bController)
            return Codes(p, {bForward ? 135u : 149u});
        return bForward ? Codes(p, {4}) : Codes(p, {12, 9});
    case 3:
        return bController ? Codes(p, {bForward ? 145u : 151u}) : Codes(p, {14, bForward ? 8u : 9u});
    default:
        return 0;
    }
}

// The states form a ladder of speeds from fast backward to fast forward, and a request moves one
// rung. From state 16 a backward request gives 10 then 8, a slower forward speed, and a forward
// request gives 13 then 8, a faster one.
int JogCodes(int s, BOOL f, BOOL c, DWORD* p)
{
    if (In(s, {7, 16}))
        return f ? (c ? Codes(p, {141}) : Codes(p, {13, 8})) : (c ? Codes(p, {140}) : Codes(p, {10, 8}));
    // The top rung: a forward request has nowhere to go and returns 0, so the caller sends
    // nothing. States 9 and 23 are the bottom rung and do the same for a backward request.
    if (In(s, {8, 17}))
        return f ? 0 : (c ? Codes(p, {141}) : Codes(p, {13, 8}));
    if (In(s, {9, 23}))
        return !f ? 0 : (c ? Codes(p, {150}) : Codes(p, {13, 9}));
    if (In(s, {10, 11, 14, 18}))
        return f ? (c ? Codes(p, {143}) : Codes(p, {11, 8})) : (c ? Codes(p, {147}) : Codes(p, {11, 9}));
    switch (s) {
    case 12: return f ? (c ? Codes(p, {135}) : Codes(p, {4})) : (c ? Codes(p, {143}) : Codes(p, {11, 8}));
    case 13: return f ? (c ? Codes(p, {145}) : Codes(p, {14, 8})) : (c ? Codes(p, {135}) : Codes(p, {4}));
    case 15: return f ? (c ? Codes(p, {140}) : Codes(p, {10, 8})) : (c ? Codes(p, {138}) : Codes(p, {5, 8}));
    case 19: return f ? (c ? Codes(p, {142}) : Codes(p, {5})) : (c ? Codes(p, {148}) : Codes(p, {10, 9}));
    case 20: return f ? (c ? Codes(p, {147}) : Codes(p, {11, 9})) : (c ? Codes(p, {149}) : Codes(p, {12, 9}));
    case 21: return f ? (c ? Codes(p, {148}) : Codes(p, {10, 9})) : (c ? Codes(p, {150}) : Codes(p, {13, 9}));
    case 22: return f ? (c ? Codes(p, {149}) : Codes(p, {12, 9})) : (c ? Codes(p, {151}) : Codes(p, {14, 9}));
    default: return 0;
    }
}

// Some states, such as 10, 11, 14 and 18, are in neither this list nor the forward one. Callers
// must not take "not backward" to mean "forward".
BOOL MovesBackward(int s)
{
    return In(s, {9, 19, 20, 21, 23});
}

BOOL MovesForward(int s)
{
    return In(s, {7, 8, 12, 15, 16, 17});
}

DWORD FrameToTrack(LONG nFrames, BYTE byFormat, BOOL bPal)
{
    // The marker for no position has to be caught before the arithmetic, which would turn it into
    // a negative count and then a huge track number.
    if (nFrames == -1)
        return kNoTrack;
    // 64 bits, because the product with 108 below would pass the range of a LONG at about 19.9
    // million frames.
    const LONGLONG n = nFrames;
    LONGLONG units;
    switch (byFormat & 0xC0) {
    case 0x00: units = bPal ? n * 18 : n * 15; break;
    // 21.6 units a frame: the frame's first whole unit, so that the frame read back from it is
    // this frame and not the one before.
    case 0x40: units = bPal ? (n * 108 + 4) / 5 : n * 18; break;
    case 0x80: units = bPal ? n * 8 : n * 20 / 3; break;
    default: units = bPal ? n * 12 : n * 10; break;
    }
    return static_cast<DWORD>(units);
}

LONG TapeTimecodeFrames(WORD h, WORD m, WORD s, WORD f, BOOL bPal, BOOL bDropFrame)
{
    if (h == 0xFFFF || m == 0xFFFF || s == 0xFFFF || f == 0xFFFF)
        return -1;
    // Without dropped labels the count is plain: 01:00:00:00 in PAL is 3600 * 25 = 90000.
    if (bPal || !bDropFrame) {
        const LONGLONG fps = bPal ? 25 : 30;
        return static_cast<LONG>(((LONGLONG(h) * 60 + m) * 60 + s) * fps + f);
    }
    // Drop-frame leaves out two labels in each minute except every tenth, so ten minutes hold
    // 18000 - 18 = 17982 frames, and t is the minute within that block.
    const LONG t = m % 10;
    const LONG base = (LONG(h) * 6 + m / 10) * 17982 + t * 1800 + LONG(s) * 30;
    LONG frames = f;
    // Labels 0 and 1 do not exist at the start of these minutes. Read as 2, 00:01:00;00 gives 1800
    // - 2 + 2 = 1800, the frame right after 00:00:59;29, which is 1799.
    if (t != 0 && s == 0 && (f == 0 || f == 1))
        frames = 2;
    return base - 2 * t + frames;
}

}  // namespace deck

using deck::kNoTrack;

// ---- sending and waiting ----------------------------------------------------------------------

BOOL CDeckOps::SendDeckCommand(DWORD dwCode)
{
    // The elapsed time is an unsigned difference, here and in the other waits, so it stays right
    // when the millisecond clock wraps to zero.
    const DWORD start = m_Port.Now();
    for (;;) {
        // The send comes before the time check, so the code is tried at least once.
        if (m_Port.Send(dwCode))
            return TRUE;
        if (m_Port.Now() - start >= deck::kCommandRetryMs)
            return FALSE;
        m_Port.Pump();
    }
}

// The unit depends on the mode, timecode frames on the controller and track units otherwise, so
// results are only good for comparing with each other. A missing track becomes -1 to give both
// modes the same marker.
LONG CDeckOps::Position()
{
    if (m_bController)
        return m_Port.SourceFrame();
    const DWORD track = m_Port.Track();
    return track == kNoTrack ? -1 : static_cast<LONG>(track);
}

namespace {

// The state a deck reports after a frame step, where it stands as in a pause (none: -1).
int StepState(DWORD dwCode)
{
    // 139 and 146 are the controller's one-frame steps, the counterparts of plain 8 and 9 in
    // StepCodes.
    switch (dwCode) {
    case 8: case 139: return 11;
    case 9: case 146: return 18;
    default: return -1;
    }
}

}  // namespace

// FALSE stands for a refused code, a timeout and a cancel alike; a caller that needs the
// difference asks Cancelled afterwards, as TapeEndSearch does.
BOOL CDeckOps::DeckCommandWait(DWORD dwCode, int nState, BOOL bSettle)
{
    // Taken before the send, so sending, reaching the state and settling share one limit of 20 s.
    // If the driver takes the code only after 8 s, 12 s are left for the rest.
    const DWORD start = m_Port.Now();
    if (!SendDeckCommand(dwCode))
        return FALSE;
    auto timedOut = [&] { return m_Port.Now() - start >= deck::kStateWaitMs; };
    // A pause asked of a frame step is also reached in the step's own state.
    const int stepState = nState == dvstatus::kPaused || nState == dvstatus::kReversePause ? StepState(dwCode) : -1;
    auto reached = [&] {
        // Read once, so both comparisons judge the same state.
        const int t = m_Port.Transport();
        return m_Port.StatusValid() && (t == nState || (stepState >= 0 && t == stepState));
    };
    for (BOOL bFirst = TRUE; !reached(); bFirst = FALSE) {
        if (timedOut() || m_Port.Cancelled())
            return FALSE;
        // The plain codes are sent again on every pass until the deck is in the state, never
        // after: sent again once it is there, or while the position settles, a frame step
        // would move the tape once more.
        if (!m_bController && !bFirst)
            m_Port.Send(dwCode);
        m_Port.Pump();
    }
    if (!bSettle)
        return TRUE;
    // The still commands of both sets (the plain codes also reach a deck on the DV controller,
    // which the driver translates by the deck's state).
    static const DWORD kPlainStill[] = {2, 5, 8, 9};
    BOOL bStill = dvstatus::TapeStandsAfter(dwCode);
    for (DWORD c : kPlainStill)
        bStill = bStill || c == dwCode;
    LONG pos = Position();
    DWORD since = m_Port.Now();
    int changes = 0;
    for (;;) {
        if (timedOut() || m_Port.Cancelled())
            return FALSE;
        m_Port.Pump();
        const LONG now = Position();
        if (bStill) {
            // Each change restarts the 500 ms. A position of -1 is compared like any other value,
            // so a deck without a readable position also counts as standing once that lasts 500
            // ms.
            if (now != pos) {
                pos = now;
                since = m_Port.Now();
            } else if (m_Port.Now() - since >= 500) {
                return TRUE;
            }
        } else {
            // A lost position starts the count again, so dropouts do not pass for motion. After a
            // loss, readings 100, 101 and on to 110 make eleven changes, and the last of them ends
            // the wait.
            if (now == -1)
                changes = 0;
            else if (now != pos)
                ++changes;
            pos = now;
            if (changes > 10)
                return TRUE;
        }
    }
}

BOOL CDeckOps::WaitFor(DWORD dwMs)
{
    const DWORD start = m_Port.Now();
    while (m_Port.Now() - start < dwMs) {
        if (m_Port.Cancelled())
            return FALSE;
        m_Port.Pump();
    }
    // Asked once more after the loop, to catch a cancel that came during the last Pump or with a
    // wait of zero.
    return !m_Port.Cancelled();
}

// The outcome is dropped: after a timeout the caller goes on as if the state had changed.
void CDeckOps::WaitWhile(int nState, DWORD dwMs)
{
    WaitUntil([&] { return m_Port.Transport() != nState; }, dwMs);
}

// The condition is tested before the clock, so one that already holds returns TRUE without a Pump.
// Cancelled is not asked here.
template <class Pred>
BOOL CDeckOps::WaitUntil(Pred pred, DWORD dwMs)
{
    const DWORD start = m_Port.Now();
    while (!pred()) {
        if (m_Port.Now() - start >= dwMs)
            return FALSE;
        m_Port.Pump();
    }
    return TRUE;
}

BOOL CDeckOps::IsPaused() const
{
    const int s = m_Port.Transport();
    return s == dvstatus::kPaused || s == dvstatus::kReversePause;
}

void CDeckOps::PauseToward(BOOL bBackward)
{
    if (m_bController)
        SendDeckCommand(bBackward ? 142 : 138);
    else
        SendDeckCommand(5);
}

// ---- transport commands -----------------------------------------------------------------------

void CDeckOps::TransportCommand(UINT nCommand)
{
    using namespace deck;
    // On the controller one code carries the whole command, so the present state is not looked at.
    if (m_bController) {
        if (const DWORD code = ControllerCode(nCommand))
            SendDeckCommand(code);
        return;
    }
    // A snapshot for choosing the branch. The two lambdas below read the state anew at each call,
    // since they are polled while it changes.
    const int s = m_Port.Transport();
    auto backward = [&] { return In(m_Port.Transport(), {9, 14, 18, 19, 20, 21, 22, 23}); };
    auto forward = [&] { return In(m_Port.Transport(), {7, 8, 10, 11, 12, 13, 15, 16, 17}); };
    switch (nCommand) {
    case kCmdStop: SendDeckCommand(2); break;
    case kCmdPlay: SendDeckCommand(4); break;
    case kCmdPause: SendDeckCommand(5); break;
    case kCmdSlow10: SendDeckCommand(11); break;
    case kCmdSlow5: SendDeckCommand(10); break;
    case kCmdX1: SendDeckCommand(12); break;
    case kCmdX2: SendDeckCommand(13); break;
    case kCmdX20: SendDeckCommand(14); break;
    case kCmdRecord: SendDeckCommand(3); break;
    case kCmdRewind:
        if (In(s, {1, 2, 3, 5, 6})) {
            SendDeckCommand(7);
        } else if (s == 4) {
            SendDeckCommand(2);
        } else if (s == 9 || s == 23) {
            SendDeckCommand(4);
        } else if (s == 17) {
            SendDeckCommand(9);
        } else {
            if (s == 8) {
                // From state 8 one code 9 serves to leave that state, and the 9 below then starts
                // the backward motion.
                SendDeckCommand(9);
                WaitWhile(8, kStatusWaitMs);
            }
            // A fast backward search with picture.
            SendDeckCommand(9);
            // Code 14 carries no direction and speeds up whichever way the tape is moving, so the
            // deck must be going backward first. After ten seconds without that state it is sent
            // anyway.
            WaitUntil(backward, kStatusWaitMs);
            SendDeckCommand(14);
        }
        break;
    case kCmdForward:
        // The mirror of the rewind branch, with states 3 and 4, 8 and 9, and 17 and 23 changing
        // roles.
        if (In(s, {1, 2, 4, 5, 6})) {
            SendDeckCommand(6);
        } else if (s == 3) {
            SendDeckCommand(2);
        } else if (s == 8 || s == 17) {
            SendDeckCommand(4);
        } else if (s == 23) {
            SendDeckCommand(8);
        } else {
            if (s == 9) {
                SendDeckCommand(8);
                WaitWhile(9, kStatusWaitMs);
            }
            SendDeckCommand(8);
            WaitUntil(forward, kStatusWaitMs);
            SendDeckCommand(14);
        }
        break;
    case kCmdPrevious:
        if (s == 8) {
            SendDeckCommand(9);
            WaitWhile(8, kStatusWaitMs);
        }
        SendDeckCommand(9);
        break;
    case kCmdNext:
        if (s == 7)
            break;
        if (s == 21) {
            SendDeckCommand(4);
            break;
        }
        if (s == 9) {
            SendDeckCommand(8);
            WaitWhile(9, kStatusWaitMs);
        }
        SendDeckCommand(8);
        break;
    default:
        break;
    }
}

void CDeckOps::StepDeck(BOOL bForward, int nType)
{
    DWORD codes[2];
    const int n = deck::StepCodes(bForward, nType, m_bController, codes);
    for (int i = 0; i < n; ++i)
        SendDeckCommand(codes[i]);
}

void CDeckOps::SendStepCodes(BOOL bForward, int nType)
{
    // Remembered so that RequestStep can tell whether a repeated request asks for another speed
    // than the one running.
    m_nStepType = nType;
    StepDeck(bForward, nType);
}

// ---- stepping ---------------------------------------------------------------------------------

void CDeckOps::RequestStep(BOOL bForward, BOOL bJogMode, BOOL bShift, BOOL bCtrl, BOOL bKeyboard)
{
    auto pausedState = [&] { return IsPaused(); };
    // 1. No steps while ejected or recording; from a standing or winding tape the deck is paused
    // first. Every wait is bounded as the command waits are: a deck that never reports the state
    // leaves the request unanswered.
    int s = m_Port.Transport();
    if (s == dvstatus::kEject || s == dvstatus::kRecord || s == dvstatus::kRecordPause)
        return;
    // The controller takes a pause directly, the backward one from state 4. Plain codes go through
    // play to pause, and each state is awaited before the next code.
    if (s == dvstatus::kStopped || s == 3 || s == 4) {
        if (m_bController) {
            SendDeckCommand(s == 4 ? 142 : 138);
        } else {
            if (!SendDeckCommand(4) ||
                !WaitUntil([&] { return m_Port.Transport() == dvstatus::kPlaying; }, deck::kStateWaitMs))
                return;
            if (!SendDeckCommand(5) || !WaitUntil(pausedState, deck::kStateWaitMs))
                return;
        }
    }
    // 3. Deck jog mode: a speed change by the present state.
    if (bJogMode) {
        DWORD codes[2];
        // The state is read again, because the pause above may have changed it since s was taken.
        const int n = deck::JogCodes(m_Port.Transport(), bForward, m_bController, codes);
        for (int i = 0; i < n; ++i)
            SendDeckCommand(codes[i]);
        return;
    }
    // 2. The repeating steps.
    const BOOL shift = bShift && !bKeyboard;
    const BOOL ctrl = bCtrl && !bKeyboard;
    const DWORD now = m_Port.Now();
    // The first request of a run makes a single frame step and starts the timer. The repeat state
    // stays 0, so a lone key press moves one frame and the next tick only kills the timer.
    if (!m_bTimer) {
        if (!IsPaused()) {
            if (m_bController)
                SendDeckCommand(138);
            else if (!SendDeckCommand(5) || !WaitUntil(pausedState, deck::kStateWaitMs))
                return;
        }
        StepDeck(bForward, 0);
        m_Port.StartStepTimer();
        m_bTimer = TRUE;
        m_nRepeat = 0;
        m_nStepType = 0;
        m_dwLastStep = now;
        return;
    }
    // The gap between requests tells a held key or quick wheel from single presses.
    const DWORD since = now - m_dwLastStep;
    m_dwLastStep = now;
    s = m_Port.Transport();
    if (m_nRepeat != 0) {
        // A request against the motion only pauses the deck, facing the requested way, and ends
        // the run. The next request starts over with one frame step.
        if (bForward ? deck::MovesBackward(s) : deck::MovesForward(s)) {
            PauseToward(!bForward);
            m_nRepeat = 0;
            m_Port.KillStepTimer();
            m_bTimer = FALSE;
            return;
        }
        // Marks the run as alive for the timer. With at most one modifier held, codes are sent
        // only when the speed changes, so a held key does not flood the deck.
        m_nRepeat = 2;
        if (shift && m_nStepType != 3)
            SendStepCodes(bForward, 3);
        else if (ctrl && m_nStepType != 1)
            SendStepCodes(bForward, 1);
        else if (m_nStepType != 2 && !shift && !ctrl)
            SendStepCodes(bForward, 2);
        return;
    }
    m_nRepeat = 2;
    // Without modifiers a gap of 40 ms starts the fast speed, 80 ms the slow one, and 180 ms gives
    // one more single frame. Shift within 100 ms picks type 3, and Ctrl alone picks type 1 at any
    // gap.
    if (since <= 50 && !shift && !ctrl) {
        SendStepCodes(bForward, 2);
    } else if (since <= 100) {
        SendStepCodes(bForward, shift ? 3 : 1);
    } else if (ctrl) {
        SendStepCodes(bForward, 1);
    } else {
        SendStepCodes(bForward, 0);
        // A single frame is no run, so the timer must find nothing to pause.
        m_nRepeat = 0;
    }
}

// Counts a run down. A request sets 2, the next tick makes it 1, the second pauses the deck and
// the third kills the timer, so the pause comes some 250 to 500 ms after the last request. A
// request in between sets 2 again.
void CDeckOps::OnStepTimer()
{
    if (m_nRepeat == 2) {
        m_nRepeat = 1;
    } else if (m_nRepeat == 1) {
        // No request since the last tick: stepping ends.
        PauseToward(deck::MovesBackward(m_Port.Transport()));
        m_nRepeat = 0;
    } else {
        m_Port.KillStepTimer();
        m_bTimer = FALSE;
    }
}

void CDeckOps::EndStepping()
{
    const int s = m_Port.Transport();
    // The plain pause is sent whatever the state. On the controller a deck in neither direction
    // list gets no code, but the run and its timer end all the same.
    if (!m_bController)
        SendDeckCommand(5);
    else if (deck::MovesForward(s))
        SendDeckCommand(138);
    else if (deck::MovesBackward(s))
        SendDeckCommand(142);
    m_nRepeat = 0;
    m_Port.KillStepTimer();
    m_bTimer = FALSE;
}

// Sends the pause without waiting for the deck to report it.
void CDeckOps::PauseForJogMode()
{
    const int s = m_Port.Transport();
    if (s == dvstatus::kPaused || s == dvstatus::kReversePause)
        return;
    if (m_bController)
        SendDeckCommand(s == 4 ? 142 : 138);
    else
        SendDeckCommand(5);
}

void CDeckOps::PlayPauseToggle()
{
    const int s = m_Port.Transport();
    if (s == dvstatus::kPlaying || s == 21)
        SendDeckCommand(m_bController ? 69 : 5);
    else
        SendDeckCommand(m_bController ? 70 : 4);
}

// ---- tape end search --------------------------------------------------------------------------

TapeEndResult CDeckOps::TapeEndSearch()
{
    // Having no track number is what counts as blank tape throughout the search.
    auto blank = [&] { return m_Port.Track() == kNoTrack; };
    // 1, 2. Into play, paused, and time for the deck to settle.
    const int s = m_Port.Transport();
    // Any state other than play or pause is first brought to a settled stop, so that the play
    // below starts from a known state.
    if (s != dvstatus::kPlaying && s != dvstatus::kPaused && s != dvstatus::kReversePause) {
        if (!DeckCommandWait(2, dvstatus::kStopped, TRUE))
            return m_Port.Cancelled() ? TapeEndResult::kCancelled : TapeEndResult::kFailed;
    }
    if (m_Port.Cancelled())
        return TapeEndResult::kCancelled;
    if (!DeckCommandWait(4, dvstatus::kPlaying, FALSE) || !DeckCommandWait(5, dvstatus::kPaused, TRUE))
        return m_Port.Cancelled() ? TapeEndResult::kCancelled : TapeEndResult::kFailed;
    if (!WaitFor(7000))
        return TapeEndResult::kCancelled;

    // 3. A coarse pass, then a fine one, each toward the boundary from where the tape stands.
    BOOL bBackward = FALSE;
    for (int pass = 1; pass <= 2; ++pass) {
        // Each pass chooses its own direction. Starting on recorded tape, pass 1 runs forward with
        // 14 (state 17) into the blank part; pass 2 then finds blank and runs backward with 10
        // (state 20) until a track shows again.
        bBackward = blank();
        // The speed codes 14 and 10 carry no direction, so a one-frame step is sent first to set
        // it.
        const DWORD step = bBackward ? 9 : 8;
        const int pauseState = bBackward ? dvstatus::kReversePause : dvstatus::kPaused;
        const DWORD speed = pass == 1 ? 14 : 10;
        const int speedState = bBackward ? (pass == 1 ? 23 : 20) : (pass == 1 ? 17 : 12);
        // a.
        if (!DeckCommandWait(step, pauseState, TRUE))
            return m_Port.Cancelled() ? TapeEndResult::kCancelled : TapeEndResult::kFailed;
        if (!WaitFor(1000))
            return TapeEndResult::kCancelled;
        // b. The speed command until the deck runs at it and the tape moves.
        BOOL bMoved = FALSE;
        DWORD last = m_Port.Track();
        int changes = 0;
        const DWORD start = m_Port.Now();
        while (!bMoved && m_Port.Now() - start < 10000) {
            if (m_Port.Cancelled())
                return TapeEndResult::kCancelled;
            m_Port.Send(speed);
            // A moment for the deck to answer before the command goes again.
            const DWORD turn = m_Port.Now();
            while (m_Port.Now() - turn < 100) {
                m_Port.Pump();
                const DWORD track = m_Port.Track();
                if (track != last) {
                    ++changes;
                    last = track;
                }
                const int st = m_Port.Transport();
                if (st == speedState || (bBackward && st == 9) || (!bBackward && st == 8)) {
                    // Going forward over recorded tape, more than three track changes must prove
                    // motion. Blank tape has no numbers to count, and going backward the state
                    // alone is enough.
                    if (track == kNoTrack || bBackward || changes > 3) {
                        bMoved = TRUE;
                        break;
                    }
                }
                if (m_Port.Cancelled())
                    return TapeEndResult::kCancelled;
            }
        }
        // c.
        if (!bMoved)
            return TapeEndResult::kNotConnected;
        // d. To the boundary: blank (held 500 ms) going forward, recorded going backward.
        DWORD blankSince = 0;
        // A separate flag, because 0 is a possible clock value and cannot mean "not seen" in
        // blankSince.
        BOOL bBlankSeen = FALSE;
        // This loop has no time limit, since the boundary may be far away: it ends there, when the
        // deck stops, or on a cancel.
        for (;;) {
            if (m_Port.Cancelled())
                return TapeEndResult::kCancelled;
            if (m_Port.Transport() == dvstatus::kStopped)
                return TapeEndResult::kEndNotFound;
            if (bBackward) {
                if (!blank())
                    break;
            } else if (blank()) {
                if (!bBlankSeen) {
                    bBlankSeen = TRUE;
                    blankSince = m_Port.Now();
                } else if (m_Port.Now() - blankSince >= 500) {
                    break;
                }
            } else {
                // A track number ends the blank stretch, so a short dropout inside the recording
                // is not taken for its end.
                bBlankSeen = FALSE;
            }
            m_Port.Pump();
        }
        // e.
        if (!DeckCommandWait(5, pauseState, TRUE))
            return m_Port.Cancelled() ? TapeEndResult::kCancelled : TapeEndResult::kFailed;
    }

    // 4. Frame by frame back over the boundary, to the first blank frame after the recording.
    const DWORD step = bBackward ? 8 : 9;
    // bBackward still holds the direction of pass 2, and the steps go the other way. After a
    // backward pass the deck stands on the recording and steps forward to the first blank frame;
    // after a forward pass it steps back to the last recorded one.
    const int pauseState = bBackward ? dvstatus::kPaused : dvstatus::kReversePause;
    // With a second of waiting after each step, the cap of 30000 steps is over eight hours.
    for (int n = 0; n < 30000; ++n) {
        if (bBackward ? blank() : !blank())
            break;
        // No settling is asked for, as the second of waiting gives the track number time to follow
        // the step.
        if (!DeckCommandWait(step, pauseState, FALSE) || !WaitFor(1000))
            return m_Port.Cancelled() ? TapeEndResult::kCancelled : TapeEndResult::kFailed;
    }
    // The loop also ends when its steps run out, so the boundary is checked once more.
    if (bBackward ? !blank() : blank())
        return TapeEndResult::kEndNotFound;
    // Stepping back ended on the last recorded frame, so one step forward puts the deck on the
    // first blank one.
    if (!bBackward && !DeckCommandWait(8, dvstatus::kPaused, TRUE))
        return m_Port.Cancelled() ? TapeEndResult::kCancelled : TapeEndResult::kFailed;
    return TapeEndResult::kFound;
}
