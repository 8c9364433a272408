// DV frame audio: sample counts, the shuffle of the samples over the audio blocks, the AAUX
// packs and the 12-bit code of 32 kHz audio.
#include <hal/dvaudio.h>

#include <softcodec/dvaudio12.h>
#include <softcodec/dvframe.h>

namespace hal {
namespace dv = softcodec::dv;

// Computes how many samples each DV frame carries and moves stereo samples into and out of the
// audio blocks of a frame. SamplesPerFrame and SamplesBeforeFrame describe the same cadence, one
// per frame and one as a running sum, and must be changed together. PackAudio and UnpackAudio
// share PlaceOf for the shuffle, so what one scatters the other finds again. The size and rate
// that PackAudio writes into the audio source pack are what UnpackAudio relies on to count and
// decode the samples. An unknown rate gives 0 samples throughout.
int32_t SamplesPerFrame(uint32_t n, int32_t rate, bool pal)
{
    if (pal)
        return rate == 48000 ? 1920 : rate == 44100 ? 1764 : rate == 32000 ? 1280 : 0;
    const uint32_t c = n % 30;
    switch (rate) {
    // Five NTSC frames hold 1600 + 4 x 1602 = 8008 samples, so 30 frames hold 48048.
    case 48000: return c % 5 == 0 ? 1600 : 1602;
    case 44100: {
        const uint32_t d = n % 25;
        // Of 25 frames 13 carry 1472 and 12 carry 1471, 36788 together. The cycle is 25 frames
        // long, hence n % 25 and not c.
        return (d % 2 == 1 || d == 24) ? 1472 : 1471;
    }
    case 32000: return (c % 15 == 0 || c % 15 == 7) ? 1066 : 1068;
    default: return 0;
    }
}

int64_t SamplesBeforeFrame(uint32_t n, int32_t rate, bool pal)
{
    if (pal)
        return int64_t(n) * SamplesPerFrame(0, rate, true);
    const int64_t c = n % 30;
    switch (rate) {
    case 48000:
        // The - 2 accounts for the short first frame of the group of five: before frame 2 lie 1602
        // x 2 - 2 = 3202 samples, that is 1600 + 1602.
        return 48048 * int64_t(n / 30) + 8008 * (c / 5) + (c % 5 == 0 ? 0 : 1602 * (c % 5) - 2);
    case 44100: {
        const int64_t d = n % 25;
        // d / 2 counts the odd frames before d, each with one sample more than 1471.
        return 36788 * int64_t(n / 25) + 1471 * d + d / 2;
    }
    case 32000: {
        const int64_t k = c % 15;
        // Frames 0 and 7 of each 15 are two samples short. 7474 is the sum of the first seven, so
        // frame 8 starts at 7474 + 1068 - 2 = 8540.
        const int64_t f = k == 0 ? 0 : k <= 7 ? 1068 * k - 2 : 7474 + 1068 * (k - 7) - 2;
        return 32032 * int64_t(n / 30) + (c >= 15 ? 16016 : 0) + f;
    }
    default: return 0;
    }
}

int32_t MinSamplesPerFrame(int32_t rate, bool pal)
{
    switch (rate) {
    case 48000: return pal ? 1896 : 1580;
    case 44100: return pal ? 1742 : 1452;
    case 32000: return pal ? 1264 : 1053;
    default: return 0;
    }
}

int32_t MaxSamplesPerFrame(int32_t rate, bool pal)
{
    switch (rate) {
    case 48000: return pal ? 1944 : 1620;
    case 44100: return pal ? 1786 : 1489;
    case 32000: return pal ? 1296 : 1080;
    default: return 0;
    }
}

uint16_t Compress12(int16_t x)
{
    if (x == dv::kAudio16Error)
        return dv::kAudio12Error;
    return dv::CompressSample12(x);
}

int16_t Expand12(uint16_t y)
{
    return dv::ExpandSample12(y);
}

namespace {

// Where sample k of a channel lies: sequence within the channel's half, audio block, position.
struct Place {
    int sequence;
    int block;
    int position;
};

Place PlaceOf(int k, bool pal)
{
    const int s = pal ? 6 : 5, t = pal ? 18 : 15;
    // Neighbouring samples go to different sequences and blocks, so a local loss on tape hits
    // scattered samples. In NTSC, k = 16 lies in sequence (5 + 2) % 5 = 2, block 3 + 1 = 4,
    // position 0; k = 47 lies in sequence 4, block 6, position 1.
    return {(k / 3 + 2 * (k % 3)) % s, 3 * (k % 3) + (k % (3 * t)) / t, k / (3 * t)};
}

size_t AudioBlockOffset(int sequence, int block)
{
    return dv::BlockOffset(sequence, dv::Section::Audio, block);
}

// The frame's rate code (AAUX source pack SMP bits).
uint8_t RateBits(int32_t rate)
{
    return rate == 44100 ? 0xC8 : rate == 32000 ? 0xD0 : 0xC0;
}

}  // namespace

DvAudioPacker::DvAudioPacker(int32_t rate, bool pal, bool wide, bool m1, bool m2)
    : rate_(rate), pal_(pal), wide_(wide), m1_(m1), m2_(m2), sequences_(pal ? 12 : 10)
{
    dv::BuildNonlinearTables();
}

int32_t DvAudioPacker::PackAudio(uint8_t* frame, uint32_t frameNumber, const int16_t* samples, int32_t count)
{
    if (!frame || !samples)
        return SamplesPerFrame(frameNumber, rate_, pal_);
    const int32_t most = MaxSamplesPerFrame(rate_, pal_);
    // The upper limit also keeps the writes inside an 80-byte block: 1944 PAL pairs fill positions
    // 0 to 35, and the last sample ends at byte 79.
    if (count < 0 || count > most || most == 0)
        return 0;
    twelveBit_ = rate_ == 32000;
    const int half = sequences_ / 2;
    const int32_t least = MinSamplesPerFrame(rate_, pal_);
    // The pack stores the count as its excess over the least: 1602 NTSC pairs at 48000 give 22. A
    // count below the least is stored as 0, so it reads back as the least.
    const uint8_t sizeBits = uint8_t(count >= least ? (count - least) & 0x3F : 0);

    for (int i = 0; i < sequences_; ++i) {
        uint8_t* seq = frame + size_t(i) * dv::kSequenceBytes;
        if (m2_) {
            // The video source and control packs: in the first VAUX block of odd sequences, in
            // the third of even ones.
            uint8_t* vs = seq + (i & 1 ? 243 : 448);
            uint8_t* vsc = seq + (i & 1 ? 248 : 453);
            if (vs[0] == dv::kPackVideoSource)
                vs[4] = 0x7F;
            if (vsc[0] == dv::kPackVideoControl) {
                vsc[1] = 0x3F;
                if ((vsc[3] & 3) == 1) {
                    // The aspect code depends on these two low bits, so clearing them also turns
                    // code 7 into 2. MarkAspect uses the same pairing, and the two calls give the
                    // same marking in either order.
                    vsc[3] &= 0xFC;
                    if ((vsc[2] & 7) == 7)
                        vsc[2] = uint8_t((vsc[2] & 0xFA) | 2);
                }
            }
        }
        const bool second = i >= half;
        const int sourceBlock = (i & 1) ? 0 : 3;
        // The pack takes bytes 3 to 7 of the block; the samples begin at byte 8 and do not touch
        // it.
        uint8_t* src = seq + (AudioBlockOffset(0, sourceBlock)) + 3;
        src[0] = dv::kPackAudioSource;
        src[1] = uint8_t((m1_ ? 0x40 : 0xC0) | sizeBits);
        src[2] = uint8_t((twelveBit_ ? 0x30 : 0) | (second ? 1 : 0) | (m2_ ? 0x10 : 0));
        src[3] = pal_ ? 0xE0 : 0xC0;
        src[4] = uint8_t(RateBits(rate_) | (twelveBit_ ? 1 : 0));
        uint8_t* ctl = seq + AudioBlockOffset(0, sourceBlock + 1) + 3;
        ctl[0] = dv::kPackAudioControl;
        ctl[1] = m2_ ? 0x3C : 0x3F;
        ctl[2] = 0xCF;
        ctl[3] = m2_ ? (pal_ ? 0xE4 : 0xF8) : 0xA0;
        ctl[4] = 0xFF;
    }

    for (int k = 0; k < count; ++k) {
        const Place at = PlaceOf(k, pal_);
        const int16_t left = samples[2 * k], right = samples[2 * k + 1];
        uint8_t* a = frame + AudioBlockOffset(at.sequence, at.block);
        uint8_t* b = frame + AudioBlockOffset(at.sequence + half, at.block);
        if (twelveBit_) {
            const uint16_t l = Compress12(left), r = Compress12(right);
            // Two 12-bit codes share three bytes: 0x123 and 0xABC become 12 AB 3C. Both halves of
            // the frame get the same triples, whereas 16-bit audio puts left in the first half and
            // right in the second.
            const uint8_t triple[3] = {uint8_t(l >> 4), uint8_t(r >> 4), uint8_t((l & 15) << 4 | (r & 15))};
            for (uint8_t* block : {a, b})
                for (int j = 0; j < 3; ++j)
                    block[8 + 3 * at.position + j] = triple[j];
        } else {
            a[8 + 2 * at.position] = uint8_t(uint16_t(left) >> 8);
            a[9 + 2 * at.position] = uint8_t(left);
            b[8 + 2 * at.position] = uint8_t(uint16_t(right) >> 8);
            b[9 + 2 * at.position] = uint8_t(right);
        }
    }
    return count * 4;
}

void DvAudioPacker::MarkAspect(uint8_t* frame) const
{
    if (!frame || !wide_)
        return;
    for (int i = 0; i < sequences_; ++i) {
        uint8_t* pack = frame + size_t(i) * dv::kSequenceBytes + (i & 1 ? 248 : 453);
        // The pack's place may hold something else, which must stay untouched.
        if (pack[0] != dv::kPackVideoControl)
            continue;
        if (m2_) {
            if ((pack[3] & 3) == 0)
                pack[2] = uint8_t((pack[2] & 0xFA) | 2);
            else if ((pack[3] & 3) == 1)
                pack[2] |= 7;
        } else {
            pack[2] |= pal_ ? 0x4F : 0x4A;
        }
    }
}

int32_t DvAudioPacker::UnpackAudio(const uint8_t* frame, int16_t* samples, int32_t* rate) const
{
    if (!frame)
        return 0;
    // Bytes 1 and 4 of the audio source pack in audio block 3 of sequence 0, where PackAudio puts
    // it for even sequences.
    const uint8_t sizeByte = frame[4324], rateByte = frame[4327];
    int32_t frameRate = 0;
    switch ((rateByte >> 3) & 7) {
    case 0: frameRate = 48000; break;
    case 1: frameRate = 44100; break;
    case 2: frameRate = 32000; break;
    default: return 0;
    }
    // The six bits can add up to 63, so the buffer must have room for the least plus 63 pairs, or
    // be sized by a first call without samples. The least follows the packer's own pal setting, so
    // the frame must be of that system.
    const int32_t count = MinSamplesPerFrame(frameRate, pal_) + (sizeByte & 0x3F);
    if (rate)
        *rate = frameRate;
    if (!samples)
        return count;
    const int half = sequences_ / 2;
    const bool twelve = (rateByte & 7) == 1;
    for (int k = 0; k < count; ++k) {
        const Place at = PlaceOf(k, pal_);
        const uint8_t* a = frame + AudioBlockOffset(at.sequence, at.block);
        if (twelve) {
            // Either half would do for 12-bit audio as PackAudio writes it; the first is read.
            const uint8_t* t = a + 8 + 3 * at.position;
            samples[2 * k] = Expand12(uint16_t(t[0] << 4 | t[2] >> 4));
            samples[2 * k + 1] = Expand12(uint16_t(t[1] << 4 | (t[2] & 15)));
        } else {
            const uint8_t* b = frame + AudioBlockOffset(at.sequence + half, at.block);
            samples[2 * k] = int16_t(uint16_t(a[8 + 2 * at.position] << 8 | a[9 + 2 * at.position]));
            samples[2 * k + 1] = int16_t(uint16_t(b[8 + 2 * at.position] << 8 | b[9 + 2 * at.position]));
        }
    }
    return count;
}

}  // namespace hal
