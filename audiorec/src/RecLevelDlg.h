// The Rec Level Setting dialog and the view's small reset button.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

class CRecLevelDlg : public CDialog {
public:
    CRecLevelDlg(CWnd* pParent = NULL);
    void SetLevel(int nLevel);
    int GetLevel() const { return m_nLevel; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    CSpinButtonCtrl m_wndSpin;

    afx_msg void OnReset();
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnEditKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    void TakeEdit();
    void Show();
    int m_nLevel = 100;
};

// Owner-drawn 12 x 12 button: a slider knob between two stops.
// The view draws it when its owner-draw request comes.
class CLevelResetButton : public CButton {
public:
    static void Draw(LPDRAWITEMSTRUCT lpDIS);
};
