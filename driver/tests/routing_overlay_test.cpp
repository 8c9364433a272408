// The overlay geometry: the video DMA and scaler registers for the view's surface (worked through
// by hand from the set-up rules for a few destinations), the thumbnail set-up of playback, and
// the overlay's start and stop.
#include "avtest.h"

#include <kvtxdd.h>

#include <win32test/clock.h>

#include <atomic>

namespace {

using avtest::AvTest;
using drivertest::WriteSetting;

// The DMA takes the surface's bus address: the low 32 bits of the address its process sees,
// which on this machine has bits above them.
constexpr uint32_t kBus = 0x10000000;
constexpr DWORD_PTR kSurface = (DWORD_PTR(0x7F5A) << 32) | kBus;

struct Registers {
    uint32_t offset, value;
};

class Overlay : public AvTest
{
protected:
    Overlay() { ownedClock = true; }
    void SetUp() override { ASSERT_TRUE(DDOpen(0)); }
    void TearDown() override
    {
        AvTest::TearDown();
        DDDestroyOverlay(0);
        DDClose(0);
    }
    void Surface(DWORD type) { ASSERT_TRUE(DDCreateOverlay(nullptr, 720, 480, type)); }
    void ExpectRegisters(std::initializer_list<Registers> expected)
    {
        for (const Registers& r : expected)
            EXPECT_EQ(board->ReadRegister(r.offset), r.value) << "register 0x" << std::hex << r.offset;
    }
    uint32_t Mc1() const { return board->ReadRegister(0xFC); }
};

struct RgbCase {
    DWORD type;              // surface type: 1 top-down, 2 bottom-up
    uint32_t adapter;        // DisplayAdapter
    DWORD width, height;
    std::vector<Registers> registers;
};

TEST_F(Overlay, RgbDestinationsSetVideoDma1AndTheScaler)
{
    const RgbCase cases[] = {
        // Both fields at full size: no scaling.
        {1, 0, 720, 480,
         {{0x00, kBus + 1440}, {0x04, kBus}, {0x08, kBus + 1440 * 480}, {0x0C, 2880}, {0x10, 0},
          {0x14, 0xF002D0}, {0x50, 0x01400100}, {0x54, 0}, {0x5C, 20 << 12}, {0x60, 0}, {0x64, 255},
          {0x68, 0x20000}, {0x6C, 0x40006A}, {0x78, 0x80000000}, {0x70, 0x80400040}, {0x74, 0}}},
        // 288 of 480 lines: a vertical scale within the frame.
        {1, 0, 720, 288,
         {{0x00, kBus + 1440}, {0x04, kBus}, {0x08, 0x10065400}, {0x0C, 2880}, {0x60, 0x53C0297A},
          {0x64, 255}, {0x68, 0x20000}}},
        // One field at a quarter: the lines doubled, then decimated, and a prescale of 4.
        {1, 1, 180, 100,
         {{0x00, 0x10046500}, {0x04, kBus}, {0x08, 0x10046500}, {0x0C, 1440}, {0x60, 0xCA40A54A},
          {0x64, 0x10102}, {0x68, 0x180C0000}, {0x6C, 0x8040006A}, {0x78, 0}}},
        // A bottom-up surface in one field: the even field's 240 lines go down from the end of the
        // picture (240 x 1440 bytes on) to its start; the odd base waits at the protection
        // address a line below the surface.
        {2, 1, 360, 240,
         {{0x00, 0x0FFFFA60}, {0x04, 0x10054600}, {0x08, 0x0FFFFA60}, {0x0C, 0xFFFFFA60}, {0x60, 0}, {0x64, 255},
          {0x68, 0x10040000}, {0x6C, 0x8040006A}, {0x78, 0}}},
    };
    Open();
    for (const RgbCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " type " << c.type);
        Surface(c.type);
        ASSERT_TRUE(KvtSetAdjustment(2, c.adapter));
        ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, c.width, c.height, 1));
        for (const Registers& r : c.registers)
            EXPECT_EQ(board->ReadRegister(r.offset), r.value) << "register 0x" << std::hex << r.offset;
        EXPECT_TRUE(Mc1() & 0x40) << "video DMA 1 runs";
        EXPECT_EQ(Word(0xC04C), 1u);
        EXPECT_EQ(Word(0xC070), 0u);
        ASSERT_TRUE(KvtStopOverlay());
        EXPECT_EQ(board->ReadRegister(0x04), 0u);
        EXPECT_FALSE(Mc1() & 0x40);
    }
}

TEST_F(Overlay, YuvDestinationsSetVideoDma3AndHalveBelowHalfWidth)
{
    Open();
    Surface(0);
    ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, 360, 240, 0));
    ExpectRegisters({{0x30, 0x10054600}, {0x34, kBus}, {0x38, 0x10054600}, {0x3C, 1440}, {0x40, 0},
                     {0x44, 0xF002D0}, {0x50, 0x01400140}, {0x54, 0}, {0x58, 0x60A03500}, {0x70, 0x80400040}});
    EXPECT_EQ(Word(0xC0A0) & 0x300, 0x100u);
    EXPECT_TRUE(Mc1() & 0x10) << "video DMA 3 runs";
    ASSERT_TRUE(KvtStopOverlay());
    EXPECT_EQ(board->ReadRegister(0x34), 0u);
    EXPECT_FALSE(Mc1() & 0x10);

    ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, 180, 120, 0));
    ExpectRegisters({{0x30, 0x1002A300}, {0x44, 0xF00168}, {0x58, 0x60A21A00}});
    EXPECT_EQ(Word(0xC0A0) & 0x300, 0x300u);
}

TEST_F(Overlay, StartsOnceAndStopsOnlyWhenOn)
{
    Open();
    Surface(1);
    EXPECT_FALSE(KvtStopOverlay()) << "the overlay is off";
    ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, 720, 480, 1));
    // Already on: the new values are kept for the next geometry, nothing is set now.
    ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, 360, 240, 1));
    EXPECT_EQ(board->ReadRegister(0x0C), 2880u);
    EXPECT_EQ(Word(0xC04C), 1u);
    EXPECT_TRUE(KvtStopOverlay());
    EXPECT_EQ(Word(0xC04C), 0u);
    EXPECT_FALSE(KvtStopOverlay());
}

// A stop waiting for the board mutex has not yet lowered the count: a start meanwhile finds the
// overlay on, and the stop then takes it off whole, the count and the DMA together.
TEST_F(Overlay, AStopWaitingForTheMutexLeavesTheCountToItsTurn)
{
    Open();
    Surface(1);
    ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, 720, 480, 1));
    ASSERT_NE(Mc1() & 0x40, 0u);
    auto holder = std::make_unique<drivertest::HeldBoardMutex>();
    const int waiting = win32test::ClockWaiters();
    BOOL stopped = FALSE;
    win32test::ClockThread stopper([&] { stopped = KvtStopOverlay(); });
    while (win32test::ClockWaiters() <= waiting)
        Sleep(0);
    EXPECT_EQ(Word(0xC04C), 1u) << "lowered before the mutex was had";
    EXPECT_TRUE(KvtStartOverlay(nullptr, kSurface, 720, 480, 1));
    holder.reset();
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Word(0xC04C), 0u);
    EXPECT_EQ(Mc1() & 0x40, 0u);
}

// A destination the scaler cannot make would divide by zero in its set-up: nothing is set.
TEST_F(Overlay, ADestinationWithoutWidthOrLinesSetsNothing)
{
    Open();
    Surface(1);
    for (DWORD width : {0u, 721u}) {
        ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, width, 480, 1));
        EXPECT_EQ(board->ReadRegister(0x0C), 0u);
        EXPECT_FALSE(Mc1() & 0x40);
        ASSERT_TRUE(KvtStopOverlay());
    }
    ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, 720, 0, 1));
    EXPECT_EQ(board->ReadRegister(0x0C), 0u);
}

TEST_F(Overlay, TheDisplayAdapterChoosesThePixelFormatOfTheRouteInUse)
{
    Open();
    Surface(1);
    ASSERT_TRUE(KvtSetInputChannel(16));
    ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, 720, 480, 1));
    EXPECT_EQ(board->ReadRegister(0x78), 0x80000000u);
    EXPECT_EQ(Word(0xC070), 16u);
    ASSERT_TRUE(KvtSetAdjustment(2, 2));
    EXPECT_EQ(board->ReadRegister(0x78), 0u);
    // An adapter the board cannot write for sets nothing.
    board->WriteRegister(0x78, 0x12345678);
    ASSERT_TRUE(KvtSetAdjustment(2, 3));
    EXPECT_EQ(board->ReadRegister(0x78), 0x12345678u);
    EXPECT_EQ(KvtGetAdjustment(2), 3u);
    EXPECT_EQ(KvtGetAdjustment(130), 3u);
}

TEST_F(Overlay, PlaybackUsesItsPositionsAndTheEndOfPlaybackPutsTheInputBack)
{
    WriteSetting("RgbPlaybackX", "50");
    WriteSetting("RgbPlaybackY", "7");
    Open();
    Surface(1);
    ASSERT_TRUE(KvtStartOverlay(nullptr, kSurface, 720, 480, 1));
    EXPECT_EQ(board->ReadRegister(0x6C) & 0xFFF, 106u);
    ASSERT_TRUE(KvtBeginPlayback());
    EXPECT_EQ(board->ReadRegister(0x6C) & 0xFFF, 50u);
    EXPECT_EQ(board->ReadRegister(0x5C), 7u << 12);
    EXPECT_EQ(Word(0xC070), 0u) << "playback does not become the overlay's route";
    ASSERT_TRUE(KvtEndPlayback());
    EXPECT_EQ(board->ReadRegister(0x6C) & 0xFFF, 106u);
    EXPECT_EQ(board->ReadRegister(0x5C), 20u << 12);
}

TEST_F(Overlay, ThumbnailPlaybackScalesIntoTheThumbnailBuffersWithoutASurface)
{
    Open();
    ASSERT_TRUE(KvtBeginPlayback120x80());
    EXPECT_EQ(board->ReadRegister(0x78), 0x83000000u);
    EXPECT_EQ(board->ReadRegister(0x0C), uint32_t(-240));
    EXPECT_EQ(board->ReadRegister(0x68), 0x18140000u) << "prescale 6";
    EXPECT_TRUE(Mc1() & 0x40);
    ASSERT_TRUE(KvtEndPlayback());
}

}  // namespace
