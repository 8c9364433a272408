// The dialog manager: dialogs made from their templates, the dialog class and DefDlgProc, modal
// dialogs on the layer's modal loop, the dialog keyboard of IsDialogMessage and the helpers
// that address a dialog's controls by id.
#include "user.h"

#include <win32/wingdi.h>
#include <win32x/dialogs.h>
#include <win32x/windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace win32::user {
namespace {

constexpr const char* kDialogClass = "#32770";
// It is the high word of WM_COMMAND's wParam, so a command sent for a key looks like one from a
// real click.
constexpr WORD kClicked = 0;  // BN_CLICKED: what Enter, Esc and WM_CLOSE say of their button

// What the dialog manager keeps of a dialog beside its window extra bytes.
struct DialogState {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    // True when the font was created for this dialog, which then deletes it in WM_NCDESTROY; false
    // for the stock font.
    bool ownFont = false;
    // Measured once from the dialog's font at creation; MapDialogRect converts with it later.
    detail::DialogBaseUnits base;
    // Set by EndDialog and watched by the modal loop. The window can still exist, hidden, while
    // this is true.
    bool ended = false;
    INT_PTR result = 0;
    int defId = 0;  // DM_SETDEFID's id, 0: none set (the template's BS_DEFPUSHBUTTON counts)
    uint32_t focus = 0;  // the control that had the focus when the dialog lost activation
    uint32_t disabledOwner = 0;  // the owner a modal run disabled, until the dialog ends
    bool focusOnActivation = false;  // the first focus waits for the dialog to be shown
};

std::mutex& StatesLock()
{
    // Made on the heap and not destroyed, so a window that goes away during process exit still
    // finds the lock; the table below is kept the same way.
    static std::mutex* m = new std::mutex;
    return *m;
}

std::unordered_map<uint32_t, std::shared_ptr<DialogState>>& States()
{
    static auto* states = new std::unordered_map<uint32_t, std::shared_ptr<DialogState>>;
    return *states;
}

std::shared_ptr<DialogState> StateOf(HWND hwnd)
{
    // The lock covers the lookup alone and is free again before a message is sent or a procedure
    // called. The shared pointer handed out keeps the state alive for its holder even after
    // WM_NCDESTROY has taken it from the table. Null means the window is no dialog.
    std::lock_guard<std::mutex> guard(StatesLock());
    auto it = States().find(HandleValue(hwnd));
    return it == States().end() ? nullptr : it->second;
}

// The state of the dialog being made on this thread, until its window's first message takes it.
thread_local std::shared_ptr<DialogState> t_pending;

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcA(hwnd, msg, wParam, lParam);
}

void RegisterDialogClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = &DialogClassProc;
    // This is the room for the DWLP_ values, among them the dialog procedure and the message
    // result that DefDlgProcA keeps in the window.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    wc.lpszClassName = kDialogClass;
    RegisterClassExA(&wc);  // already there after the first dialog of the machine root
}

LRESULT DlgCode(HWND control, MSG* msg = nullptr)
{
    // With a message given, the control can answer for that very key: wParam carries the key and
    // lParam the MSG. No control gives 0, which has no DLGC_ flag set.
    return control ? SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

bool IsPushButton(LRESULT code)
{
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The controls of a dialog in their order, and what navigation decides over.
std::vector<HWND> Controls(HWND dlg)
{
    std::vector<HWND> out;
    for (auto& c : ChildrenOf(HandleValue(dlg)))
        out.push_back(ToHwnd(c->handle));
    return out;
}

std::vector<detail::DialogNavItem> NavItems(const std::vector<HWND>& controls)
{
    // The items have the same positions as the controls, so an index found among the items can be
    // used in the control list directly.
    std::vector<detail::DialogNavItem> items;
    for (HWND c : controls) {
        DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        items.push_back({style, !(style & WS_DISABLED), (style & WS_VISIBLE) != 0});
    }
    return items;
}

int IndexOf(const std::vector<HWND>& controls, HWND hwnd)
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == hwnd)
            return static_cast<int>(i);
    return -1;
}

// The controls that Tab goes through: a child that holds controls of its own
// (WS_EX_CONTROLPARENT, the page of a property sheet) stands for its controls while it is shown
// and enabled.
void AddTabControls(HWND parent, std::vector<HWND>& out, int depth)
{
    for (auto& c : ChildrenOf(HandleValue(parent))) {
        HWND h = ToHwnd(c->handle);
        DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        // A hidden or disabled page adds neither itself nor its controls. At depth 8 the descent
        // stops and such a child is listed like a plain control.
        if ((GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && depth < 8) {
            if ((style & WS_VISIBLE) && !(style & WS_DISABLED))
                AddTabControls(h, out, depth + 1);
            continue;
        }
        out.push_back(h);
    }
}

std::vector<HWND> TabControls(HWND dlg)
{
    std::vector<HWND> out;
    AddTabControls(dlg, out, 0);
    return out;
}

// The control of the list that holds a window (itself or a child of one).
HWND ControlIn(const std::vector<HWND>& controls, HWND dlg, HWND hwnd)
{
    // Climbs from the window through its parents to the first one in the list, so the edit inside
    // a combo box leads to the combo box. Reaching the dialog itself gives null.
    for (int depth = 0; hwnd && hwnd != dlg && depth < 256; ++depth) {
        if (IndexOf(controls, hwnd) >= 0)
            return hwnd;
        hwnd = GetParent(hwnd);
    }
    return nullptr;
}

// The innermost dialog inside dlg that holds the focus as a control of its own (a page), else
// dlg: arrows, mnemonics and a focused push button act there.
HWND InnerDialogOf(HWND dlg, HWND focus);

// The direct control of the dialog that holds a window (itself or a child of one).
HWND ControlOf(HWND dlg, HWND hwnd)
{
    for (int depth = 0; hwnd && depth < 256; ++depth) {
        HWND parent = GetParent(hwnd);
        // GetParent returns the owner for a popup window, so WS_CHILD is checked too: a popup
        // owned by the dialog is not one of its controls.
        if (parent == dlg && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
            return hwnd;
        hwnd = parent;
    }
    return nullptr;
}

HWND DefaultButton(HWND dlg)
{
    // Asked by message, so that the dialog procedure can give its own answer. The low word is an
    // id only when the high word is DC_HASDEFID.
    LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? GetDlgItem(dlg, LOWORD(def)) : nullptr;
}

// A push button that has the focus shows as the default one; when the focus leaves the push
// buttons the dialog's default button shows so again.
void ShowDefaultFor(HWND dlg, HWND focus)
{
    // Read before the loop, because DM_GETDEFID can find its answer from the very button styles
    // that the loop changes.
    HWND def = DefaultButton(dlg);
    bool focusIsButton = focus && IsPushButton(DlgCode(focus));
    for (HWND c : Controls(dlg)) {
        LRESULT code = DlgCode(c);
        if (!IsPushButton(code))
            continue;
        bool want = focusIsButton ? c == focus : c == def;
        bool is = (code & DLGC_DEFPUSHBUTTON) != 0;
        // Sent just to buttons whose look has to change, which spares the others a redraw.
        if (want != is)
            SendMessageA(c, BM_SETSTYLE, want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

// The dialog manager's focus change: an edit's text is selected, the default button follows.
void FocusControl(HWND dlg, HWND control)
{
    if (!control)
        return;
    SetFocus(control);
    // The range 0 to -1 selects the whole text, so typing replaces it.
    if (DlgCode(control) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    // A control of a page shows the page's default; the dialog keeps its own.
    HWND inner = InnerDialogOf(dlg, control);
    // Both calls are needed for a page: the first settles the buttons inside it, the second puts
    // the outer dialog's own default button back, since the focus is on none of its direct
    // buttons.
    ShowDefaultFor(inner, control);
    if (inner != dlg)
        ShowDefaultFor(dlg, nullptr);
}

// Tab passes by the radio buttons of a group that are not chosen while another one is.
bool SkippedByTab(HWND dlg, HWND control)
{
    if (!(DlgCode(control) & DLGC_RADIOBUTTON) || SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return false;
    // Goes round the group from this control. Coming back to it without meeting a chosen radio
    // button means that nothing in the group is chosen, and then the control must stay reachable
    // by Tab.
    HWND h = control;
    for (int guard = 0; guard < 256; ++guard) {
        h = GetNextDlgGroupItem(dlg, h, FALSE);
        if (!h || h == control)
            return false;
        if ((DlgCode(h) & DLGC_RADIOBUTTON) && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return true;
    }
    return false;
}

HWND NextTabTarget(HWND dlg, HWND from, bool previous)
{
    HWND h = from;
    for (int guard = 0; guard < 256; ++guard) {
        HWND next = GetNextDlgTabItem(dlg, h, previous);
        // The group is looked up in the dialog that directly holds the candidate, which may be a
        // page. With a chosen radio button A focused, followed by B, C and OK as tab stops in its
        // group's order, Tab passes B and C and lands on OK. Arriving at the start again ends the
        // search.
        if (!next || next == from || !SkippedByTab(InnerDialogOf(dlg, next), next))
            return next;
        h = next;
    }
    return nullptr;
}

HWND FirstTabStop(HWND dlg)
{
    auto controls = Controls(dlg);
    // The index -1 stands for no starting control. Just the direct controls are looked at, not
    // those inside pages.
    int i = detail::NextTabItem(NavItems(controls), -1, false);
    return i < 0 ? nullptr : controls[i];
}

// The control whose text has the mnemonic of a typed character; a label hands it to the next
// control that can take the focus.
bool DoMnemonic(HWND dlg, unsigned char ch)
{
    // Only characters from 0x20 to 0x7F can be mnemonics here. Letters are raised to capitals
    // before the comparison.
    if (ch < 0x20 || ch >= 0x80)
        return false;
    std::string want(1, static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch));
    auto controls = Controls(dlg);
    auto items = NavItems(controls);
    HWND focus = ControlOf(dlg, GetFocus());
    int start = IndexOf(controls, focus);
    const int n = static_cast<int>(controls.size());
    for (int k = 1; k <= n; ++k) {
        // The search begins after the focused control, wraps round and tries the focused one last:
        // with 5 controls and the focus on index 3 the order is 4, 0, 1, 2, 3. Pressing a mnemonic
        // that several controls share therefore moves on among them. Without a focused control it
        // runs from 0.
        int i = ((start < 0 ? -1 : start) + k) % n;
        if (i < 0)
            i += n;
        HWND c = controls[i];
        if (!items[i].enabled || !items[i].visible)
            continue;
        LRESULT code = DlgCode(c);
        DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        // In such a label an ampersand is plain text and names no mnemonic.
        if ((code & DLGC_STATIC) && (style & SS_NOPREFIX))
            continue;
        char text[512];
        GetWindowTextA(c, text, sizeof text);
        if (detail::Mnemonic(text) != want)
            continue;
        if (code & DLGC_STATIC) {
            // The label names the control after it.
            for (int j = i + 1; j < n; ++j) {
                if (!items[j].enabled || !items[j].visible || (DlgCode(controls[j]) & DLGC_STATIC))
                    continue;
                c = controls[j];
                code = DlgCode(c);
                break;
            }
            // No usable control follows the label. The character still counts as handled, so the
            // caller neither beeps nor looks elsewhere.
            if (code & DLGC_STATIC)
                return true;
        }
        // A push button is clicked without a focus change from here, a check box or radio button
        // gets the focus first and then the click, and other controls just take the focus.
        if (IsPushButton(code)) {
            SendMessageA(c, BM_CLICK, 0, 0);
        } else if (code & DLGC_BUTTON) {
            FocusControl(dlg, c);
            SendMessageA(c, BM_CLICK, 0, 0);
        } else {
            FocusControl(dlg, c);
        }
        return true;
    }
    return false;
}

// Enter: the focused push button, else the default id, else IDOK, as WM_COMMAND from the button.
void PressDefault(HWND dlg, HWND focus)
{
    int id = IDOK;
    LRESULT code = DlgCode(focus);
    // ShowDefaultFor gives a focused push button the default style, so this flag is how a focused
    // button is recognised. A focused edit or list lacks it and leads to the dialog's default id.
    if (focus && (code & DLGC_DEFPUSHBUTTON)) {
        id = GetDlgCtrlID(focus);
    } else {
        LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
        if (HIWORD(def) == DC_HASDEFID)
            id = LOWORD(def);
    }
    HWND button = GetDlgItem(dlg, id);
    // A disabled button refuses the key with a beep. A button that does not exist refuses nothing:
    // the command is sent with a null handle, so a dialog without an OK button can still react to
    // Enter.
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, kClicked), reinterpret_cast<LPARAM>(button));
}

void PressCancel(HWND dlg)
{
    // Follows the same rule as Enter: a disabled Cancel button blocks Esc, while a dialog without
    // one still gets the IDCANCEL command.
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, kClicked), reinterpret_cast<LPARAM>(cancel));
}

// Messages whose answer is the dialog procedure's own return value, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg)
{
    // The colour messages return a brush and WM_INITDIALOG returns whether the focus is to be set,
    // so these values have to reach the sender as they are.
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

HFONT MakeDialogFont(const detail::DialogTemplate& t, bool& own)
{
    // Tells the caller whether it has to delete the font. It stays false on both paths that return
    // the stock font.
    own = false;
    if (!t.hasFont)
        return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (dpi <= 0)
        dpi = 96;
    // Points become pixels, rounded by adding half of 72: 8 points at 96 dpi give (768 + 36) / 72
    // = 11. The minus sign asks CreateFontA for the height of the characters instead of the cell.
    int height = -static_cast<int>((static_cast<long long>(t.pointSize) * dpi + 36) / 72);
    HFONT f = CreateFontA(height, 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, FALSE, FALSE, t.charset,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          t.face.c_str());
    if (!f)
        return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    own = true;
    return f;
}

HWND InnerDialogOf(HWND dlg, HWND focus)
{
    // Climbs from the parent of the focus, so the first match is the innermost. A page counts only
    // if it has dialog state and WS_EX_CONTROLPARENT and lies inside dlg; a null focus gives dlg.
    for (HWND h = focus ? GetParent(focus) : nullptr; h && h != dlg; h = GetParent(h))
        if (StateOf(h) && (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && IsChild(dlg, h))
            return h;
    return dlg;
}

RECT ScreenArea()
{
    if (auto* backend = detail::GetWindowBackend())
        return backend->screenRect();
    return RECT{0, 0, 1024, 768};
}

}  // namespace
}  // namespace win32::user

using namespace win32::user;
namespace detail = win32::detail;

namespace win32::detail {

DialogBaseUnits BaseUnitsOfFont(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return {};
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    // The width is that of all 52 letters together, the basis for an average character width. The
    // text metrics add the height.
    GetTextExtentPoint32A(dc, kLetters, 52, &size);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The former font goes back before the DC is deleted, so the measured font is no longer
    // selected anywhere here and its owner can delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return BaseUnitsFromFont(size.cx, tm.tmHeight);
}

DialogBaseUnits BaseUnitsOfTemplate(const DialogTemplate& t)
{
    bool own = false;
    // The font is made for measuring alone and goes away again at once, unless it is the stock
    // font.
    HFONT font = MakeDialogFont(t, own);
    DialogBaseUnits base = BaseUnitsOfFont(font);
    if (own)
        DeleteObject(font);
    return base;
}

DialogBaseUnits DialogUnitsOf(HWND dialog)
{
    auto st = StateOf(dialog);
    return st ? st->base : DialogBaseUnits{};
}

bool FindDialogTemplate(HINSTANCE instance, LPCSTR name, const void*& data, size_t& size)
{
    HRSRC res = FindResourceA(instance, name, RT_DIALOG);
    if (!res)
        return false;
    HGLOBAL loaded = LoadResource(instance, res);
    // The data stays with the loaded module, and the caller reads it without freeing it.
    data = LockResource(loaded);
    size = SizeofResource(instance, res);
    return data != nullptr;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                              LPARAM param, bool modal)
{
    // The steps depend on each other: font, units and layout, the window, its controls, the
    // default button, WM_INITDIALOG and last the showing. Null comes back if the template cannot
    // be parsed, a window cannot be made or the dialog is destroyed on the way. A modal dialog is
    // returned without being shown here, as RunModalDialog does that.
    DialogTemplate t;
    if (!ParseDialogTemplate(data, size, t)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    RegisterDialogClass();
    auto st = std::make_shared<DialogState>();
    st->proc = proc;
    st->font = MakeDialogFont(t, st->ownFont);
    // The units must be known before the layout, because the template gives its positions and
    // sizes in them.
    st->base = BaseUnitsOfFont(st->font);
    DialogCreation d = DialogCreationParams(t, st->base);
    const bool child = (d.style & WS_CHILD) != 0;

    // The template places the client area: in the parent's client area for a child, else from the
    // owner's client origin (the screen's with DS_ABSALIGN or without an owner).
    RECT r = d.client;
    if (!child && parent && !(d.style & DS_ABSALIGN)) {
        RECT origin{};
        if (ClientScreenRect(TopLevelWindowOf(parent), origin))
            OffsetRect(&r, origin.left, origin.top);
    }
    // Grows the client rectangle by the frame and caption. Centring comes afterwards, since it
    // needs the size of the whole window.
    AdjustWindowRectEx(&r, d.style, FALSE, d.exStyle);
    if ((d.style & DS_CENTER) && !child) {
        RECT area = ScreenArea();
        int w = r.right - r.left, h = r.bottom - r.top;
        // A window 300 wide on an area from 0 to 1024 gets left = (1024 - 300) / 2 = 362.
        r.left = area.left + (area.right - area.left - w) / 2;
        r.top = area.top + (area.bottom - area.top - h) / 2;
        r.right = r.left + w;
        r.bottom = r.top + h;
    }
    std::string cls = d.className.empty() ? std::string(kDialogClass) : d.className;
    // Kept aside and taken out of the creation style, so the dialog does not appear before its
    // controls exist and WM_INITDIALOG has run.
    DWORD visible = d.style & WS_VISIBLE;
    // Another creation on this thread may still have its state waiting. It is put aside here and
    // put back after the call, so nested creations do not take each other's state.
    auto outer = std::move(t_pending);
    t_pending = st;
    HWND dlg = CreateWindowExA(d.exStyle, cls.c_str(), d.caption.c_str(), d.style & ~WS_VISIBLE, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, parent, nullptr, instance,
                               reinterpret_cast<LPVOID>(param));
    // DefDlgProcA empties the slot when it receives WM_NCCREATE. A state still lying there shows
    // that the window's class did not pass that message on.
    bool taken = t_pending == nullptr;
    t_pending = std::move(outer);
    if (!dlg || !taken) {
        // A class that does not answer through DefDlgProc is no dialog.
        if (dlg)
            DestroyWindow(dlg);
        if (st->ownFont)
            DeleteObject(st->font);
        return nullptr;
    }
    if (t.hasFont)
        SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);

    for (const ControlCreation& c : d.controls) {
        // Text given as a number goes on as an ordinal, which is how a picture control learns the
        // resource to load.
        LPCSTR text = c.hasTextOrdinal ? MAKEINTRESOURCE(c.textOrdinal) : c.text.c_str();
        HWND h = CreateWindowExA(c.exStyle | WS_EX_NOPARENTNOTIFY, c.className.c_str(), text, c.style, c.rect.left,
                                 c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, dlg,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(c.id)), instance,
                                 c.creationData.empty() ? nullptr : const_cast<BYTE*>(c.creationData.data()));
        // Creating a control runs window procedures, and these may destroy the dialog. Its handle
        // must not be used after that.
        if (!IsWindow(dlg))
            return nullptr;
        if (!h) {
            if (d.style & DS_NOFAILCREATE)
                continue;
            // The error is read before DestroyWindow, which may change it, and set again
            // afterwards, so the caller learns why the control failed. With DS_NOFAILCREATE the
            // control is just left out.
            DWORD error = GetLastError();
            DestroyWindow(dlg);
            SetLastError(error);
            return nullptr;
        }
        if (t.hasFont)  // without DS_SETFONT the controls keep the system font
            SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);
    }
    ShowDefaultFor(dlg, nullptr);

    HWND first = FirstTabStop(dlg);
    // A nonzero answer asks for the focus on the first tab stop; zero means that the procedure has
    // seen to the focus itself. It may also have destroyed the dialog or that control, hence the
    // checks that follow.
    LRESULT focus = SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dlg))
        return nullptr;
    if (focus && first && IsWindow(first)) {
        // A dialog not shown yet takes the focus when it is activated.
        st->focus = HandleValue(first);
        if (IsWindowVisible(dlg))
            FocusControl(dlg, first);
        else
            st->focusOnActivation = true;
    }
    // The procedure may already have called EndDialog during WM_INITDIALOG, and then the dialog
    // must not appear.
    if (visible && !st->ended && !modal)
        ShowWindow(dlg, SW_SHOWNORMAL);
    return dlg;
}

INT_PTR RunModalDialog(HWND dialog, const std::function<bool(MSG&)>& filter)
{
    // This pointer keeps the state alive after the window is destroyed, so the result can still be
    // read at the end.
    auto st = StateOf(dialog);
    if (!st) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    HWND owner = nullptr;
    // For a child GWLP_HWNDPARENT gives the parent, which is not to be disabled as an owner.
    if (!(GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD))
        owner = reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, GWLP_HWNDPARENT));
    auto ended = [&] { return st->ended || !IsWindow(dialog); };
    // An owner that is disabled already is neither touched nor remembered, so it stays disabled
    // when this dialog ends. That matters when an outer modal run has disabled it.
    if (!ended() && owner && IsWindowEnabled(owner)) {
        st->disabledOwner = HandleValue(owner);
        EnableWindow(owner, FALSE);
    }
    if (!ended() && !IsWindowVisible(dialog))
        ShowWindow(dialog, SW_SHOWNORMAL);
    // A given filter takes the place of IsDialogMessageA, so the dialog keyboard works then only
    // if the filter provides it.
    auto pass = [&](MSG& m) { return filter ? filter(m) : IsDialogMessageA(dialog, &m) != FALSE; };
    RunModalLoop(nullptr, ended, pass);
    // EndDialog gave the owner back already, unless the dialog went otherwise.
    if (HWND o = ToHwnd(std::exchange(st->disabledOwner, 0)); o && IsWindow(o))
        EnableWindow(o, TRUE);
    // Without EndDialog, for instance after the window was destroyed directly, the result is -1.
    INT_PTR result = st->ended ? st->result : -1;
    if (IsWindow(dialog)) {
        ShowWindow(dialog, SW_HIDE);
        DestroyWindow(dialog);
    }
    return result;
}

bool DialogEnded(HWND dialog, INT_PTR* result)
{
    auto st = StateOf(dialog);
    if (!st || !st->ended)
        return false;
    // The result is written just for a dialog that has ended; for a running or unknown one the
    // caller's variable keeps its value.
    if (result)
        *result = st->result;
    return true;
}

}  // namespace win32::detail

WIN32_API HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!detail::FindDialogTemplate(hInstance, lpTemplateName, data, size))
        return nullptr;
    return detail::CreateDialogFromTemplate(hInstance, data, size, hWndParent, lpDialogFunc, dwInitParam);
}

WIN32_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    // The owner of a modal dialog is a top-level window.
    HWND owner = hWndParent ? detail::TopLevelWindowOf(hWndParent) : nullptr;
    const void* data = nullptr;
    size_t size = 0;
    // Failure to find the template or make the dialog is -1, which keeps it apart from a result of
    // 0 given to EndDialog.
    if (!detail::FindDialogTemplate(hInstance, lpTemplateName, data, size))
        return -1;
    HWND dlg = detail::CreateDialogFromTemplate(hInstance, data, size, owner ? owner : hWndParent, lpDialogFunc,
                                                dwInitParam, true);
    if (!dlg)
        return -1;
    return detail::RunModalDialog(dlg);
}

WIN32_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult)
{
    auto st = StateOf(hDlg);
    if (!st) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Both values are set before the calls below, which can send messages whose handlers may ask
    // for them. A second call replaces the result, but the owner is given back once, since the
    // exchange leaves 0 behind.
    st->ended = true;
    st->result = nResult;
    // The owner comes back first, so that activation returns to it as the dialog is hidden; the
    // window itself stays until the message being handled has returned.
    if (HWND o = ToHwnd(std::exchange(st->disabledOwner, 0)); o && IsWindow(o))
        EnableWindow(o, TRUE);
    ShowWindow(hDlg, SW_HIDE);
    // Wakes the modal loop when the call came from outside a message of this thread.
    PostMessageA(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

WIN32_API LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto st = StateOf(hDlg);
    // Binds the state to the window. Messages that arrive before WM_NCCREATE find no state and go
    // to DefWindowProcA. Emptying the slot keeps a second window from taking the same state and
    // tells the creating function that it was accepted.
    if (!st && Msg == WM_NCCREATE && t_pending) {
        st = std::move(t_pending);
        t_pending = nullptr;
        {
            std::lock_guard<std::mutex> guard(StatesLock());
            States()[HandleValue(hDlg)] = st;
        }
        SetWindowLongPtrA(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(st->proc));
    }
    if (!st)
        return DefWindowProcA(hDlg, Msg, wParam, lParam);

    SetLastError(0);
    // The procedure is read from the window for each message, so a program that replaces it
    // through DWLP_DLGPROC takes effect at once. A null can be a stored value or a failed read,
    // and only the error code, cleared just before, tells the two apart.
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
    if (!proc && GetLastError() == ERROR_INVALID_INDEX)
        proc = st->proc;  // a dialog class without DLGWINDOWEXTRA
    if (proc && Msg != WM_NCCREATE) {
        // Cleared before the call, so a procedure that returns TRUE without setting a result
        // answers 0 and not the value of an earlier message.
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(hDlg, Msg, wParam, lParam);
        if (r || AnswersDirectly(Msg)) {
            if (AnswersDirectly(Msg))
                return r;
            return GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
        }
        // The procedure may have destroyed the dialog even though it returned 0, and the default
        // handling needs a living window.
        if (!IsWindow(hDlg))
            return 0;
    }

    switch (Msg) {
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        // Closing becomes a Cancel command, the same one that Esc gives. Nothing is destroyed
        // here; the procedure decides what to do with the command.
        PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, kClicked), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: {
        // An id set by DM_SETDEFID comes first, then the first control that shows as the default
        // button. The plain 0 lacks DC_HASDEFID, and PressDefault then stays with IDOK.
        if (st->defId)
            return MAKELONG(st->defId, DC_HASDEFID);
        for (HWND c : Controls(hDlg))
            if (DlgCode(c) & DLGC_DEFPUSHBUTTON)
                return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID: {
        HWND focus = ControlOf(hDlg, GetFocus());
        st->defId = static_cast<int>(wParam);
        // The focused push button keeps showing as the default until the focus leaves it.
        ShowDefaultFor(hDlg, focus && IsPushButton(DlgCode(focus)) ? focus : nullptr);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND target;
        // The low word of lParam says how to read wParam: as the handle of the control to focus,
        // or as a direction, where nonzero means backwards.
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = NextTabTarget(hDlg, GetFocus(), wParam != 0);
        FocusControl(hDlg, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND f = ControlOf(hDlg, GetFocus()))
                st->focus = HandleValue(f);
        } else {
            HWND f = ToHwnd(st->focus);
            // The remembered control may have been destroyed or moved out of the dialog while
            // another window was active; the first tab stop then takes its place.
            if (!f || !IsWindow(f) || !IsChild(hDlg, f))
                f = FirstTabStop(hDlg);
            // The first activation of a dialog that was hidden at creation makes up for the full
            // focus change, with text selection and default button. Later ones use plain SetFocus,
            // which leaves the user's selection as it was.
            if (f && std::exchange(st->focusOnActivation, false))
                FocusControl(hDlg, f);
            else if (f)
                SetFocus(f);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND f = ToHwnd(st->focus);
        if (!f || !IsWindow(f) || !IsChild(hDlg, f))
            f = FirstTabStop(hDlg);
        if (f)
            SetFocus(f);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The text background has the colour of the returned brush, so the text shows no box of
        // another colour behind it.
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_NCDESTROY: {
        {
            // The entry goes now, so a later window that gets the same handle value does not
            // inherit this state. The local pointer still holds the font needed below.
            std::lock_guard<std::mutex> guard(StatesLock());
            States().erase(HandleValue(hDlg));
        }
        if (st->ownFont)
            DeleteObject(st->font);
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hDlg, Msg, wParam, lParam);
}

WIN32_API BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg)
{
    // FALSE leaves the message to the caller. TRUE means it is finished, and that includes
    // messages dispatched at the end of this function, so the caller must not dispatch them again.
    if (!hDlg || !lpMsg || !StateOf(hDlg))
        return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    switch (lpMsg->message) {
    case WM_KEYDOWN: {
        LRESULT code = DlgCode(lpMsg->hwnd, lpMsg);
        // A control that wants this key itself, such as one that takes all keys, gets it through
        // the normal dispatch below.
        if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
            break;
        HWND focus = ControlOf(hDlg, GetFocus());
        HWND inner = InnerDialogOf(hDlg, GetFocus());
        switch (lpMsg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB)
                break;
            // A negative key state means that Shift is down, which turns the direction round. The
            // message lets the dialog procedure take part in the move.
            SendMessageA(hDlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            bool previous = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
            HWND here = ControlOf(inner, GetFocus());
            // The arrows move within the group of the innermost dialog, so they do not leave a
            // page.
            HWND next = GetNextDlgGroupItem(inner, here, previous);
            if (next && next != here) {
                FocusControl(inner, next);
                // An automatic radio button is chosen as the focus reaches it.
                if ((DlgCode(next) & DLGC_RADIOBUTTON) &&
                    (GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
                    SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            // A push button focused in a page is pressed there.
            HWND f = GetFocus();
            if (inner != hDlg && f && GetParent(f) == inner && IsPushButton(DlgCode(f))) {
                SendMessageA(inner, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(f), kClicked), reinterpret_cast<LPARAM>(f));
                return TRUE;
            }
            PressDefault(hDlg, focus);
            return TRUE;
        }
        case VK_ESCAPE:
            // Goes to the outer dialog even when the focus is inside a page.
            PressCancel(hDlg);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = DlgCode(lpMsg->hwnd, lpMsg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
            break;
        unsigned char ch = static_cast<unsigned char>(lpMsg->wParam);
        if (ch == '\t' && (code & DLGC_WANTTAB))
            break;
        if (ch == '\t' || ch == '\r' || ch == 0x1B)
            return TRUE;  // the key itself did its work
        HWND inner = InnerDialogOf(hDlg, GetFocus());
        // A page's own mnemonics come before those of the outer dialog, and the beep sounds only
        // when neither has the character.
        if (!(inner != hDlg && DoMnemonic(inner, ch)) && !DoMnemonic(hDlg, ch))
            MessageBeep(0);
        return TRUE;
    }
    case WM_SYSCHAR: {
        unsigned char ch = static_cast<unsigned char>(lpMsg->wParam);
        HWND inner = InnerDialogOf(hDlg, GetFocus());
        // Unlike a plain character, an Alt combination without a match goes on to the dispatch
        // without a beep, so the menu can still use it.
        if ((inner != hDlg && DoMnemonic(inner, ch)) || DoMnemonic(hDlg, ch))
            return TRUE;
        break;
    }
    default:
        break;
    }
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    return TRUE;
}

WIN32_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    auto controls = TabControls(hDlg);
    // A null or foreign control becomes index -1, which starts the search from no control. Pages
    // count through the controls they hold.
    int i = detail::NextTabItem(NavItems(controls), IndexOf(controls, ControlIn(controls, hDlg, hCtl)), bPrevious != FALSE);
    return i < 0 ? nullptr : controls[i];
}

WIN32_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    auto controls = Controls(hDlg);
    int from = IndexOf(controls, ControlOf(hDlg, hCtl));
    // Without a starting control there is no group to move in, so the dialog's first tab item is
    // the answer.
    if (from < 0)
        return GetNextDlgTabItem(hDlg, nullptr, FALSE);
    int i = detail::NextGroupItem(NavItems(controls), from, bPrevious != FALSE);
    return i < 0 ? nullptr : controls[i];
}

WIN32_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    // Emptied first, so that a missing control leaves an empty string and not the buffer's old
    // content.
    if (lpString && cchMax > 0)
        lpString[0] = 0;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
        return 0;
    return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

WIN32_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextA(item, lpString) : FALSE;
}

WIN32_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    // The function returns 0 for a failure as well as for the number 0, and this flag alone tells
    // them apart. It turns TRUE just before a converted value is returned.
    if (lpTranslated)
        *lpTranslated = FALSE;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
        return 0;
    int n = GetWindowTextLengthA(item);
    std::string text(static_cast<size_t>(std::max(0, n)) + 1, '\0');
    GetWindowTextA(item, text.data(), n + 1);
    text.resize(std::strlen(text.c_str()));
    // Spaces around the number are allowed, so "  -42 " is read as "-42". A text of nothing but
    // spaces fails.
    size_t a = text.find_first_not_of(' ');
    size_t b = text.find_last_not_of(' ');
    if (a == std::string::npos)
        return 0;
    std::string number = text.substr(a, b - a + 1);
    // Without bSigned a minus sign is left to the digit check, which refuses it. A minus sign with
    // no digits after it fails as well.
    bool negative = bSigned && !number.empty() && number[0] == '-';
    size_t digits = negative ? 1 : 0;
    if (digits >= number.size())
        return 0;
    // The whole text has to be digits: "12a" fails instead of giving 12, as strtoll alone would.
    for (size_t i = digits; i < number.size(); ++i)
        if (number[i] < '0' || number[i] > '9')
            return 0;
    errno = 0;
    if (bSigned) {
        long long v = std::strtoll(number.c_str(), nullptr, 10);
        // The 64-bit value makes the 32-bit limits testable, and errno reports what even 64 bits
        // cannot hold. 2147483648 fails here but passes as an unsigned number.
        if (errno || v < INT_MIN || v > INT_MAX)
            return 0;
        if (lpTranslated)
            *lpTranslated = TRUE;
        return static_cast<UINT>(static_cast<int>(v));
    }
    unsigned long long v = std::strtoull(number.c_str(), nullptr, 10);
    if (errno || v > UINT_MAX)
        return 0;
    if (lpTranslated)
        *lpTranslated = TRUE;
    return static_cast<UINT>(v);
}

WIN32_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    // The longest text is "-2147483648", 11 characters and the terminator, so 16 bytes are enough.
    char text[16];
    if (bSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
    else
        std::snprintf(text, sizeof text, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

WIN32_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

WIN32_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    // TRUE says that the control exists, not that it reacted to the message.
    return TRUE;
}

WIN32_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

WIN32_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    if (!StateOf(hDlg) && !IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    for (HWND c : Controls(hDlg)) {
        int id = GetDlgCtrlID(c);
        // Each direct control whose id lies in the range is set or cleared. With the range 101 to
        // 103 and 102 to check, 101 and 103 are cleared; an id outside the range clears them all.
        if (id >= nIDFirstButton && id <= nIDLastButton)
            SendMessageA(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

WIN32_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    auto st = StateOf(hDlg);
    if (!st || !lpRect) {
        // An unknown dialog is reported before a missing rectangle when both are wrong.
        SetLastError(st ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = detail::DialogUnitsToPixels(*lpRect, st->base);
    return TRUE;
}

WIN32_API LONG WINAPI GetDialogBaseUnits(void)
{
    detail::DialogBaseUnits u = detail::BaseUnitsOfFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // The width is in the low word and the height in the high word: units of 8 by 16 would give
    // 0x00100008. They come from the system font, not from the font of some dialog.
    return MAKELONG(u.cx, u.cy);
}
