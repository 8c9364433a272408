// The numbered adjustments: programs read and change the board settings at run time through
// them. A change takes effect for every process at once and reaches the settings file with the
// next save of the configuration.
#include "av_internal.h"
#include <win32x/exports.h>
#include "dv_internal.h"

namespace kvtx {
namespace {

constexpr const char* kCodecKey = "SOFTWARE\\SARVICO\\mzdvcodc\\codec";

uint32_t Low16(DWORD value)
{
    return value & 0xFFFF;
}

int32_t Signed16(DWORD value)
{
    return static_cast<int16_t>(value);
}

// Capabilities and defaults that programs ask for (ids 128-146).
DWORD Capability(uint32_t id)
{
    const BoardSharedData& s = Shared();
    switch (id) {
    case 129: return Proc().pal ? 1 : 0;
    case 130: return s.displayAdapter;
    case 131: return 32;
    case 132: return s.videoStandard == 0 ? 1 : 0;
    case 133:
    case 134: return 1;
    case 135: return 2;
    case 136: return 192;
    case 137:
    case 138: return 1;
    case 144: return 7;
    case 145: return 0xFFF9;
    default: return 0;
    }
}

// The DV input that is selected keeps its connector when the input box or the connector swap
// changes; its select bits are a read-modify-write of board register 0x100A, under the mutex.
BOOL ChangeDvConnection(uint32_t& field, DWORD value)
{
    if (field == Low16(value))
        return TRUE;
    const uint32_t selected = KvtGetConnectedDV();
    field = Low16(value);
    if (!HasBoard())
        return TRUE;
    if (!LockBoard())
        return FALSE;
    SetDvSelectBits(selected);
    UnlockBoard();
    return TRUE;
}

// A new DV audio mode reaches the audio controller at once while the board is idle; otherwise
// the next route switch programs it, since reprogramming means stopping the running program.
void ApplyTrackPitch()
{
    if (!HasBoard() || !LockBoard())
        return;
    if (DriverState() == KVT_STATE_IDLE) {
        const uint32_t program = GetControl(kTask0Address);
        // A program that did not stop in time was stopped all the same; it goes on unprogrammed.
        if (!program || SignalledStopRpsTask0())
            ProgramAudioController(GetControl(kAudioRouteClass));
        if (program)
            StartRpsTask0(program);
    }
    UnlockBoard();
}

// The geometry is set for the route as it stands once the mutex is had: a route switch of another
// process while this call waited has set it for its own route already.
BOOL SetDisplayAdapter(DWORD value)
{
    Shared().displayAdapter = Low16(value);
    const uint32_t route = HasBoard() ? CurrentRoute() : 0xFFFF;
    if (!IsAnalogRoute(route) && !IsDvRoute(route))
        return TRUE;
    if (!LockBoard())
        return FALSE;
    const uint32_t now = CurrentRoute();
    if (IsAnalogRoute(now) || IsDvRoute(now))
        SetOverlayGeometry(now);
    UnlockBoard();
    return TRUE;
}

BOOL SetVideoOutput(DWORD value)
{
    Shared().videoOutput = Low16(value);
    if (!HasBoard() || !LockBoard())
        return FALSE;
    BOOL result = ApplyVideoOutput();
    UnlockBoard();
    return result;
}

}  // namespace
}  // namespace kvtx

using namespace kvtx;

extern "C" {

BOOL WINAPI KvtSetAdjustment(DWORD id, DWORD value)
{
    BoardSharedData& s = Shared();
    id &= 0xFFFF;
    switch (id) {
    case 0: return ChangeDvConnection(s.boxConnect, value);
    case 1:
        s.videoStandard = Low16(value);
        WriteRegistryDword(kDriverParametersKey, "Allocate", s.videoStandard ? 0x500000 : 0x400000);
        return TRUE;
    case 2: return SetDisplayAdapter(value);
    case 3: return TRUE;
    case 4: s.dropFrame = Low16(value); return TRUE;
    case 5: s.hwCompress = Low16(value); return TRUE;
    case 6: s.hwDecompress = Low16(value); return TRUE;
    case 7:
        s.pauseField = Low16(value);
        if (HasBoard())
            SetControl(kPauseFieldWord, s.pauseField);
        return TRUE;
    case 8:
        switch (Low16(value)) {
        case 0: case 64: case 128: case 192: break;
        default: return FALSE;
        }
        s.trackPitch = Low16(value);
        ApplyTrackPitch();
        return TRUE;
    case 9: s.timeCode = Low16(value); return TRUE;
    case 10: Proc().deckCommandPath = Low16(value); return TRUE;
    case 11: return SetVideoOutput(value);
    case 12: s.copyright = static_cast<uint16_t>(value); return TRUE;
    case 13: return ChangeDvConnection(s.swapDvConn, value);
    case 14:
        s.rgbRange = Low16(value);
        WriteRegistryDword(kCodecKey, "CodecRange", s.rgbRange ? 1 : 0);
        return TRUE;
    case 15: return TRUE;
    case 16: s.syncRecDelay = Signed16(value); return TRUE;
    case 17: s.syncRecFlying = Signed16(value); return TRUE;
    case 18: s.syncRecRecTiming = Signed16(value); return TRUE;
    case 33: s.dvAudioSampleAdj = Low16(value); return TRUE;
    case 256:
    case 257:
        (id == 256 ? s.in1RmPort : s.in2RmPort) = Low16(value);
        return SetDeckPortName(int(id - 256), Low16(value)) ? TRUE : FALSE;
    case 512:
    case 513:
        (id == 512 ? s.in1RmProtocol : s.in2RmProtocol) = Low16(value);
        return SetDeckPluginName(int(id - 512), Low16(value)) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

DWORD WINAPI KvtGetAdjustment(DWORD id)
{
    const BoardSharedData& s = Shared();
    id &= 0xFFFF;
    if (id >= 128 && id <= 146)
        return Capability(id);
    switch (id) {
    case 0: return Low16(s.boxConnect);
    case 1: return s.videoStandard;
    case 2: return s.displayAdapter;
    case 3: return 32;
    case 4: return s.videoStandard == 0 ? s.dropFrame : 0;
    case 5: return s.hwCompress;
    case 6: return s.hwDecompress;
    case 7: return s.pauseField;
    case 8: return Low16(s.trackPitch);
    case 9: return s.timeCode;
    case 10: return 1;
    case 11: return s.videoOutput;
    case 12: return s.copyright;
    case 13: return s.swapDvConn;
    case 14: {
        BoardSharedData& shared = Shared();
        shared.rgbRange = ReadRegistryDword(kCodecKey, "CodecRange", 0);
        return shared.rgbRange;
    }
    case 16: return Low16(static_cast<DWORD>(s.syncRecDelay));
    case 17: return Low16(static_cast<DWORD>(s.syncRecFlying));
    case 18: return Low16(static_cast<DWORD>(s.syncRecRecTiming));
    case 32: return Low16(s.canonAudio1);
    case 33: return Low16(s.dvAudioSampleAdj);
    case 47: return s.cap32To48;
    case 256: return s.in1RmPort;
    case 257: return s.in2RmPort;
    case 384: return 1;
    case 385: return 2;
    case 512: return s.in1RmProtocol;
    case 513: return s.in2RmProtocol;
    case 640:
    case 641: return 1;
    default: return 0;
    }
}

}  // extern "C"

TAVIK_EXPORT(KvtSetAdjustment);
TAVIK_EXPORT(KvtGetAdjustment);
