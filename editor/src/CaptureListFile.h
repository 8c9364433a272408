// The capture list's files: the batch list (".cbl"), a text file the setup dialog writes and
// reads back, and the index list (".rnl"), an archive of scene records whose in and out
// timecodes become batch rows.
#pragma once

#include <afx.h>

#include <vector>

namespace capturelistfile {

// A list row as the setup dialog's list shows it.
struct RowText {
    CString in, out, duration, name, folder;
};

// Writes the list in text mode (CR LF on disk): the two header lines, then a line per row.
// A seamless list writes "--:--:--:--" for every In. FALSE when the file cannot be created.
BOOL WriteBatchList(LPCTSTR lpszPath, const std::vector<RowText>& rows, BOOL bSeamless);

// An accepted line of a batch list: its values, the canonical texts of its fields and the
// path as the line gives it.
struct ReadRow {
    LONG in = -1, out = 0, duration = 0;
    CString inText, outText, durationText, path;
};

// Reads a batch list: at most nMaxRows accepted lines. The first accepted line decides the
// kind (bSeamless); a seamless row has in -1, out = duration - 1; a batch row's duration is
// out - in + 1. Lines that do not parse are skipped. FALSE when the file cannot be opened.
BOOL ReadBatchList(LPCTSTR lpszPath, BOOL bPal, BOOL bDropFrame, int nMaxRows, std::vector<ReadRow>& rows,
                   BOOL& bSeamless);

// A row taken from an index list: in and out frames and their timecode texts.
struct IndexRow {
    LONG in = 0, out = 0;
    CString inText, outText;
};

enum IndexResult { indexRead, indexCannotOpen, indexDamaged };

// Reads an index list: two 32-bit values, then the records. Records whose points are out of
// range or reversed are skipped; at most nMaxRows are taken. A damaged file, or one that holds
// anything but scene records, is refused whole (strError holds the reason); nothing read from it
// is kept.
IndexResult ReadIndexList(LPCTSTR lpszPath, BOOL bPal, BOOL bDropFrame, int nMaxRows, std::vector<IndexRow>& rows,
                          CString& strError);

}  // namespace capturelistfile
