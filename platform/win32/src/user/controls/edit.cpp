// The Edit class: single-line and multiline text fields drawn by the layer,
// with selection, the clipboard keys, limits, read-only fields and characters
// from input methods (which arrive as WM_CHAR bytes of UTF-8). Positions are
// byte offsets of the text, as the ANSI messages count them; a multiline edit
// keeps its lines apart with "\r\n".
#include "common.h"

#include <algorithm>
#include <cstring>

namespace win32::controls {

namespace {

constexpr size_t kDefaultLimit = 32767; // what a user may type before EM_LIMITTEXT
// Pixels kept free on the left and right of the text.
constexpr int kMargin = 2;

// The text and both ends of the selection are the source of everything drawn. Changes by typing,
// cutting or pasting run through Replace, which edits the text, and then Changed, which stores,
// scrolls, draws and notifies. Anchor and caret are byte offsets from 0 to the size of the text,
// in either order, and equal when nothing is selected.
struct Edit : State {
    std::string text;
    // Stays put while Shift with a key or the mouse moves the caret; SelMin and SelMax put the two
    // in order.
    size_t anchor = 0; // the fixed end of the selection
    size_t caret = 0;  // the moving end
    size_t limit = kDefaultLimit;
    int scrollX = 0; // pixels scrolled off at the left
    // The first line shown, counted from 0; stays 0 in a single-line edit.
    int topLine = 0;
    bool focus = false;
    bool modified = false;
    bool selecting = false; // the mouse selects
    std::string pending;    // the first bytes of a UTF-8 character that WM_CHAR
                            // brings one by one
    bool inCombo = false;   // the edit of a combo box: the list keys go to the combo box
};

bool Multiline(HWND hwnd)
{
    return (StyleOf(hwnd) & ES_MULTILINE) != 0;
}

size_t SelMin(const Edit& e)
{
    return std::min(e.anchor, e.caret);
}
size_t SelMax(const Edit& e)
{
    return std::max(e.anchor, e.caret);
}

// Line starts of a multiline text (one line for a single-line edit).
std::vector<size_t> LineStarts(const std::string& text)
{
    std::vector<size_t> starts{0};
    for (size_t i = 0; i + 1 < text.size() + 1; ++i)
        if (text[i] == '\n')
            starts.push_back(i + 1);
    return starts;
}

// The end excludes the line break: in "ab\r\ncd" the line at 0 ends at 2 and the line at 4 ends at
// 6. The last line ends with the text.
size_t LineEnd(const std::string& text, size_t start)
{
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
        return text.size();
    if (end > start && text[end - 1] == '\r')
        --end;
    return end;
}

int LineOf(const std::string& text, size_t pos)
{
    auto starts = LineStarts(text);
    int line = 0;
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= pos)
            line = static_cast<int>(i);
    return line;
}

// A password shows one star per character, not per byte, so "é" is one star. Offsets in the result
// therefore differ from offsets in the text, and callers cut the text first and convert the piece
// afterwards.
std::string Shown(HWND hwnd, const std::string& text)
{
    if (!(StyleOf(hwnd) & ES_PASSWORD))
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); i = NextChar(text, i))
        out += '*';
    return out;
}

// Pixel x of a byte offset within a line (from the line's start), in the edit's
// font.
int XOf(HWND hwnd, HDC hdc, const std::string& text, size_t lineStart, size_t pos)
{
    return TextWidth(hwnd, hdc, Shown(hwnd, text.substr(lineStart, pos - lineStart)));
}

// Runs f with a DC that has the control's font selected. f must return a value, which is handed on
// after the DC is released.
template <class F> auto WithDC(HWND hwnd, F&& f)
{
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = UseFont(hwnd, hdc);
    auto r = f(hdc);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return r;
}

// Keeps the caret in view (single line: by scrolling sideways; multiline: by
// the top line).
void ScrollToCaret(HWND hwnd, Edit& e)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int width = std::max<int>(1, rc.right - 2 * kMargin);
    // A multiline edit scrolls sideways only with ES_AUTOHSCROLL. The caret's x is measured from
    // the start of its own line.
    if (!Multiline(hwnd) || (StyleOf(hwnd) & ES_AUTOHSCROLL)) {
        size_t start = Multiline(hwnd) ? LineStarts(e.text)[static_cast<size_t>(LineOf(e.text, e.caret))] : 0;
        int x = WithDC(hwnd, [&](HDC hdc) { return XOf(hwnd, hdc, e.text, start, e.caret); });
        // Leaves a third of the width free past the caret, so that typing does not scroll at each
        // character. With a width of 90 and the caret at 100, scrollX becomes 40 and the caret
        // shows at 60.
        if (x - e.scrollX > width)
            e.scrollX = x - width + width / 3;
        // To the left the same third is kept where possible: from a scrollX of 40, a caret at 20
        // gives max(0, 20 - 30), which is 0.
        if (x < e.scrollX)
            e.scrollX = std::max(0, x - width / 3);
    }
    if (Multiline(hwnd)) {
        int lh = LineHeight(hwnd);
        int visible = std::max(1, static_cast<int>(rc.bottom - 2) / lh);
        int line = LineOf(e.text, e.caret);
        if (line < e.topLine)
            e.topLine = line;
        if (line >= e.topLine + visible)
            e.topLine = line - visible + 1;
    }
}

void Paint(HWND hwnd, HDC hdc);

void Redraw(HWND hwnd)
{
    PaintNow(hwnd, Paint);
}

// Draws the frame, the background and then line by line from topLine: the text, the selected part
// over it and the caret. Both WM_PAINT and Redraw come here, so it covers the whole client area
// each time.
void Paint(HWND hwnd, HDC hdc)
{
    auto e = StateOf<Edit>(hwnd);
    if (!e)
        return;
    DWORD style = StyleOf(hwnd);
    DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
    bool disabled = !IsWindowEnabled(hwnd);
    // The border lies outside the client area: it is drawn through the window's
    // DC.
    if ((style & WS_BORDER) || (ex & WS_EX_CLIENTEDGE)) {
        RECT wr;
        GetWindowRect(hwnd, &wr);
        HDC wdc = GetWindowDC(hwnd);
        detail::ControlPaint part;
        part.part = detail::ControlPart::EditFrame;
        // The window DC counts from the corner of the window, so the rectangle starts at 0, 0 and
        // not at the screen position.
        part.rect = RECT{0, 0, wr.right - wr.left, wr.bottom - wr.top};
        part.disabled = disabled || (style & ES_READONLY);
        part.focused = e->focus;
        DrawPart(wdc, part);
        ReleaseDC(hwnd, wdc);
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    HGDIOBJ oldFont = UseFont(hwnd, hdc);
    int saved = SaveDC(hdc);
    // Read-only and disabled edits take their colours as statics do.
    HBRUSH bg = ControlColor(hwnd, hdc, (disabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(hdc, &rc, bg);
    if (disabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    // Kept because a selected part changes the text colour; each line sets it back before it
    // draws.
    COLORREF textColor = GetTextColor(hdc), bkColor = GetBkColor(hdc);
    int lh = LineHeight(hwnd);
    auto starts = LineStarts(e->text);
    size_t s0 = SelMin(*e), s1 = SelMax(*e);
    // Without the focus the selection is kept but hidden, unless the style is ES_NOHIDESEL.
    bool showSel = e->focus || (style & ES_NOHIDESEL);
    IntersectClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
    for (size_t line = Multiline(hwnd) ? static_cast<size_t>(e->topLine) : 0; line < starts.size(); ++line) {
        int y = 1 + static_cast<int>(line - (Multiline(hwnd) ? size_t(e->topLine) : 0)) * lh;
        if (y > rc.bottom)
            break;
        size_t a = starts[line], b = LineEnd(e->text, a);
        std::string shown = Shown(hwnd, e->text.substr(a, b - a));
        int width = TextWidth(hwnd, hdc, shown);
        int x = kMargin - e->scrollX;
        if (!(style & ES_AUTOHSCROLL) || !Multiline(hwnd)) {
            if ((style & ES_RIGHT) && !(style & ES_CENTER))
                x = rc.right - kMargin - width;
            else if (style & ES_CENTER)
                x = (rc.right - width) / 2;
            if (!Multiline(hwnd) && (style & (ES_RIGHT | ES_CENTER)))
                x -= e->scrollX;
        }
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, textColor);
        if (!shown.empty())
            TextOutA(hdc, x, y, shown.data(), static_cast<int>(shown.size()));
        // The selected part of the line, highlighted.
        size_t la = std::max(a, s0), lb = std::min(b, s1);
        if (showSel && s0 != s1 && la < lb) {
            int xa = x + XOf(hwnd, hdc, e->text, a, la), xb = x + XOf(hwnd, hdc, e->text, a, lb);
            RECT sr{xa, y, xb, y + lh};
            FillRect(hdc, &sr, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::string part = Shown(hwnd, e->text.substr(la, lb - la));
            TextOutA(hdc, xa, y, part.data(), static_cast<int>(part.size()));
        }
        // The caret is a bar one pixel wide, drawn here and not by the system. An offset between
        // "\r" and "\n" lies past b and before the next line, so it would show no caret; the key
        // handling steps over such pairs for that reason.
        if (e->focus && e->caret >= a && e->caret <= b) {
            int xc = x + XOf(hwnd, hdc, e->text, a, e->caret);
            RECT cr{xc, y, xc + 1, y + lh};
            FillRect(hdc, &cr, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    (void)bkColor;
    RestoreDC(hdc, saved);
    SelectObject(hdc, oldFont);
}

// Stores the text as the window's text too (GetWindowText reads it).
void StoreText(HWND hwnd, const Edit& e)
{
    // Goes to DefWindowProc directly. SetWindowText would enter WM_SETTEXT of EditProc, which puts
    // the caret at 0 and clears modified.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
}

// Must follow each Replace that returned true. The text is stored before the parent is notified,
// so GetWindowText in its handler gives the new text.
void Changed(HWND hwnd, Edit& e)
{
    e.modified = true;
    StoreText(hwnd, e);
    ScrollToCaret(hwnd, e);
    Redraw(hwnd);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
}

// Whether a single-line edit without ES_AUTOHSCROLL still shows the whole text.
bool Fits(HWND hwnd, const std::string& text)
{
    if (Multiline(hwnd) || (StyleOf(hwnd) & ES_AUTOHSCROLL))
        return true;
    RECT rc;
    GetClientRect(hwnd, &rc);
    int w = WithDC(hwnd, [&](HDC hdc) { return TextWidth(hwnd, hdc, Shown(hwnd, text)); });
    return w <= rc.right - 2 * kMargin;
}

// Replaces the selection with s as typing or EM_REPLACESEL does; false when
// nothing changed.
bool Replace(HWND hwnd, Edit& e, std::string s, bool user)
{
    DWORD style = StyleOf(hwnd);
    if (!Multiline(hwnd)) {
        // A single line takes the text up to its first line break.
        size_t br = s.find_first_of("\r\n");
        if (br != std::string::npos)
            s.resize(br);
    }
    if (style & ES_UPPERCASE)
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    if (style & ES_LOWERCASE)
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    size_t a = SelMin(e), b = SelMax(e);
    // The selected bytes go away, so they count as room. With a limit of 10, a text of 8 and 3
    // selected, 5 bytes may come in. The comparison first keeps the unsigned subtraction from
    // wrapping when the text is longer than the limit.
    size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
    bool cut = false;
    if (s.size() > room) {
        size_t n = room;
        // Does not split a character. For "aé", 3 bytes, and room for 2, s[2] is a continuation
        // byte, so n drops to 1 and "a" remains.
        while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        s.resize(n);
        cut = true;
    }
    std::string next = e.text.substr(0, a) + s + e.text.substr(b);
    if (user && !Fits(hwnd, next)) {
        Notify(hwnd, EN_MAXTEXT);
        return false;
    }
    if (cut)
        Notify(hwnd, EN_MAXTEXT);
    // Nothing to insert and nothing selected, also when the limit cut everything away.
    if (s.empty() && a == b)
        return false;
    e.text = std::move(next);
    e.anchor = e.caret = a + s.size();
    return true;
}

// Offsets past the text are cut to its size, and a negative end means the end of the text, so 0,
// -1 selects everything with the caret last. A start above the end is kept that way round: 5, 2
// puts the anchor at 5 and the caret at 2.
void SetSel(HWND hwnd, Edit& e, long start, long end)
{
    size_t n = e.text.size();
    if (start < 0) { // -1 removes the selection
        e.anchor = e.caret;
    } else {
        size_t s = std::min<size_t>(static_cast<size_t>(start), n);
        size_t t = end < 0 ? n : std::min<size_t>(static_cast<size_t>(end), n);
        e.anchor = s;
        e.caret = t;
    }
    ScrollToCaret(hwnd, e);
    Redraw(hwnd);
}

void Copy(HWND hwnd, const Edit& e)
{
    // A password does not go to the clipboard, and without a selection the clipboard keeps what it
    // has.
    if (SelMin(e) == SelMax(e) || (StyleOf(hwnd) & ES_PASSWORD))
        return;
    std::string s = e.text.substr(SelMin(e), SelMax(e) - SelMin(e));
    if (!OpenClipboard(hwnd))
        return;
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    if (h) {
        std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
        GlobalUnlock(h);
        // From here the memory belongs to the clipboard and must not be freed.
        SetClipboardData(CF_TEXT, h);
    }
    CloseClipboard();
}

std::string ClipboardText(HWND hwnd)
{
    std::string s;
    if (!OpenClipboard(hwnd))
        return s;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (auto* p = static_cast<const char*>(GlobalLock(h))) {
            // The length is bounded by the size of the block, in case the data has no terminator.
            // The text is copied before the clipboard closes, since the handle stays with the
            // clipboard.
            s.assign(p, strnlen(p, GlobalSize(h)));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return s;
}

bool ReadOnly(HWND hwnd)
{
    return (StyleOf(hwnd) & ES_READONLY) != 0;
}

void Cut(HWND hwnd, Edit& e)
{
    if (ReadOnly(hwnd) || SelMin(e) == SelMax(e))
        return;
    Copy(hwnd, e);
    if (Replace(hwnd, e, "", false))
        Changed(hwnd, e);
}

void Paste(HWND hwnd, Edit& e)
{
    if (ReadOnly(hwnd))
        return;
    // Treated as typing, so the limit and the width of the field hold for pasted text too.
    if (Replace(hwnd, e, ClipboardText(hwnd), true))
        Changed(hwnd, e);
}

// The byte offset nearest to a point of the client area.
size_t PosFromPoint(HWND hwnd, Edit& e, int px, int py)
{
    auto starts = LineStarts(e.text);
    size_t line = 0;
    if (Multiline(hwnd)) {
        int lh = LineHeight(hwnd);
        int l = e.topLine + std::max(0, py - 1) / lh;
        // A point above the text gives the top line and one below the last line gives the last.
        line = std::min<size_t>(static_cast<size_t>(std::max(0, l)), starts.size() - 1);
    }
    size_t a = starts[line], b = LineEnd(e.text, a);
    return WithDC(hwnd, [&](HDC hdc) {
        int x = px - kMargin + e.scrollX;
        size_t best = a;
        int prev = 0;
        for (size_t i = a; i < b;) {
            size_t n = NextChar(e.text, i);
            int w = XOf(hwnd, hdc, e.text, a, n);
            // The border between two characters is the middle of a character. With widths of 7, a
            // point at x 9 is past 3, the middle of the first, and before 10, the middle of the
            // second, so the offset after the first character is returned. Past the last character
            // the line's end results.
            if (x < (prev + w) / 2)
                return i;
            prev = w;
            best = n;
            i = n;
        }
        return best;
    });
}

// Without extend the anchor follows and the selection vanishes; with it the anchor stays and the
// selection grows or shrinks.
void MoveCaret(HWND hwnd, Edit& e, size_t pos, bool extend)
{
    e.caret = pos;
    if (!extend)
        e.anchor = pos;
    ScrollToCaret(hwnd, e);
    Redraw(hwnd);
}

// True means the key was used up, even when it had no effect, such as Up on the first line. Other
// keys go on to DefWindowProc.
bool KeyDown(HWND hwnd, Edit& e, WPARAM vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    auto starts = LineStarts(e.text);
    int line = LineOf(e.text, e.caret);
    size_t lineStart = starts[static_cast<size_t>(line)];
    switch (vk) {
    case VK_LEFT:
        // Without Shift a selection collapses to its left end instead of moving the caret by a
        // character; Right does the same at the right end.
        if (!shift && SelMin(e) != SelMax(e))
            MoveCaret(hwnd, e, SelMin(e), false);
        else {
            size_t p = PrevChar(e.text, e.caret);
            // A line break counts as one step. In "ab\r\ncd", Left from 4 finds "\n" at 3 and goes
            // on to 2.
            if (p > 0 && e.text[p] == '\n' && e.text[p - 1] == '\r')
                --p;
            MoveCaret(hwnd, e, p, shift);
        }
        return true;
    case VK_RIGHT:
        if (!shift && SelMin(e) != SelMax(e))
            MoveCaret(hwnd, e, SelMax(e), false);
        else {
            size_t p = NextChar(e.text, e.caret);
            if (e.caret < e.text.size() && e.text[e.caret] == '\r' && p < e.text.size() && e.text[p] == '\n')
                ++p;
            MoveCaret(hwnd, e, p, shift);
        }
        return true;
    case VK_HOME: MoveCaret(hwnd, e, ctrl ? 0 : lineStart, shift); return true;
    case VK_END: MoveCaret(hwnd, e, ctrl ? e.text.size() : LineEnd(e.text, lineStart), shift); return true;
    case VK_UP:
    case VK_DOWN: {
        if (!Multiline(hwnd))
            return true;
        int target = line + (vk == VK_UP ? -1 : 1);
        if (target < 0 || target >= static_cast<int>(starts.size()))
            return true;
        size_t col = e.caret - lineStart;
        size_t ts = starts[static_cast<size_t>(target)], te = LineEnd(e.text, ts);
        // The column is counted in bytes and cut to the length of the target line: from column 5
        // to a line "xy" the caret lands at its end, column 2. The column is not remembered, so
        // the next step starts from there.
        size_t p = std::min(ts + col, te);
        // The same byte column may fall inside a longer character of the other line; step back to
        // its first byte.
        while (p > ts && (static_cast<unsigned char>(e.text[p]) & 0xC0) == 0x80)
            --p;
        MoveCaret(hwnd, e, p, shift);
        return true;
    }
    case VK_DELETE:
        if (shift) {
            Cut(hwnd, e);
            return true;
        }
        if (ReadOnly(hwnd))
            return true;
        if (SelMin(e) == SelMax(e)) {
            size_t p = NextChar(e.text, e.caret);
            if (e.caret < e.text.size() && e.text[e.caret] == '\r' && p < e.text.size() && e.text[p] == '\n')
                ++p;
            // Selects the next character and lets Replace remove it. At the end of the text the
            // caret does not move, the selection stays empty and Replace returns false.
            e.caret = p;
        }
        if (Replace(hwnd, e, "", false))
            Changed(hwnd, e);
        return true;
    case VK_INSERT:
        if (ctrl)
            Copy(hwnd, e);
        else if (shift)
            Paste(hwnd, e);
        return true;
    default: return false;
    }
}

void Char(HWND hwnd, Edit& e, unsigned char c)
{
    switch (c) {
    case 0x01: // Ctrl+A
        SetSel(hwnd, e, 0, -1);
        return;
    case 0x03: // Ctrl+C
        Copy(hwnd, e);
        return;
    case 0x16: // Ctrl+V
        Paste(hwnd, e);
        return;
    case 0x18: // Ctrl+X
        Cut(hwnd, e);
        return;
    case 0x08: // Backspace
        if (ReadOnly(hwnd))
            return;
        if (SelMin(e) == SelMax(e)) {
            size_t p = PrevChar(e.text, e.caret);
            if (p > 0 && e.text[p] == '\n' && e.text[p - 1] == '\r')
                --p;
            // As with Delete, but the anchor moves back over the previous character or line break.
            // At offset 0 nothing is selected and nothing happens.
            e.anchor = p;
        }
        if (Replace(hwnd, e, "", false))
            Changed(hwnd, e);
        return;
    default: break;
    }
    // Comes after the control codes, so selecting all and copying still work in a read-only edit.
    if (ReadOnly(hwnd))
        return;
    std::string s;
    if (c == '\r') {
        if (!Multiline(hwnd))
            return;
        s = "\r\n";
    } else if (c == '\t') {
        if (!Multiline(hwnd))
            return;
        s = "\t";
    } else if (c < 0x20 || c == 0x7F) {
        return;
    } else if (c >= 0x80) {
        // UTF-8 arrives one byte a message: keep the lead bytes until the character
        // is whole.
        if ((c & 0xC0) != 0x80)
            e.pending.assign(1, static_cast<char>(c));
        else if (!e.pending.empty())
            e.pending += static_cast<char>(c);
        else
            return;
        unsigned char lead = static_cast<unsigned char>(e.pending[0]);
        // The lead byte tells the length: for "é" C3 asks for 2 bytes, so the first message just
        // stores it and the second, A9, completes the character.
        size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (e.pending.size() < need)
            return;
        s.swap(e.pending);
        e.pending.clear();
    } else {
        s.assign(1, static_cast<char>(c));
    }
    // Anything that is not one ASCII digit is refused, a line break and longer characters
    // included.
    if ((StyleOf(hwnd) & ES_NUMBER) && !(s.size() == 1 && s[0] >= '0' && s[0] <= '9')) {
        MessageBeep(0);
        return;
    }
    if (Replace(hwnd, e, s, true))
        Changed(hwnd, e);
}

} // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto e = std::make_shared<Edit>();
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            e->text = cs->lpszName;
        // A single-line text must not contain a line break, because LineStarts would find more
        // than one line. WM_SETTEXT and Replace cut in the same way.
        if (!(cs->style & ES_MULTILINE)) {
            size_t br = e->text.find_first_of("\r\n");
            if (br != std::string::npos)
                e->text.resize(br);
        }
        if (cs->hwndParent) {
            char cls[16] = {};
            // The buffer holds more than "ComboBox" needs; a longer class name is cut and does not
            // match.
            GetClassNameA(cs->hwndParent, cls, sizeof cls);
            e->inCombo = EqualsNoCase(cls, "ComboBox");
        }
        AttachState(hwnd, e);
    }
    auto e = StateOf<Edit>(hwnd);
    if (!e)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    // Answers WM_SETFONT and WM_GETFONT before the switch below.
    if (FontMessage(hwnd, *e, msg, wParam, lParam, result))
        return result;
    switch (msg) {
    case WM_NCDESTROY: DropState(hwnd); break;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (Multiline(hwnd)) {
            code |= DLGC_WANTALLKEYS;
            // Enter goes to the dialog unless the edit wants it; Esc and Tab always
            // do.
            if (auto* m = reinterpret_cast<const MSG*>(lParam); m && m->message == WM_KEYDOWN) {
                if ((m->wParam == VK_RETURN && !(StyleOf(hwnd) & ES_WANTRETURN)) || m->wParam == VK_ESCAPE ||
                    m->wParam == VK_TAB)
                    code &= ~LRESULT(DLGC_WANTALLKEYS);
            }
        }
        return code;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintMessage(hwnd, Paint); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // A new size can put the caret out of view; the message then goes on to DefWindowProc.
    case WM_SIZE: ScrollToCaret(hwnd, *e); break;
    case WM_SETTEXT: {
        std::string s = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (!Multiline(hwnd)) {
            size_t br = s.find_first_of("\r\n");
            if (br != std::string::npos)
                s.resize(br);
        }
        e->text = s;
        // The old offsets could lie beyond the new text, so selection and scrolling start again at
        // 0 before anything is drawn.
        e->anchor = e->caret = 0;
        e->scrollX = 0;
        e->topLine = 0;
        e->modified = false;
        StoreText(hwnd, *e);
        InvalidateRect(hwnd, nullptr, TRUE);
        // A single-line edit tells its parent of the new text; a multiline one does
        // not.
        if (!Multiline(hwnd)) {
            Notify(hwnd, EN_UPDATE);
            Notify(hwnd, EN_CHANGE);
        }
        return TRUE;
    }
    case WM_SETFOCUS:
        e->focus = true;
        Redraw(hwnd);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->focus = false;
        e->selecting = false;
        // The rest of a half-received character will not come any more; kept, it would mix with
        // later input.
        e->pending.clear();
        Redraw(hwnd);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        size_t p = PosFromPoint(hwnd, *e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (msg == WM_LBUTTONDBLCLK) {
            // A double click selects the word under the mouse.
            auto word = [&](size_t i) {
                unsigned char c = static_cast<unsigned char>(e->text[i]);
                return c >= 0x80 || std::isalnum(c) || c == '_';
            };
            size_t a = p, b = p;
            // Grows both ways from the click. In "ab cd" with p at 4, a goes back to 3 and b on to
            // 5. Bytes from 0x80 up count as letters, so words with accents stay whole.
            while (a > 0 && word(PrevChar(e->text, a)))
                a = PrevChar(e->text, a);
            while (b < e->text.size() && word(b))
                b = NextChar(e->text, b);
            e->anchor = a;
            e->caret = b;
            Redraw(hwnd);
            return 0;
        }
        MoveCaret(hwnd, *e, p, (wParam & MK_SHIFT) != 0);
        e->selecting = true;
        // Keeps the moves coming when the pointer leaves the edit, so the selection can be dragged
        // past its border.
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->selecting && GetCapture() == hwnd)
            MoveCaret(hwnd, *e, PosFromPoint(hwnd, *e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
        return 0;
    case WM_LBUTTONUP:
        if (e->selecting) {
            e->selecting = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: e->selecting = false; return 0;
    case WM_KEYDOWN:
        // These keys work the list of the combo box, whose SelectionKey receives them. Home, End,
        // Left and Right are not among them and move the caret here.
        if (e->inCombo && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 || wParam == VK_PRIOR ||
                           wParam == VK_NEXT || wParam == VK_RETURN || wParam == VK_ESCAPE))
            return SendMessageA(GetParent(hwnd), msg, wParam, lParam);
        if (KeyDown(hwnd, *e, wParam))
            return 0;
        break;
    case WM_CHAR: Char(hwnd, *e, static_cast<unsigned char>(wParam)); return 0;
    case WM_COPY: Copy(hwnd, *e); return 0;
    case WM_CUT: Cut(hwnd, *e); return 0;
    case WM_PASTE: Paste(hwnd, *e); return 0;
    case WM_CLEAR:
        if (!ReadOnly(hwnd) && Replace(hwnd, *e, "", false))
            Changed(hwnd, *e);
        return 0;
    case EM_GETSEL: {
        DWORD s0 = static_cast<DWORD>(SelMin(*e)), s1 = static_cast<DWORD>(SelMax(*e));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = s0;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = s1;
        // The result has 16 bits for each end, so larger offsets are cut to 0xFFFF; the two
        // pointers receive the full values.
        return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(s0, 0xFFFF), std::min<DWORD>(s1, 0xFFFF)));
    }
    case EM_SETSEL:
        // The cast through int makes a 32-bit 0xFFFFFFFF into -1 even where wParam has 64 bits.
        SetSel(hwnd, *e, static_cast<long>(static_cast<int>(wParam)), static_cast<long>(static_cast<int>(lParam)));
        return 0;
    case EM_REPLACESEL:
        if (Replace(hwnd, *e, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", false))
            Changed(hwnd, *e);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. A text that is already longer is not shortened; Replace
        // just finds no room.
        e->limit = wParam ? static_cast<size_t>(wParam) : (Multiline(hwnd) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
        DWORD st = StyleOf(hwnd);
        // The style bit is the sole record of the read-only state; ReadOnly and Paint look it up
        // each time.
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (st | ES_READONLY) : (st & ~DWORD(ES_READONLY))));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(LineStarts(e->text).size());
    case EM_LINEINDEX: {
        auto starts = LineStarts(e->text);
        // -1 means the line with the caret. A number past the last line gives -1.
        int line = static_cast<int>(wParam) < 0 ? LineOf(e->text, e->caret) : static_cast<int>(wParam);
        return line < static_cast<int>(starts.size()) ? static_cast<LRESULT>(starts[static_cast<size_t>(line)]) : -1;
    }
    case EM_LINEFROMCHAR:
        // -1 asks for the line where the selection begins, which need not be the caret's line.
        return LineOf(e->text, static_cast<int>(wParam) < 0 ? SelMin(*e) : std::min<size_t>(wParam, e->text.size()));
    case EM_LINELENGTH: {
        if (static_cast<int>(wParam) < 0)
            return 0;
        // wParam is an offset in the text, not a line number. For "ab\r\ncd" and 5 the line starts
        // at 4 and the answer is 2.
        size_t pos = std::min<size_t>(wParam, e->text.size());
        size_t start = LineStarts(e->text)[static_cast<size_t>(LineOf(e->text, pos))];
        return static_cast<LRESULT>(LineEnd(e->text, start) - start);
    }
    case EM_GETLINE: {
        // The first WORD of the buffer holds its size; the line is copied without a
        // terminator.
        auto starts = LineStarts(e->text);
        size_t line = Multiline(hwnd) ? static_cast<size_t>(wParam) : 0;
        auto* buf = reinterpret_cast<char*>(lParam);
        if (!buf || line >= starts.size())
            return 0;
        // Read out before the copy overwrites it, and by memcpy because the buffer need not be
        // aligned for a WORD.
        WORD room;
        std::memcpy(&room, buf, sizeof room);
        size_t a = starts[line], b = LineEnd(e->text, a);
        size_t n = std::min<size_t>(b - a, room);
        std::memcpy(buf, e->text.data() + a, n);
        // A terminator is added just when there is space left, so callers must go by the returned
        // length.
        if (n < room)
            buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case EM_SCROLLCARET:
        ScrollToCaret(hwnd, *e);
        Redraw(hwnd);
        return TRUE;
    // No earlier text is kept, so there is nothing to undo.
    case EM_CANUNDO: return FALSE;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace win32::controls
