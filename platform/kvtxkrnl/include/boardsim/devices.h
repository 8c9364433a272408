// The device interfaces of the board model: what sits on the DEBI bus and what the configured
// FPGA does with its data ports and registers. The DV side of the board plugs in here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace boardsim {

// One DEBI transfer as the bus target sees it: `data.size()` bytes in cycles of `width` bytes
// (1 or 2) starting at `address`. With `increment` the address advances by `width` per cycle,
// else every cycle goes to `address` (a data port or a serial register). `block` is set for
// transfers between memory and the board (more than four bytes); transfers of up to four bytes
// carry their value in DEBI_AD. Bytes of a 16-bit cycle are in little-endian order.
struct DebiCycles
{
    uint16_t address = 0;
    unsigned width = 1;
    bool increment = false;
    bool block = false;
};

// A target on the DEBI bus. Returning false means no device answered: the chip then reports a
// DEBI error and a read gives all ones. Called with the board locked: must not call the Board.
class DebiDevice
{
public:
    virtual ~DebiDevice() = default;
    virtual void Reset() {}
    virtual bool Write(const DebiCycles& cycles, std::span<const uint8_t> data) = 0;
    virtual bool Read(const DebiCycles& cycles, std::span<uint8_t> data) = 0;
};

// A bank of 8-bit registers that keeps what is written: the stand-in for the DV controller
// (DEBI 0x000-0x3FF) until its model exists. A 16-bit cycle touches two consecutive bytes.
class RegisterBank : public DebiDevice
{
public:
    static constexpr unsigned kSize = 0x400;
    void Reset() override;
    bool Write(const DebiCycles& cycles, std::span<const uint8_t> data) override;
    bool Read(const DebiCycles& cycles, std::span<uint8_t> data) override;
    uint8_t Byte(uint16_t address) const { return bytes_[address % kSize]; }
    void SetByte(uint16_t address, uint8_t value) { bytes_[address % kSize] = value; }

private:
    uint8_t bytes_[kSize] = {};
};

// A field start of the video clock, as the board logic sees it.
struct FieldStart
{
    uint64_t field = 0;          // fields since power-on, this one included
    bool first = false;          // the first field of a frame
    bool pal = false;            // the DV side runs PAL (the clock may run another standard)
    uint64_t rpsInterrupts = 0;  // interrupt commands the RPS tasks executed so far
    std::string_view mismatch;   // devices programmed for different standards, or empty
};

// What the board logic may do to the chip at a field start, as the board's wiring and the kernel
// side do: raise or drop an RPS signal (MC2 signals 0-4) and read or store a register through the
// chip's own register handlers.
class ChipAccess
{
public:
    virtual ~ChipAccess() = default;
    virtual void SetSignal(unsigned signal, bool on) = 0;
    virtual uint32_t Register(uint32_t offset) const = 0;
    virtual void SetRegister(uint32_t offset, uint32_t value) = 0;
    // A line for the board's log, as the kernel side reports what it did.
    virtual void Log(std::string_view line) {}
};

// What the configured FPGA connects its data ports and registers to. The board register file
// (DEBI 0x1000-0x103F) stores every register itself and calls this for the data ports
// 0x1020/0x1030 (written) and 0x1022/0x1032 (read), after every register write, and before
// every register read so that status registers of the DV side can answer. Called with the
// board locked: must not call the Board.
class BoardLogic
{
public:
    virtual ~BoardLogic() = default;
    virtual void Reset() {}
    virtual void RegisterWritten(uint16_t address, uint16_t value) {}
    // A value for the register in place of the stored one, or nothing.
    virtual std::optional<uint16_t> RegisterRead(uint16_t address) { return std::nullopt; }
    virtual void PortWrite(uint16_t port, std::span<const uint8_t> data) {}
    virtual void PortRead(uint16_t port, std::span<uint8_t> data);
    // At every field start, before the RPS tasks run on it.
    virtual void FieldStarted(const FieldStart& field, ChipAccess& chip) {}
};

// Until the DV side exists, data read from the capture and encoder ports is this word, repeated.
inline constexpr uint16_t kPortPattern = 0xC35A;

}  // namespace boardsim
