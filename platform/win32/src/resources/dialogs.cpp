// Dialog templates to creation parameters, and dialog units to pixels.
#include <win32/resapi.h>
#include <win32/winuser.h>
#include <win32x/dialogs.h>

#include <algorithm>

namespace win32::detail {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
LONG ScaleRounded(LONG a, int b, int c)
{
    // The product is formed in 64 bits, so two large 32-bit factors cannot overflow before the
    // division.
    long long n = static_cast<long long>(a) * b;
    // Half of c is added with the sign of n because C++ division drops the fraction toward zero: 5
    // * 6 / 4 gives (30 + 2) / 4 = 8, and -5 gives -8. c must be positive.
    long long q = (n >= 0 ? n + c / 2 : n - c / 2) / c;
    return static_cast<LONG>(q);
}

std::string PredefinedClass(WORD ordinal)
{
    switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    // Other ordinals become "#" and the decimal number, so 0x86 gives "#134".
    default: return "#" + std::to_string(ordinal);
    }
}

}  // namespace

DialogBaseUnits BaseUnitsFromFont(int widthOfTheLetters, int tmHeight)
{
    DialogBaseUnits u;
    // Adding half of 52 rounds to nearest: a width of 338 gives 364 / 52 = 7, while 337 gives 6.
    u.cx = (widthOfTheLetters + 26) / 52;
    u.cy = tmHeight;
    return u;
}

// Edges are rounded one by one, so equal widths can differ by a pixel: with base.cx 6, units 0 to
// 1 become 0 to 2, but 1 to 2 become 2 to 3.
RECT DialogUnitsToPixels(const RECT& units, DialogBaseUnits base)
{
    return RECT{ScaleRounded(units.left, base.cx, 4), ScaleRounded(units.top, base.cy, 8),
                ScaleRounded(units.right, base.cx, 4), ScaleRounded(units.bottom, base.cy, 8)};
}

DialogCreation DialogCreationParams(const DialogTemplate& t, DialogBaseUnits base)
{
    DialogCreation d;
    d.className = t.className;
    // A non-zero ordinal wins over the name.
    if (t.classOrdinal)
        d.className = PredefinedClass(t.classOrdinal);
    d.caption = t.caption;
    d.style = t.style;
    d.exStyle = t.exStyle;
    if (d.style & DS_MODALFRAME)
        d.exStyle |= WS_EX_DLGMODALFRAME;
    if (d.style & DS_SYSMODAL)
        d.exStyle |= WS_EX_TOPMOST;
    if (d.style & DS_CONTEXTHELP)
        d.exStyle |= WS_EX_CONTEXTHELP;
    if (d.style & DS_CONTROL) {
        // WS_CAPTION includes the border bits, so this removes the frame as well as the title.
        d.style &= ~(WS_CAPTION | WS_SYSMENU);
        d.exStyle |= WS_EX_CONTROLPARENT;
    }
    d.client = DialogUnitsToPixels(RECT{t.x, t.y, t.x + t.cx, t.y + t.cy}, base);
    d.menuOrdinal = t.menuOrdinal;
    d.menuName = t.menuName;
    for (const DialogItemTemplate& item : t.items) {
        ControlCreation c;
        c.className = item.classOrdinal ? PredefinedClass(item.classOrdinal) : item.className;
        c.hasTextOrdinal = item.hasTextOrdinal;
        c.textOrdinal = item.textOrdinal;
        c.text = item.text;
        // Controls are child windows even when the template leaves the bit out.
        c.style = item.style | WS_CHILD;
        c.exStyle = item.exStyle;
        c.rect = DialogUnitsToPixels(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, base);
        c.id = item.id;
        c.helpId = item.helpId;
        c.creationData = item.creationData;
        d.controls.push_back(std::move(c));
    }
    return d;
}

namespace {

bool CanTakeFocus(const DialogNavItem& item)
{
    return item.enabled && item.visible;
}

}  // namespace

// The last step, k = n, comes back to the start itself, so a lone tab stop is its own successor;
// -1 means that no control qualifies.
int NextTabItem(const std::vector<DialogNavItem>& items, int from, bool previous)
{
    const int n = static_cast<int>(items.size());
    if (n == 0)
        return -1;
    int start = from;
    if (start < 0 || start >= n)
        start = previous ? 0 : n - 1;  // so that the first step lands on the first (last) control
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the second + n: from 0 back
        // in 3 controls, -1 becomes 2.
        int i = previous ? ((start - k) % n + n) % n : (start + k) % n;
        if ((items[i].style & WS_TABSTOP) && CanTakeFocus(items[i]))
            return i;
    }
    return -1;
}

int NextGroupItem(const std::vector<DialogNavItem>& items, int from, bool previous)
{
    const int n = static_cast<int>(items.size());
    if (from < 0 || from >= n)
        return -1;
    int first = from;
    // Controls before the first WS_GROUP form a group too, as the walk stops at index 0.
    while (first > 0 && !(items[first].style & WS_GROUP))
        --first;
    int end = from + 1;
    while (end < n && !(items[end].style & WS_GROUP))
        ++end;
    const int size = end - first;
    for (int k = 1; k < size; ++k) {
        int offset = from - first;
        // The step wraps inside the group: with first 2, size 3 and from 4, the next index is 2.
        int i = first + (previous ? ((offset - k) % size + size) % size : (offset + k) % size);
        if (CanTakeFocus(items[i]))
            return i;
    }
    return from;
}

// Gives the character after the first single ampersand, or an empty string: "Save && &Close" gives
// "C".
std::string Mnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[i + 1]);
        if (c < 0x80)
            return std::string(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        // The lead byte of a UTF-8 sequence tells its length; such a character is returned whole
        // and not upper-cased.
        size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return text.substr(i + 1, std::min(len, text.size() - i - 1));
    }
    return {};
}

}  // namespace win32::detail
