// The title track: titles placed in start order without overlaps, their lookup, and the drops of
// their renders when the picture under them or the titles themselves change.
#include "MltAvi.h"

#include <algorithm>

// Releases what the title owns and closes its segment, but leaves the entry in the list, so
// callers erase it themselves. The pointers are cleared so that a second call finds nothing to
// delete.
void CMltAvi::FreeTitle(Title& t)
{
    delete[] t.pInData;
    t.pInData = NULL;
    delete[] t.pOutData;
    t.pOutData = NULL;
    delete t.pTitle;
    t.pTitle = NULL;
    delete t.pRenderedName;
    t.pRenderedName = NULL;
    CloseSegment(t.pSegment);
}

// Takes ownership of both blocks and of pTitle even when it fails: on -1 they are already deleted.
// On success it returns the index where the title went in.
int CMltAvi::AddTitle(DWORD nStart, DWORD nInLength, LPCTSTR lpszInName, BYTE* pInData, DWORD nInSize, DWORD nLength,
                      DWORD nOutLength, LPCTSTR lpszOutName, BYTE* pOutData, DWORD nOutSize, CTitleObj* pTitle)
{
    // A negative frame count is raised to 0 before the cast; otherwise it would become a huge
    // unsigned length.
    const DWORD T = static_cast<DWORD>(std::max<LONG>(m_nTimelineFrames, 0));
    // An empty timeline has no frame to hold a title.
    if (T == 0 || nStart > T - 1 || nLength == 0 || !StopJobAndWait()) {
        delete[] pInData;
        delete[] pOutData;
        delete pTitle;
        return -1;
    }
    // A title that reaches the last frame or stops one short of it is fitted to the end and loses
    // its in and out lengths. With T = 100, start 90 and length 9, the sum 99 meets the limit and
    // the length becomes 10. The 64-bit sum keeps a huge nLength from wrapping.
    if (static_cast<ULONGLONG>(nStart) + nLength >= T - 1) {
        nLength = T - nStart;
        nInLength = 0;
        nOutLength = 0;
    }
    int nPlace = 0;
    while (nPlace < static_cast<int>(m_Titles.size()) && m_Titles[nPlace].nStart <= nStart)
        ++nPlace;
    // The loop has passed equal starts, so the title at nPlace starts later and the shortened
    // length is at least 1. Start 20 and length 15 with the next title at 30 gives length 10.
    if (nPlace < static_cast<int>(m_Titles.size()) && m_Titles[nPlace].nStart < nStart + nLength) {
        nLength = m_Titles[nPlace].nStart - nStart;
        nInLength = 0;
        nOutLength = 0;
    }
    Title t;
    t.nStart = nStart;
    t.nLength = nLength;
    t.nInLength = nInLength;
    t.strInName = lpszInName ? lpszInName : "";
    t.pInData = pInData;
    t.nInSize = pInData ? nInSize : 0;
    t.nOutLength = nOutLength;
    t.strOutName = lpszOutName ? lpszOutName : "";
    t.pOutData = pOutData;
    t.nOutSize = pOutData ? nOutSize : 0;
    t.pTitle = pTitle;
    t.pRenderedName = NULL;
    t.pSegment = NULL;
    t.wRendered = 0;
    m_Titles.insert(m_Titles.begin() + nPlace, t);
    ResetLookupCaches();
    return nPlace;
}

// The span is inclusive: start 20 and length 10 give 20 and 29. Either pointer may be null.
BOOL CMltAvi::GetTitleSpan(int n, LONG* pFirst, LONG* pLast) const
{
    if (!ValidTitle(n))
        return FALSE;
    if (pFirst)
        *pFirst = static_cast<LONG>(m_Titles[n].nStart);
    if (pLast)
        *pLast = static_cast<LONG>(m_Titles[n].nStart + m_Titles[n].nLength) - 1;
    return TRUE;
}

// Finds the title covering nFrame by walking from the last hit, which is quick for neighbouring
// frames. It relies on the list being in start order without overlaps. *pIndex is -1 when there is
// none.
BOOL CMltAvi::GetTitleAtFrame(LONG nFrame, int* pIndex)
{
    if (pIndex)
        *pIndex = -1;
    const int nCount = static_cast<int>(m_Titles.size());
    if (nCount == 0)
        return FALSE;
    if (nFrame == m_nTitleFrameHint) {
        if (pIndex)
            *pIndex = m_nTitleResult ? m_nTitleFoundHint : -1;
        return m_nTitleResult;
    }
    // The hint may be negative or beyond the end of the list, so it is clamped before it is used
    // as an index.
    const int nStart = std::min<int>(std::max<LONG>(m_nTitleFoundHint, 0), nCount - 1);
    auto contains = [&](int i) {
        return static_cast<LONG>(m_Titles[i].nStart) <= nFrame &&
               nFrame < static_cast<LONG>(m_Titles[i].nStart + m_Titles[i].nLength);
    };
    int nFound = -1;
    int i = nStart;
    for (; i < nCount && static_cast<LONG>(m_Titles[i].nStart) <= nFrame; ++i)
        if (contains(i)) {
            nFound = i;
            break;
        }
    if (nFound < 0) {
        // The forward walk stopped at a title starting after nFrame or at the end of the list, so
        // the search now goes back. A title that ends before nFrame ends it, since earlier ones
        // end sooner still. With titles 0-9, 20-29 and 40-49, frame 15 passes the last two and
        // stops at the first.
        for (i = std::min(i, nCount - 1); i >= 0; --i) {
            if (contains(i)) {
                nFound = i;
                break;
            }
            if (static_cast<LONG>(m_Titles[i].nStart + m_Titles[i].nLength) - 1 < nFrame)
                break;
        }
    }
    if (MayUpdateHints()) {
        m_nTitleFrameHint = nFrame;
        m_nTitleResult = nFound >= 0;
        m_nTitleFoundHint = nFound >= 0 ? nFound : std::max(i - 1, 0);
    }
    if (pIndex)
        *pIndex = nFound;
    return nFound >= 0;
}

// Ownership passes to the title, or pTitle is deleted when n is invalid. Passing the object
// already held does not delete it.
void CMltAvi::SetTitleObj(int n, CTitleObj* pTitle)
{
    if (!ValidTitle(n)) {
        delete pTitle;
        return;
    }
    if (m_Titles[n].pTitle != pTitle)
        delete m_Titles[n].pTitle;
    m_Titles[n].pTitle = pTitle;
}

void CMltAvi::SetTitleInData(int n, BYTE* pBlock, DWORD nSize)
{
    if (!ValidTitle(n)) {
        delete[] pBlock;
        return;
    }
    if (m_Titles[n].pInData != pBlock)
        delete[] m_Titles[n].pInData;
    m_Titles[n].pInData = pBlock;
    m_Titles[n].nInSize = pBlock ? nSize : 0;
}

void CMltAvi::SetTitleOutData(int n, BYTE* pBlock, DWORD nSize)
{
    if (!ValidTitle(n)) {
        delete[] pBlock;
        return;
    }
    if (m_Titles[n].pOutData != pBlock)
        delete[] m_Titles[n].pOutData;
    m_Titles[n].pOutData = pBlock;
    m_Titles[n].nOutSize = pBlock ? nSize : 0;
}

// The title keeps its index even if the new start breaks the order; SortTitle puts it back in
// place.
void CMltAvi::SetTitleStart(int n, DWORD nStart)
{
    if (ValidTitle(n)) {
        m_Titles[n].nStart = nStart;
        ResetLookupCaches();
    }
}

void CMltAvi::SetTitleLength(int n, DWORD nLength)
{
    if (ValidTitle(n)) {
        m_Titles[n].nLength = nLength;
        ResetLookupCaches();
    }
}

// A null name keeps the present effect name, while both lengths are always replaced.
void CMltAvi::SetTitleMotion(int n, DWORD nInLength, LPCTSTR lpszInName, DWORD nOutLength, LPCTSTR lpszOutName)
{
    if (!ValidTitle(n))
        return;
    Title& t = m_Titles[n];
    t.nInLength = nInLength;
    t.nOutLength = nOutLength;
    if (lpszInName != NULL)
        t.strInName = lpszInName;
    if (lpszOutName != NULL)
        t.strOutName = lpszOutName;
}

// Reads and clears the flag in one step, leaving the render's name and segment in place so that
// RestoreTitleRendered can set it again.
BOOL CMltAvi::TakeTitleRendered(int n)
{
    if (!ValidTitle(n))
        return FALSE;
    const BOOL b = m_Titles[n].wRendered;
    m_Titles[n].wRendered = 0;
    return b;
}

void CMltAvi::RestoreTitleRendered(int n, BOOL bRendered)
{
    if (ValidTitle(n))
        m_Titles[n].wRendered = bRendered && m_Titles[n].pRenderedName != NULL ? 1 : 0;
}

void CMltAvi::DeleteTitle(int n)
{
    if (!ValidTitle(n) || !StopJobAndWait())
        return;
    // The render is dropped first because FreeTitle clears the name and segment this needs.
    DiscardTitleRender(n);
    FreeTitle(m_Titles[n]);
    m_Titles.erase(m_Titles.begin() + n);
    ResetLookupCaches();
}

// Returns the title's new index, as the old one may now belong to another title. The owned
// pointers move with the copy, so nothing is freed; equal starts place it after the others.
int CMltAvi::SortTitle(int n)
{
    if (!ValidTitle(n))
        return -1;
    Title t = m_Titles[n];
    m_Titles.erase(m_Titles.begin() + n);
    int nPlace = 0;
    while (nPlace < static_cast<int>(m_Titles.size()) && m_Titles[nPlace].nStart <= t.nStart)
        ++nPlace;
    m_Titles.insert(m_Titles.begin() + nPlace, t);
    ResetLookupCaches();
    return nPlace;
}

// Both ends are inclusive: beside a title on 20-29, start 10 is free with length 10 but not with
// 11. An nExcluded of -1 tests against the whole list.
BOOL CMltAvi::IsTitleRangeFree(int nExcluded, LONG nStart, LONG nLength) const
{
    const LONG nEnd = nStart + nLength - 1;
    for (int i = 0; i < static_cast<int>(m_Titles.size()); ++i) {
        if (i == nExcluded)
            continue;
        const LONG nFirst = static_cast<LONG>(m_Titles[i].nStart);
        const LONG nLast = nFirst + static_cast<LONG>(m_Titles[i].nLength) - 1;
        if (nFirst <= nEnd && nStart <= nLast)
            return FALSE;
    }
    return TRUE;
}

BOOL CMltAvi::CanPlaceTitle(int n, LONG nStart) const
{
    return ValidTitle(n) && IsTitleRangeFree(n, nStart, static_cast<LONG>(m_Titles[n].nLength));
}

void CMltAvi::DiscardTitleRender(int n)
{
    if (!ValidTitle(n))
        return;
    Title& t = m_Titles[n];
    DropRendered(t.pRenderedName, t.pSegment, t.wRendered);
}

BOOL CMltAvi::SetTitleRendered(int n, LPCTSTR lpszName)
{
    if (!ValidTitle(n) || !lpszName)
        return FALSE;
    Title& t = m_Titles[n];
    return OpenRendered(lpszName, t.pRenderedName, t.pSegment, t.wRendered);
}

// Drops the renders of titles touching nFrom to nTo, except those wholly inside whose frames,
// counted from nOldIn, lie in both the old and the new span. A -1 for either new bound rules out
// that exception.
void CMltAvi::DiscardTitleRendersInRange(LONG nFrom, LONG nTo, LONG nNewIn, LONG nNewOut, LONG nOldIn, LONG nOldOut)
{
    for (int i = 0; i < static_cast<int>(m_Titles.size()); ++i) {
        const LONG nFirst = static_cast<LONG>(m_Titles[i].nStart);
        const LONG nLast = nFirst + static_cast<LONG>(m_Titles[i].nLength) - 1;
        if (nLast < nFrom || nFirst > nTo)
            continue;
        if (nNewIn != -1 && nNewOut != -1 && nFrom <= nFirst && nLast <= nTo) {
            // With nFrom 100 and nOldIn 50, a title on 110-119 maps to 60-69; a new span of 55-80
            // keeps its render if nOldOut is at least 69.
            const LONG g = nFirst + nOldIn - nFrom;
            const LONG h = nLast + nOldIn - nFrom;
            if (nNewIn <= g && h <= nNewOut && g >= nOldIn && h <= nOldOut)
                continue;
        }
        DiscardTitleRender(i);
    }
}

// The last frame is what counts, so a title that begins before nFrame but reaches it is dropped
// too.
void CMltAvi::DiscardTitleRendersFrom(LONG nFrame)
{
    for (int i = 0; i < static_cast<int>(m_Titles.size()); ++i)
        if (static_cast<LONG>(m_Titles[i].nStart + m_Titles[i].nLength) - 1 >= nFrame)
            DiscardTitleRender(i);
}

void CMltAvi::DiscardTitleRendersAcross(LONG nFrame)
{
    for (int i = 0; i < static_cast<int>(m_Titles.size()); ++i) {
        const LONG nFirst = static_cast<LONG>(m_Titles[i].nStart);
        const LONG nLast = nFirst + static_cast<LONG>(m_Titles[i].nLength) - 1;
        if (nFirst < nFrame && nFrame < nLast)
            DiscardTitleRender(i);
    }
}
