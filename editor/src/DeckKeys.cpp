/*
 * Turns key presses into numbered deck commands, chosen by the deck's state byte and by whether
 * the controller is used. Step handles presses and auto-repeats. In jog mode each press looks up
 * the table on its own; otherwise the first press steps one frame and starts a timer, and repeats
 * turn the step into a scan. Step and OnRepeatTimer share nRepeatState: repeats raise it to 2,
 * ticks lower it, and a scan whose key has gone quiet is brought to rest. The static functions
 * only choose codes; the others send them through the DeckPort.
 */
#include "DeckKeys.h"

namespace {

struct JogRow {
    // A row may use all four places, as {10, 11, 14, 18} does, and then has no closing 0; the
    // array's length ends the search.
    int states[4];  // 0-terminated
    DWORD fwdFlag;
    DWORD fwd[2];
    DWORD backFlag;
    DWORD back[2];
};

// Per deck state: forward with the controller, forward without it (up to two commands),
// backward with it, backward without it; 0 sends nothing.
const JogRow kJog[] = {
    {{7, 16}, 141, {13, 8}, 140, {10, 8}},
    {{8, 17}, 0, {0, 0}, 141, {13, 8}},
    {{9, 23}, 150, {13, 9}, 0, {0, 0}},
    {{10, 11, 14, 18}, 143, {11, 8}, 147, {11, 9}},
    {{12}, 135, {4, 0}, 143, {11, 8}},
    {{13}, 145, {14, 8}, 135, {4, 0}},
    {{15}, 140, {10, 8}, 138, {5, 8}},
    {{19}, 142, {5, 0}, 148, {10, 9}},
    {{20}, 147, {11, 9}, 149, {12, 9}},
    {{21}, 148, {10, 9}, 150, {13, 9}},
    {{22}, 149, {12, 9}, 151, {14, 9}},
};

// Drops the zero filler: {4, 0} gives one command, {13, 8} gives two in that order.
std::vector<DWORD> Codes(const DWORD (&c)[2])
{
    std::vector<DWORD> out;
    for (DWORD v : c)
        if (v != 0)
            out.push_back(v);
    return out;
}

BOOL OneOf(int n, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == n)
            return TRUE;
    return FALSE;
}

}  // namespace

std::vector<DWORD> DeckKeys::JogCommands(int nState, int nDirection, BOOL bController)
{
    for (const JogRow& row : kJog)
        for (int s : row.states) {
            // Because 0 ends a row before it is compared, deck state 0 matches no row and sends
            // nothing.
            if (s == 0)
                break;
            if (s != nState)
                continue;
            // For state 14 and a forward key this gives 143 with the controller, and 11 then 8
            // without it.
            if (nDirection != 0)
                return bController ? (row.fwdFlag ? std::vector<DWORD>{row.fwdFlag} : std::vector<DWORD>{})
                                   : Codes(row.fwd);
            return bController ? (row.backFlag ? std::vector<DWORD>{row.backFlag} : std::vector<DWORD>{})
                               : Codes(row.back);
        }
    return {};
}

std::vector<DWORD> DeckKeys::StepCommands(int nDirection, int nType, BOOL bController)
{
    // Both tables are indexed by step type, then direction with backward first. Type 2 forward is
    // 135 with the controller and 4 without; type 2 backward is 149, or 12 then 9.
    static const DWORD kFlag[4][2] = {{146, 139}, {148, 140}, {149, 135}, {151, 145}};
    static const DWORD kPlain[4][2][2] = {
        {{9, 0}, {8, 0}}, {{10, 9}, {10, 8}}, {{12, 9}, {4, 0}}, {{14, 9}, {14, 8}}};
    if (nType < 0 || nType > 3)
        return {};
    const int d = nDirection != 0 ? 1 : 0;
    if (bController)
        return {kFlag[nType][d]};
    return Codes(kPlain[nType][d]);
}

BOOL DeckKeys::MovesAgainst(int nState, int nDirection)
{
    return nDirection != 0 ? OneOf(nState, {9, 19, 20, 21, 23}) : OneOf(nState, {7, 8, 12, 15, 16, 17});
}

DWORD DeckKeys::RestCommand(int nState, BOOL bController)
{
    if (!bController)
        return 5;
    // The two state sets are those of MovesAgainst and must stay in step with it: the first runs
    // against a backward key, the second against a forward key.
    if (OneOf(nState, {7, 8, 12, 15, 16, 17}))
        return 138;
    if (OneOf(nState, {9, 19, 20, 21, 23}))
        return 142;
    return 0;
}

DWORD DeckKeys::PlayPauseCommand(int nState, BOOL bController)
{
    if (nState == 7 || nState == 21)
        return bController ? 69 : 5;
    return bController ? 70 : 4;
}

BOOL DeckKeys::SendAll(DeckPort& port, const std::vector<DWORD>& codes)
{
    // Stops at the first refused command, so the second code of a pair never goes out without the
    // first.
    for (DWORD c : codes)
        if (!port.Send(c))
            return FALSE;
    return TRUE;
}

BOOL DeckKeys::WaitState(DeckPort& port, int a, int b)
{
    // A deck that never gets there must not hold the window: the wait ends as a refused
    // command does.
    const DWORD start = port.Now();
    for (;;) {
        const int s = port.DeckState();
        if (s == a || s == b)
            return TRUE;
        // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
        // 0x100 is 512 ms.
        if (port.Now() - start >= kWaitLimit)
            return FALSE;
        port.Idle();
    }
}

void DeckKeys::StopTimer(DeckPort& port)
{
    if (bTimer)
        port.StopRepeatTimer();
    bTimer = FALSE;
}

void DeckKeys::Step(DeckPort& port, int nDirection)
{
    if (port.IsCaptureSetupOpen())
        return;
    int state = port.DeckState();
    if (state == 1 || state == 5 || state == 6)
        return;
    if (state >= 2 && state <= 4) {
        // Stopped or winding: into play, then pause, before the step.
        // A command the deck never took ends the step: no state will follow from it.
        if (bController) {
            if (!port.Send(state == 4 ? 142 : 138))
                return;
        } else {
            if (!port.Send(4) || !WaitState(port, 7, 7))
                return;
            if (!port.Send(5) || !WaitState(port, 14, 10))
                return;
        }
        // The commands above may have changed the state, and both the jog table and the pause test
        // need the present one.
        state = port.DeckState();
    }
    if (bJog) {
        SendAll(port, JogCommands(state, nDirection, bController));
        return;
    }
    if (!bTimer) {
        // A new press: pause, one frame, then the repeat timer watches the held key.
        if (!IsPaused(state)) {
            if (bController) {
                if (!port.Send(138))
                    return;
            } else if (!port.Send(5) || !WaitState(port, 14, 10)) {
                return;
            }
        }
        SendStep(port, nDirection, 0);
        port.StartRepeatTimer();
        bTimer = TRUE;
        // With 0 here, a tick that comes before any auto-repeat just stops the timer and sends no
        // command, so a short tap stays a single step.
        nRepeatState = 0;
        nLastType = 0;
        nLastKeyTime = port.Now();
        return;
    }
    // An auto-repeat of the held key.
    const DWORD now = port.Now();
    const DWORD elapsed = now - nLastKeyTime;
    nLastKeyTime = now;
    const BOOL shift = port.IsShiftDown(), ctrl = port.IsCtrlDown();
    // The first repeat, or one after a quiet tick, picks the type from the gap since the last key.
    // Without modifiers, 33 ms gives 2, 60 ms gives 1 and 120 ms gives 0. At 33 ms Shift gives 3
    // and Ctrl gives 1, unless bKeyFlag is set, which gives 2.
    if (nRepeatState != 2) {
        nRepeatState = 2;
        int type;
        if (elapsed < 50 && ((!shift && !ctrl) || bKeyFlag)) {
            type = 2;
        } else if (elapsed < 100) {
            type = shift ? 3 : 1;
        } else {
            type = (ctrl && !bKeyFlag) ? 1 : 0;
            // Repeats this slow count as single steps: the state goes back to 0, so the next tick
            // ends the timer without a rest command.
            nRepeatState = 0;
        }
        SendStep(port, nDirection, type);
        nLastType = type;
        return;
    }
    // The deck still runs the other way, so it is halted first; with the timer stopped, the next
    // repeat counts as a new press.
    if (MovesAgainst(state, nDirection)) {
        port.Send(bController ? (nDirection != 0 ? 138 : 142) : 5);
        StopTimer(port);
        return;
    }
    int type = 2;
    // Sends only when the speed has to change. Type 2 with no modifier held returns without a
    // command; pressing Shift moves it to 3, and releasing Shift moves it back to 2.
    if (nLastType == 2 || ((shift || ctrl) && !bKeyFlag)) {
        if (shift && nLastType != 3)
            type = 3;
        else if (!ctrl || bKeyFlag || nLastType == 1)
            return;
        else
            type = 1;
    }
    SendStep(port, nDirection, type);
    nLastType = type;
}

void DeckKeys::SendStep(DeckPort& port, int nDirection, int nType)
{
    SendAll(port, StepCommands(nDirection, nType, bController));
}

void DeckKeys::ToggleJog(DeckPort& port)
{
    if (port.IsCaptureSetupOpen())
        return;
    if (bJog) {
        // Leaving jog mode pauses a deck that is still moving; entering it sends nothing.
        const int state = port.DeckState();
        if (!IsPaused(state))
            port.Send(bController ? (state == 4 ? 142 : 138) : 5);
    }
    bJog = !bJog;
    port.RefreshStatus();
}

void DeckKeys::Halt(DeckPort& port, BOOL bJogActive)
{
    const int state = port.DeckState();
    if (bJogActive) {
        if (!IsPaused(state)) {
            // In jog the code is 5 with or without the controller.
            port.Send(5);
            bPauseRequested = TRUE;
        }
        return;
    }
    if (!bTimer)
        return;
    if (DWORD code = RestCommand(state, bController))
        port.Send(code);
    nRepeatState = 0;
    StopTimer(port);
}

void DeckKeys::OnRepeatTimer(DeckPort& port)
{
    // A held key lifts the state back to 2 between ticks. Once it is released, one tick makes 2
    // into 1 and the next sends the rest command, so the scan ends one to two periods after the
    // last repeat.
    if (nRepeatState == 2) {
        nRepeatState = 1;
    } else if (nRepeatState == 1) {
        if (DWORD code = RestCommand(port.DeckState(), bController))
            port.Send(code);
        nRepeatState = 0;
    }
    if (nRepeatState == 0)
        StopTimer(port);
}
