// The process clock: real monotonic time, or a manual clock that a test steps.
#include <win32x/clock.h>
#include <win32test/clock.h>
#include <win32/timeapi.h>
#include <win32/synchapi.h>
#include <win32/handleapi.h>
#include <win32/processthreadsapi.h>

#include "core.h"
#include "futex.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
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
    std::atomic<bool> manual{false};  // the manual or the owned clock: time is manualNs
    std::atomic<bool> owned{false};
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


// The owned clock. Its thread (outside the clock itself) waits until every known thread blocks,
// then starts a round: each blocked thread must look at its condition again (the clock pokes the
// ones that have not) while no thread leaves its wait. A round that ends so proves that no known
// thread can run: only a running thread changes what a condition sees, and none ran. Then time
// jumps to the earliest deadline or source event. Threads outside the clock may still change
// things at any time; their effect is seen at the next look.
struct KnownThread {
    uint64_t generation = 0;  // of the clock that knows it
    std::string name;
    int depth = 0;  // nested waits; blocked while above 0
    std::string what;
    uint64_t deadlineNs = UINT64_MAX;
    std::function<void()> poke;
    uint64_t looked = 0;  // the round of its last look that found its condition false
};

struct Source {
    int id;
    std::function<uint64_t()> next;
    std::function<void(uint64_t)> advance;
};

struct Owned {
    std::mutex lock;
    std::condition_variable changed;
    bool on = false;
    uint64_t generation = 0;
    std::vector<std::shared_ptr<KnownThread>> threads;
    size_t blocked = 0;
    std::atomic<uint64_t> round{1};
    uint64_t transitions = 0;  // waits left, threads come and gone: each ends the round
    int holds = 0;
    uint64_t grainNs = 0;  // a coarse timer: moves are whole multiples of it (0: exact)
    uint64_t moves = 0;
    uint64_t lastWokeNs = 0;  // clock time when a thread last left a wait
    void (*stallHandler)(const char*) = nullptr;
    std::thread runner;
    int nextId = 1;
    std::mutex sourceLock;  // held while the clock calls a source
    std::vector<Source> sources;  // under lock; copied out under sourceLock
};

Owned& owned()
{
    static Owned* o = new Owned;  // lives through exit: threads may still wait
    return *o;
}

thread_local std::shared_ptr<KnownThread> t_known;

// The calling thread's record when the running owned clock knows it (caller holds o.lock).
KnownThread* KnownHere(Owned& o)
{
    KnownThread* k = t_known.get();
    return o.on && k && k->generation == o.generation ? k : nullptr;
}

bool AllBlocked(const Owned& o)
{
    return o.on && !o.threads.empty() && o.blocked == o.threads.size();
}

std::shared_ptr<KnownThread> Know(Owned& o, std::string name)
{
    auto k = std::make_shared<KnownThread>();
    k->generation = o.generation;
    k->name = std::move(name);
    o.threads.push_back(k);
    o.transitions++;
    o.changed.notify_all();
    return k;
}

void Forget(Owned& o, const std::shared_ptr<KnownThread>& k)
{
    auto it = std::find(o.threads.begin(), o.threads.end(), k);
    if (it == o.threads.end())
        return;
    if (k->depth > 0)
        o.blocked--;
    o.threads.erase(it);
    o.transitions++;
    o.changed.notify_all();
}

std::string StallReport(const Owned& o, const char* why)
{
    std::string out = "owned clock: ";
    out += why;
    char line[96];
    std::snprintf(line, sizeof line, " (clock at %" PRIu64 ".%06" PRIu64 " ms)\n", clock().manualNs.load() / 1000000,
                  clock().manualNs.load() % 1000000);
    out += line;
    for (const auto& k : o.threads) {
        out += "  " + k->name + ": " + (k->depth ? k->what : std::string("runs"));
        if (k->depth && k->deadlineNs != UINT64_MAX) {
            std::snprintf(line, sizeof line, ", until %" PRIu64 " ms", k->deadlineNs / 1000000);
            out += line;
        }
        out += "\n";
    }
    return out;
}

void Stall(Owned& o, std::unique_lock<std::mutex>& l, const char* why)
{
    std::string report = StallReport(o, why);
    void (*handler)(const char*) = o.stallHandler;
    const uint64_t seen = o.transitions;
    l.unlock();
    if (handler) {
        handler(report.c_str());
    } else {
        std::fputs(report.c_str(), stderr);
        std::fflush(stderr);
        std::abort();
    }
    l.lock();
    // Reported once: the next look waits for something to change.
    o.changed.wait(l, [&] { return !o.on || o.transitions != seen || o.holds == 0; });
}

// Threads outside the clock wait as on the manual clock, in slices: each move wakes them.
void WakeOutside()
{
    ClockState& c = clock();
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

// Pokes the blocked threads that have not looked since `round`; true when none is left.
bool PokeLaggards(Owned& o, uint64_t round)
{
    bool all = true;
    for (const auto& k : o.threads)
        if (k->depth > 0 && k->looked < round) {
            all = false;
            if (k->poke)
                k->poke();
        }
    return all;
}

// Ten minutes of clock time moved by the sources alone, with no thread woken: a wait that no
// board event ends.
constexpr uint64_t kQuietLimitNs = 600ull * 1000000000ull;

void RunOwned()
{
    Owned& o = owned();
    ClockState& c = clock();
    std::unique_lock<std::mutex> l(o.lock);
    // The round begun by the last move: when no thread left a wait since, the looks the move
    // asked for are this round's.
    uint64_t carried = 0, carriedStart = 0;
    while (o.on) {
        o.changed.wait(l, [&] { return !o.on || AllBlocked(o); });
        if (!o.on)
            break;
        const bool carry = carried && o.transitions == carriedStart;
        const uint64_t round = carry ? carried : ++o.round;
        const uint64_t start = carry ? carriedStart : o.transitions;
        carried = 0;
        bool settled = false;
        for (int tries = 0; o.on; ++tries) {
            if (PokeLaggards(o, round)) {
                settled = true;
                break;
            }
            // A poke lost before its thread blocked is sent again; first soon, then at a walk.
            auto rest = std::chrono::microseconds(tries < 20 ? 20 : 1000);
            o.changed.wait_for(l, rest);
            if (o.transitions != start || !AllBlocked(o))
                break;
        }
        if (!settled || !o.on)
            continue;

        if (o.holds > 0) {
            Stall(o, l, "time is held while every thread waits");
            continue;
        }
        const uint64_t now = c.manualNs.load();
        uint64_t due = UINT64_MAX;
        for (const auto& k : o.threads)
            due = std::min(due, k->deadlineNs);
        l.unlock();
        uint64_t event = UINT64_MAX;
        {
            std::lock_guard<std::mutex> g(o.sourceLock);
            for (const Source& s : o.sources) {
                uint64_t n = s.next();
                if (n != UINT64_MAX)
                    event = std::min(event, now + n);
            }
        }
        l.lock();
        if (o.transitions != start)
            continue;
        uint64_t target = std::min(due, event);
        if (target == UINT64_MAX) {
            Stall(o, l, "every thread waits and nothing is due");
            continue;
        }
        if (due > event && now - std::min(now, o.lastWokeNs) >= kQuietLimitNs) {
            Stall(o, l, "the board ran ten minutes and no thread woke");
            continue;
        }
        target = std::max(target, now);
        if (o.grainNs > 1 && target > now)
            target = now + (target - now + o.grainNs - 1) / o.grainNs * o.grainNs;
        c.manualNs.store(target);
        o.moves++;
        l.unlock();
        if (target > now) {
            // Writers of the source list hold both locks: this one alone keeps it still.
            std::lock_guard<std::mutex> g(o.sourceLock);
            for (const Source& s : o.sources)
                s.advance(target - now);
        }
        WakeOutside();
        l.lock();
        // Every waiter looks again at the new time: those whose deadline came leave their waits.
        carried = ++o.round;
        carriedStart = o.transitions;
        for (const auto& k : o.threads)
            if (k->depth > 0 && k->poke)
                k->poke();
    }
}

}  // namespace

bool ClockIsOwned()
{
    return clock().owned.load(std::memory_order_relaxed);
}

struct ClockWaitScope::Saved {
    std::string what;
    uint64_t deadlineNs;
    std::function<void()> poke;
};

void ClockWaitScope::Begin(std::string what, uint64_t deadlineMs, std::function<void()> poke)
{
    Owned& o = owned();
    std::lock_guard<std::mutex> g(o.lock);
    KnownThread* k = KnownHere(o);
    if (!k || state_)
        return;
    if (k->depth > 0)
        saved_ = new Saved{std::move(k->what), k->deadlineNs, std::move(k->poke)};
    k->what = std::move(what);
    k->deadlineNs = deadlineMs == kClockNever ? UINT64_MAX : deadlineMs * 1000000;
    k->poke = std::move(poke);
    k->looked = 0;
    if (k->depth++ == 0)
        o.blocked++;
    state_ = k;
    timed_ = deadlineMs != kClockNever;
    if (timed_)
        clock().waiters++;
    o.changed.notify_all();
}

ClockWaitScope::~ClockWaitScope()
{
    if (!state_)
        return;
    if (timed_)
        clock().waiters--;
    Owned& o = owned();
    std::lock_guard<std::mutex> g(o.lock);
    KnownThread* k = KnownHere(o);
    if (k == state_) {
        if (saved_) {
            k->what = std::move(saved_->what);
            k->deadlineNs = saved_->deadlineNs;
            k->poke = std::move(saved_->poke);
        } else {
            k->poke = nullptr;
        }
        k->looked = 0;
        if (--k->depth == 0)
            o.blocked--;
        o.transitions++;
        o.lastWokeNs = clock().manualNs.load();
        o.changed.notify_all();
    }
    delete saved_;
}

uint64_t ClockWaitScope::Look() const
{
    return owned().round.load();
}

bool ClockWaitScope::Sleeping(uint64_t look)
{
    if (!state_)
        return false;
    Owned& o = owned();
    std::lock_guard<std::mutex> g(o.lock);
    if (KnownHere(o) != state_)
        return false;
    static_cast<KnownThread*>(state_)->looked = look;
    o.changed.notify_all();
    return true;
}

int AddClockSource(std::function<uint64_t()> next, std::function<void(uint64_t ns)> advance)
{
    Owned& o = owned();
    std::lock_guard<std::mutex> s(o.sourceLock);
    std::lock_guard<std::mutex> g(o.lock);
    int id = o.nextId++;
    o.sources.push_back({id, std::move(next), std::move(advance)});
    return id;
}

void RemoveClockSource(int id)
{
    Owned& o = owned();
    std::lock_guard<std::mutex> s(o.sourceLock);
    std::lock_guard<std::mutex> g(o.lock);
    std::erase_if(o.sources, [&](const Source& x) { return x.id == id; });
}

void* KnowNewThread()
{
    Owned& o = owned();
    std::lock_guard<std::mutex> g(o.lock);
    if (!o.on)
        return nullptr;
    return new std::shared_ptr<KnownThread>(Know(o, "a thread of CreateThread"));
}

void ThreadStarted(void* token, uint32_t tid)
{
    if (!token)
        return;
    auto* k = static_cast<std::shared_ptr<KnownThread>*>(token);
    {
        Owned& o = owned();
        std::lock_guard<std::mutex> g(o.lock);
        (*k)->name = "thread " + std::to_string(tid);
    }
    t_known = std::move(*k);
    delete k;
}

void DropNewThread(void* token)
{
    if (!token)
        return;
    auto* k = static_cast<std::shared_ptr<KnownThread>*>(token);
    {
        Owned& o = owned();
        std::lock_guard<std::mutex> g(o.lock);
        Forget(o, *k);
    }
    delete k;
}

bool ClockIsHeld()
{
    Owned& o = owned();
    std::lock_guard<std::mutex> g(o.lock);
    return o.on && o.holds > 0;
}

bool ClockIsKnownThread()
{
    Owned& o = owned();
    std::lock_guard<std::mutex> g(o.lock);
    return KnownHere(o) != nullptr;
}

void ThreadEnds()
{
    if (!t_known)
        return;
    Owned& o = owned();
    std::lock_guard<std::mutex> g(o.lock);
    Forget(o, t_known);
    t_known.reset();
}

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

void* ClockKnowNewThread() { return detail::KnowNewThread(); }
void ClockThreadStarted(void* token, uint32_t tid) { detail::ThreadStarted(token, tid); }
void ClockDropNewThread(void* token) { detail::DropNewThread(token); }
void ClockThreadEnds() { detail::ThreadEnds(); }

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
    if (c.owned.load()) {
        // A jump of the held clock: the test steps time past the sources (they stay where they
        // are), and every waiter looks again.
        auto& o = win32::detail::owned();
        {
            std::lock_guard<std::mutex> g(o.lock);
            if (!o.on || o.holds == 0 || ms == 0)
                return;
            c.manualNs.fetch_add(ms * 1000000);
            o.moves++;
            o.transitions++;
            ++o.round;
            for (const auto& k : o.threads)
                if (k->depth > 0 && k->poke)
                    k->poke();
            o.changed.notify_all();
        }
        win32::detail::WakeOutside();
        return;
    }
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

void UseOwnedClock()
{
    using namespace win32::detail;
    ClockState& c = win32::detail::clock();
    Owned& o = win32::detail::owned();
    std::lock_guard<std::mutex> g(o.lock);
    if (o.on)
        return;
    if (!c.manual.load()) {
        c.manualNs.store(ClockNowNs());
        c.manual.store(true);
    }
    o.generation++;
    o.threads.clear();
    o.blocked = 0;
    o.holds = 0;
    o.grainNs = 0;
    o.lastWokeNs = c.manualNs.load();
    t_known = Know(o, "the test's thread");
    o.on = true;
    c.owned.store(true);
    o.runner = std::thread(RunOwned);
}

void SetClockStallHandler(void (*handler)(const char* report))
{
    auto& o = win32::detail::owned();
    std::lock_guard<std::mutex> g(o.lock);
    o.stallHandler = handler;
}

void SetClockGrain(uint64_t ms)
{
    auto& o = win32::detail::owned();
    std::lock_guard<std::mutex> g(o.lock);
    o.grainNs = ms * 1000000;
}

void HoldClock()
{
    auto& o = win32::detail::owned();
    std::lock_guard<std::mutex> g(o.lock);
    o.holds++;
    o.transitions++;
    o.changed.notify_all();
}

void ReleaseClock()
{
    auto& o = win32::detail::owned();
    std::lock_guard<std::mutex> g(o.lock);
    if (o.holds > 0)
        o.holds--;
    o.changed.notify_all();
}

int ClockThreads()
{
    auto& o = win32::detail::owned();
    std::lock_guard<std::mutex> g(o.lock);
    return o.on ? int(o.threads.size()) : 0;
}

int ClockBlocked()
{
    auto& o = win32::detail::owned();
    std::lock_guard<std::mutex> g(o.lock);
    return o.on ? int(o.blocked) : 0;
}

uint64_t ClockMoves()
{
    auto& o = win32::detail::owned();
    std::lock_guard<std::mutex> g(o.lock);
    return o.moves;
}

void UseRealClock()
{
    auto& c = win32::detail::clock();
    auto& o = win32::detail::owned();
    {
        std::unique_lock<std::mutex> l(o.lock);
        if (o.on) {
            o.on = false;
            c.owned.store(false);
            // The waits it knew go on as the manual clock's until the real clock is back.
            for (const auto& k : o.threads)
                if (k->depth > 0 && k->poke)
                    k->poke();
            o.threads.clear();
            o.blocked = 0;
            o.holds = 0;
            o.changed.notify_all();
            std::thread runner = std::move(o.runner);
            l.unlock();
            if (runner.joinable())
                runner.join();
            win32::detail::t_known.reset();
        }
    }
    if (!c.manual.load())
        return;
    uint64_t manual = c.manualNs.load();
    uint64_t real = win32::detail::RealNs() + c.offsetNs.load();
    if (manual > real)
        c.offsetNs.fetch_add(manual - real);
    c.manual.store(false);
    AdvanceClock(0);
}

struct ClockThread::State {
    std::function<void()> body;
    HANDLE thread = nullptr;
};

namespace {
DWORD WINAPI RunClockThread(LPVOID arg)
{
    static_cast<ClockThread::State*>(arg)->body();
    return 0;
}
}  // namespace

ClockThread::ClockThread(std::function<void()> body) : state_(new State{std::move(body)})
{
    state_->thread = CreateThread(nullptr, 0, RunClockThread, state_, 0, nullptr);
    if (!state_->thread)
        std::abort();
}

ClockThread::ClockThread(ClockThread&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}

ClockThread::~ClockThread()
{
    join();
    delete state_;
}

void ClockThread::join()
{
    if (!state_ || !state_->thread)
        return;
    WaitForSingleObject(state_->thread, INFINITE);
    CloseHandle(state_->thread);
    state_->thread = nullptr;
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
        // A poll of time: on the owned clock it waits for the next millisecond.
        // While a test holds the clock no millisecond can pass: then it only yields.
        if (win32::detail::ClockIsOwned() && win32::detail::ClockIsKnownThread() && !win32::detail::ClockIsHeld())
            dwMilliseconds = 1;
        else {
            ::sched_yield();
            return;
        }
    }
    win32::detail::ClockSleepUntil(win32::detail::ClockDeadline(dwMilliseconds));
}
