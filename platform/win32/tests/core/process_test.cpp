// Cross-process behaviour, with the helper program as the second process.
#include <windows.h>
#include <win32x/process.h>
#include <win32x/shared.h>
#include <win32test/programs.h>

#include "core/table.h"
#include "user/table.h"

#include "child.h"
#include "testroot.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Named events carry the handshake with the helper. The ready event resets itself, so one
// waitReady uses up one signal and helpers can be brought up one after another. The quit event is
// manual-reset, so one SetEvent lets go of every helper and stays set until a ResetEvent.
class TwoProcesses : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        // Both handles stay open for the whole test, so the names keep their objects and their
        // state even while no helper is running.
        ready = CreateEventA(nullptr, FALSE, FALSE, "ready");
        quit = CreateEventA(nullptr, TRUE, FALSE, "quit");
    }
    void TearDown() override
    {
        // Set before the waits below, since a helper still waiting for quit would otherwise hold
        // each wait for its full ten seconds. A helper that has already ended passes its wait at
        // once.
        SetEvent(quit);
        for (auto& pi : started) {
            WaitForSingleObject(pi.hProcess, 10000);
            // The handles that start() returned are closed here, so a test must not close them
            // itself.
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        CloseHandle(ready);
        CloseHandle(quit);
    }

    // Starts the helper with arguments; fails the test when it cannot.
    PROCESS_INFORMATION start(const std::string& args)
    {
        // A std::string rather than a literal, because CreateProcessA takes a writable command
        // line.
        std::string line = "core_helper.exe " + args;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << GetLastError();
        started.push_back(pi);
        return pi;
    }
    void waitReady() { ASSERT_EQ(WaitForSingleObject(ready, 20000), (DWORD)WAIT_OBJECT_0) << "the helper did not come up"; }
    // Gives the whole text of a file in the machine root. A file that is not there reads as no
    // text, so a comparison with the expected line fails with a readable message instead of an
    // exception.
    std::string rootFile(const std::string& name)
    {
        std::ifstream in(root.path() + "/" + name);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text;
    }

    HANDLE ready = nullptr;
    HANDLE quit = nullptr;
    // In order of starting; besides TearDown, the shared-section test walks it to wait for all
    // helpers so far.
    std::vector<PROCESS_INFORMATION> started;
};

TEST_F(TwoProcesses, AMutexHeldByAnotherProcessTimesOutThenIsAbandonedWhenItIsKilled)
{
    // waitReady returns once the helper has signalled, and only then is the mutex opened by name,
    // so OpenMutexA cannot come before the helper's own work.
    PROCESS_INFORMATION a = start("hold-mutex kvtx32_vpif");
    waitReady();
    HANDLE m = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "kvtx32_vpif");
    ASSERT_TRUE(m);
    EXPECT_EQ(WaitForSingleObject(m, 100), (DWORD)WAIT_TIMEOUT);
    // Opening a mutex gives no ownership and the wait before this timed out, so this thread has
    // nothing to release.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);

    // SIGKILL leaves the helper no chance to release the mutex or run any code of its own, so the
    // end of ownership has to be found out from outside. The process id doubles as the Linux pid.
    ASSERT_EQ(::kill(static_cast<pid_t>(a.dwProcessId), SIGKILL), 0);
    // An abandoned result still hands the mutex over, which is why the ReleaseMutex that follows
    // succeeds.
    EXPECT_EQ(WaitForSingleObject(m, 10000), (DWORD)WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(a.hProcess, 10000), (DWORD)WAIT_OBJECT_0) << "a killed process is signalled";
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(a.hProcess, &code));
    EXPECT_NE(code, (DWORD)STILL_ACTIVE);
    CloseHandle(m);
}

// The helpers are started as a shell would, not through the layer: nothing here reaps them or
// is told of their end, so only the waits' own checks can notice that they died.
TEST_F(TwoProcesses, WhatAnUnrelatedProcessHeldIsHandedOnWhenItIsKilled)
{
    win32test::ChildProgram a("core_helper", {"hold-mutex", "kvtx32_dllmain"});
    // Taken before the second start, so that each ready signal belongs to one known helper.
    waitReady();
    win32test::ChildProgram b("core_helper", {"section", "kvtx32.dll", "outside"});
    waitReady();
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "kvtx32_dllmain");
    ASSERT_TRUE(m);
    // Shows that the helper really holds the mutex; without it, the abandoned result later could
    // not be told from a mutex that was never held for long.
    EXPECT_EQ(WaitForSingleObject(m, 100), (DWORD)WAIT_TIMEOUT);
    a.kill();
    b.kill();
    // Has to come before a.wait() and b.wait() below: the mutex must be handed on without this
    // test having collected the dead helpers first.
    EXPECT_EQ(WaitForSingleObject(m, 10000), (DWORD)WAIT_ABANDONED);
    ReleaseMutex(m);
    CloseHandle(m);
    a.wait();
    b.wait();

    // Uses the same section name as the killed helper b. Had b's section lived on, the new helper
    // would report that it attached instead of created.
    start("section kvtx32.dll after");
    waitReady();
    EXPECT_EQ(rootFile("section-after.txt"), "created initial\n") << "the killed holder's section is gone";
}

TEST_F(TwoProcesses, AnEventSetInOneProcessWakesAWaiterInTheOther)
{
    // Made before the helper starts, and auto-reset: a SetEvent that comes before the wait below
    // stays until that wait takes it, so the order of the two does not matter. The name has a
    // blank and is therefore quoted in the command line.
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, "wake up");
    start("set-event \"wake up\"");
    EXPECT_EQ(WaitForSingleObject(e, 20000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(e);
}

TEST_F(TwoProcesses, ASharedSectionIsOneMemoryAndFreshOnceItsHoldersEnded)
{
    start("section kvtx32.dll first");
    waitReady();
    // The first helper has not been told to quit, so its section is still held. The name differs
    // only in case and must lead to the same section.
    start("section KVTX32.DLL second");
    waitReady();
    EXPECT_EQ(rootFile("section-first.txt"), "created initial\n");
    EXPECT_EQ(rootFile("section-second.txt"), "attached first\n") << "the second process sees what the first wrote";

    // Both end normally: the next process makes the section anew from the image.
    SetEvent(quit);
    // Both holders must be gone before the third start, otherwise it could still attach to their
    // section and the check for a fresh one would depend on timing.
    for (auto& pi : started)
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
    // The event is manual-reset and still set from above, so the third and fourth helpers would
    // find it set as soon as they looked.
    ResetEvent(quit);
    PROCESS_INFORMATION third = start("section kvtx32.dll third");
    waitReady();
    EXPECT_EQ(rootFile("section-third.txt"), "created initial\n");

    // Killed without detaching: the section of a dead holder is not handed on either.
    ::kill(static_cast<pid_t>(third.dwProcessId), SIGKILL);
    // A kill only sends the signal; waiting for the process makes sure that the holder is dead
    // before the fourth helper asks for the section.
    EXPECT_EQ(WaitForSingleObject(third.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
    start("section kvtx32.dll fourth");
    waitReady();
    EXPECT_EQ(rootFile("section-fourth.txt"), "created initial\n");
}

TEST_F(TwoProcesses, ASectionAttachedHereIsSharedWithTheChild)
{
    bool created = false;
    char image[64] = "initial";
    // The first attach creates the section and fills it from image. The flag created tells which
    // of the two happened, and the calls below reuse it to see it turn false.
    char* mine = static_cast<char*>(win32::detail::AttachSharedSection("kvtx32", image, sizeof image, &created));
    ASSERT_TRUE(mine);
    EXPECT_TRUE(created);
    // A further attach in the same process, with the name in another case, must return the very
    // same address and not a second view.
    EXPECT_EQ(win32::detail::AttachSharedSection("Kvtx32", image, sizeof image, &created), mine);
    EXPECT_FALSE(created);
    // Asks for 65 bytes where the section was made with 64: the size of a later attach does not
    // lead to another section.
    EXPECT_EQ(win32::detail::AttachSharedSection("kvtx32", image, sizeof image + 1, &created), mine)
        << "attached already: the same section";
    // Replaces "initial" in the shared memory before the child starts. The child then reports
    // "parent" as what it found and leaves its own label, which is read through the same pointer
    // afterwards.
    std::strcpy(mine, "parent");
    start("section kvtx32 child");
    waitReady();
    EXPECT_EQ(rootFile("section-child.txt"), "attached parent\n");
    EXPECT_STREQ(mine, "child");
    // One detach for each of the three attaches above, the repeated ones included.
    for (int i = 0; i < 3; ++i)
        win32::detail::DetachSharedSection("kvtx32", mine);
}

TEST_F(TwoProcesses, ANamedMappingWrittenByTheChildIsReadHere)
{
    // INVALID_HANDLE_VALUE asks for memory without a file behind it. The size is 131072 bytes, two
    // blocks of 64 KB, and the open handle keeps the mapping and its contents after the child has
    // ended.
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2 * 65536, "common buffer");
    ASSERT_TRUE(m);
    PROCESS_INFORMATION pi = start("write-mapping \"common buffer\" \"from the child\"");
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), (DWORD)WAIT_OBJECT_0);
    // Starts at 1, so that a GetExitCodeProcess that fails and writes nothing cannot pass for the
    // child's success.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    ASSERT_EQ(code, 0u);
    // A length of 0 maps the whole object. The child's text is expected at byte 65536, the start
    // of the second block, so the view has to reach past the first one.
    char* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    EXPECT_STREQ(view + 65536, "from the child");
    UnmapViewOfFile(view);
    CloseHandle(m);
}

TEST_F(TwoProcesses, TheChildGetsItsCommandLineExactlyThroughAQuotedPathWithBlanks)
{
    fs::create_directories(root.driveC() + "/Program Files/Tavik Tools");
    // The link has no .exe in its name while the command line asks for "core helper.exe", so the
    // start also covers that step from the Windows name to the Linux file.
    fs::create_symlink(win32test::TestProgramFolder() + "/core_helper", root.driveC() + "/Program Files/Tavik Tools/core helper");
    // After the C++ escapes, the child gets two blanks behind cmdline, two backslashes in
    // back\\slash, and an escaped quote inside the quoted argument.
    std::string line = "\"C:\\Program Files\\Tavik Tools\\core helper.exe\" cmdline  \"two  blanks\" back\\\\slash \"quote\\\"d\" last";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, "C:\\", &si, &pi)) << GetLastError();
    EXPECT_NE(pi.dwProcessId, 0u);
    // The first thread of a Linux process has the process's own id; the OpenThread test below
    // relies on dwThreadId in the same way.
    EXPECT_EQ(pi.dwThreadId, pi.dwProcessId);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), (DWORD)WAIT_OBJECT_0);
    // No time is allowed: once the process is signalled, its first thread must be signalled too.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), (DWORD)WAIT_OBJECT_0);
    // The first line is the command line untouched, double blanks and quotes included. The others
    // are the split arguments: outer quotes go, the two backslashes stay because no quote follows
    // them, and a backslash before a quote yields the quote alone.
    EXPECT_EQ(rootFile("cmdline.txt"), line + "\ntwo  blanks\nback\\\\slash\nquote\"d\nlast\n");
    // This process was not started through start(), so TearDown does not know its handles.
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(TwoProcesses, ExitCodesAndExitHooksFollowHowTheProcessEnded)
{
    struct Case {
        const char* args;
        DWORD code;
        // Whether the helper is expected to leave exit-hook.txt behind, the trace of an exit hook
        // that ran.
        bool hook;
    } const cases[] = {
        {"exit 0x12345678", 0x12345678, true},  // the full 32-bit code of ExitProcess
        {"return 7", 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A file left by the case before would make this one pass without any hook having run.
        fs::remove(root.path() + "/exit-hook.txt");
        PROCESS_INFORMATION pi = start(c.args);
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), (DWORD)WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(fs::exists(root.path() + "/exit-hook.txt"), c.hook);
    }

    fs::remove(root.path() + "/exit-hook.txt");
    // This helper stays up until told otherwise, which gives the test a living process for the
    // STILL_ACTIVE check and the terminate that follows.
    PROCESS_INFORMATION pi = start("wait");
    waitReady();
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), (DWORD)WAIT_TIMEOUT);
    // The code given here must come back from GetExitCodeProcess, which shows that it is the
    // terminator's choice and not one of the helper's.
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 42));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(fs::exists(root.path() + "/exit-hook.txt")) << "a terminated process runs no hooks";
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1)) << "already ended";
}

// Returns the start time as one number of 100-nanosecond units. Use it only on a process that
// still runs, since it also expects the exit time to be zero.
uint64_t Creation(HANDLE process)
{
    FILETIME creation{}, exit{}, kernel{}, user{};
    EXPECT_TRUE(GetProcessTimes(process, &creation, &exit, &kernel, &user)) << GetLastError();
    EXPECT_EQ(exit.dwLowDateTime | exit.dwHighDateTime, 0u) << "no exit time while it runs";
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return (uint64_t(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

// Same unit and same starting point as Creation, so the two can be compared directly.
uint64_t Now()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// OpenProcess gives a handle of a running process by its id that tells its end and its start
// time as the creator's handle does; ids of no process give none.
TEST_F(TwoProcesses, OpenProcessFollowsARunningProcessByItsId)
{
    // Read before the start, to serve as the lower bound for the child's start time.
    const uint64_t before = Now();
    PROCESS_INFORMATION pi = start("wait");
    waitReady();
    HANDLE opened = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pi.dwProcessId);
    ASSERT_NE(opened, nullptr) << GetLastError();
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    const uint64_t created = Creation(opened);
    EXPECT_EQ(created, Creation(pi.hProcess)) << "both handles name one process";
    // Start times are kept to the clock tick, the boot time to the second.
    EXPECT_GE(created + 20000000ull, before);
    // The slack of 20000000 units of 100 nanoseconds is two seconds, allowed on either side
    // because of the coarse clocks.
    EXPECT_LE(created, Now() + 20000000ull);
    EXPECT_EQ(WaitForSingleObject(opened, 0), (DWORD)WAIT_TIMEOUT);

    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(Creation(self), Creation(GetCurrentProcess()));
    // The added 1 makes this "not later than": parent and child may carry the same start time when
    // both fall into one clock tick.
    EXPECT_LT(Creation(self), created + 1) << "this process started before its child";
    CloseHandle(self);

    SetEvent(quit);
    // The opened handle is waited on before the creator's, so it has to notice the end by itself.
    ASSERT_EQ(WaitForSingleObject(opened, 20000), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_NE(code, (DWORD)STILL_ACTIVE);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(opened);

    // The second id belongs to the child that has just ended. Its creator's handle is still open
    // in started, and the id is refused all the same.
    for (DWORD pid : {DWORD(0), pi.dwProcessId}) {
        // Clears the error left by the round before, so that the expected code can only come from
        // this OpenProcess.
        SetLastError(0);
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid), nullptr) << pid;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << pid;
    }
}

// OpenThread finds a running thread of the machine by its id, and none once it ended or its
// process was killed.
TEST_F(TwoProcesses, OpenThreadFindsRunningThreadsOnly)
{
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    // The lambda captures nothing, as it must to become a plain thread function; the event it
    // waits on comes in as the thread's parameter.
    HANDLE local = CreateThread(
        nullptr, 0, [](LPVOID e) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE); }, stop, 0, &id);
    ASSERT_NE(local, nullptr);
    HANDLE opened = OpenThread(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(opened, nullptr) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(opened, 0), (DWORD)WAIT_TIMEOUT);
    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(opened, 20000), (DWORD)WAIT_OBJECT_0) << "the wait sees the thread end";
    // All handles to the thread are closed before the next lookup, because the ended thread's
    // object lasts as long as one of them is open.
    CloseHandle(opened);
    CloseHandle(local);
    CloseHandle(stop);
    SetLastError(0);
    EXPECT_EQ(OpenThread(SYNCHRONIZE, FALSE, id), nullptr) << "its object went with its last handle";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    PROCESS_INFORMATION pi = start("wait");
    waitReady();
    // Works on the first thread of another process, found by the id that CreateProcessA reported.
    opened = OpenThread(SYNCHRONIZE, FALSE, pi.dwThreadId);
    ASSERT_NE(opened, nullptr) << "the other process's thread";
    CloseHandle(opened);
    ASSERT_EQ(::kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL), 0);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), (DWORD)WAIT_OBJECT_0);
    // The thread handle from start() is still open here, unlike in the first half, so it is the
    // end of the process that makes the lookup fail.
    EXPECT_EQ(OpenThread(SYNCHRONIZE, FALSE, pi.dwThreadId), nullptr) << "a killed process's thread runs no more";
}

TEST_F(TwoProcesses, WinExecStartsByNameAndReportsAMissingProgram)
{
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, "winexec");
    // WinExec returns a value above 31 for success and an error code otherwise, which is why the
    // missing program below gives ERROR_FILE_NOT_FOUND as the return value itself.
    EXPECT_GT(WinExec("core_helper.exe set-event winexec", 1), 31u);
    EXPECT_EQ(WaitForSingleObject(e, 20000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WinExec("zunvideo_missing.exe /335", 1), (UINT)ERROR_FILE_NOT_FOUND);
    STARTUPINFOA si{};
    PROCESS_INFORMATION pi{};
    // An array, since CreateProcessA takes a writable line. The same missing name goes through
    // both functions: this one returns false and reports through GetLastError.
    char line[] = "zunvideo_missing.exe /335";
    EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    CloseHandle(e);
}

// A partner program another process starts by name runs the test's stand-in; the starts of every
// process of the machine are on record, failed ones too, and a withdrawn redirection ends it.
TEST_F(TwoProcesses, ARedirectedProgramRunsItsStandInAndEveryStartIsOnRecord)
{
    std::string helper = win32test::TestProgramFolder() + "/core_helper";
    // Registered in mixed case and with .exe, then asked for in lower case by the helper. The
    // redirections below leave .exe out, so names must match without regard to either.
    ASSERT_TRUE(win32test::RedirectProgram("ZunVideo_Missing.exe", helper));
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, "partner");
    PROCESS_INFORMATION pi = start("winexec zunvideo_missing.exe set-event partner");
    EXPECT_EQ(WaitForSingleObject(e, 20000), (DWORD)WAIT_OBJECT_0) << "the stand-in ran in place of the partner";
    // The starter must have ended before the next starts are made, which keeps the order of the
    // records fixed.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), (DWORD)WAIT_OBJECT_0);

    ASSERT_TRUE(win32test::RedirectProgram("zunaudio_missing", root.path() + "/no-such-program"));
    EXPECT_EQ(WinExec("\"C:\\Program Files\\zunaudio_missing.exe\" /335 7", SW_SHOW), (UINT)ERROR_FILE_NOT_FOUND)
        << "a stand-in that cannot run fails the start";
    ASSERT_TRUE(win32test::RedirectProgram("zunvideo_missing", ""));
    EXPECT_EQ(WinExec("zunvideo_missing.exe /335 1200", SW_SHOW), (UINT)ERROR_FILE_NOT_FOUND) << "withdrawn";

    std::vector<win32test::ProgramStart> starts = win32test::StartedPrograms();
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0].program, "core_helper.exe");
    EXPECT_EQ(starts[1].program, "zunvideo_missing.exe");
    EXPECT_EQ(starts[1].commandLine, "zunvideo_missing.exe set-event partner");
    EXPECT_EQ(starts[1].linuxPath, helper);
    EXPECT_TRUE(starts[1].started);
    // The recorded name keeps its folder and loses its quotes, while commandLine holds the line as
    // it was given.
    EXPECT_EQ(starts[2].program, "C:\\Program Files\\zunaudio_missing.exe");
    EXPECT_FALSE(starts[2].started);
    EXPECT_EQ(starts[3].commandLine, "zunvideo_missing.exe /335 1200");
    EXPECT_FALSE(starts[3].started);
    EXPECT_TRUE(starts[3].linuxPath.empty());
    win32test::ClearStartedPrograms();
    EXPECT_TRUE(win32test::StartedPrograms().empty());
    CloseHandle(e);
}

}  // namespace

// A program that makes objects without end runs out of its own share of the machine's table,
// with the Windows error and a line in the log; the board library still loads in every other
// program of the machine.
TEST_F(TwoProcesses, AProcessThatHoardsObjectsStopsAtItsShareAndOthersStillLoadTheBoardLibrary)
{
    start("hoard");
    waitReady();
    unsigned count = 0;
    DWORD error = 0;
    // The helper's file holds the number of objects made and the error that stopped it. With no
    // file, count stays 0 and the lower bound below fails.
    std::istringstream(rootFile("hoard.txt")) >> count >> error;
    EXPECT_EQ(error, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    // The exact number depends on what else the helper holds, so it is only fenced in: more than
    // 900 and no more than the share of 1024.
    EXPECT_GT(count, 900u);
    EXPECT_LE(count, 1024u);  // what else it holds counts too
    EXPECT_NE(rootFile("debug.log").find("its whole share of 1024; a new event is refused"), std::string::npos)
        << rootFile("debug.log");

    // Loaded for good, as a program keeps it: what the library holds stays reachable.
    EXPECT_NE(LoadLibraryA("kvtx32.dll"), nullptr) << GetLastError();
    HANDLE mine = CreateEventA(nullptr, TRUE, FALSE, "StillRoomHere");
    EXPECT_NE(mine, nullptr);
    CloseHandle(mine);
}

// However many processes hold their whole share of objects, another still finds room: the table
// has room for every process it keeps records of.
TEST_F(TwoProcesses, ProcessesAtTheirWholeShareCannotFillTheMachinesTable)
{
    constexpr int kHoarders = 9;  // more than the table once had room for at 1024 each
    for (int i = 0; i < kHoarders; ++i) {
        // Each helper writes a result file of its own and is waited for before the next starts.
        // The quit event is not set before TearDown, so no helper is told to leave while the
        // others fill up.
        start("hoard hoard-" + std::to_string(i) + ".txt");
        waitReady();
    }
    for (int i = 0; i < kHoarders; ++i) {
        unsigned count = 0;
        DWORD error = 0;
        std::istringstream(rootFile("hoard-" + std::to_string(i) + ".txt")) >> count >> error;
        EXPECT_GT(count, 900u) << "hoarder " << i << " stopped before its share";
        EXPECT_EQ(error, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    }
    // This message is about the machine's whole table, unlike the one about a single process's
    // share, and must not appear with nine shares of 1024, or 9216 objects, claimed.
    EXPECT_EQ(rootFile("debug.log").find("objects of the machine are in use"), std::string::npos) << rootFile("debug.log");
    EXPECT_NE(LoadLibraryA("kvtx32.dll"), nullptr) << GetLastError();
    HANDLE mine = CreateEventA(nullptr, TRUE, FALSE, "StillRoomHere");
    EXPECT_NE(mine, nullptr);
    CloseHandle(mine);
}

// A damaged header of a machine table (the object table's extent and free list, the window
// table's bounds) is mended by the next process that attaches, which then works as usual;
// so does this process, which had the tables before the damage.
TEST_F(TwoProcesses, AProcessAttachingToDamagedTableHeadersMendsThemAndRuns)
{
    // Besides being the probe's signal, this makes sure that the object table exists before its
    // header is overwritten. Manual reset keeps the signal until it is checked after the run.
    HANDLE probed = CreateEventA(nullptr, TRUE, FALSE, "probed");
    ASSERT_NE(probed, nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "no window has this title"), nullptr);  // the window table is made
    // Overwrites single 32-bit words at given byte offsets in the table's file and leaves the rest
    // as it is. The lambda returns nothing because the ASSERT macros inside need that.
    auto damage = [](const std::string& path, const std::vector<std::pair<size_t, uint32_t>>& words) {
        int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0) << path;
        for (auto [offset, value] : words)
            ASSERT_EQ(::pwrite(fd, &value, sizeof value, static_cast<off_t>(offset)), (ssize_t)sizeof value);
        ::close(fd);
    };
    using ObjectHeader = win32::core::TableHeader;
    using WindowHeader = win32::user::TableHeader;
    damage(root.path() + "/.objects/table",
           {{offsetof(ObjectHeader, highWater), 0xFFFFFF00u}, {offsetof(ObjectHeader, freeHead), 0x7FFFFFF0u}});
    damage(root.path() + "/windows.table", {{offsetof(WindowHeader, highWater), 0xFFFFFF00u},
                                            {offsetof(WindowHeader, windowSlots), 7u},
                                            {offsetof(WindowHeader, nextFree), 0x80000000u}});

    // Gives the exit code and output of a finished run, so the event below can be checked without
    // waiting.
    win32test::ProgramRun run = win32test::RunTestProgram("core_helper probe-tables probed");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(WaitForSingleObject(probed, 0), (DWORD)WAIT_OBJECT_0);
    std::string log = rootFile("debug.log");
    EXPECT_NE(log.find("object table: the table's header did not match its slots"), std::string::npos) << log;
    EXPECT_NE(log.find("window table: the header of"), std::string::npos) << log;

    // The handles are kept, because each named event would vanish with its last handle before the
    // second loop could open it again.
    std::vector<HANDLE> made;
    for (int i = 0; i < 50; ++i) {
        made.push_back(CreateEventA(nullptr, TRUE, FALSE, ("after-" + std::to_string(i)).c_str()));
        ASSERT_NE(made.back(), nullptr) << i;
    }
    // Opening each event by name shows that the new entries can be found again and not merely that
    // creating them returned a handle.
    for (int i = 0; i < 50; ++i) {
        HANDLE again = OpenEventA(SYNCHRONIZE, FALSE, ("after-" + std::to_string(i)).c_str());
        EXPECT_NE(again, nullptr) << i;
        CloseHandle(again);
    }
    for (HANDLE h : made)
        CloseHandle(h);
    EXPECT_EQ(FindWindowA(nullptr, "no window has this title"), nullptr);
    CloseHandle(probed);
}

// More programs than the table once had records for run on one machine at the same time.
TEST_F(TwoProcesses, EightyProgramsRunOnOneMachineAtOnce)
{
    constexpr int kPrograms = 80;
    // The maximum equals the number of programs, so every arrival can be counted even if all of
    // them come before the first wait.
    HANDLE arrived = CreateSemaphoreA(nullptr, 0, kPrograms, "arrived");
    ASSERT_NE(arrived, nullptr);
    for (int i = 0; i < kPrograms; ++i)
        start("arrive");
    // Each wait takes one arrival, so i in the message is the number counted so far. All programs
    // are started before the first wait, and quit is set only in TearDown.
    for (int i = 0; i < kPrograms; ++i)
        ASSERT_EQ(WaitForSingleObject(arrived, 20000), (DWORD)WAIT_OBJECT_0) << "only " << i << " programs came up";
    CloseHandle(arrived);
}
