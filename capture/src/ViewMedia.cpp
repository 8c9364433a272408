// The view's capture, playback, navigation and project loading.
#include "KolvapView.h"

#include "KolvapApp.h"
#include "KolvapDoc.h"
#include "MainFrm.h"
#include "ProjectReader.h"
#include "VideoParts.h"
#include "resource.h"

#include <MediaUtil.h>
#include <kvtx32.h>
#include <kvtx32_dvstatus.h>

#include <atomic>
#include <vector>

namespace {

CMainFrame* Frame()
{
    return static_cast<CMainFrame*>(AfxGetMainWnd());
}

// True for a folder as well as for a file; IsFolder tells them apart.
BOOL FileExists(LPCTSTR lpszPath)
{
    return ::GetFileAttributes(lpszPath) != INVALID_FILE_ATTRIBUTES;
}

BOOL IsFolder(const CString& path)
{
    const DWORD a = ::GetFileAttributes(path);
    // The failure value has all bits set, the directory bit among them, so it must be ruled out
    // first or a missing path would pass for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The project reader's clips go into the timeline engine.
class CTimelineSink : public CProjectSink {
public:
    // Holds a reference and owns nothing; the timeline must outlive the sink, which
    // LoadProjectFile ensures by keeping the sink local.
    explicit CTimelineSink(CMltAvi& t) : m_T(t) {}
    // A static setting, shared by the engines and not kept per timeline. OpenDocumentFile puts it
    // back to 0 before each file.
    void SetAudioRateCode(int nCode) override { CAVIThread::SetAudioRateCode(nCode); }
    BOOL AddClip(const CString& n, LONG nIn, LONG nOut) override { return m_T.AddClip(n, nIn, nOut, 0); }
    BOOL AddStillClip(const CString& n, LONG nLength, const CString& still) override
    {
        return m_T.AddStillClip(n, NULL, 0, nLength, still);
    }
    void SetClipEdgeLevels(int c, int s, int e) override { m_T.SetClipEdgeLevels(c, s, e); }
    void SetAudioLevelAtFrame(LONG f, int l) override { m_T.SetAudioLevelAtFrame(f, l); }
    BOOL AddInsClip(const CString& n, LONG nIn, LONG nOut, LONG p) override { return m_T.AddInsClip(n, nIn, nOut, p); }
    BOOL AddInsStillClip(const CString& n, LONG nLength, LONG p, const CString& still) override
    {
        return m_T.AddInsStillClip(n, NULL, 0, nLength, p, still);
    }
    void SetInsClipEdgeLevels(int c, int s, int e) override { m_T.SetInsClipEdgeLevels(c, s, e); }
    void SetInsAudioLevelAtFrame(LONG f, int l) override { m_T.SetInsAudioLevelAtFrame(f, l); }
    BOOL AddExClip(int k, const CString& n, LONG nIn, LONG nOut, LONG p) override
    {
        return m_T.AddExClip(k, n, nIn, nOut, p);
    }
    void SetExClipEdgeLevels(int k, int c, int s, int e) override { m_T.SetExClipEdgeLevels(k, c, s, e); }
    void SetExAudioLevelAtFrame(int k, LONG f, int l) override { m_T.SetExAudioLevelAtFrame(k, f, l); }
    void SerializeEffects(CArchive& ar) override
    {
        // Both calls read from the same archive, one after the other, so their order is part of
        // the file format and must not be changed.
        m_T.SerializeTransitions(ar);
        m_T.SerializeTitles(ar);
    }

private:
    CMltAvi& m_T;
};

void MessageOfString(UINT nID)
{
    CString text;
    text.LoadString(nID);
    AfxMessageBox(text, MB_OK);
}

}  // namespace

// ---- capture ---------------------------------------------------------------------------------

BOOL CKolvapView::NextFreeFileName(CString& strPath)
{
    // FindFreeFileName changes strPath in place, so the caller sees the name that was chosen.
    if (!FindFreeFileName(strPath))
        return FALSE;
    CKolvapDoc* pDoc = GetDocument();
    // Must come before OpenDocumentFile, which takes its name from the document. TRUE also adds
    // the path to the list of recent files.
    pDoc->SetPathName(strPath, TRUE);
    OpenDocumentFile(0);
    return TRUE;
}

BOOL CKolvapView::MayCaptureOver(const CString& name)
{
    // With the option off, or with no file of that name, the capture goes ahead without a
    // question.
    if (m_nChkOverwrite == 0 || !FileExists(name))
        return TRUE;
    CString text;
    AfxFormatString1(text, IDS_OVERWRITE, name);
    return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// Settles the file name first, then the question about overwriting, then stops the running job and
// picks the capture mode. The view's own state changes only after the job has started.
void CKolvapView::OnCapture()
{
    // 1.
    if (IsTakingBack() || m_bReadOnly || m_pTimeline != NULL || m_bTapeEndSearch || m_pEngine->IsShuttling() ||
        m_nModalLoop != 0)
        return;
    // 2.
    const BOOL bShift = ::GetAsyncKeyState(VK_SHIFT) < 0;
    // Shift is read before a dialog or a question can open, since the user may have let go of it
    // by then.
    BOOL bStartPaused = bShift;
    CKolvapDoc* pDoc = GetDocument();
    // 3.
    CString name = pDoc->GetPathName();
    if (name.IsEmpty()) {
        // 4.
        if (m_nCreateNewFileName != 0) {
            CString folder = pDoc->m_strOpenDir;
            // A drive root such as "D:\" is accepted by its form alone. Any other folder must
            // exist, or the current directory is used.
            const BOOL bRoot = folder.GetLength() == 3 && folder[1] == ':' && folder[2] == '\\';
            if (folder.IsEmpty() || !(bRoot || IsFolder(folder))) {
                char cur[MAX_PATH] = {0};
                ::GetCurrentDirectory(sizeof cur, cur);
                folder = cur;
            }
            // Adds the backslash only where it is missing: "C:\Video" gets one, "D:\" already has
            // it.
            if (folder.Right(1) != "\\")
                folder += "\\";
            name = folder + m_strNewFileName;
            // Moves on to a free name, makes it the document's path and opens it, so name and
            // document agree from here on.
            if (!NextFreeFileName(name))
                return;
        } else {
            if (!pDoc->FileDialog(2))
                return;
            // The dialog puts its choice into the document, so the name is read again; it can
            // still be empty.
            name = pDoc->GetPathName();
            if (name.IsEmpty())
                return;
            // A project file is no target for video. The document is reset so that the chosen path
            // does not stay in it.
            if (IsProjectName(name)) {
                MessageOfString(IDS_CANT_CAPTURE_TSM);
                pDoc->OnNewDocument();
                return;
            }
            ::InvalidateRect(m_hWnd, NULL, FALSE);
        }
    } else if (m_nCreateNewFileName != 0 && FileExists(name)) {
        // 5.
        if (!NextFreeFileName(name))
            return;
    }
    // 6.
    if (!MayCaptureOver(name))
        return;
    // 7, 8.
    StopAndWait();
    // Set while no job is running and before StartJob, so the new capture begins with the present
    // setting.
    m_pEngine->SetCaptureWave(m_bCapture34);
    // 9. A DV deck paused in play: a deck-controlled capture from its tape position.
    int mode = CAVIThread::modeCapture;
    const BYTE status = m_pDvStatus != NULL ? m_pDvStatus[dvstatus::kStatus] : 0;
    const BYTE deck = m_pDvStatus != NULL ? m_pDvStatus[dvstatus::kTransport] : 0;
    // The deck's state matters only while no file is on the output.
    const BOOL bLive = m_pEngine->GetPlaybackState() == 0;
    const BOOL bValid = (status & dvstatus::kStatusValid) != 0;
    if (bLive && bValid && (deck == 10 || deck == 14)) {
        DWORD word = 0;
        // Joined as in CViewDeckPort::Track: lowest byte first, the lowest bit shifted out, and
        // kNoTrack as the mask and the mark for "no track".
        for (int i = 0; i < 4; ++i)
            word |= DWORD(m_pDvStatus[dvstatus::kTrack + i]) << (8 * i);
        const DWORD track = (word >> 1) & dvstatus::kNoTrack;
        // The track number is tried first, then the tape's timecode. If both give -1 the mode
        // stays a plain capture.
        LONG start = track != dvstatus::kNoTrack ? m_pEngine->GetTapeFrame(track) : -1;
        if (start == -1)
            start = GetTapeTimecodeFrames();
        if (start != -1) {
            // Earlier batch ranges would otherwise be captured too. The single entry starts at the
            // deck's position and carries kNoOutFrame in place of an out point.
            m_pEngine->ClearBatchEntries();
            m_pEngine->AddBatchEntry(start, CAVIThread::kNoOutFrame);
            mode = CAVIThread::modeDeckCapture;
        }
    } else if (m_nSyncCamcoder != 0 && bLive && bValid && (deck == 2 || deck == 6)) {
        // 10. A camera standing ready to record: the capture waits paused for it.
        bStartPaused = TRUE;
    }
    // 11, 12.
    if (mode == CAVIThread::modeCapture && bStartPaused)
        m_pEngine->SetStartPaused();
    CMainFrame* pFrame = Frame();
    // A job that does not start leaves points, slider and buttons as they were.
    if (pFrame == NULL || !m_pEngine->StartJob(mode, name, static_cast<int>(m_nOverlayWord), pFrame->m_hWnd))
        return;
    m_nIn = m_nOut = 0;
    if (m_pSlider != NULL && m_pSlider->m_hWnd != NULL) {
        m_pSlider->SetSelection(0, 0);
        m_pSlider->SetPos(0);
        m_pSlider->SetRange(0, 0, TRUE);
    }
    // StopAndWait waits on m_bJob, and OnJobEnded uses m_bCaptureJob to set the points, so both
    // are set once the job runs.
    m_bJob = TRUE;
    m_bCaptureJob = TRUE;
    RegisterCallback();
    pFrame->SetInText(0);
    pFrame->SetOutText(0);
    pFrame->SetPlayButton(TRUE);
}

// ---- opening files ---------------------------------------------------------------------------

BOOL CKolvapView::OpenDocumentFile(int nPurpose)
{
    // 1.
    const int state = m_pEngine->GetState();
    if ((m_bCaptureJob && m_pEngine->IsJobRunning()) || state == CAVIThread::stateCapturing ||
        state == CAVIThread::stateRecording)
        return FALSE;
    // 2, 3.
    const int playback = m_pEngine->GetPlaybackState();
    // State, playback and pause are noted before StopAndWait changes them; the end of the method
    // needs them to decide whether to play on.
    const BOOL bPause = m_pEngine->GetPause();
    StopAndWait();
    GiveBackEditRequest();
    m_bReadOnly = FALSE;
    // Opening another file ends smart playback, and the shared block is told so.
    if (m_bSmartPlayback) {
        m_bSmartPlayback = FALSE;
        if (m_pShared != NULL)
            std::atomic_ref<int32_t>(m_pShared->smartPlayer.running).store(0);
    }
    // 4.
    m_nIn = m_nOut = 0;
    CAVIThread::SetAudioRateCode(0);

    CKolvapDoc* pDoc = GetDocument();
    const CString name = pDoc != NULL ? pDoc->GetPathName() : CString();
    BOOL bResult;
    if (!IsProjectName(name)) {
        // 5.
        CloseTimelineEngine();
        bResult = m_Engine.OpenAvi(name, TRUE);
        // A name must be longer than an extension alone: "a.avi" has five characters and passes,
        // ".avi" does not.
        if (name.GetLength() > 4 && bResult) {
            // Only a file whose audio rate is still 0 after opening has the audio of its first
            // frame decoded. A frame that cannot be read skips this without failing the open.
            if (m_Engine.GetAudioRate() == 0) {
                std::vector<BYTE> frame(m_nFrameBytes);
                if (m_Engine.ReadFrame(0, frame.data()))
                    m_Engine.DecodeDvAudio(frame.data(), FALSE);
            }
            // The out point is the last frame itself, 299 for a file of 300 frames.
            m_nOut = m_Engine.GetFrameCount() > 0 ? m_Engine.GetFrameCount() - 1 : 0;
        }
    } else if (!FileExists(name)) {
        // 6.
        MessageOfString(nPurpose == 2 ? IDS_CANT_CAPTURE_TSM : IDS_FILE_NOT_FOUND);
        // Calls the base class directly, so CKolvapDoc's own override is not run.
        pDoc->CDocument::OnNewDocument();
        pDoc->SetTitle("Untitled");
        bResult = FALSE;
    } else {
        bResult = LoadTimelineEngine(name);
    }
    // 7.
    if (m_bFirstPaintDone) {
        if (CMainFrame* pFrame = Frame())
            pFrame->ResetPositionPanes();
        ShowInOut();
        if (m_pSlider != NULL && m_pSlider->m_hWnd != NULL) {
            const LONG frames = m_pEngine->IsOpen() ? m_pEngine->GetFrameCount() : 0;
            // The old selection is cleared before the range changes, as it may lie outside the new
            // one; the new selection follows once the range fits.
            m_pSlider->SetSelection(0, 0);
            m_pSlider->SetRange(0, frames > 0 ? frames - 1 : 0, FALSE);
            m_pSlider->SetSelection(m_nIn, m_nOut);
            m_pSlider->SetPos(0);
            ::InvalidateRect(m_pSlider->m_hWnd, NULL, FALSE);
        }
    }
    // OnStop puts the input channel back on the output, so a failed open leaves the live picture.
    if (!bResult) {
        // 9.
        OnStop();
        return FALSE;
    }
    // 8.
    if (state == CAVIThread::statePlaying && playback == 1 && !bPause) {
        // If the view was playing without a pause, the new file plays on by itself; otherwise its
        // first frame is shown.
        PostMessage(WM_COMMAND, ID_PLAY);
    } else if (m_pEngine->IsOpen()) {
        m_pEngine->GoToStart();
        m_bShowingFile = TRUE;
    }
    ShowWideFromEngine();
    return TRUE;
}

// Takes over the file's picture shape, and moves the overlay only if it really changed. A timeline
// leaves the shape as it is.
void CKolvapView::ShowWideFromEngine()
{
    if (m_pTimeline != NULL)
        return;
    const BOOL bWide = m_Engine.IsWide();
    if (bWide != m_bWide) {
        m_bWide = bWide;
        PositionOverlay(TRUE);
        ::InvalidateRect(m_hWnd, NULL, FALSE);
    }
}

BOOL CKolvapView::LoadTimelineEngine(LPCTSTR lpszPath)
{
    // Noted now because only a new timeline takes the board's state from m_Engine below; a reused
    // one already has it.
    const BOOL bCreated = m_pTimeline == NULL;
    if (bCreated)
        m_pTimeline = new CMltAvi;
    else
        m_pTimeline->ResetTimeline();
    if (!LoadProjectFile()) {
        // A failed load falls back to m_Engine whether the timeline was new or reused. The pointer
        // is moved before the delete so that it never points to a destroyed engine.
        m_pEngine = &m_Engine;
        delete m_pTimeline;
        m_pTimeline = NULL;
        return FALSE;
    }
    m_Engine.OpenAvi("", FALSE);
    m_pEngine = m_pTimeline;
    if (bCreated) {
        m_pTimeline->SetPlaybackState(m_Engine.GetPlaybackState());
        m_pTimeline->SetPause(m_Engine.GetPause());
        m_pTimeline->SetNextPlaybackFrame(m_Engine.GetNextPlaybackFrame());
    }
    m_pTimeline->SetLoopPlay(m_nRepeat);
    // A project that was read but has no clips counts as not opened.
    return m_pTimeline->GetClipCount() > 0;
}

// The way back from LoadTimelineEngine: the board's state goes to m_Engine, the timeline's is
// cleared, m_pEngine is moved, and only then is the timeline deleted. Without a timeline it does
// nothing.
void CKolvapView::CloseTimelineEngine()
{
    if (m_pTimeline == NULL)
        return;
    m_Engine.SetPlaybackState(m_pTimeline->GetPlaybackState());
    m_Engine.SetPause(m_pTimeline->GetPause());
    m_Engine.SetNextPlaybackFrame(m_pTimeline->GetNextPlaybackFrame());
    m_pTimeline->SetPlaybackState(0);
    m_Engine.SetLoopPlay(m_nRepeat);
    m_pEngine = &m_Engine;
    delete m_pTimeline;
    m_pTimeline = NULL;
}

BOOL CKolvapView::LoadProjectFile()
{
    CKolvapDoc* pDoc = GetDocument();
    if (m_pTimeline == NULL || pDoc == NULL)
        return FALSE;
    CFile file;
    // shareDenyNone lets other programs keep the project open for reading and writing meanwhile.
    if (!file.Open(pDoc->GetPathName(), CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    CTimelineSink sink(*m_pTimeline);
    const ProjectResult result = ReadProjectFile(file, sink, pDoc);
    file.Close();
    // A version error leaves the document's path in place. Any other failure also resets the
    // document to an untitled one.
    switch (result) {
    case ProjectResult::ok:
        return TRUE;
    case ProjectResult::versionError:
        AfxMessageBox("Version Erroe", MB_OK);
        return FALSE;
    case ProjectResult::frameNotExist:
    default:
        MessageOfString(IDS_FRAME_NOT_EXIST);
        pDoc->CDocument::OnNewDocument();
        pDoc->SetTitle("Untitled");
        return FALSE;
    }
}

// ---- playback --------------------------------------------------------------------------------

void CKolvapView::PumpWaiting()
{
    MSG msg;
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        // Wheel messages are thrown away, so turning the wheel cannot start further steps from
        // inside a wait.
        if (msg.message == WM_MOUSEWHEEL)
            continue;
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            // The quit message has just been posted again; without the break the loop would fetch
            // it forever.
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// Shows a frame silently and gives it time to settle while messages are still handled.
void CKolvapView::WaitWithSilentShow(LONG nFrame, DWORD dwMilliseconds)
{
    if (m_pTimeline != NULL && m_pEngine == m_pTimeline)
        m_pTimeline->SetSilentShow(TRUE);
    else
        m_Engine.SetSilentShow(TRUE);
    m_pEngine->GoToFrame(nFrame);
    const DWORD start = ::timeGetTime();
    // The unsigned difference stays right when timeGetTime wraps: from 0xFFFFFFF0 to 0x00000010 is
    // 32 ms.
    while (::timeGetTime() - start < dwMilliseconds) {
        PumpWaiting();
        ::Sleep(5);
    }
    // Cleared on both engines, which also covers a switch of engine by a message handled during
    // the wait.
    if (m_pTimeline != NULL)
        m_pTimeline->SetSilentShow(FALSE);
    m_Engine.SetSilentShow(FALSE);
}

// Asks the job to stop and returns after it has ended and its end has been handled. It dispatches
// messages, so other handlers can run before it returns and state read earlier may be out of date.
BOOL CKolvapView::StopAndWait()
{
    // 1.
    if (!m_pEngine->IsJobRunning() || m_pEngine->GetState() == CAVIThread::stateStopped)
        return FALSE;
    // 2, 3. The job stops itself on the request; its messages (frames shown, its end) are taken
    // meanwhile. The request is set again on every pass: a batch clears it for each entry.
    m_bStopping = TRUE;
    m_pEngine->RequestAbort();
    BOOL bRunning;
    // The thread's end is not enough: m_bJob is cleared by OnJobEnded, and the job's last messages
    // must be taken before that. Waiting without PumpWaiting would never see them.
    while ((bRunning = m_pEngine->IsJobRunning()) || m_bJob) {
        PumpWaiting();
        m_pEngine->RequestAbort();
        ::Sleep(1);
    }
    // 4.
    m_bStopping = FALSE;
    // A close asked for during the stop is carried out now. It is posted, so the caller finishes
    // first.
    if (m_bClosePending) {
        m_bClosePending = FALSE;
        if (CMainFrame* pFrame = Frame())
            pFrame->PostMessage(WM_CLOSE);
    }
    // 5.
    return bRunning;
}

void CKolvapView::OnPlay()
{
    // 1.
    if (IsTakingBack() || m_bTapeEndSearch || m_nModalLoop != 0)
        return;
    // 2.
    if (m_pEngine->IsShuttling())
        StopAndWait();
    // 3.
    const int state = m_pEngine->GetState();
    // While capturing or playing, the play command is the pause switch, and nothing below is
    // reached.
    if (state == CAVIThread::stateCapturing || state == CAVIThread::statePlaying) {
        m_pEngine->TogglePause();
        return;
    }
    // 4.
    ShowWideFromEngine();
    // 5.
    const BOOL bCtrl = ::GetAsyncKeyState(VK_CONTROL) < 0;
    BOOL bRange = FALSE;
    if (m_pTimeline == NULL && bCtrl) {
        // Ctrl plays from in to out. Where the points form no range, the in frame is shown and
        // playback starts from there.
        if (m_nIn < m_nOut) {
            m_Engine.SetInOutRange(m_nIn, m_nOut);
            bRange = TRUE;
        } else {
            WaitWithSilentShow(m_nIn, 200);
        }
    } else if (m_pTimeline == NULL) {
        // Takes off a range left from an earlier Ctrl play.
        m_Engine.SetInOutRange(-1, -1);
    }
    // 6.
    const BOOL bRecord = m_pEngine->GetRecordToTape();
    if (::GetAsyncKeyState(VK_SHIFT) < 0 || bRecord) {
        // A range starts at its in point, a recording to tape at frame 0, and Shift alone at the
        // current position. With in 100 and out 200, Ctrl and Shift together start at 100.
        const LONG start = bRange ? m_nIn : bRecord ? 0 : m_pEngine->GetPosition();
        if (m_pTimeline != NULL && m_pEngine == m_pTimeline)
            m_pTimeline->SetMediaMode(2);
        WaitWithSilentShow(start, 120);
        // Set after the start frame is on the output and before StartJob, so the job begins held
        // on that frame.
        m_pEngine->SetStartHold(1);
    }
    // 7.
    CKolvapDoc* pDoc = GetDocument();
    CMainFrame* pFrame = Frame();
    if (pDoc == NULL || pFrame == NULL || pDoc->GetPathName().IsEmpty())
        return;
    if (!m_pEngine->StartJob(CAVIThread::modePlayback, pDoc->GetPathName(), static_cast<int>(m_nOverlayWord),
                             pFrame->m_hWnd))
        return;
    // Only a started job sets this; OnJobEnded clears it.
    m_bJob = TRUE;
    RegisterCallback();
    pFrame->SetPlayButton(TRUE);
    if (m_bSmartPlayback && m_pShared != NULL) {
        std::atomic_ref<uint32_t> player(m_pShared->smartPlayer.playerWindow);
        uint32_t none = 0;
        // The window is entered only if the field is still 0, so a player already registered there
        // is not replaced. On failure the exchange writes the present value to none, which is not
        // used again.
        player.compare_exchange_strong(none, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pFrame->m_hWnd)));
    }
}

void CKolvapView::OnStop()
{
    // A running index search or tape end search is only told to stop. It sits further down the
    // call stack and cannot end before this handler returns.
    if (m_nIndexSearch != 0) {
        m_nIndexSearch = 2;
        return;
    }
    if (m_nModalLoop != 0) {
        m_nModalLoop = 2;
        return;
    }
    StopAndWait();
    // Gives the output back to the chosen input channel.
    m_pEngine->EndPlayback(TRUE, m_nInputChannel);
    m_bShowingFile = FALSE;
}

// ---- navigation ------------------------------------------------------------------------------

void CKolvapView::GoTo(LONG nFrame)
{
    m_pEngine->GoToFrame(nFrame);
}

void CKolvapView::OnPrevFrame()
{
    if (!IsTakingBack())
        m_pEngine->StepBackward(ID_PLAY);
}

void CKolvapView::OnNextFrame()
{
    if (!IsTakingBack())
        m_pEngine->StepForward(ID_PLAY);
}

// Steps back through the marks, one per call. With in 100 and out 200, position 250 goes to 200,
// then to 100, then to 0. With a timeline, or both points at 0, it goes straight to the start.
void CKolvapView::OnTopFrame()
{
    if (IsTakingBack())
        return;
    if (m_pTimeline != NULL || (m_nIn == 0 && m_nOut == 0)) {
        m_pEngine->GoToStart();
        return;
    }
    const DWORD position = static_cast<DWORD>(m_pEngine->GetPosition());
    if (position > static_cast<DWORD>(m_nOut))
        GoTo(m_nOut);
    else if (position > static_cast<DWORD>(m_nIn))
        GoTo(m_nIn);
    else
        GoTo(0);
}

// The counterpart of OnTopFrame: with in 100 and out 200, position 50 goes to 100, then to 200,
// then to the end.
void CKolvapView::OnEndFrame()
{
    if (IsTakingBack())
        return;
    if (m_pTimeline != NULL || (m_nIn == 0 && m_nOut == 0)) {
        m_pEngine->GoToEnd();
        return;
    }
    const DWORD position = static_cast<DWORD>(m_pEngine->GetPosition());
    if (position < static_cast<DWORD>(m_nIn))
        GoTo(m_nIn);
    else if (position < static_cast<DWORD>(m_nOut))
        GoTo(m_nOut);
    else
        m_pEngine->GoToEnd();
}

void CKolvapView::OnBackSecond()
{
    if (IsTakingBack())
        return;
    const LONG position = m_pEngine->GetPosition();
    // Stops at frame 0: at 30 frames a second position 45 goes to 15 and position 20 to 0.
    GoTo(position < m_nFramesPerSecond ? 0 : position - m_nFramesPerSecond);
}

void CKolvapView::OnForwardSecond()
{
    if (IsTakingBack())
        return;
    const LONG position = m_pEngine->GetPosition();
    const LONG last = m_pEngine->GetFrameCount() > 0 ? m_pEngine->GetFrameCount() - 1 : 0;
    // Stops at the last frame: with 300 frames at 30 a second, 280 would reach 310 and goes to
    // 299.
    GoTo(position + m_nFramesPerSecond > last ? last : position + m_nFramesPerSecond);
}

void CKolvapView::OnSliderScroll(UINT nSBCode, int nPos)
{
    OnPositionScroll(static_cast<int>(nSBCode), nPos, TRUE);
}

// Turns a scroll code into a step or a jump. With bResume set, playback that was running is
// started again afterwards.
void CKolvapView::OnPositionScroll(int nCode, int nPos, BOOL bResume)
{
    if (!m_pEngine->IsOpen())
        return;
    // Read before any jump, as the jump can change state and pause.
    const int state = IsEngineBusy();
    const BOOL bPause = m_pEngine->GetPause();
    const LONG position = m_pEngine->GetPosition();
    const BOOL bShuttling = m_pEngine->IsShuttling();
    int resumeState = state;
    BOOL resumePause = bPause;
    const LONG page = m_pSlider != NULL && m_pSlider->m_hWnd != NULL ? m_pSlider->GetPageSize() : 300;
    // The slider's own position is preferred. A position from a scroll message holds just 16 bits,
    // so 70000 would arrive as 4464.
    const LONG sliderPos = m_pSlider != NULL && m_pSlider->m_hWnd != NULL ? m_pSlider->GetPos() : nPos;
    switch (nCode) {
    case SB_LINEUP:
        // During a shuttle the arrows change its speed step and not the frame.
        if (bShuttling)
            m_pEngine->ShuttleStep(-1);
        else
            m_pEngine->StepBackward(ID_PLAY);
        break;
    case SB_LINEDOWN:
        if (bShuttling)
            m_pEngine->ShuttleStep(1);
        else
            m_pEngine->StepForward(ID_PLAY);
        break;
    case SB_PAGEUP:
        GoTo(position - page < 0 ? 0 : position - page);
        break;
    case SB_PAGEDOWN: {
        const LONG frames = m_pEngine->GetFrameCount();
        GoTo(position + page < frames ? position + page : frames);
        break;
    }
    case SB_THUMBPOSITION:
        // At the end of a drag the state from its beginning counts, because the jumps during the
        // drag may already have stopped playback.
        if (m_bTracking) {
            resumeState = m_nTrackState;
            resumePause = m_bTrackPause;
        }
        m_bTracking = FALSE;
        GoTo(sliderPos);
        break;
    case SB_THUMBTRACK:
        // Only the first message of a drag stores the state; later ones would store what the drag
        // itself has caused.
        if (!m_bTracking) {
            m_bTracking = TRUE;
            m_nTrackState = state;
            m_bTrackPause = bPause;
        }
        resumeState = m_nTrackState;
        resumePause = m_bTrackPause;
        GoTo(sliderPos);
        // The drag goes on: playback resumes when the thumb is released.
        bResume = FALSE;
        break;
    case SB_TOP:
        m_pEngine->GoToStart();
        break;
    case SB_BOTTOM:
        m_pEngine->GoToEnd();
        break;
    default:
        // Other codes, such as the end of scrolling, do not resume playback either.
        return;
    }
    if (bResume && resumeState == CAVIThread::statePlaying && !resumePause)
        PostMessage(WM_COMMAND, ID_PLAY);
}

void CKolvapView::UpdateSliderPosition()
{
    // Left alone during a capture, and without a slider window. In both cases the shared position
    // is not updated.
    if (m_pEngine->GetState() == CAVIThread::stateCapturing || m_pSlider == NULL || m_pSlider->m_hWnd == NULL)
        return;
    const LONG position = m_pEngine->GetPosition();
    m_pSlider->SetPos(position);
    if (m_bSmartPlayback && m_pShared != NULL)
        std::atomic_ref<int32_t>(m_pShared->smartPlayer.position).store(position);
}

// Fits the slider to the current engine's length but keeps its position, unlike the reset to 0
// when a file is opened.
void CKolvapView::ResetSliderRange()
{
    if (m_pSlider == NULL || m_pSlider->m_hWnd == NULL)
        return;
    const LONG frames = m_pEngine->IsOpen() ? m_pEngine->GetFrameCount() : 0;
    m_pSlider->SetRange(0, frames > 0 ? frames - 1 : 0, TRUE);
    m_pSlider->SetPos(m_pEngine->GetPosition());
}

void CKolvapView::OnJobEnded()
{
    // A finished capture gets its whole length as the range: 300 frames give in 0 and out 299.
    if (m_bCaptureJob && m_pSlider != NULL && m_pSlider->m_hWnd != NULL) {
        const LONG frames = m_pEngine->GetFrameCount();
        m_nIn = 0;
        m_nOut = frames > 0 ? frames - 1 : 0;
        ShowInOut();
    }
    // Cleared last, after the points are set: StopAndWait goes on as soon as this is FALSE and the
    // job has ended.
    m_bJob = FALSE;
    m_bCaptureJob = FALSE;
}

// Shows the stored points without changing them; callers set m_nIn and m_nOut first.
void CKolvapView::ShowInOut()
{
    if (CMainFrame* pFrame = Frame()) {
        pFrame->SetInText(m_nIn);
        pFrame->SetOutText(m_nOut);
    }
    if (m_pSlider != NULL && m_pSlider->m_hWnd != NULL)
        m_pSlider->SetSelection(m_nIn, m_nOut);
}

// During a shuttle the button resets its step. Otherwise it tries to drag the file, and the base
// class gets the click only after the drag is over.
void CKolvapView::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_pEngine->IsShuttling())
        m_pEngine->ShuttleStep(0);
    else
        DragOpenFile();
    CView::OnLButtonDown(nFlags, point);
}

void CKolvapView::OnRButtonDown(UINT nFlags, CPoint point)
{
    // The result is not needed: the base class handles the click in any case, and m_bSuppressPopup
    // tells OnContextMenu whether to stay closed.
    DeckRightButton();
    CView::OnRButtonDown(nFlags, point);
}
