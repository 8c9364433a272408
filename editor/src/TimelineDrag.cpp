// Trims and moves with the mouse: a clip's edge dragged on the Main AV, Insert AV and Ex Audio
// rows, and a clip's body moved along its row. The level bands take a press first
// (TimelineLevels.cpp); what they leave comes here.
#include "TimelinePnl.h"

#include "TesmarView.h"

#include <algorithm>

namespace {

BOOL Held(int vk)
{
    return (::GetKeyState(vk) & 0x8000) != 0;
}

// The cursors of the trims and moves.
constexpr UINT kCursorLeftEdge = 137, kCursorRightEdge = 138, kCursorMove = 139, kCursorCopyMove = 144;

void ShowCursor(UINT nID)
{
    if (HCURSOR h = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(nID)))
        ::SetCursor(h);
}

}  // namespace

int CTimelinePnl::RowAtY(long y) const
{
    for (int row : {kRowMainAV, kRowInsertAV, kRowExAudio1, kRowExAudio2}) {
        const int t = GetTrackTop(row);
        if (t == kRowHidden)
            continue;
        const int top = row == kRowMainAV ? t + 6 : t + 3;
        const int bottom = row == kRowMainAV ? t + 55 : t + 46;
        if (y >= top && y <= bottom)
            return row;
    }
    return -1;
}

LONG CTimelinePnl::EndBeforeNext(int nRow, int nIndex, LONG nPosition, LONG nIn, LONG nOut) const
{
    const int k = nRow - kRowExAudio1;
    const int nCount = nRow == kRowInsertAV ? m_Model.GetInsClipCount() : m_Model.GetExClipCount(k);
    if (nIndex + 1 >= nCount)
        return nOut;
    const LONG nNext = nRow == kRowInsertAV ? m_Model.GetInsClipPosition(nIndex + 1) : m_Model.GetExClipPosition(k, nIndex + 1);
    if (static_cast<int64_t>(nPosition) + (static_cast<int64_t>(nOut) - nIn + 1) > nNext)
        return nIn + (nNext - nPosition) - 1;
    return nOut;
}

// 1 at the start edge (x within 4 pixels right of it), 2 at the end edge (within 4 pixels left
// of the frame after the last), else 0.
int CTimelinePnl::EdgeAt(long x, LONG nFirst, LONG nLast) const
{
    const LONG origin = static_cast<LONG>(m_Geometry.origin);
    const LONG lastVisible = static_cast<LONG>(GetLastVisibleFrame());
    if (nFirst >= origin && nFirst < lastVisible) {
        const long xs = FrameToX(nFirst);
        if (x >= xs && x <= xs + 4)
            return 1;
    }
    const LONG after = nLast + 1;
    if (after > origin && after < lastVisible) {
        const long xe = FrameToX(after);
        if (x >= xe - 4 && x <= xe)
            return 2;
    }
    return 0;
}

void CTimelinePnl::InvertDragRect(const CRect& rect)
{
    CClientDC dc(this);
    if (!m_LastInverted.IsRectEmpty())
        dc.InvertRect(&m_LastInverted);
    m_LastInverted = rect;
    if (!m_LastInverted.IsRectEmpty())
        dc.InvertRect(&m_LastInverted);
}

BOOL CTimelinePnl::HitMainEdge(long x, LONG f)
{
    CString path;
    int first = 0;
    LONG in = 0, out = 0;
    if (!m_Model.GetClipAtFrame(static_cast<LONG>(m_Geometry.origin), &path, &first, &in, &out, TRUE))
        first = 0;
    const LONG lastVisible = static_cast<LONG>(GetLastVisibleFrame());
    int transition = -1;
    const BOOL bInTransition = m_Model.IsFrameInTransition(f, &transition);
    const int shown = bInTransition ? m_Model.GetVisibleClipAtFrame(f) : -1;
    for (int i = first; i < m_Model.GetClipCount(); ++i) {
        LONG n = 0;
        const LONG s = m_Model.GetClipStart(i, &n);
        if (s >= lastVisible)
            break;
        const int edge = EdgeAt(x, s, s + n - 1);
        if (edge == 0 || (bInTransition && i != shown))
            continue;
        LONG media = 0;
        m_Model.GetClipInfo(i, NULL, &in, &out, &media);
        const int bank = m_Model.GetClipBank(i) == 1 ? 6 : 0;
        const int T0 = GetTrackTop(kRowMainAV);
        m_nSavedOrigin = m_Geometry.origin;
        m_nDragItem = i;
        m_nSavedIn = in;
        m_nSavedOut = out;
        if (edge == 1) {
            // The clip is opened to its media's first frame; the origin follows, so the edge
            // stays under the pointer.
            m_Geometry.origin += static_cast<uint32_t>(in);
            m_Model.SetClipInOut(i, 0, out, 0);
            m_nDragCurrent = s + in;
        } else {
            m_Model.SetClipInOut(i, in, media - 1, 0);
            m_nDragCurrent = s + out - in;
        }
        LONG extended = 0;
        m_nDragLower = m_Model.GetClipStart(i, &extended);
        m_nDragUpper = m_nDragLower + extended - 1;
        m_nDragKind = edge;
        m_nDragRow = kRowMainAV;
        const long x0 = std::max<long>(FrameToX(std::max<LONG>(s, static_cast<LONG>(m_Geometry.origin))), kTimelineDataLeft);
        const long xe = FrameToX(m_nDragCurrent + 1);
        m_DragRect = CRect(x0, T0 + 6 + bank, xe != 0 ? xe : DataRight(), T0 + 49 + bank);
        if (edge == 1)
            m_DragRect.left = FrameToX(m_nDragCurrent) != 0 ? FrameToX(m_nDragCurrent) : x0;
        m_Model.GoToFrame(m_nDragCurrent);
        DrawTimeline();
        InvertDragRect(m_DragRect);
        return TRUE;
    }
    return FALSE;
}

BOOL CTimelinePnl::HitEdge(long x, LONG f, int nRow)
{
    const int k = nRow - kRowExAudio1;
    const int count = nRow == kRowInsertAV ? m_Model.GetInsClipCount() : m_Model.GetExClipCount(k);
    const LONG lastVisible = static_cast<LONG>(GetLastVisibleFrame());
    const int T = GetTrackTop(nRow);
    for (int i = 0; i < count; ++i) {
        CString path;
        LONG in = 0, out = 0, pos = 0, media = 0;
        const BOOL bOk = nRow == kRowInsertAV ? m_Model.GetInsClipInfo(i, &path, &in, &out, &pos, &media)
                                              : m_Model.GetExClipInfo(k, i, &path, &in, &out, &pos, &media);
        if (!bOk)
            continue;
        if (pos >= lastVisible)
            break;
        const int edge = EdgeAt(x, pos, pos + out - in);
        if (edge == 0)
            continue;
        m_nSavedOrigin = m_Geometry.origin;
        m_nDragItem = i;
        m_nSavedIn = in;
        m_nSavedOut = out;
        m_nSavedPosition = pos;
        if (nRow == kRowInsertAV) {
            if (edge == 1) {
                if (pos < in)
                    m_Model.SetInsClip(i, in - pos, out, 0, FALSE);
                else
                    m_Model.SetInsClip(i, 0, out, pos - in, FALSE);
                m_nDragCurrent = pos;
            } else {
                m_Model.SetInsClip(i, in, media - 1, pos, FALSE);
                m_nDragCurrent = pos + out - in;
            }
        } else {
            if (edge == 1) {
                m_Geometry.origin += static_cast<uint32_t>(in);
                m_Model.SetExClip(k, i, 0, out, pos);
            } else {
                m_Model.SetExClip(k, i, in, media - 1, pos);
            }
            m_nDragCurrent = XToFrame(x);
        }
        LONG ein = 0, eout = 0, epos = 0;
        if (nRow == kRowInsertAV)
            m_Model.GetInsClipInfo(i, NULL, &ein, &eout, &epos, NULL);
        else
            m_Model.GetExClipInfo(k, i, NULL, &ein, &eout, &epos, NULL);
        m_nDragLower = epos;
        m_nDragUpper = epos + eout - ein;
        m_nDragCurrent = std::min(std::max(m_nDragCurrent, m_nDragLower), m_nDragUpper);
        m_nDragKind = edge;
        m_nDragRow = nRow;
        const long a = FrameToX(std::max<LONG>(pos, static_cast<LONG>(m_Geometry.origin)));
        const long b = FrameToX(pos + out - in + 1);
        m_DragRect = CRect(a != 0 ? a : kTimelineDataLeft, T + 3, b != 0 ? b : DataRight(), T + 46);
        if (nRow == kRowInsertAV) {
            m_Model.GoToFrame(m_nDragCurrent);
            DrawTimeline();
        } else {
            DrawTimeline();
        }
        InvertDragRect(m_DragRect);
        return TRUE;
    }
    return FALSE;
}

BOOL CTimelinePnl::BeginDrag(long x, long y, int nRow)
{
    CTesmarView* v = m_pView;
    const LONG f = XToFrame(x);
    m_bDragMoved = FALSE;
    m_bCtrlCopy = FALSE;
    if (v != NULL && !v->PushUndo())
        return FALSE;
    const BOOL bShift = Held(VK_SHIFT);
    // With Shift nothing is grabbed at an edge.
    if (!bShift && (nRow == kRowMainAV ? HitMainEdge(x, f) : HitEdge(x, f, nRow))) {
        SetCapture();
        ShowCursor(m_nDragKind == 1 ? kCursorLeftEdge : kCursorRightEdge);
        return TRUE;
    }
    // A body: not on the timeline's very last frame.
    CString path;
    int index = -1;
    LONG in = 0, out = 0;
    BOOL bFound = FALSE;
    if (f < m_Model.GetFrameCount() - 1) {
        if (nRow == kRowMainAV)
            bFound = m_Model.GetClipAtFrame(f, &path, &index, &in, &out, FALSE);
        else if (nRow == kRowInsertAV)
            bFound = m_Model.GetInsClipAtFrame(f, &path, &index, &in, &out);
        else
            bFound = m_Model.GetExClipAtFrame(nRow - kRowExAudio1, f, &path, &index, &in, &out);
    }
    if (!bFound) {
        if (v != NULL)
            v->DiscardLastUndo();
        return FALSE;
    }
    m_nDragRow = nRow;
    m_nDragItem = index;
    m_nDragFirstItem = index;
    m_nDragKind = kDragMove;
    m_nDragStart = f;
    m_nDragCurrent = f;
    m_nSavedOrigin = m_Geometry.origin;
    if (nRow == kRowInsertAV)
        m_Model.GetInsClipInfo(index, NULL, &m_nSavedIn, &m_nSavedOut, &m_nSavedPosition, NULL);
    else if (nRow != kRowMainAV)
        m_Model.GetExClipInfo(nRow - kRowExAudio1, index, NULL, &m_nSavedIn, &m_nSavedOut, &m_nSavedPosition, NULL);
    m_bCtrlCopy = nRow == kRowMainAV && Held(VK_CONTROL);
    m_DragRect = ItemRect(nRow, index);
    InvertDragRect(m_DragRect);
    ShowCursor(m_bCtrlCopy ? kCursorCopyMove : kCursorMove);
    SetCapture();
    return TRUE;
}

CRect CTimelinePnl::ItemRect(int nRow, int nIndex)
{
    LONG first = 0, length = 0;
    if (!LevelClipSpan(nRow, nIndex, &first, &length))
        return CRect();
    const LONG origin = static_cast<LONG>(m_Geometry.origin);
    const LONG lastVisible = static_cast<LONG>(GetLastVisibleFrame());
    if (first + length <= origin || first > lastVisible)
        return CRect();
    const int top = LevelBandTop(nRow, nIndex);
    const long a = FrameToX(std::max(first, origin));
    const long b = first + length > lastVisible ? DataRight() : FrameToX(first + length);
    return CRect(a, top, b != 0 ? b : DataRight(), top + 43);
}

void CTimelinePnl::DragFeedback(long x, long y)
{
    if (m_nDragKind == kDragLeftEdge || m_nDragKind == kDragRightEdge) {
        m_bDragMoved = TRUE;
        const LONG f = std::min<LONG>(std::max<LONG>(XToFrame(x), m_nDragLower), m_nDragUpper);
        CRect r = m_DragRect;
        const long fx = FrameToX(m_nDragKind == kDragLeftEdge ? f : f + 1);
        if (m_nDragKind == kDragLeftEdge)
            r.left = fx != 0 ? fx : kTimelineDataLeft;
        else
            r.right = fx != 0 ? fx : DataRight();
        m_DragRect = r;
        InvertDragRect(m_DragRect);
        m_nDragCurrent = f;
        if (m_nDragRow == kRowMainAV || m_nDragRow == kRowInsertAV) {
            m_Model.GoToFrame(f);
            DrawCursorLine(NULL, FALSE);
        }
    } else if (m_nDragKind == kDragMove) {
        m_bDragMoved = TRUE;
        MoveDrag(x, y, FALSE);
    }
}

void CTimelinePnl::MoveDrag(long x, long y, BOOL bCommit)
{
    CTesmarView* v = m_pView;
    const LONG last = m_Model.GetFrameCount() - 1;
    const LONG raw = XToFrame(x);
    const BOOL bLimited = raw > last;
    const LONG d = bLimited ? last : raw;
    if (m_nDragRow == kRowMainAV) {
        if (!bCommit) {
            m_bCtrlCopy = Held(VK_CONTROL);
            ShowCursor(m_bCtrlCopy ? kCursorCopyMove : kCursorMove);
            return;
        }
        CString path;
        int t = -1;
        LONG in = 0, out = 0;
        if (!m_Model.GetClipAtFrame(d, &path, &t, &in, &out, TRUE) || t == m_nDragItem || m_bCtrlCopy) {
            if (v != NULL)
                v->DiscardLastUndo();
            DrawTimeline();
            return;
        }
        const int moved = m_Model.MoveClip(m_nDragItem, bLimited ? -1 : t);
        if (moved < 0) {
            if (v != NULL)
                v->DiscardLastUndo();
            return;
        }
        m_Model.GoToFrame(m_Model.GetClipStart(moved));
        OnEditClipMoved(moved, m_nDragItem, 1);
        UpdatePositionRange();
        UpdateThumbnails(0, static_cast<LONG>(m_Geometry.origin));
        if (v != NULL)
            v->SetModified(TRUE);
        return;
    }
    // Insert AV and Ex Audio: the clip keeps the offset it was grabbed at, unless Ctrl puts
    // its start under the pointer.
    const int k = m_nDragRow - kRowExAudio1;
    LONG in = 0, out = 0, pos = 0;
    if (m_nDragRow == kRowInsertAV)
        m_Model.GetInsClipInfo(m_nDragItem, NULL, &in, &out, &pos, NULL);
    else
        m_Model.GetExClipInfo(k, m_nDragItem, NULL, &in, &out, &pos, NULL);
    LONG np = Held(VK_CONTROL) ? d : std::max<LONG>(d + pos - m_nDragStart, 0);
    m_nDragStart = d;
    const int count = m_nDragRow == kRowInsertAV ? m_Model.GetInsClipCount() : m_Model.GetExClipCount(k);
    int index = m_nDragItem;
    if (np != pos || bCommit) {
        // Its place in the row: before the first other clip that starts after it, else last.
        int target = -1;
        for (int i = 0; i < count && target < 0; ++i) {
            const LONG p = m_nDragRow == kRowInsertAV ? m_Model.GetInsClipPosition(i) : m_Model.GetExClipPosition(k, i);
            if (i != m_nDragItem && p > np)
                target = i;
        }
        index = m_nDragRow == kRowInsertAV ? m_Model.MoveInsClip(m_nDragItem, target, bCommit)
                                           : m_Model.MoveExClip(k, m_nDragItem, target);
        if (index < 0)
            index = m_nDragItem;
    }
    if (bCommit) {
        // Behind the previous clip's end, and ending before the next clip.
        if (index > 0) {
            const LONG prevEnd = m_nDragRow == kRowInsertAV ? m_Model.GetInsClipEnd(index - 1) : m_Model.GetExClipEnd(k, index - 1);
            np = std::max(np, prevEnd + 1);
        }
        out = EndBeforeNext(m_nDragRow, index, np, in, out);
        const int first = m_nDragFirstItem;
        const BOOL bChanged = index != first || np != m_nSavedPosition || out != m_nSavedOut;
        if (!bChanged || out < in) {
            // Back where it was: nothing to undo.
            if (index != first) {
                const int back = first > index ? first + 1 : first;
                m_nDragRow == kRowInsertAV ? m_Model.MoveInsClip(index, back, TRUE) : m_Model.MoveExClip(k, index, back);
            }
            if (m_nDragRow == kRowInsertAV)
                m_Model.SetInsClip(first, m_nSavedIn, m_nSavedOut, m_nSavedPosition, TRUE);
            else
                m_Model.SetExClip(k, first, m_nSavedIn, m_nSavedOut, m_nSavedPosition);
            if (v != NULL)
                v->DiscardLastUndo();
            RedrawTracks();
            return;
        }
        if (m_nDragRow == kRowInsertAV) {
            m_Model.SetInsClip(index, in, out, np, TRUE);
            OnEditClipMoved(index, first, 3);
        } else {
            m_Model.SetExClip(k, index, in, out, np);
            OnEditClipMoved(index, first, m_nDragRow == kRowExAudio1 ? 4 : 5);
        }
        UpdatePositionRange();
        m_Model.GoToFrame(Held(VK_CONTROL) ? np : d);
        UpdateThumbnails(0, static_cast<LONG>(m_Geometry.origin));
        if (v != NULL)
            v->SetModified(TRUE);
        return;
    }
    if (m_nDragRow == kRowInsertAV)
        m_Model.SetInsClip(index, in, out, np, FALSE);
    else
        m_Model.SetExClip(k, index, in, out, np);
    m_nDragItem = index;
    RedrawTracks();
    m_LastInverted.SetRectEmpty();
    m_DragRect = ItemRect(m_nDragRow, index);
    InvertDragRect(m_DragRect);
}

void CTimelinePnl::CommitDrag(long x, long y)
{
    CTesmarView* v = m_pView;
    InvertDragRect(CRect());
    const int kind = m_nDragKind;
    m_nDragKind = kDragNone;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::SetCursor(::LoadCursor(NULL, IDC_ARROW));
    m_nCursorState = kCursorNone;
    if (kind == kDragMove) {
        if (!m_bDragMoved) {
            if (v != NULL)
                v->DiscardLastUndo();
            return;
        }
        MoveDrag(x, y, TRUE);
        return;
    }
    m_Geometry.origin = m_nSavedOrigin;
    const LONG c = m_nDragCurrent;
    const int i = m_nDragItem;
    if (m_nDragRow == kRowMainAV) {
        const LONG s = m_Model.GetClipStart(i);
        LONG ein = 0, eout = 0;
        m_Model.GetClipInfo(i, NULL, &ein, &eout, NULL);
        LONG in = m_nSavedIn, out = m_nSavedOut;
        if (kind == kDragLeftEdge)
            in = c - s;
        else
            out = c + ein - s;
        // Back to the points it had, then the new ones with their levels.
        m_Model.SetClipInOut(i, m_nSavedIn, m_nSavedOut, 0);
        m_Model.SetClipInOut(i, in, out, 1);
        UpdateEditRequest(i, 1);
        LONG n = 0;
        const LONG start = m_Model.GetClipStart(i, &n);
        m_Model.GoToFrame(kind == kDragLeftEdge ? start : start + n - 1);
    } else if (m_nDragRow == kRowInsertAV) {
        LONG ein = 0, eout = 0, epos = 0;
        m_Model.GetInsClipInfo(i, NULL, &ein, &eout, &epos, NULL);
        LONG in = ein, out = eout, pos = m_nSavedPosition;
        if (kind == kDragLeftEdge) {
            in = ein + (c - epos);
            if (Held(VK_SHIFT))
                pos = c;
        } else {
            in = m_nSavedIn;
            out = c + ein - epos;
        }
        out = EndBeforeNext(kRowInsertAV, i, pos, in, out);
        m_Model.SetInsClip(i, m_nSavedIn, m_nSavedOut, m_nSavedPosition, FALSE);
        m_Model.SetInsClip(i, in, out, pos, TRUE);
        UpdateEditRequest(i, 3);
        m_Model.GoToFrame(kind == kDragLeftEdge ? pos : pos + out - in);
    } else {
        const int k = m_nDragRow - kRowExAudio1;
        LONG ein = 0, eout = 0, epos = 0;
        m_Model.GetExClipInfo(k, i, NULL, &ein, &eout, &epos, NULL);
        LONG in = ein, out = eout, pos = epos;
        if (kind == kDragLeftEdge) {
            in = c - epos;
            if (Held(VK_SHIFT))
                pos = XToFrame(x);
        } else {
            out = c + ein - epos;
        }
        out = EndBeforeNext(m_nDragRow, i, pos, in, out);
        m_Model.SetExClip(k, i, in, out, pos);
        UpdateEditRequest(i, m_nDragRow == kRowExAudio1 ? 4 : 5);
    }
    UpdatePositionRange();
    UpdateThumbnails(0, static_cast<LONG>(m_Geometry.origin));
    if (v != NULL)
        v->SetModified(TRUE);
}
