// Inside the layer: the drive table and the process's current directory behind win32x/paths.h.
#pragma once

#include <win32/types.h>

#include <string>

namespace win32::detail {

// Linux folder of a drive letter (either case), empty when the letter is not mapped.
std::string DriveFolder(char letter);

// Bit 0 for A:, bit 2 for C: ..., one bit per mapped letter (GetLogicalDrives).
DWORD MappedDriveMask();

// "\\.\NAME" (either separator): a device, not a file.
bool IsDevicePath(const std::string& path);

// The current directory of the process as a full Windows path; until SetCurrentDirectory it is
// the Windows path of the Linux working directory.
std::string CurrentWindowsDirectory();
void SetCurrentWindowsDirectory(const std::string& fullPath);

}  // namespace win32::detail
