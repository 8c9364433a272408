/*
 * Removes what an installed board driver left on Windows 9x: matching .inf files below the Windows
 * folder's inf directory, then matching values and subkeys of a fixed table of registry keys.
 * RunPurge controls the order and deletes nothing until the instance flag, the platform check and
 * the user's confirmation have been passed. Both deleting routines first collect names while they
 * enumerate and delete afterwards, so that a deletion cannot disturb the enumeration. File
 * contents and registry data are matched with exact case, registry names in any case.
 */
#include "Purge.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace drvpurge {

// The extern declaration in the header gives this constant external linkage; without it a
// namespace-scope const would be local to this file.
const char kHardwareId[] = "VEN_1131&DEV_7146&SUBSYS_2002114B";

namespace {

// Limit on the matches one call collects from one folder, or from the values or the subkeys of one
// key. Matches beyond it are left in place.
constexpr size_t kMaxRemembered = 256;
// MAX_PATH is 260 with the terminator, which leaves 259 characters for the path itself.
constexpr size_t kMaxPath = 259;
constexpr DWORD kNameChars = 260;
constexpr DWORD kDataBytes = 256;

struct Texts {
    const char* caption;
    const char* noVersion;
    const char* otherWindows;
    const char* confirm;
    const char* restart;
};

constexpr Texts kJapanese = {
    "システム設定の変更",
    "システム情報の取得に失敗しました。\n終了します",
    "現在のシステムではこのプログラムをドライバの削除に使用する必要はありません。\nTavikを削除する場合、コントロールパネルの「アプリケーションの追加と削除」から行なってください。\n終了します",
    "Tavikのドライバ情報を削除します。\n新しいドライバを組み込んでいない場合は[はい]ボタンをクリックしてください。現在のドライバの情報が削除され、次回のWindows起動時に新しいドライバをインストールすることができます。なお、ドライバ情報の削除には若干の時間がかかります。\n続けますか?",
    "ドライバの削除を完了するには、コンピュータを再起動してください。\n今すぐ再起動しますか?",
};

constexpr Texts kEnglish = {
    "System Settings Change",
    "Failed to get system infomation.\nEnd program.",
    "In the present system, you do not need this program to remove your drivers.\nTo remove the Tavik drivers, please use [Add/Remove Applications] in the Control Panel.\nEnd program.",
    "This will remove the driver information for Tavik.\nIf you have already updated the driver, please press No.\nDo you wish to continue?",
    "To finish the uninstallation of the drivers, you must restart your computer.\nDo you want to restart computer now?",
};

struct PurgeRow {
    const char* key;
    const char* text;
};

// Each row names a key under HKEY_LOCAL_MACHINE and the text searched for beneath it. The key
// itself stays: the last row removes the subkey "Settings" but leaves SOFTWARE\Sarvico\Tavik.
constexpr PurgeRow kPurgeRows[] = {
    {"Enum\\PCI", kHardwareId},
    {"System\\CurrentControlSet\\control\\ASD\\Prob\\{CF2524C0-29AE-11CF-97EA-00AA0034319D}", kHardwareId},
    {"System\\CurrentControlSet\\Services\\Class\\MEDIA", "Tavik"},
    {"System\\CurrentControlSet\\control\\MediaResources\\icm", "mzdvcodc.dll"},
    {"SOFTWARE\\Sarvico\\mzdvcodc\\codec\\10000", "Tavik"},
    {"SOFTWARE\\Sarvico\\Tavik", "Settings"},
};

bool EndsWithInf(const char* name)
{
    size_t n = std::strlen(name);
    // Shorter names must be turned away here, or name + n - 4 would point before the start of the
    // string.
    if (n < 4)
        return false;
    const char* ext = name + n - 4;
    // The casts matter for names with bytes above 127: as negative chars they would be outside the
    // range tolower accepts.
    return ext[0] == '.' && std::tolower((unsigned char)ext[1]) == 'i' && std::tolower((unsigned char)ext[2]) == 'n' &&
           std::tolower((unsigned char)ext[3]) == 'f';
}

// A value's name and the first 256 bytes of its data, as text. The enumeration's 256-byte data
// buffer stops a longer value with ERROR_MORE_DATA before anything is read; such a value is read
// again whole and its first 256 bytes are taken, so that it neither ends the scan nor hides
// every value after it.
LONG EnumValueText(HKEY key, DWORD index, std::string& name, std::string& data)
{
    char nameBuf[kNameChars] = {};
    DWORD nameChars = kNameChars;
    BYTE dataBuf[kDataBytes + 1] = {};
    DWORD dataBytes = kDataBytes;
    DWORD type = 0;
    LONG status = RegEnumValueA(key, index, nameBuf, &nameChars, nullptr, &type, dataBuf, &dataBytes);
    // The second read goes by name, so it is tried only when the returned length shows that the
    // name fitted the buffer.
    if (status == ERROR_MORE_DATA && nameChars < kNameChars) {
        DWORD size = 0;
        if (RegQueryValueExA(key, nameBuf, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return status;
        std::vector<BYTE> whole(size + 1);
        if (RegQueryValueExA(key, nameBuf, nullptr, &type, whole.data(), &size) != ERROR_SUCCESS)
            return status;
        // A value of 1000 bytes gives 256 here; one that has meanwhile shrunk to 100 bytes gives
        // 100.
        dataBytes = size < kDataBytes ? size : kDataBytes;
        std::memcpy(dataBuf, whole.data(), dataBytes);
        status = ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS)
        return status;
    // Registry data need not end in a terminator. The buffer has 257 bytes, so one fits at index
    // 256 even when all 256 data bytes are used.
    dataBuf[dataBytes < kDataBytes ? dataBytes : kDataBytes] = 0;
    name.assign(nameBuf);
    data.assign(reinterpret_cast<const char*>(dataBuf));  // as text: up to the first terminator
    return ERROR_SUCCESS;
}

// Registry names are the same name whatever their case ("SETTINGS" is the key "Settings"), so a
// name holds the text in any case; data is text and is searched as it is.
bool NameHolds(const std::string& name, const char* text)
{
    auto same = [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); };
    const char* end = text + std::strlen(text);
    return std::search(name.begin(), name.end(), text, end, same) != name.end();
}

bool ValueHolds(const std::string& name, const std::string& data, const char* text)
{
    return NameHolds(name, text) || data.find(text) != std::string::npos;
}

LONG EnumSubkey(HKEY key, DWORD index, std::string& name)
{
    char buf[kNameChars] = {};
    DWORD chars = kNameChars;
    LONG status = RegEnumKeyExA(key, index, buf, &chars, nullptr, nullptr, nullptr, nullptr);
    // The name changes only on success. Any other status, including ERROR_NO_MORE_ITEMS past the
    // last subkey, ends the callers' loops.
    if (status == ERROR_SUCCESS)
        name.assign(buf);
    return status;
}

}  // namespace

int FileContainsText(const char* path, const char* text)
{
    FILE* f = win32_fopen(path, "rt");
    if (!f)
        return 0;
    char piece[256];
    int found = 0;
    while (!found && std::fgets(piece, sizeof piece, f))
        found = std::strstr(piece, text) != nullptr;
    std::fclose(f);
    return found;
}

void DeleteMatchingInfFiles(const char* folder, const char* text)
{
    // Each level of the recursion has its own list. Subfolders are handled inside the loop, so
    // their files are deleted before those of this folder, whose turn comes after FindClose.
    std::vector<std::unique_ptr<std::string>> remembered;
    WIN32_FIND_DATAA entry{};
    std::string pattern = std::string(folder) + "\\*.*";
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string path = std::string(folder) + "\\" + entry.cFileName;
        // In a do-while loop, continue still evaluates the condition, so FindNextFileA moves on to
        // the next entry. A path of 259 characters is kept, one of 260 is passed over.
        if (path.size() > kMaxPath)
            continue;
        // The test for a leading dot also keeps out "." and "..", through which the recursion
        // would come back to the same folders.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link may lead anywhere, out of the system's folder: only real folders are searched.
            if (entry.cFileName[0] != '.' && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                DeleteMatchingInfFiles(path.c_str(), text);
            continue;
        }
        if (EndsWithInf(entry.cFileName) && FileContainsText(path.c_str(), text)) {
            remembered.push_back(std::make_unique<std::string>(path));
            if (remembered.size() == kMaxRemembered)
                break;
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    for (const auto& path : remembered)
        DeleteFileA(path->c_str());
}

// Looks at the key's own values first, then at its subkeys, going down into each until the first
// hit. A key that cannot be opened with full access counts as not holding the text.
int KeyContainsText(HKEY parent, const char* subkey, const char* text)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, subkey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    int result = 0;
    DWORD values = 0;
    // If this query fails, the count stays 0 and only the subkeys are searched.
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    std::string name, data;
    for (DWORD i = 0; i < values && !result; ++i) {
        if (EnumValueText(key, i, name, data) != ERROR_SUCCESS)
            break;
        result = ValueHolds(name, data, text);
    }
    for (DWORD i = 0; !result; ++i) {
        if (EnumSubkey(key, i, name) != ERROR_SUCCESS)
            break;
        // The name is tested first, so a subkey such as "VEN_1131&DEV_7146&SUBSYS_2002114B&REV_01"
        // is a hit without being opened.
        result = NameHolds(name, text) || KeyContainsText(key, name.c_str(), text);
    }
    RegCloseKey(key);
    return result;
}

void PurgeRegistryKey(HKEY parent, const char* subkey, const char* text)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, subkey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        std::vector<std::string> names;
        DWORD values = 0;
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr);
        std::string name, data;
        for (DWORD i = 0; i < values && names.size() < kMaxRemembered; ++i) {
            if (EnumValueText(key, i, name, data) != ERROR_SUCCESS)
                break;
            if (ValueHolds(name, data, text))
                names.push_back(name);
        }
        // Deleting a value moves the later ones to lower indexes, so deleting inside the loop
        // above would make it skip entries.
        for (const std::string& n : names)
            RegDeleteValueA(key, n.c_str());
        RegCloseKey(key);
    }
    if (RegOpenKeyExA(parent, subkey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        std::vector<std::string> names;
        std::string name;
        for (DWORD i = 0; names.size() < kMaxRemembered; ++i) {
            if (EnumSubkey(key, i, name) != ERROR_SUCCESS)
                break;
            // One hit anywhere in a subkey's tree marks the whole subkey, including entries in it
            // that do not hold the text.
            if (NameHolds(name, text) || KeyContainsText(key, name.c_str(), text))
                names.push_back(name);
        }
        // The 9x registry deletes a key with everything below it.
        for (const std::string& n : names)
            RegDeleteKeyA(key, n.c_str());
        RegCloseKey(key);
    }
}

int RunPurge(std::atomic<uint32_t>& instanceWord)
{
    const Texts& t = PRIMARYLANGID(GetSystemDefaultLangID()) == LANG_JAPANESE ? kJapanese : kEnglish;
    // fetch_or returns the word as it was before. The first instance gets bit 0 clear and goes on;
    // a later one gets it set and leaves without a message. Setting and testing in one atomic step
    // keeps two simultaneous starts from both going on.
    if (instanceWord.fetch_or(1) & 1)
        return 0;
    OSVERSIONINFOA version{};
    // The size must be filled in before the call, because GetVersionExA uses it to tell which
    // structure it was given.
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) {
        MessageBoxA(nullptr, t.noVersion, t.caption, MB_OK | MB_ICONWARNING);
        return 0;
    }
    // The purge relies on RegDeleteKeyA removing a key together with its subkeys. Systems of the
    // NT line refuse that, so they are turned away here.
    if (version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) {
        MessageBoxA(nullptr, t.otherWindows, t.caption, MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (MessageBoxA(nullptr, t.confirm, t.caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    char windows[MAX_PATH + 1] = {};
    // The result is 0 on failure and the needed size when the buffer is too small. In both cases
    // the files are skipped, but the registry rows are still purged.
    UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    if (n != 0 && n <= MAX_PATH)
        DeleteMatchingInfFiles((std::string(windows) + "\\inf").c_str(), kHardwareId);
    for (const PurgeRow& row : kPurgeRows)
        PurgeRegistryKey(HKEY_LOCAL_MACHINE, row.key, row.text);
    if (MessageBoxA(nullptr, t.restart, t.caption, MB_YESNO | MB_ICONQUESTION) == IDYES)
        ExitWindowsEx(EWX_REBOOT, 0);
    return 0;
}

}  // namespace drvpurge
