// Drag and drop within the process: registered drop targets, and DoDragDrop's loop, the layer's
// modal loop with the mouse captured. Each mouse move asks the window under the mouse for its
// hit code (WM_NCHITTEST), as the windows under a drag expect, and tells the registered target
// there; a drop of files on a window that accepts them becomes its WM_DROPFILES. Files dragged
// out of every form of the process go on as the desktop's drag, for other programs.
#include "user.h"

#include <win32/memoryapi.h>
#include <win32/processthreadsapi.h>
#include <win32/ole2.h>
#include <win32/shellapi.h>
#include <win32x/paths.h>
#include <win32x/windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs an OLE drag inside the process and carries file data between data objects, windows and the
// clipboard. RegisterDragDrop and RevokeDragDrop edit one window-to-target map, which TargetAt
// reads under the same lock. DoDragDrop keeps the current target, its window and the agreed effect
// in locals: its moveTo lambda updates them, and its filter lambda turns each input message into a
// move, a drop or a cancel. DragEnter, DragOver, DragLeave and Drop are called with the map's lock
// released, so a target may register or revoke windows from them.
std::mutex g_targetsLock;
// Each entry holds one reference to its target, taken in RegisterDragDrop and given back in
// RevokeDragDrop.
std::map<HWND, IDropTarget*> g_targets;

// The registered target of the window at pt or of its nearest ancestor that has one.
IDropTarget* TargetAt(POINT pt, HWND& window)
{
    HWND w = win32::detail::WindowFromScreenPoint(pt);
    std::lock_guard<std::mutex> guard(g_targetsLock);
    // Only a window with WS_CHILD passes the search on, since GetParent gives a popup's owner,
    // which does not contain it. For a button in a panel in a form where just the form is
    // registered, the walk is button, panel, form.
    for (; w; w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
        auto it = g_targets.find(w);
        if (it != g_targets.end() && IsWindow(w)) {
            // The caller gets the registered window, not the one under the mouse, so moving
            // between two children of one registered form is no change of target for DoDragDrop.
            window = w;
            return it->second;
        }
    }
    window = nullptr;
    return nullptr;
}

// The MK_ flags for moments when no message carries them: the start of a drag, key messages and
// the wheel. The 0x8000 bit of GetKeyState means down; the left button with Ctrl gives 1 | 8 = 9.
DWORD KeyStateNow()
{
    DWORD k = 0;
    if (GetKeyState(VK_LBUTTON) & 0x8000)
        k |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) & 0x8000)
        k |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) & 0x8000)
        k |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        k |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        k |= MK_CONTROL;
    return k;
}

bool IsMouse(UINT msg)
{
    return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
}

// A copy of the drag's CF_HDROP data for a WM_DROPFILES, with the drop point in the target's
// client coordinates; null when the data has none.
HGLOBAL FilesFor(IDataObject* data, HWND target, POINT pt)
{
    FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM sm{};
    if (data->GetData(&fe, &sm) != S_OK || sm.tymed != TYMED_HGLOBAL || !sm.hGlobal)
        return nullptr;
    SIZE_T n = GlobalSize(sm.hGlobal);
    // A block too small for a DROPFILES header has no point to rewrite and counts as no data. Each
    // later step runs only if the one before it succeeded.
    HGLOBAL copy = n >= sizeof(DROPFILES) ? GlobalAlloc(GMEM_MOVEABLE, n) : nullptr;
    void* to = copy ? GlobalLock(copy) : nullptr;
    const void* from = to ? GlobalLock(sm.hGlobal) : nullptr;
    if (to && from) {
        std::memcpy(to, from, n);
        RECT c{};
        win32::detail::ClientScreenRect(target, c);
        auto* head = static_cast<DROPFILES*>(to);
        // The names are copied as they stand; only the point and fNC change. A drop at screen
        // (500, 300) on a client area that starts at (480, 250) becomes (20, 50).
        head->pt = POINT{pt.x - c.left, pt.y - c.top};
        head->fNC = FALSE;
    }
    if (from)
        GlobalUnlock(sm.hGlobal);
    if (to)
        GlobalUnlock(copy);
    ReleaseStgMedium(&sm);
    // The medium is already released here, so from serves only as a flag and must not be read
    // through.
    if (!to || !from) {
        if (copy)
            GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

bool HasFiles(IDataObject* data)
{
    FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // QueryGetData only asks whether the format is offered, so no medium is made that would need a
    // release.
    return data->QueryGetData(&fe) == S_OK;
}

// The host paths of the drag's files; names that have none are left out.
std::vector<std::string> HostPaths(IDataObject* data)
{
    std::vector<std::string> paths;
    FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM sm{};
    if (data->GetData(&fe, &sm) != S_OK)
        return paths;
    if (sm.tymed == TYMED_HGLOBAL && sm.hGlobal && GlobalSize(sm.hGlobal) >= sizeof(DROPFILES)) {
        // An HDROP is the global handle of a DROPFILES block, so the medium's own handle can be
        // read by DragQueryFileA without a copy.
        auto drop = reinterpret_cast<HDROP>(sm.hGlobal);
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The length comes back without the terminator, so the buffer gets one byte more and
            // the resize drops it again: a name of 12 bytes uses a buffer of 13 and ends at 12.
            std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
            name.resize(DragQueryFileA(drop, i, name.data(), UINT(name.size())));
            std::string host;
            DWORD error = 0;
            if (!name.empty() && win32::detail::ToLinuxPath(name, host, error))
                paths.push_back(host);
        }
    }
    ReleaseStgMedium(&sm);
    return paths;
}

}  // namespace

WIN32_API HRESULT WINAPI OleInitialize(void*)
{
    return S_OK;
}

WIN32_API void WINAPI OleUninitialize(void) {}

// With pUnkForRelease set, the storage belongs to that object and is not freed here. The fields
// are cleared at the end, so a second call on the same medium finds nothing to release.
WIN32_API void WINAPI ReleaseStgMedium(STGMEDIUM* pmedium)
{
    if (!pmedium)
        return;
    if (pmedium->pUnkForRelease)
        pmedium->pUnkForRelease->Release();
    else if (pmedium->tymed == TYMED_HGLOBAL && pmedium->hGlobal)
        GlobalFree(pmedium->hGlobal);
    pmedium->tymed = TYMED_NULL;
    pmedium->hGlobal = nullptr;
    pmedium->pUnkForRelease = nullptr;
}

// The data is fetched at once in up to three formats and the data object is not kept. A null
// object just empties the clipboard; a format the object does not give is skipped.
WIN32_API HRESULT WINAPI OleSetClipboard(IDataObject* pDataObj)
{
    if (!OpenClipboard(nullptr))
        return E_FAIL;
    EmptyClipboard();
    if (pDataObj) {
        for (CLIPFORMAT f : {CLIPFORMAT(CF_TEXT), CLIPFORMAT(CF_DIB), CLIPFORMAT(CF_HDROP)}) {
            FORMATETC fe{f, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            STGMEDIUM sm{};
            if (pDataObj->GetData(&fe, &sm) != S_OK)
                continue;
            if (sm.tymed == TYMED_HGLOBAL && sm.hGlobal) {
                // The clipboard keeps a copy of its own; the medium goes back to its owner.
                SIZE_T n = GlobalSize(sm.hGlobal);
                HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, n);
                void* to = copy ? GlobalLock(copy) : nullptr;
                const void* from = to ? GlobalLock(sm.hGlobal) : nullptr;
                if (to && from)
                    std::memcpy(to, from, n);
                if (from)
                    GlobalUnlock(sm.hGlobal);
                if (to)
                    GlobalUnlock(copy);
                // Once set, the copy belongs to the clipboard and must not be freed here; a copy
                // that could not be filled is never offered.
                if (to && from)
                    SetClipboardData(f, copy);
                else if (copy)
                    GlobalFree(copy);
            }
            ReleaseStgMedium(&sm);
        }
    }
    CloseClipboard();
    return S_OK;
}

WIN32_API HRESULT WINAPI RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget)
{
    if (!win32::user::FindLocal(hwnd))
        return DRAGDROP_E_INVALIDHWND;
    if (!pDropTarget)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(g_targetsLock);
    // A window has at most one target; a second registration is refused and the first stays until
    // it is revoked.
    if (g_targets.count(hwnd))
        return DRAGDROP_E_ALREADYREGISTERED;
    pDropTarget->AddRef();
    g_targets[hwnd] = pDropTarget;
    return S_OK;
}

WIN32_API HRESULT WINAPI RevokeDragDrop(HWND hwnd)
{
    IDropTarget* t;
    {
        std::lock_guard<std::mutex> guard(g_targetsLock);
        auto it = g_targets.find(hwnd);
        if (it == g_targets.end())
            return DRAGDROP_E_NOTREGISTERED;
        t = it->second;
        g_targets.erase(it);
    }
    // Released after the lock is gone: the last Release may run the target's destructor, and a
    // call from there into this map would deadlock on the non-recursive mutex.
    t->Release();
    return S_OK;
}

WIN32_API HRESULT WINAPI DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects,
                                    DWORD* pdwEffect)
{
    // The effect is written only at the end of the drag, so these early returns leave *pdwEffect
    // untouched.
    if (!pDataObj || !pDropSource || !pdwEffect)
        return E_INVALIDARG;
    POINT start{};
    GetCursorPos(&start);
    HWND capture = GetCapture();
    // Remembers whether the capture was taken here; a capture the caller already held is left in
    // place at the end.
    bool took = false;
    if (!capture)
        if (HWND under = win32::detail::WindowFromScreenPoint(start)) {
            SetCapture(under);
            took = true;
        }
    bool files = HasFiles(pDataObj);
    IDropTarget* current = nullptr;
    HWND currentWindow = nullptr, filesWindow = nullptr;
    DWORD effect = DROPEFFECT_NONE;

    // Brings target, window and effect in line with a screen point: a new window means DragLeave
    // to the old target and DragEnter to the new one, the same window means DragOver.
    auto moveTo = [&](POINT pt, DWORD keys) {
        HWND over = win32::detail::WindowFromScreenPoint(pt);
        if (over)
            SendMessageA(over, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        HWND window = nullptr;
        IDropTarget* target = TargetAt(pt, window);
        POINTL ptl{pt.x, pt.y};
        if (window != currentWindow) {
            if (current)
                current->DragLeave();
            current = target;
            currentWindow = window;
            // The effect goes in as what the source allows and comes out as the target's choice.
            // It is set afresh for each call, or an earlier refusal would be passed on as the
            // offer.
            effect = dwOKEffects;
            if (current && current->DragEnter(pDataObj, keys, ptl, &effect) != S_OK)
                effect = DROPEFFECT_NONE;
        } else if (current) {
            effect = dwOKEffects;
            if (current->DragOver(keys, ptl, &effect) != S_OK)
                effect = DROPEFFECT_NONE;
        }
        filesWindow = nullptr;
        if (!current) {
            filesWindow = files ? win32::detail::DropTargetAt(pt) : nullptr;
            // Without a registered target, a window that accepts files can only be offered a copy,
            // and only if the source allows one.
            effect = filesWindow && (dwOKEffects & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        }
        // A target cannot choose what the source did not offer: a move (2) against a source that
        // allows only copy (1) leaves 0, no drop.
        effect &= dwOKEffects;
        pDropSource->GiveFeedback(effect);
    };

    HRESULT result = DRAGDROP_S_CANCEL;
    bool ended = false;
    // The target under the starting point is entered before the first message, so a drop without
    // any movement still finds it.
    moveTo(start, KeyStateNow());
    auto filter = [&](MSG& m) {
        bool mouse = IsMouse(m.message);
        bool key = m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
        if (!mouse && !key)
            return false;
        // The state of the buttons and keys as the message tells it.
        DWORD keys = mouse && m.message != WM_MOUSEWHEEL ? static_cast<DWORD>(m.wParam) & 0x1F : KeyStateNow();
        if (m.message == WM_MOUSEMOVE) {
            moveTo(m.pt, keys);
            // Files dragged past every form of the process go on as the desktop's drag.
            win32::detail::WindowBackend* backend = win32::detail::GetWindowBackend();
            // A backend that reports no GUI thread may be used from any thread; otherwise a drag
            // running on another thread stays within the process.
            const bool onGuiThread =
                backend && (!backend->guiThreadId() || backend->guiThreadId() == GetCurrentThreadId());
            if (files && onGuiThread && (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) &&
                !win32::detail::WindowFromScreenPoint(m.pt)) {
                std::vector<std::string> paths = HostPaths(pDataObj);
                DWORD given = DROPEFFECT_NONE;
                // If no file has a host path or the backend declines, the drag simply goes on here
                // and may return to a form.
                if (!paths.empty() && backend->handOverDrag(paths, dwOKEffects, given)) {
                    if (current)
                        current->DragLeave();
                    // The target has had its DragLeave; clearing it keeps the end of DoDragDrop
                    // from sending a second one.
                    current = nullptr;
                    effect = given & dwOKEffects;
                    result = effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
                    ended = true;
                    return true;
                }
            }
        }
        bool escape = m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE;
        HRESULT q = pDropSource->QueryContinueDrag(escape, keys);
        if (q == DRAGDROP_S_DROP) {
            // The button may come up at a point no move has reported, so target and effect are
            // brought up to date first. A move message has already done this above.
            if (m.message != WM_MOUSEMOVE)
                moveTo(m.pt, keys);
            POINTL ptl{m.pt.x, m.pt.y};
            if (current && effect != DROPEFFECT_NONE) {
                if (current->Drop(pDataObj, keys, ptl, &effect) != S_OK)
                    effect = DROPEFFECT_NONE;
                // Drop takes the place of DragLeave. A target whose effect is none is not cleared
                // and gets DragLeave after the loop instead.
                current = nullptr;
            } else if (filesWindow && effect != DROPEFFECT_NONE) {
                HGLOBAL drop = FilesFor(pDataObj, filesWindow, m.pt);
                // A posted block belongs to the receiver, which frees it with DragFinish; if the
                // post fails it is still owned here.
                if (!drop || !PostMessageA(filesWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
                    if (drop)
                        GlobalFree(drop);
                    effect = DROPEFFECT_NONE;
                }
            }
            // The result tells that the source ended the drag with a drop, even if nobody took the
            // data; the effect is then DROPEFFECT_NONE.
            result = DRAGDROP_S_DROP;
            ended = true;
        } else if (q == DRAGDROP_S_CANCEL) {
            ended = true;
        }
        return true;  // the drag takes the input while it runs
    };
    win32::detail::RunModalLoop(nullptr, [&] { return ended; }, filter);
    if (current)
        current->DragLeave();
    if (result != DRAGDROP_S_DROP)
        effect = DROPEFFECT_NONE;
    *pdwEffect = effect;
    if (took)
        ReleaseCapture();
    return result;
}
