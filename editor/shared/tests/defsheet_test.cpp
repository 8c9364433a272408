// The default edit settings sheet: the steps of the up-down controls, typed lengths, the check
// boxes and the colour fields of "Default Settings", and the temporary drive list with its
// recording times, its rebuilt folder names and its beeps.
#include "DefSheet.h"
#include "DefSheetRes.h"
#include "MltAvi.h"

#include "board_stub.h"
#include "guitest.h"
#include "usertest.h"

#include <win32test/commdlg.h>
#include <win32test/dialoguser.h>
#include <win32test/files.h>
#include <win32test/keyboard.h>
#include <win32test/msgbox.h>
#include <win32x/input.h>
#include <winqt/winqt.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// MFC reaches the application through one global CWinApp object. AfxGetApp() in the colour test
// returns this one, so it has to exist before any test runs.
class CDefSheetTestApp : public CWinApp { };
CDefSheetTestApp theApp;

using guitest::Script;

// The buffer starts zeroed, so a control without text gives an empty string. Text beyond 511
// characters is cut.
std::string TextOf(HWND h)
{
    char text[512] = {};
    ::GetWindowTextA(h, text, sizeof text);
    return text;
}
std::string ItemText(CWnd& page, int id) { return TextOf(::GetDlgItem(page.m_hWnd, id)); }
// The handle is tested first because the script steps poll this before DoModal has created the
// page's window.
bool Shown(const CWnd& w) { return w.m_hWnd && ::IsWindowVisible(w.m_hWnd); }

// Turns a point in the client area of w into one in the client area of the form. The mouse clicks
// go to the Qt widget of the whole form, not to the single control.
QPoint InForm(HWND form, HWND w, POINT p)
{
    ::MapWindowPoints(w, form, &p, 1);
    return QPoint(p.x, p.y);
}

// The lines as the list box shows them. LB_GETTEXT takes no buffer size, so a line has to stay
// below 256 characters. An error count of -1 skips the loop and gives an empty list.
std::vector<std::string> Lines(CWnd& page)
{
    std::vector<std::string> out;
    HWND list = ::GetDlgItem(page.m_hWnd, IDC_DEF_FOLDERS);
    int n = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[256] = {};
        ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

// The folders as the sheet stores them. They can differ from what Lines() returns: a stored
// "D:\work\temp\" is already listed as "D:\Zun_Temp\" before anything is changed.
std::vector<std::string> Folders(const CDefSheet& sheet)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < sheet.m_TempDirs.GetSize(); ++i)
        out.push_back(std::string(sheet.m_TempDirs[i]));
    return out;
}

// Starts Qt and the simulated keyboard and settings for the tests that open a real sheet. A test
// with mapped drives calls MapDrive for each letter, then WriteDrives, and only then opens the
// sheet.
class DefSheetTest : public usertest::UserTest {
protected:
    void SetUp() override
    {
        // Static, because QApplication keeps using argc and argv for as long as it lives, which is
        // longer than this call.
        static int argc = 1;
        static char name[] = "editor_defsheet_tests";
        static char* argv[] = {name, nullptr};
        // Only a default: a platform already chosen in the environment is kept, so the sheets can
        // also be watched on a real screen.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        // A Shift or Ctrl left down by a script that stopped halfway would change the spin steps
        // of the next test, so the key state is cleared here and again in TearDown.
        win32::detail::ResetKeyboardState();
        win32test::ResetKeyboard();
        root.appendMachineIni("[System]\nLanguage=1033\n");
    }
    void TearDown() override
    {
        win32test::ClearFileFaults();
        win32test::ResetKeyboard();
        QApplication::processEvents();
        // processEvents() does not carry out deleteLater() requests. This call does so for all
        // objects, so widgets of a closed sheet do not live on into the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A drive letter mapped to a new folder of the root.
    void MapDrive(char letter)
    {
        // Setting bit 0x20 makes the letter lower case: 'D' (0x44) becomes 'd' (0x64), so the
        // folder is "drive_d" and the settings line reads "D=" followed by its path.
        std::string dir = root.path() + "/drive_" + std::string(1, static_cast<char>(letter | 0x20));
        std::filesystem::create_directories(dir);
        drives_ += std::string(1, letter) + "=" + dir + "\n";
    }
    // Writes the section with all the lines collected so far, so it is called once, after the last
    // MapDrive.
    void WriteDrives() { root.appendMachineIni("[Drives]\n" + drives_); }
    std::string drives_;
};

// Calls StepDuration directly, without a window. A step is one frame, 25 or 30 frames with Shift
// and 1500 or 1800 with Ctrl, times the delta; the result is then held between 0 or 1 and the
// largest LONG. For example 10 - 25 = -15 becomes 1, and 2147483000 + 1800 would overflow and
// stays at 2147483647.
TEST(DefSheetSteps, SpinStepsKeepLengthsInRange)
{
    const struct {
        LONG value;
        int delta;
        // pal chooses 25 frames a second over 30. atLeastOne raises the lower limit from 0 to 1.
        bool shift, ctrl, pal, atLeastOne;
        LONG result;
    } cases[] = {
        {1, -1, false, false, true, true, 1},      // a transition never shorter than a frame
        {1, -1, false, false, true, false, 0},     // a title-in may be 0
        {0, -1, false, false, false, false, 0},
        {10, 1, true, false, true, true, 35},      // Shift: a second
        {10, 1, true, false, false, true, 40},
        {10, 1, false, true, true, true, 1510},    // Ctrl: a minute
        {10, 1, false, true, false, true, 1810},
        {10, 1, true, true, true, true, 35},       // Shift goes first
        {10, -1, true, false, true, true, 1},      // below 0, then at least 1
        {100, 300, false, false, true, true, 400}, // an accelerated step
        {100, -1800, false, false, false, false, 0},
        {2147483000, 1, false, true, false, true, 2147483647},
        {2147483647, 32767, true, false, false, true, 2147483647},
        {5, 0x10001, false, false, true, true, 6}, // the position is a 16-bit delta
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepDuration(c.value, c.delta, c.shift, c.ctrl, c.pal, c.atLeastOne), c.result)
            << c.value << " " << c.delta << " shift " << c.shift << " ctrl " << c.ctrl << " pal " << c.pal;
}

// The frames that fit into the free space, rounded down. 1 GiB is 16384 blocks of 64 KB; divided
// by 144000 bytes for a PAL frame that gives 7456, and by 120000 for an NTSC frame 8947. Three
// blocks are 196608 bytes, so one PAL frame. A count too large for a LONG is held at its maximum.
TEST(DefSheetSteps, RecordingTimeOfFreeBytes)
{
    const struct {
        ULONGLONG free;
        bool pal;
        LONG frames;
    } cases[] = {
        {1073741824ULL, true, 7456},
        {1073741824ULL, false, 8947},
        {1073741824ULL + 65535, true, 7456},  // whole 64 KB blocks only
        {65536, true, 0},
        {0, true, 0},
        {65536ULL * 3, true, 1},
        {~0ULL, true, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordingFramesOfFreeBytes(c.free, c.pal), c.frames) << c.free << " pal " << c.pal;
}

// NTSC without drop-frame: steps of 30 and 1800, timecode with ':'.
TEST_F(DefSheetTest, DefaultSettingsStepsTypedLengthsSwitchesAndColours)
{
    enginetest::SetBoardAdjustments(0, 0);
    // One stored custom colour, which has to arrive in slot 3 of the colour dialog. The check of
    // slot 0 at the end shows that a slot without a stored entry is white.
    AfxGetApp()->WriteProfileInt("Config", "UsedColor3", 0x123456);
    win32test::ScriptedCommonDialogs dialogs;
    dialogs.answerColor(RGB(10, 20, 30));
    CDefSheet sheet("Edit Setting");
    // Indexed by the def... constants. The transition length starts at its lower limit of 1, so
    // the first click down must leave it alone; the still length of 90 frames is 3 seconds at 30
    // frames. The fade-in colour starts at 0, which lets a later step wait for it to change.
    const LONG start[defValueCount] = {1, 1, 0, 30, 0, 1, 60, 0xFFFFFF, 1, 90, 1, 90, 30};
    std::copy(std::begin(start), std::end(start), sheet.m_nValues);
    sheet.m_DefTransition.SetName("Dissolve");
    CDefValuePage& page = sheet.m_ValuePage;
    // Set by the first step, once the sheet has a window. The lambdas below capture it by
    // reference and must not run earlier.
    HWND form = nullptr;
    // Clicks with the mouse on the middle of the upper or lower half of the control, which are its
    // up and down arrows.
    auto clickSpin = [&](int id, bool up, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        HWND spin = ::GetDlgItem(page.m_hWnd, id);
        RECT r{};
        ::GetClientRect(spin, &r);
        QTest::mouseClick(winqt::FormWidget(form), Qt::LeftButton, mods,
                          InForm(form, spin, POINT{r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4}));
    };
    // WM_NEXTDLGCTL moves the focus as the Tab key does and selects the text of the edit, so the
    // typed characters replace the old text instead of being added to it.
    auto typeInto = [&](int id, const char* text) {
        HWND edit = ::GetDlgItem(page.m_hWnd, id);
        ::SendMessageA(page.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
        QTest::keyClicks(winqt::FormWidget(form), text);
    };
    // A typed length is taken over when its edit loses the focus. SendMessage returns after that
    // has been handled, so the callers can check the value on the next line.
    auto leave = [&] {
        // The focus goes to a check box: the edit that had it loses it.
        ::SendMessageA(page.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(page.m_hWnd, IDC_DEF_FADEIN_AUDIO)), TRUE);
    };
    // Each step has a condition to wait for and an action to run once it holds. DoModal does not
    // return until the sheet closes, so all steps are queued before it is called.
    Script s;
    std::string shownName, shownLength, shownStill;
    bool boxA = false, boxB = true;
    s.then([&] { return Shown(page); }, [&] {
        form = sheet.m_hWnd;
        shownName = ItemText(page, IDC_DEF_TRANS_NAME);
        shownLength = ItemText(page, IDC_DEF_TRANS_LEN);
        shownStill = ItemText(page, IDC_DEF_STILL_LEN);
        boxA = ::IsDlgButtonChecked(page.m_hWnd, IDC_DEF_FADEOUT_A) == BST_CHECKED;
        boxB = ::IsDlgButtonChecked(page.m_hWnd, IDC_DEF_FADEIN_B) == BST_CHECKED;
        EXPECT_EQ(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW), nullptr);
        clickSpin(IDC_DEF_TRANS_SPIN, false);
    });
    // The click must not change the value, so there is no new value to wait for. The released
    // mouse capture tells that the spin control has finished with the click; the next click waits
    // for the same.
    s.then([&] { return !::GetCapture(); }, [&] {
        EXPECT_EQ(sheet.m_nValues[defTransitionLength], 1);
        clickSpin(IDC_DEF_TITLEIN_SPIN, false);
    });
    s.then([&] { return sheet.m_nValues[defTitleInLength] == 0 && !::GetCapture(); }, [&] {
        EXPECT_EQ(ItemText(page, IDC_DEF_TITLEIN_LEN), "00:00:00:00");
        // The modifier is given twice: here in the simulated key state and below in the Qt mouse
        // event.
        win32test::SetKeyDown(VK_SHIFT, true);
        clickSpin(IDC_DEF_STILL_SPIN, true, Qt::ShiftModifier);
    });
    // The key goes up before the checks, so that it cannot affect later steps. One second more
    // makes 90 + 30 = 120 frames, shown as 4 seconds.
    s.then([&] { return sheet.m_nValues[defStillLength] != 90 && !::GetCapture(); }, [&] {
        win32test::SetKeyDown(VK_SHIFT, false);
        EXPECT_EQ(sheet.m_nValues[defStillLength], 120);
        EXPECT_EQ(ItemText(page, IDC_DEF_STILL_LEN), "00:00:04:00");
        win32test::SetKeyDown(VK_CONTROL, true);
        clickSpin(IDC_DEF_TITLE_SPIN, true, Qt::ControlModifier);
    });
    s.then([&] { return sheet.m_nValues[defTitleLength] != 90 && !::GetCapture(); }, [&] {
        win32test::SetKeyDown(VK_CONTROL, false);
        // One minute more without drop-frame: 90 + 60 * 30 = 1890.
        EXPECT_EQ(sheet.m_nValues[defTitleLength], 1890);
        typeInto(IDC_DEF_FADEIN_LEN, "00:00:02:00");
    });
    // Waits until all typed characters are in the edit; leaving it earlier would take over an
    // incomplete text.
    s.then([&] { return ItemText(page, IDC_DEF_FADEIN_LEN) == "00:00:02:00"; }, [&] {
        leave();
        EXPECT_EQ(sheet.m_nValues[defFadeInLength], 60);
        // The same value typed another way stays as typed.
        typeInto(IDC_DEF_FADEOUT_LEN, "2:00");
    });
    s.then([&] { return ItemText(page, IDC_DEF_FADEOUT_LEN) == "2:00"; }, [&] {
        leave();
        EXPECT_EQ(sheet.m_nValues[defFadeOutLength], 60);
        EXPECT_EQ(ItemText(page, IDC_DEF_FADEOUT_LEN), "2:00");
        // Text that is no timecode gives 0, which a transition length turns into 1.
        typeInto(IDC_DEF_TRANS_LEN, "xx");
    });
    s.then([&] { return ItemText(page, IDC_DEF_TRANS_LEN) == "xx"; }, [&] {
        leave();
        EXPECT_EQ(sheet.m_nValues[defTransitionLength], 1);
        typeInto(IDC_DEF_TITLEOUT_LEN, "1:00:00");
    });
    s.then([&] { return ItemText(page, IDC_DEF_TITLEOUT_LEN) == "1:00:00"; }, [&] {
        leave();
        // A short timecode is read from the right: 1 minute, 0 seconds, 0 frames, so 60 * 30 =
        // 1800. As the value has changed, the edit is rewritten with all four parts, unlike the
        // "2:00" above.
        EXPECT_EQ(sheet.m_nValues[defTitleOutLength], 1800);
        EXPECT_EQ(ItemText(page, IDC_DEF_TITLEOUT_LEN), "00:01:00:00");
        ::SendMessageA(::GetDlgItem(page.m_hWnd, IDC_DEF_FADEOUT_A), BM_CLICK, 0, 0);
        ::SendMessageA(::GetDlgItem(page.m_hWnd, IDC_DEF_FADEIN_B), BM_CLICK, 0, 0);
        EXPECT_EQ(sheet.m_nValues[defAudioFadeOutFromA], 0);
        EXPECT_EQ(sheet.m_nValues[defAudioFadeInToB], 1);
        // A click inside the fade-in colour field.
        HWND field = ::GetDlgItem(page.m_hWnd, IDC_DEF_FADEIN_COLOR);
        RECT r{};
        ::GetClientRect(field, &r);
        QTest::mouseClick(winqt::FormWidget(form), Qt::LeftButton, Qt::NoModifier,
                          InForm(form, field, POINT{r.right / 2, r.bottom / 2}));
    });
    COLORREF inside = 0, frame = 0;
    s.then([&] { return sheet.m_nValues[defFadeInColor] != 0; }, [&] {
        ::UpdateWindow(page.m_hWnd);
    });
    // The pixels are read in a step of their own, after UpdateWindow has had the page repainted in
    // the new colour.
    s.then([&] { return true; }, [&] {
        HWND field = ::GetDlgItem(page.m_hWnd, IDC_DEF_FADEIN_COLOR);
        RECT r{};
        ::GetWindowRect(field, &r);
        ::MapWindowPoints(nullptr, page.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        HDC dc = ::GetDC(page.m_hWnd);
        inside = ::GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // One pixel inside the corner lies on the border drawn around the field, not on its
        // colour.
        frame = ::GetPixel(dc, r.left + 1, r.top + 1);
        ::ReleaseDC(page.m_hWnd, dc);
        ::SendMessageA(::GetDlgItem(sheet.m_hWnd, IDOK), BM_CLICK, 0, 0);
    });
    s.start();
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Checks inside a step that was never reached would be missed without a word; this comparison
    // makes such a script fail.
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(shownName, "Dissolve");
    EXPECT_EQ(shownLength, "00:00:00:01");
    EXPECT_EQ(shownStill, "00:00:03:00");
    EXPECT_TRUE(boxA);
    EXPECT_FALSE(boxB);
    EXPECT_EQ(sheet.m_nValues[defFadeInColor], static_cast<LONG>(RGB(10, 20, 30)));
    EXPECT_EQ(sheet.m_nValues[defFadeOutColor], 0xFFFFFF);
    // ASSERT, because the next line reads element 0. One request also means that no other click
    // opened the colour dialog.
    ASSERT_EQ(dialogs.colorRequests().size(), 1u);
    const auto request = dialogs.colorRequests()[0];
    EXPECT_TRUE(request.flags & CC_FULLOPEN);
    EXPECT_EQ(request.initial, 0u);
    EXPECT_EQ(request.custom[3], 0x123456u);
    EXPECT_EQ(request.custom[0], 0xFFFFFFu);
    EXPECT_EQ(inside, RGB(10, 20, 30));
    EXPECT_EQ(frame, ::GetSysColor(COLOR_BTNSHADOW));
    // The custom colours are never written back.
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Config", "UsedColor0", 7), 7u);
}

// PAL: a drive with 1 GiB free holds 7456 frames; any change stores every folder as the
// drive's "Zun_Temp"; Add goes before the selected line; invalid moves beep.
TEST_F(DefSheetTest, TemporaryDrivesListTimesRebuildAndBeeps)
{
    enginetest::SetBoardAdjustments(1, 0);
    MapDrive('D');
    MapDrive('E');
    WriteDrives();
    win32test::SetDiskFullAfter('D', 1073741824ULL);
    // 221 * 65536 = 14483456 bytes, divided by 144000 is 100.6, so 100 frames or 4 seconds. The
    // 7456 frames of D are 298 seconds and 6 frames, and both together 7556 frames, the
    // 00:05:02:06 expected after Add.
    win32test::SetDiskFullAfter('E', 65536ULL * 221);  // 100 frames and a little
    win32test::ScriptedMessageBoxes boxes;
    // Opens on the drive page, so the script can wait for that page without clicking a tab.
    CDefSheet sheet("Edit Setting", nullptr, 1);
    sheet.m_TempDirs.Add("D:\\work\\temp\\");
    CDefTempDirPage& page = sheet.m_TempDirPage;
    const std::string dLine = "D:\\Zun_Temp\\     .....     00:04:58:06 Free";
    const std::string eLine = "E:\\Zun_Temp\\     .....     00:00:04:00 Free";
    // SendMessage returns when the button's handler is done, so a single step can press and check
    // many times in a row.
    auto press = [&](int id) { ::SendMessageA(::GetDlgItem(page.m_hWnd, id), BM_CLICK, 0, 0); };
    auto select = [&](int i) { ::SendMessageA(::GetDlgItem(page.m_hWnd, IDC_DEF_FOLDERS), LB_SETCURSEL, i, 0); };
    auto selected = [&] {
        return static_cast<int>(::SendMessageA(::GetDlgItem(page.m_hWnd, IDC_DEF_FOLDERS), LB_GETCURSEL, 0, 0));
    };
    // Searches the whole box for exactly this letter. The result is negative when the drive is not
    // offered, which the callers assert against before they press Add.
    auto chooseDrive = [&](const char* letter) {
        HWND drives = ::GetDlgItem(page.m_hWnd, IDC_DEF_DRIVES);
        int i = static_cast<int>(::SendMessageA(drives, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(letter)));
        ::SendMessageA(drives, CB_SETCURSEL, i, 0);
        return i;
    };
    Script s;
    std::vector<std::string> driveBox;
    s.then([&] { return Shown(page); }, [&] {
        HWND drives = ::GetDlgItem(page.m_hWnd, IDC_DEF_DRIVES);
        int n = static_cast<int>(::SendMessageA(drives, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[8] = {};
            ::SendMessageA(drives, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            driveBox.push_back(text);
        }
        EXPECT_EQ(::SendMessageA(drives, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(Lines(page), std::vector<std::string>{dLine});
        EXPECT_EQ(ItemText(page, IDC_DEF_TOTAL), "00:04:58:06");
        EXPECT_EQ(selected(), 0);
        // Opening changes nothing yet.
        EXPECT_EQ(Folders(sheet), std::vector<std::string>{"D:\\work\\temp\\"});

        // A listed drive: beep, nothing changes.
        ASSERT_GE(chooseDrive("D"), 0);
        press(IDC_DEF_ADD);
        // The count of beeps runs on through the whole test; later checks compare totals, not new
        // beeps.
        EXPECT_EQ(boxes.beeps().size(), 1u);
        EXPECT_EQ(Folders(sheet), std::vector<std::string>{"D:\\work\\temp\\"});

        // E before the selected D, which moves down; every folder is rebuilt from its letter.
        ASSERT_GE(chooseDrive("E"), 0);
        press(IDC_DEF_ADD);
        EXPECT_EQ(Lines(page), (std::vector<std::string>{eLine, dLine}));
        // The stored list already follows each change while the sheet is open, before any OK.
        EXPECT_EQ(Folders(sheet), (std::vector<std::string>{"E:\\Zun_Temp\\", "D:\\Zun_Temp\\"}));
        EXPECT_EQ(ItemText(page, IDC_DEF_TOTAL), "00:05:02:06");

        // No line can go above the first or below the last.
        select(0);
        press(IDC_DEF_UP);
        select(1);
        press(IDC_DEF_DOWN);
        select(-1);
        press(IDC_DEF_UP);
        press(IDC_DEF_DOWN);
        press(IDC_DEF_DELETE);
        // The earlier beep plus five refused moves: up on the first line, down on the last, and
        // up, down and delete with no line selected.
        EXPECT_EQ(boxes.beeps().size(), 6u);
        EXPECT_EQ(Folders(sheet), (std::vector<std::string>{"E:\\Zun_Temp\\", "D:\\Zun_Temp\\"}));

        select(1);
        press(IDC_DEF_UP);
        // The selection moves with the line, so pressing Down next brings the same folder back.
        EXPECT_EQ(selected(), 0);
        EXPECT_EQ(Folders(sheet), (std::vector<std::string>{"D:\\Zun_Temp\\", "E:\\Zun_Temp\\"}));
        press(IDC_DEF_DOWN);
        EXPECT_EQ(selected(), 1);
        EXPECT_EQ(Folders(sheet), (std::vector<std::string>{"E:\\Zun_Temp\\", "D:\\Zun_Temp\\"}));

        // Deleting the last line selects the new last one.
        press(IDC_DEF_DELETE);
        EXPECT_EQ(Lines(page), std::vector<std::string>{eLine});
        EXPECT_EQ(selected(), 0);
        EXPECT_EQ(ItemText(page, IDC_DEF_TOTAL), "00:00:04:00");
        // With no line selected, Add goes to the end.
        select(-1);
        ASSERT_GE(chooseDrive("D"), 0);
        press(IDC_DEF_ADD);
        EXPECT_EQ(Folders(sheet), (std::vector<std::string>{"E:\\Zun_Temp\\", "D:\\Zun_Temp\\"}));
        // Still six: none of the valid moves since then has beeped.
        EXPECT_EQ(boxes.beeps().size(), 6u);
        ::SendMessageA(::GetDlgItem(sheet.m_hWnd, IDCANCEL), BM_CLICK, 0, 0);
    });
    s.start();
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(s.done(), s.size());
    // Fixed drives only, in letter order: C: and the two mapped folders come before Z:.
    ASSERT_GE(driveBox.size(), 3u);
    EXPECT_EQ(driveBox[0], "C");
    EXPECT_EQ(driveBox[1], "D");
    EXPECT_EQ(driveBox[2], "E");
}

// "&Settings": the transition dialog edits a copy of the default transition; OK brings its
// effect and length back into the sheet and its page, Cancel nothing.
TEST_F(DefSheetTest, SettingsRunsTheTransitionDialogOnACopy)
{
    enginetest::SetBoardAdjustments(1, 0);
    // The engine and the names are handed to the sheets as pointers, so they are declared outside
    // the loop and outlive each sheet.
    CMltAvi engine;
    CStringArray names;
    names.Add("Dissolve");
    names.Add("Wipe");
    // Both rounds make the same entries in the transition dialog and differ only in the button
    // that closes it. Each round starts from a fresh sheet.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        CDefSheet sheet("Edit Setting");
        sheet.m_nValues[defTransitionLength] = 25;
        sheet.m_DefTransition.SetName("Dissolve");
        sheet.m_pEffectNames = &names;
        sheet.m_pModel = &engine;
        CDefValuePage& page = sheet.m_ValuePage;
        // Acts on the dialog titled "Transition" when it appears. LB_SETCURSEL does not notify the
        // parent, so the LBN_SELCHANGE that a real click would cause is sent by hand; index 1 is
        // "Wipe".
        win32test::ScriptedUser user({{"Transition", [ok](HWND dialog) {
                                           HWND list = ::GetDlgItem(dialog, 1045);
                                           ::SendMessageA(list, LB_SETCURSEL, 1, 0);
                                           ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1045, LBN_SELCHANGE),
                                                          reinterpret_cast<LPARAM>(list));
                                           ::SetDlgItemTextA(dialog, 1225, "00:00:02:00");
                                           win32test::Click(dialog, ok ? IDOK : IDCANCEL);
                                       }}});
        Script s;
        std::string name, length;
        // Posted, not sent: the handler runs a modal dialog, and a sent message would hold this
        // step until that dialog had closed.
        s.then([&] { return Shown(page); }, [&] {
            ::PostMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_DEF_TRANS_SETTINGS, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(page.m_hWnd, IDC_DEF_TRANS_SETTINGS)));
        });
        // The scripted user being finished is not enough: the dialog's window must be gone too
        // before the page is read and the sheet closed.
        s.then([&] { return user.finished() && !::FindWindowA(nullptr, "Transition"); },
               [&] {
                   name = ItemText(page, IDC_DEF_TRANS_NAME);
                   length = ItemText(page, IDC_DEF_TRANS_LEN);
                   ::SendMessageA(::GetDlgItem(sheet.m_hWnd, IDOK), BM_CLICK, 0, 0);
               });
        s.start();
        EXPECT_EQ(sheet.DoModal(), IDOK);
        EXPECT_EQ(s.done(), s.size());
        EXPECT_EQ(name, ok ? "Wipe" : "Dissolve");
        EXPECT_EQ(length, ok ? "00:00:02:00" : "00:00:01:00");
        EXPECT_EQ(std::string(sheet.m_DefTransition.m_strName), ok ? "Wipe" : "Dissolve");
        // 2 seconds of PAL are 50 frames. After Cancel the 25 frames set at the start remain,
        // shown as 1 second.
        EXPECT_EQ(sheet.m_nValues[defTransitionLength], ok ? 50 : 25);
    }
}


}  // namespace
