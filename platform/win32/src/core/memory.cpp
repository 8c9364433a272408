// Virtual memory, heaps and the global and local allocators of the process.
#include <win32/memoryapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Regions are handed out on this boundary, which is coarser than the page, so an address inside a
// region is rounded by kGranularity when reserving but by PageSize() when committing.
constexpr uintptr_t kGranularity = 65536;

// Asked of the system once and kept. The rounding below uses it as a mask (page - 1), which relies
// on the page size being a power of two.
size_t PageSize()
{
    static size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// ---- VirtualAlloc: regions reserved at 64 KB boundaries, pages committed within them.

struct Regions {
    std::mutex lock;
    // Only whole reservations are recorded. Which pages within them are committed is known to the
    // kernel alone, through their protection. Guarded by lock.
    std::map<uintptr_t, size_t> byBase;  // base -> reserved bytes
};

// Allocated once and never deleted, so that code running during static destruction can still use
// it. heaps() and globals() below follow the same pattern.
Regions& regions()
{
    static Regions* r = new Regions;
    return *r;
}

// Returns the mmap protection for a PAGE_ constant, or -1 for one not listed. The mask drops
// modifier bits above the low byte, such as PAGE_GUARD, so they are accepted and have no effect.
int ProtOf(DWORD protect)
{
    switch (protect & 0xFF) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE:
    // The mappings made here are private and anonymous, so copy-on-write pages need nothing beyond
    // plain read and write.
    case PAGE_WRITECOPY: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return -1;
    }
}

// The region holding [address, address + size), or end.
std::map<uintptr_t, size_t>::iterator RegionOf(Regions& r, uintptr_t address, size_t size)
{
    // upper_bound finds the first region that starts after address, so the one before it is the
    // only candidate. The caller holds r.lock.
    auto it = r.byBase.upper_bound(address);
    if (it == r.byBase.begin())
        return r.byBase.end();
    --it;
    // The range may end exactly at the region's end. In a region at 0x10000 of 0x3000 bytes,
    // 0x1000 bytes at 0x12000 fit, since both ends are 0x13000, while 0x1001 bytes do not.
    if (address + size > it->first + it->second)
        return r.byBase.end();
    return it;
}

// ---- Heaps: every block carries a header that links it into its heap, so HeapDestroy frees
// what is left and HeapSize answers with the size asked for.

constexpr uint32_t kHeapMagic = 0x50414548;  // "HEAP"

struct Heap;

// Sits directly before the memory the caller sees. Its size is a multiple of 16 because of
// alignas, so the payload after it keeps the 16-byte alignment of the header.
struct alignas(16) BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    // Names the owning heap, so that BlockOf can refuse a block passed with another heap's handle.
    Heap* heap;
    // Bytes the caller asked for, without the header.
    size_t size;
};

struct Heap {
    uint32_t magic = kHeapMagic;
    std::mutex lock;
    // Head of a doubly linked list of the heap's blocks, guarded by lock. The order means nothing;
    // new blocks go to the front.
    BlockHeader* first = nullptr;
};

struct Heaps {
    std::mutex lock;
    // A heap handle is the address of its Heap, and it is valid exactly while it is in this set.
    std::unordered_set<Heap*> live;
};

Heaps& heaps()
{
    static Heaps* h = new Heaps;
    return *h;
}

// Made on first use. The initializer of a local static runs once even when several threads arrive
// together. It takes heaps().lock, so the first call must not come from code that already holds
// that lock.
Heap* ProcessHeap()
{
    static Heap* h = [] {
        Heap* p = new Heap;
        std::lock_guard<std::mutex> g(heaps().lock);
        heaps().live.insert(p);
        return p;
    }();
    return h;
}

// Looks the handle up by address before anything reads through it, so a stale or made-up handle is
// refused without being dereferenced. Null is refused too. The lock is released on return, and
// callers then take the heap's own lock.
Heap* HeapOf(HANDLE h)
{
    Heap* heap = static_cast<Heap*>(h);
    std::lock_guard<std::mutex> g(heaps().lock);
    if (!heap || !heaps().live.count(heap)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return heap;
}

// The caller holds heap->lock, except while nobody else can reach the heap. Sets both links, so b
// may come with stale ones, as it does after a realloc.
void Link(Heap* heap, BlockHeader* b)
{
    b->prev = nullptr;
    b->next = heap->first;
    if (heap->first)
        heap->first->prev = b;
    heap->first = b;
}

// A block without a predecessor is the head, so the heap's first pointer moves instead. The links
// of b itself keep their old values.
void Unlink(Heap* heap, BlockHeader* b)
{
    if (b->prev)
        b->prev->next = b->next;
    else
        heap->first = b->next;
    if (b->next)
        b->next->prev = b->prev;
}

// Steps back one header from the caller's address and checks the owner. It reads that memory, so
// mem must be null or an address that HeapAlloc or HeapReAlloc gave out and that is still
// allocated. The caller holds heap->lock.
BlockHeader* BlockOf(Heap* heap, LPCVOID mem)
{
    if (!mem)
        return nullptr;
    auto* b = const_cast<BlockHeader*>(static_cast<const BlockHeader*>(mem) - 1);
    return b->heap == heap ? b : nullptr;
}

// ---- Global and local memory: fixed blocks are their own handle; moveable blocks have a
// handle that GlobalLock turns into an address.

struct GlobalBlock {
    // Null for a moveable block that was allocated with size 0; GlobalLock reports such a block as
    // discarded.
    void* data = nullptr;
    // Size as asked for. The memory behind it can be larger: at least one byte is allocated, and a
    // shrink does not give memory back.
    size_t size = 0;
    UINT flags = 0;
    // Nested GlobalLock calls on a moveable block. It stays 0 for fixed blocks.
    UINT locks = 0;
};

struct Globals {
    std::mutex lock;
    // The key equals the block's data pointer, so the entry must be keyed anew whenever the data
    // moves.
    std::unordered_map<void*, GlobalBlock> fixed;         // by address
    // The handle is the address of the GlobalBlock itself, which stays put while its data may
    // move.
    std::unordered_map<void*, GlobalBlock*> moveable;     // by handle
};

Globals& globals()
{
    static Globals* g = new Globals;
    return *g;
}

// Asks for at least one byte, because malloc(0) may return null, which the callers would take for
// lack of memory.
void* AllocData(size_t size, bool zero)
{
    size_t n = std::max<size_t>(size, 1);
    return zero ? std::calloc(1, n) : std::malloc(n);
}

// The block of a handle with the allocator locked; block is null (ERROR_INVALID_HANDLE set)
// for a handle that names no block.
struct GlobalRef {
    // Takes the allocator's lock and keeps it as long as the GlobalRef lives, so block stays valid
    // for the whole calling function. That function must not lock globals().lock again, since the
    // mutex is not recursive.
    explicit GlobalRef(HGLOBAL h) : lock(globals().lock)
    {
        Globals& g = globals();
        if (auto m = g.moveable.find(h); m != g.moveable.end()) {
            block = m->second;
        } else if (auto f = g.fixed.find(h); f != g.fixed.end()) {
            // Points into the map. A rehash leaves the pointer good, but erasing the entry ends
            // it.
            block = &f->second;
            isFixed = true;
        } else {
            SetLastError(ERROR_INVALID_HANDLE);
        }
    }
    std::unique_lock<std::mutex> lock;
    GlobalBlock* block = nullptr;
    bool isFixed = false;
};

}  // namespace

WIN32_API LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect)
{
    int prot = ProtOf(flProtect);
    if (dwSize == 0 || prot < 0 || !(flAllocationType & (MEM_COMMIT | MEM_RESERVE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Regions& r = regions();
    std::lock_guard<std::mutex> g(r.lock);
    uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
    // A call without an address has no region to commit in, so MEM_COMMIT alone also reserves a
    // new one.
    bool reserve = (flAllocationType & MEM_RESERVE) || !lpAddress;
    if (!reserve) {
        // Committing pages of a reserved region.
        uintptr_t start = address & ~uintptr_t(PageSize() - 1);
        // Covers every page the range touches. With 4096-byte pages, 2 bytes at 0x10FFF give start
        // 0x10000 and length 0x2000, because the two bytes lie in different pages.
        size_t length = ((address + dwSize + PageSize() - 1) & ~uintptr_t(PageSize() - 1)) - start;
        // The region is checked first, so that mprotect never runs on pages this allocator did not
        // reserve.
        if (RegionOf(r, start, length) == r.byBase.end() || ::mprotect(reinterpret_cast<void*>(start), length, prot) != 0) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return nullptr;
        }
        return reinterpret_cast<void*>(start);
    }
    size_t length = (dwSize + PageSize() - 1) & ~(PageSize() - 1);
    // Pages that are only reserved get no access at all; a later commit raises their protection
    // with mprotect.
    int commitProt = (flAllocationType & MEM_COMMIT) ? prot : PROT_NONE;
    void* base;
    if (lpAddress) {
        // Rounds the start down to 64 KB and widens the length to match. With 4096-byte pages,
        // 0x1000 bytes at 0x12345 become 0x4000 bytes at 0x10000.
        uintptr_t want = address & ~(kGranularity - 1);
        length = ((address + dwSize + PageSize() - 1) & ~uintptr_t(PageSize() - 1)) - want;
        // MAP_FIXED_NOREPLACE fails when something is already mapped there, where MAP_FIXED would
        // silently replace it. Kernels that do not know the flag take the address as a hint and
        // may map elsewhere, hence the comparison and the munmap below.
        base = ::mmap(reinterpret_cast<void*>(want), length, commitProt, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (base == MAP_FAILED || base != reinterpret_cast<void*>(want)) {
            if (base != MAP_FAILED)
                ::munmap(base, length);
            SetLastError(ERROR_INVALID_ADDRESS);
            return nullptr;
        }
    } else {
        // Regions start at 64 KB boundaries, as on Windows: map more and trim.
        size_t over = length + kGranularity;
        // The extra 64 KB guarantees that an aligned stretch of the full length lies somewhere
        // inside, wherever the kernel puts the mapping.
        void* raw = ::mmap(nullptr, over, commitProt, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        uintptr_t a = reinterpret_cast<uintptr_t>(raw);
        // For example, 0x2000 bytes map 0x12000. If raw is 0x7f0000003000, aligned is
        // 0x7f0000010000: 0xD000 bytes go at the front and 0x3000 at the end, leaving the 0x2000
        // asked for.
        uintptr_t aligned = (a + kGranularity - 1) & ~(kGranularity - 1);
        if (aligned > a)
            ::munmap(raw, aligned - a);
        uintptr_t end = a + over;
        if (end > aligned + length)
            ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
        base = reinterpret_cast<void*>(aligned);
    }
    r.byBase[reinterpret_cast<uintptr_t>(base)] = length;
    return base;
}

WIN32_API BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType)
{
    Regions& r = regions();
    std::lock_guard<std::mutex> g(r.lock);
    uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
    if (dwFreeType == MEM_RELEASE) {
        // Release takes only the exact base of a region and a size of 0, so a region goes as a
        // whole or not at all.
        auto it = r.byBase.find(address);
        if (dwSize != 0 || it == r.byBase.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        ::munmap(lpAddress, it->second);
        r.byBase.erase(it);
        return TRUE;
    }
    if (dwFreeType == MEM_DECOMMIT) {
        // Size 0 means the whole region, and is looked up as one byte just to find it. The next
        // test then insists that the address is the region's base.
        auto it = RegionOf(r, address, dwSize ? dwSize : 1);
        if (it == r.byBase.end() || (!dwSize && address != it->first)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        uintptr_t start = address & ~uintptr_t(PageSize() - 1);
        // Pages touched only in part are decommitted as a whole. The contents are dropped and
        // access is removed, but the region stays in byBase, so its pages can be committed again
        // and then read as zeros.
        uintptr_t end = dwSize ? ((address + dwSize + PageSize() - 1) & ~uintptr_t(PageSize() - 1)) : it->first + it->second;
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
        ::mprotect(reinterpret_cast<void*>(start), end - start, PROT_NONE);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The heap starts empty, and the options and sizes have no influence on it: blocks come one by one
// from the C allocator.
WIN32_API HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize)
{
    Heap* heap = new Heap;
    std::lock_guard<std::mutex> g(heaps().lock);
    heaps().live.insert(heap);
    return heap;
}

WIN32_API BOOL WINAPI HeapDestroy(HANDLE hHeap)
{
    Heap* heap = HeapOf(hHeap);
    // The process heap cannot be destroyed. ProcessHeap() is called here, before heaps().lock is
    // taken below, because its first call takes that lock itself.
    if (!heap || heap == ProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> g(heaps().lock);
        // Taken out of the set before its blocks are freed, so that HeapOf refuses the handle from
        // here on.
        heaps().live.erase(heap);
    }
    for (BlockHeader* b = heap->first; b;) {
        // Read before the free, as the link lives inside the block being freed.
        BlockHeader* next = b->next;
        std::free(b);
        b = next;
    }
    delete heap;
    return TRUE;
}

WIN32_API HANDLE WINAPI GetProcessHeap(void)
{
    return ProcessHeap();
}

WIN32_API LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes)
{
    Heap* heap = HeapOf(hHeap);
    if (!heap)
        return nullptr;
    // Header and payload are one allocation. With 8-byte pointers the header is 32 bytes, so a
    // request for 100 bytes takes 132 and the caller's address is 32 past the start.
    size_t total = sizeof(BlockHeader) + dwBytes;
    auto* b = static_cast<BlockHeader*>((dwFlags & HEAP_ZERO_MEMORY) ? std::calloc(1, total) : std::malloc(total));
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->heap = heap;
    b->size = dwBytes;
    std::lock_guard<std::mutex> g(heap->lock);
    Link(heap, b);
    return b + 1;
}

WIN32_API LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes)
{
    Heap* heap = HeapOf(hHeap);
    if (!heap)
        return nullptr;
    std::lock_guard<std::mutex> g(heap->lock);
    BlockHeader* b = BlockOf(heap, lpMem);
    if (!b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    size_t old = b->size;
    // In place, a block can shrink or keep its size but not grow. Shrinking only lowers the
    // recorded size; the memory stays with the block.
    if (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) {
        if (dwBytes > old) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b->size = dwBytes;
        return lpMem;
    }
    // Unlinked before realloc, which may move the block and would leave its neighbours pointing at
    // the old address. On failure the old block is untouched and goes back into the list.
    Unlink(heap, b);
    auto* nb = static_cast<BlockHeader*>(std::realloc(b, sizeof(BlockHeader) + dwBytes));
    if (!nb) {
        Link(heap, b);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    nb->size = dwBytes;
    Link(heap, nb);
    // Clears only the grown part: from 10 to 16 bytes, the 6 bytes at offset 10. This is why the
    // old size was saved before the realloc.
    if ((dwFlags & HEAP_ZERO_MEMORY) && dwBytes > old)
        std::memset(reinterpret_cast<char*>(nb + 1) + old, 0, dwBytes - old);
    return nb + 1;
}

WIN32_API BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem)
{
    Heap* heap = HeapOf(hHeap);
    if (!heap)
        return FALSE;
    // Freeing null succeeds, but only after the heap handle has been checked.
    if (!lpMem)
        return TRUE;
    std::lock_guard<std::mutex> g(heap->lock);
    BlockHeader* b = BlockOf(heap, lpMem);
    if (!b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Unlink(heap, b);
    b->heap = nullptr;
    std::free(b);
    return TRUE;
}

// Failure is SIZE_T(-1) rather than 0, because a block of 0 bytes is valid.
WIN32_API SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem)
{
    Heap* heap = HeapOf(hHeap);
    if (!heap)
        return SIZE_T(-1);
    std::lock_guard<std::mutex> g(heap->lock);
    BlockHeader* b = BlockOf(heap, lpMem);
    if (!b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SIZE_T(-1);
    }
    return b->size;
}

WIN32_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    Globals& g = globals();
    bool zero = uFlags & GMEM_ZEROINIT;
    if (uFlags & GMEM_MOVEABLE) {
        auto* block = new GlobalBlock;
        // A moveable block of size 0 is allocated discarded: it has a handle but no memory.
        if (dwBytes) {
            block->data = AllocData(dwBytes, zero);
            if (!block->data) {
                delete block;
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
        }
        block->size = dwBytes;
        block->flags = uFlags;
        // The lock is taken only now: until it is in the map, no other thread can find the block.
        std::lock_guard<std::mutex> lock(g.lock);
        g.moveable[block] = block;
        return block;
    }
    void* data = AllocData(dwBytes, zero);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g.lock);
    // The address doubles as the handle, so GlobalLock on it simply gives it back.
    g.fixed[data] = GlobalBlock{data, dwBytes, uFlags, 0};
    return data;
}

WIN32_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    GlobalRef ref(hMem);
    GlobalBlock* block = ref.block;
    bool isFixed = ref.isFixed;
    if (!block)
        return nullptr;
    if (uFlags & GMEM_MODIFY)
        return hMem;
    size_t old = block->size;
    // A fixed block, or a locked moveable one, may only move when the caller allows it.
    bool mayMove = (uFlags & GMEM_MOVEABLE) || (!isFixed && block->locks == 0);
    // Growing is refused outright rather than tried in place. A fixed block of 100 bytes grows to
    // 200 only with GMEM_MOVEABLE in uFlags.
    if (dwBytes > old && !mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = block->data;
    // Also runs for a discarded block, even with dwBytes 0, so its handle has memory afterwards. A
    // shrink skips this and keeps the data where it is.
    if (dwBytes > old || !data) {
        data = std::realloc(block->data, std::max<size_t>(dwBytes, 1));
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (uFlags & GMEM_ZEROINIT)
            std::memset(static_cast<char*>(data) + old, 0, dwBytes - old);
    }
    if (isFixed) {
        Globals& g = globals();
        // Copied before the erase, which destroys the entry block points to. The entry is then
        // stored under the new address, which becomes the new handle and may equal the old one.
        GlobalBlock copy = *block;
        g.fixed.erase(hMem);
        copy.data = data;
        copy.size = dwBytes;
        g.fixed[data] = copy;
        return data;
    }
    block->data = data;
    block->size = dwBytes;
    return hMem;
}

WIN32_API LPVOID WINAPI GlobalLock(HGLOBAL hMem)
{
    GlobalRef ref(hMem);
    GlobalBlock* block = ref.block;
    bool isFixed = ref.isFixed;
    if (!block)
        return nullptr;
    // Fixed blocks are not counted, since their address is their handle.
    if (isFixed)
        return block->data;
    if (!block->data) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    block->locks++;
    return block->data;
}

// FALSE has two meanings, told apart by the last error: NO_ERROR when the last lock went,
// ERROR_NOT_LOCKED when there was none. After two GlobalLock calls, the first unlock returns TRUE
// and the second FALSE with NO_ERROR.
WIN32_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem)
{
    GlobalRef ref(hMem);
    GlobalBlock* block = ref.block;
    bool isFixed = ref.isFixed;
    if (!block)
        return FALSE;
    if (isFixed || block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

// A result of 0 stands for a bad handle or a block of size 0; only the bad handle sets the last
// error.
WIN32_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem)
{
    GlobalRef ref(hMem);
    return ref.block ? ref.block->size : 0;
}

// Returns null on success and the handle itself on failure, the reverse of the usual sense.
WIN32_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem)
{
    if (!hMem)
        return nullptr;
    GlobalRef ref(hMem);
    GlobalBlock* block = ref.block;
    bool isFixed = ref.isFixed;
    if (!block)
        return hMem;
    // Freed before the bookkeeping goes, because block lies in the map entry or object removed
    // below. The data may be null, which free accepts.
    std::free(block->data);
    Globals& g = globals();
    if (isFixed) {
        g.fixed.erase(hMem);
    } else {
        g.moveable.erase(hMem);
        delete block;
    }
    return nullptr;
}

// Local memory is global memory: one heap serves both, as on 32-bit Windows.
WIN32_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    // The flags pass through as they are, since the moveable and zero-init bits have the same
    // values for local and global memory.
    return GlobalAlloc(uFlags, uBytes);
}

WIN32_API HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    return GlobalFree(hMem);
}
