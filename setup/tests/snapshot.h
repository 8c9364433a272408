// A machine root's files and registry at one moment, and what changed between two moments.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace setuptest {

struct Snapshot {
    std::map<std::string, std::string> files;     // path under drive_c -> bytes
    std::map<std::string, std::string> registry;  // "HKLM\key" or "HKLM\key\:value" -> type and data
};

// Every regular file under <root>/drive_c and every key and value of the registry.
Snapshot Take(const std::string& rootPath);

// One line per change, sorted: "+file path", "-file path", "~file path", "+key ...", "-key ...",
// "+value ...", "-value ...", "~value ...".
std::vector<std::string> Changes(const Snapshot& before, const Snapshot& after);

// The bytes of a file under drive_c (empty when missing).
std::string FileText(const std::string& rootPath, const std::string& relative);

}  // namespace setuptest
