// Media files by their names: the kind the timeline gives a file, and the media files of a
// folder dropped on the editor.
#pragma once

#include <afx.h>

#include <vector>

// 0 DV AVI, 1 WAVE, 2 still image, 3 colour clip, 4 title data, 5 MPEG; a name that matches no
// row of the table is kind 0 with *pMatched false.
int MediaKindOf(LPCTSTR lpszPath, bool* pMatched = nullptr);
inline bool IsMediaFile(LPCTSTR lpszPath)
{
    bool matched = false;
    MediaKindOf(lpszPath, &matched);
    return matched;
}
// The media files of a folder and of its subfolders, the folder's own files first; names that
// start with "." are passed over.
void ScanFolderForMedia(const CString& strFolder, std::vector<CString>& files);
