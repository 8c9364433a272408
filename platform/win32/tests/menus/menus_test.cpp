// Menus and accelerator tables without a screen.
#include "usertest.h"

#include <win32x/input.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using usertest::Recorder;

class Menus : public usertest::UserTest {
protected:
    void SetLanguage(int id) { root.appendMachineIni("[System]\nLanguage=" + std::to_string(id) + "\n"); }
    void TearDown() override { win32::detail::ResetKeyboardState(); }
};

std::string Text(HMENU m, UINT item, UINT flags)
{
    char buf[256];
    int n = GetMenuStringA(m, item, buf, sizeof buf, flags);
    return std::string(buf, static_cast<size_t>(n));
}

TEST_F(Menus, ResourceMenuFollowsTheMachineLanguage)
{
    struct Case {
        int language;
        const char* file;
        const char* inPoint;
        const char* search;
    } cases[] = {
        {1041, "ファイル(&F)", "IN 点の設定(&I)\tCtrl+I", "検索(&S)"},
        {1033, "&File", "Set &In point\tCtrl+I", "S&earch"},
        {2052, "&File", "Set &In point\tCtrl+I", "S&earch"},  // no Chinese menu: English
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(c.language);
        HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCE(128));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(GetMenuItemCount(bar), 3);
        EXPECT_EQ(Text(bar, 0, MF_BYPOSITION), c.file);
        EXPECT_EQ(Text(bar, 32838, MF_BYCOMMAND), c.inPoint);  // found in a submenu
        HMENU file = GetSubMenu(bar, 0), edit = GetSubMenu(bar, 1);
        ASSERT_TRUE(file && edit);
        EXPECT_EQ(GetMenuItemCount(file), 4);
        EXPECT_EQ(GetMenuItemID(file, 0), 57600u);
        EXPECT_EQ(GetMenuItemID(file, 2), 0u);
        EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR);
        EXPECT_EQ(GetMenuItemID(edit, 2), UINT(-1));  // a popup has no id
        EXPECT_EQ(Text(edit, 2, MF_BYPOSITION), c.search);
        EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION), UINT(MF_POPUP | (3 << 8)));
        EXPECT_EQ(GetMenuState(bar, 32839, MF_BYCOMMAND), UINT(MF_GRAYED));
        EXPECT_EQ(GetMenuState(bar, 57664, MF_BYCOMMAND), UINT(MF_HELP));
        EXPECT_EQ(GetMenuItemID(GetSubMenu(edit, 2), 0), 32902u);
        EXPECT_EQ(GetMenuState(bar, 12345, MF_BYCOMMAND), UINT(-1));
        HMENU search = GetSubMenu(edit, 2);
        EXPECT_TRUE(DestroyMenu(bar));
        EXPECT_FALSE(IsMenu(search));  // submenus go with their menu
    }
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCE(999)), nullptr);
}

TEST_F(Menus, StringsAreCutToTheBuffer)
{
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 7, "&Properties...");
    char buf[5];
    EXPECT_EQ(GetMenuStringA(m, 7, buf, sizeof buf, MF_BYCOMMAND), 4);
    EXPECT_STREQ(buf, "&Pro");
    EXPECT_EQ(GetMenuStringA(m, 7, nullptr, 0, MF_BYCOMMAND), 14);
    EXPECT_EQ(GetMenuStringA(m, 8, buf, sizeof buf, MF_BYCOMMAND), 0);
    DestroyMenu(m);
}

TEST_F(Menus, EditingCallsByCommandAndByPosition)
{
    HMENU bar = CreateMenu(), edit = CreatePopupMenu(), search = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(search, MF_STRING, 32902, "&Jump..."));
    ASSERT_TRUE(AppendMenuA(edit, MF_STRING, 32838, "Set &In"));
    ASSERT_TRUE(AppendMenuA(edit, MF_STRING, 32839, "Set &Out"));
    ASSERT_TRUE(AppendMenuA(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(search), "S&earch"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit"));
    EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, 0x1234, "bad submenu"));

    // Insert before an item found by command in a submenu, and by position.
    ASSERT_TRUE(InsertMenuA(bar, 32839, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(InsertMenuA(edit, 0, MF_BYPOSITION | MF_STRING, 57643, "&Undo"));
    ASSERT_TRUE(InsertMenuA(edit, 99, MF_BYPOSITION | MF_STRING, 57644, "&Redo"));  // past the end: appended
    EXPECT_FALSE(InsertMenuA(edit, 4242, MF_BYCOMMAND | MF_STRING, 1, "x"));
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(edit); ++i)
        ids.push_back(GetMenuItemID(edit, i));
    EXPECT_EQ(ids, (std::vector<UINT>{57643, 32838, 0, 32839, UINT(-1), 57644}));

    // Enable and check answer the state before, -1 for an item that is not there.
    EXPECT_EQ(EnableMenuItem(bar, 32902, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(bar, 32902, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(bar, 4242, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(edit, 1, MF_BYPOSITION | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(edit, 32838, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(edit, 77, MF_BYPOSITION | MF_CHECKED), DWORD(-1));

    // A whole popup greyed by its position; the items inside keep their own state.
    EXPECT_EQ(EnableMenuItem(edit, 4, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(edit, 4, MF_BYPOSITION), UINT(MF_POPUP | MF_GRAYED | (1 << 8)));
    EXPECT_EQ(GetMenuState(search, 32902, MF_BYCOMMAND), UINT(MF_ENABLED));

    // Modify: new text and id; a replaced submenu goes.
    ASSERT_TRUE(ModifyMenuA(edit, 32838, MF_BYCOMMAND | MF_STRING, 32840, "Set &Mark"));
    EXPECT_EQ(Text(edit, 32840, MF_BYCOMMAND), "Set &Mark");
    EXPECT_EQ(GetMenuState(edit, 32838, MF_BYCOMMAND), UINT(-1));

    // Remove keeps the submenu, Delete destroys it.
    ASSERT_TRUE(RemoveMenu(edit, 4, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(search));
    ASSERT_TRUE(AppendMenuA(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(search), "S&earch"));
    ASSERT_TRUE(DeleteMenu(edit, GetMenuItemCount(edit) - 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(search));
    EXPECT_FALSE(DeleteMenu(edit, 4242, MF_BYCOMMAND));
    ASSERT_TRUE(ModifyMenuA(bar, 0, MF_BYPOSITION | MF_STRING, 5, "plain"));
    EXPECT_FALSE(IsMenu(edit));  // the popup the bar item held
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
}

TEST_F(Menus, WindowMenuGoesWithTheWindow)
{
    Recorder r;
    HWND w = usertest::MakeWindow(r);
    HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCE(128));
    RECT before, after, wr;
    GetClientRect(w, &before);
    GetWindowRect(w, &wr);
    r.clear();
    ASSERT_TRUE(SetMenu(w, bar));
    EXPECT_EQ(GetMenu(w), bar);
    GetClientRect(w, &after);
    RECT wr2;
    GetWindowRect(w, &wr2);
    EXPECT_TRUE(EqualRect(&wr, &wr2));  // the window keeps its place, the client area gives up the strip
    EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    EXPECT_FALSE(r.of(WM_SIZE).empty());
    EXPECT_FALSE(SetMenu(w, reinterpret_cast<HMENU>(0x4321)));
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(bar));
}

// ---- accelerators ----

class Accelerators : public Menus {
protected:
    void SetUp() override
    {
        Menus::SetUp();
        window = usertest::MakeWindow(rec);
        table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(128));
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        Menus::TearDown();
    }

    // Posts a key with the given modifiers held, then pumps it through the table as a program's
    // loop does; returns what TranslateAccelerator answered.
    int Press(UINT msg, WPARAM key, bool shift, bool ctrl, bool alt)
    {
        win32::detail::SetKeyDown(VK_SHIFT, shift);
        win32::detail::SetKeyDown(VK_CONTROL, ctrl);
        win32::detail::SetKeyDown(VK_MENU, alt);
        win32::detail::PostInputMessage(window, msg, key, alt ? (1 << 29) : 0);
        win32::detail::ResetKeyboardState();
        int taken = 0;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == msg) {
                taken = TranslateAcceleratorA(window, table, &m);
                if (taken)
                    continue;
            }
            DispatchMessageA(&m);
        }
        return taken;
    }
    std::vector<WPARAM> Commands()
    {
        std::vector<WPARAM> out;
        for (auto& s : rec.of(WM_COMMAND))
            out.push_back(s.wParam);
        return out;
    }

    Recorder rec;
    HWND window = nullptr;
    HACCEL table = nullptr;
};

TEST_F(Accelerators, KeysWithTheirModifiersBecomeCommands)
{
    struct Case {
        UINT msg;
        WPARAM key;
        bool shift, ctrl, alt;
        UINT command;  // 0: none
    } cases[] = {
        {WM_KEYDOWN, 'N', false, true, false, 57600},
        {WM_KEYDOWN, 'N', false, false, false, 0},        // Ctrl is part of the key
        {WM_KEYDOWN, 'N', true, true, false, 0},          // and Shift must not be there
        {WM_KEYDOWN, 'R', false, true, false, 32830},
        {WM_KEYDOWN, 'R', true, true, false, 32830},      // two entries, one command
        {WM_SYSKEYDOWN, VK_RETURN, false, true, true, 32888},
        {WM_KEYDOWN, VK_RETURN, false, true, false, 0},
        {WM_SYSKEYDOWN, VK_F10, false, false, false, 32800},  // F10 comes as a system key
        {WM_CHAR, 'a', false, false, false, 200},        // a character entry
        {WM_CHAR, 'A', false, false, false, 0},          // keeps its case
        {WM_KEYUP, 'N', false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " msg " << c.msg);
        rec.clear();
        int taken = Press(c.msg, c.key, c.shift, c.ctrl, c.alt);
        EXPECT_EQ(taken != 0, c.command != 0);
        if (c.command)
            EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(c.command, 1)}));
        else
            EXPECT_TRUE(Commands().empty());
    }
}

TEST_F(Accelerators, GreyedItemOfTheWindowMenuSendsNothing)
{
    HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCE(128));
    ASSERT_TRUE(SetMenu(window, bar));
    HMENU search = GetSubMenu(GetSubMenu(bar, 1), 2);
    // The window brings its menu up to date when asked: it greys Jump.
    rec.handler = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == search)
            EnableMenuItem(search, 32902, MF_BYCOMMAND | MF_GRAYED);
        return std::nullopt;
    };
    rec.clear();
    EXPECT_EQ(Press(WM_KEYDOWN, 'O', false, true, false), 1);  // greyed in the script: taken, no command
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Press(WM_KEYDOWN, 'I', false, true, false), 1);
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(32838, 1)}));
    rec.clear();
    EXPECT_EQ(Press(WM_KEYDOWN, 'J', false, true, false), 1);
    EXPECT_TRUE(Commands().empty());
    auto popups = rec.of(WM_INITMENUPOPUP);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].lParam, MAKELPARAM(2, FALSE));  // the Search popup, third of Edit
    EXPECT_EQ(rec.of(WM_INITMENU).size(), 1u);
    // A command the menu does not hold is sent as it is.
    rec.clear();
    EXPECT_EQ(Press(WM_KEYDOWN, 'N', false, true, false), 1);
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(57600, 1)}));
}

TEST_F(Accelerators, TableDestroyedAndReplacedWhileRunning)
{
    // The command of Ctrl+I opens an editor: the program drops its table and takes table 129.
    rec.handler = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && LOWORD(wp) == 32838) {
            EXPECT_TRUE(DestroyAcceleratorTable(table));
            table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(129));
        }
        return std::nullopt;
    };
    HACCEL first = table;
    EXPECT_EQ(Press(WM_KEYDOWN, 'I', false, true, false), 1);
    EXPECT_NE(table, first);
    rec.clear();
    EXPECT_EQ(Press(WM_KEYDOWN, 'N', false, true, false), 0);  // not in 129
    EXPECT_EQ(Press(WM_SYSKEYDOWN, 'T', false, false, true), 1);
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(32970, 1)}));
    // The old handle is no table any more.
    MSG m{window, WM_KEYDOWN, 'N', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(window, first, &m), 0);
    EXPECT_FALSE(DestroyAcceleratorTable(first));
    ACCEL entries[2] = {{FVIRTKEY | FCONTROL, 'Q', 7}, {FVIRTKEY, VK_F1, 8}};
    HACCEL made = CreateAcceleratorTableA(entries, 2);
    EXPECT_EQ(CopyAcceleratorTableA(made, nullptr, 0), 2);
    EXPECT_TRUE(DestroyAcceleratorTable(made));
}

}  // namespace
