// Board connections: VPOpen and VPClose, counted system-wide in control word 0xC020, the
// first-connection set-up with the interrupt test, and the second counted pair KvtInitialize /
// KvtTerminate.
#include "board.h"

#include <mmsystem.h>

namespace kvtx {
namespace {

constexpr UINT kStop = MB_OK | MB_ICONSTOP;

void FirstConnectionSetUp()
{
    uint32_t remembered = GetControl(kInputChannel);
    SetControl(kBoardRoute, 0xFFFF);
    SetControl(kInputChannel, 0xFFFF);
    SetControl(kOverlayRoute, 0xFFFF);
    SetControl(kAudioRouteClass, 1);
    // No deck remote has answered yet: until the interrupt thread polls one, no deck is there.
    for (uint32_t word : {kRemoteStatus, kRemoteTimecode, kRemoteUserBits})
        SetControl(word, 0xFFFFFFFF);
    WriteReg(kRegIer, 0x08000000);
    // A program is only ever replaced after it acknowledged its end.
    SignalledStopRpsTask0();
    StartIdleProgram();
    if (Proc().pal) {
        KvtSetInputChannel(0);
        BusyWait(40);
    }
    KvtSetInputChannel(remembered);
}

// One second of interrupts: too few means the board's interrupts do not arrive, a second that
// passes far too fast or too slow means the timer is broken. Either is recorded in the driver's
// "Status", which makes the next load of the library show the message and refuse the board; a
// test that passes takes the record back.
bool InterruptTest()
{
    uint32_t threshold = Proc().pal ? 20 : 25;
    uint32_t first = KvtGetInterruptCounter();
    DWORD start = timeGetTime();
    DWORD elapsed = 0;
    uint32_t count = 0;
    for (;;) {
        elapsed = timeGetTime() - start;
        count = KvtGetInterruptCounter() - first;
        if (elapsed >= 1000 || count > threshold)
            break;
        Sleep(0);
    }
    DWORD failure = 0;
    if (elapsed < 500 || elapsed > 2000)
        failure = kStatusTimerTest;
    else if (count < threshold)
        failure = kStatusInterruptTest;
    if (!failure) {
        // A board whose interrupts work again is no longer refused for an earlier failure.
        ClearInterruptTestStatus();
        return true;
    }
    if (BoardGone()) {
        // The board went away during the test (its kernel driver ended): the interrupts stopped
        // with it. That says nothing of the board's interrupt line, so nothing is recorded
        // against the board, and the message says the board could not be reached.
        BoardMessage(StartupMessageText(kStatusNoAccess), kStop, GetActiveWindow());
        return false;
    }
    BoardMessage(StartupMessageText(failure), kStop, GetActiveWindow());
    WriteRegistryDword(kDriverParametersKey, "Status", failure);
    return false;
}

}  // namespace

}  // namespace kvtx

using namespace kvtx;

extern "C" {

BOOL WINAPI VPOpen(DWORD showSplash)
{
    // A board that went away (its daemon ended or hung) is reached again through a new open of
    // the kernel driver, which finds or starts a daemon that is there.
    if (HasBoard() && BoardGone() && !ReopenKernelDriver())
        return FALSE;
    if (!HasBoard())
        return FALSE;
    // The board-up flag is read, brought up and set with the board mutex held (the bring-up
    // takes it again, it nests): otherwise an open that found the mutex taken could mark down a
    // board that another open had just brought up, and the next open would bring it up a second
    // time over the open connections.
    if (!TryLockBoardBriefly())
        return FALSE;
    BoardSharedData& s = Shared();
    // A board whose FPGA was never configured is a new one (its kernel driver started again
    // since the bring-up the record remembers): it is brought up again.
    if (s.boardUp && GetControl(kFpgaConfigured) == 0) {
        s.boardUp = 0;
        s.bringUpCount = 0;
    }
    if (!s.boardUp) {
        s.boardUp = BringUpBoard(showSplash) ? 1 : 0;
        if (!s.boardUp) {
            UnlockBoard();
            return FALSE;
        }
        SetControl(kOpenCount, 0);
    }
    if (GetControl(kOpenCount) == 0)
        FirstConnectionSetUp();
    ReclaimAbandonedState();
    Control(kOpenCount).fetch_add(1);
    if (!s.irqTestPending) {
        UnlockBoard();
        return TRUE;
    }
    bool passed = InterruptTest();
    UnlockBoard();
    if (passed)
        return TRUE;
    // The caller holds no connection after a failure: the one counted above is closed again, and
    // with it the board when it was the only one.
    VPClose();
    return FALSE;
}

BOOL WINAPI VPClose(void)
{
    // A board that has gone took its connections with it; the shared record speaks of the board
    // that is there now, which this close must not take down.
    if (!HasBoard() || BoardGone())
        return FALSE;
    if (ThisProcessRunsInterruptThread())
        StopInterruptThread();
    if (!LockBoardToClose()) {
        // The caller gives its connection up all the same: a count that nobody holds would keep
        // the board from ever being taken down. The last one stays up until the next open.
        std::atomic_ref<uint32_t> count = Control(kOpenCount);
        uint32_t current = count.load();
        while (current != 0 && !count.compare_exchange_weak(current, current - 1)) {
        }
        return FALSE;
    }
    uint32_t open = GetControl(kOpenCount);
    if (open == 0) {
        // Nothing is open: a count below zero would make the next VPOpen skip its set-up.
        return UnlockBoard();
    }
    SetControl(kOpenCount, --open);
    if (open != 0)
        return UnlockBoard();
    // The last connection stops and takes down the board before it lets the mutex go: an open in
    // between would get a connection to a board that is then stopped under it.
    WriteReg(kRegIer, 0);
    StopBoardActivity();
    SetControl(kTransferMode, 0xFFFFFFFF);
    SetControl(kDriverState, 0);
    SetControl(kQueuedDeckCommand, 0);
    BoardSharedData& s = Shared();
    if (s.boardUp) {
        TakeDownBoard();
        s.boardUp = 0;
    }
    return UnlockBoard();
}

BOOL WINAPI KvtInitialize(void)
{
    if (!HasBoard())
        return FALSE;
    if (Control(kInitializeCount).fetch_add(1) != 0)
        return TRUE;
    if (VPOpen(0))
        return TRUE;
    // Counted only when the board was opened, so that the next call opens it again.
    Control(kInitializeCount).fetch_sub(1);
    return FALSE;
}

BOOL WINAPI KvtTerminate(void)
{
    if (!HasBoard())
        return FALSE;
    std::atomic_ref<uint32_t> count = Control(kInitializeCount);
    uint32_t current = count.load();
    do {
        if (current == 0)
            return FALSE;
    } while (!count.compare_exchange_weak(current, current - 1));
    if (current == 1)
        VPClose();
    return TRUE;
}

DWORD WINAPI KvtGetVersion(void)
{
    return Shared().boardRevision;
}

}  // extern "C"
