// Stands in for the kvtx32 playback and deck calls of the media jobs in tests that give the
// engine no board: nothing plays and no deck answers. Weak, so that a test may answer them.
#include <kvtx32.h>

#define WEAK __attribute__((weak))

extern "C" {

WEAK BOOL WINAPI KvtBeginPlayback(void) { return FALSE; }
WEAK BOOL WINAPI KvtBeginPlayback120x80(void) { return FALSE; }
WEAK BOOL WINAPI KvtStartPlayback(void) { return FALSE; }
WEAK LPVOID WINAPI KvtGetPlaybackFrameAddr(DWORD) { return nullptr; }
WEAK BOOL WINAPI KvtSyncRecStart(DWORD) { return FALSE; }
WEAK DWORD WINAPI KvtDeckControl(DWORD) { return 0; }
WEAK DWORD WINAPI KvtGetTimecode(void) { return 0xFFFFFFFF; }
WEAK WORD* WINAPI KvtGetTimecodePtr(WORD* hours, WORD* minutes, WORD* seconds, WORD* frames)
{
    *hours = *minutes = *seconds = *frames = 0xFFFF;
    return hours;
}
WEAK DWORD WINAPI KvtIsConnectedDV(void) { return 0; }
WEAK DWORD WINAPI KvtGetInterruptCounter(void) { return 0; }
WEAK DWORD WINAPI DisableCallbackWindowHandle(void) { return 0; }
WEAK HWND WINAPI EnableCallbackWindowHandle(void) { return nullptr; }
WEAK BOOL WINAPI SetCallbackWindowHandle(HWND) { return FALSE; }

}  // extern "C"
