// The DV controller's audio block and its ready handshake, as the driver programs it.
#include "dvtest.h"

using namespace dvtest;
using namespace boardsim;

namespace {

class Controller : public WorldTest
{
protected:
    void SetUp() override { Build("[DV1]\nDevice=deck\nTransport=play\n"); }
    // Bit 3 of the byte whose low three bits give the audio class.
    bool Ready() { return ControllerByte(0x243) & 0x08; }
    bool Busy() { return BoardRegister(0x1010) & 0x02; }
};

TEST_F(Controller, RouteByteSettlesReadyThenBusyThenTheNewClass)
{
    EXPECT_TRUE(Ready());
    EXPECT_EQ(ControllerByte(0x243) & 7, 0);
    ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x243, 0xF1, 1));
    // What the library waits for in turn: ready clear, ready set, busy up, busy down, the class.
    std::vector<std::string> seen;
    auto look = [&] {
        seen.push_back(std::string(Ready() ? "ready" : "-") + (Busy() ? " busy" : "") + " class " +
                       std::to_string(ControllerByte(0x243) & 7));
    };
    // Looks before any field has passed, because ready is already back after the first one and its
    // clear state would be missed.
    look();
    for (int field = 0; field < 4; ++field) {
        board->AdvanceFields(1);
        look();
    }
    // Ready returns two fields before the class changes. Code that read the class on ready alone
    // would still get 0; it is 1 only once busy has dropped.
    EXPECT_EQ(seen, (std::vector<std::string>{"- class 0", "ready class 0", "ready busy class 0", "ready class 1",
                                              "ready class 1"}));
}

TEST_F(Controller, SettingsBytesReadBackAndTheMixReachesTheMirror)
{
    Start(boardtest::IdleProgram(Target()), false);
    // The first element spells out the pair type, from which the type of the whole list is
    // deduced.
    for (auto [address, value] : {std::pair<uint16_t, uint8_t>{0x240, 0x5F}, {0x242, 0x00}, {0x244, 0xFB}}) {
        ASSERT_TRUE(boardtest::DebiWriteIO(*board, address, value, 1));
        EXPECT_EQ(ControllerByte(address), value);
    }
    // The controller's own bytes read back at once, but the mirror is looked at only after a frame
    // has run. Of 0xFB the low three bits are 3.
    Frames(1);
    EXPECT_EQ(Mirror(0x244) & 7, 3);
    EXPECT_EQ(Mirror(0x240), 0x5F);
}

TEST_F(Controller, FormatByteTellsTheIncomingAudioOnTheDvClass)
{
    ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x241, 0xBE, 1));  // analog audio at 32 kHz, 12 bit
    EXPECT_EQ(ControllerByte(0x241), 0xBE);
    SetRoute(Route::Dv1);
    SetAudioClass(1, 0xBE);
    Frames(1);
    // With the DV class a read gives the format of the incoming audio and not the byte written.
    // The written 0xBE is not lost: it still sets the capture format checked next.
    EXPECT_EQ(ControllerByte(0x241), 0xB8) << "the tape's 48 kHz, 16 bit";
    EXPECT_EQ(world->Side().State().captureFormat, (dvworld::AudioFormat{32000, true}));
}

}  // namespace
