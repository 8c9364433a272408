// The editor's view: the preview, bin and timeline panels around a movable split point, and
// the editor's hold on the board.
#pragma once

#include <afxwin.h>

#include <SharedStateBlock.h>

#include "Bars.h"
#include "Panels.h"
#include "TimelinePnl.h"

class CTesmarDoc;

class CTesmarView : public CView, public CBarOwner {
    DECLARE_DYNCREATE(CTesmarView)
public:
    CTesmarView();
    ~CTesmarView() override;

    CTesmarDoc* GetDocument() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;

    BOOL OpenOverlay(const RECT& rect, COLORREF key);
    void CloseOverlay(BOOL bStop);
    BOOL PositionOverlay(BOOL bRestart);
    void RestartOverlay();
    void ShutdownBoard();
    void OpenStartupFile();
    COLORREF FindColourKey();
    void LayoutPanels(BOOL bMovePreview = TRUE);
    BOOL IsTakeBackRunning() const { return m_nTakeBackTimer != 0; }
    void RefreshSlider();

    // CBarOwner
    void OnSliderAction(int nAction, int nPos) override;
    int GetInputChannel() override { return m_nInputChannel; }
    BOOL HasBoardPlayback() override { return m_wndTimeline.m_Model.GetPlaybackState() != 0; }
    void ShowSourceProperties() override;

    // The panels.
    CPreviewPnl m_wndPreview;
    CThumbnailPnl m_wndBin;
    CTimelinePnl m_wndTimeline;

    // Split point and the board hold.
    int m_nSplitX = 363, m_nSplitY = 291;
    int m_nPrivateSplitX = 363, m_nPrivateSplitY = 291;
    BOOL m_bFirstPaintDone = FALSE;
    BOOL m_bReopenOverlay = FALSE;
    BOOL m_bOverlayOpen = FALSE;
    UINT_PTR m_nTakeBackTimer = 0;
    int m_nTakeBackTicks = 0;
    BOOL m_bWasPlaying = FALSE;
    BOOL m_bReleased = FALSE;
    int m_nReleaseOverlay = 1;
    const BYTE* m_pDvmill = NULL;
    CommonMemory* m_pCommon = NULL;
    SharedStateBlock* m_pShared = NULL;
    int m_nInputChannel = 0;
    int m_nSquarePixel = 0;
    int m_nRepeat = 0;
    int m_nSamplingRate = 48000;
    int m_nSamplingBits = 16;
    int m_nUndoCount = 100;
    int m_nLines = 576;
    BOOL m_bCallbackRegistered = FALSE;
    BOOL m_bWideSource = FALSE;
    BOOL m_bShowFilmStrip = TRUE;
    BOOL m_bBoardShutDown = FALSE;
    DWORD m_nOverlayWord = 0;
    void* m_pOverlaySurface = NULL;
    RECT m_OverlaySource = {0, 0, 0, 0};
    RECT m_OverlayDest = {0, 0, 0, 0};
    // The export libraries found when the view was made.
    BOOL m_bHasMpegEncoder = FALSE;
    BOOL m_bHasAsfExporter = FALSE;
    BOOL m_bHasQuickTimeExporter = FALSE;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnScale(UINT nID);
    afx_msg void OnPlay();
    afx_msg void OnStop();
    afx_msg void OnUpdateScaleRange(UINT nID, CCmdUI* pCmdUI);
    afx_msg void OnExportAsf();
    afx_msg void OnExportQuickTime();
    afx_msg void OnExportMpeg();
    afx_msg void OnUpdateExportAsf(CCmdUI* pCmdUI);
    afx_msg void OnUpdateExportQuickTime(CCmdUI* pCmdUI);
    afx_msg void OnUpdateExportMpeg(CCmdUI* pCmdUI);
    struct ExportSource MakeExportSource();
    DECLARE_MESSAGE_MAP()
};
