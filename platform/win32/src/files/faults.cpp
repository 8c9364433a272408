// Injected faults of drives: a disk that fills up, a write that fails. Tests set them through
// win32test/files.h or machine.ini [Faults]; the file writers ask before every write. The
// budgets of machine.ini live in the machine's object table, so all its processes share them.
#include "core/table.h"
#include "paths/drives.h"

#include <win32/winerror.h>
#include <win32test/files.h>
#include <win32x/faults.h>
#include <win32x/inifile.h>
#include <win32x/machine.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace win32::detail {
namespace {

using core::ObjectTable;
using core::SharedBudget;
using core::TableGuard;

// The budgets a write may be held by, in the order they are asked.
enum BudgetIndex { kHookFault, kIniFault, kHookFull, kIniFull };
enum SharedKind { kSharedFull = 0, kSharedFault = 1 };

// A budget of a test hook: this process's own, counting down from the moment it is set.
struct LocalBudget {
    bool set = false;
    uint64_t left = 0;
    bool returnsFreed = false;  // files cut shorter or deleted give their bytes back
};

// A budget of machine.ini as this process last read it; its count is in the object table.
struct IniSetting {
    bool set = false;
    uint64_t value = 0;
    uint64_t source = 0;  // hash of the text
};

struct DriveFaults {
    LocalBudget hookFull, hookFault;
    IniSetting iniFull, iniFault;
    DWORD hookError = ERROR_WRITE_FAULT;
    DWORD iniError = ERROR_WRITE_FAULT;
};

struct FaultTable {
    std::mutex lock;
    std::string root;
    FileStamp ini;
    bool any = false;       // a budget is set somewhere: writes without faults skip the rest
    bool anyIni = false;    // machine.ini set one, as last read
    DriveFaults drives[26];
};

FaultTable& table()
{
    static FaultTable* t = [] {
        auto* table = new FaultTable;
        OnMachineRootChanged([table] {
            std::lock_guard<std::mutex> guard(table->lock);
            for (auto& d : table->drives)
                d = DriveFaults{};
            table->ini.reset();
            table->any = table->anyIni = false;
        });
        return table;
    }();
    return *t;
}

int DriveIndex(char drive)
{
    if (!std::isalpha(static_cast<unsigned char>(drive)))
        return -1;
    return std::toupper(static_cast<unsigned char>(drive)) - 'A';
}

uint64_t TextHash(const std::string& text)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

IniSetting SettingOf(const std::string& text)
{
    IniSetting s;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    s.set = !text.empty() && end && *end == '\0';
    s.value = v;
    s.source = TextHash(text);
    return s;
}

void RecomputeAny(FaultTable& t)
{
    t.any = false;
    for (auto& d : t.drives)
        t.any = t.any || d.hookFull.set || d.hookFault.set || d.iniFull.set || d.iniFault.set;
}

SharedBudget& Shared(ObjectTable& objects, int drive, SharedKind kind)
{
    return objects.header().faultBudgets[drive][kind];
}

// Brings the machine's budgets in line with machine.ini as this process has just read it: a
// value that is new or changed starts its count, one that is gone stops it.
void SyncShared(FaultTable& t, bool hadIni)
{
    if (!t.anyIni && !hadIni)
        return;  // nothing set before or now: no need to attach the table for it
    std::shared_ptr<ObjectTable> objects = ObjectTable::Current();
    if (!objects)
        return;
    TableGuard guard(*objects);
    for (int i = 0; i < 26; ++i) {
        const DriveFaults& d = t.drives[i];
        for (auto [kind, setting] : {std::pair{kSharedFull, &d.iniFull}, std::pair{kSharedFault, &d.iniFault}}) {
            SharedBudget& b = Shared(*objects, i, kind);
            if (!setting->set)
                b.set = 0;
            else if (!b.set || b.source != setting->source)
                b = SharedBudget{setting->value, setting->source, 1, 0};
        }
    }
}

// machine.ini is read again when it changed since the last write.
void Refresh(FaultTable& t)
{
    std::string root = MachineRoot();
    bool changed = t.ini.update(root + "/machine.ini");
    if (!changed && t.root == root)
        return;
    t.root = root;
    std::string full[26], fault[26], error[26];
    for (auto& [key, value] : MachineSection("Faults")) {
        if (key.size() < 3 || key[1] != '.')
            continue;
        int i = DriveIndex(key[0]);
        if (i < 0)
            continue;
        std::string what = key.substr(2);
        std::transform(what.begin(), what.end(), what.begin(), [](unsigned char c) { return std::tolower(c); });
        if (what == "diskfullafter")
            full[i] = value;
        else if (what == "writefaultafter")
            fault[i] = value;
        else if (what == "writefaulterror")
            error[i] = value;
    }
    bool hadIni = t.anyIni;
    t.anyIni = false;
    for (int i = 0; i < 26; ++i) {
        DriveFaults& d = t.drives[i];
        d.iniFull = SettingOf(full[i]);
        d.iniFault = SettingOf(fault[i]);
        d.iniError = error[i].empty() ? ERROR_WRITE_FAULT : static_cast<DWORD>(std::strtoul(error[i].c_str(), nullptr, 0));
        t.anyIni = t.anyIni || d.iniFull.set || d.iniFault.set;
    }
    SyncShared(t, hadIni);
    RecomputeAny(t);
}

uint64_t TakeLocal(LocalBudget& b, uint64_t n)
{
    uint64_t used = std::min(b.left, n);
    b.left -= used;
    return used;
}

}  // namespace

bool HasWriteFaults(char drive)
{
    int i = DriveIndex(drive);
    if (i < 0)
        return false;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    Refresh(t);
    const DriveFaults& d = t.drives[i];
    return t.any && (d.hookFull.set || d.hookFault.set || d.iniFull.set || d.iniFault.set);
}

WriteAllowance AllowWrite(char drive, uint64_t count, uint64_t growth, bool data)
{
    WriteAllowance a{count, ERROR_SUCCESS};
    int i = DriveIndex(drive);
    if (i < 0)
        return a;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    Refresh(t);
    DriveFaults& d = t.drives[i];
    // The room each budget gives, taken from it now.
    if (data && d.hookFault.set) {
        a.taken[kHookFault] = TakeLocal(d.hookFault, count);
        a.engaged |= 1u << kHookFault;
    }
    if (d.hookFull.set) {
        a.taken[kHookFull] = TakeLocal(d.hookFull, growth);
        a.engaged |= 1u << kHookFull;
    }
    if ((data && d.iniFault.set) || d.iniFull.set) {
        if (std::shared_ptr<ObjectTable> objects = ObjectTable::Current()) {
            TableGuard shared(*objects);
            auto take = [&](SharedKind kind, BudgetIndex index, uint64_t want) {
                SharedBudget& b = Shared(*objects, i, kind);
                if (!b.set)
                    return;
                a.taken[index] = std::min(b.left, want);
                b.left -= a.taken[index];
                a.engaged |= 1u << index;
            };
            if (data && d.iniFault.set)
                take(kSharedFault, kIniFault, count);
            if (d.iniFull.set)
                take(kSharedFull, kIniFull, growth);
        }
    }
    auto limitFault = [&](BudgetIndex index, DWORD error) {
        if ((a.engaged & (1u << index)) && a.taken[index] < a.bytes) {
            a.bytes = a.taken[index];
            a.error = error;
        }
    };
    auto limitFull = [&](BudgetIndex index) {
        // Overwriting bytes the file already has needs no room; only its growth does.
        if ((a.engaged & (1u << index)) && a.taken[index] < growth && count - (growth - a.taken[index]) < a.bytes) {
            a.bytes = count - (growth - a.taken[index]);
            a.error = ERROR_DISK_FULL;
        }
    };
    limitFault(kHookFault, d.hookError);
    limitFault(kIniFault, d.iniError);
    limitFull(kHookFull);
    limitFull(kIniFull);
    return a;
}

void CountWrite(char drive, const WriteAllowance& allowed, uint64_t written, uint64_t growth)
{
    int i = DriveIndex(drive);
    if (i < 0 || !allowed.engaged)
        return;
    auto unused = [&](BudgetIndex index) {
        uint64_t used = index == kHookFault || index == kIniFault ? written : growth;
        return allowed.taken[index] - std::min(allowed.taken[index], used);
    };
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    DriveFaults& d = t.drives[i];
    if ((allowed.engaged & (1u << kHookFault)) && d.hookFault.set)
        d.hookFault.left += unused(kHookFault);
    if ((allowed.engaged & (1u << kHookFull)) && d.hookFull.set)
        d.hookFull.left += unused(kHookFull);
    if (allowed.engaged & ((1u << kIniFault) | (1u << kIniFull))) {
        if (std::shared_ptr<ObjectTable> objects = ObjectTable::Current()) {
            TableGuard shared(*objects);
            if (allowed.engaged & (1u << kIniFault))
                Shared(*objects, i, kSharedFault).left += unused(kIniFault);
            if (allowed.engaged & (1u << kIniFull))
                Shared(*objects, i, kSharedFull).left += unused(kIniFull);
        }
    }
}

std::optional<uint64_t> InjectedFreeBytes(char drive)
{
    int i = DriveIndex(drive);
    if (i < 0)
        return std::nullopt;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    Refresh(t);
    const DriveFaults& d = t.drives[i];
    std::optional<uint64_t> left;
    if (d.hookFull.set)
        left = d.hookFull.left;
    if (d.iniFull.set) {
        if (std::shared_ptr<ObjectTable> objects = ObjectTable::Current()) {
            TableGuard shared(*objects);
            const SharedBudget& b = Shared(*objects, i, kSharedFull);
            if (b.set)
                left = left ? std::min(*left, b.left) : b.left;
        }
    }
    return left;
}

bool ReplaceFileOnDrive(char drive, const std::string& linuxPath, std::string_view contents, DWORD& error)
{
    if (!HasWriteFaults(drive))
        return ReplaceFileContents(linuxPath, contents, error);
    struct stat st;
    uint64_t old = ::stat(linuxPath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    uint64_t growth = contents.size() > old ? contents.size() - old : 0;
    WriteAllowance a = AllowWrite(drive, contents.size(), growth);
    if (a.error != ERROR_SUCCESS) {
        CountWrite(drive, a, 0, 0);
        error = a.error;
        return false;
    }
    bool ok = ReplaceFileContents(linuxPath, contents, error);
    CountWrite(drive, a, ok ? contents.size() : 0, ok ? growth : 0);
    return ok;
}

void ReturnRoom(char drive, uint64_t bytes)
{
    int i = DriveIndex(drive);
    if (i < 0 || bytes == 0)
        return;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    LocalBudget& full = t.drives[i].hookFull;
    if (full.set && full.returnsFreed)
        full.left += bytes;
}

}  // namespace win32::detail

namespace win32test {

using namespace win32::detail;

void SetDiskFullAfter(char drive, uint64_t bytes, bool freedRoomReturns)
{
    int i = DriveIndex(drive);
    if (i < 0)
        return;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.drives[i].hookFull = LocalBudget{true, bytes, freedRoomReturns};
    RecomputeAny(t);
}

void SetWriteFaultAfter(char drive, uint64_t bytes, DWORD error)
{
    int i = DriveIndex(drive);
    if (i < 0)
        return;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.drives[i].hookFault = LocalBudget{true, bytes};
    t.drives[i].hookError = error;
    RecomputeAny(t);
}

void ClearFileFaults()
{
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto& d : t.drives) {
        d.hookFull = LocalBudget{};
        d.hookFault = LocalBudget{};
    }
    RecomputeAny(t);
}

}  // namespace win32test
