// Programs that link libraries at build time, run as child processes: the order of the entry
// points around the program, and the end of a program whose library refuses its attach.
#include "journal.h"

#include <windows.h>
#include <win32x/modules.h>
#include <win32x/paths.h>

#include "testroot.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Lines = std::vector<std::string>;

struct ChildRun {
    int exitCode = -1;
    std::string stderrText;
    Lines journal;
};

class LinkedProgram : public win32test::MachineRootTest {
protected:
    void TearDown() override { ::unsetenv("TAVIK_MODTEST_FAIL"); }

    ChildRun Start(const std::vector<std::string>& args)
    {
        std::string journal = root.path() + "/journal.txt";
        std::string errors = root.path() + "/stderr.txt";
        std::remove(journal.c_str());
        ::setenv("TAVIK_MODTEST_JOURNAL", journal.c_str(), 1);
        std::string program = win32test::TestProgramFolder() + "/modtest_prog";
        std::vector<char*> argv{program.data()};
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ChildRun run;
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::unsetenv("TAVIK_MODTEST_JOURNAL");
        if (rc != 0)
            return run;
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(errors);
        run.stderrText.assign(std::istreambuf_iterator<char>(err), {});
        std::ifstream in(journal);
        for (std::string line; std::getline(in, line);)
            run.journal.push_back(line);
        return run;
    }
};

TEST_F(LinkedProgram, LibrariesAttachBeforeTheProgramAndDetachAfterIt)
{
    std::string self = win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\ModTest_Prog.exe";
    const Lines start{"ModDep attach", "ModTest attach", "program statics, libraries ready"};
    const std::string statics = "program statics end, libraries ready";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        Lines afterStart;
    } cases[] = {
        {{"exit=3"}, 3, {"WinMain [exit=3] " + self, statics, "ModTest detach", "ModDep detach"}},
        // A library loaded and never freed hears its detach first, while its statics stand.
        {{"load=ModPeer.dll", "exit=0"},
         0,
         {"WinMain [load=ModPeer.dll exit=0] " + self, "ModPeer attach", "ModPeer detach", "ModPeer statics end",
          statics, "ModTest detach", "ModDep detach"}},
        // ExitProcess ends without the program's statics, but every library hears its detach.
        {{"load=ModPeer.dll", "exitprocess=4"},
         4,
         {"WinMain [load=ModPeer.dll exitprocess=4] " + self, "ModPeer attach", "ModPeer detach", "ModTest detach",
          "ModDep detach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ChildRun run = Start(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        Lines expected = start;
        expected.insert(expected.end(), c.afterStart.begin(), c.afterStart.end());
        EXPECT_EQ(run.journal, expected);
    }
}

TEST_F(LinkedProgram, WinMainGetsTheCommandLineGivenToCreateProcessAfterTheProgramName)
{
    std::string journal = root.path() + "/journal.txt";
    ::setenv("TAVIK_MODTEST_JOURNAL", journal.c_str(), 1);
    std::string commandLine = "modtest_prog.exe   /335  \"a  b\" exit=2";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ::unsetenv("TAVIK_MODTEST_JOURNAL");
    EXPECT_EQ(code, 2u);
    std::ifstream in(journal);
    std::string line;
    bool found = false;
    while (std::getline(in, line))
        found = found || line.rfind("WinMain [/335  \"a  b\" exit=2] ", 0) == 0;
    EXPECT_TRUE(found);
}

TEST_F(LinkedProgram, RefusedAttachEndsItAtStartWithAMessageNamingTheLibrary)
{
    ::setenv("TAVIK_MODTEST_FAIL", "ModTest", 1);
    ChildRun run = Start({"exit=0"});
    EXPECT_EQ(run.exitCode, win32::detail::kExitLibraryInitFailed);
    EXPECT_NE(run.stderrText.find("ModTest.dll"), std::string::npos) << run.stderrText;
    // The library that did initialise hears the process end; the program never ran.
    EXPECT_EQ(run.journal, (Lines{"ModDep attach", "ModTest attach", "ModTest detach", "ModDep detach"}));
}

}  // namespace
