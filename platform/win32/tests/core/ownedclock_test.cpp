// The owned clock: time moves only when every thread the clock knows waits, to the earliest
// deadline; a thread that runs holds it; a stall is reported with the waits named.
#include <windows.h>
#include <mmsystem.h>
#include <win32test/clock.h>
#include <win32x/clock.h>

#include "testroot.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The clock is a member, so it is in place before a test body runs and stays until after it.
class OwnedClockTest : public win32test::MachineRootTest {
protected:
    win32test::OwnedClock clock;
};

// Which waiter woke, and how many clock milliseconds after the common start.
struct Wake {
    int who;
    DWORD at;
};

// The argument of one waiter thread. The pointers lead to locals of the test, so the test must
// wait for its threads before it returns.
struct Sleeper {
    int who;
    DWORD start;
    std::mutex* lock;
    std::vector<Wake>* wakes;
};

// One waiter of each kind: a Sleep, an event's time-out, a message wait's time-out.
DWORD WINAPI WaitOne(LPVOID p)
{
    auto* s = static_cast<Sleeper*>(p);
    // The time-outs are 300, 100 and 200 ms for 0, 1 and 2, so the order of waking, 1, 2, 0,
    // differs from the order of starting.
    switch (s->who) {
    case 0:
        Sleep(300);
        break;
    case 1: {
        HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        WaitForSingleObject(never, 100);
        CloseHandle(never);
        break;
    }
    default:
        // With no handles and no message coming, only the time-out can end this wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
        break;
    }
    std::lock_guard<std::mutex> g(*s->lock);
    // The time is read while this thread runs and so holds the clock; it is still exactly the
    // deadline that woke it.
    s->wakes->push_back({s->who, timeGetTime() - s->start});
    return 0;
}

TEST_F(OwnedClockTest, WaitersWakeInTheOrderOfTheirDeadlinesWithTheClockAtEach)
{
    std::mutex lock;
    std::vector<Wake> wakes;
    const DWORD start = timeGetTime();
    Sleeper sleepers[3] = {{0, start, &lock, &wakes}, {1, start, &lock, &wakes}, {2, start, &lock, &wakes}};
    HANDLE threads[3];
    for (int i = 0; i < 3; ++i)
        threads[i] = CreateThread(nullptr, 0, WaitOne, &sleepers[i], 0, nullptr);
    // The test waits through the layer and not with a plain join: a thread blocked outside the
    // layer counts as running and would keep the clock from moving.
    ASSERT_EQ(WaitForMultipleObjects(3, threads, TRUE, INFINITE), DWORD(WAIT_OBJECT_0));
    for (HANDLE t : threads)
        CloseHandle(t);

    ASSERT_EQ(wakes.size(), 3u);
    EXPECT_EQ(wakes[0].who, 1);
    EXPECT_EQ(wakes[0].at, 100u);
    EXPECT_EQ(wakes[1].who, 2);
    EXPECT_EQ(wakes[1].at, 200u);
    EXPECT_EQ(wakes[2].who, 0);
    EXPECT_EQ(wakes[2].at, 300u);
    EXPECT_EQ(timeGetTime() - start, 300u) << "the clock moved past the last deadline";
}

TEST_F(OwnedClockTest, ALongTimeOutTakesNoRealTime)
{
    const auto real = std::chrono::steady_clock::now();
    const DWORD start = timeGetTime();
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(never, 20000), DWORD(WAIT_TIMEOUT));
    Sleep(10000);
    EXPECT_EQ(timeGetTime() - start, 30000u);
    CloseHandle(never);
    // The steady clock measures real time. Thirty seconds of layer time must fit into a limit that
    // leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - real, std::chrono::seconds(5));
}

// Stores the clock time at which it woke; until then the caller's value stays 0.
DWORD WINAPI SleepTen(LPVOID p)
{
    Sleep(10);
    static_cast<std::atomic<DWORD>*>(p)->store(timeGetTime());
    return 0;
}

TEST_F(OwnedClockTest, AThreadThatRunsHoldsTimeStill)
{
    const DWORD start = timeGetTime();
    std::atomic<DWORD> woke{0};
    HANDLE sleeper = CreateThread(nullptr, 0, SleepTen, &woke, 0, nullptr);
    // This thread runs (it waits outside the layer): the sleeper's 10 ms do not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(woke.load(), 0u);
    EXPECT_EQ(timeGetTime(), start);
    {
        // A hold keeps time still while this thread waits too.
        win32test::ClockHold hold;
        // A time-out of 0 only looks and returns at once, so the thread still sleeps.
        EXPECT_EQ(WaitForSingleObject(sleeper, 0), DWORD(WAIT_TIMEOUT));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(woke.load(), 0u);
    }
    // The hold ended with its block. Now both threads wait in the layer, and the clock goes
    // straight to the sleeper's deadline at start + 10.
    ASSERT_EQ(WaitForSingleObject(sleeper, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(woke.load(), start + 10);
    CloseHandle(sleeper);
}

DWORD WINAPI PollTwentyFive(LPVOID p)
{
    // A program that polls the clock with Sleep(0) sees it move a millisecond a look.
    const DWORD start = timeGetTime();
    int looks = 0;
    while (timeGetTime() - start < 25) {
        Sleep(0);
        ++looks;
    }
    *static_cast<int*>(p) = looks;
    return 0;
}

TEST_F(OwnedClockTest, APollingThreadSeesTheClockMove)
{
    int looks = 0;
    HANDLE poller = CreateThread(nullptr, 0, PollTwentyFive, &looks, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(poller, INFINITE), DWORD(WAIT_OBJECT_0));
    // Each Sleep(0) moves the clock by 1 ms while the test waits, so the loop ends after exactly
    // 25 looks.
    EXPECT_EQ(looks, 25);
    CloseHandle(poller);
}

// The stall handler is a plain function without a context argument, so its results go through
// globals. This lock guards the report text.
std::mutex g_stallLock;
std::string g_stall;
// Each stall test creates this event before it installs the handler, and closes it only after the
// handler is removed.
HANDLE g_reported = nullptr;

// Copies the text before setting the event, so a test woken by the event finds the whole report.
void RecordStall(const char* report)
{
    std::lock_guard<std::mutex> g(g_stallLock);
    g_stall = report;
    SetEvent(g_reported);
}

DWORD WINAPI WaitNever(LPVOID p)
{
    return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
}

// The test's own endless wait completes the stall: both threads now wait without a deadline. The
// handler then sets "reported", which lets the test go on.
TEST_F(OwnedClockTest, AStallIsReportedAtOnceWithTheWaitsNamed)
{
    g_reported = CreateEventA(nullptr, TRUE, FALSE, "reported");
    win32test::SetClockStallHandler(RecordStall);
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, "never set");
    HANDLE waiter = CreateThread(nullptr, 0, WaitNever, never, 0, nullptr);

    const auto real = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(g_reported, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_LT(std::chrono::steady_clock::now() - real, std::chrono::seconds(5));
    win32test::SetClockStallHandler(nullptr);
    std::string report;
    {
        std::lock_guard<std::mutex> g(g_stallLock);
        report = g_stall;
    }
    EXPECT_NE(report.find("every thread waits and nothing is due"), std::string::npos) << report;
    EXPECT_NE(report.find("the test's thread: WaitForSingleObject(event \"reported\")"), std::string::npos) << report;
    // The search starts at the colon because the label of the other thread is not fixed.
    EXPECT_NE(report.find(": WaitForSingleObject(event \"never set\")"), std::string::npos) << report;

    // Lets the waiter end, so that the thread and its event can be closed.
    SetEvent(never);
    EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), DWORD(WAIT_OBJECT_0));
    CloseHandle(waiter);
    CloseHandle(never);
    CloseHandle(g_reported);
}

CRITICAL_SECTION g_section;

DWORD WINAPI EnterAndLeave(LPVOID)
{
    EnterCriticalSection(&g_section);
    LeaveCriticalSection(&g_section);
    return 0;
}

// The time-out of 50 ms is still due, so the first wait is no stall. The second has no deadline,
// while one thread waits for the section and the other has not begun, and so the report comes.
TEST_F(OwnedClockTest, ACriticalSectionWaitAndASuspendedThreadAreNamedInAStall)
{
    g_reported = CreateEventA(nullptr, TRUE, FALSE, "reported");
    win32test::SetClockStallHandler(RecordStall);
    InitializeCriticalSection(&g_section);
    EnterCriticalSection(&g_section);
    HANDLE blocked = CreateThread(nullptr, 0, EnterAndLeave, nullptr, 0, nullptr);
    HANDLE suspended = CreateThread(nullptr, 0, EnterAndLeave, nullptr, CREATE_SUSPENDED, nullptr);
    // This thread holds the section and waits with a time-out: the clock moves to it, then
    // everything waits on something no one will do.
    EXPECT_EQ(WaitForSingleObject(blocked, 50), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(g_reported, INFINITE), DWORD(WAIT_OBJECT_0));
    win32test::SetClockStallHandler(nullptr);
    std::string report;
    {
        std::lock_guard<std::mutex> g(g_stallLock);
        report = g_stall;
    }
    EXPECT_NE(report.find(": EnterCriticalSection"), std::string::npos) << report;
    EXPECT_NE(report.find(": created suspended, not resumed"), std::string::npos) << report;

    // Both steps come before the wait: the blocked thread needs the section, and the suspended one
    // would otherwise never start. The section may be deleted only after both threads have left
    // it.
    LeaveCriticalSection(&g_section);
    ResumeThread(suspended);
    HANDLE both[] = {blocked, suspended};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), DWORD(WAIT_OBJECT_0));
    CloseHandle(blocked);
    CloseHandle(suspended);
    DeleteCriticalSection(&g_section);
    CloseHandle(g_reported);
}

}  // namespace
