// The painting half that the window procedure's defaults call (without Qt in the interface).
#pragma once

#include <win32/types.h>

namespace win32::gdi {

// DefWindowProc of WM_ERASEBKGND: fills the DC's paint area with the class brush (a brush
// handle or a COLOR_x + 1 value). 1 when it erased, 0 when the class has no brush.
LRESULT DefaultEraseBackground(HWND hwnd, HDC hdc);
// DefWindowProc of WM_PAINT without a form: BeginPaint and EndPaint, which erase and validate.
void DefaultPaint(HWND hwnd);
// The window is gone: its surface and update region go (its handle may come back for another).
void ForgetWindow(HWND hwnd);

}  // namespace win32::gdi
