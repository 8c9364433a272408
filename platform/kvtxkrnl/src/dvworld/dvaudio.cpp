/*
 * Places PCM audio in the audio blocks of a DV frame, reads it back, and works out how many
 * samples a frame carries. PackAudio and UnpackAudio mirror each other: both take sample positions
 * from the same shuffle table and describe rate, sample width and count through the audio source
 * pack. The count travels as an offset from MinSamples, so the limit tables and the pack layout
 * must change together. SamplesInFrame and SamplesBeforeFrame give the locked-audio schedule from
 * which a caller can choose the count.
 */
#include <dvworld/dvaudio.h>

#include <softcodec/dvaudio12.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace dvworld {

namespace dv = softcodec::dv;

namespace {

// The index is both the rate code in the source pack and the column of the limit tables below. A
// rate other than 44100 and 32000 counts as 48000.
int RateIndex(int rate) { return rate == 44100 ? 1 : rate == 32000 ? 2 : 0; }
int RateOfIndex(int index) { return index == 1 ? 44100 : index == 2 ? 32000 : 48000; }

// Both layouts fill the same 72 bytes after the 8-byte block header: 36 samples of two bytes, or
// 24 left/right pairs of three bytes.
constexpr int kSamplesPerBlock16 = 36;
constexpr int kSamplesPerBlock12 = 24;

// The 525/60 cycles of locked audio: frame counts per cycle and the samples of each frame.
struct Cycle
{
    int frames;
    int (*samples)(int j);
};

Cycle CycleOf(Standard standard, int rate)
{
    if (standard == Standard::Pal) {
        switch (rate) {
        case 44100:
            return {1, [](int) { return 1764; }};
        case 32000:
            return {1, [](int) { return 1280; }};
        default:
            return {1, [](int) { return 1920; }};
        }
    }
    switch (rate) {
    case 44100:
        return {25, [](int j) { return (j == 24 || j % 2) ? 1472 : 1471; }};
    case 32000:
        // Two frames of 1066 and thirteen of 1068 make 16016 samples, exactly fifteen frames of 32
        // kHz audio at 30000/1001 frames per second.
        return {15, [](int j) { return (j == 0 || j == 7) ? 1066 : 1068; }};
    default:
        return {5, [](int j) { return j == 0 ? 1600 : 1602; }};
    }
}

// The audio shuffle of a standard: the first sample of audio block b of sequence s (within one
// half of the frame's sequences) is First(s, b); the block's further samples follow `stride`
// apart.
struct Shuffle
{
    int stride = 0;
    std::array<int, 6 * 9> first{};

    explicit Shuffle(Standard standard)
    {
        const int half = Sequences(standard) / 2;
        stride = half * 9;
        // Records where each of the first `stride` samples lands. With 6 sequences in a PAL half,
        // stride is 54: sample 0 goes to sequence 0 block 0, sample 1 to sequence 2 block 3,
        // sample 3 to sequence 1 block 0, and sample 18 is back in sequence 0 but in block 1.
        // Neighbouring samples land in different sequences, so losing one sequence leaves gaps of
        // single samples.
        for (int n = 0; n < stride; ++n) {
            const int sequence = (n / 3 + 2 * (n % 3)) % half;
            const int block = 3 * (n % 3) + (n % stride) / (stride / 3);
            first[size_t(sequence * 9 + block)] = n;
        }
    }
    int First(int sequence, int block) const { return first[size_t(sequence * 9 + block)]; }
};

const Shuffle& ShuffleOf(Standard standard)
{
    static const Shuffle pal(Standard::Pal), ntsc(Standard::Ntsc);
    return standard == Standard::Pal ? pal : ntsc;
}

uint8_t* AudioBlock(uint8_t* frame, int sequence, int block)
{
    return frame + dv::BlockOffset(sequence, dv::Section::Audio, block);
}
const uint8_t* AudioBlock(const uint8_t* frame, int sequence, int block)
{
    return frame + dv::BlockOffset(sequence, dv::Section::Audio, block);
}

int16_t SampleAt(std::span<const int16_t> pairs, int index, int channel)
{
    // Pairs are interleaved left, right. Past the end of the input this yields silence, so
    // PackAudio can ask for more samples than the caller supplied.
    const size_t at = size_t(index) * 2 + size_t(channel);
    return at < pairs.size() ? pairs[at] : 0;
}

}  // namespace

int MinSamples(Standard standard, int rate)
{
    // The widest span between the two tables is 48 (PAL at 48 kHz, 1896 to 1944), so the offset
    // fits the 6-bit field of the source pack.
    static constexpr int pal[] = {1896, 1742, 1264}, ntsc[] = {1580, 1452, 1053};
    return (standard == Standard::Pal ? pal : ntsc)[RateIndex(rate)];
}

int MaxSamples(Standard standard, int rate)
{
    static constexpr int pal[] = {1944, 1786, 1296}, ntsc[] = {1620, 1489, 1080};
    return (standard == Standard::Pal ? pal : ntsc)[RateIndex(rate)];
}

int SamplesInFrame(Standard standard, int rate, int64_t frame)
{
    const Cycle cycle = CycleOf(standard, rate);
    int j = int(frame % cycle.frames);
    // The remainder of a negative frame is negative in C++; adding one cycle makes frame -1 of a
    // five-frame cycle use entry 4.
    if (j < 0)
        j += cycle.frames;
    return cycle.samples(j);
}

int64_t SamplesBeforeFrame(Standard standard, int rate, int64_t frame)
{
    const Cycle cycle = CycleOf(standard, rate);
    int64_t perCycle = 0;
    for (int j = 0; j < cycle.frames; ++j)
        perCycle += cycle.samples(j);
    // Whole cycles are multiplied and only the remainder is summed. For NTSC at 48 kHz, frame 7 is
    // one cycle of 8008 plus 1600 and 1602, that is 11210 samples.
    const int64_t cycles = frame / cycle.frames;
    int64_t samples = cycles * perCycle;
    for (int64_t j = 0; j < frame - cycles * cycle.frames; ++j)
        samples += cycle.samples(int(j));
    return samples;
}

uint8_t AudioModeCode(const std::optional<AudioFormat>& format)
{
    if (!format)
        return 7;
    // Twelve-bit audio has one code whatever its rate, so this test comes before the rate is
    // looked up.
    if (format->twelveBit)
        return 6;
    return uint8_t(RateIndex(format->rate));
}

// The one implementation of the code, shared with the media engine.
uint16_t CompressSample12(int16_t sample) { return dv::CompressSample12(sample); }

int16_t ExpandSample12(uint16_t code) { return dv::ExpandSample12(code); }

void PackAudio(uint8_t* frame, Standard standard, const AudioFormat& format, int samples,
               std::span<const int16_t> pair1, std::span<const int16_t> pair2)
{
    const int sequences = Sequences(standard);
    const int half = sequences / 2;
    // At rates other than 32 kHz the 12-bit flag is ignored: pair1 is packed as 16 bit and pair2
    // is not used.
    const bool twelve = format.twelveBit && format.rate == 32000;
    // The clamp keeps the stored offset within the table's span. For PAL at 48 kHz, 1920 samples
    // are stored as 24, which makes the second pack byte 0x58.
    const int count = std::clamp(samples, MinSamples(standard, format.rate), MaxSamples(standard, format.rate));
    const Shuffle& shuffle = ShuffleOf(standard);

    const dv::Pack control = dv::kAudioControlPack;
    for (int s = 0; s < sequences; ++s) {
        // The first half of the sequences carries pair1 in 12-bit mode or the left channel in
        // 16-bit mode; the second half carries pair2 or the right channel.
        const bool second = s >= half;
        dv::Pack source = {dv::kPackAudioSource, uint8_t(0x40 | ((count - MinSamples(standard, format.rate)) & 0x3F)),
                           uint8_t(twelve ? 0x30 : (second ? 0x01 : 0x00)),
                           uint8_t(standard == Standard::Pal ? 0xE0 : 0xC0),
                           uint8_t(0xC0 | RateIndex(format.rate) << 3 | (twelve ? 1 : 0))};
        for (int b = 0; b < dv::kAudioBlocks; ++b) {
            uint8_t* block = AudioBlock(frame, s, b);
            dv::WriteBlockId(block, dv::Section::Audio, s, b);
            dv::Pack pack = dv::kNoInfoPack;
            if (b == dv::AudioSourceBlock(s))
                pack = source;
            else if (b == dv::AudioControlBlock(s))
                pack = control;
            dv::WritePack(block + 3, pack);
            // Cleared first because the loops skip positions at or beyond the count. With 1920 PAL
            // samples at 48 kHz, a block whose first sample is 30 or higher keeps zero in its last
            // slot.
            std::memset(block + 8, 0, dv::kBlockBytes - 8);
            const int first = shuffle.First(s % half, b);
            if (twelve) {
                std::span<const int16_t> pairs = second ? pair2 : pair1;
                for (int k = 0; k < kSamplesPerBlock12; ++k) {
                    const int n = first + k * shuffle.stride;
                    if (n >= count)
                        continue;
                    const uint16_t l = CompressSample12(SampleAt(pairs, n, 0));
                    const uint16_t r = CompressSample12(SampleAt(pairs, n, 1));
                    uint8_t* p = block + 8 + 3 * k;
                    // The high eight bits of each code come first, then both low nibbles share a
                    // byte: 0x123 and 0x456 become 0x12, 0x45, 0x36.
                    p[0] = uint8_t(l >> 4);
                    p[1] = uint8_t(r >> 4);
                    p[2] = uint8_t((l & 0xF) << 4 | (r & 0xF));
                }
            } else {
                for (int k = 0; k < kSamplesPerBlock16; ++k) {
                    const int n = first + k * shuffle.stride;
                    if (n >= count)
                        continue;
                    const uint16_t v = uint16_t(SampleAt(pair1, n, second ? 1 : 0));
                    block[8 + 2 * k] = uint8_t(v >> 8);
                    block[9 + 2 * k] = uint8_t(v);
                }
            }
        }
    }
}

std::optional<FrameAudio> UnpackAudio(const uint8_t* frame, Standard standard)
{
    const int sequences = Sequences(standard);
    const int half = sequences / 2;
    // The source packs of both halves: rate, quantisation and sample count.
    std::optional<dv::Pack> packs[2];
    // The first valid source pack of each half wins, so a damaged one is made up for by a later
    // sequence. The first half must supply one; the second is optional.
    for (int s = 0; s < sequences; ++s) {
        const dv::Pack p = dv::ReadPack(AudioBlock(frame, s, dv::AudioSourceBlock(s)) + 3);
        if (p[0] == dv::kPackAudioSource && !packs[s >= half])
            packs[s >= half] = p;
    }
    if (!packs[0])
        return std::nullopt;
    const dv::Pack& p = *packs[0];
    const int rateIndex = (p[4] >> 3) & 7;
    if (rateIndex > 2)
        return std::nullopt;
    FrameAudio audio;
    audio.format.rate = RateOfIndex(rateIndex);
    audio.format.twelveBit = audio.format.rate == 32000 && (p[4] & 7) == 1;
    audio.samples = MinSamples(standard, audio.format.rate) + (p[1] & 0x3F);
    // The 6-bit offset can reach 63, more than the tables allow at any rate, so a count above the
    // maximum marks the pack as unusable.
    if (audio.samples > MaxSamples(standard, audio.format.rate))
        return std::nullopt;
    int samples2 = audio.samples;
    // The second pair may have its own count, which is capped instead of rejected. Without a
    // second source pack it takes the count of the first pair.
    if (audio.format.twelveBit && packs[1])
        samples2 = std::min(MinSamples(standard, 32000) + ((*packs[1])[1] & 0x3F), MaxSamples(standard, 32000));
    audio.pair1.assign(size_t(audio.samples) * 2, 0);
    if (audio.format.twelveBit)
        audio.pair2.assign(size_t(samples2) * 2, 0);

    const Shuffle& shuffle = ShuffleOf(standard);
    for (int s = 0; s < sequences; ++s) {
        const bool second = s >= half;
        for (int b = 0; b < dv::kAudioBlocks; ++b) {
            const uint8_t* block = AudioBlock(frame, s, b);
            const int first = shuffle.First(s % half, b);
            if (audio.format.twelveBit) {
                std::vector<int16_t>& pairs = second ? audio.pair2 : audio.pair1;
                const int count = second ? samples2 : audio.samples;
                for (int k = 0; k < kSamplesPerBlock12; ++k) {
                    const int n = first + k * shuffle.stride;
                    // This test also bounds the index into the vector, which was sized from the
                    // same count.
                    if (n >= count)
                        continue;
                    const uint8_t* q = block + 8 + 3 * k;
                    pairs[size_t(n) * 2] = ExpandSample12(uint16_t(q[0] << 4 | q[2] >> 4));
                    pairs[size_t(n) * 2 + 1] = ExpandSample12(uint16_t(q[1] << 4 | (q[2] & 0xF)));
                }
            } else {
                for (int k = 0; k < kSamplesPerBlock16; ++k) {
                    const int n = first + k * shuffle.stride;
                    if (n >= audio.samples)
                        continue;
                    audio.pair1[size_t(n) * 2 + (second ? 1 : 0)] = int16_t(block[8 + 2 * k] << 8 | block[9 + 2 * k]);
                }
            }
        }
    }
    return audio;
}

}  // namespace dvworld
