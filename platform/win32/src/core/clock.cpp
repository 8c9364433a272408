// The process clock: real monotonic time, or a manual clock that a test steps.
#include <win32x/clock.h>
#include <win32test/clock.h>
#include <win32/timeapi.h>
#include <win32/synchapi.h>

#include "core.h"
#include "futex.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <sched.h>
#include <time.h>

namespace win32::detail {
namespace {

uint64_t RealNs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// Waits of manual mode block for at most this much real time between looks at the clock, so a
// step that raced with a waiter going to sleep costs little.
constexpr int64_t kManualSliceNs = 20 * 1000000;

struct ClockState {
    std::atomic<bool> manual{false};
    std::atomic<uint64_t> manualNs{0};
    std::atomic<uint64_t> offsetNs{0};  // added to real time, so the clock never goes back
    std::atomic<int> waiters{0};
    std::mutex lock;  // guards the sets below
    std::unordered_set<std::condition_variable*> sleepers;
    std::vector<void (*)()> stepped;
    std::condition_variable sleepCv;  // Sleep and ClockSleepUntil wait here
    std::mutex sleepLock;
};

ClockState& clock()
{
    static ClockState* s = new ClockState;  // lives through exit: threads may still wait
    return *s;
}

struct WaiterCount {
    explicit WaiterCount(bool timed) : timed(timed) { if (timed) clock().waiters++; }
    ~WaiterCount() { if (timed) clock().waiters--; }
    bool timed;
};

}  // namespace

uint64_t ClockNowNs()
{
    ClockState& c = clock();
    if (c.manual.load())
        return c.manualNs.load();
    return RealNs() + c.offsetNs.load();
}

uint64_t ClockNowMs()
{
    return ClockNowNs() / 1000000;
}

uint64_t ClockDeadline(DWORD timeoutMs)
{
    if (timeoutMs == INFINITE)
        return kClockNever;
    return ClockNowMs() + timeoutMs;
}

bool ClockIsManual()
{
    return clock().manual.load();
}

bool ClockWaitOnce(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs)
{
    ClockState& c = clock();
    uint64_t now = ClockNowMs();
    if (deadlineMs != kClockNever && now >= deadlineMs)
        return false;
    WaiterCount count(deadlineMs != kClockNever);
    if (c.manual.load()) {
        {
            std::lock_guard<std::mutex> g(c.lock);
            c.sleepers.insert(&cv);
        }
        cv.wait_for(lock, std::chrono::nanoseconds(kManualSliceNs));
        std::lock_guard<std::mutex> g(c.lock);
        c.sleepers.erase(&cv);
        return true;
    }
    if (deadlineMs == kClockNever)
        cv.wait(lock);
    else
        cv.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
    return true;
}

void ClockSleepUntil(uint64_t deadlineMs)
{
    ClockState& c = clock();
    std::unique_lock<std::mutex> lock(c.sleepLock);
    ClockWaitUntil(c.sleepCv, lock, deadlineMs, [] { return false; });
}

void OnClockStepped(void (*fn)())
{
    ClockState& c = clock();
    std::lock_guard<std::mutex> g(c.lock);
    c.stepped.push_back(fn);
}

}  // namespace win32::detail

namespace win32::core {

ClockWaiterScope::ClockWaiterScope(bool timed) : timed_(timed)
{
    if (timed_)
        detail::clock().waiters++;
}

ClockWaiterScope::~ClockWaiterScope()
{
    if (timed_)
        detail::clock().waiters--;
}

}  // namespace win32::core

namespace win32test {

void UseManualClock()
{
    auto& c = win32::detail::clock();
    if (c.manual.load())
        return;
    c.manualNs.store(win32::detail::ClockNowNs());
    c.manual.store(true);
}

void AdvanceClock(uint64_t ms)
{
    auto& c = win32::detail::clock();
    if (!c.manual.load())
        return;
    c.manualNs.fetch_add(ms * 1000000);
    std::vector<void (*)()> stepped;
    {
        std::lock_guard<std::mutex> g(c.lock);
        for (std::condition_variable* cv : c.sleepers)
            cv->notify_all();
        stepped = c.stepped;
    }
    c.sleepCv.notify_all();
    for (auto fn : stepped)
        fn();
}

void UseRealClock()
{
    auto& c = win32::detail::clock();
    if (!c.manual.load())
        return;
    uint64_t manual = c.manualNs.load();
    uint64_t real = win32::detail::RealNs() + c.offsetNs.load();
    if (manual > real)
        c.offsetNs.fetch_add(manual - real);
    c.manual.store(false);
    AdvanceClock(0);
}

int ClockWaiters()
{
    return win32::detail::clock().waiters.load();
}

}  // namespace win32test

WIN32_API DWORD WINAPI timeGetTime(void)
{
    return static_cast<DWORD>(win32::detail::ClockNowMs());
}

WIN32_API DWORD WINAPI GetTickCount(void)
{
    return static_cast<DWORD>(win32::detail::ClockNowMs());
}

WIN32_API MMRESULT WINAPI timeBeginPeriod(UINT uPeriod)
{
    return uPeriod ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

WIN32_API MMRESULT WINAPI timeEndPeriod(UINT uPeriod)
{
    return uPeriod ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

WIN32_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(win32::detail::ClockNowNs() / 100);
    return TRUE;
}

WIN32_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = 10000000;
    return TRUE;
}

WIN32_API void WINAPI Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        ::sched_yield();
        return;
    }
    win32::detail::ClockSleepUntil(win32::detail::ClockDeadline(dwMilliseconds));
}
