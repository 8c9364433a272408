/*
 * Checks that timed waits, sleeps and the Windows time functions follow a clock that is stepped by
 * hand. The fixture tests start a thread that blocks in a timed wait, step the clock only when
 * that wait is counted, then join the thread and look at its result. A step made too early would
 * move the deadline along with it, so the thread would never be due. The last test uses no fixture
 * and switches between the manual and the real clock itself.
 */
#include <windows.h>
#include <mmsystem.h>
#include <win32test/clock.h>
#include <win32x/clock.h>

#include "testroot.h"

#include <atomic>
#include <thread>

namespace {

class ManualClockTest : public win32test::MachineRootTest {
protected:
    win32test::ManualClock clock;

    // Steps the clock only once `waiters` threads block on it, so the step cannot come before
    // the waiter took its deadline.
    void advanceWhenWaiting(uint64_t ms, int waiters = 1)
    {
        // This loop has no limit: if fewer threads than asked ever block on the clock, the test
        // hangs here.
        while (win32test::ClockWaiters() < waiters)
            std::this_thread::yield();
        clock.advance(ms);
    }
};

TEST_F(ManualClockTest, LongTimeOutsPassWhenTheClockIsStepped)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "held");
    std::atomic<bool> owned{false}, release{false};
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        owned = true;
        while (!release)
            std::this_thread::yield();
        ReleaseMutex(mutex);
    });
    // The owner must hold the mutex before the waiter starts, or the waiter could take it and
    // never time out.
    while (!owned)
        std::this_thread::yield();

    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(mutex, 10000); });
    advanceWhenWaiting(9999);
    Sleep(0);
    // Real time passes here so that a waiter released too early gets the chance to store its
    // result. The clock stands at 9999 of 10000 ms, and the next step of 1 ms makes the wait due.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(result.load(), 0xDEADu) << "returned before its time-out";
    clock.advance(1);
    waiter.join();
    EXPECT_EQ(result.load(), (DWORD)WAIT_TIMEOUT);
    release = true;
    owner.join();
    CloseHandle(mutex);
}

TEST_F(ManualClockTest, SleepAndTheTimeFunctionsFollowTheSteps)
{
    // The starting values are read before the sleeper starts, so the one step of 1000 ms is the
    // whole difference.
    DWORD t0 = timeGetTime(), k0 = GetTickCount();
    LARGE_INTEGER q0, freq;
    QueryPerformanceCounter(&q0);
    QueryPerformanceFrequency(&freq);

    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(1000);
        woke = true;
    });
    advanceWhenWaiting(1000);
    sleeper.join();
    EXPECT_TRUE(woke);

    LARGE_INTEGER q1;
    QueryPerformanceCounter(&q1);
    EXPECT_EQ(timeGetTime() - t0, 1000u);
    EXPECT_EQ(GetTickCount() - k0, 1000u);
    // A step of 1000 ms is one second, so the counter must advance by exactly its own frequency.
    EXPECT_EQ(q1.QuadPart - q0.QuadPart, freq.QuadPart);
}

TEST_F(ManualClockTest, ClockWaitUntilOfOtherLayersWakesOnTheStep)
{
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> done{false};
    bool ready = false;
    std::thread t([&] {
        std::unique_lock<std::mutex> lock(m);
        // Nothing sets ready or notifies the variable, so only the deadline can end the wait;
        // false means the condition still did not hold then.
        bool got = win32::detail::ClockWaitUntil(cv, lock, win32::detail::ClockNowMs() + 5000, [&] { return ready; });
        EXPECT_FALSE(got);
        done = true;
    });
    advanceWhenWaiting(5000);
    t.join();
    EXPECT_TRUE(done);
}

// After a step of 100000 ms the real clock must continue from the stepped time, not from the
// earlier real one.
TEST(RealClock, DoesNotGoBackAfterAManualStep)
{
    uint64_t before = win32::detail::ClockNowMs();
    win32test::UseManualClock();
    win32test::AdvanceClock(100000);
    win32test::UseRealClock();
    EXPECT_GE(win32::detail::ClockNowMs(), before + 100000);
    EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR);
}

}  // namespace
