/*
 * Turns capture lists into files and back: a text list with one row per line, which is written and
 * read here, and an archive of scene records, which is read. Writer and reader of the text list
 * share one field limit and one column order, so NextToken can cut apart what WriteBatchList puts
 * out. Both readers clear the caller's vector, check a row's points before appending it, and stop
 * at the caller's row count. Read and write failures arrive as MFC exceptions, which are caught
 * and deleted here and turned into results.
 */
#include "CaptureListFile.h"

#include "CaptureSizes.h"
#include "IndexData.h"
#include "TimeCode.h"

#include <afxcoll.h>

#include <cstring>
#include <set>

namespace capturelistfile {

namespace {

// Longest timecode field in characters. The writer cuts to it and the reader empties what exceeds
// it, so a written field is not too long to read back.
constexpr int kTokenLimit = 19;
constexpr int kPathLimit = 260;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The next token from p: up to a blank or tab, then the blanks after it skipped. A token
// longer than nLimit characters reads as empty.
CString NextToken(const char*& p, int nLimit)
{
    const char* start = p;
    // p moves past an overlong token too, so the fields after it keep their places. At the end of
    // the text the result is empty and p stays on the terminator.
    while (*p && !IsBlank(*p))
        ++p;
    CString token;
    if (p - start <= nLimit)
        token = CString(start, static_cast<int>(p - start));
    while (IsBlank(*p))
        ++p;
    return token;
}

}  // namespace

BOOL WriteBatchList(LPCTSTR lpszPath, const std::vector<RowText>& rows, BOOL bSeamless)
{
    CStdioFile file;
    if (!file.Open(lpszPath, CFile::modeCreate | CFile::modeWrite | CFile::typeText))
        return FALSE;
    try {
        file.WriteString("; No   In            Out           Duration      FileName\n");
        file.WriteString(";----+-------------+-------------+-------------+----------------------\n");
        int n = 0;
        for (const RowText& row : rows) {
            CString path = row.folder;
            if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
                path += '\\';
            path += row.name;
            const CString in = bSeamless ? CString(capturesizes::kNoTimecode) : row.in.Left(kTokenLimit);
            CString line;
            // The path comes last because it may hold blanks: the reader takes the rest of the
            // line for it.
            line.Format(" %3d   %s   %s   %s   %s\n", ++n, static_cast<LPCTSTR>(in),
                        static_cast<LPCTSTR>(row.out.Left(kTokenLimit)), static_cast<LPCTSTR>(row.duration.Left(kTokenLimit)),
                        static_cast<LPCTSTR>(path));
            file.WriteString(line);
        }
        // Closing writes out buffered text and can fail, so it belongs inside the try; Abort in
        // the handler closes without throwing.
        file.Close();
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

BOOL ReadBatchList(LPCTSTR lpszPath, BOOL bPal, BOOL bDropFrame, int nMaxRows, std::vector<ReadRow>& rows,
                   BOOL& bSeamless)
{
    rows.clear();
    CStdioFile file;
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText))
        return FALSE;
    char buffer[4096];
    try {
        while (static_cast<int>(rows.size()) < nMaxRows && file.ReadString(buffer, sizeof buffer)) {
            const char* p = buffer;
            while (IsBlank(*p))
                ++p;
            // This form of ReadString keeps the newline, but the last line of a file may have
            // none.
            size_t len = std::strlen(p);
            if (len > 0 && p[len - 1] == '\n')
                --len;
            CString line(p, static_cast<int>(len));
            if (line.IsEmpty() || line[0] == ';')
                continue;
            // q points into line's own buffer, so line must stay unchanged until the path has been
            // copied.
            const char* q = line;
            NextToken(q, kPathLimit);  // the row number
            ReadRow row;
            row.inText = NextToken(q, kTokenLimit);
            row.outText = NextToken(q, kTokenLimit);
            row.durationText = NextToken(q, kTokenLimit);
            CString path(q);
            path.TrimLeft(" \t");
            path.TrimRight(" \t");
            if (path.GetLength() > kPathLimit)
                path.Empty();
            if (row.inText.IsEmpty() || row.outText.IsEmpty() || row.durationText.IsEmpty() || path.IsEmpty())
                continue;
            row.path = path;
            const LONG in = capturesizes::ParseTimecodeField(row.inText, bPal, bDropFrame);
            const LONG out = capturesizes::ParseTimecodeField(row.outText, bPal, bDropFrame);
            const LONG duration = capturesizes::ParseTimecodeField(row.durationText, bPal, bDropFrame);
            // Asked until a row has been accepted: if the first candidate is refused, the next one
            // decides the kind afresh.
            if (rows.empty())
                bSeamless = in == -1;
            if (bSeamless) {
                // A segment of no frames cannot be captured (and would divide the run's
                // progress by nothing).
                if (duration < 1)
                    continue;
                // The line's Out is ignored here; a duration of 300 gives out 299.
                row.in = -1;
                row.out = duration - 1;
                row.duration = duration;
            } else {
                // Both points count as captured: in 100 and out 399 make 300 frames, and equal
                // points make one.
                if (in == -1 || out == -1 || out < in)
                    continue;
                row.in = in;
                row.out = out;
                row.duration = out - in + 1;
            }
            rows.push_back(row);
        }
    } catch (CException* e) {
        // A read error ends the loop, and the rows accepted before it are kept with a TRUE result.
        e->Delete();
    }
    file.Close();
    return TRUE;
}

IndexResult ReadIndexList(LPCTSTR lpszPath, BOOL bPal, BOOL bDropFrame, int nMaxRows, std::vector<IndexRow>& rows,
                          CString& strError)
{
    rows.clear();
    strError.Empty();
    CFile file;
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite))
        return indexCannotOpen;
    CObList records;
    IndexResult result = indexRead;
    try {
        CArchive ar(&file, CArchive::load);
        DWORD ignored;
        ar >> ignored >> ignored;
        records.Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        char text[512] = "";
        if (!e->GetErrorMessage(text, sizeof text))
            std::strcpy(text, "The index list file is damaged.");
        strError = text;
        e->Delete();
        result = indexDamaged;
    }
    // The archive makes whatever serialisable class the file names, and may hand one object
    // out twice: each distinct object is freed once, and a list with anything but scene
    // records is refused.
    std::set<CObject*> owned;
    // Runs after a failed read too, since records loaded before the exception may already be in
    // the list and need freeing.
    POSITION pos = records.GetHeadPosition();
    while (pos) {
        CObject* pOb = records.GetNext(pos);
        if (pOb == NULL)
            continue;
        owned.insert(pOb);
        if (result == indexRead && !pOb->IsKindOf(RUNTIME_CLASS(CIndexData))) {
            strError = "The index list file holds records of another kind.";
            result = indexDamaged;
        }
    }
    // The casts below hold because the loop above found nothing but CIndexData or null pointers.
    if (result == indexRead) {
        pos = records.GetHeadPosition();
        while (pos && static_cast<int>(rows.size()) < nMaxRows) {
            const CIndexData* pRecord = static_cast<const CIndexData*>(records.GetNext(pos));
            if (pRecord == NULL)
                continue;
            const CTimeCode& a = pRecord->GetInTimeCode();
            const CTimeCode& b = pRecord->GetOutTimeCode();
            const char sep = !bPal && bDropFrame ? ';' : ':';
            IndexRow row;
            row.inText.Format("%02d:%02d:%02d%c%02d", a.GetHour(), a.GetMinute(), a.GetSecond(), sep, a.GetFrame());
            row.outText.Format("%02d:%02d:%02d%c%02d", b.GetHour(), b.GetMinute(), b.GetSecond(), sep, b.GetFrame());
            row.in = TimecodeFieldsToFrames(a.GetHour(), a.GetMinute(), a.GetSecond(), a.GetFrame(), bPal, bDropFrame);
            row.out = TimecodeFieldsToFrames(b.GetHour(), b.GetMinute(), b.GetSecond(), b.GetFrame(), bPal, bDropFrame);
            if (row.in == -1 || row.out == -1 || static_cast<DWORD>(row.out) < static_cast<DWORD>(row.in))
                continue;
            rows.push_back(row);
        }
    }
    // CObList does not own its elements, so they are deleted here, after the rows have copied what
    // they need.
    for (CObject* pOb : owned)
        delete pOb;
    records.RemoveAll();
    file.Close();
    return result;
}

}  // namespace capturelistfile
