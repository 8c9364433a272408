// The two upper panels of the editor view: the preview (where the board's picture shows) and
// the clip bin.
#pragma once

#include <afxwin.h>

class CTesmarView;

class CPreviewPnl : public CWnd {
public:
    BOOL CreatePanel(CWnd* pParent, const RECT& rect);
    // The colour the overlay keys on (0: none found yet).
    COLORREF m_KeyColour = 0;
    BOOL m_bHasKey = FALSE;
    CTesmarView* m_pView = NULL;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CThumbnailPnl : public CWnd {
public:
    BOOL CreatePanel(CWnd* pParent, const RECT& rect);
    CTesmarView* m_pView = NULL;
    int GetItemCount() const { return 0; }
    BOOL m_bSmall = FALSE;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
