// The simulated board: the PCI bridge (register file, DEBI and I2C engines, RPS sequencer, event
// counters, interrupts), the FPGA with its configuration port and board registers, the EEPROM and
// the video decoder and encoder on I2C, and the video clock.
//
// How a client sees its register writes take effect: the register window is memory that holds,
// at every moment, the value each register reads; clients read it with plain 32-bit loads. A
// write goes through WriteRegister(offset, value), the store of the client's register layer:
// when it returns, the chip has acted on it (a masked MC1/MC2 write is merged, an ISR write has
// cleared its bits, an upload strobe has run its DEBI or I2C transfer to the end, a started RPS
// task has run up to its first wait, a signal change has been seen by every waiting task) and
// the window shows the result. A plain store into the window is not seen by the chip: the window
// is the read side only. Writes cannot be observed by watching the memory, since a strobe repeated
// with the same value, an ISR write of the bits already set or two writes between two looks
// would be lost, and a transfer started late would fail the client's bounded busy polls.
#pragma once

#include <boardsim/devices.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace boardsim {

enum class VideoStandard { Ntsc, Pal };

enum class LogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// Faults that tests inject; the daemon reads them from board.ini.
struct BoardFaults
{
    // RPS interrupt commands still set ISR, but the board raises no interrupt.
    bool noInterrupts = false;
    // Board interrupts per RPS interrupt command, as a ratio: 2/1 doubles the rate, 1/2 halves it,
    // 25/1 delivers a second's worth at once (what a broken timer looks like to a rate test).
    unsigned interruptRateNumerator = 1;
    unsigned interruptRateDenominator = 1;
    // The FPGA takes its configuration but never raises DONE (and never answers as configured).
    bool fpgaDoneNeverHigh = false;
    // The FPGA's STATUS line reads high even while nCONFIG holds it in reset.
    bool fpgaStatusStuckHigh = false;
    // The FPGA's DONE line reads high even while nCONFIG holds it in reset (the device does not
    // answer at the board registers for it).
    bool fpgaDoneStuckHigh = false;
    // A read of the FPGA's configuration port never ends: the bridge shows DEBI busy until the
    // next DEBI transfer is started, which abandons it with a DEBI error and no value. From the
    // first read on, or only once the FPGA has taken its whole image.
    bool fpgaReadStalls = false;
    bool fpgaReadStallsAfterImage = false;
    // Bits of bridge register 0x00 that read 0 whatever is written.
    uint32_t registerStuckBits = 0;
    // Board register 0x1006 reads `debiEchoWrongValue` after `debiEchoWrongAt` was written.
    std::optional<uint16_t> debiEchoWrongAt;
    uint16_t debiEchoWrongValue = 0;
    // No device answers at the EEPROM's address.
    bool eepromMissing = false;
    // The EEPROM answers but is blank (every byte 0xFF), so it lacks the signature.
    bool eepromWithoutSignature = false;

    bool operator==(const BoardFaults&) const = default;
};

// The board's EEPROM as shipped: the signature 0x20 0x02 0x11 0x4B, an identification text and
// a serial number in bytes 59-62.
std::array<uint8_t, 64> DefaultEepromImage();

struct BoardSettings
{
    // The standard of the board until the driver programs its video decoder.
    VideoStandard standard = VideoStandard::Ntsc;
    uint16_t revision = 0x201;  // 0x201, or 0x101 (reported in bit 4 of board register 0x1012)
    uint32_t registerPhysical = 0xFEAFF000;
    uint32_t commonBufferPhysical = 0x1C000000;
    size_t commonBufferSize = 0x500000;
    std::array<uint8_t, 64> eeprom = DefaultEepromImage();
    // A task that runs this many commands without waiting is stopped as a runaway.
    uint32_t runawayLimit = 1u << 16;
    BoardFaults faults;
};

// Memory the board runs over when the caller owns it (the daemon's shared memory): the register
// window (at least 4 KiB) and the common buffer, both 4-byte aligned. Empty spans: the board
// allocates its own.
struct BoardMemory
{
    std::span<uint8_t> registerWindow;
    std::span<uint8_t> commonBuffer;
};

struct RpsTaskState
{
    bool running = false;
    bool waiting = false;        // at a pause whose condition does not hold
    uint32_t pc = 0;             // physical address of the next (or waiting) command
    uint32_t waitCondition = 0;  // the pause word while waiting
    uint64_t commands = 0;       // commands executed since the task was started
};

enum class FpgaPhase { PowerOn, Reset, Receiving, Initialising, Configured, Failed };

struct FpgaState
{
    FpgaPhase phase = FpgaPhase::PowerOn;
    bool done = false;    // as the status read shows it
    bool status = false;  // as the status read shows it
    uint64_t streamBytes = 0;
    uint64_t imageBits = 0;
    unsigned initClocks = 0;
    uint32_t configurations = 0;  // completed since power-on
};

struct BoardState
{
    VideoStandard standard = VideoStandard::Ntsc;        // of the video clock
    VideoStandard dvStandard = VideoStandard::Ntsc;      // of the DV side
    VideoStandard outputStandard = VideoStandard::Ntsc;  // of the analog outputs
    std::string standardSource;  // where the clock's standard comes from
    std::string mismatch;        // devices programmed for different standards, or empty
    uint16_t revision = 0;
    bool configured = false;
    uint64_t fields = 0;
    std::chrono::nanoseconds time{0};
    std::array<RpsTaskState, 2> tasks;
    uint32_t events = 0;  // the event flags the RPS tests (bits 0-20)
    uint64_t rpsInterrupts = 0;    // interrupt commands executed
    uint64_t boardInterrupts = 0;  // interrupts raised to the kernel side
    std::array<uint32_t, 2> eventCounters{};
    FpgaState fpga;
    std::array<uint16_t, 32> boardRegisters{};  // 0x1000-0x103E as stored
    uint64_t decoderInBytes = 0;    // written to 0x1020 (played data)
    uint64_t interfaceOutBytes = 0; // read from 0x1022 (captured data)
    uint64_t encoderInBytes = 0;    // written to 0x1030
    uint64_t encoderOutBytes = 0;   // read from 0x1032
    std::array<uint8_t, 256> decoder{};  // video decoder registers (I2C 0x48)
    std::array<uint8_t, 256> encoder{};  // video encoder registers (I2C 0x54)
    std::array<uint8_t, 64> eeprom{};
    uint64_t debiTransfers = 0;
    uint64_t debiErrors = 0;
    uint64_t i2cMessages = 0;
    uint64_t i2cErrors = 0;
    BoardFaults faults;
};

// Appends one formatted line to a status text.
void AppendStatusLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

class Board
{
public:
    explicit Board(BoardSettings settings = {});
    Board(BoardSettings settings, BoardMemory memory);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Power-on reset of every device. The common buffer and the video clock keep running.
    void Reset();

    // The register window: the value every register reads, 4 KiB, 32-bit little-endian words.
    uint8_t* RegisterWindow() const;
    uint32_t RegisterPhysical() const;
    // The common buffer (RPS area), known to the chip by its physical address.
    uint8_t* CommonBuffer() const;
    size_t CommonBufferSize() const;
    uint32_t CommonBufferPhysical() const;

    // The register store of the client (see the top of this file).
    void WriteRegister(uint32_t offset, uint32_t value);
    // What the window holds at the offset.
    uint32_t ReadRegister(uint32_t offset) const;

    // The video clock, stepped by hand: to the next `fields` field starts, or on by a time.
    void AdvanceFields(uint64_t fields);
    void AdvanceTime(std::chrono::nanoseconds time);
    std::chrono::nanoseconds Now() const;
    std::chrono::nanoseconds TimeToNextField() const;
    uint64_t Fields() const;

    // The set-up standard (what the board runs until the video decoder is programmed).
    void SetStandard(VideoStandard standard);
    // Called whenever the standard of the clock or of the DV side changed, outside the board's lock.
    void SetStandardObserver(std::function<void()> observer);
    void SetFaults(const BoardFaults& faults);

    // Called once per board interrupt, outside the board's lock and on the thread that made the
    // board run (the clock's or a writer's), so possibly on several threads at once.
    void SetInterruptObserver(std::function<void()> observer);
    // Log lines up to `level`, delivered outside the board's lock.
    void SetLogSink(std::function<void(LogLevel, std::string_view)> sink, LogLevel level = LogLevel::Info);

    // The DV side: the DV controller on DEBI 0x000-0x3FF (a RegisterBank until then) and the
    // logic behind the FPGA's ports and registers (a fixed pattern until then).
    void SetDvController(std::shared_ptr<DebiDevice> device);
    void SetBoardLogic(std::shared_ptr<BoardLogic> logic);

    BoardState State() const;
    // The state as text, one item a line.
    std::string StatusText() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace boardsim
