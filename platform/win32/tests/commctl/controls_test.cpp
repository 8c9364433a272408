// The up-down, trackbar, progress bar and tab control: what they tell their parent for the mouse,
// keys and the layer clock, and what their messages answer.
#include "usertest.h"

#include <commctrl.h>
#include <win32test/clock.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace usertest;

namespace {

// The controls created here report to `parent`, whose messages go into `rec`. A test sends input
// straight to the control's handle and then reads what the parent was told. The trackbar and tab
// fixtures below build on this one.
class Controls : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        parent = MakeWindow(rec, "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ASSERT_TRUE(parent);
    }
    // Destroying the parent also destroys its child windows, so a test has to destroy a control
    // itself only when it must be gone earlier.
    void TearDown() override { DestroyWindow(parent); }

    // For a child window the menu argument of CreateWindowExA carries the control id, which is why
    // the number is widened to pointer size and cast to HMENU. A test that adds a second control
    // passes another id, such as 101.
    HWND Child(const char* cls, DWORD style, int x, int y, int cx, int cy, int id = 100, const char* text = "")
    {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }

    // The scroll codes (and positions) the parent got, in order.
    std::vector<std::pair<int, int>> Scrolls(UINT msg = WM_HSCROLL)
    {
        std::vector<std::pair<int, int>> out;
        // The low word of wParam is the scroll code and the high word a 16-bit position, read as
        // signed so that a negative one survives. The position means something only with the thumb
        // codes, so for the others the tests compare just `first`.
        for (auto& s : rec.of(msg))
            out.push_back({LOWORD(s.wParam), static_cast<short>(HIWORD(s.wParam))});
        return out;
    }

    Recorder rec;
    HWND parent = nullptr;
};

// ---- up-down ----

struct Spin {
    std::vector<int> deltas;  // iDelta of each UDN_DELTAPOS
    // When set, the parent answers UDN_DELTAPOS with 1, which forbids the step.
    bool refuse = false;
    bool resetToZero = false;  // as a delta generator: the position goes back to 0 after each step
};

// The handler keeps a reference to `spin`, so the caller's Spin has to exist for as long as steps
// can arrive.
void WatchSpin(Recorder& rec, Spin& spin)
{
    rec.handler = [&spin](HWND, UINT msg, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        // NMUPDOWN begins with an NMHDR, so the same lParam can first be read as the header to
        // learn the code and only then as the larger structure.
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == UDN_DELTAPOS) {
            spin.deltas.push_back(reinterpret_cast<NMUPDOWN*>(lp)->iDelta);
            return spin.refuse ? 1 : 0;
        }
        // The scroll message comes after the step was taken and its lParam is the up-down itself.
        // Setting 0 from inside the handler makes the next step start at 0 again, so a large
        // increment such as 1800 never adds up towards the range end.
        if (msg == WM_VSCROLL && LOWORD(wp) == SB_THUMBPOSITION && spin.resetToZero)
            SendMessageA(reinterpret_cast<HWND>(lp), UDM_SETPOS32, 0, 0);
        return std::nullopt;
    };
}

// Holding the arrow must give the first step at the press and further ones from the timer, each as
// large as the acceleration table says for the time held so far.
TEST_F(Controls, HeldSpinArrowAcceleratesOnTheLayerClock)
{
    struct Case {
        const char* name;
        // The increments that apply from 0, 3, 6 and 9 seconds of holding.
        UINT inc[4];
    } cases[] = {{"NTSC", {1, 30, 300, 1800}}, {"PAL", {1, 25, 250, 1500}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Time is moved by hand, so how long the arrow is held does not depend on the speed of the
        // machine. The clock is made before the control and its timers.
        win32test::ManualClock clock;
        rec.clear();
        Spin spin;
        spin.resetToZero = true;
        WatchSpin(rec, spin);
        HWND ud = Child(UPDOWN_CLASS, 0, 10, 10, 16, 24);
        ASSERT_TRUE(ud);
        // wParam is the lower end and lParam the upper one. With the upper end larger, the upper
        // arrow counts upwards.
        SendMessageA(ud, UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
        // Each UDACCEL pairs seconds held with the increment used from then on, in ascending order
        // of time. For NTSC the press gives 1, and the repeats after 3, 6 and 9 seconds give 30,
        // 300 and 1800.
        UDACCEL table[4] = {{0, c.inc[0]}, {3, c.inc[1]}, {6, c.inc[2]}, {9, c.inc[3]}};
        ASSERT_TRUE(SendMessageA(ud, UDM_SETACCEL, 4, reinterpret_cast<LPARAM>(table)));
        SendMessageA(ud, UDM_SETPOS32, 0, 0);

        // The control is 24 pixels high, so y = 4 falls in the upper half. The press itself makes
        // the first step, before any time passes.
        SendMessageA(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 4));  // the upper arrow
        for (int i = 0; i < 3; ++i) {
            // However many repeat intervals fit into 3 seconds, pumping once after the jump must
            // yield a single step. That is why one press and three rounds make four deltas.
            clock.advance(3000);
            PumpPending();
        }
        // This has to be fatal, because the loop below indexes four entries.
        ASSERT_EQ(spin.deltas.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(spin.deltas[i], static_cast<int>(c.inc[i])) << "after " << 3 * i << " s";
        EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 0);  // the program put it back each time

        SendMessageA(ud, WM_LBUTTONUP, 0, MAKELPARAM(8, 4));
        auto codes = Scrolls(WM_VSCROLL);
        // Four steps with one SB_THUMBPOSITION each, and one SB_ENDSCROLL for the release.
        ASSERT_EQ(codes.size(), 5u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(codes[i].first, SB_THUMBPOSITION);
        EXPECT_EQ(codes[4].first, SB_ENDSCROLL);
        DestroyWindow(ud);
        // The handler refers to this round's `spin`, so it is dropped before that object goes out
        // of scope.
        rec.handler = nullptr;
    }
}

// A step that would leave the range stops at its end. Every row is a short click with no time
// passing, so it makes exactly one step of 1.
TEST_F(Controls, SpinStepsClampAtTheRangeEnds)
{
    Spin spin;
    WatchSpin(rec, spin);
    HWND ud = Child(UPDOWN_CLASS, 0, 10, 10, 16, 24);
    SendMessageA(ud, UDM_SETRANGE32, static_cast<WPARAM>(-32767), 32767);
    struct Case {
        // `y` picks the arrow in the 24-pixel control: 4 is the upper one, 20 the lower one. From
        // 5 a click at 20 gives 4, while from -32767 it changes nothing.
        int start, y, expected;
    } cases[] = {
        {32767, 4, 32767},     // up at the top
        {32766, 4, 32767},     // up to the top
        {-32767, 20, -32767},  // down at the bottom
        {5, 20, 4},
    };
    for (const Case& c : cases) {
        SendMessageA(ud, UDM_SETPOS32, 0, c.start);
        SendMessageA(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, c.y));
        SendMessageA(ud, WM_LBUTTONUP, 0, MAKELPARAM(8, c.y));
        EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), c.expected) << c.start;
    }
    // The default range runs from 100 down to 0: the up arrow goes towards 0.
    HWND plain = Child(UPDOWN_CLASS, 0, 40, 10, 16, 24, 101);
    // UDM_GETRANGE puts the upper end in the low word and the lower end in the high word, so
    // MAKELONG(0, 100) means upper 0 and lower 100. The upper arrow moves towards the upper end,
    // hence 50 becomes 49.
    EXPECT_EQ(SendMessageA(plain, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
    SendMessageA(plain, UDM_SETPOS, 0, MAKELONG(50, 0));
    SendMessageA(plain, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 4));
    SendMessageA(plain, WM_LBUTTONUP, 0, MAKELPARAM(8, 4));
    // Only the low word is the position; the high word of UDM_GETPOS is an error flag.
    EXPECT_EQ(LOWORD(SendMessageA(plain, UDM_GETPOS, 0, 0)), 49);
}

// The parent is asked before the position changes. A nonzero answer cancels the step and its
// SB_THUMBPOSITION, but the release still ends the scroll.
TEST_F(Controls, RefusedDeltaLeavesThePositionAndSendsNoScroll)
{
    Spin spin;
    spin.refuse = true;
    WatchSpin(rec, spin);
    HWND ud = Child(UPDOWN_CLASS, 0, 10, 10, 16, 24);
    SendMessageA(ud, UDM_SETRANGE32, 0, 100);
    SendMessageA(ud, UDM_SETPOS32, 0, 10);
    SendMessageA(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 4));
    SendMessageA(ud, WM_LBUTTONUP, 0, MAKELPARAM(8, 4));
    EXPECT_EQ(spin.deltas, std::vector<int>{1});
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 10);
    auto codes = Scrolls(WM_VSCROLL);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].first, SB_ENDSCROLL);
}

TEST_F(Controls, SpinKeepsItsBuddysTextAndTakesItsArrowKeys)
{
    // The buddy has to exist before the up-down, because UDS_AUTOBUDDY takes the window just
    // before it in z-order.
    HWND buddy = MakeWindow(rec, "", WS_CHILD | WS_VISIBLE, parent, 50);
    MoveWindow(buddy, 10, 10, 100, 22, FALSE);
    HWND ud = Child(UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 0, 16, 10);
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), buddy);
    RECT b, u;
    GetWindowRect(buddy, &b);
    GetWindowRect(ud, &u);
    // UDS_ALIGNRIGHT makes room inside the buddy's old rectangle: 100 wide less the 16 of the
    // up-down leaves 84. The up-down sits against its right edge and takes its height of 22 in
    // place of the 10 it was created with.
    EXPECT_EQ(b.right - b.left, 84);
    EXPECT_EQ(u.left, b.right);
    EXPECT_EQ(u.bottom - u.top, 22);

    SendMessageA(ud, UDM_SETRANGE32, 0, 100000);
    SendMessageA(ud, UDM_SETPOS32, 0, 1234);
    char text[32];
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "1,234");
    // The arrow keys in the buddy step the control; the typed text is where the step starts.
    SetWindowTextA(buddy, "2,000");
    // The key goes to the buddy's handle, not to the up-down, so this passes only if the up-down
    // gets to see its buddy's keys. The step starts from the typed 2,000 and gives 2,001; from the
    // stored 1234 it would have given 1,235.
    SendMessageA(buddy, WM_KEYDOWN, VK_UP, 1);
    // Bits 30 and 31 are set as in a real key release: the key was down before and is now going
    // up.
    SendMessageA(buddy, WM_KEYUP, VK_UP, 1 | (3u << 30));
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "2,001");
    // Text that is no number: GETPOS says so in its high word and keeps the position.
    SetWindowTextA(buddy, "abc");
    LRESULT pos = SendMessageA(ud, UDM_GETPOS, 0, 0);
    EXPECT_NE(HIWORD(pos), 0);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 2001);

    // The style is changed on the living control, so it has to be looked at when the text is
    // written and not just at creation.
    SetWindowLongA(ud, GWL_STYLE, GetWindowLongA(ud, GWL_STYLE) | UDS_NOTHOUSANDS);
    SendMessageA(ud, UDM_SETPOS32, 0, 54321);
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "54321");
}

// ---- trackbar ----

class TrackbarControl : public Controls {
protected:
    void SetUp() override
    {
        Controls::SetUp();
        // TBS_ENABLESELRANGE is needed for the selection messages tested below. The width of 216
        // and the height of 30 are what the mouse positions in these tests rely on.
        tb = Child(TRACKBAR_CLASS, TBS_AUTOTICKS | TBS_ENABLESELRANGE, 10, 10, 216, 30);
        ASSERT_TRUE(tb);
        SendMessageA(tb, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
    }
    // The rectangle is in the trackbar's client coordinates, so its points can go straight into
    // mouse messages sent to `tb`.
    RECT Thumb()
    {
        RECT r{};
        SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    HWND tb = nullptr;
};

// A press on the channel pages towards the mouse at once, then repeats until the thumb is there,
// and must not run on to the end of the range.
TEST_F(TrackbarControl, ChannelClickPagesAndRepeatsWhileHeld)
{
    win32test::ManualClock clock;
    SendMessageA(tb, TBM_SETPAGESIZE, 0, 10);
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 12));
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 10);
    // Held: the page steps repeat on the layer clock until the thumb reaches the mouse.
    for (int i = 0; i < 20; ++i) {
        // Twenty rounds are more than the nine further pages from 10 to 100. If the repeat did not
        // stop at the mouse, the bar would end at 100 and the check against 100 below would fail.
        clock.advance(400);
        PumpPending();
    }
    RECT th = Thumb();
    // The thumb has to stop at the mouse: its left edge is not past x = 150 and its right edge is
    // at most 10 pixels short of it.
    EXPECT_LE(th.left, 150);
    EXPECT_GE(th.right + 10, 150);
    LONG held = static_cast<LONG>(SendMessageA(tb, TBM_GETPOS, 0, 0));
    EXPECT_GT(held, 10);
    EXPECT_LT(held, 100);
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(150, 12));
    auto codes = Scrolls();
    ASSERT_GE(codes.size(), 3u);
    // The last entry is the end code, so the loop leaves it out.
    for (size_t i = 0; i + 1 < codes.size(); ++i)
        EXPECT_EQ(codes[i].first, TB_PAGEDOWN);
    EXPECT_EQ(codes.back().first, TB_ENDTRACK);
    // Starting at 0, each TB_PAGEDOWN adds 10, so the number of page codes equals the position
    // over ten. A bar that stopped at 70 must have sent seven.
    EXPECT_EQ(static_cast<int>(codes.size()) - 1, held / 10);
    // A click before the thumb pages up.
    rec.clear();
    // The thumb now stands near x = 150, so x = 12 lies before it. No time passes before the
    // release, which gives one page and the end code.
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 12));
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(12, 12));
    codes = Scrolls();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].first, TB_PAGEUP);
    EXPECT_EQ(codes[1].first, TB_ENDTRACK);
}

TEST_F(TrackbarControl, ThumbDragTracksEachMoveThenTellsThePositionAndTheEnd)
{
    RECT th = Thumb();
    // The middle of the thumb is where the press lands; a press beside it would page instead of
    // starting a drag.
    int x = (th.left + th.right) / 2, y = (th.top + th.bottom) / 2;
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 40, y));
    SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 100, y));
    // The point is far outside the 216-pixel control, yet the drag goes on and the position stops
    // at 100.
    SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 500, y));  // beyond the end
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(x + 500, y));
    auto codes = Scrolls();
    // The press alone tells nothing. The three moves give one TB_THUMBTRACK each, and the release
    // adds TB_THUMBPOSITION with the final position and then TB_ENDTRACK.
    ASSERT_EQ(codes.size(), 5u);
    EXPECT_EQ(codes[0].first, TB_THUMBTRACK);
    EXPECT_EQ(codes[1].first, TB_THUMBTRACK);
    EXPECT_EQ(codes[2].first, TB_THUMBTRACK);
    EXPECT_GT(codes[0].second, 0);
    EXPECT_GT(codes[1].second, codes[0].second);
    EXPECT_EQ(codes[2].second, 100);
    EXPECT_EQ(codes[3], std::make_pair(TB_THUMBPOSITION, 100));
    EXPECT_EQ(codes[4].first, TB_ENDTRACK);
    // Every notification names the trackbar.
    for (auto& s : rec.of(WM_HSCROLL))
        EXPECT_EQ(reinterpret_cast<HWND>(s.lParam), tb);
}

// Each key sends its code when pressed and TB_ENDTRACK when released. With line and page size 0
// the position stays at 50, but the parent still hears of the key.
TEST_F(TrackbarControl, KeysGiveTheirCodesAndZeroSizesStillNotify)
{
    struct Case {
        WPARAM vk;
        int code;
        LONG expected;  // from 50 with line 0 and page 0
    } cases[] = {
        {VK_HOME, TB_TOP, 0}, {VK_END, TB_BOTTOM, 100}, {VK_LEFT, TB_LINEUP, 50},
        {VK_DOWN, TB_LINEDOWN, 50}, {VK_PRIOR, TB_PAGEUP, 50}, {VK_NEXT, TB_PAGEDOWN, 50},
    };
    SendMessageA(tb, TBM_SETLINESIZE, 0, 0);
    // TBM_SETPAGESIZE returns the size it replaces. The range is 0 to 100, so the default is 20.
    EXPECT_EQ(SendMessageA(tb, TBM_SETPAGESIZE, 0, 0), 20);  // the default: a fifth of the range
    for (const Case& c : cases) {
        rec.clear();
        // Setting the position from the program sends no scroll message, so the two codes counted
        // below come from the key alone.
        SendMessageA(tb, TBM_SETPOS, TRUE, 50);
        SendMessageA(tb, WM_KEYDOWN, c.vk, 1);
        SendMessageA(tb, WM_KEYUP, c.vk, 1 | (3u << 30));
        auto codes = Scrolls();
        ASSERT_EQ(codes.size(), 2u) << c.vk;
        EXPECT_EQ(codes[0].first, c.code);
        EXPECT_EQ(codes[1].first, TB_ENDTRACK);
        EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), c.expected);
    }
    // Sizes given move by them.
    SendMessageA(tb, TBM_SETLINESIZE, 0, 3);
    SendMessageA(tb, TBM_SETPOS, TRUE, 50);
    SendMessageA(tb, WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 53);
}

TEST_F(TrackbarControl, ProgramChangesTellNobodyAndStayInTheRange)
{
    rec.clear();
    SendMessageA(tb, TBM_SETPOS, TRUE, 250);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 100);
    // Narrowing the range pulls the position along: 100 no longer fits and becomes 60.
    SendMessageA(tb, TBM_SETRANGEMAX, TRUE, 60);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 60);
    // The lower end may be negative, so limits and positions have to be treated as signed: -50
    // stops at -20.
    SendMessageA(tb, TBM_SETRANGEMIN, TRUE, -20);
    SendMessageA(tb, TBM_SETPOS, TRUE, -50);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), -20);
    SendMessageA(tb, TBM_SETSEL, FALSE, MAKELONG(10, 40));
    // Only the end of the selection moves, from 40 to 45; its start stays at 10.
    SendMessageA(tb, TBM_SETSELEND, TRUE, 45);
    EXPECT_EQ(SendMessageA(tb, TBM_GETSELSTART, 0, 0), 10);
    EXPECT_EQ(SendMessageA(tb, TBM_GETSELEND, 0, 0), 45);
    SendMessageA(tb, TBM_CLEARSEL, TRUE, 0);
    // An empty selection is one whose start and end are equal, whatever their value.
    EXPECT_EQ(SendMessageA(tb, TBM_GETSELEND, 0, 0), SendMessageA(tb, TBM_GETSELSTART, 0, 0));
    EXPECT_TRUE(rec.of(WM_HSCROLL).empty());

    // The thumb sits on the channel and moves along it with the position; the channel follows a
    // move of the control.
    RECT channel{}, before = Thumb();
    SendMessageA(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // The position is -20, the lowest, so the thumb is at the left end and still may not stick out
    // of the channel. Vertically it has to reach past the channel on both sides.
    EXPECT_GE(before.left, channel.left);
    EXPECT_LE(before.right, channel.right);
    EXPECT_LT(before.top, channel.top);
    EXPECT_GT(before.bottom, channel.bottom);
    MoveWindow(tb, 0, 0, 416, 30, TRUE);
    RECT wider{};
    SendMessageA(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&wider));
    // The control grew from 216 to 416 pixels, and the channel's right edge must move by the same
    // 200.
    EXPECT_EQ(wider.right - channel.right, 200);
}

// Both extremes strain the step from position to pixel: a range of length 0 would divide by zero,
// and 1000000000 times the channel's width does not fit in 32 bits.
TEST_F(TrackbarControl, EmptyAndHugeRangesDraw)
{
    // A bar made with the range 0..0 (filled in later), then one over a day of frames with a tic
    // for every frame.
    SendMessageA(tb, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageA(tb, TBM_SETRANGEMAX, TRUE, 0);
    RECT th{};
    SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    EXPECT_GT(th.right, th.left);
    // UpdateWindow paints at once, so the drawing code runs here with the empty range, before the
    // next one is set.
    UpdateWindow(tb);
    SendMessageA(tb, TBM_SETRANGEMAX, TRUE, 2000000000);
    // With a tic for every unit there are two billion of them. Painting has to finish in
    // reasonable time, so it cannot draw them one by one.
    SendMessageA(tb, TBM_SETTICFREQ, 1, 0);
    SendMessageA(tb, TBM_SETPOS, TRUE, 1000000000);
    UpdateWindow(tb);
    RECT channel{};
    SendMessageA(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    // Half of the range must put the thumb's middle at the channel's middle, with 2 pixels allowed
    // for rounding.
    EXPECT_NEAR((th.left + th.right) / 2, (channel.left + channel.right) / 2, 2);
}

TEST_F(TrackbarControl, AFocusedBarShowsTheFocusMarkAroundItself)
{
    // The pixels of the control's outer ring that differ from its background.
    auto marked = [&] {
        // The painting must be finished before pixels are read, or the count would describe the
        // look before the change of focus.
        UpdateWindow(tb);
        RECT c;
        GetClientRect(tb, &c);
        HDC dc = GetDC(tb);
        const COLORREF face = GetPixel(dc, 1, 1);  // the background, inside the ring
        int n = 0;
        for (int x = 0; x < c.right; ++x)
            n += (GetPixel(dc, x, 0) != face) + (GetPixel(dc, x, c.bottom - 1) != face);
        // The rows start at 1 and end one before the bottom, because the corners were already
        // counted with the top and bottom edges.
        for (int y = 1; y < c.bottom - 1; ++y)
            n += (GetPixel(dc, 0, y) != face) + (GetPixel(dc, c.right - 1, y) != face);
        ReleaseDC(tb, dc);
        return n;
    };
    SetFocus(nullptr);
    EXPECT_EQ(marked(), 0);
    SetFocus(tb);
    ASSERT_EQ(GetFocus(), tb);
    // The size gives the threshold. A 216 by 30 area has a ring of 488 pixels, of which a dotted
    // line marks about 244; more than 123 is asked for, which leaves room for how the dots fall at
    // the corners.
    RECT c;
    GetClientRect(tb, &c);
    // Every other pixel of the ring: the dotted rectangle.
    EXPECT_GT(marked(), (c.right + c.bottom) / 2);
    // Losing the focus has to repaint as well, so that no dots stay behind.
    SetFocus(nullptr);
    EXPECT_EQ(marked(), 0);
}

TEST_F(TrackbarControl, VerticalTrackbarTellsThroughVScroll)
{
    HWND v = Child(TRACKBAR_CLASS, TBS_VERT, 250, 10, 30, 200, 101);
    SendMessageA(v, TBM_SETRANGE, FALSE, MAKELONG(0, 10));
    // The minimum is at the top, so the down key raises the position by one line, from 0 to 1. No
    // key release is sent, so there is a single code and no TB_ENDTRACK.
    SendMessageA(v, WM_KEYDOWN, VK_DOWN, 1);
    auto codes = Scrolls(WM_VSCROLL);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].first, TB_LINEDOWN);
    EXPECT_EQ(SendMessageA(v, TBM_GETPOS, 0, 0), 1);
    RECT th{};
    SendMessageA(v, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    EXPECT_GT(th.bottom - th.top, 0);
    EXPECT_LT(th.bottom - th.top, th.right - th.left);  // the thumb lies across the channel
    EXPECT_TRUE(Scrolls(WM_HSCROLL).empty());
}

// ---- progress bar ----

TEST_F(Controls, ProgressHoldsItsPositionInTheRangeAndWrapsItsStep)
{
    HWND pb = Child(PROGRESS_CLASS, 0, 10, 10, 200, 16);
    // Each message returns the value it replaces: the old position, or the old step for
    // PBM_SETSTEP. The rows build on one another, so their order matters.
    struct Case {
        UINT msg;
        WPARAM wp;
        LRESULT returned;
        int after;
    } steps[] = {
        {PBM_SETPOS, 50, 0, 50},   {PBM_SETPOS, 150, 50, 100}, {PBM_DELTAPOS, WPARAM(-30), 100, 70},
        {PBM_SETSTEP, 20, 10, 70}, {PBM_STEPIT, 0, 70, 90},    {PBM_STEPIT, 0, 90, 10},
        {PBM_DELTAPOS, WPARAM(-50), 10, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(SendMessageA(pb, s.msg, s.wp, 0), s.returned) << s.msg;
        EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), s.after) << s.msg;
    }
    // The old range comes back with its low end in the low word. The position was 0, so the new
    // range of 10 to 20 lifts it to 10.
    EXPECT_EQ(SendMessageA(pb, PBM_SETRANGE, 0, MAKELPARAM(10, 20)), MAKELONG(0, 100));
    EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 10);
    SendMessageA(pb, PBM_SETRANGE32, 0, 1000000);
    PBRANGE range{};
    // With FALSE the return value is the high limit; the structure receives both. A million does
    // not fit in 16 bits, so this also shows that the 32-bit range is kept whole.
    EXPECT_EQ(SendMessageA(pb, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 1000000);
    EXPECT_EQ(range.iLow, 0);
    SendMessageA(pb, PBM_SETPOS, 999999, 0);
    EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 999999);
}

// ---- tab control ----

class TabControl : public Controls {
protected:
    void SetUp() override
    {
        Controls::SetUp();
        tab = Child(WC_TABCONTROL, 0, 0, 0, 300, 200);
        ASSERT_TRUE(tab);
        const char* names[] = {"Video", "Audio", "Deck"};
        for (int i = 0; i < 3; ++i) {
            TCITEM item{};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            item.pszText = const_cast<char*>(names[i]);
            // A distinct number for each tab, so a test can tell which item an index leads to:
            // index 1 must give 11.
            item.lParam = 10 + i;
            ASSERT_EQ(SendMessageA(tab, TCM_INSERTITEM, i, reinterpret_cast<LPARAM>(&item)), i);
        }
        // The handler is set last, so nothing sent while the tabs were being inserted gets into
        // `codes`.
        rec.handler = [this](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
            if (msg != WM_NOTIFY)
                return std::nullopt;
            auto* h = reinterpret_cast<NMHDR*>(lp);
            // The selection is asked for while the notification is still being handled. That shows
            // whether the control had already changed it when it told the parent.
            codes.push_back({h->code, static_cast<int>(SendMessageA(h->hwndFrom, TCM_GETCURSEL, 0, 0))});
            // A nonzero answer to TCN_SELCHANGING forbids the change; the other notifications get
            // 0.
            return h->code == TCN_SELCHANGING && refuse ? 1 : 0;
        };
    }
    // The tab's rectangle is asked for at each click, since tab widths depend on their texts. A
    // failed assertion here ends only this helper, not the test that called it.
    void Click(int i)
    {
        RECT r{};
        ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
        SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        SendMessageA(tab, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // Each notification with the selection when it came.
    std::vector<std::pair<UINT, int>> codes;
    bool refuse = false;
    HWND tab = nullptr;
};

TEST_F(TabControl, ChoosingATabAsksThenTellsAndARefusalKeepsTheSelection)
{
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
    // The first tab is selected from the start. TCN_SELCHANGING therefore still sees 0 and
    // TCN_SELCHANGE already sees 2.
    Click(2);
    std::vector<std::pair<UINT, int>> expected{{NM_CLICK, 0}, {TCN_SELCHANGING, 0}, {TCN_SELCHANGE, 2}};
    EXPECT_EQ(codes, expected);
    codes.clear();
    refuse = true;
    Click(1);
    SendMessageA(tab, WM_KEYDOWN, VK_LEFT, 1);
    // The refused click gives NM_CLICK and the question, the refused key only the question. No
    // TCN_SELCHANGE follows either.
    expected = {{NM_CLICK, 2}, {TCN_SELCHANGING, 2}, {TCN_SELCHANGING, 2}};
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    // The program's choice tells nobody.
    codes.clear();
    // `refuse` is still true, yet this succeeds because a choice by the program is not put to the
    // parent. The old index is returned; 7 is out of range, gives -1 and leaves the selection at
    // 0.
    EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
}

TEST_F(TabControl, ItemsRectsAndTheDisplayArea)
{
    TCITEM item{};
    char text[16];
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    // The caller supplies the buffer and its size, and the control copies the text into it.
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(tab, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, "Audio");
    EXPECT_EQ(item.lParam, 11);
    RECT a{}, b{};
    SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
    SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a.right, b.left);
    EXPECT_GT(a.right - a.left, 0);

    // The display area lies under the tabs, and growing it back gives the window rectangle.
    RECT window{0, 0, 300, 200}, area = window;
    // FALSE turns a window rectangle into the display area inside it, TRUE does the reverse. The
    // two must use the same margins or the rectangle would not come back unchanged.
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GE(area.top, a.bottom);
    EXPECT_GT(area.left, 0);
    SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_TRUE(EqualRect(&area, &window));

    // Deleting the selected tab leaves none; deleting one before the selection moves it.
    SendMessageA(tab, TCM_SETCURSEL, 2, 0);
    SendMessageA(tab, TCM_DELETEITEM, 0, 0);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
    SendMessageA(tab, TCM_DELETEITEM, 1, 0);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 1);
}

TEST_F(TabControl, PageIconsComeFromTheImageList)
{
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    HDC screen = GetDC(nullptr);
    // The bitmap is 32 wide and the list's images are 16, so one add makes two images.
    // ImageList_Add returns the index of the first, 0.
    HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(ImageList_Add(images, strip, nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(images), 2);
    SendMessageA(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    // The width is measured with the image list already set but no image on the tab, so the
    // difference below comes from the icon alone.
    RECT plain{};
    SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&plain));
    TCITEM item{};
    item.mask = TCIF_IMAGE;
    item.iImage = 1;
    SendMessageA(tab, TCM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    RECT withIcon{};
    SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&withIcon));
    EXPECT_GE(withIcon.right - withIcon.left, plain.right - plain.left + 16);
    // A wrong value goes in first, so reading 1 afterwards proves that TCM_GETITEM filled the
    // field.
    item.iImage = -5;
    SendMessageA(tab, TCM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.iImage, 1);
    UpdateWindow(parent);  // draws with the icon
    // The list is taken off the control before it is destroyed, because the tab control lives
    // until TearDown and does not own the list.
    SendMessageA(tab, TCM_SETIMAGELIST, 0, 0);
    DeleteObject(strip);
    EXPECT_TRUE(ImageList_Destroy(images));
}

TEST_F(Controls, InitCommonControlsSucceedsAndTheClassesExistWithoutIt)
{
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&icc));
    InitCommonControls();
    // Window class names ignore case, so the spelling in capitals must find its class too.
    for (const char* cls : {"msctls_trackbar32", "MSCTLS_UPDOWN32", "msctls_progress32", "SysTabControl32",
                            "SysListView32", "RichEdit20A"}) {
        HWND w = Child(cls, 0, 0, 0, 50, 20);
        EXPECT_TRUE(w) << cls;
        DestroyWindow(w);
    }
}

}  // namespace
