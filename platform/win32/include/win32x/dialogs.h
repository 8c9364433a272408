// Layer-internal: what the dialog manager makes of a dialog template before any window exists.
// Dialog units become pixels by the dialog font's base units; each control of the template
// becomes the parameters of its CreateWindowEx.
#pragma once

#include <win32/types.h>
#include <win32/winuser.h>
#include <win32x/resources.h>

#include <string>
#include <vector>

namespace win32::detail {

// The base units of a dialog font: the average character width and the character height.
struct DialogBaseUnits {
    int cx = 0;
    int cy = 0;
};

// Windows' rule: the width of "A".."Z" and "a".."z" together, divided by 52 and rounded, and
// the font's tmHeight.
WIN32_CXXAPI DialogBaseUnits BaseUnitsFromFont(int widthOfTheLetters, int tmHeight);

// Dialog units to pixels, as MapDialogRect: x * cx / 4 and y * cy / 8, each rounded to the
// nearest pixel (halves away from zero).
WIN32_CXXAPI RECT DialogUnitsToPixels(const RECT& units, DialogBaseUnits base);

struct ControlCreation {
    std::string className;  // "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" or the template's
    std::string text;       // empty when textOrdinal names a resource
    bool hasTextOrdinal = false;
    WORD textOrdinal = 0;
    DWORD style = 0, exStyle = 0;
    RECT rect{};            // in the dialog's client area, pixels
    DWORD id = 0;
    DWORD helpId = 0;
    std::vector<BYTE> creationData;
};

struct DialogCreation {
    std::string className;  // empty: the dialog class of the layer
    std::string caption;
    DWORD style = 0, exStyle = 0;
    RECT client{};          // the client area, pixels, relative to the owner's (or screen) origin
    WORD menuOrdinal = 0;
    std::string menuName;
    std::vector<ControlCreation> controls;
};

// The window and control parameters of a template. DS_MODALFRAME adds WS_EX_DLGMODALFRAME,
// DS_SYSMODAL WS_EX_TOPMOST, DS_CONTEXTHELP WS_EX_CONTEXTHELP; DS_CONTROL drops the caption and
// system menu and adds WS_EX_CONTROLPARENT. Controls are always child windows.
WIN32_CXXAPI DialogCreation DialogCreationParams(const DialogTemplate& t, DialogBaseUnits base);

// The base units a dialog of the template gets from its font (the system font without
// DS_SETFONT): its size in pixels before any window is made.
WIN32_CXXAPI DialogBaseUnits BaseUnitsOfTemplate(const DialogTemplate& t);

// Keyboard navigation among a dialog's controls, in their order (the order of the template):
// what IsDialogMessage, GetNextDlgTabItem and GetNextDlgGroupItem decide, over the controls'
// styles and states.
struct DialogNavItem {
    DWORD style = 0;       // WS_TABSTOP, WS_GROUP
    bool enabled = true;
    bool visible = true;
};

// The next (or, with previous, the preceding) visible and enabled control with WS_TABSTOP after
// from, wrapping round; from = -1 starts before the first. from itself when it is the only
// one; -1 when there is none.
WIN32_CXXAPI int NextTabItem(const std::vector<DialogNavItem>& items, int from, bool previous);

// The next (or preceding) visible and enabled control of from's group, wrapping inside the
// group: a group starts at a control with WS_GROUP and runs to the next one. from itself when
// no other control of the group can take it.
WIN32_CXXAPI int NextGroupItem(const std::vector<DialogNavItem>& items, int from, bool previous);

// The mnemonic of a control's text: the character after a single '&' ("&&" is an ampersand),
// ASCII letters in upper case, other characters as their UTF-8 bytes; empty when none.
WIN32_CXXAPI std::string Mnemonic(const std::string& text);

}  // namespace win32::detail

#include <functional>

namespace win32::detail {

// A dialog from the RT_DIALOG bytes of a template: the window, its font and controls, then
// WM_INITDIALOG; shown when the template has WS_VISIBLE, unless it is to run modally (then
// RunModalDialog shows it once the owner is disabled). Null when the template or a control
// cannot be made (a control only with DS_NOFAILCREATE unset).
WIN32_CXXAPI HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, size_t size, HWND parent,
                                           DLGPROC proc, LPARAM param, bool modal = false);
// The bytes of dialog template name in the module of instance (null: the program), in the
// machine's language order; false when there is none.
WIN32_CXXAPI bool FindDialogTemplate(HINSTANCE instance, LPCSTR name, const void*& data, size_t& size);
// Runs a dialog made by CreateDialogFromTemplate modally on the layer's modal loop: its owner is
// disabled and the dialog shown, then messages go through filter (IsDialogMessage when none)
// until EndDialog was called and the message being handled returned, or the dialog is gone.
// The owner is enabled again (by EndDialog) before the dialog is destroyed. Answers EndDialog's
// value, -1 when the dialog went without it.
WIN32_CXXAPI INT_PTR RunModalDialog(HWND dialog, const std::function<bool(MSG&)>& filter = {});
// Whether EndDialog was called for a dialog (and the value).
WIN32_CXXAPI bool DialogEnded(HWND dialog, INT_PTR* result = nullptr);
// The base units of a dialog's font (MapDialogRect's); zero units for a window that is no dialog.
WIN32_CXXAPI DialogBaseUnits DialogUnitsOf(HWND dialog);
// The base units of a font as Windows computes them for dialogs.
WIN32_CXXAPI DialogBaseUnits BaseUnitsOfFont(HFONT font);

}  // namespace win32::detail
