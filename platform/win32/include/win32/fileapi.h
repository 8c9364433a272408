// Files, folders, drives and paths. Paths are Windows paths ("C:\Windows\Temp\x.tmp"); the
// layer maps them to the machine's Linux folders.
#pragma once

#include <win32/types.h>

// ---- paths and drives ----

WIN32_API DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
WIN32_API BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
WIN32_API DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetFullPathName GetFullPathNameA
