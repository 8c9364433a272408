// The positioned tracks: the insert track of AVI and still clips and the two extra audio tracks
// of WAVE clips, their lookups, and the ripple shift of positioned material.
#include "MltAvi.h"
#include "ClipRange.h"

#include <algorithm>
#include <new>

// Keeps clips that sit at free timeline positions in three vectors, one for inserts and two for
// extra audio, and edits them through helpers that pick the vector by track number. An insertion
// stops the running job, acquires the media and ends in InsertPlaced; a move ends in MovePlaced.
// Lookups run from a timeline frame to a clip index and source frame through MapFrameToPlaced,
// which starts at a remembered hint. Edits that change a vector therefore finish with
// ResetLookupCaches. Edits of the insert track can also discard title renders over the frames they
// touch, which audio edits do not.
std::vector<CMltAvi::PlacedClip>* CMltAvi::PlacedTrack(int nTrack)
{
    if (nTrack == trackIns)
        return &m_Ins;
    if (nTrack == trackEx1 || nTrack == trackEx2)
        return &m_Ex[nTrack - trackEx1];
    return NULL;
}

const std::vector<CMltAvi::PlacedClip>* CMltAvi::PlacedTrack(int nTrack) const
{
    return const_cast<CMltAvi*>(this)->PlacedTrack(nTrack);
}

// Shared last step of the add and insert methods. nTrack must name one of the three placed tracks,
// since the result of PlacedTrack is used without a NULL test. The new clip owns the level object,
// which the delete methods free.
BOOL CMltAvi::InsertPlaced(int nTrack, int nIndex, CAVIThread* pMedia, LONG nIn, LONG nOut, LONG nPosition,
                           BOOL bStill, LONG nStillLength)
{
    std::vector<PlacedClip>& clips = *PlacedTrack(nTrack);
    // The envelope is allocated before the vector changes, so running out of memory leaves the
    // track as it was. The caller has just acquired the media, so it is handed back here unless
    // something else uses it.
    CAviAudioLevel* pLevel = NewObject<CAviAudioLevel>();
    if (!pLevel) {
        NoMemory();
        if (nTrack == trackIns)
            ReleaseMediaIfUnused(pMedia);
        else
            ReleaseWaveIfUnused(pMedia);
        return FALSE;
    }
    const LONG nLength =
        NewClipLength(pMedia->GetFrameCount(), bStill, nStillLength, stillIn, s_nFramesPerSecond, nIn, nOut);
    // An index past the end becomes an append; a negative one has to be refused by the caller.
    nIndex = std::min(nIndex, static_cast<int>(clips.size()));
    clips.insert(clips.begin() + nIndex, {pMedia, nIn, nLength, nPosition, pLevel});
    // Title renders over the new clip's frames are out of date now. The range includes the last
    // frame: 50 frames at position 100 give 100 to 149.
    if (nTrack == trackIns)
        DiscardTitleRendersInRange(nPosition, nPosition + nLength - 1, -1, -1, -1, -1);
    ResetLookupCaches();
    return TRUE;
}

BOOL CMltAvi::AddInsClip(LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition)
{
    return InsertInsClip(static_cast<int>(m_Ins.size()), lpszPath, nIn, nOut, nPosition);
}

// In and out are passed on as 0 because a still takes its length from nLength instead.
BOOL CMltAvi::AddInsStillClip(LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LONG nLength, LONG nPosition,
                              LPCTSTR lpszSource)
{
    if (!StopJobAndWait())
        return FALSE;
    CAVIThread* pMedia = AcquireStill(lpszName, pFrame, nFrameBytes, lpszSource);
    return pMedia && InsertPlaced(trackIns, static_cast<int>(m_Ins.size()), pMedia, 0, 0, nPosition, TRUE, nLength);
}

// nIndex may equal the clip count, which appends. The index is tested before StopJobAndWait, so a
// bad one does not interrupt a running job.
BOOL CMltAvi::InsertInsClip(int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition)
{
    if (nIndex < 0 || nIndex > static_cast<int>(m_Ins.size()) || !StopJobAndWait() ||
        !CheckFileExists(lpszPath, nIndex == static_cast<int>(m_Ins.size())))
        return FALSE;
    CAVIThread* pMedia = AcquireMedia(lpszPath);
    return pMedia && InsertPlaced(trackIns, nIndex, pMedia, nIn, nOut, nPosition, FALSE, 0);
}

BOOL CMltAvi::InsertInsStillClip(int nIndex, LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LONG nLength,
                                 LONG nPosition)
{
    if (nIndex < 0 || nIndex > static_cast<int>(m_Ins.size()) || !StopJobAndWait())
        return FALSE;
    CAVIThread* pMedia = AcquireStill(lpszName, pFrame, nFrameBytes, NULL);
    return pMedia && InsertPlaced(trackIns, nIndex, pMedia, 0, 0, nPosition, TRUE, nLength);
}

// In and out points are both inclusive: in 10 and out 19 give a length of 10. A position of -1
// keeps the present one. The list is not reordered here, and MapFrameToPlaced relies on that
// order, so a clip that passes a neighbour also needs MoveInsClip.
BOOL CMltAvi::SetInsClip(int nIndex, LONG nIn, LONG nOut, LONG nPosition, BOOL bInvalidate)
{
    if (!ValidIns(nIndex) || !StopJobAndWait())
        return FALSE;
    PlacedClip& c = m_Ins[nIndex];
    ClampInOut(c.pMedia->GetFrameCount(), nIn, nOut);
    // The old span is discarded before the fields change and the new span after it, because a
    // moved or trimmed clip uncovers some frames and covers others.
    if (bInvalidate && c.nLength != CAVIThread::stillFrameCount)
        DiscardTitleRendersInRange(c.nPosition, c.nPosition + c.nLength - 1, -1, -1, -1, -1);
    c.nIn = nIn;
    c.nLength = nOut - nIn + 1;
    if (nPosition != -1)
        c.nPosition = nPosition;
    if (bInvalidate)
        DiscardTitleRendersInRange(c.nPosition, c.nPosition + c.nLength - 1, -1, -1, -1, -1);
    // Envelope points are kept in source frames, so new in and out points can leave some of them
    // outside the clip.
    PruneLevelPoints(c.pLevel, nIn, nOut);
    ResetLookupCaches();
    return TRUE;
}

BOOL CMltAvi::DeleteInsClip(int nIndex)
{
    if (!ValidIns(nIndex) || !StopJobAndWait())
        return FALSE;
    // A copy is needed because erase moves the later clips down over this slot, while the media
    // and level are still to be released. The entry leaves the track first, so it no longer counts
    // as a use of the media.
    const PlacedClip c = m_Ins[nIndex];
    DiscardTitleRendersInRange(c.nPosition, c.nPosition + c.nLength - 1, -1, -1, -1, -1);
    m_Ins.erase(m_Ins.begin() + nIndex);
    ReleaseMediaIfUnused(c.pMedia);
    delete c.pLevel;
    // Without this reset the exclusion would hide the clip that slides into the freed index.
    if (m_nExcludedIns == nIndex)
        m_nExcludedIns = -1;
    ResetLookupCaches();
    return TRUE;
}

// Changes the order in the list, not the timeline position. nNewIndex names the gap to insert at,
// counted before the clip is taken out; -1 means the end. Returns the index the clip ends up at,
// or -1 if the move is refused.
int CMltAvi::MovePlaced(int nTrack, int nIndex, int nNewIndex, BOOL bInvalidate)
{
    std::vector<PlacedClip>& clips = *PlacedTrack(nTrack);
    const int nCount = static_cast<int>(clips.size());
    if (nIndex < 0 || nIndex >= nCount || nNewIndex < -1 || nNewIndex > nCount || !StopJobAndWait())
        return -1;
    // The gap right behind the clip is where it already stands.
    if (nNewIndex == nIndex + 1)
        return nIndex;
    const PlacedClip c = clips[nIndex];
    if (bInvalidate)
        DiscardTitleRendersInRange(c.nPosition, c.nPosition + c.nLength - 1, -1, -1, -1, -1);
    // Taking the clip out lowers the later indices by one. With five clips, moving clip 1 to gap 4
    // gives target 3, and both gap 5 and -1 give target 4.
    int nTarget = nNewIndex == -1 ? nCount - 1 : nNewIndex > nIndex ? nNewIndex - 1 : nNewIndex;
    clips.erase(clips.begin() + nIndex);
    clips.insert(clips.begin() + nTarget, c);
    if (bInvalidate)
        DiscardTitleRendersInRange(c.nPosition, c.nPosition + c.nLength - 1, -1, -1, -1, -1);
    ResetLookupCaches();
    return nTarget;
}

int CMltAvi::MoveInsClip(int nIndex, int nNewIndex, BOOL bInvalidate)
{
    return MovePlaced(trackIns, nIndex, nNewIndex, bInvalidate);
}

LONG CMltAvi::GetInsClipPosition(int nIndex) const
{
    return ValidIns(nIndex) ? m_Ins[nIndex].nPosition : -1;
}

// Last frame the clip covers, not the one after it: position 100 and length 30 give 129. A bad
// index gives -1.
LONG CMltAvi::GetInsClipEnd(int nIndex) const
{
    return ValidIns(nIndex) ? m_Ins[nIndex].nPosition + m_Ins[nIndex].nLength - 1 : -1;
}

// The optional outputs stay untouched when the index is bad and -1 is returned.
LONG CMltAvi::GetInsClipStart(int nIndex, LONG* pLength, CString* pPath) const
{
    if (!ValidIns(nIndex))
        return -1;
    if (pLength)
        *pLength = m_Ins[nIndex].nLength;
    if (pPath)
        *pPath = m_Ins[nIndex].pMedia->GetFileName();
    return m_Ins[nIndex].nPosition;
}

CAVIThread* CMltAvi::GetInsClipMedia(int nIndex, LONG* pIn, LONG* pOut) const
{
    if (!ValidIns(nIndex))
        return NULL;
    if (pIn)
        *pIn = m_Ins[nIndex].nIn;
    if (pOut)
        *pOut = m_Ins[nIndex].nIn + m_Ins[nIndex].nLength - 1;
    return m_Ins[nIndex].pMedia;
}

BOOL CMltAvi::GetInsClipInfo(int nIndex, CString* pPath, LONG* pIn, LONG* pOut, LONG* pPosition,
                             LONG* pMediaFrames) const
{
    // GetInsClipMedia also does the index check and fills the in and out points, so m_Ins can be
    // indexed freely below.
    CAVIThread* p = GetInsClipMedia(nIndex, pIn, pOut);
    if (!p)
        return FALSE;
    if (pPath)
        *pPath = p->GetFileName();
    if (pPosition)
        *pPosition = m_Ins[nIndex].nPosition;
    if (pMediaFrames)
        *pMediaFrames = p->GetFrameCount();
    return TRUE;
}

UINT CMltAvi::GetInsClipAudioRate(int nIndex)
{
    return ValidIns(nIndex) ? LearnAudioRate(m_Ins[nIndex].pMedia) : 0;
}

// Finds the clip that covers a timeline frame, searching forwards from the hint and then
// backwards. Both scans stop early by comparing positions, so they depend on the list being
// ordered by position. The excluded clip is passed over, as if it were not on the track.
BOOL CMltAvi::MapFrameToPlaced(int nTrack, LONG nFrame, LONG* pSource, int* pIndex)
{
    const std::vector<PlacedClip>& clips = *PlacedTrack(nTrack);
    const int nCount = static_cast<int>(clips.size());
    LONG& nHint = nTrack == trackIns ? m_nInsHint : m_nExHint[nTrack - trackEx1];
    const int nExcluded = nTrack == trackIns ? m_nExcludedIns : m_nExcludedEx[nTrack - trackEx1];
    // An empty track has to leave here, since the clamp below would turn the start index into -1.
    if (nCount == 0 || nFrame < 0)
        return FALSE;
    const int nStart = std::min<int>(std::max<LONG>(nHint, 0), nCount - 1);
    int nFound = -1;
    for (int i = nStart; i < nCount && clips[i].nPosition <= nFrame; ++i)
        if (i != nExcluded && nFrame < clips[i].nPosition + clips[i].nLength) {
            nFound = i;
            break;
        }
    // The frame may lie before the hinted clip, so the search turns back. It ends at the first
    // clip that finishes before the frame, except that the excluded clip does not end it.
    if (nFound < 0)
        for (int i = std::min(nStart, nCount - 1); i >= 0; --i) {
            if (clips[i].nPosition + clips[i].nLength - 1 < nFrame && i != nExcluded)
                break;
            if (i != nExcluded && clips[i].nPosition <= nFrame && nFrame < clips[i].nPosition + clips[i].nLength) {
                nFound = i;
                break;
            }
        }
    if (nFound < 0)
        return FALSE;
    // One clip before the hit is remembered, so a lookup slightly further back still succeeds in
    // the forward scan.
    if (MayUpdateHints())
        nHint = std::max(nFound - 1, 0);
    // With in point 20 and position 100, timeline frame 105 is source frame 25.
    if (pSource)
        *pSource = clips[nFound].nIn + nFrame - clips[nFound].nPosition;
    if (pIndex)
        *pIndex = nFound;
    return TRUE;
}

BOOL CMltAvi::MapFrameToInsClip(LONG nFrame, LONG* pSource, int* pIndex)
{
    return MapFrameToPlaced(trackIns, nFrame, pSource, pIndex);
}

BOOL CMltAvi::GetInsClipAtFrame(LONG nFrame, CString* pPath, int* pIndex, LONG* pIn, LONG* pOut)
{
    int nIndex = -1;
    if (!MapFrameToInsClip(nFrame, NULL, &nIndex))
        return FALSE;
    if (pIndex)
        *pIndex = nIndex;
    return GetInsClipInfo(nIndex, pPath, pIn, pOut, NULL, NULL);
}

// ---- extra audio tracks ----

BOOL CMltAvi::AddExClip(int k, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition)
{
    // The track test must come first, because k already indexes m_Ex in the arguments that follow.
    return ValidTrack(k) && InsertExClip(k, static_cast<int>(m_Ex[k].size()), lpszPath, nIn, nOut, nPosition);
}

BOOL CMltAvi::InsertExClip(int k, int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition)
{
    if (!ValidTrack(k) || nIndex < 0 || nIndex > static_cast<int>(m_Ex[k].size()) || !StopJobAndWait() ||
        !CheckFileExists(lpszPath, TRUE))
        return FALSE;
    CSNDThread* pWave = AcquireWave(lpszPath);
    // k counts from 0 here, while the shared helpers take track numbers; PlacedTrack subtracts
    // trackEx1 again.
    return pWave && InsertPlaced(trackEx1 + k, nIndex, pWave, nIn, nOut, nPosition, FALSE, 0);
}

// Works like SetInsClip, with -1 keeping the position, but discards no title renders because only
// sound changes.
BOOL CMltAvi::SetExClip(int k, int nIndex, LONG nIn, LONG nOut, LONG nPosition)
{
    if (!ValidTrack(k) || nIndex < 0 || nIndex >= static_cast<int>(m_Ex[k].size()) || !StopJobAndWait())
        return FALSE;
    PlacedClip& c = m_Ex[k][nIndex];
    ClampInOut(c.pMedia->GetFrameCount(), nIn, nOut);
    c.nIn = nIn;
    c.nLength = nOut - nIn + 1;
    if (nPosition != -1)
        c.nPosition = nPosition;
    PruneLevelPoints(c.pLevel, nIn, nOut);
    ResetLookupCaches();
    return TRUE;
}

BOOL CMltAvi::DeleteExClip(int k, int nIndex)
{
    if (!ValidTrack(k) || nIndex < 0 || nIndex >= static_cast<int>(m_Ex[k].size()) || !StopJobAndWait())
        return FALSE;
    const PlacedClip c = m_Ex[k][nIndex];
    m_Ex[k].erase(m_Ex[k].begin() + nIndex);
    ReleaseWaveIfUnused(c.pMedia);
    delete c.pLevel;
    // As on the insert track, the exclusion must not pass to the clip that takes over this index.
    if (m_nExcludedEx[k] == nIndex)
        m_nExcludedEx[k] = -1;
    ResetLookupCaches();
    return TRUE;
}

int CMltAvi::MoveExClip(int k, int nIndex, int nNewIndex)
{
    return ValidTrack(k) ? MovePlaced(trackEx1 + k, nIndex, nNewIndex, FALSE) : -1;
}

LONG CMltAvi::GetExClipPosition(int k, int nIndex) const
{
    if (!ValidTrack(k) || nIndex < 0 || nIndex >= static_cast<int>(m_Ex[k].size()))
        return -1;
    return m_Ex[k][nIndex].nPosition;
}

LONG CMltAvi::GetExClipEnd(int k, int nIndex) const
{
    if (!ValidTrack(k) || nIndex < 0 || nIndex >= static_cast<int>(m_Ex[k].size()))
        return -1;
    return m_Ex[k][nIndex].nPosition + m_Ex[k][nIndex].nLength - 1;
}

LONG CMltAvi::GetExClipStart(int k, int nIndex, LONG* pLength, CString* pPath) const
{
    if (!ValidTrack(k) || nIndex < 0 || nIndex >= static_cast<int>(m_Ex[k].size()))
        return -1;
    const PlacedClip& c = m_Ex[k][nIndex];
    if (pLength)
        *pLength = c.nLength;
    if (pPath)
        *pPath = c.pMedia->GetFileName();
    return c.nPosition;
}

BOOL CMltAvi::GetExClipInfo(int k, int nIndex, CString* pPath, LONG* pIn, LONG* pOut, LONG* pPosition,
                            LONG* pMediaFrames) const
{
    if (!ValidTrack(k) || nIndex < 0 || nIndex >= static_cast<int>(m_Ex[k].size()))
        return FALSE;
    const PlacedClip& c = m_Ex[k][nIndex];
    if (pPath)
        *pPath = c.pMedia->GetFileName();
    if (pIn)
        *pIn = c.nIn;
    if (pOut)
        *pOut = c.nIn + c.nLength - 1;
    if (pPosition)
        *pPosition = c.nPosition;
    if (pMediaFrames)
        *pMediaFrames = c.pMedia->GetFrameCount();
    return TRUE;
}

UINT CMltAvi::GetExClipAudioRate(int k, int nIndex) const
{
    if (!ValidTrack(k) || nIndex < 0 || nIndex >= static_cast<int>(m_Ex[k].size()))
        return 0;
    return m_Ex[k][nIndex].pMedia->GetSourceAudioRate();
}

// A disabled track maps no frame, so the lookups built on this one report no clip there, although
// the clips stay in place.
BOOL CMltAvi::MapFrameToExClip(int k, LONG nFrame, LONG* pSource, int* pIndex)
{
    return ValidTrack(k) && m_bExEnabled[k] && MapFrameToPlaced(trackEx1 + k, nFrame, pSource, pIndex);
}

BOOL CMltAvi::GetExClipAtFrame(int k, LONG nFrame, CString* pPath, int* pIndex, LONG* pIn, LONG* pOut)
{
    int nIndex = -1;
    if (!MapFrameToExClip(k, nFrame, NULL, &nIndex))
        return FALSE;
    if (pIndex)
        *pIndex = nIndex;
    return GetExClipInfo(k, nIndex, pPath, pIn, pOut, NULL, NULL);
}

// Level 0 is returned where the track has no clip or is disabled, the same value as for silence.
int CMltAvi::GetExAudioLevelAt(int k, LONG nFrame)
{
    LONG nSource = 0;
    int nIndex = -1;
    if (!MapFrameToExClip(k, nFrame, &nSource, &nIndex))
        return 0;
    const PlacedClip& c = m_Ex[k][nIndex];
    // The envelope is read at the source frame, between the clip's inclusive in and out points, so
    // moving the clip on the timeline leaves its levels alone.
    return c.pLevel ? c.pLevel->GetLevelAt(static_cast<DWORD>(nSource), static_cast<DWORD>(c.nIn),
                                           static_cast<DWORD>(c.nIn + c.nLength - 1))
                    : 0;
}

// ---- ripple ----

void CMltAvi::ShiftPlaced(std::vector<PlacedClip>& clips, LONG nFrame, LONG nDelta)
{
    for (size_t i = 0; i < clips.size(); ++i) {
        PlacedClip& c = clips[i];
        // A clip that began before nFrame stays, even if it reaches past it.
        if (c.nPosition < nFrame)
            continue;
        const LONG nNew = c.nPosition + nDelta;
        if (nNew < 0)
            continue;
        // A clip that would touch its predecessor stays where it is. If the predecessor covers 0
        // to 99, a clip at 120 may move by -20 to 100, but not by -30 to 90. Going upwards
        // compares with the predecessor's new position, so neighbours that move together keep
        // their gap.
        if (i > 0 && nNew <= clips[i - 1].nPosition + clips[i - 1].nLength - 1)
            continue;
        c.nPosition = nNew;
    }
}

// Ripples inserts, titles and both extra audio tracks by the same distance, disabled audio tracks
// included. Items starting before nFrame stay.
void CMltAvi::ShiftTimelineAfter(LONG nFrame, LONG nDelta)
{
    if (nDelta == 0)
        return;
    ShiftPlaced(m_Ins, nFrame, nDelta);
    const int nTitles = static_cast<int>(m_Titles.size());
    auto shiftTitle = [&](int i) {
        Title& t = m_Titles[i];
        // nStart is unsigned, so it is made signed before the shift can take it below zero.
        if (static_cast<LONG>(t.nStart) < nFrame)
            return;
        const LONG nNew = static_cast<LONG>(t.nStart) + nDelta;
        if (nNew < 0) {
            // A title pushed past the start goes to frame 0 if there is room and otherwise stays.
            // Its render is dropped either way, because its distance to the shifted material has
            // changed.
            if (CanPlaceTitle(i, 0))
                t.nStart = 0;
            DiscardTitleRender(i);
        } else if (CanPlaceTitle(i, nNew)) {
            t.nStart = static_cast<DWORD>(nNew);
        } else {
            DiscardTitleRender(i);
        }
    };
    // Titles move in the order that frees room first: the last one leads when shifting later, the
    // first one when shifting earlier. In the other order a title could be blocked by a neighbour
    // that is about to move away.
    if (nDelta > 0)
        for (int i = nTitles - 1; i >= 0; --i)
            shiftTitle(i);
    else
        for (int i = 0; i < nTitles; ++i)
            shiftTitle(i);
    for (int k = 0; k < 2; ++k)
        ShiftPlaced(m_Ex[k], nFrame, nDelta);
    ResetLookupCaches();
}
