// The overlay library KVTXDD: a display overlay surface into which the board draws its live or
// played picture, shown in a window behind a key colour.
//
// One surface exists per machine: it lives in shared memory of the machine root, so that the
// process that created it (the program with the view) and any other process that drives the
// board (which sets the board's scaler for the surface's pitch) see the same surface.
//
// Surfaces are 16 bits a pixel. Overlay type 0 (the editor with its film strip) is a YUV
// surface, types 1 and 2 RGB surfaces; type 2 is stored bottom-up, so its pitch is negative.
//
// The operations answer non-zero for success and 0 for failure; a trailing 32-bit argument is
// reserved and always 0.
#pragma once

#include <win32/types.h>

#define KVTXDD_API extern "C" __attribute__((visibility("default")))

// Opens the library for this process; 0 when the shared surface memory cannot be had.
KVTXDD_API BOOL WINAPI DDOpen(DWORD reserved);
// Makes the overlay surface: width up to 720, lines up to 576, type 0, 1 or 2. Needs DDOpen.
// An existing surface is replaced.
KVTXDD_API BOOL WINAPI DDCreateOverlay(HWND window, DWORD width, DWORD lines, DWORD type);
// Releases the overlay surface; 0 when none exists.
KVTXDD_API BOOL WINAPI DDDestroyOverlay(DWORD reserved);
// Closes the library for this process; a later DDOpen starts again.
KVTXDD_API BOOL WINAPI DDClose(DWORD reserved);
// The pitch in bytes of the current overlay surface, negative for a bottom-up surface; 0 when no
// surface exists. Works in any process of the machine, also without DDOpen.
KVTXDD_API LONG WINAPI DDGetOverlayPitch(void);

typedef LONG(WINAPI* DDGETOVERLAYPITCHPROC)(void);
