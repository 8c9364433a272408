// The machine's window table and atom table: one file under the machine root mapped shared by
// every process of the machine, so that a window handle means the same window everywhere and a
// registered message name has the same number in every process.
#pragma once

#include <win32/types.h>

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>

namespace win32::user {

constexpr uint32_t kWindowSlots = 4096;
constexpr uint32_t kClassNameMax = 256;  // with the terminating zero
constexpr uint32_t kTextMax = 1024;      // the table keeps this much of a window text for other processes
constexpr uint32_t kAtomFirst = 0xC000;
constexpr uint32_t kAtomSlots = 0x4000;  // 0xC000 .. 0xFFFF
constexpr uint32_t kAtomNameMax = 256;

// Slot 0 is the desktop window, owned by no process.
constexpr uint32_t kDesktopIndex = 0;

enum SlotFlags : uint32_t {
    kSlotMessageOnly = 1u << 0,
};

struct WindowSlot {
    uint32_t handle;      // the live handle, 0 when the slot is free
    uint32_t generation;  // generation of the last handle given out from this slot
    int32_t ownerPid;
    uint32_t ownerTid;
    uint64_t ownerStart;  // start time of the owner process, to tell a reused pid
    uint64_t sequence;    // creation order: newer top-level windows lie above older ones
    uint32_t parent;      // parent of a child window
    uint32_t owner;       // owner of a top-level window
    uint32_t style;
    uint32_t exStyle;
    uint32_t flags;
    int32_t id;
    int64_t userData;
    uint32_t textBytes;   // length of the whole text; the table holds at most kTextMax - 1 bytes
    uint16_t classAtom;
    uint16_t reserved;
    char className[kClassNameMax];
    char text[kTextMax];
};
static_assert(sizeof(WindowSlot) == 1352);
static_assert(offsetof(WindowSlot, className) == 72);

struct AtomSlot {
    uint32_t used;
    uint32_t length;
    char name[kAtomNameMax];
};
static_assert(sizeof(AtomSlot) == 264);

struct TableHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t windowSlots;
    uint32_t highWater;   // slots above this were never used
    uint64_t nextSequence;
    uint32_t nextFree;    // where the search for a free slot starts
    uint32_t foreground;  // the foreground window of the machine
    uint8_t reserved[32];
    pthread_mutex_t lock; // process-shared, robust: a process that dies holding it does not block the others
    uint8_t pad[128 - 64 - sizeof(pthread_mutex_t)];
};
static_assert(sizeof(pthread_mutex_t) == 40);
static_assert(offsetof(TableHeader, lock) == 64);
static_assert(sizeof(TableHeader) == 128);

// Handle values: the low word is 0x100 + 2 x slot index, the high word the slot's generation
// (1 .. 0x7FFF). 0, HWND_BROADCAST (0xFFFF) and the negative special values are never produced.
inline uint32_t MakeHandle(uint32_t index, uint32_t generation)
{
    return (generation << 16) | (0x100 + index * 2);
}
bool DecodeHandle(uint32_t handle, uint32_t& index);
inline uint32_t HandleValue(HWND hwnd)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
    return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}
inline HWND ToHwnd(uint32_t value)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

uint64_t SelfStartTime();
bool ProcessAlive(int pid, uint64_t start);

// The table of the current machine root. Every access runs under the table's lock.
class Table {
public:
    // The table of the current root, mapped on first use; null when the file cannot be made.
    static Table* Current();
    // The table mapped now, without making one.
    static Table* Mapped();
    // Forgets the mapping (the machine root changed).
    static void Forget();

    // Runs fn under the lock with the slot array and the header.
    void locked(const std::function<void(TableHeader&, WindowSlot*)>& fn);

    // A new slot for a window of this process; fills it through init and returns its handle, 0
    // when the table is full. Slots of processes that have died are freed first when needed.
    uint32_t allocate(const std::function<void(WindowSlot&)>& init);
    void release(uint32_t handle);
    // Copies a live slot. With checkAlive, a slot of a process that has died is freed and
    // reported missing.
    bool read(uint32_t handle, WindowSlot& out, bool checkAlive = true);
    // Runs fn on a live slot under the lock; false when the slot is not live or fn says so.
    bool update(uint32_t handle, const std::function<bool(WindowSlot&)>& fn);
    // Visits every live slot (after freeing those of dead processes), in slot order.
    void forEach(const std::function<void(const WindowSlot&)>& fn);
    // Frees every slot owned by this process (at exit) or by one of its threads.
    void releaseOwnedBy(int pid, uint32_t tid = 0);

    // Registered names: 0xC000 .. 0xFFFF, the same number for the same name (case-insensitive).
    uint32_t atom(const std::string& name);
    bool atomName(uint32_t atom, std::string& name);

    uint32_t foreground();
    void setForeground(uint32_t handle);

private:
    Table(TableHeader* header, size_t size);
    void lock();
    void unlock();
    void reapLocked(bool onlyWhenFull);
    bool aliveLocked(const WindowSlot& slot);

    TableHeader* header_;
    WindowSlot* slots_;
    AtomSlot* atoms_;
    size_t size_;
};

}  // namespace win32::user
