// The capability words from the processor's own feature bits, read once.
#include <cpuflags.h>

#include <win32x/exports.h>

namespace {

// Builds one record of the processor's features from the compiler's CPU queries and gives it out
// through two exported calls. Both calls go through Caps(), so the word from one equals the caps
// field behind the other. On a processor that is not x86 both words stay 0, while size is still
// set.
CPUFLAGS_CAPS Detect()
{
    CPUFLAGS_CAPS caps{sizeof(CPUFLAGS_CAPS), 0, 0};
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    struct Bit {
        bool on;
        uint32_t* word;
        uint32_t flag;
    };
    // The word pointer matters as much as the flag: CPUFLAGS_SSE and CPUFLAGS2_AVX2 are both
    // 0x0002 and differ only in the word they go to.
    const Bit bits[] = {
        {bool(__builtin_cpu_supports("mmx")), &caps.caps, CPUFLAGS_MMX},
        {bool(__builtin_cpu_supports("sse")), &caps.caps, CPUFLAGS_SSE},
        {bool(__builtin_cpu_supports("sse2")), &caps.caps, CPUFLAGS_SSE2},
        {bool(__builtin_cpu_supports("sse3")), &caps.caps, CPUFLAGS_SSE3},
        {bool(__builtin_cpu_supports("ssse3")), &caps.caps, CPUFLAGS_SSSE3},
        {bool(__builtin_cpu_supports("sse4.1")), &caps.caps, CPUFLAGS_SSE41},
        {bool(__builtin_cpu_supports("sse4.2")), &caps.caps, CPUFLAGS_SSE42},
        {bool(__builtin_cpu_supports("cmov")), &caps.caps, CPUFLAGS_CMOV},
        {bool(__builtin_cpu_supports("avx")), &caps.caps2, CPUFLAGS2_AVX},
        {bool(__builtin_cpu_supports("avx2")), &caps.caps2, CPUFLAGS2_AVX2},
        {bool(__builtin_cpu_supports("fma")), &caps.caps2, CPUFLAGS2_FMA},
        {bool(__builtin_cpu_supports("bmi2")), &caps.caps2, CPUFLAGS2_BMI2},
        {bool(__builtin_cpu_supports("popcnt")), &caps.caps2, CPUFLAGS2_POPCNT},
    };
    for (const Bit& bit : bits)
        if (bit.on)
            *bit.word |= bit.flag;
#endif
    return caps;
}

const CPUFLAGS_CAPS& Caps()
{
    // Filled on the first call, even when several threads arrive together, and not changed
    // afterwards, so the address given out stays good while the library is loaded.
    static const CPUFLAGS_CAPS caps = Detect();
    return caps;
}

}  // namespace

extern "C" {

uint32_t WINAPI CPUFLAGS_GetCaps(void) { return Caps().caps; }
const CPUFLAGS_CAPS* WINAPI CPUFLAGS_GetCaps2(void) { return &Caps(); }

}  // extern "C"

TAVIK_MODULE("cpuflags.dll");
TAVIK_EXPORT(CPUFLAGS_GetCaps);
TAVIK_EXPORT(CPUFLAGS_GetCaps2);
