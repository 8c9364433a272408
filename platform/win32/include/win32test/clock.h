// Test hook of the layer clock (win32x/clock.h). Not for product code.
#pragma once

#include <win32/types.h>

#include <cstdint>

namespace win32test {

// Replaces the process clock by a manual one that starts where the clock is now and moves only
// through AdvanceClock.
WIN32_CXXAPI void UseManualClock();
// Steps the manual clock by ms and wakes every waiter whose deadline passed.
WIN32_CXXAPI void AdvanceClock(uint64_t ms);
// Back to real time; the clock does not go backwards (it keeps any lead the steps gave it).
WIN32_CXXAPI void UseRealClock();
// Number of threads in a timed wait on the process clock right now: a test waits for its
// waiter to block before it steps the clock.
WIN32_CXXAPI int ClockWaiters();

// The manual clock for the life of a scope.
class ManualClock {
public:
    ManualClock() { UseManualClock(); }
    ~ManualClock() { UseRealClock(); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void advance(uint64_t ms) { AdvanceClock(ms); }
};

}  // namespace win32test
