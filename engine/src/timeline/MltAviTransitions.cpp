// Transitions of the main track: the records, their spans over whole clips, the rules that place,
// resize, move and remove them as the clips change, the audio crossfade they write into the two
// clips' envelopes, and the lookups.
#include "MltAvi.h"

#include <algorithm>
#include <new>

// Maintains the list of main track transitions, ordered by first clip, and adapts it as clips are
// trimmed, moved or removed. A record holds the first A side clip, an offset into it and the end
// clip; the A side runs from that offset up to the end clip, and the B side takes equally many
// frames from there on. Changes of length or offset lift the audio crossfade out, alter the record
// and write the fade back at the new edge. Frame counts, title renders and lookup caches are
// refreshed afterwards, since spans depend on the records.
void CMltAvi::CloseSegment(CNoBufferingFile*& pSegment)
{
    if (pSegment) {
        pSegment->Close();
        delete pSegment;
        pSegment = NULL;
    }
}

// Name, file and flag go together, so a record never claims a render whose file has been let go.
// Repeated calls do no harm, as the pointers are NULL by then.
void CMltAvi::DropRendered(CString*& pName, CNoBufferingFile*& pSegment, WORD& wRendered)
{
    CloseSegment(pSegment);
    delete pName;
    pName = NULL;
    wRendered = 0;
}

// Replaces whatever render was held before. lpszName must not point into the old *pName, which is
// deleted before the new copy is made. If the file cannot be opened, the name and the file object
// remain, but wRendered is 0 and FALSE is returned.
BOOL CMltAvi::OpenRendered(LPCTSTR lpszName, CString*& pName, CNoBufferingFile*& pSegment, WORD& wRendered)
{
    CloseSegment(pSegment);
    delete pName;
    pName = new CString(lpszName);
    pSegment = new CNoBufferingFile;
    wRendered = pSegment->Open(lpszName, CNoBufferingFile::modeRead) ? 1 : 0;
    return wRendered;
}

// The record holds plain pointers, so erasing it from the list frees nothing; this has to run
// first.
void CMltAvi::FreeTransition(Transition& t)
{
    delete t.pEffect;
    t.pEffect = NULL;
    delete t.pRenderedName;
    t.pRenderedName = NULL;
    CloseSegment(t.pSegment);
}

LONG CMltAvi::GetTransitionLength(int t) const
{
    return ValidTransition(t) ? ComputeTransitionLength(m_Trans[t]) : 0;
}

// Gives the first and last timeline frame, both inclusive. On a bad index the outputs are left
// untouched.
BOOL CMltAvi::GetTransitionSpan(int t, LONG* pFirst, LONG* pLast) const
{
    if (!ValidTransition(t))
        return FALSE;
    LONG nFirst, nLast;
    // The cached spans may hold fewer entries than the list, so the size is tested and a span
    // without an entry is computed afresh.
    if (UseSpanCaches() && t < static_cast<int>(m_SpanFirst.size())) {
        nFirst = m_SpanFirst[t];
        nLast = m_SpanLast[t];
    } else {
        nFirst = TransitionSpanFirst(t);
        nLast = nFirst + ComputeTransitionLength(m_Trans[t]) - 1;
    }
    if (pFirst)
        *pFirst = nFirst;
    if (pLast)
        *pLast = nLast;
    return TRUE;
}

// Tests the A side only: with first clip 2 and end clip 4, clips 2 and 3 belong and clip 4 does
// not.
BOOL CMltAvi::IsClipInTransition(int nClip, int t) const
{
    return ValidTransition(t) && static_cast<LONG>(m_Trans[t].nFirst) <= nClip && nClip < static_cast<LONG>(m_Trans[t].nEnd);
}

// The offset given out counts from the transition's first clip, even when nClip is a later clip of
// the A side.
BOOL CMltAvi::GetTransitionAtClip(int nClip, LONG* pOffset, int* pT) const
{
    for (int t = 0; t < static_cast<int>(m_Trans.size()); ++t)
        if (IsClipInTransition(nClip, t)) {
            if (pOffset)
                *pOffset = static_cast<LONG>(m_Trans[t].nOffset);
            if (pT)
                *pT = t;
            return TRUE;
        }
    return FALSE;
}

BOOL CMltAvi::GetTransitionEndingAtClip(int nClip, LONG* pLength, int* pT) const
{
    for (int t = 0; t < static_cast<int>(m_Trans.size()); ++t)
        if (static_cast<LONG>(m_Trans[t].nEnd) == nClip) {
            if (pLength)
                *pLength = ComputeTransitionLength(m_Trans[t]);
            if (pT)
                *pT = t;
            return TRUE;
        }
    return FALSE;
}

int CMltAvi::FindTransition(int nFirst, int nEnd) const
{
    for (int t = 0; t < static_cast<int>(m_Trans.size()); ++t)
        if (static_cast<LONG>(m_Trans[t].nFirst) == nFirst && static_cast<LONG>(m_Trans[t].nEnd) == nEnd)
            return t;
    return -1;
}

// Longest transition that fits between two clips, or -1 if there is no room. A transition already
// lying over the start of clip A or the end of clip B takes its frames away: if A has 100 frames
// with 20 taken and B has 50 free, the answer is 50. nIgnore leaves one transition out of the sum.
LONG CMltAvi::GetMaxTransitionLength(int nClipA, int nClipB, int nIgnore) const
{
    if (!ValidClip(nClipA) || !ValidClip(nClipB))
        return -1;
    LONG nFreeA = m_Main[nClipA].nLength;
    LONG nFreeB = m_Main[nClipB].nLength;
    const LONG nFirstA = ComputeClipStart(nClipA);
    const LONG nLastB = ComputeClipStart(nClipB) + m_Main[nClipB].nLength - 1;
    const int nLow = std::min(nClipA, nClipB), nHigh = std::max(nClipA, nClipB);
    for (int t = 0; t < static_cast<int>(m_Trans.size()); ++t) {
        // Only a transition whose clips reach one of the two can cover their edge frames.
        if (static_cast<int>(m_Trans[t].nFirst) > nHigh)
            break;
        if (t == nIgnore || LastClipOfBSide(t) < nLow)
            continue;
        LONG nFirst = 0, nLast = 0;
        GetTransitionSpan(t, &nFirst, &nLast);
        const LONG nLength = nLast - nFirst + 1;
        // A's first frame inside the span means that transition already uses the head of A; the
        // next test does the same for the tail of B.
        if (nFirst <= nFirstA && nFirstA <= nLast)
            nFreeA = m_Main[nClipA].nLength - nLength;
        if (nFirst <= nLastB && nLastB <= nLast)
            nFreeB = m_Main[nClipB].nLength - nLength;
    }
    const LONG n = std::min(nFreeA, nFreeB);
    return n <= 0 ? -1 : n;
}

// Room of a transition towards the start of the track: the clip frames before its end clip that
// no earlier transition's B side holds.
LONG CMltAvi::MaxTransitionBack(int t) const
{
    const Transition& tr = m_Trans[t];
    LONG nLimit = 0;
    if (t > 0) {
        const Transition& prev = m_Trans[t - 1];
        // The previous B side ends here. If its end clip starts at 100 and it is 20 long, the
        // limit is 120, and a transition whose end clip starts at 200 has room for 80 frames.
        nLimit = RawStart(prev.nEnd) + ComputeTransitionLength(prev);
    }
    return RawStart(tr.nEnd) - nLimit;
}

// Room towards the end: the end clip and the clips after it up to where the next transition's
// A side begins.
LONG CMltAvi::MaxTransitionForward(int t) const
{
    const Transition& tr = m_Trans[t];
    LONG nLimit = RawStart(static_cast<int>(m_Main.size()));
    if (t + 1 < static_cast<int>(m_Trans.size())) {
        const Transition& next = m_Trans[t + 1];
        // With this end clip starting at 100 and the next A side beginning 70 frames into that
        // same clip, 70 frames are left.
        nLimit = RawStart(next.nFirst) + static_cast<LONG>(next.nOffset);
    }
    return nLimit - RawStart(tr.nEnd);
}

// Walks forward while the B side is longer than the clips passed so far. A 50-frame transition
// over an end clip of 30 leaves 20, so the next clip is reached too. The walk stops at the last
// clip of the track, even if frames are left over.
int CMltAvi::LastClipOfBSide(int t) const
{
    const Transition& tr = m_Trans[t];
    int nClip = static_cast<int>(tr.nEnd);
    if (nClip >= static_cast<int>(m_Main.size()))
        return nClip;
    LONG nLeft = ComputeTransitionLength(tr) - m_Main[nClip].nLength;
    while (nLeft > 0 && nClip + 1 < static_cast<int>(m_Main.size())) {
        ++nClip;
        nLeft -= m_Main[nClip].nLength;
    }
    return nClip;
}

// Keeps the points sorted by frame, with one point at most added per frame: an equal frame is
// overwritten, otherwise the point goes before the first later one or to the end.
void CMltAvi::SetEnvelopePoint(CAviAudioLevel* pLevel, DWORD dwFrame, WORD wLevel)
{
    for (int i = 0; i < pLevel->m_nPoints; ++i) {
        if (pLevel->m_PointFrames[i] == dwFrame) {
            pLevel->SetPoint(i, dwFrame, wLevel);
            return;
        }
        if (pLevel->m_PointFrames[i] > dwFrame) {
            pLevel->InsertPoint(i, dwFrame, wLevel);
            return;
        }
    }
    pLevel->AddPoint(dwFrame, wLevel);
}

namespace {

int FindPoint(const CAviAudioLevel* pLevel, DWORD dwFrame)
{
    for (int i = 0; i < pLevel->m_nPoints; ++i)
        if (pLevel->m_PointFrames[i] == dwFrame)
            return i;
    return -1;
}

}  // namespace

// Takes the crossfade out of both envelopes and returns what is needed to write it again. The
// points are located through the current offset and length, so this must run before either of them
// changes.
CMltAvi::Crossfade CMltAvi::RemoveCrossfade(int t)
{
    Crossfade fade;
    if (!ValidTransition(t))
        return fade;
    const Transition& tr = m_Trans[t];
    const LONG nLength = ComputeTransitionLength(tr);
    // A side at silence alone may be the user's fade: a crossfade also has its point at the
    // transition's edge.
    if (tr.nFirst < m_Main.size()) {
        CAviAudioLevel* pLevel = m_Main[tr.nFirst].pLevel;
        // Envelope frames count in the source: in point 10 and offset 80 look for a point at frame
        // 90.
        const DWORD dwFrame = static_cast<DWORD>(m_Main[tr.nFirst].nIn) + tr.nOffset;
        const int nPoint = pLevel ? FindPoint(pLevel, dwFrame) : -1;
        if (pLevel && pLevel->m_wEndLevel == 0 && nPoint >= 0) {
            fade.bA = TRUE;
            fade.nLevelA = pLevel->m_PointLevels[nPoint];
            pLevel->RemovePoint(nPoint);
            // The ramp to silence goes with its point; left at 0, the clip would still fade out
            // with no transition behind it.
            pLevel->m_wEndLevel = 100;
        }
    }
    if (tr.nEnd < m_Main.size()) {
        CAviAudioLevel* pLevel = m_Main[tr.nEnd].pLevel;
        // The B side fade ends on the first frame after the transition, counted from the end
        // clip's in point.
        const DWORD dwFrame = static_cast<DWORD>(m_Main[tr.nEnd].nIn + nLength);
        const int nPoint = pLevel ? FindPoint(pLevel, dwFrame) : -1;
        if (pLevel && pLevel->m_wStartLevel == 0 && nPoint >= 0) {
            fade.bB = TRUE;
            fade.nLevelB = pLevel->m_PointLevels[nPoint];
            pLevel->RemovePoint(nPoint);
            pLevel->m_wStartLevel = 100;
        }
    }
    return fade;
}

// Call it once the record has its new offset, so that the points land on the new edges. A
// transition now shorter than three frames gets no crossfade back.
void CMltAvi::RestoreCrossfade(int t, const Crossfade& fade)
{
    if (fade.bA || fade.bB)
        SetTransitionCrossfade(t, fade.bA, fade.bB, fade.nLevelA, fade.nLevelB);
}

// Writes a ramp to silence at the end of the first A side clip and one up from silence at the
// start of the end clip. A negative level means keeping the one found at the edge; others are
// capped at kMaxLevel.
void CMltAvi::SetTransitionCrossfade(int t, BOOL bFadeA, BOOL bFadeB, int nLevelA, int nLevelB)
{
    if (!ValidTransition(t))
        return;
    const Transition& tr = m_Trans[t];
    const LONG nLength = ComputeTransitionLength(tr);
    if (nLength < 3)
        return;
    // The panel passes 0xFFFF for "the level there now".
    if (nLevelA == 0xFFFF)
        nLevelA = -1;
    if (nLevelB == 0xFFFF)
        nLevelB = -1;
    if (bFadeA && tr.nFirst < m_Main.size() && m_Main[tr.nFirst].pLevel) {
        const MainClip& c = m_Main[tr.nFirst];
        const DWORD dwFrame = static_cast<DWORD>(c.nIn) + tr.nOffset;
        // The level is read before the point and the zero end level are set, since the new ramp
        // would otherwise change the value being kept.
        const WORD wLevel = nLevelA < 0 ? c.pLevel->GetLevelAt(dwFrame, c.nIn, c.nIn + c.nLength - 1)
                                        : static_cast<WORD>(std::min(nLevelA, static_cast<int>(CAviAudioLevel::kMaxLevel)));
        SetEnvelopePoint(c.pLevel, dwFrame, wLevel);
        c.pLevel->m_wEndLevel = 0;
    }
    if (bFadeB && tr.nEnd < m_Main.size() && m_Main[tr.nEnd].pLevel) {
        const MainClip& c = m_Main[tr.nEnd];
        // With in point 5 and length 20, the sound rises from silence at source frame 5 to the
        // full level at frame 25.
        const DWORD dwFrame = static_cast<DWORD>(c.nIn + nLength);
        const WORD wLevel = nLevelB < 0 ? c.pLevel->GetLevelAt(dwFrame, c.nIn, c.nIn + c.nLength - 1)
                                        : static_cast<WORD>(std::min(nLevelB, static_cast<int>(CAviAudioLevel::kMaxLevel)));
        SetEnvelopePoint(c.pLevel, dwFrame, wLevel);
        c.pLevel->m_wStartLevel = 0;
    }
}

// Puts a transition between nClip and the clip after it and returns its index, or -1. With nOffset
// -1 the wanted nLength counts; otherwise the length follows from the offset and nLength is
// ignored. The record takes over pEffect on success; after -1 it has not been stored and remains
// with the caller.
int CMltAvi::AddTransition(int nClip, LONG nOffset, LONG nLength, CEffectParam* pEffect)
{
    if (nClip < 0 || nClip >= static_cast<int>(m_Main.size()) - 1 || !StopJobAndWait())
        return -1;
    const LONG nMax = GetMaxTransitionLength(nClip, nClip + 1, -1);
    if (nMax < 0)
        return -1;
    const LONG nClipLength = m_Main[nClip].nLength;
    if (nOffset == -1) {
        nLength = std::min(nMax, nLength);
    } else {
        // An offset at or past the clip's end leaves no frames for the transition.
        if (nOffset < 0 || nOffset >= nClipLength)
            return -1;
        nLength = std::min(nMax, nClipLength - nOffset);
    }
    if (nLength <= 0)
        return -1;
    // The A side has to reach the clip's end, so the offset is worked out again from the capped
    // length. For a clip of 100 frames, offset 70 and room for 20, the length becomes 20 and the
    // offset 80.
    nOffset = nClipLength - nLength;
    int nPlace = 0;
    for (; nPlace < static_cast<int>(m_Trans.size()); ++nPlace) {
        // One transition per first clip is allowed. The search also finds the place that keeps the
        // list sorted, on which the early exits of the other loops depend.
        if (static_cast<int>(m_Trans[nPlace].nFirst) == nClip)
            return -1;
        if (static_cast<int>(m_Trans[nPlace].nFirst) > nClip)
            break;
    }
    Transition tr = {};
    tr.nFirst = static_cast<DWORD>(nClip);
    tr.nOffset = static_cast<DWORD>(nOffset);
    tr.nEnd = static_cast<DWORD>(nClip + 1);
    if (!pEffect) {
        pEffect = NewObject<CEffectParam>();
        if (!pEffect) {
            NoMemory();
            return -1;
        }
        const LANGID language = GetSystemDefaultLangID();
        // The margins centre the safe area in the picture: a safe width of 640 leaves 40 on each
        // side.
        pEffect->Init(language == 1041 ? "ディゾルブ" : "Dissolve", s_bPal, static_cast<DWORD>(nLength), 720, s_nLines,
                      (720 - m_nSafeWidth) / 2, (s_nLines - m_nSafeHeight) / 2, m_nSafeWidth, m_nSafeHeight);
    }
    tr.pEffect = pEffect;
    m_Trans.insert(m_Trans.begin() + nPlace, tr);
    // The new record changes the frame layout, so the count is renewed before the span is asked
    // for and titles from there on lose their renders.
    RecountFrames();
    LONG nFirst = 0;
    GetTransitionSpan(nPlace, &nFirst, NULL);
    DiscardTitleRendersFrom(nFirst);
    ResetLookupCaches();
    return nPlace;
}

// Lengthens or shortens a transition while its end clip stays the same. The length is cut to the
// smaller of the rooms on both sides, and asking for the present length returns early and keeps
// the render.
void CMltAvi::SetTransitionLength(int t, LONG n)
{
    if (!ValidTransition(t) || n <= 0 || !StopJobAndWait())
        return;
    const LONG nOld = ComputeTransitionLength(m_Trans[t]);
    if (n == nOld)
        return;
    const LONG nMax = std::min(MaxTransitionBack(t), MaxTransitionForward(t));
    if (nMax <= 0)
        return;
    // Has to happen while the record still describes the old edges.
    const Crossfade fade = RemoveCrossfade(t);
    n = std::min(n, nMax);
    LONG nOldFirst = 0, nOldLast = 0;
    GetTransitionSpan(t, &nOldFirst, &nOldLast);
    DiscardTitleRendersInRange(nOldFirst, nOldLast, -1, -1, -1, -1);
    DiscardTransitionRender(t);
    Transition& tr = m_Trans[t];
    // Anchored at the end clip: the A side reaches back over whole clips as far as it must.
    int nClip = static_cast<int>(tr.nEnd) - 1;
    // Walks back from the clip before the end clip. For 50 frames over a last clip of 30, 20
    // remain for the clip before it; if that one has 100 frames, it becomes the first clip with
    // offset 80.
    LONG nLeft = n;
    while (nClip >= 0 && nLeft > m_Main[nClip].nLength) {
        nLeft -= m_Main[nClip].nLength;
        --nClip;
    }
    if (nClip < 0) {
        tr.nFirst = 0;
        tr.nOffset = 0;
    } else {
        tr.nFirst = static_cast<DWORD>(nClip);
        tr.nOffset = static_cast<DWORD>(m_Main[nClip].nLength - nLeft);
    }
    RestoreCrossfade(t, fade);
    RecountFrames();
    DiscardTitleRendersFrom(nOldFirst);
    LONG nFirst = 0, nLast = 0;
    GetTransitionSpan(t, &nFirst, &nLast);
    // A longer transition begins earlier than the old one did, so its own span is discarded as
    // well as the frames from the old start on.
    DiscardTitleRendersInRange(nFirst, nLast, -1, -1, -1, -1);
    ResetLookupCaches();
}

// Moves the start of the transition within its first clip. The end clip stays, so this changes the
// length too.
void CMltAvi::SetTransitionPosition(int t, LONG nOffset)
{
    if (!ValidTransition(t) || !StopJobAndWait())
        return;
    LONG nOldFirst = 0, nOldLast = 0;
    GetTransitionSpan(t, &nOldFirst, &nOldLast);
    DiscardTransitionRender(t);
    DiscardTitleRendersInRange(nOldFirst, nOldLast, -1, -1, -1, -1);
    const Crossfade fade = RemoveCrossfade(t);
    Transition& tr = m_Trans[t];
    const LONG nFirstLength = m_Main[tr.nFirst].nLength;
    // Frames of the A side that lie in the clips after the first one. With a first clip of 100,
    // offset 70 and length 50, 30 come from the first clip and 20 from the others.
    const LONG nBetween = ComputeTransitionLength(tr) - (nFirstLength - static_cast<LONG>(tr.nOffset));
    nOffset = std::clamp<LONG>(nOffset, 0, nFirstLength - 1);
    LONG nMax = std::min(MaxTransitionBack(t), MaxTransitionForward(t));
    // Continuing with a first clip of 100 and 20 frames between, offset 40 would give 80 frames.
    // If the room is 60, the offset becomes 100 + 20 - 60 = 60. The cap at the last frame keeps at
    // least one frame of the first clip.
    if (nMax > 0 && nFirstLength - nOffset + nBetween > nMax)
        nOffset = std::min(nFirstLength + nBetween - nMax, nFirstLength - 1);
    tr.nOffset = static_cast<DWORD>(nOffset);
    RestoreCrossfade(t, fade);
    RecountFrames();
    DiscardTitleRendersFrom(nOldFirst);
    LONG nFirst = 0, nLast = 0;
    GetTransitionSpan(t, &nFirst, &nLast);
    DiscardTitleRendersInRange(nFirst, nLast, -1, -1, -1, -1);
    ResetLookupCaches();
}

// Removes one record and what it owns. Later transitions move down one index, so loops that call
// this must allow for it.
void CMltAvi::DeleteTransition(int t)
{
    if (!ValidTransition(t) || !StopJobAndWait())
        return;
    // The fade is removed first because its points can be found only through the record, and the
    // span is likewise read before the erase.
    RemoveCrossfade(t);
    LONG nFirst = 0, nLast = 0;
    GetTransitionSpan(t, &nFirst, &nLast);
    DiscardTitleRendersInRange(nFirst, nLast, -1, -1, -1, -1);
    // The rendered file stays on disk for the temporary-file clean-up.
    FreeTransition(m_Trans[t]);
    m_Trans.erase(m_Trans.begin() + t);
    RecountFrames();
    DiscardTitleRendersFrom(nFirst);
    ResetLookupCaches();
}

void CMltAvi::DeleteTransitionsOnClip(int nClip)
{
    // Running backwards keeps the indices still to be visited valid while entries are erased.
    // Clips on either side count, including later clips the B side reaches.
    for (int t = static_cast<int>(m_Trans.size()) - 1; t >= 0; --t)
        if (static_cast<LONG>(m_Trans[t].nFirst) <= nClip && nClip <= LastClipOfBSide(t))
            DeleteTransition(t);
}

// Renumbers clips after some were inserted or removed. With nFrom 3 and nDelta 1, a transition
// from clip 3 to 4 becomes 4 to 5, while one from 2 to 3 keeps both numbers, so the caller has to
// settle those that straddle nFrom.
void CMltAvi::ShiftTransitionClips(int nFrom, int nDelta)
{
    for (Transition& t : m_Trans)
        if (static_cast<LONG>(t.nFirst) >= nFrom) {
            t.nFirst = static_cast<DWORD>(static_cast<LONG>(t.nFirst) + nDelta);
            t.nEnd = static_cast<DWORD>(static_cast<LONG>(t.nEnd) + nDelta);
        }
    ResetLookupCaches();
}

// Fits the transitions at one clip to a coming trim. It must run before the clip's length is
// changed, because nLength still has to be the old value here.
void CMltAvi::AdjustTransitionsForTrim(int nClip, LONG nDelta, BOOL bInChanged, BOOL bOutChanged)
{
    if (!ValidClip(nClip))
        return;
    const LONG h = m_Main[nClip].nLength + nDelta;
    LONG d = -1;  // length of a transition ending at this clip, met before in the list
    // t advances only when the entry is kept, since a deletion brings the next one to the same
    // index.
    for (int t = 0; t < static_cast<int>(m_Trans.size());) {
        Transition& tr = m_Trans[t];
        if (static_cast<int>(tr.nFirst) == nClip) {
            if (h <= 0) {
                DeleteTransition(t);
                continue;
            }
            const LONG nOldLength = ComputeTransitionLength(tr);
            const LONG nBetween = nOldLength - (m_Main[nClip].nLength - static_cast<LONG>(tr.nOffset));
            // Shifting the offset by the same amount keeps the length: a clip of 100 with offset
            // 70, cut by 20, gets length 80 and offset 50, still 30 frames.
            LONG l = static_cast<LONG>(tr.nOffset) + nDelta;
            // The head of the clip may belong to the transition that ends here. The list order
            // guarantees that one was met earlier; if it takes 55 frames, an offset of 50 is
            // raised to 56.
            if (d >= 0)
                l = std::max(l, d + 1);
            if (l >= h) {
                DeleteTransition(t);
                continue;
            }
            // The trimmed clip is shorter than its share of the transition. Cutting 75 from a clip
            // of 100 with offset 70 gives -5, so the transition shrinks to the 25 frames left and
            // starts at 0.
            if (l < 0) {
                SetTransitionLength(t, h);
                l = 0;
            }
            m_Trans[t].nOffset = static_cast<DWORD>(l);
            // An in-point trim that keeps the length leaves the same A side pictures, so the
            // render stays usable. A moved out point changes them even at equal length.
            if (h - l + nBetween != nOldLength || bOutChanged)
                DiscardTransitionRender(t);
        } else if (static_cast<int>(tr.nEnd) == nClip) {
            const LONG nLength = ComputeTransitionLength(tr);
            // The B side must fit into the shortened end clip. If it does, only a moved in point
            // alters the pictures it shows, as it uses the clip's first frames.
            if (nLength >= h) {
                if (h <= 0) {
                    DeleteTransition(t);
                    continue;
                }
                SetTransitionLength(t, h);
            } else if (bInChanged) {
                DiscardTransitionRender(t);
            }
            d = ComputeTransitionLength(m_Trans[t]);
        }
        ++t;
    }
    ResetLookupCaches();
}

// Meant for after the trim is applied, since the room is measured on the current clip lengths.
void CMltAvi::KeepTransitionsWithinTheirBSide()
{
    // A trim of a clip that a transition's B side reaches (not only its end clip) can leave the
    // transition longer than the material behind it.
    for (int t = 0; t < static_cast<int>(m_Trans.size());) {
        const LONG nRoom = MaxTransitionForward(t);
        const LONG nLength = ComputeTransitionLength(m_Trans[t]);
        if (nLength > nRoom && nRoom > 0)
            SetTransitionLength(t, nRoom);
        // The length is measured again because SetTransitionLength can return without a change;
        // what still does not fit is removed.
        if (nRoom <= 0 || ComputeTransitionLength(m_Trans[t]) > nRoom) {
            DeleteTransition(t);
            continue;
        }
        ++t;
    }
}

// Finds the transition over a frame and remembers the answer, found or not, for the next call with
// the same frame. The remembered result holds only until the list or the clips change, which is
// why the edits call ResetLookupCaches.
BOOL CMltAvi::IsFrameInTransition(LONG nFrame, int* pIndex)
{
    if (pIndex)
        *pIndex = -1;
    const int nCount = static_cast<int>(m_Trans.size());
    if (nCount == 0)
        return FALSE;
    if (nFrame == m_nTransFrameHint) {
        if (pIndex)
            *pIndex = m_nTransFoundHint;
        return m_nTransFoundHint >= 0;
    }
    const int nStart = std::min<int>(std::max<LONG>(m_nTransIndexHint, 0), nCount - 1);
    int nFound = -1;
    int i = nStart;
    for (; i < nCount; ++i) {
        LONG nFirst = 0, nLast = 0;
        GetTransitionSpan(i, &nFirst, &nLast);
        // Spans come in ascending order, so nothing further on can cover the frame.
        if (nFirst > nFrame)
            break;
        if (nFrame <= nLast) {
            nFound = i;
            break;
        }
    }
    // The next search starts from the last transition that begins at or before the frame.
    int nReached = std::max(std::min(i, nCount) - 1, 0);
    if (nFound < 0)
        for (i = nStart - 1; i >= 0; --i) {
            LONG nFirst = 0, nLast = 0;
            GetTransitionSpan(i, &nFirst, &nLast);
            if (nLast < nFrame)
                break;
            if (nFirst <= nFrame) {
                nFound = i;
                break;
            }
        }
    // The hints are written only when MayUpdateHints allows it; the result of this call is the
    // same either way.
    if (MayUpdateHints()) {
        m_nTransFrameHint = nFrame;
        m_nTransFoundHint = nFound;
        m_nTransIndexHint = nFound >= 0 ? nFound : nReached;
    }
    if (pIndex)
        *pIndex = nFound;
    return nFound >= 0;
}

// Gives the first and the end clip when the frame lies in the span, both ends included. Otherwise
// the outputs stay as they were.
BOOL CMltAvi::GetTransitionClips(int t, LONG nFrame, int* pFirst, int* pEnd) const
{
    LONG nFirst = 0, nLast = 0;
    if (!GetTransitionSpan(t, &nFirst, &nLast) || nFrame < nFirst || nFrame > nLast)
        return FALSE;
    if (pFirst)
        *pFirst = static_cast<int>(m_Trans[t].nFirst);
    if (pEnd)
        *pEnd = static_cast<int>(m_Trans[t].nEnd);
    return TRUE;
}

// Chooses by wShowA between the first clip and the end clip of the transition over the frame. -1
// means that no transition covers it, not that the track is empty there.
int CMltAvi::GetVisibleClipAtFrame(LONG nFrame)
{
    const int nCount = static_cast<int>(m_Trans.size());
    if (nCount == 0)
        return -1;
    const int nStart = std::min<int>(std::max<LONG>(m_nVisibleHint, 0), nCount - 1);
    int nFound = -1;
    for (int i = nStart; i < nCount; ++i) {
        LONG nFirst = 0, nLast = 0;
        GetTransitionSpan(i, &nFirst, &nLast);
        if (nFirst > nFrame)
            break;
        if (nFrame <= nLast) {
            nFound = i;
            break;
        }
    }
    if (nFound < 0)
        for (int i = nStart - 1; i >= 0; --i) {
            LONG nFirst = 0, nLast = 0;
            GetTransitionSpan(i, &nFirst, &nLast);
            if (nLast < nFrame)
                break;
            if (nFirst <= nFrame) {
                nFound = i;
                break;
            }
        }
    if (nFound < 0)
        return -1;
    // Uses a hint of its own, set one before the hit, so that stepping back to the previous
    // transition is still met by the forward scan.
    if (MayUpdateHints())
        m_nVisibleHint = std::max(nFound - 1, 0);
    return m_Trans[nFound].wShowA ? static_cast<int>(m_Trans[nFound].nFirst) : static_cast<int>(m_Trans[nFound].nEnd);
}

BOOL CMltAvi::IsClipUnderFlaggedTransition(int nClip) const
{
    for (int t = 0; t < static_cast<int>(m_Trans.size()); ++t)
        if (m_Trans[t].wShowA && IsClipInTransition(nClip, t))
            return TRUE;
    return FALSE;
}

// Tells whether nClip is the side of the transition that wShowA does not select. For an A side
// clip that starts before the span, pRight gets the frame where the transition begins to cover it;
// -1 means no such edge.
BOOL CMltAvi::GetTransitionEdgeForClip(int t, int nClip, LONG* pLeft, LONG* pRight) const
{
    if (pLeft)
        *pLeft = -1;
    if (pRight)
        *pRight = -1;
    if (!ValidTransition(t) || !ValidClip(nClip))
        return FALSE;
    const Transition& tr = m_Trans[t];
    LONG nFirst = 0, nLast = 0;
    GetTransitionSpan(t, &nFirst, &nLast);
    const LONG nStart = GetClipStart(nClip);
    if (IsClipInTransition(nClip, t) && !tr.wShowA) {
        if (nStart < nFirst && pRight)
            *pRight = nFirst;
        return TRUE;
    }
    // With the A side shown, a clip that starts inside the span is one of the B side.
    if (tr.wShowA && nFirst <= nStart && nStart <= nLast)
        return TRUE;
    return FALSE;
}

// Turns transitions so that nClip is the side shown: for one from clip 1 to clip 2, clip 1 sets
// the flag and clip 2 clears it. Returns TRUE only if a flag really changed.
BOOL CMltAvi::UpdateTransitionFlags(int nClip)
{
    BOOL bChanged = FALSE;
    for (int t = 0; t < static_cast<int>(m_Trans.size()); ++t) {
        Transition& tr = m_Trans[t];
        if (!tr.wShowA && IsClipInTransition(nClip, t)) {
            tr.wShowA = 1;
            bChanged = TRUE;
        } else if (tr.wShowA && static_cast<LONG>(tr.nEnd) <= nClip && nClip <= LastClipOfBSide(t)) {
            tr.wShowA = 0;
            bChanged = TRUE;
        }
    }
    return bChanged;
}

void CMltAvi::SetTransitionShowA(int t, BOOL b)
{
    if (ValidTransition(t))
        m_Trans[t].wShowA = b ? 1 : 0;
}

// Returns the clip under the cursor, or -1 while recording to tape, on an empty track or inside a
// transition. pStart must not be NULL and is written only on success.
int CMltAvi::ClipAtCursorOutsideTransitions(LONG* pStart)
{
    if (m_Main.empty() || m_bRecordToTape)
        return -1;
    const LONG nCursor = m_nPosition;
    LONG nSource = 0;
    const int nClip = MapFrameToClip(nCursor, &nSource, FALSE);
    if (nClip < 0 || IsFrameInTransition(nCursor, NULL))
        return -1;
    *pStart = GetClipStart(nClip);
    return nClip;
}

// One free end of the clip is enough, whereas CanAddFadeAtCursor asks about the single end where
// the fade would go.
BOOL CMltAvi::CanAddTransitionAtCursor()
{
    LONG nStart = 0;
    const int nClip = ClipAtCursorOutsideTransitions(&nStart);
    if (nClip < 0)
        return FALSE;
    return !IsFrameInTransition(nStart, NULL) || !IsFrameInTransition(nStart + m_Main[nClip].nLength - 1, NULL);
}

BOOL CMltAvi::CanAddFadeAtCursor(BOOL bFadeIn)
{
    LONG nStart = 0;
    const int nClip = ClipAtCursorOutsideTransitions(&nStart);
    if (nClip < 0)
        return FALSE;
    return !IsFrameInTransition(bFadeIn ? nStart : nStart + m_Main[nClip].nLength - 1, NULL);
}

void CMltAvi::SetTransitionEffect(int t, LPCTSTR lpszName)
{
    if (!ValidTransition(t))
        return;
    Transition& tr = m_Trans[t];
    // A record without an effect gets one here; if that fails, the transition stays as it was.
    if (!tr.pEffect) {
        tr.pEffect = NewObject<CEffectParam>();
        if (!tr.pEffect) {
            NoMemory();
            return;
        }
    }
    tr.pEffect->Init(lpszName, s_bPal, static_cast<DWORD>(ComputeTransitionLength(tr)), 720, s_nLines,
                     (720 - m_nSafeWidth) / 2, (s_nLines - m_nSafeHeight) / 2, m_nSafeWidth, m_nSafeHeight);
}

// An invalid index and a transition without an effect both give an empty string.
CString CMltAvi::GetTransitionNameRef(int t) const
{
    return ValidTransition(t) && m_Trans[t].pEffect ? m_Trans[t].pEffect->m_strName : CString();
}

void CMltAvi::SetTransitionName(int t, LPCTSTR lpszName)
{
    if (ValidTransition(t) && m_Trans[t].pEffect)
        m_Trans[t].pEffect->SetName(lpszName);
}

// Hands the effect its own copy of the block, so the caller keeps pBlock. A NULL block or size 0
// passes no data, and a failed allocation leaves the old parameters in place.
void CMltAvi::SetTransitionParams(int t, const BYTE* pBlock, DWORD nSize)
{
    if (!ValidTransition(t) || !m_Trans[t].pEffect)
        return;
    BYTE* pCopy = NULL;
    if (pBlock && nSize) {
        pCopy = new (std::nothrow) BYTE[nSize];
        if (!pCopy) {
            NoMemory();
            return;
        }
        std::copy(pBlock, pBlock + nSize, pCopy);
    }
    m_Trans[t].pEffect->SetData(pCopy, pCopy ? nSize : 0);
}

// While m_bKeepRenders is set nothing is dropped, so the edits above keep the rendered files
// attached.
void CMltAvi::DiscardTransitionRender(int t)
{
    if (!ValidTransition(t) || m_bKeepRenders)
        return;
    Transition& tr = m_Trans[t];
    DropRendered(tr.pRenderedName, tr.pSegment, tr.wRendered);
}

// Attaches a finished render and returns whether its file could be opened.
BOOL CMltAvi::SetTransitionRendered(int t, LPCTSTR lpszName)
{
    if (!ValidTransition(t) || !lpszName)
        return FALSE;
    Transition& tr = m_Trans[t];
    return OpenRendered(lpszName, tr.pRenderedName, tr.pSegment, tr.wRendered);
}
