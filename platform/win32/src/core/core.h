// Shared inside the platform core: the kernel objects that live in the object table.
#pragma once

#include <win32x/sync.h>

#include "table.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <pthread.h>

namespace win32::detail {

class Waitable::Impl {
public:
    Impl(std::shared_ptr<core::ObjectTable> table, uint32_t index, core::SlotType type)
        : ref(std::move(table), index), type(type) {}
    core::SlotRef ref;
    core::SlotType type;
};

}  // namespace win32::detail

namespace win32::core {

using detail::Waitable;

// Events, mutexes and semaphores.
class SyncObject : public Waitable {
public:
    SyncObject(std::shared_ptr<ObjectTable> table, uint32_t index, SlotType type)
        : Waitable(std::make_unique<Impl>(std::move(table), index, type)) {}
    const char* typeName() const override { return SlotTypeName(impl().type); }
};

// A thread of this process (or, remote, the first thread of a child process).
class ThreadObject : public Waitable {
public:
    ThreadObject(std::shared_ptr<ObjectTable> table, uint32_t index)
        : Waitable(std::make_unique<Impl>(std::move(table), index, SlotType::Thread)) {}
    const char* typeName() const override { return "thread"; }

    // Taken by whoever suspends or resumes the thread, and by the thread itself only at its start
    // and its end, when no park signal is on its way: a parked thread never holds it.
    std::mutex suspendLock;
    pthread_t pthread{};
    uint32_t tid = 0;          // futex word while the creator waits for the new thread
    bool remote = false;
    bool layerThread = false;  // started by CreateThread: runs the thread hooks
    std::atomic<bool> started{false};  // past its creation suspension
    std::atomic<bool> alive{true};
    std::atomic<bool> finished{false};
    std::atomic<int> priority{0};
    uint32_t suspendCount = 0;  // the thread parks while non-zero
    uint32_t parkSeq = 0;       // futex word: bumped at every change of suspendCount
    uint32_t parkAck = 0;       // futex word: bumped by the parked thread each time it sees itself suspended
    DWORD (*start)(void*) = nullptr;
    void* parameter = nullptr;
};

// A process: this one or a child.
class ProcessObject : public Waitable {
public:
    ProcessObject(std::shared_ptr<ObjectTable> table, uint32_t index)
        : Waitable(std::make_unique<Impl>(std::move(table), index, SlotType::Process)) {}
    const char* typeName() const override { return "process"; }
};

// Whether the caller's thread owns the mutex of a slot, and the bookkeeping of owned mutexes that
// the end of a thread abandons.
void NoteMutexOwned(const std::shared_ptr<ObjectTable>& table, uint32_t index);
void NoteMutexReleased(ObjectTable& table, uint32_t index);
// Abandons the mutexes the calling thread still owns (its end).
void AbandonOwnedMutexes();

// Around a lock of the layer: a SuspendThread that meets the thread in between takes effect
// when the last hold is let go (the thread never stops with the lock held).
void HoldPark();
void ReleasePark();

// The object of the calling thread and of this process (made on first use).
std::shared_ptr<ThreadObject> CurrentThreadObject();
std::shared_ptr<ProcessObject> CurrentProcessObject();

// Counts the caller as a timed waiter of the clock (win32test::ClockWaiters) for its scope.
class ClockWaiterScope {
public:
    explicit ClockWaiterScope(bool timed);
    ~ClockWaiterScope();

private:
    bool timed_;
};

// The owned clock's accounting of the threads the layer makes (clock.cpp): CreateThread takes a
// token while the clock runs (null otherwise), the new thread hands it in when it starts (or the
// creator drops it when the thread could not be made), and the thread leaves the clock last of
// all when it ends.
void* ClockKnowNewThread();
void ClockThreadStarted(void* token, uint32_t tid);
void ClockDropNewThread(void* token);
void ClockThreadEnds();

// Marks the end of a process whose start this process saw (a reaped child).
void ChildEnded(const std::shared_ptr<ObjectTable>& table, uint32_t pid, uint64_t startTime, int status);

}  // namespace win32::core
