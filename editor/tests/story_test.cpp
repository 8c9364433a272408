// A user's first session on the X display, with real input: two PAL clips added with the header
// column's file dialog, played on the board, saved as a project, and the project opened again.
#include "program_fixture.h"
#include "project_file.h"

#include <dvworld/monitor.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace editortest;

// The video checksums of a DV AVI's frames, in order, as the board's monitor logs them.
std::vector<uint32_t> FrameChecksums(const std::string& avi, const std::string& scratch)
{
    const std::string raw = scratch + ".dv";
    const std::string cmd = "ffmpeg -loglevel error -y -i '" + avi + "' -map 0:v -c:v copy -f rawvideo '" + raw + "'";
    std::vector<uint32_t> out;
    if (std::system(cmd.c_str()) != 0)
        return out;
    std::vector<unsigned char> bytes = ReadBytes(raw);
    for (size_t at = 0; at + 144000 <= bytes.size(); at += 144000)
        out.push_back(dvworld::VideoChecksum(&bytes[at], dvworld::Standard::Pal));
    return out;
}

// Consecutive frames the monitor showed, each once (a frame held for some periods counts once).
std::vector<uint32_t> ShownFrames(const std::string& root)
{
    std::vector<uint32_t> shown;
    for (const dvworld::MonitorEntry& e : dvworld::ReadMonitorLog(root + "/monitor.log"))
        if (shown.empty() || shown.back() != e.videoChecksum)
            shown.push_back(e.videoChecksum);
    return shown;
}

// Where the Main AV band of two clips of 48 kHz sound changes in one screen row: just past the
// first clip's dark right edge, and just past the second's; -1 when not seen.
struct BandLayout {
    int boundary = -1, end = -1;
    bool operator==(const BandLayout&) const = default;
};

BandLayout ReadBand(const Screen& s, int y, int x0, int x1)
{
    const uint32_t fill = 0x8BA3F3, dark = 0x0A1E63;  // RGB(139, 163, 243), RGB(10, 30, 99)
    std::vector<int> edges;
    for (int x = x0; x + 1 < x1; ++x)
        if (s.rgb(x, y) == dark && s.rgb(x - 1, y) == fill)
            edges.push_back(x + 1);
    BandLayout b;
    if (edges.size() == 2) {
        b.boundary = edges[0];
        b.end = edges[1];
    }
    return b;
}

TEST_F(EditorProgram, TwoClipsFromTheHeaderDialogPlayAreSavedAndComeBackFromTheProject)
{
    if (!OnDisplay())
        GTEST_SKIP() << "a user's session on the X display";
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
    std::ofstream(root.path() + "/board.ini") << "[Board]\nStandard=PAL\n";
    ::mkdir((root.driveC() + "/Windows").c_str(), 0755);
    std::ofstream(root.driveC() + "/Windows/sarvico.ini") << "[Tavik]\nVideoStandard=1\nIrqTest=0\n";
    ::mkdir((root.driveC() + "/Clips").c_str(), 0755);
    std::ofstream(root.driveC() + "/Windows/zunedit.ini") << "[Config]\nOpenDir2=C:\\Clips\n";
    const std::string clips = root.driveC() + "/Clips/";
    // One second each: a moving test picture with a 1 kHz tone, another with 440 Hz.
    const char* sources[2] = {"testsrc=size=720x576:rate=25", "testsrc2=size=720x576:rate=25"};
    const char* tones[2] = {"1000", "440"};
    for (int i = 0; i < 2; ++i) {
        const std::string make = std::string("ffmpeg -loglevel error -y -f lavfi -i ") + sources[i] +
                                 " -f lavfi -i sine=frequency=" + tones[i] +
                                 ":sample_rate=48000 -t 1 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 '" +
                                 clips + "clip" + std::to_string(i + 1) + ".avi'";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    std::vector<uint32_t> expected = FrameChecksums(clips + "clip1.avi", root.path() + "/c1");
    const std::vector<uint32_t> second = FrameChecksums(clips + "clip2.avi", root.path() + "/c2");
    ASSERT_EQ(expected.size(), 25u);
    ASSERT_EQ(second.size(), 25u);
    expected.insert(expected.end(), second.begin(), second.end());

    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    const std::string main = WaitXWindow("Untitled - Zun Edit");
    ASSERT_FALSE(main.empty());
    Screen screen;
    TimelineOnScreen t;
    const std::string shot = root.path() + "/screen.xwd";
    for (int i = 0; i < 100 && t.stripBottom < 0; ++i) {
        ASSERT_TRUE(screen.take(shot));
        t = FindTimeline(screen);
        if (t.stripBottom < 0)
            ::Sleep(50);
    }
    ASSERT_EQ(t.stripBottom, 134) << "large display on PAL: rows start at 134";
    const int L = t.left, B = t.top + t.stripBottom;
    const int band = B + 6 + 10;  // inside the Main AV clip band, above the 100 % line

    // Each step's screen stays in the machine root, kept when the test fails.
    int step = 0;
    auto note = [&] {
        Screen s;
        s.take(root.path() + "/step" + std::to_string(++step) + ".xwd");
    };
    // The first clip: a double click in the header column opens "ファイルの設定" in OpenDir2.
    XDoubleClick(L + 30, B + 30);
    ASSERT_TRUE(AnswerFileDialog("ファイルの設定", "clip1.avi"));
    note();
    // The second goes after it: the cursor to the last frame (Ctrl+End), then the dialog again.
    XKeys(main, "ctrl+End");
    note();
    XDoubleClick(L + 30, B + 30);
    ASSERT_TRUE(AnswerFileDialog("ファイルの設定", "clip2.avi"));
    // The whole timeline in view (Ctrl+E): two clips of 48 kHz sound, the second starting
    // half-way.
    XKeys(main, "ctrl+e");
    // The band is read until the fit is on the screen whole: a loaded machine shows the timeline
    // before the fit, or half repainted, on the way.
    BandLayout layout;
    auto fitted = [&](const BandLayout& b) {
        return b.boundary > 0 && b.end > 0 && std::abs(2 * (b.boundary - (L + 65)) - (b.end - (L + 65))) <= 3;
    };
    for (int i = 0; i < 1200 && !fitted(layout); ++i) {
        ASSERT_TRUE(screen.take(shot));
        layout = ReadBand(screen, band, L + 66, int(screen.width));
        if (!fitted(layout))
            ::Sleep(50);
    }
    ASSERT_GT(layout.boundary, 0) << "two clips on Main AV";
    EXPECT_EQ(screen.rgb(L + 70, band), 0x8BA3F3u);
    EXPECT_NEAR(2 * (layout.boundary - (L + 65)), layout.end - (L + 65), 3)
        << "the second clip starts at frame 25 of 50";

    // The position bar's buttons while nothing plays (Play shows its playing image meanwhile).
    std::istringstream geometry(Shell("xdotool getwindowgeometry --shell " + main));
    int wx = 0, wy = 0, ww = 0, wh = 0;
    for (std::string line; std::getline(geometry, line);) {
        std::sscanf(line.c_str(), "X=%d", &wx);
        std::sscanf(line.c_str(), "Y=%d", &wy);
        std::sscanf(line.c_str(), "WIDTH=%d", &ww);
        std::sscanf(line.c_str(), "HEIGHT=%d", &wh);
    }
    ASSERT_GT(wh, 100);
    auto buttons = [&](const Screen& s) {
        std::vector<uint32_t> out;
        for (int y = wy + wh - 50; y < wy + wh - 22; ++y)
            for (int x = wx; x < wx + 300; ++x)
                out.push_back(s.rgb(x, y));
        return out;
    };
    ASSERT_TRUE(screen.take(shot));
    const std::vector<uint32_t> stopped = buttons(screen);

    // Space from the top (Ctrl+Home): every frame of both clips in order on the monitor.
    XKeys(main, "ctrl+Home space");
    bool played = false;
    for (int i = 0; i < 1200 && !played; ++i) {
        std::vector<uint32_t> shown = ShownFrames(root.path());
        played = std::search(shown.begin(), shown.end(), expected.begin(), expected.end()) != shown.end();
        if (!played)
            ::Sleep(50);
    }
    EXPECT_TRUE(played) << "the 50 frames of the two clips are not on the monitor in order";

    // The play ends at the end of the timeline: the buttons as they were.
    bool ended = false;
    for (int i = 0; i < 1200 && !ended; ++i) {
        ASSERT_TRUE(screen.take(shot));
        ended = buttons(screen) == stopped;
        if (!ended)
            ::Sleep(50);
    }
    EXPECT_TRUE(ended) << "the play did not end";
    // Ctrl+S names the project in "Save As".
    const std::string project = clips + "story.tsm";
    XKeys(main, "ctrl+s");
    ASSERT_TRUE(AnswerFileDialog("Save As", project));
    std::vector<unsigned char> saved;
    for (int i = 0; i < 1200; ++i) {
        saved = ReadBytes(project);
        bool ok = false;
        if (!saved.empty() && ReadProject(saved, &ok).mainCount == 2 && ok && saved.size() > 100)
            break;
        ::Sleep(50);
    }
    bool ok = false;
    Project p = ReadProject(saved, &ok);
    ASSERT_TRUE(ok) << saved.size() << " bytes";
    EXPECT_EQ(p.version, 517u);
    EXPECT_EQ(p.binCount, 0u);
    EXPECT_EQ(p.mainCount, 2u);
    EXPECT_EQ(p.wide, 0u);
    ASSERT_EQ(p.clips.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::string name = p.clips[i].path;
        name = name.substr(name.find_last_of('\\') + 1);
        EXPECT_EQ(name, "clip" + std::to_string(i + 1) + ".avi");
        EXPECT_EQ(p.clips[i].in, 0u);
        EXPECT_EQ(p.clips[i].out, 24u);
        EXPECT_EQ(p.clips[i].points, 0u);
        EXPECT_EQ(p.clips[i].startLevel, 100);
        EXPECT_EQ(p.clips[i].endLevel, 100);
    }
    EXPECT_EQ(p.insCount, 0u);
    EXPECT_EQ(p.ex1Count, 0u);
    EXPECT_EQ(p.ex2Count, 0u);
    EXPECT_EQ(p.origin, 0u);
    EXPECT_GE(p.scale, 1u);
    EXPECT_LT(p.frame, 50u);
    EXPECT_EQ(p.trailer, "");

    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();

    // The project on the command line: the same timeline on the screen, and a save of it that
    // is the same file byte for byte.
    projectTitle = "story.tsm";
    ASSERT_TRUE(Start("C:\\Clips\\story.tsm"));
    editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    const std::string reopened = WaitXWindow("story.tsm - Zun Edit");
    ASSERT_FALSE(reopened.empty());
    BandLayout again;
    for (int i = 0; i < 1200 && !(again == layout); ++i) {
        ASSERT_TRUE(screen.take(shot));
        again = ReadBand(screen, band, L + 66, int(screen.width));
        if (!(again == layout))
            ::Sleep(50);
    }
    EXPECT_EQ(again.boundary, layout.boundary) << "the Main AV band as it was saved";
    EXPECT_EQ(again.end, layout.end);
    // Emptied first, so that the save is seen when it is whole.
    std::ofstream(project, std::ios::trunc).close();
    XKeys(reopened, "ctrl+s");
    std::vector<unsigned char> resaved;
    for (int i = 0; i < 1200 && resaved.size() < saved.size(); ++i) {
        resaved = ReadBytes(project);
        if (resaved.size() < saved.size())
            ::Sleep(50);
    }
    EXPECT_EQ(resaved, saved);
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

}  // namespace
