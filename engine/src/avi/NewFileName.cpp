// Numbered file names: the step every numbered name of the suite advances by.
#include "MediaUtil.h"

#include <afx.h>

#include <string>

void MakeNewFileName(CString& strPath)
{
    if (strPath.IsEmpty())
        return;
    const std::string path(static_cast<LPCTSTR>(strPath));
    // The base name runs from after the last folder separator (or the drive's colon) to the
    // last dot after it; the extension is that dot and what follows.
    const size_t slash = path.find_last_of("\\/:");
    const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    size_t baseEnd = path.find_last_of('.');
    if (baseEnd == std::string::npos || baseEnd < baseStart)
        baseEnd = path.size();
    std::string base = path.substr(baseStart, baseEnd - baseStart);

    size_t digits = 0;
    while (digits < base.size() && base[base.size() - 1 - digits] >= '0' && base[base.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0) {
        base += '0';
        digits = 1;
    }
    if (digits > 8)
        digits = 8;
    const std::string counted = base.substr(base.size() - digits);
    unsigned long counter = std::stoul(counted) + 1;
    if (counter == 100000000)
        counter = 0;
    std::string number = std::to_string(counter);
    if (number.size() < digits)
        number.insert(0, digits - number.size(), '0');
    base = base.substr(0, base.size() - digits) + number;

    strPath = (path.substr(0, baseStart) + base + path.substr(baseEnd)).c_str();
}

BOOL FindFreeFileName(CString& strPath)
{
    for (long i = 0; i < 100000000L; ++i) {
        MakeNewFileName(strPath);
        if (::GetFileAttributes(strPath) == INVALID_FILE_ATTRIBUTES)
            return TRUE;
    }
    return FALSE;
}
