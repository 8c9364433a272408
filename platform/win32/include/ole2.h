// OLE drag and drop of the layer.
#pragma once

#include <windows.h>
#include <win32/ole2.h>
