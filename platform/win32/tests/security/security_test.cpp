// Privileges, restart requests, the system's texts in the user's language, links seen as reparse
// points, and keys that tests make fail.
#include <windows.h>
#include <win32test/machine.h>
#include <win32test/registry.h>
#include <win32test/shutdown.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "testroot.h"

namespace {

// An enabled privilege outlives the token handle it was enabled through: the helper closes its
// handle and the later ExitWindowsEx still succeeds. A forced exit error is set outside the test
// object as well. The reset on both sides of each test keeps such state from reaching the next
// one.
class Shutdown : public win32test::MachineRootTest {
protected:
    // GoogleTest calls SetUp after the base class has built its root and TearDown before that root
    // is destroyed, so both resets run with this test's machine root in place.
    void SetUp() override { win32test::ResetShutdownState(); }
    void TearDown() override { win32test::ResetShutdownState(); }

    // The sequence a program runs to restart the machine: token, privilege, request.
    static BOOL EnableShutdownPrivilege(DWORD& adjustError)
    {
        HANDLE token = nullptr;
        // On this path adjustError keeps the caller's value, so callers assert the result before
        // they look at it.
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return FALSE;
        TOKEN_PRIVILEGES tp{};
        tp.PrivilegeCount = 1;
        EXPECT_TRUE(LookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid));
        tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // TRUE here does not mean that the privilege was granted. A privilege that could not be
        // assigned shows only in the last error, ERROR_NOT_ALL_ASSIGNED, which is why the helper
        // returns both values.
        BOOL ok = AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
        // Read before CloseHandle, which may set a last error of its own.
        adjustError = GetLastError();
        CloseHandle(token);
        return ok;
    }
};

TEST_F(Shutdown, RestartOnNtNeedsTheEnabledPrivilegeAndIsRecordedNeverCarriedOut)
{
    // Nothing has enabled the privilege yet, so the request is refused, and the refusal must not
    // leave a line in the log.
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_EQ(win32test::ShutdownLog(), "");

    // Starts at a value other than ERROR_SUCCESS, so the check below passes only if the helper
    // really stored the result.
    DWORD adjustError = 1;
    ASSERT_TRUE(EnableShutdownPrivilege(adjustError));
    EXPECT_EQ(adjustError, DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
    std::string log = win32test::ShutdownLog();
    // EWX_REBOOT is 2, hence flags=0x2.
    EXPECT_NE(log.find("ExitWindowsEx reboot flags=0x2"), std::string::npos) << log;
    // One line for two requests: the refused one above is not counted.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    struct stat st;
    ASSERT_EQ(::stat((root.path() + "/shutdown.log").c_str(), &st), 0);
    // The mask drops the file type bits; what is left must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Shutdown, ADeniedPrivilegeIsReportedAsNotAllAssignedAndTheRestartFails)
{
    root.appendMachineIni("[System]\nShutdownPrivilege=0\n");
    // Starts at 0, the success value, so ERROR_NOT_ALL_ASSIGNED can only come from the adjustment.
    DWORD adjustError = 0;
    ASSERT_TRUE(EnableShutdownPrivilege(adjustError));  // the call itself works, as on Windows
    EXPECT_EQ(adjustError, DWORD(ERROR_NOT_ALL_ASSIGNED));
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_EQ(win32test::ShutdownLog(), "");
}

TEST_F(Shutdown, AnInjectedFailureGivesItsErrorFromMachineIniOrTheHook)
{
    DWORD adjustError = 0;
    ASSERT_TRUE(EnableShutdownPrivilege(adjustError));
    // The privilege is enabled first, so a missing privilege cannot be what makes the request
    // fail. The ini changes after the layer has already been used and without a new
    // SetMachineRoot, so the setting has to be noticed by the next call. 1115 is the number of
    // ERROR_SHUTDOWN_IN_PROGRESS.
    root.appendMachineIni("[System]\nExitWindowsError=1115\n");
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHUTDOWN_IN_PROGRESS));
    // The ini still holds 1115 here, so this also shows that the hook wins over the file.
    win32test::SetExitWindowsError(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Zero forces success rather than handing the choice back to the ini, which would still give
    // 1115.
    win32test::SetExitWindowsError(0);
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
    // "ExitWindowsEx " is 14 characters long, so finding the word at 14 means the log begins with
    // the successful request and the two failed ones wrote nothing before it.
    EXPECT_EQ(win32test::ShutdownLog().find("reboot"), 14u);
}

TEST_F(Shutdown, On9xThereAreNoTokensAndARestartNeedsNoPrivilege)
{
    root.appendMachineIni("[System]\nPlatform=9x\n");
    HANDLE token = nullptr;
    // The access asked for is one that the NT tests are granted, so only the platform setting can
    // explain the failure.
    EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
    // No privilege was enabled in this test, and on NT the same call would end in
    // ERROR_PRIVILEGE_NOT_HELD.
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_NE(win32test::ShutdownLog().find("reboot"), std::string::npos);
}

TEST_F(Shutdown, TokensRefuseWhatTheirAccessDoesNotAllowAndUnknownPrivileges)
{
    HANDLE token = nullptr;
    // Opened for queries only. Changing privileges needs TOKEN_ADJUST_PRIVILEGES, so the request
    // below is well formed and fails on the handle's access alone.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    ASSERT_TRUE(LookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid));
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(token);
    LUID luid{};
    EXPECT_FALSE(LookupPrivilegeValue(nullptr, "SeNoSuchPrivilege", &luid));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SUCH_PRIVILEGE));
    // The privilege block is still the valid one from above; the made-up handle value is the only
    // thing wrong with this call.
    EXPECT_FALSE(AdjustTokenPrivileges(reinterpret_cast<HANDLE>(0x1234), FALSE, &tp, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

class SystemTexts : public win32test::MachineRootTest {};

TEST_F(SystemTexts, FollowTheUsersLanguageOrTheOneAskedFor)
{
    struct Case {
        const char* language;  // machine.ini Language
        // Language id passed to FormatMessage. An id is the sublanguage shifted left by 10 bits
        // plus the primary language: LANG_NEUTRAL with SUBLANG_DEFAULT is 0x400 and, like 0,
        // follows the user's language, while LANG_JAPANESE with SUBLANG_DEFAULT is 0x411, the 1041
        // of the ini, and overrides it.
        DWORD asked;
        DWORD error;
        const char* text;
    } cases[] = {
        {"1041", 0, ERROR_ACCESS_DENIED, "アクセスが拒否されました。\r\n"},
        {"1041", MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), ERROR_PRIVILEGE_NOT_HELD,
         "クライアントは要求された特権を保有していません。\r\n"},
        {"1033", 0, ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {"1033", MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), ERROR_DISK_FULL,
         "ディスクに十分な空き領域がありません。\r\n"},
        // An error without a Japanese text keeps the English one.
        {"1041", 0, ERROR_BAD_NETPATH, "The network path was not found.\r\n"},
    };
    for (const Case& c : cases) {
        // Opening without append empties the file, so each case has exactly one Language line. The
        // root is then set again before the text is asked for.
        std::ofstream(root.path() + "/machine.ini") << "[System]\nLanguage=" << c.language << "\n";
        win32test::SetMachineRoot(root.path());
        char buf[512] = {};
        // The arguments are null, so inserts such as %1 must be left as they stand. The returned
        // length excludes the terminator; a failed call returns 0 and shows up as an empty string.
        DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.error, c.asked,
                                buf, sizeof buf, nullptr);
        EXPECT_EQ(std::string(buf, n), c.text) << c.language << " " << c.error;
    }
}

class Links : public win32test::MachineRootTest {};

TEST_F(Links, ALinkIsAReparsePointInListingsAndAttributes)
{
    std::string c = root.driveC();
    // mkdir makes a single level, so drive_c must already exist once the fixture has set the root.
    ASSERT_EQ(::mkdir((c + "/real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((c + "/real").c_str(), (c + "/linked").c_str()), 0);
    std::ofstream(c + "/plain.txt") << "x";
    ASSERT_EQ(::symlink((c + "/plain.txt").c_str(), (c + "/filelink.txt").c_str()), 0);

    struct Expect {
        const char* name;
        DWORD attributes;
    } expect[] = {
        {"real", FILE_ATTRIBUTE_DIRECTORY},
        {"linked", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
        {"plain.txt", FILE_ATTRIBUTE_ARCHIVE},
        {"filelink.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
    };
    // A link is expected to keep the directory or archive bit of its target and to add the reparse
    // bit, and both ways of asking must agree on it.
    for (const Expect& e : expect) {
        WIN32_FIND_DATAA fd{};
        // A name without wildcards finds just that entry. The data is copied into fd, so the
        // handle can be closed before fd is checked.
        HANDLE h = FindFirstFileA((std::string("C:\\") + e.name).c_str(), &fd);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << e.name;
        FindClose(h);
        EXPECT_EQ(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT),
                  e.attributes)
            << e.name;
        // A failed call returns all bits set, which would leave all three masked bits on. No row
        // expects that combination, so a failure cannot pass for a match.
        EXPECT_EQ(GetFileAttributesA((std::string("C:\\") + e.name).c_str()) &
                      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT),
                  e.attributes)
            << e.name;
    }
}

// The machine's own files are never opened through a link: a link in the place of the debug log
// or a hive (planted by whoever could write into the root) leaves its target alone.
TEST_F(Links, TheRootsOwnFilesAreNotOpenedThroughALink)
{
    // Lies beside the root, not in it, so removing the root does not remove it and the test
    // unlinks it at the end. The test's name keeps it apart from other tests' files.
    const std::string victim = root.path() + "/../" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".victim";
    // The content is a readable hive on purpose: if the link were followed, Software\Planted would
    // open and the check below would fail.
    std::ofstream(victim) << "[Software\\Planted]\n\"Value\"=dword:00000001\n";
    ASSERT_EQ(::symlink(victim.c_str(), (root.path() + "/debug.log").c_str()), 0);
    // The folder may exist already, which create_directories accepts; symlink, in contrast, fails
    // if the hive file itself is there.
    std::filesystem::create_directories(root.path() + "/registry");
    ASSERT_EQ(::symlink(victim.c_str(), (root.path() + "/registry/HKEY_CURRENT_USER.reg").c_str()), 0);
    win32test::SetMachineRoot(root.path());  // forget the hives read so far

    OutputDebugStringA("a line for the debug log");
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Planted", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Nor is the hive written over: the link's place holds what cannot be read.
    EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Mine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Comparing the whole text catches both a debug line appended through one link and a hive
    // saved through the other.
    EXPECT_EQ(text, "[Software\\Planted]\n\"Value\"=dword:00000001\n");
    ::unlink(victim.c_str());
}

// A machine root of another user, or one that other users may write into, is refused at once:
// the process says why and ends, having read and written nothing there.
TEST(ForeignRoots, AreRefusedWithTheReasonAndLeftUntouched)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;
        const char* says;
    };
    // Each row breaks one rule only: the first folder has a private mode but a foreign owner, the
    // other two belong to this user but have a mode that is too open.
    const Case cases[] = {
        {"another user's", 0700, true, "belongs to another user (uid 65534)"},
        {"open to writes", 0777, false, "may be written by other users"},
        {"open to the group's writes", 0770, false, "may be written by other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a folder to another user takes root's rights, so without them this row is skipped
        // and the others still run.
        if (c.otherOwner && ::geteuid() != 0) {
            std::cout << "not root: the other user's root is not tried\n";
            continue;
        }
        // An array rather than a literal pointer, because mkdtemp writes the final name over the X
        // characters. It creates the folder with mode 0700, and chmod then sets the exact mode,
        // untouched by the umask.
        char folder[] = "/tmp/tavik-foreign-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        ASSERT_EQ(::chmod(folder, c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(folder, 65534, 65534), 0);
        }
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        // The refusal ends the process, so it has to happen in a child; the child's standard error
        // goes into the pipe for the parent to read.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(pipeFds[1], 2);
            // Expected not to return. If it does, the debug line would leave a file in the folder
            // and the exit code would be 0, and the checks below would report both.
            win32test::SetMachineRoot(folder);
            OutputDebugStringA("should not be written");
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string said;
        char buffer[512];
        // read reports the end only when no write end is open any more, which is why the parent
        // closed its own copy first. Reading before waitpid also keeps a talkative child from
        // blocking on a full pipe.
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Code 1 by a normal exit: neither the child's own 0 nor death by a signal is accepted.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(said.find(std::string("the machine root ") + folder + " " + c.says), std::string::npos) << said;
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        std::filesystem::remove_all(folder);
    }
}

class RegistryFailures : public win32test::MachineRootTest {
protected:
    // Runs even when an ASSERT leaves the test early, so a forced failure does not reach the next
    // test.
    void TearDown() override { win32test::ClearRegistryFailures(); }
};

TEST_F(RegistryFailures, AFailingKeyCannotBeOpenedNorCreatedWhileOthersWork)
{
    const char* path = "SOFTWARE\\Sarvico\\Denied";
    // Spelled in other letter case than path, so the match has to ignore case as registry names
    // do.
    ASSERT_TRUE(win32test::FailRegistryKey(HKEY_LOCAL_MACHINE, "software\\SARVICO\\denied", ERROR_ACCESS_DENIED));
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              LONG(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key), LONG(ERROR_ACCESS_DENIED));
    // Through a parent handle too.
    HKEY parent = nullptr;
    // Creating the parent succeeds: the failure applies to the named key and not to the keys above
    // it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &parent, &disposition),
              LONG(ERROR_SUCCESS));
    // Only the last part of the name is passed, so the layer has to join it to the parent's path
    // to recognise the failing key.
    EXPECT_EQ(RegOpenKeyExA(parent, "Denied", 0, KEY_READ, &key), LONG(ERROR_ACCESS_DENIED));
    RegCloseKey(parent);
    win32test::ClearRegistryFailures();
    // The same call that failed at the start now works, so the error came from the forced failure
    // and nothing of it remains.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              LONG(ERROR_SUCCESS));
    RegCloseKey(key);
}

}  // namespace
