// The register sequences of the driver library's bus layer, written out for the board tests, so
// that the board is driven the way the library will drive it.
#pragma once

#include <boardsim/board.h>
#include <boardsim/saa7146.h>

#include <cstdint>
#include <span>
#include <vector>

namespace boardtest {

// The control area and buffers of the RPS area, by offset.
uint32_t Word(boardsim::Board& board, uint32_t offset);
void SetWord(boardsim::Board& board, uint32_t offset, uint32_t value);
uint8_t* At(boardsim::Board& board, uint32_t offset);

// Single transfers of 1-4 bytes; false when the busy bit did not clear within the polls.
bool DebiWriteIO(boardsim::Board& board, uint16_t address, uint32_t value, unsigned width);
bool DebiReadIO(boardsim::Board& board, uint16_t address, uint32_t& value, unsigned width);
// Block transfers between a board address and a physical address.
bool DebiDmaWrite(boardsim::Board& board, uint16_t address, uint32_t physical, unsigned length);
bool DebiDmaRead(boardsim::Board& board, uint16_t address, uint32_t physical, unsigned length);

// A whole I2C message (device address first), and a one-byte read.
bool WriteI2C(boardsim::Board& board, std::span<const uint8_t> bytes);
bool ReadI2C(boardsim::Board& board, uint8_t device, uint8_t& out);
// The transfer words of a message.
std::vector<uint32_t> I2cWords(std::span<const uint8_t> bytes);

enum class FpgaLoad { Done, ReadError, DoneNotLow, StatusNotLow, DoneNotHigh };
// The configuration protocol with an image of `imageBytes` and the nCONFIG levels of `pulse`.
FpgaLoad LoadFpga(boardsim::Board& board, unsigned imageBytes = boardsim::debi::kFpgaImageBytes,
                  const std::vector<uint8_t>& pulse = {1, 0, 1});
// Its parts: the pulse (the status read before its last level), and the stream with the extra
// clocks and the wait for DONE.
uint32_t FpgaPulse(boardsim::Board& board, const std::vector<uint8_t>& levels);
FpgaLoad FpgaStream(boardsim::Board& board, unsigned imageBytes);  // of made-up bytes
FpgaLoad FpgaStream(boardsim::Board& board, const std::vector<uint8_t>& image);
// The board's configuration image of a standard, and the whole protocol with it.
std::vector<uint8_t> BoardImage(boardsim::VideoStandard standard);
FpgaLoad LoadFpga(boardsim::Board& board, boardsim::VideoStandard standard);
uint32_t FpgaStatus(boardsim::Board& board);
// Loads the FPGA and asserts that it took its image.
void Configure(boardsim::Board& board);

// Starts RPS task 0 at the RPS area's start with `program` written there; clears the area's
// control words first.
void StartProgram(boardsim::Board& board, const std::vector<uint32_t>& program);
// Asks task 0 to end (signal 2) and advances the clock up to `fields` fields until the program
// clears the signal; true when it did.
bool SignalledStop(boardsim::Board& board, unsigned fields);
// Masked write of MC2's signal bits: signals to set and to clear.
void Signals(boardsim::Board& board, uint32_t set, uint32_t clear);
inline uint32_t SignalBit(unsigned signal) { return 1u << (11 + signal); }

}  // namespace boardtest
