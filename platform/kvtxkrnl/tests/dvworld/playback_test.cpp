// Playback through the playback programs: frames written to the DV decoder reach the monitor,
// the DV output (and so a recording deck) and, with thumbnails, the thumbnail buffers.
#include "dvtest.h"

#include <dvworld/monitor.h>
#include <dvworld/tape.h>

#include <algorithm>
#include <cstring>

using namespace dvtest;
using namespace boardsim;
namespace dv = softcodec::dv;

namespace {

class Playback : public WorldTest
{
protected:
    // Frames 0 .. count - 1 of a generated tape: distinct pictures, timecodes and tone.
    static std::vector<std::vector<uint8_t>> TapeFrames(int count, dvworld::Timecode start = {})
    {
        dvworld::GeneratedTapeSettings settings{Standard::Pal, 48000, start, false, count};
        auto tape = dvworld::MakeGeneratedTape(settings);
        std::vector<std::vector<uint8_t>> frames(size_t(count), std::vector<uint8_t>(144000));
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(tape->ReadFrame(i, frames[size_t(i)].data()));
        return frames;
    }

    // The writer's side of playback: fills the ring ahead of the board, never more than the ring
    // holds beyond what the board took, until every frame was taken.
    void Play(const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint32_t>& program)
    {
        size_t next = 0;
        auto fill = [&](uint32_t taken) {
            for (; next < frames.size() && next < taken + 32; ++next)
                std::memcpy(Slot(unsigned(next % 32)), frames[next].data(), frames[next].size());
        };
        fill(0);
        SetWord(0xC104, 1);
        Start(program);
        for (unsigned periods = 0; Word(0xC000) < frames.size() && periods < frames.size() + 40; ++periods) {
            Frames(1);
            fill(Word(0xC000));
        }
        ASSERT_GE(Word(0xC000), frames.size());
    }
};

TEST_F(Playback, PlayedFramesReachTheMonitorLogInOrder)
{
    Build("[DV1]\nDevice=none\n");
    SetRoute(Route::Playback);
    SetAudioClass(2);
    const auto frames = TapeFrames(100, {0, 20, 0, 0});
    Play(frames, boardtest::PlaybackProgram(Target()));
    Frames(1);
    EXPECT_EQ(Word(0xC104), 0u);
    // Frames played: those the program took by the start of this frame.
    EXPECT_GE(Word(0xC100), 100u);
    EXPECT_EQ(Word(0xC100) + 1, Word(0xC000));

    // The log in the root says what the monitor's memory says.
    const std::vector<dvworld::MonitorEntry> log = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path()));
    EXPECT_EQ(log, world->monitor()->Entries());
    auto first = std::find_if(log.begin(), log.end(), [&](const dvworld::MonitorEntry& e) {
        return e.videoChecksum == dvworld::VideoChecksum(frames[0].data(), Standard::Pal);
    });
    ASSERT_NE(first, log.end());
    ASSERT_GE(log.end() - first, 100);
    for (size_t i = 0; i < frames.size(); ++i) {
        const dvworld::MonitorEntry& e = first[ptrdiff_t(i)];
        SCOPED_TRACE("played frame " + std::to_string(i));
        EXPECT_EQ(e.videoChecksum, dvworld::VideoChecksum(frames[i].data(), Standard::Pal));
        EXPECT_EQ(e.audioChecksum, dvworld::AudioChecksum(*dvworld::UnpackAudio(frames[i].data(), Standard::Pal)));
        EXPECT_EQ(e.audioSamples, 1920);
        ASSERT_TRUE(e.timecode());
        EXPECT_EQ(dvworld::FrameOfTimecode(*e.timecode(), Standard::Pal), 20 * 60 * 25 + int64_t(i));
        EXPECT_FALSE(e.muted);
    }
    // The last frames themselves are kept.
    const auto last = world->monitor()->LastFrames();
    ASSERT_EQ(last.size(), 8u);
    EXPECT_EQ(dvworld::VideoChecksum(last.back().data(), Standard::Pal), log.back().videoChecksum);
}

TEST_F(Playback, PausedProgramShowsTheSameFrameAgainWithoutCounting)
{
    Build("[DV1]\nDevice=none\n");
    SetRoute(Route::Playback);
    SetAudioClass(2);
    const auto frames = TapeFrames(4);
    for (unsigned k = 0; k < 4; ++k)
        std::memcpy(Slot(k), frames[k].data(), 144000);
    Start(boardtest::PlaybackProgram(Target()), false);
    boardtest::Signals(*board, boardtest::SignalBit(3) | boardtest::SignalBit(4), 0);  // run and pause
    Frames(8);
    EXPECT_EQ(Word(0xC000), 0u);
    const auto entries = world->monitor()->Entries();
    ASSERT_GE(entries.size(), 4u);
    for (const auto& e : entries)
        EXPECT_EQ(e.videoChecksum, dvworld::VideoChecksum(frames[0].data(), Standard::Pal));
}

TEST_F(Playback, ThumbnailProgramWritesASixthOfEveryPlayedPicture)
{
    Build("[DV1]\nDevice=none\n");
    SetRoute(Route::Playback);
    SetAudioClass(2);
    const uint32_t thumbnails = board->CommonBufferPhysical() + 0xF000 + 32 * 144000;
    std::memset(boardtest::At(*board, 0xF000 + 32 * 144000), 0, 8 * 23040);
    const auto frames = TapeFrames(8);
    SetWord(0xC10C, 0);
    Play(frames, boardtest::ThumbnailPlaybackProgram(Target(), thumbnails));
    EXPECT_GE(Word(0xC10C), 8u);
    // Every buffer holds a small picture of the bars: Y0 U Y1 V, 120 pixels a line, 96 lines.
    for (unsigned j = 0; j < 8; ++j) {
        const uint8_t* t = boardtest::At(*board, 0xF000 + 32 * 144000 + j * 23040);
        for (int bar = 0; bar < 8; ++bar) {
            const uint8_t* pair = t + 30 * 240 + ((bar * 15 + 6) & ~1) * 2;
            const dvworld::Yuv want = dvworld::BarColours()[size_t(bar)];
            EXPECT_NEAR(pair[0], want.y, 12) << "buffer " << j << " bar " << bar;
            EXPECT_NEAR(pair[1], want.u, 12) << "buffer " << j << " bar " << bar;
            EXPECT_NEAR(pair[3], want.v, 12) << "buffer " << j << " bar " << bar;
        }
    }
}

TEST_F(Playback, RecordingDeckKeepsThePlayedFramesOnItsTape)
{
    Build("[DV1]\nDevice=deck\nTape=generated\nTransport=stop\nName=master\n");
    const auto frames = TapeFrames(40, {5, 0, 0, 0});
    // Record from the start of the tape: the deck threads, then records what the board plays.
    Start(boardtest::IdleProgram(Target()), false);
    SendDeckCommand(0xC2, 0x75);
    Frames(20);
    ASSERT_EQ(Mirror(0x24E), 5);
    boardtest::SignalledStop(*board, 4);
    SetRoute(Route::Playback);
    SetAudioClass(2);
    Play(frames, boardtest::PlaybackProgram(Target()));
    boardtest::SignalledStop(*board, 4);
    SetRoute(Route::Dv1);
    Start(boardtest::IdleProgram(Target()), false);
    SendDeckCommand(0xC4, 0x60);
    Frames(3);

    // The tape's recording file holds every played frame, one after the other.
    const auto path = dvworld::TapesFolder(root.path()) / "master.dv";
    auto recorded = dvworld::OpenDvFile(path);
    ASSERT_TRUE(recorded) << path;
    std::vector<uint32_t> sums;
    std::vector<uint8_t> frame(144000);
    for (int64_t p = 0; p < recorded->Frames(); ++p)
        if (recorded->ReadFrame(p, frame.data()) && dv::FrameStandard(frame.data()))
            sums.push_back(dvworld::VideoChecksum(frame.data(), Standard::Pal));
    auto first = std::find(sums.begin(), sums.end(), dvworld::VideoChecksum(frames[0].data(), Standard::Pal));
    ASSERT_NE(first, sums.end()) << sums.size() << " frames recorded of " << recorded->Frames();
    ASSERT_GE(sums.end() - first, 40);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(first[ptrdiff_t(i)], dvworld::VideoChecksum(frames[i].data(), Standard::Pal)) << i;
}

}  // namespace
