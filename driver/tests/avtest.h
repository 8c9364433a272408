// What the tests of the video path and the frame ring share: the library attached over the
// test's board with one connection open, and a record of what the library sent to the board's
// devices (I2C messages to the video decoder and encoder, writes of the board registers).
#pragma once

#include "drivertest.h"

#include <boardsim/devices.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace avtest {

// Writes of the board registers 0x1000-0x103F as the board saw them, in order.
class RegisterLog : public boardsim::BoardLogic
{
public:
    void RegisterWritten(uint16_t address, uint16_t value) override
    {
        std::lock_guard lock(mutex_);
        writes_.emplace_back(address, value);
    }
    std::vector<std::pair<uint16_t, uint16_t>> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(writes_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<uint16_t, uint16_t>> writes_;
};

// The commands shifted into the sample-rate converter through board register 0x100C: 12 data
// bits (bit 0) taken at the rising clock (bit 1), one command per rising latch (bit 2).
inline std::vector<uint32_t> ConverterCommands(const std::vector<std::pair<uint16_t, uint16_t>>& writes)
{
    std::vector<uint32_t> commands;
    uint32_t bits = 0, count = 0;
    uint16_t last = 0;
    for (const auto& [address, value] : writes) {
        if (address != 0x100C)
            continue;
        if ((value & 2) && !(last & 2)) {
            bits = bits << 1 | (value & 1);
            ++count;
        }
        if ((value & 4) && !(last & 4)) {
            if (count == 12)
                commands.push_back(bits & 0xFFF);
            bits = count = 0;
        }
        last = value;
    }
    return commands;
}

class AvTest : public drivertest::LibraryTest
{
protected:
    struct Board {
        bool pal = false;
        uint16_t revision = 0x201;
        bool recordRegisters = true;  // a test of the DV side leaves the board logic to it
    };

    // Opens the board; the settings section may be written before.
    void Open(const Board& b)
    {
        drivertest::WriteSetting("IrqTest", "0");
        drivertest::WriteSetting("VideoStandard", b.pal ? "1" : "0");
        boardsim::BoardSettings settings;
        settings.standard = b.pal ? boardsim::VideoStandard::Pal : boardsim::VideoStandard::Ntsc;
        settings.revision = b.revision;
        Attach(settings);
        board->SetLogSink([this](boardsim::LogLevel, std::string_view line) { Logged(line); },
                          boardsim::LogLevel::Debug);
        if (b.recordRegisters) {
            registers = std::make_shared<RegisterLog>();
            board->SetBoardLogic(registers);
        }
        BeforeOpen();
        ASSERT_TRUE(VPOpen(0));
        opened = true;
    }
    void Open() { Open(Board{}); }

    // What the board should have around it before the first connection.
    virtual void BeforeOpen() {}

    void TearDown() override
    {
        if (opened)
            VPClose();
        opened = false;
    }

    // I2C messages to the decoder and encoder since the last call, as "48:08=2C".
    std::vector<std::string> TakeI2c()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(i2c_, {});
    }
    std::vector<std::string> TakeLog()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(log_, {});
    }

    uint8_t Byte(uint32_t offset) const { return std::atomic_ref<uint8_t>(board->CommonBuffer()[offset]).load(); }
    uint8_t* Area(uint32_t offset) const { return board->CommonBuffer() + offset; }
    // The first words of the RPS area, where the library writes its programs.
    std::vector<uint32_t> ProgramInArea(size_t words) const
    {
        std::vector<uint32_t> program(words);
        std::memcpy(program.data(), board->CommonBuffer(), words * 4);
        return program;
    }
    // Runs the calling thread's messages until the board interrupted `frames` more times.
    bool WaitFrames(DWORD frames)
    {
        const uint32_t until = KvtGetInterruptCounter() + frames;
        return PumpUntil([&] { return KvtGetInterruptCounter() >= until; }, 10000 + frames * 80);
    }

    std::shared_ptr<RegisterLog> registers;
    bool opened = false;

private:
    void Logged(std::string_view line)
    {
        std::lock_guard lock(mutex_);
        log_.emplace_back(line);
        unsigned device = 0, reg = 0, value = 0;
        char how[8] = {};
        if (std::sscanf(std::string(line).c_str(), "I2C 0x%x %7[a-z]: %x %x", &device, how, &reg, &value) == 4 &&
            std::string(how) == "write" && (device == 0x48 || device == 0x54)) {
            char text[16];
            std::snprintf(text, sizeof(text), "%02X:%02X=%02X", device, reg, value);
            i2c_.emplace_back(text);
        }
    }

    std::mutex mutex_;
    std::vector<std::string> i2c_;
    std::vector<std::string> log_;
};

}  // namespace avtest
