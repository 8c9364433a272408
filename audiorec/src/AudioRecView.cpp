#include "AudioRecView.h"

#include "AudioRecApp.h"
#include "AudioRecDoc.h"
#include "BoardSheet.h"
#include "LimitCaptureTimeDlg.h"
#include "MainFrm.h"
#include "StartupInterlock.h"
#include "resource.h"

#include <MediaUtil.h>
#include <kvtx32.h>

#include <algorithm>
#include <atomic>
#include <cstring>

IMPLEMENT_DYNCREATE(CAudioRecView, CView)

BEGIN_MESSAGE_MAP(CAudioRecView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_HSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_CONTEXTMENU()
    ON_BN_CLICKED(IDC_LEVEL_RESET, OnResetLevel)
    ON_COMMAND(ID_SEND_INOUT, OnSendInOut)
    ON_UPDATE_COMMAND_UI(ID_SEND_INOUT, OnUpdateSendInOut)
    ON_COMMAND(ID_START_CAPTURE, OnStartCapture)
    ON_UPDATE_COMMAND_UI(ID_START_CAPTURE, OnUpdateStartCapture)
    ON_COMMAND(ID_START_SYNC_CAPTURE, OnStartSyncCapture)
    ON_UPDATE_COMMAND_UI(ID_START_SYNC_CAPTURE, OnUpdateStartSyncCapture)
    ON_COMMAND(ID_STOP, OnStop)
    ON_UPDATE_COMMAND_UI(ID_STOP, OnUpdateNeedsWave)
    ON_COMMAND(ID_PLAY, OnPlay)
    ON_UPDATE_COMMAND_UI(ID_PLAY, OnUpdateNeedsWave)
    ON_COMMAND(ID_GO_START, OnGoStart)
    ON_COMMAND(ID_GO_END, OnGoEnd)
    ON_COMMAND(ID_PREV_FRAME, OnPrevFrame)
    ON_COMMAND(ID_NEXT_FRAME, OnNextFrame)
    ON_UPDATE_COMMAND_UI(ID_GO_START, OnUpdateTransport)
    ON_UPDATE_COMMAND_UI(ID_PREV_FRAME, OnUpdateTransport)
    ON_UPDATE_COMMAND_UI(ID_NEXT_FRAME, OnUpdateTransport)
    ON_UPDATE_COMMAND_UI(ID_GO_END, OnUpdateTransport)
    ON_COMMAND(ID_SET_IN, OnSetIn)
    ON_COMMAND(ID_SET_OUT, OnSetOut)
    ON_UPDATE_COMMAND_UI(ID_SET_IN, OnUpdateSetInOut)
    ON_UPDATE_COMMAND_UI(ID_SET_OUT, OnUpdateSetInOut)
    ON_COMMAND_RANGE(ID_INPUT_DV1, ID_INPUT_DV2, OnInput)
    ON_COMMAND_RANGE(ID_INPUT_1, ID_INPUT_2, OnInput)
    ON_UPDATE_COMMAND_UI(ID_INPUT_DV1, OnUpdateInput)
    ON_UPDATE_COMMAND_UI(ID_INPUT_DV2, OnUpdateInput)
    ON_UPDATE_COMMAND_UI(ID_INPUT_1, OnUpdateInput)
    ON_UPDATE_COMMAND_UI(ID_INPUT_2, OnUpdateInput)
    ON_COMMAND_RANGE(ID_FORMAT_48, ID_FORMAT_32, OnFormat)
    ON_UPDATE_COMMAND_UI(ID_FORMAT_48, OnUpdateFormat)
    ON_UPDATE_COMMAND_UI(ID_FORMAT_44, OnUpdateFormat)
    ON_UPDATE_COMMAND_UI(ID_FORMAT_32, OnUpdateFormat)
    ON_COMMAND(ID_REPEAT, OnRepeat)
    ON_UPDATE_COMMAND_UI(ID_REPEAT, OnUpdateRepeat)
    ON_COMMAND(ID_CAP34, OnCap34)
    ON_UPDATE_COMMAND_UI(ID_CAP34, OnUpdateCap34)
    ON_COMMAND(ID_LIMIT_TIME, OnLimitTime)
    ON_UPDATE_COMMAND_UI(ID_LIMIT_TIME, OnUpdateLimitTime)
    ON_COMMAND(ID_AUTO_NAMES, OnAutoNames)
    ON_UPDATE_COMMAND_UI(ID_AUTO_NAMES, OnUpdateAutoNames)
    ON_COMMAND(ID_CHECK_OVERWRITE, OnCheckOverwrite)
    ON_UPDATE_COMMAND_UI(ID_CHECK_OVERWRITE, OnUpdateCheckOverwrite)
    ON_COMMAND(ID_BOARD_PROPERTIES, OnBoardProperties)
    ON_UPDATE_COMMAND_UI(ID_BOARD_PROPERTIES, OnUpdateBoardProperties)
    ON_COMMAND(ID_REC_LEVEL, OnRecLevel)
    ON_COMMAND(ID_NEW_FILE_POST, OnNewFilePost)
    ON_COMMAND(ID_FILE_PROPERTIES, OnFileProperties)
    ON_UPDATE_COMMAND_UI(ID_FILE_PROPERTIES, OnUpdateFileProperties)
    ON_COMMAND(ID_FRAME_COUNTER, OnFrameCounter)
    ON_UPDATE_COMMAND_UI(ID_FRAME_COUNTER, OnUpdateFrameCounter)
    ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateNotRecording)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateNotRecording)
    ON_COMMAND_RANGE(ID_DECK_STOP, ID_DECK_SPEED_F10, OnDeckButton)
    ON_COMMAND_RANGE(ID_DECK_REC, ID_DECK_REC, OnDeckButton)
    ON_COMMAND_RANGE(ID_DECK_PLAY_PAUSE, ID_DECK_PLAY_PAUSE, OnDeckButton)
    ON_COMMAND(ID_SYNC_REC, OnSyncRec)
    ON_UPDATE_COMMAND_UI(ID_SYNC_REC, OnUpdateSyncRec)
    ON_COMMAND_RANGE(ID_JOG_BACK, ID_JOG_FORWARD, OnJog)
    ON_COMMAND(ID_SHUTTLE, OnShuttle)
    ON_COMMAND(ID_SHUTTLE_END, OnShuttleEnd)
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kTakeBackTimer = 2;
constexpr UINT_PTR kWheelTimer = 3;

uint32_t WindowWord(HWND hWnd)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hWnd));
}

template <typename T>
std::atomic_ref<T> Word(T& w)
{
    return std::atomic_ref<T>(w);
}

BOOL FileExists(const CString& path)
{
    return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

CAudioRecView::CAudioRecView()
{
    CWinApp* pApp = AfxGetApp();
    m_bPal = ::KvtGetAdjustment(1) == 1;
    m_nFps = m_bPal ? 25 : 30;
    m_nDeckProtocol = static_cast<WORD>(::KvtGetAdjustment(10));
    m_nInputChannel = static_cast<WORD>(pApp->GetProfileInt("Config", "InputAudio", 0));
    audiorec::ReadSamplingFormat(pApp->GetProfileInt("Config", "AnalogSamples", 48000),
                                 pApp->GetProfileInt("Config", "AnalogBits", 16), ::KvtGetAdjustment(8) != 0, &m_nRate,
                                 &m_nBits);
    m_bRepeat = pApp->GetProfileInt("Config", "Repeat", 0) != 0;
    m_bCap34 = pApp->GetProfileInt("Config", "EnableCap34", 0) != 0;
    m_bLimit = pApp->GetProfileInt("Config", "EnableCapEndFrame", 0) != 0;
    m_nLimitFrames = pApp->GetProfileInt("Config", "CaptureEndFrame", 5400);
    m_bAutoNames = pApp->GetProfileInt("Config", "CreateNewFileName", 0) != 0;
    m_strNewFileName = audiorec::NormaliseNewFileName(pApp->GetProfileString("Config", "NewFileName", "Clip0000.wav"));
    m_bDrawSmpte = pApp->GetProfileInt("Config", "DrawSMPTE", 1) != 0;
    m_bCheckOverwrite = pApp->GetProfileInt("Config", "ChkOverwrite", 1) != 0;

    m_Engine.OpenWave("");
    m_Engine.SetLoopPlay(m_bRepeat);
    m_Engine.SetChannelPair(m_bCap34);
    m_Engine.SetCaptureLimit(m_bLimit ? m_nLimitFrames : -1);
    m_Engine.SetShowTime(m_bDrawSmpte);

    // The board's common memory: this program is one more user of the board.
    m_pCommon = static_cast<CommonMemory*>(::KvtGetCommonMem());
    if (m_pCommon != NULL) {
        m_pShared = &m_pCommon->block;
        Word(m_pCommon->useCount).fetch_add(1);
    }
    m_pDvmill = static_cast<const BYTE*>(::GetDvmillAddress());
}

CAudioRecView::~CAudioRecView()
{
    Shutdown();
}

CAudioRecDoc* CAudioRecView::GetDocument() const
{
    return static_cast<CAudioRecDoc*>(m_pDocument);
}

CMainFrame* CAudioRecView::Frame() const
{
    return static_cast<CMainFrame*>(AfxGetMainWnd());
}

int CAudioRecView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    m_wndLevelSlider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_AUTOTICKS, CRect(164, 12, 312, 32), this,
                            IDC_REC_LEVEL_SLIDER);
    m_wndLevelSlider.SetRange(0, 200);
    m_wndLevelSlider.SetTicFreq(16);
    m_wndLevelSlider.SetLineSize(static_cast<UINT>(-1));
    m_wndLevelSlider.SetPageSize(0);
    m_wndLevelSlider.SetPos(100);
    m_wndReset.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(312, 14, 324, 26), this, IDC_LEVEL_RESET);
    return 0;
}

void CAudioRecView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(GetParentFrame())) {
        pFrame->m_pActiveView = this;
        pFrame->m_wndWavBar.m_pOwner = this;
        pFrame->m_wndDeckBar.m_pOwner = this;
    }
}

void CAudioRecView::OnDestroy()
{
    CMainFrame* pFrame = Frame();
    if (pFrame != NULL && ::GetCallbackWindowHandle() == pFrame->m_hWnd)
        ::SetCallbackWindowHandle(NULL);
    StopEngine();
    if (m_nTakeBackTimer != 0) {
        KillTimer(m_nTakeBackTimer);
        m_nTakeBackTimer = 0;
    }
    if (m_nWheelTimer != 0) {
        KillTimer(m_nWheelTimer);
        m_nWheelTimer = 0;
    }
    if (pFrame != NULL && pFrame->m_pActiveView == this)
        pFrame->m_pActiveView = NULL;
    CView::OnDestroy();
}

BOOL CAudioRecView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM && wParam == IDC_LEVEL_RESET) {
        CLevelResetButton::Draw(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult != NULL)
            *pResult = TRUE;
        return TRUE;
    }
    return CView::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CAudioRecView::PreTranslateMessage(MSG* pMsg)
{
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
        ((pMsg->wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0) || pMsg->wParam == VK_APPS)) {
        CPoint pt(5, 5);
        ClientToScreen(&pt);
        OnContextMenu(this, pt);
        return TRUE;
    }
    return CView::PreTranslateMessage(pMsg);
}

void CAudioRecView::RegisterCallback()
{
    if (CMainFrame* pFrame = Frame())
        ::SetCallbackWindowHandle(pFrame->m_hWnd);
}

// ---- the board ------------------------------------------------------------------------------

void CAudioRecView::TakeBoard()
{
    CMainFrame* pFrame = Frame();
    // 1.
    if (m_pCommon != NULL)
        Word(m_pCommon->boardReleased).store(0);
    m_bFirstPaintDone = TRUE;
    m_bBoardTaken = TRUE;
    // 2, 3.
    const DWORD state = ::KvtGetDriverState();
    if (state < 17 || state > 19) {
        ::KvtSetInputChannel(m_nInputChannel);
        SetAudioFormat(m_nRate, m_nBits, FALSE);
    }
    // 4.
    RegisterCallback();
    const LONG end = m_Engine.IsWaveOpen() ? std::max<LONG>(0, m_Engine.GetFrameCount() - 1) : 0;
    m_nIn = 0;
    m_nOut = static_cast<DWORD>(end);
    ResetSlider(end);
    // 5.
    CreateDrawingResources();
    // 6. The editor's request: the file it names, its in and out.
    if (theApp.m_bEditRequest && m_pShared != NULL) {
        const int index = Word(m_pShared->lastRequest).load();
        if (index >= 0 && index < sharedstate::kEditRequests) {
            EditRequest& r = m_pShared->requests[index];
            char name[sharedstate::kPathBytes + 1] = {0};
            std::memcpy(name, r.file, sharedstate::kPathBytes);
            name[sharedstate::kPathBytes] = '\0';
            AfxGetApp()->OpenDocumentFile(name);
            if (pFrame != NULL)
                Word(r.state).store(static_cast<int32_t>(WindowWord(pFrame->m_hWnd)));
            m_nIn = static_cast<DWORD>(Word(r.in).load());
            m_nOut = static_cast<DWORD>(Word(r.out).load());
            m_nRequestIndex = index;
            m_bRequestMode = TRUE;
            ShowSelection();
            const int frame = theApp.m_nRequestFrame;
            m_Engine.GoToFrame(frame == -1 ? static_cast<LONG>(m_nIn) : frame);
        }
    }
    // 7.
    CStartupInterlock::End(m_pShared);
}

void CAudioRecView::ReleaseHardware()
{
    if (m_pShared == NULL || Word(m_pShared->startingUp).load() != 0 || Word(m_pShared->busy).load() != 0)
        return;
    const int mode = m_Engine.GetMode();
    if ((m_Engine.IsJobRunning() && (mode == 1 || mode == 3)) || m_bRecording || m_Engine.GetRecordToTape() ||
        m_bReleased)
        return;
    CMainFrame* pFrame = Frame();
    if (pFrame != NULL && ::GetCallbackWindowHandle() == pFrame->m_hWnd)
        ::SetCallbackWindowHandle(NULL);
    if (m_nTakeBackTimer != 0) {
        KillTimer(m_nTakeBackTimer);
        m_nTakeBackTimer = 0;
    } else {
        m_bWasPlaying = HasBoardPlayback();
        StopEngine();
        if (m_bWasPlaying)
            m_Engine.GoToFrame(m_Engine.GetPosition());
        m_Engine.EndPlayback(FALSE, m_nInputChannel);
        m_bBoardTaken = FALSE;
        UpdateDisplay(FALSE);
    }
    m_nTakeBackTicks = 0;
    m_bReleased = TRUE;
    if (m_pCommon != NULL)
        Word(m_pCommon->boardReleased).store(1);
}

void CAudioRecView::ReacquireHardware()
{
    if (m_pShared == NULL || Word(m_pShared->startingUp).load() != 0 || Word(m_pShared->busy).load() != 0 ||
        m_nTakeBackTimer != 0)
        return;
    if (m_bReleased) {
        m_nTakeBackTimer = SetTimer(kTakeBackTimer, 100, NULL);
        m_bReleased = FALSE;
    } else {
        RegisterCallback();
    }
}

void CAudioRecView::ReshowPosition()
{
    m_Engine.GoToFrame(m_Engine.GetPosition());
}

void CAudioRecView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kWheelTimer) {
        DeckPortOfView port(this);
        m_WheelJog.Timer(port, m_nDeckProtocol != 0);
        if (!m_WheelJog.TimerRunning() && m_nWheelTimer != 0) {
            KillTimer(m_nWheelTimer);
            m_nWheelTimer = 0;
        }
        return;
    }
    if (nIDEvent != kTakeBackTimer) {
        CView::OnTimer(nIDEvent);
        return;
    }
    BOOL bDone = FALSE;
    if (m_nTakeBackTicks < 50) {
        ++m_nTakeBackTicks;
        const bool held = m_pCommon != NULL && Word(m_pCommon->useCount).load() > 1 &&
                          Word(m_pCommon->boardReleased).load() == 0;
        if (held)
            return;
        if (m_pCommon != NULL)
            Word(m_pCommon->boardReleased).store(0);
        if (m_bBoardTaken) {
            m_nDeckProtocol = static_cast<WORD>(::KvtGetAdjustment(10));
            RegisterCallback();
            bDone = TRUE;
        } else if (::KvtGetDriverState() != 0) {
            return;
        } else {
            m_bBoardTaken = TRUE;
            if (m_bWasPlaying) {
                m_Engine.GetPlaybackFrame();
                ReshowPosition();
            } else {
                ::KvtSetInputChannel(m_nInputChannel);
            }
            ::InvalidateRect(m_hWnd, NULL, FALSE);
            RegisterCallback();
            bDone = TRUE;
        }
    } else {
        // Five seconds without the board: take it anyway, and mark it taken.
        if (m_pCommon != NULL)
            Word(m_pCommon->boardReleased).store(0);
        const DWORD state = ::KvtGetDriverState();
        if (m_bWasPlaying)
            ReshowPosition();
        else if (state < 17 || state > 19)
            ::KvtSetInputChannel(m_nInputChannel);
        m_bBoardTaken = TRUE;
        ::InvalidateRect(m_hWnd, NULL, FALSE);
        m_nDeckProtocol = static_cast<WORD>(::KvtGetAdjustment(10));
        if (::GetCallbackWindowHandle() == NULL)
            RegisterCallback();
        bDone = TRUE;
    }
    if (bDone) {
        KillTimer(m_nTakeBackTimer);
        m_nTakeBackTimer = 0;
        if (m_nRate == 44100 && ::KvtGetAdjustment(8) == 0)
            m_nRate = 48000;
        SetAudioFormat(m_nRate, m_nBits, FALSE);
    }
}

void CAudioRecView::Shutdown()
{
    if (!theApp.m_bBoardOpen || m_bShutDown)
        return;
    m_bShutDown = TRUE;
    CMainFrame* pFrame = Frame();
    if (pFrame != NULL && ::GetCallbackWindowHandle() == pFrame->m_hWnd)
        ::SetCallbackWindowHandle(NULL);
    if (m_Engine.GetState() != 0)
        StopEngine();
    m_Engine.EndPlayback(TRUE, m_nInputChannel);
    m_bBoardTaken = FALSE;
    FreeDrawingResources();
    ReturnEditRequest();
    if (m_pCommon != NULL) {
        Word(m_pCommon->boardReleased).store(1);
        // One step down, never below zero.
        auto users = Word(m_pCommon->useCount);
        int32_t n = users.load();
        while (n > 0 && !users.compare_exchange_weak(n, n - 1)) {
        }
    }
}

void CAudioRecView::ReturnEditRequest()
{
    if (!m_bRequestMode)
        return;
    m_bRequestMode = FALSE;
    if (m_pShared != NULL)
        Word(m_pShared->requests[m_nRequestIndex].state).store(0);
}

void CAudioRecView::OnEditInOutChanged()
{
    if (!m_bRequestMode || m_pShared == NULL)
        return;
    const EditRequest& r = m_pShared->requests[m_nRequestIndex];
    m_nIn = static_cast<DWORD>(r.in);
    m_nOut = static_cast<DWORD>(r.out);
    ShowSelection();
    UpdateDisplay(FALSE);
}

void CAudioRecView::OnSendInOut()
{
    CMainFrame* pFrame = Frame();
    if (m_pShared == NULL || pFrame == NULL || Word(m_pShared->editorWindow).load() == 0 || !HasBoardPlayback() ||
        m_nOut < m_nIn)
        return;
    HWND hTarget = NULL;
    const uint32_t self = WindowWord(pFrame->m_hWnd);
    EditRequest& r = m_pShared->requests[m_nRequestIndex];
    if (m_bRequestMode && static_cast<uint32_t>(Word(r.state).load()) == self) {
        Word(r.in).store(static_cast<int32_t>(m_nIn));
        Word(r.out).store(static_cast<int32_t>(m_nOut));
        Word(r.done).store(1);
        hTarget = reinterpret_cast<HWND>(static_cast<uintptr_t>(Word(r.owner).load()));
    } else {
        // A loose clip: only a path that fits the field with its terminator.
        const CString& path = GetDocument()->GetPathName();
        if (path.GetLength() >= static_cast<int>(sharedstate::kPathBytes)) {
            AfxMessageBox("The file's path is too long to be sent to the editor.", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        std::memset(m_pShared->returnedPath, 0, sizeof m_pShared->returnedPath);
        std::memcpy(m_pShared->returnedPath, static_cast<LPCTSTR>(path), static_cast<size_t>(path.GetLength()));
        Word(m_pShared->returnedIn).store(static_cast<int32_t>(m_nIn));
        Word(m_pShared->returnedOut).store(static_cast<int32_t>(m_nOut));
        Word(m_pShared->returnedSender).store(self);
        hTarget = reinterpret_cast<HWND>(static_cast<uintptr_t>(Word(m_pShared->editorWindow).load()));
    }
    ReleaseHardware();
    ::PostMessage(hTarget, WM_COMMAND, ID_EDIT_INOUT_CHANGED, 0);
    ::SetForegroundWindow(hTarget);
}

void CAudioRecView::OnUpdateSendInOut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pShared != NULL && m_pShared->editorWindow != 0 && HasBoardPlayback() && m_nOut >= m_nIn);
}

// ---- files and jobs -------------------------------------------------------------------------

int CAudioRecView::GetEngineState() const
{
    int state = m_Engine.GetState();
    if (state == 0 && m_Engine.IsJobRunning())
        return -1;
    return state;
}

void CAudioRecView::WaitPumping(DWORD dwMilliseconds)
{
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_MOUSEWHEEL)
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        if (::GetTickCount() - start >= dwMilliseconds)
            break;
        ::Sleep(1);
    } while (true);
}

void CAudioRecView::StopEngine()
{
    if (!m_Engine.IsJobRunning() && !m_bJobRunning)
        return;
    if (m_Engine.GetState() != 0 || m_Engine.IsJobRunning()) {
        m_Engine.RequestAbort();
        // A close that comes while the job stops waits for the stop: run now, it would take this
        // view away under the wait.
        HWND hCloseAfter = NULL;
        // The job's completion message clears the job-running flag.
        while (m_Engine.IsJobRunning() || m_bJobRunning) {
            MSG msg;
            if (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_MOUSEWHEEL)
                    continue;
                if (msg.message == WM_CLOSE) {
                    hCloseAfter = msg.hwnd;
                    continue;
                }
                if (msg.message == WM_QUIT) {
                    ::PostQuitMessage(static_cast<int>(msg.wParam));
                    break;
                }
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            } else if (!m_Engine.IsJobRunning() && m_bJobRunning) {
                // The job ended before its owner window existed to hear it.
                if (!::IsWindow(m_hWnd))
                    break;
                ::Sleep(1);
            } else {
                ::Sleep(1);
            }
        }
        if (hCloseAfter != NULL)
            ::PostMessage(hCloseAfter, WM_CLOSE, 0, 0);
    }
    if (CMainFrame* pFrame = Frame())
        pFrame->SetPlayButtonState(FALSE);
}

void CAudioRecView::OnStop()
{
    StopEngine();
    m_Engine.EndPlayback(TRUE, m_nInputChannel);
}

void CAudioRecView::OnUpdateNeedsWave(CCmdUI* pCmdUI)
{
    // While recording the engine holds the new file open for writing, not as a WAVE to play:
    // stop and pause stay within reach.
    pCmdUI->Enable(m_Engine.IsWaveOpen() || m_bJobRunning);
}

void CAudioRecView::ResetSlider(LONG nEnd)
{
    CMainFrame* pFrame = Frame();
    CSliderCtrl* pSlider = pFrame != NULL ? pFrame->PositionSlider() : NULL;
    if (pSlider == NULL)
        return;
    pSlider->SetSelection(0, 0);
    pSlider->SetRange(0, std::max<LONG>(0, nEnd), TRUE);
    pSlider->SetPos(0);
    pSlider->SetSelection(0, std::max<LONG>(0, nEnd));
    ::InvalidateRect(pSlider->m_hWnd, NULL, TRUE);
}

void CAudioRecView::ShowSelection()
{
    CMainFrame* pFrame = Frame();
    CSliderCtrl* pSlider = pFrame != NULL ? pFrame->PositionSlider() : NULL;
    if (pSlider == NULL)
        return;
    if (m_nIn < m_nOut)
        pSlider->SetSelection(static_cast<int>(m_nIn), static_cast<int>(m_nOut));
    else
        pSlider->SetSelection(0, 0);
    ::InvalidateRect(pSlider->m_hWnd, NULL, TRUE);
}

BOOL CAudioRecView::OpenAudioFile()
{
    // 1.
    if (m_bRecording || m_Engine.GetState() == 1 || m_Engine.GetState() == 3)
        return FALSE;
    // 2.
    m_bReadOnly = FALSE;
    const int state = m_Engine.GetState();
    const int playback = m_Engine.GetPlaybackState();
    const BOOL paused = m_Engine.GetPause();
    // 3, 4.
    StopEngine();
    ReturnEditRequest();
    CAudioRecDoc* pDoc = GetDocument();
    const CString path = pDoc != NULL ? pDoc->GetPathName() : CString();
    const BOOL opened = m_Engine.OpenWave(path);
    // 5.
    if (m_bFirstPaintDone) {
        LONG end = m_Engine.IsWaveOpen() ? m_Engine.GetFrameCount() - 1 : 0;
        m_nIn = 0;
        m_nOut = static_cast<DWORD>(std::max<LONG>(0, end));
        ResetSlider(end);
    }
    // 6.
    if (opened && !path.IsEmpty() && state == 2 && playback == 1 && !paused)
        PostMessage(WM_COMMAND, ID_PLAY);
    else if (m_nTakeBackTimer != 0)
        m_bWasPlaying = TRUE;
    else if (m_Engine.IsWaveOpen())
        m_Engine.GoToStart();
    UpdateDisplay(TRUE);
    return opened;
}

void CAudioRecView::SetAudioFormat(int nRate, int nBits, BOOL bStopFirst)
{
    const int mode = m_Engine.GetMode();
    if (m_Engine.IsJobRunning() && (mode == 1 || mode == 3))
        return;
    if (bStopFirst)
        OnStop();
    ::KvtSetSamplingRate(static_cast<DWORD>(nRate));
    ::KvtSetSamplingBits(static_cast<DWORD>(nBits));
    m_nRate = nRate;
    m_nBits = nBits;
    CWinApp* pApp = AfxGetApp();
    pApp->WriteProfileInt("Config", "AnalogSamples", nRate);
    pApp->WriteProfileInt("Config", "AnalogBits", nBits);
}

BOOL CAudioRecView::NextFreeFileName(CString& strPath)
{
    CString candidate = strPath;
    for (long i = 0; i < 100000000L; ++i) {
        MakeNewFileName(candidate);
        if (!FileExists(candidate)) {
            strPath = candidate;
            GetDocument()->SetPathName(candidate);
            OpenAudioFile();
            UpdateDisplay(TRUE);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CAudioRecView::ChooseRecordingFile(CString& strPath)
{
    CAudioRecDoc* pDoc = GetDocument();
    strPath = pDoc->GetPathName();
    if (strPath.IsEmpty()) {
        if (m_bAutoNames) {
            char cur[MAX_PATH] = {0};
            ::GetCurrentDirectory(sizeof cur, cur);
            CString folder = audiorec::AutoNameFolder(pDoc->m_strLastFolder, cur, [](const CString& dir) {
                DWORD a = ::GetFileAttributes(dir);
                return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
            });
            strPath = folder + m_strNewFileName;
            if (!NextFreeFileName(strPath))
                return FALSE;
        } else {
            if (pDoc->ChooseFile(2) != 1)
                return FALSE;
            strPath = pDoc->GetPathName();
            if (strPath.IsEmpty())
                return FALSE;
            UpdateDisplay(TRUE);
        }
    } else if (m_bAutoNames && FileExists(strPath)) {
        if (!NextFreeFileName(strPath))
            return FALSE;
    }
    if (m_bCheckOverwrite && FileExists(strPath)) {
        CString format, text;
        format.LoadString(IDS_OVERWRITE);
        AfxFormatString1(text, IDS_OVERWRITE, strPath);
        if (AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return FALSE;
    }
    return TRUE;
}

void CAudioRecView::StartRecording(BOOL bSync)
{
    // 1.
    if (bSync) {
        if (m_bReadOnly || m_Engine.IsShuttling())
            return;
    } else if (m_nTakeBackTimer != 0 || m_bReadOnly || m_Engine.IsShuttling()) {
        return;
    }
    const BOOL bShift = ::GetKeyState(VK_SHIFT) < 0;
    // 2.
    CString path;
    if (!ChooseRecordingFile(path))
        return;
    // 3.
    OnStop();
    m_Engine.SetCaptureWave(FALSE);
    int mode = 1;
    if (bSync) {
        mode = 17;
    } else {
        // 4. From a tape paused in playback the recording follows the tape.
        if (!HasBoardPlayback() && DeckStatusValid() && (DeckMode() == 10 || DeckMode() == 14)) {
            DWORD track = 0;
            std::memcpy(&track, m_pDvmill + 584, sizeof track);
            LONG frame = m_Engine.GetTapeFrame(track);
            if (frame == -1)
                frame = GetDeckTimecodeFrame(TRUE);
            if (frame != -1) {
                m_Engine.SetBatchLists({frame}, {-2});
                mode = 3;
            }
        }
        // 5.
        if (bShift)
            m_Engine.SetStartPaused();
    }
    // 6.
    CMainFrame* pFrame = Frame();
    if (!m_Engine.StartJob(mode, path, 0, pFrame != NULL ? pFrame->m_hWnd : NULL))
        return;
    m_nIn = m_nOut = 0;
    if (pFrame != NULL) {
        if (CSliderCtrl* pSlider = pFrame->PositionSlider()) {
            pSlider->SetSelection(0, 0);
            pSlider->SetPos(0);
            pSlider->SetRange(0, 0, TRUE);
        }
    }
    m_bJobRunning = TRUE;
    m_bRecording = TRUE;
    if (!bSync && pFrame != NULL) {
        pFrame->SetPlayButtonState(TRUE);
        RegisterCallback();
    }
    UpdateDisplay(TRUE);
}

void CAudioRecView::OnStartCapture()
{
    StartRecording(FALSE);
}

void CAudioRecView::OnStartSyncCapture()
{
    StartRecording(TRUE);
}

void CAudioRecView::OnUpdateStartCapture(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nTakeBackTimer == 0 && !m_bReadOnly && m_Engine.GetState() == 0 && !m_Engine.IsJobRunning() &&
                   !m_bRequestMode && !m_Engine.IsShuttling() && !HasBoardPlayback());
}

void CAudioRecView::OnUpdateStartSyncCapture(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bReadOnly && m_Engine.GetState() == 0 && !m_Engine.IsJobRunning() && !m_bRequestMode &&
                   !m_Engine.IsShuttling() && !HasBoardPlayback());
}

void CAudioRecView::OnJobEnded()
{
    CMainFrame* pFrame = Frame();
    CSliderCtrl* pSlider = pFrame != NULL ? pFrame->PositionSlider() : NULL;
    if (m_bRecording && pSlider != NULL) {
        LONG end = m_Engine.IsWaveOpen() ? std::max<LONG>(0, m_Engine.GetFrameCount() - 1) : 0;
        m_nIn = 0;
        m_nOut = static_cast<DWORD>(end);
        pSlider->SetSelection(0, 0);
        pSlider->SetRange(0, end, TRUE);
        pSlider->SetPos(0);
        pSlider->SetSelection(0, end);
    }
    m_bJobRunning = FALSE;
    m_bRecording = FALSE;
    UpdateDisplay(TRUE);
}

void CAudioRecView::ResetPositionRange()
{
    CMainFrame* pFrame = Frame();
    CSliderCtrl* pSlider = pFrame != NULL ? pFrame->PositionSlider() : NULL;
    if (pSlider == NULL)
        return;
    pSlider->SetRange(0, m_Engine.IsWaveOpen() ? std::max<LONG>(0, m_Engine.GetFrameCount() - 1) : 0, TRUE);
    pSlider->SetPos(m_Engine.GetPosition());
}

void CAudioRecView::UpdatePositionSlider()
{
    if (m_bRecording || m_Engine.GetState() == 1 || m_Engine.GetState() == 3)
        return;
    CMainFrame* pFrame = Frame();
    if (CSliderCtrl* pSlider = pFrame != NULL ? pFrame->PositionSlider() : NULL)
        pSlider->SetPos(m_Engine.GetPosition());
}

// ---- inputs, formats and settings -------------------------------------------------------------

void CAudioRecView::OnInput(UINT nID)
{
    m_nInputChannel = static_cast<WORD>(nID == ID_INPUT_1 ? 0 : nID == ID_INPUT_2 ? 1 : nID == ID_INPUT_DV1 ? 16 : 17);
    OnStop();
    ::KvtSetInputChannel(m_nInputChannel);
    AfxGetApp()->WriteProfileInt("Config", "InputAudio", m_nInputChannel);
    UpdateDisplay(TRUE);
}

void CAudioRecView::OnUpdateInput(CCmdUI* pCmdUI)
{
    const DWORD state = ::KvtGetDriverState();
    pCmdUI->Enable(!m_Engine.GetRecordToTape() && state != 1 && state != 2 && state != 3);
    const UINT id = pCmdUI->m_nID;
    const WORD channel = static_cast<WORD>(id == ID_INPUT_1 ? 0 : id == ID_INPUT_2 ? 1 : id == ID_INPUT_DV1 ? 16 : 17);
    const BOOL live = m_bBoardTaken ? !HasBoardPlayback() : !m_bWasPlaying;
    pCmdUI->SetCheck(channel == m_nInputChannel && live);
}

void CAudioRecView::OnFormat(UINT nID)
{
    if (nID == ID_FORMAT_48)
        SetAudioFormat(48000, 16, TRUE);
    else if (nID == ID_FORMAT_44)
        SetAudioFormat(44100, 16, TRUE);
    else if (nID == ID_FORMAT_32)
        SetAudioFormat(32000, 12, TRUE);
    UpdateDisplay(TRUE);
}

void CAudioRecView::OnUpdateFormat(CCmdUI* pCmdUI)
{
    BOOL enable = !m_bRecording;
    if (pCmdUI->m_nID == ID_FORMAT_44)
        enable = enable && ::KvtGetAdjustment(8) != 0;
    pCmdUI->Enable(enable);
    const UINT id = pCmdUI->m_nID;
    pCmdUI->SetCheck((id == ID_FORMAT_48 && m_nRate == 48000) || (id == ID_FORMAT_44 && m_nRate == 44100) ||
                     (id == ID_FORMAT_32 && m_nRate == 32000 && m_nBits == 12));
}

void CAudioRecView::OnRepeat()
{
    m_bRepeat = !m_bRepeat;
    m_Engine.SetLoopPlay(m_bRepeat);
    AfxGetApp()->WriteProfileInt("Config", "Repeat", m_bRepeat);
}

void CAudioRecView::OnUpdateRepeat(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bRepeat);
}

void CAudioRecView::OnCap34()
{
    m_bCap34 = !m_bCap34;
    m_Engine.SetChannelPair(m_bCap34);
    AfxGetApp()->WriteProfileInt("Config", "EnableCap34", m_bCap34);
}

void CAudioRecView::OnUpdateCap34(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bRecording);
    pCmdUI->SetCheck(m_bCap34);
}

void CAudioRecView::OnLimitTime()
{
    CLimitCaptureTimeDlg dlg(this);
    dlg.m_bEnable = m_bLimit;
    dlg.m_nFrames = m_nLimitFrames;
    if (dlg.DoModal() != IDOK)
        return;
    m_bLimit = dlg.m_bEnable;
    m_nLimitFrames = dlg.m_nFrames;
    CWinApp* pApp = AfxGetApp();
    pApp->WriteProfileInt("Config", "EnableCapEndFrame", m_bLimit);
    pApp->WriteProfileInt("Config", "CaptureEndFrame", m_nLimitFrames);
    m_Engine.SetCaptureLimit(m_bLimit ? m_nLimitFrames : -1);
}

void CAudioRecView::OnUpdateLimitTime(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bLimit);
}

void CAudioRecView::OnAutoNames()
{
    m_bAutoNames = !m_bAutoNames;
    AfxGetApp()->WriteProfileInt("Config", "CreateNewFileName", m_bAutoNames);
    UpdateDisplay(TRUE);
}

void CAudioRecView::OnUpdateAutoNames(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bAutoNames);
}

void CAudioRecView::OnCheckOverwrite()
{
    m_bCheckOverwrite = !m_bCheckOverwrite;
    AfxGetApp()->WriteProfileInt("Config", "ChkOverwrite", m_bCheckOverwrite);
}

void CAudioRecView::OnUpdateCheckOverwrite(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bCheckOverwrite);
}

void CAudioRecView::OnBoardProperties()
{
    OnStop();
    m_bSuppressDrawing = TRUE;
    CMainFrame* pFrame = Frame();
    RunBoardSheet(pFrame != NULL ? pFrame->m_hWnd : NULL);
    ::KvtSetInputChannel(m_nInputChannel);
    m_nDeckProtocol = static_cast<WORD>(::KvtGetAdjustment(10));
    if (m_nRate == 44100 && ::KvtGetAdjustment(8) == 0)
        m_nRate = 48000;
    SetAudioFormat(m_nRate, m_nBits, FALSE);
    m_bSuppressDrawing = FALSE;
    UpdateDisplay(TRUE);
}

void CAudioRecView::OnUpdateBoardProperties(CCmdUI* pCmdUI)
{
    const DWORD state = ::KvtGetDriverState();
    pCmdUI->Enable(!m_Engine.GetRecordToTape() && state != 1 && state != 2 && state != 3);
}

void CAudioRecView::OnUpdateNotRecording(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bRecording);
}

void CAudioRecView::OnNewFilePost()
{
    if (CMainFrame* pFrame = Frame())
        pFrame->PostMessage(WM_COMMAND, ID_FILE_NEW);
}

// ---- record level -----------------------------------------------------------------------------

void CAudioRecView::SetRecordLevel(int nLevel)
{
    m_nRecordLevel = std::clamp(nLevel, 0, 200);
    m_Engine.SetRecordLevel(m_nRecordLevel);
}

void CAudioRecView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (pScrollBar != NULL && m_wndLevelSlider.m_hWnd != NULL && pScrollBar->m_hWnd == m_wndLevelSlider.m_hWnd) {
        switch (nSBCode) {
        case 0: SetRecordLevel(m_nRecordLevel + 1); break;
        case 1: SetRecordLevel(m_nRecordLevel - 1); break;
        case 4:
        case 5: SetRecordLevel(m_wndLevelSlider.GetPos()); break;
        case 6: SetRecordLevel(0); break;
        case 7: SetRecordLevel(200); break;
        default: break;
        }
        if (nSBCode == 0 || nSBCode == 1 || nSBCode == 6 || nSBCode == 7)
            m_wndLevelSlider.SetPos(m_nRecordLevel);
        DrawLevelText();
    }
    CView::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CAudioRecView::OnResetLevel()
{
    SetRecordLevel(100);
    m_wndLevelSlider.SetPos(100);
    DrawLevelText();
}

void CAudioRecView::OnRecLevel()
{
    CRecLevelDlg dlg(this);
    dlg.SetLevel(m_nRecordLevel);
    if (dlg.DoModal() != IDOK)
        return;
    SetRecordLevel(dlg.GetLevel());
    m_wndLevelSlider.SetPos(m_nRecordLevel);
    DrawLevelText();
}
