// The I2C engine and the devices on the bus.
#include "fixture.h"

#include <boardsim/saa7146.h>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;

class I2c : public BoardTest
{
protected:
    bool Write(std::initializer_list<uint8_t> bytes)
    {
        std::vector<uint8_t> v(bytes);
        return WriteI2C(*board, v);
    }
    // Sets the device's register pointer, then reads one byte.
    bool ReadAt(uint8_t device, uint8_t reg, uint8_t& out) { return Write({device, reg}) && ReadI2C(*board, device, out); }
};

TEST_F(I2c, MessagesSetTheDeviceRegisters)
{
    // Part of the NTSC set-up tables, one three-byte message (one transfer word) each.
    const uint8_t messages[][3] = {{0x48, 0x02, 0xD8}, {0x48, 0x0A, 0x95}, {0x48, 0x10, 0xC9},
                                   {0x54, 0x07, 0x0C}, {0x54, 0x07, 0x8C}, {0x54, 0x07, 0x0C}, {0x54, 0x0D, 0x46}};
    for (const auto& m : messages)
        ASSERT_TRUE(WriteI2C(*board, m));
    BoardState s = board->State();
    EXPECT_EQ(s.decoder[0x02], 0xD8);
    EXPECT_EQ(s.decoder[0x0A], 0x95);
    EXPECT_EQ(s.decoder[0x10], 0xC9);
    EXPECT_EQ(s.encoder[0x07], 0x0C);
    EXPECT_EQ(s.encoder[0x0D], 0x46);
    EXPECT_EQ(s.i2cMessages, 7u);

    uint8_t value = 0;
    ASSERT_TRUE(ReadAt(0x54, 0x0D, value));
    EXPECT_EQ(value, 0x46);
    EXPECT_EQ(board->ReadRegister(kI2cTransfer) >> 16 & 0xFF, 0x46u);
}

TEST_F(I2c, LongMessageRunsOverSeveralWords)
{
    // Six bytes: two words, the first ending in CONT, the second ending in STOP.
    ASSERT_TRUE(Write({0x48, 0x12, 0x80, 0x30, 0x44, 0x55}));
    BoardState s = board->State();
    EXPECT_EQ(s.decoder[0x12], 0x80);
    EXPECT_EQ(s.decoder[0x13], 0x30);
    EXPECT_EQ(s.decoder[0x14], 0x44);
    EXPECT_EQ(s.decoder[0x15], 0x55);
    EXPECT_EQ(s.i2cMessages, 1u);
}

TEST_F(I2c, EepromAnswersWithItsImage)
{
    std::array<uint8_t, 64> image{};
    for (uint8_t a = 0; a < 64; ++a)
        ASSERT_TRUE(ReadAt(i2c::kEeprom, a, image[a])) << int(a);
    EXPECT_EQ(image, DefaultEepromImage());
    EXPECT_EQ(image[0], 0x20);
    EXPECT_EQ(image[1], 0x02);
    EXPECT_EQ(image[2], 0x11);
    EXPECT_EQ(image[3], 0x4B);
}

TEST_F(I2c, MissingDeviceGivesTheAddressError)
{
    // The write of a single word reports nothing itself; the chip's status and word show it.
    ASSERT_TRUE(Write({0x62, 0x00, 0x11}));
    EXPECT_TRUE(board->ReadRegister(kI2cTransfer) & kI2cTransferError);
    uint32_t status = board->ReadRegister(kI2cStatus);
    EXPECT_TRUE(status & kI2cStatusErr);
    EXPECT_TRUE(status & kI2cStatusApErr);
    EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusIicE);

    uint8_t value = 0x5A;
    EXPECT_FALSE(ReadI2C(*board, 0x62, value));
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(board->State().i2cErrors, 2u);

    // The next message clears the status and goes through.
    ASSERT_TRUE(ReadAt(0x48, 0x00, value));
    EXPECT_FALSE(board->ReadRegister(kI2cStatus) & (kI2cStatusErr | kI2cStatusApErr));
}
