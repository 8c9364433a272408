// Captures into WAVE files over a scripted capture ring of frames FFmpeg made: the data equals
// the samples FFmpeg's DV demuxer takes from the same frames, ffprobe reads the header's rate and
// length, and a sound-activated capture keeps exactly the frames from the first sound to a second
// after the last.
#include "SNDThread.h"

#include "avi_fixture.h"
#include "dvaudio_stub.h"
#include "dvoracle.h"
#include "media_board_stub.h"
#include "testroot.h"

#include <kvtx32.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

using dvaudiotest::Bytes;
namespace fs = std::filesystem;

class WaveCaptureJob : public CSNDThread {
public:
    void run(const std::string& name, bool soundActivated, LONG limit = 0x7FFFFFFF)
    {
        m_strFileName = name.c_str();
        m_bSoundActivated = soundActivated;
        m_nMode = modeCapture;
        m_nCaptureLimit = limit;
        CaptureJob();
        m_nMode = modeNone;
    }
    LONG taken() const { return m_nFramesTaken; }
    // The data size the capture believes it wrote.
    void pretendWritten(DWORD bytes) { m_dwWaveDataSize = bytes; }
};

class WaveCapture : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        InitializeCriticalSection(&MediaStopLock);
        enginetest::ResetBoardCalls();
        fs::create_directories(root.driveC());
    }
    void TearDown() override
    {
        enginetest::ResetBoardCalls();
        DeleteCriticalSection(&MediaStopLock);
    }
    std::string linux(const std::string& name) const { return root.driveC() + "/" + name; }

    // The ring holds the frames; the owner stops the job once the board has given them all.
    // `turn` sees every reader position the job asks about.
    void ring(const Bytes& frames, size_t frameBytes, WaveCaptureJob& job, std::function<void(DWORD)> turn = nullptr)
    {
        const DWORD total = DWORD(frames.size() / frameBytes);
        const BYTE* base = frames.data();
        enginetest::SetCaptureRing(
            [=, &job](DWORD position) {
                if (turn)
                    turn(position);
                if (position >= total)
                    job.RequestAbort();
                return std::min(total, position + 3);
            },
            [=](DWORD k) { return const_cast<BYTE*>(base + size_t(k) * frameBytes); });
    }
    std::string probe(const std::string& path, const std::string& entry) const
    {
        std::string out;
        avitest::RunCommand("ffprobe -v error -show_entries stream=" + entry + " -of default=nw=1:nk=1 '" + path + "'", &out);
        return out.substr(0, out.find('\n'));
    }
};

// The data chunk of a captured file as samples; the header's fields checked on the way.
std::vector<int16_t> WaveData(const Bytes& file, uint32_t rate)
{
    EXPECT_GE(file.size(), 44u);
    if (file.size() < 44)
        return {};
    const uint32_t size = avitest::Get32(file, 40);
    EXPECT_EQ(file.size(), 44u + size);
    EXPECT_EQ(avitest::Get32(file, 4), size + 36);
    EXPECT_EQ(avitest::Get32(file, 24), rate);
    EXPECT_EQ(avitest::Get32(file, 28), rate * 4);
    std::vector<int16_t> out((file.size() - 44) / 2);
    std::memcpy(out.data(), file.data() + 44, out.size() * 2);
    return out;
}

TEST_F(WaveCapture, TheFileHoldsTheFramesSamples)
{
    struct Case {
        bool pal;
        int rate;
    };
    for (const Case& c : {Case{true, 48000}, Case{true, 32000}, Case{false, 48000}, Case{true, 44100}}) {
        SCOPED_TRACE(::testing::Message() << (c.pal ? "PAL " : "NTSC ") << c.rate);
        dvaudiotest::UseBoard(c.pal);
        const size_t frameBytes = c.pal ? 144000 : 120000;
        const Bytes frames = dvaudiotest::FfmpegMakeDv(root.path(), c.pal,
                                                       "sine=frequency=700:sample_rate=" + std::to_string(c.rate), 2.3);
        const size_t count = frames.size() / frameBytes;
        const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(frames);
        ASSERT_EQ(want.size(), 1u);

        WaveCaptureJob job;
        ring(frames, frameBytes, job);
        // -1: no limit, as a new media object has it.
        job.run("C:\\tone.wav", false, -1);
        EXPECT_EQ(job.taken(), LONG(count));
        const Bytes file = avitest::LoadFile(linux("tone.wav"));
        EXPECT_TRUE(WaveData(file, uint32_t(c.rate)) == want[0].samples) << file.size();
        EXPECT_EQ(probe(linux("tone.wav"), "sample_rate"), std::to_string(c.rate));
        EXPECT_EQ(probe(linux("tone.wav"), "duration_ts"), std::to_string(want[0].samples.size() / 2));
        // Reopened, it is as long as the capture.
        EXPECT_TRUE(job.OpenWave("C:\\tone.wav"));
        EXPECT_EQ(job.GetFrameCount(), LONG(count));
        job.OpenWave("");
    }
}

TEST_F(WaveCapture, TheLimitKeepsTheSoundOfTheFramesItCounts)
{
    dvaudiotest::UseBoard(true);
    const Bytes frames = dvaudiotest::FfmpegMakeDv(root.path(), true, "sine=frequency=500:sample_rate=48000", 3.0);
    const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(frames);
    ASSERT_EQ(want.size(), 1u);
    struct Case {
        LONG limit;
    };
    // Two whole seconds, and a limit inside the third second whose sound is still written.
    for (LONG limit : {50, 60}) {
        SCOPED_TRACE(limit);
        WaveCaptureJob job;
        ring(frames, 144000, job);
        job.run("C:\\limit.wav", false, limit);
        EXPECT_EQ(job.GetFrameCount(), limit);
        const std::vector<int16_t> data = WaveData(avitest::LoadFile(linux("limit.wav")), 48000);
        EXPECT_EQ(data.size() * 2, size_t(limit) * 1920 * 4);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), want[0].samples.begin()));
    }
}

TEST_F(WaveCapture, SoundActivationKeepsFromTheFirstSoundToASecondAfterTheLast)
{
    dvaudiotest::UseBoard(true);
    // Two seconds of silence, a second of tone, two seconds of silence.
    const Bytes frames = dvaudiotest::FfmpegMakeDv(
        root.path(), true, "\"aevalsrc=exprs='if(between(t,2,3),0.5*sin(2*PI*700*t),0)':s=48000\"", 5.0);
    const Bytes silence = dvaudiotest::FfmpegMakeDv(root.path(), true, "\"aevalsrc=exprs=0:s=48000\"", 2.0);
    const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(frames);
    ASSERT_EQ(want.size(), 1u);
    const size_t count = frames.size() / 144000;
    ASSERT_EQ(count, 125u);
    auto loud = [&](size_t f) {
        const auto first = want[0].samples.begin() + long(f) * 1920 * 2;
        return std::any_of(first, first + 1920 * 2, [](int16_t v) { return v >= 32 || v <= -32; });
    };
    size_t firstSound = 0, lastSound = 0;
    while (!loud(firstSound))
        ++firstSound;
    for (size_t f = 0; f < count; ++f)
        if (loud(f))
            lastSound = f;
    ASSERT_NEAR(double(firstSound), 50, 1);
    ASSERT_NEAR(double(lastSound), 74, 1);
    const size_t kept = lastSound + 25 - firstSound + 1;

    struct Case {
        const char* name;
        const Bytes* tape;
        DWORD input;
        bool playing;
        size_t frames;
    };
    const Case cases[] = {
        {"analog input", &frames, 0, false, kept},
        {"DV input, deck plays", &frames, 16, true, kept},
        {"third DV input, deck stopped", &frames, 18, false, 0},
        {"silence only", &silence, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enginetest::ResetBoardCalls();
        enginetest::SetInputChannel(c.input);
        BYTE* mirror = dvaudiotest::StatusMirror();
        std::memset(mirror, 0, 1024);
        if (c.playing) {
            mirror[606] = 0x40;
            mirror[590] = 7;
            mirror[584] = 0x20;   // track 16
        }
        win32test::ScriptedMessageBoxes boxes;
        WaveCaptureJob job;
        // The status while waiting for sound, and once recording; the frame shown counts the
        // frames kept.
        std::string waiting, recording;
        LONG shown = -1;
        ring(*c.tape, 144000, job, [&](DWORD position) {
            job.UpdateStatusText();
            if (position == 10)
                waiting = static_cast<LPCTSTR>(job.GetStatusText());
            if (position == DWORD(firstSound + 5)) {
                recording = static_cast<LPCTSTR>(job.GetStatusText());
                shown = job.GetDisplayFrame();
            }
        });
        job.run("C:\\voice.wav", true);
        EXPECT_EQ(waiting, "REC PAUSE");
        if (c.frames != 0 && c.tape == &frames) {
            EXPECT_EQ(recording, "REC");
            EXPECT_EQ(shown, 5);
        }
        EXPECT_EQ(job.GetFrameCount(), LONG(c.frames));
        if (c.frames == 0) {
            EXPECT_FALSE(fs::exists(linux("voice.wav")));
            continue;
        }
        const std::vector<int16_t> data = WaveData(avitest::LoadFile(linux("voice.wav")), 48000);
        ASSERT_EQ(data.size(), c.frames * 1920 * 2);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), want[0].samples.begin() + long(firstSound) * 1920 * 2));
        fs::remove(linux("voice.wav"));
    }
    enginetest::SetInputChannel(0);
}

TEST_F(WaveCapture, TheFourGigabyteLimitStopsTheCaptureWithAFinishedFile)
{
    dvaudiotest::UseBoard(true);
    const Bytes frames = dvaudiotest::FfmpegMakeDv(root.path(), true, "sine=frequency=500:sample_rate=48000", 3.0);
    const std::vector<dvaudiotest::DemuxedStream> want = dvaudiotest::DemuxDvAudio(frames);
    ASSERT_EQ(want.size(), 1u);
    WaveCaptureJob job;
    // After the first second went to the file, the next one would pass 4 GB.
    ring(frames, 144000, job, [&](DWORD position) {
        if (position == 30)
            job.pretendWritten(0xFFFFFFFFu - 100000);
    });
    job.run("C:\\full.wav", false);
    const Bytes file = avitest::LoadFile(linux("full.wav"));
    // The second that would pass the limit ends the capture (its last frame is not taken); the
    // file keeps whole pairs with a header that matches it (WaveData), the first second intact.
    EXPECT_EQ(job.taken(), 49);
    const std::vector<int16_t> data = WaveData(file, 48000);
    ASSERT_GE(data.size(), 25u * 1920 * 2);
    EXPECT_EQ(data.size() % 2, 0u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 25 * 1920 * 2, want[0].samples.begin()));
    CSNDThread wave;
    EXPECT_TRUE(wave.OpenWave("C:\\full.wav"));
}

TEST_F(WaveCapture, ABusyBoardLeavesNoFile)
{
    dvaudiotest::UseBoard(true);
    enginetest::SetBeginCaptureResult(FALSE);
    win32test::ScriptedMessageBoxes boxes;
    WaveCaptureJob job;
    job.run("C:\\busy.wav", false);
    EXPECT_FALSE(fs::exists(linux("busy.wav")));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "他のアプリケーションでハードウェアが使用されています。");
}

// A board that captures for another program already: the file there stays, nothing is stopped.
TEST_F(WaveCapture, ABoardCapturingForAnotherProgramLeavesTheTargetAsItWas)
{
    dvaudiotest::UseBoard(true);
    std::ofstream(linux("theirs.wav"), std::ios::binary) << "RIFF of another capture";
    enginetest::SetDriverState(KVT_STATE_CAPTURING);
    win32test::ScriptedMessageBoxes boxes;
    WaveCaptureJob job;
    job.run("C:\\theirs.wav", false);
    std::ifstream in(linux("theirs.wav"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "RIFF of another capture");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "他のアプリケーションでハードウェアが使用されています。");
    const std::vector<std::string> calls = enginetest::BoardCalls();
    for (const char* call : {"KvtBeginCapture", "KvtStartCapture", "KvtStopCapture"})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 0) << call;
}

}  // namespace
