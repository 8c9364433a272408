// The machine facts that machine.ini [System] sets, and those that come from Linux.
#include <win32/sysinfoapi.h>
#include <win32/winerror.h>

#include "testroot.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// Checks what the system information calls report against the [System] lines of machine.ini, and
// against Linux where the file sets nothing. The fixture gives each test a machine root, and a
// test changes the machine by appending text to the root's machine.ini and calling again in the
// same process. A value appended later has to win over an earlier one, since several tests append
// the same key more than once. Versions runs one body over a table of machines; the other tests
// each take one group of calls.
class SystemFacts : public win32test::MachineRootTest {};

struct VersionCase {
    const char* name;
    const char* ini;  // appended to machine.ini
    // On 9x the build expected from GetVersionEx carries the version in its high word: 4.10 build
    // 2222 is 0x04, 0x0A and 0x08AE, so 0x040A08AE.
    DWORD platform, major, minor, build;
    // Low byte major, next byte minor. NT has the build in the high word: 5.0 build 2195 (0x893)
    // gives 0x08930005. 9x has only the top bit there: 4.10 gives 0x80000A04.
    DWORD packed;  // GetVersion
    const char* csd;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of VersionCase;
// without it a failure prints the raw bytes of the struct.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Versions : public SystemFacts, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(Versions, FollowMachineIni)
{
    const VersionCase& c = GetParam();
    root.appendMachineIni(c.ini);
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, c.platform);
    EXPECT_EQ(info.dwMajorVersion, c.major);
    EXPECT_EQ(info.dwMinorVersion, c.minor);
    EXPECT_EQ(info.dwBuildNumber, c.build);
    EXPECT_STREQ(info.szCSDVersion, c.csd);
    EXPECT_EQ(GetVersion(), c.packed);

    OSVERSIONINFOEXA ex{};
    // The size tells the call which of the two structs it got. Both begin with the same fields,
    // which is what makes the cast below work.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.dwBuildNumber, c.build);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, Versions,
    ::testing::Values(
        VersionCase{"Default", "", VER_PLATFORM_WIN32_NT, 5, 0, 2195, 0x08930005, ""},
        VersionCase{"NT4", "[System]\nVersion=4.0\nBuild=1381\nCSDVersion=Service Pack 6\n", VER_PLATFORM_WIN32_NT, 4, 0,
                    1381, 0x05650004, "Service Pack 6"},
        // Only the platform given: the version is the one that platform had by default.
        VersionCase{"Win98", "[System]\nPlatform=9x\n", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A08AE, 0x80000A04, ""},
        VersionCase{"Win98SE", "[System]\nPlatform=9x\nVersion=4.10\nBuild=2222\nCSDVersion= A \n",
                    VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A08AE, 0x80000A04, "A"},
        // 9x keeps the build in the low word; programs test that word against 1080.
        VersionCase{"Win95OSR2", "[System]\nPlatform=9X\nVersion=4.0\nBuild=1111\n", VER_PLATFORM_WIN32_WINDOWS, 4, 0,
                    0x04000457, 0x80000004, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemFacts, VersionExRefusesAnUnknownSize)
{
    OSVERSIONINFOA info{};
    // One byte short matches neither struct.
    info.dwOSVersionInfoSize = sizeof info - 1;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(SystemFacts, LanguageFollowsMachineIni)
{
    EXPECT_EQ(GetSystemDefaultLangID(), 1041);  // the default machine is Japanese
    // The primary language is the low ten bits: 1041 is 0x411, which leaves 0x11.
    EXPECT_EQ(PRIMARYLANGID(GetSystemDefaultLangID()), 0x11);
    for (LANGID id : {1033, 1028, 2052}) {
        root.appendMachineIni("[System]\nLanguage=" + std::to_string(id) + "\n");
        EXPECT_EQ(GetSystemDefaultLangID(), id);
        EXPECT_EQ(GetUserDefaultLangID(), id);
        EXPECT_EQ(GetSystemDefaultLCID(), LCID(id));
        EXPECT_EQ(GetUserDefaultLCID(), LCID(id));
    }
    // Hexadecimal is read too: 0x409 is 1033, while the loop left 2052 behind.
    root.appendMachineIni("[System]\nLanguage=0x409\n");
    EXPECT_EQ(GetSystemDefaultLangID(), 1033);
    // The code page stays UTF-8 whatever the language.
    EXPECT_EQ(GetACP(), 65001u);
}

TEST_F(SystemFacts, ProcessorsFromMachineIniOrTheRealCount)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    long real = sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    // The count may be below the number of online processors, but not above it or above 32.
    EXPECT_LE(long(si.dwNumberOfProcessors), std::min(real, 32L));
    EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(si.dwPageSize, DWORD(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(si.dwAllocationGranularity, 65536u);

    struct Case {
        const char* value;
        DWORD count;
        // One low bit for each processor: 4 gives 0xF. A value of 64 is cut to 32, so its mask has
        // 32 ones.
        DWORD_PTR mask;
    } cases[] = {{"1", 1, 0x1}, {"2", 2, 0x3}, {"4", 4, 0xF}, {"32", 32, 0xFFFFFFFF}, {"64", 32, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        root.appendMachineIni(std::string("[System]\nProcessors=") + c.value + "\n");
        GetSystemInfo(&si);
        EXPECT_EQ(si.dwNumberOfProcessors, c.count) << c.value;
        EXPECT_EQ(si.dwActiveProcessorMask, c.mask) << c.value;
    }
}

// Takes the first name and number of the file. If it cannot be opened the name stays empty, and
// the check reports that.
uint64_t MemTotal()
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    uint64_t kb = 0;
    in >> name >> kb;
    EXPECT_EQ(name, "MemTotal:");
    return kb * 1024;
}

TEST_F(SystemFacts, MemoryStatusIsCappedForThe32BitCall)
{
    uint64_t total = MemTotal();
    MEMORYSTATUS ms{};
    GlobalMemoryStatus(&ms);
    EXPECT_EQ(ms.dwLength, sizeof ms);
    // A machine with 8 GiB reports 0x7FFFFFFF here, one with 1 GiB its true size.
    EXPECT_EQ(uint64_t(ms.dwTotalPhys), std::min<uint64_t>(total, 0x7FFFFFFF));
    EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);
    EXPECT_LE(uint64_t(ms.dwTotalVirtual), 0x80000000u);

    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
    EXPECT_EQ(ex.ullTotalPhys, total);
    EXPECT_LE(ex.ullAvailPhys, ex.ullTotalPhys);
    EXPECT_GE(ex.ullTotalPageFile, ex.ullTotalPhys);
    // Unlike the older call, this one needs its length set by the caller.
    ex.dwLength = 0;
    EXPECT_FALSE(GlobalMemoryStatusEx(&ex));
}

TEST_F(SystemFacts, ComputerName)
{
    char buf[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof buf;
    ASSERT_TRUE(GetComputerNameA(buf, &size));
    EXPECT_EQ(size, strlen(buf));
    EXPECT_GE(size, 1u);
    EXPECT_LE(size, (DWORD)MAX_COMPUTERNAME_LENGTH);
    for (char c : std::string(buf))
        EXPECT_FALSE(c >= 'a' && c <= 'z') << buf;

    root.appendMachineIni("[System]\nComputerName=EDITSTATION\n");
    size = 4;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(buf, &size));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
    // On failure the size becomes what is needed with the terminator: 11 characters and 1. The
    // next call passes that 12 back, and on success gets the length without the terminator.
    EXPECT_EQ(size, 12u);
    ASSERT_TRUE(GetComputerNameA(buf, &size));
    EXPECT_STREQ(buf, "EDITSTATION");
    EXPECT_EQ(size, 11u);

    root.appendMachineIni("[System]\nComputerName=A-VERY-LONG-STATION-NAME\n");
    size = sizeof buf;
    ASSERT_TRUE(GetComputerNameA(buf, &size));
    // Cut to the 15 characters of MAX_COMPUTERNAME_LENGTH.
    EXPECT_STREQ(buf, "A-VERY-LONG-STA");
}

}  // namespace
