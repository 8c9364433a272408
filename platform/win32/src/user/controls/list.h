// The items of a list box, shared by the ListBox class and the list of a combo
// box.
#pragma once

#include "common.h"

#include <vector>

namespace win32::controls {

struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

struct ListState : State {
    std::vector<ListItem> items;
    int current = -1; // the selection of a single-selection list
    int caret = 0;
    int top = 0;
    int itemHeight = 0;   // 0: the font's line height
    HWND combo = nullptr; // the combo box that owns this list
    bool tracking = false;
    std::string typed; // the prefix typed so far
    uint64_t typedAt = 0;
};

// The list of a combo box: the LB_ messages it answers are those of a list box.
LRESULT ListMessage(HWND hwnd, ListState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
// The index of the first item from start (wrapping) whose text begins with
// prefix, case ignored; -1 when none.
int FindPrefix(const ListState& s, const std::string& prefix, int start);
int FindExact(const ListState& s, const std::string& text, int start);
// Typed characters select the next item beginning with what was typed (a second
// key soon after the first extends the prefix). Returns the new selection or
// -1.
int TypeSelect(ListState& s, const std::string& ch);

} // namespace win32::controls
