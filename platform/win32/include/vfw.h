// Video for Windows: windows.h and the installable compressor host (ICOpen, ICCompress, ...).
#pragma once

#include <windows.h>
#include <win32/vfw.h>
