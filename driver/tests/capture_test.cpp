// The driver state machine and capture into the ring, over the board model: the states each
// export accepts, the capture program and its run signal, the reader's handshake, and the
// time-out messages of the task stops.
#include "avtest.h"
#include "rps.h"

#include <boardsim/devices.h>

#include <cstring>
#include <thread>

namespace {

using avtest::AvTest;
using drivertest::WriteSetting;

// One NTSC frame is 10 sequences of 12000 bytes, which is also the distance from one ring slot to
// the next in the address checks below.
constexpr uint32_t kNtscFrame = 120000;

class Capture : public AvTest
{
protected:
    Capture() { ownedClock = true; }
    // Built from the board's own buffer address, so the words a test expects carry the same
    // addresses as those the driver wrote for this run.
    kvtx::RpsTarget Target() const { return {board->CommonBufferPhysical(), 10, 0x201}; }
};

// Walks the states 0, 2, 1, 0: a start from idle passes over state 1, but the way back needs a
// stop and then an end. Each refused or idle call in between is followed by a check that nothing
// moved or by a step that needs the old state.
TEST_F(Capture, StartFromIdleBeginsFirstAndRunsTheCaptureProgram)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(16));
    EXPECT_EQ(KvtGetDriverState(), 0u);
    ASSERT_TRUE(KvtStartCapture());
    EXPECT_EQ(KvtGetDriverState(), 2u);
    // This word is 0 while a capture is open and goes to 0xFFFFFFFF when the capture ends, so it
    // is checked at both points.
    EXPECT_EQ(Word(0xC008), 0u);
    const std::vector<uint32_t> program = kvtx::BuildCaptureProgram(Target());
    EXPECT_EQ(ProgramInArea(program.size()), program);
    EXPECT_EQ(Word(0xC024), board->CommonBufferPhysical());
    EXPECT_TRUE(board->ReadRegister(0x100) & 0x4000) << "run signal";

    EXPECT_FALSE(KvtStartCapture()) << "already capturing";
    EXPECT_TRUE(KvtBeginCapture()) << "nothing to do while capturing";
    EXPECT_EQ(KvtGetDriverState(), 2u);
    EXPECT_FALSE(KvtEndCapture()) << "capture must be stopped first";

    ASSERT_TRUE(KvtStopCapture());
    EXPECT_EQ(KvtGetDriverState(), 1u);
    EXPECT_FALSE(KvtStopCapture());
    ASSERT_TRUE(KvtEndCapture());
    EXPECT_EQ(KvtGetDriverState(), 0u);
    EXPECT_EQ(Word(0xC008), 0xFFFFFFFFu);
    // The idle program overwrites the capture program at the same place: the start address in
    // 0xC024 is the same before and after, so only the words in the area tell the two apart.
    const std::vector<uint32_t> idle = kvtx::BuildIdleProgram(Target());
    EXPECT_EQ(ProgramInArea(idle.size()), idle);
    EXPECT_EQ(Word(0xC024), board->CommonBufferPhysical());
    EXPECT_FALSE(KvtEndCapture());
}

// The reader takes every frame behind the board through the three calls of its handshake; the
// board model's capture port gives a fixed pattern, which fills every sequence of each slot
// behind its header block.
TEST_F(Capture, TheReaderTakesEveryFrameOfTheRingInTurn)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(17));
    ASSERT_TRUE(KvtBeginCapture());
    EXPECT_EQ(KvtGetCapturedFrame(), 0u);
    ASSERT_TRUE(WaitFrames(3));
    EXPECT_EQ(KvtGetCapturedFrame(), 0u) << "begun, not started: nothing is stored";
    ASSERT_TRUE(KvtStartCapture());

    std::vector<uint8_t> copy(kNtscFrame);
    uint32_t next = 0;
    // Forty frames go past the 32 slots, so the modulo in the address check is exercised: frame 33
    // must lie in slot 1, at byte 120000.
    while (next < 40) {
        const uint32_t captured = KvtGetCapturedFrame();
        // With 32 frames outstanding the board is already filling the slot of the oldest one. For
        // next = 5 and captured = 37, frame 37 goes into slot 5, so 31 is the largest lag that
        // still leaves frame 5 whole.
        ASSERT_LE(captured - next, 31u) << "the reader fell behind the ring";
        for (; next < captured; ++next) {
            auto* frame = static_cast<uint8_t*>(KvtGetCapturedFrameAddr(next));
            ASSERT_EQ(frame, static_cast<uint8_t*>(GetDmaAddress()) + (next % 32) * kNtscFrame);
            // The copy is made before the frame is acknowledged, and the checks read the copy, so
            // they don't depend on the slot staying unchanged.
            std::memcpy(copy.data(), frame, copy.size());
            for (uint32_t sequence = 0; sequence < 10; ++sequence) {
                // Skips the 80-byte header block of the sequence. The remaining 11920 bytes are
                // tested at their first and last 16-bit words, low byte first, so a sequence cut
                // short at either end shows.
                const uint8_t* data = copy.data() + sequence * 12000 + 80;
                ASSERT_EQ(data[0] | data[1] << 8, boardsim::kPortPattern) << "frame " << next;
                ASSERT_EQ(data[11918] | data[11919] << 8, boardsim::kPortPattern) << "frame " << next;
            }
            EXPECT_EQ(KvtSetCapturedFrame(next + 1), next + 1);
            EXPECT_EQ(Word(0xC004), next + 1);
        }
        Sleep(0);
    }

    ASSERT_TRUE(KvtStopCapture());
    // Read after the stop has returned, so a frame finished during the stop is part of the
    // reference value.
    const uint32_t stopped = KvtGetCapturedFrame();
    ASSERT_TRUE(WaitFrames(4));
    EXPECT_EQ(KvtGetCapturedFrame(), stopped) << "stopped: the program stores nothing";
    ASSERT_TRUE(KvtStartCapture());
    ASSERT_TRUE(WaitFrames(4));
    EXPECT_GT(KvtGetCapturedFrame(), stopped) << "started again, the count goes on";
    ASSERT_TRUE(KvtStopCapture());
    ASSERT_TRUE(KvtEndCapture());
}

TEST_F(Capture, FramesAreCountedOnlyOnInputRoutes)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(48));
    ASSERT_TRUE(KvtStartCapture());
    ASSERT_TRUE(WaitFrames(4));
    // The raw counter has to move, or the 0 from the getter would prove nothing: it must come from
    // the route and not from a program that stands still.
    EXPECT_GT(Word(0xC000), 0u);
    EXPECT_EQ(KvtGetCapturedFrame(), 0u) << "the encoder is no input";
    ASSERT_TRUE(KvtStopCapture());
    ASSERT_TRUE(KvtEndCapture());
}

struct StateCase {
    uint32_t state;
    bool capturing;
};

// Plants each state directly in the shared words instead of reaching it through the exports, so
// the answers depend on the state word alone and no real capture or playback is needed.
TEST_F(Capture, TheFrameGettersAnswerOnlyInCaptureStates)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(16));
    for (const StateCase c : {StateCase{0, false}, {1, true}, {2, true}, {3, true}, {17, false}, {33, false},
                              {49, false}}) {
        SCOPED_TRACE(c.state);
        SetWord(0xC040, c.state);
        SetWord(0xC000, 12);
        EXPECT_EQ(KvtGetCapturedFrame(), c.capturing ? 12u : 0u);
        EXPECT_EQ(KvtSetCapturedFrame(5), c.capturing ? 5u : 0u);
        // The row for state 17 follows one that left 5 here, so the expected 0 means the word is
        // cleared, not just left alone.
        EXPECT_EQ(Word(0xC004), c.capturing ? 5u : 0u);
        // The address is worked out from the frame number in every state: 33 % 32 = 1, one frame
        // behind the start of the ring.
        EXPECT_EQ(KvtGetCapturedFrameAddr(33), static_cast<uint8_t*>(GetDmaAddress()) + kNtscFrame);
    }
    // The loop ends with state 49 planted although nothing of that kind was begun, so idle is put
    // back before the test closes.
    SetWord(0xC040, 0);
}

TEST_F(Capture, ABeginWhilePlayingIsRefusedAndThePlaybackGoesOn)
{
    Open();
    ASSERT_TRUE(KvtBeginPlayback());
    KvtSetPlaybackFrame(8);
    ASSERT_TRUE(KvtStartPlayback());
    EXPECT_FALSE(KvtBeginCapture());
    EXPECT_FALSE(KvtStartCapture());
    EXPECT_EQ(KvtGetDriverState(), 18u);
    // Taken after both refusals, so a later rise shows that neither of them stopped the playback
    // program on its way to returning false.
    const uint32_t taken = Word(0xC000);
    ASSERT_TRUE(WaitFrames(3));
    EXPECT_GT(Word(0xC000), taken) << "the playback program still runs";
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
}

// One run of the time-out test: which of the two calls meets the deaf program, and the ErrorPause
// text, where "0" selects the message box and another value a pause of that many seconds.
struct TimeOutCase {
    bool atEnd;
    const char* errorPause;
};

class CaptureTimeOut : public Capture, public ::testing::WithParamInterface<TimeOutCase>
{
};

// A program that does not acknowledge the stop: the message, or the pause of ErrorPause seconds in
// its place, and the capture begins or ends anyway.
TEST_P(CaptureTimeOut, ShowsItsMessageOrPausesAndGoesOn)
{
    const TimeOutCase c = GetParam();
    WriteSetting("ErrorPause", c.errorPause);
    Open();
    ASSERT_TRUE(KvtSetInputChannel(16));
    // An end needs a begun capture. The begin has to come before the deaf program is started,
    // because it would otherwise run into the time-out itself.
    if (c.atEnd) {
        ASSERT_TRUE(KvtBeginCapture());
    }
    RunDeafProgram();
    // Only boxes added after this point count, so anything shown while opening doesn't disturb the
    // comparison.
    const size_t shown = boxes.boxes().size();
    const DWORD before = timeGetTime();
    EXPECT_TRUE(c.atEnd ? KvtEndCapture() : KvtBeginCapture());
    EXPECT_EQ(KvtGetDriverState(), c.atEnd ? 0u : 1u);
    const std::string text = c.atEnd ? "EndCapture : Time out." : "BeginCapture : Time out.";
    const std::vector<win32test::MessageBoxRecord> all = boxes.boxes();
    const std::vector<win32test::MessageBoxRecord> added(all.begin() + shown, all.end());
    if (std::string(c.errorPause) == "0") {
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].text, text);
        EXPECT_EQ(added[0].caption, "Tavik[32]");
    } else {
        EXPECT_TRUE(added.empty());
        // For ErrorPause "2" the call takes at least 3000 ms: 1000 ms waiting for the stop, then
        // 2000 ms of pause.
        EXPECT_GE(timeGetTime() - before, 1000u + 2000u) << "the stop's second and the pause";
    }
    if (!c.atEnd) {
        ASSERT_TRUE(KvtEndCapture());
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, CaptureTimeOut,
                         ::testing::Values(TimeOutCase{false, "0"}, TimeOutCase{true, "0"}, TimeOutCase{true, "2"}),
                         [](const auto& info) {
                             // Gives BeginMessage, EndMessage and EndPause. Test names within a
                             // suite must be unique, so a second pause value for the same call
                             // would need a longer name.
                             return std::string(info.param.atEnd ? "End" : "Begin") +
                                    (info.param.errorPause[0] == '0' ? "Message" : "Pause");
                         });

}  // namespace
