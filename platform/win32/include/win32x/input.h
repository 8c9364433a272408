// Layer-internal, shared with the widget layer: the input state that GetAsyncKeyState and
// GetKeyState read, and the entry of keyboard and mouse messages into the queues.
#pragma once

#include <win32/types.h>

#include <string>

namespace win32::detail {

// A key or mouse button (VK_ code) went down or up. VK_SHIFT, VK_CONTROL and VK_MENU read as down
// while either of their left and right keys is down; each down press flips the toggle state
// (VK_CAPITAL, VK_NUMLOCK ...) that GetKeyState reports in its low bit.
WIN32_CXXAPI void SetKeyDown(int vk, bool down);
WIN32_CXXAPI bool IsKeyDown(int vk);
// All keys up, no toggles.
WIN32_CXXAPI void ResetKeyboardState();

// The cursor position in screen coordinates (MSG.pt, GetMessagePos).
WIN32_CXXAPI void SetCursorPosState(POINT pt);
WIN32_CXXAPI POINT GetCursorPosState();

// Queues a keyboard or mouse message for a window of this process, behind the posted messages of
// its thread (QS_KEY, QS_MOUSEMOVE, QS_MOUSEBUTTON). text is what TranslateMessage makes of a
// WM_KEYDOWN or WM_SYSKEYDOWN (UTF-8, one WM_CHAR per byte); empty text leaves the choice to the
// layer's own key map.
WIN32_CXXAPI bool PostInputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const std::string& text = {});

}  // namespace win32::detail
