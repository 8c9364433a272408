// CDialog over the layer's dialog manager, dialog data exchange, the control classes and
// AfxMessageBox.
#include <afxwin.h>
#include <afxx/dlg.h>

#include "framework.h"

#include <win32x/dialogs.h>
#include <win32x/windows.h>

#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

// Runs dialogs made from templates and moves data between their controls and program variables.
// Create and DoModal both go through MakeWindow; WM_INITDIALOG then reaches OnInitDialog, which
// loads the controls with UpdateData(FALSE), and OnOK stores them with UpdateData(TRUE).
// UpdateData passes a CDataExchange to DoDataExchange, where the DDX and DDV functions share its
// direction flag and last control. A refused value shows a message, returns the focus to that
// control and throws, which UpdateData turns into FALSE so that the dialog stays open.
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {

// The dialog procedure of the class library's dialogs: WM_INITDIALOG goes to the object's
// OnInitDialog; everything else the message maps and DefDlgProc take.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    // The result of OnInitDialog goes back to the dialog manager: TRUE lets it set the initial
    // focus, FALSE means the dialog has set it.
    return dlg ? dlg->OnInitDialog() : TRUE;
}

// The class library's own module, whose string table holds its prompts.
const char kLibraryMark = 0;

HINSTANCE LibraryModule()
{
    // The address of the mark, not its value, tells which module this code belongs to.
    return afx::detail::ModuleStateOf(&kLibraryMark)->m_hCurrentInstanceHandle;
}

// A prompt of the program's (current module's) table, else the class library's.
CString Prompt(UINT nID)
{
    CString s;
    // The program's table is asked first, so a program can replace a library prompt by defining
    // the same ID. If neither table has it, the result is an empty string.
    if (!s.LoadString(nID)) {
        std::string text;
        if (win32::detail::LoadModuleString(LibraryModule(), nID, text))
            s = text.c_str();
    }
    return s;
}

HWND OwnerForBox()
{
    // The active window comes first here, so that a box raised from a dialog belongs to that
    // dialog and not to the main window.
    HWND owner = ::GetActiveWindow();
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = main->GetSafeHwnd();
    return owner;
}

}  // namespace

namespace afx::detail {
CString LibraryPrompt(UINT nID)
{
    return Prompt(nID);
}
}  // namespace afx::detail

// ---- CDialog ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(nullptr) { }

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(pParentWnd)
{
    // A resource ID is a small number inside the pointer and is kept as it is, also serving as the
    // help ID. A real name is copied into m_strTemplateName, so the caller's string need not live
    // on.
    if (IS_INTRESOURCE(lpszTemplateName)) {
        m_lpszTemplateName = lpszTemplateName;
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    } else if (lpszTemplateName) {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    // By now the derived parts of the object are gone, so messages sent during this destruction
    // cannot reach a derived class's overrides.
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

// Shared by Create and DoModal. Returns null when the object already has a window, has no template
// name, or the template is not found.
HWND CDialog::MakeWindow(CWnd* pParentWnd, bool modal)
{
    if (m_hWnd || !m_lpszTemplateName)
        return nullptr;
    HINSTANCE resources = AfxGetResourceHandle();
    const void* data = nullptr;
    size_t size = 0;
    if (!win32::detail::FindDialogTemplate(resources, m_lpszTemplateName, data, size))
        return nullptr;
    HWND parent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    // The hook ties the new window to this object during creation, so that AfxDlgProc can find it
    // when WM_INITDIALOG arrives. It is removed right after the call, even a failed one, so that
    // no later window is taken for this dialog.
    afx::detail::HookWindowCreate(this);
    HWND hwnd = win32::detail::CreateDialogFromTemplate(resources, data, size, parent, &AfxDlgProc, 0, modal);
    afx::detail::UnhookWindowCreate();
    return hwnd;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    // Compares pointers, not text. Passing the stored name again therefore skips the copy of the
    // string onto itself.
    if (lpszTemplateName != m_lpszTemplateName) {
        if (IS_INTRESOURCE(lpszTemplateName)) {
            m_lpszTemplateName = lpszTemplateName;
        } else {
            m_strTemplateName = lpszTemplateName;
            m_lpszTemplateName = m_strTemplateName;
        }
    }
    // A null parent keeps the one given to the constructor.
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return MakeWindow(m_pParentWnd, false) != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDHelp = nIDTemplate;
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

INT_PTR CDialog::DoModal()
{
    // The owner: the parent given, else the main window, else the active window; a top-level one.
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = main->GetSafeHwnd();
    if (!owner)
        owner = ::GetActiveWindow();
    if (owner)
        owner = win32::detail::TopLevelWindowOf(owner);
    CWnd* parent = owner ? CWnd::FromHandle(owner) : nullptr;
    HWND hwnd = MakeWindow(parent, true);
    // -1 means that no dialog was shown, which sets it apart from the IDOK and IDCANCEL results.
    if (!hwnd)
        return -1;
    // Each message passes the PreTranslateMessage chain from its window up to the dialog (the
    // dialog's own runs IsDialogMessage) before it is dispatched.
    return win32::detail::RunModalDialog(
        hwnd, [hwnd](MSG& m) { return CWnd::WalkPreTranslateTree(hwnd, &m) != FALSE; });
}

void CDialog::EndDialog(int nResult)
{
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // UpdateData has already told the user and moved the focus, so returning is enough to keep the
    // dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || !pMsg)
        return FALSE;
    // Only keyboard and mouse messages are offered to IsDialogMessage. A TRUE result means that it
    // has handled the message, which must then not be dispatched again.
    bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
        (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    if (!input)
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

// With lParam TRUE, wParam is a window handle; with 0, as in the two methods above, it is a
// direction, 0 for next and 1 for previous.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}

void CDialog::SetDefID(UINT nID)
{
    ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0);
}

DWORD CDialog::GetDefID() const
{
    // DM_GETDEFID answers with the ID in the low word and DC_HASDEFID in the high word, so callers
    // must take the low word to get the ID.
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    ::MapDialogRect(m_hWnd, lpRect);
}

// ---- data exchange ----

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    // The exchange runs in the order of the DoDataExchange calls and stops at the first refusal:
    // variables stored before it keep their new values. Exceptions other than CUserException pass
    // through to the caller.
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) { }

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(nullptr), m_bEditLastControl(FALSE)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    // Remembered for Fail, which sends the user back to the control prepared last.
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return h;
}

// Does not return: it throws in either direction, and moves the focus only when saving. In an edit
// control the whole text is selected, so that typing replaces it.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
        HWND dlg = m_pDlgWnd->GetSafeHwnd();
        ::SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), TRUE);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

std::string TextOf(HWND h)
{
    int n = ::GetWindowTextLengthA(h);
    std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    ::GetWindowTextA(h, s.data(), n + 1);
    // The length reported beforehand may exceed the text actually copied, so the string is cut at
    // its first NUL.
    s.resize(std::strlen(s.c_str()));
    return s;
}

// A whole decimal number with spaces around it; false for anything else or out of range.
bool ParseSigned(const std::string& text, long long lo, long long hi, long long& out)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p || errno)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything left after the number refuses it: " -12 " gives -12, "12x" fails. With the int
    // limits 2147483648 is read without error but fails against hi.
    if (*end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool ParseUnsigned(const std::string& text, unsigned long long hi, unsigned long long& out)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    // A plus sign is refused here too, although ParseSigned accepts "+5". The check also
    // guarantees a digit, so an empty result needs no test later.
    if (*p < '0' || *p > '9')
        return false;  // no sign: "-1" is no positive number
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(p, &end, 10);
    if (errno)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end || v > hi)
        return false;
    out = v;
    return true;
}

// Does not return, because Fail throws. The callers rely on this: the assignment after a refusal
// is not reached and the variable keeps its old value.
void Refuse(CDataExchange* pDX, UINT prompt)
{
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

template <class T> void TextSigned(CDataExchange* pDX, int nIDC, T& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        // The limits are those of int for long as well; the two have the same size on Windows.
        if (!ParseSigned(TextOf(h), INT_MIN, INT_MAX, v))
            Refuse(pDX, AFX_IDP_PARSE_INT);
        value = static_cast<T>(v);
    } else {
        ::SetWindowTextA(h, std::to_string(static_cast<long long>(value)).c_str());
    }
}

template <class T> void TextUnsigned(CDataExchange* pDX, int nIDC, T& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        unsigned long long v = 0;
        if (!ParseUnsigned(TextOf(h), UINT_MAX, v))
            Refuse(pDX, AFX_IDP_PARSE_UINT);
        value = static_cast<T>(v);
    } else {
        ::SetWindowTextA(h, std::to_string(static_cast<unsigned long long>(value)).c_str());
    }
}

}  // namespace

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    TextSigned(pDX, nIDC, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    TextSigned(pDX, nIDC, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    TextUnsigned(pDX, nIDC, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    // Any text is accepted, so this overload refuses nothing by itself.
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = TextOf(h).c_str();
    else
        ::SetWindowTextA(h, value);
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    // The value is the button's state: 0 for unchecked, 1 for checked, 2 for the undetermined
    // state of a three-state box.
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND first = pDX->PrepareCtrl(nIDC);
    HWND dlg = pDX->m_pDlgWnd->GetSafeHwnd();
    if (!first)
        return;
    // -1 stays when no button of the group is checked. When loading, -1 matches no index and so
    // clears them all.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The radio buttons from nIDC to the next control that starts a group.
    int index = 0;
    HWND h = first;
    // Follows the siblings in window order, looking at no more than 256 of them. The first button
    // normally carries WS_GROUP itself and is therefore exempt from the test that ends the group.
    for (int guard = 0; h && guard < 256; ++guard) {
        if (h != first && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP))
            break;
        if (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED && value == -1)
                    value = index;
            } else {
                ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            // Only radio buttons are counted: for a radio button, a label and another radio button
            // the indexes are 0 and 1.
            ++index;
        }
        h = ::FindWindowExA(dlg, h, nullptr, nullptr);
    }
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // The first exchange, normally the one from OnInitDialog, attaches the object to its control;
    // later exchanges in either direction find it attached and do nothing.
    if (rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h || !rControl.SubclassWindow(h))
        AfxThrowUserException();  // a control the template does not have: a fault of the program
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    // -1 means no selection both ways: CB_GETCURSEL returns it, and CB_SETCURSEL with -1 clears
    // the selection. DDX_LBIndex does the same for a single-selection list box.
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(h, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Call it right after the DDX function for the same value, since Fail returns the focus to the
// control prepared last. That function has already stored the value, so an out-of-range number
// remains in the variable.
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    std::string lo = std::to_string(minVal), hi = std::to_string(maxVal);
    CString format = Prompt(AFX_IDP_PARSE_INT_RANGE);
    // %1 and %2 are the limits.
    std::string out, f = static_cast<LPCTSTR>(format);
    for (size_t i = 0; i < f.size(); ++i) {
        // For limits 1 and 10, "%1 to %2" becomes "1 to 10". One pass copies everything else,
        // including a lone percent sign, and inserted numbers are not scanned again.
        if (f[i] == '%' && i + 1 < f.size() && (f[i + 1] == '1' || f[i + 1] == '2')) {
            out += f[i + 1] == '1' ? lo : hi;
            ++i;
        } else {
            out += f[i];
        }
    }
    AfxMessageBox(out.c_str(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

// ---- AfxMessageBox ----

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    if (!(nType & MB_ICONMASK)) {
        // As the class library does: a question box asks, an OK box tells.
        UINT type = nType & MB_TYPEMASK;
        // Other button sets, such as MB_RETRYCANCEL, get no icon. An icon chosen by the caller is
        // left alone.
        nType |= (type == MB_OKCANCEL || type == MB_YESNO || type == MB_YESNOCANCEL) ? MB_ICONQUESTION
            : type == MB_OK                                                          ? MB_ICONEXCLAMATION
                                                                                     : 0;
    }
    return ::MessageBoxA(OwnerForBox(), lpszText ? lpszText : "", AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text = Prompt(nIDPrompt);
    // Without a help ID of its own, given as -1, the box uses the prompt's ID.
    return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

// ---- the controls ----

namespace {

// Turns the rectangle's edges into position and size: left 10, top 20, right 110, bottom 45 makes
// a control 100 wide and 25 high at (10, 20). For a child window the menu argument carries the
// control ID.
BOOL MakeControl(CWnd* self, LPCTSTR cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return self->CreateEx(0, cls, text, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr,
        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)));
}

}  // namespace

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return MakeControl(this, "Static", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return MakeControl(this, "Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return MakeControl(this, "Edit", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const
{
    // The size word takes two bytes of the buffer itself, so a smaller buffer cannot be used.
    // EM_GETLINE adds no terminating NUL; callers must go by the returned count.
    if (!lpszBuffer || nMaxLength < 2)
        return 0;
    // EM_GETLINE takes the buffer's size in its first 16 bits.
    *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
    return static_cast<int>(
        ::SendMessageA(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return MakeControl(this, "ListBox", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    int n = GetTextLen(nIndex);
    // A negative length is the control's error answer, as for an index out of range; the string is
    // then emptied rather than left with old text.
    if (n < 0) {
        rString.Empty();
        return;
    }
    std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
    GetText(nIndex, buf.data());
    rString = buf.data();
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return MakeControl(this, "ComboBox", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    int n = GetLBTextLen(nIndex);
    if (n < 0) {
        rString.Empty();
        return;
    }
    // The length excludes the terminating NUL, hence the extra byte.
    std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
    GetLBText(nIndex, buf.data());
    rString = buf.data();
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return MakeControl(this, "ScrollBar", nullptr, dwStyle, rect, pParentWnd, nID);
}
