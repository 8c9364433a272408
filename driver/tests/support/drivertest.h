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
// The board mutex held by a thread of its own from construction to destruction, as another
// program holds it during a long board operation.
class HeldBoardMutex
{
public:
    HeldBoardMutex();
    ~HeldBoardMutex();
    HeldBoardMutex(const HeldBoardMutex&) = delete;
    HeldBoardMutex& operator=(const HeldBoardMutex&) = delete;

private:
    std::atomic<bool> held_{false}, release_{false};
    std::thread thread_;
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

// Moves the board's time and the layer's manual clock forward together, a millisecond a step, as
// fast as the test's threads let it: the library's polls of time and of the board both advance.
class Ticker
{
public:
    explicit Ticker(boardsim::Board& board);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Pause returns when no step is in progress; the test may then step the board itself.
    void Pause();
    void Resume();
    // Milliseconds of the layer clock per millisecond of the board (a broken timer).
    void SetClockStep(uint64_t ms);
    // The board steps only while mayStep answers true (null: always), so that a test can keep it
    // from running ahead of a program that feeds it more slowly than the ticker goes.
    void SetGate(std::function<bool()> mayStep);
    // The real time between steps (20 µs: the board runs about fifty times faster than it would).
    // A test whose program waits on the layer clock in tight windows may run the board nearer
    // real time, so that a program held up by a loaded machine does not see its windows pass.
    void SetRest(std::chrono::microseconds rest);

private:
    void Run(std::stop_token stop);

    boardsim::Board& board_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool paused_ = false;
    bool stepping_ = false;
    std::atomic<uint64_t> clockStep_{1};
    std::function<bool()> gate_;  // under mutex_
    std::atomic<int64_t> restUs_{20};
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
    // Runs the calling thread's messages until pred holds or the layer clock passed ms.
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
            std::this_thread::yield();
        }
        return true;
    }

    std::string platform = "NT";
    int language = 1033;
    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<kvtxkrnl::TestBoard> hook;
    win32test::ScriptedMessageBoxes boxes;
    win32test::ManualClock clock;
    std::unique_ptr<Ticker> ticker;
    HMODULE library = nullptr;
};

}  // namespace drivertest
