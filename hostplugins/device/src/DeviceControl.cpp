// X-Tavik's application object, its entry and the device commands.
#include "DeviceControl.h"
#include "DeckDialog.h"

#include <kvtx32.h>
#include <kvtx32_dvstatus.h>
#include <kvtxdd.h>

#include <win32x/exports.h>

#include <bit>

namespace {

// The exported entry and the static preview callback both reach their state through this object,
// since neither is handed a pointer to it.
CDeviceControlApp theApp;

constexpr int32_t kFeatures = 0x5FFF8;
// Added to kFeatures only while RealtimeLayer holds. The two share no bits, so the host then reads
// 0x1DFFF8.
constexpr int32_t kRealtimeFeatures = 0x180000;
constexpr DWORD kCodeMs = 10000;
constexpr DWORD kStepCodeMs = 350;
constexpr DWORD kConfirmMs = 9999;

}  // namespace

CDeviceControlApp& DeviceControlApp() { return theApp; }

BOOL CDeviceControlApp::InitInstance() { return TRUE; }

int CDeviceControlApp::ExitInstance()
{
    UnregisterDeckDialogClass();
    if (m_nUseCount > 0) {
        // However many opens are outstanding, the one Close below has to do the whole teardown.
        // With three opens left it would otherwise only count down to two and leave the board
        // open.
        m_nUseCount = 1;
        Close();
    }
    return CWinApp::ExitInstance();
}

int16_t CDeviceControlApp::Open()
{
    // Only the first open touches the board and fetches the rate, the shared block and the mirror;
    // nested opens just count. When VPOpen fails the count is still 0, so the next open tries the
    // board again.
    if (m_nUseCount == 0) {
        if (!VPOpen(0))
            return -1;
        m_Rate = deck::Rate::OfBoard();
        m_pCommon = KvtGetCommonMem();
        m_pShared = sharedstate::Block(m_pCommon);
        m_pMirror = static_cast<const BYTE*>(GetDvmillAddress());
        if (m_pShared) {
            sharedstate::Store(m_pShared->deviceControlOpen, 1);
            sharedstate::Store(m_pShared->realtimePlaying, 0);
            sharedstate::Store(m_pShared->lastLocateTarget, -1);
        }
        m_pGoto = std::make_unique<CGotoThread>();
    }
    ++m_nUseCount;
    m_bShuttleActive = FALSE;
    m_bGotoRunning = FALSE;
    return 0;
}

void CDeviceControlApp::Close()
{
    // A close without an open leaves the count alone: it must not make the next open skip the
    // board's.
    if (m_nUseCount <= 0)
        return;
    if (--m_nUseCount > 0)
        return;
    // The goto object goes first, while the mirror, the shared block and the board it can reach
    // through the application object are still there.
    m_pGoto.reset();
    m_bGotoRunning = FALSE;
    if (m_pShared) {
        sharedstate::Store(m_pShared->deviceControlOpen, 0);
        sharedstate::Store(m_pShared->realtimePlaying, 0);
        sharedstate::Store(m_pShared->lastLocateTarget, -1);
    }
    m_pShared = nullptr;
    m_pCommon = nullptr;
    m_pMirror = nullptr;
    VPClose();
}

BOOL CDeviceControlApp::RealtimeLayer() const
{
    return m_pShared && sharedstate::Load(m_pShared->realtimeDeviceActive) != 0;
}

int32_t CDeviceControlApp::Entry(int32_t selector, premiere::DeviceHandle handle)
{
    if (!handle || !*handle)
        return 0;
    premiere::DeviceRecord* pRecord = *handle;
    m_pAbort = pRecord->abort;
    // Only the low 16 bits of the selector choose the case. dsInit falls through to an open, so an
    // init and an open each need a dsClose of their own.
    switch (static_cast<int16_t>(selector)) {
    case premiere::dsInit:
        pRecord->hostValue = 0;
        [[fallthrough]];
    case premiere::dsOpen:
        m_nMode = 0;
        return Open();
    case premiere::dsSetup:
        return Setup();
    case premiere::dsExecute:
        return Execute(pRecord);
    case premiere::dsNotify:
        if (pRecord->suite && pRecord->suite->deviceFuncs && pRecord->suite->deviceFuncs->notify)
            pRecord->suite->deviceFuncs->notify(pRecord->hostValue);
        return 0;
    case premiere::dsClose:
        Close();
        return 0;
    default:
        return 0;
    }
}

int16_t CDeviceControlApp::Execute(premiere::DeviceRecord* pRecord)
{
    switch (pRecord->command) {
    case premiere::cmdGetFeatures:
        pRecord->features = kFeatures | (RealtimeLayer() ? kRealtimeFeatures : 0);
        return 0;
    case premiere::cmdStatus:
        return Status(pRecord);
    case premiere::cmdNewMode: {
        const int16_t nResult = NewMode(pRecord->mode);
        if (nResult == 0)
            m_nMode = pRecord->mode;
        return nResult;
    }
    case premiere::cmdGoto:
        return Goto(pRecord);
    case premiere::cmdLocate:
        return Locate(pRecord);
    case premiere::cmdShuttle:
        // For a shuttle the record's mode field carries the signed speed, for example 5 or -70,
        // and not a host mode.
        Shuttle(pRecord->mode);
        return 0;
    case premiere::cmdJogTo:
    case premiere::cmdJog:
        return 0;
    case premiere::cmdEject:
        // Eject is carried out as the head-clean mode, the one mode NewMode still sends at
        // transport 1. The host gets 0 either way; m_nMode changes only when the code was taken.
        if (NewMode(premiere::modeHeadClean) == 0)
            m_nMode = premiere::modeHeadClean;
        return 0;
    case premiere::cmdInsert:
        return -1;
    case premiere::cmdRecordPreview:
        return RecordPreview(pRecord);
    default:
        return 0;
    }
}

int16_t CDeviceControlApp::Status(premiere::DeviceRecord* pRecord)
{
    // Each status takes at least 20 ms, which paces a polling host as well as the loop in Locate.
    Sleep(20);
    // The compare-exchange of 0 with 0 is an atomic read. While Setup has its dialog up, the call
    // ends here and the record stays untouched.
    if (InterlockedCompareExchange(&m_bSetupOpen, 0, 0) != 0)
        return -2;
    pRecord->timeFormat = m_Rate.bPal ? 0 : (m_Rate.bDropFrame ? 1 : 0);
    pRecord->timeRate = static_cast<int16_t>(m_Rate.FramesPerSecond());
    // The host gets the mode found at the previous call.
    pRecord->mode = m_nMode;
    m_nMode = ModeFromDeck();
    if (m_nMode == premiere::modeGoto) {
        // cmdGoto returns while the goto still runs, so this is where the host's abort is noticed.
        // NewMode cancels the goto before it sends the stop. The record's position is left alone
        // during a goto, and the host sees the stop mode at its next status.
        if (pRecord->abort && pRecord->abort() != 0 && NewMode(premiere::modeStop) == 0)
            m_nMode = premiere::modeStop;
    } else {
        const LONG nPosition = Position();
        pRecord->position = nPosition == -1 ? 0 : nPosition;
    }
    return 0;
}

int16_t CDeviceControlApp::ModeFromDeck()
{
    if (!IsOpen())
        return -1;
    // The flag is cleared here, at the first look after the goto has ended; from then on the
    // transport byte decides the mode.
    if (m_bGotoRunning) {
        if (m_pGoto && m_pGoto->IsRunning())
            return premiere::modeGoto;
        m_bGotoRunning = FALSE;
    }
    return deck::HostMode(deck::Transport(m_pMirror));
}

BOOL CDeviceControlApp::SendCode(DWORD dwCode)
{
    // Taken before the first try, so the time spent trying counts towards the 350 ms: a step taken
    // after 100 ms is held for about another 250.
    const DWORD dwFirst = GetTickCount();
    if (!deck::SendUntilTaken(dwCode, kCodeMs))
        return FALSE;
    if (dwCode == 139 || dwCode == 146)
        deck::WaitFor([&] { return GetTickCount() - dwFirst >= kStepCodeMs; }, kStepCodeMs);
    return TRUE;
}

int16_t CDeviceControlApp::NewMode(int16_t nMode)
{
    if (!IsOpen() || nMode == premiere::modeGoto || nMode == premiere::modeSetup)
        return -1;
    // The goto is cancelled before the transport byte is read, because the codes below are chosen
    // from that byte. A mode then refused at transport 1 has cancelled the goto all the same.
    if (m_pGoto && m_pGoto->IsRunning())
        m_pGoto->Cancel();
    m_bGotoRunning = FALSE;
    const BYTE b = deck::Transport(m_pMirror);
    if (nMode != premiere::modeHeadClean && b == 1)
        return -1;
    DWORD dwFirst = 0, dwCode = 0;
    // Some modes need two codes, such as a step out of a wind, which pauses first. dwFirst stays 0
    // when one code is enough, and the second goes out only after the first was taken.
    deck::ModeCodes(nMode, b, &dwFirst, &dwCode);
    // A code the driver does not take leaves the deck where it is: the host is told so and
    // keeps the mode it had.
    if (dwFirst != 0 && !SendCode(dwFirst))
        return -1;
    return SendCode(dwCode) ? 0 : -1;
}

void CDeviceControlApp::Shuttle(int16_t nSpeed)
{
    if (!IsOpen())
        return;
    const BYTE b = deck::Transport(m_pMirror);
    if (b == 1 || b == 5 || b == 6)
        return;
    if (const DWORD dwCode = deck::ShuttleCode(nSpeed, b))
        SendCode(dwCode);
    m_bShuttleActive = nSpeed < -4 || nSpeed > 4;
}

LONG CDeviceControlApp::Position() const
{
    if (!IsOpen() || (m_pShared && sharedstate::Load(m_pShared->startingUp) != 0) || deck::Transport(m_pMirror) == 1)
        return -1;
    return deck::DriverFrames(m_Rate, FALSE);
}

LONG CDeviceControlApp::ShownFrame()
{
    // A caller that comes in while another is still reading gets the last result, -1 before there
    // is one, instead of waiting.
    if (InterlockedExchange(&m_bShownBusy, 1) != 0)
        return m_nCachedShown;
    const BYTE b = deck::Transport(m_pMirror);
    LONG nFrame = -1;
    // Transports 1 to 6 skip the packs: 3 to 6 go straight to the driver's timecode, 1 and 2 give
    // -1. Others, such as 7, try the packs first and the driver only when those give nothing.
    // startingUp holds back the driver's timecode but not the packs.
    if (b < 1 || b > 6)
        nFrame = deck::PackFrames(m_pMirror, m_Rate);
    if (nFrame == -1 && !(b == 1 || b == 2) && !(m_pShared && sharedstate::Load(m_pShared->startingUp) != 0))
        nFrame = deck::DriverFrames(m_Rate, FALSE);
    m_nCachedShown = nFrame;
    InterlockedExchange(&m_bShownBusy, 0);
    return nFrame;
}

BOOL CDeviceControlApp::CommandConfirmed(DWORD dwCode, BYTE expected, BOOL bConfirm)
{
    // Read before the code is sent, so a change that happens while it is being sent is noticed
    // too.
    LONG nLast = ShownFrame();
    if (!SendCode(dwCode))
        return FALSE;
    // Codes after which the tape stands: their confirmation is a timecode that stays.
    const BOOL bStopLike = dvstatus::TapeStandsAfter(dwCode);
    // The confirmation time starts once the code is taken, and SendCode may itself have tried for
    // 10 s, so a call can last nearly 20 s.
    const DWORD dwStart = GetTickCount();
    DWORD dwSteady = dwStart;
    int nChanges = 0;
    while (GetTickCount() - dwStart < kConfirmMs) {
        if (deck::StatusValid(m_pMirror) && deck::Transport(m_pMirror) == expected) {
            if (!bConfirm)
                return TRUE;
            const LONG nNow = ShownFrame();
            if (nNow != nLast) {
                nLast = nNow;
                dwSteady = GetTickCount();
                if (!bStopLike && ++nChanges > 10)
                    return TRUE;
            } else if (bStopLike && GetTickCount() - dwSteady >= 500) {
                return TRUE;
            }
        } else {
            dwSteady = GetTickCount();
        }
        Sleep(1);
    }
    return FALSE;
}

int16_t CDeviceControlApp::Goto(premiere::DeviceRecord* pRecord)
{
    if (!IsOpen() || !m_pGoto)
        return 0;
    // A goto while one runs is refused: the running one goes on.
    const LONG nTarget = pRecord->position < 0 ? 0 : pRecord->position;
    // Start only sets the goto going; the host follows it through Status. The result is 1 when no
    // goto is running afterwards, as for a target 40 frames ahead of a playing deck.
    m_pGoto->Start(nTarget);
    m_bGotoRunning = m_pGoto->IsRunning();
    return m_bGotoRunning ? 0 : 1;
}

int16_t CDeviceControlApp::Locate(premiere::DeviceRecord* pRecord)
{
    if (!IsOpen())
        return 0;
    if (m_pShared)
        sharedstate::Store(m_pShared->lastLocateTarget, pRecord->position);
    // Unlike Goto, a locate keeps the caller until the jump has ended. Calling Status in the loop
    // keeps the record's mode and position current meanwhile.
    CJumpThread jump;
    if (!jump.StartJump(pRecord->position, pRecord->preroll))
        return 0;
    int16_t nResult = 0;
    while (jump.IsJumpRunning()) {
        Status(pRecord);
        if (pRecord->abort && pRecord->abort() != 0) {
            // The jump is stopped before 130 is sent, so that the code follows the jump's own work
            // and does not compete with it.
            jump.StopJump();
            SendCode(130);
            nResult = 1;
            break;
        }
        Sleep(1);
    }
    jump.StopJump();
    // Set only when the frame was reached without an abort; PreviewCallback reads this word to
    // decide whether the preview goes on.
    if (nResult == 0 && jump.Reached() && m_pShared)
        sharedstate::Store(m_pShared->realtimePlaying, 1);
    return nResult;
}

int16_t CDeviceControlApp::Setup()
{
    using Construct = DWORD(WINAPI*)(LPCSTR, HWND);
    using SetPage = DWORD(WINAPI*)(DWORD, DWORD);
    using DoModal = LONG(WINAPI*)(DWORD);
    using Destruct = DWORD(WINAPI*)(DWORD);
    HMODULE module = LoadLibraryA("boardset.dll");
    if (!module)
        return 0;
    auto construct = std::bit_cast<Construct>(GetProcAddress(module, MAKEINTRESOURCE(1)));
    auto setPage = std::bit_cast<SetPage>(GetProcAddress(module, MAKEINTRESOURCE(7)));
    auto doModal = std::bit_cast<DoModal>(GetProcAddress(module, MAKEINTRESOURCE(3)));
    auto destruct = std::bit_cast<Destruct>(GetProcAddress(module, MAKEINTRESOURCE(2)));
    // The functions are found by ordinal, and none is called unless all four are there, since a
    // constructed dialog must also be destructed. The host gets 0 whether or not a dialog was
    // shown.
    if (construct && setPage && doModal && destruct) {
        InterlockedExchange(&m_bSetupOpen, 1);
        // The host's main window: the active window of the host's thread.
        const DWORD key = construct(nullptr, GetActiveWindow());
        setPage(key, 2);
        doModal(key);
        destruct(key);
        InterlockedExchange(&m_bSetupOpen, 0);
    }
    FreeLibrary(module);
    return 0;
}

int16_t CDeviceControlApp::RecordPreview(premiere::DeviceRecord* pRecord)
{
    if (RealtimeLayer()) {
        // Waits up to 10 s for the overlay library to report that it is not open, then shows the
        // dialog in any case.
        deck::WaitFor([] { return DDGetOepnStatus() == 0; }, 10000);
        CDeckDialog dialog;
        if (dialog.DoModal() != IDOK)
            return -1;
    }
    m_bPreviewReached = FALSE;
    // From here the preview is driven by PreviewCallback, which takes itself out of the record
    // when it ends.
    pRecord->callback = &CDeviceControlApp::PreviewCallback;
    m_nMode = premiere::modeRecord;
    return 0;
}

int32_t WINAPI CDeviceControlApp::PreviewCallback(premiere::DeviceHandle handle)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!handle || !*handle)
        return 0;
    premiere::DeviceRecord* pRecord = *handle;
    Sleep(10);
    CDeviceControlApp& app = theApp;
    // Without a shared block there is no word to ask, and the preview counts as reached.
    if (app.m_pShared && sharedstate::Load(app.m_pShared->realtimePlaying) == 0)
        app.m_bPreviewReached = FALSE;
    else
        app.m_bPreviewReached = TRUE;
    app.Status(pRecord);
    // Status has just replaced m_nMode with the mode found on the deck, so the preview ends as
    // soon as the deck is no longer recording.
    if (app.m_nMode != premiere::modeRecord || !app.m_bPreviewReached) {
        SendCode(130);
        pRecord->callback = nullptr;
    }
    return 0;
}

namespace {

int32_t WINAPI xDevice(int32_t selector, premiere::DeviceHandle handle)
{
    // The host calls in from outside MFC, so the module state must be switched before anything
    // looks up this module's application object or resources.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return static_cast<int16_t>(theApp.Entry(selector, handle));
}

}  // namespace

TAVIK_MODULE("X-Tavik.prm", AfxDllMain);
TAVIK_EXPORT(xDevice);
