// Playback from the ring over the board model: the states, the frame arithmetic of the initial
// frame, the start that runs or waits, pause and stop, the silent first frame and the time-out
// messages.
#include "avtest.h"
#include "rps.h"

#include <cstring>

namespace {

using avtest::AvTest;
using drivertest::WriteSetting;

// The distance between ring slots: ten sequences of 12000 bytes.
constexpr uint32_t kNtscFrame = 120000;
// 120 x 80 pixels of two bytes each.
constexpr uint32_t kNtscThumbnail = 19200;
constexpr uint32_t kMc2 = 0x100;
constexpr uint32_t kRunSignal = 0x4000;
constexpr uint32_t kPauseSignal = 0x8000;

// Slot and thumbnail addresses are worked out here from GetDmaAddress() alone, which gives the
// tests arithmetic of their own to hold against the library's getters.
class Playback : public AvTest
{
protected:
    Playback() { ownedClock = true; }
    uint8_t* Slot(uint32_t slot) const { return static_cast<uint8_t*>(GetDmaAddress()) + slot * kNtscFrame; }
    // Thumbnails begin where the 32 slots end, at byte 3840000; buffer 7 starts 134400 bytes
    // further on.
    uint8_t* Thumbnail(uint32_t buffer) const { return Slot(32) + buffer * kNtscThumbnail; }
    // Run alone means the board plays; run and pause together mean it holds. Other bits of the
    // register are masked out.
    uint32_t Signals() const { return board->ReadRegister(kMc2) & (kRunSignal | kPauseSignal); }
    // Has to match the target the library builds its programs for, as the tests compare those
    // programs word for word.
    kvtx::RpsTarget Target() const { return {board->CommonBufferPhysical(), 10, 0x201}; }
};

TEST_F(Playback, TheInitialFrameNumbersTheRingAndItsThumbnails)
{
    Open();
    EXPECT_EQ(KvtSetPlaybackInitialFrame(100), 100u);
    EXPECT_EQ(KvtGetPlaybackFrameAddr(100), nullptr) << "no playback yet";
    EXPECT_EQ(KvtSetPlaybackFrame(5), 100u) << "outside playback the writer stands at the initial frame";
    EXPECT_EQ(Word(0xC004), 0u);

    ASSERT_TRUE(KvtBeginPlayback120x80());
    EXPECT_EQ(KvtGetDriverState(), 17u);
    // The word holds the writer's frame number less the initial frame. With nothing reported it is
    // 0 - 100, stored unsigned as 0xFFFFFF9C; reporting 103 below makes it 3.
    EXPECT_EQ(Word(0xC004), uint32_t(-100));
    EXPECT_EQ(KvtGetPlaybackFrameAddr(100), Slot(0));
    // Slots go by the distance from the initial frame modulo 32: 133 - 100 = 33 gives slot 1, and
    // 99 - 100 = -1 gives slot 31.
    EXPECT_EQ(KvtGetPlaybackFrameAddr(133), Slot(1));
    EXPECT_EQ(KvtGetPlaybackFrameAddr(99), Slot(31));
    EXPECT_EQ(KvtGetPlaybackThumbAddr(100), Thumbnail(0));
    // Thumbnails go modulo 8 instead: 33 gives buffer 1.
    EXPECT_EQ(KvtGetPlaybackThumbAddr(133), Thumbnail(1));
    EXPECT_EQ(KvtGetPlaybackThumbAddr(107), Thumbnail(7));
    EXPECT_EQ(KvtSetPlaybackFrame(103), 103u);
    EXPECT_EQ(Word(0xC004), 3u);

    // The end forgets the initial frame of this process.
    ASSERT_TRUE(KvtEndPlayback());
    ASSERT_TRUE(KvtBeginPlayback());
    EXPECT_EQ(Word(0xC004), 0u);
    EXPECT_EQ(KvtGetPlaybackFrameAddr(0), Slot(0));
    EXPECT_EQ(KvtGetPlaybackThumbAddr(0), nullptr) << "no thumbnails in this playback";
    ASSERT_TRUE(KvtEndPlayback());
}

TEST_F(Playback, TheBeginWritesTheProgramAndTheWordsOfAFreshPlayback)
{
    Open();
    // Filled with 77 first, so that a zero found after the begin was written by it and not left
    // from before.
    for (uint32_t offset : {0xC000u, 0xC004u, 0xC00Cu, 0xC100u, 0xC10Cu})
        SetWord(offset, 77);
    ASSERT_TRUE(KvtBeginPlayback());
    const std::vector<uint32_t> program = kvtx::BuildPlaybackProgram(Target());
    EXPECT_EQ(ProgramInArea(program.size()), program);
    EXPECT_EQ(Word(0xC008), 1u);
    for (uint32_t offset : {0xC00Cu, 0xC100u, 0xC10Cu})
        EXPECT_EQ(Word(offset), 0u) << std::hex << offset;
    EXPECT_EQ(Word(0xC03C), 32u);
    EXPECT_EQ(Signals(), 0u);
    // Begins do not nest: after this second one a single end still brings back the idle program.
    EXPECT_TRUE(KvtBeginPlayback()) << "begun already";
    ASSERT_TRUE(KvtEndPlayback());
    EXPECT_EQ(Word(0xC008), 0xFFFFFFFFu);
    const std::vector<uint32_t> idle = kvtx::BuildIdleProgram(Target());
    EXPECT_EQ(ProgramInArea(idle.size()), idle);

    ASSERT_TRUE(KvtBeginPlayback120x80());
    // The ring starts 0xF000 into the common buffer, so the thumbnails lie at 0xF000 + 32 * 120000
    // = 3901440 from its physical start.
    const std::vector<uint32_t> thumbnails =
        kvtx::BuildThumbnailPlaybackProgram(Target(), board->CommonBufferPhysical() + 0xF000 + 32 * kNtscFrame, 480);
    EXPECT_EQ(ProgramInArea(thumbnails.size()), thumbnails);
    ASSERT_TRUE(KvtEndPlayback());
}

struct StateCase {
    uint32_t state;
    bool playback;
};

// States and counters are written straight into the board's words, which tests the getters without
// playing anything. The two counts differ, 9 and 4, so reading the wrong word would show.
TEST_F(Playback, TheGettersAnswerOnlyInPlaybackStatesAndNotBeforeTheProgramStarted)
{
    Open();
    ASSERT_TRUE(KvtBeginPlayback120x80());
    for (const StateCase c : {StateCase{0, false}, {2, false}, {17, true}, {18, true}, {19, true}, {49, false}}) {
        SCOPED_TRACE(c.state);
        SetWord(0xC040, c.state);
        SetWord(0xC100, 9);
        SetWord(0xC10C, 4);
        SetWord(0xC104, 1);
        // A nonzero 0xC104 silences both counts even in the playback states.
        EXPECT_EQ(KvtGetPlaybackFrame(), 0u) << "still starting";
        EXPECT_EQ(KvtGetPlaybackThumb(), 0u);
        SetWord(0xC104, 0);
        EXPECT_EQ(KvtGetPlaybackFrame(), c.playback ? 9u : 0u);
        EXPECT_EQ(KvtGetPlaybackThumb(), c.playback ? 4u : 0u);
        EXPECT_EQ(KvtGetPlaybackFrameAddr(3) != nullptr, c.playback);
    }
    // The loop leaves 49 in the state word; the end is to find the 17 that the begin had set.
    SetWord(0xC040, 17);
    ASSERT_TRUE(KvtEndPlayback());
}

// The board runs when more than one frame is queued beyond those it took; with one frame it
// holds it; with nothing queued it holds too, where the plain unsigned distance would wrap and
// run it through slots that still hold an earlier playback's frames.
TEST_F(Playback, StartRunsWithFramesQueuedAndWaitsPausedWithoutThem)
{
    struct Case {
        uint32_t initial;
        uint32_t filled;  // frames reported with KvtSetPlaybackFrame, from the initial frame
        uint32_t signals;
    };
    // {100, 0} is the wrapping case: 0xC004 stays at -100, which as an unsigned distance is
    // 4294967196 and would look like a full queue. {0, 1} and {0, 2} sit on either side of the
    // limit.
    const Case cases[] = {
        {0, 5, kRunSignal}, {0, 2, kRunSignal}, {0, 1, kRunSignal | kPauseSignal},
        {0, 0, kRunSignal | kPauseSignal}, {100, 0, kRunSignal | kPauseSignal}, {100, 6, kRunSignal},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "initial " << c.initial << " filled " << c.filled);
        // Set in every round, because KvtEndPlayback forgets it.
        KvtSetPlaybackInitialFrame(c.initial);
        ASSERT_TRUE(KvtBeginPlayback());
        // No report at all for zero frames: reporting the initial frame 100 itself would store 0
        // in place of -100 and lose the case.
        if (c.filled)
            KvtSetPlaybackFrame(c.initial + c.filled);
        ASSERT_TRUE(KvtStartPlayback());
        EXPECT_EQ(KvtGetDriverState(), 18u);
        EXPECT_EQ(Signals(), c.signals);
        ASSERT_TRUE(WaitFrames(4));
        if (c.signals & kPauseSignal)
            EXPECT_EQ(Word(0xC000), 0u) << "the board takes no frame while it holds";
        else
            EXPECT_GT(Word(0xC000), 0u);
        ASSERT_TRUE(KvtStopPlayback());
        ASSERT_TRUE(KvtEndPlayback());
    }
}

TEST_F(Playback, PauseHoldsTheFrameAndStopLeavesThePlaybackBegun)
{
    Open();
    ASSERT_TRUE(KvtBeginPlayback());
    EXPECT_EQ(KvtPausePlayback(1), 0u) << "not playing";
    EXPECT_FALSE(KvtStopPlayback());
    // More frames than the twelve or so waited for below, so that a halt comes from the pause and
    // not from an empty queue.
    KvtSetPlaybackFrame(20);
    ASSERT_TRUE(KvtStartPlayback());
    EXPECT_FALSE(KvtStartPlayback()) << "playing already";
    EXPECT_FALSE(KvtEndPlayback()) << "stop first";

    ASSERT_TRUE(WaitFrames(3));
    // The argument comes back as given, and a value other than 1 pauses too.
    EXPECT_EQ(KvtPausePlayback(7), 7u);
    EXPECT_EQ(KvtGetDriverState(), 19u);
    EXPECT_EQ(Word(0xC008), 2u);
    // Lets a frame that was already going out be counted before the held position is read.
    ASSERT_TRUE(WaitFrames(2));
    const uint32_t held = Word(0xC000);
    const uint64_t sent = board->State().decoderInBytes;
    ASSERT_TRUE(WaitFrames(4));
    EXPECT_EQ(Word(0xC000), held) << "paused: no frame taken";
    EXPECT_GT(board->State().decoderInBytes, sent) << "the held frame goes out again";

    EXPECT_EQ(KvtPausePlayback(0), 0u);
    EXPECT_EQ(KvtGetDriverState(), 18u);
    EXPECT_EQ(Word(0xC008), 1u);
    ASSERT_TRUE(WaitFrames(3));
    EXPECT_GT(Word(0xC000), held);

    ASSERT_TRUE(KvtStopPlayback());
    EXPECT_EQ(KvtGetDriverState(), 17u);
    // A stop leaves the board holding with the pause signal up, in the begun state that
    // KvtEndPlayback accepts.
    EXPECT_EQ(Signals() & kPauseSignal, kPauseSignal);
    ASSERT_TRUE(KvtEndPlayback());
    EXPECT_EQ(KvtGetDriverState(), 0u);
}

TEST_F(Playback, StartFromIdleBeginsWithTheFlagsOfTheLastBegin)
{
    Open();
    ASSERT_TRUE(KvtBeginPlayback120x80());
    ASSERT_TRUE(KvtEndPlayback());
    // No begin comes before this: from idle the start begins the playback itself, and it takes the
    // ordinary stop and end afterwards.
    ASSERT_TRUE(KvtStartPlayback());
    EXPECT_EQ(KvtGetDriverState(), 18u);
    EXPECT_NE(KvtGetPlaybackThumbAddr(0), nullptr) << "thumbnails again";
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
}

// Thumbnails after a plain playback change the playback flags, so the same route is switched
// again (its overlay geometry now the thumbnail set-up); the same flags leave it alone.
TEST_F(Playback, NewPlaybackFlagsSwitchThePlaybackRouteAgain)
{
    Open();
    ASSERT_TRUE(KvtBeginPlayback());
    ASSERT_TRUE(KvtEndPlayback());
    EXPECT_EQ(Word(0xC03C), 32u);
    EXPECT_NE(board->ReadRegister(0x78), 0x83000000u);
    ASSERT_TRUE(KvtBeginPlayback120x80());
    EXPECT_EQ(board->ReadRegister(0x78), 0x83000000u);
    TakeI2c();
    // Zero serves as a marker: switching the route again would write 0x83000000 over it.
    board->WriteRegister(0x78, 0);
    EXPECT_TRUE(KvtSetInputChannel(32));
    EXPECT_EQ(board->ReadRegister(0x78), 0u) << "same flags: nothing to switch";
    ASSERT_TRUE(KvtEndPlayback());
}

TEST_F(Playback, ASilentFirstFrameGoesToTheDecoderTwiceBeforeTheProgram)
{
    Open();
    // A nonzero fill makes the silenced bytes stand out from those left alone.
    std::memset(Slot(0), 0x33, kNtscFrame);
    const uint64_t before = board->State().decoderInBytes;
    ASSERT_TRUE(KvtBeginPlaybackEx(2));
    // Two passes of ten sequences with 11920 bytes each, 238400 in all, as a lower bound.
    EXPECT_GE(board->State().decoderInBytes - before, 2u * 10 * 11920);
    for (uint32_t sequence = 0; sequence < 10; ++sequence) {
        for (uint32_t block = 0; block < 9; ++block) {
            // A DV sequence has 150 blocks of 80 bytes; audio is in block 6 and every 16th after
            // it, hence 480 and 1280. Sequence 1, block 2 starts at 12000 + 480 + 2560 = 15040.
            // Bytes from 8 on are the samples.
            const uint8_t* audio = Slot(0) + sequence * 12000 + 480 + block * 1280;
            EXPECT_EQ(audio[3], 0x33) << "the pack stays";
            for (uint32_t i = 8; i < 80; ++i)
                ASSERT_EQ(audio[i], 0) << "sequence " << sequence << " block " << block;
        }
        EXPECT_EQ(Slot(0)[sequence * 12000 + 11999], 0x33) << "the video blocks stay";
    }
    ASSERT_TRUE(KvtEndPlayback());
}

TEST_F(Playback, BeginIsRefusedWhileCapturingAndLeavesADecompression)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(16));
    ASSERT_TRUE(KvtBeginCapture());
    EXPECT_FALSE(KvtBeginPlayback());
    // A start from idle would begin a playback by itself, so it has to be refused during a capture
    // as well.
    EXPECT_FALSE(KvtStartPlayback());
    EXPECT_EQ(KvtGetDriverState(), 1u);
    ASSERT_TRUE(KvtEndCapture());

    ASSERT_TRUE(KvtDecompressBegin());
    ASSERT_EQ(KvtGetDriverState(), 49u);
    // No KvtDecompressEnd is needed first: the begin moves from state 49 to 17 on its own.
    ASSERT_TRUE(KvtBeginPlayback());
    EXPECT_EQ(KvtGetDriverState(), 17u);
    EXPECT_EQ(Word(0xC03C), 32u);
    ASSERT_TRUE(KvtEndPlayback());
}

// The parameter picks the operation that meets the time-out: true for the end, false for the
// begin.
class PlaybackTimeOut : public Playback, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PlaybackTimeOut, ShowsItsMessageAndGoesOn)
{
    const bool atEnd = GetParam();
    Open();
    // An end needs a playback to end, begun while the board still acknowledges.
    if (atEnd) {
        ASSERT_TRUE(KvtBeginPlayback());
    }
    // A program hung on an event the board never raises does not acknowledge the stop.
    RunDeafProgram();
    // Counted after the set-up, so the one box more comes from the call under test.
    const size_t shown = boxes.boxes().size();
    // Both calls succeed in spite of the time-out, and the state moves on as usual.
    EXPECT_TRUE(atEnd ? KvtEndPlayback() : KvtBeginPlayback());
    EXPECT_EQ(KvtGetDriverState(), atEnd ? 0u : 17u);
    const std::vector<win32test::MessageBoxRecord> all = boxes.boxes();
    // Asserted before back(), which must not be called on an empty vector.
    ASSERT_EQ(all.size(), shown + 1);
    EXPECT_EQ(all.back().text, atEnd ? "EndPlayback : Time out." : "BeginPlayback : Time out.");
    if (!atEnd) {
        ASSERT_TRUE(KvtEndPlayback());
    }
}

// Names the two runs by their operation, so that a failure reads as .../End or .../Begin.
INSTANTIATE_TEST_SUITE_P(Stops, PlaybackTimeOut, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "End" : "Begin"; });

}  // namespace
