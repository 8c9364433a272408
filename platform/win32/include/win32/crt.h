// The C runtime's path helpers and stdio over Windows paths.
#pragma once

#include <win32/types.h>

#include <cstdio>

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Splits "C:\dir\name.ext" into "C:", "\dir\", "name" and ".ext"; any output may be null.
// Outputs must hold _MAX_DRIVE, _MAX_DIR, _MAX_FNAME and _MAX_EXT characters; longer parts are
// cut to fit.
WIN32_API void __cdecl _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts again, adding ':' after a drive, '\' after a folder and '.' before an
// extension where they are missing. path must hold _MAX_PATH characters.
WIN32_API void __cdecl _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// fopen of a Windows path: the path goes through the layer's drive mapping and case-insensitive
// lookup; the mode is the C runtime's ("rb", "w+t" ...; 't' and 'b' make no difference here).
WIN32_API FILE* win32_fopen(const char* windowsPath, const char* mode);
