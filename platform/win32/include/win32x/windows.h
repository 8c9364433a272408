// Layer-internal, shared with the widget layer: the backend that gives windows a visible form,
// and the window state that the visible half of the layer reads and changes.
//
// Without a backend every window is a handle with its class, texts, styles, parent, queue and
// messages but no form on screen. The widget layer installs one backend per process; from then
// on each window that is not message-only gets a form through it.
#pragma once

#include <win32/types.h>
#include <win32/winuser.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

    // The thread whose windows get forms (the thread of the GUI library's event loop); 0: every
    // thread. Windows made on other threads stay formless.
    virtual DWORD guiThreadId() { return 0; }
    // Message waits of the GUI thread: wait in the GUI library's event dispatcher until wake() is
    // called or the layer clock reaches deadline (kClockNever: no deadline), processing its events.
    virtual void waitForEvents(uint64_t deadline) {}
    // Wakes waitForEvents from any thread; a wake before the wait makes the wait return at once.
    virtual void wake() {}
    // PeekMessage on the GUI thread: handle the GUI library's pending events first, without waiting.
    virtual void processPendingEvents() {}
    // UpdateWindow of a window with a form: bring what was drawn to the screen now.
    virtual void updateForm(HWND hwnd) {}
    // The mouse was captured or released (SetCapture, ReleaseCapture): the form of hwnd (or, with
    // null, none) keeps getting the mouse.
    virtual void captureForm(HWND hwnd) {}
    // SetCursor: the shape of a cursor handle of LoadCursor (null hides the cursor).
    virtual void setCursorShape(HCURSOR cursor) {}
    // Z-order of a top-level form: topMost true/false (HWND_TOPMOST/NOTOPMOST).
    virtual void setFormTopMost(HWND hwnd, bool topMost) {}
    // The size limits a window's procedure answered (WM_GETMINMAXINFO): the form keeps to them.
    virtual void setFormLimits(HWND hwnd, POINT minTrack, POINT maxTrack) {}
    // GetAsyncKeyState asks the display itself, so that a key reads down while the GUI thread is
    // too busy to take the display's key events: true when the display could tell (down then
    // says whether the key is down). Displays without such a query answer false.
    virtual bool queryKeyDown(int vk, bool& down) { return false; }
    // The desktop's clipboard, by clipboard format (CF_TEXT: UTF-8 text with its zero; CF_DIB: a
    // BITMAPINFOHEADER and its rows). write replaces the desktop's content with all formats given.
    virtual bool writeClipboard(const std::map<UINT, std::vector<uint8_t>>& formats) { return false; }
    virtual bool readClipboard(UINT format, std::vector<uint8_t>& bytes) { return false; }
    // The layer drew the window's menu bar again (WithMenuBarImage): show it.
    virtual void menuBarChanged(HWND hwnd) {}
    // The screen in the layer's coordinates.
    virtual RECT screenRect() { return RECT{0, 0, 1024, 768}; }
    // A drag of files (DoDragDrop) left every form of the process with a button held: go on
    // with it as the desktop's own drag of the files (host paths), so that other programs can
    // take the drop; answers when it ended. True when the desktop ran the drag; effect is then
    // what its target did (DROPEFFECT_NONE: dropped nowhere, or refused). okEffects as given to
    // DoDragDrop.
    virtual bool handOverDrag(const std::vector<std::string>& hostPaths, DWORD okEffects, DWORD& effect)
    {
        return false;
    }
};

// The start of a window layer: makes the calling thread the GUI thread and installs the layer's
// window backend; false when the layer could not start. argc and argv must live as long as the
// program.
using WindowLayerStart = bool (*)(int& argc, char** argv);

// Registers (or, with null, removes) the window layer of a name; names compare without regard
// to case. A library that shows windows registers its layer from its static initialiser, as a
// device's driver does.
WIN32_CXXAPI void RegisterWindowLayer(const std::string& name, WindowLayerStart start);

// The window layer of the desktop, which the program entries start.
inline constexpr char kDesktopWindowLayer[] = "winqt";

// Starts the window layer of the name on the calling thread, which becomes the GUI thread. When
// no layer of the name is registered, loads lib<lower-case name>.so from the folder of the
// layer's libraries once, whose static initialiser is expected to register one. False (the
// program runs headless) when there is none; true at once when a backend is installed already.
WIN32_CXXAPI bool StartWindowLayer(int& argc, char** argv, const std::string& name);

// Called on the creating thread for every window made, once its handle exists and before its
// first message: the class library attaches its window object here. Null removes it.
using WindowCreationHook = void (*)(HWND hwnd);
WIN32_CXXAPI void SetWindowCreationHook(WindowCreationHook hook);

// A display overlay shown through a key colour (the overlay library installs it). When active for
// a top-level window, the form's final copy to the screen hands it a copy of the pixels about to
// be shown: the pixels of area (client coordinates), 0xffRRGGBB in 32-bit units, the first one
// at area's top left, rows stride bytes apart; clientOrigin is the client area's screen position.
// It replaces the key-coloured pixels by the overlay's picture. The window's surface itself keeps
// the key.
struct OverlayComposer {
    bool (*activeFor)(HWND topLevel) = nullptr;
    void (*compose)(HWND topLevel, POINT clientOrigin, uint32_t* pixels, int stride, const RECT& area) = nullptr;
};
WIN32_CXXAPI void SetOverlayComposer(const OverlayComposer& composer);
WIN32_CXXAPI OverlayComposer GetOverlayComposer();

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
// The same for a click into the window (WM_ACTIVATE with WA_CLICKACTIVE).
WIN32_CXXAPI void ActivateWindowFromClick(HWND hwnd);
// Activation left the process's windows (another program's window became active): the active
// window gets WM_NCACTIVATE and WM_ACTIVATE, every top-level window WM_ACTIVATEAPP (FALSE).
WIN32_CXXAPI void DeactivateFromForm();

// The non-client insets of a window of this process: the layer's border, caption and menu bar
// around its client area (what WM_NCCALCSIZE's default takes away from the window rectangle).
WIN32_CXXAPI RECT NonClientInsets(HWND hwnd);
// The client rectangle of a window in screen coordinates, from the layer's rectangle state.
WIN32_CXXAPI bool ClientScreenRect(HWND hwnd, RECT& rect);
// The window of this process that a point in screen coordinates lies over: the top-most visible
// top-level window with a form holding the point, then its deepest visible child holding it
// (a disabled child gives its parent). Null when none.
WIN32_CXXAPI HWND WindowFromScreenPoint(POINT pt);
// Of the top-level window top and its descendants, the deepest visible child whose window
// rectangle holds pt (screen coordinates); top itself when none. Disabled children count as their
// parent.
WIN32_CXXAPI HWND ChildFromScreenPoint(HWND top, POINT pt);
// Hit test as the mouse input does it: WM_NCHITTEST to the window under the point, then to the
// windows below while the answer is HTTRANSPARENT. Returns the window and its hit code.
WIN32_CXXAPI HWND HitTestScreenPoint(HWND top, POINT pt, LRESULT& hit);
// The top-level window a window belongs to (itself for a top-level window).
WIN32_CXXAPI HWND TopLevelWindowOf(HWND hwnd);
// The owner of a top-level window of this process (null for a child or an unowned window).
WIN32_CXXAPI HWND OwnerOf(HWND hwnd);
// Puts what the top-level window of hwnd painted on screen now (UpdateWindow, after painting).
WIN32_CXXAPI void UpdateFormNow(HWND hwnd);

// The layer's modal loop, for message boxes, dialogs, menus and drags: disables owner (when not
// null), then takes and dispatches the calling thread's messages until ended() holds (checked
// after each dispatch) and enables owner again. A WM_QUIT taken by the loop ends it and is posted
// again for the loop outside. filter, when given, sees each message first and returns true when
// it handled it. Returns false when the loop ended through WM_QUIT.
WIN32_CXXAPI bool RunModalLoop(HWND owner, const std::function<bool()>& ended,
                               const std::function<bool(MSG&)>& filter = {});

// The end of the session as the desktop announces it: WM_QUERYENDSESSION to every top-level
// window of the process, then WM_ENDSESSION with whether all agreed. Returns that.
WIN32_CXXAPI bool EndSessionFromDesktop();
// Test hook: the screen saver starts (WM_SYSCOMMAND SC_SCREENSAVE to the active window).
WIN32_CXXAPI void StartScreenSaver();

// The class cursor shape of a cursor handle (IDC_ value for the shapes of LoadCursor(NULL, ..),
// 0 for none).
WIN32_CXXAPI int CursorShapeOf(HCURSOR cursor);
// A WM_DROPFILES block (DROPFILES and the UTF-16 names) of Windows paths dropped at pt.
WIN32_CXXAPI HGLOBAL MakeDropFiles(const std::vector<std::string>& windowsPaths, POINT pt, bool nonClient);
// The window that takes files dropped at a screen point: the window there or its nearest
// ancestor that accepts files (DragAcceptFiles); null when none does.
WIN32_CXXAPI HWND DropTargetAt(POINT screen);

// Another program put something on the desktop's clipboard: what this process put there is gone.
WIN32_CXXAPI void ClipboardChangedOutside();

// Whether double clicks go to this window (its class has CS_DBLCLKS).
WIN32_CXXAPI bool WantsDoubleClicks(HWND hwnd);

}  // namespace win32::detail
