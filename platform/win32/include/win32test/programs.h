// Test hooks for starting programs: the partner programs a test stands in for, and the record
// of every start. Both live in the machine root, so they hold for every process of the machine
// (a program under test that starts another sees the same redirections). Not for product code.
#pragma once

#include <win32/types.h>

#include <string>
#include <vector>

namespace win32test {

// From now on a program that WinExec, CreateProcess or ShellExecute finds by the name `name`
// ("zunvideo.exe", compared without case and with or without ".exe", whatever folder the
// caller named) is started from the Linux path standIn instead. A standIn that is not an
// executable file makes the start fail as for a missing program. An empty standIn withdraws
// the redirection.
WIN32_CXXAPI bool RedirectProgram(const std::string& name, const std::string& standIn);

// One start asked of WinExec, CreateProcess or ShellExecute by any process of the machine.
struct ProgramStart {
    std::string program;      // the program as the caller named it
    std::string commandLine;  // the child's command line
    std::string linuxPath;    // the file started (empty when none was found)
    bool started = false;
};

// Every start since the machine root was made (or since ClearStartedPrograms), oldest first.
WIN32_CXXAPI std::vector<ProgramStart> StartedPrograms();
WIN32_CXXAPI void ClearStartedPrograms();

}  // namespace win32test
