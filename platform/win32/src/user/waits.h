// What the window and message code takes from the rest of the layer: the layer clock, thread and
// process ids, waits that follow the layer clock.
#pragma once

#include <win32/types.h>
#include <win32x/clock.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace win32::user {

constexpr uint64_t kNoDeadline = win32::detail::kClockNever;

// Milliseconds of the layer clock (a test may step it).
inline uint64_t NowMs()
{
    return win32::detail::ClockNowMs();
}
DWORD ThreadId();
DWORD ProcessId();

// Deadline on the layer clock for a time-out in milliseconds (INFINITE: none).
inline uint64_t DeadlineAfter(DWORD ms)
{
    return win32::detail::ClockDeadline(ms);
}

// Waits on cv until pred() holds or the layer clock reaches deadline. Returns pred().
template <class Pred>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline, Pred pred)
{
    return win32::detail::ClockWaitUntil(cv, lock, deadline, pred);
}

}  // namespace win32::user
