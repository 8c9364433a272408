// Synchronised recording: the words that arm the board side, from the start frame, the delay,
// the pause lead and the transport wait; the refusals; disarming.
#include "avtest.h"

namespace {

using avtest::AvTest;
using drivertest::WriteSetting;

struct ArmCase {
    uint32_t start;
    int32_t delay;
    int32_t lead;
    bool armed;
    uint32_t words[4];  // 0xC080 delay, 0xC084 start, 0xC088 lead, 0xC08C pause
};

class SyncRec : public AvTest
{
protected:
    SyncRec() { ownedClock = true; }
    std::vector<uint32_t> Words() const { return {Word(0xC080), Word(0xC084), Word(0xC088), Word(0xC08C)}; }
};

// With the transport wait T: a delay g from 0 up waits g + T frames, a negative one waits T and
// leads by T - g; the pause frame comes p after the start and never before the delay.
TEST_F(SyncRec, ArmsTheBoardSideWithTheWordsOfItsArithmetic)
{
    const ArmCase cases[] = {
        {100, 7, -7, true, {199, 299, 192, 292}},
        {100, -3, -7, true, {192, 292, 195, 285}},
        {5, 7, 0, true, {199, 204, 192, 204}},
        {0, 7, -7, true, {199, 199, 192, 200}},          // the pause would come before the delay
        {0, 7, -10, false, {}},                           // the pause before the lead
        {0xFFFFFFF0u, 7, -7, false, {}},                  // the start frame wraps
    };
    Open();
    for (const ArmCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " delay " << c.delay << " lead " << c.lead);
        ASSERT_TRUE(KvtSyncRecAbort());
        ASSERT_TRUE(KvtBeginPlayback());
        EXPECT_EQ(KvtSyncRec(c.start, c.delay, c.lead), c.armed ? TRUE : FALSE);
        if (c.armed) {
            EXPECT_EQ(Words(), std::vector<uint32_t>(c.words, c.words + 4));
            EXPECT_EQ(KvtGetDriverState(), 18u);
            EXPECT_EQ(board->ReadRegister(0x100) & 0xC000, 0xC000u) << "runs, held until the board side lets go";
            EXPECT_TRUE(KvtIsSyncRec());
            ASSERT_TRUE(KvtStopPlayback());
        } else {
            EXPECT_EQ(Words(), std::vector<uint32_t>(4, 0));
            EXPECT_EQ(KvtGetDriverState(), 17u) << "the playback begun stays";
            EXPECT_FALSE(KvtIsSyncRec());
        }
        ASSERT_TRUE(KvtEndPlayback());
    }
}

TEST_F(SyncRec, TheTransportWaitComesFromTheSettings)
{
    WriteSetting("SyncRec.TransWait", "10");
    Open();
    ASSERT_TRUE(KvtSyncRec(50, 7, -7)) << "begins the playback itself";
    EXPECT_EQ(Words(), (std::vector<uint32_t>{17, 67, 10, 60}));
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
}

TEST_F(SyncRec, TheStartFormUsesTheStoredDelayAndLead)
{
    Open();
    EXPECT_EQ(KvtGetSyncRecDelay(), 7);
    EXPECT_EQ(KvtGetSyncRecPauseFlying(), -7);
    ASSERT_TRUE(KvtSetSyncRecParams(5, -2));
    EXPECT_EQ(KvtGetAdjustment(16), 5u);
    EXPECT_EQ(KvtGetAdjustment(17), 0xFFFEu);
    ASSERT_TRUE(KvtSetSyncRecDelay(-4));
    ASSERT_TRUE(KvtSetSyncRecPauseFlying(3));
    EXPECT_EQ(KvtGetSyncRecDelay(), -4);
    ASSERT_TRUE(KvtSyncRecStart(100));
    EXPECT_EQ(Words(), (std::vector<uint32_t>{192, 292, 196, 295}));
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
}

TEST_F(SyncRec, IsArmedOnlyWhilePlayingAndTheAbortDisarms)
{
    Open();
    EXPECT_FALSE(KvtIsSyncRec());
    ASSERT_TRUE(KvtSyncRec(100, 7, -7));
    EXPECT_TRUE(KvtIsSyncRec());
    ASSERT_TRUE(KvtPausePlayback(1));
    EXPECT_FALSE(KvtIsSyncRec()) << "paused";
    ASSERT_EQ(KvtPausePlayback(0), 0u);
    EXPECT_TRUE(KvtSyncRecAbort());
    EXPECT_EQ(Words(), std::vector<uint32_t>(4, 0));
    EXPECT_FALSE(KvtIsSyncRec());
    EXPECT_EQ(KvtGetDriverState(), 18u) << "the playback goes on";
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
}

TEST_F(SyncRec, IsRefusedWhileCapturing)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(16));
    ASSERT_TRUE(KvtBeginCapture());
    EXPECT_FALSE(KvtSyncRec(100, 7, -7));
    EXPECT_EQ(KvtGetDriverState(), 1u);
    EXPECT_EQ(Words(), std::vector<uint32_t>(4, 0));
    ASSERT_TRUE(KvtEndCapture());
}

}  // namespace
