#include "table.h"

#include <win32x/machine.h>
#include <win32x/process.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <map>
#include <utility>

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::user {
namespace {

constexpr uint32_t kMagic = 0x57494E54;  // "TNIW"
constexpr uint32_t kVersion = 1;
constexpr size_t kSlotsOffset = 4096;
constexpr size_t kAtomsOffset = kSlotsOffset + sizeof(WindowSlot) * kWindowSlots;
constexpr size_t kTableSize = (kAtomsOffset + sizeof(AtomSlot) * kAtomSlots + 4095) / 4096 * 4096;

std::mutex g_mapLock;
Table* g_table = nullptr;

void InitHeader(TableHeader* h, WindowSlot* slots)
{
    std::memset(h, 0, sizeof *h);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&h->lock, &attr);
    pthread_mutexattr_destroy(&attr);
    h->version = kVersion;
    h->windowSlots = kWindowSlots;
    h->highWater = 1;
    h->nextSequence = 1;
    h->nextFree = 1;
    WindowSlot& desktop = slots[kDesktopIndex];
    std::memset(&desktop, 0, sizeof desktop);
    desktop.generation = 1;
    desktop.handle = MakeHandle(kDesktopIndex, 1);
    desktop.style = 0x96000000u;  // WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
    std::strcpy(desktop.className, "#32769");
    __atomic_store_n(&h->magic, kMagic, __ATOMIC_RELEASE);
}

bool EqualNoCase(const char* a, const std::string& b)
{
    return std::strlen(a) == b.size() && strncasecmp(a, b.c_str(), b.size()) == 0;
}

uint32_t HashNoCase(const std::string& s)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        h = (h ^ c) * 16777619u;
    }
    return h;
}

}  // namespace

bool DecodeHandle(uint32_t handle, uint32_t& index)
{
    uint32_t low = handle & 0xFFFF;
    uint32_t gen = handle >> 16;
    if (gen == 0 || gen > 0x7FFF || low < 0x100 || (low & 1))
        return false;
    index = (low - 0x100) / 2;
    return index < kWindowSlots;
}

uint64_t SelfStartTime()
{
    static const uint64_t start = win32::detail::ProcessStartTime(static_cast<uint32_t>(::getpid()));
    return start;
}

bool ProcessAlive(int pid, uint64_t start)
{
    if (pid <= 0)
        return true;  // the desktop
    if (pid == ::getpid())
        return start == SelfStartTime();
    return win32::detail::IsProcessAlive(static_cast<uint32_t>(pid), start);
}

Table::Table(TableHeader* header, size_t size)
    : header_(header),
      slots_(reinterpret_cast<WindowSlot*>(reinterpret_cast<char*>(header) + kSlotsOffset)),
      atoms_(reinterpret_cast<AtomSlot*>(reinterpret_cast<char*>(header) + kAtomsOffset)),
      size_(size)
{
}

Table* Table::Current()
{
    std::lock_guard<std::mutex> guard(g_mapLock);
    if (g_table)
        return g_table;
    std::string path = win32::detail::MachineRoot() + "/windows.table";
    int fd = win32::detail::OpenRootFile(path, O_RDWR | O_CREAT);
    if (fd < 0)
        return nullptr;
    // The first process makes the table; the file lock keeps a second one from reading it half made.
    ::flock(fd, LOCK_EX);
    struct stat st {};
    ::fstat(fd, &st);
    if (static_cast<size_t>(st.st_size) < kTableSize && ::ftruncate(fd, kTableSize) != 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return nullptr;
    }
    void* map = ::mmap(nullptr, kTableSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return nullptr;
    }
    auto* header = static_cast<TableHeader*>(map);
    if (__atomic_load_n(&header->magic, __ATOMIC_ACQUIRE) != kMagic || header->version != kVersion)
        InitHeader(header, reinterpret_cast<WindowSlot*>(static_cast<char*>(map) + kSlotsOffset));
    else if (header->windowSlots != kWindowSlots || header->highWater > kWindowSlots || header->highWater == 0 ||
             header->nextFree == 0 || header->nextFree >= kWindowSlots) {
        // A header that does not fit the table (a stray write of another process, a damaged file)
        // would send every search past the slots: its bounds are set back, the slots kept.
        win32::detail::DebugLog("window table: the header of " + path + " was damaged; its bounds were set back");
        header->windowSlots = kWindowSlots;
        if (header->highWater > kWindowSlots || header->highWater == 0)
            header->highWater = kWindowSlots;
        if (header->nextFree == 0 || header->nextFree >= kWindowSlots)
            header->nextFree = 1;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    g_table = new Table(header, kTableSize);
    return g_table;
}

Table* Table::Mapped()
{
    std::lock_guard<std::mutex> guard(g_mapLock);
    return g_table;
}

void Table::Forget()
{
    std::lock_guard<std::mutex> guard(g_mapLock);
    if (g_table) {
        ::munmap(g_table->header_, g_table->size_);
        delete g_table;
        g_table = nullptr;
    }
}

void Table::lock()
{
    int rc = pthread_mutex_lock(&header_->lock);
    if (rc == EOWNERDEAD)
        pthread_mutex_consistent(&header_->lock);  // a slot write of the dead process is a whole write or none
}

void Table::unlock()
{
    pthread_mutex_unlock(&header_->lock);
}

void Table::locked(const std::function<void(TableHeader&, WindowSlot*)>& fn)
{
    lock();
    fn(*header_, slots_);
    unlock();
}

bool Table::aliveLocked(const WindowSlot& slot)
{
    return ProcessAlive(slot.ownerPid, slot.ownerStart);
}

void Table::reapLocked(bool onlyWhenFull)
{
    if (onlyWhenFull && header_->highWater < kWindowSlots)
        return;
    std::map<std::pair<int, uint64_t>, bool> alive;
    for (uint32_t i = 1; i < header_->highWater; ++i) {
        WindowSlot& s = slots_[i];
        if (!s.handle)
            continue;
        auto key = std::make_pair(s.ownerPid, s.ownerStart);
        auto it = alive.find(key);
        if (it == alive.end())
            it = alive.emplace(key, aliveLocked(s)).first;
        if (!it->second)
            s.handle = 0;
    }
}

uint32_t Table::allocate(const std::function<void(WindowSlot&)>& init)
{
    lock();
    reapLocked(true);
    uint32_t found = 0;
    for (uint32_t n = 0; n < kWindowSlots - 1 && !found; ++n) {
        uint32_t i = 1 + (header_->nextFree - 1 + n) % (kWindowSlots - 1);
        if (i >= header_->highWater || !slots_[i].handle)
            found = i;
    }
    if (!found) {
        unlock();
        return 0;
    }
    WindowSlot& s = slots_[found];
    uint32_t gen = s.generation % 0x7FFF + 1;
    std::memset(&s, 0, sizeof s);
    s.generation = gen;
    s.ownerPid = ::getpid();
    s.ownerStart = SelfStartTime();
    s.sequence = header_->nextSequence++;
    init(s);
    s.handle = MakeHandle(found, gen);
    if (found >= header_->highWater)
        header_->highWater = found + 1;
    header_->nextFree = found + 1 >= kWindowSlots ? 1 : found + 1;
    uint32_t handle = s.handle;
    unlock();
    return handle;
}

void Table::release(uint32_t handle)
{
    uint32_t index;
    if (!DecodeHandle(handle, index) || index == kDesktopIndex)
        return;
    lock();
    if (slots_[index].handle == handle)
        slots_[index].handle = 0;
    if (header_->foreground == handle)
        header_->foreground = 0;
    unlock();
}

bool Table::read(uint32_t handle, WindowSlot& out, bool checkAlive)
{
    return update(handle, [&](WindowSlot& s) {
        if (checkAlive && !aliveLocked(s)) {
            s.handle = 0;
            return false;
        }
        out = s;
        return true;
    });
}

bool Table::update(uint32_t handle, const std::function<bool(WindowSlot&)>& fn)
{
    uint32_t index;
    if (!DecodeHandle(handle, index))
        return false;
    lock();
    WindowSlot& s = slots_[index];
    bool ok = s.handle == handle && fn(s);
    unlock();
    return ok;
}

void Table::forEach(const std::function<void(const WindowSlot&)>& fn)
{
    lock();
    reapLocked(false);
    for (uint32_t i = 0; i < header_->highWater; ++i)
        if (slots_[i].handle)
            fn(slots_[i]);
    unlock();
}

void Table::releaseOwnedBy(int pid, uint32_t tid)
{
    lock();
    for (uint32_t i = 1; i < header_->highWater; ++i) {
        WindowSlot& s = slots_[i];
        if (s.handle && s.ownerPid == pid && (tid == 0 || s.ownerTid == tid)) {
            if (header_->foreground == s.handle)
                header_->foreground = 0;
            s.handle = 0;
        }
    }
    unlock();
}

uint32_t Table::atom(const std::string& name)
{
    if (name.empty() || name.size() >= kAtomNameMax)
        return 0;
    lock();
    uint32_t start = HashNoCase(name) % kAtomSlots;
    uint32_t result = 0;
    for (uint32_t n = 0; n < kAtomSlots; ++n) {
        uint32_t i = (start + n) % kAtomSlots;
        AtomSlot& a = atoms_[i];
        if (!a.used) {
            a.length = static_cast<uint32_t>(name.size());
            std::memcpy(a.name, name.c_str(), name.size() + 1);
            a.used = 1;
            result = kAtomFirst + i;
            break;
        }
        if (EqualNoCase(a.name, name)) {
            result = kAtomFirst + i;
            break;
        }
    }
    unlock();
    return result;
}

bool Table::atomName(uint32_t atom, std::string& name)
{
    if (atom < kAtomFirst || atom >= kAtomFirst + kAtomSlots)
        return false;
    lock();
    AtomSlot& a = atoms_[atom - kAtomFirst];
    bool ok = a.used != 0;
    if (ok)
        name.assign(a.name, a.length);
    unlock();
    return ok;
}

uint32_t Table::foreground()
{
    lock();
    uint32_t h = header_->foreground;
    unlock();
    return h;
}

void Table::setForeground(uint32_t handle)
{
    lock();
    header_->foreground = handle;
    unlock();
}

}  // namespace win32::user
