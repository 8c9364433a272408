// The Vordane-RT device through VOLX's detection on a machine whose board is of that family,
// over the family's simulated library: the play and its audio, the family's board lock word,
// the ring set up anew at every switch on, and the device's own locks across two devices.
#include <IHal.h>

#include "familyplay.h"
#include "volxload.h"

#include <families/board.h>

#include <SharedStateBlock.h>

#include <testroot.h>

#include <win32test/clock.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class VordaneRtTest : public haltest::FamilyDeviceTest
{
protected:
    VordaneRtTest() : FamilyDeviceTest("Vordane-RT", "zelr", "Sarvico Vordane-RT") {}
};

// The family counts one played frame more than the Kelbrin-RT family for the same counters.
TEST_F(VordaneRtTest, PlaysEveryQueuedFrameInOrderWithItsAudio)
{
    win32test::OwnedClock clock;
    haltest::PlayAndCheck(device, board, Folder(), 1);
}

// Another program's hold of the board (the lock word at common + 4) is waited for 50 times
// 100 ms, then taken regardless; the start-up word is given back either way.
TEST_F(VordaneRtTest, EnableTakesTheBoardLockAfterFiftyTries)
{
    win32test::OwnedClock clock;
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    Common()->boardReleased = 1;
    const DWORD before = GetTickCount();
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    EXPECT_GE(GetTickCount() - before, 5000u) << "the 50 tries on the test's clock";
    EXPECT_EQ(Common()->boardReleased, 1) << "held by this device now";
    EXPECT_EQ(Common()->block.startingUp, 0);
    EXPECT_EQ(board->Status().state, families::kStateRunning);
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
}

// A program's start-up flag set meanwhile stops the switch on and stays set.
TEST_F(VordaneRtTest, EnableLeavesAnotherProgramsStartUpFlagAlone)
{
    win32test::OwnedClock clock;
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    Common()->block.startingUp = 1;
    EXPECT_EQ(device->Enable(nullptr, 1), 0);
    EXPECT_EQ(Common()->block.startingUp, 1) << "its flag kept";
    EXPECT_EQ(board->Status().state, families::kStateIdle);
    Common()->block.startingUp = 0;
    EXPECT_EQ(device->Enable(nullptr, 1), 1);
    EXPECT_EQ(Common()->block.startingUp, 0);
    EXPECT_EQ(device->Enable(nullptr, 0), 1);
}

// Every switch on ends the ring and begins it again, the rate unchanged; the still (0x8010)
// fills every ring frame and the run starts two frames past the output.
TEST_F(VordaneRtTest, EverySwitchOnBeginsTheRingAgain)
{
    root.appendMachineIni("[Families]\nClock=manual\n");
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(device->Enable(nullptr, 1), 1);
        EXPECT_EQ(Common()->boardReleased, 1) << "a free board taken";
        EXPECT_EQ(board->Status().logged, 1u) << "the ring begun anew: only its first frame out";
        for (uint32_t n = 0; n < board->Status().ringFrames; ++n) {
            const uint8_t* picture = board->Picture(n);
            ASSERT_EQ(picture[0], 0x10);
            ASSERT_EQ(picture[1], 0x80);
        }
        board->Step(1);
        EXPECT_GT(board->Status().logged, 0u);
        ASSERT_EQ(device->Enable(nullptr, 0), 1);
    }
    // In play, the played frames run one ahead of the frames from the run's start.
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    ASSERT_EQ(device->Play(0, 100, 0), 1);
    const int32_t runStart = int32_t(board->Status().counter) + 1;
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(device->GetNextFrameBuffer(), nullptr);
    ASSERT_EQ(device->Update(0), 1);
    board->Step(3);
    EXPECT_EQ(device->GetPlayedFrames(), int32_t(board->Status().counter) - runStart + 1);
    ASSERT_EQ(device->Stop(), 1);
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
}

// The device's locks belong to the family's class: a second device keeps them after the first
// one's release, and the last release lets them go after it has left them (the sanitizer build
// sees a lock used after it went).
TEST_F(VordaneRtTest, TheLocksOutliveEveryReleaseButTheLast)
{
    win32test::OwnedClock clock;
    IHal* second = haltest::CreateDevice(volx);
    ASSERT_NE(second, nullptr);
    ASSERT_STREQ(second->GetBoardInfo()->displayName, "Sarvico Vordane-RT");
    ASSERT_EQ(device->Release(), 1);
    device = nullptr;
    ASSERT_EQ(second->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(second->Enable(nullptr, 1), 1);
    EXPECT_EQ(Common()->block.realtimeDeviceActive, 1);
    ASSERT_EQ(second->Enable(nullptr, 0), 1);
    ASSERT_EQ(second->Release(), 1);
    EXPECT_EQ(Common()->block.realtimeDeviceActive, 0) << "the last release let the board go";
    EXPECT_EQ(Common()->useCount, 0);
}

}  // namespace
