/*
 * Records a test machine's drive folder and its HKLM and HKCU registry trees as maps of strings,
 * and names what differs between two such records. Take fills the maps, and Changes compares two
 * of them. Registry keys and values share one map and are told apart by the "\:" before a value's
 * name, so the two functions must agree on that mark.
 */
#include "snapshot.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace setuptest {

namespace {

// Adds a key, its values and then its subkeys by recursion. The subkey is relative to the parent,
// while name is the full path used in the map. A key that cannot be opened is left out.
void DumpKey(HKEY parent, const std::string& subkey, const std::string& name, Snapshot& s)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, subkey.empty() ? nullptr : subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // Each key gets the same text, so a key can be added or removed but never changed.
    s.registry[name] = "(key)";
    for (DWORD i = 0;; ++i) {
        char value[16384];
        // The call overwrites this with the length of the name, so it must be set again each
        // round.
        DWORD chars = sizeof value;
        DWORD type = 0;
        DWORD size = 0;
        // This first call only asks for the data size; the query below then fills a buffer of that
        // length.
        if (RegEnumValueA(key, i, value, &chars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::string data(size, '\0');
        DWORD got = size;
        RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
        s.registry[name + "\\:" + value] = std::to_string(type) + ":" + data;
    }
    for (DWORD i = 0;; ++i) {
        char child[260];
        DWORD chars = sizeof child;
        if (RegEnumKeyExA(key, i, child, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        DumpKey(key, child, name + "\\" + child, s);
    }
    RegCloseKey(key);
}

}  // namespace

Snapshot Take(const std::string& rootPath)
{
    Snapshot s;
    namespace fs = std::filesystem;
    fs::path drive = fs::path(rootPath) / "drive_c";
    for (auto it = fs::recursive_directory_iterator(drive); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink()) {
            // A link is recorded as itself, without the content it leads to.
            s.files[fs::relative(it->path(), drive).string()] = "(link)";
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        s.files[fs::relative(it->path(), drive).string()] = bytes.str();
    }
    DumpKey(HKEY_LOCAL_MACHINE, "", "HKLM", s);
    DumpKey(HKEY_CURRENT_USER, "", "HKCU", s);
    return s;
}

std::vector<std::string> Changes(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> out;
    auto compare = [&](const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b,
                       bool files) {
        // Finds what was removed or changed; the second loop finds only what was added, so no name
        // is listed twice.
        for (const auto& [k, v] : a) {
            auto it = b.find(k);
            bool isValue = k.find("\\:") != std::string::npos;
            const char* kind = files ? "file " : isValue ? "value " : "key ";
            if (it == b.end())
                out.push_back(std::string("-") + kind + k);
            else if (it->second != v)
                out.push_back(std::string("~") + kind + k);
        }
        for (const auto& [k, v] : b) {
            if (a.count(k))
                continue;
            bool isValue = k.find("\\:") != std::string::npos;
            // Only added registry values carry their data, as in "=4:" and four bytes for a DWORD.
            out.push_back(std::string("+") + (files ? "file " : isValue ? "value " : "key ") + k +
                          (isValue ? "=" + v : ""));
        }
    };
    compare(before.files, after.files, true);
    compare(before.registry, after.registry, false);
    std::sort(out.begin(), out.end());
    return out;
}

// A missing file reads as empty text.
std::string FileText(const std::string& rootPath, const std::string& relative)
{
    std::ifstream in(rootPath + "/drive_c/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace setuptest
