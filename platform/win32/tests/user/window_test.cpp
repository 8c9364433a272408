// Window classes and windows: creation and destruction messages, handles, texts, styles, window
// longs, parents, finding windows, visibility, the backend hooks and the window layers.
#include "usertest.h"

#include <win32x/windows.h>

#include <cstring>

using namespace usertest;

namespace {

// Runs each test on a fresh machine root with the recording class that the fixture registers.
// MakeWindow hands the address of a Recorder to the window as its creation parameter; the
// procedure keeps it in the user data from WM_NCCREATE on, logs each message there and lets the
// test's handler answer before the default procedure does. The tests then compare logs, return
// values and last errors. The backend and layer tests install their own hooks instead, and take
// them out again before they end. Procedures and layer starters are plain function pointers, so
// what they share with a test lives in the globals g_previous and g_layerCall.
class Windows : public UserTest {};

TEST_F(Windows, CreationSendsNcCreateThenCreateWithTheCreationValues)
{
    Recorder r;
    CREATESTRUCTA seen{};
    std::string seenName, seenClass;
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (msg == WM_CREATE) {
            // The structure and its strings belong to the creation call, so they are copied while
            // the message is handled; the string pointers left in the copy are not followed later.
            seen = *reinterpret_cast<CREATESTRUCTA*>(l);
            seenName = seen.lpszName;
            seenClass = seen.lpszClass;
        }
        // No answer sends the message on to DefWindowProcA. WM_NCCREATE depends on this, because
        // creation goes on when the default procedure returns TRUE for it.
        return std::nullopt;
    };
    HWND w = MakeWindow(r, "Main frame");
    ASSERT_NE(w, nullptr);
    // The procedure sees its user data from WM_NCCREATE on (WM_GETMINMAXINFO comes before).
    EXPECT_EQ(r.messages({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // The creation parameter arrives unchanged; the position and size are the fixed ones that
    // MakeWindow passes.
    EXPECT_EQ(seen.lpCreateParams, &r);
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(seen.y, 20);
    EXPECT_EQ(seen.cx, 300);
    EXPECT_EQ(seen.cy, 200);
    EXPECT_EQ(seenName, "Main frame");
    EXPECT_EQ(seenClass, kClass);

    char text[64];
    // The length returned leaves out the terminator: "Main frame" is 4 + 1 + 5 = 10 characters.
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 10);
    EXPECT_STREQ(text, "Main frame");
    EXPECT_EQ(GetClassNameA(w, text, sizeof text), (int)std::strlen(kClass));
    EXPECT_STREQ(text, kClass);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(w, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
    // A handle is a 32-bit value, whatever the pointer size.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) >> 32, 0u);
    EXPECT_TRUE(DestroyWindow(w));
}

TEST_F(Windows, FailedCreationCleansUp)
{
    // One way to refuse creation: the message answered by the test, the answer, and the creation
    // and destruction messages that must follow.
    struct Case {
        UINT refuse;
        LRESULT answer;
        std::vector<UINT> expected;
    };
    // A window refused at WM_NCCREATE gets WM_NCDESTROY but no WM_DESTROY, as it never reached
    // WM_CREATE. One refused at WM_CREATE goes through both destruction messages.
    const Case cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (msg == c.refuse)
                return c.answer;
            return std::nullopt;
        };
        EXPECT_EQ(MakeWindow(r, "refused"), nullptr) << c.refuse;
        EXPECT_EQ(r.messages({WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}), c.expected) << c.refuse;
        // The failed window must also be gone from the list of windows, not just missing from the
        // return value.
        EXPECT_EQ(FindWindowA(kClass, "refused"), nullptr);
    }
}

TEST_F(Windows, DestroyGoesDownWithWmDestroyAndUpWithWmNcDestroy)
{
    std::vector<std::pair<HWND, UINT>> order;
    std::vector<BOOL> childAliveDuringParentDestroy;
    HWND child = nullptr;
    Recorder r;
    // The handler captures child by reference, so it sees the value assigned below once the whole
    // tree exists. Until then the null check keeps it from asking about a window.
    r.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_DESTROY || msg == WM_NCDESTROY)
            order.emplace_back(h, msg);
        if (msg == WM_DESTROY && child)
            childAliveDuringParentDestroy.push_back(IsWindow(child));
        return std::nullopt;
    };
    HWND parent = MakeWindow(r, "parent");
    HWND a = MakeWindow(r, "a", WS_CHILD, parent, 1);
    HWND a1 = MakeWindow(r, "a1", WS_CHILD, a, 2);
    HWND b = MakeWindow(r, "b", WS_CHILD, parent, 3);
    // The deepest window is the one watched, since it would be the first to vanish if handles were
    // freed on the way down.
    child = a1;
    ASSERT_TRUE(parent && a && a1 && b);

    EXPECT_TRUE(DestroyWindow(parent));
    // WM_DESTROY visits a window before its children, and siblings in order of creation: parent,
    // a, a1, b. WM_NCDESTROY comes after the children: a1, a, b, parent. The second pass starts
    // when the first has reached all four windows.
    std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY}, {a, WM_DESTROY},    {a1, WM_DESTROY},  {b, WM_DESTROY},
        {a1, WM_NCDESTROY},   {a, WM_NCDESTROY},  {b, WM_NCDESTROY}, {parent, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    // One entry for each of the four WM_DESTROY messages, including a1's own: the grandchild is
    // still a window in all of them.
    EXPECT_EQ(childAliveDuringParentDestroy, std::vector<BOOL>(4, TRUE));
    for (HWND h : {parent, a, a1, b})
        EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, StaleHandleNeverNamesTheWindowThatTakesItsPlace)
{
    Recorder r;
    HWND old = MakeWindow(r, "old");
    ASSERT_NE(old, nullptr);
    uint32_t oldValue = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(old));
    ASSERT_TRUE(DestroyWindow(old));

    // Go round the table until the old window's slot is given out again.
    HWND reuse = nullptr;
    // The bound keeps the test from running on if the slot is never given out again. Each window
    // that lands in another slot is destroyed at once, so the table does not fill up.
    for (int i = 0; i < 5000 && !reuse; ++i) {
        HWND w = MakeWindow(r, "new");
        ASSERT_NE(w, nullptr);
        uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w));
        // The low 16 bits name the slot. Two values such as 0x00010005 and 0x00020005 share a slot
        // and differ in the upper half, which is what tells the old window from the new one.
        if ((v & 0xFFFF) == (oldValue & 0xFFFF))
            reuse = w;
        else
            DestroyWindow(w);
    }
    ASSERT_NE(reuse, nullptr);
    // Same slot and a different value: the upper half must have changed, or the old handle would
    // now reach the new window.
    EXPECT_NE(reuse, old);
    EXPECT_FALSE(IsWindow(old));
    // The buffer starts with text in it, and the call must report a length of 0 for the dead
    // handle.
    char text[16] = "x";
    EXPECT_EQ(GetWindowTextA(old, text, sizeof text), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageA(old, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    // Sending to a dead handle returns 0 without reaching the window that now holds the slot.
    EXPECT_EQ(SendMessageA(old, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_TRUE(IsWindow(reuse));
}

TEST_F(Windows, ClassesAreRegisteredOncePerProcess)
{
    // The fixture has already registered the class, so this is the second registration of the
    // name.
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "usertestwindow";  // the same name in another case
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);

    Recorder r;
    EXPECT_EQ(MakeWindow(r, "", WS_OVERLAPPED, nullptr, 0, "NoSuchClass"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);

    HWND w = MakeWindow(r);
    // The window made above keeps the class in use. Unregistering works once that window is
    // destroyed, and from then on creation fails and a second unregistering finds no class.
    EXPECT_FALSE(UnregisterClassA(kClass, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA(kClass, nullptr));
    EXPECT_EQ(MakeWindow(r), nullptr);
    EXPECT_FALSE(UnregisterClassA(kClass, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(Windows, WindowLongsKeepWhatIsSet)
{
    Recorder r;
    HWND w = MakeWindow(r);
    struct Case {
        int index;
        LONG_PTR value;
    };
    // The first value has bit 31 set: 0x80000000 | 0x00800000 = 0x80800000, which reads back as
    // 0xFFFFFFFF80800000. User data stands last on purpose: the recording procedure takes it for
    // the address of a Recorder, so a message arriving after this entry is set would follow a
    // meaningless pointer.
    const Case cases[] = {
        {GWL_STYLE, WS_POPUP | WS_BORDER},
        {GWL_EXSTYLE, WS_EX_TOPMOST},
        {GWL_ID, 1234},
        {GWLP_USERDATA, static_cast<LONG_PTR>(0x123456789ALL)},
    };
    for (const Case& c : cases) {
        SetWindowLongPtrA(w, c.index, c.value);
        // Styles and ids are 32-bit values, handed out sign-extended as on 64-bit Windows.
        LONG_PTR expected = c.index == GWLP_USERDATA ? c.value : static_cast<LONG>(c.value);
        EXPECT_EQ(GetWindowLongPtrA(w, c.index), expected) << c.index;
    }
    // The id written through GWL_ID is the one the dialog call reads.
    EXPECT_EQ(GetDlgCtrlID(w), 1234);
    // The 32-bit form returns the low half of the user data: 0x123456789A becomes 0x3456789A.
    EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), static_cast<LONG>(0x3456789A));
    // Addresses do not fit the 32-bit forms.
    for (int index : {GWL_WNDPROC, GWL_HINSTANCE, GWL_HWNDPARENT, 100}) {
        // Cleared on each round, so that the error of the index before cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(GetWindowLongA(w, index), 0) << index;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX) << index;
    }
}

// The procedure that Subclass passes messages on to. It has to be set before Subclass is
// installed, as the very next message already calls through it.
WNDPROC g_previous = nullptr;

// Changes WM_APP on the way in (wParam plus one) and on the way out (result times ten), so a test
// can see that both the outer and the inner procedure ran. Other messages pass through unchanged.
LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = g_previous;
    if (msg == WM_APP)
        return CallWindowProcA(previous, hwnd, msg, wParam + 1, lParam) * 10;
    return CallWindowProcA(previous, hwnd, msg, wParam, lParam);
}

TEST_F(Windows, SubclassingThroughTheWindowProcedureChains)
{
    Recorder r;
    // Echoes wParam as the result, which makes visible what the inner procedure was given.
    r.handler = [](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_APP)
            return static_cast<LRESULT>(w);
        return std::nullopt;
    };
    HWND w = MakeWindow(r);
    auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
    EXPECT_EQ(original, &RecordingProc);
    g_previous = original;
    // Setting the procedure returns the one it replaces.
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)),
              reinterpret_cast<LONG_PTR>(&RecordingProc));
    // 4 goes in, Subclass passes 5, the handler echoes it, and Subclass returns 5 * 10 = 50. With
    // the original procedure restored, the same message gives 4.
    EXPECT_EQ(SendMessageA(w, WM_APP, 4, 0), 50);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    EXPECT_EQ(SendMessageA(w, WM_APP, 4, 0), 4);
}

TEST_F(Windows, ParentsOwnersAndIds)
{
    Recorder r;
    HWND top = MakeWindow(r, "top");
    HWND child = MakeWindow(r, "child", WS_CHILD | WS_VISIBLE, top, 77);
    HWND popup = MakeWindow(r, "popup", WS_POPUP, child);  // the owner becomes the top-level window
    HWND owned = MakeWindow(r, "owned", WS_OVERLAPPED, top);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetParent(popup), top);
    // GetParent names the owner of a WS_POPUP window but gives null for an overlapped one, even
    // though this window has an owner.
    EXPECT_EQ(GetParent(owned), nullptr);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetDlgCtrlID(child), 77);
    // A child window cannot exist without a parent, so creation fails.
    EXPECT_EQ(MakeWindow(r, "orphan", WS_CHILD, nullptr), nullptr);

    // Owned windows go with their owner.
    DestroyWindow(top);
    // The child goes as part of the tree. The popup goes because its owner was resolved to top,
    // although it was created with child as its parent.
    for (HWND h : {top, child, popup, owned})
        EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, FindWindowMatchesClassAndTitleWithoutCase)
{
    ASSERT_NE(RegisterRecordingClass("OtherClass"), 0);
    Recorder r;
    HWND older = MakeWindow(r, "Zun Video");
    HWND newer = MakeWindow(r, "Zun Video");
    HWND other = MakeWindow(r, "Zun Video", WS_OVERLAPPED, nullptr, 0, "OtherClass");
    HWND child = MakeWindow(r, "Zun Video", WS_CHILD, older, 5);
    // HWND_MESSAGE as the parent makes a message-only window.
    HWND hidden = CreateWindowExA(0, kClass, "Mailbox", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, &r);
    ASSERT_TRUE(older && newer && other && child && hidden);

    // The child was made later still, with the same class and title, so this also shows that a
    // top-level search does not descend into children.
    EXPECT_EQ(FindWindowA(kClass, "zun video"), newer);  // the newest lies on top
    // The search goes on behind the window given, so the next match below newer is older.
    EXPECT_EQ(FindWindowExA(nullptr, newer, "USERTESTWINDOW", "Zun Video"), older);
    // A null title matches any title, and the class name is compared without case too.
    EXPECT_EQ(FindWindowA("otherclass", nullptr), other);
    EXPECT_EQ(FindWindowA(nullptr, "Mailbox"), nullptr);  // message-only windows are not listed
    EXPECT_EQ(FindWindowExA(HWND_MESSAGE, nullptr, kClass, "Mailbox"), hidden);
    EXPECT_EQ(FindWindowExA(older, nullptr, kClass, nullptr), child);
    // The whole title has to match; the shared beginning "Zun " is not enough.
    EXPECT_EQ(FindWindowA(kClass, "Zun Edit"), nullptr);
    ATOM atom = RegisterRecordingClass("ByAtom");
    HWND byAtom = MakeWindow(r, "atom", WS_OVERLAPPED, nullptr, 0, "ByAtom");
    // A class atom can stand in place of the name, carried in the low word of the pointer.
    EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), nullptr), byAtom);
}

TEST_F(Windows, TextsLongerThanTheTableAreKeptWhole)
{
    Recorder r;
    HWND w = MakeWindow(r, "short");
    // 3000 characters plus the three of "end" make 3003. The different ending shows up a text that
    // was cut off.
    std::string longText(3000, 'x');
    longText += "end";
    EXPECT_TRUE(SetWindowTextA(w, longText.c_str()));
    EXPECT_EQ(GetWindowTextLengthA(w), (int)longText.size());
    // One byte more than the length, for the terminator.
    std::vector<char> buf(longText.size() + 1);
    EXPECT_EQ(GetWindowTextA(w, buf.data(), (int)buf.size()), (int)longText.size());
    EXPECT_EQ(std::string(buf.data()), longText);
    char small[4];
    // A buffer of 4 holds 3 characters and the terminator. The return value counts what was
    // copied, not the full length.
    EXPECT_EQ(GetWindowTextA(w, small, sizeof small), 3);
    EXPECT_STREQ(small, "xxx");
}

TEST_F(Windows, VisibilityEnablingAndTheFirstPaint)
{
    Recorder r;
    HWND top = MakeWindow(r, "top");
    HWND child = MakeWindow(r, "child", WS_CHILD | WS_VISIBLE, top, 1);
    EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
    // ShowWindow returns whether the window was visible before: not at the first call, but at the
    // second.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    // The second SW_SHOW changes nothing and sends no message, so the count stays at two.
    EXPECT_EQ(r.of(WM_SHOWWINDOW).size(), 2u);  // child at creation, top now

    // A window that becomes visible is painted once its queue has nothing else.
    PostMessageA(top, WM_APP, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_APP);
    std::vector<HWND> painted;
    // WM_PAINT comes back for as long as a window is not validated, so the loop ends only because
    // each one is dispatched.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(m.message, (UINT)WM_PAINT);
        painted.push_back(m.hwnd);
        DispatchMessageA(&m);  // the default procedure validates
    }
    // The parent is painted before its child, and each of them once.
    EXPECT_EQ(painted, (std::vector<HWND>{top, child}));

    // EnableWindow returns whether the window was disabled before, so the first call gives FALSE
    // and the second TRUE.
    EXPECT_FALSE(EnableWindow(top, FALSE));
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_TRUE(EnableWindow(top, TRUE));
    EXPECT_TRUE(IsWindowEnabled(top));
    auto enables = r.of(WM_ENABLE);
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, (WPARAM)FALSE);
    EXPECT_EQ(enables[1].wParam, (WPARAM)TRUE);
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(top));
}

// A backend that notes what it is asked to do.
class NotingBackend : public win32::detail::WindowBackend {
public:
    // One list for all hooks, so that a test can check their order as well as their arguments.
    std::vector<std::string> calls;
    // Returns false for the title "no form", which lets a test see what the window code does when
    // the backend gives no form.
    bool createForm(HWND, const CREATESTRUCTA& cs) override
    {
        calls.push_back(std::string("create ") + cs.lpszName);
        return std::string(cs.lpszName) != "no form";
    }
    void destroyForm(HWND) override { calls.push_back("destroy"); }
    void showForm(HWND, bool visible, int) override { calls.push_back(visible ? "show" : "hide"); }
    // Enabling, activating, painting and default processing leave no entry, so the expected lists
    // stay free of them.
    void enableForm(HWND, bool) override {}
    // The right edge alone is noted; for a rectangle that starts at 0 it is the width.
    void moveForm(HWND, const RECT& rc) override { calls.push_back("move " + std::to_string(rc.right)); }
    void setFormText(HWND, const std::string& text) override { calls.push_back("text " + text); }
    void paintForm(HWND hwnd) override { win32::detail::ValidateWindowPaint(hwnd); }
    void activateForm(HWND) override {}
    bool defaultProcessing(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};

TEST_F(Windows, BackendGivesFormsToWindowsThatAreNotMessageOnly)
{
    NotingBackend backend;
    // The backend is a local object known by its address, so it is taken out again before the test
    // returns.
    win32::detail::SetWindowBackend(&backend);
    Recorder r;
    HWND w = MakeWindow(r, "form", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND mailbox = CreateWindowExA(0, kClass, "mailbox", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, &r);
    // The backend refuses this form, and the window creation fails with it.
    EXPECT_EQ(MakeWindow(r, "no form"), nullptr);
    ASSERT_TRUE(w && mailbox);
    EXPECT_TRUE(win32::detail::WindowHasForm(w));
    EXPECT_FALSE(win32::detail::WindowHasForm(mailbox));
    SetWindowTextA(w, "renamed");
    win32::detail::SetWindowRectState(w, RECT{0, 0, 640, 480});
    DestroyWindow(w);
    DestroyWindow(mailbox);
    win32::detail::SetWindowBackend(nullptr);
    // WS_VISIBLE leads to "show" right after the form is created, and destroying the visible
    // window hides the form first. The refused form has no "destroy", since it was never made, and
    // the mailbox leaves no entry at all.
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"create form", "show", "create no form", "text renamed",
                                                        "move 640", "hide", "destroy"}));
}

// Window layers are found as device drivers are: by the name the program entry gives, registered
// by the library that provides them, loaded from the layer's folder when nobody registered them.
struct LayerCall {
    int argc = 0;
    char** argv = nullptr;
    int calls = 0;
};
// Written by the starters below. The tests read the number of starts and the arguments of the last
// successful layer from it.
LayerCall g_layerCall;

bool StartNotingLayer(int& argc, char** argv)
{
    // The old count is read before the assignment replaces the structure. argc is stored by value,
    // argv as the same pointer.
    g_layerCall = LayerCall{argc, argv, g_layerCall.calls + 1};
    return true;
}

// Counts the start but stores no arguments, and refuses.
bool StartFailingLayer(int&, char**)
{
    ++g_layerCall.calls;
    return false;
}

TEST_F(Windows, WindowLayerIsStartedByTheNameItWasRegisteredUnder)
{
    char program[] = "program";
    char* argv[] = {program, nullptr};
    int argc = 1;
    g_layerCall = LayerCall{};
    win32::detail::RegisterWindowLayer("NotingLayer", &StartNotingLayer);
    win32::detail::RegisterWindowLayer("failinglayer", &StartFailingLayer);

    EXPECT_TRUE(win32::detail::StartWindowLayer(argc, argv, "notinglayer"));  // names ignore case
    EXPECT_EQ(g_layerCall.calls, 1);
    EXPECT_EQ(g_layerCall.argc, 1);
    EXPECT_EQ(g_layerCall.argv, argv);
    EXPECT_FALSE(win32::detail::StartWindowLayer(argc, argv, "FailingLayer"));  // its own answer
    EXPECT_EQ(g_layerCall.calls, 2);

    // With a backend installed the layer already runs: nothing starts again.
    NotingBackend backend;
    win32::detail::SetWindowBackend(&backend);
    // The answer is still true, though no starter runs: the count checked below stays at 2.
    EXPECT_TRUE(win32::detail::StartWindowLayer(argc, argv, "notinglayer"));
    win32::detail::SetWindowBackend(nullptr);
    EXPECT_EQ(g_layerCall.calls, 2);

    // A layer removed, or one no library provides, leaves the program headless.
    win32::detail::RegisterWindowLayer("notinglayer", nullptr);
    // A null starter takes the entry out of the registered layers.
    win32::detail::RegisterWindowLayer("failinglayer", nullptr);
    for (const char* name : {"notinglayer", "nosuchlayer"})
        EXPECT_FALSE(win32::detail::StartWindowLayer(argc, argv, name)) << name;
    // The failures above come from the lookup, not from a starter that ran and refused.
    EXPECT_EQ(g_layerCall.calls, 2);
}

}  // namespace
