// The file and colour dialogs through the scripted presenter: what the presenter is asked, what
// the structures get back, the checks and prompts between the two, and the errors.
#include "usertest.h"

#include <commdlg.h>
#include <win32test/commdlg.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Each test starts with a Work folder holding three small files, so that answers can name files
// that exist and files that do not.
class FileDialogs : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        mkdir((root.driveC() + "/Work").c_str(), 0755);
        for (const char* name : {"a.avi", "b.avi", "taken.avi"})
            std::ofstream(root.driveC() + "/Work/" + name) << "x";
        // Starting outside Work lets Cwd show whether a dialog moved the current folder.
        SetCurrentDirectoryA("C:\\");
    }

    // The save dialog of a clip written as an AVI file.
    OPENFILENAME SaveClip(char* buffer, DWORD size)
    {
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        // The literal's own closing zero is the second one that ends the filter list.
        ofn.lpstrFilter = "AVI File (*.avi)\0*.avi\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = size;
        // In lower case on purpose: the folder on disk is Work, and the request is expected to
        // carry C:\work, with only the drive letter raised.
        ofn.lpstrInitialDir = "c:\\work";
        ofn.lpstrTitle = "クリップをＡＶＩファイルに保存";
        ofn.lpstrDefExt = "avi";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES | OFN_EXPLORER;
        return ofn;
    }

    std::string Cwd()
    {
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, cwd);
        return cwd;
    }

    // Both stand in for the user: answers are queued before the call, used up in order, and what
    // was asked can be read back afterwards.
    win32test::ScriptedCommonDialogs dialogs;
    win32test::ScriptedMessageBoxes boxes;
};

TEST_F(FileDialogs, SaveAsksWithTheRequestAndAddsTheDefaultExtension)
{
    char file[MAX_PATH] = "clip0001";
    char title[64] = {};
    OPENFILENAME ofn = SaveClip(file, sizeof file);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    // Given without an extension, so that lpstrDefExt has to supply one.
    dialogs.answerFiles({"C:\\Work\\new clip"});
    ASSERT_TRUE(GetSaveFileName(&ofn));

    auto requests = dialogs.fileRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, "クリップをＡＶＩファイルに保存");
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].description, "AVI File (*.avi)");
    EXPECT_EQ(r.filters[0].patterns, "*.avi");
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.initialDir, "C:\\work");
    EXPECT_EQ(r.fileName, "clip0001");
    EXPECT_EQ(r.defExt, "avi");
    // OFN_EXTENSIONDIFFERENT is a flag the call hands back, so it is left out when the request is
    // compared with the structure after the call.
    EXPECT_EQ(r.flags, ofn.Flags & ~OFN_EXTENSIONDIFFERENT);

    EXPECT_STREQ(file, "C:\\Work\\new clip.avi");
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 17);
    EXPECT_STREQ(title, "new clip.avi");
    EXPECT_FALSE(ofn.Flags & OFN_EXTENSIONDIFFERENT);
    EXPECT_TRUE(boxes.boxes().empty());  // nothing to replace
    EXPECT_EQ(Cwd(), "C:\\Work");  // the folder the dialog ended in
}

// Three answers serve a single call: the first two name a file that exists and are turned down
// with No, the third is free and ends the dialog.
TEST_F(FileDialogs, ReplacingAFileIsAskedAndNoShowsTheDialogAgain)
{
    char file[MAX_PATH] = "";
    OPENFILENAME ofn = SaveClip(file, sizeof file);
    dialogs.answerFiles({"C:\\Work\\taken.avi"});
    dialogs.answerFiles({"C:\\Work\\taken"});  // the default extension makes it the same file
    dialogs.answerFiles({"C:\\Work\\free.avi"});
    boxes.answer(IDNO);
    boxes.answer(IDNO);
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_STREQ(file, "C:\\Work\\free.avi");
    auto asked = boxes.boxes();
    // Two and not three, because free.avi does not exist and needs no question.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].text.find("taken.avi already exists"), std::string::npos);
    EXPECT_EQ(asked[0].caption, "クリップをＡＶＩファイルに保存");
    EXPECT_EQ(asked[0].style & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    // The dialog came back where it ended, with the name given.
    auto requests = dialogs.fileRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].fileName, "taken.avi");
    EXPECT_EQ(requests[1].initialDir, "C:\\Work");

    // Yes replaces; without the flag nobody asks.
    boxes.answer(IDYES);
    dialogs.answerFiles({"C:\\Work\\taken.avi"});
    EXPECT_TRUE(GetSaveFileName(&ofn));
    ofn.Flags &= ~OFN_OVERWRITEPROMPT;
    dialogs.answerFiles({"C:\\Work\\taken.avi"});
    EXPECT_TRUE(GetSaveFileName(&ofn));
    // The two refusals and the one Yes; the call without OFN_OVERWRITEPROMPT added no box.
    EXPECT_EQ(boxes.boxes().size(), 3u);
}

TEST_F(FileDialogs, MultipleSelectionGivesTheFolderAndTheNamesOrSaysTheBufferIsTooSmall)
{
    char file[64] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Clip Files\0*.avi;*.wav\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "avi";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES |
                OFN_ENABLESIZING;
    // The 2 is the filter the user ends on, which has to come back in nFilterIndex.
    dialogs.answerFiles({"C:\\Work\\a.avi", "C:\\Work\\b.avi"}, 2);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // The written zero and the literal's own make the double zero that ends the list. sizeof takes
    // in both, so the comparison covers the terminator too: 8 + 6 + 6 + 1 = 21 bytes.
    const char expected[] = "C:\\Work\0a.avi\0b.avi\0";
    EXPECT_EQ(std::memcmp(file, expected, sizeof expected), 0);
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_EQ(dialogs.fileRequests().back().filters.size(), 2u);

    // 21 bytes would be needed.
    ofn.nMaxFile = 20;
    dialogs.answerFiles({"C:\\Work\\a.avi", "C:\\Work\\b.avi"});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD need;
    // On this error the start of the buffer holds no path but the size needed, as a WORD.
    std::memcpy(&need, file, sizeof need);
    EXPECT_EQ(need, 21);
    EXPECT_EQ(Cwd(), "C:\\Work");  // from the first dialog only

    // A cancel is no error.
    dialogs.cancelNext();
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // The call before left FNERR_BUFFERTOOSMALL, so this also shows that a cancel clears the old
    // error.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// The first answer fails on the file and the second on its folder, each with its own message and a
// new showing of the dialog; the third is accepted.
TEST_F(FileDialogs, FilesThatMustExistAndTheFolderKeptWithNoChangeDir)
{
    char file[MAX_PATH] = "C:\\Work\\a.avi";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    // OFN_PATHMUSTEXIST is not set, yet the missing folder is still expected to be reported as
    // such.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_READONLY;
    dialogs.answerFiles({"C:\\Work\\missing.avi"});
    dialogs.answerFiles({"C:\\Nowhere\\a.avi"});
    dialogs.answerFiles({"C:\\Work\\b.avi"}, 0, true);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file, "C:\\Work\\b.avi");
    EXPECT_EQ(ofn.nFileExtension, 10);
    EXPECT_TRUE(ofn.Flags & OFN_READONLY);  // the box as the user left it
    // The accepted file lies in Work, so without OFN_NOCHANGEDIR this would be C:\Work.
    EXPECT_EQ(Cwd(), "C:\\");
    auto asked = boxes.boxes();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].text.find("File not found"), std::string::npos);
    EXPECT_NE(asked[1].text.find("path does not exist"), std::string::npos);
    // The folder of the initial name is where the dialog opens.
    EXPECT_EQ(dialogs.fileRequests()[0].initialDir, "C:\\Work");
    EXPECT_EQ(dialogs.fileRequests()[0].fileName, "a.avi");
}

TEST_F(FileDialogs, MalformedRequestsFailWithTheirErrors)
{
    OPENFILENAME ofn{};
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    // The older, shorter structure size is accepted, so the call gets past the size check and
    // fails on the zeroed rest, which has no file buffer.
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    // Both requests were turned down before the presenter was asked.
    EXPECT_TRUE(dialogs.fileRequests().empty());

    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    EXPECT_FALSE(ChooseColor(&cc));  // no custom colours to work with
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

TEST_F(FileDialogs, ColourDialogGivesTheColourAndTheCustomColoursBack)
{
    COLORREF custom[16];
    // A different grey in each slot, so that a shifted or mixed-up colour would show.
    for (int i = 0; i < 16; ++i)
        custom[i] = RGB(i, i, i);
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(10, 20, 30);
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    std::vector<COLORREF> edited(custom, custom + 16);
    // Only one slot is edited: slot 3 must come back changed and slot 4 as it was.
    edited[3] = RGB(255, 0, 0);
    dialogs.answerColor(RGB(1, 2, 3), edited);
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
    EXPECT_EQ(custom[3], RGB(255, 0, 0));
    EXPECT_EQ(custom[4], RGB(4, 4, 4));
    auto r = dialogs.colorRequests().at(0);
    EXPECT_EQ(r.initial, RGB(10, 20, 30));
    EXPECT_EQ(r.flags, static_cast<DWORD>(CC_FULLOPEN | CC_RGBINIT));
    // The last slot shows that the whole array of 16 reaches the presenter.
    EXPECT_EQ(r.custom[15], RGB(15, 15, 15));

    // Without CC_RGBINIT the dialog starts from black; a cancel leaves everything.
    cc.Flags = 0;
    dialogs.cancelNext();
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
    // rgbResult still holds RGB(1, 2, 3) from the first dialog, so a 0 here proves that it was
    // ignored.
    EXPECT_EQ(dialogs.colorRequests().at(1).initial, 0u);
}

}  // namespace
