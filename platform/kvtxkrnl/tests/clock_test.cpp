// The video clock, stepped by hand and driven in real time.
#include "fixture.h"

#include <boardsim/clock.h>
#include <boardsim/saa7146.h>

#include <cstring>
#include <optional>
#include <thread>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;
using namespace std::chrono_literals;

// Moves a simulated board through time and checks how many video fields pass and which standard
// sets their rate. The fixture's board is advanced by exact spans and then read back through its
// field count, state, registers and status text, so those results do not depend on the machine's
// speed. One test instead lets a clock object run the board while the test thread sleeps. The last
// two program the FPGA, the video decoder and the encoder first and count fields only afterwards,
// since that programming decides the standard.
class Clock : public BoardTest {};

TEST_F(Clock, FieldsComeAtTheStandardsRate)
{
    struct Case
    {
        VideoStandard standard;
        std::chrono::nanoseconds time;
        // Whole fields only: 1000 ms of NTSC is 59.94 fields and counts 59, 999 ms of PAL is 49.95
        // and counts 49.
        uint64_t fields;
    } cases[] = {
        {VideoStandard::Ntsc, 1001ms, 60},  // 30000/1001 frames a second
        {VideoStandard::Ntsc, 1000ms, 59},
        {VideoStandard::Pal, 1000ms, 50},
        {VideoStandard::Pal, 999ms, 49},
    };
    for (const Case& c : cases) {
        BoardSettings settings;
        settings.standard = c.standard;
        Make(settings);
        board->AdvanceTime(c.time);
        EXPECT_EQ(board->Fields(), c.fields);
        EXPECT_EQ(board->Now(), c.time);
    }
    // In small steps as in one.
    Make({});
    // An NTSC field lasts about 16.68 ms, never a whole number of these steps, so the count
    // reaches 60 only if the part of a field left over is carried from step to step.
    for (int i = 0; i < 1001; ++i)
        board->AdvanceTime(1ms);
    EXPECT_EQ(board->Fields(), 60u);
}

TEST_F(Clock, FieldStartsMoveThePsrFieldBitAndTheFrameEvent)
{
    // The bit's starting level is read, not assumed; the loop only asks that it flips at each
    // field.
    uint32_t psr = board->ReadRegister(kPsr) & kStatusFida;
    for (int i = 1; i <= 6; ++i) {
        board->AdvanceTime(board->TimeToNextField());
        ASSERT_EQ(board->Fields(), uint64_t(i));
        uint32_t now = board->ReadRegister(kPsr) & kStatusFida;
        EXPECT_NE(now, psr) << "field " << i;
        psr = now;
        // Fields count from 1 and two make a frame, so fields 1, 3 and 5 start one and must show
        // both frame events, while 2, 4 and 6 must show neither.
        bool first = i % 2 == 1;
        EXPECT_EQ(bool(board->State().events & kEventFrame), first);
        EXPECT_EQ(bool(board->State().events & kEventFrameFlag), first);
    }
}

TEST_F(Clock, StandardChangeTakesEffectAtOnce)
{
    // 1001 ms ends exactly on the 60th NTSC field, so no part of a field is left over and the PAL
    // second adds exactly 50.
    board->AdvanceTime(1001ms);
    board->SetStandard(VideoStandard::Pal);
    board->AdvanceTime(1s);
    EXPECT_EQ(board->Fields(), 60u + 50u);
}

TEST(RealTimeClock, DrivesTheBoardUntilDestroyed)
{
    Board board;
    // Atomic because the count rises while this thread is sleeping and polling it.
    std::atomic<uint64_t> interrupts{0};
    board.SetInterruptObserver([&] { ++interrupts; });
    board.WriteRegister(kIer, kStatusRpsI0);
    uint32_t area = board.CommonBufferPhysical();
    // The last word is the physical address of the buffer the program itself is copied to. The
    // copy comes before the register writes that give the board this address and start it.
    uint32_t program[] = {0x00100000, 0x20100000, 0x60000000, 0x80000000, area};
    std::memcpy(board.CommonBuffer(), program, sizeof program);
    board.WriteRegister(kRpsAddr0, area);
    board.WriteRegister(kMc1, 0x10001000);
    {
        RealTimeClock clock(board, 200);
        EXPECT_EQ(clock.Speed(), 200);
        // Gives up after 20000 sleeps of at least 1 ms, so a clock that does not run fails the
        // test instead of hanging it.
        for (int i = 0; i < 20000 && interrupts < 50; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_GE(interrupts, 50u);
    }
    // Read only after the clock's scope has ended, so that fields and interrupts both stand still.
    // With 99 fields the frame starts are 1, 3, ... 99, which makes (99 + 1) / 2 = 50 interrupts.
    uint64_t fields = board.Fields();
    EXPECT_EQ(interrupts, (fields + 1) / 2);  // one at each frame start
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(board.Fields(), fields);
}

// The board runs the standard its devices are programmed for: the clock the video decoder's
// field rate, the DV side the FPGA's image, the outputs the video encoder's; the set-up standard
// only until the decoder is programmed.
TEST_F(Clock, TheStandardComesFromWhatTheDevicesAreProgrammedFor)
{
    // Outside the range of a byte, so it cannot be mistaken for a register value; 0x00 is a real
    // one for the encoder.
    constexpr int kNone = -1;
    struct Case
    {
        const char* name;
        VideoStandard setUp;
        std::optional<VideoStandard> image;
        int decoder08;  // kNone: not written
        int encoder00;
        uint64_t fieldsInASecond;
        // What is not programmed follows the stage before it: without an image the DV side takes
        // the clock's standard, and without an encoder value the outputs take the DV side's. In
        // "PAL image, 60 Hz decoder" the clock gives 59 fields while both of these stay PAL.
        VideoStandard dv, outputs;
        const char* mismatch;  // part of it, or "" for none
    } cases[] = {
        {"nothing programmed", VideoStandard::Ntsc, {}, kNone, kNone, 59, VideoStandard::Ntsc, VideoStandard::Ntsc, ""},
        {"nothing programmed, PAL set-up", VideoStandard::Pal, {}, kNone, kNone, 50, VideoStandard::Pal, VideoStandard::Pal, ""},
        {"PAL programmed on an NTSC set-up", VideoStandard::Ntsc, VideoStandard::Pal, 0x28, 0x01, 50, VideoStandard::Pal,
         VideoStandard::Pal, ""},
        {"NTSC programmed on a PAL set-up", VideoStandard::Pal, VideoStandard::Ntsc, 0x68, 0x00, 59, VideoStandard::Ntsc,
         VideoStandard::Ntsc, ""},
        {"digital inputs' decoder word", VideoStandard::Ntsc, VideoStandard::Pal, 0x2C, 0x41, 50, VideoStandard::Pal,
         VideoStandard::Pal, ""},
        {"decoder alone", VideoStandard::Ntsc, {}, 0x28, kNone, 50, VideoStandard::Pal, VideoStandard::Pal, ""},
        {"field rate of the signal", VideoStandard::Pal, {}, 0xE8, kNone, 50, VideoStandard::Pal, VideoStandard::Pal, ""},
        {"PAL image, 60 Hz decoder", VideoStandard::Ntsc, VideoStandard::Pal, 0x68, kNone, 59, VideoStandard::Pal,
         VideoStandard::Pal, "the FPGA runs its PAL image while the video decoder runs NTSC"},
        {"NTSC encoder on a PAL board", VideoStandard::Pal, VideoStandard::Pal, 0x28, 0x00, 50, VideoStandard::Pal,
         VideoStandard::Ntsc, "the video encoder runs NTSC while the DV side runs PAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardSettings settings;
        settings.standard = c.setUp;
        Make(settings);
        if (c.image) {
            ASSERT_EQ(LoadFpga(*board, *c.image), FpgaLoad::Done);
        }
        if (c.decoder08 != kNone) {
            // Address byte, register, value: 0x48 reaches the decoder, 0x54 below the encoder.
            const uint8_t message[] = {0x48, 0x08, uint8_t(c.decoder08)};
            ASSERT_TRUE(WriteI2C(*board, message));
        }
        if (c.encoder00 != kNone) {
            const uint8_t message[] = {0x54, 0x00, uint8_t(c.encoder00)};
            ASSERT_TRUE(WriteI2C(*board, message));
        }
        // Taken after the programming, so fields that may have passed during it are not counted.
        const uint64_t before = board->Fields();
        board->AdvanceTime(1000ms);
        EXPECT_EQ(board->Fields() - before, c.fieldsInASecond);
        const BoardState s = board->State();
        EXPECT_EQ(s.dvStandard, c.dv);
        EXPECT_EQ(s.outputStandard, c.outputs);
        // A mismatch has to show in three places: the state, a logged warning and the status text.
        if (*c.mismatch) {
            EXPECT_NE(s.mismatch.find(c.mismatch), std::string::npos) << s.mismatch;
            EXPECT_TRUE(Logged(LogLevel::Warning, c.mismatch));
            EXPECT_NE(board->StatusText().find(std::string("standard mismatch: ") + c.mismatch), std::string::npos);
        } else {
            EXPECT_EQ(s.mismatch, "");
        }
        const std::string status = board->StatusText();
        if (c.decoder08 == kNone)
            EXPECT_NE(status.find("(as set up, before the video decoder is programmed)"), std::string::npos) << status;
        else
            EXPECT_NE(status.find("video decoder 0x08 = 0x"), std::string::npos) << status;
    }
}

// The set-up standard gives way to the decoder's and comes back with a power-on reset; an
// image that is not one of the board's leaves the DV side to the clock.
TEST_F(Clock, TheSetUpStandardHoldsOnlyUntilTheDecoderIsProgrammed)
{
    Make({});
    ASSERT_EQ(LoadFpga(*board), FpgaLoad::Done);  // made-up image
    const uint8_t pal[] = {0x48, 0x08, 0x28};
    ASSERT_TRUE(WriteI2C(*board, pal));
    EXPECT_EQ(board->State().standard, VideoStandard::Pal);
    EXPECT_EQ(board->State().dvStandard, VideoStandard::Pal);
    // With the decoder programmed, a new set-up standard does not change the running one.
    board->SetStandard(VideoStandard::Ntsc);
    EXPECT_EQ(board->State().standard, VideoStandard::Pal);
    // PAL is now both the set-up standard and the decoder's, so the check after the reset holds
    // for either; the switch to NTSC that follows shows that the decoder no longer decides.
    board->SetStandard(VideoStandard::Pal);
    board->Reset();
    EXPECT_EQ(board->State().standard, VideoStandard::Pal);
    board->SetStandard(VideoStandard::Ntsc);
    EXPECT_EQ(board->State().standard, VideoStandard::Ntsc);
    const uint64_t before = board->Fields();
    board->AdvanceTime(1001ms);
    // 1001 ms is exactly 60 NTSC field periods, so the difference is 60 wherever in a field the
    // count began.
    EXPECT_EQ(board->Fields() - before, 60u);
}
