/*
 * Runs the editor's main working area: three panels around a split point, the video overlay in the
 * preview, and the routing of menu commands to their handlers. The constructor reads the board's
 * adjustments and the saved settings, OnCreate builds the panels, and the first OnDraw takes the
 * board and opens the overlay. When the overlay can't be opened, a timer keeps retrying and then
 * runs whatever action was waiting for the board. Opening, positioning and closing the overlay
 * share the stored rectangles and the open flag, so they depend on each other's order.
 * ShutdownBoard, reached at the latest from the destructor, hands the board back.
 */
#include "TesmarView.h"

#include "EditorApp.h"
#include "ExportHost.h"
#include "FilePropertySheet.h"
#include "MainFrm.h"
#include "StartupInterlock.h"
#include "TesmarDoc.h"
#include "Timecode.h"
#include "resource.h"

#include <AVIThread.h>
#include <kvtx32.h>
#include <kvtxdd.h>

#include <atomic>

// A range entry passes the command ID to its handler, which is why even single commands are
// entered as ranges of one: handlers such as OnTransport or OnToggleSetting tell their commands
// apart by that ID. A real range takes in every number between its ends, so the numeric order of
// the IDs matters when one is added. MFC uses the first entry that matches.
IMPLEMENT_DYNCREATE(CTesmarView, CView)

BEGIN_MESSAGE_MAP(CTesmarView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_COMMAND_RANGE(ID_SCALE_1F, ID_SCALE_1M, OnScale)
    ON_COMMAND_RANGE(ID_SCALE_5S, ID_SCALE_15S, OnScale)
    ON_COMMAND_RANGE(ID_SCALE_2S, ID_SCALE_2S, OnScale)
    // The timeline's transport, undo and redo (TesmarViewEdit.cpp).
    ON_COMMAND_RANGE(ID_TL_STOP, ID_TL_PLAY, OnTransport)
    ON_COMMAND_RANGE(ID_TL_PREV_FRAME, ID_TL_NEXT_FRAME, OnTransport)
    ON_COMMAND_RANGE(ID_TL_TOP_FRAME, ID_TL_NEXT_CLIP, OnTransport)
    ON_COMMAND_RANGE(ID_TL_PAGE_FORWARD, ID_TL_PAGE_BACKWARD, OnTransport)
    ON_COMMAND_RANGE(ID_TL_SCROLL_RIGHT, ID_TL_SCROLL_LEFT, OnTransport)
    ON_COMMAND_RANGE(ID_TL_SHUTTLE, ID_TL_SHUTTLE, OnTransport)
    ON_COMMAND_RANGE(ID_GO_PLAY_START, ID_GO_PLAY_START, OnTransport)
    ON_COMMAND(ID_SCALE_FIT, OnScaleFit)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
    ON_COMMAND(ID_EDIT_CLEAR_TIMELINE, OnClearTimeline)
    ON_COMMAND(ID_FILE_ADD_TO_BIN, OnAddToBin)
    ON_COMMAND(ID_EDIT_CLEAR_BIN, OnClearBin)
    ON_WM_KEYDOWN()
    ON_COMMAND(ID_FILE_EXPORT_2, OnExportAsf)
    ON_COMMAND(ID_FILE_EXPORT_3, OnExportQuickTime)
    ON_COMMAND(ID_FILE_EXPORT_1, OnExportMpeg)
    ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_2, OnUpdateExportAsf)
    ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_3, OnUpdateExportQuickTime)
    ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_1, OnUpdateExportMpeg)
    // The command table (TesmarViewCommands.cpp): every update rule goes through one handler.
    ON_COMMAND(ID_EDIT_COPY_CLIP, OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE_CLIP, OnEditPaste)
    ON_COMMAND(ID_CLOSE_EDIT_WINDOWS, OnCloseEditWindows)
    ON_COMMAND(ID_NOTHING_CTRL_M, OnNothing)
    ON_COMMAND(ID_NOTHING, OnNothing)
    ON_COMMAND_RANGE(ID_SET_NO_AUDIO_TRACK, ID_SET_NO_AUDIO_TRACK, OnToggleSetting)
    ON_COMMAND_RANGE(ID_SET_RELEASE_OVERLAY, ID_SET_RELEASE_OVERLAY, OnToggleSetting)
    ON_COMMAND_RANGE(ID_SET_TRACK34, ID_SET_TRACK34, OnToggleSetting)
    ON_COMMAND_RANGE(ID_SET_TRANSIT34, ID_SET_TRANSIT34, OnToggleSetting)
    ON_COMMAND_RANGE(ID_SET_SYNC_CAMCODER, ID_SET_SYNC_CAMCODER, OnToggleSetting)
    ON_COMMAND_RANGE(ID_PREVIEW_SQUARE, ID_PREVIEW_SQUARE, OnToggleSetting)
    ON_COMMAND_RANGE(ID_SET_REPEAT, ID_SET_REPEAT, OnToggleSetting)
    ON_COMMAND_RANGE(ID_SET_SEPARATE_CAPTURE, ID_SET_SEPARATE_CAPTURE, OnToggleSetting)
    ON_COMMAND_RANGE(ID_SET_RIPPLE, ID_SET_RIPPLE, OnToggleSetting)
    ON_COMMAND_RANGE(ID_SET_16BY9, ID_SET_16BY9, OnToggleSetting)
    ON_COMMAND_RANGE(ID_VIEW_FIXED_MAINAV, ID_VIEW_FIXED_MAINAV, OnToggleSetting)
    ON_COMMAND_RANGE(ID_MIX_0, ID_MIX_7, OnAudioMix)
    ON_COMMAND_RANGE(ID_CAPRATE_48K, ID_CAPRATE_32K_B, OnCaptureRate)
    ON_COMMAND_RANGE(ID_PLAYRATE_ORIGINAL, ID_PLAYRATE_32K12, OnPlayRate)
    ON_COMMAND_RANGE(ID_PLAYRATE_32K16, ID_PLAYRATE_32K16, OnPlayRate)
    ON_COMMAND_RANGE(ID_PAUSE_FIELD_BOTH, ID_PAUSE_FIELD_SECOND, OnPauseField)
    ON_COMMAND(ID_VIEW_SMALL_BIN, OnSmallBin)
    ON_COMMAND(ID_VIEW_SMALL_TIMELINE, OnSmallTimeline)
    ON_COMMAND(ID_VIEW_FILMSTRIP, OnShowFilmStrip)
    ON_COMMAND(ID_PREVIEW_RESTORE, OnRestorePreview)
    ON_COMMAND(ID_PREVIEW_FULL, OnFullPreview)
    ON_COMMAND_RANGE(ID_EFFECT_TITLE, ID_EFFECT_TITLE, OnTitleCommand)
    ON_COMMAND_RANGE(ID_EDIT_PASTE_TITLE, ID_EDIT_PASTE_TITLE, OnTitleCommand)
    ON_COMMAND_RANGE(ID_TITLE_EDIT, ID_TITLE_EDIT, OnTitleCommand)
    ON_COMMAND_RANGE(ID_TITLE_MOTION, ID_TITLE_MOTION, OnTitleCommand)
    ON_COMMAND_RANGE(ID_TITLE_RENDER, ID_TITLE_RENDER, OnTitleCommand)
    ON_COMMAND_RANGE(ID_TITLE_COPY, ID_TITLE_COPY, OnTitleCommand)
    ON_COMMAND_RANGE(ID_TITLE_DELETE, ID_TITLE_DELETE, OnTitleCommand)
    ON_COMMAND_RANGE(ID_TITLE_SAVE, ID_TITLE_LOAD, OnTitleCommand)
    ON_COMMAND_RANGE(ID_FADEIN_HALF, ID_FADEOUT_5, OnTransitionCommand)
    ON_COMMAND_RANGE(ID_FADEIN_DEFAULT, ID_FADEOUT_DEFAULT, OnTransitionCommand)
    ON_COMMAND_RANGE(ID_FADEIN_TO_CURSOR, ID_FADEOUT_FROM_CURSOR, OnTransitionCommand)
    ON_COMMAND_RANGE(ID_TRANS_ALL, ID_TRANS_ALL, OnTransitionCommand)
    ON_COMMAND_RANGE(ID_EDIT_PASTE_TRANSITION, ID_EDIT_PASTE_TRANSITION, OnTransitionCommand)
    ON_COMMAND_RANGE(ID_TRANSITION_SETTINGS, ID_TRANSITION_RENDER, OnTransitionCommand)
    ON_COMMAND_RANGE(ID_TRANSITION_COPY, ID_TRANSITION_COPY, OnTransitionCommand)
    ON_COMMAND_RANGE(ID_TRANSITION_DELETE, ID_TRANSITION_DELETE, OnTransitionCommand)
    ON_COMMAND(ID_SPLIT_STORE, OnSplitStore)
    ON_COMMAND(ID_SPLIT_RECALL, OnSplitRecall)
    ON_COMMAND(ID_SETTINGS_PROPERTIES, OnBoardProperties)
    ON_COMMAND_RANGE(ID_DECK_BACKWARD, ID_DECK_FORWARD, OnDeckKey)
    ON_COMMAND(ID_DECK_HALT, OnDeckHalt)
    ON_COMMAND(ID_DECK_PLAY_PAUSE, OnDeckPlayPause)
    ON_COMMAND(ID_EDIT_SAVE_STILL, OnSaveStillImage)
    ON_COMMAND_RANGE(ID_EDIT_SMART_TO_BIN, ID_EDIT_SMART_TO_BIN, OnImportCommand)
    ON_COMMAND_RANGE(ID_FILE_BATCH_CAPTURE, ID_FILE_BATCH_CAPTURE, OnImportCommand)
    ON_COMMAND_RANGE(ID_TL_PROPERTY, ID_TL_PROPERTY, OnClipProperties)
    ON_COMMAND_RANGE(ID_TRACK_PROPERTY, ID_TRACK_PROPERTY, OnClipProperties)
    ON_COMMAND_RANGE(ID_BIN_PROPERTY, ID_BIN_PROPERTY, OnClipProperties)
    ON_COMMAND_RANGE(ID_EDIT_MAINAV_TO_BIN, ID_EDIT_MAINAV_TO_BIN, OnImportCommand)
    ON_COMMAND_RANGE(ID_EDIT_ARRANGE, ID_EDIT_ARRANGE, OnImportCommand)
    ON_COMMAND_RANGE(ID_EDIT_ARRANGE_REVERSE, ID_EDIT_ARRANGE_REVERSE, OnImportCommand)
    ON_COMMAND_RANGE(ID_BIN_ARRANGE, ID_BIN_ARRANGE_REVERSE, OnImportCommand)
    ON_COMMAND_RANGE(ID_BIN_CREATE_AVI, ID_BIN_CREATE_AVI, OnCreateAvi)
    ON_COMMAND_RANGE(ID_BIN_CREATE_REFAVI, ID_BIN_CREATE_REFAVI, OnCreateAvi)
    ON_COMMAND_RANGE(ID_TL_CREATE_AVI, ID_TL_CREATE_REFAVI, OnCreateAvi)
    ON_COMMAND_RANGE(ID_FILE_REFAVI_FROM_TIMELINE, ID_FILE_AVI_FROM_TIMELINE, OnCreateAvi)
    ON_COMMAND(ID_SET_EDIT_DEFAULTS, OnEditDefaults)
    ON_COMMAND(ID_TL_OPEN_ZUNVIDEO, OnOpenInCaptureProgram)
    ON_COMMAND(ID_EDIT_SET_IN, OnSetInPoint)
    ON_COMMAND(ID_EDIT_SET_OUT, OnSetOutPoint)
    ON_COMMAND(ID_EDIT_CUT_CLIP, OnCutClip)
    ON_COMMAND(ID_EDIT_DELETE_CLIP, OnDeleteClip)
    ON_COMMAND(ID_EDIT_SEPARATE, OnSeparateClip)
    ON_COMMAND(ID_EDIT_TRIM, OnTrimClip)
    ON_COMMAND_RANGE(ID_SEARCH_SCENE_PREV, ID_SEARCH_SCENE_NEXT, OnSearch)
    ON_COMMAND_RANGE(ID_SEARCH_INDEX_PREV, ID_SEARCH_INDEX_NEXT, OnSearch)
    ON_COMMAND(ID_FILE_CLEAR_TEMP, OnClearTempFiles)
    ON_COMMAND(ID_FILE_CLEAR_UNUSED_TEMP, OnClearUnusedTempFiles)
    ON_UPDATE_COMMAND_UI_RANGE(ID_OPEN_ZUNVIDEO, ID_TITLE_LOAD, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_COPY_CLIP, ID_EDIT_REDO, OnUpdateCommand)
END_MESSAGE_MAP()

namespace {
// Both timers belong to this window and arrive in OnTimer, which tells them apart by these
// numbers.
constexpr UINT_PTR kTakeBackTimer = 2;
constexpr UINT_PTR kDeckRepeatTimer = 3;
}

// No window exists yet, so this reads settings and looks up shared state; everything that needs a
// window waits for OnCreate or the first paint.
CTesmarView::CTesmarView()
{
    // The video standard comes first because the PAL flag picks the default split height and the
    // line count below.
    g_VideoStandard.bDropFrame = ::KvtGetAdjustment(4) != 0;
    g_VideoStandard.bPal = ::KvtGetAdjustment(1) != 0;
    g_VideoStandard.bDeckController = ::KvtGetAdjustment(10) != 0;
    CWinApp* pApp = AfxGetApp();
    const BOOL bPal = g_VideoStandard.bPal;
    m_nReleaseOverlay = pApp->GetProfileInt("Config", "ReleaseOverlay", 1);
    m_nSquarePixel = pApp->GetProfileInt("Config", "SquarePixel", 0);
    m_nRepeat = pApp->GetProfileInt("Config", "Repeat", 0);
    m_nSamplingRate = pApp->GetProfileInt("Config", "SamplingRate", 48000);
    // A stored rate of 44100 is kept only while adjustment 8 is nonzero; otherwise it falls back
    // to 48000. Other stored rates pass unchanged.
    if (m_nSamplingRate == 44100 && ::KvtGetAdjustment(8) == 0)
        m_nSamplingRate = 48000;
    m_nSamplingBits = pApp->GetProfileInt("Config", "SamplingBits", 16);
    m_nInputChannel = pApp->GetProfileInt("Config", "InputChannel", 0);
    // The preview ends 3 pixels before the split point, so the defaults give half a video frame:
    // 363 - 3 = 360 wide, and 291 - 3 = 288 high for PAL or 243 - 3 = 240 otherwise.
    m_nSplitX = pApp->GetProfileInt("Config", "SplitPointX", 363);
    m_nSplitY = pApp->GetProfileInt("Config", "SplitPointY", bPal ? 291 : 243);
    m_nPrivateSplitX = pApp->GetProfileInt("Config", "PrivateSplitPointX", 363);
    m_nPrivateSplitY = pApp->GetProfileInt("Config", "PrivateSplitPointY", bPal ? 291 : 243);
    m_nUndoCount = pApp->GetProfileInt("Config", "UndoCount", 100);
    m_nAudioMix = pApp->GetProfileInt("Config", "AudioMix", 0);
    m_nSyncCamcoder = pApp->GetProfileInt("Config", "SyncCamcoder", 0);
    m_nSeparateCapture = pApp->GetProfileInt("Config", "SeparateCapture", 0);
    m_nRestoreSplitX = m_nSplitX;
    m_nRestoreSplitY = m_nSplitY;
    m_bShowFilmStrip = pApp->GetProfileInt("Config", "ShowFilmStrip", 1) != 0;
    m_nLines = bPal ? 576 : 480;
    m_wndTimeline.m_bShowFilmStrip = m_bShowFilmStrip;
    m_wndTimeline.ApplyStripLayout();
    LoadEditDefaults();
    // The shared state block; this program counts as one more user of the board.
    m_pCommon = static_cast<CommonMemory*>(::KvtGetCommonMem());
    // Without the block m_pShared stays NULL too, so every later use tests its pointer first. The
    // count is changed atomically because other programs work on the same memory; the matching
    // decrement is in ShutdownBoard.
    if (m_pCommon != NULL) {
        m_pShared = &m_pCommon->block;
        std::atomic_ref<int32_t>(m_pCommon->useCount).fetch_add(1);
    }
    m_pDvmill = static_cast<const BYTE*>(::GetDvmillAddress());
    // Looked up once, since the update handlers that read these flags run again and again while
    // menus and toolbars refresh.
    m_bHasMpegEncoder = IsExportLibraryPresent("qmwmenc.dll");
    m_bHasAsfExporter = IsExportLibraryPresent("expasf.dll");
    m_bHasQuickTimeExporter = IsExportLibraryPresent("expqt.dll");
}

CTesmarView::~CTesmarView()
{
    CWinApp* pApp = AfxGetApp();
    pApp->WriteProfileInt("Config", "SplitPointX", m_nSplitX);
    pApp->WriteProfileInt("Config", "SplitPointY", m_nSplitY);
    // The engine's static pointer would dangle once m_TempDirs is destroyed. It is cleared only if
    // it still points to this view's list.
    if (CAVIThread::s_pTempDrives == &m_TempDirs)
        CAVIThread::s_pTempDrives = NULL;
    ClearFileQueue();
    // Members are destroyed after this body, so ShutdownBoard can still ask the timeline's model
    // about playback.
    ShutdownBoard();
}

// The cast is unchecked and passes a missing document on as NULL, which MakeExportSource tests
// for.
CTesmarDoc* CTesmarView::GetDocument() const
{
    return static_cast<CTesmarDoc*>(m_pDocument);
}

int CTesmarView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    CRect rc;
    GetClientRect(&rc);
    const int x = m_nSplitX, y = m_nSplitY;
    // The panels keep 3 pixels clear on each side of the split point, and OnDraw paints the
    // divider in that gap. The first failure skips the remaining panels, and returning -1 makes
    // the creation of the view fail.
    if (!m_wndPreview.CreatePanel(this, CRect(0, 0, x - 3, y - 3)) ||
        !m_wndBin.CreatePanel(this, CRect(x + 3, 0, rc.right, y - 3)) ||
        !m_wndTimeline.CreatePanel(this, CRect(0, y + 3, rc.right, rc.bottom)))
        return -1;
    // The back pointers are set after all three panels exist, so whatever a panel does during its
    // own creation runs before this assignment.
    m_wndPreview.m_pView = this;
    m_wndBin.m_pView = this;
    m_wndTimeline.m_pView = this;
    return 0;
}

// The bars belong to the main frame, so they are connected here and not in the constructor. Until
// then the timeline has no slider from this view, a case RefreshSlider allows for.
void CTesmarView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (CMainFrame* pFrame = static_cast<CMainFrame*>(GetParentFrame())) {
        pFrame->m_wndSliderBar.m_pOwner = this;
        pFrame->m_wndDeckBar.m_pOwner = this;
        m_wndTimeline.m_pPositionSlider = &pFrame->m_wndSliderBar.m_wndSlider;
    }
}

void CTesmarView::LayoutPanels(BOOL bMovePreview)
{
    // The timeline is the last panel OnCreate makes, so its window proves that the other two
    // exist. Size messages that come earlier are ignored.
    if (m_wndTimeline.m_hWnd == NULL)
        return;
    CRect rc;
    GetClientRect(&rc);
    // With the split at 363, 291 and a client area of 1000 by 700, the preview gets 360 by 288,
    // the bin starts at x = 366 with 634 by 288, and the timeline starts at y = 294 with a height
    // of 406.
    const int x = m_nSplitX, y = m_nSplitY;
    CRect preview(0, 0, x - 3, y - 3);
    CRect now;
    m_wndPreview.GetWindowRect(&now);
    // GetWindowRect gives screen coordinates; they must become client coordinates before the
    // comparison with the wanted rectangle. An unchanged preview is then left alone.
    ScreenToClient(&now);
    if (bMovePreview && now != preview)
        m_wndPreview.MoveWindow(preview.left, preview.top, preview.Width(), preview.Height());
    m_wndBin.MoveWindow(x + 3, 0, rc.right - (x + 3), y - 3);
    m_wndTimeline.MoveWindow(0, y + 3, rc.right, rc.bottom - (y + 3));
    m_wndTimeline.Relayout();
}

void CTesmarView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // The panels move first because PositionOverlay measures the preview's new client area. With
    // no overlay open, the second call returns at once.
    LayoutPanels();
    PositionOverlay(TRUE);
}

// Besides painting the divider, this does the one-time start that needs visible, laid-out panels,
// and later reopens the overlay on request.
void CTesmarView::OnDraw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
    // For x = 363 the gap covers columns 360 to 365: the light line goes to 361 and the shadow to
    // 365. The horizontal lines follow the same offsets from y.
    const int x = m_nSplitX, y = m_nSplitY;
    CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen* old = pDC->SelectObject(&light);
    pDC->MoveTo(x - 2, 0);
    pDC->LineTo(x - 2, y - 2);
    pDC->MoveTo(0, y - 2);
    pDC->LineTo(x - 2, y - 2);
    pDC->MoveTo(x + 3, y - 2);
    pDC->LineTo(rc.right, y - 2);
    pDC->SelectObject(&shadow);
    pDC->MoveTo(x + 2, 0);
    pDC->LineTo(x + 2, y + 2);
    pDC->MoveTo(0, y + 2);
    pDC->LineTo(rc.right, y + 2);
    // The old pen goes back before the two local pens are destroyed, since GDI does not delete a
    // pen that is still selected.
    pDC->SelectObject(old);

    // The flag is set before any of the start-up calls, so a repaint they cause can't run the
    // sequence a second time.
    if (!m_bFirstPaintDone) {
        // 1. The board is this program's from here on.
        m_bFirstPaintDone = TRUE;
        if (m_pCommon != NULL)
            std::atomic_ref<int32_t>(m_pCommon->boardReleased).store(0);
        CStartupInterlock::End(m_pShared);
        // 2, 3. The overlay in the preview panel behind a key colour.
        if (!m_wndPreview.m_bHasKey) {
            // The key is found once and kept, because the later attempts in OnTimer and
            // RestartOverlay pass the stored colour again.
            m_wndPreview.m_KeyColour = FindColourKey();
            m_wndPreview.m_bHasKey = TRUE;
            ::InvalidateRect(m_wndPreview.m_hWnd, NULL, FALSE);
        }
        CRect pr;
        m_wndPreview.GetClientRect(&pr);
        m_bOverlayOpen = OpenOverlay(pr, m_wndPreview.m_KeyColour);
        // OpenOverlay may have stopped halfway, so CloseOverlay undoes what was made. It gets
        // FALSE because KvtStartOverlay is the last step and was not reached. The timer then
        // retries every 100 ms, and IsTakeBackRunning is TRUE as long as its ID is nonzero.
        if (!m_bOverlayOpen) {
            CloseOverlay(FALSE);
            m_nTakeBackTicks = 0;
            m_bWasPlaying = FALSE;
            m_nTakeBackTimer = SetTimer(kTakeBackTimer, 100, NULL);
            m_bReleased = FALSE;
        } else {
            // In driver states 17 to 19 the input is left as it is; in every other state the saved
            // channel is set.
            DWORD state = ::KvtGetDriverState();
            if (state < 17 || state > 19)
                ::KvtSetInputChannel(m_nInputChannel);
        }
        // 5. The input pane and the editor's window in the shared block.
        CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd());
        if (pFrame != NULL) {
            pFrame->ShowInputSource(m_nInputChannel);
            pFrame->ShowTotalTime(0);
        }
        // The block holds the window as 32 bits. Windows handles have only 32 significant bits, so
        // a 64-bit build loses nothing in the cast. ShutdownBoard stores 0 here again.
        if (m_pShared != NULL && pFrame != NULL)
            std::atomic_ref<uint32_t>(m_pShared->editorWindow)
                .store(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pFrame->m_hWnd)));
        // 6. Audio mix and loop.
        CWinApp* pApp = AfxGetApp();
        ::KvtSetAudioMix(m_nAudioMix);
        m_wndTimeline.m_Model.SetLoopPlay(m_nRepeat);
        CAVIThread::s_bReferenceCapture = m_nSeparateCapture;
        SetPlaySampleRate(pApp->GetProfileInt("Config", "PlaySampleRate", 0));
        // 7. Leftover temporary files of an earlier run; from now on the engine's temporary
        // files go to the view's folder list.
        CAVIThread::s_pTempDrives = &m_TempDirs;
        CAVIThread::DeleteTempFiles("tmp");
        // 9. The board's interrupts come to the main window.
        if (pFrame != NULL) {
            ::SetCallbackWindowHandle(pFrame->m_hWnd);
            // OnDestroy clears the callback window only if this flag says it was registered here.
            m_bCallbackRegistered = TRUE;
        }
        // 10. The file named on the command line.
        if (theApp.m_bCommandLineFile && pFrame != NULL)
            pFrame->PostMessage(WM_COMMAND, ID_OPEN_STARTUP_FILE);
    } else if (m_bReopenOverlay) {
        // The request is cleared before the attempt, so a failure isn't repeated on every paint.
        // Unlike the first paint, this path starts no retry timer.
        m_bReopenOverlay = FALSE;
        if (!m_bOverlayOpen) {
            CRect pr;
            m_wndPreview.GetClientRect(&pr);
            m_bOverlayOpen = OpenOverlay(pr, m_wndPreview.m_KeyColour);
            if (!m_bOverlayOpen)
                CloseOverlay(FALSE);
        }
    }
}

// Draws each shade of blue into a small bitmap compatible with the screen and reads it back, so
// the display's own colour depth decides. On a display with few bits for blue, the lowest values
// can come back as black and are passed over.
COLORREF CTesmarView::FindColourKey()
{
    // The first dark blue that the display tells apart from black.
    CClientDC screen(NULL);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bm;
    bm.CreateCompatibleBitmap(&screen, 10, 10);
    CBitmap* old = mem.SelectObject(&bm);
    // This value stays if no shade can be read back as something other than black.
    COLORREF found = RGB(0, 0, 1);
    for (int b = 1; b <= 255; ++b) {
        COLORREF c = RGB(0, 0, b);
        mem.FillSolidRect(0, 0, 8, 8, c);
        COLORREF back = mem.GetPixel(0, 0);
        if (back != 0 && back != CLR_INVALID) {
            // COLORREF keeps blue in bits 16 to 23, so a read-back of 0x100000 is blue 16; blue 15
            // is then used in place of the drawn shade.
            found = back == 0x100000 ? 0x0F0000 : c;
            break;
        }
    }
    // bm is destroyed before mem, so it must be deselected first or its deletion would fail.
    mem.SelectObject(old);
    return found;
}

// Opens DirectDraw, creates the overlay, sets the colour key and starts the picture; TRUE means
// that all of it worked. A failure can leave earlier steps in place, which is why OnDraw and
// OnTimer follow one with CloseOverlay(FALSE).
BOOL CTesmarView::OpenOverlay(const RECT& rect, COLORREF key)
{
    if (!::DDOpen(0))
        return FALSE;
    DWORD support = 0;
    if (!::DDCanOverlay(&support, 0) || support == 0)
        return FALSE;
    // The type is 0 with the film strip shown; without it, adjustment 2 chooses between 2 (value
    // 1) and 1 (any other value).
    DWORD type = m_bShowFilmStrip ? 0 : (::KvtGetAdjustment(2) == 1 ? 2 : 1);
    if (!::DDCreateOverlay(m_hWnd, 720, m_nLines, type))
        return FALSE;
    DDINFORMATION info{};
    if (!::DDGetInformation(&info, 0)) {
        ::DDDestroyOverlay(0);
        return FALSE;
    }
    // The colour key has to be given in the display's own pixel format, so the three components
    // are repacked by depth and masks.
    const int r = GetRValue(key), g = GetGValue(key), b = GetBValue(key);
    DWORD packed;
    switch (info.dwBitsPerPixel) {
    case 8:
        packed = info.dwKeyColor;
        break;
    case 15:
    case 16:
        // The masks tell 5-5-5 from 5-6-5, as the reported depth alone may not. For the key RGB(0,
        // 0, 8) both give 8 >> 3 = 1; green and red land in different bits. Unknown masks use the
        // key colour that DDGetInformation reported.
        if (info.dwRedMask == 0x7C00 && info.dwGreenMask == 0x3E0 && info.dwBlueMask == 0x1F)
            packed = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        else if (info.dwRedMask == 0xF800 && info.dwGreenMask == 0x7E0 && info.dwBlueMask == 0x1F)
            packed = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        else
            packed = info.dwKeyColor;
        break;
    case 24:
    case 32:
        // COLORREF has red in its low byte while these pixels have blue there, so the value can't
        // be passed on directly.
        packed = (r << 16) | (g << 8) | b;
        break;
    default:
        packed = info.dwKeyColor;
        break;
    }
    // A depth of 0 has gone through the default case above, but is refused here before any key is
    // set.
    if (info.dwBitsPerPixel == 0)
        return FALSE;
    if (!::DDSetColorKey(packed, packed, 0))
        return FALSE;
    m_pOverlaySurface = info.lpSurface;
    m_nOverlayWord = reinterpret_cast<DWORD_PTR>(info.lpSurface);
    // Callers store this function's result in the same flag, so it ends as FALSE if positioning
    // fails.
    m_bOverlayOpen = TRUE;
    return PositionOverlay(FALSE);
}

// Fits the picture into the preview, keeps its proportions and starts the transfer. OpenOverlay
// passes FALSE for the first start; TRUE moves a running overlay and does nothing when none is
// open.
BOOL CTesmarView::PositionOverlay(BOOL bRestart)
{
    if (bRestart && !m_bOverlayOpen)
        return FALSE;
    if (m_wndPreview.m_hWnd == NULL)
        return FALSE;
    CRect pc;
    m_wndPreview.GetClientRect(&pc);
    const int cw = pc.Width(), ch = pc.Height();
    const BOOL bPal = g_VideoStandard.bPal;
    // W and H only set the proportions of the picture. The wide source takes precedence over the
    // square pixel setting, which turns 720 by 576 into 720 by 540, or 720 by 480 into 640 by 480,
    // both 4:3.
    int W, H;
    if (m_bWideSource) {
        W = bPal ? 1024 : 856;
        H = bPal ? 576 : 480;
    } else if (bPal) {
        W = 720;
        H = m_nSquarePixel ? 540 : 576;
    } else {
        W = m_nSquarePixel ? 640 : 720;
        H = 480;
    }
    int fw, fh;
    // The smaller of the two ratios limits the size. For 720 by 576 in a 400 by 288 preview, 288 /
    // 576 = 0.5 is below 400 / 720 = 0.56, so the picture is 360 by 288 with 20 pixels free on
    // each side.
    if (static_cast<double>(ch) / H <= static_cast<double>(cw) / W) {
        fw = static_cast<int>(static_cast<double>(ch) / H * W);
        fh = ch;
    } else {
        fw = cw;
        fh = static_cast<int>(static_cast<double>(cw) / W * H);
    }
    CRect dest((cw - fw) / 2, (ch - fh) / 2, (cw - fw) / 2 + fw, (ch - fh) / 2 + fh);
    // The destination is in screen coordinates, so it depends on where the window stands as well
    // as on its size.
    m_wndPreview.ClientToScreen(&dest);
    const int lines = m_nLines;
    int sw, sh, kind;
    // Without the film strip the source follows the destination up to a full frame; beyond that
    // the overlay stretches it.
    if (!m_bShowFilmStrip) {
        sw = fw < 720 ? fw : 720;
        sh = fh < lines ? fh : lines;
        kind = 1;
    } else {
        // With the film strip the source goes in steps: width 360 or 180, height full, half or
        // quarter, and the exact size only below the smallest step. For 576 lines, a 400 by 320
        // destination gets a 360 by 288 source; at a height of 200 the source has 144 lines.
        sw = fw >= 360 ? 360 : (fw >= 180 ? 180 : fw);
        if (fh >= lines)
            sh = lines;
        else if (fh >= lines / 2)
            sh = lines / 2;
        else
            sh = fh < lines / 4 ? fh : lines / 4;
        kind = 0;
    }
    CRect source(0, 0, sw, sh);
    // A running transfer is stopped before its rectangles change. The restart below passes at
    // least 45 by 30, even when the source rectangle is smaller.
    if (bRestart)
        ::KvtStopOverlay();
    // Stored before enabling, so that CloseOverlay hands DDDisableOverlay the same pair.
    m_OverlaySource = source;
    m_OverlayDest = dest;
    if (!::DDEnableOverlay(&source, &dest, 0))
        return FALSE;
    ::KvtStartOverlay(m_hWnd, m_nOverlayWord, sw < 45 ? 45 : sw, sh < 30 ? 30 : sh, kind);
    return TRUE;
}

// Undoes OpenOverlay in reverse order. bStop is TRUE only where the transfer was started; after a
// failed opening there is none to stop.
void CTesmarView::CloseOverlay(BOOL bStop)
{
    if (bStop)
        ::KvtStopOverlay();
    ::DDDisableOverlay(&m_OverlaySource, &m_OverlayDest, 0);
    ::DDDestroyOverlay(0);
    ::DDClose(0);
    m_bOverlayOpen = FALSE;
}

// Creates the overlay anew instead of moving it, so a changed film strip setting or line count
// reaches DDCreateOverlay.
void CTesmarView::RestartOverlay()
{
    if (m_bOverlayOpen)
        CloseOverlay(TRUE);
    CRect pr;
    m_wndPreview.GetClientRect(&pr);
    m_bOverlayOpen = OpenOverlay(pr, m_wndPreview.m_KeyColour);
}

void CTesmarView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kDeckRepeatTimer) {
        OnDeckRepeatTimer();
        return;
    }
    if (nIDEvent != kTakeBackTimer) {
        CView::OnTimer(nIDEvent);
        return;
    }
    // Taking the board back: try to open the overlay again.
    ++m_nTakeBackTicks;
    // A failed attempt waits for the next tick up to tick 50, about 5 seconds. The failure at tick
    // 51 falls through and ends the retries.
    if (!m_bOverlayOpen) {
        CRect pr;
        m_wndPreview.GetClientRect(&pr);
        m_bOverlayOpen = OpenOverlay(pr, m_wndPreview.m_KeyColour);
        if (!m_bOverlayOpen) {
            CloseOverlay(FALSE);
            if (m_nTakeBackTicks <= 50)
                return;
        }
    }
    // Reached with the overlay open or after giving up, so the pending action runs either way. The
    // timer ID is zeroed first, so the action no longer finds IsTakeBackRunning TRUE.
    KillTimer(kTakeBackTimer);
    m_nTakeBackTimer = 0;
    RunPendingAction();
}

void CTesmarView::RunPendingAction()
{
    // The request is cleared before its work starts, so a new request made during that work is not
    // wiped out and the same one is not run twice.
    if (m_nPendingAction == 1) {
        m_nPendingAction = 0;
        m_wndTimeline.ApplyReturnedRequests();
    } else if (m_nPendingAction == 2) {
        m_nPendingAction = 0;
        AddQueuedFiles();
    }
}

void CTesmarView::OnDestroy()
{
    CWnd* pMain = AfxGetMainWnd();
    // Another window may have been registered in the meantime; the callback is cleared only while
    // it still names this main window.
    if (m_bCallbackRegistered && pMain != NULL && ::GetCallbackWindowHandle() == pMain->m_hWnd)
        ::SetCallbackWindowHandle(NULL);
    m_bCallbackRegistered = FALSE;
    // Timers belong to the window, so they are stopped here while it still exists and not in the
    // destructor.
    if (m_nTakeBackTimer != 0) {
        KillTimer(kTakeBackTimer);
        m_nTakeBackTimer = 0;
    }
    if (m_nDeckTimer != 0) {
        KillTimer(kDeckRepeatTimer);
        m_nDeckTimer = 0;
    }
    m_Deck.bTimer = FALSE;
    CView::OnDestroy();
}

void CTesmarView::ShutdownBoard()
{
    // The second test makes repeated calls harmless, so an earlier shutdown and the destructor can
    // both call this. If the board was never opened, nothing is touched.
    if (!theApp.m_bBoardOpen || m_bBoardShutDown)
        return;
    m_bBoardShutDown = TRUE;
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != NULL && ::GetCallbackWindowHandle() == pMain->m_hWnd)
        ::SetCallbackWindowHandle(NULL);
    if (m_pShared != NULL)
        std::atomic_ref<uint32_t>(m_pShared->editorWindow).store(0);
    // Playback ends and the input channel is set before the overlay is closed; the board is marked
    // as released only after that.
    if (m_wndTimeline.m_Model.GetPlaybackState() != 0)
        ::KvtEndPlayback();
    ::KvtSetInputChannel(m_nInputChannel);
    if (m_bOverlayOpen)
        CloseOverlay(TRUE);
    if (m_pCommon != NULL) {
        std::atomic_ref<int32_t>(m_pCommon->boardReleased).store(1);
        // One user fewer, never below 0.
        std::atomic_ref<int32_t> use(m_pCommon->useCount);
        // A failed exchange loads the current count into n and tries again. If two programs leave
        // at a count of 2, one writes 1, the other sees its 2 refused, reloads 1 and writes 0. A
        // count of 0 is left alone.
        int32_t n = use.load();
        while (n > 0 && !use.compare_exchange_weak(n, n - 1)) {
        }
    }
}

void CTesmarView::OpenStartupFile()
{
    CString name = theApp.m_strCommandLineFile;
    // More than four characters means that something stands before the extension; a bare ".avi" is
    // ignored.
    if (name.GetLength() > 4) {
        CString ext = name.Right(4);
        ext.MakeLower();
        if (ext == ".avi") {
            CTimelinePnl& t = m_wndTimeline;
            if (t.m_Model.AddClip(name, -1, -1, FALSE)) {
                t.FitScale();
                if (CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd()))
                    pFrame->ShowTotalTime(t.m_Model.GetFrameCount());
                RefreshSlider();
                ::InvalidateRect(t.m_hWnd, NULL, FALSE);
            }
        } else if (ext == ".tsm") {
            theApp.OpenDocumentFile(name);
        }
    }
    // Cleared whether or not the file could be opened, so a startup file is tried once.
    theApp.m_bCommandLineFile = FALSE;
}

void CTesmarView::RefreshSlider()
{
    // The slider is a control of the frame's bar, so it may be unconnected or without a window.
    CSliderCtrl* pSlider = m_wndTimeline.m_pPositionSlider;
    if (pSlider == NULL || pSlider->m_hWnd == NULL)
        return;
    LONG count = m_wndTimeline.m_Model.GetFrameCount();
    // Positions count from 0, so 300 frames give 0 to 299, and an empty timeline gives 0 to 0. The
    // range is set before the position because the control limits a position to its current range.
    pSlider->SetRange(0, count > 0 ? count - 1 : 0, TRUE);
    pSlider->SetPos(m_wndTimeline.m_Model.GetPosition());
}

void CTesmarView::OnSliderAction(int nAction, int nPos)
{
    if (IsTakeBackRunning())
        return;
    // The transport actions come with the transport commands.
}


void CTesmarView::OnScale(UINT nID)
{
    // A result of 0 means that the command has no scale, and the present one stays.
    uint32_t s = ScaleOfCommand(nID, m_wndTimeline.m_nFramesPerSecond);
    if (s != 0)
        m_wndTimeline.SetTimeScale(s);
}

// ---- export of the timeline (the export libraries) ----

ExportSource CTesmarView::MakeExportSource()
{
    // Built anew for every export, so the project path and video standard are those of the moment.
    ExportSource source;
    source.pEngine = &m_wndTimeline.m_Model;
    source.hMainWnd = AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : NULL;
    if (CDocument* pDoc = GetDocument())
        source.strProjectPath = pDoc->GetPathName();
    source.bPal = g_VideoStandard.bPal;
    source.bWide = FALSE;  // 16:9 editing is not switchable yet
    // The callback captures the model's address and not a copy, so it may be called only while
    // this view exists.
    CMltAvi* pModel = &m_wndTimeline.m_Model;
    source.stopAndWait = [pModel] { pModel->StopJobAndWait(); };
    return source;
}

void CTesmarView::OnExportAsf() { RunExportPlugin(MakeExportSource(), "expasf.dll"); }
void CTesmarView::OnExportQuickTime() { RunExportPlugin(MakeExportSource(), "expqt.dll"); }
void CTesmarView::OnExportMpeg() { RunMpegEncoderPlugin(MakeExportSource(), "qmwmenc.dll"); }

void CTesmarView::OnUpdateExportAsf(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanExportTimeline(m_bHasAsfExporter, &m_wndTimeline.m_Model, g_VideoStandard.bPal, FALSE));
}

void CTesmarView::OnUpdateExportQuickTime(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanExportTimeline(m_bHasQuickTimeExporter, &m_wndTimeline.m_Model, g_VideoStandard.bPal, FALSE));
}

void CTesmarView::OnUpdateExportMpeg(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanExportTimeline(m_bHasMpegEncoder, &m_wndTimeline.m_Model, g_VideoStandard.bPal, FALSE));
}

// The deck bar's "&Properties...": the live DV source in the clip information sheet.
void CTesmarView::ShowSourceProperties()
{
    static const char* const kNames[] = {"DV1", "DV2", "DV3"};
    // Channels 16 to 18 index the names from 0, so 17 shows "DV2". Other inputs open no sheet.
    if (m_nInputChannel < 16 || m_nInputChannel > 18)
        return;
    CFilePropertySheet sheet(this);
    sheet.RemovePage(&sheet.m_FilePage);
    sheet.RemovePage(&sheet.m_EditPage);
    sheet.SetCaptionName(kNames[m_nInputChannel - 16]);
    CString none;
    none.LoadString(IDS_NO_INFORMATION);
    CString timecode = m_pDvmill ? dvsource::Timecode(m_pDvmill, g_VideoStandard.bDropFrame) : CString();
    CString source = m_pDvmill ? dvsource::Source(m_pDvmill) : CString();
    CString date, time;
    // Date and time stand or fall together: if they can't be read, both show the "no information"
    // text.
    if (!m_pDvmill || !dvsource::RecordingDateTime(m_pDvmill, &date, &time))
        date = time = none;
    sheet.SetRecPosition(timecode.IsEmpty() ? none : timecode);
    sheet.SetRecSource(source.IsEmpty() ? none : source);
    sheet.SetRecDate(date);
    sheet.SetRecTime(time);
    sheet.DoModal();
}
