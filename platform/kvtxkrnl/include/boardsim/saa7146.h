// Register offsets and bit positions of the board's PCI bridge, and the addresses of the
// devices on its DEBI bus, as the board model and its clients name them.
#pragma once

#include <cstdint>

namespace boardsim::saa7146 {

// Size of the register window (the chip's MMIO area).
inline constexpr uint32_t kWindowSize = 0x1000;

// Video DMA 1 (2 and 3 follow at 0x18 and 0x30 with the same layout).
inline constexpr uint32_t kBaseOdd1 = 0x00;
inline constexpr uint32_t kBaseEven1 = 0x04;
inline constexpr uint32_t kProtAddr1 = 0x08;
inline constexpr uint32_t kPitch1 = 0x0C;
inline constexpr uint32_t kBasePage1 = 0x10;
inline constexpr uint32_t kNumLineByte1 = 0x14;
inline constexpr uint32_t kBaseOdd3 = 0x30;
inline constexpr uint32_t kBaseEven3 = 0x34;

inline constexpr uint32_t kPciBurst = 0x48;
inline constexpr uint32_t kFifoControl = 0x4C;
inline constexpr uint32_t kDmaLimit1 = 0x50;
inline constexpr uint32_t kDmaLimit2 = 0x54;

inline constexpr uint32_t kDebiConfig = 0x7C;
inline constexpr uint32_t kDebiCommand = 0x80;
inline constexpr uint32_t kDebiPage = 0x84;
inline constexpr uint32_t kDebiAd = 0x88;
inline constexpr uint32_t kI2cTransfer = 0x8C;
inline constexpr uint32_t kI2cStatus = 0x90;

inline constexpr uint32_t kRpsPage0 = 0xC4;
inline constexpr uint32_t kRpsPage1 = 0xC8;
inline constexpr uint32_t kRpsThresh0 = 0xCC;
inline constexpr uint32_t kRpsThresh1 = 0xD0;
inline constexpr uint32_t kRpsTov0 = 0xD4;
inline constexpr uint32_t kRpsTov1 = 0xD8;
inline constexpr uint32_t kIer = 0xDC;
inline constexpr uint32_t kGpioCtrl = 0xE0;
inline constexpr uint32_t kEc1ssr = 0xE4;
inline constexpr uint32_t kEc2ssr = 0xE8;
inline constexpr uint32_t kEct1r = 0xEC;
inline constexpr uint32_t kEct2r = 0xF0;
inline constexpr uint32_t kMc1 = 0xFC;
inline constexpr uint32_t kMc2 = 0x100;
inline constexpr uint32_t kRpsAddr0 = 0x104;
inline constexpr uint32_t kRpsAddr1 = 0x108;
inline constexpr uint32_t kIsr = 0x10C;
inline constexpr uint32_t kPsr = 0x110;
inline constexpr uint32_t kSsr = 0x114;
inline constexpr uint32_t kEc1r = 0x118;
inline constexpr uint32_t kEc2r = 0x11C;

// ISR and PSR bits.
inline constexpr uint32_t kStatusRpsI1 = 1u << 28;
inline constexpr uint32_t kStatusRpsI0 = 1u << 27;
inline constexpr uint32_t kStatusRpsLate1 = 1u << 26;
inline constexpr uint32_t kStatusRpsLate0 = 1u << 25;
inline constexpr uint32_t kStatusRpsE1 = 1u << 24;
inline constexpr uint32_t kStatusRpsE0 = 1u << 23;
inline constexpr uint32_t kStatusDebiS = 1u << 19;  // PSR: transfer running; ISR: transfer done
inline constexpr uint32_t kStatusDebiE = 1u << 18;
inline constexpr uint32_t kStatusIicS = 1u << 17;
inline constexpr uint32_t kStatusIicE = 1u << 16;
inline constexpr uint32_t kStatusFida = 1u << 8;
inline constexpr uint32_t kStatusFidb = 1u << 7;

// MC1 bits (written masked: bit n + 16 enables bit n).
inline constexpr uint32_t kMc1Rps0 = 1u << 12;
inline constexpr uint32_t kMc1Rps1 = 1u << 13;
inline constexpr uint32_t kMc1VideoDma1 = 1u << 6;
inline constexpr uint32_t kMc1VideoDma3 = 1u << 4;

// MC2 bits: upload strobes 0-10, RPS signals 0-4 in bits 11-15.
inline constexpr uint32_t kMc2UploadI2c = 1u << 0;
inline constexpr uint32_t kMc2UploadDebi = 1u << 1;
inline constexpr uint32_t kMc2UploadMask = 0x07FF;
inline constexpr unsigned kMc2FirstSignal = 11;
inline constexpr uint32_t kMc2SignalMask = 0xF800;

// I2C_TRANSFER low bits and I2C_STATUS bits.
inline constexpr uint32_t kI2cTransferBusy = 1u << 0;
inline constexpr uint32_t kI2cTransferError = 1u << 1;
inline constexpr uint32_t kI2cStatusBusy = 1u << 0;
inline constexpr uint32_t kI2cStatusErr = 1u << 1;
inline constexpr uint32_t kI2cStatusDtErr = 1u << 4;
inline constexpr uint32_t kI2cStatusApErr = 1u << 5;
inline constexpr unsigned kI2cAttrNop = 0, kI2cAttrStop = 1, kI2cAttrCont = 2, kI2cAttrStart = 3;

// DEBI_COMMAND fields and the DEBI_CONFIG bits the board answers to.
inline constexpr uint32_t kDebiCommandRead = 1u << 16;
inline constexpr unsigned kDebiCountShift = 17;
inline constexpr uint32_t kDebiConfigIncrement = 1u << 18;  // block: board address advances per cycle
inline constexpr uint32_t kDebiConfig16Bit = 1u << 19;      // the target is 16 bits wide
inline constexpr uint32_t kDebiMaxCount = 0x7FFF;

// RPS command words: opcode in bits 31-28.
inline constexpr uint32_t kRpsClear = 0x0, kRpsSet = 0x1, kRpsPause = 0x2, kRpsCheckLate = 0x3,
                          kRpsUpload = 0x4, kRpsStop = 0x5, kRpsInterrupt = 0x6, kRpsJump = 0x8,
                          kRpsLoad = 0x9, kRpsStore = 0xA, kRpsMaskedLoad = 0xC;
// Condition field of pause, check-late and jump.
inline constexpr uint32_t kCondOr = 1u << 27;
inline constexpr uint32_t kCondInvert = 1u << 26;
inline constexpr unsigned kCondFirstSignal = 21;  // signals 0-4 in bits 21-25
inline constexpr uint32_t kCondSignalMask = 0x1Fu << 21;
inline constexpr uint32_t kEventMask = 0x1FFFFF;   // events in bits 0-20
inline constexpr uint32_t kEventFrame = 1u << 20;
inline constexpr uint32_t kEventFrameFlag = 1u << 17;
inline constexpr uint32_t kEventOddFieldB = 1u << 14;
inline constexpr uint32_t kEventEvenFieldB = 1u << 13;
inline constexpr uint32_t kEventOddFieldA = 1u << 12;
inline constexpr uint32_t kEventEvenFieldA = 1u << 11;
inline constexpr uint32_t kEventVerticalSync = 1u << 9;
inline constexpr uint32_t kEventDebiDone = 1u << 1;

}  // namespace boardsim::saa7146

namespace boardsim::debi {

// Board-side addresses on the DEBI bus.
inline constexpr uint16_t kDvControllerEnd = 0x400;  // DV controller: 0x000-0x3FF, 8-bit registers
inline constexpr uint16_t kBoardRegisterFirst = 0x1000;
inline constexpr uint16_t kBoardRegisterEnd = 0x1040;
inline constexpr uint16_t kFpgaConfigPort = 0x80FF;

inline constexpr uint16_t kRegMode = 0x1000;
inline constexpr uint16_t kRegControl = 0x1004;
inline constexpr uint16_t kRegEcho = 0x1006;
inline constexpr uint16_t kRegSerial = 0x100A;
inline constexpr uint16_t kRegConverter = 0x100C;
inline constexpr uint16_t kRegStatus = 0x1010;
inline constexpr uint16_t kRegRevision = 0x1012;
inline constexpr uint16_t kPortDecoderIn = 0x1020;
inline constexpr uint16_t kPortInterfaceOut = 0x1022;
inline constexpr uint16_t kPortEncoderIn = 0x1030;
inline constexpr uint16_t kPortEncoderOut = 0x1032;

// Bits of a byte written to the FPGA configuration port, and of its status read.
inline constexpr uint8_t kFpgaNConfig = 1u << 0;
inline constexpr uint8_t kFpgaDclk = 1u << 1;
inline constexpr uint8_t kFpgaData = 1u << 2;
inline constexpr uint8_t kFpgaDone = 1u << 0;
inline constexpr uint8_t kFpgaStatus = 1u << 1;
inline constexpr uint32_t kFpgaImageBytes = 31639;

}  // namespace boardsim::debi

namespace boardsim::i2c {

inline constexpr uint8_t kVideoDecoder = 0x48;
inline constexpr uint8_t kVideoEncoder = 0x54;
inline constexpr uint8_t kEeprom = 0xA0;
inline constexpr unsigned kEepromSize = 64;

}  // namespace boardsim::i2c
