// The configuration sheet on screen, as programs show it: the library loaded by name, ordinals 1,
// 3 and 2 taken by number, the modal sheet driven with Qt's input and control messages. What the
// sheet did is read outside the library: the board's settings through the driver library, the
// decoder's registers, "sarvico.ini", the driver's registry value, messagebox.log and
// shutdown.log. Runs offscreen, and on the X display of xvfb-run.
#include "boardsettest.h"
#include "resource.h"
#include "guitest.h"

#include <commctrl.h>
#include <prsht.h>
#include <win32x/presenter.h>
#include <winqt/winqt.h>
#include <xwdscreen.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

using namespace boardsettest;
using namespace boardset;

namespace {

constexpr int kApply = 0x3021;  // the sheet's Apply button

using Construct = DWORD(WINAPI*)(LPCSTR, HWND);
using KeyOnly = LONG(WINAPI*)(DWORD);

constexpr const char* kCaption = "Tavik Properties";

using guitest::Script;

std::string TextOf(HWND h)
{
    char text[256] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
}

QPoint InSheet(HWND sheet, HWND w, POINT p)
{
    MapWindowPoints(w, sheet, &p, 1);
    return QPoint(p.x, p.y);
}

QPoint CentreIn(HWND sheet, HWND w)
{
    RECT r{};
    GetClientRect(w, &r);
    return InSheet(sheet, w, POINT{r.right / 2, r.bottom / 2});
}

class SheetWindow : public BoardsetTest
{
protected:
    void SetUp() override
    {
        BoardsetTest::SetUp();
        static int argc = 1;
        static char name[] = "boardset_sheet_tests";
        static char* argv[] = {name, nullptr};
        const char* platform = std::getenv("BOARDSET_VIEW_PLATFORM");
        const QString wanted = platform && *platform ? platform : "offscreen";
        setenv("QT_QPA_PLATFORM", wanted.toUtf8().constData(), 1);
        winqt::Start(argc, argv);
        ASSERT_EQ(QGuiApplication::platformName(), wanted);
        // Boxes go to messagebox.log and take their default button.
        previousBoxes_ = win32::detail::SetMessageBoxPresenter(&win32::detail::HeadlessMessageBoxPresenter());
    }
    void TearDown() override
    {
        BoardsetTest::TearDown();
        win32::detail::SetMessageBoxPresenter(previousBoxes_);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class F>
    F Ordinal(int n) const
    {
        FARPROC p = GetProcAddress(boardset, MAKEINTRESOURCE(n));
        F f;
        std::memcpy(&f, &p, sizeof f);
        return f;
    }
    DWORD ConstructSheet() { return Ordinal<Construct>(1)(nullptr, nullptr); }
    LONG DoModal(DWORD key) { return Ordinal<KeyOnly>(3)(key); }
    LONG Destruct(DWORD key) { return Ordinal<KeyOnly>(2)(key); }

    static HWND Sheet() { return FindWindowA(nullptr, kCaption); }
    // The page the sheet shows: its one visible child dialog.
    static HWND ShownPage()
    {
        HWND sheet = Sheet();
        if (!sheet)
            return nullptr;
        for (HWND child = FindWindowExA(sheet, nullptr, WC_DIALOG, nullptr); child;
             child = FindWindowExA(sheet, child, WC_DIALOG, nullptr))
            if (IsWindowVisible(child))
                return child;
        return nullptr;
    }
    // The shown page when it holds the control.
    static HWND PageWith(int id)
    {
        HWND page = ShownPage();
        return page && GetDlgItem(page, id) ? page : nullptr;
    }
    static HWND Tabs() { return FindWindowExA(Sheet(), nullptr, WC_TABCONTROL, nullptr); }
    static QWidget* Form() { return winqt::FormWidget(Sheet()); }

    static void Click(HWND w)
    {
        QTest::mouseClick(Form(), Qt::LeftButton, Qt::NoModifier, CentreIn(Sheet(), w));
    }
    static void ClickTab(int i)
    {
        RECT r{};
        SendMessageA(Tabs(), TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        QTest::mouseClick(Form(), Qt::LeftButton, Qt::NoModifier,
                          InSheet(Sheet(), Tabs(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    }
    // The control chosen as the dialog keyboard chooses it (an edit's text selected), then keys.
    static void Focus(HWND page, int id)
    {
        SendMessageA(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, id)), TRUE);
    }
    static std::string TabText(int i)
    {
        char text[128] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(Tabs(), TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return text;
    }

    std::vector<std::string> BoxLines() const
    {
        std::vector<std::string> lines;
        std::stringstream log(FileText(root.path() + "/messagebox.log"));
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }
    // Saves what the screen shows of the sheet when BOARDSET_SHEET_SHOTS names a folder, for a
    // look at the layout; on an X display also the whole screen as the X server has it.
    static void Shot(const char* name)
    {
        const char* dir = std::getenv("BOARDSET_SHEET_SHOTS");
        if (!dir || !*dir)
            return;
        RedrawWindow(Sheet(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        QApplication::processEvents();
        const std::string path = std::string(dir) + "/" + name;
        guitest::ScreenOf(Sheet()).save(QString::fromStdString(path + ".png"));
        if (QGuiApplication::platformName() == "xcb") {
            QApplication::sync();
            EXPECT_EQ(std::system(win32test::RootShotCommand(path + ".xwd").c_str()), 0);
        }
    }

// PAL chosen on Detailed Settings 1 with the keyboard, then OK or Cancel.
    void ChoosePalThen(int button)
    {
        Open(kNtsc, 0x201);
        const DWORD key = ConstructSheet();
        Script s;
        HWND page = nullptr;
        s.then([&] { return PageWith(IDC_BRIGHTNESS_SLIDER) != nullptr; }, [&] { ClickTab(5); });
        s.then([&] { return (page = PageWith(IDC_STANDARD)) != nullptr; }, [&] {
            EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_STANDARD), CB_GETCURSEL, 0, 0), 0);
            EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_OUTPUT), CB_GETCOUNT, 0, 0), 4);
            Shot("detail1");
            Focus(page, IDC_STANDARD);
            QTest::keyClick(Form(), Qt::Key_Down);
        });
        s.then([&] { return KvtGetAdjustment(1) == 1; }, [&] {
            // The output list follows the standard; drop-frame counting is NTSC's only.
            EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_OUTPUT), CB_GETCOUNT, 0, 0), 2);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_DROP_FRAME)));
            EXPECT_EQ(Allocate(), 0x500000u);
            Click(GetDlgItem(Sheet(), button));
        });
        s.start();
        EXPECT_EQ(DoModal(key), button);
        EXPECT_EQ(s.done(), s.size());
        EXPECT_EQ(Destruct(key), 1);
    }

    win32::detail::MessageBoxPresenter* previousBoxes_ = nullptr;
};

// The brightness typed and stepped reaches the decoder at once; Cancel puts the board back and
// saves nothing.
TEST_F(SheetWindow, BrightnessChangedThenCancelledLeavesBoardAndSettingsAsTheyWere)
{
    Open(kNtsc, 0x201);
    ASSERT_TRUE(KvtSetInputChannel(0));
    ASSERT_TRUE(KvtSetInputQuality(0, 3, 120));
    ASSERT_TRUE(KvtSaveConfiguration());
    ASSERT_TRUE(PumpUntil([&] { return board->State().decoder[0x0A] == 120; }, 5000));
    const std::string ini = BoardIni();
    ASSERT_NE(ini.find("VIN1.Brightness=120"), std::string::npos);

    const DWORD key = ConstructSheet();
    ASSERT_EQ(key, 0u);
    Script s;
    HWND page = nullptr;
    s.then([&] { return (page = PageWith(IDC_BRIGHTNESS_SLIDER)) != nullptr; }, [&] {
        // The up-down's own "0" in its buddy while the page was made reached nothing.
        EXPECT_EQ(KvtGetInputQuality(0, 3), 120u);
        EXPECT_EQ(TextOf(GetDlgItem(page, IDC_BRIGHTNESS_EDIT)), "120");
        EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_BRIGHTNESS_SLIDER), TBM_GETPOS, 0, 0), 120);
        EXPECT_EQ(GetDlgItem(Sheet(), IDHELP), nullptr);
        Shot("input1");
        Focus(page, IDC_BRIGHTNESS_EDIT);
        QTest::keyClicks(Form(), "200");
    });
    s.then([&] { return board->State().decoder[0x0A] == 200; }, [&] {
        EXPECT_EQ(KvtGetInputQuality(0, 3), 200u);
        EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_BRIGHTNESS_SLIDER), TBM_GETPOS, 0, 0), 200);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Sheet(), kApply)));
        // One step of the slider with the keyboard: the edit field follows.
        Focus(page, IDC_BRIGHTNESS_SLIDER);
        QTest::keyClick(Form(), Qt::Key_Right);
    });
    s.then([&] { return board->State().decoder[0x0A] == 201; }, [&] {
        EXPECT_EQ(TextOf(GetDlgItem(page, IDC_BRIGHTNESS_EDIT)), "201");
        // The spin's upper arrow: one more, through its edit field.
        HWND spin = GetDlgItem(page, IDC_BRIGHTNESS_SPIN);
        RECT r{};
        GetClientRect(spin, &r);
        QTest::mouseClick(Form(), Qt::LeftButton, Qt::NoModifier, InSheet(Sheet(), spin, POINT{r.right / 2, r.bottom / 4}));
    });
    s.then([&] { return board->State().decoder[0x0A] == 202 && !GetCapture(); }, [&] {
        EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_BRIGHTNESS_SLIDER), TBM_GETPOS, 0, 0), 202);
        Click(GetDlgItem(Sheet(), IDCANCEL));
    });
    s.start();
    EXPECT_EQ(DoModal(key), IDCANCEL);
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_EQ(KvtGetInputQuality(0, 3), 120u);
    EXPECT_TRUE(PumpUntil([&] { return board->State().decoder[0x0A] == 120; }, 5000));
    EXPECT_EQ(Destruct(key), 1);
    EXPECT_EQ(BoardIni(), ini);
    EXPECT_TRUE(BoxLines().empty());
}

// The start offset typed as "-5": the description says so in dark red, the other rows' values
// stay (the spins' start-up text was not taken), and OK saves the offset.
TEST_F(SheetWindow, SyncRecStartOffsetShowsItsDescriptionInItsColourAndOkSavesIt)
{
    Open(kNtsc, 0x201);
    ASSERT_TRUE(KvtSetAdjustment(16, 4));
    ASSERT_TRUE(KvtSetAdjustment(17, 7));
    ASSERT_TRUE(KvtSetAdjustment(18, static_cast<DWORD>(-3)));
    const DWORD key = ConstructSheet();
    Script s;
    HWND page = nullptr;
    s.then([&] { return PageWith(IDC_BRIGHTNESS_SLIDER) != nullptr; }, [&] { ClickTab(2); });
    s.then([&] { return (page = PageWith(IDC_START_EDIT)) != nullptr; }, [&] {
        EXPECT_EQ(TextOf(GetDlgItem(page, IDC_START_EDIT)), "4");
        EXPECT_EQ(TextOf(GetDlgItem(page, IDC_START_TEXT)), "File playback will start 4 frames late");
        EXPECT_EQ(TextOf(GetDlgItem(page, IDC_POSITION_TEXT)), "Start 3 steps before the paused frame");
        Focus(page, IDC_START_EDIT);
        QTest::keyClicks(Form(), "-");
    });
    // A lone minus is not taken: the board keeps 4.
    s.then([&] { return TextOf(GetDlgItem(page, IDC_START_EDIT)) == "-"; }, [&] {
        EXPECT_EQ(Signed(16), 4);
        QTest::keyClicks(Form(), "5");
    });
    s.then([&] { return Signed(16) == -5; }, [&] {
        HWND text = GetDlgItem(page, IDC_START_TEXT);
        EXPECT_EQ(TextOf(text), "File playback will start 5 frames early");
        EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_START_SLIDER), TBM_GETPOS, 0, 0), -5);
        // The colour the text answers its page's colour request with.
        HDC dc = GetDC(text);
        SendMessageA(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(GetTextColor(dc), RGB(0x80, 0, 0));
        EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
        // New system colours: the background, never chosen, follows them; the text keeps its own.
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const INT element = COLOR_BTNFACE;
        const COLORREF changed = RGB(0x10, 0x20, 0x30);
        SetSysColors(1, &element, &changed);
        SendMessageA(Sheet(), WM_SYSCOLORCHANGE, 0, 0);
        SendMessageA(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(GetTextColor(dc), RGB(0x80, 0, 0));
        EXPECT_EQ(GetBkColor(dc), changed);
        SetSysColors(1, &element, &face);
        SendMessageA(Sheet(), WM_SYSCOLORCHANGE, 0, 0);
        ReleaseDC(text, dc);
        Shot("syncrec");
        Click(GetDlgItem(Sheet(), IDOK));
    });
    s.start();
    EXPECT_EQ(DoModal(key), IDOK);
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(Signed(17), 7);
    EXPECT_EQ(Signed(18), -3);
    EXPECT_EQ(BoardIniInt("SyncRec.Delay"), -5) << BoardIni();
    EXPECT_EQ(Destruct(key), 1);
    EXPECT_EQ(DefaultPage(), kIdentitySyncRec);
}

// PAL with OK: the restart message comes once and the computer is asked to restart once.
TEST_F(SheetWindow, NewStandardWithOkSavesItAndRestartsOnce)
{
    ChoosePalThen(IDOK);
    EXPECT_EQ(Allocate(), 0x500000u);
    EXPECT_EQ(BoardIniInt("VideoStandard"), 1);
    EXPECT_EQ(BoxLines(), std::vector<std::string>{"boardset\tTo update system, Windows will restart.\t0x00000000"});
    EXPECT_EQ(RestartRequests(), 1u);
}

// PAL then Cancel: the standard goes back, with no message and no restart.
TEST_F(SheetWindow, NewStandardCancelledNeitherAsksNorRestarts)
{
    ChoosePalThen(IDCANCEL);
    EXPECT_EQ(Allocate(), 0x400000u);
    EXPECT_EQ(KvtGetAdjustment(1), 0u);
    EXPECT_TRUE(BoxLines().empty());
    EXPECT_EQ(RestartRequests(), 0u);
}

// The radios, the check box and the default button of the other pages reach the board at once;
// Apply keeps a page's values, Cancel takes back what each page changed since.
TEST_F(SheetWindow, RadiosChecksAndTheDefaultButtonOfTheOtherPages)
{
    Open(kNtsc, 0x201);
    ASSERT_TRUE(KvtSetAdjustment(14, 0));
    ASSERT_TRUE(KvtSetDAPlaybackMode(0));
    ASSERT_TRUE(KvtSetAdjustment(13, 0));
    const int connectorDefault = static_cast<int>(KvtGetAdjustment(141));
    // The connector's radios in tab order; the click goes to one that is not the default.
    const int connectors[] = {IDC_CONNECTOR_NONE, IDC_CONNECTOR_DV1, IDC_CONNECTOR_DV2};
    const int chosen = connectorDefault == 2 ? 1 : 2;
    const DWORD key = ConstructSheet();
    Script s;
    HWND page = nullptr;
    s.then([&] { return PageWith(IDC_BRIGHTNESS_SLIDER) != nullptr; }, [&] { ClickTab(3); });
    s.then([&] { return (page = PageWith(IDC_COMPRESS_HARDWARE)) != nullptr; }, [&] {
        Shot("compress");
        Click(GetDlgItem(page, IDC_RGB_RANGE));
    });
    s.then([&] { return KvtGetAdjustment(14) == 1; }, [&] {
        EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_RGB_RANGE), BM_GETCHECK, 0, 0), BST_CHECKED);
        Click(GetDlgItem(Sheet(), kApply));
    });
    s.then([&] { return !IsWindowEnabled(GetDlgItem(Sheet(), kApply)); }, [&] { ClickTab(4); });
    s.then([&] { return (page = PageWith(IDC_PLAYBACK_ORIGINAL)) != nullptr; }, [&] {
        Shot("audio");
        // "Convert to 44.1 kHz", third in tab order: playback mode 2.
        Click(GetDlgItem(page, IDC_PLAYBACK_44K));
    });
    s.then([&] { return KvtGetDAPlaybackMode() == 2; }, [&] {
        EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_PLAYBACK_44K), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_PLAYBACK_ORIGINAL), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        ClickTab(6);
    });
    s.then([&] { return (page = PageWith(IDC_CONNECTOR_NONE)) != nullptr; }, [&] {
        Shot("detail2");
        Click(GetDlgItem(page, connectors[chosen]));
    });
    s.then([&] { return static_cast<int>(KvtGetAdjustment(13)) == chosen; }, [&] {
        Click(GetDlgItem(page, IDC_DEFAULT));
    });
    s.then([&] { return static_cast<int>(KvtGetAdjustment(13)) == connectorDefault; }, [&] {
        EXPECT_EQ(KvtGetAdjustment(0), KvtGetAdjustment(128));
        EXPECT_EQ(SendMessageA(GetDlgItem(page, connectors[connectorDefault]), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessageA(GetDlgItem(page, connectors[chosen]), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        Click(GetDlgItem(Sheet(), IDCANCEL));
    });
    s.start();
    EXPECT_EQ(DoModal(key), IDCANCEL);
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(KvtGetAdjustment(14), 1u);
    EXPECT_EQ(KvtGetDAPlaybackMode(), 0u);
    EXPECT_EQ(KvtGetAdjustment(13), 0u);
    EXPECT_EQ(Destruct(key), 1);
}

// With "DefaultPage" 0 and the board on analog input 2 the sheet opens on INPUT 2; the tabs are
// the pages in their order.
TEST_F(SheetWindow, OpensOnTheRoutedInputsPage)
{
    Open(kNtsc, 0x201);
    WritePrivateProfileStringA("Boardset", "DefaultPage", "0", "boardset.ini");
    ASSERT_TRUE(KvtSetInputChannel(1));
    const DWORD key = ConstructSheet();
    Script s;
    std::vector<std::string> tabs;
    LRESULT selected = -1;
    s.then([&] { return PageWith(IDC_BRIGHTNESS_SLIDER) != nullptr; }, [&] {
        selected = SendMessageA(Tabs(), TCM_GETCURSEL, 0, 0);
        RECT strip{};
        GetClientRect(Tabs(), &strip);
        for (int i = 0; i < SendMessageA(Tabs(), TCM_GETITEMCOUNT, 0, 0); ++i) {
            tabs.push_back(TabText(i));
            // Every tab lies within the strip, where a click reaches it.
            RECT r{};
            SendMessageA(Tabs(), TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
            EXPECT_LE(r.right, strip.right) << i;
        }
        QTest::keyClick(Form(), Qt::Key_Escape);
    });
    s.start();
    EXPECT_EQ(DoModal(key), IDCANCEL);
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(tabs, (std::vector<std::string>{"INPUT 1", "INPUT 2", "Sync Rec", "Compression Settings",
                                              "Digital Audio", "Detailed Settings 1", "Detailed Settings 2"}));
    EXPECT_EQ(Ordinal<KeyOnly>(9)(key), 1);
    EXPECT_EQ(KvtGetInputChannel(), 1u);
    EXPECT_EQ(Destruct(key), 1);
    EXPECT_EQ(DefaultPage(), kIdentityInput2);
}

// A page chosen with ordinal 7 while the sheet is up is the one the window shows.
TEST_F(SheetWindow, APageChosenWhileShownIsShownByTheWindow)
{
    Open(kNtsc, 0x201);
    const DWORD key = ConstructSheet();
    using SetActive = DWORD(WINAPI*)(DWORD, DWORD);
    Script s;
    s.then([&] { return PageWith(IDC_BRIGHTNESS_SLIDER) != nullptr; }, [&] {
        const DWORD shown = static_cast<DWORD>(reinterpret_cast<uintptr_t>(Sheet()));
        EXPECT_EQ(Ordinal<SetActive>(7)(shown, 2), 1u);
    });
    s.then([&] { return PageWith(IDC_START_EDIT) != nullptr; }, [&] {
        EXPECT_EQ(SendMessageA(Tabs(), TCM_GETCURSEL, 0, 0), 2);
        QTest::keyClick(Form(), Qt::Key_Escape);
    });
    s.start();
    EXPECT_EQ(DoModal(key), IDCANCEL);
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(Destruct(key), 1);
    EXPECT_EQ(DefaultPage(), kIdentitySyncRec);
}

// On a Japanese machine the pages come from their Japanese templates and the descriptions are
// the Japanese strings.
TEST_F(SheetWindow, JapaneseMachineShowsTheJapaneseDescriptions)
{
    language = 1041;
    Open(kNtsc, 0x201);
    ASSERT_TRUE(KvtSetAdjustment(16, 4));
    ASSERT_TRUE(KvtSetAdjustment(17, 0));
    const DWORD key = ConstructSheet();
    Script s;
    HWND page = nullptr;
    std::string late, none;
    s.then([&] { return PageWith(IDC_BRIGHTNESS_SLIDER) != nullptr; }, [&] { ClickTab(2); });
    s.then([&] { return (page = PageWith(IDC_START_EDIT)) != nullptr; }, [&] {
        late = TextOf(GetDlgItem(page, IDC_START_TEXT));
        none = TextOf(GetDlgItem(page, IDC_STOP_TEXT));
        Shot("syncrec_ja");
        QTest::keyClick(Form(), Qt::Key_Escape);
    });
    s.start();
    EXPECT_EQ(DoModal(key), IDCANCEL);
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(late, "AVI 側の再生開始が 4 ﾌﾚｰﾑ分遅延します");
    EXPECT_EQ(none, "停止時の遅延調整は行いません");
    EXPECT_EQ(Destruct(key), 1);
}

}  // namespace
