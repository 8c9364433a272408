// Zun Video's main frame: toolbar, status panes, the AVI Controller and Deck Controller bars,
// and the internal commands with which the board and the media jobs reach the program.
#pragma once

#include <afxwin.h>

#include "Bars.h"

class CKolvapView;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;

    void ShowFramePosition(LONG nFrame);
    void SetInText(LONG nFrame);
    void SetOutText(LONG nFrame);
    void SetBehindCount(int n);
    void SetStatusText(LPCTSTR lpszText);
    void ShowInputName(int nChannel);
    void ResetPositionPanes();
    void SetPlayButton(BOOL bPlaying);
    CString FormatTimecode(LONG nFrame) const;
    void SaveWindowPlacement();
    CKolvapView* GetKolvapView() const;

    // The word every running copy of the program shares: 1 while no main window is open.
    static int32_t& InstanceFlag();

    CKolvapView* m_pView = NULL;
    BOOL m_bPlayButton = FALSE;
    CString m_strInput, m_strStatus;
    LONG m_nLastFrame = -1;
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CSliderToolBar m_wndSliderBar;
    CDeckControlBar m_wndDeckBar;
    int m_nLastWidth = 0, m_nLastHeight = 0;
    BOOL m_bDspBehind = FALSE;
    BOOL m_bPal = TRUE;
    int m_nFramesPerSecond = 25;
    int m_nLines = 576;
    BOOL m_bMiddleDown = FALSE;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnClose();
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg void OnViewControlBar();
    afx_msg void OnUpdateViewControlBar(CCmdUI* pCmdUI);
    afx_msg void OnViewDeckBar();
    afx_msg void OnUpdateViewDeckBar(CCmdUI* pCmdUI);
    afx_msg void OnDockSliderBar();
    afx_msg void OnOriginalSize();
    afx_msg void OnSquarePixelSwitch();
    DECLARE_MESSAGE_MAP()

private:
    void SetPane(int nIndex, const CString& text);
};
