/*
 * Sets up a simulated 800 x 600 display, windows whose painting a test supplies, and bitmaps to
 * draw on. The root writes the display settings, so it has to exist before the first window or DC.
 * MakeWindow sends its TestWindow along with the creation call, and Proc stores that pointer in
 * the window to route later paint and erase messages to the handlers.
 */
#include "gditest.h"

#include <win32x/surface.h>

#include <cstdlib>
#include <cstring>

namespace gditest {
namespace {

constexpr const char* kClass = "GdiTestWindow";

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* w = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // `w` was read before this store, so it is still null here and WM_NCCREATE falls through
        // to DefWindowProcA.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    if (w && msg == WM_PAINT && w->onPaint) {
        ++w->paints;
        w->onPaint(hwnd);
        return 0;
    }
    if (w && msg == WM_ERASEBKGND && w->onErase) return w->onErase(hwnd, reinterpret_cast<HDC>(wParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

DisplayRoot::DisplayRoot(int bpp) {
    // Fonts and painters run on Qt's offscreen platform in tests.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    appendMachineIni("[Display]\nBitsPerPixel=" + std::to_string(bpp) + "\nWidth=800\nHeight=600\n");
}

HWND MakeWindow(TestWindow& w, DWORD style, int x, int y, int cx, int cy, HWND parent, HBRUSH background) {
    // One class a background brush.
    const std::string name = std::string(kClass) + std::to_string(reinterpret_cast<uintptr_t>(background));
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = name.c_str();
    wc.hbrBackground = background;
    RegisterClassA(&wc);
    // The window keeps the address of `w`, so the TestWindow must stay in place until the window
    // is destroyed.
    w.hwnd = CreateWindowExA(0, name.c_str(), "", style, x, y, cx, cy, parent, nullptr, nullptr, &w);
    return w.hwnd;
}

std::vector<unsigned char> SurfaceBytes(HWND top) {
    std::vector<unsigned char> out;
    win32::detail::WithSurface(top, [&](win32::detail::SurfaceView& v) {
        out.assign(v.bits, v.bits + size_t(v.stride) * size_t(v.height));
    });
    return out;
}

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

MemDC::MemDC(int cx, int cy, int bpp) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = bpp ? CreateBitmap(cx, cy, 1, UINT(bpp), nullptr) : CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
}

MemDC::~MemDC() {
    // A bitmap cannot be deleted while selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace gditest
