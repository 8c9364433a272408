// rm-Tavik's application object, its entry and the selectors of a capture window.
#include "RecordModule.h"
#include "OptionsDlg.h"
#include "OverlayTools.h"

#include <kvtx32.h>
#include <kvtxdd.h>

#include <win32x/exports.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

CRecordModuleApp theApp;

constexpr char kSection[] = "Tavik.rm-Tavik";
constexpr char kIni[] = "sarvico.ini";
// The longest wait of a stop for its capture thread; the stop request stays set after it.
constexpr DWORD kStopWaitMs = 20000;

// Instances live in the host's memory. A missing link in the chain of function tables gives
// nullptr, which Open turns into its error 6.
void* Allocate(premiere::StandardRecord* pStandard, int32_t nSize)
{
    if (!pStandard || !pStandard->suite || !pStandard->suite->memoryFuncs || !pStandard->suite->memoryFuncs->allocate)
        return nullptr;
    return pStandard->suite->memoryFuncs->allocate(nSize);
}

void Free(premiere::StandardRecord* pStandard, void* pBlock)
{
    if (pStandard && pStandard->suite && pStandard->suite->memoryFuncs && pStandard->suite->memoryFuncs->free)
        pStandard->suite->memoryFuncs->free(pBlock);
}

}  // namespace

CRecordModuleApp& RecordModuleApp() { return theApp; }

BOOL CRecordModuleApp::InitInstance()
{
    InitializeCriticalSection(&MediaStopLock);
    m_bStopLock = TRUE;
    // The board's adjustments decide the television standard once for the process: 576 lines at 25
    // frames, or 480 lines at 29.97. Drop-frame counting is considered only for the latter.
    m_bPal = KvtGetAdjustment(1) == 1;
    m_nLines = m_bPal ? 576 : 480;
    m_bDropFrame = !m_bPal && KvtGetAdjustment(4) == 1;
    m_dwSeparateCapture = GetPrivateProfileIntA(kSection, "SeparateCapture", 0, kIni);
    m_wInputChannel = static_cast<WORD>(GetPrivateProfileIntA(kSection, "InputChannel", 16, kIni));
    // A stored channel of 0 is kept; with any other value, and with the default of 16, the channel
    // the board is set to now is used instead.
    if (m_wInputChannel != 0)
        m_wInputChannel = static_cast<WORD>(KvtGetInputChannel());
    return TRUE;
}

int CRecordModuleApp::ExitInstance()
{
    // Unloaded with opens outstanding: the whole close, so that the board is handed back.
    if (m_nUseCount > 0) {
        // With three opens outstanding, setting the count to 1 lets a single CloseBoard reach zero
        // and run the shutdown once.
        m_nUseCount = 1;
        CloseBoard();
    }
    if (m_bStopLock) {
        DeleteCriticalSection(&MediaStopLock);
        m_bStopLock = FALSE;
    }
    return CWinApp::ExitInstance();
}

// Only the first open reaches the board; later ones just raise the count. A failed VPOpen leaves
// the count at 0, so the next open tries again. The shared memory may be absent, and each use of
// its pointers is guarded for that.
BOOL CRecordModuleApp::OpenBoard()
{
    if (m_nUseCount == 0) {
        if (!VPOpen(0))
            return FALSE;
        m_pCommonMem = KvtGetCommonMem();
        CommonMemory* pRegion = sharedstate::Region(m_pCommonMem);
        m_pBoardReleased = pRegion ? &pRegion->boardReleased : nullptr;
        m_pShared = sharedstate::Block(m_pCommonMem);
        // The count lies in memory shared with other programs, hence the atomic addition.
        if (pRegion)
            std::atomic_ref<int32_t>(pRegion->useCount).fetch_add(1);
        m_pDvMill = static_cast<const BYTE*>(GetDvmillAddress());
        if (m_pShared)
            sharedstate::Store(m_pShared->recordModuleOpen, 1);
    }
    ++m_nUseCount;
    return TRUE;
}

// The last close writes the shared words first and closes the board after that. Calls without a
// matching open do nothing.
void CRecordModuleApp::CloseBoard()
{
    if (m_nUseCount == 0)
        return;
    if (--m_nUseCount != 0)
        return;
    if (m_pShared)
        sharedstate::Store(m_pShared->recordModuleOpen, 0);
    if (m_pBoardReleased)
        sharedstate::Store(*m_pBoardReleased, 1);
    if (CommonMemory* pRegion = sharedstate::Region(m_pCommonMem)) {
        std::atomic_ref<int32_t> count(pRegion->useCount);
        int32_t n = count.load();
        // Lowers the shared count without going below 0. When another program changed it in
        // between, compare_exchange_weak loads the new value into n and the test is made again.
        while (n > 0 && !count.compare_exchange_weak(n, n - 1)) {
        }
    }
    VPClose();
}

// Turns a timecode into a frame number, or -1 when it does not fit a positive LONG. The sums are
// made in 64 bits so that large hours cannot overflow before the range test.
LONG CRecordModuleApp::TimecodeToFrame(LONG h, LONG m, LONG s, LONG f) const
{
    long long frames;
    if (m_bPal || !m_bDropFrame) {
        frames = ((static_cast<long long>(h) * 60 + m) * 60 + s) * (m_bPal ? 25 : 30) + f;
    } else {
        // Prepare passes a whole length as seconds, so they are carried into minutes first: 90
        // seconds become 1 minute 30, or 1800 + 900 - 2 = 2698 frames.
        m += s / 60;
        s %= 60;
        long long minutes = static_cast<long long>(h) * 60 + m;
        const long long tens = minutes / 10;
        const long long rest = minutes % 10;
        // Drop-frame counting leaves out the numbers 0 and 1 at the start of each minute except
        // every tenth, so these two are moved to 2. That makes 00:01:00:00 frame 1800, right after
        // 00:00:59:29 as 1799.
        if (rest != 0 && s == 0 && f < 2)
            f = 2;
        // Ten minutes hold 10 * 1800 - 18 = 17982 frames. Within a block of ten, each further
        // minute lacks two numbers, which the last term takes off.
        frames = tens * 17982 + rest * 1800 + static_cast<long long>(s) * 30 + f - 2 * rest;
    }
    if (frames < 0 || frames > 0x7FFFFFFF)
        return -1;
    return static_cast<LONG>(frames);
}

BOOL CRecordModuleApp::IsWideInput() const { return overlaytools::IsWideInput(m_pDvMill, m_bPal); }

BOOL CRecordModuleApp::StartupOrBusy() const
{
    // Without the shared block the answer is FALSE, and the preview goes ahead.
    return m_pShared && (sharedstate::Load(m_pShared->startingUp) != 0 || sharedstate::Load(m_pShared->busy) != 0);
}

// ---- selectors ----

int32_t CRecordModuleApp::GetInfo(premiere::RecInfoRec* pInfo)
{
    std::memset(pInfo, 0, sizeof *pInfo);
    pInfo->fileType = premiere::FourCC("AVIV");
    pInfo->classId = premiere::FourCC("TVKX");
    static const int32_t kFlags[13] = {1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0};
    std::memcpy(pInfo->flags, kFlags, sizeof kFlags);
    // The options depend on the host version, which Entry stores just before it calls this method.
    pInfo->options64 = pInfo->options68 = m_nHostVersion >= 2 ? 1 : 0;
    pInfo->options72 = m_nHostVersion >= 3 ? 6 : 0;
    // The rate is a fraction: 25 / 1 or 2997 / 100 = 29.97 frames per second.
    pInfo->rateValue = m_bPal ? 25 : 2997;
    pInfo->rateScale = m_bPal ? 1 : 100;
    pInfo->width156 = pInfo->width164 = pInfo->width176 = 720;
    pInfo->lines160 = pInfo->lines168 = pInfo->lines180 = m_nLines;
    // The width stands in the upper 16 bits and the line count in the lower: 720 by 576 gives
    // 47186496.
    pInfo->sizeCode172 = 720 * 65536 + m_nLines;
    pInfo->audioType = premiere::FourCC("WAVE");
    return premiere::recNoError;
}

int32_t CRecordModuleApp::Open(RecordInstance** ppOut, HWND* pWindow, premiere::StandardRecord* pStandard)
{
    if (ppOut)
        *ppOut = nullptr;
    if (!OpenBoard())
        return 5;
    auto* p = static_cast<RecordInstance*>(Allocate(pStandard, sizeof(RecordInstance)));
    if (!p) {
        // The open just counted is given back, as the host gets no instance to close.
        CloseBoard();
        return 6;
    }
    // Zero is the starting state of each field: no threads, no preview, no overlay. The structure
    // must therefore stay plain data without constructors.
    std::memset(p, 0, sizeof *p);
    p->pStandard = pStandard;
    p->hPreview = pWindow ? *pWindow : nullptr;
    p->bOpen = 1;
    if (ppOut)
        *ppOut = p;
    return premiere::recNoError;
}

// The order matters: the overlay and the threads need the open board, and the instance is freed
// last because the steps before still read it.
int32_t CRecordModuleApp::Close(RecordInstance* p)
{
    if (p->bOverlayOn)
        OverlayOff(p, TRUE);
    DeleteThreads(p);
    CloseBoard();
    Free(p->pStandard, p);
    return premiere::recNoError;
}

// Takes over the host's settings and creates the thread object for the job; the thread itself runs
// only from Start. Video wins when both are asked for, with the sound going into the same file, so
// an instance has at most one thread. With neither, Start and Service simply succeed.
int32_t CRecordModuleApp::Prepare(RecordInstance* p, const premiere::RecCaptureSetup* pSetup)
{
    p->bStill = pSetup->still;
    p->bVideo = pSetup->video;
    if (p->bStill)
        return premiere::recUnsupported;
    p->bAudio = pSetup->audio;
    // The path goes into a field of 256 bytes: a longer one is refused as a file that cannot be
    // made, by the job.
    const size_t nLength = strnlen(pSetup->path, sizeof pSetup->path);
    // The longest path that fits has 255 characters; the added 1 copies its terminating zero.
    if (nLength < sizeof p->szPath)
        std::memcpy(p->szPath, pSetup->path, nLength + 1);
    else
        p->szPath[0] = '\0';
    p->bPathRefused = nLength >= sizeof p->szPath;
    p->pStatus = pSetup->statusCallback;
    p->pAbort = pSetup->abortCallback;
    p->pCallbackData = pSetup->callbackData;
    p->nLimit = TimecodeToFrame(0, 0, pSetup->seconds, 0);
    if (p->nLimit < 0)
        p->nLimit = 0;
    // A length in frames from a newer host replaces the one worked out from seconds.
    if (m_nHostVersion >= 2 && pSetup->frames != 0)
        p->nLimit = pSetup->frames;
    // Clears the IN frame of an earlier job. Start reads this word, so only a target stored
    // between the two calls sets an IN frame.
    if (m_pShared)
        sharedstate::Store(m_pShared->lastLocateTarget, -1);
    // The instance uses 0 for no limit, but the threads would stop on their first frame with 0;
    // they take -1 for it.
    const LONG nThreadLimit = p->nLimit == 0 ? -1 : p->nLimit;
    DeleteThreads(p);
    if (p->bVideo) {
        try {
            // An exception must not pass through the host's call, so it is turned into a result
            // code.
            p->pVidThread = new CVidThread;
        } catch (...) {
            return 6;
        }
        // Both switches are static and hence shared by all video threads, not held by this
        // instance.
        CAVIThread::s_bReferenceCapture = m_dwSeparateCapture != 0;
        CAVIThread::s_bVideoOnly = !p->bAudio;
        p->pVidThread->SetCaptureLimit(nThreadLimit);
    } else if (p->bAudio) {
        try {
            p->pAudThread = new CAudThread;
        } catch (...) {
            return 6;
        }
        p->pAudThread->SetCaptureLimit(nThreadLimit);
    }
    return premiere::recNoError;
}

int32_t CRecordModuleApp::Start(RecordInstance* p)
{
    // The host may have cancelled since Prepare; nothing has been started at this point.
    if (p->pAbort && p->pAbort(p->pCallbackData) != 0)
        return premiere::recAborted;
    const LONG nIn = m_pShared ? sharedstate::Load(m_pShared->lastLocateTarget) : -1;
    // A refused path ends the job as a file that cannot be made.
    const bool bRefused = p->bPathRefused != 0;
    if (p->pVidThread) {
        p->pVidThread->SetInFrame(nIn);
        // The empty name makes the job return before it creates a file. Service then reports the
        // error from bPathRefused.
        p->pVidThread->StartCapture(CAVIThread::modeCapture, bRefused ? "" : p->szPath);
    } else if (p->pAudThread) {
        p->pAudThread->SetInFrame(nIn);
        p->pAudThread->StartCapture(CAVIThread::modeCapture, bRefused ? "" : p->szPath);
    }
    return premiere::recNoError;
}

// The host calls this repeatedly during a capture. It passes on the thread's result as soon as
// there is one, and until then reports the number of written frames. The sleep keeps the polling
// from using up the processor.
int32_t CRecordModuleApp::Service(RecordInstance* p)
{
    Sleep(20);
    if (!p->pStatus)
        return premiere::recNoError;
    if (p->bPathRefused)
        return CVidThread::resultCannotCreate;
    LONG nResult = 0, nFrame = 0;
    if (p->pVidThread) {
        nResult = p->pVidThread->GetResult();
        nFrame = p->pVidThread->GetDisplayFrame();
    } else if (p->pAudThread) {
        nResult = p->pAudThread->GetResult();
        nFrame = p->pAudThread->GetDisplayFrame();
    } else {
        return premiere::recNoError;
    }
    if (nResult != 0)
        return nResult;
    // A nonzero answer is the host's wish to stop. The thread is only asked here; it leaves its
    // loop by itself and still writes the remaining frames.
    if (p->pStatus(p->pCallbackData, "", nFrame) != 0) {
        if (p->pVidThread)
            p->pVidThread->RequestStop();
        else
            p->pAudThread->RequestStop();
    }
    return premiere::recNoError;
}

int32_t CRecordModuleApp::StopCapture(RecordInstance* p)
{
    auto wait = [](auto* pThread) {
        pThread->RequestStop();
        const DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it is 32 ms.
        while (pThread->IsRunning() && GetTickCount() - start < kStopWaitMs)
            Sleep(1);
    };
    if (p->pVidThread)
        wait(p->pVidThread);
    else if (p->pAudThread)
        wait(p->pAudThread);
    // A limit of 0 and a cleared state keep MessageHook from sending Escape for clicks after the
    // job.
    p->nLimit = 0;
    p->nEscState = 0;
    return premiere::recNoError;
}

int32_t CRecordModuleApp::DeleteThreads(RecordInstance* p)
{
    // A thread that still runs (a stop that gave up waiting) is left to end on its own rather
    // than deleted under it.
    if (p->pVidThread && !p->pVidThread->IsRunning())
        delete p->pVidThread;
    if (p->pAudThread && !p->pAudThread->IsRunning())
        delete p->pAudThread;
    p->pVidThread = nullptr;
    p->pAudThread = nullptr;
    return premiere::recNoError;
}

int32_t CRecordModuleApp::Options(RecordInstance* p, HWND* pParent)
{
    p->bDialogUp = 1;
    {
        CWnd* pParentWnd = pParent && *pParent ? CWnd::FromHandle(*pParent) : nullptr;
        COptionsDlg dlg(pParentWnd);
        dlg.m_bSeparateCapture = m_dwSeparateCapture != 0;
        dlg.DoModal();
    }
    // Read back whatever the user pressed: the dialog writes the value only on OK, so after Cancel
    // the old one comes back. The channel comes from the board for the same reason, as Cancel has
    // restored it there.
    m_dwSeparateCapture = GetPrivateProfileIntA(kSection, "SeparateCapture", 0, kIni);
    m_wInputChannel = static_cast<WORD>(KvtGetInputChannel());
    char text[16];
    std::snprintf(text, sizeof text, "%u", unsigned(m_wInputChannel));
    WritePrivateProfileStringA(kSection, "InputChannel", text, kIni);
    p->bDialogUp = 0;
    return premiere::recNoError;
}

// The display rectangle is in client coordinates of its window, as the window's DC expects, so no
// origin is added.
void CRecordModuleApp::PaintArea(RecordInstance* p, COLORREF colour) const
{
    HWND window = p->display.window ? p->display.window : p->hPreview;
    if (!window)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    RECT area{p->display.left, p->display.top, p->display.left + p->display.width, p->display.top + p->display.height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// Claims the board for this preview and builds the overlay if there is none. While the board is
// starting up or busy nothing is changed.
void CRecordModuleApp::ShowPreview(RecordInstance* p)
{
    if (StartupOrBusy())
        return;
    CommonMemory* pRegion = sharedstate::Region(m_pCommonMem);
    if (!p->bPreviewShown) {
        // Another program holds the board: only the button face.
        if (pRegion && sharedstate::Load(pRegion->useCount) > 1 && sharedstate::Load(pRegion->boardReleased) == 0) {
            // The preview stays marked as not shown, so Idle tries again until the other program
            // lets the board go.
            PaintArea(p, GetSysColor(COLOR_BTNFACE));
            return;
        }
        if (m_pBoardReleased)
            sharedstate::Store(*m_pBoardReleased, 0);
        p->bPreviewShown = 1;
    }
    if (!p->bOverlayOn && !CreateOverlay(p)) {
        // The board is not told to stop, because a failed CreateOverlay never got as far as
        // KvtStartOverlay.
        OverlayOff(p, FALSE);
        PaintArea(p, GetSysColor(COLOR_BTNFACE));
    }
    KvtSetInputChannel(m_wInputChannel);
}

void CRecordModuleApp::HidePreview(RecordInstance* p)
{
    if (StartupOrBusy() || !p->bOpen || !p->bPreviewShown)
        return;
    if (p->bOverlayOn)
        OverlayOff(p, TRUE);
    PaintArea(p, GetSysColor(COLOR_BTNFACE));
    p->bPreviewShown = 0;
    // Tells other programs that the board is free again; ShowPreview tests this word before it
    // claims the board.
    if (m_pBoardReleased)
        sharedstate::Store(*m_pBoardReleased, 1);
}

void CRecordModuleApp::Idle(RecordInstance* p)
{
    Sleep(10);
    if (!p->bPreviewShown) {
        if (p->display.window == nullptr)
            p->display.window = p->hPreview;
        ShowPreview(p);
    }
    // A window disabled by a modal dialog is left alone until it is enabled again.
    if (p->bOverlayOn && p->display.window && IsWindowEnabled(p->display.window)) {
        const LONG bWide = IsWideInput() ? 1 : 0;
        const POINT origin = ClientOrigin(p);
        // The cases are ordered by how much they redo. A changed picture shape stops the board's
        // overlay and places it anew, and a moved window only places it. Both paint the area as
        // well, so a waiting repaint matters only when neither applies.
        if (bWide != m_bLastWide) {
            m_bLastWide = bWide;
            KvtStopOverlay();
            PlaceOverlay(p);
        } else if (origin.x != p->ptOrigin.x || origin.y != p->ptOrigin.y) {
            PlaceOverlay(p);
        } else if (p->bRepaint) {
            PaintArea(p, static_cast<COLORREF>(m_nKeyColour));
        }
    }
    p->bRepaint = 0;
}

void CRecordModuleApp::SetDisplay(RecordInstance* p, premiere::RecDisplayRec* pDisplay)
{
    pDisplay->reserved = 0;
    p->display = *pDisplay;
    p->hPreview = pDisplay->window;
    // If either side is too small, both are set to the minimum, 180 by 144 with 576 lines or 180
    // by 120 with 480. The overlay is not placed on this path.
    if (p->display.width < 180 || p->display.height < m_nLines / 4) {
        p->display.width = 180;
        p->display.height = m_nLines / 4;
        return;
    }
    if (!p->bPreviewShown)
        return;
    if (p->bOverlayOn) {
        KvtStopOverlay();
        PlaceOverlay(p);
    } else {
        ShowPreview(p);
    }
}

// Follows the host window's messages to keep the overlay in place and to turn a mouse click during
// a limited capture into Escape. The state is 0 while waiting, 1 for Escape, 2 for Escape and
// close, and -1 once sent.
void CRecordModuleApp::MessageHook(RecordInstance* p, const premiere::RecMessageRec* pMessage)
{
    auto isButtonDown = [](UINT message) {
        return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    };
    switch (pMessage->message) {
    case WM_MOVE:
        if (p->bOverlayOn)
            PlaceOverlay(p);
        break;
    case WM_PAINT:
        // Painting is left to Idle, which does it once however many messages came in.
        if (p->bOverlayOn)
            p->bRepaint = 1;
        break;
    case WM_MOUSEACTIVATE:
        // This message carries the hit-test code in the low word of lParam and the mouse message
        // in the high word. A click on the close button therefore gives state 2.
        if (isButtonDown(HIWORD(pMessage->lParam)) && p->nLimit != 0 && p->nEscState == 0)
            p->nEscState = LOWORD(pMessage->lParam) == HTCLOSE ? 2 : 1;
        break;
    case WM_PARENTNOTIFY:
        if (isButtonDown(LOWORD(pMessage->wParam)) && p->nLimit != 0 && p->nEscState == 0)
            p->nEscState = 1;
        break;
    default:
        break;
    }
    if (p->nEscState == 1 || p->nEscState == 2) {
        PostMessageA(p->hPreview, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageA(p->hPreview, WM_KEYUP, VK_ESCAPE, 1);
        if (p->nEscState == 2)
            PostMessageA(p->hPreview, WM_CLOSE, 0, 0);
        // Blocks further clicks until StopCapture sets the state back to 0, so a job gets one
        // Escape.
        p->nEscState = -1;
    }
}

POINT CRecordModuleApp::ClientOrigin(const RecordInstance* p) const
{
    POINT origin{0, 0};
    if (p->display.window)
        ClientToScreen(p->display.window, &origin);
    return origin;
}

LONG CRecordModuleApp::FindKeyColour()
{
    // Searched once a process.
    if (m_nKeyColour == -1)
        m_nKeyColour = overlaytools::FindKeyColour();
    return m_nKeyColour;
}

// Builds the overlay step by step, and each failure undoes what was opened before it. The overlay
// counts as on only after the colour key is set. If the final placing fails, ShowPreview takes it
// down.
BOOL CRecordModuleApp::CreateOverlay(RecordInstance* p)
{
    if (!p->display.window || !DDOpen(0))
        return FALSE;
    DWORD dwSupport = 0;
    if (!DDCanOverlay(&dwSupport, 0) || dwSupport == 0) {
        DDClose(0);
        return FALSE;
    }
    p->nSurfaceKind = KvtGetAdjustment(2) == 1 ? 2 : 1;
    if (!DDCreateOverlay(p->display.window, 720, static_cast<DWORD>(m_nLines), static_cast<DWORD>(p->nSurfaceKind))) {
        DDClose(0);
        return FALSE;
    }
    DDINFORMATION info{};
    if (!DDGetInformation(&info, 0)) {
        DDDestroyOverlay(0);
        DDClose(0);
        return FALSE;
    }
    p->pSurface = info.lpSurface;
    const LONG nKey = FindKeyColour();
    if (nKey == -1) {
        DDDestroyOverlay(0);
        DDClose(0);
        return FALSE;
    }
    const COLORREF key = static_cast<COLORREF>(nKey);
    const DWORD r = GetRValue(key), g = GetGValue(key), b = GetBValue(key);
    // The key must be in the screen's own pixel format to match what is painted. Red 8, green 16,
    // blue 24 becomes 1091 with 15 bits, 2179 with 16 bits, where green has six, and 0x081018 in
    // the default case. With 8 bits it is a palette index.
    DWORD packed;
    switch (info.dwBitsPerPixel) {
    case 8: {
        HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
        const UINT index = palette ? GetNearestPaletteIndex(palette, key) : CLR_INVALID;
        if (index == CLR_INVALID) {
            DDDestroyOverlay(0);
            DDClose(0);
            return FALSE;
        }
        packed = index;
        break;
    }
    case 15:
        packed = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        break;
    case 16:
        packed = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        break;
    default:
        packed = r << 16 | g << 8 | b;
        break;
    }
    // Lower and upper bound are equal, so exactly one colour is keyed.
    DDSetColorKey(packed, packed, 0);
    p->bOverlayOn = 1;
    // Remembered so that the next Idle does not take the present shape for a change.
    m_bLastWide = IsWideInput() ? 1 : 0;
    return PlaceOverlay(p);
}

// Works out where the picture goes on the screen, starts the board's output and paints the key
// colour beneath it. It is also called for an overlay that is already on, after a move or a change
// of size.
BOOL CRecordModuleApp::PlaceOverlay(RecordInstance* p)
{
    RECT dest{p->display.left, p->display.top, p->display.left + p->display.width, p->display.top + p->display.height};
    const POINT origin = ClientOrigin(p);
    // Idle compares this origin with the current one to notice that the window has moved.
    p->ptOrigin = origin;
    OffsetRect(&dest, origin.x, origin.y);
    RECT picture = dest;
    if (IsWideInput()) {
        const LONG nWidth = dest.right - dest.left;
        // Wide pictures are fitted to the width and centred: 720 by 576 gives 720 / 16 * 9 = 405
        // lines, starting (576 - 405) / 2 = 85 below the top. The division comes first, so widths
        // that are no multiple of 16 lose a little height.
        const LONG nHeight = nWidth / 16 * 9;
        picture.top = dest.top + (dest.bottom - dest.top - nHeight) / 2;
        picture.bottom = picture.top + nHeight;
    }
    // The source is no larger than the surface. A smaller window gets a source of its own size, so
    // the picture is not scaled down.
    LONG nSourceWidth = std::min<LONG>(picture.right - picture.left, 720);
    const LONG nSourceHeight = std::min<LONG>(picture.bottom - picture.top, m_nLines);
    if (p->nSurfaceKind == 0) {
        if (nSourceWidth > 180 && nSourceWidth < 360)
            nSourceWidth = 180;
        else if (nSourceWidth > 360 && nSourceWidth < 720)
            nSourceWidth = 360;
    }
    p->rcSource = RECT{0, 0, nSourceWidth, nSourceHeight};
    p->rcDest = picture;
    if (!DDEnableOverlay(&p->rcSource, &p->rcDest, 0))
        return FALSE;
    KvtStartOverlay(p->display.window, reinterpret_cast<DWORD_PTR>(p->pSurface),
                    static_cast<DWORD>(nSourceWidth), static_cast<DWORD>(nSourceHeight), p->nSurfaceKind == 1 ? 1 : 0);
    // The key colour where the picture goes, black bars above and below a wide one.
    PaintArea(p, RGB(0, 0, 0));
    HDC dc = GetDC(p->display.window);
    if (dc) {
        RECT area = picture;
        // The picture is in screen coordinates, while the DC counts from the client origin.
        OffsetRect(&area, -origin.x, -origin.y);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(m_nKeyColour));
        FillRect(dc, &area, brush);
        DeleteObject(brush);
        ReleaseDC(p->display.window, dc);
    }
    return TRUE;
}

void CRecordModuleApp::OverlayOff(RecordInstance* p, BOOL bStopBoard)
{
    // The board writes into the overlay surface, so it has to stop before the surface is destroyed
    // below.
    if (bStopBoard)
        KvtStopOverlay();
    DDDisableOverlay(&p->rcSource, &p->rcDest, 0);
    DDDestroyOverlay(0);
    DDClose(0);
    p->bOverlayOn = 0;
}

// Takes each call of the host. What p1 and p2 point to depends on the selector: p1 is the instance
// for most, but an info record, an output pointer or a format record for others, so p must not be
// used before the switch.
int32_t CRecordModuleApp::Entry(int32_t selector, premiere::StandardRecord* pStandard, intptr_t p1, intptr_t p2)
{
    auto* p = reinterpret_cast<RecordInstance*>(p1);
    switch (selector) {
    case premiere::recGetInfo:
        // Kept for later calls, as GetInfo and Prepare choose their fields by it.
        m_nHostVersion = pStandard ? pStandard->version : 0;
        return GetInfo(reinterpret_cast<premiere::RecInfoRec*>(p1));
    case premiere::recStartup:
        return premiere::recNoError;
    case premiere::recOpen:
        return Open(reinterpret_cast<RecordInstance**>(p1), reinterpret_cast<HWND*>(p2), pStandard);
    case premiere::recClose:
        return p ? Close(p) : premiere::recNoError;
    case premiere::recPrepare:
        return Prepare(p, reinterpret_cast<const premiere::RecCaptureSetup*>(p2));
    case premiere::recRecord:
        return Start(p);
    case premiere::recService:
        return Service(p);
    case premiere::recStop:
        return StopCapture(p);
    case premiere::recDispose:
        return DeleteThreads(p);
    case premiere::recQueryDevice:
    case premiere::recSetDevice:
    case premiere::recQueryReserved:
        return premiere::recUnsupported;
    case premiere::recOptions:
        return Options(p, reinterpret_cast<HWND*>(p2));
    case premiere::recShowWindow:
        if (!p)
            return premiere::recNoError;
        if (p2)
            ShowPreview(p);
        else
            HidePreview(p);
        p->bActive = p2 != 0;
        return premiere::recNoError;
    case premiere::recGetAudioFormat: {
        auto* pFormat = reinterpret_cast<premiere::RecAudioFormatRec*>(p1);
        // Only index 0 exists; the error tells a host that lists the formats where to end.
        if (p2 != 0)
            return premiere::recBadFormatIndex;
        pFormat->format = premiere::FourCC("RAW ");
        pFormat->value264 = 0;
        return premiere::recNoError;
    }
    case premiere::recIdle:
        Idle(p);
        return premiere::recNoError;
    case premiere::recSetDisplay:
        SetDisplay(p, reinterpret_cast<premiere::RecDisplayRec*>(p2));
        return premiere::recNoError;
    case premiere::recUpdateDisplay:
        if (!p->bPreviewShown)
            ShowPreview(p);
        Idle(p);
        return premiere::recNoError;
    case premiere::recGetDisplay:
        *reinterpret_cast<premiere::RecDisplayRec*>(p2) = p->display;
        return premiere::recNoError;
    case premiere::recGetButtonText: {
        auto* pButton = reinterpret_cast<premiere::RecButtonRec*>(p2);
        pButton->shown = 1;
        pButton->enabled = 1;
        std::strcpy(pButton->text, "Option...");
        return premiere::recNoError;
    }
    case premiere::recMessage:
        MessageHook(p, reinterpret_cast<const premiere::RecMessageRec*>(p2));
        return premiere::recNoError;
    default:
        return premiere::recUnsupported;
    }
}

namespace {

int32_t WINAPI RecEntry(int32_t selector, premiere::StandardRecord* pStandard, intptr_t p1, intptr_t p2)
{
    // Switches MFC to this module's state for the length of the call, so that the settings dialog
    // is looked up in its own resources and not in the host's. It has to come before any MFC use.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return theApp.Entry(selector, pStandard, p1, p2);
}

}  // namespace

TAVIK_MODULE("rm-Tavik.prm", AfxDllMain);
TAVIK_EXPORT(RecEntry);
