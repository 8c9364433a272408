// Message texts: the system's texts for its error codes, and formatting with inserts.
#pragma once

#include <win32/types.h>

#include <cstdarg>

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02

// System texts are English; a Japanese text exists for the errors that the suite shows to users
// (files, disks, the registry, privileges, restarts) and is given when the language asked for is
// Japanese. Language 0 and LANG_USER_DEFAULT ask for the user's language, LANG_SYSTEM_DEFAULT
// for the system's. With FORMAT_MESSAGE_ALLOCATE_BUFFER
// lpBuffer is an LPSTR* that receives a buffer to free with LocalFree.
WIN32_API DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                      LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
#define FormatMessage FormatMessageA
