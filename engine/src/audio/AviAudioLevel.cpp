/*
 * Keeps the volume envelope of a clip, with a level at each end and points between them, and works
 * out the level at a frame by straight-line interpolation. The points are two parallel arrays,
 * frames and levels, which share an index and must change together; m_nPoints bounds the loops
 * over them. Nothing here sorts, so callers must keep the points in rising frame order, on which
 * the search in GetLevelAt relies.
 */
#include "AviAudioLevel.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CAviAudioLevel, CObject)

namespace {

// The sum comes in as an int, so 20 - 50 gives -30 and ends at 0 instead of wrapping round in a
// WORD.
WORD ClampLevel(int nLevel)
{
    return static_cast<WORD>(std::clamp(nLevel, 0, static_cast<int>(CAviAudioLevel::kMaxLevel)));
}

}  // namespace

CAviAudioLevel::CAviAudioLevel() : m_nPoints(0), m_wStartLevel(100), m_wEndLevel(100) {}

void CAviAudioLevel::Reset(WORD wStartLevel, WORD wEndLevel)
{
    m_wStartLevel = wStartLevel;
    m_wEndLevel = wEndLevel;
    m_PointFrames.RemoveAll();
    m_PointLevels.RemoveAll();
    m_nPoints = 0;
}

BOOL CAviAudioLevel::AddPoint(DWORD dwFrame, WORD wLevel)
{
    m_PointFrames.Add(dwFrame);
    m_PointLevels.Add(wLevel);
    m_nPoints = static_cast<int>(std::min(m_PointFrames.GetSize(), m_PointLevels.GetSize()));
    return TRUE;
}

BOOL CAviAudioLevel::InsertPoint(int nIndex, DWORD dwFrame, WORD wLevel)
{
    m_PointFrames.InsertAt(nIndex, dwFrame);
    m_PointLevels.InsertAt(nIndex, wLevel);
    ++m_nPoints;
    return TRUE;
}

BOOL CAviAudioLevel::RemovePoint(int nIndex)
{
    if (m_nPoints > 0 && nIndex >= 0 && nIndex < m_nPoints) {
        m_PointFrames.RemoveAt(nIndex);
        m_PointLevels.RemoveAt(nIndex);
        --m_nPoints;
    }
    return TRUE;
}

BOOL CAviAudioLevel::SetPoint(int nIndex, DWORD dwFrame, WORD wLevel)
{
    m_PointFrames.SetAt(nIndex, dwFrame);
    m_PointLevels.SetAt(nIndex, wLevel);
    return TRUE;
}

void CAviAudioLevel::SetAllLevels(WORD wLevel)
{
    m_wStartLevel = wLevel;
    m_wEndLevel = wLevel;
    for (int i = 0; i < m_nPoints; ++i)
        m_PointLevels.SetAt(i, wLevel);
}

// The snapshot holds the start level, the end level and then the point levels. Each call works
// from it and not from the current levels, so repeated calls with the same snapshot do not add up,
// and levels cut off by the clamp come back.
void CAviAudioLevel::ApplyOffset(int nDelta, const CWordArray& snapshot)
{
    if (snapshot.GetSize() < 2)
        return;
    // A start level of 0 stays at 0 while there are points. Without points it moves like any other
    // level.
    if (snapshot[0] != 0 || m_nPoints == 0)
        m_wStartLevel = ClampLevel(snapshot[0] + nDelta);
    if (snapshot[1] != 0 || m_nPoints == 0)
        m_wEndLevel = ClampLevel(snapshot[1] + nDelta);
    // A snapshot of more points than the envelope now holds sets only the points there are.
    int nPoints = std::min(static_cast<int>(snapshot.GetSize()) - 2, m_nPoints);
    for (int i = 0; i < nPoints; ++i)
        m_PointLevels.SetAt(i, ClampLevel(snapshot[i + 2] + nDelta));
}

WORD CAviAudioLevel::GetLevelAt(DWORD dwFrame, DWORD dwFirst, DWORD dwLast) const
{
    // Points come from project files: a frame outside the clip counts as its nearest end, and
    // points that do not lie strictly inside the clip take no part.
    if (dwFrame <= dwFirst)
        return m_wStartLevel;
    if (dwFrame >= dwLast)
        return m_wEndLevel;

    DWORD dwPrevFrame = dwFirst;
    WORD wPrevLevel = m_wStartLevel;
    DWORD dwNextFrame = dwLast;
    WORD wNextLevel = m_wEndLevel;
    for (int i = 0; i < m_nPoints; ++i) {
        DWORD dwPoint = m_PointFrames[i];
        if (dwPoint <= dwFirst || dwPoint >= dwLast)
            continue;
        if (dwPoint == dwFrame)
            return m_PointLevels[i];
        if (dwPoint > dwFrame) {
            dwNextFrame = dwPoint;
            wNextLevel = m_PointLevels[i];
            break;
        }
        dwPrevFrame = dwPoint;
        wPrevLevel = m_PointLevels[i];
    }

    // dwPrevFrame < dwFrame < dwNextFrame here; the products need more than 32 bits.
    ULONGLONG span = dwNextFrame - dwPrevFrame;
    // Counting up from the lower level keeps the unsigned product free of negative differences.
    // With level 100 at frame 0 and 50 at frame 100, frame 25 gives 50 + 50 * 75 / 100 = 87.
    if (wNextLevel > wPrevLevel)
        return static_cast<WORD>(wPrevLevel + static_cast<ULONGLONG>(wNextLevel - wPrevLevel) * (dwFrame - dwPrevFrame) / span);
    return static_cast<WORD>(wNextLevel + static_cast<ULONGLONG>(wPrevLevel - wNextLevel) * (dwNextFrame - dwFrame) / span);
}
