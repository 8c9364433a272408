// Timings of the visible half, run by hand (offscreen): each against the plain Qt way of doing
// the same, printed as a ratio.
//   1. a Qt mouse event to the window procedure, against postEvent to a QObject;
//   2. a 720 x 576 fill of a surface with its flush, against update of an image widget;
//   3. a keyed 720 x 576 overlay in the final copy, against drawImage of the same picture.
#include <kvtxdd.h>
#include <winqt/winqt.h>
#include <windows.h>
#include <win32x/surface.h>
#include <win32x/windows.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Times three paths through the layer and prints each as a ratio to its plain Qt counterpart, a
// ratio above 1 meaning the layer is slower. One visible popup window and its form serve the three
// parts in turn, so state left by one part carries into the next. The frame loops start a repaint
// and turn the Qt event loop until a paint counter moves, which keeps repaints from merging and
// puts the painting inside the measured time.
int g_moves = 0;
int g_paints = 0;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_MOUSEMOVE)
        ++g_moves;
    // Reports the whole window as client area, so mouse moves arrive as WM_MOUSEMOVE and not as
    // non-client messages.
    if (m == WM_NCHITTEST)
        return HTCLIENT;
    if (m == WM_SETCURSOR)
        return TRUE;
    return DefWindowProcA(h, m, w, l);
}

struct Counter : QObject {
    int n = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            ++n;
        return true;
    }
};

struct ImageWidget : QWidget {
    QImage image{720, 576, QImage::Format_RGB32};
    int paints = 0;
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, image);
        ++paints;
    }
};

struct PaintCounter : QObject {
    // Counts a paint of the form before the form handles it; returning false lets the event go on,
    // so the form still paints.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++g_paints;
        return false;
    }
};

// Empties the thread's message queue without blocking, so a round with nothing waiting costs one
// peek.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string root = std::filesystem::temp_directory_path() / "winqt-bench-root";
    std::filesystem::create_directories(root);
    setenv("TAVIK_ROOT", root.c_str(), 1);
    // Must precede Start, which creates the QApplication and picks a platform itself only when
    // this variable is unset.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    winqt::Start(argc, argv);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "Bench";
    RegisterClassA(&wc);
    // A popup without a caption gets a frameless form, and without a menu there is no strip above
    // the client area.
    HWND w = CreateWindowExA(0, "Bench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 720, 576, nullptr, nullptr, nullptr, nullptr);
    QWidget* form = winqt::FormWidget(w);
    // Lets the showing and first paints settle, in Qt's queue and the window's, before timing
    // begins.
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents();
        Pump();
    }

    // 1. Mouse events.
    const int kEvents = 20000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kEvents; ++i) {
        // Successive events differ in position and stay inside the window: i = 701 gives (1, 1).
        QPointF at(i % 700, (i / 700) % 500);
        QMouseEvent e(QEvent::MouseMove, at, form->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form, &e);
        // Pumping inside the timed loop charges the delivery to Proc to the event that caused it.
        Pump();
    }
    double layer = double(t.nsecsElapsed()) / kEvents;
    Counter c;
    t.restart();
    for (int i = 0; i < kEvents; ++i) {
        QCoreApplication::postEvent(&c, new QEvent(QEvent::User));
        // Delivers just this event to this receiver, keeping other queued work out of the
        // baseline; Qt deletes the event afterwards.
        QCoreApplication::sendPostedEvents(&c, QEvent::User);
    }
    double plain = double(t.nsecsElapsed()) / kEvents;
    std::printf("mouse event to procedure: %.0f ns, postEvent to a QObject: %.0f ns, ratio %.2f (%d moves)\n", layer,
                plain, layer / plain, g_moves);

    // 2. Fill and flush against update of an image widget.
    PaintCounter pc;
    form->installEventFilter(&pc);
    const int kFrames = 300;
    t.restart();
    for (int i = 0; i < kFrames; ++i) {
        // A new colour per frame. From i = 255 the product passes 24 bits, but the carry falls
        // into the top byte, which the OR holds at 0xFF.
        uint32_t colour = 0xFF000000u | uint32_t(i * 0x010203);
        // The fill as drawing does it: Qt's fill on an image over the surface's pixels.
        win32::detail::WithSurface(w, [&](win32::detail::SurfaceView& v) {
            // The QImage wraps the surface's memory without copying, so it must not outlive this
            // callback.
            QImage(v.bits, v.width, v.height, v.stride, static_cast<QImage::Format>(v.qtFormat)).fill(colour);
        });
        win32::detail::MarkSurfaceDirty(w, RECT{0, 0, 720, 576});
        int before = g_paints;
        // The dirty mark only queues an update, so the loop waits for the paint it leads to.
        while (g_paints == before)
            QApplication::processEvents();
    }
    double flush = double(t.nsecsElapsed()) / kFrames;
    ImageWidget iw;
    iw.setGeometry(0, 0, 720, 576);
    iw.show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    t.restart();
    for (int i = 0; i < kFrames; ++i) {
        iw.image.fill(QColor::fromRgb(0xFF000000u | uint32_t(i * 0x010203)));
        int before = iw.paints;
        iw.update();
        while (iw.paints == before)
            QApplication::processEvents();
    }
    double update = double(t.nsecsElapsed()) / kFrames;
    // Times are kept in nanoseconds per frame; dividing by 1000 prints microseconds.
    std::printf("720x576 fill + flush: %.0f us, image widget update: %.0f us, ratio %.2f\n", flush / 1000,
                update / 1000, flush / update);

    // 3. Keyed overlay in the final copy against a plain drawImage (the widget above).
    DDOpen(0);
    DWORD can;
    DDCanOverlay(&can, 0);
    DDCreateOverlay(w, 720, 576, 1);
    const uint32_t key = 0x100010;
    DDSetColorKey(key, key, 0);
    win32::detail::WithSurface(w, [&](win32::detail::SurfaceView& v) {
        for (int y = 0; y < v.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(v.bits + y * v.stride);
            // Fills the surface with the key colour, 0xFF100010 with its top byte, so the overlay
            // shows over the full picture. The stride counts bytes, hence the cast after the row
            // offset.
            std::fill(row, row + v.width, 0xFF000000u | key);
        }
    });
    RECT src{0, 0, 720, 576}, dst{0, 0, 720, 576};
    DDEnableOverlay(&src, &dst, 0);
    t.restart();
    for (int i = 0; i < kFrames; ++i) {
        int before = g_paints;
        // Repaints without touching the surface, so this measures the copy and composition but no
        // fill.
        form->update();
        while (g_paints == before)
            QApplication::processEvents();
    }
    double keyed = double(t.nsecsElapsed()) / kFrames;
    DDDisableOverlay(&src, &dst, 0);
    DDDestroyOverlay(0);
    DDClose(0);
    t.restart();
    // The image is not refilled here, unlike in part 2, to match the keyed loop.
    for (int i = 0; i < kFrames; ++i) {
        int before = iw.paints;
        iw.update();
        while (iw.paints == before)
            QApplication::processEvents();
    }
    double draw = double(t.nsecsElapsed()) / kFrames;
    std::printf("keyed 720x576 overlay: %.0f us, drawImage: %.0f us, ratio %.2f\n", keyed / 1000, draw / 1000,
                keyed / draw);
    DestroyWindow(w);
    return 0;
}
