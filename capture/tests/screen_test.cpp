// Zun Video on an X display of the test's own, read back from the X server as a person sees it:
// the video rectangle keyed for the overlay and without it, and play and stop from the keyboard
// through the X server.
#include "mainwindow.h"
#include "xscreen.h"

#include <dvworld/monitor.h>
#include <dvworld/tape.h>
#include <dvworld/world.h>

#include <kvtxdd_section.h>
#include <windows.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

// Channels come back as ints, so callers can sum and subtract them without wrapping at 255. The
// caller keeps x and y inside the image.
Rgb Pixel(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

// Each test gets its own machine root and X server. The order is Settings, then Start, then
// reading the screen or the monitor log; TearDown ends whatever program is still running.
class VideoOnScreen : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        // The screen has to hold the whole window: 760 by 640 at 10, 10 ends at 770, 650.
        ASSERT_TRUE(x.start(false, "1280x1024x24"));
        // Set in the test's own environment so that the program and whatever it starts inherit it.
        // QT_QPA_PLATFORM is cleared because a value such as "offscreen" would keep Qt from
        // drawing on this server.
        setenv("DISPLAY", x.name().c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a program can read it.
        std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=0.3\n[DV1]\nTransport=play\n";
    }
    void TearDown() override
    {
        // A test that fails an ASSERT returns before it closes the program. After a normal close
        // the process has already ended, and only the handle is left to release.
        if (process != NULL) {
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
    }
    // Replaces the whole file, so each call gives the full set of keys. Call it before Start.
    void Settings(const std::string& config)
    {
        std::ofstream(root.driveC() + "/Windows/zunvideo.ini") << "[Config]\n" << config;
    }
    // Returns the program's window, or NULL if the program cannot be started, exits early or shows
    // no window in 6000 polls of 10 ms, about a minute.
    HWND Start(const std::string& arguments)
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string line = "zunvideo.exe" + (arguments.empty() ? std::string() : " " + arguments);
        if (!::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
            return NULL;
        ::CloseHandle(pi.hThread);
        // Kept even when no window is found, so that TearDown can still end the program.
        process = pi.hProcess;
        for (int i = 0; i < 6000; ++i) {
            if (HWND w = capturetest::FindProgramWindow())
                return w;
            // The wait is also the pause between polls, and it notices at once a program that has
            // exited.
            if (::WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
                return NULL;
        }
        return NULL;
    }
    // Takes an X keycode, not a Windows virtual key. The press and release go through the XTEST
    // extension on a connection of their own, so the server treats them as typed keys.
    void Key(uint8_t code)
    {
        xcb_connection_t* c = xcb_connect(x.name().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, rootWindow, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, rootWindow, 0, 0, 0);
        // Requests are only queued by xcb. The reply to this one comes after the server has
        // handled both key events, so disconnecting cannot drop them. The reply is malloc'd and
        // belongs to the caller.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
    // The checksums of the frames put out, with runs of the same frame merged: A, A, B, B, A gives
    // A, B, A. "from" indexes the raw log, not the merged list; at or past its end the result is
    // empty.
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
    // NULL until Start has created a process; owned by the fixture and closed in TearDown.
    HANDLE process = NULL;
};

// The video rectangle shows the overlay's surface while it runs (where the view keys it) and the
// button face once "Stop Overlay" closed it.
TEST_F(VideoOnScreen, TheVideoRectangleIsKeyedUntilTheOverlayIsStopped)
{
    Settings("InputChannel=16\nWindowWidth=760\nWindowHeight=640\nWindowLeft=10\nWindowTop=10\n");
    HWND w = Start("");
    ASSERT_NE(w, HWND(NULL));
    // The view's middle, on the screen (the window at 10, 10, no window manager).
    const int cx = 10 + 380, cy = 10 + 320;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const Rgb faceRgb{GetRValue(face), GetGValue(face), GetBValue(face)};
    // Polls one pixel until it equals the colour (same is true) or differs from it (same is
    // false), for 600 tries 50 ms apart, at least 30 seconds. Polling is needed because the window
    // and overlay change in another process.
    auto waitFor = [&](const Rgb& colour, bool same) {
        // Stays at -1 if no capture succeeded, which the failure message then shows.
        Rgb seen{-1, -1, -1};
        for (int i = 0; i < 600; ++i) {
            const QImage image = x.root();
            if (!image.isNull()) {
                seen = Pixel(image, cx, cy);
                if ((seen == colour) == same)
                    return true;
            }
            ::Sleep(50);
        }
        ADD_FAILURE() << "at " << cx << "," << cy << ": " << seen[0] << "," << seen[1] << "," << seen[2];
        return false;
    };
    // Any colour but the button face counts, so the check does not depend on the picture in the
    // surface.
    EXPECT_TRUE(waitFor(faceRgb, false)) << "the overlay's surface";
    // Posted rather than sent, so the test does not block in the program's handler; the wait below
    // sees the effect.
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32772, 0));
    EXPECT_TRUE(waitFor(faceRgb, true)) << "the button face";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    // The time limit turns a program that hangs while closing into a failure instead of a stalled
    // test run.
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
}

// The live picture of DV1 in the window: the tape's colour bars, column by column as FFmpeg
// decodes a tape frame, scaled into the video rectangle that the overlay shows.
TEST_F(VideoOnScreen, TheLiveInputShowsTheTapesColourBars)
{
    constexpr int kWidth = 720, kLines = 480;
    // FFmpeg's picture of a frame of the deck's tape.
    dvworld::GeneratedTapeSettings tapeSettings;
    tapeSettings.standard = dvworld::Standard::Ntsc;
    auto tape = dvworld::MakeGeneratedTape(tapeSettings);
    // An NTSC DV frame is 10 sequences of 150 blocks of 80 bytes, 120000 bytes.
    std::vector<uint8_t> frame(120000);
    ASSERT_TRUE(tape->ReadFrame(0, frame.data()));
    const std::string dv = root.path() + "/bars.dv", rgb = root.path() + "/bars.rgb";
    std::ofstream(dv, std::ios::binary).write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f dv -i '" + dv + "' -f rawvideo -pix_fmt rgb24 '" + rgb + "'").c_str()), 0);
    std::vector<char> decoded(size_t(kWidth) * kLines * 3);
    ASSERT_TRUE(std::ifstream(rgb, std::ios::binary).read(decoded.data(), std::streamsize(decoded.size())));
    // The bars fill the top two thirds; the rows compared keep clear of their lower edge.
    const int firstRow = kLines / 10, lastRow = kLines * 6 / 10;
    // The mean colour of one source column over rows 48 to 287, which are 240 rows.
    auto expectedMean = [&](int column) {
        Rgb sum{0, 0, 0};
        // The bytes are read as char, which may be signed: without the cast below, 200 would be
        // added as -56.
        for (int y = firstRow; y < lastRow; ++y)
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += uint8_t(decoded[(size_t(y) * kWidth + size_t(column)) * 3 + size_t(c)]);
        for (int& v : sum)
            v /= lastRow - firstRow;
        return sum;
    };

    Settings("InputChannel=16\nWindowWidth=760\nWindowHeight=640\nWindowLeft=10\nWindowTop=10\n");
    HWND w = Start("");
    ASSERT_NE(w, HWND(NULL));
    // Where the overlay is shown, as its surface's section tells it.
    HANDLE mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, kvtxdd::kSectionBytes,
                                          kvtxdd::kSectionName);
    ASSERT_NE(mapping, HANDLE(NULL));
    // If the section already exists, the call above opens it; if not, it creates one filled with
    // zeros, so "shown" reads 0 and the loop below waits.
    auto* header = static_cast<kvtxdd::SurfaceHeader*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kvtxdd::kSectionBytes));
    ASSERT_NE(header, nullptr);
    // The program writes these words from another process, hence the atomic loads.
    auto word = [](int32_t& v) { return std::atomic_ref<int32_t>(v).load(); };
    for (int i = 0; i < 600 && !std::atomic_ref<uint32_t>(header->shown).load(); ++i)
        ::Sleep(50);
    ASSERT_TRUE(std::atomic_ref<uint32_t>(header->shown).load()) << "the overlay is shown";
    // The destination is left, top, right, bottom in screen pixels, so it indexes the root
    // window's picture directly.
    const int left = word(header->destination[0]), top = word(header->destination[1]);
    const int width = word(header->destination[2]) - left, height = word(header->destination[3]) - top;
    // Also keeps the divisions by width and height below away from zero and leaves enough columns
    // to compare.
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);

    // Columns clear of the bars' edges, each compared by its mean over the rows.
    std::vector<int> columns;
    // This x hides the fixture's display inside the loop. Each third column is tried and mapped
    // back to the tape's 720; those within 8 pixels of a bar's edge are left out, since scaling
    // blends the neighbours there.
    for (int x = 0; x < width; x += 3) {
        const int source = x * kWidth / width;
        const int intoBar = source % dvworld::kBarWidth;
        if (intoBar > 8 && intoBar < dvworld::kBarWidth - 8)
            columns.push_back(x);
    }
    std::string differences;
    for (int attempt = 0; attempt < 600; ++attempt) {
        // Starts afresh on each attempt, so a picture that had not settled yet does not count
        // against a later one that matches.
        differences.clear();
        const QImage image = x.root();
        if (!image.isNull()) {
            for (int column : columns) {
                Rgb sum{0, 0, 0};
                int rows = 0;
                for (int y = 0; y < height; ++y) {
                    const int source = y * kLines / height;
                    if (source < firstRow || source >= lastRow)
                        continue;
                    const Rgb p = Pixel(image, left + column, top + y);
                    for (int c = 0; c < 3; ++c)
                        sum[size_t(c)] += p[size_t(c)];
                    ++rows;
                }
                const Rgb want = expectedMean(column * kWidth / width);
                // Scaling and colour conversion shift values a little, so each channel may differ
                // by up to 16: for 180 wanted, 164 passes and 163 does not.
                for (int c = 0; c < 3; ++c)
                    if (std::abs(sum[size_t(c)] / rows - want[size_t(c)]) > 16) {
                        differences += " column " + std::to_string(column) + ": " + std::to_string(sum[0] / rows) + "," +
                                       std::to_string(sum[1] / rows) + "," + std::to_string(sum[2] / rows) + " for " +
                                       std::to_string(want[0]) + "," + std::to_string(want[1]) + "," +
                                       std::to_string(want[2]);
                        // One entry a column is enough, as it lists all three channels.
                        break;
                    }
            }
            if (differences.empty())
                break;
        }
        ::Sleep(50);
    }
    EXPECT_EQ(differences, "");
    ::UnmapViewOfFile(header);
    ::CloseHandle(mapping);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
}

// Frames are recognised by checksum: the clip's own are computed first, then looked for in the
// monitor log. Shown merges equal neighbours and "expected" does not, so the clip needs
// neighbouring frames that differ, as the test source's moving picture gives.
TEST_F(VideoOnScreen, SpacePlaysAndEscStopsThroughTheXServersKeyboard)
{
    const std::string clip = root.path() + "/keys.avi";
    // 150 frames at 30000/1001 a second last about 5 seconds.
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
    // The Z: drive shows the Linux root, so /tmp/a/keys.avi is passed as Z:\tmp\a\keys.avi.
    std::string path = "Z:" + clip;
    std::replace(path.begin(), path.end(), '/', '\\');
    HWND w = Start(path);
    ASSERT_NE(w, HWND(NULL));
    // The first frame on the output, then the window gets the keyboard by a click on it.
    for (int i = 0; i < 1200 && Shown().empty(); ++i)
        ::Sleep(50);
    ASSERT_FALSE(Shown().empty());
    // The keys go to the window under the pointer: the window must be on the screen first.
    for (int i = 0; i < 1200 && !x.windowAt(300, 300); ++i)
        ::Sleep(50);
    ASSERT_TRUE(x.windowAt(300, 300));
    ASSERT_TRUE(x.click(300, 300));
    // A raw log index taken after the click, so that frames put out before Space are left out of
    // "played".
    const size_t mark = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())).size();
    // X keycodes are the kernel's key codes plus 8: Space is 57 + 8, Escape 1 + 8.
    constexpr uint8_t kSpace = 65, kEscape = 9;
    Key(kSpace);
    std::vector<uint32_t> played;
    for (int i = 0; i < 1200 && played.size() < 20; ++i) {
        played = Shown(mark);
        ::Sleep(50);
    }
    ASSERT_GE(played.size(), 20u) << "Space played nothing";
    // The first entry may still be the frame that stood on the output before Space, so it is
    // skipped. The next 18 must appear in the clip as one unbroken run, starting anywhere; a
    // dropped frame fails. The size check above keeps begin() + 19 in range.
    const auto at = std::search(expected.begin(), expected.end(), played.begin() + 1, played.begin() + 19);
    EXPECT_NE(at, expected.end()) << "the frames in the file's order";
    Key(kEscape);
    // Stopped: the monitor's log stops growing before the clip's end.
    size_t before = 0, now = 1;
    // The two start values differ so that the loop runs at least once. It ends when the log has
    // not grown over 300 ms.
    for (int i = 0; i < 200 && before != now; ++i) {
        before = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())).size();
        ::Sleep(300);
        now = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())).size();
    }
    EXPECT_EQ(before, now);
    // Played to the end, the clip would give about 150 different frames; Esc comes soon after the
    // first 20.
    EXPECT_LT(Shown(mark).size(), 140u) << "Esc stopped the playback before the clip's end";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
}

}  // namespace
