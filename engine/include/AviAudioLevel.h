// CAviAudioLevel: the envelope of a clip's audio level, in percent of the recorded level (0 is
// silence, 100 leaves the sound as it is, 200 doubles it). A level at the clip's first frame, one
// at its last frame and level points in between; the level runs in straight lines between them.
// The envelope does not know its clip: every query passes the clip's first and last frame. The
// owners (drawing, saving, copying of envelopes) read the members directly.
#pragma once

#include <afxwin.h>

class CAviAudioLevel : public CObject {
    DECLARE_DYNCREATE(CAviAudioLevel)
public:
    enum { kMaxLevel = 200 };

    CAviAudioLevel();

    // Both end levels; no points.
    void Reset(WORD wStartLevel, WORD wEndLevel);
    // Appends a point. 1.
    BOOL AddPoint(DWORD dwFrame, WORD wLevel);
    // Inserts a point before nIndex. 1.
    BOOL InsertPoint(int nIndex, DWORD dwFrame, WORD wLevel);
    // Removes the point at nIndex; nothing without points. 1.
    BOOL RemovePoint(int nIndex);
    // Replaces a point's frame and level. 1.
    BOOL SetPoint(int nIndex, DWORD dwFrame, WORD wLevel);
    // Every level (both ends and each point) := wLevel; the points keep their frames.
    void SetAllLevels(WORD wLevel);
    // Rebuilds the levels from a snapshot [start, end, point 1, point 2, ...] taken earlier from
    // this envelope, each plus nDelta and limited to 0..200. A start (end) of 0 in the snapshot
    // stays as it is now while the envelope has points.
    void ApplyOffset(int nDelta, const CWordArray& snapshot);
    // The level at a frame of the clip that runs from dwFirst to dwLast.
    WORD GetLevelAt(DWORD dwFrame, DWORD dwFirst, DWORD dwLast) const;

    int m_nPoints;          // the smaller of the two arrays' sizes
    WORD m_wStartLevel;     // at the clip's first frame
    WORD m_wEndLevel;       // at the clip's last frame
    CDWordArray m_PointFrames;  // frames of the clip's media, increasing
    CWordArray m_PointLevels;   // one per point frame
};
