// The driver trace remover's routines on fixture trees.
#include "Purge.h"
#include "setuphost.h"
#include "snapshot.h"

#include <windows.h>
#include <win32test/msgbox.h>
#include <win32test/registry.h>
#include <win32test/shutdown.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Taken from the remover's own constant, so the fixture files follow it if the id changes. Being a
// std::string, it can be joined to other text.
const std::string kId = drvpurge::kHardwareId;

// An inf folder as the system leaves it, and a folder outside it that a link leads to.
void WriteInfTree(const win32test::ScopedMachineRoot& root)
{
    // A failed ASSERT here leaves only this helper, not the test that called it. The same line
    // goes into files that must be deleted and files that must stay, so the name and place of a
    // file decide between them.
    const std::string line = "HKR,,HardwareId,,PCI\\" + kId + "\r\n";
    ASSERT_TRUE(setuphost::WriteInfFile("oem1.inf", "[Version]\r\nSignature=$CHICAGO$\r\n" + line));
    ASSERT_TRUE(setuphost::WriteInfFile("OTHER\\OEM2.INF", "[Version]\r\n" + line));
    ASSERT_TRUE(setuphost::WriteInfFile("oem3.inf", "[Version]\r\nPCI\\VEN_1131&DEV_7146\r\n"));
    ASSERT_TRUE(setuphost::WriteInfFile(".backup\\oem4.inf", line));
    ASSERT_TRUE(setuphost::WriteInfFile("readme.txt", line));
    ASSERT_TRUE(setuphost::WriteInfFile("oem5.inf.bak", line));
    // The id behind a line longer than one read of 255 characters, but within its own piece.
    ASSERT_TRUE(setuphost::WriteInfFile("long.inf", std::string(300, 'x') + kId + "\r\n"));
    // The link sits inside the inf folder and leads to a folder with a matching file. A remover
    // that followed it would delete outside the folder it was given.
    std::string c = root.driveC();
    ASSERT_EQ(::mkdir((c + "/outside").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((c + "/outside").c_str(), (c + "/Windows/inf/linked").c_str()), 0);
    FILE* f = std::fopen((c + "/outside/victim.inf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(line.c_str(), f);
    std::fclose(f);
}

TEST(DeleteMatchingInfFiles, DeletesExactlyTheInfFilesThatNameTheBoard)
{
    win32test::ScopedMachineRoot root;
    WriteInfTree(root);
    setuptest::Snapshot before = setuptest::Take(root.path());
    drvpurge::DeleteMatchingInfFiles("C:\\Windows\\inf", drvpurge::kHardwareId);
    // OEM2.INF shows that subfolders are searched and that the extension matches in any case. In
    // long.inf the first read takes 255 of the 300 x's and the second takes the other 45 with the
    // whole id. The files that stay are the one with only part of the id, the one in .backup,
    // those with other extensions and victim.inf, which the snapshot would list under outside.
    // Capitals sort before small letters, hence the order.
    EXPECT_EQ(setuptest::Changes(before, setuptest::Take(root.path())),
              (std::vector<std::string>{"-file Windows/inf/OTHER/OEM2.INF", "-file Windows/inf/long.inf",
                                        "-file Windows/inf/oem1.inf"}));
}

TEST(FileContainsText, ReadsLinesInPiecesAndFailsQuietlyOnAMissingFile)
{
    win32test::ScopedMachineRoot root;
    // With 254 x's the first read ends with the V of the id and the second starts at E, so neither
    // holds it whole. With 255 the second read starts at V.
    struct Case {
        std::string text;
        int found;
    } cases[] = {
        {"a\r\n" + kId + "\r\n", 1},
        {std::string(254, 'x') + kId, 0},  // split between two reads of 255 characters
        {std::string(255, 'x') + kId, 1},  // the second read holds it whole
        {"VEN_1131&DEV_7146&SUBSYS_2002114b\r\n", 0},  // case counts
        {"", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setuphost::WriteInfFile("t.inf", c.text));
        // The cases have no names, so the length of the text tells which one failed.
        EXPECT_EQ(drvpurge::FileContainsText("C:\\Windows\\inf\\t.inf", drvpurge::kHardwareId), c.found) << c.text.size();
    }
    // A file that cannot be opened gives the same 0 as one without the text.
    EXPECT_EQ(drvpurge::FileContainsText("C:\\Windows\\inf\\missing.inf", drvpurge::kHardwareId), 0);
}

class RegistryPurge : public win32test::MachineRootTest {
protected:
    // Keys go with their subtrees as the 9x registry deletes them.
    void SetUp() override { root.appendMachineIni("[System]\nPlatform=9x\n"); }
    // Keys missing on the way are made too: the Deeper value below is set without its parents
    // being made first. A failed ASSERT leaves only this function.
    static void Set(const std::string& key, const std::string& name, const std::string& value)
    {
        ASSERT_TRUE(win32test::SetRegistryString(HKEY_LOCAL_MACHINE, key, name, value));
    }
};

TEST_F(RegistryPurge, DeletesValuesAndSubtreesThatHoldTheTextAndNothingElse)
{
    const std::string k = "System\\CurrentControlSet\\Services\\Class\\MEDIA";
    Set(k, "Early", "Tavik board");
    Set(k, "Long", std::string(260, 'x') + "Tavik");  // past the first 256 bytes: stays
    Set(k, "After", "also Tavik");                    // still checked after the long value
    Set(k, "Keep", "Sound");
    Set(k + "\\0004", "DriverDesc", "Tavik DV board");
    Set(k + "\\0004\\Drivers", "wave", "x");
    Set(k + "\\0001", "DriverDesc", "Sound card");
    Set(k + "\\0002\\Deep\\Deeper", "Name", "Tavik");  // found deep in the subtree
    Set(k + "\\TAVIK-named", "x", "y");                   // the name holds it (names in any case)
    setuptest::Snapshot before = setuptest::Take(root.path());
    // The answer covers the whole subtree. A missing key answers 0, like a key without the text.
    EXPECT_EQ(drvpurge::KeyContainsText(HKEY_LOCAL_MACHINE, k.c_str(), "Tavik"), 1);
    EXPECT_EQ(drvpurge::KeyContainsText(HKEY_LOCAL_MACHINE, (k + "\\0001").c_str(), "Tavik"), 0);
    EXPECT_EQ(drvpurge::KeyContainsText(HKEY_LOCAL_MACHINE, "No\\Such\\Key", "Tavik"), 0);
    drvpurge::PurgeRegistryKey(HKEY_LOCAL_MACHINE, k.c_str(), "Tavik");
    const std::string h = "HKLM\\" + k;
    // The key passed in stays and loses only its own matching values. A direct subkey goes whole
    // if the text is anywhere in it: 0002 goes for a value two levels further down, and 0004 takes
    // along the wave value, which does not hold the text. Long, Keep and 0001 are not listed, so
    // they must remain.
    EXPECT_EQ(setuptest::Changes(before, setuptest::Take(root.path())),
              (std::vector<std::string>{
                  "-key " + h + "\\0002", "-key " + h + "\\0002\\Deep", "-key " + h + "\\0002\\Deep\\Deeper",
                  "-key " + h + "\\0004", "-key " + h + "\\0004\\Drivers", "-key " + h + "\\TAVIK-named",
                  "-value " + h + "\\0002\\Deep\\Deeper\\:Name", "-value " + h + "\\0004\\:DriverDesc",
                  "-value " + h + "\\0004\\Drivers\\:wave", "-value " + h + "\\:After", "-value " + h + "\\:Early",
                  "-value " + h + "\\TAVIK-named\\:x"}));
    // No check follows; a missing key only has to be passed over without a crash.
    drvpurge::PurgeRegistryKey(HKEY_LOCAL_MACHINE, "No\\Such\\Key", "Tavik");
}

// Gives each test a 9x machine with matching files and registry entries, so anything left
// undeleted was spared by the answers or the platform and not for want of traces.
class Purge : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        win32test::ResetShutdownState();
        root.appendMachineIni("[System]\nPlatform=9x\nLanguage=1033\n");
        WriteInfTree(root);
        ASSERT_TRUE(setuphost::WriteDriverRegistry());
    }
    void TearDown() override { win32test::ResetShutdownState(); }
    // RunPurge takes the instance count by reference. Zero means that no other copy is running.
    std::atomic<uint32_t> instance{0};
    win32test::ScriptedMessageBoxes boxes;
};

TEST_F(Purge, NoAtTheConfirmationDeletesNothingAndOffersNoRestart)
{
    setuptest::Snapshot before = setuptest::Take(root.path());
    boxes.answer(IDNO);
    EXPECT_EQ(drvpurge::RunPurge(instance), 0);
    EXPECT_TRUE(setuptest::Changes(before, setuptest::Take(root.path())).empty());
    // A single box proves that the restart question was not asked after the No.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "System Settings Change");
    EXPECT_EQ(boxes.boxes()[0].style, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
    EXPECT_EQ(win32test::ShutdownLog(), "");
}

TEST_F(Purge, YesThenNoPurgesAndLeavesTheRestartToTheUser)
{
    // Answers are used in order: the first confirms the purge, the second declines the restart.
    boxes.answer(IDYES);
    boxes.answer(IDNO);
    EXPECT_EQ(drvpurge::RunPurge(instance), 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text,
              "To finish the uninstallation of the drivers, you must restart your computer.\nDo you want to restart "
              "computer now?");
    EXPECT_EQ(win32test::ShutdownLog(), "");
    // The purge itself must be complete even though the restart was declined.
    EXPECT_EQ(drvpurge::KeyContainsText(HKEY_LOCAL_MACHINE, "Enum\\PCI", drvpurge::kHardwareId), 0);
}

TEST_F(Purge, ASecondInstanceEndsSilentlyAndOtherWindowsOnlyTellTheUser)
{
    setuptest::Snapshot before = setuptest::Take(root.path());
    // A count of 1 is what a copy already running leaves behind, so this run must end before its
    // first box and still return 0.
    instance.store(1);
    EXPECT_EQ(drvpurge::RunPurge(instance), 0);
    EXPECT_TRUE(boxes.boxes().empty());

    struct Case {
        const char* ini;
        const char* text;
    } cases[] = {
        {"[System]\nPlatform=NT\nLanguage=1033\n",
         "In the present system, you do not need this program to remove your drivers.\nTo remove the Tavik drivers, "
         "please use [Add/Remove Applications] in the Control Panel.\nEnd program."},
        {"[System]\nPlatform=NT\nLanguage=1041\n",
         "現在のシステムではこのプログラムをドライバの削除に使用する必要はありません。\nTavikを削除する場合、コントロール"
         "パネルの「アプリケーションの追加と削除」から行なってください。\n終了します"},
    };
    for (const Case& c : cases) {
        // These lines are added after the 9x ones from SetUp and have to win over them.
        root.appendMachineIni(c.ini);
        win32test::ScriptedMessageBoxes caseBoxes;
        // Each round needs its own count: RunPurge leaves it at 1, and a second run on it would
        // end silently like the one above.
        std::atomic<uint32_t> fresh{0};
        EXPECT_EQ(drvpurge::RunPurge(fresh), 0);
        ASSERT_EQ(caseBoxes.boxes().size(), 1u);
        EXPECT_EQ(caseBoxes.boxes()[0].text, c.text);
        EXPECT_EQ(caseBoxes.boxes()[0].style, UINT(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(fresh.load(), 1u);  // never cleared
    }
    // One check covers all three runs. The added machine settings do not show, because the
    // snapshot reads only the drive folder and the registry.
    EXPECT_TRUE(setuptest::Changes(before, setuptest::Take(root.path())).empty());
}

}  // namespace
