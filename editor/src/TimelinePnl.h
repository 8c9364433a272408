// The timeline panel: the ruler, the film strip and the five track rows of the editor's one
// timeline model.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include <MltAvi.h>

#include "TimelineGeometry.h"

class CTesmarView;

class CTimelinePnl : public CWnd {
public:
    CTimelinePnl();
    ~CTimelinePnl() override;

    BOOL CreatePanel(CWnd* pParent, const RECT& rect);

    void SetSmallDisplay(BOOL bSmall);
    long FrameToX(long nFrame) const { return m_Geometry.FrameToX(nFrame); }
    long XToFrame(long x) const { return m_Geometry.XToFrame(x); }
    int GetTrackTop(int nRow) const { return m_Geometry.GetTrackTop(nRow); }

    void DrawHeader(CDC* pDC);
    void DrawScaleLabel(CDC* pDC, uint32_t nFramesPerColumn);
    void DrawTimeline(CDC* pDC = NULL);
    void DrawTracks(CDC* pDC);
    void DrawTrackItem(CDC* pDC, int nIndex, CRect rect, int nRow);
    void DrawCursorLine(CDC* pDC, BOOL bEraseOnly);
    void RedrawTracks();
    void UpdateScaleSlider();
    void SetTimeScale(uint32_t nFramesPerColumn);
    void FitScale();
    void Relayout();
    // The number of film-strip columns for the panel's width (a partial last one included).
    void ComputeColumns();

    CMltAvi m_Model;
    CTesmarView* m_pView = NULL;
    CSliderCtrl* m_pPositionSlider = NULL;
    CSliderCtrl m_wndZoom;
    CScrollBar m_wndTrackScroll;
    TimelineGeometry m_Geometry;
    BOOL m_bSmall = FALSE;
    BOOL m_bPal = TRUE;
    BOOL m_bShowFilmStrip = TRUE;
    int m_nScrollWidth = 16;
    int m_nFramesPerSecond = 25;
    DWORD m_nDvFrameBytes = 144000;
    BOOL m_bRippleEdit = FALSE;
    int m_nSearch = 0;
    CPoint m_CursorA, m_CursorB;
    CFont m_Font;
    CFont m_SmallFont;
    BOOL m_bLoading = FALSE;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    int DataRight() const;
    void FillFace(CDC* pDC, int l, int t, int r, int b);
};
