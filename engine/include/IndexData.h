// CIndexData: one scene of an index list (".rnl"), read by class name from the lists that tools
// outside the suite write: in and out timecode, date, name, thumbnail bits and a few values
// that nothing here uses. A record remembers whether its timecodes count NTSC drop-frame and
// converts them on loading when the board now counts the other way.
#pragma once

#include "TimeCode.h"

#include <afxwin.h>

// A record's thumbnail bits.
class CImageBits : public CCmdTarget {
public:
    CImageBits();
    ~CImageBits() override;

    // The byte array's own form: the count, then the bytes.
    void Serialize(CArchive& ar) override;

    CByteArray m_Bits;

    // When set, handed to ReleaseBitsHandle and cleared as the last instance goes. No program
    // of the suite sets it.
    static HANDLE s_hRelease;

private:
    static void ReleaseBitsHandle(HANDLE hRelease);
    static LONG s_nInstances;
};

class CIndexData : public CObject {
    DECLARE_SERIAL(CIndexData)
public:
    CIndexData();

    void Serialize(CArchive& ar) override;

    const CTimeCode& GetInTimeCode() const { return m_InTime; }
    const CTimeCode& GetOutTimeCode() const { return m_OutTime; }

    // The frame number of NTSC timecode fields, -1 when it does not fit in 31 bits.
    static LONG NonDropTimecodeToFrames(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame);
    static LONG DropTimecodeToFrames(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame);
    // Timecode fields of a frame number in the board's standard at the time of the call.
    static void FramesToBoardTimecode(DWORD dwFrame, WORD* pHour, WORD* pMinute, WORD* pSecond, WORD* pFrame);

private:
    // Reads a timecode counted the other way (drop-frame or not) and recounts it the board's way.
    static void LoadConverted(CArchive& ar, CTimeCode& tc, BOOL bFileDropFrame);

    CTimeCode m_InTime;
    CTimeCode m_OutTime;
    CTime m_Date;
    CString m_strName;
    HBITMAP m_hThumbnail;  // made empty; never stored
    LONG m_nValue[5];
    LONG m_nKind;          // not stored
    LONG m_nDropFrame;     // 1 drop-frame, 0 non-drop, -1 not known
    CImageBits m_ImageBits;
    LONG m_nTrailing;
};
