// The window and message machinery shared by the sources of this folder.
#pragma once

#include "waits.h"
#include "table.h"

#include <win32/winuser.h>
#include <win32x/windows.h>
#include <win32x/sync.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win32::user {

struct ThreadQueue;

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    WNDCLASSEXA info{};        // lpszClassName and lpszMenuName point into the strings here
    std::string menuName;
    int windows = 0;           // live windows of the class (under WindowsLock)
};

// A window of this process. The fields after `queue` change under WindowsLock().
struct LocalWindow {
    uint32_t handle = 0;
    DWORD tid = 0;
    std::shared_ptr<ThreadQueue> queue;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    uint32_t parent = 0;
    uint32_t owner = 0;
    int id = 0;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;  // the class's window extra bytes (cbWndExtra), zero at creation
    bool messageOnly = false;
    bool hasForm = false;
    bool destroying = false;
    RECT rect{};
    uint64_t sequence = 0;
    // Placement state (GetWindowPlacement): shown minimised or maximised, and the rectangle of
    // the normal state while it is not.
    int showState = SW_SHOWNORMAL;
    RECT normalRect{};
    bool topMost = false;
};

// A message sent to a window of another thread or process and waiting for its answer.
struct SentMessage {
    uint32_t hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<ThreadQueue> sender;  // the waiting thread of this process, if any
    bool wantsReply = true;
    // From another process: where the answer goes.
    int remotePid = 0;
    uint64_t remoteStart = 0;
    uint64_t requestId = 0;
    // WM_COPYDATA: the bytes, copied so that they outlive a sender that gave up waiting.
    bool carriesCopyData = false;
    std::vector<uint8_t> data;
    COPYDATASTRUCT copyData{};
    // The answer, under the sender queue's lock (or the transport's for a remote sender).
    bool done = false;
    bool failed = false;
    DWORD error = 0;  // the sender's last error when failed
    LRESULT result = 0;
    // Receiver side only.
    bool replied = false;
};

struct Timer {
    uint32_t hwnd;
    UINT_PTR id;
    UINT interval;
    TIMERPROC proc;
    uint64_t due;
};

struct QueuedMessage {
    MSG msg;
    std::string text;  // input: the characters of a key press
    int keys = -1;     // input: the modifier keys and mouse buttons when it was posted (KeySnapshot)
};

// The message queue of one thread.
struct ThreadQueue {
    DWORD tid = 0;
    std::mutex lock;
    std::condition_variable cv;
    std::deque<QueuedMessage> posted;
    std::deque<QueuedMessage> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<std::function<void()>> tasks;  // work handed to this thread, run like sent messages
    bool quit = false;
    int quitCode = 0;
    uint32_t changeBits = 0;  // QS_ bits of what arrived since the thread last looked
    uint64_t serial = 0;      // counts every arrival, so a waiter sees what came while it looked
    std::vector<Timer> timers;
    std::vector<uint32_t> paint;  // windows waiting for WM_PAINT, oldest first
    // MsgWaitForMultipleObjects: the event it waits on, set when a wanted kind of message arrives.
    std::shared_ptr<win32::detail::Waitable> event;
    uint32_t wakeMask = 0;
    uint64_t lastPumpMs = 0;
    bool inMessageWait = false;
    bool alive = true;
    // Touched only by the owning thread.
    std::vector<SentMessage*> receiving;  // null entries are direct calls from this thread
    DWORD lastTime = 0;
    POINT lastPos{};
    QueuedMessage lastInput{};  // the input message removed last, for TranslateMessage
    // The modifier keys and mouse buttons as of the message taken last (KeySnapshot bits; -1:
    // none taken, GetKeyState reads the keyboard now).
    int keys = -1;
};

// Process-wide lock of the local windows and classes.
std::mutex& WindowsLock();

// Windows.
std::shared_ptr<LocalWindow> FindLocal(uint32_t handle);
std::shared_ptr<LocalWindow> FindLocal(HWND hwnd);
// The window's procedure called on its own thread (GWL_WNDPROC subclassing included).
LRESULT CallWindowProcedure(const std::shared_ptr<LocalWindow>& window, UINT msg, WPARAM wParam, LPARAM lParam);
// At the end of a thread: its windows go without messages.
void DropThreadWindows(DWORD tid);
void ResetWindows();
// The system classes (the standard controls): registered before the first window is made, and
// again after the classes were reset.
void EnsureSystemClasses();
void ForgetSystemClasses();
bool IsTopLevelSlot(const WindowSlot& slot);
// Children of a window of this process, oldest (bottom of the z-order) first.
std::vector<std::shared_ptr<LocalWindow>> ChildrenOf(uint32_t handle);
// A child placed after a sibling (HWND_BOTTOM: after all of them) in its parent's order: the
// order of the siblings' creation numbers, which navigation and FindWindowEx follow.
bool PlaceChildAfter(const std::shared_ptr<LocalWindow>& w, HWND after);
// Top-level windows of this process (not message-only), newest (top of the z-order) first.
std::vector<std::shared_ptr<LocalWindow>> LocalTopLevels();
// The backend when the window has a form.
win32::detail::WindowBackend* FormBackend(const std::shared_ptr<LocalWindow>& w);
// Placement (screen.cpp): the non-client insets of a style, the default procedure's part for the
// messages of windows on screen.
RECT InsetsFor(DWORD style, DWORD exStyle, bool hasMenu);
// The size limits of WM_GETMINMAXINFO as the window procedure answers them.
MINMAXINFO AskMinMax(HWND hwnd);
bool DefaultScreenProcessing(const std::shared_ptr<LocalWindow>& w, UINT msg, WPARAM wParam, LPARAM lParam,
                             LRESULT& result);
// Where CW_USEDEFAULT puts the n-th overlapped window.
RECT DefaultWindowRect(int n);
// Capture (inputstate.cpp): forgets a window that goes.
void ForgetCapture(uint32_t handle);
// GUI thread waits (queue.cpp): the backend when the calling thread is its GUI thread.
win32::detail::WindowBackend* GuiBackendHere();
// Wakes the GUI thread's wait when tid is the GUI thread.
void WakeGuiThread(DWORD tid);
extern std::atomic<DWORD> g_guiTid;
extern std::atomic<win32::detail::WindowCreationHook> g_creationHook;
extern std::atomic<win32::detail::WindowBackend*> g_guiBackend;

// Queues.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> FindQueue(DWORD tid);
// Notes an arrival of the QS_ kinds in bits and wakes the thread; under queue.lock.
void NoteArrivalLocked(ThreadQueue& queue, uint32_t bits);
// False when the queue's thread has ended.
// keys: the key state the message carries (input takes the keyboard's now).
bool PostToQueue(ThreadQueue& queue, const MSG& msg, bool isInput = false, std::string text = {}, int keys = -1);
// Hands a sent message to the queue of the window's thread; false when that thread has ended.
bool DeliverSent(ThreadQueue& queue, std::shared_ptr<SentMessage> sent);
// Runs fn on the queue's thread the next time it processes sent messages.
bool DeliverTask(ThreadQueue& queue, std::function<void()> fn);
// Finishes a sent message: the waiting sender (thread or process) gets the result.
void CompleteSent(SentMessage& sent, LRESULT result, bool failed, DWORD error = ERROR_INVALID_WINDOW_HANDLE);
void PurgeWindowMessages(ThreadQueue& queue, uint32_t handle);
void ResetQueues();
bool QueueIsHung(ThreadQueue& queue);
uint32_t InputBits(UINT msg);
// Messages whose parameters are pointers that this layer does not carry across processes.
bool PointerMessage(UINT msg);

// Across processes.
void EnsureReceiver();
bool RemotePost(const WindowSlot& slot, const MSG& msg);
// Sends to a window of another process; the answer arrives through CompleteSent.
bool RemoteSend(const WindowSlot& slot, const std::shared_ptr<SentMessage>& sent, UINT flags);
void RemoteAbandon(uint64_t requestId);
void RemoteReply(const SentMessage& sent, LRESULT result, bool failed, DWORD error);
bool RemoteActivate(const WindowSlot& slot);
void ResetTransport();

// The keys GetKeyState answers as of the message a thread took last rather than from the
// keyboard now (Shift, Ctrl, Alt and the mouse buttons), as bits (inputstate.cpp).
int KeySnapshot();

// Activation (inputstate.cpp).
void ActivateLocal(uint32_t handle, bool notifyBackend, bool clickActivation = false);
void ForgetActivation(uint32_t handle);
void ResetInput();
POINT CursorPos();

// The common controls (commctl/): registers the class of the name when it is one of theirs and
// not registered yet.
void EnsureCommonControlClass(LPCSTR className);

}  // namespace win32::user
