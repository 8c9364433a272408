// Detailed Settings 1: the output list per standard, what a new standard changes at once, the
// DV format's audio rate, the output messages on apply and the defaults.
#include "boardsettest.h"
#include "resource.h"

#include <vector>

using namespace boardsettest;
using namespace boardset;

namespace {

// The order counts, because the tests choose outputs by index: 3 is YUV with 7.5 IRE here, while
// the PAL list ends at index 1.
const std::vector<std::string> kNtscOutputs = {"S-VIDEO ( 0 IRE )", "S-VIDEO ( 7.5 IRE )", "YUV ( 0 IRE )",
                                               "YUV ( 7.5 IRE )"};
const std::vector<std::string> kPalOutputs = {"S-VIDEO", "YUV"};

// The tests put the board's adjustments in place before ShowDetail, so that the page begins with
// them.
class DetailPage : public BoardsetTest
{
protected:
    CDetailConfigPropertyPage& ShowDetail() { return Show(&CConfigPropertySheet::DetailPage); }
};

class DetailByStandard : public DetailPage, public ::testing::WithParamInterface<boardsim::VideoStandard>
{
};

// The values are picked so that each list has to leave its first item, except the standard under
// NTSC; a page that ignored the board would fail.
TEST_P(DetailByStandard, ShowsTheBoardsSettingsWithTheStandardsOutputs)
{
    const bool pal = GetParam() == kPal;
    Open(GetParam());
    ASSERT_TRUE(KvtSetAdjustment(11, 1));
    ASSERT_TRUE(KvtSetAdjustment(7, 1));
    // Adjustment 8 holds 0 for DVCAM and 192 for DV, so 0 selects the second item of the format
    // list.
    ASSERT_TRUE(KvtSetAdjustment(8, 0));
    ASSERT_TRUE(KvtSetAdjustment(2, 1));
    auto& page = ShowDetail();
    EXPECT_EQ(page.ItemTexts(IDC_STANDARD), (std::vector<std::string>{"NTSC", "PAL"}));
    EXPECT_EQ(page.Selection(IDC_STANDARD), pal ? 1 : 0);
    EXPECT_EQ(page.ItemTexts(IDC_OUTPUT), pal ? kPalOutputs : kNtscOutputs);
    // Compared by the item's data because the index differs: YUV comes after two S-VIDEO items
    // with NTSC but after one with PAL.
    EXPECT_EQ(page.Item(IDC_OUTPUT).items[page.Selection(IDC_OUTPUT)].data, 1u);
    EXPECT_EQ(page.ItemTexts(IDC_PAUSE_FIELD), (std::vector<std::string>{"FRAME", "ODD", "EVEN"}));
    EXPECT_EQ(page.Selection(IDC_PAUSE_FIELD), 1);
    EXPECT_EQ(page.ItemTexts(IDC_DV_FORMAT), (std::vector<std::string>{"DV", "DVCAM"}));
    EXPECT_EQ(page.Selection(IDC_DV_FORMAT), 1);
    EXPECT_EQ(page.ItemTexts(IDC_ADAPTER), (std::vector<std::string>{"S3", "RIVA128"}));
    EXPECT_EQ(page.Selection(IDC_ADAPTER), 1);
    EXPECT_EQ(page.Enabled(IDC_DROP_FRAME), !pal);
    // With PAL the click on the disabled box has to be refused. With NTSC the check passes
    // whatever Click returns.
    EXPECT_FALSE(page.Click(IDC_DROP_FRAME) && pal);
}

// A new standard is written at once; the output list and its value follow, the drop-frame
// display exists only with NTSC, and the restart is due while the choice differs from the start.
TEST_P(DetailByStandard, NewStandardChangesTheOutputListAtOnce)
{
    // The same number serves as list index and as the value of adjustment 1: 0 is NTSC, 1 is PAL.
    const int start = GetParam() == kPal ? 1 : 0;
    Open(GetParam());
    auto& page = ShowDetail();
    ASSERT_TRUE(page.SelectItem(IDC_STANDARD, 1 - start));
    EXPECT_EQ(KvtGetAdjustment(1), static_cast<DWORD>(1 - start));
    // The driver's Allocate value follows the new standard, without an apply: from PAL to NTSC it
    // becomes 0x400000, from NTSC to PAL 0x500000.
    EXPECT_EQ(Allocate(), start ? 0x400000u : 0x500000u);
    EXPECT_EQ(page.ItemTexts(IDC_OUTPUT), start ? kNtscOutputs : kPalOutputs);
    EXPECT_EQ(page.Enabled(IDC_DROP_FRAME), start == 1);
    EXPECT_TRUE(sheet->RestartNeeded());
    // Going back to the starting standard takes the restart request away again.
    ASSERT_TRUE(page.SelectItem(IDC_STANDARD, start));
    EXPECT_FALSE(sheet->RestartNeeded());
    EXPECT_EQ(page.ItemTexts(IDC_OUTPUT), start ? kPalOutputs : kNtscOutputs);
    EXPECT_TRUE(BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Standards, DetailByStandard, ::testing::Values(kNtsc, kPal),
                         [](const auto& info) { return info.param == kPal ? "Pal" : "Ntsc"; });

// The 7.5 IRE output exists only with NTSC: one that the board keeps under PAL matches no item.
// Cancel puts back the standard before the output, which keeps its 7.5 IRE bit.
TEST_F(DetailPage, SetupOutputSurvivesACancelledStandard)
{
    Open(kNtsc);
    // 17 is 16 for the 7.5 IRE level plus 1 for YUV, which is index 3 of the NTSC list.
    ASSERT_TRUE(KvtSetAdjustment(11, 17));
    auto& page = ShowDetail();
    EXPECT_EQ(page.Selection(IDC_OUTPUT), 3);
    ASSERT_TRUE(page.SelectItem(IDC_STANDARD, 1));
    EXPECT_EQ(page.Selection(IDC_OUTPUT), -1);
    // This overwrites the 17 on the board with 0, so the value checked at the end can only come
    // from the cancel.
    ASSERT_TRUE(page.SelectItem(IDC_OUTPUT, 0));
    EXPECT_EQ(KvtGetAdjustment(11), 0u);
    sheet->PressCancel();
    EXPECT_EQ(KvtGetAdjustment(1), 0u);
    EXPECT_EQ(KvtGetAdjustment(11), 17u);
}

// The click reaches the board without an apply, and cancel still brings back the value the page
// began with.
TEST_F(DetailPage, DropFrameCheckBoxWritesAtOnce)
{
    Open(kNtsc);
    ASSERT_TRUE(KvtSetAdjustment(4, 1));
    auto& page = ShowDetail();
    EXPECT_TRUE(page.Checked(IDC_DROP_FRAME));
    ASSERT_TRUE(page.Click(IDC_DROP_FRAME));
    EXPECT_EQ(KvtGetAdjustment(4), 0u);
    sheet->PressCancel();
    EXPECT_EQ(KvtGetAdjustment(4), 1u);
}

// One change of format: the rate when the page opens, the format chosen, and the rate expected
// afterwards.
struct RateCase {
    DWORD startRate;
    int format;  // list index: 0 DV, 1 DVCAM
    DWORD rate;
};

class DvFormat : public DetailPage, public ::testing::WithParamInterface<RateCase>
{
};

// After a new DV format the page writes the rate the board had when the page began, but DVCAM
// has no 44.1 kHz.
TEST_P(DvFormat, WritesTheStartRateAgain)
{
    const RateCase& c = GetParam();
    Open();
    // Starts from the opposite format, so that the selection is a real change: choosing DV begins
    // at 0, choosing DVCAM at 192.
    ASSERT_TRUE(KvtSetAdjustment(8, c.format == 0 ? 0 : 192));
    KvtSetSamplingRate(c.startRate);
    ASSERT_EQ(KvtGetSamplingRate(), c.startRate);
    auto& page = ShowDetail();
    // Moves the rate away after the page has opened, so a page that left the rate alone would
    // fail. With a start of 44100 the board is at 32000 here, and choosing DV has to bring back
    // 44100.
    KvtSetSamplingRate(c.startRate == 32000 ? 48000 : 32000);
    ASSERT_TRUE(page.SelectItem(IDC_DV_FORMAT, c.format));
    EXPECT_EQ(KvtGetAdjustment(8), c.format == 0 ? 192u : 0u);
    EXPECT_EQ(KvtGetSamplingRate(), c.rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, DvFormat,
                         ::testing::Values(RateCase{44100, 1, 48000}, RateCase{44100, 0, 44100},
                                           RateCase{32000, 1, 32000}, RateCase{48000, 1, 48000}),
                         [](const auto& info) {
                             return std::to_string(info.param.startRate) + (info.param.format ? "ToDvcam" : "ToDv");
                         });

// The start is the value of adjustment 11 before the page opens.
struct OutputCase {
    DWORD start;
    int item;  // NTSC list index
    const char* box;  // null: none
};

class OutputMessage : public DetailPage, public ::testing::WithParamInterface<OutputCase>
{
};

// These have to match the English table text exactly, down to the two spaces before "connector",
// and so the tests expect a system that is not Japanese.
const char* const kToYuv = "YUV and S-Video output cannot be used at the same time.\nPlease make sure that the "
                           "S-Video ( VIDEO OUT2 )  connector is disconnected.";
const char* const kToSVideo = "YUV and S-Video output cannot be used at the same time.\nPlease make sure that the "
                              "YUV out connectors are disconnected.";

TEST_P(OutputMessage, ApplyWarnsOfTheOtherConnector)
{
    const OutputCase& c = GetParam();
    Open();
    ASSERT_TRUE(KvtSetAdjustment(11, c.start));
    auto& page = ShowDetail();
    ASSERT_TRUE(page.SelectItem(IDC_OUTPUT, c.item));
    sheet->PressApply();
    if (c.box) {
        // An assertion that stops the test, because the next check reads the first box.
        ASSERT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        // The message does not hold the apply back: the new output is in the ini file as well as
        // on the board.
        EXPECT_EQ(BoardIniInt("VideoOutput"), static_cast<int>(KvtGetAdjustment(11)));
    } else {
        EXPECT_TRUE(BoxTexts().empty());
    }
}

// A box is due only when the connector changes: 0 to item 2 goes from S-Video to YUV, 17 to item 1
// goes back. Choosing item 0 from 0 changes nothing and shows none.
INSTANTIATE_TEST_SUITE_P(Changes, OutputMessage,
                         ::testing::Values(OutputCase{0, 2, kToYuv}, OutputCase{16, 3, kToYuv},
                                           OutputCase{1, 0, kToSVideo}, OutputCase{17, 1, kToSVideo},
                                           OutputCase{0, 0, nullptr}),
                         [](const auto& info) {
                             return "From" + std::to_string(info.param.start) + "ToItem" + std::to_string(info.param.item);
                         });

TEST_F(DetailPage, DefaultButtonTakesTheBoardsDefaults)
{
    Open(kNtsc);
    ASSERT_TRUE(KvtSetAdjustment(2, 1));
    auto& page = ShowDetail();
    ASSERT_TRUE(page.SelectItem(IDC_ADAPTER, 0));
    ASSERT_TRUE(page.SelectItem(IDC_PAUSE_FIELD, 0));
    ASSERT_TRUE(page.SelectItem(IDC_DV_FORMAT, 1));
    ASSERT_TRUE(page.SelectItem(IDC_OUTPUT, 3));
    // The standard comes last, since output item 3 exists only in the NTSC list.
    ASSERT_TRUE(page.SelectItem(IDC_STANDARD, 1));
    ASSERT_TRUE(page.Click(IDC_DEFAULT));
    // The expected defaults are read from the board at the adjustment's number plus 128: 129 for
    // 1, 139 for 11 and 135 for 7.
    EXPECT_EQ(KvtGetAdjustment(1), KvtGetAdjustment(129));
    // The default standard is the NTSC that the page began with, so the restart that PAL asked for
    // is no longer due.
    EXPECT_FALSE(sheet->RestartNeeded());
    EXPECT_EQ(KvtGetAdjustment(4), 1u);
    EXPECT_EQ(KvtGetAdjustment(11), KvtGetAdjustment(139));
    EXPECT_EQ(KvtGetAdjustment(7), KvtGetAdjustment(135));
    EXPECT_EQ(KvtGetAdjustment(8), 192u);
    EXPECT_EQ(KvtGetAdjustment(2), 1u);  // the adapter the page began with
    EXPECT_EQ(page.Selection(IDC_ADAPTER), 1);
    EXPECT_EQ(page.Selection(IDC_DV_FORMAT), 0);
    EXPECT_EQ(page.ItemTexts(IDC_OUTPUT), kNtscOutputs);
}

}  // namespace
