// Drawing to the board's output as the user sees it: a player's window on screen shows the board's
// picture where the codec painted the key, and the message of an unreadable reference on white. The
// board's video DMA into the overlay surface is played by the test: it writes the decoded frame the
// board shows, scaled to the overlay's size, as the board's scaler does.
#include "dvworldtest.h"
#include "guitest.h"
#include "resource.h"

#include <dvworld/monitor.h>
#include <dvworld/tape.h>
#include <kvtxdd.h>
#include <qmcmzdv.h>
#include <vfw.h>
#include <win32test/dialoguser.h>
#include <win32x/surface.h>
#include <winqt/winqt.h>

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const DWORD kMzdv = mmioFOURCC('M', 'Z', 'D', 'V');
constexpr int kLeft = 120, kTop = 90, kWidth = 360, kHeight = 288;

BITMAPINFOHEADER Header(int lines, WORD bits, DWORD compression)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 720;
    h.biHeight = lines;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    return h;
}

// The GUI on the display the run asks for: offscreen, or the X display of xvfb-run.
QString StartGui()
{
    static int argc = 1;
    static char name[] = "kvtxcodc_view_tests";
    static char* argv[] = {name, nullptr};
    const char* platform = std::getenv("KVTXCODC_VIEW_PLATFORM");
    const QString wanted = platform && *platform ? platform : "offscreen";
    setenv("QT_QPA_PLATFORM", wanted.toUtf8().constData(), 1);
    winqt::Start(argc, argv);
    return wanted;
}

class CodecDrawView : public dvtest::WorldTest {
protected:
    // On the manual clock with the ticker: the window waits in Qt's event loop, which the owned
    // clock does not see.
    CodecDrawView() { ownedClock = false; }
    void SetUp() override
    {
        const QString platform = StartGui();
        ASSERT_EQ(QGuiApplication::platformName(), platform);
        worldSettings.dv[0].standard = dvworld::Standard::Pal;
        Open(boardsim::VideoStandard::Pal);
        ASSERT_TRUE(
            ICInstall(ICTYPE_VIDEO, kMzdv, reinterpret_cast<LPARAM>("kvtxcodc.dll"), nullptr, ICINSTALL_DRIVER));
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "CodecDrawViewWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "player", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth, kHeight,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        UpdateWindow(window);
        dc = GetDC(window);
        hic = ICOpen(ICTYPE_VIDEO, kMzdv, ICMODE_DRAW);
        ASSERT_NE(hic, nullptr);
        format = Header(576, 24, kMzdv);
        format.biSizeImage = 144000;
    }
    void TearDown() override
    {
        if (hic)
            ICClose(hic);
        if (dc)
            ReleaseDC(window, dc);
        if (window)
            DestroyWindow(window);
        guitest::PumpGui([] { return true; });
        dvtest::WorldTest::TearDown();
    }

    LRESULT Begin()
    {
        return LRESULT(LONG(
            ICDrawBegin(hic, ICDRAW_HDC, nullptr, window, dc, 0, 0, kWidth, kHeight, &format, 0, 0, 720, 576, 25, 1)));
    }
    LRESULT Draw(const void* data, DWORD size)
    {
        return LRESULT(LONG(ICDraw(hic, 0, &format, const_cast<void*>(data), size, 0)));
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    HIC hic = nullptr;
    BITMAPINFOHEADER format{};
};

uint32_t Expand565(uint16_t p)
{
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

TEST_F(CodecDrawView, TheWindowShowsTheBoardsPictureWhereTheKeyIs)
{
    std::unique_ptr<dvworld::TapeSource> tape = dvworld::MakeGeneratedTape(dvworld::GeneratedTapeSettings{});
    std::vector<uint8_t> frame(144000);
    ASSERT_TRUE(tape->ReadFrame(0, frame.data()));
    ASSERT_EQ(Begin(), ICERR_OK);
    ASSERT_EQ(Draw(frame.data(), 144000), ICERR_OK);
    // The board holds the single frame on its output.
    ASSERT_TRUE(PumpUntil([&] { return world->monitor()->Shown() > 0; }, 10000));
    const std::vector<uint8_t> shown = world->monitor()->LastFrames().back();
    ASSERT_EQ(dvworld::VideoChecksum(shown.data(), dvworld::Standard::Pal),
              dvworld::VideoChecksum(frame.data(), dvworld::Standard::Pal));

    // The board's scaler writes the decoded picture at the overlay's size into the top-left of
    // the surface, 5-6-5: a quarter of the picture from its first field, each pixel the average of
    // the two it covers.
    BITMAPINFOHEADER rgb = Header(-576, 24, BI_RGB);  // top-down
    std::vector<uint8_t> picture(720 * 3 * 576);
    ASSERT_TRUE(SoftCodecDecodeDV(shown.data(), &rgb, picture.data()));
    DDINFORMATION info{};
    ASSERT_TRUE(DDGetInformation(&info, 0));
    ASSERT_EQ(info.dwType, 1u);
    std::vector<uint32_t> expected(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int sum[3] = {};
            for (int dx = 0; dx < 2; ++dx)
                for (int c = 0; c < 3; ++c)
                    sum[c] += picture[size_t(2 * y) * 2160 + size_t(2 * x + dx) * 3 + c];
            const int b = sum[0] / 2, g = sum[1] / 2, r = sum[2] / 2;
            expected[size_t(y) * kWidth + x] = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }

    // What the window itself holds is the key; what the screen shows is the picture.
    EXPECT_EQ(guitest::SurfacePixel(window, 0, 0), 0xFF00FFu);
    EXPECT_EQ(guitest::SurfacePixel(window, kWidth - 1, kHeight - 1), 0xFF00FFu);
    auto onScreen = [&](int x, int y, const QImage& s) { return s.pixel(x, y) & 0xFFFFFF; };
    QImage screen;
    ASSERT_TRUE(guitest::PumpGui([&] {
        screen = guitest::ScreenOf(window);
        if (screen.width() < kWidth || screen.height() < kHeight)
            return false;
        // The board's picture has reached the surface (its top left is the white bar), and the
        // screen shows the surface as it stands.
        const uint16_t* top = static_cast<const uint16_t*>(info.lpSurface);
        if (top[0] == 0)
            return false;
        for (int y = 0; y < kHeight; ++y) {
            const uint16_t* line =
                reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(info.lpSurface) + LONG(y) * info.lPitch);
            for (int x = 0; x < kWidth; ++x)
                if (onScreen(x, y, screen) != Expand565(line[x]))
                    return false;
        }
        return true;
    })) << QGuiApplication::platformName().toStdString();
    double sum = 0;
    int exact = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t got = onScreen(x, y, screen), want = expected[size_t(y) * kWidth + x];
            const uint16_t* line =
                reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(info.lpSurface) + LONG(y) * info.lPitch);
            exact += got == Expand565(line[x]);
            for (int c = 0; c < 24; c += 8) {
                const double d = double((got >> c) & 255) - double((want >> c) & 255);
                sum += d * d;
            }
        }
    EXPECT_EQ(exact, kWidth * kHeight) << "every pixel of the window shows the surface's pixel under it";
    const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(sum / (3.0 * kWidth * kHeight), 1e-9));
    EXPECT_GT(psnr, 35.0) << "the window against the decoded frame";
}

TEST_F(CodecDrawView, AnUnreadableReferenceSaysSoInTheWindow)
{
    ASSERT_EQ(Begin(), ICERR_OK);
    std::vector<uint8_t> record(16 + 32, 0);
    std::memcpy(record.data(), "REF ", 4);
    std::strcpy(reinterpret_cast<char*>(record.data() + 16), "C:\\gone\\source.avi");
    ASSERT_EQ(Draw(record.data(), DWORD(record.size())), ICERR_ERROR);
    // The message in black across the middle, on white.
    QImage screen;
    auto dark = [&] {
        int n = 0;
        for (int y = kHeight / 2 - 12; y < kHeight / 2 + 12; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += qGray(screen.pixel(x, y)) < 96;
        return n;
    };
    ASSERT_TRUE(guitest::PumpGui([&] {
        screen = guitest::ScreenOf(window);
        return screen.width() >= kWidth && (screen.pixel(2, 2) & 0xFFFFFF) == 0xFFFFFFu && dark() > 50;
    }));
    for (int x = 0; x < kWidth; ++x)
        EXPECT_EQ(screen.pixel(x, 10) & 0xFFFFFF, 0xFFFFFFu) << x;
}

// The about box over the player's window: the driver's texts and icon, closed with OK or Escape,
// while another thread of the application goes on using the codec.
TEST_F(CodecDrawView, TheAboutBoxShowsTheDriversTextsOverTheCallersWindow)
{
    // The query says there is one and shows nothing.
    EXPECT_EQ(ICSendMessage(hic, ICM_ABOUT, DWORD_PTR(-1), 0), LRESULT(ICERR_OK));
    EXPECT_EQ(FindWindowA(nullptr, "Tavik Video Codec"), nullptr);
    struct Case {
        const char* name;
        std::function<void(HWND)> close;
    } cases[] = {
        {"OK", [](HWND d) { win32test::Click(d, IDOK); }},
        {"Escape", [](HWND d) { QTest::keyClick(winqt::FormWidget(d), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        HWND owner = nullptr;
        bool icon = false;
        auto otherDone = std::make_shared<std::atomic<bool>>(false);
        auto otherResult = std::make_shared<std::atomic<long>>(0);
        win32test::ScriptedUser user({{"Tavik Video Codec", [&](HWND d) {
            owner = reinterpret_cast<HWND>(GetWindowLongPtrA(d, GWLP_HWNDPARENT));
            for (int id : {IDC_ABOUT_TITLE, IDC_ABOUT_VERSION, IDOK}) {
                char text[128] = {};
                GetDlgItemTextA(d, id, text, sizeof text);
                texts.push_back(text);
            }
            HWND picture = GetDlgItem(d, IDC_ABOUT_ICON);
            icon = (GetWindowLongA(picture, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                   SendMessageA(picture, STM_GETICON, 0, 0) != 0;
            std::thread other([hic = hic, otherDone, otherResult] {
                DWORD state[2] = {};
                otherResult->store(long(ICSendMessage(hic, ICM_GETSTATE, DWORD_PTR(state), sizeof state)));
                otherDone->store(true);
            });
            const auto start = std::chrono::steady_clock::now();
            while (!otherDone->load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                Sleep(0);
            if (otherDone->load())
                other.join();
            else
                other.detach();
            c.close(d);
        }}});
        EXPECT_EQ(ICSendMessage(hic, ICM_ABOUT, DWORD_PTR(window), 0), LRESULT(ICERR_OK));
        ASSERT_EQ(user.seen().size(), 1u);
        EXPECT_EQ(owner, window);
        EXPECT_EQ(texts, (std::vector<std::string>{"SARVICO Tavik AVI compression driver", "Version 2.93", "OK"}));
        EXPECT_TRUE(icon);
        EXPECT_TRUE(otherDone->load());
        EXPECT_EQ(otherResult->load(), 8);
        EXPECT_FALSE(IsWindow(user.seen()[0]));
    }
}

}  // namespace
