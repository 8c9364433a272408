// What the host and an effect plug-in library share: the library's one entry, its commands and
// the blocks handed through it. A library of the "Effect" folder exports the entry as
// "_FunctionControl@12"; the same entry serves every effect of the library, by index.
//
// The blocks stay inside the process, so the addresses in them are pointers; every other field
// is a 32-bit value in the order the plug-ins expect.
#pragma once

#include <windows.h>

#include <cstddef>

#define EFFECT_ENTRY_NAME "_FunctionControl@12"

// (effect index, command, pointer) -> result.
typedef DWORD(WINAPI* EFFECTCONTROLPROC)(int nEffect, int nCommand, void* pParam);

enum {
    EFFECT_CMD_GETNAME = 1,        // pointer: 260 bytes for the name; non-zero while the effect exists
    EFFECT_CMD_GETPARAMSIZE = 10,  // the size in bytes of the effect's parameter block
    EFFECT_CMD_GETPARAMS = 11,     // pointer: a block of that size, filled with the current parameters
    EFFECT_CMD_SETPARAMS = 12,     // pointer: a block that becomes the current parameters
    EFFECT_CMD_HASSETUP = 20,      // non-zero when the effect has a set-up dialog
    EFFECT_CMD_SETUP = 21,         // pointer: EFFECT_SETUP; non-zero when the user accepted
    EFFECT_CMD_BEGINRENDER = 30,   // pointer: EFFECT_INFO; 0 refuses
    EFFECT_CMD_RENDERFRAME = 31,   // pointer: EFFECT_INFO; pictures A and B into the output
    EFFECT_CMD_ENDRENDER = 32,
};

enum { EFFECT_NAME_BUFFER = 260 };

// Called by an effect during its set-up for preview pictures: (context, value, pointer).
typedef DWORD(WINAPI* EFFECTPREVIEWPROC)(DWORD dwContext, DWORD dwValue, void* pParam);

// One picture: 720 pixels of YUY2, two bytes each.
struct EFFECT_IMAGE {
    DWORD dwWidth;       // 720
    DWORD dwHeight;      // the standard's lines
    DWORD dwPitch;       // 1440 bytes
    DWORD dwBitCount;    // 16
    BYTE* pBits;
    DWORD dwReserved;    // 0
    DWORD dwFourCC;      // "YUY2"
    DWORD dwPlanes;      // 2
};
static_assert(offsetof(EFFECT_IMAGE, pBits) == 16);
static_assert(offsetof(EFFECT_IMAGE, dwReserved) == 16 + sizeof(void*));
static_assert(offsetof(EFFECT_IMAGE, dwFourCC) == 20 + sizeof(void*));
static_assert(offsetof(EFFECT_IMAGE, dwPlanes) == 24 + sizeof(void*));
static_assert(sizeof(EFFECT_IMAGE) == (sizeof(void*) == 8 ? 40 : 32));

enum : DWORD {
    EFFECT_IMAGE_WIDTH = 720,
    EFFECT_IMAGE_PITCH = 1440,
    EFFECT_IMAGE_BITCOUNT = 16,
    EFFECT_IMAGE_FOURCC = 'Y' | ('U' << 8) | ('Y' << 16) | ('2' << 24),
    EFFECT_IMAGE_PLANES = 2,
};

// The information block of an effect instance (fourteen 32-bit values where addresses are
// 32 bits wide: 56 bytes).
struct EFFECT_INFO {
    DWORD dwContext;                 // preview context value, for the callback
    EFFECTPREVIEWPROC pfnCallback;   // preview callback of the set-up
    DWORD dwReserved;                // 0
    LONG nSafeLeft;                  // safe rectangle, pixels
    LONG nSafeTop;
    LONG nSafeWidth;
    LONG nSafeHeight;
    DWORD dwAspectX;                 // pixel aspect pair: (15, 16) PAL, (9, 8) NTSC, 16:9 others
    DWORD dwAspectY;
    DWORD dwDuration;                // frames
    DWORD dwFrame;                   // the frame being rendered, within the duration
    EFFECT_IMAGE* pImageA;
    EFFECT_IMAGE* pImageB;
    EFFECT_IMAGE* pOutput;
};
static_assert(offsetof(EFFECT_INFO, pfnCallback) == sizeof(void*));
static_assert(offsetof(EFFECT_INFO, dwReserved) == 2 * sizeof(void*));
static_assert(offsetof(EFFECT_INFO, nSafeLeft) == 2 * sizeof(void*) + 4);
static_assert(offsetof(EFFECT_INFO, dwAspectX) == 2 * sizeof(void*) + 20);
static_assert(offsetof(EFFECT_INFO, dwDuration) == 2 * sizeof(void*) + 28);
static_assert(offsetof(EFFECT_INFO, dwFrame) == 2 * sizeof(void*) + 32);
static_assert(offsetof(EFFECT_INFO, pImageA) == (sizeof(void*) == 8 ? 56 : 44));
static_assert(offsetof(EFFECT_INFO, pImageB) == offsetof(EFFECT_INFO, pImageA) + sizeof(void*));
static_assert(offsetof(EFFECT_INFO, pOutput) == offsetof(EFFECT_INFO, pImageA) + 2 * sizeof(void*));
static_assert(sizeof(EFFECT_INFO) == (sizeof(void*) == 8 ? 80 : 56));

// The block of a set-up: the information block and the standard's number of lines.
struct EFFECT_SETUP {
    EFFECT_INFO info;
    DWORD dwLines;
};
static_assert(offsetof(EFFECT_SETUP, dwLines) == sizeof(EFFECT_INFO));

// A picture descriptor for 720 × dwLines pixels of YUY2 at pBits.
inline void InitEffectImage(EFFECT_IMAGE& image, BYTE* pBits, DWORD dwLines)
{
    image.dwWidth = EFFECT_IMAGE_WIDTH;
    image.dwHeight = dwLines;
    image.dwPitch = EFFECT_IMAGE_PITCH;
    image.dwBitCount = EFFECT_IMAGE_BITCOUNT;
    image.pBits = pBits;
    image.dwReserved = 0;
    image.dwFourCC = EFFECT_IMAGE_FOURCC;
    image.dwPlanes = EFFECT_IMAGE_PLANES;
}
