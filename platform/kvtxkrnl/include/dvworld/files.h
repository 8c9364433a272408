// Files the daemon and its world open under the machine root and from board.ini.
#pragma once

#include <filesystem>
#include <string>

namespace dvworld {

// Opens path as open(2) would with flags (O_CLOEXEC added; a file made gets mode 0600), but only
// a regular file: a named pipe or a device is refused without waiting for a peer, and a symbolic
// link is refused too when flags hold O_NOFOLLOW. -1 with error ("<path> is a symbolic link",
// "<path> is not a regular file", "<path>: <strerror>") on failure.
int OpenRegularFile(const std::filesystem::path& path, int flags, std::string* error = nullptr);

// Why path (when it is there) cannot be a tape: it is not a regular file. Empty when it can, or
// when there is nothing at path; nothing is opened.
std::string NotATapeFile(const std::filesystem::path& path);

}  // namespace dvworld
