// The proposed name of a clip's copy.
#include "CopyName.h"

#include <algorithm>

CString MakeCopyName(LPCTSTR lpszFolder, LPCTSTR lpszSource, BOOL bReference)
{
    CString source = lpszSource;
    const int slash = std::max(source.ReverseFind('\\'), std::max(source.ReverseFind('/'), source.ReverseFind(':')));
    CString name = source.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    if (dot >= 0)
        name = name.Left(dot);
    name += bReference ? "_REF" : "_CPY";
    CString folder = lpszFolder;
    if (!folder.IsEmpty() && folder.Right(1) != "\\")
        folder += "\\";
    for (int n = 0;; ++n) {
        CString file;
        file.Format("%s%d.avi", static_cast<LPCTSTR>(name), n);
        if (::GetFileAttributes(folder + file) == INVALID_FILE_ATTRIBUTES)
            return file;
    }
}
