// The entry of a fuzz target: the fuzzer's hooks, and a machine root of its own for the run.
// Built without the fuzzer's library, a small driver (avi_fuzz_driver.cpp) replays files and
// mutates them instead.
#pragma once

#include <win32test/machine.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

inline void UseFuzzMachineRoot()
{
    static char root[] = "/tmp/tavik-fuzz-XXXXXX";
    if (!mkdtemp(root))
        std::abort();
    win32test::SetMachineRoot(root);
    std::atexit([] { std::filesystem::remove_all(root); });
}

#define FUZZ_ENTRY(target)                                                                \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                  \
    {                                                                                     \
        UseFuzzMachineRoot();                                                             \
        return 0;                                                                         \
    }                                                                                     \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return target(data, size); }
