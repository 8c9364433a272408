// Serial ports: "COM1" to "COM7", opened with CreateFile (also as "\\.\COM1"), read and written
// with ReadFile and WriteFile under the port's time-outs. A port is open to one handle at a time
// on the machine. What is on the other end of a port's line is the machine's business (the
// simulated world serves its devices there); with nothing there, what is written is lost and
// reads end at once with nothing, as their time-outs would.
#pragma once

#include <win32/types.h>

typedef struct _DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;
static_assert(sizeof(DCB) == 28);

// A read returns when its bytes are in, when ReadTotalTimeoutMultiplier * bytes +
// ReadTotalTimeoutConstant milliseconds have passed, or when more than ReadIntervalTimeout
// passed between two bytes; with MAXDWORD as the interval and both totals 0 it returns at once
// with what has arrived. All zero: no time-out. A read that times out succeeds with fewer bytes.
typedef struct _COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

// A port's line settings: what was set last (a port starts at 9600 baud, 8 data bits, no parity,
// one stop bit). A setting the port cannot take fails with ERROR_INVALID_PARAMETER.
WIN32_API BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB);
WIN32_API BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB);
WIN32_API BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
WIN32_API BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
// PURGE_RXCLEAR drops what arrived and was not read; writes are sent at once, so the other
// flags have nothing to drop.
WIN32_API BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags);
