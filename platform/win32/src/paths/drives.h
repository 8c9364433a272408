// Inside the layer: the drive table and the process's current directory behind win32x/paths.h.
#pragma once

#include <win32/types.h>

#include <string>

#include <sys/stat.h>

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

// Remembers the identity and modification time of a file, to re-read it only when it changed.
struct FileStamp {
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtime {};

    // True when the file differs from the one remembered (or is new, or gone); remembers it.
    bool update(const std::string& linuxPath);
    void reset() { valid = false; }
};

}  // namespace win32::detail
