// The sheet: its pages by revision, the start page it opens on, what it remembers and the
// restart a new video standard needs.
#include "boardsettest.h"
#include "resource.h"

#include <win32test/msgbox.h>

#include <optional>
#include <vector>

using namespace boardsettest;
using namespace boardset;

namespace {

class Sheet : public BoardsetTest
{
protected:
    std::vector<int> Identities() const
    {
        std::vector<int> ids;
        for (int i = 0; i < sheet->PageCount(); ++i)
            ids.push_back(sheet->Page(i)->Identity());
        return ids;
    }
    // The identity of the page a modal session opens on.
    int OpensOn()
    {
        int identity = -1;
        ScriptedSheet session([&](CConfigPropertySheet& s) {
            identity = s.ActivePage()->Identity();
            return s.PressCancel();
        });
        EXPECT_EQ(sheet->DoModal(), IDCANCEL);
        return identity;
    }
    // Chooses a standard on Detailed Settings 1 as the user would.
    void ChooseStandard(int standard)
    {
        auto& page = Show(&CConfigPropertySheet::DetailPage);
        ASSERT_TRUE(page.SelectItem(IDC_STANDARD, standard));
    }
};

class SheetByRevision : public Sheet, public ::testing::WithParamInterface<uint16_t>
{
};

TEST_P(SheetByRevision, HoldsItsPagesInOrderAndDigitalAudioOnlyOnRevision2)
{
    Open(kNtsc, GetParam());
    NewSheet();
    if (GetParam() == 0x201)
        EXPECT_EQ(Identities(), (std::vector<int>{0, 1, 2, 3, 6, 4, 5}));
    else
        EXPECT_EQ(Identities(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(sheet->Page(0)->Caption(), "INPUT 1");
    EXPECT_EQ(sheet->Page(1)->Caption(), "INPUT 2");
}

INSTANTIATE_TEST_SUITE_P(Revisions, SheetByRevision, ::testing::Values(0x101, 0x201),
                         [](const auto& info) { return "Revision" + std::to_string(info.param >> 8); });

struct StartCase {
    std::optional<int> remembered;  // "DefaultPage", none: the key is missing
    uint16_t revision;
    DWORD channel;
    int opens;  // identity of the page the sheet opens on
};

class StartPage : public Sheet, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartPage, FollowsTheRememberedPageAndTheBoardsInput)
{
    const StartCase& c = GetParam();
    if (c.remembered)
        WritePrivateProfileStringA("Boardset", "DefaultPage", std::to_string(*c.remembered).c_str(), "boardset.ini");
    Open(kNtsc, c.revision);
    ASSERT_TRUE(KvtSetInputChannel(c.channel));
    ASSERT_EQ(KvtGetInputChannel(), c.channel);
    NewSheet();
    EXPECT_EQ(OpensOn(), c.opens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartPage,
    ::testing::Values(StartCase{0, 0x201, 1, kIdentityInput2}, StartCase{1, 0x201, 0, kIdentityInput1},
                      StartCase{1, 0x201, 1, kIdentityInput2}, StartCase{0, 0x201, 16, kIdentityDetail},
                      StartCase{1, 0x101, 17, kIdentityDetail}, StartCase{2, 0x201, 16, kIdentitySyncRec},
                      StartCase{5, 0x201, 1, kIdentityDetail2}, StartCase{6, 0x201, 0, kIdentityAudio},
                      StartCase{6, 0x101, 0, kIdentityDetail}, StartCase{7, 0x201, 1, kIdentityInput1},
                      StartCase{-1, 0x201, 1, kIdentityInput1}, StartCase{std::nullopt, 0x201, 0, kIdentityInput1},
                      StartCase{std::nullopt, 0x201, 1, kIdentityInput2}),
    [](const auto& info) {
        const StartCase& c = info.param;
        std::string remembered = !c.remembered ? "None" : *c.remembered < 0 ? "Minus1" : std::to_string(*c.remembered);
        return "Remembered" + remembered + "Revision" + std::to_string(c.revision >> 8) + "Channel" +
               std::to_string(c.channel);
    });

TEST_F(Sheet, RemembersThePageShownLastInItsOwnProfile)
{
    Open();
    NewSheet();
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        s.ShowPage(s.PageIndex(&s.SyncRecPage()));
        return s.PressOK();
    });
    EXPECT_EQ(sheet->DoModal(), IDOK);
    EXPECT_EQ(DefaultPage(), -1);
    sheet.reset();
    EXPECT_EQ(DefaultPage(), kIdentitySyncRec);
    EXPECT_NE(FileText(root.driveC() + "/Windows/boardset.ini").find("[Boardset]"), std::string::npos);
    EXPECT_EQ(BoardIni().find("DefaultPage"), std::string::npos);
}

// A sheet is shown any number of times; each session begins its pages afresh.
TEST_F(Sheet, EachSessionTakesTheBoardsValuesAgain)
{
    Open();
    NewSheet();
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        s.ShowPage(s.PageIndex(&s.SyncRecPage()));
        return s.PressOK();
    });
    sheet->DoModal();
    ASSERT_TRUE(KvtSetAdjustment(16, 42));
    sheet->DoModal();
    EXPECT_EQ(sheet->SyncRecPage().Text(IDC_START_EDIT), "42");
}

// The restart that a new standard needs: applied at once with its message, taken back when the
// user chooses the old standard again or cancels, and carried out at destruction when still due.
TEST_F(Sheet, NewStandardAppliedRestartsOnce)
{
    Open();
    ASSERT_TRUE(KvtSetAdjustment(4, 1));
    ChooseStandard(1);
    EXPECT_TRUE(sheet->RestartNeeded());
    EXPECT_EQ(sheet->PressOK(), IDOK);
    EXPECT_FALSE(sheet->RestartNeeded());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"To update system, Windows will restart."});
    EXPECT_EQ(boxes.boxes()[0].style, static_cast<UINT>(MB_OK));
    EXPECT_EQ(RestartRequests(), 1u);
    EXPECT_EQ(Allocate(), 0x500000u);
    EXPECT_EQ(BoardIniInt("VideoStandard"), 1);
    // The drop-frame display is NTSC's; the setting stays for when NTSC comes back.
    EXPECT_EQ(BoardIniInt("DropFrame"), 1);
    EXPECT_EQ(DefaultPage(), kIdentityDetail);
    sheet.reset();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(RestartRequests(), 1u);
}

TEST_F(Sheet, NewStandardCancelledNeitherAsksNorRestarts)
{
    Open();
    ChooseStandard(1);
    EXPECT_EQ(Allocate(), 0x500000u);
    EXPECT_EQ(sheet->PressCancel(), IDCANCEL);
    EXPECT_FALSE(sheet->RestartNeeded());
    EXPECT_EQ(KvtGetAdjustment(1), 0u);
    EXPECT_EQ(Allocate(), 0x400000u);
    sheet.reset();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(RestartRequests(), 0u);
}

TEST_F(Sheet, StandardChosenBackNeedsNoRestart)
{
    Open();
    ChooseStandard(1);
    ChooseStandard(0);
    EXPECT_FALSE(sheet->RestartNeeded());
    sheet->PressOK();
    sheet.reset();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(RestartRequests(), 0u);
}

TEST_F(Sheet, RestartStillDueAtDestructionAsksSavesAndRestarts)
{
    Open();
    NewSheet();
    sheet->SetRestartNeeded(true);
    ASSERT_TRUE(KvtSetAdjustment(16, 9));
    sheet.reset();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"To update system, Windows will restart."});
    EXPECT_EQ(RestartRequests(), 1u);
    EXPECT_EQ(BoardIniInt("SyncRec.Delay"), 9);
}

// On NT the restart needs the shutdown privilege: denied, there is no request and no further
// message. (Elsewhere the driver library does not load, and neither does this one.)
struct PrivilegeCase {
    const char* platform;
    bool denied;
    size_t requests;
};

class Restart : public Sheet, public ::testing::WithParamInterface<PrivilegeCase>
{
};

TEST_P(Restart, NeedsTheShutdownPrivilegeOnNtOnly)
{
    platform = GetParam().platform;
    Open();
    win32test::SetShutdownPrivilegeDenied(GetParam().denied ? 1 : 0);
    NewSheet();
    sheet->SetRestartNeeded(true);
    sheet.reset();
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(RestartRequests(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Platforms, Restart,
                         ::testing::Values(PrivilegeCase{"NT", false, 1}, PrivilegeCase{"NT", true, 0}),
                         [](const auto& info) { return info.param.denied ? "Denied" : "Granted"; });

TEST_F(Sheet, RestartMessageIsInTheMachinesLanguage)
{
    language = 1041;
    Open();
    ChooseStandard(1);
    sheet->PressApply();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"新しい設定を有効にするためにｺﾝﾋﾟｭｰﾀを再起動します。"});
}

}  // namespace
