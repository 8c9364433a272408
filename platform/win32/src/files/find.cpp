// FindFirstFile and FindNextFile: the entries of a folder that match a pattern with * and ?,
// matched as Windows matches them.
#include "files/fileimpl.h"
#include "paths/drives.h"

#include <win32/fileapi.h>
#include <win32/winerror.h>
#include <win32x/files.h>
#include <win32x/paths.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace win32::detail;

namespace win32::detail {

// Pattern matching as the Windows file system does it. The pattern is first rewritten:
// '?' becomes "one character, or none at a dot or the end"; a '.' before '?', '*' or the end
// becomes "a dot, or the end of the name"; a '*' before a '.' becomes "anything up to the last
// dot". So "*.*" matches every name, "*." the names without a dot, "*.txt" every name whose
// last extension is txt. Letters compare without regard to ASCII case.
bool MatchFilePattern(const std::string& pattern, const std::string& name);

}  // namespace win32::detail

namespace {

enum : char { kDosStar = '<', kDosQm = '>', kDosDot = '"' };

std::string Rewrite(const std::string& p)
{
    if (p == "*.*")
        return "*";
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        char next = i + 1 < p.size() ? p[i + 1] : '\0';
        if (c == '?')
            out += kDosQm;
        else if (c == '.' && (next == '?' || next == '*' || next == '\0'))
            out += kDosDot;
        else if (c == '*' && next == '.')
            out += kDosStar;
        else
            out += c;
    }
    return out;
}

bool Match(const char* p, const char* n, const char* nameEnd, const char* lastDot)
{
    while (*p) {
        switch (*p) {
        case '*':
            for (const char* s = n;; ++s) {
                if (Match(p + 1, s, nameEnd, lastDot))
                    return true;
                if (s == nameEnd)
                    return false;
            }
        case kDosStar: {
            // Up to (not past) the last dot of the name; the whole name when it has none.
            const char* limit = lastDot ? lastDot : nameEnd;
            for (const char* s = n; s <= limit; ++s)
                if (Match(p + 1, s, nameEnd, lastDot))
                    return true;
            return false;
        }
        case kDosQm:
            if (n == nameEnd || *n == '.') {
                // Swallows the rest of a run of '?' without taking a character.
                while (*p == kDosQm)
                    ++p;
                continue;
            }
            ++n;
            ++p;
            continue;
        case kDosDot:
            if (n == nameEnd) {
                ++p;
                continue;
            }
            if (*n != '.')
                return false;
            ++n;
            ++p;
            continue;
        default:
            if (n == nameEnd || std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
                return false;
            ++n;
            ++p;
        }
    }
    return n == nameEnd;
}

struct FindObject : KernelObject {
    const char* typeName() const override { return "find"; }
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

bool HasWildcards(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

bool FillEntry(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& d)
{
    if (name.size() >= MAX_PATH)
        return false;  // no room in cFileName: Windows would not have made it
    std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
        return false;
    std::memset(&d, 0, sizeof d);
    d.dwFileAttributes = AttributesOfPath(path, st);
    d.ftCreationTime = ToFileTime(CreationTime(-1, path.c_str(), -1, st));
    d.ftLastAccessTime = ToFileTime(st.st_atim);
    d.ftLastWriteTime = ToFileTime(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(d.cFileName, name.c_str(), name.size() + 1);
    return true;
}

// "." and ".." first, the rest in case-insensitive order, as an NTFS folder lists them.
bool ListOrder(const std::string& a, const std::string& b)
{
    auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

namespace win32::detail {

bool MatchFilePattern(const std::string& pattern, const std::string& name)
{
    std::string p = Rewrite(pattern);
    const char* n = name.c_str();
    const char* dot = std::strrchr(n, '.');
    return Match(p.c_str(), n, n + name.size(), dot);
}

}  // namespace win32::detail

WIN32_API HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string spec = lpFileName;
    std::replace(spec.begin(), spec.end(), '/', '\\');
    // The pattern is the last component; the rest names the folder.
    size_t cut = spec.find_last_of('\\');
    if (cut == std::string::npos && spec.size() >= 2 && spec[1] == ':')
        cut = 1;
    std::string folderSpec = cut == std::string::npos ? "." : spec.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? spec : spec.substr(cut + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // "C:\dir\" names no file
        return INVALID_HANDLE_VALUE;
    }
    if (folderSpec.size() == 2 && folderSpec[1] == ':')
        folderSpec += '.';  // "C:*.txt": the current folder of C:
    std::string folderFull, folder;
    DWORD error;
    if (!FullWindowsPath(folderSpec, folderFull, error) || !ToLinuxPath(folderFull, folder, error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    if ((folderFull.size() + 1 + pattern.size()) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : WindowsErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // A drive's root has no "." and ".." entries on Windows.
    const bool driveRoot = folderFull.size() == 3;
    const bool wild = HasWildcards(pattern);
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (driveRoot && (name == "." || name == ".."))
            continue;
        if (wild ? MatchFilePattern(pattern, name) : strcasecmp(pattern.c_str(), name.c_str()) == 0)
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), ListOrder);
    if (!wild && names.size() > 1) {
        // A plain name finds one entry: the exact match when there is one.
        auto exact = std::find(names.begin(), names.end(), pattern);
        names = {exact != names.end() ? *exact : names.front()};
    }
    auto find = std::make_shared<FindObject>();
    for (const std::string& name : names) {
        WIN32_FIND_DATAA d;
        if (FillEntry(folder, name, d))
            find->entries.push_back(d);
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = find->entries[0];
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return AllocHandle(find);
}

WIN32_API BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    auto find = LookupHandleAs<FindObject>(hFindFile);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

WIN32_API BOOL WINAPI FindClose(HANDLE hFindFile)
{
    if (!LookupHandleAs<FindObject>(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FreeHandle(hFindFile);
    return TRUE;
}
