// The preview panel: the board's picture through the overlay, or the last picture decoded
// after the board was handed over.
#pragma once

#include <afxwin.h>

#include <vector>

class CTesmarView;
class CMltAvi;
class CTextSetting;

class CPreviewPnl : public CWnd {
public:
    CPreviewPnl();
    CPreviewPnl(const CPreviewPnl&) = delete;
    CPreviewPnl& operator=(const CPreviewPnl&) = delete;

    BOOL CreatePanel(CWnd* pParent, const RECT& rect);
    // The largest rectangle of the picture's aspect centred in a client area of w x h.
    static CRect VideoRectFor(int w, int h, BOOL bPal, BOOL bWide, BOOL bSquarePixel);
    void GetVideoRect(RECT* pRect) const;
    // Decodes a frame (the composed timeline frame, else one from the board's input) into the
    // held picture and draws it.
    void ShowFrame(BOOL bTimeline, CMltAvi* pEngine);
    // Shows a DV frame and keeps showing it while the overlay is active.
    void ShowDvFrame(const BYTE* pFrame);
    void ClearFrame();
    BOOL HasPicture() const { return !m_Picture.empty(); }
    BOOL IsFrameHeld() const { return m_bFrameHeld; }

    // The colour the overlay keys on (0: none found yet).
    COLORREF m_KeyColour = 0;
    BOOL m_bHasKey = FALSE;
    CTesmarView* m_pView = NULL;
    // The open title editor, which draws its edit area over the picture and takes the mouse.
    CTextSetting* m_pTitleEditor = NULL;

protected:
    void PaintPreview(CDC* pDC);
    void DrawFrame(CDC* pDC);
    void FillBands(CDC* pDC, const CRect& client, const CRect& video);
    BOOL EnsurePicture();
    BOOL IsOverlayActive() const;

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    // The title editor while its window exists.
    CTextSetting* ReadyTitleEditor() const;
    DECLARE_MESSAGE_MAP()

    std::vector<BYTE> m_Picture;
    BITMAPINFOHEADER m_Header;
    int m_nLines = 576;
    int m_nFrameBytes = 144000;
    BOOL m_bFrameHeld = FALSE;
};
