// The core library of a sibling family over its simulated board: klbcore.so ("klbcore.dll", the
// Kelbrin-RT family) and zelrcore.so ("zelrcore.dll", the Vordane-RT family, which also has the
// DV playback entries) drive the realtime ring; zelcore.so and nimzcore.so (the Vordane and NIMZ
// families, FAMILY_SOFT_PLAYBACK) drive the board's DV playback, and only the Vordane's has the
// software preview switch. kvtx32rt.so (FAMILY_TAVIK_RT, declared as "kvtx32.dll") is the
// board driver's realtime build of the Tavik-RT family: the realtime ring with the driver's own
// state numbers (17 ring begun, 18 running) and adjustment ids (1 for 0x101 ...), the audio in
// a separate buffer of banks, and the DV playback entries. FAMILY_BOARD names the board,
// FAMILY_CORE the module.
#include <families/board.h>

#include <windef.h>
#include <win32x/exports.h>

#include <atomic>
#include <cstring>

namespace {

families::FamilyBoard* Board()
{
    return families::FamilyBoard::Open(FAMILY_BOARD);
}

#ifdef FAMILY_TAVIK_RT
// The driver's adjustment ids are the board's from 0x101 on.
DWORD BoardAdjustment(DWORD id)
{
    return id < 0x100 ? (id | 0x100) : id;
}
DWORD DriverState(DWORD state)
{
    return state == families::kStateBegun ? 17 : state == families::kStateRunning ? 18 : state;
}
#else
DWORD BoardAdjustment(DWORD id)
{
    return id;
}
DWORD DriverState(DWORD state)
{
    return state;
}
#endif

}  // namespace

extern "C" {

#if !defined(FAMILY_SOFT_PLAYBACK)
BOOL WINAPI VPOpen(DWORD)
{
    return Board() ? TRUE : FALSE;
}
BOOL WINAPI VPClose(void)
{
    return TRUE;
}
#endif
LPVOID WINAPI KvtGetCommonMem(void)
{
    auto* b = Board();
    return b ? b->Common() : nullptr;
}
LPVOID WINAPI GetDvmillAddress(void)
{
    auto* b = Board();
    return b ? b->DvStatus() : nullptr;
}
DWORD WINAPI KvtGetDriverState(void)
{
    auto* b = Board();
    return b ? DriverState(b->Status().state) : 0;
}
DWORD WINAPI KvtGetAdjustment(DWORD id)
{
    auto* b = Board();
    return b ? b->Adjustment(BoardAdjustment(id)) : 0;
}
BOOL WINAPI KvtSetAdjustment(DWORD id, DWORD value)
{
    auto* b = Board();
    return b && b->SetAdjustment(BoardAdjustment(id), value);
}
#if !defined(FAMILY_SOFT_PLAYBACK)
DWORD WINAPI KvtGetSamplingRate(void)
{
    auto* b = Board();
    return b ? b->SamplingRate() : 48000;
}
// The board's drawing into the overlay surface; the family's overlay takes the output itself.
#ifdef FAMILY_TAVIK_RT
BOOL WINAPI KvtStartOverlay(HWND, DWORD_PTR, DWORD, DWORD, DWORD)
{
    return TRUE;
}
#else
BOOL WINAPI KvtStartOverlay2(HWND, LPVOID, DWORD, DWORD, DWORD, LONG)
{
    return TRUE;
}
#endif
BOOL WINAPI KvtStopOverlay(void)
{
    return TRUE;
}
#endif
// No deck on the family's DV port yet.
BOOL WINAPI KvtSyncRecStart(DWORD)
{
    return FALSE;
}
BOOL WINAPI KvtSyncRecAbort(void)
{
    return TRUE;
}
BOOL WINAPI KvtIsSyncRec(void)
{
    return FALSE;
}
#ifdef FAMILY_TAVIK_RT
DWORD WINAPI KvtDeckStatus(void)
{
    return 0;
}
#else
BOOL WINAPI KvtIsConnectedDV2(void)
{
    auto* b = Board();
    return b && b->DeckConnected();
}
#endif
DWORD WINAPI KvtDeckControl(DWORD)
{
    return 0;
}
DWORD WINAPI KvtGetTimecode(void)
{
    return 0xFFFFFFFF;
}
#if !defined(FAMILY_SOFT_PLAYBACK)
// The ring's information: N, the number of ring frames.
BOOL WINAPI RtuGetVideoDMAInfo(LPVOID record, DWORD* frames)
{
    auto* b = Board();
    if (!b)
        return FALSE;
    if (record)
        std::memset(record, 0, 16);
    if (frames)
        *frames = b->Status().ringFrames;
    return TRUE;
}
#ifdef FAMILY_TAVIK_RT
// The audio buffer: its banks, each of the bytes that the set-up answers.
DWORD WINAPI RtuSetupAudioEx(DWORD rate, DWORD bits)
{
    auto* b = Board();
    return b && bits == 16 && b->SetSamplingRate(rate) ? b->AudioBankBytes() : 0;
}
BOOL WINAPI RtuGetAudioDMAInfo(LPVOID record, DWORD* banks)
{
    auto* b = Board();
    if (!b)
        return FALSE;
    if (record)
        std::memset(record, 0, 16);
    if (banks)
        *banks = b->AudioBanks();
    return TRUE;
}
// One bank selected at a time; the buffer plays on across them.
BOOL WINAPI RtuSetAudioDMABank(DWORD bank)
{
    auto* b = Board();
    return b && bank < b->AudioBanks();
}
DWORD WINAPI RtuGetAudioDMABank(void)
{
    auto* b = Board();
    return b && b->AudioBankBytes() ? b->AudioResume() / b->AudioBankBytes() : 0;
}
LPVOID WINAPI RtuGetAudioDMAAddr(DWORD bank)
{
    auto* b = Board();
    return b && bank < b->AudioBanks() ? b->AudioBuffer() + size_t(bank) * b->AudioBankBytes() : nullptr;
}
LPVOID WINAPI RtuGetAudioResumeAddr(void)
{
    auto* b = Board();
    return b ? b->AudioBuffer() + b->AudioResume() : nullptr;
}
#else
BOOL WINAPI RtuSetupAudioEx(DWORD rate, DWORD bits)
{
    auto* b = Board();
    return b && bits == 16 && b->SetSamplingRate(rate);
}
#endif
BOOL WINAPI RtuBeginPlayback(void)
{
    auto* b = Board();
    return b && b->Begin();
}
BOOL WINAPI RtuStartPlayback(void)
{
    auto* b = Board();
    return b && b->Start();
}
BOOL WINAPI RtuPausePlayback(DWORD pause)
{
    auto* b = Board();
    return b && b->Pause(pause != 0);
}
BOOL WINAPI RtuStopPlayback(void)
{
    auto* b = Board();
    return b && b->Stop();
}
BOOL WINAPI RtuEndPlayback(void)
{
    auto* b = Board();
    return b && b->End();
}
DWORD WINAPI RtuGetPlaybackFrame(void)
{
    auto* b = Board();
    return b ? b->Counter() : 0;
}
LPVOID WINAPI RtuGetPlaybackFrameAddr(DWORD frame)
{
    auto* b = Board();
    return b ? b->Picture(frame) : nullptr;
}
DWORD WINAPI RtuSetPlaybackFrame(DWORD frame)
{
    auto* b = Board();
    return b ? b->Commit(frame) : 0;
}
BOOL WINAPI RtuGetPlaybackError(void)
{
    auto* b = Board();
    const bool error = b && b->Error();
#ifdef FAMILY_TAVIK_RT
    // The realtime driver reports an error once: reading it clears it.
    if (error)
        b->ClearError();
#endif
    return error;
}
#ifndef FAMILY_TAVIK_RT
BOOL WINAPI RtuClearPlaybackError(void)
{
    auto* b = Board();
    if (b)
        b->ClearError();
    return TRUE;
}
#endif

#endif
#ifdef FAMILY_DV_PLAYBACK
// The DV playback ring: the simulated board has none yet, so a DV playback never begins and no
// DV frame is on output.
BOOL WINAPI KvtBeginPlayback(void)
{
    return FALSE;
}
BOOL WINAPI KvtStartPlayback(void)
{
    return FALSE;
}
BOOL WINAPI KvtStopPlayback(void)
{
    return TRUE;
}
BOOL WINAPI KvtEndPlayback(void)
{
    return TRUE;
}
DWORD WINAPI KvtPausePlayback(DWORD)
{
    return 0;
}
DWORD WINAPI KvtSetPlaybackFrame(DWORD)
{
    return 0;
}
DWORD WINAPI KvtGetPlaybackFrame(void)
{
    return 0xFFFFFFFF;
}
LPVOID WINAPI KvtGetPlaybackFrameAddr(DWORD)
{
    return nullptr;
}
DWORD WINAPI KvtSetSamplingRate(DWORD rate)
{
    auto* b = Board();
    return b && b->SetSamplingRate(rate) ? rate : 0;
}
#endif

#if defined(FAMILY_DV_PLAYBACK) || defined(FAMILY_SOFT_PLAYBACK)
// The board's input routing: the channel read is the channel set last.
BOOL WINAPI KvtSetInputChannel(DWORD channel)
{
    auto* b = Board();
    if (b)
        b->SetInputChannel(channel);
    return b != nullptr;
}
DWORD WINAPI KvtGetInputChannel(void)
{
    auto* b = Board();
    return b ? b->InputChannel() : 0;
}
#endif

#ifdef FAMILY_SOFT_PLAYBACK
// The software-playback families: the board plays DV frames from its ring of 32.
BOOL WINAPI ZELOpen(DWORD, DWORD, DWORD)
{
    return Board() ? TRUE : FALSE;
}
BOOL WINAPI ZELClose(DWORD)
{
    return TRUE;
}
#ifdef FAMILY_SW_PREVIEW
BOOL WINAPI ZELSetSWPreviewMode(DWORD)
{
    return TRUE;
}
#endif
BOOL WINAPI KvtBeginPlayback2(void)
{
    auto* b = Board();
    return b && b->Begin();
}
BOOL WINAPI KvtStartPlayback(void)
{
    auto* b = Board();
    return b && b->Start();
}
BOOL WINAPI KvtStopPlayback(void)
{
    auto* b = Board();
    return b && b->Stop();
}
BOOL WINAPI KvtEndPlayback(void)
{
    auto* b = Board();
    return b && b->End();
}
DWORD WINAPI KvtPausePlayback(DWORD pause)
{
    auto* b = Board();
    return b && b->Pause(pause != 0);
}
DWORD WINAPI KvtSetPlaybackFrame(DWORD frame)
{
    auto* b = Board();
    return b ? b->Commit(frame) : 0;
}
DWORD WINAPI KvtGetPlaybackFrame(void)
{
    auto* b = Board();
    return b ? b->Counter() : 0xFFFFFFFF;
}
LPVOID WINAPI KvtGetPlaybackFrameAddr(DWORD frame)
{
    auto* b = Board();
    return b ? b->Picture(frame) : nullptr;
}
DWORD WINAPI KvtGetActualDriverState(void)
{
    auto* b = Board();
    return b ? b->Status().state : 0;
}
#endif

}  // extern "C"

TAVIK_MODULE(FAMILY_CORE);
#if !defined(FAMILY_SOFT_PLAYBACK)
TAVIK_EXPORT(VPOpen);
TAVIK_EXPORT(VPClose);
#endif
TAVIK_EXPORT(KvtGetCommonMem);
TAVIK_EXPORT(GetDvmillAddress);
TAVIK_EXPORT(KvtGetDriverState);
TAVIK_EXPORT(KvtGetAdjustment);
TAVIK_EXPORT(KvtSetAdjustment);
#if !defined(FAMILY_SOFT_PLAYBACK)
TAVIK_EXPORT(KvtGetSamplingRate);
#ifdef FAMILY_TAVIK_RT
TAVIK_EXPORT(KvtStartOverlay);
#else
TAVIK_EXPORT(KvtStartOverlay2);
#endif
TAVIK_EXPORT(KvtStopOverlay);
#endif
TAVIK_EXPORT(KvtSyncRecStart);
TAVIK_EXPORT(KvtSyncRecAbort);
TAVIK_EXPORT(KvtIsSyncRec);
#ifdef FAMILY_TAVIK_RT
TAVIK_EXPORT(KvtDeckStatus);
#else
TAVIK_EXPORT(KvtIsConnectedDV2);
#endif
TAVIK_EXPORT(KvtDeckControl);
TAVIK_EXPORT(KvtGetTimecode);
#if !defined(FAMILY_SOFT_PLAYBACK)
TAVIK_EXPORT(RtuGetVideoDMAInfo);
TAVIK_EXPORT(RtuSetupAudioEx);
TAVIK_EXPORT(RtuBeginPlayback);
TAVIK_EXPORT(RtuStartPlayback);
TAVIK_EXPORT(RtuPausePlayback);
TAVIK_EXPORT(RtuStopPlayback);
TAVIK_EXPORT(RtuEndPlayback);
TAVIK_EXPORT(RtuGetPlaybackFrame);
TAVIK_EXPORT(RtuGetPlaybackFrameAddr);
TAVIK_EXPORT(RtuSetPlaybackFrame);
TAVIK_EXPORT(RtuGetPlaybackError);
#ifdef FAMILY_TAVIK_RT
TAVIK_EXPORT(RtuGetAudioDMAInfo);
TAVIK_EXPORT(RtuSetAudioDMABank);
TAVIK_EXPORT(RtuGetAudioDMABank);
TAVIK_EXPORT(RtuGetAudioDMAAddr);
TAVIK_EXPORT(RtuGetAudioResumeAddr);
#else
TAVIK_EXPORT(RtuClearPlaybackError);
#endif
#endif
#ifdef FAMILY_DV_PLAYBACK
TAVIK_EXPORT(KvtBeginPlayback);
TAVIK_EXPORT(KvtStartPlayback);
TAVIK_EXPORT(KvtStopPlayback);
TAVIK_EXPORT(KvtEndPlayback);
TAVIK_EXPORT(KvtPausePlayback);
TAVIK_EXPORT(KvtSetPlaybackFrame);
TAVIK_EXPORT(KvtGetPlaybackFrame);
TAVIK_EXPORT(KvtGetPlaybackFrameAddr);
TAVIK_EXPORT(KvtSetSamplingRate);
#endif
#if defined(FAMILY_DV_PLAYBACK) || defined(FAMILY_SOFT_PLAYBACK)
TAVIK_EXPORT(KvtSetInputChannel);
TAVIK_EXPORT(KvtGetInputChannel);
#endif
#ifdef FAMILY_SOFT_PLAYBACK
TAVIK_EXPORT(ZELOpen);
TAVIK_EXPORT(ZELClose);
#ifdef FAMILY_SW_PREVIEW
TAVIK_EXPORT(ZELSetSWPreviewMode);
#endif
TAVIK_EXPORT(KvtBeginPlayback2);
TAVIK_EXPORT(KvtStartPlayback);
TAVIK_EXPORT(KvtStopPlayback);
TAVIK_EXPORT(KvtEndPlayback);
TAVIK_EXPORT(KvtPausePlayback);
TAVIK_EXPORT(KvtSetPlaybackFrame);
TAVIK_EXPORT(KvtGetPlaybackFrame);
TAVIK_EXPORT(KvtGetPlaybackFrameAddr);
TAVIK_EXPORT(KvtGetActualDriverState);
#endif
