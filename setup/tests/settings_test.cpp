// Saving the installer's board settings, and the restart routine.
#include "RebootDlg.h"
#include "SettingsDlg.h"
#include "setuphost.h"
#include "snapshot.h"

#include <afxwin.h>
#include <windows.h>
#include <win32test/msgbox.h>
#include <win32test/registry.h>
#include <win32test/shutdown.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The changes of a save without the keys it made on the way to its value.
std::vector<std::string> ValuesAndFiles(const std::vector<std::string>& changes)
{
    // Only added keys are dropped. A removed key would stay in the list and fail the comparison,
    // as a save must not delete any.
    std::vector<std::string> out;
    for (const std::string& c : changes)
        if (c.rfind("+key ", 0) != 0)
            out.push_back(c);
    return out;
}

// Builds the form in which a snapshot holds a DWORD: type 4, a colon, then the four raw bytes.
// 0x500000 becomes 00 00 50 00 on a little-endian machine, so the length has to be given, or the
// string would end at the first zero.
std::string Dword(DWORD v)
{
    return "4:" + std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST(SettingsUpdate, SavesTheChoicesWhereTheDriverReadsThemAndTellsWhetherTheStandardChanged)
{
    // The same value goes to the driver's service key on NT and to a key under SOFTWARE on 9x.
    // These strings end in "=" because an added value is listed with its data.
    const std::string nt = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters\\:ALLOCATE=";
    const std::string w9x = "HKLM\\SOFTWARE\\SARVICO\\TAVIK\\SETTINGS\\1\\:ALLOCATE=";
    struct Case {
        const char* name;
        const char* platform;
        int iniStandard;  // -1: no SARVICO.INI
        int chosen;       // -1: the page was never shown
        int changed;
        const char* iniChange;  // what happens to SARVICO.INI: "" nothing, "~" changed, "+" made
        std::string ini;        // what the section holds afterwards
        std::string allocate;
    } cases[] = {
        {"PAL kept", "NT", 1, 1, 0, "", "VIDEOSTANDARD=1", nt + Dword(0x500000)},
        {"NTSC chosen over PAL", "NT", 1, 0, 1, "~", "VIDEOSTANDARD=0", nt + Dword(0x400000)},
        {"PAL chosen, no file", "NT", -1, 1, 1, "+", "VIDEOSTANDARD=1", nt + Dword(0x500000)},
        {"never shown writes back", "NT", 1, -1, 0, "", "VIDEOSTANDARD=1", nt + Dword(0x500000)},
        {"9x key", "9x", 0, 1, 1, "~", "VIDEOSTANDARD=1", w9x + Dword(0x500000)},
        {"9x, 2 reads as NTSC", "9x", 2, 0, 0, "~", "VIDEOSTANDARD=0", w9x + Dword(0x400000)},
    };
    // In the last case the file holds 2, which loads as 0. Choosing 0 is then no change of
    // standard, so the flag stays 0, yet the file is rewritten from 2 to 0 and counts as changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A root for each case keeps the files and keys of one save from being loaded by the next.
        win32test::ScopedMachineRoot root;
        root.appendMachineIni(std::string("[System]\nPlatform=") + c.platform + "\n");
        if (c.iniStandard >= 0) {
            // The overlay type is saved as 1 so that a loaded value can be told from the 0 used
            // when there is no file.
            ASSERT_TRUE(setuphost::WriteBoardSettings(c.iniStandard, 1, 0));
        }
        win32test::ScriptedMessageBoxes boxes;
        setuptest::Snapshot before = setuptest::Take(root.path());

        // The constructor already loads the saved settings, so the members can be checked before
        // any save.
        CSettingsDlg page;
        EXPECT_EQ(page.m_bWindowsNT, std::string(c.platform) == "NT");
        EXPECT_EQ(page.m_nVideoStandard, c.iniStandard == 1 ? 1 : 0);
        EXPECT_EQ(page.m_nOverlayType, c.iniStandard >= 0 ? 1 : 0);
        // When the page was never shown, the loaded standard stays in place and the save writes it
        // back unchanged.
        if (c.chosen >= 0)
            page.m_nVideoStandard = c.chosen;
        EXPECT_TRUE(page.LoadSave(TRUE));
        EXPECT_EQ(page.m_nChanged, c.changed);

        std::vector<std::string> changes = ValuesAndFiles(setuptest::Changes(before, setuptest::Take(root.path())));
        std::vector<std::string> expected = {"+value " + c.allocate};
        if (*c.iniChange)
            expected.push_back(c.iniChange + std::string("file Windows/SARVICO.INI"));
        // Needed when the file is new: "+file" sorts before "+value" but is added after it.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(changes, expected);
        std::string text = setuptest::FileText(root.path(), "Windows/SARVICO.INI");
        EXPECT_NE(text.find(c.ini), std::string::npos) << text;
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

TEST(SettingsUpdate, AFailedRegistryWriteIsShownWithTheSystemsTextAndTheResultStays)
{
    win32test::ScopedMachineRoot root;
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
    ASSERT_TRUE(setuphost::WriteBoardSettings(0, 0, 0));
    ASSERT_TRUE(win32test::FailRegistryKey(HKEY_LOCAL_MACHINE,
                                           "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters",
                                           ERROR_ACCESS_DENIED));
    win32test::ScriptedMessageBoxes boxes;
    CSettingsDlg page;
    // The file holds 0, so this is a change of standard, and the flag must report it even though
    // the save fails.
    page.m_nVideoStandard = 1;
    EXPECT_FALSE(page.LoadSave(TRUE));
    win32test::ClearRegistryFailures();
    EXPECT_EQ(page.m_nChanged, 1);  // the installer still learns of the change
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The first line is the installer's own; the rest is the system's text for error 5, with its
    // line end.
    EXPECT_EQ(boxes.boxes()[0].text, "The board settings could not be saved.\nAccess is denied.\r\n");
    // Here the name is that of the test program. Inside the loaded settings library the same box
    // is titled "_setting".
    EXPECT_STREQ(boxes.boxes()[0].caption.c_str(), AfxGetAppName());
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    // The INI file was still written.
    EXPECT_NE(setuptest::FileText(root.path(), "Windows/SARVICO.INI").find("VIDEOSTANDARD=1"), std::string::npos);
}

// The shutdown state is reset on both sides of each test, so that no refusal or request carries
// over.
class Restart : public win32test::MachineRootTest {
protected:
    void SetUp() override { win32test::ResetShutdownState(); }
    void TearDown() override { win32test::ResetShutdownState(); }
    win32test::ScriptedMessageBoxes boxes;
};

TEST_F(Restart, EnablesThePrivilegeAndAsksForAReboot)
{
    // NT grants a restart only to a process that has enabled the shutdown privilege, and 9x has no
    // privileges. The same call has to succeed on both.
    for (const char* platform : {"NT", "9x"}) {
        std::string ini = root.path() + "/machine.ini";
        root.appendMachineIni(std::string("[System]\nPlatform=") + platform + "\n");
        win32test::ResetShutdownState();
        EXPECT_TRUE(RestartWindows(nullptr)) << platform;
    }
    std::string log = win32test::ShutdownLog();
    // One line for each platform. The reset between the two calls must therefore leave the log as
    // it is.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("reboot flags=0x2 "), std::string::npos) << log;
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Restart, ARefusedRestartShowsTheErrorAndTheSystemsTextInTheUsersLanguage)
{
    // The first case fails for want of the privilege, the second with an error set for
    // ExitWindowsEx itself. Both must show the number and the text in the machine's language.
    struct Case {
        const char* ini;
        const char* text;
    } cases[] = {
        {"[System]\nPlatform=NT\nLanguage=1041\nShutdownPrivilege=0\n",
         "GetLastError(ExitWindowsEx):1314\nクライアントは要求された特権を保有していません。\r\n"},
        {"[System]\nPlatform=NT\nLanguage=1033\nExitWindowsError=5\n", "GetLastError(ExitWindowsEx):5\nAccess is denied.\r\n"},
    };
    // Not a real window: the handle is only passed on and compared with the owner in the box
    // record.
    HWND owner = reinterpret_cast<HWND>(uintptr_t(0x1234));
    for (const Case& c : cases) {
        win32test::ScopedMachineRoot caseRoot;
        caseRoot.appendMachineIni(c.ini);
        win32test::ResetShutdownState();
        // Takes this round's boxes in place of the fixture's, so the count starts from zero each
        // time.
        win32test::ScriptedMessageBoxes caseBoxes;
        EXPECT_FALSE(RestartWindows(owner));
        ASSERT_EQ(caseBoxes.boxes().size(), 1u);
        EXPECT_EQ(caseBoxes.boxes()[0].text, c.text);
        EXPECT_STREQ(caseBoxes.boxes()[0].caption.c_str(), AfxGetAppName());
        EXPECT_EQ(caseBoxes.boxes()[0].owner, owner);
        EXPECT_EQ(caseBoxes.boxes()[0].style & MB_TYPEMASK, UINT(MB_OK));
        EXPECT_EQ(win32test::ShutdownLog(), "");
    }
}

TEST(SettingsPage, AnswersMinusOneWhenItsDialogCannotBeMade)
{
    // This program holds neither template.
    win32test::ScopedMachineRoot root;
    CSettingsDlg page;
    // The -1 comes from MFC when a dialog cannot be created, and no button has that id, so a
    // caller can tell it from an answer.
    EXPECT_EQ(page.DoModal(), -1);
    CRebootDlg reboot;
    EXPECT_EQ(reboot.DoModal(), -1);
    // A prompt that never appeared must not count as consent to restart.
    EXPECT_EQ(reboot.m_nRestart, 0);
}

}  // namespace
