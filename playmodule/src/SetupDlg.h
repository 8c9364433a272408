// The playback setup dialog: the seven choices of the settings record and the overlay quality of
// the board's settings file.
#pragma once

#include <afxwin.h>

class CPlaySetupDlg : public CDialog {
public:
    explicit CPlaySetupDlg(CWnd* pParent = NULL);

    int m_bMonitorPreview = 0;
    int m_bBufferStatus = 0;
    int m_bStopAtDrop = 0;
    int m_bQuickTransparency = 0;
    int m_nColourSpace = 0;
    int m_nOverlayQuality = 0;
    int m_nPerformance = 0;
    int m_nDecision = 0;
    // The Decision group is hidden (a board that decides for itself).
    BOOL m_bHideDecision = FALSE;
    // Ask whether the realtime evaluation runs again, on OK.
    BOOL m_bAskReevaluation = FALSE;
    // The user asked for the evaluation again.
    BOOL m_bReevaluate = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};
