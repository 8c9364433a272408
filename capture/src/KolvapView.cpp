/*
 * Shows the video, live through a hardware overlay or as a still bitmap, and shares the capture
 * board with other programs through common memory. The first paint does the start-up: it opens the
 * overlay, registers the board's callback window and carries out the start mode. ReleaseHardware
 * hands the board over and leaves a still in the window; ReacquireHardware starts a timer whose
 * ticks in OnTimer take the board back. Shutdown ends the jobs before the overlay and the still
 * go. Counters and flags in common memory are accessed through atomic_ref, since other processes
 * change them at the same time.
 */
#include "KolvapView.h"

#include "DeckOps.h"
#include "InfoBand.h"

#include "KolvapApp.h"
#include "KolvapDoc.h"
#include "MainFrm.h"
#include "StartupInterlock.h"
#include "VideoParts.h"
#include "resource.h"

#include <win32/drawdib.h>
#include <kvtx32.h>
#include <kvtxdd.h>

#include <atomic>
#include <vector>

// ON_COMMAND handlers get no command id, so a single command such as ID_INPUT_1 is mapped as a
// range from itself to itself when its handler needs nID. The wider ranges depend on the order of
// the ids in resource.h.
IMPLEMENT_DYNCREATE(CKolvapView, CView)

BEGIN_MESSAGE_MAP(CKolvapView, CView)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_TIMER()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_COMMAND(ID_START_OVERLAY, OnStartOverlay)
    ON_COMMAND(ID_STOP_OVERLAY, OnStopOverlay)
    ON_COMMAND(ID_FREEZE_FRAME, OnFreezeFrame)
    ON_COMMAND(ID_CAPTURE_VIDEO, OnCaptureVideo)
    ON_COMMAND_RANGE(ID_INPUT_1, ID_INPUT_1, OnInput)
    ON_COMMAND_RANGE(ID_INPUT_2, ID_INPUT_DV1, OnInput)
    ON_COMMAND_RANGE(ID_INPUT_DV2, ID_INPUT_DV2, OnInput)
    ON_COMMAND(ID_CAPTURE_34, OnCapture34)
    ON_UPDATE_COMMAND_UI(ID_CAPTURE_34, OnUpdateCapture34)
    ON_COMMAND(ID_RELEASE_OVERLAY, OnReleaseOverlay)
    ON_UPDATE_COMMAND_UI(ID_RELEASE_OVERLAY, OnUpdateReleaseOverlay)
    ON_COMMAND(ID_INFO_DISPLAY, OnInfoDisplay)
    ON_COMMAND(ID_NO_AUDIO_TRACK, OnNoAudioTrack)
    ON_UPDATE_COMMAND_UI(ID_NO_AUDIO_TRACK, OnUpdateNoAudioTrack)
    ON_COMMAND_RANGE(ID_REPEAT_PLAYBACK, ID_REPEAT_PLAYBACK, OnSettingToggle)
    ON_COMMAND_RANGE(ID_SYNC_CAMCODER, ID_NEW_FILE_NAMES, OnSettingToggle)
    ON_COMMAND_RANGE(ID_SQUARE_PIXEL, ID_SQUARE_PIXEL, OnSettingToggle)
    ON_COMMAND_RANGE(ID_CONFIRM_OVERWRITE, ID_CONFIRM_OVERWRITE, OnSettingToggle)
    ON_COMMAND_RANGE(ID_REFERENCE_CAPTURE, ID_REFERENCE_CAPTURE, OnSettingToggle)
    ON_UPDATE_COMMAND_UI(ID_REPEAT_PLAYBACK, OnUpdateSettingToggle)
    ON_UPDATE_COMMAND_UI(ID_SYNC_CAMCODER, OnUpdateSettingToggle)
    ON_UPDATE_COMMAND_UI(ID_NEW_FILE_NAMES, OnUpdateSettingToggle)
    ON_UPDATE_COMMAND_UI(ID_SQUARE_PIXEL, OnUpdateSettingToggle)
    ON_UPDATE_COMMAND_UI(ID_CONFIRM_OVERWRITE, OnUpdateSettingToggle)
    ON_UPDATE_COMMAND_UI(ID_REFERENCE_CAPTURE, OnUpdateSettingToggle)
    ON_COMMAND(ID_LIMIT_CAPTURE_TIME, OnLimitCaptureTime)
    ON_UPDATE_COMMAND_UI(ID_LIMIT_CAPTURE_TIME, OnUpdateLimitCaptureTime)
    ON_COMMAND_RANGE(ID_SAMPLING_48, ID_SAMPLING_32, OnSampling)
    ON_UPDATE_COMMAND_UI(ID_SAMPLING_48, OnUpdateSampling)
    ON_UPDATE_COMMAND_UI(ID_SAMPLING_44, OnUpdateSampling)
    ON_UPDATE_COMMAND_UI(ID_SAMPLING_32, OnUpdateSampling)
    ON_COMMAND(ID_BOARD_PROPERTIES, OnBoardProperties)
    ON_UPDATE_COMMAND_UI(ID_BOARD_PROPERTIES, OnUpdateBoardSettings)
    ON_UPDATE_COMMAND_UI(ID_INPUT_1, OnUpdateInput)
    ON_UPDATE_COMMAND_UI(ID_INPUT_2, OnUpdateInput)
    ON_UPDATE_COMMAND_UI(ID_INPUT_DV1, OnUpdateInput)
    ON_UPDATE_COMMAND_UI(ID_INPUT_DV2, OnUpdateInput)
    ON_COMMAND_RANGE(ID_PAUSE_FIELD_BOTH, ID_PAUSE_FIELD_SECOND, OnPauseField)
    ON_COMMAND(ID_FILE_PROPERTY, OnFileProperty)
    ON_UPDATE_COMMAND_UI(ID_FILE_PROPERTY, OnUpdateFileProperty)
    ON_COMMAND(ID_FIRST_FRAME, OnFirstFrame)
    ON_COMMAND(ID_LAST_FRAME, OnLastFrame)
    ON_COMMAND(ID_WRITE_RAW_FRAMES, OnWriteRawFrames)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_COMMAND(ID_PREV_INDEX, OnPrevIndex)
    ON_COMMAND(ID_NEXT_INDEX, OnNextIndex)
    ON_UPDATE_COMMAND_UI(ID_PREV_INDEX, OnUpdateIndexSearch)
    ON_UPDATE_COMMAND_UI(ID_NEXT_INDEX, OnUpdateIndexSearch)
    ON_COMMAND(ID_START_CAPTURE, OnCapture)
    ON_COMMAND(ID_PLAY, OnPlay)
    ON_COMMAND(ID_STOP, OnStop)
    ON_COMMAND(ID_PREV_FRAME, OnPrevFrame)
    ON_COMMAND(ID_NEXT_FRAME, OnNextFrame)
    ON_COMMAND(ID_TOP_FRAME, OnTopFrame)
    ON_COMMAND(ID_END_FRAME, OnEndFrame)
    ON_COMMAND(ID_BACK_SECOND, OnBackSecond)
    ON_COMMAND(ID_FORWARD_SECOND, OnForwardSecond)
    ON_COMMAND(ID_SAVE_STILL, OnSaveStill)
    ON_COMMAND_RANGE(ID_DECK_STOP, ID_DECK_X1, OnDeckTransport)
    ON_COMMAND_RANGE(ID_DECK_RECORD, ID_DECK_RECORD, OnDeckTransport)
    ON_COMMAND_RANGE(ID_DECK_KEY_BACK, ID_DECK_KEY_FORWARD, OnDeckKey)
    ON_COMMAND(ID_DECK_SHUTTLE, OnShuttleOrJog)
    ON_COMMAND(ID_DECK_END_STEPPING, OnEndStepping)
    ON_COMMAND(ID_DECK_PLAY_PAUSE, OnDeckPlayPause)
    ON_COMMAND(ID_TAPE_END_SEARCH, OnTapeEndSearch)
    ON_UPDATE_COMMAND_UI(ID_TAPE_END_SEARCH, OnUpdateTapeEndSearch)
    ON_COMMAND(ID_SYNC_REC, OnSyncRec)
    ON_UPDATE_COMMAND_UI(ID_SYNC_REC, OnUpdateSyncRec)
    ON_COMMAND(ID_MULTI_AVI, OnMultiAviPlayback)
    ON_UPDATE_COMMAND_UI(ID_MULTI_AVI, OnUpdateMultiAviPlayback)
    ON_COMMAND(ID_BATCH_CAPTURE, OnBatchCapture)
    ON_UPDATE_COMMAND_UI(ID_BATCH_CAPTURE, OnUpdateBatchCapture)
    ON_COMMAND(ID_SET_IN_POINT, OnSetInPoint)
    ON_UPDATE_COMMAND_UI(ID_SET_IN_POINT, OnUpdateSetPoint)
    ON_COMMAND(ID_SET_OUT_POINT, OnSetOutPoint)
    ON_UPDATE_COMMAND_UI(ID_SET_OUT_POINT, OnUpdateSetPoint)
    ON_COMMAND(ID_SEND_INOUT, OnSendInOut)
    ON_UPDATE_COMMAND_UI(ID_SEND_INOUT, OnUpdateSendInOut)
    ON_COMMAND(ID_OPEN_EDITOR, OnOpenEditor)
    ON_UPDATE_COMMAND_UI(ID_OPEN_EDITOR, OnUpdateOpenEditor)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kReacquireTimer = 2;
constexpr UINT_PTR kStepTimer = 3;

HDRAWDIB g_hDrawDib = NULL;

CMainFrame* Frame()
{
    return static_cast<CMainFrame*>(AfxGetMainWnd());
}

}  // namespace

CKolvapView::CKolvapView()
{
    CWinApp* pApp = AfxGetApp();
    m_KeyColor = static_cast<COLORREF>(pApp->GetProfileInt("Config", "KeyColor", 0));
    m_nReleaseOverlay = pApp->GetProfileInt("Config", "ReleaseOverlay", 1);
    m_nRepeat = pApp->GetProfileInt("Config", "Repeat", 0);
    m_nSamplingRate = pApp->GetProfileInt("Config", "SamplingRate", 48000);
    // 44100 is kept only if adjustment 8 is non-zero; FinishReacquire repeats this test.
    if (m_nSamplingRate == 44100 && ::KvtGetAdjustment(8) == 0)
        m_nSamplingRate = 48000;
    m_nSamplingBits = pApp->GetProfileInt("Config", "SamplingBits", 16);
    m_nSquarePixel = pApp->GetProfileInt("Config", "SquarePixel", 0);
    m_nDrwDVstatus = pApp->GetProfileInt("Config", "DrwDVstatus", 0);
    m_nInputChannel = pApp->GetProfileInt("Config", "InputChannel", 0);
    m_nSyncCamcoder = pApp->GetProfileInt("Config", "SyncCamcoder", 0);
    m_nCreateNewFileName = pApp->GetProfileInt("Config", "CreateNewFileName", 0);
    m_strNewFileName = pApp->GetProfileString("Config", "NewFileName", "Clip0000.avi");
    // Guarantees an .avi ending with at least one character before it: "Clip" becomes "Clip.avi",
    // "a.AVI" stays, and a bare ".avi" becomes ".avi.avi".
    if (!(m_strNewFileName.GetLength() > 4 && m_strNewFileName.Right(4).CompareNoCase(".avi") == 0))
        m_strNewFileName += ".avi";
    m_nEnableCapEndFrame = pApp->GetProfileInt("Config", "EnableCapEndFrame", 0);
    m_nCaptureEndFrame = pApp->GetProfileInt("Config", "CaptureEndFrame", 1800);
    m_nChkOverwrite = pApp->GetProfileInt("Config", "ChkOverwrite", 1);
    m_nSeparateCapture = pApp->GetProfileInt("Config", "SeparateCapture", 0);

    m_Engine.OpenAvi("", FALSE);
    m_Engine.SetLoopPlay(m_nRepeat);
    m_Engine.SetCaptureLimit(m_nEnableCapEndFrame ? m_nCaptureEndFrame : -1);

    // PAL gives 25 frames of 576 lines and 144000 bytes, the other standard 30 frames of 480 lines
    // and 120000 bytes, the sizes of one DV frame. The buffers for frames and stills are sized
    // from these fields.
    m_bPal = ::KvtGetAdjustment(1) == 1;
    m_nFramesPerSecond = m_bPal ? 25 : 30;
    m_nLines = m_bPal ? 576 : 480;
    m_nFrameBytes = m_bPal ? 144000 : 120000;
    m_nMinOverlayHeight = m_bPal ? 36 : 30;
    m_bDropFrame = ::KvtGetAdjustment(4) != 0;
    m_bDeckCommands = ::KvtGetAdjustment(10) != 0;

    // This program counts as one more user of the board.
    m_pCommon = static_cast<CommonMemory*>(::KvtGetCommonMem());
    if (m_pCommon != NULL) {
        m_pShared = &m_pCommon->block;
        // Shutdown takes this count back. OnTimer reads a value above 1 as another program being
        // present.
        std::atomic_ref<int32_t>(m_pCommon->useCount).fetch_add(1);
    }
    m_pDvStatus = static_cast<const BYTE*>(::GetDvmillAddress());

    // Describes the still as 24-bit rows, bottom row first because the height is positive. A row
    // is 720 * 3 = 2160 bytes, already a multiple of 4, so no padding is needed; 480 lines make
    // 1036800 bytes.
    m_StillHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_StillHeader.biWidth = 720;
    m_StillHeader.biHeight = m_nLines;
    m_StillHeader.biPlanes = 1;
    m_StillHeader.biBitCount = 24;
    m_StillHeader.biCompression = BI_RGB;
    m_StillHeader.biSizeImage = 720 * 3 * m_nLines;
    if (g_hDrawDib == NULL)
        g_hDrawDib = ::DrawDibOpen();
}

CKolvapView::~CKolvapView()
{
    Shutdown();
    if (m_bSmartPlayback && m_pShared != NULL)
        std::atomic_ref<int32_t>(m_pShared->smartPlayer.running).store(0);
    m_pBand.reset();
    if (m_hBandDigits != NULL)
        ::DeleteObject(m_hBandDigits);
}

CKolvapDoc* CKolvapView::GetDocument() const
{
    return static_cast<CKolvapDoc*>(m_pDocument);
}

void CKolvapView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(GetParentFrame())) {
        pFrame->m_pView = this;
        pFrame->m_wndSliderBar.m_pOwner = this;
        pFrame->m_wndDeckBar.m_pOwner = this;
        m_pSlider = &pFrame->m_wndSliderBar.m_wndSlider;
        m_pStatusBar = &pFrame->m_wndStatusBar;
    }
}

int CKolvapView::IsEngineBusy() const
{
    // Returns the engine's own state if non-zero, -1 if the state is already 0 but the job has not
    // finished, and 0 when idle. Callers must compare with 0, not test for a positive value.
    const int state = m_pEngine->GetState();
    if (state != 0)
        return state;
    return m_pEngine->IsJobRunning() ? -1 : 0;
}

// ---- painting --------------------------------------------------------------------------------

COLORREF CKolvapView::ChooseKeyColor()
{
    // Finds a blue the display can really show. Bitmaps with few bits per channel can turn the
    // darkest blues into black, so the probe climbs from 1 to 255 and stops at the first value
    // read back as non-black. If there is none, the result is RGB(0, 0, 1).
    CClientDC screen(NULL);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bm;
    bm.CreateCompatibleBitmap(&screen, 10, 10);
    CBitmap* old = mem.SelectObject(&bm);
    COLORREF found = RGB(0, 0, 1);
    for (int b = 1; b <= 255; ++b) {
        mem.FillSolidRect(0, 0, 8, 8, RGB(0, 0, b));
        const COLORREF back = mem.GetPixel(0, 0);
        if (back != 0 && back != CLR_INVALID) {
            found = KeyColorFromProbe(back);
            break;
        }
    }
    mem.SelectObject(old);
    return found;
}

CRect CKolvapView::GetVideoRect(CSize* pSize) const
{
    // With the status band on, 198 pixels at the bottom are kept from the video: a client height
    // of 678 leaves 480, one of 150 leaves 0 instead of a negative height. OnDraw subtracts the
    // same amount, and the two must stay equal or the video would run into the band.
    CRect area;
    GetClientRect(&area);
    if (m_nDrwDVstatus != 0)
        area.bottom = area.Height() - 198 > 0 ? area.Height() - 198 : 0;
    return ::GetVideoRect(area.Width(), area.Height(), m_bPal, m_bWide, m_nSquarePixel != 0, pSize);
}

void CKolvapView::OnDraw(CDC* pDC)
{
    CMainFrame* pFrame = Frame();
    // The flag is set before the start-up steps, so a paint arriving while they run does not begin
    // them again.
    if (!m_bFirstPaintDone) {
        // 1. The board is this program's from here on.
        m_bFirstPaintDone = TRUE;
        if (m_pCommon != NULL)
            std::atomic_ref<int32_t>(m_pCommon->boardReleased).store(0);
        // 2. The key colour.
        if (m_KeyColor == 0)
            m_KeyColor = ChooseKeyColor();
        // 3. The overlay; the input unless the board plays.
        CRect client;
        GetClientRect(&client);
        m_bOverlayOpen = OpenOverlay(client, m_KeyColor);
        if (!m_bOverlayOpen) {
            CloseOverlay(FALSE);
        } else {
            const DWORD state = ::KvtGetDriverState();
            if (state < 17 || state > 19)
                ::KvtSetInputChannel(m_nInputChannel);
        }
        // 4, 5. The capture audio format; other programs may start now.
        ApplyAudioFormat();
        CStartupInterlock::End(m_pShared);
        // 6. The board's interrupts come to the main window.
        RegisterCallback();
        // 7, 8.
        if (pFrame != NULL) {
            pFrame->ResetPositionPanes();
            ShowInOut();
            pFrame->ShowInputName(m_nInputChannel);
        }
        // 10. The start mode.
        CKolvapDoc* pDoc = GetDocument();
        if (theApp.m_bEditRequest && m_pShared != NULL && pFrame != NULL) {
            int index = -1;
            CString file;
            if (TakeRequestFile(*m_pShared, &index, &file)) {
                EditRequest& request = m_pShared->requests[index];
                if (pDoc != NULL)
                    pDoc->OnOpenDocument(file);
                // Writing this window's handle marks the slot as taken by this program;
                // GiveBackEditRequest frees it only while that value is still there. Window
                // handles carry 32 significant bits, so the int32_t cast loses nothing even in a
                // 64-bit process.
                std::atomic_ref<int32_t>(request.state)
                    .store(static_cast<int32_t>(reinterpret_cast<uintptr_t>(pFrame->m_hWnd)));
                m_nRequestIndex = index;
                m_nIn = std::atomic_ref<int32_t>(request.in).load();
                m_nOut = std::atomic_ref<int32_t>(request.out).load();
                ShowInOut();
                m_bEditRequest = TRUE;
                // A start frame of -1 means none was given, and the request's in point is shown
                // instead.
                m_pEngine->GoToFrame(theApp.m_nRequestFrame != -1 ? theApp.m_nRequestFrame : m_nIn);
            }
        } else if (theApp.m_bSmartPlayback && m_pShared != NULL) {
            char temp[MAX_PATH] = {0};
            ::GetTempPath(sizeof temp, temp);
            const CString path = CString(temp) + "msp.tsm";
            if (pDoc != NULL)
                pDoc->OnOpenDocument(path);
            m_pEngine->GoToFrame(std::atomic_ref<int32_t>(m_pShared->smartPlayer.position).load());
            m_bSmartPlayback = TRUE;
        }
        // 11-13.
        const BOOL bResize = static_cast<int>(AfxGetApp()->GetProfileInt("Config", "WindowWidth", -1)) == -1;
        // bResize is true when no window width has been stored; this paint then ends below without
        // drawing. The commands are posted, not sent, so they run after the paint has returned.
        if (pFrame != NULL) {
            if (bResize)
                pFrame->PostMessage(WM_COMMAND, ID_ORIGINAL_SIZE);
            if (m_bSmartPlayback)
                PostMessage(WM_COMMAND, ID_PLAY);
            if (theApp.m_bCommandLineFile && m_pEngine->IsOpen())
                PostMessage(WM_COMMAND, ID_TOP_FRAME);
        }
        // 14.
        if (bResize)
            return;
    } else if (m_bReopenOverlay) {
        // Cleared before the attempt, so a failed reopening is not repeated at every paint.
        m_bReopenOverlay = FALSE;
        if (!m_bOverlayOpen) {
            CRect client;
            GetClientRect(&client);
            m_bOverlayOpen = OpenOverlay(client, m_KeyColor);
            if (!m_bOverlayOpen)
                CloseOverlay(FALSE);
            else
                PositionOverlay(TRUE);
        }
    }

    CRect area;
    GetClientRect(&area);
    CRect full = area;
    if (m_nDrwDVstatus != 0) {
        area.bottom = area.Height() - 198 > 0 ? area.Height() - 198 : 0;
        m_nVideoBottom = area.bottom;
    }
    const CRect video = GetVideoRect();
    // Paints only the four strips around the video, so the picture itself is not overdrawn. For an
    // 800 x 600 area and a video from (40, 60) to (760, 540), the top and bottom strips are 800 x
    // 60 and the side strips 40 x 480.
    auto fillOutside = [&](COLORREF colour) {
        pDC->FillSolidRect(area.left, area.top, area.Width(), video.top - area.top, colour);
        pDC->FillSolidRect(area.left, video.bottom, area.Width(), area.bottom - video.bottom, colour);
        pDC->FillSolidRect(area.left, video.top, video.left - area.left, video.Height(), colour);
        pDC->FillSolidRect(video.right, video.top, area.right - video.right, video.Height(), colour);
    };
    // A still hides the live overlay, because its pixels replace the key colour; without a still
    // the key colour lets the overlay through; without both the area gets the plain face colour.
    if (m_pStill != NULL) {
        fillOutside(RGB(0, 0, 0));
        const BITMAPINFO* bmi = reinterpret_cast<const BITMAPINFO*>(&m_StillHeader);
        if (g_hDrawDib == NULL ||
            !::DrawDibDraw(g_hDrawDib, pDC->m_hDC, video.left, video.top, video.Width(), video.Height(), &m_StillHeader,
                           m_pStill, 0, 0, 720, m_nLines, DDF_HALFTONE)) {
            ::SetStretchBltMode(pDC->m_hDC, HALFTONE);
            ::StretchDIBits(pDC->m_hDC, video.left, video.top, video.Width(), video.Height(), 0, 0, 720, m_nLines,
                            m_pStill, bmi, DIB_RGB_COLORS, SRCCOPY);
        }
    } else if (m_bOverlayOpen) {
        fillOutside(RGB(0, 0, 0));
        pDC->FillSolidRect(&video, m_KeyColor);
    } else {
        pDC->FillSolidRect(&area, ::GetSysColor(COLOR_BTNFACE));
    }
    if (m_nDrwDVstatus != 0) {
        CRect band(full.left, area.bottom, full.right, full.bottom);
        pDC->FillSolidRect(&band, ::GetSysColor(COLOR_BTNFACE));
        pDC->FillSolidRect(band.left, band.top, band.Width(), 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        pDC->FillSolidRect(band.left, band.top + 3, band.Width(), 1, ::GetSysColor(COLOR_BTNSHADOW));
        OnDriverTick(TRUE);
    }
}

// ---- overlay ---------------------------------------------------------------------------------

BOOL CKolvapView::OpenOverlay(const RECT& rect, COLORREF key)
{
    // On a FALSE result the callers run CloseOverlay(FALSE) to clear up what was created. The
    // board's output is not yet running on those paths, because PositionOverlay starts it as its
    // last step.
    DWORD support = 0;
    if (!::DDOpen(0) || !::DDCanOverlay(&support, 0) || support == 0)
        return FALSE;
    if (!::DDCreateOverlay(m_hWnd, 720, m_nLines, ::KvtGetAdjustment(2) == 1 ? 2 : 1))
        return FALSE;
    DDINFORMATION info{};
    if (!::DDGetInformation(&info, 0)) {
        ::DDDestroyOverlay(0);
        return FALSE;
    }
    PALETTEENTRY palette[256] = {};
    int nEntries = 0;
    // On an 8-bit display a pixel is a palette index, so the key colour depends on the current
    // system palette. Other depths go on with zero entries.
    if (info.dwBitsPerPixel == 8) {
        CClientDC screen(NULL);
        nEntries = static_cast<int>(::GetSystemPaletteEntries(screen.m_hDC, 0, 256, palette));
    }
    DWORD value = 0;
    if (!KeyColorForDisplay(key, info, palette, nEntries, &value))
        return FALSE;
    if (!::DDSetColorKey(value, value, 0))
        return FALSE;
    m_pOverlaySurface = info.lpSurface;
    m_nOverlayWord = reinterpret_cast<DWORD_PTR>(info.lpSurface);
    m_bOverlayOpen = TRUE;
    return PositionOverlay(FALSE);
}

BOOL CKolvapView::PositionOverlay(BOOL bRestart)
{
    // With TRUE an overlay must be open, which lets OnSize and OnMove call this before one exists.
    // OpenOverlay passes FALSE, as no output is running that would have to be stopped.
    if (bRestart && !m_bOverlayOpen)
        return FALSE;
    if (m_hWnd == NULL)
        return FALSE;
    CSize size;
    CRect dest = GetVideoRect(&size);
    ClientToScreen(&dest);
    // The source never exceeds the full frame: a size of 1024 x 768 on a 480-line system gives 720
    // x 480, which the overlay enlarges, while 360 x 240 is used as it is. The size given to the
    // board is also raised to the minimum overlay size.
    const int sw = size.cx < 720 ? size.cx : 720;
    const int sh = size.cy < m_nLines ? size.cy : m_nLines;
    CRect source(0, 0, sw, sh);
    if (bRestart)
        ::KvtStopOverlay();
    // Stored because CloseOverlay passes the same rectangles again, and GrabStill derives the size
    // of the picture in the surface from the source.
    m_OverlaySource = source;
    m_OverlayDest = dest;
    if (!::DDEnableOverlay(&source, &dest, 0))
        return FALSE;
    // A frozen picture moves with the window, but the board's output stays stopped so the surface
    // keeps its last frame.
    if (m_bFrozen)
        return TRUE;
    ::KvtStartOverlay(m_hWnd, m_nOverlayWord, sw < m_nMinOverlayWidth ? m_nMinOverlayWidth : sw,
                      sh < m_nMinOverlayHeight ? m_nMinOverlayHeight : sh, 1);
    return TRUE;
}

void CKolvapView::CloseOverlay(BOOL bStopOutput)
{
    // FALSE is for failed opens, where the board never began writing. Otherwise the output has to
    // stop before the surface it writes to is destroyed.
    if (bStopOutput)
        ::KvtStopOverlay();
    ::DDDisableOverlay(&m_OverlaySource, &m_OverlayDest, 0);
    ::DDDestroyOverlay(0);
    ::DDClose(0);
    m_bOverlayOpen = FALSE;
}

void CKolvapView::OnStartOverlay()
{
    if (m_bOverlayOpen)
        return;
    CRect client;
    GetClientRect(&client);
    m_bOverlayOpen = OpenOverlay(client, m_KeyColor);
    if (m_bOverlayOpen) {
        // If the picture was still marked frozen, OpenOverlay has placed the overlay without
        // starting the board. Clearing the flag and positioning again starts the output.
        m_bFrozen = FALSE;
        PositionOverlay(TRUE);
        ::InvalidateRect(m_hWnd, NULL, FALSE);
    } else {
        CloseOverlay(FALSE);
    }
}

void CKolvapView::OnStopOverlay()
{
    if (!m_bOverlayOpen)
        return;
    CloseOverlay(TRUE);
    delete[] m_pStill;
    m_pStill = NULL;
    ::InvalidateRect(m_hWnd, NULL, FALSE);
}

void CKolvapView::OnFreezeFrame()
{
    if (!m_bOverlayOpen)
        return;
    if (m_bFrozen) {
        m_bFrozen = FALSE;
        PositionOverlay(TRUE);
    } else {
        ::KvtStopOverlay();
        m_bFrozen = TRUE;
    }
}

void CKolvapView::OnCaptureVideo()
{
    if (!m_bOverlayOpen)
        return;
    StopAndWait();
    m_bFrozen = FALSE;
    PositionOverlay(TRUE);
}

void CKolvapView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    PositionOverlay(TRUE);
}

void CKolvapView::OnMove(int x, int y)
{
    CView::OnMove(x, y);
    // The overlay rectangle is in screen coordinates, so a move needs a new position even when the
    // size is unchanged.
    PositionOverlay(TRUE);
}

void CKolvapView::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    // Consumed: the size and move messages that follow it are what the view acts on.
    CWnd::OnWindowPosChanged(lpwndpos);
}

// ---- the still picture -------------------------------------------------------------------

void CKolvapView::GrabStill(BOOL bRepaint)
{
    // Fills m_pStill from the open file if that is on the output, otherwise from the overlay
    // surface. An existing buffer is reused; if no memory or no picture is available, the method
    // returns without repainting.
    const size_t bytes = size_t(720) * 3 * size_t(m_nLines);
    BYTE* pStill = m_pStill != NULL ? m_pStill : new (std::nothrow) BYTE[bytes];
    if (pStill == NULL)
        return;
    BOOL bGot = FALSE;
    if (m_pEngine->IsOpen() && m_pEngine->GetPlaybackState() != 0) {
        // The file's frame on the output, decoded.
        std::vector<BYTE> frame(m_nFrameBytes);
        if (m_pEngine->ReadFrame(m_pEngine->GetPosition(), frame.data()) && ::KvtDecompressBeginEx(720, m_nLines, 24)) {
            bGot = ::KvtDecompressFrame(frame.data(), pStill);
            ::KvtDecompressEnd();
        }
    } else if (m_bOverlayOpen && m_pOverlaySurface != NULL) {
        // The live picture as the board last wrote it into the overlay surface (RGB 5-6-5),
        // stretched to the full frame.
        DDINFORMATION info{};
        if (::DDGetInformation(&info, 0) && info.lpSurface != NULL && info.dwType != 0) {
            // The same minimums as in PositionOverlay give the size the board really writes: a
            // source narrower than the minimum still fills the minimum width.
            const int sw = m_OverlaySource.right > m_nMinOverlayWidth ? m_OverlaySource.right : m_nMinOverlayWidth;
            const int sh = m_OverlaySource.bottom > m_nMinOverlayHeight ? m_OverlaySource.bottom : m_nMinOverlayHeight;
            const BYTE* top = static_cast<const BYTE*>(info.lpSurface);
            for (int y = 0; y < m_nLines; ++y) {
                const int sy = y * sh / m_nLines;
                const uint16_t* line = reinterpret_cast<const uint16_t*>(top + LONG_PTR(sy) * info.lPitch);
                BYTE* out = pStill + size_t(m_nLines - 1 - y) * 720 * 3;
                for (int x = 0; x < 720; ++x) {
                    const uint16_t p = line[x * sw / 720];
                    // Expands 5-6-5 to the bitmap's blue, green, red byte order by shifting alone,
                    // so white 0xFFFF becomes 248, 252, 248.
                    out[3 * x] = static_cast<BYTE>((p & 0x1F) << 3);
                    out[3 * x + 1] = static_cast<BYTE>(((p >> 5) & 0x3F) << 2);
                    out[3 * x + 2] = static_cast<BYTE>(((p >> 11) & 0x1F) << 3);
                }
            }
            bGot = TRUE;
        }
    }
    if (!bGot) {
        // Only a buffer allocated by this call is freed; one that m_pStill already owned stays in
        // place.
        if (pStill != m_pStill)
            delete[] pStill;
        return;
    }
    m_pStill = pStill;
    if (bRepaint) {
        ::InvalidateRect(m_hWnd, NULL, FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

// ---- the board's hand-over -------------------------------------------------------------------

void CKolvapView::RegisterCallback()
{
    if (CMainFrame* pFrame = Frame()) {
        ::SetCallbackWindowHandle(pFrame->m_hWnd);
        m_bCallbackRegistered = TRUE;
    }
}

void CKolvapView::ReleaseHardware()
{
    if (m_pShared == NULL || m_pCommon == NULL)
        return;
    // 1. Not while a program starts, a job of another program runs, this one captures or
    // records to tape, or the board is away already.
    if (std::atomic_ref<int32_t>(m_pShared->startingUp).load() != 0 ||
        std::atomic_ref<int32_t>(m_pShared->busy).load() != 0)
        return;
    const int mode = m_pEngine->GetMode();
    if ((m_pEngine->IsJobRunning() && (mode == CAVIThread::modeCapture || mode == CAVIThread::modeDeckCapture)) ||
        m_pEngine->GetRecordToTape() || m_nReleaseOverlay == 0 || m_bReleased)
        return;
    // 2.
    CMainFrame* pFrame = Frame();
    // Another program may have registered its own window since; that one must not be cleared.
    if (pFrame != NULL && ::GetCallbackWindowHandle() == pFrame->m_hWnd) {
        ::SetCallbackWindowHandle(NULL);
        m_bCallbackRegistered = FALSE;
    }
    // 3.
    if (m_nModalLoop != 0)
        m_nModalLoop = 2;
    // 4.
    if (m_nReacquireTimer != 0) {
        // A wait for the board was still on, so the earlier still and m_bShowingFile remain valid
        // and only the wait is cancelled.
        KillTimer(kReacquireTimer);
        m_nReacquireTimer = 0;
    } else {
        // Noted before the playback is ended; RestoreAfterRelease uses it to choose between the
        // file and the live input.
        m_bShowingFile = m_pEngine->GetPlaybackState() != 0;
        StopAndWait();
        if (m_bShowingFile)
            m_pEngine->GoToFrame(m_pEngine->GetPosition());
        // The still must be taken while its source exists: EndPlayback and CloseOverlay below end
        // the file's output and the overlay. No repaint is asked for here, as one follows
        // directly.
        GrabStill(FALSE);
        m_pEngine->EndPlayback(FALSE, m_nInputChannel);
        ::InvalidateRect(m_hWnd, NULL, FALSE);
        ::UpdateWindow(m_hWnd);
    }
    // 5, 6.
    if (m_bOverlayOpen)
        CloseOverlay(TRUE);
    m_nReacquireTicks = 0;
    m_bReleased = TRUE;
    // Set last, after callback, playback and overlay are gone: a waiting program may take the
    // board as soon as it reads 1.
    std::atomic_ref<int32_t>(m_pCommon->boardReleased).store(1);
}

void CKolvapView::ReacquireHardware()
{
    if (m_pShared == NULL)
        return;
    if (std::atomic_ref<int32_t>(m_pShared->startingUp).load() != 0 ||
        std::atomic_ref<int32_t>(m_pShared->busy).load() != 0 || m_nReacquireTimer != 0)
        return;
    // m_bReleased is cleared at once; from here the running timer marks the return as pending, and
    // ReleaseHardware looks at it to tell a cancelled wait from a fresh release. The other branch
    // only claims the callback window again.
    if (m_bReleased && m_nReleaseOverlay != 0) {
        m_nReacquireTimer = SetTimer(kReacquireTimer, 100, NULL);
        m_bReleased = FALSE;
    } else {
        RegisterCallback();
    }
}

void CKolvapView::RestoreAfterRelease()
{
    m_bFrozen = FALSE;
    if (m_bShowingFile && m_pEngine->IsOpen()) {
        m_pEngine->GetPlaybackFrame();
        WaitWithSilentShow(m_pEngine->GetPosition(), 200);
    } else {
        // Another program may still capture or play: the input stays as it is then.
        const DWORD state = ::KvtGetDriverState();
        const BOOL bOtherBusy = m_pShared != NULL && std::atomic_ref<int32_t>(m_pShared->busy).load() != 0;
        if ((state < 1 || state > 3) && (state < 17 || state > 19) && !bOtherBusy)
            ::KvtSetInputChannel(m_nInputChannel);
    }
    // Without the still OnDraw falls through to the overlay or, if that did not open, to the plain
    // fill.
    delete[] m_pStill;
    m_pStill = NULL;
    ::InvalidateRect(m_hWnd, NULL, FALSE);
    ::UpdateWindow(m_hWnd);
}

void CKolvapView::FinishReacquire()
{
    KillTimer(kReacquireTimer);
    m_nReacquireTimer = 0;
    // The adjustment can have changed while the board was away, so the rate is tested again before
    // it is applied. Only the field changes here, not the stored setting.
    if (::KvtGetAdjustment(8) == 0 && m_nSamplingRate == 44100)
        m_nSamplingRate = 48000;
    ApplyAudioFormat();
}

void CKolvapView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kStepTimer) {
        OnStepTimer();
        return;
    }
    // m_nReacquireTimer is 0 when no wait is on, so a late tick of a killed timer ends up in the
    // base class.
    if (nIDEvent != m_nReacquireTimer || m_nReacquireTimer == 0) {
        CView::OnTimer(nIDEvent);
        return;
    }
    if (m_nReacquireTicks < 50) {
        // Counted before the tests, so ticks without success also use up the limit of 50 * 100 ms.
        // A sole user goes ahead at once; with a count of 2 the program waits for the released
        // flag to become 1.
        ++m_nReacquireTicks;
        // Another program still holds the board.
        if (std::atomic_ref<int32_t>(m_pCommon->useCount).load() > 1 &&
            std::atomic_ref<int32_t>(m_pCommon->boardReleased).load() == 0)
            return;
        std::atomic_ref<int32_t>(m_pCommon->boardReleased).store(0);
        CAVIThread::ReadStillFieldMode();
        if (m_bOverlayOpen) {
            m_bDropFrame = ::KvtGetAdjustment(4) != 0;
            m_bDeckCommands = ::KvtGetAdjustment(10) != 0;
            RegisterCallback();
            FinishReacquire();
            return;
        }
        CRect client;
        GetClientRect(&client);
        m_bOverlayOpen = OpenOverlay(client, m_KeyColor);
        if (!m_bOverlayOpen) {
            CloseOverlay(FALSE);
            return;
        }
        RestoreAfterRelease();
        RegisterCallback();
        FinishReacquire();
        return;
    }
    // Five seconds: the picture comes back without the overlay and without waiting further.
    RestoreAfterRelease();
    m_bDropFrame = ::KvtGetAdjustment(4) != 0;
    m_bDeckCommands = ::KvtGetAdjustment(10) != 0;
    // Another program may still hold the board after the time limit, so a callback window that is
    // already set is left alone.
    if (::GetCallbackWindowHandle() == NULL)
        RegisterCallback();
    FinishReacquire();
}

void CKolvapView::Shutdown()
{
    // Does its work once, and only if the board was opened. The flag is set before the waits
    // below, so a nested call returns at once.
    if (!theApp.m_bBoardOpen || m_bBoardShutDown)
        return;
    m_bBoardShutDown = TRUE;
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != NULL && ::GetCallbackWindowHandle() == pMain->m_hWnd)
        ::SetCallbackWindowHandle(NULL);
    if (IsEngineBusy() != 0)
        StopAndWait();
    WaitForJobEnd();
    // m_pEngine may point to the timeline, so playback ends first, then the pointer returns to the
    // member engine, and only then is the timeline deleted. Another order would leave m_pEngine
    // dangling.
    m_pEngine->EndPlayback(TRUE, m_nInputChannel);
    if (m_pTimeline != NULL) {
        m_pEngine = &m_Engine;
        delete m_pTimeline;
        m_pTimeline = NULL;
    }
    if (m_bOverlayOpen)
        CloseOverlay(TRUE);
    delete[] m_pStill;
    m_pStill = NULL;
    GiveBackEditRequest();
    if (m_pCommon != NULL) {
        std::atomic_ref<int32_t>(m_pCommon->boardReleased).store(1);
        // One user fewer, in one step, never below 0.
        std::atomic_ref<int32_t> use(m_pCommon->useCount);
        int32_t n = use.load();
        // A failed exchange reloads n, so the test against 0 is made on the latest count. 2
        // becomes 1, 1 becomes 0, and 0 skips the loop.
        while (n > 0 && !use.compare_exchange_weak(n, n - 1)) {
        }
    }
}

void CKolvapView::WaitForJobEnd()
{
    // A job that has left its state may still be finishing (a deck-controlled capture stops
    // the deck and closes its file after its report): the engine is not taken down under it.
    const DWORD start = ::timeGetTime();
    // Both engines are checked, whichever m_pEngine points to. The unsigned difference also holds
    // when timeGetTime wraps: a start of 0xFFFFFFF0 and a reading of 0x10 give 32 ms. After 30
    // seconds the wait ends even if a job is still running.
    while ((m_Engine.IsJobRunning() || (m_pTimeline != NULL && m_pTimeline->IsJobRunning())) &&
           ::timeGetTime() - start < 30000) {
        PumpWaiting();
        ::Sleep(1);
    }
}

void CKolvapView::GiveBackEditRequest()
{
    // Returning a request's points is the partners' part; here the request is let go.
    if (m_nRequestIndex >= 0 && m_pShared != NULL && m_nRequestIndex < sharedstate::kEditRequests) {
        CWnd* pMain = AfxGetMainWnd();
        std::atomic_ref<int32_t> state(m_pShared->requests[m_nRequestIndex].state);
        // The slot is freed only if it still holds this window's handle, converted the same way as
        // in OnDraw; if another value has been written, the exchange fails and the slot stays as
        // it is.
        int32_t mine = pMain != NULL ? static_cast<int32_t>(reinterpret_cast<uintptr_t>(pMain->m_hWnd)) : 0;
        state.compare_exchange_strong(mine, sharedstate::kRequestFree);
    }
    m_nRequestIndex = -1;
    m_bEditRequest = FALSE;
}

void CKolvapView::OnDestroy()
{
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != NULL && ::GetCallbackWindowHandle() == pMain->m_hWnd)
        ::SetCallbackWindowHandle(NULL);
    // The work is ended before the base class call, while the window and its timers still exist.
    StopAndWait();
    WaitForJobEnd();
    if (m_nReacquireTimer != 0) {
        KillTimer(kReacquireTimer);
        m_nReacquireTimer = 0;
    }
    KillTimer(kStepTimer);
    CView::OnDestroy();
}

// ---- inputs and switches ---------------------------------------------------------------------

void CKolvapView::OnInput(UINT nID)
{
    if (m_nModalLoop != 0)
        return;
    // The profile keeps these channel numbers, not the command ids.
    const int channel = nID == ID_INPUT_1 ? 0 : nID == ID_INPUT_2 ? 1 : nID == ID_INPUT_DV1 ? 16 : 17;
    StopAndWait();
    ::KvtSetInputChannel(channel);
    m_nInputChannel = channel;
    AfxGetApp()->WriteProfileInt("Config", "InputChannel", channel);
    if (CMainFrame* pFrame = Frame())
        pFrame->ShowInputName(channel);
}

void CKolvapView::SelectDvInput(int nInput)
{
    ::KvtSetConnectedDV(static_cast<DWORD>(nInput));
}

void CKolvapView::OnCapture34()
{
    m_bCapture34 = !m_bCapture34;
}

void CKolvapView::OnUpdateCapture34(CCmdUI* pCmdUI)
{
    // Greyed out only while a capture job runs, so the menu cannot change the setting in the
    // middle of one.
    pCmdUI->Enable(!(m_bCaptureJob && m_pEngine->IsJobRunning()));
    pCmdUI->SetCheck(m_bCapture34);
}

void CKolvapView::OnReleaseOverlay()
{
    // The operator turns any non-zero value into 0 and 0 into 1. ReleaseHardware and
    // ReacquireHardware read the field at their next call.
    m_nReleaseOverlay = !m_nReleaseOverlay;
    AfxGetApp()->WriteProfileInt("Config", "ReleaseOverlay", m_nReleaseOverlay);
}

void CKolvapView::OnUpdateReleaseOverlay(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nReleaseOverlay != 0);
}

void CKolvapView::OnInfoDisplay()
{
    m_nDrwDVstatus = !m_nDrwDVstatus;
    AfxGetApp()->WriteProfileInt("Config", "DrwDVstatus", m_nDrwDVstatus);
    // The band takes 198 pixels of the client height, so the frame is asked for a new window size;
    // the posted command runs after this one has ended.
    if (CMainFrame* pFrame = Frame())
        pFrame->PostMessage(WM_COMMAND, ID_ORIGINAL_SIZE);
}

// Runs at the first paint and at the end of each return of the board, so a format set by another
// program meanwhile is replaced.
void CKolvapView::ApplyAudioFormat()
{
    ::KvtSetSamplingRate(static_cast<DWORD>(m_nSamplingRate));
    ::KvtSetSamplingBits(static_cast<DWORD>(m_nSamplingBits));
}

