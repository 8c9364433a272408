// The basic types of the layer (BOOL, DWORD, HWND, RECT, ...) and its calling-convention and
// helper macros, for headers that need no functions.
#pragma once

#include <win32/types.h>
