// Compression Settings, Digital Audio and Detailed Settings 2: radio groups by tab order, check
// boxes, defaults, and which pages save the board configuration on apply.
#include "boardsettest.h"
#include "resource.h"

#include <vector>

using namespace boardsettest;
using namespace boardset;

namespace {

using PageOf = ConfigPage& (*)(CConfigPropertySheet&);

// One click and the value it must leave on the board. The value is fetched through read after the
// click, so the table can be built before anything has happened.
struct ClickCase {
    const char* page;
    PageOf which;
    int control;
    std::function<DWORD()> read;
    DWORD expected;
};

// These wrappers give the page accessors one signature, so that a table can hold them as plain
// function pointers. Input1 also fixes the argument its accessor needs.
ConfigPage& Compress(CConfigPropertySheet& s) { return s.CompressPage(); }
ConfigPage& Audio(CConfigPropertySheet& s) { return s.AudioPage(); }
ConfigPage& Detail2(CConfigPropertySheet& s) { return s.Detail2Page(); }
ConfigPage& Input1(CConfigPropertySheet& s) { return s.InputPage(0); }
ConfigPage& SyncRec(CConfigPropertySheet& s) { return s.SyncRecPage(); }
ConfigPage& Detail(CConfigPropertySheet& s) { return s.DetailPage(); }

DWORD Adjustment(DWORD id) { return KvtGetAdjustment(id); }

std::vector<ClickCase> ClickCases()
{
    // The inner lambda copies id, because it is called long after adj has returned.
    auto adj = [](DWORD id) { return [id] { return Adjustment(id); }; };
    auto capture = [] { return KvtGetDACaptureMode(); };
    auto playback = [] { return KvtGetDAPlaybackMode(); };
    // The rows run in order on one sheet and one board, so a row starts from what the rows before
    // it left. The values don't simply count up within a group: the copy settings are 255, 0, 1
    // and 2. The RGB range is a check box that toggles, so its single click gives 1 only when it
    // starts cleared.
    return {
        {"compress", Compress, IDC_COMPRESS_SOFTWARE, adj(5), 1},
        {"compress", Compress, IDC_COMPRESS_HARDWARE, adj(5), 0},
        {"compress", Compress, IDC_DECOMPRESS_HARDWARE, adj(6), 0},
        {"compress", Compress, IDC_DECOMPRESS_SOFTWARE, adj(6), 1},
        {"compress", Compress, IDC_RGB_RANGE, adj(14), 1},
        {"audio", Audio, IDC_COPY_NOT_RECORDABLE, adj(12), 255},
        {"audio", Audio, IDC_COPY_PROHIBITED, adj(12), 0},
        {"audio", Audio, IDC_COPY_ONCE, adj(12), 1},
        {"audio", Audio, IDC_COPY_FREE, adj(12), 2},
        {"audio", Audio, IDC_CAPTURE_CONVERT, capture, 1},
        {"audio", Audio, IDC_CAPTURE_ORIGINAL, capture, 0},
        {"audio", Audio, IDC_PLAYBACK_ORIGINAL, playback, 0},
        {"audio", Audio, IDC_PLAYBACK_48K, playback, 1},
        {"audio", Audio, IDC_PLAYBACK_44K, playback, 2},
        {"audio", Audio, IDC_PLAYBACK_32K, playback, 3},
        {"detail2", Detail2, IDC_BOX_EXTERNAL, adj(0), 1},
        {"detail2", Detail2, IDC_BOX_INTERNAL, adj(0), 0},
        {"detail2", Detail2, IDC_CONNECTOR_DV1, adj(13), 1},
        {"detail2", Detail2, IDC_CONNECTOR_DV2, adj(13), 2},
        {"detail2", Detail2, IDC_CONNECTOR_NONE, adj(13), 0},
    };
}

class SettingsPages : public BoardsetTest
{
protected:
    // The first call creates the sheet and later calls reuse it, so changes on several pages
    // belong to one session. Board values that a page is to show must be set before the page is
    // shown.
    ConfigPage& ShowPageOf(PageOf which)
    {
        if (!sheet)
            NewSheet();
        ConfigPage& page = which(*sheet);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(sheet->ShowPage(sheet->PageIndex(&page)));
        return page;
    }
};

// Each click reaches the board at once; radio groups count in tab order, not by their ids.
TEST_F(SettingsPages, ClicksWriteTheirValuesAtOnce)
{
    Open();
    for (const ClickCase& c : ClickCases()) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.control));
        ConfigPage& page = ShowPageOf(c.which);
        ASSERT_TRUE(page.Click(c.control));
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_TRUE(page.Checked(c.control));
        // Checks the whole group, so a click that sets its own button but leaves the former one
        // checked fails too.
        for (int other : page.Item(c.control).group)
            EXPECT_EQ(page.Checked(other), other == c.control) << other;
    }
}

// The pages show the board's values, and one outside a radio group checks none of it.
TEST_F(SettingsPages, ShowTheBoardsValues)
{
    Open();
    // The values are written before the sheet exists, so the pages have to read them from the
    // board and can't know them from clicks.
    ASSERT_TRUE(KvtSetAdjustment(5, 1));
    ASSERT_TRUE(KvtSetAdjustment(6, 0));
    ASSERT_TRUE(KvtSetAdjustment(14, 1));
    // 7 is none of the four copy values 255, 0, 1 and 2, so no button of that group may be
    // checked.
    ASSERT_TRUE(KvtSetAdjustment(12, 7));
    ASSERT_TRUE(KvtSetDAPlaybackMode(2));
    ASSERT_TRUE(KvtSetAdjustment(13, 2));
    ConfigPage& compress = ShowPageOf(Compress);
    EXPECT_TRUE(compress.Checked(IDC_COMPRESS_SOFTWARE));
    EXPECT_TRUE(compress.Checked(IDC_DECOMPRESS_HARDWARE));
    EXPECT_TRUE(compress.Checked(IDC_RGB_RANGE));
    ConfigPage& audio = ShowPageOf(Audio);
    for (int id : {IDC_COPY_NOT_RECORDABLE, IDC_COPY_PROHIBITED, IDC_COPY_ONCE, IDC_COPY_FREE})
        EXPECT_FALSE(audio.Checked(id)) << id;
    EXPECT_TRUE(audio.Checked(IDC_PLAYBACK_44K));
    // The capture mode and the box setting further down are not written by this test; both buttons
    // stand for the value 0 the board starts with.
    EXPECT_TRUE(audio.Checked(IDC_CAPTURE_ORIGINAL));
    ConfigPage& detail2 = ShowPageOf(Detail2);
    EXPECT_TRUE(detail2.Checked(IDC_CONNECTOR_DV2));
    EXPECT_TRUE(detail2.Checked(IDC_BOX_INTERNAL));
}

TEST_F(SettingsPages, DefaultButtonTakesTheBoardsDefaults)
{
    Open();
    ConfigPage& compress = ShowPageOf(Compress);
    // Moves the three settings away from their defaults first: 5 becomes 1, 6 becomes 0 and 14
    // becomes 1. Without this the button could do nothing and the test would still pass.
    for (int id : {IDC_COMPRESS_SOFTWARE, IDC_DECOMPRESS_HARDWARE, IDC_RGB_RANGE})
        ASSERT_TRUE(compress.Click(id));
    ASSERT_TRUE(compress.Click(IDC_DEFAULT));
    EXPECT_EQ(Adjustment(5), 0u);
    EXPECT_EQ(Adjustment(6), 1u);
    // The default of an adjustment is read at its id plus 128: 14 + 128 is 142. The pairs 12 and
    // 140, 0 and 128, and 13 and 141 below follow the same rule.
    EXPECT_EQ(Adjustment(14), Adjustment(142));
    EXPECT_TRUE(compress.Checked(IDC_COMPRESS_HARDWARE));
    EXPECT_TRUE(compress.Checked(IDC_DECOMPRESS_SOFTWARE));
    ConfigPage& audio = ShowPageOf(Audio);
    for (int id : {IDC_COPY_NOT_RECORDABLE, IDC_CAPTURE_CONVERT, IDC_PLAYBACK_32K})
        ASSERT_TRUE(audio.Click(id));
    ASSERT_TRUE(audio.Click(IDC_DEFAULT));
    EXPECT_EQ(Adjustment(12), Adjustment(140));
    // The two audio modes have getters of their own and are compared with a fixed 0, not with a
    // default read from the board.
    EXPECT_EQ(KvtGetDACaptureMode(), 0u);
    EXPECT_EQ(KvtGetDAPlaybackMode(), 0u);
    EXPECT_TRUE(audio.Checked(IDC_PLAYBACK_ORIGINAL));
    ConfigPage& detail2 = ShowPageOf(Detail2);
    for (int id : {IDC_BOX_EXTERNAL, IDC_CONNECTOR_DV2})
        ASSERT_TRUE(detail2.Click(id));
    ASSERT_TRUE(detail2.Click(IDC_DEFAULT));
    EXPECT_EQ(Adjustment(0), Adjustment(128));
    EXPECT_EQ(Adjustment(13), Adjustment(141));
}

TEST_F(SettingsPages, CancelTakesBackTheClicks)
{
    Open();
    // Fixes the copy setting before the pages begin, so that the click on IDC_COPY_ONCE is a real
    // change and 0 is the value to go back to.
    ASSERT_TRUE(KvtSetAdjustment(12, 0));
    // All three pages are shown before the first click. The clicks then go to pages that are no
    // longer in front, except the last, and a single cancel must undo the changes on all of them.
    ConfigPage& compress = ShowPageOf(Compress);
    ConfigPage& audio = ShowPageOf(Audio);
    ConfigPage& detail2 = ShowPageOf(Detail2);
    ASSERT_TRUE(compress.Click(IDC_COMPRESS_SOFTWARE));
    ASSERT_TRUE(compress.Click(IDC_RGB_RANGE));
    ASSERT_TRUE(audio.Click(IDC_COPY_ONCE));
    ASSERT_TRUE(audio.Click(IDC_PLAYBACK_32K));
    ASSERT_TRUE(detail2.Click(IDC_CONNECTOR_DV1));
    sheet->PressCancel();
    EXPECT_EQ(Adjustment(5), 0u);
    EXPECT_EQ(Adjustment(14), 0u);
    EXPECT_EQ(Adjustment(12), 0u);
    EXPECT_EQ(KvtGetDAPlaybackMode(), 0u);
    EXPECT_EQ(Adjustment(13), 0u);
}

// A page, a control that changes something on it, and whether apply must then rewrite the board's
// settings file.
struct SaveCase {
    const char* page;
    PageOf which;
    int control;  // a change on the page
    bool saves;
};

class ApplySaves : public SettingsPages, public ::testing::WithParamInterface<SaveCase>
{
};

// Apply saves the board configuration when the page changed something, except on Digital Audio
// and Detailed Settings 2; a page without changes saves nothing.
TEST_P(ApplySaves, OnlyOnPagesThatSaveAndOnlyWithChanges)
{
    const SaveCase& c = GetParam();
    Open();
    // Creates the file with the present values, so a later difference can only come from a change
    // made on the page.
    ASSERT_TRUE(KvtSaveConfiguration());
    ConfigPage& page = ShowPageOf(c.which);
    const std::string before = BoardIni();
    // The first apply comes before any change and must leave the file as it is, also on the pages
    // that save.
    sheet->PressApply();
    EXPECT_EQ(BoardIni(), before);
    // The kind of control decides how it is changed. A list gets an item other than the selected
    // one: 0 when 1 is selected, otherwise 1. Picking the current item again might count as no
    // change.
    if (page.Item(c.control).kind == ControlKind::Slider)
        ASSERT_TRUE(page.MoveSlider(c.control, 3));
    else if (page.Item(c.control).kind == ControlKind::List)
        ASSERT_TRUE(page.SelectItem(c.control, page.Selection(c.control) == 1 ? 0 : 1));
    else
        ASSERT_TRUE(page.Click(c.control));
    // The change alone must not touch the file; only the apply that follows may do so.
    EXPECT_EQ(BoardIni(), before);
    sheet->PressApply();
    // Comparing the two booleans covers both directions: a page that saves must alter the file,
    // and one that doesn't must leave the text identical.
    EXPECT_EQ(BoardIni() != before, c.saves);
}

// The page string becomes the end of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pages, ApplySaves,
                         ::testing::Values(SaveCase{"input", Input1, IDC_BRIGHTNESS_SLIDER, true},
                                           SaveCase{"syncrec", SyncRec, IDC_START_SLIDER, true},
                                           SaveCase{"compress", Compress, IDC_COMPRESS_SOFTWARE, true},
                                           SaveCase{"audio", Audio, IDC_COPY_ONCE, false},
                                           SaveCase{"detail", Detail, IDC_PAUSE_FIELD, true},
                                           SaveCase{"detail2", Detail2, IDC_CONNECTOR_DV1, false}),
                         [](const auto& info) { return std::string(info.param.page); });

}  // namespace
