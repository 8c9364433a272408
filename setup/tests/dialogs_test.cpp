// The settings page and the restart prompt on screen (offscreen, or the X display of xvfb-run):
// their texts in the machine's language, the radio groups filled from the settings and read back
// on every way out, and the restart asked for while the prompt is up.
#include "RebootDlg.h"
#include "SettingsDlg.h"
#include "setuphost.h"
#include <win32test/dialoguser.h>

#include <afxwin.h>
#include <win32test/msgbox.h>
#include <win32test/shutdown.h>
#include <winqt/winqt.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <testroot.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The GUI on the display the run asks for: offscreen, or the X display of xvfb-run.
QString StartGui()
{
    // Qt keeps references to argc and argv for the life of the application object, so they must
    // outlive this call.
    static int argc = 1;
    static char name[] = "setup_dialog_tests";
    static char* argv[] = {name, nullptr};
    const char* platform = std::getenv("SETUP_DIALOG_PLATFORM");
    const QString wanted = platform && *platform ? platform : "offscreen";
    // Must be set before the GUI starts, because Qt reads the variable when the application object
    // is created. An unset or empty SETUP_DIALOG_PLATFORM gives "offscreen".
    setenv("QT_QPA_PLATFORM", wanted.toUtf8().constData(), 1);
    winqt::Start(argc, argv);
    return wanted;
}

std::string TextOf(HWND dialog, int id)
{
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The user's hand: a mouse click in the middle of a control, a key on the dialog's form.
void MouseClick(HWND dialog, int id)
{
    // The click goes to the form's widget, not to the control, so the control's middle is
    // converted from screen to client coordinates. Edges at 100 and 180 give 140 before the
    // conversion.
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dialog, &c);
    QTest::mouseClick(winqt::FormWidget(dialog), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, c.y));
}

void KeyClick(HWND dialog, Qt::Key key) { QTest::keyClick(winqt::FormWidget(dialog), key); }

// Handles the thread's messages until done() holds (the user's input has arrived); false after
// about ten seconds.
bool PumpUntil(const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned subtraction stays right when the tick counter wraps to 0 during the wait.
        if (GetTickCount() - start > 10000)
            return false;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // Tested again so that a condition met by the messages just handled returns without a
        // wait. The 20 ms limit lets the loop look again even when no message arrives.
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// Gives each test a running GUI and a cleared shutdown record, and clears up widgets and record
// afterwards.
class SetupDialogs : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        const QString platform = StartGui();
        // Makes sure Qt really runs on the platform asked for, so that a run meant for the X
        // display cannot pass offscreen unnoticed.
        ASSERT_EQ(QGuiApplication::platformName(), platform);
        win32test::ResetShutdownState();
    }
    void TearDown() override
    {
        win32test::ResetShutdownState();
        QApplication::processEvents();
        // processEvents leaves deleteLater objects alone here; sending their DeferredDelete events
        // destroys them before the next test starts.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Call this before making a CSettingsDlg, whose constructor already asks for the platform.
    void Machine(const std::string& platform, int language)
    {
        root.appendMachineIni("[System]\nPlatform=" + platform + "\nLanguage=" + std::to_string(language) + "\n");
    }
};

TEST_F(SetupDialogs, TheSettingsPageSpeaksTheMachinesLanguageAndShowsTheSavedChoices)
{
    struct Case {
        int language;
        std::string caption;
        std::map<int, std::string> texts;
    } cases[] = {
        {1033, "Tavik settings",
         {{1000, "&NTSC"}, {1001, "&PAL"}, {1002, "&S3"}, {1003, "&RIVA"}, {1004, "&Internal connection"},
          {1005, "&External connection"}, {1012, "< &Back"}, {1007, "&Next >"}}},
        {1041, "Tavik の設定",
         {{1000, "NTSC(&N)"}, {1001, "PAL(&P)"}, {1002, "S3 タイプ(&S)"}, {1003, "RIVA タイプ(&R)"},
          {1004, "内部接続(&I)"}, {1005, "外部接続(&E)"}, {1012, "< 戻る(&B)"}, {1007, "次へ(&N) >"}}},
        // A machine of another language gets the English page.
        {2052, "Tavik settings", {{1001, "&PAL"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        win32test::ScopedMachineRoot caseRoot;
        caseRoot.appendMachineIni("[System]\nLanguage=" + std::to_string(c.language) + "\n");
        // Stored before the page is made, because the constructor reads the settings. The values
        // mean PAL, S3 and external connection.
        ASSERT_TRUE(setuphost::WriteBoardSettings(1, 0, 1));
        CSettingsDlg page;
        std::map<int, std::string> texts;
        std::vector<UINT> checks;
        // DoModal does not return until the page closes, so the script is prepared first and acts
        // while the page is up. The texts are gathered there and compared afterwards.
        win32test::ScriptedUser user({{c.caption, [&](HWND dialog) {
            // Only the ids listed in the case are read, so language 2052 is judged by its caption
            // and the one text that tells English from the others.
            for (const auto& t : c.texts)
                texts[t.first] = TextOf(dialog, t.first);
            for (int id = 1000; id <= 1005; ++id)
                checks.push_back(IsDlgButtonChecked(dialog, id));
            MouseClick(dialog, 1007);
        }}});
        EXPECT_EQ(page.DoModal(), 1007);
        EXPECT_TRUE(user.finished());
        EXPECT_EQ(texts, c.texts);
        // Buttons 1000 to 1005 in order: the choices 1, 0, 1 give the pairs 0 1, 1 0 and 0 1.
        EXPECT_EQ(checks, (std::vector<UINT>{0, 1, 1, 0, 0, 1}));
        EXPECT_EQ(page.m_nVideoStandard, 1);
        EXPECT_EQ(page.m_nOverlayType, 0);
        EXPECT_EQ(page.m_nBoxConnect, 1);
    }
}

TEST_F(SetupDialogs, EveryWayOutOfTheSettingsPageReadsTheChoicesBack)
{
    Machine("NT", 1033);
    // The start is the opposite of each click below. A way out that failed to read the page back
    // would leave 0, 0, 1 instead of the expected 1, 1, 0.
    ASSERT_TRUE(setuphost::WriteBoardSettings(0, 0, 1));
    struct Case {
        const char* name;
        std::function<void(HWND)> leave;
        INT_PTR code;
    } cases[] = {
        {"Next", [](HWND d) { MouseClick(d, 1007); }, 1007},
        {"Back", [](HWND d) { MouseClick(d, 1012); }, 1012},
        {"Escape", [](HWND d) { KeyClick(d, Qt::Key_Escape); }, 1012},
        // A command comes before input that waits: it is given once the clicks are in.
        {"command 1013",
         [](HWND d) {
             // 1004 is the last of the three clicks, so once it is checked the two before it have
             // been handled as well.
             EXPECT_TRUE(PumpUntil([d] { return IsDlgButtonChecked(d, 1004) == BST_CHECKED; }));
             // Command 1013 shares its handler with Back, which is why the expected code is 1012.
             win32test::Command(d, 1013);
         },
         1012},
        {"Enter", [](HWND d) { KeyClick(d, Qt::Key_Return); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSettingsDlg page;
        win32test::ScriptedUser user({{"Tavik settings", [&](HWND dialog) {
            MouseClick(dialog, 1001);
            MouseClick(dialog, 1003);
            MouseClick(dialog, 1004);
            c.leave(dialog);
        }}});
        EXPECT_EQ(page.DoModal(), c.code);
        EXPECT_EQ(page.m_nVideoStandard, 1);
        EXPECT_EQ(page.m_nOverlayType, 1);
        EXPECT_EQ(page.m_nBoxConnect, 0);
    }
}

TEST_F(SetupDialogs, TheSettingsPageKeepsTheLastChoicesForTheNextShowing)
{
    Machine("NT", 1033);
    // One page object is shown twice and nothing is saved in between, so the second showing can
    // get PAL only from the member that the first one filled.
    CSettingsDlg page;
    std::vector<UINT> secondChecks;
    win32test::ScriptedUser user({
        {"Tavik settings", [](HWND d) {
             MouseClick(d, 1001);
             MouseClick(d, 1012);
         }},
        {"Tavik settings", [&](HWND d) {
             for (int id = 1000; id <= 1001; ++id)
                 secondChecks.push_back(IsDlgButtonChecked(d, id));
             MouseClick(d, 1007);
         }},
    });
    EXPECT_EQ(page.DoModal(), 1012);
    EXPECT_EQ(page.DoModal(), 1007);
    EXPECT_EQ(user.seen().size(), 2u);
    // Buttons 1000 and 1001: NTSC clear, PAL checked.
    EXPECT_EQ(secondChecks, (std::vector<UINT>{0, 1}));
    EXPECT_EQ(page.m_nVideoStandard, 1);
}

TEST_F(SetupDialogs, TheRestartPromptRestartsOnlyWhenRestartNowIsConfirmed)
{
    struct Case {
        const char* name;
        int language;
        const char* caption;
        std::function<void(HWND)> act;
        INT_PTR code;
        bool restart;
    } cases[] = {
        {"OK with the default choice", 1033, "Restarting Windows", [](HWND d) { MouseClick(d, IDOK); }, IDOK, true},
        {"Enter, Japanese", 1041, "Windows の再起動", [](HWND d) { KeyClick(d, Qt::Key_Return); }, IDOK, true},
        {"later", 1033, "Restarting Windows",
         [](HWND d) {
             MouseClick(d, 1015);
             MouseClick(d, IDOK);
         },
         IDOK, false},
        {"Escape", 1033, "Restarting Windows", [](HWND d) { KeyClick(d, Qt::Key_Escape); }, IDCANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win32test::ScopedMachineRoot caseRoot;
        caseRoot.appendMachineIni("[System]\nPlatform=NT\nLanguage=" + std::to_string(c.language) + "\n");
        win32test::ResetShutdownState();
        win32test::ScriptedMessageBoxes boxes;
        std::vector<UINT> checks;
        win32test::ScriptedUser user({{c.caption, [&](HWND d) {
            // Read before the case acts, to see the preselected button: m_nRestart starts at 0, so
            // "restart now" is checked.
            checks = {IsDlgButtonChecked(d, 1014), IsDlgButtonChecked(d, 1015)};
            c.act(d);
        }}});
        CRebootDlg dlg;
        EXPECT_EQ(dlg.DoModal(), c.code);
        EXPECT_EQ(checks, (std::vector<UINT>{1, 0}));
        const std::string log = win32test::ShutdownLog();
        // 0x2 is the value of EWX_REBOOT. Comparing the search result with the flag checks both
        // directions: a missing restart fails, and so does an unwanted one.
        EXPECT_EQ(log.find("reboot flags=0x2 ") != std::string::npos, c.restart) << log;
        // At most one line, so that a confirmed prompt cannot ask for the restart twice.
        EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

TEST_F(SetupDialogs, ARefusedRestartIsShownOverThePrompt)
{
    Machine("NT", 1033);
    // The line continues the [System] section that Machine has just written. 5 is
    // ERROR_ACCESS_DENIED, whose system text appears in the box below.
    root.appendMachineIni("ExitWindowsError=5\n");
    win32test::ResetShutdownState();
    win32test::ScriptedMessageBoxes boxes;
    win32test::ScriptedUser user({{"Restarting Windows", [&](HWND d) { MouseClick(d, IDOK); }}});
    CRebootDlg dlg;
    // The refusal does not keep the prompt open: once the message box is dismissed, OK still ends
    // it with IDOK.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(user.seen().size(), 1u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const win32test::MessageBoxRecord box = boxes.boxes()[0];
    EXPECT_EQ(box.text, "GetLastError(ExitWindowsEx):5\nAccess is denied.\r\n");
    // The owner is the prompt's own window, which shows that the message came up before EndDialog.
    EXPECT_EQ(box.owner, user.seen()[0]);
    EXPECT_STREQ(box.caption.c_str(), AfxGetAppName());
    EXPECT_EQ(box.style & MB_TYPEMASK, UINT(MB_OK));
    // The refused request must leave no entry in the shutdown record.
    EXPECT_EQ(win32test::ShutdownLog(), "");
}

}  // namespace

