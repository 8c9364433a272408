/*
 * Drives the simulated board through its registers: DEBI and I2C transfers, the FPGA load, and the
 * start and stop of RPS task 0. A transfer writes its operands first and its command next, then
 * uploads them with a masked MC2 write and polls a busy bit a bounded number of times, so a dead
 * board yields a failure value and not a hang. The FPGA functions are layered on single DEBI
 * writes and reads, with block DMA for the image itself. Tests load the FPGA and write their
 * control words before they start a program, since the start copies some of those words into
 * registers.
 */
#include "driver.h"

#include <gtest/gtest.h>

#include <cstring>

namespace boardtest {

using namespace boardsim;
using namespace boardsim::saa7146;

// Unchecked byte offset from the start of the common buffer; the pointer is into the board's own
// memory and lives no longer than the board.
uint8_t* At(Board& board, uint32_t offset)
{
    return board.CommonBuffer() + offset;
}

// Copies bytes, so the offset need not be a multiple of four.
uint32_t Word(Board& board, uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, At(board, offset), 4);
    return value;
}

void SetWord(Board& board, uint32_t offset, uint32_t value)
{
    std::memcpy(At(board, offset), &value, 4);
}

namespace {

void ReadPsr(Board& board, int times)
{
    for (int i = 0; i < times; ++i)
        board.ReadRegister(kPsr);
}

// Idle means the busy bit reads as zero. With zero polls nothing is read and the answer is false,
// which is what a DMA of length 0 gets, as the DMA functions pass their length as the poll count.
bool DebiIdle(Board& board, unsigned polls)
{
    for (unsigned i = 0; i < polls; ++i)
        if (!(board.ReadRegister(kPsr) & kStatusDebiS))
            return true;
    return false;
}

// Widths other than 1 to 4 leave the configuration register as the previous transfer set it.
void DebiSetUp(Board& board, unsigned width)
{
    board.WriteRegister(kMc2, 0x00020002);
    if (width == 1)
        board.WriteRegister(kDebiConfig, 0x03C20000);
    else if (width >= 2 && width <= 4)
        board.WriteRegister(kDebiConfig, 0x03CA0000);
}

// True needs both the busy bit gone and the error bits 0x7E clear, so a finished but failed
// transfer also counts as not idle.
bool I2cIdle(Board& board)
{
    for (int i = 0; i < 3; ++i)
        board.ReadRegister(kI2cTransfer);
    bool idle = false;
    for (unsigned i = 0; i < 65536 && !idle; ++i)
        idle = !(board.ReadRegister(kI2cTransfer) & kI2cTransferBusy);
    return idle && !(board.ReadRegister(kI2cStatus) & 0x7E);
}

// Error bits left by an earlier transfer would make the next I2cIdle return false, so they are
// masked out and uploaded first. The first wait's result is ignored for that reason.
void I2cPrepare(Board& board)
{
    I2cIdle(board);
    board.WriteRegister(kI2cStatus, board.ReadRegister(kI2cStatus) & ~0x7Eu);
    board.WriteRegister(kMc2, 0x00010001);
}

}  // namespace

bool DebiWriteIO(Board& board, uint16_t address, uint32_t value, unsigned width)
{
    DebiSetUp(board, width);
    board.WriteRegister(kDebiAd, value);
    // The byte count sits above bit 16, which is the read flag: width 2 at address 0x0245 gives
    // 0x00040245, and the same read gives 0x00050245.
    board.WriteRegister(kDebiCommand, width << 17 | address);
    board.WriteRegister(kMc2, 0x00020002);
    ReadPsr(board, 3);
    return DebiIdle(board, 100);
}

// On a timeout `value` keeps what the caller had in it.
bool DebiReadIO(Board& board, uint16_t address, uint32_t& value, unsigned width)
{
    DebiSetUp(board, width);
    board.WriteRegister(kDebiCommand, width << 17 | 0x10000 | address);
    board.WriteRegister(kMc2, 0x00020002);
    ReadPsr(board, 5);
    if (!DebiIdle(board, 100))
        return false;
    value = board.ReadRegister(kDebiAd);
    return true;
}

bool DebiDmaWrite(Board& board, uint16_t address, uint32_t physical, unsigned length)
{
    board.WriteRegister(kDebiConfig, 0x100A0000);
    board.WriteRegister(kDebiAd, physical);
    // The length starts at bit 17 of a 32-bit word, so it has to stay below 32768.
    board.WriteRegister(kDebiCommand, address | length << 17);
    board.WriteRegister(kMc2, 0x00020002);
    ReadPsr(board, 5);
    return DebiIdle(board, length);
}

bool DebiDmaRead(Board& board, uint16_t address, uint32_t physical, unsigned length)
{
    board.WriteRegister(kDebiConfig, 0x108A0000);
    board.WriteRegister(kDebiAd, physical);
    board.WriteRegister(kDebiCommand, address | length << 17 | 0x10000);
    board.WriteRegister(kMc2, 0x00020002);
    ReadPsr(board, 5);
    return DebiIdle(board, length);
}

// Packs three bytes to a word, each with a two-bit code in the low byte: 3 starts, 2 continues, 1
// stops. The message 48 02 D8 becomes 0x4802D8E4, where E4 is start, continue, stop. With a fourth
// byte the first word would end in E8 and the second would be that byte with 0x40. A lone byte
// gets the start code and no stop.
std::vector<uint32_t> I2cWords(std::span<const uint8_t> bytes)
{
    std::vector<uint32_t> words;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t n = std::min<size_t>(3, bytes.size() - i);
        bool last = i + 3 >= bytes.size();
        // Clears the read bit of the device address, as the message is a write.
        uint32_t first = i == 0 ? bytes[i] & ~1u : bytes[i];
        uint32_t word = first << 24 | (i == 0 ? 0xC0u : last && n == 1 ? 0x40u : 0x80u);
        if (n >= 2)
            word |= uint32_t(bytes[i + 1]) << 16 | (last && n == 2 ? 0x10u : 0x20u);
        if (n == 3)
            word |= uint32_t(bytes[i + 2]) << 8 | (last ? 0x04u : 0x08u);
        words.push_back(word);
    }
    return words;
}

// Each word waits for the one before it, but nothing waits for the last: true means it was handed
// over, and an error in it shows up in the status afterwards. On false the earlier words have
// already gone out.
bool WriteI2C(Board& board, std::span<const uint8_t> bytes)
{
    I2cPrepare(board);
    for (uint32_t word : I2cWords(bytes)) {
        if (!I2cIdle(board))
            return false;
        board.WriteRegister(kI2cTransfer, word);
        board.WriteRegister(kMc2, 0x00010001);
    }
    return true;
}

bool ReadI2C(Board& board, uint8_t device, uint8_t& out)
{
    I2cPrepare(board);
    if (!I2cIdle(board))
        return false;
    // Sets the read bit and the codes start and stop for two bytes: device 0x48 gives 0x490000D0.
    // The byte received takes the second position, bits 16 to 23.
    board.WriteRegister(kI2cTransfer, uint32_t(device) << 24 | 0x010000D0);
    board.WriteRegister(kMc2, 0x00010001);
    if (!I2cIdle(board) || (board.ReadRegister(kI2cTransfer) & kI2cTransferError))
        return false;
    out = uint8_t(board.ReadRegister(kI2cTransfer) >> 16);
    return true;
}

namespace {

// Returns without waiting for the transfer; FpgaStatus polls for idle before it starts its own.
void FpgaWrite(Board& board, uint8_t value)
{
    board.WriteRegister(kDebiConfig, 0x10020000);
    board.WriteRegister(kDebiAd, value);
    board.WriteRegister(kDebiCommand, 0x80FF | 0x20000);
    board.WriteRegister(kMc2, 0x00020002);
}

}  // namespace

// A timeout returns 0xFFFF, which no real status can equal because those are cut to eight bits.
uint32_t FpgaStatus(Board& board)
{
    ReadPsr(board, 3);
    DebiIdle(board, 100);
    board.WriteRegister(kDebiConfig, 0x10420000);
    board.WriteRegister(kDebiCommand, 0x80FF | 0x30000);
    board.WriteRegister(kMc2, 0x00020002);
    ReadPsr(board, 5);
    if (!DebiIdle(board, 100))
        return 0xFFFF;
    return board.ReadRegister(kDebiAd) & 0xFF;
}

uint32_t FpgaPulse(Board& board, const std::vector<uint8_t>& levels)
{
    // The status is read after every level but the last: what counts is the one read while
    // nCONFIG is low, before the last level.
    uint32_t s = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        FpgaWrite(board, levels[i]);
        if (i + 1 < levels.size())
            s = FpgaStatus(board);
    }
    return s;
}

FpgaLoad LoadFpga(Board& board, unsigned imageBytes, const std::vector<uint8_t>& pulse)
{
    uint32_t s = FpgaPulse(board, pulse);
    // Has to come before the bit tests: 0xFFFF has the DONE bit set too and would be reported as
    // DoneNotLow.
    if (s == 0xFFFF)
        return FpgaLoad::ReadError;
    if (s & debi::kFpgaDone)
        return FpgaLoad::DoneNotLow;
    if (s & debi::kFpgaStatus)
        return FpgaLoad::StatusNotLow;
    return FpgaStream(board, imageBytes);
}

FpgaLoad FpgaStream(Board& board, unsigned imageBytes)
{
    std::vector<uint8_t> image(imageBytes);
    // A fixed seed and unsigned wraparound make the same bytes on each run.
    uint32_t seed = 12345;
    for (uint8_t& byte : image) {
        seed = seed * 1103515245 + 12345;
        byte = uint8_t(seed >> 16);
    }
    return FpgaStream(board, image);
}

std::vector<uint8_t> BoardImage(VideoStandard standard)
{
    std::vector<uint8_t> image(debi::kFpgaImageBytes);
    for (uint32_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 131 + (standard == VideoStandard::Pal ? 0x50 : 0x4E));
    return image;
}

// Any nonzero status, a timeout included, comes back as StatusNotLow here. Configure calls the
// other overload, through its default arguments.
FpgaLoad LoadFpga(Board& board, VideoStandard standard)
{
    if (FpgaPulse(board, {1, 0, 1}) != 0)
        return FpgaLoad::StatusNotLow;
    return FpgaStream(board, BoardImage(standard));
}

FpgaLoad FpgaStream(Board& board, const std::vector<uint8_t>& image)
{
    // Sixteen stream bytes per image byte, least significant bit first, sent in chunks of 4096
    // bytes alternately from offsets 0 and 4096 of the first ring buffer.
    std::vector<uint8_t> stream;
    stream.reserve(image.size() * 16);
    for (uint8_t byte : image) {
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 2 of a stream byte is the data, bit 1 the clock, and bit 0 holds nCONFIG high.
            // Each data bit is sent with the clock low and then high, so image byte 0x01 becomes 5
            // 7 followed by seven pairs 1 3.
            bool one = byte >> bit & 1;
            stream.push_back(one ? 5 : 1);
            stream.push_back(one ? 7 : 3);
        }
    }
    unsigned previous = 0;
    for (size_t offset = 0, chunk = 0; offset < stream.size(); offset += 4096, ++chunk) {
        unsigned length = unsigned(std::min<size_t>(4096, stream.size() - offset));
        // The two halves alternate because the copy below is made while the previous chunk may
        // still be in transfer; the wait for that chunk comes after the copy and before the
        // registers are rewritten.
        uint32_t at = 0xF000 + (chunk % 2) * 4096;
        std::memcpy(At(board, at), &stream[offset], length);
        ReadPsr(board, 3);
        // The poll limit grows with the chunk being waited for; before the first chunk it is a
        // single poll.
        DebiIdle(board, 100 * previous + 1);
        board.WriteRegister(kDebiConfig, 0x10420000);
        board.WriteRegister(kDebiAd, board.CommonBufferPhysical() + at);
        board.WriteRegister(kDebiCommand, length << 17 | 0x80FF);
        board.WriteRegister(kMc2, 0x00020002);
        previous = length;
    }
    ReadPsr(board, 3);
    DebiIdle(board, 100 * previous + 1);

    // Twenty more clock pulses with data low. The write after the loop leaves the clock low.
    for (int i = 0; i < 20; ++i) {
        FpgaWrite(board, 1);
        FpgaWrite(board, 3);
    }
    FpgaWrite(board, 1);
    for (unsigned i = 0; i < 65535; ++i) {
        uint32_t status = FpgaStatus(board);
        if (status == 0xFFFF)
            return FpgaLoad::ReadError;
        if (status & debi::kFpgaDone)
            return FpgaLoad::Done;
        if (i > 16)
            break;  // the board answers at once: more polls would see nothing new
    }
    return FpgaLoad::DoneNotHigh;
}

// The assertion ends this function but not the test that called it.
void Configure(Board& board)
{
    ASSERT_EQ(LoadFpga(board), FpgaLoad::Done);
}

// If task 0 already runs, its program is overwritten in place and nothing else is touched. The
// program must fit below offset 0xC000, or it would run into the control words.
void StartProgram(Board& board, const std::vector<uint32_t>& program)
{
    std::memcpy(At(board, 0), program.data(), program.size() * 4);
    if (board.ReadRegister(kMc1) & kMc1Rps0)
        return;
    board.WriteRegister(0x28, Word(board, 0xC0A0));
    board.WriteRegister(0x24, Word(board, 0xC0A4));
    for (unsigned i = 0; i < 34; ++i) {
        uint16_t entry;
        std::memcpy(&entry, At(board, 0xC210 + 2 * i), 2);
        // Keeps bits 8 to 10 of the entry and takes the rest from the control word: entry 0x0355
        // with 0xA0A0 gives 0xA3A0.
        entry = uint16_t((entry & 0x0700) | (Word(board, 0xC0A4) & ~0x0700u & 0xFFFF));
        std::memcpy(At(board, 0xC210 + 2 * i), &entry, 2);
    }
    // The address goes in before MC1 turns the task on, since that is where it begins to fetch.
    board.WriteRegister(kRpsAddr0, board.CommonBufferPhysical());
    board.WriteRegister(kMc1, 0x10001000);
    SetWord(board, 0xC024, board.CommonBufferPhysical());
}

bool SignalledStop(Board& board, unsigned fields)
{
    if (!(board.ReadRegister(kMc1) & kMc1Rps0))
        return true;
    board.WriteRegister(kMc2, 0x20000000);
    board.WriteRegister(kMc2, 0x20002000);
    bool acknowledged = false;
    // Tests before it advances, so `fields` of 0 still gives one look and the clock moves at most
    // `fields` fields.
    for (unsigned i = 0;; ++i) {
        acknowledged = !(board.ReadRegister(kMc2) & 0x2000);
        if (acknowledged || i == fields)
            break;
        board.AdvanceFields(1);
    }
    // Done whether or not the program answered: the request is withdrawn and the task is switched
    // off through MC1, so after a false result the task is stopped as well.
    board.WriteRegister(kMc2, 0x20000000);
    while (board.ReadRegister(kMc1) & kMc1Rps0)
        board.WriteRegister(kMc1, 0x10000000);
    SetWord(board, 0xC024, 0);
    return acknowledged;
}

void Signals(Board& board, uint32_t set, uint32_t clear)
{
    // The high half selects the bits to change and the low half gives their values. Setting 0x0800
    // and clearing 0x4000 writes 0x48000800; a bit in both arguments ends up set.
    board.WriteRegister(kMc2, (set | clear) << 16 | set);
}

}  // namespace boardtest
