// DV frame audio of the media jobs: the 12-bit code, samples per frame, packing and unpacking,
// concealment, scaling and the VAUX marks.
#include "DvAudio.h"

#include "dvaudio_stub.h"
#include "dvoracle.h"

#include <softcodec/dvframe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using dvaudiotest::Bytes;
namespace dv = softcodec::dv;

using dvaudiotest::UseBoard;

// A job that records what the frame functions ask of it.
class Job : public CDvAudio
{
public:
    // Counts the calls for a pending chunk, so tests can tell a flush from a plain decode.
    int chunksWritten = 0;
    // Set to FALSE to play a failed write, which the decoder must pass on as -1.
    BOOL chunkResult = TRUE;
    BOOL delivering = FALSE;
    // -1 means that no frame has been asked for; frame numbers start at 0.
    int readFrame = -1;

protected:
    BOOL WriteAudioChunk() override
    {
        ++chunksWritten;
        return chunkResult;
    }
    BOOL IsDeliveringAudio() const override { return delivering; }
    // Left counts up and right counts down, so a decoded pair shows its own position: pair 100
    // must read 100 and -100. Returning count says that the stream had enough samples.
    int ReadAudioForFrame(int frame, int count, int16_t* out) override
    {
        readFrame = frame;
        for (int i = 0; i < count; ++i) {
            out[2 * i] = int16_t(i);
            out[2 * i + 1] = int16_t(-i);
        }
        return count;
    }
};

// Stereo pairs of a test signal: a tone on the left, a ramp on the right, full scale at the start.
std::vector<int16_t> Signal(int pairs, int seed = 0)
{
    std::vector<int16_t> s(size_t(pairs) * 2);
    for (int i = 0; i < pairs; ++i) {
        s[2 * size_t(i)] = int16_t(30000 * std::sin((i + seed) * 2 * M_PI * 1000 / 48000));
        // The step of 37 makes neighbouring samples differ, so a wrong place in the shuffle shows
        // up.
        s[2 * size_t(i) + 1] = int16_t(((i + seed) * 37) % 65536 - 32768);
    }
    // With seed 0 the ramp starts at -32768, which is the error sample inside a frame and would be
    // concealed on decoding. Writing -32767 here removes it. This also means that pairs must be at
    // least 1.
    s[0] = 32767;
    s[1] = -32767;
    return s;
}

// The block that carries the source pack depends on the sequence, so both lookups are needed. The
// pointer goes into the frame's own buffer and ends with it.
const BYTE* SourcePackOf(const Bytes& frame, int sequence)
{
    return frame.data() + dv::AudioPackOffset(sequence, dv::AudioSourceBlock(sequence));
}

class DvAudioTest : public ::testing::Test
{
protected:
    // Starts each test of this fixture on a locked PAL board. Tests that need NTSC or unlocked
    // audio call UseBoard again.
    void SetUp() override { UseBoard(true); }
};

// ---- 12-bit code ------------------------------------------------------------------------------

TEST(TwelveBitCode, CodesAndExpandsByTheNonlinearSegments)
{
    struct Case
    {
        int16_t x;
        uint16_t code;
        int16_t expanded;
    };
    // Larger values use coarser steps. 601 lies where the step is 2, so it is coded as 601 / 2 +
    // 256 = 556 = 0x22C and comes back as 600. Negatives code the complement: -601 becomes ~600 in
    // 12 bits, 0xDD3, and comes back as -601.
    const Case cases[] = {
        {0, 0x000, 0},          {511, 0x1FF, 511},        {600, 0x22C, 600},        {601, 0x22C, 600},
        {1024, 0x300, 1024},    {4095, 0x4FF, 4088},      {32767, 0x7FF, 32704},    {-1, 0xFFF, -1},
        {-512, 0xE00, -512},    {-513, 0xDFF, -513},      {-601, 0xDD3, -601},      {-32704, 0x801, -32641},
        // The loudest negatives keep to 0x801: no real sample takes the error code, and none
        // leaves the 12 bits to come back as a loud positive one.
        {-32767, 0x801, -32641}, {int16_t(-32768), 0x801, -32641},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(CDvAudio::CompressSample12(c.x), c.code);
        EXPECT_EQ(CDvAudio::ExpandSample12(c.code), c.expanded);
    }
    // The error code expands to the same marker that 16-bit frames use, so concealment can look
    // for one value in both widths.
    EXPECT_EQ(CDvAudio::ExpandSample12(0x800), int16_t(-32768));
}

TEST(TwelveBitCode, NegativesMirrorThePositivesOverTheWholeRange)
{
    // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
    for (int x = -32768; x <= 32767; ++x) {
        const uint16_t code = CDvAudio::CompressSample12(int16_t(x));
        ASSERT_LT(code, 0x1000);
        ASSERT_NE(code, 0x800) << x;
        const int back = CDvAudio::ExpandSample12(code);
        // Within one step of the segment (64 at the top), except where the loudest negatives
        // are held at 0x801.
        if (x >= -32704) {
            ASSERT_LE(std::abs(back - x), 63) << x;
        }
        // The mirror stops at 32704. From there on positives take 0x7FF, whose complement is
        // 0x800, the error code, so the matching negatives are held at 0x801 instead.
        if (x >= 0 && x < 32704) {
            ASSERT_EQ(CDvAudio::CompressSample12(int16_t(~x)), uint16_t(~code & 0xFFF)) << x;
        }
    }
    // Every code but the error code and its mirror image, 0x7FF.
    for (int y = 0; y < 0x1000; ++y) {
        // 0x7FF expands to 32704 but 0x800 to the error marker -32768, not to ~32704 = -32705.
        // This pair therefore cannot mirror.
        if (y != 0x800 && y != 0x7FF) {
            ASSERT_EQ(CDvAudio::ExpandSample12(uint16_t(y)), int16_t(~CDvAudio::ExpandSample12(uint16_t(~y & 0xFFF))))
                << y;
        }
    }
}

// ---- Samples per frame ------------------------------------------------------------------------

TEST(SamplesPerFrame, AudioPositionsFollowTheStandardsAndModels)
{
    struct Case
    {
        bool pal;
        DWORD trackPitch;  // adjustment 8: 0 locked
        DWORD mode;        // adjustment 32
        int rateCode;      // the output rate code (32016: the 16-bit flag of 32 kHz)
        int rate;
        int64_t frame;
        int64_t bytes;
    };
    // Expected values are the bytes before the given frame, at 4 a pair. NTSC frame 37 at 48 kHz
    // is a full cycle of 48048 pairs, five more frames with 8008, then 1600 and 1602. The unlocked
    // models count in 40000ths of a pair: 64075556 is about 1601.89 pairs, and the added 5000
    // makes that 1602. A rate outside the three known ones gives 0.
    const Case cases[] = {
        {true, 0, 0, 0, 48000, 25, 48000 * 4},
        {true, 0, 0, 0, 44100, 3, 3 * 7056},
        {true, 0, 0, 0, 32000, 1, 5120},
        {false, 0, 0, 0, 48000, 1, 1600 * 4},
        {false, 0, 0, 0, 48000, 30, 48048 * 4},
        {false, 0, 0, 0, 48000, 37, (48048 + 8008 + 1600 + 1602) * 4},
        {false, 0, 0, 0, 32000, 8, (7 * 1068 - 2 + 1066) * 4},
        {false, 0, 0, 0, 32000, 16, (16016 + 1066) * 4},
        {false, 0, 0, 0, 44100, 25, 36788 * 4},
        {false, 0, 0, 0, 44100, 2, (1471 + 1472) * 4},
        // Unlocked: the models, rounded by +5000 / 40000.
        {false, 64, 0, 0, 44100, 30, 44145 * 4},
        {false, 64, 0, 0, 44100, 31, (44145 + (58858858 + 5000) / 40000) * 4},
        {false, 64, 1, 0, 48000, 31, (48057 + (64075556 + 5000) / 40000) * 4},
        {false, 64, 2, 0, 48000, 59, (48059 + (29LL * 64078222 + 5000) / 40000) * 4},
        {false, 64, 0, 0, 48000, 15, ((15LL * 64064064 + 5000) / 40000) * 4},
        {false, 64, 1, 0, 32000, 31, (32053 + (42736889 + 5000) / 40000) * 4},
        {false, 64, 2, 0, 32000, 1, ((42737333 + 5000) / 40000) * 4},
        {false, 64, 0, 32016, 32000, 29, ((29LL * 42709333 + 5000) / 40000) * 4},
        {false, 64, 0, 32012, 32000, 29, ((29LL * 42709376 + 5000) / 40000) * 4},
        // Hours of frames overflow 32 bits of bytes.
        {false, 0, 0, 0, 48000, 3000000, 100000LL * 48048 * 4},
        {true, 0, 0, 0, 48000, 1000000, 1000000LL * 7680},
        {true, 0, 0, 0, 22050, 10, 0},
        {false, 64, 0, 0, 22050, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.pal ? "PAL " : "NTSC ") << c.trackPitch << "/" << c.mode << " "
                                          << c.rate << " frame " << c.frame);
        UseBoard(c.pal, c.trackPitch, c.mode);
        SetAudioRateCode(c.rateCode);
        CDvAudio job;
        EXPECT_EQ(job.AudioBytesAtFrame(c.frame, c.rate), c.bytes);
    }
}

// NTSC runs at 30000/1001 frames a second, so 48 kHz gives 1601.6 pairs a frame. Whole counts have
// to alternate: 1600 + 4 * 1602 = 8008 over five frames is exact.
TEST(SamplesPerFrame, LockedNtscAudioRunsInItsCycles)
{
    UseBoard(false);
    CDvAudio job;
    // 48 kHz: 1600 on frames 0, 5, 10, ..., else 1602.
    for (int f = 0; f < 60; ++f)
        EXPECT_EQ(job.SamplesPerFrame(f, 48000), f % 30 % 5 == 0 ? 1600 : 1602) << f;
    struct Cycle
    {
        int rate, frames, samples, small, large;
    };
    for (const Cycle& c : {Cycle{48000, 30, 48048, 1600, 1602}, Cycle{32000, 15, 16016, 1066, 1068},
                           Cycle{44100, 25, 36788, 1471, 1472}}) {
        int sum = 0;
        for (int f = 0; f < c.frames; ++f) {
            // Starting a thousand cycles in shows that the count depends on the place in the cycle
            // and not on the frame number itself.
            const int n = job.SamplesPerFrame(1000 * c.frames + f, c.rate);
            EXPECT_TRUE(n == c.small || n == c.large) << c.rate << " " << f;
            sum += n;
        }
        // The size check above would accept any mix of the two counts; the sum fixes how many of
        // each a cycle has. For 44.1 kHz that is 12 frames of 1471 and 13 of 1472.
        EXPECT_EQ(sum, c.samples) << c.rate;
    }
    // Frame 22 is frame 7 of the second 15-frame cycle, so both are short.
    EXPECT_EQ(job.SamplesPerFrame(7, 32000), 1066);
    EXPECT_EQ(job.SamplesPerFrame(22, 32000), 1066);
    // Odd frames take 1472 at this rate. Frame 24, the last of the cycle, takes it too, which
    // makes two long frames in a row.
    EXPECT_EQ(job.SamplesPerFrame(24, 44100), 1472);
    EXPECT_EQ(job.SamplesPerFrame(23, 44100), 1472);
    EXPECT_EQ(job.SamplesPerFrame(22, 44100), 1471);
}

TEST(SamplesPerFrame, UnlockedFramesStayWithinTheirRatesLimits)
{
    for (DWORD mode : {0u, 1u, 2u, 3u}) {
        UseBoard(false, 128, mode);
        const DvAudioShared& d = DvAudioData();
        CDvAudio job;
        for (int ri = 0; ri < 3; ++ri)
            for (int f = 0; f < 90; ++f) {
                // The limits matter because the source pack stores the count as its distance from
                // the minimum, in six bits. A count below the minimum or too far above it could
                // not be written there. ri indexes the rate and its limits alike.
                const int n = job.SamplesPerFrame(f, kDvAudioRates[ri]);
                ASSERT_GE(n, d.minSamples[ri]);
                ASSERT_LE(n, d.maxSamples[ri]);
            }
    }
}

TEST(SamplesPerFrame, NominalRatesAndRateCodes)
{
    UseBoard(false);
    // The NTSC figure is the number of pairs in 30 frames, which last 1.001 seconds: 48000 * 1.001
    // = 48048. 44100 * 1.001 = 44144.1 is taken up to 44145. PAL frames fit the second, so there
    // the rate stays as it is.
    EXPECT_EQ(CDvAudio::NominalRate(48000), 48048);
    EXPECT_EQ(CDvAudio::NominalRate(44100), 44145);
    EXPECT_EQ(CDvAudio::NominalRate(32000), 32032);
    EXPECT_EQ(CDvAudio::NominalRate(22050), 0);
    UseBoard(true);
    EXPECT_EQ(CDvAudio::NominalRate(44100), 44100);

    struct Case
    {
        int code, rate, code2;
        BOOL sixteen;
    };
    // Plain 32000 reads back as 32012, so without the 16-bit flag 32 kHz means 12-bit. The flag
    // stays FALSE for the other rates.
    for (const Case& c : {Case{32016, 32000, 32016, TRUE}, Case{32012, 32000, 32012, FALSE},
                          Case{32000, 32000, 32012, FALSE}, Case{48000, 48000, 48000, FALSE}, Case{0, 0, 0, FALSE}}) {
        SetAudioRateCode(c.code);
        EXPECT_EQ(DvAudioData().outputRate, c.rate);
        EXPECT_EQ(DvAudioData().sixteenBit32k, c.sixteen);
        EXPECT_EQ(GetAudioRateCode(), c.code2);
    }
}

TEST(MeasureUnlockedAudio, AveragesTheFirstNinetyPacksAndConvertsToEachRate)
{
    // Packs of 48 kHz frames with 1601 and 1603 samples in turn: 1602 on average.
    auto packs = [](int frame, BYTE* pack) {
        // The low six bits of the second byte hold the count above a minimum of 1580: 21 is 1601
        // and 23 is 1603. Its top bit marks the audio as unlocked.
        const BYTE p[5] = {0x50, BYTE(0xC0 | (frame % 2 ? 23 : 21)), 0, 0xC0, 0xC0};
        std::memcpy(pack, p, 5);
        return TRUE;
    };
    UseBoard(false, 64);
    dvaudiotest::SetAdjustment(33, 1);
    CDvAudio job;
    // The job has decoded nothing yet, so the rate that the results are converted from is set by
    // hand.
    job.m_nSourceRate = 48000;
    job.MeasureUnlockedAudio(120, TRUE, packs);
    ASSERT_TRUE(job.m_bMeasuredValid);
    // The average of 1602 pairs is kept in two scales: over 30 frames, 1602 * 30, and in 40000ths
    // of a pair for one frame, 1602 * 40000.
    EXPECT_EQ(job.m_nMeasured30[0], 48060);
    EXPECT_EQ(job.m_nMeasured40000[0], 64080000);
    EXPECT_EQ(job.m_nMeasured30[1], int64_t(48060 * 0.91875));
    // The factor is 0.66666 and not 2/3, so the expected value must be computed with the same
    // digits. It gives 42719572, where 2/3 would give 42720000.
    EXPECT_EQ(job.m_nMeasured40000[2], int64_t(64080000 * 0.66666));
    // Frame 31 is one measured group of 30 frames plus one single frame: 48060 + 1602 pairs.
    EXPECT_EQ(job.AudioBytesAtFrame(31, 48000), (48060 + (64080000 + 5000) / 40000) * 4);
    EXPECT_EQ(job.SamplesPerFrame(1, 48000), 1602);

    job.m_nSourceRate = 32000;
    // A second measurement on the same job replaces the first. Now the source rate is 32000, so
    // the entry for 48 kHz is scaled by 1.5.
    job.MeasureUnlockedAudio(120, TRUE, packs);
    EXPECT_EQ(job.m_nMeasured30[0], int64_t(48060 * 1.5));

    // What leaves the measurement out.
    struct Case
    {
        const char* why;
        bool pal;
        DWORD adjustment33;
        int frames;
        BOOL own;
        int invalidFrom;  // packs from this frame on are not audio source packs
        int abandonAt;
    };
    // Each case breaks one condition and leaves the others good. invalidFrom = 90 does no harm by
    // itself, since only the first ninety packs are averaged, while 89 frames or 29 valid packs
    // are too few.
    for (const Case& c : {Case{"PAL", true, 1, 120, TRUE, 90, -1}, Case{"adjustment 33 off", false, 0, 120, TRUE, 90, -1},
                          Case{"short file", false, 1, 89, TRUE, 90, -1}, Case{"not our capture", false, 1, 120, FALSE, 90, -1},
                          Case{"29 valid packs", false, 1, 120, TRUE, 29, -1},
                          Case{"unreadable frame", false, 1, 120, TRUE, 90, 50}}) {
        SCOPED_TRACE(c.why);
        UseBoard(c.pal, 64);
        dvaudiotest::SetAdjustment(33, c.adjustment33);
        CDvAudio other;
        other.m_nSourceRate = 48000;
        other.MeasureUnlockedAudio(c.frames, c.own, [&](int frame, BYTE* pack) {
            // FALSE means that the frame could not be read. One such frame among the first ninety
            // gives up the whole measurement, although fifty good packs came before it.
            if (frame == c.abandonAt)
                return FALSE;
            packs(frame, pack);
            if (frame >= c.invalidFrom)
                pack[0] = 0xFF;
            return TRUE;
        });
        EXPECT_FALSE(other.m_bMeasuredValid);
    }
}

// ---- Packing and unpacking --------------------------------------------------------------------

struct Format
{
    bool pal;
    int rate;
    bool twelve;
};

const Format kFormats[] = {{true, 48000, false},  {true, 44100, false},  {true, 32000, false}, {true, 32000, true},
                           {false, 48000, false}, {false, 44100, false}, {false, 32000, false}, {false, 32000, true}};

// Encodes and decodes in all eight formats. 16-bit samples must come back exactly, 12-bit ones as
// their code expands.
TEST_F(DvAudioTest, EncodedFramesDecodeToTheirSamples)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(::testing::Message() << (f.pal ? "PAL " : "NTSC ") << f.rate << (f.twelve ? " 12-bit" : ""));
        UseBoard(f.pal);
        SetAudioRateCode(f.rate == 32000 ? (f.twelve ? 32012 : 32016) : f.rate);
        Bytes frame = dvaudiotest::BlankFrame(f.pal);
        Job job;
        // The three indices meet short and long NTSC frames: 1600, 1602, 1602 at 48 kHz and 1066,
        // 1068, 1066 at 32 kHz. The frame buffer is reused, so packs and samples of the round
        // before must be fully replaced.
        for (int index : {0, 1, 7}) {
            const int count = job.SamplesPerFrame(index, f.rate);
            const std::vector<int16_t> pairs = Signal(count, index), pairs2 = Signal(count, index + 500);
            if (f.twelve)
                std::copy(pairs2.begin(), pairs2.end(), DvAudioData().decode2);
            ASSERT_EQ(job.EncodeDvAudio(index, frame.data(), pairs.data(), count, f.rate), count * 4);
            // The second pair is used once.
            EXPECT_EQ(DvAudioData().decode2[2], 0);
            ASSERT_EQ(job.DecodeDvAudio(frame.data(), FALSE), count * 4);
            EXPECT_EQ(job.m_bTwelveBit, f.twelve);
            const int16_t* got = DvAudioData().decode;
            for (int i = 0; i < count * 2; ++i) {
                const int16_t want = f.twelve ? CDvAudio::ExpandSample12(CDvAudio::CompressSample12(pairs[size_t(i)]))
                                              : pairs[size_t(i)];
                ASSERT_EQ(got[i], want) << "sample " << i;
            }
            if (f.twelve) {
                // The second pair's size is reported apart from the return value, which counts the
                // first pair alone.
                ASSERT_EQ(job.m_nSecondPairBytes, count * 4);
                for (int i = 0; i < count * 2; ++i)
                    ASSERT_EQ(DvAudioData().decode2[i],
                              CDvAudio::ExpandSample12(CDvAudio::CompressSample12(pairs2[size_t(i)])));
            }
            // The number of pairs is known only after decoding, so the caller's buffer must have
            // room for the full kDvDecodePairs.
            int16_t to[kDvDecodePairs * 2];
            int rate = 0;
            EXPECT_EQ(job.DecodeDvAudioTo(frame.data(), to, &rate), count * 4);
            EXPECT_EQ(rate, f.rate);
            EXPECT_EQ(std::memcmp(to, DvAudioData().decode, size_t(count) * 4), 0);
        }
    }
}

TEST_F(DvAudioTest, PacksStateRateWidthCountAndLock)
{
    struct Case
    {
        bool pal;
        DWORD trackPitch;
        int rate;
        int rateCode;
        int index;
        // The packs of the two halves of a frame differ in 16-bit audio, where the first half
        // carries the left channel and the second the right.
        BYTE source[2][5];  // first half, second half
    };
    // Second byte: 0x40 plus the count above the rate's minimum, with 0x80 added for unlocked
    // audio; PAL 48 kHz has 1920 - 1896 = 24. Third byte: the channel half in 16-bit audio, or
    // 0x30 in both halves for 12-bit, where a half carries a whole pair. Fourth byte: 0xE0 for
    // PAL, 0xC0 for NTSC. Last byte: rate and sample width.
    const Case cases[] = {
        {true, 0, 48000, 48000, 0, {{0x50, 0x40 | 24, 0x00, 0xE0, 0xC0}, {0x50, 0x40 | 24, 0x01, 0xE0, 0xC0}}},
        {true, 0, 44100, 44100, 0, {{0x50, 0x40 | 22, 0x00, 0xE0, 0xC8}, {0x50, 0x40 | 22, 0x01, 0xE0, 0xC8}}},
        {true, 0, 32000, 32012, 0, {{0x50, 0x40 | 16, 0x30, 0xE0, 0xD1}, {0x50, 0x40 | 16, 0x30, 0xE0, 0xD1}}},
        {true, 0, 32000, 32016, 0, {{0x50, 0x40 | 16, 0x00, 0xE0, 0xD0}, {0x50, 0x40 | 16, 0x01, 0xE0, 0xD0}}},
        {false, 0, 48000, 48000, 1, {{0x50, 0x40 | 22, 0x00, 0xC0, 0xC0}, {0x50, 0x40 | 22, 0x01, 0xC0, 0xC0}}},
        {false, 64, 48000, 48000, 0, {{0x50, 0xC0 | 21, 0x00, 0xC0, 0xC0}, {0x50, 0xC0 | 21, 0x01, 0xC0, 0xC0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " code " << c.rateCode << " pitch " << c.trackPitch);
        UseBoard(c.pal, c.trackPitch);
        SetAudioRateCode(c.rateCode);
        Bytes frame = dvaudiotest::BlankFrame(c.pal);
        Job job;
        const int count = job.SamplesPerFrame(c.index, c.rate);
        const std::vector<int16_t> pairs = Signal(count);
        job.EncodeDvAudio(c.index, frame.data(), pairs.data(), count, c.rate);
        const int sequences = c.pal ? 12 : 10;
        for (int s = 0; s < sequences; ++s) {
            // The comparison serves as the index: sequences 0 to 5 of PAL use the first pack and 6
            // to 11 the second; NTSC changes over at 5.
            EXPECT_EQ(std::memcmp(SourcePackOf(frame, s), c.source[s >= sequences / 2], 5), 0) << "sequence " << s;
            EXPECT_EQ(std::memcmp(frame.data() + dv::AudioPackOffset(s, dv::AudioControlBlock(s)),
                                  dv::kAudioControlPack.data(), 5),
                      0);
        }
    }
}

TEST_F(DvAudioTest, WithoutSamplesFramesGetTheStreamOnlyWhileAudioRuns)
{
    Job job;
    // The calls below pass 0 as the rate, so the 1920 pairs must come from this member.
    job.m_nEffectiveRate = 48000;
    Bytes frame = dvaudiotest::BlankFrame(true);
    const Bytes before = frame;
    // With no samples and no running audio, the call still reports the size of the frame's audio
    // but leaves its bytes alone and does not ask the stream.
    EXPECT_EQ(job.EncodeDvAudio(3, frame.data(), nullptr, 0, 0), 1920 * 4);
    EXPECT_EQ(frame, before);
    EXPECT_EQ(job.readFrame, -1);

    // Either condition is enough by itself: first audio delivery without forced audio, then the
    // reverse.
    for (int how = 0; how < 2; ++how) {
        job.delivering = how == 0;
        DvAudioData().forcedAudio = how == 1;
        EXPECT_EQ(job.EncodeDvAudio(3, frame.data(), nullptr, 0, 0), 1920 * 4);
        EXPECT_EQ(job.readFrame, 3);
        ASSERT_EQ(job.DecodeDvAudio(frame.data(), FALSE), 1920 * 4);
        EXPECT_EQ(DvAudioData().decode[2 * 100], 100);
        EXPECT_EQ(DvAudioData().decode[2 * 100 + 1], -100);
    }
}

// Writes one raw sample (16-bit: channel 0 left, 1 right) of pair n into the frame.
void PokeSample16(Bytes& frame, bool pal, int n, int channel, uint16_t value)
{
    // A 16-bit block holds 36 samples of one channel that lie stride pairs apart, 54 in PAL and 45
    // in NTSC. Neighbouring samples thus end up in different blocks.
    const int half = pal ? 6 : 5, stride = half * 9;
    for (int s = 0; s < half; ++s)
        for (int b = 0; b < 9; ++b) {
            // The block's first sample by the shuffle; the next a stride apart.
            for (int k = 0; k < 36; ++k) {
                // Runs the shuffle backwards by trying each possible first pair. In PAL, m = 1
                // gives sequence (0 + 2) % 6 = 2 and block 3 * 1 + 0 = 3, so pair 1 is the first
                // sample there.
                int first = -1;
                for (int m = 0; m < stride; ++m)
                    if ((m / 3 + 2 * (m % 3)) % half == s && 3 * (m % 3) + m / (stride / 3) == b)
                        first = m;
                if (first + k * stride == n) {
                    // The right channel sits in the second half of the sequences. The 8 bytes
                    // skipped are the block's 3-byte ID and its 5-byte pack; samples follow with
                    // the high byte first.
                    BYTE* p = frame.data() + dv::BlockOffset(s + channel * half, dv::Section::Audio, b) + 8 + 2 * k;
                    p[0] = BYTE(value >> 8);
                    p[1] = BYTE(value);
                }
            }
        }
}

TEST_F(DvAudioTest, ErrorSamplesTakeTheLastGoodSampleOfTheirChannel)
{
    Job job;
    Bytes frame = dvaudiotest::BlankFrame(true);
    std::vector<int16_t> pairs = Signal(1920);
    // The last pair of the frame becomes the fallback for the next one, so it gets values that are
    // easy to recognise.
    pairs[2 * 1919] = 1111;
    pairs[2 * 1919 + 1] = -2222;
    job.EncodeDvAudio(0, frame.data(), pairs.data(), 1920, 48000);
    job.DecodeDvAudio(frame.data(), FALSE);  // the last good samples are now 1111 and -2222

    // 0x8000 is the 16-bit error sample. Pair 0 is lost on both channels and pair 1 on the left,
    // so the left has to reach back past two pairs. Pair 50 is lost on the right alone.
    PokeSample16(frame, true, 0, 0, 0x8000);
    PokeSample16(frame, true, 0, 1, 0x8000);
    PokeSample16(frame, true, 1, 0, 0x8000);
    PokeSample16(frame, true, 50, 1, 0x8000);
    ASSERT_EQ(job.DecodeDvAudio(frame.data(), FALSE), 1920 * 4);
    const int16_t* got = DvAudioData().decode;
    EXPECT_EQ(got[0], 1111);          // from the previous frame
    EXPECT_EQ(got[1], -2222);
    EXPECT_EQ(got[2], 1111);          // still the previous frame's
    EXPECT_EQ(got[3], pairs[3]);
    EXPECT_EQ(got[101], pairs[99]);   // the sample before it in its channel
    EXPECT_EQ(got[100], pairs[100]);

    // The decode above ended on the good pair 1919 and so stored 1111 and -2222 again. Without the
    // clearing, pair 0 would take those and not 0.
    CDvAudio::ClearLastGoodSamples();
    ASSERT_EQ(job.DecodeDvAudio(frame.data(), FALSE), 1920 * 4);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
}

TEST_F(DvAudioTest, TwelveBitErrorSamplesAreConcealedPerChannel)
{
    SetAudioRateCode(32012);
    Job job;
    Bytes frame = dvaudiotest::BlankFrame(true);
    std::vector<int16_t> pairs = Signal(1280);
    pairs[2 * 53] = 400;  // small enough for the code to keep
    job.EncodeDvAudio(0, frame.data(), pairs.data(), 1280, 32000);
    // The second triplet of sequence 0's first audio block holds pair 54 (pairs of a block lie a
    // stride of 54 apart): its left code becomes the error code.
    BYTE* p = frame.data() + dv::BlockOffset(0, dv::Section::Audio, 0) + 8 + 3;
    // A triplet holds the upper 8 bits of left, the upper 8 of right, then both low nibbles with
    // left on top. Setting 0x80 and clearing the top nibble makes left 0x800 and keeps right as it
    // was.
    p[0] = 0x80;
    p[2] = BYTE(p[2] & 0x0F);
    ASSERT_EQ(job.DecodeDvAudio(frame.data(), FALSE), 1280 * 4);
    // The value comes from the left of pair 53, the pair before it in time, although that one is
    // stored in another block.
    EXPECT_EQ(DvAudioData().decode[2 * 54], 400);
    EXPECT_EQ(DvAudioData().decode[2 * 54 + 1], CDvAudio::ExpandSample12(CDvAudio::CompressSample12(pairs[2 * 54 + 1])));
}

TEST_F(DvAudioTest, FramesWithoutUsableAudioDecodeToNothing)
{
    struct Case
    {
        const char* what;
        int byte;   // of every source pack
        BYTE value;
    };
    // The last pack byte holds the rate in bits 3 to 5 and the quantisation in bits 0 to 2. 0xD8
    // therefore has rate code 3, and 0xD7 has the valid rate code 2 with quantisation 7.
    for (const Case& c : {Case{"no source pack", 0, 0xFF}, Case{"rate code 3", 4, 0xD8}, Case{"rate code 7", 4, 0xF8},
                          Case{"quantisation 2", 4, 0xC2}, Case{"quantisation 7", 4, 0xD7}}) {
        SCOPED_TRACE(c.what);
        Job job;
        Bytes frame = dvaudiotest::BlankFrame(true);
        // The pack is spoilt in all 12 sequences, so no usable copy is left in the frame.
        for (int s = 0; s < 12; ++s)
            frame[dv::AudioPackOffset(s, dv::AudioSourceBlock(s)) + size_t(c.byte)] = c.value;
        int16_t to[kDvDecodePairs * 2];
        int rate = -1;
        // Unusable audio gives 0. That differs from -1, which the capture test below expects when
        // the aspect changes or a chunk cannot be written.
        EXPECT_EQ(job.DecodeDvAudio(frame.data(), TRUE), 0);
        EXPECT_EQ(job.DecodeDvAudioTo(frame.data(), to, &rate), 0);
        EXPECT_EQ(job.m_nEffectiveRate, 0);
    }
}

TEST_F(DvAudioTest, MonoFramesGiveTheLeftChannelOnBoth)
{
    for (bool twelve : {false, true}) {
        SetAudioRateCode(twelve ? 32012 : 48000);
        Job job;
        const int rate = twelve ? 32000 : 48000;
        const int count = job.SamplesPerFrame(0, rate);
        Bytes frame = dvaudiotest::BlankFrame(true);
        const std::vector<int16_t> pairs = Signal(count);
        job.EncodeDvAudio(0, frame.data(), pairs.data(), count, rate);
        for (int s = 0; s < 12; ++s)
            frame[dv::AudioPackOffset(s, dv::AudioSourceBlock(s)) + 2] = 0x21;  // one channel, mode 1
        ASSERT_EQ(job.DecodeDvAudio(frame.data(), FALSE), count * 4);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(DvAudioData().decode[2 * i + 1], DvAudioData().decode[2 * i]);
        // Equal channels would also be true of a silent buffer. The left of pair 1 is about 3915
        // in the signal, so a 0 here means that nothing was decoded.
        EXPECT_NE(DvAudioData().decode[2], 0);
    }
}

TEST_F(DvAudioTest, CaptureDecodeChecksAspectAndRate)
{
    Job job;
    Bytes wide = dvaudiotest::BlankFrame(true), narrow = wide;
    CDvAudio::SetDvFrameWide(wide.data());
    // The first capture decode fixes the aspect and rate for the job; the checks that follow
    // depend on this frame having come first.
    ASSERT_EQ(job.DecodeDvAudio(wide.data(), TRUE), 1920 * 4);
    EXPECT_EQ(job.m_nWide, 1);
    EXPECT_EQ(job.m_nEffectiveRate, 48000);
    EXPECT_EQ(job.m_nFrameRate, 48000);
    // A frame of the other aspect is refused whether or not the capture flag is set.
    EXPECT_EQ(job.DecodeDvAudio(narrow.data(), TRUE), -1);
    EXPECT_EQ(job.DecodeDvAudio(narrow.data(), FALSE), -1);

    // A 44.1 kHz frame in a 48 kHz capture: the pending chunk goes out with the final flush and
    // rate detection starts again.
    Bytes other = dvaudiotest::BlankFrame(true);
    CDvAudio::SetDvFrameWide(other.data());
    const std::vector<int16_t> pairs = Signal(1764);
    job.EncodeDvAudio(0, other.data(), pairs.data(), 1764, 44100);
    // Without the capture flag, a change of rate decodes normally and writes no chunk.
    EXPECT_EQ(job.DecodeDvAudio(other.data(), FALSE), 1764 * 4);
    EXPECT_EQ(job.chunksWritten, 0);
    EXPECT_EQ(job.DecodeDvAudio(other.data(), TRUE), 1764 * 4);
    EXPECT_EQ(job.chunksWritten, 1);
    EXPECT_TRUE(job.m_bFinalFlush);
    EXPECT_TRUE(job.m_bFirstChunk);
    EXPECT_EQ(job.m_nFrameRate, 44100);
    // The two rates part here: m_nFrameRate follows the frame, while m_nEffectiveRate keeps what
    // the capture began with.
    EXPECT_EQ(job.m_nEffectiveRate, 48000);
    // The same rate a second time is no change, so no further chunk goes out.
    EXPECT_EQ(job.DecodeDvAudio(other.data(), TRUE), 1764 * 4);
    EXPECT_EQ(job.chunksWritten, 1);

    // The wide frame is 48 kHz again, so the rate changes once more and a chunk is due. Its failed
    // write must end the decode.
    job.chunkResult = FALSE;
    EXPECT_EQ(job.DecodeDvAudio(wide.data(), TRUE), -1);
}

TEST_F(DvAudioTest, SilenceAndPacksFollowTheOutputRate)
{
    Job job;
    Bytes frame = dvaudiotest::BlankFrame(true);
    const std::vector<int16_t> pairs = Signal(1920);
    job.EncodeDvAudio(0, frame.data(), pairs.data(), 1920, 48000);

    Bytes packsOnly = frame;
    job.SetDvAudioPacks(0, packsOnly.data(), 32000, TRUE);
    EXPECT_EQ(SourcePackOf(packsOnly, 0)[4], 0xD0);
    // Writing packs must leave the 72 sample bytes after the block's 8-byte head as they are. The
    // last argument picks the width: TRUE gives 16-bit, 0xD0, and FALSE 12-bit, 0xD1.
    EXPECT_EQ(std::memcmp(packsOnly.data() + dv::BlockOffset(0, dv::Section::Audio, 0) + 8,
                          frame.data() + dv::BlockOffset(0, dv::Section::Audio, 0) + 8, 72),
              0);
    job.SetDvAudioPacks(0, packsOnly.data(), 32000, FALSE);
    EXPECT_EQ(SourcePackOf(packsOnly, 0)[4], 0xD1);

    SetAudioRateCode(32012);
    // A rate of 0 stands for the current output rate, here 32 kHz with 12 bits. The frame held 48
    // kHz audio until now, so both packs and samples must change.
    job.SetDvSilence(0, frame.data(), 0, FALSE);
    EXPECT_EQ(SourcePackOf(frame, 0)[4], 0xD1);
    // 1280 pairs, less the minimum of 1264 for PAL at 32 kHz, leave 16 in the pack.
    EXPECT_EQ(SourcePackOf(frame, 0)[1] & 0x3F, 1280 - 1264);
    for (int s = 0; s < 12; ++s)
        for (int b = 0; b < 9; ++b) {
            const BYTE* p = frame.data() + dv::BlockOffset(s, dv::Section::Audio, b);
            ASSERT_EQ(std::count(p + 8, p + 80, 0), 72);
        }
    ASSERT_EQ(job.DecodeDvAudio(frame.data(), FALSE), 1280 * 4);
    EXPECT_EQ(DvAudioData().decode[0], 0);
}

TEST_F(DvAudioTest, ScalingLimitsTheSamplesAndLeavesErrorsForConcealment)
{
    struct Case
    {
        bool twelve;
        int16_t in;
        int percent;
        int16_t out;
    };
    // Results are cut towards zero, so -1001 at 50 percent gives -500. The lower limit is -32767,
    // since -32768 would read back as an error. In 12 bits, 20000 is first held as 19968, doubles
    // past the limit to 32767 and comes back as 32704.
    const Case cases[] = {
        {false, 20000, 200, 32767},  {false, -20000, 200, -32767}, {false, 1000, 50, 500},
        {false, -1001, 50, -500},    {false, 123, 100, 123},       {false, 5000, 0, 0},
        {true, 20000, 200, CDvAudio::ExpandSample12(CDvAudio::CompressSample12(32767))},
        {true, 600, 50, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in << " x " << c.percent << (c.twelve ? " 12-bit" : ""));
        SetAudioRateCode(c.twelve ? 32012 : 48000);
        const int rate = c.twelve ? 32000 : 48000, count = c.twelve ? 1280 : 1920;
        Job job;
        Bytes frame = dvaudiotest::BlankFrame(true);
        // With the same value in all samples, one expected number serves for the frame, whatever
        // the shuffle.
        std::vector<int16_t> pairs(size_t(count) * 2, c.in);
        job.EncodeDvAudio(0, frame.data(), pairs.data(), count, rate);
        job.ScaleDvAudio(frame.data(), c.percent);
        ASSERT_EQ(job.DecodeDvAudio(frame.data(), FALSE), count * 4);
        for (int i = 0; i < count * 2; ++i)
            ASSERT_EQ(DvAudioData().decode[i], c.out) << i;
    }

    Job job;
    Bytes frame = dvaudiotest::BlankFrame(true);
    std::vector<int16_t> pairs(1920 * 2, 4000);
    job.EncodeDvAudio(0, frame.data(), pairs.data(), 1920, 48000);
    // The error sample has to pass through scaling unchanged. Halved to -16384 it would look like
    // a real, loud sample; kept, it is concealed with the 2000 of pair 9.
    PokeSample16(frame, true, 10, 0, 0x8000);
    job.ScaleDvAudio(frame.data(), 50);
    job.DecodeDvAudio(frame.data(), FALSE);
    EXPECT_EQ(DvAudioData().decode[20], 2000);  // concealed, not half of -32768
}

TEST_F(DvAudioTest, ForcedAudioScalingRetargetsThePacks)
{
    Job job;
    Bytes frame = dvaudiotest::BlankFrame(true);
    // With forced audio the packs are rewritten to the output rate even at 100 percent, where the
    // samples need no change.
    DvAudioData().forcedAudio = TRUE;
    SetAudioRateCode(44100);
    job.ScaleDvAudio(frame.data(), 100);
    for (int s = 0; s < 12; ++s) {
        EXPECT_EQ(SourcePackOf(frame, s)[4], 0xC8);
        // These two bits tell the widths apart: clear for 16-bit audio, both set for 12-bit, as
        // the second half of the test expects.
        EXPECT_EQ(SourcePackOf(frame, s)[2] & 0x30, 0);
    }
    SetAudioRateCode(32012);
    job.ScaleDvAudio(frame.data(), 100);
    EXPECT_EQ(SourcePackOf(frame, 0)[4], 0xD1);
    EXPECT_EQ(SourcePackOf(frame, 0)[2] & 0x30, 0x30);
}

// ---- VAUX marks -------------------------------------------------------------------------------

TEST_F(DvAudioTest, StillFieldModeMarksEveryControlPack)
{
    struct Case
    {
        DWORD adjustment;
        BYTE flags;
    };
    // Value 1 clears bits 7 and 5 of the flags byte, 0xFC to 0x5C, and value 2 clears bit 6 as
    // well, giving 0x1C. 3 is out of range and acts like 0, leaving the frame alone.
    for (const Case& c : {Case{0, 0xFC}, Case{1, 0x5C}, Case{2, 0x1C}, Case{3, 0xFC}}) {
        for (bool pal : {true, false}) {
            UseBoard(pal);
            dvaudiotest::SetAdjustment(7, c.adjustment);
            // Marking uses the mode read here, so this call must follow SetAdjustment and come
            // before ApplyStillFieldMode.
            CDvAudio::ReadStillFieldMode();
            Bytes frame = dvaudiotest::BlankFrame(pal);
            const Bytes before = frame;
            CDvAudio::ApplyStillFieldMode(frame.data());
            for (int s = 0; s < (pal ? 12 : 10); ++s)
                EXPECT_EQ(frame[dv::VideoControlPackOffset(s) + 3], c.flags) << c.adjustment << " sequence " << s;
            size_t changed = 0;
            for (size_t i = 0; i < frame.size(); ++i)
                changed += frame[i] != before[i];
            // One byte changes in each sequence and nothing else in the frame, or no byte at all
            // when the mode is off.
            EXPECT_EQ(changed, c.flags == 0xFC ? 0u : size_t(pal ? 12 : 10));
        }
    }
}

TEST_F(DvAudioTest, WideMarksOfFramesAndOfTheInput)
{
    for (bool pal : {true, false}) {
        UseBoard(pal);
        Bytes frame = dvaudiotest::BlankFrame(pal);
        EXPECT_FALSE(CDvAudio::IsFrameWide(frame.data()));
        CDvAudio::SetDvFrameWide(frame.data());
        EXPECT_TRUE(CDvAudio::IsFrameWide(frame.data()));
        // The low three bits hold the display mode, and the value for 16:9 depends on the system:
        // 7 in PAL, 2 in NTSC.
        EXPECT_EQ(frame[dv::VideoControlPackOffset(3) + 2] & 7, pal ? 7 : 2);

        struct Case
        {
            BYTE header, mode;
            BOOL wide;
        };
        // The input counts as wide only when the pack header is 0x61 and the mode is that of the
        // board's own system. The other system's 16:9 value is refused, and so is the right mode
        // under header 0x60.
        for (const Case& c : {Case{0x61, BYTE(pal ? 7 : 2), TRUE}, Case{0x61, BYTE(pal ? 2 : 7), FALSE},
                              Case{0x61, 0, FALSE}, Case{0x60, BYTE(pal ? 7 : 2), FALSE}}) {
            BYTE* mirror = dvaudiotest::StatusMirror();
            mirror[90] = c.header;
            // Only the low three bits may decide. The other bits are set to 0xC8 here, so a
            // comparison of the whole byte would fail: PAL wide reads 0xCF and NTSC wide 0xCA.
            mirror[92] = BYTE(0xC8 | c.mode);
            EXPECT_EQ(CDvAudio::IsInputWide(), c.wide) << int(c.header) << " " << int(c.mode);
        }
    }
}

}  // namespace
