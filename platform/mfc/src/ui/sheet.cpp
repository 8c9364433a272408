// Property sheets: the sheet is a dialog made from a template built in memory, laid out when it
// starts from the largest page (tab control, then the row of buttons under it); a page is a
// child dialog made from its own template with the child style, in the tab control's display
// area, the first time it is shown.
#include <afxwin.h>
#include <afxx/sheet.h>

#include <win32x/dialogs.h>
#include <win32x/resources.h>
#include <win32x/windows.h>

#include "sheetres.h"

#include <algorithm>
#include <string>

// Runs a property sheet as a dialog whose template MakeWindow writes in memory. On WM_INITDIALOG
// the sheet's procedure calls Build, which creates the tabs and buttons, sizes the window and
// activates the start page. Activate makes a page's window when it is first needed and swaps it
// with the page shown before; m_active is the index of the page shown, or -1. A change by tab or
// by SetActivePage first asks the old page's OnKillActive, and OK and Apply go on from there to
// OnApply of the pages made so far. Sheet and pages point at each other, and whichever goes first
// undoes the link.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

namespace detail = win32::detail;

// The class library's own module, whose string table holds the buttons' texts.
const char kLibraryMark = 0;

// The module is found by the address of a constant that lies in it, so the texts come from the
// library's resources and not from the program's.
CString LibraryText(UINT id)
{
    std::string text;
    HINSTANCE module = afx::detail::ModuleStateOf(&kLibraryMark)->m_hCurrentInstanceHandle;
    detail::LoadModuleString(module, id, text);
    return CString(text.c_str());
}

// Margins and buttons in dialog units of the sheet's font.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

constexpr DWORD kSheetStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

bool LoadTemplate(HINSTANCE module, LPCTSTR name, detail::DialogTemplate& t)
{
    const void* data = nullptr;
    size_t size = 0;
    // A null name fails here, which is the case of a page made by the default constructor without
    // a template set later.
    if (!name || !detail::FindDialogTemplate(module, name, data, size))
        return false;
    return detail::ParseDialogTemplate(data, size, t);
}

// Relies on the page being attached to hWnd by the time WM_INITDIALOG arrives, which is why
// MakePage sets its hook before it creates the dialog.
INT_PTR CALLBACK PageDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* page = dynamic_cast<CPropertyPage*>(CWnd::FromHandlePermanent(hWnd));
    return page ? page->OnInitDialog() : TRUE;
}

}  // namespace

// Measuring, captions and creation all read a page's template through TemplateOf, so the size
// Build reserves comes from the same template that MakePage uses.
struct SheetAccess {
    static HINSTANCE ModuleOf(const CPropertyPage& page)
    {
        // A page with no module of its own uses the current resource module.
        return page.m_psp.hInstance ? page.m_psp.hInstance : AfxGetResourceHandle();
    }
    static bool TemplateOf(const CPropertyPage& page, detail::DialogTemplate& t)
    {
        return LoadTemplate(ModuleOf(page), page.m_psp.pszTemplate, t);
    }
    // The size of a page in pixels, from its template and font.
    static SIZE SizeOf(const CPropertyPage& page)
    {
        detail::DialogTemplate t;
        // A page whose template cannot be read counts as 0 by 0 and so leaves the largest size in
        // Build as it is.
        if (!TemplateOf(page, t))
            return SIZE{0, 0};
        // Dialog units depend on the font: a horizontal unit is a quarter of the base width, a
        // vertical one an eighth of the base height. With base units of 8 by 16 pixels, a template
        // of 200 by 100 units takes 400 by 200 pixels.
        RECT r = detail::DialogUnitsToPixels(RECT{0, 0, t.cx, t.cy}, detail::BaseUnitsOfTemplate(t));
        return SIZE{r.right, r.bottom};
    }
    static INT_PTR CALLBACK SheetDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
    {
        if (message != WM_INITDIALOG)
            return FALSE;
        auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(hWnd));
        if (!sheet)
            return TRUE;
        // The tabs, buttons and start page are in place before OnInitDialog runs, so an override
        // can use them. When Build fails the window is destroyed and OnInitDialog is not called.
        if (!sheet->Build()) {
            ::DestroyWindow(hWnd);
            return FALSE;
        }
        return sheet->OnInitDialog();
    }
};

// ---- CPropertyPage ----

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
ON_COMMAND(IDOK, OnCommandOK)
ON_COMMAND(IDCANCEL, OnCommandCancel)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage()
{
    Construct(static_cast<LPCTSTR>(nullptr), 0);
}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
{
    Construct(nIDTemplate, nIDCaption);
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption)
{
    Construct(lpszTemplateName, nIDCaption);
}

CPropertyPage::~CPropertyPage()
{
    // A page that goes before its sheet leaves it.
    if (m_pSheet) {
        auto& pages = m_pSheet->m_pages;
        pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
    }
}

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption)
{
    // The id travels as a pointer with a zero high part, which IS_INTRESOURCE recognises in the
    // other overload. Id 0 becomes a null name, that is, no template.
    Construct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption)
{
    m_psp = PROPSHEETPAGE{};
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags = PSP_HASHELP;
    m_psp.hInstance = AfxGetResourceHandle();
    if (IS_INTRESOURCE(lpszTemplateName)) {
        m_psp.pszTemplate = lpszTemplateName;
        m_lpszTemplateName = lpszTemplateName;
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    } else {
        // The name is copied, and both pointers then aim into m_strPageTemplate. Changing that
        // string afterwards would leave them dangling.
        m_strPageTemplate = lpszTemplateName;
        m_psp.pszTemplate = m_strPageTemplate;
        m_lpszTemplateName = m_strPageTemplate;
    }
    m_nIDCaption = nIDCaption;
    // When the string cannot be loaded yet, PSP_USETITLE stays clear and Caption tries the id
    // again when the tab needs its text.
    if (nIDCaption && m_strCaption.LoadString(nIDCaption)) {
        m_psp.pszTitle = m_strCaption;
        m_psp.dwFlags |= PSP_USETITLE;
    }
}

// Tries in turn the title set in m_psp, the string of m_nIDCaption and the caption in the page's
// template; with none of them the text is empty.
CString CPropertyPage::Caption() const
{
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return CString(IS_INTRESOURCE(m_psp.pszTitle) ? "" : m_psp.pszTitle);
    if (m_nIDCaption) {
        // A page made before the program's resources were there takes its caption now.
        CString s;
        if (s.LoadString(m_nIDCaption))
            return s;
    }
    win32::detail::DialogTemplate t;
    return SheetAccess::TemplateOf(*this, t) ? CString(t.caption.c_str()) : CString();
}

bool CPropertyPage::MakePage(CPropertySheet* sheet, const RECT& area)
{
    // A page's window is made once. Later calls succeed at once, so Activate can call this on each
    // change of page.
    if (m_hWnd)
        return true;
    HINSTANCE module = SheetAccess::ModuleOf(*this);
    win32::detail::DialogTemplate t;
    if (!SheetAccess::TemplateOf(*this, t))
        return false;
    // A page is a control of the sheet: no frame or caption of its own, shown by the sheet.
    t.style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_DISABLED | DS_MODALFRAME |
                 DS_CENTER | DS_ABSALIGN | DS_SYSMODAL);
    // DS_CONTROL makes the dialog behave as part of its parent dialog, so the keyboard moves
    // between the page's controls and the sheet's.
    t.style |= WS_CHILD | DS_CONTROL | WS_TABSTOP;
    t.exStyle &= ~(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST);
    // The place in the template does not matter, since SetWindowPos below puts the page into area,
    // in pixels.
    t.x = t.y = 0;
    std::vector<BYTE> bytes = win32::detail::WriteDialogTemplate(t);
    // Set before the dialog is created, because the page's OnInitDialog runs during creation and
    // may already call SetModified, which needs the sheet.
    m_pSheet = sheet;
    // The hook has to surround just this creation: it is set before the first message arrives and
    // taken off again even when no window was made.
    afx::detail::HookWindowCreate(this);
    HWND hwnd = win32::detail::CreateDialogFromTemplate(module, bytes.data(), bytes.size(), sheet->m_hWnd,
                                                        &PageDlgProc, reinterpret_cast<LPARAM>(&m_psp), false);
    afx::detail::UnhookWindowCreate();
    if (!hwnd)
        return false;
    // After the tab control in the sheet's order, so that Tab goes from the tabs into the page.
    ::SetWindowPos(hwnd, sheet->m_tab.m_hWnd, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOACTIVATE);
    return true;
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    // The flag is kept even while the page has no sheet. Within a running sheet it decides,
    // together with the other pages' flags, whether Apply is enabled.
    m_bModified = bChanged;
    if (m_pSheet)
        m_pSheet->UpdateApply();
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // UpdateData(TRUE) copies the controls into the members and returns FALSE when validation
    // fails, which keeps the user on this page.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    // ApplyAll calls OnApply for both OK and Apply, so OnOK runs for either button. An override
    // that does not call this one has to clear m_bModified itself, or Apply stays enabled.
    OnOK();
    m_bModified = FALSE;
    return TRUE;
}

void CPropertyPage::OnOK() { }

void CPropertyPage::OnCancel() { }

BOOL CPropertyPage::PreTranslateMessage(MSG*)
{
    // The page leaves its keys alone so that they reach the sheet's PreTranslateMessage.
    // IsDialogMessage then works on the whole sheet, and Tab can leave the page for the buttons.
    return FALSE;
}

// Enter or Esc that reached the page itself belongs to the sheet.
void CPropertyPage::OnCommandOK()
{
    // Sent in the form of a button click, so the sheet's OnCommand treats it like its own OK
    // button.
    if (CWnd* sheet = GetParent())
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void CPropertyPage::OnCommandCancel()
{
    if (CWnd* sheet = GetParent())
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// ---- CPropertySheet ----

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet()
{
    Construct(static_cast<LPCTSTR>(nullptr));
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    // The pages are not deleted, since they belong to whoever made them. Clearing m_pSheet keeps a
    // page that lives longer from reaching into the sheet in its destructor.
    for (CPropertyPage* p : m_pages)
        p->m_pSheet = nullptr;
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    CString caption;
    caption.LoadString(nIDCaption);
    Construct(static_cast<LPCTSTR>(caption), pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_psh = PROPSHEETHEADER{};
    m_psh.dwSize = sizeof m_psh;
    m_psh.dwFlags = PSH_PROPSHEETPAGE | PSH_HASHELP;
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
    m_bModeless = FALSE;
    m_strCaption = pszCaption ? pszCaption : "";
    // Points into m_strCaption, so the two must change together, as they do in SetTitle.
    m_psh.pszCaption = m_strCaption;
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage)
        return;
    // The sheet keeps the pointer without owning the page, which therefore has to live as long as
    // it is shown.
    m_pages.push_back(pPage);
    pPage->m_pSheet = this;
    // On a running sheet the tab appears at once, at the end and without an icon; the page's
    // window is still made when it is first activated.
    if (m_tab.m_hWnd) {
        int image = -1;
        m_tab.InsertItem(static_cast<int>(m_pages.size()) - 1, pPage->Caption(), image);
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    int i = GetPageIndex(pPage);
    if (i >= 0)
        RemovePage(i);
}

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
    if (m_hWnd && nPage == m_active && GetPageCount() > 1) {
        // Another page is shown first; the one going is not asked.
        Activate(nPage + 1 < GetPageCount() ? nPage + 1 : nPage - 1);
    }
    if (page->m_hWnd)
        ::DestroyWindow(page->m_hWnd);
    page->m_pSheet = nullptr;
    m_pages.erase(m_pages.begin() + nPage);
    if (m_tab.m_hWnd)
        m_tab.DeleteItem(nPage);
    // Indices after the removed page move down by one. Take three pages with 1 active and 1
    // removed: Activate(2) has made m_active 2, which is above 1 and becomes 1, the new place of
    // the same page. If 2, the last, is removed while active, Activate(1) has run and m_active
    // stays 1. It ends as -1 when no other page could be shown.
    if (m_active == nPage)
        m_active = -1;
    else if (m_active > nPage)
        --m_active;
    if (m_tab.m_hWnd && m_active >= 0)
        m_tab.SetCurSel(m_active);
    // Until there is a window, nStartPage is the choice of page. With three pages and a start of
    // 2, removing one leaves two, and the start goes back to 0.
    if (!m_hWnd && m_psh.nStartPage > 0 && static_cast<int>(m_psh.nStartPage) >= GetPageCount())
        m_psh.nStartPage = 0;
    UpdateApply();
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

// With a window this is the page shown, or -1. Without one it is the page the sheet would start
// with, and a start beyond the last page counts as 0, the same choice Build makes.
int CPropertySheet::GetActiveIndex() const
{
    if (m_hWnd)
        return m_active;
    return static_cast<int>(m_psh.nStartPage) < GetPageCount() ? static_cast<int>(m_psh.nStartPage) : 0;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    // Before the window exists the call just records where to start; pages have no controls yet
    // that could object.
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    // Choosing the page already shown does nothing, so it is not validated by OnKillActive either.
    if (nPage == m_active)
        return TRUE;
    CPropertyPage* current = GetPage(m_active);
    if (current && current->m_hWnd && !current->OnKillActive())
        return FALSE;
    return Activate(nPage);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    return SetActivePage(GetPageIndex(pPage));
}

CTabCtrl* CPropertySheet::GetTabControl() const
{
    // Null until Build has created the control, so callers have to run after that, for instance in
    // OnInitDialog.
    return m_tab.m_hWnd ? const_cast<CTabCtrl*>(&m_tab) : nullptr;
}

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT)
{
    m_strCaption = lpszText ? lpszText : "";
    m_psh.pszCaption = m_strCaption;
    if (m_hWnd)
        ::SetWindowTextA(m_hWnd, m_strCaption);
}

void CPropertySheet::SetTitle(UINT nIDText, UINT nStyle)
{
    CString s;
    s.LoadString(nIDText);
    SetTitle(s, nStyle);
}

RECT CPropertySheet::PageArea() const
{
    RECT r{};
    if (!m_tab.m_hWnd)
        return r;
    ::GetWindowRect(m_tab.m_hWnd, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ::ScreenToClient(m_hWnd, &tl);
    ::ScreenToClient(m_hWnd, &br);
    // In client coordinates of the sheet, as SetWindowPos needs for a child. TCM_ADJUSTRECT with
    // FALSE then cuts the control's rectangle down to the part below and inside the tabs.
    r = RECT{tl.x, tl.y, br.x, br.y};
    ::SendMessageA(m_tab.m_hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

// Shows a page without asking the old one; a caller that needs its consent gets it from
// OnKillActive first. When the page's window cannot be made, the result is false and both m_active
// and the page on screen stay as they were.
bool CPropertySheet::Activate(int nPage)
{
    CPropertyPage* page = GetPage(nPage);
    if (!page || !page->MakePage(this, PageArea()))
        return false;
    CPropertyPage* before = GetPage(m_active);
    // Set before OnSetActive, so that a handler asking for the active page gets the new one.
    m_active = nPage;
    // TCM_SETCURSEL sends no selection notifications, so this does not come back through OnNotify.
    if (m_tab.GetCurSel() != nPage)
        m_tab.SetCurSel(nPage);
    page->OnSetActive();
    // OnSetActive may have closed the sheet, and then there is nothing left to show or hide.
    if (!::IsWindow(m_hWnd))
        return true;
    if (before && before != page && before->m_hWnd)
        ::ShowWindow(before->m_hWnd, SW_HIDE);
    if (page->m_hWnd)
        ::ShowWindow(page->m_hWnd, SW_SHOW);
    if (HWND help = ::GetDlgItem(m_hWnd, IDHELP))
        ::EnableWindow(help, (page->m_psp.dwFlags & PSP_HASHELP) != 0);
    return true;
}

// Apply is enabled as long as one page has its modified flag set. A sheet made with PSH_NOAPPLYNOW
// has no such button, and the call does nothing.
void CPropertySheet::UpdateApply()
{
    if (!m_hWnd)
        return;
    HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW);
    if (!apply)
        return;
    bool changed = std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return p->m_bModified; });
    ::EnableWindow(apply, changed);
}

bool CPropertySheet::Build()
{
    HWND sheet = m_hWnd;
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(sheet, WM_GETFONT, 0, 0));
    // MapDialogRect goes by the sheet's own font, so margins and buttons grow with it.
    auto units = [&](int x, int y) {
        RECT r{0, 0, x, y};
        ::MapDialogRect(sheet, &r);
        return SIZE{r.right, r.bottom};
    };
    SIZE margin = units(kMargin, kMargin);
    SIZE button = units(kButtonWidth, kButtonHeight);
    SIZE gap = units(kButtonGap, kButtonGap);

    // The tabs, with the pages' icons from their modules.
    if (!m_tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), this,
                      AFX_IDC_TAB_CONTROL))
        return false;
    ::SendMessageA(m_tab.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Runs parallel to m_pages; -1 stands for a tab without an icon.
    std::vector<int> images(m_pages.size(), -1);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const PROPSHEETPAGE& psp = m_pages[i]->m_psp;
        HICON icon = nullptr;
        if (psp.dwFlags & PSP_USEHICON)
            icon = psp.hIcon;
        else if ((psp.dwFlags & PSP_USEICONID) && psp.pszIcon)
            icon = ::LoadIconA(SheetAccess::ModuleOf(*m_pages[i]), psp.pszIcon);
        if (!icon)
            continue;
        // The image list is made when the first icon turns up. If that fails, the tab goes without
        // an icon and the sheet is still built.
        if (!m_icons.m_hImageList && !m_icons.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4))
            continue;
        images[i] = m_icons.Add(icon);
    }
    if (m_icons.m_hImageList)
        m_tab.SetImageList(&m_icons);
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_tab.InsertItem(static_cast<int>(i), m_pages[i]->Caption(), images[i]);

    // The display area holds the largest page.
    SIZE largest{0, 0};
    for (CPropertyPage* page : m_pages) {
        SIZE s = SheetAccess::SizeOf(*page);
        largest.cx = std::max(largest.cx, s.cx);
        largest.cy = std::max(largest.cy, s.cy);
    }
    // TCM_ADJUSTRECT with TRUE goes from the display area out to the control's rectangle, whose
    // left and top become negative. If 0 to 300 grows to -4 to 304 and the margin is 11, the shift
    // is 15 and the control runs from 11 to 319.
    RECT tab{0, 0, largest.cx, largest.cy};
    ::SendMessageA(m_tab.m_hWnd, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tab));
    ::OffsetRect(&tab, margin.cx - tab.left, margin.cy - tab.top);
    ::MoveWindow(m_tab.m_hWnd, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top, FALSE);

    // The buttons, right-aligned under the tabs: OK, Cancel, Apply, Help.
    bool help = (m_psh.dwFlags & PSH_HASHELP) != 0 ||
                std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return (p->m_psp.dwFlags & PSP_HASHELP) != 0; });
    struct Button {
        int id;
        UINT text;
    };
    std::vector<Button> buttons{{IDOK, AFX_IDS_SHEET_OK}, {IDCANCEL, AFX_IDS_SHEET_CANCEL}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
        buttons.push_back({ID_APPLY_NOW, AFX_IDS_SHEET_APPLY});
    if (help)
        buttons.push_back({IDHELP, AFX_IDS_SHEET_HELP});
    int n = static_cast<int>(buttons.size());
    int top = tab.bottom + margin.cy;
    // The row ends at the right edge of the tabs. With tab.right 400, four buttons of 75 and gaps
    // of 6, x starts at 400 - 300 - 18 = 82; the buttons stand at 82, 163, 244 and 325, and the
    // last one ends at 400.
    int x = tab.right - n * button.cx - (n - 1) * gap.cx;
    for (const Button& b : buttons) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Nothing has changed yet. The button exists before the start page is activated, so a
        // SetModified in that page's OnInitDialog can already enable it.
        if (b.id == ID_APPLY_NOW)
            style |= WS_DISABLED;
        HWND h = ::CreateWindowExA(0, "Button", LibraryText(b.text), style, x, top, button.cx, button.cy, sheet,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(b.id)), AfxGetInstanceHandle(),
                                   nullptr);
        if (!h)
            return false;
        ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        x += button.cx + gap.cx;
    }
    ::SendMessageA(sheet, DM_SETDEFID, IDOK, 0);

    // The sheet's client area holds it all.
    RECT client{0, 0, tab.right + margin.cx, top + button.cy + margin.cy};
    DWORD style = static_cast<DWORD>(::GetWindowLongA(sheet, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(sheet, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&client, style, FALSE, exStyle);
    ::SetWindowPos(sheet, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();

    // A sheet without pages is still a valid window, with m_active left at -1.
    if (m_pages.empty())
        return true;
    int start = static_cast<int>(m_psh.nStartPage) < GetPageCount() ? static_cast<int>(m_psh.nStartPage) : 0;
    m_active = -1;
    return Activate(start);
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}

HWND CPropertySheet::MakeWindow(CWnd* parent, DWORD style, DWORD exStyle, bool modal)
{
    // A sheet has one window at a time; DoModal reports the refusal as -1 and Create as FALSE.
    if (m_hWnd)
        return nullptr;
    // The sheet's font is the first page's, so that its buttons measure like the pages' controls.
    win32::detail::DialogTemplate t;
    if (!m_pages.empty()) {
        win32::detail::DialogTemplate page;
        if (SheetAccess::TemplateOf(*m_pages.front(), page) && page.hasFont) {
            t.hasFont = true;
            t.pointSize = page.pointSize;
            t.weight = page.weight;
            t.italic = page.italic;
            t.charset = page.charset;
            t.face = page.face;
        }
    }
    if (!t.hasFont) {
        t.hasFont = true;
        t.pointSize = 8;
        t.face = "MS Sans Serif";
    }
    // Left out of the template so that the window does not show before Build has laid it out; a
    // modeless sheet is shown at the end, if its style asked for that.
    t.style = style & ~WS_VISIBLE;
    t.exStyle = exStyle | WS_EX_CONTROLPARENT;
    t.caption = static_cast<LPCTSTR>(m_strCaption);
    std::vector<BYTE> bytes = win32::detail::WriteDialogTemplate(t);
    m_active = -1;
    // SheetDlgProc looks the sheet up by its handle during creation, so the hook has to be in
    // place before the dialog is made.
    afx::detail::HookWindowCreate(this);
    HWND hwnd = win32::detail::CreateDialogFromTemplate(AfxGetResourceHandle(), bytes.data(), bytes.size(),
                                                        parent ? parent->GetSafeHwnd() : nullptr,
                                                        &SheetAccess::SheetDlgProc, 0, modal);
    afx::detail::UnhookWindowCreate();
    if (hwnd && (style & WS_VISIBLE) && !modal)
        ::ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

INT_PTR CPropertySheet::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = main->GetSafeHwnd();
    if (!owner)
        owner = ::GetActiveWindow();
    // An owner has to be a top-level window, and the parent given may be a child, such as a view.
    if (owner)
        owner = win32::detail::TopLevelWindowOf(owner);
    m_bModeless = FALSE;
    HWND hwnd = MakeWindow(owner ? CWnd::FromHandle(owner) : nullptr, kSheetStyle, 0, true);
    if (!hwnd)
        return -1;
    // Each message is offered to the objects from its target window up to the sheet, which is how
    // the sheet's PreTranslateMessage gets to see the keys.
    INT_PTR result = win32::detail::RunModalDialog(
        hwnd, [hwnd](MSG& m) { return CWnd::WalkPreTranslateTree(hwnd, &m) != FALSE; });
    // The window is gone and no page is shown. The next DoModal starts from nStartPage again.
    m_active = -1;
    return result;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    // A style of -1 asks for the usual sheet style, shown at once.
    if (dwStyle == static_cast<DWORD>(-1))
        dwStyle = kSheetStyle | WS_VISIBLE;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    m_bModeless = TRUE;
    return MakeWindow(m_pParentWnd, dwStyle, dwExStyle, false) != nullptr;
}

void CPropertySheet::EndDialog(int nEndID)
{
    if (!m_hWnd)
        return;
    // ::EndDialog ends a modal loop, which a modeless sheet does not have, so that one is
    // destroyed and nEndID goes unused.
    if (m_bModeless)
        DestroyWindow();
    else
        ::EndDialog(m_hWnd, nEndID);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || !pMsg)
        return FALSE;
    bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                 (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    // Only keyboard and mouse messages are offered to IsDialogMessage; others go their normal way.
    return input && ::IsDialogMessageA(m_hWnd, pMsg);
}

bool CPropertySheet::ApplyAll()
{
    HWND self = m_hWnd;
    // The pages made so far, in their order; the list may change under a page's handler.
    std::vector<CPropertyPage*> made;
    for (CPropertyPage* p : m_pages)
        if (p->m_hWnd)
            made.push_back(p);
    for (CPropertyPage* p : made) {
        // A page may have been removed by the handler of an earlier one. GetPageIndex compares the
        // pointer without following it, so this also holds for a page already deleted.
        if (GetPageIndex(p) < 0)
            continue;
        // The first page that refuses stops the round and is brought to the front; pages before it
        // stay applied.
        if (!p->OnApply()) {
            if (::IsWindow(self))
                SetActivePage(p);
            return false;
        }
        // The remembered handle is asked, since a handler may have closed the sheet; the remaining
        // pages are then left out.
        if (!::IsWindow(self))
            return false;
    }
    UpdateApply();
    return true;
}

// The page shown has to pass its own check before any page is applied, and a refusal at either
// stage leaves the sheet open.
void CPropertySheet::PressOK()
{
    CPropertyPage* current = GetPage(m_active);
    if (current && current->m_hWnd && !current->OnKillActive())
        return;
    if (ApplyAll() && ::IsWindow(m_hWnd))
        EndDialog(IDOK);
}

void CPropertySheet::PressApply()
{
    CPropertyPage* current = GetPage(m_active);
    if (current && current->m_hWnd && !current->OnKillActive())
        return;
    ApplyAll();
}

void CPropertySheet::PressCancel()
{
    HWND self = m_hWnd;
    std::vector<CPropertyPage*> made;
    for (CPropertyPage* p : m_pages)
        if (p->m_hWnd)
            made.push_back(p);
    // Unlike OK, this asks for no consent: each page made so far hears OnCancel, and the sheet
    // closes unless a handler has closed it already.
    for (CPropertyPage* p : made) {
        if (GetPageIndex(p) < 0)
            continue;
        p->OnCancel();
        if (!::IsWindow(self))
            return;
    }
    EndDialog(IDCANCEL);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, so the IDOK and IDCANCEL commands that IsDialogMessage produces for Enter
    // and Esc come in here together with real clicks.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDOK:
            PressOK();
            return TRUE;
        case IDCANCEL:
            PressCancel();
            return TRUE;
        case ID_APPLY_NOW:
            PressApply();
            return TRUE;
        case IDHELP:
            return TRUE;  // no help file is shown
        default:
            break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm && m_tab.m_hWnd && nm->hwndFrom == m_tab.m_hWnd) {
        // TRUE in *pResult holds the tab where it is, so a page that fails its check in
        // OnKillActive stays selected.
        if (nm->code == TCN_SELCHANGING) {
            CPropertyPage* current = GetPage(m_active);
            *pResult = current && current->m_hWnd && !current->OnKillActive();
            return TRUE;
        }
        if (nm->code == TCN_SELCHANGE) {
            // The control has already moved to the new tab. If that page cannot be made, the
            // selection goes back to the page still on screen.
            int sel = m_tab.GetCurSel();
            if (!Activate(sel) && m_active >= 0)
                m_tab.SetCurSel(m_active);
            *pResult = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}
