// The proposed name of a clip's copy.
#include "CopyName.h"

#include <algorithm>

CString MakeCopyName(LPCTSTR lpszFolder, LPCTSTR lpszSource, BOOL bReference)
{
    CString source = lpszSource;
    // The right-most of the three separators ends the folder part. With none, each search gives -1
    // and Mid(0) keeps the whole text. The dot is looked for only after this cut, so "D:\a.b\clip"
    // gives "clip" and not "a".
    const int slash = std::max(source.ReverseFind('\\'), std::max(source.ReverseFind('/'), source.ReverseFind(':')));
    CString name = source.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    if (dot >= 0)
        name = name.Left(dot);
    name += bReference ? "_REF" : "_CPY";
    CString folder = lpszFolder;
    if (!folder.IsEmpty() && folder.Right(1) != "\\")
        folder += "\\";
    // A failed attribute query counts as a free name, so with clip_CPY0.avi on disk the result is
    // clip_CPY1.avi.
    for (int n = 0;; ++n) {
        CString file;
        file.Format("%s%d.avi", static_cast<LPCTSTR>(name), n);
        if (::GetFileAttributes(folder + file) == INVALID_FILE_ATTRIBUTES)
            return file;
    }
}

namespace {

// The volume and index of an existing file; FALSE when it cannot be opened.
BOOL FileIdentity(LPCTSTR lpszPath, BY_HANDLE_FILE_INFORMATION* pInfo)
{
    // Access 0 asks for attributes only, and full sharing lets the open succeed while others read
    // or write the file.
    HANDLE h = ::CreateFile(lpszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    const BOOL ok = ::GetFileInformationByHandle(h, pInfo);
    ::CloseHandle(h);
    return ok;
}

}  // namespace

BOOL IsSameFile(LPCTSTR lpszFirst, LPCTSTR lpszSecond)
{
    if (CString(lpszFirst).CompareNoCase(lpszSecond) == 0)
        return TRUE;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!FileIdentity(lpszFirst, &a) || !FileIdentity(lpszSecond, &b))
        return FALSE;
    // A file index is unique only within its volume, so the serial number must match too.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}
