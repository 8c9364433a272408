// Zun Video's view: the multi-AVI list and the batch capture of the profile's lists, the in and
// out points given back to the editor, starting the editor, and the view's pop-up menu.
#include "KolvapView.h"

#include "KolvapApp.h"
#include "KolvapDoc.h"
#include "MainFrm.h"
#include "VideoParts.h"
#include "resource.h"

#include <MediaUtil.h>

#include <atomic>

namespace {

// Null when there is no main window, so callers test the result. The type itself is taken for
// granted by the cast.
CMainFrame* Frame()
{
    return static_cast<CMainFrame*>(AfxGetMainWnd());
}

// Hands the list reader a function in place of the application object; a missing key reads as an
// empty string.
ProfileStringReader AppStrings()
{
    return [](LPCTSTR section, LPCTSTR key) { return AfxGetApp()->GetProfileString(section, key, ""); };
}

ProfileIntReader AppInts()
{
    return [](LPCTSTR section, LPCTSTR key, int def) {
        // GetProfileInt returns an unsigned value. The cast brings negative numbers back: -1 would
        // otherwise be 4294967295.
        return static_cast<int>(AfxGetApp()->GetProfileInt(section, key, def));
    };
}

// The engine state that goes with the board from one engine to the other.
void CarryBoardState(const CAVIThread& from, CAVIThread& to)
{
    // Playback state, pause and next frame travel together, so the engine taking over goes on from
    // the same point. The engine they come from is not changed here.
    to.SetPlaybackState(from.GetPlaybackState());
    to.SetPause(from.GetPause());
    to.SetNextPlaybackFrame(from.GetNextPlaybackFrame());
}

}  // namespace

// ---- the multi-AVI list -----------------------------------------------------------------------

void CKolvapView::OnMultiAviPlayback()
{
    // 1.
    StopAndWait();
    CKolvapDoc* pDoc = GetDocument();
    // The command is a switch: an existing timeline is closed, otherwise one is built.
    if (m_pTimeline != NULL) {
        // 2. Back to the document's file.
        CarryBoardState(*m_pTimeline, m_Engine);
        // The state has been handed to m_Engine, so the timeline no longer counts as having a file
        // on the output when it is deleted.
        m_pTimeline->SetPlaybackState(0);
        // Must come before the delete, or m_pEngine would point to a destroyed object.
        m_pEngine = &m_Engine;
        delete m_pTimeline;
        m_pTimeline = NULL;
        if (pDoc != NULL)
            m_Engine.OpenAvi(pDoc->GetPathName(), TRUE);
    } else {
        // 3. The list's clips in a timeline engine.
        m_pTimeline = new CMltAvi;
        m_Engine.OpenAvi("", FALSE);
        // m_pEngine moves to the timeline with the first clip that is accepted. With none it stays
        // on m_Engine although m_pTimeline is set, so the two must not be taken to mean the same;
        // WaitWithSilentShow and OnPlay test both.
        for (const CListClip& clip : ReadMultiAviList(AppStrings(), AppInts())) {
            if (m_pTimeline->AddClip(clip.strPath, clip.nIn, clip.nOut, FALSE))
                m_pEngine = m_pTimeline;
        }
        CarryBoardState(m_Engine, *m_pTimeline);
    }
    // 4.
    if (m_pSlider != NULL && m_pSlider->m_hWnd != NULL) {
        const LONG frames = m_pEngine->IsOpen() ? m_pEngine->GetFrameCount() : 0;
        // The slider's range includes its last value: 300 frames give 0 to 299, and an empty
        // engine gives 0 to 0.
        m_pSlider->SetRange(0, frames > 0 ? frames - 1 : 0, TRUE);
        m_pSlider->SetPos(0);
    }
    m_pEngine->GoToStart();
    // The loop setting belongs to the engine, so it is applied again after each switch.
    m_pEngine->SetLoopPlay(m_nRepeat);
}

void CKolvapView::OnUpdateMultiAviPlayback(CCmdUI* pCmdUI)
{
    const int busy = IsEngineBusy();
    // The check mark follows the timeline's existence, which is also true of one opened from a
    // project file.
    pCmdUI->SetCheck(m_pTimeline != NULL);
    pCmdUI->Enable(busy != CAVIThread::stateCapturing && busy != CAVIThread::stateRecording);
}

// ---- batch capture ----------------------------------------------------------------------------

void CKolvapView::OnBatchCapture()
{
    CKolvapDoc* pDoc = GetDocument();
    CMainFrame* pFrame = Frame();
    if (pDoc == NULL || pFrame == NULL || m_pTimeline != NULL || m_bTapeEndSearch)
        return;
    // 1-3.
    m_pEngine->ClearBatchEntries();
    // The old entries are cleared before the list is read, so a batch never repeats ranges from an
    // earlier run. An empty list ends the command with the engine's entries empty.
    const std::vector<CBatchRange> ranges = ReadBatchList(AppInts());
    for (const CBatchRange& r : ranges)
        m_pEngine->AddBatchEntry(r.nIn, r.nOut);
    if (ranges.empty())
        return;
    // The guards of a single capture: the file in the view is captured over only when it may be
    // written and the user agrees.
    const CString name = pDoc->GetPathName();
    // A project file is refused because the capture would write video over it.
    if (m_bReadOnly || name.IsEmpty() || IsProjectName(name))
        return;
    if (!MayCaptureOver(name))
        return;
    // The running job is stopped only after the user has agreed, so a "no" leaves playback
    // undisturbed.
    StopAndWait();
    // The capture takes the board's input: a frame of the file shown is taken off first.
    m_pEngine->EndPlayback(TRUE, m_nInputChannel);
    m_bShowingFile = FALSE;
    // 4, 5.
    m_pEngine->SetCaptureWave(m_bCapture34);
    if (!m_pEngine->StartJob(CAVIThread::modeDeckCapture, name, 0, pFrame->m_hWnd))
        return;
    // 6.
    if (m_pSlider != NULL && m_pSlider->m_hWnd != NULL)
        m_pSlider->SetPos(0);
    // Both flags follow a successful start. m_bCaptureJob makes OpenDocumentFile refuse while the
    // job runs and makes OnJobEnded set the in and out points to the whole capture.
    m_bJob = TRUE;
    m_bCaptureJob = TRUE;
}

void CKolvapView::OnUpdateBatchCapture(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pTimeline == NULL && !m_bTapeEndSearch && IsEngineBusy() == 0 && !m_bEditRequest &&
                   !m_pEngine->IsShuttling());
}

// ---- in and out points ------------------------------------------------------------------------

void CKolvapView::SetPoint(BOOL bIn)
{
    // The position is read once at the top, so the point and the later jump use the same frame
    // even if playback moves on.
    const LONG position = m_pEngine->GetPosition();
    if (bIn)
        m_nIn = position;
    else
        m_nOut = position;
    if (CMainFrame* pFrame = Frame()) {
        pFrame->SetInText(m_nIn);
        pFrame->SetOutText(m_nOut);
    }
    if (m_Engine.IsRangeSet()) {
        // State and pause are taken before GoToFrame, as the jump may change them. Playback is
        // started again only if it was running and not paused.
        const int state = IsEngineBusy();
        const BOOL bPause = m_pEngine->GetPause();
        m_pEngine->GoToFrame(position);
        if (state == CAVIThread::statePlaying) {
            m_Engine.SetInOutRange(m_nIn, m_nOut);
            // Posted and not called, so that playback starts after this handler has returned.
            if (!bPause)
                PostMessage(WM_COMMAND, ID_PLAY);
        }
    }
    if (m_pSlider != NULL && m_pSlider->m_hWnd != NULL) {
        // A selection is drawn only for a true range; equal or reversed points clear it.
        if (m_nIn < m_nOut)
            m_pSlider->SetSelection(m_nIn, m_nOut);
        else
            m_pSlider->SetSelection(0, 0);
        ::InvalidateRect(m_pSlider->m_hWnd, NULL, FALSE);
    }
}

void CKolvapView::OnSetInPoint()
{
    SetPoint(TRUE);
}

void CKolvapView::OnSetOutPoint()
{
    SetPoint(FALSE);
}

// Points can be set only on a single file that is on the output, not on a timeline or the live
// input.
BOOL CKolvapView::CanSetPoints() const
{
    return m_pTimeline == NULL && m_pEngine->GetPlaybackState() != 0 && m_pEngine->IsOpen();
}

BOOL CKolvapView::CanSendPoints() const
{
    // The shared block can be changed by another process, so the editor's window is read
    // atomically. Equal points are accepted as a range of one frame: in 10 and out 10 pass, in 11
    // and out 10 do not.
    return m_pShared != NULL && std::atomic_ref<uint32_t>(m_pShared->editorWindow).load() != 0 && CanSetPoints() &&
           static_cast<DWORD>(m_nOut) >= static_cast<DWORD>(m_nIn);
}

void CKolvapView::OnUpdateSetPoint(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanSetPoints());
}

void CKolvapView::OnEditInOutChanged()
{
    // The index is checked against both ends because it is used directly on the shared array
    // below.
    if (!m_bEditRequest || m_pShared == NULL || m_nRequestIndex < 0 || m_nRequestIndex >= sharedstate::kEditRequests)
        return;
    EditRequest& request = m_pShared->requests[m_nRequestIndex];
    m_nIn = std::atomic_ref<int32_t>(request.in).load();
    m_nOut = std::atomic_ref<int32_t>(request.out).load();
    // Shows the new points in the frame window and the slider; the playing position is not moved.
    ShowInOut();
    if (m_pSlider != NULL && m_pSlider->m_hWnd != NULL)
        ::InvalidateRect(m_pSlider->m_hWnd, NULL, FALSE);
}

void CKolvapView::OnSendInOut()
{
    // 1.
    if (!CanSendPoints())
        return;
    CWnd* pMain = AfxGetMainWnd();
    if (pMain == NULL)
        return;
    // 2, 3.
    uint32_t target = 0;
    // Window handles have 32 significant bits even in a 64-bit program, so the cast loses nothing
    // and the value fits the shared block.
    const uint32_t self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pMain->m_hWnd));
    CKolvapDoc* pDoc = GetDocument();
    const CString path = pDoc != NULL ? pDoc->GetPathName() : CString();
    // An index of -1 tells the function that the points do not answer an edit request.
    const PointsSent sent = WritePointsBack(*m_pShared, m_bEditRequest ? m_nRequestIndex : -1, self, path, m_nIn,
                                            m_nOut, &target);
    // Leaves before the hardware is released, so a refused path changes nothing in this view.
    if (sent == PointsSent::kPathTooLong) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // 4.
    m_nReleaseOverlay = 1;
    // The board is let go before the editor is told and brought forward, as it may want the board
    // at once.
    ReleaseHardware();
    // 5, 6. Only a window that still exists, and is the editor's, is told and brought forward:
    // a handle left in the block may since name a window of another program.
    const HWND hTarget = reinterpret_cast<HWND>(static_cast<uintptr_t>(target));
    // The handle comes from shared memory and is checked for being alive and then for its program.
    // If either test fails the points stay written and the hardware stays released.
    if (target == 0 || !::IsWindow(hTarget))
        return;
    char program[MAX_PATH] = {0};
    if (::GetWindowModuleFileNameA(hTarget, program, sizeof program) == 0 || !IsEditorProgram(program))
        return;
    ::PostMessage(hTarget, WM_COMMAND, ID_EDIT_INOUT_CHANGED, 0);
    ::SetForegroundWindow(hTarget);
}

void CKolvapView::OnUpdateSendInOut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanSendPoints());
}

// ---- the editor -------------------------------------------------------------------------------

void CKolvapView::OnOpenEditor()
{
    char temp[MAX_PATH] = {0};
    ::GetTempPath(sizeof temp, temp);
    CKolvapDoc* pDoc = GetDocument();
    const CString argument = EditorArgument(m_bSmartPlayback, temp, pDoc != NULL ? pDoc->GetPathName() : CString());
    // No argument means there is nothing to hand over; the test stands before the release, so the
    // view then keeps its board.
    if (argument.IsEmpty())
        return;
    m_nReleaseOverlay = 1;
    ReleaseHardware();
    ::WinExec("zunedit.exe " + argument, SW_SHOWNORMAL);
}

void CKolvapView::OnUpdateOpenEditor(CCmdUI* pCmdUI)
{
    CKolvapDoc* pDoc = GetDocument();
    // Enabled in smart playback, or when the document is a project file.
    pCmdUI->Enable(m_bSmartPlayback || (pDoc != NULL && IsProjectName(pDoc->GetPathName())));
}

// ---- the pop-up menu --------------------------------------------------------------------------

void CKolvapView::OnContextMenu(CWnd* pWnd, CPoint point)
{
    // 1.
    if (m_pEngine->IsShuttling() || m_bSuppressPopup) {
        // The flag works once: it swallows the menu of the click that paused the deck, and the
        // next click opens the menu again.
        m_bSuppressPopup = FALSE;
        return;
    }
    // 2.
    CMenu menu;
    if (!menu.LoadMenu(IDR_VIEW_POPUP))
        return;
    // The submenu belongs to menu and is destroyed with it, so it needs no cleanup of its own.
    CMenu* pPopup = menu.GetSubMenu(0);
    if (pPopup == NULL)
        return;
    // The command id stays the same and only the label changes: an edit request is answered,
    // otherwise a clip is added.
    pPopup->ModifyMenu(ID_SEND_INOUT, MF_BYCOMMAND | MF_STRING, ID_SEND_INOUT,
                       m_bEditRequest ? "IN/OUTの設定を通知する(&S)" : "クリップを追加する(&S)");
    // 3.
    const int busy = IsEngineBusy();
    const BOOL bCapturing = busy == CAVIThread::stateCapturing || busy == CAVIThread::stateRecording;
    const BOOL bFile = m_pEngine->IsOpen();
    // The items are greyed by hand because the menu's owner is the view: MFC's update handlers run
    // for a pop-up owned by a frame window.
    auto grey = [&](UINT nID, BOOL bGrey) {
        pPopup->EnableMenuItem(nID, MF_BYCOMMAND | (bGrey ? MF_GRAYED : MF_ENABLED));
    };
    grey(ID_PLAY, !bFile || bCapturing);
    grey(ID_FILE_PROPERTY, !bFile || bCapturing);
    grey(ID_SET_IN_POINT, !CanSetPoints());
    grey(ID_SET_OUT_POINT, !CanSetPoints());
    grey(ID_SEND_INOUT, !CanSendPoints());
    // 4.
    pPopup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

BOOL CKolvapView::PreTranslateMessage(MSG* pMsg)
{
    // Shift+F10 and the context key: the menu at the client's top left.
    const BOOL bShiftF10 = (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && pMsg->wParam == VK_F10 &&
                           ::GetKeyState(VK_SHIFT) < 0;
    // F10 arrives as a system key, hence both key messages. Returning TRUE ends the message here,
    // so F10 does not also activate the menu bar.
    if (bShiftF10 || pMsg->message == WM_CONTEXTMENU) {
        CPoint point(5, 5);
        // TrackPopupMenu takes screen coordinates, so the client point is converted first.
        ClientToScreen(&point);
        OnContextMenu(this, point);
        return TRUE;
    }
    return CView::PreTranslateMessage(pMsg);
}
