// The deck keys' decisions: which deck commands a key press, an auto-repeat of a held key, the
// jog switch, the halt key and the repeat timer send, from the deck's state byte and whether
// commands go through the board's DV controller. The view supplies the deck through DeckPort.
#pragma once

#include <windows.h>

#include <vector>

// What the deck keys need of the board and the window.
class DeckPort {
public:
    virtual ~DeckPort() = default;
    // The deck's state byte (0-23) of the DV status mirror.
    virtual int DeckState() = 0;
    // One deck command, tried again until it is taken or 10 s pass; FALSE when it never was.
    virtual BOOL Send(DWORD nCode) = 0;
    // The millisecond clock and one pass of the window's messages while a wait goes on.
    virtual DWORD Now() = 0;
    virtual void Idle() = 0;
    virtual BOOL IsShiftDown() = 0;
    virtual BOOL IsCtrlDown() = 0;
    virtual BOOL IsCaptureSetupOpen() { return FALSE; }
    virtual void StartRepeatTimer() {}
    virtual void StopRepeatTimer() {}
    virtual void RefreshStatus() {}
};

// The deck keys' state (all 0 at the start).
struct DeckKeys {
    static constexpr DWORD kWaitLimit = 10000;

    BOOL bController = FALSE;  // deck commands through the DV controller (adjustment 10)
    BOOL bJog = FALSE;         // 1: each press is one step; 0: the repeating scan
    BOOL bTimer = FALSE;       // the repeat timer runs
    int nRepeatState = 0;      // 0 first press handled, 2 repeating, 1 one quiet timer period
    int nLastType = 0;
    DWORD nLastKeyTime = 0;
    BOOL bKeyFlag = FALSE;     // a deck key command is being handled
    BOOL bPauseRequested = FALSE;

    // The commands of the jog table (state, direction 1 forward / 0 backward); empty where the
    // table sends nothing.
    static std::vector<DWORD> JogCommands(int nState, int nDirection, BOOL bController);
    // The commands of a step of that type (0-3).
    static std::vector<DWORD> StepCommands(int nDirection, int nType, BOOL bController);
    // The deck moves against a key of that direction.
    static BOOL MovesAgainst(int nState, int nDirection);
    // The command that brings a scanning deck to rest (0: none for that state).
    static DWORD RestCommand(int nState, BOOL bController);
    // Ctrl+Alt+F2.
    static DWORD PlayPauseCommand(int nState, BOOL bController);

    void Step(DeckPort& port, int nDirection);
    void SendStep(DeckPort& port, int nDirection, int nType);
    void ToggleJog(DeckPort& port);
    // The halt key, after the view has dealt with a shuttling engine; bJogActive as
    // IsDeckJogActive says.
    void Halt(DeckPort& port, BOOL bJogActive);
    // One tick of the repeat timer: a scan without key repeats for a whole period stops.
    void OnRepeatTimer(DeckPort& port);

private:
    static BOOL IsPaused(int nState) { return nState == 14 || nState == 10; }
    BOOL SendAll(DeckPort& port, const std::vector<DWORD>& codes);
    // Waits until the deck state is one of the two (b may equal a); FALSE after 10 s.
    BOOL WaitState(DeckPort& port, int a, int b);
    void StopTimer(DeckPort& port);
};
