// The forms of the window layer: one Qt widget per top-level window of the GUI thread.
#pragma once

#include <windows.h>
#include <win32x/windows.h>

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <map>
#include <vector>
#include <mutex>

namespace winqt {

class Form : public QWidget {
public:
    explicit Form(HWND hwnd);
    HWND hwnd() const { return hwnd_; }
    void forget() { hwnd_ = nullptr; }
    // Height of the menu bar strip above the client surface.
    int menuStrip() const;
    // Places the widget over the client rectangle the layer keeps.
    void place();
    bool placing = false;

    // Client coordinates of the top-level window from widget coordinates, and screen coordinates.
    POINT toClient(const QPointF& local) const;
    POINT toScreen(const QPointF& local) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    bool event(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void followFrame();
    HWND hwnd_;
    bool composing_ = false;
    QImage composed_;  // the final copy with the overlay, kept between paints
};

// Input translation (events.cpp).
void RouteMouse(Form* form, QMouseEvent* e, UINT kind);  // kind: press, release, move, double
void RouteWheel(Form* form, QWheelEvent* e);
void RouteKey(Form* form, QKeyEvent* e, bool down);
void RouteInputMethod(Form* form, QInputMethodEvent* e, bool& composing);
// A virtual key of a Qt key event (0 when none), and the lParam bits of a key message.
int VirtualKeyOf(const QKeyEvent* e);
LPARAM KeyLParam(const QKeyEvent* e, int vk, bool down);
// Whether the GUI thread is inside input translation (then Qt's events wait for its end).
bool TranslatingInput();

// Widgets over child windows: their input goes through the child's procedure first.
class ChildWidgetFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
// The default procedure got the message being handed to a child for its widget.
void NoteDefaultReached(HWND hwnd, UINT msg);

// The desktop's clipboard (exchange.cpp).
void WatchClipboard();
bool WriteClipboard(const std::map<UINT, std::vector<uint8_t>>& formats);
bool ReadClipboard(UINT format, std::vector<uint8_t>& bytes);

// Drops (exchange.cpp).
void FormDragEnter(Form* form, QDragEnterEvent* e);
void FormDragMove(Form* form, QDragMoveEvent* e);
void FormDrop(Form* form, QDropEvent* e);
bool HandOverDrag(const std::vector<std::string>& hostPaths, DWORD okEffects, DWORD& effect);

// The keyboard of the X display, asked directly (keys.cpp): AttachDisplayKeys on the GUI thread
// at the start; QueryDisplayKey from any thread, false when the display cannot tell.
void AttachDisplayKeys();
bool QueryDisplayKey(int vk, bool& down);

// The forms of the process.
Form* FindForm(HWND topLevel);
DWORD GuiThread();
bool OnGuiThread();

// A window of Qt's own (a message box, a file dialog) owned by a top-level window: the desktop
// keeps it above its owner, and each raise of the owner raises it after.
void KeepAbove(QWidget* window, HWND owner);

// Runs fn on the GUI thread (at once when called there).
void OnGui(std::function<void()> fn);

// The standard controls' parts in the desktop's style (style.cpp).
void InstallControlStyle();
void RemoveControlStyle();

// The message box presenter (msgbox.cpp).
void InstallPresenter();
void RemovePresenter();

// The rich edit's widgets and the file and colour dialogs (commctl.cpp).
void InstallCommonControls();
void RemoveCommonControls();
void RemoveCommonDialogs();

}  // namespace winqt
