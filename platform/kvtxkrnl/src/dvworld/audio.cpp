// The audio path: the mute bit and the board side's timed mute, the sample-rate converter's
// serial control, the channel status of the digital audio input, peak levels, and the analog
// audio the controller packs into analog frames.
#include "dvside_impl.h"

#include <algorithm>
#include <cstdlib>

namespace boardsim {

using namespace dvside;

namespace {

// Commands of the sample-rate converter kept for the state.
constexpr size_t kKeptConverterCommands = 16;

// Bit i (in the order of transmission) of the IEC 60958 consumer channel status of a source
// at `rate`: consumer use, audio, no copyright asserted, no emphasis, general category, and the
// sampling frequency in bits 24-27 (0000 44.1 kHz, 0100 48 kHz, 1100 32 kHz, first bit first).
bool ChannelStatusBit(int rate, int i)
{
    if (i == 2)
        return true;
    if (i >= 24 && i < 28) {
        const unsigned code = rate == 48000 ? 0b0100 : rate == 32000 ? 0b1100 : 0b0000;
        return (code >> (27 - i)) & 1;
    }
    return false;
}

uint16_t Peak(int16_t s) { return uint16_t(std::min(32767, std::abs(int(s)))); }

}  // namespace

bool DvSide::Impl::Muted() const { return !(Reg(kRegSerial) & kUnmuted); }

// The converter's lines in board register 0x100C: bit 0 data, bit 1 clock, bit 2 latch. With the
// latch low each rising clock shifts in a data bit; the latch rising after twelve bits or more
// takes the last twelve as a command.
void DvSide::Impl::ConverterWritten(uint16_t value)
{
    const bool latch = value & 4, clock = value & 2;
    const bool wasLatch = converterLines & 4, wasClock = converterLines & 2;
    if (!latch && wasLatch)
        converterCount = 0;
    if (!latch && clock && !wasClock) {
        converterBits = ((converterBits << 1) | (value & 1)) & 0xFFF;
        ++converterCount;
    }
    if (latch && !wasLatch && converterCount >= 12) {
        converterCommands.push_back(uint16_t(converterBits));
        if (converterCommands.size() > kKeptConverterCommands)
            converterCommands.pop_front();
        converterCount = 0;
    }
    converterLines = value;
}

// The channel status samples as the programs read them, one byte a read (low, then high byte
// of each 16-bit sample): a leading sample, then 32 samples with channel status bit i in bit 9
// and bit 11 set while there is no valid input.
uint8_t DvSide::Impl::ChannelStatusByte()
{
    const unsigned at = channelStatusAt;
    channelStatusAt = (channelStatusAt + 1) % 66;
    const unsigned sample = at / 2;
    uint16_t value = 0;
    if (sample > 0) {
        const int rate = analog ? analog->Settings().digitalRate : 0;
        if (rate == 0)
            value = 1u << 11;
        else if (ChannelStatusBit(rate, int(sample - 1)))
            value = 1u << 9;
    }
    return uint8_t(at % 2 ? value >> 8 : value);
}

// What the board side does to bit 13 of board register 0x100A: the kept copy in the control
// area and in the chip's register 0x24 (which the running programs forward every frame), and the
// board register itself.
void DvSide::Impl::SetUnmuted(ChipAccess& chip, bool unmuted)
{
    auto apply = [unmuted](uint32_t v) { return unmuted ? v | kUnmuted : v & ~uint32_t(kUnmuted); };
    SetWord(kKeptSerial, apply(Word(kKeptSerial)));
    chip.SetRegister(0x24, apply(chip.Register(0x24)));
    reg[(kRegSerial - 0x1000) / 2] = uint16_t(apply(Reg(kRegSerial)));
}

// The timed mute counts down once per interrupt: the delay in 0xC0B0 first, then the length in
// 0xC0B4; the audio is muted when the delay runs out and unmuted when the length does.
void DvSide::Impl::CountMute(ChipAccess& chip, uint64_t interrupts)
{
    for (uint64_t i = 0; i < interrupts; ++i) {
        const uint32_t delay = Word(kMuteDelay), length = Word(kMuteLength);
        if (delay) {
            SetWord(kMuteDelay, delay - 1);
            if (delay == 1 && length)
                SetUnmuted(chip, false);
        } else if (length) {
            SetWord(kMuteLength, length - 1);
            if (length == 1)
                SetUnmuted(chip, true);
        } else {
            break;
        }
    }
}

// The peaks of the audio the controller passes in this frame: the DV input's, the played
// frames', or the analog input's.
void DvSide::Impl::MeasureLevels()
{
    peakLeft = peakRight = 0;
    auto measure = [&](const int16_t* pairs, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            peakLeft = std::max(peakLeft, Peak(pairs[2 * i]));
            peakRight = std::max(peakRight, Peak(pairs[2 * i + 1]));
        }
    };
    std::optional<dvworld::FrameAudio> audio;
    if (routeClass == 1 && controlValid)
        audio = dvworld::UnpackAudio(control.data(), standard);
    else if (routeClass == 2 && lastPlayedValid && lastPlayed.size() == dvworld::FrameBytes(standard))
        audio = dvworld::UnpackAudio(lastPlayed.data(), standard);
    if (audio) {
        measure(audio->pair1.data(), audio->pair1.size() / 2);
    } else if (routeClass == 0 && analog) {
        const dvworld::AudioFormat format = CaptureFormat();
        const int samples = dvworld::SamplesInFrame(standard, format.rate, analogFrames);
        std::vector<int16_t> pairs(size_t(samples) * 2);
        analog->Audio(AnalogAudioInput(), Reg(kRegSerial) & 1, analogSamples, samples, format.rate, pairs.data());
        measure(pairs.data(), size_t(samples));
    }
    SetWord(kPeakLevels, uint32_t(peakLeft) | uint32_t(peakRight) << 16);
}

// The audio source of the analog inputs: board register 0x1008 selects the digital input
// (0x4A7, 0x4B7) or the analog pairs (0x400, 0x730), bit 12 of 0x100A the second pair.
dvworld::AudioInput DvSide::Impl::AnalogAudioInput() const
{
    const uint16_t out = Reg(kRegAudioOut);
    if ((out & 0x0F00) == 0x0400 && (out & 0x00F0) >= 0x00A0)
        return dvworld::AudioInput::Digital;
    return (Reg(kRegSerial) & (1u << 12)) ? dvworld::AudioInput::Pair2 : dvworld::AudioInput::Pair1;
}

void DvSide::Impl::PackAnalogAudio(uint8_t* frame, int in)
{
    const dvworld::AudioFormat format = CaptureFormat();
    if (!(format == analogFormat)) {
        analogFormat = format;
        analogSamples = 0;
    }
    const int samples = dvworld::SamplesInFrame(standard, format.rate, analogFrames);
    std::vector<int16_t> pairs(size_t(samples) * 2, 0);
    if (analog && !Muted())
        analog->Audio(AnalogAudioInput(), in, analogSamples, samples, format.rate, pairs.data());
    dvworld::PackAudio(frame, standard, format, samples, pairs);
    analogSamples += samples;
    ++analogFrames;
}

}  // namespace boardsim
