// Helpers of the drawing tests: a machine root with a display depth, a window class that paints
// through a handler, and pixel reading of window surfaces.
#pragma once

#include <windows.h>

#include "testroot.h"

#include <functional>
#include <string>
#include <vector>

namespace gditest {

// A fresh machine root whose display has `bpp` bits a pixel (before any drawing).
class DisplayRoot : public win32test::ScopedMachineRoot {
public:
    explicit DisplayRoot(int bpp = 32);
};

class GdiTest : public ::testing::Test {
protected:
    DisplayRoot root{32};
};

// A window of the test class. WM_PAINT and WM_ERASEBKGND go to the handlers when set.
struct TestWindow {
    HWND hwnd = nullptr;
    std::function<void(HWND)> onPaint;
    std::function<LRESULT(HWND, HDC)> onErase;
    int paints = 0;
};

// A top-level window (client origin and size as given, WS_POPUP without a frame) or a child.
HWND MakeWindow(TestWindow& w, DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr,
                HBRUSH background = nullptr);

// The raw bytes of a top-level window's surface (rows of the surface's stride).
std::vector<unsigned char> SurfaceBytes(HWND top);

// Pumps the calling thread's queue until it is empty.
void Pump();

// A memory DC with a new bitmap compatible with the screen, selected; freed by the destructor.
struct MemDC {
    MemDC(int cx, int cy, int bpp = 0);  // bpp 0: the display's format, else CreateBitmap of that depth
    ~MemDC();
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

}  // namespace gditest
