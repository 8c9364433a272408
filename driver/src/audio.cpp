// Audio through the board's DV controller: sampling rate and width, DV audio mode and mix, the
// route class of the controller, mutes and the timed mute, peak levels, and the rates of the
// digital audio input and output.
#include "av_internal.h"
#include "board.h"
#include "dv_internal.h"

#include <kvtx32.h>
#include <kvtx32.h>
#include <mmsystem.h>
#include <win32x/exports.h>

#include <algorithm>

namespace kvtx {
namespace {

// Bit 0 of this register is set for the playback route class and cleared for the others; bit 7 is
// taken low and high again when the controller holds another sampling rate.
constexpr uint16_t kRegMode = 0x1000;
constexpr uint16_t kRegStatus = 0x1010;
constexpr uint16_t kRegSerial = 0x100A;
constexpr uint16_t kControllerBusy = 0x02;  // 0x1010: the controller itself uses its registers
constexpr uint16_t kAudioOn = 0x2000;       // 0x100A: cleared while the audio is muted
constexpr uint16_t kStandardByte = 0x240;
constexpr uint16_t kFormatByte = 0x241;
constexpr uint16_t kReservedByte = 0x242;
constexpr uint16_t kRouteByte = 0x243;      // bits 0-2 route class, bit 3 ready
constexpr uint16_t kMixByte = 0x244;
constexpr uint8_t kReady = 0x08;
constexpr DWORD kAccessWindowMs = 333;
constexpr DWORD kMixWindowMs = 100;
constexpr DWORD kReadyWaitMs = 3000;
constexpr uint32_t kRouteClassPlayback = 2;
constexpr uint32_t kRoutePlayback = 32;

// Holds 0 or 1 rather than a count. Only KvtAudioMute changes it, so timed mutes and the short
// mute of a settings change do not show in KvtIsAudioMute.
uint16_t g_muteCount = 0;  // this process's

bool ControllerBusy()
{
    DWORD v = 0;
    // A failed read of the status counts as busy, so callers retry until their window ends instead
    // of touching the registers.
    return !VPDebiReadIO(kRegStatus, &v, 2) || (v & kControllerBusy);
}

// A byte written while the controller leaves its registers alone, within a window of time.
bool WriteControllerByte(uint16_t address, uint8_t value, DWORD windowMs = kAccessWindowMs)
{
    const DWORD start = timeGetTime();
    do {
        if (!ControllerBusy()) {
            VPDebiWriteIO(address, value, 1);
            // The second check matters: if the controller became busy around the write, the byte
            // may not have taken, so it is written again. A false result therefore does not prove
            // that nothing was written.
            if (!ControllerBusy())
                return true;
        }
        Sleep(0);
    } while (!Elapsed(start, windowMs));
    return false;
}

// A byte read the same way; -1 when the window passed.
int ReadControllerByte(uint16_t address, DWORD windowMs = kAccessWindowMs)
{
    const DWORD start = timeGetTime();
    do {
        DWORD v = 0;
        // Busy is tested on both sides of the read, and a value that may have been read during the
        // controller's own access is dropped. Masking to 8 bits keeps good values in 0 to 255,
        // apart from the -1 of a time-out.
        if (!ControllerBusy() && VPDebiReadIO(address, &v, 1) && !ControllerBusy())
            return static_cast<int>(v & 0xFF);
        Sleep(0);
    } while (!Elapsed(start, windowMs));
    return -1;
}

// The controller's ready bit, read only while the controller is not busy.
bool WaitReady(bool set)
{
    const DWORD start = timeGetTime();
    do {
        DWORD v = 0;
        if (!ControllerBusy() && VPDebiReadIO(kRouteByte, &v, 1) && !ControllerBusy() && ((v & kReady) != 0) == set)
            return true;
        Sleep(0);
    } while (!Elapsed(start, kReadyWaitMs));
    // False means that the wanted state was not seen within 3000 ms, also when the controller was
    // busy or unreadable all that time.
    return false;
}

// Builds byte 0x241 from the shared settings: bit 7 for PAL or bit 6 for NTSC drop frame, then
// bits that depend on the track pitch, with the rate code in bits 0-1 and the width code in bit 2.
// PAL at pitch 128 with 48000 Hz and 16 bits gives 0x80 | 0x38 = 0xB8; drop frame at pitch 0 with
// 32000 Hz gives 0x40 | 0x10 | 2 | 4 = 0x56.
uint8_t FormatByte()
{
    const BoardSharedData& s = Shared();
    const uint32_t rate = s.audioRateCode;
    uint8_t f = Proc().pal ? 128 : (s.dropFrame == 1 ? 64 : 0);
    switch (s.trackPitch) {
    case 0:
        f |= 0x10;
        if (rate == 2)
            f |= rate | 4;
        break;
    case 64:
        if (rate != 1)
            f |= rate;
        break;
    case 128:
    case 192:
        f |= s.audioWidthCode | rate | 0x38;
        break;
    default:
        break;
    }
    return f;
}

// Asks the board and not g_muteCount, so a timed mute is seen as well.
bool AudioUnmuted()
{
    DWORD v = 0;
    VPDebiReadIO(kRegSerial, &v, 2);
    return v & kAudioOn;
}

void Mute()
{
    AndBoardRegister(kRegSerial, static_cast<uint16_t>(~kAudioOn));
}

void Unmute()
{
    OrBoardRegister(kRegSerial, kAudioOn);
}

// Runs body with the RPS task stopped (and started again when it ran), under the board mutex:
// another process's route switch or capture begin must not find its program stopped by us. A
// program that did not stop in time was stopped all the same: body is left out and the program
// goes on.
template <class Body>
BOOL WithTaskStopped(Body body)
{
    if (!LockBoard())
        return FALSE;
    // Taken before the stop, because the restart below needs the address of the program that was
    // running.
    const uint32_t program = GetControl(kTask0Address);
    const bool ran = Task0Running();
    BOOL result = FALSE;
    if (!ran || SignalledStopRpsTask0())
        result = body();
    if (ran)
        StartRpsTask0(program);
    UnlockBoard();
    return result;
}

// Takes a new rate or width into the controller while the board is idle on an analog input.
BOOL ApplyAudioSettings(bool reset)
{
    if (!HasBoard())
        return FALSE;
    // Tested once without the mutex to refuse early, and again inside WithTaskStopped, since
    // another process may have started work or switched the route while this one waited for the
    // mutex.
    auto idleOnAnalog = [] { return GetControl(kDriverState) == 0 && GetControl(kInputChannel) <= 1; };
    if (!idleOnAnalog())
        return FALSE;
    return WithTaskStopped([&]() -> BOOL {
        if (!idleOnAnalog())
            return FALSE;
        // Remembers whether audio was on, so that sound which was already muted stays muted after
        // the change.
        const bool wasOn = reset && AudioUnmuted();
        if (reset)
            Mute();
        BOOL result = ProgramAudioController(GetControl(kAudioRouteClass));
        // Two field changes pass before the sound returns. The unmute below does not depend on the
        // result, so a failed programming does not leave the audio muted.
        WaitFieldChange();
        WaitFieldChange();
        if (wasOn)
            Unmute();
        return result;
    });
}

// The codes are the ones FormatByte puts into bits 0-1; -1 marks a rate the setters refuse before
// they store anything for it.
int RateCode(DWORD rate)
{
    switch (rate) {
    case 48000: return 0;
    case 44100: return 1;
    case 32000: return 2;
    default: return -1;
    }
}

// The 12-bit code is 4 because it is ORed into the format byte as bit 2.
int WidthCode(DWORD bits)
{
    return bits == 16 ? 0 : bits == 12 ? 4 : -1;
}

// Reads the status mirror in mapped memory, indexed by the controller's own addresses, so it needs
// no busy check or stopped task. The mirror pointer is null without a board; callers must test
// HasBoard first.
uint8_t MirrorByte(uint32_t offset)
{
    return std::atomic_ref<uint8_t>(Proc().dvStatusMirror[offset]).load(std::memory_order_relaxed);
}

}  // namespace

// Brings the controller to route class k in two stages: first a switch of the class if the route
// byte shows another one, then the full set of settings bytes. Each stage waits for ready to fall
// and rise again. A time-out returns FALSE before kAudioRouteClass is updated, but register writes
// made up to then stay.
BOOL ProgramAudioController(uint32_t k)
{
    BoardSharedData& s = Shared();
    if (k != kRouteClassPlayback)
        AndBoardRegister(kRegMode, 0xFFFE);
    if (k == 0 && s.trackPitch == 0) {
        const int format = ReadControllerByte(kFormatByte);
        // A failed read gives -1, whose low two bits are 3. That matches none of the codes from
        // RateCode, so the bit 7 pulse is then made too.
        if (static_cast<uint32_t>(format & 3) != s.audioRateCode) {
            AndBoardRegister(kRegMode, 0xFF7F);
            BusyWait(100);
            OrBoardRegister(kRegMode, 0x80);
            BusyWait(100);
        }
    }
    // Class 1 at pitch 128 gives 1 | 0x80 | 0x30 = 0xB1; class 0 at pitch 0 gives 0x70. Bit 3
    // stays 0 in these values, and the waits after the write look for ready to go low and come
    // back.
    const uint8_t route = static_cast<uint8_t>((k == 1 || s.trackPitch != 0) ? (k | s.trackPitch | 0x30) : (k | 0x70));
    const int current = ReadControllerByte(kRouteByte);
    // An unreadable route byte is treated as another class, so the switch is made rather than
    // skipped.
    if (current < 0 || static_cast<uint32_t>(current & 7) != k) {
        if (!WaitReady(true))
            return FALSE;
        WriteControllerByte(kRouteByte, route);
        if (!WaitReady(false) || !WaitReady(true) || !WaitBitHighThenLow(kRegStatus, kControllerBusy, 1000, 1000))
            return FALSE;
        SetControl(kAudioModeChanged, 1);
        const DWORD start = timeGetTime();
        // Waits up to 300 ms for the new class to read back. Running out of time here is no
        // failure; the settings bytes are written anyway.
        while (!Elapsed(start, 300)) {
            const int now = ReadControllerByte(kRouteByte);
            if (now >= 0 && static_cast<uint32_t>(now & 7) == k)
                break;
            Sleep(0);
        }
    }
    // The low three bits are the mix and the rest depends on the class: mix 1 gives 0xE9 for
    // playback and 0xF9 otherwise.
    const uint8_t mix = static_cast<uint8_t>((s.audioMix & 7) | (k == kRouteClassPlayback ? 0xE8 : 0xF8));
    const DWORD start = timeGetTime();
    bool written = false;
    // The five bytes count as one set: if the controller is busy after the last one, all are
    // written again. The 1000 ms limit the start of a new attempt, while WaitReady inside can take
    // up to 3000 ms more.
    while (!written && !Elapsed(start, 1000)) {
        if (!WaitReady(true))
            return FALSE;
        if (ControllerBusy())
            continue;
        VPDebiWriteIO(kStandardByte, Proc().pal ? 0x5F : 0x4F, 1);
        VPDebiWriteIO(kFormatByte, FormatByte(), 1);
        VPDebiWriteIO(kReservedByte, 0, 1);
        VPDebiWriteIO(kMixByte, mix, 1);
        // Goes last, since this byte carries the cleared ready bit that the waits below depend on.
        VPDebiWriteIO(kRouteByte, route, 1);
        written = !ControllerBusy();
    }
    if (!written || !WaitReady(false) || !WaitReady(true))
        return FALSE;
    if (k == kRouteClassPlayback)
        OrBoardRegister(kRegMode, 1);
    SetControl(kAudioRouteClass, k);
    return TRUE;
}

// Joins a new mute of n after a delay d with the window still pending. One window is kept, so a
// gap between two mutes is muted too: pending {10, 5} with d = 40 and n = 10 becomes {10, 40}.
MuteMerge MergeTimedMute(MuteWindow pending, uint32_t d, uint32_t n)
{
    if (n == 0)
        n = 60;
    if (pending.delay != 0) {
        const uint32_t start = std::min(pending.delay, d);
        const uint32_t end = std::max(pending.delay + pending.length, d + n);
        // A merged window that starts now must mute now: the board side only mutes when it
        // counts a delay down to 0.
        return {{start, end - start}, start == 0};
    }
    // The delay has run out and the mute is on, so it is only extended: 30 left with d = 20 and n
    // = 60 gives {0, 80}, and no new mute is needed.
    if (pending.length != 0)
        return {{0, std::max(pending.length, d + n)}, false};
    return {{d, n}, d == 0};
}

void TimedMute(uint32_t delay, uint32_t length)
{
    const MuteMerge m = MergeTimedMute({GetControl(0xC0B0), GetControl(0xC0B4)}, delay, length);
    SetControl(0xC0B0, m.window.delay);
    SetControl(0xC0B4, m.window.length);
    if (m.muteNow)
        Mute();
}

// Skips sample 0 and gathers bit 9 of the next 32 samples, first one in the top bit. Bit 11 set in
// one of them makes the answer 0. The rate sits in the high half of the fourth byte: if of those
// bits only the one from samples[26] is set, the nibble is 4, which is 48000.
uint32_t ChannelStatusRate(const uint16_t* samples)
{
    uint8_t status[4] = {};
    for (uint32_t i = 0; i < 32; ++i) {
        const uint16_t sample = samples[1 + i];
        if (sample & 0x800)
            return 0;
        status[i / 8] |= static_cast<uint8_t>(((sample >> 9) & 1) << (7 - i % 8));
    }
    const uint8_t c = status[3];
    if (c < 16)
        return 44100;
    if (c >> 4 == 4)
        return 48000;
    if (c >> 4 == 12)
        return 32000;
    return 0;
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

DWORD WINAPI KvtSetSamplingRate(DWORD rate)
{
    const int code = RateCode(rate);
    if (code < 0)
        return 0;
    BoardSharedData& s = Shared();
    // Only a real change mutes the audio; setting the same rate again still programs the
    // controller.
    const bool changed = s.audioRateCode != static_cast<uint32_t>(code);
    s.audioRateCode = static_cast<uint32_t>(code);
    return ApplyAudioSettings(changed);
}

DWORD WINAPI KvtSetSamplingBits(DWORD bits)
{
    const int code = WidthCode(bits);
    if (code < 0)
        return 0;
    BoardSharedData& s = Shared();
    const bool changed = s.audioWidthCode != static_cast<uint32_t>(code);
    s.audioWidthCode = static_cast<uint32_t>(code);
    return ApplyAudioSettings(changed);
}

DWORD WINAPI KvtSetSamplingParams(DWORD rate, DWORD bits)
{
    const int rateCode = RateCode(rate);
    if (rateCode < 0)
        return 0;
    BoardSharedData& s = Shared();
    bool changed = s.audioRateCode != static_cast<uint32_t>(rateCode);
    s.audioRateCode = static_cast<uint32_t>(rateCode);
    const int widthCode = WidthCode(bits);
    if (widthCode < 0)
        return 0;
    changed |= s.audioWidthCode != static_cast<uint32_t>(widthCode);
    s.audioWidthCode = static_cast<uint32_t>(widthCode);
    // Both codes are stored first, so the controller is programmed once for the pair.
    return ApplyAudioSettings(changed);
}

DWORD WINAPI KvtGetSamplingRate(void)
{
    switch (Shared().audioRateCode) {
    case 1: return 44100;
    case 2: return 32000;
    default: return 48000;
    }
}

DWORD WINAPI KvtGetSamplingBits(void)
{
    return Shared().audioWidthCode == 4 ? 12 : 16;
}

DWORD WINAPI KvtSetAudioMix(DWORD mix)
{
    if (mix == 6)
        return 0;
    // Stored even when 0 is returned below; ProgramAudioController then uses it the next time it
    // runs.
    Shared().audioMix = mix;
    if (!HasBoard() || GetControl(kDriverState) != 0)
        return 0;
    return WithTaskStopped([&]() -> BOOL {
        const int old = ReadControllerByte(kMixByte, kMixWindowMs);
        // Replaces the three mix bits and keeps the others: 0xF8 with mix 1 becomes 0xF9.
        if (old >= 0)
            WriteControllerByte(kMixByte, static_cast<uint8_t>((old & ~7) | (mix & 7)), kMixWindowMs);
        const int route = ReadControllerByte(kRouteByte, kMixWindowMs);
        // Writes the route byte back with ready cleared and the class kept, for example 0x78 as
        // 0x70.
        return route >= 0 && WriteControllerByte(kRouteByte, static_cast<uint8_t>(route & ~kReady), kMixWindowMs);
    });
}

DWORD WINAPI KvtGetAudioMix(void)
{
    return HasBoard() ? MirrorByte(kMixByte) & 7 : 0;
}

DWORD WINAPI KvtGetDvFormat(void)
{
    if (!HasBoard())
        return 0;
    // The result uses the values of trackPitch. The pattern 0x40 is 192 only with class 1, so 0x71
    // gives 192 and 0x70 gives 0.
    const uint8_t m = MirrorByte(kRouteByte);
    switch (m & 0xC0) {
    case 0x40: return (m & 7) == 1 ? 192 : 0;
    case 0x80: return 128;
    case 0xC0: return 192;
    default: return 0;
    }
}

DWORD WINAPI KvtGetAudioLevel(WORD* left, WORD* right)
{
    // One word holds both peaks, left in the low half and right in the high half; without a board
    // both are 0.
    const uint32_t levels = HasBoard() ? GetControl(0xC014) : 0;
    if (left)
        *left = static_cast<WORD>(levels);
    if (right)
        *right = static_cast<WORD>(levels >> 16);
    return 1;
}

DWORD WINAPI KvtAudioMute(DWORD on)
{
    g_muteCount = on ? 1 : 0;
    if (HasBoard()) {
        if (on)
            Mute();
        else
            Unmute();
    }
    return 1;
}

DWORD WINAPI KvtIsAudioMute(void)
{
    return g_muteCount != 0;
}

DWORD WINAPI KvtAudioMuteEx(DWORD delay, DWORD length)
{
    if (HasBoard())
        TimedMute(delay, length);
    return 1;
}

DWORD WINAPI KvtSetDaitSamplingRate(DWORD rate)
{
    // These codes are numbered differently from RateCode's: here 48000 is 3 and 0 is a valid
    // setting.
    uint16_t code;
    switch (rate) {
    case 0: code = 0; break;
    case 32000: code = 1; break;
    case 44100: code = 2; break;
    case 48000: code = 3; break;
    default: return 0;
    }
    Shared().outputSmp = code;
    // During playback 0xC07C belongs to the rate from KvtSetDAPlaybackMode, so the new code is
    // only stored.
    if (HasBoard() && GetControl(kBoardRoute) != kRoutePlayback)
        SetControl(0xC07C, code);
    return 1;
}

DWORD WINAPI KvtGetDaitSamplingRate(void)
{
    static constexpr DWORD kRates[4] = {0, 32000, 44100, 48000};
    const uint16_t code = Shared().outputSmp;
    return code < 4 ? kRates[code] : 0;
}

DWORD WINAPI KvtGetDairSamplingRate(void)
{
    if (!HasBoard())
        return 0;
    const uint32_t route = GetControl(kBoardRoute);
    // Only routes 0 and 1 have an audio map to look up; others give 0.
    if (route > 1)
        return 0;
    const uint32_t mapping = (route == 0 ? Shared().vin1AudioMap : Shared().vin2AudioMap) & 0xFF;
    if (mapping != 0x90 && mapping != 0xA0)
        return 0;
    uint16_t samples[33];
    auto* words = reinterpret_cast<uint16_t*>(Proc().kernel.rpsUser + kChannelStatusSamples);
    // Copies the samples once, so that ChannelStatusRate works on values that cannot change while
    // it decodes them.
    for (int i = 0; i < 33; ++i)
        samples[i] = std::atomic_ref<uint16_t>(words[i]).load(std::memory_order_relaxed);
    return ChannelStatusRate(samples);
}

DWORD WINAPI KvtSetDACaptureMode(DWORD mode)
{
    Shared().daCaptureMode = static_cast<uint16_t>(mode);
    return 1;
}

DWORD WINAPI KvtGetDACaptureMode(void)
{
    return Shared().daCaptureMode;
}

DWORD WINAPI KvtSetDAPlaybackMode(DWORD mode)
{
    BoardSharedData& s = Shared();
    s.daPlaybackMode = static_cast<uint16_t>(mode);
    // Takes a short number or the rate itself: mode 1 and mode 48000 both give code 3. Other modes
    // give code 0, yet the mode is stored and reported back as it was set, cut to 16 bits.
    switch (mode) {
    case 1: case 48000: s.outputPbSmp = 3; break;
    case 2: case 44100: s.outputPbSmp = 2; break;
    case 3: case 32000: s.outputPbSmp = 1; break;
    default: s.outputPbSmp = 0; break;
    }
    if (HasBoard() && GetControl(kBoardRoute) == kRoutePlayback)
        SetControl(0xC07C, s.outputPbSmp);
    return 1;
}

DWORD WINAPI KvtGetDAPlaybackMode(void)
{
    return Shared().daPlaybackMode;
}

}  // extern "C"

TAVIK_EXPORT(KvtSetSamplingRate);
TAVIK_EXPORT(KvtSetSamplingBits);
TAVIK_EXPORT(KvtSetSamplingParams);
TAVIK_EXPORT(KvtGetSamplingRate);
TAVIK_EXPORT(KvtGetSamplingBits);
TAVIK_EXPORT(KvtSetAudioMix);
TAVIK_EXPORT(KvtGetAudioMix);
TAVIK_EXPORT(KvtGetDvFormat);
TAVIK_EXPORT(KvtGetAudioLevel);
TAVIK_EXPORT(KvtAudioMute);
TAVIK_EXPORT(KvtIsAudioMute);
TAVIK_EXPORT(KvtAudioMuteEx);
TAVIK_EXPORT(KvtSetDaitSamplingRate);
TAVIK_EXPORT(KvtGetDaitSamplingRate);
TAVIK_EXPORT(KvtGetDairSamplingRate);
TAVIK_EXPORT(KvtSetDACaptureMode);
TAVIK_EXPORT(KvtGetDACaptureMode);
TAVIK_EXPORT(KvtSetDAPlaybackMode);
TAVIK_EXPORT(KvtGetDAPlaybackMode);
