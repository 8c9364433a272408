// The FPGA's configuration protocol at DEBI 0x80FF.
#include "fixture.h"

#include <boardsim/saa7146.h>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;

class Fpga : public BoardTest
{
protected:
    bool RegistersAnswer()
    {
        uint32_t value = 0;
        board->WriteRegister(kIsr, 0xFFFFFFFF);
        DebiWriteIO(*board, debi::kRegEcho, 0x5A, 2);
        DebiReadIO(*board, debi::kRegEcho, value, 2);
        return value == 0x5A && !(board->ReadRegister(kIsr) & kStatusDebiE);
    }
};

TEST_F(Fpga, TakesTheExactImage)
{
    EXPECT_FALSE(RegistersAnswer());
    ASSERT_EQ(LoadFpga(*board), FpgaLoad::Done);
    FpgaState s = board->State().fpga;
    EXPECT_EQ(s.phase, FpgaPhase::Configured);
    EXPECT_EQ(s.imageBits, 31639u * 8);
    EXPECT_EQ(s.streamBytes, 31639u * 16);
    EXPECT_TRUE(board->State().configured);
    EXPECT_TRUE(RegistersAnswer());
    EXPECT_TRUE(Logged(LogLevel::Info, "FPGA configured"));
}

TEST_F(Fpga, WrongLengthLeavesDoneLow)
{
    // One byte short would be made up by the extra clocks if they counted as image data.
    for (unsigned bytes : {31638u, 31640u, 31639u - 2, 1000u}) {
        Make({});
        EXPECT_EQ(LoadFpga(*board, bytes), FpgaLoad::DoneNotHigh) << bytes;
        EXPECT_EQ(board->State().fpga.phase, FpgaPhase::Failed);
        EXPECT_FALSE(RegistersAnswer());
    }
}

TEST_F(Fpga, BrokenPulseLeavesDoneLow)
{
    // Without nCONFIG going low the device is never reset and ignores the stream; the driver
    // sees STATUS high where it must be low.
    EXPECT_EQ(FpgaPulse(*board, {1, 1, 1}) & debi::kFpgaStatus, debi::kFpgaStatus);
    EXPECT_EQ(FpgaStream(*board, debi::kFpgaImageBytes), FpgaLoad::DoneNotHigh);
    EXPECT_FALSE(RegistersAnswer());

    // A configured device keeps DONE high through a broken pulse, so the driver sees it.
    Configure(*board);
    EXPECT_EQ(LoadFpga(*board, debi::kFpgaImageBytes, {1, 1, 1}), FpgaLoad::DoneNotLow);
}

TEST_F(Fpga, PulseTakesAConfiguredDeviceDown)
{
    Configure(*board);
    uint32_t status = FpgaPulse(*board, {1, 0, 0});
    EXPECT_EQ(status, 0u);  // read while nCONFIG is low: DONE and STATUS low
    EXPECT_FALSE(RegistersAnswer());
    // And a second load works as the first.
    ASSERT_EQ(LoadFpga(*board), FpgaLoad::Done);
    EXPECT_EQ(board->State().fpga.configurations, 2u);
}

TEST_F(Fpga, Faults)
{
    struct Case
    {
        bool doneNeverHigh, statusStuckHigh;
        FpgaLoad result;
    } cases[] = {{true, false, FpgaLoad::DoneNotHigh}, {false, true, FpgaLoad::StatusNotLow}};
    for (const Case& c : cases) {
        BoardSettings settings;
        settings.faults.fpgaDoneNeverHigh = c.doneNeverHigh;
        settings.faults.fpgaStatusStuckHigh = c.statusStuckHigh;
        Make(settings);
        EXPECT_EQ(LoadFpga(*board), c.result);
        EXPECT_FALSE(RegistersAnswer());
    }
}
