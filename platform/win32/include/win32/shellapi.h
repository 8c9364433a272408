// The shell: ShellExecute opens a program, or a document with the program registered for its
// extension under HKEY_CLASSES_ROOT.
#pragma once

#include <win32/types.h>

// Results of ShellExecute at or below 32 (above 32 is success).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

WIN32_API HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                         LPCSTR lpDirectory, INT nShowCmd);

#define ShellExecute ShellExecuteA

// Files dropped on a window that accepts them (WM_DROPFILES): wParam is the drop, a global
// memory block holding a DROPFILES header and the names.
DECLARE_HANDLE(HDROP);

typedef struct _DROPFILES {
    DWORD pFiles;  // offset of the names from the start of the block
    POINT pt;      // where the files were dropped (client coordinates, or screen with fNC)
    BOOL fNC;
    BOOL fWide;    // names in UTF-16
} DROPFILES, *LPDROPFILES;

WIN32_API void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
// The number of files (iFile 0xFFFFFFFF), or name iFile copied to lpszFile (its length without
// the terminating zero; with a null buffer, the size it needs less one).
WIN32_API UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
WIN32_API BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt);
WIN32_API void WINAPI DragFinish(HDROP hDrop);

#define DragQueryFile DragQueryFileA
