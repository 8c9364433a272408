// The clip information sheet and its pages.
#include "FilePropertySheet.h"

#include "FileSheetRes.h"

#include <cstdlib>
#include <cstring>

namespace {

// An id without a string gives an empty text, because a failed load leaves s as it was
// constructed.
CString LoadText(UINT nID)
{
    CString s;
    s.LoadString(nID);
    return s;
}

// Drive and folder, and name with extension, of a path.
void SplitPath(LPCTSTR lpszPath, CString& location, CString& name)
{
    // A null path is split as an empty one and gives two empty texts. The folder keeps its closing
    // backslash: "C:\Tapes\a.avi" becomes "C:\Tapes\" and "a.avi".
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, fname[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    _splitpath(lpszPath ? lpszPath : "", drive, dir, fname, ext);
    location = CString(drive) + dir;
    name = CString(fname) + ext;
}

// Label and edit of a row greyed (still shown) while its text is empty.
void GreyEmptyRow(CWnd* page, int nLabel, int nEdit, const CString& text)
{
    // This only disables and never enables again, so the text has to be final when the page's
    // window is created.
    if (!text.IsEmpty())
        return;
    if (CWnd* w = page->GetDlgItem(nLabel))
        w->EnableWindow(FALSE);
    if (CWnd* w = page->GetDlgItem(nEdit))
        w->EnableWindow(FALSE);
}

}  // namespace

// The branch follows the number of decimal digits, so that each step up adds one group of three,
// while the rounded figure is divided by powers of 1024. 1,234,567 bytes takes the MB branch:
// 1234567 / 1048576 is about 1.18, and the groups are 1, 234 and 567.
CString FormatFileSize(LONGLONG nSize)
{
    const double size = static_cast<double>(nSize);
    CString s;
    if (nSize < 1000) {
        // A negative size is shown as 0. The cast is needed because a variadic call does not
        // convert a 64-bit argument to the width the format reads.
        s.Format(LoadText(IDS_SIZE_BYTES), static_cast<unsigned>(nSize < 0 ? 0 : nSize));
    } else if (nSize < 1000000LL) {
        // All the figures are passed as double, so the string table's placeholders must be
        // floating-point ones in this order; an integer placeholder would misread the arguments.
        // The same holds for MB and GB.
        s.Format(LoadText(IDS_SIZE_KB), size / 1024.0, static_cast<double>(nSize / 1000),
                 static_cast<double>(nSize % 1000));
    } else if (nSize < 1000000000LL) {
        s.Format(LoadText(IDS_SIZE_MB), size / 1048576.0, static_cast<double>(nSize / 1000000),
                 static_cast<double>(nSize % 1000000 / 1000), static_cast<double>(nSize % 1000));
    } else if (nSize < 1000000000000LL) {
        s.Format(LoadText(IDS_SIZE_GB), size / 1073741824.0, static_cast<double>(nSize / 1000000000),
                 static_cast<double>(nSize % 1000000000 / 1000000), static_cast<double>(nSize % 1000000 / 1000),
                 static_cast<double>(nSize % 1000));
    } else {
        // 2,000,000,000,000 bytes gives 1953125000 KB, written "1.953125e+09KB".
        s.Format("%eKB", size / 1024.0);
    }
    return s;
}

CString FormatFileTime(const FILETIME& time)
{
    // CTime keeps the UTC instant; Format gives it in local time.
    return CTime(time).Format(LoadText(IDS_FILE_TIME));
}

CString GetAudioFormatText(UINT nRate, UINT nBits)
{
    switch (nRate) {
    // Only this rate looks at nBits: 12 selects the 12-bit text, and any other width gets the
    // plain 32 kHz one.
    case 32000: return LoadText(nBits == 12 ? IDS_AUDIO_32K_12BIT : IDS_AUDIO_32K);
    case 44100: return LoadText(IDS_AUDIO_44K);
    case 48000: return LoadText(IDS_AUDIO_48K);
    default: return LoadText(IDS_AUDIO_NONE);
    }
}

// ---- File Information ----

IMPLEMENT_DYNAMIC(CFilePropertyPage, CPropertyPage)

CFilePropertyPage::CFilePropertyPage() : CPropertyPage(IDD_FILE_INFO)
{
    // MFC sets this flag when the program has help. It is cleared on each page as well as on the
    // sheet, because a single page carrying it is enough to bring the Help button back.
    m_psp.dwFlags &= ~PSP_HASHELP;
}

// Name and location are filled from the path alone, even when the file is not found; the returned
// text is empty in that case, so the caller can tell the difference.
CString CFilePropertyPage::SetFile(LPCTSTR lpszPath)
{
    SplitPath(lpszPath, m_strLocation, m_strName);
    // Cleared before the early returns, so that a failed lookup cannot leave the previous file's
    // size and dates beside the new name.
    m_strSize.Empty();
    m_strCreated.Empty();
    m_strModified.Empty();
    // The exact file only: a name with wildcards would let the search answer for another file.
    if (!lpszPath || !*lpszPath || std::strpbrk(lpszPath, "*?"))
        return CString();
    WIN32_FIND_DATAA fd{};
    // One directory lookup supplies the size and both dates without opening the media file.
    HANDLE find = ::FindFirstFileA(lpszPath, &fd);
    if (find == INVALID_HANDLE_VALUE)
        return CString();
    ::FindClose(find);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4,294,967,296.
    LONGLONG size = (static_cast<LONGLONG>(fd.nFileSizeHigh) << 32) + fd.nFileSizeLow;
    m_strSize = FormatFileSize(size);
    m_strCreated = FormatFileTime(fd.ftCreationTime);
    m_strModified = FormatFileTime(fd.ftLastWriteTime);
    return m_strName;
}

// The members reach the controls when the page's window is created, and MFC reads the controls
// back when the user leaves the page. A text set while the page is showing therefore does not
// appear by itself.
void CFilePropertyPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FILE_NAME, m_strName);
    DDX_Text(pDX, IDC_FILE_LOCATION, m_strLocation);
    DDX_Text(pDX, IDC_FILE_SIZE, m_strSize);
    DDX_Text(pDX, IDC_FILE_CREATED, m_strCreated);
    DDX_Text(pDX, IDC_FILE_MODIFIED, m_strModified);
    DDX_Text(pDX, IDC_FILE_AUDIO, m_strAudio);
    DDX_Text(pDX, IDC_PLAY_TIME, m_strLength);
    DDX_Text(pDX, IDC_IN, m_strIn);
    DDX_Text(pDX, IDC_OUT, m_strOut);
    DDX_Text(pDX, IDC_DURATION, m_strDuration);
    DDX_Text(pDX, IDC_POSITION, m_strPosition);
}

BOOL CFilePropertyPage::OnInitDialog()
{
    // The base call comes first: it runs the data exchange that fills the rows greyed below.
    CPropertyPage::OnInitDialog();
    GreyEmptyRow(this, IDC_IN_LABEL, IDC_IN, m_strIn);
    GreyEmptyRow(this, IDC_OUT_LABEL, IDC_OUT, m_strOut);
    GreyEmptyRow(this, IDC_DURATION_LABEL, IDC_DURATION, m_strDuration);
    return TRUE;
}

// ---- Edit Information ----

IMPLEMENT_DYNAMIC(CFilePropertyPage2, CPropertyPage)

CFilePropertyPage2::CFilePropertyPage2() : CPropertyPage(IDD_EDIT_INFO)
{
    m_psp.dwFlags &= ~PSP_HASHELP;
}

void CFilePropertyPage2::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    // These ids are also used on the File Information page. They do not clash, because each page
    // is its own dialog and looks up only its own controls.
    DDX_Text(pDX, IDC_PLAY_TIME, m_strLength);
    DDX_Text(pDX, IDC_IN, m_strIn);
    DDX_Text(pDX, IDC_OUT, m_strOut);
    DDX_Text(pDX, IDC_DURATION, m_strDuration);
    DDX_Text(pDX, IDC_POSITION, m_strPosition);
}

BOOL CFilePropertyPage2::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    GreyEmptyRow(this, IDC_IN_LABEL, IDC_IN, m_strIn);
    GreyEmptyRow(this, IDC_OUT_LABEL, IDC_OUT, m_strOut);
    GreyEmptyRow(this, IDC_DURATION_LABEL, IDC_DURATION, m_strDuration);
    return TRUE;
}

// ---- Rec Information ----

IMPLEMENT_DYNAMIC(CRecInfoPage, CPropertyPage)

CRecInfoPage::CRecInfoPage() : CPropertyPage(IDD_REC_INFO)
{
    m_psp.dwFlags &= ~PSP_HASHELP;
}

void CRecInfoPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_REC_DATE, m_strDate);
    DDX_Text(pDX, IDC_REC_TIME, m_strTime);
    DDX_Text(pDX, IDC_REC_POSITION, m_strPosition);
    DDX_Text(pDX, IDC_REC_IN, m_strIn);
    DDX_Text(pDX, IDC_REC_OUT, m_strOut);
    DDX_Text(pDX, IDC_REC_SOURCE, m_strSource);
}

BOOL CRecInfoPage::OnInitDialog()
{
    // The base call has to precede the loop: its data exchange writes the empty member into the
    // edit and would wipe out the notice placed there.
    CPropertyPage::OnInitDialog();
    // An empty in or out says so, greyed; a filled one has its label enabled.
    const struct { int edit, label; const CString& text; } rows[] = {
        {IDC_REC_IN, IDC_REC_IN_LABEL, m_strIn},
        {IDC_REC_OUT, IDC_REC_OUT_LABEL, m_strOut},
    };
    for (const auto& row : rows) {
        CWnd* edit = GetDlgItem(row.edit);
        CWnd* label = GetDlgItem(row.label);
        if (row.text.IsEmpty()) {
            if (edit) {
                // Only the control gets the notice; the member stays empty here, which is what
                // RefreshRecInfo tests to leave the notice standing.
                edit->SetWindowText(LoadText(IDS_REC_NO_INFORMATION));
                edit->EnableWindow(FALSE);
            }
            if (label)
                label->EnableWindow(FALSE);
        } else if (label) {
            label->EnableWindow(TRUE);
        }
    }
    return TRUE;
}

// ---- Reference AVI Information ----

IMPLEMENT_DYNAMIC(CRefAviInfoPage, CPropertyPage)

CRefAviInfoPage::CRefAviInfoPage() : CPropertyPage(IDD_REFAVI_INFO)
{
    m_psp.dwFlags &= ~PSP_HASHELP;
}

// This page has no greying step, so an empty text is simply a blank row.
void CRefAviInfoPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_REF_FILE, m_strName);
    DDX_Text(pDX, IDC_REF_LOCATION, m_strLocation);
    DDX_Text(pDX, IDC_REF_POSITION, m_strPosition);
}

// ---- the sheet ----

IMPLEMENT_DYNAMIC(CFilePropertySheet, CPropertySheet)

CFilePropertySheet::CFilePropertySheet(CWnd* pParentWnd, Variant variant)
    : CPropertySheet(IDS_FILE_PROPERTIES, pParentWnd), m_bRecPageRemoved(FALSE), m_variant(variant)
{
    // The sheet keeps pointers to these pages, which are its own members and so live as long as it
    // does. The order of the calls is the order of the tabs.
    AddPage(&m_FilePage);
    AddPage(&m_EditPage);
    AddPage(&m_RecPage);
    m_psh.dwFlags &= ~PSH_HASHELP;
}

void CFilePropertySheet::SetFile(LPCTSTR lpszPath)
{
    // When the file is not found the returned name is empty, and the caption is built without one
    // although the page still shows the name.
    SetCaptionName(m_FilePage.SetFile(lpszPath));
}

void CFilePropertySheet::SetCaptionName(LPCTSTR lpszName)
{
    CString caption;
    // Puts the name in place of %1 in the same string the constructor passed as the caption. A
    // null name counts as empty.
    AfxFormatString1(caption, IDS_FILE_PROPERTIES, lpszName ? lpszName : "");
    SetTitle(caption);
}

void CFilePropertySheet::SetAudioFormat(UINT nRate, UINT nBits)
{
    m_FilePage.m_strAudio = GetAudioFormatText(nRate, nBits);
}

void CFilePropertySheet::SetRefSourcePath(LPCTSTR lpszPath)
{
    SplitPath(lpszPath, m_RefPage.m_strLocation, m_RefPage.m_strName);
}

void CFilePropertySheet::RefreshRecInfo()
{
    // The flag counts only for the editor variant; the audio sheet ignores it.
    if (m_variant == editorSheet && m_bRecPageRemoved)
        return;
    // A page gets its window when it is first opened. Until then there is nothing to update, and
    // the members will fill the controls at creation.
    if (!m_RecPage.m_hWnd)
        return;
    // An empty in or out is skipped so that the "no information" notice is not replaced by a
    // blank. The other rows may be overwritten with an empty text.
    const struct { int id; const CString& text; bool skip; } rows[] = {
        {IDC_REC_DATE, m_RecPage.m_strDate, false},
        {IDC_REC_TIME, m_RecPage.m_strTime, false},
        {IDC_REC_IN, m_RecPage.m_strIn, m_RecPage.m_strIn.IsEmpty() != FALSE},
        {IDC_REC_OUT, m_RecPage.m_strOut, m_RecPage.m_strOut.IsEmpty() != FALSE},
        {IDC_REC_POSITION, m_RecPage.m_strPosition, false},
        {IDC_REC_SOURCE, m_RecPage.m_strSource, false},
    };
    for (const auto& row : rows) {
        if (row.skip)
            continue;
        CWnd* control = m_RecPage.GetDlgItem(row.id);
        if (!control)
            continue;
        CString shown;
        control->GetWindowText(shown);
        // Comparing first spares the unchanged rows a repaint at each timer tick.
        if (!shown.IsEmpty() && shown != row.text)
            control->SetWindowText(row.text);
    }
}

BOOL CFilePropertySheet::OnInitDialog()
{
    // The base call must run first, as the buttons rearranged below are looked up in the finished
    // sheet.
    BOOL result = CPropertySheet::OnInitDialog();
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->ShowWindow(SW_HIDE);
    CWnd* apply = GetDlgItem(ID_APPLY_NOW);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (apply && cancel) {
        // Cancel becomes the one "&Close" button, where Apply was.
        CRect r;
        // The rectangle comes in screen coordinates, but MoveWindow expects those of the parent's
        // client area. Only the position is taken from Apply; the button keeps its own width and
        // height.
        apply->GetWindowRect(&r);
        ScreenToClient(&r);
        CRect own;
        cancel->GetWindowRect(&own);
        cancel->MoveWindow(r.left, r.top, own.Width(), own.Height());
        cancel->SetWindowText(LoadText(IDS_CLOSE));
        // The style only draws the button as the default one; DM_SETDEFID is what makes Enter
        // press it. Both are needed to keep look and behaviour in step.
        cancel->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        SendMessage(DM_SETDEFID, IDCANCEL);
        apply->ShowWindow(SW_HIDE);
    }
    return result;
}
