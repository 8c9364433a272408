// Audio level editing with the mouse on the Main AV, Insert AV and Ex Audio rows: a handle or a
// level point dragged, a point added on the line, or with Shift the whole envelope of the clip
// (with Ctrl of every clip of the row) moved up or down.
#include "TimelinePnl.h"

#include "MainFrm.h"
#include "TesmarView.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The high bit tells whether the key is down. GetKeyState answers for the message being handled,
// so the result fits the mouse event even if the key has changed since.
BOOL KeyHeld(int vk)
{
    return (::GetKeyState(vk) & 0x8000) != 0;
}

// The format has to take exactly one int. The main window is cast without a check, so it has to be
// a CMainFrame or null. Without a status bar window the text is dropped.
void LevelStatus(LPCTSTR lpszFormat, int nValue)
{
    CString text;
    text.Format(lpszFormat, nValue);
    CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd());
    if (pFrame != NULL && pFrame->m_wndStatusBar.m_hWnd != NULL)
        pFrame->m_wndStatusBar.SetPaneText(0, text);
}

void SetLevelCursor(UINT nID)
{
    // If the resource cannot be loaded the present cursor stays.
    if (HCURSOR h = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(nID)))
        ::SetCursor(h);
}

// The cursors of the level drags.
constexpr UINT kCursorPoint = 140, kCursorLine = 141, kCursorShift = 145, kCursorShiftAll = 146;

}  // namespace

// ---- the envelope of a clip of one of the four rows ------------------------------------------

int CTimelinePnl::LevelClipCount(int nRow) const
{
    switch (nRow) {
    case kRowMainAV: return m_Model.GetClipCount();
    case kRowInsertAV: return m_Model.GetInsClipCount();
    case kRowExAudio1:
    // The two Ex Audio rows follow each other in the enum, so the difference is the model's track
    // index: 0 for row 2 and 1 for row 3. The other row helpers use the same step.
    case kRowExAudio2: return m_Model.GetExClipCount(nRow - kRowExAudio1);
    // Rows without levels count as empty, so LevelTargetValid refuses them.
    default: return 0;
    }
}

// Gives the first timeline frame and the length of a clip. When it returns FALSE the outputs are
// not set, so callers test the result first.
BOOL CTimelinePnl::LevelClipSpan(int nRow, int nClip, LONG* pStart, LONG* pLength) const
{
    CString path;
    LONG in = 0, out = 0, position = 0;
    BOOL bOk = FALSE;
    switch (nRow) {
    case kRowMainAV:
        // The index is checked here because GetClipStart returns a frame and not a success flag.
        // For the other rows the info call's own result serves.
        if (nClip < 0 || nClip >= m_Model.GetClipCount())
            return FALSE;
        position = m_Model.GetClipStart(nClip, pLength);
        *pStart = position;
        return TRUE;
    case kRowInsertAV: bOk = m_Model.GetInsClipInfo(nClip, &path, &in, &out, &position, NULL); break;
    case kRowExAudio1:
    case kRowExAudio2:
        bOk = m_Model.GetExClipInfo(nRow - kRowExAudio1, nClip, &path, &in, &out, &position, NULL);
        break;
    default: break;
    }
    // The out point belongs to the clip, so in 10 and out 19 make a length of 10.
    if (bOk) {
        *pStart = position;
        *pLength = out - in + 1;
    }
    return bOk;
}

// The band is where level 200 lies one pixel below the top and level 0 at its foot. Drawing, hit
// tests and drags all take it from here, so a handle is caught where it is seen. On Main AV a clip
// of bank 1 has its band 6 pixels lower.
int CTimelinePnl::LevelBandTop(int nRow, int nClip) const
{
    const int t = GetTrackTop(nRow);
    if (nRow == kRowMainAV)
        return t + (m_Model.GetClipBank(nClip) == 1 ? 12 : 6);
    return t + 3;
}

// Anything but Main AV and Insert AV is taken for an Ex Audio row, here and in the next helpers,
// so the row has to be one of the four with levels.
int CTimelinePnl::LevelPointCount(int nRow, int nClip) const
{
    if (nRow == kRowMainAV)
        return m_Model.GetClipLevelPointCount(nClip);
    if (nRow == kRowInsertAV)
        return m_Model.GetInsClipLevelPointCount(nClip);
    return m_Model.GetExClipLevelPointCount(nRow - kRowExAudio1, nClip);
}

void CTimelinePnl::LevelEdges(int nRow, int nClip, int* pStart, int* pEnd) const
{
    if (nRow == kRowMainAV)
        m_Model.GetClipEdgeLevels(nClip, pStart, pEnd);
    else if (nRow == kRowInsertAV)
        m_Model.GetInsClipEdgeLevels(nClip, pStart, pEnd);
    else
        m_Model.GetExClipEdgeLevels(nRow - kRowExAudio1, nClip, pStart, pEnd);
}

int CTimelinePnl::LevelPoint(int nRow, int nClip, int nPoint, LONG* pFrame) const
{
    if (nRow == kRowMainAV)
        return m_Model.GetClipLevelPoint(nClip, nPoint, pFrame);
    if (nRow == kRowInsertAV)
        return m_Model.GetInsClipLevelPoint(nClip, nPoint, pFrame);
    return m_Model.GetExClipLevelPoint(nRow - kRowExAudio1, nClip, nPoint, pFrame);
}

// Takes no clip: the frame alone decides, so it has to lie inside the clip the caller means.
int CTimelinePnl::LevelAtFrame(int nRow, LONG nFrame)
{
    if (nRow == kRowMainAV)
        return m_Model.GetAudioLevelAt(nFrame);
    if (nRow == kRowInsertAV)
        return m_Model.GetInsAudioLevelAt(nFrame);
    return m_Model.GetExAudioLevelAt(nRow - kRowExAudio1, nFrame);
}

// ---- hits, drags and releases ----------------------------------------------------------------

BOOL CTimelinePnl::HitLevelPoint(long x, long y, int nClip, int nRow, int* pPoint)
{
    // Stills have no envelope to catch, and DrawLevelEnvelope draws none for them.
    if ((nRow == kRowMainAV && m_Model.IsClipStill(nClip)) || (nRow == kRowInsertAV && m_Model.IsInsClipStill(nClip)))
        return FALSE;
    LONG s = 0, n = 0;
    if (!LevelClipSpan(nRow, nClip, &s, &n) || n <= 0)
        return FALSE;
    const int b = LevelBandTop(nRow, nClip);
    const LONG origin = static_cast<LONG>(m_Geometry.origin);
    const LONG lastVisible = static_cast<LONG>(GetLastVisibleFrame());
    // Needed before FrameToX, which gives no usable place for a frame off the screen.
    auto visible = [&](LONG f) { return f >= origin && f <= lastVisible; };
    // Two pixels each way make a 5 by 5 square, the size in which the handles are drawn.
    auto within = [&](LONG f, int level) {
        return std::labs(x - FrameToX(f)) <= 2 && std::labs(y - TimelineGeometry::LevelToY(level, b)) <= 2;
    };
    int start = 100, end = 100;
    LevelEdges(nRow, nClip, &start, &end);
    // The answer is -2 for the start handle, -3 for the end handle, 0 or more for a level point
    // and -1 for the line between them. The handles and points lie on the line too, so they are
    // tested first and the line last.
    if (visible(s) && within(s, start)) {
        *pPoint = -2;
        return TRUE;
    }
    if (visible(s + n - 1) && within(s + n - 1, end)) {
        *pPoint = -3;
        return TRUE;
    }
    for (int k = 0; k < LevelPointCount(nRow, nClip); ++k) {
        LONG f = 0;
        const int level = LevelPoint(nRow, nClip, k, &f);
        if (visible(f) && within(f, level)) {
            *pPoint = k;
            return TRUE;
        }
    }
    const LONG f = XToFrame(x);
    if (!visible(f))
        return FALSE;
    // Compares with the level at the pointer's own frame, so a sloping line can be caught anywhere
    // along it.
    if (std::labs(y - TimelineGeometry::LevelToY(LevelAtFrame(nRow, f), b)) <= 2) {
        *pPoint = -1;
        return TRUE;
    }
    return FALSE;
}

// Keeps the levels of one clip, or of the whole row, as they are at the press. The row, the clip
// and m_bLevelAllClips have to be set before the call.
void CTimelinePnl::SnapshotLevels()
{
    m_LevelSnapshots.clear();
    const int first = m_bLevelAllClips ? 0 : m_nLevelClip;
    const int last = m_bLevelAllClips ? LevelClipCount(m_nLevelRow) - 1 : m_nLevelClip;
    for (int i = first; i <= last; ++i) {
        auto s = std::make_unique<Snapshot>();
        s->clip = i;
        int start = 100, end = 100;
        LevelEdges(m_nLevelRow, i, &start, &end);
        // The list holds the start level, the end level and then the points in order.
        // LevelDragFeedback hands it to the model in this form.
        s->levels.Add(static_cast<WORD>(start));
        s->levels.Add(static_cast<WORD>(end));
        for (int k = 0; k < LevelPointCount(m_nLevelRow, i); ++k)
            s->levels.Add(static_cast<WORD>(LevelPoint(m_nLevelRow, i, k, NULL)));
        m_LevelSnapshots.push_back(std::move(s));
    }
}

// Starts a drag of a handle or point, or with Shift on the line a shift of the whole envelope. The
// undo snapshot comes first because a press on the line changes the model at once, and a press
// that hits nothing discards it again.
BOOL CTimelinePnl::BeginLevelDrag(long x, long y, int nClip, int nRow)
{
    CTesmarView* v = m_pView;
    if (v != NULL && !v->PushUndo())
        return FALSE;
    int point = 0;
    const BOOL bShift = KeyHeld(VK_SHIFT);
    BOOL bHit = HitLevelPoint(x, y, nClip, nRow, &point);
    // With Shift the answer stays -1, which leads to the shift branch below. On a handle or a
    // point Shift makes no difference here.
    if (bHit && point == -1 && !bShift) {
        // A press on the line adds a point there and drags it.
        const LONG f = XToFrame(x);
        const int level = TimelineGeometry::YToLevel(y, LevelBandTop(nRow, nClip), false);
        int added = -1;
        if (nRow == kRowMainAV)
            added = m_Model.SetAudioLevelAtFrame(f, level);
        else if (nRow == kRowInsertAV)
            added = m_Model.SetInsAudioLevelAtFrame(f, level);
        else
            added = m_Model.SetExAudioLevelAtFrame(nRow - kRowExAudio1, f, level);
        // From here on the new point is dragged like one that was there before. An index of -1
        // means none was set, and the press is given up.
        bHit = added != -1;
        point = added;
    }
    if (!bHit) {
        if (v != NULL)
            v->DiscardLastUndo();
        return FALSE;
    }
    m_nLevelClip = nClip;
    m_nLevelRow = nRow;
    m_nLevelPoint = point;
    // The limits are fetched once at the press. LevelDragFeedback treats both as excluded, so a
    // point never reaches its neighbour's frame.
    if (point != -1) {
        LONG from = -1, to = -1;
        if (nRow == kRowMainAV)
            m_Model.GetClipLevelPointRange(nClip, point, &from, &to);
        else if (nRow == kRowInsertAV)
            m_Model.GetInsClipLevelPointRange(nClip, point, &from, &to);
        else
            m_Model.GetExClipLevelPointRange(nRow - kRowExAudio1, nClip, point, &from, &to);
        m_nLevelFrom = from;
        m_nLevelTo = to;
        m_nDragKind = kDragLevelPoint;
        RedrawTracks();
        int level = 100, end = 100;
        // LevelEdges fills the start first and the end second. Swapping the two targets puts the
        // level of the grabbed handle into level in both cases.
        if (point < 0)
            LevelEdges(nRow, nClip, point == -2 ? &level : &end, point == -2 ? &end : &level);
        else
            level = LevelPoint(nRow, nClip, point, NULL);
        LevelStatus("Audio Level : %d%%", level);
        SetLevelCursor(kCursorPoint);
        m_nCursorState = kCursorLevel;
    } else {
        m_nDragKind = kDragLevelShift;
        // The raw level is kept because a clamped one would stop changing outside the band, and
        // the shift would no longer follow the pointer.
        m_nLevelBase = static_cast<int16_t>(TimelineGeometry::YToLevel(y, LevelBandTop(nRow, nClip), true));
        // Ctrl is read once, at the press, so letting go of it during the drag does not change
        // which clips move. It has to be set before SnapshotLevels reads it.
        m_bLevelAllClips = KeyHeld(VK_CONTROL);
        SnapshotLevels();
        LevelStatus("Modify Level : +%d%%", 0);
        SetLevelCursor(m_bLevelAllClips ? kCursorShiftAll : kCursorShift);
        m_nCursorState = kDragLevelShift;
    }
    // Mouse messages keep coming when the pointer leaves the panel. EndLevelDrag gives the capture
    // back.
    SetCapture();
    return TRUE;
}

void CTimelinePnl::LevelDragFeedback(long x, long y)
{
    CTesmarView* v = m_pView;
    const int b = LevelBandTop(m_nLevelRow, m_nLevelClip);
    if (m_nDragKind == kDragLevelPoint) {
        const LONG f = XToFrame(x);
        // A point stays between its neighbours; the handles move only up and down.
        if (m_nLevelPoint >= 0 && !(f > m_nLevelFrom && f < m_nLevelTo))
            return;
        // Shift holds the level at 100 % while the frame still follows the pointer, which makes it
        // easy to return a point to normal.
        const int level = KeyHeld(VK_SHIFT) ? 100 : TimelineGeometry::YToLevel(y, b, false);
        if (m_nLevelRow == kRowMainAV)
            m_Model.SetClipLevelPoint(m_nLevelClip, m_nLevelPoint, f, level);
        else if (m_nLevelRow == kRowInsertAV)
            m_Model.SetInsClipLevelPoint(m_nLevelClip, m_nLevelPoint, f, level);
        else
            m_Model.SetExClipLevelPoint(m_nLevelRow - kRowExAudio1, m_nLevelClip, m_nLevelPoint, f, level);
        RedrawTracks();
        LevelStatus("Audio Level : %d%%", level);
    } else if (m_nDragKind == kDragLevelShift) {
        // Every step starts from the snapshot: the envelope depends only on the pointer's height.
        const int delta = static_cast<int16_t>(TimelineGeometry::YToLevel(y, b, true)) - m_nLevelBase;
        // A press 21 pixels below the band's top is 100 and a move to 11 pixels below it is 150,
        // so the delta is +50. Moving back to the press gives 0 and the levels of the snapshot
        // again.
        for (const auto& s : m_LevelSnapshots) {
            if (m_nLevelRow == kRowMainAV)
                m_Model.SetClipLevelList(s->clip, delta, s->levels);
            else if (m_nLevelRow == kRowInsertAV)
                m_Model.SetInsClipLevelList(s->clip, delta, s->levels);
            else
                m_Model.SetExClipLevelList(m_nLevelRow - kRowExAudio1, s->clip, delta, s->levels);
        }
        RedrawTracks();
        // A negative number brings its own minus, while zero and above get the plus from the
        // format.
        LevelStatus(delta < 0 ? "Modify Level : %d%%" : "Modify Level : +%d%%", delta);
    } else {
        // Another kind of drag leaves before the document is marked as modified.
        return;
    }
    if (v != NULL)
        v->SetModified(TRUE);
}

void CTimelinePnl::EndLevelDrag()
{
    m_LevelSnapshots.clear();
    // The state is cleared before the capture is released, since ReleaseCapture sends
    // WM_CAPTURECHANGED at once and its handler must find no drag running.
    m_nDragKind = kDragNone;
    m_nCursorState = kCursorNone;
    // Another window may have taken the capture meanwhile, and it must keep it.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::SetCursor(::LoadCursor(NULL, IDC_ARROW));
}

// The row a press in the track area lands on (-1 none), with the clip under it.
int CTimelinePnl::LevelRowAt(long x, long y, int* pClip)
{
    const int row = RowAtY(y);
    if (row < 0)
        return -1;
    const LONG f = XToFrame(x);
    CString path;
    LONG in = 0, out = 0;
    BOOL bFound = FALSE;
    if (row == kRowMainAV)
        bFound = m_Model.GetClipAtFrame(f, &path, pClip, &in, &out, FALSE);
    else if (row == kRowInsertAV)
        bFound = m_Model.GetInsClipAtFrame(f, &path, pClip, &in, &out);
    else
        bFound = m_Model.GetExClipAtFrame(row - kRowExAudio1, f, &path, pClip, &in, &out);
    // The clip index counts only when a row is returned.
    return bFound ? row : -1;
}

// ---- the envelope on the screen ----------------------------------------------------------------

void CTimelinePnl::DrawLevelEnvelope(CDC* pDC, int nRow, int nClip, const CRect& rect)
{
    if ((nRow == kRowMainAV && m_Model.IsClipStill(nClip)) || (nRow == kRowInsertAV && m_Model.IsInsClipStill(nClip)))
        return;
    LONG s = 0, n = 0;
    if (!LevelClipSpan(nRow, nClip, &s, &n) || n <= 0)
        return;
    const int b = LevelBandTop(nRow, nClip);
    CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = pDC->SelectObject(&light);
    // The light line marks 100 %: LevelToY(100, b) is b + 41 - 20, which is b + 21.
    pDC->MoveTo(rect.left, b + 21);
    pDC->LineTo(rect.right, b + 21);
    // The visible frames of the clip.
    const LONG last = s + n - 1;
    const LONG F = std::max<LONG>(s, static_cast<LONG>(m_Geometry.origin));
    const LONG G = std::min<LONG>(last, static_cast<LONG>(GetLastVisibleFrame()));
    if (F > G) {
        // The old pen goes back before the two local pens are destroyed, as a pen must not be
        // deleted while the device context holds it.
        pDC->SelectObject(old);
        return;
    }
    struct Knot {
        LONG frame;
        int level;
    };
    std::vector<Knot> knots;
    int start = 100, end = 100;
    LevelEdges(nRow, nClip, &start, &end);
    // The knots run from the first frame to the last, with the points between them in the order
    // the model gives. Points on either end frame are left out, because the edge levels already
    // stand there.
    knots.push_back({s, start});
    for (int k = 0; k < LevelPointCount(nRow, nClip); ++k) {
        LONG f = 0;
        const int level = LevelPoint(nRow, nClip, k, &f);
        if (f > s && f < last)
            knots.push_back({f, level});
    }
    knots.push_back({last, end});
    auto levelAt = [](const Knot& a, const Knot& z, LONG f) {
        // A clip of one frame has both end knots on the same frame, and the division below would
        // be by zero.
        if (z.frame == a.frame)
            return a.level;
        // Between frame 0 at 100 and frame 50 at 200, frame 10 gives 100 + 100 * 10 / 50 = 120.
        // The product is taken in 64 bits because long clips could overflow it.
        return static_cast<int>(a.level + static_cast<int64_t>(z.level - a.level) * (f - a.frame) / (z.frame - a.frame));
    };
    pDC->SelectObject(&black);
    for (size_t k = 0; k + 1 < knots.size(); ++k) {
        const Knot& a = knots[k];
        const Knot& z = knots[k + 1];
        if (z.frame < F || a.frame > G)
            continue;
        // A segment that begins left of the screen is entered at the first visible frame with the
        // level it has there, so scrolling does not change its slope.
        const LONG from = std::max(a.frame, F);
        pDC->MoveTo(FrameToX(from), TimelineGeometry::LevelToY(levelAt(a, z, from), b));
        // The right edge of the drawing is where frame G + 1 would begin, so the line ends there
        // with that frame's level.
        if (z.frame > G)
            pDC->LineTo(rect.right, TimelineGeometry::LevelToY(levelAt(a, z, G + 1), b));
        else
            pDC->LineTo(FrameToX(z.frame), TimelineGeometry::LevelToY(z.level, b));
    }
    // The end level carries on across the last frame to the clip's right edge.
    if (last <= G) {
        const int y = TimelineGeometry::LevelToY(end, b);
        pDC->MoveTo(FrameToX(last), y);
        pDC->LineTo(rect.right, y);
    }
    pDC->SelectObject(old);
    // The handles: the start and the end when they are on the screen, and every point.
    CRect keep(rect.left, std::max<long>(rect.top, b), rect.right, std::min<long>(rect.bottom, b + 42));
    auto handle = [&](LONG f, int level) {
        // F and G limit the handles as they limit the lines, so no handle is drawn for a frame off
        // the screen.
        if (f < F || f > G)
            return;
        const long x = FrameToX(f);
        const long y = TimelineGeometry::LevelToY(level, b);
        CRect h(x - 2, y - 2, x + 3, y + 3);
        // Cuts the square to the band and the clip's rectangle, so a handle at 0 % or at the
        // clip's edge does not paint over what lies beside it.
        h.IntersectRect(&h, &keep);
        if (!h.IsRectEmpty())
            pDC->FillSolidRect(&h, RGB(0, 0, 0));
    };
    for (const Knot& k : knots)
        handle(k.frame, k.level);
}

// ---- the pointer over a level, and the level popup --------------------------------------------

BOOL CTimelinePnl::HoverLevel(long x, long y)
{
    int clip = -1, point = 0;
    const int row = x >= kTimelineDataLeft + 1 && x < DataRight() ? LevelRowAt(x, y, &clip) : -1;
    if (row < 0 || !HitLevelPoint(x, y, clip, row, &point)) {
        // The arrow returns only if a level cursor was showing. Another cursor state belongs to
        // other code and is left alone.
        if (m_nCursorState == kCursorLevel) {
            m_nCursorState = kCursorNone;
            ::SetCursor(::LoadCursor(NULL, IDC_ARROW));
        }
        return FALSE;
    }
    // The target outlives the hover: the delete, reset and zero commands act on it later. A miss
    // resets the cursor state but not these three values.
    m_nLevelPoint = point;
    m_nLevelClip = clip;
    m_nLevelRow = row;
    m_nCursorState = kCursorLevel;
    // The cursor announces what BeginLevelDrag would do with the same keys: move a point, add one
    // on the line, or shift one clip or the whole row.
    if (point != -1)
        SetLevelCursor(kCursorPoint);
    else if (KeyHeld(VK_SHIFT))
        SetLevelCursor(KeyHeld(VK_CONTROL) ? kCursorShiftAll : kCursorShift);
    else
        SetLevelCursor(kCursorLine);
    return TRUE;
}

BOOL CTimelinePnl::IsInLevelEdit(CPoint ptScreen)
{
    if (m_hWnd == NULL)
        return FALSE;
    ScreenToClient(&ptScreen);
    CRect rc;
    GetClientRect(&rc);
    // Relies on the state HoverLevel left at the last pointer move and does not test the point
    // against the envelope again.
    return rc.PtInRect(ptScreen) && m_nCursorState == kCursorLevel;
}

namespace {

// What the level popup's commands act on: the clip the pointer last stopped on, while it is
// still on the timeline.
BOOL LevelTargetValid(int nRow, int nClip, int nCount)
{
    // The four level rows have the codes 0 to 3 without a gap, so a range test is enough. The
    // count has to be that of the same row.
    return nRow >= kRowMainAV && nRow <= kRowExAudio2 && nClip >= 0 && nClip < nCount;
}

}  // namespace

void CTimelinePnl::DeleteLevelPoint()
{
    // The line itself is -1 and has no point to delete. These tests come before PushUndo, so a
    // refused command leaves no undo step.
    if (!LevelTargetValid(m_nLevelRow, m_nLevelClip, LevelClipCount(m_nLevelRow)) || m_nLevelPoint == -1)
        return;
    // The index dates from the last hover, and the clip may have fewer points by now. The handles,
    // -2 and -3, pass this test and are left to the model.
    if (m_nLevelPoint >= LevelPointCount(m_nLevelRow, m_nLevelClip))
        return;
    if (m_pView != NULL && !m_pView->PushUndo())
        return;
    if (m_nLevelRow == kRowMainAV)
        m_Model.RemoveClipLevelPoint(m_nLevelClip, m_nLevelPoint);
    else if (m_nLevelRow == kRowInsertAV)
        m_Model.RemoveInsClipLevelPoint(m_nLevelClip, m_nLevelPoint);
    else
        m_Model.RemoveExClipLevelPoint(m_nLevelRow - kRowExAudio1, m_nLevelClip, m_nLevelPoint);
    EndLevelCommand();
}

// Needs no point index, so it also works when the pointer stopped on the line. The whole clip is
// handed to the model, and the rest of the row keeps its levels.
void CTimelinePnl::DeleteAllLevelPoints()
{
    if (!LevelTargetValid(m_nLevelRow, m_nLevelClip, LevelClipCount(m_nLevelRow)))
        return;
    if (m_pView != NULL && !m_pView->PushUndo())
        return;
    if (m_nLevelRow == kRowMainAV)
        m_Model.ResetClipLevels(m_nLevelClip);
    else if (m_nLevelRow == kRowInsertAV)
        m_Model.ResetInsClipLevels(m_nLevelClip);
    else
        m_Model.ResetExClipLevels(m_nLevelRow - kRowExAudio1, m_nLevelClip);
    EndLevelCommand();
}

void CTimelinePnl::ZeroAllLevelPoints()
{
    if (!LevelTargetValid(m_nLevelRow, m_nLevelClip, LevelClipCount(m_nLevelRow)))
        return;
    if (m_pView != NULL && !m_pView->PushUndo())
        return;
    // Unlike DeleteAllLevelPoints, which resets the clip's levels, this asks the model for level 0
    // throughout the clip.
    if (m_nLevelRow == kRowMainAV)
        m_Model.SetClipLevelAll(m_nLevelClip, 0);
    else if (m_nLevelRow == kRowInsertAV)
        m_Model.SetInsClipLevelAll(m_nLevelClip, 0);
    else
        m_Model.SetExClipLevelAll(m_nLevelRow - kRowExAudio1, m_nLevelClip, 0);
    EndLevelCommand();
}

void CTimelinePnl::EndLevelCommand()
{
    RedrawTracks();
    // IsInLevelEdit now answers FALSE until HoverLevel finds a level again, since the envelope
    // under the pointer may have moved.
    m_nCursorState = kCursorNone;
    ::SetCursor(::LoadCursor(NULL, IDC_ARROW));
    if (m_pView != NULL)
        m_pView->SetModified(TRUE);
}
