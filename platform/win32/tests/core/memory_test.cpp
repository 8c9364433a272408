/*
 * Checks the memory calls of the layer: file mappings, virtual regions, heaps, and global and
 * local blocks. The tests share no data; each makes its own objects and compares returned
 * pointers, sizes and error codes with the Windows rules. Error codes are read directly after the
 * call they belong to, since a later call may change them. Refused calls are mixed with accepted
 * ones on the same object, which shows that a refusal leaves it usable.
 */
#include <windows.h>

#include "testroot.h"

#include <cstring>

namespace {

class Memory : public win32test::MachineRootTest {};

bool AllZero(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

TEST_F(Memory, NamedMappingsShareBytesAndKeepTheirFirstSize)
{
    HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 200000, "frames");
    ASSERT_TRUE(a);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    // The name exists already, so this opens the first mapping and the 4096 is ignored; only the
    // last error tells the two cases apart.
    HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "frames");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    char* whole = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // The offset is 2 * 65536, a valid 64 KB boundary far beyond 4096, so this view exists only if
    // the first size of 200000 counts. A length of 0 maps up to the end.
    char* tail = static_cast<char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 131072, 0));
    ASSERT_TRUE(whole && tail) << "the second handle maps the first size";
    EXPECT_TRUE(AllZero(whole, 200000));
    std::strcpy(whole + 131072, "frame 2");
    EXPECT_STREQ(tail, "frame 2");

    // The mapping lives on in its views after its handles closed.
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_STREQ(tail, "frame 2");
    HANDLE c = OpenFileMappingA(FILE_MAP_READ, FALSE, "frames");
    ASSERT_TRUE(c);
    // Closed at once, so that only the two views keep the mapping and its name alive for the last
    // check.
    CloseHandle(c);
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_TRUE(FlushViewOfFile(tail + 10, 5));
    EXPECT_TRUE(UnmapViewOfFile(tail));
    EXPECT_FALSE(UnmapViewOfFile(tail));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "frames"), nullptr) << "gone with its last view";
}

TEST_F(Memory, MapViewOfFileChecksAlignmentSizeAndAccess)
{
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 131072, nullptr);
    ASSERT_TRUE(m);
    // One refused request per row against the mapping of 131072 bytes. In "past the end" 65536 +
    // 65537 is 131073, one byte too many; at offset 131072 nothing is left to map.
    struct Case {
        const char* what;
        DWORD access;
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    } const cases[] = {
        {"offset not at 64 KB", FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
        {"past the end", FILE_MAP_READ, 65536, 65537, ERROR_ACCESS_DENIED},
        {"offset at the end", FILE_MAP_READ, 131072, 0, ERROR_ACCESS_DENIED},
        {"write to a read-only mapping", FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MapViewOfFile(m, c.access, 0, c.offset, c.bytes), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Without a file behind it a mapping has no size to take over, so 0 is invalid.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The counterpart to the refused rows: 65536 + 65536 ends exactly at the end of the mapping.
    void* v = MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 65536);
    EXPECT_TRUE(v);
    UnmapViewOfFile(v);
    CloseHandle(m);
}

TEST_F(Memory, VirtualAllocReservesAt64KbAndCommitsWithinTheRegion)
{
    char* base = static_cast<char*>(VirtualAlloc(nullptr, 300000, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_TRUE(base);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 65536, 0u);
    // Commit works in whole pages: 70000 rounds down to 69632, and that page runs to 73727, so it
    // also holds the last requested byte at 70099.
    char* page = static_cast<char*>(VirtualAlloc(base + 70000, 100, MEM_COMMIT, PAGE_READWRITE));
    EXPECT_EQ(page, base + (70000 & ~4095)) << "the page holding the address";
    base[70099] = 1;
    EXPECT_EQ(VirtualAlloc(base + 400000, 100, MEM_COMMIT, PAGE_READWRITE), nullptr) << "outside the region";
    EXPECT_FALSE(VirtualFree(base, 300000, MEM_RELEASE)) << "release takes size 0";
    EXPECT_FALSE(VirtualFree(base + 65536, 0, MEM_RELEASE)) << "release takes the base";
    // Decommit gives back the page's storage but keeps the addresses reserved, so the region still
    // has to be released as a whole by its base.
    EXPECT_TRUE(VirtualFree(base + 69632, 4096, MEM_DECOMMIT));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));

    char* both = static_cast<char*>(VirtualAlloc(nullptr, 5000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_TRUE(both);
    EXPECT_TRUE(AllZero(both, 5000));
    EXPECT_TRUE(VirtualFree(both, 0, MEM_RELEASE));
}

TEST_F(Memory, HeapsZeroOnRequestKnowTheirSizesAndFreeEverythingAtTheEnd)
{
    HANDLE heap = HeapCreate(0, 0, 0);
    char* a = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_TRUE(a);
    EXPECT_TRUE(AllZero(a, 100));
    EXPECT_EQ(HeapSize(heap, 0, a), 100u);
    std::memset(a, 7, 100);
    // The block may move, so the returned pointer replaces the old one. Zeroing covers only the
    // growth: bytes 0 to 99 keep their 7, and 100 to 299 are zero.
    a = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, a, 300));
    EXPECT_EQ(a[99], 7);
    EXPECT_TRUE(AllZero(a + 100, 200));
    // Growth in place is refused here with null. The old block stays valid, so its pointer must
    // not be overwritten with the result.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, a, 100000), nullptr);
    EXPECT_EQ(HeapSize(heap, 0, a), 300u) << "unchanged by the refused growth";
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, a), SIZE_T(-1)) << "not a block of that heap";
    HeapAlloc(heap, 0, 50);  // left for HeapDestroy (the leak checker would see it otherwise)
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);

    void* p = HeapAlloc(GetProcessHeap(), 0, 10);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, p));
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
}

TEST_F(Memory, MoveableGlobalMemoryIsReachedThroughLocks)
{
    // GHND asks for a moveable, zeroed block. The result is a handle and not an address, hence the
    // lock before any access.
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_TRUE(h);
    char* p = static_cast<char*>(GlobalLock(h));
    ASSERT_TRUE(p);
    EXPECT_NE(static_cast<void*>(p), h);
    EXPECT_TRUE(AllZero(p, 64));
    EXPECT_EQ(GlobalLock(h), p);
    // Two locks need two unlocks. The first returns TRUE with one lock left; the second returns
    // FALSE because the count reached zero, and NO_ERROR tells this from a failure.
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
    std::strcpy(p, "clip");
    h = GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_TRUE(h);
    EXPECT_EQ(GlobalSize(h), 100000u);
    // Growing may move the block, so the address has to be taken again. The first 64 bytes survive
    // and the rest is zeroed.
    p = static_cast<char*>(GlobalLock(h));
    EXPECT_STREQ(p, "clip");
    EXPECT_TRUE(AllZero(p + 64, 100000 - 64));
    GlobalUnlock(h);
    // Success is null and failure gives the handle back, the reverse of most calls.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h) << "a freed handle is refused";

    // For a fixed block the handle is the address itself, so locking returns the same value.
    void* fixed = GlobalAlloc(GPTR, 10);
    EXPECT_EQ(GlobalLock(fixed), fixed);
    EXPECT_TRUE(AllZero(fixed, 10));
    EXPECT_EQ(GlobalSize(fixed), 10u);
    EXPECT_EQ(GlobalReAlloc(fixed, 1000, 0), nullptr) << "a fixed block may not move";
    EXPECT_EQ(GlobalFree(fixed), nullptr);

    void* local = LocalAlloc(LPTR, 32);
    EXPECT_TRUE(AllZero(local, 32));
    EXPECT_EQ(LocalFree(local), nullptr);
}

}  // namespace
