#include <windows.h>
#include <win32test/machine.h>

#include "testroot.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD other = 0;
    std::thread t([&] {
        other = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    t.join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(Handles, CloseOfUnknownHandleFails)
{
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345678)));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

class MachineRoot : public win32test::MachineRootTest {};

TEST_F(MachineRoot, IsMadeOnFirstUseWithWindowsFolders)
{
    EXPECT_TRUE(fs::is_directory(root.path() + "/drive_c/Windows/Temp"));
    EXPECT_TRUE(fs::is_directory(root.path() + "/drive_c/Windows/System32"));
    std::ifstream ini(root.path() + "/machine.ini");
    std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("[System]"), std::string::npos);
    EXPECT_EQ(win32test::MachineRoot(), root.path());
}

TEST_F(MachineRoot, DebugLogGetsOneLinePerCall)
{
    OutputDebugStringA("first");
    OutputDebugStringA("second\n");
    std::ifstream log(root.path() + "/debug.log");
    std::string a, b;
    std::getline(log, a);
    std::getline(log, b);
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, "second");
}
