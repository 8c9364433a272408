// Synchronised recording: the playback is armed so that the board side starts the connected
// deck's recording at a given frame of the output and pauses it again after a lead. The board
// side acts on the four control words; the RPS programs do not read them.
#include "av_internal.h"
#include <win32x/exports.h>

namespace kvtx {
namespace {

struct SyncRecWords {
    uint32_t delay;  // frames from the start of the transport to the first recorded frame
    uint32_t start;  // played frame at which recording starts
    uint32_t lead;
    uint32_t pause;  // played frame at which the deck pauses
};

// The words for a start frame s, a delay g and a pause lead p with the transport wait t; false
// when the start or the pause frame wraps below what the transport needs.
bool ArmWords(uint32_t s, int32_t g, int32_t p, int32_t t, SyncRecWords& w)
{
    uint32_t d, e;
    if (g >= 0) {
        d = static_cast<uint32_t>(g + t);
        e = static_cast<uint32_t>(t);
    } else {
        d = static_cast<uint32_t>(t);
        e = static_cast<uint32_t>(t - g);
    }
    const uint32_t r = s + d;
    uint32_t q = r + static_cast<uint32_t>(p);
    if (r < d || q < e)
        return false;
    if (q < d)
        q = d + 1;
    w = {d, r, e, q};
    return true;
}

void WriteWords(const SyncRecWords& w)
{
    SetControl(kSyncRecDelayWord, w.delay);
    SetControl(kSyncRecStartWord, w.start);
    SetControl(kSyncRecLeadWord, w.lead);
    SetControl(kSyncRecPauseWord, w.pause);
}

int32_t Signed16(int32_t value)
{
    return static_cast<int16_t>(value);
}

}  // namespace
}  // namespace kvtx

using namespace kvtx;

extern "C" {

BOOL WINAPI KvtSyncRec(DWORD startFrame, LONG delay, LONG pauseLead)
{
    if (!HasBoard() || !LockBoard())
        return FALSE;
    if (!IsPlaybackState(DriverState()) && !BeginPlaybackLocked(0)) {
        UnlockBoard();
        return FALSE;
    }
    SyncRecWords words;
    if (!IsPlaybackState(DriverState()) ||
        !ArmWords(startFrame, delay, pauseLead, Signed16(Shared().syncRecTransWait), words)) {
        UnlockBoard();
        return FALSE;
    }
    WriteWords(words);
    WriteReg(kRegMc2, kMc2RunPaused);
    SetDriverState(KVT_STATE_PLAYING);
    UnlockBoard();
    return TRUE;
}

BOOL WINAPI KvtSyncRecStart(DWORD startFrame)
{
    const BoardSharedData& s = Shared();
    return KvtSyncRec(startFrame, s.syncRecDelay, s.syncRecFlying);
}

// Disarming takes the board mutex, so that it cannot interleave with another process arming a
// recording and leave half of the words set; when the mutex is not had, it disarms anyway.
BOOL WINAPI KvtSyncRecAbort(void)
{
    if (!HasBoard())
        return FALSE;
    const BOOL locked = LockBoard();
    WriteWords({0, 0, 0, 0});
    if (locked)
        UnlockBoard();
    return TRUE;
}

BOOL WINAPI KvtIsSyncRec(void)
{
    if (!HasBoard() || DriverState() != KVT_STATE_PLAYING)
        return FALSE;
    return GetControl(kSyncRecStartWord) != 0 || GetControl(kSyncRecPauseWord) != 0;
}

BOOL WINAPI KvtSetSyncRecParams(LONG delay, LONG pauseLead)
{
    Shared().syncRecDelay = delay;
    Shared().syncRecFlying = pauseLead;
    return TRUE;
}

BOOL WINAPI KvtSetSyncRecDelay(LONG delay)
{
    Shared().syncRecDelay = delay;
    return TRUE;
}

BOOL WINAPI KvtSetSyncRecPauseFlying(LONG pauseLead)
{
    Shared().syncRecFlying = pauseLead;
    return TRUE;
}

LONG WINAPI KvtGetSyncRecDelay(void)
{
    return Shared().syncRecDelay;
}

LONG WINAPI KvtGetSyncRecPauseFlying(void)
{
    return Shared().syncRecFlying;
}

}  // extern "C"

TAVIK_EXPORT(KvtSyncRec);
TAVIK_EXPORT(KvtSyncRecStart);
TAVIK_EXPORT(KvtSyncRecAbort);
TAVIK_EXPORT(KvtIsSyncRec);
TAVIK_EXPORT(KvtSetSyncRecParams);
TAVIK_EXPORT(KvtSetSyncRecDelay);
TAVIK_EXPORT(KvtSetSyncRecPauseFlying);
TAVIK_EXPORT(KvtGetSyncRecDelay);
TAVIK_EXPORT(KvtGetSyncRecPauseFlying);
