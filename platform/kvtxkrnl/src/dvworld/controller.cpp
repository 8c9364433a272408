// The DV controller on DEBI 0x000-0x3FF: the packs of the stream passing through (0x000-0x14F),
// the audio block (0x240-0x244) with its ready handshake, the command block for the connected
// device (written at 0x25E, started by 0x73 at 0x245), and the device's state (0x248 track
// word, 0x24E transport, 0x25E status). Bytes the controller does not own read as written.
#include "dvside_impl.h"

#include <algorithm>

namespace boardsim {

using namespace dvside;
namespace dv = softcodec::dv;

namespace {

// Calls each(address, byte index) for every byte of a transfer, the address advancing per
// cycle when the transfer increments.
template <class Each>
void ForEachByte(const DebiCycles& cycles, size_t size, Each each)
{
    const unsigned width = cycles.width ? cycles.width : 1;
    uint32_t address = cycles.address;
    for (size_t i = 0; i < size; i += width) {
        for (unsigned j = 0; j < width && i + j < size; ++j)
            each(uint16_t((address + j) % 0x400), i + j);
        if (cycles.increment)
            address += width;
    }
}

}  // namespace

bool DvSide::Impl::ControllerWrite(const DebiCycles& cycles, std::span<const uint8_t> data)
{
    ForEachByte(cycles, data.size(), [&](uint16_t address, size_t i) { ControllerByteWritten(address, data[i]); });
    return true;
}

bool DvSide::Impl::ControllerRead(const DebiCycles& cycles, std::span<uint8_t> data)
{
    ForEachByte(cycles, data.size(), [&](uint16_t address, size_t i) { data[i] = ControllerByte(address); });
    return true;
}

void DvSide::Impl::ControllerByteWritten(uint16_t address, uint8_t value)
{
    if (address >= kCtlCommandBlock && address < kCtlCommandBlock + kCommandBlockBytes) {
        commandBlock[address - kCtlCommandBlock] = value;
        return;
    }
    written[address] = value;
    if (address == kCtlRoute) {
        // A route byte is a request: the controller drops ready, takes the new settings over in
        // the next fields (ready again, then a spell at its registers) and then runs the class.
        ready = false;
        handshake = 1;
    } else if (address == kCtlCommandStrobe && value == kCommandStart) {
        SendCommandBlock();
    }
}

uint8_t DvSide::Impl::ControllerByte(uint16_t address) const
{
    if (address < kPacksBytes)
        return packs[address];
    if (address < 0x200)
        return 0xFF;
    switch (address) {
    case kCtlFormat:
        // On the DV class the low bits tell the audio mode of the stream coming in.
        return routeClass == 1 ? uint8_t((written[address] & 0xF8) | dvworld::AudioModeCode(streamAudio))
                               : written[address];
    case kCtlRoute: {
        const uint8_t format =
            routeClass == 1 && streamPresent ? uint8_t(streamFormat) : uint8_t(written[address] & 0xC0);
        return uint8_t(format | (written[address] & 0x30) | (ready ? kRouteReady : 0) | routeClass);
    }
    case kCtlResponse:
        return lastResponse;
    case kCtlTransport:
        return uint8_t(deviceStatus.transport);
    case kCtlStatus:
        // Bit 6 (and bit 0, which other readers take) while the device reports its state.
        return deviceStatus.valid ? 0x41 : 0x00;
    default:
        break;
    }
    if (address >= kCtlTrack && address < kCtlTrack + 4) {
        const uint32_t word = (deviceStatus.track ? *deviceStatus.track : 0x7FFFFFu) << 1;
        return uint8_t(word >> (8 * (address - kCtlTrack)));
    }
    if (address < 0x240 || (address > kCtlCommandStrobe && address < 0x280))
        return 0;
    return written[address];
}

// One step a field of the settling of a route byte: ready again, then at the registers for a
// field, then done with the new class.
void DvSide::Impl::AdvanceHandshake()
{
    switch (handshake) {
    case 1:
        ready = true;
        handshake = 2;
        break;
    case 2:
        busy = true;
        handshake = 3;
        break;
    case 3:
        busy = false;
        routeClass = uint8_t(std::min(written[kCtlRoute] & 7, 2));
        handshake = 0;
        break;
    default:
        break;
    }
}

// The command block: 0xBF, the length of the AV/C frame, the frame. It goes to the device on
// the selected connector; its answer code stays at 0x246 (0: nobody answered).
void DvSide::Impl::SendCommandBlock()
{
    lastResponse = 0;
    if (commandBlock[0] != 0xBF)
        return;
    const size_t length = std::min<size_t>(commandBlock[1], kCommandBlockBytes - 2);
    ++commands;
    if (dvworld::DvDevice* device = Selected())
        lastResponse = uint8_t(device->Command(std::span<const uint8_t>(commandBlock.data() + 2, length)));
}

// The packs of the stream the controller passes: from the subcode the timecode and recording
// date and time, from the VAUX and AAUX their source, source control, date and time packs.
void DvSide::Impl::TakePacks(const uint8_t* frame)
{
    packs.fill(0xFF);
    const int sequences = dvworld::Sequences(standard);
    auto put = [&](uint16_t at, const uint8_t* pack) {
        if (packs[at] == 0xFF)
            std::copy(pack, pack + dv::kPackBytes, packs.begin() + at);
    };
    auto place = [&](const uint8_t* pack, std::initializer_list<std::pair<uint8_t, uint16_t>> wanted) {
        for (const auto& [header, at] : wanted)
            if (pack[0] == header)
                put(at, pack);
    };
    for (int s = 0; s < sequences; ++s) {
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < dv::kSubcodeSyncBlocks; ++k)
                place(frame + dv::SubcodePackOffset(s, b, k),
                      {{dv::kPackTimecode, kPackTimecode}, {0x62, kPackRecDate}, {0x63, kPackRecTime}});
        for (int b = 0; b < 3; ++b)
            for (int p = 0; p < dv::kVauxPacks; ++p)
                place(frame + dv::VauxPackOffset(s, b, p), {{dv::kPackVideoSource, kPackVideoSource},
                                                            {dv::kPackVideoControl, kPackVideoControl},
                                                            {0x62, kPackVideoDate},
                                                            {0x63, kPackVideoTime}});
        for (int a = 0; a < dv::kAudioBlocks; ++a)
            place(frame + dv::AudioPackOffset(s, a), {{dv::kPackAudioSource, kPackAudioSource},
                                                      {dv::kPackAudioControl, kPackAudioControl},
                                                      {0x52, kPackAudioDate},
                                                      {0x53, kPackAudioTime}});
    }
}

// The device on the selected connector: its state, and the packs of what it sends.
void DvSide::Impl::RefreshStatus()
{
    dvworld::DvDevice* device = Selected();
    deviceStatus = device ? device->Status() : dvworld::DeviceStatus{};
    streamFormat = deviceStatus.format;
    // A device sends frames of its own standard, which need not be the board's.
    control.resize(dv::kMaxFrameBytes);
    controlValid = device && device->SentFrame(control.data(), false) && dv::FrameStandard(control.data()) == standard;
    streamPresent = controlValid;
    streamAudio.reset();
    if (controlValid)
        if (const auto audio = dvworld::UnpackAudio(control.data(), standard))
            streamAudio = audio->format;
    if (routeClass == 1) {
        if (controlValid)
            TakePacks(control.data());
        else
            packs.fill(0xFF);
    }
}

// The format analog audio is packed in: the rate code in bits 0-1 of the format byte, bit 2 for
// 12-bit samples (at 32 kHz).
dvworld::AudioFormat DvSide::Impl::CaptureFormat() const
{
    const uint8_t f = written[kCtlFormat];
    static constexpr int kRates[] = {48000, 44100, 32000, 32000};
    dvworld::AudioFormat format{kRates[f & 3], false};
    format.twelveBit = (f & 4) && format.rate == 32000;
    return format;
}

}  // namespace boardsim
