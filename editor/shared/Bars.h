// The bars that the suite's programs share: the position slider bar ("AVI Controller") and the
// deck controller bar ("Deck Controller") with its jog/shuttle window.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

// What the bars ask of the program's view.
class CBarOwner {
public:
    virtual ~CBarOwner() = default;
    // The position slider moved: 0 previous, 1 next, 2 page start, 3 page end, 4 slider moved.
    virtual void OnSliderAction(int nAction, int nPos) = 0;
    // The slider's scroll code as it came (SB_LINELEFT .. SB_ENDSCROLL); by default the action
    // above.
    virtual void OnSliderScroll(UINT nSBCode, int nPos);
    // The deck popup's state.
    virtual BOOL IsBatchDialogOpen() { return FALSE; }
    virtual BOOL HasBoardPlayback() { return FALSE; }
    virtual int GetInputChannel() { return 0; }
    virtual void SelectDvInput(int nInput) {}
    virtual void ShowSourceProperties() {}
};

// The position slider bar: a toolbar whose 18th item (index 17) carries the slider, 1000 pixels
// wide; a program whose bar has fewer buttons names its own item and width.
class CSliderToolBar : public CToolBar {
public:
    static constexpr int kSliderItem = 17;
    BOOL Create(CFrameWnd* pFrame, UINT nIDResource, UINT nID = 0xE840, int nItem = kSliderItem, int nWidth = 1000);
    int SliderItem() const { return m_nItem; }
    int SliderWidth() const { return m_nWidth; }
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // Lays the bar out for docking across (slider shown) or upright (compact, slider hidden).
    void SetCompact(BOOL bCompact);
    BOOL IsCompact() const { return m_bCompact; }

    CSliderCtrl m_wndSlider;
    CBarOwner* m_pOwner = NULL;
    // Upright, the slider's item becomes the button of this image (-1: a narrow separator).
    int m_nCompactImage = -1;

    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bCompact = FALSE;
    int m_nItem = kSliderItem;
    int m_nWidth = 1000;
};

// The deck codes the jog/shuttle slider sends, by deck code set (adjustment 10 set: the
// extended codes). Each function gives the codes in the order they go out; an empty result
// sends nothing.
namespace deckjog {

struct Codes {
    int n = 0;
    int code[2] = {0, 0};
    void Add(int c) { code[n++] = c; }
};

// The pause that starts or ends a drag under the extended codes, by the deck's status byte.
Codes ExtendedPause(int nStatus);
// A drag moved to slider position p (-5..5).
Codes PlainPosition(int p, int nStatus);
Codes ExtendedPosition(int p, int nStatus);
// The drag ends (thumb released).
Codes PlainRelease(int nStatus);
// Whether a running drag ends by the deck's status (1..6: eject, stop, wind, record).
inline bool EndsDrag(int nStatus) { return nStatus >= 1 && nStatus <= 6; }

}  // namespace deckjog

// The jog/shuttle window over the deck bar's 7th item.
class CDeckJogWnd : public CWnd {
public:
    CSliderCtrl m_wndSlider;
    const BYTE* m_pDvmill = NULL;
    BOOL m_bTracking = FALSE;
    DWORD m_nConnectedDV = 0;
    BOOL m_bPainted = FALSE;
    HWND m_hOwnerDialog = NULL;
    // How long a plain-code start waits for the deck to reach each state.
    static DWORD s_nStartWaitMs;

    int DeckStatus() const { return m_pDvmill ? m_pDvmill[590] : 0; }
    afx_msg void OnPaint();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void Send(int nCode);
    void NotifyOwner();
    void EndDrag();
    BOOL WaitStatus(int nStatus);
};

// The deck controller bar: deck buttons, the jog window, a right-button popup choosing the deck.
class CDeckControlBar : public CToolBar {
public:
    static constexpr int kJogItem = 6;
    BOOL Create(CFrameWnd* pFrame, UINT nIDResource, UINT nID = 0xE841);
    CDeckJogWnd m_wndJog;
    CBarOwner* m_pOwner = NULL;
    BOOL m_bRightCapture = FALSE;
    CWnd* m_pInfoSheet = NULL;
    // The deck popup's menu and its two deck items (the editor's by default).
    UINT m_nPopupMenu = 132;
    UINT m_nDeck1Command = 32913, m_nDeck2Command = 32914;

    void RefreshSourceInfo();

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnDeck1();
    afx_msg void OnDeck2();
    afx_msg void OnProperties();
    DECLARE_MESSAGE_MAP()

private:
    void TrackPopup(CPoint point);
};

// The live source texts of the DV input, from the DV status mirror.
namespace dvsource {
CString Timecode(const BYTE* p, BOOL bDropFrame);   // empty: no information
CString Source(const BYTE* p);                      // empty: no information
BOOL RecordingDateTime(const BYTE* p, CString* pDate, CString* pTime);
}  // namespace dvsource
