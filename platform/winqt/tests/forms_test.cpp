// Forms on screen: where a window's form lies, what it shows, flushes, UpdateWindow, the
// formless windows of other threads, the style hints, and Qt widgets kept over children.
#include "guitest.h"

#include <win32x/surface.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <thread>

using namespace guitest;
using namespace usertest;

namespace {

// Adds nothing to GuiTest beyond a name for the group. Each test makes and destroys its own
// windows, and the fixture's TearDown then lets Qt delete the forms left behind.
class Forms : public GuiTest {};

TEST_F(Forms, FormLiesOverTheClientAreaAndShowsWhatWasDrawn)
{
    Recorder r;
    HWND popup = MakeWindow(r, "popup", WS_POPUP | WS_VISIBLE);
    HWND frame = MakeWindow(r, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_TRUE(popup && frame);
    ASSERT_TRUE(SetWindowPos(popup, nullptr, 100, 120, 200, 100, SWP_NOZORDER));
    QWidget* p = winqt::FormWidget(popup);
    QWidget* f = winqt::FormWidget(frame);
    ASSERT_TRUE(p && f);
    // A bare WS_POPUP has no frame, so form and window rectangle are the same.
    EXPECT_EQ(p->geometry(), QRect(100, 120, 200, 100));
    EXPECT_TRUE(p->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(f->windowFlags() & Qt::FramelessWindowHint);
    // The window rectangle is the client plus the layer's frame, never the window manager's.
    RECT wr;
    win32::detail::GetWindowRectState(frame, wr);
    RECT in = win32::detail::NonClientInsets(frame);
    // The form covers the client area alone: the insets move its corner in and come off its size
    // on both sides.
    EXPECT_EQ(f->geometry(), QRect(wr.left + in.left, wr.top + in.top, wr.right - wr.left - in.left - in.right,
                                   wr.bottom - wr.top - in.top - in.bottom));

    // Drawing in the surface reaches the screen through the queued flush.
    FillSurface(popup, RECT{0, 0, 200, 100}, 0xFFFFFF);
    // Red covers x 10 to 59 and y 20 to 49, so the probe at (15, 25) must be red and the one at
    // (100, 80) still white. The masks drop the alpha byte.
    FillSurface(popup, RECT{10, 20, 60, 50}, 0xFF0000);
    ASSERT_TRUE(PumpGui([&] {
        QImage s = ScreenOf(popup);
        return !s.isNull() && (s.pixel(15, 25) & 0xFFFFFF) == 0xFF0000u && (s.pixel(100, 80) & 0xFFFFFF) == 0xFFFFFFu;
    }));
    DestroyWindow(popup);
    DestroyWindow(frame);
    // The destroyed handle serves only as a lookup key here; it must no longer lead to a widget.
    EXPECT_EQ(winqt::FormWidget(popup), nullptr);
}

TEST_F(Forms, ManyDrawsBeforeTheFlushMakeOneRepaint)
{
    Recorder r;
    HWND w = MakeWindow(r, "strip", WS_POPUP | WS_VISIBLE);
    SetWindowPos(w, nullptr, 0, 0, 100, 10, SWP_NOZORDER);
    QWidget* form = winqt::FormWidget(w);
    ASSERT_TRUE(form);
    // Waits until the form is up before the counter goes in, so that the paints of the first
    // showing are not counted.
    ASSERT_TRUE(PumpGui([&] { return form->isVisible() && !ScreenOf(w).isNull(); }));
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Counts without consuming: false lets the paint go on to the form, which must still
            // draw for the wait below to end.
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    form->installEventFilter(&counter);
    // A hundred one-pixel draws from a worker thread, while the GUI thread does not pump.
    std::thread painter([&] {
        // Each strip is one pixel wide, so the hundred of them fill the window's width and mark
        // the surface dirty a hundred times.
        for (int x = 0; x < 100; ++x)
            FillSurface(w, RECT{x, 0, x + 1, 10}, 0x0000FF);
    });
    // The GUI thread is blocked here until the last draw is done. No flush can run in between, so
    // all the marks are pending when the pump starts; pumping earlier would make the count depend
    // on timing.
    painter.join();
    // Column 99 is drawn last, so its colour shows that the whole strip has arrived.
    ASSERT_TRUE(PumpGui([&] { return (ScreenOf(w).pixel(99, 5) & 0xFFFFFF) == 0x0000FFu; }));
    EXPECT_EQ(counter.paints, 1);
    form->removeEventFilter(&counter);
    DestroyWindow(w);
}

TEST_F(Forms, UpdateWindowBringsAPaintToTheScreenBeforeAnyPump)
{
    Recorder r;
    HWND splash = nullptr;
    // Set before the window exists, since the handler has to be there for its first paint. While
    // splash is still null, messages sent during creation fall through to the default.
    r.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_PAINT && h == splash) {
            FillSurface(h, RECT{0, 0, 50, 50}, 0x00FF00);
            // Without this the window would stay invalid and WM_PAINT would be due again.
            win32::detail::ValidateWindowPaint(h);
            return 0;
        }
        return std::nullopt;
    };
    // Created without WS_VISIBLE, so that ShowWindow can show it without activating it, which the
    // check of the active window relies on.
    splash = CreateWindowExA(WS_EX_TOPMOST, kClass, "splash", WS_POPUP, 300, 200, 50, 50, nullptr, nullptr, nullptr, &r);
    ShowWindow(splash, SW_SHOWNOACTIVATE);
    UpdateWindow(splash);
    // No message was pumped, no Qt event handled: the pixels are on the screen already.
    QImage s = ScreenOf(splash);
    ASSERT_FALSE(s.isNull());
    EXPECT_EQ(s.pixel(25, 25) & 0xFFFFFF, 0x00FF00u);
    EXPECT_NE(GetActiveWindow(), splash);
    EXPECT_TRUE(winqt::FormWidget(splash)->windowFlags() & Qt::WindowStaysOnTopHint);
    DestroyWindow(splash);
}

TEST_F(Forms, WindowsOfOtherThreadsStayFormless)
{
    Recorder r;
    HWND made = nullptr;
    // Starts as true, so the test passes only if the worker really asked and got false.
    bool hasForm = true;
    // The window is made, asked about and destroyed on the same thread, because only the thread
    // that owns a window may destroy it. The join makes both results readable here.
    std::thread worker([&] {
        made = MakeWindow(r, "worker", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        hasForm = win32::detail::WindowHasForm(made);
        DestroyWindow(made);
    });
    worker.join();
    // The handle's value outlives the window; a null one would mean that nothing was tested.
    ASSERT_TRUE(made);
    EXPECT_FALSE(hasForm);
}

TEST_F(Forms, FormKeepsToTheSizeLimitsOfTheWindow)
{
    Recorder r;
    // Installed before the window is made, so that the limits hold whenever the window asks for
    // them.
    r.handler = [](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (msg == WM_GETMINMAXINFO) {
            auto* mm = reinterpret_cast<MINMAXINFO*>(l);
            mm->ptMinTrackSize = POINT{300, 200};
            mm->ptMaxTrackSize = POINT{600, 400};
            return 0;
        }
        return std::nullopt;
    };
    HWND w = MakeWindow(r, "limits", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetWindowPos(w, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    QWidget* form = winqt::FormWidget(w);
    ASSERT_TRUE(form);
    RECT in = win32::detail::NonClientInsets(w);
    // Track sizes count the whole window with its frame, while Qt's limits apply to the client
    // area, hence the insets taken off.
    EXPECT_EQ(form->minimumWidth(), 300 - in.left - in.right);
    EXPECT_EQ(form->maximumHeight(), 400 - in.top - in.bottom);
    // A resize by the window manager (here: Qt's own) becomes a move of the window, with its
    // messages, within the limits.
    r.clear();
    // Too wide and too low at once. QWidget::resize clamps to the limits checked above, and with
    // the frame added back the window measures 600 by 200.
    form->resize(1000, 150);
    RECT wr;
    win32::detail::GetWindowRectState(w, wr);
    EXPECT_EQ(wr.right - wr.left, 600);
    EXPECT_EQ(wr.bottom - wr.top, 200);
    EXPECT_FALSE(r.of(WM_SIZE).empty());
    DestroyWindow(w);
}

TEST_F(Forms, WidgetOverAChildFollowsItAndItsProcedureSeesInputFirst)
{
    Recorder r;
    bool eatKeys = true;
    HWND top = MakeWindow(r, "top", WS_POPUP | WS_VISIBLE);
    SetWindowPos(top, nullptr, 50, 50, 300, 200, SWP_NOZORDER);
    HWND edit = MakeWindow(r, "edit", WS_CHILD | WS_VISIBLE, top, 5);
    MoveWindow(edit, 10, 20, 120, 24, TRUE);
    r.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == edit && msg == WM_KEYDOWN && eatKeys)
            return 0;
        return std::nullopt;
    };
    // Lives on the stack but becomes a child of the form, which decides the order at the end of
    // the test.
    QLineEdit line;
    ASSERT_TRUE(winqt::AttachWidget(edit, &line));
    EXPECT_EQ(line.parentWidget(), winqt::FormWidget(top));
    EXPECT_EQ(line.geometry(), QRect(10, 20, 120, 24));
    MoveWindow(edit, 30, 40, 100, 20, TRUE);
    // No pump in between: the widget has to follow within the MoveWindow call itself.
    EXPECT_EQ(line.geometry(), QRect(30, 40, 100, 20));
    ShowWindow(edit, SW_HIDE);
    EXPECT_FALSE(line.isVisible());
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);

    // The key is sent to the line edit, not to the form, and still has to reach the child's window
    // procedure first.
    QTest::keyClick(&line, Qt::Key_A);
    EXPECT_EQ(line.text(), QString());  // the procedure kept the key
    ASSERT_FALSE(r.of(WM_KEYDOWN).empty());
    EXPECT_EQ(r.of(WM_KEYDOWN).back().hwnd, edit);
    // A virtual key is the capital letter whatever the shift state; the text typed below is a
    // small "b".
    EXPECT_EQ(r.of(WM_KEYDOWN).back().wParam, (WPARAM)'A');
    eatKeys = false;
    QTest::keyClick(&line, Qt::Key_B);
    EXPECT_EQ(line.text(), QString("b"));  // left to the default: the widget types it
    // Qt deletes the children of a widget it destroys, and this one is on the stack, so it must be
    // detached before the window goes.
    winqt::DetachWidget(edit);
    DestroyWindow(top);
}

}  // namespace
