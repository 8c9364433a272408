// The splash window that the driver library shows while it brings the board up: a picture of the
// library's resources in a window of its own, top-most and centred, that takes no activation.
#pragma once

#include <afxwin.h>

namespace boardset {

// Makes and shows a splash (painted before the call returns) and registers it; null, with nothing
// registered, when it cannot be made.
HWND CreateSplash();
// Destroys a registered splash; FALSE for a window that is none.
BOOL DestroySplash(HWND window);
// Destroys every splash still up (the library is going).
void DestroyAllSplashes();

}  // namespace boardset
