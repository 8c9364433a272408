// Index list records and their thumbnail bits.
#include "IndexData.h"

IMPLEMENT_SERIAL(CIndexData, CObject, 2)

HANDLE CImageBits::s_hRelease = NULL;
LONG CImageBits::s_nInstances = 0;

CImageBits::CImageBits()
{
    InterlockedIncrement(&s_nInstances);
}

CImageBits::~CImageBits()
{
    if (InterlockedDecrement(&s_nInstances) == 0 && s_hRelease) {
        ReleaseBitsHandle(s_hRelease);
        s_hRelease = NULL;
    }
}

void CImageBits::ReleaseBitsHandle(HANDLE)
{
}

void CImageBits::Serialize(CArchive& ar)
{
    m_Bits.Serialize(ar);
}

CIndexData::CIndexData() : m_hThumbnail(NULL), m_nKind(2), m_nDropFrame(-1), m_nTrailing(0)
{
    for (LONG& value : m_nValue)
        value = -1;
}

LONG CIndexData::NonDropTimecodeToFrames(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame)
{
    return TimecodeFieldsToFrames(nHour, nMinute, nSecond, nFrame, FALSE, FALSE);
}

LONG CIndexData::DropTimecodeToFrames(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame)
{
    return TimecodeFieldsToFrames(nHour, nMinute, nSecond, nFrame, FALSE, TRUE);
}

void CIndexData::FramesToBoardTimecode(DWORD dwFrame, WORD* pHour, WORD* pMinute, WORD* pSecond, WORD* pFrame)
{
    BOOL bPal, bDropFrame;
    GetBoardTimecodeStandard(&bPal, &bDropFrame);
    FramesToTimecode(dwFrame, bPal, bDropFrame, pHour, pMinute, pSecond, pFrame);
}

void CIndexData::LoadConverted(CArchive& ar, CTimeCode& tc, BOOL bFileDropFrame)
{
    tc.Serialize(ar);
    LONG nFrames = bFileDropFrame ? DropTimecodeToFrames(tc.m_wHour, tc.m_wMinute, tc.m_wSecond, tc.m_wFrame)
                                  : NonDropTimecodeToFrames(tc.m_wHour, tc.m_wMinute, tc.m_wSecond, tc.m_wFrame);
    // A timecode too large to count stays as stored: recounting the failure value would make a
    // plausible timecode out of nothing, where the stored one is refused by every later check.
    if (nFrames < 0)
        return;
    FramesToBoardTimecode(static_cast<DWORD>(nFrames), &tc.m_wHour, &tc.m_wMinute, &tc.m_wSecond, &tc.m_wFrame);
}

void CIndexData::Serialize(CArchive& ar)
{
    m_ImageBits.Serialize(ar);
    BOOL bPal, bDropFrame;
    GetBoardTimecodeStandard(&bPal, &bDropFrame);
    if (ar.IsStoring()) {
        ar << m_Date << m_strName;
        for (LONG value : m_nValue)
            ar << value;
        if (!bPal)
            m_nDropFrame = bDropFrame ? 1 : 0;
        ar << m_nDropFrame;
        m_InTime.Serialize(ar);
        m_OutTime.Serialize(ar);
        ar << m_nTrailing;
        return;
    }
    ar >> m_Date >> m_strName;
    for (LONG& value : m_nValue)
        ar >> value;
    ar >> m_nDropFrame;
    if (bPal || m_nDropFrame == (bDropFrame ? 1 : 0)) {
        m_InTime.Serialize(ar);
        m_OutTime.Serialize(ar);
    } else {
        // NTSC, and the list counted the other way: the file's counting is the opposite of the
        // board's (the stored flag is kept as read).
        LoadConverted(ar, m_InTime, !bDropFrame);
        LoadConverted(ar, m_OutTime, !bDropFrame);
    }
    ar >> m_nTrailing;
}
