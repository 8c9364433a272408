// CCopyThread: writes a range of a clip's frames, or of the timeline as the timeline engine
// composes it, to a new DV AVI on a worker thread, either as a full copy in the capture layout or
// as a reference AVI whose video chunks point at the frames in the files that hold them (frames
// the timeline composes have no such file and are written whole).
#pragma once

#include "AVIThread.h"

#include <vector>

class CMltAvi;

class CCopyThread : public CAVIThread {
    DECLARE_DYNCREATE(CCopyThread)
public:
    enum { modeFullCopy = 5, modeReferenceCopy = 6 };

    CCopyThread();
    ~CCopyThread() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Mode 5 a full copy, mode 6 a reference AVI; 1 when the job started.
    BOOL StartJob(int nMode, LPCTSTR lpszFileName, int nIgnored, HWND hOwner) override;
    void UpdateStatusText(int nFrame = 0) override;
    void Stop() override;

    // The clip and its range of frames (inclusive); for a timeline copy only the range counts.
    void SetSource(LPCTSTR lpszName, LONG nFirst, LONG nLast);
    // The timeline to copy instead of a clip (not owned); null goes back to clip copies.
    void SetTimelineSource(CMltAvi* pTimeline) { m_pTimeline = pTimeline; }
    BOOL IsReferenceCopy() const { return m_bReference; }

    // Name field length of a record or source list for a name of nLength bytes.
    static DWORD NameFieldBytes(DWORD nLength) { return (nLength + 4) & ~3u; }

protected:
    virtual void CopyLoop();
    // The copy of the timeline's range: each frame as the timeline composes it while playing.
    void TimelineCopy();
    BOOL OpenSource();
    // The output created, its header written and the capture writer begun; 0 after a failure,
    // which has been reported.
    BOOL BeginOutput();
    // The file that really holds the DV frame at a copy position and the offset of its chunk
    // header there; bRef when the frame is taken through a reference AVI.
    BOOL GetCopyHolder(LONG nPosition, CString& strName, DWORD& dwOffset, BOOL& bRef);
    // The record of the frame at the position, written and counted in the runs; 0 when the write
    // failed.
    BOOL WriteFrameRecord(LONG nPosition);
    // After the frames written whole (video and audio): the pending audio, the index, the source lists when asked for, the
    // header and the exact length; no file when no frame was written.
    void FinishCopy(LONG nWritten, BOOL bWriteFailed, BOOL bSourceLists);
    BOOL WriteRefChunk(const BYTE* pRecord, DWORD nSize);
    // The source list of the run of count frames from the first source frame; bytes written,
    // 0 when the write failed.
    DWORD WriteSourceList(const CString& strName, LONG nFirst, LONG nCount);
    std::vector<BYTE> BuildCopyIndex() const;
    DWORD WriteCopyIndex();
    // After a failed write: the whole seconds kept whose index fits before what reached the
    // disk ends, the index written behind them; the end offset, or 0 when nothing can be kept.
    DWORD CutBackCopy();
    void DeleteEmptySpillFiles();
    void CountInRuns(DWORD nSize);

    CAVIThread* m_pSource;
    CMltAvi* m_pTimeline;
    CString m_strSourceName;
    CString m_strOutputName;
    LONG m_nFirst;
    LONG m_nLast;
    BOOL m_bReference;
    DWORD m_nChunkSize;
    std::vector<DWORD> m_RunSizes;
    std::vector<DWORD> m_RunCounts;
    std::vector<BYTE> m_CopyAudio;
};
