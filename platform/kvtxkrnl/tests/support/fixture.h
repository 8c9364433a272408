// A board per test, with its log and interrupts recorded.
#pragma once

#include "driver.h"
#include "programs.h"

#include <boardsim/board.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace boardtest {

// The constructor makes a board with default settings. A test that needs others calls Make again,
// which replaces the board and starts the log and the interrupt count afresh.
class BoardTest : public ::testing::Test
{
protected:
    BoardTest() { Make({}); }

    void Make(const boardsim::BoardSettings& settings)
    {
        board = std::make_unique<boardsim::Board>(settings);
        board->SetLogSink(
            [this](boardsim::LogLevel level, std::string_view text) {
                // The lock and the atomic counter allow for callbacks from another thread, such as
                // a running clock's.
                std::lock_guard lock(logMutex);
                log.push_back({level, std::string(text)});
            },
            boardsim::LogLevel::Debug);
        board->SetInterruptObserver([this] { ++interrupts; });
        interrupts = 0;
        log.clear();
    }

    // Read from the current board, so a target taken before another Make may describe the wrong
    // standard or revision.
    ProgramTarget Target() const
    {
        return {board->CommonBufferPhysical(), board->State().standard == boardsim::VideoStandard::Pal,
                board->State().revision};
    }

    // Two fields make a frame.
    void Frames(unsigned n) { board->AdvanceFields(2 * n); }

    // Matches the exact level and any substring; more severe messages do not count.
    bool Logged(boardsim::LogLevel level, const std::string& part)
    {
        std::lock_guard lock(logMutex);
        for (const auto& [l, text] : log)
            if (l == level && text.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<boardsim::Board> board;
    std::atomic<uint64_t> interrupts{0};
    std::mutex logMutex;
    std::vector<std::pair<boardsim::LogLevel, std::string>> log;
};

}  // namespace boardtest
