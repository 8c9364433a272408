// The board as the engine's tests see it: the adjustments that KvtGetAdjustment answers.
#pragma once

#include <windows.h>

namespace enginetest {

// Adjustment 1 (video standard, 1 = PAL) and 4 (drop-frame timecode), answered as given, so
// that a test can also show that PAL is tested first.
void SetBoardAdjustments(DWORD videoStandard, DWORD dropFrame);
// Any other adjustment (below 64) answered as given, as the 16-bit value the board keeps.
void SetBoardAdjustment(DWORD id, LONG value);

}  // namespace enginetest
