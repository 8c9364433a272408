/*
 * Runs three dialogs in which frame values are typed or stepped with spins. A typed field is read
 * when it loses focus and a spin's step arrives as a scroll message; either way the value goes
 * through the timecodeentry functions, into the dialog's members and back to the fields. The base
 * class holds the video standard and the reading, showing and stepping that the three share. The
 * members are both input and result: they must be set before the dialog opens, since OnInitDialog
 * fills the fields from them.
 */
#include "TimecodeDialogs.h"

#include "DefSheet.h"
#include "TimecodeDlgRes.h"

#include <kvtx32.h>

#include <algorithm>
#include <iterator>

namespace {

BOOL KeyHeld(int vk)
{
    return (::GetKeyState(vk) & 0x8000) != 0;
}

// The steps a held spin takes after 0, 3, 6 and 9 seconds; PAL counts seconds of 25 frames.
void PatchForPal(UDACCEL* pAccel)
{
    // One second, ten seconds and a minute, in place of 30, 300 and 1800; the first step stays one
    // frame.
    pAccel[1].nInc = 25;
    pAccel[2].nInc = 250;
    pAccel[3].nInc = 1500;
}

// Which field of the Trimming dialog a control belongs to.
timecodeentry::TrimField TrimFieldOf(int nControl)
{
    switch (nControl) {
    case IDC_TC_IN: case IDC_TC_IN_FRAME: case IDC_TC_IN_SPIN: case IDC_TC_IN_FRAME_SPIN:
        return timecodeentry::trimIn;
    case IDC_TC_OUT: case IDC_TC_OUT_FRAME: case IDC_TC_OUT_SPIN: case IDC_TC_OUT_FRAME_SPIN:
        return timecodeentry::trimOut;
    case IDC_TC_DURATION: case IDC_TC_DURATION_FRAME: case IDC_TC_DURATION_SPIN: case IDC_TC_DURATION_FRAME_SPIN:
        return timecodeentry::trimDuration;
    default:
        // Begin is also the answer for a control of no field, so callers must sort out foreign IDs
        // first.
        return timecodeentry::trimBegin;
    }
}

BOOL IsTrimEdit(int nID)
{
    switch (nID) {
    case IDC_TC_IN: case IDC_TC_IN_FRAME: case IDC_TC_OUT: case IDC_TC_OUT_FRAME: case IDC_TC_DURATION:
    case IDC_TC_DURATION_FRAME: case IDC_TC_BEGIN: case IDC_TC_BEGIN_FRAME:
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// ---- common -------------------------------------------------------------------------------

CTimecodeEntryDlg::CTimecodeEntryDlg(UINT nIDTemplate, CWnd* pParent, UDACCEL* pAccel)
    : CDialog(nIDTemplate, pParent),
      m_bDropFrame(static_cast<WORD>(::KvtGetAdjustment(4))),
      m_bPAL(static_cast<WORD>(::KvtGetAdjustment(1))),
      m_pAccel(pAccel)
{
    // The table is the derived class's static one, so the change outlives this dialog; doing it
    // again writes the same values.
    if (m_bPAL)
        PatchForPal(m_pAccel);
}

void CTimecodeEntryDlg::SetUpSpin(int nID)
{
    // The spin holds no value of its own: with a range on both sides of 0, its position is just a
    // signed step.
    HWND spin = ::GetDlgItem(m_hWnd, nID);
    ::SendMessage(spin, UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
    ::SendMessage(spin, UDM_SETACCEL, 4, reinterpret_cast<LPARAM>(m_pAccel));
    ::SendMessage(spin, UDM_SETPOS32, 0, 0);
}

void CTimecodeEntryDlg::ShowTimecode(int nID, LONG nFrames)
{
    SetDlgItemText(nID, timecodeentry::TimecodeText(nFrames, m_bPAL, m_bDropFrame));
}

void CTimecodeEntryDlg::ShowFrames(int nID, LONG nFrames)
{
    SetDlgItemText(nID, timecodeentry::FrameText(nFrames));
}

LONG CTimecodeEntryDlg::ReadField(int nID)
{
    CString text;
    GetDlgItemText(nID, text);
    return timecodeentry::ReadValue(text, m_bPAL, m_bDropFrame);
}

LONG CTimecodeEntryDlg::StepFrom(CWnd* pSpin, LONG nValue, int nPos)
{
    const LONG v = StepDuration(nValue, nPos, KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL), m_bPAL, FALSE);
    // Unless put back to 0, the spin would count the earlier step again: a second click would
    // arrive as 2, not 1.
    if (pSpin != NULL)
        ::SendMessage(pSpin->m_hWnd, UDM_SETPOS32, 0, 0);
    return v;
}

// ---- Jump ---------------------------------------------------------------------------------

UDACCEL CJumpDialog::s_Accel[4] = {{0, 1}, {3, 30}, {6, 300}, {9, 1800}};

// The map chains to CDialog because CTimecodeEntryDlg has no map of its own. Should it get one,
// the maps of the three dialogs must name it, or its handlers are not reached.
BEGIN_MESSAGE_MAP(CJumpDialog, CDialog)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CJumpDialog::CJumpDialog(CWnd* pParent) : CTimecodeEntryDlg(IDD_JUMP, pParent, s_Accel) {}

BOOL CJumpDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpSpin(IDC_TC_IN_SPIN);
    SetUpSpin(IDC_TC_IN_FRAME_SPIN);
    Show();
    return TRUE;
}

void CJumpDialog::Show()
{
    ShowTimecode(IDC_TC_IN, static_cast<LONG>(m_nFrame));
    ShowFrames(IDC_TC_IN_FRAME, static_cast<LONG>(m_nFrame));
}

void CJumpDialog::Apply(LONG v)
{
    // Both fields are rewritten from the stored result, so timecode and frame count agree
    // whichever was edited.
    m_nFrame = timecodeentry::JumpTo(v, m_nMaxFrame);
    Show();
}

BOOL CJumpDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    if (HIWORD(wParam) == EN_KILLFOCUS && (nID == IDC_TC_IN || nID == IDC_TC_IN_FRAME)) {
        Apply(ReadField(nID));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CJumpDialog::OnVScroll(UINT, UINT nPos, CScrollBar* pScrollBar)
{
    // The sender is a spin, not a scroll bar, so only CWnd functions are used on it. The pointer
    // is null when the message comes from a window's own scroll bar.
    CWnd* pSpin = reinterpret_cast<CWnd*>(pScrollBar);
    if (pSpin == NULL)
        return;
    const int nID = pSpin->GetDlgCtrlID();
    if (nID == IDC_TC_IN_SPIN || nID == IDC_TC_IN_FRAME_SPIN)
        Apply(StepFrom(pSpin, static_cast<LONG>(m_nFrame), static_cast<int>(nPos)));
}

void CJumpDialog::OnOK()
{
    CWnd* pFocus = GetFocus();
    const int nID = pFocus != NULL ? pFocus->GetDlgCtrlID() : 0;
    // Enter in a field takes its value and moves to the OK button instead of closing; a second
    // Enter then closes the dialog. The parent test keeps a window elsewhere with the same ID from
    // counting.
    if (pFocus != NULL && pFocus->GetParent() == this && (nID == IDC_TC_IN || nID == IDC_TC_IN_FRAME)) {
        Apply(ReadField(nID));
        GotoDlgCtrl(GetDlgItem(IDOK));
        return;
    }
    CDialog::OnOK();
}

// ---- Trimming -----------------------------------------------------------------------------

UDACCEL CTrimDialog::s_Accel[4] = {{0, 1}, {3, 30}, {6, 300}, {9, 1800}};

BEGIN_MESSAGE_MAP(CTrimDialog, CDialog)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CTrimDialog::CTrimDialog(CWnd* pParent) : CTimecodeEntryDlg(IDD_TRIM, pParent, s_Accel) {}

BOOL CTrimDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int nSpin : {IDC_TC_DURATION_SPIN, IDC_TC_DURATION_FRAME_SPIN})
        SetUpSpin(nSpin);
    // The ID loops rely on the order of the numbers in the resource header; the null test passes
    // over numbers that have no control.
    if (!m_bStill)
        for (int nSpin : {IDC_TC_IN_SPIN, IDC_TC_IN_FRAME_SPIN, IDC_TC_OUT_SPIN, IDC_TC_OUT_FRAME_SPIN})
            SetUpSpin(nSpin);
    else
        for (int nID = IDC_TC_IN_SPIN; nID <= IDC_TC_OUT_FRAME_SPIN; ++nID)
            if (CWnd* p = GetDlgItem(nID))
                p->EnableWindow(FALSE);
    if (m_bBeginEditable)
        for (int nSpin : {IDC_TC_BEGIN_SPIN, IDC_TC_BEGIN_FRAME_SPIN})
            SetUpSpin(nSpin);
    else
        for (int nID = IDC_TC_BEGIN; nID <= IDC_TC_BEGIN_FRAME_SPIN; ++nID)
            if (CWnd* p = GetDlgItem(nID))
                p->EnableWindow(FALSE);
    Show();
    return TRUE;
}

void CTrimDialog::Show()
{
    if (!m_bStill) {
        ShowTimecode(IDC_TC_IN, m_nIn);
        ShowFrames(IDC_TC_IN_FRAME, m_nIn);
        ShowTimecode(IDC_TC_OUT, m_nOut);
        ShowFrames(IDC_TC_OUT_FRAME, m_nOut);
    }
    ShowTimecode(IDC_TC_DURATION, m_nDuration);
    ShowFrames(IDC_TC_DURATION_FRAME, m_nDuration);
    if (m_bBeginEditable) {
        ShowTimecode(IDC_TC_BEGIN, m_nBegin);
        ShowFrames(IDC_TC_BEGIN_FRAME, m_nBegin);
    }
}

LONG CTrimDialog::ValueOf(int nControl) const
{
    switch (TrimFieldOf(nControl)) {
    case timecodeentry::trimIn: return m_nIn;
    case timecodeentry::trimOut: return m_nOut;
    case timecodeentry::trimDuration: return m_nDuration;
    default: return m_nBegin;
    }
}

void CTrimDialog::Apply(int nControl, LONG v)
{
    // ApplyTrim works on a copy of the members. The source length and the still flag only go in;
    // the other four are taken back together, as a change to one may move others.
    timecodeentry::Trim t;
    t.in = m_nIn, t.out = m_nOut, t.duration = m_nDuration, t.source = m_nSourceLength, t.begin = m_nBegin;
    t.bStill = m_bStill;
    timecodeentry::ApplyTrim(t, TrimFieldOf(nControl), v);
    m_nIn = t.in, m_nOut = t.out, m_nDuration = t.duration, m_nBegin = t.begin;
    Show();
}

BOOL CTrimDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    if (HIWORD(wParam) == EN_KILLFOCUS && IsTrimEdit(nID)) {
        Apply(nID, ReadField(nID));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CTrimDialog::OnVScroll(UINT, UINT nPos, CScrollBar* pScrollBar)
{
    CWnd* pSpin = reinterpret_cast<CWnd*>(pScrollBar);
    if (pSpin == NULL)
        return;
    const int nID = pSpin->GetDlgCtrlID();
    // The range relies on the order of the IDs, and edit fields that fall inside it are left out.
    // A foreign control let through would step the begin value, TrimFieldOf's default.
    if (nID >= IDC_TC_IN_SPIN && nID <= IDC_TC_BEGIN_FRAME_SPIN && !IsTrimEdit(nID))
        Apply(nID, StepFrom(pSpin, ValueOf(nID), static_cast<int>(nPos)));
}

void CTrimDialog::OnOK()
{
    CWnd* pFocus = GetFocus();
    const int nID = pFocus != NULL ? pFocus->GetDlgCtrlID() : 0;
    if (pFocus == NULL || pFocus->GetParent() != this || !IsTrimEdit(nID)) {
        CDialog::OnOK();
        return;
    }
    Apply(nID, ReadField(nID));
    // Enter walks the timecode fields and the frame fields in separate chains: In, Out, Duration,
    // Begin, OK. A disabled Begin is passed over, and from either Begin field the preset OK
    // stands.
    int nNext = IDOK;
    switch (nID) {
    case IDC_TC_IN: nNext = IDC_TC_OUT; break;
    case IDC_TC_IN_FRAME: nNext = IDC_TC_OUT_FRAME; break;
    case IDC_TC_OUT: nNext = IDC_TC_DURATION; break;
    case IDC_TC_OUT_FRAME: nNext = IDC_TC_DURATION_FRAME; break;
    case IDC_TC_DURATION: nNext = m_bBeginEditable ? IDC_TC_BEGIN : IDOK; break;
    case IDC_TC_DURATION_FRAME: nNext = m_bBeginEditable ? IDC_TC_BEGIN_FRAME : IDOK; break;
    default: break;
    }
    GotoDlgCtrl(GetDlgItem(nNext));
}

// ---- Duration -----------------------------------------------------------------------------

UDACCEL CDurationDlg::s_Accel[4] = {{0, 1}, {3, 30}, {6, 300}, {9, 1800}};

BEGIN_MESSAGE_MAP(CDurationDlg, CDialog)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CDurationDlg::CDurationDlg(CWnd* pParent) : CTimecodeEntryDlg(IDD_DURATION, pParent, s_Accel) {}

BOOL CDurationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpSpin(IDC_TC_LENGTH_SPIN);
    Show();
    return TRUE;
}

void CDurationDlg::Show()
{
    ShowTimecode(IDC_TC_LENGTH, m_nDuration);
}

BOOL CDurationDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_KILLFOCUS && LOWORD(wParam) == IDC_TC_LENGTH) {
        const LONG v = timecodeentry::DurationOf(ReadField(IDC_TC_LENGTH));
        // The text is rewritten only for a new value; an entry that reads as the present duration
        // stays as typed.
        if (v != m_nDuration) {
            m_nDuration = v;
            Show();
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDurationDlg::OnVScroll(UINT, UINT nPos, CScrollBar* pScrollBar)
{
    // A position whose low 16 bits are 0 is no step, and the duration and its text are then left
    // alone.
    CWnd* pSpin = reinterpret_cast<CWnd*>(pScrollBar);
    if (pSpin == NULL || pSpin->GetDlgCtrlID() != IDC_TC_LENGTH_SPIN || static_cast<int16_t>(nPos) == 0)
        return;
    m_nDuration = timecodeentry::DurationOf(StepFrom(pSpin, m_nDuration, static_cast<int>(nPos)));
    Show();
}
