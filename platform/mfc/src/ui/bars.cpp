// Control bars: placement along the frame's edges (the frame's layout asks each bar for its
// part), the update of their items at idle through the frame's command handlers, dragging a bar
// to another edge or out of the frame into a small frame of its own, the toolbar's buttons and
// separators with their images, clicks and tips, the status bar's panes and texts, the bar made
// from a dialog template.
#include <afxwin.h>
#include <afxx/bars.h>

#include "framework.h"

#include <win32x/dialogs.h>
#include <win32x/resources.h>
#include <win32x/windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)
IMPLEMENT_DYNAMIC(CMiniDockFrameWnd, CWnd)

namespace {

// What the frame's layout gives each bar (WM_SIZEPARENT).
struct SizeParentParams {
    HANDLE hDWP;
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch;
};
constexpr UINT kSizeParent = 0x0361;
constexpr int kSeparatorWidth = 8;
// The toolbar's timers: the mouse has rested over a button long enough for its tip, and the
// watch that hides the tip once the mouse has left the button.
constexpr UINT_PTR kTipDelayTimer = 0xE000;
constexpr UINT_PTR kTipWatchTimer = 0xE001;
constexpr UINT kTipDelay = 400;
constexpr UINT kTipWatch = 100;

// The mode a floating bar's size is asked in.
DWORD FloatingMode(const CControlBar* bar)
{
    return LM_MRUWIDTH | ((bar->m_dwStyle & CBRS_ORIENT_VERT) ? 0 : LM_HORZ);
}

// The small window that shows a button's tip: its text on the tip colour, in a thin border.
class CBarTip : public CWnd {
public:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        ::GetClientRect(m_hWnd, &client);
        dc.FillSolidRect(&client, ::GetSysColor(COLOR_INFOBK));
        HGDIOBJ old = dc.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
        dc.SetBkMode(TRANSPARENT);
        ::SetTextColor(dc.m_hDC, ::GetSysColor(COLOR_INFOTEXT));
        CString text;
        GetWindowText(text);
        dc.DrawText(text, text.GetLength(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SelectObject(old);
    }
    // The tip goes with its owner's window too: the bar that shows it forgets it then.
    void PostNcDestroy() override
    {
        if (slot && *slot == this)
            *slot = nullptr;
        delete this;
    }
    CWnd** slot = nullptr;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarTip, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

// The part of a command's string after "\n": its tip.
CString TipText(UINT nID)
{
    CString full;
    if (!nID || !full.LoadString(nID))
        return CString();
    int nl = full.Find('\n');
    return nl < 0 ? CString() : full.Mid(nl + 1);
}

INT_PTR CALLBACK BarDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    // The bar takes no focus of its own when it is made.
    return FALSE;
}

// A dialog-bar control as a command item: the control itself (CCmdUI's own form).
class CDialogBarCmdUI : public CCmdUI {};

LPCTSTR BarClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
}

// A toolbar button as a command item.
class CToolCmdUI : public CCmdUI {
public:
    CToolBar* bar = nullptr;
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        if (!bOn)
            style = (style | TBBS_DISABLED) & ~TBBS_PRESSED;
        bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int nCheck) override
    {
        UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1)
            style |= TBBS_CHECKED;
        else if (nCheck == 2)
            style |= TBBS_INDETERMINATE;
        bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCTSTR) override {}
};

// A status bar pane as a command item.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusBar* bar = nullptr;
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
        if (!bOn)
            style |= SBPS_DISABLED;
        bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int nCheck) override
    {
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
        if (nCheck)
            style |= SBPS_POPOUT;
        bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn); }
    void SetText(LPCTSTR lpszText) override { bar->SetPaneText(static_cast<int>(m_nIndex), lpszText); }
};

}  // namespace

// ---- the base ----

CControlBar::CControlBar()
    : m_dwStyle(0), m_dwDockStyle(0), m_nDockBarID(0), m_cxLeftBorder(6), m_cxRightBorder(0), m_cyTopBorder(2), m_cyBottomBorder(2),
      m_pDockSite(nullptr), m_pMiniFrame(nullptr)
{
}

BOOL CControlBar::CreateBar(LPCTSTR lpszName, DWORD dwStyle, CWnd* pParentWnd, UINT nID)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    DWORD windowStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD;
    if (!CreateEx(0, BarClass(), lpszName, windowStyle, 0, 0, 0, 0, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID))))
        return FALSE;
    if (auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd)) {
        m_pDockSite = frame;
        frame->AddControlBar(this);
        frame->RecalcLayout();
    }
    return TRUE;
}

BOOL CControlBar::IsVisible() const
{
    if (!m_hWnd || !(GetStyle() & WS_VISIBLE))
        return FALSE;
    return !m_pMiniFrame || (m_pMiniFrame->GetStyle() & WS_VISIBLE);
}

CSize CControlBar::CalcLayoutFor(DWORD dwMode)
{
    if (m_dwStyle & CBRS_SIZE_DYNAMIC)
        return CalcDynamicLayout(-1, dwMode);
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The bar's own handlers first, then the frame's chain.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    CFrameWnd* frame = GetOwnerFrame();
    return frame && frame->OnCommand(wParam, lParam);
}

BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    CFrameWnd* frame = GetOwnerFrame();
    if (!frame)
        return FALSE;
    *pResult = frame->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}

CFrameWnd* CControlBar::GetOwnerFrame() const
{
    if (m_pDockSite)
        return m_pDockSite;
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
        if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h)))
            return f;
    return nullptr;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size;
    size.cx = bStretch && bHorz ? 32767 : 0;
    size.cy = bStretch && !bHorz ? 32767 : 0;
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD dwMode)
{
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

void CControlBar::DrawBorders(CDC* pDC, CRect& rect)
{
    COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    if (m_dwStyle & CBRS_BORDER_TOP) {
        pDC->FillSolidRect(rect.left, rect.top, rect.Width(), 1, shadow);
        pDC->FillSolidRect(rect.left, rect.top + 1, rect.Width(), 1, light);
        rect.top += 2;
    }
    if (m_dwStyle & CBRS_BORDER_BOTTOM) {
        pDC->FillSolidRect(rect.left, rect.bottom - 2, rect.Width(), 1, shadow);
        pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, light);
        rect.bottom -= 2;
    }
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<SizeParentParams*>(lParam);
    // The bar's own visibility counts: the frame may not be shown yet. A docked bar is placed by
    // its frame's rows.
    if (!layout || !(GetStyle() & WS_VISIBLE) || m_nDockBarID || m_pMiniFrame)
        return 0;
    RECT& r = layout->rect;
    DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    bool horz = (align & CBRS_ORIENT_VERT) == 0;
    CSize size = CalcFixedLayout(layout->bStretch, horz);
    RECT place = r;
    if (align & CBRS_ALIGN_BOTTOM) {
        place.top = std::max(r.top, r.bottom - size.cy);
        r.bottom = place.top;
    } else if (align & CBRS_ALIGN_LEFT) {
        place.right = std::min(r.right, r.left + size.cx);
        r.left = place.right;
    } else if (align & CBRS_ALIGN_RIGHT) {
        place.left = std::max(r.left, r.right - size.cx);
        r.right = place.left;
    } else if (align & CBRS_ALIGN_TOP) {
        place.bottom = std::min(r.bottom, r.top + size.cy);
        r.top = place.bottom;
    } else {
        return 0;
    }
    if (!horz && size.cy < 32767)
        place.bottom = place.top + size.cy;
    if (horz && size.cx < 32767)
        place.right = place.left + size.cx;
    ::MoveWindow(m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsWindowVisible())
        return 0;
    if (CFrameWnd* target = GetOwnerFrame())
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::OnDestroy()
{
    if (CMiniDockFrameWnd* mini = m_pMiniFrame) {
        // The small frame goes after the bar (not from inside the bar's own destruction).
        m_pMiniFrame = nullptr;
        mini->m_pBar = nullptr;
        mini->PostMessage(WM_CLOSE);
    }
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    else if (m_nDockBarID)
        if (CFrameWnd* f = GetOwnerFrame())
            f->Undock(this);
    m_pDockSite = nullptr;
    CWnd::OnDestroy();
}

void CControlBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_pDockSite && (m_dwDockStyle || m_pMiniFrame))
        TrackDrag(point);
    else
        CWnd::OnLButtonDown(nFlags, point);
}

void CControlBar::TrackDrag(CPoint point)
{
    CFrameWnd* frame = m_pDockSite;
    if (!frame)
        return;
    POINT start = point;
    ::ClientToScreen(m_hWnd, &start);
    RECT origin{};
    ::GetWindowRect(m_pMiniFrame ? m_pMiniFrame->m_hWnd : m_hWnd, &origin);
    POINT last = start;
    bool ended = false, cancelled = false;
    SetCapture();
    win32::detail::RunModalLoop(nullptr, [&] { return ended; }, [&](MSG& m) {
        if (m.message == WM_MOUSEMOVE) {
            last = m.pt;
            if (!(m.wParam & MK_LBUTTON))
                ended = true;  // the button went up where this loop could not see it
            return true;
        }
        if (m.message == WM_LBUTTONUP) {
            last = m.pt;
            ended = true;
            return true;
        }
        if ((m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) || m.message == WM_CANCELMODE ||
            (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL)) {
            if (m.message != WM_RBUTTONUP && m.message != WM_MBUTTONUP)
                cancelled = ended = true;
            return true;
        }
        // Other keys wait for the drag to end; everything else goes on.
        return m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
    });
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (cancelled || !::IsWindow(m_hWnd) ||
        (std::abs(last.x - start.x) < ::GetSystemMetrics(SM_CXDRAG) &&
         std::abs(last.y - start.y) < ::GetSystemMetrics(SM_CYDRAG)))
        return;  // a click, or the drag was called off
    RECT moved = origin;
    ::OffsetRect(&moved, last.x - start.x, last.y - start.y);
    if (UINT side = frame->DockSideAt(this, CPoint(last))) {
        frame->DockControlBar(this, side, &moved);
        return;
    }
    // Floating keeps the way the bar lay along its edge.
    // A docked bar floats lying horizontally; a floating one keeps its way.
    frame->FloatControlBar(this, CPoint(moved.left, moved.top),
                           m_pMiniFrame && (m_dwStyle & CBRS_ORIENT_VERT) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP);
}

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(kSizeParent, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

// ---- the toolbar ----

CToolBar::CToolBar() : m_sizeButton(23, 22), m_sizeImage(16, 15), m_hbmImageWell(nullptr)
{
    m_cyTopBorder = 3;
    m_cyBottomBorder = 3;
}

CToolBar::~CToolBar()
{
    if (m_hbmImageWell)
        ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateBar("", dwStyle, pParentWnd, nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    if (rcBorders.left || rcBorders.top || rcBorders.right || rcBorders.bottom) {
        m_cxLeftBorder = rcBorders.left;
        m_cyTopBorder = rcBorders.top;
        m_cxRightBorder = rcBorders.right;
        m_cyBottomBorder = rcBorders.bottom;
    }
    return CreateBar("", dwStyle, pParentWnd, nID);
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCE(nIDResource), MAKEINTRESOURCE(241));
    if (!found)
        return FALSE;
    const auto* data = static_cast<const WORD*>(::LockResource(::LoadResource(module, found)));
    DWORD size = ::SizeofResource(module, found);
    if (!data || size < 8 || data[0] != 1)
        return FALSE;
    WORD width = data[1], height = data[2], count = data[3];
    if (size < 8u + 2u * count)
        return FALSE;
    std::vector<UINT> ids(data + 4, data + 4 + count);
    SetSizes(CSize(width + 7, height + 7), CSize(width, height));
    LoadBitmap(nIDResource);  // a toolbar without its bitmap shows empty buttons
    return SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    HBITMAP bitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    if (!bitmap)
        return FALSE;
    if (m_hbmImageWell)
        ::DeleteObject(m_hbmImageWell);
    m_hbmImageWell = bitmap;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    m_buttons.clear();
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        UINT id = lpIDArray ? lpIDArray[i] : 0;
        if (lpIDArray && id == ID_SEPARATOR)
            m_buttons.push_back(Button{0, TBBS_SEPARATOR, kSeparatorWidth});
        else
            m_buttons.push_back(Button{id, TBBS_BUTTON, image++});
    }
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        if (CFrameWnd* f = GetOwnerFrame())
            f->RecalcLayout();
    }
    return TRUE;
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].id == nIDFind && !(m_buttons[i].style & TBBS_SEPARATOR))
            return static_cast<int>(i);
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return 0;
    return m_buttons[nIndex].style & TBBS_SEPARATOR ? ID_SEPARATOR : m_buttons[nIndex].id;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    *lpRect = RECT{0, 0, 0, 0};
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    bool horz = Horizontal();
    int at = horz ? m_cxLeftBorder : m_cyTopBorder;
    for (int i = 0; i <= nIndex; ++i) {
        const Button& b = m_buttons[i];
        if (b.style & TBBS_HIDDEN)
            continue;
        int length = b.style & TBBS_SEPARATOR ? b.image : (horz ? m_sizeButton.cx : m_sizeButton.cy);
        if (i == nIndex) {
            if (horz)
                *lpRect = RECT{at, m_cyTopBorder, at + length, m_cyTopBorder + m_sizeButton.cy};
            else
                *lpRect = RECT{m_cxLeftBorder, at, m_cxLeftBorder + m_sizeButton.cx, at + length};
            return;
        }
        at += length;
    }
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[nIndex].style : 0;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount() || m_buttons[nIndex].style == nStyle)
        return;
    bool relayout = (m_buttons[nIndex].style ^ nStyle) & (TBBS_SEPARATOR | TBBS_HIDDEN);
    m_buttons[nIndex].style = nStyle;
    if (!m_hWnd)
        return;
    if (relayout)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    else
        InvalidateButton(nIndex);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = 0, nStyle = 0, iImage = 0;
        return;
    }
    nID = m_buttons[nIndex].id;
    nStyle = m_buttons[nIndex].style;
    iImage = m_buttons[nIndex].image;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_buttons[nIndex] = Button{nID, nStyle, iImage};
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        if (CFrameWnd* f = GetOwnerFrame())
            f->RecalcLayout();
    }
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    int length = 0;
    for (int i = 0; i < GetCount(); ++i) {
        RECT r;
        GetItemRect(i, &r);
        length = std::max(length, static_cast<int>(bHorz ? r.right : r.bottom));
    }
    if (bHorz)
        return CSize(bStretch ? 32767 : length + m_cxRightBorder,
                     m_sizeButton.cy + m_cyTopBorder + m_cyBottomBorder);
    return CSize(m_sizeButton.cx + m_cxLeftBorder + m_cxRightBorder,
                 bStretch ? 32767 : length + m_cyBottomBorder);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CToolCmdUI state;
    state.bar = this;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        if (m_buttons[i].style & TBBS_SEPARATOR)
            continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = m_buttons[i].id;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

int CToolBar::HitTest(CPoint point) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_buttons[i].style & (TBBS_SEPARATOR | TBBS_HIDDEN))
            continue;
        RECT r;
        GetItemRect(i, &r);
        if (::PtInRect(&r, point))
            return i;
    }
    return -1;
}

void CToolBar::InvalidateButton(int nIndex)
{
    RECT r;
    GetItemRect(nIndex, &r);
    ::InvalidateRect(m_hWnd, &r, TRUE);
}

void CToolBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    DrawBorders(&dc, client);
    // A disabled button shows the dark pixels of its image embossed: in the highlight colour one
    // pixel down and to the right, then in the shadow colour where they are. The image well is
    // read once for them, before it is selected.
    std::vector<uint32_t> well;
    LONG wellWidth = 0, wellHeight = 0;
    if (m_hbmImageWell && std::any_of(m_buttons.begin(), m_buttons.end(), [](const Button& b) {
            return (b.style & TBBS_DISABLED) && !(b.style & (TBBS_SEPARATOR | TBBS_HIDDEN));
        })) {
        BITMAP bm{};
        if (::GetObject(m_hbmImageWell, sizeof bm, &bm) == sizeof bm && bm.bmWidth > 0 && bm.bmHeight > 0) {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = bm.bmWidth;
            bi.bmiHeader.biHeight = -bm.bmHeight;  // top-down
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            well.resize(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
            if (::GetDIBits(dc.m_hDC, m_hbmImageWell, 0, static_cast<UINT>(bm.bmHeight), well.data(), &bi,
                            DIB_RGB_COLORS) == bm.bmHeight) {
                wellWidth = bm.bmWidth;
                wellHeight = bm.bmHeight;
            } else {
                well.clear();
            }
        }
    }
    auto dark = [&](LONG x, LONG y) {
        if (x < 0 || y < 0 || x >= wellWidth || y >= wellHeight)
            return false;
        uint32_t v = well[static_cast<size_t>(y) * static_cast<size_t>(wellWidth) + static_cast<size_t>(x)];
        return ((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) < 3 * 128;
    };
    CDC images;
    HGDIOBJ old = nullptr;
    if (m_hbmImageWell && images.CreateCompatibleDC(&dc))
        old = images.SelectObject(m_hbmImageWell);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int i = 0; i < GetCount(); ++i) {
        const Button& b = m_buttons[i];
        if (b.style & (TBBS_SEPARATOR | TBBS_HIDDEN))
            continue;
        CRect r;
        GetItemRect(i, &r);
        bool down = (b.style & (TBBS_PRESSED | TBBS_CHECKED)) != 0;
        if (down)
            dc.DrawEdge(&r, BDR_SUNKENOUTER, BF_RECT);
        int x = r.left + (r.Width() - m_sizeImage.cx) / 2 + (down ? 1 : 0);
        int y = r.top + (r.Height() - m_sizeImage.cy) / 2 + (down ? 1 : 0);
        if (old && !(b.style & TBBS_DISABLED)) {
            dc.BitBlt(x, y, m_sizeImage.cx, m_sizeImage.cy, &images, b.image * m_sizeImage.cx, 0, SRCCOPY);
        } else if (!well.empty()) {
            const LONG left = static_cast<LONG>(b.image) * m_sizeImage.cx;
            for (COLORREF ink : {highlight, shadow}) {
                const int shift = ink == highlight ? 1 : 0;
                for (int py = 0; py < m_sizeImage.cy; ++py)
                    for (int px = 0; px < m_sizeImage.cx; ++px)
                        if (dark(left + px, py))
                            ::SetPixelV(dc.m_hDC, x + px + shift, y + py + shift, ink);
            }
        }
    }
    if (old)
        images.SelectObject(old);
}

void CToolBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    HideTip();
    int i = HitTest(point);
    if (i < 0) {
        // Beside the buttons: the bar itself is taken.
        CControlBar::OnLButtonDown(nFlags, point);
        return;
    }
    if (m_buttons[i].style & TBBS_DISABLED)
        return;
    m_iButtonCapture = i;
    SetButtonStyle(i, m_buttons[i].style | TBBS_PRESSED);
    SetCapture();
}

void CToolBar::OnLButtonUp(UINT, CPoint point)
{
    int i = m_iButtonCapture;
    if (i < 0)
        return;
    m_iButtonCapture = -1;
    ::ReleaseCapture();
    SetButtonStyle(i, m_buttons[i].style & ~TBBS_PRESSED);
    if (HitTest(point) != i || (m_buttons[i].style & TBBS_DISABLED))
        return;
    if (m_buttons[i].style & TBBS_CHECKBOX)
        SetButtonStyle(i, m_buttons[i].style ^ TBBS_CHECKED);
    // The command goes to the frame as from a menu.
    if (CFrameWnd* f = GetOwnerFrame())
        f->PostMessage(WM_COMMAND, m_buttons[i].id, 0);
}

void CToolBar::OnMouseMove(UINT, CPoint point)
{
    int i = HitTest(point);
    if ((m_dwStyle & CBRS_TOOLTIPS) && i != m_iTipButton && m_iButtonCapture < 0) {
        // The tip of the button the mouse now rests on comes after a while.
        HideTip();
        m_iTipButton = i;
        if (i >= 0)
            SetTimer(kTipDelayTimer, kTipDelay, nullptr);
    }
    if (!(m_dwStyle & CBRS_FLYBY))
        return;
    // Fly-by: the command's prompt in the status bar while the mouse is over its button.
    UINT id = i < 0 ? AFX_IDS_IDLEMESSAGE : m_buttons[i].id;
    if (id == m_nFlyBy)
        return;
    m_nFlyBy = id;
    if (CFrameWnd* f = GetOwnerFrame())
        f->SendMessage(WM_SETMESSAGESTRING, id);
}

void CToolBar::HideTip()
{
    if (m_hWnd) {
        ::KillTimer(m_hWnd, kTipDelayTimer);
        ::KillTimer(m_hWnd, kTipWatchTimer);
    }
    m_iTipButton = -1;
    if (CWnd* tip = m_pTip) {
        m_pTip = nullptr;
        tip->DestroyWindow();
    }
}

void CToolBar::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kTipDelayTimer && nIDEvent != kTipWatchTimer) {
        CControlBar::OnTimer(nIDEvent);
        return;
    }
    POINT at{};
    ::GetCursorPos(&at);
    POINT in = at;
    ::ScreenToClient(m_hWnd, &in);
    const int i = m_iTipButton;
    if (i < 0 || HitTest(CPoint(in)) != i || !IsWindowVisible()) {
        HideTip();
        return;
    }
    if (nIDEvent == kTipWatchTimer || m_pTip)
        return;
    ::KillTimer(m_hWnd, kTipDelayTimer);
    CString text = TipText(m_buttons[i].id);
    if (text.IsEmpty())
        return;
    // Below the mouse, as wide as its text.
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    auto* tip = new CBarTip;
    LPCTSTR cls = AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr);
    HWND owner = win32::detail::TopLevelWindowOf(m_hWnd);
    if (!tip->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, cls, text, WS_POPUP | WS_BORDER, at.x,
                       at.y + 20, extent.cx + 8, extent.cy + 4, owner, nullptr)) {
        delete tip;
        return;
    }
    m_pTip = tip;
    tip->slot = &m_pTip;
    tip->ShowWindow(SW_SHOWNOACTIVATE);
    SetTimer(kTipWatchTimer, kTipWatch, nullptr);
}

void CToolBar::OnDestroy()
{
    HideTip();
    CControlBar::OnDestroy();
}

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// ---- the status bar ----

CStatusBar::CStatusBar()
{
    m_cxLeftBorder = 0;
    m_cyTopBorder = 2;
    m_cyBottomBorder = 0;
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateBar("", dwStyle, pParentWnd, nID);
}

int CStatusBar::TextWidth(const CString& text) const
{
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return size.cx;
}

int CStatusBar::TextHeight() const
{
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return tm.tmHeight;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane p{lpIDArray ? lpIDArray[i] : 0, SBPS_NORMAL, 0, CString()};
        if (p.id != ID_SEPARATOR) {
            if (!p.text.LoadString(p.id))
                p.text.Empty();
            p.cxText = TextWidth(p.text);
        } else if (i == 0) {
            p.style = SBPS_NOBORDERS | SBPS_STRETCH;
        }
        m_panes.push_back(p);
    }
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == nIDFind)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].id : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    *lpRect = RECT{0, 0, 0, 0};
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    // Each pane is its text's width and a border of 2 each side, with 2 between panes; the
    // stretching pane takes what the others leave.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int edge = 2, gap = 2;
    int fixed = m_cxLeftBorder, stretchers = 0;
    for (const Pane& p : m_panes) {
        if (p.style & SBPS_STRETCH)
            ++stretchers;
        else
            fixed += p.cxText + 2 * edge;
        fixed += gap;
    }
    int spare = std::max(0, static_cast<int>(client.right) - fixed);
    int x = m_cxLeftBorder;
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& p = m_panes[i];
        int width = p.style & SBPS_STRETCH ? std::max(p.cxText + 2 * edge, spare / std::max(1, stretchers))
                                           : p.cxText + 2 * edge;
        if (i == nIndex) {
            *lpRect = RECT{x, m_cyTopBorder, x + width, client.bottom - m_cyBottomBorder};
            return;
        }
        x += width + gap;
    }
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = 0, nStyle = 0, cxWidth = 0;
        return;
    }
    nID = m_panes[nIndex].id;
    nStyle = m_panes[nIndex].style;
    cxWidth = m_panes[nIndex].cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& p = m_panes[nIndex];
    p.id = nID;
    p.style = nStyle;
    p.cxText = cxWidth;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].style : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount() || m_panes[nIndex].style == nStyle)
        return;
    m_panes[nIndex].style = nStyle;
    RECT r;
    GetItemRect(nIndex, &r);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, &r, TRUE);
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].text : CString();
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    CString text = lpszNewText ? lpszNewText : "";
    if (m_panes[nIndex].text == text)
        return TRUE;
    m_panes[nIndex].text = text;
    if (bUpdate && m_hWnd) {
        RECT r;
        GetItemRect(nIndex, &r);
        ::InvalidateRect(m_hWnd, &r, TRUE);
    }
    return TRUE;
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL)
{
    return CSize(bStretch ? 32767 : 0, TextHeight() + 2 * 2 + m_cyTopBorder + m_cyBottomBorder + 2);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CStatusCmdUI state;
    state.bar = this;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        if (m_panes[i].id == ID_SEPARATOR)
            continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = m_panes[i].id;
        // A pane without a handler keeps its text: panes are not greyed for want of one.
        state.DoUpdate(pTarget, FALSE);
    }
    (void)bDisableIfNoHndler;
}

void CStatusBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    DrawBorders(&dc, client);
    HGDIOBJ oldFont = dc.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
    dc.SetBkMode(TRANSPARENT);
    ::SetTextColor(dc.m_hDC, ::GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& p = m_panes[i];
        CRect r;
        GetItemRect(i, &r);
        if (!(p.style & SBPS_NOBORDERS))
            dc.DrawEdge(&r, p.style & SBPS_POPOUT ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        if (p.style & SBPS_DISABLED)
            continue;
        CRect text = r;
        text.left += 2;
        text.right -= 2;
        dc.DrawText(p.text, p.text.GetLength(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(oldFont);
}

void CStatusBar::OnSize(UINT, int, int)
{
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    // The window's text is the first pane's.
    if (GetCount() > 0)
        SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam));
    Default();
    return TRUE;
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    CString text = GetPaneText(0);
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer || wParam == 0)
        return 0;
    int n = std::min(static_cast<int>(wParam) - 1, text.GetLength());
    memcpy(buffer, static_cast<LPCTSTR>(text), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM)
{
    return GetPaneText(0).GetLength();
}

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
    ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

// ---- the dialog bar ----

CDialogBar::CDialogBar() : m_sizeDefault(0, 0)
{
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
}

CDialogBar::~CDialogBar()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID)
{
    if (m_hWnd || !pParentWnd || !pParentWnd->m_hWnd)
        return FALSE;
    HINSTANCE resources = AfxGetResourceHandle();
    const void* data = nullptr;
    size_t size = 0;
    if (!win32::detail::FindDialogTemplate(resources, lpszTemplateName, data, size))
        return FALSE;
    m_dwStyle = nStyle & CBRS_ALL;
    afx::detail::HookWindowCreate(this);
    HWND hwnd = win32::detail::CreateDialogFromTemplate(resources, data, size, pParentWnd->m_hWnd, &BarDlgProc, 0);
    afx::detail::UnhookWindowCreate();
    if (!hwnd)
        return FALSE;
    // A bar lies inside its frame: a template of a window of its own cannot be one.
    if (!(::GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    ::SetWindowLongPtrA(hwnd, GWLP_ID, static_cast<LONG_PTR>(nID));
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    m_sizeDefault = CSize(r.right - r.left, r.bottom - r.top);
    if (auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd)) {
        m_pDockSite = frame;
        frame->AddControlBar(this);
    }
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    if (bStretch)
        return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
    return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CDialogBarCmdUI state;
    for (HWND child = ::FindWindowExA(m_hWnd, nullptr, nullptr, nullptr); child;
         child = ::FindWindowExA(m_hWnd, child, nullptr, nullptr)) {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(child)) & 0xFFFF;
        if (id == 0 || id == 0xFFFF)
            continue;  // labels and the like
        state.m_nID = id;
        state.m_pOther = CWnd::FromHandle(child);
        // Only buttons are greyed for want of a handler: a slider or an edit has its own use.
        BOOL button = (::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
        state.DoUpdate(pTarget, bDisableIfNoHndler && button);
    }
}

// ---- the small frame of a floating bar ----

BOOL CMiniDockFrameWnd::Create(CFrameWnd* pOwner, CControlBar* pBar, CPoint point)
{
    m_pBar = pBar;
    m_pOwnerFrame = pOwner;
    CString title;
    pBar->GetWindowText(title);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_TOOLWINDOW;
    CSize size = pBar->CalcLayoutFor(FloatingMode(pBar) | LM_COMMIT);
    RECT r{0, 0, size.cx, size.cy};
    ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    if (!CreateEx(exStyle, cls, title, style, point.x, point.y, r.right - r.left, r.bottom - r.top, pOwner->m_hWnd,
                  nullptr))
        return FALSE;
    pBar->m_pMiniFrame = this;
    ::SetParent(pBar->m_hWnd, m_hWnd);
    ::MoveWindow(pBar->m_hWnd, 0, 0, size.cx, size.cy, TRUE);
    if (pBar->GetStyle() & WS_VISIBLE)
        ShowWindow(SW_SHOWNOACTIVATE);
    return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout()
{
    if (!m_pBar || !m_hWnd)
        return;
    CSize size = m_pBar->CalcLayoutFor(FloatingMode(m_pBar) | LM_COMMIT);
    RECT r{0, 0, size.cx, size.cy};
    ::AdjustWindowRectEx(&r, GetStyle(), FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::MoveWindow(m_pBar->m_hWnd, 0, 0, size.cx, size.cy, TRUE);
}

void CMiniDockFrameWnd::OnClose()
{
    // The close box hides the bar; the frame goes only with its bar.
    if (m_pBar && m_pOwnerFrame)
        m_pOwnerFrame->ShowControlBar(m_pBar, FALSE, FALSE);
    else
        DestroyWindow();
}

void CMiniDockFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_pBar && m_pBar->m_hWnd && nType != SIZE_MINIMIZED)
        ::MoveWindow(m_pBar->m_hWnd, 0, 0, cx, cy, TRUE);
}

void CMiniDockFrameWnd::PostNcDestroy()
{
    if (m_pBar && m_pBar->m_pMiniFrame == this)
        m_pBar->m_pMiniFrame = nullptr;
    delete this;
}

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CWnd)
    ON_WM_CLOSE()
    ON_WM_SIZE()
END_MESSAGE_MAP()
