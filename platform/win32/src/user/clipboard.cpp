// The clipboard: one per process, opened by one thread at a time; what a program puts there goes
// to the desktop's clipboard when it closes it (through the GUI library), and what other
// programs put there is read from the desktop on demand. Headless, it stays in the process.
#include "user.h"

#include <win32/memoryapi.h>
#include <win32x/windows.h>

#include <cstring>
#include <map>

namespace {

struct Clipboard {
    std::mutex lock;
    bool open = false;
    DWORD openTid = 0;
    bool changed = false;
    bool ours = false;                // the content is this process's
    std::map<UINT, HGLOBAL> data;     // owned by the clipboard
};

Clipboard& Clip()
{
    static Clipboard* c = new Clipboard;
    return *c;
}

void FreeAllLocked(Clipboard& c)
{
    for (auto& [f, h] : c.data)
        GlobalFree(h);
    c.data.clear();
}

bool OpenedHereLocked(Clipboard& c)
{
    if (c.open && c.openTid == win32::user::ThreadId())
        return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

std::vector<uint8_t> BytesOf(HGLOBAL h)
{
    std::vector<uint8_t> out;
    SIZE_T n = h ? GlobalSize(h) : 0;
    auto* p = static_cast<const uint8_t*>(n ? GlobalLock(h) : nullptr);
    if (p) {
        out.assign(p, p + n);
        GlobalUnlock(h);
    }
    return out;
}

}  // namespace

namespace win32::detail {

void ClipboardChangedOutside()
{
    Clipboard& c = Clip();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.open)
        return;  // a change while open is this process's own
    c.ours = false;
    FreeAllLocked(c);
}

}  // namespace win32::detail

WIN32_API BOOL WINAPI OpenClipboard(HWND)
{
    Clipboard& c = Clip();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.open && c.openTid != win32::user::ThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.open = true;
    c.openTid = win32::user::ThreadId();
    return TRUE;
}

WIN32_API BOOL WINAPI EmptyClipboard(void)
{
    Clipboard& c = Clip();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!OpenedHereLocked(c))
        return FALSE;
    FreeAllLocked(c);
    c.ours = true;
    c.changed = true;
    return TRUE;
}

WIN32_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem)
{
    Clipboard& c = Clip();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!OpenedHereLocked(c) || !hMem)
        return nullptr;
    if (!c.ours) {
        FreeAllLocked(c);
        c.ours = true;
    }
    auto it = c.data.find(uFormat);
    if (it != c.data.end() && it->second != hMem)
        GlobalFree(it->second);
    c.data[uFormat] = hMem;  // the clipboard owns it now
    c.changed = true;
    return hMem;
}

WIN32_API HANDLE WINAPI GetClipboardData(UINT uFormat)
{
    Clipboard& c = Clip();
    std::unique_lock<std::mutex> lock(c.lock);
    if (!OpenedHereLocked(c))
        return nullptr;
    auto it = c.data.find(uFormat);
    if (it != c.data.end())
        return it->second;
    if (c.ours)
        return nullptr;
    lock.unlock();
    std::vector<uint8_t> bytes;
    auto* backend = win32::detail::GetWindowBackend();
    if (!backend || !backend->readClipboard(uFormat, bytes) || bytes.empty())
        return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (void* p = h ? GlobalLock(h) : nullptr) {
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    lock.lock();
    auto again = c.data.find(uFormat);
    if (again != c.data.end()) {
        GlobalFree(h);
        return again->second;
    }
    c.data[uFormat] = h;
    return h;
}

WIN32_API BOOL WINAPI IsClipboardFormatAvailable(UINT format)
{
    Clipboard& c = Clip();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        if (c.data.count(format))
            return TRUE;
        if (c.ours)
            return FALSE;
    }
    std::vector<uint8_t> bytes;
    auto* backend = win32::detail::GetWindowBackend();
    return backend && backend->readClipboard(format, bytes) && !bytes.empty();
}

WIN32_API BOOL WINAPI CloseClipboard(void)
{
    Clipboard& c = Clip();
    std::map<UINT, std::vector<uint8_t>> publish;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        if (!OpenedHereLocked(c))
            return FALSE;
        if (c.changed && c.ours)
            for (auto& [f, h] : c.data)
                publish[f] = BytesOf(h);
        bool changed = c.changed;
        c.changed = false;
        c.open = false;
        c.openTid = 0;
        if (!changed)
            return TRUE;
    }
    if (auto* backend = win32::detail::GetWindowBackend())
        backend->writeClipboard(publish);
    return TRUE;
}
