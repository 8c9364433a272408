// KVTXSP: the outside editing application's clips played on the board through the capture
// program. The plug-in collects the clips in its timeline engine, writes them to "msp.tsm" and
// starts the capture program in its smart playback mode; from then on both sides meet only in
// the smart player's words of the shared state block.
#pragma once

#include "MltAvi.h"

#include <SharedStateBlock.h>
#include <uphost/upb.h>

#include <afxwin.h>

#include <optional>
#include <string>
#include <vector>

class CSmartPlayApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    DWORD Initialize();
    void Uninitialize();
    static DWORD GetCapability(upb::Capability* pCapability);
    DWORD Open(const upb::VideoFormat* pVideo, const WAVEFORMATEX* pAudio);
    DWORD Close();
    DWORD AddFile(DWORD dwType, LPCSTR lpszPath, LONG nIn, LONG nOut);
    DWORD Prepare(upb::HostCallback callback);
    DWORD Play(LONG nStart);
    DWORD Stop();
    LONG GetCurPos(upb::Handle handle);

    // The bytes of "msp.tsm" for the engine's tracks.
    std::vector<BYTE> BuildSmartPlaybackProject() const;
    void WriteSmartPlaybackProject() const;
    // The longest clip path the project file holds (its length is one byte).
    static constexpr size_t kMaxClipPath = 254;

    CMltAvi& Timeline() { return *m_Timeline; }
    int GetLines() const { return m_nLines; }

private:
    // Ends the hold on a started player that has gone; TRUE when it had gone.
    BOOL ReapPlayer();

    std::optional<CMltAvi> m_Timeline;
    BOOL m_bStopLock = FALSE;
    BOOL m_bBoardOpen = FALSE;
    upb::HostCallback m_pCallback = nullptr;
    LONG m_nExAudioPosition = 0;
    void* m_pCommonMem = nullptr;
    int32_t* m_pBoardReleased = nullptr;
    SharedStateBlock* m_pShared = nullptr;
    int m_nLines = 480;
    // The player this plug-in started, kept until it has ended; its process id stays known
    // while its window may still be up.
    HANDLE m_hPlayer = nullptr;
    DWORD m_dwPlayerId = 0;
    BOOL m_bPlayerEnded = FALSE;
};
