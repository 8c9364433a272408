// The register file: masked control registers, status registers, plain storage.
#include "fixture.h"

#include <boardsim/saa7146.h>

#include <cstring>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;

class Registers : public BoardTest {};

TEST_F(Registers, MaskedWritesChangeOnlyTheEnabledBits)
{
    struct Step
    {
        uint32_t offset, write, reads;
    } steps[] = {
        {kMc1, 0x0FFF0D80, 0x0D80},  // bring-up value: bits 0-11 enabled
        {kMc1, 0x00400040, 0x0DC0},  // video DMA 1 on
        {kMc1, 0x00000FFF, 0x0DC0},  // nothing enabled: nothing changes
        {kMc1, 0x00700000, 0x0D80},  // bits 4-6 off
        {kMc2, 0xC0004000, 0x4000},  // run on, pause off
        {kMc2, 0x80008000, 0xC000},
        {kMc2, 0x40000000, 0x8000},
        {kMc2, 0x00020002, 0x8002},  // DEBI upload: reads 1 once taken over
        {kMc2, 0x00020000, 0x8000},
    };
    for (const Step& s : steps) {
        board->WriteRegister(s.offset, s.write);
        EXPECT_EQ(board->ReadRegister(s.offset), s.reads) << std::hex << "write 0x" << s.write;
    }
}

TEST_F(Registers, IsrClearsTheOnesWrittenAndPsrIgnoresWrites)
{
    // A read with no device answering ends with "done" and "error" latched.
    uint32_t value;
    ASSERT_TRUE(DebiReadIO(*board, 0x1000, value, 2));
    ASSERT_EQ(board->ReadRegister(kIsr) & (kStatusDebiS | kStatusDebiE), kStatusDebiS | kStatusDebiE);
    board->WriteRegister(kIsr, kStatusDebiE);
    EXPECT_EQ(board->ReadRegister(kIsr), kStatusDebiS);
    board->WriteRegister(kIsr, 0xFFFFFFFF);
    EXPECT_EQ(board->ReadRegister(kIsr), 0u);

    board->AdvanceFields(1);
    uint32_t psr = board->ReadRegister(kPsr);
    board->WriteRegister(kPsr, ~psr);
    EXPECT_EQ(board->ReadRegister(kPsr), psr);
}

TEST_F(Registers, BringUpValuesReadAsTheDriverExpects)
{
    struct Write
    {
        uint32_t offset, value, reads;
    } writes[] = {
        {kIer, 0, 0},           {kIsr, 0xFFFFFFFF, 0},  {kRpsPage0, 0, 0},      {kRpsPage1, 0, 0},
        {0x50, 0x01400100, 0x01400100}, {0x54, 0x04000400, 0x04000400}, {kMc1, 0x0FFF0D80, 0x0D80},
        {kDebiConfig, 0x03C60000, 0x03C60000}, {kI2cStatus, 0x100, 0x100}, {kGpioCtrl, 0x10401010, 0x10401010},
        {kPciBurst, 0x180D000D, 0x180D000D}, {kFifoControl, 0, 0},
    };
    for (const Write& w : writes)
        board->WriteRegister(w.offset, w.value);
    for (const Write& w : writes)
        EXPECT_EQ(board->ReadRegister(w.offset), w.reads) << std::hex << "register 0x" << w.offset;
}

TEST_F(Registers, PlainRegistersKeepWhatWasWritten)
{
    // The self-test's patterns in register 0x00, then every video DMA, scaler, RPS and counter
    // register the driver library writes.
    for (uint32_t i = 0; i < 256; ++i) {
        board->WriteRegister(kBaseOdd1, i * 0x01010101u);
        ASSERT_EQ(board->ReadRegister(kBaseOdd1), i * 0x01010101u);
    }
    std::vector<uint32_t> offsets;
    for (uint32_t o = 0; o <= 0x78; o += 4)
        offsets.push_back(o);
    for (uint32_t o : {kRpsAddr0, kRpsAddr1, kRpsThresh0, kRpsTov0, kEct1r, kEct2r})
        offsets.push_back(o);
    for (uint32_t o : offsets)
        board->WriteRegister(o, 0xA5000000u | o);
    for (uint32_t o : offsets)
        EXPECT_EQ(board->ReadRegister(o), 0xA5000000u | o) << std::hex << "register 0x" << o;
}

TEST_F(Registers, EventCounterSourceWordsRestartCountAndHold)
{
    struct Step
    {
        uint32_t source, count;
    } steps[] = {{0x00FD7D11, 0}, {0x00FE7E12, 1}, {0x00FE7E12, 2}, {0x00FC7C10, 2}, {0x00FE7E12, 3}, {0x00FD7D11, 0}};
    board->WriteRegister(kEc1r, 77);
    for (const Step& s : steps) {
        board->WriteRegister(kEc1ssr, s.source);
        EXPECT_EQ(board->ReadRegister(kEc1r), s.count);
        // The programs store "0x114" to record the count.
        EXPECT_EQ(board->ReadRegister(kSsr), s.count);
    }
}

TEST_F(Registers, WindowIsTheReadSideOnly)
{
    // A store into the window bypasses the chip: the next chip write puts the true value back.
    board->WriteRegister(kMc1, 0x00400040);
    uint32_t bogus = 0xFFFFFFFF;
    std::memcpy(board->RegisterWindow() + kMc1, &bogus, 4);
    board->WriteRegister(kMc1, 0x00100010);
    EXPECT_EQ(board->ReadRegister(kMc1), 0x0050u);
}

TEST(BoardMemory, RunsOverTheCallersMemory)
{
    alignas(4) static uint8_t window[kWindowSize];
    std::vector<uint32_t> buffer(0x100000 / 4);
    BoardSettings settings;
    settings.commonBufferPhysical = 0x20000000;
    Board board(settings, {window, {reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 4}});
    EXPECT_EQ(board.RegisterWindow(), window);
    EXPECT_EQ(board.CommonBuffer(), reinterpret_cast<uint8_t*>(buffer.data()));
    EXPECT_EQ(board.CommonBufferSize(), 0x100000u);
    EXPECT_EQ(board.CommonBufferPhysical(), 0x20000000u);
    board.WriteRegister(kBaseOdd1, 0x12345678);
    uint32_t value;
    std::memcpy(&value, window, 4);
    EXPECT_EQ(value, 0x12345678u);

    EXPECT_THROW(Board(settings, {{window, 16}, {}}), std::invalid_argument);
    settings.commonBufferPhysical = 0xFFFF0000;  // the buffer would pass the end of 32-bit space
    EXPECT_THROW(Board{settings}, std::invalid_argument);
}
