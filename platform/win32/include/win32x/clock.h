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
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

// True while a test's owned clock is installed (win32test::OwnedClock).
WIN32_CXXAPI bool ClockIsOwned();

// A wait of the calling thread as the owned clock sees it. The owned clock moves only when every
// thread it knows is blocked in such a wait and each has looked at its condition since the clock
// last looked at them all; then it jumps to the earliest deadline of the waits or the next event
// of a clock source (the board). Every blocking wait of the layer, and of the layers under it
// that block on their own primitives, is one of these:
//
//     ClockWaitScope scope;
//     if (ClockIsOwned())
//         scope.Begin("what the thread waits for", deadlineMs, poke);
//     for (;;) {
//         uint64_t look = scope.Look();   // before the look at the condition
//         if (condition) return ...;
//         scope.Sleeping(look);           // the condition was false: the thread blocks now
//         block ...;                      // poke must make this return (once is enough)
//     }
//
// poke runs on the clock's own thread with the clock's lock held; it must not block (try_lock,
// a futex wake). A poke that comes before the thread blocks may be lost: the clock pokes again
// until the thread has looked. Without Begin (no owned clock, or a thread the clock does not
// know) the scope does nothing. Scopes nest: the inner one stands for the thread while it lives.
class WIN32_CXXAPI ClockWaitScope {
public:
    ClockWaitScope() = default;
    ~ClockWaitScope();
    ClockWaitScope(const ClockWaitScope&) = delete;
    ClockWaitScope& operator=(const ClockWaitScope&) = delete;

    void Begin(std::string what, uint64_t deadlineMs, std::function<void()> poke);
    uint64_t Look() const;
    // False when the clock no longer knows the thread (it was removed): the wait goes on as
    // the manual clock's.
    bool Sleeping(uint64_t look);
    bool Active() const { return state_ != nullptr; }

    struct Saved;

private:
    void* state_ = nullptr;  // the thread's record while the scope stands for it
    Saved* saved_ = nullptr;  // what an outer scope had
    bool timed_ = false;
};

// True when the owned clock knows the calling thread; true while a test holds the owned clock.
WIN32_CXXAPI bool ClockIsKnownThread();
WIN32_CXXAPI bool ClockIsHeld();

// A recursive mutex whose blocked lock is a wait of the owned clock (the loader's lock: a thread
// that ends waits there for its detach notifications while another thread loads a library).
// Held only briefly by a running thread, so a blocked lock looks again every 50 µs of real time.
class ClockedRecursiveMutex {
public:
    void lock()
    {
        if (m_.try_lock())
            return;
        ClockWaitScope scope;
        if (ClockIsOwned())
            scope.Begin("the loader's lock", kClockNever, nullptr);
        if (!scope.Active()) {
            m_.lock();
            return;
        }
        for (;;) {
            const uint64_t look = scope.Look();
            if (m_.try_lock())
                return;
            scope.Sleeping(look);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    bool try_lock() { return m_.try_lock(); }
    void unlock() { m_.unlock(); }

private:
    std::recursive_mutex m_;
};

// Waits on cv until pred() holds or the process clock reaches deadlineMs (kClockNever: no limit).
// Returns pred(). `what` names the wait in the owned clock's stall report.
template <class Pred>
bool ClockWaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadlineMs, Pred pred,
                    const char* what = "a condition of the layer")
{
    ClockWaitScope scope;
    if (ClockIsOwned()) {
        std::mutex* m = lock.mutex();
        scope.Begin(what, deadlineMs, [&cv, m] {
            // The waiter holds its lock from its look until it blocks: a lock taken here means it
            // is blocked (or has not looked yet), so the notification reaches it.
            if (m->try_lock()) {
                cv.notify_all();
                m->unlock();
            }
        });
    }
    if (scope.Active()) {
        for (;;) {
            uint64_t look = scope.Look();
            if (pred())
                return true;
            if (deadlineMs != kClockNever && ClockNowMs() >= deadlineMs)
                return pred();
            if (!scope.Sleeping(look))
                break;
            // The clock's pokes end the wait; the slice only covers a clock that went meanwhile.
            cv.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
    while (!pred()) {
        if (!ClockWaitOnce(cv, lock, deadlineMs))
            return pred();
    }
    return true;
}

// Sleeps on the process clock until deadlineMs.
WIN32_CXXAPI void ClockSleepUntil(uint64_t deadlineMs);

// A source of events on the owned clock (the board): next gives the time from now to its next
// event in nanoseconds (UINT64_MAX: none), advance moves it on by a time. Both run on the clock's
// thread while every thread the clock knows waits. Returns an id for RemoveClockSource, which
// returns once the clock no longer calls the source.
WIN32_CXXAPI int AddClockSource(std::function<uint64_t()> next, std::function<void(uint64_t ns)> advance);
WIN32_CXXAPI void RemoveClockSource(int id);

// Subscribes to steps of the manual clock: fn runs on the stepping thread after each step, for
// waiters that block on something other than a condition variable. Callbacks stay for the life
// of the process.
WIN32_CXXAPI void OnClockStepped(void (*fn)());

}  // namespace win32::detail
