// The desktop path: a window on a real X display (an Xvfb of the test's own), read back from the
// X server's image of its screen.
#include "guitest.h"
#include "xscreen.h"
#include <xwdscreen.h>

#include <winqt/winqt.h>
#include <win32x/windows.h>
#include <win32x/surface.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QWidget>

#include <ole2.h>
#include <win32x/input.h>
#include <win32x/paths.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A window of another program: it takes drops of files as a copy.
struct OtherProgram : QWidget {
    QList<QUrl> dropped;
    bool entered = false;
    OtherProgram()
    {
        setAcceptDrops(true);
        setGeometry(600, 400, 200, 200);
        show();
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        entered = true;
        e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        dropped = e->mimeData()->urls();
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
};

// Drops when the left button goes up.
struct Source : IDropSource {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        return escape ? DRAGDROP_S_CANCEL : (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

class Desktop : public usertest::UserTest {};

TEST_F(Desktop, WindowShowsWhereItWasPlacedWithWhatItDrew)
{
    xscreen::Display x;
    ASSERT_TRUE(x.start(false));
    setenv("DISPLAY", x.name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "winqt_desktop_tests";
    static char* argv[] = {name, nullptr};
    winqt::Start(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));

    usertest::Recorder r;
    HWND w = CreateWindowExA(0, usertest::kClass, "desktop", WS_POPUP, 100, 120, 200, 100, nullptr, nullptr, nullptr, &r);
    ASSERT_TRUE(w);
    // Blue with a red square at (20, 10) of the client area.
    win32::detail::WithSurface(w, [](win32::detail::SurfaceView& v) {
        for (int y = 0; y < v.height; ++y)
            for (int xx = 0; xx < v.width; ++xx)
                reinterpret_cast<uint32_t*>(v.bits + y * v.stride)[xx] =
                    (xx >= 20 && xx < 60 && y >= 10 && y < 50) ? 0xFFFF0000u : 0xFF0000FFu;
    });
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    std::string file = root.path() + "/screen.xwd";
    win32test::XwdScreen shot;
    bool seen = guitest::PumpGui([&] {
        return shot.take(file, x.name()) && shot.rgb(100 + 30, 120 + 20) == 0xFF0000u &&
               shot.rgb(100 + 150, 120 + 80) == 0x0000FFu;
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(shot.width, 1024u);
    EXPECT_EQ(shot.rgb(99, 119), 0x000000u);          // outside: the bare root
    EXPECT_EQ(shot.rgb(100, 120), 0x0000FFu);         // the client's first pixel
    EXPECT_EQ(shot.rgb(100 + 199, 120 + 99), 0x0000FFu);
    EXPECT_EQ(shot.rgb(100 + 200, 120 + 100), 0x000000u);
    EXPECT_EQ(shot.rgb(100 + 20, 120 + 10), 0xFF0000u);
    EXPECT_EQ(shot.rgb(100 + 19, 120 + 10), 0x0000FFu);

    // A move follows on the screen.
    MoveWindow(w, 300, 200, 200, 100, TRUE);
    bool moved = guitest::PumpGui([&] {
        return shot.take(file, x.name()) && shot.rgb(300 + 30, 200 + 20) == 0xFF0000u;
    });
    ASSERT_TRUE(moved);

    // A key held while the GUI thread is busy (not pumping) reads down: the display is asked.
    xcb_connection_t* other = xcb_connect(x.name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    EXPECT_FALSE(GetAsyncKeyState(VK_ESCAPE) & 0x8000);
    constexpr uint8_t kEscape = 9;
    xcb_test_fake_input(other, XCB_KEY_PRESS, kEscape, XCB_CURRENT_TIME, rootWindow, 0, 0, 0);
    xcb_flush(other);
    DWORD start = GetTickCount();
    bool down = false;
    while (!down && GetTickCount() - start < 10000)
        down = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
    EXPECT_TRUE(down);
    xcb_test_fake_input(other, XCB_KEY_RELEASE, kEscape, XCB_CURRENT_TIME, rootWindow, 0, 0, 0);
    xcb_flush(other);
    start = GetTickCount();
    while (down && GetTickCount() - start < 10000)
        down = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
    EXPECT_FALSE(down);

    // Files dragged out of the window go on as the desktop's drag: another program's window
    // takes them. The pointer is the display's: pressed on the window, moved over the other
    // program until it hears the drag, released there.
    auto shown = std::make_unique<OtherProgram>();
    OtherProgram& program = *shown;
    ASSERT_TRUE(guitest::PumpGui([&] { return program.isVisible() && program.windowHandle()->isExposed(); }));
    auto pointer = [&](uint8_t type, uint8_t detail, int16_t px, int16_t py) {
        xcb_test_fake_input(other, type, detail, XCB_CURRENT_TIME, rootWindow, px, py, 0);
        xcb_flush(other);
    };
    pointer(XCB_MOTION_NOTIFY, 0, 330, 230);
    pointer(XCB_BUTTON_PRESS, 1, 0, 0);
    ASSERT_TRUE(guitest::PumpGui([&] { return !r.of(WM_LBUTTONDOWN).empty(); }));
    HGLOBAL block = win32::detail::MakeDropFiles({"Z:\\tmp\\clip 0001.avi"}, POINT{}, false);
    auto* b = static_cast<const uint8_t*>(GlobalLock(block));
    guitest::BlockDataObject files(CF_HDROP, std::vector<uint8_t>(b, b + GlobalSize(block)));
    GlobalUnlock(block);
    GlobalFree(block);
    int step = 0;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (!program.entered)
            pointer(XCB_MOTION_NOTIFY, 0, int16_t(650 + step++ % 20), 450);
        else
            pointer(XCB_BUTTON_RELEASE, 1, 0, 0), mover.stop();
    });
    mover.start(30);
    SetCapture(w);
    win32::detail::SetCursorPosState(POINT{330, 230});
    win32::detail::PostInputMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(650, 450));
    Source source;
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&files, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    mover.stop();
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_COPY);
    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(win32::detail::ToLinuxPath("Z:\\tmp\\clip 0001.avi", host, error));
    ASSERT_EQ(program.dropped.size(), 1);
    EXPECT_EQ(program.dropped[0].toLocalFile().toStdString(), host);
    ReleaseCapture();
    shown.reset();
    xcb_disconnect(other);

    DestroyWindow(w);
    winqt::Stop();
    delete qApp;
}

}  // namespace
