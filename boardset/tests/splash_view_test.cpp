// The splash on screen (offscreen, or the X display of xvfb-run): painted before ordinal 11
// returns, with no message of the program run, and shown where the desktop's middle is.
#include "guitest.h"

#include <win32test/files.h>
#include <windows.h>
#include <winqt/winqt.h>

#include <QApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <testroot.h>

#include <cstdlib>
#include <cstring>

namespace {

using CreateSplash = HWND(WINAPI*)();
using DestroySplash = LONG(WINAPI*)(HWND);

// The GUI on the display the run asks for: offscreen, or the X display of xvfb-run.
QString StartGui()
{
    static int argc = 1;
    static char name[] = "boardset_view_tests";
    static char* argv[] = {name, nullptr};
    const char* platform = std::getenv("BOARDSET_VIEW_PLATFORM");
    const QString wanted = platform && *platform ? platform : "offscreen";
    setenv("QT_QPA_PLATFORM", wanted.toUtf8().constData(), 1);
    winqt::Start(argc, argv);
    return wanted;
}

template <class F>
F Ordinal(HMODULE module, int n)
{
    FARPROC p = GetProcAddress(module, MAKEINTRESOURCE(n));
    F f;
    std::memcpy(&f, &p, sizeof f);
    return f;
}

class SplashView : public win32test::MachineRootTest {
protected:
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), StartGui()); }
    void TearDown() override
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(SplashView, ThePictureIsPaintedBeforeTheCallReturnsAndReachesTheScreen)
{
    HMODULE boardset = LoadLibraryA("boardset.dll");
    ASSERT_NE(boardset, nullptr);
    HWND splash = Ordinal<CreateSplash>(boardset, 11)();
    ASSERT_NE(splash, nullptr);
    // The picture's light band across its middle, and its dark top, already in the window.
    constexpr uint32_t kBand = 0xD2DCE6;
    EXPECT_EQ(guitest::SurfacePixel(splash, 160, 60), kBand);
    EXPECT_NE(guitest::SurfacePixel(splash, 160, 10), kBand);
    EXPECT_TRUE(guitest::PumpGui([&] {
        QImage screen = guitest::ScreenOf(splash);
        return !screen.isNull() && (screen.pixel(160, 60) & 0xFFFFFF) == kBand;
    }));
    EXPECT_EQ(Ordinal<DestroySplash>(boardset, 12)(splash), 1);
    EXPECT_FALSE(IsWindow(splash));
    FreeLibrary(boardset);
}

}  // namespace
