/*
 * Checks how a command line becomes a program path and arguments, and how environment variables
 * are read, set and expanded, by calling the functions directly without starting another program.
 * Splitting and quoting need no machine root and are tested as inverses of each other; the
 * environment and program lookup tests run inside one. Environment variables and the current
 * folder belong to the whole test process, so the tests that change them undo it before they end.
 */
#include <windows.h>
#include <win32x/paths.h>
#include <win32x/process.h>

#include "testroot.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using win32::detail::FindProgram;
using win32::detail::FindProgramOfCommandLine;
using win32::detail::QuoteArgument;
using win32::detail::SplitCommandLine;

namespace {

using Args = std::vector<std::string>;

// Within quotes, a doubled quote stands for one quote: in "say ""hi""" the last three are a
// literal quote and the closing one. The first word has rules of its own, which is why most lines
// begin with a plain p.
TEST(CommandLine, SplitsTheWindowsWay)
{
    struct Case {
        const char* line;
        Args args;
    } const cases[] = {
        {"zunvideo.exe /335", {"zunvideo.exe", "/335"}},
        {"zunvideo.exe /335 1200", {"zunvideo.exe", "/335", "1200"}},
        {"\"C:\\Program Files\\Zun\\zunedit.exe\" \"D:\\my project.tsm\"", {"C:\\Program Files\\Zun\\zunedit.exe", "D:\\my project.tsm"}},
        {"a\\\"b \"c\"", {"a\\\"b", "c"}},  // the program name takes no escapes
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},  // 2n+1 backslashes: n and a quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},  // 2n backslashes: n, and the quote groups
        {"p C:\\dir\\ x", {"p", "C:\\dir\\", "x"}},  // backslashes before no quote stay
        {"p \"\" x", {"p", "", "x"}},
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p\t  a   b  ", {"p", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
    }
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged)
{
    // The hard cases are the empty argument, which must not vanish, and the last one: it needs
    // quotes for its blank and ends in a backslash, which would escape the closing quote if it
    // were not doubled. "prog" leads because the first word is split by the program-name rules.
    const Args args = {"prog", "plain", "two words", "", "tail\\", "in\"side", "end\\\\\"x", "C:\\a b\\"};
    std::string line;
    for (const auto& a : args)
        line += (line.empty() ? "" : " ") + QuoteArgument(a);
    EXPECT_EQ(SplitCommandLine(line), args) << line;
}

TEST(CommandLine, OfAProcessNotStartedByTheLayerIsMadeFromArgv)
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    Args argv;
    // The kernel ends each argument with a zero byte. Cutting at every zero keeps empty arguments:
    // a, zero, zero, b, zero gives a, an empty one, and b.
    for (size_t pos = 0; pos < all.size();) {
        size_t end = all.find('\0', pos);
        argv.push_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    EXPECT_EQ(SplitCommandLine(GetCommandLineA()), argv);
}

class Environment : public win32test::MachineRootTest {};

TEST_F(Environment, NamesAreCaseInsensitiveAndSizesCountAsOnWindows)
{
    ASSERT_TRUE(SetEnvironmentVariableA("TavikTestVar", "value"));
    char buf[16];
    EXPECT_EQ(GetEnvironmentVariableA("TAVIKTESTVAR", buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "value");
    // The value has five characters and needs a sixth byte for its end. When it fits, the count
    // leaves that byte out (5); when it does not, the count includes it (6).
    EXPECT_EQ(GetEnvironmentVariableA("taviktestvar", buf, 5), 6u) << "too small: the size needed";
    ASSERT_TRUE(SetEnvironmentVariableA("TAVIKTESTVAR", "other"));
    // Linux itself tells the two spellings apart, so this fails if the second call made a new
    // variable beside the first.
    EXPECT_STREQ(std::getenv("TavikTestVar"), "other") << "set through its own name";

    char out[64];
    // The result has 24 characters and the count includes the terminator. An unknown name stays as
    // written with its percent signs, and so does a single percent sign at the end.
    EXPECT_EQ(ExpandEnvironmentStringsA("a %taviktestvar% %nosuchvar% 100%", out, sizeof out), 25u);
    EXPECT_STREQ(out, "a other %nosuchvar% 100%");
    EXPECT_EQ(ExpandEnvironmentStringsA("%TavikTestVar%", out, 3), 6u);

    // A null value removes the variable, here under a third spelling, and leaves the environment
    // clean for later tests.
    ASSERT_TRUE(SetEnvironmentVariableA("taviktestvar", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("TavikTestVar", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
}

class Programs : public win32test::MachineRootTest {};

TEST_F(Programs, ResolveInTheProgramFolderThenSystem32AndNeverTheCurrentFolder)
{
    const std::string helper = win32test::TestProgramFolder() + "/core_helper";
    // A program only in System32, and one only in the current folder.
    fs::create_symlink(helper, root.driveC() + "/Windows/System32/systool");
    fs::create_directories(root.path() + "/here");
    fs::create_symlink(helper, root.path() + "/here/localtool");
    const std::string oldCwd = fs::current_path();
    // Moves into the folder that holds localtool, so that the not-found case below shows the
    // current folder is left out of the search.
    fs::current_path(root.path() + "/here");
    fs::create_directories(root.driveC() + "/Tools Dir");
    fs::create_symlink(helper, root.driveC() + "/Tools Dir/my tool");

    struct Case {
        const char* name;
        std::string found;  // empty: not found
        // Compared only when nothing is found. A missing program and a missing folder give
        // different codes.
        DWORD error;
    } const cases[] = {
        {"core_helper.exe", helper, 0},
        {"core_helper", helper, 0},
        {"CORE_HELPER.EXE", helper, 0},
        {"\"core_helper.exe\"", helper, 0},
        {"systool.exe", root.driveC() + "/Windows/System32/systool", 0},
        {"localtool.exe", "", ERROR_FILE_NOT_FOUND},
        {"nothing.exe", "", ERROR_FILE_NOT_FOUND},
        {"C:\\Tools Dir\\My Tool.exe", root.driveC() + "/Tools Dir/my tool", 0},
        {"C:\\No Such Dir\\x.exe", "", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        DWORD error = 0;
        bool ok = FindProgram(c.name, path, error);
        EXPECT_EQ(ok, !c.found.empty());
        if (ok)
            EXPECT_EQ(path, c.found);
        else
            EXPECT_EQ(error, c.error);
    }

    std::string path;
    DWORD error = 0;
    // The line has no quotes, so its end of program is unclear: C:\Tools and C:\Tools Dir\my name
    // nothing, and C:\Tools Dir\my tool.exe is the first that does.
    EXPECT_TRUE(FindProgramOfCommandLine("C:\\Tools Dir\\my tool.exe /335", path, error)) << "blank-separated prefixes are tried";
    EXPECT_EQ(path, root.driveC() + "/Tools Dir/my tool");
    // The current folder is shared by the whole process; without this, later tests would run
    // inside this test's root.
    fs::current_path(oldCwd);
}

}  // namespace
