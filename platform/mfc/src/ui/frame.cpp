// Frame windows and views: the frame made from its resource, its layout (bars along the edges,
// the view in the rest), its title, its active view and the command chain view, document,
// frame, application; the update of menu items and other command items (CCmdUI).
#include <afxwin.h>
#include <afxx/bars.h>

#include "framework.h"

#include <shellapi.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

// Ties frame, views and bars together through window messages and a few shared lists. Creation
// hands a CCreateContext down from the frame to the view, which joins its document;
// InitialUpdateFrame then picks the active view, updates the views and shows the frame. Any change
// of size or bars ends in RecalcLayout, where bars cut their strips from the client rectangle and
// the view gets the rest. Commands start at the active view, and the same route carries the
// queries that enable or check items. Frames and views delete themselves in PostNcDestroy, so they
// must be made with new.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CView, CWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

namespace {

// The message a frame sends its children to lay them out: each bar takes its part of the rect.
struct AFX_SIZEPARENTPARAMS {
    HANDLE hDWP;
    // What is still free of the client area: the one structure goes from bar to bar, and each
    // finds what the earlier ones left.
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch;
};
constexpr UINT kSizeParent = 0x0361;  // WM_SIZEPARENT

// Sends a message to every child of hWnd and, with bDeep, to their children.
void SendToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool bDeep)
{
    for (HWND child = ::FindWindowExA(hWnd, nullptr, nullptr, nullptr); child;
         child = ::FindWindowExA(hWnd, child, nullptr, nullptr)) {
        ::SendMessageA(child, message, wParam, lParam);
        // The message may have destroyed the child, so it is checked before its own children are
        // walked.
        if (bDeep && ::IsWindow(child))
            SendToDescendants(child, message, wParam, lParam, true);
    }
}

// The update of a command that is about to run: does the item still count as enabled?
class CTestCmdUI : public CCmdUI {
public:
    // Starts as TRUE, so a command without an update handler still runs. The empty overrides let a
    // handler set checks or text without touching any real item.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};

LPCTSTR FrameOrViewClass()
{
    // A system colour passed as a class brush is its index plus one.
    return AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
}

}  // namespace

// ---- window classes ----

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex lock;
    // The returned pointer is the map key's own text. Keys of a std::map do not move when others
    // are added and nothing is erased here, so callers may keep the pointer.
    static std::map<std::string, bool> registered;
    HINSTANCE instance = AfxGetInstanceHandle();
    char name[128];
    snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(instance), nClassStyle,
             static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    std::lock_guard<std::mutex> guard(lock);
    auto it = registered.emplace(name, true).first;
    // Registered each time: the layer refuses a name it has (ERROR_CLASS_ALREADY_EXISTS), and
    // the classes of a process may be gone since the name was first made.
    WNDCLASSA wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = ::DefWindowProcA;  // the class library's procedure takes over at creation
    wc.hInstance = instance;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = it->first.c_str();
    ::RegisterClassA(&wc);
    return it->first.c_str();
}

// ---- CCmdUI ----

CCmdUI::CCmdUI()
    : m_nID(0),
      m_nIndex(0),
      m_pMenu(nullptr),
      m_pSubMenu(nullptr),
      m_pParentMenu(nullptr),
      m_pOther(nullptr),
      m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE),
      m_nIndexMax(0),
      m_hMenu(nullptr),
      m_hSubMenu(nullptr)
{
}

// Applies the state to a menu item if m_hMenu is set, else to the control in m_pOther. With
// neither it only records that a handler decided, which DoUpdate needs to know.
void CCmdUI::Enable(BOOL bOn)
{
    if (m_hMenu) {
        // A popup item is set by its position: it has no command of its own.
        ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // A control: it must not keep the focus once disabled.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            if (HWND parent = ::GetParent(m_pOther->m_hWnd))
                ::SendMessageA(parent, WM_NEXTDLGCTL, 0, FALSE);
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

// A menu item takes any non-zero value as checked, while a button gets the value itself, so 2 can
// show a third state there. Popup items and controls that are not buttons are left alone.
void CCmdUI::SetCheck(int nCheck)
{
    if (m_hMenu) {
        if (!m_hSubMenu)
            ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        // A button of a dialog bar.
        if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)
            m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    // A menu item shows the radio mark as its check mark.
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_hMenu) {
        // Setting a plain string on a popup item would cut it off from its submenu.
        if (m_hSubMenu)
            return;
        ::ModifyMenuA(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING, m_nID, lpszText);
    } else if (m_pOther) {
        CString now;
        m_pOther->GetWindowText(now);
        // Setting the same text again would only make the control repaint, and updates run over
        // and over.
        if (now != lpszText)
            m_pOther->SetWindowText(lpszText);
    }
}

// Asks the target twice at most. First its update handler runs, if there is one. If that did not
// call Enable, the second call asks only whether a command handler exists, and the item is enabled
// or greyed by the answer.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || LOWORD(m_nID) == 0xF000)
        return TRUE;  // separators and the window's own system items
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
    // A handler that only sets a check mark, such as OnUpdateControlBarMenu, leaves
    // m_bEnableChanged FALSE, so its item still takes its state from the command handler.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        // With a handler info structure passed, OnCmdMsg looks the handler up without running the
        // command.
        AFX_CMDHANDLERINFO info{};
        BOOL has = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(has);
    }
    return handled;
}

// ---- frames ----

CFrameWnd::CFrameWnd()
    : m_hAccelTable(nullptr),
      m_hMenuDefault(nullptr),
      m_nIDHelp(0),
      m_bAutoMenuEnable(TRUE),
      m_nIDTracking(0),
      m_nIDLastMessage(0),
      m_pViewActive(nullptr),
      m_nIdleFlags(0),
      m_dwDockStyle(0)
{
}

CFrameWnd::~CFrameWnd()
{
    if (m_hAccelTable)
        m_hAccelTable = nullptr;  // tables of a module's resources live with the module
}

// A frame that adds the document to its title also gets FWS_PREFIXTITLE, which puts the document's
// name first.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = FrameOrViewClass();
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU menu = nullptr;
    if (lpszMenuName)
        menu = ::LoadMenuA(AfxGetResourceHandle(), lpszMenuName);
    // Set before the window exists: the view joins its document during creation, and that already
    // updates the frame's title from m_strTitle.
    m_strTitle = lpszWindowName ? lpszWindowName : "";
    // rectDefault carries CW_USEDEFAULT in left, and subtracting that from right would overflow.
    // The same test serves the height, since the default size goes for both.
    int cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
    int cy = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr, menu, pContext)) {
        // No window owns the menu after a failure. Only locals are used from here on, because a
        // frame whose creation failed may already have deleted itself.
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    m_hMenuDefault = menu;
    return TRUE;
}

// One resource id names the menu, the icon, the accelerators and the string. From the string
// "App\nDoc" the title becomes "App".
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    // The first field of the resource's string is the frame's title.
    CString full;
    full.LoadString(nIDResource);
    int nl = full.Find('\n');
    CString title = nl < 0 ? full : full.Left(nl);
    HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    // What the bars and the view leave of the client area (beside the bars of a row) shows the
    // bars' face.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)), icon);
    if (!Create(cls, title, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCE(nIDResource), 0, pContext))
        return FALSE;
    m_strTitle = title;
    m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    // With a context, the initial update waits for InitialUpdateFrame, after the document has been
    // filled. Without one nobody else sends it, so it goes out here.
    if (!pContext)
        SendToDescendants(m_hWnd, WM_INITIALUPDATE, 0, 0, true);
    return TRUE;
}

// Returning -1 makes the creation of the window fail. The view is made before the layout, so that
// RecalcLayout finds it and gives it its size.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, context))
        return -1;
    RecalcLayout();
    // The status bar (made after this) starts with the idle prompt.
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A frame without a context or a view class is valid: it just has no view.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    auto* view = dynamic_cast<CWnd*>(pContext->m_pNewViewClass->CreateObject());
    if (!view)
        return nullptr;
    // A view that fails deletes itself as its window goes (PostNcDestroy).
    if (!view->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), pContext))
        return nullptr;
    return view;
}

// Offers the free rectangle to the children with ids from nIDFirst to nIDLast, in window order,
// and gives what is left to the child nIDLeftOver. With lpRectClient that rectangle is only
// returned: the docked rows are not laid out and the left-over child is not moved.
void CFrameWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, RECT* lpRectClient)
{
    AFX_SIZEPARENTPARAMS layout{};
    ::GetClientRect(m_hWnd, &layout.rect);
    layout.bStretch = TRUE;
    HWND leftOver = nullptr;
    for (HWND child = ::FindWindowExA(m_hWnd, nullptr, nullptr, nullptr); child;
         child = ::FindWindowExA(m_hWnd, child, nullptr, nullptr)) {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
        if (id == nIDLeftOver)
            leftOver = child;
        else if (id >= nIDFirst && id <= nIDLast)
            ::SendMessageA(child, kSizeParent, 0, reinterpret_cast<LPARAM>(&layout));
    }
    // The docked bars take their rows inside the undocked ones (a status bar stays outermost).
    if (!lpRectClient)
        LayoutDocked(layout.rect);
    if (lpRectClient) {
        *lpRectClient = layout.rect;
        return;
    }
    if (leftOver) {
        const RECT& r = layout.rect;
        ::MoveWindow(leftOver, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

namespace {

// Sides are numbered 0 top, 1 left, 2 right, 3 bottom here, in kDockAlign and in m_dockRows. The
// layout code tests for 0 and 3 as the horizontal sides, so the order must not change in one place
// alone.
constexpr UINT kDockIds[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM};
constexpr DWORD kDockAlign[4] = {CBRS_ALIGN_TOP, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, CBRS_ALIGN_BOTTOM};

int SideOf(UINT nDockBarID)
{
    for (int i = 0; i < 4; ++i)
        if (kDockIds[i] == nDockBarID)
            return i;
    // Also the answer for 0, the id that Undock gives a bar without a side.
    return -1;
}

}  // namespace

// A bar finds a side by itself only where its own style and this one both allow it, so this must
// be called before bars are docked or dragged.
void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
}

// Takes the bar out of every row and drops rows left empty: DockControlBar reads row.front(),
// which needs at least one bar in each. It does not lay the frame out again.
void CFrameWnd::Undock(CControlBar* pBar)
{
    for (auto& side : m_dockRows)
        for (size_t r = 0; r < side.size(); ++r) {
            auto& row = side[r];
            row.erase(std::remove_if(row.begin(), row.end(), [&](const DockedBar& d) { return d.bar == pBar; }),
                      row.end());
            if (row.empty()) {
                side.erase(side.begin() + static_cast<std::ptrdiff_t>(r));
                // The next row has moved to index r. For r equal to 0 this wraps round, and the
                // loop's ++r brings it back to 0.
                --r;
            }
        }
    pBar->m_nDockBarID = 0;
}

// A dock bar id names the side outright; any other value picks the first side allowed, and with
// none allowed nothing changes. lpRect is in screen coordinates and chooses row and place; without
// it the bar starts a new row.
void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    if (!pBar)
        return;
    int side = SideOf(nDockBarID);
    if (side < 0) {
        // The first side that both the bar and the frame allow: top, bottom, left, right.
        for (int i : {0, 3, 1, 2})
            if (pBar->m_dwDockStyle & m_dwDockStyle & kDockAlign[i]) {
                side = i;
                break;
            }
        if (side < 0)
            return;
    }
    // The bar leaves its small frame and its old row first, so that it is never held in two
    // places.
    Unfloat(pBar);
    Undock(pBar);
    pBar->m_nDockBarID = kDockIds[side];
    pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | kDockAlign[side];
    auto& rows = m_dockRows[side];
    bool horz = side == 0 || side == 3;
    if (lpRect) {
        RECT r = *lpRect;
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // Along is the position within a row and across the depth from the edge, so one piece of
        // code serves all four sides.
        int along = horz ? r.left : r.top;
        int across = horz ? r.top : r.left;
        // The row whose bars the rectangle's top (or left) lies across.
        for (auto& row : rows) {
            RECT have{};
            ::GetWindowRect(row.front().bar->m_hWnd, &have);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&have), 2);
            int from = horz ? have.top : have.left, to = horz ? have.bottom : have.right;
            if (across >= from && across < to) {
                // Keeps the row sorted by position: with bars at 0 and 200, a bar dropped at 120
                // goes between them, and one dropped at 200 goes after the second.
                auto at = std::find_if(row.begin(), row.end(), [&](const DockedBar& d) { return d.pos > along; });
                row.insert(at, DockedBar{pBar, along});
                RecalcLayout();
                return;
            }
        }
        // No row lies under the rectangle, so the bar gets its own, added last and therefore
        // nearest to the view.
        rows.push_back({DockedBar{pBar, along}});
    } else {
        rows.push_back({DockedBar{pBar, 0}});
    }
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    // Shown without activation, so the bar does not take the user away from the view. A floating
    // bar's small frame must follow, or it would stay behind empty.
    pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (CMiniDockFrameWnd* mini = pBar->m_pMiniFrame)
        mini->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    RecalcLayout();
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) == m_listControlBars.end())
        m_listControlBars.push_back(pBar);
}

// Clears the bar from both lists that hold pointers to it. The bar itself is not deleted.
void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), pBar),
                            m_listControlBars.end());
    Undock(pBar);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    for (CControlBar* bar : m_listControlBars)
        if (bar->m_hWnd && static_cast<UINT>(::GetDlgCtrlID(bar->m_hWnd)) == nID)
            return bar;
    return nullptr;
}

// Brings a floating bar back under this frame and does nothing for one that does not float.
void CFrameWnd::Unfloat(CControlBar* pBar)
{
    CMiniDockFrameWnd* mini = pBar->m_pMiniFrame;
    if (!mini)
        return;
    // The order matters: both pointers are cut and the bar gets its new parent before the small
    // frame is destroyed, because destroying a window destroys its children too.
    pBar->m_pMiniFrame = nullptr;
    mini->m_pBar = nullptr;
    ::SetParent(pBar->m_hWnd, m_hWnd);
    if (mini->m_hWnd)
        mini->DestroyWindow();
}

// The point is the small frame's top left corner on the screen. A vertical style is kept as left
// alignment and any other as top. A bar that floats already keeps its small frame, which is only
// laid out and moved.
void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    Undock(pBar);
    pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | (dwStyle & CBRS_ORIENT_VERT ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP);
    if (CMiniDockFrameWnd* mini = pBar->m_pMiniFrame) {
        mini->RecalcLayout();
        ::SetWindowPos(mini->m_hWnd, nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        auto* made = new CMiniDockFrameWnd;
        if (!made->Create(this, pBar, point)) {
            delete made;
            return;
        }
    }
    RecalcLayout();
}

// Tells which dock bar a bar dropped at this screen point would go to, or 0 for none. It changes
// nothing itself.
UINT CFrameWnd::DockSideAt(CControlBar* pBar, CPoint point) const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    if (!pBar || !::PtInRect(&client, point))
        return 0;
    // How far in each edge reaches: its docked rows, and the bar's own thickness beyond them.
    int reach[4];
    // For a bar 26 high and a visible top row ending 26 below the client's top, the top side
    // reaches max(26, 26 + 13) = 39 pixels: a point 30 down docks there, one 39 down does not. The
    // bar's own row does not count.
    for (int side = 0; side < 4; ++side) {
        bool horz = side == 0 || side == 3;
        CSize own = pBar->CalcFixedLayout(FALSE, horz);
        int depth = horz ? own.cy : own.cx;
        for (const auto& row : m_dockRows[side])
            for (const DockedBar& d : row)
                if (d.bar != pBar && (d.bar->GetStyle() & WS_VISIBLE)) {
                    RECT r{};
                    ::GetWindowRect(d.bar->m_hWnd, &r);
                    int edge = side == 0 ? r.bottom - client.top : side == 3 ? client.bottom - r.top
                             : side == 1 ? r.right - client.left : client.right - r.left;
                    depth = std::max(depth, edge + static_cast<int>(horz ? own.cy : own.cx) / 2);
                }
        reach[side] = depth;
    }
    // The point's distance from each edge, in the order of the sides.
    const int in[4] = {point.y - client.top, point.x - client.left, client.right - point.x, client.bottom - point.y};
    int best = -1;
    // The nearest edge wins. The comparison is strict, so on a tie the earlier side in this order
    // (top, bottom, left, right) is kept.
    for (int side : {0, 3, 1, 2})
        if ((pBar->m_dwDockStyle & m_dwDockStyle & kDockAlign[side]) && in[side] < reach[side] &&
            (best < 0 || in[side] < in[best]))
            best = side;
    return best < 0 ? 0 : kDockIds[best];
}

// Writes one section per bar, numbered without gaps since bars without a window are skipped: for
// "Main" these are "Main-Bar0", "Main-Bar1" and so on. "Main-Summary" holds their count, which
// LoadBarState uses as its loop limit.
void CFrameWnd::SaveBarState(LPCTSTR lpszProfileName) const
{
    CWinApp* app = AfxGetApp();
    if (!app || !lpszProfileName)
        return;
    CString base = lpszProfileName;
    int n = 0;
    for (CControlBar* bar : m_listControlBars) {
        if (!bar->m_hWnd)
            continue;
        CString section;
        // Clearing the section first matters: a "Floating" entry from an earlier save would make a
        // bar that is docked now float when loaded.
        section.Format("%s-Bar%d", static_cast<LPCTSTR>(base), n++);
        // The section says only what this layout holds.
        app->WriteProfileString(section, nullptr, nullptr);
        app->WriteProfileInt(section, "BarID", ::GetDlgCtrlID(bar->m_hWnd));
        app->WriteProfileInt(section, "Visible", bar->IsVisible() ? 1 : 0);
        if (bar->IsFloating()) {
            RECT r{};
            ::GetWindowRect(bar->m_pMiniFrame->m_hWnd, &r);
            app->WriteProfileInt(section, "Floating", 1);
            app->WriteProfileInt(section, "Horz", (bar->m_dwStyle & CBRS_ORIENT_VERT) ? 0 : 1);
            app->WriteProfileInt(section, "XPos", r.left);
            app->WriteProfileInt(section, "YPos", r.top);
            continue;
        }
        int side = SideOf(bar->m_nDockBarID);
        if (side < 0)
            continue;
        const auto& rows = m_dockRows[side];
        // The row index is stored besides the position, since positions only order bars within a
        // row.
        for (size_t r = 0; r < rows.size(); ++r)
            for (const DockedBar& d : rows[r])
                if (d.bar == bar) {
                    app->WriteProfileInt(section, "DockBarID", static_cast<int>(bar->m_nDockBarID));
                    app->WriteProfileInt(section, "Row", static_cast<int>(r));
                    app->WriteProfileInt(section, "Position", d.pos);
                }
    }
    CString summary = base + "-Summary";
    app->WriteProfileInt(summary, "Bars", n);
}

// Bars are found by window id, so they must be created and on the frame's list before this is
// called. Floating bars are placed at once; docked ones are gathered first, because the saved
// order of bars is not the order of the rows.
void CFrameWnd::LoadBarState(LPCTSTR lpszProfileName)
{
    CWinApp* app = AfxGetApp();
    if (!app || !lpszProfileName)
        return;
    CString base = lpszProfileName;
    int n = static_cast<int>(app->GetProfileInt(base + "-Summary", "Bars", 0));
    struct Saved {
        CControlBar* bar;
        int side, row, pos;
    };
    std::vector<Saved> docked;
    // The count comes from stored settings, so it is capped at 256.
    for (int i = 0; i < n && i < 256; ++i) {
        CString section;
        section.Format("%s-Bar%d", static_cast<LPCTSTR>(base), i);
        UINT id = app->GetProfileInt(section, "BarID", 0);
        CControlBar* bar = id ? GetControlBar(id) : nullptr;
        if (!bar)
            continue;  // a bar this program no longer has
        if (app->GetProfileInt(section, "Floating", 0)) {
            CPoint at(static_cast<int>(app->GetProfileInt(section, "XPos", 0)),
                      static_cast<int>(app->GetProfileInt(section, "YPos", 0)));
            // Kept on the screen, so that a bar saved on a larger one can still be reached.
            RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
            // At least 32 pixels stay between the corner and the right edge: on a screen 1920 wide
            // a saved 2500 becomes 1888, and a negative value 0. The inner max keeps the upper
            // limit from falling below the lower, which clamp requires.
            at.x = std::clamp<LONG>(at.x, screen.left, std::max<LONG>(screen.left, screen.right - 32));
            at.y = std::clamp<LONG>(at.y, screen.top, std::max<LONG>(screen.top, screen.bottom - 32));
            FloatControlBar(bar, at, app->GetProfileInt(section, "Horz", 1) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
        } else {
            int side = SideOf(app->GetProfileInt(section, "DockBarID", 0));
            // A bar with no saved side, or with one its style no longer allows, stays where it is.
            if (side >= 0 && (bar->m_dwDockStyle & kDockAlign[side])) {
                Unfloat(bar);
                // Removed from its present row now, or inserting the saved rows below would list
                // it twice.
                Undock(bar);
                docked.push_back(Saved{bar, side, static_cast<int>(app->GetProfileInt(section, "Row", 0)),
                                       static_cast<int>(app->GetProfileInt(section, "Position", 0))});
            }
        }
        bool visible = app->GetProfileInt(section, "Visible", 1) != 0;
        ShowControlBar(bar, visible, FALSE);
    }
    // The saved rows come first on their sides, in their order, each bar at its place.
    std::stable_sort(docked.begin(), docked.end(), [](const Saved& a, const Saved& b) {
        return a.side != b.side ? a.side < b.side : a.row != b.row ? a.row < b.row : a.pos < b.pos;
    });
    for (int side = 0; side < 4; ++side) {
        std::vector<std::vector<DockedBar>> rows;
        int lastRow = -1;
        for (const Saved& d : docked) {
            if (d.side != side)
                continue;
            // A change of number starts a new row, so gaps close up: saved rows 0, 0, 2 give one
            // row of two bars and one row of a single bar. The test for empty covers the first bar
            // whatever its number.
            if (rows.empty() || d.row != lastRow)
                rows.emplace_back();
            lastRow = d.row;
            rows.back().push_back(DockedBar{d.bar, d.pos});
            d.bar->m_nDockBarID = kDockIds[side];
            d.bar->m_dwStyle = (d.bar->m_dwStyle & ~CBRS_ALIGN_ANY) | kDockAlign[side];
        }
        m_dockRows[side].insert(m_dockRows[side].begin(), rows.begin(), rows.end());
    }
    RecalcLayout();
}

// Cuts the docked rows from rect, which ends as the space for the view. With 800 by 600 and a top
// row 26 thick, rect.top becomes 26 and the left bars start there. Earlier rows lie nearer the
// edge.
void CFrameWnd::LayoutDocked(RECT& rect)
{
    // Top and bottom first, over the whole width; left and right in what they leave.
    for (int side : {0, 3, 1, 2}) {
        bool horz = side == 0 || side == 3;
        for (auto& row : m_dockRows[side]) {
            // The first pass only measures: a row is as thick as its thickest visible bar, and
            // this must be known before any bar is moved.
            int thickness = 0;
            const DWORD mode = horz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
            for (const DockedBar& d : row)
                if (d.bar->GetStyle() & WS_VISIBLE) {
                    CSize size = d.bar->CalcLayoutFor(mode);
                    thickness = std::max(thickness, static_cast<int>(horz ? size.cy : size.cx));
                }
            // Rows with only hidden bars take no space, but keep their place for when a bar is
            // shown again.
            if (thickness == 0)
                continue;
            int start = horz ? rect.left : rect.top;
            int at = start;
            for (const DockedBar& d : row) {
                if (!(d.bar->GetStyle() & WS_VISIBLE))
                    continue;
                CSize size = d.bar->CalcLayoutFor(mode | LM_COMMIT);
                // The saved position is a wish: a bar never overlaps the one before it. After a
                // bar 200 long at 0, a bar with position 150 starts at 200 and one with position
                // 300 starts at 300.
                at = std::max(at, start + d.pos);
                int length = horz ? size.cx : size.cy;
                switch (side) {
                case 0: ::MoveWindow(d.bar->m_hWnd, at, rect.top, length, thickness, TRUE); break;
                case 3: ::MoveWindow(d.bar->m_hWnd, at, rect.bottom - thickness, length, thickness, TRUE); break;
                case 1: ::MoveWindow(d.bar->m_hWnd, rect.left, at, thickness, length, TRUE); break;
                default: ::MoveWindow(d.bar->m_hWnd, rect.right - thickness, at, thickness, length, TRUE); break;
                }
                at += length;
            }
            switch (side) {
            case 0: rect.top += thickness; break;
            case 3: rect.bottom -= thickness; break;
            case 1: rect.left += thickness; break;
            default: rect.right -= thickness; break;
            }
        }
    }
}

// Does nothing before the window exists, so bars can be docked or removed early. The range covers
// the 16-bit ids, and the first pane gets the rest.
void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
    // The frame paints its background again where bars were: its children with it, so that
    // none is left under the frame's fill.
    if (IsWindowVisible())
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CFrameWnd::OnSize(UINT nType, int, int)
{
    CWnd::OnSize(nType, 0, 0);
    // A minimized frame has no client area to share out, so bars and view keep their last places.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

CView* CFrameWnd::GetActiveView() const
{
    return m_pViewActive;
}

// The same view again is no change and sends no notice. Otherwise the old view hears of it before
// the new one.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (pViewNew == old)
        return;
    // While the old view is being told, the frame has no active view, so commands or title updates
    // caused by that notice do not reach it as the active one.
    m_pViewActive = nullptr;
    if (bNotify && old)
        old->OnActivateView(FALSE, pViewNew, old);
    m_pViewActive = pViewNew;
    if (bNotify && pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 lets the window's state decide: a hidden frame is shown, a minimized one restored, and
    // any other shown as it is.
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (::IsIconic(m_hWnd))
            nCmdShow = SW_RESTORE;
        else
            nCmdShow = SW_SHOW;
    }
    ShowWindow(nCmdShow);
    // A frame shown minimized is not made the active window.
    if (!::IsIconic(m_hWnd))
        ::SetActiveWindow(m_hWnd);
}

// Called once the document has its contents. The views get their initial update before the frame
// is shown, so their first painting already has data to show.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // The view of the first pane becomes the active one.
    if (!GetActiveView()) {
        // Set without notice, since the frame may still be hidden; OnActivateView follows below,
        // once the frame is active. A first pane that is not a CView leaves the frame without an
        // active view.
        if (auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))))
            SetActiveView(view, FALSE);
    }
    SendToDescendants(m_hWnd, WM_INITIALUPDATE, 0, 0, true);
    if (bMakeVisible) {
        int nCmdShow = -1;
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == this) {
            // The program's first show takes the command's show state, once.
            nCmdShow = app->m_nCmdShow;
            // From now on -1 lets ActivateFrame choose, so opening a second file does not maximize
            // or minimize the window again.
            app->m_nCmdShow = -1;
            if (nCmdShow == SW_SHOWDEFAULT)
                nCmdShow = SW_SHOWNORMAL;
        }
        ActivateFrame(nCmdShow);
        if (CView* v = GetActiveView())
            v->OnActivateView(TRUE, v, v);
    }
    (void)pDoc;
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Frames without FWS_ADDTOTITLE keep whatever title they were given.
    if (!m_hWnd || !(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* doc = GetActiveDocument();
    UpdateFrameTitleForDocument(bAddToTitle && doc ? static_cast<LPCTSTR>(doc->GetTitle()) : nullptr);
}

// With the frame title "App" and the document "a.txt" the text is "a.txt - App" under
// FWS_PREFIXTITLE, else "App - a.txt". A null or empty name leaves "App" alone.
void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName)
{
    CString text;
    if (!lpszDocName || !*lpszDocName)
        text = m_strTitle;
    else if (GetStyle() & FWS_PREFIXTITLE)
        text = CString(lpszDocName) + " - " + m_strTitle;
    else
        text = m_strTitle + " - " + lpszDocName;
    CString now;
    GetWindowText(now);
    // This runs at every idle update, so the title bar is touched only when the text differs.
    if (now != text)
        SetWindowText(text);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Accelerators come after the base class has had the message. A key that matches arrives as a
    // command with lParam 0 and so passes the check in OnCommand.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable)
        return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
    return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active view (and through it its document) first, then the frame, then the application.
    if (CView* v = GetActiveView())
        if (v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    // Notices from controls carry the control's handle in lParam and skip this check.
    if (lParam == 0 && nID != 0) {
        // A menu command or an accelerator: a command that became disabled since its item was
        // shown does not run.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
        // TRUE reports the command as handled, so the disabled command goes no further.
        if (!state.m_bEnabled)
            return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

// Updates the items by position just before the popup appears. One CCmdUI serves them all, so the
// fields that differ between items are set anew each time.
void CFrameWnd::OnInitMenuPopup(HMENU hPopup, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !hPopup)
        return;
    CCmdUI state;
    state.m_hMenu = hPopup;
    state.m_pMenu = CMenu::FromHandle(hPopup);
    state.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(hPopup));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = ::GetMenuItemID(hPopup, static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0)
            continue;  // a separator
        if (state.m_nID == static_cast<UINT>(-1)) {
            // A popup item: updated through its popup's first command, never disabled for want of
            // a handler (an update handler may grey the whole popup by its position).
            state.m_hSubMenu = ::GetSubMenu(hPopup, static_cast<int>(state.m_nIndex));
            if (!state.m_hSubMenu)
                continue;
            state.m_pSubMenu = CMenu::FromHandle(state.m_hSubMenu);
            // GetMenuItemID gives -1 for an item that opens a popup and 0 for a separator. A popup
            // that starts with either has no command to be updated through and is skipped.
            state.m_nID = ::GetMenuItemID(state.m_hSubMenu, 0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(this, FALSE);
        } else {
            // Cleared after an earlier popup item, or SetCheck and SetText would take this one for
            // a popup too.
            state.m_hSubMenu = nullptr;
            state.m_pSubMenu = nullptr;
            // Ids from 0xF000 up are never greyed for lack of a handler.
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // A handler that added or removed items (the recent-file list) moves the position on.
        UINT count = static_cast<UINT>(::GetMenuItemCount(hPopup));
        if (count != state.m_nIndexMax) {
            // Steps over the items a handler put in, which carry consecutive ids. If the item at
            // position 5 with id 100 grows to ids 100 to 103, the position moves to 8, the count
            // is read again, and the loop goes on at 9.
            while (state.m_nIndex + 1 < count &&
                   ::GetMenuItemID(hPopup, static_cast<int>(state.m_nIndex + 1)) == state.m_nID + 1) {
                ++state.m_nIndex;
                ++state.m_nID;
            }
            state.m_nIndexMax = count;
        }
    }
}

LRESULT CFrameWnd::OnInitMenuPopupMsg(WPARAM wParam, LPARAM lParam)
{
    // Default handling comes first, so that the states set by the update handlers are the last
    // word.
    Default();
    OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam));
    return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    OnUpdateFrameTitle(TRUE);
    // The commands that sit on the menu bar itself (not its popups, which are updated when they
    // open) follow their handlers; the bar is drawn again when one changed.
    if (HMENU bar = ::GetMenu(m_hWnd)) {
        CCmdUI state;
        state.m_hMenu = bar;
        state.m_pMenu = CMenu::FromHandle(bar);
        state.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(bar));
        bool changed = false;
        for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
            state.m_nID = ::GetMenuItemID(bar, static_cast<int>(state.m_nIndex));
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            // The state is compared before and after, as redrawing the menu bar at every idle
            // would make it flicker.
            UINT before = ::GetMenuState(bar, state.m_nIndex, MF_BYPOSITION);
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
            changed |= ::GetMenuState(bar, state.m_nIndex, MF_BYPOSITION) != before;
        }
        if (changed)
            ::DrawMenuBar(m_hWnd);
    }
    return 0;
}

void CFrameWnd::OnUpdateControlBars()
{
    // Called directly, since SendToDescendants reaches the children but not the frame itself.
    OnIdleUpdateCmdUI(TRUE, 0);
    // The bars and other children update their items through this frame; floating bars lie in
    // their own small frames.
    SendToDescendants(m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0, true);
    // Walks a copy, because an update handler may add or remove bars and so change the list during
    // the loop.
    for (CControlBar* bar : std::vector<CControlBar*>(m_listControlBars))
        if (bar->IsFloating() && bar->m_hWnd) {
            ::SendMessageA(bar->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            SendToDescendants(bar->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0, true);
        }
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    // The part of the command's string before "\n" (after it comes the tooltip).
    rMessage.Empty();
    // A command without a string leaves the message empty. "Saves the file\nSave" gives "Saves the
    // file".
    CString full;
    if (!full.LoadString(nID))
        return;
    int nl = full.Find('\n');
    rMessage = nl < 0 ? full : full.Left(nl);
}

// Finds the status bar by its child id at each call, so a frame without one simply shows nothing.
void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    if (HWND bar = ::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR))
        ::SetWindowTextA(bar, lpszText);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    CString text;
    // The idle prompt comes from the library's texts; other ids are looked up among the program's
    // strings.
    if (nID == AFX_IDS_IDLEMESSAGE)
        text = afx::detail::LibraryPrompt(nID);
    else
        GetMessageString(nID, text);
    SetMessageText(text);
    m_nIDLastMessage = nID;
}

// Text in lParam goes before the id in wParam. Such a pointer must still be valid when the message
// is handled, so text is to be sent, while an id may also be posted, as OnCreate does.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    if (lParam)
        SetMessageText(reinterpret_cast<LPCTSTR>(lParam));
    else
        SetMessageText(static_cast<UINT>(wParam));
    return 0;
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    // Windows reports a closed menu with all flag bits set and no menu handle.
    if (nFlags == 0xFFFF && !hSysMenu) {
        // The menu closed.
        m_nIDTracking = AFX_IDS_IDLEMESSAGE;
        SetMessageText(AFX_IDS_IDLEMESSAGE);
        return;
    }
    // A popup or a separator has no prompt of its own: the line is emptied.
    if ((nFlags & (MF_POPUP | MF_SEPARATOR)) || nItemID == 0) {
        m_nIDTracking = 0;
        SetMessageText("");
        // The text form of SetMessageText does not touch this field, so it is cleared by hand.
        m_nIDLastMessage = 0;
        return;
    }
    m_nIDTracking = nItemID;
    SetMessageText(nItemID);
}

LRESULT CFrameWnd::OnMenuSelectMsg(WPARAM wParam, LPARAM lParam)
{
    OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
    return 0;
}

LRESULT CFrameWnd::OnExitMenuLoop(WPARAM, LPARAM)
{
    // Restores the idle prompt when leaving the menu, unless OnMenuSelect has already done so.
    if (m_nIDTracking != AFX_IDS_IDLEMESSAGE) {
        m_nIDTracking = AFX_IDS_IDLEMESSAGE;
        SetMessageText(AFX_IDS_IDLEMESSAGE);
    }
    return 0;
}

// Asks first and destroys afterwards, so a Cancel leaves everything standing. Closing the
// documents can destroy and delete this very frame, which governs the order of the checks below.
void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return;  // the user kept the document
    if (app && app->m_pMainWnd == this) {
        // With an active document the question was already put by CanCloseFrame; without one, the
        // application asks for its documents.
        if (!doc && !app->SaveAllModified())
            return;
        // The documents go, and with them their frames (this one among them).
        app->CloseAllDocuments(FALSE);
        // PostNcDestroy clears m_pMainWnd when the main frame goes. The test goes through app
        // because this object may be deleted by now.
        if (!app->m_pMainWnd)
            return;
    }
    if (doc && doc->m_bAutoDelete) {
        // The document goes with its last frame.
        doc->OnCloseDocument();
        return;
    }
    if (m_hWnd)
        DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // The frame's OnDestroy runs before its children are destroyed, so the pointer is dropped
    // while the view still exists. No notice is sent, as there is nothing left to activate.
    if (m_pViewActive)
        SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy()
{
    // The program ends with its main window.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // OnClose reads this to learn that the frame is gone, so it must be cleared before the
        // object is deleted.
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    delete this;
}

// The frame takes no keys itself, so the focus goes on to the active view if that still has a
// window.
void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    if (CView* v = GetActiveView(); v && v->m_hWnd)
        v->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnDropFiles(HDROP hDropInfo)
{
    ::SetActiveWindow(m_hWnd);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT n = ::DragQueryFileA(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    CWinApp* app = AfxGetApp();
    // Without an application nothing is opened, but DragFinish still runs and frees the drop's
    // memory.
    for (UINT i = 0; i < n && app; ++i) {
        char path[MAX_PATH];
        ::DragQueryFileA(hDropInfo, i, path, sizeof path);
        app->OpenDocumentFile(path);
    }
    ::DragFinish(hDropInfo);
}

// Only the main window asks about unsaved documents; other frames agree at once, so the user is
// not asked by each of them. FALSE refuses the end of the session.
BOOL CFrameWnd::OnQueryEndSession()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd == this ? app->SaveAllModified() : TRUE;
}

// The questions were put in OnQueryEndSession, so the documents close here without asking. A
// session end that was called off comes with bEnding FALSE. The frame may be deleted after this
// call.
void CFrameWnd::OnEndSession(BOOL bEnding)
{
    CWinApp* app = AfxGetApp();
    if (bEnding && app && app->m_pMainWnd == this)
        app->CloseAllDocuments(TRUE);
}

// The range entry covers every id from ID_VIEW_TOOLBAR to ID_VIEW_STATUS_BAR, and OnBarCheck
// ignores those without a bar.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_DROPFILES()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMsg)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMsg)
    ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
END_MESSAGE_MAP()

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    // The menu item's id is also used as the window id of the bar it shows or hides.
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        pCmdUI->ContinueRouting();  // a bar of another kind, or the program's own item
        return;
    }
    // Reads the bar's own style bit, which stays set while the frame itself is hidden.
    pCmdUI->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

void CFrameWnd::OnBarCheck(UINT nID)
{
    if (CControlBar* bar = GetControlBar(nID))
        ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
}

// ---- views ----

CView::CView() : m_pDocument(nullptr) {}

// The document may close and delete itself when its last view goes, so it is not used after this
// call. A document that went first has already set the pointer to null.
CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

// Climbs from the view's parent to the nearest frame, so a view nested in other windows finds its
// frame too. Null without a window or without a frame above it.
CFrameWnd* CView::GetParentFrame() const
{
    for (HWND h = m_hWnd ? ::GetParent(m_hWnd) : nullptr; h; h = ::GetParent(h))
        if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h)))
            return f;
    return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = FrameOrViewClass();
    // The view's border is drawn sunken, as the client edge.
    if (cs.style & WS_BORDER) {
        cs.style &= ~WS_BORDER;
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
    }
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    // Joining the document here, after the window exists, lets AddView reach the frame through the
    // window's parents and update its title.
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The frame must forget the view before the object is deleted, or commands would go to a dead
    // pointer.
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this)
        f->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::PostNcDestroy()
{
    // Leads to the destructor and so to RemoveView, which is how destroying a window also takes
    // the view off its document.
    delete this;
}

// The CPaintDC must exist even if OnDraw draws nothing: it marks the area as painted, and without
// that WM_PAINT would keep coming.
void CView::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

// Treats the first showing as an update without sender or hint, so an override of OnUpdate must
// accept nulls.
void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    if (bActivate && pActivateView == this && m_hWnd) {
        CFrameWnd* f = GetParentFrame();
        // The focus is taken only if the view's frame is the active window, so activating a view
        // does not pull the user out of another one.
        if (f && ::GetActiveWindow() == f->m_hWnd)
            SetFocus();
    }
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    // A click makes the view the frame's active one.
    if (CFrameWnd* f = GetParentFrame())
        f->SetActiveView(this);
    return result;
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view's own handlers win over those of its document, which in turn passes on to its
    // template.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
END_MESSAGE_MAP()
