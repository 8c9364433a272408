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

#include <windef.h>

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


// What the display can show and where the surface lies. Byte layout as the callers read it: the
// key colour for display formats they do not handle at 0, the display's bits per pixel at 24,
// its red, green and blue masks at 28, 32 and 36, and at 56 the surface address that the caller
// hands to the board to draw into (a pointer: this record stays in the process).
typedef struct tagDDINFORMATION {
    DWORD dwKeyColor;      // 0
    DWORD dwWidth;         // 4: the surface's pixels a line
    DWORD dwLines;         // 8
    DWORD dwType;          // 12: 0 YUV 4:2:2, 1 RGB 5-6-5, 2 RGB 5-6-5 bottom-up
    LONG lPitch;           // 16: bytes from one line to the next, negative bottom-up
    DWORD dwReserved1;     // 20
    DWORD dwBitsPerPixel;  // 24: of the display
    DWORD dwRedMask;       // 28
    DWORD dwGreenMask;     // 32
    DWORD dwBlueMask;      // 36
    DWORD dwReserved2[4];  // 40
    void* lpSurface;       // 56: the first (top) line of the surface
} DDINFORMATION, *LPDDINFORMATION;
#ifdef __cplusplus
static_assert(sizeof(DDINFORMATION) == 64);
static_assert(__builtin_offsetof(DDINFORMATION, dwBitsPerPixel) == 24);
static_assert(__builtin_offsetof(DDINFORMATION, dwRedMask) == 28);
static_assert(__builtin_offsetof(DDINFORMATION, dwBlueMask) == 36);
static_assert(__builtin_offsetof(DDINFORMATION, lpSurface) == 56);
#endif

// Whether the display can show an overlay: *pSupport non-zero. Needs DDOpen.
KVTXDD_API BOOL WINAPI DDCanOverlay(DWORD* pSupport, DWORD reserved);
// Fills the record for the current surface; 0 when none exists.
KVTXDD_API BOOL WINAPI DDGetInformation(LPDDINFORMATION pInfo, DWORD reserved);
// The key colour in the display's format: the overlay shows through wherever the window's
// pixels equal it (low and high are the same colour).
KVTXDD_API BOOL WINAPI DDSetColorKey(DWORD low, DWORD high, DWORD reserved);
// Shows the source rectangle of the surface (in its pixels) scaled into the destination rectangle
// (screen coordinates) where the window has the key colour; again with new rectangles moves it.
KVTXDD_API BOOL WINAPI DDEnableOverlay(const RECT* pSource, const RECT* pDestination, DWORD reserved);
KVTXDD_API BOOL WINAPI DDDisableOverlay(const RECT* pSource, const RECT* pDestination, DWORD reserved);
// The surface's current address (its top line), or null; both spellings are entries.
KVTXDD_API void* WINAPI DDGetSurfaceLinearAddress(void);
KVTXDD_API void* WINAPI DDGetSurfaceLineraddress(void);
// Non-zero while an open of the overlay is still in progress; opens finish at once here.
KVTXDD_API DWORD WINAPI DDGetOepnStatus(void);

typedef LONG(WINAPI* DDGETOVERLAYPITCHPROC)(void);
