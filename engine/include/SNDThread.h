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

    // The video of a composed frame: a given buffer keeps the video it holds.
    virtual void PutBlankVideo(BYTE* pFrame);
    // 0 takes channels 1 and 2 of four-channel 32 kHz DV audio, any other value 3 and 4.
    virtual int SetChannelPair(int nValue) { return m_nChannelPair = nValue; }

    // The DV frame of a WAVE frame: the buffer's video (with the timecode drawn when the
    // show-time flag is set) and the frame's samples.
    BOOL ReadFrame(LONG nIndex, BYTE* pBuffer) override { return ComposeFrame(nIndex, pBuffer, FALSE); }
    BOOL ComposeFrame(LONG nIndex, BYTE* pFrame, BOOL bIgnored);
    // The frame's samples from the file into the frame's audio blocks; bytes of stereo placed,
    // 0 when the read failed.
    int PutWaveAudio(LONG nIndex, BYTE* pFrame);
    void SetShowTime(BOOL bShow) { m_bShowTime = bShow; }
    // Set for the moment of a jump: frames are composed silent.
    void SetAudioOff(BOOL bOff) { m_bAudioOff = bOff; }

    WORD GetWaveChannels() const { return m_wWaveChannels; }
    DWORD GetWaveRate() const { return m_dwWaveRate; }
    DWORD GetWaveDataSize() const { return m_dwWaveDataSize; }
    DWORD GetWaveDataStart() const { return m_dwWaveDataStart; }

    // Video frames of the board's standard that the samples fill.
    static LONG CountWaveFrames(DWORD dwDataSize, WORD wChannels, DWORD dwRate);

protected:
    BOOL ParseWave();

    CNoBufferingFile m_WaveFile;
    BOOL m_bWaveOpen;
    WORD m_wWaveChannels;
    DWORD m_dwWaveRate;
    WORD m_wWaveBits;
    DWORD m_dwWaveDataSize;
    DWORD m_dwWaveDataStart;
    WORD m_wWaveFormatTag;
    BOOL m_bShowTime;
    BOOL m_bAudioOff;

    // Capture and playback state.
    LONG m_nSndFramesSkipped;
    LONG m_nSilentFrames;
    BOOL m_bWaiting;
    BOOL m_bSoundActivated;
    LONG m_nSndReserved;
    int m_nLevel;
    int m_nChannelPair;
    SHORT m_nSilenceThreshold;
};
