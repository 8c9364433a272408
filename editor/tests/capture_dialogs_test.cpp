// The capture setup dialog on screen without a board: every row command keeps the entries and
// the list equal, refused rows change nothing, seamless segments fit their drive's room, the
// method switch and Cancel ask first, Enter never closes, and lists go to files and back.
#include "CaptureDlgRes.h"
#include "CaptureSetupDlg.h"

#include "board_stub.h"
#include "guitest.h"
#include "usertest.h"

#include <win32test/files.h>
#include <win32test/msgbox.h>
#include <winqt/winqt.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The program object is the timecode dialog tests' (one a process).

using guitest::Script;
using capturesizes::FieldText;

// Both texts are compared whole, so a reworded message in the dialog has to be changed here too.
constexpr char kBadPoints[] = "The settings for the Mark In/Out points are not correct. Please re-enter the correct settings.";
constexpr char kDeleteAll[] = "This will delete all previous settings. Continue?";

// Each test opens the real modal dialog and works it from a script while DoModal blocks. The
// script sends the control messages a user would cause, then compares what the controls show with
// what the dialog object holds.
class CaptureSetupTest : public usertest::UserTest {
protected:
    void SetUp() override
    {
        // These are static because a QApplication refers to argc and argv for as long as it lives,
        // which is longer than one SetUp call.
        static int argc = 1;
        static char name[] = "editor_dialog_tests";
        static char* argv[] = {name, nullptr};
        // Qt picks its platform when the application is made, so this has to come before
        // winqt::Start. A platform already chosen in the environment is kept; otherwise offscreen
        // lets the tests run without a display.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        scripted = std::make_unique<win32test::ScriptedMessageBoxes>();
        // 1033 is US English, which the English message texts compared below depend on.
        root.appendMachineIni("[System]\nLanguage=1033\n");
        enginetest::SetBoardAdjustments(1, 0);
        // The offered file names start in this folder, which gives the "C:\caps\clip0001.avi" the
        // first test expects.
        AfxGetApp()->WriteProfileString("Config", "CapInitDir", "C:\\caps");
        ::CreateDirectoryA("C:\\caps", nullptr);
    }
    void TearDown() override
    {
        // The seamless test limits the room on drive C and leaves the limit set, so it is lifted
        // here or the next test would inherit it.
        win32test::ClearFileFaults();
        scripted.reset();
        QApplication::processEvents();
    }

    // Runs the dialog with the steps; the last step ends it.
    INT_PTR Run(CCaptureSetupDlg& dlg, Script& s)
    {
        // The script has to be started first, because DoModal does not return until a step has
        // ended the dialog.
        s.start();
        const INT_PTR result = dlg.DoModal();
        // A dialog that closes before its steps have run would otherwise pass with its checks
        // skipped.
        EXPECT_EQ(s.done(), s.size());
        return result;
    }
    // Gives null until the dialog exists, which is what the first step of each script waits for.
    static HWND Dialog() { return ::FindWindowA(nullptr, "Capture"); }
    static void Click(HWND d, int id)
    {
        ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d, id)));
    }
    // Text typed into a field, and the focus leaving it.
    static void Type(HWND d, int id, const char* text)
    {
        ::SetDlgItemTextA(d, id, text);
        ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(::GetDlgItem(d, id)));
    }
    // Changes the state of the named row alone; taking the selection off the previous row is left
    // to the list.
    static void Select(HWND d, int row)
    {
        LVITEMA item = {};
        // The list changes just the state bits named in stateMask; with a zero mask the message
        // would select nothing.
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(::GetDlgItem(d, IDC_CAP_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&item));
    }
    // Reads what the control shows, not what the dialog object holds. Texts longer than 511
    // characters are cut.
    static std::string Text(HWND d, int id)
    {
        char text[512] = {};
        ::GetDlgItemTextA(d, id, text, sizeof text);
        return text;
    }
    // The entries and the list hold the same rows in the same order.
    static void ExpectListMatchesEntries(const CCaptureSetupDlg& dlg, const char* step)
    {
        // The count comes from the list control itself, so a row added to the entries alone, or to
        // the list alone, is noticed.
        const int rows = static_cast<int>(::SendMessageA(::GetDlgItem(Dialog(), IDC_CAP_LIST), LVM_GETITEMCOUNT, 0, 0));
        // A failed assertion leaves this helper, not the test that called it. It stops the loop
        // from reading rows that one side does not have.
        ASSERT_EQ(rows, dlg.GetRowCount()) << step;
        // The method decides two things below: whether the In column has a text, and how the
        // length follows from the points.
        const BOOL batch = dlg.GetMethod() == CCaptureSetupDlg::methodBatch;
        for (int i = 0; i < rows; ++i) {
            const CaptureListEntry& e = dlg.GetEntry(i);
            EXPECT_STREQ(dlg.GetRowText(i, 0), std::to_string(i + 1).c_str()) << step << " row " << i;
            EXPECT_STREQ(dlg.GetRowText(i, 1), batch ? FieldText(e.in, TRUE, FALSE) : CString()) << step << " row " << i;
            EXPECT_STREQ(dlg.GetRowText(i, 2), FieldText(e.out, TRUE, FALSE)) << step << " row " << i;
            EXPECT_STREQ(dlg.GetRowText(i, 3), FieldText(e.duration, TRUE, FALSE)) << step << " row " << i;
            EXPECT_STREQ(dlg.GetRowText(i, 4), e.name) << step << " row " << i;
            EXPECT_STREQ(dlg.GetRowText(i, 5), e.folder) << step << " row " << i;
            // Both points belong to the clip. A batch row from 250 to 499 has 499 - 250 + 1 = 250
            // frames; a seamless segment counts from 0, so an out point of 249 also means 250
            // frames.
            EXPECT_EQ(e.duration, batch ? e.out - e.in + 1 : e.out + 1) << step << " row " << i;
        }
    }
    static std::vector<std::string> Names(const CCaptureSetupDlg& dlg)
    {
        std::vector<std::string> out;
        for (int i = 0; i < dlg.GetRowCount(); ++i)
            out.push_back(std::string(dlg.GetEntry(i).name));
        return out;
    }

    // Made once the window layer has its own presenter, which it stands in for.
    std::unique_ptr<win32test::ScriptedMessageBoxes> scripted;
    // Looks up the scripted boxes at each call, so it can be a member although SetUp makes them
    // later. boxes() returns a copy of the records, so a test that calls back() needs at least one
    // box to have been shown.
    struct Boxes {
        CaptureSetupTest* t;
        void answer(int id) { t->scripted->answer(id); }
        std::vector<win32test::MessageBoxRecord> boxes() const { return t->scripted->boxes(); }
    } boxes{this};
};

TEST_F(CaptureSetupTest, EveryRowCommandKeepsTheEntriesAndTheListTogether)
{
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    Script s;
    // The whole session is one step: messages are sent, not posted, so each command has finished
    // before the next line checks its result.
    s.then([] { return Dialog() != nullptr; }, [&] {
        HWND d = Dialog();
        EXPECT_EQ(Text(d, IDC_CAP_FILE), "C:\\caps\\clip0001.avi");
        // 1800 frames at 25 a second are 72 seconds, shown as 1 minute 12.
        EXPECT_EQ(Text(d, IDC_CAP_OUT), "00:01:12:00") << "out starts at 1800";
        // A short entry is read from the right, so "10:0" is 10 seconds and 0 frames, and the
        // field is rewritten in full when the focus leaves it.
        Type(d, IDC_CAP_IN, "10:0");
        EXPECT_EQ(Text(d, IDC_CAP_IN), "00:00:10:00");
        Type(d, IDC_CAP_OUT, "19:24");
        Click(d, IDC_CAP_ADD);
        // The fields stay as they are after an Add, so the second row has the same points, but its
        // file name has moved on to the next free number.
        Click(d, IDC_CAP_ADD);
        ExpectListMatchesEntries(dlg, "two added");
        EXPECT_EQ(Names(dlg), (std::vector<std::string>{"clip0001.avi", "clip0002.avi"}));
        EXPECT_EQ(dlg.GetEntry(0).in, 250);
        // "19:24" is 19 * 25 + 24 = 499, and 499 - 250 + 1 = 250.
        EXPECT_EQ(dlg.GetEntry(0).duration, 250);
        EXPECT_STREQ(dlg.GetEntry(0).folder, "C:\\caps");

        // An insert the fields refuse changes nothing.
        Select(d, 1);
        // In is 750 and out 500, so the points are reversed.
        Type(d, IDC_CAP_IN, "00:00:30:00");
        Type(d, IDC_CAP_OUT, "00:00:20:00");
        Click(d, IDC_CAP_INSERT);
        EXPECT_EQ(boxes.boxes().back().text, kBadPoints);
        ExpectListMatchesEntries(dlg, "insert refused");
        EXPECT_EQ(dlg.GetRowCount(), 2);
        // Go Up and Down then move the rows the list shows.
        Click(d, IDC_CAP_GO_UP);
        ExpectListMatchesEntries(dlg, "up after a refused insert");
        EXPECT_EQ(Names(dlg), (std::vector<std::string>{"clip0002.avi", "clip0001.avi"}));
        // No new Select: the selection has to follow the row that moved up, or Go Down would act
        // on the other row. The names checked after the insert below show that the first order is
        // back.
        Click(d, IDC_CAP_GO_DOWN);
        ExpectListMatchesEntries(dlg, "down");

        Type(d, IDC_CAP_IN, "0");
        Type(d, IDC_CAP_OUT, "24");
        // Insert puts the new row before the selected one, so clip0002 moves from index 1 to index
        // 2.
        Select(d, 1);
        Click(d, IDC_CAP_INSERT);
        ExpectListMatchesEntries(dlg, "inserted");
        EXPECT_EQ(Names(dlg), (std::vector<std::string>{"clip0001.avi", "clip0003.avi", "clip0002.avi"}));
        EXPECT_EQ(dlg.GetEntry(1).duration, 25);

        // Update: tested first; then the row takes the fields and a path no other row has.
        Select(d, 2);
        Type(d, IDC_CAP_IN, "00:00:30:00");
        Type(d, IDC_CAP_OUT, "00:00:20:00");
        Click(d, IDC_CAP_UPDATE);
        ExpectListMatchesEntries(dlg, "update refused");
        // The refused points were 750 and 500; the row still has its old In of 250.
        EXPECT_EQ(dlg.GetEntry(2).in, 250);
        // Digits without a colon are a count of frames, so this is frame 1000 and not ten seconds.
        Type(d, IDC_CAP_IN, "1000");
        Type(d, IDC_CAP_OUT, "1099");
        Click(d, IDC_CAP_UPDATE);
        ExpectListMatchesEntries(dlg, "updated");
        EXPECT_EQ(dlg.GetEntry(2).in, 1000);
        EXPECT_EQ(dlg.GetEntry(2).duration, 100);
        EXPECT_STRNE(dlg.GetEntry(2).name, dlg.GetEntry(0).name) << "two rows never capture into one file";

        Select(d, 0);
        Click(d, IDC_CAP_DELETE);
        ExpectListMatchesEntries(dlg, "deleted");
        EXPECT_EQ(Names(dlg), (std::vector<std::string>{"clip0003.avi", std::string(dlg.GetEntry(1).name)}));
        // The rows left have 25 and 100 frames, and 125 frames are 5 seconds. The size after the
        // label is not compared.
        EXPECT_NE(Text(d, IDC_CAP_TOTAL).find("Total Time :  00:00:05:00   Total Size :  "), std::string::npos)
            << Text(d, IDC_CAP_TOTAL);

        // "--:--:--:--" as the out point gives no frames.
        Type(d, IDC_CAP_IN, "0");
        Type(d, IDC_CAP_OUT, "--:--:--:--");
        // -1 stands for a point that is not set, and Add refuses it with the same message as
        // reversed points.
        EXPECT_EQ(dlg.GetCurrentOut(), -1);
        Click(d, IDC_CAP_ADD);
        EXPECT_EQ(dlg.GetRowCount(), 2);
        EXPECT_EQ(boxes.boxes().back().text, kBadPoints);

        // The answer is queued before the click, because the box opens and closes inside the
        // SendMessage call.
        boxes.answer(IDYES);
        Click(d, IDC_CAP_DELETE_ALL);
        ExpectListMatchesEntries(dlg, "all deleted");
        EXPECT_EQ(dlg.GetRowCount(), 0);
        EXPECT_EQ(boxes.boxes().back().text, kDeleteAll);
        ::EndDialog(d, IDCANCEL);
    });
    EXPECT_EQ(Run(dlg, s), IDCANCEL);
}

TEST_F(CaptureSetupTest, SeamlessSegmentsFillTheDriveOnceWithFreeNames)
{
    // Room for two segments of the largest file size and a shorter third.
    const ULONGLONG free = 10500000000ull;
    win32test::SetDiskFullAfter('C', free);
    // A file already on the disk makes the planner skip its number, so the three names become 1, 3
    // and 4.
    std::ofstream(root.onDriveC("C:\\caps\\clip0002.avi")) << "taken";
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    // The expected lengths come from the same size functions and costs, so this test checks how
    // the room is divided and not the size arithmetic itself.
    const capturesizes::CaptureCosts costs = capturesizes::MakeCaptureCosts(TRUE, FALSE, FALSE, 4);
    Script s;
    s.then([] { return Dialog() != nullptr; }, [&] {
        HWND d = Dialog();
        // The drive can be chosen in seamless mode alone, where it decides how much room is shared
        // out.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d, IDC_CAP_DRIVE)));
        Click(d, IDC_CAP_SEAMLESS);
        EXPECT_EQ(dlg.GetMethod(), CCaptureSetupDlg::methodSeamless) << "an empty list switches at once";
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d, IDC_CAP_MARK_IN)));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(d, IDC_CAP_DRIVE)));
        Click(d, IDC_CAP_ADD);
        ExpectListMatchesEntries(dlg, "seamless add");
        ASSERT_EQ(dlg.GetRowCount(), 3);
        const LONG full = capturesizes::FramesForBytes(costs.nSizeLimit, costs);
        EXPECT_EQ(dlg.GetEntry(0).duration, full);
        EXPECT_EQ(dlg.GetEntry(1).duration, full);
        // The last segment gets the bytes that two full files leave.
        EXPECT_EQ(dlg.GetEntry(2).duration, capturesizes::FramesForBytes(free - 2 * costs.nSizeLimit, costs));
        EXPECT_EQ(Names(dlg), (std::vector<std::string>{"clip0001.avi", "clip0003.avi", "clip0004.avi"}));
        EXPECT_STREQ(dlg.GetRowText(0, 1), "") << "no In in a seamless list";

        // A second Add plans only what the first left.
        Click(d, IDC_CAP_ADD);
        ExpectListMatchesEntries(dlg, "second add");
        // 64 bits are needed, as the sum may come near 10.5 billion bytes and 32 bits end at about
        // 4.3 billion.
        ULONGLONG planned = 0;
        for (int i = 0; i < dlg.GetRowCount(); ++i)
            planned += capturesizes::EstimateCaptureBytes(dlg.GetEntry(i).duration, costs);
        EXPECT_LE(planned, free);
        // Whatever the first Add left is less than a full segment, so the second may add one row
        // at most.
        EXPECT_LE(dlg.GetRowCount(), 4);

        // The Out field of a selected segment cannot outgrow the drive.
        Select(d, 0);
        Type(d, IDC_CAP_OUT, "99:00:00:00");
        LONG others = 0;
        for (int i = 1; i < dlg.GetRowCount(); ++i)
            others += dlg.GetEntry(i).duration;
        // The selected segment may take all frames the free room holds except those of the other
        // rows. The last 1 turns a length into an out point that counts from 0.
        EXPECT_EQ(dlg.GetCurrentOut(), capturesizes::FramesForBytes(free, costs) - others - 1);

        // Switching back asks; No keeps everything.
        const int rows = dlg.GetRowCount();
        boxes.answer(IDNO);
        Click(d, IDC_CAP_BATCH);
        EXPECT_EQ(boxes.boxes().back().text, kDeleteAll);
        EXPECT_EQ(dlg.GetMethod(), CCaptureSetupDlg::methodSeamless);
        EXPECT_EQ(dlg.GetRowCount(), rows);
        // Both buttons are checked, because a refused switch must not leave the mark on a method
        // that is not in force.
        EXPECT_EQ(::IsDlgButtonChecked(d, IDC_CAP_SEAMLESS), BST_CHECKED);
        EXPECT_EQ(::IsDlgButtonChecked(d, IDC_CAP_BATCH), BST_UNCHECKED);
        boxes.answer(IDYES);
        Click(d, IDC_CAP_BATCH);
        EXPECT_EQ(dlg.GetMethod(), CCaptureSetupDlg::methodBatch);
        EXPECT_EQ(dlg.GetRowCount(), 0);
        ::EndDialog(d, IDCANCEL);
    });
    Run(dlg, s);
}

TEST_F(CaptureSetupTest, EnterNeverClosesAndCancelAsksFirst)
{
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    Script s;
    s.then([] { return Dialog() != nullptr; }, [&] {
        ::SendMessageA(Dialog(), WM_COMMAND, IDOK, 0);
        // IDOK is the command a dialog gets for Enter. The count of two boxes at the end shows
        // that it did not ask anything either.
        EXPECT_TRUE(::IsWindowVisible(Dialog()));
        boxes.answer(IDNO);
        ::SendMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(::IsWindowVisible(Dialog()));
        // back() below needs at least one recorded box.
        ASSERT_FALSE(boxes.boxes().empty());
        EXPECT_EQ(boxes.boxes().back().text, "End capture settings. OK?");
        // The mask leaves other style bits, such as a default button, out of the comparison.
        EXPECT_EQ(boxes.boxes().back().style & (MB_YESNO | MB_ICONEXCLAMATION), UINT(MB_YESNO | MB_ICONEXCLAMATION));
        // The command is posted, so the step returns first and the dialog closes afterwards from
        // its own message loop. The answer waits until then.
        boxes.answer(IDYES);
        ::PostMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);
    });
    // No step calls EndDialog here, so this result comes from the dialog's own Cancel handling.
    EXPECT_EQ(Run(dlg, s), IDCANCEL);
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

TEST_F(CaptureSetupTest, AListSavedAndLoadedGivesTheSameRowsAndKeepsTheFields)
{
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    // The first two lines share one path, and the third has an extension that is not ".avi".
    std::ofstream(root.onDriveC("C:\\dup.cbl")) << "1 00:00:01:00 00:00:02:00 00:00:01:01 C:\\caps\\clip0003.avi\n"
                                                   "2 00:00:03:00 00:00:04:00 00:00:01:01 C:\\caps\\clip0003.avi\n"
                                                   "3 00:00:05:00 00:00:06:00 00:00:01:01 C:\\caps\\other.txt\n";
    std::ofstream(root.onDriveC("C:\\first-seamless.cbl")) << "1 --:--:--:-- 00:00:09:24 00:00:10:00 C:\\caps\\s.avi\n";
    Script s;
    s.then([] { return Dialog() != nullptr; }, [&] {
        HWND d = Dialog();
        Type(d, IDC_CAP_IN, "100");
        Type(d, IDC_CAP_OUT, "199");
        Click(d, IDC_CAP_ADD);
        Type(d, IDC_CAP_IN, "300");
        Type(d, IDC_CAP_OUT, "399");
        Click(d, IDC_CAP_ADD);
        // All six column texts are kept, so the comparison after loading covers what the user sees
        // as well as the numbers.
        std::vector<std::vector<std::string>> before;
        for (int i = 0; i < dlg.GetRowCount(); ++i) {
            before.emplace_back();
            for (int c = 0; c < 6; ++c)
                before.back().push_back(std::string(dlg.GetRowText(i, c)));
        }
        ASSERT_TRUE(dlg.SaveList("C:\\caps\\list.cbl"));
        boxes.answer(IDYES);
        dlg.LoadList("C:\\caps\\list.cbl");
        EXPECT_EQ(boxes.boxes().back().text, kDeleteAll);
        ExpectListMatchesEntries(dlg, "loaded");
        ASSERT_EQ(dlg.GetRowCount(), 2);
        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(std::string(dlg.GetRowText(i, c)), before[i][c]) << i << " " << c;
        EXPECT_EQ(dlg.GetCurrentIn(), 300) << "the fields are kept around a load";
        // 399 is 15 * 25 + 24, the out point typed last before the save.
        EXPECT_EQ(Text(d, IDC_CAP_OUT), "00:00:15:24");

        // Equal paths become numbered names; any extension becomes ".avi"; the Duration
        // column shows the file's text while the row counts out - in + 1.
        boxes.answer(IDYES);
        dlg.LoadList("C:\\dup.cbl");
        EXPECT_EQ(Names(dlg), (std::vector<std::string>{"clip0003.avi", "clip0004.avi", "other.avi"}));
        EXPECT_STREQ(dlg.GetRowText(0, 3), "00:00:01:01");
        // In is 25 and out 50, and 50 - 25 + 1 = 26 frames, which at 25 a second is also the
        // file's 00:00:01:01.
        EXPECT_EQ(dlg.GetEntry(0).duration, 26);

        // The first line decides the method, without asking about it.
        const size_t asked = boxes.boxes().size();
        boxes.answer(IDYES);
        dlg.LoadList("C:\\first-seamless.cbl");
        EXPECT_EQ(boxes.boxes().size(), asked + 1) << "only the question before replacing rows";
        EXPECT_EQ(dlg.GetMethod(), CCaptureSetupDlg::methodSeamless);
        ExpectListMatchesEntries(dlg, "seamless loaded");
        // The out point 00:00:09:24 is frame 249, so the segment has 250 frames.
        EXPECT_EQ(dlg.GetEntry(0).duration, 250);

        // An answer but Yes leaves the list; an index list always ends in batch mode.
        boxes.answer(IDNO);
        dlg.LoadList("C:\\dup.cbl");
        // The one seamless row from the load before is still there.
        EXPECT_EQ(dlg.GetRowCount(), 1);
        boxes.answer(IDYES);
        // The file does not exist. After Yes the old rows are gone and the method is batch, even
        // though there was nothing to read.
        dlg.LoadList("C:\\missing.RNL");
        EXPECT_EQ(dlg.GetMethod(), CCaptureSetupDlg::methodBatch);
        EXPECT_EQ(dlg.GetRowCount(), 0);
        ::EndDialog(d, IDCANCEL);
    });
    Run(dlg, s);
}

}  // namespace
