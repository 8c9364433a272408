// A modal dialog on screen: its form shown centred over the layer's screen on the layer's modal
// loop, its owner's form disabled meanwhile, Qt's keys through the dialog keyboard.
#include "guitest.h"
#include "testcontrols.h"

#include <QTest>

using namespace guitest;
using namespace usertest;

namespace {

constexpr int IDD_ONSCREEN = 300, IDC_NAME = 301, IDC_APPLY = 302;

struct Session {
    HWND owner = nullptr;
    bool ownerDisabled = false;
    bool formShown = false;
    QRect formGeometry;
    RECT windowRect{}, clientRect{};
    std::vector<int> focusAfterTabs;
    std::vector<int> commands;
};

INT_PTR CALLBACK OnScreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    auto* run = reinterpret_cast<Session*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (!run)
        return FALSE;
    if (msg == WM_INITDIALOG) {
        PostMessageA(hwnd, WM_APP, 0, 0);
        return TRUE;
    }
    if (msg == WM_APP) {
        // The user, once the dialog is up: Tab twice, Shift+Tab, Escape.
        QWidget* form = winqt::FormWidget(hwnd);
        run->formShown = form && form->isVisible();
        if (form)
            run->formGeometry = form->geometry();
        GetWindowRect(hwnd, &run->windowRect);
        win32::detail::ClientScreenRect(hwnd, run->clientRect);
        run->ownerDisabled = !IsWindowEnabled(run->owner);
        QTest::keyClick(form, Qt::Key_Tab);
        return TRUE;
    }
    if (msg == WM_NEXTDLGCTL) {
        // Each step comes once the dialog manager has moved the focus for the key before.
        PostMessageA(hwnd, WM_APP + 1 + static_cast<UINT>(run->focusAfterTabs.size()), 0, 0);
        return FALSE;
    }
    if (msg >= WM_APP + 1 && msg <= WM_APP + 3) {
        QWidget* form = winqt::FormWidget(hwnd);
        run->focusAfterTabs.push_back(GetDlgCtrlID(GetFocus()));
        if (msg == WM_APP + 1)
            QTest::keyClick(form, Qt::Key_Tab);
        else if (msg == WM_APP + 2) {
            // Shift held while the Tab is taken, as a hand holds it.
            QTest::keyPress(form, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            QTest::keyRelease(form, Qt::Key_Backtab, Qt::ShiftModifier);
            QTest::keyClick(form, Qt::Key_Escape);
        }
        return TRUE;
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == 0) {  // not the edit's own notifications
        run->commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

class OnScreenDialogs : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        dlgtest::RegisterTestControls();
    }
};

TEST_F(OnScreenDialogs, ModalDialogRunsOnTheLayersLoopOverADisabledOwner)
{
    Recorder r;
    HWND owner = MakeWindow(r, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_TRUE(owner);
    Session run;
    run.owner = owner;
    INT_PTR result =
        DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_ONSCREEN), owner, OnScreenProc, reinterpret_cast<LPARAM>(&run));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(run.formShown);
    EXPECT_TRUE(run.ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The form stands where the layer put the window: centred on the layer's screen.
    EXPECT_EQ(run.formGeometry.left(), run.clientRect.left);
    EXPECT_EQ(run.formGeometry.top(), run.clientRect.top);
    RECT screen = win32::detail::GetWindowBackend()->screenRect();
    EXPECT_LE(std::abs((run.windowRect.left + run.windowRect.right) / 2 - (screen.left + screen.right) / 2), 1);
    EXPECT_LE(std::abs((run.windowRect.top + run.windowRect.bottom) / 2 - (screen.top + screen.bottom) / 2), 1);
    // From the edit: Tab to Apply, Tab to OK, Shift+Tab back to Apply; then Escape.
    EXPECT_EQ(run.focusAfterTabs, (std::vector<int>{IDC_APPLY, IDOK, IDC_APPLY}));
    EXPECT_EQ(run.commands, (std::vector<int>{IDCANCEL}));
    DestroyWindow(owner);
}

}  // namespace
