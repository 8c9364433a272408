// The register, I2C and DEBI layer over a board that is up: the kept copies of board registers
// 0x1004 and 0x100A, the I2C transfer words, the register window's bounds and the status waits.
#include "board.h"
#include "drivertest.h"

#include <boardsim/saa7146.h>

#include <mmsystem.h>

namespace {

using drivertest::LibraryTest;
using drivertest::WriteSetting;
using namespace boardsim::saa7146;

class Bus : public LibraryTest
{
protected:
    Bus() { ownedClock = true; }
protected:
    void SetUp() override
    {
        WriteSetting("IrqTest", "0");
        Attach();
        ASSERT_TRUE(VPOpen(0));
    }
};

TEST_F(Bus, KeptCopiesAnswerAndAreForwardedByTheRunningProgram)
{
    ticker->Pause();
    uint64_t transfers = board->State().debiTransfers;
    SetWord(0xC0A4, 0x1234);
    DWORD value = 0;
    ASSERT_TRUE(VPDebiReadIO(0x100A, &value, 2));
    EXPECT_EQ(value, 0x1234u);
    EXPECT_NE(BoardRegister(0x100A), 0x1234);

    uint16_t before = BoardRegister(0x1004);
    ASSERT_TRUE(VPDebiWriteIO(0x1004, 0x0567, 2));
    EXPECT_EQ(board->State().debiTransfers, transfers);
    EXPECT_EQ(BoardRegister(0x1004), before);
    EXPECT_EQ(Word(0xC0A0), 0x0567u);
    EXPECT_EQ(board->ReadRegister(0x28), 0x0567u);
    // The program forwards the kept copies once a frame, whichever field the board is in now.
    board->AdvanceFields(4);
    EXPECT_EQ(BoardRegister(0x1004), 0x0567);
    ticker->Resume();

    // Without a program the write goes to the board at once.
    ASSERT_TRUE(VPClose());
    ASSERT_TRUE(VPDebiWriteIO(0x1004, 0x0089, 2));
    EXPECT_EQ(BoardRegister(0x1004), 0x0089);
}

TEST_F(Bus, DebiReachesTheBoardRegisters)
{
    ASSERT_TRUE(VPDebiWriteIO(0x1006, 0xBEEF, 2));
    DWORD value = 0;
    ASSERT_TRUE(VPDebiReadIO(0x1006, &value, 2));
    EXPECT_EQ(value & 0xFFFF, 0xBEEFu);
    EXPECT_FALSE(VPDebiReadIO(0x1006, nullptr, 2));
}

class DebiWidth : public Bus, public ::testing::WithParamInterface<DWORD>
{
};

// A single transfer moves one to four bytes. Another width would make it a block transfer between
// the board and whatever memory DEBI_AD names (the value written, or what the last transfer left),
// or one of no bytes: it is refused before anything changes.
TEST_P(DebiWidth, OutsideOneToFourIsRefusedWithoutABusCycle)
{
    const DWORD width = GetParam();
    ticker->Pause();  // the running program's own bus cycles stay out of the count
    const uint64_t transfers = board->State().debiTransfers;
    const uint32_t kept = Word(0xC0A4);
    const uint16_t before = BoardRegister(0x1006);

    EXPECT_FALSE(VPDebiWriteIO(0x1006, GetDmaPhysical(), width));
    EXPECT_FALSE(VPDebiWriteIO(0x100A, kept ^ 0x0100, width));
    DWORD value = 0xCAFE;
    EXPECT_FALSE(VPDebiReadIO(0x1006, &value, width));
    EXPECT_EQ(value, 0xCAFEu);

    EXPECT_EQ(board->State().debiTransfers, transfers);
    EXPECT_EQ(BoardRegister(0x1006), before);
    EXPECT_EQ(Word(0xC0A4), kept);
    ticker->Resume();

    // A width of a single transfer still works.
    ASSERT_TRUE(VPDebiWriteIO(0x1006, 0xBEEF, 2));
    ASSERT_TRUE(VPDebiReadIO(0x1006, &value, 2));
    EXPECT_EQ(value & 0xFFFF, 0xBEEFu);
}

INSTANTIATE_TEST_SUITE_P(Widths, DebiWidth, ::testing::Values(0u, 5u, 8u, 0x8000u, 0xFFFFFFFFu));

struct I2cWord {
    std::vector<BYTE> message;
    uint32_t lastWordAttributes;  // bits 7-2 of the last transfer word
};

class I2cMessage : public Bus, public ::testing::WithParamInterface<I2cWord>
{
};

TEST_P(I2cMessage, EndsWithTheStopOnItsLastByte)
{
    const I2cWord& w = GetParam();
    uint64_t messages = board->State().i2cMessages;
    ASSERT_TRUE(VPWriteI2C(static_cast<WORD>(w.message.size()), w.message.data()));
    EXPECT_EQ(board->ReadRegister(kI2cTransfer) & 0xFC, w.lastWordAttributes);
    EXPECT_EQ(board->State().i2cMessages, messages + 1);
}

INSTANTIATE_TEST_SUITE_P(Messages, I2cMessage,
                         ::testing::Values(I2cWord{{0x54, 0x0D, 0x46}, 0xE4}, I2cWord{{0xA0, 0x05}, 0xD0},
                                           I2cWord{{0x48, 0x0A, 0x11, 0x22}, 0x40},
                                           I2cWord{{0x48, 0x0A, 0x11, 0x22, 0x33}, 0x90},
                                           I2cWord{{0x48, 0x09, 0x11, 0x22, 0x33, 0x44}, 0xA4}));

TEST_F(Bus, I2cWritesAndReadsTheDevices)
{
    const BYTE encoder[] = {0x54, 0x0D, 0x40};
    ASSERT_TRUE(VPWriteI2C(3, encoder));
    EXPECT_EQ(board->State().encoder[0x0D], 0x40);

    uint64_t messages = board->State().i2cMessages;
    EXPECT_TRUE(VPWriteI2C(0, nullptr));
    EXPECT_EQ(board->State().i2cMessages, messages);

    const BYTE address[] = {0xA0, 0x00};
    ASSERT_TRUE(VPWriteI2C(2, address));
    BYTE byte = 0;
    ASSERT_TRUE(VPReadI2C(0xA0, &byte));
    EXPECT_EQ(byte, 0x20);
    EXPECT_FALSE(VPReadI2C(0xB0, &byte));
}

TEST_F(Bus, RegisterAccessStaysInsideTheWindow)
{
    EXPECT_EQ(VPReadReg(kIer), board->ReadRegister(kIer));
    EXPECT_EQ(VPWriteReg(0x10000 | 0x14, 0x55AA), 0x55AAu);
    EXPECT_EQ(board->ReadRegister(0x14), 0x55AAu);
    EXPECT_EQ(VPReadReg(0x1000), 0u);
    EXPECT_EQ(VPReadReg(0xFFFF), 0u);
    EXPECT_EQ(VPReadReg(0x15), 0u);
    EXPECT_EQ(VPWriteReg(0x2000, 7), 7u);
}

// A board register whose bit 0 reads high until the layer clock passed `until`, then low.
class FallingBit : public boardsim::BoardLogic
{
public:
    explicit FallingBit(DWORD until) : until_(until) {}
    std::optional<uint16_t> RegisterRead(uint16_t address) override
    {
        if (address != 0x1016)
            return std::nullopt;
        return uint16_t(timeGetTime() < until_ ? 1 : 0);
    }

private:
    DWORD until_;
};

// Each phase of a wait has its own limit, counted from its own start. The waits run while no
// program uses the bus.
TEST_F(Bus, StatusWaitsTimeEachPhaseFromItsStart)
{
    ASSERT_TRUE(VPClose());
    DWORD start = timeGetTime();
    board->SetBoardLogic(std::make_shared<FallingBit>(start));
    EXPECT_FALSE(kvtx::WaitBitHighThenLow(0x1016, 1, 150, 500));
    DWORD elapsed = timeGetTime() - start;
    EXPECT_GE(elapsed, 150u);
    EXPECT_LT(elapsed, 500u);

    start = timeGetTime();
    board->SetBoardLogic(std::make_shared<FallingBit>(start + 200));
    EXPECT_TRUE(kvtx::WaitBitHighThenLow(0x1016, 1, 100, 1000));
    EXPECT_GE(timeGetTime() - start, 200u);

    start = timeGetTime();
    board->SetBoardLogic(std::make_shared<FallingBit>(start + 200));
    EXPECT_FALSE(kvtx::WaitBitLowThenHigh(0x1016, 1, 1000, 100));
    EXPECT_GE(timeGetTime() - start, 300u);
}

}  // namespace
