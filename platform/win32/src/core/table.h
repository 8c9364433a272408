// The machine's object table: one file under the machine root, mapped by every process of the
// root, that holds every event, mutex, semaphore, thread, process and file mapping as a slot.
//
// One robust process-shared mutex guards the whole table, so a wait evaluates its whole set of
// objects at once (wait-all takes all or nothing) and a process that dies holding the lock does
// not stop the machine. Waiters sleep on futex words in the table: a wait on one object on the
// slot's own word, a wait on several objects on the table's word; every state change bumps both.
//
// Each process has a record (pid and start time); a slot carries a bit for every process that
// holds it, so the objects of processes that died are collected by whoever notices, and a
// named object whose holders all died is gone.
#pragma once

#include <win32/types.h>

#include "futex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>

namespace win32::core {

enum class SlotType : uint32_t { Free = 0, Event, Mutex, Semaphore, Thread, Process, Mapping, Section };

const char* SlotTypeName(SlotType type);

inline constexpr uint32_t kMaxProcesses = 256;
// The slots one process may hold: a program that makes objects without end runs out of its own
// share, and the other programs of the machine still find room.
inline constexpr uint32_t kSlotsPerProcess = 1024;
// Room for every process at its whole share, so that no set of processes the table has records
// for can take the last slot from another. The file is sparse: only the slots in use take memory.
inline constexpr uint32_t kMaxSlots = kMaxProcesses * kSlotsPerProcess;
inline constexpr uint32_t kHolderWords = kMaxProcesses / 64;
inline constexpr uint32_t kNameMax = 260;

enum SlotFlag : uint32_t {
    kManualReset = 1,   // event
    kAbandoned = 2,     // mutex: its owner ended without releasing it
    kExited = 4,        // thread, process: ended
    kExitCodeSet = 8,   // thread, process: exitCode is the code the object ended with
    kReaped = 16,       // process: a child whose parent reaps it (the parent reports its end)
};

struct ProcessRecord {
    uint32_t pid;    // 0: free
    uint32_t slots;  // slots whose holders include this record
    uint64_t startTime;
};

// A set of process records, one bit each.
struct HolderSet {
    uint64_t words[kHolderWords];
    bool has(uint32_t r) const { return words[r / 64] & (uint64_t(1) << (r % 64)); }
    void add(uint32_t r) { words[r / 64] |= uint64_t(1) << (r % 64); }
    void remove(uint32_t r) { words[r / 64] &= ~(uint64_t(1) << (r % 64)); }
    bool empty() const
    {
        for (uint64_t w : words)
            if (w)
                return false;
        return true;
    }
};

struct Slot {
    uint32_t type;
    uint32_t gen;       // bumped at every allocation, so a stale reference is detected
    HolderSet holders;  // the process records that hold the slot
    uint32_t flags;
    int32_t count;      // event: 0/1 signalled; semaphore: count; mutex: recursion
    int32_t maxCount;   // semaphore
    uint32_t ownerPid;  // mutex owner, 0 when free
    uint32_t ownerTid;
    uint32_t pulseSeq;  // event: bumped by PulseEvent
    uint64_t ownerStart;
    uint32_t pid;       // thread, process: whose; 0 while a child is being started
    uint32_t tid;
    uint64_t startTime;
    uint32_t parentPid; // process: the process that started it
    uint32_t exitCode;
    uint32_t pulseTokens;
    uint32_t wake;      // futex word of single-object waiters
    uint32_t waiters;   // how many sleep on wake
    uint32_t nextFree;  // free list: index + 1
    uint64_t size;      // mapping, section: bytes
    uint32_t nameHash;
    uint32_t nameLen;   // 0: unnamed
    char name[kNameMax];
};

// A byte budget of an injected drive fault that every process of the machine counts down.
struct SharedBudget {
    uint64_t left;
    uint64_t source;  // hash of the machine.ini text it was set from
    uint32_t set;
    uint32_t pad;
};

struct TableHeader {
    uint32_t magic;
    uint32_t version;
    uint64_t bytes;
    pthread_mutex_t lock;
    uint32_t seq;           // futex word of multi-object waiters
    uint32_t multiWaiters;  // how many sleep on seq
    uint32_t highWater;     // slots below have been used
    uint32_t freeHead;      // index + 1 of the first free slot below highWater
    ProcessRecord processes[kMaxProcesses];
    SharedBudget faultBudgets[26][2];  // per drive letter: [0] the disk fills, [1] writes fail
};

struct TableLayout {
    TableHeader header;
    Slot slots[kMaxSlots];
};

class ObjectTable;

// The table lock. Wakes the waiters of changed slots after unlocking.
class TableGuard {
public:
    explicit TableGuard(ObjectTable& table);
    ~TableGuard();
    TableGuard(const TableGuard&) = delete;
    TableGuard& operator=(const TableGuard&) = delete;
    // Records a state change of a slot that waiters must see.
    void changed(uint32_t index);
    // Wakes every waiter (manual clock steps, collected processes).
    void changedAll();

private:
    ObjectTable& table_;
    std::vector<uint32_t> wake_;
    bool wakeAll_ = false;
    bool wakeSeq_ = false;
};

class ObjectTable : public std::enable_shared_from_this<ObjectTable> {
public:
    // The table of the current machine root, attached on first use (null when it cannot be).
    static std::shared_ptr<ObjectTable> Current();
    // Current() for a Win32 function: sets ERROR_GEN_FAILURE when there is no table.
    static std::shared_ptr<ObjectTable> CurrentOrFail();

    ~ObjectTable();

    TableHeader& header() { return layout_->header; }
    Slot& slot(uint32_t index) { return layout_->slots[index]; }
    // The slots that have been used (the header's extent, never past the table).
    uint32_t extent() const { return layout_->header.highWater < kMaxSlots ? layout_->header.highWater : kMaxSlots; }
    uint32_t processIndex() const { return processIndex_; }
    uint32_t pid() const { return pid_; }
    uint64_t startTime() const { return startTime_; }
    const std::string& folder() const { return folder_; }

    // All below: with the table locked.
    // A new slot of a type (a SlotRef then holds it); -1 when the table is full, this process
    // holds its whole share of it (both logged), or the name is too long.
    int allocSlot(TableGuard& guard, SlotType type, const char* name);
    // The slot of a live object of that name (any type), -1 when none. Objects whose holders all
    // died are collected on the way.
    int findNamed(TableGuard& guard, const char* name);
    // findNamed for an Open function: the slot of that name and type, else -1 with error set to
    // ERROR_FILE_NOT_FOUND (no such name) or ERROR_INVALID_HANDLE (a name of another type).
    int openNamed(TableGuard& guard, const char* name, SlotType type, DWORD& error);
    // This process takes or drops a reference; the last drop of the last process frees the slot.
    void hold(uint32_t index);
    void release(TableGuard& guard, uint32_t index);
    // Frees a slot from allocSlot that nobody came to hold (its set-up failed).
    void discard(uint32_t index);
    // A process of the machine ended: its mutexes are abandoned, its threads and process object
    // end (killed: with a failure code unless one was recorded), its references are dropped.
    void processEnded(TableGuard& guard, uint32_t pid, uint64_t startTime, bool killed);
    // Looks for records of processes that died and collects them.
    void collectDead(TableGuard& guard);
    // This process ends: the mutexes its threads own are abandoned.
    void abandonMutexesOf(TableGuard& guard, uint32_t pid, uint32_t tid);

    // Linux path of the backing file of a mapping slot.
    std::string mappingPath(uint32_t index, uint32_t gen) const;

    // Locks the table mutex, repairing it when its owner died.
    void lock();
    void unlock();

private:
    ObjectTable() = default;
    bool attach(const std::string& root);
    void freeSlot(uint32_t index);
    // Makes the header's slot bookkeeping consistent with the slots (another process or a stray
    // write may have damaged it); true when something had to be mended.
    bool repairHeader();
    bool recordAlive(uint32_t record);

    int fd_ = -1;
    TableLayout* layout_ = nullptr;
    std::string folder_;
    uint32_t processIndex_ = 0;
    uint32_t pid_ = 0;
    uint64_t startTime_ = 0;
    std::vector<uint32_t> localHolds_;  // handles of this process per slot (under the lock)
    bool shareLogged_ = false;          // the refusal for want of a share has been logged
    bool fullLogged_ = false;           // ... for want of a free slot
};

// A counted reference of this process to a slot. Made with the table locked; its destructor
// takes the lock itself.
class SlotRef {
public:
    SlotRef(std::shared_ptr<ObjectTable> table, uint32_t index);
    ~SlotRef();
    SlotRef(const SlotRef&) = delete;
    SlotRef& operator=(const SlotRef&) = delete;
    ObjectTable& table() const { return *table_; }
    const std::shared_ptr<ObjectTable>& tablePtr() const { return table_; }
    uint32_t index() const { return index_; }
    uint32_t gen() const { return gen_; }
    Slot& slot() const { return table_->slot(index_); }

private:
    std::shared_ptr<ObjectTable> table_;
    uint32_t index_;
    uint32_t gen_;
};

}  // namespace win32::core
