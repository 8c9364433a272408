// The bitmap allocator: the 32-bit colour bitmaps and 16-bit alpha bitmaps that title masks,
// raster layers and elements are made of.
//
// A bitmap is one record followed by its pixels. Rows are top-down (row 0 is the top row) and
// each row is padded to a multiple of 4 bytes; the pixels start cleared to 0.
// - code MYBMP_RGBQ with 32 bits per pixel: blue, green, red and a fourth byte per pixel;
// - code MYBMP_PWRW with 16 bits per pixel: one 16-bit value per pixel (an alpha of 0 to 4096
//   in the raster library).
#pragma once

#include <windef.h>

#define QMCOMMON_API __attribute__((visibility("default")))

// The pixel format codes, as the 32-bit values of the four characters in memory order.
#define MYBMP_RGBQ 0x51424752u  // "RGBQ"
#define MYBMP_PWRW 0x57525750u  // "PWRW"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tagMYBMP {
    LONG width;
    LONG height;
    LONG bytesPerRow;
    LPBYTE pixels;
} MYBMP;

// A new bitmap of width x height at the given depth, or null: for a code other than "RGBQ" with
// 32 bits or "PWRW" with 16 bits, a width or height below 1, a size that does not fit in memory
// or a non-zero reserved argument.
QMCOMMON_API MYBMP* WINAPI MyBmpAlloc(LONG width, LONG height, LONG bitsPerPixel, DWORD code, DWORD reserved);

// Frees a bitmap of MyBmpAlloc; null is allowed.
QMCOMMON_API void WINAPI MyBmpFree(MYBMP* bitmap);

typedef MYBMP*(WINAPI* MYBMPALLOCPROC)(LONG, LONG, LONG, DWORD, DWORD);
typedef void(WINAPI* MYBMPFREEPROC)(MYBMP*);

#ifdef __cplusplus
}
#endif
