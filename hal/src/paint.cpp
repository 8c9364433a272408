// Painting of the preview pictures with GDI.
#include "devices.h"

#include <hal/picture.h>

#include <cstring>

namespace hal {

bool PaintYuy2(HWND window, const RECT& rect, const uint8_t* picture, int width, int lines, uint8_t*& rgb)
{
    HDC dc = GetDC(window);
    if (!dc)
        return false;
    const size_t bytes = size_t(width) * size_t(lines) * 4;
    // Allocated once and then reused without a size check: a caller must keep width and lines the
    // same for one rgb pointer, and frees it with delete[]. For 720 x 480 it holds 1382400 bytes.
    if (!rgb) {
        rgb = new uint8_t[bytes];
        std::memset(rgb, 0x80, bytes);
    }
    ConvertYuy2ToRgb(rgb, picture, width, lines);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -lines;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, HALFTONE);
    // The whole picture is scaled to the rectangle's size, without keeping its proportions.
    StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, width, lines, rgb,
                  &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
    return true;
}

}  // namespace hal
