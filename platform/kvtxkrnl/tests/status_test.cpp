// The status text, the log and the reset.
#include "fixture.h"

#include <boardsim/saa7146.h>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;

class Status : public BoardTest
{
protected:
    // Leaves the board loaded, with RPS task 0 looping in the idle program and six fields on the
    // clock. The exact numbers expected below (3 interrupts, field 6, field 8) depend on this
    // count of three frames.
    void RunIdle()
    {
        Configure(*board);
        board->WriteRegister(kIer, kStatusRpsI0);
        StartProgram(*board, IdleProgram(Target()));
        Frames(3);
    }
    bool Says(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(Status, TextShowsTheBoardsState)
{
    RunIdle();
    std::string text = board->StatusText();
    EXPECT_TRUE(Says(text, "board: revision 0x201, NTSC, FPGA configured")) << text;
    // The gate's wait is word 3 of the idle program, after two signal clears and the gate's own
    // clear, hence offset 3 * 4 = 0x0C.
    EXPECT_TRUE(Says(text, "rps task 0: waiting at 0x1C00000C (offset 0x000C) on 0x28D00000")) << text;
    EXPECT_TRUE(Says(text, "rps task 1: stopped")) << text;
    // One pass of the idle loop takes a frame and ends in one interrupt command, so three frames
    // give three.
    EXPECT_TRUE(Says(text, "interrupts: 3 from the RPS, 3 raised; IER 0x08000000")) << text;
    // StartProgram puts the program's address in this control word.
    EXPECT_TRUE(Says(text, "C024=1C000000")) << text;
    EXPECT_TRUE(Says(text, "clock: field 6")) << text;
    EXPECT_TRUE(Says(text, "faults: none")) << text;

    BoardFaults faults;
    faults.noInterrupts = true;
    faults.eepromMissing = true;
    board->SetFaults(faults);
    text = board->StatusText();
    EXPECT_TRUE(Says(text, "faults: no interrupts, EEPROM missing")) << text;
    EXPECT_TRUE(Says(text, "EEPROM 0xA0 missing")) << text;
}

TEST_F(Status, LogKeepsToItsLevel)
{
    std::vector<std::string> info;
    board->SetLogSink([&](LogLevel, std::string_view text) { info.emplace_back(text); }, LogLevel::Info);
    RunIdle();
    uint8_t message[] = {0x48, 0x02, 0xD8};
    WriteI2C(*board, message);
    auto has = [&](const std::string& part) {
        for (const std::string& line : info)
            if (Says(line, part))
                return true;
        return false;
    };
    EXPECT_TRUE(has("FPGA configured"));
    EXPECT_TRUE(has("RPS task 0 started at 0x1C000000"));
    EXPECT_FALSE(has("I2C"));

    info.clear();
    // The same message is sent again at Debug level, so its appearance now shows that the level
    // kept it out before.
    board->SetLogSink([&](LogLevel, std::string_view text) { info.emplace_back(text); }, LogLevel::Debug);
    WriteI2C(*board, message);
    EXPECT_TRUE(has("I2C 0x48 write: 02 D8"));
}

TEST_F(Status, ResetReturnsToPowerOn)
{
    RunIdle();
    uint8_t message[] = {0x48, 0x02, 0xD8};
    WriteI2C(*board, message);
    board->Reset();
    BoardState s = board->State();
    EXPECT_FALSE(s.configured);
    EXPECT_EQ(s.fpga.phase, FpgaPhase::PowerOn);
    EXPECT_FALSE(s.tasks[0].running);
    // The message above wrote 0xD8 to this register, so a zero here comes from the reset.
    EXPECT_EQ(s.decoder[0x02], 0);
    EXPECT_EQ(s.eeprom, DefaultEepromImage());
    EXPECT_EQ(board->ReadRegister(kMc1), 0u);
    EXPECT_EQ(board->ReadRegister(kIer), 0u);
    // The clock goes on.
    Frames(1);
    // Six fields from RunIdle and two from this frame: Reset leaves the field count alone.
    EXPECT_EQ(board->Fields(), 8u);
}
