// The visible half of the window layer over Qt Widgets.
//
// Start makes the QApplication on the calling thread, which becomes the GUI thread: windows made
// on it get forms on screen; windows of other threads stay formless. The Qt platform is xcb when
// DISPLAY is set, else offscreen (QT_QPA_PLATFORM, when set, wins).
#pragma once

#include <windef.h>

class QWidget;

namespace winqt {

// Makes the application (once) and installs the window backend, the message box presenter and
// the flush of drawn surfaces. argc and argv must outlive the application.
void Start(int& argc, char** argv);
// Removes what Start installed; windows with forms must be gone.
void Stop();

// The widget that shows a top-level window of the GUI thread; null for other windows.
QWidget* FormWidget(HWND topLevel);

// Keeps a Qt widget over a child window: the widget follows the child's geometry, visibility and
// focus, and each of its mouse and key events goes to the child's window procedure first (as
// the window messages); only what the procedure leaves to the default reaches the widget. The
// widget is owned by the caller and released with DetachWidget (or when the child goes).
bool AttachWidget(HWND child, QWidget* widget);
void DetachWidget(HWND child);

}  // namespace winqt
