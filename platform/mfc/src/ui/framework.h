// Class-library internal: what the framework's files share.
#pragma once

#include <afxwin.h>

// The layer's menu and accelerator calls. Until the layer's menus are linked in, these names
// resolve to null and the framework leaves menus and accelerators alone.
extern "C" {
__attribute__((weak)) HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
__attribute__((weak)) BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
__attribute__((weak)) HMENU WINAPI GetMenu(HWND hWnd);
__attribute__((weak)) BOOL WINAPI DestroyMenu(HMENU hMenu);
__attribute__((weak)) HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
__attribute__((weak)) int WINAPI GetMenuItemCount(HMENU hMenu);
__attribute__((weak)) UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
__attribute__((weak)) BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
__attribute__((weak)) DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
__attribute__((weak)) BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
__attribute__((weak)) HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
__attribute__((weak)) int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
}

#ifndef MF_BYCOMMAND
#  define MF_BYCOMMAND 0x0000
#  define MF_BYPOSITION 0x0400
#  define MF_ENABLED 0x0000
#  define MF_GRAYED 0x0001
#  define MF_DISABLED 0x0002
#  define MF_UNCHECKED 0x0000
#  define MF_CHECKED 0x0008
#  define MF_STRING 0x0000
#  define MF_POPUP 0x0010
#endif

namespace afx::detail {
// A prompt of the program's string table, else the class library's own.
CString LibraryPrompt(UINT nID);
}  // namespace afx::detail

// The application's document templates.
class CDocManager {
public:
    ~CDocManager();
    CPtrList m_templateList;
};
