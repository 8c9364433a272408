// The multimedia header of the layer: windows.h and the time functions.
#pragma once

#include <windows.h>
#include <win32/timeapi.h>
