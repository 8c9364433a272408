/*
 * Starts Qt offscreen before each test and lets tests draw and compare pixels on both sides of the
 * flush. FillSurface writes into a window's surface and marks it dirty, SurfacePixel reads that
 * surface back, and ScreenOf grabs what Qt has put on the screen. The flush is normally queued, so
 * a test waits with PumpGui between drawing and grabbing.
 */
#include "guitest.h"

#include <win32x/surface.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <cstring>

namespace guitest {

bool PumpGui(const std::function<bool()>& done)
{
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps.
    while (GetTickCount() - start < 10000) {
        usertest::PumpPending();
        if (done())
            return true;
        // The 50 ms limit has done() asked again even if no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    usertest::PumpPending();
    return done();
}

QImage ScreenOf(HWND topLevel)
{
    QWidget* form = winqt::FormWidget(topLevel);
    // Callers must check for this null image before reading pixels.
    if (!form || !form->windowHandle())
        return {};
    return form->windowHandle()->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void FillSurface(HWND topLevel, const RECT& r, uint32_t rgb)
{
    win32::detail::WithSurface(topLevel, [&](win32::detail::SurfaceView& v) {
        // Right and bottom are exclusive, and the rectangle is clipped to the surface. The stride
        // counts bytes, so it is applied before the cast.
        for (int y = std::max<int>(0, r.top); y < std::min<int>(v.height, r.bottom); ++y)
            for (int x = std::max<int>(0, r.left); x < std::min<int>(v.width, r.right); ++x)
                reinterpret_cast<uint32_t*>(v.bits + y * v.stride)[x] = 0xFF000000u | rgb;
    });
    win32::detail::MarkSurfaceDirty(topLevel, r);
}

uint32_t SurfacePixel(HWND topLevel, int x, int y)
{
    // A point outside the surface reads as 0, the same as black.
    uint32_t p = 0;
    win32::detail::WithSurface(topLevel, [&](win32::detail::SurfaceView& v) {
        if (x >= 0 && y >= 0 && x < v.width && y < v.height)
            p = reinterpret_cast<uint32_t*>(v.bits + y * v.stride)[x] & 0xFFFFFF;
    });
    return p;
}

HGLOBAL GlobalCopy(const void* data, size_t n)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), data, n);
    GlobalUnlock(h);
    return h;
}

HRESULT BlockDataObject::GetData(FORMATETC* fe, STGMEDIUM* sm)
{
    if (fe->cfFormat != format)
        return DV_E_FORMATETC;
    ++gets;
    sm->tymed = TYMED_HGLOBAL;
    sm->hGlobal = GlobalCopy(bytes.data(), bytes.size());
    // With no release object, the receiver owns the copy and frees it.
    sm->pUnkForRelease = nullptr;
    return S_OK;
}

void GuiTest::SetUp()
{
    // Static because QApplication keeps references to argc and argv.
    static int argc = 1;
    static char name[] = "winqt_tests";
    static char* argv[] = {name, nullptr};
    // Must precede Start: Qt picks its platform when the application is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    winqt::Start(argc, argv);
    usertest::UserTest::SetUp();
}

void GuiTest::TearDown()
{
    // Forms of this test's windows go with the windows; let Qt delete them.
    QApplication::processEvents();
    // processEvents leaves deferred deletes alone when no event loop is running, so they are sent
    // explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace guitest

