/*
 * Builds the traces of an installed system: the board's INI settings, template and inf files, and
 * registry values. Text files all go through one helper that makes the folders and writes the
 * whole file, with paths rooted at the folder Windows reports. Registry values go through another
 * that creates the key and stores a string. Template text is composed apart from writing, so it
 * can be had without touching the disk. Failure comes back as false, and whatever was written
 * before it stays.
 */
#include "setuphost.h"

#include <cstring>
#include <string>

namespace setuphost {

namespace {

// Takes a full path with a drive, since the search for backslashes starts at index 3, behind
// "C:\". For C:\Windows\inf\a.inf it stops at 10 and 14, making C:\Windows and then
// C:\Windows\inf. CreateDirectoryA's result is ignored because it also fails for a folder that
// exists; a folder that is really absent makes CreateFileA fail.
bool WriteWholeFile(const std::string& windowsPath, const std::string& text)
{
    // The folders on the way are made first.
    for (size_t i = 3; (i = windowsPath.find('\\', i)) != std::string::npos; ++i)
        CreateDirectoryA(windowsPath.substr(0, i).c_str(), nullptr);
    // CREATE_ALWAYS empties an existing file, so no tail of a longer old text remains.
    HANDLE h = CreateFileA(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as failure too.
    BOOL ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(h);
    return ok;
}

std::string WindowsFolder()
{
    char buf[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(buf, MAX_PATH);
    return buf;
}

// Opens the key under HKEY_LOCAL_MACHINE or creates it with its missing parents; an existing value
// of that name is replaced.
bool SetString(const char* keyPath, const char* name, const char* value)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value includes the terminating null, hence the + 1.
    bool ok = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1)) ==
              ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

}  // namespace

bool WriteBoardSettings(int videoStandard, int displayAdapter, int boxConnect)
{
    const struct {
        const char* key;
        int value;
    } keys[] = {{"VIDEOSTANDARD", videoStandard}, {"DISPLAYADAPTER", displayAdapter}, {"BOXCONNECT", boxConnect}};
    for (const auto& k : keys) {
        // Skipping does not delete: a key already in the file keeps its value.
        if (k.value < 0)
            continue;
        // A bare file name makes the profile call use the Windows folder.
        if (!WritePrivateProfileStringA("TAVIK", k.key, std::to_string(k.value).c_str(), "SARVICO.INI"))
            return false;
    }
    return true;
}

TemplateSection SetupTemplateSection(bool pal, bool japanese)
{
    TemplateSection s;
    s.name = pal ? "Sarvico Tavik PAL" : "Sarvico Tavik NTSC";
    s.keys = {
        {"TV", pal ? "2" : "4"},
        {"FrameSizeSel", pal ? "22" : "20"},
        {"Width", "720"},
        {"Height", pal ? "576" : "480"},
        {"field", "1"},
        {"OTracks", "3"},
        {"Codec", "mzdv"},
        {"AudioSel", "0"},
    };
    if (japanese) {
        s.keys.push_back({"詳細0", "Sarvico Tavik を使用して、"});
        s.keys.push_back({"詳細1", pal ? "PALﾄﾞﾛｯﾌﾟﾌﾚｰﾑ、解像度 720 × 576、" : "NTSCﾄﾞﾛｯﾌﾟﾌﾚｰﾑ、解像度 720 × 480、"});
        s.keys.push_back({"詳細2", "ｵｰﾃﾞｨｵ品質 ｶｽﾀﾑのﾋﾞﾃﾞｵを作成"});
        s.keys.push_back({"詳細3", "するのに最適な設定です。"});
    } else {
        // One description runs on over the four values, so their order matters.
        s.keys.push_back({"Description0", "This is the most optimized settings"});
        s.keys.push_back({"Description1", "for using the MediaStudio Pro with"});
        s.keys.push_back({"Description2", pal ? "Tavik(PAL drop frame, 720x576," : "Tavik(NTSC drop frame, 720x480,"});
        s.keys.push_back({"Description3", "Audio custom)"});
    }
    return s;
}

std::string TemplateFileText(const std::vector<TemplateSection>& sections)
{
    std::string text;
    for (const TemplateSection& s : sections) {
        text += "[" + s.name + "]\r\n";
        for (const auto& [key, value] : s.keys)
            text += key + "=" + value + "\r\n";
        // A blank line follows each section, the last one too; an empty list gives empty text.
        text += "\r\n";
    }
    return text;
}

bool WriteTemplateFile(const std::vector<TemplateSection>& sections)
{
    return WriteWholeFile(WindowsFolder() + "\\ULEAD.DAT\\PRJTMP.DAT", TemplateFileText(sections));
}

bool WriteInfFile(const std::string& relativePath, const std::string& text)
{
    return WriteWholeFile(WindowsFolder() + "\\inf\\" + relativePath, text);
}

bool WriteDriverRegistry()
{
    const char* id = "VEN_1131&DEV_7146&SUBSYS_2002114B";
    const std::string pci = std::string("Enum\\PCI\\") + id + "&REV_01\\BUS_00&DEV_0B&FUNC_00";
    // The && chain stops at the first value that fails. The board's hardware id is spelled out
    // again in the Prob value name below, so both must change together.
    return SetString(pci.c_str(), "DeviceDesc", "Tavik DV board") &&
           SetString("Enum\\PCI\\VEN_8086&DEV_7190&SUBSYS_00000000&REV_03\\BUS_00&DEV_00&FUNC_00", "DeviceDesc",
                     "Host bridge") &&
           SetString("System\\CurrentControlSet\\control\\ASD\\Prob\\{CF2524C0-29AE-11CF-97EA-00AA0034319D}",
                     "PCI\\VEN_1131&DEV_7146&SUBSYS_2002114B&REV_01", "1") &&
           SetString("System\\CurrentControlSet\\control\\ASD\\Prob\\{CF2524C0-29AE-11CF-97EA-00AA0034319D}",
                     "PCI\\VEN_8086&DEV_7190", "1") &&
           SetString("System\\CurrentControlSet\\Services\\Class\\MEDIA\\0004", "DriverDesc", "Tavik DV board") &&
           SetString("System\\CurrentControlSet\\Services\\Class\\MEDIA\\0001", "DriverDesc", "Sound card") &&
           SetString("System\\CurrentControlSet\\control\\MediaResources\\icm\\vidc.MZDV", "Driver", "mzdvcodc.dll") &&
           SetString("System\\CurrentControlSet\\control\\MediaResources\\icm\\vidc.IV50", "Driver", "ir50_32.dll") &&
           SetString("SOFTWARE\\Sarvico\\mzdvcodc\\codec\\10000", "Description", "Tavik DV codec") &&
           SetString("SOFTWARE\\Sarvico\\mzdvcodc\\codec\\10000", "Version", "1.0") &&
           SetString("SOFTWARE\\Sarvico\\Tavik\\Settings\\1", "ALLOCATE", "5242880") &&
           SetString("SOFTWARE\\Sarvico\\Tavik\\Other", "Keep", "1");
}

}  // namespace setuphost
