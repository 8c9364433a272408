#include "table.h"
#include "core.h"

#include <win32/winerror.h>
#include <win32x/clock.h>
#include <win32x/machine.h>
#include <win32x/process.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win32::core {
namespace {

constexpr uint32_t kMagic = 0x4A424F54;  // "TOBJ"
// Bumped whenever TableLayout changes, so that a process of another build never reads the table.
constexpr uint32_t kVersion = 3;

uint32_t NameHash(const char* name, size_t len)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < len; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return h;
}

struct CurrentState {
    std::mutex lock;
    std::shared_ptr<ObjectTable> table;
    bool subscribed = false;
};

CurrentState& current()
{
    static CurrentState* s = new CurrentState;
    return *s;
}

// The table of the current root if one is attached; never attaches one.
std::shared_ptr<ObjectTable> AttachedTable()
{
    std::lock_guard<std::mutex> g(current().lock);
    return current().table;
}

void WakeAllOfCurrent()
{
    if (std::shared_ptr<ObjectTable> t = AttachedTable()) {
        TableGuard guard(*t);
        guard.changedAll();
    }
}

// A process that ends normally hands its mutexes on at once instead of leaving that to the
// waiters' checks.
void AbandonAtExit()
{
    if (std::shared_ptr<ObjectTable> t = AttachedTable()) {
        TableGuard guard(*t);
        t->abandonMutexesOf(guard, t->pid(), 0);
    }
}

}  // namespace

const char* SlotTypeName(SlotType type)
{
    switch (type) {
    case SlotType::Event: return "event";
    case SlotType::Mutex: return "mutex";
    case SlotType::Semaphore: return "semaphore";
    case SlotType::Thread: return "thread";
    case SlotType::Process: return "process";
    case SlotType::Mapping: return "file mapping";
    case SlotType::Section: return "shared section";
    case SlotType::Free: break;
    }
    return "free";
}

std::shared_ptr<ObjectTable> ObjectTable::Current()
{
    CurrentState& s = current();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.subscribed) {
        s.subscribed = true;
        detail::OnMachineRootChanged([] {
            // Objects of the old root keep their table; new objects go to the new root's.
            std::shared_ptr<ObjectTable> old;
            std::lock_guard<std::mutex> g(current().lock);
            old.swap(current().table);
        });
        detail::OnClockStepped(WakeAllOfCurrent);
        std::atexit(AbandonAtExit);
    }
    if (!s.table) {
        std::shared_ptr<ObjectTable> t(new ObjectTable);
        if (!t->attach(detail::MachineRoot()))
            return nullptr;
        s.table = std::move(t);
    }
    return s.table;
}

std::shared_ptr<ObjectTable> ObjectTable::CurrentOrFail()
{
    auto t = Current();
    if (!t)
        SetLastError(ERROR_GEN_FAILURE);
    return t;
}

ObjectTable::~ObjectTable()
{
    // The record of this process stays: it is collected once the process has ended, and objects
    // of this process that other processes hold stay valid until then.
    if (layout_)
        ::munmap(layout_, sizeof(TableLayout));
    if (fd_ >= 0)
        ::close(fd_);
}

bool ObjectTable::attach(const std::string& root)
{
    folder_ = root + "/.objects";
    std::error_code ec;
    ::mkdir(folder_.c_str(), 0700);
    std::string path = folder_ + "/table";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        detail::DebugLog("object table: cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    // Attaching processes take turns, so that only one of them can find the table stale and make
    // it new.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    pid_ = static_cast<uint32_t>(::getpid());
    startTime_ = detail::ProcessStartTime(pid_);

    struct stat st{};
    ::fstat(fd_, &st);
    bool fresh = static_cast<size_t>(st.st_size) != sizeof(TableLayout);
    // What the injected faults of the drives have used up belongs to the machine, not to the
    // processes that happen to run: a new table takes it over from a sound old one.
    bool keepBudgets = false;
    SharedBudget budgets[26][2];
    if (!fresh) {
        void* p = ::mmap(nullptr, sizeof(TableLayout), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (p == MAP_FAILED) {
            ::flock(fd_, LOCK_UN);
            return false;
        }
        layout_ = static_cast<TableLayout*>(p);
        TableHeader& h = layout_->header;
        fresh = h.magic != kMagic || h.version != kVersion || h.bytes != sizeof(TableLayout);
        if (!fresh) {
            // A table that no live process uses is what a crashed run or a restart of the machine
            // left: its lock may name a thread that no longer exists. It is made anew.
            bool anyAlive = false;
            for (uint32_t r = 0; r < kMaxProcesses && !anyAlive; ++r)
                anyAlive = h.processes[r].pid && detail::IsProcessAlive(h.processes[r].pid, h.processes[r].startTime);
            fresh = !anyAlive;
            if (fresh) {
                std::memcpy(budgets, h.faultBudgets, sizeof budgets);
                keepBudgets = true;
            }
        }
        if (fresh) {
            ::munmap(layout_, sizeof(TableLayout));
            layout_ = nullptr;
        }
    }
    if (fresh) {
        if (::ftruncate(fd_, 0) != 0 || ::ftruncate(fd_, sizeof(TableLayout)) != 0) {
            ::flock(fd_, LOCK_UN);
            return false;
        }
        void* p = ::mmap(nullptr, sizeof(TableLayout), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (p == MAP_FAILED) {
            ::flock(fd_, LOCK_UN);
            return false;
        }
        layout_ = static_cast<TableLayout*>(p);
        TableHeader& h = layout_->header;
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&h.lock, &attr);
        pthread_mutexattr_destroy(&attr);
        h.magic = kMagic;
        h.version = kVersion;
        h.bytes = sizeof(TableLayout);
        if (keepBudgets)
            std::memcpy(h.faultBudgets, budgets, sizeof budgets);
        // Backing files of mappings of the old table belong to nobody now.
        for (auto& entry : fs::directory_iterator(folder_, ec))
            if (entry.path().filename().string().rfind("map-", 0) == 0)
                fs::remove(entry.path(), ec);
    }
    localHolds_.assign(kMaxSlots, 0);

    int free = -1;
    {
        // Registration needs a free record. Whoever attaches also collects the processes that
        // ended since, so what they left behind does not pile up.
        TableGuard guard(*this);
        if (repairHeader())
            detail::DebugLog("object table: the table's header did not match its slots (a damaged " + path +
                             "); its free list and extent were made again from the slots");
        collectDead(guard);
        TableHeader& h = layout_->header;
        for (uint32_t r = 0; r < kMaxProcesses; ++r)
            if (!h.processes[r].pid) {
                free = static_cast<int>(r);
                break;
            }
        if (free >= 0) {
            processIndex_ = static_cast<uint32_t>(free);
            h.processes[free].pid = pid_;
            h.processes[free].startTime = startTime_;
        }
    }
    ::flock(fd_, LOCK_UN);
    if (free < 0) {
        detail::DebugLog("object table: process " + std::to_string(pid_) + " (" + detail::ProgramPath() +
                         ") finds no room: all " + std::to_string(kMaxProcesses) +
                         " process records of the machine are held by live processes");
        return false;
    }
    return true;
}

void ObjectTable::lock()
{
    HoldPark();
    int rc;
    while ((rc = pthread_mutex_lock(&layout_->header.lock)) == EINTR) {
    }
    if (rc == EOWNERDEAD) {
        // A process died inside the lock. Its slots are still as consistent as one store each
        // makes them; its references and mutexes are collected by the next collection.
        pthread_mutex_consistent(&layout_->header.lock);
    }
}

void ObjectTable::unlock()
{
    pthread_mutex_unlock(&layout_->header.lock);
    ReleasePark();
}

TableGuard::TableGuard(ObjectTable& table) : table_(table)
{
    table_.lock();
}

TableGuard::~TableGuard()
{
    table_.unlock();
    for (uint32_t i : wake_)
        FutexWake(&table_.slot(i).wake, INT_MAX, true);
    if (wakeSeq_ || wakeAll_)
        FutexWake(&table_.header().seq, INT_MAX, true);
}

void TableGuard::changed(uint32_t index)
{
    Slot& s = table_.slot(index);
    Atomic(s.wake).fetch_add(1);
    if (Atomic(s.waiters).load())
        wake_.push_back(index);
    Atomic(table_.header().seq).fetch_add(1);
    if (Atomic(table_.header().multiWaiters).load())
        wakeSeq_ = true;
}

void TableGuard::changedAll()
{
    TableHeader& h = table_.header();
    for (uint32_t i = 0; i < table_.extent(); ++i) {
        Slot& s = table_.slot(i);
        if (Atomic(s.waiters).load()) {
            Atomic(s.wake).fetch_add(1);
            wake_.push_back(i);
        }
    }
    Atomic(h.seq).fetch_add(1);
    wakeAll_ = true;
}

int ObjectTable::allocSlot(TableGuard& guard, SlotType type, const char* name)
{
    TableHeader& h = header();
    size_t len = name ? std::strlen(name) : 0;
    if (len >= kNameMax)
        return -1;
    ProcessRecord& self = h.processes[processIndex_];
    if (self.slots >= kSlotsPerProcess) {
        if (!shareLogged_) {
            shareLogged_ = true;
            detail::DebugLog("object table: process " + std::to_string(pid_) + " (" + detail::ProgramPath() +
                             ") holds " + std::to_string(self.slots) + " objects, its whole share of " +
                             std::to_string(kSlotsPerProcess) + "; a new " + SlotTypeName(type) + " is refused");
        }
        return -1;
    }
    if (h.highWater > kMaxSlots || h.freeHead > h.highWater)
        repairHeader();  // damaged since this process attached
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t index;
        if (h.freeHead) {
            index = h.freeHead - 1;
            h.freeHead = slot(index).nextFree;
        } else if (h.highWater < kMaxSlots) {
            index = h.highWater++;
        } else {
            if (pass == 0)
                collectDead(guard);  // full: the objects of processes that died may free room
            continue;
        }
        Slot& s = slot(index);
        uint32_t gen = s.gen + 1;
        if (gen == 0)
            gen = 1;
        uint32_t wake = s.wake;
        std::memset(&s, 0, sizeof s);
        s.gen = gen;
        s.wake = wake;
        s.type = static_cast<uint32_t>(type);
        if (len) {
            std::memcpy(s.name, name, len);
            s.nameLen = static_cast<uint32_t>(len);
            s.nameHash = NameHash(name, len);
        }
        localHolds_[index] = 0;
        fullLogged_ = false;
        return static_cast<int>(index);
    }
    if (!fullLogged_) {
        fullLogged_ = true;
        uint32_t processes = 0;
        for (const ProcessRecord& p : h.processes)
            processes += p.pid != 0;
        detail::DebugLog("object table: all " + std::to_string(kMaxSlots) + " objects of the machine are in use (" +
                         std::to_string(processes) + " processes); process " + std::to_string(pid_) +
                         " holds " + std::to_string(self.slots) + "; a new " + SlotTypeName(type) + " is refused");
    }
    return -1;
}

bool ObjectTable::recordAlive(uint32_t record)
{
    const ProcessRecord& p = header().processes[record];
    if (!p.pid)
        return false;
    if (p.pid == pid_ && p.startTime == startTime_)
        return true;
    return detail::IsProcessAlive(p.pid, p.startTime);
}

int ObjectTable::findNamed(TableGuard& guard, const char* name)
{
    size_t len = std::strlen(name);
    if (!len || len >= kNameMax)
        return -1;
    uint32_t hash = NameHash(name, len);
    TableHeader& h = header();
    for (uint32_t i = 0; i < extent(); ++i) {
        Slot& s = slot(i);
        if (s.type == uint32_t(SlotType::Free) || s.nameHash != hash || s.nameLen != len || std::memcmp(s.name, name, len) != 0)
            continue;
        // The object lives on only while one of its holders does.
        uint32_t gen = s.gen;
        for (uint32_t r = 0; r < kMaxProcesses; ++r) {
            if (s.holders.has(r) && !recordAlive(r)) {
                ProcessRecord p = h.processes[r];
                processEnded(guard, p.pid, p.startTime, true);
            }
        }
        if (s.type == uint32_t(SlotType::Free) || s.gen != gen)
            return findNamed(guard, name);  // collected: look again for a live one
        return static_cast<int>(i);
    }
    return -1;
}

int ObjectTable::openNamed(TableGuard& guard, const char* name, SlotType type, DWORD& error)
{
    int index = findNamed(guard, name);
    if (index < 0)
        error = ERROR_FILE_NOT_FOUND;
    else if (slot(index).type != uint32_t(type))
        error = ERROR_INVALID_HANDLE, index = -1;
    return index;
}

void ObjectTable::hold(uint32_t index)
{
    if (localHolds_[index]++ == 0) {
        slot(index).holders.add(processIndex_);
        ++header().processes[processIndex_].slots;
    }
}

void ObjectTable::release(TableGuard& guard, uint32_t index)
{
    if (localHolds_[index] == 0 || --localHolds_[index] != 0)
        return;
    Slot& s = slot(index);
    s.holders.remove(processIndex_);
    uint32_t& held = header().processes[processIndex_].slots;
    if (held)
        --held;
    if (held < kSlotsPerProcess * 3 / 4)
        shareLogged_ = false;  // well below the share again: the next refusal is news
    if (s.holders.empty())
        freeSlot(index);
}

bool ObjectTable::repairHeader()
{
    TableHeader& h = header();
    bool sound = h.highWater <= kMaxSlots;
    // The free list must run through free slots below the extent, each once.
    uint32_t steps = 0;
    for (uint32_t next = h.freeHead; sound && next; ++steps) {
        if (next > h.highWater || steps >= h.highWater || slot(next - 1).type != uint32_t(SlotType::Free))
            sound = false;
        else
            next = slot(next - 1).nextFree;
    }
    if (sound)
        return false;
    // Slots above a sound extent were never used; a damaged one is looked past to the end.
    const uint32_t limit = h.highWater <= kMaxSlots ? h.highWater : kMaxSlots;
    uint32_t extent = 0;
    for (uint32_t i = 0; i < limit; ++i)
        if (slot(i).type != uint32_t(SlotType::Free))
            extent = i + 1;
    h.highWater = extent;
    h.freeHead = 0;
    for (uint32_t i = extent; i-- > 0;) {
        Slot& s = slot(i);
        if (s.type == uint32_t(SlotType::Free)) {
            s.nextFree = h.freeHead;
            h.freeHead = i + 1;
        }
    }
    return true;
}

void ObjectTable::discard(uint32_t index)
{
    if (slot(index).holders.empty())
        freeSlot(index);
}

void ObjectTable::freeSlot(uint32_t index)
{
    Slot& s = slot(index);
    SlotType type = static_cast<SlotType>(s.type);
    if (type == SlotType::Mapping || type == SlotType::Section)
        ::unlink(mappingPath(index, s.gen).c_str());
    uint32_t gen = s.gen;
    uint32_t wake = s.wake;
    std::memset(&s, 0, sizeof s);
    s.gen = gen;
    s.wake = wake;
    s.nextFree = header().freeHead;
    header().freeHead = index + 1;
    localHolds_[index] = 0;
}

void ObjectTable::processEnded(TableGuard& guard, uint32_t pid, uint64_t startTime, bool killed)
{
    TableHeader& h = header();
    HolderSet ended{};
    bool any = false;
    for (uint32_t r = 0; r < kMaxProcesses; ++r)
        if (h.processes[r].pid == pid && h.processes[r].startTime == startTime) {
            ended.add(r);
            any = true;
            h.processes[r] = ProcessRecord{};
        }
    for (uint32_t i = 0; i < extent(); ++i) {
        Slot& s = slot(i);
        SlotType type = static_cast<SlotType>(s.type);
        if (type == SlotType::Free)
            continue;
        if (type == SlotType::Mutex && s.ownerPid == pid && s.ownerStart == startTime) {
            s.ownerPid = s.ownerTid = 0;
            s.count = 0;
            s.flags |= kAbandoned;
            guard.changed(i);
        }
        if ((type == SlotType::Thread || type == SlotType::Process) && s.pid == pid && s.startTime == startTime &&
            !(s.flags & kExited)) {
            s.flags |= kExited;
            if (!(s.flags & kExitCodeSet)) {
                // Nobody saw how it ended: a failure code rather than success.
                s.exitCode = killed ? 1 : 0;
                s.flags |= kExitCodeSet;
            }
            guard.changed(i);
        }
        if (any) {
            bool held = false;
            for (uint32_t w = 0; w < kHolderWords; ++w) {
                held = held || (s.holders.words[w] & ended.words[w]);
                s.holders.words[w] &= ~ended.words[w];
            }
            if (held && s.holders.empty())
                freeSlot(i);
        }
    }
}

void ObjectTable::collectDead(TableGuard& guard)
{
    TableHeader& h = header();
    for (uint32_t r = 0; r < kMaxProcesses; ++r) {
        if (h.processes[r].pid && !recordAlive(r)) {
            ProcessRecord p = h.processes[r];
            processEnded(guard, p.pid, p.startTime, true);
        }
    }
}

void ObjectTable::abandonMutexesOf(TableGuard& guard, uint32_t pid, uint32_t tid)
{
    for (uint32_t i = 0; i < extent(); ++i) {
        Slot& s = slot(i);
        if (s.type == uint32_t(SlotType::Mutex) && s.ownerPid == pid && (tid == 0 || s.ownerTid == tid)) {
            s.ownerPid = s.ownerTid = 0;
            s.count = 0;
            s.flags |= kAbandoned;
            guard.changed(i);
        }
    }
}

std::string ObjectTable::mappingPath(uint32_t index, uint32_t gen) const
{
    return folder_ + "/map-" + std::to_string(index) + "-" + std::to_string(gen);
}

SlotRef::SlotRef(std::shared_ptr<ObjectTable> table, uint32_t index)
    : table_(std::move(table)), index_(index), gen_(table_->slot(index).gen)
{
    table_->hold(index_);
}

SlotRef::~SlotRef()
{
    TableGuard guard(*table_);
    if (table_->slot(index_).gen == gen_)
        table_->release(guard, index_);
}

}  // namespace win32::core
