// cpuflags: the processor's features as the suite's libraries ask for them ("cpuflags.dll" in
// the installation folder). The record's first word is its size; the second and third are the
// two capability words.
#pragma once

#include <windef.h>

#include <cstdint>

// First capability word.
#define CPUFLAGS_MMX 0x0001u
#define CPUFLAGS_SSE 0x0002u
#define CPUFLAGS_SSE2 0x0004u
#define CPUFLAGS_SSE3 0x0008u
#define CPUFLAGS_SSSE3 0x0010u
#define CPUFLAGS_SSE41 0x0020u
#define CPUFLAGS_SSE42 0x0040u
#define CPUFLAGS_CMOV 0x0080u
// Second capability word.
#define CPUFLAGS2_AVX 0x0001u
#define CPUFLAGS2_AVX2 0x0002u
#define CPUFLAGS2_FMA 0x0004u
#define CPUFLAGS2_BMI2 0x0008u
#define CPUFLAGS2_POPCNT 0x0010u

struct CPUFLAGS_CAPS {
    uint32_t size;  // sizeof(CPUFLAGS_CAPS)
    uint32_t caps;
    uint32_t caps2;
};

#define CPUFLAGS_FN extern "C" __attribute__((visibility("default")))

// The first capability word.
CPUFLAGS_FN uint32_t WINAPI CPUFLAGS_GetCaps(void);
// The whole record; it lives as long as the library.
CPUFLAGS_FN const CPUFLAGS_CAPS* WINAPI CPUFLAGS_GetCaps2(void);

typedef uint32_t(WINAPI* CPUFLAGSGETCAPSPROC)(void);
typedef const CPUFLAGS_CAPS*(WINAPI* CPUFLAGSGETCAPS2PROC)(void);
