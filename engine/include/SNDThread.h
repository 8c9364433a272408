// CSNDThread: the media thread of a WAVE file. This is the reading the timeline needs of it:
// the file checked and its format and length learned, as clips of the extra audio tracks use
// them. The jobs and the audio delivery of WAVE media build on this class.
#pragma once

#include "AVIThread.h"

class CSNDThread : public CAVIThread {
    DECLARE_DYNCREATE(CSNDThread)
public:
    CSNDThread();
    ~CSNDThread() override;

    // Checks and opens a 16-bit PCM WAVE file; an empty name closes it and returns 1.
    virtual BOOL OpenWave(LPCTSTR lpszName);
    virtual BOOL IsWaveOpen() const { return m_bWaveOpen; }

    WORD GetWaveChannels() const { return m_wWaveChannels; }
    DWORD GetWaveRate() const { return m_dwWaveRate; }
    DWORD GetWaveDataSize() const { return m_dwWaveDataSize; }
    DWORD GetWaveDataStart() const { return m_dwWaveDataStart; }

    // Video frames of the board's standard that the samples fill.
    static LONG CountWaveFrames(DWORD dwDataSize, WORD wChannels, DWORD dwRate);

protected:
    BOOL ParseWave();
    // The WAVE readers' bytes from the open file; bytes read, -1 when it is not open.
    int ReadWaveFile(DWORD dwPosition, BYTE* pTo, DWORD nBytes) override;

    CNoBufferingFile m_WaveFile;
    BOOL m_bWaveOpen;
    WORD m_wWaveChannels;
    DWORD m_dwWaveRate;
    WORD m_wWaveBits;
    DWORD m_dwWaveDataSize;
    DWORD m_dwWaveDataStart;
};
