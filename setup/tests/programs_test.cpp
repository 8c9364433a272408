// The settings library loaded as the installer loads it, drvpurge run as a program, and the
// board driver reading what the installer saved.
#include "setuphost.h"
#include "snapshot.h"
#include <win32test/dialoguser.h>

#include <drivertest.h>

#include <windows.h>
#include <win32test/clock.h>
#include <win32test/msgbox.h>
#include <win32test/registry.h>
#include <win32test/shutdown.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads what drvpurge wrote about its boxes, since it runs as a separate program and no script in
// this process sees them. A missing log gives an empty string, so the searches on the result fail
// rather than the read.
std::string BoxLog(const win32test::ScopedMachineRoot& root)
{
    std::ifstream in(root.path() + "/messagebox.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only the test that goes on to attach the board driver needs this fixture, which brings the root
// and Attach. The other tests build their own machine root.
class Installer : public drivertest::LibraryTest {};

TEST_F(Installer, SavesPalChosenOnThePageSoThatTheBoardDriverStartsInPalAfterTheRestart)
{
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
    win32test::ResetShutdownState();
    // The first argument is the saved video standard. Starting from 0 makes the later PAL choice a
    // real change, which is what sets r.changed to 1.
    ASSERT_TRUE(setuphost::WriteBoardSettings(0, 0, 1));
    setuphost::SettingsLibrary lib;
    ASSERT_TRUE(lib.load());
    // The user picks PAL and goes back; coming to the page again finds PAL and goes on; the
    // prompt's default is restart now.
    UINT palOnReturn = 0;
    // The steps are used up in order: three visits to the settings page, then the restart prompt.
    // The first visit checks 1001 and leaves with 1012, the second leaves with Escape, and the
    // third leaves with 1007. Escape must count as going back, so r.pages holds 1012 twice before
    // 1007.
    win32test::ScriptedUser user({
        {"Tavik settings", [](HWND d) {
             win32test::Click(d, 1001);
             win32test::Click(d, 1012);
         }},
        {"Tavik settings", [&](HWND d) {
             palOnReturn = IsDlgButtonChecked(d, 1001);
             win32test::Key(d, VK_ESCAPE);
         }},
        {"Tavik settings", [](HWND d) { win32test::Click(d, 1007); }},
        {"Restarting Windows", [](HWND d) { win32test::Click(d, IDOK); }},
    });
    // The real clock runs only while the dialogs are driven; the manual one is back before the
    // checks and before the driver attaches.
    win32test::UseRealClock();
    setuphost::InstallResult r = setuphost::Install(lib);
    win32test::UseManualClock();
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(r.pages, (std::vector<int>{1012, 1012, 1007}));
    EXPECT_EQ(palOnReturn, UINT(BST_CHECKED));
    EXPECT_EQ(r.changed, 1);
    // With the library gone before Attach, the driver has to get PAL from what was saved.
    lib.unload();
    const std::string log = win32test::ShutdownLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // The flag 0x2 is EWX_REBOOT. The space after it keeps a longer number such as 0x20 from
    // matching.
    EXPECT_NE(log.find("reboot flags=0x2 "), std::string::npos) << log;

    Attach();
    EXPECT_EQ(KvtGetAdjustment(1), 1u);
}

TEST(SettingsLibrary, ARefusedRestartIsShownOverThePromptUnderTheLibrarysName)
{
    win32test::ScopedMachineRoot root;
    // ShutdownPrivilege=0 makes the restart fail with error 1314, and language 1041 selects the
    // Japanese prompt title and system text expected below.
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1041\nShutdownPrivilege=0\n");
    win32test::ResetShutdownState();
    win32test::ScriptedMessageBoxes boxes;
    setuphost::SettingsLibrary lib;
    ASSERT_TRUE(lib.load());
    win32test::ScriptedUser user({{"Windows の再起動", [](HWND d) { win32test::Key(d, VK_RETURN); }}});
    lib.RebootDoModal();
    lib.unload();
    win32test::ResetShutdownState();
    ASSERT_EQ(user.seen().size(), 1u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const win32test::MessageBoxRecord box = boxes.boxes()[0];
    EXPECT_EQ(box.caption, "_setting");
    // The owner must be the prompt's own window, so the error box opens over the prompt and not as
    // a loose window.
    EXPECT_EQ(box.owner, user.seen()[0]);
    EXPECT_EQ(box.text, "GetLastError(ExitWindowsEx):1314\nクライアントは要求された特権を保有していません。\r\n");
    EXPECT_EQ(win32test::ShutdownLog(), "");
}

TEST(SettingsLibrary, ExportsByNameAndRemovesTemplatesAtUninstall)
{
    win32test::ScopedMachineRoot root;
    root.appendMachineIni("[System]\nLanguage=1041\n");
    // Two setup sections surround one that setup did not write. Uninstall has to find both, and
    // the file must then equal one written with "Mine" alone.
    std::vector<setuphost::TemplateSection> sections = {
        setuphost::SetupTemplateSection(false, true),
        {"Mine", {{"Width", "720"}}},
        setuphost::SetupTemplateSection(true, true),
    };
    ASSERT_TRUE(setuphost::WriteTemplateFile(sections));
    setuphost::SettingsLibrary lib;
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(lib.UninstInitialize(7, 8, 9), 0);
    EXPECT_EQ(setuphost::Uninstall(lib), 0);
    lib.unload();
    EXPECT_EQ(setuptest::FileText(root.path(), "Windows/ULEAD.DAT/PRJTMP.DAT"),
              setuphost::TemplateFileText({sections[1]}));
}

TEST(SettingsLibrary, ShowsAFailedSaveUnderItsOwnApplicationName)
{
    win32test::ScopedMachineRoot root;
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1041\n");
    ASSERT_TRUE(setuphost::WriteBoardSettings(0, 0, 0));
    // Only the driver's Parameters key is made to fail. The saved standard 0 is written back with
    // no page shown, so the flag is 0 whether or not the save works, and the box alone tells of
    // the failure.
    ASSERT_TRUE(win32test::FailRegistryKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters",
                                           ERROR_ACCESS_DENIED));
    win32test::ScriptedMessageBoxes boxes;
    setuphost::SettingsLibrary lib;
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(lib.SettingsUpdate(), 0);  // the result stays the changed-standard flag
    lib.unload();
    win32test::ClearRegistryFailures();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "_setting");
    EXPECT_EQ(boxes.boxes()[0].text, "ボードの設定を保存できませんでした。\nアクセスが拒否されました。\r\n");
}

TEST(Drvpurge, OnWindows9xPurgesTheBoardsTracesWithTheDefaultAnswersAndAsksForARestart)
{
    win32test::ScopedMachineRoot root;
    root.appendMachineIni("[System]\nPlatform=9x\nLanguage=1033\n");
    // The first file names the board and has to go; the second names another device and has to
    // stay.
    ASSERT_TRUE(setuphost::WriteInfFile("oem7.inf", "PCI\\VEN_1131&DEV_7146&SUBSYS_2002114B\r\n"));
    ASSERT_TRUE(setuphost::WriteInfFile("oem8.inf", "PCI\\VEN_8086&DEV_7190\r\n"));
    ASSERT_TRUE(setuphost::WriteDriverRegistry());
    // What the installer saved on this system goes too.
    ASSERT_TRUE(setuphost::WriteBoardSettings(1, 0, 0));
    {
        // On 9x this save puts ALLOCATE under the Settings\1 key. It runs before the snapshot, so
        // its removal shows up among the changes.
        setuphost::SettingsLibrary lib;
        ASSERT_TRUE(lib.load());
        lib.SettingsUpdate();
        lib.unload();
    }
    setuptest::Snapshot before = setuptest::Take(root.path());

    win32test::ProgramRun run = win32test::RunTestProgram("drvpurge");
    EXPECT_EQ(run.code, 0) << run.output;
    std::vector<std::string> changes = setuptest::Changes(before, setuptest::Take(root.path()));
    // Snapshot names are compared with case, so these paths must be spelled just as the registry
    // lists them.
    const std::string pci = "HKLM\\Enum\\PCI\\VEN_1131&DEV_7146&SUBSYS_2002114B&REV_01";
    const std::string prob = "HKLM\\System\\CurrentControlSet\\control\\ASD\\Prob\\{CF2524C0-29AE-11CF-97EA-00AA0034319D}";
    const std::string media = "HKLM\\System\\CurrentControlSet\\Services\\Class\\MEDIA\\0004";
    const std::string icm = "HKLM\\System\\CurrentControlSet\\control\\MediaResources\\icm\\vidc.MZDV";
    const std::string codec = "HKLM\\SOFTWARE\\Sarvico\\mzdvcodc\\codec\\10000";
    const std::string settings = "HKLM\\SOFTWARE\\Sarvico\\Tavik\\Settings";
    // The codec and Prob keys lose one value each and stay, while the other keys go with all they
    // hold. SARVICO.INI is not listed, so it must survive the purge.
    std::vector<std::string> expected = {
        "-file Windows/inf/oem7.inf",
        "-key " + icm,
        "-key " + media,
        "-key " + pci,
        "-key " + pci + "\\BUS_00&DEV_0B&FUNC_00",
        "-key " + settings,
        "-key " + settings + "\\1",
        "-value " + codec + "\\:Description",
        "-value " + icm + "\\:Driver",
        "-value " + media + "\\:DriverDesc",
        "-value " + pci + "\\BUS_00&DEV_0B&FUNC_00\\:DeviceDesc",
        "-value " + prob + "\\:PCI\\VEN_1131&DEV_7146&SUBSYS_2002114B&REV_01",
        "-value " + settings + "\\1\\:ALLOCATE",
    };
    // Changes returns a sorted list and vectors compare by position, so this list needs the same
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changes, expected);
    EXPECT_NE(win32test::ShutdownLog().find("reboot"), std::string::npos);
    std::string boxes = BoxLog(root);
    EXPECT_NE(boxes.find("This will remove the driver information for Tavik."), std::string::npos) << boxes;
}

TEST(Drvpurge, OnWindowsNtShowsOneBoxAndDeletesNothing)
{
    win32test::ScopedMachineRoot root;
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1041\n");
    ASSERT_TRUE(setuphost::WriteInfFile("oem7.inf", "PCI\\VEN_1131&DEV_7146&SUBSYS_2002114B\r\n"));
    ASSERT_TRUE(setuphost::WriteDriverRegistry());
    setuptest::Snapshot before = setuptest::Take(root.path());
    win32test::ProgramRun run = win32test::RunTestProgram("drvpurge");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(setuptest::Changes(before, setuptest::Take(root.path())).empty());
    std::string boxes = BoxLog(root);
    // Each box takes one line in the log, so one line end means one box.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
    // Finding the text at position 0 makes this a test of how the log starts: the caption, a tab,
    // then the message.
    EXPECT_EQ(boxes.rfind("システム設定の変更\t現在のシステムでは", 0), 0u) << boxes;
    EXPECT_EQ(win32test::ShutdownLog(), "");
}

}  // namespace
