// The timeline's transport: play and pause, shuttle, stop-and-wait, frame steps, clip jumps,
// pages and scrolls, and the visible range that follows the engine's position.
#include "TimelinePnl.h"

#include "EditRequests.h"
#include "EditorApp.h"
#include "MainFrm.h"
#include "TesmarView.h"
#include "resource.h"

#include <SharedStateBlock.h>
#include <kvtx32.h>

#include <atomic>

namespace {

// Moves the timeline's position and keeps the visible range in step with it. A typical command
// ends a running job through StopAndWait, sets the model's position and then redraws, or lets
// UpdateThumbnails choose a new origin when the cursor left the view. Play and StartShuttle start
// the engine's jobs, and OnTransportEnded brings the panel to the position where a job ended.
// Because StopAndWait dispatches messages, the view's waiting flag and the stepping flag turn away
// commands that arrive in the middle of another. The last methods keep the shared edit-request
// table in step with the clip indexes.
BOOL KeyDown(int nKey)
{
    return (::GetKeyState(nKey) & 0x8000) != 0;
}

// Takes one message off the queue and hands it on; the wheel is dropped while we wait.
void PumpOne()
{
    // Dispatching can run other commands inside the caller's wait loop, so the caller must have
    // its guard flags set first. The sleep comes only with an empty queue and keeps the loop from
    // using a whole processor.
    MSG msg;
    if (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_MOUSEWHEEL)
            return;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    } else {
        ::Sleep(1);
    }
}

}  // namespace

int CTimelinePnl::GetPlayState() const
{
    if (!m_Model.IsJobRunning())
        return 0;
    int state = m_Model.GetState();
    // A running job with a state outside 1 to 4 gives -1, so a test against 0 still sees it as
    // busy.
    return state >= 1 && state <= 4 ? state : -1;
}

// A negative result is clamped to 0 before the unsigned conversion. Reseek and the steps compare
// with "less than", so this frame itself counts as out of view there.
uint32_t CTimelinePnl::GetLastVisibleFrame() const
{
    long f = XToFrame(DataRight() - 1);
    return f < 0 ? 0 : static_cast<uint32_t>(f);
}

LONG CTimelinePnl::AlignToScale(LONG nFrame) const
{
    const LONG s = static_cast<LONG>(m_Geometry.framesPerColumn);
    if (nFrame < 0)
        nFrame = 0;
    // Rounds down to the first frame of a column: frame 1234 at 100 frames per column gives 1200.
    // The test for more than 1 also keeps a scale of 0 from dividing.
    return s > 1 ? nFrame - nFrame % s : nFrame;
}

// Counts whole columns only, for paging: 650 pixels with columns of 120 give 5. The minimum of 1
// makes a page move even in a very narrow panel.
void CTimelinePnl::RecalcVisibleColumns()
{
    ComputeColumns();
    int w = DataRight() - kTimelineDataLeft;
    int whole = w > 0 ? w / m_Geometry.columnWidth : 0;
    m_nPageColumns = whole > 0 ? whole : 1;
}

void CTimelinePnl::WaitPlaybackQueue(DWORD nMilliseconds)
{
    if (m_Model.GetPlaybackState() == 0)
        return;
    const DWORD start = ::GetTickCount();
    // Waits until the board plays the last queued frame: with 50 as the next frame, it goes on
    // once the board reports 49. It gives up after 20 seconds, and the unsigned difference stays
    // right when the tick count wraps.
    while (static_cast<DWORD>(m_Model.GetNextPlaybackFrame()) > ::KvtGetPlaybackFrame() + 1 &&
           ::GetTickCount() - start < 20000)
        ::Sleep(1);
    if (nMilliseconds != 0)
        ::Sleep(nMilliseconds);
    // A board that ran ahead pulls the next frame along: next 50 with the board at 60 becomes 61,
    // so no frame is queued for a time already past.
    const DWORD board = ::KvtGetPlaybackFrame() + 1;
    if (static_cast<DWORD>(m_Model.GetNextPlaybackFrame()) < board)
        m_Model.SetNextPlaybackFrame(static_cast<LONG>(board));
}

void CTimelinePnl::Reseek(LONG nFrame)
{
    if (m_Model.GetClipCount() == 0)
        return;
    CTesmarView* v = m_pView;
    if (v != NULL)
        v->m_bNoReport = TRUE;
    m_Model.GoToFrame(nFrame);
    if (v != NULL)
        v->m_bNoReport = FALSE;
    // The position is read back from the model, so the view follows where the seek really ended.
    // An origin of -1 below asks UpdateThumbnails to place the range around it.
    const LONG f = m_Model.GetPosition();
    if (static_cast<uint32_t>(f) >= m_Geometry.origin && static_cast<uint32_t>(f) < GetLastVisibleFrame())
        DrawTimeline();
    else
        UpdateThumbnails(0, -1);
    if (v != NULL)
        v->ShowCursorFrame();
}

// Returns only when the job has ended. A playing job is paused first and given 200 ms, then
// stopped, while messages go on being dispatched.
void CTimelinePnl::StopAndWait(BOOL bReseek)
{
    if (!m_Model.IsJobRunning())
        return;
    if (!m_Model.GetPause()) {
        m_Model.TogglePause();
        CTesmarView::WaitMilliseconds(200);
    }
    // A shuttle always ends with a seek, whatever the caller asked for.
    if (m_Model.IsShuttling())
        bReseek = TRUE;
    m_bStopping = TRUE;
    // The job may have ended by itself during the pause above; then there is nothing to stop and
    // no seek is made.
    if (GetPlayState() != 0) {
        CTesmarView* v = m_pView;
        // Set before the loop pumps messages, so that Stop, Play, the jumps and the pages return
        // at once if they are dispatched from it.
        if (v != NULL)
            v->m_bWaiting = TRUE;
        m_Model.Stop();
        // Cleared before the loop, so that OnTransportEnded, if it is called meanwhile, returns
        // without waiting or seeking itself.
        m_bJobStarted = FALSE;
        while (m_Model.IsJobRunning() || (v != NULL && v->m_bPlayJobRunning))
            PumpOne();
        if (bReseek)
            Reseek(m_Model.GetPosition());
        if (v != NULL) {
            v->m_bWaiting = FALSE;
            // A close asked for during the wait is posted again only now, after the waiting flag
            // is down.
            if (v->m_bCloseRequested) {
                v->m_bCloseRequested = FALSE;
                if (CWnd* pMain = AfxGetMainWnd())
                    pMain->PostMessage(WM_CLOSE);
            }
        }
    }
    m_bStopping = FALSE;
}

void CTimelinePnl::Stop(BOOL bEndBoard)
{
    CTesmarView* v = m_pView;
    if (v != NULL && v->m_bWaiting)
        return;
    if (m_nSearch == 1) {
        // During a search, Stop only changes the state from 1 to 2; the search loop reads it and
        // ends by itself.
        m_nSearch = 2;
        return;
    }
    if (m_nSearch != 0)
        return;
    const BOOL bWasBusy = m_Model.IsJobRunning();
    StopAndWait(FALSE);
    if (bEndBoard) {
        m_Model.EndPlayback(TRUE, v != NULL ? static_cast<DWORD>(v->m_nInputChannel) : 0);
        return;
    }
    // Stopping a running job keeps its position, while Stop on an idle timeline goes back to frame
    // 0.
    if (m_Model.GetClipCount() > 0)
        Reseek(bWasBusy ? m_Model.GetPosition() : 0);
}

void CTimelinePnl::Play()
{
    CTesmarView* v = m_pView;
    if (m_nSearch != 0 || (v != NULL && v->m_bWaiting))
        return;
    if (m_Model.IsShuttling())
        StopAndWait(FALSE);
    if (m_Model.GetClipCount() == 0)
        return;
    // While play runs, the same command switches the pause. Another running job is left alone by
    // the check after this.
    if (GetPlayState() == 2) {
        m_Model.TogglePause();
        return;
    }
    if (m_Model.IsJobRunning())
        return;
    if (KeyDown(VK_CONTROL))
        m_Model.RenderAll();
    // Kept for GoPlayStart. It is taken before the pre-seek, so recording to tape, which starts at
    // frame 0, still remembers where the cursor was.
    m_nPlayStart = m_Model.GetPosition();
    if (KeyDown(VK_SHIFT) || m_Model.GetRecordToTape()) {
        // Pre-seek: the composition plays, the media are in play mode before the job starts.
        CMltAvi::SetPreRoll(TRUE);
        if (v != NULL)
            v->m_bNoReport = TRUE;
        m_Model.SetMediaMode(2);
        m_Model.GoToFrame(m_Model.GetRecordToTape() ? 0 : m_Model.GetPosition());
        WaitPlaybackQueue(100);
        CMltAvi::SetPreRoll(FALSE);
        if (v != NULL)
            v->m_bNoReport = FALSE;
    }
    CWnd* pMain = AfxGetMainWnd();
    if (pMain == NULL || !m_Model.StartJob(2, "", 0, pMain->m_hWnd))
        return;
    // The flags are set only after the job has started; a failed start leaves the panel idle.
    m_bJobStarted = TRUE;
    if (v != NULL)
        v->m_bPlayJobRunning = TRUE;
    ::SetCallbackWindowHandle(pMain->m_hWnd);
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(pMain)) {
        pFrame->SetPlayButtonState(TRUE);
        pFrame->SetTransportText("PLAY");
    }
}

void CTimelinePnl::StartShuttle()
{
    if (m_nSearch != 0 || m_bThumbBusy)
        return;
    // A second call ends the shuttle instead of starting one.
    if (m_Model.IsShuttling()) {
        // No position can lie at or after this origin, short of the largest value itself, so the
        // seek in StopAndWait takes the out-of-view branch and the range is placed anew around the
        // cursor.
        if (m_Geometry.framesPerColumn == 1)
            m_Geometry.origin = 0xFFFFFFFFu;
        StopAndWait(TRUE);
        if (m_Geometry.framesPerColumn == 1 && m_Model.GetPosition() == 0)
            UpdateThumbnails(0, -1);
        return;
    }
    if (m_Model.GetClipCount() == 0)
        return;
    const int state = GetPlayState();
    // Capture and recording are not interrupted, while play is stopped and gives way to the
    // shuttle.
    if (state == 1 || state == 3)
        return;
    if (state == 2)
        StopAndWait(FALSE);
    m_Model.SetWheelMessage(theApp.m_nWheelMessage);
    m_Model.SetStopAtEnds(m_Geometry.framesPerColumn != 1);
    m_nSavedNextFrame = m_Model.GetNextPlaybackFrame();
    CWnd* pMain = AfxGetMainWnd();
    if (pMain == NULL || !m_Model.StartJob(4, "", 0, pMain->m_hWnd))
        return;
    m_bJobStarted = TRUE;
    if (m_pView != NULL)
        m_pView->m_bPlayJobRunning = TRUE;
    ::SetCallbackWindowHandle(pMain->m_hWnd);
}

// Acts only for a job that Play or StartShuttle began and StopAndWait has not already ended. It
// gives the job up to 5 seconds to finish, without dispatching messages, and then seeks to where
// it stopped.
void CTimelinePnl::OnTransportEnded()
{
    if (!m_bJobStarted)
        return;
    const DWORD start = ::GetTickCount();
    while (m_Model.IsJobRunning() && ::GetTickCount() - start < 5000)
        ::Sleep(0);
    Reseek(m_Model.GetPosition());
    m_bJobStarted = FALSE;
}

void CTimelinePnl::StepBackward()
{
    if (m_bStepping || m_Model.GetClipCount() == 0)
        return;
    // StopAndWait dispatches messages, so another step command can arrive before this one is done;
    // the flag drops it.
    m_bStepping = TRUE;
    StopAndWait(TRUE);
    m_nSavedNextFrame = m_Model.GetNextPlaybackFrame();
    // Remembered to notice an origin that changed during the step; the range is then rebuilt
    // rather than scrolled.
    const uint32_t origin = m_Geometry.origin;
    ::DisableCallbackWindowHandle();
    m_Model.StepBackward(ID_TL_PLAY);
    const LONG f = m_Model.GetPosition();
    const uint32_t s = m_Geometry.framesPerColumn;
    if (m_Geometry.origin != origin) {
        UpdateThumbnails(0, -1);
    } else if (static_cast<uint32_t>(f) >= m_Geometry.origin && static_cast<uint32_t>(f) < GetLastVisibleFrame()) {
        DrawTimeline();
    } else if (m_Geometry.origin != 0) {
        // A cursor less than a column, or exactly one, before the view scrolls it by that column:
        // with origin 100 and 10 frames per column, frame 95 moves the origin to 90, while frame
        // 80 rebuilds the range. The 64-bit subtraction keeps an origin below one column from
        // wrapping.
        if (static_cast<int64_t>(f) >= static_cast<int64_t>(m_Geometry.origin) - s) {
            m_Geometry.origin = m_Geometry.origin >= s ? m_Geometry.origin - s : 0;
            DrawTimeline();
        } else {
            UpdateThumbnails(0, -1);
        }
    }
    ::EnableCallbackWindowHandle();
    m_bStepping = FALSE;
    UpdateClipInfoPage();
}

void CTimelinePnl::StepForward()
{
    if (m_bStepping || m_Model.GetClipCount() == 0)
        return;
    m_bStepping = TRUE;
    StopAndWait(TRUE);
    m_nSavedNextFrame = m_Model.GetNextPlaybackFrame();
    const LONG before = m_Model.GetPosition();
    const uint32_t last = GetLastVisibleFrame();
    const LONG count = m_Model.GetFrameCount();
    const uint32_t s = m_Geometry.framesPerColumn;
    // Shift at one frame per column rebuilds the range after each step, wherever the cursor lands.
    const BOOL bFast = s == 1 && KeyDown(VK_SHIFT);
    ::DisableCallbackWindowHandle();
    m_Model.StepForward(ID_TL_PLAY);
    const LONG f = m_Model.GetPosition();
    if (bFast || (f - before > 1 && static_cast<uint32_t>(f) > last)) {
        // A step of more than one frame beyond the right edge may pass several columns, so one
        // column of scrolling would not be enough.
        UpdateThumbnails(0, -1);
    } else if (before == count - 1) {
        // Already on the last frame, a step scrolls the view instead while the origin stays inside
        // the timeline: with 105 frames and 10 per column, origin 90 goes to 100 and then stays.
        if (static_cast<int64_t>(m_Geometry.origin) + s < count) {
            m_Geometry.origin += s;
            DrawTimeline();
        }
    } else if (static_cast<uint32_t>(f) >= m_Geometry.origin && static_cast<uint32_t>(f) < GetLastVisibleFrame()) {
        DrawTimeline();
    } else if (static_cast<uint32_t>(f) < m_Geometry.origin) {
        UpdateThumbnails(0, -1);
    } else {
        // The cursor just left the right edge, and one column brings it back into view.
        m_Geometry.origin += s;
        DrawTimeline();
    }
    ::EnableCallbackWindowHandle();
    m_bStepping = FALSE;
    UpdateClipInfoPage();
}

namespace {
enum Jump { kPrevClip, kNextClip, kTop, kEnd };
}

// The common path of the four jumps; only the target frame differs.
static void JumpTo(CTimelinePnl& t, int nJump)
{
    CTesmarView* v = t.m_pView;
    if (t.m_Model.GetClipCount() == 0 || (v != NULL && v->m_bWaiting))
        return;
    t.StopAndWait(FALSE);
    if (v != NULL)
        v->m_bNoReport = TRUE;
    // Read after the stop, because play moves the position until then and the edit points are
    // searched from it.
    const LONG position = t.m_Model.GetPosition();
    LONG f;
    switch (nJump) {
    case kPrevClip: f = t.m_Model.PreviousEditPoint(position); break;
    case kNextClip: f = t.m_Model.NextEditPoint(position); break;
    case kTop: f = 0; break;
    default: f = t.m_Model.GetFrameCount() - 1; break;
    }
    t.m_Model.GoToFrame(f);
    if (v != NULL)
        v->m_bNoReport = FALSE;
    f = t.m_Model.GetPosition();
    const BOOL bVisible =
        static_cast<uint32_t>(f) >= t.m_Geometry.origin && static_cast<uint32_t>(f) < t.GetLastVisibleFrame();
    if (bVisible && !(nJump == kTop && t.m_Geometry.origin != 0))
        t.DrawTimeline();
    else
        t.UpdateThumbnails(0, -1);
    if (v != NULL)
        v->ShowCursorFrame();
}

void CTimelinePnl::GoPrevClip() { JumpTo(*this, kPrevClip); }
void CTimelinePnl::GoNextClip() { JumpTo(*this, kNextClip); }
void CTimelinePnl::GoTopFrame() { JumpTo(*this, kTop); }
void CTimelinePnl::GoEndFrame() { JumpTo(*this, kEnd); }

void CTimelinePnl::PageBackward()
{
    CTesmarView* v = m_pView;
    if (m_Model.GetClipCount() == 0 || (v != NULL && v->m_bWaiting))
        return;
    StopAndWait(FALSE);
    RecalcVisibleColumns();
    // Cursor and origin move by the same distance, so the cursor keeps its place on the screen
    // unless a limit is met: 6 columns of 25 frames make a page of 150.
    const int64_t page = static_cast<int64_t>(m_nPageColumns) * m_Geometry.framesPerColumn;
    int64_t f = m_Model.GetPosition() - page;
    // Signed 64-bit arithmetic, since the unsigned origin would wrap to a huge frame when the page
    // is larger than it.
    int64_t o = static_cast<int64_t>(m_Geometry.origin) - page;
    if (v != NULL)
        v->m_bNoReport = TRUE;
    m_Model.GoToFrame(static_cast<LONG>(f < 0 ? 0 : f));
    if (v != NULL)
        v->m_bNoReport = FALSE;
    UpdateThumbnails(0, static_cast<LONG>(o < 0 ? 0 : o));
    if (v != NULL)
        v->ShowCursorFrame();
}

void CTimelinePnl::PageForward()
{
    CTesmarView* v = m_pView;
    if (m_Model.GetClipCount() == 0 || (v != NULL && v->m_bWaiting))
        return;
    StopAndWait(FALSE);
    RecalcVisibleColumns();
    const int64_t page = static_cast<int64_t>(m_nPageColumns) * m_Geometry.framesPerColumn;
    // Both stop at the start of the last column: with 1000 frames and 30 per column the limit is
    // 990, not 999.
    const int64_t cap = AlignToScale(m_Model.GetFrameCount() - 1);
    int64_t f = m_Model.GetPosition() + page;
    int64_t o = static_cast<int64_t>(m_Geometry.origin) + page;
    if (f > cap)
        f = cap;
    if (o > cap)
        o = cap;
    if (v != NULL)
        v->m_bNoReport = TRUE;
    m_Model.GoToFrame(static_cast<LONG>(f));
    if (v != NULL)
        v->m_bNoReport = FALSE;
    UpdateThumbnails(0, static_cast<LONG>(o));
    if (v != NULL)
        v->ShowCursorFrame();
}

void CTimelinePnl::ScrollLeft()
{
    if (m_bStepping || m_Model.GetClipCount() == 0)
        return;
    const uint32_t s = m_Geometry.framesPerColumn;
    // The view moves back one column and the cursor goes to its new first frame. When the view is
    // already at the start and the cursor is elsewhere, the cursor is brought to frame 0 instead.
    if (m_Geometry.origin != 0 || m_Model.GetPosition() == 0) {
        uint32_t o = m_Geometry.origin >= s ? m_Geometry.origin - s : 0;
        m_Model.SetPosition(static_cast<LONG>(o));
        m_Geometry.origin = o;
        DrawTimeline();
    } else {
        Reseek(0);
    }
}

void CTimelinePnl::ScrollRight()
{
    if (m_bStepping || m_Model.GetClipCount() == 0)
        return;
    const uint32_t s = m_Geometry.framesPerColumn;
    const LONG count = m_Model.GetFrameCount();
    const LONG cap = AlignToScale(count - 1);
    if (static_cast<uint32_t>(cap) != m_Geometry.origin || m_Model.GetPosition() == count - 1) {
        // The cursor goes to the right end of the old view while the origin moves one column:
        // origin 0 with 10 columns of 25 frames gives cursor 250 and origin 25. Neither passes the
        // start of the last column.
        int64_t f = static_cast<int64_t>(m_Geometry.origin) + static_cast<int64_t>(m_Geometry.columnCount) * s;
        if (f > cap)
            f = cap;
        m_Model.SetPosition(static_cast<LONG>(f));
        uint32_t o = m_Geometry.origin + s;
        m_Geometry.origin = o > static_cast<uint32_t>(cap) ? static_cast<uint32_t>(cap) : o;
        DrawTimeline();
    } else {
        Reseek(count - 1);
    }
}

void CTimelinePnl::GoPlayStart()
{
    // -1 means that nothing was played since the timeline was cleared, and edits may have
    // shortened it to before the remembered frame.
    if (m_Model.GetClipCount() == 0 || m_nPlayStart < 0 || m_nPlayStart >= m_Model.GetFrameCount())
        return;
    StopAndWait(FALSE);
    Reseek(m_nPlayStart);
}

void CTimelinePnl::ClearTimeline()
{
    // The job must have ended before the clips it works on are removed.
    StopAndWait(TRUE);
    m_Model.ResetTimeline();
    if (m_pPositionSlider != NULL && m_pPositionSlider->m_hWnd != NULL) {
        m_pPositionSlider->SetRange(0, 0, TRUE);
        m_pPositionSlider->SetPos(0);
    }
    m_Geometry.origin = 0;
    m_nPlayStart = -1;
    if (m_hWnd != NULL)
        ::InvalidateRect(m_hWnd, NULL, FALSE);
}

void CTimelinePnl::OnTransportAction(int nCode, int nPos, BOOL bResume)
{
    if (m_Model.GetClipCount() == 0)
        return;
    // State and pause are read before the action, because the action itself stops play; the end of
    // the method needs them to decide whether to resume.
    int state = GetPlayState();
    BOOL bPause = m_Model.GetPause();
    CTesmarView* v = m_pView;
    // The flag lies in the shared block, hence the atomic read; while it is set, single steps are
    // skipped.
    const BOOL bBusy = v != NULL && v->m_pShared != NULL &&
                       std::atomic_ref<int32_t>(v->m_pShared->busy).load() != 0;
    switch (nCode) {
    case 0:
    case 1:
        if (bBusy)
            break;
        // While shuttling, a step goes to the shuttle instead of stopping it. Otherwise Ctrl
        // scrolls the view, except while the view is jogging.
        if (m_Model.IsShuttling())
            m_Model.ShuttleStep(nCode == 0 ? -1 : 1);
        else if (KeyDown(VK_CONTROL) && (v == NULL || !v->m_bJogging))
            nCode == 0 ? ScrollLeft() : ScrollRight();
        else
            nCode == 0 ? StepBackward() : StepForward();
        break;
    case 2:
        PageBackward();
        // Paging does not resume play.
        state = 0;
        break;
    case 3:
        PageForward();
        state = 0;
        break;
    case 4: {
        // Dragging has already stopped play, so the values saved at the first drag message stand
        // in for the current ones.
        state = m_nSliderPlayState;
        bPause = m_bSliderPause;
        m_bSliderTracking = FALSE;
        LONG f = m_pPositionSlider != NULL ? m_pPositionSlider->GetPos() : nPos;
        StopAndWait(FALSE);
        if (static_cast<uint32_t>(f) >= m_Geometry.origin && static_cast<uint32_t>(f) < GetLastVisibleFrame()) {
            Reseek(f);
        } else {
            m_Model.SetPosition(f);
            UpdateThumbnails(0, -1);
        }
        break;
    }
    case 5:
        // Only the first message of a drag saves the play state; later ones would save the stopped
        // state.
        if (!m_bSliderTracking) {
            m_bSliderTracking = TRUE;
            m_nSliderPlayState = state;
            m_bSliderPause = bPause;
        }
        // Play stays stopped during the drag and is resumed, if at all, by code 4.
        state = 0;
        StopAndWait(FALSE);
        if (v != NULL)
            v->m_bNoReport = TRUE;
        m_Model.GoToFrame(nPos);
        if (v != NULL)
            v->m_bNoReport = FALSE;
        // Within the visible range, moving the cursor line is enough and spares a full redraw for
        // each drag message.
        if (m_bShowFilmStrip && static_cast<uint32_t>(nPos) >= m_Geometry.origin &&
            static_cast<uint32_t>(nPos) < GetLastVisibleFrame())
            DrawCursorLine(NULL, FALSE);
        else
            UpdateThumbnails(0, -1);
        if (v != NULL)
            v->ShowCursorFrame();
        break;
    case 6:
        GoPrevClip();
        break;
    case 7:
        GoNextClip();
        break;
    default:
        break;
    }
    // Posted, not called, so play starts after this action has returned. It needs play that was
    // running and not paused before: a step during play resumes, a step during pause does not.
    if (bResume && state == 2 && !bPause && v != NULL)
        v->PostMessage(WM_COMMAND, ID_TL_PLAY);
}

// Brings the driver from its current state to one that can play. From 0 playback is opened and the
// state read again, 17 is then started, and 18 and 19 are accepted as they are. FALSE is returned
// only after the user has seen a message.
BOOL CTimelinePnl::PrepareBoardPlayback(BOOL bReseek)
{
    StopAndWait(bReseek);
    DWORD state = ::KvtGetDriverState();
    if (state == 0) {
        BOOL ok = m_bShowFilmStrip ? ::KvtBeginPlayback120x80() : ::KvtBeginPlayback();
        if (!ok) {
            AfxMessageBox("他のアプリケーションでハードウェアが使用されています。", MB_OK);
            return FALSE;
        }
        state = ::KvtGetDriverState();
    }
    if (state == 17) {
        if (!::KvtStartPlayback()) {
            AfxMessageBox("他のアプリケーションでハードウェアが使用されています。", MB_OK);
            return FALSE;
        }
        m_Model.SetPlaybackState(2);
        return TRUE;
    }
    if (state == 18 || state == 19)
        return TRUE;
    AfxMessageBox("他のアプリケーションでハードウェアが使用されています。", MB_OK);
    return FALSE;
}

void CTimelinePnl::UpdateThumbnails(int nFirstColumn, LONG nOrigin)
{
    if (m_hWnd == NULL)
        return;
    // During unpaused play the range is left alone; a paused job may still be redrawn.
    if (GetPlayState() == 2 && !m_Model.GetPause())
        return;
    if (m_Model.GetClipCount() == 0) {
        ::InvalidateRect(m_hWnd, NULL, FALSE);
        return;
    }
    ComputeColumns();
    const LONG position = m_Model.GetPosition();
    // The origin: the one asked for while the cursor stays in view, else the cursor's column
    // near the middle of the strip.
    BOOL bChosen = FALSE;
    if (nOrigin >= 0) {
        m_Geometry.origin = static_cast<uint32_t>(AlignToScale(nOrigin));
        bChosen = static_cast<uint32_t>(position) >= m_Geometry.origin &&
                  static_cast<uint32_t>(position) <= GetLastVisibleFrame();
    }
    if (!bChosen) {
        // The cursor's column is made the origin for a moment, so that the visible length can be
        // measured from it. Position 1000 at 10 frames per column with 1599 as the last visible
        // frame gives half 299 and origin 700; position 200 with the same length gives 0.
        m_Geometry.origin = static_cast<uint32_t>(AlignToScale(position));
        const uint32_t half = (GetLastVisibleFrame() - m_Geometry.origin) / 2;
        m_Geometry.origin = half < m_Geometry.origin ? static_cast<uint32_t>(AlignToScale(
                                                           static_cast<LONG>(m_Geometry.origin - half)))
                                                     : 0;
    }
    (void)nFirstColumn;
    DrawTimeline();
}

uint32_t MainWindowWord()
{
    // Window handles carry only 32 significant bits on 64-bit Windows, so the word can be widened
    // to a handle again. Without a main window it is 0.
    CWnd* pMain = AfxGetMainWnd();
    return pMain != NULL ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pMain->m_hWnd)) : 0;
}

void CTimelinePnl::OnEditClipRemoved(int nIndex, int nKind)
{
    if (m_pView == NULL || m_pView->m_pShared == NULL)
        return;
    // The table hands back the windows of the programs concerned, and each is asked to close.
    // Posting keeps this thread from waiting for another program.
    for (uint32_t w : editrequests::OnRemoved(m_pView->m_pShared->requests, sharedstate::kEditRequests,
                                              MainWindowWord(), nKind, nIndex))
        ::PostMessage(reinterpret_cast<HWND>(static_cast<uintptr_t>(w)), WM_CLOSE, 0, 0);
}

void CTimelinePnl::OnEditClipInserted(int nIndex, int nKind)
{
    if (m_pView != NULL && m_pView->m_pShared != NULL)
        editrequests::OnInserted(m_pView->m_pShared->requests, sharedstate::kEditRequests, MainWindowWord(), nKind,
                                 nIndex);
}

void CTimelinePnl::OnEditClipMoved(int nNewIndex, int nOldIndex, int nKind)
{
    if (m_pView != NULL && m_pView->m_pShared != NULL)
        editrequests::OnMoved(m_pView->m_pShared->requests, sharedstate::kEditRequests, MainWindowWord(), nKind,
                              nNewIndex, nOldIndex);
}
