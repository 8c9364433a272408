// cpuflags loaded by name: its two entries and the capability words against /proc/cpuinfo.
#include <cpuflags.h>

#include <windows.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Loads the library by name, as a client would, and compares its capability words with the feature
// names the Linux kernel lists. KernelFlags() gives those names as a set, and the test looks up
// each row's name in it and the row's bit in the matching word.
std::set<std::string> KernelFlags()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // True only when the line begins with "flags"; a line that has the word further on is
        // passed over. The first match is returned, so one processor stands for the whole machine.
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags;
        for (std::string word; words >> word;)
            flags.insert(word);
        return flags;
    }
    return {};
}

class CpuFlags : public win32test::MachineRootTest {};

TEST_F(CpuFlags, TheWordsAreTheProcessorsFeatures)
{
    HMODULE module = LoadLibraryA("cpuflags.dll");
    ASSERT_NE(module, nullptr);
    auto getCaps = std::bit_cast<CPUFLAGSGETCAPSPROC>(GetProcAddress(module, "CPUFLAGS_GetCaps"));
    auto getCaps2 = std::bit_cast<CPUFLAGSGETCAPS2PROC>(GetProcAddress(module, "CPUFLAGS_GetCaps2"));
    ASSERT_NE(getCaps, nullptr);
    ASSERT_NE(getCaps2, nullptr);
    const CPUFLAGS_CAPS* caps = getCaps2();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->size, sizeof(CPUFLAGS_CAPS));
    EXPECT_EQ(getCaps(), caps->caps);

    const std::set<std::string> kernel = KernelFlags();
    // The skip comes after the checks of the entries and the record, so those still run on other
    // processors.
    if (kernel.empty())
        GTEST_SKIP() << "no flags line in /proc/cpuinfo (not an x86 processor)";
    struct Row {
        const char* kernelName;
        bool second;
        uint32_t bit;
    };
    // The kernel has its own spellings: SSE3 is "pni" and SSE4.1 is "sse4_1".
    const Row rows[] = {
        {"mmx", false, CPUFLAGS_MMX},     {"sse", false, CPUFLAGS_SSE},       {"sse2", false, CPUFLAGS_SSE2},
        {"pni", false, CPUFLAGS_SSE3},    {"ssse3", false, CPUFLAGS_SSSE3},   {"sse4_1", false, CPUFLAGS_SSE41},
        {"sse4_2", false, CPUFLAGS_SSE42}, {"cmov", false, CPUFLAGS_CMOV},    {"avx", true, CPUFLAGS2_AVX},
        {"avx2", true, CPUFLAGS2_AVX2},   {"fma", true, CPUFLAGS2_FMA},       {"bmi2", true, CPUFLAGS2_BMI2},
        {"popcnt", true, CPUFLAGS2_POPCNT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kernelName);
        const uint32_t word = row.second ? caps->caps2 : caps->caps;
        // Compared as two booleans, so a bit set without the kernel's flag fails just as a missing
        // bit does.
        EXPECT_EQ((word & row.bit) != 0, kernel.count(row.kernelName) != 0);
    }
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
