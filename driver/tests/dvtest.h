// The codec, audio and deck tests share this: the library attached over the test's board and one
// board connection open, with byte access to the RPS area.
#pragma once

#include "drivertest.h"

#include <kvtx32.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dvtest {

inline constexpr uint32_t kMirror = 0xC400;
inline constexpr uint32_t kRingOffset = 0xF000;

class BoardTest : public drivertest::LibraryTest
{
protected:
    // Opens the board in the standard given; the interrupt test is left out.
    void Open(boardsim::VideoStandard standard = boardsim::VideoStandard::Ntsc)
    {
        const bool pal = standard == boardsim::VideoStandard::Pal;
        drivertest::WriteSetting("IrqTest", "0");
        drivertest::WriteSetting("VideoStandard", pal ? "1" : "0");
        boardsim::BoardSettings settings;
        settings.standard = standard;
        Attach(settings);
        BeforeOpen();
        ASSERT_TRUE(VPOpen(0));
        opened = true;
        view = std::make_unique<drivertest::SharedView>();
    }

    // What the board should have around it before the first connection.
    virtual void BeforeOpen() {}

    void TearDown() override
    {
        if (opened)
            VPClose();
        opened = false;
        view.reset();
        Detach();
    }

    uint8_t Byte(uint32_t offset) const
    {
        return std::atomic_ref<uint8_t>(board->CommonBuffer()[offset]).load();
    }
    void SetByte(uint32_t offset, uint8_t value) const
    {
        std::atomic_ref<uint8_t>(board->CommonBuffer()[offset]).store(value);
    }
    std::vector<uint8_t> Bytes(uint32_t offset, size_t n) const
    {
        std::vector<uint8_t> out(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = Byte(offset + uint32_t(i));
        return out;
    }
    // RPS task 0 runs a program that raises its interrupts (not the deaf one).
    bool LibraryProgramRuns()
    {
        if (!(board->ReadRegister(0xFC) & 0x1000))
            return false;
        const uint32_t until = KvtGetInterruptCounter() + 3;
        return PumpUntil([&] { return KvtGetInterruptCounter() >= until; }, 5000);
    }

    // The route word, as the route switch leaves it, without the switch's work.
    void SetRoute(uint32_t route) const { SetWord(0xC03C, route); }
    bool AudioMuted() const { return (Word(0xC0A4) & 0x2000) == 0; }

    kvtx::BoardSharedData& Shared() const { return *view->get(); }

    bool opened = false;
    // The library's shared record, once the board is open.
    std::unique_ptr<drivertest::SharedView> view;
};

}  // namespace dvtest
