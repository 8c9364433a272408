// Window classes and windows: creation and destruction with their messages, the window table
// entries, texts, styles, window longs, the default window procedure.
#include "menu.h"
#include "user.h"
#include "gdi/paint.h"
#include "modules/loader.h"

#include <win32x/surface.h>
#include <win32x/windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <strings.h>
#include <unordered_map>

namespace win32::user {
namespace {

// The most window extra bytes a class may ask for (Windows refuses far more than a dialog's).
constexpr int kWindowExtraMax = 40000;

// A window stays in `windows` from CreateWindowExA until FreeWindow erases it or ResetWindows
// clears the map. Entries are shared pointers, so a caller that fetched a window can go on using
// the object after FindLocal has stopped finding it.
struct Registry {
    std::unordered_map<uint32_t, std::shared_ptr<LocalWindow>> windows;
    std::unordered_map<std::string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
    detail::WindowBackend* backend = nullptr;
};

Registry& registry()
{
    static Registry* r = new Registry;  // never destroyed: windows may go during exit
    return *r;
}

// Folds ASCII letters only, so UTF-8 bytes pass unchanged. Class keys go through here at
// registration, lookup and removal: "Edit" and "EDIT" name one class.
std::string Lower(const char* s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Cuts a text for the table without splitting a UTF-8 character.
size_t TableTextLength(const std::string& text)
{
    // One byte stays free for the terminator. The loop tests the first byte to be dropped and
    // steps back over continuation bytes: if kTextMax were 5, "abcé" (5 bytes) starts at n = 4 on
    // the second byte of é, steps to its lead byte at 3 and keeps "abc".
    size_t n = std::min<size_t>(text.size(), kTextMax - 1);
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    return n;
}

void StoreTableText(WindowSlot& s, const std::string& text)
{
    size_t n = TableTextLength(text);
    std::memcpy(s.text, text.data(), n);
    s.text[n] = 0;
    s.textBytes = static_cast<uint32_t>(text.size());
}

// The caller holds WindowsLock and passes a non-null name. A value below 65536 is an atom, not a
// pointer, and needs a walk over the classes because the map is keyed by lower-case name.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name)
{
    Registry& r = registry();
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, cls] : r.classes)
            if (cls->atom == atom)
                return cls;
        return nullptr;
    }
    auto it = r.classes.find(Lower(name));
    return it == r.classes.end() ? nullptr : it->second;
}

// The window keeps the whole text and answers WM_GETTEXT from it; the table gets a copy, cut to
// fit, for FindWindowExA and other processes. WindowsLock is released before the table is updated.
void SetLocalText(const std::shared_ptr<LocalWindow>& w, const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        w->text = text;
    }
    if (Table* t = Table::Current())
        t->update(w->handle, [&](WindowSlot& s) {
            StoreTableText(s, text);
            return true;
        });
}

// A style lives twice: in the LocalWindow, read by StyleOf, and in the slot, read by
// IsWindowVisible and other processes. Changing only one would make a window shown for some
// callers and hidden for others.
void UpdateStyle(const std::shared_ptr<LocalWindow>& w, DWORD style)
{
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        w->style = style;
    }
    if (Table* t = Table::Current())
        t->update(w->handle, [&](WindowSlot& s) {
            s.style = style;
            return true;
        });
}

DWORD StyleOf(const std::shared_ptr<LocalWindow>& w)
{
    std::lock_guard<std::mutex> guard(WindowsLock());
    return w->style;
}

// Returns a snapshot, so callers can send messages or change windows while they walk it. It takes
// WindowsLock itself and must not be called with it held, as std::mutex is not recursive.
std::vector<std::shared_ptr<LocalWindow>> LocalChildren(uint32_t handle)
{
    std::vector<std::shared_ptr<LocalWindow>> out;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        for (auto& [h, w] : registry().windows)
            if (w->parent == handle && (w->style & WS_CHILD))
                out.push_back(w);
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->sequence < b->sequence; });
    return out;
}

// A snapshot like LocalChildren, but newest first, so DestroyWindow starts with the youngest owned
// window.
std::vector<std::shared_ptr<LocalWindow>> LocalOwned(uint32_t handle)
{
    std::vector<std::shared_ptr<LocalWindow>> out;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        for (auto& [h, w] : registry().windows)
            if (w->owner == handle && !(w->style & WS_CHILD))
                out.push_back(w);
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->sequence > b->sequence; });
    return out;
}

// The window and its descendants: parents before children, and children before parents.
void Subtree(const std::shared_ptr<LocalWindow>& w, std::vector<std::shared_ptr<LocalWindow>>& preorder,
             std::vector<std::shared_ptr<LocalWindow>>& postorder)
{
    // For a window W with children 1 and 2, preorder becomes W, 1, 2 and postorder 1, 2, W. Each
    // level takes WindowsLock in LocalChildren, so the caller must not hold it.
    preorder.push_back(w);
    for (auto& c : LocalChildren(w->handle))
        Subtree(c, preorder, postorder);
    postorder.push_back(w);
}

// The last step of a window: out of the tables, its timers and messages gone.
void FreeWindow(const std::shared_ptr<LocalWindow>& w, bool tellBackend)
{
    HWND hwnd = ToHwnd(w->handle);
    detail::WindowBackend* backend;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        backend = registry().backend;
        // From here FindLocal no longer answers for the handle, and the class's count falls so
        // that UnregisterClassA can succeed once it reaches zero. The caller's shared pointer
        // keeps the object alive for the steps below.
        registry().windows.erase(w->handle);
        if (w->cls)
            --w->cls->windows;
    }
    // Called outside the lock. tellBackend is false when creation failed before a form existed and
    // when a thread ends; DestroyWindow passes true.
    if (tellBackend && backend && w->hasForm)
        backend->destroyForm(hwnd);
    if (w->queue) {
        // This lock's scope closes before PurgeWindowMessages is given the queue. Timers or paints
        // left behind would later refer to a handle that no longer exists.
        std::lock_guard<std::mutex> guard(w->queue->lock);
        auto& timers = w->queue->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == w->handle; }),
                     timers.end());
        auto& paint = w->queue->paint;
        paint.erase(std::remove(paint.begin(), paint.end(), w->handle), paint.end());
    }
    if (w->queue)
        PurgeWindowMessages(*w->queue, w->handle);
    ForgetActivation(w->handle);
    ForgetCapture(w->handle);
    win32::gdi::ForgetWindow(hwnd);
    if (!(w->style & WS_CHILD) && !w->messageOnly)
        detail::DropSurface(hwnd);
    // The slot goes last: until then its handle is still taken in the table, so a new window
    // cannot be given it while the cleanup above refers to it.
    if (Table* t = Table::Current())
        t->release(w->handle);
}

// The window of a handle for a call that needs one: sets the error and returns null otherwise.
std::shared_ptr<LocalWindow> LocalOrError(HWND hwnd, bool& remote, WindowSlot* slot)
{
    // Three outcomes: a local window; null with remote set and the slot, if one was passed, filled
    // in; or null with remote false and the last error set. Callers have to test them in that
    // order.
    remote = false;
    if (auto w = FindLocal(hwnd))
        return w;
    uint32_t h = HandleValue(hwnd);
    WindowSlot tmp;
    Table* t = h ? Table::Current() : nullptr;
    if (t && t->read(h, slot ? *slot : tmp)) {
        remote = true;
        return nullptr;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// A window of this process for a call that changes it: a window of another process is refused.
std::shared_ptr<LocalWindow> ChangeableWindow(HWND hwnd)
{
    bool remote;
    auto w = LocalOrError(hwnd, remote, nullptr);
    if (!w && remote)
        SetLastError(ERROR_ACCESS_DENIED);
    return w;
}

bool ActivatingShow(int cmd)
{
    switch (cmd) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        return true;
    default:
        return false;
    }
}

void InvalidateVisibleTree(const std::shared_ptr<LocalWindow>& w)
{
    detail::InvalidateWindowPaint(ToHwnd(w->handle));
    for (auto& c : LocalChildren(w->handle))
        if (StyleOf(c) & WS_VISIBLE)
            InvalidateVisibleTree(c);
}

}  // namespace

// Called by CreateWindowExA once the handle is registered and before the window's first message,
// so a hook can change the window before its procedure runs.
std::atomic<detail::WindowCreationHook> g_creationHook{nullptr};
// The backend's thread and pointer are kept as atomics beside the registry, so the GUI-thread
// tests below need no WindowsLock. SetWindowBackend writes both; the thread id is 0 when there is
// no backend.
std::atomic<DWORD> g_guiTid{0};
std::atomic<detail::WindowBackend*> g_guiBackend{nullptr};

// A tid of 0 is refused first, as it would match the g_guiTid of a process without a backend.
void WakeGuiThread(DWORD tid)
{
    if (tid && tid == g_guiTid.load())
        if (auto* backend = g_guiBackend.load())
            backend->wake();
}

detail::WindowBackend* GuiBackendHere()
{
    DWORD tid = g_guiTid.load();
    return tid && tid == ThreadId() ? g_guiBackend.load() : nullptr;
}

std::mutex& WindowsLock()
{
    // Never destroyed, like the registry it guards, so threads still running during exit can lock
    // it. It is not recursive: it has to be released before a message is sent, since window
    // procedures come back into functions that lock it.
    static std::mutex* m = new std::mutex;
    return *m;
}

std::shared_ptr<LocalWindow> FindLocal(uint32_t handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> guard(WindowsLock());
    auto& windows = registry().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second;
}

std::shared_ptr<LocalWindow> FindLocal(HWND hwnd)
{
    return FindLocal(HandleValue(hwnd));
}

LRESULT CallWindowProcedure(const std::shared_ptr<LocalWindow>& window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        // The pointer is copied under the lock and called after its release. A procedure replaced
        // through GWLP_WNDPROC therefore takes effect with the next call, and a call already
        // running finishes in the old one.
        std::lock_guard<std::mutex> guard(WindowsLock());
        proc = window->proc;
    }
    if (!proc)
        return DefWindowProcA(ToHwnd(window->handle), msg, wParam, lParam);
    return proc(ToHwnd(window->handle), msg, wParam, lParam);
}

void DropThreadWindows(DWORD tid)
{
    // Collected first, then freed: FreeWindow takes WindowsLock and erases from the map walked
    // here.
    std::vector<std::shared_ptr<LocalWindow>> mine;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        for (auto& [h, w] : registry().windows)
            if (w->tid == tid)
                mine.push_back(w);
    }
    for (auto& w : mine)
        FreeWindow(w, false);
}

void ResetWindows()
{
    std::lock_guard<std::mutex> guard(WindowsLock());
    // Drops the entries without messages, form calls or slot releases; the backend stays set.
    // ForgetSystemClasses runs with WindowsLock held, so it must not take it.
    registry().windows.clear();
    registry().classes.clear();
    ForgetSystemClasses();
}

std::vector<std::shared_ptr<LocalWindow>> ChildrenOf(uint32_t handle)
{
    return LocalChildren(handle);
}

bool PlaceChildAfter(const std::shared_ptr<LocalWindow>& w, HWND after)
{
    uint32_t target = HandleValue(after);
    if (target == w->handle)
        return false;
    auto siblings = LocalChildren(w->parent);
    std::vector<uint64_t> numbers;
    for (auto& s : siblings)
        numbers.push_back(s->sequence);
    auto self = std::find(siblings.begin(), siblings.end(), w);
    if (self == siblings.end())
        return false;
    siblings.erase(self);
    size_t at = siblings.size();
    if (after != HWND_BOTTOM) {
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& s) { return s->handle == target; });
        if (it == siblings.end())
            return false;
        at = static_cast<size_t>(it - siblings.begin()) + 1;
    }
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), w);
    // The same numbers, handed out again in the new order.
    Table* t = Table::Current();
    // Siblings A, B, C with 10, 20, 30 and A placed after B: the list becomes B, A, C, so B takes
    // 10, A takes 20, and C keeps 30 and is skipped. Window and slot both change, because
    // LocalChildren sorts by the first and FindWindowExA by the second.
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i]->sequence == numbers[i])
            continue;
        {
            std::lock_guard<std::mutex> guard(WindowsLock());
            siblings[i]->sequence = numbers[i];
        }
        if (t)
            t->update(siblings[i]->handle, [&](WindowSlot& s) {
                s.sequence = numbers[i];
                return true;
            });
    }
    return true;
}

std::vector<std::shared_ptr<LocalWindow>> LocalTopLevels()
{
    std::vector<std::shared_ptr<LocalWindow>> out;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        for (auto& [h, w] : registry().windows)
            if (!(w->style & WS_CHILD) && !w->messageOnly && !w->destroying)
                out.push_back(w);
    }
    // Topmost windows come before the others, and newer before older within each group: numbers 3
    // (topmost), 7 and 9 come out as 3, 9, 7.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) {
        if (a->topMost != b->topMost)
            return a->topMost;
        return a->sequence > b->sequence;
    });
    return out;
}

detail::WindowBackend* FormBackend(const std::shared_ptr<LocalWindow>& w)
{
    if (!w || !w->hasForm)
        return nullptr;
    std::lock_guard<std::mutex> guard(WindowsLock());
    return registry().backend;
}

bool IsTopLevelSlot(const WindowSlot& s)
{
    return s.handle && s.ownerPid > 0 && !(s.style & WS_CHILD) && !(s.flags & kSlotMessageOnly);
}

}  // namespace win32::user

using namespace win32::user;
namespace detail = win32::detail;

namespace win32::detail {

void SetWindowCreationHook(WindowCreationHook hook)
{
    g_creationHook.store(hook);
}

void SetWindowBackend(WindowBackend* backend)
{
    // guiThreadId() is called with WindowsLock held, so a backend must not take that lock there.
    // Null detaches the backend, but windows keep their hasForm flag; callers have to test the
    // backend pointer as well.
    std::lock_guard<std::mutex> guard(WindowsLock());
    registry().backend = backend;
    g_guiTid.store(backend ? backend->guiThreadId() : 0);
    g_guiBackend.store(backend);
}

WindowBackend* GetWindowBackend()
{
    std::lock_guard<std::mutex> guard(WindowsLock());
    return registry().backend;
}

bool WindowHasForm(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    return w && w->hasForm;
}

bool GetWindowRectState(HWND hwnd, RECT& rect)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return false;
    std::lock_guard<std::mutex> guard(WindowsLock());
    rect = w->rect;
    return true;
}

bool SetWindowRectState(HWND hwnd, const RECT& rect)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return false;
    WindowBackend* backend;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        w->rect = rect;
        backend = registry().backend;
    }
    if (backend && w->hasForm)
        backend->moveForm(hwnd, rect);
    return true;
}

// A child has no menu: its hMenu argument at creation was a control id, kept in `id`. Reading
// gives null for it, and SetWindowMenuState refuses it.
HMENU GetWindowMenuState(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::mutex> guard(WindowsLock());
    return (w->style & WS_CHILD) ? nullptr : w->menu;
}

bool SetWindowMenuState(HWND hwnd, HMENU menu)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return false;
    std::lock_guard<std::mutex> guard(WindowsLock());
    if (w->style & WS_CHILD)
        return false;
    w->menu = menu;
    return true;
}

// In the copy, lpszClassName and a string lpszMenuName still point into the WindowClass, so they
// hold only while the window or the registry keeps that class alive.
bool GetWindowClassState(HWND hwnd, WNDCLASSEXA& cls)
{
    auto w = FindLocal(hwnd);
    if (!w || !w->cls)
        return false;
    std::lock_guard<std::mutex> guard(WindowsLock());
    cls = w->cls->info;
    return true;
}

}  // namespace win32::detail

// ---- classes ----

WIN32_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    // IS_INTRESOURCE is tested before the name is read, as an atom value is no address. A name may
    // have at most kClassNameMax - 1 bytes, the number CreateWindowExA copies into the slot.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
        !*wc->lpszClassName || std::strlen(wc->lpszClassName) >= kClassNameMax || wc->cbWndExtra < 0 ||
        wc->cbWndExtra > kWindowExtraMax) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Table* table = Table::Current();
    if (!table) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::string key = Lower(wc->lpszClassName);
    // Held from the duplicate check to the insertion, so two threads cannot both register one
    // name.
    std::lock_guard<std::mutex> guard(WindowsLock());
    auto& classes = registry().classes;
    if (classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->atom = static_cast<ATOM>(table->atom(cls->name));
    // The copy still has the caller's pointers, which may die after the call. Both names are
    // pointed at strings held by the class instead; a menu given as a resource number stays as it
    // is.
    cls->info = *wc;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        cls->menuName = wc->lpszMenuName;
        cls->info.lpszMenuName = cls->menuName.c_str();
    }
    cls->info.lpszClassName = cls->name.c_str();
    classes[key] = cls;
    return cls->atom;
}

WIN32_API ATOM WINAPI RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExA(&ex);
}

// The instance is ignored: classes are kept by name alone. `windows` counts from CreateWindowExA
// to FreeWindow, so a class stays registered until its last window is freed.
WIN32_API BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE)
{
    if (!lpClassName) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WindowsLock());
    auto cls = FindClassLocked(lpClassName);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    registry().classes.erase(Lower(cls->name.c_str()));
    return TRUE;
}

WIN32_API int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount)
{
    if (!lpClassName || nMaxCount <= 0)
        return 0;
    std::string name;
    bool remote;
    WindowSlot slot;
    if (auto w = LocalOrError(hWnd, remote, &slot))
        name = w->cls ? w->cls->name : std::string();
    else if (remote)
        name = slot.className;
    else {
        lpClassName[0] = 0;
        return 0;
    }
    // nMaxCount includes the terminator: "Button" with a count of 4 gives "But" and returns 3.
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(lpClassName, name.data(), n);
    lpClassName[n] = 0;
    return static_cast<int>(n);
}

// ---- creation and destruction ----

WIN32_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                                      int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                      HINSTANCE hInstance, LPVOID lpParam)
{
    // Common control classes are registered on demand by name, so this has to come before the
    // class lookup; the system classes follow for the same reason.
    EnsureCommonControlClass(lpClassName);
    Table* table = Table::Current();
    if (!table) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    EnsureSystemClasses();
    std::shared_ptr<WindowClass> cls;
    detail::WindowBackend* backend;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        cls = lpClassName ? FindClassLocked(lpClassName) : nullptr;
        backend = registry().backend;
    }
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }

    bool messageOnly = hWndParent == HWND_MESSAGE;
    uint32_t parent = 0, owner = 0;
    if (hWndParent && !messageOnly) {
        WindowSlot ps;
        uint32_t ph = HandleValue(hWndParent);
        if (!table->read(ph, ps)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (dwStyle & WS_CHILD) {
            parent = ph;
            // A child inherits message-only from its parent; it then gets no form, no WM_SIZE and
            // no WM_MOVE during creation.
            messageOnly = (ps.flags & kSlotMessageOnly) != 0;
        } else {
            // The owner of a top-level window is always a top-level window.
            while (ps.style & WS_CHILD && ps.parent && table->read(ps.parent, ps))
                ;
            // Given a button inside a form as owner, the climb has read the form's slot into ps,
            // so the form becomes the owner.
            owner = ps.handle;
        }
    } else if ((dwStyle & WS_CHILD) && !messageOnly) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (!(dwStyle & (WS_CHILD | WS_POPUP)))
        dwStyle |= WS_CLIPSIBLINGS | WS_CAPTION;  // an overlapped window always has a caption

    auto queue = CurrentQueue();
    EnsureReceiver();

    auto w = std::make_shared<LocalWindow>();
    w->tid = queue->tid;
    w->queue = queue;
    w->cls = cls;
    w->proc = cls->info.lpfnWndProc;
    w->instance = hInstance;
    w->extra.assign(static_cast<size_t>(std::max(0, cls->info.cbWndExtra)), 0);
    // WS_VISIBLE is held back for the final ShowWindow, which would otherwise see no change from
    // hidden to shown and skip WM_SHOWWINDOW. The CREATESTRUCT still carries the bit.
    w->style = dwStyle & ~WS_VISIBLE;
    w->exStyle = dwExStyle;
    w->parent = parent;
    w->owner = owner;
    w->messageOnly = messageOnly;
    if (dwStyle & WS_CHILD)
        w->id = static_cast<int>(reinterpret_cast<intptr_t>(hMenu));
    else
        w->menu = hMenu;
    // CW_USEDEFAULT: an overlapped window gets the next place of the cascade and a default size;
    // any other window 0.
    bool overlapped = !(dwStyle & (WS_CHILD | WS_POPUP)) && !messageOnly;
    static std::atomic<int> cascade{0};
    // The cascade advances only if an overlapped window leaves its position or size open. A
    // default X makes Y irrelevant, and a default width does the same to the height: with X =
    // CW_USEDEFAULT and Y = 50 an overlapped window gets place.top, not 50.
    RECT place = DefaultWindowRect(overlapped && (X == CW_USEDEFAULT || nWidth == CW_USEDEFAULT) ? cascade++ : 0);
    int x = X == CW_USEDEFAULT ? (overlapped ? int(place.left) : 0) : X;
    int y = X == CW_USEDEFAULT ? (overlapped ? int(place.top) : 0) : Y;
    int cx = nWidth == CW_USEDEFAULT ? (overlapped ? int(place.right - place.left) : 0) : nWidth;
    int cy = nWidth == CW_USEDEFAULT ? (overlapped ? int(place.bottom - place.top) : 0) : nHeight;
    w->rect = RECT{x, y, x + cx, y + cy};
    w->normalRect = w->rect;
    w->topMost = (dwExStyle & WS_EX_TOPMOST) != 0;

    // The callback fills the slot from the window. The sequence number goes the other way, from
    // slot to window, so both copies agree on the z-order.
    uint32_t handle = table->allocate([&](WindowSlot& s) {
        s.ownerTid = w->tid;
        s.parent = parent;
        s.owner = owner;
        s.style = w->style;
        s.exStyle = dwExStyle;
        s.flags = messageOnly ? uint32_t(kSlotMessageOnly) : 0u;
        s.id = w->id;
        s.classAtom = cls->atom;
        std::strncpy(s.className, cls->name.c_str(), kClassNameMax - 1);
        w->sequence = s.sequence;
    });
    if (!handle) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    w->handle = handle;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        // Registered before the hook and the first message: both are given only the handle, and
        // DefWindowProcA needs FindLocal to resolve it.
        registry().windows[handle] = w;
        ++cls->windows;
    }
    HWND hwnd = ToHwnd(handle);
    if (auto hook = g_creationHook.load())
        hook(hwnd);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cy = cy;
    cs.cx = cx;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;

    // The size limits come first: the window procedure may clamp the size it is made with.
    if (!messageOnly && !(dwStyle & WS_CHILD)) {
        // The upper bound is raised to at least the minimum because std::clamp needs low <= high:
        // with a minimum of 120 and a maximum of 80, a width of 50 becomes 120. The CREATESTRUCT
        // is corrected too, so WM_NCCREATE sees the final size.
        MINMAXINFO mm = AskMinMax(hwnd);
        int ncx = std::clamp<int>(cx, mm.ptMinTrackSize.x, std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
        int ncy = std::clamp<int>(cy, mm.ptMinTrackSize.y, std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
        if (ncx != cx || ncy != cy) {
            cx = cs.cx = ncx;
            cy = cs.cy = ncy;
            std::lock_guard<std::mutex> guard(WindowsLock());
            w->rect = w->normalRect = RECT{x, y, x + cx, y + cy};
        }
    }
    if (backend && backend->guiThreadId() && backend->guiThreadId() != queue->tid)
        backend = nullptr;  // forms live on the GUI thread; other threads' windows stay formless

    // WM_NCCREATE goes straight to the procedure rather than through SendMessageA. The null entry
    // marks a direct call of this thread while it runs and must come off before the result is
    // acted on.
    queue->receiving.push_back(nullptr);
    LRESULT nc = CallWindowProcedure(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
    queue->receiving.pop_back();
    // Zero refuses the window. No form exists yet, so FreeWindow is told to leave the backend
    // alone. WM_NCDESTROY lets the procedure release what it set up; WM_DESTROY is not sent.
    if (!nc) {
        SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
        FreeWindow(w, false);
        return nullptr;
    }
    if (backend && !messageOnly) {
        if (!backend->createForm(hwnd, cs)) {
            SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
            FreeWindow(w, false);
            return nullptr;
        }
        w->hasForm = true;
    }
    // Starts as the window rectangle; the answer to WM_NCCALCSIZE overwrites it with the client
    // area, from which the surface, WM_SIZE and WM_MOVE take their numbers.
    RECT client = w->rect;
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (!messageOnly && !(dwStyle & WS_CHILD))
        detail::ResizeSurface(hwnd, client.right - client.left, client.bottom - client.top);
    // Unlike a refused WM_NCCREATE, -1 here runs the full DestroyWindow, with WM_DESTROY, the
    // children and the form.
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A handler may have destroyed the window, so IsWindow is asked again before the size
    // messages, the menu and the showing. The shared pointer keeps w usable meanwhile.
    if (IsWindow(hwnd) && !messageOnly) {
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(std::max<LONG>(0, client.right - client.left), std::max<LONG>(0, client.bottom - client.top)));
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    }
    // A menu given at creation is drawn in the form's strip now, as SetMenu would draw it.
    if (IsWindow(hwnd) && w->hasForm && !(dwStyle & WS_CHILD) && hMenu)
        MenuBarChanged(hwnd);
    if ((dwStyle & WS_VISIBLE) && IsWindow(hwnd))
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

WIN32_API BOOL WINAPI DestroyWindow(HWND hWnd)
{
    auto w = ChangeableWindow(hWnd);
    if (!w)
        return FALSE;
    // Only the creating thread may destroy a window. One of another process was already refused by
    // ChangeableWindow with the same error.
    if (w->tid != ThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        // A procedure that calls DestroyWindow again from its WM_DESTROY ends here, as does a call
        // for a child while its parent goes: the outer call finishes the work.
        if (w->destroying)
            return TRUE;
    }
    // Owned windows go before their owner.
    for (auto& o : LocalOwned(w->handle))
        if (o->tid == w->tid)
            DestroyWindow(ToHwnd(o->handle));

    // Both orders are taken once, before the messages below, and their shared pointers keep the
    // window objects alive through the last FreeWindow.
    std::vector<std::shared_ptr<LocalWindow>> tree, bottomUp;
    Subtree(w, tree, bottomUp);
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        // The mark covers the whole tree before WM_DESTROY goes out, so no descendant can start a
        // destruction of its own from a handler.
        for (auto& t : tree)
            t->destroying = true;
    }
    if (StyleOf(w) & WS_VISIBLE) {
        UpdateStyle(w, StyleOf(w) & ~WS_VISIBLE);
        if (w->hasForm)
            if (auto* backend = detail::GetWindowBackend())
                backend->showForm(hWnd, false, SW_HIDE);
    }
    // WM_DESTROY from the window down to its children, WM_NCDESTROY from the children up.
    for (auto& t : tree)
        SendMessageA(ToHwnd(t->handle), WM_DESTROY, 0, 0);
    for (auto& t : bottomUp)
        SendMessageA(ToHwnd(t->handle), WM_NCDESTROY, 0, 0);
    // Read after the messages, so a menu that a handler replaced or removed is taken as it stands
    // now, and before FreeWindow, as the menu itself goes last.
    HMENU menu = nullptr;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        if (!(w->style & WS_CHILD))
            menu = w->menu;
    }
    for (auto& t : bottomUp)
        FreeWindow(t, true);
    // A window's menu goes with it.
    ForgetMenuBar(hWnd);
    // IsMenu covers a menu the program has already destroyed in a handler.
    if (menu && IsMenu(menu))
        DestroyMenu(menu);
    return TRUE;
}

// ---- queries ----

WIN32_API BOOL WINAPI IsWindow(HWND hWnd)
{
    if (FindLocal(hWnd))
        return TRUE;
    uint32_t h = HandleValue(hWnd);
    Table* t = h ? Table::Current() : nullptr;
    WindowSlot s;
    return t && t->read(h, s) ? TRUE : FALSE;
}

WIN32_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    bool remote;
    WindowSlot slot;
    if (auto w = LocalOrError(hWnd, remote, &slot)) {
        if (lpdwProcessId)
            *lpdwProcessId = ProcessId();
        return w->tid;
    }
    if (!remote)
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = static_cast<DWORD>(slot.ownerPid);
    return slot.ownerTid;
}

WIN32_API UINT WINAPI GetWindowModuleFileNameA(HWND hwnd, LPSTR pszFileName, UINT cchFileNameMax)
{
    bool remote;
    WindowSlot slot;
    std::string path;
    if (LocalOrError(hwnd, remote, &slot))
        path = detail::ModuleWindowsPath(nullptr);
    else if (remote)
        path = detail::ProgramWindowsPath(static_cast<uint32_t>(slot.ownerPid), slot.ownerStart);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!pszFileName || cchFileNameMax == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A short buffer gets as much as fits and its terminator.
    const UINT n = static_cast<UINT>(std::min<size_t>(path.size(), cchFileNameMax - 1));
    std::memcpy(pszFileName, path.data(), n);
    pszFileName[n] = '\0';
    // A path of 10 bytes in a buffer of 5 gives 4 bytes and the terminator, returns 4 and sets
    // this error.
    if (n < path.size())
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return n;
}

WIN32_API HWND WINAPI GetDesktopWindow(void)
{
    Table::Current();
    return ToHwnd(MakeHandle(kDesktopIndex, 1));
}

WIN32_API HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow)
{
    Table* table = Table::Current();
    if (!table)
        return nullptr;
    bool messageOnly = hWndParent == HWND_MESSAGE;
    uint32_t parent = messageOnly ? 0 : HandleValue(hWndParent);
    if (parent == MakeHandle(kDesktopIndex, 1))
        parent = 0;
    if (parent && !IsWindow(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    ATOM atom = lpszClass && IS_INTRESOURCE(lpszClass) ? static_cast<ATOM>(reinterpret_cast<uintptr_t>(lpszClass)) : 0;
    struct Hit {
        uint64_t sequence;
        uint32_t handle;
    };
    std::vector<Hit> hits;
    table->forEach([&](const WindowSlot& s) {
        if (s.ownerPid <= 0)
            return;
        // With a parent only its direct children match, not deeper descendants. Without one,
        // message-only windows are found only when HWND_MESSAGE was asked for.
        if (parent) {
            if (!(s.style & WS_CHILD) || s.parent != parent)
                return;
        } else {
            if (s.style & WS_CHILD)
                return;
            if (((s.flags & kSlotMessageOnly) != 0) != messageOnly)
                return;
        }
        // A null class or title matches everything. An atom is compared by number, a string
        // without regard to ASCII case.
        if (lpszClass && (atom ? s.classAtom != atom : strcasecmp(s.className, lpszClass) != 0))
            return;
        if (lpszWindow && strcasecmp(s.text, lpszWindow) != 0)
            return;
        hits.push_back({s.sequence, s.handle});
    });
    // Top-level windows: the newest lies on top. Children: creation order.
    std::sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
        return parent ? a.sequence < b.sequence : a.sequence > b.sequence;
    });
    uint32_t after = HandleValue(hWndChildAfter);
    auto it = hits.begin();
    if (after) {
        it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.handle == after; });
        if (it != hits.end())
            ++it;
    }
    if (it == hits.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return ToHwnd(it->handle);
}

WIN32_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    return FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName);
}

WIN32_API HWND WINAPI GetParent(HWND hWnd)
{
    bool remote;
    WindowSlot slot;
    DWORD style;
    uint32_t parent, owner;
    if (auto w = LocalOrError(hWnd, remote, &slot)) {
        std::lock_guard<std::mutex> guard(WindowsLock());
        style = w->style;
        parent = w->parent;
        owner = w->owner;
    } else if (remote) {
        style = slot.style;
        parent = slot.parent;
        owner = slot.owner;
    } else {
        return nullptr;
    }
    // WS_CHILD is tested first and gives the parent, WS_POPUP gives the owner; an overlapped
    // window gives null even when it has an owner.
    if (style & WS_CHILD)
        return ToHwnd(parent);
    if (style & WS_POPUP)
        return ToHwnd(owner);
    return nullptr;
}

// A child moves to another parent of this process: it keeps its rectangle, now in the new
// parent's client coordinates, and goes to the top of the new parent's children. Both parents
// and the child itself are painted again; a widget laid over the child (or over one of its
// descendants) follows it into the new parent's form.
WIN32_API HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent)
{
    auto w = ChangeableWindow(hWndChild);
    if (!w)
        return nullptr;
    auto np = hWndNewParent ? FindLocal(hWndNewParent) : nullptr;
    // np is null both for a missing argument and for a handle that is not of this process; the
    // error tells them apart. A message-only child can move only between message-only parents, a
    // normal one only between normal ones.
    if (!np || !(StyleOf(w) & WS_CHILD) || np->messageOnly != w->messageOnly) {
        SetLastError(hWndNewParent && !np ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Never under itself or one of its own descendants.
    for (auto a = np; a; a = (StyleOf(a) & WS_CHILD) ? FindLocal(a->parent) : nullptr)
        if (a == w) {
            // Found by climbing from the new parent: if A contains B, moving A under B meets A on
            // the way up. Linking them anyway would close a ring that Subtree could never leave.
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    uint32_t old;
    uint64_t sequence;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        old = w->parent;
        w->parent = np->handle;
    }
    if (old == np->handle)
        return ToHwnd(old);
    if (Table* t = Table::Current()) {
        // Newest of the new siblings: a sequence number after theirs.
        t->locked([&](TableHeader& h, WindowSlot*) { sequence = h.nextSequence++; });
        t->update(w->handle, [&](WindowSlot& s) {
            s.parent = np->handle;
            s.sequence = sequence;
            return true;
        });
        std::lock_guard<std::mutex> guard(WindowsLock());
        w->sequence = sequence;
    }
    if (detail::WindowBackend* backend = FormBackend(w)) {
        std::vector<std::shared_ptr<LocalWindow>> pre, post;
        Subtree(w, pre, post);
        for (auto& d : pre) {
            RECT r{};
            {
                std::lock_guard<std::mutex> guard(WindowsLock());
                r = d->rect;
            }
            // The numbers are unchanged, being relative to the parent. The call is still needed
            // for each descendant because what they are relative to has moved.
            backend->moveForm(ToHwnd(d->handle), r);
        }
    }
    // IsWindowVisible climbs the table's parent links, which already name the new parent, so a
    // child moved into a hidden window causes no painting here.
    if (IsWindowVisible(hWndChild)) {
        detail::InvalidateWindowPaint(ToHwnd(old));
        for (auto& c : ChildrenOf(old))
            if (IsWindowVisible(ToHwnd(c->handle)))
                detail::InvalidateWindowPaint(ToHwnd(c->handle));
        std::vector<std::shared_ptr<LocalWindow>> pre, post;
        Subtree(w, pre, post);
        for (auto& d : pre)
            if (IsWindowVisible(ToHwnd(d->handle)))
                detail::InvalidateWindowPaint(ToHwnd(d->handle));
    }
    return ToHwnd(old);
}

WIN32_API int WINAPI GetDlgCtrlID(HWND hWnd)
{
    bool remote;
    WindowSlot slot;
    if (auto w = LocalOrError(hWnd, remote, &slot)) {
        std::lock_guard<std::mutex> guard(WindowsLock());
        return w->id;
    }
    return remote ? slot.id : 0;
}

// ---- texts ----

WIN32_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0)
        return 0;
    lpString[0] = 0;
    bool remote;
    WindowSlot slot;
    // A local window is asked by message, so a procedure that handles WM_GETTEXT itself decides
    // the answer.
    if (LocalOrError(hWnd, remote, &slot))
        return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, nMaxCount, reinterpret_cast<LPARAM>(lpString)));
    if (!remote)
        return 0;
    // A window of another process: its text as the table keeps it, without a message.
    size_t n = std::min<size_t>(std::strlen(slot.text), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(lpString, slot.text, n);
    lpString[n] = 0;
    return static_cast<int>(n);
}

WIN32_API int WINAPI GetWindowTextLengthA(HWND hWnd)
{
    bool remote;
    WindowSlot slot;
    if (LocalOrError(hWnd, remote, &slot))
        return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
    // For another process this is the length of the table's copy, which may have been cut, and so
    // agrees with what GetWindowTextA can return.
    return remote ? static_cast<int>(std::strlen(slot.text)) : 0;
}

WIN32_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString)
{
    if (!ChangeableWindow(hWnd))
        return FALSE;
    return static_cast<BOOL>(SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)));
}

// ---- window longs ----

// The window extra bytes at a non-negative index: size bytes of the value, little-endian as on
// Windows. False (ERROR_INVALID_INDEX) outside the class's cbWndExtra.
static bool ExtraBytes(HWND hWnd, int nIndex, size_t size, LONG_PTR* get, const LONG_PTR* set, LONG_PTR* old)
{
    auto w = set ? ChangeableWindow(hWnd) : FindLocal(hWnd);
    if (!w) {
        if (!set)
            SetLastError(IsWindow(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    std::lock_guard<std::mutex> guard(WindowsLock());
    // The whole value has to fit. With 8 extra bytes, a LONG at index 4 is allowed (4 + 4 = 8) and
    // a LONG_PTR there is refused (4 + 8 = 12). The sign is tested before the cast to size_t.
    if (nIndex < 0 || static_cast<size_t>(nIndex) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    BYTE* at = w->extra.data() + nIndex;
    int64_t value = 0;
    std::memcpy(&value, at, size);
    // Only the low four bytes were filled, so the sign has to be spread: FF FF FF FF is read as
    // 4294967295 and becomes -1.
    if (size == 4)
        value = static_cast<int32_t>(value);
    if (get)
        *get = static_cast<LONG_PTR>(value);
    if (set) {
        if (old)
            *old = static_cast<LONG_PTR>(value);
        int64_t v = *set;
        // memcpy, because an index need not be aligned; with size 4 the low half is stored and the
        // neighbouring bytes stay.
        std::memcpy(at, &v, size);
    }
    return true;
}

WIN32_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex)
{
    // Non-negative indexes address the window's extra bytes; the negative GWL_ and GWLP_ values
    // select fields.
    if (nIndex >= 0) {
        LONG_PTR v = 0;
        return ExtraBytes(hWnd, nIndex, sizeof(LONG_PTR), &v, nullptr, nullptr) ? v : 0;
    }
    bool remote;
    WindowSlot slot;
    if (auto w = LocalOrError(hWnd, remote, &slot)) {
        std::lock_guard<std::mutex> guard(WindowsLock());
        switch (nIndex) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT: return (w->style & WS_CHILD) ? w->parent : w->owner;
        case GWLP_ID: return w->id;
        // Going through LONG spreads the high bit: a style of 0x80000000 comes back as
        // 0xFFFFFFFF80000000. Test bits rather than compare the whole value with a DWORD.
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
        case GWLP_USERDATA: return w->userData;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (!remote)
        return 0;
    switch (nIndex) {
    case GWLP_HWNDPARENT: return (slot.style & WS_CHILD) ? slot.parent : slot.owner;
    case GWLP_ID: return slot.id;
    case GWL_STYLE: return static_cast<LONG>(slot.style);
    case GWL_EXSTYLE: return static_cast<LONG>(slot.exStyle);
    case GWLP_USERDATA: return slot.userData;
    case GWLP_WNDPROC:
    case GWLP_HINSTANCE:
        SetLastError(ERROR_ACCESS_DENIED);  // addresses of another process mean nothing here
        return 0;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

WIN32_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    if (nIndex >= 0) {
        LONG_PTR old = 0;
        return ExtraBytes(hWnd, nIndex, sizeof(LONG_PTR), nullptr, &dwNewLong, &old) ? old : 0;
    }
    auto w = ChangeableWindow(hWnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    DWORD style = 0;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        switch (nIndex) {
        // Procedure and instance return from inside the switch, since they are not copied to the
        // table as the other fields are below.
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
            return old;
        case GWLP_HWNDPARENT:
            // The parent of a child changes through SetParent, which also moves it in the sibling
            // order; here only an owner can be set.
            if (w->style & WS_CHILD) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            old = w->owner;
            w->owner = HandleValue(reinterpret_cast<HWND>(dwNewLong));
            break;
        case GWLP_ID:
            old = w->id;
            w->id = static_cast<int>(dwNewLong);
            break;
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            w->style = static_cast<DWORD>(dwNewLong);
            style = w->style;
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(dwNewLong);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = dwNewLong;
            break;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    }
    // Repeats the change in the slot, where IsWindowVisible, FindWindowExA and other processes
    // look. WindowsLock has been released by then.
    if (Table* t = Table::Current()) {
        t->update(w->handle, [&](WindowSlot& s) {
            switch (nIndex) {
            case GWLP_HWNDPARENT: s.owner = HandleValue(reinterpret_cast<HWND>(dwNewLong)); break;
            case GWLP_ID: s.id = static_cast<int>(dwNewLong); break;
            case GWL_STYLE: s.style = style; break;
            case GWL_EXSTYLE: s.exStyle = static_cast<DWORD>(dwNewLong); break;
            case GWLP_USERDATA: s.userData = dwNewLong; break;
            }
            return true;
        });
    }
    return old;
}

static bool PointerIndex(int nIndex)
{
    return nIndex == GWL_WNDPROC || nIndex == GWL_HINSTANCE || nIndex == GWL_HWNDPARENT;
}

WIN32_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex)
{
    // A 32-bit value cannot hold an address of this 64-bit layer: those go through the Ptr forms.
    if (PointerIndex(nIndex)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (nIndex >= 0) {
        LONG_PTR v = 0;
        // Four bytes per value, so a program can pack LONGs at 0, 4, 8 and so on; the Ptr form
        // would read two of them as one.
        return ExtraBytes(hWnd, nIndex, sizeof(LONG), &v, nullptr, nullptr) ? static_cast<LONG>(v) : 0;
    }
    return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
}

WIN32_API LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong)
{
    if (PointerIndex(nIndex)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (nIndex >= 0) {
        LONG_PTR v = dwNewLong, old = 0;
        return ExtraBytes(hWnd, nIndex, sizeof(LONG), nullptr, &v, &old) ? static_cast<LONG>(old) : 0;
    }
    return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, dwNewLong));
}

// ---- procedures ----

WIN32_API LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!lpPrevWndFunc)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

WIN32_API LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto w = FindLocal(hWnd);
    if (!w)
        return 0;
    // Messages answered in this switch never reach the backend's default processing. The rest are
    // offered to the backend if the window has a form, then to DefaultScreenProcessing, and last
    // to the painting defaults.
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The creation title is stored here, so a procedure that answers WM_NCCREATE without
        // passing it on leaves the text empty. TRUE lets CreateWindowExA go on.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            SetLocalText(w, cs->lpszName);
        return TRUE;
    }
    case WM_SETTEXT: {
        const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        SetLocalText(w, text);
        if (w->hasForm)
            if (auto* backend = detail::GetWindowBackend())
                backend->setFormText(hWnd, text);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (!wParam || !lParam)
            return 0;
        auto* out = reinterpret_cast<char*>(lParam);
        std::lock_guard<std::mutex> guard(WindowsLock());
        // wParam counts the terminator; zero was refused above, so the subtraction cannot wrap.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::memcpy(out, w->text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> guard(WindowsLock());
        return static_cast<LRESULT>(w->text.size());
    }
    // Closing means destroying by default; a procedure that wants to keep the window must not pass
    // WM_CLOSE on.
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_NCACTIVATE:
        return TRUE;
    default:
        break;
    }
    if (w->hasForm) {
        if (auto* backend = detail::GetWindowBackend()) {
            if (Msg == WM_PAINT) {
                backend->paintForm(hWnd);
                return 0;
            }
            LRESULT result = 0;
            // True means handled, and the result is final even if it is 0.
            if (backend->defaultProcessing(hWnd, Msg, wParam, lParam, result))
                return result;
        }
    }
    {
        LRESULT result = 0;
        if (DefaultScreenProcessing(w, Msg, wParam, lParam, result))
            return result;
    }
    if (Msg == WM_PAINT)
        win32::gdi::DefaultPaint(hWnd);
    if (Msg == WM_ERASEBKGND)
        return win32::gdi::DefaultEraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    return 0;
}

// ---- visibility and enabling ----

WIN32_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    auto w = ChangeableWindow(hWnd);
    if (!w)
        return FALSE;
    DWORD style = StyleOf(w);
    bool was = (style & WS_VISIBLE) != 0;
    bool now = nCmdShow != SW_HIDE;
    if (was != now) {
        // Sent while the old bit is still in place. The handler may destroy the window, hence the
        // test after it, or change other style bits, hence the fresh StyleOf below instead of the
        // earlier `style`.
        SendMessageA(hWnd, WM_SHOWWINDOW, now, 0);
        if (!IsWindow(hWnd))
            return was;
        UpdateStyle(w, now ? (StyleOf(w) | WS_VISIBLE) : (StyleOf(w) & ~WS_VISIBLE));
    }
    // Told even if visibility did not change, since nCmdShow may minimise, maximise or restore a
    // window already shown.
    if (w->hasForm)
        if (auto* backend = detail::GetWindowBackend())
            backend->showForm(hWnd, now, nCmdShow);
    bool topLevel = !(style & WS_CHILD) && !w->messageOnly;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        // Commands that match neither branch, such as SW_HIDE and SW_SHOW, keep showState, so a
        // maximised window that is hidden and shown again is still recorded as maximised.
        if (nCmdShow == SW_SHOWMAXIMIZED || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE ||
            nCmdShow == SW_SHOWMINNOACTIVE || nCmdShow == SW_FORCEMINIMIZE)
            w->showState = nCmdShow == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED;
        else if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL)
            w->showState = SW_SHOWNORMAL;
    }
    // `was` and `now` concern the window's own bit; IsWindowVisible adds the ancestors, so a child
    // shown inside a hidden parent is not invalidated yet.
    if (now && !was && IsWindowVisible(hWnd))
        InvalidateVisibleTree(w);
    bool noActivate = (w->exStyle & WS_EX_NOACTIVATE) != 0;
    if (topLevel && now && ActivatingShow(nCmdShow) && !noActivate)
        ActivateLocal(w->handle, false);
    if (topLevel && !now && was && GetActiveWindow() == hWnd) {
        // Activation passes to the owner, else to the next visible top-level window.
        uint32_t next = 0;
        if (w->owner && IsWindowVisible(ToHwnd(w->owner)) && FindLocal(w->owner))
            next = w->owner;
        // LocalTopLevels lists the front window first, and !next keeps the first visible match. If
        // nothing qualifies, next stays 0.
        for (auto& t : LocalTopLevels())
            if (!next && t != w && (StyleOf(t) & WS_VISIBLE))
                next = t->handle;
        ActivateLocal(next, false);
    }
    return was;
}

WIN32_API BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    Table* t = Table::Current();
    WindowSlot s;
    uint32_t h = HandleValue(hWnd);
    // Each window on the way up must have WS_VISIBLE, as far as the first one that is not a child.
    // A chain that breaks off or runs past 256 steps counts as hidden; the limit also ends the
    // loop should the links form a ring.
    for (int depth = 0; h && t && depth < 256; ++depth) {
        if (!t->read(h, s, depth == 0) || !(s.style & WS_VISIBLE))
            return FALSE;
        if (!(s.style & WS_CHILD))
            return TRUE;
        h = s.parent;
    }
    return FALSE;
}

WIN32_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable)
{
    auto w = ChangeableWindow(hWnd);
    if (!w)
        return FALSE;
    DWORD style = StyleOf(w);
    bool wasDisabled = (style & WS_DISABLED) != 0;
    // Compares with the wanted state: for a disabled window, bEnable FALSE gives true == true and
    // returns, while bEnable TRUE gives true == false and goes on. A repeated call thus sends no
    // second WM_ENABLE.
    if (wasDisabled == !bEnable)
        return wasDisabled;
    UpdateStyle(w, bEnable ? (style & ~WS_DISABLED) : (style | WS_DISABLED));
    // A disabled window must not keep the keyboard focus. The style is already changed, so
    // handlers run by SetFocus see the window as disabled.
    if (!bEnable && GetFocus() == hWnd)
        SetFocus(nullptr);
    SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    if (w->hasForm)
        if (auto* backend = detail::GetWindowBackend())
            backend->enableForm(hWnd, bEnable != FALSE);
    // The former state, not success: TRUE means the window was disabled before.
    return wasDisabled;
}

WIN32_API BOOL WINAPI IsWindowEnabled(HWND hWnd)
{
    bool remote;
    WindowSlot slot;
    // Only the window's own bit counts; a child of a disabled parent still reports enabled. An
    // invalid handle gives FALSE.
    if (auto w = LocalOrError(hWnd, remote, &slot))
        return (StyleOf(w) & WS_DISABLED) ? FALSE : TRUE;
    return remote && !(slot.style & WS_DISABLED);
}
