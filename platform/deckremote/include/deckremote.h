// The deck remote plug-ins "DECKIO_2.DLL", "DK422MII.DLL" and "DK422AJD.DLL": each drives a
// tape deck on a serial port over RS-422. The driver library loads the one an analog input's
// remote protocol names and calls these entries, C calling convention, from its interrupt thread.
#pragma once

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

// What Setup receives: the serial port ("COM1:" to "COM7:", or "NULL"), then the plug-in's file
// name, both zero-terminated.
typedef struct tagREMOTESETUPBLOCK {
    char port[260];
    char plugin[264];
} REMOTESETUPBLOCK;

// Opens the port: a handle, or 0 when the block names no serial port the plug-in can open.
typedef DWORD (*DECKREMOTESETUPPROC)(REMOTESETUPBLOCK* block);
typedef void (*DECKREMOTETERMINATEPROC)(DWORD handle);
// Present for the driver library's look-up only: it is never called and does nothing.
typedef DWORD (*DECKREMOTEDECKCOMMANDPROC)(void);
// Sends a deck command code of the driver's deck control (0-14, 65-91, 129-151); non-zero when
// the deck took it.
typedef DWORD (*DECKREMOTETRANSPORTCOMMANDPROC)(DWORD handle, DWORD code);
// Non-zero when the deck answered with its status: the transport state (numbered as the DV
// controller reports it) in bits 0-7, bit 8 with a tape in, bit 9 while it runs locked at
// normal speed. 0 when the deck does not answer or reports a failure.
typedef DWORD (*DECKREMOTETRANSPORTSTATUSPROC)(DWORD handle, DWORD* status);
// The deck's timecode as BCD, hours in byte 3 and frames in byte 0; and its user bits.
// Non-zero when the deck answered.
typedef DWORD (*DECKREMOTEGETTIMECODEPROC)(DWORD handle, DWORD* timecode);
typedef DWORD (*DECKREMOTEGETUSERBITPROC)(DWORD handle, DWORD* userBits);
// DECKIO_2 and DK422MII only; never called by the driver: 0.
typedef DWORD (*DECKREMOTEGETCTLTIMEPROC)(void);

#ifdef __cplusplus
}
#endif
