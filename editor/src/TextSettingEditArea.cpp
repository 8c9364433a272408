// The title sheet's edit area: the objects sketched over the preview panel's video rectangle,
// picked and dragged there, the text box laid over the current text object, and the full-quality
// preview of the title on the board.
#include "TextSetting.h"

#include "DvAudio.h"
#include "MltAvi.h"
#include "PreviewPnl.h"
#include "ThumbnailPnl.h"

#include <fxbroker.h>
#include <qmcmzdv.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The mark is recognised by its address, not by its contents, so another empty rectangle passed as
// a clip is not taken for a text change.
const RECT g_textChangedMark = {0, 0, 0, 0};

// Null gives FALSE here, so a caller that wants a text object has to test for null as well.
BOOL IsImageObject(const CTextObj* pObject)
{
    return pObject != nullptr && pObject->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj));
}

CRect Inflated(const RECT& rc, int n)
{
    CRect r(rc);
    r.InflateRect(n, n);
    return r;
}

// UnionRect leaves an empty rectangle out of the result, so text that had no extent before does
// not pull the union towards its old corner.
CRect Union(const RECT& a, const RECT& b)
{
    CRect r;
    r.UnionRect(&a, &b);
    return r;
}

void MoveBox(CWnd& box, const CRect& rc)
{
    box.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
}

// The layout is packed, two bytes a pixel: 480 lines give 720 * 480 * 2 = 691200 bytes.
// RenderTitlePreview sizes its buffer by the same product, so the two have to change together.
BITMAPINFOHEADER Yuy2Header(int nLines)
{
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = 720;
    h.biHeight = nLines;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    h.biSizeImage = 720 * nLines * 2;
    return h;
}

}  // namespace

const RECT* const CTextSetting::kTextChanged = &g_textChangedMark;

// ---- mapping ----

void CTextSetting::MapEditArea(CDC* pDC) const
{
    // The mapping mode has to come first, because GDI ignores the extents in the fixed-scale
    // modes. With the window origin left at 0,0, title point 0,0 falls on the top left corner of
    // the video rectangle.
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowExt(m_nTitleWidth, m_nTitleHeight);
    pDC->SetViewportOrg(m_rcVideo.left, m_rcVideo.top);
    pDC->SetViewportExt(m_rcVideo.Width(), m_rcVideo.Height());
}

// Products are taken in 64 bits before the division. With a 720 wide title and a video rectangle
// 360 wide at left 10, x = 100 becomes 10 + 100 * 360 / 720 = 60.
CRect CTextSetting::TitleToPanel(const CRect& rc) const
{
    auto x = [&](LONG v) { return static_cast<LONG>(m_rcVideo.left + static_cast<LONGLONG>(v) * m_rcVideo.Width() / m_nTitleWidth); };
    auto y = [&](LONG v) { return static_cast<LONG>(m_rcVideo.top + static_cast<LONGLONG>(v) * m_rcVideo.Height() / m_nTitleHeight); };
    return CRect(x(rc.left), y(rc.top), x(rc.right), y(rc.bottom));
}

// The extents are raised to at least 1, so an empty video rectangle does not divide by zero.
// Points outside the rectangle are not clamped: they give negative or oversized title units, which
// lets a drag carry an object past the edge.
CPoint CTextSetting::PanelToTitle(CPoint pt) const
{
    const LONG w = std::max<LONG>(1, m_rcVideo.Width()), h = std::max<LONG>(1, m_rcVideo.Height());
    return CPoint(static_cast<LONG>(static_cast<LONGLONG>(pt.x - m_rcVideo.left) * m_nTitleWidth / w),
                  static_cast<LONG>(static_cast<LONGLONG>(pt.y - m_rcVideo.top) * m_nTitleHeight / h));
}

// The point goes from the sheet to the screen to the panel and then to title units. A step whose
// window does not exist is skipped and the point passes on unchanged.
CPoint CTextSetting::ClientToEditArea(CPoint pt) const
{
    if (GetSafeHwnd() != NULL)
        ::ClientToScreen(m_hWnd, &pt);
    if (m_pPreview != nullptr && m_pPreview->GetSafeHwnd() != NULL)
        ::ScreenToClient(m_pPreview->GetSafeHwnd(), &pt);
    return PanelToTitle(pt);
}

// Vertical text gets its room at the bottom, where the next character goes; horizontal text gets
// it at the right, with a little below. The right edge of vertical text stays that of its bounds,
// which DrawEditArea relies on when it shifts the object.
CRect CTextSetting::ExtendedRect(const CTextObj* pObject)
{
    CRect rc(pObject->m_rcBounds);
    if (pObject->IsVerticalFont())
        rc.bottom += 16;
    else {
        rc.right += 16;
        rc.bottom += 8;
    }
    return rc;
}

// The rectangles are centred in a title 720 wide with 576 (PAL) or 480 lines: 38 + 682 = 720 and
// 32 + 544 = 576, for instance. They do not follow m_nTitleWidth or m_nTitleHeight.
CTextSetting::Guides CTextSetting::GuidesFor(BOOL bPal)
{
    if (bPal)
        return {CRect(38, 32, 682, 544), CRect(72, 58, 648, 518)};
    return {CRect(29, 19, 691, 461), CRect(72, 48, 648, 432)};
}

COLORREF CTextSetting::BackgroundColour() const
{
    return m_nBackground == 1 ? RGB(0, 0, 0) : (m_nBackground == 2 ? RGB(255, 255, 255) : m_crKey);
}

// The search runs backwards because PaintEditArea draws forwards, so the object drawn last wins
// where several overlap. PtInRect leaves out the right and bottom edges.
CTextObj* CTextSetting::HitObject(CPoint pt, int nInflate) const
{
    if (m_pWorkingTitle == nullptr)
        return nullptr;
    for (int i = m_pWorkingTitle->GetCount() - 1; i >= 0; --i) {
        CTextObj* pObject = m_pWorkingTitle->GetAt(i);
        if (Inflated(pObject->m_rcBounds, nInflate).PtInRect(pt))
            return pObject;
    }
    return nullptr;
}

// ---- drawing ----

void CTextSetting::RemovePreview()
{
    // The flag drops before the calls below, so a nested call returns at once. The timeline frame
    // is shown again just for the image background.
    if (!m_bPreviewShown)
        return;
    m_bPreviewShown = FALSE;
    if (m_nBackground == 0 && m_pModel != nullptr)
        m_pModel->ShowFrame(m_pModel->GetPosition());
    if (m_pPreview != nullptr)
        m_pPreview->ClearFrame();
}

void CTextSetting::RedrawEditArea(BOOL bApplyFormat)
{
    DrawEditArea(TRUE, bApplyFormat, nullptr);
}

void CTextSetting::UpdateEditAreaRect()
{
    // The new rectangle is stored even while the full-quality preview is up; the unforced draw
    // then returns early, and the next real draw maps with the right values.
    if (m_pPreview != nullptr)
        m_pPreview->GetVideoRect(&m_rcVideo);
    DrawEditArea(FALSE, FALSE, nullptr);
}

// Expects a DC mapped by MapEditArea and a working title that is not null. The clip is intersected
// with the one already in the DC, so an area the caller has excluded stays untouched by the fill
// and by the objects.
void CTextSetting::PaintEditArea(CDC* pDC, const CRect& rcClip)
{
    const COLORREF bg = BackgroundColour();
    pDC->IntersectClipRect(rcClip);
    pDC->FillSolidRect(0, 0, m_nTitleWidth, m_nTitleHeight, bg);
    // Dotted lines leave the background between their dots.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    if (m_bGuideLine) {
        const COLORREF ink = m_nBackground == 2 ? RGB(0, 0, 0) : RGB(255, 255, 255);
        const Guides g = GuidesFor(m_bPal);
        CPen solid(PS_SOLID, 1, ink), dotted(PS_DOT, 1, ink);
        CGdiObject* pOldPen = pDC->SelectObject(&solid);
        // Without the null brush, Rectangle would fill its inside and wipe out what is already
        // drawn.
        CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
        pDC->Rectangle(g.outer);
        pDC->MoveTo(m_nTitleWidth / 2, 0);
        pDC->LineTo(m_nTitleWidth / 2, m_nTitleHeight);
        pDC->MoveTo(0, m_nTitleHeight / 2);
        pDC->LineTo(m_nTitleWidth, m_nTitleHeight / 2);
        pDC->SelectObject(&dotted);
        pDC->Rectangle(g.inner);
        // The old pen goes back before the local pens are destroyed, since GDI does not delete a
        // pen that is still selected.
        pDC->SelectObject(pOldPen);
        pDC->SelectObject(pOldBrush);
    }
    const BOOL bEditingText = m_bTextEdit && m_pCurrent != nullptr && !IsImageObject(m_pCurrent);
    for (int i = 0; i < m_pWorkingTitle->GetCount(); ++i) {
        CTextObj* pObject = m_pWorkingTitle->GetAt(i);
        if (pObject == m_pCurrent && bEditingText) {
            // When DrawEditArea has already drawn this object to measure it, a second drawing is
            // skipped.
            if (!m_bMeasured)
                pObject->Draw(pDC, TRUE, m_b169, bg);
        } else {
            pObject->Draw(pDC, FALSE, m_b169, bg);
        }
    }
    if (m_pCurrent == nullptr) {
        pDC->SetBkMode(nOldMode);
        return;
    }
    // While text is edited the frame encloses the same extended rectangle that the text box is
    // laid on; otherwise it follows the plain bounds.
    const CRect frame = bEditingText ? ExtendedRect(m_pCurrent) : CRect(m_pCurrent->m_rcBounds);
    const int nStyle = bEditingText ? PS_SOLID : PS_DOT;
    // A white frame inside a black one stays visible on light and dark backgrounds alike. The
    // outer one lies 3 units out, within the margin of 5 that the partial redraws add.
    CPen white(nStyle, 1, RGB(255, 255, 255)), black(nStyle, 1, RGB(0, 0, 0));
    CGdiObject* pOldPen = pDC->SelectObject(&white);
    CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(Inflated(frame, 2));
    pDC->SelectObject(&black);
    pDC->Rectangle(Inflated(frame, 3));
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
    pDC->SetBkMode(nOldMode);
}

// A null pClip redraws the whole area, kTextChanged first takes the text from the box and measures
// it, and any other rectangle limits the painting. Initialisation, removal of the preview, text,
// painting and placing of the box follow in this order, as each step uses the results of those
// before.
void CTextSetting::DrawEditArea(BOOL bForce, BOOL bApplyFormat, const RECT* pClip)
{
    // Has to be read before InitEditArea, which sets m_bReady.
    const BOOL bFirst = !m_bReady;
    if (!m_bReady)
        InitEditArea();
    if (!m_bReady || m_pWorkingTitle == nullptr)
        return;
    // An unforced draw leaves a shown preview standing; a forced one takes it down and goes on to
    // sketch the objects.
    if (m_bPreviewShown) {
        if (!bForce)
            return;
        RemovePreview();
    }
    const BOOL bTextChange = pClip == kTextChanged;
    const BOOL bBox = m_textBox.GetSafeHwnd() != NULL;
    const BOOL bTextObject = m_pCurrent != nullptr && !IsImageObject(m_pCurrent);
    if (bTextChange && bBox && bTextObject) {
        CString text;
        m_textBox.GetWindowText(text);
        // The test needs the old text, so it comes before the assignment: a multi-byte font is
        // picked when the first text entered into an empty object holds double-byte characters and
        // the character set is below 128. The box then needs the new format too.
        if (m_pCurrent->m_strText.IsEmpty() && CThumbnailPnl::HasDoubleByteText(text) && m_pCurrent->m_nCharSet < 128) {
            m_attributePage.PickMultiByteFont();
            bApplyFormat = TRUE;
        }
        m_pCurrent->m_strText = text;
        m_strText = text;
    }
    if (m_pPreview == nullptr || m_pPreview->GetSafeHwnd() == NULL)
        return;
    CClientDC dc(m_pPreview);
    MapEditArea(&dc);
    CRect clip(0, 0, m_nTitleWidth, m_nTitleHeight);
    m_bMeasured = FALSE;
    if (bTextChange && bTextObject) {
        // The old extent has to be saved before Draw, which updates the bounds.
        const CRect oldExt = ExtendedRect(m_pCurrent);
        m_pCurrent->Draw(&dc, TRUE, m_b169, BackgroundColour());
        m_bMeasured = TRUE;
        CRect newExt = ExtendedRect(m_pCurrent);
        // dx is worked out before m_nLeft is overwritten. With the old extent from 260 to 300 and
        // a new width of 60, m_nLeft becomes 240 and dx is -20, so the right edge is 300 again.
        if (m_pCurrent->IsVerticalFont() && newExt.Width() != oldExt.Width()) {
            // Vertical text grows to the left: the right edge stays.
            const LONG dx = oldExt.right - newExt.Width() - m_pCurrent->m_nLeft;
            m_pCurrent->m_nLeft = oldExt.right - newExt.Width();
            ::OffsetRect(&m_pCurrent->m_rcBounds, dx, 0);
            newExt = ExtendedRect(m_pCurrent);
            UpdateCaption();
        }
        // The old extent belongs to the clip so that text which has become shorter leaves no
        // remains.
        clip = Inflated(Union(oldExt, newExt), 5);
        // Keeps the background fill and the other objects out of the current text's bounds during
        // PaintEditArea.
        dc.ExcludeClipRect(&m_pCurrent->m_rcBounds);
    } else if (pClip != nullptr && !bTextChange) {
        // The text mark is an empty rectangle and would leave nothing to paint, so without a text
        // object it falls back to the whole area.
        clip.IntersectRect(&clip, pClip);
    }
    PaintEditArea(&dc, clip);
    m_bMeasured = FALSE;
    if (bFirst)
        UpdateCaption();  // the bounds of the first drawing
    // During IME composition the box keeps the larger rectangle given by OnImeStartComposition;
    // moving it here would shrink it under the user's input.
    if (bBox && !m_bComposing && m_pCurrent != nullptr) {
        m_rcTextBox = TitleToPanel(ExtendedRect(m_pCurrent));
        MoveBox(m_textBox, m_rcTextBox);
        if (bApplyFormat) {
            ApplyTextFormat();
            UpdateCaption();
        } else {
            ::InvalidateRect(m_textBox.GetSafeHwnd(), NULL, FALSE);
        }
    }
}

// ---- the text box ----

void CTextSetting::ApplyTextFormat()
{
    if (m_textBox.GetSafeHwnd() == NULL || m_pCurrent == nullptr)
        return;
    // The format is applied by selecting everything, so the user's selection is saved here and put
    // back once the paragraph format is set.
    CHARRANGE saved = {};
    m_textBox.GetSel(saved);
    m_textBox.SetSel(0, -1);
    CHARFORMAT cf = {};
    cf.cbSize = sizeof cf;
    // An effect named in the mask but absent from dwEffects is switched off, so bold and italic
    // are cleared as well as set. CFM_COLOR without CFE_AUTOCOLOR makes the control use
    // crTextColor.
    cf.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC;
    cf.dwEffects = (m_pCurrent->m_nWeight != 0 ? CFE_BOLD : 0) | ((m_pCurrent->m_nItalic & 0xFF) != 0 ? CFE_ITALIC : 0);
    // A size of 24 gives 24 * 20 = 480 twips, or 24 * 10800 / 576 = 450 for PAL.
    cf.yHeight = TwipsOfSize(m_pCurrent->m_nSize, m_bPal);
    cf.crTextColor = static_cast<COLORREF>(m_pCurrent->m_faceSolidFill[1]);
    cf.bCharSet = m_pCurrent->m_nCharSet;
    // The structure was zeroed and the last character is not written, so a name that is too long
    // is cut but still terminated.
    std::strncpy(cf.szFaceName, m_pCurrent->m_strFaceName, LF_FACESIZE - 1);
    m_textBox.SetSelectionCharFormat(cf);
    // The default format covers an empty box, where the selection above holds no characters to
    // carry it.
    m_textBox.SetDefaultCharFormat(cf);
    PARAFORMAT pf = {};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT | PFM_TABSTOPS;
    static constexpr WORD kAlign[3] = {PFA_LEFT, PFA_CENTER, PFA_RIGHT};
    // An alignment outside 0 to 2 is clamped before it indexes the table: 5 becomes 2, right
    // aligned.
    pf.wAlignment = kAlign[std::clamp<LONG>(m_pCurrent->m_nAlignment, 0, 2)];
    pf.cTabCount = 32;
    for (int i = 0; i < 32; ++i)
        pf.rgxTabs[i] = i * 8;
    m_textBox.SetParaFormat(pf);
    m_textBox.SetSel(saved);
    const UINT nOld = m_textBox.GetOptions();
    const UINT nKept = ECO_AUTOWORDSELECTION | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_NOHIDESEL | ECO_READONLY |
                       ECO_WANTRETURN | ECO_SAVESEL | ECO_VERTICAL;
    // ECOOP_SET replaces the whole option set, so the options to keep are carried over from the
    // old value and the vertical bit then follows the font.
    UINT nNew = nOld & nKept;
    nNew = m_pCurrent->IsVerticalFont() ? (nNew | ECO_VERTICAL) : (nNew & ~static_cast<UINT>(ECO_VERTICAL));
    m_textBox.SetOptions(ECOOP_SET, nNew);
    // A change of writing direction outside text editing leaves the box hidden and disabled.
    if (!m_bTextEdit && (nOld & ECO_VERTICAL) != (nNew & ECO_VERTICAL)) {
        m_textBox.ShowWindow(SW_HIDE);
        m_textBox.EnableWindow(FALSE);
    }
}

void CTextSetting::ApplyTextBoxBackground()
{
    // With a true first argument the control takes the system window colour and ignores the colour
    // passed.
    if (m_textBox.GetSafeHwnd() != NULL)
        m_textBox.SetBackgroundColor(m_bTitleBack, BackgroundColour());
}

void CTextSetting::FocusTextBox()
{
    if (m_bTextEdit && m_textBox.GetSafeHwnd() != NULL)
        m_textBox.SetFocus();
}

void CTextSetting::InitEditArea()
{
    // Without an active page m_bReady stays FALSE, and the next DrawEditArea tries again.
    if (m_bReady || m_pActivePage == nullptr)
        return;
    // Set before the calls below, so that a draw they set off does not start the initialisation a
    // second time.
    m_bReady = TRUE;
    if (m_pActivePage->GetSafeHwnd() != NULL) {
        // The sample's size is read from the page active on entry, before SetActivePage may switch
        // to another.
        if (CWnd* pFrame = m_pActivePage->GetDlgItem(1049)) {
            CRect rc;
            pFrame->GetClientRect(&rc);
            m_nSampleWidth = rc.Width();
            m_nSampleHeight = rc.Height();
        }
    }
    SetActivePage(m_bTextEdit ? static_cast<CPropertyPage*>(&m_attributePage) : &m_fxPage);
    if (m_pPreview != nullptr && m_pPreview->GetSafeHwnd() != NULL) {
        ::InvalidateRect(m_pPreview->GetSafeHwnd(), NULL, FALSE);
        // The rectangle is provisional; DrawEditArea moves the box over the current object. As a
        // child of the panel, the box takes the coordinates of TitleToPanel directly.
        m_textBox.Create(WS_CHILD | ES_MULTILINE | ES_WANTRETURN, CRect(10, 10, 360, 240), m_pPreview, 100);
    }
    if (m_textBox.GetSafeHwnd() == NULL)
        return;
    m_textBox.m_pSheet = this;
    ApplyTextBoxBackground();
    m_textBox.SetEventMask(0x701);
    m_textBox.Subclass();
    // The text goes in before ApplyTextFormat, whose selection of everything then covers it.
    if (m_pCurrent != nullptr && !IsImageObject(m_pCurrent))
        m_textBox.SetWindowText(m_pCurrent->m_strText);
    ApplyTextFormat();
    SetTextEditMode(m_bTextEdit);
    UpdateCaption();
}

// Leaves the composition room to grow in the writing direction: a box of (100, 50, 300, 90)
// becomes (100, 50, 640, 480), or (0, 50, 300, 480) for vertical text, when not PAL.
CRect CTextSetting::ComposingRect(const CRect& rc, BOOL bVertical, BOOL bPal)
{
    const LONG nWidth = bPal ? 720 : 640, nHeight = bPal ? 540 : 480;
    if (bVertical)
        return CRect(0, rc.top, rc.right, nHeight);
    return CRect(rc.left, rc.top, nWidth, nHeight);
}

void CTextSetting::OnImeStartComposition()
{
    m_bComposing = TRUE;
    if (m_textBox.GetSafeHwnd() != NULL && m_pCurrent != nullptr)
        MoveBox(m_textBox, ComposingRect(m_rcTextBox, m_pCurrent->IsVerticalFont(), m_bPal));
}

void CTextSetting::OnImeEndComposition()
{
    // The flag has to be cleared first, or the draw would not lay the box back over the object.
    m_bComposing = FALSE;
    DrawEditArea(TRUE, FALSE, nullptr);
}

// ---- mouse and keys ----

void CTextSetting::OnEditAreaButtonDown(CPoint pt, BOOL bShift, BOOL bCtrl)
{
    RemovePreview();
    CTextObj* pDrag = nullptr;
    // Shift keeps hold of the current object even where another lies in front of it; while text is
    // edited, the grip reaches 8 units beyond the bounds.
    if (m_pCurrent != nullptr && bShift && Inflated(m_pCurrent->m_rcBounds, m_bTextEdit ? 8 : 0).PtInRect(pt)) {
        pDrag = m_pCurrent;
    } else if (CTextObj* pHit = HitObject(pt, 0)) {
        if (pHit != m_pCurrent)
            SelectObject(pHit, FALSE);
        // SelectObject may have changed the current object, so it is read again here.
        pDrag = m_pCurrent;
    }
    if (pDrag == nullptr) {
        SetTextEditMode(FALSE);
        return;
    }
    // With the capture the sheet goes on receiving mouse messages when the pointer leaves its
    // windows.
    if (GetSafeHwnd() != NULL)
        SetCapture();
    m_bDragging = TRUE;
    m_nAnchorX = pt.x;
    m_nAnchorY = pt.y;
    m_nOriginX = pDrag->m_nLeft;
    m_nOriginY = pDrag->m_nTop;
    m_bMoveAll = bCtrl;
}

void CTextSetting::OnEditAreaDrag(CPoint pt)
{
    if (!m_bDragging || m_pCurrent == nullptr)
        return;
    // Moving all objects works in steps from the last point, so the anchor follows the mouse. A
    // single object is placed from where the drag began: origin 40, anchor 100 and mouse 130 give
    // 70.
    if (m_bMoveAll) {
        for (int i = 0; i < m_pWorkingTitle->GetCount(); ++i) {
            CTextObj* pObject = m_pWorkingTitle->GetAt(i);
            pObject->m_nLeft += pt.x - m_nAnchorX;
            pObject->m_nTop += pt.y - m_nAnchorY;
            ::OffsetRect(&pObject->m_rcBounds, pt.x - m_nAnchorX, pt.y - m_nAnchorY);
        }
        m_nAnchorX = pt.x;
        m_nAnchorY = pt.y;
        DrawEditArea(FALSE, FALSE, nullptr);
    } else {
        const CRect oldBounds(m_pCurrent->m_rcBounds);
        // The bounds are shifted by the difference from the old position, so this has to happen
        // before m_nLeft and m_nTop are overwritten.
        const LONG x = m_nOriginX + (pt.x - m_nAnchorX), y = m_nOriginY + (pt.y - m_nAnchorY);
        ::OffsetRect(&m_pCurrent->m_rcBounds, x - m_pCurrent->m_nLeft, y - m_pCurrent->m_nTop);
        m_pCurrent->m_nLeft = x;
        m_pCurrent->m_nTop = y;
        const CRect redraw = Inflated(Union(oldBounds, m_pCurrent->m_rcBounds), 5);
        DrawEditArea(FALSE, FALSE, &redraw);
    }
    UpdateCaption();
}

void CTextSetting::OnEditAreaButtonUp()
{
    if (!m_bDragging)
        return;
    m_bDragging = FALSE;
    m_bMoveAll = FALSE;
    if (GetSafeHwnd() != NULL && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    FocusTextBox();
}

void CTextSetting::OnEditAreaDoubleClick(CPoint pt)
{
    RemovePreview();
    // The current object is tried first, even when another lies in front of it. After that,
    // HitObject accepts a point up to 8 units outside an object's bounds.
    if (m_pCurrent != nullptr && CRect(m_pCurrent->m_rcBounds).PtInRect(pt)) {
        if (IsImageObject(m_pCurrent))
            OnReplaceImage();
        else
            SetTextEditMode(TRUE);
        return;
    }
    CTextObj* pHit = HitObject(pt, 8);
    if (pHit == nullptr)
        SetTextEditMode(FALSE);
    else if (pHit == m_pCurrent)
        SetTextEditMode(TRUE);
    else
        SelectObject(pHit, TRUE);
}

// TRUE means the key is used up. Tab is left alone when the sheet is in the foreground and
// swallowed during text editing; otherwise it selects the adjacent object. Arrow keys act just
// while a drag is under way.
BOOL CTextSetting::OnEditAreaKey(UINT nVirtKey, BOOL bShift, BOOL bSheetForeground)
{
    if (nVirtKey == VK_TAB) {
        if (bSheetForeground)
            return FALSE;
        if (m_bTextEdit)
            return TRUE;
        return SelectAdjacentObject(bShift);
    }
    if (nVirtKey != VK_LEFT && nVirtKey != VK_RIGHT && nVirtKey != VK_UP && nVirtKey != VK_DOWN)
        return FALSE;
    if (!m_bDragging || m_pCurrent == nullptr)
        return FALSE;
    const LONG step = bShift ? 10 : 1;
    const LONG dx = nVirtKey == VK_LEFT ? -step : (nVirtKey == VK_RIGHT ? step : 0);
    const LONG dy = nVirtKey == VK_UP ? -step : (nVirtKey == VK_DOWN ? step : 0);
    if (m_bMoveAll) {
        for (int i = 0; i < m_pWorkingTitle->GetCount(); ++i) {
            CTextObj* pObject = m_pWorkingTitle->GetAt(i);
            pObject->m_nLeft += dx;
            pObject->m_nTop += dy;
            ::OffsetRect(&pObject->m_rcBounds, dx, dy);
        }
        DrawEditArea(FALSE, FALSE, nullptr);
    } else {
        const CRect oldBounds(m_pCurrent->m_rcBounds);
        m_pCurrent->m_nLeft += dx;
        m_pCurrent->m_nTop += dy;
        ::OffsetRect(&m_pCurrent->m_rcBounds, dx, dy);
        // OnEditAreaDrag works from the anchor, so it is moved the opposite way to keep the nudge.
        // With origin 40 and anchor and mouse at 100, the right key gives 41 and anchor 99, and
        // the next drag at 100 gives 40 + 1 = 41 again.
        m_nAnchorX -= dx;
        m_nAnchorY -= dy;
        const CRect redraw = Inflated(Union(oldBounds, m_pCurrent->m_rcBounds), 5);
        DrawEditArea(FALSE, FALSE, &redraw);
    }
    UpdateCaption();
    return TRUE;
}

// ---- the full-quality preview ----

BOOL CTextSetting::BlendTitle(const CTitleObj* pTitle, int nLines, BOOL b169, BYTE* pYuy2)
{
    RECT bound = {};
    QMR_ELEMENT* pMerged = ::MergeTitleElements(pTitle, nLines, b169, &bound);
    if (pMerged == nullptr)
        return FALSE;
    // The planes and the element point into pMerged's memory and copy no pixels, so ElementFree
    // has to wait until the calculation has ended.
    ElementPlane opacity{pMerged->alpha->width, pMerged->alpha->height, pMerged->alpha->bytesPerRow, 16,
                         pMerged->alpha->pixels, 0, {0, 0}};
    ElementPlane colour{pMerged->color->width, pMerged->color->height, pMerged->color->bytesPerRow, 32,
                        pMerged->color->pixels, 0, {0, 0}};
    const TitleElement element{pMerged->x, pMerged->y, pMerged->width, pMerged->height, &opacity, &colour, {0, 0}};
    ::EffTextCalculateBegin();
    ::EffTextCalculate(&element, pYuy2, 1440, 720, nLines, bound.left, 1, bound.top, 1, 4096, 0);
    ::EffTextCalculateEnd();
    ElementFree(pMerged);
    return TRUE;
}

BOOL CTextSetting::RenderTitlePreview()
{
    if (m_pModel == nullptr || m_pWorkingTitle == nullptr)
        return FALSE;
    const int nLines = static_cast<int>(m_nTitleHeight);
    // The non-throwing new returns null on failure, which the test below turns into FALSE before
    // anything has been shown.
    std::unique_ptr<BYTE[]> dv(new (std::nothrow) BYTE[144000]);
    std::unique_ptr<BYTE[]> yuy2(new (std::nothrow) BYTE[720 * nLines * 2]);
    if (!dv || !yuy2)
        return FALSE;
    CWaitCursor wait;
    if (m_pModel->IsJobRunning()) {
        if (m_pOwner != nullptr)
            m_pOwner->StopAndWait(TRUE);
    } else {
        m_pModel->ShowFrame(m_pModel->GetPosition());
    }
    std::memset(dv.get(), 0, 144000);
    // The frame at the current position is composed as DV, decoded to YUY2, blended with the title
    // and encoded back into the same buffer, so these steps cannot change places.
    m_pModel->ComposeFrame(m_pModel->GetPosition(), dv.get());
    const BITMAPINFOHEADER header = Yuy2Header(nLines);
    ::SoftCodecDecodeDV(dv.get(), &header, yuy2.get());
    // With no object rendered the method ends here: nothing goes to the board or the panel, and
    // m_bPreviewShown keeps its value.
    if (!BlendTitle(m_pWorkingTitle, nLines, m_b169, yuy2.get()))
        return FALSE;
    ::SoftCodecEncodeDV(&header, yuy2.get(), dv.get());
    // The wide mark is set in the encoded frame, so it has to follow the encoding, which writes
    // the buffer anew.
    if (m_b169)
        CDvAudio::SetDvFrameWide(dv.get());
    m_pModel->OutputFrame(dv.get(), TRUE);
    if (m_pPreview != nullptr)
        m_pPreview->ShowDvFrame(dv.get());
    // From here unforced draws leave the panel alone until RemovePreview clears the flag.
    m_bPreviewShown = TRUE;
    return TRUE;
}
