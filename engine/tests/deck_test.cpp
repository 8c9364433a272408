// The deck on DV1 under the media thread: commands and their waits against the simulated deck,
// the track number a frame carries (the world's writer as the oracle), recording a clip to tape
// (FFmpeg reads the tape's recording file), and batches captured under deck control from the
// generated tape (FFmpeg reads the capture file).
#include "media_world_test.h"

#include <dvworld/dvdevice.h>
#include <dvworld/tape.h>
#include <softcodec/dvframe.h>

#include <algorithm>
#include <cmath>

namespace {

using dvworld::Transport;
using mediatest::Bytes;
using mediatest::MediaWorldTest;

TEST(TrackNumber, ReadsWhatTheDeckWritesIntoTheIdBytes)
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
        std::jthread stopper([&] {
            const DWORD at = timeGetTime();
            while (timeGetTime() - at < 2000)
                std::this_thread::yield();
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

class RecordToTape : public DeckOnBoard, public testing::WithParamInterface<bool>
{
};

TEST_P(RecordToTape, PutsTheClipOnTheTapeFrameForFrameAndSampleForSample)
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

INSTANTIATE_TEST_SUITE_P(Standards, RecordToTape, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Pal" : "Ntsc"; });

}  // namespace
