// The video path of the board: which input, output or codec direction it is switched to, and
// what goes with each switch: the decoder and encoder modes, the analog picture settings, the DV
// connector select bits, the audio controller's route class, the copy-status marking and the
// sample-rate converter.
#include "av_internal.h"
#include <win32x/exports.h>
#include "dv_internal.h"

#include <mmsystem.h>

namespace kvtx {
namespace {

// Moves the board between analog, DV, playback, encoder and decoder routes and keeps the settings
// that go with them. A switch runs under the board mutex through SwitchRoute, which stops the
// running RPS program, calls the routine for the new route, writes the DV select bits and starts
// the same program again. Each routine mutes, reprograms the chips and only then stores the route
// word, by which the interrupt thread picks its work. Settings live in the data from Shared(); the
// audio mapping and picture setters store there first and touch the hardware only when their input
// is the current route.
constexpr uint8_t kDecoder = 0x48;
constexpr uint8_t kEncoder = 0x54;
constexpr uint16_t kRegControl = 0x1004;
constexpr uint16_t kRegSelect = 0x1008;
constexpr uint16_t kRegSerial = 0x100A;
constexpr uint16_t kRegConverter = 0x100C;
// The bits this clears are 0x70C5. They cover all the bits the switches below set again (0x0005,
// 0x0040, 0x2005, 0x3080) and also bit 14, which the compression program sets per field, so
// nothing of the old route is left behind. A switch that sets a further bit needs it cleared here
// too.
constexpr uint16_t kControlKeep = 0x8F3A;  // what the control register keeps across a switch
constexpr uint32_t kFieldBit = 1u << 8;    // PSR: the field of video port A
// Three 20 ms PAL fields fit into this, so a running video signal changes field well before the
// limit.
constexpr DWORD kFieldWaitMs = 66;

bool SharedPal()
{
    return Shared().videoStandard != 0;
}

// Decoder modes: the analog inputs go through the video decoder; everything else feeds the
// board's digital path.
void DecoderForAnalog()
{
    const bool pal = SharedPal();
    WriteI2CMessage(kDecoder, 0x08, pal ? 0x28 : 0x68);
    WriteI2CMessage(kDecoder, 0x10, pal ? 0xC1 : 0xC9);
    WriteI2CMessage(kDecoder, 0x11, 0x0C);
}

void DecoderForDigital()
{
    WriteI2CMessage(kDecoder, 0x08, SharedPal() ? 0x2C : 0x6C);
    WriteI2CMessage(kDecoder, 0x10, 0x18);
    WriteI2CMessage(kDecoder, 0x11, 0x00);
}

// The two commands, 0x810 and 0x800, differ in bit 4 alone, and both fit the 12 bits that
// SendConverterCommand shifts out.
uint32_t ConverterRateCommand()
{
    return Shared().srcRecalcRate ? 2064 : 2048;
}

// Between the two analog inputs the encoder, the decoder mode and the audio controller are already
// right, so only the picture settings are sent, which also select the input. Coming from another
// route, the control register is cleared first and the whole set-up follows.
void SwitchToAnalog(uint32_t route, uint32_t current)
{
    if (route != current)
        TimedMute(0, 10);
    if (!IsAnalogRoute(current)) {
        AndBoardRegister(kRegControl, kControlKeep);
        WriteI2CMessage(kEncoder, 0x0D, 0x46);
        DecoderForAnalog();
        SendPictureSettings(route);
        ProgramAudioController(0);
    } else {
        SendPictureSettings(route);
    }
    // Only the low byte of the mapping serves as the mark. A value MarkCopyStatus does not know
    // leaves the marking as it was.
    MarkCopyStatus(route == 0 ? Shared().vin1AudioMap & 0xFF : Shared().vin2AudioMap & 0xFF);
    SendConverterCommand(0x800);
    SendConverterCommand(0x400);
    SetControl(kBoardRoute, route);
    SetControl(kInputChannel, route);
}

void SwitchToDv(uint32_t route, uint32_t current)
{
    if (route != current)
        TimedMute(0, 120);
    // From one DV input to another this set-up already holds; the connector itself changes through
    // the select bits that SwitchRoute writes afterwards.
    if (!IsDvRoute(current)) {
        AndBoardRegister(kRegControl, kControlKeep);
        DecoderForDigital();
        WriteI2CMessage(kEncoder, 0x0D, 0x40);
        ProgramAudioController(1);
        OrBoardRegister(kRegControl, 0x0005);
    }
    MarkCopyStatus(route);
    SendConverterCommand(ConverterRateCommand());
    SendConverterCommand(0x400);
    SetControl(kBoardRoute, route);
    SetControl(kInputChannel, route);
}

// SwitchRoute also comes here when playback is already on but its flags have changed. Then only
// the flags are saved, so that the next call with the same flags returns early. The input channel
// word is not written, so it still names the last input.
void SwitchToPlayback(uint32_t current)
{
    if (current != KVT_ROUTE_PLAYBACK) {
        TimedMute(0, 30);
        // Leaving the decoder route takes one more field wait before the clearing and one more
        // after the set-up. The results are ignored: without a video signal each wait just runs to
        // its limit, four of them taking about 264 ms.
        if (current == KVT_ROUTE_DECODER)
            WaitFieldChange();
        AndBoardRegister(kRegControl, kControlKeep);
        WaitFieldChange();
        DecoderForDigital();
        WriteI2CMessage(kEncoder, 0x0D, 0x40);
        OrBoardRegister(kRegControl, 0x0005);
        ProgramAudioController(2);
        WaitFieldChange();
        if (current == KVT_ROUTE_DECODER)
            WaitFieldChange();
        OrBoardRegister(kRegControl, 0x0040);
        MarkCopyStatus(KVT_ROUTE_PLAYBACK);
        SendConverterCommand(ConverterRateCommand());
        SendConverterCommand(0x400);
        SetControl(kBoardRoute, KVT_ROUTE_PLAYBACK);
    }
    Shared().savedPlaybackFlags = PlaybackFlags();
}

void SwitchToEncoder(uint32_t current)
{
    if (current == KVT_ROUTE_ENCODER)
        return;
    TimedMute(0, 30);
    AndBoardRegister(kRegControl, kControlKeep);
    DecoderForDigital();
    WriteI2CMessage(kEncoder, 0x0D, 0x40);
    ProgramAudioController(0);
    OrBoardRegister(kRegControl, 0x3080);
    SendConverterCommand(0x800);
    SendConverterCommand(0);
    SetControl(kBoardRoute, KVT_ROUTE_ENCODER);
}

void SwitchToDecoder(uint32_t current)
{
    if (current == KVT_ROUTE_DECODER)
        return;
    TimedMute(0, 30);
    AndBoardRegister(kRegControl, kControlKeep);
    // The field wait is left out when coming from the encoder route.
    if (current != KVT_ROUTE_ENCODER)
        WaitFieldChange();
    DecoderForDigital();
    WriteI2CMessage(kEncoder, 0x0D, 0x40);
    OrBoardRegister(kRegControl, 0x2005);
    ProgramAudioController(2);
    OrBoardRegister(kRegControl, 0x0040);
    SendConverterCommand(0x800);
    SendConverterCommand(0);
    SetControl(kBoardRoute, KVT_ROUTE_DECODER);
}

// The select bits of a DV route, from the input box and the connector swap.
uint32_t DvSelectFor(uint32_t route, bool box, uint32_t swap)
{
    // Swap 1 exchanges the values of DV1 and DV3, swap 2 those of DV2 and DV3. Without the box,
    // DV2 is 4 and DV3 is 8; with swap 2 they become 8 and 4. The results stay within the mask 0xC
    // that SetDvSelectBits clears.
    switch (route) {
    case KVT_ROUTE_DV1:
        if (swap == 1)
            return box ? 0 : 8;
        return box ? 8 : 0;
    case KVT_ROUTE_DV2:
        if (swap == 2)
            return box ? 0 : 8;
        return box ? 12 : 4;
    default:  // KVT_ROUTE_DV3
        if (swap == 1)
            return box ? 8 : 0;
        if (swap == 2)
            return box ? 12 : 4;
        return box ? 0 : 8;
    }
}

}  // namespace

// Each input has one record per video standard: 0 and 1 for NTSC, 2 and 3 for PAL, so input 1
// under PAL uses record 3. The input is not checked here and must be 0 or 1. The reference leads
// into the shared data, so a write through it changes the stored setting.
AnalogPicture& PictureRecord(uint32_t input)
{
    return Shared().picture[input + (SharedPal() ? 2 : 0)];
}

void SendPictureSettings(uint32_t input)
{
    const AnalogPicture& pic = PictureRecord(input);
    const bool second = input == 1;
    WriteI2CMessage(kDecoder, 0x02, second ? 0xDD : 0xD8);
    WriteI2CMessage(kDecoder, 0x06, pic.hsyncStart);
    WriteI2CMessage(kDecoder, 0x07, pic.hsyncStop);
    // The register holds the sharpness together with a bit that depends on the input: sharpness 2
    // gives 0x12 for input 0 and 0x82 for input 1.
    WriteI2CMessage(kDecoder, 0x09, static_cast<uint8_t>(pic.sharpness | (second ? 0x80 : 0x10)));
    WriteI2CMessage(kDecoder, 0x0A, pic.brightness);
    WriteI2CMessage(kDecoder, 0x0B, pic.contrast);
    WriteI2CMessage(kDecoder, 0x0C, pic.saturation);
    WriteI2CMessage(kDecoder, 0x0D, pic.hue);
    if (second)
        OrBoardRegister(kRegSerial, 0x0001);
    else
        AndBoardRegister(kRegSerial, 0xFFFE);
}

// Polls until the field bit differs from its value on entry, giving up the time slice between
// reads. The unsigned difference of the times stays right when timeGetTime wraps round. False
// means that no change came within the limit.
bool WaitFieldChange()
{
    const uint32_t field = ReadReg(kRegPsr) & kFieldBit;
    const DWORD start = timeGetTime();
    do {
        if ((ReadReg(kRegPsr) & kFieldBit) != field)
            return true;
        Sleep(0);
    } while (timeGetTime() - start < kFieldWaitMs);
    return false;
}

// Shifts the 12 low bits of a command, most significant first, into the converter's control
// register: bit 0 data, bit 1 clock, bit 2 latch.
BOOL SendConverterCommand(uint32_t command)
{
    if (Shared().boardRevision != 0x201)
        return FALSE;
    // Clock and latch start low in this base value; the remaining bits of the register are carried
    // along from the kept copy in each write.
    const uint32_t v = GetControl(kCopy100C) & ~0x6u;
    VPDebiWriteIO(kRegConverter, v | 0x4, 2);
    // Each bit takes two writes, the data with the clock low and then the same data with the clock
    // high. Command 0x810 goes out as 1000 0001 0000. The latch stays low until the last bit is
    // through.
    for (int bit = 11; bit >= 0; --bit) {
        const uint32_t data = (v & ~0x3u) | ((command >> bit) & 1);
        VPDebiWriteIO(kRegConverter, data, 2);
        VPDebiWriteIO(kRegConverter, data | 0x2, 2);
    }
    VPDebiWriteIO(kRegConverter, v | 0x4, 2);
    VPDebiWriteIO(kRegConverter, v, 2);
    VPDebiWriteIO(kRegConverter, v | 0x4, 2);
    return TRUE;
}

BOOL MarkCopyStatus(uint32_t mark)
{
    const BoardSharedData& s = Shared();
    const bool digital = IsDvRoute(mark) || mark == KVT_ROUTE_PLAYBACK;
    const bool analogPair = mark == 0x80 || mark == 0x81;
    const bool digitalInput = mark == 0x90 || mark == 0xA0;
    // The mark is either a route or the low byte of an audio mapping. An unknown one returns
    // before anything is written.
    if (!digital && !analogPair && !digitalInput)
        return FALSE;
    // The flags are cleared before the new status byte is stored and set again only after it, so
    // the flag never stands beside the status of the previous mark.
    SetControl(kCopyStatusFlags, 0);
    const uint32_t c = s.copyright;
    const uint32_t rate = mark == KVT_ROUTE_PLAYBACK ? s.outputPbSmp : s.outputSmp;
    SetControl(kOutputRateCode, rate);
    uint8_t status;
    uint32_t select;
    // On the digital routes, settings 0 and 2 share the status 0xD1, so this flag is what tells
    // them apart.
    bool marked = c == 2;
    if (digital) {
        status = c == 0 ? 0xD1 : c == 1 ? 0x61 : c == 2 ? 0xD1 : 0xD0;
        select = s.boardRevision == 0x201 && s.analogUseSrc ? 0x773 : 0x771;
    } else if (analogPair) {
        if (mark == 0x80)
            AndBoardRegister(kRegSerial, 0xEFFF);
        else
            OrBoardRegister(kRegSerial, 0x1000);
        status = c == 0 ? 0x69 : c == 1 ? 0x61 : c == 2 ? 0x61 : 0x68;
        select = rate == 0 ? 0x400 : 0x730;
    } else {
        if (mark == 0x90)
            AndBoardRegister(kRegSerial, 0xBFFF);
        else
            OrBoardRegister(kRegSerial, 0x4000);
        if (rate != 0) {
            status = 0xFF;
            select = 0x4A7;
            marked = false;
        } else {
            status = c == 0 ? 0x59 : c == 1 ? 0x61 : c == 2 ? 0x59 : 0x58;
            select = 0x4B7;
        }
    }
    ControlByte(kCopyStatusByte).store(status, std::memory_order_relaxed);
    if (marked)
        ControlByte(kCopyStatusFlags).store(0x20, std::memory_order_relaxed);
    WriteBoardRegister(kRegSelect, select);
    return TRUE;
}

// A DV route sets the select bits; any route writes them into board register 0x100A.
BOOL SetDvSelectBits(uint32_t route)
{
    BoardSharedData& s = Shared();
    const bool dv = IsDvRoute(route);
    if (dv)
        s.dvSelect = DvSelectFor(route, s.boxConnect != 0, s.swapDvConn);
    // For a route that is not DV this writes the select bits chosen last, so they outlive a switch
    // to playback and back.
    VPDebiWriteIO(kRegSerial, (GetControl(kCopy100A) & ~0xCu) | s.dvSelect, 2);
    return dv;
}

// The caller must hold the board mutex. A request for the current route does nothing and succeeds,
// except in playback, where changed flags still need the program stopped and started.
BOOL SwitchRoute(uint32_t route)
{
    const uint32_t current = CurrentRoute();
    if (route == current && !(route == KVT_ROUTE_PLAYBACK && PlaybackFlags() != Shared().savedPlaybackFlags))
        return TRUE;
    // Zero means that no program is running, and then there is none to stop or restart. A stop
    // that times out only shows the message; the switch goes on.
    const uint32_t program = GetControl(kTask0Address);
    if (program && !SignalledStopRpsTask0())
        ShowTimeOut("SetInputChannel - Time out.");
    SetOverlayGeometry(route);
    if (IsAnalogRoute(route))
        SwitchToAnalog(route, current);
    else if (IsDvRoute(route))
        SwitchToDv(route, current);
    else if (route == KVT_ROUTE_PLAYBACK)
        SwitchToPlayback(current);
    else if (route == KVT_ROUTE_ENCODER)
        SwitchToEncoder(current);
    else if (route == KVT_ROUTE_DECODER)
        SwitchToDecoder(current);
    SetDvSelectBits(route);
    if (program)
        StartRpsTask0(program);
    return TRUE;
}

// Gives access to a single byte of the RPS user area, so that a store leaves the neighbouring
// bytes alone.
std::atomic_ref<uint8_t> ControlByte(uint32_t offset)
{
    return std::atomic_ref<uint8_t>(Proc().kernel.rpsUser[offset]);
}

void ShowTimeOut(const char* text)
{
    ShowBoardMessage(nullptr, text, Shared().caption, MB_OK | MB_ICONWARNING);
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

BOOL WINAPI KvtSetInputChannel(DWORD route)
{
    if (!HasBoard() || !LockBoard())
        return FALSE;
    ReclaimAbandonedState();
    SwitchRoute(route & 0xFFFF);
    // The result tells whether the mutex was taken and released, not what SwitchRoute returned.
    const BOOL released = UnlockBoard();
    StartInterruptThreadHere();
    return released;
}

DWORD WINAPI KvtGetInputChannel(void)
{
    return HasBoard() ? GetControl(kInputChannel) & 0xFFFF : 0;
}

// Outside a DV route the select bits change alone; they are a read-modify-write of board register
// 0x100A, which a route switch of another process changes too, so it takes the board mutex. A
// switch to a DV input that came while this call waited for the mutex makes it a route switch:
// the select bits alone would leave the route word naming one connector and the bits another.
BOOL WINAPI KvtSetConnectedDV(DWORD route)
{
    if (!HasBoard())
        return FALSE;
    if (IsDvRoute(CurrentRoute()))
        return KvtSetInputChannel(route);
    if (!LockBoard())
        return FALSE;
    if (IsDvRoute(CurrentRoute())) {
        // KvtSetInputChannel takes the mutex itself, so it is released first.
        UnlockBoard();
        return KvtSetInputChannel(route);
    }
    BOOL result = SetDvSelectBits(route);
    UnlockBoard();
    return result;
}

DWORD WINAPI KvtGetConnectedDV(void)
{
    // Reads the unswapped table of DvSelectFor backwards. The box decides between DV1 and DV3: 8
    // means DV1 with it and DV3 without it.
    const BoardSharedData& s = Shared();
    switch (s.dvSelect) {
    case 0: return s.boxConnect ? KVT_ROUTE_DV3 : KVT_ROUTE_DV1;
    case 4:
    case 12: return KVT_ROUTE_DV2;
    case 8: return s.boxConnect ? KVT_ROUTE_DV1 : KVT_ROUTE_DV3;
    default: return 255;
    }
}

// The marking of the current input writes board registers and control bytes that a route
// switch of another process writes too: under the board mutex.
BOOL WINAPI KvtSetAudioMapping(DWORD input, DWORD mapping)
{
    if (input > 1)
        return FALSE;
    // The mapping is stored even without a board or for an input not in use; SwitchToAnalog
    // applies it when that input is selected.
    uint32_t& field = input == 0 ? Shared().vin1AudioMap : Shared().vin2AudioMap;
    field = mapping & 0xFFFF;
    if (!HasBoard() || CurrentRoute() != input)
        return TRUE;
    if (!LockBoard())
        return FALSE;
    // The route is tested again because another process may have switched it while this call
    // waited for the mutex.
    if (CurrentRoute() == input)
        MarkCopyStatus(field & 0xFF);
    UnlockBoard();
    return TRUE;
}

DWORD WINAPI KvtGetAudioMapping(DWORD input)
{
    if (input > 1)
        return 255;
    return (input == 0 ? Shared().vin1AudioMap : Shared().vin2AudioMap) & 0xFFFF;
}

// Sending the settings is a run of I2C messages to the decoder: under the board mutex, so that
// another process's messages cannot come between them.
BOOL WINAPI KvtSetInputQuality(DWORD input, DWORD item, DWORD value)
{
    if (input > 1)
        return FALSE;
    AnalogPicture& pic = PictureRecord(input);
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (item) {
    case 1:
        // Start and stop are kept modulo 256 and always 64 apart: value 0 gives 149 and 213, value
        // 107 gives 0 and 64. KvtGetInputQuality adds the 107 back, so 149 reads as 0 again.
        if (value > 151)
            return FALSE;
        pic.hsyncStart = static_cast<uint8_t>(value - 107);
        pic.hsyncStop = static_cast<uint8_t>(value - 43);
        break;
    case 2:
        if (value > 3)
            return FALSE;
        pic.sharpness = byte;
        break;
    case 3: pic.brightness = byte; break;
    // Contrast, saturation and hue are stored shifted by 128, so the caller's 128 becomes 0 and
    // 200 becomes 72. The getter takes the shift off again.
    case 4: pic.contrast = static_cast<uint8_t>(byte + 128); break;
    case 5: pic.saturation = static_cast<uint8_t>(byte + 128); break;
    case 6: pic.hue = static_cast<uint8_t>(byte + 128); break;
    case 7:
        // Under PAL this item is accepted but changes nothing. Under NTSC it also overwrites
        // brightness and contrast, so values set earlier through items 3 and 4 are lost.
        if (SharedPal())
            return TRUE;
        pic.ire = byte;
        pic.brightness = byte ? 140 : 149;
        pic.contrast = byte ? 80 : 72;
        break;
    default:
        return FALSE;
    }
    if (!HasBoard() || CurrentRoute() != input)
        return TRUE;
    if (!LockBoard())
        return FALSE;
    if (CurrentRoute() == input)
        SendPictureSettings(input);
    UnlockBoard();
    return TRUE;
}

DWORD WINAPI KvtGetInputQuality(DWORD input, DWORD item)
{
    if (input > 1)
        return 0;
    const AnalogPicture& pic = PictureRecord(input);
    const bool pal = SharedPal();
    switch (item) {
    case 1: return (pic.hsyncStart + 107) & 0xFF;
    case 2: return pic.sharpness;
    case 3: return pic.brightness;
    case 4: return (pic.contrast - 128) & 0xFF;
    case 5: return (pic.saturation - 128) & 0xFF;
    case 6: return (pic.hue - 128) & 0xFF;
    case 7: return pic.ire;
    case 129: return 91;
    case 130: return 2;
    case 131: return pal ? 128 : pic.ire ? 140 : 149;
    // In the caller's scale, unlike the bytes item 7 stores: its contrast 80 corresponds to 208
    // here, and 72 to 200.
    case 132: return pal ? 200 : pic.ire ? 208 : 200;
    case 133: return 192;
    case 134: return 128;
    case 135: return pic.ire;
    default: return 0xFFFF;
    }
}

}  // extern "C"

TAVIK_EXPORT(KvtGetInputChannel);
TAVIK_EXPORT(KvtSetConnectedDV);
TAVIK_EXPORT(KvtGetConnectedDV);
TAVIK_EXPORT(KvtSetAudioMapping);
TAVIK_EXPORT(KvtGetAudioMapping);
TAVIK_EXPORT(KvtSetInputQuality);
TAVIK_EXPORT(KvtGetInputQuality);
