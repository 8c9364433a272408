// The deck as the device control module sees it: the transport byte and the status byte of the
// board's DV status mirror, deck codes sent until the driver takes them, and the tape position
// in frames from the subcode packs or the driver's timecode.
#pragma once

#include <kvtx32.h>
#include <kvtx32_dvstatus.h>

#include <windows.h>

#include <cstdint>

namespace deck {

// The timecode rule of the board's standard: 25 frames a second on PAL, 30 on NTSC, with the
// drop-frame count when the board says so.
struct Rate {
    BOOL bPal = TRUE;
    BOOL bDropFrame = FALSE;
    int FramesPerSecond() const { return bPal ? 25 : 30; }
    static Rate OfBoard();
};

// Frames of a timecode, and back; -1 for a field out of its range.
LONG TimecodeToFrames(const Rate& rate, int h, int m, int s, int f);
void FramesToTimecode(const Rate& rate, LONG frames, int* h, int* m, int* s, int* f);

// The two bytes of the mirror the module reads.
BYTE Transport(const BYTE* pMirror);
BYTE Status(const BYTE* pMirror);
inline BOOL StatusValid(const BYTE* pMirror) { return (Status(pMirror) & dvstatus::kStatusValid) != 0; }

// The timecode pack of the mirror's three (each copied until two copies agree) in frames; -1
// when none is there or its bytes are all 0xFF.
LONG PackFrames(const BYTE* pMirror, const Rate& rate);
// The driver's timecode in frames (waiting for a fresh one or not); -1 when there is none.
LONG DriverFrames(const Rate& rate, BOOL bWait);

// KvtDeckControl every millisecond until the driver takes the code, at most for the given time;
// FALSE when it never did.
BOOL SendUntilTaken(DWORD dwCode, DWORD dwMilliseconds);

// The host mode of a transport byte (the deck's state as the host names it).
int16_t HostMode(BYTE transport);
// The deck codes of a new host mode with the deck in the transport state: a first code (0 for
// none) and the code; FALSE for a mode that is never sent.
BOOL ModeCodes(int16_t mode, BYTE transport, DWORD* pFirst, DWORD* pCode);
// The shuttle code of a speed, and whether the deck in the transport state is already where it
// leads (nothing to send); 0 when nothing is sent in that state at all.
DWORD ShuttleCode(int16_t speed, BYTE transport);

// The deck dialog's shuttle slider: what a move of the slider to a position, or the release of
// its thumb, sends (0: nothing) in a transport state, and whether shuttling goes on.
struct ShuttleStep {
    DWORD code = 0;
    BOOL shuttling = FALSE;
    BOOL toZero = FALSE;  // the slider goes back to 0
};
ShuttleStep ShuttleMove(BOOL bShuttling, BYTE transport, int nPosition, BOOL bInputChanged);
ShuttleStep ShuttleRelease(BOOL bShuttling, BYTE transport);

// Waits in 1 ms steps until the condition holds, at most for the given time.
template <class Pred>
BOOL WaitFor(Pred pred, DWORD dwMilliseconds)
{
    const DWORD dwStart = GetTickCount();
    for (;;) {
        if (pred())
            return TRUE;
        if (GetTickCount() - dwStart >= dwMilliseconds)
            return FALSE;
        Sleep(1);
    }
}

}  // namespace deck
