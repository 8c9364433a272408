// Layer-internal, shared with the other platform layers: processes of the machine.
#pragma once

#include <win32/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win32::detail {

// Registers process-detach work. The hooks run once, in the reverse order of registration, when
// the process ends through ExitProcess or by returning from main (exit()); TerminateProcess of
// the process itself and a killed process run none, as on Windows.
WIN32_CXXAPI void OnProcessExit(std::function<void()> hook);

// How StartProgram starts a child.
struct StartOptions {
    std::string currentDirectory;  // Windows path; empty: the parent's
    bool inheritHandles = false;   // accepted; no handle crosses to the child
    std::vector<std::string> environment;  // "name=value" entries; empty: the parent's
};

// What StartProgram gives back: handles in the caller's handle table.
struct StartedProgram {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    DWORD processId = 0;
    DWORD threadId = 0;
};

// Starts linuxPath as a process of this machine root. The child gets windowsCommandLine exactly
// as its GetCommandLineA, its argv split by the Windows rules (argv[0] is linuxPath), the
// machine root ($TAVIK_ROOT) and the rest of the parent's environment. Fails (error set to a
// Windows code) when the program cannot be started.
WIN32_CXXAPI bool StartProgram(const std::string& linuxPath, const std::string& windowsCommandLine,
                               const StartOptions& options, StartedProgram& started, DWORD& error);

// The program file that a Windows program name or path names: a bare name ("zunvideo.exe",
// "zunvideo") in the program folder first, then in the root's C:\Windows\System32, never in the
// current folder or PATH; a path through ToLinuxPath. "x.exe" is the program file "x" (then a file
// really named "x.exe"). Fails with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
WIN32_CXXAPI bool FindProgram(const std::string& windowsName, std::string& linuxPath, DWORD& error);

// The program part of a command line as CreateProcess without an application name takes it: a
// quoted first token, or the first token up to a blank (for an unquoted token with blanks, each
// longer blank-separated prefix is tried as Windows does). Sets linuxPath to the program found.
WIN32_CXXAPI bool FindProgramOfCommandLine(const std::string& commandLine, std::string& linuxPath, DWORD& error);

// Splits a command line into arguments by the Windows rules (CommandLineToArgvW): the program
// name ends at the first blank or is quoted, without escapes; then blanks separate arguments,
// quotes group, 2n backslashes before a quote give n and the quote groups, 2n+1 give n and a
// literal quote, other backslashes are literal, and "" inside quotes is a literal quote.
WIN32_CXXAPI std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Quotes one argument so that SplitCommandLine gives it back unchanged.
WIN32_CXXAPI std::string QuoteArgument(const std::string& argument);

// The stand-in a test put in place of a program name (win32test/programs.h): true and its
// Linux path when the name, without its folder, is redirected.
bool RedirectedProgram(const std::string& windowsName, std::string& linuxPath);
// Records one start asked of WinExec, CreateProcess or ShellExecute in the machine root.
void NoteProgramStart(const std::string& program, const std::string& commandLine, const std::string& linuxPath,
                      bool started);
// The program part of a command line, without its quotes.
std::string ProgramOfCommandLine(const std::string& commandLine);

// The start time of a process (clock ticks since boot from /proc), 0 when it does not exist.
WIN32_CXXAPI uint64_t ProcessStartTime(uint32_t pid);
// True while the process pid that started at startTime runs (a zombie counts as ended), so a
// reused pid is not taken for the old process.
WIN32_CXXAPI bool IsProcessAlive(uint32_t pid, uint64_t startTime);

}  // namespace win32::detail
