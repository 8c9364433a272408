// Layer-internal, shared with the other platform layers. The emulated machine: its root folder, machine.ini and the program folder.
#pragma once

#include <win32/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace win32::detail {

// Linux path of the machine root, without a trailing slash: $TAVIK_ROOT, else
// ~/.local/share/tavik. Made on first use with drive_c/Windows, drive_c/Windows/Temp,
// drive_c/Windows/System32 and a default machine.ini. A root that belongs to another user, or
// that other users may write into, holds nothing of ours: the process says so on standard
// error and ends (exit code 1).
WIN32_CXXAPI std::string MachineRoot();

// Opens a file of the machine's own (its logs, hives, machine.ini, board.ini) without following
// a link, and only when it is a regular file: -1 otherwise, with errno (ELOOP for a link, EINVAL
// for anything else that is not a plain file). flags as for open(2); O_CLOEXEC is added.
WIN32_CXXAPI int OpenRootFile(const std::string& linuxPath, int flags, unsigned mode = 0600);

// The contents of such a file; false (error set to a Windows code) when it cannot be read.
WIN32_CXXAPI bool ReadRootFile(const std::string& linuxPath, std::string& text, DWORD& error);

// Linux path of <root>/machine.ini.
WIN32_CXXAPI std::string MachineIniPath();

// A value of <root>/machine.ini (sections and keys case-insensitive, blanks trimmed), or def.
WIN32_CXXAPI std::string MachineSetting(const std::string& section, const std::string& key, const std::string& def = "");

// Every key=value of a section of machine.ini, in file order.
WIN32_CXXAPI std::vector<std::pair<std::string, std::string>> MachineSection(const std::string& section);

// Linux path of the folder that holds the running program (the "program folder").
WIN32_CXXAPI std::string ProgramFolder();

// Linux path of the running program.
WIN32_CXXAPI std::string ProgramPath();

// Subscribes to a change of machine root (test hook): caches of the root must be dropped.
// Returns nothing; callbacks stay for the life of the process.
WIN32_CXXAPI void OnMachineRootChanged(std::function<void()> callback);

// Appends a line to the machine's debug log.
WIN32_CXXAPI void DebugLog(const std::string& line);

}  // namespace win32::detail
