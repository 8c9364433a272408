// Stand-ins for the standard controls of the dialog tests: Button, Edit, Static, ListBox and
// ComboBox windows that answer what the dialog manager and the class library ask of a control
// (WM_GETDLGCODE, the check and style of a button, an edit's selection, the items and selection of
// a list). Registered under the standard names only where the layer has no such class yet.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace dlgtest {

struct ControlData {
    int check = 0;
    DWORD selStart = 0, selEnd = 0;
    int current = -1;
    std::vector<std::string> items;
    int setFontCalls = 0;
    HFONT font = nullptr;
};

inline std::string ClassOf(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

inline LRESULT CALLBACK TestControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The stand-in's data; null for a window that is no stand-in (a real control).
inline ControlData* DataOf(HWND hwnd)
{
    if (GetWindowLongPtrA(hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&TestControlProc))
        return nullptr;
    return reinterpret_cast<ControlData*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

inline void Notify(HWND hwnd, WORD code)
{
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

inline LRESULT CALLBACK TestControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ControlData));
    auto* d = reinterpret_cast<ControlData*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!d)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    const std::string cls = ClassOf(hwnd);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const DWORD type = style & BS_TYPEMASK;
    const bool list = cls == "listbox", combo = cls == "combobox";
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        delete d;
        return 0;
    case WM_SETFONT:
        ++d->setFontCalls;
        d->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_GETDLGCODE:
        if (cls == "button") {
            if (type == BS_PUSHBUTTON)
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (type == BS_DEFPUSHBUTTON)
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (type == BS_GROUPBOX)
                return DLGC_STATIC;
            return DLGC_BUTTON;
        }
        if (cls == "edit")
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (cls == "static")
            return DLGC_STATIC;
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_CHAR:
        if (cls == "edit" && wParam >= 0x20) {
            char text[1024];
            GetWindowTextA(hwnd, text, sizeof text);
            // Typing replaces a whole selection, else adds to the end.
            std::string s = d->selStart == 0 && d->selEnd == DWORD(-1) ? std::string() : std::string(text);
            d->selStart = d->selEnd = 0;
            s += static_cast<char>(wParam);
            SetWindowTextA(hwnd, s.c_str());
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (cls == "button") {  // a click
            SendMessageA(hwnd, BM_CLICK, 0, 0);
            return 0;
        }
        break;
    case BM_GETCHECK: return d->check;
    case BM_SETCHECK: d->check = static_cast<int>(wParam); return 0;
    case BM_SETSTYLE:
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        return 0;
    case BM_CLICK:
        if (type == BS_AUTOCHECKBOX) {
            d->check = !d->check;
        } else if (type == BS_AUTORADIOBUTTON) {
            // The other automatic radio buttons of the group go out.
            HWND parent = GetParent(hwnd);
            HWND first = hwnd;
            for (HWND h = hwnd; h;) {
                first = h;
                if (GetWindowLongA(h, GWL_STYLE) & WS_GROUP)
                    break;
                HWND prev = GetNextDlgGroupItem(parent, h, TRUE);
                if (!prev || prev == hwnd)
                    break;
                h = prev;
            }
            HWND h = first;
            for (int guard = 0; guard < 64; ++guard) {
                if ((GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageA(h, BM_SETCHECK, h == hwnd ? BST_CHECKED : BST_UNCHECKED, 0);
                h = GetNextDlgGroupItem(parent, h, FALSE);
                if (!h || h == first)
                    break;
            }
        }
        Notify(hwnd, 0);
        return 0;
    case EM_SETSEL:
        d->selStart = static_cast<DWORD>(wParam);
        d->selEnd = static_cast<DWORD>(lParam);
        return 0;
    case EM_GETSEL: return MAKELONG(d->selStart, d->selEnd);
    case LB_ADDSTRING:
    case CB_ADDSTRING:
        d->items.push_back(reinterpret_cast<const char*>(lParam));
        return static_cast<LRESULT>(d->items.size() - 1);
    case LB_GETCOUNT:
    case CB_GETCOUNT: return static_cast<LRESULT>(d->items.size());
    case LB_RESETCONTENT:
    case CB_RESETCONTENT:
        d->items.clear();
        d->current = -1;
        return 0;
    case LB_GETCURSEL:
    case CB_GETCURSEL:
        if (list || combo)
            return d->current;
        break;
    case LB_SETCURSEL:
    case CB_SETCURSEL:
        if (list || combo) {
            int i = static_cast<int>(wParam);
            d->current = i >= 0 && i < static_cast<int>(d->items.size()) ? i : -1;
            return d->current == -1 && i != -1 ? LB_ERR : d->current;
        }
        break;
    case LB_GETTEXTLEN:
    case CB_GETLBTEXTLEN: return wParam < d->items.size() ? static_cast<LRESULT>(d->items[wParam].size()) : LB_ERR;
    case LB_GETTEXT:
    case CB_GETLBTEXT:
        if (wParam < d->items.size()) {
            std::strcpy(reinterpret_cast<char*>(lParam), d->items[wParam].c_str());
            return static_cast<LRESULT>(d->items[wParam].size());
        }
        return LB_ERR;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers the stand-ins for the classes the layer does not have; answers how many it made.
inline int RegisterTestControls()
{
    // The layer registers its own controls as the first window is asked for: a window of no
    // class asks, then fails.
    CreateWindowExA(0, "dlgtest-no-such-class", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    int made = 0;
    for (const char* name : {"Button", "Edit", "Static", "ListBox", "ComboBox"}) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestControlProc;
        wc.lpszClassName = name;
        if (RegisterClassA(&wc))
            ++made;
    }
    return made;
}

}  // namespace dlgtest
