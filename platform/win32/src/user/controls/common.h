// What the standard controls share: their state beside the window, the
// notifications to the parent, colours from the parent, fonts, text helpers and
// the drawing of parts.
#pragma once

#include <win32x/controls.h>
#include <windows.h>

#include <memory>
#include <string>

namespace win32::controls {

// Draws a part with the installed painter, else with GDI.
void DrawPart(HDC hdc, const detail::ControlPaint& part);

// The state of one control window, kept from WM_NCCREATE to WM_NCDESTROY.
struct State {
    virtual ~State() = default;
    HFONT font = nullptr;
};
void AttachState(HWND hwnd, std::shared_ptr<State> state);
void DropState(HWND hwnd);
std::shared_ptr<State> FindState(HWND hwnd);
template <class T> std::shared_ptr<T> StateOf(HWND hwnd)
{
    return std::dynamic_pointer_cast<T>(FindState(hwnd));
}
// The state of a control for one of its messages: made at WM_NCCREATE, dropped at
// WM_NCDESTROY. Null when the message goes to DefWindowProc as it is: the window has no state
// yet, or it is going.
template <class T> std::shared_ptr<T> StateForMessage(HWND hwnd, UINT msg)
{
    if (msg == WM_NCCREATE)
        AttachState(hwnd, std::make_shared<T>());
    if (msg == WM_NCDESTROY) {
        DropState(hwnd);
        return nullptr;
    }
    return StateOf<T>(hwnd);
}

DWORD StyleOf(HWND hwnd);
// WM_COMMAND with the control's id and the code to its parent.
void Notify(HWND hwnd, int code);
// Asks the parent for the colours of the control (WM_CTLCOLOREDIT, ...): the DC
// gets the text and background colours, the result is the background brush.
// Without an answer the system colours of the kind: the window colour for edits
// and lists, the button face for the rest.
HBRUSH ControlColor(HWND hwnd, HDC hdc, UINT msg);
// Selects the control's font (WM_SETFONT) into the DC; returns what was
// selected before.
HGDIOBJ UseFont(HWND hwnd, HDC hdc);
// The common answers of WM_SETFONT and WM_GETFONT; true when msg was one of
// them.
bool FontMessage(HWND hwnd, State& state, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Draws the control now (as after a state change) through paint, when it is
// visible.
void PaintNow(HWND hwnd, void (*paint)(HWND, HDC));
// WM_PAINT through paint.
void PaintMessage(HWND hwnd, void (*paint)(HWND, HDC));

// The height of a line of the control's font.
int LineHeight(HWND hwnd);
// The width of text in the control's font.
int TextWidth(HWND hwnd, HDC hdc, const std::string& text);

// UTF-8: the offset of the character after / before the one at i.
size_t NextChar(const std::string& s, size_t i);
size_t PrevChar(const std::string& s, size_t i);
// Case-insensitive comparisons of list texts.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool EqualsNoCase(const std::string& a, const std::string& b);
int CompareNoCase(const std::string& a, const std::string& b);

// A bitmap resource of a module as a bitmap of the display (null when there is
// none). name is a resource name, an ordinal (MAKEINTRESOURCE) or "#n".
HBITMAP LoadBitmapResource(HINSTANCE module, LPCSTR name);
// The size of a bitmap (an icon is a bitmap in this layer).
SIZE BitmapSize(HANDLE image);
// Draws a bitmap at x, y of the DC.
void DrawBitmap(HDC hdc, HANDLE image, int x, int y);

// The window procedures.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

} // namespace win32::controls
