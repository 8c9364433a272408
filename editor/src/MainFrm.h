// The editor's main frame: toolbar, status panes, the deck and position bars, and the internal
// commands with which the board, the media jobs and the suite's programs reach the editor.
#pragma once

#include <afxwin.h>

#include "Bars.h"

class CTesmarView;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void SetPlayButtonState(BOOL bPlaying);
    void ShowPosition(LONG nFrame);
    void ShowTotalTime(LONG nFrames);
    void ShowBehind(int n);
    void SetTransportText(LPCTSTR lpszText);
    void ShowInputSource(int nChannel);
    void ResetTimePanes();
    void ShowAudioFormat(int nCode);
    CTesmarView* GetTesmarView() const;

    // The word shared by every running copy of the editor: 1 while no editor window is open.
    static volatile int32_t* InstanceFlag();

    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    CSliderToolBar m_wndSliderBar;
    CDeckControlBar m_wndDeckBar;
    CString m_strInput, m_strTransport;
    BOOL m_bAppActive = FALSE;
    BOOL m_bMiddleDown = FALSE;
    LONG m_nLastFrame = -1;
    int m_nLastWidth = 0, m_nLastHeight = 0;
    LONG m_nLastTotal = -1;
    int m_nDspBehind = 0;
    BOOL m_bSizedOnce = FALSE;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnViewDeckBar();
    afx_msg void OnUpdateViewDeckBar(CCmdUI* pCmdUI);
    afx_msg void OnViewControlBar();
    afx_msg void OnUpdateViewControlBar(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    void SetPane(int nIndex, const CString& text, CString* pLast = NULL);
};
