// KVTXSP's application object and its twelve exports.
#include "SmartPlay.h"

#include <kvtx32.h>

#include <win32x/exports.h>

#include <atomic>
#include <cstring>

namespace {

// The one object behind the exports, so the plug-in holds a single sequence at a time; the host's
// handle is used only to hand it back in the callback. The calls build on each other: Open checks
// the formats and fetches the shared block, AddFile fills the timeline, Prepare writes it out and
// empties it, Play starts the player, and Stop and GetCurPos follow it. Play, Stop and GetCurPos
// read through m_pShared, which only Open sets, so an accepted Open must come first.
CSmartPlayApp theApp;

constexpr DWORD kFourccKvtx = mmioFOURCC('k', 'v', 't', 'x');
// Open takes this lower-case spelling, but GetCapability answers 0 to it.
constexpr DWORD kFourccMzdvLower = mmioFOURCC('m', 'z', 'd', 'v');
constexpr DWORD kFourccMzdv = mmioFOURCC('M', 'Z', 'D', 'V');

int32_t LoadWord(const int32_t& word) { return sharedstate::Load(word); }
void StoreWord(int32_t& word, int32_t value) { sharedstate::Store(word, value); }

HWND PlayerWindow(const SharedStateBlock* pShared)
{
    // The block keeps the window as a 32-bit word, widened here to pointer size; 0 means that no
    // window has been published.
    uint32_t value = sharedstate::Load(pShared->smartPlayer.playerWindow);
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

}  // namespace

BOOL CSmartPlayApp::InitInstance()
{
    InitializeCriticalSection(&MediaStopLock);
    m_bStopLock = TRUE;
    // The line count fixed here decides which height and wide width Open accepts for as long as
    // the module is loaded.
    m_nLines = KvtGetAdjustment(1) == 1 ? 576 : 480;
    m_Timeline.emplace();
    return TRUE;
}

int CSmartPlayApp::ExitInstance()
{
    // Closing the handle only gives up the hold on the process: a player still running goes on.
    if (m_hPlayer) {
        CloseHandle(m_hPlayer);
        m_hPlayer = nullptr;
    }
    // The timeline is destroyed before the lock is deleted, the reverse of InitInstance, so the
    // lock outlives it.
    m_Timeline.reset();
    if (m_bStopLock) {
        DeleteCriticalSection(&MediaStopLock);
        m_bStopLock = FALSE;
    }
    return CWinApp::ExitInstance();
}

DWORD CSmartPlayApp::Initialize()
{
    if (!VPOpen(0)) {
        // The text says that the hardware cannot be accessed correctly and that the program will
        // be ended. The box holds the host's call until the user answers it, and then 0 is
        // returned.
        MessageBoxA(nullptr, "ハードウェアに正しくアクセスできません。\nプログラムを強制終了します。", nullptr,
                    MB_OK | MB_ICONSTOP);
        return 0;
    }
    m_bBoardOpen = TRUE;
    return 1;
}

void CSmartPlayApp::Uninitialize()
{
    // The flag pairs VPClose with a VPOpen that succeeded, so a call after a failed Initialize, or
    // a second call, closes nothing.
    if (m_bBoardOpen)
        VPClose();
    m_bBoardOpen = FALSE;
}

DWORD CSmartPlayApp::GetCapability(upb::Capability* pCapability)
{
    if (!pCapability)
        return 0;
    if (pCapability->fourcc == kFourccKvtx || pCapability->fourcc == kFourccMzdv)
        return 1;
    // A code of 0 is a question: the structure comes back with MZDV filled in. Other unknown codes
    // are refused and left as they were.
    if (pCapability->fourcc == 0) {
        pCapability->fourcc = kFourccMzdv;
        return 1;
    }
    return 0;
}

DWORD CSmartPlayApp::Open(const upb::VideoFormat* pVideo, const WAVEFORMATEX* pAudio)
{
    if (!pVideo || !pAudio)
        return 0;
    const DWORD fourcc = pVideo->fourcc;
    if (fourcc != kFourccKvtx && fourcc != kFourccMzdvLower && fourcc != kFourccMzdv)
        return 0;
    // A 576-line board takes widths 720 and 1024, a 480-line board 720 and 856. The height must
    // equal the board's own, so 720 by 480 is refused on a 576-line board.
    const int wide = m_nLines == 576 ? 1024 : 856;
    if (pVideo->height != m_nLines || (pVideo->width != 720 && pVideo->width != wide))
        return 0;
    const DWORD rate = pAudio->nSamplesPerSec;
    if (pAudio->wFormatTag != WAVE_FORMAT_PCM || pAudio->nChannels != 2 ||
        (rate != 48000 && rate != 44100 && rate != 32000) || pAudio->wBitsPerSample != 16)
        return 0;
    // State changes only from here on, after all the checks, so a refused format leaves the clips
    // already collected in place.
    m_pCommonMem = KvtGetCommonMem();
    m_pBoardReleased = m_pCommonMem ? &sharedstate::Region(m_pCommonMem)->boardReleased : nullptr;
    m_pShared = sharedstate::Block(m_pCommonMem);
    m_Timeline->ResetTimeline();
    m_nExAudioPosition = 0;
    return 1;
}

DWORD CSmartPlayApp::Close()
{
    m_Timeline->ResetTimeline();
    return 1;
}

DWORD CSmartPlayApp::AddFile(DWORD dwType, LPCSTR lpszPath, LONG nIn, LONG nOut)
{
    // The host's out frame is the first one after the clip, while the engine's is the last one
    // inside it: in 2 and out 12 become 2 to 11, ten frames. An out of 0 stays 0 rather than
    // turning into -1.
    if (nOut != 0)
        --nOut;
    // The project file keeps a path's length in one byte: a longer one is refused here rather
    // than written cut.
    const bool pathFits = lpszPath && std::strlen(lpszPath) <= kMaxClipPath;
    switch (dwType) {
    case upb::clipVideoSilent: {
        if (!pathFits)
            return 0;
        BOOL bAdded = m_Timeline->AddClip(lpszPath, nIn, nOut, FALSE);
        // The clip just added is the last one, hence count - 1. Both edge levels at 0 silence its
        // own audio, where a plain video clip keeps the engine's levels.
        if (bAdded)
            m_Timeline->SetClipEdgeLevels(m_Timeline->GetClipCount() - 1, 0, 0);
        return bAdded;
    }
    case upb::clipVideo:
        return pathFits ? m_Timeline->AddClip(lpszPath, nIn, nOut, FALSE) : 0;
    // With the last frame inclusive, a clip from 0 to 99 moves the next position on by 99 - 0 + 1
    // = 100 frames. The position moves even for a path that was refused, so later clips keep their
    // place against the picture.
    case upb::clipAudio: {
        BOOL bAdded = pathFits ? m_Timeline->AddExClip(0, lpszPath, nIn, nOut, m_nExAudioPosition) : FALSE;
        // The clips lie end to end in the order the host gave them, added or not.
        m_nExAudioPosition += nOut - nIn + 1;
        return bAdded;
    }
    default:
        return 0;
    }
}

DWORD CSmartPlayApp::Prepare(upb::HostCallback callback)
{
    m_pCallback = callback;
    // The file is built from the timeline, so it must be written before the reset. The answer is 1
    // even when no file could be made.
    WriteSmartPlaybackProject();
    m_Timeline->ResetTimeline();
    return 1;
}

BOOL CSmartPlayApp::ReapPlayer()
{
    // A wait of 0 only looks and never blocks. The handle is dropped on the first TRUE, so an
    // ended player is reported just once and the caller has to remember it.
    if (!m_hPlayer || WaitForSingleObject(m_hPlayer, 0) != WAIT_OBJECT_0)
        return FALSE;
    CloseHandle(m_hPlayer);
    m_hPlayer = nullptr;
    return TRUE;
}

DWORD CSmartPlayApp::Play(LONG nStart)
{
    SmartPlayerState& state = m_pShared->smartPlayer;
    // The words are cleared before the process starts, so that a window left by an earlier player
    // is not taken for the new one's. The position begins at the start frame, which is what
    // GetCurPos reports if the player ends before it shows a window.
    sharedstate::Store(state.playerWindow, 0u);
    StoreWord(state.running, 0);
    StoreWord(state.position, nStart);
    if (m_hPlayer) {
        CloseHandle(m_hPlayer);
        m_hPlayer = nullptr;
    }
    m_dwPlayerId = 0;
    m_bPlayerEnded = FALSE;

    // The capture program of the plug-in's own folder, its path quoted: a folder name with a
    // blank would otherwise start another program. A module path that does not fit is no path.
    char module[256];
    DWORD n = GetModuleFileNameA(m_hInstance, module, sizeof module);
    if (n == 0 || n >= sizeof module)
        return 0;
    char* slash = std::strrchr(module, '\\');
    if (!slash)
        return 0;
    // Cuts the module's file name off but keeps the backslash, so the program's name can follow
    // directly.
    slash[1] = '\0';
    std::string command = "\"" + std::string(module) + "zunvideo.exe\" /345";
    // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
    // terminating zero.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0;
    // The thread handle is not needed; the process handle is kept, because ReapPlayer waits on it.
    CloseHandle(process.hThread);
    m_hPlayer = process.hProcess;
    m_dwPlayerId = process.dwProcessId;
    StoreWord(state.running, 1);
    return 1;
}

DWORD CSmartPlayApp::Stop()
{
    HWND window = PlayerWindow(m_pShared);
    if (!window)
        return 0;
    // Only a window of the player this plug-in started, and only while it runs: the word may be
    // stale, or written by any process.
    DWORD owner = 0;
    // The process id can be compared because the open handle keeps the system from giving that id
    // to another process. ReapPlayer therefore comes before the look at the owner.
    if (!m_hPlayer || ReapPlayer() || !GetWindowThreadProcessId(window, &owner) || owner != m_dwPlayerId)
        return 0;
    DWORD_PTR result = 0;
    // Waits up to ten seconds for the player to handle the message; the answer is 1 whether or not
    // it replied in time.
    SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &result);
    return 1;
}

LONG CSmartPlayApp::GetCurPos(upb::Handle handle)
{
    SmartPlayerState& state = m_pShared->smartPlayer;
    // A player that ended without publishing its window (another program was starting) has
    // left smart playback all the same.
    if (ReapPlayer()) {
        m_bPlayerEnded = TRUE;
        StoreWord(state.running, 0);
    }
    // Until a window is published the answer is 0, even though the position word already holds the
    // start frame.
    if (!PlayerWindow(m_pShared) && !m_bPlayerEnded)
        return 0;
    // This is tested on each poll and nothing marks it as done, so the host is called back again
    // on every poll after the player has quit.
    if (LoadWord(state.running) == 0 && m_pCallback)
        m_pCallback(handle, 1, 1);
    return LoadWord(state.position);
}

// ---- the exports ----

namespace {

DWORD WINAPI upbInitialize() { return theApp.Initialize(); }
void WINAPI upbUninitialize() { theApp.Uninitialize(); }
DWORD WINAPI upbGetCapability(upb::Capability* pCapability) { return CSmartPlayApp::GetCapability(pCapability); }
DWORD WINAPI upbOpen(upb::Handle, const upb::VideoFormat* pVideo, const WAVEFORMATEX* pAudio, DWORD)
{
    return theApp.Open(pVideo, pAudio);
}
DWORD WINAPI upbClose(upb::Handle) { return theApp.Close(); }
DWORD WINAPI upbAddFile(upb::Handle, DWORD dwType, LPCSTR lpszPath, LONG nIn, LONG nOut)
{
    return theApp.AddFile(dwType, lpszPath, nIn, nOut);
}
DWORD WINAPI upbPrepare(upb::Handle, upb::HostCallback callback, DWORD) { return theApp.Prepare(callback); }
DWORD WINAPI upbPlay(upb::Handle, LONG nStart, DWORD) { return theApp.Play(nStart); }
DWORD WINAPI upbStop(upb::Handle) { return theApp.Stop(); }
// Nothing is left to undo here, since Prepare has already emptied the timeline.
DWORD WINAPI upbUnprepare(upb::Handle) { return 1; }
LONG WINAPI upbGetCurPos(upb::Handle handle) { return theApp.GetCurPos(handle); }
DWORD WINAPI upbGetLastError(upb::Handle) { return 0; }

}  // namespace

TAVIK_MODULE("KVTXSP.dll", AfxDllMain);
TAVIK_EXPORT(upbInitialize);
TAVIK_EXPORT(upbUninitialize);
TAVIK_EXPORT(upbGetCapability);
TAVIK_EXPORT(upbOpen);
TAVIK_EXPORT(upbClose);
TAVIK_EXPORT(upbAddFile);
TAVIK_EXPORT(upbPrepare);
TAVIK_EXPORT(upbPlay);
TAVIK_EXPORT(upbStop);
TAVIK_EXPORT(upbUnprepare);
TAVIK_EXPORT(upbGetCurPos);
TAVIK_EXPORT(upbGetLastError);
