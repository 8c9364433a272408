// The dialog manager: dialogs made from the test program's templates, their keyboard, modal runs on
// the layer's loop, the helpers by control id, and the pictures of a module.
#include <win32x/dialogs.h>
#include <win32x/resources.h>
#include <win32x/input.h>
#include <windows.h>

#include "dlgres.h"
#include "testcontrols.h"
#include "testroot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Command {
    int id;
    int code;
    HWND from;
};

// What a test's dialog procedure saw, and what it does with the messages it is handed.
struct Probe {
    std::vector<Command> commands;
    std::vector<UINT> messages;
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handler;
    HWND initFocusArgument = nullptr;
    BOOL initAnswer = TRUE;
};

// The probe of the dialog being made, for the messages before WM_INITDIALOG.
Probe* g_making = nullptr;

INT_PTR CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    auto* p = reinterpret_cast<Probe*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (!p)
        p = g_making;
    if (!p)
        return FALSE;
    p->messages.push_back(msg);
    // Commands and clicks; the controls' other notifications (focus, changes) are theirs.
    if (msg == WM_COMMAND && HIWORD(wParam) == 0)
        p->commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    if (p->handler)
        if (INT_PTR r = p->handler(hwnd, msg, wParam, lParam))
            return r;
    if (msg == WM_INITDIALOG) {
        p->initFocusArgument = reinterpret_cast<HWND>(wParam);
        return p->initAnswer;
    }
    return FALSE;
}

MSG KeyMsg(HWND to, UINT message, WPARAM key)
{
    MSG m{};
    m.hwnd = to;
    m.message = message;
    m.wParam = key;
    return m;
}

class Dialogs : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        dlgtest::RegisterTestControls();
        win32::detail::ResetKeyboardState();
    }
    void TearDown() override
    {
        // The probes were the test's locals: the dialogs forget them before they go.
        for (HWND h : made)
            if (IsWindow(h))
                SetWindowLongPtrA(h, DWLP_USER, 0);
        for (HWND h : made)
            if (IsWindow(h))
                DestroyWindow(h);
        win32::detail::ResetKeyboardState();
    }
    HWND Make(int id, Probe& probe, HWND parent = nullptr)
    {
        g_making = &probe;
        HWND h = CreateDialogParamA(nullptr, MAKEINTRESOURCE(id), parent, ProbeProc, reinterpret_cast<LPARAM>(&probe));
        g_making = nullptr;
        made.push_back(h);
        return h;
    }
    // A key as the dialog manager sees it from the focused control.
    BOOL Key(HWND dlg, WPARAM vk)
    {
        MSG m = KeyMsg(GetFocus(), WM_KEYDOWN, vk);
        return IsDialogMessageA(dlg, &m);
    }
    BOOL Char(HWND dlg, UINT message, char c)
    {
        MSG m = KeyMsg(GetFocus(), message, static_cast<unsigned char>(c));
        return IsDialogMessageA(dlg, &m);
    }
    void SetLanguage(int id) { root.appendMachineIni("[System]\nLanguage=" + std::to_string(id) + "\n"); }
    std::vector<HWND> made;
};

RECT ClientOf(HWND h)
{
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

TEST_F(Dialogs, SizeComesFromTheTemplateFontsBaseUnits)
{
    Probe probe;
    HWND dlg = Make(IDD_CAPTURE, probe);
    ASSERT_TRUE(dlg);
    // The base units of an 8 point Arial at 96 dots per inch, measured apart from the dialog.
    HFONT arial = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    win32::detail::DialogBaseUnits u = win32::detail::BaseUnitsOfFont(arial);
    DeleteObject(arial);
    // The pinned face (Liberation Sans for Arial) gives 6 x 12 at this size.
    EXPECT_EQ(u.cx, 6);
    EXPECT_EQ(u.cy, 12);
    RECT client = ClientOf(dlg);
    EXPECT_EQ(client.right, (322 * u.cx + 2) / 4);
    EXPECT_EQ(client.bottom, (249 * u.cy + 4) / 8);
    RECT r{0, 0, 322, 249};
    ASSERT_TRUE(MapDialogRect(dlg, &r));
    EXPECT_EQ(r.right, client.right);
    EXPECT_EQ(r.bottom, client.bottom);
    // A control sits at its template place in those units, and got the dialog's font.
    HWND capture = GetDlgItem(dlg, IDC_CAPTURE);
    RECT cr{};
    GetWindowRect(capture, &cr);
    POINT at{cr.left, cr.top};
    ScreenToClient(dlg, &at);
    EXPECT_EQ(at.x, (10 * u.cx + 2) / 4);
    EXPECT_EQ(at.y, (225 * u.cy + 4) / 8);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
    ASSERT_TRUE(font);
    for (int id : {IDC_BATCH, IDC_IN, IDC_CAPTURE, IDCANCEL}) {
        auto* d = dlgtest::DataOf(GetDlgItem(dlg, id));
        if (!d)
            continue;  // a real control
        EXPECT_EQ(d->setFontCalls, 1) << id;
        EXPECT_EQ(d->font, font) << id;
    }
    EXPECT_NE(GetDialogBaseUnits(), 0);
}

TEST_F(Dialogs, InitDialogFocusesTheFirstTabStopOnlyWhenItAnswersTrue)
{
    struct Case {
        BOOL answer;
        bool focused;
    } cases[] = {{TRUE, true}, {FALSE, false}};
    for (const Case& c : cases) {
        Probe probe;
        probe.initAnswer = c.answer;
        SetFocus(nullptr);
        HWND dlg = Make(IDD_PLAIN, probe);
        ASSERT_TRUE(dlg);
        HWND name = GetDlgItem(dlg, IDC_NAME);
        EXPECT_EQ(probe.initFocusArgument, name);
        // WM_SETFONT comes before WM_INITDIALOG.
        ASSERT_GE(probe.messages.size(), 2u);
        EXPECT_EQ(std::count(probe.messages.begin(), probe.messages.end(), UINT(WM_SETFONT)), 1);
        EXPECT_LT(std::find(probe.messages.begin(), probe.messages.end(), UINT(WM_SETFONT)) - probe.messages.begin(),
            std::find(probe.messages.begin(), probe.messages.end(), UINT(WM_INITDIALOG)) - probe.messages.begin());
        if (c.focused) {
            EXPECT_EQ(GetFocus(), name);
            if (auto* d = dlgtest::DataOf(name)) {
                EXPECT_EQ(d->selStart, 0u);  // the edit's text selected
                EXPECT_EQ(d->selEnd, DWORD(-1));
            }
        }
        // WS_VISIBLE in the template shows the modeless dialog.
        EXPECT_TRUE(IsWindowVisible(dlg));
        DestroyWindow(dlg);
    }
}

TEST_F(Dialogs, EnterSendsTheDefaultIdElseOkAndEscapeCancelsWithOrWithoutAButton)
{
    Probe probe;
    HWND capture = Make(IDD_CAPTURE, probe);
    ASSERT_TRUE(capture);
    SetFocus(GetDlgItem(capture, IDC_IN));
    EXPECT_EQ(SendMessageA(capture, DM_GETDEFID, 0, 0), MAKELONG(IDC_CAPTURE, DC_HASDEFID));
    EXPECT_TRUE(Key(capture, VK_RETURN));
    EXPECT_TRUE(Key(capture, VK_ESCAPE));
    ASSERT_EQ(probe.commands.size(), 2u);
    EXPECT_EQ(probe.commands[0].id, IDC_CAPTURE);
    EXPECT_EQ(probe.commands[0].from, GetDlgItem(capture, IDC_CAPTURE));
    EXPECT_EQ(probe.commands[1].id, IDCANCEL);
    EXPECT_EQ(probe.commands[1].from, GetDlgItem(capture, IDCANCEL));

    // No default button and no Cancel button: IDOK and IDCANCEL all the same.
    Probe plain;
    HWND dlg = Make(IDD_PLAIN, plain);
    ASSERT_TRUE(dlg);
    SetFocus(GetDlgItem(dlg, IDC_NAME));
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), 0);
    Key(dlg, VK_RETURN);
    Key(dlg, VK_ESCAPE);
    ASSERT_EQ(plain.commands.size(), 2u);
    EXPECT_EQ(plain.commands[0].id, IDOK);
    EXPECT_EQ(plain.commands[0].from, nullptr);
    EXPECT_EQ(plain.commands[1].id, IDCANCEL);
    EXPECT_EQ(plain.commands[1].from, nullptr);
    // The dialog's own procedure decides: DefDlgProc ends nothing by itself.
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_FALSE(win32::detail::DialogEnded(dlg));

    // A focused push button is the one Enter presses.
    SetFocus(nullptr);
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_APPLY)), TRUE);
    Key(dlg, VK_RETURN);
    ASSERT_EQ(plain.commands.size(), 3u);
    EXPECT_EQ(plain.commands[2].id, IDC_APPLY);
}

TEST_F(Dialogs, SetDefIdMovesTheDefaultButtonStyle)
{
    Probe probe;
    HWND dlg = Make(IDD_CAPTURE, probe);
    ASSERT_TRUE(dlg);
    HWND capture = GetDlgItem(dlg, IDC_CAPTURE), cancel = GetDlgItem(dlg, IDCANCEL);
    SetFocus(GetDlgItem(dlg, IDC_IN));
    auto type = [](HWND h) { return GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(type(capture), BS_DEFPUSHBUTTON);
    SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(type(capture), BS_PUSHBUTTON);
    EXPECT_EQ(type(cancel), BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    Key(dlg, VK_RETURN);
    ASSERT_EQ(probe.commands.size(), 1u);
    EXPECT_EQ(probe.commands[0].id, IDCANCEL);
}

// A child dialog that holds controls of its own (DS_CONTROL, made from a template in memory)
// takes part in its parent's keyboard where SetWindowPos placed it: Tab goes through its
// controls, arrows stay inside its group, Enter on its focused push button is its own command.
TEST_F(Dialogs, AChildDialogOfControlsIsInItsParentsKeyboardWhereItIsPlaced)
{
    Probe probe, inner;
    HWND dlg = Make(IDD_CAPTURE, probe);
    ASSERT_TRUE(dlg);
    win32::detail::DialogTemplate t;
    t.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    t.cx = 100;
    t.cy = 40;
    auto item = [](WORD cls, DWORD id, DWORD style, const char* text) {
        win32::detail::DialogItemTemplate i;
        i.classOrdinal = cls;
        i.id = id;
        i.style = WS_VISIBLE | style;
        i.cx = 40;
        i.cy = 12;
        i.text = text;
        return i;
    };
    t.items = {item(0x81, 50, WS_TABSTOP, ""), item(0x80, 51, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, "&First"),
               item(0x80, 52, BS_AUTORADIOBUTTON, "&Second"), item(0x80, 53, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, "&Go")};
    std::vector<BYTE> bytes = win32::detail::WriteDialogTemplate(t);
    win32::detail::DialogTemplate back;
    ASSERT_TRUE(win32::detail::ParseDialogTemplate(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.items.size(), 4u);
    EXPECT_EQ(back.items[3].text, "&Go");
    HWND child = win32::detail::CreateDialogFromTemplate(nullptr, bytes.data(), bytes.size(), dlg, ProbeProc,
                                                         reinterpret_cast<LPARAM>(&inner));
    ASSERT_TRUE(child);
    made.insert(made.begin(), child);
    ASSERT_TRUE(SetWindowPos(child, GetDlgItem(dlg, IDC_IN), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(FindWindowExA(dlg, GetDlgItem(dlg, IDC_IN), nullptr, nullptr), child);

    auto id = [] { return GetDlgCtrlID(GetFocus()); };
    CheckRadioButton(child, 51, 52, 51);
    SetFocus(GetDlgItem(dlg, IDC_IN));
    std::vector<int> forward;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Key(dlg, VK_TAB));
        forward.push_back(id());
    }
    EXPECT_EQ(forward, (std::vector<int>{50, 51, 53, IDC_AUDIO}));
    SetFocus(GetDlgItem(child, 51));
    Key(dlg, VK_DOWN);
    EXPECT_EQ(id(), 52);
    EXPECT_EQ(IsDlgButtonChecked(child, 52), UINT(BST_CHECKED));
    inner.commands.clear();  // the radio button's click
    SetFocus(GetDlgItem(child, 53));
    Key(dlg, VK_RETURN);
    ASSERT_EQ(inner.commands.size(), 1u);
    EXPECT_EQ(inner.commands[0].id, 53);
    EXPECT_TRUE(probe.commands.empty());
    // Elsewhere in the child, Enter is the parent's default.
    SetFocus(GetDlgItem(child, 50));
    Key(dlg, VK_RETURN);
    ASSERT_EQ(probe.commands.size(), 1u);
    EXPECT_EQ(probe.commands[0].id, IDC_CAPTURE);
}

TEST_F(Dialogs, TabFollowsTabStopsAndArrowsMoveInsideTheRadioGroup)
{
    Probe probe;
    HWND dlg = Make(IDD_CAPTURE, probe);
    ASSERT_TRUE(dlg);
    auto id = [] { return GetDlgCtrlID(GetFocus()); };
    CheckRadioButton(dlg, IDC_BATCH, IDC_SEAMLESS, IDC_BATCH);
    SetFocus(GetDlgItem(dlg, IDC_BATCH));
    // Forward: the edit, the check box, the buttons, round to the radio button; the radio button
    // not chosen, the disabled edit, the hidden button and the labels are passed by.
    std::vector<int> forward;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Key(dlg, VK_TAB));
        forward.push_back(id());
    }
    EXPECT_EQ(forward, (std::vector<int>{IDC_IN, IDC_AUDIO, IDC_CAPTURE, IDCANCEL, IDC_BATCH}));
    win32::detail::SetKeyDown(VK_SHIFT, true);
    Key(dlg, VK_TAB);
    EXPECT_EQ(id(), IDCANCEL);
    Key(dlg, VK_TAB);
    EXPECT_EQ(id(), IDC_CAPTURE);
    win32::detail::SetKeyDown(VK_SHIFT, false);
    // With the other one chosen, Tab comes into the group there.
    CheckRadioButton(dlg, IDC_BATCH, IDC_SEAMLESS, IDC_SEAMLESS);
    SetFocus(GetDlgItem(dlg, IDCANCEL));
    Key(dlg, VK_TAB);
    EXPECT_EQ(id(), IDC_SEAMLESS);

    // Arrows: inside the group of the radio buttons, wrapping round, choosing as they go.
    CheckRadioButton(dlg, IDC_BATCH, IDC_SEAMLESS, IDC_BATCH);
    SetFocus(GetDlgItem(dlg, IDC_BATCH));
    struct Step {
        WPARAM key;
        int focus;
        UINT batch, seamless;
    } steps[] = {
        {VK_DOWN, IDC_SEAMLESS, BST_UNCHECKED, BST_CHECKED},
        {VK_DOWN, IDC_BATCH, BST_CHECKED, BST_UNCHECKED},
        {VK_UP, IDC_SEAMLESS, BST_UNCHECKED, BST_CHECKED},
        {VK_LEFT, IDC_BATCH, BST_CHECKED, BST_UNCHECKED},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(Key(dlg, s.key));
        EXPECT_EQ(id(), s.focus) << s.key;
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_BATCH), s.batch) << s.key;
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SEAMLESS), s.seamless) << s.key;
    }
    // An edit keeps its arrows.
    SetFocus(GetDlgItem(dlg, IDC_IN));
    MSG down = KeyMsg(GetFocus(), WM_KEYDOWN, VK_DOWN);
    EXPECT_TRUE(IsDialogMessageA(dlg, &down));  // handed on to the edit
    EXPECT_EQ(id(), IDC_IN);
    // A key of another window is none of the dialog's business.
    MSG other = KeyMsg(nullptr, WM_KEYDOWN, VK_TAB);
    EXPECT_FALSE(IsDialogMessageA(dlg, &other));
}

TEST_F(Dialogs, MnemonicsChooseButtonsAndLabelsFocusTheirControl)
{
    Probe probe;
    HWND dlg = Make(IDD_CAPTURE, probe);
    ASSERT_TRUE(dlg);
    SetFocus(GetDlgItem(dlg, IDC_CAPTURE));
    // Alt+M chooses the radio button; a plain letter works too while no control wants letters.
    EXPECT_TRUE(Char(dlg, WM_SYSCHAR, 'm'));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_SEAMLESS);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SEAMLESS), BST_CHECKED);
    EXPECT_TRUE(Char(dlg, WM_CHAR, 'a'));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_AUDIO), BST_CHECKED);
    // A label gives the focus to the control after it; a disabled one is passed by.
    EXPECT_TRUE(Char(dlg, WM_SYSCHAR, 'i'));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_IN);
    // In the edit, letters are the edit's; Alt+C presses the push button.
    probe.commands.clear();  // the buttons' own notifications
    EXPECT_TRUE(Char(dlg, WM_CHAR, 'c'));
    EXPECT_TRUE(probe.commands.empty());
    EXPECT_TRUE(Char(dlg, WM_SYSCHAR, 'C'));
    ASSERT_EQ(probe.commands.size(), 1u);
    EXPECT_EQ(probe.commands.back().id, IDC_CAPTURE);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()),
        IDC_IN);  // a push button's mnemonic leaves the focus
}

TEST_F(Dialogs, CaptionsFollowTheMachineLanguage)
{
    struct Case {
        int language;
        const char* caption;
        const char* capture;
    } cases[] = {
        {1041, "ｷｬﾌﾟﾁｬ設定", "ｷｬﾌﾟﾁｬ(&C)"}, {1033, "Capture", "&Capture"},
        {2052, "Capture", "&Capture"},  // no Chinese template: English, as the order says
    };
    for (const Case& c : cases) {
        SetLanguage(c.language);
        Probe probe;
        HWND dlg = Make(IDD_CAPTURE, probe);
        ASSERT_TRUE(dlg) << c.language;
        char text[128];
        GetWindowTextA(dlg, text, sizeof text);
        EXPECT_STREQ(text, c.caption) << c.language;
        GetDlgItemTextA(dlg, IDC_CAPTURE, text, sizeof text);
        EXPECT_STREQ(text, c.capture) << c.language;
        DestroyWindow(dlg);
    }
}

TEST_F(Dialogs, ModalDialogDisablesItsOwnerAndReturnsTheEndValue)
{
    Probe ownerProbe;
    HWND owner = Make(IDD_PLAIN, ownerProbe);
    ASSERT_TRUE(owner);
    Probe probe;
    bool ownerDisabledWhileUp = false, ownerEnabledAtDestroy = false;
    probe.handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            ownerDisabledWhileUp = false;
            // Escape from the keyboard, behind what the loop takes first.
            win32::detail::PostInputMessage(GetDlgItem(hwnd, IDC_IN), WM_KEYDOWN, VK_ESCAPE, 0);
        }
        if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            ownerDisabledWhileUp = !IsWindowEnabled(owner);
            EndDialog(hwnd, 77);
            // The dialog stays until its handler has returned; the owner is back already.
            EXPECT_TRUE(IsWindow(hwnd));
            EXPECT_TRUE(IsWindowEnabled(owner));
            return TRUE;
        }
        if (msg == WM_DESTROY)
            ownerEnabledAtDestroy = IsWindowEnabled(owner) != FALSE;
        return 0;
    };
    INT_PTR r =
        DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_CAPTURE), owner, ProbeProc, reinterpret_cast<LPARAM>(&probe));
    EXPECT_EQ(r, 77);
    EXPECT_TRUE(ownerDisabledWhileUp);
    EXPECT_TRUE(ownerEnabledAtDestroy);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindow(owner));

    // A dialog that cannot be made answers -1; one that ends in WM_INITDIALOG is never shown.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(999), owner, ProbeProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_MISSING_CLASS), owner, ProbeProc, 0), -1);
    Probe quick;
    bool shown = false;
    quick.handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            EndDialog(hwnd, 5);
        if (msg == WM_SHOWWINDOW && wParam)
            shown = true;
        return 0;
    };
    EXPECT_EQ(
        DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_PLAIN), owner, ProbeProc, reinterpret_cast<LPARAM>(&quick)), 5);
    EXPECT_FALSE(shown);
}

TEST_F(Dialogs, EndDialogInsideACancelHandlersPumpEndsAfterTheHandlerReturns)
{
    constexpr int kJobFinished = 32768;
    Probe probe;
    bool finished = false, stillUpAfterPump = false;
    probe.handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            win32::detail::PostInputMessage(GetDlgItem(hwnd, IDC_IN), WM_KEYDOWN, VK_ESCAPE, 0);
        if (msg != WM_COMMAND)
            return 0;
        if (LOWORD(wParam) == IDCANCEL) {
            // The job is asked to stop and reports its end as a posted command; the handler pumps
            // until it has come.
            PostMessageA(hwnd, WM_COMMAND, kJobFinished, 0);
            MSG m;
            while (!finished && GetMessageA(&m, nullptr, 0, 0)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            // Ended and hidden, but still there while its handler runs.
            stillUpAfterPump = IsWindow(hwnd) && !IsWindowVisible(hwnd);
            return TRUE;
        }
        if (LOWORD(wParam) == kJobFinished) {
            finished = true;
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        return 0;
    };
    INT_PTR r =
        DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_CAPTURE), nullptr, ProbeProc, reinterpret_cast<LPARAM>(&probe));
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(stillUpAfterPump);
}

LRESULT CALLBACK OwnDialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcA(hwnd, msg, wParam, lParam);
}

TEST_F(Dialogs, DialogOfItsOwnClassKeepsTheDialogWindowBytes)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnDialogClassProc;
    wc.cbWndExtra = DLGWINDOWEXTRA + 8;
    wc.lpszClassName = "TestDialogClass";
    // A class asks for a sane number of bytes.
    for (int bad : {-1, 1 << 20}) {
        WNDCLASSA odd = wc;
        odd.cbWndExtra = bad;
        EXPECT_FALSE(RegisterClassA(&odd)) << bad;
    }
    ASSERT_TRUE(RegisterClassA(&wc));
    Probe probe;
    HWND dlg = Make(IDD_OWNCLASS, probe);
    ASSERT_TRUE(dlg);
    char cls[64];
    GetClassNameA(dlg, cls, sizeof cls);
    EXPECT_STREQ(cls, "TestDialogClass");
    EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&ProbeProc));
    EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_USER), reinterpret_cast<LONG_PTR>(&probe));
    // The class's own bytes after the dialog's, 32-bit and pointer-sized, and the end refused.
    SetWindowLongA(dlg, DLGWINDOWEXTRA, 0x12345678);
    EXPECT_EQ(GetWindowLongA(dlg, DLGWINDOWEXTRA), 0x12345678);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(dlg, DLGWINDOWEXTRA + 4), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    // A message result: what the procedure put in DWLP_MSGRESULT is the answer.
    probe.handler = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg != WM_APP)
            return 0;
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 4242);
        return TRUE;
    };
    EXPECT_EQ(SendMessageA(dlg, WM_APP, 0, 0), 4242);
    // WM_CLOSE asks for IDCANCEL, later, as a posted command.
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(probe.commands.empty());
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    ASSERT_EQ(probe.commands.size(), 1u);
    EXPECT_EQ(probe.commands[0].id, IDCANCEL);
}

TEST_F(Dialogs, CentredDialogSitsInTheMiddleOfTheScreen)
{
    Probe probe;
    HWND dlg = Make(IDD_CENTER, probe);
    ASSERT_TRUE(dlg);
    RECT r{};
    GetWindowRect(dlg, &r);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_LE(std::abs((r.left + r.right) / 2 - screen.right / 2), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) / 2 - screen.bottom / 2), 1);
}

TEST_F(Dialogs, ControlDialogIsAChildInItsParentsClientArea)
{
    Probe host;
    HWND parent = Make(IDD_CENTER, host);
    ASSERT_TRUE(parent);
    Probe probe;
    HWND page = Make(IDD_PAGE, probe, parent);
    ASSERT_TRUE(page);
    EXPECT_EQ(GetParent(page), parent);
    DWORD style = static_cast<DWORD>(GetWindowLongA(page, GWL_STYLE));
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & WS_CAPTION);  // a page has no frame of its own
    EXPECT_TRUE(GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    RECT r{};
    GetWindowRect(page, &r);
    POINT at{r.left, r.top};
    ScreenToClient(parent, &at);
    RECT units{10, 20, 110, 70};
    MapDialogRect(page, &units);
    EXPECT_EQ(at.x, units.left);
    EXPECT_EQ(at.y, units.top);
    EXPECT_EQ(r.right - r.left, units.right - units.left);
}

TEST_F(Dialogs, ItemHelpersReadAndWriteTheControls)
{
    Probe probe;
    HWND dlg = Make(IDD_CAPTURE, probe);
    ASSERT_TRUE(dlg);
    struct Case {
        const char* text;
        BOOL isSigned;
        bool ok;
        UINT value;
    } cases[] = {
        {"42", FALSE, true, 42},
        {"  42  ", TRUE, true, 42},
        {"-5", TRUE, true, UINT(-5)},
        {"-5", FALSE, false, 0},
        {"12a", TRUE, false, 0},
        {"", TRUE, false, 0},
        {"4294967295", FALSE, true, 4294967295u},
        {"4294967296", FALSE, false, 0},
        {"2147483648", TRUE, false, 0},
        {"-2147483648", TRUE, true, 0x80000000u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetDlgItemTextA(dlg, IDC_IN, c.text));
        BOOL ok = -1;
        UINT v = GetDlgItemInt(dlg, IDC_IN, &ok, c.isSigned);
        EXPECT_EQ(ok != FALSE, c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
    SetDlgItemInt(dlg, IDC_IN, UINT(-17), TRUE);
    char text[32];
    EXPECT_EQ(GetDlgItemTextA(dlg, IDC_IN, text, sizeof text), 3u);
    EXPECT_STREQ(text, "-17");
    EXPECT_EQ(GetDlgItemTextA(dlg, 4711, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");

    CheckRadioButton(dlg, IDC_BATCH, IDC_SEAMLESS, IDC_SEAMLESS);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_BATCH), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SEAMLESS), BST_CHECKED);
    CheckDlgButton(dlg, IDC_AUDIO, BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_AUDIO, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 4711, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, IDC_IN), FALSE), GetDlgItem(dlg, IDC_AUDIO));
    EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, IDC_SEAMLESS), FALSE), GetDlgItem(dlg, IDC_BATCH));
}

COLORREF PixelOf(HBITMAP bm, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST_F(Dialogs, PicturesOfTheModuleBecomeDisplayBitmaps)
{
    HBITMAP bm = LoadBitmapA(nullptr, MAKEINTRESOURCE(IDB_FACE));
    ASSERT_TRUE(bm);
    BITMAP info{};
    GetObjectA(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, GetDeviceCaps(GetDC(nullptr), BITSPIXEL));
    // The file's rows are bottom-up: white, black, grey on top; red, green, blue below.
    const COLORREF expected[2][3] = {
        {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)}, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelOf(bm, x, y), expected[y][x]) << x << "," << y;
    DeleteObject(bm);
    EXPECT_FALSE(LoadBitmapA(nullptr, MAKEINTRESOURCE(4711)));

    // The icon's larger image, nearly transparent: nearly the button face.
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCE(IDI_TINY));
    ASSERT_TRUE(icon);
    GetObjectA(reinterpret_cast<HBITMAP>(icon), sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 4);
    COLORREF face = GetSysColor(COLOR_3DFACE), p = PixelOf(reinterpret_cast<HBITMAP>(icon), 0, 3);
    EXPECT_LE(std::abs(int(GetRValue(p)) - int(GetRValue(face))), 4);
    EXPECT_LE(std::abs(int(GetGValue(p)) - int(GetGValue(face))), 4);
    EXPECT_LE(std::abs(int(GetBValue(p)) - int(GetBValue(face))), 4);
    EXPECT_TRUE(DestroyIcon(icon));

    HCURSOR cursor = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDC_TINY));
    EXPECT_TRUE(cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    // The standard icons are shared.
    HICON app = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_TRUE(app);
    EXPECT_EQ(app, LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_TRUE(DestroyIcon(app));
    EXPECT_EQ(app, LoadIconA(nullptr, IDI_APPLICATION));
}

}  // namespace
