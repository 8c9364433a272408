// Layer-internal, shared with the widget layer: the backend that gives windows a visible form,
// and the window state that the visible half of the layer reads and changes.
//
// Without a backend every window is a handle with its class, texts, styles, parent, queue and
// messages but no form on screen. The widget layer installs one backend per process; from then
// on each window that is not message-only gets a form through it.
#pragma once

#include <win32/types.h>
#include <win32/winuser.h>

#include <string>

namespace win32::detail {

class WIN32_CXXAPI WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // A window that is not message-only was made: called on the window's thread after
    // WM_NCCREATE succeeded and before WM_CREATE, with the creation values the window procedure
    // sees. Returning false makes CreateWindowEx fail.
    virtual bool createForm(HWND hwnd, const CREATESTRUCTA& cs) = 0;
    // The window is gone (after WM_NCDESTROY); called on the window's thread.
    virtual void destroyForm(HWND hwnd) = 0;
    // Visibility changed (ShowWindow, WS_VISIBLE at creation); nCmdShow as given to ShowWindow.
    virtual void showForm(HWND hwnd, bool visible, int nCmdShow) = 0;
    virtual void enableForm(HWND hwnd, bool enabled) = 0;
    // The window rectangle (parent client coordinates for a child, screen for top-level) changed
    // through SetWindowRectState.
    virtual void moveForm(HWND hwnd, const RECT& rect) = 0;
    virtual void setFormText(HWND hwnd, const std::string& text) = 0;
    // DefWindowProc of WM_PAINT for a window with a form: paint what the default paints and
    // validate (ValidateWindowPaint). Without a form the layer validates.
    virtual void paintForm(HWND hwnd) = 0;
    // A window of this process became the active or foreground window: raise it.
    virtual void activateForm(HWND hwnd) = 0;
    // DefWindowProc hook for the messages of the visible half (hit tests, cursors, erasing, non
    // client messages ...). Returns true when it handled the message and set result.
    virtual bool defaultProcessing(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
};

// Installs the process's backend (null removes it). The backend must outlive its windows.
WIN32_CXXAPI void SetWindowBackend(WindowBackend* backend);
WIN32_CXXAPI WindowBackend* GetWindowBackend();

// Whether a window of this process has a form (it was made while a backend was installed and is
// not message-only).
WIN32_CXXAPI bool WindowHasForm(HWND hwnd);

// Geometry kept for windows of this process: the rectangle given at creation (CW_USEDEFAULT
// resolved to 0 for position and size), changed by the visible half. Setting it tells the backend.
WIN32_CXXAPI bool GetWindowRectState(HWND hwnd, RECT& rect);
WIN32_CXXAPI bool SetWindowRectState(HWND hwnd, const RECT& rect);
// The menu handle given to CreateWindowEx for a window that is not a child.
WIN32_CXXAPI HMENU GetWindowMenuState(HWND hwnd);
WIN32_CXXAPI bool SetWindowMenuState(HWND hwnd, HMENU menu);
// The class values kept for a window of this process (background brush, cursor, icon, style).
WIN32_CXXAPI bool GetWindowClassState(HWND hwnd, WNDCLASSEXA& cls);

// Paint requests: a window marked here gets WM_PAINT when its thread's queue is otherwise empty,
// until it is validated. Showing a window marks it and its visible children.
WIN32_CXXAPI void InvalidateWindowPaint(HWND hwnd);
WIN32_CXXAPI void ValidateWindowPaint(HWND hwnd);
WIN32_CXXAPI bool WindowNeedsPaint(HWND hwnd);

// Activation as the widget layer sees it (a click, the window manager): makes the window the
// active window of the process and the machine's foreground window, with WM_ACTIVATE to the
// windows that lose and gain activation. Does not call the backend's activateForm.
WIN32_CXXAPI void ActivateWindowFromForm(HWND hwnd);

}  // namespace win32::detail
