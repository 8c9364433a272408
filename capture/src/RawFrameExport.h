// The raw export of a file's in-out range: its DV frames one after the other, without the AVI
// around them, into a file beside it whose name ends in "dvs".
#pragma once

#include <afxwin.h>

class CAVIThread;

class CRawFrameExport {
public:
    // The document's path with its last three characters replaced by "dvs".
    static CString TargetPath(const CString& strDocument);
    // Writes frames nIn..nOut (none when out is before in) as bare frames of nFrameBytes into a
    // new file. 0, or the system error of the create, read or write that failed; the file then
    // keeps what was written before it.
    static DWORD Write(CAVIThread& engine, LPCTSTR lpszTarget, LONG nIn, LONG nOut, DWORD nFrameBytes);
};
