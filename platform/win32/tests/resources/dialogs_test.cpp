// Dialog units and the creation parameters of a template, before any window exists.
#include <windows.h>
#include <win32x/dialogs.h>

#include "resource.h"

#include <gtest/gtest.h>

#include <vector>

// Must stand in the global namespace beside RECT: the comparison happens inside gtest's templates,
// which find it through the namespace of the argument type. In the unnamed namespace below it
// would not be found. PrintTo is found the same way and makes failures show the four edges instead
// of raw bytes.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using namespace win32::detail;

TEST(DialogUnits, BaseUnitsAndMappingRoundAsWindowsDoes)
{
    struct Case {
        // The width is the first number divided by 52 and rounded to the nearest whole: 312 / 52
        // is exactly 6, 364 / 52 exactly 7. The height passes through unchanged, and zeros give
        // zeros.
        int letters, height;
        int cx, cy;
    } cases[] = {
        {286, 14, 6, 14},   // 5.5 rounds up
        {285, 14, 5, 14},   // 5.48 rounds down
        {312, 13, 6, 13},
        {364, 16, 7, 16},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DialogBaseUnits u = BaseUnitsFromFont(c.letters, c.height);
        EXPECT_EQ(u.cx, c.cx) << c.letters;
        EXPECT_EQ(u.cy, c.cy) << c.letters;
    }
    // A 322 x 249 dialog at base units 6 x 14: 483 x 435.75, rounded to 436.
    EXPECT_EQ(DialogUnitsToPixels(RECT{0, 0, 322, 249}, {6, 14}), (RECT{0, 0, 483, 436}));
    // Halves go away from zero on both sides.
    EXPECT_EQ(DialogUnitsToPixels(RECT{-2, -4, 2, 4}, {5, 13}), (RECT{-3, -7, 3, 7}));
    // Across it is x * cx / 4, down y * cy / 8: 1 * 7 / 4 = 1.75 gives 2, 3 * 7 / 4 = 5.25 gives
    // 5, 1 * 15 / 8 = 1.875 gives 2 and 3 * 15 / 8 = 5.625 gives 6.
    EXPECT_EQ(DialogUnitsToPixels(RECT{1, 1, 3, 3}, {7, 15}), (RECT{2, 2, 5, 6}));
}

TEST(DialogUnits, TemplateBecomesWindowAndControlParameters)
{
    // The language is named so that the Japanese template is read whatever the machine's setting;
    // the English one has other controls.
    HRSRC found = FindResourceEx(nullptr, RT_DIALOG, MAKEINTRESOURCE(IDD_SETTINGS), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    ASSERT_NE(found, nullptr);
    DialogTemplate t;
    ASSERT_TRUE(ParseDialogTemplate(LockResource(LoadResource(nullptr, found)), SizeofResource(nullptr, found), t));
    DialogCreation d = DialogCreationParams(t, {6, 14});
    EXPECT_EQ(d.className, "TavikDialog");
    EXPECT_EQ(d.caption, "設定");
    EXPECT_EQ(d.client, (RECT{0, 0, 483, 436}));
    // The template itself carries only WS_EX_TOOLWINDOW; the modal frame bit is added because its
    // style has DS_MODALFRAME.
    EXPECT_EQ(d.exStyle, DWORD(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME));
    EXPECT_EQ(d.menuOrdinal, IDR_MAIN);
    // One entry for each template item, in the same order; the indexes below rely on it.
    ASSERT_EQ(d.controls.size(), t.items.size());
    std::vector<std::string> classes;
    for (const ControlCreation& c : d.controls) {
        classes.push_back(c.className);
        EXPECT_TRUE(c.style & WS_CHILD);
    }
    // Class ordinals have become names here: 0x80 Button, 0x81 Edit, 0x82 Static. The track bar is
    // named by string in the template and keeps that name.
    EXPECT_EQ(classes, (std::vector<std::string>{"Static", "Edit", "Button", "Button", "Button", "Static",
                                                 "msctls_trackbar32", "Static", "Button", "Button", "Button"}));
    // EDITTEXT IDC_NAME, 50, 5, 100, 14
    EXPECT_EQ(d.controls[1].rect, (RECT{75, 9, 225, 33}));
    // The rect above comes from mapping both corners, not a corner and a size: the bottom is (5 +
    // 14) * 14 / 8 = 33.25, so 33, while 9 plus a height of 24.5 rounded up would give 34.
    EXPECT_EQ(d.controls[1].id, DWORD(IDC_NAME));
    EXPECT_TRUE(d.controls[5].hasTextOrdinal);
    EXPECT_EQ(d.controls[5].textOrdinal, IDB_PICTURE);

    // A dialog that is a control of another loses its caption and system menu.
    t.style = WS_CHILD | WS_CAPTION | WS_SYSMENU | DS_CONTROL | DS_SYSMODAL | DS_CONTEXTHELP;
    // Extended style and class are cleared so that whatever the second call returns for them comes
    // from the style bits alone.
    t.exStyle = 0;
    t.classOrdinal = 0;
    t.className.clear();
    d = DialogCreationParams(t, {6, 14});
    EXPECT_EQ(d.style, DWORD(WS_CHILD | DS_CONTROL | DS_SYSMODAL | DS_CONTEXTHELP));
    // Each DS_ bit brings its extended bit: DS_CONTROL gives WS_EX_CONTROLPARENT, DS_SYSMODAL
    // WS_EX_TOPMOST, DS_CONTEXTHELP WS_EX_CONTEXTHELP. The DS_ bits also stay in the style.
    EXPECT_EQ(d.exStyle, DWORD(WS_EX_CONTROLPARENT | WS_EX_TOPMOST | WS_EX_CONTEXTHELP));
    EXPECT_EQ(d.className, "");
}

}  // namespace

namespace {

using win32::detail::DialogNavItem;

TEST(DialogNavigation, TabStopsAndGroups)
{
    // Each item below is its style, then whether it is enabled, then whether it is visible.
    const DWORD T = WS_TABSTOP, G = WS_GROUP;
    // 0 label (group), 1 edit, 2-4 a radio group with 3 disabled, 5 check box (group), 6 hidden
    // button, 7 OK.
    std::vector<DialogNavItem> items = {
        {G, true, true}, {T, true, true}, {G | T, true, true}, {0, false, true},
        {0, true, true}, {G | T, true, true}, {T, true, false}, {G | T, true, true},
    };
    // A start of -1 means that no item has the focus: forward then begins at the first item,
    // backward at the last. From 5 the search skips hidden 6 and takes 7; from 7 it wraps past the
    // label, which has no tab stop, to 1.
    struct Tab {
        int from;
        bool previous;
        int next;
    } tabs[] = {
        {-1, false, 1}, {1, false, 2}, {2, false, 5}, {4, false, 5}, {5, false, 7}, {7, false, 1},
        {-1, true, 7}, {1, true, 7}, {5, true, 2}, {7, true, 5},
    };
    for (const Tab& t : tabs)
        EXPECT_EQ(win32::detail::NextTabItem(items, t.from, t.previous), t.next) << t.from << (t.previous ? " back" : "");

    // A group runs from an item with WS_GROUP up to the next such item, here 0-1, 2-4, 5-6 and 7.
    // Tab stops play no part: 4 and the label 0 are reached without one.
    struct Group {
        int from;
        bool previous;
        int next;
    } groups[] = {
        {2, false, 4},  // 3 is disabled
        {4, false, 2},  // wraps inside the group
        {2, true, 4},  {4, true, 2},
        {5, false, 5},  // 6 is hidden: nothing else takes it
        {7, false, 7},  // alone in its group
        {0, false, 1},  {1, false, 0},
    };
    for (const Group& g : groups)
        EXPECT_EQ(win32::detail::NextGroupItem(items, g.from, g.previous), g.next) << g.from << (g.previous ? " back" : "");

    // No candidate at all gives -1, for an empty dialog as for one whose only tab stop is
    // disabled. A lone tab stop is its own successor.
    EXPECT_EQ(win32::detail::NextTabItem({}, -1, false), -1);
    EXPECT_EQ(win32::detail::NextTabItem({{0, true, true}, {T, false, true}}, -1, false), -1);
    EXPECT_EQ(win32::detail::NextTabItem({{T, true, true}}, 0, false), 0);
}

TEST(DialogNavigation, Mnemonics)
{
    struct Case {
        const char* text;
        // The key in upper case, or empty if there is none. Pairs of ampersands are taken first,
        // from the left: "&&&x" is a literal ampersand followed by the mnemonic X. A key may be a
        // whole multibyte character.
        const char* key;
    } cases[] = {
        {"&Name:", "N"}, {"Sa&ve", "V"}, {"Fish && &Chips", "C"}, {"Fish && Chips", ""},
        {"名前(&N):", "N"}, {"&名前", "名"}, {"trailing &", ""}, {"", ""}, {"&&&x", "X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::detail::Mnemonic(c.text), c.key) << c.text;
}

}  // namespace
