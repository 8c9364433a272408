// The board registers the DV side answers to, and the DV interface: the frame of the current
// input at 0x1022 (DV inputs as the device sends it, analog inputs encoded by the codec block
// with their audio packed by the controller), the played frame assembled from 0x1020 and what
// becomes of it (monitor, DV output, thumbnails).
//
// Both ports carry DIF sequences without their header blocks (the 11920 bytes after the first
// 80 of each sequence). The interface restores the header blocks: on the way in from the
// standard and the application id that the subcode repeats, on the way out from the frame it
// hands over, in front of each sequence it writes into the frame ring (the part of the common
// buffer from 0xF000 on), so that the frames the ring holds after a capture are whole DV frames.
#include "dvside_impl.h"

#include <boardsim/saa7146.h>

#include <algorithm>
#include <cstring>

namespace boardsim {

using namespace dvside;
namespace dv = softcodec::dv;

void DvSide::Impl::RegisterWritten(uint16_t address, uint16_t value)
{
    if (address < 0x1000 || address >= 0x1040)
        return;
    reg[(address - 0x1000) / 2] = value;
    switch (address) {
    case kRegConverter:
        ConverterWritten(value);
        break;
    case kRegSerialControl:
        if (value == 0x10)
            channelStatusAt = 0;  // the programs read the samples from the start
        break;
    case kRegDecoderInReset:
        playedPos = 0;
        break;
    case kRegInterfaceOutReset:
        inputReady = inputFromEncoder = false;
        inputPos = 0;
        break;
    case kRegEncoderInReset:
        encodePos[(Reg(kRegControl) & kFieldSelect) ? 0 : 1] = 0;
        break;
    case kRegDecoderOutReset:
        decodeField = (Reg(kRegControl) & kFieldSelect) ? 0 : 1;
        decodePos = 0;
        decodeStale = true;
        break;
    default:
        break;
    }
}

std::optional<uint16_t> DvSide::Impl::RegisterRead(uint16_t address)
{
    switch (address) {
    case kRegStatus:
        return uint16_t((Reg(address) & ~(kStatusBusy | kStatusFrame)) | (busy ? kStatusBusy : 0) |
                        (firstField ? kStatusFrame : 0));
    case kRegChannelStatus:
        return ChannelStatusByte();
    case kRegSerial:
        return Reg(address);  // with the board side's unmuting
    default:
        return std::nullopt;
    }
}

void DvSide::Impl::PortWrite(uint16_t port, std::span<const uint8_t> data)
{
    if (port == kPortDecoderIn)
        TakePlayed(data);
    else if (port == kPortEncoderIn)
        EncoderIn(data);
}

void DvSide::Impl::PortRead(uint16_t port, std::span<uint8_t> data)
{
    if (port == kPortInterfaceOut)
        DeliverInput(data);
    else if (port == kPortEncoderOut)
        DecoderOut(data);
    else
        std::fill(data.begin(), data.end(), 0);
}

// A frame without a signal: black, no timecode, no audio.
const std::vector<uint8_t>& DvSide::Impl::Blank()
{
    std::vector<uint8_t>& frame = blank[standard == Standard::Pal ? 1 : 0];
    if (frame.empty()) {
        frame.resize(dvworld::FrameBytes(standard));
        dvworld::Yuy2Picture black(standard);
        dvworld::DrawBlack(black);
        dvworld::EncodePicture(black, frame.data());
        for (int s = 0; s < dvworld::Sequences(standard); ++s)
            for (int a = 0; a < dv::kAudioBlocks; ++a)
                dv::WritePack(frame.data() + dv::AudioPackOffset(s, a), dv::kNoInfoPack);
    }
    return frame;
}

void DvSide::Impl::PrepareInput()
{
    // A device sends frames of its own standard, which need not be the board's.
    input.resize(dv::kMaxFrameBytes);
    bool made = false;
    switch (Path()) {
    case VideoPath::DvInput:
        if (dvworld::DvDevice* device = Selected())
            made = device->SentFrame(input.data(), true) && dv::FrameStandard(input.data()) == standard;
        break;
    case VideoPath::Analog: {
        // The codec block encodes the analog picture; the controller packs the analog audio
        // and leaves the subcode without packs for the driver to fill.
        const int in = Reg(kRegSerial) & 1;
        if (picture.lines != dvworld::Lines(standard))
            picture = dvworld::Yuy2Picture(standard);
        if (analog && analog->standard() == standard)
            analog->Picture(in, picture);
        else
            dvworld::DrawBlack(picture);
        made = dvworld::EncodePicture(picture, input.data());
        if (made) {
            PackAnalogAudio(input.data(), in);
            if (routeClass == 0)
                TakePacks(input.data());
        }
        break;
    }
    default:
        break;
    }
    if (!made)
        input = Blank();
    inputReady = true;
    inputPos = 0;
}

void DvSide::Impl::DeliverInput(std::span<uint8_t> data)
{
    if (!inputReady)
        PrepareInput();
    const size_t total = size_t(dvworld::Sequences(standard)) * kSequenceData;
    for (size_t done = 0; done < data.size();) {
        const size_t sequence = inputPos / kSequenceData, within = inputPos % kSequenceData;
        const uint8_t* from = input.data() + sequence * dv::kSequenceBytes + dv::kBlockBytes + within;
        uint8_t* to = data.data() + done;
        // A sequence that starts where a frame buffer's sequence does gets its header block.
        if (within == 0 && to >= common + kRing + dv::kBlockBytes && to <= common + commonSize)
            std::memcpy(to - dv::kBlockBytes, input.data() + sequence * dv::kSequenceBytes, dv::kBlockBytes);
        const size_t n = std::min(kSequenceData - within, data.size() - done);
        std::memcpy(to, from, n);
        done += n;
        inputPos = (inputPos + n) % total;
        if (inputPos == 0)
            ++framesDelivered;
    }
}

void DvSide::Impl::RestoreHeaders(uint8_t* frame) const
{
    // Sync block 0 of the first subcode block carries the application id of the track.
    const int ap3 = (frame[dv::BlockOffset(0, dv::Section::Subcode) + 3] >> 4) & 7;
    const int apt = ap3 == 1 ? 1 : 0;
    for (int s = 0; s < dvworld::Sequences(standard); ++s)
        dv::WriteHeaderBlock(frame + dv::BlockOffset(s, dv::Section::Header), s, standard, apt);
}

void DvSide::Impl::TakePlayed(std::span<const uint8_t> data)
{
    const size_t total = size_t(dvworld::Sequences(standard)) * kSequenceData;
    played.resize(dvworld::FrameBytes(standard));
    for (size_t done = 0; done < data.size();) {
        const size_t sequence = playedPos / kSequenceData, within = playedPos % kSequenceData;
        const size_t n = std::min(kSequenceData - within, data.size() - done);
        std::memcpy(played.data() + sequence * dv::kSequenceBytes + dv::kBlockBytes + within, data.data() + done, n);
        done += n;
        playedPos += n;
        if (playedPos < total)
            continue;
        playedPos = 0;
        RestoreHeaders(played.data());
        if (Path() == VideoPath::Decoder)
            Decode(played.data());
        else
            FrameOut(played.data());
    }
}

void DvSide::Impl::FrameOut(const uint8_t* frame)
{
    ++framesPlayed;
    lastPlayed.assign(frame, frame + dvworld::FrameBytes(standard));
    lastPlayedValid = true;
    if (routeClass == 2)
        TakePacks(frame);
    if (monitor)
        monitor->Show(frame, standard, frames, Muted());
    // After the monitor showed the frame: a frame shown after an abort cleared the words never
    // reaches the recording deck.
    CutSyncRecShortOnAbort();
    if (dvworld::DvDevice* device = Selected())
        device->Receive(frame);
    if (ChipRegister(saa7146::kMc1) & saa7146::kMc1VideoDma1)
        WriteThumbnail(frame);
    if (routeClass == 2)
        WriteOverlay(frame);
}

// Video DMA 1 with the thumbnail scaler: the picture at a sixth of its size, 120 pixels of
// Y0 U Y1 V a line, top line first, written through the base of each field (register 0x00 for
// the odd field, 0x04 for the even one) line by line at the pitch of register 0x0C, as the
// bridge's video DMA writes: with a positive pitch line k fills the 240 bytes from base + k x
// pitch and the protection address (register 0x08) is the upper limit no line may reach past;
// with a negative pitch the lines go to decreasing addresses, line k filling the bytes below
// base + k x pitch, and the protection address is the lower limit no line may reach below. A
// one-field set-up parks the base of the field it leaves out at the protection address, so that
// field writes nothing; a line outside the common buffer is not written either.
void DvSide::Impl::WriteThumbnail(const uint8_t* frame)
{
    constexpr int kWidth = 120, kScale = 6;
    constexpr int64_t kLineBytes = kWidth * 2;
    const int lines = dvworld::Lines(standard) / kScale;
    const int64_t pitch = int32_t(ChipRegister(saa7146::kPitch1));
    const int64_t protection = ChipRegister(saa7146::kProtAddr1);
    if (pitch == 0)
        return;
    // Where each line of each field goes, or nothing.
    std::vector<uint8_t*> targets;
    for (uint32_t baseRegister : {saa7146::kBaseOdd1, saa7146::kBaseEven1}) {
        const int64_t base = ChipRegister(baseRegister);
        for (int y = 0; y < lines; ++y) {
            const int64_t start = pitch > 0 ? base + y * pitch : base + (y + 1) * pitch;
            const bool allowed = pitch > 0 ? start + kLineBytes <= protection : start >= protection;
            targets.push_back(allowed && start >= 0 ? Physical(uint32_t(start), size_t(kLineBytes)) : nullptr);
        }
    }
    if (std::none_of(targets.begin(), targets.end(), [](uint8_t* t) { return t != nullptr; }))
        return;
    if (picture.lines != dvworld::Lines(standard))
        picture = dvworld::Yuy2Picture(standard);
    if (!dvworld::DecodePicture(frame, picture))
        return;
    std::vector<uint8_t> line(static_cast<size_t>(kLineBytes));
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < kWidth; x += 2) {
            unsigned sum[2] = {0, 0}, u = 0, v = 0;
            for (int dy = 0; dy < kScale; ++dy) {
                const uint8_t* row = picture.Line(y * kScale + dy) + x * kScale * 2;
                for (int dx = 0; dx < 2 * kScale; ++dx)
                    sum[dx / kScale] += row[dx * 2];
                for (int p = 0; p < kScale; ++p) {
                    u += row[p * 4 + 1];
                    v += row[p * 4 + 3];
                }
            }
            uint8_t* q = line.data() + x * 2;
            q[0] = uint8_t(sum[0] / (kScale * kScale));
            q[1] = uint8_t(u / (kScale * kScale));
            q[2] = uint8_t(sum[1] / (kScale * kScale));
            q[3] = uint8_t(v / (kScale * kScale));
        }
        for (int field = 0; field < 2; ++field)
            if (uint8_t* out = targets[size_t(field * lines + y)])
                std::memcpy(out, line.data(), line.size());
    }
    ++thumbnails;
    SetWord(kThumbnailsMade, Word(kThumbnailsMade) + 1);
}

}  // namespace boardsim
