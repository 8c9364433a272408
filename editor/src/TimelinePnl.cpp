/*
 * Builds the timeline panel, paints its ruler, film-strip cells, track rows and cursor line, and
 * changes its time scale and track scroll. Everything is placed through m_Geometry: the origin
 * frame, the frames per column and the column width turn frames into pixels, and GetTrackTop gives
 * each row's top or kRowHidden. Scale and scroll changes update that geometry and invalidate the
 * window, and OnPaint then draws the header before the timeline. The cursor is an XOR line whose
 * last ends are stored, so it has to be erased before the pixels under it change and drawn again
 * last.
 */
#include "TimelinePnl.h"

#include "Timecode.h"
#include "TesmarView.h"
#include "resource.h"

#include <kvtx32.h>

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

// The fill covers the item's body; light edges its top and left and dark its bottom and right,
// through Draw3dRect.
struct ItemColours {
    COLORREF dark, fill, light;
};
const ItemColours k44k = {RGB(16, 80, 60), RGB(96, 223, 182), RGB(191, 242, 225)};
const ItemColours k48k = {RGB(10, 30, 99), RGB(139, 163, 243), RGB(234, 238, 253)};
const ItemColours kOtherRate = {RGB(102, 102, 32), RGB(208, 208, 111), RGB(234, 234, 187)};
const ItemColours kEffect = {RGB(60, 0, 0), RGB(192, 0, 0), RGB(255, 210, 210)};

// The returned reference points to a file-level constant, so callers may hold on to it. A rate
// other than 44100 or 48000, zero included, gets kOtherRate.
const ItemColours& ColoursForRate(UINT nRate)
{
    if (nRate == 44100)
        return k44k;
    if (nRate == 48000)
        return k48k;
    return kOtherRate;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTimelinePnl, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(kTitleEditClosed, OnTitleEditClosed)
END_MESSAGE_MAP()

CTimelinePnl::CTimelinePnl()
{
    // The video standard is read once, here. The frame size, the frame rate and the
    // SetSmallDisplay call below depend on it, so it has to come first.
    m_bPal = ::KvtGetAdjustment(1) != 0;
    m_nDvFrameBytes = m_bPal ? 144000 : 120000;
    // This is a whole number of frames for counting, 30 for the non-PAL case, not the exact
    // broadcast rate.
    m_nFramesPerSecond = m_bPal ? 25 : 30;
    m_Font.CreateFont(-11, -5, 0, 0, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "Arial");
    m_SmallFont.CreateFont(-11, -5, 0, 0, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "Arial");
    CWinApp* pApp = AfxGetApp();
    m_bRippleEdit = pApp->GetProfileInt("Config", "RippleEdit", 0) != 0;
    m_Geometry.fixedMainAV = pApp->GetProfileInt("Config", "FixedMainAV", 0) != 0;
    m_bTransit34 = pApp->GetProfileInt("Config", "TransitChnnel34", 0) != 0;
    SetSmallDisplay(pApp->GetProfileInt("Config", "TimelineSmallDsp", 0) != 0);
}

CTimelinePnl::~CTimelinePnl() = default;

// CS_DBLCLKS is needed for OnLButtonDblClk to be called at all. The class has no background brush,
// so Windows erases nothing and DrawHeader has to fill the whole client area. WS_CLIPCHILDREN
// keeps that fill off the slider and the scroll bar.
BOOL CTimelinePnl::CreatePanel(CWnd* pParent, const RECT& rect)
{
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW));
    return CreateEx(0, cls, "TimelinePnl", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParent->m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_TIMELINE_PNL)));
}

// The choice is written to the profile at once, so the constructor's call stores back the value it
// has just read.
void CTimelinePnl::SetSmallDisplay(BOOL bSmall)
{
    m_bSmall = bSmall;
    m_Geometry.SetDisplay(bSmall != FALSE, m_bPal != FALSE);
    AfxGetApp()->WriteProfileInt("Config", "TimelineSmallDsp", bSmall ? 1 : 0);
}

// SetDisplay runs first and the hidden-strip values replace its results; in the other order they
// could be lost. With the strip hidden, the tracks' area begins at 30, right below the timecode
// labels.
void CTimelinePnl::ApplyStripLayout()
{
    m_Geometry.SetDisplay(m_bSmall != FALSE, m_bPal != FALSE);
    if (!m_bShowFilmStrip) {
        m_Geometry.thumbHeight = 0;
        m_Geometry.stripBottom = 30;
    }
}

// The selection is whatever lies under the current position. An Insert AV clip wins over the main
// clip it covers, and FALSE means there are no clips or none was found there.
BOOL CTimelinePnl::GetSelectedClip(CString* pPath, LONG* pIn, LONG* pOut)
{
    if (m_Model.GetClipCount() == 0)
        return FALSE;
    const LONG f = m_Model.GetPosition();
    int index = -1;
    if (m_Model.GetInsClipAtFrame(f, pPath, &index, pIn, pOut))
        return TRUE;
    return m_Model.GetClipAtFrame(f, pPath, &index, pIn, pOut, TRUE);
}

int CTimelinePnl::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // DataRight subtracts this width, which keeps the data area clear of the track scroll bar.
    m_nScrollWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    m_wndTrackScroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(0, 0, 200, 200), this,
                            IDC_TRACK_SCROLL);
    // OnVScroll clamps to the same 0 to 4, so the two have to change together.
    m_wndTrackScroll.SetScrollRange(0, 4, FALSE);
    m_wndZoom.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(0, 0, 60, 16), this, IDC_ZOOM_SLIDER);
    m_wndZoom.SetLineSize(1);
    m_wndZoom.SetPageSize(1);
    // Positions 1 to 9 are fixed scales and 10 means fit to the whole film, as OnHScroll reads
    // them.
    m_wndZoom.SetRange(1, 10);
    m_wndZoom.SetPos(1);
    return 0;
}

int CTimelinePnl::DataRight() const
{
    CRect r;
    ::GetClientRect(m_hWnd, &r);
    return r.right - m_nScrollWidth;
}

void CTimelinePnl::ComputeColumns()
{
    int width = DataRight() - kTimelineDataLeft;
    if (width < 0)
        width = 0;
    int w = m_Geometry.columnWidth;
    // Rounds up so that a partly visible last column is drawn too. A width of 650 with 80-pixel
    // columns gives (650 + 79) / 80 = 9, eight whole columns and one of 10 pixels. The count never
    // falls below 1, even in a panel narrower than its header.
    m_Geometry.columnCount = (width + w - 1) / w;
    if (m_Geometry.columnCount < 1)
        m_Geometry.columnCount = 1;
}

// A size message can come before OnCreate has made the controls, so each handle is tested before
// it is moved. The scroll bar starts at stripBottom and therefore has to be placed again when the
// strip height changes.
void CTimelinePnl::Relayout()
{
    if (m_hWnd == NULL)
        return;
    CRect r;
    GetClientRect(&r);
    if (m_wndTrackScroll.m_hWnd != NULL)
        m_wndTrackScroll.MoveWindow(r.right - m_nScrollWidth, m_Geometry.stripBottom, m_nScrollWidth,
                                    r.bottom - m_Geometry.stripBottom);
    if (m_wndZoom.m_hWnd != NULL)
        m_wndZoom.MoveWindow(0, 0, 60, 16);
    ComputeColumns();
    ::InvalidateRect(m_hWnd, NULL, FALSE);
}

void CTimelinePnl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Relayout();
}

// Right and bottom are exclusive, and an empty or reversed rectangle draws nothing, so callers
// need not test for gaps of zero width. FillSolidRect also leaves the face colour as the DC's
// background colour.
void CTimelinePnl::FillFace(CDC* pDC, int l, int t, int r, int b)
{
    if (r > l && b > t)
        pDC->FillSolidRect(l, t, r - l, b - t, ::GetSysColor(COLOR_BTNFACE));
}

void CTimelinePnl::OnPaint()
{
    CPaintDC dc(this);
    // This resets the stored line before DrawHeader paints over it. Otherwise the erase in
    // DrawTimeline would XOR a line that is already gone and so draw it again.
    DrawCursorLine(&dc, TRUE);
    DrawHeader(&dc);
    DrawTimeline(&dc);
}

void CTimelinePnl::DrawHeader(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    FillFace(pDC, 0, 0, rc.right, rc.bottom);
    const int B = m_Geometry.stripBottom;
    const int T0 = GetTrackTop(kRowMainAV), T1 = GetTrackTop(kRowInsertAV), T5 = GetTrackTop(kRowTitle);
    const int T2 = GetTrackTop(kRowExAudio1), T3 = GetTrackTop(kRowExAudio2);
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    // A hidden row's top is kRowHidden, and the largest offset added to a top here is 78. The
    // margin of 100 therefore rejects each groove of a hidden row, including that of Ex Audio2,
    // which has no test of its own.
    auto hline = [&](int y, int x0) {
        if (y > kRowHidden + 100) {
            pDC->MoveTo(x0, y);
            pDC->LineTo(rc.right, y);
        }
    };
    // The grooves: the shadow pass, then the highlight pass, each one line lower (the row
    // grooves) or two (the double lines); the header column's lines at x = 60, 61 and 62, 63.
    CPen* old = pDC->SelectObject(&shadow);
    for (int pass = 0; pass < 2; ++pass) {
        pDC->SelectObject(pass == 0 ? &shadow : &light);
        const int d = pass;
        if (pass == 1)
            hline(0, 0);
        if (m_bShowFilmStrip) {
            hline(30 + 2 * d, 0);
            hline(31 + 2 * d, 0);
        }
        hline(B + 2 * d, 0);
        hline(B + 1 + 2 * d, 0);
        if (T0 != kRowHidden) {
            hline(T0 + 75 + 2 * d, 0);
            hline(T0 + 76 + 2 * d, 0);
            hline(T0 + 56 + d, 64);
        }
        if (T1 != kRowHidden)
            hline(T1 + 47 + d, 0);
        if (T5 != kRowHidden)
            hline(T5 + 27 + d, 0);
        if (T2 != kRowHidden)
            hline(T2 + 47 + d, 0);
        hline(T3 + 47 + d, 0);
        for (int x = 60 + 2 * d; x < 62 + 2 * d; ++x) {
            pDC->MoveTo(x, 0);
            pDC->LineTo(x, T3 + 48);
        }
    }
    pDC->SelectObject(old);

    CFont* oldFont = pDC->SelectObject(&m_Font);
    pDC->SetBkColor(::GetSysColor(COLOR_BTNFACE));
    pDC->SetBkMode(OPAQUE);
    auto label = [&](const char* text, int top, int height, COLORREF colour, UINT align) {
        if (top == kRowHidden)
            return;
        CRect r(3, top, 60, top + height);
        pDC->SetTextColor(colour);
        pDC->DrawText(text, -1, &r, align | DT_VCENTER | DT_SINGLELINE);
    };
    if (m_bShowFilmStrip)
        label("Film", 36, B - 36, kBlack, DT_CENTER);
    // A blue name shows that ripple edit is on.
    label("Main AV", T0, 75, m_bRippleEdit ? RGB(0, 0, 255) : kBlack, DT_CENTER);
    label("Insert AV", T1, 47, kBlack, DT_LEFT);
    label("Title", T5, 27, kBlack, DT_CENTER);
    label("Ex Audio1", T2, 47, kBlack, DT_CENTER);
    label("Ex Audio2", T3, 47, kBlack, DT_CENTER);
    pDC->SelectObject(oldFont);
    DrawScaleLabel(pDC, m_Geometry.framesPerColumn);
    // The slider is a child window that paints itself, so it needs its own invalidation.
    if (m_wndZoom.m_hWnd != NULL)
        ::InvalidateRect(m_wndZoom.m_hWnd, NULL, FALSE);
}

// The scale is a parameter because OnHScroll previews a scale that is not yet in m_Geometry. The
// area is cleared first, since the text is drawn transparent and would mix with the old label.
void CTimelinePnl::DrawScaleLabel(CDC* pDC, uint32_t s)
{
    FillFace(pDC, 0, 16, 60, 30);
    CFont* oldFont = pDC->SelectObject(m_bSmall ? &m_SmallFont : &m_Font);
    pDC->SetTextColor(RGB(128, 128, 128));
    pDC->SetBkMode(TRANSPARENT);
    CRect r(0, 16, 60, 30);
    pDC->DrawText(ScaleLabel(s, m_bPal != FALSE), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(oldFont);
}

// With no DC given it draws straight to the window, which lets the mouse handlers show a new
// position without waiting for a paint message. With no clips, or while loading, it leaves the
// panel untouched.
void CTimelinePnl::DrawTimeline(CDC* pDCIn)
{
    if (m_Model.GetClipCount() == 0 || m_bLoading)
        return;
    CClientDC own(this);
    CDC* pDC = pDCIn != NULL ? pDCIn : &own;
    DrawCursorLine(pDC, TRUE);
    ComputeColumns();
    const int w = m_Geometry.columnWidth;
    const uint32_t s = m_Geometry.framesPerColumn;
    const LONG count = m_Model.GetFrameCount();
    const LONG position = m_Model.GetPosition();
    CFont* oldFont = pDC->SelectObject(m_bSmall ? &m_SmallFont : &m_Font);
    pDC->SetBkMode(TRANSPARENT);
    CPen black(PS_SOLID, 1, kBlack);
    CPen* oldPen = pDC->SelectObject(&black);
    for (int i = 0; i < m_Geometry.columnCount; ++i) {
        // Each column stands for its first frame. With origin 50 and 25 frames per column, column
        // 3 starts at frame 125.
        LONG f = static_cast<LONG>(m_Geometry.origin + i * s);
        int x = kTimelineDataLeft + i * w;
        if (f < count) {
            // The film strip cell stays blank until its thumbnail is built.
            if (m_bShowFilmStrip)
                FillFace(pDC, x, 36, x + w, 36 + m_Geometry.thumbHeight);
            FillFace(pDC, x, 14, x + w, 30);
            // The label turns green only when the position is exactly the column's first frame,
            // not somewhere inside the column.
            pDC->SetTextColor(f == position ? RGB(0, 160, 0) : kBlack);
            CString tc = FormatTimecode(f);
            pDC->TextOut(x + m_Geometry.labelOffset, 14, tc);
        } else {
            if (m_bShowFilmStrip)
                FillFace(pDC, x, 36, x + w, 36 + m_Geometry.thumbHeight);
            FillFace(pDC, x, 14, x + w, 30);
        }
        // Ruler ticks of the column.
        pDC->MoveTo(x, 0);
        pDC->LineTo(x, m_bSmall ? 30 : 16);
        if (s > 1) {
            // One tick per frame is used while frames are at least 4 pixels apart, otherwise ten
            // divisions. An 80-pixel column with 4 frames gets ticks at 20, 40 and 60; with 25
            // frames the step would be 3, so it gets nine ticks 8 pixels apart.
            int e = w / static_cast<int>(s);
            int n = static_cast<int>(s);
            if (e < 4) {
                n = 10;
                e = w / 10;
            }
            if (n * e == w) {
                for (int k = 1; k < n; ++k) {
                    pDC->MoveTo(x + k * e, 0);
                    pDC->LineTo(x + k * e, 8);
                }
            } else if (n * e < w && s >= 2) {
                for (uint32_t k = 1; k < s; ++k) {
                    // When the step does not divide the column evenly, FrameToX places each
                    // frame's tick, so rounding errors do not add up. A result of 0 is taken as no
                    // position.
                    long tx = FrameToX(f + static_cast<LONG>(k));
                    if (tx != 0) {
                        pDC->MoveTo(tx, 0);
                        pDC->LineTo(tx, 8);
                    }
                }
            }
        }
    }
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldFont);
    DrawTracks(pDC);
    // The line goes on last, because XOR has to act on the finished pixels for the next erase to
    // restore them.
    DrawCursorLine(pDC, FALSE);
}

void CTimelinePnl::DrawTracks(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    const int R = DataRight();
    // L is the frame under the last data pixel; items starting after it are out of view.
    const LONG L = XToFrame(R - 1);
    const int T0 = GetTrackTop(kRowMainAV);
    const LONG origin = static_cast<LONG>(m_Geometry.origin);
    int nAtOrigin = -1;
    // The clip at the origin is the first one to draw. Without it, all rows are only cleared, the
    // Insert AV, title and audio rows too.
    BOOL bClip = m_Model.GetClipCount() > 0 && m_Model.GetClipAtFrame(origin, NULL, &nAtOrigin, NULL, NULL, TRUE);
    auto fillBands = [&]() {
        if (T0 != kRowHidden) {
            FillFace(pDC, kTimelineDataLeft, T0 + 6, R, T0 + 55);
            FillFace(pDC, kTimelineDataLeft, T0 + 59, R, T0 + 75);
        }
        const int rows[] = {kRowInsertAV, kRowTitle, kRowExAudio1, kRowExAudio2};
        for (int row : rows) {
            int t = GetTrackTop(row);
            if (t != kRowHidden)
                FillFace(pDC, kTimelineDataLeft, t + 3, R, t + (row == kRowTitle ? 26 : 46));
        }
    };
    if (!bClip || nAtOrigin < 0) {
        fillBands();
        return;
    }
    if (T0 != kRowHidden) {
        int lastX1 = kTimelineDataLeft - 1;
        for (int i = nAtOrigin; i < m_Model.GetClipCount(); ++i) {
            LONG n = 0;
            LONG S = m_Model.GetClipStart(i, &n);
            // Stopping here relies on clip starts rising with the index.
            if (S > L)
                break;
            long x0 = FrameToX(S > origin ? S : origin);
            // A clip running past the view gets a right end beyond the data area, which is cut
            // back to R below. The cut comes after the one-pixel minimum, so even a tiny clip
            // cannot reach over the scroll bar.
            long x1 = S + n > L ? rc.right : FrameToX(S + n);
            if (x1 < x0 + 1)
                x1 = x0 + 1;
            if (x1 > R)
                x1 = R;
            DrawTrackItem(pDC, i, CRect(x0, T0 + 6, x1, T0 + 49), kRowMainAV);
            lastX1 = x1;
        }
        FillFace(pDC, lastX1 + 1, T0 + 6, rc.right, T0 + 55);
    }
    // The bands of the other rows: transitions, Insert AV, titles, Ex Audio.
    auto band = [&](int row, int top, int bottom, int count, auto span, const ItemColours& colours) {
        if (top == kRowHidden + (row == kRowTransition ? 59 : 3))
            return;
        long lastX = kTimelineDataLeft;
        for (int i = 0; i < count; ++i) {
            LONG first = 0, last = 0;
            if (!span(i, &first, &last))
                continue;
            if (first > L)
                break;
            if (last + 1 < origin)
                continue;
            long x0 = first < origin ? kTimelineDataLeft : FrameToX(first);
            long x1 = last + 1 > L ? R : FrameToX(last + 1);
            if (x1 < x0 + 1)
                x1 = x0 + 1;
            FillFace(pDC, lastX, top, x0, bottom);
            CBrush fill(colours.fill);
            CRect r(x0, top, x1, bottom);
            pDC->FillRect(&r, &fill);
            pDC->Draw3dRect(&r, colours.light, colours.dark);
            lastX = x1;
        }
        FillFace(pDC, lastX, top, R, bottom);
    };
    if (T0 != kRowHidden)
        band(kRowTransition, T0 + 59, T0 + 75, m_Model.GetTransitionCount(),
             [&](int t, LONG* a, LONG* b) { return m_Model.GetTransitionSpan(t, a, b); }, kEffect);
    int T1 = GetTrackTop(kRowInsertAV);
    // Insert AV and Ex Audio items take the k48k colours whatever their rate; DrawTrackItem is
    // where colours follow the clip's audio rate.
    if (T1 != kRowHidden)
        band(kRowInsertAV, T1 + 3, T1 + 46, m_Model.GetInsClipCount(),
             [&](int i, LONG* a, LONG* b) {
                 *a = m_Model.GetInsClipPosition(i);
                 *b = m_Model.GetInsClipEnd(i);
                 return TRUE;
             },
             k48k);
    int T5 = GetTrackTop(kRowTitle);
    if (T5 != kRowHidden)
        band(kRowTitle, T5 + 3, T5 + 26, m_Model.GetTitleCount(),
             [&](int n, LONG* a, LONG* b) { return m_Model.GetTitleSpan(n, a, b); }, kEffect);
    for (int k = 0; k < 2; ++k) {
        int T = GetTrackTop(k == 0 ? kRowExAudio1 : kRowExAudio2);
        if (T != kRowHidden)
            band(k == 0 ? kRowExAudio1 : kRowExAudio2, T + 3, T + 46, m_Model.GetExClipCount(k),
                 [&](int i, LONG* a, LONG* b) {
                     *a = m_Model.GetExClipPosition(k, i);
                     *b = m_Model.GetExClipEnd(k, i);
                     return TRUE;
                 },
                 k48k);
    }
}

// The caller passes a rectangle 43 pixels high in a band of 49. Bank 1 items sit 6 pixels lower
// than the others, and the 6 pixels left free above or below are cleared, so nothing remains of an
// item that was drawn in the other place.
void CTimelinePnl::DrawTrackItem(CDC* pDC, int nIndex, CRect rect, int nRow)
{
    const ItemColours& c = ColoursForRate(m_Model.GetClipAudioRate(nIndex));
    if (nRow == kRowMainAV) {
        if (m_Model.GetClipBank(nIndex) == 1) {
            FillFace(pDC, rect.left, rect.top, rect.right, rect.top + 6);
            rect.OffsetRect(0, 6);
        } else {
            FillFace(pDC, rect.left, rect.bottom, rect.right, rect.bottom + 6);
        }
    }
    CBrush fill(c.fill);
    pDC->FillRect(&rect, &fill);
    pDC->Draw3dRect(&rect, c.light, c.dark);
    // The 100 % line of the level band.
    CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen* old = pDC->SelectObject(&light);
    pDC->MoveTo(rect.left, rect.top + 21);
    pDC->LineTo(rect.right, rect.top + 21);
    // The old pen has to go back before the local pen is destroyed, since a GDI object should not
    // be deleted while selected.
    pDC->SelectObject(old);
}

// Drawing the same white line twice with XOR restores the pixels below it. m_CursorA and m_CursorB
// hold the line now on screen, and equal points mean there is none. Callers erase before
// repainting the background and draw afterwards.
void CTimelinePnl::DrawCursorLine(CDC* pDCIn, BOOL bEraseOnly)
{
    if (m_hWnd == NULL)
        return;
    CClientDC own(this);
    CDC* pDC = pDCIn != NULL ? pDCIn : &own;
    CPen white(PS_SOLID, 1, kWhite);
    CPen* old = pDC->SelectObject(&white);
    int oldRop = pDC->SetROP2(R2_XORPEN);
    if (m_CursorA != m_CursorB) {
        pDC->MoveTo(m_CursorA);
        pDC->LineTo(m_CursorB);
        m_CursorA = m_CursorB = CPoint(0, 0);
    }
    if (!bEraseOnly && m_Model.GetClipCount() > 0) {
        // During a job the line follows the frame on display, not the model's own position.
        LONG f = m_Model.IsJobRunning() ? m_Model.GetDisplayFrame() : m_Model.GetPosition();
        long x = FrameToX(f);
        if (x != 0) {
            CRect rc;
            GetClientRect(&rc);
            int bottom = rc.bottom;
            // At or beyond the data area the line stops at the strip's bottom, where the track
            // scroll bar begins.
            if (x >= DataRight())
                bottom = m_Geometry.stripBottom;
            m_CursorA = CPoint(x, 0);
            m_CursorB = CPoint(x, bottom);
            pDC->MoveTo(m_CursorA);
            pDC->LineTo(m_CursorB);
        }
    }
    pDC->SetROP2(oldRop);
    pDC->SelectObject(old);
}

// Repaints the rows alone, leaving the ruler and film strip as they are, with the cursor taken off
// and put back around it.
void CTimelinePnl::RedrawTracks()
{
    CClientDC dc(this);
    DrawCursorLine(&dc, TRUE);
    DrawTracks(&dc);
    DrawCursorLine(&dc, FALSE);
}

// Setting the position from code sends no scroll message, so this does not lead back into
// OnHScroll.
void CTimelinePnl::UpdateScaleSlider()
{
    if (m_wndZoom.m_hWnd != NULL)
        m_wndZoom.SetPos(ScalePosition(m_Geometry.framesPerColumn, m_bPal != FALSE));
}

void CTimelinePnl::SetTimeScale(uint32_t nFramesPerColumn)
{
    // A scale change is refused while a stop or a wait is in progress, so StopAndWait is not
    // entered a second time.
    if (m_bStopping || (m_pView != NULL && m_pView->m_bWaiting))
        return;
    StopAndWait(TRUE);
    // Zero would break the modulo below, so it becomes one frame per column.
    if (nFramesPerColumn == 0)
        nFramesPerColumn = 1;
    m_Geometry.framesPerColumn = nFramesPerColumn;
    // The origin stays on a column boundary of the new scale.
    m_Geometry.origin -= m_Geometry.origin % nFramesPerColumn;
    if (m_hWnd != NULL)
        ::InvalidateRect(m_hWnd, NULL, FALSE);
    if (m_Model.GetClipCount() > 0)
        UpdateThumbnails(0, -1);
    UpdateScaleSlider();
    if (m_pView != NULL)
        m_pView->SetModified(TRUE);
}

void CTimelinePnl::FitScale()
{
    if (m_bStopping || (m_pView != NULL && m_pView->m_bWaiting))
        return;
    StopAndWait(TRUE);
    if (m_hWnd != NULL)
        ::InvalidateRect(m_hWnd, NULL, FALSE);
    if (m_Model.GetClipCount() > 0) {
        ComputeColumns();
        int columns = m_Geometry.columnCount;
        // Less the partial last column when there is more than one.
        const int w = DataRight() - kTimelineDataLeft;
        if (columns > 1 && w % m_Geometry.columnWidth != 0)
            --columns;
        if (columns < 1)
            columns = 1;  // a panel too narrow for one column still fits on one
        LONG count = m_Model.GetFrameCount();
        // Rounds up so that the whole film fits. With 8 whole columns, 1000 frames give 125 per
        // column and 1001 give 126; rounding down would leave the last frame outside.
        uint32_t s = static_cast<uint32_t>((count + columns - 1) / columns);
        m_Geometry.framesPerColumn = s < 1 ? 1 : s;
        m_Model.GoToFrame(m_Model.GetPosition());
        UpdateThumbnails(0, 0);
    }
    UpdateScaleSlider();
    if (m_pView != NULL)
        m_pView->SetModified(TRUE);
}

void CTimelinePnl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    int position;
    switch (nSBCode) {
    case 0:
    case 1:
    case 2:
    case 3:
        // These codes are the line and page steps. They carry no position in nPos, so the slider
        // itself is asked.
        position = m_wndZoom.GetPos();
        break;
    case 4:
        position = static_cast<int>(nPos);
        break;
    // While the thumb is dragged only the label changes. The scale is applied when the thumb is
    // let go, which spares a stop and a thumbnail update at each step.
    case 5: {
        CClientDC dc(this);
        int p = static_cast<int>(nPos);
        DrawScaleLabel(&dc, p >= 1 && p <= 9 ? ScaleFrames(p, m_bPal != FALSE) : 0);
        return;
    }
    case 6: position = 1; break;
    case 7: position = 10; break;
    default: return;
    }
    if (position < 1)
        position = 1;
    if (position > 10)
        position = 10;
    if (position == 10)
        FitScale();
    else
        SetTimeScale(ScaleFrames(position, m_bPal != FALSE));
    // Focus goes back to the main window so that later keys do not move the slider.
    if (AfxGetMainWnd() != NULL)
        AfxGetMainWnd()->SetFocus();
}

void CTimelinePnl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    int p = m_Geometry.trackScroll;
    switch (nSBCode) {
    case SB_LINEUP:
    case SB_PAGEUP: --p; break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: ++p; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = static_cast<int>(nPos); break;
    default: return;
    }
    // At position 4 another step down gives 5 and is cut back to 4, so the stored scroll stays
    // within the bar's range.
    p = p < 0 ? 0 : (p > 4 ? 4 : p);
    m_Geometry.trackScroll = p;
    // A scroll bar control does not keep its thumb at a new place by itself, so the position is
    // set here.
    m_wndTrackScroll.SetScrollPos(p);
    ::InvalidateRect(m_hWnd, NULL, FALSE);
}
