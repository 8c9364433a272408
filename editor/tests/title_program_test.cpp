// The title editor as a user reaches it on the X display: Alt+T on the main window opens it on
// a new title at the cursor.
#include "program_fixture.h"
#include "project_file.h"

#include <windows.h>

#include "resource.h"

#include <algorithm>

namespace {

using namespace editortest;

class TitleProgram : public EditorProgram {
protected:
    void Open()
    {
        PalMachine(root, "");
        const std::string clip = MakeClip(root, "shot.avi");
        ASSERT_FALSE(clip.empty());
        Project p;
        p.frame = 5;
        Project::Clip a;
        a.path = clip, a.in = 0, a.out = 24, a.startLevel = a.endLevel = 100;
        p.clips = {a, a};
        file = root.driveC() + "/Clips/shot.tsm";
        WriteProject(file, p);
        projectTitle = "shot.tsm";
        ASSERT_TRUE(Start("C:\\Clips\\shot.tsm"));
        editor = WaitForEditor();
        ASSERT_NE(editor, HWND(NULL)) << BoxLog();
        ASSERT_TRUE(WaitUntil([] { return ::FindWindowA(NULL, "shot.tsm - Zun Edit") != NULL; })) << BoxLog();
    }
    std::string file;
    HWND editor = NULL;
};

TEST_F(TitleProgram, AltTOpensTheTitleEditorOnANewTitleAtTheCursor)
{
    if (!OnDisplay())
        GTEST_SKIP() << "a user at the title editor on the X display";
    Open();
    if (HasFatalFailure())
        return;
    const std::string main = WaitXWindow("shot.tsm - Zun Edit");
    ASSERT_FALSE(main.empty());
    // Until its first drawing the sheet is called "Title"; the caption then names the object.
    XKeys(main, "alt+t");
    const std::string sheet = WaitXWindow("^Title +X:Y");
    ASSERT_FALSE(sheet.empty()) << BoxLog();
    EXPECT_EQ(XWindows("^Title +X:Y").size(), 1u);
    // A second Alt+T while it is open opens no other.
    XKeys(main, "alt+t");
    EXPECT_EQ(XWindows("^Title").size(), 1u);
}

}  // namespace
