// The rich edit control of the layer: windows.h and its messages and structures.
#pragma once

#include <windows.h>
#include <win32/richedit.h>
