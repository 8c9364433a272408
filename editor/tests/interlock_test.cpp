// The suite's start-up interlock between processes: a live starter keeps the others out, a
// starter that died holding the flag does not block the suite.
#include "StartupInterlock.h"

#include <testroot.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

class StartupInterlockTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        map = ::CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(SharedStateBlock),
                                   "Tavik.Test.StartupBlock");
        block = static_cast<SharedStateBlock*>(::MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        ASSERT_NE(block, nullptr);
        held = ::CreateEventA(NULL, TRUE, FALSE, "Tavik.Test.StartupHeld");
        release = ::CreateEventA(NULL, TRUE, FALSE, "Tavik.Test.StartupRelease");
    }
    void TearDown() override
    {
        ::UnmapViewOfFile(block);
        ::CloseHandle(map);
        ::CloseHandle(held);
        ::CloseHandle(release);
    }
    int32_t Flag() const { return std::atomic_ref<int32_t>(block->startingUp).load(); }
    // Starts the holder program and waits until it has tried the interlock.
    HANDLE StartHolder(const char* mode)
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string line = std::string("startup_holder ") + mode;
        if (!::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
            return NULL;
        ::CloseHandle(pi.hThread);
        EXPECT_EQ(::WaitForSingleObject(held, 30000), WAIT_OBJECT_0);
        return pi.hProcess;
    }
    static DWORD WaitExit(HANDLE process)
    {
        EXPECT_EQ(::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
        DWORD code = 0;
        ::GetExitCodeProcess(process, &code);
        ::CloseHandle(process);
        return code;
    }
    HANDLE map = NULL, held = NULL, release = NULL;
    SharedStateBlock* block = nullptr;
};

TEST_F(StartupInterlockTest, ALiveStarterKeepsOthersOutUntilItEnds)
{
    HANDLE holder = StartHolder("hold");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(Flag(), 1);
    EXPECT_FALSE(CStartupInterlock::Begin(block));
    EXPECT_EQ(Flag(), 1);  // the refused starter leaves the holder's flag alone
    ::SetEvent(release);
    EXPECT_EQ(WaitExit(holder), 0u);
    EXPECT_EQ(Flag(), 0);
    ASSERT_TRUE(CStartupInterlock::Begin(block));
    EXPECT_EQ(Flag(), 1);
    CStartupInterlock::End(block);
    EXPECT_EQ(Flag(), 0);
}

TEST_F(StartupInterlockTest, AStarterThatDiedHoldingTheFlagDoesNotBlockTheSuite)
{
    HANDLE holder = StartHolder("die");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(WaitExit(holder), 0u);
    EXPECT_EQ(Flag(), 1);  // left set by the dead program
    ASSERT_TRUE(CStartupInterlock::Begin(block));
    EXPECT_EQ(Flag(), 1);
    CStartupInterlock::End(block);
    EXPECT_EQ(Flag(), 0);
    // And the next one starts as well.
    ASSERT_TRUE(CStartupInterlock::Begin(block));
    CStartupInterlock::End(block);
}

TEST_F(StartupInterlockTest, AFlagNobodyHoldsIsStale)
{
    std::atomic_ref<int32_t>(block->startingUp).store(1);
    ASSERT_TRUE(CStartupInterlock::Begin(block));
    CStartupInterlock::End(block);
    EXPECT_EQ(Flag(), 0);
    CStartupInterlock::End(block);  // a second end does nothing
    EXPECT_EQ(Flag(), 0);
}

}  // namespace
