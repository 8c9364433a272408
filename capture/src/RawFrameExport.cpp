/*
 * Copies frames one at a time from the engine to the target through one buffer of frame size. The
 * first failed read or write ends the loop, and its code is the result.
 */
#include "RawFrameExport.h"

#include <AVIThread.h>

#include <vector>

CString CRawFrameExport::TargetPath(const CString& strDocument)
{
    // "C:\a.avi" keeps its first five characters and gives "C:\a.dvs"; a name of three characters
    // or fewer gives just "dvs".
    const int keep = strDocument.GetLength() > 3 ? strDocument.GetLength() - 3 : 0;
    return strDocument.Left(keep) + "dvs";
}

DWORD CRawFrameExport::Write(CAVIThread& engine, LPCTSTR lpszTarget, LONG nIn, LONG nOut, DWORD nFrameBytes)
{
    HANDLE file = ::CreateFileA(lpszTarget, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() != 0 ? ::GetLastError() : ERROR_CANNOT_MAKE;
    std::vector<BYTE> frame(nFrameBytes);
    DWORD error = 0;
    // Both ends count: 10 to 12 writes three frames.
    for (LONG n = nIn; n <= nOut && error == 0; ++n) {
        if (!engine.ReadFrameRaw(n, frame.data())) {
            error = ERROR_READ_FAULT;
            break;
        }
        DWORD written = 0;
        if (!::WriteFile(file, frame.data(), nFrameBytes, &written, NULL) || written != nFrameBytes)
            error = ::GetLastError() != 0 ? ::GetLastError() : ERROR_DISK_FULL;
    }
    ::CloseHandle(file);
    return error;
}
