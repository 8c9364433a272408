// What the library's tests share: a machine root per test with the library attached to a board
// of the test's own, a clock that moves the layer and the board together, the shared record seen
// from outside, the board settings section and the driver's registry values.
#pragma once

#include "shared.h"

#include <kvtx32.h>

#include <boardsim/board.h>
#include <kvtxkrnl/testboard.h>

#include <windows.h>
#include <win32test/clock.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace drivertest {

// The board settings section "Tavik" of "sarvico.ini".
void WriteSetting(const std::string& key, const std::string& value);
std::string SettingText(const std::string& key);

// "Status" of the driver parameters key; -1 when it is not there.
void WriteStatus(DWORD value);
int64_t ReadStatus();

// The library's shared record, attached from outside while the library is attached.
// The board mutex held by a thread of its own (of the layer) from construction to destruction,
// as another program holds it during a long board operation.
class HeldBoardMutex
{
public:
    HeldBoardMutex();
    ~HeldBoardMutex();
    HeldBoardMutex(const HeldBoardMutex&) = delete;
    HeldBoardMutex& operator=(const HeldBoardMutex&) = delete;

private:
    HANDLE held_, release_;  // events
    win32test::ClockThread thread_;
};

class SharedView
{
public:
    SharedView();
    ~SharedView();
    SharedView(const SharedView&) = delete;
    SharedView& operator=(const SharedView&) = delete;
    kvtx::BoardSharedData* operator->() const { return data_; }
    kvtx::BoardSharedData* get() const { return data_; }

private:
    kvtx::BoardSharedData* data_;
};

// The board's time for a test. On the owned clock (see LibraryTest::ownedClock) the board is a
// source of the layer's clock and needs no thread: its fields come when every thread waits.
// Pause holds the clock (the test looks at the board between two of its events, or steps it by
// hand), Resume lets it go. The ticker of old remains for fixtures that run on the manual clock:
// it moves the board's time and the layer's clock forward together, a millisecond a step, on a
// thread of its own.
class Ticker
{
public:
    Ticker(boardsim::Board& board, kvtxkrnl::TestBoard& hook, bool owned);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Pause returns when no step is in progress; the test may then step the board itself.
    void Pause();
    void Resume();
    // Milliseconds of the layer clock per millisecond of the board (a broken timer); the layer's
    // clock then moves in steps of as many milliseconds.
    void SetClockStep(uint64_t ms);
    // The owned clock only: the board stands still while the layer's time moves on (its frames
    // do not come), and goes on again.
    void StandStill(bool still);
    // The manual clock's ticker only: the board steps only while mayStep answers true (null:
    // always), so that it does not run ahead of a program that feeds it more slowly.
    void SetGate(std::function<bool()> mayStep);

private:
    void Run(std::stop_token stop);

    boardsim::Board& board_;
    kvtxkrnl::TestBoard& hook_;
    const bool owned_;
    bool held_ = false;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool paused_ = false;
    bool stepping_ = false;
    std::atomic<uint64_t> clockStep_{1};
    std::function<bool()> gate_;  // under mutex_
    std::jthread thread_;
};

// A test with the library attached over a board it owns. Set what the attach should find (the
// machine's platform and language, settings, registry) before Attach.
class LibraryTest : public win32test::MachineRootTest
{
protected:
    LibraryTest();
    ~LibraryTest() override;

    // Makes the board and loads the library (LoadLibrary: its process attach runs now).
    void Attach(const boardsim::BoardSettings& settings = {});
    // Frees the library (its process detach runs now).
    void Detach();
    void LoadLibraryOnly();

    uint32_t Word(uint32_t offset) const;
    void SetWord(uint32_t offset, uint32_t value) const;
    uint16_t BoardRegister(uint16_t address) const;
    std::vector<std::string> BoxTexts() const;
    // Puts a program into RPS task 0 that waits for an event the board never raises, deaf to the
    // stop signal, as a program hung on its bus would be; the library still takes the program it
    // started for the running one.
    void RunDeafProgram() const;
    // Runs the calling thread's messages until pred holds or the layer clock passed ms. Between
    // looks it waits for a message or a millisecond of the layer's clock.
    template <class Pred>
    bool PumpUntil(Pred pred, DWORD ms)
    {
        DWORD start = timeGetTime();
        while (!pred()) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (timeGetTime() - start > ms)
                return pred();
            if (clock.owned)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            else
                std::this_thread::yield();
        }
        return true;
    }

    std::string platform = "NT";
    int language = 1033;
    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<kvtxkrnl::TestBoard> hook;
    win32test::ScriptedMessageBoxes boxes;
    // The test's time: the owned clock where the fixture sets ownedClock in its constructor (as
    // every new board fixture does), else the manual clock with the ticker of old (the fixtures
    // not moved yet: those that wait in Qt's event loop or on std::thread, which the owned clock
    // does not see). A test's own threads beside the library are win32test::ClockThread.
    // Installed at the first Attach or LoadLibraryOnly.
    bool ownedClock = false;
    struct TestClock {
        ~TestClock();
        void Install(bool owned);
        bool installed = false;
        bool owned = false;
    } clock;
    std::unique_ptr<Ticker> ticker;
    HMODULE library = nullptr;
};

}  // namespace drivertest
