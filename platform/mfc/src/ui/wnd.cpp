// CWnd: the window objects of the class library, their handle maps, creation with the object
// attached before the first message, subclassing, the message maps' dispatch, command and
// notification routing with reflection, the PreTranslateMessage chain.
#include <afxwin.h>
#include <afxx/hooks.h>

#include <win32x/windows.h>

#include <bit>
#include <mutex>
#include <unordered_map>
#include <vector>

// Binds window handles to C++ objects and turns window messages into member calls. A permanent map
// holds the attached objects and a temporary map the wrappers made on demand, both behind one
// mutex. CreateEx parks the object in a thread variable; the creation hook attaches it before the
// first message, and from then on AfxWndProc finds it by handle and calls WindowProc. That
// searches the message maps through OnWndMsg, and what no handler takes goes to the previous
// window procedure or the system's. WM_NCDESTROY ends the bond: the object is detached and
// PostNcDestroy is called last.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// The mutex is not recursive: code that holds it must not call FromHandle, FromHandlePermanent,
// Attach or Detach, nor delete an attached CWnd, since these lock it themselves.
struct HandleMaps {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, CWnd*> temporary;
};

HandleMaps& Maps()
{
    // Allocated once and never deleted, so that CWnd objects destroyed late, during the program's
    // exit, still find the maps.
    static HandleMaps* m = new HandleMaps;
    return *m;
}

// The object waiting for its window on this thread (CreateEx).
thread_local CWnd* t_creating = nullptr;
// The messages being handled on this thread, innermost last.
thread_local std::vector<MSG> t_current;

// Records the message for the lifetime of one AfxWndProc call. Messages nest when a handler sends
// another, and the destructor uncovers the outer one again, even if an exception leaves the
// handler.
struct CurrentMessage {
    CurrentMessage(HWND h, UINT m, WPARAM w, LPARAM l) { t_current.push_back(MSG{h, m, w, l, 0, {}}); }
    ~CurrentMessage() { t_current.pop_back(); }
};

void AttachCreating(HWND hwnd)
{
    CWnd* w = t_creating;
    if (!w)
        return;
    // Cleared before anything else runs, so a window created from within this one's first messages
    // is not bound to the same object.
    t_creating = nullptr;
    w->Attach(hwnd);
    w->m_pfnSuper = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
}

// Searches a class's map first and then its bases, so a derived entry hides a base entry for the
// same message, code and id. Ids match as an inclusive range from nID to nLastID. The result is
// null when the chain ends.
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e) {
            // A registered message has a number known only at run time. Such an entry carries
            // 0xC000 as its message and, in nSig, the address of the variable that holds the real
            // number.
            bool same = e->nMessage == message ||
                        (e->nMessage == 0xC000 && e->nSig > AfxSig_registered && *reinterpret_cast<const UINT*>(e->nSig) == message);
            if (same && e->nCode == code && id >= e->nID && id <= e->nLastID)
                return e;
        }
        if (!map->pfnGetBaseMap)
            break;
    }
    return nullptr;
}

// Recovers the handler's true type from the generic pointer stored in the map. Only the size is
// checked: F must agree with the signature named by the entry's nSig, or the call passes wrong
// arguments.
template <class F>
F As(AFX_PMSG pfn)
{
    return std::bit_cast<F>(pfn);
}

// Routes a command or notification through a target's maps (CCmdTarget::OnCmdMsg). The update
// of a command's item (CN_UPDATE_COMMAND_UI) finds the update handlers, with pExtra the CCmdUI;
// with pHandlerInfo the handler is only named, not called.
BOOL RouteCommand(CCmdTarget* target, UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Cut to 16 bits to compare with the map's codes: -1 becomes 0xFFFF.
    UINT code = static_cast<UINT>(nCode) & 0xFFFF;
    const AFX_MSGMAP_ENTRY* e = FindEntry(target->GetMessageMap(), WM_COMMAND, code, nID);
    if (!e)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = target;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
    }
    switch (e->nSig) {
    case AfxSig_cmdui: {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        // The handler is assumed to settle the item. It can set m_bContinueRouting to have the
        // search go on, and this then returns FALSE as if nothing had been found.
        ui->m_bContinueRouting = FALSE;
        (target->*As<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(ui);
        return !ui->m_bContinueRouting;
    }
    case AfxSig_cmdui_range: {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        ui->m_bContinueRouting = FALSE;
        (target->*As<void (CCmdTarget::*)(UINT, CCmdUI*)>(e->pfn))(nID, ui);
        return !ui->m_bContinueRouting;
    }
    case AfxSig_cmd_range: (target->*As<void (CCmdTarget::*)(UINT)>(e->pfn))(nID); return TRUE;
    default: (target->*e->pfn)(); return TRUE;
    }
}

// The walk includes the main window and stops there. A message for a separate top-level window
// does not climb to it, so the main window is asked afterwards; its own children are excluded, as
// it would otherwise be asked twice.
BOOL PreTranslateChain(CWinThread* thread, MSG* pMsg)
{
    CWnd* main = thread ? thread->GetMainWnd() : nullptr;
    HWND stop = main ? main->m_hWnd : nullptr;
    if (CWnd::WalkPreTranslateTree(stop, pMsg))
        return TRUE;
    // The main window sees what goes to windows outside its tree too.
    if (main && main->m_hWnd && pMsg->hwnd != main->m_hWnd && !::IsChild(main->m_hWnd, pMsg->hwnd))
        return main->PreTranslateMessage(pMsg);
    return FALSE;
}

// Ends the life of the wrappers FromHandle made, so such a pointer must not be kept beyond the
// handler that asked for it.
void IdleCleanup()
{
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
}

// The hooks of the window half, installed when this library is loaded.
[[gnu::constructor]] void InstallWindowHooks()
{
    win32::detail::SetWindowCreationHook(&AttachCreating);
    afx::detail::SetCmdMsgHook(&RouteCommand);
    afx::detail::SetPreTranslateHook(&PreTranslateChain);
    afx::detail::SetIdleHook(&IdleCleanup);
}

}  // namespace

struct CWndAccess {
    static void MarkTemporary(CWnd* w) { w->temporary_ = true; }
};

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_pModuleState(nullptr) {}

namespace afx::detail {

// For windows created by a call other than CreateEx: park the object, create the window on the
// same thread, then call UnhookWindowCreate.
void HookWindowCreate(CWnd* pWnd)
{
    t_creating = pWnd;
}

bool UnhookWindowCreate()
{
    // The creation hook clears the pointer when it takes the object, so null here means that no
    // object is still waiting. Clearing it in any case keeps a failed creation from binding the
    // next window to this object.
    bool taken = t_creating == nullptr;
    t_creating = nullptr;
    return taken;
}

}  // namespace afx::detail

CWnd::~CWnd()
{
    if (m_hWnd) {
        std::lock_guard<std::mutex> guard(Maps().lock);
        auto it = Maps().permanent.find(m_hWnd);
        // The entry is removed only if it is this object's: a temporary wrapper may hold a handle
        // that belongs to another, permanent object.
        if (it != Maps().permanent.end() && it->second == this)
            Maps().permanent.erase(it);
    }
}

HWND CWnd::GetSafeHwnd() const
{
    const CWnd* self = this;
    // A compiler may assume that this is never null and drop the test below. The empty asm hides
    // where the pointer came from, so the test stays in the code.
    asm("" : "+r"(self));  // callers may hold a null object pointer
    return self ? self->m_hWnd : nullptr;
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    std::lock_guard<std::mutex> guard(Maps().lock);
    auto it = Maps().permanent.find(hWnd);
    return it == Maps().permanent.end() ? nullptr : it->second;
}

// Prefers the attached object and otherwise makes, or reuses, a plain CWnd wrapper. The result is
// null only for a null handle; whether the window still exists is not checked.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    std::lock_guard<std::mutex> guard(Maps().lock);
    auto it = Maps().permanent.find(hWnd);
    if (it != Maps().permanent.end())
        return it->second;
    auto& temp = Maps().temporary[hWnd];
    if (!temp) {
        temp = new CWnd;
        temp->m_hWnd = hWnd;
        CWndAccess::MarkTemporary(temp);
    }
    return temp;
}

void PASCAL CWnd::DeleteTempMap()
{
    // The map is emptied under the lock, but the objects are deleted after its release. Setting
    // m_hWnd to null first makes the destructor skip the permanent map and its lock.
    std::unordered_map<HWND, CWnd*> gone;
    {
        std::lock_guard<std::mutex> guard(Maps().lock);
        gone.swap(Maps().temporary);
    }
    for (auto& [h, w] : gone) {
        w->m_hWnd = nullptr;
        delete w;
    }
}

// Keeps the relation one to one: an object that already has a window and a window that already has
// an object are both refused, with nothing changed. The module state is remembered so that
// AfxWndProc can switch to it for each message.
BOOL CWnd::Attach(HWND hWndNew)
{
    if (!hWndNew || m_hWnd)
        return FALSE;
    std::lock_guard<std::mutex> guard(Maps().lock);
    if (Maps().permanent.count(hWndNew))
        return FALSE;
    m_hWnd = hWndNew;
    m_pModuleState = AfxGetModuleState();
    Maps().permanent[hWndNew] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::mutex> guard(Maps().lock);
        auto it = Maps().permanent.find(h);
        if (it != Maps().permanent.end() && it->second == this)
            Maps().permanent.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*)
{
    // The rectangle becomes position and size: left 10, top 20, right 110, bottom 50 gives x 10, y
    // 20, width 100, height 30. For a child window the menu argument carries the control's id.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // PreCreateWindow may change the fields of cs or refuse. On refusal PostNcDestroy is called
    // here, since no window exists to send WM_NCDESTROY; an override may delete the object there,
    // so nothing may touch it afterwards.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // Creation can nest, for example when a WM_CREATE handler creates children. The outer value is
    // put back afterwards, which also removes this object if the call failed before the hook ran.
    CWnd* outer = t_creating;
    t_creating = this;
    HWND hwnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    t_creating = outer;
    if (!hwnd) {
        // A window that failed after its first message went through WM_NCDESTROY already.
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

// Empty here, so an object on the stack or inside another survives its window. A class whose
// objects are made with new can override it to delete itself.
void CWnd::PostNcDestroy() {}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    m_pfnSuper = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If AfxWndProc was already installed, chaining to it would lead back to this object without
    // end; null makes DefWindowProc use the system's procedure.
    if (m_pfnSuper == &AfxWndProc)
        m_pfnSuper = nullptr;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The procedure goes back while m_hWnd is still valid; Detach clears it.
    if (m_pfnSuper)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd* w = CWnd::FromHandlePermanent(hWnd);
    if (!w)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    CurrentMessage current(hWnd, nMsg, wParam, lParam);
    AFX_MAINTAIN_STATE state(w->m_pModuleState ? w->m_pModuleState : AfxGetModuleState());
    LRESULT r = w->WindowProc(nMsg, wParam, lParam);
    // Only for this message is w used after WindowProc. Any other handler may have destroyed the
    // window and deleted the object.
    if (nMsg == WM_NCDESTROY) {
        // The last message: the object lets go of the window, then may delete itself.
        WNDPROC super = w->m_pfnSuper;
        w->Detach();
        w->m_pfnSuper = nullptr;
        if (super)
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        // Last, because the object may no longer exist after it; the result is already in a local.
        w->PostNcDestroy();
    }
    return r;
}

const MSG* AFXAPI AfxGetCurrentMessage()
{
    return t_current.empty() ? nullptr : &t_current.back();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the message with the parameters it arrived with: changing a handler's own arguments has
// no effect on the default handling. Outside AfxWndProc there is no current message and the result
// is 0.
LRESULT CWnd::Default()
{
    const MSG* m = AfxGetCurrentMessage();
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    UINT nCode = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control) {
        // The control sees its own notification first.
        if (CWnd* c = FromHandlePermanent(control)) {
            LRESULT r = 0;
            if (c->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
                return TRUE;
        }
    } else {
        // An accelerator arrives with 1 in the high word and a menu command with 0; both must
        // match the same map entries.
        nCode = 0;  // a menu command or an accelerator
    }
    return OnCmdMsg(nID, static_cast<int>(nCode), nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (!nm)
        return FALSE;
    if (CWnd* c = FromHandlePermanent(nm->hwndFrom))
        if (c->OnChildNotify(WM_NOTIFY, 0, lParam, pResult))
            return TRUE;
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom));
    if (!e)
        return FALSE;
    (this->*As<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(nm, pResult);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Reflection: the notification as WM_REFLECT_BASE + message through the control's own map.
    UINT code = message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->code : HIWORD(wParam);
    // Reflected entries are looked up with id 0: the control handles its own notification whatever
    // id its parent gave it.
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), WM_REFLECT_BASE + message, code, 0);
    if (!e)
        return FALSE;
    if (e->nSig == AfxSig_notify) {
        LRESULT dummy = 0;
        (this->*As<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(reinterpret_cast<NMHDR*>(lParam),
                                                                    pResult ? pResult : &dummy);
    } else {
        (this->*e->pfn)();
    }
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Asks from the message's window upwards, the stop window included, and ends at the first object
// that returns TRUE. Only attached objects are asked. A window without WS_CHILD ends the climb,
// since GetParent could go on to its owner.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = FromHandlePermanent(h))
            if (w->PreTranslateMessage(pMsg))
                return TRUE;
        if (h == hWndStop || !(::GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
            break;  // up to the top-level window
    }
    return FALSE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT r = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        return OnNotify(wParam, lParam, pResult);
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), message, 0, 0);
    if (!e)
        return FALSE;
    // Sign-extended, as coordinates can be negative on a screen left of or above the primary one:
    // the word 0xFFF6 is -10. Worked out for each message that has an entry, but used only by
    // signatures with coordinates.
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // For a registered message nSig is an address, not a signature, so its handler must have the
    // WPARAM, LPARAM form.
    UINT_PTR sig = e->nSig > AfxSig_registered ? static_cast<UINT_PTR>(AfxSig_l_w_l) : e->nSig;
    // Each case unpacks wParam and lParam in the layout that its signature implies, and the cast
    // must name exactly the handler's type. Void handlers leave r at 0.
    switch (sig) {
    case AfxSig_v_v: (this->*As<void (CWnd::*)()>(e->pfn))(); break;
    case AfxSig_b_v: r = (this->*As<BOOL (CWnd::*)()>(e->pfn))(); break;
    case AfxSig_i_create:
        r = (this->*As<int (CWnd::*)(LPCREATESTRUCT)>(e->pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    case AfxSig_v_u_i_i:
        (this->*As<void (CWnd::*)(UINT, int, int)>(e->pfn))(static_cast<UINT>(wParam), (short)LOWORD(lParam),
                                                             (short)HIWORD(lParam));
        break;
    case AfxSig_v_i_i: (this->*As<void (CWnd::*)(int, int)>(e->pfn))(pt.x, pt.y); break;
    case AfxSig_v_uptr: (this->*As<void (CWnd::*)(UINT_PTR)>(e->pfn))(wParam); break;
    case AfxSig_v_u_pt: (this->*As<void (CWnd::*)(UINT, CPoint)>(e->pfn))(static_cast<UINT>(wParam), pt); break;
    case AfxSig_b_u_s_pt:
        // The wheel's distance is signed: a high word of 0xFF88 is -120, one notch towards the
        // user.
        r = (this->*As<BOOL (CWnd::*)(UINT, short, CPoint)>(e->pfn))(LOWORD(wParam), (short)HIWORD(wParam), pt);
        break;
    case AfxSig_v_u_u_u:
        (this->*As<void (CWnd::*)(UINT, UINT, UINT)>(e->pfn))(static_cast<UINT>(wParam), LOWORD(lParam),
                                                              HIWORD(lParam));
        break;
    case AfxSig_b_w_u_u:
        r = (this->*As<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(e->pfn))(FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                   (short)LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_i_w_u_u:
        r = (this->*As<int (CWnd::*)(CWnd*, UINT, UINT)>(e->pfn))(FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                  (short)LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_v_u_w_b:
        (this->*As<void (CWnd::*)(UINT, CWnd*, BOOL)>(e->pfn))(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)),
                                                               HIWORD(wParam) != 0);
        break;
    case AfxSig_v_b_dw:
        (this->*As<void (CWnd::*)(BOOL, DWORD)>(e->pfn))(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam));
        break;
    // WM_CAPTURECHANGED names the other window in lParam; the other messages of this form use
    // wParam.
    case AfxSig_v_w:
        (this->*As<void (CWnd::*)(CWnd*)>(e->pfn))(
            FromHandle(reinterpret_cast<HWND>(message == WM_CAPTURECHANGED ? static_cast<WPARAM>(lParam) : wParam)));
        break;
    case AfxSig_v_minmax: (this->*As<void (CWnd::*)(MINMAXINFO*)>(e->pfn))(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case AfxSig_v_pos: (this->*As<void (CWnd::*)(WINDOWPOS*)>(e->pfn))(reinterpret_cast<WINDOWPOS*>(lParam)); break;
    case AfxSig_v_drop: (this->*As<void (CWnd::*)(HDROP)>(e->pfn))(reinterpret_cast<HDROP>(wParam)); break;
    case AfxSig_v_u_l: (this->*As<void (CWnd::*)(UINT, LPARAM)>(e->pfn))(static_cast<UINT>(wParam), lParam); break;
    case AfxSig_v_b: (this->*As<void (CWnd::*)(BOOL)>(e->pfn))(static_cast<BOOL>(wParam)); break;
    case AfxSig_v_b_u:
        (this->*As<void (CWnd::*)(BOOL, UINT)>(e->pfn))(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        break;
    case AfxSig_v_u_u_bar:
        (this->*As<void (CWnd::*)(UINT, UINT, CScrollBar*)>(e->pfn))(
            LOWORD(wParam), (short)HIWORD(wParam), reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
        break;
    case AfxSig_v_w_pt:
        (this->*As<void (CWnd::*)(CWnd*, CPoint)>(e->pfn))(FromHandle(reinterpret_cast<HWND>(wParam)), pt);
        break;
    case AfxSig_l_pt: r = (this->*As<LRESULT (CWnd::*)(CPoint)>(e->pfn))(pt); break;
    case AfxSig_l_w_l: r = (this->*As<LRESULT (CWnd::*)(WPARAM, LPARAM)>(e->pfn))(wParam, lParam); break;
    // An unknown signature counts as not handled, so the message gets its default processing.
    default: return FALSE;
    }
    *pResult = r;
    return TRUE;
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetTopLevelParent() const
{
    return FromHandle(win32::detail::TopLevelWindowOf(m_hWnd));
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = GetStyle();
    // Bits named in both masks end up set. If the style stays the same, nothing is written, nFlags
    // is not applied and the result is FALSE.
    DWORD now = (style & ~dwRemove) | dwAdd;
    if (now == style)
        return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    return 0;
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    HWND item = ::GetDlgItem(m_hWnd, nID);
    rString.Empty();
    if (!item)
        return 0;
    FromHandle(item)->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::GetWindowText(CString& rString) const
{
    int n = ::GetWindowTextLengthA(m_hWnd);
    // One byte more than the length for the terminator; the zero fill leaves an empty string if
    // nothing is copied.
    std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
    ::GetWindowTextA(m_hWnd, buf.data(), n + 1);
    rString = buf.data();
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    HWND after = pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr;
    // The class library's wndTop, wndTopMost ... are the special handle values themselves.
    uintptr_t v = reinterpret_cast<uintptr_t>(pWndInsertAfter);
    if (v == 1 || v == static_cast<uintptr_t>(-1) || v == static_cast<uintptr_t>(-2))
        after = reinterpret_cast<HWND>(v);
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    // Over the owner (or the parent's client area for a child), else over the screen.
    RECT me{}, area{};
    win32::detail::GetWindowRectState(m_hWnd, me);
    bool child = (GetStyle() & WS_CHILD) != 0;
    HWND over = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
    // A child's position is relative to its parent's client area, so the area starts at 0,0; for
    // other windows it is in screen coordinates.
    if (child && over) {
        RECT pc{};
        win32::detail::ClientScreenRect(over, pc);
        area = RECT{0, 0, pc.right - pc.left, pc.bottom - pc.top};
    } else if (over && ::IsWindowVisible(over) && !(::IsIconic(over))) {
        win32::detail::GetWindowRectState(win32::detail::TopLevelWindowOf(over), area);
    } else if (auto* backend = win32::detail::GetWindowBackend()) {
        area = backend->screenRect();
    } else {
        area = RECT{0, 0, 1024, 768};
    }
    int w = me.right - me.left, h = me.bottom - me.top;
    // Half the free space goes on each side: a 400 by 300 window in an area of 1024 by 768 from
    // 0,0 lands at 312,234. A window larger than the area sticks out evenly.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the default handlers: the default processing of the message being handled ----

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The arguments go unused because Default takes the message from the thread's current one; these
// handlers have an effect only while AfxWndProc is handling a message.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }

// CWnd's own map is empty: its default handlers run through the default procedure anyway.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()
