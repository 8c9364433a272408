/*
 * Sorts file names into media kinds by their extension and collects the media files of a folder
 * tree. MediaKindOf looks the name's ending up in a fixed table, ignoring case, and
 * ScanFolderForMedia calls itself for each subfolder, adding full paths to the caller's list.
 */
#include "MediaFiles.h"

#include <windows.h>

namespace {

struct KindRow {
    int kind;
    // The longest row holds 27 names, so a null is left at the end of each row for MediaKindOf to
    // stop at.
    const char* extensions[28];
};

const KindRow kKinds[] = {
    {0, {"AVI"}},
    {1, {"WAV"}},
    {2, {"BMP", "DIB", "JPG", "FPX", "TIF", "TGA", "TARGA", "PSD", "RLE", "JPEG", "JFIF", "PNTG", "PNT", "MAC",
         "PNG", "PIC", "PCT", "PICT", "QTIF", "QTI", "SGI", "RGB", "VDA", "ICB", "VST", "TIFF", "GIF"}},
    {3, {"CLR"}},
    {4, {"TDF"}},
    {5, {"MPG", "MPEG", "M2P", "M2V", "M2A", "MPA", "MPV", "DAT"}},
};

}  // namespace

int MediaKindOf(LPCTSTR lpszPath, bool* pMatched)
{
    CString name = lpszPath != NULL ? lpszPath : "";
    name.MakeUpper();
    for (const KindRow& row : kKinds)
        for (const char* ext : row.extensions) {
            if (ext == NULL)
                break;
            // The dot is compared too, so "clip.avi" matches AVI and "clipavi" does not.
            CString tail = CString(".") + ext;
            // Only a name longer than the dot and the extension has one.
            if (name.GetLength() > tail.GetLength() && name.Right(tail.GetLength()) == tail) {
                if (pMatched != nullptr)
                    *pMatched = true;
                return row.kind;
            }
        }
    if (pMatched != nullptr)
        *pMatched = false;
    // 0 is also the kind of an AVI file, so only pMatched tells the two apart.
    return 0;
}

void ScanFolderForMedia(const CString& strFolder, std::vector<CString>& files)
{
    CString base = strFolder;
    if (base.IsEmpty() || base.Right(1) != "\\")
        base += "\\";
    std::vector<CString> folders;
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA(base + "*.*", &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        // Skips "." and "..", which would make the recursion endless, along with other names that
        // begin with a dot.
        if (fd.cFileName[0] == '.')
            continue;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            folders.push_back(base + fd.cFileName);
        else if (IsMediaFile(fd.cFileName))
            files.push_back(base + fd.cFileName);
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
    // Entered only after the search handle is closed, so deep trees do not pile up open handles.
    for (const CString& f : folders)
        ScanFolderForMedia(f, files);
}
