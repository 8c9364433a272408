// Layer-internal: what the dialog manager makes of a dialog template before any window exists.
// Dialog units become pixels by the dialog font's base units; each control of the template
// becomes the parameters of its CreateWindowEx.
#pragma once

#include <win32/types.h>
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

}  // namespace win32::detail
