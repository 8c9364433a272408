// The free capture job end to end: the library over the test's board. With the generated tape
// playing on DV1, every frame of the capture file is the frame the deck sent for the position its
// timecode names, in tape order, and the audio chunks hold the tape's tone and what FFmpeg takes
// from the captured frames. From the analog inputs at 32 kHz in 12 bits, the capture file and its
// companion WAVE hold the two stereo pairs FFmpeg finds in the captured frames.
#include "AVIThread.h"
#include "DvAudio.h"

#include "avi_fixture.h"
#include "avworldtest.h"
#include "media_world_test.h"

#include <dvworld/dvaudio.h>
#include <dvworld/dvdevice.h>
#include <dvworld/tape.h>
#include <dvworld/timecode.h>
#include <softcodec/dvframe.h>
#include <win32test/clock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

class FreeCapture : public CAVIThread {
public:
    void run(const char* name)
    {
        m_strFileName = name;
        CaptureJob();
    }
    BOOL tooSlow() const { return m_bDiskTooSlow; }
};

std::vector<int16_t> Samples(const std::string& pcm)
{
    std::vector<int16_t> out(pcm.size() / 2);
    std::memcpy(out.data(), pcm.data(), out.size() * 2);
    return out;
}

std::string Ffmpeg(const std::string& arguments)
{
    std::string out;
    EXPECT_TRUE(avitest::RunCommand("ffmpeg -v error " + arguments, &out)) << arguments;
    return out;
}

class CaptureOnBoard : public avtest::AvWorldTest {
protected:
    CaptureOnBoard() { ownedClock = true; }
    void SetUp() override { InitializeCriticalSection(&MediaStopLock); }
    void TearDown() override
    {
        AvWorldTest::TearDown();
        DeleteCriticalSection(&MediaStopLock);
    }

    void OpenBoard(bool pal)
    {
        OpenWorld(pal);
        std::filesystem::create_directories(root.driveC());
        ResetDvAudioData();
        ReadDvAudioAdjustments();
    }

    // Captures `frames` frames into C:\<name>; the number written. The job runs on a thread of
    // its own, and the board moves only while the writer is close behind it (or the capture is
    // not running): a loaded machine may hold the writer up for longer than the ring's slack.
    LONG Capture(const std::string& name, LONG frames, FreeCapture& job)
    {
        job.SetCaptureLimit(frames);
        const std::string file = "C:\\" + name;
        {
            mediatest::OwnedPacer pacer(
                [&] {
                    if (job.GetState() != CAVIThread::stateCapturing)
                        return true;
                    const DWORD lag = KvtGetCapturedFrame() - Word(0xC004);
                    return lag <= 4 || lag >= 0x80000000u;
                },
                [this](bool still) { ticker->StandStill(still); });
            win32test::ClockThread worker([&] { job.run(file.c_str()); });
            worker.join();
        }
        EXPECT_FALSE(job.tooSlow());
        if (!job.OpenAvi(file.c_str(), FALSE))
            return 0;
        const LONG count = job.GetFrameCount();
        EXPECT_EQ(count, frames);
        return count;
    }
    std::string Path(const std::string& name) const { return root.driveC() + "/" + name; }

    // FFmpeg's view of a capture file: the frames ffprobe counts, and those its DV decoder makes
    // pictures of (the stream's own four-character code is not one FFmpeg knows).
    long ProbedFrames(const std::string& name)
    {
        std::string out;
        if (!avitest::RunCommand("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                 "stream=nb_read_packets -of csv=p=0 '" +
                                     Path(name) + "'",
                                 &out))
            return -1;
        return std::stol(out);
    }
    long DecodedFrames(const std::string& name)
    {
        std::istringstream crc(Ffmpeg("-xerror -c:v dvvideo -i '" + Path(name) + "' -map 0:v -f framecrc -"));
        long frames = 0;
        for (std::string line; std::getline(crc, line);)
            frames += line.rfind("0, ", 0) == 0;
        return frames;
    }
    // The PCM of the captured frames as FFmpeg's DV demuxer takes it out of them.
    std::string FramesPcm(const std::string& name, int stream = 0)
    {
        return Ffmpeg("-i '" + Path(name) + "' -map 0:v -c copy -f rawvideo - | ffmpeg -v error -f dv -i - -map 0:a:" +
                      std::to_string(stream) + " -f s16le -");
    }
};

class DeckCapture : public CaptureOnBoard, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(DeckCapture, EveryFrameIsTheDecksFrameOfItsTimecodeWithTheTapesTone)
{
    const bool pal = std::get<0>(GetParam());
    const int rate = std::get<1>(GetParam());
    // The tape starts a second before a full minute, so that NTSC counts past the two frame
    // numbers dropped there.
    const dvworld::Timecode start{.hours = 0, .minutes = 0, .seconds = 59, .frames = 0, .dropFrame = !pal};
    worldSettings.dv[0].audioRate = rate;
    worldSettings.dv[0].start = start;
    OpenBoard(pal);
    dvworld::GeneratedTapeSettings settings;
    settings.standard = standard;
    settings.dropFrame = !pal;
    settings.start = start;
    settings.audioRate = rate;
    tape = dvworld::MakeGeneratedTape(settings);
    ASSERT_TRUE(KvtSetInputChannel(16));

    const int fps = pal ? 25 : 30;
    const size_t frameBytes = dvworld::FrameBytes(standard);
    const std::string name = pal ? "tape_pal.avi" : "tape_ntsc.avi";
    FreeCapture job;
    const LONG count = Capture(name, 2 * fps + 7, job);
    ASSERT_GT(count, 0);

    std::vector<BYTE> frame(frameBytes);
    const int64_t base = dvworld::FrameOfTimecode(start, standard);
    int64_t first = -1;
    bool dropped = false;
    for (LONG k = 0; k < count; ++k) {
        ASSERT_TRUE(job.ReadFrameRaw(k, frame.data()));
        const std::optional<dvworld::Timecode> tc = softcodec::dv::ReadTimecode(frame.data(), standard);
        ASSERT_TRUE(tc);
        EXPECT_EQ(tc->dropFrame, !pal);
        dropped |= tc->minutes == 1 && tc->seconds == 0 && tc->frames == 2 && !pal;
        const int64_t position = dvworld::FrameOfTimecode(*tc, standard) - base;
        if (k == 0)
            first = position;
        ASSERT_EQ(position, first + k) << "frame " << k;
        // The deck sends the tape's frame with the absolute track numbers of its position in the
        // subcode IDs.
        std::vector<uint8_t> sent = TapeFrame(position);
        dvworld::WriteTrackNumbers(sent.data(), standard, dvworld::TrackOfFrame(position, dvworld::DvFormat::Sp, standard));
        ASSERT_TRUE(std::equal(frame.begin(), frame.end(), sent.begin())) << "frame " << k;
    }
    if (!pal && first < fps && first + count > fps) {
        EXPECT_TRUE(dropped) << "the capture crossed the minute at frame " << fps - first;
    }
    EXPECT_EQ(job.GetSourceAudioRate(), UINT(rate));
    EXPECT_EQ(job.GetAudioChunkCount(), (count + fps - 1) / fps);
    job.OpenAvi("", FALSE);

    EXPECT_EQ(ProbedFrames(name), count);
    EXPECT_EQ(DecodedFrames(name), count);
    const std::vector<int16_t> pcm = Samples(Ffmpeg("-i '" + Path(name) + "' -map 0:a -f s16le -"));
    ASSERT_FALSE(pcm.empty());
    EXPECT_TRUE(Samples(FramesPcm(name)) == pcm);
    // The tone from the first frame's sample on, as the tape counts its samples.
    const int64_t tone = dvworld::SamplesBeforeFrame(standard, rate, first);
    EXPECT_EQ(int64_t(pcm.size() / 2), dvworld::SamplesBeforeFrame(standard, rate, first + count) - tone);
    size_t wrong = 0;
    for (size_t i = 0; i < pcm.size(); ++i)
        wrong += pcm[i] != dvworld::ToneSample(int(i % 2), tone + int64_t(i / 2), rate);
    EXPECT_EQ(wrong, 0u) << "of " << pcm.size() << " samples";
}

INSTANTIATE_TEST_SUITE_P(Standards, DeckCapture, ::testing::Combine(::testing::Bool(), ::testing::Values(48000, 32000)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                             return std::string(std::get<0>(info.param) ? "PAL" : "NTSC") + std::to_string(std::get<1>(info.param));
                         });

TEST_F(CaptureOnBoard, AnalogTwelveBitAudioGoesToTheFileAndItsSecondPairToTheCompanionWave)
{
    OpenBoard(true);
    ASSERT_TRUE(KvtSetInputChannel(0));
    ASSERT_EQ(KvtSetSamplingParams(32000, 12), 1u);
    FreeCapture job;
    job.SetCaptureWave(TRUE);
    const LONG count = Capture("analog.avi", 2 * 25 + 7, job);
    ASSERT_GT(count, 0);
    EXPECT_EQ(job.GetSourceAudioRate(), 32000u);
    job.OpenAvi("", FALSE);

    EXPECT_EQ(ProbedFrames("analog.avi"), count);
    EXPECT_EQ(DecodedFrames("analog.avi"), count);
    const std::vector<int16_t> avi = Samples(Ffmpeg("-i '" + Path("analog.avi") + "' -map 0:a -f s16le -"));
    const std::vector<int16_t> wave = Samples(Ffmpeg("-i '" + Path("analog.wav") + "' -f s16le -"));
    ASSERT_EQ(avi.size(), size_t(count) * 1280 * 2);
    EXPECT_TRUE(avi == Samples(FramesPcm("analog.avi", 0)));
    EXPECT_TRUE(wave == Samples(FramesPcm("analog.avi", 1)));
    EXPECT_EQ(wave.size(), avi.size());
    const avitest::Bytes head = avitest::LoadFile(Path("analog.wav"));
    ASSERT_GE(head.size(), 44u);
    EXPECT_EQ(avitest::Get32(head, 24), 32000u);
    EXPECT_EQ(avitest::Get32(head, 40), head.size() - 44);

    // The first pair is the analog source's tone through the 12-bit code, from some sample of
    // its 800-sample period on, once the board has ended the muting of the rate change: whole
    // frames of silence before.
    auto twelve = [](int channel, int64_t index) {
        return dvworld::ExpandSample12(dvworld::CompressSample12(dvworld::ToneSample(channel, index, 32000)));
    };
    const size_t sound = size_t(std::find_if(avi.begin(), avi.end(), [](int16_t v) { return v != 0; }) - avi.begin());
    ASSERT_LT(sound, avi.size() / 2) << "the capture is mostly silent";
    const size_t from = sound / (2 * 1280) * (2 * 1280);
    int64_t offset = -1;
    for (int64_t o = 0; o < 800 && offset < 0; ++o) {
        bool match = true;
        for (size_t i = 0; i < 64 && match; ++i)
            match = avi[from + i] == twelve(int(i % 2), o + int64_t(i / 2));
        if (match)
            offset = o;
    }
    ASSERT_GE(offset, 0) << "the file does not hold the source's tone";
    size_t wrong = 0;
    for (size_t i = from; i < avi.size(); ++i)
        wrong += avi[i] != twelve(int(i % 2), offset + int64_t((i - from) / 2));
    EXPECT_EQ(wrong, 0u) << "of " << avi.size() << " samples";
}

}  // namespace
