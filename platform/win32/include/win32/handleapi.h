// Handles of kernel objects: one process-local table for files, events, mutexes, threads ...
#pragma once

#include <win32/types.h>

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

WIN32_API BOOL WINAPI CloseHandle(HANDLE hObject);

// Duplicates a handle within the calling process (both process handles GetCurrentProcess()).
// DUPLICATE_CLOSE_SOURCE closes the source handle, also when the duplication fails.
WIN32_API BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                                      HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle,
                                      DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
