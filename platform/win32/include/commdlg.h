// The common dialogs of the layer: windows.h and the file and colour dialogs.
#pragma once

#include <windows.h>
#include <win32/commdlg.h>
