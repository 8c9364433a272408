// INPUT 1 and INPUT 2: each change reaches the board at once, cancel takes back only what the
// page changed, apply keeps and saves, and the default button restores the board's defaults.
#include "boardsettest.h"
#include "resource.h"

#include <vector>

using namespace boardsettest;
using namespace boardset;

namespace {

struct Row {
    int slider, edit;
    DWORD item, defaultItem;
    int high;
};
const Row kRows[] = {
    {IDC_BRIGHTNESS_SLIDER, IDC_BRIGHTNESS_EDIT, 3, 131, 255},
    {IDC_CONTRAST_SLIDER, IDC_CONTRAST_EDIT, 4, 132, 255},
    {IDC_SATURATION_SLIDER, IDC_SATURATION_EDIT, 5, 133, 255},
    {IDC_HUE_SLIDER, IDC_HUE_EDIT, 6, 134, 255},
    {IDC_SHARPNESS_SLIDER, IDC_SHARPNESS_EDIT, 2, 130, 3},
};

class InputPage : public BoardsetTest, public ::testing::WithParamInterface<int>
{
protected:
    int input() const { return GetParam(); }
    DWORD Quality(DWORD item) const { return KvtGetInputQuality(input(), item); }
};

TEST_P(InputPage, ShowsTheBoardsValuesAndSwitchesTheBoardToItsInput)
{
    Open();
    ASSERT_TRUE(KvtSetInputChannel(1 - input()));
    ASSERT_TRUE(KvtSetInputQuality(input(), 5, 77));
    ASSERT_TRUE(KvtSetAudioMapping(input(), 0x81));
    auto& page = ShowInput(input());
    EXPECT_EQ(KvtGetInputChannel(), static_cast<DWORD>(input()));
    EXPECT_EQ(sheet->SelectedInput(), input());
    EXPECT_EQ(sheet->StartPageIdentity(), input());
    EXPECT_EQ(page.Caption(), input() == 0 ? "INPUT 1" : "INPUT 2");
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.slider);
        EXPECT_EQ(page.Pos(r.slider), static_cast<int>(Quality(r.item)));
        EXPECT_EQ(page.Text(r.edit), std::to_string(Quality(r.item)));
        EXPECT_EQ(page.Item(r.slider).high, r.high);
    }
    EXPECT_EQ(page.Text(IDC_SATURATION_EDIT), "77");
    EXPECT_EQ(page.Checked(IDC_SETUP_0IRE), Quality(7) == 0);
    EXPECT_EQ(page.Checked(IDC_SETUP_75IRE), Quality(7) == 1);
    EXPECT_EQ(page.Selection(IDC_AUDIO_SOURCE), 1);
}

// Every slider writes on every move and keeps its edit field in step; the routed input's picture
// changes at once in the decoder.
TEST_P(InputPage, SlidersAndEditFieldsWriteAtOnce)
{
    Open();
    auto& page = ShowInput(input());
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.slider);
        const int value = r.high == 3 ? 1 : 201;
        ASSERT_TRUE(page.MoveSlider(r.slider, value));
        EXPECT_EQ(Quality(r.item), static_cast<DWORD>(value));
        EXPECT_EQ(page.Text(r.edit), std::to_string(value));
        ASSERT_TRUE(page.TypeText(r.edit, "2"));
        EXPECT_EQ(Quality(r.item), 2u);
        EXPECT_EQ(page.Pos(r.slider), 2);
    }
    EXPECT_TRUE(page.Modified());
    ASSERT_TRUE(page.MoveSlider(IDC_BRIGHTNESS_SLIDER, 200));
    ASSERT_TRUE(PumpUntil([&] { return board->State().decoder[0x0A] == 200; }, 5000));
    EXPECT_TRUE(BoxTexts().empty());
}

// An empty text or a lone minus is not taken; a number outside the range or no number at all
// gets the range message, and neither reaches the board.
TEST_P(InputPage, EditTextsOutsideTheRangeAreNotTaken)
{
    Open();
    auto& page = ShowInput(input());
    const DWORD before = Quality(3);
    for (const char* text : {"", "-", "256", "-1", "1x"})
        ASSERT_TRUE(page.TypeText(IDC_BRIGHTNESS_EDIT, text)) << text;
    EXPECT_EQ(Quality(3), before);
    EXPECT_EQ(page.Pos(IDC_BRIGHTNESS_SLIDER), static_cast<int>(before));
    EXPECT_EQ(BoxTexts().size(), 3u);
    EXPECT_EQ(boxes.boxes().back().text, "Please enter an integer between 0 and 255.");
    EXPECT_EQ(Quality(2), static_cast<DWORD>(page.Pos(IDC_SHARPNESS_SLIDER)));
    ASSERT_TRUE(page.TypeText(IDC_SHARPNESS_EDIT, "4"));
    EXPECT_EQ(boxes.boxes().back().text, "Please enter an integer between 0 and 3.");
}

// Cancel writes back only what the page changed: a value the board changed behind the page
// stays as it is.
TEST_P(InputPage, CancelRestoresOnlyWhatThePageChanged)
{
    Open();
    auto& page = ShowInput(input());
    const DWORD brightness = Quality(3);
    const std::string saved = BoardIni();
    ASSERT_TRUE(page.MoveSlider(IDC_BRIGHTNESS_SLIDER, 200));
    ASSERT_TRUE(KvtSetInputQuality(input(), 4, 99));
    sheet->PressCancel();
    EXPECT_EQ(Quality(3), brightness);
    EXPECT_EQ(Quality(4), 99u);
    EXPECT_EQ(BoardIni(), saved);
}

TEST_P(InputPage, ApplyKeepsTheNewValuesAndSavesThem)
{
    Open();
    auto& page = ShowInput(input());
    ASSERT_TRUE(page.MoveSlider(IDC_BRIGHTNESS_SLIDER, 200));
    ASSERT_TRUE(page.SelectItem(IDC_AUDIO_SOURCE, 1 - input()));
    sheet->PressApply();
    EXPECT_FALSE(page.Modified());
    EXPECT_EQ(BoardIniInt(input() == 0 ? "VIN1.Brightness" : "VIN2.Brightness"), 200);
    sheet->PressCancel();
    EXPECT_EQ(Quality(3), 200u);
    EXPECT_EQ(KvtGetAudioMapping(input()), input() == 0 ? 0x81u : 0x80u);
}

TEST_P(InputPage, DefaultButtonTakesTheBoardsDefaults)
{
    Open();
    auto& page = ShowInput(input());
    for (const Row& r : kRows)
        ASSERT_TRUE(page.MoveSlider(r.slider, 1));
    ASSERT_TRUE(page.SelectItem(IDC_AUDIO_SOURCE, 3));
    ASSERT_TRUE(page.Click(IDC_DEFAULT));
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.slider);
        EXPECT_EQ(Quality(r.item), Quality(r.defaultItem));
        EXPECT_EQ(page.Text(r.edit), std::to_string(Quality(r.defaultItem)));
    }
    EXPECT_EQ(KvtGetAudioMapping(input()), 0x80u + input());
    EXPECT_EQ(page.Selection(IDC_AUDIO_SOURCE), input());
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputPage, ::testing::Values(0, 1),
                         [](const auto& info) { return "Input" + std::to_string(info.param + 1); });

struct MappingCase {
    uint16_t revision;
    std::vector<std::string> items;
    int firstSelection;  // of digital audio in 1 on input 1
};

class Mapping : public BoardsetTest, public ::testing::WithParamInterface<MappingCase>
{
};

// The list follows the revision; a source the board reports outside it leaves no selection.
TEST_P(Mapping, ListsTheSourcesOfTheRevision)
{
    Open(kNtsc, GetParam().revision);
    ASSERT_TRUE(KvtSetAudioMapping(0, 0x90));
    ASSERT_TRUE(KvtSetAudioMapping(1, 0xB0));
    auto& first = ShowInput(0);
    EXPECT_EQ(first.ItemTexts(IDC_AUDIO_SOURCE), GetParam().items);
    EXPECT_EQ(first.Selection(IDC_AUDIO_SOURCE), GetParam().firstSelection);
    auto& second = ShowInput(1);
    EXPECT_EQ(second.Selection(IDC_AUDIO_SOURCE), -1);
    ASSERT_TRUE(second.SelectItem(IDC_AUDIO_SOURCE, static_cast<int>(GetParam().items.size()) - 1));
    EXPECT_EQ(KvtGetAudioMapping(1), GetParam().revision == 0x201 ? 0xA0u : 0x81u);
}

INSTANTIATE_TEST_SUITE_P(
    Revisions, Mapping,
    ::testing::Values(MappingCase{0x101, {"AUDIO IN1", "AUDIO IN2"}, -1},
                      MappingCase{0x201, {"AUDIO IN1", "AUDIO IN2", "DIGITAL AUDIO IN1", "DIGITAL AUDIO IN2"}, 2}),
    [](const auto& info) { return "Revision" + std::to_string(info.param.revision >> 8); });

// The setup level exists only with NTSC; a new level makes the board adapt the picture, which
// the page reads back and shows.
class SetupLevel : public BoardsetTest
{
};

TEST_F(SetupLevel, OnNtscAdaptsThePicture)
{
    Open(kNtsc);
    ASSERT_TRUE(KvtSetInputQuality(0, 3, 100));
    auto& page = ShowInput(0);
    EXPECT_TRUE(page.Enabled(IDC_SETUP_0IRE));
    EXPECT_TRUE(page.Enabled(IDC_SETUP_75IRE));
    ASSERT_TRUE(page.Click(IDC_SETUP_75IRE));
    EXPECT_EQ(KvtGetInputQuality(0, 7), 1u);
    EXPECT_EQ(page.Text(IDC_BRIGHTNESS_EDIT), std::to_string(KvtGetInputQuality(0, 3)));
    EXPECT_EQ(page.Text(IDC_CONTRAST_EDIT), std::to_string(KvtGetInputQuality(0, 4)));
    EXPECT_EQ(KvtGetInputQuality(0, 3), 140u);
    // Cancel puts the setup level back first, then the brightness the page began with, which the
    // board's adaptation to the old level would otherwise overwrite.
    ASSERT_TRUE(page.MoveSlider(IDC_CONTRAST_SLIDER, 10));
    sheet->PressCancel();
    EXPECT_EQ(KvtGetInputQuality(0, 7), 0u);
    EXPECT_EQ(KvtGetInputQuality(0, 3), 100u);
}

TEST_F(SetupLevel, IsDisabledOnPal)
{
    Open(kPal);
    auto& page = ShowInput(1);
    EXPECT_FALSE(page.Enabled(IDC_SETUP_0IRE));
    EXPECT_FALSE(page.Enabled(IDC_SETUP_75IRE));
    EXPECT_FALSE(page.Click(IDC_SETUP_75IRE));
    EXPECT_FALSE(page.Modified());
}

}  // namespace
