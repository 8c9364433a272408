// Scroll bar controls: their values through the scroll functions, every SB_ code from the mouse
// and the keys, and the repeat of a held arrow on the layer clock.
#include "controlstest.h"

#include <win32test/clock.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

using namespace controlstest;

namespace {

class ScrollBarControls : public ControlTest {
protected:
    // The codes of WM_VSCROLL / WM_HSCROLL from bar, in order.
    std::vector<int> Codes(HWND bar, UINT msg = WM_VSCROLL) const
    {
        std::vector<int> out;
        for (auto& s : r.of(msg))
            if (reinterpret_cast<HWND>(s.lParam) == bar)
                out.push_back(LOWORD(s.wParam));
        return out;
    }
    std::vector<int> Positions(HWND bar, int code) const
    {
        std::vector<int> out;
        for (auto& s : r.of(WM_VSCROLL))
            if (reinterpret_cast<HWND>(s.lParam) == bar && LOWORD(s.wParam) == code)
                out.push_back(HIWORD(s.wParam));
        return out;
    }
};

TEST_F(ScrollBarControls, ValuesAreKeptInRangeWithThePage)
{
    HWND bar = Make("ScrollBar", "", SBS_VERT, {10, 10, 27, 210}, 1);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 90); // the last page starts at 90
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nMin, 0);
    EXPECT_EQ(got.nMax, 99);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 90);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, -4, TRUE), 90);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 10, 20, TRUE));
    int lo = 0, hi = 0;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    // A page larger than the range is the range.
    si = SCROLLINFO{sizeof si, SIF_PAGE, 0, 0, 500, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, FALSE);
    got.fMask = SIF_PAGE;
    GetScrollInfo(bar, SB_CTL, &got);
    EXPECT_EQ(got.nPage, 11u);
    // A window's own bars keep their values too.
    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_POS, 0, 50, 0, 20, 0};
    EXPECT_EQ(SetScrollInfo(parent, SB_HORZ, &si, FALSE), 20);
    EXPECT_EQ(GetScrollPos(parent, SB_HORZ), 20);
}

TEST_F(ScrollBarControls, ArrowsPagesThumbAndKeysSendEveryCode)
{
    HWND bar = Make("ScrollBar", "", SBS_VERT | WS_TABSTOP, {10, 10, 27, 210}, 1);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    Settle();
    auto top = Pixels(bar);
    RECT rc;
    GetClientRect(bar, &rc);
    int arrow = rc.right;

    Click(bar, 8, rc.bottom - 3);         // the down arrow
    Click(bar, 8, 3);                     // the up arrow
    Click(bar, 8, rc.bottom - arrow - 5); // the track below the thumb
    EXPECT_EQ(Codes(bar),
              (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));

    // The thumb dragged half way down tracks and ends with its position.
    r.clear();
    Press(bar, 8, arrow + 3);
    QPoint to = At(bar, 8, rc.bottom / 2 + 3);
    QMouseEvent move(QEvent::MouseMove, to, form->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &move);
    Drain();
    Release(bar, 8, rc.bottom / 2 + 3);
    auto codes = Codes(bar);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[codes.size() - 3], SB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    int pos = Positions(bar, SB_THUMBPOSITION).at(0);
    EXPECT_GT(pos, 35);
    EXPECT_LT(pos, 55);
    EXPECT_EQ(Positions(bar, SB_THUMBTRACK).back(), pos);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0); // the parent moves it
    SetScrollPos(bar, SB_CTL, pos, TRUE);
    EXPECT_NE(Pixels(bar), top);

    r.clear();
    SetFocus(bar);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End})
        Key(k);
    EXPECT_EQ(Codes(bar),
              (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL,
                                SB_PAGEUP, SB_ENDSCROLL, SB_TOP, SB_ENDSCROLL, SB_BOTTOM, SB_ENDSCROLL}));
    HWND horz = Make("ScrollBar", "", SBS_HORZ, {40, 10, 240, 27}, 2);
    SendMessageA(horz, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageA(horz, WM_KEYDOWN, VK_UP, 0); // not a key of a horizontal bar
    EXPECT_EQ(Codes(horz, WM_HSCROLL), (std::vector<int>{SB_LINERIGHT, SB_ENDSCROLL}));
}

TEST_F(ScrollBarControls, AHeldArrowRepeatsOnTheLayerClockAndAHeldPageStopsAtTheThumb)
{
    win32test::ManualClock clock;
    HWND bar = Make("ScrollBar", "", SBS_VERT, {10, 10, 27, 210}, 1);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    RECT rc;
    GetClientRect(bar, &rc);
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, rc.bottom - 3));
    auto downs = [&] {
        auto c = Codes(bar);
        return std::count(c.begin(), c.end(), SB_LINEDOWN);
    };
    EXPECT_EQ(downs(), 1);
    clock.advance(399);
    Drain();
    EXPECT_EQ(downs(), 1);
    clock.advance(1);
    ASSERT_TRUE(usertest::PumpUntil([&] { return downs() == 2; }));
    clock.advance(50);
    ASSERT_TRUE(usertest::PumpUntil([&] { return downs() == 3; }));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, rc.bottom - 3));
    clock.advance(500);
    Drain();
    EXPECT_EQ(downs(), 3);
    EXPECT_EQ(Codes(bar).back(), SB_ENDSCROLL);

    // Holding the track above the thumb pages until the thumb covers the mouse; the parent
    // moves the thumb on each page as a program does.
    r.clear();
    r.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_VSCROLL && LOWORD(wParam) == SB_PAGEUP) {
            HWND from = reinterpret_cast<HWND>(lParam);
            SetScrollPos(from, SB_CTL, GetScrollPos(from, SB_CTL) - 10, TRUE);
        }
        return std::nullopt;
    };
    SetScrollPos(bar, SB_CTL, 90, TRUE);
    int y = rc.right + 20;
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, y));
    clock.advance(400);
    for (int i = 0; i < 40; ++i) {
        Drain();
        clock.advance(50);
    }
    Drain();
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, y));
    auto codes = Codes(bar);
    auto pages = std::count(codes.begin(), codes.end(), SB_PAGEUP);
    int pos = GetScrollPos(bar, SB_CTL);
    EXPECT_GT(pos, 0); // it stopped once the thumb lay under the mouse
    EXPECT_LT(pos, 40);
    EXPECT_EQ(pages, (90 - pos) / 10);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    r.handler = nullptr;
}

} // namespace
