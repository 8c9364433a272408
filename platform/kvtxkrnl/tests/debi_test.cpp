// The DEBI engine and what answers on the DEBI bus.
#include "fixture.h"

#include <boardsim/saa7146.h>

#include <cstring>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;

namespace {

// Watches the chip while a port transfer runs: what PSR shows from inside the transfer.
class WatchingLogic : public BoardLogic
{
public:
    explicit WatchingLogic(const uint8_t* window) : window_(window) {}
    void PortRead(uint16_t port, std::span<uint8_t> data) override
    {
        std::memcpy(&psrDuring, window_ + kPsr, 4);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i);
    }
    void PortWrite(uint16_t port, std::span<const uint8_t> data) override
    {
        written.insert(written.end(), data.begin(), data.end());
    }
    uint32_t psrDuring = 0;
    std::vector<uint8_t> written;

private:
    const uint8_t* window_;
};

}  // namespace

class Debi : public BoardTest
{
protected:
    void SetUp() override { Configure(*board); }
    uint32_t Read(uint16_t address, unsigned width)
    {
        uint32_t value = 0xDEAD;
        EXPECT_TRUE(DebiReadIO(*board, address, value, width));
        return value;
    }
};

TEST_F(Debi, SingleTransfersReachTheBoardRegisters)
{
    ASSERT_TRUE(DebiWriteIO(*board, 0x1000, 0x1D8, 2));
    EXPECT_EQ(Read(0x1000, 2), 0x1D8u);
    EXPECT_EQ(board->State().boardRegisters[0], 0x1D8);
    // A one-byte cycle changes one byte of a 16-bit register.
    ASSERT_TRUE(DebiWriteIO(*board, 0x100C, 0x1234, 2));
    ASSERT_TRUE(DebiWriteIO(*board, 0x100C, 0x56, 1));
    EXPECT_EQ(Read(0x100C, 2), 0x1256u);
    EXPECT_EQ(Read(0x100C, 1), 0x56u);
}

TEST_F(Debi, EchoRegisterReadsBackEveryValue)
{
    for (uint32_t j = 0; j < 256; ++j) {
        ASSERT_TRUE(DebiWriteIO(*board, debi::kRegEcho, j, 2));
        ASSERT_EQ(Read(debi::kRegEcho, 2), j);
    }
}

TEST_F(Debi, RevisionShowsInBit4OfRegister1012)
{
    struct Case
    {
        uint16_t revision;
        uint32_t bit4;
    } cases[] = {{0x201, 0}, {0x101, 0x10}};
    for (const Case& c : cases) {
        BoardSettings settings;
        settings.revision = c.revision;
        Make(settings);
        Configure(*board);
        EXPECT_EQ(Read(debi::kRegRevision, 2) & 0x10, c.bit4) << std::hex << c.revision;
    }
}

TEST_F(Debi, EachSingleTransferMovesItsDataOnce)
{
    // The driver strobes the upload once before it sets up each single transfer; that strobe
    // must not send the previous transfer again.
    for (uint32_t v = 0; v < 100; ++v)
        ASSERT_TRUE(DebiWriteIO(*board, debi::kPortDecoderIn, v, 2));
    for (int i = 0; i < 100; ++i)
        Read(debi::kPortInterfaceOut, 2);
    BoardState s = board->State();
    EXPECT_EQ(s.decoderInBytes, 200u);
    EXPECT_EQ(s.interfaceOutBytes, 200u);
}

TEST_F(Debi, BlockTransfersMoveBetweenMemoryAndTheBoard)
{
    auto logic = std::make_shared<WatchingLogic>(board->RegisterWindow());
    board->SetBoardLogic(logic);
    auto dv = std::make_shared<RegisterBank>();
    board->SetDvController(dv);
    uint32_t phys = board->CommonBufferPhysical();

    // Into a fixed register: every word lands in the same register, the last one stays.
    for (uint16_t i = 0; i < 34; ++i) {
        uint16_t word = uint16_t(0x100 + i);
        std::memcpy(At(*board, 0xC210 + 2 * i), &word, 2);
    }
    ASSERT_TRUE(DebiDmaWrite(*board, debi::kRegSerial, phys + 0xC210, 68));
    EXPECT_EQ(board->State().boardRegisters[5], 0x100 + 33);

    // From a data port: the bytes arrive in memory in order; PSR shows busy while they move.
    ASSERT_TRUE(DebiDmaRead(*board, debi::kPortInterfaceOut, phys + 0x30000 + 80, 11920));
    EXPECT_TRUE(logic->psrDuring & kStatusDebiS);
    EXPECT_FALSE(board->ReadRegister(kPsr) & kStatusDebiS);
    EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusDebiS);
    EXPECT_EQ(At(*board, 0x30000 + 80)[7], 7);
    EXPECT_EQ(At(*board, 0x30000 + 80)[11919], uint8_t(11919));
    EXPECT_EQ(At(*board, 0x30000 + 79)[0], 0);
    EXPECT_EQ(At(*board, 0x30000 + 80 + 11920)[0], 0);
    EXPECT_EQ(board->State().interfaceOutBytes, 11920u);

    // To a data port.
    std::memset(At(*board, 0x20000), 0x77, 600);
    ASSERT_TRUE(DebiDmaWrite(*board, debi::kPortEncoderIn, phys + 0x20000, 600));
    EXPECT_EQ(logic->written, std::vector<uint8_t>(600, 0x77));

    // With the address advancing (the status mirror's 8-bit reads of the DV controller).
    for (unsigned a = 0; a < 0x400; ++a)
        dv->SetByte(uint16_t(a), uint8_t(a * 7));
    board->WriteRegister(kDebiConfig, 0x03C60000);
    board->WriteRegister(kDebiAd, phys + 0xC450);
    board->WriteRegister(kDebiCommand, 0x02010050);
    board->WriteRegister(kMc2, 0x00020002);
    for (unsigned i = 0; i < 256; ++i)
        ASSERT_EQ(At(*board, 0xC450)[i], uint8_t((0x50 + i) * 7)) << i;
}

TEST_F(Debi, ErrorsWhenNothingAnswersOrMemoryIsOutside)
{
    // Before its FPGA is configured the board registers do not answer: the data reads high.
    Make({});
    EXPECT_EQ(Read(0x1000, 2), 0xFFFFu);
    EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusDebiE);
    EXPECT_EQ(board->State().debiErrors, 1u);

    // A block whose memory lies outside the common buffer moves nothing.
    Configure(*board);
    board->WriteRegister(kIsr, 0xFFFFFFFF);
    uint32_t end = board->CommonBufferPhysical() + uint32_t(board->CommonBufferSize());
    ASSERT_TRUE(DebiDmaRead(*board, debi::kPortInterfaceOut, end - 100, 200));
    EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusDebiE);
    EXPECT_EQ(board->State().interfaceOutBytes, 0u);
    EXPECT_TRUE(Logged(LogLevel::Error, "outside the common buffer"));
}
