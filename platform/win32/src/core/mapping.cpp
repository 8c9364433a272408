// File mappings backed by the page file, and the shared data sections of libraries. Both are
// slots of the object table with a backing file under the machine root, so a name means the
// same memory in every process of the root; the file goes with the slot.
#include "core.h"

#include <win32/handleapi.h>
#include <win32/memoryapi.h>
#include <win32x/machine.h>
#include <win32x/shared.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace win32::core {
namespace {

// Gives out shared memory in two ways, as Win32 file mappings and as library data sections, both
// through MakeMapping, which finds or makes a table slot and opens its backing file. A
// MappingObject ties the slot reference to the file descriptor. MapViewOfFile records its views in
// a process-wide map by base address, and unmapping and flushing work from that map. Sections are
// instead counted by library name and mapped once per process. Each of the two registries has its
// own lock, and both hold a reference to the mapping while its memory is mapped.
constexpr uint64_t kAllocationGranularity = 65536;

// The readOnly flag belongs to this object, not to the slot, so two handles to one mapping can
// differ. The backing file is opened for reading and writing either way; MapViewOfFile is what
// enforces the flag.
class MappingObject : public detail::KernelObject {
public:
    MappingObject(std::shared_ptr<ObjectTable> table, uint32_t index, int fd, uint64_t size, bool readOnly)
        : ref(std::move(table), index), fd(fd), size(size), readOnly(readOnly) {}
    // The descriptor closes before the slot reference goes, since members are destroyed after this
    // body. Views already mapped don't need the descriptor.
    ~MappingObject() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    const char* typeName() const override { return "file mapping"; }

    SlotRef ref;
    int fd;
    uint64_t size;
    bool readOnly;
};

// Opens (create: makes) the backing file of a slot. With the table locked, so that no other
// process sees the slot before its file is complete.
int OpenBacking(ObjectTable& table, uint32_t index, bool create, uint64_t size, const void* image)
{
    // The path depends on the slot's index and gen, so the slot has to be allocated before its
    // file can be made.
    std::string path = table.mappingPath(index, table.slot(index).gen);
    if (!create)
        return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // A new mapping reads as zeroes, as the page file gives it.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    const char* p = static_cast<const char*>(image);
    uint64_t done = 0;
    // pwrite may store less than asked, so the loop goes on from what is done. Without an image it
    // is skipped and the file keeps its zeroes; with one, the image must be at least size bytes
    // long.
    while (p && done < size) {
        ssize_t n = ::pwrite(fd, p + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return -1;
        }
        done += static_cast<uint64_t>(n);
    }
    return fd;
}

struct View {
    size_t length;
    std::shared_ptr<MappingObject> mapping;  // a view keeps its mapping, as on Windows
};

struct Views {
    std::mutex lock;
    std::map<uintptr_t, View> views;
};

// Never deleted, so views can still be unmapped while static destructors run at exit.
Views& views()
{
    static Views* v = new Views;
    return *v;
}

// Creates or opens a named or unnamed mapping-like slot. Returns null with error set.
std::shared_ptr<MappingObject> MakeMapping(SlotType type, const char* name, uint64_t size, const void* image, bool readOnly,
                                           bool& existed, DWORD& error)
{
    existed = false;
    auto table = ObjectTable::Current();
    if (!table) {
        error = ERROR_GEN_FAILURE;
        return nullptr;
    }
    if (name && std::strlen(name) >= kNameMax) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return nullptr;
    }
    TableGuard guard(*table);
    // An empty name counts as no name: nothing is looked up and a new slot is made each time.
    int index = (name && *name) ? table->findNamed(guard, name) : -1;
    if (index >= 0) {
        Slot& s = table->slot(index);
        // Mappings and sections share one name space, so a name taken by the other type is refused
        // rather than opened.
        if (s.type != uint32_t(type)) {
            error = ERROR_INVALID_HANDLE;
            return nullptr;
        }
        int fd = OpenBacking(*table, index, false, 0, nullptr);
        if (fd < 0) {
            error = ERROR_GEN_FAILURE;
            return nullptr;
        }
        existed = true;
        // Takes the size from the slot; the size the caller asked for plays no part once the name
        // exists.
        return std::make_shared<MappingObject>(table, index, fd, s.size, readOnly);
    }
    index = table->allocSlot(guard, type, (name && *name) ? name : nullptr);
    if (index < 0) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // Other processes that open the slot learn the mapping's size from here.
    table->slot(index).size = size;
    int fd = OpenBacking(*table, index, true, size, image);
    if (fd < 0) {
        // Gives the slot back, or its name would lead to a mapping without a file.
        table->discard(index);
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    return std::make_shared<MappingObject>(table, index, fd, size, readOnly);
}

struct Section {
    std::shared_ptr<MappingObject> mapping;
    void* address;
    int count;
};

struct Sections {
    std::mutex lock;
    std::map<std::string, Section> byName;
};

Sections& sections()
{
    static Sections* s = new Sections;
    return *s;
}

// Lower case makes the spelling of the library irrelevant: "Foo.DLL" and "foo.dll" both give
// "section:foo.dll". The prefix counts towards the kNameMax limit.
std::string SectionName(const char* libraryName)
{
    std::string name = "section:";
    for (const char* p = libraryName; *p; ++p)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return name;
}

}  // namespace
}  // namespace win32::core

using namespace win32::core;

WIN32_API HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                           DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName)
{
    if (hFile != INVALID_HANDLE_VALUE) {
        // Only mappings of the page file exist here.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The protection is in the low byte; the SEC_ flags above it are ignored.
    DWORD protect = flProtect & 0xFF;
    if (protect != PAGE_READWRITE && protect != PAGE_READONLY && protect != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint64_t size = (uint64_t(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    DWORD error = 0;
    std::shared_ptr<MappingObject> obj;
    obj = MakeMapping(SlotType::Mapping, lpName, size, nullptr, protect == PAGE_READONLY, existed, error);
    if (!obj) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE h = win32::detail::AllocHandle(obj, lpFileMappingAttributes && lpFileMappingAttributes->bInheritHandle);
    // An existing mapping is still a success with a usable handle; only the last error tells the
    // caller that it was not new. Set after AllocHandle so that nothing in there can replace it.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

WIN32_API HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName)
{
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto table = ObjectTable::CurrentOrFail();
    if (!table)
        return nullptr;
    std::shared_ptr<MappingObject> obj;
    {
        TableGuard guard(*table);
        DWORD error = 0;
        int index = table->openNamed(guard, lpName, SlotType::Mapping, error);
        if (index < 0) {
            SetLastError(error);
            return nullptr;
        }
        int fd = OpenBacking(*table, index, false, 0, nullptr);
        if (fd < 0) {
            SetLastError(ERROR_GEN_FAILURE);
            return nullptr;
        }
        // Without FILE_MAP_WRITE in the access, this handle can't give writable shared views,
        // whatever the creator asked for.
        obj = std::make_shared<MappingObject>(table, index, fd, table->slot(index).size, !(dwDesiredAccess & FILE_MAP_WRITE));
    }
    return win32::detail::AllocHandle(obj, bInheritHandle != FALSE);
}

WIN32_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                      DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap)
{
    auto mapping = win32::detail::LookupHandleAs<MappingObject>(hFileMappingObject);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    // Write wins over copy because FILE_MAP_ALL_ACCESS contains both bits. A copy view is allowed
    // on a read-only mapping, as its writes go to private pages.
    bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !write;
    if (write && mapping->readOnly) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uint64_t offset = (uint64_t(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    // An offset of 65536 passes and 98304 does not, though it is a multiple of a 4096-byte page.
    if (offset % kAllocationGranularity) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    if (offset >= mapping->size) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Zero means up to the end: with a size of 100000 and an offset of 65536 that is 34464 bytes.
    // The offset is below the size here, so the subtraction can't wrap and the length is never
    // zero.
    uint64_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : mapping->size - offset;
    if (length > mapping->size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
    void* p = ::mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Views& v = views();
    std::lock_guard<std::mutex> g(v.lock);
    v.views[reinterpret_cast<uintptr_t>(p)] = View{static_cast<size_t>(length), mapping};
    return p;
}

WIN32_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    std::shared_ptr<MappingObject> mapping;  // released after the lock
    Views& v = views();
    std::lock_guard<std::mutex> g(v.lock);
    // Only the exact base address of a view matches; an address inside one fails.
    auto it = v.views.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == v.views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ::munmap(const_cast<void*>(lpBaseAddress), it->second.length);
    mapping = std::move(it->second.mapping);
    // Erased under the same lock as the munmap: another thread may be given this address at once,
    // but can't record its view until the old entry is gone.
    v.views.erase(it);
    return TRUE;
}

WIN32_API BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush)
{
    Views& v = views();
    std::lock_guard<std::mutex> g(v.lock);
    uintptr_t a = reinterpret_cast<uintptr_t>(lpBaseAddress);
    // Finds the first view starting above the address, so the one before it is the only view that
    // can contain it.
    auto it = v.views.upper_bound(a);
    if (it == v.views.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    if (a >= it->first + it->second.length) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // msync needs a page-aligned start. With 4096-byte pages, flushing 0x10 bytes at 0x11010
    // covers 0x11000 up to 0x11020. MS_ASYNC doesn't wait for the write.
    uintptr_t page = a & ~uintptr_t(::getpagesize() - 1);
    size_t end = dwNumberOfBytesToFlush ? a + dwNumberOfBytesToFlush : it->first + it->second.length;
    end = std::min<uintptr_t>(end, it->first + it->second.length);
    ::msync(reinterpret_cast<void*>(page), end - page, MS_ASYNC);
    return TRUE;
}

namespace win32::detail {

void* AttachSharedSection(const char* libraryName, const void* initialImage, size_t size, bool* created)
{
    if (created)
        *created = false;
    if (!libraryName || !*libraryName || size == 0)
        return nullptr;
    std::string name = SectionName(libraryName);
    Sections& s = sections();
    // Held until the section is recorded, so two threads attaching the same library can't both map
    // it.
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.byName.find(name);
    if (it != s.byName.end()) {
        // Further attaches in this process get the same address, and created stays false.
        it->second.count++;
        return it->second.address;
    }
    bool existed = false;
    DWORD error = 0;
    auto mapping = MakeMapping(SlotType::Section, name.c_str(), size, initialImage, false, existed, error);
    if (!mapping) {
        DebugLog("shared section of " + std::string(libraryName) + ": cannot be made (error " + std::to_string(error) + ")");
        return nullptr;
    }
    // The size must match exactly, since the library's variables are laid out over this memory.
    // Returning drops the mapping again.
    if (mapping->size != size) {
        DebugLog("shared section of " + std::string(libraryName) + ": " + std::to_string(mapping->size) +
                 " bytes in use by another build, this one has " + std::to_string(size));
        return nullptr;
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, mapping->fd, 0);
    if (p == MAP_FAILED)
        return nullptr;
    s.byName[name] = Section{mapping, p, 1};
    // True only for the attach that made the slot, whose initial image was written; in other cases
    // the memory holds what its users left there.
    if (created)
        *created = !existed;
    return p;
}

void DetachSharedSection(const char* libraryName, void* section)
{
    if (!libraryName)
        return;
    std::shared_ptr<MappingObject> mapping;  // the last reference goes after the lock
    Sections& s = sections();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.byName.find(SectionName(libraryName));
    if (it == s.byName.end() || it->second.address != section)
        return;
    // After two attaches the first detach leaves a count of 1 and the memory mapped; the second
    // reaches 0 and unmaps it.
    if (--it->second.count > 0)
        return;
    ::munmap(it->second.address, it->second.mapping->size);
    mapping = std::move(it->second.mapping);
    s.byName.erase(it);
}

}  // namespace win32::detail
