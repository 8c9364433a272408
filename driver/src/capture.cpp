// The driver state and capture into the frame ring: the capture program stores one frame a frame
// period into ring slot (frame number modulo 32) while its run signal is set; the reader takes
// frames out behind it and reports how far it got.
#include "av_internal.h"
#include <win32x/exports.h>

#include <string>
#include "dv_internal.h"
#include "rps.h"

namespace kvtx {
namespace {

void BeginCaptureLocked()
{
    if (!SignalledStopRpsTask0())
        ShowTimeOut("BeginCapture : Time out.");
    WriteRpsProgram(BuildCaptureProgram(CurrentRpsTarget()));
    SetControl(kTransferMode, 0);
    SetControl(kFrameCounter, 0);
    SetControl(kFramesConsumed, 0);
    ResetAnalogFrameCount();
    WriteReg(kRegMc2, kMc2RunPauseClear);
    StartRpsTask0(Proc().kernel.rpsPhysical);
    SetControl(kFramesConsumed, 0);
    SetDriverState(KVT_STATE_CAPTURE_BEGUN);
}

void StartCaptureLocked()
{
    WriteReg(kRegMc2, kMc2Run);
    SetDriverState(KVT_STATE_CAPTURING);
}

}  // namespace

void StopCaptureLocked()
{
    WriteReg(kRegMc2, kMc2RunClear);
    SetDriverState(KVT_STATE_CAPTURE_BEGUN);
}

void EndCaptureLocked()
{
    if (!SignalledStopRpsTask0())
        ShowTimeOut("EndCapture : Time out.");
    AndBoardRegister(0x1000, 0xFFF9);
    StartIdleProgram();
    SetControl(kTransferMode, 0xFFFFFFFF);
    SetDriverState(KVT_STATE_IDLE);
}

namespace {

// Who left idle last: shared by the processes of the machine, beside the control area.
struct StateOwner
{
    uint32_t pid;
    uint32_t reserved;
    uint64_t startTime;
};

TAVIK_SHARED_SECTION(StateOwner, g_stateOwner);

StateOwner& Owner()
{
    return *g_stateOwner;
}

// When a process started: with its id, it tells the process apart from a later one that got the
// same id.
uint64_t CreationTime(HANDLE process)
{
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user))
        return 0;
    return (uint64_t(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

bool ProcessRuns(DWORD pid, uint64_t creation)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE && CreationTime(process) == creation;
    CloseHandle(process);
    return runs;
}

}  // namespace

void SetDriverState(uint32_t state)
{
    const uint32_t before = DriverState();
    SetControl(kDriverState, state);
    StateOwner& o = Owner();
    if (state == KVT_STATE_IDLE) {
        std::atomic_ref<uint32_t>(o.pid).store(0);
    } else if (before == KVT_STATE_IDLE || std::atomic_ref<uint32_t>(o.pid).load() == 0) {
        const uint32_t self = GetCurrentProcessId();
        o.startTime = CreationTime(GetCurrentProcess());
        std::atomic_ref<uint32_t>(o.pid).store(self);
    }
}

void ReclaimAbandonedState()
{
    if (DriverState() == KVT_STATE_IDLE)
        return;
    StateOwner& o = Owner();
    const uint32_t pid = std::atomic_ref<uint32_t>(o.pid).load();
    // No owner on record while the board is out of idle: the record lives with the processes
    // that have the library, so the one that left idle was the last of them and has ended.
    if (pid == GetCurrentProcessId() || (pid != 0 && ProcessRuns(pid, o.startTime)))
        return;
    const std::string who = pid ? "process " + std::to_string(pid) : std::string("the last program of the board");
    const std::string line = "kvtx32: " + who + " ended in driver state " + std::to_string(DriverState()) +
                             "; the board goes back to idle";
    OutputDebugStringA(line.c_str());
    LeaveDriverState();
    SetDriverState(KVT_STATE_IDLE);
}

// Leaves whatever the board does for the idle state (compression, decompression and the last
// close of the board take this road).
void LeaveDriverState()
{
    switch (DriverState()) {
    case KVT_STATE_CAPTURING:
    case KVT_STATE_CAPTURE_OTHER:
        StopCaptureLocked();
        EndCaptureLocked();
        break;
    case KVT_STATE_CAPTURE_BEGUN:
        EndCaptureLocked();
        break;
    case KVT_STATE_PLAYING:
    case KVT_STATE_PAUSED:
        StopPlaybackLocked();
        EndPlaybackLocked();
        break;
    case KVT_STATE_PLAYBACK_BEGUN:
        EndPlaybackLocked();
        break;
    case KVT_STATE_COMPRESSING:
        EndCompression();
        break;
    case KVT_STATE_DECOMPRESSING:
        EndDecompression();
        break;
    default:
        break;
    }
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

DWORD WINAPI KvtGetDriverState(void)
{
    return HasBoard() ? DriverState() : 0;
}

DWORD WINAPI KvtGetBeginCapture(void) { return HasBoard() ? GetControl(kBeginCaptureWord) : 0; }
DWORD WINAPI KvtGetStartCapture(void) { return HasBoard() ? GetControl(kStartCaptureWord) : 0; }
DWORD WINAPI KvtGetBeginPlayback(void) { return HasBoard() ? GetControl(kBeginPlaybackWord) : 0; }
DWORD WINAPI KvtGetStartPlayback(void) { return HasBoard() ? GetControl(kStartPlaybackWord) : 0; }
DWORD WINAPI KvtGetBeginCompress(void) { return HasBoard() ? GetControl(kBeginCompressWord) : 0; }
DWORD WINAPI KvtGetBeginDecompress(void) { return HasBoard() ? GetControl(kBeginDecompressWord) : 0; }

BOOL WINAPI KvtBeginCapture(void)
{
    if (!HasBoard())
        return FALSE;
    StartInterruptThreadHere();
    return LockedCall([] {
        ReclaimAbandonedState();
        const uint32_t state = DriverState();
        if (state <= KVT_STATE_CAPTURE_BEGUN)
            BeginCaptureLocked();
        return IsCaptureState(DriverState()) ? TRUE : FALSE;
    });
}

BOOL WINAPI KvtStartCapture(void)
{
    return LockedCall([] {
        const uint32_t state = DriverState();
        if (state == KVT_STATE_IDLE)
            BeginCaptureLocked();
        else if (state != KVT_STATE_CAPTURE_BEGUN)
            return FALSE;
        StartCaptureLocked();
        return TRUE;
    });
}

BOOL WINAPI KvtStopCapture(void)
{
    return LockedCall([] {
        const uint32_t state = DriverState();
        if (state != KVT_STATE_CAPTURING && state != KVT_STATE_CAPTURE_OTHER)
            return FALSE;
        StopCaptureLocked();
        return TRUE;
    });
}

BOOL WINAPI KvtEndCapture(void)
{
    return LockedCall([] {
        if (DriverState() != KVT_STATE_CAPTURE_BEGUN)
            return FALSE;
        EndCaptureLocked();
        return TRUE;
    });
}

// Analog frames count only once the interrupt thread has written their timecode packs; DV frames
// are complete as the board stores them.
DWORD WINAPI KvtGetCapturedFrame(void)
{
    if (!HasBoard() || !IsCaptureState(DriverState()))
        return 0;
    const uint32_t route = CurrentRoute();
    if (IsAnalogRoute(route))
        return AnalogFrameCount();
    if (IsDvRoute(route))
        return GetControl(kFrameCounter);
    return 0;
}

LPVOID WINAPI KvtGetCapturedFrameAddr(DWORD frame)
{
    return HasBoard() ? Proc().frameTable[frame % kRingSlots] : nullptr;
}

DWORD WINAPI KvtSetCapturedFrame(DWORD frame)
{
    if (!HasBoard())
        return 0;
    if (!IsCaptureState(DriverState()))
        frame = 0;
    SetControl(kFramesConsumed, frame);
    return frame;
}

}  // extern "C"

TAVIK_EXPORT(KvtGetDriverState);
TAVIK_EXPORT(KvtGetBeginCapture);
TAVIK_EXPORT(KvtGetStartCapture);
TAVIK_EXPORT(KvtGetBeginPlayback);
TAVIK_EXPORT(KvtGetStartPlayback);
TAVIK_EXPORT(KvtGetBeginCompress);
TAVIK_EXPORT(KvtGetBeginDecompress);
TAVIK_EXPORT(KvtBeginCapture);
TAVIK_EXPORT(KvtStartCapture);
TAVIK_EXPORT(KvtStopCapture);
TAVIK_EXPORT(KvtEndCapture);
TAVIK_EXPORT(KvtGetCapturedFrame);
TAVIK_EXPORT(KvtGetCapturedFrameAddr);
TAVIK_EXPORT(KvtSetCapturedFrame);
