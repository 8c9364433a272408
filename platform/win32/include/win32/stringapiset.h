// Conversions between the system code page's text (UTF-8) and UTF-16. With an output size of 0
// the size it needs comes back; an input size of -1 takes the input up to and with its
// terminating zero.
#pragma once

#include <win32/sysinfoapi.h>
#include <win32/types.h>
#include <win32/winerror.h>

#define MB_ERR_INVALID_CHARS 0x00000008

WIN32_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                         LPWSTR lpWideCharStr, int cchWideChar);
WIN32_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                         LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                         LPBOOL lpUsedDefaultChar);
