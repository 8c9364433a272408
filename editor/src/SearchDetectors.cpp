/*
 * Judges DV frames from a few bytes at fixed offsets, without decoding a picture. SceneDetector
 * sums the squared changes of DC terms and lets IsSceneChange weigh the score against the one
 * before; RecordingBreakDetector compares the stamps that ReadRecordingStamp takes from the frame
 * heads. Both keep values of earlier frames, so frames have to be passed in order.
 */
#include "SearchDetectors.h"

#include <cstdlib>

namespace {

// The leading 12 bits of a DCT block's DC term, signed.
int Dc(const BYTE* p)
{
    // The signed high byte carries the sign: FF F0 gives (-256 + 240) >> 4 = -1.
    return (static_cast<int8_t>(p[0]) * 256 + p[1]) >> 4;
}

int Bcd(BYTE b, int nTensMask)
{
    // The mask drops bits that share the tens digit's nibble: D9 with mask 3 gives 9 + 10 * 1 =
    // 19.
    return (b & 0x0F) + 10 * ((b >> 4) & nTensMask);
}

}  // namespace

void SceneDetector::Reset()
{
    for (auto& sequence : m_Values)
        for (auto& block : sequence)
            for (int& v : block)
                v = 512;
    m_nSum = 0;
    m_nPrevious = 0;
}

BOOL SceneDetector::Detect(const BYTE* pFrame, int nFirst, int nCount)
{
    if (nFirst == 0)
        m_nSum = 0;
    for (int k = nFirst; k < nFirst + nCount && k < kMaxSequences; ++k) {
        const BYTE* s = pFrame + static_cast<size_t>(k) * kSequenceBytes;
        for (int m = 0; m < 10; ++m) {
            // With 80 bytes a block, 4800 is block 60 and 9920 is block 124.
            const BYTE* b = s + (m < 5 ? 4800 + 80 * m : 9920 + 80 * (m - 5));
            const int v[3] = {Dc(b + 4), Dc(b + 60), Dc(b + 70)};
            int* stored = m_Values[k][m];
            const int64_t dy = v[0] - stored[0];
            // Doubling before squaring gives colour four times the weight: a change of 10 adds 100
            // in Y but 400 in Cr.
            const int64_t dr = 2 * (v[1] - stored[1]);
            const int64_t db = 2 * (v[2] - stored[2]);
            m_nSum += dy * dy + dr * dr + db * db;
            for (int c = 0; c < 3; ++c)
                stored[c] = v[c];
        }
    }
    const int64_t score = m_nSum / 1024;
    const BOOL bChange = IsSceneChange(score, m_nPrevious);
    m_nPrevious = score;
    return bChange;
}

BOOL IsSceneChange(int64_t nScore, int64_t nPrevious)
{
    // Worked limits: 70000 needs a previous score below 4375, 79000 one below 9875, and 100000 one
    // below 25000.
    if (nScore <= 60000)
        return FALSE;
    // The closer the score is to the threshold, the larger the jump over the previous frame's
    // it takes; far above it every frame counts.
    if (nScore < 74000)
        return nPrevious * 16 < nScore;
    if (nScore < 80000)
        return nPrevious * 8 < nScore;
    if (nScore <= 319999)
        return nPrevious * 4 < nScore;
    return TRUE;
}

RecordingStamp ReadRecordingStamp(const BYTE* p)
{
    RecordingStamp s;
    // The recording date and time packs of the first sequence's third VAUX block.
    if (p[458] == 0x62 && p[463] == 0x63) {
        s.bDateTime = TRUE;
        s.day = Bcd(p[460], 3);
        s.month = Bcd(p[461], 1);
        s.year = Bcd(p[462], 15);
        s.seconds = Bcd(p[465], 7) + 60 * Bcd(p[466], 7) + 3600 * Bcd(p[467], 3);
    }
    // The subcode's timecode pack.
    if (p[110] == 0x13) {
        s.bTimecode = TRUE;
        s.frames = Bcd(p[111], 3);
        s.secs = Bcd(p[112], 7);
        s.minutes = Bcd(p[113], 7);
        s.hours = Bcd(p[114], 3);
    }
    return s;
}

BOOL RecordingBreakDetector::IsBreak(const BYTE* pHead)
{
    const RecordingStamp s = ReadRecordingStamp(pHead);
    BOOL bBreak = FALSE;
    if (s.bDateTime) {
        // The first stamp has nothing to be compared with and is only stored.
        if (m_bDate && (s.day != m_nDay || s.month != m_nMonth || s.year != m_nYear ||
                        std::labs(s.seconds - m_nSeconds) > 1))
            bBreak = TRUE;
        m_bDate = TRUE;
        m_nDay = s.day, m_nMonth = s.month, m_nYear = s.year, m_nSeconds = s.seconds;
    }
    if (s.bTimecode) {
        // As frame numbers, timecodes on either side of a second or minute change compare by plain
        // subtraction.
        const LONG f = m_Rule(s.hours, s.minutes, s.secs, s.frames);
        if (m_bTimecode && std::labs(f - m_nFrame) > 2)
            bBreak = TRUE;
        m_bTimecode = TRUE;
        m_nFrame = f;
    }
    return bBreak;
}
