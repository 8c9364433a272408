// Text literals of the generic character type: the layer's TCHAR is char (text is UTF-8), so
// _T("text") is the narrow literal.
#pragma once

#include <win32/types.h>

#define _T(s) s
