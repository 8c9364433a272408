// The clip bin as a user sees it on the X display: the tiles of a project's bin, a clip added
// with the bin's file dialog, the bin saved with the project, and a tile dragged with the mouse
// onto the timeline.
#include "program_fixture.h"

#include <sys/stat.h>

namespace {

using namespace editortest;

void Le32(std::vector<unsigned char>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Str(std::vector<unsigned char>& b, const std::string& s)
{
    b.push_back(static_cast<unsigned char>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

struct BinRecord {
    std::string name, path;
    uint32_t in = 0, out = 0, rate = 0, bits = 0;
};

// The bin records of a project without timeline clips, read back.
std::vector<BinRecord> ReadBin(const std::vector<unsigned char>& b, bool* ok)
{
    size_t at = 0;
    *ok = false;
    auto dword = [&]() {
        uint32_t v = 0;
        if (at + 4 <= b.size())
            v = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
        at += 4;
        return v;
    };
    auto str = [&]() {
        size_t n = at < b.size() ? b[at] : 0;
        ++at;
        std::string s;
        if (n < 255 && at + n <= b.size())
            s.assign(b.begin() + long(at), b.begin() + long(at + n));
        at += n;
        return s;
    };
    std::vector<BinRecord> out;
    dword();
    const uint32_t bin = dword(), main = dword();
    dword();
    dword();
    if (main != 0 || bin > 16)
        return out;
    for (uint32_t i = 0; i < bin; ++i) {
        BinRecord r;
        r.name = str();
        r.path = str();
        r.in = dword();
        r.out = dword();
        r.rate = dword();
        r.bits = dword();
        out.push_back(r);
    }
    *ok = at + 13 <= b.size();
    return out;
}

// A 24-bit BMP file of one colour (0xRRGGBB).
void WriteBmp(const std::string& file, int w, int h, uint32_t rgb)
{
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u, image = stride * uint32_t(h);
    std::vector<unsigned char> b = {'B', 'M'};
    for (uint32_t v : {54 + image, 0u, 54u, 40u, uint32_t(w), uint32_t(h)})
        Le32(b, v);
    b.insert(b.end(), {1, 0, 24, 0});
    for (uint32_t v : {0u, image, 2835u, 2835u, 0u, 0u})
        Le32(b, v);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            b.insert(b.end(), {static_cast<unsigned char>(rgb), static_cast<unsigned char>(rgb >> 8),
                               static_cast<unsigned char>(rgb >> 16)});
        b.resize(b.size() + (stride - uint32_t(w) * 3));
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::vector<unsigned char> ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The top-left corners of the blocks of one colour at least w x h large on the screen.
std::vector<std::pair<int, int>> FindBlocks(const Screen& s, uint32_t colour, int w, int h)
{
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y + h <= int(s.height); ++y)
        for (int x = 0; x + w <= int(s.width); ++x) {
            if (s.rgb(x, y) != colour || s.rgb(x - 1, y) == colour || s.rgb(x, y - 1) == colour)
                continue;
            bool all = true;
            for (int yy = y; yy < y + h && all; yy += 3)
                for (int xx = x; xx < x + w && all; xx += 3)
                    all = s.rgb(xx, yy) == colour;
            if (all)
                found.emplace_back(x, y);
        }
    return found;
}

int PixelsNotOf(const Screen& s, uint32_t colour, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += s.rgb(x, y) != colour;
    return n;
}

TEST_F(EditorProgram, TheBinShowsAProjectsClipsTakesOneFromItsDialogKeepsItAndDragsATileToTheTimeline)
{
    if (!OnDisplay())
        GTEST_SKIP() << "a user's session on the X display";
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
    std::ofstream(root.path() + "/board.ini") << "[Board]\nStandard=PAL\n";
    ::mkdir((root.driveC() + "/Windows").c_str(), 0755);
    std::ofstream(root.driveC() + "/Windows/sarvico.ini") << "[Tavik]\nVideoStandard=1\n";
    ::mkdir((root.driveC() + "/Clips").c_str(), 0755);
    std::ofstream(root.driveC() + "/Windows/zunedit.ini") << "[Config]\nOpenDir1=C:\\Clips\nShowFilmStrip=0\nSplitPointX=150\n";
    const std::string clips = root.driveC() + "/Clips/";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                           "sine=frequency=1000:sample_rate=48000 -t 1 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le "
                           "-ac 2 '" + clips + "clip.avi'")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 2 "
                           "-c:a pcm_s16le -ac 2 '" + clips + "tone.wav'")
                              .c_str()),
              0);
    WriteBmp(clips + "wide.bmp", 240, 96, 0x00FF00);
    // A project whose bin holds a red colour clip, the tone with an out point past its end and
    // a still twice as wide as high.
    const std::string red = "010000000FF000000000000000000000000.clr";
    std::vector<unsigned char> project;
    for (uint32_t v : {517u, 4u, 0u, 48000u, 0u})
        Le32(project, v);
    Str(project, red);
    Str(project, red);
    for (uint32_t v : {0u, 74u, 0u, 0u})
        Le32(project, v);
    Str(project, "tone.wav");
    Str(project, "C:\\Clips\\tone.wav");
    for (uint32_t v : {0u, 999u, 48000u, 16u})
        Le32(project, v);
    Str(project, "wide.bmp");
    Str(project, "C:\\Clips\\wide.bmp");
    for (uint32_t v : {0u, 24u, 0u, 0u})
        Le32(project, v);
    Str(project, "clip.avi");
    Str(project, "C:\\Clips\\clip.avi");
    for (uint32_t v : {5u, 14u, 48000u, 16u})
        Le32(project, v);
    for (uint32_t v : {0u, 1u, 0u})
        Le32(project, v);
    project.push_back(0);
    std::ofstream(clips + "bin.tsm", std::ios::binary)
        .write(reinterpret_cast<const char*>(project.data()), std::streamsize(project.size()));

    projectTitle = "bin.tsm";
    ASSERT_TRUE(Start("C:\\Clips\\bin.tsm"));
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    const std::string main = WaitXWindow("bin.tsm - Zun Edit");
    ASSERT_FALSE(main.empty());

    const uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
    const uint32_t label48k = 0x8BA3F3;  // RGB(139, 163, 243)
    Screen screen;
    const std::string shot = root.path() + "/bin.xwd";
    std::vector<std::pair<int, int>> pictures;
    for (int i = 0; i < 1200 && pictures.empty(); ++i) {
        ASSERT_TRUE(screen.take(shot));
        pictures = FindBlocks(screen, 0xFF0000, 117, 93);
        if (pictures.empty())
            ::Sleep(50);
    }
    ASSERT_EQ(pictures.size(), 1u) << "the colour clip's thumbnail, 120 x 96 of red";
    // The picture's first column and row lie under the frame's inner edge.
    const int px = pictures[0].first - 1, py = pictures[0].second - 1;
    EXPECT_EQ(PixelsNotOf(screen, 0xFF0000, px + 1, py + 1, px + 120, py + 96), 0);
    EXPECT_NE(screen.rgb(px + 120, py + 40), 0xFF0000u);
    EXPECT_NE(screen.rgb(px + 60, py + 96), 0xFF0000u);
    // The label under it in the face colour with "Color Clip" in black.
    EXPECT_EQ(screen.rgb(px + 2, py + 104), face);
    EXPECT_GT(DarkPixels(screen, px, py + 101, px + 116, py + 117), 20);
    // The tone's tile in the next column: the WAVE icon on the face colour, the 48 kHz label.
    const int wx = px + 143;
    EXPECT_EQ(screen.rgb(wx + 2, py + 104), label48k);
    EXPECT_EQ(screen.rgb(wx + 5, py + 5), face);
    EXPECT_GT(PixelsNotOf(screen, face, wx + 44, py + 32, wx + 76, py + 64), 30) << "the icon";
    EXPECT_EQ(PixelsNotOf(screen, face, wx + 1, py + 1, wx + 40, py + 30), 0) << "around the icon";

    // The still's thumbnail keeps the picture's proportions: 120 x 48 in the middle of the 96
    // rows, the face colour above and below. (The picture frame's inner edge covers the
    // picture's first column and row.)
    std::vector<std::pair<int, int>> stills = FindBlocks(screen, 0x00FF00, 117, 48);
    ASSERT_EQ(stills.size(), 1u);
    const int sx = stills[0].first, sy = stills[0].second;
    EXPECT_EQ(PixelsNotOf(screen, 0x00FF00, sx, sy, sx + 119, sy + 48), 0);
    EXPECT_NE(screen.rgb(sx + 119, sy + 10), 0x00FF00u);
    EXPECT_EQ(PixelsNotOf(screen, face, sx, sy - 23, sx + 119, sy), 0);
    EXPECT_EQ(PixelsNotOf(screen, face, sx, sy + 48, sx + 119, sy + 72), 0);

    // The bin's dialog takes the AVI; the project saved keeps them all with the tone's out
    // point brought back to its last frame.
    XKeys(main, "ctrl+a");
    ASSERT_TRUE(AnswerFileDialog("ﾋﾞﾝｳｨﾝﾄﾞｳにｸﾘｯﾌﾟを追加", "clip.avi"));
    XKeys(main, "ctrl+s");
    std::vector<BinRecord> bin;
    bool ok = false;
    for (int i = 0; i < 1200 && !(ok && bin.size() == 5); ++i) {
        bin = ReadBin(ReadBytes(clips + "bin.tsm"), &ok);
        if (!(ok && bin.size() == 5))
            ::Sleep(50);
    }
    ASSERT_EQ(bin.size(), 5u) << BoxLog();
    EXPECT_EQ(bin[0].name, red);
    EXPECT_EQ(bin[0].path, red);
    EXPECT_EQ(bin[0].out, 74u);
    EXPECT_EQ(bin[1].path, "C:\\Clips\\tone.wav");
    EXPECT_EQ(bin[1].out, 49u);
    EXPECT_EQ(bin[1].rate, 48000u);
    EXPECT_EQ(bin[2].path, "C:\\Clips\\wide.bmp");
    EXPECT_EQ(bin[3].in, 5u);
    EXPECT_EQ(bin[3].out, 14u);
    EXPECT_EQ(bin[4].name, "clip.avi");
    EXPECT_EQ(bin[4].path, "C:\\Clips\\clip.avi");
    EXPECT_EQ(bin[4].in, 0u);
    EXPECT_EQ(bin[4].out, 24u);
    EXPECT_EQ(bin[4].rate, 48000u);
    EXPECT_EQ(bin[4].bits, 16u);

    // The AVI tiles: their 48 kHz labels and the in point's picture above them.
    ASSERT_TRUE(screen.take(shot));
    std::vector<std::pair<int, int>> labels = FindBlocks(screen, label48k, 100, 3);
    ASSERT_EQ(labels.size(), 3u);
    for (int i : {1, 2})
        EXPECT_GT(PixelsNotOf(screen, face, labels[i].first + 1, labels[i].second - 101, labels[i].first + 117,
                              labels[i].second - 5),
                  8000)
            << "the clip's thumbnail " << i;

    // The first AVI's tile dragged onto the timeline, with the mouse, lands there with the
    // item's in and out rather than the whole file.
    const TimelineOnScreen t = FindTimeline(screen);
    ASSERT_GE(t.stripBottom, 0);
    const int fromX = labels[1].first + 60, fromY = labels[1].second - 54;
    const int toX = t.left + 200, toY = t.top + t.stripBottom + 16;
    Shell("xdotool mousemove --sync " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1");
    for (int k = 1; k <= 10; ++k)
        Shell("xdotool mousemove --sync " + std::to_string(fromX + (toX - fromX) * k / 10) + " " +
              std::to_string(fromY + (toY - fromY) * k / 10) + " sleep 0.05");
    Shell("xdotool mouseup 1");
    XKeys(main, "ctrl+s");
    std::vector<unsigned char> saved;
    uint32_t mainCount = 0;
    for (int i = 0; i < 1200 && mainCount != 1; ++i) {
        saved = ReadBytes(clips + "bin.tsm");
        mainCount = saved.size() >= 12 ? uint32_t(saved[8] | (saved[9] << 8)) : 0;
        if (mainCount != 1) {
            ::Sleep(50);
            if (i % 40 == 39)
                XKeys(main, "ctrl+s");
        }
    }
    ASSERT_EQ(mainCount, 1u) << BoxLog();
    // The Main AV record: its path, in and out.
    size_t at = 20;
    const size_t n = saved[at++];
    ASSERT_LT(at + n + 8, saved.size());
    EXPECT_EQ(std::string(saved.begin() + long(at), saved.begin() + long(at + n)), "C:\\Clips\\clip.avi");
    at += n;
    EXPECT_EQ(saved[at], 5u);
    EXPECT_EQ(saved[at + 4], 14u);

    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u) << BoxLog();
}

}  // namespace
