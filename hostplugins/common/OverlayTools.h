// What the host plug-ins' preview windows share about the board's overlay: the key colour the
// display tells apart from black, its packing into the surface's pixel format, and whether the
// DV input is 16:9.
#pragma once

#include <kvtxdd.h>

#include <windows.h>

namespace overlaytools {

// The darkest blue the display shows apart from black: blue 1 to 255 set on a small bitmap
// compatible with the display and read back; the first non-zero read-back (0x100000 taken as
// 0x0F0000), or -1 when none comes back.
inline LONG FindKeyColour()
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 10, 10);
    HGDIOBJ old = SelectObject(mem, bitmap);
    LONG found = -1;
    for (int n = 1; n <= 255 && found == -1; ++n) {
        const COLORREF colour = static_cast<COLORREF>(65536 * n);
        RECT all{0, 0, 10, 10};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(mem, &all, brush);
        DeleteObject(brush);
        const COLORREF back = GetPixel(mem, 0, 0);
        if (back != 0 && back != CLR_INVALID)
            found = back == 16 * 65536 ? 15 * 65536 : static_cast<LONG>(back);
    }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return found;
}

// The key in the surface's format: 5-5-5 or 5-6-5 by the red mask, else 8 bits a component.
inline DWORD PackRgbKey(COLORREF key, const DDINFORMATION& info)
{
    const DWORD r = GetRValue(key), g = GetGValue(key), b = GetBValue(key);
    if (info.dwRedMask == 0x7C00)
        return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    if (info.dwRedMask == 0xF800)
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    return r << 16 | g << 8 | b;
}

// A 16:9 DV input by the status mirror: byte 90 is 0x61 and the low three bits of byte 92 are 7
// on PAL, 2 on NTSC.
inline BOOL IsWideInput(const BYTE* pMirror, BOOL bPal)
{
    return pMirror && pMirror[90] == 0x61 && (pMirror[92] & 7) == (bPal ? 7 : 2);
}

}  // namespace overlaytools
