// The record module's settings dialog and its capture window on screen: offscreen here, and once
// more on the X display of xvfb-run.
#include <premiere/host.h>
#include <premiere/recording.h>

#include "avtest.h"

#include <SharedStateBlock.h>
#include <kvtx32_dvstatus.h>
#include <winqt/winqt.h>
#include <win32test/dialoguser.h>

#include <QApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

void StartGui()
{
    static bool started = false;
    if (started)
        return;
    static int argc = 1;
    static char name[] = "record_gui_tests";
    static char* argv[] = {name, nullptr};
    const char* platform = std::getenv("RECORD_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    winqt::Start(argc, argv);
    started = true;
}

std::string Setting(const char* key)
{
    char text[64] = "";
    GetPrivateProfileStringA("Tavik.rm-Tavik", key, "", text, sizeof text, "sarvico.ini");
    return text;
}

LRESULT Selected(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0); }

void Choose(HWND dialog, int id, int index)
{
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, id)));
}

class RecordWindow : public avtest::AvTest {
protected:
    // The manual clock with the ticker: the dialogs' modal loop waits in the GUI's dispatcher,
    // where the owned clock does not see it wait.
    RecordWindow() { ownedClock = false; }
    void SetUp() override
    {
        StartGui();
        root.appendMachineIni("[System]\nLanguage=1033\n");
    }
    void TearDown() override
    {
        session.reset();
        premiere::UnloadPlugins(plugins);
        QApplication::processEvents();
        AvTest::TearDown();
    }
    void Start()
    {
        std::filesystem::create_directories(root.driveC() + "/Windows");
        Open({.pal = true});
        ASSERT_TRUE(KvtSetInputChannel(16));
        KvtSetSamplingRate(48000);
        KvtSetSamplingBits(16);
        ASSERT_EQ(KvtGetSamplingRate(), 48000u);
        host = std::make_unique<premiere::Host>(3);
        plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
        session = std::make_unique<premiere::RecordSession>(*host, premiere::RecordSession::FindEntry(premiere::FindPlugin(plugins, premiere::FourCC("RECM"))));
        ASSERT_EQ(session->Open(360, 288), 0);
    }

    std::unique_ptr<premiere::Host> host;
    std::vector<premiere::PluginModule> plugins;
    std::unique_ptr<premiere::RecordSession> session;
};

constexpr int kReference = 1001, kChannel = 1002, kRate = 1004;

TEST_F(RecordWindow, ChoicesGoToTheBoardAtOnceAndCancelPutsThemBack)
{
    Start();
    DWORD channelSeen = 0, rateSeen = 0;
    LRESULT channelShown = -2, rateShown = -2;
    win32test::ScriptedUser user({{"Tavik Record Settings", [&](HWND d) {
                                       channelShown = Selected(d, kChannel);
                                       rateShown = Selected(d, kRate);
                                       Choose(d, kChannel, 3);  // DV 2
                                       channelSeen = KvtGetInputChannel();
                                       Choose(d, kRate, 2);     // 32 kHz
                                       rateSeen = KvtGetSamplingRate();
                                       PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                                   }}});
    EXPECT_EQ(session->Options(), 0);
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(channelShown, 2);  // DV 1
    EXPECT_EQ(rateShown, 0);     // 48 kHz
    EXPECT_EQ(channelSeen, 17u);
    EXPECT_EQ(rateSeen, 32000u);
    EXPECT_EQ(KvtGetInputChannel(), 16u);
    EXPECT_EQ(KvtGetSamplingRate(), 48000u);
    EXPECT_EQ(KvtGetSamplingBits(), 16u);
    EXPECT_EQ(Setting("InputChannel"), "16");
}

TEST_F(RecordWindow, OkKeepsTheChannelAndWritesTheCaptureType)
{
    Start();
    EXPECT_TRUE(KvtSetInputChannel(18));  // a channel the list does not hold
    LRESULT channelShown = -2;
    win32test::ScriptedUser user({{"Tavik Record Settings", [&](HWND d) {
                                       channelShown = Selected(d, kChannel);
                                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(kReference, BN_CLICKED),
                                                    LPARAM(GetDlgItem(d, kReference)));
                                       Choose(d, kChannel, 1);  // IN 2
                                       PostMessageA(d, WM_COMMAND, IDOK, 0);
                                   }}});
    EXPECT_EQ(session->Options(), 0);
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(channelShown, CB_ERR);
    EXPECT_EQ(Setting("SeparateCapture"), "1");
    EXPECT_EQ(KvtGetInputChannel(), 1u);
    EXPECT_EQ(Setting("InputChannel"), "1");
}

}  // namespace

namespace {

// The preview area as the window shows it: the key colour where the board's picture goes, and
// with a 16:9 input black bars above and below it.
TEST_F(RecordWindow, ThePreviewPaintsTheKeyColourAndLetterboxesAWideInput)
{
    Start();
    auto* mirror = static_cast<uint8_t*>(GetDvmillAddress());
    ASSERT_TRUE(mirror);
    HWND window = session->Window();
    auto pixel = [&](int x, int y) {
        HDC dc = GetDC(window);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    };
    // The display record: 8, 8, 360 x 288 in the window's client area.
    session->Idle();
    const COLORREF key = pixel(8 + 180, 8 + 144);
    EXPECT_NE(key, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetRValue(key), 0);
    EXPECT_EQ(GetGValue(key), 0);
    EXPECT_GT(GetBValue(key), 0);
    EXPECT_EQ(pixel(8 + 180, 8 + 10), key);

    // The board rewrites its status mirror every frame: held still while the test's bytes
    // stand there, the display record given again places the overlay anew.
    ticker->Pause();
    mirror[90] = 0x61;
    mirror[92] = 7;  // 16:9 on PAL
    session->SetDisplay(premiere::RecDisplayRec{window, 8, 8, 360, 288, 0});
    // 360 wide: a picture 202 high, centred in 288, bars of 43 above and below.
    EXPECT_EQ(pixel(8 + 180, 8 + 144), key);
    EXPECT_EQ(pixel(8 + 180, 8 + 10), RGB(0, 0, 0));
    EXPECT_EQ(pixel(8 + 180, 8 + 280), RGB(0, 0, 0));
    EXPECT_EQ(pixel(8 + 180, 8 + 50), key);
    mirror[90] = 0;
    ticker->Resume();
}

}  // namespace
