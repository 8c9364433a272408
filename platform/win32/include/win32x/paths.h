// Layer-internal, shared with the other platform layers: translation between the Windows paths
// that product code sees and stores and the Linux paths underneath. Every file function of the
// layer goes through these.
//
// Drives: C: is <root>/drive_c, Z: is the Linux root /, further letters come from machine.ini
// [Drives] (D=/some/folder). Both '\' and '/' separate components. Lookup of existing files and
// folders is case-insensitive (an exact match first); components that do not exist keep the
// case given, so created names keep their case.
#pragma once

#include <win32/types.h>

#include <string>

namespace win32::detail {

// The full, normalised Windows form of a path ("C:\Windows\sarvico.ini"): relative paths are
// taken against the process's current directory (a Windows path), "." and ".." resolved,
// separators made '\', a drive letter upper-case. Fails (returns false, error set to a Windows
// error code) with ERROR_FILENAME_EXCED_RANGE when the result is longer than MAX_PATH - 1
// characters, ERROR_INVALID_NAME on an empty or malformed path.
WIN32_CXXAPI bool FullWindowsPath(const std::string& path, std::string& full, DWORD& error);

// The Linux path for a Windows path (full or relative): FullWindowsPath, then the drive mapping,
// then a case-insensitive lookup of each existing component. Fails with ERROR_PATH_NOT_FOUND for
// an unmapped drive letter, and with the errors of FullWindowsPath.
WIN32_CXXAPI bool ToLinuxPath(const std::string& windowsPath, std::string& linuxPath, DWORD& error);

// The Windows path of a Linux path: inside drive_c it is on C:, inside another mapped drive on
// that drive, else on Z:.
WIN32_CXXAPI std::string ToWindowsPath(const std::string& linuxPath);

}  // namespace win32::detail
