// CMltAvi: composing the DV frame of one timeline position and mixing its audio. Composition
// runs on the play job's thread, on the window thread for seeks and jogs and on the worker for
// shuttle; it writes straight into the caller's buffer and works in the class's fixed sample
// buffers.
#include "MltAvi.h"

#include <algorithm>
#include <cstring>

// Turns a timeline frame number into one DV frame, with its picture and its mixed sound. The
// insert track is asked first and the main track only when the insert gives 0; both answer 1 for a
// composed frame and -1 for a failed read. Each takes the picture from the media or a rendered
// segment, lets ReadExAudio fetch the two extra tracks, then mixes into m_MixOut and encodes that
// into the frame. The last media and source frame of each slot are kept between calls, so that
// successive frames read on without a reset; ResetMixState forgets them. For the export,
// PrepareOutput clears the reading state and GetAudioAtFrame composes a frame to decode its sound
// again.
BOOL CMltAvi::s_bPreRoll = FALSE;

namespace {

// Several tracks added together can leave the 16-bit range. A sum of 40000 becomes 32767 here,
// where a plain cast would wrap it to -25536, heard as a loud click.
inline int16_t Saturate(int v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// Needs an output rate fixed at 32000. An outputRate of 0, where each media keeps its own rate,
// answers FALSE even if the media runs at 32 kHz.
BOOL TwelveBitOutput()
{
    const DvAudioShared& d = DvAudioData();
    return d.outputRate == 32000 && !d.sixteenBit32k;
}

// A segment file holds one record per frame: an 8-byte chunk header and the frame.
BOOL ReadSegmentRecord(CNoBufferingFile* pFile, LONG nIndex, BYTE* pBuffer)
{
    // The index is the frame less the first frame of the span, so a frame before the span comes
    // out negative. It must be refused before the cast to DWORD makes a huge offset of it.
    if (!pFile || nIndex < 0)
        return FALSE;
    const DWORD nBytes = CAVIThread::s_nFrameBytes;
    // Records start at byte 0 and all have the same size, so the position is a plain product. With
    // frames of 144000 bytes, record 2 starts at 2 * 144008 = 288016.
    const DWORD nOffset = static_cast<DWORD>(nIndex) * (nBytes + 8);
    if (pFile->Seek(nOffset, 0) != nOffset)
        return FALSE;
    BYTE head[8];
    if (pFile->Read(head, 8) != 8)
        return FALSE;
    // The size is stored low byte first: 80 32 02 00 (hex) gives 0x23280, which is 144000. Putting
    // it together byte by byte avoids an unaligned read.
    const DWORD nSize = head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<DWORD>(head[7]) << 24);
    // Of the chunk id only the third character is tested. A size other than the current frame size
    // fails the read, so a segment rendered with another frame size is not taken for a picture.
    if (head[2] != 'd' || nSize != nBytes)
        return FALSE;
    return pFile->Read(pBuffer, nBytes) == nBytes;
}

}  // namespace

BOOL CMltAvi::IsMixPlaying() const
{
    const int nState = m_nState;
    // Shuttle at speed index 3 is mixed like normal playback. s_bPreRoll gives TRUE whatever the
    // state, so frames composed ahead of the start already take the playing path.
    return nState == statePlaying || (nState == stateShuttling && m_nShuttleSpeed == 3) || s_bPreRoll;
}

void CMltAvi::ResetMixState()
{
    m_nLastComposed = -1;
    m_nLastClipA = m_nLastClipB = m_nLastClipIns = -1;
    for (int k = 0; k < 3; ++k) {
        // The media pointer has to go as well as the source frame: a remembered frame of -1 alone
        // would pass as the predecessor of source frame 0, and a clip starting there would miss
        // its reset.
        m_pContMedia[k] = NULL;
        m_nContSource[k] = -1;
    }
    m_nContTransition = -1;
    for (int k = 0; k < 2; ++k) {
        m_nExLastClip[k] = -1;
        m_bExActive[k] = FALSE;
        m_wExLevel[k] = 0;
        m_wExRate[k] = 0;
        m_nExSamples[k] = 0;
    }
}

// ---- segment frames ----

BOOL CMltAvi::ReadTransitionSegmentFrame(BYTE* pBuffer, int t, LONG nFrame)
{
    LONG nFirst = 0, nLast = 0;
    if (!ValidTransition(t) || !GetTransitionSpan(t, &nFirst, &nLast))
        return FALSE;
    // Records are counted from the start of the transition: with a span from 100, frame 103 is
    // record 3. A transition without a segment file fails in ReadSegmentRecord.
    return ReadSegmentRecord(m_Trans[t].pSegment, nFrame - nFirst, pBuffer);
}

BOOL CMltAvi::ReadTitleSegmentFrame(BYTE* pBuffer, int n, LONG nFrame)
{
    LONG nFirst = 0, nLast = 0;
    if (!ValidTitle(n) || !GetTitleSpan(n, &nFirst, &nLast))
        return FALSE;
    return ReadSegmentRecord(m_Titles[n].pSegment, nFrame - nFirst, pBuffer);
}

// ---- levels ----

int CMltAvi::ClipLevel(int nClip, LONG nSource) const
{
    if (!ValidClip(nClip))
        return 0;
    // Levels are percentages: 0 for an invalid clip, 100 for a clip without a level curve. The
    // curve is asked in source frames, with both ends included: nIn 50 and nLength 10 give the
    // range 50 to 59.
    const MainClip& c = m_Main[nClip];
    if (!c.pLevel)
        return 100;
    return c.pLevel->GetLevelAt(static_cast<DWORD>(nSource), static_cast<DWORD>(c.nIn),
                                static_cast<DWORD>(c.nIn + c.nLength - 1));
}

int CMltAvi::InsLevel(int nIndex, LONG nSource) const
{
    if (!ValidIns(nIndex))
        return 0;
    const PlacedClip& c = m_Ins[nIndex];
    if (!c.pLevel)
        return 100;
    return c.pLevel->GetLevelAt(static_cast<DWORD>(nSource), static_cast<DWORD>(c.nIn),
                                static_cast<DWORD>(c.nIn + c.nLength - 1));
}

// A position without a main clip gives 0, the same value as a muted clip, so the result does not
// tell the two apart.
int CMltAvi::GetAudioLevelAt(LONG nFrame)
{
    LONG nSource = 0;
    const int nClip = MapFrameToClip(nFrame, &nSource, TRUE);
    return nClip < 0 ? 0 : ClipLevel(nClip, nSource);
}

int CMltAvi::GetInsAudioLevelAt(LONG nFrame)
{
    LONG nSource = 0;
    int nIndex = -1;
    if (!MapFrameToInsClip(nFrame, &nSource, &nIndex))
        return 0;
    return InsLevel(nIndex, nSource);
}

int CMltAvi::OutputRateFor(const CAVIThread* pMedia) const
{
    // The fixed output rate comes first, then the media's own rate, then 48000 if neither is
    // known. Under a fixed rate all media therefore answer alike, and the rate comparisons between
    // main clip and insert always match.
    const int nOutput = DvAudioData().outputRate;
    if (nOutput)
        return nOutput;
    const int nRate = pMedia ? static_cast<int>(pMedia->GetAudioRate()) : 0;
    return nRate ? nRate : 48000;
}

// ---- mixing ----

void CMltAvi::MixSamples(int nSamples, int16_t* pOut, const int16_t* pA, int nLevelA, const int16_t* pB,
                         int nLevelB)
{
    // The count is in stereo pairs, hence the factor 2. Both inputs are read for each sample and
    // must not be NULL, even at level 0. Each index is read before it is written, so pOut may be
    // one of the inputs. 20000 at 100 and 20000 at 50 give 30000.
    for (int i = 0; i < nSamples * 2; ++i)
        pOut[i] = Saturate(pB[i] * nLevelB / 100 + pA[i] * nLevelA / 100);
}

// Unlike MixSamples this takes NULL for either input, and it adds the extra tracks whose
// m_bExActive flag is set. A caller that wants them left out has to clear the flags first.
void CMltAvi::MixExAudio(int nSamples, int16_t* pOut, const int16_t* pA, int nLevelA, const int16_t* pB,
                         int nLevelB)
{
    const BOOL bEx[2] = {m_bExActive[0], m_bExActive[1]};
    for (int i = 0; i < nSamples * 2; ++i) {
        int v = 0;
        if (pA)
            v += pA[i] * nLevelA / 100;
        if (pB)
            v += pB[i] * nLevelB / 100;
        for (int k = 0; k < 2; ++k)
            if (bEx[k])
                v += m_ExBuffer[k][i] * m_wExLevel[k] / 100;
        // Clamped once, after all tracks are added: 30000 + 10000 - 15000 gives 25000, while
        // clamping on the way would give 17767.
        pOut[i] = Saturate(v);
    }
}

// Slot 0 is the main clip or the A side of a transition, slot 1 the B side and slot 2 the insert.
// Outside mixed playback nothing is reset or remembered.
void CMltAvi::CheckAudioContinuity(int nSlot, CAVIThread* pMedia, LONG nSource)
{
    if (!IsMixPlaying() || !pMedia)
        return;
    // Only the same media exactly one source frame further on counts as continuous. After frame
    // 40, frame 41 reads on; 40 again or 45 resets the resampler and the cursor, as samples left
    // over from elsewhere would otherwise run into the new position.
    if (!(m_pContMedia[nSlot] == pMedia && m_nContSource[nSlot] == nSource - 1)) {
        if (nSlot == 2) {
            // The insert reads through the media's second cursor.
            pMedia->m_resampleSecond = ResampleState{};
            pMedia->m_second.frame = -1;
        } else {
            pMedia->ResetAudioResampler(m_nState == stateShuttling ? modeShuttle : modePlayback);
            pMedia->m_cursor.frame = -1;
        }
    }
    m_pContMedia[nSlot] = pMedia;
    m_nContSource[nSlot] = nSource;
}

int CMltAvi::ReadClipStream(int nClip, LONG nSource, int nCount, int16_t* pOut)
{
    // The clip's stream in its own audio bank; a clip without one gives silence.
    std::fill(pOut, pOut + static_cast<size_t>(std::clamp(nCount, 0, static_cast<int>(kMixPairs))) * 2, int16_t(0));
    // The output is already zeroed for the whole count, so callers may ignore the result: whatever
    // is not read stays silent.
    if (!ValidClip(nClip) || nCount <= 0)
        return 0;
    CAVIThread* pMedia = m_Main[nClip].pMedia;
    if (!pMedia->HasAudio() || pMedia->IsStillFrame())
        return 0;
    // The clip's own bank is selected before the read and saved after it, so that clips sharing
    // one media each keep their reading position. Selecting without saving would lose the progress
    // made here.
    pMedia->SelectAudioContext(GetClipBank(nClip));
    const int n = pMedia->ReadAudioForFrame(nSource, std::min(nCount, static_cast<int>(kMixPairs)), pOut);
    pMedia->SaveAudioContext();
    return n;
}

// The fade itself comes from the level curves of the two clips; nothing here depends on the
// position within the transition. Callers mix the result on at level 100, since the levels are
// already applied. pOut may be m_MixB.
int CMltAvi::CrossfadeTransitionAudio(int nA, LONG nSourceA, int nB, LONG nSourceB, int nCount, int16_t* pOut)
{
    ReadClipStream(nA, nSourceA, nCount, m_MixA);
    ReadClipStream(nB, nSourceB, nCount, m_MixB);
    MixSamples(nCount, pOut, m_MixA, ClipLevel(nA, nSourceA), m_MixB, ClipLevel(nB, nSourceB));
    return nCount;
}

int CMltAvi::ReadExAudio(LONG nFrame, int nMainCount, int nMainRate)
{
    int nActive = 0;
    const BOOL bRateSet = DvAudioData().outputRate != 0;
    for (int k = 0; k < 2; ++k) {
        // Cleared before any test, so that a track skipped for this frame does not add the samples
        // left in m_ExBuffer by an earlier one.
        m_bExActive[k] = FALSE;
        if (!IsMixPlaying() || !m_bExEnabled[k])
            continue;
        LONG nSource = 0;
        int nIndex = -1;
        if (!MapFrameToExClip(k, nFrame, &nSource, &nIndex) || nIndex == m_nExcludedEx[k])
            continue;
        const PlacedClip& c = m_Ex[k][nIndex];
        const int nLevel = c.pLevel ? c.pLevel->GetLevelAt(static_cast<DWORD>(nSource), static_cast<DWORD>(c.nIn),
                                                           static_cast<DWORD>(c.nIn + c.nLength - 1))
                                    : 100;
        // A muted clip is skipped only while no output rate is fixed. Under a fixed rate it stays
        // active at level 0, and its count and rate still take part in deciding those of the
        // frame.
        if (nLevel == 0 && !bRateSet)
            continue;
        CAVIThread* pWave = c.pMedia;
        // Another clip on the track makes the old cursor invalid. The cursor is held per track in
        // m_wave[k], so one media placed on both tracks has two separate positions.
        if (m_nExLastClip[k] != nIndex)
            pWave->m_wave[k].frame = -1;
        m_nExLastClip[k] = nIndex;
        int nRate = static_cast<int>(pWave->GetAudioRate());
        if (!nRate)
            nRate = static_cast<int>(pWave->GetSourceAudioRate());
        // At the main rate the track takes the main count, so that both run over the same number
        // of pairs. At another rate, or with a main count of 0, it uses the count of its own
        // media.
        int nCount = nRate == nMainRate && nMainCount > 0 ? nMainCount : pWave->SamplesPerFrame(nSource, nRate);
        nCount = std::clamp(nCount, 0, static_cast<int>(kMixPairs));
        std::fill(m_ExBuffer[k], m_ExBuffer[k] + static_cast<size_t>(nCount) * 2, int16_t(0));
        pWave->ReadWaveAudio(k, nSource, nCount, m_ExBuffer[k]);
        m_wExLevel[k] = static_cast<WORD>(nLevel);
        m_wExRate[k] = static_cast<WORD>(nRate);
        m_nExSamples[k] = nCount;
        m_bExActive[k] = TRUE;
        ++nActive;
    }
    return nActive;
}

int CMltAvi::EncodeMix(CAVIThread* pMedia, LONG nIndex, BYTE* pBuffer, int nCount, int nRate, BOOL bRouted)
{
    // Extra audio routed to channels 3 and 4: the second pair of a 12-bit 32 kHz frame.
    if (bRouted) {
        int16_t* pSecond = DvAudioData().decode2;
        // The whole second pair is cleared, not just the part mixed below, so that no samples of
        // an earlier frame remain behind the first n pairs.
        std::fill(pSecond, pSecond + kDvDecodePairs * 2, int16_t(0));
        const BOOL bMain[2] = {m_bExActive[0], m_bExActive[1]};
        const int n = std::min(nCount, static_cast<int>(kDvDecodePairs));
        for (int i = 0; i < n * 2; ++i) {
            int v = 0;
            for (int k = 0; k < 2; ++k)
                if (bMain[k])
                    v += m_ExBuffer[k][i] * m_wExLevel[k] / 100;
            pSecond[i] = Saturate(v);
        }
    }
    // m_MixOut must already hold the first pair. In the routed case the callers mix it without the
    // extra tracks, or these would be heard on both pairs.
    return pMedia->EncodeDvAudio(nIndex, pBuffer, m_MixOut, nCount, nRate);
}

// ---- the frame ----

BOOL CMltAvi::ComposeFrame(LONG nFrame, BYTE* pBuffer)
{
    int nResult = ComposeInsFrame(nFrame, pBuffer, FALSE);
    if (nResult == 0)
        nResult = ComposeMainFrame(nFrame, pBuffer, FALSE);
    // A failed read fails the frame: the caller stops there instead of showing a stale picture.
    if (nResult <= 0)
        return FALSE;
    const int nState = m_nState;
    // Still field treatment is for a picture standing on the screen; normal playback and shuttle
    // at speed index 3 keep both fields.
    if (DvAudioData().stillFieldMode && nState != statePlaying && !(nState == stateShuttling && m_nShuttleSpeed == 3)) {
        ApplyStillFieldMode(pBuffer);
        if (m_bSilentShow)
            ScaleDvAudio(pBuffer, 0);
    }
    return TRUE;
}

int CMltAvi::ComposeMainFrame(LONG nFrame, BYTE* pBuffer, BOOL bAudioOnly)
{
    const BOOL bPlaying = IsMixPlaying();
    const DvAudioShared& d = DvAudioData();
    LONG nSource = 0;
    int nClip = MapFrameToClip(nFrame, &nSource, TRUE);
    if (nClip < 0)
        return 0;

    int t = -1;
    int nA = -1, nB = -1;
    LONG nSourceA = 0, nSourceB = 0;
    // Both neighbours must be valid clips. Otherwise the frame is composed as a plain frame of the
    // clip found above.
    BOOL bInTransition = IsFrameInTransition(nFrame, &t) && GetTransitionClips(t, nFrame, &nA, &nB) &&
                         ValidClip(nA) && ValidClip(nB);
    if (bInTransition) {
        // Source frame = IN + distance from the clip's start on the timeline: with IN 20 and start
        // 100, frame 105 is source frame 25.
        nSourceA = m_Main[nA].nIn + nFrame - GetClipStart(nA);
        nSourceB = m_Main[nB].nIn + nFrame - GetClipStart(nB);
        // While playing, side A always carries the frame, so the media that encodes the sound does
        // not change within the transition. At rest the transition's own flag or m_bShowA chooses
        // the side shown.
        const BOOL bShowA = m_Trans[t].wShowA || bPlaying || m_bShowA;
        nClip = bShowA ? nA : nB;
        nSource = bShowA ? nSourceA : nSourceB;
    }
    const MainClip& clip = m_Main[nClip];
    CAVIThread* pMedia = clip.pMedia;
    const BOOL bStill = pMedia->IsStillFrame();
    const BOOL bStream = pMedia->HasAudio() && !bStill;

    if (bPlaying) {
        if (bInTransition) {
            // On the first frame of a transition the B side starts afresh. Clearing its slot makes
            // the continuity check below treat it as a jump, even if an earlier transition
            // happened to end on the frame before.
            if (m_nContTransition != t) {
                m_Main[nB].pMedia->ResetAudioResampler(m_nState == stateShuttling ? modeShuttle : modePlayback);
                m_Main[nB].pMedia->m_cursor.frame = -1;
                m_pContMedia[1] = NULL;
            }
            m_nContTransition = t;
            CheckAudioContinuity(0, m_Main[nA].pMedia, nSourceA);
            CheckAudioContinuity(1, m_Main[nB].pMedia, nSourceB);
            m_nLastClipA = nA;
            m_nLastClipB = nB;
        } else {
            m_nContTransition = -1;
            CheckAudioContinuity(0, pMedia, nSource);
            m_nLastClipA = nClip;
        }
    }

    // The picture.
    if (!bInTransition)
        pMedia->SelectAudioContext(GetClipBank(nClip));
    BOOL bOk = TRUE;
    BOOL bRepack = bStill;
    int nTitle = -1;
    // A rendered title goes before a rendered transition. With bAudioOnly both segments are passed
    // over, and the frame is read from the media merely as a carrier for the sound.
    if (!bAudioOnly && GetTitleAtFrame(nFrame, &nTitle) && ValidTitle(nTitle) && m_Titles[nTitle].wRendered) {
        bOk = ReadTitleSegmentFrame(pBuffer, nTitle, nFrame);
        bRepack = TRUE;
    } else if (!bAudioOnly && bInTransition && m_Trans[t].wRendered) {
        bOk = ReadTransitionSegmentFrame(pBuffer, t, nFrame);
        bRepack = TRUE;
    } else {
        bOk = pMedia->ReadFrameRaw(nSource, pBuffer);
    }
    if (!bOk)
        return -1;
    // A still or a segment picture does not bring the audio packs of this source frame, so they
    // are written anew to match the output rate before any sound is encoded.
    if (bRepack)
        pMedia->SetDvAudioPacks(nSource, pBuffer, OutputRateFor(pMedia), d.sixteenBit32k);

    // 1-3: level, count, rate and the main samples.
    const int nLevel = ClipLevel(nClip, nSource);
    const BOOL bCrossfade = bInTransition && bPlaying;
    const BOOL bBothStill =
        bCrossfade && m_Main[nA].pMedia->IsStillFrame() && m_Main[nB].pMedia->IsStillFrame();
    int nCount = 0;
    if (bCrossfade)
        nCount = bBothStill ? 0 : pMedia->SamplesPerFrame(nSource);
    else
        nCount = bStream ? pMedia->SamplesPerFrame(nSource) : 0;
    nCount = std::clamp(nCount, 0, static_cast<int>(kMixPairs));
    int nRate = 0;
    BOOL bDecoded = FALSE;
    // These cases have nothing to decode from the picture data, so the rate follows from the media
    // or the fixed output rate.
    if (nLevel == 0 || bStream || bStill || bInTransition) {
        nRate = OutputRateFor(pMedia);
    } else {
        // The sound lies inside the DV frame itself. The decoder answers in bytes, 4 to a stereo
        // pair: 7680 bytes are 1920 pairs. The samples stay in m_MixA, which ReadExAudio does not
        // touch, and serve as the main part if an extra track is active.
        nCount = pMedia->DecodeDvAudioTo(pBuffer, m_MixA, &nRate) / 4;
        bDecoded = nCount > 0;
    }

    // 4: the extra tracks.
    const int nActive = bPlaying ? ReadExAudio(nFrame, nCount, nRate) : 0;

    if (nActive == 0) {
        // 5.
        if (bCrossfade) {
            if (!bBothStill)
                CrossfadeTransitionAudio(nA, nSourceA, nB, nSourceB, nCount, m_MixOut);
            // Two stills have no stream and no rate of their own, so the frame is encoded with 0
            // pairs at the output rate.
            pMedia->EncodeDvAudio(nSource, pBuffer, m_MixOut, bBothStill ? 0 : nCount,
                                  bBothStill ? OutputRateFor(pMedia) : static_cast<int>(pMedia->GetAudioRate()));
        } else {
            if (bStream && bPlaying) {
                // Read here rather than through the media's own state, which the export leaves
                // stopped.
                const int n = ReadClipStream(nClip, nSource, nCount, m_MixOut);
                pMedia->EncodeDvAudio(nSource, pBuffer, m_MixOut, n, static_cast<int>(pMedia->GetAudioRate()));
            } else if (bStream) {
                pMedia->EncodeDvAudio(nSource, pBuffer, NULL, 0, 0);
            }
            // Silent show goes before the clip's level. At 100 the audio in the frame is left as
            // it is.
            if (m_bSilentShow)
                pMedia->ScaleDvAudio(pBuffer, 0);
            else if (nLevel != 100)
                pMedia->ScaleDvAudio(pBuffer, nLevel);
        }
    } else {
        // 6: the main part first, then the extra tracks' count and rate decide.
        const int16_t* pMain = NULL;
        int nMainLevel = nLevel;
        if (bCrossfade) {
            if (!bBothStill) {
                CrossfadeTransitionAudio(nA, nSourceA, nB, nSourceB, nCount, m_MixB);
                pMain = m_MixB;
                // The crossfade has already applied both clip levels; using nLevel here would
                // attenuate the sound a second time.
                nMainLevel = 100;
            }
        } else if (nLevel != 0) {
            if (bStream) {
                ReadClipStream(nClip, nSource, nCount, m_MixA);
                pMain = m_MixA;
            } else if (bDecoded) {
                pMain = m_MixA;
            }
        }
        // Tracks of different rates cannot be added pair by pair. Track 1 wins and track 0 is
        // dropped for this frame.
        if (m_bExActive[1] && m_bExActive[0] && m_wExRate[0] != m_wExRate[1])
            m_bExActive[0] = FALSE;
        const int k = m_bExActive[1] ? 1 : 0;
        const int nExRate = m_wExRate[k];
        const int nExCount = std::clamp(static_cast<int>(m_nExSamples[k]), 0, static_cast<int>(kMixPairs));
        // The extra track sets the rate of the frame, and a main part at another rate is left out:
        // with a main clip at 48000 and an extra at 44100 only the extra is heard.
        if (nExRate != nRate || nCount == 0)
            pMain = NULL;
        const BOOL bRouted = m_bRouting && nExRate == 32000 && TwelveBitOutput();
        if (bRouted) {
            // MixSamples reads both inputs, so the main part is passed twice, the second time at
            // level 0. The extra tracks stay out here because EncodeMix puts them on the second
            // pair.
            if (pMain)
                MixSamples(nExCount, m_MixOut, pMain, nMainLevel, pMain, 0);
            else
                std::fill(m_MixOut, m_MixOut + static_cast<size_t>(nExCount) * 2, int16_t(0));
        } else {
            MixExAudio(nExCount, m_MixOut, pMain, nMainLevel, NULL, 0);
        }
        EncodeMix(pMedia, nSource, pBuffer, nExCount, nExRate, bRouted);
    }
    // 7.
    if (!bInTransition)
        pMedia->SaveAudioContext();
    return 1;
}

int CMltAvi::ComposeInsFrame(LONG nFrame, BYTE* pBuffer, BOOL bAudioOnly)
{
    LONG nSource = 0;
    int nIndex = -1;
    if (!MapFrameToInsClip(nFrame, &nSource, &nIndex) || nIndex == m_nExcludedIns)
        return 0;
    const DvAudioShared& d = DvAudioData();
    const PlacedClip& clip = m_Ins[nIndex];
    CAVIThread* pMedia = clip.pMedia;
    const BOOL bStill = pMedia->IsStillFrame();
    const BOOL bStream = pMedia->HasAudio() && !bStill;
    int nTitle = -1;
    const BOOL bTitle = GetTitleAtFrame(nFrame, &nTitle) && ValidTitle(nTitle) && m_Titles[nTitle].wRendered;

    // At rest there is no mixing: the insert's level is handed to its media before the frame is
    // read, and the main clip and the extra tracks are not consulted.
    if (!IsMixPlaying()) {
        pMedia->SetAudioLevel(InsLevel(nIndex, nSource));
        if (bTitle) {
            if (!ReadTitleSegmentFrame(pBuffer, nTitle, nFrame))
                return -1;
            if (d.outputRate)
                pMedia->SetDvSilence(nFrame, pBuffer, 0, FALSE);
        } else {
            if (!pMedia->ReadFrame(nSource, pBuffer))
                return -1;
            if (bStill && d.outputRate)
                pMedia->SetDvSilence(nFrame, pBuffer, 0, FALSE);
        }
        return 1;
    }

    // 1.
    CheckAudioContinuity(2, pMedia, nSource);
    m_nLastClipIns = nIndex;
    // A still has no sound of its own; level 0 lets the main clip decide the rate and the count
    // further down when the two rates differ.
    const int nInsLevel = bStill ? 0 : InsLevel(nIndex, nSource);
    const int nCount = std::clamp(pMedia->SamplesPerFrame(nSource), 0, static_cast<int>(kMixPairs));
    const int nRate = OutputRateFor(pMedia);
    const int nActive = ReadExAudio(nFrame, nCount, nRate);
    if (bTitle && !bAudioOnly) {
        if (!ReadTitleSegmentFrame(pBuffer, nTitle, nFrame))
            return -1;
        if (d.outputRate)
            pMedia->SetDvSilence(nFrame, pBuffer, 0, FALSE);
    } else {
        if (!pMedia->ReadFrameRaw(nSource, pBuffer))
            return -1;
        if (bStill && d.outputRate)
            pMedia->SetDvSilence(nFrame, pBuffer, 0, FALSE);
    }

    // The main clip under the insert: its stream, or its transition's crossfade.
    auto mainPart = [&](int* pLevel, int* pRate, int* pCount, BOOL* pCross) -> const int16_t* {
        *pCross = FALSE;
        LONG nMainSource = 0;
        int nMain = MapFrameToClip(nFrame, &nMainSource, TRUE);
        // Without a main clip the caller's variables keep their initial zeros, so NULL with rate 0
        // means that there is nothing under the insert.
        if (nMain < 0)
            return NULL;
        int t = -1, nA = -1, nB = -1;
        if (IsFrameInTransition(nFrame, &t) && GetTransitionClips(t, nFrame, &nA, &nB) && ValidClip(nA) &&
            ValidClip(nB)) {
            const LONG nSrcA = m_Main[nA].nIn + nFrame - GetClipStart(nA);
            const LONG nSrcB = m_Main[nB].nIn + nFrame - GetClipStart(nB);
            CheckAudioContinuity(0, m_Main[nA].pMedia, nSrcA);
            CheckAudioContinuity(1, m_Main[nB].pMedia, nSrcB);
            *pCross = TRUE;
            *pLevel = 100;
            *pRate = OutputRateFor(m_Main[nA].pMedia);
            *pCount = nCount;
            if (m_Main[nA].pMedia->IsStillFrame() && m_Main[nB].pMedia->IsStillFrame())
                return NULL;
            CrossfadeTransitionAudio(nA, nSrcA, nB, nSrcB, nCount, m_MixB);
            return m_MixB;
        }
        CAVIThread* pMain = m_Main[nMain].pMedia;
        CheckAudioContinuity(0, pMain, nMainSource);
        *pLevel = ClipLevel(nMain, nMainSource);
        *pRate = OutputRateFor(pMain);
        if (!pMain->HasAudio() || pMain->IsStillFrame())
            return NULL;
        // Mixed at the insert's rate the main stream gives as many pairs as the frame carries
        // (the insert's count), so that it reads on without a gap or a stale pair where the two
        // counts differ; alone at a rate of its own it keeps its own count.
        *pCount = *pRate == nRate ? nCount
                                  : std::clamp(pMain->SamplesPerFrame(nMainSource), 0, static_cast<int>(kMixPairs));
        ReadClipStream(nMain, nMainSource, *pCount, m_MixB);
        return m_MixB;
    };

    if (nActive == 0) {
        // 2.
        int t = -1;
        if (nInsLevel != 0 && !bStream && !bStill && !IsFrameInTransition(nFrame, &t)) {
            pMedia->SetAudioLevel(nInsLevel);
            return pMedia->ReadFrame(nSource, pBuffer) ? 1 : -1;
        }
        std::fill(m_MixA, m_MixA + static_cast<size_t>(nCount) * 2, int16_t(0));
        if (bStream)
            pMedia->ReadAudioForFrame2(nSource, nCount, m_MixA);
        int nMainLevel = 0, nMainRate = 0, nMainCount = 0;
        BOOL bCross = FALSE;
        const int16_t* pMain = mainPart(&nMainLevel, &nMainRate, &nMainCount, &bCross);
        // At equal rates both are mixed. Otherwise one has to win: the insert if it is audible or
        // there is no main sound, else the main clip with its own rate and count. An insert at
        // 48000 and level 0 over a main clip at 32000 gives a 32000 frame.
        if (pMain && nMainRate == nRate) {
            MixExAudio(nCount, m_MixOut, pMain, nMainLevel, m_MixA, nInsLevel);
            pMedia->EncodeDvAudio(nSource, pBuffer, m_MixOut, nCount, nRate);
        } else if (!pMain || nInsLevel != 0) {
            MixExAudio(nCount, m_MixOut, NULL, 0, m_MixA, nInsLevel);
            pMedia->EncodeDvAudio(nSource, pBuffer, m_MixOut, nCount, nRate);
        } else {
            MixExAudio(nMainCount, m_MixOut, pMain, nMainLevel, NULL, 0);
            pMedia->EncodeDvAudio(nSource, pBuffer, m_MixOut, nMainCount, nMainRate);
        }
        return 1;
    }

    // 3.
    if (m_bExActive[1] && m_bExActive[0] && m_wExRate[0] != m_wExRate[1])
        m_bExActive[0] = FALSE;
    const int k = m_bExActive[1] ? 1 : 0;
    const int nExRate = m_wExRate[k];
    const int nExCount = std::clamp(static_cast<int>(m_nExSamples[k]), 0, static_cast<int>(kMixPairs));
    // The insert fills nCount pairs but the mix runs over nExCount. Clearing the larger of the two
    // keeps old samples out of the tail when the extra track has more pairs.
    std::fill(m_MixA, m_MixA + static_cast<size_t>(std::max(nCount, nExCount)) * 2, int16_t(0));
    if (bStream)
        pMedia->ReadAudioForFrame2(nSource, nCount, m_MixA);
    int nMainLevel = 0, nMainRate = 0, nMainCount = 0;
    BOOL bCross = FALSE;
    const int16_t* pMain = mainPart(&nMainLevel, &nMainRate, &nMainCount, &bCross);
    // The extra track's rate decides here too: insert and main clip each join the mix only if they
    // run at that rate and are audible.
    const BOOL bInsCounts = bStream && nInsLevel != 0 && nRate == nExRate;
    const BOOL bMainCounts = pMain && (nMainLevel != 0 || bCross) && nMainRate == nExRate;
    const BOOL bRouted = m_bRouting && nExRate == 32000 && TwelveBitOutput();
    const int16_t* pA = bMainCounts ? pMain : NULL;
    const int16_t* pB = bInsCounts ? m_MixA : NULL;
    if (bRouted) {
        // The flags are off during this mix so that the extra tracks stay out of the first pair.
        // They must be back before EncodeMix, which tests the same flags to fill the second pair.
        const BOOL bSaved[2] = {m_bExActive[0], m_bExActive[1]};
        m_bExActive[0] = m_bExActive[1] = FALSE;
        MixExAudio(nExCount, m_MixOut, pA, nMainLevel, pB, nInsLevel);
        m_bExActive[0] = bSaved[0];
        m_bExActive[1] = bSaved[1];
    } else {
        MixExAudio(nExCount, m_MixOut, pA, nMainLevel, pB, nInsLevel);
    }
    EncodeMix(pMedia, nSource, pBuffer, nExCount, nExRate, bRouted);
    return 1;
}

// ---- output for the export ----

void CMltAvi::PrepareOutput(int nMode)
{
    // Naming ClearCache through CMltAvi gives a pointer to the inherited member, which can be
    // called on other CAVIThread objects even where a direct call through p would be refused as
    // protected access.
    void (CAVIThread::*forget)() const = &CMltAvi::ClearCache;
    for (CAVIThread* p : m_Media) {
        p->ResetAudioResampler(nMode);
        p->m_cursor.frame = -1;
        (p->*forget)();
    }
    for (CAVIThread* p : m_WaveMedia) {
        p->ResetAudioResampler(nMode);
        // A wave media may lie on either extra track, so both of its cursors are made invalid.
        p->m_wave[0].frame = p->m_wave[1].frame = -1;
        (p->*forget)();
    }
    // Mode 0 resets the media only. Any other mode also forgets the mix state, the lookup caches
    // and the last good samples, so that output does not begin with remains of earlier playback.
    if (nMode != 0) {
        ResetMixState();
        ResetLookupCaches();
        DvAudioShared& d = DvAudioData();
        std::fill(std::begin(d.lastGood), std::end(d.lastGood), int16_t(0));
    }
}

// Returns the number of stereo pairs written, 0 for a position outside the timeline, a missing
// buffer, a failed read or a frame without sound. The buffer must hold 4 bytes per pair, 7680 for
// 1920 pairs.
int CMltAvi::GetAudioAtFrame(LONG nFrame, BYTE* pBuffer)
{
    if (nFrame < 0 || nFrame >= GetTimelineLength() || !pBuffer)
        return 0;
    if (m_AudioFrame.size() < s_nFrameBytes)
        m_AudioFrame.assign(s_nFrameBytes, 0);
    const int nState = m_nState;
    // Composition mixes streams and extra tracks only in a playing state, so that state is set for
    // the call. It is put back before the result is tested, so that a failure does not leave the
    // object marked as playing.
    m_nState = statePlaying;
    int nResult = ComposeInsFrame(nFrame, m_AudioFrame.data(), TRUE);
    if (nResult == 0)
        nResult = ComposeMainFrame(nFrame, m_AudioFrame.data(), TRUE);
    m_nState = nState;
    if (nResult <= 0)
        return 0;
    int nRate = 0;
    // The sound is taken back out of the composed frame rather than from the mix, so the caller
    // gets the rate and the samples that the DV frame really carries.
    const int nBytes = DecodeDvAudioTo(m_AudioFrame.data(), m_MixOut, &nRate);
    if (nBytes <= 0)
        return 0;
    std::memcpy(pBuffer, m_MixOut, static_cast<size_t>(nBytes));
    return nBytes / 4;
}
