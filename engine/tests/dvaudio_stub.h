// The board as the DV audio tests see it: any adjustment a test sets, and the DV status mirror.
#pragma once

#include <windows.h>

namespace dvaudiotest {

// Every adjustment back to 0 (adjustment 1 to 1: PAL) and the mirror cleared.
void ResetBoard();
void SetAdjustment(DWORD id, DWORD value);
// The 1024 bytes of the DV interface status mirror.
BYTE* StatusMirror();

}  // namespace dvaudiotest
