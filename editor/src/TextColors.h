// The title editor's Color page: how the body, the edge and the shadow of the current object are
// filled (one colour or a gradient, a direction, an opacity) and the edge's widths.
#pragma once

#include <afxwin.h>
#include <afxdlgs.h>

class CTextObj;
class CTextSetting;

class CTextColors : public CPropertyPage {
    DECLARE_DYNCREATE(CTextColors)
public:
    CTextColors();
    ~CTextColors() override;

    enum Part { body = 0, edge = 1, shadow = 2 };

    // The part's fields of an object.
    static LONG* GradientFlag(CTextObj* pObject, int nPart);
    static LONG* GradientBlock(CTextObj* pObject, int nPart);  // count, four colours, direction
    static LONG* SolidFill(CTextObj* pObject, int nPart);
    static LONG* Opacity(CTextObj* pObject, int nPart);
    // The count the page shows: the stored count with a gradient, 1 without.
    static int ShownCount(CTextObj* pObject, int nPart);
    // A typed count, clamped to 1 .. 4; TRUE when it changed what is shown.
    static BOOL SetCount(CTextObj* pObject, int nPart, LONG nTyped);
    // The count spin's step from the shown count.
    static void StepCount(CTextObj* pObject, int nPart, int nStep);
    static LONG ClampOpacity(LONG n) { return n < 0 ? 0 : (n > 100 ? 100 : n); }
    static int SliderPosition(LONG nOpacity) { return 100 - static_cast<int>(nOpacity); }
    // Hard or soft edge width (clamped to 0 .. 50); the edge is on exactly when one is not 0.
    static void SetEdgeWidths(CTextObj* pObject, LONG nHard, LONG nSoft);
    static void SetDirection(CTextObj* pObject, int nPart, int nDirection);
    static int Direction(CTextObj* pObject, int nPart);
    // The colour of a swatch (0 the solid colour, 1 .. 3 gradient colours).
    static COLORREF SwatchColor(CTextObj* pObject, int nPart, int nIndex);
    // Gradient colour index = colour (index 0 also the solid colour; the body's first colour
    // becomes the colour of new titles).
    void SetPartColor(int nPart, int nIndex, COLORREF colour);
    void Refresh();
    // The part and swatch index of a swatch control, FALSE for another control.
    static BOOL SwatchOf(int nID, int* pPart, int* pIndex);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    BOOL m_bInitialised = FALSE;
    BOOL m_bStale = FALSE;
    CTextSetting* m_pSheet = nullptr;
    CTextObj* m_pObject = nullptr;

protected:
    void PaintSwatches(CDC* pDC, int nPart);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
