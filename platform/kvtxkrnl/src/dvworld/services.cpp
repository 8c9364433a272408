// What the board side does in the control area of the RPS area at every frame: answer timecode
// requests, pass queued deck command bytes to the running program, count frames played, and
// keep the controller bytes the programs do not copy at their own offsets in the status mirror.
#include "dvside_impl.h"

#include <boardsim/saa7146.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace boardsim {

using namespace dvside;

// A request (0xC0D0 = 1) goes to the device on the selected connector. While it is out the
// answer word says so (an interim answer); the device's answer comes a frame later: 12 and
// the BCD timecode (all ones without one). When no device answers the request ends with 5.
// The request word is cleared last.
void DvSide::Impl::ServeTimecodeRequest()
{
    if (Word(kTimecodeRequest) == 0) {
        requestOpen = false;  // served, or the driver gave up waiting
        return;
    }
    dvworld::DvDevice* device = Selected();
    if (!requestOpen) {
        requestOpen = true;
        ++timecodeRequests;
        requestAnswerAt = frames + (device ? 1 : kNoAnswerFrames);
        if (device)
            SetWord(kTimecodeAnswer, uint32_t(dvworld::AvcResponse::Interim) | kAnswerQuery);
        return;
    }
    if (frames < requestAnswerAt)
        return;
    if (device) {
        const std::optional<dvworld::Timecode> tc = device->CurrentTimecode();
        SetWord(kTimecodeValue, tc ? dvworld::BcdWord(*tc) : 0xFFFFFFFFu);
        SetWord(kTimecodeAnswer, uint32_t(dvworld::AvcResponse::Stable) | kAnswerQuery);
    } else {
        SetWord(kTimecodeValue, 0xFFFFFFFFu);
        SetWord(kTimecodeAnswer, kAnswerNoDevice);
    }
    requestOpen = false;
    SetWord(kTimecodeRequest, 0);
}

// Deck command bytes at 0xC0E0 (0xBF, the length, the AV/C frame; byte 0xC0E1 non-zero while
// they wait) become the command block at 0xC320, and signal 1 tells the running program to send
// it to the controller. A block still waiting for the program keeps the next one queued.
void DvSide::Impl::ServeDeckCommand(ChipAccess& chip)
{
    if (commonSize < kCommandBlock + kCommandBlockBytes)
        return;
    const uint8_t length = std::atomic_ref<uint8_t>(common[kDeckCommand + 1]).load(std::memory_order_relaxed);
    if (!length)
        return;
    const uint32_t signal1 = 1u << (saa7146::kMc2FirstSignal + 1);
    if (chip.Register(saa7146::kMc2) & signal1)
        return;
    const size_t bytes = std::min<size_t>(size_t(length) + 2, kCommandBlockBytes);
    uint8_t block[kCommandBlockBytes] = {};
    for (size_t i = 0; i < bytes; ++i)
        block[i] = std::atomic_ref<uint8_t>(common[kDeckCommand + i]).load(std::memory_order_relaxed);
    for (size_t i = 0; i < kCommandBlockBytes; i += 4) {
        uint32_t word;
        std::memcpy(&word, block + i, 4);
        SetWord(kCommandBlock + uint32_t(i), word);
    }
    for (size_t i = 0; i < bytes; ++i)
        std::atomic_ref<uint8_t>(common[kDeckCommand + i]).store(0, std::memory_order_relaxed);
    chip.SetSignal(1, true);
}

// While the playback program runs: it has started (0xC104 falls) and the frames it took from the
// ring are the frames played.
void DvSide::Impl::ServePlayback(ChipAccess& chip)
{
    if (Path() != VideoPath::Playback || !(chip.Register(saa7146::kMc1) & saa7146::kMc1Rps0))
        return;
    if (Word(kPlaybackStarting))
        SetWord(kPlaybackStarting, 0);
    SetWord(kFramesPlayed, Word(kFramesTaken));
}

// The controller's bytes 0x200-0x27F at mirror offsets 0x200-0x27F: the driver reads the audio
// mode, format, mix, track word, transport state and status there, while the programs copy the
// block to mirror offset 0x180.
void DvSide::Impl::KeepMirror()
{
    if (commonSize < kMirror + 0x280)
        return;
    for (uint16_t a = 0x200; a < 0x280; a += 4) {
        const uint32_t word = uint32_t(ControllerByte(a)) | uint32_t(ControllerByte(a + 1)) << 8 |
                              uint32_t(ControllerByte(a + 2)) << 16 | uint32_t(ControllerByte(a + 3)) << 24;
        SetWord(kMirror + a, word);
    }
}

}  // namespace boardsim
