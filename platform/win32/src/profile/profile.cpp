// The profile functions over INI files of the machine. Reads take the file as it is on disk; a
// write is a read-modify-write under a lock on the file's folder and replaces the file in one
// step, so that processes writing the same file at once lose nothing and readers never see half
// a file.
#include <win32/profile.h>

#include <win32/winerror.h>
#include <win32x/faults.h>
#include <win32x/inifile.h>
#include <win32x/paths.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace win32::detail {
namespace {

// A bare file name is a file of the Windows folder; no name at all is win.ini.
std::string ProfileWindowsPath(LPCSTR fileName)
{
    std::string name = fileName ? fileName : "win.ini";
    if (name.find_first_of("\\/:") == std::string::npos)
        return "C:\\Windows\\" + name;
    return name;
}

bool LoadProfile(LPCSTR fileName, IniFile& ini)
{
    std::string linuxPath, text;
    DWORD error = 0;
    if (!ToLinuxPath(ProfileWindowsPath(fileName), linuxPath, error) || !ReadWholeFile(linuxPath, text, error))
        return false;
    ini = IniFile::Parse(text);
    return true;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Runs edit on the file's current contents under the folder lock and writes the result when
// edit changed anything. A missing file is an empty one; it is made by the first change.
BOOL UpdateProfile(LPCSTR fileName, const std::function<bool(IniFile&)>& edit)
{
    std::string full, folderLinux, linuxPath, text;
    DWORD error = 0;
    if (!FullWindowsPath(ProfileWindowsPath(fileName), full, error))
        return Fail(error);
    size_t slash = full.rfind('\\');
    std::string folder = slash <= 2 ? full.substr(0, 3) : full.substr(0, slash);
    if (!ToLinuxPath(folder, folderLinux, error))
        return Fail(error);
    FolderLock lock(folderLinux);
    if (!lock.locked())
        return Fail(lock.error());
    // Looked up under the lock: a file that another writer has just made is found whatever the
    // case of its name, so two spellings of one name never give two files.
    if (!ToLinuxPath(full, linuxPath, error))
        return Fail(error);
    if (!ReadWholeFile(linuxPath, text, error) && error != ERROR_FILE_NOT_FOUND)
        return Fail(error);
    IniFile ini = IniFile::Parse(text);
    if (!edit(ini))
        return TRUE;
    if (!ReplaceFileOnDrive(full[0], linuxPath, ini.Text(), error))
        return Fail(error);
    return TRUE;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names and values that would not read back as written (a line break starts a new line, so a
// value could make keys or sections of its own; '=' in a key or ']' in a section name splits
// differently when read) are refused rather than written.
bool WritableSection(std::string_view s)
{
    return !HasLineBreak(s) && s.find(']') == std::string_view::npos;
}

bool WritableKey(std::string_view k)
{
    std::string_view t = TrimBlanks(k);
    return !HasLineBreak(k) && k.find('=') == std::string_view::npos &&
           (t.empty() || (t.front() != ';' && t.front() != '['));
}

bool WritableLine(std::string_view line)
{
    std::string_view t = TrimBlanks(line);
    return !HasLineBreak(line) && (t.empty() || t.front() != '[');
}

// Copies a string, cut to nSize - 1 bytes; returns the bytes copied without the terminator.
DWORD CopyString(const std::string& s, LPSTR buffer, DWORD nSize)
{
    if (!buffer || nSize == 0)
        return 0;
    size_t n = std::min<size_t>(s.size(), nSize - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return DWORD(n);
}

// Copies a list of strings, each ended by a NUL and the list by another. When it does not fit the
// list is cut after nSize - 2 bytes, still ended by two NULs, and nSize - 2 is returned.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD nSize)
{
    if (!buffer || nSize == 0)
        return 0;
    if (nSize == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string all;
    for (const std::string& item : items) {
        all += item;
        all += '\0';
    }
    if (all.size() + 1 <= nSize) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        if (all.empty())
            buffer[1] = '\0';
        return DWORD(all.size());
    }
    std::memcpy(buffer, all.data(), nSize - 2);
    buffer[nSize - 2] = '\0';
    buffer[nSize - 1] = '\0';
    return nSize - 2;
}

std::vector<std::string> SplitList(LPCSTR list)
{
    std::vector<std::string> out;
    for (const char* p = list; *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

}  // namespace
}  // namespace win32::detail

using namespace win32::detail;

WIN32_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName)
{
    IniFile ini;
    bool loaded = LoadProfile(lpFileName, ini);
    if (!lpAppName)
        return CopyList(loaded ? ini.SectionNames() : std::vector<std::string>{}, lpReturnedString, nSize);
    if (!lpKeyName)
        return CopyList(loaded ? ini.Keys(lpAppName) : std::vector<std::string>{}, lpReturnedString, nSize);
    if (std::optional<std::string> value = loaded ? ini.Value(lpAppName, lpKeyName) : std::nullopt)
        return CopyString(*value, lpReturnedString, nSize);
    // The default loses its trailing blanks, as the original does.
    std::string def = lpDefault ? lpDefault : "";
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t'))
        def.pop_back();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyString(def, lpReturnedString, nSize);
}

WIN32_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    IniFile ini;
    if (!lpAppName || !lpKeyName || !LoadProfile(lpFileName, ini))
        return UINT(nDefault);
    std::optional<std::string> value = ini.Value(lpAppName, lpKeyName);
    // An empty value counts as missing; a value that is not a number reads as 0.
    if (!value || value->empty())
        return UINT(nDefault);
    return ParseProfileInt(*value);
}

WIN32_API DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                                 LPCSTR lpFileName)
{
    IniFile ini;
    if (!lpAppName || !LoadProfile(lpFileName, ini))
        return CopyList({}, lpReturnedString, nSize);
    return CopyList(ini.SectionLines(lpAppName), lpReturnedString, nSize);
}

WIN32_API DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName)
{
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

WIN32_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                 LPCSTR lpFileName)
{
    if (!lpAppName) {
        // All three null asks to flush a cache; there is none, and the answer is FALSE.
        if (!lpKeyName && !lpString)
            return FALSE;
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!WritableSection(lpAppName) || (lpKeyName && !WritableKey(lpKeyName)) || (lpString && HasLineBreak(lpString)))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string section = lpAppName;
    if (!lpKeyName)
        return UpdateProfile(lpFileName, [&](IniFile& ini) { return ini.DeleteSection(section); });
    std::string key = lpKeyName;
    if (!lpString)
        return UpdateProfile(lpFileName, [&](IniFile& ini) { return ini.DeleteKey(section, key); });
    std::string value = lpString;
    return UpdateProfile(lpFileName, [&](IniFile& ini) { return ini.SetValue(section, key, value); });
}

WIN32_API BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName)
{
    if (!lpAppName || !WritableSection(lpAppName))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string section = lpAppName;
    if (!lpString)
        return UpdateProfile(lpFileName, [&](IniFile& ini) { return ini.DeleteSection(section); });
    std::vector<std::string> lines = SplitList(lpString);
    if (!std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return WritableLine(l); }))
        return Fail(ERROR_INVALID_PARAMETER);
    return UpdateProfile(lpFileName, [&](IniFile& ini) { return ini.ReplaceSection(section, lines); });
}

WIN32_API DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                         LPSTR lpReturnedString, DWORD nSize)
{
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, nullptr);
}

WIN32_API UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault)
{
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, nullptr);
}

WIN32_API DWORD WINAPI GetProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize)
{
    return GetPrivateProfileSectionA(lpAppName, lpReturnedString, nSize, nullptr);
}

WIN32_API BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString)
{
    return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, nullptr);
}

WIN32_API BOOL WINAPI WriteProfileSectionA(LPCSTR lpAppName, LPCSTR lpString)
{
    return WritePrivateProfileSectionA(lpAppName, lpString, nullptr);
}
