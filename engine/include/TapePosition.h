// Tape positions as DV frames carry them: the timecode packs of the first subcode block and the
// absolute track number in the ID bytes of its first three sync blocks. Frame numbers count as
// the media thread counts tape: in 32 bits, PAL at 25 frames a second, NTSC at 30 labels with
// or without drop-frame numbering.
#pragma once

#include <windows.h>

// The frame of a timecode, -1 when it lies beyond 32 bits or below 0.
LONG TapeTimecodeToFrame(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame, BOOL bPal, BOOL bDropFrame);
// The frame of a 5-byte timecode pack (header 0x13), -1 for another pack or one with a data
// byte of 0xFF.
LONG TapeFrameOfPack(const BYTE* pPack, BOOL bPal, BOOL bDropFrame);
// The first usable timecode pack of sync blocks 0, 2, 3 and 5 of the frame's first subcode
// block, -1 when there is none.
LONG TapeFrameOfFrame(const BYTE* pFrame, BOOL bPal, BOOL bDropFrame);
// The absolute track number in the frame's subcode ID bytes (23 bits).
DWORD TrackNumberOfFrame(const BYTE* pFrame);
