/*
 * Reads, writes, scales and silences the sound stored in DV frames, works out how many samples
 * belong to each frame, and marks or draws in the video part. The frame layout and settings sit in
 * one shared DvAudioShared, which ReadDvAudioAdjustments fills. Decoding takes format and count
 * from the source pack, undoes the shuffle and then conceals errors; encoding settles the count,
 * writes the packs and shuffles the samples in. Counts per frame come from the running totals of
 * AudioBytesAtFrame, whose unlocked models MeasureUnlockedAudio can replace with measured values.
 */
#include "DvAudio.h"

#include <kvtx32.h>
#include <softcodec/dvaudio12.h>
#include <softcodec/dvframe.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace dv = softcodec::dv;

namespace {

constexpr int kPairs16PerBlock = 36;  // two bytes a sample, one channel a half
constexpr int kPairs12PerBlock = 24;  // three bytes a pair
constexpr size_t kSampleBytes = 72;   // bytes 8 to 79 of an audio block

// Made on first use, without a lock. ResetDvAudioData destroys the old object, so references and
// buffers taken from DvAudioData must not be kept across that call.
std::unique_ptr<DvAudioShared> g_shared;

// The shuffle of one half of a frame's sequences: the first sample stored in audio block b of
// sequence s is First(s, b); the block's further samples follow a stride apart.
struct Shuffle
{
    int stride = 0;
    std::array<int, 6 * 9> first{};

    // Goes through one stride of samples and notes where each is stored. With half 5 the stride is
    // 45: sample 16 goes to sequence (5 + 2) % 5 = 2 and block 3 + 16 / 15 = 4, so first[22] is
    // 16. Samples 61, 106 and so on follow in the same block.
    explicit Shuffle(int half)
    {
        stride = half * 9;
        for (int n = 0; n < stride; ++n) {
            const int sequence = (n / 3 + 2 * (n % 3)) % half;
            const int block = 3 * (n % 3) + (n % stride) / (stride / 3);
            first[size_t(sequence * 9 + block)] = n;
        }
    }
};

const Shuffle& ShuffleOf(BOOL pal)
{
    static const Shuffle palShuffle(6), ntscShuffle(5);
    return pal ? palShuffle : ntscShuffle;
}

BYTE* AudioBlock(BYTE* frame, int sequence, int block)
{
    return frame + dv::BlockOffset(sequence, dv::Section::Audio, block);
}
const BYTE* AudioBlock(const BYTE* frame, int sequence, int block)
{
    return frame + dv::BlockOffset(sequence, dv::Section::Audio, block);
}
// An audio block starts with three ID bytes. The five-byte pack follows, and the samples begin at
// byte 8.
BYTE* SourcePack(BYTE* frame, int sequence) { return AudioBlock(frame, sequence, dv::AudioSourceBlock(sequence)) + 3; }
const BYTE* SourcePack(const BYTE* frame, int sequence)
{
    return AudioBlock(frame, sequence, dv::AudioSourceBlock(sequence)) + 3;
}

// The display mode that marks 16:9.
int WideMode(BOOL pal) { return pal ? 7 : 2; }

// Inside DV frames 0x8000 is the error sample, so real samples stop at -32767.
int16_t ClampForFrame(int v) { return int16_t(std::clamp(v, -32767, 32767)); }

// Puts the channel's last good sample in place of an error. Decode passes lastGood from the shared
// data, so an error at the very start of a frame takes its value from the frame decoded before.
int16_t Conceal(int16_t v, int16_t& lastGood)
{
    if (v == dv::kAudio16Error)
        return lastGood;
    lastGood = v;
    return v;
}

int64_t Trunc(int64_t v, double factor) { return int64_t(double(v) * factor); }

}  // namespace

// The index is also the rate field of the source pack and the position in each per-rate table, so
// the order must not change. Other rates give -1, which has to be tested before the result is used
// as an index.
int DvRateIndex(int rate)
{
    switch (rate) {
    case 48000: return 0;
    case 44100: return 1;
    case 32000: return 2;
    default: return -1;
    }
}

// A block gets its memory, filled with zeros, only when it is first asked for; which must be a
// valid index into blocks.
BYTE* DvAudioShared::Block(int which)
{
    std::vector<BYTE>& b = blocks[which];
    if (b.empty())
        b.assign(kDvReaderBlockBytes, 0);
    return b.data();
}

DvAudioShared& DvAudioData()
{
    if (!g_shared)
        g_shared = std::make_unique<DvAudioShared>();
    return *g_shared;
}

void ResetDvAudioData() { g_shared = std::make_unique<DvAudioShared>(); }

void ReadDvAudioAdjustments()
{
    DvAudioShared& d = DvAudioData();
    d.pal = KvtGetAdjustment(1) == 1;
    d.sequences = d.pal ? 12 : 10;
    d.frameBytes = d.pal ? 144000 : 120000;
    d.framesPerSecond = d.pal ? 25 : 30;
    // A minimum is the zero point of the six-bit count in the source pack. The maxima for 48000
    // and 32000 are what the blocks can hold: 45 blocks of 36 samples make 1620, and 54 blocks of
    // 24 pairs make 1296.
    static constexpr int palMin[3] = {1896, 1742, 1264}, palMax[3] = {1944, 1786, 1296};
    static constexpr int ntscMin[3] = {1580, 1452, 1053}, ntscMax[3] = {1620, 1489, 1080};
    // Thirty NTSC frames last 1.001 seconds, so 48000 samples a second become 48048 for thirty
    // frames.
    static constexpr int palNominal[3] = {48000, 44100, 32000}, ntscNominal[3] = {48048, 44145, 32032};
    for (int i = 0; i < 3; ++i) {
        d.minSamples[i] = d.pal ? palMin[i] : ntscMin[i];
        d.maxSamples[i] = d.pal ? palMax[i] : ntscMax[i];
        d.nominalRate[i] = d.pal ? palNominal[i] : ntscNominal[i];
    }
    ReadLockedAudioFlag();
    d.unlockedMode = int(KvtGetAdjustment(32) & 0xFFFF);
}

void ReadLockedAudioFlag() { DvAudioData().lockedAudio = KvtGetAdjustment(8) == 0 ? 1 : 0; }

// The codes 32016 and 32012 carry the sample width along with the rate. A plain 32000 counts as
// 12-bit, so GetAudioRateCode gives it back as 32012.
void SetAudioRateCode(int code)
{
    DvAudioShared& d = DvAudioData();
    if (code == 32016) {
        d.outputRate = 32000;
        d.sixteenBit32k = TRUE;
    } else if (code == 32012) {
        d.outputRate = 32000;
        d.sixteenBit32k = FALSE;
    } else {
        d.outputRate = code;
        d.sixteenBit32k = FALSE;
    }
}

int GetAudioRateCode()
{
    const DvAudioShared& d = DvAudioData();
    if (d.outputRate == 32000)
        return d.sixteenBit32k ? 32016 : 32012;
    return d.outputRate;
}

// ---- CDvAudio ---------------------------------------------------------------------------------

CDvAudio::CDvAudio() { BuildNonlinearTables(); }

uint16_t CDvAudio::CompressSample12(int16_t x) { return dv::CompressSample12(x); }
int16_t CDvAudio::ExpandSample12(uint16_t y) { return dv::ExpandSample12(y); }
void CDvAudio::BuildNonlinearTables() { dv::BuildNonlinearTables(); }

void CDvAudio::ClearLastGoodSamples() { std::fill(std::begin(DvAudioData().lastGood), std::end(DvAudioData().lastGood), 0); }

// Delivers no samples. With this version, EncodeDvAudio called without samples pads the whole
// frame with silence up to the minimum count.
int CDvAudio::ReadAudioForFrame(int, int, int16_t*) { return 0; }

// Returns the bytes written to out, four for each pair of samples. 0 means no usable audio; -1
// means the wide mark changed or a chunk could not be written. With checks off, m_nWide and the
// stored rates stay as they are, but lastGood, m_bTwelveBit and m_nSecondPairBytes still change.
int CDvAudio::Decode(const BYTE* frame, BOOL checks, BOOL checkRate, int16_t* out, int16_t* out2, int* rateOut)
{
    DvAudioShared& d = DvAudioData();
    const int sequences = d.sequences;
    const int half = sequences / 2;
    if (rateOut)
        *rateOut = 0;

    if (checks)
        for (int s = 0; s < sequences; ++s) {
            const BYTE* pack = frame + dv::VideoControlPackOffset(s);
            if (pack[0] != dv::kPackVideoControl)
                continue;
            const int wide = (pack[2] & 7) == WideMode(d.pal) ? 1 : 0;
            // -1 stands for not yet known. The first control pack sets the mark, and every later
            // one must agree with it, in this frame and in those that follow.
            if (m_nWide == -1)
                m_nWide = wide;
            else if (m_nWide != wide)
                return -1;
        }

    // The first source pack sets rate, width, count and the mono test.
    int n = -1, rateIndex = -1;
    BOOL mono = FALSE, twelve = FALSE;
    for (int s = 0; s < sequences && n < 0; ++s) {
        const BYTE* pack = SourcePack(frame, s);
        if (pack[0] != dv::kPackAudioSource)
            continue;
        rateIndex = (pack[4] >> 3) & 7;
        const int quantisation = pack[4] & 7;
        if (rateIndex > 2 || quantisation > 1)
            return 0;
        const int rate = kDvAudioRates[rateIndex];
        if (rateOut)
            *rateOut = rate;
        mono = ((pack[2] >> 5) & 3) == 1 && (pack[2] & 0x0F) == 1;
        if (checks) {
            // The pending sound is written out before m_nFrameRate takes the new rate.
            // m_nEffectiveRate keeps the first rate seen.
            if (m_nEffectiveRate != 0 && checkRate && rate != m_nFrameRate) {
                m_bFinalFlush = TRUE;
                if (!WriteAudioChunk())
                    return -1;
                m_bFirstChunk = TRUE;
                m_nFrameRate = rate;
            }
            if (m_nEffectiveRate == 0)
                m_nEffectiveRate = m_nFrameRate = rate;
        }
        // A PAL frame at 48 kHz with 24 in the count bits holds 1896 + 24 = 1920 samples per
        // channel.
        n = d.minSamples[rateIndex] + (pack[1] & 0x3F);
        twelve = rateIndex == 2 && quantisation == 1;
    }
    if (n < 0)
        return 0;  // no source pack: no usable audio
    m_bTwelveBit = twelve;

    // In 12-bit sound the second half of the sequences holds a separate pair of channels with a
    // count of its own. In 16-bit sound it holds the right channel and shares the first count.
    int n2 = n;
    if (twelve)
        for (int s = half; s < sequences; ++s) {
            const BYTE* pack = SourcePack(frame, s);
            if (pack[0] == dv::kPackAudioSource && ((pack[4] >> 3) & 7) == 2) {
                n2 = d.minSamples[2] + (pack[1] & 0x3F);
                break;
            }
        }

    // De-shuffle both halves. Positions a frame has no room for stay zero.
    static thread_local int16_t halves[2][kDvDecodePairs * 2];
    const int counts[2] = {n, n2};
    for (int h = 0; h < 2; ++h)
        std::fill_n(halves[h], size_t(counts[h]) * (twelve ? 2 : 1), int16_t(0));
    const Shuffle& shuffle = ShuffleOf(d.pal);
    for (int s = 0; s < sequences; ++s) {
        const int h = s >= half ? 1 : 0;
        const int count = counts[h];
        int16_t* to = halves[h];
        for (int b = 0; b < dv::kAudioBlocks; ++b) {
            const BYTE* p = AudioBlock(frame, s, b) + 8;
            const int first = shuffle.first[size_t((s % half) * 9 + b)];
            if (twelve) {
                for (int k = 0; k < kPairs12PerBlock; ++k, p += 3) {
                    const int at = first + k * shuffle.stride;
                    // The position only grows with k, so the rest of the block lies past the end
                    // too.
                    if (at >= count)
                        break;
                    // Two 12-bit codes share three bytes, with their low four bits together in the
                    // third: the bytes AB CD EF give ABE for the left and CDF for the right.
                    to[2 * at] = dv::ExpandSample12(uint16_t(p[0] << 4 | p[2] >> 4));
                    to[2 * at + 1] = dv::ExpandSample12(uint16_t(p[1] << 4 | (p[2] & 0x0F)));
                }
            } else {
                for (int k = 0; k < kPairs16PerBlock; ++k, p += 2) {
                    const int at = first + k * shuffle.stride;
                    if (at >= count)
                        break;
                    to[at] = int16_t(p[0] << 8 | p[1]);
                }
            }
        }
    }

    // Concealment waits until the samples are in playing order, because neighbours within a block
    // are a whole stride apart in time. Entries 0 and 1 belong to the first pair, 2 and 3 to the
    // second.
    int16_t* last = d.lastGood;
    if (twelve) {
        for (int i = 0; i < n; ++i) {
            const int16_t l = Conceal(halves[0][2 * i], last[0]);
            out[2 * i] = l;
            out[2 * i + 1] = mono ? l : Conceal(halves[0][2 * i + 1], last[1]);
        }
        if (out2)
            for (int i = 0; i < n2; ++i) {
                const int16_t l = Conceal(halves[1][2 * i], last[2]);
                out2[2 * i] = l;
                out2[2 * i + 1] = mono ? l : Conceal(halves[1][2 * i + 1], last[3]);
            }
        m_nSecondPairBytes = n2 * 4;
    } else {
        for (int i = 0; i < n; ++i) {
            const int16_t l = Conceal(halves[0][i], last[0]);
            out[2 * i] = l;
            out[2 * i + 1] = mono ? l : Conceal(halves[1][i], last[1]);
        }
        m_nSecondPairBytes = 0;
    }
    return n * 4;
}

int CDvAudio::DecodeDvAudio(const BYTE* frame, BOOL checkRate)
{
    DvAudioShared& d = DvAudioData();
    return Decode(frame, TRUE, checkRate, d.decode, d.decode2, nullptr);
}

// Skips the wide and rate tests and drops the second pair of 12-bit sound. The caller's buffer
// must have room for a whole frame of pairs.
int CDvAudio::DecodeDvAudioTo(const BYTE* frame, int16_t* pairs, int* rate)
{
    return Decode(frame, FALSE, FALSE, pairs, nullptr, rate);
}

// The rate must be one that DvRateIndex knows, since the index is not tested here, and the count
// must lie in that rate's range, since the six-bit mask would cut a larger difference.
void CDvAudio::WritePacks(int, BYTE* frame, int rate, BOOL twelve, int count) const
{
    const DvAudioShared& d = DvAudioData();
    const int ri = DvRateIndex(rate);
    const int half = d.sequences / 2;
    const BYTE countBits = BYTE((count - d.minSamples[ri]) & 0x3F);
    static constexpr BYTE rateByte[3] = {0xC0, 0xC8, 0xD0};
    for (int s = 0; s < d.sequences; ++s) {
        BYTE* p = SourcePack(frame, s);
        p[0] = dv::kPackAudioSource;
        p[1] = BYTE((d.lockedAudio ? 0x40 : 0xC0) | countBits);
        p[2] = twelve ? 0x30 : (s >= half ? 0x01 : 0x00);
        p[3] = d.pal ? 0xE0 : 0xC0;
        p[4] = BYTE(rateByte[ri] | (twelve ? 1 : 0));
        dv::WritePack(AudioBlock(frame, s, dv::AudioControlBlock(s)) + 3, dv::kAudioControlPack);
    }
}

// Without given samples it reads them at the effective rate; if no audio is being delivered and
// forcedAudio is off, it leaves the frame alone and returns the bytes that were due. An unknown
// rate leaves the frame alone as well. Otherwise the result reflects the count after padding or
// cutting, which can differ from the count passed in.
int CDvAudio::EncodeDvAudio(int frameIndex, BYTE* frame, const int16_t* given, int count, int rate)
{
    DvAudioShared& d = DvAudioData();
    if (!given) {
        rate = m_nEffectiveRate;
        count = SamplesPerFrame(frameIndex, rate);
        if (!IsDeliveringAudio() && !d.forcedAudio)
            return count * 4;
        count = ReadAudioForFrame(frameIndex, count, d.decode);
        given = d.decode;
    }
    const int ri = DvRateIndex(rate);
    if (ri < 0)
        return count * 4;
    // The pack can only state counts the rate allows; a short read is padded with silence.
    static thread_local int16_t padded[kDvDecodePairs * 2];
    const int minimum = d.minSamples[ri], maximum = d.maxSamples[ri];
    // For NTSC at 48 kHz, 1500 pairs grow to 1580 with 80 silent ones, while 1700 are cut to 1620
    // below.
    if (count < minimum) {
        std::copy_n(given, size_t(std::max(count, 0)) * 2, padded);
        std::fill(padded + size_t(std::max(count, 0)) * 2, padded + size_t(minimum) * 2, int16_t(0));
        given = padded;
        count = minimum;
    }
    count = std::min(count, maximum);

    const BOOL twelve = rate == 32000 && !d.sixteenBit32k;
    WritePacks(frameIndex, frame, rate, twelve, count);

    const int half = d.sequences / 2;
    const Shuffle& shuffle = ShuffleOf(d.pal);
    for (int s = 0; s < d.sequences; ++s) {
        const int h = s >= half ? 1 : 0;
        for (int b = 0; b < dv::kAudioBlocks; ++b) {
            BYTE* p = AudioBlock(frame, s, b) + 8;
            const int first = shuffle.first[size_t((s % half) * 9 + b)];
            if (twelve) {
                // The second pair comes from the shared decode2, which DecodeDvAudio fills, and
                // not from the caller's samples.
                const int16_t* pairs = h ? d.decode2 : given;
                for (int k = 0; k < kPairs12PerBlock; ++k, p += 3) {
                    const int at = first + k * shuffle.stride;
                    if (at >= count)
                        break;
                    const uint16_t l = dv::CompressSample12(pairs[2 * at]);
                    const uint16_t r = dv::CompressSample12(pairs[2 * at + 1]);
                    p[0] = BYTE(l >> 4);
                    p[1] = BYTE(r >> 4);
                    p[2] = BYTE((l & 0x0F) << 4 | (r & 0x0F));
                }
            } else {
                for (int k = 0; k < kPairs16PerBlock; ++k, p += 2) {
                    const int at = first + k * shuffle.stride;
                    if (at >= count)
                        break;
                    // The half chooses the channel: left samples go to the first half of the
                    // sequences, right ones to the second.
                    const uint16_t v = uint16_t(ClampForFrame(given[2 * at + h]));
                    p[0] = BYTE(v >> 8);
                    p[1] = BYTE(v);
                }
            }
        }
    }
    // The second pair is good for one frame. Without this, a later frame with no new second pair
    // would repeat the old one.
    if (twelve)
        std::fill(std::begin(d.decode2), std::end(d.decode2), int16_t(0));
    return count * 4;
}

// A rate of 0 asks for a default: the output rate with its own sample width if one is set,
// otherwise the effective rate. The packs still state the frame's regular sample count, so a
// silent frame lasts as long as one with sound.
void CDvAudio::SetDvSilence(int frameNumber, BYTE* frame, int rate, BOOL twelveBit)
{
    const DvAudioShared& d = DvAudioData();
    if (rate == 0 && d.outputRate != 0) {
        rate = d.outputRate;
        twelveBit = !d.sixteenBit32k;
    }
    if (rate == 0)
        rate = m_nEffectiveRate;
    if (DvRateIndex(rate) < 0)
        return;
    WritePacks(frameNumber, frame, rate, rate == 32000 && twelveBit, SamplesPerFrame(frameNumber, rate));
    for (int s = 0; s < d.sequences; ++s)
        for (int b = 0; b < dv::kAudioBlocks; ++b)
            std::memset(AudioBlock(frame, s, b) + 8, 0, kSampleBytes);
}

// Relabels the frame and leaves its stored samples untouched.
void CDvAudio::SetDvAudioPacks(int frameNumber, BYTE* frame, int rate, BOOL sixteenBit)
{
    if (DvRateIndex(rate) < 0)
        return;
    WritePacks(frameNumber, frame, rate, rate == 32000 && sixteenBit != 1, SamplesPerFrame(frameNumber, rate));
}

void CDvAudio::ScaleDvAudio(BYTE* frame, int percent)
{
    const DvAudioShared& d = DvAudioData();
    // Byte 4327 is byte 4 of the source pack in sequence 0: 54 blocks of 80 bytes, three ID bytes
    // and four more. It has to be read before the loop, which may rewrite that byte while the
    // stored samples keep their old width.
    const BOOL twelve = (frame[4327] & 7) == 1;
    const int half = d.sequences / 2;
    const Shuffle& shuffle = ShuffleOf(d.pal);
    const int target = d.forcedAudio ? DvRateIndex(d.outputRate) : -1;
    auto scale = [percent](int v) {
        if (v == dv::kAudio16Error)
            return int16_t(v);  // an error stays an error, to be concealed by the reader
        // The 64-bit product cannot overflow before the division. At 200 percent, 20000 becomes
        // 40000 and is held at 32767.
        return ClampForFrame(int(int64_t(v) * percent / 100));
    };
    // A sequence without a source pack uses the count found before it. Sequences ahead of the
    // first source pack are left unscaled.
    int count = -1;
    for (int s = 0; s < d.sequences; ++s) {
        BYTE* pack = SourcePack(frame, s);
        if (pack[0] == dv::kPackAudioSource) {
            if (target >= 0) {
                static constexpr BYTE rateBits[3] = {0 << 3, 1 << 3, 2 << 3};
                const BOOL t12 = target == 2;
                pack[4] = BYTE((pack[4] & 0xC0) | rateBits[target] | (t12 ? 1 : 0));
                pack[2] = BYTE((pack[2] & 0x8F) | (t12 ? 0x30 : 0x00));
            }
            const int ri = (pack[4] >> 3) & 7;
            if (ri <= 2)
                count = d.minSamples[ri] + (pack[1] & 0x3F);
        }
        if (count < 0)
            continue;
        for (int b = 0; b < dv::kAudioBlocks; ++b) {
            BYTE* p = AudioBlock(frame, s, b) + 8;
            const int first = shuffle.first[size_t((s % half) * 9 + b)];
            if (twelve) {
                for (int k = 0; k < kPairs12PerBlock; ++k, p += 3) {
                    if (first + k * shuffle.stride >= count)
                        break;
                    const uint16_t lc = uint16_t(p[0] << 4 | p[2] >> 4), rc = uint16_t(p[1] << 4 | (p[2] & 0x0F));
                    const uint16_t l = lc == dv::kAudio12Error ? lc : dv::CompressSample12(scale(dv::ExpandSample12(lc)));
                    const uint16_t r = rc == dv::kAudio12Error ? rc : dv::CompressSample12(scale(dv::ExpandSample12(rc)));
                    p[0] = BYTE(l >> 4);
                    p[1] = BYTE(r >> 4);
                    p[2] = BYTE((l & 0x0F) << 4 | (r & 0x0F));
                }
            } else {
                for (int k = 0; k < kPairs16PerBlock; ++k, p += 2) {
                    if (first + k * shuffle.stride >= count)
                        break;
                    const uint16_t v = uint16_t(scale(int16_t(p[0] << 8 | p[1])));
                    p[0] = BYTE(v >> 8);
                    p[1] = BYTE(v);
                }
            }
        }
    }
}

// ---- Samples per frame ------------------------------------------------------------------------

int CDvAudio::SamplesPerFrame(int frame) const { return SamplesPerFrame(frame, m_nEffectiveRate); }

// Taking the difference of two running totals means that rounding in one frame is made up in a
// later one and does not build up. Locked NTSC at 48 kHz gives 1600, 1602, 1602, 1602, 1602 and
// then starts again.
int CDvAudio::SamplesPerFrame(int frame, int rate) const
{
    return int((AudioBytesAtFrame(int64_t(frame) + 1, rate) - AudioBytesAtFrame(frame, rate)) / 4);
}

// Gives the bytes of sound that come before the frame, four to a pair. PAL has a fixed amount per
// frame; NTSC uses the locked pattern if that is set, then measured values, then a model. An
// unknown rate gives 0, which makes SamplesPerFrame 0 as well.
int64_t CDvAudio::AudioBytesAtFrame(int64_t frame, int rate) const
{
    const DvAudioShared& d = DvAudioData();
    const int ri = DvRateIndex(rate);
    if (ri < 0)
        return 0;
    if (d.pal) {
        static constexpr int64_t perFrame[3] = {7680, 7056, 5120};
        return frame * perFrame[ri];
    }
    int64_t dd = frame % 30;
    const int64_t e = frame / 30;
    int64_t samples = 0;
    if (d.lockedAudio) {
        switch (ri) {
        case 0:
            samples = e * 48048 + (dd / 5) * 8008 + (dd % 5 ? (dd % 5) * 1602 - 2 : 0);
            break;
        case 2:
            samples = e * 32032;
            if (dd >= 15) {
                samples += 16016;
                dd -= 15;
            }
            // Frames 0 and 7 of each fifteen have 1066 samples and the others 1068, so the group
            // adds up to 2 * 1066 + 13 * 1068 = 16016.
            samples += dd == 0 ? 0 : dd <= 7 ? dd * 1068 - 2 : dd * 1068 - 4;
            break;
        default:
            // Frames of 1471 and 1472 take turns, and the last of the 25 has 1472, which gives 25
            // * 1471 + 13 = 36788.
            samples = (frame / 25) * 36788 + (frame % 25) * 1471 + (frame % 25) / 2;
            break;
        }
    } else if (m_bMeasuredValid && m_nMeasured30[ri] != 0) {
        samples = e * m_nMeasured30[ri] + (dd * m_nMeasured40000[ri] + 5000) / 40000;
    } else {
        // Whole groups of thirty use a fixed count; the frames left over use a count per 40000
        // frames, which keeps the fraction in integers. With 64064064, one frame gives 1601 and
        // two give 3203, so the second frame has 1602.
        auto model = [&](int64_t per30, int64_t per40000) { return e * per30 + (dd * per40000 + 5000) / 40000; };
        switch (ri) {
        case 2:
            samples = d.unlockedMode == 1   ? model(32053, 42736889)
                      : d.unlockedMode == 2 ? model(32053, 42737333)
                                            : model(32032, d.sixteenBit32k ? 42709333 : 42709376);
            break;
        case 1:
            samples = model(44145, 58858858);
            break;
        default:
            samples = d.unlockedMode == 1   ? model(48057, 64075556)
                      : d.unlockedMode == 2 ? model(48059, 64078222)
                                            : model(48048, 64064064);
            break;
        }
    }
    return samples * 4;
}

int CDvAudio::NominalRate(int rate)
{
    const int ri = DvRateIndex(rate);
    return ri < 0 ? 0 : DvAudioData().nominalRate[ri];
}

// Averages the sample counts of the first 90 frames. A failed read gives up and leaves earlier
// results as they were, while a frame without a usable source pack is passed over, as long as 30
// good ones remain.
void CDvAudio::MeasureUnlockedAudio(int frameCount, BOOL ownCapture, const std::function<BOOL(int, BYTE*)>& readPack)
{
    const DvAudioShared& d = DvAudioData();
    if (d.pal || !ownCapture || frameCount < 90 || (KvtGetAdjustment(33) & 0xFFFF) == 0)
        return;
    int64_t sum = 0;
    int valid = 0;
    for (int f = 0; f < 90; ++f) {
        BYTE pack[5];
        if (!readPack(f, pack))
            return;
        const int ri = (pack[4] >> 3) & 7;
        if (pack[0] != dv::kPackAudioSource || ri > 2)
            continue;
        sum += d.minSamples[ri] + (pack[1] & 0x3F);
        ++valid;
    }
    if (valid < 30)
        return;
    const double average = double(sum) / valid;
    // An average of 1602 gives 48060 for thirty frames and 64080000 for 40000. Taken from 48 kHz
    // to 44.1 kHz, the first becomes 44155.
    const int64_t per30 = int64_t(average * 30 + 0.5);
    const int64_t per40000 = int64_t(average * 40000);
    // Factors to 48 kHz, 44.1 kHz and 32 kHz from each source rate.
    static constexpr double factors[3][3] = {
        {1.0, 0.91875, 0.66666},       // from 48000
        {1.088435, 1.0, 0.725623},     // from 44100
        {1.5, 1.378125, 1.0},          // from 32000
    };
    const int source = DvRateIndex(m_nSourceRate);
    for (int ri = 0; ri < 3; ++ri) {
        // An unknown source rate stores zeros, which AudioBytesAtFrame takes as no measurement and
        // so falls back to its model.
        m_nMeasured30[ri] = source < 0 ? 0 : Trunc(per30, factors[source][ri]);
        m_nMeasured40000[ri] = source < 0 ? 0 : Trunc(per40000, factors[source][ri]);
    }
    m_bMeasuredValid = TRUE;
}

// ---- VAUX marks -------------------------------------------------------------------------------

void CDvAudio::ReadStillFieldMode()
{
    DvAudioShared& d = DvAudioData();
    switch (KvtGetAdjustment(7)) {
    case 1:
        d.stillFieldMode = 1;
        d.stillFieldByte = 0x5C;
        break;
    case 2:
        d.stillFieldMode = 2;
        d.stillFieldByte = 0x1C;
        break;
    default:
        d.stillFieldMode = 0;
        d.stillFieldByte = 0;
        break;
    }
}

// Overwrites the whole of byte 3 in each video control pack with the value ReadStillFieldMode
// chose. Mode 0 leaves the frame as it is.
void CDvAudio::ApplyStillFieldMode(BYTE* frame)
{
    const DvAudioShared& d = DvAudioData();
    if (!d.stillFieldMode)
        return;
    for (int s = 0; s < d.sequences; ++s) {
        BYTE* pack = frame + dv::VideoControlPackOffset(s);
        if (pack[0] == dv::kPackVideoControl)
            pack[3] = d.stillFieldByte;
    }
}

BOOL CDvAudio::IsInputWide()
{
    // Only the one pack at byte 90 is looked at, whereas IsFrameWide takes the first control pack
    // it finds in any sequence.
    const auto* mirror = static_cast<const BYTE*>(GetDvmillAddress());
    if (!mirror)
        return FALSE;
    return mirror[90] == dv::kPackVideoControl && (mirror[92] & 7) == WideMode(DvAudioData().pal);
}

BOOL CDvAudio::IsFrameWide(const BYTE* frame)
{
    const DvAudioShared& d = DvAudioData();
    for (int s = 0; s < d.sequences; ++s) {
        const BYTE* pack = frame + dv::VideoControlPackOffset(s);
        if (pack[0] == dv::kPackVideoControl)
            return (pack[2] & 7) == WideMode(d.pal);
    }
    return FALSE;
}

void CDvAudio::SetDvFrameWide(BYTE* frame)
{
    const DvAudioShared& d = DvAudioData();
    // The low three bits of each mask match WideMode: 0x4F holds 7 and 0x4A holds 2.
    const BYTE bits = d.pal ? 0x4F : 0x4A;
    dv::ForEachVauxPack(frame, d.pal ? dv::Standard::Pal : dv::Standard::Ntsc, dv::kPackVideoControl,
                        [bits](BYTE* pack) { pack[2] |= bits; });
}

namespace {

// Rows run from top to bottom with the leftmost dot in the top bit, so 0xF8 is five dots. The
// width is the step to the next character and includes the gap.
struct Glyph
{
    char c;
    int width;
    BYTE rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'0', 6, {0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70}}, {'1', 6, {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70}},
    {'2', 6, {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8}}, {'3', 6, {0xF8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70}},
    {'4', 6, {0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10}}, {'5', 6, {0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70}},
    {'6', 6, {0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70}}, {'7', 6, {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40}},
    {'8', 6, {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70}}, {'9', 6, {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60}},
    {':', 4, {0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x00}}, {'.', 4, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40}},
    {'-', 6, {0x00, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00}},
};

// Byte offset of the DC byte of luminance block f of macroblock k of superblock column S in
// sequence P.
size_t BlockDcOffset(int P, int S, int k, int f)
{
    // Blocks of the five columns alternate, so the next k lies 5 * 80 = 400 bytes on; after three
    // of them an audio block adds 80 more, making 1280. The 564 is seven blocks of 80 bytes plus
    // four bytes. P 1, S 0, k 4, f 1 gives 12000 + 240 + 1280 + 400 + 14 + 564 = 14498.
    static constexpr int column[5] = {240, 80, 0, 160, 320};
    return size_t(P) * 12000 + size_t(column[S]) + size_t(k / 3) * 1280 + size_t(k % 3) * 400 + size_t(f) * 14 + 564;
}

}  // namespace

// Positions count blocks of 8 by 8 pixels, as each dot of a glyph lights one whole block.
// MarkDvBlock drops dots outside the picture, so text may run over an edge. A null text draws
// nothing.
void CDvAudio::DrawDvText(int x, int y, const char* text, BYTE* frame)
{
    for (const char* c = text; c && *c; ++c) {
        const Glyph* glyph = nullptr;
        for (const Glyph& g : kGlyphs)
            if (g.c == *c)
                glyph = &g;
        if (!glyph)
            continue;  // other characters are not drawn and take no room
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyph->rows[row] & (0x80 >> col))
                    MarkDvBlock(x + col, y + row, frame);
        x += glyph->width;
    }
}

void CDvAudio::MarkDvBlock(int x, int y, BYTE* frame)
{
    const DvAudioShared& d = DvAudioData();
    if (x < 0 || y < 0 || x >= 90 || y >= (d.pal ? 72 : 60))
        return;
    int P = 0, S = 0, k = 0, f = 0;
    if (d.pal) {
        static constexpr int rowOf[5] = {0, 6, 10, 4, 8};
        S = x / 18;
        const int m = x % 18, R = y / 6, r = y % 6;
        f = (m % 2) + 2 * (r % 2);
        const int c = m / 2, q = r / 2;
        // Macroblocks run down one column and up the next: from the top, 0, 1, 2 and then 5, 4, 3.
        // For x 20 and y 8, S, c and q are all 1, so k is 4 and P is (1 + 6) % 12 = 7.
        k = (c / 2) * 6 + (c % 2 == 0 ? q : 5 - q);
        P = (R + rowOf[S]) % 12;
    } else {
        static constexpr int rowOf[5] = {0, 4, 8, 2, 6};
        // An NTSC macroblock is four blocks wide and one high, and a superblock is four and a half
        // macroblocks wide, so superblocks are handled in pairs of 36 blocks. The pair shares
        // blocks 16 to 19: the upper three rows belong to the left one, the lower three to the
        // right one.
        S = (x / 36) * 2;
        int c = x % 36;
        const int R = y / 6, r = y % 6;
        f = c % 4;
        if (c < 16) {
            int base = 0;
            if (c >= 8) {
                base = 12;
                c -= 8;
            }
            // Down one column and up the next again: x 5 and y 7 give base 0 and r 1, so k is 11 -
            // 1 = 10.
            k = c < 4 ? base + r : base - r + 11;
        } else if (c < 20) {
            if (S == 4)
                return;  // the last column's right edge is not drawn
            if (r < 3) {
                k = r + 24;
            } else {
                k = r - 3;
                S += 1;
            }
        } else {
            // S can only be 0 or 2 here, because x stays below 90 and the last pair ends at c 17.
            // The index into rowOf therefore stays in range.
            S += 1;
            c -= 20;
            int base = 3;
            if (c >= 8) {
                base = 15;
                c -= 8;
            }
            k = c < 4 ? base - r + 5 : base + r + 6;
        }
        P = (R + rowOf[S]) % 10;
    }
    BYTE* dc = frame + BlockDcOffset(P, S, k, f);
    // The DC value takes nine bits, the first byte and the top bit of the second. The other seven
    // bits of the second byte belong to the fields that follow and must be kept.
    dc[0] = 125;
    dc[1] &= 0x7F;
}
