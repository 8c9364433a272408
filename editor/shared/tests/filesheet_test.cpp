// The clip information sheet: its size, date and audio texts in both languages, what it takes
// from the file system (a file above 4 GB, a missing file), and on screen the single "&Close"
// button, the greyed empty rows, the Rec page's "No Information" and RefreshRecInfo.
#include "FilePropertySheet.h"
#include "FileSheetRes.h"

#include "guitest.h"
#include "usertest.h"

#include <win32x/input.h>
#include <winqt/winqt.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// MFC code finds the application through one global CWinApp object, so it has to exist before a
// sheet is built; nothing needs overriding here.
class CSheetTestApp : public CWinApp { };
CSheetTestApp theApp;

using guitest::Script;

std::string TextOf(HWND h)
{
    // Zeroed first, so a null handle or a control without text gives "" and not stray bytes; a
    // text longer than 511 characters is cut.
    char text[512] = {};
    ::GetWindowTextA(h, text, sizeof text);
    return text;
}

std::string ItemText(CWnd& page, int id) { return TextOf(::GetDlgItem(page.m_hWnd, id)); }
bool ItemEnabled(CWnd& page, int id) { return ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, id)) != FALSE; }
// A page has no window until it is first shown, so the scripts can poll this from before DoModal
// creates anything.
bool Shown(const CWnd& w) { return w.m_hWnd && ::IsWindowVisible(w.m_hWnd); }

// GetWindowRect answers in screen coordinates. Mapping the RECT as two POINTs, from the screen
// (null) to the parent, makes the rectangles of two buttons comparable wherever the sheet stands.
RECT RectIn(HWND parent, HWND w)
{
    RECT r{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class FileSheet : public usertest::UserTest {
protected:
    void SetUp() override
    {
        // Static because Qt keeps referring to argc and argv for as long as the application object
        // lives, which is longer than one SetUp.
        static int argc = 1;
        static char name[] = "editor_sheet_tests";
        static char* argv[] = {name, nullptr};
        // Set only when the caller chose no platform, and before the start, since Qt reads the
        // variable when the application is constructed.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        win32::detail::ResetKeyboardState();
        // Each test begins with the English texts; those that check the Japanese ones switch to
        // 1041 themselves.
        SetLanguage(1033);
    }
    void TearDown() override
    {
        // Outside a running event loop processEvents leaves deferred deletions queued, so they are
        // sent explicitly; otherwise widgets closed by one test would live on into the next.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Adds a further Language entry after the one from SetUp. The tests rely on the later entry
    // counting and on the texts following it at once, within the same process.
    void SetLanguage(int id) { root.appendMachineIni("[System]\nLanguage=" + std::to_string(id) + "\n"); }

    // A file of the given size on drive C:, written only at its end (sparse).
    void MakeFile(const char* path, LONGLONG size)
    {
        ::CreateDirectoryA("C:\\dv", nullptr);
        HANDLE h = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // A 64-bit position, so that sizes above 4 GB need no splitting. Setting the end of file
        // there extends the file without writing data. A failed ASSERT leaves only this helper;
        // the calling test goes on.
        LARGE_INTEGER at;
        at.QuadPart = size;
        ASSERT_TRUE(::SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(h));
        ::CloseHandle(h);
    }
};

TEST_F(FileSheet, SizeTextsInBothLanguages)
{
    // The unit changes at powers of 1000 but the division uses powers of 1024, so 1,000,000 /
    // 1,048,576 = 0.95 reads "1.0MB" and 1,000,000,000 / 2^30 = 0.93 reads "0.9GB". From 10^12 on
    // the text is a plain exponent number of KB without the byte count: 10^12 / 1024 =
    // 9.765625e+08.
    const struct {
        LONGLONG size;
        const char* english;
    } cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "1.0KB (1,000 bytes)"},
        {123456, "120.6KB (123,456 bytes)"},
        {999999, "976.6KB (999,999 bytes)"},
        {1000000, "1.0MB (1,000,000 bytes)"},
        {1048576, "1.0MB (1,048,576 bytes)"},
        {1000000000, "0.9GB (1,000,000,000 bytes)"},
        {5000000123LL, "4.7GB (5,000,000,123 bytes)"},
        {999999999999LL, "931.3GB (999,999,999,999 bytes)"},
        {1000000000000LL, "9.765625e+08KB"},
        {1500000000000LL, "1.464844e+09KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(FormatFileSize(c.size)), c.english) << c.size;

    SetLanguage(1041);
    // The bare count has no space before the Japanese unit, unlike "999 bytes"; the count in
    // parentheses keeps its space.
    EXPECT_EQ(std::string(FormatFileSize(999)), "999ﾊﾞｲﾄ");
    EXPECT_EQ(std::string(FormatFileSize(123456)), "120.6KB (123,456 ﾊﾞｲﾄ)");
    EXPECT_EQ(std::string(FormatFileSize(5000000123LL)), "4.7GB (5,000,000,123 ﾊﾞｲﾄ)");
}

TEST_F(FileSheet, AudioFormatTexts)
{
    // The bit depth matters only at 32000, where 12 adds "4ch"; any other depth listed, even 8 at
    // 32000 or 12 at 48000, reads "16bit". The rate must match exactly: 32012 is "None", not
    // 32kHz.
    const struct {
        UINT rate, bits;
        const char* text;
    } cases[] = {
        {48000, 16, "48kHz, 16bit"}, {44100, 16, "44.1kHz, 16bit"}, {32000, 16, "32kHz, 16bit"},
        {32000, 12, "32kHz, 12bit, 4ch"}, {32000, 8, "32kHz, 16bit"}, {48000, 12, "48kHz, 16bit"},
        {0, 16, "None"}, {22050, 16, "None"}, {32012, 12, "None"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GetAudioFormatText(c.rate, c.bits)), c.text) << c.rate << "/" << c.bits;
    SetLanguage(1041);
    // Of these texts only the word for no audio is translated; the format itself reads the same in
    // both languages.
    EXPECT_EQ(std::string(GetAudioFormatText(0, 0)), "なし");
    EXPECT_EQ(std::string(GetAudioFormatText(44100, 16)), "44.1kHz, 16bit");
}

TEST_F(FileSheet, DatesInTheLocalLongFormOfTheLanguage)
{
    // 14 March 1995, 12:41:29 local time.
    SYSTEMTIME st{};
    st.wYear = 1995;
    st.wMonth = 3;
    st.wDay = 14;
    st.wHour = 12;
    st.wMinute = 41;
    st.wSecond = 29;
    // FormatFileTime takes UTC and shows local time. Starting from a local time and converting it
    // to UTC makes the two conversions cancel, so the expected 12:41:29 does not depend on the
    // machine's time zone.
    FILETIME local{}, utc{};
    ASSERT_TRUE(::SystemTimeToFileTime(&st, &local));
    ASSERT_TRUE(::LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(std::string(FormatFileTime(utc)), "Tuesday, March 14, 1995, 12:41:29");
    SetLanguage(1041);
    EXPECT_EQ(std::string(FormatFileTime(utc)), "1995年03月14日 12:41:29");
}

TEST_F(FileSheet, SetFileTakesNameLocationSizeAndDatesFromTheFileSystem)
{
    // 5,000,000,123 is 1 * 2^32 + 705,032,827. If the high half were dropped the size would read
    // as about 672.4MB, so this value tells the two apart.
    MakeFile("C:\\dv\\take1.avi", 5000000123LL);
    CFilePropertySheet sheet;
    sheet.SetFile("C:\\dv\\take1.avi");
    EXPECT_EQ(std::string(sheet.m_FilePage.m_strName), "take1.avi");
    EXPECT_EQ(std::string(sheet.m_FilePage.m_strLocation), "C:\\dv\\");
    // The high half of the size counts 2^32 bytes.
    EXPECT_EQ(std::string(sheet.m_FilePage.m_strSize), "4.7GB (5,000,000,123 bytes)");
    EXPECT_FALSE(sheet.m_FilePage.m_strCreated.IsEmpty());
    WIN32_FIND_DATAA fd{};
    HANDLE find = ::FindFirstFileA("C:\\dv\\take1.avi", &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    ::FindClose(find);
    // The write time is the moment MakeFile ran, so the expected text is made from the directory
    // entry rather than written out.
    EXPECT_EQ(std::string(sheet.m_FilePage.m_strModified), std::string(FormatFileTime(fd.ftLastWriteTime)));

    // A missing file keeps name and location from the path; size and dates stay empty and the
    // caption has no name. So does a name with wildcards that would find another file.
    for (const char* path : {"C:\\dv\\gone.avi", "C:\\dv\\take?.avi", "C:\\dv\\*.avi"}) {
        SCOPED_TRACE(path);
        // A new sheet for each path, so that empty texts cannot be confused with what an earlier
        // SetFile left.
        CFilePropertySheet other;
        other.SetFile(path);
        EXPECT_EQ(std::string(other.m_FilePage.m_strLocation), "C:\\dv\\");
        EXPECT_TRUE(other.m_FilePage.m_strSize.IsEmpty());
        EXPECT_TRUE(other.m_FilePage.m_strCreated.IsEmpty());
        EXPECT_TRUE(other.m_FilePage.m_strModified.IsEmpty());
    }
    CFilePropertySheet gone;
    gone.SetFile("C:\\dv\\gone.avi");
    EXPECT_EQ(std::string(gone.m_FilePage.m_strName), "gone.avi");

    // The reference page splits its path the same way.
    sheet.SetRefSourcePath("D:\\src\\tape 3.avi");
    // The test creates no file at this path, so both texts come from splitting the string alone.
    EXPECT_EQ(std::string(sheet.m_RefPage.m_strName), "tape 3.avi");
    EXPECT_EQ(std::string(sheet.m_RefPage.m_strLocation), "D:\\src\\");

    // Captions, shown below.
    Script s;
    // Declared outside the step because the window and its text are gone once DoModal returns.
    std::string caption, goneCaption;
    // The first function is the condition to wait for, the second the action. DoModal blocks, so
    // the script is started before it, and a step has to end the dialog or the call would not
    // return.
    s.then([&] { return Shown(sheet.m_FilePage); }, [&] {
        caption = TextOf(sheet.m_hWnd);
        EXPECT_EQ(ItemText(sheet.m_FilePage, IDC_FILE_SIZE), "4.7GB (5,000,000,123 bytes)");
        sheet.EndDialog(IDCANCEL);
    });
    s.start();
    sheet.DoModal();
    Script s2;
    s2.then([&] { return Shown(gone.m_FilePage); }, [&] {
        goneCaption = TextOf(gone.m_hWnd);
        gone.EndDialog(IDCANCEL);
    });
    s2.start();
    gone.DoModal();
    EXPECT_EQ(caption, "take1.avi Properties");
    // With an empty name the suffix stands alone and keeps its leading space.
    EXPECT_EQ(goneCaption, " Properties");
}

// The sheet as a user meets it: one "&Close" button where Apply was, the default; empty in,
// out and duration rows greyed; the Rec page's empty in and out saying so; Esc closes.
TEST_F(FileSheet, OneCloseButtonGreyedEmptyRowsAndEscCloses)
{
    CFilePropertySheet sheet;
    // Left unset on purpose: the source in and duration, the edit out and duration, and the Rec
    // in. These are the rows expected greyed below.
    sheet.SetCaptionName("DV1");
    sheet.SetAudioFormat(48000, 16);
    sheet.SetSourceLength("00:00:10:00");
    sheet.SetSourceOut("00:00:08:00");
    sheet.SetCursorSourceFrame("00:00:01:00");
    sheet.SetEditLength("00:00:05:00");
    sheet.SetEditIn("00:00:01:00");
    sheet.SetRecDate("2026/12/31");
    sheet.SetRecOut("12:00:05:00");
    Script s;
    // The flags start at the opposite of what is expected, so a step that never ran cannot pass
    // for a correct sheet.
    bool okShown = true, applyShown = true, helpThere = true;
    RECT cancelRect{}, applyRect{};
    std::string closeText, caption;
    LRESULT defId = 0;
    s.then([&] { return Shown(sheet.m_FilePage); }, [&] {
        HWND h = sheet.m_hWnd;
        caption = TextOf(h);
        okShown = ::IsWindowVisible(::GetDlgItem(h, IDOK));
        applyShown = ::IsWindowVisible(::GetDlgItem(h, ID_APPLY_NOW));
        // Help must not exist at all, while OK and Apply may exist as long as they are hidden.
        helpThere = ::GetDlgItem(h, IDHELP) != nullptr;
        closeText = TextOf(::GetDlgItem(h, IDCANCEL));
        cancelRect = RectIn(h, ::GetDlgItem(h, IDCANCEL));
        // The hidden Apply button still has its rectangle, which is where Close is expected to
        // stand.
        applyRect = RectIn(h, ::GetDlgItem(h, ID_APPLY_NOW));
        // The low word of the answer is the default button's id; the high word only flags that
        // there is one.
        defId = LOWORD(::SendMessageA(h, DM_GETDEFID, 0, 0));
        EXPECT_EQ(sheet.GetPageCount(), 3);
        CFilePropertyPage& f = sheet.m_FilePage;
        EXPECT_EQ(ItemText(f, IDC_FILE_AUDIO), "48kHz, 16bit");
        EXPECT_EQ(ItemText(f, IDC_OUT), "00:00:08:00");
        EXPECT_FALSE(ItemEnabled(f, IDC_IN));
        EXPECT_FALSE(ItemEnabled(f, IDC_IN_LABEL));
        // Greyed, not hidden: the empty row keeps its place on the page.
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(f.m_hWnd, IDC_IN)));
        EXPECT_TRUE(ItemEnabled(f, IDC_OUT));
        EXPECT_TRUE(ItemEnabled(f, IDC_OUT_LABEL));
        EXPECT_FALSE(ItemEnabled(f, IDC_DURATION));
        EXPECT_FALSE(ItemEnabled(f, IDC_DURATION_LABEL));
        EXPECT_TRUE(ItemEnabled(f, IDC_POSITION));
        // Showing the next page fulfils the condition of the next step.
        sheet.SetActivePage(1);
    });
    s.then([&] { return Shown(sheet.m_EditPage); }, [&] {
        // This page uses IDC_IN, IDC_OUT and IDC_DURATION as the first one does; looking them up
        // through the page's own window keeps them apart.
        CFilePropertyPage2& e = sheet.m_EditPage;
        EXPECT_EQ(ItemText(e, IDC_PLAY_TIME), "00:00:05:00");
        EXPECT_TRUE(ItemEnabled(e, IDC_IN));
        EXPECT_FALSE(ItemEnabled(e, IDC_OUT));
        EXPECT_FALSE(ItemEnabled(e, IDC_OUT_LABEL));
        EXPECT_FALSE(ItemEnabled(e, IDC_DURATION));
        sheet.SetActivePage(2);
    });
    s.then([&] { return Shown(sheet.m_RecPage); }, [&] {
        CRecInfoPage& r = sheet.m_RecPage;
        EXPECT_EQ(ItemText(r, IDC_REC_DATE), "2026/12/31");
        EXPECT_EQ(ItemText(r, IDC_REC_IN), "No Information");
        // The notice does not count as a value: the row stays greyed although its control has a
        // text.
        EXPECT_FALSE(ItemEnabled(r, IDC_REC_IN));
        EXPECT_FALSE(ItemEnabled(r, IDC_REC_IN_LABEL));
        EXPECT_EQ(ItemText(r, IDC_REC_OUT), "12:00:05:00");
        EXPECT_TRUE(ItemEnabled(r, IDC_REC_OUT));
        EXPECT_TRUE(ItemEnabled(r, IDC_REC_OUT_LABEL));
        // A real key press instead of EndDialog, so the IDCANCEL that DoModal returns proves the
        // sheet's own handling of Esc.
        QTest::keyClick(winqt::FormWidget(sheet.m_hWnd), Qt::Key_Escape);
    });
    s.start();
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The checks inside the steps count only if all three steps ran.
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(caption, "DV1 Properties");
    EXPECT_FALSE(okShown);
    EXPECT_FALSE(applyShown);
    EXPECT_FALSE(helpThere);
    EXPECT_EQ(closeText, "&Close");
    EXPECT_EQ(defId, IDCANCEL);
    EXPECT_EQ(cancelRect.left, applyRect.left);
    EXPECT_EQ(cancelRect.top, applyRect.top);
}

TEST_F(FileSheet, JapaneseSheetCaptionsAndClose)
{
    SetLanguage(1041);
    CFilePropertySheet sheet;
    sheet.SetCaptionName("DV2");
    Script s;
    std::string caption, closeText, noInfo;
    s.then([&] { return Shown(sheet.m_FilePage); }, [&] {
        caption = TextOf(sheet.m_hWnd);
        closeText = TextOf(::GetDlgItem(sheet.m_hWnd, IDCANCEL));
        sheet.SetActivePage(2);
    });
    s.then([&] { return Shown(sheet.m_RecPage); }, [&] {
        noInfo = ItemText(sheet.m_RecPage, IDC_REC_IN);
        sheet.EndDialog(IDCANCEL);
    });
    s.start();
    sheet.DoModal();
    EXPECT_EQ(caption, "DV2 のﾌﾟﾛﾊﾟﾃｨ");
    EXPECT_EQ(closeText, "閉じる(&C)");
    EXPECT_EQ(noInfo, "情報がありません");
}

// RefreshRecInfo pushes changed texts into shown, non-empty controls; in and out only while
// they have a text; nothing once the owner marked the Rec page removed. The audio program's
// sheet has no such flag.
TEST_F(FileSheet, RefreshRecInfoPushesOnlyChangedTextsAndNothingOnceRemoved)
{
    for (auto variant : {CFilePropertySheet::editorSheet, CFilePropertySheet::audioSheet}) {
        SCOPED_TRACE(variant);
        CFilePropertySheet sheet(nullptr, variant);
        // With the other two pages out, the Rec page is the one the sheet opens on, and no page
        // change is needed.
        sheet.RemovePage(&sheet.m_FilePage);
        sheet.RemovePage(&sheet.m_EditPage);
        sheet.SetCaptionName("DV1");
        sheet.SetRecDate("2026/12/31");
        // The Rec in is not set here, so its control opens with "No Information".
        sheet.SetRecTime("10:00:00");
        sheet.SetRecPosition("00:00:01:00");
        sheet.SetRecOut("00:00:09:00");
        sheet.SetRecSource("DV");
        Script s;
        std::string date, time, in, out, position, source, afterRemoved, inAfter;
        s.then([&] { return Shown(sheet.m_RecPage); }, [&] {
            CRecInfoPage& r = sheet.m_RecPage;
            // The user's view of an empty control stays empty.
            ::SetWindowTextA(::GetDlgItem(r.m_hWnd, IDC_REC_SOURCE), "");
            // The setters change the page's strings only; the controls keep their old texts until
            // RefreshRecInfo.
            sheet.SetRecTime("10:00:01");
            sheet.SetRecPosition("00:00:02:00");
            sheet.SetRecSource("Camera");
            sheet.SetRecIn("00:00:00:05");  // empty when the page was made
            sheet.RefreshRecInfo();
            date = ItemText(r, IDC_REC_DATE);
            time = ItemText(r, IDC_REC_TIME);
            in = ItemText(r, IDC_REC_IN);
            out = ItemText(r, IDC_REC_OUT);
            position = ItemText(r, IDC_REC_POSITION);
            source = ItemText(r, IDC_REC_SOURCE);
            // Only the flag is set: the page is still on screen and could be written to, so an
            // unchanged time shows that the flag alone stops the refresh.
            sheet.m_bRecPageRemoved = TRUE;
            sheet.SetRecTime("10:00:02");
            sheet.RefreshRecInfo();
            afterRemoved = ItemText(r, IDC_REC_TIME);
            sheet.EndDialog(IDCANCEL);
        });
        s.start();
        sheet.DoModal();
        EXPECT_EQ(date, "2026/12/31");
        EXPECT_EQ(time, "10:00:01");
        EXPECT_EQ(position, "00:00:02:00");
        EXPECT_EQ(out, "00:00:09:00");
        EXPECT_EQ(source, "");
        // The in control held "No Information" and the in text is set now: it is pushed.
        EXPECT_EQ(in, "00:00:00:05");
        // The editor's sheet obeys the flag and keeps the time of the first refresh; the audio
        // sheet ignores it and shows the second.
        EXPECT_EQ(afterRemoved, variant == CFilePropertySheet::editorSheet ? "10:00:01" : "10:00:02");
    }
    // Nothing to push before the page exists.
    CFilePropertySheet idle;
    // DoModal was never called, so there are no controls; the call has to return without touching
    // any.
    idle.RefreshRecInfo();
}

}  // namespace
