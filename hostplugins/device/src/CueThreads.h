// The two cue threads of the device control module: the goto that brings the deck to a frame
// and leaves it paused there, and the run from a pre-roll point that leaves the deck playing
// into the located frame.
#pragma once

#include "DeckAccess.h"

#include "AVIThread.h"

#include <SharedStateBlock.h>

#include <windows.h>

class CGotoThread {
public:
    CGotoThread();
    ~CGotoThread();
    CGotoThread(const CGotoThread&) = delete;
    CGotoThread& operator=(const CGotoThread&) = delete;

    // Starts the goto to the frame; FALSE while one runs. A deck already within the last
    // approach of the target (playing up to 45 frames before it) needs none: the goto ends at
    // once with success and no thread is made.
    BOOL Start(LONG nTarget);
    BOOL IsRunning() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nRunning), 0, 0) != 0; }
    // Sets the stop request and waits in 1 ms steps until the thread has ended.
    void Cancel();
    // 1 on the target, 0 failed (the deck was sent stop); -1 while it runs.
    LONG GetResult() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nResult), 0, 0); }
    // Deck commands one frame step needs, as the last calibration found (1 or 2).
    int GetStepCommands() const { return m_nStepCommands; }

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    LONG Run();
    BOOL Stopping() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nStop), 0, 0) != 0; }
    LONG Fail();
    BOOL Send(DWORD dwCode);
    BOOL SendSettle(DWORD dwCode);
    LONG ReadFrame(BOOL bWait) const;
    BYTE Mode() const { return deck::Transport(m_pMirror); }
    BOOL WaitPaused(DWORD dwMilliseconds);
    BOOL LocatePreroll();
    LONG StoppedApproach();
    BOOL Calibrate();
    // One step (the calibrated number of commands of the code) and the wait for the frame to
    // move; the frame after it (-1 none, the same frame when it did not move in time).
    BOOL Step(DWORD dwCode, int nCommands, LONG nBefore, LONG* pAfter);

    volatile LONG m_nRunning = 0;
    volatile LONG m_nStop = 0;
    volatile LONG m_nResult = 0;
    LONG m_nTarget = 0;
    deck::Rate m_Rate;
    BOOL m_bPackFirst = TRUE;
    int m_nStepCommands = 1;
    SharedStateBlock* m_pShared = nullptr;
    const BYTE* m_pMirror = nullptr;
    HANDLE m_hThread = nullptr;
};

// Runs the deck from the pre-roll point through the engine's cueing and watches it play until
// the target frame (or until it leaves play).
class CJumpThread : public CAVIThread {
    DECLARE_DYNCREATE(CJumpThread)
public:
    CJumpThread();

    BOOL StartJump(LONG nTarget, LONG nPreroll);
    BOOL IsJumpRunning() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nJumpRunning), 0, 0) != 0; }
    // Ends the run: the cueing is cut and the watch ends; waits until the thread has ended.
    void StopJump();
    // Whether the deck reached the target frame.
    BOOL Reached() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nReached), 0, 0) != 0; }

    BOOL InitInstance() override;

private:
    LONG m_nTarget = -1;
    LONG m_nPreroll = 0;
    volatile LONG m_nDone = 0;
    volatile LONG m_nJumpRunning = 0;
    volatile LONG m_nReached = 0;
};
