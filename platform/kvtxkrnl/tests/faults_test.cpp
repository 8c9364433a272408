// The fault settings, as the driver library's bring-up checks see them.
#include "fixture.h"

#include <boardsim/saa7146.h>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;
using namespace std::chrono_literals;

namespace {

enum class IrqTest { Passes, NoInterrupts, BrokenTimer };

// The driver's interrupt test: for up to a second, or until more than the threshold of
// interrupts arrived; then too short or too long a time means a broken timer, too few
// interrupts a broken interrupt.
IrqTest RunInterruptTest(Board& board, std::atomic<uint64_t>& interrupts, bool pal)
{
    uint64_t threshold = pal ? 20 : 25;
    uint64_t start = interrupts;
    auto elapsed = 0ms;
    while (elapsed < 1000ms && interrupts - start <= threshold) {
        board.AdvanceTime(1ms);
        elapsed += 1ms;
    }
    if (elapsed < 500ms || elapsed > 2000ms)
        return IrqTest::BrokenTimer;
    return interrupts - start >= threshold ? IrqTest::Passes : IrqTest::NoInterrupts;
}

}  // namespace

class Faults : public BoardTest
{
protected:
    void Bring(const BoardFaults& faults, VideoStandard standard = VideoStandard::Ntsc)
    {
        BoardSettings settings;
        settings.standard = standard;
        settings.faults = faults;
        Make(settings);
        Configure(*board);
        board->WriteRegister(kIer, kStatusRpsI0);
        StartProgram(*board, IdleProgram(Target()));
    }
};

TEST_F(Faults, InterruptRateAsTheInterruptTestSeesIt)
{
    struct Case
    {
        VideoStandard standard;
        bool none;
        unsigned numerator, denominator;
        IrqTest outcome;
    } cases[] = {
        {VideoStandard::Ntsc, false, 1, 1, IrqTest::Passes},
        {VideoStandard::Pal, false, 1, 1, IrqTest::Passes},
        {VideoStandard::Pal, true, 1, 1, IrqTest::NoInterrupts},
        {VideoStandard::Pal, false, 1, 2, IrqTest::NoInterrupts},        // too few
        {VideoStandard::Ntsc, false, 2, 3, IrqTest::NoInterrupts},
        {VideoStandard::Pal, false, 3, 2, IrqTest::Passes},              // too many, still within the test's bounds
        {VideoStandard::Pal, false, 2, 1, IrqTest::BrokenTimer},         // too many: the threshold comes too soon
        {VideoStandard::Ntsc, false, 25, 1, IrqTest::BrokenTimer},
    };
    for (const Case& c : cases) {
        BoardFaults faults;
        faults.noInterrupts = c.none;
        faults.interruptRateNumerator = c.numerator;
        faults.interruptRateDenominator = c.denominator;
        Bring(faults, c.standard);
        Frames(1);
        EXPECT_EQ(RunInterruptTest(*board, interrupts, c.standard == VideoStandard::Pal), c.outcome)
            << c.none << " " << c.numerator << "/" << c.denominator;
        // The chip's own status is there in every case.
        EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusRpsI0);
    }
}

TEST_F(Faults, DebiEchoWrongAtOneValue)
{
    struct Case
    {
        uint16_t at, reads;
    } cases[] = {{0x12, 0x0000}, {0xFF, 0x00FE}};
    for (const Case& c : cases) {
        BoardFaults faults;
        faults.debiEchoWrongAt = c.at;
        faults.debiEchoWrongValue = c.reads;
        Bring(faults);
        // The bus self-test: the first value that does not come back.
        uint32_t written = 0, read = 0;
        for (uint32_t j = 0; j < 256; ++j) {
            ASSERT_TRUE(DebiWriteIO(*board, debi::kRegEcho, j, 2));
            ASSERT_TRUE(DebiReadIO(*board, debi::kRegEcho, read, 2));
            written = j;
            if (read != j)
                break;
        }
        EXPECT_EQ(written, c.at);
        EXPECT_EQ(read, c.reads);
    }
}

TEST_F(Faults, EepromMissingOrBlankMakesTheDriverUseItsDefault)
{
    struct Case
    {
        bool missing, blank;
        bool boardImage;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        BoardFaults faults;
        faults.eepromMissing = c.missing;
        faults.eepromWithoutSignature = c.blank;
        Bring(faults);
        // The driver's read: 64 bytes, each by setting the address and reading one byte.
        std::array<uint8_t, 64> image{};
        bool ok = true;
        for (uint8_t a = 0; a < 64 && ok; ++a) {
            uint8_t address[] = {i2c::kEeprom, a};
            ok = WriteI2C(*board, address) && ReadI2C(*board, i2c::kEeprom, image[a]);
        }
        bool signed_ = ok && image[0] == 0x20 && image[1] == 0x02 && image[2] == 0x11 && image[3] == 0x4B;
        EXPECT_EQ(signed_, c.boardImage) << c.missing << c.blank;
        if (c.boardImage) {
            EXPECT_EQ(image, DefaultEepromImage());
        }
    }
}

// The register self-test: the pattern with i in all four bytes written to register 0x00 and read
// back, for i from 0; the first pattern that does not come back.
TEST_F(Faults, RegisterStuckBitsFailTheRegisterSelfTest)
{
    struct Case
    {
        uint32_t stuck;
        uint32_t failsAt, reads;
    } cases[] = {{0x00000100, 0x01, 0x01010001}, {0x80000000, 0x80, 0x00808080}, {0x0000FFFF, 0x01, 0x01010000}};
    for (const Case& c : cases) {
        BoardFaults faults;
        faults.registerStuckBits = c.stuck;
        BoardSettings settings;
        settings.faults = faults;
        Make(settings);
        uint32_t i = 0, read = 0;
        for (; i < 256; ++i) {
            board->WriteRegister(kBaseOdd1, i * 0x01010101u);
            read = board->ReadRegister(kBaseOdd1);
            if (read != i * 0x01010101u)
                break;
        }
        EXPECT_EQ(i, c.failsAt) << std::hex << c.stuck;
        EXPECT_EQ(read, c.reads) << std::hex << c.stuck;
        // The fault takes hold of what the register holds when it is set, and goes when mended.
        board->SetFaults({});
        board->WriteRegister(kBaseOdd1, 0xFFFFFFFF);
        board->SetFaults(faults);
        EXPECT_EQ(board->ReadRegister(kBaseOdd1), ~c.stuck);
        board->SetFaults({});
        board->WriteRegister(kBaseOdd1, 0xFFFFFFFF);
        EXPECT_EQ(board->ReadRegister(kBaseOdd1), 0xFFFFFFFFu);
    }
}
