// Playback from the frame ring: the writer fills slots ahead of the board, the playback program
// sends one slot a frame period to the DV decoder while its run signal is set and holds the slot
// while its pause signal is set. Optionally the board makes a 1/6-size thumbnail of every frame.
#include "av_internal.h"
#include <win32x/exports.h>
#include "dv_internal.h"
#include "rps.h"

namespace kvtx {
namespace {

constexpr uint16_t kRegMode = 0x1000;
constexpr uint16_t kRegStatus = 0x1010;
constexpr uint16_t kRegDecoderReset = 0x1024;
constexpr uint16_t kPortDecoder = 0x1020;
constexpr uint16_t kFrameBit = 0x0010;  // board register 0x1010: toggles once a frame
constexpr uint32_t kSequenceBytes = 12000;
constexpr uint32_t kHeaderBlock = 80;

// Per process: the flags of the last begin and the frame number that slot 0 stands for.
std::atomic<uint16_t> g_flags{0};
std::atomic<uint32_t> g_initialFrame{0};

// The frame in slot 0, silenced, goes to the decoder twice before the program starts, so that
// the output does not start with the audio of whatever the decoder held.
void SendSilentFirstFrame()
{
    ProcessState& p = Proc();
    SilenceFrameAudio(p.frameTable[0], p.difSequences);
    for (int i = 0; i < 2; ++i)
        WaitBitLowThenHigh(kRegStatus, kFrameBit, 1000, 1000);
    for (int pass = 0; pass < 2; ++pass) {
        WriteBoardRegister(kRegDecoderReset, 0);
        for (uint32_t i = 0; i < p.difSequences; ++i)
            DebiDmaWrite(kPortDecoder, p.ringPhysical + i * kSequenceBytes + kHeaderBlock, kSequenceBytes - kHeaderBlock);
    }
    WriteBoardRegister(kRegDecoderReset, 0);
}

bool Thumbnails()
{
    return g_flags.load(std::memory_order_relaxed) & KVT_PLAYBACK_THUMBNAILS;
}

uint32_t Slot(uint32_t frame, uint32_t slots)
{
    return (frame - g_initialFrame.load(std::memory_order_relaxed)) % slots;
}

}  // namespace

uint16_t PlaybackFlags()
{
    return g_flags.load(std::memory_order_relaxed);
}

void SetPlaybackFlags(uint16_t flags)
{
    g_flags.store(flags, std::memory_order_relaxed);
}

uint32_t InitialPlaybackFrame()
{
    return g_initialFrame.load(std::memory_order_relaxed);
}

bool BeginPlaybackLocked(uint16_t flags)
{
    const uint32_t state = DriverState();
    if (state == KVT_STATE_DECOMPRESSING)
        LeaveDriverState();
    else if (state != KVT_STATE_IDLE && state != KVT_STATE_PLAYBACK_BEGUN)
        return IsPlaybackState(state);
    if (!SignalledStopRpsTask0())
        ShowTimeOut("BeginPlayback : Time out.");
    SetPlaybackFlags(flags);
    SwitchRoute(KVT_ROUTE_PLAYBACK);
    if (flags & KVT_PLAYBACK_SILENT_FIRST)
        SendSilentFirstFrame();
    ProcessState& p = Proc();
    const RpsTarget target = CurrentRpsTarget();
    WriteRpsProgram(flags & KVT_PLAYBACK_THUMBNAILS
                        ? BuildThumbnailPlaybackProgram(target, p.thumbnailPhysical, p.height)
                        : BuildPlaybackProgram(target));
    SetControl(kTransferMode, 1);
    SetControl(kFrameCounter, 0);
    SetControl(kFramesConsumed, 0);
    SetControl(kPlaybackZero, 0);
    SetControl(kFramesPlayed, 0);
    SetControl(kThumbnailsMade, 0);
    SetControl(kPlaybackStarting, 1);
    WriteReg(kRegMc2, kMc2RunPauseClear);
    StartRpsTask0(p.kernel.rpsPhysical);
    SetControl(kFramesConsumed, 0u - InitialPlaybackFrame());
    SetDriverState(KVT_STATE_PLAYBACK_BEGUN);
    Shared().lastPlaybackFrame = 0;
    return true;
}

void StopPlaybackLocked()
{
    WriteReg(kRegMc2, kMc2PauseSet);
    SetDriverState(KVT_STATE_PLAYBACK_BEGUN);
}

void EndPlaybackLocked()
{
    WriteReg(kRegMc2, kMc2PauseSet);
    BusyWait(100);
    WriteReg(kRegMc2, kMc2RunClear);
    if (!SignalledStopRpsTask0())
        ShowTimeOut("EndPlayback : Time out.");
    AndBoardRegister(kRegMode, 0xFFF9);
    for (int i = 0; i < 2; ++i)
        WaitBitHighThenLow(kRegStatus, kFrameBit, 1000, 1000);
    WriteReg(kRegMc1, Shared().overlayKind == 1 ? 0x00400000 : 0x00100000);
    if (GetControl(kOverlayOn))
        SetOverlayGeometry(GetControl(kOverlayRoute));
    StartIdleProgram();
    SetControl(kTransferMode, 0xFFFFFFFF);
    SetDriverState(KVT_STATE_IDLE);
    g_initialFrame.store(0, std::memory_order_relaxed);
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

BOOL WINAPI KvtBeginPlaybackEx(DWORD flags)
{
    return LockedCall([flags] {
        ReclaimAbandonedState();
        return BeginPlaybackLocked(static_cast<uint16_t>(flags)) ? TRUE : FALSE;
    });
}

BOOL WINAPI KvtBeginPlayback(void)
{
    return KvtBeginPlaybackEx(0);
}

BOOL WINAPI KvtBeginPlayback120x80(void)
{
    return KvtBeginPlaybackEx(KVT_PLAYBACK_THUMBNAILS);
}

// The board starts running when more than one frame is queued beyond those it has taken, else
// paused on slot 0. The distance is a signed one: with nothing queued (0xC004 at 0, or below 0
// for an initial frame above 0) the board waits paused instead of running through slots that
// hold frames of an earlier playback.
BOOL WINAPI KvtStartPlayback(void)
{
    return LockedCall([] {
        const uint32_t state = DriverState();
        if (state == KVT_STATE_IDLE || state == KVT_STATE_DECOMPRESSING)
            BeginPlaybackLocked(PlaybackFlags());
        if (DriverState() != KVT_STATE_PLAYBACK_BEGUN)
            return FALSE;
        const int32_t ahead = static_cast<int32_t>(GetControl(kFramesConsumed) - 1 - GetControl(kFrameCounter));
        WriteReg(kRegMc2, ahead > 0 ? kMc2Run : kMc2RunPaused);
        SetDriverState(KVT_STATE_PLAYING);
        return TRUE;
    });
}

DWORD WINAPI KvtPausePlayback(DWORD pause)
{
    return LockedCall([pause] {
        const uint32_t state = DriverState();
        if (state != KVT_STATE_PLAYING && state != KVT_STATE_PAUSED)
            return FALSE;
        if (pause) {
            SetControl(kTransferMode, 2);
            WriteReg(kRegMc2, kMc2PauseSet);
            SetDriverState(KVT_STATE_PAUSED);
        } else {
            SetDriverState(KVT_STATE_PLAYING);
            SetControl(kTransferMode, 1);
            WriteReg(kRegMc2, kMc2PauseClear);
        }
        return static_cast<BOOL>(pause);
    });
}

BOOL WINAPI KvtStopPlayback(void)
{
    return LockedCall([] {
        const uint32_t state = DriverState();
        if (state != KVT_STATE_PLAYING && state != KVT_STATE_PAUSED)
            return FALSE;
        StopPlaybackLocked();
        return TRUE;
    });
}

BOOL WINAPI KvtEndPlayback(void)
{
    return LockedCall([] {
        if (DriverState() != KVT_STATE_PLAYBACK_BEGUN)
            return FALSE;
        EndPlaybackLocked();
        return TRUE;
    });
}

DWORD WINAPI KvtGetPlaybackFrame(void)
{
    if (!HasBoard() || !IsPlaybackState(DriverState()) || GetControl(kPlaybackStarting))
        return 0;
    return GetControl(kFramesPlayed);
}

DWORD WINAPI KvtGetPlaybackThumb(void)
{
    if (!HasBoard() || !IsPlaybackState(DriverState()) || !Thumbnails() || GetControl(kPlaybackStarting))
        return 0;
    return GetControl(kThumbnailsMade);
}

LPVOID WINAPI KvtGetPlaybackFrameAddr(DWORD frame)
{
    if (!HasBoard() || !IsPlaybackState(DriverState()))
        return nullptr;
    return Proc().frameTable[Slot(frame, kRingSlots)];
}

LPVOID WINAPI KvtGetPlaybackThumbAddr(DWORD frame)
{
    if (!HasBoard() || !IsPlaybackState(DriverState()) || !Thumbnails())
        return nullptr;
    return Proc().thumbnailTable[Slot(frame, kThumbnails)];
}

DWORD WINAPI KvtSetPlaybackFrame(DWORD frame)
{
    if (!HasBoard())
        return 0;
    if (!IsPlaybackState(DriverState()))
        frame = InitialPlaybackFrame();
    SetControl(kFramesConsumed, frame - InitialPlaybackFrame());
    Shared().lastPlaybackFrame = frame;
    return frame;
}

DWORD WINAPI KvtSetPlaybackInitialFrame(DWORD frame)
{
    g_initialFrame.store(frame, std::memory_order_relaxed);
    return frame;
}

}  // extern "C"

TAVIK_EXPORT(KvtBeginPlaybackEx);
TAVIK_EXPORT(KvtBeginPlayback);
TAVIK_EXPORT(KvtBeginPlayback120x80);
TAVIK_EXPORT(KvtStartPlayback);
TAVIK_EXPORT(KvtPausePlayback);
TAVIK_EXPORT(KvtStopPlayback);
TAVIK_EXPORT(KvtEndPlayback);
TAVIK_EXPORT(KvtGetPlaybackFrame);
TAVIK_EXPORT(KvtGetPlaybackThumb);
TAVIK_EXPORT(KvtGetPlaybackFrameAddr);
TAVIK_EXPORT(KvtGetPlaybackThumbAddr);
TAVIK_EXPORT(KvtSetPlaybackFrame);
TAVIK_EXPORT(KvtSetPlaybackInitialFrame);
