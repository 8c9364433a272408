// The shell functions of the layer: windows.h and ShellExecute, the dropped files.
#pragma once

#include <windows.h>
#include <win32/shellapi.h>
