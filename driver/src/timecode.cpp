// Deck timecode and deck presence. On the DV inputs the board side answers timecode requests
// (control word 0xC0D0) from the DV controller; on the analog inputs the interrupt thread keeps
// the deck remote's timecode in 0xC0C4.
#include "board.h"
#include "dv_internal.h"

#include <kvtx32.h>
#include <kvtx32_dvstatus.h>
#include <mmsystem.h>
#include <win32x/exports.h>

namespace kvtx {

bool Elapsed(DWORD start, DWORD limit)
{
    return timeGetTime() - start >= limit;
}

namespace {

constexpr uint32_t kAnswerTimecode = 12;
constexpr DWORD kRequestTimeoutMs = 1000;
// A reading the board gives now and then in place of the deck's; the waiting forms ask again.
constexpr uint32_t kSpuriousReading = 0x01000000;

std::atomic_ref<int32_t> Nesting()
{
    return std::atomic_ref<int32_t>(Shared().timecodeNesting);
}

bool AnalogRoute()
{
    return GetControl(kBoardRoute) <= 1;
}

// The first of nested waiting queries raises the request.
void RaiseRequest()
{
    if (Nesting().fetch_add(1, std::memory_order_relaxed) == 0)
        SetControl(kTimecodeRequest, 1);
}

void DropRequest()
{
    Nesting().fetch_sub(1, std::memory_order_relaxed);
}

uint32_t GiveUp(bool drop)
{
    SetControl(kDvTimecode, kNone);
    SetControl(kTimecodeRequest, 0);
    if (drop)
        DropRequest();
    return kNone;
}

void PumpOneMessage()
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

bool ControllerAnswered(uint32_t answer)
{
    const uint32_t code = answer & 0xFF;
    return code >= 8 && code <= 15;
}

// One waiting query. On the analog inputs the deck is the remote's, which the interrupt thread
// polls once per interrupt: the fresh value is the one after the next poll. The DV controller's
// timecode belongs to a DV deck and is not the analog deck's.
uint32_t WaitForTimecode()
{
    const DWORD start = timeGetTime();
    if (AnalogRoute()) {
        const uint32_t interrupts = GetControl(kInterruptCounter);
        while (GetControl(kInterruptCounter) - interrupts < 2 && !Elapsed(start, kRequestTimeoutMs)) {
            PumpOneMessage();
            Sleep(1);
        }
        return BcdToPacked(GetControl(kRemoteTimecode));
    }
    RaiseRequest();
    while (!Elapsed(start, kRequestTimeoutMs)) {
        if (GetControl(kTimecodeRequest) == 0) {
            DropRequest();
            if ((GetControl(kControllerAnswer) & 0xFF) == kAnswerTimecode)
                return BcdToPacked(GetControl(kDvTimecode));
            return GiveUp(false);
        }
        PumpOneMessage();
        Sleep(1);
    }
    return GiveUp(true);
}

uint32_t Timecode()
{
    if (!HasBoard())
        return kNone;
    uint32_t t = WaitForTimecode();
    if (t == kSpuriousReading)
        t = WaitForTimecode();
    return t;
}

uint32_t TimecodeNoWait()
{
    if (!HasBoard())
        return kNone;
    if (AnalogRoute())
        return BcdToPacked(GetControl(kRemoteTimecode));
    if (Nesting().load(std::memory_order_relaxed) == 0)
        SetControl(kTimecodeRequest, 1);
    return BcdToPacked(GetControl(kDvTimecode));
}

// The packed value into four 16-bit outputs (all -1 when there is none); the address of the
// minutes output, or of the hours output when there is no timecode.
WORD* Split(uint32_t t, WORD* hours, WORD* minutes, WORD* seconds, WORD* frames)
{
    const bool none = t == kNone;
    auto put = [&](WORD* out, int shift) {
        if (out)
            *out = none ? 0xFFFF : static_cast<WORD>((t >> shift) & 0xFF);
    };
    put(hours, 24);
    put(minutes, 16);
    put(seconds, 8);
    put(frames, 0);
    return none ? hours : minutes;
}

}  // namespace

uint32_t BcdToPacked(uint32_t bcd)
{
    if (bcd == kNone)
        return kNone;
    uint32_t packed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t b = (bcd >> shift) & 0xFF;
        packed |= ((b >> 4) * 10 + (b & 0xF)) << shift;
    }
    return packed;
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

DWORD WINAPI KvtGetTimecodeNoWait(void)
{
    return TimecodeNoWait();
}

WORD* WINAPI KvtGetTimecodePtrNoWait(WORD* hours, WORD* minutes, WORD* seconds, WORD* frames)
{
    return Split(TimecodeNoWait(), hours, minutes, seconds, frames);
}

DWORD WINAPI KvtGetTimecode(void)
{
    return Timecode();
}

WORD* WINAPI KvtGetTimecodePtr(WORD* hours, WORD* minutes, WORD* seconds, WORD* frames)
{
    return Split(Timecode(), hours, minutes, seconds, frames);
}

DWORD WINAPI KvtIsConnectedDV(void)
{
    if (!HasBoard())
        return 0;
    if (AnalogRoute())
        return GetControl(kRemoteStatus) != kNone;
    if (std::atomic_ref<uint8_t>(Proc().dvStatusMirror[dvstatus::kTransport]).load(std::memory_order_relaxed) > 2)
        return 1;
    SetControl(kControllerAnswer, 0);
    RaiseRequest();
    const DWORD start = timeGetTime();
    while (!Elapsed(start, kRequestTimeoutMs)) {
        const uint32_t answer = GetControl(kControllerAnswer);
        if (GetControl(kTimecodeRequest) == 0) {
            DropRequest();
            return ControllerAnswered(GetControl(kControllerAnswer));
        }
        // A deck that answers "Q" is there even before the request is served.
        if (ControllerAnswered(answer) && ((answer >> 16) & 0xFF) == 'Q') {
            DropRequest();
            return 1;
        }
        Sleep(1);
    }
    GiveUp(true);
    return 0;
}

}  // extern "C"

TAVIK_EXPORT(KvtGetTimecodeNoWait);
TAVIK_EXPORT(KvtGetTimecodePtrNoWait);
TAVIK_EXPORT(KvtGetTimecode);
TAVIK_EXPORT(KvtGetTimecodePtr);
TAVIK_EXPORT(KvtIsConnectedDV);
