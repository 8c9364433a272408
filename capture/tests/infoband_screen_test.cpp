// The information band of Zun Video on an X display of the test's own, read back from the X
// server: the deck playing on DV1 shows its line in the live input's colour and the tape's
// timecode in the digit strip's cells, ticking on; the band goes with the View menu's item,
// chosen from the keyboard through the X server. The Settings menu's commands write their keys.
// The frame tools' keys on a file: last and first frame, the out point, the index search, and
// the raw export of the range, which asks before it replaces an earlier export, and the shown
// frame copied to the clipboard.
#include "mainwindow.h"
#include "xscreen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <windows.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

class BandOnScreen : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.start(false, "1280x1024x24"));
        setenv("DISPLAY", x.name().c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=0.3\n[DV1]\nTransport=play\n";
        std::ofstream(root.driveC() + "/Windows/zunvideo.ini")
            << "[Config]\nInputChannel=16\nDrwDVstatus=1\nWindowWidth=560\nWindowHeight=640\nWindowLeft=10\nWindowTop=10\n";
        ASSERT_TRUE(strip.load(DIGIT_STRIP));
    }
    void TearDown() override
    {
        if (process != NULL) {
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
    }
    HWND Start(const std::string& arguments = "")
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string line = "zunvideo.exe" + (arguments.empty() ? std::string() : " " + arguments);
        if (!::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
            return NULL;
        ::CloseHandle(pi.hThread);
        process = pi.hProcess;
        for (int i = 0; i < 6000; ++i) {
            if (HWND w = capturetest::FindProgramWindow())
                return w;
            if (::WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
                return NULL;
        }
        return NULL;
    }
    void Keys(std::initializer_list<std::pair<uint8_t, bool>> keys)
    {
        xcb_connection_t* c = xcb_connect(x.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (const auto& [code, press] : keys)
            xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, rootWindow, 0, 0, 0);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
    static bool IsSegment(QRgb p)
    {
        return p == qRgb(0, 128, 0) || p == qRgb(0, 255, 0);
    }
    // The band's origin on the screen: the first meter segment, an 8 x 8 block of green with a
    // black gap of one pixel before the next, lies at (30, 46) of the band.
    static std::optional<QPoint> FindBand(const QImage& image)
    {
        for (int y = 0; y + 8 < image.height(); ++y)
            for (int x = 0; x + 18 < image.width(); ++x) {
                if (!IsSegment(image.pixel(x, y)) || !IsSegment(image.pixel(x + 7, y + 7)) ||
                    image.pixel(x + 8, y) != qRgb(0, 0, 0) || !IsSegment(image.pixel(x + 9, y)) ||
                    (x > 0 && IsSegment(image.pixel(x - 1, y))) || (y > 0 && IsSegment(image.pixel(x, y - 1))))
                    continue;
                return QPoint(x - 30, y - 46);
            }
        return std::nullopt;
    }
    // The character whose strip cell the screen shows at (x, y); '?' for none.
    char CellAt(const QImage& image, int x, int y) const
    {
        const char cells[] = "0123456789:;.- ";
        for (int c = 0; c < 15; ++c) {
            bool same = true;
            for (int dy = 0; dy < 18 && same; ++dy)
                for (int dx = 0; dx < 13 && same; ++dx)
                    same = (image.pixel(x + dx, y + dy) & 0xFFFFFF) == (strip.pixel(c * 13 + dx, dy) & 0xFFFFFF);
            if (same)
                return cells[c];
        }
        return '?';
    }
    std::string Field(const QImage& image, int x, int y, int n) const
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += CellAt(image, x + 13 * i, y);
        return text;
    }
    int Count(const QImage& image, int left, int top, int w, int h, QRgb colour) const
    {
        int n = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }

    xscreen::Display x;
    HANDLE process = NULL;
    QImage strip;
};

TEST_F(BandOnScreen, TheBandShowsThePlayingDeckAndGoesWithItsMenuItem)
{
    HWND w = Start();
    ASSERT_NE(w, HWND(NULL));
    // The band with the tape's timecode in its source field: digits, not dashes.
    QImage image;
    std::optional<QPoint> band;
    std::string first;
    for (int i = 0; i < 1200; ++i) {
        image = x.root();
        if (!image.isNull() && (band = FindBand(image))) {
            first = Field(image, band->x() + 384, band->y() + 30, 11);
            if (first.find_first_of("?-") == std::string::npos)
                break;
        }
        ::Sleep(50);
    }
    ASSERT_TRUE(band.has_value()) << "no level meter on the screen";
    image.save(QString::fromStdString(root.path() + "/band.png"));
    EXPECT_EQ(first.size(), 11u);
    EXPECT_EQ(first.find_first_of("?-"), std::string::npos) << first;
    EXPECT_EQ(first.substr(2, 1) + first.substr(5, 1) + first.substr(8, 1), "::;") << first;
    const int bx = band->x(), by = band->y();
    // "DV DECK1 PLAY BACK" in yellow: the deck line describes the live input.
    EXPECT_GT(Count(image, bx + 342, by + 12, 191, 18, qRgb(255, 255, 0)), 40);
    EXPECT_EQ(Count(image, bx + 342, by + 12, 191, 18, qRgb(255, 128, 0)), 0);
    // The tape moves on: the frame field changes from tick to tick.
    const std::string frame = Field(image, bx + 384, by + 54, 8);
    EXPECT_EQ(frame.find_first_of("?-"), std::string::npos) << frame;
    std::string later = frame;
    for (int i = 0; i < 600 && later == frame; ++i) {
        ::Sleep(50);
        later = Field(x.root(), bx + 384, by + 54, 8);
    }
    EXPECT_NE(later, frame);
    EXPECT_EQ(later.find_first_of("?-"), std::string::npos) << later;

    // View, Info display from the keyboard: Alt+V, then I.
    for (int i = 0; i < 1200 && !x.windowAt(bx + 100, by + 60); ++i)
        ::Sleep(50);
    ASSERT_TRUE(x.click(bx + 100, by + 60));
    constexpr uint8_t kAlt = 64, kV = 55, kI = 31;
    Keys({{kAlt, true}, {kV, true}, {kV, false}, {kAlt, false}});
    bool gone = false;
    for (int i = 0; i < 20 && !gone; ++i) {
        Keys({{kI, true}, {kI, false}});
        for (int j = 0; j < 20 && !gone; ++j) {
            ::Sleep(50);
            const QImage now = x.root();
            gone = !now.isNull() && !FindBand(now).has_value();
        }
        if (!gone)
            Keys({{kAlt, true}, {kV, true}, {kV, false}, {kAlt, false}});
    }
    EXPECT_TRUE(gone) << "the band is still on the screen";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    std::ifstream ini(root.driveC() + "/Windows/zunvideo.ini");
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DrwDVstatus=0"), std::string::npos) << text;
}

// Each toggle of the Settings menu writes its key at once, the sampling items write the format,
// and the Limit Capture Time dialog's OK writes the limit's two keys.
TEST_F(BandOnScreen, SettingsCommandsWriteTheirKeys)
{
    HWND w = Start();
    ASSERT_NE(w, HWND(NULL));
    const std::string ini = root.driveC() + "/Windows/zunvideo.ini";
    auto settings = [&] {
        std::ifstream in(ini);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const struct {
        UINT command;
        const char* written;
    } toggles[] = {{32824, "Repeat=1"},          {32851, "SyncCamcoder=1"}, {32852, "CreateNewFileName=1"},
                   {32872, "ChkOverwrite=0"},    {32885, "SeparateCapture=1"}, {32860, "SquarePixel=1"},
                   {32829, "SamplingRate=32000"}, {32829, "SamplingBits=12"}, {32852, "CreateNewFileName=0"}};
    for (const auto& t : toggles) {
        ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, t.command, 0));
        bool written = false;
        for (int i = 0; i < 600 && !written; ++i) {
            written = settings().find(t.written) != std::string::npos;
            if (!written)
                ::Sleep(20);
        }
        EXPECT_TRUE(written) << t.written << "\n" << settings();
    }
    // The limit switched on with its default length.
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32825, 0));
    HWND dialog = NULL;
    for (int i = 0; i < 600 && dialog == NULL; ++i)
        if ((dialog = ::FindWindowA(NULL, "Limit Capture Time")) == NULL)
            ::Sleep(20);
    ASSERT_NE(dialog, HWND(NULL));
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
    ::PostMessageA(::GetDlgItem(dialog, 1004), BM_SETCHECK, BST_CHECKED, 0);
    ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    bool limited = false;
    for (int i = 0; i < 600 && !limited; ++i) {
        limited = settings().find("EnableCapEndFrame=1") != std::string::npos &&
                  settings().find("CaptureEndFrame=1800") != std::string::npos;
        if (!limited)
            ::Sleep(20);
    }
    EXPECT_TRUE(limited) << settings();
    EXPECT_NE(settings().find("CaptureEndFrame=1800"), std::string::npos) << settings();
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
}

}  // namespace

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(BandOnScreen, TheFrameToolsKeysAndTheRawExport)
{
    const std::string clip = root.path() + "/take.avi";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 20 "
                           "-c:v dvvideo -pix_fmt yuv411p '" + clip + "' && ffmpeg -loglevel error -y -i '" + clip +
                           "' -map 0:v -c copy -f rawvideo '" + clip + ".raw'").c_str()),
              0);
    const std::string frames = ReadAll(clip + ".raw");
    ASSERT_EQ(frames.size(), 20u * 120000);
    std::string path = "Z:" + clip;
    std::replace(path.begin(), path.end(), '/', '\\');
    HWND w = Start(path);
    ASSERT_NE(w, HWND(NULL));
    // The band, its output position at the first frame.
    QImage image;
    std::optional<QPoint> band;
    for (int i = 0; i < 1200 && !band; ++i) {
        image = x.root();
        if (image.isNull() || !(band = FindBand(image)))
            ::Sleep(50);
    }
    ASSERT_TRUE(band.has_value());
    const int bx = band->x(), by = band->y();
    auto waitField = [&](int fx, int fy, const std::string& want) {
        std::string seen;
        for (int i = 0; i < 600; ++i) {
            seen = Field(x.root(), fx, fy, int(want.size()));
            if (seen == want)
                return true;
            ::Sleep(50);
        }
        ADD_FAILURE() << "shown " << seen << ", not " << want;
        return false;
    };
    EXPECT_TRUE(waitField(bx + 56, by + 128, "00:00:00;00 00000000"));
    EXPECT_TRUE(waitField(bx + 56, by + 152, "00:00:00;20 00000020")) << "the file's length";
    // The keyboard to the window by a click on its status bar (a press on the picture begins a
    // drag of the file).
    for (int i = 0; i < 1200 && !x.windowAt(bx + 100, by + 234); ++i)
        ::Sleep(50);
    ASSERT_TRUE(x.click(bx + 100, by + 234));
    constexpr uint8_t kCtrl = 37, kAlt = 64, kHome = 110, kEnd = 115, kO = 32, kW = 25, kReturn = 36;
    // Ctrl+End, Ctrl+O: the out point at the last frame; Ctrl+Home back to the first. The first
    // key goes again until the window has the keyboard (it comes with the click, in its time).
    auto pressUntil = [&](std::pair<uint8_t, uint8_t> keys, const std::string& want) {
        bool shown = false;
        for (int i = 0; i < 30 && !shown; ++i) {
            Keys({{keys.first, true}, {keys.second, true}, {keys.second, false}, {keys.first, false}});
            for (int j = 0; j < 40 && !shown; ++j) {
                shown = Field(x.root(), bx + 56, by + 128, int(want.size())) == want;
                if (!shown)
                    ::Sleep(50);
            }
        }
        return shown;
    };
    ASSERT_TRUE(pressUntil({kCtrl, kEnd}, "00:00:00;19 00000019")) << "Ctrl+End did not reach the window";
    Keys({{kCtrl, true}, {kO, true}, {kO, false}, {kCtrl, false}});
    EXPECT_TRUE(waitField(bx + 384, by + 152, "00:00:00;19")) << "Ctrl+O";
    Keys({{kCtrl, true}, {kHome, true}, {kHome, false}, {kCtrl, false}});
    EXPECT_TRUE(waitField(bx + 56, by + 128, "00:00:00;00 00000000")) << "Ctrl+Home";
    // Alt+End, Alt+Home: a file of one recording has no index between its ends.
    Keys({{kAlt, true}, {kEnd, true}, {kEnd, false}, {kAlt, false}});
    EXPECT_TRUE(waitField(bx + 56, by + 128, "00:00:00;19 00000019")) << "Alt+End";
    Keys({{kAlt, true}, {kHome, true}, {kHome, false}, {kAlt, false}});
    EXPECT_TRUE(waitField(bx + 56, by + 128, "00:00:00;00 00000000")) << "Alt+Home";
    // Ctrl+Alt+W: frames 0 to 19 as FFmpeg's stream copy gives them.
    const std::string dvs = root.path() + "/take.dvs";
    Keys({{kCtrl, true}, {kAlt, true}, {kW, true}, {kW, false}, {kAlt, false}, {kCtrl, false}});
    for (int i = 0; i < 1200 && ReadAll(dvs).size() < frames.size(); ++i)
        ::Sleep(50);
    EXPECT_TRUE(ReadAll(dvs) == frames);
    // Again over an earlier export: the question comes, Enter keeps the file.
    std::ofstream(dvs, std::ios::trunc) << "kept";
    const QImage before = x.root();
    Keys({{kCtrl, true}, {kAlt, true}, {kW, true}, {kW, false}, {kAlt, false}, {kCtrl, false}});
    bool asked = false;
    for (int i = 0; i < 600 && !asked; ++i) {
        ::Sleep(50);
        const QImage now = x.root();
        asked = !now.isNull() && now.copy(0, 0, now.width(), by) != before.copy(0, 0, before.width(), by);
    }
    EXPECT_TRUE(asked) << "no question on the screen";
    Keys({{kReturn, true}, {kReturn, false}});
    // Once a key after it is handled, the question has been answered (the keyboard comes back
    // to the window in its time: the key goes again until it is there).
    EXPECT_TRUE(pressUntil({kCtrl, kEnd}, "00:00:00;19 00000019")) << "Ctrl+End after the question";
    EXPECT_EQ(ReadAll(dvs), "kept");

    // Ctrl+C: the shown frame on the clipboard as a 24-bit bitmap, as FFmpeg decodes it; with
    // square pixels scaled to 640 x 480.
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i '" + clip + "' -vf 'select=eq(n\\,19)' -frames:v 1 "
                           "-pix_fmt bgr24 -f rawvideo '" + clip + ".bgr'").c_str()),
              0);
    const std::string decoded = ReadAll(clip + ".bgr");
    ASSERT_EQ(decoded.size(), 720u * 480 * 3);
    // The desktop's clipboard, read by this process as another program reads it.
    static int argc = 1;
    static char name[] = "zunvideo_screen_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    auto copied = [&](int width, int height) {
        QImage image;
        for (int i = 0; i < 600; ++i) {
            image = QGuiApplication::clipboard()->image();
            if (image.width() == width && image.height() == height)
                break;
            ::Sleep(50);
        }
        return image;
    };
    constexpr uint8_t kC = 54;
    Keys({{kCtrl, true}, {kC, true}, {kC, false}, {kCtrl, false}});
    const QImage full = copied(720, 480);
    ASSERT_EQ(full.size(), QSize(720, 480)) << "no 720 x 480 picture on the clipboard";
    // FFmpeg's picture is blue, green, red by pixel, top-down, in full range; the board's
    // decoder gives video levels (16 to 235).
    auto level = [](char c) { return 16 + int(uint8_t(c)) * 219 / 255; };
    double difference = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x) {
            const QRgb p = full.pixel(x, y);
            const size_t at = size_t(y) * 2160 + size_t(x) * 3;
            difference += std::abs(qBlue(p) - level(decoded[at])) + std::abs(qGreen(p) - level(decoded[at + 1])) +
                          std::abs(qRed(p) - level(decoded[at + 2]));
        }
    EXPECT_LT(difference / double(decoded.size()), 4.0);
    EXPECT_TRUE(waitField(bx + 56, by + 128, "00:00:00;19 00000019")) << "the same frame after the copy";
    ::PostMessageA(w, WM_COMMAND, 32860, 0);
    const std::string ini = root.driveC() + "/Windows/zunvideo.ini";
    for (int i = 0; i < 600 && ReadAll(ini).find("SquarePixel=1") == std::string::npos; ++i)
        ::Sleep(50);
    ASSERT_NE(ReadAll(ini).find("SquarePixel=1"), std::string::npos);
    Keys({{kCtrl, true}, {kC, true}, {kC, false}, {kCtrl, false}});
    EXPECT_EQ(copied(640, 480).size(), QSize(640, 480)) << "no square-pixel picture on the clipboard";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
}

}  // namespace
