// The fixture of the tests that run the daemon: a machine root of their own with a quick clock
// and a short linger, and no daemon left behind.
#pragma once

#include "kerneltest.h"

#include <kvtxkrnl/testboard.h>

#include <win32x/process.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace kerneltest {

inline constexpr const char* kParameters = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";

inline std::future<win32test::ProgramRun> RunAside(const std::string& commandLine)
{
    return std::async(std::launch::async, [commandLine] { return win32test::RunTestProgram(commandLine); });
}

class DaemonTest : public win32test::MachineRootTest
{
protected:
    DaemonTest() { WriteBoardIni("[Daemon]\nLinger=0.3\n[Clock]\nSpeed=4\n"); }

    // No daemon outlives its test.
    ~DaemonTest() override { EXPECT_TRUE(kvtxkrnl::KillDaemon()); }

    void WriteBoardIni(const std::string& text) { std::ofstream(root.path() + "/board.ini") << text; }

    std::string ReadFile(const std::string& name)
    {
        std::ifstream in(root.path() + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    uint32_t DaemonPid()
    {
        std::istringstream in(ReadFile("kvtxkrnld.pid"));
        uint32_t pid = 0;
        in >> pid;
        return pid;
    }

    // Waits (boundedly) until no daemon runs for the root.
    bool DaemonEnds(uint32_t pid)
    {
        uint64_t start = win32::detail::ProcessStartTime(pid);
        for (int i = 0; i < 2000 && start && win32::detail::IsProcessAlive(pid, start); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !win32::detail::IsProcessAlive(pid, start);
    }

    static void SetParameter(const char* name, DWORD value)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }

    static std::optional<DWORD> Parameter(const char* name)
    {
        HKEY key;
        DWORD value = 0, type = 0, size = sizeof value;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return r == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
    }
};

}  // namespace kerneltest
