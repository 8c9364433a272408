/*
 * Runs the dialog where a capture list is built, edited, saved, loaded and handed to the capture
 * run. A row lives twice, in m_Entries and in the list control at the same index, and WriteRow
 * copies an entry into its control row. The In, Out and file fields are mirrored in m_nCurIn,
 * m_nCurOut and m_strCurPath, which feed new and updated rows. OnCommand routes buttons and focus
 * changes: a field is parsed when it loses focus, and button handlers then work on the parsed
 * values. The method, batch or seamless, decides whether In counts and whether disk space may set
 * a row's length.
 */
#include "CaptureSetupDlg.h"

#include "CaptureDlgRes.h"
#include "CaptureListFile.h"
#include "DefSheet.h"
#include "FilePropertySheet.h"
#include "MediaUtil.h"
#include "TimeCode.h"

#include <afxdlgs.h>
#include <kvtx32.h>

#include <algorithm>

using capturesizes::FieldText;
using capturesizes::ParseTimecodeField;

namespace {

// The values are the column indexes in the list control; OnInitDialog inserts the columns in this
// order and sizes its heading and width tables by columnCount.
enum Column { colNo, colIn, colOut, colDuration, colFile, colFolder, columnCount };

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int DriveOf(const CString& path)
{
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "D:\x" and "d:\x" both
    // give 3. A path without a drive letter gives -1.
    if (path.GetLength() >= 2 && path[1] == ':' && IsDriveLetter(path[0]))
        return (path[0] | 0x20) - 'a';
    return -1;
}

bool FileExists(const CString& path)
{
    const DWORD a = ::GetFileAttributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Folder part (up to and with the last backslash) and name part of a path.
CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('\\');
    // FolderOf and NameOf split at the same place, so joined they give the path back: "D:\a\b.avi"
    // is "D:\a\" and "b.avi", and "D:b.avi" is "D:" and "b.avi".
    return slash < 0 ? CString(path.Left(DriveOf(path) >= 0 ? 2 : 0)) : path.Left(slash + 1);
}

CString NameOf(const CString& path)
{
    const int slash = path.ReverseFind('\\');
    if (slash >= 0)
        return path.Mid(slash + 1);
    return DriveOf(path) >= 0 ? path.Mid(2) : path;
}

CString WithAviExtension(const CString& path)
{
    CString name = NameOf(path);
    // The dot is looked for in the name alone, so a dot in a folder does no harm: "D:\v1.2\clip"
    // becomes "D:\v1.2\clip.avi", and "take.old.mpg" becomes "take.old.avi".
    const int dot = name.ReverseFind('.');
    CString out = path.Left(path.GetLength() - name.GetLength());
    out += dot >= 0 ? name.Left(dot) : name;
    out += ".avi";
    return out;
}

CString JoinPath(const CString& folder, const CString& name)
{
    CString path = folder;
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
        path += '\\';
    return path + name;
}

constexpr DWORD kNamingSteps = 100000000;

// The bitmap's light grey (192, 192, 192) pixels become the button face.
void ShowOnButtonFace(HBITMAP hBitmap)
{
    BITMAP bm = {};
    // The scan below reads four bytes a pixel, so a bitmap of another depth is left as it is.
    if (!::GetObject(hBitmap, sizeof bm, &bm) || bm.bmBitsPixel != 32)
        return;
    std::vector<BYTE> bits(static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight);
    if (::GetBitmapBits(hBitmap, static_cast<LONG>(bits.size()), bits.data()) <= 0)
        return;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (size_t at = 0; at + 4 <= bits.size(); at += 4)
        if (bits[at] == 192 && bits[at + 1] == 192 && bits[at + 2] == 192) {
            // Pixels lie in memory as blue, green, red and a fourth byte, which stays unchanged.
            bits[at] = GetBValue(face);
            bits[at + 1] = GetGValue(face);
            bits[at + 2] = GetRValue(face);
        }
    ::SetBitmapBits(hBitmap, static_cast<DWORD>(bits.size()), bits.data());
}

}  // namespace

BEGIN_MESSAGE_MAP(CCaptureSetupDlg, CDialog)
ON_WM_VSCROLL()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCaptureSetupDlg::CCaptureSetupDlg(CWnd* pParent, const CaptureRunSettings& settings)
    : CDialog(IDD_CAPTURE_SETUP, pParent), m_RunSettings(settings)
{
}

CCaptureSetupDlg::~CCaptureSetupDlg() = default;

void CCaptureSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CAP_LIST, m_List);
    DDX_Control(pDX, IDC_CAP_IN_OFFSET, m_InOffset);
    DDX_Control(pDX, IDC_CAP_OUT_OFFSET, m_OutOffset);
    DDX_Control(pDX, IDC_CAP_DRIVE, m_Drive);
    DDX_Control(pDX, IDC_CAP_IN_SPIN, m_InSpin);
    DDX_Control(pDX, IDC_CAP_OUT_SPIN, m_OutSpin);
}

CString CCaptureSetupDlg::DriveRoot(const CString& strPath)
{
    return strPath.Left(2) + "\\";
}

BOOL CCaptureSetupDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_List, m_Drive, the offset combos and the
    // spins to their controls; using them earlier would fail.
    CDialog::OnInitDialog();
    CWinApp* pApp = AfxGetApp();
    // 1. The board's standard and the status mirror.
    m_bCloseAllowed = FALSE;
    m_pDvmill = static_cast<const BYTE*>(::GetDvmillAddress());
    m_bDropFrame = ::KvtGetAdjustment(4) != 0;
    m_bPal = ::KvtGetAdjustment(1) != 0;
    // 2-3. What a frame costs on disk and the largest file.
    m_Costs = capturesizes::MakeCaptureCosts(m_bPal, m_RunSettings.bReference, m_RunSettings.bTrack34Wave,
                                             static_cast<int>(pApp->GetProfileInt("Config", "CapLimit", 4)));
    // 4. Spin steps and the deck's kind.
    const int second = m_bPal ? 25 : 30;
    // Pairs of seconds held and step. At 30 frames a second the steps are 1, 30, 300 and 1800
    // frames, that is one frame, one second, ten seconds and one minute.
    m_Accel[0] = {0, 1};
    m_Accel[1] = {3, static_cast<UINT>(second)};
    m_Accel[2] = {6, static_cast<UINT>(second * 10)};
    m_Accel[3] = {9, static_cast<UINT>(second * 60)};
    m_bRS422 = ::KvtGetAdjustment(10) != 0;
    // 5. An empty batch list.
    m_nMethod = methodBatch;
    m_nCurIn = 0;
    m_nCurOut = 1800;
    m_Entries.clear();
    CheckRadioButton(IDC_CAP_BATCH, IDC_CAP_SEAMLESS, IDC_CAP_BATCH);
    // 6. Fixed and network drives.
    m_Drives.clear();
    const DWORD mask = ::GetLogicalDrives();
    // Bit d of the mask stands for the letter 'A' + d. Letters are added in rising order, so combo
    // item i and m_Drives[i] mean the same drive, which SelectedDrive and SelectDriveOf depend on.
    for (int d = 0; d < 26; ++d) {
        if (!(mask & (1u << d)))
            continue;
        char root[] = {static_cast<char>('A' + d), ':', '\\', 0};
        const UINT type = ::GetDriveType(root);
        if (type == DRIVE_FIXED || type == DRIVE_REMOTE) {
            m_Drives.push_back(d);
            char letter[] = {static_cast<char>('A' + d), 0};
            m_Drive.AddString(letter);
        }
    }
    if (!m_Drives.empty())
        m_Drive.SetCurSel(0);
    // 7. The list's columns.
    static const char* const kHeads[columnCount] = {"No.", "In", "Out", "Duration", "AVI File", "Folder"};
    static const int kWidths[columnCount] = {30, 70, 70, 70, 130, LVSCW_AUTOSIZE_USEHEADER};
    // The automatic width is a negative code, so 80 stands in at insertion and SetColumnWidth
    // applies it afterwards. On the last column it fills the rest of the control.
    for (int c = 0; c < columnCount; ++c)
        m_List.InsertColumn(c, kHeads[c], LVCFMT_LEFT, kWidths[c] > 0 ? kWidths[c] : 80);
    m_List.SetColumnWidth(colFolder, LVSCW_AUTOSIZE_USEHEADER);
    ShowFields();
    // 8. The first offered file.
    CString folder = pApp->GetProfileString("Config", "CapInitDir", "");
    if (folder.IsEmpty()) {
        char cwd[MAX_PATH] = "";
        ::GetCurrentDirectory(MAX_PATH, cwd);
        folder = cwd;
    }
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    m_strCurPath = folder + "clip0000.avi";
    FindFreeFileName(m_strCurPath);
    // Needs the drive list and its selection from step 6: a remembered folder on a drive not
    // listed is moved to the selected drive.
    ResolveCapturePath(m_strCurPath);
    ShowPath();
    SelectDriveOf(m_strCurPath);
    // 9. The button pictures, their light grey the button face.
    static const struct {
        int id;
        UINT bitmap;
    } kPictures[] = {{IDC_CAP_DECK_STOP, IDB_CAP_STOP},       {IDC_CAP_DECK_PLAY, IDB_CAP_PLAY},
                     {IDC_CAP_DECK_PAUSE, IDB_CAP_PAUSE},     {IDC_CAP_DECK_REWIND, IDB_CAP_REWIND},
                     {IDC_CAP_DECK_PREV, IDB_CAP_PREV},       {IDC_CAP_DECK_NEXT, IDB_CAP_NEXT},
                     {IDC_CAP_DECK_FORWARD, IDB_CAP_FORWARD}, {IDC_CAP_COMPOSITE, IDB_CAP_COMPOSITE},
                     {IDC_CAP_SVIDEO, IDB_CAP_SVIDEO},        {IDC_CAP_DV1, IDB_CAP_DV1},
                     {IDC_CAP_DV2, IDB_CAP_DV2}};
    for (size_t i = 0; i < sizeof kPictures / sizeof kPictures[0]; ++i) {
        HBITMAP hBitmap = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(kPictures[i].bitmap));
        if (hBitmap == NULL)
            continue;
        ShowOnButtonFace(hBitmap);
        // A button does not own an image set with BM_SETIMAGE, so the handle is kept in m_Bitmaps
        // while the buttons show it.
        m_Bitmaps[i].Attach(hBitmap);
        if (CWnd* pButton = GetDlgItem(kPictures[i].id))
            pButton->SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap));
    }
    // 10. The jog window over its placeholder.
    if (CWnd* pPlace = GetDlgItem(IDC_CAP_JOG_PLACE)) {
        CRect r;
        pPlace->GetWindowRect(&r);
        ScreenToClient(&r);
        m_wndJog.m_pDvmill = m_pDvmill;
        m_wndJog.Create(AfxRegisterWndClass(0, ::LoadCursor(NULL, IDC_ARROW)), "DeckJog", WS_CHILD | WS_VISIBLE, r, this, 1);
    }
    // 11. The spins.
    for (CSpinButtonCtrl* pSpin : {&m_InSpin, &m_OutSpin}) {
        // The spins carry a step and not the timecode. They rest at 0 and OnVScroll puts them back
        // there, so the range lies evenly about 0 and repeated clicks do not reach its end.
        pSpin->SetRange32(-32767, 32767);
        pSpin->SetAccel(4, m_Accel);
        pSpin->SetPos32(0);
    }
    // 12. Total line and the method's controls.
    ShowTotal();
    EnableForMethod();
    // 13. Jog set-up.
    GetDlgItemText(IDC_CAP_DECK_GROUP, m_strBaseLabel);
    m_nWheelMessage = WM_MOUSEWHEEL;
    m_wndJog.m_hOwnerDialog = m_hWnd;
    m_bMiddleDown = FALSE;
    RefreshLabel();
    // 14. The offsets.
    m_nInOffset = static_cast<int>(pApp->GetProfileInt("Config", "InOffset", 5));
    m_nOutOffset = static_cast<int>(pApp->GetProfileInt("Config", "OutOffset", 5));
    for (CComboBox* pCombo : {&m_InOffset, &m_OutOffset}) {
        if (pCombo->GetCount() == 0)
            for (int s = -5; s <= 5; ++s) {
                CString item;
                item.Format("%d sec", s);
                pCombo->AddString(item);
            }
    }
    m_InOffset.SetCurSel(m_nInOffset);
    m_OutOffset.SetCurSel(m_nOutOffset);
    return TRUE;
}

// ---- texts and fields ----

CString CCaptureSetupDlg::GetRowText(int nRow, int nColumn) const
{
    return const_cast<CListCtrl&>(m_List).GetItemText(nRow, nColumn);
}

void CCaptureSetupDlg::ShowFields()
{
    SetDlgItemText(IDC_CAP_IN, FieldText(m_nCurIn, m_bPal, m_bDropFrame));
    SetDlgItemText(IDC_CAP_OUT, FieldText(m_nCurOut, m_bPal, m_bDropFrame));
}

void CCaptureSetupDlg::ShowPath()
{
    SetDlgItemText(IDC_CAP_FILE, m_strCurPath);
}

void CCaptureSetupDlg::SelectDriveOf(const CString& strPath)
{
    const int d = DriveOf(strPath);
    for (size_t i = 0; i < m_Drives.size(); ++i)
        if (m_Drives[i] == d)
            m_Drive.SetCurSel(static_cast<int>(i));
}

int CCaptureSetupDlg::SelectedDrive() const
{
    const int sel = const_cast<CComboBox&>(m_Drive).GetCurSel();
    return sel >= 0 && sel < static_cast<int>(m_Drives.size()) ? m_Drives[sel] : -1;
}

BOOL CCaptureSetupDlg::Ask(UINT nID, UINT nType)
{
    CString text;
    text.LoadString(nID);
    return AfxMessageBox(text, nType) == IDYES;
}

void CCaptureSetupDlg::Tell(UINT nID)
{
    ::MessageBeep(MB_ICONEXCLAMATION);
    CString text;
    text.LoadString(nID);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CCaptureSetupDlg::OnInField()
{
    CString text;
    GetDlgItemText(IDC_CAP_IN, text);
    // The text is written back after parsing, so the field shows what the parser left in it. A
    // negative result stays in m_nCurIn, and FieldDuration then gives 0 in batch mode.
    m_nCurIn = ParseTimecodeField(text, m_bPal, m_bDropFrame);
    SetDlgItemText(IDC_CAP_IN, text);
}

void CCaptureSetupDlg::OnOutField()
{
    CString text;
    GetDlgItemText(IDC_CAP_OUT, text);
    m_nCurOut = ParseTimecodeField(text, m_bPal, m_bDropFrame);
    const int row = SelectedRow();
    if (m_nMethod == methodSeamless && row >= 0) {
        // A segment may not need more room than its drive has besides the other rows there.
        const int drive = DriveOf(m_Entries[row].folder);
        const ULONGLONG free = GetDiskFreeBytes(DriveRoot(m_Entries[row].folder));
        m_nFreeBytes = free;
        LONGLONG others = 0;
        for (int i = 0; i < GetRowCount(); ++i)
            if (i != row && DriveOf(m_Entries[i].folder) == drive)
                others += m_Entries[i].duration;
        // Worked example: room for 10000 frames and 4000 planned in other rows leave 6000, so an
        // Out of 8999, which needs 9000 frames, is cut to 5999. With nothing left the Out stays as
        // typed.
        const LONGLONG available = capturesizes::FramesForBytes(free, m_Costs) - others;
        if (available > 0) {
            const LONGLONG out = std::min<LONGLONG>({available, capturesizes::FramesForBytes(free, m_Costs),
                                                     static_cast<LONGLONG>(m_nCurOut) + 1}) - 1;
            m_nCurOut = static_cast<LONG>(out);
            text = FieldText(m_nCurOut, m_bPal, m_bDropFrame);
        }
    }
    SetDlgItemText(IDC_CAP_OUT, text);
}

void CCaptureSetupDlg::OnFileField()
{
    CString path;
    GetDlgItemText(IDC_CAP_FILE, path);
    path = WithAviExtension(path);
    if (!ResolveCapturePath(path)) {
        ShowPath();
        return;
    }
    // The shortcut keeps a name that was not edited from being numbered on each time the field
    // loses focus.
    UniqueFileName(path, TRUE, TRUE);
    m_strCurPath = path;
    ShowPath();
}

void CCaptureSetupDlg::ReadFocusedField()
{
    // The fields are read when they lose focus, but a command given by keyboard can arrive while
    // the edit still has it; without this the handler would use old values.
    CWnd* pFocus = GetFocus();
    if (pFocus == NULL)
        return;
    switch (pFocus->GetDlgCtrlID()) {
    case IDC_CAP_IN: OnInField(); break;
    case IDC_CAP_OUT: OnOutField(); break;
    case IDC_CAP_FILE: OnFileField(); break;
    default: break;
    }
}

LONG CCaptureSetupDlg::FieldDuration() const
{
    // In and Out are both captured, so 100 to 399 is 300 frames; a seamless row counts from frame
    // 0, so Out 299 is also 300. LONGLONG keeps the + 1 from overflowing at the largest LONG.
    const LONGLONG d = m_nMethod == methodBatch ? static_cast<LONGLONG>(m_nCurOut) - m_nCurIn + 1
                                                 : static_cast<LONGLONG>(m_nCurOut) + 1;
    if (m_nCurOut < 0 || (m_nMethod == methodBatch && m_nCurIn < 0))
        return 0;
    return d < 1 ? 0 : static_cast<LONG>(std::min<LONGLONG>(d, 0x7FFFFFFF));
}

// ---- paths ----

BOOL CCaptureSetupDlg::ResolveCapturePath(CString& strPath) const
{
    const int selected = SelectedDrive();
    int drive = DriveOf(strPath);
    // A letter not in m_Drives, such as a removable drive's, is replaced by the selected drive.
    // FALSE comes back with the path unchanged, and only when no drive is selected.
    if (drive >= 0 && std::find(m_Drives.begin(), m_Drives.end(), drive) == m_Drives.end()) {
        if (selected < 0)
            return FALSE;
        strPath.SetAt(0, static_cast<char>('A' + selected));
        drive = selected;
    } else if (drive < 0) {
        if (selected < 0)
            return FALSE;
        CString rest = strPath;
        // A path without a drive gets the selected one in front: "\clips\a.avi" becomes
        // "D:\clips\a.avi", while "a.avi" becomes "D:a.avi" and gets its folder further down.
        strPath.Format("%c:", 'A' + selected);
        strPath += rest;
        drive = selected;
    } else {
        strPath.SetAt(0, static_cast<char>(strPath[0] & ~0x20));
    }
    if (strPath.GetLength() < 3 || strPath[2] != '\\') {
        // No folder: the drive's current folder, its root when it cannot be read.
        char drv[] = {static_cast<char>('A' + drive), ':', 0};
        char full[MAX_PATH] = "";
        CString folder;
        // Asked with a bare "D:", Windows answers with the current folder on that drive, so
        // "D:a.avi" can become "D:\work\a.avi".
        if (::GetFullPathName(drv, MAX_PATH, full, NULL) > 0)
            folder = full;
        if (folder.IsEmpty() || DriveOf(folder) != drive)
            folder = CString(drv) + "\\";
        strPath = JoinPath(folder, strPath.Mid(2));
    }
    return TRUE;
}

void CCaptureSetupDlg::UniqueFileName(CString& strPath, BOOL bLookAtDisk, BOOL bSameFileShortcut) const
{
    if (bSameFileShortcut && strPath.CompareNoCase(m_strCurPath) == 0)
        return;
    // Steps the name on until no entry uses it; paths are compared without regard to case, as
    // Windows does. After the last try the path keeps the name reached.
    for (DWORD step = 0; step < kNamingSteps; ++step) {
        BOOL bTaken = FALSE;
        for (const CaptureListEntry& e : m_Entries)
            if (JoinPath(e.folder, e.name).CompareNoCase(strPath) == 0) {
                bTaken = TRUE;
                break;
            }
        // Existing files are passed over in seamless mode alone. In batch mode the name stays and
        // OnCapture asks before overwriting.
        if (!bTaken && bLookAtDisk && m_nMethod == methodSeamless && FileExists(strPath))
            bTaken = TRUE;
        if (!bTaken)
            return;
        MakeNewFileName(strPath);
    }
}

void CCaptureSetupDlg::SetEntryFile(int nRow, BOOL bLookAtDisk)
{
    // A copy is numbered on, so m_strCurPath keeps its name even when the row gets another.
    CString path = m_strCurPath;
    // The row itself does not count against its own name.
    m_Entries[nRow].name.Empty();
    m_Entries[nRow].folder.Empty();
    UniqueFileName(path, bLookAtDisk, FALSE);
    CaptureListEntry& e = m_Entries[nRow];
    e.name = NameOf(path);
    CString folder = FolderOf(path);
    // A root such as "D:\" keeps its backslash because "D:" alone would mean the current folder
    // there; "D:\clips\" is stored as "D:\clips".
    if (folder.GetLength() > 3 && folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    e.folder = folder;
    WriteRow(nRow, FALSE);
}

// ---- rows ----

void CCaptureSetupDlg::WriteRow(int nRow, BOOL bInsert)
{
    // The entry must already be in m_Entries. For an insert the control still has one row fewer,
    // and nRow is where the new one goes.
    const CaptureListEntry& e = m_Entries[nRow];
    CString number;
    number.Format("%d", nRow + 1);
    if (bInsert)
        m_List.InsertItem(nRow, number);
    else
        m_List.SetItemText(nRow, colNo, number);
    m_List.SetItemText(nRow, colIn, m_nMethod == methodBatch ? FieldText(e.in, m_bPal, m_bDropFrame) : CString());
    m_List.SetItemText(nRow, colOut, FieldText(e.out, m_bPal, m_bDropFrame));
    m_List.SetItemText(nRow, colDuration, FieldText(e.duration, m_bPal, m_bDropFrame));
    m_List.SetItemText(nRow, colFile, e.name);
    m_List.SetItemText(nRow, colFolder, e.folder);
}

void CCaptureSetupDlg::Renumber()
{
    for (int i = 0; i < GetRowCount(); ++i) {
        CString number;
        number.Format("%d", i + 1);
        m_List.SetItemText(i, colNo, number);
    }
}

void CCaptureSetupDlg::ShowTotal()
{
    LONGLONG frames = 0;
    ULONGLONG bytes = 0;
    for (int i = 0; i < GetRowCount(); ++i) {
        // The sum is taken from the shown Duration texts, not from m_Entries, so rows must be
        // written before this is called.
        CString text = GetRowText(i, colDuration);
        const LONG d = ParseTimecodeField(text, m_bPal, m_bDropFrame);
        if (d > 0) {
            frames += d;
            bytes += capturesizes::EstimateCaptureBytes(d, m_Costs);
        }
    }
    WORD h, m, s, f;
    FramesToTimecode(static_cast<DWORD>(std::min<LONGLONG>(frames, 0x7FFFFFFF)), m_bPal, m_bDropFrame, &h, &m, &s, &f);
    CString line;
    line.Format("Total Time :  %02d:%02d:%02d%c%02d   Total Size :  %s", h, m, s, !m_bPal && m_bDropFrame ? ';' : ':', f,
                static_cast<LPCTSTR>(FormatFileSize(static_cast<LONGLONG>(bytes))));
    SetDlgItemText(IDC_CAP_TOTAL, line);
}

BOOL CCaptureSetupDlg::SetEntry(int nRow, ULONGLONG nBudget, BOOL bFromFields)
{
    // Every check comes before the row is made, so that a refused row leaves the entries and
    // the list as they were.
    LONG duration;
    // nBudget is a number of bytes and counts for a seamless row made from disk space; the other
    // cases take the length from the fields.
    if (m_nMethod == methodBatch || bFromFields) {
        duration = FieldDuration();
        if (duration < 1) {
            Tell(IDS_CAP_BAD_POINTS);
            return FALSE;
        }
    } else {
        duration = capturesizes::FramesForBytes(nBudget, m_Costs);
        if (duration < 1) {
            Tell(IDS_CAP_NO_ROOM);
            return FALSE;
        }
    }
    CaptureListEntry e;
    e.duration = duration;
    if (m_nMethod == methodBatch) {
        e.in = m_nCurIn;
        e.out = m_nCurOut;
    } else {
        e.in = 0;
        e.out = bFromFields ? m_nCurOut : duration - 1;
    }
    // The entry goes in without a name, and WriteRow makes its control row first, because
    // SetEntryFile rewrites a row that has to exist already.
    m_Entries.insert(m_Entries.begin() + nRow, e);
    WriteRow(nRow, TRUE);
    if (m_nMethod == methodSeamless && !bFromFields) {
        m_nCurOut = duration - 1;
        SetDlgItemText(IDC_CAP_OUT, FieldText(m_nCurOut, m_bPal, m_bDropFrame));
        SetEntryFile(nRow, TRUE);
    } else {
        SetEntryFile(nRow, FALSE);
    }
    ShowTotal();
    return TRUE;
}

ULONGLONG CCaptureSetupDlg::PlannedOnDrive(int nDrive, int nExceptRow) const
{
    ULONGLONG bytes = 0;
    for (int i = 0; i < GetRowCount(); ++i)
        if (i != nExceptRow && DriveOf(m_Entries[i].folder) == nDrive)
            bytes += capturesizes::EstimateCaptureBytes(m_Entries[i].duration, m_Costs);
    return bytes;
}

void CCaptureSetupDlg::OnAdd()
{
    ReadFocusedField();
    if (GetRowCount() >= kMaxRows)
        return;
    if (m_nMethod == methodBatch) {
        SetEntry(GetRowCount(), 0, FALSE);
    } else {
        const int drive = SelectedDrive();
        if (drive < 0)
            return;
        char root[] = {static_cast<char>('A' + drive), ':', '\\', 0};
        ULONGLONG free = GetDiskFreeBytes(root);
        // The rows already planned on the drive take their room first.
        const ULONGLONG planned = PlannedOnDrive(drive, -1);
        // The subtraction is unsigned, so a plan larger than the free space must give 0 instead of
        // wrapping to a huge number.
        free = free > planned ? free - planned : 0;
        m_nFreeBytes = free;
        const ULONGLONG limit = m_Costs.nSizeLimit;
        // Free space is cut into files of the largest size, and the remainder makes a last,
        // shorter row: with 10 GB free and a limit of 4 GB that is two full rows and one of 2 GB.
        const ULONGLONG n = std::min<ULONGLONG>(free / limit, kMaxRows);
        BOOL bGoOn = TRUE;
        // A refused row ends the loop and also bars the remainder, so the message appears once.
        for (ULONGLONG k = 0; k < n && bGoOn && GetRowCount() < kMaxRows; ++k)
            bGoOn = SetEntry(GetRowCount(), limit, FALSE);
        if (bGoOn && GetRowCount() < kMaxRows && free % limit != 0)
            SetEntry(GetRowCount(), free % limit, FALSE);
    }
    Renumber();
}

void CCaptureSetupDlg::OnInsert()
{
    ReadFocusedField();
    if (GetRowCount() >= kMaxRows)
        return;
    const int sel = SelectedRow();
    // The new row goes before the selected one, or at the end without a selection. TRUE makes a
    // seamless row use the Out field too, so the budget of 0 is not looked at.
    SetEntry(sel >= 0 ? sel : GetRowCount(), 0, TRUE);
    Renumber();
}

void CCaptureSetupDlg::OnDelete()
{
    const int sel = SelectedRow();
    if (sel < 0)
        return;
    // The control row and the entry go together; otherwise later indexes would point at the wrong
    // entry.
    m_List.DeleteItem(sel);
    m_Entries.erase(m_Entries.begin() + sel);
    Renumber();
    ShowTotal();
}

void CCaptureSetupDlg::DeleteAllRows()
{
    m_List.DeleteAllItems();
    m_Entries.clear();
}

void CCaptureSetupDlg::OnDeleteAll()
{
    if (GetRowCount() == 0)
        return;
    ::MessageBeep(MB_ICONEXCLAMATION);
    if (Ask(IDS_CAP_DELETE_ALL_ASK, MB_YESNO | MB_ICONEXCLAMATION))
        DeleteAllRows();
    ShowTotal();
}

int CCaptureSetupDlg::SelectedRow() const
{
    return const_cast<CListCtrl&>(m_List).GetNextItem(-1, LVNI_SELECTED);
}

void CCaptureSetupDlg::SelectRow(int nRow)
{
    m_List.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_List.EnsureVisible(nRow, FALSE);
    ::InvalidateRect(m_List.m_hWnd, NULL, TRUE);
}

void CCaptureSetupDlg::OnMove(int nBy)
{
    const int sel = SelectedRow();
    const int other = sel + nBy;
    // sel must be tested by itself: with no selection it is -1, and moving down would make other
    // 0, a valid row.
    if (sel < 0 || other < 0 || other >= GetRowCount())
        return;
    std::swap(m_Entries[sel], m_Entries[other]);
    WriteRow(sel, FALSE);
    WriteRow(other, FALSE);
    m_List.SetItemState(sel, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectRow(other);
}

void CCaptureSetupDlg::OnUpdateRow()
{
    const int sel = SelectedRow();
    if (sel < 0)
        return;
    ReadFocusedField();
    const LONG duration = FieldDuration();
    if (duration < 1) {
        Tell(IDS_CAP_BAD_POINTS);
        return;
    }
    CaptureListEntry& e = m_Entries[sel];
    if (m_nMethod == methodBatch)
        e.in = m_nCurIn;
    e.out = m_nCurOut;
    e.duration = duration;
    // A seamless row stays on its own drive, whose free space limits its Out in OnOutField, so the
    // current path takes over that drive letter before the row gets its file.
    if (m_nMethod == methodSeamless && DriveOf(m_strCurPath) != DriveOf(e.folder) && DriveOf(e.folder) >= 0) {
        m_strCurPath.SetAt(0, e.folder[0]);
        ShowPath();
    }
    // The row takes the current path, numbered on when another row captures into it: two rows
    // of one file would lose the first capture.
    SetEntryFile(sel, FALSE);
    ShowTotal();
}

void CCaptureSetupDlg::OnListClick()
{
    const int sel = SelectedRow();
    if (sel < 0)
        return;
    const CaptureListEntry& e = m_Entries[sel];
    // Clicking a row loads it into the fields, ready for OnUpdateRow. In is left alone for a
    // seamless row, which holds a plain 0 there.
    if (m_nMethod == methodBatch)
        m_nCurIn = e.in;
    m_nCurOut = e.out;
    ShowFields();
    m_strCurPath = JoinPath(e.folder, e.name);
    ShowPath();
}

// ---- the method ----

void CCaptureSetupDlg::EnableForMethod()
{
    const BOOL bBatch = m_nMethod == methodBatch;
    // Seamless rows have no In and do not use the marks, so those controls are greyed; the drive
    // box serves seamless mode, where OnAdd fills the chosen drive.
    for (int id : {IDC_CAP_MARK_IN, IDC_CAP_MARK_OUT, IDC_CAP_IN, IDC_CAP_IN_SPIN, IDC_CAP_IN_OFFSET, IDC_CAP_OUT_OFFSET})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bBatch);
    if (CWnd* p = GetDlgItem(IDC_CAP_DRIVE))
        p->EnableWindow(!bBatch);
}

void CCaptureSetupDlg::SwitchMethod(int nMethod)
{
    // Existing rows are not converted, so callers clear the list before they switch.
    m_nMethod = nMethod;
    CheckRadioButton(IDC_CAP_BATCH, IDC_CAP_SEAMLESS, nMethod == methodBatch ? IDC_CAP_BATCH : IDC_CAP_SEAMLESS);
    EnableForMethod();
}

void CCaptureSetupDlg::OnMethod(int nMethod)
{
    if (nMethod == m_nMethod)
        return;
    if (GetRowCount() > 0) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        if (!Ask(IDS_CAP_DELETE_ALL_ASK, MB_YESNO | MB_ICONEXCLAMATION)) {
            // The click has already moved the radio mark, so a refused switch puts it back.
            CheckRadioButton(IDC_CAP_BATCH, IDC_CAP_SEAMLESS, m_nMethod == methodBatch ? IDC_CAP_BATCH : IDC_CAP_SEAMLESS);
            return;
        }
        DeleteAllRows();
    }
    SwitchMethod(nMethod);
    ShowTotal();
}

// ---- browse and drive ----

void CCaptureSetupDlg::OnBrowse()
{
    CString text;
    GetDlgItemText(IDC_CAP_FILE, text);
    CFileDialog dlg(FALSE, "avi", text, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                    "AVI File (*.avi)|*.avi||", this);
    if (dlg.DoModal() == IDOK) {
        CString path = WithAviExtension(dlg.GetPathName());
        if (ResolveCapturePath(path)) {
            UniqueFileName(path, TRUE, TRUE);
            m_strCurPath = path;
            ShowPath();
            SelectDriveOf(m_strCurPath);
            const int sel = SelectedRow();
            if (sel >= 0)
                SetEntryFile(sel, FALSE);
        }
    }
    // The file dialog can change the process's current folder. It is saved even after Cancel, and
    // OnInitDialog offers its first file there next time.
    char cwd[MAX_PATH] = "";
    ::GetCurrentDirectory(MAX_PATH, cwd);
    AfxGetApp()->WriteProfileString("Config", "CapInitDir", cwd);
}

void CCaptureSetupDlg::OnDrive()
{
    const int drive = SelectedDrive();
    if (drive < 0 || drive == DriveOf(m_strCurPath))
        return;
    // The name alone is carried over, to the root of the new drive: "C:\clips\a.avi" with E chosen
    // becomes "E:\a.avi".
    m_strCurPath.Format("%c:\\%s", 'A' + drive, static_cast<LPCTSTR>(NameOf(m_strCurPath)));
    ShowPath();
}

// ---- mark in and out ----

void CCaptureSetupDlg::OnMark(BOOL bIn)
{
    LONG frame = GetDeckFrame();
    if (frame != -1) {
        // The offset applies to a tape position alone; the timecode branch below does not use it.
        // Without a selection item 5, "0 sec", is taken.
        const int item = bIn ? m_InOffset.GetCurSel() : m_OutOffset.GetCurSel();
        frame = capturesizes::ApplySecondsOffset(frame, item < 0 ? 5 : item, 5, m_bPal);
    } else {
        // 0xFFFF cannot be a timecode part, so a value still holding it shows that no timecode was
        // delivered.
        WORD h = 0xFFFF, m = 0xFFFF, s = 0xFFFF, f = 0xFFFF;
        ::KvtGetTimecodePtr(&h, &m, &s, &f);
        if (h == 0xFFFF || m == 0xFFFF || s == 0xFFFF || f == 0xFFFF) {
            // Neither a tape position nor a timecode: the point stays as it was.
            ::MessageBeep(MB_OK);
            return;
        }
        CString text;
        text.Format("%02d:%02d:%02d:%02d", h, m, s, f);
        frame = ParseTimecodeField(text, m_bPal, m_bDropFrame);
    }
    if (bIn)
        m_nCurIn = frame;
    else
        m_nCurOut = frame;
    ShowFields();
}

// ---- the run ----

void CCaptureSetupDlg::OnCapture()
{
    // Cleared before the first return, so a run that does not take place leaves no paths from an
    // earlier one.
    m_RunPaths.clear();
    m_nRunCount = 0;
    if (GetRowCount() == 0)
        return;
    CBatchCaptureDlg run(this, m_RunSettings);
    std::vector<CString> paths;
    for (int i = 0; i < GetRowCount(); ++i) {
        const CString path = JoinPath(GetRowText(i, colFolder), GetRowText(i, colFile));
        LONG in, second;
        // AddRun gets two kinds of pair: -1 and a length in frames for a seamless row, in and out
        // frames for a batch row.
        if (m_nMethod == methodSeamless) {
            CString d = GetRowText(i, colDuration);
            in = -1;
            second = ParseTimecodeField(d, m_bPal, m_bDropFrame);
        } else {
            CString a = GetRowText(i, colIn), b = GetRowText(i, colOut);
            in = ParseTimecodeField(a, m_bPal, m_bDropFrame);
            second = ParseTimecodeField(b, m_bPal, m_bDropFrame);
        }
        paths.push_back(path);
        run.AddRun(path, in, second);
    }
    // A row whose file exists would be captured over: asked once, naming the first.
    for (const CString& path : paths)
        if (FileExists(path)) {
            CString format, text;
            format.LoadString(IDS_CAP_OVERWRITE_ASK);
            text.Format(format, static_cast<LPCTSTR>(path));
            ::MessageBeep(MB_ICONEXCLAMATION);
            if (AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return;
            break;
        }
    m_bRunning = TRUE;
    const INT_PTR result = run.DoModal();
    m_bRunning = FALSE;
    // The run's window is destroyed once DoModal returns, so nothing may go on referring to it.
    // m_ReclaimCallbacks, when set, replaces handing the callbacks to the main window.
    BatchCaptureWindow = NULL;
    if (m_ReclaimCallbacks)
        m_ReclaimCallbacks();
    else if (CWnd* pMain = AfxGetMainWnd())
        ::SetCallbackWindowHandle(pMain->m_hWnd);
    if (result == IDOK) {
        // Only the files the run made: a stopped run leaves rows it never reached.
        for (const CString& path : paths)
            if (FileExists(path))
                m_RunPaths.push_back(path);
        m_nRunCount = static_cast<int>(m_RunPaths.size());
        m_bCloseAllowed = TRUE;
        OnOK();
        return;
    }
    if (CWnd* pCapture = GetDlgItem(IDC_CAP_CAPTURE))
        GotoDlgCtrl(pCapture);
}

void CCaptureSetupDlg::OnOK()
{
    // Enter can send IDOK in a dialog; until a run has completed it must not close the window.
    if (!m_bCloseAllowed)
        return;
    EndRepeat();
    m_bEnded = TRUE;
    EndDialog(IDOK);
}

void CCaptureSetupDlg::OnCancel()
{
    CString text;
    text.LoadString(IDS_CAP_END_ASK);
    if (AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) == IDNO)
        return;
    EndRepeat();
    m_bEnded = TRUE;
    EndDialog(IDCANCEL);
}

void CCaptureSetupDlg::OnDestroy()
{
    // Also reached after OnOK or OnCancel, so EndRepeat can run twice; it covers a window
    // destroyed without either.
    EndRepeat();
    m_bEnded = TRUE;
    CDialog::OnDestroy();
}

// ---- list files ----

BOOL CCaptureSetupDlg::SaveList(LPCTSTR lpszPath)
{
    std::vector<capturelistfile::RowText> rows;
    // RowText is filled by position: in, out, duration, name, folder. Taking the shown texts means
    // the file is made from what the list displays.
    for (int i = 0; i < GetRowCount(); ++i)
        rows.push_back({GetRowText(i, colIn), GetRowText(i, colOut), GetRowText(i, colDuration), GetRowText(i, colFile),
                        GetRowText(i, colFolder)});
    return capturelistfile::WriteBatchList(lpszPath, rows, m_nMethod == methodSeamless);
}

void CCaptureSetupDlg::LoadList(LPCTSTR lpszPath)
{
    const CString path(lpszPath);
    const int dot = path.ReverseFind('.');
    const BOOL bIndex = dot >= 0 && path.Mid(dot + 1).CompareNoCase("rnl") == 0;
    if (GetRowCount() > 0) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        if (!Ask(IDS_CAP_DELETE_ALL_ASK, MB_YESNO | MB_ICONEXCLAMATION))
            return;
    }
    if (bIndex) {
        // The index branch empties the list before reading, so a file that fails leaves no rows;
        // the batch branch further down clears it only after rows have been read.
        DeleteAllRows();
        SwitchMethod(methodBatch);
        CWaitCursor wait;
        std::vector<capturelistfile::IndexRow> rows;
        CString error;
        if (capturelistfile::ReadIndexList(path, m_bPal, m_bDropFrame, kMaxRows, rows, error) ==
            capturelistfile::indexDamaged)
            AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        for (size_t i = 0; i < rows.size(); ++i) {
            m_nCurIn = rows[i].in;
            m_nCurOut = rows[i].out;
            // The first row takes the current name if no such file exists; later rows step on from
            // the name before.
            if (i > 0 || FileExists(m_strCurPath))
                FindFreeFileName(m_strCurPath);
            CaptureListEntry e;
            e.in = rows[i].in;
            e.out = rows[i].out;
            e.duration = rows[i].out - rows[i].in + 1;
            e.name = NameOf(WithAviExtension(m_strCurPath));
            CString folder = FolderOf(m_strCurPath);
            // Drops the closing backslash, which JoinPath puts back; for a root, "D:" becomes
            // "D:\" again.
            e.folder = folder.Left(folder.GetLength() - 1);
            m_Entries.push_back(e);
            WriteRow(GetRowCount() - 1, TRUE);
        }
        if (!rows.empty())
            Renumber();
    } else {
        // The loop uses the current points and path as working values, because SetEntryFile names
        // a row from m_strCurPath. They are restored at the end, so loading a batch list leaves
        // the fields as they were.
        const LONG in = m_nCurIn, out = m_nCurOut;
        const CString current = m_strCurPath;
        std::vector<capturelistfile::ReadRow> rows;
        BOOL bSeamless = FALSE;
        if (capturelistfile::ReadBatchList(path, m_bPal, m_bDropFrame, kMaxRows, rows, bSeamless) && !rows.empty()) {
            DeleteAllRows();
            const int method = bSeamless ? methodSeamless : methodBatch;
            if (method != m_nMethod)
                SwitchMethod(method);
            for (const capturelistfile::ReadRow& row : rows) {
                m_nCurIn = row.in;
                m_nCurOut = row.out;
                CString file = WithAviExtension(row.path);
                if (!ResolveCapturePath(file))
                    continue;
                m_strCurPath = file;
                CaptureListEntry e;
                e.in = bSeamless ? 0 : row.in;
                e.out = row.out;
                e.duration = row.duration;
                m_Entries.push_back(e);
                const int n = GetRowCount() - 1;
                WriteRow(n, TRUE);
                // Has to come before the Duration text is set, because it rewrites all columns of
                // the row. A path used by an earlier row is numbered on.
                SetEntryFile(n, FALSE);
                // The Duration column shows the file's own text.
                m_List.SetItemText(n, colDuration, row.durationText);
            }
            Renumber();
        }
        m_nCurIn = in;
        m_nCurOut = out;
        m_strCurPath = current;
        ShowFields();
        ShowPath();
    }
    ShowTotal();
}

void CCaptureSetupDlg::OnSaveList()
{
    CWinApp* pApp = AfxGetApp();
    const CString dir = pApp->GetProfileString("Config", "OpenDir4", "");
    CFileDialog dlg(FALSE, "cbl", "capture.cbl", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                    "Batch List File (*.cbl)|*.cbl|All Files (*.*)|*.*||", this);
    dlg.m_ofn.lpstrTitle = "設定をファイルに保存";
    // dir has to outlive the dialog, since m_ofn keeps a bare pointer to its text.
    if (!dir.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = dir;
    if (dlg.DoModal() == IDOK)
        SaveList(dlg.GetPathName());
    char cwd[MAX_PATH] = "";
    ::GetCurrentDirectory(MAX_PATH, cwd);
    pApp->WriteProfileString("Config", "OpenDir4", cwd);
}

void CCaptureSetupDlg::OnLoadList()
{
    CWinApp* pApp = AfxGetApp();
    const CString dir = pApp->GetProfileString("Config", "OpenDir4", "");
    CFileDialog dlg(TRUE, "cbl", "capture.cbl", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    "Batch List File (*.cbl;*.rnl)|*.cbl; *.rnl|All Files (*.*)|*.*||", this);
    dlg.m_ofn.lpstrTitle = "設定ファイルの読込み";
    if (!dir.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = dir;
    if (dlg.DoModal() == IDOK)
        LoadList(dlg.GetPathName());
    char cwd[MAX_PATH] = "";
    ::GetCurrentDirectory(MAX_PATH, cwd);
    pApp->WriteProfileString("Config", "OpenDir4", cwd);
}

// ---- commands ----

BOOL CCaptureSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_KILLFOCUS) {
        if (id == IDC_CAP_IN)
            OnInField();
        else if (id == IDC_CAP_OUT)
            OnOutField();
        else if (id == IDC_CAP_FILE)
            OnFileField();
        return TRUE;
    }
    if (code == CBN_SELCHANGE) {
        if (id == IDC_CAP_IN_OFFSET || id == IDC_CAP_OUT_OFFSET) {
            const int item = (id == IDC_CAP_IN_OFFSET ? m_InOffset : m_OutOffset).GetCurSel();
            (id == IDC_CAP_IN_OFFSET ? m_nInOffset : m_nOutOffset) = item;
            AfxGetApp()->WriteProfileInt("Config", id == IDC_CAP_IN_OFFSET ? "InOffset" : "OutOffset", item);
        } else if (id == IDC_CAP_DRIVE) {
            OnDrive();
        }
        return TRUE;
    }
    // BN_CLICKED is 0, the same code a menu command has. Other notifications from controls go to
    // the base class, while a message with lParam 0 has no control behind it and reaches the
    // switch.
    if (code != BN_CLICKED && lParam != 0)
        return CDialog::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_CAP_CAPTURE: OnCapture(); return TRUE;
    case IDC_CAP_ADD: OnAdd(); return TRUE;
    case IDC_CAP_INSERT: OnInsert(); return TRUE;
    case IDC_CAP_DELETE: OnDelete(); return TRUE;
    case IDC_CAP_DELETE_ALL: OnDeleteAll(); return TRUE;
    case IDC_CAP_GO_UP: OnMove(-1); return TRUE;
    case IDC_CAP_GO_DOWN: OnMove(1); return TRUE;
    case IDC_CAP_UPDATE: OnUpdateRow(); return TRUE;
    case IDC_CAP_BATCH: OnMethod(methodBatch); return TRUE;
    case IDC_CAP_SEAMLESS: OnMethod(methodSeamless); return TRUE;
    case IDC_CAP_BROWSE: OnBrowse(); return TRUE;
    case IDC_CAP_MARK_IN: OnMark(TRUE); return TRUE;
    case IDC_CAP_MARK_OUT: OnMark(FALSE); return TRUE;
    case IDC_CAP_SAVE: OnSaveList(); return TRUE;
    case IDC_CAP_LOAD: OnLoadList(); return TRUE;
    case IDC_CAP_DECK_STOP:
    case IDC_CAP_DECK_PLAY:
    case IDC_CAP_DECK_PAUSE:
    case IDC_CAP_DECK_REWIND:
    case IDC_CAP_DECK_PREV:
    case IDC_CAP_DECK_NEXT:
    case IDC_CAP_DECK_FORWARD: DeckButton(static_cast<int>(id)); return TRUE;
    case IDC_CAP_COMPOSITE: DeckInput(0); return TRUE;
    case IDC_CAP_SVIDEO: DeckInput(1); return TRUE;
    case IDC_CAP_DV1: DeckInput(16); return TRUE;
    case IDC_CAP_DV2: DeckInput(17); return TRUE;
    case 32772: RefreshLabel(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CCaptureSetupDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (pHdr != NULL && pHdr->idFrom == IDC_CAP_LIST && (pHdr->code == NM_CLICK || pHdr->code == LVN_ITEMCHANGED)) {
        // Selecting by key or through SelectRow sends LVN_ITEMCHANGED, which is swallowed here
        // without touching the fields, so OnMove does not overwrite what the user typed.
        if (pHdr->code == NM_CLICK)
            OnListClick();
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CCaptureSetupDlg::OnVScroll(UINT, UINT nPos, CScrollBar* pScrollBar)
{
    // For a spin MFC passes the up-down control's window in this pointer, so it is used as a plain
    // CWnd to ask for its id.
    CWnd* pSpin = reinterpret_cast<CWnd*>(pScrollBar);
    if (pSpin == NULL)
        return;
    const BOOL bIn = pSpin->GetDlgCtrlID() == IDC_CAP_IN_SPIN;
    // The position travels in 16 bits, so a step of -30 arrives as 65506 and the cast to short
    // restores the sign.
    const int step = static_cast<int>(static_cast<short>(nPos));
    const int field = bIn ? IDC_CAP_IN : IDC_CAP_OUT;
    CString text;
    GetDlgItemText(field, text);
    // Starts from the field's text and not from the stored point, so typed digits not yet read are
    // counted; a negative parse result counts as 0.
    LONG v = ParseTimecodeField(text, m_bPal, m_bDropFrame);
    v = StepDuration(v < 0 ? 0 : v, step, ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0, m_bPal, FALSE);
    (bIn ? m_nCurIn : m_nCurOut) = v;
    // The spin goes back to 0 afterwards, so the next message carries its own step and not a
    // running sum.
    SetDlgItemText(field, FieldText(v, m_bPal, m_bDropFrame));
    (bIn ? m_InSpin : m_OutSpin).SetPos32(0);
}
