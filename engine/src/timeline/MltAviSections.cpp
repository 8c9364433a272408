// The effect section of the project file and of the undo snapshots: the transition list and the
// title list, with the segment files they name reopened as the lists are loaded.
//
// Transition: first clip, offset, end clip (DWORD), A flag (WORD), the effect instance, the
// segment file's name (empty when not rendered). Title: start, length, in length (DWORD), in
// effect name, in block size (DWORD) and bytes, out length, out effect name, out block size and
// bytes, the title object, the segment file's name.
#include "MltAvi.h"

#include <fxbroker.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The effect section is read after the track section, inside the document's own try: a read
// past its end is the archive's end-of-file error.
[[noreturn]] void DamagedSection()
{
    AfxThrowArchiveException(CArchiveException::endOfFile);
}

// Consumes n bytes of the archive without keeping them.
void SkipBytes(CArchive& ar, DWORD n)
{
    BYTE scratch[4096];
    while (n) {
        const UINT nTake = std::min<DWORD>(n, sizeof scratch);
        if (ar.Read(scratch, nTake) != nTake)
            DamagedSection();
        n -= nTake;
    }
}

// A record header of a segment file: "00db" and the frame's size.
BOOL IsRecordHeader(const BYTE* head, DWORD nFrameBytes)
{
    const DWORD nSize = head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<DWORD>(head[7]) << 24);
    return std::memcmp(head, "00db", 4) == 0 && nSize == nFrameBytes;
}

BOOL ReadRecordHeader(CNoBufferingFile& file, DWORD nOffset, BYTE* head)
{
    return file.Seek(nOffset, 0) == nOffset && file.Read(head, 8) == 8;
}

}  // namespace

// A title effect's parameter block as stored: the size, then that many bytes. The block is kept
// only when its size is the one the effect manager gives for the effect; any other block is
// read past, so that a stale or damaged block never reaches the effect.
std::unique_ptr<BYTE[]> CMltAvi::LoadTitleBlock(CArchive& ar, const CString& strName, DWORD& nKept)
{
    nKept = 0;
    DWORD nSize = 0;
    ar >> nSize;
    if (nSize == 0)
        return nullptr;
    if (nSize != EffGetParamSize(strName)) {
        SkipBytes(ar, nSize);
        return nullptr;
    }
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[nSize]);
    if (!block) {
        SkipBytes(ar, nSize);
        return nullptr;
    }
    if (ar.Read(block.get(), nSize) != nSize)
        DamagedSection();
    nKept = nSize;
    return block;
}

void CMltAvi::StoreTitleBlock(CArchive& ar, const BYTE* pData, DWORD nSize)
{
    const DWORD n = pData ? nSize : 0;
    ar << n;
    if (n)
        ar.Write(pData, n);
}

BOOL CMltAvi::AdoptSegment(const CString& strName, LONG nFrames, CString*& pName, CNoBufferingFile*& pSegment)
{
    // Only the engine's own files: a project that names any other file does not get it opened,
    // renamed on the next save or deleted when the work is discarded.
    if (nFrames <= 0 || !IsGeneratedName(strName))
        return FALSE;
    OFSTRUCT of;
    if (OpenFile(strName, &of, OF_EXIST) == HFILE_ERROR)
        return FALSE;
    CFileStatus status;
    const ULONGLONG nRecord = static_cast<ULONGLONG>(s_nFrameBytes) + 8;
    const ULONGLONG nLastRecord = nRecord * static_cast<ULONGLONG>(nFrames - 1);
    if (!CFile::GetStatus(strName, status) || status.m_size < nRecord * static_cast<ULONGLONG>(nFrames) ||
        nLastRecord > 0xFFFFFFFFull)
        return FALSE;
    std::unique_ptr<CNoBufferingFile> pFile(NewObject<CNoBufferingFile>());
    if (!pFile || !pFile->Open(strName, CNoBufferingFile::modeRead))
        return FALSE;
    BYTE first[8], last[8];
    if (!ReadRecordHeader(*pFile, 0, first) || !IsRecordHeader(first, s_nFrameBytes) ||
        !ReadRecordHeader(*pFile, static_cast<DWORD>(nLastRecord), last) || !IsRecordHeader(last, s_nFrameBytes))
        return FALSE;
    pFile->Seek(0, 0);
    pName = new CString(strName);
    pSegment = pFile.release();
    return TRUE;
}

LONG CMltAvi::LoadedTransitionLength(DWORD nFirst, DWORD nOffset, DWORD nEnd) const
{
    // Both clips on the track, in order, the transition inside its first clip and every
    // transition after the one before it, its B side within the track.
    const size_t nClips = m_Main.size();
    if (nEnd >= nClips || nFirst >= nEnd || static_cast<LONG>(nOffset) < 0 ||
        static_cast<LONG>(nOffset) >= m_Main[nFirst].nLength)
        return 0;
    if (!m_Trans.empty()) {
        const Transition& prev = m_Trans.back();
        if (nFirst <= prev.nFirst || nFirst < prev.nEnd)
            return 0;
    }
    Transition probe{};
    probe.nFirst = nFirst;
    probe.nOffset = nOffset;
    probe.nEnd = nEnd;
    const LONG nLength = ComputeTransitionLength(probe);
    if (nLength <= 0)
        return 0;
    LONG nBSide = 0;
    for (size_t i = nEnd; i < nClips; ++i)
        nBSide += m_Main[i].nLength;
    if (nLength > nBSide)
        return 0;
    if (!m_Trans.empty()) {
        const int nPrev = static_cast<int>(m_Trans.size()) - 1;
        const LONG nPrevLast = ComputeClipStart(m_Trans[nPrev].nFirst) + static_cast<LONG>(m_Trans[nPrev].nOffset) +
                               ComputeTransitionLength(m_Trans[nPrev]) - 1;
        if (ComputeClipStart(static_cast<int>(nFirst)) + static_cast<LONG>(nOffset) <= nPrevLast)
            return 0;
    }
    return nLength;
}

void CMltAvi::SerializeTransitions(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_Trans.size());
        for (const Transition& t : m_Trans) {
            ar << t.nFirst << t.nOffset << t.nEnd << t.wShowA;
            if (t.pEffect) {
                t.pEffect->Serialize(ar);
            } else {
                CEffectParam none;
                none.Serialize(ar);
            }
            ar << (t.pRenderedName ? *t.pRenderedName : CString());
        }
        return;
    }

    // Stored indexes count the clips the track reader left out; loaded ones do not.
    std::vector<DWORD> dropped;
    dropped.swap(m_DroppedMainClips);
    std::sort(dropped.begin(), dropped.end());
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    auto touchesDropped = [&](DWORD nFirst, DWORD nEnd) {
        auto it = std::lower_bound(dropped.begin(), dropped.end(), nFirst);
        return it != dropped.end() && *it <= nEnd;
    };
    auto loadedIndex = [&](DWORD nStored) {
        return nStored - static_cast<DWORD>(std::lower_bound(dropped.begin(), dropped.end(), nStored) - dropped.begin());
    };

    const size_t nBefore = m_Trans.size();
    const LONG nFramesBefore = m_nTimelineFrames;
    try {
        DWORD nCount = 0;
        ar >> nCount;
        for (DWORD i = 0; i < nCount; ++i) {
            DWORD nFirst = 0, nOffset = 0, nEnd = 0;
            WORD wShowA = 0;
            ar >> nFirst >> nOffset >> nEnd >> wShowA;
            std::unique_ptr<CEffectParam> pEffect(new CEffectParam);
            pEffect->Serialize(ar);
            CString strName;
            ar >> strName;

            if (touchesDropped(nFirst, nEnd))
                continue;
            nFirst = loadedIndex(nFirst);
            nEnd = loadedIndex(nEnd);
            const LONG nLength = LoadedTransitionLength(nFirst, nOffset, nEnd);
            if (nLength == 0)
                continue;  // names clips that are not there, or does not fit after the others

            Transition t{};
            t.nFirst = nFirst;
            t.nOffset = nOffset;
            t.nEnd = nEnd;
            t.wShowA = wShowA;
            t.pEffect = pEffect.release();
            m_Trans.push_back(t);
            m_nTimelineFrames -= nLength;
            Transition& added = m_Trans.back();
            if (!strName.IsEmpty() && AdoptSegment(strName, nLength, added.pRenderedName, added.pSegment))
                added.wRendered = 1;
        }
    } catch (...) {
        while (m_Trans.size() > nBefore) {
            FreeTransition(m_Trans.back());
            m_Trans.pop_back();
        }
        m_nTimelineFrames = nFramesBefore;
        ResetLookupCaches();
        throw;
    }
    ResetLookupCaches();
}

void CMltAvi::SerializeTitles(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_Titles.size());
        for (const Title& t : m_Titles) {
            ar << t.nStart << t.nLength << t.nInLength << t.strInName;
            StoreTitleBlock(ar, t.pInData, t.nInSize);
            ar << t.nOutLength << t.strOutName;
            StoreTitleBlock(ar, t.pOutData, t.nOutSize);
            if (t.pTitle) {
                t.pTitle->Serialize(ar);
            } else {
                CTitleObj none;
                none.Serialize(ar);
            }
            ar << (t.pRenderedName ? *t.pRenderedName : CString());
        }
        return;
    }

    const size_t nBefore = m_Titles.size();
    try {
        DWORD nCount = 0;
        ar >> nCount;
        for (DWORD i = 0; i < nCount; ++i) {
            Title t{};
            ar >> t.nStart >> t.nLength >> t.nInLength >> t.strInName;
            std::unique_ptr<BYTE[]> pIn = LoadTitleBlock(ar, t.strInName, t.nInSize);
            ar >> t.nOutLength >> t.strOutName;
            std::unique_ptr<BYTE[]> pOut = LoadTitleBlock(ar, t.strOutName, t.nOutSize);
            std::unique_ptr<CTitleObj> pTitle(new CTitleObj);
            pTitle->Serialize(ar);
            CString strName;
            ar >> strName;

            t.pInData = pIn.release();
            t.pOutData = pOut.release();
            t.pTitle = pTitle.release();
            m_Titles.push_back(t);
            Title& added = m_Titles.back();
            if (!strName.IsEmpty() &&
                AdoptSegment(strName, static_cast<LONG>(std::min<DWORD>(added.nLength, 0x7FFFFFFF)),
                             added.pRenderedName, added.pSegment))
                added.wRendered = 1;
        }
    } catch (...) {
        while (m_Titles.size() > nBefore) {
            FreeTitle(m_Titles.back());
            m_Titles.pop_back();
        }
        ResetLookupCaches();
        throw;
    }
    ResetLookupCaches();
}
