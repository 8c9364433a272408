// Clips brought into the bin from outside and arranged onto the timeline, in the running
// editor: the smart playback data and the Main AV track into the bin, the bin onto Main AV at
// and after the cursor's clip, each seen in the saved project.
#include "program_fixture.h"

#include "resource.h"

#include <cstring>
#include <filesystem>
#include <tuple>

namespace {

using namespace editortest;

void Le32(std::vector<unsigned char>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Smart playback data of the main clips given (path, in, out), each with one level point.
std::vector<unsigned char> SmartData(const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& clips)
{
    std::vector<unsigned char> b;
    for (uint32_t v : {256u, 0u, static_cast<uint32_t>(clips.size())})
        Le32(b, v);
    for (const auto& [path, in, out] : clips) {
        b.push_back(static_cast<unsigned char>(path.size()));
        b.insert(b.end(), path.begin(), path.end());
        for (uint32_t v : {in, out, 1u, 0x00500064u, 7u})
            Le32(b, v);
        b.insert(b.end(), {50, 0});
    }
    for (int i = 0; i < 6; ++i)
        Le32(b, 0);
    return b;
}

struct Saved {
    uint32_t bin = 0, main = 0;
    // The clips in the order the file names them: the tracks', then the bin's records.
    std::vector<std::string> clips;
};

// The project as saved: the counts of its header and each clip path with its in and out.
Saved ReadProject(const std::string& file, const std::vector<std::string>& paths)
{
    std::ifstream in(file, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Saved s;
    if (b.size() < 20)
        return s;
    std::memcpy(&s.bin, b.data() + 4, 4);
    std::memcpy(&s.main, b.data() + 8, 4);
    for (size_t at = 0; at < b.size(); ++at)
        for (const std::string& p : paths)
            if (b.compare(at, p.size(), p) == 0 && at > 0 && static_cast<unsigned char>(b[at - 1]) == p.size() &&
                at + p.size() + 8 <= b.size()) {
                uint32_t i = 0, o = 0;
                std::memcpy(&i, b.data() + at + p.size(), 4);
                std::memcpy(&o, b.data() + at + p.size() + 4, 4);
                s.clips.push_back(p.substr(p.rfind('\\') + 1) + " " + std::to_string(i) + "-" + std::to_string(o));
            }
    return s;
}

TEST_F(EditorProgram, TheSmartPlaybackDataAndTheTrackFillTheBinWhichIsArrangedAtTheCursorsClip)
{
    PalMachine(root, "");
    const std::string a = MakeClip(root, "a.avi"), b = MakeClip(root, "b.avi");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    char temp[MAX_PATH] = "";
    ASSERT_NE(::GetTempPathA(sizeof temp, temp), 0u);
    const std::vector<unsigned char> data = SmartData({{a, 2, 9}, {b, 0, 14}});
    std::ofstream(root.onDriveC(std::string(temp) + "msp.tsm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // An empty project, so that saving it needs no dialog.
    std::vector<unsigned char> empty;
    for (uint32_t v : {517u, 0u, 0u, 48000u, 0u, 0u, 1u, 0u})
        Le32(empty, v);
    empty.push_back(0);
    const std::string project = root.driveC() + "/Clips/imports.tsm";
    std::ofstream(project, std::ios::binary)
        .write(reinterpret_cast<const char*>(empty.data()), static_cast<std::streamsize>(empty.size()));

    projectTitle = "imports.tsm";
    ASSERT_TRUE(Start("C:\\Clips\\imports.tsm"));
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    auto save = [&] { ::PostMessageA(editor, WM_COMMAND, 0xE103 /* ID_FILE_SAVE */, 0); };
    auto saved = [&](size_t clips) {
        Saved s;
        WaitUntil([&] { return (s = ReadProject(project, {a, b})).clips.size() == clips; });
        return s;
    };

    // With the smart player running, its two clips come into the bin; they go onto the empty
    // timeline from its start, and the track comes back into the bin after them.
    ASSERT_EQ(PeerSays("smart-running 1"), "");
    for (UINT id : {ID_EDIT_SMART_TO_BIN, ID_EDIT_ARRANGE, ID_EDIT_MAINAV_TO_BIN})
        ::PostMessageA(editor, WM_COMMAND, id, 0);
    save();
    Saved s = saved(6);
    EXPECT_EQ(s.bin, 4u);
    EXPECT_EQ(s.main, 2u);
    EXPECT_EQ(s.clips, (std::vector<std::string>{"a.avi 2-9", "b.avi 0-14",    // Main AV
                                                 "a.avi 2-9", "b.avi 0-14", "a.avi 2-9", "b.avi 0-14"}));

    // The cursor is on the first clip: the bin goes in after it, in the bin's order. Without the
    // running flag the smart playback data stays out.
    ASSERT_EQ(PeerSays("smart-running 0"), "");
    for (UINT id : {ID_EDIT_ARRANGE_REVERSE, ID_EDIT_SMART_TO_BIN})
        ::PostMessageA(editor, WM_COMMAND, id, 0);
    save();
    s = saved(10);
    EXPECT_EQ(s.bin, 4u);
    EXPECT_EQ(s.main, 6u);
    EXPECT_EQ(s.clips, (std::vector<std::string>{"a.avi 2-9", "a.avi 2-9", "b.avi 0-14", "a.avi 2-9", "b.avi 0-14",
                                                 "b.avi 0-14", "a.avi 2-9", "b.avi 0-14", "a.avi 2-9", "b.avi 0-14"}));
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

// The timeline's copy command asks for the file in its own dialog; a cancelled dialog writes
// nothing but still keeps the folder it ended in.
TEST_F(EditorProgram, ACancelledTimelineCopyWritesNothingButKeepsItsFolder)
{
    if (!OnDisplay())
        GTEST_SKIP() << "the file dialog on the X display";
    PalMachine(root, "");
    const std::string a = MakeClip(root, "a.avi");
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(Start(a));
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(WaitUntil([&] {
        ::PostMessageA(editor, WM_COMMAND, ID_EDIT_COPY_CLIP, 0);
        return PeerSays("clipboard").find(a) != std::string::npos;
    }));
    ASSERT_EQ(ProfileValue("OpenDir5"), "");
    ::PostMessageA(editor, WM_COMMAND, ID_FILE_AVI_FROM_TIMELINE, 0);
    const std::string dialog = WaitXWindow("タイムラインをＡＶＩファイルに保存");
    ASSERT_FALSE(dialog.empty());
    XKeys(dialog, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return !ProfileValue("OpenDir5").empty(); }));
    std::vector<std::string> avis;
    for (const auto& e : std::filesystem::directory_iterator(root.driveC() + "/Clips"))
        avis.push_back(e.path().filename().string());
    EXPECT_EQ(avis, std::vector<std::string>{"a.avi"});
    // The clip of the command line is an unsaved change: the editor asks before it closes.
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    const std::string ask = WaitXWindow("^Zun Edit$");
    ASSERT_FALSE(ask.empty());
    XKeys(ask, "alt+n");
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

// The capture setup dialog from the File menu: while it is open its input keys switch the
// board's input, and whatever it left the board on is the editor's input afterwards, kept in the
// profile even when the dialog was cancelled.
TEST_F(EditorProgram, TheCaptureDialogLeavesTheEditorOnTheInputItChose)
{
    if (!OnDisplay())
        GTEST_SKIP() << "the dialog's keys on the X display";
    PalMachine(root, "InputChannel=16\n");
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    ::PostMessageA(editor, WM_COMMAND, ID_FILE_BATCH_CAPTURE, 0);
    const std::string dialog = WaitXWindow("^Capture$");
    ASSERT_FALSE(dialog.empty()) << BoxLog();
    XKeys(dialog, "ctrl+F2");
    XKeys(dialog, "Escape");
    // The dialog asks before it ends.
    const std::string ask = WaitXWindow("^Zun Edit$");
    ASSERT_FALSE(ask.empty());
    XKeys(ask, "alt+y");
    ASSERT_TRUE(WaitUntil([&] { return XWindows("^Capture$").empty(); }));
    EXPECT_TRUE(WaitProfile("InputChannel", "1"));
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

// The timeline clip's information sheet from its popup command: shown over the editor with the
// clip's name, and gone with Escape.
TEST_F(EditorProgram, TheTimelineClipsSheetShowsOverTheEditorAndClosesWithEscape)
{
    if (!OnDisplay())
        GTEST_SKIP() << "the sheet on the X display";
    PalMachine(root, "");
    const std::string a = MakeClip(root, "a.avi");
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(Start(a));
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(WaitUntil([&] {
        ::PostMessageA(editor, WM_COMMAND, ID_EDIT_COPY_CLIP, 0);
        return PeerSays("clipboard").find(a) != std::string::npos;
    }));
    ::PostMessageA(editor, WM_COMMAND, ID_TL_PROPERTY, 0);
    const std::string sheet = WaitXWindow("^a.avi Properties$");
    ASSERT_FALSE(sheet.empty()) << BoxLog();
    XKeys(sheet, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return XWindows("^a.avi Properties$").empty(); }));
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    const std::string ask = WaitXWindow("^Zun Edit$");
    ASSERT_FALSE(ask.empty());
    XKeys(ask, "alt+n");
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

}  // namespace
