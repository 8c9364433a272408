// The deck on DV1 under the media thread: commands and their waits against the simulated deck,
// the track number a frame carries (the world's writer as the oracle), recording a clip to tape
// (FFmpeg reads the tape's recording file), and batches captured under deck control from the
// generated tape (FFmpeg reads the capture file).
#include "media_world_test.h"

#include "SNDThread.h"

#include <dvworld/dvdevice.h>
#include <dvworld/tape.h>
#include <softcodec/dvframe.h>

#include <algorithm>
#include <cmath>

namespace {

using dvworld::Transport;
using mediatest::Bytes;
using mediatest::MediaWorldTest;

TEST(DeckTrackNumber, ReadsWhatTheDeckWritesIntoTheIdBytes)
{
    for (const bool pal : {true, false}) {
        const dvworld::Standard standard = pal ? dvworld::Standard::Pal : dvworld::Standard::Ntsc;
        for (const uint32_t track : {0u, 1u, 12u, 0x1234u, 0x5A5A5Au, 0x7FFFFEu}) {
            SCOPED_TRACE(testing::Message() << pal << " " << track);
            Bytes frame(pal ? 144000 : 120000, 0xA5);
            dvworld::WriteTrackNumbers(frame.data(), standard, track);
            EXPECT_EQ(CAVIThread::ReadTrackNumber(frame.data()), track);
            EXPECT_EQ(CAVIThread::ReadTrackNumber(frame.data()), dvworld::ReadTrackNumber(frame.data()));
        }
    }
}

class DeckOnBoard : public MediaWorldTest
{
protected:
    DeckOnBoard() { ownedClock = true; }
    void StartDeck(bool pal, Transport transport = Transport::Stop)
    {
        worldSettings.dv[0].deck.transport = transport;
        worldSettings.dv[0].name = "master";
        Configure(worldSettings.dv[0]);
        Start(pal);
        ASSERT_TRUE(KvtSetInputChannel(16));
        ASSERT_EQ(KvtIsConnectedDV(), 1u);
    }
    virtual void Configure(dvworld::DvPortSettings&) {}
    Transport DeckTransport() const { return world->Device(1)->Status().transport; }
};

TEST_F(DeckOnBoard, CommandWaitsEndOnTheStatusTheirJobKeepsOrTheirDeadline)
{
    StartDeck(true);
    media->SetState(CAVIThread::stateCapturing);
    // A moving code: done once the tape moved; a standing one: once it stood half a second.
    EXPECT_TRUE(media->DeckCommandWait(135, 7, TRUE));
    EXPECT_EQ(DeckTransport(), Transport::Play);
    EXPECT_TRUE(media->DeckCommandWait(138, 10, TRUE));
    EXPECT_EQ(DeckTransport(), Transport::Pause);
    // A status that never comes: the 20 s deadline.
    const DWORD start = timeGetTime();
    EXPECT_FALSE(media->DeckCommandWait(138, 22, TRUE));
    EXPECT_GE(timeGetTime() - start, 20000u);

    // The job leaving its state cuts a wait short, whichever state it ran in.
    for (const int state : {int(CAVIThread::stateCapturing), int(CAVIThread::statePlaying)}) {
        SCOPED_TRACE(state);
        media->SetState(state);
        win32test::ClockThread stopper([&] {
            Sleep(2000);
            media->SetState(CAVIThread::stateStopped);
        });
        const DWORD began = timeGetTime();
        EXPECT_FALSE(media->DeckCommandWait(138, 22, TRUE));
        EXPECT_LT(timeGetTime() - began, 20000u);
    }
    // A wait of the playback job (state 2) runs to its status; the stop of a stopped job too.
    media->SetState(CAVIThread::statePlaying);
    EXPECT_TRUE(media->DeckCommandWait(135, 7, TRUE));
    media->SetState(CAVIThread::stateStopped);
    EXPECT_TRUE(media->DeckCommandWait(130, 2, TRUE, TRUE));
    EXPECT_EQ(DeckTransport(), Transport::Stop);
}

TEST_F(DeckOnBoard, ACueToIn100AimsAtTheTapesStart)
{
    StartDeck(true, Transport::Play);
    media->SetState(CAVIThread::stateCapturing);
    ASSERT_TRUE(PumpUntil([&] { return world->Device(1)->Status().track.value_or(0) > 12 * 600; }, 120000));
    ASSERT_TRUE(media->CueToFrame(100));
    const LONG at = media->GetFrameTimecode(NULL);
    EXPECT_TRUE(at >= 0 && at < 25 + 25 / 3) << at;
}

// ---- recording to tape ------------------------------------------------------------------------

class DeckRecordToTape : public DeckOnBoard, public testing::WithParamInterface<bool>
{
};

TEST_P(DeckRecordToTape, PutsTheClipOnTheTapeFrameForFrameAndSampleForSample)
{
    {
        const bool pal = GetParam();
        StartDeck(pal, Transport::Play);
        const mediatest::Clip clip = mediatest::MakeFfmpegClip(root.driveC(), "onto", pal, 50);
        ASSERT_EQ(clip.frames.size(), 50u);
        ASSERT_TRUE(media->OpenAvi(clip.windowsPath.c_str(), TRUE));
        media->SetRecordToTape(TRUE);
        ASSERT_TRUE(media->StartJob(CAVIThread::modePlayback, clip.windowsPath.c_str(), 0, window.hwnd));
        ASSERT_TRUE(WaitJobEnd());
        EXPECT_FALSE(media->GetRecordToTape());
        EXPECT_TRUE(BoxTexts().empty());
        // The job ends with the clip's last frame on output; the deck records it as it goes out
        // and pauses itself at the end of the synchronised recording.
        ASSERT_TRUE(PumpUntil([&] { return DeckTransport() != Transport::Record; }, 60000));

        // FFmpeg reads what the deck recorded: the frames from the first recorded one.
        const std::filesystem::path recording = dvworld::TapesFolder(root.path()) / "master.dv";
        ASSERT_TRUE(std::filesystem::exists(recording));
        const Bytes tape = mediatest::ReadFileBytes(recording);
        const size_t frameBytes = pal ? 144000 : 120000;
        size_t first = 0;
        while (first + frameBytes <= tape.size() &&
               std::all_of(tape.begin() + long(first), tape.begin() + long(first + 80), [](uint8_t b) { return b == 0; }))
            first += frameBytes;
        ASSERT_LT(first, tape.size()) << "nothing was recorded";
        const std::string cut = root.driveC() + "/recorded.dv";
        {
            std::ofstream out(cut, std::ios::binary);
            out.write(reinterpret_cast<const char*>(tape.data() + first), long(tape.size() - first));
        }
        const std::string ff = "ffmpeg -hide_banner -loglevel error -y -f dv -i " + cut;
        ASSERT_TRUE(mediatest::Run(ff + " -map 0:v -c copy -f rawvideo " + cut + ".video"));
        ASSERT_TRUE(mediatest::Run(ff + " -map 0:a -f s16le " + cut + ".pcm"));
        const Bytes video = mediatest::ReadFileBytes(cut + ".video");
        const Bytes pcmBytes = mediatest::ReadFileBytes(cut + ".pcm");
        std::vector<uint32_t> recorded;
        for (size_t at = 0; at + frameBytes <= video.size(); at += frameBytes)
            recorded.push_back(dvworld::VideoChecksum(video.data() + at, standard));
        const std::vector<uint32_t> sums = ClipSums(clip);
        const auto at = std::search(recorded.begin(), recorded.end(), sums.begin(), sums.end());
        if (at == recorded.end()) {
            std::string t;
            for (uint32_t r : recorded) {
                auto it = std::find(sums.begin(), sums.end(), r);
                t += std::to_string(it == sums.end() ? -1 : int(it - sums.begin())) + " ";
            }
            FAIL() << "the clip is not on the tape frame for frame: " << t << " (file frames from " << first / frameBytes << ")";
        }
        EXPECT_EQ(at, recorded.begin()) << "a frame before the clip went to tape";
        EXPECT_EQ(recorded.size(), sums.size()) << "frames after the clip went to tape";
        // The audio of the recorded clip: FFmpeg's samples from the clip's first frame on.
        const size_t before = size_t(at - recorded.begin());
        std::vector<int16_t> pcm(pcmBytes.size() / 2);
        std::memcpy(pcm.data(), pcmBytes.data(), pcm.size() * 2);
        const size_t perFrame = pal ? 1920 : 1601;  // FFmpeg's pairs a frame, near enough to find the start
        size_t offset = std::string::npos;
        for (size_t o = before * perFrame > 3000 ? before * perFrame - 3000 : 0;
             o < before * perFrame + 3000 && o + clip.pcm.size() / 2 <= pcm.size() / 2; ++o)
            if (std::equal(clip.pcm.begin(), clip.pcm.begin() + 64, pcm.begin() + long(o * 2))) {
                offset = o;
                break;
            }
        ASSERT_NE(offset, std::string::npos) << "the clip's audio is not on the tape";
        EXPECT_TRUE(std::equal(clip.pcm.begin(), clip.pcm.end(), pcm.begin() + long(offset * 2)))
            << "the recorded audio differs from the clip's PCM";
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, DeckRecordToTape, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Pal" : "Ntsc"; });


// ---- capture under deck control ---------------------------------------------------------------

struct BatchCase
{
    const char* name;
    bool pal;
    bool timecode;  // adjustment 9: positions from the timecode packs, else the track numbers
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class DeckCapture : public DeckOnBoard, public testing::WithParamInterface<BatchCase>
{
protected:
    void Configure(dvworld::DvPortSettings& dv) override
    {
        dv.length = dvworld::Timecode{0, 20, 0, 0, !GetParam().pal};  // the tape ends at 20 minutes
    }
    void SetUp() override
    {
        MediaWorldTest::SetUp();
        if (!GetParam().timecode)
            drivertest::WriteSetting("TimeCode", "0");
        StartDeck(GetParam().pal);
        dvworld::GeneratedTapeSettings programme;
        programme.standard = standard;
        programme.dropFrame = !GetParam().pal;
        programme.frames = dvworld::LengthInFrames(worldSettings.dv[0].length, standard, programme.dropFrame);
        tape = dvworld::MakeGeneratedTape(programme);
    }

    // The capture file as FFmpeg reads it: its DV frames and its PCM.
    void ReadCapture(const std::string& avi, std::vector<Bytes>& frames, std::vector<int16_t>& pcm)
    {
        const std::string ff = "ffmpeg -hide_banner -loglevel error -y -i " + avi;
        ASSERT_TRUE(mediatest::Run(ff + " -map 0:v -c copy -f rawvideo " + avi + ".dv"));
        ASSERT_TRUE(mediatest::Run(ff + " -map 0:a -f s16le " + avi + ".pcm"));
        const Bytes raw = mediatest::ReadFileBytes(avi + ".dv");
        const size_t bytes = dvworld::FrameBytes(standard);
        for (size_t at = 0; at + bytes <= raw.size(); at += bytes)
            frames.emplace_back(raw.begin() + long(at), raw.begin() + long(at + bytes));
        const Bytes p = mediatest::ReadFileBytes(avi + ".pcm");
        pcm.resize(p.size() / 2);
        std::memcpy(pcm.data(), p.data(), pcm.size() * 2);
    }

    static std::optional<dvworld::Timecode> FrameTimecode(const Bytes& frame)
    {
        dvworld::MonitorEntry e;
        std::memcpy(e.timecodePack.data(), frame.data() + 86, 5);
        return e.timecode();
    }
};

TEST_P(DeckCapture, EntriesGoIntoOneFileFromInToOutAndAnInPastTheTapesEndIsReported)
{
    const bool pal = GetParam().pal;
    const LONG second = pal ? 25 : 30;
    // IN near the start, far away (a wind), on a minute boundary (drop-frame: 00:01:00;02 is
    // frame 1800), past the tape's end, then one more.
    const std::vector<LONG> in = {10 * second, pal ? 12 * 60 * 25 : 12 * 1798 + 2, 1800, 30 * 60 * second, 5 * second};
    const std::vector<LONG> out = {in[0] + 11, in[1] + 20, in[2] + 14, in[3] + 10, in[4] + 7};
    media->SetBatchLists(in, out);
    media->SetState(CAVIThread::stateStopped);
    // Board time moves while the board is not capturing or the job is close behind it: a loaded
    // machine may hold the writer up for longer than the ring's slack, as no real deck would.
    PaceBy([this] {
        if (KvtGetDriverState() != KVT_STATE_CAPTURING)
            return true;
        const DWORD lag = KvtGetCapturedFrame() - Word(0xC004);
        return lag <= 4 || lag >= 0x80000000u;
    });
    const std::string avi = root.driveC() + "/batch.avi";
    ASSERT_TRUE(media->StartJob(CAVIThread::modeDeckCapture, "C:\\batch.avi", 0, window.hwnd));
    ASSERT_TRUE(WaitJobEnd(1200000));
    ASSERT_TRUE(PumpUntil([&] { return !window.Values(ID_MEDIA_CAPTURE_DONE).empty(); }, 5000));
    const std::vector<std::string> texts = BoxTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("キャプチャー開始のＩＮフレームが見つかりません。")), 1)
        << "the entry past the tape's end, and only that one: " << testing::PrintToString(texts);
    EXPECT_EQ(DeckTransport(), Transport::Stop) << "the deck stops after the batch";

    std::vector<Bytes> frames;
    std::vector<int16_t> pcm;
    ReadCapture(avi, frames, pcm);
    std::vector<LONG> expected;
    for (size_t i = 0; i < in.size(); ++i)
        if (i != 3)
            for (LONG p = in[i]; p <= out[i]; ++p)
                expected.push_back(p);
    ASSERT_EQ(frames.size(), expected.size()) << "OUT - IN + 1 frames of each entry";
    FILE* probe = popen(("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets "
                         "-of csv=p=0 " + avi).c_str(), "r");
    ASSERT_NE(probe, nullptr);
    char counted[32] = {};
    ASSERT_NE(fgets(counted, sizeof counted, probe), nullptr);
    pclose(probe);
    EXPECT_EQ(std::atoi(counted), int(expected.size())) << "ffprobe's count";
    for (size_t j = 0; j < frames.size(); ++j) {
        SCOPED_TRACE(expected[j]);
        EXPECT_EQ(dvworld::VideoChecksum(frames[j].data(), standard), Checksum(expected[j]));
        const std::optional<dvworld::Timecode> tc = FrameTimecode(frames[j]);
        ASSERT_TRUE(tc.has_value());
        EXPECT_EQ(dvworld::FormatTimecode(*tc), dvworld::FormatTimecode(*tape->TimecodeAt(expected[j])));
    }
    // The tone: 1 kHz on the left (two zero crossings a millisecond) at the tape's level, for
    // every frame of the file.
    const size_t pairs = pcm.size() / 2;
    EXPECT_NEAR(double(pairs), frames.size() * 48000.0 / (pal ? 25.0 : 30000.0 / 1001.0), 48.0 * frames.size() / 100);
    int peak = 0, crossings = 0;
    for (size_t i = 0; i + 1 < pairs; ++i) {
        peak = std::max(peak, std::abs(int(pcm[2 * i])));
        crossings += (pcm[2 * i] < 0) != (pcm[2 * i + 2] < 0);
    }
    EXPECT_NEAR(crossings, 2000.0 * double(pairs) / 48000.0, 2000.0 * double(pairs) / 48000.0 / 50);
    EXPECT_NEAR(peak, dvworld::kToneAmplitude, dvworld::kToneAmplitude / 50);
}

INSTANTIATE_TEST_SUITE_P(Batches, DeckCapture,
                         testing::Values(BatchCase{"PalTimecode", true, true}, BatchCase{"NtscDropFrame", false, true},
                                         BatchCase{"PalTrackNumbers", true, false}),
                         testing::PrintToStringParamName());


// An entry that falls behind the board ends and loses the rest of its range, and the batch goes
// on; the report says the disk was too slow whichever entry it was.
TEST_F(DeckOnBoard, AnEntryThatFallsBehindEndsAndTheReportSaysSoAfterTheLastEntry)
{
    StartDeck(true);
    dvworld::GeneratedTapeSettings programme;
    tape = dvworld::MakeGeneratedTape(programme);
    const std::vector<LONG> in = {250, 600}, out = {320, 610};
    media->SetBatchLists(in, out);
    // Apart from the stand below, board time moves only while the job keeps up, so that a loaded
    // machine does not make the second entry fall behind too.
    auto keepsUp = [this] {
        if (KvtGetDriverState() != KVT_STATE_CAPTURING)
            return true;
        const DWORD lag = KvtGetCapturedFrame() - Word(0xC004);
        return lag <= 4 || lag >= 0x80000000u;
    };
    PaceBy(keepsUp);
    ASSERT_TRUE(media->StartJob(CAVIThread::modeDeckCapture, "C:\\slow.avi", 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return media->Taken() >= 5; }, 600000));
    // The board runs on by 40 frames while the job's thread stands.
    StopPacing();
    ticker->Pause();
    ASSERT_NE(SuspendThread(media->m_hThread), DWORD(-1));
    board->AdvanceTime(std::chrono::milliseconds(40 * 40));
    win32test::AdvanceClock(40 * 40);
    ResumeThread(media->m_hThread);
    ticker->Resume();
    PaceBy(keepsUp);
    ASSERT_TRUE(WaitJobEnd(1200000));
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind("ディスクの転送速度が遅いのでキャプチャを停止します。", 0), 0u)
        << testing::PrintToString(texts);

    std::vector<Bytes> frames;
    const Bytes raw = [&] {
        const std::string avi = root.driveC() + "/slow.avi";
        mediatest::Run("ffmpeg -hide_banner -loglevel error -y -i " + avi + " -map 0:v -c copy -f rawvideo " + avi +
                       ".dv");
        return mediatest::ReadFileBytes(avi + ".dv");
    }();
    for (size_t at = 0; at + 144000 <= raw.size(); at += 144000)
        frames.emplace_back(raw.begin() + long(at), raw.begin() + long(at + 144000));
    ASSERT_GE(frames.size(), 11u + 5u);
    EXPECT_LT(frames.size(), 71u + 11u) << "the rest of the first entry is lost";
    for (size_t j = 0; j < 11; ++j)
        EXPECT_EQ(dvworld::VideoChecksum(frames[frames.size() - 11 + j].data(), standard), Checksum(600 + LONG(j)))
            << "the second entry whole";
}


// The deck on DV1 that takes every command but the step forward (AV/C C3 30).
class NoStepDeck : public dvworld::DvDevice
{
public:
    explicit NoStepDeck(std::shared_ptr<dvworld::DvDevice> deck) : deck_(std::move(deck)) {}
    std::string Describe() const override { return deck_->Describe(); }
    dvworld::Standard standard() const override { return deck_->standard(); }
    void Tick() override { deck_->Tick(); }
    bool SentFrame(uint8_t* frame, bool withPicture) override { return deck_->SentFrame(frame, withPicture); }
    dvworld::DeviceStatus Status() override { return deck_->Status(); }
    std::optional<dvworld::Timecode> CurrentTimecode() override { return deck_->CurrentTimecode(); }
    void Receive(const uint8_t* frame) override { deck_->Receive(frame); }
    dvworld::AvcResponse Command(std::span<const uint8_t> f) override
    {
        if (f.size() >= 4 && f[2] == 0xC3 && f[3] == 0x30)
            return dvworld::AvcResponse::Accepted;
        return deck_->Command(f);
    }

private:
    std::shared_ptr<dvworld::DvDevice> deck_;
};

// From a reverse pause with a record timing the deck plays back, pauses and steps forward until
// its timecode is back where it stood; a deck that never gets back fails the preparation within
// the deadline of a deck command's wait instead of stepping for ever.
TEST_F(DeckOnBoard, RecordPreparationFromAPauseStepsBackToItsTimecodeOrFails)
{
    StartDeck(true, Transport::Play);
    ASSERT_TRUE(KvtSetAdjustment(18, 2));
    media->SetState(CAVIThread::statePlaying);
    ASSERT_TRUE(PumpUntil([&] { return world->Device(1)->Status().track.value_or(0) > 12 * 100; }, 60000));
    for (const bool steps : {true, false}) {
        SCOPED_TRACE(steps);
        if (!steps)
            world->Side().Connect(0, std::make_shared<NoStepDeck>(world->Device(1)));
        ASSERT_TRUE(media->DeckCommandWait(142, 14, TRUE));
        const DWORD start = timeGetTime();
        EXPECT_EQ(media->PrepareRecordToTape(), steps ? TRUE : FALSE);
        EXPECT_LT(timeGetTime() - start, 60000u);
        if (steps)
            EXPECT_EQ(DeckTransport(), Transport::RecordPause);
        else
            EXPECT_NE(DeckTransport(), Transport::RecordPause) << "no recording prepared";
        if (steps) {
            ASSERT_TRUE(media->DeckCommandWait(135, 7, TRUE));
        }
    }
}

// Frames the board took after an entry was done stay in the ring; the next entry, whose IN lies
// before them on the tape, starts from its own frames and not from those.
TEST_F(DeckOnBoard, AnEntryBeforeTheLastOnTheTapeStartsWithItsOwnFrames)
{
    StartDeck(true);
    dvworld::GeneratedTapeSettings programme;
    tape = dvworld::MakeGeneratedTape(programme);
    const std::vector<LONG> in = {600, 250}, out = {610, 260};
    media->SetBatchLists(in, out);
    ASSERT_TRUE(media->StartJob(CAVIThread::modeDeckCapture, "C:\\back.avi", 0, window.hwnd));
    ASSERT_TRUE(WaitJobEnd(1200000));
    const std::string avi = root.driveC() + "/back.avi";
    mediatest::Run("ffmpeg -hide_banner -loglevel error -y -i " + avi + " -map 0:v -c copy -f rawvideo " + avi + ".dv");
    const Bytes raw = mediatest::ReadFileBytes(avi + ".dv");
    std::vector<uint32_t> got, expected;
    for (size_t at = 0; at + 144000 <= raw.size(); at += 144000)
        got.push_back(dvworld::VideoChecksum(raw.data() + at, standard));
    for (LONG p = 600; p <= 610; ++p)
        expected.push_back(Checksum(p));
    for (LONG p = 250; p <= 260; ++p)
        expected.push_back(Checksum(p));
    EXPECT_EQ(got, expected);
}

// A WAVE file captured under deck control holds the tape's tone of exactly the entries' frames,
// and ffprobe reads its rate and length.
TEST_F(DeckOnBoard, AWaveCaptureUnderDeckControlHoldsTheEntriesTone)
{
    StartDeck(true);
    dvworld::GeneratedTapeSettings programme;
    tape = dvworld::MakeGeneratedTape(programme);
    const std::vector<LONG> in = {250, 600}, out = {261, 630};
    CSNDThread wave;
    wave.SetBatchLists(in, out);
    ASSERT_TRUE(wave.StartJob(CAVIThread::modeDeckCapture, "C:\\deck.wav", 0, window.hwnd));
    ASSERT_TRUE(PumpUntil([&] { return !wave.IsJobRunning(); }, 1200000));
    EXPECT_EQ(DeckTransport(), Transport::Stop) << "the deck stops after the batch";
    EXPECT_TRUE(wave.IsWaveOpen()) << "the finished file is open again";
    EXPECT_EQ(wave.GetFrameCount(), 12 + 31);

    const std::string path = root.driveC() + "/deck.wav";
    const Bytes file = mediatest::ReadFileBytes(path);
    ASSERT_EQ(file.size(), 44u + 43u * 1920 * 4);
    size_t at = 44;
    for (size_t e = 0; e < in.size(); ++e)
        for (LONG p = in[e]; p <= out[e]; ++p)
            for (int i = 0; i < 1920; ++i)
                for (int ch = 0; ch < 2; ++ch, at += 2) {
                    const int16_t got = int16_t(file[at] | file[at + 1] << 8);
                    ASSERT_EQ(got, dvworld::ToneSample(ch, int64_t(p) * 1920 + i, 48000))
                        << "frame " << p << " pair " << i << " channel " << ch;
                }
    std::string probed;
    FILE* probe = popen(("ffprobe -v error -show_entries stream=sample_rate,duration_ts -of csv=p=0 " + path).c_str(), "r");
    ASSERT_NE(probe, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, probe), nullptr);
    pclose(probe);
    EXPECT_EQ(std::string(line), "48000," + std::to_string(43 * 1920) + "\n");
}

}  // namespace

// An entry added with no OUT frame captures from its IN frame on, frame after frame of the
// tape, until the job is asked to stop; the entry's limit still ends it.
TEST_F(DeckOnBoard, AnEntryWithoutAnOutFrameRunsFromItsInFrameUntilStopped)
{
    StartDeck(true);
    dvworld::GeneratedTapeSettings programme;
    tape = dvworld::MakeGeneratedTape(programme);
    // Board time moves while the job keeps up with the board (a loaded machine may hold the
    // writer up longer than the ring's slack, as no real deck would).
    PaceBy([this] {
        if (KvtGetDriverState() != KVT_STATE_CAPTURING)
            return true;
        const DWORD lag = KvtGetCapturedFrame() - Word(0xC004);
        return lag <= 4 || lag >= 0x80000000u;
    });
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited);
        media->ClearBatchEntries();
        media->AddBatchEntry(250, CAVIThread::kNoOutFrame);
        media->SetCaptureLimit(limited ? 12 : -1);
        const std::string name = limited ? "limited.avi" : "open.avi";
        ASSERT_TRUE(media->StartJob(CAVIThread::modeDeckCapture, ("C:\\" + name).c_str(), 0, window.hwnd));
        if (!limited) {
            ASSERT_TRUE(PumpUntil([&] { return media->Taken() >= 30 || !media->IsJobRunning(); }, 600000));
            ASSERT_TRUE(media->IsJobRunning()) << "the entry ended by itself after " << media->Taken() << " frames: "
                                               << testing::PrintToString(BoxTexts());
            media->RequestAbort();
        }
        ASSERT_TRUE(WaitJobEnd(1200000));
        ASSERT_TRUE(PumpUntil([&] { return window.Values(ID_MEDIA_CAPTURE_DONE).size() == (limited ? 2u : 1u); }, 5000));
        const std::string avi = root.driveC() + "/" + name;
        mediatest::Run("ffmpeg -hide_banner -loglevel error -y -i " + avi + " -map 0:v -c copy -f rawvideo " + avi +
                       ".dv");
        const Bytes raw = mediatest::ReadFileBytes(avi + ".dv");
        std::vector<uint32_t> got;
        for (size_t at = 0; at + 144000 <= raw.size(); at += 144000)
            got.push_back(dvworld::VideoChecksum(raw.data() + at, standard));
        if (limited)
            ASSERT_EQ(got.size(), 12u);
        else
            ASSERT_GE(got.size(), 30u);
        for (size_t j = 0; j < got.size(); ++j)
            ASSERT_EQ(got[j], Checksum(250 + LONG(j))) << "frame " << j;
    }
    media->SetCaptureLimit(-1);
    StopPacing();
}
