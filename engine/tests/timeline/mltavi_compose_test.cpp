// The timeline engine's composed frames: which picture each timeline frame shows (decoded by
// FFmpeg), and the audio mixed into it while playing (demuxed by FFmpeg) against samples the test
// computes itself from the source samples, the levels and the mixing rules.
#include "mltavi_fixture.h"

#include "DvAudio.h"
#include "dvoracle.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace mltavitest;
using dvaudiotest::Bytes;

// The extra audio WAVE's samples: loud enough that level 150 plus the clip saturates.
int16_t WaveSample(int64_t pair)
{
    return static_cast<int16_t>(20000 + pair % 100);
}

int16_t Sat(int v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

class TimelineCompose : public MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        ResetDvAudioData();
        ReadDvAudioAdjustments();
        CAVIThread::SetAudioRateCode(48000);
    }
    void TearDown() override
    {
        engine.SetState(0);
        engine.SetMediaMode(0);
        engine.ClearSpanCaches();
        CMltAvi::SetPreRoll(FALSE);
        CMltAvi::SetStillFieldMode(0);
        ResetDvAudioData();
        MltAviTest::TearDown();
    }

    // A two-stream AVI: marked pictures and one PCM chunk of Sample(file, .) per frame.
    std::string WriteStreamAvi(const std::string& name, int file, int frames)
    {
        avitest::AviSpec spec;
        spec.streams = 2;
        spec.audioLength = uint32_t(frames) * kPairs;
        for (int i = 0; i < frames; ++i) {
            spec.chunks.push_back({"00dc", Frame(file, i)});
            Bytes pcm(size_t(kPairs) * 4);
            for (int j = 0; j < kPairs; ++j) {
                const int16_t v = Sample(file, int64_t(i) * kPairs + j);
                const int16_t w = static_cast<int16_t>(-v);
                std::memcpy(&pcm[size_t(j) * 4], &v, 2);
                std::memcpy(&pcm[size_t(j) * 4 + 2], &w, 2);
            }
            spec.chunks.push_back({"01wb", pcm});
        }
        const std::string path = "C:\\clips\\" + name;
        avitest::SaveFile(linux(path), avitest::BuildAvi(spec));
        return path;
    }
    std::string WriteLoudWave(const std::string& name, int frames)
    {
        Bytes b;
        const uint32_t data = uint32_t(frames) * kPairs * 4;
        avitest::PutWaveHeader(b, data);
        for (uint32_t j = 0; j < data / 4; ++j) {
            const int16_t v = WaveSample(j);
            const int16_t w = static_cast<int16_t>(-v);
            avitest::Put16(b, static_cast<uint16_t>(v));
            avitest::Put16(b, static_cast<uint16_t>(w));
        }
        const std::string path = "C:\\clips\\" + name;
        avitest::SaveFile(linux(path), b);
        return path;
    }
    // A rendered segment of marked frames of file mark 5, one record per frame.
    std::string WriteSegment(const std::string& name, int frames)
    {
        Bytes b;
        for (int k = 0; k < frames; ++k) {
            avitest::PutId(b, "00dc");
            avitest::Put32(b, 144000);
            const Bytes& f = Frame(5, k);
            b.insert(b.end(), f.begin(), f.end());
        }
        const std::string path = "C:\\Windows\\Temp\\" + name;
        avitest::SaveFile(linux(path), b);
        return path;
    }

    // Clip 0 (file 0) 0..19, clip 1 (file 1) 0..19, clip 2 (file 2) 0..19; an unrendered
    // transition over timeline frames 14..19 and a rendered one over 30..33: 50 frames.
    void BuildTimeline(bool streams)
    {
        for (int f = 0; f < 3; ++f) {
            const std::string name = "c" + std::to_string(f) + (streams ? "s.avi" : "d.avi");
            const std::string path = streams ? WriteStreamAvi(name, f, 20) : WriteDvAudioAvi(name, f, 20);
            ASSERT_TRUE(engine.AddClip(path.c_str(), 0, 19, FALSE));
        }
        ASSERT_EQ(engine.AddTransition(0, -1, 6, nullptr), 0);
        ASSERT_EQ(engine.AddTransition(1, -1, 4, nullptr), 1);
        ASSERT_TRUE(engine.SetTransitionRendered(1, WriteSegment("seg.dvf", 4).c_str()));
        ASSERT_EQ(engine.GetFrameCount(), 50);
    }
    void StartPlaying()
    {
        engine.SetState(CAVIThread::statePlaying);
        engine.SetMediaMode(CAVIThread::statePlaying);
        engine.PrepareOutput(CAVIThread::modePlayback);
        engine.BuildSpanCaches();
    }
    Bytes Compose(LONG frame)
    {
        Bytes b(144000, 0);
        if (!engine.ComposeFrame(frame, b.data()))
            b.clear();
        return b;
    }
    // FFmpeg's samples of one composed frame (first stream).
    static std::vector<int16_t> Audio(const Bytes& frame, int stream = 0)
    {
        const auto streams = dvaudiotest::DemuxDvAudio(frame);
        if (static_cast<int>(streams.size()) <= stream)
            return {};
        return streams[size_t(stream)].samples;
    }

    CMltAvi engine;
};

// The file and frame each timeline frame shows: before the transition clip 0, inside it the B
// clip unless playing or show-A, the rendered transition's segment, then clip 2.
std::pair<int, int> Expected(LONG f, bool showA)
{
    if (f < 14)
        return {0, int(f)};
    if (f < 20)
        return showA ? std::make_pair(0, int(f)) : std::make_pair(1, int(f - 14));
    if (f < 30)
        return {1, int(f - 14)};
    if (f < 34)
        return {5, int(f - 30)};
    return {2, int(f - 30)};
}

TEST_F(TimelineCompose, PictureOfEveryFrameStoppedPlayingAndShowA)
{
    BuildTimeline(false);
    struct Case {
        const char* what;
        bool playing, showA, preRoll;
    };
    const Case cases[] = {
        {"stopped: the B clip inside the transition", false, false, false},
        {"show-A while a title renders", false, true, false},
        {"playing: the A clip", true, false, false},
        {"pre-roll counts as playing", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.SetState(c.playing ? CAVIThread::statePlaying : 0);
        engine.SetShowA(c.showA);
        CMltAvi::SetPreRoll(c.preRoll);
        for (LONG f = 0; f < 50; ++f) {
            SCOPED_TRACE(f);
            const Bytes frame = Compose(f);
            ASSERT_EQ(frame.size(), 144000u);
            const auto want = Expected(f, c.playing || c.showA || c.preRoll);
            const auto marks = FfmpegMarks(frame);
            EXPECT_NEAR(marks.first, FileMark(want.first), 2);
            EXPECT_NEAR(marks.second, FrameMark(want.second), 2);
        }
    }
    EXPECT_FALSE(engine.ComposeFrame(50, Compose(0).data()));  // no clip after the end
}

TEST_F(TimelineCompose, FailedReadsFailTheFrame)
{
    BuildTimeline(false);
    Bytes before = Compose(31);
    ASSERT_FALSE(before.empty());
    // The segment loses its last records and clip 0's file its tail: those frames fail instead
    // of leaving what the buffer held.
    std::filesystem::resize_file(linux("C:\\Windows\\Temp\\seg.dvf"), (144000 + 8) * 2);
    std::filesystem::resize_file(linux("C:\\clips\\c0d.avi"), 144000 * 5);
    Bytes buffer(144000, 0x55);
    EXPECT_FALSE(engine.ComposeFrame(33, buffer.data()));
    EXPECT_TRUE(engine.ComposeFrame(30, buffer.data()));
    EXPECT_FALSE(engine.ComposeFrame(12, buffer.data()));
    // A record whose header is not a frame's.
    {
        Bytes seg(size_t(144000 + 8) * 4, 0);
        std::memcpy(seg.data(), "00xx", 4);
        avitest::SaveFile(linux("C:\\Windows\\Temp\\bad.dvf"), seg);
        ASSERT_TRUE(engine.SetTransitionRendered(1, "C:\\Windows\\Temp\\bad.dvf"));
        EXPECT_FALSE(engine.ComposeFrame(30, buffer.data()));
    }
}

TEST_F(TimelineCompose, MixSamplesTruncatesEachProductAndSaturates)
{
    struct Case {
        int16_t a;
        int levelA;
        int16_t b;
        int levelB;
        int16_t want;
    };
    const Case cases[] = {
        {32767, 100, 32767, 100, 32767},    // full scale on both saturates
        {-32768, 100, -32768, 100, -32768},
        {1, 50, 1, 50, 0},                  // each product truncated: 0 + 0, not 1
        {-3, 50, 0, 100, -1},               // toward zero
        {1000, 150, -200, 200, 1100},
        {20000, 200, 0, 0, 32767},
    };
    for (const Case& c : cases) {
        int16_t a[2] = {c.a, c.a}, b[2] = {c.b, c.b}, out[2] = {};
        CMltAvi::MixSamples(1, out, a, c.levelA, b, c.levelB);
        EXPECT_EQ(out[0], c.want) << c.a << "*" << c.levelA << " + " << c.b << "*" << c.levelB;
        EXPECT_EQ(out[1], c.want);
    }
}

// While playing: clip 0 at level 80, clip 1 at 100, clip 2 at 60, the crossfades of both
// transitions, and an extra WAVE at level 150 over frames 20..29 that saturates.
TEST_F(TimelineCompose, PlayingMixEqualsTheRulesSampleBySample)
{
    BuildTimeline(true);
    engine.SetClipLevelAll(0, 80);
    engine.SetClipLevelAll(2, 60);
    const std::string wave = WriteLoudWave("loud.wav", 10);
    ASSERT_TRUE(engine.AddExClip(0, wave.c_str(), 0, 9, 20));
    engine.SetExClipLevelAll(0, 0, 150);
    StartPlaying();

    const int level[3] = {80, 100, 60};
    const LONG start[3] = {0, 14, 30};
    auto clipSample = [&](int clip, LONG f, int j, int ch) {
        const int64_t pair = int64_t(f - start[clip]) * kPairs + j;
        const int v = Sample(clip, pair);
        return ch ? -v : v;
    };
    for (LONG f = 0; f < 50; ++f) {
        SCOPED_TRACE(f);
        const std::vector<int16_t> got = Audio(Compose(f));
        ASSERT_EQ(got.size(), size_t(kPairs) * 2);
        int bad = 0;
        for (int j = 0; j < kPairs && bad < 3; ++j)
            for (int ch = 0; ch < 2; ++ch) {
                int want = 0;
                if ((f >= 14 && f < 20) || (f >= 30 && f < 34)) {
                    const int a = f < 20 ? 0 : 1, b = a + 1;
                    want = Sat(clipSample(b, f, j, ch) * level[b] / 100 + clipSample(a, f, j, ch) * level[a] / 100);
                } else {
                    const int c = f < 14 ? 0 : f < 34 ? 1 : 2;
                    want = clipSample(c, f, j, ch) * level[c] / 100;
                    if (f >= 20 && f < 30) {
                        const int w = WaveSample(int64_t(f - 20) * kPairs + j);
                        want = Sat(clipSample(c, f, j, ch) + (ch ? -w : w) * 150 / 100);
                    }
                }
                // The frame cannot carry -32768 (the code of a missing sample): -32767.
                want = std::max(want, -32767);
                if (got[size_t(j) * 2 + ch] != want) {
                    ADD_FAILURE() << "pair " << j << " channel " << ch << ": " << got[size_t(j) * 2 + ch]
                                  << " want " << want;
                    ++bad;
                }
            }
    }
}

// The stream readers follow jumps: frames composed out of order, and a file used by two clips
// one after the other (continuous when the second clip goes on where the first ended).
TEST_F(TimelineCompose, StreamAudioFollowsEveryJumpOfTheTimeline)
{
    const std::string path = WriteStreamAvi("s.avi", 0, 40);
    ASSERT_TRUE(engine.AddClip(path.c_str(), 0, 9, FALSE));    // timeline 0..9
    ASSERT_TRUE(engine.AddClip(path.c_str(), 10, 19, FALSE));  // 10..19, continuous
    ASSERT_TRUE(engine.AddClip(path.c_str(), 0, 9, FALSE));    // 20..29, back to the start
    ASSERT_TRUE(engine.AddClip(path.c_str(), 30, 39, FALSE));  // 30..39, forward
    StartPlaying();
    auto source = [](LONG f) { return f < 20 ? f : f < 30 ? f - 20 : f; };
    const std::vector<std::vector<LONG>> sequences = {
        {7, 8, 9, 10, 11},          // across the continuous cut
        {18, 19, 20, 21},           // back to the file's start
        {28, 29, 30, 31},           // forward jump
        {5, 6, 2, 3, 15, 14, 33},   // seeks both ways
    };
    for (const auto& frames : sequences)
        for (LONG f : frames) {
            SCOPED_TRACE(f);
            const std::vector<int16_t> got = Audio(Compose(f));
            ASSERT_EQ(got.size(), size_t(kPairs) * 2);
            for (int j = 0; j < kPairs; j += 97)
                ASSERT_EQ(got[size_t(j) * 2], Sample(0, int64_t(source(f)) * kPairs + j)) << j;
        }
}

// Both sides of a crossfade from one file: each side keeps its own place in the stream.
TEST_F(TimelineCompose, CrossfadeOfTwoClipsOfOneFile)
{
    const std::string path = WriteStreamAvi("one.avi", 1, 40);
    ASSERT_TRUE(engine.AddClip(path.c_str(), 0, 19, FALSE));
    ASSERT_TRUE(engine.AddClip(path.c_str(), 20, 39, FALSE));
    ASSERT_EQ(engine.AddTransition(0, -1, 6, nullptr), 0);  // timeline 14..19
    engine.SetClipLevelAll(1, 30);
    StartPlaying();
    for (LONG f = 10; f < 24; ++f) {
        SCOPED_TRACE(f);
        const std::vector<int16_t> got = Audio(Compose(f));
        ASSERT_EQ(got.size(), size_t(kPairs) * 2);
        for (int j = 0; j < kPairs; j += 31) {
            const int a = Sample(1, int64_t(f) * kPairs + j), b = Sample(1, int64_t(f - 14 + 20) * kPairs + j);
            const int want = f < 14 ? a : f < 20 ? Sat(b * 30 / 100 + a) : b * 30 / 100;
            ASSERT_EQ(got[size_t(j) * 2], want) << j;
        }
    }
}

TEST_F(TimelineCompose, GetAudioAtFrameGivesThePlayingMixAndRestoresTheState)
{
    BuildTimeline(true);
    engine.SetClipLevelAll(0, 80);
    const std::string wave = WriteLoudWave("loud.wav", 10);
    ASSERT_TRUE(engine.AddExClip(0, wave.c_str(), 0, 9, 20));
    // As the export calls it: the media objects themselves stay stopped.
    engine.PrepareOutput(CAVIThread::modePlayback);
    std::vector<int16_t> pairs(4000 * 2);
    for (LONG f : {3L, 16L, 25L, 31L, 45L}) {
        SCOPED_TRACE(f);
        const int n = engine.GetAudioAtFrame(f, reinterpret_cast<BYTE*>(pairs.data()));
        EXPECT_EQ(engine.GetState(), 0);
        ASSERT_EQ(n, kPairs);
        engine.SetState(CAVIThread::statePlaying);
        const std::vector<int16_t> played = Audio(Compose(f));
        engine.SetState(0);
        ASSERT_EQ(played.size(), size_t(kPairs) * 2);
        EXPECT_TRUE(std::equal(played.begin(), played.end(), pairs.begin()));
    }
    EXPECT_EQ(engine.GetAudioAtFrame(50, reinterpret_cast<BYTE*>(pairs.data())), 0);
}

TEST_F(TimelineCompose, SingleFramesKeepTheClipAudioAtItsLevel)
{
    BuildTimeline(false);
    const Bytes untouched = Compose(5);
    const std::vector<int16_t> full = Audio(untouched);
    ASSERT_EQ(full.size(), size_t(kPairs) * 2);
    for (int j = 0; j < kPairs; ++j)
        ASSERT_EQ(full[size_t(j) * 2], Sample(0, 5 * kPairs + j)) << j;
    engine.SetClipLevelAll(0, 50);
    const std::vector<int16_t> half = Audio(Compose(5));
    ASSERT_EQ(half.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i)
        ASSERT_EQ(half[i], full[i] * 50 / 100) << i;
    // The silent-show flag with the still field marking silences a shown frame.
    CMltAvi::SetStillFieldMode(1);
    engine.SetSilentShow(TRUE);
    const std::vector<int16_t> silent = Audio(Compose(5));
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(TimelineCompose, TwoStillsInATransitionPlaySilence)
{
    const Bytes& still0 = Frame(3, 0);
    const Bytes& still1 = Frame(4, 0);
    ASSERT_TRUE(engine.AddStillClip("a", still0.data(), 144000, 10, NULL));
    ASSERT_TRUE(engine.AddStillClip("b", still1.data(), 144000, 10, NULL));
    ASSERT_EQ(engine.AddTransition(0, -1, 4, nullptr), 0);
    StartPlaying();
    for (LONG f = 6; f < 10; ++f) {
        const std::vector<int16_t> got = Audio(Compose(f));
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](int16_t v) { return v == 0; })) << f;
    }
}

TEST_F(TimelineCompose, InsertClipAtHalfLevelMixesWithTheMainStream)
{
    BuildTimeline(true);
    const std::string ins = WriteStreamAvi("ins.avi", 3, 10);
    ASSERT_TRUE(engine.AddInsClip(ins.c_str(), 0, 9, 2));
    engine.SetInsClipLevelAll(0, 50);
    StartPlaying();
    for (LONG f = 2; f < 12; ++f) {
        SCOPED_TRACE(f);
        const Bytes frame = Compose(f);
        const auto marks = FfmpegMarks(frame);
        EXPECT_NEAR(marks.first, FileMark(3), 2);
        EXPECT_NEAR(marks.second, FrameMark(int(f - 2)), 2);
        const std::vector<int16_t> got = Audio(frame);
        ASSERT_EQ(got.size(), size_t(kPairs) * 2);
        for (int j = 0; j < kPairs; ++j) {
            const int m = Sample(0, int64_t(f) * kPairs + j), i = Sample(3, int64_t(f - 2) * kPairs + j);
            ASSERT_EQ(got[size_t(j) * 2], Sat(m + i * 50 / 100)) << j;
            ASSERT_EQ(got[size_t(j) * 2 + 1], Sat(-m + -i * 50 / 100)) << j;
        }
    }
}

TEST_F(TimelineCompose, RoutingPutsExtraAudioOnTheSecondPairAt32k12Bit)
{
    CAVIThread::SetAudioRateCode(32000);
    BuildTimeline(true);
    const std::string wave = WriteLoudWave("loud.wav", 10);
    ASSERT_TRUE(engine.AddExClip(0, wave.c_str(), 0, 9, 20));
    StartPlaying();
    engine.SetExTrackEnabled(0, FALSE);
    const Bytes plain = Compose(22);
    engine.PrepareOutput(CAVIThread::modePlayback);
    engine.ResetMixState();
    engine.SetExTrackEnabled(0, TRUE);
    engine.SetRouting(TRUE);
    const Bytes routed = Compose(22);
    const auto a = dvaudiotest::DemuxDvAudio(plain), b = dvaudiotest::DemuxDvAudio(routed);
    ASSERT_GE(a.size(), 1u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].rate, 32000);
    EXPECT_EQ(b[0].samples, a[0].samples);  // pair 1: the clip audio only
    EXPECT_TRUE(std::any_of(b[1].samples.begin(), b[1].samples.end(), [](int16_t v) { return v != 0; }));
}

}  // namespace
