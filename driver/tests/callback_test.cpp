// The callback window of one process: the interrupt message with the counter, the posting turned
// off and on, and the thread stopped by a null window.
#include "drivertest.h"

#include <mutex>

namespace {

using drivertest::LibraryTest;
using drivertest::SharedView;
using drivertest::WriteSetting;

std::mutex g_seenLock;
std::vector<LPARAM> g_seen;
std::vector<uint32_t> g_counters;  // the library's counter as each message came

LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && wParam == ID_BOARD_INTERRUPT) {
        std::lock_guard lock(g_seenLock);
        g_seen.push_back(lParam);
        g_counters.push_back(KvtGetInterruptCounter());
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
        Forget();
    }
    void TearDown() override { DestroyWindow(window); }

    static std::vector<LPARAM> Seen()
    {
        std::lock_guard lock(g_seenLock);
        return g_seen;
    }
    static std::vector<uint32_t> Counters()
    {
        std::lock_guard lock(g_seenLock);
        return g_counters;
    }
    static void Forget()
    {
        std::lock_guard lock(g_seenLock);
        g_seen.clear();
        g_counters.clear();
    }
    size_t Count() { return Seen().size(); }
    // Lets the board run for the given number of frames' worth of layer time, pumping messages.
    void Run(DWORD ms)
    {
        PumpUntil([] { return false; }, ms);
    }

    HWND window = nullptr;
};

// One frame at a time: each interrupt is one message, its counter one more than the last and the
// library's counter when the window hears it (the next field waits for the window's thread).
TEST_F(Callback, TheWindowHearsEveryInterruptWithTheCounter)
{
    ASSERT_TRUE(SetCallbackWindowHandle(window));
    EXPECT_EQ(GetCallbackWindowHandle(), window);
    ASSERT_TRUE(PumpUntil([&] { return Count() >= 11; }, 5000));
    const std::vector<LPARAM> seen = Seen();
    const std::vector<uint32_t> counters = Counters();
    ASSERT_EQ(seen.size(), counters.size());
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[i - 1] + 1) << i;
        EXPECT_EQ(uint32_t(seen[i]), counters[i]) << i;
    }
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
