/*
 * Edits a capture time limit held as one frame count and shown twice, as timecode and as a plain
 * eight-digit number. Typed text goes through Commit, which parses it, stores at least 1 and
 * rewrites both fields; a spin click goes through StepLimit and ends in the same rewrite. Parsing
 * and formatting must use the same rate and drop-frame choice, which the constructor sets from the
 * video standard. The check box switches the limit and greys its controls without touching the
 * count.
 */
#include "LimitCaptureTimeDlg.h"

#include "LimitDlgRes.h"

#include <kvtx32.h>

#include <climits>
#include <cstring>

BEGIN_MESSAGE_MAP(CLimitCaptureTimeDlg, CDialog)
    ON_BN_CLICKED(IDC_LIMIT_ENABLE, OnEnable)
    ON_EN_KILLFOCUS(IDC_LIMIT_TIME, OnTimeKillFocus)
    ON_EN_KILLFOCUS(IDC_LIMIT_FRAMES, OnFramesKillFocus)
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CLimitCaptureTimeDlg::CLimitCaptureTimeDlg(CWnd* pParent) : CDialog(IDD_LIMIT_CAPTURE_TIME, pParent)
{
    m_bPal = ::KvtGetAdjustment(1) == 1;
    m_nFps = m_bPal ? 25 : 30;
    // Drop-frame can be set only when the standard is not PAL, so the drop-frame arithmetic may
    // rely on 30 frames a second.
    m_bDropFrame = !m_bPal && ::KvtGetAdjustment(4) != 0;
}

// Reads groups of digits from the right, with anything else as a separator, so "5:00" is 5
// seconds: 150 frames at 30. A plain frame number is a single group and parses as itself, which
// lets both edits share this method. Groups beyond the fourth are ignored; no digits or an
// overflow give 0.
LONG CLimitCaptureTimeDlg::ParseTimecode(LPCTSTR lpszText, int nFps, BOOL bDropFrame)
{
    long long group[4] = {0, 0, 0, 0};  // frames, seconds, minutes, hours
    const char* begin = lpszText != NULL ? lpszText : "";
    const char* p = begin + std::strlen(begin);
    for (int g = 0; g < 4; ++g) {
        while (p > begin && (p[-1] < '0' || p[-1] > '9'))
            --p;
        if (p == begin)
            break;
        const char* end = p;
        while (p > begin && p[-1] >= '0' && p[-1] <= '9')
            --p;
        long long v = 0;
        for (const char* q = p; q < end; ++q) {
            v = v * 10 + (*q - '0');
            // Checked at each digit, so a long run of digits cannot overflow v.
            if (v > INT_MAX)
                return 0;
        }
        group[g] = v;
    }
    long long f = group[0], s = group[1], m = group[2], h = group[3], result;
    if (!bDropFrame) {
        result = ((h * 60 + m) * 60 + s) * nFps + f;
    } else {
        // Seconds and minutes are carried first because the drop rule depends on the true minute:
        // 75 seconds must count as minute 1, second 15.
        m += s / 60;
        s %= 60;
        h += m / 60;
        m %= 60;
        // Numbers 0 and 1 do not exist at the start of a minute, except each tenth, so they move
        // up to 2. 00:01:00;00 becomes 1798 + 2 = 1800 frames.
        if (m % 10 != 0 && s == 0 && f < 2)
            f = 2;
        result = (h * 6 + m / 10) * 17982 + (m % 10) * 1798 + s * 30 + f;
    }
    return result < 0 || result > INT_MAX ? 0 : static_cast<LONG>(result);
}

CString CLimitCaptureTimeDlg::FormatTimecode(LONG nFrames, int nFps, BOOL bDropFrame)
{
    CString text;
    if (nFrames < 0)
        nFrames = 0;
    if (bDropFrame) {
        LONG h = nFrames / 107892, rest = nFrames % 107892;
        LONG tens = rest / 17982, inTen = rest % 17982, m, within;
        // The first minute of each ten has all 1800 numbers, the other nine 1798, starting at 2.
        // Frame 1800 gives minute 1 and within 2, shown as 00:01:00;02.
        if (inTen < 1800) {
            m = tens * 10;
            within = inTen;
        } else {
            m = tens * 10 + (inTen - 1800) / 1798 + 1;
            within = (inTen - 1800) % 1798 + 2;
        }
        text.Format("%02d:%02d:%02d;%02d", static_cast<int>(h), static_cast<int>(m), static_cast<int>(within / 30),
                    static_cast<int>(within % 30));
        return text;
    }
    LONG secs = nFrames / nFps;
    text.Format("%02d:%02d:%02d:%02d", static_cast<int>(secs / 3600 % 60), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60), static_cast<int>(nFrames % nFps));
    return text;
}

LONG CLimitCaptureTimeDlg::StepLimit(LONG nFrames, int nPosition, BOOL bShift, BOOL bCtrl, int nFps)
{
    // The cast restores the sign of a 16-bit position: 65535 becomes -1.
    long long step = static_cast<short>(nPosition);
    // Shift wins when both keys are down.
    if (bShift)
        step *= nFps;
    else if (bCtrl)
        step *= 60LL * nFps;
    long long v = static_cast<long long>(nFrames) + step;
    if (v < 1)
        v = 1;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<LONG>(v);
}

BOOL CLimitCaptureTimeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndTimeSpin.SubclassDlgItem(IDC_LIMIT_TIME_SPIN, this);
    m_wndFrameSpin.SubclassDlgItem(IDC_LIMIT_FRAME_SPIN, this);
    // The step grows after 3, 6 and 9 seconds of holding: one frame, one second, ten seconds, one
    // minute.
    const UDACCEL accel[4] = {{0, 1},
                              {3, static_cast<UINT>(m_nFps)},
                              {6, static_cast<UINT>(10 * m_nFps)},
                              {9, static_cast<UINT>(60 * m_nFps)}};
    for (CSpinButtonCtrl* spin : {&m_wndTimeSpin, &m_wndFrameSpin}) {
        spin->SetRange(-32767, 32767);
        spin->SetAccel(4, const_cast<UDACCEL*>(accel));
        spin->SetPos(0);
    }
    Show();
    CheckDlgButton(IDC_LIMIT_ENABLE, m_bEnable ? BST_CHECKED : BST_UNCHECKED);
    EnableControls();
    return TRUE;
}

void CLimitCaptureTimeDlg::Show()
{
    SetDlgItemText(IDC_LIMIT_TIME, FormatTimecode(m_nFrames, m_nFps, m_bDropFrame));
    CString frames;
    frames.Format("%08ld", static_cast<long>(m_nFrames));
    SetDlgItemText(IDC_LIMIT_FRAMES, frames);
}

void CLimitCaptureTimeDlg::EnableControls()
{
    for (int id : {IDC_LIMIT_GROUP, IDC_LIMIT_TIME_LABEL, IDC_LIMIT_FRAME_LABEL, IDC_LIMIT_TIME, IDC_LIMIT_FRAMES,
                   IDC_LIMIT_TIME_SPIN, IDC_LIMIT_FRAME_SPIN})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(m_bEnable);
}

void CLimitCaptureTimeDlg::OnEnable()
{
    // The member is flipped and the box then set from it, so the two agree whatever the button did
    // by itself.
    m_bEnable = !m_bEnable;
    CheckDlgButton(IDC_LIMIT_ENABLE, m_bEnable ? BST_CHECKED : BST_UNCHECKED);
    EnableControls();
}

void CLimitCaptureTimeDlg::Commit(int nEdit)
{
    char text[64] = {0};
    GetDlgItemText(nEdit, text, sizeof text);
    LONG frames = ParseTimecode(text, m_nFps, m_bDropFrame);
    // Empty, unreadable and too large input all arrive as 0 and become the smallest limit, 1.
    m_nFrames = frames == 0 ? 1 : frames;
    Show();
}

void CLimitCaptureTimeDlg::OnTimeKillFocus()
{
    Commit(IDC_LIMIT_TIME);
}

void CLimitCaptureTimeDlg::OnFramesKillFocus()
{
    Commit(IDC_LIMIT_FRAMES);
}

void CLimitCaptureTimeDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CSpinButtonCtrl* spin = NULL;
    if (pScrollBar != NULL && pScrollBar->m_hWnd == m_wndTimeSpin.m_hWnd)
        spin = &m_wndTimeSpin;
    else if (pScrollBar != NULL && pScrollBar->m_hWnd == m_wndFrameSpin.m_hWnd)
        spin = &m_wndFrameSpin;
    // The end of a scroll carries no step, so it goes to the base class.
    if (spin == NULL || nSBCode == SB_ENDSCROLL) {
        CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    m_nFrames = StepLimit(m_nFrames, spin->GetPos(), ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0, m_nFps);
    Show();
    // Back to zero, so that the next position is again a step and not a running total.
    spin->SetPos(0);
}

void CLimitCaptureTimeDlg::OnOK()
{
    // Enter in an edit takes over the typed value and moves the focus to OK without closing; a
    // second Enter then closes the dialog.
    CWnd* focus = GetFocus();
    for (int id : {IDC_LIMIT_FRAMES, IDC_LIMIT_TIME}) {
        CWnd* edit = GetDlgItem(id);
        if (focus != NULL && edit != NULL && focus->m_hWnd == edit->m_hWnd) {
            Commit(id);
            if (CWnd* ok = GetDlgItem(IDOK))
                ok->SetFocus();
            return;
        }
    }
    CDialog::OnOK();
}
