// The deck dialog's picture: a child window in which the board draws its live picture into a
// display overlay, the window painted with the overlay's key colour where the picture goes and
// black bands above and below a 16:9 input.
#pragma once

#include <kvtxdd.h>

#include <afxwin.h>

class CPreviewWnd : public CWnd {
public:
    CPreviewWnd();
    ~CPreviewWnd() override;

    BOOL Create(CWnd* pParent, const RECT& rect, UINT nId);
    // Opens and shows the overlay; FALSE leaves the window black (no picture).
    BOOL Show();
    void Hide();
    // The 100 ms timer of the owner: on or off.
    void SetTimerOn(BOOL bOn);

    // What the window holds, for the dialog's checks.
    COLORREF KeyColour() const { return m_Key; }
    BOOL Shown() const { return m_bShown; }
    BOOL WideBand() const { return m_bWide; }
    const RECT& Source() const { return m_rcSource; }
    const RECT& Destination() const { return m_rcDest; }

protected:
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnMove(int x, int y);
    void OnGetMinMaxInfo(MINMAXINFO* pInfo);
    void OnDestroy();
    void OnTimer(UINT_PTR nId);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateOverlay();
    BOOL SetKey();
    void Place();
    // The client rectangle's part the picture takes (all of it, or the 16:9 band).
    RECT PictureRect() const;

    int m_nLines = 576;
    BOOL m_bPal = TRUE;
    int m_nKind = -1;
    COLORREF m_Key = 0;
    BOOL m_bLibraryOpen = FALSE;
    BOOL m_bCreated = FALSE;
    BOOL m_bShown = FALSE;
    BOOL m_bWide = FALSE;
    BOOL m_bTimer = FALSE;
    const BYTE* m_pMirror = nullptr;
    DDINFORMATION m_Info{};
    RECT m_rcSource{};
    RECT m_rcDest{};
};

// Whether the board draws into an overlay of the module's windows (one board overlay a process).
extern BOOL g_bBoardOverlayStarted;
