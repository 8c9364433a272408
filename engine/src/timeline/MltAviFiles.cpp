// Generated files of the timeline: still frame files and segment files go from their temporary
// ".tmp" names to ".dvf" names when the project is saved and back when its work is discarded;
// still clips get new pictures; and the picture reduction of the set-up preview.
#include "MltAvi.h"

#include <algorithm>
#include <new>

// Swaps the last three characters and keeps the dot, so the suffix comes without one: "a1.tmp"
// with "dvf" gives "a1.dvf". A name shorter than three characters comes back unchanged.
CString CMltAvi::ChangeSuffix(const CString& strName, const char* pszSuffix)
{
    if (strName.GetLength() < 3)
        return strName;
    return strName.Left(strName.GetLength() - 3) + pszSuffix;
}

// Case does not matter, and both suffixes count, so a file can go either way between the two
// names.
BOOL CMltAvi::IsGeneratedName(const CString& strName)
{
    // Only the engine's own files change names: a project may name any file.
    if (strName.GetLength() < 4)
        return FALSE;
    const CString strTail = strName.Right(3);
    return strTail.CompareNoCase("tmp") == 0 || strTail.CompareNoCase("dvf") == 0;
}

namespace {

BOOL IsCommittedName(const CString& strName)
{
    return strName.GetLength() >= 3 && strName.Right(3).CompareNoCase("dvf") == 0;
}

}  // namespace

// Leaves the still open for reading again under whichever name the file ends up with. A still
// whose name is not a generated one is not touched, not even closed.
void CMltAvi::RenameStill(CAVIThread* pMedia, const char* pszSuffix)
{
    const CString strOld = pMedia->GetStillPath();
    if (!IsGeneratedName(strOld))
        return;
    const CString strNew = ChangeSuffix(strOld, pszSuffix);
    // Windows does not normally rename a file that is held open, so the handle goes first.
    pMedia->GetAviFile().Close();
    // Saving a project twice meets names that already end in "dvf": the file is then closed and
    // opened again without a rename.
    if (strNew.CompareNoCase(strOld) != 0) {
        try {
            CFile::Rename(strOld, strNew);
        } catch (CFileException*) {
            // The file still has its old name here. It is opened again under it so that the clip
            // keeps its picture, and the same exception goes on to the caller, who owns it.
            pMedia->ReopenStill(strOld);
            throw;
        }
    }
    pMedia->ReopenStill(strNew);
}

// Both the name and the file object are the caller's and are updated in place. The name changes
// after the rename has succeeded, so on failure it still matches the file on disk. A render
// without a file object gets one here.
void CMltAvi::RenameSegment(CString* pName, CNoBufferingFile*& pSegment, const char* pszSuffix)
{
    if (!pName || !IsGeneratedName(*pName))
        return;
    const CString strOld = *pName;
    const CString strNew = ChangeSuffix(strOld, pszSuffix);
    if (pSegment)
        pSegment->Close();
    else
        pSegment = new CNoBufferingFile;
    if (strNew.CompareNoCase(strOld) != 0) {
        try {
            CFile::Rename(strOld, strNew);
        } catch (CFileException*) {
            pSegment->Open(strOld, CNoBufferingFile::modeRead);
            throw;
        }
    }
    *pName = strNew;
    pSegment->Open(strNew, CNoBufferingFile::modeRead);
}

// An exception from a rename ends the loop. Stills renamed before it keep their new names, and a
// later call passes over their rename because the names already match.
void CMltAvi::CommitStillFiles()
{
    for (CAVIThread* p : m_Media)
        if (p->IsStillFrame())
            RenameStill(p, "dvf");
}

void CMltAvi::CommitRenderFiles()
{
    for (Transition& t : m_Trans)
        if (t.wRendered)
            RenameSegment(t.pRenderedName, t.pSegment, "dvf");
    for (Title& t : m_Titles)
        if (t.wRendered)
            RenameSegment(t.pRenderedName, t.pSegment, "dvf");
}

// Lists the files under their saved names, stills first, then transitions, then titles. Files
// still called ".tmp" are left out, and the caller's array is emptied first.
void CMltAvi::GetDvfFiles(CStringArray& names) const
{
    names.RemoveAll();
    for (const CAVIThread* p : m_Media)
        if (p->IsStillFrame() && IsCommittedName(p->GetStillPath()))
            names.Add(p->GetStillPath());
    for (const Transition& t : m_Trans)
        if (t.wRendered && t.pRenderedName && IsCommittedName(*t.pRenderedName))
            names.Add(*t.pRenderedName);
    for (const Title& t : m_Titles)
        if (t.wRendered && t.pRenderedName && IsCommittedName(*t.pRenderedName))
            names.Add(*t.pRenderedName);
}

// Stills and renders are treated differently: a still holds the picture of a clip and is renamed
// back, while a rendered segment is deleted and its render flag cleared.
void CMltAvi::RevertToTempFiles()
{
    for (CAVIThread* p : m_Media)
        if (p->IsStillFrame())
            RenameStill(p, "tmp");
    // The segment is closed before the delete, since an open handle would hold the file. The flag
    // is cleared even when there is no file to delete.
    auto drop = [](CString* pName, CNoBufferingFile* pSegment, WORD& wRendered) {
        if (!wRendered)
            return;
        if (pSegment)
            pSegment->Close();
        if (pName && IsGeneratedName(*pName) && GetFileAttributes(*pName) != INVALID_FILE_ATTRIBUTES)
            DeleteFile(*pName);
        wRendered = 0;
    };
    for (Transition& t : m_Trans)
        drop(t.pRenderedName, t.pSegment, t.wRendered);
    for (Title& t : m_Titles)
        drop(t.pRenderedName, t.pSegment, t.wRendered);
}

// Serves both tracks and two kinds of input. With a name, pFrameOrMedia is a picture of
// nFrameBytes bytes to be written to a still file; without one, it is a finished CAVIThread that
// the engine takes over.
BOOL CMltAvi::ReplaceStill(BOOL bInsert, int nIndex, LPCTSTR lpszName, const void* pFrameOrMedia, DWORD nFrameBytes,
                           LONG nLength)
{
    // The job is stopped last, so a wrong index or a null pointer does not interrupt a running
    // one.
    if ((bInsert ? !ValidIns(nIndex) : !ValidClip(nIndex)) || !pFrameOrMedia || !StopJobAndWait())
        return FALSE;
    CAVIThread*& pClipMedia = bInsert ? m_Ins[nIndex].pMedia : m_Main[nIndex].pMedia;
    CAVIThread* pOld = pClipMedia;
    // This clip is left out of the search, so the answer tells whether some other clip uses the
    // same media. Shared media must not be overwritten or deleted, or the other clip would change
    // too.
    const BOOL bShared = bInsert ? MediaInUse(pOld, -1, nIndex) : MediaInUse(pOld, nIndex, -1);
    if (lpszName) {
        CAVIThread* pMedia = pOld;
        if (bShared) {
            pMedia = NewObject<CAVIThread>();
            if (!pMedia) {
                NoMemory();
                return FALSE;
            }
        }
        if (!pMedia->CreateStillFile(lpszName, static_cast<const BYTE*>(pFrameOrMedia), nFrameBytes)) {
            if (pMedia != pOld)
                delete pMedia;
            return FALSE;
        }
        if (pMedia != pOld) {
            // The new object joins the list and the clip after its file has been written; until
            // then a failure can simply delete it.
            m_Media.push_back(pMedia);
            pClipMedia = pMedia;
        }
    } else {
        CAVIThread* pGiven = static_cast<CAVIThread*>(const_cast<void*>(pFrameOrMedia));
        // The old media leaves both collections before it is deleted, so no stale pointer stays in
        // them. Media given back to its own clip is kept.
        if (!bShared && pOld != pGiven) {
            m_Media.erase(std::remove(m_Media.begin(), m_Media.end(), pOld), m_Media.end());
            m_MediaClosed.erase(pOld);
            delete pOld;
        }
        // The pool gives up its pointer because m_Media holds the object from now on; one object
        // must not have two owners.
        for (CAVIThread*& p : m_Pool)
            if (p == pGiven)
                p = NULL;
        if (std::find(m_Media.begin(), m_Media.end(), pGiven) == m_Media.end())
            m_Media.push_back(pGiven);
        (bInsert ? m_Ins[nIndex].pMedia : m_Main[nIndex].pMedia) = pGiven;
    }
    if (nLength <= 0)
        nLength = s_nFramesPerSecond;
    // The out point is inclusive: a length of 50 gives stillIn to stillIn + 49.
    if (bInsert)
        return SetInsClip(nIndex, stillIn, stillIn + nLength - 1, m_Ins[nIndex].nPosition, TRUE);
    // Mode 2 counts both edges as changed even when the numbers are equal, so title renders over
    // the clip are dropped although just the picture is new.
    return SetClipInOut(nIndex, stillIn, stillIn + nLength - 1, 2);
}

BOOL CMltAvi::SetClipStill(int nIndex, LPCTSTR lpszName, const void* pFrameOrMedia, DWORD nFrameBytes, LONG nLength)
{
    return ReplaceStill(FALSE, nIndex, lpszName, pFrameOrMedia, nFrameBytes, nLength);
}

BOOL CMltAvi::SetInsClipStill(int nIndex, LPCTSTR lpszName, const void* pFrameOrMedia, DWORD nFrameBytes,
                              LONG nLength)
{
    return ReplaceStill(TRUE, nIndex, lpszName, pFrameOrMedia, nFrameBytes, nLength);
}

// Averages by area in whole numbers. Going from 3 pixels to 2, the first result covers units 0 to
// 3: source pixel 0 fills 2 of them and pixel 1 fills 1, so it is (2a + b) / 3. The steps are in
// bytes, and pixels take four bytes, of which the fourth is not written.
void ReduceFrame(const BYTE* pSource, LONG nSourceStep, LONG nSourceWidth, LONG nSourceHeight, BYTE* pDest,
                 LONG nDestStep, LONG nWidth, LONG nHeight)
{
    if (!pSource || !pDest || nSourceWidth <= 0 || nSourceHeight <= 0 || nWidth <= 0 || nHeight <= 0)
        return;
    // On a common grid a source pixel is nWidth x nHeight units and a destination pixel
    // nSourceWidth x nSourceHeight; each source pixel weighs what it overlaps.
    const LONGLONG nArea = static_cast<LONGLONG>(nSourceWidth) * nSourceHeight;
    for (LONG y = 0; y < nHeight; ++y) {
        const LONGLONG y0 = static_cast<LONGLONG>(y) * nSourceHeight;
        const LONGLONG y1 = y0 + nSourceHeight;
        BYTE* pOut = pDest + static_cast<LONGLONG>(y) * nDestStep;
        for (LONG x = 0; x < nWidth; ++x) {
            const LONGLONG x0 = static_cast<LONGLONG>(x) * nSourceWidth;
            const LONGLONG x1 = x0 + nSourceWidth;
            LONGLONG sum[3] = {0, 0, 0};
            // Starts at the source row that holds y0 and stops at the first one that begins at or
            // after y1, so just the overlapping rows are visited.
            for (LONG sy = static_cast<LONG>(y0 / nHeight); sy < nSourceHeight && static_cast<LONGLONG>(sy) * nHeight < y1; ++sy) {
                const LONGLONG wy = std::min<LONGLONG>(y1, (sy + 1LL) * nHeight) - std::max<LONGLONG>(y0, static_cast<LONGLONG>(sy) * nHeight);
                const BYTE* pRow = pSource + static_cast<LONGLONG>(sy) * nSourceStep;
                for (LONG sx = static_cast<LONG>(x0 / nWidth); sx < nSourceWidth && static_cast<LONGLONG>(sx) * nWidth < x1; ++sx) {
                    const LONGLONG wx = std::min<LONGLONG>(x1, (sx + 1LL) * nWidth) - std::max<LONGLONG>(x0, static_cast<LONGLONG>(sx) * nWidth);
                    const BYTE* p = pRow + sx * 4;
                    const LONGLONG w = wx * wy;
                    sum[0] += w * p[0];
                    sum[1] += w * p[1];
                    sum[2] += w * p[2];
                }
            }
            // The weights of one result add up to nSourceWidth x nSourceHeight, so the quotient
            // stays within a byte. Fractions are cut off, not rounded.
            pOut[x * 4 + 0] = static_cast<BYTE>(sum[0] / nArea);
            pOut[x * 4 + 1] = static_cast<BYTE>(sum[1] / nArea);
            pOut[x * 4 + 2] = static_cast<BYTE>(sum[2] / nArea);
        }
    }
}
