// Test hook of the layer clock (win32x/clock.h). Not for product code.
#pragma once

#include <win32/types.h>

#include <cstdint>
#include <functional>

namespace win32test {

// Replaces the process clock by a manual one that starts where the clock is now and moves only
// through AdvanceClock.
WIN32_CXXAPI void UseManualClock();
// Steps the manual clock by ms and wakes every waiter whose deadline passed. On the owned clock
// only while it is held (HoldClock): time jumps by ms and the clock's sources stay where they
// are (a test that stepped the board by hand moves the layer's time after it).
WIN32_CXXAPI void AdvanceClock(uint64_t ms);
// Back to real time from the manual or the owned clock; the clock does not go backwards (it
// keeps any lead the steps gave it).
WIN32_CXXAPI void UseRealClock();
// Number of threads in a timed wait on the process clock right now: a test waits for its
// waiter to block before it steps the clock.
WIN32_CXXAPI int ClockWaiters();

// The owned clock of in-process board tests. Time moves only when every thread the clock knows
// is blocked in a wait of the layer (WaitForSingleObject, WaitForMultipleObjects,
// MsgWaitForMultipleObjects, Sleep, GetMessage on an empty queue, a critical section, a
// condition of the layer, the board's interrupt wait) and each has looked at its condition since
// the clock last looked: then it jumps to the earliest deadline, a wait's time-out or the next
// event of a clock source (the board's next field), and moves the sources with it. A thread that
// runs holds time still. Sleep(0) and SwitchToThread are polls: on the owned clock they wait for
// the next millisecond, so a program that polls the clock sees it move.
//
// The clock knows the thread that installs it, and every thread made by CreateThread (and so
// _beginthreadex and CWinThread) from then on until it ends. Every other thread is outside the
// clock: it neither holds time nor is waited for. Outside are the threads of libraries below the
// layer (Qt's own threads), std::thread of tests, the layer's receiver of other processes' posts
// and its reaper of child processes (they serve other processes, which run on real time), and
// the board world's deck port server (it serves a socket of the real machine). A test must not
// wait for an outside thread's work through a wait of the layer and expect time to hold for it.
//
// When every known thread waits and nothing is due (no time-out, no source event), or time is
// held while every thread waits, or the sources ran for ten minutes of clock time with no thread
// woken by them, the clock reports a stall: the handler gets the report (each thread and what it
// waits on); the default handler prints it and aborts the process, so a stalled test fails at
// once instead of at the time-out of the test runner.
WIN32_CXXAPI void UseOwnedClock();
// Calls the handler (on the clock's thread) in place of the default; null: the default again.
WIN32_CXXAPI void SetClockStallHandler(void (*handler)(const char* report));
// The calling thread holds time still while a hold counts (as a runnable thread does): a test
// looks at the board between two of its events, or steps it by hand. Sleep(0) only yields then.
WIN32_CXXAPI void HoldClock();
WIN32_CXXAPI void ReleaseClock();
// A coarse timer on the owned clock: each move is a whole number of ms (a poll of the clock sees
// it jump by ms at once); 0 or 1: exact again. Reset when the owned clock is installed.
WIN32_CXXAPI void SetClockGrain(uint64_t ms);
// Threads the owned clock knows, and how many of them block in a wait of the layer right now.
WIN32_CXXAPI int ClockThreads();
WIN32_CXXAPI int ClockBlocked();
// Moves of the owned clock so far.
WIN32_CXXAPI uint64_t ClockMoves();

class OwnedClock {
public:
    OwnedClock() { UseOwnedClock(); }
    ~OwnedClock() { UseRealClock(); }
    OwnedClock(const OwnedClock&) = delete;
    OwnedClock& operator=(const OwnedClock&) = delete;
};

class ClockHold {
public:
    ClockHold() { HoldClock(); }
    ~ClockHold() { ReleaseClock(); }
    ClockHold(const ClockHold&) = delete;
    ClockHold& operator=(const ClockHold&) = delete;
};

// A thread of the layer (CreateThread) for a test's own work beside the product's: the owned
// clock knows it, so its waits count and the test's join is a wait of the layer (a std::thread
// is outside the clock, and a join of one holds time). The destructor joins.
class WIN32_CXXAPI ClockThread {
public:
    explicit ClockThread(std::function<void()> body);
    ClockThread(ClockThread&& other) noexcept;
    ~ClockThread();
    ClockThread(const ClockThread&) = delete;
    ClockThread& operator=(const ClockThread&) = delete;
    ClockThread& operator=(ClockThread&&) = delete;
    // Waits for the thread to end (once; the destructor then does nothing).
    void join();
    struct State;

private:
    State* state_;
};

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
