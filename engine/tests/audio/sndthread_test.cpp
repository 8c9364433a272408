// WAVE media: which files open and how long they are in frames, and the DV frames composed of
// their samples, read back by FFmpeg's DV demuxer and compared with the file's own samples.
#include "SNDThread.h"

#include "avi_fixture.h"
#include "dvaudio_stub.h"
#include "dvoracle.h"
#include "testroot.h"

#include <win32test/msgbox.h>

#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using dvaudiotest::Bytes;
using dvaudiotest::UseBoard;

// Gives the tests one file under two names: they write it through the host path that linux()
// builds under the drive C root, then open it by the "C:\" path from windows(). Both helpers take
// the same bare name, so a file saved as linux("t.wav") is the one opened as windows("t.wav").
class WaveFile : public win32test::MachineRootTest {
protected:
    void SetUp() override { UseBoard(true); }
    std::string linux(const std::string& name) const { return root.driveC() + "/" + name; }
    static std::string windows(const std::string& name) { return "C:\\" + name; }
};

// The job's shuttle state, which shapes the composed samples.
class ShuttlingWave : public CSNDThread {
public:
    // Writes the two members directly, so a test can set any speed without going through
    // ShuttleStep, which changes the speed by a delta and clamps it.
    void shuttle(BOOL on, int speed)
    {
        m_bShuttling = on;
        m_nShuttleSpeed = speed;
    }
};

// The defaults describe plain 16-bit stereo PCM at 48 kHz, 4 bytes to a pair. Tests change only
// the fields their case is about, so a refusal points at that field.
struct Format {
    uint16_t tag = 1, channels = 2, bits = 16;
    uint32_t rate = 48000;
    // Chooses the form of the header: from 40 up MakeWave writes the extension, and below that
    // subTag never reaches the file.
    uint32_t fmtSize = 16;
    uint16_t subTag = 1;       // of the extensible form
};

// A WAVE of `pairs` sample frames; `dataSize` other than 0 is what the header claims.
Bytes MakeWave(const Format& f, uint32_t pairs, uint32_t dataSize = 0, uint32_t extra = 0)
{
    // The RIFF size stays 0 in every file made here, so the cases that open also show that the
    // reader does not depend on it.
    Bytes b;
    avitest::PutId(b, "RIFF");
    avitest::Put32(b, 0);
    avitest::PutId(b, "WAVE");
    avitest::PutId(b, "fmt ");
    avitest::Put32(b, f.fmtSize);
    avitest::Put16(b, f.tag);
    avitest::Put16(b, f.channels);
    avitest::Put32(b, f.rate);
    avitest::Put32(b, f.rate * f.channels * f.bits / 8);
    avitest::Put16(b, uint16_t(f.channels * f.bits / 8));
    avitest::Put16(b, f.bits);
    // The extension fills bytes 36 to 59: its own length of 22, the valid bits, the channel mask,
    // then subTag as the first two bytes of the 16-byte subformat identifier.
    if (f.fmtSize >= 40) {
        avitest::Put16(b, 22);
        avitest::Put16(b, f.bits);
        avitest::Put32(b, 3);
        avitest::Put16(b, f.subTag);
        b.insert(b.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    // Brings the chunk to exactly the size its header states, so "data" starts where a reader
    // stepping by that size looks: at 36 for a 16-byte format, at 60 for a 40-byte one.
    b.resize(20 + f.fmtSize, 0);
    avitest::PutId(b, "data");
    // Samples take 2 bytes whatever f.bits says. `extra` adds bytes that need not make a whole
    // pair: 48000 stereo pairs with extra 3 give 192003 bytes.
    const uint32_t bytes = pairs * f.channels * 2 + extra;
    avitest::Put32(b, dataSize ? dataSize : bytes);
    // A ramp that wraps at 16 bits: neighbouring samples differ, so a shifted, swapped or reversed
    // pair shows up in a comparison.
    for (uint32_t i = 0; i < bytes / 2; ++i)
        avitest::Put16(b, uint16_t(i * 7));
    // The loop writes whole samples only; the last byte of an odd count is added here, so the file
    // holds as many bytes as `bytes` says.
    b.resize(b.size() + bytes % 2, 0);
    return b;
}

TEST_F(WaveFile, FormatsAndLengthsDecideWhatOpens)
{
    const char* const kRefused = "このＷＡＶＥファイルは扱えません。";
    Format four;
    four.channels = 4;
    Format zero;
    zero.channels = 0;
    Format wideRate;
    wideRate.rate = 0x10000 + 48000;   // its low 16 bits read 48000
    Format floatTag;
    floatTag.tag = 3;
    Format extensible;
    extensible.tag = 0xFFFE;
    extensible.fmtSize = 40;
    Format extensibleFloat = extensible;
    extensibleFloat.subTag = 3;
    Format shortExtensible;
    shortExtensible.tag = 0xFFFE;
    // `claimed` is the data size put in the header, 0 meaning the true one, and `extra` the bytes
    // after the last whole pair.
    struct Case {
        const char* name;
        Format format;
        uint32_t pairs, claimed, extra;
        bool opens;
        LONG frames;
    };
    // At 48 kHz and 25 frames a second a frame is 1920 pairs, and half a frame or more left over
    // counts as one. 96000 pairs are 50 frames and 96001 still 50; 96960 are 50.5 and give 51;
    // 24000 are 12.5 and give 13.
    const Case cases[] = {
        {"plain", {}, 96000, 0, 0, true, 50},
        {"one pair more", {}, 96001, 0, 0, true, 50},
        {"half a frame more", {}, 96960, 0, 0, true, 51},
        {"four channels", four, 96000, 0, 0, true, 50},
        {"no channels", zero, 96000, 0, 0, false, 0},
        {"rate past 16 bits", wideRate, 96000, 0, 0, false, 0},
        {"float", floatTag, 96000, 0, 0, false, 0},
        {"extensible PCM", extensible, 96000, 0, 0, true, 50},
        {"extensible float", extensibleFloat, 96000, 0, 0, false, 0},
        {"extensible tag, short format", shortExtensible, 96000, 0, 0, false, 0},
        // A writer that could not seek back: the samples the file holds, whole pairs only.
        {"open data size", {}, 48000, 0xFFFFFFFF, 3, true, 25},
        {"size past the end", {}, 24000, 96000 * 4, 0, true, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        avitest::SaveFile(linux("t.wav"), MakeWave(c.format, c.pairs, c.claimed, c.extra));
        // Has to exist before OpenWave, which shows a message box when it refuses a file. A new
        // one for each case starts the list of boxes empty.
        win32test::ScriptedMessageBoxes boxes;
        CSNDThread wave;
        EXPECT_EQ(wave.OpenWave(windows("t.wav").c_str()), c.opens);
        EXPECT_EQ(wave.IsWaveOpen(), c.opens);
        EXPECT_EQ(wave.GetFrameCount(), c.frames);
        if (c.opens) {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(wave.GetWaveDataSize() % (c.format.channels * 2u), 0u);
            // Bounds the size by what was really written. "size past the end" claims 384000 bytes
            // but holds 96000, so a reader that kept the header's figure would fail here.
            EXPECT_LE(wave.GetWaveDataSize(), c.pairs * c.format.channels * 2u + c.extra);
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            // Only the start of the text is compared, so the message may go on after this
            // sentence.
            EXPECT_EQ(boxes.boxes()[0].text.substr(0, std::strlen(kRefused)), kRefused);
        }
    }
}

// A WAVE file that opens with no whole frame gives the jog nothing to move through: the position
// stays at frame 0 in both directions.
TEST_F(WaveFile, AJogOverAFileWithoutFramesLeavesThePositionAtZero)
{
    // The data chunk is present with size 0, so the file opens, unlike one with no channels, which
    // is refused.
    avitest::SaveFile(linux("e.wav"), MakeWave({}, 0));
    CSNDThread wave;
    ASSERT_TRUE(wave.OpenWave(windows("e.wav").c_str()));
    ASSERT_EQ(wave.GetFrameCount(), 0);
    wave.StepForward(32770);
    EXPECT_EQ(wave.GetPosition(), 0);
    wave.StepBackward(32770);
    EXPECT_EQ(wave.GetPosition(), 0);
}

// The shuttle step of every media thread: the speed clamped to -9..9, the sum before the clamp
// returned, delta 0 stopping.
TEST_F(WaveFile, TheShuttleStepClampsTheSpeedAndReturnsTheSum)
{
    struct Case {
        int speed, delta, sum, after;
    };
    // From 8 a delta of 3 returns 11 but leaves the speed at 9; from -9 a delta of -1 returns -10
    // and leaves -9. Delta 0 drops a speed of 5 to 0 and returns 0.
    const Case cases[] = {
        {0, 1, 1, 1}, {8, 3, 11, 9}, {-9, -1, -10, -9}, {5, 0, 0, 0}, {-3, 2, -1, -1},
    };
    for (const Case& c : cases) {
        // Folds both inputs into one number for the failure message: speed 8 with delta 3 reads
        // 803.
        SCOPED_TRACE(c.speed * 100 + c.delta);
        ShuttlingWave wave;
        wave.shuttle(FALSE, c.speed);
        CAVIThread& media = wave;
        EXPECT_EQ(media.ShuttleStep(c.delta), c.sum);
        EXPECT_EQ(media.GetShuttleSpeed(), c.after);
    }
}

// The file is read under the wait cursor, which is still up when a refusal is shown and gone after.
TEST_F(WaveFile, TheWaitCursorShowsWhileTheFileIsRead)
{
    class CursorAtBox : public win32test::ScriptedMessageBoxes {
    public:
        int present(const win32::detail::MessageBoxRequest& request) override
        {
            // Taken before the request is passed on, so it is the cursor at the moment the box
            // comes up.
            cursors.push_back(::GetCursor());
            return ScriptedMessageBoxes::present(request);
        }
        std::vector<HCURSOR> cursors;
    };
    // MFC keeps the wait cursor count in the application object, so one has to exist while the
    // file is opened.
    CWinApp app("wavetest");
    const HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR before = ::SetCursor(arrow);
    Format floatTag;
    floatTag.tag = 3;
    avitest::SaveFile(linux("f.wav"), MakeWave(floatTag, 4800));
    {
        // The inner scope destroys the media object and the box script before the cursor is
        // checked, so nothing they hold can still affect it.
        CursorAtBox boxes;
        CSNDThread wave;
        EXPECT_FALSE(wave.OpenWave(windows("f.wav").c_str()));
        // Comparing the whole vector also proves that exactly one box was shown.
        EXPECT_EQ(boxes.cursors, std::vector<HCURSOR>{::LoadCursorA(nullptr, IDC_WAIT)});
    }
    EXPECT_EQ(::GetCursor(), arrow);
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
    ::SetCursor(before);
}

TEST_F(WaveFile, ChunksBeforeTheDataAreSkippedByTheirSize)
{
    // An odd-sized chunk with its pad byte (as FFmpeg reads it) or without one (as some writers
    // leave it); a chunk that claims more than the file ends the walk.
    const struct {
        const char* what;
        uint32_t size;
        bool pad;
        bool opens;
    } cases[] = {
        {"odd chunk without its pad", 5, false, true},
        {"odd chunk with its pad", 5, true, true},
        {"chunk past the end", 0x7FFFFFF0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes plain = MakeWave({}, 48000);
        // Byte 36 is the end of the 16-byte format chunk, so the LIST chunk goes between the
        // format and the data.
        Bytes b(plain.begin(), plain.begin() + 36);
        avitest::PutId(b, "LIST");
        avitest::Put32(b, c.size);
        b.insert(b.end(), {'I', 'N', 'F', 'O', 'x'});
        if (c.pad)
            b.push_back(0);
        b.insert(b.end(), plain.begin() + 36, plain.end());
        avitest::SaveFile(linux("list.wav"), b);
        win32test::ScriptedMessageBoxes boxes;
        CSNDThread wave;
        EXPECT_EQ(wave.OpenWave(windows("list.wav").c_str()), c.opens);
        if (c.opens) {
            // 36 bytes of headers, 13 of LIST (8 of id and size, 5 of content), the pad if
            // written, and 8 for the data chunk's own id and size: 57 without the pad, 58 with it.
            EXPECT_EQ(wave.GetWaveDataStart(), 36u + 13u + (c.pad ? 1u : 0u) + 8u);
            EXPECT_EQ(wave.GetFrameCount(), 25);
        }
    }
}

// The file's stereo pairs (channels 1 and 2) from its data chunk.
std::vector<int16_t> FilePairs(const Bytes& file, const CSNDThread& wave)
{
    // Steps by the whole block but takes only its first 4 bytes, little-endian, so the file must
    // have at least two channels. A block that would run past the data size is left out.
    std::vector<int16_t> out;
    const size_t block = wave.GetWaveChannels() * 2u;
    for (size_t at = wave.GetWaveDataStart(); at + block <= wave.GetWaveDataStart() + wave.GetWaveDataSize(); at += block) {
        out.push_back(int16_t(file[at] | file[at + 1] << 8));
        out.push_back(int16_t(file[at + 2] | file[at + 3] << 8));
    }
    return out;
}

TEST_F(WaveFile, ComposedFramesCarryTheFilesSamplesAsFfmpegReadsThem)
{
    for (int rate : {48000, 44100, 32000}) {
        SCOPED_TRACE(rate);
        // 1.3 s: the last frame holds what is left, padded to the fewest a frame may carry.
        const std::string made = linux("f" + std::to_string(rate) + ".wav");
        ASSERT_TRUE(avitest::RunCommand("ffmpeg -v error -y -f lavfi -i 'aevalsrc=0.6*sin(440*2*PI*t)|0.4*sin(660*2*PI*t):s=" +
                                        std::to_string(rate) + ":d=1.3' -c:a pcm_s16le '" + made + "'"));
        const Bytes file = avitest::LoadFile(made);
        ASSERT_NE(std::search(file.begin(), file.end(), "LIST", "LIST" + 4), file.end());
        CSNDThread wave;
        ASSERT_TRUE(wave.OpenWave(windows("f" + std::to_string(rate) + ".wav").c_str()));
        ASSERT_EQ(wave.GetFrameCount(), 33);   // 32.5 frames: the half frame counts
        // The expected samples come straight from the file's bytes; the media object supplies only
        // the position, size and channel count.
        const std::vector<int16_t> pairs = FilePairs(file, wave);

        const Bytes blank = dvaudiotest::BlankFrame(true);
        Bytes stream;
        for (LONG f = 0; f < wave.GetFrameCount(); ++f) {
            // Each frame starts from a fresh blank, so nothing composed for the previous one can
            // be left in it.
            Bytes frame = blank;
            ASSERT_TRUE(wave.ReadFrame(f, frame.data()));
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        const std::vector<dvaudiotest::DemuxedStream> got = dvaudiotest::DemuxDvAudio(stream);
        ASSERT_GE(got.size(), 1u);
        EXPECT_EQ(got[0].rate, rate);
        ASSERT_EQ(got[0].packetPairs.size(), 33u);
        // Counts single samples, not pairs, hence the doubling of `count` below. At 48 kHz the
        // last frame starts at 122880 of 124800, so 960 pairs are left and the rest of it must be
        // zeros.
        size_t at = 0;
        for (size_t f = 0; f < 33; ++f) {
            const int count = got[0].packetPairs[f];
            EXPECT_EQ(count, f < 32 ? wave.SamplesPerFrame(int(f), rate) : DvAudioData().minSamples[DvRateIndex(rate)])
                << "frame " << f;
            for (int j = 0; j < count * 2; ++j) {
                int16_t want = at + size_t(j) < pairs.size() ? pairs[at + size_t(j)] : 0;
                if (rate == 32000)   // 12-bit samples in the frame
                    want = CDvAudio::ExpandSample12(CDvAudio::CompressSample12(want));
                // An assertion rather than an expectation: once one sample is off, those after it
                // would probably all fail too.
                ASSERT_EQ(got[0].samples[at + size_t(j)], want) << "frame " << f << " sample " << j;
            }
            at += size_t(count) * 2;
        }
    }
}

TEST_F(WaveFile, SingleFramesFadeAndBackwardShuttleReverses)
{
    Format four;
    four.channels = 4;   // only channels 1 and 2 are composed
    const Bytes file = MakeWave(four, 48000);
    avitest::SaveFile(linux("s.wav"), file);
    ShuttlingWave wave;
    ASSERT_TRUE(wave.OpenWave(windows("s.wav").c_str()));
    const std::vector<int16_t> pairs = FilePairs(file, wave);
    const LONG frame = 3;
    const int count = 1920;
    // Index of the frame's first sample in `pairs`: 3 * 1920 * 2 = 11520. In this four-channel
    // file that is sample 23040, whose value 161280 wraps to 30208.
    const size_t first = size_t(frame) * count * 2;
    struct Case {
        const char* name;
        int state;
        BOOL shuttling;
        int speed;
        bool reversed, faded;
    };
    // The same frame is composed under each state. Backward speeds reverse it; the fade comes with
    // the jog and with speed -2, but not with 3, 1 or -3.
    const Case cases[] = {
        {"playback", 1, FALSE, 0, false, false},
        {"jog", 2, FALSE, 0, false, true},
        {"shuttle x3", 2, TRUE, 3, false, false},
        {"shuttle x1", 1, TRUE, 1, false, false},
        {"shuttle -3", 2, TRUE, -3, true, false},
        {"shuttle -2", 2, TRUE, -2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave.SetPlaybackState(c.state);
        wave.shuttle(c.shuttling, c.speed);
        Bytes out = dvaudiotest::BlankFrame(true);
        // The result is in bytes, 4 to a stereo pair: 7680 for 1920 pairs.
        ASSERT_EQ(wave.PutWaveAudio(frame, out.data()), count * 4);
        std::vector<int16_t> decoded(kDvDecodePairs * 2);
        int rate = 0;
        ASSERT_EQ(wave.DecodeDvAudioTo(out.data(), decoded.data(), &rate), count * 4);
        EXPECT_EQ(rate, 48000);
        for (int j = 0; j < count; ++j) {
            for (int ch = 0; ch < 2; ++ch) {
                // Reversal swaps the order of pairs, not of channels: output pair 0 takes source
                // pair 1919, left still left.
                const int source = c.reversed ? count - 1 - j : j;
                int want = pairs[first + size_t(source) * 2 + size_t(ch)];
                // The ramps follow the output position, so they apply after any reversal. The
                // first rises from 0 at pair 0 through half at pair 50 to 99/100 at pair 99; the
                // last falls from 99/100 at pair 1820 to 0 at pair 1919. Division truncates toward
                // zero.
                if (c.faded && j < 100)
                    want = want * (2 * j) / 200;
                if (c.faded && j >= count - 100)
                    want = want * (count - j - 1) / 100;
                ASSERT_EQ(decoded[size_t(j) * 2 + size_t(ch)], want) << "pair " << j;
            }
        }
    }
    // While the audio is off for a jump the frame is silent.
    wave.SetPlaybackState(1);
    // The last case left a backward shuttle set; clearing it makes this plain playback, so the
    // silence can come only from SetAudioOff.
    wave.shuttle(FALSE, 0);
    wave.SetAudioOff(TRUE);
    Bytes out = dvaudiotest::BlankFrame(true);
    wave.PutWaveAudio(frame, out.data());
    std::vector<int16_t> decoded(kDvDecodePairs * 2);
    int rate = 0;
    wave.DecodeDvAudioTo(out.data(), decoded.data(), &rate);
    EXPECT_TRUE(std::all_of(decoded.begin(), decoded.begin() + count * 2, [](int16_t v) { return v == 0; }));
}

TEST_F(WaveFile, ShowTimeDrawsTheTimecodeOverTheVideo)
{
    // Three seconds make 75 frames, so frame 51 exists; at 25 frames a second it is 2 seconds and
    // 1 frame, the 00:00:02:01 drawn below.
    avitest::SaveFile(linux("t.wav"), MakeWave({}, 48000 * 3));
    CSNDThread wave;
    ASSERT_TRUE(wave.OpenWave(windows("t.wav").c_str()));
    const Bytes blank = dvaudiotest::BlankFrame(true, 40);
    Bytes plain = blank, timed = blank;
    ASSERT_TRUE(wave.ComposeFrame(51, plain.data(), FALSE));
    wave.SetShowTime(TRUE);
    ASSERT_TRUE(wave.ComposeFrame(51, timed.data(), FALSE));
    Bytes drawn = blank;
    CDvAudio::DrawDvText(19, 5, "00:00:02:01", drawn.data());
    // The video is the drawn text's; without the flag the picture stays as it was.
    const dvaudiotest::Luma a = dvaudiotest::DecodeLuma(timed), b = dvaudiotest::DecodeLuma(drawn),
                            p = dvaudiotest::DecodeLuma(plain), o = dvaudiotest::DecodeLuma(blank);
    // Decoded pictures are compared, not frame bytes, because the composed frames also carry audio
    // that the drawn one lacks.
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(p.y, o.y);
    // Makes sure the text is visible in the picture; otherwise the first comparison would also
    // hold if nothing had been drawn.
    EXPECT_NE(a.y, o.y);
}

}  // namespace
