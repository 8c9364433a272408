// Zun Video on an X display of the test's own, read back from the X server as a person sees it:
// the live input from the deck on DV1 in the video rectangle, the overlay stopped, and play and
// stop from the keyboard through the X server.
#include "xscreen.h"

#include <dvtest.h>
#include <dvworld/monitor.h>
#include <dvworld/tape.h>
#include <dvworld/world.h>

#include <windows.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

Rgb ToRgb(int y, int u, int v)
{
    const double c = y - 16, d = u - 128, e = v - 128;
    auto clamp = [](double x) { return int(std::min(255.0, std::max(0.0, x + 0.5))); };
    return {clamp(1.164 * c + 1.596 * e), clamp(1.164 * c - 0.392 * d - 0.813 * e), clamp(1.164 * c + 2.017 * d)};
}

Rgb Pixel(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// The mean colour of a column's run of rows.
Rgb ColumnMean(const QImage& image, int x, int top, int bottom)
{
    Rgb sum{0, 0, 0};
    for (int y = top; y < bottom; ++y) {
        const Rgb p = Pixel(image, x, y);
        for (int i = 0; i < 3; ++i)
            sum[i] += p[i];
    }
    const int n = std::max(1, bottom - top);
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

class VideoOnScreen : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.start(false, "1280x1024x24"));
        setenv("DISPLAY", x.name().c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=0.3\n[DV1]\nTransport=play\n";
    }
    void TearDown() override
    {
        if (process != NULL) {
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
    }
    void Settings(const std::string& config)
    {
        std::ofstream(root.driveC() + "/Windows/zunvideo.ini") << "[Config]\n" << config;
    }
    HWND Start(const std::string& arguments)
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
            for (const char* title : {"Untitled - Zun Video", "Zun Video"})
                if (HWND w = ::FindWindowA(NULL, title))
                    return w;
            if (::WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
                return NULL;
        }
        return NULL;
    }
    // The colours of the tape's eight bars, as FFmpeg decodes a frame of the deck's tape.
    std::vector<Rgb> TapeBars()
    {
        dvworld::GeneratedTapeSettings settings;
        settings.standard = dvworld::Standard::Ntsc;
        auto tape = dvworld::MakeGeneratedTape(settings);
        std::vector<uint8_t> frame(120000);
        EXPECT_TRUE(tape->ReadFrame(100, frame.data()));
        const auto picture = dvtest::FfmpegDecode(frame.data(), frame.size());
        std::vector<Rgb> bars;
        if (!picture)
            return bars;
        for (int i = 0; i < 8; ++i) {
            const int cx = (2 * i + 1) * 720 / 16, line = 480 / 3;
            bars.push_back(ToRgb(picture->Y(cx, line), picture->U(cx, line), picture->V(cx, line)));
        }
        return bars;
    }
    // The eight bars on the screen: a row whose run from the first bar's colour to the last
    // bar's colour has each bar's colour at its eighth. Its left, right and row.
    struct Found {
        int left = -1, right = -1, y = -1;
    };
    static Found FindBars(const QImage& image, const std::vector<Rgb>& bars)
    {
        for (int y = 0; y < image.height(); y += 3)
            for (int left = 0; left + 80 < image.width(); ++left) {
                if (!Near(Pixel(image, left, y), bars[0], 24))
                    continue;
                int right = left;
                while (right + 1 < image.width() && !Near(Pixel(image, right + 1, y), bars[0], 24))
                    ++right;
                // The row's extent: from the first bar to the last pixel of the last bar.
                int end = image.width() - 1;
                while (end > left && !Near(Pixel(image, end, y), bars[7], 24))
                    --end;
                const int width = end - left + 1;
                if (width < 160)
                    break;
                bool all = true;
                for (int i = 0; i < 8 && all; ++i)
                    all = Near(Pixel(image, left + (2 * i + 1) * width / 16, y), bars[size_t(i)], 24);
                if (all)
                    return Found{left, end, y};
                break;
            }
        return Found{};
    }
    void Key(uint8_t code)
    {
        xcb_connection_t* c = xcb_connect(x.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, rootWindow, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, rootWindow, 0, 0, 0);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
    std::vector<uint32_t> Shown(size_t from = 0) const
    {
        std::vector<uint32_t> shown;
        const auto log = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path()));
        for (size_t i = from; i < log.size(); ++i)
            if (shown.empty() || shown.back() != log[i].videoChecksum)
                shown.push_back(log[i].videoChecksum);
        return shown;
    }
    xscreen::Display x;
    HANDLE process = NULL;
};

TEST_F(VideoOnScreen, TheLiveInputShowsTheTapesBarsUntilTheOverlayIsStopped)
{
    Settings("InputChannel=16\nWindowWidth=760\nWindowHeight=640\nWindowLeft=10\nWindowTop=10\n");
    HWND w = Start("");
    ASSERT_NE(w, HWND(NULL));
    const std::vector<Rgb> bars = TapeBars();
    ASSERT_EQ(bars.size(), 8u);
    Found found;
    QImage image;
    for (int i = 0; i < 400 && found.left < 0; ++i) {
        image = x.root();
        if (!image.isNull())
            found = FindBars(image, bars);
        if (found.left < 0)
            ::Sleep(50);
    }
    if (found.left < 0)
        image.save(QString::fromStdString(root.path() + "/screen.png"));
    ASSERT_GE(found.left, 0) << "no colour bars on the screen (the screen: screen.png in the root)";
    // The picture fills the video rectangle: 720 wide for a 720 x 480 client or near it.
    const int width = found.right - found.left + 1;
    EXPECT_GE(width, 600);
    // Column means over a band of rows at each bar's centre, within 16 of FFmpeg's decode.
    for (int i = 0; i < 8; ++i) {
        const int cx = found.left + (2 * i + 1) * width / 16;
        const Rgb mean = ColumnMean(image, cx, found.y, found.y + 40);
        EXPECT_TRUE(Near(mean, bars[size_t(i)], 16))
            << "bar " << i << ": " << mean[0] << "," << mean[1] << "," << mean[2] << " against " << bars[size_t(i)][0]
            << "," << bars[size_t(i)][1] << "," << bars[size_t(i)][2];
    }

    // "Stop Overlay": the live picture goes, the view shows no bars any more.
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32772, 0));
    bool gone = false;
    for (int i = 0; i < 400 && !gone; ++i) {
        image = x.root();
        gone = !image.isNull() && FindBars(image, bars).left < 0;
        if (!gone)
            ::Sleep(50);
    }
    EXPECT_TRUE(gone) << "the bars stay after Stop Overlay";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
}

TEST_F(VideoOnScreen, SpacePlaysAndEscStopsThroughTheXServersKeyboard)
{
    const std::string clip = root.path() + "/keys.avi";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 150 "
                           "-c:v dvvideo -pix_fmt yuv411p '" + clip + "'").c_str()),
              0);
    auto source = dvworld::OpenDvFile(clip);
    ASSERT_TRUE(source);
    std::vector<uint32_t> expected;
    std::vector<uint8_t> frame(120000);
    for (int64_t n = 0; n < 150; ++n) {
        ASSERT_TRUE(source->ReadFrame(n, frame.data()));
        expected.push_back(dvworld::VideoChecksum(frame.data(), dvworld::Standard::Ntsc));
    }
    Settings("WindowWidth=760\nWindowHeight=640\nWindowLeft=10\nWindowTop=10\n");
    std::string path = "Z:" + clip;
    std::replace(path.begin(), path.end(), '/', '\\');
    HWND w = Start(path);
    ASSERT_NE(w, HWND(NULL));
    // The first frame on the output, then the window gets the keyboard by a click on it.
    for (int i = 0; i < 1200 && Shown().empty(); ++i)
        ::Sleep(50);
    ASSERT_FALSE(Shown().empty());
    ASSERT_TRUE(x.click(300, 300));
    const size_t mark = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())).size();
    constexpr uint8_t kSpace = 65, kEscape = 9;
    Key(kSpace);
    std::vector<uint32_t> played;
    for (int i = 0; i < 1200 && played.size() < 20; ++i) {
        played = Shown(mark);
        ::Sleep(50);
    }
    ASSERT_GE(played.size(), 20u) << "Space played nothing";
    const auto at = std::search(expected.begin(), expected.end(), played.begin() + 1, played.begin() + 19);
    EXPECT_NE(at, expected.end()) << "the frames in the file's order";
    Key(kEscape);
    // Stopped: the monitor's log stops growing before the clip's end.
    size_t before = 0, now = 1;
    for (int i = 0; i < 200 && before != now; ++i) {
        before = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())).size();
        ::Sleep(300);
        now = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())).size();
    }
    EXPECT_EQ(before, now);
    EXPECT_LT(Shown(mark).size(), 140u) << "Esc stopped the playback before the clip's end";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
}

}  // namespace
