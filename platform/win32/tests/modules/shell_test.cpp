// ShellExecute of programs and of documents through their registered association. The program
// started is modtest_prog, which records its command line in the journal file.
#include <windows.h>
#include <win32x/paths.h>

#include "testroot.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Starts programs through ShellExecuteA and judges them by the lines they leave in a journal file.
// SetUp puts the journal's path in the environment before a test starts a child, which takes over
// that environment, then makes three documents and registers two of their extensions. The tests
// check the returned handle as a number, then poll the file through ChildJournal, because
// ShellExecuteA hands back no process to wait for. The failure test turns this round: no journal
// may exist at the end.
class ShellOpen : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        journal_ = root.path() + "/journal.txt";
        ::setenv("TAVIK_MODTEST_JOURNAL", journal_.c_str(), 1);
        fs::create_directories(root.driveC() + "/Docs");
        std::ofstream(root.driveC() + "/Docs/clip one.mtd") << "x";
        std::ofstream(root.driveC() + "/Docs/notes.unreg") << "x";
        std::ofstream(root.driveC() + "/Docs/half.half") << "x";
        std::string program = win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\modtest_prog.exe";
        Register(".mtd", "ModTest.Document");
        // The quotes around %1 keep a document path with a blank as one argument. For "clip
        // one.mtd" the program gets the quoted path, then the words tellcwd and exit=5, which
        // stand in the registered command itself.
        Register("ModTest.Document\\shell\\open\\command", "\"" + program + "\" \"%1\" tellcwd exit=5");
        Register(".half", "Half.Registered");  // a class without a command
    }
    // The variable belongs to the whole test process, so children of later tests would inherit it
    // too.
    void TearDown() override { ::unsetenv("TAVIK_MODTEST_JOURNAL"); }

    static void Register(const std::string& key, const std::string& value)
    {
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), DWORD(value.size())),
                  ERROR_SUCCESS);
    }

    // The journal of the started program once it has ended (its last detach written).
    std::vector<std::string> ChildJournal()
    {
        std::vector<std::string> lines;
        // A thousand rounds of 10 ms wait about ten seconds. After that the lines found so far are
        // returned, so a child that hangs gives a failed expectation that prints them, not a
        // blocked test.
        for (int i = 0; i < 1000; ++i) {
            // Each round reads the file from its start, since the last round may have caught it
            // half written.
            lines.clear();
            std::ifstream in(journal_);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (!lines.empty() && lines.back() == "ModDep detach")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    std::string journal_;
};

bool Contains(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST_F(ShellOpen, DocumentOpensWithItsRegisteredCommand)
{
    HINSTANCE result = ShellExecuteA(nullptr, "open", "C:\\Docs\\clip one.mtd", nullptr, "C:\\Docs", SW_SHOWNORMAL);
    // ShellExecuteA reports success by a value above 32; its error codes lie at or below that.
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    std::vector<std::string> lines = ChildJournal();
    EXPECT_TRUE(Contains(lines, "WinMain [\"C:\\Docs\\clip one.mtd\" tellcwd exit=5] ")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "cwd C:\\Docs")) << ::testing::PrintToString(lines);
}

TEST_F(ShellOpen, ProgramStartsByNameWithItsParameters)
{
    HINSTANCE result = ShellExecuteA(nullptr, nullptr, "modtest_prog.exe", "exit=1 tag", nullptr, SW_SHOWNORMAL);
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    std::vector<std::string> lines = ChildJournal();
    EXPECT_TRUE(Contains(lines, "WinMain [exit=1 tag] ")) << ::testing::PrintToString(lines);
}

TEST_F(ShellOpen, FailuresGiveTheShellsCodes)
{
    // A missing file and a missing folder have different codes. A document that exists gives
    // SE_ERR_NOASSOC both when its extension is unknown and when its class has no open command.
    struct Case {
        const char* file;
        INT_PTR code;
    } cases[] = {
        {"C:\\Docs\\missing.mtd", SE_ERR_FNF},
        {"C:\\NoFolder\\clip.mtd", SE_ERR_PNF},
        {"C:\\Docs\\notes.unreg", SE_ERR_NOASSOC},
        {"C:\\Docs\\half.half", SE_ERR_NOASSOC},
        {"nosuchprogram.exe", SE_ERR_FNF},
        {"", SE_ERR_FNF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", c.file, nullptr, nullptr, SW_SHOWNORMAL)),
                  c.code)
            << c.file;
    EXPECT_FALSE(fs::exists(journal_));  // nothing was started
}

}  // namespace
