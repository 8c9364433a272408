// The debug log of the machine: <root>/debug.log, and standard error when TAVIK_DEBUG is set.
#pragma once

#include <win32/types.h>

WIN32_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
#define OutputDebugString OutputDebugStringA
