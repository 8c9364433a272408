// What the timeline's searches read from each DV frame: a scene change from the DC terms of a
// few macro blocks against the frame before, and a recording break from the recording date and
// time packs and the subcode timecode.
#pragma once

#include <windows.h>

#include <cstdint>

class SceneDetector {
public:
    SceneDetector() { Reset(); }
    // Every stored value back at 512, no previous score.
    void Reset();
    // Compares the frame's DIF sequences [nFirst, nFirst + nCount) with the values stored from
    // the frame before; the score is taken after the last sequence (nFirst 0 starts a new sum).
    // TRUE when the frame starts a new scene.
    BOOL Detect(const BYTE* pFrame, int nFirst, int nCount);
    int64_t LastScore() const { return m_nPrevious; }

    static constexpr int kMaxSequences = 12;
    static constexpr int kSequenceBytes = 12000;

private:
    // Per sequence, ten macro blocks (five from block 60, five from block 124), Y, Cr and Cb.
    int m_Values[kMaxSequences][10][3];
    int64_t m_nSum = 0;
    int64_t m_nPrevious = 0;
};

// Whether a score is a scene change after the previous frame's score.
BOOL IsSceneChange(int64_t nScore, int64_t nPrevious);

// The recording's date and time and the tape timecode as the head of a DV frame (its first 480
// bytes) carries them.
struct RecordingStamp {
    BOOL bDateTime = FALSE;
    int day = 0, month = 0, year = 0;
    LONG seconds = 0;  // of the day
    BOOL bTimecode = FALSE;
    LONG hours = 0, minutes = 0, secs = 0, frames = 0;
};

RecordingStamp ReadRecordingStamp(const BYTE* pHead);

// Follows the stamps of consecutive frames: a break is another date, a time more than a second
// away, or a timecode (as a frame number) more than two frames away from the previous frame
// that carried one.
class RecordingBreakDetector {
public:
    using TimecodeRule = LONG (*)(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame);
    explicit RecordingBreakDetector(TimecodeRule rule) : m_Rule(rule) {}
    BOOL IsBreak(const BYTE* pHead);

    static constexpr DWORD kHeadBytes = 480;

private:
    TimecodeRule m_Rule;
    BOOL m_bDate = FALSE, m_bTimecode = FALSE;
    int m_nDay = 0, m_nMonth = 0, m_nYear = 0;
    LONG m_nSeconds = 0, m_nFrame = 0;
};
