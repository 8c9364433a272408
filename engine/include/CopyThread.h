// CCopyThread: writes a range of a clip's frames to a new DV AVI on a worker thread, either as a
// full copy in the capture layout or as a reference AVI whose video chunks point at the frames in
// the files that hold them.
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

    // The clip and its range of frames (inclusive).
    void SetSource(LPCTSTR lpszName, LONG nFirst, LONG nLast);
    void SetTimelineSource(CMltAvi* pTimeline) { m_pTimeline = pTimeline; }
    BOOL IsReferenceCopy() const { return m_bReference; }

    // Name field length of a record or source list for a name of nLength bytes.
    static DWORD NameFieldBytes(DWORD nLength) { return (nLength + 4) & ~3u; }

protected:
    virtual void CopyLoop();
    BOOL OpenSource();
    BOOL WriteRefChunk(const BYTE* pRecord, DWORD nSize);
    // The source list of the run of count frames from the first source frame; bytes written,
    // 0 when the write failed.
    DWORD WriteSourceList(const CString& strName, LONG nFirst, LONG nCount);
    DWORD WriteCopyIndex();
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
