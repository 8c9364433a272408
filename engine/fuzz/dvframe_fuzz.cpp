/*
 * Lays an input over a DV frame built in memory and runs the audio decoding, scaling and measuring
 * and the tape position readers on it. Results are not compared with anything, so a run fails only
 * by crashing or by a checker built into the program. RunOne and SeedOf walk the blocks through
 * the same function, which puts a seed's bytes back on the blocks they were taken from. The board
 * and rate settings are process-wide and are set anew from the first byte of each input, before
 * the frame is sized from them.
 */
#include "dvframe_fuzz.h"

#include "AudioStream.h"
#include "DvAudio.h"
#include "TapePosition.h"
#include "dvaudio_stub.h"

#include <softcodec/dvframe.h>

#include <algorithm>
#include <cstring>

namespace dv = softcodec::dv;

namespace dvframefuzz {

namespace {

// What is left of a block after its 3-byte id: 77 bytes of 80.
constexpr size_t kOverlay = dv::kBlockBytes - 3;
// After the audio and VAUX blocks the input goes on over the first subcode block, past its id.
constexpr size_t kSubcode = 80 + 3;

// The blocks an input covers, in order: each sequence's nine audio blocks, then its VAUX blocks.
template <class Fn>
void ForEachCoveredBlock(int sequences, Fn fn)
{
    for (int s = 0; s < sequences; ++s) {
        for (int b = 0; b < dv::kAudioBlocks; ++b)
            fn(dv::BlockOffset(s, dv::Section::Audio, b) + 3);
        for (int b = 0; b < 3; ++b)
            fn(dv::BlockOffset(s, dv::Section::Vaux, b) + 3);
    }
}

// Reports each chunk as written and stores nothing, since a run has no output file.
class FuzzJob : public CDvAudio
{
protected:
    BOOL WriteAudioChunk() override { return TRUE; }
};

}  // namespace

void RunOne(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const uint8_t settings = data[0];
    const bool pal = settings & 1;
    dvaudiotest::UseBoard(pal, (settings & 0x20) ? 64 : 0);
    dvaudiotest::SetAdjustment(33, 1);  // the measurement runs
    DvAudioShared& d = DvAudioData();
    d.forcedAudio = (settings & 2) != 0;
    static constexpr int codes[4] = {0, 48000, 44100, 32012};
    SetAudioRateCode(codes[(settings >> 3) & 3]);

    std::vector<uint8_t> frame(d.frameBytes);
    // The ids are written first and each overlay starts behind them, so the input changes what
    // blocks hold but not which blocks they are.
    dv::WriteControlBlocks(frame.data(), pal ? dv::Standard::Pal : dv::Standard::Ntsc, {});
    size_t at = 1;
    // A short input leaves the remaining blocks as built: of 100 bytes, one is the settings, 77
    // fill the first block and 22 begin the second.
    ForEachCoveredBlock(d.sequences, [&](size_t offset) {
        if (at >= size)
            return;
        const size_t n = std::min(kOverlay, size - at);
        std::memcpy(frame.data() + offset, data + at, n);
        at += n;
    });

    if (at < size)
        std::memcpy(frame.data() + kSubcode, data + at, std::min(kOverlay, size - at));
    // The tape position readers over the subcode block.
    TapeFrameOfFrame(frame.data(), pal, (settings & 0x40) != 0);
    TrackNumberOfFrame(frame.data());

    FuzzJob job;
    job.m_nEffectiveRate = 48000;
    job.m_nFrameRate = 48000;
    job.DecodeDvAudio(frame.data(), (settings & 4) != 0);
    job.DecodeDvAudio(frame.data(), FALSE);
    int16_t pairs[kDvDecodePairs * 2];
    // Starts at 0 so that the measurement below has a defined source rate even if the decode sets
    // none.
    int rate = 0;
    job.DecodeDvAudioTo(frame.data(), pairs, &rate);
    CDvAudio::IsFrameWide(frame.data());
    job.ScaleDvAudio(frame.data(), 150);
    job.DecodeDvAudio(frame.data(), FALSE);

    // The pack reads of the unlocked-audio measurement, over the same frame.
    job.m_nSourceRate = rate;
    // The frame number asked for is ignored: each request gets the same five bytes of this frame.
    job.MeasureUnlockedAudio(90, TRUE, [&](int, BYTE* pack) {
        std::memcpy(pack, frame.data() + 4320 + 3, 5);
        return TRUE;
    });
    if (!pal)
        job.AudioBytesAtFrame(12345, rate);
}

// The frame must be whole, 144000 bytes for PAL or 120000 for NTSC. Bit 0 of the settings is
// replaced by the standard given. A PAL seed has 1 + 144 * 77 + 77 = 11166 bytes, an NTSC seed
// 9318.
std::vector<uint8_t> SeedOf(const uint8_t* frame, bool pal, uint8_t settings)
{
    std::vector<uint8_t> seed{uint8_t((settings & ~1u) | (pal ? 1 : 0))};
    ForEachCoveredBlock(pal ? 12 : 10,
                        [&](size_t offset) { seed.insert(seed.end(), frame + offset, frame + offset + kOverlay); });
    seed.insert(seed.end(), frame + kSubcode, frame + kSubcode + kOverlay);
    return seed;
}

}  // namespace dvframefuzz

#ifdef DVFRAME_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dvframefuzz::RunOne(data, size);
    return 0;
}
#endif
