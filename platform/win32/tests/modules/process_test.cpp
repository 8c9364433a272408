// Programs that link libraries at build time, run as child processes: the order of the entry
// points around the program, and the end of a program whose library refuses its attach.
#include <windows.h>
#include <win32x/modules.h>
#include <win32x/paths.h>

#include "testroot.h"

#include <cstdio>
#include <fstream>

namespace {

using Lines = std::vector<std::string>;

struct ChildRun {
    DWORD exitCode = 0;
    Lines journal;
};

class LinkedProgram : public win32test::MachineRootTest {
protected:
    void TearDown() override { ::unsetenv("TAVIK_MODTEST_FAIL"); }

    // Runs "modtest_prog.exe <arguments>" through CreateProcess and reads its journal.
    ChildRun Start(const std::string& arguments)
    {
        std::string journal = root.path() + "/journal.txt";
        std::remove(journal.c_str());
        ::setenv("TAVIK_MODTEST_JOURNAL", journal.c_str(), 1);
        std::string commandLine = "modtest_prog.exe " + arguments;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ChildRun run;
        BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        ::unsetenv("TAVIK_MODTEST_JOURNAL");
        EXPECT_TRUE(started) << GetLastError();
        if (!started)
            return run;
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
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
        std::string arguments;
        DWORD exitCode;
        Lines afterStart;
    } cases[] = {
        {"exit=3", 3, {"WinMain [exit=3] " + self, statics, "ModTest detach", "ModDep detach"}},
        // WinMain gets the command line given to CreateProcess, after the name and its blanks.
        {"  /335  \"a  b\"  exit=2", 2, {"WinMain [/335  \"a  b\"  exit=2] " + self, statics, "ModTest detach", "ModDep detach"}},
        // A library loaded and never freed hears its detach first, while its statics stand.
        {"load=ModPeer.dll exit=0",
         0,
         {"WinMain [load=ModPeer.dll exit=0] " + self, "ModPeer attach", "ModPeer detach", "ModPeer statics end",
          statics, "ModTest detach", "ModDep detach"}},
        // ExitProcess ends without the program's statics, but every library hears its detach.
        {"load=ModPeer.dll exitprocess=4",
         4,
         {"WinMain [load=ModPeer.dll exitprocess=4] " + self, "ModPeer attach", "ModPeer detach", "ModTest detach",
          "ModDep detach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ChildRun run = Start(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        Lines expected = start;
        expected.insert(expected.end(), c.afterStart.begin(), c.afterStart.end());
        EXPECT_EQ(run.journal, expected);
    }
}

TEST_F(LinkedProgram, RefusedAttachEndsItAtStartWithAMessageNamingTheLibrary)
{
    ::setenv("TAVIK_MODTEST_FAIL", "ModTest", 1);
    ChildRun run = Start("exit=0");
    EXPECT_EQ(run.exitCode, DWORD(win32::detail::kExitLibraryInitFailed));
    // Headless, the message box is logged under the machine root.
    std::ifstream log(root.path() + "/messagebox.log");
    std::string box((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(box.find("ModTest_Prog.exe\tThe library ModTest.dll failed to initialise."), std::string::npos) << box;
    EXPECT_NE(box.find("\t0x00000010"), std::string::npos) << box;  // MB_OK | MB_ICONSTOP
    // The library that did initialise hears the process end; the program never ran.
    EXPECT_EQ(run.journal, (Lines{"ModDep attach", "ModTest attach", "ModTest detach", "ModDep detach"}));
}

}  // namespace
