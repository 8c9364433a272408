// The interrupt thread and the callback window. At most one interrupt thread runs in the system:
// its run flag, thread id and posting window live in the shared record, so any process can stop
// it; the thread ends after the wait for the interrupt in progress.
#include "board.h"

#include <kvtxkrnl/kvtxkrnl.h>

namespace kvtx {
namespace {

std::atomic_ref<HANDLE> LocalThread()
{
    return std::atomic_ref<HANDLE>(Proc().interruptThread);
}

// The id of the thread whose handle this process keeps.
std::atomic<uint32_t> g_localThreadId{0};

uint32_t Handle32(HANDLE h)
{
    uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
    return v ? v : 1;
}

// The thread keeps running while the run flag is set and the shared record names it, so that a
// thread whose stop timed out does not go on beside its successor.
bool StillWanted(uint32_t self)
{
    BoardSharedData& s = Shared();
    return SharedWord(s.interruptRun).load() && SharedWord(s.interruptThreadId).load() == self;
}

std::atomic_ref<uint32_t> ThreadStarted()
{
    return std::atomic_ref<uint32_t>(Proc().interruptThreadStarted);
}

DWORD WINAPI InterruptThread(LPVOID)
{
    BoardSharedData& s = Shared();
    ProcessState& p = Proc();
    uint32_t self = GetCurrentThreadId();
    ThreadStarted().store(1);
    DeckThreadStarted();
    DWORD returned = 0;
    while (StillWanted(self) &&
           DeviceIoControl(p.device, KVTX_IOCTL_WAIT_INTERRUPT, nullptr, 0, nullptr, 0, &returned, nullptr)) {
        uint32_t window = SharedWord(s.postingWindow).load();
        if (window && StillWanted(self))
            PostMessageA(reinterpret_cast<HWND>(uintptr_t(window)), WM_COMMAND, ID_BOARD_INTERRUPT,
                         static_cast<LPARAM>(KvtGetInterruptCounter()));
        DeckAfterInterrupt();
    }
    DeckThreadEnding();
    uint32_t expected = self;
    if (SharedWord(s.interruptThreadId).compare_exchange_strong(expected, 0))
        SharedWord(s.interruptThread).store(0);
    // The last touch of the library's state: a detaching process waits for it.
    if (HANDLE mine = LocalThread().exchange(nullptr))
        CloseHandle(mine);
    return 0;
}

// Creates the thread in this process; the caller holds the board mutex and has stopped any
// other thread. Returns when the thread runs its body: a thread still in its start-up could
// otherwise outlive an unload of the library that came meanwhile.
void CreateInterruptThread()
{
    BoardSharedData& s = Shared();
    // A thread of this process that is no longer wanted (another process took over when its stop
    // of this one timed out, or a stop is under way) ends at its next interrupt; the new one waits
    // for that, as the deck remote and the analog frame count of the process are its thread's. One
    // that stays in its wait keeps the place: when the record still names it, it runs on.
    if (!WaitForLocalInterruptThread())
        return;
    ThreadStarted().store(0);
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, InterruptThread, nullptr, CREATE_SUSPENDED, &id);
    if (!h) {
        SharedWord(s.interruptRun).store(0);
        return;
    }
    g_localThreadId.store(id);
    LocalThread().store(h);
    SharedWord(s.interruptThreadId).store(id);
    SharedWord(s.interruptThread).store(Handle32(h));
    ResumeThread(h);
    DWORD start = GetTickCount();
    while (!ThreadStarted().load() && GetTickCount() - start < 10000)
        Sleep(1);
}

}  // namespace

// The system's interrupt thread is this process's while the shared record names the thread this
// process started and wants it to run: a thread that another process replaced, or that is told to
// stop, is on its way out.
bool ThisProcessRunsInterruptThread()
{
    BoardSharedData& s = Shared();
    return LocalThread().load() != nullptr && SharedWord(s.interruptRun).load() &&
           SharedWord(s.interruptThreadId).load() == g_localThreadId.load();
}

static bool ThreadRuns(DWORD id)
{
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    if (!thread)
        return false;
    const bool runs = WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
    CloseHandle(thread);
    return runs;
}

// A thread of a process that was killed never says it ended: the record is cleared for it.
void StopInterruptThread()
{
    BoardSharedData& s = Shared();
    SharedWord(s.interruptRun).store(0);
    SharedWord(s.postingWindow).store(0);
    DWORD start = GetTickCount();
    while (SharedWord(s.interruptThread).load() != 0 && GetTickCount() - start < 10000) {
        uint32_t id = SharedWord(s.interruptThreadId).load();
        if (id && !ThreadRuns(id) && SharedWord(s.interruptThreadId).compare_exchange_strong(id, 0)) {
            SharedWord(s.interruptThread).store(0);
            break;
        }
        Sleep(1);
    }
}

bool WaitForLocalInterruptThread()
{
    DWORD start = GetTickCount();
    while (LocalThread().load() && GetTickCount() - start < 10000)
        Sleep(1);
    return LocalThread().load() == nullptr;
}

void StartInterruptThreadHere()
{
    if (!HasBoard() || !LockBoard())
        return;
    if (!ThisProcessRunsInterruptThread()) {
        StopInterruptThread();
        BoardSharedData& s = Shared();
        SharedWord(s.interruptRun).store(1);
        SharedWord(s.postingWindow).store(0);
        CreateInterruptThread();
    }
    UnlockBoard();
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

// A process without board has no interrupt to wait for and leaves the system's thread and its
// windows to the processes that have the board.
BOOL WINAPI SetCallbackWindowHandle(HWND window)
{
    if (!HasBoard())
        return FALSE;
    BoardSharedData& s = Shared();
    uint32_t w = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    SharedWord(s.callbackWindow).store(w);
    if (!LockBoard())
        return FALSE;
    if (w != SharedWord(s.postingWindow).load()) {
        if (w == 0) {
            StopInterruptThread();
        } else if (ThisProcessRunsInterruptThread()) {
            SharedWord(s.postingWindow).store(w);
        } else {
            StopInterruptThread();
            SharedWord(s.postingWindow).store(w);
            SharedWord(s.interruptRun).store(1);
            CreateInterruptThread();
        }
    }
    return UnlockBoard();
}

HWND WINAPI GetCallbackWindowHandle(void)
{
    return reinterpret_cast<HWND>(uintptr_t(SharedWord(Shared().callbackWindow).load()));
}

DWORD WINAPI DisableCallbackWindowHandle(void)
{
    if (HasBoard())
        SharedWord(Shared().postingWindow).store(0);
    return 0;
}

HWND WINAPI EnableCallbackWindowHandle(void)
{
    if (!HasBoard())
        return nullptr;
    BoardSharedData& s = Shared();
    uint32_t w = SharedWord(s.callbackWindow).load();
    SharedWord(s.postingWindow).store(w);
    return reinterpret_cast<HWND>(uintptr_t(w));
}

}  // extern "C"
