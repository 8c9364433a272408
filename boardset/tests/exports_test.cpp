// The library's exports as programs and the driver library call them: by ordinal only, with
// keys that are the sheets' window handles (0 while not on screen).
#include "boardsettest.h"
#include "resource.h"

#include <vector>

using namespace boardsettest;

namespace {

using Construct = DWORD(WINAPI*)(LPCSTR, HWND);
using KeyOnly = LONG(WINAPI*)(DWORD);
using KeyAndValue = LONG(WINAPI*)(DWORD, DWORD);
using CreateSplash = HWND(WINAPI*)();
using DestroySplash = LONG(WINAPI*)(HWND);

// The handle in boardset comes from the fixture, so a test has to call Open() before any of these
// helpers. Nothing is cached: an ordinal is looked up anew at each call.
class Exports : public BoardsetTest
{
protected:
    // MAKEINTRESOURCE puts the number where GetProcAddress expects a name pointer, which makes it
    // a lookup by ordinal. The compiler can't check F against the export, so the caller must name
    // the type that fits the ordinal.
    template <class F>
    F Ordinal(int n) const
    {
        return reinterpret_cast<F>(GetProcAddress(boardset, MAKEINTRESOURCE(n)));
    }
    // Returns the new sheet's key, which is 0 because the sheet has no window until ordinal 3
    // shows it.
    DWORD Construct1(LPCSTR caption = nullptr) { return Ordinal<Construct>(1)(caption, nullptr); }
    // The number of arguments picks the overload and with it the function type. Under 32-bit
    // WINAPI the callee removes its arguments from the stack, so a call with the wrong count would
    // corrupt it.
    LONG Call(int n, DWORD key) { return Ordinal<KeyOnly>(n)(key); }
    LONG Call(int n, DWORD key, DWORD value) { return Ordinal<KeyAndValue>(n)(key, value); }
};

TEST_F(Exports, AnswerByOrdinalOnlyAndNoName)
{
    Open();
    for (int n = 1; n <= 12; ++n)
        EXPECT_NE(GetProcAddress(boardset, MAKEINTRESOURCE(n)), nullptr) << n;
    // Pins the end of the range: a new export must extend the loop above and move this number.
    EXPECT_EQ(GetProcAddress(boardset, MAKEINTRESOURCE(13)), nullptr);
    for (const char* name : {"KVTConfigConstruct", "KVTConfigDestruct", "KVTConfigDoModal", "KVTConfigSetActivePage",
                             "KVTConfigCreateSplash", "KVTConfigDestroySplash"})
        EXPECT_EQ(GetProcAddress(boardset, name), nullptr) << name;
}

TEST_F(Exports, KeysOfNoSheetAnswerPerOrdinal)
{
    Open();
    // One sheet exists here, so the answers below come from the key not matching and not from an
    // empty list.
    const DWORD key = Construct1();
    ASSERT_EQ(key, 0u);
    // Must not be 0, because 0 would match the sheet just constructed.
    const DWORD unknown = 0x1234;
    struct Case {
        int ordinal;
        bool withValue;
        LONG expected;
    };
    // Ordinals that answer a page index use -1 for an unknown key, since 0 is a valid index. Those
    // that answer success use 0, and ordinal 9 uses 0xFFFF.
    for (const Case& c : std::vector<Case>{{2, false, 0}, {3, false, 0}, {4, true, -1}, {5, false, -1},
                                            {6, false, -1}, {10, false, -1}, {7, true, 0}, {8, true, 0},
                                            {9, false, 0xFFFF}})
        EXPECT_EQ(c.withValue ? Call(c.ordinal, unknown, 0) : Call(c.ordinal, unknown), c.expected) << c.ordinal;
    // The sheet is still there after the calls with the unknown key. The second call finds
    // nothing, as key 0 has no other sheet to match.
    EXPECT_EQ(Call(2, key), 1);
    EXPECT_EQ(Call(2, key), 0);
}

TEST_F(Exports, KeyZeroReachesTheFirstSheetNotOnScreen)
{
    Open();
    ASSERT_EQ(Construct1("First"), 0u);
    ASSERT_EQ(Construct1("Second"), 0u);
    std::vector<std::string> shown;
    // The callback plays the user while ordinal 3 runs the sheet modally, so it must be in place
    // before the call. It runs once for each session.
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        shown.push_back(s.Caption());
        return s.PressCancel();
    });
    EXPECT_EQ(Call(3, 0), IDCANCEL);
    EXPECT_EQ(Call(3, 0), IDCANCEL);
    // Cancelling closes the window but keeps the sheet, so it returns to key 0 and is found again
    // ahead of the second one.
    EXPECT_EQ(shown, (std::vector<std::string>{"First", "First"}));
    // Destroying by key 0 takes the same first match, which moves "Second" to the front for the
    // next call.
    EXPECT_EQ(Call(2, 0), 1);
    EXPECT_EQ(Call(3, 0), IDCANCEL);
    EXPECT_EQ(shown.back(), "Second");
    EXPECT_EQ(Call(2, 0), 1);
    EXPECT_EQ(Call(2, 0), 0);
}

TEST_F(Exports, CaptionIsTheLibrarysStringWithoutText)
{
    Open();
    // No caption is passed, so the title has to come from the library.
    Construct1();
    std::string caption;
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        caption = s.Caption();
        return s.PressOK();
    });
    EXPECT_EQ(Call(3, 0), IDOK);
    EXPECT_EQ(caption, "Tavik Properties");
    Call(2, 0);
}

TEST_F(Exports, ASheetWithoutPagesCannotBeShown)
{
    Open();
    Construct1();
    // Removing index 0 moves the other pages down, so the same call empties the sheet and stops
    // answering 1 when no page is left.
    while (Call(8, 0, 0) == 1) {
    }
    // This -1 differs from the 0 that ordinal 3 gives for an unknown key: the sheet was found but
    // could not be shown.
    EXPECT_EQ(Call(3, 0), -1);
    Call(2, 0);
}

// The add ordinals report the index of a page that is there; a removed page comes back at the end.
// Detailed Settings 1 follows Digital Audio, which only a revision 2 board has.
class ExportsByRevision : public Exports, public ::testing::WithParamInterface<uint16_t>
{
};

TEST_P(ExportsByRevision, PageOrdinalsAnswerIndexesOfTheSheet)
{
    const uint16_t revision = GetParam();
    Open(kNtsc, revision);
    const DWORD key = Construct1();
    // Four pages come before Detailed Settings 1 on revision 1 and five on revision 2, where
    // Digital Audio is the extra one. The sheet thus has detail + 2 pages.
    const LONG detail = revision == 0x201 ? 5 : 4;
    EXPECT_EQ(Call(4, key, 0), 0);
    EXPECT_EQ(Call(4, key, 1), 1);
    EXPECT_EQ(Call(4, key, 0xABCD0001), 1);  // the input is the low 16 bits
    // There are only inputs 0 and 1.
    EXPECT_EQ(Call(4, key, 2), -1);
    EXPECT_EQ(Call(5, key), 2);
    EXPECT_EQ(Call(10, key), 3);
    EXPECT_EQ(Call(6, key), detail);
    // Takes INPUT 1 out, so the pages behind it move down by one. On revision 2, Detailed Settings
    // 1 goes from 5 to 4.
    EXPECT_EQ(Call(8, key, 0), 1);
    EXPECT_EQ(Call(6, key), detail - 1);
    // INPUT 1 is appended and not put back in front. On revision 2 six pages are left, so it gets
    // index 6, which is detail + 1.
    EXPECT_EQ(Call(4, key, 0), detail + 1);
    // One past the last index: 7 on revision 2, 6 on revision 1.
    EXPECT_EQ(Call(8, key, detail + 2), 0);
    EXPECT_EQ(Call(2, key), 1);
}

INSTANTIATE_TEST_SUITE_P(Revisions, ExportsByRevision, ::testing::Values(0x101, 0x201),
                         [](const auto& info) { return "Revision" + std::to_string(info.param >> 8); });

TEST_F(Exports, SelectedInputIsThePageShownLastElseTheBoardsInput)
{
    Open();
    const DWORD key = Construct1();
    // No page has been shown yet, so the answer below can only follow the board.
    ASSERT_TRUE(KvtSetInputChannel(1));
    EXPECT_EQ(Call(9, key), 1);
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        s.ShowPage(1);
        return s.PressOK();
    });
    ASSERT_TRUE(KvtSetInputChannel(0));
    Call(3, key);
    // Showing INPUT 2 switched the board to input 1, so it is set back to 0. Otherwise the 1
    // expected below could come from the board as well as from the page.
    ASSERT_TRUE(KvtSetInputChannel(0));
    EXPECT_EQ(Call(9, key), 1);
    Call(2, key);
}

TEST_F(Exports, SetActivePageChoosesTheStartPageInPlaceOfTheRememberedOne)
{
    Open();
    WritePrivateProfileStringA("Boardset", "DefaultPage", "0", "boardset.ini");
    const DWORD key = Construct1();
    // An index past the last page is refused, and the call after it still takes effect.
    EXPECT_EQ(Call(7, key, 9), 0);
    EXPECT_EQ(Call(7, key, 3), 1);
    int start = -1;
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        start = s.ActiveIndex();
        return s.PressCancel();
    });
    // With page 0 remembered and input 1 on the board, the sheet would open on INPUT 2 at index 1.
    // Index 3 can therefore only come from ordinal 7.
    ASSERT_TRUE(KvtSetInputChannel(1));
    Call(3, key);
    EXPECT_EQ(start, 3);
    Call(2, key);
    // Read after ordinal 2, because the sheet writes the page shown last to its profile when it is
    // destroyed.
    EXPECT_EQ(DefaultPage(), boardset::kIdentityCompress);
}

// Ordinal 11 makes a splash of the library's own picture: just as large as the picture, top-most,
// centred on the desktop, shown without taking the activation from the program; ordinal 12 takes
// down only the windows it made, and the library takes the rest down when it goes.
TEST_F(Exports, TheSplashShowsTheLibrarysPictureAndOnlyItsOwnSplashesAreDestroyed)
{
    Open();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "BoardsetTestWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND program = CreateWindowExA(0, wc.lpszClassName, "program", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(program, nullptr);
    // Gives the test an active window that the splash could take the activation from.
    SetActiveWindow(program);
    const HWND activeBefore = GetActiveWindow();

    HWND splash = Ordinal<CreateSplash>(11)();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetActiveWindow(), activeBefore);
    // A client rectangle starts at 0,0, so its right and bottom are the size. The other two are in
    // screen coordinates and need a subtraction.
    RECT client{}, window{}, picture{};
    GetClientRect(splash, &client);
    GetWindowRect(splash, &window);
    HWND pictureWindow = GetDlgItem(splash, IDC_SPLASH_PICTURE);
    ASSERT_NE(pictureWindow, nullptr);
    GetWindowRect(pictureWindow, &picture);
    EXPECT_TRUE(SendMessageA(pictureWindow, STM_GETIMAGE, IMAGE_BITMAP, 0));
    // The picture is 320 x 120 and fills the window.
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 120);
    EXPECT_EQ(picture.right - picture.left, 320);
    EXPECT_EQ(picture.bottom - picture.top, 120);
    // The tolerance of 1 allows for the halves lost in integer division.
    EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    // Stays up until the library is unloaded, to show that unloading takes it down.
    HWND second = Ordinal<CreateSplash>(11)();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, splash);
    EXPECT_EQ(Ordinal<DestroySplash>(12)(nullptr), 0);
    // A valid window that the library did not make is refused and, as the next line checks, left
    // alone.
    EXPECT_EQ(Ordinal<DestroySplash>(12)(program), 0);
    EXPECT_TRUE(IsWindow(program));
    EXPECT_EQ(Ordinal<DestroySplash>(12)(splash), 1);
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(Ordinal<DestroySplash>(12)(splash), 0);
    EXPECT_TRUE(IsWindow(second));
    FreeLibrary(boardset);
    // The module handle is no longer valid, so the fixture must not keep it.
    boardset = nullptr;
    EXPECT_FALSE(IsWindow(second));
    // The window goes first, since a class can't be unregistered while a window of it exists.
    DestroyWindow(program);
    UnregisterClassA(wc.lpszClassName, nullptr);
}

}  // namespace

namespace {

// Whole sessions as the programs run them: ordinal 1, then 3 with the user's work, then 2, and
// what the board, its settings file, the driver's registry value, the message boxes and the
// restart log show afterwards.
class Sessions : public Exports
{
};

TEST_F(Sessions, BrightnessMovedThenCancelledLeavesBoardAndSettings)
{
    Open();
    // Writes the file once, so that the comparison at the end has a full configuration to start
    // from.
    ASSERT_TRUE(KvtSaveConfiguration());
    const std::string saved = BoardIni();
    const DWORD brightness = KvtGetInputQuality(0, 3);
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        s.ShowPage(0);
        s.ActivePage()->MoveSlider(IDC_BRIGHTNESS_SLIDER, 200);
        // The decoder follows with a delay, so the test pumps messages until the value arrives.
        // Cancelling earlier would not prove that a value already in the decoder is taken back.
        EXPECT_TRUE(PumpUntil([&] { return board->State().decoder[0x0A] == 200; }, 5000));
        return s.PressCancel();
    });
    const DWORD key = Construct1();
    EXPECT_EQ(Call(3, key), IDCANCEL);
    EXPECT_EQ(Call(2, key), 1);
    EXPECT_EQ(KvtGetInputQuality(0, 3), brightness);
    EXPECT_TRUE(PumpUntil([&] { return board->State().decoder[0x0A] == brightness; }, 5000));
    EXPECT_EQ(BoardIni(), saved);
}

TEST_F(Sessions, SyncRecOffsetConfirmedIsSaved)
{
    Open();
    std::string text;
    COLORREF colour = 0;
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        s.ShowPage(2);
        s.ActivePage()->TypeText(IDC_START_EDIT, "-5");
        // Text and colour are read inside the session, before OK closes the page.
        text = s.ActivePage()->Text(IDC_START_TEXT);
        colour = s.ActivePage()->TextColour(IDC_START_TEXT);
        return s.PressOK();
    });
    const DWORD key = Construct1();
    EXPECT_EQ(Call(3, key), IDOK);
    EXPECT_EQ(Call(2, key), 1);
    EXPECT_EQ(text, "File playback will start 5 frames early");
    // A COLORREF holds red in its low byte, so 0x000080 is a dark red.
    EXPECT_EQ(colour, 0x000080u);
    EXPECT_EQ(BoardIniInt("SyncRec.Delay"), -5);
}

// One way to end the session and what it must leave: the registry value, the board's standard, and
// the numbers of message boxes and restart requests.
struct StandardSession {
    const char* name;
    bool confirm;
    DWORD allocate;
    int standard;
    size_t boxes, restarts;
};

class StandardSessions : public Sessions, public ::testing::WithParamInterface<StandardSession>
{
};

TEST_P(StandardSessions, PalConfirmedRestartsOnceAndPalCancelledNever)
{
    const StandardSession& c = GetParam();
    Open();
    ScriptedSheet session([&](CConfigPropertySheet& s) {
        // The index is looked up because the page's position depends on the revision.
        s.ShowPage(s.PageIndex(&s.DetailPage()));
        s.ActivePage()->SelectItem(IDC_STANDARD, 1);
        return c.confirm ? s.PressOK() : s.PressCancel();
    });
    const DWORD key = Construct1();
    EXPECT_EQ(Call(3, key), c.confirm ? IDOK : IDCANCEL);
    EXPECT_EQ(Call(2, key), 1);
    // Choosing the standard already changes this value, so the cancelled case shows that it is put
    // back.
    EXPECT_EQ(Allocate(), c.allocate);
    EXPECT_EQ(KvtGetAdjustment(1), static_cast<DWORD>(c.standard));
    if (c.confirm) {
        EXPECT_EQ(BoardIniInt("VideoStandard"), 1);
    }
    EXPECT_EQ(BoxTexts().size(), c.boxes);
    // Guards the index, as the list is empty in the cancelled case.
    if (c.boxes) {
        EXPECT_EQ(BoxTexts()[0], "To update system, Windows will restart.");
    }
    // Counted after ordinal 2, so a second restart at destruction would show up here.
    EXPECT_EQ(RestartRequests(), c.restarts);
}

INSTANTIATE_TEST_SUITE_P(Endings, StandardSessions,
                         ::testing::Values(StandardSession{"Confirmed", true, 0x500000, 1, 1, 1},
                                           StandardSession{"Cancelled", false, 0x400000, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
