// Commands on one clip of the timeline as a user gives them: separate at the cursor, delete and
// cut, the Trimming dialog, points sent back by a partner program, and the scene and recording
// break searches. The timeline is read back from the project the editor saves.
#include "program_fixture.h"
#include "project_file.h"

#include <windows.h>

#include "resource.h"



#include <algorithm>
#include <functional>

namespace {

using namespace editortest;

// The document's Save command.
constexpr UINT kFileSave = 0xE103;

class ClipCommands : public EditorProgram {
protected:
    // The machine, a one-second clip and a project of it that the editor opens.
    void Open(Project p, const std::function<void(Project&, const std::string&)>& build)
    {
        PalMachine(root, "");
        clip = MakeClip(root, "cut.avi");
        ASSERT_FALSE(clip.empty());
        build(p, clip);
        file = root.driveC() + "/Clips/cut.tsm";
        WriteProject(file, p);
        projectTitle = "cut.tsm";
        ASSERT_TRUE(Start("C:\\Clips\\cut.tsm"));
        editor = WaitForEditor();
        ASSERT_NE(editor, HWND(NULL)) << BoxLog();
        // The editor reads the project after its first paint; the window is named after it
        // once it is read. A save before that would empty the file it is about to read.
        ASSERT_TRUE(WaitUntil([] { return ::FindWindowA(NULL, "cut.tsm - Zun Edit") != NULL; })) << BoxLog();
    }
    // Posts the commands, then saves and reads the project back once the file is whole.
    Project After(std::initializer_list<UINT> commands)
    {
        for (UINT c : commands)
            EXPECT_TRUE(::PostMessageA(editor, WM_COMMAND, c, 0));
        return Saved();
    }
    Project Saved()
    {
        std::ofstream(file, std::ios::trunc).close();
        EXPECT_TRUE(::PostMessageA(editor, WM_COMMAND, kFileSave, 0));
        Project p;
        bool ok = false;
        EXPECT_TRUE(WaitUntil([&] {
            p = ReadProject(ReadBytes(file), &ok);
            return ok && p.whole;
        })) << BoxLog();
        return p;
    }
    std::string clip, file;
    HWND editor = NULL;
};

size_t Count(const std::string& text, const std::string& word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

struct Span {
    uint32_t in, out;
    uint16_t start, end;
    std::vector<std::pair<uint32_t, uint16_t>> levels;
};

void ExpectClips(const std::vector<Project::Clip>& clips, const std::vector<Span>& expected)
{
    ASSERT_EQ(clips.size(), expected.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i].in, expected[i].in);
        EXPECT_EQ(clips[i].out, expected[i].out);
        EXPECT_EQ(clips[i].startLevel, expected[i].start);
        EXPECT_EQ(clips[i].endLevel, expected[i].end);
        EXPECT_EQ(clips[i].levels, expected[i].levels);
    }
}

// Two clips of the same file, the first with an envelope 80 -> 50 (frame 4) -> 150 (frame 16)
// -> 120; the cursor at frame 10, where the envelope stands at 100.
TEST_F(ClipCommands, SeparateCutsAtTheCursorKeepsTheEnvelopeAndIsOneUndoStep)
{
    Project p;
    p.frame = 10;
    Open(p, [](Project& p, const std::string& clip) {
        Project::Clip a;
        a.path = clip, a.in = 0, a.out = 24, a.startLevel = 80, a.endLevel = 120, a.levels = {{4, 50}, {16, 150}};
        Project::Clip b;
        b.path = clip, b.in = 0, b.out = 24, b.startLevel = 100, b.endLevel = 100;
        p.clips = {a, b};
    });
    if (HasFatalFailure())
        return;
    const std::vector<Span> before = {{0, 24, 80, 120, {{4, 50}, {16, 150}}}, {0, 24, 100, 100, {}}};
    // The cut takes the levels on either side of it (91 at frame 9, 100 at 10); the point
    // before it stays on the first part, the one after on the second. A second Separate at the
    // second part's first frame does nothing.
    const std::vector<Span> once = {
        {0, 9, 80, 91, {{4, 50}}}, {10, 24, 100, 120, {{16, 150}}}, {0, 24, 100, 100, {}}};
    Project s = After({ID_EDIT_SEPARATE, ID_EDIT_SEPARATE});
    ExpectClips(s.clips, once);
    EXPECT_EQ(s.frame, 10u);
    for (const Project::Clip& c : s.clips)
        EXPECT_EQ(c.path, clip);

    // On a clip's second frame: a one-frame clip and the rest.
    s = After({ID_TL_NEXT_CLIP, ID_TL_NEXT_FRAME, ID_EDIT_SEPARATE});
    std::vector<Span> twice = once;
    twice.back() = {1, 24, 100, 100, {}};
    twice.insert(twice.begin() + 2, Span{0, 0, 100, 100, {}});
    ExpectClips(s.clips, twice);
    EXPECT_EQ(s.frame, 26u);

    // Each separate is one undo step; the first undone gives the envelope back as it was.
    ExpectClips(After({ID_EDIT_UNDO}).clips, once);
    ExpectClips(After({ID_EDIT_UNDO}).clips, before);
}

// Delete takes the Insert AV clip at the cursor first, then the Main AV clip there; Cut copies
// the clip before it goes; the last Main AV clip leaves an empty timeline. All of it undoes.
TEST_F(ClipCommands, DeleteAndCutTakeTheClipAtTheCursorTheInsertClipFirst)
{
    Project p;
    p.frame = 3;
    Open(p, [](Project& p, const std::string& clip) {
        Project::Clip a;
        a.path = clip, a.in = 0, a.out = 9, a.startLevel = a.endLevel = 100;
        Project::Clip b = a;
        b.in = 5, b.out = 24;
        Project::Clip ins = a;
        ins.in = 0, ins.out = 4, ins.position = 2;
        p.clips = {a, b};
        p.insClips = {ins};
    });
    if (HasFatalFailure())
        return;
    Project s = After({ID_EDIT_DELETE_CLIP});
    EXPECT_EQ(s.insCount, 0u);
    ExpectClips(s.clips, {{0, 9, 100, 100, {}}, {5, 24, 100, 100, {}}});

    // The clip after the deleted one comes to the cursor's place, at its start.
    s = After({ID_EDIT_DELETE_CLIP});
    ExpectClips(s.clips, {{5, 24, 100, 100, {}}});
    EXPECT_EQ(s.frame, 0u);

    s = After({ID_EDIT_CUT_CLIP});
    EXPECT_EQ(s.mainCount, 0u);
    EXPECT_EQ(PeerSays("clipboard"), "in=5 out=24 path=" + clip + "\n");

    s = After({ID_EDIT_UNDO, ID_EDIT_UNDO, ID_EDIT_UNDO});
    ExpectClips(s.clips, {{0, 9, 100, 100, {}}, {5, 24, 100, 100, {}}});
    ASSERT_EQ(s.insClips.size(), 1u);
    EXPECT_EQ(s.insClips[0].position, 2u);
    EXPECT_EQ(s.insClips[0].out, 4u);
}

// The Trimming dialog as a user fills it: an Insert AV clip moved by its begin field, then a
// Main AV clip given new in and out points; Enter walks the fields and closes the dialog.
TEST_F(ClipCommands, TheTrimmingDialogSetsTheClipsPointsAndTheInsertClipsBegin)
{
    if (!OnDisplay())
        GTEST_SKIP() << "a user at the Trimming dialog on the X display";
    Project p;
    p.frame = 32;
    Open(p, [](Project& p, const std::string& clip) {
        Project::Clip a;
        a.path = clip, a.in = 0, a.out = 24, a.startLevel = a.endLevel = 100;
        Project::Clip ins = a;
        ins.in = 2, ins.out = 11, ins.position = 30;
        p.clips = {a, a};
        p.insClips = {ins};
    });
    if (HasFatalFailure())
        return;
    const std::string main = WaitXWindow("cut.tsm - Zun Edit");
    ASSERT_FALSE(main.empty());
    auto type = [](const std::string& dialog, const std::string& text) {
        XKeys(dialog, "ctrl+a");
        Shell("xdotool type --delay 20 '" + text + "'");
        XKeys(dialog, "Return");
    };
    // In, out and duration kept; the begin typed; Enter on the OK button closes.
    XKeys(main, "ctrl+t");
    std::string dialog = WaitXWindow("Trimming");
    ASSERT_FALSE(dialog.empty());
    XKeys(dialog, "Return Return Return");
    type(dialog, "40");
    XKeys(dialog, "Return");
    ASSERT_EQ(WaitXWindow("Trimming", false), "gone");
    Project s = Saved();
    ASSERT_EQ(s.insClips.size(), 1u);
    EXPECT_EQ(s.insClips[0].in, 2u);
    EXPECT_EQ(s.insClips[0].out, 11u);
    EXPECT_EQ(s.insClips[0].position, 40u);
    EXPECT_EQ(s.frame, 40u) << "the cursor goes to the clip's new start";

    // The first Main AV clip: in 3, out 20.
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_TL_TOP_FRAME, 0));
    XKeys(main, "ctrl+t");
    dialog = WaitXWindow("Trimming");
    ASSERT_FALSE(dialog.empty());
    type(dialog, "3");
    type(dialog, "20");
    XKeys(dialog, "Return Return");
    ASSERT_EQ(WaitXWindow("Trimming", false), "gone");
    s = Saved();
    ExpectClips(s.clips, {{3, 20, 100, 100, {}}, {0, 24, 100, 100, {}}});
    EXPECT_EQ(s.frame, 0u);
    ASSERT_EQ(s.insClips.size(), 1u);
    EXPECT_EQ(s.insClips[0].position, 40u);

    // Cancelled, the dialog changes nothing.
    XKeys(main, "ctrl+t");
    dialog = WaitXWindow("Trimming");
    ASSERT_FALSE(dialog.empty());
    type(dialog, "7");
    XKeys(dialog, "Escape");
    ASSERT_EQ(WaitXWindow("Trimming", false), "gone");
    ExpectClips(Saved().clips, {{3, 20, 100, 100, {}}, {0, 24, 100, 100, {}}});
}

// Points a partner program sends back reach the clip its entry names, each as one undo step,
// and the entry's done flag goes; an Insert AV clip stops before the next one. An entry whose
// key names a clip of another file changes nothing.
TEST_F(ClipCommands, PointsSentBackByAPartnerGoToTheClipTheEntryStillNames)
{
    const std::string other = MakeClip(root, "other.avi");
    ASSERT_FALSE(other.empty());
    Project p;
    Open(p, [&](Project& p, const std::string& clip) {
        Project::Clip a;
        a.path = clip, a.in = 0, a.out = 24, a.startLevel = a.endLevel = 100;
        Project::Clip b = a;
        b.path = other;
        Project::Clip ins = a;
        ins.in = 0, ins.out = 4, ins.position = 2;
        Project::Clip ins2 = ins;
        ins2.position = 10;
        p.clips = {a, b};
        p.insClips = {ins, ins2};
    });
    if (HasFatalFailure())
        return;
    auto sendBack = [&](const std::string& args) {
        const size_t before = Count(PeerSays("requests"), "done=0");
        PeerSays("return " + args);
        // The editor clears done once it looked at the entry.
        EXPECT_TRUE(WaitUntil([&] { return Count(PeerSays("requests"), "done=0") == before + 1; }))
            << PeerSays("requests");
        EXPECT_EQ(Count(PeerSays("requests"), "done=1"), 0u);
    };
    sendBack("1 0 5 20 '" + clip + "'");
    Project s = Saved();
    ExpectClips(s.clips, {{5, 20, 100, 100, {}}, {0, 24, 100, 100, {}}});
    EXPECT_EQ(s.frame, 0u) << "the cursor at the clip's start";

    sendBack("3 0 0 20 '" + clip + "'");
    s = Saved();
    ASSERT_EQ(s.insClips.size(), 2u);
    EXPECT_EQ(s.insClips[0].in, 0u);
    EXPECT_EQ(s.insClips[0].out, 7u) << "ends the frame before the next Insert AV clip";
    EXPECT_EQ(s.insClips[0].position, 2u);

    // Key 1 is the clip of the other file: no change and no undo step.
    sendBack("1 1 3 9 '" + clip + "'");
    s = Saved();
    ExpectClips(s.clips, {{5, 20, 100, 100, {}}, {0, 24, 100, 100, {}}});
    s = After({ID_EDIT_UNDO});
    EXPECT_EQ(s.insClips.at(0).out, 4u);
    ExpectClips(s.clips, {{5, 20, 100, 100, {}}, {0, 24, 100, 100, {}}});
    ExpectClips(After({ID_EDIT_UNDO}).clips, {{0, 24, 100, 100, {}}, {0, 24, 100, 100, {}}});
}

// A one-second PAL clip recorded as a camcorder does: the DV stream with its timecode and its
// recording date and time, in an AVI file.
std::string MakeRecording(win32test::ScopedMachineRoot& root, const std::string& name, const std::string& picture,
                          const std::string& timecode, const std::string& recorded)
{
    const std::string dv = root.path() + "/" + name + ".dv";
    const std::string make = "ffmpeg -loglevel error -y -f lavfi -i " + picture +
                             " -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 1 -c:v dvvideo -pix_fmt yuv420p "
                             "-c:a pcm_s16le -ac 2 -timecode " + timecode + " -metadata creation_time=" + recorded +
                             " -f dv '" + dv + "' && ffmpeg -loglevel error -y -i '" + dv + "' -c copy '" +
                             root.driveC() + "/Clips/" + name + "'";
    if (std::system(make.c_str()) != 0)
        return "";
    return "C:\\Clips\\" + name;
}

// A moving test picture recorded on the 17th, then still colour bars recorded on the 18th with
// another timecode, then the bars' last 15 frames again: a scene change and a recording break
// at frame 25, a timecode jump alone at frame 50.
TEST_F(ClipCommands, ScenesAndRecordingBreaksAreFoundBothWaysAndStopLeavesTheCursor)
{
    ::mkdir((root.driveC() + "/Clips").c_str(), 0755);
    const std::string moving =
        MakeRecording(root, "moving.avi", "testsrc=size=720x576:rate=25", "10:00:00:00", "2026-05-17T13:45:00Z");
    const std::string bars =
        MakeRecording(root, "bars.avi", "smptebars=size=720x576:rate=25", "11:00:00:00", "2026-05-18T09:00:00Z");
    ASSERT_FALSE(moving.empty());
    ASSERT_FALSE(bars.empty());
    Project p;
    p.frame = 5;
    Open(p, [&](Project& p, const std::string&) {
        Project::Clip a;
        a.path = moving, a.in = 0, a.out = 24, a.startLevel = a.endLevel = 100;
        Project::Clip b = a;
        b.path = bars;
        Project::Clip c = b;
        c.in = 10;
        p.clips = {a, b, c};
    });
    if (HasFatalFailure())
        return;
    const struct {
        const char* what;
        std::vector<UINT> commands;
        uint32_t frame;
    } steps[] = {
        {"the next scene", {ID_SEARCH_SCENE_NEXT}, 25},
        {"no scene change after it: the cursor stays", {ID_SEARCH_SCENE_NEXT}, 25},
        {"the previous scene from the end", {ID_TL_END_FRAME, ID_SEARCH_SCENE_PREV}, 25},
        {"the next recording break: the timecode jump", {ID_SEARCH_INDEX_NEXT}, 50},
        {"the previous break: the first frame after it", {ID_SEARCH_INDEX_PREV}, 25},
        {"no break before it: the first frame", {ID_SEARCH_INDEX_PREV}, 0},
        {"nothing before the first frame", {ID_SEARCH_INDEX_PREV}, 0},
        {"Stop during a scene search", {ID_TL_NEXT_FRAME, ID_SEARCH_SCENE_NEXT, ID_TL_STOP}, 1},
        {"Stop during a break search", {ID_TL_END_FRAME, ID_SEARCH_INDEX_PREV, ID_TL_STOP}, 64},
        {"nothing after the last frame", {ID_SEARCH_INDEX_NEXT}, 64},
    };
    // A search takes the messages that come while it runs, the save too: each command is sent,
    // so that it has ended when the send returns. Stop is posted behind the search, which takes
    // it as its first message.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (UINT c : step.commands) {
            if (c == ID_TL_STOP)
                continue;
            const bool stopped = std::find(step.commands.begin(), step.commands.end(), ID_TL_STOP) != step.commands.end();
            if (stopped && (c == ID_SEARCH_SCENE_NEXT || c == ID_SEARCH_INDEX_PREV)) {
                ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, c, 0));
                ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_TL_STOP, 0));
                continue;
            }
            DWORD_PTR result = 0;
            ASSERT_NE(::SendMessageTimeoutA(editor, WM_COMMAND, c, 0, SMTO_NORMAL, 60000, &result), 0);
        }
        EXPECT_EQ(Saved().frame, step.frame);
    }
}

// The timeline panel of the editor's window: its child named "TimelinePnl" at any depth.
HWND TimelinePanel(HWND parent)
{
    for (HWND child = ::FindWindowExA(parent, NULL, NULL, NULL); child != NULL;
         child = ::FindWindowExA(parent, child, NULL, NULL)) {
        char name[64] = {};
        ::GetWindowTextA(child, name, sizeof name);
        if (std::string(name) == "TimelinePnl")
            return child;
        if (HWND inner = TimelinePanel(child))
            return inner;
    }
    return NULL;
}

bool SameClips(const std::vector<Project::Clip>& clips, const std::vector<Span>& expected)
{
    if (clips.size() != expected.size())
        return false;
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].in != expected[i].in || clips[i].out != expected[i].out ||
            clips[i].startLevel != expected[i].start || clips[i].endLevel != expected[i].end ||
            clips[i].levels != expected[i].levels)
            return false;
    return true;
}

// Level editing with the mouse on the X display, on the first of two Main AV clips whose
// envelope is 100 -> 190 (frame 8) -> 100. At one frame a column frame f spans 120 pixels from
// x = 65 + 120 f; a level l lies at y = B + 47 - l / 5 (B: the rows' top). The pointer's
// events and the posted saves travel apart, so each check saves until the project shows the
// state it waits for (or the wait ends and the difference is reported).
TEST_F(ClipCommands, LevelsFollowTheMouseOnTheLineItsPointsAndWithShiftTheWholeEnvelope)
{
    if (!OnDisplay())
        GTEST_SKIP() << "a user's mouse on the X display";
    Project p;
    Open(p, [](Project& p, const std::string& clip) {
        Project::Clip a;
        a.path = clip, a.in = 0, a.out = 24, a.startLevel = a.endLevel = 100, a.levels = {{8, 190}};
        Project::Clip b = a;
        b.levels.clear();
        p.clips = {a, b};
    });
    if (HasFatalFailure())
        return;
    const std::string main = WaitXWindow("cut.tsm - Zun Edit");
    ASSERT_FALSE(main.empty());
    Screen screen;
    TimelineOnScreen t;
    const std::string shot = root.path() + "/screen.xwd";
    ASSERT_TRUE(WaitUntil([&] {
        t = screen.take(shot) ? FindTimeline(screen) : TimelineOnScreen();
        return t.stripBottom >= 0;
    }));
    const int B = t.top + t.stripBottom;
    auto X = [&](int frame, int dx = 0) { return t.left + 65 + 120 * frame + dx; };
    auto Y = [&](int level) { return B + 47 - level / 5; };
    // The X server keeps the order of one xdotool's events; a synchronous move to where the
    // pointer already is would wait for a motion that never comes.
    auto at = [](int x, int y) { return " mousemove " + std::to_string(x) + " " + std::to_string(y); };
    auto press = [&](int x, int y, const std::string& keys = "") {
        Shell("xdotool" + (keys.empty() ? "" : " keydown " + keys) + at(x, y) + " mousedown 1");
    };
    auto move = [&](int x, int y) { Shell("xdotool" + at(x, y)); };
    auto release = [&](int x, int y, const std::string& keys = "") {
        Shell("xdotool" + at(x, y) + " mouseup 1" + (keys.empty() ? "" : " keyup " + keys));
    };
    auto savedAs = [&](const std::vector<Span>& expected) {
        Project s;
        WaitUntil([&] {
            s = Saved();
            return SameClips(s.clips, expected);
        });
        ExpectClips(s.clips, expected);
    };
    const Span b = {0, 24, 100, 100, {}};

    // The envelope on the screen: the handles at the start and on the point, and the line
    // between them, in black.
    auto black = [&](int x, int y) { return DarkPixels(screen, x - 1, y - 1, x + 2, y + 2) > 0; };
    EXPECT_TRUE(WaitUntil([&] {
        return screen.take(shot) && black(X(0), Y(100)) && black(X(4), Y(145)) && black(X(6), Y(167)) &&
               !black(X(4), Y(120));
    })) << "the envelope 100 -> 190 at frame 8 is not drawn";

    // On the line at frame 3 (133 % there): a point at the press, dragged to 150 %; its handle
    // is drawn where it went.
    press(X(3, 60), Y(133));
    move(X(3, 60), Y(150));
    release(X(3, 60), Y(150));
    savedAs({{0, 24, 100, 100, {{3, 150}, {8, 190}}}, b});
    EXPECT_TRUE(WaitUntil([&] { return screen.take(shot) && black(X(3), Y(150)) && black(X(3) + 2, Y(150) + 2); }));

    // The point itself, with Shift: its level is pinned to 100 % wherever the pointer goes.
    press(X(3), Y(150), "shift");
    move(X(3), Y(180));
    release(X(3), Y(180), "shift");
    savedAs({{0, 24, 100, 100, {{3, 100}, {8, 190}}}, b});

    // Shift on the line (frame 5, 136 %): the whole envelope follows the pointer's height, 5 %
    // a pixel, levels held at 200 %; back at the start height it is as it was.
    press(X(5, 60), Y(136), "shift");
    move(X(5, 60), Y(136) - 10);
    savedAs({{0, 24, 150, 150, {{3, 150}, {8, 200}}}, b});
    move(X(5, 60), Y(136));
    savedAs({{0, 24, 100, 100, {{3, 100}, {8, 190}}}, b});
    move(X(5, 60), Y(136) - 4);
    release(X(5, 60), Y(136) - 4, "shift");
    savedAs({{0, 24, 120, 120, {{3, 120}, {8, 200}}}, b});

    // Shift+Ctrl: every Main AV clip, the second one off the screen too.
    press(X(1, 60), Y(120), "shift+ctrl");
    move(X(1, 60), Y(120) + 5);
    release(X(1, 60), Y(120) + 5, "shift+ctrl");
    savedAs({{0, 24, 95, 95, {{3, 95}, {8, 175}}}, {0, 24, 75, 75, {}}});

    // A press in the band away from the line changes nothing (and takes no undo step). The
    // start handle, grabbed 2 pixels off: only its level changes, anywhere across. The undo
    // commands go once the project shows the handle's drag, so after all of the pointer's
    // events.
    press(X(6, 60), B + 8);
    release(X(6, 60), B + 8);
    press(X(0, 2), Y(95) + 2);
    move(X(2, 10), Y(200));
    release(X(2, 10), Y(200));
    savedAs({{0, 24, 200, 95, {{3, 95}, {8, 175}}}, {0, 24, 75, 75, {}}});

    // Each drag was one undo step.
    for (UINT c : {ID_EDIT_UNDO, ID_EDIT_UNDO})
        EXPECT_TRUE(::PostMessageA(editor, WM_COMMAND, c, 0));
    savedAs({{0, 24, 120, 120, {{3, 120}, {8, 200}}}, b});
}

// The level popup acts on what the pointer last stopped on: a point, a handle (back to 100 %),
// the line (nothing), a point of an Insert AV clip; then every level of the clip to 0 % and
// every point away. The pointer's moves and the commands are sent to the panel and the window
// one after another, so each command acts on the move before it. Only the commands that changed something are undo steps.
TEST_F(ClipCommands, TheLevelPopupActsOnTheLevelThePointerLastStoppedOn)
{
    Project p;
    Open(p, [](Project& p, const std::string& clip) {
        Project::Clip a;
        a.path = clip, a.in = 0, a.out = 24, a.startLevel = 60, a.endLevel = 100, a.levels = {{3, 150}, {8, 190}};
        Project::Clip b;
        b.path = clip, b.in = 0, b.out = 24, b.startLevel = b.endLevel = 100;
        p.clips = {a, b};
        Project::Clip i;
        i.path = clip, i.in = 0, i.out = 3, i.position = 1, i.startLevel = i.endLevel = 100, i.levels = {{2, 60}};
        p.insClips = {i};
    });
    if (HasFatalFailure())
        return;
    HWND panel = TimelinePanel(editor);
    ASSERT_NE(panel, HWND(NULL));
    // The rows' top B (134 on PAL), the Insert AV row 77 pixels lower.
    const int B = 134;
    auto X = [](int frame) { return 65 + 120 * frame; };
    auto hover = [&](int x, int y) {
        DWORD_PTR result = 0;
        ASSERT_NE(::SendMessageTimeoutA(panel, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), SMTO_NORMAL, 60000, &result), 0);
    };
    auto command = [&](UINT c) {
        DWORD_PTR result = 0;
        ASSERT_NE(::SendMessageTimeoutA(editor, WM_COMMAND, c, 0, SMTO_NORMAL, 60000, &result), 0);
    };
    auto mainAt = [&](int level) { return B + 47 - level / 5; };
    auto insAt = [&](int level) { return B + 77 + 44 - level / 5; };
    const Span b = {0, 24, 100, 100, {}};
    using Levels = std::vector<std::pair<uint32_t, uint16_t>>;

    hover(X(3), mainAt(150) + 2);
    command(ID_LEVEL_DELETE);
    hover(X(0) + 2, mainAt(60));
    command(ID_LEVEL_DELETE);
    Project s = Saved();
    ExpectClips(s.clips, {{0, 24, 100, 100, {{8, 190}}}, b});

    // On the line at frame 4 (145 %): nothing to delete. The Insert AV clip's point goes.
    hover(X(4), mainAt(145));
    command(ID_LEVEL_DELETE);
    hover(X(2) - 2, insAt(60) - 2);
    command(ID_LEVEL_DELETE);
    s = Saved();
    ExpectClips(s.clips, {{0, 24, 100, 100, {{8, 190}}}, b});
    ASSERT_EQ(s.insClips.size(), 1u);
    EXPECT_EQ(s.insClips[0].levels, Levels{});

    hover(X(4), mainAt(145));
    command(ID_LEVEL_ZERO_ALL);
    s = Saved();
    ExpectClips(s.clips, {{0, 24, 0, 0, {{8, 0}}}, b});
    command(ID_LEVEL_DELETE_ALL);
    s = Saved();
    ExpectClips(s.clips, {{0, 24, 100, 100, {}}, b});

    s = After({ID_EDIT_UNDO, ID_EDIT_UNDO, ID_EDIT_UNDO});
    ExpectClips(s.clips, {{0, 24, 100, 100, {{8, 190}}}, b});
    ASSERT_EQ(s.insClips.size(), 1u);
    EXPECT_EQ(s.insClips[0].levels, (Levels{{2, 60}}));
}

// Trims and moves given to the panel as the mouse gives them (press, moves with the button
// held, release), at two frames a column: frame f lies at x = 65 + 60 f. Main AV: a (in 5, out
// 14) on frames 0..9, then b (0..9) on 10..19; Insert AV: i (in 2, out 5) at 3, j (0..3) at 9.
class MouseEdits : public ClipCommands {
protected:
    void SetUp() override
    {
        ClipCommands::SetUp();
        Project p;
        p.scale = 2;
        Open(p, [](Project& p, const std::string& clip) {
            Project::Clip a;
            a.path = clip, a.in = 5, a.out = 14, a.startLevel = a.endLevel = 100;
            Project::Clip b = a;
            b.in = 0, b.out = 9;
            p.clips = {a, b};
            Project::Clip i = a;
            i.in = 2, i.out = 5, i.position = 3;
            Project::Clip j = a;
            j.in = 0, j.out = 3, j.position = 9;
            p.insClips = {i, j};
        });
        if (HasFatalFailure())
            return;
        panel = TimelinePanel(editor);
        ASSERT_NE(panel, HWND(NULL));
    }
    void Send(UINT message, int x, int y)
    {
        DWORD_PTR result = 0;
        ASSERT_NE(::SendMessageTimeoutA(panel, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y),
                                        SMTO_NORMAL, 60000, &result),
                  0);
    }
    // A press at x, the pointer through each of the other points, the release at the last.
    void Drag(int y, std::initializer_list<int> xs)
    {
        const int* x = xs.begin();
        Send(WM_LBUTTONDOWN, *x, y);
        for (; x != xs.end(); ++x)
            Send(WM_MOUSEMOVE, *x, y);
        Send(WM_LBUTTONUP, *(xs.end() - 1), y);
    }
    HWND panel = NULL;
};

struct Place {
    uint32_t in, out, position;
};

void ExpectInsert(const std::vector<Project::Clip>& clips, const std::vector<Place>& expected)
{
    ASSERT_EQ(clips.size(), expected.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i].in, expected[i].in);
        EXPECT_EQ(clips[i].out, expected[i].out);
        EXPECT_EQ(clips[i].position, expected[i].position);
    }
}

int FrameX(int f)
{
    return 65 + 60 * f;
}

// The rows' top B on PAL; the Main AV band from B + 6, Insert AV from B + 80.
constexpr int kMainY = 134 + 6 + 35, kInsertY = 134 + 80 + 35;

TEST_F(MouseEdits, EdgesTrimWithinFourPixelsAndTheFifthMovesTheClip)
{
    if (HasFatalFailure())
        return;
    const Span b = {0, 9, 100, 100, {}};
    // a's start edge, 4 pixels in: the clip opens to its media's first frame for the drag (the
    // view shifted by its in point so the edge stays under the pointer), and takes the frame
    // it is released on: two frames further, in point 7.
    Drag(kMainY, {FrameX(0) + 4, FrameX(2) + 10});
    ExpectClips(Saved().clips, {{7, 14, 100, 100, {}}, b});
    // a's end edge (a now on frames 0..7): 4 pixels left of frame 8, where b's start edge
    // begins, out to frame 10 (out point 17).
    Drag(kMainY, {FrameX(8) - 4, FrameX(10) + 30});
    Project s = Saved();
    ExpectClips(s.clips, {{7, 17, 100, 100, {}}, b});
    EXPECT_EQ(s.origin, 0u);
    // 5 pixels inside b's start (frame 11) is its body: dropped on a, b goes first.
    Drag(kMainY, {FrameX(11) + 5, FrameX(8), FrameX(3)});
    ExpectClips(Saved().clips, {b, {7, 17, 100, 100, {}}});
    // Each of the three was one undo step.
    s = After({ID_EDIT_UNDO});
    ExpectClips(s.clips, {{7, 17, 100, 100, {}}, b});
    s = After({ID_EDIT_UNDO, ID_EDIT_UNDO});
    ExpectClips(s.clips, {{5, 14, 100, 100, {}}, b});
}

// Undo while the button still holds an edge does nothing: the drag's snapshot stays the last
// one, and one undo after the release gives the clip back.
TEST_F(MouseEdits, UndoWaitsForTheDragsRelease)
{
    if (HasFatalFailure())
        return;
    DWORD_PTR result = 0;
    Send(WM_LBUTTONDOWN, FrameX(0) + 4, kMainY);
    ASSERT_NE(::SendMessageTimeoutA(editor, WM_COMMAND, ID_EDIT_UNDO, 0, SMTO_NORMAL, 60000, &result), 0);
    Send(WM_MOUSEMOVE, FrameX(2) + 10, kMainY);
    Send(WM_LBUTTONUP, FrameX(2) + 10, kMainY);
    const Span b = {0, 9, 100, 100, {}};
    ExpectClips(Saved().clips, {{7, 14, 100, 100, {}}, b});
    ExpectClips(After({ID_EDIT_UNDO}).clips, {{5, 14, 100, 100, {}}, b});
}

TEST_F(MouseEdits, InsertClipsTrimAndMoveWithoutRunningIntoTheNextOne)
{
    if (HasFatalFailure())
        return;
    // i's start edge: it keeps its place and starts one source frame later.
    Drag(kInsertY, {FrameX(3) + 2, FrameX(4) + 2});
    ExpectInsert(Saved().insClips, {{3, 5, 3}, {0, 3, 9}});
    // i's end edge pulled over j: it ends on the frame before j.
    Drag(kInsertY, {FrameX(6) - 2, FrameX(11) + 2});
    ExpectInsert(Saved().insClips, {{3, 8, 3}, {0, 3, 9}});
    // The body keeps the offset it was grabbed at: two frames on.
    Drag(kInsertY, {FrameX(4) + 20, FrameX(5) + 20, FrameX(6) + 20});
    Project s = Saved();
    ExpectInsert(s.insClips, {{3, 6, 5}, {0, 3, 9}});
    // Carried past j: it goes after j, behind its end.
    Drag(kInsertY, {FrameX(6) + 20, FrameX(9) + 20, FrameX(10) + 20});
    s = Saved();
    ExpectInsert(s.insClips, {{0, 3, 9}, {3, 6, 13}});
    // A press and release that move nothing, and a press where no clip lies, take no undo
    // step: one undo gives the clip back before j.
    Drag(kInsertY, {FrameX(14) + 20});
    Drag(kInsertY, {FrameX(1) + 20, FrameX(2) + 20});
    EXPECT_EQ(Saved().insClips.size(), 2u);
    s = After({ID_EDIT_UNDO});
    ExpectInsert(s.insClips, {{3, 6, 5}, {0, 3, 9}});
    s = After({ID_EDIT_UNDO, ID_EDIT_UNDO, ID_EDIT_UNDO});
    ExpectInsert(s.insClips, {{2, 5, 3}, {0, 3, 9}});
}

// On the X display with the real mouse and Shift (each from a fresh editor, so that no press
// follows another one closely). Held at the press, Shift grabs no edge: the clip moves by its
// body. Pressed once the edge is held, it puts the clip's start where the edge is released,
// with the source frame that was there.
class MouseEditsOnScreen : public MouseEdits {
protected:
    // The drag from i's start edge (frame 3) to frame 5, Shift pressed before the press or
    // between the first and the second move; then the Insert AV clips once saved as expected.
    void ShiftDrag(bool bBeforePress, const std::vector<Place>& expected)
    {
        ASSERT_FALSE(WaitXWindow("cut.tsm - Zun Edit").empty());
        Screen screen;
        TimelineOnScreen t;
        ASSERT_TRUE(WaitUntil([&] {
            t = screen.take(root.path() + "/screen.xwd") ? FindTimeline(screen) : TimelineOnScreen();
            return t.stripBottom >= 0;
        }));
        const std::string at = " " + std::to_string(t.top + kInsertY);
        auto x = [&](int f) { return std::to_string(t.left + FrameX(f) + 2); };
        Shell(std::string("xdotool") + (bBeforePress ? " keydown shift" : "") + " mousemove " + x(3) + at +
              " mousedown 1 mousemove " + x(4) + at + (bBeforePress ? "" : " keydown shift") + " mousemove " + x(5) +
              at + " mouseup 1 keyup shift");
        Project s;
        WaitUntil([&] {
            s = Saved();
            return s.insClips.size() == 2 && s.insClips[0].position == expected[0].position &&
                   s.insClips[0].in == expected[0].in;
        });
        ExpectInsert(s.insClips, expected);
    }
};

TEST_F(MouseEditsOnScreen, ShiftAtThePressMovesTheInsertClipByItsBody)
{
    if (HasFatalFailure())
        return;
    if (!OnDisplay())
        GTEST_SKIP() << "a user's mouse on the X display";
    ShiftDrag(true, {{2, 5, 5}, {0, 3, 9}});
}

TEST_F(MouseEditsOnScreen, ShiftDuringAnEdgeDragPutsTheInsertClipsStartWhereItIsReleased)
{
    if (HasFatalFailure())
        return;
    if (!OnDisplay())
        GTEST_SKIP() << "a user's mouse on the X display";
    ShiftDrag(false, {{4, 5, 5}, {0, 3, 9}});
}

}  // namespace
