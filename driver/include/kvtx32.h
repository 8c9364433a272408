// kvtx32: the user-mode driver library of the DV board. Every program and plug-in that touches
// the board links it by these names. All functions use the standard calling convention; results
// are 32-bit values unless a pointer is returned (non-zero success, 0 failure).
#pragma once

#include <windows.h>

#define KVTX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// The command identifier of the WM_COMMAND that the interrupt thread posts to the callback
// window after every board interrupt; the long parameter carries the interrupt counter.
#define ID_BOARD_INTERRUPT 0x7FFF

// Library, shared memory and addresses.
KVTX_API DWORD WINAPI GetHostMachine(void);
KVTX_API LPVOID WINAPI GetBaseAddress(void);
KVTX_API LPVOID WINAPI GetRpsAddress(void);
KVTX_API LPVOID WINAPI GetDvmillAddress(void);
KVTX_API LPVOID WINAPI GetDmaAddress(void);
KVTX_API DWORD WINAPI GetBasePhysical(void);
KVTX_API DWORD WINAPI GetRpsPhysical(void);
KVTX_API DWORD WINAPI GetDmaPhysical(void);
KVTX_API DWORD WINAPI GetDmaLength(void);
KVTX_API DWORD WINAPI KvtGetInterruptCounter(void);
KVTX_API LPVOID WINAPI KvtGetCommonMem(void);
KVTX_API LPVOID WINAPI KvtAllocMem(DWORD size);
KVTX_API DWORD WINAPI KvtFreeMem(LPVOID address);
KVTX_API void WINAPI KvtSetCommonMem(LPVOID address);

// The callback window that receives ID_BOARD_INTERRUPT.
KVTX_API BOOL WINAPI SetCallbackWindowHandle(HWND window);
KVTX_API HWND WINAPI GetCallbackWindowHandle(void);
KVTX_API DWORD WINAPI DisableCallbackWindowHandle(void);
KVTX_API HWND WINAPI EnableCallbackWindowHandle(void);

// A zero-filled block kept for callers that look it up; nothing reads it.
extern KVTX_API DWORD kvtx_ThunkData32[16];

// Board connections.
KVTX_API BOOL WINAPI VPOpen(DWORD showSplash);
KVTX_API BOOL WINAPI VPClose(void);
KVTX_API BOOL WINAPI KvtInitialize(void);
KVTX_API BOOL WINAPI KvtTerminate(void);
KVTX_API DWORD WINAPI KvtGetVersion(void);

// The bridge's registers, its I2C master and the DEBI bus.
KVTX_API DWORD WINAPI VPReadReg(DWORD offset);
KVTX_API DWORD WINAPI VPWriteReg(DWORD offset, DWORD value);
KVTX_API BOOL WINAPI VPWriteI2C(WORD count, const BYTE* bytes);
KVTX_API BOOL WINAPI VPReadI2C(BYTE device, BYTE* out);
KVTX_API BOOL WINAPI VPDebiWriteIO(WORD address, DWORD value, DWORD width);
KVTX_API BOOL WINAPI VPDebiReadIO(WORD address, DWORD* out, DWORD width);
KVTX_API DWORD WINAPI KvtGpioIn(void);
KVTX_API DWORD WINAPI KvtGpioOut(DWORD unused);

// Board settings.
KVTX_API DWORD WINAPI KvtLoadConfiguration(void);
KVTX_API BOOL WINAPI KvtSaveConfiguration(void);

// Input selection.
KVTX_API BOOL WINAPI KvtSetInputChannel(DWORD route);

#ifdef __cplusplus
}
#endif
#include "kvtx32_av.h"
#include "kvtx32_dv.h"
