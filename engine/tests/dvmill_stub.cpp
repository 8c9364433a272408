// Stands in for kvtx32's DV status mirror in tests that give the engine no board: an empty one.
#include <kvtx32.h>

namespace {
BYTE g_emptyMirror[0x400];
}

extern "C" __attribute__((weak)) LPVOID WINAPI GetDvmillAddress(void) { return g_emptyMirror; }
