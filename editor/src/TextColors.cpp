/*
 * Edits the colours, gradients, opacity and edge widths of a CTextObj's body, edge and shadow from
 * a property page. Static accessors turn a part number into a pointer inside the object, so the
 * same code serves the three parts, and kParts gives the matching control IDs. Input handlers
 * change the object through the static setters, rewrite the affected controls and ask the sheet
 * for a new sample. Colours take a longer way: a click on a swatch only posts a request to the
 * sheet, while SetPartColor is what stores a colour. Refresh brings object and controls into line
 * and also works on the object when the page has no window.
 */
#include "TextColors.h"

#include "TextSetting.h"
#include "TitleObj.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CTextColors, CPropertyPage)

BEGIN_MESSAGE_MAP(CTextColors, CPropertyPage)
ON_WM_VSCROLL()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CTextColors::CTextColors() : CPropertyPage(32244) {}

CTextColors::~CTextColors() = default;

// A part that is neither body nor edge is treated as the shadow, here and in the accessors below,
// so callers must pass a valid part.
LONG* CTextColors::GradientFlag(CTextObj* o, int nPart)
{
    return nPart == body ? &o->m_bFaceGradient : (nPart == edge ? &o->m_bEdgeGradient : &o->m_bShadowGradient);
}

// The pointer starts at the count, not at the start of the fill: slot 0 is the number of colours
// and slots 1 to 4 are the colours. Offsets counted from the start of the fill must be reduced by
// QMR_GRADIENT_COUNT before use with it.
LONG* CTextColors::GradientBlock(CTextObj* o, int nPart)
{
    LONG* fill = nPart == body ? o->m_faceGradientFill : (nPart == edge ? o->m_edgeGradientFill : o->m_shadowGradientFill);
    return fill + QMR_GRADIENT_COUNT;
}

LONG* CTextColors::SolidFill(CTextObj* o, int nPart)
{
    return nPart == body ? o->m_faceSolidFill : (nPart == edge ? o->m_edgeSolidFill : o->m_shadowSolidFill);
}

LONG* CTextColors::Opacity(CTextObj* o, int nPart)
{
    return nPart == body ? &o->m_nFaceOpacity : (nPart == edge ? &o->m_nEdgeOpacity : &o->m_nShadowOpacity);
}

namespace {

// The switch goes through the object's own setters instead of writing the flag that GradientFlag
// points to.
void SetGradient(CTextObj* o, int nPart, BOOL bOn)
{
    if (nPart == CTextColors::body)
        o->SetFaceGradient(bOn);
    else if (nPart == CTextColors::edge)
        o->SetEdgeGradient(bOn);
    else
        o->SetShadowGradient(bOn);
}

}  // namespace

// A part without a gradient counts as one colour whatever its block says: a stored 3 with the flag
// off gives 1.
int CTextColors::ShownCount(CTextObj* o, int nPart)
{
    return *GradientFlag(o, nPart) != 0 ? static_cast<int>(GradientBlock(o, nPart)[0]) : 1;
}

// A typed 7 is stored as 4, and a 0 from an empty edit as 1. FALSE means the shown count stays the
// same, which lets the caller skip the redraw.
BOOL CTextColors::SetCount(CTextObj* o, int nPart, LONG nTyped)
{
    const LONG n = std::clamp<LONG>(nTyped, 1, 4);
    if (n == ShownCount(o, nPart))
        return FALSE;
    SetGradient(o, nPart, n != 1);
    // The count is written after the switch, so the requested number is what the block ends up
    // with.
    GradientBlock(o, nPart)[0] = n;
    return TRUE;
}

// Steps from the shown count, not the stored one. Stepping down from 1 gives 0, which leaves the
// gradient off and stores 1; stepping up from 4 stays at 4.
void CTextColors::StepCount(CTextObj* o, int nPart, int nStep)
{
    LONG n = static_cast<LONG>(ShownCount(o, nPart)) + nStep;
    n = std::min<LONG>(n, 4);
    SetGradient(o, nPart, n > 1);
    GradientBlock(o, nPart)[0] = std::max<LONG>(n, 1);
}

// The edge has no switch of its own on this page: it is on as long as either width is nonzero.
// Widths of 0 and 3 enable it, 0 and 0 disable it.
void CTextColors::SetEdgeWidths(CTextObj* o, LONG nHard, LONG nSoft)
{
    o->m_edgePart.params[0] = std::clamp<LONG>(nHard, 0, 50);
    o->m_edgePart.params[1] = std::clamp<LONG>(nSoft, 0, 50);
    o->SetEdgeEnable(o->m_edgePart.params[0] != 0 || o->m_edgePart.params[1] != 0);
}

// The vector's offset is counted from the start of the fill, while the block begins at the count,
// hence the subtraction. Direction reads the same place back.
void CTextColors::SetDirection(CTextObj* o, int nPart, int nDirection)
{
    ::GradientDirToVector(GradientBlock(o, nPart) + (QMR_GRADIENT_VECTOR - QMR_GRADIENT_COUNT), nDirection);
}

int CTextColors::Direction(CTextObj* o, int nPart)
{
    return ::GradientVectorToDir(GradientBlock(o, nPart) + (QMR_GRADIENT_VECTOR - QMR_GRADIENT_COUNT));
}

// The first colour comes from the solid fill, which SetPartColor and Refresh keep equal to the
// first gradient colour. Index 2 reads slot 3 of the block.
COLORREF CTextColors::SwatchColor(CTextObj* o, int nPart, int nIndex)
{
    if (nIndex == 0)
        return static_cast<COLORREF>(SolidFill(o, nPart)[1]);
    return static_cast<COLORREF>(GradientBlock(o, nPart)[1 + nIndex]);
}

void CTextColors::SetPartColor(int nPart, int nIndex, COLORREF colour)
{
    if (m_pObject == nullptr || nPart < body || nPart > shadow || nIndex < 0 || nIndex > 3)
        return;
    // For the body the edit area is redrawn twice, once here while the object still has its old
    // colour and once after the change.
    if (nPart == body && m_pSheet != nullptr)
        m_pSheet->RedrawEditArea(TRUE);
    GradientBlock(m_pObject, nPart)[1 + nIndex] = static_cast<LONG>(colour);
    // The first colour is shared by the solid fill and the gradient, so both are written;
    // otherwise switching the gradient would change it. Only the body's first colour is also kept
    // in the profile.
    if (nIndex == 0) {
        SolidFill(m_pObject, nPart)[1] = static_cast<LONG>(colour);
        if (nPart == body)
            AfxGetApp()->WriteProfileInt("Config", "TextColor", static_cast<int>(colour));
    }
    if (GetSafeHwnd() != NULL)
        ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
    if (m_pSheet != nullptr) {
        m_pSheet->RefreshSample();
        if (nPart == body)
            m_pSheet->RedrawEditArea(TRUE);
    }
}

void CTextColors::Refresh()
{
    if (m_pObject == nullptr)
        return;
    // From here to the window test the work is on the object: the solid colour overrides the first
    // gradient colour, and the edge switch is derived again from the widths. This happens even
    // before the page is created.
    for (int part = body; part <= shadow; ++part)
        GradientBlock(m_pObject, part)[1] = SolidFill(m_pObject, part)[1];
    m_pObject->SetEdgeEnable(m_pObject->m_edgePart.params[0] != 0 || m_pObject->m_edgePart.params[1] != 0);
    m_bStale = FALSE;
    if (GetSafeHwnd() == NULL)
        return;
    // These IDs repeat the count, direction and opacity columns of kParts, so a changed control ID
    // must be changed in both places.
    static constexpr int kCount[3] = {1062, 1087, 1105};
    static constexpr int kDirection[3] = {1073, 1094, 1112};
    static constexpr int kOpacity[3] = {1129, 1103, 1121};
    for (int part = body; part <= shadow; ++part) {
        SetDlgItemInt(kCount[part], static_cast<UINT>(ShownCount(m_pObject, part)));
        // The eight direction buttons have consecutive IDs, so direction 3 of the body is button
        // 1076.
        CheckRadioButton(kDirection[part], kDirection[part] + 7, kDirection[part] + Direction(m_pObject, part));
        SetDlgItemInt(kOpacity[part], static_cast<UINT>(*Opacity(m_pObject, part)));
    }
    SetDlgItemInt(1083, static_cast<UINT>(m_pObject->m_edgePart.params[0]));
    SetDlgItemInt(1085, static_cast<UINT>(m_pObject->m_edgePart.params[1]));
    ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
}

namespace {

// Controls of a part: count edit and spin, first swatch, first direction radio, slider, opacity
// edit and spin, fill sample.
struct PartControls {
    int count, countSpin, swatch, direction, slider, opacity, opacitySpin, sample;
};
// Rows are indexed by part, in the order body, edge, shadow. The swatch and direction columns name
// only the first of four and of eight consecutive IDs.
constexpr PartControls kParts[3] = {
    {1062, 1063, 1068, 1073, 1065, 1129, 1064, 1130},
    {1087, 1088, 1089, 1094, 1102, 1103, 1104, 1093},
    {1105, 1106, 1107, 1112, 1120, 1121, 1122, 1111},
};

LONG TextValue(CWnd* pPage, int nID)
{
    CString text;
    pPage->GetDlgItemText(nID, text);
    return std::atol(text);
}

// The spin rests at 0 so that OnVScroll reads its position as a step; OnVScroll puts it back to 0
// afterwards.
void SetSpin(CWnd* pPage, int nID)
{
    if (CWnd* pSpin = pPage->GetDlgItem(nID)) {
        pSpin->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
        pSpin->SendMessage(UDM_SETPOS32, 0, 0);
    }
}

}  // namespace

// The outputs are set only when the result is TRUE. ID 1091 lies in the range from 1089, so it
// gives the edge and index 2.
BOOL CTextColors::SwatchOf(int nID, int* pPart, int* pIndex)
{
    for (int part = body; part <= shadow; ++part) {
        if (nID >= kParts[part].swatch && nID < kParts[part].swatch + 4) {
            *pPart = part;
            *pIndex = nID - kParts[part].swatch;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CTextColors::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_bInitialised = TRUE;
    for (const PartControls& c : kParts) {
        SetSpin(this, c.countSpin);
        SetSpin(this, c.opacitySpin);
        if (CWnd* pSlider = GetDlgItem(c.slider))
            pSlider->SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    }
    SetSpin(this, 1084);
    SetSpin(this, 1086);
    Refresh();
    return TRUE;
}

BOOL CTextColors::OnSetActive()
{
    if (m_pSheet != nullptr) {
        m_pSheet->ActivateStylePage(this);
        // A refresh put off while another page was in front is made up for here.
        if (m_bStale)
            Refresh();
    }
    return CPropertyPage::OnSetActive();
}

BOOL CTextColors::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam), nCode = HIWORD(wParam);
    if (!m_bInitialised || m_pSheet == nullptr || m_pObject == nullptr)
        return CPropertyPage::OnCommand(wParam, lParam);
    if (nCode == BN_CLICKED && m_pSheet->ForwardSharedCommand(this, nID))
        return TRUE;
    for (int part = body; part <= shadow; ++part) {
        const PartControls& c = kParts[part];
        if (nCode == BN_CLICKED && static_cast<int>(nID) >= c.direction && static_cast<int>(nID) < c.direction + 8) {
            SetDirection(m_pObject, part, static_cast<int>(nID) - c.direction);
            ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
            m_pSheet->RefreshSample();
            m_pSheet->FocusTextBox();
            return TRUE;
        }
        // Only the number edits remain below, and they are committed on losing the focus.
        if (nCode != EN_KILLFOCUS)
            continue;
        if (static_cast<int>(nID) == c.count) {
            if (SetCount(m_pObject, part, TextValue(this, c.count))) {
                ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
                m_pSheet->RefreshSample();
            }
            // The edit is rewritten even when nothing changed, so a typed 9 does not stay visible
            // beside a count of 4.
            SetDlgItemInt(c.count, static_cast<UINT>(ShownCount(m_pObject, part)));
            return TRUE;
        }
        if (static_cast<int>(nID) == c.opacity) {
            const LONG n = ClampOpacity(TextValue(this, c.opacity));
            if (n != *Opacity(m_pObject, part)) {
                *Opacity(m_pObject, part) = n;
                GetDlgItem(c.slider)->SendMessage(TBM_SETPOS, TRUE, SliderPosition(n));
            }
            SetDlgItemInt(c.opacity, static_cast<UINT>(n));
            m_pSheet->RefreshSample();
            return TRUE;
        }
    }
    if (nCode == EN_KILLFOCUS && (nID == 1083 || nID == 1085)) {
        // Only the edit that lost the focus is read; the other width comes from the object, so it
        // is passed on unchanged.
        SetEdgeWidths(m_pObject, nID == 1083 ? TextValue(this, 1083) : m_pObject->m_edgePart.params[0],
                      nID == 1085 ? TextValue(this, 1085) : m_pObject->m_edgePart.params[1]);
        SetDlgItemInt(1083, static_cast<UINT>(m_pObject->m_edgePart.params[0]));
        SetDlgItemInt(1085, static_cast<UINT>(m_pObject->m_edgePart.params[1]));
        ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
        m_pSheet->RefreshSample();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CTextColors::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (!m_bInitialised || m_pSheet == nullptr || m_pObject == nullptr || pScrollBar == nullptr)
        return;
    const int nID = ::GetDlgCtrlID(pScrollBar->GetSafeHwnd());
    const int nStep = static_cast<int>(static_cast<short>(nPos));
    for (int part = body; part <= shadow; ++part) {
        const PartControls& c = kParts[part];
        // Sliders are handled before the test for a zero step, because their value is read from
        // the control and many of their messages carry no position. The early return also keeps
        // the spin reset at the end from being sent to a slider.
        if (nID == c.slider) {
            // A vertical slider has its minimum at the top, so the position is inverted: position
            // 30 means an opacity of 70, and moving up raises it.
            const int nSlider = static_cast<int>(pScrollBar->SendMessage(TBM_GETPOS, 0, 0));
            *Opacity(m_pObject, part) = ClampOpacity(100 - nSlider);
            SetDlgItemInt(c.opacity, static_cast<UINT>(*Opacity(m_pObject, part)));
            m_pSheet->RefreshSample();
            return;
        }
        // The loop goes on instead of returning, since the message may still come from the slider
        // of a later part.
        if (nStep == 0)
            continue;
        if (nID == c.countSpin) {
            StepCount(m_pObject, part, nStep);
            SetDlgItemInt(c.count, static_cast<UINT>(ShownCount(m_pObject, part)));
            ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
            m_pSheet->RefreshSample();
        } else if (nID == c.opacitySpin) {
            *Opacity(m_pObject, part) = ClampOpacity(*Opacity(m_pObject, part) + nStep);
            SetDlgItemInt(c.opacity, static_cast<UINT>(*Opacity(m_pObject, part)));
            GetDlgItem(c.slider)->SendMessage(TBM_SETPOS, TRUE, SliderPosition(*Opacity(m_pObject, part)));
            m_pSheet->RefreshSample();
        }
    }
    if (nStep != 0 && (nID == 1084 || nID == 1086)) {
        const LONG hard = m_pObject->m_edgePart.params[0], soft = m_pObject->m_edgePart.params[1];
        // SetEdgeWidths does the limiting, so a width of 49 stepped by 3 ends at 50.
        SetEdgeWidths(m_pObject, nID == 1084 ? hard + nStep : hard, nID == 1086 ? soft + nStep : soft);
        SetDlgItemInt(1083, static_cast<UINT>(m_pObject->m_edgePart.params[0]));
        SetDlgItemInt(1085, static_cast<UINT>(m_pObject->m_edgePart.params[1]));
        ::InvalidateRect(GetSafeHwnd(), NULL, FALSE);
        m_pSheet->RefreshSample();
    }
    pScrollBar->SendMessage(UDM_SETPOS32, 0, 0);
}

// The swatch controls serve as placeholders: their screen rectangles are converted to the page's
// coordinates and painted there. All four are drawn whatever the colour count. The fill comes
// first because the two nested frames lie on top of it.
void CTextColors::PaintSwatches(CDC* pDC, int nPart)
{
    for (int i = 0; i < 4; ++i) {
        CWnd* pSwatch = GetDlgItem(kParts[nPart].swatch + i);
        if (pSwatch == nullptr)
            continue;
        CRect rc;
        pSwatch->GetWindowRect(&rc);
        ScreenToClient(&rc);
        pDC->FillSolidRect(&rc, SwatchColor(m_pObject, nPart, i));
        pDC->Draw3dRect(&rc, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        rc.DeflateRect(1, 1);
        pDC->Draw3dRect(&rc, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    }
}

void CTextColors::OnPaint()
{
    // The paint DC is created before the test for an object because its construction validates the
    // window; returning without it would make Windows send WM_PAINT again and again.
    CPaintDC dc(this);
    if (m_pObject == nullptr)
        return;
    for (int part = body; part <= shadow; ++part)
        PaintSwatches(&dc, part);
}

void CTextColors::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_pSheet == nullptr || m_pObject == nullptr)
        return;
    // The swatch rectangles are in screen coordinates, so the click is converted once instead of
    // converting each rectangle.
    CPoint screen = point;
    ClientToScreen(&screen);
    for (int part = body; part <= shadow; ++part) {
        for (int i = 0; i < 4; ++i) {
            CWnd* pSwatch = GetDlgItem(kParts[part].swatch + i);
            CRect rc;
            if (pSwatch == nullptr)
                continue;
            pSwatch->GetWindowRect(&rc);
            if (rc.PtInRect(screen)) {
                // Part and present colour are left in the sheet before the message is posted, and
                // the swatch index travels as lParam. Posting lets this mouse handler finish
                // before the sheet acts on the request.
                m_pSheet->m_nColorPart = part;
                m_pSheet->m_crRequest = SwatchColor(m_pObject, part, i);
                m_pSheet->PostMessage(WM_COMMAND, 32769, i);
                return;
            }
        }
    }
    // A click outside the swatches hands the focus back to the text box.
    m_pSheet->FocusTextBox();
}

void CTextColors::OnOK()
{
    // As on the attributes page, the sheet hears of OK before the base class does.
    if (m_pSheet != nullptr)
        m_pSheet->OnSheetOK();
    CPropertyPage::OnOK();
}

void CTextColors::OnCancel()
{
    if (m_pSheet != nullptr)
        m_pSheet->OnSheetCancel();
    CPropertyPage::OnCancel();
}
