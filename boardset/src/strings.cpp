// The library's string table in its two languages, its message boxes and the colours its
// coloured texts follow.
#include <boardset/pages.h>

#include "resource.h"

#include "library.h"

#include <map>

namespace boardset {

namespace {

// The english text is set in every entry, so it can stand in wherever japanese is null.
struct LibraryString {
    const char* english;
    const char* japanese;  // null: the English text
};

// The table is built on the first call and is constant from then on. Texts with %1 are kept and
// handed out with the marker still in them, so the number has to be put in by the caller.
const std::map<UINT, LibraryString>& Strings()
{
    static const std::map<UINT, LibraryString> strings = {
        {IDS_SHEET_CAPTION, {"Tavik Properties", nullptr}},
        {IDS_INPUT1, {"INPUT 1", nullptr}},
        {IDS_INPUT2, {"INPUT 2", nullptr}},
        {IDS_START_EARLY, {"File playback will start %1 frames early", "AVI 側の再生開始が %1 ﾌﾚｰﾑ分先行します"}},
        {IDS_START_LATE, {"File playback will start %1 frames late", "AVI 側の再生開始が %1 ﾌﾚｰﾑ分遅延します"}},
        {IDS_START_NONE, {"No adjustments at playback start", "開始時の遅延調整は行いません"}},
        {IDS_STOP_EARLY, {"Deck recording will stop %1 frames early", "ﾃﾞｯｷ側の録画停止が %1 ﾌﾚｰﾑ分先行します"}},
        {IDS_STOP_LATE, {"Deck recording will stop %1 frames late", "ﾃﾞｯｷ側の録画停止が %1 ﾌﾚｰﾑ分遅延します"}},
        {IDS_STOP_NONE, {"No adjustments at recording stop", "停止時の遅延調整は行いません"}},
        {IDS_POSITION_BEFORE, {"Start %1 steps before the paused frame", "録画開始時に %1 ｽﾃｯﾌﾟ巻き戻します"}},
        {IDS_POSITION_AFTER, {"Start %1 steps after the paused frame", "録画開始時に %1 ｽﾃｯﾌﾟ先に進めます"}},
        {IDS_POSITION_NONE, {"No adjustments", "録画開始位置の補正は行いません"}},
        {IDS_OUTPUT_YUV,
         {"YUV and S-Video output cannot be used at the same time.\nPlease make sure that the S-Video ( VIDEO OUT2 )  "
          "connector is disconnected.",
          "YUV 出力と S-VIDEO 出力は同時に使用できません。\nVIDEO OUT2 に接続しているｹｰﾌﾞﾙがあれば外してください。"}},
        {IDS_OUTPUT_SVIDEO,
         {"YUV and S-Video output cannot be used at the same time.\nPlease make sure that the YUV out connectors are "
          "disconnected.",
          "YUV 出力と S-VIDEO 出力は同時に使用できません。\nYUV OUT に接続しているｹｰﾌﾞﾙがあれば外してください。"}},
        {IDS_RESTART, {"To update system, Windows will restart.", "新しい設定を有効にするためにｺﾝﾋﾟｭｰﾀを再起動します。"}},
    };
    return strings;
}

// Goes by the system's default language, not the user's, and compares only the primary language,
// so a sublanguage makes no difference.
bool Japanese()
{
    return PRIMARYLANGID(GetSystemDefaultLangID()) == LANG_JAPANESE;
}

// The library's name, under which its message boxes appear.
constexpr const char* kLibraryTitle = "boardset";

// Filled from Windows on the first call only. After that an entry changes through SetSystemColour
// alone, so a new system colour has to be written here before anything reads it.
std::map<int, COLORREF>& SystemColours()
{
    static std::map<int, COLORREF> colours = {
        {kColourCaptionText, GetSysColor(COLOR_CAPTIONTEXT)},
        {kColourButtonFace, GetSysColor(COLOR_BTNFACE)},
    };
    return colours;
}

}  // namespace

// An id that is not in the table gives an empty string, not an error.
std::string LoadLibraryString(UINT id)
{
    auto it = Strings().find(id);
    if (it == Strings().end())
        return {};
    // The Japanese text needs both a Japanese system and an entry that has one: IDS_INPUT1 gives
    // "INPUT 1" on every system.
    return Japanese() && it->second.japanese ? it->second.japanese : it->second.english;
}

// Returns the button that MessageBoxA reports, so a style with several buttons can be used to ask
// a question.
int LibraryMessageBox(UINT stringId, UINT style)
{
    // Over the sheet while it is up (its active window), else over the program's.
    return MessageBoxA(GetActiveWindow(), LoadLibraryString(stringId).c_str(), kLibraryTitle, style);
}

// This text is built here and not taken from the table, so it is English on a Japanese system too.
// Both limits are named: 1 and 10 give "between 1 and 10."
void ShowRangeMessage(int low, int high)
{
    const std::string text = "Please enter an integer between " + std::to_string(low) + " and " +
                             std::to_string(high) + ".";
    MessageBoxA(GetActiveWindow(), text.c_str(), kLibraryTitle, MB_ICONEXCLAMATION);
}

// An unknown index gives 0, which is black. The lookup uses find because operator[] would add an
// entry for it.
COLORREF SystemColour(int index)
{
    auto it = SystemColours().find(index);
    return it == SystemColours().end() ? 0 : it->second;
}

// Changes the table only: a ColouredStatic keeps the colours it copied until its OnSysColorChange
// runs.
void SetSystemColour(int index, COLORREF colour)
{
    SystemColours()[index] = colour;
}

// The brush is copied from background_, so background_ has to be declared before brush_ in the
// class.
ColouredStatic::ColouredStatic()
    : text_(SystemColour(kColourCaptionText)),
      background_(SystemColour(kColourButtonFace)),
      brush_(background_)
{
}

// The flag keeps this colour through later system colour changes, even when it equals the
// system's.
void ColouredStatic::SetTextColour(COLORREF colour)
{
    text_ = colour;
    textChosen_ = true;
}

// The brush changes along with the background, so the area around the text matches the area behind
// it.
void ColouredStatic::SetBackgroundColour(COLORREF colour)
{
    background_ = colour;
    brush_ = colour;
    backgroundChosen_ = true;
}

// Reads the table and not Windows, so SetSystemColour has to come first. Text and background are
// handled separately: with only the text colour chosen, the background still follows the system.
void ColouredStatic::OnSysColorChange()
{
    if (!textChosen_)
        text_ = SystemColour(kColourCaptionText);
    if (!backgroundChosen_) {
        background_ = SystemColour(kColourButtonFace);
        brush_ = background_;
    }
}

}  // namespace boardset
