// The record module's capture threads: DV video with its audio into an AVI file (CVidThread),
// or only the audio of the incoming frames into a WAVE file (CAudThread). Both start at the IN
// frame (-1: at once), stop at the length limit and report through a result code that the
// host's service call reads.
#pragma once

#include "SNDThread.h"

class CVidThread : public CAVIThread {
    DECLARE_DYNCREATE(CVidThread)
public:
    CVidThread();

    // Result codes as the host gets them.
    enum { resultNone = 0, resultCannotCreate = -1, resultInNotFound = 4, resultCannotBegin = 5, resultStopped = 10 };

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Starts the capture job on its own thread; 0 while one runs.
    virtual BOOL StartCapture(int nJob, LPCTSTR lpszPath);

    LONG GetResult() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nResult), 0, 0); }
    void SetInFrame(LONG nFrame) { m_nInFrame = nFrame; }
    LONG GetInFrame() const { return m_nInFrame; }
    // The stop request of the host's thread, and whether a job still runs.
    void RequestStop() { RequestAbort(); }
    BOOL StopRequested() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nAbortRequest), 0, 0) != 0; }
    BOOL IsRunning() const { return IsJobRunning(); }
    BOOL LagStopped() const { return m_bLagStop; }

protected:
    void CaptureJob() override;

    volatile LONG m_nResult;
    LONG m_nInFrame;
    BOOL m_bLagStop;
};

class CAudThread : public CSNDThread {
    DECLARE_DYNCREATE(CAudThread)
public:
    CAudThread();

    BOOL InitInstance() override;
    int ExitInstance() override;
    virtual BOOL StartCapture(int nJob, LPCTSTR lpszPath);
    void Stop() override;

    LONG GetResult() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nResult), 0, 0); }
    void SetInFrame(LONG nFrame) { m_nInFrame = nFrame; }
    LONG GetInFrame() const { return m_nInFrame; }
    void RequestStop() { RequestAbort(); }
    BOOL StopRequested() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nAbortRequest), 0, 0) != 0; }
    BOOL IsRunning() const { return IsJobRunning(); }

protected:
    void CaptureJob() override;

    volatile LONG m_nResult;
    LONG m_nInFrame;
};
