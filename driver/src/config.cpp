// The board settings: section "Tavik" of "sarvico.ini" in the Windows folder, read into the
// shared record by the first process that attaches and written back by the last one.
#include "board.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kvtx {
namespace {

// A negative setting keeps its bits: -1 comes back as 0xFFFFFFFF.
uint32_t U(const char* key, int def)
{
    return static_cast<uint32_t>(ReadSetting(key, def));
}

uint32_t Low16(const char* key, int def)
{
    return U(key, def) & 0xFFFF;
}

uint32_t LowByte(const char* key, int def)
{
    return U(key, def) & 0xFF;
}

// Takes the low 16 bits as a signed number, so 0xFFF9 and 0xFFFFFFF9 both give -7.
int32_t Signed16(const char* key, int def)
{
    return static_cast<int16_t>(U(key, def));
}

// The result is a temporary in the calls below: its c_str() lasts until the end of the full
// expression, long enough for the call it is passed to, but must not be kept.
std::string Key(const char* prefix, const char* name)
{
    return std::string(prefix) + name;
}

// The seven picture keys of one input: prefix "VIN1.", "VIN2.", "PAL.VIN1." or "PAL.VIN2.".
void LoadPicture(AnalogPicture& out, const char* prefix, bool pal, int input)
{
    // Read first, because for NTSC the defaults of brightness and contrast depend on it: 149 and
    // 200 when it is 0, otherwise 140 and 80 for the first input or 72 for the second.
    int ire = ReadSetting(Key(prefix, "Ire").c_str(), 0);
    int hsync = ReadSetting(Key(prefix, "HSyncPos").c_str(), 347);
    int sharpness = ReadSetting(Key(prefix, "Sharpness").c_str(), 2);
    int brightness = ReadSetting(Key(prefix, "Brightness").c_str(), pal ? 128 : (ire ? 140 : 149));
    int contrastDefault = pal ? 200 : (ire ? (input == 0 ? 80 : 72) : 200);
    int contrast = ReadSetting(Key(prefix, "Contrast").c_str(), contrastDefault);
    int saturation = ReadSetting(Key(prefix, "Saturation").c_str(), 192);
    int hue = ReadSetting(Key(prefix, "Hue").c_str(), 128);
    out.ire = static_cast<uint8_t>(ire);
    // The setting is one position, the record holds two bytes, both modulo 256 and 64 apart: the
    // default 347 gives 240 for the start and 304 - 256 = 48 for the stop.
    out.hsyncStart = static_cast<uint8_t>(hsync - 107);
    out.hsyncStop = static_cast<uint8_t>(hsync - 43);
    out.sharpness = static_cast<uint8_t>(sharpness);
    out.brightness = static_cast<uint8_t>(brightness);
    // Contrast, saturation and hue are stored 128 away from their setting, modulo 256: contrast
    // 200 becomes 72, hue 128 becomes 0.
    out.contrast = static_cast<uint8_t>(contrast + 128);
    out.saturation = static_cast<uint8_t>(saturation + 128);
    out.hue = static_cast<uint8_t>(hue + 128);
}

// A settings key without its "PAL." prefix, with the default for each video standard.
struct OverlayKey {
    const char* name;
    int ntsc;
    int pal;
};

// The place in this list is the index into overlayPosition, so entries must not be reordered on
// their own.
constexpr OverlayKey kOverlayKeys[kOverlayPositions] = {
    {"RgbOverlayX", 106, 116},  {"RgbOverlayY", 20, 23},  {"RgbDVOverlayX", 106, 116}, {"RgbDVOverlayY", 20, 23},
    {"RgbPlaybackX", 106, 116}, {"RgbPlaybackY", 20, 23}, {"YuvOverlayX", 106, 118},   {"YuvOverlayY", 20, 21},
    {"YuvDVOverlayX", 106, 118}, {"YuvDVOverlayY", 20, 21}, {"YuvPlaybackX", 106, 118}, {"YuvPlaybackY", 20, 21},
};

// Indexed like the picture records: the low bit of the index is the input, and the PAL pair comes
// last.
constexpr const char* kPicturePrefixes[4] = {"VIN1.", "VIN2.", "PAL.VIN1.", "PAL.VIN2."};

// The number methods format their value and hand it to Text, the one place that writes to the ini
// file.
class Writer {
public:
    void Hex(const char* key, uint32_t value)
    {
        // Four digits are the minimum, not a limit: a full 32-bit value takes ten characters and
        // still fits the buffer.
        char text[16];
        std::snprintf(text, sizeof(text), "0x%04X", unsigned(value));
        Text(key, text);
    }
    void Hex16(const char* key, uint32_t value) { Hex(key, value & 0xFFFF); }
    void HexByte(const char* key, uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%02X", unsigned(value & 0xFF));
        Text(key, text);
    }
    void Decimal(const char* key, int value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", value);
        Text(key, text);
    }
    void Text(const char* key, const char* text)
    {
        BoardSharedData& s = Shared();
        result_ = WritePrivateProfileStringA(s.section, key, text, s.iniFile);
    }
    BOOL Result() const { return result_; }

private:
    BOOL result_ = FALSE;
};

// Undoes the offsets of LoadPicture.
void SavePicture(Writer& w, const AnalogPicture& in, const char* prefix)
{
    w.Decimal(Key(prefix, "Ire").c_str(), in.ire);
    // Only the low byte of the position can be recovered: 347 was stored as 240 and is saved as
    // 91. Loading 91 gives the same two bytes again, 240 and 48, so the stop needs no key of its
    // own.
    w.Decimal(Key(prefix, "HSyncPos").c_str(), (in.hsyncStart + 107) & 0xFF);
    w.Decimal(Key(prefix, "Sharpness").c_str(), in.sharpness);
    w.Decimal(Key(prefix, "Brightness").c_str(), in.brightness);
    w.Decimal(Key(prefix, "Contrast").c_str(), (in.contrast - 128) & 0xFF);
    w.Decimal(Key(prefix, "Saturation").c_str(), (in.saturation - 128) & 0xFF);
    w.Decimal(Key(prefix, "Hue").c_str(), (in.hue - 128) & 0xFF);
}

}  // namespace

// A number above 7 is refused and the earlier name stays. Port 0 gives "NULL", port 3 gives
// "COM3:"; the longest name needs six bytes with its terminator.
bool SetDeckPortName(int input, uint32_t port)
{
    if (port > 7)
        return false;
    char* name = Proc().portName[input & 1];
    if (port == 0)
        std::strcpy(name, "NULL");
    else
        std::snprintf(name, sizeof(Proc().portName[0]), "COM%u:", unsigned(port));
    return true;
}

bool SetDeckPluginName(int input, uint32_t protocol)
{
    // The name is chosen before anything is copied, so an unknown protocol leaves the earlier
    // plug-in in place. The unchecked copy relies on a buffer of at least 13 bytes, the length of
    // the longest name with its terminator.
    const char* plugin = nullptr;
    switch (protocol) {
    case 0: plugin = "NULL"; break;
    case 1:
    case 2:
    case 3:
    case 17: plugin = "DECKIO_2.DLL"; break;
    case 33: plugin = "DK422MII.DLL"; break;
    case 49: plugin = "DK422AJD.DLL"; break;
    default: return false;
    }
    std::strcpy(Proc().pluginName[input & 1], plugin);
    return true;
}

}  // namespace kvtx

using namespace kvtx;

extern "C" {

// Fills the shared record and this process's deck names, and returns the input channel. Settings
// that also live in the board's control area are put there only when there is a board.
DWORD WINAPI KvtLoadConfiguration(void)
{
    BoardSharedData& s = Shared();
    ProcessState& p = Proc();
    s.in1RmPort = U("IN1.RMPort", 1);
    s.in2RmPort = U("IN2.RMPort", 2);
    s.in1RmProtocol = U("IN1.RMProtocol", 1);
    s.in2RmProtocol = U("IN2.RMProtocol", 1);
    SetDeckPortName(0, s.in1RmPort);
    SetDeckPortName(1, s.in2RmPort);
    SetDeckPluginName(0, s.in1RmProtocol);
    SetDeckPluginName(1, s.in2RmProtocol);
    s.compressWait = U("CompressWait", 0);
    s.decompressWait = U("DecompressWait", 0);
    s.errorPause = U("ErrorPause", 0);
    s.canonAudio1 = U("CanonAudio1", 0);
    s.dvAudioSampleAdj = U("DVAudioSampleAdj", 0);
    s.cap32To48 = U("Cap32To48", 0);
    s.boxConnect = U("BoxConnect", 0);
    s.videoStandard = Low16("VideoStandard", 0);
    s.dropFrame = Low16("DropFrame", 1);
    s.hwCompress = Low16("HWCompress", 0);
    s.hwDecompress = Low16("HWDecompress", 1);
    s.displayAdapter = Low16("DisplayAdapter", 0);
    s.pauseField = Low16("PauseField", 2);
    if (HasBoard())
        SetControl(kPauseFieldWord, s.pauseField);
    // Only the positions of the current standard are read, in PAL under keys such as
    // "PAL.RgbOverlayX".
    for (int i = 0; i < kOverlayPositions; ++i) {
        const OverlayKey& k = kOverlayKeys[i];
        std::string key = p.pal ? Key("PAL.", k.name) : std::string(k.name);
        s.overlayPosition[i] = ReadSetting(key.c_str(), p.pal ? k.pal : k.ntsc);
    }
    // Unlike the overlay positions, the pictures of both standards are loaded whatever the current
    // one is.
    for (int r = 0; r < 4; ++r)
        LoadPicture(s.picture[r], kPicturePrefixes[r], r >= kPalInput1, r & 1);
    s.vin1AudioMap = LowByte("VIN1.AudioMap", 0x80);
    s.vin2AudioMap = LowByte("VIN2.AudioMap", 0x81);
    // The default depends on BoxConnect, which must therefore have been read before.
    s.dvSelect = U("DVSelect", s.boxConnect ? 8 : 0);
    // A rate not listed here leaves the code as it was; the same holds for the sample width below.
    switch (ReadSetting("SamplePerSec", 48000)) {
    case 48000: s.audioRateCode = 0; break;
    case 44100: s.audioRateCode = 1; break;
    case 32000: s.audioRateCode = 2; break;
    }
    switch (ReadSetting("BitsPerSample", 16)) {
    case 16: s.audioWidthCode = 0; break;
    case 12: s.audioWidthCode = 4; break;
    }
    s.audioMix = LowByte("AudioMix", 0);
    s.trackPitch = LowByte("TrackPitch", 192);
    s.timeCode = U("TimeCode", 1);
    p.deckCommandPath = 1;
    s.videoOutput = U("VideoOutput", 0);
    s.outputSmp = static_cast<uint16_t>(U("OutputSMP", 0));
    s.outputPbSmp = static_cast<uint16_t>(U("OutputPbSMP", 0));
    s.copyright = static_cast<uint16_t>(U("Copyright", 0));
    s.daCaptureMode = static_cast<uint16_t>(U("DACaptureMode", 0));
    s.daPlaybackMode = static_cast<uint16_t>(U("DAPlaybackMode", 0));
    s.swapDvConn = U("SwapDvConn", 0);
    s.analogUseSrc = U("AnalogUseSRC", 0);
    s.srcRecalcRate = U("SRCRecalcRate", 1);
    // These can be negative, as the default of SyncRec.Flying is, hence the sign extension from 16
    // bits.
    s.syncRecTransWait = Signed16("SyncRec.TransWait", 192);
    s.syncRecDelay = Signed16("SyncRec.Delay", 7);
    s.syncRecFlying = Signed16("SyncRec.Flying", -7);
    s.syncRecRecTiming = Signed16("SyncRec.RecTiming", 0);
    uint32_t input = U("InputChannel", 0);
    if (HasBoard())
        SetControl(kInputChannel, input);
    return input;
}

// Writes fewer keys than loading reads: CompressWait, the overlay positions, TimeCode and
// SyncRec.TransWait, among others, keep what the file holds.
BOOL WINAPI KvtSaveConfiguration(void)
{
    BoardSharedData& s = Shared();
    Writer w;
    w.Hex("IN1.RMPort", s.in1RmPort);
    w.Hex("IN2.RMPort", s.in2RmPort);
    w.Hex("IN1.RMProtocol", s.in1RmProtocol);
    w.Hex("IN2.RMProtocol", s.in2RmProtocol);
    w.Hex("DVAudioSampleAdj", s.dvAudioSampleAdj);
    w.Hex("BoxConnect", s.boxConnect);
    w.Hex16("VideoStandard", s.videoStandard);
    w.Hex16("DropFrame", s.dropFrame);
    w.Hex16("HWCompress", s.hwCompress);
    w.Hex16("HWDecompress", s.hwDecompress);
    w.Hex16("DisplayAdapter", s.displayAdapter);
    w.Hex16("PauseField", s.pauseField);
    for (int r = 0; r < 4; ++r)
        SavePicture(w, s.picture[r], kPicturePrefixes[r]);
    w.HexByte("VIN1.AudioMap", s.vin1AudioMap);
    w.HexByte("VIN2.AudioMap", s.vin2AudioMap);
    w.Hex("DVSelect", s.dvSelect);
    // The codes are turned back into the numbers that loading switches on; a code other than 1 or
    // 2 is written as 48000.
    w.Text("SamplePerSec", s.audioRateCode == 1 ? "44100" : s.audioRateCode == 2 ? "32000" : "48000");
    w.Text("BitsPerSample", s.audioWidthCode == 4 ? "12" : "16");
    w.Hex("AudioMix", s.audioMix);
    w.Hex("TrackPitch", s.trackPitch);
    w.Hex("VideoOutput", s.videoOutput);
    w.Hex16("OutputSMP", s.outputSmp);
    w.Hex16("OutputPbSMP", s.outputPbSmp);
    w.Hex16("Copyright", s.copyright);
    w.Hex16("DACaptureMode", s.daCaptureMode);
    w.Hex16("DAPlaybackMode", s.daPlaybackMode);
    w.Hex("SwapDvConn", s.swapDvConn);
    // A negative delay is written with all 32 bits, -7 as 0xFFFFFFF9; Signed16 needs only the low
    // half of it.
    w.Hex("SyncRec.Delay", static_cast<uint32_t>(s.syncRecDelay));
    w.Hex("SyncRec.Flying", static_cast<uint32_t>(s.syncRecFlying));
    w.Hex("SyncRec.RecTiming", static_cast<uint32_t>(s.syncRecRecTiming));
    // The channel is taken from the control area, not from the shared record, so without a board
    // its key is left alone.
    if (HasBoard())
        w.Hex("InputChannel", GetControl(kInputChannel));
    return w.Result();
}

}  // extern "C"
