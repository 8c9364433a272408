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
    bool barPressed = false; // the mouse holds the list's own scroll bar
    bool barDrag = false;    // ... at its thumb
    int barGrab = 0;         // from the thumb's start to the mouse
    std::string typed;       // the prefix typed so far
    uint64_t typedAt = 0;
};

// The list's own scroll bar: a press at a point of the window (window coordinates) scrolls
// or takes the thumb; moves drag it; the release lets go. True when the point was on the bar.
bool ListBarPress(HWND hwnd, ListState& s, POINT window);
void ListBarMove(HWND hwnd, ListState& s, POINT window);
void ListBarRelease(HWND hwnd, ListState& s);
// A client point in window coordinates.
POINT ClientToWindow(HWND hwnd, POINT client);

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
