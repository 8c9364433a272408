// The suite's mailbox in the board driver's common memory. KvtGetCommonMem returns the same
// 10240 bytes in every process; the driver never touches them, so this header is the one place
// that says what each byte means. Every program and plug-in that shares the board includes it.
//
// Layout: the use count at byte 0, the board-released flag at byte 4, and the SharedStateBlock
// from byte 8. Every field is a little-endian 32-bit word unless it is a text array; window
// handles are stored as their 32-bit values. Several processes read and write the words
// without a lock: each step of a protocol is one aligned 32-bit store, and the window message
// that follows the stores orders them; the stores go through std::atomic_ref (relaxed). The
// protocols of the programs (edit requests, hand-over, start-up) live with those programs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sharedstate {

constexpr size_t kCommonMemBytes = 10240;
constexpr size_t kBlockOffset = 8;
constexpr int kEditRequests = 16;
constexpr size_t kPathBytes = 256;

// An edit request's state: 0 free, -1 asked for and not yet taken, else the taker's window.
constexpr int32_t kRequestFree = 0;
constexpr int32_t kRequestPending = -1;

}  // namespace sharedstate

#pragma pack(push, 4)

// One request of the editor to the capture or the audio program to edit a clip's in and out.
// The editor writes every field and the state last; the partner writes in, out and done.
struct EditRequest {
    uint32_t owner;      // the editor's main window
    int32_t kind;        // 1 Main AV, 2 bin item, 3 Insert AV, 4 Ex Audio 1, 5 Ex Audio 2
    int32_t key;         // the clip's index on its track, or the bin item's number
    int32_t state;       // 0 free, -1 requested, else the taker's main window
    char file[sharedstate::kPathBytes];
    int32_t in;
    int32_t out;
    int32_t done;        // 1 once the partner wrote new in and out
};

// The smart player's state, kept by the playback plug-in and the capture program.
struct SmartPlayerState {
    uint32_t playerWindow;  // 0 until the player runs
    int32_t running;
    int32_t position;       // start frame, then the current frame
};

struct SharedStateBlock {
    uint32_t editorWindow;                       // 0: no editor
    char returnedPath[sharedstate::kPathBytes];  // a loose clip sent back to the editor
    int32_t returnedIn;
    int32_t returnedOut;
    uint32_t returnedSender;                     // sender's main window, 0 for none
    int32_t lastRequest;                         // index (0-15) of the request filled last
    EditRequest requests[sharedstate::kEditRequests];
    SmartPlayerState smartPlayer;
    char clipboardPath[sharedstate::kPathBytes]; // first byte 0: the clip clipboard is empty
    int32_t clipboardIn;
    int32_t clipboardOut;
    int32_t binDrag;
    int32_t startingUp;      // a program of the suite is starting
    int32_t busy;            // a job writes files or drives the deck
    int32_t thumbnailLock;   // the editor fills its film strip through the board
    int32_t recordModuleOpen;
    int32_t realtimeDeviceActive;
    int32_t deviceControlOpen;
    int32_t realtimePlaying;
    int32_t lastLocateTarget;  // -1: none
    uint8_t reserved1[16];
    int32_t shuttleShown;      // the editor's transport shows a shuttle
};

// The whole common memory region.
struct CommonMemory {
    int32_t useCount;
    int32_t boardReleased;
    SharedStateBlock block;
    uint8_t reserved[sharedstate::kCommonMemBytes - sharedstate::kBlockOffset - sizeof(SharedStateBlock)];
};

#pragma pack(pop)

// The layout is a format shared between processes: every offset and width is fixed.
static_assert(sizeof(EditRequest) == 284);
static_assert(offsetof(EditRequest, owner) == 0 && offsetof(EditRequest, kind) == 4 && offsetof(EditRequest, key) == 8);
static_assert(offsetof(EditRequest, state) == 12 && offsetof(EditRequest, file) == 16);
static_assert(offsetof(EditRequest, in) == 272 && offsetof(EditRequest, out) == 276 && offsetof(EditRequest, done) == 280);

static_assert(offsetof(SharedStateBlock, editorWindow) == 0);
static_assert(offsetof(SharedStateBlock, returnedPath) == 4);
static_assert(offsetof(SharedStateBlock, returnedIn) == 260);
static_assert(offsetof(SharedStateBlock, returnedOut) == 264);
static_assert(offsetof(SharedStateBlock, returnedSender) == 268);
static_assert(offsetof(SharedStateBlock, lastRequest) == 272);
static_assert(offsetof(SharedStateBlock, requests) == 276);
static_assert(offsetof(SharedStateBlock, requests) + sharedstate::kEditRequests * sizeof(EditRequest) == 4820);
static_assert(offsetof(SharedStateBlock, smartPlayer) == 4820);
static_assert(offsetof(SharedStateBlock, smartPlayer) + offsetof(SmartPlayerState, running) == 4824);
static_assert(offsetof(SharedStateBlock, smartPlayer) + offsetof(SmartPlayerState, position) == 4828);
static_assert(offsetof(SharedStateBlock, clipboardPath) == 4832);
static_assert(offsetof(SharedStateBlock, clipboardIn) == 5088);
static_assert(offsetof(SharedStateBlock, clipboardOut) == 5092);
static_assert(offsetof(SharedStateBlock, binDrag) == 5096);
static_assert(offsetof(SharedStateBlock, startingUp) == 5100);
static_assert(offsetof(SharedStateBlock, busy) == 5104);
static_assert(offsetof(SharedStateBlock, thumbnailLock) == 5108);
static_assert(offsetof(SharedStateBlock, recordModuleOpen) == 5112);
static_assert(offsetof(SharedStateBlock, realtimeDeviceActive) == 5116);
static_assert(offsetof(SharedStateBlock, deviceControlOpen) == 5120);
static_assert(offsetof(SharedStateBlock, realtimePlaying) == 5124);
static_assert(offsetof(SharedStateBlock, lastLocateTarget) == 5128);
static_assert(offsetof(SharedStateBlock, reserved1) == 5132);
static_assert(offsetof(SharedStateBlock, shuttleShown) == 5148);
static_assert(sizeof(SharedStateBlock) == 5152);

static_assert(offsetof(CommonMemory, useCount) == 0 && offsetof(CommonMemory, boardReleased) == 4);
static_assert(offsetof(CommonMemory, block) == sharedstate::kBlockOffset);
static_assert(offsetof(CommonMemory, block) + offsetof(SharedStateBlock, busy) == 5112);
static_assert(offsetof(CommonMemory, block) + offsetof(SharedStateBlock, shuttleShown) == 5156);
static_assert(sizeof(CommonMemory) == sharedstate::kCommonMemBytes);

namespace sharedstate {

// The region at the address KvtGetCommonMem gave (null stays null).
inline CommonMemory* Region(void* commonMem) { return static_cast<CommonMemory*>(commonMem); }
inline SharedStateBlock* Block(void* commonMem)
{
    return commonMem ? &static_cast<CommonMemory*>(commonMem)->block : nullptr;
}

// One shared word, read or written as a single aligned 32-bit access.
inline int32_t Load(const int32_t& word)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
}
inline void Store(int32_t& word, int32_t value)
{
    std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}
inline uint32_t Load(const uint32_t& word)
{
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_relaxed);
}
inline void Store(uint32_t& word, uint32_t value)
{
    std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed);
}

// The busy word: a job that writes files or drives the deck sets it to 1 for its whole run and
// back to 0 at its end; the programs refuse to hand the board over while it is set.
inline void SetBusy(SharedStateBlock* b, bool busy)
{
    if (b)
        Store(b->busy, busy ? 1 : 0);
}
inline bool IsBusy(const SharedStateBlock* b) { return b && Load(b->busy) != 0; }

}  // namespace sharedstate
