// Time functions. All of them read the layer's process clock (real time unless a test steps it).
#pragma once

#include <win32/types.h>

typedef UINT MMRESULT;

#define TIMERR_NOERROR 0
#define TIMERR_BASE 96
#define TIMERR_NOCANDO (TIMERR_BASE + 1)

// Milliseconds since the machine started; wraps after 49.7 days.
WIN32_API DWORD WINAPI timeGetTime(void);
WIN32_API DWORD WINAPI GetTickCount(void);
// Timer resolution requests are accepted: the clock already has millisecond resolution.
WIN32_API MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
WIN32_API MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
// A counter of 10 MHz.
WIN32_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
WIN32_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
