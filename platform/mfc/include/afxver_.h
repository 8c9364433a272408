// Build configuration of the class library: calling-convention words and the few switches that
// every header of the library shares. Included first by afx.h.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#define AFXAPI
#define AFX_CDECL
#define AFX_INLINE inline
#define AFX_DATA
#define AFX_NOVTABLE

// Debug builds (no NDEBUG) check ASSERT/VERIFY and write TRACE output.
#ifndef NDEBUG
#  ifndef _DEBUG
#    define _DEBUG 1
#  endif
#endif

// Iteration position of the lists and maps: an opaque pointer.
struct __POSITION {};
typedef __POSITION* POSITION;

// Class library archives and files are little-endian; so is every machine this runs on.
static_assert(sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(LONG) == 4, "archive word sizes");
