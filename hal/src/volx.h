// Inside VOLX: the detected board family, the entries bound by name, the three locks and the
// board information table that every device class shares.
#pragma once

#include <IHal.h>
#include <kvtxdd.h>

#include <windows.h>

#include <cstdint>

namespace hal {

// -1 until a board was detected, then 0 Tavik-RT, 1 Kelbrin-RT, 2 Vordane-RT, 3 Tavik,
// 4 Vordane, 5 NIMZ.
extern int32_t g_boardKind;
// Bit 0: the detected row asks for the family's alternate open.
extern uint32_t g_alternateOpen;
extern HINSTANCE g_module;

// The board information row of a kind (-1 gives the rescue row).
const HalBoardInfo* BoardInfoOf(int32_t kind);

// The library's locks, always taken in the order output, state, overlay.
extern CRITICAL_SECTION g_stateLock;
extern CRITICAL_SECTION g_outputLock;
extern CRITICAL_SECTION g_overlayLock;

class Locked
{
public:
    explicit Locked(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Locked() { LeaveCriticalSection(&lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION& lock_;
};

// The entries of the core and overlay libraries, one pointer per name whichever family's
// library supplied it; null while not bound.
struct BoundEntries {
    BOOL(WINAPI* KvtSetInputChannel)(DWORD);
    DWORD(WINAPI* KvtGetInputChannel)(void);
    BOOL(WINAPI* KvtSyncRecAbort)(void);
    BOOL(WINAPI* KvtSyncRecStart)(DWORD);
    BOOL(WINAPI* KvtIsSyncRec)(void);
    DWORD(WINAPI* KvtDeckStatus)(void);
    DWORD(WINAPI* KvtDeckControl)(DWORD);
    DWORD(WINAPI* KvtGetTimecode)(void);
    BOOL(WINAPI* VPOpen)(DWORD);
    BOOL(WINAPI* VPClose)(void);
    LPVOID(WINAPI* GetDvmillAddress)(void);
    DWORD(WINAPI* KvtGetDriverState)(void);
    LPVOID(WINAPI* KvtGetCommonMem)(void);
    BOOL(WINAPI* KvtSetAdjustment)(DWORD, DWORD);
    DWORD(WINAPI* KvtGetAdjustment)(DWORD);
    BOOL(WINAPI* KvtBeginPlayback)(void);
    BOOL(WINAPI* KvtStartPlayback)(void);
    BOOL(WINAPI* KvtStopPlayback)(void);
    BOOL(WINAPI* KvtEndPlayback)(void);
    DWORD(WINAPI* KvtPausePlayback)(DWORD);
    DWORD(WINAPI* KvtSetPlaybackFrame)(DWORD);
    DWORD(WINAPI* KvtGetPlaybackFrame)(void);
    LPVOID(WINAPI* KvtGetPlaybackFrameAddr)(DWORD);
    BOOL(WINAPI* KvtStartOverlay)(HWND, DWORD_PTR, DWORD, DWORD, DWORD);
    BOOL(WINAPI* KvtStopOverlay)(void);
    DWORD(WINAPI* KvtGetSamplingRate)(void);
    DWORD(WINAPI* KvtSetSamplingRate)(DWORD);
    BOOL(WINAPI* KvtStartOverlay2)(HWND, LPVOID, DWORD, DWORD, DWORD, LONG);
    BOOL(WINAPI* KvtIsConnectedDV2)(void);
    // The software-playback families' core (kinds 4 and 5); ZELSetSWPreviewMode for kind 4 only.
    BOOL(WINAPI* ZELOpen)(DWORD, DWORD, DWORD);
    BOOL(WINAPI* ZELClose)(DWORD);
    BOOL(WINAPI* ZELSetSWPreviewMode)(DWORD);
    BOOL(WINAPI* KvtBeginPlayback2)(void);
    DWORD(WINAPI* KvtGetActualDriverState)(void);
    FARPROC RtuClearPlaybackError;
    // The realtime core's entries (kind 0), bound by name only.
    FARPROC rtu[16];

    BOOL(WINAPI* DDGetInformation)(LPDDINFORMATION, DWORD);
    BOOL(WINAPI* DDSetColorKey)(DWORD, DWORD, DWORD);
    BOOL(WINAPI* DDCanOverlay)(DWORD*, DWORD);
    void*(WINAPI* DDGetSurfaceAddress)(void);
    BOOL(WINAPI* DDEnableOverlay)(const RECT*, const RECT*, DWORD);
    BOOL(WINAPI* DDCreateOverlay)(HWND, DWORD, DWORD, DWORD);
    BOOL(WINAPI* DDDestroyOverlay)(DWORD);
    BOOL(WINAPI* DDDisableOverlay)(const RECT*, const RECT*, DWORD);
    BOOL(WINAPI* DDOpen)(DWORD);
    BOOL(WINAPI* DDClose)(DWORD);
};
extern BoundEntries g_kvt;

}  // namespace hal
