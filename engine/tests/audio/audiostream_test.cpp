// The audio readers of the media jobs (AVI chunks through the main and second cursors, WAVE data
// through its two cursors) and the linear resampler.
#include "AudioStream.h"

#include "dvaudio_stub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using dvaudiotest::UseBoard;

// Stereo pair i of a test stream: distinct values that tell every pair's place.
int16_t Left(int64_t i) { return int16_t(i % 30011); }
// Left is never negative and Right never positive, so swapped channels show up. The periods 30011
// and 29989 share no factor, so a pair of values comes back only after 899999879 pairs.
int16_t Right(int64_t i) { return int16_t(-(i % 29989)); }

// An AVI's audio stream in memory, cut into chunks of the given sizes.
class MemoryStream : public CAudioStream
{
public:
    std::vector<BYTE> data;
    std::vector<DWORD> offsets;
    int reads = 0;
    int failChunk = -1;

    // Call this once per object, as offsets is appended to. The pattern must not be empty and
    // needs a size above 0. It repeats until the data is used up, and the last chunk is cut to
    // fit: the 1920000 bytes of the first test make 59 chunks, the last of 66760 bytes.
    void Open(int rate, int64_t pairs, const std::vector<DWORD>& pattern, int frames)
    {
        data.resize(size_t(pairs) * 4);
        auto* s = reinterpret_cast<int16_t*>(data.data());
        for (int64_t i = 0; i < pairs; ++i) {
            s[2 * i] = Left(i);
            s[2 * i + 1] = Right(i);
        }
        std::vector<DWORD> sizes;
        DWORD at = 0;
        for (size_t k = 0; at < data.size(); ++k) {
            const DWORD n = std::min<DWORD>(pattern[k % pattern.size()], DWORD(data.size()) - at);
            offsets.push_back(at);
            sizes.push_back(n);
            at += n;
        }
        OpenAudioStream(2, rate, sizes, frames);
    }

protected:
    int ReadAudioChunk(int chunk, DWORD offset, BYTE* to, DWORD bytes) override
    {
        ++reads;
        if (chunk == failChunk)
            return -1;
        std::memcpy(to, data.data() + offsets[size_t(chunk)] + offset, bytes);
        return int(bytes);
    }
    int ReadWaveFile(DWORD position, BYTE* to, DWORD bytes) override
    {
        // The data in memory has no header, so its first byte stands at file position 44, the
        // offset the WAVE test passes to OpenWaveStream.
        const DWORD start = 44;
        if (position < start)
            return -1;
        // The inner minimum keeps the unsigned subtraction from wrapping, so a position past the
        // end yields 0 bytes. In 576000 bytes of data, a request for 5000 at data offset 575000
        // returns 1000.
        const DWORD n = std::min<DWORD>(bytes, DWORD(data.size()) - std::min<DWORD>(DWORD(data.size()), position - start));
        std::memcpy(to, data.data() + (position - start), n);
        return int(n);
    }
};

std::vector<int16_t> Read(MemoryStream& s, int frame, int count, int* got = nullptr)
{
    // The fill value 0x5555 tells samples that were not written from silence. The 200 extra
    // samples, 100 pairs, leave room for a last frame longer than asked, such as 1944 pairs for
    // 1920. The result is then cut to the pairs reported, and a negative count gives an empty one.
    std::vector<int16_t> out(size_t(count) * 2 + 200, 0x5555);
    const int n = s.ReadAudioForFrame(frame, count, out.data());
    if (got)
        *got = n;
    out.resize(size_t(std::max(n, 0)) * 2);
    return out;
}

::testing::AssertionResult HoldsPairs(const std::vector<int16_t>& got, int64_t first)
{
    for (size_t i = 0; i < got.size() / 2; ++i)
        if (got[2 * i] != Left(first + int64_t(i)) || got[2 * i + 1] != Right(first + int64_t(i)))
            return ::testing::AssertionFailure() << "pair " << i << " is " << got[2 * i] << "," << got[2 * i + 1]
                                                 << ", not pair " << first + int64_t(i) << " of the stream";
    return ::testing::AssertionSuccess();
}

class AudioReaders : public ::testing::Test
{
protected:
    void SetUp() override { UseBoard(true); }
};

TEST_F(AudioReaders, FramesReadInTurnAndAfterSeeksHoldTheirShareOfTheStream)
{
    // Ten seconds at 48 kHz in chunks of awkward sizes.
    MemoryStream s;
    // A frame is 1920 pairs or 7680 bytes. These sizes (three frames and a pair, a single pair,
    // about 13 frames, one frame) put chunk ends inside frames, so one frame may need several
    // chunks.
    s.Open(48000, 480000, {7680 * 3 + 4, 4, 100000, 7680}, 250);
    s.ResetAudioResampler(0);
    for (int f = 0; f < 60; ++f) {
        int n = 0;
        const auto got = Read(s, f, 1920, &n);
        ASSERT_EQ(n, 1920);
        ASSERT_TRUE(HoldsPairs(got, int64_t(f) * 1920)) << "frame " << f;
    }
    // Jumps forward and back, with 200 to 201 as a plain step between them. Ending at 26 lets the
    // loop below go on from 27 without a seek.
    for (int f : {137, 3, 200, 201, 26}) {
        const auto got = Read(s, f, 1920);
        ASSERT_EQ(got.size(), 1920u * 2);
        ASSERT_TRUE(HoldsPairs(got, int64_t(f) * 1920)) << "frame " << f;
    }
    // One block read a second, not one a frame.
    s.reads = 0;
    for (int f = 26 + 1; f < 26 + 1 + 25; ++f)
        Read(s, f, 1920);
    // Reading frame by frame would cost at least one read for each of the 25 frames. The bound is
    // well above 1 because a second of this stream spans several chunks.
    EXPECT_LE(s.reads, 12);
}

TEST_F(AudioReaders, TheLastFrameTakesWhatRemainsWithinTheRatesLimits)
{
    struct Case
    {
        int64_t remaining;
        int delivered;
    };
    // The nominal frame is 1920 pairs. A remainder from 1896 to 1944 is delivered as it is; one
    // pair outside either limit falls back to 1920. So 1895 is padded with 25 silent pairs, and of
    // 1945 the last 25 are not delivered.
    for (const Case& c : {Case{1900, 1900}, Case{1944, 1944}, Case{1896, 1896}, Case{1895, 1920}, Case{1945, 1920},
                          Case{1920, 1920}}) {
        SCOPED_TRACE(c.remaining);
        MemoryStream s;
        const int frames = 30;
        s.Open(48000, int64_t(frames - 1) * 1920 + c.remaining, {48000 * 4}, frames);
        s.ResetAudioResampler(0);
        int n = 0;
        const auto got = Read(s, frames - 1, 1920, &n);
        EXPECT_EQ(n, c.delivered);
        const int real = int(std::min<int64_t>(c.remaining, n));
        EXPECT_TRUE(HoldsPairs(std::vector<int16_t>(got.begin(), got.begin() + 2 * real), int64_t(frames - 1) * 1920));
        for (int i = real; i < n; ++i)
            ASSERT_EQ(got[2 * size_t(i)], 0);  // past the stream: silence
    }
}

TEST_F(AudioReaders, ContextsAndTheSecondCursorKeepTheirOwnPlaces)
{
    MemoryStream s;
    s.Open(48000, 48000 * 8, {48000 * 4 / 3 & ~3u}, 200);
    s.ResetAudioResampler(0);
    Read(s, 10, 1920);
    Read(s, 11, 1920);
    // Context 1 starts far away, at frame 150, so a place shared with context 0 would show as a
    // fresh read or wrong pairs when context 0 resumes at frame 12.
    s.SelectAudioContext(1);
    EXPECT_TRUE(HoldsPairs(Read(s, 150, 1920), 150 * 1920));
    EXPECT_TRUE(HoldsPairs(Read(s, 151, 1920), 151 * 1920));
    s.SelectAudioContext(0);
    // Frame 12 continues in the block read for frames 10 and 11: no read.
    s.reads = 0;
    EXPECT_TRUE(HoldsPairs(Read(s, 12, 1920), 12 * 1920));
    EXPECT_EQ(s.reads, 0);
    s.SelectAudioContext(1);
    EXPECT_TRUE(HoldsPairs(Read(s, 152, 1920), 152 * 1920));
    EXPECT_EQ(s.reads, 0);

    std::vector<int16_t> out(1920 * 2);
    // The second cursor's frames 77 and 78 are read on either side of the main cursor's frame 153,
    // so each has to go on from where it stood.
    ASSERT_EQ(s.ReadAudioForFrame2(77, 1920, out.data()), 1920);
    EXPECT_TRUE(HoldsPairs(out, 77 * 1920));
    EXPECT_TRUE(HoldsPairs(Read(s, 153, 1920), 153 * 1920));
    ASSERT_EQ(s.ReadAudioForFrame2(78, 1920, out.data()), 1920);
    EXPECT_TRUE(HoldsPairs(out, 78 * 1920));
}

TEST_F(AudioReaders, StreamEndsAndFailedReadsFillWithSilence)
{
    MemoryStream s;
    s.Open(48000, 48000, {48000 * 4}, 25);
    s.ResetAudioResampler(0);
    EXPECT_EQ(s.FillAudioBlock(0), 1);
    EXPECT_EQ(s.FillAudioBlock(-1), 0);
    EXPECT_EQ(s.FillAudioBlock(40), 0);
    // The stream is a single chunk of 192000 bytes, so with chunk 0 failing there is no data at
    // all. The frame is still delivered at full length as silence, whereas the unopened stream
    // below returns 0 pairs.
    s.failChunk = 0;
    EXPECT_EQ(s.FillAudioBlock(0), 0);
    int n = 0;
    const auto got = Read(s, 5, 1920, &n);
    EXPECT_EQ(n, 1920);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0), 1920 * 2);

    MemoryStream none;
    EXPECT_EQ(none.FillAudioBlock(0), 0);
    std::vector<int16_t> out(1920 * 2);
    EXPECT_EQ(none.ReadAudioForFrame(0, 1920, out.data()), 0);
}

TEST_F(AudioReaders, A32kHzFileDeliversFramesAtTheOutputRate)
{
    SetAudioRateCode(48000);
    MemoryStream s;
    // A 1 kHz tone at 32 kHz for four seconds.
    const int64_t pairs = 32000 * 4;
    // A 32 kHz input frame is 1280 pairs or 5120 bytes, and becomes 1920 pairs of output. The tone
    // then replaces the samples Open wrote, which leaves the chunk layout as it is.
    s.Open(32000, pairs, {5120 * 5}, 100);
    auto* in = reinterpret_cast<int16_t*>(s.data.data());
    for (int64_t i = 0; i < pairs; ++i)
        in[2 * i] = in[2 * i + 1] = int16_t(20000 * std::sin(double(i) * 2 * M_PI * 1000 / 32000));
    s.ResetAudioResampler(2);
    ASSERT_EQ(s.m_nEffectiveRate, 48000);
    std::vector<int16_t> all;
    for (int f = 0; f < 75; ++f) {
        ASSERT_EQ(s.SamplesPerFrame(f), 1920);
        int n = 0;
        const auto got = Read(s, f, s.SamplesPerFrame(f), &n);
        ASSERT_EQ(n, 1920) << f;
        all.insert(all.end(), got.begin(), got.end());
    }
    // The frames join into the one conversion of the whole stream.
    std::vector<int16_t> whole(s.data.size());  // room for the 1.5 times longer output
    std::memcpy(whole.data(), s.data.data(), s.data.size());
    ResampleState state;
    const int bytes = Resample(32000, int(pairs), reinterpret_cast<BYTE*>(whole.data()), state, TRUE, int(whole.size() / 2));
    ASSERT_GE(bytes / 4, int(all.size() / 2));
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], whole[i]) << i;

    // ResetAudioResampler: only playback and shuttle take the output rate.
    s.ResetAudioResampler(1);
    EXPECT_EQ(s.m_nEffectiveRate, 32000);
    // With the rate code at 0, mode 2 keeps the file's rate as well. The code is set outside the
    // stream, so this also leaves it at 0 for the tests that follow.
    SetAudioRateCode(0);
    s.ResetAudioResampler(2);
    EXPECT_EQ(s.m_nEffectiveRate, 32000);
}

TEST_F(AudioReaders, WaveCursorsReadTheirOwnPlacesAndSilencePastTheData)
{
    MemoryStream s;
    s.data.resize(48000 * 3 * 4);
    auto* p = reinterpret_cast<int16_t*>(s.data.data());
    for (int64_t i = 0; i < 48000 * 3; ++i) {
        p[2 * i] = Left(i);
        p[2 * i + 1] = Right(i);
    }
    s.OpenWaveStream(2, 48000, 44, DWORD(s.data.size()));
    s.ResetAudioResampler(0);
    std::vector<int16_t> out(1920 * 2);
    EXPECT_EQ(s.ReadWaveAudio(0, 30, 1920, out.data()), 1);
    EXPECT_TRUE(HoldsPairs(out, 30 * 1920));
    EXPECT_EQ(s.ReadWaveAudio(1, 5, 1920, out.data()), 1);
    EXPECT_TRUE(HoldsPairs(out, 5 * 1920));
    EXPECT_EQ(s.ReadWaveAudio(0, 31, 1920, out.data()), 1);
    EXPECT_TRUE(HoldsPairs(out, 31 * 1920));
    // Crossing a block.
    for (int f = 32; f < 60; ++f) {
        s.ReadWaveAudio(0, f, 1920, out.data());
        ASSERT_TRUE(HoldsPairs(out, f * 1920)) << f;
    }
    EXPECT_EQ(s.FillWaveBlock(0, 100), 0);
    // Three seconds are 75 frames, so frame 100 lies past the data. The read still reports 1,
    // although FillWaveBlock gave 0. Before the call out held frame 59, so the zeros come from
    // this read.
    EXPECT_EQ(s.ReadWaveAudio(0, 100, 1920, out.data()), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 1920 * 2);
    EXPECT_EQ(s.FillWaveBlock(0, 74), 1);
}

// ---- Resample ---------------------------------------------------------------------------------

std::vector<int16_t> Tone(int rate, double frequency, int pairs)
{
    std::vector<int16_t> s(size_t(pairs) * 2);
    for (int i = 0; i < pairs; ++i)
        s[2 * size_t(i)] = s[2 * size_t(i) + 1] = int16_t(25000 * std::sin(double(i) * 2 * M_PI * frequency / rate));
    return s;
}

std::vector<int16_t> Convert(const std::vector<int16_t>& in, int from, int to, int blockPairs)
{
    std::vector<int16_t> out;
    ResampleState state;
    const int pairs = int(in.size() / 2);
    // Resample converts in place, so the buffer must hold the output too: twice the block plus 8
    // pairs, enough for the ratios used here, at most 1.5.
    std::vector<int16_t> buffer(size_t(blockPairs) * 4 + 16);
    for (int at = 0; at < pairs; at += blockPairs) {
        const int n = std::min(blockPairs, pairs - at);
        std::copy(in.begin() + 2 * at, in.begin() + 2 * (at + n), buffer.begin());
        // The state links the blocks. The last-block flag is set only for the block that reaches
        // the end of the input, where the output runs on toward zero instead of waiting for a next
        // pair.
        const int bytes = Resample(from, n, reinterpret_cast<BYTE*>(buffer.data()), state, at + n >= pairs,
                                   int(buffer.size() / 2), to);
        out.insert(out.end(), buffer.begin(), buffer.begin() + bytes / 2);
        if (at + n < pairs) {
            EXPECT_EQ(state.carry, -1);
            EXPECT_TRUE(state.previous);
        }
    }
    return out;
}

int ZeroCrossings(const std::vector<int16_t>& s)
{
    int n = 0;
    for (size_t i = 2; i < s.size(); i += 2)
        n += (s[i - 2] < 0) != (s[i] < 0);
    return n;
}

TEST(ResampleTest, BlocksJoinIntoTheOneBlockConversionAndKeepTheTone)
{
    struct Case
    {
        int from, to;
    };
    for (const Case& c : {Case{32000, 48000}, Case{48058, 48048}, Case{44100, 48000}, Case{48000, 32000}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        const int seconds = 5;
        const std::vector<int16_t> in = Tone(c.from, 1000, c.from * seconds);
        const std::vector<int16_t> blocks = Convert(in, c.from, c.to, c.from);
        const std::vector<int16_t> whole = Convert(in, c.from, c.to, c.from * seconds);
        EXPECT_EQ(blocks, whole);
        EXPECT_NEAR(double(whole.size() / 2), double(c.to) * seconds, 2.0);
        // 1000 Hz keeps 2000 zero crossings a second.
        EXPECT_NEAR(ZeroCrossings(whole), 2000 * seconds, 2);
    }
}

TEST(ResampleTest, EveryOutputIsTheLinearInterpolationTruncatedTowardZero)
{
    struct Case
    {
        int from, to;
    };
    std::mt19937 random(11);
    for (const Case& c : {Case{44100, 48000}, Case{32000, 48000}, Case{48058, 48048}, Case{1, 2}, Case{3, 4},
                          Case{48000, 32000}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        const int n = 3000;
        std::vector<int16_t> in(size_t(n) * 2);
        for (size_t i = 0; i < in.size(); ++i) {
            // About half of the samples are one of the two extremes, so differences reach 65535.
            // Times a phase near 48000 they no longer fit 32 bits, so the expected value is worked
            // out in 64.
            const int kind = int(random() % 4);
            in[i] = kind == 0 ? int16_t(32767) : kind == 1 ? int16_t(-32768) : int16_t(random());
        }
        in[10] = 2; in[12] = 4;  // even differences: whole quotients at half steps
        std::vector<int16_t> buffer(in.size() * 4);
        std::copy(in.begin(), in.end(), buffer.begin());
        ResampleState state;
        const int pairs = Resample(c.from, n, reinterpret_cast<BYTE*>(buffer.data()), state, TRUE,
                                   int(buffer.size() / 2), c.to) / 4;
        ASSERT_GT(pairs, 0);
        for (int k = 0; k < pairs; ++k) {
            // Output k lies at input position k * from / to. For 44100 to 48000, output 2 is at
            // 88200, which gives i = 1 and phase = 40200.
            const int64_t at = int64_t(k) * c.from, i = at / c.to, phase = at % c.to;
            ASSERT_LT(i, n);
            for (int ch = 0; ch < 2; ++ch) {
                const int64_t a = in[size_t(i) * 2 + size_t(ch)];
                const int64_t b = i + 1 < n ? in[size_t(i + 1) * 2 + size_t(ch)] : 0;
                // Truncation applies to the step, not to the sum: half way from 10 to 7 is 10 - 1
                // = 9, not 8.
                ASSERT_EQ(buffer[size_t(k) * 2 + size_t(ch)], int16_t(a + (b - a) * phase / c.to)) << "output " << k;
            }
        }
        // Outputs run up to the zero past the end, and stop there.
        EXPECT_GE(int64_t(pairs) * c.from / c.to, n);
        // Together with i < n above, these two bounds pin the number of outputs. For 1 to 2 with
        // 3000 pairs, 6000 outputs give 3000 in the first check and 2999 in this one.
        EXPECT_GE(int64_t(pairs - 1) * c.from / c.to, n - 2);
    }
}

TEST(ResampleTest, InterpolatesTruncatingTowardZeroAndExtendsWithZerosOnlyAtTheEnd)
{
    // 1 to 2: every second output lies half way.
    std::vector<int16_t> buffer = {-3, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    ResampleState state;
    // A lone pair has no neighbour to interpolate toward until the next block comes, so nothing is
    // put out and the state keeps -3, 3. The same state runs through all three calls.
    EXPECT_EQ(Resample(1, 1, reinterpret_cast<BYTE*>(buffer.data()), state, FALSE, 5, 2), 0);
    EXPECT_EQ(state.carry, -1);
    buffer = {-6, 6, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Resample(1, 1, reinterpret_cast<BYTE*>(buffer.data()), state, FALSE, 4, 2), 2 * 4);
    // -3, then half way to -6: -4.5 becomes -4 (toward zero), 4.5 becomes 4.
    EXPECT_EQ(buffer[0], -3);
    EXPECT_EQ(buffer[1], 3);
    EXPECT_EQ(buffer[2], -4);
    EXPECT_EQ(buffer[3], 4);
    buffer = {0, 0, 0, 0, 0, 0};
    // An empty last block flushes the pair still held: -6, then half way to zero, 8 bytes in all.
    EXPECT_EQ(Resample(1, 0, reinterpret_cast<BYTE*>(buffer.data()), state, TRUE, 3, 2), 2 * 4);
    EXPECT_EQ(buffer[0], -6);
    EXPECT_EQ(buffer[2], -3);  // toward the zero past the end
    EXPECT_FALSE(state.previous);

    // Nothing to do: no output rate, the same rate, an empty first block.
    std::vector<int16_t> same = {1, 2, 3, 4};
    ResampleState fresh;
    // Results are in bytes, so 8 means both pairs, untouched. The empty block returns 0 even as
    // the last one, because a fresh state holds no pair to flush.
    EXPECT_EQ(Resample(48000, 2, reinterpret_cast<BYTE*>(same.data()), fresh, FALSE, 2, 48000), 8);
    EXPECT_EQ(Resample(48000, 2, reinterpret_cast<BYTE*>(same.data()), fresh, FALSE, 2, 0), 8);
    EXPECT_EQ(Resample(32000, 0, reinterpret_cast<BYTE*>(same.data()), fresh, TRUE, 2, 48000), 0);
    EXPECT_EQ(same, (std::vector<int16_t>{1, 2, 3, 4}));
}

}  // namespace
