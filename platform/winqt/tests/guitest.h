// Helpers of the tests of the visible half: the GUI started offscreen on the test's main thread,
// a pump that waits in Qt's dispatcher for a state, the pixels on the offscreen screen.
#pragma once

#include "usertest.h"

#include <winqt/winqt.h>
#include <win32x/windows.h>

#include <QImage>
#include <QWidget>

namespace guitest {

// Pumps the calling (GUI) thread's messages, waiting in the dispatcher between them, until
// done() holds; false when it still does not after ten seconds.
bool PumpGui(const std::function<bool()>& done);

// What the screen shows of a form (its backing store as the platform shows it).
QImage ScreenOf(HWND topLevel);

// Fills a rectangle of a top-level window's surface, as GDI would, and marks it drawn.
void FillSurface(HWND topLevel, const RECT& r, uint32_t rgb);
uint32_t SurfacePixel(HWND topLevel, int x, int y);

class GuiTest : public usertest::UserTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace guitest
