/*
 * Carries the playback choices between the public members and the controls through one exchange
 * routine, which the base OnInitDialog runs to fill the controls and OnOK runs to read them back.
 * Only the overlay quality is written out here; the other choices stay in the members.
 */
#include "SetupDlg.h"

#include "resource.h"

#include <cstdio>

CPlaySetupDlg::CPlaySetupDlg(CWnd* pParent) : CDialog(IDD_PLAY_SETUP, pParent) {}

void CPlaySetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_MONITOR_PREVIEW, m_bMonitorPreview);
    DDX_Check(pDX, IDC_BUFFER_STATUS, m_bBufferStatus);
    DDX_Check(pDX, IDC_STOP_AT_DROP, m_bStopAtDrop);
    DDX_Check(pDX, IDC_QUICK_TRANSPARENCY, m_bQuickTransparency);
    // A radio group yields the zero-based position of the chosen button, so reordering buttons in
    // the template changes the stored numbers.
    DDX_Radio(pDX, IDC_COLOUR_YCBCR, m_nColourSpace);
    DDX_Radio(pDX, IDC_QUALITY_HIGH, m_nOverlayQuality);
    // Standard comes first on screen and is the record's 0.
    DDX_Radio(pDX, IDC_PERFORMANCE_STANDARD, m_nPerformance);
    DDX_Radio(pDX, IDC_DECISION_RENDERING, m_nDecision);
}

BOOL CPlaySetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bHideDecision) {
        // Hidden buttons still take part in the exchange, so m_nDecision comes back as it went in.
        for (int id : {IDC_DECISION_GROUP, IDC_DECISION_RENDERING, IDC_DECISION_REALTIME})
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    }
    return TRUE;
}

void CPlaySetupDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_bAskReevaluation) {
        CString text;
        text.LoadString(IDS_REEVALUATE);
        if (AfxMessageBox(text, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES)
            m_bReevaluate = TRUE;
    }
    char quality[16];
    std::snprintf(quality, sizeof quality, "%d", m_nOverlayQuality);
    // With no path in the name, Windows looks for the file in its own folder.
    WritePrivateProfileStringA("Premiere", "OverlayQuality", quality, "SARVICO.INI");
    EndDialog(IDOK);
}

void CPlaySetupDlg::OnCancel()
{
    m_bReevaluate = FALSE;
    CDialog::OnCancel();
}
