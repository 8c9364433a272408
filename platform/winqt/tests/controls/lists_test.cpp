// List boxes and combo boxes: items, sorting, searches, item data, the selection by mouse and
// keys with its notifications, the drop-down list in its popup and typed prefixes.
#include "controlstest.h"

#include <win32test/clock.h>

#include <QApplication>
#include <QMouseEvent>

#include <string>

using namespace controlstest;

namespace {

class ListControls : public ControlTest {
protected:
    static void Add(HWND list, std::initializer_list<const char*> items, UINT msg = LB_ADDSTRING)
    {
        for (const char* s : items)
            SendMessageA(list, msg, 0, reinterpret_cast<LPARAM>(s));
    }
    static std::string ItemText(HWND list, int i, UINT msg = LB_GETTEXT)
    {
        // LB_GETTEXT is given no buffer size, so an item read here must fit in 63 characters and
        // the terminator.
        char buf[64] = {};
        SendMessageA(list, msg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        return buf;
    }
};

TEST_F(ListControls, SortedItemsSearchesAndItemData)
{
    HWND list = Make("ListBox", "", LBS_NOTIFY | LBS_SORT, {10, 10, 150, 150}, 1700, WS_EX_CLIENTEDGE);
    // The order expected below ignores case: "composite" comes before "DV", while a comparison by
    // character codes would put the lower-case word last.
    Add(list, {"DV", "composite", "DVCAM", "Audio In1"});
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(ItemText(list, 0), "Audio In1");
    EXPECT_EQ(ItemText(list, 1), "composite");
    EXPECT_EQ(ItemText(list, 2), "DV");
    EXPECT_EQ(ItemText(list, 3), "DVCAM");
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 3, 0), 5);

    // A search begins at the item after start and wraps round to include start itself; -1 begins
    // at the top. From 2, the prefix "DV" is first tried on item 3 and finds "DVCAM"; from 3 it
    // wraps past 0 and 1 to "DV" at 2. The exact search for "dvc" fails although it is a prefix of
    // "DVCAM".
    struct Case {
        UINT msg;
        int start;
        const char* text;
        LRESULT found;
    } cases[] = {
        {LB_FINDSTRINGEXACT, -1, "dv", 2},    {LB_FINDSTRINGEXACT, -1, "dvc", LB_ERR},
        {LB_FINDSTRINGEXACT, 2, "dv", 2}, // after 2 it wraps round to 2
        {LB_FINDSTRING, -1, "dv", 2},         {LB_FINDSTRING, 2, "DV", 3},
        {LB_FINDSTRING, 3, "dv", 2},          {LB_FINDSTRING, -1, "x", LB_ERR},
        {LB_SELECTSTRING, -1, "COMP", 1},     {LB_SELECTSTRING, 1, "d", 2},
        {LB_SELECTSTRING, -1, "zzz", LB_ERR},
    };
    for (const Case& c : cases) {
        // The cases run on one list, so the selection carries over. It starts at LB_ERR, "COMP"
        // moves it to 1, "d" to 2, and the failed "zzz" leaves it at 2; the find messages leave it
        // alone.
        LRESULT before = SendMessageA(list, LB_GETCURSEL, 0, 0);
        EXPECT_EQ(SendMessageA(list, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.found)
            << c.text << " from " << c.start;
        LRESULT after = SendMessageA(list, LB_GETCURSEL, 0, 0);
        EXPECT_EQ(after, c.msg == LB_SELECTSTRING && c.found != LB_ERR ? c.found : before) << c.text;
    }
    EXPECT_TRUE(Commands(LBN_SELCHANGE).empty()); // set by messages: no notification

    // Item 2 is "DV" at this point; the value is looked for again after the item has moved.
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 2, 192), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 192);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 9, 0), LB_ERR);
    // Data follows its item; the selection follows its item.
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    // The new item at 0 pushes "DV" from 2 to 3, so both its data and the selection are expected
    // at 3.
    SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz first"));
    EXPECT_EQ(ItemText(list, 0), "zz first"); // an insertion keeps its place in a sorted list
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 3, 0), 192);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    // The result is the number of items left, 5 - 1 = 4. The deleted item was the selected one, so
    // no selection remains.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 3, 0), 4);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 7, 0), LB_ERR);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListControls, ClicksAndKeysSelectAndNotifyOnlyANotifyingList)
{
    HWND list = Make("ListBox", "", LBS_NOTIFY, {10, 10, 150, 150}, 1700, WS_EX_CLIENTEDGE);
    HWND quiet = Make("ListBox", "", 0, {200, 10, 340, 150}, 1701, WS_EX_CLIENTEDGE);
    Add(list, {"AUDIO IN1", "AUDIO IN2", "DIGITAL AUDIO IN1"});
    Add(quiet, {"one", "two"});
    // Clicks are aimed by rows of this height: h / 2 is the middle of row 0, and h + h / 2 the
    // middle of row 1.
    int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(h, 0);
    Settle();
    // Taken with nothing selected, to show later that the selection is drawn.
    auto none = Pixels(list);

    Click(list, 20, h + h / 2);
    ASSERT_TRUE(guitest::PumpGui([&] { return Commands(LBN_SELCHANGE).size() == 1; }));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(LOWORD(Commands(LBN_SELCHANGE)[0].wParam), 1700);
    EXPECT_NE(Pixels(list), none);
    // The same item again changes nothing.
    Click(list, 20, h + h / 2);
    EXPECT_EQ(Commands(LBN_SELCHANGE).size(), 1u);

    // The point is in row 0, so the double click also moves the selection from 1 to 0.
    QTest::mouseDClick(form, Qt::LeftButton, {}, At(list, 20, h / 2));
    ASSERT_TRUE(guitest::PumpGui([&] { return Commands(LBN_DBLCLK).size() == 1; }));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);

    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down); // stays on the last
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    Key(Qt::Key_Home);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    // The lower-case letter finds "DIGITAL AUDIO IN1" at 2, the one item that starts with it.
    Type("d");
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);

    // Notifications from here on are checked by control id rather than by number, since the other
    // list may send its own during this click. Waiting for the selection first shows that the
    // click was handled, so the absence of a notification means something.
    size_t before = r.of(WM_COMMAND).size();
    Click(quiet, 20, h + h / 2);
    ASSERT_TRUE(guitest::PumpGui([&] { return SendMessageA(quiet, LB_GETCURSEL, 0, 0) == 1; }));
    for (size_t i = before; i < r.of(WM_COMMAND).size(); ++i)
        EXPECT_NE(LOWORD(r.of(WM_COMMAND)[i].wParam), 1701);
}

TEST_F(ListControls, ADropDownListOpensItsPopupAndAClickChoosesAnItem)
{
    HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 160, 200}, 1039);
    static const char* offsets[] = {"-5 sec", "-4 sec", "-3 sec", "-2 sec", "-1 sec", "0 sec",
                                    "1 sec",  "2 sec",  "3 sec",  "4 sec",  "5 sec"};
    // The result is the new item's index, while the error codes are negative.
    for (const char* s : offsets)
        EXPECT_GE(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)), 0);
    RECT wr;
    GetWindowRect(combo, &wr);
    EXPECT_LT(wr.bottom - wr.top, 40); // the field; the list gets the rest
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 5, 0), 5);
    EXPECT_EQ(Text(combo), "0 sec");
    EXPECT_TRUE(Commands(CBN_SELCHANGE).empty());
    Settle();

    Click(combo, 20, 8);
    ASSERT_TRUE(guitest::PumpGui([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) == TRUE; }));
    EXPECT_EQ(Commands(CBN_DROPDOWN).size(), 1u);
    // FindWindowA looks through top-level windows, so the dropped list is found by its class
    // rather than as a child of the combo box.
    HWND popup = FindWindowA("ComboLBox", nullptr);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(IsWindowVisible(popup));
    RECT pr;
    GetWindowRect(popup, &pr);
    // The popup hangs directly under the field, aligned to its left edge, and opens without taking
    // the activation from the parent.
    EXPECT_EQ(pr.top, wr.bottom);
    EXPECT_EQ(pr.left, wr.left);
    EXPECT_NE(GetActiveWindow(), popup);
    // The popup has a form of its own. Click sends to the parent's form, so the events for the
    // popup are sent by hand.
    QWidget* popupForm = winqt::FormWidget(popup);
    ASSERT_TRUE(popupForm);

    // A click on the third item of the popup chooses "-3 sec".
    int h = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    // With item 5 selected the list may open scrolled; from top index 0, row 2 is item 2.
    SendMessageA(popup, LB_SETTOPINDEX, 0, 0);
    RECT pc;
    GetClientRect(popup, &pc);
    // The middle of the third row: with an item height of 16, y is 2 * 16 + 8 = 40, within 32 to
    // 47.
    POINT item{20, 2 * h + h / 2};
    POINT inForm = item;
    QTest::mousePress(popupForm, Qt::LeftButton, {}, QPoint(inForm.x, inForm.y));
    QTest::mouseRelease(popupForm, Qt::LeftButton, {}, QPoint(inForm.x, inForm.y));
    ASSERT_TRUE(guitest::PumpGui([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) == FALSE; }));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(combo), "-3 sec");
    // The earlier CB_SETCURSEL sent no notification, so the single one recorded comes from the
    // click.
    ASSERT_EQ(Commands(CBN_SELCHANGE).size(), 1u);
    EXPECT_EQ(LOWORD(Commands(CBN_SELCHANGE)[0].wParam), 1039);
    EXPECT_EQ(Commands(CBN_SELENDOK).size(), 1u);
    EXPECT_EQ(Commands(CBN_CLOSEUP).size(), 1u);
    EXPECT_FALSE(IsWindowVisible(popup));

    // Opened and left with Esc, the selection stays.
    SetFocus(combo);
    // F4 opens the list of the focused combo box. Leaving it with Esc ends in CBN_SELENDCANCEL,
    // where the click above ended in CBN_SELENDOK.
    Key(Qt::Key_F4);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Commands(CBN_SELENDCANCEL).size(), 1u);
}

TEST_F(ListControls, TypedLettersSelectByPrefixAndExtendWhileTypedQuickly)
{
    // Time moves on by the advance calls below, so whether a letter extends the prefix or starts a
    // new one doesn't depend on how fast the test runs.
    win32test::ManualClock clock;
    HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST | CBS_SORT, {10, 10, 160, 200}, 3200);
    // CBS_SORT puts these in the order NTSC, PAL, S-VIDEO, S-VIDEO ( 7.5 IRE ), YUV, at indices 0
    // to 4.
    for (const char* s : {"PAL", "NTSC", "S-VIDEO", "S-VIDEO ( 7.5 IRE )", "YUV"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SetFocus(combo);
    auto typed = [&](char c) {
        SendMessageA(combo, WM_CHAR, static_cast<WPARAM>(c), 0);
        char buf[64] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageA(combo, CB_GETCURSEL, 0, 0)),
                     reinterpret_cast<LPARAM>(buf));
        return std::string(buf);
    };
    EXPECT_EQ(typed('s'), "S-VIDEO");
    clock.advance(100);
    // The prefix grows to "s-" and then "s-v", which the selected item still matches, so the
    // selection stays instead of moving on to the longer name.
    EXPECT_EQ(typed('-'), "S-VIDEO");
    clock.advance(100);
    EXPECT_EQ(typed('v'), "S-VIDEO");
    clock.advance(2000);
    // A fresh letter after a pause moves to the next item with it, wrapping round.
    EXPECT_EQ(typed('s'), "S-VIDEO ( 7.5 IRE )");
    clock.advance(2000);
    EXPECT_EQ(typed('s'), "S-VIDEO");
    clock.advance(2000);
    EXPECT_EQ(typed('y'), "YUV");
    // The changes were to items 2, 3, 2 and 4; the two letters that kept the selection sent
    // nothing.
    EXPECT_EQ(Commands(CBN_SELCHANGE).size(), 4u);
    // Arrows move the closed list's selection.
    SendMessageA(combo, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(Text(combo), "S-VIDEO ( 7.5 IRE )");
    EXPECT_EQ(Commands(CBN_SELCHANGE).size(), 5u);
}

TEST_F(ListControls, ADropDownComboTellsEditChangesButNotTheTextItWritesItself)
{
    HWND combo = Make("ComboBox", "", CBS_DROPDOWN, {10, 10, 160, 200}, 1021);
    for (const char* s : {"C", "D", "E"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(Text(combo), "D");
    EXPECT_TRUE(Commands(CBN_EDITCHANGE).empty());
    SetFocus(combo);
    // The combo box passes the focus on to its edit child, so the focused window is the edit and
    // not the combo box.
    HWND edit = GetFocus();
    ASSERT_NE(edit, combo);
    EXPECT_EQ(GetParent(edit), combo);
    EXPECT_EQ(Text(edit), "D");
    EXPECT_FALSE(Commands(CBN_SETFOCUS).empty());
    // The text becomes "Z:" and not "DZ:", as the typing replaces what was there. Each of the two
    // characters counts as one edit change.
    Type("Z:");
    EXPECT_EQ(Text(edit), "Z:");
    EXPECT_EQ(Text(combo), "Z:");
    ASSERT_EQ(Commands(CBN_EDITCHANGE).size(), 2u);
    EXPECT_EQ(LOWORD(Commands(CBN_EDITCHANGE)[0].wParam), 1021);
    // The notification carries the combo box's id and handle, not those of the edit inside it, so
    // the parent needs no knowledge of the child.
    EXPECT_EQ(reinterpret_cast<HWND>(Commands(CBN_EDITCHANGE)[0].lParam), combo);
    // Down in the edit moves the list's selection and writes its text.
    Key(Qt::Key_Down);
    // Down lands on 2, the item after the "D" selected earlier, although the typed text matches no
    // item.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(edit), "E");
    // The "E" was written by the combo box itself, so the count stays at the two typed characters.
    EXPECT_EQ(Commands(CBN_EDITCHANGE).size(), 2u);
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("c")), 0);
    EXPECT_EQ(Text(edit), "C");
    // Unlike CB_SELECTSTRING above, this returns the index and leaves the selection as it is.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("e")), 2);
}

TEST_F(ListControls, AListScrollsWithItsOwnBar)
{
    HWND list = Make("ListBox", "", LBS_NOTIFY | WS_VSCROLL, {10, 10, 150, 110}, 1700, WS_EX_CLIENTEDGE);
    for (int i = 0; i < 20; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(100 + i)).c_str()));
    Settle();
    RECT wr, rc;
    GetWindowRect(list, &wr);
    GetClientRect(list, &rc);
    int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    // Whole rows that fit in the client area; a page scrolls by this many.
    int rows = rc.bottom / h;
    ASSERT_GT(rows, 2);
    // The bar lies right of the client area, in the frame: a point there in client coordinates.
    int x = rc.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
    auto before = Pixels(list);
    // The arrow is the last square of the bar, so 4 above the bottom is inside it.
    Click(list, x, rc.bottom - 4); // the down arrow
    ASSERT_TRUE(guitest::PumpGui([&] { return SendMessageA(list, LB_GETTOPINDEX, 0, 0) == 1; }));
    // One arrow's height and 3 more above the bottom lies in the track. A page is added to the top
    // index of 1, so 6 visible rows would give 7.
    Click(list, x, rc.bottom - GetSystemMetrics(SM_CXVSCROLL) - 3); // the track below the thumb
    ASSERT_TRUE(guitest::PumpGui([&] { return SendMessageA(list, LB_GETTOPINDEX, 0, 0) == 1 + rows; }));
    EXPECT_NE(Pixels(list), before);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR); // scrolling selects nothing
    EXPECT_TRUE(Commands(LBN_SELCHANGE).empty());
    // The thumb dragged to the end shows the last items.
    SendMessageA(list, LB_SETTOPINDEX, 0, 0);
    // With the top index back at 0 the thumb begins right below the up arrow, so a press 3 past
    // the arrow takes hold of it.
    Press(list, x, GetSystemMetrics(SM_CXVSCROLL) + 3);
    QPoint to = At(list, x, rc.bottom + 40);
    // A move with the button held has no button that caused it, but the left one in its set of
    // pressed buttons. The target is 40 below the bar, so the thumb is stopped by the end of its
    // track.
    QMouseEvent move(QEvent::MouseMove, to, form->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &move);
    Drain();
    Release(list, x, rc.bottom + 40);
    // The last top index that still fills the list: with 6 rows, 20 - 6 = 14.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 20 - rows);
    // WM_VSCROLL scrolls it too.
    SendMessageA(list, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListControls, ALongDroppedListScrollsWithoutClosing)
{
    HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST, {10, 10, 160, 100}, 1040);
    for (int i = -5; i <= 5; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::to_string(i) + " sec").c_str()));
    // Selecting the first item lets the list open at top index 0, so one click on the arrow gives
    // exactly 1.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND popup = FindWindowA("ComboLBox", nullptr);
    ASSERT_TRUE(popup);
    QWidget* popupForm = winqt::FormWidget(popup);
    ASSERT_TRUE(popupForm);
    RECT pc;
    GetClientRect(popup, &pc);
    // The bar is aimed at inside the popup's client area, counted back from its right edge,
    // whereas the plain list above has its bar beyond that edge.
    QPoint arrow(pc.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, pc.bottom - 4);
    QTest::mouseClick(popupForm, Qt::LeftButton, {}, arrow);
    ASSERT_TRUE(guitest::PumpGui([&] { return SendMessageA(popup, LB_GETTOPINDEX, 0, 0) == 1; }));
    // Pressing and releasing on the bar neither chooses an item nor closes the list, and the focus
    // stays with the combo box.
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    // The key goes to the parent's form and reaches the combo box because that kept the focus.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
}
} // namespace
