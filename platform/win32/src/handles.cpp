/*
 * Maps handle values to shared kernel objects in one process-wide table, guarded by a lock. A
 * lookup that misses goes to the installed resolver, if there is one. Closing removes the entry,
 * but the object lives on while others hold references.
 */
#include <win32x/handles.h>

#include "core/core.h"

#include <win32/winerror.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace win32::detail {
namespace {

struct Entry {
    std::shared_ptr<KernelObject> object;
    bool inheritable = false;
};

struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, Entry> entries;
    uintptr_t next = 0x100;
};

// The table's lock, never held by a thread that another one suspends.
struct Locked {
    explicit Locked(Table& t) : table(t)
    {
        // Taken before the lock and released after unlocking, so the lock is never held without
        // it.
        core::HoldPark();
        table.lock.lock();
    }
    ~Locked()
    {
        table.lock.unlock();
        core::ReleasePark();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    Table& table;
};

Table& table()
{
    static Table* t = new Table;  // never destroyed: handles may be closed during exit
    return *t;
}

std::atomic<PseudoHandleResolver> g_pseudo{nullptr};

}  // namespace

HANDLE AllocHandle(std::shared_ptr<KernelObject> object, bool inheritable)
{
    Table& t = table();
    Locked guard(t);
    uintptr_t value;
    // Values step by 4: 0x100, 0x104, up to 0x7FFFFFEC, after which next returns to 0x100. After
    // such a wrap, values still open are skipped.
    do {
        value = t.next;
        t.next += 4;
        if (t.next >= 0x7FFFFFF0u)
            t.next = 0x100;
    } while (t.entries.count(value));
    t.entries[value] = Entry{std::move(object), inheritable};
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    {
        Table& t = table();
        Locked guard(t);
        auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.entries.end())
            return it->second.object;
    }
    // The guard's scope has ended, so a resolver may itself use handles without deadlocking on the
    // non-recursive lock.
    if (PseudoHandleResolver resolver = g_pseudo.load())
        return resolver(handle);
    return nullptr;
}

std::shared_ptr<KernelObject> FreeHandle(HANDLE handle)
{
    Table& t = table();
    std::shared_ptr<KernelObject> object;
    {
        Locked guard(t);
        auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.entries.end())
            return nullptr;
        // Moved out first, so erasing the entry cannot run the object's destructor under the lock.
        object = std::move(it->second.object);
        t.entries.erase(it);
    }
    return object;  // destroyed outside the lock when this was the last holder
}

bool IsHandleInheritable(HANDLE handle)
{
    Table& t = table();
    Locked guard(t);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    return it != t.entries.end() && it->second.inheritable;
}

void SetPseudoHandleResolver(PseudoHandleResolver resolver)
{
    g_pseudo.store(resolver);
}

}  // namespace win32::detail

WIN32_API BOOL WINAPI CloseHandle(HANDLE hObject)
{
    // The returned reference dies with this condition, so an object without other holders is
    // destroyed before CloseHandle returns.
    if (!win32::detail::FreeHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
