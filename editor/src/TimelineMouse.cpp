// The timeline panel's mouse: ruler scrubs, film-strip clicks, the scale label's quick zoom and
// the header column's double click that adds an AVI file.
#include "TimelinePnl.h"

#include "TesmarView.h"

// The height of the press picks the action, and playback is stopped before the position or a drag
// changes. The film-strip test can assume y is at least 36, so with the strip hidden and
// stripBottom at 30 it never matches.
void CTimelinePnl::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    if (!m_Model.IsJobRunning())
        m_bButtonUpPending = FALSE;
    if (m_Model.GetClipCount() == 0 || point.y <= 0 || point.x <= kTimelineDataLeft)
        return;
    const LONG last = m_Model.GetFrameCount() - 1;
    const int T3 = GetTrackTop(kRowExAudio2);
    if (point.y < 36 || point.y > T3 + 50) {
        // A ruler scrub: the cursor follows the pointer while the button is held.
        StopAndWait(FALSE);
        LONG f = XToFrame(point.x);
        if (f > last)
            f = last;
        m_Model.GoToFrame(f);
        DrawTimeline();
        m_bScrubbing = TRUE;
        SetCapture();
        return;
    }
    if (point.y < m_Geometry.stripBottom) {
        // A film-strip click: the first frame of the clicked column.
        StopAndWait(FALSE);
        // Integer division drops the offset inside the column. With origin 100, 80-pixel columns
        // and 25 frames per column, a press 170 pixels into the data area is column 2 and gives
        // frame 150. The 64-bit product cannot overflow before the clamp to the last frame.
        int64_t f = static_cast<int64_t>(m_Geometry.origin) +
                    static_cast<int64_t>((point.x - kTimelineDataLeft) / m_Geometry.columnWidth) *
                        m_Geometry.framesPerColumn;
        if (f > last)
            f = last;
        m_Model.GoToFrame(static_cast<LONG>(f));
        DrawTimeline();
        return;
    }
    // A press on the Main AV, Insert AV or Ex Audio rows: a clip's audio level first, then its
    // edges and its body.
    if (m_nDragKind == kDragNone && point.x < DataRight()) {
        StopAndWait(TRUE);
        int clip = -1;
        const int row = LevelRowAt(point.x, point.y, &clip);
        // A refused level drag falls through, so the same press can still start an edge or body
        // drag.
        if (row >= 0 && BeginLevelDrag(point.x, point.y, clip, row))
            return;
        const int band = RowAtY(point.y);
        if (band >= 0)
            BeginDrag(point.x, point.y, band);
    }
}

void CTimelinePnl::OnMouseMove(UINT nFlags, CPoint point)
{
    CWnd::OnMouseMove(nFlags, point);
    if (m_nDragKind != kDragNone && ::GetCapture() == m_hWnd) {
        const BOOL bLevel = m_nDragKind == kDragLevelPoint || m_nDragKind == kDragLevelShift;
        // A move without the button held means the release was missed, so the drag is finished
        // here instead of following a free pointer.
        if ((nFlags & MK_LBUTTON) == 0)
            bLevel ? EndLevelDrag() : CommitDrag(point.x, point.y);
        else
            bLevel ? LevelDragFeedback(point.x, point.y) : DragFeedback(point.x, point.y);
        return;
    }
    if (::GetCapture() != m_hWnd) {
        if ((nFlags & MK_LBUTTON) == 0 && point.y >= m_Geometry.stripBottom)
            HoverLevel(point.x, point.y);
        return;
    }
    if (!m_bScrubbing)
        return;
    // OnLButtonUp releases the capture and clears m_bScrubbing, so a scrub cannot outlive its
    // button.
    if ((nFlags & MK_LBUTTON) == 0 || m_bButtonUpPending) {
        m_bButtonUpPending = FALSE;
        OnLButtonUp(nFlags, point);
        return;
    }
    if (point.x > kTimelineDataLeft && point.x < DataRight()) {
        LONG f = XToFrame(point.x);
        const LONG last = m_Model.GetFrameCount() - 1;
        if (f > last)
            f = last;
        // Moves within the same frame cause no seek and no redraw.
        if (f != m_Model.GetPosition()) {
            m_Model.GoToFrame(f);
            DrawTimeline();
        }
    }
}

void CTimelinePnl::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    if (m_nDragKind == kDragLevelPoint || m_nDragKind == kDragLevelShift) {
        EndLevelDrag();
        return;
    }
    if (m_nDragKind != kDragNone) {
        CommitDrag(point.x, point.y);
        return;
    }
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_bScrubbing = FALSE;
        m_nAutoScroll = 0;
        return;
    }
    // A release handled before the press has taken the capture is remembered here. The next
    // captured move then ends the scrub.
    if (m_bStopping)
        m_bButtonUpPending = TRUE;
    // This is the area DrawScaleLabel paints below the slider; a scale of 0 asks for a fit to the
    // whole film.
    if (point.x < 60 && point.y > 14 && point.y < 30) {
        uint32_t s = ScaleOfLabelClick(point.x, m_nFramesPerSecond);
        if (s == 0)
            FitScale();
        else
            SetTimeScale(s);
    }
    m_nAutoScroll = 0;
}

void CTimelinePnl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDblClk(nFlags, point);
    const int T0 = GetTrackTop(kRowMainAV);
    // There is no upper limit on the height, so the header beside the ruler and film strip counts
    // as well.
    if (point.x < kTimelineDataLeft && T0 != kRowHidden && point.y < T0 + 81)
        AskAndInsertFile();
}
