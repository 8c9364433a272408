// The Tavik device as the user sees it: the played picture shows in the view through the
// overlay's key, and after the output is turned off the same picture stays, painted by GDI into
// the window's own pixels. Offscreen, and again on the X display of xvfb-run.
#include <IHal.h>

#include "volxload.h"

#include "avworldtest.h"
#include "guitest.h"

#include <hal/picture.h>

#include <win32x/paths.h>
#include <win32test/msgbox.h>
#include <winqt/winqt.h>

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kLeft = 120, kTop = 90, kWidth = 360, kHeight = 288;

QString StartGui()
{
    static int argc = 1;
    static char name[] = "hal_tavik_view_tests";
    static char* argv[] = {name, nullptr};
    const char* platform = std::getenv("HAL_VIEW_PLATFORM");
    const QString wanted = platform && *platform ? platform : "offscreen";
    setenv("QT_QPA_PLATFORM", wanted.toUtf8().constData(), 1);
    winqt::Start(argc, argv);
    return wanted;
}

// The grey of a flat luma value as the still painting converts it.
int StillGrey(int y)
{
    const uint8_t pair[4] = {uint8_t(y), 128, uint8_t(y), 128};
    uint8_t rgb[8] = {};
    hal::ConvertYuy2ToRgb(rgb, pair, 2, 1);
    return rgb[1];
}

// The grey of a luma value as the overlay shows its surface.
int Grey(int y)
{
    return std::clamp((y - 16) * 298 / 256, 0, 255);
}

bool Near(uint32_t rgb, int grey)
{
    for (int c = 0; c < 24; c += 8)
        if (std::abs(int((rgb >> c) & 255) - grey) > 4)
            return false;
    return true;
}

// What a test puts on screen: VOLX's device, the play module's main window (the timers' and the
// messages' owner) and the view the picture shows in.
struct DeviceWindows {
    // The device made, and the windows of a class of the test's with the background brush.
    void Open(const char* className, HBRUSH background, int viewWidth, int viewHeight)
    {
        volx = haltest::LoadVolx();
        ASSERT_NE(volx, nullptr);
        device = haltest::CreateDevice(volx);
        ASSERT_NE(device, nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = background;
        wc.lpszClassName = className;
        RegisterClassA(&wc);
        main = CreateWindowExA(0, className, "main", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr,
                               nullptr);
        view = CreateWindowExA(0, className, "view", WS_POPUP | WS_VISIBLE, kLeft, kTop, viewWidth, viewHeight,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(main && view);
        UpdateWindow(view);
    }
    void Close()
    {
        if (device)
            device->Release();
        if (volx)
            FreeLibrary(volx);
        if (view)
            DestroyWindow(view);
        if (main)
            DestroyWindow(main);
        device = nullptr;
        volx = nullptr;
        view = main = nullptr;
        guitest::PumpGui([] { return true; });
    }

    HMODULE volx = nullptr;
    IHal* device = nullptr;
    HWND main = nullptr;
    HWND view = nullptr;
};

class TavikOnScreen : public avtest::AvWorldTest
{
protected:
    void SetUp() override
    {
        const QString platform = StartGui();
        ASSERT_EQ(QGuiApplication::platformName(), platform);
        OpenWorld(true);
        on.Open("TavikOnScreenWindow", nullptr, kWidth, kHeight);
        ASSERT_FALSE(HasFatalFailure());
        device = on.device, main = on.main, view = on.view;
    }
    void TearDown() override
    {
        on.Close();
        AvWorldTest::TearDown();
    }

    DeviceWindows on;
    IHal* device = nullptr;
    HWND main = nullptr;
    HWND view = nullptr;
};

TEST_F(TavikOnScreen, ThePlayedPictureShowsAndStaysAsTheStill)
{
    ASSERT_EQ(device->Initialize(main, 48000, 0), 1);
    const RECT rect{0, 0, kWidth, kHeight};
    ASSERT_EQ(device->SetWindow(view, &rect), 1);
    ASSERT_EQ(device->Enable(view, 1), 1);
    ASSERT_EQ(device->Play(0, 100, 0), 1);
    // Pictures whose left half is light grey and right half dark: ten committed, and the rest of
    // the board's ring of 32 filled behind them. The board plays on through its ring past what
    // was committed, as far as a loaded machine lets the test fall behind it, so every slot holds
    // the picture; the still is then the board's picture wherever the board stands.
    for (int i = 0; i < 32; ++i) {
        if (i == 10) {
            ASSERT_EQ(device->Update(0), 1);
        }
        void* picture = nullptr;
        void* dv = nullptr;
        ASSERT_EQ(device->GetBuffers(&picture, &dv), 0);
        auto* p = static_cast<uint8_t*>(picture);
        for (int y = 0; y < 576; ++y)
            for (int x = 0; x < 720; ++x) {
                p[size_t(y) * 1440 + size_t(x) * 2] = x < 360 ? 180 : 60;
                p[size_t(y) * 1440 + size_t(x) * 2 + 1] = 128;
            }
    }
    QImage screen;
    auto shows = [&] {
        screen = guitest::ScreenOf(view);
        return screen.width() >= kWidth && Near(screen.pixel(90, 140), Grey(180)) &&
               Near(screen.pixel(270, 140), Grey(60));
    };
    ASSERT_TRUE(guitest::PumpGui(shows)) << QGuiApplication::platformName().toStdString() << " shows "
                                         << std::hex << screen.pixel(90, 140) << " and " << screen.pixel(270, 140);
    EXPECT_FALSE(Near(guitest::SurfacePixel(view, 90, 140), Grey(180))) << "the window itself holds the key";

    ASSERT_EQ(device->Stop(), 1);
    ASSERT_EQ(device->Enable(view, 0), 1);
    // The overlay is off; the picture the board held is now the window's own, painted with the
    // still picture's conversion.
    const int light = StillGrey(180), dark = StillGrey(60);
    ASSERT_TRUE(guitest::PumpGui([&] {
        return Near(guitest::SurfacePixel(view, 90, 140), light) && Near(guitest::SurfacePixel(view, 270, 140), dark);
    })) << std::hex << guitest::SurfacePixel(view, 90, 140);
    ASSERT_TRUE(guitest::PumpGui([&] {
        screen = guitest::ScreenOf(view);
        return screen.width() >= kWidth && Near(screen.pixel(90, 140), light) && Near(screen.pixel(270, 140), dark);
    })) << "on screen too";
}

// Without a working board the null device shows a flat gray picture in the view, and with the
// safe-mode switch the word "SafeMode" at the picture's top left; nothing outside the picture.
class NullDeviceOnScreen : public drivertest::LibraryTest
{
protected:
    void SetUp() override
    {
        const QString platform = StartGui();
        ASSERT_EQ(QGuiApplication::platformName(), platform);
        // The message of Initialize answered here rather than by a box on screen.
        answers = std::make_unique<win32test::ScriptedMessageBoxes>();
        drivertest::WriteStatus(0x4);  // the board's kernel driver did not start
        Attach();
        on.Open("NullOnScreenWindow", static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), kWidth + 40, kHeight + 40);
        ASSERT_FALSE(HasFatalFailure());
        device = on.device, main = on.main, view = on.view;
        ASSERT_EQ(device->Play(0, 10, 0), 0) << "the null device";
    }
    void TearDown() override
    {
        on.Close();
        answers.reset();
    }

    // How many pixels of the row band [top, bottom) x [left, right) are not the gray.
    static int NotGray(const std::function<uint32_t(int, int)>& pixel, int left, int top, int right, int bottom,
                       int grey)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += Near(pixel(x, y), grey) ? 0 : 1;
        return n;
    }

    std::unique_ptr<win32test::ScriptedMessageBoxes> answers;
    DeviceWindows on;
    IHal* device = nullptr;
    HWND main = nullptr;
    HWND view = nullptr;
};

TEST_F(NullDeviceOnScreen, ShowsTheGrayPictureAndSafeMode)
{
    constexpr int kX = 20, kY = 20;  // the picture's place in the view
    const int grey = StillGrey(0x80);
    ASSERT_EQ(device->Initialize(main, 48000, 0), 1);
    ASSERT_FALSE(answers->boxes().empty());
    EXPECT_EQ(answers->boxes().back().caption, "Sarvico DV Hardware") << "after the board library's own";
    const RECT rect{kX, kY, kX + kWidth, kY + kHeight};
    ASSERT_EQ(device->SetWindow(view, &rect), 1);
    ASSERT_EQ(device->Enable(view, 1), 1);
    ASSERT_EQ(device->Update(0), 1);
    auto own = [&](int x, int y) { return guitest::SurfacePixel(view, x, y); };
    ASSERT_TRUE(guitest::PumpGui([&] { return Near(own(kX + kWidth / 2, kY + kHeight / 2), grey); }))
        << std::hex << own(kX + kWidth / 2, kY + kHeight / 2);
    EXPECT_EQ(NotGray(own, kX, kY, kX + kWidth, kY + kHeight, grey), 0) << "the whole picture gray";
    EXPECT_EQ(NotGray(own, 0, 0, kWidth + 40, kY, 0), 0) << "nothing above the picture";

    ASSERT_EQ(device->ShowStatus(1), 1);  // the safe-mode switch
    ASSERT_EQ(device->Update(0), 1);
    ASSERT_TRUE(guitest::PumpGui([&] { return NotGray(own, kX, kY, kX + 80, kY + 16, grey) > 20; }))
        << "the word drawn at the top left";
    EXPECT_EQ(NotGray(own, kX, kY + 20, kX + kWidth, kY + kHeight, grey), 0) << "and nothing below its line";
    EXPECT_EQ(NotGray(own, kX + 100, kY, kX + kWidth, kY + 20, grey), 0) << "nor past the word";
    EXPECT_EQ(NotGray(own, 0, 0, kX, kY + kHeight, 0), 0) << "clipped to the picture";
    // The same on screen.
    QImage screen;
    ASSERT_TRUE(guitest::PumpGui([&] {
        screen = guitest::ScreenOf(view);
        if (screen.width() < kWidth + 40)
            return false;
        auto shown = [&](int x, int y) { return uint32_t(screen.pixel(x, y)); };
        return NotGray(shown, kX, kY, kX + 80, kY + 16, grey) > 20 &&
               NotGray(shown, kX, kY + 20, kX + kWidth, kY + kHeight, grey) == 0;
    })) << QGuiApplication::platformName().toStdString();

    ASSERT_EQ(device->ShowStatus(0), 1);
    ASSERT_EQ(device->Update(0), 1);
    ASSERT_TRUE(guitest::PumpGui([&] { return NotGray(own, kX, kY, kX + kWidth, kY + kHeight, grey) == 0; }))
        << "the switch off: the gray alone";
}

}  // namespace
