// Zun Audio's fixed-size frame: the toolbar with the Deck Controller beside it, the WAV
// Controller with the position slider, and the routing of the engine's and the driver's
// internal commands to the view.
#pragma once

#include <afxwin.h>

#include "Bars.h"

class CAudioRecView;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CAudioRecView* GetAudioView() const;
    // The WAV Controller's play button: the pause image while playing or recording.
    void SetPlayButtonState(BOOL bPlaying);
    CSliderCtrl* PositionSlider();

    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    CDeckControlBar m_wndDeckBar;
    CSliderToolBar m_wndWavBar;
    CAudioRecView* m_pActiveView = NULL;
    BOOL m_bMiddleGuard = FALSE;
    BOOL m_bPlayState = FALSE;
    int m_nLastWidth = 0, m_nLastHeight = 0;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnClose();
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnDockSlider();
    afx_msg void OnViewControlBar();
    afx_msg void OnUpdateViewControlBar(CCmdUI* pCmdUI);
    afx_msg void OnViewDeckBar();
    afx_msg void OnUpdateViewDeckBar(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSliderEnd(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
