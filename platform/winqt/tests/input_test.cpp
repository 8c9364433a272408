// Qt input as the window messages: mouse with hit tests, activation and parent notification,
// double clicks, capture, the wheel, keys with their parameters, closing, dropped files.
#include "guitest.h"

#include <shellapi.h>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <fstream>

using namespace guitest;
using namespace usertest;

namespace {

// The numbers expected in the tests follow from this layout: top is a frameless popup at screen
// (200, 100), 300 by 200, and child lies in it at (50, 40), 100 by 60. A form point is therefore a
// client point of top; subtract (50, 40) for the child, add (200, 100) for the screen.
class Input : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        top = MakeWindow(r, "top", WS_POPUP | WS_VISIBLE);
        SetWindowPos(top, nullptr, 200, 100, 300, 200, SWP_NOZORDER);
        child = MakeWindow(r, "child", WS_CHILD | WS_VISIBLE, top, 9);
        MoveWindow(child, 50, 40, 100, 60, FALSE);
        form = winqt::FormWidget(top);
        ASSERT_TRUE(form);
        // Handles what creation and placing left in the queue, so that the log is empty when a
        // test starts.
        PumpPending();
        r.clear();
    }
    void TearDown() override
    {
        // Comes before the base TearDown, which lets Qt delete the form that this call gives up.
        // The child goes with its parent. In the closing test the window is gone already and the
        // call merely fails.
        DestroyWindow(top);
        GuiTest::TearDown();
    }
    // Messages of one window, in the order seen, among those listed.
    std::vector<UINT> at(HWND w, std::initializer_list<UINT> only)
    {
        // The result follows the log, not the order of the list, so comparing it with an expected
        // list checks both the order and the number of messages.
        std::vector<UINT> out;
        for (auto& s : r.log())
            if (s.hwnd == w)
                for (UINT m : only)
                    if (s.msg == m)
                        out.push_back(m);
        return out;
    }
    Recorder r;
    HWND top = nullptr, child = nullptr;
    QWidget* form = nullptr;
};

TEST_F(Input, ClickOnAChildHitTestsActivatesNotifiesTheParentThenQueuesTheButton)
{
    // Makes the window inactive, so that the press has an activation to ask for.
    win32::detail::DeactivateFromForm();
    r.clear();
    // Form point (60, 50) is (10, 10) in the child, which the button message must carry.
    QTest::mousePress(form, Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 50));
    ASSERT_TRUE(PumpGui([&] { return !r.of(WM_LBUTTONDOWN).empty(); }));
    EXPECT_EQ(at(child, {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN}));
    auto down = r.of(WM_LBUTTONDOWN)[0];
    EXPECT_EQ(down.hwnd, child);
    EXPECT_EQ(down.lParam, MAKELPARAM(10, 10));
    EXPECT_EQ(down.wParam, (WPARAM)(MK_LBUTTON | MK_SHIFT));
    auto notes = r.of(WM_PARENTNOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].hwnd, top);
    EXPECT_EQ(LOWORD(notes[0].wParam), WM_LBUTTONDOWN);
    // The parent is told the place in its own client coordinates, so here the point stays (60,
    // 50).
    EXPECT_EQ(notes[0].lParam, MAKELPARAM(60, 50));
    auto activate = r.of(WM_MOUSEACTIVATE)[0];
    // The low word is the hit-test result, the high word the mouse message that caused the
    // activation.
    EXPECT_EQ(LOWORD(activate.lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(activate.lParam), WM_LBUTTONDOWN);
    EXPECT_EQ(GetActiveWindow(), top);
    // The high bit means that the button is down now; it must be set between press and release and
    // clear afterwards.
    EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(60, 50));
    ASSERT_TRUE(PumpGui([&] { return !r.of(WM_LBUTTONUP).empty(); }));
    EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);

    // A middle press tells its message in WM_SETCURSOR; a disabled child's click goes to its parent.
    EnableWindow(child, FALSE);
    r.clear();
    QTest::mouseClick(form, Qt::MiddleButton, {}, QPoint(60, 50));
    ASSERT_TRUE(PumpGui([&] { return !r.of(WM_MBUTTONUP).empty(); }));
    EXPECT_EQ(r.of(WM_MBUTTONDOWN)[0].hwnd, top);
    EXPECT_EQ(r.of(WM_MBUTTONDOWN)[0].lParam, MAKELPARAM(60, 50));
    // With the child disabled, top receives WM_SETCURSOR too. Its high word names the mouse
    // message, so one entry is expected for the press and one for the release.
    std::vector<WORD> cursorMsgs;
    for (auto& s : r.of(WM_SETCURSOR))
        if (s.hwnd == top)
            cursorMsgs.push_back(HIWORD(s.lParam));
    EXPECT_EQ(cursorMsgs, (std::vector<WORD>{WM_MBUTTONDOWN, WM_MBUTTONUP}));
}

TEST_F(Input, DoubleClicksOnlyForClassesThatAskForThem)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "DoubleClickWindow";
    // The class style is what asks for double clicks; the plain child's class goes without
    // WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND dbl = MakeWindow(r, "dbl", WS_CHILD | WS_VISIBLE, top, 10, "DoubleClickWindow");
    MoveWindow(dbl, 200, 10, 50, 50, FALSE);
    r.clear();
    // Two quick clicks in each child. The second point is (10, 10) inside the new child, and being
    // in another window its first press must not count as a repeat of the clicks before it.
    for (QPoint at : {QPoint(60, 50) /* the plain child */, QPoint(210, 20) /* the double-click child */}) {
        QTest::mouseClick(form, Qt::LeftButton, {}, at);
        QTest::mouseClick(form, Qt::LeftButton, {}, at);
    }
    // A release follows a double click as well, so four releases mean that all the presses have
    // been seen.
    ASSERT_TRUE(PumpGui([&] { return r.of(WM_LBUTTONUP).size() >= 4; }));
    EXPECT_EQ(at(child, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    EXPECT_EQ(at(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
}

TEST_F(Input, CapturedMouseKeepsArrivingOutsideTheWindow)
{
    // No button is held during the moves, so the capture alone has to bring them to the child.
    SetCapture(child);
    // What the window system delivers to a form that grabbed the mouse.
    for (QPoint at : {QPoint(5, 190) /* outside the child */, QPoint(-40, 250) /* outside the form */}) {
        QMouseEvent move(QEvent::MouseMove, at, form->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form, &move);
    }
    ASSERT_TRUE(PumpGui([&] { return r.of(WM_MOUSEMOVE).size() >= 2; }));
    auto moves = r.of(WM_MOUSEMOVE);
    EXPECT_EQ(moves[0].hwnd, child);
    // Form point (5, 190) minus the child's (50, 40) gives (-45, 150), and (-40, 250) gives x =
    // -90. The signed macro matters: LOWORD would turn -45 into 65491.
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), -45);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 150);
    EXPECT_EQ(moves.back().hwnd, child);
    EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), -90);
    // A captured mouse has its target already, so no window is asked for a hit test.
    EXPECT_TRUE(r.of(WM_NCHITTEST).empty());
    ReleaseCapture();
    // Nothing is pumped after ReleaseCapture: the message is sent within the call, not posted.
    ASSERT_EQ(r.of(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(r.of(WM_CAPTURECHANGED)[0].hwnd, child);
    POINT pt;
    GetCursorPos(&pt);
    // The cursor position is that of the last move in screen coordinates, even though it lies
    // outside the form.
    EXPECT_EQ(pt.x, 200 - 40);
}

TEST_F(Input, WheelGoesToTheFocusWindowInNotchesOf120AndUpToTheParent)
{
    SetFocus(child);
    QPoint at(60, 50);
    // An angle delta of -240 is two notches of 120 towards the user. They arrive as one message
    // with the whole delta; the two messages awaited below are the child's and its parent's.
    QWheelEvent wheel(at, form->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(form, &wheel);
    ASSERT_TRUE(PumpGui([&] { return r.of(WM_MOUSEWHEEL).size() >= 2; }));
    auto w = r.of(WM_MOUSEWHEEL);
    EXPECT_EQ(w[0].hwnd, child);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w[0].wParam), -240);
    EXPECT_EQ(LOWORD(w[0].wParam), MK_CONTROL);
    // Unlike the button messages, the wheel carries screen coordinates: 200 + 60 and 100 + 50.
    EXPECT_EQ(w[0].lParam, MAKELPARAM(260, 150));  // screen coordinates
    EXPECT_EQ(w[1].hwnd, top);  // the default passes it up
}

TEST_F(Input, KeysGoToTheLayersFocusWindowWithTheirParameters)
{
    // Qt hands the keys to the form; the window with the layer's focus, here the child, must get
    // them.
    SetFocus(child);
    // One key with the message, virtual key and scan code it must produce. F10 comes as
    // WM_SYSKEYDOWN even without Alt, so its Alt bit is expected to be clear, while Alt+X has it
    // set.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        UINT msg;
        WPARAM vk;
        int scan;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, WM_KEYDOWN, 'A', 0x1E},
        {Qt::Key_BracketLeft, Qt::NoModifier, WM_KEYDOWN, 0xDB, 0x1A},
        {Qt::Key_BracketRight, Qt::NoModifier, WM_KEYDOWN, 0xDD, 0x1B},
        {Qt::Key_F1, Qt::NoModifier, WM_KEYDOWN, VK_F1, 0x3B},
        {Qt::Key_F12, Qt::NoModifier, WM_KEYDOWN, VK_F12, 0x58},
        {Qt::Key_F10, Qt::NoModifier, WM_SYSKEYDOWN, VK_F10, 0x44},
        {Qt::Key_Menu, Qt::NoModifier, WM_KEYDOWN, VK_APPS, 0x5D},
        {Qt::Key_X, Qt::AltModifier, WM_SYSKEYDOWN, 'X', 0x2D},
        {Qt::Key_Left, Qt::NoModifier, WM_KEYDOWN, VK_LEFT, 0x4B},
    };
    for (auto& c : cases) {
        r.clear();
        // A press without its release, so that the key-down message can be checked on its own.
        QTest::keyPress(form, c.key, c.mods);
        // Qt presses a modifier as a key of its own first.
        auto ofKey = [&](UINT msg) {
            // Keeps the messages of this virtual key alone. With Alt+X, the Alt key itself arrives
            // first and would otherwise be taken for the X.
            std::vector<Seen> out;
            for (auto& s : r.of(msg))
                if (s.wParam == c.vk)
                    out.push_back(s);
            return out;
        };
        ASSERT_TRUE(PumpGui([&] { return !ofKey(c.msg).empty(); })) << c.vk;
        auto m = ofKey(c.msg)[0];
        EXPECT_EQ(m.hwnd, child);
        EXPECT_EQ(m.wParam, c.vk);
        // Bits 16 to 23 hold the scan code and the low word the repeat count: for A they are 0x1E
        // and 1.
        EXPECT_EQ((m.lParam >> 16) & 0xFF, c.scan) << c.vk;
        EXPECT_EQ(m.lParam & 0xFFFF, 1);
        // Bit 29 tells whether Alt was down.
        EXPECT_EQ(((m.lParam >> 29) & 1) != 0, (c.mods & Qt::AltModifier) != 0);
        EXPECT_EQ((m.lParam >> 31) & 1, 0);
        QTest::keyRelease(form, c.key, c.mods);
        // Both key-up messages are numbered one above their key-down: WM_KEYUP after WM_KEYDOWN,
        // WM_SYSKEYUP after WM_SYSKEYDOWN.
        ASSERT_TRUE(PumpGui([&] { return !ofKey(c.msg + 1).empty(); })) << c.vk;
        EXPECT_EQ((ofKey(c.msg + 1)[0].lParam >> 30) & 3, 3);  // previous state and transition
    }
    // The text of a key becomes WM_CHAR; the menu key asks for a context menu.
    r.clear();
    QTest::keyClick(form, 'Q');
    QTest::keyClick(form, Qt::Key_Menu);
    // The menu key was clicked last, so once its message is here the character of Q must have come
    // too.
    ASSERT_TRUE(PumpGui([&] { return !r.of(WM_CONTEXTMENU).empty(); }));
    ASSERT_FALSE(r.of(WM_CHAR).empty());
    EXPECT_EQ(r.of(WM_CHAR)[0].wParam, (WPARAM)'Q');
    EXPECT_EQ(r.of(WM_CHAR)[0].hwnd, child);
}

TEST_F(Input, AltF4AndAQtCloseBecomeTheCloseCommand)
{
    // While true, the handler swallows WM_CLOSE and the window survives; once false, the default
    // handling destroys it.
    bool keep = true;
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CLOSE && keep)
            return 0;
        return std::nullopt;
    };
    // The window manager's close box of a window that is not active: first the click that
    // would activate it, on the close box, then the close command.
    win32::detail::DeactivateFromForm();
    r.clear();
    form->close();
    ASSERT_TRUE(PumpGui([&] { return !r.of(WM_CLOSE).empty(); }));
    EXPECT_EQ(at(top, {WM_MOUSEACTIVATE, WM_SYSCOMMAND, WM_CLOSE}),
              (std::vector<UINT>{WM_MOUSEACTIVATE, WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_EQ(LOWORD(r.of(WM_MOUSEACTIVATE)[0].lParam), HTCLOSE);
    EXPECT_EQ(HIWORD(r.of(WM_MOUSEACTIVATE)[0].lParam), WM_LBUTTONDOWN);
    EXPECT_EQ(r.of(WM_SYSCOMMAND)[0].wParam, (WPARAM)SC_CLOSE);
    EXPECT_TRUE(IsWindow(top));
    EXPECT_TRUE(form->isVisible());  // Qt never closes a form by itself
    keep = false;
    // Gives the key a target in this window before Alt+F4 is sent through the form.
    SetFocus(top);
    QTest::keyClick(form, Qt::Key_F4, Qt::AltModifier);
    ASSERT_TRUE(PumpGui([&] { return !IsWindow(top); }));
}

TEST_F(Input, DroppedFilesReachTheWindowThatAcceptsThemWithTheirDrivePaths)
{
    std::string a = "/tmp/winqt-drop-a.avi", b = "/tmp/winqt-drop-b.avi";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is dropped.
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
    QPoint at(60, 50);
    // A drag from another program: it enters the form, then drops.
    auto enter = [&] {
        // The event keeps only a pointer to the data, which therefore has to outlive every event
        // sent here.
        QDragEnterEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form, &e);
        return e.isAccepted();
    };
    EXPECT_FALSE(enter());  // nobody accepts files yet
    DragAcceptFiles(top, TRUE);
    std::vector<std::string> names;
    POINT pt{};
    r.handler = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_DROPFILES) {
            HDROP h = reinterpret_cast<HDROP>(wp);
            // The index 0xFFFFFFFF asks for the number of files instead of a name.
            UINT n = DragQueryFileA(h, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char name[MAX_PATH];
                DragQueryFileA(h, i, name, MAX_PATH);
                names.push_back(name);
            }
            DragQueryPoint(h, &pt);
            // Frees the drop handle, so names and point have to be read before it.
            DragFinish(h);
            return 0;
        }
        return std::nullopt;
    };
    EXPECT_TRUE(enter());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form, &drop);
    // The handler collects all names in one go, so a list that is not empty is also complete.
    ASSERT_TRUE(PumpGui([&] { return !names.empty(); }));
    EXPECT_EQ(r.of(WM_DROPFILES)[0].hwnd, top);  // the child does not accept files: its parent does
    // Unix paths appear under drive Z: with backslashes, in the order of the URLs.
    EXPECT_EQ(names, (std::vector<std::string>{"Z:\\tmp\\winqt-drop-a.avi", "Z:\\tmp\\winqt-drop-b.avi"}));
    // The point is relative to top, the window that received the drop, not to the child under the
    // pointer, where x would be 10.
    EXPECT_EQ(pt.x, 60);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

}  // namespace
