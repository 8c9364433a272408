// Synchronised recording and recording to a deck end to end: the board with its DV side plays
// frames of a generated tape through the ring's handshake to the monitor and the deck on DV1.
// An armed recording holds the output on its frame and takes nothing from the ring; its abort
// disarms and the queue then plays on from the held frame, in order, none lost. An armed
// recording runs to its end on the board side: the deck's tape holds the frames the delay and
// the pause lead say, the words are cleared and the deck waits in record-pause; an abort stops
// the deck at once; without a deck that records the output stays held until the abort. A deck
// put into record through the library's deck commands keeps on its tape exactly the frames the
// output sent, one a frame period, and nothing after it was told to stop.
#include "avworldtest.h"

#include <dvworld/monitor.h>
#include <dvworld/tape.h>

#include <softcodec/dvframe.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

namespace {

using avtest::AvWorldTest;
using dvworld::Transport;

constexpr uint32_t kAhead = 31;  // frames the writer keeps queued beyond the one on output at most
constexpr uint32_t kDeckRecord = 133;  // the tape commands of KvtDeckControl
constexpr uint32_t kDeckStop = 130;

// Consecutive repeats as one.
std::vector<uint32_t> Collapsed(const std::vector<uint32_t>& sums)
{
    std::vector<uint32_t> out;
    for (uint32_t c : sums)
        if (out.empty() || out.back() != c)
            out.push_back(c);
    return out;
}

bool Contains(const std::vector<uint32_t>& within, const std::vector<uint32_t>& run)
{
    return std::search(within.begin(), within.end(), run.begin(), run.end()) != within.end();
}

class SyncRecEndToEnd : public AvWorldTest
{
protected:
    SyncRecEndToEnd() { ownedClock = true; }
    void SetUp() override
    {
        worldSettings.dv[0].deck.transport = Transport::Stop;
        worldSettings.dv[0].name = "master";
        Configure(worldSettings.dv[0]);
        OpenWorld(true);
        dvworld::GeneratedTapeSettings programme;
        programme.standard = dvworld::Standard::Pal;
        tape = dvworld::MakeGeneratedTape(programme);
    }
    // What is on DV1, changed before the world is built.
    virtual void Configure(dvworld::DvPortSettings&) {}

    std::vector<uint32_t> Checksums(int64_t from, int64_t count)
    {
        std::vector<uint32_t> out;
        for (int64_t p = from; p < from + count; ++p)
            out.push_back(Checksum(p));
        return out;
    }

    // Frame n of the playback (tape position n) into its slot, reported.
    void Queue(uint32_t n)
    {
        const std::vector<uint8_t>& frame = TapeFrame(n);
        std::memcpy(KvtGetPlaybackFrameAddr(n), frame.data(), frame.size());
        KvtSetPlaybackFrame(n + 1);
    }

    // The writer's loop over frames 0 .. count - 1, never more than kAhead ahead of the board;
    // the first five are queued by the caller's start. `during` runs once a turn with the frames
    // played so far.
    void Play(uint32_t count, const std::function<void()>& start, const std::function<void(uint32_t)>& during)
    {
        uint32_t next = 0;
        for (; next < 5; ++next)
            Queue(next);
        start();
        const DWORD began = timeGetTime();
        while (KvtGetPlaybackFrame() < count) {
            while (next < count && next - KvtGetPlaybackFrame() < kAhead)
                Queue(next++);
            during(KvtGetPlaybackFrame());
            if (HasFatalFailure())
                return;
            ASSERT_LT(timeGetTime() - began, 120000u) << "the playback does not move";
            Sleep(0);
        }
    }



    // As the programs send a deck command: again until the driver takes it.
    bool DeckCommand(DWORD code)
    {
        return PumpUntil([&] { return KvtDeckControl(code) != 0; }, 5000);
    }
    Transport DeckTransport() const { return world->Device(1)->Status().transport; }
    std::vector<uint32_t> SyncRecWords() const { return {Word(0xC080), Word(0xC084), Word(0xC088), Word(0xC08C)}; }
    bool Logged(const std::string& text)
    {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos)
                return true;
        for (std::string& line : TakeLog()) {
            log.push_back(std::move(line));
            if (log.back().find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<uint32_t> RecordedSums() const
    {
        std::vector<uint32_t> out;
        for (const auto& [position, sum] : Recorded())
            out.push_back(sum);
        return out;
    }

    // What the tape of the deck holds where something was recorded: tape position and checksum.
    std::vector<std::pair<int64_t, uint32_t>> Recorded() const
    {
        std::vector<std::pair<int64_t, uint32_t>> out;
        std::unique_ptr<dvworld::TapeSource> file = dvworld::OpenDvFile(dvworld::TapesFolder(root.path()) / "master.dv");
        if (!file)
            return out;
        std::vector<uint8_t> frame(dvworld::FrameBytes(standard));
        for (int64_t p = 0; p < file->Frames(); ++p)
            if (file->ReadFrame(p, frame.data()) && softcodec::dv::FrameStandard(frame.data()))
                out.emplace_back(p, dvworld::VideoChecksum(frame.data(), standard));
        return out;
    }

    std::vector<std::string> log;
};

// Armed before the start (the recording begins the transport) and while the output runs: in
// both the board holds the frame going out, takes nothing more from the ring until the board
// side lets go, and after the abort and the resume the queue plays on without a frame lost.
TEST_F(SyncRecEndToEnd, AnArmedRecordingHoldsTheOutputAndAfterItsAbortTheQueuePlaysOnInOrder)
{
    constexpr uint32_t kFrames = 80;
    constexpr DWORD kHeld = 8;  // far fewer frames than the transport wait of an armed recording
    for (uint32_t armAt : {0u, 30u}) {
        SCOPED_TRACE(testing::Message() << "armed at played frame " << armAt);
        Checksums(0, kFrames);
        ASSERT_TRUE(KvtBeginPlayback());
        const size_t before = ShownCount();
        bool armed = false, released = false;
        auto arm = [&] {
            ASSERT_TRUE(KvtSyncRec(KvtGetPlaybackFrame() + 10, 7, -7));
            armed = true;
            EXPECT_EQ(KvtGetDriverState(), 18u);
            EXPECT_TRUE(KvtIsSyncRec());
        };
        Play(
            kFrames,
            [&] {
                if (armAt == 0)
                    arm();
                else
                    ASSERT_TRUE(KvtStartPlayback());
            },
            [&](uint32_t played) {
                if (!armed && played >= armAt)
                    arm();
                if (!armed || released)
                    return;
                // The frame going out when the pause came may still count.
                ASSERT_TRUE(WaitFrames(1));
                const uint32_t held = KvtGetPlaybackFrame();
                const size_t shownAt = ShownCount();
                ASSERT_TRUE(WaitFrames(kHeld));
                EXPECT_EQ(KvtGetPlaybackFrame(), held) << "armed, nothing more leaves the ring";
                const std::vector<uint32_t> holding = Shown(shownAt);
                EXPECT_GE(holding.size(), size_t(kHeld) / 2) << "the held frame keeps going out";
                EXPECT_LE(Collapsed(holding).size(), 1u) << "one frame held on the output";

                ASSERT_TRUE(KvtSyncRecAbort());
                EXPECT_FALSE(KvtIsSyncRec());
                EXPECT_EQ(Word(0xC084), 0u);
                EXPECT_EQ(Word(0xC08C), 0u);
                EXPECT_EQ(KvtGetDriverState(), 18u) << "the playback stays";
                EXPECT_EQ(KvtPausePlayback(0), 0u);
                EXPECT_EQ(board->ReadRegister(0x100) & 0xC000, 0x4000u) << "running, the pause let go";
                released = true;
            });
        ASSERT_TRUE(released);
        ASSERT_TRUE(KvtStopPlayback());
        ASSERT_TRUE(KvtEndPlayback());
        const std::vector<uint32_t> shown = Collapsed(Shown(before));
        const std::vector<uint32_t> expected = Checksums(0, kFrames);
        ASSERT_GE(shown.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), shown.begin()))
            << "the frames from the first on, each once, none lost at the hold";
    }
}

// The deck records the frame the output sent in each frame period at the next tape position:
// the tape holds the monitor's frames one for one over a run of consecutive positions, every
// played frame among them, and none of the frames that went out after the deck stopped.
TEST_F(SyncRecEndToEnd, TheDeckKeepsExactlyTheFramesTheOutputSentWhileItRecorded)
{
    constexpr uint32_t kRecorded = 60, kFrames = 100;
    Checksums(0, kFrames);
    ASSERT_TRUE(KvtSetInputChannel(16));
    ASSERT_TRUE(DeckCommand(kDeckRecord));
    ASSERT_TRUE(PumpUntil([&] { return DeckTransport() == Transport::Record; }, 5000));
    // The tape threads before it records: twice that long in frames.
    ASSERT_TRUE(WaitFrames(DWORD(std::lround(worldSettings.dv[0].deck.threadSeconds * 25 * 2))));
    EXPECT_TRUE(Recorded().empty()) << "nothing was played yet";

    ASSERT_TRUE(KvtBeginPlayback());
    const size_t before = ShownCount();
    size_t shownAtStop = 0;
    Play(
        kFrames, [] { ASSERT_TRUE(KvtStartPlayback()); },
        [&](uint32_t played) {
            if (played < kRecorded || shownAtStop)
                return;
            ASSERT_TRUE(DeckCommand(kDeckStop));
            ASSERT_TRUE(PumpUntil([&] { return DeckTransport() == Transport::Stop; }, 5000));
            shownAtStop = ShownCount();
        });
    ASSERT_NE(shownAtStop, 0u);
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
    ASSERT_TRUE(WaitFrames(5));
    EXPECT_EQ(DeckTransport(), Transport::Stop) << "the deck stays stopped";

    const std::vector<std::pair<int64_t, uint32_t>> recorded = Recorded();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().first - recorded.front().first + 1, int64_t(recorded.size()))
        << "no hole in the recording";
    std::vector<uint32_t> onTape;
    for (const auto& [position, sum] : recorded)
        onTape.push_back(sum);
    const std::vector<uint32_t> shown = Shown(before);
    const auto run = std::search(shown.begin(), shown.end(), onTape.begin(), onTape.end());
    ASSERT_NE(run, shown.end()) << "the tape holds what the output sent, frame for frame";
    EXPECT_LE(size_t(run - shown.begin()) + onTape.size(), shownAtStop - before)
        << "nothing recorded after the deck stopped";
    EXPECT_TRUE(Contains(Collapsed(onTape), Checksums(0, kRecorded))) << "every frame played while recording";
    const std::vector<uint32_t> late = Checksums(kFrames - 10, 10);
    for (uint32_t sum : onTape)
        EXPECT_EQ(std::find(late.begin(), late.end(), sum), late.end()) << "a frame played after the stop";
}

// A synchronised recording of the frames asked for, with the transport wait of 192 frames: the
// deck gets the record command at the lead, the output lets go at the delay, the pause command
// comes at the pause frame, and the deck engages both 7 frames after their command. The tape
// then holds the frames the output sent from 7 frames after the lead to 7 frames after the
// pause frame, frame k of the playback going out 'delay' frames after the arming (the first
// frame, held, before). With the settings of a new machine that is exactly the frames asked for.
struct SyncRecCase
{
    const char* name;
    int32_t delay, lead;  // SyncRec.Delay and SyncRec.Flying
    int32_t first, end;   // frames of the playback on tape: first to end - 1, frame 0 for those below
};
void PrintTo(const SyncRecCase& c, std::ostream* os) { *os << c.name; }

class SyncRecRun : public SyncRecEndToEnd, public testing::WithParamInterface<SyncRecCase>
{
};

TEST_P(SyncRecRun, TheTapeHoldsTheFramesTheDelayAndTheLeadSay)
{
    constexpr uint32_t kAsked = 40, kFrames = 60;  // the writer queues more than is asked for
    const SyncRecCase& c = GetParam();
    Checksums(0, kFrames);
    ASSERT_TRUE(KvtSetInputChannel(16));
    if (c.delay == 7 && c.lead == -7) {
        EXPECT_EQ(KvtGetSyncRecDelay(), 7) << "the settings of a new machine";
        EXPECT_EQ(KvtGetSyncRecPauseFlying(), -7);
    }
    ASSERT_TRUE(KvtSetSyncRecParams(c.delay, c.lead));
    ASSERT_TRUE(KvtBeginPlayback());
    const size_t before = ShownCount();
    Play(
        kFrames,
        [&] {
            ASSERT_TRUE(KvtSyncRecStart(kAsked));
            EXPECT_TRUE(KvtIsSyncRec());
        },
        [](uint32_t) {});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(PumpUntil([&] { return !KvtIsSyncRec() && DeckTransport() == Transport::RecordPause; }, 20000))
        << "transport " << int(DeckTransport());
    EXPECT_EQ(SyncRecWords(), std::vector<uint32_t>(4, 0)) << "disarmed by the board side";
    EXPECT_EQ(KvtGetDriverState(), 18u) << "the playback goes on";
    ASSERT_TRUE(WaitFrames(10));
    EXPECT_EQ(DeckTransport(), Transport::RecordPause) << "the deck waits in record-pause";
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());

    const std::vector<uint32_t> shown = Collapsed(Shown(before));
    const std::vector<uint32_t> played = Checksums(0, kFrames);
    ASSERT_GE(shown.size(), played.size());
    ASSERT_TRUE(std::equal(played.begin(), played.end(), shown.begin())) << "the output sent every frame in order";

    const std::vector<std::pair<int64_t, uint32_t>> recorded = Recorded();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().first - recorded.front().first + 1, int64_t(recorded.size())) << "no hole on the tape";
    std::vector<uint32_t> expected;
    for (int32_t k = c.first; k < c.end; ++k)
        expected.push_back(Checksum(std::max(k, 0)));
    const std::vector<uint32_t> onTape = RecordedSums();
    EXPECT_EQ(onTape.size(), expected.size());
    EXPECT_EQ(onTape, expected) << "frames " << c.first << " to " << c.end - 1 << " of the playback";
}

INSTANTIATE_TEST_SUITE_P(
    DelayAndLead, SyncRecRun,
    testing::Values(SyncRecCase{"Defaults", 7, -7, 0, 40},      // d 199, e 192, q 232: the frames asked for
                    SyncRecCase{"NoDelayNoLead", 0, 0, 7, 47},  // d 192, e 192, q 232
                    SyncRecCase{"NegativeDelay", -3, -7, 10, 40},  // d 192, e 195, q 225
                    SyncRecCase{"LateRelease", 10, 5, -3, 52},  // d 202, e 192, q 247: the held frame 4 times
                    SyncRecCase{"PauseBeforeRelease", 7, -45, 0, 8}),  // q 194 below d: d + 1
    [](const auto& info) { return std::string(info.param.name); });

// An abort while the output is held and while the deck records: the deck stops at once, the tape
// keeps only frames the output sent before the abort returned (the first ones of the playback,
// in order), and the output, let go by the board side, plays the queue on without a resume.
TEST_F(SyncRecEndToEnd, AnAbortStopsTheDeckAtOnceAndTheOutputPlaysOn)
{
    constexpr uint32_t kAsked = 40, kFrames = 60;
    Checksums(0, kFrames);
    ASSERT_TRUE(KvtSetInputChannel(16));
    for (bool whileRecording : {false, true}) {
        SCOPED_TRACE(whileRecording ? "aborted while the deck records" : "aborted while the output is held");
        ASSERT_TRUE(KvtBeginPlayback());
        const size_t before = ShownCount();
        size_t shownAtAbort = 0;
        uint32_t playedAtAbort = 0;
        Play(
            kFrames, [&] { ASSERT_TRUE(KvtSyncRecStart(kAsked)); },
            [&](uint32_t played) {
                if (shownAtAbort)
                    return;
                if (whileRecording) {
                    if (played < 20)
                        return;
                    EXPECT_EQ(DeckTransport(), Transport::Record);
                } else {
                    ASSERT_TRUE(WaitFrames(100));
                    EXPECT_EQ(KvtGetPlaybackFrame(), 0u) << "held";
                    EXPECT_EQ(DeckTransport(), Transport::RecordPause) << "ready for the record command";
                }
                playedAtAbort = KvtGetPlaybackFrame();
                ASSERT_TRUE(KvtSyncRecAbort());
                shownAtAbort = ShownCount();
                EXPECT_FALSE(KvtIsSyncRec());
                ASSERT_TRUE(PumpUntil([&] { return DeckTransport() == Transport::Stop; }, 200)) << "stopped at once";
            });
        ASSERT_NE(shownAtAbort, 0u);
        ASSERT_TRUE(WaitFrames(10));
        EXPECT_EQ(DeckTransport(), Transport::Stop);
        EXPECT_EQ(SyncRecWords(), std::vector<uint32_t>(4, 0));
        ASSERT_TRUE(KvtStopPlayback());
        ASSERT_TRUE(KvtEndPlayback());

        const std::vector<uint32_t> all = Shown(before);
        const std::vector<uint32_t> shown = Collapsed(all);
        const std::vector<uint32_t> played = Checksums(0, kFrames);
        ASSERT_GE(shown.size(), played.size());
        EXPECT_TRUE(std::equal(played.begin(), played.end(), shown.begin())) << "the output played on, in order";

        const std::vector<uint32_t> onTape = RecordedSums();
        if (!whileRecording) {
            EXPECT_TRUE(onTape.empty()) << "nothing recorded";
            continue;
        }
        ASSERT_FALSE(onTape.empty());
        EXPECT_EQ(onTape, Checksums(0, int64_t(onTape.size()))) << "the first frames of the playback";
        EXPECT_GE(onTape.size() + 1, size_t(playedAtAbort)) << "recorded up to the abort";
        const std::vector<uint32_t> sentBefore(all.begin(), all.begin() + ptrdiff_t(shownAtAbort - before));
        EXPECT_NE(std::find(sentBefore.begin(), sentBefore.end(), onTape.back()), sentBefore.end())
            << "the last frame on tape went out before the abort";
    }
}

// Without a deck that can record on the DV output the recording cannot happen: the board side
// says so in the board's log and holds the output, past the whole recording's time, until the
// abort; then the queue plays, in order.
struct NoRecorderCase
{
    const char* name;
    dvworld::DeviceKind device;
    const char* tape;
    const char* logged;
};
void PrintTo(const NoRecorderCase& c, std::ostream* os) { *os << c.name; }

class SyncRecWithoutRecorder : public SyncRecEndToEnd, public testing::WithParamInterface<NoRecorderCase>
{
protected:
    void Configure(dvworld::DvPortSettings& dv1) override
    {
        dv1.device = GetParam().device;
        dv1.tape = GetParam().tape;
    }
};

TEST_P(SyncRecWithoutRecorder, TheOutputStaysHeldUntilTheAbort)
{
    constexpr uint32_t kAsked = 20, kFrames = 40;
    Checksums(0, kFrames);
    ASSERT_TRUE(KvtBeginPlayback());
    const size_t before = ShownCount();
    bool aborted = false;
    Play(
        kFrames, [&] { ASSERT_TRUE(KvtSyncRecStart(kAsked)); },
        [&](uint32_t) {
            if (aborted)
                return;
            ASSERT_TRUE(WaitFrames(192 + 7 + kAsked + 30));
            EXPECT_EQ(KvtGetPlaybackFrame(), 0u) << "held past the recording's end";
            EXPECT_TRUE(KvtIsSyncRec());
            EXPECT_NE(Word(0xC08C), 0u);
            EXPECT_TRUE(Logged(GetParam().logged));
            ASSERT_TRUE(KvtSyncRecAbort());
            aborted = true;
        });
    ASSERT_TRUE(aborted);
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
    const std::vector<uint32_t> shown = Collapsed(Shown(before));
    const std::vector<uint32_t> played = Checksums(0, kFrames);
    ASSERT_GE(shown.size(), played.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), shown.begin())) << "after the abort the queue plays, in order";
}

INSTANTIATE_TEST_SUITE_P(
    OnTheOutput, SyncRecWithoutRecorder,
    testing::Values(NoRecorderCase{"NoDevice", dvworld::DeviceKind::None, "generated", "no device on the DV output"},
                    NoRecorderCase{"DeckWithoutTape", dvworld::DeviceKind::Deck, "none", "does not record"},
                    NoRecorderCase{"Camera", dvworld::DeviceKind::Camera, "generated", "does not record"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
