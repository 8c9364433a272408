// Compression Settings, Digital Audio and Detailed Settings 2: radio groups by tab order, check
// boxes, defaults, and which pages save the board configuration on apply.
#include "boardsettest.h"

#include <vector>

using namespace boardsettest;
using namespace boardset;

namespace {

using PageOf = ConfigPage& (*)(CConfigPropertySheet&);

struct ClickCase {
    const char* page;
    PageOf which;
    int control;
    std::function<DWORD()> read;
    DWORD expected;
};

ConfigPage& Compress(CConfigPropertySheet& s) { return s.CompressPage(); }
ConfigPage& Audio(CConfigPropertySheet& s) { return s.AudioPage(); }
ConfigPage& Detail2(CConfigPropertySheet& s) { return s.Detail2Page(); }
ConfigPage& Input1(CConfigPropertySheet& s) { return s.InputPage(0); }
ConfigPage& SyncRec(CConfigPropertySheet& s) { return s.SyncRecPage(); }
ConfigPage& Detail(CConfigPropertySheet& s) { return s.DetailPage(); }

DWORD Adjustment(DWORD id) { return KvtGetAdjustment(id); }

std::vector<ClickCase> ClickCases()
{
    auto adj = [](DWORD id) { return [id] { return Adjustment(id); }; };
    auto capture = [] { return KvtGetDACaptureMode(); };
    auto playback = [] { return KvtGetDAPlaybackMode(); };
    return {
        {"compress", Compress, 4101, adj(5), 1},     {"compress", Compress, 4100, adj(5), 0},
        {"compress", Compress, 4200, adj(6), 0},     {"compress", Compress, 4201, adj(6), 1},
        {"compress", Compress, 1017, adj(14), 1},    {"audio", Audio, 1014, adj(12), 255},
        {"audio", Audio, 1015, adj(12), 0},          {"audio", Audio, 1016, adj(12), 1},
        {"audio", Audio, 1017, adj(12), 2},          {"audio", Audio, 1019, capture, 1},
        {"audio", Audio, 1018, capture, 0},          {"audio", Audio, 1020, playback, 0},
        {"audio", Audio, 1022, playback, 1},         {"audio", Audio, 1021, playback, 2},
        {"audio", Audio, 1023, playback, 3},         {"detail2", Detail2, 3301, adj(0), 1},
        {"detail2", Detail2, 3300, adj(0), 0},       {"detail2", Detail2, 3305, adj(13), 1},
        {"detail2", Detail2, 143, adj(13), 2},       {"detail2", Detail2, 3304, adj(13), 0},
    };
}

class SettingsPages : public BoardsetTest
{
protected:
    ConfigPage& ShowPageOf(PageOf which)
    {
        if (!sheet)
            NewSheet();
        ConfigPage& page = which(*sheet);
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
        for (int other : page.Item(c.control).group)
            EXPECT_EQ(page.Checked(other), other == c.control) << other;
    }
}

// The pages show the board's values, and one outside a radio group checks none of it.
TEST_F(SettingsPages, ShowTheBoardsValues)
{
    Open();
    ASSERT_TRUE(KvtSetAdjustment(5, 1));
    ASSERT_TRUE(KvtSetAdjustment(6, 0));
    ASSERT_TRUE(KvtSetAdjustment(14, 1));
    ASSERT_TRUE(KvtSetAdjustment(12, 7));
    ASSERT_TRUE(KvtSetDAPlaybackMode(2));
    ASSERT_TRUE(KvtSetAdjustment(13, 2));
    ConfigPage& compress = ShowPageOf(Compress);
    EXPECT_TRUE(compress.Checked(4101));
    EXPECT_TRUE(compress.Checked(4200));
    EXPECT_TRUE(compress.Checked(1017));
    ConfigPage& audio = ShowPageOf(Audio);
    for (int id : {1014, 1015, 1016, 1017})
        EXPECT_FALSE(audio.Checked(id)) << id;
    EXPECT_TRUE(audio.Checked(1021));
    EXPECT_TRUE(audio.Checked(1018));
    ConfigPage& detail2 = ShowPageOf(Detail2);
    EXPECT_TRUE(detail2.Checked(143));
    EXPECT_TRUE(detail2.Checked(3300));
}

TEST_F(SettingsPages, DefaultButtonTakesTheBoardsDefaults)
{
    Open();
    ConfigPage& compress = ShowPageOf(Compress);
    for (int id : {4101, 4200, 1017})
        ASSERT_TRUE(compress.Click(id));
    ASSERT_TRUE(compress.Click(kIdDefault));
    EXPECT_EQ(Adjustment(5), 0u);
    EXPECT_EQ(Adjustment(6), 1u);
    EXPECT_EQ(Adjustment(14), Adjustment(142));
    EXPECT_TRUE(compress.Checked(4100));
    EXPECT_TRUE(compress.Checked(4201));
    ConfigPage& audio = ShowPageOf(Audio);
    for (int id : {1014, 1019, 1023})
        ASSERT_TRUE(audio.Click(id));
    ASSERT_TRUE(audio.Click(kIdDefault));
    EXPECT_EQ(Adjustment(12), Adjustment(140));
    EXPECT_EQ(KvtGetDACaptureMode(), 0u);
    EXPECT_EQ(KvtGetDAPlaybackMode(), 0u);
    EXPECT_TRUE(audio.Checked(1020));
    ConfigPage& detail2 = ShowPageOf(Detail2);
    for (int id : {3301, 143})
        ASSERT_TRUE(detail2.Click(id));
    ASSERT_TRUE(detail2.Click(kIdDefault));
    EXPECT_EQ(Adjustment(0), Adjustment(128));
    EXPECT_EQ(Adjustment(13), Adjustment(141));
}

TEST_F(SettingsPages, CancelTakesBackTheClicks)
{
    Open();
    ASSERT_TRUE(KvtSetAdjustment(12, 0));
    ConfigPage& compress = ShowPageOf(Compress);
    ConfigPage& audio = ShowPageOf(Audio);
    ConfigPage& detail2 = ShowPageOf(Detail2);
    ASSERT_TRUE(compress.Click(4101));
    ASSERT_TRUE(compress.Click(1017));
    ASSERT_TRUE(audio.Click(1016));
    ASSERT_TRUE(audio.Click(1023));
    ASSERT_TRUE(detail2.Click(3305));
    sheet->PressCancel();
    EXPECT_EQ(Adjustment(5), 0u);
    EXPECT_EQ(Adjustment(14), 0u);
    EXPECT_EQ(Adjustment(12), 0u);
    EXPECT_EQ(KvtGetDAPlaybackMode(), 0u);
    EXPECT_EQ(Adjustment(13), 0u);
}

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
    ASSERT_TRUE(KvtSaveConfiguration());
    ConfigPage& page = ShowPageOf(c.which);
    const std::string before = BoardIni();
    sheet->PressApply();
    EXPECT_EQ(BoardIni(), before);
    if (page.Item(c.control).kind == ControlKind::Slider)
        ASSERT_TRUE(page.MoveSlider(c.control, 3));
    else if (page.Item(c.control).kind == ControlKind::List)
        ASSERT_TRUE(page.SelectItem(c.control, page.Selection(c.control) == 1 ? 0 : 1));
    else
        ASSERT_TRUE(page.Click(c.control));
    EXPECT_EQ(BoardIni(), before);
    sheet->PressApply();
    EXPECT_EQ(BoardIni() != before, c.saves);
}

INSTANTIATE_TEST_SUITE_P(Pages, ApplySaves,
                         ::testing::Values(SaveCase{"input", Input1, 1200, true}, SaveCase{"syncrec", SyncRec, 2100, true},
                                           SaveCase{"compress", Compress, 4101, true},
                                           SaveCase{"audio", Audio, 1016, false},
                                           SaveCase{"detail", Detail, 1003, true},
                                           SaveCase{"detail2", Detail2, 3305, false}),
                         [](const auto& info) { return std::string(info.param.page); });

}  // namespace
