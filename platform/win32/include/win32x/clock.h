// Layer-internal, shared with the other platform layers: the process clock.
//
// Every time-out and time function of the layer reads this one clock: WaitForSingleObject,
// WaitForMultipleObjects, Sleep, timeGetTime, GetTickCount, QueryPerformanceCounter, and the
// timers of other layers. It is the real monotonic time of the machine unless a test installs a
// manual clock (win32test/clock.h); then it moves only when the test steps it, and each step
// wakes the waiters whose deadline passed.
#pragma once

#include <win32/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace win32::detail {

// A deadline that never comes.
inline constexpr uint64_t kClockNever = UINT64_MAX;

// Milliseconds and nanoseconds of the process clock. Never goes backwards.
WIN32_CXXAPI uint64_t ClockNowMs();
WIN32_CXXAPI uint64_t ClockNowNs();

// The deadline that lies timeoutMs after now on the process clock (INFINITE: kClockNever).
WIN32_CXXAPI uint64_t ClockDeadline(DWORD timeoutMs);

// True while a test's manual clock is installed.
WIN32_CXXAPI bool ClockIsManual();

// One wait on cv (the caller holds lock): returns when cv is notified, when the manual clock was
// stepped, or when deadlineMs passed; returns false only when the deadline has passed (without
// blocking). May also return spuriously: callers loop, as ClockWaitUntil does.
WIN32_CXXAPI bool ClockWaitOnce(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs);

// Waits on cv until pred() holds or the process clock reaches deadlineMs (kClockNever: no limit).
// Returns pred().
template <class Pred>
bool ClockWaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs, Pred pred)
{
    while (!pred()) {
        if (!ClockWaitOnce(cv, lock, deadlineMs))
            return pred();
    }
    return true;
}

// Sleeps on the process clock until deadlineMs.
WIN32_CXXAPI void ClockSleepUntil(uint64_t deadlineMs);

// Subscribes to steps of the manual clock: fn runs on the stepping thread after each step, for
// waiters that block on something other than a condition variable. Callbacks stay for the life
// of the process.
WIN32_CXXAPI void OnClockStepped(void (*fn)());

}  // namespace win32::detail
