// INI profiles: the private-profile functions on any INI file and the profile functions on win.ini.
// A file name without a folder names a file in the Windows folder; a null file name is win.ini.
#pragma once

#include <win32/types.h>

// The result counts the characters copied without the terminating zero, so a cut-off value shows
// only in the number: with nSize 16 it is 15. When a null lpAppName or lpKeyName asks for a list
// of names, the list ends in two zeros and a cut-off one gives 14.
WIN32_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// The default is signed but the result is not: a default of -1 comes back as 0xFFFFFFFF, so cast
// the result to INT before testing for a negative value.
WIN32_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
WIN32_API DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                                 LPCSTR lpFileName);
WIN32_API DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
// A null lpString deletes the key and a null lpKeyName deletes the whole section, so check a
// pointer before passing it on as a value.
WIN32_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                 LPCSTR lpFileName);
// lpString is a run of zero-terminated "key=value" strings closed by one more zero, and it
// replaces what the section held.
WIN32_API BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

WIN32_API DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                         LPSTR lpReturnedString, DWORD nSize);
WIN32_API UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
WIN32_API DWORD WINAPI GetProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize);
WIN32_API BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
WIN32_API BOOL WINAPI WriteProfileSectionA(LPCSTR lpAppName, LPCSTR lpString);

#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define GetPrivateProfileSection GetPrivateProfileSectionA
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesA
#define WritePrivateProfileString WritePrivateProfileStringA
#define WritePrivateProfileSection WritePrivateProfileSectionA
#define GetProfileString GetProfileStringA
#define GetProfileInt GetProfileIntA
#define GetProfileSection GetProfileSectionA
#define WriteProfileString WriteProfileStringA
#define WriteProfileSection WriteProfileSectionA
