// The default edit settings sheet and its two pages.
#include "DefSheet.h"

#include "DefSheetRes.h"

#include "MediaUtil.h"
#include "TimeCode.h"
#include "TransitionDlg.h"

#include <kvtx32.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// The seven lengths: edit, up-down control, value, and whether the length must last a frame.
struct Duration {
    int edit;
    int spin;
    // An index into the sheet's m_nValues, not the length itself.
    int value;
    BOOL atLeastOne;
};
// Start-up, spinning and typing all go through this table, so a length added here is handled by
// all three. The title lengths may be 0.
const Duration kDurations[] = {
    {IDC_DEF_TRANS_LEN, IDC_DEF_TRANS_SPIN, defTransitionLength, TRUE},
    {IDC_DEF_FADEIN_LEN, IDC_DEF_FADEIN_SPIN, defFadeInLength, TRUE},
    {IDC_DEF_FADEOUT_LEN, IDC_DEF_FADEOUT_SPIN, defFadeOutLength, TRUE},
    {IDC_DEF_STILL_LEN, IDC_DEF_STILL_SPIN, defStillLength, TRUE},
    {IDC_DEF_TITLEIN_LEN, IDC_DEF_TITLEIN_SPIN, defTitleInLength, FALSE},
    {IDC_DEF_TITLE_LEN, IDC_DEF_TITLE_SPIN, defTitleLength, FALSE},
    {IDC_DEF_TITLEOUT_LEN, IDC_DEF_TITLEOUT_SPIN, defTitleOutLength, FALSE},
};

const struct {
    int box;
    int value;
} kSwitches[] = {
    {IDC_DEF_FADEOUT_A, defAudioFadeOutFromA},
    {IDC_DEF_FADEIN_B, defAudioFadeInToB},
    {IDC_DEF_FADEIN_AUDIO, defAudioFadeIn},
    {IDC_DEF_FADEOUT_AUDIO, defAudioFadeOut},
};

// The program's one up-down step table, which the transition dialog uses as well.
struct SpinSteps : CTransitionDlg {
    // Gives out the table itself, not a copy, so a change made through it also reaches the
    // transition dialog.
    static UDACCEL* Table() { return s_Accel; }
};

}  // namespace

// Shift steps by seconds and Ctrl by minutes, with Shift winning when both are held. At 30 frames
// a second, 100 frames with a step of -2 and Shift become 40; a step of -4 would reach -20, which
// is limited to 0 and then raised to 1 if the length must last a frame.
LONG StepDuration(LONG nValue, int nDelta, BOOL bShift, BOOL bCtrl, BOOL bPal, BOOL bAtLeastOne)
{
    // The step is a signed 16-bit number. The sum is made in 64 bits because a value near the LONG
    // limit plus a minute step would overflow 32.
    int64_t d = static_cast<int16_t>(nDelta);
    if (bShift)
        d *= bPal ? 25 : 30;
    else if (bCtrl)
        d *= bPal ? 1500 : 1800;
    int64_t v = std::clamp<int64_t>(static_cast<int64_t>(nValue) + d, 0, INT32_MAX);
    if (v == 0 && bAtLeastOne)
        v = 1;
    return static_cast<LONG>(v);
}

// Free space is rounded down to whole 64 KB blocks, 2056 bytes are taken off and the rest is
// divided by the bytes per frame. 1,000,000 free bytes become 983,040, then 980,984, which is 8
// frames, or 6 in PAL.
LONG RecordingFramesOfFreeBytes(ULONGLONG nFreeBytes, BOOL bPal)
{
    // Limited before the conversion, so that a huge count cannot turn negative.
    int64_t usable = static_cast<int64_t>(std::min<ULONGLONG>(nFreeBytes, INT64_MAX) & ~0xFFFFULL) - 2056;
    if (usable <= 0)
        return 0;
    int64_t frames = usable / (bPal ? 144008 : 120008);
    return static_cast<LONG>(std::min<int64_t>(frames, INT32_MAX));
}

// The semicolon marks drop-frame counting, which PAL does not have, so the flag is ignored there.
void SetDlgItemTimecode(CWnd* pParent, LONG nFrames, int nID, BOOL bPal, BOOL bDropFrame)
{
    WORD h = 0, m = 0, s = 0, f = 0;
    FramesToTimecode(static_cast<DWORD>(nFrames), bPal, bDropFrame, &h, &m, &s, &f);
    CString text;
    text.Format("%02d:%02d:%02d%c%02d", h, m, s, (!bPal && bDropFrame) ? ';' : ':', f);
    pParent->SetDlgItemText(nID, text);
}

// ---- Default Settings ----

IMPLEMENT_DYNCREATE(CDefValuePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDefValuePage, CPropertyPage)
ON_WM_VSCROLL()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_BN_CLICKED(IDC_DEF_TRANS_SETTINGS, OnTransitionSettings)
END_MESSAGE_MAP()

CDefValuePage::CDefValuePage()
    : CPropertyPage(IDD_DEF_VALUE),
      m_pSheet(NULL),
      m_bDropFrame(static_cast<WORD>(KvtGetAdjustment(4))),
      m_bPAL(static_cast<WORD>(KvtGetAdjustment(1)))
{
    CWinApp* app = AfxGetApp();
    // Colours that were not stored, or cannot be read for want of an application object, start as
    // white.
    for (int i = 0; i < 16; ++i) {
        CString key;
        key.Format("UsedColor%d", i);
        m_CustomColors[i] = app ? app->GetProfileInt("Config", key, 0xFFFFFF) : 0xFFFFFF;
    }
    // The shared table is changed in place to one second, ten seconds and one minute at 25 frames.
    // It must happen before OnInitDialog hands the table to the up-down controls, and it stays
    // changed after the page is gone.
    if (m_bPAL) {
        UDACCEL* steps = SpinSteps::Table();
        steps[1].nInc = 25;
        steps[2].nInc = 250;
        steps[3].nInc = 1500;
    }
}

// The sheet's values and default transition must be filled in before the page is shown, as they
// are read here once.
BOOL CDefValuePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_DEF_TRANS_NAME, m_pSheet->m_DefTransition.m_strName);
    for (const Duration& d : kDurations) {
        // The up-down controls hold no length, only the step from 0, which is why their range
        // reaches equally far both ways.
        ShowDuration(d.value);
        HWND spin = ::GetDlgItem(m_hWnd, d.spin);
        ::SendMessage(spin, UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
        ::SendMessage(spin, UDM_SETPOS32, 0, 0);
        ::SendMessage(spin, UDM_SETACCEL, CTransitionDlg::accelSteps,
                      reinterpret_cast<LPARAM>(CTransitionDlg::GetAccelTable()));
    }
    for (const auto& s : kSwitches)
        CheckDlgButton(s.box, m_pSheet->m_nValues[s.value] ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Takes an index into m_nValues. One that is not in the table of lengths shows nothing.
void CDefValuePage::ShowDuration(int nIndex)
{
    for (const Duration& d : kDurations)
        if (d.value == nIndex)
            SetDlgItemTimecode(this, m_pSheet->m_nValues[nIndex], d.edit, m_bPAL, m_bDropFrame);
}

void CDefValuePage::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (!pScrollBar)
        return;
    int id = ::GetDlgCtrlID(pScrollBar->m_hWnd);
    for (const Duration& d : kDurations) {
        if (d.spin != id)
            continue;
        // The control's position is the step asked for; it goes back to 0 after each one.
        int delta = static_cast<int16_t>(LOWORD(::SendMessage(pScrollBar->m_hWnd, UDM_GETPOS, 0, 0)));
        // Nothing to do when the control is already back at 0.
        if (delta == 0)
            return;
        // A reference into the sheet's array: the new length is stored at once, not when the sheet
        // is closed with OK.
        LONG& value = m_pSheet->m_nValues[d.value];
        value = StepDuration(value, delta, ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0, m_bPAL,
                             d.atLeastOne);
        ShowDuration(d.value);
        ::SendMessage(pScrollBar->m_hWnd, UDM_SETPOS32, 0, 0);
        return;
    }
}

// Serves the edits and check boxes from the two tables, so they need no message map entries of
// their own. Other commands go on to the base class.
BOOL CDefValuePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Typed text is read only when the edit loses the focus, so a half-typed timecode is not
    // converted.
    if (code == EN_KILLFOCUS) {
        for (const Duration& d : kDurations) {
            if (d.edit != id)
                continue;
            CString text;
            GetDlgItemText(id, text);
            LONG frames = static_cast<LONG>(TimecodeToFrames(text, m_bPAL, m_bDropFrame));
            if (frames == 0 && d.atLeastOne)
                frames = 1;
            // An unchanged value leaves the typed text as it stands.
            if (frames != m_pSheet->m_nValues[d.value]) {
                m_pSheet->m_nValues[d.value] = frames;
                ShowDuration(d.value);
            }
            return TRUE;
        }
    } else if (code == BN_CLICKED) {
        for (const auto& s : kSwitches) {
            if (s.box == id) {
                m_pSheet->m_nValues[s.value] = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
                return TRUE;
            }
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// Gives the field's place in the page's coordinates, or an empty rectangle when the control is
// missing. Painting and hit testing both use it, so the area that is clicked is the one that is
// drawn.
CRect CDefValuePage::FieldRect(int nID)
{
    CRect r;
    if (CWnd* field = GetDlgItem(nID)) {
        field->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

void CDefValuePage::OnPaint()
{
    CPaintDC dc(this);
    const struct {
        int field;
        int value;
    } fields[] = {{IDC_DEF_FADEIN_COLOR, defFadeInColor}, {IDC_DEF_FADEOUT_COLOR, defFadeOutColor}};
    for (const auto& f : fields) {
        CRect r = FieldRect(f.field);
        if (r.IsRectEmpty())
            continue;
        // The colour is painted by the page itself from the sheet's values, so a changed value
        // shows after the field is invalidated.
        dc.FillSolidRect(&r, static_cast<COLORREF>(m_pSheet->m_nValues[f.value]));
        // A sunken frame two pixels deep.
        for (int i = 0; i < 2; ++i) {
            dc.Draw3dRect(&r, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
            // Shrinking the rectangle puts the second pass one pixel inside the first.
            r.DeflateRect(1, 1);
        }
    }
}

void CDefValuePage::OnLButtonDown(UINT nFlags, CPoint point)
{
    const struct {
        int field;
        int value;
    } fields[] = {{IDC_DEF_FADEIN_COLOR, defFadeInColor}, {IDC_DEF_FADEOUT_COLOR, defFadeOutColor}};
    for (const auto& f : fields) {
        if (!FieldRect(f.field).PtInRect(point))
            continue;
        // A reference to the stored colour, which is written only after OK; cancelling leaves it
        // as it was.
        LONG& value = m_pSheet->m_nValues[f.value];
        CColorDialog dlg(static_cast<COLORREF>(value), CC_FULLOPEN, this);
        dlg.SetCurrentColor(static_cast<COLORREF>(value));
        // The page's own custom colours; what the dialog changes in them is not stored.
        dlg.m_cc.lpCustColors = m_CustomColors;
        if (dlg.DoModal() == IDOK) {
            value = static_cast<LONG>(dlg.GetColor());
            for (int field : {IDC_DEF_FADEIN_COLOR, IDC_DEF_FADEOUT_COLOR}) {
                CRect r = FieldRect(field);
                ::InvalidateRect(m_hWnd, &r, FALSE);
            }
        }
        return;
    }
    CPropertyPage::OnLButtonDown(nFlags, point);
}

// The dialog works on copies of the transition and its length. They are copied back only on OK, so
// a cancelled dialog changes nothing in the sheet.
void CDefValuePage::OnTransitionSettings()
{
    CTransitionDlg dlg(this);
    dlg.m_pNames = m_pSheet->m_pEffectNames;
    dlg.m_pModel = m_pSheet->m_pModel;
    dlg.m_nIndex = -1;
    dlg.m_strEffect = m_pSheet->m_DefTransition.m_strName;
    dlg.m_nDuration = m_pSheet->m_nValues[defTransitionLength];
    dlg.m_Param.Copy(m_pSheet->m_DefTransition);
    if (dlg.DoModal() != IDOK)
        return;
    m_pSheet->m_DefTransition.Copy(dlg.m_Param);
    m_pSheet->m_nValues[defTransitionLength] = dlg.m_nDuration;
    // The dialog can change both the length and the effect, so both fields are refreshed.
    ShowDuration(defTransitionLength);
    SetDlgItemText(IDC_DEF_TRANS_NAME, m_pSheet->m_DefTransition.m_strName);
}

// ---- Temporary Drives ----

IMPLEMENT_DYNCREATE(CDefTempDirPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDefTempDirPage, CPropertyPage)
ON_BN_CLICKED(IDC_DEF_ADD, OnAdd)
ON_BN_CLICKED(IDC_DEF_DELETE, OnDelete)
ON_BN_CLICKED(IDC_DEF_UP, OnUp)
ON_BN_CLICKED(IDC_DEF_DOWN, OnDown)
END_MESSAGE_MAP()

CDefTempDirPage::CDefTempDirPage()
    : CPropertyPage(IDD_DEF_TEMPDIR),
      m_pSheet(NULL),
      m_bDropFrame(static_cast<WORD>(KvtGetAdjustment(4))),
      m_bPAL(static_cast<WORD>(KvtGetAdjustment(1))),
      m_nTotalFrames(0)
{
}

// Only the drive letter counts, since the time comes from the free space of the whole drive. The
// line must begin with that letter: OnAdd and RebuildFolderList read it back from there.
LONG CDefTempDirPage::GetDriveRecordingTime(TCHAR cDrive, CString* pLine)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(cDrive)));
    CString root;
    root.Format("%c:\\", letter);
    LONG frames = RecordingFramesOfFreeBytes(GetDiskFreeBytes(root), m_bPAL);
    if (pLine) {
        WORD h = 0, m = 0, s = 0, f = 0;
        FramesToTimecode(static_cast<DWORD>(frames), m_bPAL, m_bDropFrame, &h, &m, &s, &f);
        CString time;
        time.Format("%02d:%02d:%02d%c%02d", h, m, s, (!m_bPAL && m_bDropFrame) ? ';' : ':', f);
        pLine->Format("%c:\\Zun_Temp\\     .....     %s Free", letter, static_cast<LPCTSTR>(time));
    }
    return frames;
}

void CDefTempDirPage::ShowTotal()
{
    SetDlgItemTimecode(this, m_nTotalFrames, IDC_DEF_TOTAL, m_bPAL, m_bDropFrame);
}

void CDefTempDirPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DEF_DRIVES, m_wndDrives);
    DDX_Control(pDX, IDC_DEF_FOLDERS, m_wndFolders);
}

BOOL CDefTempDirPage::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the two control members. They cannot be
    // used before it.
    CPropertyPage::OnInitDialog();
    CComboBox* drives = &m_wndDrives;
    for (char c = 'A'; c <= 'Z'; ++c) {
        char root[4] = {c, ':', '\\', 0};
        // Only fixed drives are offered; removable, network and optical ones are left out.
        if (::GetDriveTypeA(root) == DRIVE_FIXED) {
            CString letter;
            letter.Format("%C", c);
            drives->AddString(letter);
        }
    }
    // With no drive listed this selects nothing, and OnAdd then just beeps.
    drives->SetCurSel(0);
    CListBox* list = Folders();
    m_nTotalFrames = 0;
    for (INT_PTR i = 0; i < m_pSheet->m_TempDirs.GetSize(); ++i) {
        const CString& folder = m_pSheet->m_TempDirs[i];
        // An empty entry has no drive letter to read and gets no line.
        if (folder.IsEmpty())
            continue;
        CString line;
        // Added in 64 bits and held at the LONG limit, so several large drives cannot make the
        // total overflow.
        m_nTotalFrames = static_cast<LONG>(
            std::min<int64_t>(INT32_MAX, static_cast<int64_t>(m_nTotalFrames) + GetDriveRecordingTime(folder[0], &line)));
        list->AddString(line);
    }
    ShowTotal();
    list->SetCurSel(0);
    return TRUE;
}

// The list box is the master here: after each change to it, the sheet's folders and the total are
// made again from its lines, in their order. Only the first letter of a line is used, so a folder
// stored under another path comes back as its drive's Zun_Temp.
void CDefTempDirPage::RebuildFolderList()
{
    CListBox* list = Folders();
    m_pSheet->m_TempDirs.RemoveAll();
    m_nTotalFrames = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString line;
        list->GetText(i, line);
        if (line.IsEmpty())
            continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        CString folder;
        folder.Format("%c:\\Zun_Temp\\", letter);
        m_pSheet->m_TempDirs.Add(folder);
        m_nTotalFrames = static_cast<LONG>(
            std::min<int64_t>(INT32_MAX, static_cast<int64_t>(m_nTotalFrames) + GetDriveRecordingTime(letter)));
    }
    ShowTotal();
}

void CDefTempDirPage::OnAdd()
{
    CComboBox* drives = &m_wndDrives;
    int choice = drives->GetCurSel();
    if (choice < 0) {
        ::MessageBeep(0);
        return;
    }
    CString letter;
    drives->GetLBText(choice, letter);
    CListBox* list = Folders();
    const int upper = std::toupper(static_cast<unsigned char>(letter[0]));
    // A drive may be listed once, whatever the case of its letter, as a second line would count
    // the same free space twice.
    for (int i = 0; i < list->GetCount(); ++i) {
        CString line;
        list->GetText(i, line);
        if (!line.IsEmpty() && std::toupper(static_cast<unsigned char>(line[0])) == upper) {
            ::MessageBeep(0);
            return;
        }
    }
    CString line;
    GetDriveRecordingTime(letter[0], &line);
    // Before the selected line, which the new drive replaces in priority; else at the end.
    int at = list->GetCurSel();
    // With no selection the index is -1, which InsertString takes as the end of the list.
    list->InsertString(at, line);
    RebuildFolderList();
}

void CDefTempDirPage::OnDelete()
{
    CListBox* list = Folders();
    int sel = list->GetCurSel();
    if (sel < 0) {
        ::MessageBeep(0);
        return;
    }
    list->DeleteString(sel);
    int count = list->GetCount();
    // The selection stays at the same place, or moves to the new last line: deleting index 2 of
    // three lines leaves two and selects index 1.
    if (count > 0)
        list->SetCurSel(std::min(sel, count - 1));
    RebuildFolderList();
}

void CDefTempDirPage::OnUp()
{
    CListBox* list = Folders();
    int sel = list->GetCurSel();
    // Covers both no selection (-1) and the first line, which has nowhere to go.
    if (sel <= 0) {
        ::MessageBeep(0);
        return;
    }
    CString line;
    list->GetText(sel, line);
    list->DeleteString(sel);
    list->InsertString(sel - 1, line);
    list->SetCurSel(sel - 1);
    RebuildFolderList();
}

void CDefTempDirPage::OnDown()
{
    CListBox* list = Folders();
    int sel = list->GetCurSel();
    if (sel < 0 || sel >= list->GetCount() - 1) {
        ::MessageBeep(0);
        return;
    }
    CString line;
    list->GetText(sel, line);
    list->DeleteString(sel);
    // The index counts after the deletion: moving A down in A, B, C leaves B, C, and inserting at
    // 1 gives B, A, C.
    list->InsertString(sel + 1, line);
    list->SetCurSel(sel + 1);
    RebuildFolderList();
}

// ---- the sheet ----

IMPLEMENT_DYNAMIC(CDefSheet, CPropertySheet)

CDefSheet::CDefSheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_pEffectNames(NULL), m_pModel(NULL)
{
    // Every value is 0 until the caller fills the array, which has to be done before the sheet is
    // shown.
    std::fill(std::begin(m_nValues), std::end(m_nValues), 0);
    // The pages work directly on the sheet's data through this pointer, so it must be set before
    // either of them is created as a window.
    m_ValuePage.m_pSheet = this;
    m_TempDirPage.m_pSheet = this;
    AddPage(&m_ValuePage);
    AddPage(&m_TempDirPage);
    // Takes away the Apply button. The flag has to be set before the sheet is created.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}
