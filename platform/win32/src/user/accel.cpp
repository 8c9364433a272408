// Accelerator tables: from a module's compiled ACCELERATORS resource or from entries, and the
// translation of key messages into WM_COMMAND.
#include "menu.h"
#include "user.h"

#include <win32/libloaderapi.h>
#include <win32/resapi.h>

#include <map>
#include <memory>

namespace {

struct Tables {
    std::mutex lock;
    std::map<uintptr_t, std::vector<ACCEL>> byHandle;
    uintptr_t next = 0;
};

Tables& T()
{
    static Tables* t = new Tables;
    return *t;
}

HACCEL NewTable(std::vector<ACCEL> entries)
{
    std::lock_guard<std::mutex> guard(T().lock);
    uintptr_t h = 0x00100000 + 4 * (++T().next % 0x3FF00000);
    T().byHandle[h] = std::move(entries);
    return reinterpret_cast<HACCEL>(h);
}

bool Down(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

constexpr DWORD kInvalidAccelHandle = 1403;  // ERROR_INVALID_ACCEL_HANDLE

}  // namespace

WIN32_API HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName)
{
    HRSRC res = FindResourceA(hInstance, lpTableName, RT_ACCELERATOR);
    if (!res)
        return nullptr;
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(hInstance, res)));
    DWORD size = SizeofResource(hInstance, res);
    std::vector<ACCEL> entries;
    for (DWORD off = 0; p && off + 8 <= size; off += 8) {
        WORD flags = static_cast<WORD>(p[off] | (p[off + 1] << 8));
        ACCEL a;
        a.fVirt = static_cast<BYTE>(flags & 0x7F);
        a.key = static_cast<WORD>(p[off + 2] | (p[off + 3] << 8));
        a.cmd = static_cast<WORD>(p[off + 4] | (p[off + 5] << 8));
        entries.push_back(a);
        if (flags & 0x80)
            break;
    }
    if (entries.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return NewTable(std::move(entries));
}

WIN32_API HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel)
{
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<ACCEL> entries(paccel, paccel + cAccel);
    for (auto& a : entries)
        a.fVirt &= 0x7F;
    return NewTable(std::move(entries));
}

WIN32_API BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel)
{
    std::lock_guard<std::mutex> guard(T().lock);
    if (!T().byHandle.erase(reinterpret_cast<uintptr_t>(hAccel))) {
        SetLastError(kInvalidAccelHandle);
        return FALSE;
    }
    return TRUE;
}

WIN32_API int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries)
{
    std::lock_guard<std::mutex> guard(T().lock);
    auto it = T().byHandle.find(reinterpret_cast<uintptr_t>(hAccelSrc));
    if (it == T().byHandle.end()) {
        SetLastError(kInvalidAccelHandle);
        return 0;
    }
    int n = static_cast<int>(it->second.size());
    if (!lpAccelDst)
        return n;
    n = std::min(n, cAccelEntries);
    for (int i = 0; i < n; ++i)
        lpAccelDst[i] = it->second[static_cast<size_t>(i)];
    return n;
}

WIN32_API int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg)
{
    if (!lpMsg)
        return 0;
    UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR)
        return 0;
    std::vector<ACCEL> entries;
    {
        std::lock_guard<std::mutex> guard(T().lock);
        auto it = T().byHandle.find(reinterpret_cast<uintptr_t>(hAccTable));
        if (it == T().byHandle.end()) {
            SetLastError(kInvalidAccelHandle);
            return 0;
        }
        entries = it->second;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    bool shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL), alt = Down(VK_MENU) || (lpMsg->lParam & (1 << 29));
    bool keyMessage = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const ACCEL* hit = nullptr;
    for (auto& a : entries) {
        bool virt = (a.fVirt & FVIRTKEY) != 0;
        if (virt != keyMessage || a.key != static_cast<WORD>(lpMsg->wParam))
            continue;
        if (((a.fVirt & FALT) != 0) != alt)
            continue;
        if (virt && (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl))
            continue;
        hit = &a;
        break;
    }
    if (!hit)
        return 0;
    UINT cmd = hit->cmd;
    // The window's menu is brought up to date first; a command whose item it greys sends nothing
    // (the key is still taken).
    HMENU menu = GetMenu(hWnd);
    HMENU holder = nullptr;
    int pos = 0;
    bool enabled = true;
    if (menu && win32::user::LocateMenuItem(menu, cmd, MF_BYCOMMAND, holder, pos) && GetCapture() == nullptr &&
        !IsIconic(hWnd)) {
        SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        if (holder != menu) {
            // The popup that holds it, with its position in its parent.
            std::function<bool(HMENU, int)> find = [&](HMENU in, int depth) -> bool {
                int n = GetMenuItemCount(in);
                for (int i = 0; i < n && depth < 32; ++i) {
                    HMENU sub = GetSubMenu(in, i);
                    if (!sub)
                        continue;
                    if (sub == holder) {
                        SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, FALSE));
                        return true;
                    }
                    if (find(sub, depth + 1))
                        return true;
                }
                return false;
            };
            find(menu, 0);
        }
        if (!IsWindow(hWnd))
            return 1;
        UINT state = GetMenuState(menu, cmd, MF_BYCOMMAND);
        enabled = state == static_cast<UINT>(-1) || !(state & (MF_GRAYED | MF_DISABLED));
    }
    if (enabled)
        SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
    return 1;
}
