// The common controls of the layer: windows.h and the controls' classes, messages and structures.
#pragma once

#include <windows.h>
#include <win32/commctrl.h>
