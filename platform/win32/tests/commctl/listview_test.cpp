// The report list view: columns, items and subitems, state changes asked and told, clicks.
#include "usertest.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace usertest;

namespace {

// One LVN_ITEMCHANGING or LVN_ITEMCHANGED as the parent received it, copied out because the
// notification structure is only good during the message.
struct Change {
    UINT code;
    int item;
    UINT oldState, newState;
};

class ListViewControl : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        parent = MakeWindow(rec, "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        rec.handler = [this](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
            if (msg != WM_NOTIFY)
                return std::nullopt;
            auto* h = reinterpret_cast<NMHDR*>(lp);
            if (h->code == LVN_ITEMCHANGING || h->code == LVN_ITEMCHANGED) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
                changes.push_back({h->code, nm->iItem, nm->uOldState, nm->uNewState});
                // Only the question can be refused, by answering 1. The entry is logged before
                // that, so a refused change still shows in `changes`.
                if (h->code == LVN_ITEMCHANGING && refuse)
                    return 1;
            } else if (h->code == NM_CLICK) {
                clicks.push_back(reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem);
            }
            return 0;
        };
    }
    void TearDown() override
    {
        // The handler stays in place while the windows go down, so notifications sent during
        // destruction still have a fixture to write to.
        DestroyWindow(parent);
        rec.handler = nullptr;
    }

    // Builds a list of three columns and ten items. The checks are EXPECT because an ASSERT cannot
    // be used in a function that returns a value.
    HWND Make(DWORD style)
    {
        HWND lv = CreateWindowExA(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 0, 0, 300, 120,
                                  parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        const char* heads[] = {"File", "In", "Out"};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMN c{};
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            c.pszText = const_cast<char*>(heads[i]);
            c.cx = 80;
            EXPECT_EQ(SendMessageA(lv, LVM_INSERTCOLUMN, i, reinterpret_cast<LPARAM>(&c)), i);
        }
        for (int i = 0; i < 10; ++i) {
            std::string name = "clip" + std::to_string(i) + ".avi";
            LVITEM item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = i;
            item.pszText = const_cast<char*>(name.c_str());
            // Ties a number to each item, so a test can follow an item when its index changes.
            item.lParam = 100 + i;
            EXPECT_EQ(SendMessageA(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
            item.iSubItem = 1;
            std::string in = "00:00:0" + std::to_string(i) + ":00";
            item.pszText = const_cast<char*>(in.c_str());
            // The item's index goes in wParam and the column in iSubItem. Column 2 gets no text at
            // all, which a test below relies on.
            SendMessageA(lv, LVM_SETITEMTEXT, i, reinterpret_cast<LPARAM>(&item));
        }
        return lv;
    }

    // The mask limits the change to the selected bit and leaves the focus alone. A `state` of 0
    // deselects, and index -1 applies the change to all items.
    static void Select(HWND lv, int i, UINT state = LVIS_SELECTED)
    {
        LVITEM item{};
        item.state = state;
        item.stateMask = LVIS_SELECTED;
        SendMessageA(lv, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
    }

    POINT RowPoint(HWND lv, int i)
    {
        RECT r{};
        // LVM_GETITEMRECT reads from `left` which rectangle is wanted and then overwrites the
        // structure with the answer, so this has to be set before the call.
        r.left = LVIR_BOUNDS;
        SendMessageA(lv, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
        return POINT{r.left + 10, (r.top + r.bottom) / 2};
    }

    Recorder rec;
    HWND parent = nullptr;
    std::vector<Change> changes;
    std::vector<int> clicks;
    bool refuse = false;
};

TEST_F(ListViewControl, ItemsAndSubitemsKeepTheirTexts)
{
    HWND lv = Make(0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 10);
    char text[32];
    LVITEM item{};
    item.iSubItem = 1;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // The return value is the number of characters copied: "00:00:03:00" has 11.
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMTEXT, 3, reinterpret_cast<LPARAM>(&item)), 11);
    EXPECT_STREQ(text, "00:00:03:00");
    item.iSubItem = 2;  // never set
    SendMessageA(lv, LVM_GETITEMTEXT, 3, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "");
    item.cchTextMax = 5;  // a short buffer gets a cut text with its NUL
    item.iSubItem = 0;
    SendMessageA(lv, LVM_GETITEMTEXT, 3, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "clip");

    // An item inserted in the middle moves the rest down.
    LVITEM in{};
    in.mask = LVIF_TEXT;
    in.iItem = 2;
    in.pszText = const_cast<char*>("new.avi");
    EXPECT_EQ(SendMessageA(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)), 2);
    item.mask = LVIF_PARAM;
    item.iItem = 3;
    SendMessageA(lv, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    // The original item 2, with the number 102, is now at index 3, so the insert moved the item's
    // data along with its text.
    EXPECT_EQ(item.lParam, 102);
    EXPECT_TRUE(SendMessageA(lv, LVM_DELETEITEM, 2, 0));
    EXPECT_FALSE(SendMessageA(lv, LVM_DELETEITEM, 50, 0));
    EXPECT_TRUE(SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewControl, StateChangesAreAskedAndToldAndSingleSelectionKeepsOne)
{
    HWND lv = Make(LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    Select(lv, 2);
    Select(lv, 5);
    // With LVS_SINGLESEL, choosing 5 first takes the selection away from 2. Each of the three
    // changes is asked and then told, and the old item is finished before the new one begins.
    std::vector<Change> expected{
        {LVN_ITEMCHANGING, 2, 0, LVIS_SELECTED}, {LVN_ITEMCHANGED, 2, 0, LVIS_SELECTED},
        {LVN_ITEMCHANGING, 2, LVIS_SELECTED, 0}, {LVN_ITEMCHANGED, 2, LVIS_SELECTED, 0},
        {LVN_ITEMCHANGING, 5, 0, LVIS_SELECTED}, {LVN_ITEMCHANGED, 5, 0, LVIS_SELECTED},
    };
    // Exactly six entries also means that filling the list in Make reported no changes.
    ASSERT_EQ(changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(changes[i].code, expected[i].code) << i;
        EXPECT_EQ(changes[i].item, expected[i].item) << i;
        EXPECT_EQ(changes[i].oldState, expected[i].oldState) << i;
        EXPECT_EQ(changes[i].newState, expected[i].newState) << i;
    }
    // The search starts after the given index, so -1 covers the list from its first item. Starting
    // at 5 skips 5 itself and finds nothing more.
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 5);
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, 5, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);

    // A refusal keeps the state; setting a state the item has tells nothing.
    changes.clear();
    refuse = true;
    Select(lv, 5, 0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSTATE, 5, LVIS_SELECTED), LVIS_SELECTED);
    // One entry is the question alone; LVN_ITEMCHANGED must not follow a refusal.
    ASSERT_EQ(changes.size(), 1u);
    refuse = false;
    changes.clear();
    Select(lv, 5);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ListViewControl, MultipleSelectionAndAllItemsAtOnce)
{
    HWND lv = Make(0);
    Select(lv, 1);
    Select(lv, 4);
    EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    std::vector<int> selected;
    // Each answer is the starting point of the next search: -1 leads to 1, 1 to 4, and 4 to -1,
    // which ends the loop.
    for (int i = -1; (i = static_cast<int>(SendMessageA(lv, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;)
        selected.push_back(i);
    EXPECT_EQ(selected, (std::vector<int>{1, 4}));
    Select(lv, -1, 0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(ListViewControl, ClickSelectsAtThePressAndTellsNmClickAtTheRelease)
{
    HWND lv = Make(LVS_SINGLESEL);
    POINT p = RowPoint(lv, 3);
    SendMessageA(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    // The press both selects the row and gives it the focus, which is where the arrow key below
    // starts from.
    EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSTATE, 3, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(clicks.empty());
    SendMessageA(lv, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(clicks, std::vector<int>{3});
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().code, LVN_ITEMCHANGED);
    // The down arrow moves the selection; a click below the items selects nothing.
    SendMessageA(lv, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 4);
    // With the items gone, the same point lies on empty ground. The click is still told, with -1
    // as its item.
    SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0);
    clicks.clear();
    SendMessageA(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(lv, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(clicks, std::vector<int>{-1});
}

TEST_F(ListViewControl, ColumnWidthsAndScrollingAnItemIntoView)
{
    HWND lv = Make(0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0), 80);
    // The automatic widths are negative numbers squeezed into the low word: -1 arrives as 0xFFFF.
    // The control has to read that word as signed, or it would set a huge width.
    SendMessageA(lv, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    int fit = static_cast<int>(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_GT(fit, 20);
    EXPECT_LT(fit, 80);
    // The last column with the header's width fills the rest of the list.
    SendMessageA(lv, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    // The list is 300 wide and column 1 kept its 80. If column 0 came out at 60, the last column
    // would get 160.
    EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 2, 0), 300 - fit - 80);

    int page = static_cast<int>(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    // Unless the ten items overflow one page, nothing would have to scroll and the checks below
    // would prove nothing.
    ASSERT_LT(page, 10);
    EXPECT_TRUE(SendMessageA(lv, LVM_ENSUREVISIBLE, 9, FALSE));
    // Item 9 has to become the last whole row: with 6 rows to a page, the top row is 4.
    EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 10 - page);
    SendMessageA(lv, LVM_ENSUREVISIBLE, 0, FALSE);
    EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
    UpdateWindow(parent);
}

}  // namespace
