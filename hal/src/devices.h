// The device classes of VOLX and their factories.
#pragma once

#include <IHal.h>

namespace hal {

// Never fails.
IHal* CreateNullDevice();
// Throws when the board's resources cannot be set up.
IHal* CreateTavikDevice(void* argument);
IHal* CreateTavikRtDevice(void* argument);
IHal* CreateKelbrinRtDevice(void* argument);
IHal* CreateVordaneRtDevice(void* argument);
IHal* CreateSoftPlaybackDevice(void* argument);

// Paints a YUY2 picture of width x lines stretched into rect of the window (halftone), through
// the RGB buffer (made on first use with bytes 0x80, width x lines x 4 bytes). False without a
// device context.
bool PaintYuy2(HWND window, const RECT& rect, const uint8_t* picture, int width, int lines, uint8_t*& rgb);

}  // namespace hal
