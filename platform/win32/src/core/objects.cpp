// Events, mutexes, semaphores and the waits on every waitable object of the layer.
#include "core.h"

#include <win32/handleapi.h>
#include <win32/processthreadsapi.h>
#include <win32/synchapi.h>
#include <win32x/clock.h>
#include <win32x/process.h>

#include <algorithm>
#include <string>
#include <climits>
#include <cstring>
#include <vector>

namespace win32::detail {

Waitable::Waitable(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs in order to delete it.
Waitable::~Waitable() = default;

}  // namespace win32::detail

namespace win32::core {
namespace {

using detail::kClockNever;

// How often a wait looks whether the owner of a mutex, or a process it waits for, in another
// process still lives: a process that is killed cannot say so itself.
constexpr int64_t kLivenessPollNs = 50 * 1000000;
// Longest real sleep under a manual clock, whose time is not tied to real time, so the wait has to
// look at it again and again.
constexpr int64_t kManualSliceNs = 20 * 1000000;
constexpr int64_t kOwnedSliceNs = 100 * 1000000;

struct Owned {
    // Weak, so that a thread's list does not keep a table alive.
    std::weak_ptr<ObjectTable> table;
    uint32_t index;
    // Generation of the slot when the mutex was taken; it tells this mutex from a later object in
    // a reused slot.
    uint32_t gen;
};

// The mutexes a thread owns, abandoned when it ends. A plain pointer, so that it stays usable
// while the thread's other thread-local objects are destroyed in any order.
__attribute__((tls_model("initial-exec"))) thread_local std::vector<Owned>* t_owned = nullptr;

// Runs at thread exit and hands on the mutexes the thread still owns.
struct OwnedGuard {
    ~OwnedGuard() { AbandonOwnedMutexes(); }
};
thread_local OwnedGuard t_ownedGuard;

std::vector<Owned>& OwnedList()
{
    // The list is made on the first mutex a thread takes, so threads that never own one pay
    // nothing.
    if (!t_owned) {
        t_owned = new std::vector<Owned>;
        (void)&t_ownedGuard;  // registers the guard's destructor for this thread
    }
    return *t_owned;
}

struct Me {
    uint32_t pid;
    uint32_t tid;
    // Start time of the process. Together with the pid it names one process even after the pid has
    // been reused.
    uint64_t start;
};

Me CurrentMe(ObjectTable& t)
{
    return Me{t.pid(), CurrentTid(), t.startTime()};
}

// A handle to another type of object gets the same error as an unknown handle.
std::shared_ptr<Waitable> ObjectOf(HANDLE handle, SlotType type)
{
    auto obj = detail::LookupHandleAs<Waitable>(handle);
    if (!obj || obj->impl().type != type) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return obj;
}

// Creates or opens a named object of a type. init runs on a new slot (lock held).
template <class Init>
HANDLE CreateNamed(SlotType type, LPCSTR name, Init init, LPSECURITY_ATTRIBUTES sa)
{
    auto table = ObjectTable::CurrentOrFail();
    if (!table)
        return nullptr;
    // Names must leave room below kNameMax, so one of exactly kNameMax characters is already
    // refused.
    if (name && std::strlen(name) >= kNameMax) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    bool inherit = sa && sa->bInheritHandle;
    std::shared_ptr<SyncObject> obj;
    bool existed = false;
    bool ownedNow = false;
    {
        // The lookup and the allocation happen under one lock, so two callers creating the same
        // name cannot both find it missing and make two objects.
        TableGuard guard(*table);
        // A null or empty name skips the lookup, so each such call makes a separate unnamed
        // object.
        int index = (name && *name) ? table->findNamed(guard, name) : -1;
        if (index >= 0) {
            if (table->slot(index).type != uint32_t(type)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            // init does not run for an existing object, so it keeps its state and the caller's
            // initial values are ignored.
            existed = true;
        } else {
            index = table->allocSlot(guard, type, (name && *name) ? name : nullptr);
            if (index < 0) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            init(table->slot(index));
        }
        obj = std::make_shared<SyncObject>(table, index, type);
        // Decided while the lock is held. An existing mutex is never noted, even if the caller
        // asked to be its initial owner.
        ownedNow = !existed && type == SlotType::Mutex && table->slot(index).ownerPid;
    }
    if (ownedNow)
        NoteMutexOwned(table, obj->impl().ref.index());
    HANDLE h = detail::AllocHandle(obj, inherit);
    // Set last, so that nothing called before it can overwrite it. Success also sets a value,
    // because callers tell a new object from an existing one by the last error alone.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

// Only opens. Unlike CreateNamed it treats a missing name as an error, and openNamed supplies the
// error code.
HANDLE OpenNamed(SlotType type, LPCSTR name, BOOL inherit)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto table = ObjectTable::CurrentOrFail();
    if (!table)
        return nullptr;
    std::shared_ptr<SyncObject> obj;
    {
        TableGuard guard(*table);
        DWORD error = 0;
        int index = table->openNamed(guard, name, type, error);
        if (index < 0) {
            SetLastError(error);
            return nullptr;
        }
        obj = std::make_shared<SyncObject>(table, index, type);
    }
    return detail::AllocHandle(obj, inherit != FALSE);
}

// One look at a wait set with the table locked.
struct WaitEntry {
    Waitable::Impl* impl;
    // pulseSeq as of this waiter's last look. A different value in the slot means that PulseEvent
    // ran since then.
    uint32_t seenPulse;
};

// The objects of a wait as the owned clock's stall report names them.
std::string DescribeWait(const std::vector<WaitEntry>& entries, bool waitAll)
{
    std::string out = entries.size() == 1 ? "WaitForSingleObject(" : (waitAll ? "WaitForMultipleObjects(all of " : "WaitForMultipleObjects(");
    // Locks the table itself, so it must be called without a TableGuard held, and entries must not
    // be empty.
    ObjectTable& table = entries[0].impl->ref.table();
    TableGuard guard(table);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Slot& s = entries[i].impl->ref.slot();
        if (i)
            out += ", ";
        out += SlotTypeName(static_cast<SlotType>(s.type));
        // The name is taken by its stored length. An object without one appears by its slot
        // number, such as #12.
        if (s.nameLen)
            out += " \"" + std::string(s.name, s.nameLen) + "\"";
        else
            out += " #" + std::to_string(entries[i].impl->ref.index());
    }
    return out + ")";
}

// Only tests and changes nothing, so a wait for all can check the whole set before Acquire takes
// anything. The caller holds the table lock.
bool Signalled(const Slot& s, const WaitEntry& e, const Me& me)
{
    switch (static_cast<SlotType>(s.type)) {
    case SlotType::Event:
        // A pulse passes a waiter whose seenPulse is older. On a manual-reset event that is each
        // such waiter; on an auto-reset event only one that still finds a token.
        return s.count || (s.pulseSeq != e.seenPulse && ((s.flags & kManualReset) || s.pulseTokens));
    case SlotType::Mutex:
        // The owning thread passes as well, which lets it take the mutex again without blocking
        // itself.
        return !s.ownerPid || (s.ownerPid == me.pid && s.ownerTid == me.tid);
    case SlotType::Semaphore:
        return s.count > 0;
    case SlotType::Thread:
    case SlotType::Process:
        // Threads and processes stay signalled once they have exited; Acquire takes nothing from
        // them.
        return s.flags & kExited;
    default:
        return false;
    }
}

// Takes what a satisfied wait takes; returns whether a mutex came abandoned.
bool Acquire(Slot& s, const WaitEntry& e, const Me& me, const std::shared_ptr<ObjectTable>& table, uint32_t index)
{
    switch (static_cast<SlotType>(s.type)) {
    case SlotType::Event:
        // A manual-reset event is left as it is. An auto-reset event gives up its set state first,
        // and a pulse token only if it was not set.
        if (!(s.flags & kManualReset)) {
            if (s.count)
                s.count = 0;
            else if (s.pulseTokens)
                s.pulseTokens--;
        }
        return false;
    case SlotType::Mutex:
        // Signalled has already passed, so an owner here can only be the calling thread. count is
        // the depth of its nested acquisitions.
        if (s.ownerPid) {
            s.count++;
            return false;
        } else {
            // The flag is cleared as it is read, so only the first new owner learns that the mutex
            // was abandoned.
            bool abandoned = s.flags & kAbandoned;
            s.flags &= ~kAbandoned;
            s.ownerPid = me.pid;
            s.ownerTid = me.tid;
            s.ownerStart = me.start;
            s.count = 1;
            OwnedList().push_back(Owned{table, index, s.gen});
            return abandoned;
        }
    case SlotType::Semaphore:
        s.count--;
        return false;
    default:
        return false;
    }
}

struct Liveness {
    uint32_t pid;
    uint64_t start;
};

// What in the set depends on another process that might die without a word.
void NoteOtherProcesses(const Slot& s, const Me& me, std::vector<Liveness>& out)
{
    switch (static_cast<SlotType>(s.type)) {
    case SlotType::Mutex:
        // An owner in this process needs no polling: its thread abandons the mutex on exit through
        // AbandonOwnedMutexes.
        if (s.ownerPid && s.ownerPid != me.pid)
            out.push_back({s.ownerPid, s.ownerStart});
        break;
    case SlotType::Thread:
    case SlotType::Process:
        // A child of this process is reaped here, which reports its end at once.
        if (!(s.flags & kExited) && s.pid && s.pid != me.pid && !((s.flags & kReaped) && s.parentPid == me.pid))
            out.push_back({s.pid, s.startTime});
        break;
    default:
        break;
    }
}

// Real monotonic time, separate from the layer's clock. The liveness polls must go on even when
// that clock stands still.
int64_t NowRealNs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// Must run on the thread that owns the mutex, as the list belongs to the calling thread.
void NoteMutexOwned(const std::shared_ptr<ObjectTable>& table, uint32_t index)
{
    OwnedList().push_back(Owned{table, index, table->slot(index).gen});
}

void NoteMutexReleased(ObjectTable& table, uint32_t index)
{
    if (!t_owned)
        return;
    auto& list = *t_owned;
    for (auto it = list.begin(); it != list.end(); ++it) {
        // The table is compared too, because slots of different tables can have the same index.
        if (it->index == index && it->table.lock().get() == &table) {
            list.erase(it);
            return;
        }
    }
}

void AbandonOwnedMutexes()
{
    std::vector<Owned>* owned = t_owned;
    // Detached first, so the thread's list is already gone while its entries are worked through.
    t_owned = nullptr;
    if (!owned)
        return;
    uint32_t pid = static_cast<uint32_t>(::getpid());
    uint32_t tid = CurrentTid();
    for (Owned& o : *owned) {
        std::shared_ptr<ObjectTable> t = o.table.lock();
        if (!t)
            continue;
        TableGuard guard(*t);
        Slot& s = t->slot(o.index);
        // An entry can be out of date, because the slot may have been reused or the mutex may
        // belong to someone else by now. Only a mutex that is still this one and still owned by
        // this thread is abandoned.
        if (s.gen == o.gen && s.type == uint32_t(SlotType::Mutex) && s.ownerPid == pid && s.ownerTid == tid) {
            s.ownerPid = s.ownerTid = 0;
            s.count = 0;
            // The mutex is now free but marked, so the next Acquire succeeds and its wait returns
            // WAIT_ABANDONED_0 plus the index.
            s.flags |= kAbandoned;
            guard.changed(o.index);
        }
    }
    delete owned;
}

}  // namespace win32::core

namespace win32::detail {

using namespace win32::core;

// Makes an unnamed event as an object without a handle. Returns null on failure, and leaves
// reporting the error to the caller.
std::shared_ptr<Waitable> NewEvent(bool manualReset, bool initialState)
{
    auto table = ObjectTable::Current();
    if (!table)
        return nullptr;
    TableGuard guard(*table);
    int index = table->allocSlot(guard, SlotType::Event, nullptr);
    if (index < 0)
        return nullptr;
    Slot& s = table->slot(index);
    s.flags = manualReset ? uint32_t(kManualReset) : 0u;
    s.count = initialState ? 1 : 0;
    return std::make_shared<SyncObject>(table, index, SlotType::Event);
}

bool SignalEvent(const std::shared_ptr<Waitable>& event)
{
    if (!event || event->impl().type != SlotType::Event)
        return false;
    SlotRef& ref = event->impl().ref;
    TableGuard guard(ref.table());
    // Set to 1, not counted up: setting an event that is already set changes nothing for its
    // waiters.
    ref.slot().count = 1;
    guard.changed(ref.index());
    return true;
}

bool ResetEventObject(const std::shared_ptr<Waitable>& event)
{
    if (!event || event->impl().type != SlotType::Event)
        return false;
    SlotRef& ref = event->impl().ref;
    TableGuard guard(ref.table());
    // Unlike SignalEvent this does not announce a change, since a reset cannot satisfy a wait.
    ref.slot().count = 0;
    return true;
}

std::shared_ptr<Waitable> WaitableOfHandle(HANDLE handle)
{
    return LookupHandleAs<Waitable>(handle);
}

// Each round looks at the objects under the table lock, takes what satisfies the wait, and
// otherwise sleeps on a futex word and looks again. A wake-up is only a reason to look, never
// proof that the wait succeeded.
DWORD WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD timeoutMs)
{
    size_t n = objects.size();
    if (n == 0 || n > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::shared_ptr<ObjectTable> table = objects[0]->impl().ref.tablePtr();
    std::vector<WaitEntry> entries(n);
    for (size_t i = 0; i < n; ++i) {
        Waitable::Impl& impl = objects[i]->impl();
        // All objects must live in one table, because one lock has to cover the whole look.
        // Mappings and sections have no signalled state to wait for.
        if (impl.ref.tablePtr() != table || impl.type == SlotType::Mapping || impl.type == SlotType::Section) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        entries[i].impl = &impl;
        // A wait for all refuses the same object twice, as Acquire would otherwise take it twice.
        // Slots are compared rather than handles, so two handles to one object count as the same.
        if (waitAll)
            for (size_t j = 0; j < i; ++j)
                if (entries[j].impl->ref.index() == impl.ref.index()) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
    }
    // Fixed once before the loop, so that wake-ups along the way do not lengthen the wait.
    const uint64_t deadline = ClockDeadline(timeoutMs);
    const Me me = CurrentMe(*table);
    const bool single = n == 1;
    // The owned clock pokes the wait by moving the word it blocks on.
    std::atomic<uint32_t*> pokeWord{nullptr};
    // Declared after pokeWord and so destroyed before it, since the callback given to Begin refers
    // to pokeWord.
    ClockWaitScope owned;
    if (timeoutMs != 0 && ClockIsOwned())
        owned.Begin(DescribeWait(entries, waitAll), deadline, [&pokeWord] {
            if (uint32_t* w = pokeWord.load()) {
                // The word moves before the wake, so a thread that has read seen but is not yet
                // asleep finds a different value and does not block.
                Atomic(*w).fetch_add(1);
                FutexWake(w, INT_MAX, true);
            }
        });
    ClockWaiterScope timed(!owned.Active() && deadline != kClockNever && timeoutMs != 0);
    std::vector<Liveness> others;
    int64_t lastPoll = NowRealNs();
    bool first = true;

    for (;;) {
        uint32_t* word;
        uint32_t seen;
        // Taken before the objects are looked at, and handed to Sleeping() once the look has found
        // nothing.
        const uint64_t look = owned.Look();
        {
            TableGuard guard(*table);
            for (auto& e : entries) {
                const Slot& s = e.impl->ref.slot();
                // The slot has been given to another object since this one was opened.
                if (s.gen != e.impl->ref.gen()) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    return WAIT_FAILED;
                }
                // Pulses from before the wait began must not satisfy it, so the first look only
                // records where the sequence stands.
                if (first)
                    e.seenPulse = s.pulseSeq;
            }
            first = false;
            DWORD result = WAIT_TIMEOUT;
            if (waitAll) {
                // Everything is tested before anything is taken, under one lock, so a wait for all
                // never holds part of its set.
                bool all = std::all_of(entries.begin(), entries.end(),
                                       [&](const WaitEntry& e) { return Signalled(e.impl->ref.slot(), e, me); });
                if (all) {
                    // Remembers the first abandoned mutex. If objects 1 and 2 both come abandoned,
                    // the result is WAIT_ABANDONED_0 + 1.
                    int abandoned = -1;
                    for (size_t i = 0; i < n; ++i) {
                        SlotRef& r = entries[i].impl->ref;
                        if (Acquire(r.slot(), entries[i], me, table, r.index()) && abandoned < 0)
                            abandoned = static_cast<int>(i);
                    }
                    result = abandoned >= 0 ? WAIT_ABANDONED_0 + abandoned : WAIT_OBJECT_0;
                }
            } else {
                // The lowest signalled index wins and only that object is taken; the loop stops at
                // the first result.
                for (size_t i = 0; i < n && result == WAIT_TIMEOUT; ++i) {
                    SlotRef& r = entries[i].impl->ref;
                    if (Signalled(r.slot(), entries[i], me))
                        result = (Acquire(r.slot(), entries[i], me, table, r.index()) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + DWORD(i);
                }
            }
            // A pulse seen once is spent for this waiter.
            for (auto& e : entries)
                e.seenPulse = e.impl->ref.slot().pulseSeq;
            if (result != WAIT_TIMEOUT)
                return result;
            // Checked after the look, so a timeout of 0 still tests the objects once, and an
            // object signalled right at the deadline still counts.
            if (deadline != kClockNever && ClockNowMs() >= deadline)
                return WAIT_TIMEOUT;
            // Gathered anew each round, because a mutex may have changed owner while this thread
            // slept.
            others.clear();
            for (auto& e : entries)
                NoteOtherProcesses(e.impl->ref.slot(), me, others);
            if (single) {
                Slot& s = entries[0].impl->ref.slot();
                word = &s.wake;
                // Registered while the lock is held, so whoever changes the slot next can see that
                // someone waits. A single wait sleeps on its own slot's word; a wait on several
                // uses the table's common word.
                Atomic(s.waiters).fetch_add(1);
            } else {
                word = &table->header().seq;
                Atomic(table->header().multiWaiters).fetch_add(1);
            }
            // Read before the lock is released. A change made after that moves the word away from
            // seen, and FutexWait then returns at once. Read any later, such a change could be
            // slept through.
            seen = Atomic(*word).load();
        }

        // Negative means no time limit.
        int64_t sleepNs = -1;
        pokeWord.store(word);
        if (owned.Sleeping(look)) {
            // The clock's pokes end the wait; the slice only covers a clock that went meanwhile.
            sleepNs = kOwnedSliceNs;
        } else if (deadline != kClockNever) {
            // Under a manual clock the time left says nothing about real time, so the sleep is cut
            // into slices. Otherwise it is the exact rest: with the deadline at 1500 ms and the
            // clock at 1200 ms, 300000000 ns, and 0 if the deadline has just passed.
            if (ClockIsManual())
                sleepNs = kManualSliceNs;
            else
                sleepNs = std::max<int64_t>(0, int64_t(deadline * 1000000) - int64_t(ClockNowNs()));
        }
        // Caps the sleep at 50 ms while another process matters. An endless wait then sleeps 50 ms
        // at a time, and one with 20 ms left still sleeps 20.
        if (!others.empty())
            sleepNs = sleepNs < 0 ? kLivenessPollNs : std::min(sleepNs, kLivenessPollNs);
        FutexWait(word, seen, sleepNs, true);
        // Undoes the registration made before the sleep, whatever ended it. The two branches must
        // match those above.
        if (single)
            Atomic(entries[0].impl->ref.slot().waiters).fetch_sub(1);
        else
            Atomic(table->header().multiWaiters).fetch_sub(1);

        // Wake-ups may come much more often than every 50 ms, so real time limits how often
        // processes are checked.
        if (!others.empty() && NowRealNs() - lastPoll >= kLivenessPollNs) {
            lastPoll = NowRealNs();
            for (const Liveness& l : others) {
                if (!IsProcessAlive(l.pid, l.start)) {
                    // Locked only for a process found dead, not during the check itself. The next
                    // round of the loop then sees what processEnded changed.
                    TableGuard guard(*table);
                    table->processEnded(guard, l.pid, l.start, true);
                }
            }
        }
    }
}

}  // namespace win32::detail

using namespace win32::core;
using win32::detail::LookupHandleAs;

WIN32_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    // The lambda runs only for a new slot, so an existing event keeps both its kind and its state.
    return CreateNamed(SlotType::Event, lpName, [&](Slot& s) {
        s.flags = bManualReset ? uint32_t(kManualReset) : 0u;
        s.count = bInitialState ? 1 : 0;
    }, lpEventAttributes);
}

WIN32_API HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName)
{
    return OpenNamed(SlotType::Event, lpName, bInheritHandle);
}

WIN32_API BOOL WINAPI SetEvent(HANDLE hEvent)
{
    auto obj = ObjectOf(hEvent, SlotType::Event);
    return obj && win32::detail::SignalEvent(obj);
}

WIN32_API BOOL WINAPI ResetEvent(HANDLE hEvent)
{
    auto obj = ObjectOf(hEvent, SlotType::Event);
    return obj && win32::detail::ResetEventObject(obj);
}

WIN32_API BOOL WINAPI PulseEvent(HANDLE hEvent)
{
    auto obj = ObjectOf(hEvent, SlotType::Event);
    if (!obj)
        return FALSE;
    // Releases the threads waiting right now (one of them for an auto-reset event) and leaves the
    // event non-signalled.
    SlotRef& ref = obj->impl().ref;
    TableGuard guard(ref.table());
    Slot& s = ref.slot();
    // The event ends up non-signalled even if it was set before; waiters recognise the pulse by
    // the changed sequence number.
    s.count = 0;
    s.pulseSeq++;
    // Assigned, not added, so several pulses in a row leave at most one token for an auto-reset
    // event.
    s.pulseTokens = (s.flags & kManualReset) ? 0 : 1;
    guard.changed(ref.index());
    return TRUE;
}

WIN32_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName)
{
    // Fetched before CreateNamed, because the lambda receives the slot alone and needs the process
    // identity for the owner fields.
    auto table = ObjectTable::Current();
    uint32_t pid = table ? table->pid() : 0;
    uint64_t start = table ? table->startTime() : 0;
    return CreateNamed(SlotType::Mutex, lpName, [&](Slot& s) {
        // The initial owner counts only for the call that makes the mutex.
        if (bInitialOwner) {
            s.ownerPid = pid;
            s.ownerTid = CurrentTid();
            s.ownerStart = start;
            s.count = 1;
        }
    }, lpMutexAttributes);
}

WIN32_API HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName)
{
    return OpenNamed(SlotType::Mutex, lpName, bInheritHandle);
}

WIN32_API BOOL WINAPI ReleaseMutex(HANDLE hMutex)
{
    auto obj = ObjectOf(hMutex, SlotType::Mutex);
    if (!obj)
        return FALSE;
    SlotRef& ref = obj->impl().ref;
    bool last = false;
    {
        TableGuard guard(ref.table());
        Slot& s = ref.slot();
        // Ownership is by thread: another thread of the same process is refused as well.
        if (s.ownerPid != ref.table().pid() || s.ownerTid != CurrentTid()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // Gives back one level. After two acquisitions by one thread, the first release leaves the
        // mutex owned and only the second frees it and announces the change.
        if (--s.count == 0) {
            s.ownerPid = s.ownerTid = 0;
            s.ownerStart = 0;
            last = true;
            guard.changed(ref.index());
        }
    }
    // Needs no table lock, as it edits only the calling thread's list. Inner releases skip it,
    // since the list holds one entry per owned mutex however often it was taken.
    if (last)
        NoteMutexReleased(ref.table(), ref.index());
    return TRUE;
}

WIN32_API HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName)
{
    // The counts are checked before the name is looked up, so bad ones fail even when the
    // semaphore already exists.
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed(SlotType::Semaphore, lpName, [&](Slot& s) {
        s.count = lInitialCount;
        s.maxCount = lMaximumCount;
    }, lpSemaphoreAttributes);
}

WIN32_API HANDLE WINAPI OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName)
{
    return OpenNamed(SlotType::Semaphore, lpName, bInheritHandle);
}

WIN32_API BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
    auto obj = ObjectOf(hSemaphore, SlotType::Semaphore);
    if (!obj)
        return FALSE;
    if (lReleaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SlotRef& ref = obj->impl().ref;
    TableGuard guard(ref.table());
    Slot& s = ref.slot();
    // Computed in 64 bits, so a large release cannot wrap around. It is all or nothing: with count
    // 3 and maximum 4, releasing 2 fails and the count stays 3.
    if (int64_t(s.count) + lReleaseCount > s.maxCount) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    // Written only on success, and under the lock, so it is exactly the count this release added
    // to.
    if (lpPreviousCount)
        *lpPreviousCount = s.count;
    s.count += lReleaseCount;
    guard.changed(ref.index());
    return TRUE;
}

WIN32_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

WIN32_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Holds references for the whole wait, so the objects stay alive even if another thread closes
    // their handles meanwhile.
    std::vector<std::shared_ptr<win32::detail::Waitable>> objects;
    objects.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        auto obj = win32::detail::WaitableOfHandle(lpHandles[i]);
        if (!obj) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(obj));
    }
    return win32::detail::WaitForObjects(objects, bWaitAll != FALSE, dwMilliseconds);
}

WIN32_API BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                      LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions)
{
    auto self = CurrentProcessObject();
    auto isSelf = [&](HANDLE h) {
        auto p = LookupHandleAs<ProcessObject>(h);
        // Compares slot and table rather than pointers, so separate objects that stand for this
        // same process also match.
        return p && self && p->impl().ref.index() == self->impl().ref.index() && p->impl().ref.tablePtr() == self->impl().ref.tablePtr();
    };
    if (!isSelf(hSourceProcessHandle) || !isSelf(hTargetProcessHandle)) {
        // Handles go only between threads of one process here.
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Looked up before the source handle is closed, since the reference taken here keeps the
    // object alive for the new handle.
    auto obj = win32::detail::LookupHandle(hSourceHandle);
    // The source is closed even when the duplication then fails or no target pointer is given.
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        win32::detail::FreeHandle(hSourceHandle);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE h = win32::detail::AllocHandle(std::move(obj), bInheritHandle != FALSE);
    // Without a place to store it, the new handle is freed again; with DUPLICATE_CLOSE_SOURCE the
    // call then amounts to closing the source.
    if (lpTargetHandle)
        *lpTargetHandle = h;
    else
        win32::detail::FreeHandle(h);
    return TRUE;
}
