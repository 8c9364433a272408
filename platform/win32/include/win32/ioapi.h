// Device requests and the completion of overlapped I/O.
#pragma once

#include <win32/types.h>

// Sends a request to the driver of a device opened as "\\.\NAME". Other handles fail with
// ERROR_INVALID_FUNCTION.
WIN32_API BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                      LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                      LPOVERLAPPED lpOverlapped);

// The result of an overlapped ReadFile, WriteFile or DeviceIoControl. Requests of the layer
// complete before the call that issued them returns, so bWait never has to wait.
WIN32_API BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                          LPDWORD lpNumberOfBytesTransferred, BOOL bWait);
