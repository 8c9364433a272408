// The shared part of the standard controls and the registration of their
// classes.
#include "common.h"

#include "user/user.h"

#include <QString>

#include <mutex>
#include <unordered_map>

namespace win32::controls {

namespace {

// Guards the map alone, not the states in it. The lock is not recursive, so code that runs under
// it must not call AttachState, DropState or FindState.
std::mutex g_stateLock;
std::unordered_map<HWND, std::shared_ptr<State>>& States()
{
    // The map is allocated once and not freed, so a window destroyed while the process exits can
    // still look up its state.
    static auto* m = new std::unordered_map<HWND, std::shared_ptr<State>>;
    return *m;
}

} // namespace

void AttachState(HWND hwnd, std::shared_ptr<State> state)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    States()[hwnd] = std::move(state);
}

void DropState(HWND hwnd)
{
    // Declared before the guard and therefore destroyed after it. If this was the last reference,
    // the state's destructor runs with the lock released.
    std::shared_ptr<State> gone;
    std::lock_guard<std::mutex> guard(g_stateLock);
    auto it = States().find(hwnd);
    if (it != States().end()) {
        gone = std::move(it->second);
        States().erase(it);
    }
}

// Returns a shared reference, so the state stays alive for the caller even when the window is
// destroyed meanwhile.
std::shared_ptr<State> FindState(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : it->second;
}

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// Returns after the parent has handled the code. The parent may change or destroy the control in
// between, so a caller should hold its state by shared_ptr.
void Notify(HWND hwnd, int code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH ControlColor(HWND hwnd, HDC hdc, UINT msg)
{
    bool field = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    // The system colours are set before the parent is asked, so that whatever the parent sets in
    // the DC wins. Statics get the window text colour on the button face.
    SetTextColor(hdc, GetSysColor(field || msg == WM_CTLCOLORSTATIC ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(hdc, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
    HWND parent = GetParent(hwnd);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
    // A parent may answer with a number that is no GDI object; GetObjectType gives 0 for it and
    // the system brush is used.
    if (!brush || !GetObjectType(brush))
        brush = GetSysColorBrush(field ? COLOR_WINDOW : COLOR_BTNFACE);
    return brush;
}

HGDIOBJ UseFont(HWND hwnd, HDC hdc)
{
    auto s = FindState(hwnd);
    // Without a font from WM_SETFONT, or after one of null, the default GUI font is used.
    HGDIOBJ font = s && s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT);
    return SelectObject(hdc, font);
}

bool FontMessage(HWND hwnd, State& state, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_SETFONT) {
        state.font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the redraw flag of WM_SETFONT.
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        result = 0;
        return true;
    }
    if (msg == WM_GETFONT) {
        result = reinterpret_cast<LRESULT>(state.font);
        return true;
    }
    return false;
}

// Paints at once through a DC of the window and leaves the update region alone, so a pending
// WM_PAINT still comes later.
void PaintNow(HWND hwnd, void (*paint)(HWND, HDC))
{
    if (!IsWindowVisible(hwnd))
        return;
    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return;
    paint(hwnd, hdc);
    ReleaseDC(hwnd, hdc);
}

void PaintMessage(HWND hwnd, void (*paint)(HWND, HDC))
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (hdc)
        paint(hwnd, hdc);
    // Called even without a DC, because EndPaint must match the BeginPaint above.
    EndPaint(hwnd, &ps);
}

int LineHeight(HWND hwnd)
{
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = UseFont(hwnd, hdc);
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    // The fallback keeps the result above zero, and callers divide by it.
    return tm.tmHeight > 0 ? int(tm.tmHeight) : 13;
}

// Measures with the font that is selected in hdc, so UseFont has to come first; the window is not
// consulted.
int TextWidth(HWND, HDC hdc, const std::string& text)
{
    if (text.empty())
        return 0;
    SIZE size{};
    GetTextExtentPoint32A(hdc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

size_t NextChar(const std::string& s, size_t i)
{
    if (i >= s.size())
        return s.size();
    ++i;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped. In "é", bytes C3 A9,
    // offset 0 leads to 2. An offset at or past the end stays at the size.
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

size_t PrevChar(const std::string& s, size_t i)
{
    if (i == 0)
        return 0;
    --i;
    // The same rule backwards: from offset 2 in "é" it steps over A9 to the lead byte at 0.
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

// Both texts are decoded first, so letters outside ASCII match without regard to case too. An
// empty prefix matches any text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()))
        .startsWith(QString::fromUtf8(prefix.data(), qsizetype(prefix.size())), Qt::CaseInsensitive);
}

// Negative, zero or positive as for strcmp. The order follows character codes, not the rules of a
// language.
int CompareNoCase(const std::string& a, const std::string& b)
{
    return QString::compare(QString::fromUtf8(a.data(), qsizetype(a.size())),
                            QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive);
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return CompareNoCase(a, b) == 0;
}

HBITMAP LoadBitmapResource(HINSTANCE module, LPCSTR name)
{
    if (!name)
        return nullptr;
    // The ordinal test must come first: an ordinal is no address, and name[0] would read through
    // it. "#12" becomes the ordinal 12.
    if (!IS_INTRESOURCE(name) && name[0] == '#')
        name = MAKEINTRESOURCE(std::atoi(name + 1));
    return LoadBitmapA(module, name);
}

SIZE BitmapSize(HANDLE image)
{
    BITMAP bm{};
    // A null or foreign handle gives the size 0 by 0, which DrawBitmap takes as nothing to draw.
    if (!image || !GetObjectA(image, sizeof bm, &bm))
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

void DrawBitmap(HDC hdc, HANDLE image, int x, int y)
{
    SIZE s = BitmapSize(image);
    if (!s.cx)
        return;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, image);
    BitBlt(hdc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
    // The bitmap is selected out before the DC goes, so that its owner can delete it or select it
    // elsewhere.
    SelectObject(mem, old);
    DeleteDC(mem);
}

} // namespace win32::controls

namespace win32::user {

namespace {
std::atomic<bool> g_registered{false};
std::mutex g_registerLock;
} // namespace

void EnsureSystemClasses()
{
    // The first test spares the lock once the classes exist. The second, under the lock, stops a
    // thread that waited there from registering them again.
    if (g_registered.load())
        return;
    std::lock_guard<std::mutex> guard(g_registerLock);
    if (g_registered.load())
        return;
    struct Entry {
        const char* name;
        WNDPROC proc;
        LPCSTR cursor;
        UINT style;
    };
    // The popup class differs from the child controls: it lies on the screen by itself, so it asks
    // to save the bits beneath it instead of sharing its parent's DC.
    const Entry entries[] = {
        {"Button", controls::ButtonProc, IDC_ARROW, CS_DBLCLKS | CS_PARENTDC},
        {"Static", controls::StaticProc, IDC_ARROW, CS_DBLCLKS | CS_PARENTDC},
        {"Edit", controls::EditProc, IDC_IBEAM, CS_DBLCLKS | CS_PARENTDC},
        {"ListBox", controls::ListBoxProc, IDC_ARROW, CS_DBLCLKS | CS_PARENTDC},
        {"ComboBox", controls::ComboBoxProc, IDC_ARROW, CS_DBLCLKS | CS_PARENTDC},
        {"ComboLBox", controls::ComboListProc, IDC_ARROW, CS_DBLCLKS | CS_SAVEBITS},
        {"ScrollBar", controls::ScrollBarProc, IDC_ARROW, CS_DBLCLKS | CS_PARENTDC},
    };
    g_registered = true; // before registering: RegisterClassEx does not come back here
    for (const Entry& e : entries) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        // Global classes are found by windows created with any module's instance handle.
        wc.style = e.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = e.proc;
        wc.hCursor = LoadCursorA(nullptr, e.cursor);
        wc.lpszClassName = e.name;
        RegisterClassExA(&wc);
    }
}

// Just clears the flag, so the next EnsureSystemClasses registers the classes again; nothing is
// unregistered here.
void ForgetSystemClasses()
{
    g_registered = false;
}

} // namespace win32::user
