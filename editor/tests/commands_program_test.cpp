// The editor's commands as another program and a user reach them: settings sent as WM_COMMAND
// land in the profile and on the board, the deck keys move the simulated deck, and a clip copied
// in one editor pastes in the next.
#include "program_fixture.h"

#include "resource.h"
#include "still_pixels.h"

#include <win32test/programs.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

using namespace editortest;

struct Audio {
    unsigned mix = 0, rate = 0, bits = 0, adj7 = 0, adj8 = 0;
    bool ok = false;
};

Audio BoardAudio()
{
    Audio a;
    a.ok = std::sscanf(PeerSays("audio").c_str(), "mix=%u rate=%u bits=%u adj7=%u adj8=%u", &a.mix, &a.rate,
                       &a.bits, &a.adj7, &a.adj8) == 5;
    return a;
}

TEST_F(EditorProgram, SettingsCommandsWriteTheProfileAndSetTheBoard)
{
    PalMachine(root, "");
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();

    // Each command, the profile value it leaves, and what the board shows afterwards.
    const struct {
        UINT id;
        const char* key;
        const char* value;
        int mix, rate, bits;  // -1: not looked at
    } rows[] = {
        {ID_MIX_7, "AudioMix", "7", 7, -1, -1},
        {ID_MIX_2, "AudioMix", "2", 2, -1, -1},
        {ID_CAPRATE_32K, "SamplingBits", "12", -1, 32000, 12},
        {ID_CAPRATE_44K, "SamplingRate", "44100", -1, 44100, 16},
        {ID_CAPRATE_48K, "SamplingRate", "48000", -1, 48000, 16},
        {ID_PLAYRATE_32K12, "PlaySampleRate", "32012", -1, -1, -1},
        {ID_PLAYRATE_32K16, "PlaySampleRate", "32016", -1, -1, -1},
        {ID_SET_RELEASE_OVERLAY, "ReleaseOverlay", "0", -1, -1, -1},
        {ID_PREVIEW_SQUARE, "SquarePixel", "1", -1, -1, -1},
        {ID_SET_REPEAT, "Repeat", "1", -1, -1, -1},
        {ID_SET_TRANSIT34, "TransitChnnel34", "1", -1, -1, -1},
        {ID_SET_SYNC_CAMCODER, "SyncCamcoder", "1", -1, -1, -1},
        {ID_SET_SEPARATE_CAPTURE, "SeparateCapture", "1", -1, -1, -1},
        {ID_SET_16BY9, "16by9EditMode", "1", -1, -1, -1},
        {ID_SET_RIPPLE, "RippleEdit", "1", -1, -1, -1},
        {ID_VIEW_FIXED_MAINAV, "FixedMainAV", "1", -1, -1, -1},
        {ID_VIEW_SMALL_TIMELINE, "TimelineSmallDsp", "1", -1, -1, -1},
        {ID_VIEW_FILMSTRIP, "ShowFilmStrip", "0", -1, -1, -1},
        {ID_SPLIT_STORE, "PrivateSplitPointY", "291", -1, -1, -1},
        // A second time: each toggle goes back.
        {ID_SET_REPEAT, "Repeat", "0", -1, -1, -1},
        {ID_VIEW_FILMSTRIP, "ShowFilmStrip", "1", -1, -1, -1},
        {ID_SET_16BY9, "16by9EditMode", "0", -1, -1, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, r.id, 0));
        EXPECT_TRUE(WaitProfile(r.key, r.value)) << r.key << "=" << ProfileValue(r.key);
        if (r.mix < 0 && r.rate < 0)
            continue;
        // The profile is written before the board is set: the board's values are waited for.
        Audio a;
        WaitUntil([&] {
            a = BoardAudio();
            return a.ok && (r.mix < 0 || int(a.mix) == r.mix) &&
                   (r.rate < 0 || (int(a.rate) == r.rate && int(a.bits) == r.bits));
        });
        ASSERT_TRUE(a.ok);
        if (r.mix >= 0) {
            EXPECT_EQ(int(a.mix), r.mix);
        }
        if (r.rate >= 0) {
            EXPECT_EQ(int(a.rate), r.rate);
            EXPECT_EQ(int(a.bits), r.bits);
        }
    }
    EXPECT_EQ(ProfileValue("SamplingRate"), "48000");
    EXPECT_EQ(ProfileValue("SamplingBits"), "16");
    // The switches without a key leave the profile alone.
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_SET_NO_AUDIO_TRACK, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_SET_TRACK34, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_SET_REPEAT, 0));
    EXPECT_TRUE(WaitProfile("Repeat", "1"));
    std::ifstream in(root.driveC() + "/Windows/zunedit.ini");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Track34"), std::string::npos);
    EXPECT_EQ(text.find("AudioTrack"), std::string::npos);

    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

TEST_F(EditorProgram, WithoutAdjustmentEightTheCaptureRateStaysOffFortyFourPointOne)
{
    PalMachine(root, "SamplingRate=44100\nSamplingBits=16\n");
    ASSERT_EQ(PeerSays("set-adjustment 8 0"), "");
    ASSERT_EQ(BoardAudio().adj8, 0u);
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    // The 44.1 kHz command is refused; 32 kHz goes through, and the stored 44100 is gone.
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_CAPRATE_44K, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_CAPRATE_32K, 0));
    EXPECT_TRUE(WaitProfile("SamplingRate", "32000"));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_CAPRATE_44K, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_SET_REPEAT, 0));
    EXPECT_TRUE(WaitProfile("Repeat", "1"));
    EXPECT_EQ(ProfileValue("SamplingRate"), "32000") << "44.1 kHz without adjustment 8";
    Audio a = BoardAudio();
    EXPECT_EQ(a.rate, 32000u);
    EXPECT_EQ(a.bits, 12u);
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

// The pause field keys set adjustment 7 only with clips on the timeline.
TEST_F(EditorProgram, PauseFieldKeysSetTheStillFrameModeOnlyWithClips)
{
    PalMachine(root, "");
    const std::string clip = MakeClip(root, "still.avi");
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    const unsigned before = BoardAudio().adj7;
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, before == 2 ? ID_PAUSE_FIELD_FIRST : ID_PAUSE_FIELD_SECOND, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_SET_REPEAT, 0));
    ASSERT_TRUE(WaitProfile("Repeat", "1"));
    EXPECT_EQ(BoardAudio().adj7, before) << "an empty timeline";
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();

    ASSERT_TRUE(Start(clip));
    editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    // The editor puts the clip of its command line on the timeline after its first paint: a key
    // before that finds the timeline empty. Each key sets its mode, so it is given again until
    // the board has it.
    for (UINT id : {ID_PAUSE_FIELD_FIRST, ID_PAUSE_FIELD_SECOND, ID_PAUSE_FIELD_BOTH}) {
        const unsigned expected = id - ID_PAUSE_FIELD_BOTH;
        EXPECT_TRUE(WaitUntil([&] {
            ::PostMessageA(editor, WM_COMMAND, id, 0);
            return BoardAudio().adj7 == expected;
        })) << id;
    }
    // The clip made the project one to save: the program is ended without its question.
}

struct Deck {
    int state = -1;
    unsigned timecode = 0;
};

Deck ReadDeck()
{
    Deck d;
    std::sscanf(PeerSays("deck").c_str(), "deck=%d timecode=%u", &d.state, &d.timecode);
    return d;
}

int Frames(unsigned tc)
{
    return ((((tc >> 24) & 0xFF) * 60 + ((tc >> 16) & 0xFF)) * 60 + ((tc >> 8) & 0xFF)) * 25 + (tc & 0xFF);
}

// A deck at rest: paused either way, or still on the frame a step took it to.
bool AtRest(int state)
{
    return state == 10 || state == 11 || state == 14 || state == 18;
}

// Waits (at most a minute) until the deck stands still at some frame and stays there a while.
Deck WaitDeckStill()
{
    Deck last = ReadDeck();
    int same = 0;
    WaitUntil([&] {
        Deck d = ReadDeck();
        same = (d.state == last.state && d.timecode == last.timecode && AtRest(d.state)) ? same + 1 : 0;
        last = d;
        return same >= 5;
    });
    return last;
}

// The deck keys against the simulated deck on DV1: the first press pauses the playing deck,
// later presses step it one frame either way; in jog mode a press from the pause is a slow scan
// that the halt key pauses again.
TEST_F(EditorProgram, DeckKeysStepTheDeckOneFrameEitherWay)
{
    PalMachine(root, "InputChannel=16\n");
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    ASSERT_EQ(ReadDeck().state, 7) << "the deck plays when plugged in";
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_DECK_FORWARD, 0));
    Deck paused = WaitDeckStill();
    ASSERT_TRUE(AtRest(paused.state)) << paused.state;
    const int at = Frames(paused.timecode);
    const struct {
        UINT id;
        int moved;
    } steps[] = {{ID_DECK_FORWARD, 1}, {ID_DECK_FORWARD, 1}, {ID_DECK_BACKWARD, -1}};
    int expected = at;
    for (const auto& s : steps) {
        ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, s.id, 0));
        expected += s.moved;
        Deck d;
        WaitUntil([&] {
            d = ReadDeck();
            return Frames(d.timecode) == expected;
        });
        EXPECT_EQ(Frames(d.timecode), expected) << s.id;
        d = WaitDeckStill();
        EXPECT_EQ(Frames(d.timecode), expected) << "one frame, no more";
    }
    // Jog mode: a forward press from the pause scans slowly forward; the halt key pauses.
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_TL_SHUTTLE, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_DECK_FORWARD, 0));
    Deck moving;
    WaitUntil([&] {
        moving = ReadDeck();
        return Frames(moving.timecode) > expected + 2;
    });
    EXPECT_GT(Frames(moving.timecode), expected + 2) << "scanning forward";
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_DECK_HALT, 0));
    Deck halted = WaitDeckStill();
    EXPECT_TRUE(AtRest(halted.state)) << halted.state;
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

}  // namespace

namespace {

// A user with a clip on the timeline copies it with Ctrl+C: the copy is in the shared block; a
// second editor started afterwards pastes it with Ctrl+V, and its project names the clip with
// its in and out.
TEST_F(EditorProgram, ACopiedClipPastesInTheNextEditorWithItsInAndOut)
{
    if (!OnDisplay())
        GTEST_SKIP() << "a user's keys on the X display";
    PalMachine(root, "");
    // The clipboard lives in the board's shared block, which the board keeps while the machine
    // runs: its daemon stays between the two editors however long the next one takes to start.
    std::ofstream(root.path() + "/board.ini", std::ios::app) << "[Daemon]\nLinger=60\n";
    const std::string clip = MakeClip(root, "a.avi");
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(Start(clip));
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    const std::string main = WaitXWindow("Untitled - Zun Edit");
    ASSERT_FALSE(main.empty());
    XKeys(main, "ctrl+c");
    std::string copied;
    for (int i = 0; i < 1200 && copied.find(clip) == std::string::npos; ++i) {
        copied = PeerSays("clipboard");
        ::Sleep(50);
    }
    EXPECT_EQ(copied, "in=0 out=24 path=" + clip + "\n");
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    const std::string ask = WaitXWindow("^Zun Edit$");
    ASSERT_FALSE(ask.empty());
    XKeys(ask, "alt+n");
    EXPECT_EQ(WaitExit(), 0u);

    // The next editor: an empty timeline, Ctrl+V, then the project saved.
    ASSERT_TRUE(Start());
    editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    const std::string second = WaitXWindow("Untitled - Zun Edit");
    ASSERT_FALSE(second.empty());
    XKeys(second, "ctrl+v");
    const std::string project = root.driveC() + "/Clips/pasted.tsm";
    XKeys(second, "ctrl+s");
    ASSERT_TRUE(AnswerFileDialog("Save As", project));
    std::string bytes;
    const std::string name = clip;
    for (int i = 0; i < 1200; ++i) {
        std::ifstream in(project, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        size_t at = bytes.find(name);
        if (at != std::string::npos && bytes.size() >= at + name.size() + 8)
            break;
        ::Sleep(50);
    }
    const size_t at = bytes.find(name);
    ASSERT_NE(at, std::string::npos) << "the pasted clip is not in the project";
    uint32_t in = 0, out = 0;
    std::memcpy(&in, bytes.data() + at + name.size(), 4);
    std::memcpy(&out, bytes.data() + at + name.size() + 4, 4);
    EXPECT_EQ(in, 0u);
    EXPECT_EQ(out, 24u);
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

}  // namespace

namespace {

// The still image dialog of a running editor, once it is open.
HWND WaitStillDialog()
{
    HWND dialog = NULL;
    WaitUntil([&] { return (dialog = ::FindWindowA(NULL, "Save as still image")) != NULL; });
    return dialog;
}

std::string Stills(const win32test::ScopedMachineRoot& root)
{
    return root.driveC() + "/Stills/";
}

void ClickIn(HWND dialog, int id)
{
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// A user saves stills of the timeline's last frame with Alt+W's command: one in Frame mode,
// which is FFmpeg's decode of that frame, and one with the first field and Motion only, which
// takes that same frame twice (no motion, so the picture stays).
TEST_F(EditorProgram, StillsOfTheTimelinesLastFrameAreThatFrame)
{
    PalMachine(root, "StillCapOpenDir=C:\\Stills\nStillCapFileType=1\nStillCapMode=2\n");
    ::mkdir((root.driveC() + "/Stills").c_str(), 0755);
    ::mkdir((root.driveC() + "/Clips").c_str(), 0755);
    ASSERT_EQ(stilltest::MakeMovingBoxClip(root.driveC() + "/Clips/box.avi", true, 25), 0);
    ASSERT_TRUE(Start("C:\\Clips\\box.avi"));
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    // The clip reaches the timeline after the first paint, and a pause field key does nothing
    // before: each key is given again until the board has its mode, and the mode changes twice,
    // so the second change is the editor's with the clip whatever the board's mode was.
    for (UINT id : {ID_PAUSE_FIELD_FIRST, ID_PAUSE_FIELD_BOTH}) {
        const unsigned mode = id - ID_PAUSE_FIELD_BOTH;
        ASSERT_TRUE(WaitUntil([&] {
            ::PostMessageA(editor, WM_COMMAND, id, 0);
            return BoardAudio().adj7 == mode;
        })) << id;
    }
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_TL_END_FRAME, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_EDIT_SAVE_STILL, 0));
    HWND dialog = WaitStillDialog();
    ASSERT_NE(dialog, HWND(NULL)) << BoxLog();
    ClickIn(dialog, IDOK);
    const std::vector<unsigned char> frameMode = stilltest::StillPixels(Stills(root) + "Clip0001.bmp", 720, 576);
    ClickIn(dialog, 1012);  // Odd Field: the view's pause-field command sets adjustment 7
    ASSERT_TRUE(WaitUntil([] { return BoardAudio().adj7 == 1; }));
    ClickIn(dialog, IDOK);
    const std::vector<unsigned char> motionOnly = stilltest::StillPixels(Stills(root) + "Clip0002.bmp", 720, 576);
    ClickIn(dialog, IDCANCEL);
    EXPECT_TRUE(WaitUntil([] { return ::FindWindowA(NULL, "Save as still image") == NULL; }));
    EXPECT_TRUE(WaitProfile("StillCapMode", "2"));

    const std::string clip = root.driveC() + "/Clips/box.avi";
    const std::vector<unsigned char> last = stilltest::ClipFramePixels(clip, 24, 720, 576);
    const std::vector<unsigned char> before = stilltest::ClipFramePixels(clip, 23, 720, 576);
    ASSERT_EQ(last.size(), size_t(720) * 576 * 3);
    const double toLast = stilltest::MeanDifference(frameMode, last);
    const double toBefore = stilltest::MeanDifference(frameMode, before);
    EXPECT_LT(toLast, 4.0) << toBefore;
    EXPECT_LT(toLast * 2, toBefore) << toLast;
    EXPECT_LT(stilltest::MeanDifference(motionOnly, frameMode), 1.0);
}

// The live input and a paused deck on DV1: a still of each; the paused deck steps one frame
// forward for the second picture, and no further.
TEST_F(EditorProgram, StillsOfTheLiveInputAndOfAPausedDeck)
{
    PalMachine(root, "InputChannel=16\nStillCapOpenDir=C:\\Stills\nStillCapFileType=3\n");
    ::mkdir((root.driveC() + "/Stills").c_str(), 0755);
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    ASSERT_EQ(ReadDeck().state, 7) << "the deck plays when plugged in";

    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_EDIT_SAVE_STILL, 0));
    HWND dialog = WaitStillDialog();
    ASSERT_NE(dialog, HWND(NULL)) << BoxLog();
    ClickIn(dialog, IDOK);
    const std::vector<unsigned char> live = stilltest::StillPixels(Stills(root) + "Clip0001.jpg", 720, 576);
    ASSERT_EQ(live.size(), size_t(720) * 576 * 3);
    ClickIn(dialog, IDCANCEL);
    ASSERT_TRUE(WaitUntil([] { return ::FindWindowA(NULL, "Save as still image") == NULL; }));

    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_DECK_PLAY_PAUSE, 0));
    Deck paused = WaitDeckStill();
    ASSERT_EQ(paused.state, 10);
    const int at = Frames(paused.timecode);
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_EDIT_SAVE_STILL, 0));
    dialog = WaitStillDialog();
    ASSERT_NE(dialog, HWND(NULL)) << BoxLog();
    ClickIn(dialog, IDOK);
    const std::vector<unsigned char> still = stilltest::StillPixels(Stills(root) + "Clip0002.jpg", 720, 576);
    EXPECT_EQ(still.size(), size_t(720) * 576 * 3);
    Deck after = WaitDeckStill();
    EXPECT_EQ(Frames(after.timecode), at + 1);
    ClickIn(dialog, IDCANCEL);
    EXPECT_TRUE(WaitUntil([] { return ::FindWindowA(NULL, "Save as still image") == NULL; }));
}

}  // namespace

namespace {

// The profile's temporary folder list (up to its first empty value) is where the editor's
// temporary files go: leftovers there are deleted at start and by "Clear all unused temporary
// files"; other files, and folders after the list's end, stay.
TEST_F(EditorProgram, LeftoverTemporaryFilesGoFromTheProfilesFoldersOnly)
{
    PalMachine(root, "[EditInit]\nTempPath0=C:\\Tmp1\\\nTempPath1=\nTempPath2=C:\\Tmp2\\\n");
    for (const char* dir : {"/Tmp1", "/Tmp2"})
        ::mkdir((root.driveC() + dir).c_str(), 0755);
    auto exists = [&](const std::string& name) {
        struct stat st{};
        return ::stat((root.driveC() + name).c_str(), &st) == 0;
    };
    std::ofstream(root.driveC() + "/Tmp1/Zun1a.tmp") << "x";
    std::ofstream(root.driveC() + "/Tmp1/Other.tmp") << "x";
    std::ofstream(root.driveC() + "/Tmp2/Zun2b.tmp") << "x";
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    EXPECT_TRUE(WaitUntil([&] { return !exists("/Tmp1/Zun1a.tmp"); })) << "a leftover in the list's folder";
    EXPECT_TRUE(exists("/Tmp1/Other.tmp"));
    EXPECT_TRUE(exists("/Tmp2/Zun2b.tmp")) << "the folder after the empty value is not in the list";

    std::ofstream(root.driveC() + "/Tmp1/Zun3c.tmp") << "x";
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_FILE_CLEAR_UNUSED_TEMP, 0));
    EXPECT_TRUE(WaitUntil([&] { return !exists("/Tmp1/Zun3c.tmp"); }));
    EXPECT_TRUE(exists("/Tmp1/Other.tmp"));
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

}  // namespace

namespace {

// The edit requests in use as another program sees them, one line each after "last=N".
std::string Requests()
{
    return PeerSays("requests");
}

// "Open Zun Video" hands the clip at the cursor to the capture program: a partner that cannot
// be started gives its entry back; one that starts takes the request; asking again while it
// edits the clip starts nothing more.
TEST_F(EditorProgram, AClipOpenedInTheCaptureProgramGoesThroughTheRequestTable)
{
    PalMachine(root, "");
    const std::string clip = MakeClip(root, "ext.avi");
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(win32test::RedirectProgram("zunvideo.exe", root.path() + "/no-partner-here"));
    ASSERT_TRUE(Start(clip));
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    auto starts = [] { return win32test::StartedPrograms(); };
    auto startsOf = [&](const std::string& line) {
        size_t n = 0;
        for (const auto& s : starts())
            n += s.commandLine == line;
        return n;
    };
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_TL_OPEN_ZUNVIDEO, 0));
    ASSERT_TRUE(WaitUntil([&] { return startsOf("zunvideo.exe /335 0") == 1; }));
    EXPECT_FALSE(starts().back().started);
    EXPECT_TRUE(WaitUntil([&] { return Requests().find("state=") == std::string::npos; }))
        << "a partner that never started leaves no entry behind: " << Requests();

    ASSERT_TRUE(win32test::RedirectProgram("zunvideo.exe", win32test::TestProgramFolder() + "/editor_board_peer"));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_TL_OPEN_ZUNVIDEO, 0));
    ASSERT_TRUE(WaitUntil([&] { return Requests().find("state=30583") != std::string::npos; })) << Requests();
    const std::string taken = Requests();
    EXPECT_NE(taken.find("kind=1 key=0 in=0 out=24 done=0 file=" + clip), std::string::npos) << taken;
    EXPECT_EQ(startsOf("zunvideo.exe /335 0"), 2u);
    EXPECT_TRUE(starts().back().started);

    // Asked again while the partner edits the clip: no second partner. The setting after it
    // shows the command was handled.
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_TL_OPEN_ZUNVIDEO, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_SET_REPEAT, 0));
    ASSERT_TRUE(WaitProfile("Repeat", "1"));
    EXPECT_EQ(startsOf("zunvideo.exe /335 0"), 2u);
    EXPECT_EQ(Requests(), taken);

    // In and out points set at the cursor reach the program that holds the clip open: the
    // out point at the first frame leaves a one-frame clip; undone, the in point at the last
    // frame leaves the last one.
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_EDIT_SET_OUT, 0));
    EXPECT_TRUE(WaitUntil([&] { return Requests().find("in=0 out=0 ") != std::string::npos; })) << Requests();
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_EDIT_UNDO, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_TL_END_FRAME, 0));
    ASSERT_TRUE(::PostMessageA(editor, WM_COMMAND, ID_EDIT_SET_IN, 0));
    EXPECT_TRUE(WaitUntil([&] { return Requests().find("in=24 out=24 ") != std::string::npos; })) << Requests();
}

}  // namespace
