// Injected faults of drives: a disk that fills up, a write that fails. Tests set them through
// win32test/files.h or machine.ini [Faults]; the file writers ask before every write.
#include "paths/drives.h"

#include <win32/winerror.h>
#include <win32test/files.h>
#include <win32x/faults.h>
#include <win32x/machine.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>

namespace win32::detail {
namespace {

// A byte budget that counts down from the moment it is set.
struct Budget {
    bool set = false;
    uint64_t left = 0;
    std::string source;  // the machine.ini text it came from, to notice a change
};

struct DriveFaults {
    Budget hookFull, hookFault, iniFull, iniFault;
    DWORD hookError = ERROR_WRITE_FAULT;
    DWORD iniError = ERROR_WRITE_FAULT;
};

struct FaultTable {
    std::mutex lock;
    std::string root;
    FileStamp ini;
    bool any = false;  // a budget is set somewhere: writes without faults skip the rest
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
            table->any = false;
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

void SetFromIni(Budget& b, const std::string& text)
{
    if (text == b.source)
        return;  // unchanged: keep counting down
    b.source = text;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    b.set = !text.empty() && end && *end == '\0';
    b.left = v;
}

void RecomputeAny(FaultTable& t)
{
    t.any = false;
    for (auto& d : t.drives)
        t.any = t.any || d.hookFull.set || d.hookFault.set || d.iniFull.set || d.iniFault.set;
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
    for (int i = 0; i < 26; ++i) {
        DriveFaults& d = t.drives[i];
        SetFromIni(d.iniFull, full[i]);
        SetFromIni(d.iniFault, fault[i]);
        d.iniError = error[i].empty() ? ERROR_WRITE_FAULT : static_cast<DWORD>(std::strtoul(error[i].c_str(), nullptr, 0));
    }
    RecomputeAny(t);
}

uint64_t Take(Budget& b, uint64_t n)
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

WriteAllowance AllowWrite(char drive, uint64_t count, uint64_t growth)
{
    WriteAllowance a{count, ERROR_SUCCESS};
    int i = DriveIndex(drive);
    if (i < 0)
        return a;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    Refresh(t);
    DriveFaults& d = t.drives[i];
    auto limitFault = [&](const Budget& b, DWORD error) {
        if (b.set && b.left < a.bytes) {
            a.bytes = b.left;
            a.error = error;
        }
    };
    auto limitFull = [&](const Budget& b) {
        // Overwriting bytes the file already has needs no room; only its growth does.
        if (b.set && growth > b.left && count - (growth - b.left) < a.bytes) {
            a.bytes = count - (growth - b.left);
            a.error = ERROR_DISK_FULL;
        }
    };
    limitFault(d.hookFault, d.hookError);
    limitFault(d.iniFault, d.iniError);
    limitFull(d.hookFull);
    limitFull(d.iniFull);
    return a;
}

void CountWrite(char drive, uint64_t written, uint64_t growth)
{
    int i = DriveIndex(drive);
    if (i < 0)
        return;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    DriveFaults& d = t.drives[i];
    Take(d.hookFault, written);
    Take(d.iniFault, written);
    Take(d.hookFull, growth);
    Take(d.iniFull, growth);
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
    for (const Budget* b : {&d.hookFull, &d.iniFull})
        if (b->set)
            left = left ? std::min(*left, b->left) : b->left;
    return left;
}

}  // namespace win32::detail

namespace win32test {

using namespace win32::detail;

void SetDiskFullAfter(char drive, uint64_t bytes)
{
    int i = DriveIndex(drive);
    if (i < 0)
        return;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.drives[i].hookFull = Budget{true, bytes, {}};
    RecomputeAny(t);
}

void SetWriteFaultAfter(char drive, uint64_t bytes, DWORD error)
{
    int i = DriveIndex(drive);
    if (i < 0)
        return;
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.drives[i].hookFault = Budget{true, bytes, {}};
    t.drives[i].hookError = error;
    RecomputeAny(t);
}

void ClearFileFaults()
{
    FaultTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto& d : t.drives) {
        d.hookFull = Budget{};
        d.hookFault = Budget{};
    }
    RecomputeAny(t);
}

}  // namespace win32test
