/*
 * Deletes the NTSC and PAL template sections from the editing application's file, provided they
 * still look as set-up wrote them. RemoveProjectTemplates locates the file and judges the two
 * sections separately. SectionIsSetupsOwn compares the common keys and then the descriptions in
 * the system's language, and a single mismatch keeps the section.
 */
#include "Templates.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

struct KeyText {
    const char* key;
    const char* ntsc;
    const char* pal;
};

// What set-up wrote in every language; a key matches when its value begins with the whole text.
constexpr KeyText kCommonKeys[] = {
    {"TV", "4", "2"},
    {"FrameSizeSel", "20", "22"},
    {"Width", "720", "720"},
    {"Height", "480", "576"},
    {"field", "1", "1"},
    {"OTracks", "3", "3"},
    {"Codec", "mzdv", "mzdv"},
    {"AudioSel", "0", "0"},
};

constexpr KeyText kEnglishDescriptions[] = {
    {"Description0", "This is the most optimized settings", "This is the most optimized settings"},
    {"Description1", "for using the MediaStudio Pro with", "for using the MediaStudio Pro with"},
    {"Description2", "Tavik(NTSC drop frame, 720x480,", "Tavik(PAL drop frame, 720x576,"},
    {"Description3", "Audio custom)", "Audio custom)"},
};

constexpr KeyText kJapaneseDescriptions[] = {
    {"詳細0", "Sarvico Tavik を使用して、", "Sarvico Tavik を使用して、"},
    {"詳細1", "NTSCﾄﾞﾛｯﾌﾟﾌﾚｰﾑ、解像度 720 × 480、", "PALﾄﾞﾛｯﾌﾟﾌﾚｰﾑ、解像度 720 × 576、"},
    {"詳細2", "ｵｰﾃﾞｨｵ品質 ｶｽﾀﾑのﾋﾞﾃﾞｵを作成", "ｵｰﾃﾞｨｵ品質 ｶｽﾀﾑのﾋﾞﾃﾞｵを作成"},
    {"詳細3", "するのに最適な設定です。", "するのに最適な設定です。"},
};

bool KeyMatches(const char* section, const KeyText& k, bool pal, const char* file)
{
    char value[256] = {};
    GetPrivateProfileStringA(section, k.key, "", value, sizeof value, file);
    const char* expected = pal ? k.pal : k.ntsc;
    // For the expected "720", a value "720,1" matches and "72" does not. A missing key reads as
    // empty and fails, since none of the expected texts is empty.
    return std::strncmp(value, expected, std::strlen(expected)) == 0;
}

bool SectionIsSetupsOwn(const char* section, bool pal, const char* file)
{
    for (const KeyText& k : kCommonKeys)
        if (!KeyMatches(section, k, pal, file))
            return false;
    // 1041 is the language id of Japanese (Japan); any other id selects the English descriptions.
    const bool japanese = GetSystemDefaultLangID() == 1041;
    for (const KeyText& k : japanese ? kJapaneseDescriptions : kEnglishDescriptions)
        if (!KeyMatches(section, k, pal, file))
            return false;
    return true;
}

}  // namespace

int RemoveProjectTemplates()
{
    char windows[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    if (n == 0 || n > MAX_PATH)
        return 0;
    std::string file = std::string(windows) + "\\ULEAD.DAT\\PRJTMP.DAT";
    // Opened only to learn whether the file exists. The share flags allow this while another
    // program is reading or writing it.
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(h);
    const struct {
        const char* name;
        bool pal;
    } sections[] = {{"Sarvico Tavik NTSC", false}, {"Sarvico Tavik PAL", true}};
    // A null key name makes WritePrivateProfileStringA delete the whole section with its keys.
    for (const auto& s : sections)
        if (SectionIsSetupsOwn(s.name, s.pal, file.c_str()))
            WritePrivateProfileStringA(s.name, nullptr, nullptr, file.c_str());
    return 0;
}
