/*
 * Checks the Win32 thread calls end to end: creation and exit codes, suspend counts, attach and
 * detach hooks, pseudo handles, priorities and thread-local slots. Most tests start a small
 * routine with CreateThread, steer it through an event or an atomic, and then wait on the thread
 * handle to see it end. The spin counter, its stop flag and the hook log are globals shared
 * between tests, so a test that uses them resets them before it starts its thread. Waits with a
 * time limit turn a thread that does not end into a failed check instead of a hang.
 */
#include <windows.h>
#include <win32x/threads.h>

#include "testroot.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class Threads : public win32test::MachineRootTest {};

DWORD WINAPI ReturnParameter(LPVOID p)
{
    // The cast goes by way of uintptr_t because a pointer cannot be cast directly to a narrower
    // integer; only the low 32 bits become the exit code.
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p));
}

DWORD WINAPI WaitForEventThenExit(LPVOID p)
{
    // The parameter is the event handle itself, so the creator must keep it open until this wait
    // is over.
    WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
    // ExitThread does not return, which is why no return statement follows; 77 is the code the
    // waiting test looks for.
    ExitThread(77);
}

// Counts passes of Spin: a changing value shows that the thread runs, a constant one that it is
// stopped.
std::atomic<long> g_spins{0};
std::atomic<bool> g_stop{false};

DWORD WINAPI Spin(LPVOID)
{
    while (!g_stop)
        g_spins++;
    return 0;
}

TEST_F(Threads, ExitCodeIsStillActiveWhileRunningThenTheCodeOfTheEnd)
{
    // Manual-reset and not signalled, so the thread is held in its wait while the checks for
    // STILL_ACTIVE and WAIT_TIMEOUT run.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, WaitForEventThenExit, go, 0, &id);
    ASSERT_TRUE(t);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_TIMEOUT);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 77u) << "ExitThread";

    HANDLE r = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t(1234)), 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(r, 5000), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(r, &code));
    EXPECT_EQ(code, 1234u) << "return of the start routine";
    CloseHandle(t);
    CloseHandle(r);
    CloseHandle(go);
}

TEST_F(Threads, SuspendCountsAreCountedAsOnWindows)
{
    std::atomic<bool> ran{false};
    // A lambda passed as a start routine must be captureless to convert to a function pointer, so
    // it reaches the local flag through this static pointer.
    static std::atomic<bool>* s_ran;
    s_ran = &ran;
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { *s_ran = true; return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(SuspendThread(t), 1u);  // created suspended: the count was 1
    // Each call returns the count from before it: suspending took 1 to 2, this resume returns 2
    // and leaves 1, the next returns 1 and leaves 0, and only then does the thread run.
    EXPECT_EQ(ResumeThread(t), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ran) << "still suspended once";
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ResumeThread(t), 0u) << "nothing left to resume";
    CloseHandle(t);
}

TEST_F(Threads, SuspendThreadReallyStopsABusyThread)
{
    g_spins = 0;
    g_stop = false;
    HANDLE t = CreateThread(nullptr, 0, Spin, nullptr, 0, nullptr);
    // Waiting for 1000 passes makes sure the thread is inside its loop, so the suspension meets a
    // running thread rather than one still starting.
    while (g_spins < 1000)
        std::this_thread::yield();
    EXPECT_EQ(SuspendThread(t), 0u);
    EXPECT_EQ(SuspendThread(t), 1u);
    // Sampled after SuspendThread has returned: the thread must have stopped by then, or a late
    // increment would break the comparisons below.
    long frozen = g_spins;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(g_spins.load(), frozen);
    EXPECT_EQ(ResumeThread(t), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_spins.load(), frozen) << "suspended once more";
    EXPECT_EQ(ResumeThread(t), 1u);
    // The counter has to move past the frozen value before the stop flag is set; otherwise the
    // loop's end would not show that the second resume set it going again.
    while (g_spins == frozen)
        std::this_thread::yield();
    g_stop = true;
    EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(t);
}

// A suspension that follows a resumption at once meets the thread before it has left its park:
// each one must still stop it, and at once (were any of them to wait for a signal that cannot
// come yet, these cycles would outlast the test's time limit).
TEST_F(Threads, SuspendRightAfterResumeStopsTheThreadAgain)
{
    g_spins = 0;
    g_stop = false;
    HANDLE t = CreateThread(nullptr, 0, Spin, nullptr, 0, nullptr);
    ASSERT_TRUE(t);
    while (g_spins < 1000)
        std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(SuspendThread(t), 0u) << "cycle " << i;
        long frozen = g_spins;
        // The yields offer the processor to the spinning thread, so one that was not really
        // stopped gets a chance to change the counter.
        for (int k = 0; k < 20; ++k)
            std::this_thread::yield();
        ASSERT_EQ(g_spins.load(), frozen) << "cycle " << i;
        ASSERT_EQ(ResumeThread(t), 1u) << "cycle " << i;
    }
    long before = g_spins;
    while (g_spins == before)
        std::this_thread::yield();
    g_stop = true;
    EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(t);
}

// Guards the log, since the hooks and thread bodies append from the threads they run on.
std::mutex g_hookLock;
std::vector<std::string> g_hookLog;

// The id is taken from the calling thread, so each entry also proves where the hook ran.
void Log(const std::string& s)
{
    std::lock_guard<std::mutex> g(g_hookLock);
    g_hookLog.push_back(s + " " + std::to_string(GetCurrentThreadId()));
}

TEST_F(Threads, HooksRunOnTheNewThreadAroundItsStartRoutine)
{
    // Hooks stay registered after the test, so a repeat run in the same process must not add them
    // again, or every entry would appear twice.
    static bool registered = false;
    if (!registered) {
        registered = true;
        win32::detail::AddThreadHooks([] { Log("attach A"); }, [] { Log("detach A"); });
        win32::detail::AddThreadHooks([] { Log("attach B"); }, [] { Log("detach B"); });
    }
    g_hookLog.clear();
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { Log("body"); return 0; }, nullptr, 0, &id);
    WaitForSingleObject(t, 5000);
    std::string n = " " + std::to_string(id);
    // Detach hooks run in the reverse order of the attach hooks, so the last one attached is the
    // first one detached.
    std::vector<std::string> expected = {"attach A" + n, "attach B" + n, "body" + n, "detach B" + n, "detach A" + n};
    EXPECT_EQ(g_hookLog, expected);

    g_hookLog.clear();
    // Created already signalled, so the routine goes straight to ExitThread. It logs no body line,
    // which leaves four entries: attach A, attach B, detach B, detach A.
    HANDLE go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    t = CreateThread(nullptr, 0, WaitForEventThenExit, go, 0, &id);
    WaitForSingleObject(t, 5000);
    ASSERT_EQ(g_hookLog.size(), 4u);
    EXPECT_EQ(g_hookLog[3], "detach A " + std::to_string(id)) << "ExitThread runs the detach hooks too";
    CloseHandle(t);
    CloseHandle(go);
}

TEST_F(Threads, PseudoHandlesNameTheCallerAndDuplicateIntoRealHandles)
{
    EXPECT_EQ(GetCurrentProcess(), (HANDLE)(LONG_PTR)-1);
    EXPECT_EQ(GetCurrentThread(), (HANDLE)(LONG_PTR)-2);
    EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
    EXPECT_EQ(GetCurrentThreadId(), (DWORD)gettid());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);

    HANDLE mine = nullptr;
    // GetCurrentThread gives a constant that means whichever thread uses it, so the duplication
    // has to happen on the new thread itself for the handle to name that thread.
    std::thread t([&] {
        EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mine, 0, FALSE, DUPLICATE_SAME_ACCESS));
    });
    t.join();
    ASSERT_TRUE(mine);
    EXPECT_EQ(WaitForSingleObject(mine, 1000), (DWORD)WAIT_OBJECT_0) << "that thread has ended";

    HANDLE copy = nullptr;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), mine, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    EXPECT_FALSE(CloseHandle(mine)) << "closed by the duplication";
    EXPECT_EQ(WaitForSingleObject(copy, 0), (DWORD)WAIT_OBJECT_0);
    CloseHandle(copy);
}

TEST_F(Threads, PrioritiesAreKeptAndBadOnesRefused)
{
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, WaitForEventThenExit, go, 0, nullptr);
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
    for (int p : {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_IDLE}) {
        EXPECT_TRUE(SetThreadPriority(t, p));
        EXPECT_EQ(GetThreadPriority(t), p);
    }
    EXPECT_FALSE(SetThreadPriority(t, 7));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A handle that names no thread yields the error value, which lies outside the range of real
    // priorities.
    EXPECT_EQ(GetThreadPriority(reinterpret_cast<HANDLE>(0x7777)), THREAD_PRIORITY_ERROR_RETURN);
    SetEvent(go);
    WaitForSingleObject(t, 5000);
    CloseHandle(t);
    CloseHandle(go);
}

TEST_F(Threads, TlsValuesArePerThreadAndAReusedIndexStartsEmpty)
{
    DWORD index = TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    int a = 0, b = 0;
    EXPECT_TRUE(TlsSetValue(index, &a));
    // Starts as a non-null pointer so that the null seen later must have come from TlsGetValue.
    void* other = &b;
    std::thread([&] {
        other = TlsGetValue(index);
        TlsSetValue(index, &b);
    }).join();
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(TlsGetValue(index), &a);
    // A successful TlsGetValue clears the last error, which is how a caller tells a stored null
    // from a failure.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    EXPECT_TRUE(TlsFree(index));
    EXPECT_FALSE(TlsSetValue(index, &a));
    // The slot still held the address of a when it was freed; the same index must come back, and
    // reading it must give null, not that old pointer.
    DWORD again = TlsAlloc();
    EXPECT_EQ(again, index);
    EXPECT_EQ(TlsGetValue(again), nullptr);
    EXPECT_TRUE(TlsFree(again));
    EXPECT_FALSE(TlsFree(again));
}

}  // namespace

// A thread that waits for a start event and signals a done event, suspended as soon as it has
// signalled (as a pool of worker threads is parked between jobs): the suspension must not stop
// it inside the layer's locks, where the next signal to it would wait for it forever.
TEST_F(Threads, ASuspensionNeverStopsAThreadInsideTheLayersLocks)
{
    static HANDLE s_start, s_done;
    static std::atomic<bool> s_quit;
    s_quit = false;
    // Both events reset themselves, so one signal lets exactly one wait through and each cycle
    // pairs one start with one done.
    s_start = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    s_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        while (WaitForSingleObject(s_start, INFINITE) == WAIT_OBJECT_0 && !s_quit)
            SetEvent(s_done);
        return 0;
    }, nullptr, 0, nullptr);
    ASSERT_TRUE(t);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(SetEvent(s_start)) << "cycle " << i;
        // The first cycle finds the thread never suspended and gets 0; later ones get 1 from the
        // suspension that closed the cycle before. The start event is set beforehand, while the
        // thread is still parked.
        ASSERT_EQ(ResumeThread(t), i ? 1u : 0u) << "cycle " << i;
        ASSERT_EQ(WaitForSingleObject(s_done, INFINITE), (DWORD)WAIT_OBJECT_0) << "cycle " << i;
        // The thread may still be returning from SetEvent or entering its next wait here, which is
        // the moment the test aims at.
        ASSERT_EQ(SuspendThread(t), 0u) << "cycle " << i;
    }
    // The flag is set before the event because the thread reads it only after its wait succeeds.
    // The last cycle left the thread suspended, so it also needs the resume to get that far.
    s_quit = true;
    SetEvent(s_start);
    ResumeThread(t);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(s_start);
    CloseHandle(s_done);
}
