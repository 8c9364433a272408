// Sync Rec: signed offsets from 16-bit adjustments, descriptions with the value's size in the
// colour of its sign, and what the edit fields take.
#include "boardsettest.h"
#include "resource.h"

#include <vector>

using namespace boardsettest;
using namespace boardset;

namespace {

// A COLORREF holds red in its low byte and blue in its third, so 0x000080 is half-strength red and
// 0x800000 half-strength blue; read as RGB hex the two would be swapped.
constexpr COLORREF kDarkRed = 0x000080;
constexpr COLORREF kDarkBlue = 0x800000;
constexpr COLORREF kDarkGreen = 0x008000;

// Ties the three controls of one offset to the adjustment number that stores it on the board.
struct Row {
    int slider, edit, text;
    DWORD adjustment;
};
// The order matters: a case's row indexes this table and is also handed to page.Description(), so
// both must count start, stop and position as 0, 1 and 2.
const Row kRows[] = {{IDC_START_SLIDER, IDC_START_EDIT, IDC_START_TEXT, 16},
                     {IDC_STOP_SLIDER, IDC_STOP_EDIT, IDC_STOP_TEXT, 17},
                     {IDC_POSITION_SLIDER, IDC_POSITION_EDIT, IDC_POSITION_TEXT, 18}};

// One offset value with the sentence and colour expected for it; the sign picks the wording and
// the colour, and the sentence gives the size without a minus.
struct DescriptionCase {
    size_t row;
    int value;
    const char* text;
    COLORREF colour;
};

class SyncRecDescription : public BoardsetTest, public ::testing::WithParamInterface<DescriptionCase>
{
};

TEST_P(SyncRecDescription, NamesTheSizeInTheColourOfTheSign)
{
    const DescriptionCase& c = GetParam();
    const Row& r = kRows[c.row];
    Open();
    // The value the page starts with and the same value from the slider.
    ASSERT_TRUE(KvtSetAdjustment(r.adjustment, static_cast<DWORD>(c.value)));
    auto& page = Show(&CConfigPropertySheet::SyncRecPage);
    EXPECT_EQ(page.Text(r.edit), std::to_string(c.value));
    EXPECT_EQ(page.Pos(r.slider), c.value);
    EXPECT_EQ(page.Text(r.text), c.text);
    EXPECT_EQ(page.TextColour(r.text), c.colour);
    EXPECT_EQ(page.Description(c.row).TextColour(), c.colour);
    // The slider already stands at the value, so it is moved away first to make the second move a
    // real change: -5 goes to 0 and back, while 0 goes to 1 and back.
    ASSERT_TRUE(page.MoveSlider(r.slider, c.value == 0 ? 1 : 0));
    ASSERT_TRUE(page.MoveSlider(r.slider, c.value));
    EXPECT_EQ(page.Text(r.text), c.text);
    EXPECT_EQ(page.TextColour(r.text), c.colour);
    // The adjustment is written as a DWORD, where -5 becomes 0xFFFFFFFB; Signed() has to give the
    // negative number back.
    EXPECT_EQ(Signed(r.adjustment), c.value);
}

// Each row gets a negative, a zero and a positive value; -300 and 300 are the ends of the range
// the edit fields accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncRecDescription,
    ::testing::Values(DescriptionCase{0, -5, "File playback will start 5 frames early", kDarkRed},
                      DescriptionCase{0, 0, "No adjustments at playback start", kDarkBlue},
                      DescriptionCase{0, 12, "File playback will start 12 frames late", kDarkGreen},
                      DescriptionCase{1, -300, "Deck recording will stop 300 frames early", kDarkRed},
                      DescriptionCase{1, 0, "No adjustments at recording stop", kDarkBlue},
                      DescriptionCase{1, 3, "Deck recording will stop 3 frames late", kDarkGreen},
                      DescriptionCase{2, -2, "Start 2 steps before the paused frame", kDarkRed},
                      DescriptionCase{2, 0, "No adjustments", kDarkBlue},
                      DescriptionCase{2, 300, "Start 300 steps after the paused frame", kDarkGreen}),
    [](const auto& info) {
        // Test names can't hold a minus sign, so it is spelled out: row 1 with -300 becomes
        // "Row1Minus300". That also keeps a value and its negative apart within a row.
        const int v = info.param.value;
        return "Row" + std::to_string(info.param.row) + (v < 0 ? "Minus" : "") + std::to_string(v < 0 ? -v : v);
    });

class SyncRecPage : public BoardsetTest
{
};

TEST_F(SyncRecPage, DescriptionsAreInTheMachinesLanguage)
{
    // Set ahead of Open() and Show(), so that the choice of language is in place before the page
    // and its descriptions are made.
    language = 1041;
    Open();
    ASSERT_TRUE(KvtSetAdjustment(16, static_cast<DWORD>(-5)));
    ASSERT_TRUE(KvtSetAdjustment(17, 0));
    ASSERT_TRUE(KvtSetAdjustment(18, 4));
    auto& page = Show(&CConfigPropertySheet::SyncRecPage);
    EXPECT_EQ(page.Text(IDC_START_TEXT), "AVI 側の再生開始が 5 ﾌﾚｰﾑ分先行します");
    EXPECT_EQ(page.Text(IDC_STOP_TEXT), "停止時の遅延調整は行いません");
    EXPECT_EQ(page.Text(IDC_POSITION_TEXT), "録画開始時に 4 ｽﾃｯﾌﾟ先に進めます");
}

// The defaults arrive as 16-bit values: 0xFFF9 is -7.
TEST_F(SyncRecPage, DefaultsAreSignedFrames)
{
    Open();
    auto& page = Show(&CConfigPropertySheet::SyncRecPage);
    // Defaults are read 128 above the adjustment they belong to, so 145 is the default of 17, the
    // stop offset.
    ASSERT_EQ(KvtGetAdjustment(145), 0xFFF9u);
    // Takes the stop offset away from -7, so that the button has a visible change to make.
    ASSERT_TRUE(page.MoveSlider(IDC_STOP_SLIDER, 100));
    ASSERT_TRUE(page.Click(IDC_DEFAULT));
    EXPECT_EQ(page.Text(IDC_START_EDIT), "7");
    EXPECT_EQ(page.Text(IDC_STOP_EDIT), "-7");
    EXPECT_EQ(page.Pos(IDC_STOP_SLIDER), -7);
    EXPECT_EQ(page.Text(IDC_STOP_TEXT), "Deck recording will stop 7 frames early");
    EXPECT_EQ(page.Text(IDC_POSITION_EDIT), "0");
    EXPECT_EQ(Signed(16), 7);
    EXPECT_EQ(Signed(17), -7);
    EXPECT_EQ(Signed(18), 0);
}

TEST_F(SyncRecPage, EditFieldsTakeSignedNumbersInRange)
{
    Open();
    auto& page = Show(&CConfigPropertySheet::SyncRecPage);
    // A minus alone is not yet a number: the board keeps its starting 7, and no box appears, as
    // the single message expected at the end shows.
    ASSERT_TRUE(page.TypeText(IDC_START_EDIT, "-"));
    EXPECT_EQ(Signed(16), 7);
    ASSERT_TRUE(page.TypeText(IDC_START_EDIT, "-12"));
    EXPECT_EQ(Signed(16), -12);
    EXPECT_EQ(page.Pos(IDC_START_SLIDER), -12);
    EXPECT_EQ(page.Text(IDC_START_TEXT), "File playback will start 12 frames early");
    // One below the lower limit: the entry is refused with a message and the board stays at the
    // last accepted value, -12.
    ASSERT_TRUE(page.TypeText(IDC_START_EDIT, "-301"));
    EXPECT_EQ(Signed(16), -12);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please enter an integer between -300 and 300."});
}

TEST_F(SyncRecPage, OkSavesTheOffsetsAndCancelRestoresThem)
{
    Open();
    auto& page = Show(&CConfigPropertySheet::SyncRecPage);
    ASSERT_TRUE(page.MoveSlider(IDC_START_SLIDER, -5));
    EXPECT_EQ(sheet->PressOK(), IDOK);
    EXPECT_EQ(BoardIniInt("SyncRec.Delay"), -5);
    // The same page object is used again after OK, found through its index in the sheet.
    ASSERT_TRUE(sheet->ShowPage(sheet->PageIndex(&page)));
    ASSERT_TRUE(page.MoveSlider(IDC_START_SLIDER, 40));
    ASSERT_TRUE(page.MoveSlider(IDC_POSITION_SLIDER, -40));
    // Cancel returns to what OK last saved, not to the values the test began with: the start
    // offset goes from 40 to -5, not to 7. The position, unchanged at that OK, goes from -40 to 0.
    sheet->PressCancel();
    EXPECT_EQ(Signed(16), -5);
    EXPECT_EQ(Signed(18), 0);
    EXPECT_EQ(BoardIniInt("SyncRec.Delay"), -5);
}

// The coloured text keeps the colours it was given and follows the system in the others.
TEST(ColouredStatic, FollowsSystemColoursItWasNotGiven)
{
    // System colours outlive this test's objects, so both are kept here and put back before the
    // end.
    const COLORREF caption = SystemColour(kColourCaptionText), face = SystemColour(kColourButtonFace);
    ColouredStatic text;
    EXPECT_EQ(text.TextColour(), caption);
    EXPECT_EQ(text.BackgroundColour(), face);
    // Only the text colour is given at first; the background still belongs to the system and must
    // change with it.
    text.SetTextColour(kDarkRed);
    SetSystemColour(kColourCaptionText, 0x123456);
    SetSystemColour(kColourButtonFace, 0x654321);
    text.OnSysColorChange();
    EXPECT_EQ(text.TextColour(), kDarkRed);
    EXPECT_EQ(text.BackgroundColour(), 0x654321u);
    EXPECT_EQ(text.BrushColour(), 0x654321u);
    text.SetBackgroundColour(0x111111);
    // Restores the face colour and serves as a second system change, which the background, now
    // given as 0x111111, must ignore.
    SetSystemColour(kColourButtonFace, face);
    text.OnSysColorChange();
    EXPECT_EQ(text.BrushColour(), 0x111111u);
    SetSystemColour(kColourCaptionText, caption);
}

}  // namespace
