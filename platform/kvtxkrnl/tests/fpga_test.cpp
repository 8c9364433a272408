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
        const char* name;
        bool BoardFaults::*fault;
        FpgaLoad result;
        bool imageTaken;  // the whole stream went out before the failure
    } cases[] = {
        {"DONE never high", &BoardFaults::fpgaDoneNeverHigh, FpgaLoad::DoneNotHigh, true},
        {"STATUS stuck high", &BoardFaults::fpgaStatusStuckHigh, FpgaLoad::StatusNotLow, false},
        {"DONE stuck high", &BoardFaults::fpgaDoneStuckHigh, FpgaLoad::DoneNotLow, false},
        {"reads stall", &BoardFaults::fpgaReadStalls, FpgaLoad::ReadError, false},
        {"reads stall after the image", &BoardFaults::fpgaReadStallsAfterImage, FpgaLoad::ReadError, true},
    };
    for (const Case& c : cases) {
        BoardSettings settings;
        settings.faults.*c.fault = true;
        Make(settings);
        EXPECT_EQ(LoadFpga(*board), c.result) << c.name;
        EXPECT_EQ(board->State().fpga.imageBits == 31639u * 8, c.imageTaken) << c.name;
        EXPECT_FALSE(RegistersAnswer()) << c.name;
    }
}

// A read of the configuration port that the FPGA never ends keeps DEBI busy, with DEBI_AD as it
// was; the next transfer abandons it with a DEBI error and runs as usual.
TEST_F(Fpga, StalledReadHoldsTheBusUntilTheNextTransfer)
{
    BoardSettings settings;
    settings.faults.fpgaReadStalls = true;
    Make(settings);
    board->WriteRegister(kDebiAd, 0x1234);
    EXPECT_EQ(FpgaStatus(*board), 0xFFFFu);
    EXPECT_TRUE(board->ReadRegister(kPsr) & kStatusDebiS);
    EXPECT_EQ(board->ReadRegister(kDebiAd), 0x1234u);
    EXPECT_EQ(board->State().debiErrors, 0u);

    // Mended, the next read ends the stalled one and answers: nCONFIG high after power-on.
    board->SetFaults({});
    board->WriteRegister(kIsr, 0xFFFFFFFF);
    EXPECT_EQ(FpgaStatus(*board), uint32_t(debi::kFpgaStatus));
    EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusDebiE);
    EXPECT_EQ(board->State().debiErrors, 1u);
    EXPECT_EQ(LoadFpga(*board), FpgaLoad::Done);
}
