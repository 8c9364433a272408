// Inside of the board model: the chip state and the devices behind it. Everything here runs with
// the board's mutex held; what must leave the lock (log lines, interrupts) goes to the outbox.
#pragma once

#include <boardsim/board.h>
#include <boardsim/saa7146.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

// A device on the I2C bus. The chip calls Start after the address byte was acknowledged.
class I2cDevice
{
public:
    virtual ~I2cDevice() = default;
    virtual void Reset() {}
    virtual bool Acknowledges() const { return true; }
    virtual void Start(bool read) = 0;
    virtual void Write(uint8_t byte) = 0;
    virtual uint8_t Read() = 0;
    virtual void Stop() {}
};

// Registers behind a sub-address: the first byte written after START selects the register,
// further bytes are written from there on and reads go on from it, the pointer wrapping at the
// end. The video decoder, the video encoder and the EEPROM all work this way.
class I2cRegisterDevice : public I2cDevice
{
public:
    explicit I2cRegisterDevice(unsigned size) : bytes_(size, 0) {}
    void Reset() override;
    void Start(bool read) override;
    void Write(uint8_t byte) override;
    uint8_t Read() override;
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // The register was written since the last reset.
    bool Written(unsigned reg) const { return reg < written_.size() && written_[reg]; }

protected:
    std::vector<uint8_t> bytes_;
    std::vector<bool> written_ = std::vector<bool>(bytes_.size(), false);
    unsigned pointer_ = 0;
    bool expectSubaddress_ = false;
};

// The EEPROM keeps its contents across a reset; its faults make it vanish or read blank.
class Eeprom : public I2cRegisterDevice
{
public:
    explicit Eeprom(const std::array<uint8_t, 64>& image);
    void Reset() override;
    bool Acknowledges() const override { return !missing; }
    uint8_t Read() override;

    bool missing = false;
    bool blank = false;
};

// The FPGA's configuration port at DEBI 0x80FF. Bit 0 of a written byte drives nCONFIG, bit 1
// DCLK, bit 2 the data line, sampled on the rising edge of DCLK. A pulse of nCONFIG (high, low,
// high) resets the device and makes it take an image. The image arrives as the block transfers
// of the bit-serial stream; clock edges written by single transfers after it are the extra
// clocks that end the configuration: the first of them checks that exactly the image's bits
// came, and after kInitClocks of them the device is configured and raises DONE. Clocks
// written as single transfers are never taken as image data, so a stream short by a few bytes
// cannot be completed by the extra clocks.
class Fpga : public DebiDevice
{
public:
    static constexpr unsigned kInitClocks = 10;

    explicit Fpga(Board::Impl& chip) : chip_(chip) {}
    void Reset() override;
    bool Write(const DebiCycles& cycles, std::span<const uint8_t> data) override;
    bool Read(const DebiCycles& cycles, std::span<uint8_t> data) override;
    // The configured device answers at the board registers.
    bool Configured() const;
    // A read at `address` that the device never ends (a fault).
    bool ReadStalls(uint16_t address) const;
    FpgaState State() const;
    // The standard of the configuration the configured device runs: the board has one image for
    // each standard, and an image that is neither leaves the DV side to the video clock.
    std::optional<VideoStandard> Image() const;

private:
    void Take(uint8_t byte, bool stream);
    void TakeImageBit(bool bit);
    uint8_t StatusByte() const;

    Board::Impl& chip_;
    FpgaPhase phase_ = FpgaPhase::PowerOn;
    uint8_t lines_ = debi::kFpgaNConfig;  // nCONFIG is pulled up at power-on
    uint64_t streamBytes_ = 0;
    uint64_t imageBits_ = 0;
    unsigned initClocks_ = 0;
    uint32_t configurations_ = 0;
    // The image as it arrives, compared with the board's two images byte by byte.
    uint8_t imageByte_ = 0;
    bool likeNtsc_ = true, likePal_ = true;
};

// The board registers of the configured FPGA at DEBI 0x1000-0x103F: 16-bit registers that keep
// what is written, but for 0x1006 (echo, also read back by the bus self-test), 0x1012 (bit 4:
// the board revision) and the data ports, which go to the board logic.
class BoardRegisterFile : public DebiDevice
{
public:
    explicit BoardRegisterFile(Board::Impl& chip) : chip_(chip) {}
    void Reset() override;
    bool Write(const DebiCycles& cycles, std::span<const uint8_t> data) override;
    bool Read(const DebiCycles& cycles, std::span<uint8_t> data) override;

    std::array<uint16_t, 32> registers{};
    uint64_t decoderInBytes = 0;
    uint64_t interfaceOutBytes = 0;
    uint64_t encoderInBytes = 0;
    uint64_t encoderOutBytes = 0;

private:
    void WriteCycle(uint16_t address, std::span<const uint8_t> bytes);
    void ReadCycle(uint16_t address, std::span<uint8_t> bytes);
    uint16_t RegisterValue(uint16_t address);
    uint64_t* PortCounter(uint16_t address, bool write);

    Board::Impl& chip_;
};

struct Board::Impl
{
    Impl(const BoardSettings& settings, BoardMemory memory);

    // ---- outbox
    struct LogLine
    {
        LogLevel level;
        std::string text;
    };
    void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool Logs(LogLevel level) const { return logSink && level <= logLevel; }
    // Hands the outbox to the observers after releasing the lock.
    void Deliver(std::unique_lock<std::mutex>& lock);

    // ---- register file
    uint32_t Reg(uint32_t offset) const
    {
        return std::atomic_ref<uint32_t>(WindowWord(offset)).load(std::memory_order_relaxed);
    }
    void SetReg(uint32_t offset, uint32_t value)
    {
        std::atomic_ref<uint32_t>(WindowWord(offset)).store(value, std::memory_order_relaxed);
    }
    uint32_t& WindowWord(uint32_t offset) const { return reinterpret_cast<uint32_t*>(window)[offset / 4]; }
    // A register write by the client or by an RPS load: the chip's answer to it.
    void StoreRegister(uint32_t offset, uint32_t value);
    void WriteMc1(uint32_t value);
    void WriteMc2(uint32_t value);
    void Upload(uint32_t bits);
    void SelectCounterSource(unsigned counter, uint32_t value);
    void PublishCounters();
    void SetSignals(uint32_t signals, bool on);
    uint32_t Signals() const { return (mc2 & saa7146::kMc2SignalMask) >> saa7146::kMc2FirstSignal; }
    // Latches status bits in ISR; those enabled in IER are a board interrupt.
    void RaiseStatus(uint32_t bits);
    void BoardInterrupt();
    void ResetChip();

    // ---- memory seen by the chip
    uint8_t* Physical(uint32_t address, size_t length) const;
    bool FetchWord(uint32_t address, uint32_t& word) const;
    bool StoreWord(uint32_t address, uint32_t word);

    // ---- DEBI
    void DebiTransfer();
    void EndDebiTransfer(bool ok);
    DebiDevice* DebiTarget(uint16_t address);
    bool BusWrite(const DebiCycles& cycles, std::span<const uint8_t> data);
    bool BusRead(const DebiCycles& cycles, std::span<uint8_t> data);

    // ---- I2C
    void I2cTransfer();
    I2cDevice* I2cTarget(uint8_t address);
    void EndI2cMessage(const char* how);

    // ---- RPS
    struct Task
    {
        bool running = false;
        bool waiting = false;
        uint32_t pc = 0;
        uint32_t waitCondition = 0;
        uint64_t commands = 0;
        uint32_t sinceWait = 0;
    };
    void RunTasks();
    bool Step(unsigned task);
    bool Holds(uint32_t condition) const;
    void StartTask(unsigned task);
    void StopTask(unsigned task, const char* why);
    void TaskFault(unsigned task, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // ---- video clock
    uint64_t FieldPeriod() const;  // in thirds of a nanosecond
    void FieldStart();
    // The standards of the clock (the video decoder's field selection), of the DV side (the
    // FPGA's image) and of the outputs (the video encoder), as the devices are programmed.
    void UpdateStandards();

    BoardState Snapshot() const;

    // ---- state
    BoardSettings settings;
    std::unique_ptr<uint32_t[]> ownWindow;
    std::unique_ptr<uint32_t[]> ownBuffer;
    uint8_t* window = nullptr;
    uint8_t* buffer = nullptr;
    size_t bufferSize = 0;

    mutable std::mutex mutex;
    std::vector<LogLine> logs;
    uint64_t pendingInterrupts = 0;
    std::shared_ptr<const std::function<void()>> interruptObserver;
    std::shared_ptr<const std::function<void(LogLevel, std::string_view)>> logSink;
    LogLevel logLevel = LogLevel::Info;

    uint32_t mc1 = 0;  // the low halves, as they read
    uint32_t mc2 = 0;
    bool debiArmed = false;  // DEBI_COMMAND or DEBI_AD written since the last transfer
    bool debiStalled = false;  // a read the target never ended holds DEBI busy
    bool i2cArmed = false;   // I2C_TRANSFER written since the last transfer
    std::array<uint32_t, 2> eventCounters{};
    uint64_t debiTransfers = 0, debiErrors = 0, i2cMessages = 0, i2cErrors = 0;

    I2cRegisterDevice decoder{256};
    I2cRegisterDevice encoder{256};
    Eeprom eeprom;
    I2cDevice* i2cDevice = nullptr;  // the device of the open message
    bool i2cRead = false;
    bool i2cAborted = false;
    std::vector<uint8_t> i2cBytes;  // the open message, for the log

    Fpga fpga{*this};
    BoardRegisterFile boardRegisters{*this};
    std::shared_ptr<DebiDevice> dvController;
    std::shared_ptr<BoardLogic> logic;

    std::array<Task, 2> tasks;
    uint32_t events = 0;
    bool runningTasks = false;
    uint64_t rpsInterrupts = 0, boardInterrupts = 0;
    uint64_t interruptCredit = 0;  // for the interrupt rate fault

    VideoStandard clockStandard = VideoStandard::Ntsc;
    VideoStandard dvStandard = VideoStandard::Ntsc;
    VideoStandard outputStandard = VideoStandard::Ntsc;
    std::string standardSource;  // where the clock's standard comes from
    std::string mismatch;        // devices programmed for different standards, or empty
    bool standardChanged = false;  // for the observer, outside the lock
    std::shared_ptr<const std::function<void()>> standardObserver;

    uint64_t now = 0;  // in thirds of a nanosecond: NTSC and PAL fields are whole numbers of them
    uint64_t nextField = 0;
    uint64_t fields = 0;
};

// "PAL" or "NTSC", for the log (standard.cpp).
const char* StandardName(VideoStandard standard);

}  // namespace boardsim
