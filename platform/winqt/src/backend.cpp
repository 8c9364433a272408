// The window backend over Qt Widgets: forms of top-level windows, their flush from the retained
// surfaces, the GUI thread's waits in Qt's event dispatcher.
#include "forms.h"

#include <winqt/winqt.h>
#include <win32x/clock.h>
#include <win32x/surface.h>
#include <win32x/threads.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

namespace winqt {
namespace {

struct FlushState {
    QRegion dirty;
    bool queued = false;
};

struct Process {
    std::mutex lock;  // the maps below
    std::map<HWND, Form*> forms;
    std::map<HWND, FlushState> flushes;
    std::map<HWND, QPointer<QWidget>> attached;  // widgets kept over child windows
    std::vector<HWND> stack;  // the forms from the bottom up, as this process last stacked them
    std::vector<std::pair<QPointer<QWidget>, HWND>> keptAbove;  // Qt's own windows and their owners
    DWORD guiThread = 0;
    QObject* gui = nullptr;  // lives on the GUI thread: queued work goes through it
    bool ownsApp = false;
};

Process& P()
{
    static Process* p = new Process;
    return *p;
}

Qt::CursorShape ShapeOf(HCURSOR cursor)
{
    switch (win32::detail::CursorShapeOf(cursor)) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
    default: return cursor ? Qt::ArrowCursor : Qt::BlankCursor;
    }
}

void DirtyHook(HWND top, const RECT& r)
{
    Process& p = P();
    {
        std::lock_guard<std::mutex> guard(p.lock);
        FlushState& f = p.flushes[top];
        f.dirty += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (f.queued || !p.gui)
            return;
        f.queued = true;
    }
    // One queued flush per form, however many rectangles were drawn before it runs.
    QMetaObject::invokeMethod(p.gui, [top] {
        QRegion region;
        Form* form;
        {
            std::lock_guard<std::mutex> guard(P().lock);
            auto it = P().flushes.find(top);
            if (it == P().flushes.end())
                return;
            region = it->second.dirty;
            it->second = FlushState{};
            auto f = P().forms.find(top);
            form = f == P().forms.end() ? nullptr : f->second;
        }
        if (form)
            form->update(region.translated(0, form->menuStrip()));
    }, Qt::QueuedConnection);
}

// An owned window lies above its owner, always. A window manager keeps the desktop's windows so
// when it knows the owner (the transient parent); without one, nobody restacks them but the
// program: each raise of a form raises its owned forms after it, in their own order.
Form* OwnerForm(HWND hwnd)
{
    HWND owner = win32::detail::OwnerOf(hwnd);
    return owner ? FindForm(win32::detail::TopLevelWindowOf(owner)) : nullptr;
}

void Tie(Form* form)
{
    Form* owner = OwnerForm(form->hwnd());
    if (!owner || owner == form)
        return;
    owner->winId();
    form->winId();
    if (form->windowHandle() && form->windowHandle()->transientParent() != owner->windowHandle())
        form->windowHandle()->setTransientParent(owner->windowHandle());
}

void ToTop(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(P().lock);
    auto& stack = P().stack;
    stack.erase(std::remove(stack.begin(), stack.end(), hwnd), stack.end());
    stack.push_back(hwnd);
}

void RaiseOwned(HWND hwnd, int depth = 0)
{
    if (depth > 32)
        return;
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> guard(P().lock);
        for (HWND h : P().stack)
            if (h != hwnd && win32::detail::OwnerOf(h) && win32::detail::TopLevelWindowOf(win32::detail::OwnerOf(h)) == hwnd)
                owned.push_back(h);
    }
    for (HWND h : owned) {
        Form* form = FindForm(h);
        if (!form || !form->isVisible())
            continue;
        ToTop(h);
        form->raise();
        RaiseOwned(h, depth + 1);
    }
    std::vector<QPointer<QWidget>> kept;
    {
        std::lock_guard<std::mutex> guard(P().lock);
        auto& all = P().keptAbove;
        all.erase(std::remove_if(all.begin(), all.end(), [](auto& k) { return !k.first; }), all.end());
        for (auto& [w, owner] : all)
            if (owner == hwnd)
                kept.push_back(w);
    }
    for (auto& w : kept)
        if (w && w->isVisible())
            w->raise();
}

class Backend : public win32::detail::WindowBackend {
public:
    Backend() { timer_.setSingleShot(true); timer_.setTimerType(Qt::PreciseTimer); }

    bool createForm(HWND hwnd, const CREATESTRUCTA& cs) override
    {
        if (cs.style & WS_CHILD)
            return true;  // children draw into their top-level window's surface
        auto* form = new Form(hwnd);
        DWORD style = static_cast<DWORD>(cs.style), ex = cs.dwExStyle;
        // An owned window is one the desktop keeps above its owner (a transient window); a
        // window of the plain kind is never one.
        Qt::WindowFlags flags = cs.hwndParent ? Qt::Dialog : Qt::Window;
        if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION)
            flags |= Qt::FramelessWindowHint;
        else if (ex & WS_EX_TOOLWINDOW)
            flags = Qt::Tool;
        if (!(flags & Qt::FramelessWindowHint)) {
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (style & WS_SYSMENU)
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (style & WS_MINIMIZEBOX)
                flags |= Qt::WindowMinimizeButtonHint;
            if (style & WS_MAXIMIZEBOX)
                flags |= Qt::WindowMaximizeButtonHint;
        }
        if (ex & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        if (ex & WS_EX_NOACTIVATE)
            flags |= Qt::WindowDoesNotAcceptFocus;
        form->setWindowFlags(flags);
        form->setProperty("fixedSize", !(style & WS_THICKFRAME));
        if (cs.lpszName && !IS_INTRESOURCE(cs.lpszName))
            form->setWindowTitle(QString::fromUtf8(cs.lpszName));
        {
            std::lock_guard<std::mutex> guard(P().lock);
            P().forms[hwnd] = form;
        }
        form->place();
        return true;
    }

    void destroyForm(HWND hwnd) override
    {
        Form* form = nullptr;
        QPointer<QWidget> attached;
        {
            std::lock_guard<std::mutex> guard(P().lock);
            auto it = P().forms.find(hwnd);
            if (it != P().forms.end()) {
                form = it->second;
                P().forms.erase(it);
            }
            P().flushes.erase(hwnd);
            P().stack.erase(std::remove(P().stack.begin(), P().stack.end(), hwnd), P().stack.end());
            auto a = P().attached.find(hwnd);
            if (a != P().attached.end()) {
                attached = a->second;
                P().attached.erase(a);
            }
        }
        if (attached)
            attached->hide();
        if (form) {
            form->forget();
            form->hide();
            form->deleteLater();  // it may be inside one of its own event handlers
        }
    }

    void showForm(HWND hwnd, bool visible, int cmd) override
    {
        if (Form* form = FindForm(hwnd)) {
            bool quiet = cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA || cmd == SW_SHOWMINNOACTIVE ||
                         (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
            form->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
            // Some platforms activate every window they show: a window shown without activation
            // ignores that until it is clicked or activated by the program.
            form->setProperty("quiet", quiet);
            if (!visible) {
                form->hide();
                return;
            }
            Tie(form);
            if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE)
                form->showMinimized();
            else
                form->show();
            // A window mapped comes up on top of the others; what it owns stays above it.
            ToTop(hwnd);
            RaiseOwned(hwnd);
            return;
        }
        if (QWidget* w = Attached(hwnd))
            w->setVisible(visible && IsWindowVisible(hwnd));
    }

    void enableForm(HWND hwnd, bool enabled) override
    {
        // Input to a disabled window is refused by the input translation; the widget stays
        // enabled so that Qt keeps its focus handling. A widget over a child follows.
        if (QWidget* w = Attached(hwnd))
            w->setEnabled(enabled);
    }

    void moveForm(HWND hwnd, const RECT&) override
    {
        if (Form* form = FindForm(hwnd)) {
            form->place();
            return;
        }
        PlaceAttached(hwnd);
    }

    void setFormText(HWND hwnd, const std::string& text) override
    {
        if (Form* form = FindForm(hwnd))
            form->setWindowTitle(QString::fromStdString(text));
    }

    // The default of WM_PAINT: BeginPaint and EndPaint, so that a window that leaves its painting
    // to the default still gets its background (WM_ERASEBKGND, the class brush) where it was
    // invalidated, as a dialog does.
    void paintForm(HWND hwnd) override
    {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        win32::detail::ValidateWindowPaint(hwnd);
    }

    void activateForm(HWND hwnd) override
    {
        if (Form* form = FindForm(hwnd)) {
            form->setProperty("quiet", false);
            ToTop(hwnd);
            form->raise();
            RaiseOwned(hwnd);
            form->activateWindow();
        }
    }

    bool defaultProcessing(HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT&) override
    {
        NoteDefaultReached(hwnd, msg);
        if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)
            if (QWidget* w = Attached(hwnd)) {
                if (msg == WM_SETFOCUS)
                    w->setFocus(Qt::OtherFocusReason);
                else
                    w->clearFocus();
            }
        return false;
    }

    DWORD guiThreadId() override { return P().guiThread; }

    void waitForEvents(uint64_t deadline) override
    {
        uint64_t now = win32::detail::ClockNowMs();
        if (deadline != win32::detail::kClockNever) {
            if (deadline <= now) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                return;
            }
            timer_.start(static_cast<int>(std::min<uint64_t>(deadline - now, 0x7FFFFFFF)));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        timer_.stop();
    }

    void wake() override
    {
        if (auto* d = QAbstractEventDispatcher::instance(qApp ? qApp->thread() : nullptr))
            d->wakeUp();
    }

    void processPendingEvents() override
    {
        if (!TranslatingInput())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    void updateForm(HWND hwnd) override
    {
        Form* form = FindForm(hwnd);
        if (!form || !form->isVisible())
            return;
        // A form shown a moment ago may not be on the screen yet: let its window come up
        // (no input is handled here), then paint it now.
        if (!form->windowHandle() || !form->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        form->repaint();
    }

    void captureForm(HWND hwnd) override
    {
        OnGui([hwnd] {
            std::lock_guard<std::mutex> guard(P().lock);
            for (auto& [h, f] : P().forms) {
                bool mine = hwnd && win32::detail::TopLevelWindowOf(hwnd) == h;
                if (mine && f->isVisible() && QGuiApplication::platformName() == "xcb")
                    f->grabMouse();
                else if (!mine && QWidget::mouseGrabber() == f)
                    f->releaseMouse();
            }
        });
    }

    void setCursorShape(HCURSOR cursor) override
    {
        Qt::CursorShape shape = ShapeOf(cursor);
        OnGui([shape] {
            std::lock_guard<std::mutex> guard(P().lock);
            for (auto& [h, f] : P().forms)
                f->setCursor(shape);
        });
    }

    void setFormTopMost(HWND hwnd, bool topMost) override
    {
        if (Form* form = FindForm(hwnd)) {
            bool shown = form->isVisible();
            form->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
            if (shown) {
                Tie(form);  // the native window was made again
                form->show();  // changing the flags hides a shown widget
                RaiseOwned(hwnd);
            }
        }
    }

    void setFormLimits(HWND hwnd, POINT minTrack, POINT maxTrack) override
    {
        Form* form = FindForm(hwnd);
        if (!form)
            return;
        RECT in = win32::detail::NonClientInsets(hwnd);
        int strip = form->menuStrip();
        int dx = in.left + in.right, dy = in.top + in.bottom - strip;
        form->setMinimumSize(std::max(0, int(minTrack.x) - dx), std::max(0, int(minTrack.y) - dy));
        form->setMaximumSize(std::clamp(int(maxTrack.x) - dx, 0, QWIDGETSIZE_MAX),
                             std::clamp(int(maxTrack.y) - dy, 0, QWIDGETSIZE_MAX));
    }

    void menuBarChanged(HWND hwnd) override
    {
        OnGui([hwnd] {
            if (Form* form = FindForm(hwnd))
                form->update(QRect(0, 0, form->width(), std::max(1, form->menuStrip())));
        });
    }

    bool queryKeyDown(int vk, bool& down) override { return QueryDisplayKey(vk, down); }
    bool writeClipboard(const std::map<UINT, std::vector<uint8_t>>& formats) override { return WriteClipboard(formats); }
    bool readClipboard(UINT format, std::vector<uint8_t>& bytes) override { return ReadClipboard(format, bytes); }
    bool handOverDrag(const std::vector<std::string>& hostPaths, DWORD okEffects, DWORD& effect) override
    {
        return HandOverDrag(hostPaths, okEffects, effect);
    }

    RECT screenRect() override
    {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s)
            return RECT{0, 0, 1024, 768};
        QRect g = s->geometry();
        return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }

    static QWidget* Attached(HWND hwnd)
    {
        std::lock_guard<std::mutex> guard(P().lock);
        auto it = P().attached.find(hwnd);
        return it == P().attached.end() ? nullptr : it->second.data();
    }

    static void PlaceAttached(HWND child)
    {
        QWidget* w = Attached(child);
        if (!w)
            return;
        HWND top = win32::detail::TopLevelWindowOf(child);
        Form* form = FindForm(top);
        RECT cr, tr;
        if (!form || !win32::detail::ClientScreenRect(child, cr) || !win32::detail::ClientScreenRect(top, tr))
            return;
        if (w->parentWidget() != form)
            w->setParent(form);
        w->setGeometry(cr.left - tr.left, cr.top - tr.top + form->menuStrip(), cr.right - cr.left, cr.bottom - cr.top);
        w->setVisible(IsWindowVisible(child));
    }

private:
    QTimer timer_;  // ends a wait at the next timer of the queue
};

Backend* g_backend = nullptr;

}  // namespace

Form* FindForm(HWND topLevel)
{
    std::lock_guard<std::mutex> guard(P().lock);
    auto it = P().forms.find(topLevel);
    return it == P().forms.end() ? nullptr : it->second;
}

DWORD GuiThread()
{
    return P().guiThread;
}

bool OnGuiThread()
{
    return P().guiThread && P().guiThread == win32::detail::CurrentThreadId();
}

void OnGui(std::function<void()> fn)
{
    if (OnGuiThread() || !P().gui)
        fn();
    else
        QMetaObject::invokeMethod(P().gui, std::move(fn), Qt::QueuedConnection);
}

void KeepAbove(QWidget* window, HWND owner)
{
    HWND top = owner && IsWindow(owner) ? win32::detail::TopLevelWindowOf(owner) : nullptr;
    Form* form = top ? FindForm(top) : nullptr;
    if (!window || !form)
        return;
    form->winId();
    window->winId();
    if (window->windowHandle() && !window->parentWidget())
        window->windowHandle()->setTransientParent(form->windowHandle());
    std::lock_guard<std::mutex> guard(P().lock);
    P().keptAbove.emplace_back(window, top);
}

// ---- forms ----

Form::Form(HWND hwnd) : hwnd_(hwnd)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

int Form::menuStrip() const
{
    // The layer's menu bar height, part of the non-client insets.
    return hwnd_ && win32::detail::GetWindowMenuState(hwnd_) ? GetSystemMetrics(SM_CYMENU) : 0;
}

void Form::place()
{
    RECT c;
    if (!hwnd_ || !win32::detail::ClientScreenRect(hwnd_, c))
        return;
    int strip = menuStrip();
    QRect g(c.left, c.top - strip, c.right - c.left, c.bottom - c.top + strip);
    placing = true;
    if (property("fixedSize").toBool() && !g.isEmpty())
        setFixedSize(g.size());
    setGeometry(g);
    placing = false;
}

POINT Form::toClient(const QPointF& local) const
{
    return POINT{static_cast<LONG>(std::floor(local.x())), static_cast<LONG>(std::floor(local.y())) - menuStrip()};
}

POINT Form::toScreen(const QPointF& local) const
{
    RECT c{};
    win32::detail::ClientScreenRect(hwnd_, c);
    POINT p = toClient(local);
    return POINT{p.x + c.left, p.y + c.top};
}

void Form::paintEvent(QPaintEvent* e)
{
    if (!hwnd_)
        return;
    QPainter painter(this);
    int strip = menuStrip();
    QRegion wanted = e->region();
    if (strip && wanted.intersects(QRect(0, 0, width(), strip))) {
        // The menu bar as the layer drew it.
        painter.fillRect(QRect(0, 0, width(), strip), palette().window());
        win32::detail::WithMenuBarImage(hwnd_, [&](win32::detail::SurfaceView& v) {
            QImage bar(v.bits, v.width, v.height, v.stride, static_cast<QImage::Format>(v.qtFormat));
            painter.drawImage(QPoint(0, 0), bar);
        });
    }
    win32::detail::OverlayComposer overlay = win32::detail::GetOverlayComposer();
    if (overlay.activeFor && overlay.activeFor(hwnd_)) {
        // The overlay shows through the key in the final copy only. Painting straight into the
        // window's backing store (plain pixels at one to one), the surface is copied there under
        // its lock and composed in place: one pass over the pixels fewer.
        QPaintEngine* engine = painter.paintEngine();
        QImage* store = engine && engine->type() == QPaintEngine::Raster ? dynamic_cast<QImage*>(engine->paintDevice())
                                                                          : nullptr;
        const QTransform to = painter.deviceTransform();
        if (store && store->depth() == 32 && store->devicePixelRatio() == 1.0 &&
            to.type() <= QTransform::TxTranslate &&
            (store->format() == QImage::Format_RGB32 || store->format() == QImage::Format_ARGB32_Premultiplied)) {
            const QPoint shift(int(to.dx()), int(to.dy()));
            std::vector<std::pair<QRect, QPoint>> copied;  // client rectangles and where they went
            win32::detail::WithSurface(hwnd_, [&](win32::detail::SurfaceView& v) {
                QImage image(v.bits, v.width, v.height, v.stride, static_cast<QImage::Format>(v.qtFormat));
                if (image.format() != QImage::Format_RGB32)
                    return;
                for (const QRect& r : wanted) {
                    QRect src = r.translated(0, -strip).intersected(image.rect());
                    const QPoint at = src.topLeft() + QPoint(0, strip) + shift;
                    src = QRect(at, src.size()).intersected(store->rect()).translated(-at + src.topLeft());
                    if (src.isEmpty())
                        continue;
                    const QPoint dest = src.topLeft() + QPoint(0, strip) + shift;
                    for (int y = 0; y < src.height(); ++y)
                        std::memcpy(store->scanLine(dest.y() + y) + dest.x() * 4,
                                    image.constScanLine(src.top() + y) + src.left() * 4, size_t(src.width()) * 4);
                    copied.emplace_back(src, dest);
                }
            });
            RECT c{};
            win32::detail::ClientScreenRect(hwnd_, c);
            for (const auto& [src, dest] : copied) {
                RECT area{src.left(), src.top(), src.right() + 1, src.bottom() + 1};
                overlay.compose(hwnd_, POINT{c.left, c.top},
                                reinterpret_cast<uint32_t*>(store->scanLine(dest.y()) + dest.x() * 4),
                                int(store->bytesPerLine()), area);
            }
            return;
        }
        // Elsewhere (a grab into a pixmap, a scaled screen) the part to show is copied out under
        // the surface lock, composed, then drawn.
        QRect box = wanted.boundingRect().translated(0, -strip);
        bool copied = false;
        win32::detail::WithSurface(hwnd_, [&](win32::detail::SurfaceView& v) {
            QImage image(v.bits, v.width, v.height, v.stride, static_cast<QImage::Format>(v.qtFormat));
            box = box.intersected(image.rect());
            if (box.isEmpty() || image.format() != QImage::Format_RGB32)
                return;
            // The buffer stays from paint to paint: no new memory at every frame.
            if (composed_.width() < box.width() || composed_.height() < box.height())
                composed_ = QImage(std::max(box.width(), composed_.width()), std::max(box.height(), composed_.height()),
                                   QImage::Format_RGB32);
            for (int y = 0; y < box.height(); ++y)
                std::memcpy(composed_.scanLine(y), image.constScanLine(box.top() + y) + box.left() * 4,
                            size_t(box.width()) * 4);
            copied = true;
        });
        if (copied) {
            RECT c{};
            win32::detail::ClientScreenRect(hwnd_, c);
            RECT area{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
            overlay.compose(hwnd_, POINT{c.left, c.top}, reinterpret_cast<uint32_t*>(composed_.bits()),
                            composed_.bytesPerLine(), area);
            painter.setClipRegion(wanted);
            painter.drawImage(box.topLeft() + QPoint(0, strip), composed_, QRect(QPoint(0, 0), box.size()));
        }
        return;
    }
    // The copy to the screen runs under the surface lock: a drawing thread never tears it.
    bool drawn = win32::detail::WithSurface(hwnd_, [&](win32::detail::SurfaceView& v) {
        QImage image(v.bits, v.width, v.height, v.stride, static_cast<QImage::Format>(v.qtFormat));
        for (const QRect& r : wanted) {
            QRect src = r.translated(0, -strip).intersected(image.rect());
            if (!src.isEmpty())
                painter.drawImage(src.topLeft() + QPoint(0, strip), image, src);
        }
    });
    if (!drawn)
        painter.fillRect(e->rect(), Qt::white);
}

void Form::mousePressEvent(QMouseEvent* e)
{
    setProperty("quiet", false);
    RouteMouse(this, e, WM_LBUTTONDOWN);
}
void Form::mouseReleaseEvent(QMouseEvent* e) { RouteMouse(this, e, WM_LBUTTONUP); }
void Form::mouseDoubleClickEvent(QMouseEvent* e) { RouteMouse(this, e, WM_LBUTTONDOWN); }
void Form::mouseMoveEvent(QMouseEvent* e) { RouteMouse(this, e, WM_MOUSEMOVE); }
void Form::wheelEvent(QWheelEvent* e) { RouteWheel(this, e); }
void Form::keyPressEvent(QKeyEvent* e) { RouteKey(this, e, true); }
void Form::keyReleaseEvent(QKeyEvent* e) { RouteKey(this, e, false); }
void Form::inputMethodEvent(QInputMethodEvent* e) { RouteInputMethod(this, e, composing_); }
void Form::dragEnterEvent(QDragEnterEvent* e) { FormDragEnter(this, e); }
void Form::dragMoveEvent(QDragMoveEvent* e) { FormDragMove(this, e); }
void Form::dropEvent(QDropEvent* e) { FormDrop(this, e); }

bool Form::event(QEvent* e)
{
    // Tab and Backtab are keys of the window procedure, not Qt's focus chain.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QWidget::event(e);
}

void Form::closeEvent(QCloseEvent* e)
{
    // Qt never closes a form: the window decides through its system command.
    e->ignore();
    if (!hwnd_)
        return;
    if (GetActiveWindow() != hwnd_)
        SendMessageA(hwnd_, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(HTCLOSE, WM_LBUTTONDOWN));
    if (IsWindow(hwnd_) && IsWindowEnabled(hwnd_))
        PostMessageA(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Form::changeEvent(QEvent* e)
{
    // A window with WS_EX_NOACTIVATE is never activated by the desktop, not even by a click.
    if (e->type() == QEvent::ActivationChange && hwnd_ && isActiveWindow() && GetActiveWindow() != hwnd_ &&
        !property("quiet").toBool() && !(GetWindowLongA(hwnd_, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
        win32::detail::ActivateWindowFromForm(hwnd_);
    QWidget::changeEvent(e);
}

void Form::followFrame()
{
    // The window manager or the user moved or sized the form: the window follows, within its
    // size limits, with the messages of a move.
    if (placing || !hwnd_ || !isVisible())
        return;
    RECT c{};
    win32::detail::ClientScreenRect(hwnd_, c);
    QRect g = geometry();
    int strip = menuStrip();
    if (g.x() == c.left && g.y() + strip == c.top && g.width() == c.right - c.left && g.height() - strip == c.bottom - c.top)
        return;
    RECT in = win32::detail::NonClientInsets(hwnd_);
    int x = g.x() - in.left, y = g.y() + strip - in.top;
    int cx = g.width() + in.left + in.right, cy = g.height() - strip + in.top + in.bottom;
    placing = true;
    SetWindowPos(hwnd_, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    placing = false;
}

void Form::resizeEvent(QResizeEvent*)
{
    followFrame();
}

void Form::moveEvent(QMoveEvent*)
{
    followFrame();
}

// ---- start and stop ----

void Start(int& argc, char** argv)
{
    Process& p = P();
    if (!qApp) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") && *std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
        new QApplication(argc, argv);
        p.ownsApp = true;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    p.guiThread = win32::detail::CurrentThreadId();
    AttachDisplayKeys();
    static bool watching = false;
    if (!watching) {
        watching = true;
        WatchClipboard();
    }
    if (!p.gui)
        p.gui = new QObject;
    if (!g_backend)
        g_backend = new Backend;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, p.gui, [](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive && GetActiveWindow())
            win32::detail::DeactivateFromForm();
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, p.gui,
                     [](QSessionManager&) { win32::detail::EndSessionFromDesktop(); });
    win32::detail::SetWindowBackend(g_backend);
    win32::detail::SetSurfaceDirtyHook(&DirtyHook);
    InstallPresenter();
    InstallControlStyle();
    InstallCommonControls();
}

void Stop()
{
    RemoveControlStyle();
    RemoveCommonControls();
    RemovePresenter();
    win32::detail::SetSurfaceDirtyHook(nullptr);
    win32::detail::SetWindowBackend(nullptr);
}

QWidget* FormWidget(HWND topLevel)
{
    return FindForm(topLevel);
}

bool AttachWidget(HWND child, QWidget* widget)
{
    if (!widget || !IsWindow(child) || !(GetWindowLongA(child, GWL_STYLE) & WS_CHILD) ||
        !FindForm(win32::detail::TopLevelWindowOf(child)))
        return false;
    {
        std::lock_guard<std::mutex> guard(P().lock);
        P().attached[child] = widget;
    }
    widget->setProperty("winqtChild", QVariant::fromValue<qulonglong>(reinterpret_cast<uintptr_t>(child)));
    static ChildWidgetFilter* filter = new ChildWidgetFilter;
    widget->installEventFilter(filter);
    Backend::PlaceAttached(child);
    return true;
}

void DetachWidget(HWND child)
{
    std::lock_guard<std::mutex> guard(P().lock);
    auto it = P().attached.find(child);
    if (it == P().attached.end())
        return;
    if (it->second)
        it->second->setProperty("winqtChild", QVariant());
    P().attached.erase(it);
}

}  // namespace winqt

namespace {

bool StartDesktopLayer(int& argc, char** argv)
{
    winqt::Start(argc, argv);
    // A program without a screen has nobody to answer its message boxes: they stay with the
    // headless presenter, which logs them and answers with their default button.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        winqt::RemovePresenter();
        winqt::RemoveCommonDialogs();
    }
    return true;
}

// The desktop's layer is there as soon as this library is: loaded by the program entry's start
// of the layer, or linked.
struct DesktopLayerRegistration {
    DesktopLayerRegistration()
    {
        win32::detail::RegisterWindowLayer(win32::detail::kDesktopWindowLayer, &StartDesktopLayer);
    }
} g_desktopLayer;

}  // namespace
