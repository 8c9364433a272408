// Control bars of a frame: the base (placement along an edge of the frame, update of its items
// at idle, floating in a small frame of its own, dragging to another edge), the toolbar of
// buttons and separators with their tips, the status bar of panes, the bar made from a dialog
// template. Layer windows that draw themselves with GDI.
#pragma once

#include <afxx/frame.h>

#include <vector>

// Bar styles (the low part of the style word given to Create; the rest is the window's).
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x00800000L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0080L
#define CBRS_SIZE_FIXED 0x0004L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

#define ID_SEPARATOR 0

// The modes of CalcDynamicLayout: what the size is asked for.
#define LM_STRETCH 0x01    // the whole length of the edge
#define LM_HORZ 0x02       // lying horizontally
#define LM_MRUWIDTH 0x04   // the width it had when it last floated
#define LM_HORZDOCK 0x08   // docked on the top or bottom edge
#define LM_VERTDOCK 0x10   // docked on the left or right edge
#define LM_LENGTHY 0x20    // nLength is a height
#define LM_COMMIT 0x40     // the size is the one the bar takes now

class CMiniDockFrameWnd;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle & CBRS_ALL; }
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY; }
    BOOL IsFloating() const { return m_pMiniFrame != NULL; }
    // Shown: a floating bar counts as shown while its own small frame is.
    BOOL IsVisible() const;
    // The size the frame's layout gives the bar: for a CBRS_SIZE_DYNAMIC bar CalcDynamicLayout
    // with the mode of its place (dwMode: LM_HORZDOCK, LM_VERTDOCK or neither when floating).
    CSize CalcLayoutFor(DWORD dwMode);

    // The bar's size: along its edge the whole length (bStretch) or its own.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // The update of the bar's items through pTarget's handlers (at idle).
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    // The frame whose commands the bar's items send.
    CFrameWnd* GetOwnerFrame() const;

    // The commands and notifications of the bar's controls go to its frame.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    // Moves the bar with the mouse (the button is down at point, client coordinates) until the
    // button goes up: dropped over an edge of the frame that both allow it docks there, anywhere
    // else it floats there; Escape leaves it where it was.
    void TrackDrag(CPoint point);

    DWORD m_dwStyle;
    DWORD m_dwDockStyle;
    UINT m_nDockBarID;  // the side the bar is docked on (AFX_IDW_DOCKBAR_*), 0 when not docked
    int m_cxLeftBorder, m_cxRightBorder, m_cyTopBorder, m_cyBottomBorder;
    CFrameWnd* m_pDockSite;           // the frame the bar belongs to, docked or floating
    CMiniDockFrameWnd* m_pMiniFrame;  // the small frame the bar floats in, null when it does not

protected:
    // Creation shared by the bars: the bar style kept, the window style without it.
    BOOL CreateBar(LPCTSTR lpszName, DWORD dwStyle, CWnd* pParentWnd, UINT nID);
    // The edges of the bar's borders (CBRS_BORDER_*), drawn inside the client area.
    void DrawBorders(CDC* pDC, CRect& rect);

    DECLARE_MESSAGE_MAP()
};

// Toolbar button styles.
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_GROUP 0x0004
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_CHECKED 0x0100
#define TBBS_PRESSED 0x0200
#define TBBS_DISABLED 0x0400
#define TBBS_INDETERMINATE 0x0800
#define TBBS_HIDDEN 0x1000

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
    // The buttons of a TOOLBAR resource and the bitmap of the same id.
    BOOL LoadToolBar(UINT nIDResource);
    BOOL LoadBitmap(UINT nIDResource);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    // One button per id (ID_SEPARATOR: a separator); images in order. NULL: count empty buttons.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    // For a separator iImage is its width: room for a child window laid over it.
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();

    // The tip shown for a button (CBRS_TOOLTIPS): the text after "\n" of its command's string,
    // in a small window below the mouse once it rests over the button; null while none shows.
    CWnd* GetToolTip() const { return m_pTip; }

    CSize m_sizeButton;
    CSize m_sizeImage;
    HBITMAP m_hbmImageWell;

private:
    struct Button {
        UINT id;
        UINT style;
        int image;  // the image, or a separator's width
    };
    std::vector<Button> m_buttons;
    int m_iButtonCapture = -1;
    UINT m_nFlyBy = 0;
    int m_iTipButton = -1;   // the button the mouse rests over
    CWnd* m_pTip = nullptr;  // the tip's window while it shows
    void HideTip();
    bool Horizontal() const { return (m_dwStyle & CBRS_ORIENT_VERT) == 0; }
    int HitTest(CPoint point) const;
    void InvalidateButton(int nIndex);

    DECLARE_MESSAGE_MAP()
};

// Status bar pane styles.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_OWNERDRAW 0x1000
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id, sized from the id's string (the pane shows it); a first ID_SEPARATOR
    // pane stretches and has no border.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    CString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);

private:
    struct Pane {
        UINT id;
        UINT style;
        int cxText;
        CString text;
    };
    std::vector<Pane> m_panes;
    int TextWidth(const CString& text) const;
    int TextHeight() const;

    DECLARE_MESSAGE_MAP()
};

// A bar made from a dialog template: the template's controls on a bar of the template's size,
// their commands and notifications going to the frame, their update handlers run at idle.
class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;

    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    CSize m_sizeDefault;  // the template's size in pixels
};

// The small frame a floating bar lies in: captioned with the bar's title, owned by the bar's
// frame, as large as the bar; closing it hides the bar.
class CMiniDockFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd() = default;
    BOOL Create(CFrameWnd* pOwner, CControlBar* pBar, CPoint point);
    // The frame's size fitted to its bar's.
    void RecalcLayout();

    CControlBar* m_pBar = nullptr;
    CFrameWnd* m_pOwnerFrame = nullptr;

    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()
};
