// Basic types, calling-convention macros and helper macros of the Win32-like layer.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define WINAPIV
#define APIENTRY
#define CALLBACK
#define PASCAL
#define __stdcall
#define __cdecl
#define _cdecl
#define __fastcall
#define FAR
#define NEAR
#define far
#define near
#define CONST const
#define IN
#define OUT
#define OPTIONAL
#define DECLSPEC_IMPORT
// Whatever stands in the brackets is dropped, so __declspec(dllexport) exports nothing here;
// WIN32_API and WIN32_CXXAPI do that.
#define __declspec(x)

// Functions of the layer with C linkage (the Win32 API) and with C++ linkage (hooks and helpers
// that other layers and tests use). The library is built with hidden visibility otherwise.
#define WIN32_API extern "C" __attribute__((visibility("default")))
// Without extern "C" the names stay mangled, so these functions can be overloaded and take C++
// types.
#define WIN32_CXXAPI __attribute__((visibility("default")))

// An int, so a true result may be any non-zero value; test against FALSE, not for equality with
// TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned char UCHAR;
typedef uint16_t WORD;
typedef uint16_t USHORT;
// Fixed at 32 bits because unsigned long has 64 on 64-bit Linux, which would change the layout of
// the structures built from it. LONG and ULONG are fixed for the same reason.
typedef uint32_t DWORD;
#define MAXDWORD 0xFFFFFFFFu
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORDLONG;
typedef uint64_t DWORD64;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef char CHAR;
typedef char TCHAR;
// UTF-16 units of two bytes. wchar_t has four on Linux, so u"..." literals fit this type and
// L"..." ones do not.
typedef char16_t WCHAR;
typedef float FLOAT;
typedef double DOUBLE;
// One byte, where BOOL has four: a pointer to one cannot stand in for a pointer to the other.
typedef BYTE BOOLEAN;
typedef void VOID;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
// Despite the DWORD in its name it is as wide as a pointer, so an address survives a cast to it
// and back; a cast to DWORD would lose the upper half in a 64-bit process.
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef intptr_t SSIZE_T;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef WORD LANGID;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef INT* PINT;
typedef INT* LPINT;
typedef UINT* PUINT;
typedef ULONG* PULONG;
typedef SIZE_T* PSIZE_T;
typedef char* LPSTR;
typedef char* PSTR;
typedef const char* LPCSTR;
typedef const char* PCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

// Both message parameters hold a pointer, but WPARAM is unsigned and LPARAM signed, which matters
// when a 32-bit value is widened into them.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed, so failure codes, which have the top bit set, test as less than zero.
typedef LONG HRESULT;

// Kernel object handles are process-local values, as on Windows.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;

// Gives each kind of handle its own pointer type, so passing an HDC where an HWND belongs does not
// compile. The struct is only a tag; handles are values and must not be dereferenced.
#define DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
// Window handles are system-wide 32-bit values carried in a pointer-sized handle type.
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
DECLARE_HANDLE(HACCEL);
DECLARE_HANDLE(HRSRC);
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
// Being void*, it takes an HPEN, HBRUSH or HFONT without a cast, but C++ needs a cast to turn the
// result back into the specific type.
typedef void* HGDIOBJ;
typedef void* FARPROC;
typedef void* PROC;

#define TRUE 1
#define FALSE 0
#ifndef NULL
// <cstddef> defines NULL already, so this is only a fallback.
#  define NULL nullptr
#endif
// Counts the terminating zero, leaving 259 characters for the path.
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// The step through LONG_PTR extends the sign, giving all ones at any pointer width. It is not
// null, so a null check does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// Access rights: the standard rights that every kind of object shares.
#define DELETE 0x00010000u
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define SYNCHRONIZE 0x00100000u
// The four rights DELETE, READ_CONTROL, WRITE_DAC and WRITE_OWNER together; STANDARD_RIGHTS_ALL
// adds SYNCHRONIZE.
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define MAXIMUM_ALLOWED 0x02000000L

// Can also be the true low half of a large file's size, so the last error has to decide whether
// the call failed.
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
// The low part comes first: MAKELONG(0x5678, 0x1234) is 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
// The result is unsigned. A coordinate of -5 packed in a message comes out as 65531 and must be
// cast to SHORT to be -5 again; the same goes for LOWORD.
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// The DWORD cast stops the sign of MAKELONG from spreading: a high word of 0x8000 gives
// 0x80000000, not 0xFFFFFFFF80000000, in a 64-bit process.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The sublanguage sits above ten bits of primary language: MAKELANGID(0x09, 0x01) is 0x0409, which
// PRIMARYLANGID and SUBLANGID split into 0x09 and 0x01.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
// Carries a 16-bit number in a string pointer: 101 becomes address 0x65. IS_INTRESOURCE must be
// asked before such a pointer is read as text.
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA MAKEINTRESOURCE
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define UNREFERENCED_PARAMETER(p) ((void)(p))
// Red is the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// Works on true arrays only; for a pointer, such as an array parameter, it divides the pointer's
// size instead.
#define _countof(a) (sizeof(a) / sizeof((a)[0]))
#define TEXT(s) s

typedef union _LARGE_INTEGER {
    // The low half comes first to match a little-endian QuadPart: 0x100000002 reads as HighPart 1
    // and LowPart 2. Only the high half carries the sign.
    struct { DWORD LowPart; LONG HighPart; };
    struct { DWORD LowPart; LONG HighPart; } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct { DWORD LowPart; DWORD HighPart; };
    struct { DWORD LowPart; DWORD HighPart; } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

// Aligned to four bytes only, so join the halves through ULARGE_INTEGER rather than casting the
// address to a 64-bit pointer.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    union {
        // The two halves of a 64-bit file position, sharing their place with Pointer.
        struct { DWORD Offset; DWORD OffsetHigh; };
        PVOID Pointer;
    };
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct tagPOINT { LONG x; LONG y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx; LONG cy; } SIZE, *PSIZE, *LPSIZE;
// right and bottom lie just outside the rectangle, so the width is right - left with nothing
// added.
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
