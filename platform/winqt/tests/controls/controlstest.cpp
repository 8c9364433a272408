/*
 * Drives controls through events sent to the parent's form, then pumps the queue so that the
 * window messages they cause are handled before the helper returns. Make remembers each created
 * child for Settle to wait on, the recorder gathers what the parent receives, and the pixel
 * readers look at the parent's surface. SetUp has to succeed first, as the helpers use parent and
 * form without checking them.
 */
#include "controlstest.h"

#include <win32x/windows.h>

#include <QApplication>

namespace controlstest {

void ControlTest::SetUp()
{
    GuiTest::SetUp();
    parent = usertest::MakeWindow(r, "controls", WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(parent);
    SetWindowPos(parent, nullptr, 100, 80, 420, 320, SWP_NOZORDER);
    form = winqt::FormWidget(parent);
    ASSERT_TRUE(form);
    SetActiveWindow(parent);
    usertest::PumpPending();
}

void ControlTest::TearDown()
{
    DestroyWindow(parent);
    GuiTest::TearDown();
}

HWND ControlTest::Make(const char* cls, const char* text, DWORD style, RECT rc, int id, DWORD exStyle)
{
    HWND h = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, rc.left, rc.top, rc.right - rc.left,
                             rc.bottom - rc.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                             nullptr);
    // A fatal assertion needs a function returning void, so a failed creation is recorded as a
    // failure and the null handle goes back to the caller, kept out of made.
    EXPECT_TRUE(h) << cls;
    if (h)
        made.push_back(h);
    return h;
}

void ControlTest::Settle()
{
    EXPECT_TRUE(guitest::PumpGui([&] {
        if (win32::detail::WindowNeedsPaint(parent))
            return false;
        // A test may destroy a control itself while the handle stays in made, so dead handles are
        // passed over.
        for (HWND h : made)
            if (IsWindow(h) && win32::detail::WindowNeedsPaint(h))
                return false;
        return true;
    }));
}

std::vector<usertest::Seen> ControlTest::Commands(int code) const
{
    std::vector<usertest::Seen> out;
    for (auto& s : r.of(WM_COMMAND))
        if (HIWORD(s.wParam) == code)
            out.push_back(s);
    return out;
}

std::string ControlTest::Text(HWND hwnd)
{
    char buf[512] = {};
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

QPoint ControlTest::At(HWND control, int x, int y) const
{
    POINT pt{x, y};
    // A point outside the control's client area is shifted just the same, which lets tests aim at
    // a scroll bar in the frame.
    MapWindowPoints(control, parent, &pt, 1);
    return QPoint(pt.x, pt.y);
}

void ControlTest::Press(HWND control, int x, int y)
{
    QTest::mousePress(form, Qt::LeftButton, {}, At(control, x, y));
    Drain();
}

void ControlTest::Release(HWND control, int x, int y)
{
    QTest::mouseRelease(form, Qt::LeftButton, {}, At(control, x, y));
    Drain();
}

void ControlTest::Click(HWND control, int x, int y)
{
    Press(control, x, y);
    Release(control, x, y);
}

void ControlTest::Type(const QString& text)
{
    QTest::keyClicks(form, text);
    Drain();
}

void ControlTest::Key(Qt::Key key, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(form, key, mods);
    Drain();
}

std::vector<uint32_t> ControlTest::Pixels(HWND control) const
{
    RECT wr;
    // Counts from the window rectangle, frame included, whereas Pixel counts from the client area.
    GetWindowRect(control, &wr);
    POINT tl{wr.left, wr.top};
    ScreenToClient(parent, &tl);
    std::vector<uint32_t> out;
    for (int y = 0; y < wr.bottom - wr.top; ++y)
        for (int x = 0; x < wr.right - wr.left; ++x)
            out.push_back(guitest::SurfacePixel(parent, tl.x + x, tl.y + y));
    return out;
}

uint32_t ControlTest::Pixel(HWND control, int x, int y) const
{
    POINT pt{x, y};
    MapWindowPoints(control, parent, &pt, 1);
    return guitest::SurfacePixel(parent, pt.x, pt.y);
}

} // namespace controlstest
