// X-Tavik's deck control dialog of the record preview on screen: offscreen here, and once more on
// the X display of xvfb-run. Its size by the board's lines, the preview's key colour and 16:9
// band, the input channel put back at the close, and the shuttle slider driving the deck.
#include <premiere/devctl.h>
#include <premiere/host.h>

#include "avworldtest.h"

#include <SharedStateBlock.h>
#include <commctrl.h>
#include <kvtxdd.h>
#include <win32test/dialoguser.h>
#include <winqt/winqt.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

namespace {

constexpr int kShuttle = 1009, kPreview = 1013, kDv1 = 1011;

void StartGui()
{
    static bool started = false;
    if (started)
        return;
    static int argc = 1;
    static char name[] = "device_gui_tests";
    static char* argv[] = {name, nullptr};
    const char* platform = std::getenv("DEVICE_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    winqt::Start(argc, argv);
    started = true;
}

// The manual clock with the ticker: the dialog's modal loop waits in the GUI's dispatcher, where
// the owned clock does not see it wait.
class DeckDialog : public avtest::AvWorldTest {
protected:
    DeckDialog() { ownedClock = false; }
    void SetUp() override
    {
        StartGui();
        root.appendMachineIni("[System]\nLanguage=1033\n");
    }
    void TearDown() override
    {
        if (session)
            session->Call(premiere::dsClose);
        session.reset();
        premiere::UnloadPlugins(plugins);
        QApplication::processEvents();
        AvWorldTest::TearDown();
    }
    void Start(bool pal)
    {
        std::filesystem::create_directories(root.driveC() + "/Windows");
        OpenWorld(pal);
        plugins = premiere::LoadPlugins(premiere::DefaultPluginFolder());
        session = std::make_unique<premiere::DeviceSession>(
            premiere::DeviceSession::FindEntry(premiere::FindPlugin(plugins, premiere::FourCC("DevC"))));
        ASSERT_EQ(session->Call(premiere::dsInit), 0);
        sharedstate::Store(sharedstate::Block(KvtGetCommonMem())->realtimeDeviceActive, 1);
    }
    static void Slide(HWND dialog, int position, int code = TB_THUMBTRACK)
    {
        HWND slider = GetDlgItem(dialog, kShuttle);
        SendMessageA(slider, TBM_SETPOS, TRUE, position);
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(code, position), LPARAM(slider));
    }
    // Whether the overlay surface holds the deck's colour bars: a line a sixth of the way down
    // crosses eight bars, where an empty surface has one value.
    static bool SurfaceShowsBars()
    {
        DDINFORMATION info{};
        if (!DDGetInformation(&info, 0) || info.lpSurface == nullptr || info.dwWidth < 64 || info.dwLines < 6)
            return false;
        const auto* line = static_cast<const unsigned char*>(info.lpSurface) + ptrdiff_t(info.dwLines / 6) * info.lPitch;
        std::set<unsigned> values;
        for (DWORD x = 0; x < info.dwWidth; x += 8)
            values.insert(unsigned(line[2 * x]) | unsigned(line[2 * x + 1]) << 8);
        return values.size() >= 6;
    }
    static COLORREF Pixel(HWND window, int x, int y)
    {
        HDC dc = GetDC(window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }

    // The dialog's size by the lines, its class and slider; the connected DV input while it is
    // open and the channel of before once it is closed.
    void CheckSizeAndInput(bool pal)
    {
        Start(pal);
        ASSERT_TRUE(KvtSetInputChannel(1));  // IN 2
        RECT client{};
        DWORD during = 0;
        char cls[64] = "";
        int low = 0, high = 0;
        win32test::ScriptedUser user({{"Tavik Deck Control", [&](HWND d) {
                                           GetClientRect(d, &client);
                                           GetClassNameA(d, cls, sizeof cls);
                                           low = int(SendDlgItemMessageA(d, kShuttle, TBM_GETRANGEMIN, 0, 0));
                                           high = int(SendDlgItemMessageA(d, kShuttle, TBM_GETRANGEMAX, 0, 0));
                                           during = KvtGetInputChannel();
                                           PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                                       }}});
        EXPECT_EQ(session->Execute(premiere::cmdRecordPreview), -1) << "cancelled";
        EXPECT_TRUE(user.finished());
        EXPECT_EQ(client.right, 734);
        EXPECT_EQ(client.bottom, (pal ? 576 : 480) + 68);
        EXPECT_STREQ(cls, "Tavik Deck Control Dialog");
        EXPECT_EQ(low, -5);
        EXPECT_EQ(high, 5);
        EXPECT_EQ(during, 16u);
        EXPECT_EQ(KvtGetInputChannel(), 1u);
        EXPECT_EQ(session->Record().callback, nullptr);
    }

    std::vector<premiere::PluginModule> plugins;
    std::unique_ptr<premiere::DeviceSession> session;
};

TEST_F(DeckDialog, OnPalTakesItsSizeFromTheLinesAndPutsTheInputBack) { CheckSizeAndInput(true); }

TEST_F(DeckDialog, OnNtscTakesItsSizeFromTheLinesAndPutsTheInputBack) { CheckSizeAndInput(false); }

TEST_F(DeckDialog, ThePreviewShowsTheKeyColourAndBandsAWideInput)
{
    Start(true);
    COLORREF centre = 0, top = 0, wideCentre = 0, wideTop = 0, wideBottom = 0;
    bool barsDrawn = false;
    win32test::ScriptedUser user({{"Tavik Deck Control", [&](HWND d) {
                                       HWND preview = GetDlgItem(d, kPreview);
                                       UpdateWindow(preview);
                                       // The board draws the tape's bars into the surface whose
                                       // address the preview handed it.
                                       for (int i = 0; i < 400 && !(barsDrawn = SurfaceShowsBars()); ++i) {
                                           QApplication::processEvents();
                                           Sleep(25);
                                       }
                                       centre = Pixel(preview, 360, 288);
                                       top = Pixel(preview, 360, 5);
                                       // The board rewrites its mirror every frame: held still
                                       // while the test's 16:9 bytes stand there.
                                       ticker->Pause();
                                       auto* mirror = static_cast<BYTE*>(GetDvmillAddress());
                                       mirror[90] = 0x61;
                                       mirror[92] = 7;
                                       SendMessageA(preview, WM_SIZE, 0, MAKELPARAM(720, 576));
                                       UpdateWindow(preview);
                                       // 720 wide: a band 405 high centred in 576.
                                       wideCentre = Pixel(preview, 360, 288);
                                       wideTop = Pixel(preview, 360, 40);
                                       wideBottom = Pixel(preview, 360, 540);
                                       mirror[90] = 0;
                                       ticker->Resume();
                                       PostMessageA(d, WM_COMMAND, IDOK, 0);
                                   }}});
    EXPECT_EQ(session->Execute(premiere::cmdRecordPreview), 0);
    EXPECT_TRUE(user.finished());
    EXPECT_TRUE(barsDrawn) << "the tape's picture in the overlay surface";
    EXPECT_EQ(GetRValue(centre), 0);
    EXPECT_EQ(GetGValue(centre), 0);
    EXPECT_GT(GetBValue(centre), 0) << "the key colour: the darkest blue the display shows";
    EXPECT_EQ(top, centre);
    EXPECT_EQ(wideCentre, centre);
    EXPECT_EQ(wideTop, RGB(0, 0, 0));
    EXPECT_EQ(wideBottom, RGB(0, 0, 0));
    // OK: the callback is the host's while the deck records; a deck that does not record ends it.
    ASSERT_NE(session->Record().callback, nullptr);
    premiere::DeviceRecord* record = &session->Record();
    EXPECT_EQ(session->Record().callback(&record), 0);
    EXPECT_EQ(session->Record().callback, nullptr);
}

// The slider as the dialog follows it: a release brings it back to 0, a move while shuttling
// keeps its place. (What each move sends is the rule table's.)
TEST_F(DeckDialog, TheShuttleSliderFollowsItsThumb)
{
    Start(true);
    LRESULT released = 99, held = 99;
    win32test::ScriptedUser user({{"Tavik Deck Control", [&](HWND d) {
                                       Slide(d, 1);
                                       Slide(d, 3);
                                       Slide(d, 3, TB_ENDTRACK);
                                       released = SendDlgItemMessageA(d, kShuttle, TBM_GETPOS, 0, 0);
                                       Slide(d, 1);
                                       Slide(d, -5);
                                       held = SendDlgItemMessageA(d, kShuttle, TBM_GETPOS, 0, 0);
                                       EXPECT_EQ(IsDlgButtonChecked(d, kDv1), BST_CHECKED);
                                       PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                                   }}});
    EXPECT_EQ(session->Execute(premiere::cmdRecordPreview), -1);
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(released, 0);
    EXPECT_EQ(held, -5);
}

// The setup opens the board's sheet on its page 2, over the host's window; status meanwhile
// answers that the setup is open.
TEST_F(DeckDialog, SetupOpensTheBoardsSheetOnItsThirdPageOverTheHostsWindow)
{
    Start(true);
    HWND hostWindow = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_TRUE(hostWindow);
    SetActiveWindow(hostWindow);
    HWND owner = nullptr;
    LRESULT page = -1;
    int16_t status = 0;
    win32test::ScriptedUser user({{"Tavik Properties", [&](HWND sheet) {
                                       owner = GetParent(sheet);
                                       page = SendMessageA(FindWindowExA(sheet, nullptr, WC_TABCONTROL, nullptr),
                                                           TCM_GETCURSEL, 0, 0);
                                       status = static_cast<int16_t>(session->Execute(premiere::cmdStatus));
                                       PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
                                   }}});
    EXPECT_EQ(session->Call(premiere::dsSetup), 0);
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(owner, hostWindow);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(session->Execute(premiere::cmdStatus), 0) << "closed again";
    DestroyWindow(hostWindow);
}

}  // namespace
