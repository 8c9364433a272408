// The main track: clips laid end to end, their edits with the ripple and the render drops, the
// frame mapping, the effect set-up with its preview, and the level points of every track.
#include "MltAvi.h"
#include "ClipRange.h"

#include "DvAudio.h"
#include "MediaUtil.h"

#include <qmcmzdv.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

// Shared end of the add and insert calls, which have stopped the job and acquired the media
// before. An index at or past the end appends; a smaller one opens a gap at that clip's start. The
// clip takes ownership of the level object made here.
BOOL CMltAvi::InsertMain(int nIndex, CAVIThread* pMedia, LONG nIn, LONG nOut, BOOL bStill, LONG nStillLength)
{
    // The media is in the list already; on failure it goes again when nothing else names it.
    CAviAudioLevel* pLevel = NewObject<CAviAudioLevel>();
    if (!pLevel) {
        NoMemory();
        ReleaseMediaIfUnused(pMedia);
        return FALSE;
    }
    const LONG nLength =
        NewClipLength(pMedia->GetFrameCount(), bStill, nStillLength, stillIn, s_nFramesPerSecond, nIn, nOut);
    const bool bAppend = nIndex >= static_cast<int>(m_Main.size());
    if (bAppend) {
        m_Main.push_back({pMedia, nIn, nLength, pLevel});
        RecountFrames();
        const LONG nStart = ComputeClipStart(static_cast<int>(m_Main.size()) - 1);
        // The range is inclusive: a clip of 50 frames starting at 100 touches titles in 100 to
        // 149.
        DiscardTitleRendersInRange(nStart, nStart + nLength - 1, -1, -1, -1, -1);
    } else {
        LONG nTransLength = 0;
        int nEnding = -1;
        // The new clip separates the two sides of a transition that ends at this clip, so its
        // render no longer fits. The index is kept for the length check below.
        if (GetTransitionEndingAtClip(nIndex, &nTransLength, &nEnding))
            DiscardTransitionRender(nEnding);
        // The start is taken while the old clips are still in place; after the insert the same
        // index would name the new clip.
        const LONG nFrame = ComputeClipStart(nIndex);
        DiscardTitleRendersAcross(nFrame);
        // With the ripple, later material moves along by the clip's length. Without it, that
        // material stays and the main track slides beneath it, so title renders from here on show
        // the wrong background.
        if (m_bRipple)
            ShiftTimelineAfter(nFrame, nLength);
        else
            DiscardTitleRendersFrom(nFrame);
        m_Main.insert(m_Main.begin() + nIndex, {pMedia, nIn, nLength, pLevel});
        // Transitions refer to clips by index, so the references from nIndex on go up by one
        // together with the insert.
        ShiftTransitionClips(nIndex, 1);
        RecountFrames();
        // A transition cannot be longer than the clip it now meets: one of 30 frames before a 10
        // frame clip is cut to 10.
        if (nEnding >= 0 && GetTransitionLength(nEnding) > nLength)
            SetTransitionLength(nEnding, nLength);
    }
    RecountFrames();
    ResetLookupCaches();
    return TRUE;
}

// The job is stopped before the media and clip lists change.
BOOL CMltAvi::AddClip(LPCTSTR lpszPath, LONG nIn, LONG nOut, BOOL bStreamOff)
{
    if (!StopJobAndWait() || !CheckFileExists(lpszPath, TRUE))
        return FALSE;
    CAVIThread* pMedia = AcquireMedia(lpszPath);
    if (!pMedia)
        return FALSE;
    if (!InsertMain(static_cast<int>(m_Main.size()), pMedia, nIn, nOut, FALSE, 0))
        return FALSE;
    // The flag belongs to the media, not to the clip, so other clips that use the same media lose
    // their sound as well.
    if (bStreamOff)
        pMedia->SetHasAudio(FALSE);
    return TRUE;
}

// The in and out points are passed as 0, since the length of a still comes from nLength.
BOOL CMltAvi::AddStillClip(LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LONG nLength, LPCTSTR lpszSource)
{
    if (!StopJobAndWait())
        return FALSE;
    CAVIThread* pMedia = AcquireStill(lpszName, pFrame, nFrameBytes, lpszSource);
    return pMedia && InsertMain(static_cast<int>(m_Main.size()), pMedia, 0, 0, TRUE, nLength);
}

// An index equal to the number of clips is allowed and appends.
BOOL CMltAvi::InsertClip(int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut)
{
    if (nIndex < 0 || nIndex > static_cast<int>(m_Main.size()) || !StopJobAndWait() ||
        !CheckFileExists(lpszPath, FALSE))
        return FALSE;
    CAVIThread* pMedia = AcquireMedia(lpszPath);
    return pMedia && InsertMain(nIndex, pMedia, nIn, nOut, FALSE, 0);
}

BOOL CMltAvi::InsertStillClip(int nIndex, LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LONG nLength)
{
    if (nIndex < 0 || nIndex > static_cast<int>(m_Main.size()) || !StopJobAndWait())
        return FALSE;
    CAVIThread* pMedia = AcquireStill(lpszName, pFrame, nFrameBytes, NULL);
    return pMedia && InsertMain(nIndex, pMedia, 0, 0, TRUE, nLength);
}

// Positions are taken first, while the clip is still in the track. With the ripple, what follows
// the clip moves back by its length; without it, title renders from its start on are dropped
// because other pictures now lie under them.
BOOL CMltAvi::DeleteClip(int nIndex)
{
    if (!ValidClip(nIndex) || !StopJobAndWait())
        return FALSE;
    const LONG nStart = ComputeClipStart(nIndex);
    const LONG nLength = m_Main[nIndex].nLength;
    DiscardTitleRendersInRange(nStart, nStart + nLength - 1, -1, -1, -1, -1);
    if (m_bRipple)
        ShiftTimelineAfter(nStart + nLength, -nLength);
    else
        DiscardTitleRendersFrom(nStart);
    DeleteTransitionsOnClip(nIndex);
    // A copy keeps the media and level pointers past the erase. The media must be released after
    // it, or the clip itself would still count as a user.
    MainClip clip = m_Main[nIndex];
    m_Main.erase(m_Main.begin() + nIndex);
    // The shift starts at nIndex + 1 because the transitions still carry the numbers from before
    // the removal; those on the clip itself are gone already.
    ShiftTransitionClips(nIndex + 1, -1);
    ReleaseMediaIfUnused(clip.pMedia);
    delete clip.pLevel;
    RecountFrames();
    ResetLookupCaches();
    return TRUE;
}

// Takes the clip out and puts it in again, and returns its new index, or -1 if nothing was done.
// The target is numbered as before the removal, and -1 means the end.
int CMltAvi::MoveClip(int nIndex, int nNewIndex)
{
    const int nCount = static_cast<int>(m_Main.size());
    if (!ValidClip(nIndex) || nNewIndex < -1 || nNewIndex > nCount || !StopJobAndWait())
        return -1;
    const LONG nStart = ComputeClipStart(nIndex);
    const LONG nLength = m_Main[nIndex].nLength;
    DiscardTitleRendersInRange(nStart, nStart + nLength - 1, -1, -1, -1, -1);
    if (m_bRipple)
        ShiftTimelineAfter(nStart + nLength, -nLength);
    else
        DiscardTitleRendersFrom(nStart);
    // Here the clip changes places with its right neighbour. The neighbour's transitions are not
    // deleted like those of the moved clip, but their renders no longer match and go.
    if (nNewIndex == nIndex + 1) {
        for (int t = 0; t < static_cast<int>(m_Trans.size()); ++t)
            if (IsClipInTransition(nNewIndex, t))
                DiscardTransitionRender(t);
        int nEnding = -1;
        if (GetTransitionEndingAtClip(nNewIndex, NULL, &nEnding))
            DiscardTransitionRender(nEnding);
    }
    DeleteTransitionsOnClip(nIndex);
    // The media and level pointers travel with the copy, so unlike in DeleteClip nothing is
    // released.
    const MainClip clip = m_Main[nIndex];
    m_Main.erase(m_Main.begin() + nIndex);
    ShiftTransitionClips(nIndex + 1, -1);
    RecountFrames();

    int nTarget;
    if (nNewIndex == -1)
        nTarget = static_cast<int>(m_Main.size());
    else
        nTarget = nNewIndex > nIndex + 1 ? nNewIndex - 1 : nNewIndex;
    // Needed for the last clip: with three clips, moving clip 2 to 3 gives 3, but two clips are
    // left, so it becomes 2.
    nTarget = std::min(nTarget, static_cast<int>(m_Main.size()));
    // This frame counts on the timeline without the clip. With lengths 100, 50 and 80, moving clip
    // 0 to the end gives 50 + 80 = 130.
    const LONG nFrame = nTarget < static_cast<int>(m_Main.size()) ? ComputeClipStart(nTarget) : m_nTimelineFrames;
    DiscardTitleRendersAcross(nFrame);
    // The ripple gives back what the removal took, also when the clip goes to the end: the
    // timeline keeps its length, and what lies after its end keeps its place.
    if (m_bRipple)
        ShiftTimelineAfter(nFrame, nLength);
    else if (nTarget < static_cast<int>(m_Main.size()))
        DiscardTitleRendersFrom(nFrame);
    m_Main.insert(m_Main.begin() + nTarget, clip);
    ShiftTransitionClips(nTarget, 1);
    RecountFrames();
    ResetLookupCaches();
    return nTarget;
}

// Points are kept in frames of the media, so they are compared directly with the new in and out
// points, both inclusive.
void CMltAvi::PruneLevelPoints(CAviAudioLevel* pLevel, LONG nIn, LONG nOut)
{
    if (!pLevel)
        return;
    // Goes from the last point down, so a removal does not shift the points still to be checked.
    for (int i = pLevel->m_nPoints - 1; i >= 0; --i) {
        const LONG nFrame = static_cast<LONG>(pLevel->m_PointFrames[i]);
        if (nFrame < nIn || nFrame > nOut)
            pLevel->RemovePoint(i);
    }
}

// Trims a main clip to an inclusive range of its media. Mode 0 just stores the numbers and leaves
// titles, transitions and level points alone. Mode 2 treats the whole clip as new. Other modes
// work out which edges moved and limit the drops and the ripple to them.
BOOL CMltAvi::SetClipInOut(int nIndex, LONG nIn, LONG nOut, int nMode)
{
    if (!ValidClip(nIndex) || !StopJobAndWait())
        return FALSE;
    MainClip& clip = m_Main[nIndex];
    ClampInOut(clip.pMedia->GetFrameCount(), nIn, nOut);
    const LONG nOldIn = clip.nIn;
    const LONG nOldLength = clip.nLength;
    const LONG nOldOut = nOldIn + nOldLength - 1;
    const LONG nLength = nOut - nIn + 1;
    // Going from 10..59 to 20..59 shortens the clip from 50 to 40 frames, so the difference is
    // -10.
    const LONG nDelta = nLength - nOldLength;
    if (nMode == 0) {
        clip.nIn = nIn;
        clip.nLength = nLength;
        RecountFrames();
        ResetLookupCaches();
        return TRUE;
    }
    const BOOL bInChanged = nIn != nOldIn;
    const BOOL bOutChanged = nOut != nOldOut;
    const LONG nStart = ComputeClipStart(nIndex);
    const LONG nEnd = nStart + nOldLength - 1;
    // Mode 2 passes -1 instead of source points, because equal frame numbers do not mean equal
    // pictures there.
    if (nMode == 2)
        DiscardTitleRendersInRange(nStart, nEnd, -1, -1, -1, -1);
    else
        DiscardTitleRendersInRange(nStart, nEnd, nIn, nOut, nOldIn, nOldOut);
    // Without the ripple a new in point changes everything from the clip's start. A new out point
    // matters from the earlier of the two ends: a clip at 100 cut from 50 to 40 frames gives 139.
    if (!m_bRipple) {
        if (bInChanged)
            DiscardTitleRendersFrom(nStart);
        else if (bOutChanged)
            DiscardTitleRendersFrom(std::min(nEnd, nStart + nLength - 1));
    } else if (bInChanged && !bOutChanged) {
        // A later in point shortens the clip: from 10 to 20 the shift is 10 - 20 = -10, applied
        // from the clip's start.
        ShiftTimelineAfter(nStart, nOldIn - nIn);
    } else if (bOutChanged && !bInChanged) {
        LONG nFrom = nEnd + 1;
        int t = -1;
        LONG nOffset = 0;
        // When a transition begins on this clip, the shift starts where the transition does, not
        // after the clip: a start of 100 and an offset of 80 give 180.
        if (GetTransitionAtClip(nIndex, &nOffset, &t) && static_cast<int>(m_Trans[t].nFirst) == nIndex)
            nFrom = nStart + nOffset;
        ShiftTimelineAfter(nFrom, nOut - nOldOut);
    } else if (bInChanged && bOutChanged) {
        // With both edges moved, just the net change in length reaches what follows. If the range
        // slides without changing its length, the shift is 0.
        ShiftTimelineAfter(nEnd + 1, nDelta);
    }
    // Runs before the new in point and length are stored and is told the change in length instead.
    AdjustTransitionsForTrim(nIndex, nDelta, bInChanged || nMode == 2, bOutChanged || nMode == 2);
    m_Main[nIndex].nIn = nIn;
    m_Main[nIndex].nLength = nLength;
    KeepTransitionsWithinTheirBSide();
    RecountFrames();
    // Points outside the new range would lie outside the clip, so they go once the range is
    // stored.
    PruneLevelPoints(m_Main[nIndex].pLevel, nIn, nOut);
    ResetLookupCaches();
    return TRUE;
}

// Returns the first timeline frame of a clip, or -1 for a bad index, in which case the out values
// are not written. The stored starts are used while they are valid; otherwise the start is worked
// out anew.
LONG CMltAvi::GetClipStart(int nIndex, LONG* pLength, CString* pPath) const
{
    if (!ValidClip(nIndex))
        return -1;
    if (pLength)
        *pLength = m_Main[nIndex].nLength;
    if (pPath)
        *pPath = m_Main[nIndex].pMedia->GetFileName();
    if (UseSpanCaches() && nIndex < static_cast<int>(m_ClipStarts.size()))
        return m_ClipStarts[nIndex];
    return ComputeClipStart(nIndex);
}

LONG CMltAvi::GetClipEnd(int nIndex) const
{
    if (!ValidClip(nIndex))
        return -1;
    return GetClipStart(nIndex) + m_Main[nIndex].nLength - 1;
}

// The out point is inclusive: an in point of 10 and a length of 50 give 59. The media stays the
// engine's.
CAVIThread* CMltAvi::GetClipMedia(int nIndex, LONG* pIn, LONG* pOut) const
{
    if (!ValidClip(nIndex))
        return NULL;
    if (pIn)
        *pIn = m_Main[nIndex].nIn;
    if (pOut)
        *pOut = m_Main[nIndex].nIn + m_Main[nIndex].nLength - 1;
    return m_Main[nIndex].pMedia;
}

BOOL CMltAvi::GetClipInfo(int nIndex, CString* pPath, LONG* pIn, LONG* pOut, LONG* pMediaFrames) const
{
    CAVIThread* p = GetClipMedia(nIndex, pIn, pOut);
    if (!p)
        return FALSE;
    if (pPath)
        *pPath = p->GetFileName();
    if (pMediaFrames)
        *pMediaFrames = p->GetFrameCount();
    return TRUE;
}

// A rate the media already knows is returned at once. Otherwise the first frame is read and its DV
// audio decoded, and the rate found is stored in the media so that this happens once. While
// m_bMediaCheckArmed is set no frame is read, and 0 stands for a rate not known.
UINT CMltAvi::LearnAudioRate(CAVIThread* pMedia)
{
    if (!pMedia)
        return 0;
    UINT nRate = pMedia->GetSourceAudioRate();
    if (nRate == 0 && !m_bMediaCheckArmed) {
        std::unique_ptr<BYTE[]> frame(new (std::nothrow) BYTE[s_nFrameBytes]);
        if (frame && pMedia->ReadFrameEx(0, frame.get())) {
            CDvAudio decoder;
            std::vector<int16_t> pairs(size_t(kDvDecodePairs) * 2);
            int nFound = 0;
            decoder.DecodeDvAudioTo(frame.get(), pairs.data(), &nFound);
            if (nFound > 0) {
                nRate = static_cast<UINT>(nFound);
                pMedia->SetSourceAudioRate(nRate);
            }
        }
    }
    return nRate;
}

UINT CMltAvi::GetClipAudioRate(int nIndex)
{
    return ValidClip(nIndex) ? LearnAudioRate(m_Main[nIndex].pMedia) : 0;
}

// Playing and shuttling are stopped first, as they move the position themselves. The start is
// computed directly, without the stored starts.
BOOL CMltAvi::SeekToClip(int nIndex)
{
    if (!ValidClip(nIndex))
        return FALSE;
    const int nState = m_nState;
    if (nState == statePlaying || nState == stateShuttling)
        StopJobAndWait();
    m_nPosition = ComputeClipStart(nIndex);
    ShowFrame(m_nPosition);
    return TRUE;
}

// Finds the clip under a timeline frame and the media frame it shows. Clips overlap where a
// transition joins them, so one frame can belong to two: without bVisible the search settles it by
// clip order, with bVisible the clip seen there is asked for first. The result is -1, with a
// source of -1, when no clip is found.
int CMltAvi::MapFrameToClip(LONG nFrame, LONG* pSource, BOOL bVisible)
{
    if (pSource)
        *pSource = -1;
    const int nCount = static_cast<int>(m_Main.size());
    if (nFrame < 0 || nCount == 0)
        return -1;
    if (bVisible) {
        const int nClip = GetVisibleClipAtFrame(nFrame);
        if (nClip >= 0) {
            if (pSource)
                *pSource = m_Main[nClip].nIn + nFrame - GetClipStart(nClip);
            return nClip;
        }
    }
    if (UseSpanCaches() && m_ClipStarts.size() == m_Main.size()) {
        int i = std::max<LONG>(m_nMainHint, 0);
        if (i >= nCount)
            i = nCount - 1;
        int nFound = -1;
        // Starts run in ascending order, so the forward search can stop at the first clip that
        // begins after the frame. Playback mostly asks for nearby frames, and these are found
        // within a step or two of the hint.
        for (int k = i; k < nCount && m_ClipStarts[k] <= nFrame; ++k)
            if (nFrame <= m_ClipStarts[k] + m_Main[k].nLength - 1) {
                nFound = k;
                break;
            }
        if (nFound < 0)
            for (int k = i - 1; k >= 0; --k)
                if (m_ClipStarts[k] <= nFrame && nFrame <= m_ClipStarts[k] + m_Main[k].nLength - 1) {
                    nFound = k;
                    break;
                }
        if (nFound < 0)
            return -1;
        // The hint is set one clip early because of the overlaps. With clips at 0..99 and 90..189,
        // frame 95 lies in both; a search that began at the second clip would return it instead of
        // the first.
        if (MayUpdateHints())
            m_nMainHint = std::max(nFound - 1, 0);
        if (pSource)
            *pSource = nFrame - m_ClipStarts[nFound] + m_Main[nFound].nIn;
        return nFound;
    }
    LONG nRaw = 0;
    LONG nOverlap = 0;
    size_t t = 0;
    for (int i = 0; i < nCount; ++i) {
        // Each transition pulls the clips from its end clip on to the left by its length: two
        // clips of 100 frames with a transition of 10 put the second at 100 - 10 = 90. The single
        // pass relies on the transitions being in clip order.
        while (t < m_Trans.size() && static_cast<int>(m_Trans[t].nFirst) < i && static_cast<int>(m_Trans[t].nEnd) <= i)
            nOverlap += ComputeTransitionLength(m_Trans[t++]);
        const LONG nStart = nRaw - nOverlap;
        if (nStart + m_Main[i].nLength > nFrame) {
            if (nFrame < nStart)
                return -1;
            if (pSource)
                *pSource = nFrame - nStart + m_Main[i].nIn;
            return i;
        }
        nRaw += m_Main[i].nLength;
    }
    return -1;
}

// Within a transition the clip seen at that frame replaces the one found by position, unless
// bIgnoreTransition is set. The in and out points returned are those of the clip, not the media
// frame shown.
BOOL CMltAvi::GetClipAtFrame(LONG nFrame, CString* pPath, int* pIndex, LONG* pIn, LONG* pOut, BOOL bIgnoreTransition)
{
    if (nFrame < 0 || nFrame >= m_nTimelineFrames || m_Main.empty())
        return FALSE;
    LONG nSource = 0;
    int nClip = MapFrameToClip(nFrame, &nSource, FALSE);
    if (!bIgnoreTransition) {
        const int nVisible = GetVisibleClipAtFrame(nFrame);
        if (nVisible >= 0)
            nClip = nVisible;
    }
    if (nClip < 0)
        return FALSE;
    if (pIndex)
        *pIndex = nClip;
    return GetClipInfo(nClip, pPath, pIn, pOut, NULL);
}

// ---- effect set-up ----

BOOL CMltAvi::ReadTransitionSourceFrame(int t, int nSide, LONG k, BYTE* pBuffer)
{
    if (!ValidTransition(t) || k < 0 || !pBuffer)
        return FALSE;
    const Transition& tr = m_Trans[t];
    // The A side runs on from the first clip at its offset, the B side from the end clip's in
    // point; both continue into the clips that follow.
    int nClip = nSide == 0 ? static_cast<int>(tr.nFirst) : static_cast<int>(tr.nEnd);
    LONG nPos = nSide == 0 ? static_cast<LONG>(tr.nOffset) + k : k;
    // Carries the position over clip ends: offset 80 plus frame 25 is 105, which in a clip of 100
    // frames becomes frame 5 of the next one. Running past the last clip fails.
    while (nClip < static_cast<int>(m_Main.size()) && nPos >= m_Main[nClip].nLength) {
        nPos -= m_Main[nClip].nLength;
        ++nClip;
    }
    if (nClip >= static_cast<int>(m_Main.size()))
        return FALSE;
    const MainClip& clip = m_Main[nClip];
    // A still has one picture, so it is read at frame 0 whatever the position.
    const LONG nSource = clip.pMedia->IsStillFrame() ? 0 : clip.nIn + nPos;
    return clip.pMedia->ReadFrameRaw(nSource, pBuffer);
}

// Called by the effect during its set-up to fetch a source picture: side 0 or 1, counted in frames
// from the start of the transition. As a static function it has no object of its own and finds the
// engine and the transition through the values that RunTransitionSetup sets. Without a transition
// it returns 0, for no picture.
DWORD WINAPI CMltAvi::SetupPreviewCallback(DWORD dwSide, DWORD dwFrame, void* pRequest)
{
    CMltAvi* pEngine = s_pPreviewEngine;
    auto* pImage = static_cast<EFFECT_IMAGE*>(pRequest);
    if (!pEngine || pEngine->m_nPreviewTransition < 0 || !pImage || !pImage->pBits || dwSide > 1)
        return 0;
    std::vector<BYTE> frame(s_nFrameBytes);
    if (!pEngine->ReadTransitionSourceFrame(pEngine->m_nPreviewTransition, static_cast<int>(dwSide),
                                            static_cast<LONG>(dwFrame), frame.data()))
        return 0;
    const LONG nLines = s_nLines;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biPlanes = 1;
    // An image of full size is decoded straight into the effect's buffer, in the format it asks
    // for, which saves the copy and the reduction.
    if (pImage->dwWidth == 720 && pImage->dwHeight == static_cast<DWORD>(nLines)) {
        header.biWidth = 720;
        // A negative height means that the top line comes first in memory.
        header.biHeight = -nLines;
        header.biBitCount = static_cast<WORD>(pImage->dwBitCount);
        header.biCompression = pImage->dwBitCount == 16 ? pImage->dwFourCC : BI_RGB;
        header.biSizeImage = pImage->dwPitch * static_cast<DWORD>(nLines);
        return SoftCodecDecodeDV(frame.data(), &header, pImage->pBits) ? 1 : 0;
    }
    std::vector<BYTE> picture(size_t(720) * nLines * 4);
    header.biWidth = 720;
    header.biHeight = -nLines;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    if (!SoftCodecDecodeDV(frame.data(), &header, picture.data()))
        return 0;
    // One field: every other line.
    ReduceFrame(picture.data(), 720 * 4 * 2, 720, nLines / 2, pImage->pBits, static_cast<LONG>(pImage->dwPitch),
                static_cast<LONG>(pImage->dwWidth), static_cast<LONG>(pImage->dwHeight));
    return 1;
}

namespace {

// Shared by both set-ups. The parameter passed in is a working copy, so it may be cleared and
// changed freely; it gets the effect's name when the set-up has been accepted.
BOOL RunSetup(CMltAvi* pEngine, CEffectEngineDriver& driver, CEffectParam& param, DWORD dwDuration, LPCTSTR lpszEffect)
{
    EFFECT_SETUP setup = {};
    setup.info = param.m_Info;
    setup.info.dwContext = 0;
    setup.info.pfnCallback = &CMltAvi::SetupPreviewCallback;
    setup.info.dwDuration = dwDuration;
    setup.dwLines = static_cast<DWORD>(CAVIThread::s_nLines);
    // A block of another effect means nothing to this one: the effect starts from its own.
    if (param.m_strName != lpszEffect)
        param.SetData(NULL, 0);
    (void)pEngine;
    const DWORD dwAccepted = driver.RunParamSetup(lpszEffect, param, &setup);
    if (dwAccepted)
        param.SetName(lpszEffect);
    return dwAccepted != 0;
}

}  // namespace

BOOL CMltAvi::RunTransitionSetup(int t, LPCTSTR lpszEffect, CWnd*)
{
    if (!ValidTransition(t) || !lpszEffect)
        return FALSE;
    // A transition without an effect gets this one first, because the working copy needs something
    // to start from.
    if (!m_Trans[t].pEffect)
        SetTransitionEffect(t, lpszEffect);
    if (!m_Trans[t].pEffect)
        return FALSE;
    CEffectParam& param = *m_Trans[t].pEffect;
    // The set-up works on a copy: a refused one leaves the transition's effect as it was.
    CEffectParam work;
    work.Copy(param);
    // The preview callback depends on these two values, so they are set just before the set-up and
    // taken back right after it.
    s_pPreviewEngine = this;
    m_nPreviewTransition = t;
    const BOOL bAccepted = RunSetup(this, m_Effects, work, static_cast<DWORD>(GetTransitionLength(t)), lpszEffect);
    m_nPreviewTransition = -1;
    s_pPreviewEngine = NULL;
    if (bAccepted) {
        param.Copy(work);
        // The render still shows the old settings. After a refused set-up it stays valid and is
        // kept.
        DiscardTransitionRender(t);
    }
    return bAccepted;
}

// For an effect that belongs to no transition. The index of -1 makes the preview callback return
// no picture.
BOOL CMltAvi::RunEffectSetup(CEffectParam* pParam, LONG nLength, LPCTSTR lpszEffect, CWnd*)
{
    if (!pParam || !lpszEffect)
        return FALSE;
    CEffectParam work;
    work.Copy(*pParam);
    s_pPreviewEngine = this;
    m_nPreviewTransition = -1;
    const BOOL bAccepted = RunSetup(this, m_Effects, work, static_cast<DWORD>(nLength), lpszEffect);
    s_pPreviewEngine = NULL;
    if (bAccepted)
        pParam->Copy(work);
    return bAccepted;
}

// ---- level points ----

CMltAvi::LevelClip CMltAvi::GetLevelClip(int nTrack, int nClip) const
{
    // The result is a small copy, but its level pointer leads to the clip's own object, so changes
    // made through it reach the clip. The callers below take a null pointer to mean that there is
    // no such clip.
    LevelClip c;
    if (nTrack == trackMain) {
        if (ValidClip(nClip)) {
            const MainClip& m = m_Main[nClip];
            c.pLevel = m.pLevel;
            c.nIn = m.nIn;
            c.nLength = m.nLength;
            c.nStart = GetClipStart(nClip);
        }
        return c;
    }
    const std::vector<PlacedClip>* pTrack = PlacedTrack(nTrack);
    if (pTrack && nClip >= 0 && nClip < static_cast<int>(pTrack->size())) {
        const PlacedClip& p = (*pTrack)[nClip];
        c.pLevel = p.pLevel;
        c.nIn = p.nIn;
        c.nLength = p.nLength;
        c.nStart = p.nPosition;
    }
    return c;
}

// Takes a media frame and returns the point that was set: -2 for the start level, -3 for the end
// level, otherwise an index, and -1 if there is no clip. The edges are checked first, so in a clip
// of one frame the start wins.
int CMltAvi::LevelAtFrame(int nTrack, int nClip, LONG nSource, int nLevel)
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (!c.pLevel)
        return -1;
    CAviAudioLevel& l = *c.pLevel;
    const WORD wLevel = static_cast<WORD>(std::clamp(nLevel, 0, static_cast<int>(CAviAudioLevel::kMaxLevel)));
    if (nSource == c.nIn) {
        l.m_wStartLevel = wLevel;
        return -2;
    }
    if (nSource == c.nIn + c.nLength - 1) {
        l.m_wEndLevel = wLevel;
        return -3;
    }
    // Keeps the points in ascending order. With points at 30 and 60, frame 60 changes the second,
    // 45 goes in between as index 1, and 90 is added at the end.
    for (int i = 0; i < l.m_nPoints; ++i) {
        if (static_cast<LONG>(l.m_PointFrames[i]) == nSource) {
            l.SetPoint(i, static_cast<DWORD>(nSource), wLevel);
            return i;
        }
        if (static_cast<LONG>(l.m_PointFrames[i]) > nSource) {
            l.InsertPoint(i, static_cast<DWORD>(nSource), wLevel);
            return i;
        }
    }
    l.AddPoint(static_cast<DWORD>(nSource), wLevel);
    return l.m_nPoints - 1;
}

// The frame counts on the timeline and is turned into a media frame: in a clip that starts at 200
// with an in point of 50, frame 230 becomes 80. It should lie within the limits from
// LevelPointRange, since the points must stay in order. For the edges -2 and -3 the frame is
// ignored.
int CMltAvi::LevelSetPoint(int nTrack, int nClip, int nPoint, LONG nFrame, int nLevel)
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (!c.pLevel)
        return -1;
    const WORD wLevel = static_cast<WORD>(std::clamp(nLevel, 0, static_cast<int>(CAviAudioLevel::kMaxLevel)));
    if (nPoint == -2)
        c.pLevel->m_wStartLevel = wLevel;
    else if (nPoint == -3)
        c.pLevel->m_wEndLevel = wLevel;
    else if (nPoint >= 0 && nPoint < c.pLevel->m_nPoints)
        c.pLevel->SetPoint(nPoint, static_cast<DWORD>(nFrame - c.nStart + c.nIn), wLevel);
    else
        return -1;
    return nPoint;
}

void CMltAvi::LevelSetList(int nTrack, int nClip, int nOffset, const CWordArray& list)
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (c.pLevel)
        c.pLevel->ApplyOffset(nOffset, list);
}

int CMltAvi::LevelPointCount(int nTrack, int nClip) const
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    return c.pLevel ? c.pLevel->m_nPoints : 0;
}

void CMltAvi::LevelSetEdges(int nTrack, int nClip, int nStart, int nEnd)
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (!c.pLevel)
        return;
    c.pLevel->m_wStartLevel = static_cast<WORD>(std::clamp(nStart, 0, static_cast<int>(CAviAudioLevel::kMaxLevel)));
    c.pLevel->m_wEndLevel = static_cast<WORD>(std::clamp(nEnd, 0, static_cast<int>(CAviAudioLevel::kMaxLevel)));
}

void CMltAvi::LevelGetEdges(int nTrack, int nClip, int* pStart, int* pEnd) const
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (pStart)
        *pStart = c.pLevel ? c.pLevel->m_wStartLevel : 0;
    if (pEnd)
        *pEnd = c.pLevel ? c.pLevel->m_wEndLevel : 0;
}

// The reverse of LevelSetPoint: media frame 80 in a clip with an in point of 50 and a start of 200
// is reported as 230. A missing clip or point gives 0, which is also a possible level, and leaves
// the frame unwritten.
int CMltAvi::LevelGetPoint(int nTrack, int nClip, int nPoint, LONG* pFrame) const
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (!c.pLevel)
        return 0;
    if (nPoint == -2) {
        if (pFrame)
            *pFrame = c.nStart;
        return c.pLevel->m_wStartLevel;
    }
    if (nPoint == -3) {
        if (pFrame)
            *pFrame = c.nStart + c.nLength - 1;
        return c.pLevel->m_wEndLevel;
    }
    if (nPoint < 0 || nPoint >= c.pLevel->m_nPoints)
        return 0;
    if (pFrame)
        *pFrame = static_cast<LONG>(c.pLevel->m_PointFrames[nPoint]) - c.nIn + c.nStart;
    return c.pLevel->m_PointLevels[nPoint];
}

// Gives the timeline frames between which a point may move: from the point before it to the point
// after it, or to the clip's edge where there is none. In a clip at 200..299 with points at 230
// and 260, the first may move within 200..260. Both limits are -1 if the clip or point does not
// exist.
void CMltAvi::LevelPointRange(int nTrack, int nClip, int nPoint, LONG* pFrom, LONG* pTo) const
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    LONG nFrom = -1, nTo = -1;
    if (c.pLevel) {
        const CAviAudioLevel& l = *c.pLevel;
        const LONG nFirst = c.nStart;
        const LONG nLast = c.nStart + c.nLength - 1;
        auto frameOf = [&](int i) { return static_cast<LONG>(l.m_PointFrames[i]) - c.nIn + c.nStart; };
        if (nPoint == -2) {
            nFrom = nFirst;
            nTo = l.m_nPoints > 0 ? frameOf(0) : nLast;
        } else if (nPoint == -3) {
            nFrom = l.m_nPoints > 0 ? frameOf(l.m_nPoints - 1) : nFirst;
            nTo = nLast;
        } else if (nPoint >= 0 && nPoint < l.m_nPoints) {
            nFrom = nPoint > 0 ? frameOf(nPoint - 1) : nFirst;
            nTo = nPoint + 1 < l.m_nPoints ? frameOf(nPoint + 1) : nLast;
        }
    }
    if (pFrom)
        *pFrom = nFrom;
    if (pTo)
        *pTo = nTo;
}

// The two edge levels have no entry in the list to remove, so they go back to 100, the value
// LevelReset uses as well.
void CMltAvi::LevelRemovePoint(int nTrack, int nClip, int nPoint)
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (!c.pLevel)
        return;
    if (nPoint == -2)
        c.pLevel->m_wStartLevel = 100;
    else if (nPoint == -3)
        c.pLevel->m_wEndLevel = 100;
    else if (nPoint >= 0 && nPoint < c.pLevel->m_nPoints)
        c.pLevel->RemovePoint(nPoint);
}

void CMltAvi::LevelReset(int nTrack, int nClip)
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (c.pLevel)
        c.pLevel->Reset(100, 100);
}

void CMltAvi::LevelSetAll(int nTrack, int nClip, int nLevel)
{
    LevelClip c = GetLevelClip(nTrack, nClip);
    if (c.pLevel)
        c.pLevel->SetAllLevels(static_cast<WORD>(std::clamp(nLevel, 0, static_cast<int>(CAviAudioLevel::kMaxLevel))));
}

int CMltAvi::LevelGet(int nTrack, int nClip, int nPoint) const
{
    return LevelGetPoint(nTrack, nClip, nPoint, NULL);
}

// Returns the same codes as LevelAtFrame. Under a transition the level goes to the clip seen at
// that frame. Negative frames are turned away by the mapping.
int CMltAvi::SetAudioLevelAtFrame(LONG nFrame, int nLevel)
{
    if (nFrame >= m_nTimelineFrames || m_Main.empty())
        return -1;
    LONG nSource = -1;
    const int nClip = MapFrameToClip(nFrame, &nSource, TRUE);
    return nClip < 0 ? -1 : LevelAtFrame(trackMain, nClip, nSource, nLevel);
}

int CMltAvi::SetInsAudioLevelAtFrame(LONG nFrame, int nLevel)
{
    LONG nSource = -1;
    int nClip = -1;
    return MapFrameToInsClip(nFrame, &nSource, &nClip) ? LevelAtFrame(trackIns, nClip, nSource, nLevel) : -1;
}

// The track number is checked before it is used for the mapping or added to trackEx1.
int CMltAvi::SetExAudioLevelAtFrame(int k, LONG nFrame, int nLevel)
{
    LONG nSource = -1;
    int nClip = -1;
    return ValidTrack(k) && MapFrameToExClip(k, nFrame, &nSource, &nClip)
               ? LevelAtFrame(trackEx1 + k, nClip, nSource, nLevel)
               : -1;
}

// Writes the public level calls for one kind of track, each passing on to the helper above. PASS
// guards the track number. Where a getter fills out pointers, a failed guard still calls the
// helper, with track -1, so that the caller's values are written.
#define LEVEL_TWINS(Prefix, TRACK, ARGS, PASS)                                                                       \
    int CMltAvi::Set##Prefix##ClipLevelPoint(ARGS int nClip, int nPoint, LONG nFrame, int nLevel)                   \
    {                                                                                                                \
        return PASS ? LevelSetPoint(TRACK, nClip, nPoint, nFrame, nLevel) : -1;                                     \
    }                                                                                                                \
    void CMltAvi::Set##Prefix##ClipLevelList(ARGS int nClip, int nOffset, const CWordArray& list)                   \
    {                                                                                                                \
        if (PASS)                                                                                                    \
            LevelSetList(TRACK, nClip, nOffset, list);                                                               \
    }                                                                                                                \
    int CMltAvi::Get##Prefix##ClipLevelPointCount(ARGS int nClip) const                                            \
    {                                                                                                                \
        return PASS ? LevelPointCount(TRACK, nClip) : 0;                                                             \
    }                                                                                                                \
    void CMltAvi::Set##Prefix##ClipEdgeLevels(ARGS int nClip, int nStart, int nEnd)                                 \
    {                                                                                                                \
        if (PASS)                                                                                                    \
            LevelSetEdges(TRACK, nClip, nStart, nEnd);                                                               \
    }                                                                                                                \
    void CMltAvi::Get##Prefix##ClipEdgeLevels(ARGS int nClip, int* pStart, int* pEnd) const                        \
    {                                                                                                                \
        LevelGetEdges(PASS ? TRACK : -1, nClip, pStart, pEnd);                                                       \
    }                                                                                                                \
    int CMltAvi::Get##Prefix##ClipLevelPoint(ARGS int nClip, int nPoint, LONG* pFrame) const                       \
    {                                                                                                                \
        return PASS ? LevelGetPoint(TRACK, nClip, nPoint, pFrame) : 0;                                               \
    }                                                                                                                \
    void CMltAvi::Get##Prefix##ClipLevelPointRange(ARGS int nClip, int nPoint, LONG* pFrom, LONG* pTo) const       \
    {                                                                                                                \
        LevelPointRange(PASS ? TRACK : -1, nClip, nPoint, pFrom, pTo);                                               \
    }                                                                                                                \
    void CMltAvi::Remove##Prefix##ClipLevelPoint(ARGS int nClip, int nPoint)                                        \
    {                                                                                                                \
        if (PASS)                                                                                                    \
            LevelRemovePoint(TRACK, nClip, nPoint);                                                                  \
    }                                                                                                                \
    void CMltAvi::Reset##Prefix##ClipLevels(ARGS int nClip)                                                         \
    {                                                                                                                \
        if (PASS)                                                                                                    \
            LevelReset(TRACK, nClip);                                                                                \
    }                                                                                                                \
    void CMltAvi::Set##Prefix##ClipLevelAll(ARGS int nClip, int nLevel)                                             \
    {                                                                                                                \
        if (PASS)                                                                                                    \
            LevelSetAll(TRACK, nClip, nLevel);                                                                       \
    }                                                                                                                \
    int CMltAvi::Get##Prefix##ClipLevel(ARGS int nClip, int nPoint) const                                          \
    {                                                                                                                \
        return PASS ? LevelGet(TRACK, nClip, nPoint) : 0;                                                            \
    }

#define NO_ARGS
// The comma belongs to the argument. It has to come through a macro name, since written directly
// in the call below it would split the arguments.
#define EX_ARGS int k,
// An empty prefix gives names such as SetClipLevelPoint, and "Ins" gives SetInsClipLevelPoint. The
// "Ex" calls take the track k first and check it each time.
LEVEL_TWINS(, trackMain, NO_ARGS, true)
LEVEL_TWINS(Ins, trackIns, NO_ARGS, true)
LEVEL_TWINS(Ex, trackEx1 + k, EX_ARGS, ValidTrack(k))
