// The hive reader under libFuzzer (built with clang only); the corpus is hive_corpus/.
#include "hive_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string fault = hivecheck::CheckHiveText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "hive reader: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
