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

    BOOL InitInstance() override;
    // Modes 1 capture, 2 playback, 3 deck-controlled capture, 4 shuttle; bit 0x10 makes a
    // capture start at the first sound and end after a second of silence.
    BOOL StartJob(int nMode, LPCTSTR lpszFileName, int nIgnored, HWND hOwner) override;
    // A sound-activated capture that has not heard sound yet shows as paused.
    void UpdateStatusText(int nIgnored = 0) override;

    // Checks and opens a 16-bit PCM WAVE file; an empty name closes it and returns 1.
    virtual BOOL OpenWave(LPCTSTR lpszName);
    virtual BOOL IsWaveOpen() const { return m_bWaveOpen; }

    // The video of a composed frame: a given buffer keeps the video it holds.
    virtual void PutBlankVideo(BYTE* pFrame);
    // 0 takes channels 1 and 2 of four-channel 32 kHz DV audio, any other value 3 and 4.
    virtual int SetChannelPair(int nValue) { return m_nChannelPair = nValue; }

    // The playback reads the WAVE file from the position at its own rate.
    BOOL PreparePlaybackAudio() override;
    // Two channels of 16 bits at one of the three rates.
    BOOL CanPlay() const override;
    BOOL HasFrames() const override { return m_bWaveOpen; }
    int PlaybackPreroll() const override { return m_bRecordToTape ? 31 : 1; }
    BOOL PlaybackFrame(LONG nIndex, BYTE* pSlot) override { return ComposeFrame(nIndex, pSlot, FALSE); }
    // A pause only pauses the board: the composed frame carries no still marking.
    BOOL MarksPausedFrame() const override { return FALSE; }
    // The fast jog unregisters the callback window and registers the main window after it.
    void JogCallbacksOff() override;
    void JogCallbacksOn() override;

    // The DV frame of a WAVE frame: the buffer's video (with the timecode drawn when the
    // show-time flag is set) and the frame's samples.
    BOOL ReadFrame(LONG nIndex, BYTE* pBuffer) override { return ComposeFrame(nIndex, pBuffer, FALSE); }
    BOOL ComposeFrame(LONG nIndex, BYTE* pFrame, BOOL bIgnored);
    // The frame's samples from the file into the frame's audio blocks; bytes of stereo placed,
    // 0 when the read failed.
    int PutWaveAudio(LONG nIndex, BYTE* pFrame);
    void SetShowTime(BOOL bShow) { m_bShowTime = bShow; }
    // The level of the recorded audio in percent (0..200, 100 as it comes).
    void SetRecordLevel(int nLevel) { m_nLevel = nLevel < 0 ? 0 : nLevel > 200 ? 200 : nLevel; }
    int GetRecordLevel() const { return m_nLevel; }
    // Set for the moment of a jump: frames are composed silent.
    void SetAudioOff(BOOL bOff) { m_bAudioOff = bOff; }

    WORD GetWaveChannels() const { return m_wWaveChannels; }
    DWORD GetWaveRate() const { return m_dwWaveRate; }
    DWORD GetWaveDataSize() const { return m_dwWaveDataSize; }
    DWORD GetWaveDataStart() const { return m_dwWaveDataStart; }

    // Video frames of the board's standard that the samples fill.
    static LONG CountWaveFrames(DWORD dwDataSize, WORD wChannels, DWORD dwRate);

    // The 44-byte header the captures write.
    static const BYTE* GetWaveHeader() { return s_WaveHeader; }
    // Frames a sound-activated or paused capture took and did not keep.
    LONG GetFramesSkipped() const { return m_nFramesSkipped; }

protected:
    BOOL ParseWave();
    // The WAVE readers' bytes from the open file; bytes read, -1 when it is not open.
    int ReadWaveFile(DWORD dwPosition, BYTE* pTo, DWORD nBytes) override;

    void CaptureJob() override;
    BOOL BeginDeckTarget() override;
    BOOL TakeDeckFrame(const BYTE* pFrame) override;
    void EndDeckTarget() override;
    // The audio of the frames before a rate change goes to the WAVE file, not to an AVI chunk.
    BOOL WriteAudioChunk() override;

    static void InitWaveHeader();
    BOOL BeginWaveCapture(DWORD dwHeaderEnd, BOOL bStart);
    // Stereo bytes of the frame's audio in the class-wide decode buffer; 0 without audio.
    int DecodeFrameAudio(const BYTE* pFrame);
    // 1: go on, 0: the capture ends here.
    BOOL CaptureFrame(const BYTE* pFrame);
    BOOL FlushCapturedAudio();
    void FinishWaveHeader();
    // The frames the board still holds after a stop, and the audio of the last second.
    BOOL DrainCapture(DWORD nBoard);
    // Closes the capture file, cuts it to its whole sample pairs, finishes the header, reports
    // the time captured and deletes a file that kept no frame.
    void EndWaveCapture(BOOL bFailed);
    // A DV input shows a deck that plays.
    static BOOL DeckIsPlaying();

    static BYTE s_WaveHeader[44];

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
    LONG m_nSilentFrames;
    BOOL m_bWaiting;
    BOOL m_bSoundActivated;
    LONG m_nSndReserved;
    int m_nLevel;
    int m_nChannelPair;
    SHORT m_nSilenceThreshold;
};
