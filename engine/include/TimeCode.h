// Timecode: frame numbers as hours, minutes, seconds and frames in the three counting standards
// (PAL 25 frames a second; NTSC 30 frame labels a second, non-drop or drop-frame), typed
// timecode back to frame numbers, the display form, and the serialisable CTimeCode value.
//
// Owners keep two flags, PAL and drop-frame; PAL is tested first, so the drop-frame flag
// means nothing while PAL is set.
#pragma once

#include <afx.h>

// Hours, minutes, seconds and frames of a frame number. PAL and NTSC non-drop hours wrap at
// 60; drop-frame hours do not wrap.
void FramesToTimecode(DWORD dwFrame, BOOL bPal, BOOL bDropFrame, WORD* pHour, WORD* pMinute, WORD* pSecond,
                      WORD* pFrame);

// The frame number of four timecode fields, or -1 when it does not fit in 31 bits. Frames are
// never carried into seconds; in drop-frame the minutes and seconds are normalised first and
// the skipped labels 0 and 1 of a minute stand for its first frame.
LONG TimecodeFieldsToFrames(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame, BOOL bPal, BOOL bDropFrame);
// The same count without a limit (negative fields give a negative count).
LONGLONG TimecodeFieldsToFrames64(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame, BOOL bPal, BOOL bDropFrame);

// The frame number of typed timecode: up to four groups of digits read from the end of the
// text (frames, seconds, minutes, hours), anything else separating them. 0 for an empty text,
// a group above 2147483647 or a result that does not fit in 31 bits.
DWORD TimecodeToFrames(LPCTSTR lpszText, BOOL bPal, BOOL bDropFrame);

// "hh:mm:ss:ff", with ';' before the frames in drop-frame.
CString FormatTimecodeText(DWORD dwFrame, BOOL bPal, BOOL bDropFrame);

// The board's counting standard now: PAL when adjustment 1 is 1, else drop-frame when
// adjustment 4 is 1.
void GetBoardTimecodeStandard(BOOL* pPal, BOOL* pDropFrame);

class CIndexData;

// A timecode value as the index lists store it. Only loading sets it.
class CTimeCode : public CObject {
    DECLARE_SERIAL(CTimeCode)
public:
    CTimeCode() = default;

    // Four 16-bit words: hour, minute, second, frame.
    void Serialize(CArchive& ar) override;

    WORD GetHour() const { return m_wHour; }
    WORD GetMinute() const { return m_wMinute; }
    WORD GetSecond() const { return m_wSecond; }
    WORD GetFrame() const { return m_wFrame; }

private:
    friend class CIndexData;  // converts loaded timecodes between drop-frame and non-drop

    WORD m_wHour = 0;
    WORD m_wMinute = 0;
    WORD m_wSecond = 0;
    WORD m_wFrame = 0;
};
