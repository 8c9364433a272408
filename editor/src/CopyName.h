// The name the editor proposes for a new AVI file written from a clip.
#pragma once

#include <afxwin.h>

// The clip's file name with "_REF" (a reference AVI) or "_CPY" (a copy) and the first number
// n for which "<folder>\<name>_CPY<n>.avi" does not exist yet, in place of its extension. Only
// the file part is given back; the folder is where the save dialog starts.
CString MakeCopyName(LPCTSTR lpszFolder, LPCTSTR lpszSource, BOOL bReference);

// Whether two paths name one file: the same text in any letter case, or one file however it is
// reached (another drive letter onto the same folder, a link). A file that does not exist is
// the same only by its text.
BOOL IsSameFile(LPCTSTR lpszFirst, LPCTSTR lpszSecond);
