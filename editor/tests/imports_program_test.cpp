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

// The editor started on a one-second clip "a.avi" of the clips' folder, which is on its
// timeline once the clipboard takes it; closed again without saving.
class ClipOnTimeline : public EditorProgram {
protected:
    void StartOnClip(const std::string& profile, HWND* pEditor)
    {
        PalMachine(root, profile);
        a = MakeClip(root, "a.avi");
        ASSERT_FALSE(a.empty());
        file = root.driveC() + "/Clips/a.avi";
        ASSERT_TRUE(Start(a));
        HWND editor = WaitForEditor();
        ASSERT_NE(editor, HWND(NULL)) << BoxLog();
        ASSERT_TRUE(WaitUntil([&] {
            ::PostMessageA(editor, WM_COMMAND, ID_EDIT_COPY_CLIP, 0);
            return PeerSays("clipboard").find(a) != std::string::npos;
        }));
        *pEditor = editor;
    }
    // The clip of the command line is an unsaved change: the editor asks before it closes.
    void CloseUnsaved(HWND editor)
    {
        ::PostMessageA(editor, WM_CLOSE, 0, 0);
        const std::string ask = WaitXWindow("^Zun Edit$");
        ASSERT_FALSE(ask.empty());
        XKeys(ask, "alt+n");
        EXPECT_EQ(WaitExit(), 0u) << BoxLog();
    }
    std::string a;     // its name in the editor
    std::string file;  // its file
};

// The timeline's copy command asks for the file in its own dialog; a cancelled dialog writes
// nothing but still keeps the folder it ended in.
TEST_F(ClipOnTimeline, ACancelledTimelineCopyWritesNothingButKeepsItsFolder)
{
    if (!OnDisplay())
        GTEST_SKIP() << "the file dialog on the X display";
    HWND editor = NULL;
    ASSERT_NO_FATAL_FAILURE(StartOnClip("", &editor));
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
    CloseUnsaved(editor);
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
TEST_F(ClipOnTimeline, TheTimelineClipsSheetShowsOverTheEditorAndClosesWithEscape)
{
    if (!OnDisplay())
        GTEST_SKIP() << "the sheet on the X display";
    HWND editor = NULL;
    ASSERT_NO_FATAL_FAILURE(StartOnClip("", &editor));
    ::PostMessageA(editor, WM_COMMAND, ID_TL_PROPERTY, 0);
    const std::string sheet = WaitXWindow("^a.avi Properties$");
    ASSERT_FALSE(sheet.empty()) << BoxLog();
    XKeys(sheet, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return XWindows("^a.avi Properties$").empty(); }));
    CloseUnsaved(editor);
}

// The pictures of a file's video frames as FFmpeg's DV decoder gives them, one hash a frame.
std::vector<std::string> DecodedFrames(const std::string& file)
{
    const std::string out = Shell("ffmpeg -loglevel error -c:v dvvideo -i '" + file + "' -map 0:v -f framemd5 - 2>&1");
    std::vector<std::string> hashes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            hashes.push_back(line.substr(line.rfind(',') + 1));
    return hashes;
}

// A copy and a reference copy of the timeline's clip through its popup commands, the real save
// dialog and the copy's progress dialog: the copy holds the clip's frames, the reference file
// is a small part of its size, and both come into the bin (seen in the saved project).
TEST_F(ClipOnTimeline, AClipIsCopiedAndReferencedThroughTheSaveDialogIntoTheBin)
{
    if (!OnDisplay())
        GTEST_SKIP() << "the file dialogs on the X display";
    // The dialogs open in the clips' folder.
    HWND editor = NULL;
    ASSERT_NO_FATAL_FAILURE(StartOnClip("OpenDir3=C:\\Clips\nOpenDir5=C:\\Clips\n", &editor));
    const std::string clips = root.driveC() + "/Clips/";
    const struct {
        UINT id;
        const char* title;
        const char* name;
    } copies[] = {{ID_TL_CREATE_AVI, "クリップをＡＶＩファイルに保存", "copy.avi"},
                  {ID_TL_CREATE_REFAVI, "クリップを参照ＡＶＩとして保存", "ref.avi"}};
    for (const auto& c : copies) {
        ::PostMessageA(editor, WM_COMMAND, c.id, 0);
        ASSERT_TRUE(AnswerFileDialog(c.title, c.name)) << c.name;
        // The copy's progress dialog closes by itself when the file is whole.
        ASSERT_TRUE(WaitUntil([&] {
            return std::filesystem::exists(clips + c.name) && XWindows("^(Save clip|ｸﾘｯﾌﾟの保存)$").empty();
        })) << c.name;
    }
    const std::vector<std::string> source = DecodedFrames(clips + "a.avi");
    ASSERT_EQ(source.size(), 25u);
    EXPECT_EQ(DecodedFrames(clips + "copy.avi"), source);
    EXPECT_LT(std::filesystem::file_size(clips + "ref.avi") * 10, std::filesystem::file_size(clips + "copy.avi"));

    const std::string project = clips + "p.tsm";
    ::PostMessageA(editor, WM_COMMAND, 0xE103 /* ID_FILE_SAVE */, 0);
    ASSERT_TRUE(AnswerFileDialog("Save As", project));
    Saved s;
    ASSERT_TRUE(WaitUntil([&] {
        return (s = ReadProject(project, {a, "C:\\Clips\\copy.avi", "C:\\Clips\\ref.avi"})).clips.size() == 3;
    }));
    EXPECT_EQ(s.bin, 2u);
    EXPECT_EQ(s.clips, (std::vector<std::string>{"a.avi 0-24", "copy.avi 0-24", "ref.avi 0-24"}));
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

// A target that is the file being read is refused with the stop message, the dialog comes back,
// and nothing is written: the clip's own file under another case, the timeline's clip file.
TEST_F(ClipOnTimeline, ACopyOntoItsOwnSourceIsRefusedAndWritesNothing)
{
    if (!OnDisplay())
        GTEST_SKIP() << "the file dialogs on the X display";
    HWND editor = NULL;
    ASSERT_NO_FATAL_FAILURE(StartOnClip("OpenDir3=C:\\Clips\nOpenDir5=C:\\Clips\n", &editor));
    const auto bytes = std::filesystem::file_size(file);
    const auto written = std::filesystem::last_write_time(file);
    // The clip's own file under another case, and the timeline's clip file.
    const struct {
        UINT id;
        const char* title;
        const char* name;
    } cases[] = {{ID_TL_CREATE_AVI, "クリップをＡＶＩファイルに保存", "A.AVI"},
                 {ID_FILE_AVI_FROM_TIMELINE, "タイムラインをＡＶＩファイルに保存", "a.avi"}};
    for (const auto& c : cases) {
        ::PostMessageA(editor, WM_COMMAND, c.id, 0);
        // The name typed and confirmed once; the dialog's replace question answered yes.
        const std::string dialog = WaitXWindow(std::string("^") + c.title + "$");
        ASSERT_FALSE(dialog.empty()) << c.name;
        Shell("xdotool mousemove 0 0");
        XKeys(dialog, "ctrl+a");
        Shell(std::string("xdotool type --delay 20 '") + c.name + "'");
        // A completion list the typing opened is closed with a click on the dialog's margin
        // (Escape would reach the dialog itself once the list closed by itself).
        for (int round = 0; round < 10; ++round) {
            for (int k = 0; k < 10 && !CompletionListShown(); ++k)
                ::Sleep(50);
            if (!CompletionListShown())
                break;
            Shell("xdotool mousemove --window " + dialog + " 3 3 click 1");
            for (int k = 0; k < 40 && CompletionListShown(); ++k)
                ::Sleep(50);
        }
        XKeys(dialog, "Return");
        std::string replace;
        ASSERT_TRUE(WaitUntil([&] {
            for (const std::string& w : XWindows(std::string("^") + c.title + "$"))
                if (w != dialog)
                    replace = w;
            return !replace.empty();
        })) << c.name;
        XKeys(replace, "alt+y");
        // The editor refuses the name with its stop message (on the display the box's text is
        // not logged; the copy's own dialog never opens, and the file dialog comes back).
        const std::string stop = WaitXWindow("^Zun Edit$");
        ASSERT_FALSE(stop.empty()) << c.name;
        XKeys(stop, "Return");
        // The dialog comes back for another name: cancelled.
        std::string again;
        ASSERT_TRUE(WaitUntil([&] {
            for (const std::string& w : XWindows(std::string("^") + c.title + "$"))
                if (w != dialog && w != replace)
                    again = w;
            return !again.empty();
        })) << c.name;
        XKeys(again, "Escape");
        ASSERT_TRUE(WaitUntil([&] { return XWindows(std::string("^") + c.title + "$").empty(); }));
    }
    EXPECT_EQ(std::filesystem::file_size(file), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    CloseUnsaved(editor);
}

}  // namespace
