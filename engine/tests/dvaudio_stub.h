// The board as the DV audio tests see it: any adjustment a test sets, and the DV status mirror.
#pragma once

#include <windows.h>

namespace dvaudiotest {

// Every adjustment back to 0 (adjustment 1 to 1: PAL) and the mirror cleared.
void ResetBoard();
void SetAdjustment(DWORD id, DWORD value);
// The 1024 bytes of the DV interface status mirror.
BYTE* StatusMirror();

// A fresh board of the standard (adjustment 1), audio mode (adjustment 8, 0: locked) and
// unlocked-audio model (adjustment 32), and the engine's class-wide audio data read from it.
void UseBoard(bool pal, DWORD trackPitch = 0, DWORD unlockedMode = 0);

}  // namespace dvaudiotest
