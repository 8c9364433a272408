// The multimedia header of the layer: windows.h, the time functions and wave output.
#pragma once

#include <windows.h>
#include <win32/timeapi.h>
#include <win32/waveout.h>
