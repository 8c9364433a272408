// The clips of the smart playback data file "msp.tsm" that the playback plug-in writes into the
// system temporary folder before it starts the capture program: the Main AV, Insert AV and two
// Ex Audio lists, of which the editor takes each clip's path, in and out for the bin.
#pragma once

#include <afxwin.h>

#include <vector>

struct SmartPlaybackClip {
    CString strPath;
    LONG nIn = 0;
    LONG nOut = 0;
};

// The clips of the four lists in their order. Counts and name lengths are the file's own: a
// record that goes past the end of the data ends the reading there, and the clips before it
// are kept.
std::vector<SmartPlaybackClip> ParseSmartPlaybackData(const BYTE* pData, size_t nSize);

// The file read whole; FALSE when it does not open.
BOOL ReadSmartPlaybackFile(LPCTSTR lpszPath, std::vector<SmartPlaybackClip>& clips);

// "msp.tsm" in the system temporary folder.
CString GetSmartPlaybackFileName();
