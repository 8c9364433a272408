// The shared part of the common controls and the registration of their classes.
#include "common.h"

#include "user/controls/common.h"
#include "user/user.h"

#include <richedit.h>
#include <win32x/controls.h>

#include <QPainter>

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace win32::commctl {

// Sends WM_NOTIFY to a control's parent, measures and selects its font, picks its background brush
// and copies its text out; it also registers window classes on demand from a table. SendNotify
// fills in the header of the caller's struct, so a larger notification goes through it with its
// NMHDR embedded. The helpers keep no state of their own: the font comes from the State passed in.
// EnsureCommonControlClass may be called repeatedly for one name, since a second registration
// changes nothing.
LRESULT SendNotify(HWND hwnd, UINT code, NMHDR* header)
{
    header->hwndFrom = hwnd;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    header->code = code;
    HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT SendNotify(HWND hwnd, UINT code)
{
    NMHDR h{};
    return SendNotify(hwnd, code, &h);
}

bool WithPainter(HDC hdc, const std::function<void(QPainter&)>& fn)
{
    return detail::PaintOnDC(hdc, fn);
}

HBRUSH BackgroundBrush(HWND hwnd, HDC hdc)
{
    // The colours go in before the parent is asked, so its WM_CTLCOLORSTATIC handler can override
    // them.
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    HWND parent = GetParent(hwnd);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                                      reinterpret_cast<LPARAM>(hwnd)));
    // The parent's answer counts only if it names a GDI object; otherwise the system's button face
    // brush is used, which nobody has to delete.
    if (!brush || !GetObjectType(brush))
        brush = GetSysColorBrush(COLOR_BTNFACE);
    return brush;
}

HGDIOBJ UseFont(HDC hdc, const State& state)
{
    return SelectObject(hdc, state.font ? static_cast<HGDIOBJ>(state.font) : GetStockObject(DEFAULT_GUI_FONT));
}

int TextWidth(HDC hdc, const std::string& text)
{
    SIZE s{};
    GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &s);
    return s.cx;
}

int FontHeight(HWND hwnd, const State& state)
{
    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return 13;
    HGDIOBJ old = UseFont(hdc, state);
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int CopyOut(const std::string& text, LPSTR buffer, int max)
{
    if (!buffer || max <= 0)
        return 0;
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(max - 1));
    // Steps back off UTF-8 continuation bytes so that no character is cut in half: "aé" is 3
    // bytes, and with max 3 n starts at 2, finds the second byte of é there and drops to 1.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

}  // namespace win32::commctl

namespace win32::user {

namespace {

struct CommonClass {
    const char* name;
    WNDPROC proc;
    UINT style;
    int cursor;
};

const CommonClass kClasses[] = {
    {TRACKBAR_CLASSA, commctl::TrackbarProc, CS_DBLCLKS, 32512},
    {UPDOWN_CLASSA, commctl::UpDownProc, 0, 32512},
    {PROGRESS_CLASSA, commctl::ProgressProc, 0, 32512},
    {WC_TABCONTROLA, commctl::TabProc, CS_DBLCLKS, 32512},
    {WC_LISTVIEWA, commctl::ListViewProc, CS_DBLCLKS, 32512},
    {RICHEDIT_CLASSA, commctl::RichEditProc, CS_DBLCLKS, 32513},
    {RICHEDIT_CLASS10A, commctl::RichEditProc, CS_DBLCLKS, 32513},
};

}  // namespace

void EnsureCommonControlClass(LPCSTR className)
{
    // An atom passed in place of a name has no string to compare.
    if (!className || IS_INTRESOURCE(className))
        return;
    for (const CommonClass& c : kClasses) {
        if (strcasecmp(c.name, className) != 0)
            continue;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = c.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = c.proc;
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(c.cursor));
        wc.lpszClassName = c.name;
        RegisterClassExA(&wc);  // already there: nothing to do
        return;
    }
}

}  // namespace win32::user

WIN32_API void WINAPI InitCommonControls(void) {}

WIN32_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    (void)picce;
    return TRUE;
}
