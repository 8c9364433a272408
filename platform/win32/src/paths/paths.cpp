// Windows paths over Linux folders: the drive table, the process's current directory and the
// translation both ways. Every file function of the layer goes through ToLinuxPath.
#include "paths/drives.h"

#include <win32/winerror.h>
#include <win32x/machine.h>
#include <win32x/paths.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::detail {
namespace {

// ---- drives ----------------------------------------------------------------------------------

struct DriveTable {
    std::mutex lock;
    bool valid = false;
    std::string root;  // machine root the table was read for
    FileStamp ini;     // machine.ini as it was when read
    std::string folders[26];  // Linux folder per letter, empty when unmapped
};

DriveTable& drives()
{
    static DriveTable* t = [] {
        auto* table = new DriveTable;
        OnMachineRootChanged([table] {
            std::lock_guard<std::mutex> guard(table->lock);
            table->valid = false;
            table->ini.reset();
        });
        return table;
    }();
    return *t;
}

std::string StripTrailingSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// machine.ini is re-read when it changes, so a test or a user editing [Drives] is seen by the
// next call without restarting anything.
void RefreshDrives(DriveTable& t)
{
    std::string root = MachineRoot();
    bool iniChanged = t.ini.update(root + "/machine.ini");
    if (t.valid && t.root == root && !iniChanged)
        return;
    for (auto& f : t.folders)
        f.clear();
    t.folders['C' - 'A'] = root + "/drive_c";
    t.folders['Z' - 'A'] = "/";
    for (auto& [key, value] : MachineSection("Drives")) {
        std::string k = key;
        if (k.size() == 2 && k[1] == ':')
            k.pop_back();
        if (k.size() != 1 || !std::isalpha(static_cast<unsigned char>(k[0])) || value.empty())
            continue;
        // A relative folder is taken inside the machine root.
        std::string folder = value[0] == '/' ? value : root + "/" + value;
        t.folders[std::toupper(static_cast<unsigned char>(k[0])) - 'A'] = StripTrailingSlashes(folder);
    }
    t.root = root;
    t.valid = true;
}

// ---- current directory -----------------------------------------------------------------------

struct CurrentDir {
    std::mutex lock;
    std::string path;  // full Windows path with a trailing '\' only for a drive root; empty: not set
};

CurrentDir& currentDir()
{
    static CurrentDir* c = new CurrentDir;
    return *c;
}

std::string LinuxWorkingDirectory()
{
    std::string buf(4096, '\0');
    if (!::getcwd(buf.data(), buf.size()))
        return "/";
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

bool IsSep(char c)
{
    return c == '\\' || c == '/';
}

bool IsDriveSpec(const std::string& p)
{
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

// Windows drops trailing dots and blanks of a name ("file." is "file").
std::string TrimComponent(const std::string& c)
{
    if (c == "." || c == "..")
        return c;
    size_t end = c.size();
    while (end > 0 && (c[end - 1] == '.' || c[end - 1] == ' '))
        --end;
    return c.substr(0, end);
}

// Appends the components of s from position from to out, resolving "." and "..". Windows
// paths take both separators and lose trailing dots and blanks of names; Linux paths split at
// '/' only and keep names as they are.
void SplitComponents(const std::string& s, size_t from, std::vector<std::string>& out, bool windows = true)
{
    size_t i = from;
    while (i <= s.size()) {
        size_t j = i;
        while (j < s.size() && !(windows ? IsSep(s[j]) : s[j] == '/'))
            ++j;
        std::string c = windows ? TrimComponent(s.substr(i, j - i)) : s.substr(i, j - i);
        if (c == "..") {
            if (!out.empty())
                out.pop_back();
        } else if (!c.empty() && c != ".") {
            out.push_back(c);
        }
        i = j + 1;
    }
}

bool HasInvalidNameChar(const std::string& c)
{
    for (unsigned char ch : c)
        if (ch < 32 || std::strchr("<>:\"|?*", ch))
            return true;
    return false;
}

// The entry of a folder whose name equals name ignoring ASCII case; the alphabetically first
// when several differ only in case, so the choice does not depend on directory order.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return false;
    bool any = false;
    while (struct dirent* e = ::readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0 && (!any || std::strcmp(e->d_name, found.c_str()) < 0)) {
            found = e->d_name;
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

std::string JoinLinux(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

bool FileStamp::update(const std::string& linuxPath)
{
    struct stat st;
    if (::stat(linuxPath.c_str(), &st) != 0) {
        bool changed = valid;
        valid = false;
        return changed;
    }
    bool same = valid && dev == st.st_dev && ino == st.st_ino && size == st.st_size &&
                mtime.tv_sec == st.st_mtim.tv_sec && mtime.tv_nsec == st.st_mtim.tv_nsec;
    valid = true;
    dev = st.st_dev;
    ino = st.st_ino;
    size = st.st_size;
    mtime = st.st_mtim;
    return !same;
}

std::string DriveFolder(char letter)
{
    if (!std::isalpha(static_cast<unsigned char>(letter)))
        return "";
    DriveTable& t = drives();
    std::lock_guard<std::mutex> guard(t.lock);
    RefreshDrives(t);
    return t.folders[std::toupper(static_cast<unsigned char>(letter)) - 'A'];
}

DWORD MappedDriveMask()
{
    DriveTable& t = drives();
    std::lock_guard<std::mutex> guard(t.lock);
    RefreshDrives(t);
    DWORD mask = 0;
    for (int i = 0; i < 26; ++i)
        if (!t.folders[i].empty())
            mask |= 1u << i;
    return mask;
}

bool IsDevicePath(const std::string& path)
{
    return path.size() > 4 && IsSep(path[0]) && IsSep(path[1]) && path[2] == '.' && IsSep(path[3]);
}

std::string CurrentWindowsDirectory()
{
    CurrentDir& c = currentDir();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        if (!c.path.empty())
            return c.path;
    }
    return ToWindowsPath(LinuxWorkingDirectory());
}

void SetCurrentWindowsDirectory(const std::string& fullPath)
{
    CurrentDir& c = currentDir();
    std::lock_guard<std::mutex> guard(c.lock);
    c.path = fullPath;
}

bool FullWindowsPath(const std::string& path, std::string& full, DWORD& error)
{
    if (path.empty()) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    if (path.size() >= MAX_PATH) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    if (IsDevicePath(path)) {
        full = path;
        std::replace(full.begin(), full.end(), '/', '\\');
        return true;
    }
    if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
        error = ERROR_BAD_NETPATH;  // no network shares on this machine
        return false;
    }

    std::string cwd = CurrentWindowsDirectory();
    char drive;
    std::vector<std::string> comps;
    size_t rest;
    if (IsDriveSpec(path)) {
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        rest = 2;
        if (rest >= path.size() || !IsSep(path[rest])) {
            // "C:name" is relative to the current folder when that is on C:, else to C:'s root.
            if (IsDriveSpec(cwd) && std::toupper(static_cast<unsigned char>(cwd[0])) == drive)
                SplitComponents(cwd, 3, comps);
        }
    } else if (path[0] == ':' || path.find(':') == 1) {
        error = ERROR_INVALID_NAME;
        return false;
    } else {
        if (!IsDriveSpec(cwd)) {
            error = ERROR_INVALID_NAME;
            return false;
        }
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(cwd[0])));
        rest = 0;
        if (!IsSep(path[0]))
            SplitComponents(cwd, 3, comps);
    }
    SplitComponents(path, rest, comps);

    std::string out;
    out += drive;
    out += ":\\";
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i)
            out += '\\';
        out += comps[i];
    }
    // A trailing separator stays, as GetFullPathName keeps it ("C:\Windows\Temp\").
    if (!comps.empty() && IsSep(path.back()))
        out += '\\';
    if (out.size() >= MAX_PATH) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    full = std::move(out);
    return true;
}

bool ToLinuxPath(const std::string& windowsPath, std::string& linuxPath, DWORD& error)
{
    std::string full;
    if (!FullWindowsPath(windowsPath, full, error))
        return false;
    if (IsDevicePath(full)) {
        error = ERROR_FILE_NOT_FOUND;  // devices are opened by name, they have no folder
        return false;
    }
    std::string folder = DriveFolder(full[0]);
    if (folder.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    std::vector<std::string> comps;
    SplitComponents(full, 3, comps);
    std::string cur = folder;
    bool lookup = true;  // stops at the first component that does not exist
    for (const std::string& c : comps) {
        if (HasInvalidNameChar(c)) {
            error = ERROR_INVALID_NAME;
            return false;
        }
        std::string exact = JoinLinux(cur, c);
        if (lookup) {
            struct stat st;
            if (::lstat(exact.c_str(), &st) == 0) {
                cur = std::move(exact);
                continue;
            }
            std::string found;
            if (FindNoCase(cur, c, found)) {
                cur = JoinLinux(cur, found);
                continue;
            }
            lookup = false;
        }
        cur = std::move(exact);
    }
    linuxPath = std::move(cur);
    return true;
}

std::string ToWindowsPath(const std::string& linuxPath)
{
    // Lexically normal and absolute: ".." and "." resolved, no doubled or trailing slashes.
    std::string abs = linuxPath.empty() || linuxPath[0] != '/' ? LinuxWorkingDirectory() + "/" + linuxPath : linuxPath;
    std::vector<std::string> comps;
    SplitComponents(abs, 0, comps, false);
    std::string norm = "/";
    for (size_t i = 0; i < comps.size(); ++i)
        norm += (i ? "/" : "") + comps[i];

    // The drive whose folder holds the path most closely; Z: (the Linux root) holds everything.
    char best = 'Z';
    size_t bestLen = 0;
    {
        DriveTable& t = drives();
        std::lock_guard<std::mutex> guard(t.lock);
        RefreshDrives(t);
        for (int i = 0; i < 26; ++i) {
            const std::string& f = t.folders[i];
            if (f.empty() || f == "/" || f.size() <= bestLen)
                continue;
            if (norm == f || (norm.size() > f.size() && norm.compare(0, f.size(), f) == 0 && norm[f.size()] == '/')) {
                best = static_cast<char>('A' + i);
                bestLen = f.size();
            }
        }
    }
    std::string rest = norm.substr(bestLen);
    std::string out;
    out += best;
    out += ':';
    if (rest.empty() || rest == "/")
        return out + "\\";
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return out + rest;
}

}  // namespace win32::detail
