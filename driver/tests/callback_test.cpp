// The callback window of one process: the interrupt message with the counter, the posting turned
// off and on, and the thread stopped by a null window.
#include "drivertest.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using drivertest::LibraryTest;
using drivertest::SharedView;
using drivertest::WriteSetting;

std::mutex g_seenLock;
std::vector<LPARAM> g_seen;

LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && wParam == ID_BOARD_INTERRUPT) {
        std::lock_guard lock(g_seenLock);
        g_seen.push_back(lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Callback : public LibraryTest
{
protected:
    Callback() { ownedClock = true; }
protected:
    void SetUp() override
    {
        WriteSetting("IrqTest", "0");
        Attach();
        ASSERT_TRUE(VPOpen(0));
        WNDCLASSA c{};
        c.lpfnWndProc = Record;
        c.lpszClassName = "Kvtx32CallbackTest";
        RegisterClassA(&c);
        window = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        Seen().clear();
    }
    void TearDown() override { DestroyWindow(window); }

    static std::vector<LPARAM> Seen()
    {
        std::lock_guard lock(g_seenLock);
        return g_seen;
    }
    static void Forget()
    {
        std::lock_guard lock(g_seenLock);
        g_seen.clear();
    }
    size_t Count() { return Seen().size(); }
    // Lets the board run for the given number of frames' worth of layer time, pumping messages.
    void Run(DWORD ms)
    {
        PumpUntil([] { return false; }, ms);
    }

    HWND window = nullptr;
};

// One frame at a time: each interrupt is one message, its counter one more than the last.
TEST_F(Callback, TheWindowHearsEveryInterruptWithTheCounter)
{
    ASSERT_TRUE(SetCallbackWindowHandle(window));
    EXPECT_EQ(GetCallbackWindowHandle(), window);
    ASSERT_TRUE(PumpUntil([&] { return Count() >= 1; }, 5000));
    ticker->Pause();
    for (int frame = 0; frame < 10; ++frame) {
        // Time for the thread to go back to its wait before the next interrupt.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        size_t before = Count();
        board->AdvanceFields(2);
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Count() == before && std::chrono::steady_clock::now() < limit) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(0);
        }
        ASSERT_EQ(Count(), before + 1) << frame;
        std::vector<LPARAM> seen = Seen();
        EXPECT_EQ(seen.back(), seen[seen.size() - 2] + 1) << frame;
        EXPECT_EQ(uint32_t(seen.back()), KvtGetInterruptCounter()) << frame;
    }
    ticker->Resume();
}

TEST_F(Callback, DisablingStopsOnlyThePosting)
{
    ASSERT_TRUE(SetCallbackWindowHandle(window));
    ASSERT_TRUE(PumpUntil([&] { return Count() >= 3; }, 5000));
    EXPECT_EQ(DisableCallbackWindowHandle(), 0u);
    Run(100);
    Forget();
    Run(500);
    EXPECT_EQ(Count(), 0u);
    {
        SharedView shared;
        EXPECT_NE(shared->interruptThread, 0u);
        EXPECT_EQ(shared->interruptRun, 1u);
        EXPECT_EQ(shared->postingWindow, 0u);
    }
    EXPECT_EQ(GetCallbackWindowHandle(), window);

    EXPECT_EQ(EnableCallbackWindowHandle(), window);
    EXPECT_TRUE(PumpUntil([&] { return Count() >= 3; }, 5000));
}

TEST_F(Callback, ANullWindowStopsTheThread)
{
    ASSERT_TRUE(SetCallbackWindowHandle(window));
    ASSERT_TRUE(PumpUntil([&] { return Count() >= 1; }, 5000));
    ASSERT_TRUE(SetCallbackWindowHandle(nullptr));
    SharedView shared;
    EXPECT_EQ(shared->interruptThread, 0u);
    EXPECT_EQ(shared->interruptRun, 0u);
    EXPECT_EQ(GetCallbackWindowHandle(), nullptr);
    Run(100);
    Forget();
    Run(500);
    EXPECT_EQ(Count(), 0u);
}

}  // namespace
