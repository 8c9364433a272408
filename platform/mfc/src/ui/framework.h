// Class-library internal: what the framework's files share.
#pragma once

#include <afxwin.h>

namespace afx::detail {
// A prompt of the program's string table, else the class library's own.
CString LibraryPrompt(UINT nID);
}  // namespace afx::detail

