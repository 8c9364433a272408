// The timeline's title commands on a real timeline model and a real title editor: adding,
// editing and moving a title, what OK and Cancel leave in the model and on the undo list, and
// copy and paste of a title's objects and motion blocks.
#include "DefSheet.h"
#include "TitleEditSession.h"
#include "command_host_fake.h"

#include "mltavi_fixture.h"
// After the engine's headers, whose job commands it names again.
#include "resource.h"

#include <fxbroker.h>
#include <win32test/keyboard.h>
#include <win32test/msgbox.h>
#include <winqt/winqt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using commandtest::FakeHost;
using commandtest::LayerFirst;

// Bases are built left to right and before the members, so LayerFirst is complete before the AVI
// fixture, the model and the session exist. Place and SpanOf talk to the model directly, while Ok,
// Cancel and MoveTo act on the open editor and need a session that is open.
class TitleCommands : public LayerFirst, public mltavitest::MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        const std::string clip = WriteAvi("a.avi", 0, 30);
        // The same 30 frames are added twice for a timeline of 60, which leaves room for the
        // cursor positions and title spans used below.
        ASSERT_TRUE(model.AddClip(clip.c_str(), 0, 29, FALSE));
        ASSERT_TRUE(model.AddClip(clip.c_str(), 0, 29, FALSE));
        ASSERT_EQ(model.GetFrameCount(), 60);
        session.m_strDefaultsFolder = "C:\\";
    }
    void TearDown() override
    {
        win32test::ResetKeyboard();
        MltAviTest::TearDown();
    }
    // A title of the model with one text object, not through the commands.
    int Place(DWORD start, DWORD length, const char* text = "T")
    {
        auto* title = new CTitleObj;
        title->AddTextObj()->m_strText = text;
        // Both motion lengths are 0, so a placed title reads back as {start, length, 0, 0}. The
        // title object is handed to the model and not deleted here. The result is the title's
        // index, which the tests assert because they address titles by index afterwards.
        return model.AddTitle(start, 0, "Dissolve", NULL, 0, length, 0, "Dissolve", NULL, 0, title);
    }
    struct Span {
        LONG start, length, in, out;
        bool operator==(const Span&) const = default;
    };
    Span SpanOf(int n) const
    {
        // A missing title gives -1 in each field, which no real span has, so a comparison with an
        // expected span fails instead of reading through a null pointer.
        const CMltAvi::Title* t = model.GetTitle(n);
        if (t == nullptr)
            return {-1, -1, -1, -1};
        return {LONG(t->nStart), LONG(t->nLength), LONG(t->nInLength), LONG(t->nOutLength)};
    }
    CTextSetting& Editor()
    {
        // An EXPECT does not stop the test, so this may be called only between a successful open
        // and EndTitleEdit, while there is an editor to dereference.
        EXPECT_NE(session.GetEditor(), nullptr);
        return *session.GetEditor();
    }
    void Ok()
    {
        // Closing takes two steps: the sheet records its result, then EndTitleEdit lets the
        // session act on it once the edit is reported as finished. A failed ASSERT leaves this
        // helper but not the test that called it.
        Editor().OnSheetOK();
        ASSERT_TRUE(session.IsTitleEditFinished());
        session.EndTitleEdit();
    }
    void Cancel()
    {
        Editor().OnSheetCancel();
        ASSERT_TRUE(session.IsTitleEditFinished());
        session.EndTitleEdit();
    }
    void MoveTo(LONG start, LONG in, LONG hold, LONG out)
    {
        // The timing is a start followed by three lengths, so the title's total is in + hold +
        // out: 45, 2, 6, 2 covers frames 45 to 54. ApplyMotionTiming offers the values to the
        // model; when the model refuses them, m_workingTiming is loaded again with what the model
        // holds.
        TitleTiming& w = Editor().m_workingTiming;
        w.nStart = start, w.nIn = in, w.nHold = hold, w.nOut = out;
        Editor().ApplyMotionTiming();
    }

    CWinApp app{"title_session_test"};
    win32test::ScriptedMessageBoxes boxes;
    CMltAvi model;
    FakeHost host;
    // Built from the model and the host, so it is declared after both and destroyed before them.
    CTitleEditSession session{model, host};
};

TEST_F(TitleCommands, ANewTitleOpensTheEditorAndCancelLeavesNoTitleAndNoUndoStep)
{
    model.GoToFrame(10);
    session.AddOrEditTitle();
    ASSERT_TRUE(session.IsOpen());
    ASSERT_EQ(model.GetTitleCount(), 1);
    // The new title takes 20 frames from the cursor; its motions of 5 and 5 leave the hold of 10
    // that the editor shows.
    EXPECT_EQ(SpanOf(0), (Span{10, 20, 5, 5}));
    // The undo step exists as soon as the title is added, before the user has decided anything.
    // Cancel therefore has to withdraw it again, which is why the count is back at 0 further down.
    EXPECT_EQ(host.undo, 1);
    EXPECT_TRUE(Editor().m_bTextEdit);
    EXPECT_EQ(Editor().m_workingTiming.nHold, 10);
    EXPECT_STREQ(Editor().m_workingTiming.strInEffect, "Dissolve");
    EXPECT_EQ(Editor().m_workingTiming.pInSettings, nullptr);
    EXPECT_EQ(host.commands, (std::vector<UINT>{ID_PREVIEW_SQUARE, ID_PREVIEW_FULL}));
    EXPECT_EQ(host.tables, (std::vector<UINT>{0}));
    EXPECT_EQ(host.preview, session.GetEditor());

    // While open, the other title commands and a second add do nothing.
    session.AddOrEditTitle();
    // With title 0 selected, Delete and Copy would have something to work on, so the unchanged
    // counts show that the open editor blocks them and not an empty selection.
    session.m_nSelected = 0;
    session.DeleteTitle();
    session.CopyTitle();
    EXPECT_FALSE(session.m_Clipboard.bHasCopy);
    EXPECT_EQ(model.GetTitleCount(), 1);
    EXPECT_EQ(host.undo, 1);

    Cancel();
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(model.GetTitleCount(), 0);
    EXPECT_EQ(host.undo, 0);
    EXPECT_EQ(host.modified, 0);
    // Closing mirrors the opening: RESTORE follows FULL, and SQUARE is sent a second time because
    // the opening had sent it. When the host reports the square preview as already on, neither
    // SQUARE is sent, as the next test shows.
    EXPECT_EQ(host.commands, (std::vector<UINT>{ID_PREVIEW_SQUARE, ID_PREVIEW_FULL, ID_PREVIEW_RESTORE, ID_PREVIEW_SQUARE}));
    EXPECT_EQ(host.tables, (std::vector<UINT>{0, IDR_MAINFRAME}));
    EXPECT_EQ(host.loopRestores, 1);
    EXPECT_EQ(host.preview, nullptr);
}

TEST_F(TitleCommands, OkOnANewTitleKeepsItsObjectsOrDropsAnEmptyOne)
{
    struct Case {
        const char* text;
        bool ctrl;
        int titles, undo, modified, renders;
    } cases[] = {
        {"Hello", false, 1, 1, 1, 0},
        {"Hello", true, 1, 1, 1, 1},
        {"", false, 0, 0, 0, 0},  // the one empty object is no title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Deleted from the back, because removing a title shifts the indexes of those after it.
        for (int i = model.GetTitleCount() - 1; i >= 0; --i)
            model.DeleteTitle(i);
        // Assigned in place, so the counters start at zero while the session keeps the same host
        // object it was built with.
        host = FakeHost{};
        host.square = TRUE;
        model.GoToFrame(20);
        session.AddOrEditTitle();
        ASSERT_TRUE(session.IsOpen());
        Editor().m_pCurrent->m_strText = c.text;
        // The cursor is moved away from 20 while the editor is open; otherwise the return to the
        // opening position after a render could not be told from a cursor that never moved.
        model.GoToFrame(40);
        {
            // The optional holder presses Ctrl just for the cases that ask for it and releases it
            // at the end of this block, so the key is down during Ok and up for the checks.
            std::unique_ptr<win32test::ScopedKeyDown> ctrl;
            if (c.ctrl)
                ctrl = std::make_unique<win32test::ScopedKeyDown>(VK_CONTROL);
            Ok();
        }
        EXPECT_EQ(model.GetTitleCount(), c.titles);
        EXPECT_EQ(host.undo, c.undo);
        EXPECT_EQ(host.modified, c.modified);
        EXPECT_EQ(int(host.renders.size()), c.renders);
        EXPECT_EQ(host.commands, (std::vector<UINT>{ID_PREVIEW_FULL, ID_PREVIEW_RESTORE}))
            << "the correction was on already";
        if (c.titles == 1) {
            ASSERT_NE(model.GetTitleObj(0), nullptr);
            ASSERT_EQ(model.GetTitleObj(0)->GetCount(), 1);
            EXPECT_STREQ(model.GetTitleObj(0)->GetAt(0)->m_strText, "Hello");
            // The title starts at 20, where the cursor was at opening, and not at 40, where it was
            // when OK came.
            EXPECT_EQ(SpanOf(0), (Span{20, 20, 5, 5}));
        }
        if (c.renders == 1) {
            EXPECT_EQ(model.GetPosition(), 20) << "back to the position of the opening";
        }
    }
}

TEST_F(TitleCommands, WhereTheNewTitleGoes)
{
    ASSERT_EQ(Place(30, 10), 0);
    // Frames 20..29 are free, the title's motions are not: the model ends it where the next starts.
    model.GoToFrame(20);
    session.AddOrEditTitle();
    ASSERT_TRUE(session.IsOpen());
    // The default 20 frames would run to 39, over the title at 30, so 10 are left. Both motions
    // drop to 0 and the whole rest becomes the hold.
    EXPECT_EQ(SpanOf(0), (Span{20, 10, 0, 0}));
    const TitleTiming& w = Editor().m_workingTiming;
    EXPECT_EQ(w.nIn, 0);
    EXPECT_EQ(w.nHold, 10);
    EXPECT_EQ(w.nOut, 0);
    Cancel();
    ASSERT_EQ(model.GetTitleCount(), 1);

    // The body's frames from the cursor meet the title: nothing, no undo step.
    model.GoToFrame(22);
    session.AddOrEditTitle();
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(model.GetTitleCount(), 1);
    EXPECT_EQ(host.undo, 0);

    // On a title: that title is edited.
    model.GoToFrame(35);
    session.AddOrEditTitle();
    ASSERT_TRUE(session.IsOpen());
    EXPECT_FALSE(session.m_bNewTitle);
    EXPECT_EQ(session.m_nEdited, 0);
    EXPECT_EQ(host.tables.back(), UINT(IDR_TITLE_ACCEL));
    EXPECT_EQ(host.splitResets, 1);
    Cancel();
    // The edited title was there before, so Cancel keeps it, unlike the new title above that
    // Cancel removed.
    EXPECT_EQ(model.GetTitleCount(), 1);
}

TEST_F(TitleCommands, TheModelFollowsTheEditorsTimingAndCancelPutsItBack)
{
    ASSERT_EQ(Place(5, 10, "A"), 0);
    ASSERT_EQ(Place(30, 10, "B"), 1);
    session.m_nSelected = 0;
    model.GoToFrame(50);
    ASSERT_TRUE(session.OpenTitleEditor(TRUE));
    EXPECT_FALSE(Editor().m_bTextEdit) << "motion editing";
    EXPECT_EQ(host.jumps, (std::vector<LONG>{5})) << "the cursor to the title's first frame";
    EXPECT_EQ(host.splitResets, 0);

    MoveTo(45, 2, 6, 2);
    // Titles are ordered by start. Moving A from 5 to 45 puts it behind B at 30, so A changes from
    // index 0 to 1 and the session has to follow, or the next change would hit B.
    EXPECT_EQ(session.m_nEdited, 1) << "sorted after B";
    EXPECT_EQ(SpanOf(1), (Span{45, 10, 2, 2}));
    EXPECT_FALSE(Editor().IsStartFree(32));
    EXPECT_TRUE(Editor().IsStartFree(46)) << "its own frames";
    // The title is 10 frames long: from 10 it ends at 19, before B, but from 25 it would end at
    // 34, inside B's frames 30 to 39.
    EXPECT_TRUE(Editor().CanPlaceAt(10));
    EXPECT_FALSE(Editor().CanPlaceAt(25));

    // Overlapping B: refused, the editor shows the model's values again.
    MoveTo(28, 2, 6, 2);
    EXPECT_EQ(SpanOf(1), (Span{45, 10, 2, 2}));
    EXPECT_EQ(Editor().m_workingTiming.nStart, 45);
    // Past 31 bits of frames: refused too.
    MoveTo(45, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_EQ(SpanOf(1), (Span{45, 10, 2, 2}));
    EXPECT_EQ(Editor().m_workingTiming.nIn, 2);
    // A total of 0 is one frame without motions.
    MoveTo(45, 0, 0, 0);
    EXPECT_EQ(SpanOf(1), (Span{45, 1, 0, 0}));
    EXPECT_EQ(Editor().m_workingTiming.nHold, 1);

    Cancel();
    // Cancel restores position, order, text and the motions of 0 that Place had given, and the
    // edited index returns to 0 with them.
    EXPECT_EQ(SpanOf(0), (Span{5, 10, 0, 0}));
    EXPECT_STREQ(model.GetTitleObj(0)->GetAt(0)->m_strText, "A");
    EXPECT_EQ(SpanOf(1), (Span{30, 10, 0, 0}));
    EXPECT_EQ(host.undo, 0);
    EXPECT_EQ(host.modified, 0);
    EXPECT_EQ(session.m_nEdited, 0);
}

TEST_F(TitleCommands, OkOnAnExistingTitleStoresItOrDeletesItUndoably)
{
    ASSERT_EQ(Place(5, 10, "A"), 0);
    ASSERT_EQ(Place(30, 10, "B"), 1);
    session.m_nSelected = 1;
    model.GoToFrame(33);
    ASSERT_TRUE(session.OpenTitleEditor(FALSE));
    EXPECT_TRUE(host.jumps.empty() || host.jumps.back() == 33) << "the cursor inside stays";
    Editor().m_pCurrent->m_strText = "B2";
    // The title shrinks to 1 + 2 + 1 = 4 frames at 0 to 3, before A at 5, so the edited title is
    // index 0 after OK.
    MoveTo(0, 1, 2, 1);
    // The first argument picks the motion: 3 sets the out effect, and 1, used in the sheet's own
    // tests, sets the in effect.
    ASSERT_TRUE(Editor().m_fxPage.ChooseEffect(3, "SoftSlide Up"));
    Ok();
    ASSERT_EQ(model.GetTitleCount(), 2);
    EXPECT_EQ(SpanOf(0), (Span{0, 4, 1, 1}));
    EXPECT_STREQ(model.GetTitleObj(0)->GetAt(0)->m_strText, "B2");
    EXPECT_STREQ(model.GetTitle(0)->strOutName, "SoftSlide Up");
    EXPECT_EQ(model.GetTitle(0)->nOutSize, ::EffGetParamSize("SoftSlide Up"));
    EXPECT_NE(model.GetTitle(0)->pOutData, nullptr);
    EXPECT_EQ(host.undo, 1);
    EXPECT_EQ(host.modified, 1);

    // Index 1 is now A, since the other title moved in front of it.
    session.m_nSelected = 1;
    ASSERT_TRUE(session.OpenTitleEditor(FALSE));
    // Deleting the last object leaves one empty text object in the sheet. OK then drops that one,
    // and the session receives a title without objects.
    Editor().OnDeleteObject();
    Ok();
    EXPECT_EQ(model.GetTitleCount(), 1) << "no objects: the title is deleted";
    EXPECT_EQ(host.undo, 2) << "and the deletion is an undo step";
    EXPECT_EQ(host.modified, 2);
}

TEST_F(TitleCommands, CopyAndPasteCarryImagesAndTheMotionBlocks)
{
    const int n = Place(5, 10, "Text");
    ASSERT_EQ(n, 0);
    CAlphaBitmapObj* image = model.GetTitleObj(0)->AddBitmapObj();
    image->m_strText = "C:\\clips\\logo.bmp";
    image->m_nLeft = 77;
    const UINT size = ::EffGetParamSize("SoftSlide Up");
    ASSERT_EQ(size, 12u);
    BYTE* block = new BYTE[size];
    for (UINT i = 0; i < size; ++i)
        block[i] = BYTE(i + 1);
    // The block is handed over and not freed here. The test keeps the pointer so that it can
    // change the title's bytes after the copy was taken.
    model.SetTitleInData(0, block, size);
    // An in motion of 3 frames and an out motion of 0. A null effect name leaves the name the
    // title already has, so the out effect stays "Dissolve".
    model.SetTitleMotion(0, 3, "SoftSlide Up", 0, nullptr);

    session.m_nSelected = 0;
    session.CopyTitle();
    ASSERT_TRUE(session.m_Clipboard.bHasCopy);
    EXPECT_EQ(session.m_Clipboard.nOutSize, 0u) << "no block: none copied";
    // The original changes after the copy; the copy does not.
    model.GetTitleObj(0)->GetAt(0)->m_strText = "Changed";
    block[0] = 99;

    model.GoToFrame(8);
    session.PasteTitle();
    EXPECT_EQ(model.GetTitleCount(), 1) << "on a title: nothing";
    model.GoToFrame(12);
    session.PasteTitle();
    EXPECT_EQ(model.GetTitleCount(), 1) << "the copied length from the cursor meets the title";
    EXPECT_EQ(host.undo, 0);

    model.GoToFrame(40);
    session.PasteTitle();
    ASSERT_EQ(model.GetTitleCount(), 2);
    EXPECT_EQ(host.undo, 1);
    const CMltAvi::Title* t = model.GetTitle(1);
    EXPECT_EQ(SpanOf(1), (Span{40, 10, 3, 0}));
    ASSERT_EQ(t->nInSize, size);
    // Still 1 and not 99: the clipboard had its own bytes before the original was changed, and the
    // paste gave the new title those.
    EXPECT_EQ(t->pInData[0], 1);
    EXPECT_EQ(t->pInData[11], 12);
    EXPECT_EQ(t->pOutData, nullptr);
    ASSERT_EQ(t->pTitle->GetCount(), 2);
    EXPECT_STREQ(t->pTitle->GetAt(0)->m_strText, "Text");
    // The kind of each object has to survive the copy; a text object in its place would show the
    // path as words.
    ASSERT_TRUE(t->pTitle->GetAt(1)->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj)));
    EXPECT_STREQ(t->pTitle->GetAt(1)->m_strText, "C:\\clips\\logo.bmp");
    EXPECT_EQ(t->pTitle->GetAt(1)->m_nLeft, 77);

    // A delete clears the selection, so a second delete does nothing.
    session.m_nSelected = 0;
    session.DeleteTitle();
    EXPECT_EQ(session.m_nSelected, -1);
    session.DeleteTitle();
    EXPECT_EQ(model.GetTitleCount(), 1);
    EXPECT_EQ(host.undo, 2);
}

TEST_F(TitleCommands, NothingWhileTheViewWaitsAndATitleWithoutObjectIsTold)
{
    host.waiting = TRUE;
    model.GoToFrame(10);
    session.AddOrEditTitle();
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(model.GetTitleCount(), 0);
    host.waiting = FALSE;

    // The model accepts a title without an object, so the check has to be in the session: opening
    // fails with one message box, and no undo step is left.
    ASSERT_EQ(model.AddTitle(10, 0, "Dissolve", NULL, 0, 5, 0, "Dissolve", NULL, 0, nullptr), 0);
    session.m_nSelected = 0;
    EXPECT_FALSE(session.OpenTitleEditor(FALSE));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "メモリが確保できません。");
    EXPECT_EQ(boxes.boxes()[0].style, UINT(MB_OK));
    EXPECT_EQ(host.undo, 0);
}

// ---- title data files ----

TEST(TitleDataNames, NextNumberedNamesCountTheTrailingDigits)
{
    // The trailing digits are counted up and written at no less than their old width, so 0003
    // becomes 0004. At most eight digits take part: 123456789 splits into a fixed 1 and 23456789,
    // which becomes 23456790.
    const struct {
        const char *path, *name;
    } cases[] = {
        {"C:\\t\\ttl0003.tdf", "ttl0004.tdf"},
        {"C:\\t\\ttl9999.tdf", "ttl10000.tdf"},   // more digits than before, never cut
        {"C:\\t\\clip.tdf", "clip1.tdf"},         // none: a "0" counted up
        {"C:\\t\\a123456789.tdf", "a123456790.tdf"},  // the last eight digits only
        {"C:\\t\\x99999999.tdf", "x00000000.tdf"},    // wraps to 0, padded
    };
    for (const auto& c : cases) {
        CString path = c.path, name;
        CTitleEditSession::NextNumberedFileName(path, &name);
        EXPECT_STREQ(name, c.name) << c.path;
        // The path is changed along with the name, so calling this again steps on to the following
        // number.
        EXPECT_STREQ(path, CString("C:\\t\\") + c.name);
    }
    CString empty, name = "kept";
    CTitleEditSession::NextNumberedFileName(empty, &name);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(name, "kept");
}

// Builds title files byte by byte, so the session's reading and writing are checked against a
// layout that does not come from the session itself.
class TitleDataFiles : public TitleCommands {
protected:
    std::vector<unsigned char> Bytes(const std::string& path) const
    {
        std::ifstream in(root.onDriveC(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the session opens it. The folder must exist already.
        std::ofstream(root.onDriveC(path), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    std::streamsize(bytes.size()));
    }
    static void Dword(std::vector<unsigned char>& b, uint32_t v)
    {
        // Low byte first: 256 is written as 00 01 00 00.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    static void String(std::vector<unsigned char>& b, const std::string& s)
    {
        // One length byte and the characters without a terminator, the form a CArchive uses for a
        // CString shorter than 255 characters.
        b.push_back(static_cast<unsigned char>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    static std::vector<unsigned char> Archive(CTitleObj& title)
    {
        CMemFile file;
        {
            // The archive buffers its output; the inner block destroys it, and so flushes it,
            // before the length of the file is taken.
            CArchive ar(&file, CArchive::store);
            title.Serialize(ar);
        }
        std::vector<unsigned char> bytes(static_cast<size_t>(file.GetLength()));
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    // A file of a title of 12 frames: in 2 with a block of inSize bytes, out 3 of "Dissolve".
    std::vector<unsigned char> File(uint32_t version, uint32_t inSize, size_t inBytes)
    {
        // The declared size and the bytes really written are separate arguments, so a file can
        // promise more than it holds. The block counts up from 0x40, which makes the last of 12
        // bytes 0x4B.
        std::vector<unsigned char> b;
        Dword(b, version);
        Dword(b, 12);
        Dword(b, 2);
        String(b, "SoftSlide Up");
        Dword(b, inSize);
        for (size_t i = 0; i < inBytes; ++i)
            b.push_back(static_cast<unsigned char>(0x40 + i));
        Dword(b, 3);
        String(b, "Dissolve");
        Dword(b, 0);
        CTitleObj title;
        title.AddTextObj()->m_strText = "From file";
        const auto archive = Archive(title);
        b.insert(b.end(), archive.begin(), archive.end());
        return b;
    }
};

TEST_F(TitleDataFiles, ProposedNamesStartAfterTheFreeOnesOfTheFolder)
{
    std::filesystem::create_directories(root.driveC() + "/titles");
    EXPECT_STREQ(CTitleEditSession::ProposeTitleFileName("C:\\titles\\"), "C:\\titles\\ttl0001.tdf");
    // One byte is no valid title file, yet the names are passed over: existence alone decides.
    for (const char* n : {"ttl0001.tdf", "ttl0002.tdf", "ttl0003.tdf"})
        Write(std::string("C:\\titles\\") + n, {1});
    EXPECT_STREQ(CTitleEditSession::ProposeTitleFileName("C:\\titles\\"), "C:\\titles\\ttl0004.tdf");
}

TEST_F(TitleDataFiles, ATitleIsWrittenInTheFileLayoutWithNoBytesForMissingBlocks)
{
    ASSERT_EQ(Place(10, 12, "Saved"), 0);
    // Null names keep both effects at "Dissolve", which has no parameter block, so each size field
    // below is 0 with no bytes after it.
    model.SetTitleMotion(0, 2, nullptr, 3, nullptr);
    session.m_nSelected = 0;
    ASSERT_TRUE(session.SaveTitleDataFile("C:\\clips\\one.tdf"));
    std::vector<unsigned char> expected;
    Dword(expected, 256);
    Dword(expected, 12);
    Dword(expected, 2);
    String(expected, "Dissolve");
    Dword(expected, 0);
    Dword(expected, 3);
    String(expected, "Dissolve");
    Dword(expected, 0);
    const auto archive = Archive(*model.GetTitleObj(0));
    expected.insert(expected.end(), archive.begin(), archive.end());
    EXPECT_EQ(Bytes("C:\\clips\\one.tdf"), expected);

    // Read back at another place: the same title there.
    model.GoToFrame(40);
    ASSERT_TRUE(session.LoadTitleDataFile("C:\\clips\\one.tdf"));
    ASSERT_EQ(model.GetTitleCount(), 2);
    // The file holds lengths but no position, so the title lands at the cursor. The single undo
    // step comes from loading; saving added none.
    EXPECT_EQ(SpanOf(1), (Span{40, 12, 2, 3}));
    EXPECT_STREQ(model.GetTitleObj(1)->GetAt(0)->m_strText, "Saved");
    EXPECT_EQ(host.undo, 1);
    EXPECT_EQ(host.modified, 1);
}

TEST_F(TitleDataFiles, WhatAReadFileAddsAndWhatItRefuses)
{
    ASSERT_EQ(::EffGetParamSize("SoftSlide Up"), 12u);
    Write("C:\\clips\\good.tdf", File(256, 12, 12));
    Write("C:\\clips\\v2.tdf", File(257, 12, 12));
    Write("C:\\clips\\huge.tdf", File(256, 0x7FFFFFFF, 12));
    Write("C:\\clips\\short.tdf", File(256, 12, 5));
    auto odd = File(256, 8, 8);  // not the effect's size: read past, no block
    Write("C:\\clips\\odd.tdf", odd);

    ASSERT_EQ(Place(30, 10), 0);
    const struct {
        const char* file;
        LONG cursor;
        bool added;
    } cases[] = {
        {"v2.tdf", 5, false},
        {"huge.tdf", 5, false},   // a block past the end of the file is damage, nothing allocated
        {"short.tdf", 5, false},
        {"good.tdf", 33, false},  // inside a title: not overlapped
        {"none.tdf", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        model.GoToFrame(c.cursor);
        EXPECT_FALSE(session.LoadTitleDataFile(CString("C:\\clips\\") + c.file));
        EXPECT_EQ(model.GetTitleCount(), 1);
        EXPECT_EQ(host.undo, 0);
    }

    model.GoToFrame(5);
    ASSERT_TRUE(session.LoadTitleDataFile("C:\\clips\\good.tdf"));
    ASSERT_EQ(model.GetTitleCount(), 2);
    // 12 frames from 5 end at 16, before the title at 30, so nothing is shortened. The new title
    // sorts to index 0.
    EXPECT_EQ(SpanOf(0), (Span{5, 12, 2, 3}));
    const CMltAvi::Title* t = model.GetTitle(0);
    ASSERT_EQ(t->nInSize, 12u);
    EXPECT_EQ(t->pInData[0], 0x40);
    EXPECT_EQ(t->pInData[11], 0x4B);
    EXPECT_EQ(t->pOutData, nullptr);
    EXPECT_STREQ(t->pTitle->GetAt(0)->m_strText, "From file");

    // Before a following title: shortened to end at its start, without motions.
    model.GoToFrame(25);
    ASSERT_TRUE(session.LoadTitleDataFile("C:\\clips\\odd.tdf"));
    ASSERT_EQ(model.GetTitleCount(), 3);
    // 12 frames from 25 would end at 36; the title at 30 leaves 5, and both motions are dropped.
    EXPECT_EQ(SpanOf(1), (Span{25, 5, 0, 0}));
    EXPECT_EQ(model.GetTitle(1)->pInData, nullptr) << "a block of another size is not kept";
    EXPECT_EQ(host.undo, 2);

    // Read for a thumbnail: only the object, the model untouched.
    CFile file;
    ASSERT_TRUE(file.Open("C:\\clips\\good.tdf", CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    CTitleObj* pTitle = nullptr;
    ASSERT_TRUE(session.SerializeTitleData(ar, &pTitle));
    // With the second argument the object goes to the caller, who has to delete it.
    std::unique_ptr<CTitleObj> owned(pTitle);
    ASSERT_NE(owned, nullptr);
    EXPECT_STREQ(owned->GetAt(0)->m_strText, "From file");
    EXPECT_EQ(model.GetTitleCount(), 3);
    EXPECT_EQ(host.undo, 2);
}

}  // namespace
