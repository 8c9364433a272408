// The menu bar and popup menus on the offscreen screen, driven with Qt's test input.
#include "guitest.h"

#include <win32x/surface.h>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using usertest::Recorder;

constexpr UINT kIn = 32838, kOut = 32839, kJump = 32902, kNew = 57600;

// Steps run from a timer while a menu loop holds the thread: each waits for its condition and
// acts once (returns true when done).
struct Script {
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    DWORD start = GetTickCount();
    bool finished() const { return next >= steps.size(); }
};
Script* g_script = nullptr;

void CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_script || g_script->finished())
        return;
    if (GetTickCount() - g_script->start > 10000) {
        // A step that never came true: the menu is ended so that the test fails instead of hanging.
        ADD_FAILURE() << "menu script stuck at step " << g_script->next;
        g_script->next = g_script->steps.size();
        EndMenu();
        return;
    }
    if (g_script->steps[g_script->next]())
        ++g_script->next;
}

HWND Popup()
{
    return FindWindowA("#32768", nullptr);
}

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A click at a screen point on the form there, as the desktop would deliver it.
void ClickScreen(POINT p, Qt::MouseButton button = Qt::LeftButton)
{
    HWND top = win32::detail::TopLevelWindowOf(WindowFromPoint(p));
    QWidget* form = winqt::FormWidget(top);
    ASSERT_NE(form, nullptr);
    RECT c{};
    win32::detail::ClientScreenRect(top, c);
    int strip = GetMenu(top) ? GetSystemMetrics(SM_CYMENU) : 0;
    QTest::mouseClick(form, button, {}, QPoint(p.x - c.left, p.y - c.top + strip));
}

class MenuBar : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        // On a display (TAVIK_MENUS_ON_DISPLAY, under Xvfb) the application comes up on it before
        // the fixture would make it offscreen.
        if (!qApp && std::getenv("TAVIK_MENUS_ON_DISPLAY")) {
            static int argc = 1;
            static char name[] = "winqt_menus_tests";
            static char* argv[] = {name, nullptr};
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            new QApplication(argc, argv);
        }
        guitest::GuiTest::SetUp();
        if (std::getenv("TAVIK_MENUS_ON_DISPLAY")) {
            ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
        }
        root.appendMachineIni("[System]\nLanguage=1033\n");
        window = usertest::MakeWindow(rec, "menus", WS_OVERLAPPEDWINDOW);
        bar = LoadMenuA(nullptr, MAKEINTRESOURCE(128));
        ASSERT_TRUE(SetMenu(window, bar));
        edit = GetSubMenu(bar, 1);
        search = GetSubMenu(edit, 2);
        ShowWindow(window, SW_SHOW);
        ASSERT_TRUE(guitest::PumpGui([&] { return winqt::FormWidget(window)->isVisible(); }));
        timer = SetTimer(nullptr, 0, 10, ScriptTick);
    }
    void TearDown() override
    {
        KillTimer(nullptr, timer);
        g_script = nullptr;
        DestroyWindow(window);
        guitest::GuiTest::TearDown();
    }
    QWidget* form() { return winqt::FormWidget(window); }
    // Runs what opens the menu, then pumps until its loop has ended and the script is through.
    void Run(const std::function<void()>& open, Script& script)
    {
        g_script = &script;
        open();
        ASSERT_TRUE(guitest::PumpGui([&] { return script.finished() && !rec.of(WM_EXITMENULOOP).empty(); }));
        usertest::PumpPending();  // the posted command
        g_script = nullptr;
    }
    std::vector<UINT> Commands()
    {
        std::vector<UINT> out;
        for (auto& s : rec.of(WM_COMMAND))
            out.push_back(static_cast<UINT>(s.wParam));
        return out;
    }
    // The popups that opened, as (menu, index in parent).
    std::vector<std::pair<HMENU, int>> Opened()
    {
        std::vector<std::pair<HMENU, int>> out;
        for (auto& s : rec.of(WM_INITMENUPOPUP))
            out.emplace_back(reinterpret_cast<HMENU>(s.wParam), LOWORD(s.lParam));
        return out;
    }
    bool KeyStep(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(form(), key, mods);
        return true;
    }

    Recorder rec;
    HWND window = nullptr;
    HMENU bar = nullptr, edit = nullptr, search = nullptr;
    UINT_PTR timer = 0;
};

TEST_F(MenuBar, BarIsDrawnInTheStripAboveTheClientArea)
{
    RECT item{};
    ASSERT_TRUE(GetMenuItemRect(window, bar, 0, &item));
    RECT c{};
    win32::detail::ClientScreenRect(window, c);
    EXPECT_EQ(item.bottom, c.top);
    EXPECT_EQ(item.bottom - item.top, GetSystemMetrics(SM_CYMENU));
    RECT help{};
    ASSERT_TRUE(GetMenuItemRect(window, bar, 2, &help));
    EXPECT_EQ(help.right, c.right);  // the Help item sits at the right edge
    // Text of the first item on the screen, the menu colour around it.
    COLORREF menu = GetSysColor(COLOR_MENU);
    QImage screen;
    ASSERT_TRUE(guitest::PumpGui([&] {
        screen = guitest::ScreenOf(window);
        if (screen.isNull())
            return false;
        int ink = 0;
        for (int y = 2; y < GetSystemMetrics(SM_CYMENU) - 2; ++y)
            for (int x = 0; x < item.right - item.left; ++x)
                if ((screen.pixel(x, y) & 0xFFFFFF) != (qRgb(GetRValue(menu), GetGValue(menu), GetBValue(menu)) & 0xFFFFFF))
                    ++ink;
        return ink > 10;
    }));
    // A bar taken away gives its strip back to the client area.
    int before = c.bottom - c.top;
    ASSERT_TRUE(SetMenu(window, nullptr));
    win32::detail::ClientScreenRect(window, c);
    EXPECT_EQ(c.bottom - c.top, before + GetSystemMetrics(SM_CYMENU));
    EXPECT_FALSE(win32::detail::WithMenuBarImage(window, [](win32::detail::SurfaceView&) {}));
    SetMenu(window, bar);
}

TEST_F(MenuBar, ClickOpensThePopupAndTheChosenItemIsPostedAfterTheLoop)
{
    RECT editItem{};
    ASSERT_TRUE(GetMenuItemRect(window, bar, 1, &editItem));
    RECT placed{};
    Script s;
    s.steps.push_back([&] {
        HWND p = Popup();
        if (!p)
            return false;
        GetWindowRect(p, &placed);
        RECT in{};
        if (!GetMenuItemRect(nullptr, edit, 0, &in))
            return false;
        ClickScreen(Centre(in));
        return true;
    });
    Run([&] { ClickScreen(Centre(editItem)); }, s);
    EXPECT_EQ(Commands(), (std::vector<UINT>{kIn}));
    EXPECT_EQ(placed.left, editItem.left);  // below its bar item
    EXPECT_EQ(placed.top, editItem.bottom);
    EXPECT_EQ(Opened(), (std::vector<std::pair<HMENU, int>>{{edit, 1}}));
    // The order of the loop's messages; the command comes after it.
    std::vector<UINT> order = rec.messages({WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
    EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}));
    EXPECT_EQ(rec.of(WM_INITMENU)[0].wParam, reinterpret_cast<WPARAM>(bar));
    EXPECT_EQ(rec.of(WM_INITMENUPOPUP)[0].lParam, MAKELPARAM(1, FALSE));  // not the system menu
    // Fly-by: the bar item as a popup by index, the item by command, the end of the menu.
    auto selects = rec.of(WM_MENUSELECT);
    ASSERT_GE(selects.size(), 3u);
    EXPECT_EQ(LOWORD(selects.front().wParam), 1);
    EXPECT_TRUE(HIWORD(selects.front().wParam) & MF_POPUP);
    EXPECT_EQ(selects.front().lParam, reinterpret_cast<LPARAM>(bar));
    bool sawIn = false;
    for (auto& m : selects)
        sawIn |= LOWORD(m.wParam) == kIn && m.lParam == reinterpret_cast<LPARAM>(edit);
    EXPECT_TRUE(sawIn);
    EXPECT_EQ(selects.back().wParam, MAKEWPARAM(0, 0xFFFF));
    EXPECT_EQ(selects.back().lParam, 0);
    EXPECT_EQ(Popup(), nullptr);  // the popup is gone with the loop
}

TEST_F(MenuBar, TheMouseMovesAlongTheBarAndIntoSubmenus)
{
    HMENU file = GetSubMenu(bar, 0);
    RECT fileItem{}, editItem{};
    ASSERT_TRUE(GetMenuItemRect(window, bar, 0, &fileItem));
    ASSERT_TRUE(GetMenuItemRect(window, bar, 1, &editItem));
    auto moveTo = [&](POINT p) {
        HWND top = win32::detail::TopLevelWindowOf(WindowFromPoint(p));
        RECT c{};
        win32::detail::ClientScreenRect(top, c);
        int strip = GetMenu(top) ? GetSystemMetrics(SM_CYMENU) : 0;
        QTest::mouseMove(winqt::FormWidget(top), QPoint(p.x - c.left, p.y - c.top + strip));
    };
    auto opened = [&](HMENU m) {
        for (auto& [h, i] : Opened())
            if (h == m)
                return true;
        return false;
    };
    Script s;
    // Edit is open: over Search its submenu opens beside it, then Jump is clicked.
    s.steps.push_back([&] {
        RECT r{};
        if (!Popup() || !GetMenuItemRect(nullptr, edit, 2, &r))
            return false;
        moveTo(Centre(r));
        return true;
    });
    s.steps.push_back([&] {
        RECT r{};
        if (!opened(search) || !GetMenuItemRect(nullptr, search, 0, &r))
            return false;
        moveTo(Centre(r));
        ClickScreen(Centre(r));
        return true;
    });
    Run([&] { ClickScreen(Centre(editItem)); }, s);
    EXPECT_EQ(Opened(), (std::vector<std::pair<HMENU, int>>{{edit, 1}, {search, 2}}));
    EXPECT_EQ(Commands(), (std::vector<UINT>{kJump}));

    // Moving over File while Edit is open switches to File's popup.
    rec.clear();
    Script t;
    t.steps.push_back([&] {
        if (!Popup())
            return false;
        moveTo(Centre(fileItem));
        return true;
    });
    t.steps.push_back([&] {
        RECT r{};
        if (!opened(file) || !GetMenuItemRect(nullptr, file, 1, &r))
            return false;
        ClickScreen(Centre(r));
        return true;
    });
    Run([&] { ClickScreen(Centre(editItem)); }, t);
    EXPECT_EQ(Opened(), (std::vector<std::pair<HMENU, int>>{{edit, 1}, {file, 0}}));
    EXPECT_EQ(Commands(), (std::vector<UINT>{57601u}));
}

TEST_F(MenuBar, AltF10AndMnemonicsOpenTheBar)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        std::vector<Qt::Key> keys;
        std::vector<UINT> commands;
        std::vector<int> opened;  // indexes of the popups that opened
    } cases[] = {
        {"Alt, Down, Enter", [&] { QTest::keyClick(form(), Qt::Key_Alt); }, {Qt::Key_Down, Qt::Key_Return}, {kNew}, {0}},
        {"F10, Right, Down, Enter", [&] { QTest::keyClick(form(), Qt::Key_F10); },
         {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}, {kIn}, {1}},
        {"Alt+E, I", [&] { QTest::keyClick(form(), Qt::Key_E, Qt::AltModifier); }, {Qt::Key_I}, {kIn}, {1}},
        {"Alt+E, S, J", [&] { QTest::keyClick(form(), Qt::Key_E, Qt::AltModifier); }, {Qt::Key_E, Qt::Key_J},
         {kJump}, {1, 2}},
        {"Alt, Esc", [&] { QTest::keyClick(form(), Qt::Key_Alt); }, {Qt::Key_Escape}, {}, {}},
        {"Alt+E, Esc, Esc", [&] { QTest::keyClick(form(), Qt::Key_E, Qt::AltModifier); },
         {Qt::Key_Escape, Qt::Key_Escape}, {}, {1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        Script s;
        // The keys go in once the loop runs (its first fly-by message).
        s.steps.push_back([&] { return !rec.of(WM_MENUSELECT).empty(); });
        for (Qt::Key k : c.keys)
            s.steps.push_back([&, k] { return KeyStep(k); });
        Run(c.open, s);
        EXPECT_EQ(Commands(), c.commands);
        std::vector<int> opened;
        for (auto& [m, i] : Opened())
            opened.push_back(i);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(rec.of(WM_INITMENU).size(), 1u);
        EXPECT_EQ(Popup(), nullptr);
    }
}

TEST_F(MenuBar, GreyedItemsAndPopupsSendNothing)
{
    // Clicking the greyed "Set Out point" leaves the menu open and sends nothing.
    {
        RECT editItem{};
        ASSERT_TRUE(GetMenuItemRect(window, bar, 1, &editItem));
        Script s;
        s.steps.push_back([&] {
            RECT out{};
            if (!Popup() || !GetMenuItemRect(nullptr, edit, 1, &out))
                return false;
            ClickScreen(Centre(out));
            return true;
        });
        s.steps.push_back([&] { return Popup() != nullptr && KeyStep(Qt::Key_Escape) && KeyStep(Qt::Key_Escape); });
        Run([&] { ClickScreen(Centre(editItem)); }, s);
        EXPECT_TRUE(Commands().empty());
    }
    // The window greys the Search popup by its position when Edit opens: it does not open.
    for (bool grey : {true, false}) {
        SCOPED_TRACE(grey);
        rec.clear();
        rec.handler = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
            if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == edit)
                EnableMenuItem(edit, 2, MF_BYPOSITION | (grey ? MF_GRAYED : MF_ENABLED));
            return std::nullopt;
        };
        Script s;
        s.steps.push_back([&] { return !rec.of(WM_MENUSELECT).empty(); });
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Escape,
                          Qt::Key_Escape})
            s.steps.push_back([&, k] { return !rec.of(WM_EXITMENULOOP).empty() || KeyStep(k); });
        Run([&] { QTest::keyClick(form(), Qt::Key_E, Qt::AltModifier); }, s);
        rec.handler = nullptr;
        if (grey) {
            EXPECT_EQ(Opened(), (std::vector<std::pair<HMENU, int>>{{edit, 1}}));
            EXPECT_TRUE(Commands().empty());
        } else {
            EXPECT_EQ(Opened(), (std::vector<std::pair<HMENU, int>>{{edit, 1}, {search, 2}}));
            EXPECT_EQ(Commands(), (std::vector<UINT>{kJump}));
        }
    }
    // A greyed bar item does not open.
    EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED);
    rec.clear();
    Script s;
    s.steps.push_back([&] { return !rec.of(WM_MENUSELECT).empty() && KeyStep(Qt::Key_Escape); });
    Run([&] { QTest::keyClick(form(), Qt::Key_E, Qt::AltModifier); }, s);
    EXPECT_TRUE(Opened().empty());
}

TEST_F(MenuBar, TrackPopupMenuAtScreenCoordinates)
{
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 101, "Pla&y");
    AppendMenuA(popup, MF_STRING | MF_GRAYED, 102, "&Rec Level setting...");
    AppendMenuA(popup, MF_STRING, 103, "&Properties...");
    RECT c{};
    win32::detail::ClientScreenRect(window, c);
    POINT at{c.left + 200, c.top + 30};
    struct Case {
        UINT flags;
        int item;  // clicked, -1: a click outside
        Qt::MouseButton button;
        BOOL result;
        std::vector<UINT> commands;
    } cases[] = {
        {TPM_LEFTALIGN | TPM_RIGHTBUTTON, 2, Qt::RightButton, TRUE, {103}},
        {TPM_LEFTALIGN, 0, Qt::LeftButton, TRUE, {101}},
        {TPM_RETURNCMD, 2, Qt::LeftButton, 103, {}},
        {TPM_RETURNCMD | TPM_RIGHTALIGN, 1, Qt::LeftButton, -1, {}},  // greyed: stays open, then outside
        {TPM_RETURNCMD, -1, Qt::LeftButton, 0, {}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.flags);
        rec.clear();
        RECT placed{};
        Script s;
        s.steps.push_back([&] {
            HWND p = Popup();
            RECT r{};
            if (!p || !GetMenuItemRect(nullptr, popup, 0, &r))
                return false;
            GetWindowRect(p, &placed);
            if (k.item >= 0) {
                GetMenuItemRect(nullptr, popup, static_cast<UINT>(k.item), &r);
                ClickScreen(Centre(r), k.button);
            }
            if (k.item < 0 || k.result == -1)
                ClickScreen(POINT{c.left + 5, c.bottom - 5});  // in the window, outside the menu
            return true;
        });
        g_script = &s;
        BOOL result = TrackPopupMenu(popup, k.flags, at.x, at.y, 0, window, nullptr);
        g_script = nullptr;
        usertest::PumpPending();
        EXPECT_EQ(result, k.result == -1 ? 0 : k.result);
        EXPECT_EQ(Commands(), k.commands);
        if (k.flags & TPM_RIGHTALIGN)
            EXPECT_EQ(placed.right, at.x);
        else
            EXPECT_EQ(placed.left, at.x);
        EXPECT_EQ(placed.top, at.y);
        EXPECT_EQ(Opened(), (std::vector<std::pair<HMENU, int>>{{popup, 0}}));
        EXPECT_EQ(rec.of(WM_ENTERMENULOOP).at(0).wParam, WPARAM(TRUE));
        EXPECT_EQ(Popup(), nullptr);
    }
    DestroyMenu(popup);
}

}  // namespace
