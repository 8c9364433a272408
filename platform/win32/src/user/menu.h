// Menus of this process: the objects behind HMENU, shared by the editing calls, the menu bar
// and the menu loop.
#pragma once

#include <win32/winuser.h>

#include <mutex>
#include <string>
#include <vector>

namespace win32::user {

struct MenuItem {
    UINT flags = 0;      // MF_ state and type bits (MF_POPUP with sub)
    UINT id = 0;
    HMENU sub = nullptr;
    std::string text;    // UTF-8, with its '&' and the "\t" part
};

// A copy of a menu's items; false for a handle that is no menu.
bool MenuItems(HMENU menu, std::vector<MenuItem>& out);

// The menu and position of an item by command (searching submenus too) or by position.
bool LocateMenuItem(HMENU menu, UINT item, UINT flags, HMENU& holder, int& pos);

// The menu bar of a window changed: it is laid out and drawn again (menubar.cpp).
void MenuBarChanged(HWND hwnd);
// The default procedure's part of the menu bar: WM_NCLBUTTONDOWN on HTMENU, WM_SYSCOMMAND
// SC_KEYMENU (lParam 0 for Alt and F10, else the mnemonic's character).
void TrackMenuBarWithMouse(HWND hwnd, POINT screen);
void TrackMenuBarWithKey(HWND hwnd, UINT ch);
// The window's menu bar image is gone with the window.
void ForgetMenuBar(HWND hwnd);

// The mnemonic of a menu text (after '&', lower case), 0 when it has none.
unsigned MenuMnemonic(const std::string& text);

}  // namespace win32::user
