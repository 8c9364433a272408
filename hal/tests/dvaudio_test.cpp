// DV frame audio: sample counts, the packer against FFmpeg's DV demuxer, the pack bytes and the
// 12-bit code.
#include <hal/dvaudio.h>

#include <dvtest.h>
#include <qmcmzdv.h>
#include <softcodec/dvframe.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using hal::DvAudioPacker;
using hal::SamplesBeforeFrame;
using hal::SamplesPerFrame;
namespace dv = softcodec::dv;

// One supported rate of one standard. NTSC at 48000 needs 1600 + 4 * 1602 = 8008 sample pairs over
// 5 frames, while each PAL frame here holds the same whole count, so its period is 1.
struct RateCase {
    bool pal;
    int32_t rate;
    uint32_t period;  // frames after which the counts repeat
    int64_t perPeriod;
};
// Both the count test and the FFmpeg round trip walk this table, so a new row is checked in both.
const RateCase kRates[] = {
    {false, 48000, 5, 8008},  {false, 44100, 25, 36788}, {false, 32000, 15, 16016},
    {true, 48000, 1, 1920},   {true, 44100, 1, 1764},    {true, 32000, 1, 1280},
};

TEST(SampleCounts, RunningSumsAndPeriodsHold)
{
    for (const RateCase& c : kRates) {
        int64_t sum = 0;
        for (uint32_t n = 0; n < 400; ++n) {
            // The sum is compared before frame n is added, since SamplesBeforeFrame leaves out the
            // frame it is asked about and so gives 0 for frame 0. ASSERT stops at the first drift,
            // because every later sum would differ too.
            ASSERT_EQ(SamplesBeforeFrame(n, c.rate, c.pal), sum) << c.rate << (c.pal ? " PAL" : " NTSC") << " frame " << n;
            const int32_t s = SamplesPerFrame(n, c.rate, c.pal);
            EXPECT_GE(s, hal::MinSamplesPerFrame(c.rate, c.pal));
            EXPECT_LE(s, hal::MaxSamplesPerFrame(c.rate, c.pal));
            sum += s;
        }
        // Six periods on, the total must still be an exact multiple: NTSC at 48000 reaches 6 *
        // 8008 = 48048 at frame 30.
        EXPECT_EQ(SamplesBeforeFrame(c.period * 6, c.rate, c.pal), c.perPeriod * 6) << c.rate;
    }
    // The frames that carry the short counts of each NTSC sequence.
    const int32_t ntsc48[] = {1600, 1602, 1602, 1602, 1602, 1600};
    // The sixth entry is frame 5, which begins the next sequence and is short again.
    for (uint32_t n = 0; n < 6; ++n)
        EXPECT_EQ(SamplesPerFrame(n, 48000, false), ntsc48[n]);
    EXPECT_EQ(SamplesBeforeFrame(30, 48000, false), 48048);
    EXPECT_EQ(SamplesPerFrame(24, 44100, false), 1472);
    // Two short frames and thirteen of 1068 make up the period: 2 * 1066 + 13 * 1068 = 16016.
    EXPECT_EQ(SamplesPerFrame(0, 32000, false), 1066);
    EXPECT_EQ(SamplesPerFrame(7, 32000, false), 1066);
    EXPECT_EQ(SamplesPerFrame(8, 32000, false), 1068);
    // A rate outside the table yields no samples instead of a guessed count.
    EXPECT_EQ(SamplesPerFrame(0, 22050, false), 0);
}

// A DV frame of the software codec: a gray picture with its own (silent) audio.
std::vector<uint8_t> CodecFrame(bool pal)
{
    const int lines = pal ? 576 : 480;
    // YUY2 takes two bytes a pixel, and 0x80 in both luma and chroma is mid gray.
    std::vector<uint8_t> picture(size_t(720) * lines * 2, 0x80);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 720;
    header.biHeight = lines;
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    // A sequence is 12000 bytes: twelve of them in a PAL frame, ten in an NTSC one.
    std::vector<uint8_t> frame(pal ? 144000 : 120000);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // vector can't do.
    EXPECT_TRUE(SoftCodecEncodeDV(&header, picture.data(), frame.data()));
    return frame;
}

// Distinct samples over the whole range, the extremes included.
int16_t Sample(int64_t i, int channel)
{
    // The index runs on through the whole stream, so the extremes fall in the first frame only.
    if (i == 3)
        return channel ? int16_t(-32768) : int16_t(32767);
    // These are the two ends of the range of loud negatives that the 12-bit code test walks
    // through.
    if (i == 5)
        return channel ? int16_t(-32767) : int16_t(-32706);
    // Each channel has its own frequency, so swapped channels or misplaced samples show up as
    // wrong values.
    const double v = 30000.0 * std::sin(double(i) * (channel ? 0.013 : 0.021));
    return int16_t(std::lround(v)) ;
}

// The code's step around a sample: the largest error the 12-bit code makes there.
int Step12(int x)
{
    const int m = std::abs(x);
    // 1000 has a log2 of 9 and gives 1 << 2 = 4; 32767 gives 1 << 7 = 128. The cap matters only
    // for 32768, whose log2 of 15 would otherwise give 256.
    return m < 512 ? 1 : 1 << std::min(7, int(std::log2(m)) - 7);
}

TEST(DvAudioPacker, ASecondOfSamplesReadsBackThroughFfmpegAndUnpack)
{
    for (const RateCase& c : kRates) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.pal ? " PAL" : " NTSC"));
        DvAudioPacker packer(c.rate, c.pal, false, false, false);
        const std::vector<uint8_t> blank = CodecFrame(c.pal);
        const uint32_t frames = c.pal ? 25 : 30;
        std::vector<uint8_t> stream;
        std::vector<int16_t> sent;
        int64_t at = 0;
        for (uint32_t n = 0; n < frames; ++n) {
            // The count depends on the frame number, so the packer must get the same n that the
            // count was made for.
            const int32_t count = SamplesPerFrame(n, c.rate, c.pal);
            std::vector<int16_t> pairs(size_t(count) * 2);
            for (int32_t k = 0; k < count; ++k)
                pairs[2 * k] = Sample(at + k, 0), pairs[2 * k + 1] = Sample(at + k, 1);
            // A fresh copy of the silent frame, so that samples left from the frame before can't
            // hide a place the packer missed.
            std::vector<uint8_t> frame = blank;
            // PackAudio returns bytes, four to a pair, while UnpackAudio below returns pairs.
            ASSERT_EQ(packer.PackAudio(frame.data(), n, pairs.data(), count), count * 4);
            std::vector<int16_t> back(size_t(count) * 2);
            int32_t rate = 0;
            ASSERT_EQ(packer.UnpackAudio(frame.data(), back.data(), &rate), count);
            EXPECT_EQ(rate, c.rate);
            for (size_t k = 0; k < back.size(); ++k) {
                // At 32000 the samples are stored in 12 bits and lose precision, so the expected
                // value takes the same way through the code; the other rates must come back
                // exactly.
                const int16_t want = c.rate == 32000 ? hal::Expand12(hal::Compress12(pairs[k])) : pairs[k];
                ASSERT_EQ(back[k], want) << "pair value " << k << " of frame " << n;
            }
            stream.insert(stream.end(), frame.begin(), frame.end());
            sent.insert(sent.end(), pairs.begin(), pairs.end());
            at += count;
        }
        const dvtest::DemuxedAudio demuxed = dvtest::FfmpegDemuxAudio(stream);
        EXPECT_EQ(demuxed.rate, c.rate);
        // The sizes count single values, two to a pair, and must match before the loop indexes
        // both vectors.
        ASSERT_EQ(demuxed.samples.size(), sent.size());
        for (size_t k = 0; k < sent.size(); ++k) {
            if (c.rate != 32000) {
                // 0x8000 is DV's error sample, which a reader mutes.
                ASSERT_EQ(demuxed.samples[k], sent[k] == -32768 ? 0 : sent[k]) << "value " << k;
            } else {
                if (sent[k] == -32768) {
                    ASSERT_EQ(demuxed.samples[k], 0) << "the error code, which a reader mutes";
                    // The muted sample is 32768 away from what was sent, far beyond the step
                    // allowed below.
                    continue;
                }
                ASSERT_LE(std::abs(demuxed.samples[k] - sent[k]), Step12(sent[k])) << "value " << k << " " << sent[k];
                // Quiet samples are left out: -1 may be read as 0 within its step.
                if (sent[k] < -512) {
                    ASSERT_LT(demuxed.samples[k], 0) << "a loud negative sample stays negative: " << sent[k];
                }
            }
        }
    }
}

TEST(DvAudioPacker, TwelveBitCodeKeepsTheLoudNegativesNegative)
{
    EXPECT_EQ(hal::Compress12(int16_t(-32768)), 0x800);
    // 0x7FF is the code of 32767, so a loud negative that landed on it would play as a loud
    // positive.
    for (int x = -32767; x <= -32706; ++x) {
        const uint16_t code = hal::Compress12(int16_t(x));
        EXPECT_NE(code, 0x7FF) << x;
        EXPECT_LT(hal::Expand12(code), -32000) << x;
    }
    EXPECT_EQ(hal::Compress12(32767), 0x7FF);
    // Below 512 the code is the sample itself, and -512 also comes back unchanged.
    EXPECT_EQ(hal::Compress12(511), 511);
    EXPECT_EQ(hal::Expand12(hal::Compress12(-512)), -512);
}

// Bytes of the AAUX packs of sequence 0 (block 3) and 1 (block 0), and of the control packs.
TEST(DvAudioPacker, PackBytesFollowTheMarkingFlags)
{
    // The source pack is the same in both halves of the frame but for byte 2, which has its own
    // value for the second half. m1 and m2 are handed on as the packer's last two flags.
    struct Case {
        bool pal, m1, m2;
        int32_t rate, count;
        uint8_t source[5], secondHalfByte2, control[5];
    };
    // The low six bits of source byte 1 count the samples above a base for the rate and standard:
    // 1920 gives 24 and 1896 gives 0 in PAL at 48000. In these rows m1 clears the top bit of that
    // byte.
    const Case cases[] = {
        {true, false, false, 48000, 1920, {0x50, 0xC0 | 24, 0x00, 0xE0, 0xC0}, 0x01, {0x51, 0x3F, 0xCF, 0xA0, 0xFF}},
        {true, true, false, 48000, 1896, {0x50, 0x40, 0x00, 0xE0, 0xC0}, 0x01, {0x51, 0x3F, 0xCF, 0xA0, 0xFF}},
        {true, false, true, 44100, 1764, {0x50, 0xC0 | 22, 0x10, 0xE0, 0xC8}, 0x11, {0x51, 0x3C, 0xCF, 0xE4, 0xFF}},
        {false, false, true, 32000, 1068, {0x50, 0xC0 | 15, 0x30 | 0x10, 0xC0, 0xD1}, 0x31, {0x51, 0x3C, 0xCF, 0xF8, 0xFF}},
        {false, true, true, 48000, 1602, {0x50, 0x40 | 22, 0x10, 0xC0, 0xC0}, 0x11, {0x51, 0x3C, 0xCF, 0xF8, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " m1 " << c.m1 << " m2 " << c.m2);
        std::vector<uint8_t> frame(c.pal ? 144000 : 120000, 0);
        std::vector<int16_t> pairs(size_t(c.count) * 2, 0);
        DvAudioPacker packer(c.rate, c.pal, false, c.m1, c.m2);
        ASSERT_EQ(packer.PackAudio(frame.data(), 1, pairs.data(), c.count), c.count * 4);
        const int half = c.pal ? 6 : 5;
        // An even and an odd sequence from each half: 0, 1, 6, 7 in PAL and 0, 1, 5, 6 in NTSC,
        // where the second half starts on an odd one.
        for (int seq : {0, 1, half, half + 1}) {
            const int block = seq & 1 ? 0 : 3;
            // The 3 skips the block's ID bytes; the five-byte pack follows them, ahead of the
            // audio data.
            const uint8_t* src = frame.data() + dv::BlockOffset(seq, dv::Section::Audio, block) + 3;
            const uint8_t* ctl = frame.data() + dv::BlockOffset(seq, dv::Section::Audio, block + 1) + 3;
            for (int b = 0; b < 5; ++b) {
                const uint8_t want = b == 2 && seq >= half ? c.secondHalfByte2 : c.source[b];
                EXPECT_EQ(src[b], want) << "source pack byte " << b << " of sequence " << seq;
                EXPECT_EQ(ctl[b], c.control[b]) << "control pack byte " << b << " of sequence " << seq;
            }
        }
    }
}

// The consumer marking rewrites the video packs where they lie: the first VAUX block of odd
// sequences, the third of even ones.
TEST(DvAudioPacker, ConsumerMarkingRewritesTheVideoPacksInPlace)
{
    std::vector<uint8_t> frame = CodecFrame(true);
    // These offsets hold only for the codec's own pack layout, so it is checked before bytes are
    // changed. 448 is the last pack of the third VAUX block: 5 * 80 + 3 + 45.
    ASSERT_EQ(frame[448], dv::kPackVideoSource);
    ASSERT_EQ(frame[453], dv::kPackVideoControl);
    ASSERT_EQ(frame[12000 + 243], dv::kPackVideoSource);
    // The low bits are set to values the marking must change, and the snapshot is taken afterwards
    // so that it includes them.
    frame[453 + 3] = (frame[453 + 3] & 0xFC) | 1;
    frame[453 + 2] |= 7;
    const std::vector<uint8_t> before = frame;
    std::vector<int16_t> pairs(1920 * 2, 0);
    DvAudioPacker packer(48000, true, false, false, true);
    packer.PackAudio(frame.data(), 0, pairs.data(), 1920);
    for (int seq = 0; seq < 12; ++seq) {
        // The control pack directly follows the source pack, five bytes on.
        const size_t vs = size_t(seq) * 12000 + (seq & 1 ? 243 : 448), vsc = vs + 5;
        EXPECT_EQ(frame[vs + 4], 0x7F) << "sequence " << seq;
        EXPECT_EQ(frame[vsc + 1], 0x3F) << "sequence " << seq;
    }
    EXPECT_EQ(frame[453 + 3] & 3, 0);
    // The low three bits go from 7 to 2: the mask clears bits 0 and 2, and the upper five stay as
    // they were.
    EXPECT_EQ(frame[453 + 2], (before[453 + 2] & 0xFA) | 2);
    // Nothing else of the VAUX blocks moved.
    EXPECT_EQ(std::memcmp(frame.data() + 400, before.data() + 400, 45), 0);
}

TEST(DvAudioPacker, MarkAspectSetsTheWideBitsOfEveryVideoControlPack)
{
    for (bool pal : {true, false}) {
        std::vector<uint8_t> frame = CodecFrame(pal);
        const std::vector<uint8_t> before = frame;
        // The third argument makes the packer a wide one; without it MarkAspect must leave the
        // whole frame alone.
        DvAudioPacker(48000, pal, false, false, false).MarkAspect(frame.data());
        EXPECT_EQ(frame, before) << "a 4:3 packer marks nothing";
        DvAudioPacker(48000, pal, true, false, false).MarkAspect(frame.data());
        for (int seq = 0; seq < (pal ? 12 : 10); ++seq) {
            const size_t at = size_t(seq) * 12000 + (seq & 1 ? 248 : 453) + 2;
            // The bits are ORed in, so whatever the codec had set in that byte survives.
            EXPECT_EQ(frame[at], before[at] | (pal ? 0x4F : 0x4A)) << seq;
        }
        // The codec's own reader must also take the marked frame for wide.
        EXPECT_TRUE(dv::IsWide(frame.data(), pal ? dv::Standard::Pal : dv::Standard::Ntsc));
    }
}

TEST(DvAudioPacker, FewOrNoSamplesAndTooManyAreHandled)
{
    DvAudioPacker packer(48000, true, false, false, false);
    // A fill that is neither silence nor the sample value shows up any write.
    std::vector<uint8_t> frame(144000, 0x5A);
    std::vector<int16_t> pairs(2000 * 2, 0x1234);
    // With no frame or no samples the count itself comes back, 1920 and not 7680 bytes, and
    // nothing is written.
    EXPECT_EQ(packer.PackAudio(nullptr, 0, pairs.data(), 1920), 1920);
    EXPECT_EQ(packer.PackAudio(frame.data(), 0, nullptr, 1920), 1920);
    EXPECT_EQ(frame, std::vector<uint8_t>(144000, 0x5A));
    // More than a frame can hold: nothing written.
    EXPECT_EQ(packer.PackAudio(frame.data(), 0, pairs.data(), 1945), 0);
    EXPECT_EQ(packer.PackAudio(frame.data(), 0, pairs.data(), -1), 0);
    EXPECT_EQ(frame, std::vector<uint8_t>(144000, 0x5A));
    // Ten pairs: sample 10's place keeps what it had.
    ASSERT_EQ(packer.PackAudio(frame.data(), 0, pairs.data(), 10), 40);
    // Sample 10 belongs in sequence (3 + 2 * 1) % 6 = 5, audio block 3; the 8 skips three ID bytes
    // and the five-byte pack.
    const size_t tenth = dv::BlockOffset((10 / 3 + 2 * (10 % 3)) % 6, dv::Section::Audio, 3 * (10 % 3)) + 8;
    EXPECT_EQ(frame[tenth], 0x5A);
    // Sample 9 is the last of the ten, in sequence 3, block 0. Its first byte is 0x12 because the
    // high byte of 0x1234 is stored first.
    const size_t ninth = dv::BlockOffset((9 / 3) % 6, dv::Section::Audio, 0) + 8;
    EXPECT_EQ(frame[ninth], 0x12);
}

}  // namespace
