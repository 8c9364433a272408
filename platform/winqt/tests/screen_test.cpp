// Windows over windows on a real X display: what the X server shows on its root window, with no
// window manager and with one. An owned window lies above its owner whatever raises the owner.
#include "guitest.h"
#include "xscreen.h"

#include <winqt/winqt.h>
#include <win32x/windows.h>
#include <win32x/surface.h>

#include <commctrl.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

constexpr int IDD_OVER = 400, IDC_CHOICE = 401;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

RECT ClientOnScreen(HWND h)
{
    RECT c{};
    win32::detail::ClientScreenRect(h, c);
    return c;
}

// Share of a top-level window's client area where the root shows what the window drew.
double ShareShown(const QImage& screen, HWND top)
{
    RECT c = ClientOnScreen(top);
    long same = 0, all = 0;
    win32::detail::WithSurface(top, [&](win32::detail::SurfaceView& v) {
        for (int y = 0; y < std::min<int>(v.height, c.bottom - c.top); ++y)
            for (int x = 0; x < std::min<int>(v.width, c.right - c.left); ++x) {
                int sx = c.left + x, sy = c.top + y;
                if (sx < 0 || sy < 0 || sx >= screen.width() || sy >= screen.height())
                    continue;
                ++all;
                uint32_t drawn = reinterpret_cast<const uint32_t*>(v.bits + y * v.stride)[x] & 0xFFFFFF;
                same += (screen.pixel(sx, sy) & 0xFFFFFF) == drawn;
            }
    });
    return all ? double(same) / double(all) : 0.0;
}

// Share of a widget's rectangle where the root shows the widget's own rendering.
double ShareShown(const QImage& screen, QWidget* w)
{
    QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPoint at = w->mapToGlobal(QPoint(0, 0));
    long same = 0, all = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            QPoint s = at + QPoint(x, y);
            if (!screen.rect().contains(s))
                continue;
            ++all;
            same += (screen.pixel(s) & 0xFFFFFF) == (own.pixel(x, y) & 0xFFFFFF);
        }
    return all ? double(same) / double(all) : 0.0;
}

class OnScreen : public usertest::UserTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.start(GetParam()));
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "winqt_screen_tests";
        static char* argv[] = {name, nullptr};
        winqt::Start(argc, argv);
        ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
        usertest::UserTest::SetUp();
        root.appendMachineIni("[System]\nLanguage=1033\n");
    }
    void TearDown() override
    {
        if (main)
            DestroyWindow(main);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        winqt::Stop();
        delete qApp;
    }
    // The owner: a frame painted red in WM_PAINT, shown and on the screen.
    void ShowMain()
    {
        red.handler = Fill(RGB(255, 0, 0));
        main = CreateWindowExA(0, usertest::kClass, "main", WS_OVERLAPPEDWINDOW, 100, 84, 800, 600, nullptr, nullptr,
                               nullptr, &red);
        ASSERT_TRUE(main);
        ShowWindow(main, SW_SHOW);
        UpdateWindow(main);
        ASSERT_TRUE(Shows(main));
    }
    static usertest::Recorder::Handler Fill(COLORREF colour)
    {
        return [colour](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT c;
            GetClientRect(h, &c);
            HBRUSH b = CreateSolidBrush(colour);
            FillRect(dc, &c, b);
            DeleteObject(b);
            EndPaint(h, &ps);
            return 0;
        };
    }
    // Whether the root shows what the window drew (nearly all of it), pumping until it does.
    bool Shows(HWND top)
    {
        return Until([&] { return ShareShown(last, top) >= 0.99; }, top);
    }
    bool Shows(QWidget* w)
    {
        return Until([&] { return ShareShown(last, w) >= 0.98; }, nullptr);
    }
    bool Until(const std::function<bool()>& seen, HWND top)
    {
        bool ok = guitest::PumpGui([&] {
            last = display.root();
            return !last.isNull() && seen();
        });
        if (!ok) {
            last.save(QString::fromStdString(root.path() + "/root.png"));
            ADD_FAILURE() << "the root does not show the window (" << (top ? ShareShown(last, top) : 0.0)
                          << " of it); its image is in " << root.path();
        }
        return ok;
    }
    // The user's step inside a modal loop: polled from a timer of the GUI thread until it holds
    // (then act runs) or ten seconds have gone (then giveUp runs, so that the loop ends).
    void During(std::function<bool()> ready, std::function<void()> act, std::function<void()> giveUp)
    {
        auto* t = new QTimer;
        DWORD start = GetTickCount();
        QObject::connect(t, &QTimer::timeout, [=, this] {
            if (ready()) {
                t->stop();
                t->deleteLater();
                act();
            } else if (GetTickCount() - start > 10000) {
                t->stop();
                t->deleteLater();
                ADD_FAILURE() << "a step inside the modal loop never came; root image in " << root.path();
                last.save(QString::fromStdString(root.path() + "/root.png"));
                giveUp();
            }
        });
        t->start(20);
    }
    bool RootShows(HWND top)
    {
        last = display.root();
        return !last.isNull() && ShareShown(last, top) >= 0.99;
    }
    // The root shows the menu itself: what the layer drew for it, mostly the menu colour (its
    // items), not an empty window.
    bool RootShowsMenu(HWND menuWindow)
    {
        if (!RootShows(menuWindow))
            return false;
        RECT c = ClientOnScreen(menuWindow);
        COLORREF menu = GetSysColor(COLOR_MENU);
        uint32_t rgb = (uint32_t(GetRValue(menu)) << 16) | (uint32_t(GetGValue(menu)) << 8) | GetBValue(menu);
        return xscreen::ShareOf(last, c.left, c.top, c.right, c.bottom, rgb) > 0.5;
    }

    xscreen::Display display;
    QImage last;
    usertest::Recorder red;
    HWND main = nullptr;
};

TEST_P(OnScreen, OwnedPopupStaysAboveItsOwner)
{
    ShowMain();
    usertest::Recorder green;
    green.handler = Fill(RGB(0, 255, 0));
    HWND popup = CreateWindowExA(0, usertest::kClass, "", WS_POPUP | WS_BORDER, 250, 200, 200, 150, main, nullptr,
                                 nullptr, &green);
    ASSERT_TRUE(popup);
    ShowWindow(popup, SW_SHOW);
    UpdateWindow(popup);
    ASSERT_TRUE(Shows(popup));
    EXPECT_GT(xscreen::ShareOf(last, 260, 210, 440, 340, kGreen), 0.99);
    // The owner activated and painted again: it stays below what it owns.
    SetActiveWindow(main);
    InvalidateRect(main, nullptr, TRUE);
    UpdateWindow(main);
    EXPECT_TRUE(Until([&] { return xscreen::ShareOf(last, 120, 110, 240, 190, kRed) > 0.99 &&
                                   xscreen::ShareOf(last, 260, 210, 440, 340, kGreen) > 0.99; }, popup));
    // A tip (a topmost tool window shown without activation) over the owner, then the owner is
    // activated again.
    usertest::Recorder yellow;
    yellow.handler = Fill(RGB(255, 255, 0));
    HWND tip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, usertest::kClass, "tip",
                               WS_POPUP | WS_BORDER, 500, 500, 120, 24, main, nullptr, nullptr, &yellow);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    UpdateWindow(tip);
    EXPECT_TRUE(Shows(tip));
    SetActiveWindow(popup);
    SetActiveWindow(main);
    EXPECT_TRUE(Shows(tip));
    EXPECT_TRUE(Shows(popup));
    DestroyWindow(tip);
    DestroyWindow(popup);
}

TEST_P(OnScreen, TrackedMenuShowsOverItsOwner)
{
    ShowMain();
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 101, "&First");
    AppendMenuA(menu, MF_STRING, 102, "&Second");
    HWND shown = nullptr;
    bool seen = false;
    // The owner is activated while its menu is up (coming back from another window): the menu
    // stays above it.
    usertest::Recorder blue;
    blue.handler = Fill(RGB(0, 0, 255));
    HWND other = CreateWindowExA(0, usertest::kClass, "other", WS_OVERLAPPEDWINDOW, 0, 0, 90, 60, nullptr, nullptr,
                                 nullptr, &blue);
    ShowWindow(other, SW_SHOW);
    During([&] { return (shown = FindWindowA("#32768", nullptr)) && IsWindowVisible(shown); }, [&] {
        SetActiveWindow(main);
        During([&] { return RootShowsMenu(shown); }, [&] { seen = true; EndMenu(); }, [] { EndMenu(); });
    }, [] { EndMenu(); });
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, 300, 300, 0, main, nullptr);
    DestroyWindow(other);
    EXPECT_TRUE(seen) << "menu share " << (shown ? ShareShown(last, shown) : -1.0);
    DestroyMenu(menu);
}

TEST_P(OnScreen, MenuBarPopupShowsItsItems)
{
    ShowMain();
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    for (UINT id = 101; id <= 108; ++id)
        AppendMenuA(file, MF_STRING, id, ("Item &" + std::to_string(id)).c_str());
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    SetMenu(main, bar);
    DrawMenuBar(main);
    ASSERT_TRUE(Shows(main));
    HWND shown = nullptr;
    bool seen = false;
    During([&] { return (shown = FindWindowA("#32768", nullptr)) && IsWindowVisible(shown); }, [&] {
        During([&] { return RootShowsMenu(shown); }, [&] { seen = true; EndMenu(); }, [] { EndMenu(); });
    }, [] { EndMenu(); });
    SendMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, 'f');
    EXPECT_TRUE(seen) << "menu share " << (shown ? ShareShown(last, shown) : -1.0) << "; root image in " << root.path();
    if (!seen)
        last.save(QString::fromStdString(root.path() + "/root.png"));
    SetMenu(main, nullptr);
    DestroyMenu(bar);
}

INT_PTR CALLBACK OverProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        HWND combo = GetDlgItem(dlg, IDC_CHOICE);
        for (const char* s : {"one", "two", "three", "four"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        auto& run = *reinterpret_cast<std::function<void(HWND)>*>(lParam);
        run(dlg);
        return TRUE;
    }
    if (msg == WM_TIMER && wParam == 7) {
        KillTimer(dlg, 7);
        // A message box from the dialog's timer, over the dialog.
        SetWindowLongPtrA(dlg, GWLP_USERDATA, MessageBoxA(dlg, "Over the dialog", "Box", MB_OKCANCEL));
        return TRUE;
    }
    return FALSE;
}

TEST_P(OnScreen, DialogItsDroppedListAndItsMessageBoxShowOverTheOwner)
{
    ShowMain();
    HWND dialog = nullptr, list = nullptr;
    bool dialogSeen = false, listSeen = false, boxSeen = false;
    QMessageBox* box = nullptr;
    auto end = [&] { if (dialog) EndDialog(dialog, IDCANCEL); };
    std::function<void(HWND)> run = [&](HWND dlg) {
        dialog = dlg;
        During([&] { return IsWindowVisible(dialog) && RootShows(dialog); }, [&] {
            dialogSeen = true;
            // The owner painted again while the dialog runs (it is disabled, not hidden).
            InvalidateRect(main, nullptr, TRUE);
            UpdateWindow(main);
            SendDlgItemMessageA(dialog, IDC_CHOICE, CB_SHOWDROPDOWN, TRUE, 0);
            During([&] {
                list = FindWindowA("ComboLBox", nullptr);
                return list && IsWindowVisible(list) && RootShows(list);
            }, [&] {
                listSeen = true;
                SendDlgItemMessageA(dialog, IDC_CHOICE, CB_SHOWDROPDOWN, FALSE, 0);
                SetTimer(dialog, 7, 10, nullptr);
                During([&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                            box = b;
                    if (!box)
                        return false;
                    last = display.root();
                    return ShareShown(last, box) >= 0.98;
                }, [&] {
                    boxSeen = true;
                    box->button(QMessageBox::Ok)->click();
                    During([&] { return GetWindowLongPtrA(dialog, GWLP_USERDATA) != 0 && RootShows(dialog); },
                           [&] { EndDialog(dialog, IDOK); }, end);
                }, [&] { if (box) box->button(QMessageBox::Cancel)->click(); end(); });
            }, end);
        }, end);
    };
    INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_OVER), main, OverProc, reinterpret_cast<LPARAM>(&run));
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(listSeen);
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(result, IDOK);
}

// A page over a tab control's display area, made after the tabs (so after them in the order of
// the dialog, as a property sheet has it): a click on a control of the page moves the focus off
// the tabs, and the page stays as it was drawn.
TEST_P(OnScreen, APageOverTabsStaysWhenAClickTakesTheFocusFromTheTabs)
{
    ShowMain();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    HWND tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 10, 10,
                                400, 300, main, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    ASSERT_TRUE(tabs);
    for (const char* name : {"First", "Second"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(name);
        SendMessageA(tabs, TCM_INSERTITEMA, SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
    RECT area{10, 10, 410, 310};
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    usertest::Recorder blue;
    blue.handler = Fill(RGB(0, 0, 255));
    HWND page = CreateWindowExA(WS_EX_CONTROLPARENT, usertest::kClass, "", WS_CHILD | WS_VISIBLE, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, main, nullptr, nullptr, &blue);
    HWND radio = CreateWindowExA(0, "Button", "Radio", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 20, 20,
                                 120, 20, page, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    ASSERT_TRUE(page && radio);
    UpdateWindow(main);
    RECT pageOnScreen{}, radioOnScreen{}, tabsOnScreen{};
    GetWindowRect(page, &pageOnScreen);
    GetWindowRect(radio, &radioOnScreen);
    GetWindowRect(tabs, &tabsOnScreen);
    // The second tab clicked (the tabs take the focus), then the radio.
    RECT second{};
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ASSERT_TRUE(Shows(main));
    ASSERT_TRUE(display.click(tabsOnScreen.left + (second.left + second.right) / 2,
                              tabsOnScreen.top + (second.top + second.bottom) / 2));
    ASSERT_TRUE(guitest::PumpGui([&] { return GetFocus() == tabs && SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == 1; }));
    ASSERT_TRUE(Shows(main));
    ASSERT_TRUE(display.click(radioOnScreen.left + 6, (radioOnScreen.top + radioOnScreen.bottom) / 2));
    ASSERT_TRUE(guitest::PumpGui([&] { return GetFocus() == radio && SendMessageA(radio, BM_GETCHECK, 0, 0); }));
    // The page's blue outside the radio is all there on the screen.
    EXPECT_TRUE(Until([&] {
        return ShareShown(last, main) >= 0.99 &&
               xscreen::ShareOf(last, pageOnScreen.left, radioOnScreen.bottom + 2, pageOnScreen.right,
                                pageOnScreen.bottom, 0x0000FF) > 0.99;
    }, main));
    DestroyWindow(page);  // before its recorder goes
    DestroyWindow(tabs);
}

INSTANTIATE_TEST_SUITE_P(Desktop, OnScreen, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithWindowManager" : "Bare"; });

}  // namespace
