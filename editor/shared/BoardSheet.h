// The board's configuration sheet of the board settings module, run modally over a window.
#pragma once

#include <afxwin.h>

// Construct, DoModal and Destruct of the module's sheet (its entries by ordinal only); nothing
// when the module or an entry is missing.
void RunBoardSheet(HWND hParent);
