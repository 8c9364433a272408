// The keyboard state, the cursor position, the active, focus and foreground windows.
#include "user.h"

#include <win32test/keyboard.h>
#include <win32x/input.h>
#include <win32x/windows.h>

#include <cstring>

namespace win32::user {
namespace {

// Keeps the process's keys, cursor position and active, focus and capture windows in one object
// behind one mutex. Functions change the state under the lock and send window messages after
// releasing it, because a window procedure may call back in and the mutex is not recursive.
// ActivateLocal and SetFocus call each other, since activation brings focus and focus brings
// activation; storing the new active window first ends that recursion. Windows are kept as handle
// numbers and looked up again when read, so a destroyed one reads as null.
struct InputState {
    std::mutex lock;
    uint8_t down[256] = {};
    // Flips at each press; GetKeyState reports it in bit 0, as for Caps Lock.
    uint8_t toggled[256] = {};
    // Set by a press and cleared when GetAsyncKeyState is asked about that key.
    uint8_t pressedSinceAsk[256] = {};
    POINT cursor{};
    // One input state per process: the threads of a process share their active and focus
    // windows, so a worker thread sees the window the user works in.
    uint32_t active = 0;
    uint32_t focus = 0;
    uint32_t capture = 0;
};

InputState& state()
{
    // Never deleted, so threads and static destructors that still run at exit find it valid.
    static InputState* s = new InputState;
    return *s;
}

// The caller holds s.lock. A general modifier is down if it or either of its sides is; a left or
// right key is looked up alone.
bool DownLocked(InputState& s, int vk)
{
    vk &= 0xFF;
    switch (vk) {
    case VK_SHIFT: return s.down[VK_SHIFT] || s.down[VK_LSHIFT] || s.down[VK_RSHIFT];
    case VK_CONTROL: return s.down[VK_CONTROL] || s.down[VK_LCONTROL] || s.down[VK_RCONTROL];
    case VK_MENU: return s.down[VK_MENU] || s.down[VK_LMENU] || s.down[VK_RMENU];
    default: return s.down[vk] != 0;
    }
}

// The keys of an input message's snapshot, by bit.
int SnapshotBit(int vk)
{
    // KeySnapshot and GetKeyState share these bits, so both sides of a modifier are one bit: Shift
    // with the left button is 1 | 8 = 9. Zero means that the key is not part of a snapshot.
    switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return 1;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return 2;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return 4;
    case VK_LBUTTON: return 8;
    case VK_RBUTTON: return 16;
    case VK_MBUTTON: return 32;
    default: return 0;
    }
}

// The top-level window a window of this process belongs to.
uint32_t TopLevelOf(uint32_t handle)
{
    // The bound ends the walk should the parents form a ring; the answer is then 0, as for a
    // window that is not found.
    for (int depth = 0; depth < 256; ++depth) {
        auto w = FindLocal(handle);
        if (!w)
            return 0;
        std::lock_guard<std::mutex> guard(WindowsLock());
        if (!(w->style & WS_CHILD) || !w->parent)
            return handle;
        handle = w->parent;
    }
    return 0;
}

// The active or focus window while it still exists.
HWND LiveWindow(uint32_t InputState::*field)
{
    // The member pointer lets the active, focus and capture windows share this check. The handle
    // is copied out so that the lookup runs without the state's lock.
    uint32_t h;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        h = state().*field;
    }
    return FindLocal(h) ? ToHwnd(h) : nullptr;
}

bool IsInside(uint32_t handle, uint32_t top)
{
    return handle && TopLevelOf(handle) == top;
}

}  // namespace

POINT CursorPos()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().cursor;
}

// Makes a top-level window active, or none with handle 0: the old window is told first, then the
// new one, then the focus follows. Callers pass notifyBackend as false when the change came from
// the form itself.
void ActivateLocal(uint32_t handle, bool notifyBackend, bool clickActivation)
{
    InputState& s = state();
    uint32_t prev;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        prev = s.active;
        if (prev == handle)
            return;
        // Stored before any message goes out, so a handler that asks sees the new window, and a
        // nested call for the same one returns at once.
        s.active = handle;
    }
    // A destroyed window counts as none. Going from none to a window, the two negations below
    // differ and WM_ACTIVATEAPP is sent; between two live windows they are equal and it is not.
    bool prevLive = prev && IsWindow(ToHwnd(prev));
    // Activation entering or leaving the process: every top-level window hears of it.
    if (!prevLive != !handle)
        for (auto& t : LocalTopLevels())
            SendMessageA(ToHwnd(t->handle), WM_ACTIVATEAPP, handle ? TRUE : FALSE, 0);
    if (prevLive) {
        SendMessageA(ToHwnd(prev), WM_NCACTIVATE, FALSE, 0);
        SendMessageA(ToHwnd(prev), WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(handle));
    }
    if (!handle)
        return;
    if (Table* t = Table::Current())
        t->setForeground(handle);
    SendMessageA(ToHwnd(handle), WM_NCACTIVATE, TRUE, 0);
    SendMessageA(ToHwnd(handle), WM_ACTIVATE, clickActivation ? WA_CLICKACTIVE : WA_ACTIVE, static_cast<LPARAM>(prev));
    // Read only now, because a WM_ACTIVATE handler may have set the focus itself; a focus already
    // inside the window is kept.
    uint32_t focus;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        focus = s.focus;
    }
    if (!IsInside(focus, handle))
        SetFocus(ToHwnd(handle));
    // Looked up again, as the handlers called above may have destroyed the window.
    auto w = FindLocal(handle);
    if (notifyBackend && w && w->hasForm)
        if (auto* backend = detail::GetWindowBackend())
            backend->activateForm(ToHwnd(handle));
}

void ForgetCapture(uint32_t handle)
{
    // Clears the field without sending messages, and only if this window still holds the capture;
    // another window's capture stays.
    std::lock_guard<std::mutex> guard(state().lock);
    if (state().capture == handle)
        state().capture = 0;
}

void ForgetActivation(uint32_t handle)
{
    std::lock_guard<std::mutex> guard(state().lock);
    if (state().active == handle)
        state().active = 0;
    if (state().focus == handle)
        state().focus = 0;
}

int KeySnapshot()
{
    InputState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    int keys = 0;
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
        if (DownLocked(s, vk))
            keys |= SnapshotBit(vk);
    return keys;
}

void ResetInput()
{
    // Takes the state's lock itself, so it must run before the guard below or it would deadlock.
    detail::ResetKeyboardState();
    InputState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.cursor = POINT{};
    s.active = 0;
    s.focus = 0;
    s.capture = 0;
}

}  // namespace win32::user

using namespace win32::user;
namespace detail = win32::detail;

namespace win32::detail {

void SetKeyDown(int vk, bool down)
{
    InputState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    vk &= 0xFF;
    // Only the change from up to down counts as a press, so the repeats of a held key do not flip
    // the toggle: down, down, up, down flips it twice.
    if (down && !s.down[vk]) {
        s.toggled[vk] ^= 1;
        s.pressedSinceAsk[vk] = 1;
    }
    s.down[vk] = down ? 1 : 0;
}

bool IsKeyDown(int vk)
{
    std::lock_guard<std::mutex> guard(state().lock);
    return DownLocked(state(), vk);
}

void ResetKeyboardState()
{
    InputState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::memset(s.down, 0, sizeof s.down);
    std::memset(s.toggled, 0, sizeof s.toggled);
    std::memset(s.pressedSinceAsk, 0, sizeof s.pressedSinceAsk);
}

void SetCursorPosState(POINT pt)
{
    std::lock_guard<std::mutex> guard(state().lock);
    state().cursor = pt;
}

POINT GetCursorPosState()
{
    return CursorPos();
}

void ActivateWindowFromForm(HWND hwnd)
{
    // A child window leads to its top-level window; a handle that is not a live window of this
    // process gives 0 and changes nothing.
    if (uint32_t top = TopLevelOf(HandleValue(hwnd)))
        ActivateLocal(top, false);
}

void ActivateWindowFromClick(HWND hwnd)
{
    if (uint32_t top = TopLevelOf(HandleValue(hwnd)))
        ActivateLocal(top, false, true);
}

void DeactivateFromForm()
{
    ActivateLocal(0, false);
}

}  // namespace win32::detail

namespace win32test {

void SetKeyDown(int vk, bool down)
{
    win32::detail::SetKeyDown(vk, down);
}

void ResetKeyboard()
{
    win32::detail::ResetKeyboardState();
}

}  // namespace win32test

WIN32_API SHORT WINAPI GetAsyncKeyState(int vKey)
{
    int vk = vKey & 0xFF;
    bool live = false;
    // The backend is asked before the state's lock is taken; if it cannot tell, the recorded state
    // decides alone.
    if (auto* backend = g_guiBackend.load())
        if (!backend->queryKeyDown(vk, live))
            live = false;
    InputState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    SHORT result = (DownLocked(s, vk) || live) ? static_cast<SHORT>(0x8000) : 0;
    if (s.pressedSinceAsk[vk])
        result |= 1;
    // Asking uses up the press: a key pressed and released since the last call gives 1 now and 0
    // the next time.
    s.pressedSinceAsk[vk] = 0;
    return result;
}

WIN32_API SHORT WINAPI GetKeyState(int nVirtKey)
{
    int vk = nVirtKey & 0xFF;
    // The modifiers and buttons as of the message this thread took last, as Windows keeps them
    // in step with the queue; the rest (and everything before a message) as the keyboard is now.
    int bit = SnapshotBit(vk);
    // -1 stands for no snapshot, which differs from 0, a snapshot with nothing held.
    int keys = -1;
    if (bit)
        if (auto q = FindQueue(ThreadId()))
            keys = q->keys;
    InputState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // With a snapshot of 9, the left button (8) reads as down even if it has been released since
    // that message. The toggle bit comes from the present state in either case.
    bool down = bit && keys >= 0 ? (keys & bit) != 0 : DownLocked(s, vk);
    SHORT result = down ? static_cast<SHORT>(0x8000) : 0;
    return static_cast<SHORT>(result | (s.toggled[vk] & 1));
}

WIN32_API HWND WINAPI GetActiveWindow(void)
{
    return LiveWindow(&InputState::active);
}

// Returns the window active before the call. Null deactivates the process's window, and a child
// activates its top-level window.
WIN32_API HWND WINAPI SetActiveWindow(HWND hWnd)
{
    HWND prev = GetActiveWindow();
    if (!hWnd) {
        ActivateLocal(0, false);
        return prev;
    }
    uint32_t top = TopLevelOf(HandleValue(hWnd));
    if (!top) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    ActivateLocal(top, true);
    return prev;
}

WIN32_API HWND WINAPI GetForegroundWindow(void)
{
    Table* t = Table::Current();
    uint32_t h = t ? t->foreground() : 0;
    return h && IsWindow(ToHwnd(h)) ? ToHwnd(h) : nullptr;
}

WIN32_API BOOL WINAPI SetForegroundWindow(HWND hWnd)
{
    if (uint32_t top = TopLevelOf(HandleValue(hWnd))) {
        ActivateLocal(top, true);
        // Set here as well because ActivateLocal returns early if the window is already active in
        // this process, though the foreground may meanwhile belong to another one.
        if (Table* t = Table::Current())
            t->setForeground(top);
        return TRUE;
    }
    uint32_t h = HandleValue(hWnd);
    Table* t = h ? Table::Current() : nullptr;
    WindowSlot slot;
    // A handle that is not local must have a readable slot in the table with an owning process;
    // otherwise it is not a window.
    if (!t || !t->read(h, slot) || slot.ownerPid <= 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A window of another process: it becomes the foreground window here and active there.
    t->setForeground(h);
    RemoteActivate(slot);
    return TRUE;
}

WIN32_API HWND WINAPI GetFocus(void)
{
    return LiveWindow(&InputState::focus);
}

WIN32_API HWND WINAPI SetFocus(HWND hWnd)
{
    InputState& s = state();
    HWND prev = GetFocus();
    uint32_t h = 0;
    if (hWnd) {
        auto w = FindLocal(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        h = w->handle;
        uint32_t top = TopLevelOf(h);
        uint32_t active;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            active = s.active;
        }
        // Activation comes before the focus change, so the window is inside the active one when it
        // gets WM_SETFOCUS.
        if (top && top != active)
            ActivateLocal(top, true);
    }
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Focus that is already there causes no messages.
        if (s.focus == h)
            return prev;
        s.focus = h;
    }
    if (prev)
        SendMessageA(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd)
        SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
    return prev;
}

WIN32_API HWND WINAPI GetCapture(void)
{
    return LiveWindow(&InputState::capture);
}

WIN32_API HWND WINAPI SetCapture(HWND hWnd)
{
    auto w = FindLocal(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND prev = GetCapture();
    {
        std::lock_guard<std::mutex> guard(state().lock);
        state().capture = w->handle;
    }
    // The window that loses the capture is told; capturing the same window again sends nothing.
    if (prev && prev != hWnd)
        SendMessageA(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    if (auto* backend = FormBackend(FindLocal(detail::TopLevelWindowOf(hWnd))))
        backend->captureForm(hWnd);
    return prev;
}

WIN32_API BOOL WINAPI ReleaseCapture(void)
{
    HWND prev = GetCapture();
    {
        std::lock_guard<std::mutex> guard(state().lock);
        // Cleared before WM_CAPTURECHANGED is sent, so a handler that calls ReleaseCapture finds
        // no capture and does not recurse.
        state().capture = 0;
    }
    if (prev) {
        SendMessageA(prev, WM_CAPTURECHANGED, 0, 0);
        if (auto* backend = FormBackend(FindLocal(detail::TopLevelWindowOf(prev))))
            backend->captureForm(nullptr);
    }
    return TRUE;
}
