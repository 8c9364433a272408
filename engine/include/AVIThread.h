// CAVIThread: the media thread. One object stands for one DV AVI file (or one still frame, or
// one capture target) and runs its long operations as jobs, one worker thread per job; the
// object outlives its jobs and is reused. It also reads the file: any frame at random through
// the offset tables that OpenAvi builds, reference AVIs through their sources.
#pragma once

#include "AudioStream.h"
#include "NoBufferingFile.h"

#include <afxwin.h>

#include <atomic>
#include <vector>

struct SharedStateBlock;

// The process-wide lock around every stop of a media job. Each program initialises it during
// start-up and deletes it at exit.
extern CRITICAL_SECTION MediaStopLock;

// Completion and report commands posted to a job's owner (WM_COMMAND, low word of wParam).
enum : UINT {
    ID_MEDIA_FRAME_SHOWN = 32766,
    ID_MEDIA_CAPTURE_DONE = 32768,
    ID_MEDIA_PLAYBACK_DONE = 32770,
    ID_MEDIA_SHUTTLE_DONE = 32771,
};

class CAVIThread : public CWinThread, public CAudioStream {
    DECLARE_DYNCREATE(CAVIThread)
public:
    enum { modeNone = 0, modeCapture = 1, modePlayback = 2, modeDeckCapture = 3, modeShuttle = 4 };
    enum { stateStopped = 0, stateCapturing = 1, statePlaying = 2, stateRecording = 3, stateShuttling = 4 };
    // A still frame file presents this many frames.
    enum : LONG { stillFrameCount = 0x3FFFFFFF };
    // Video entries of this size or smaller hold a reference record, not a frame.
    enum : DWORD { maxRefRecord = 276 };

    CAVIThread();
    ~CAVIThread() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // ---- jobs (avi/AVIThread.cpp) ----
    // Starts a job on a new worker thread; 0 while one runs. The owner gets the completion.
    virtual BOOL StartJob(int nMode, LPCTSTR lpszFileName, int nIgnored, HWND hOwner);
    virtual void UpdateStatusText(int nIgnored = 0);
    virtual void SetState(int nState) { m_nState = nState; }
    virtual int GetState() const { return m_nState; }
    // Stops the running job under MediaStopLock; the job loop sees the state change and ends.
    virtual void Stop();
    virtual void SetPosition(LONG nFrame) { m_nPosition = nFrame; }
    virtual LONG GetPosition() const { return m_nPosition; }
    virtual LONG GetDisplayFrame() const { return m_nDisplayFrame; }
    virtual BOOL IsJobRunning() const;
    virtual LONG GetFrameCount() const { return m_nFrameCount; }
    virtual BOOL IsOpen() const { return m_bAviOpen; }
    virtual BOOL TogglePause();
    virtual void SetStartPaused() { m_bStartPaused = TRUE; }
    virtual BOOL GetPause() const { return m_bPause; }
    virtual void SetPause(BOOL bPause) { m_bPause = bPause; }
    virtual void EndPlayback(BOOL bSwitchInput, DWORD dwChannel);
    virtual int GetPlaybackState() const { return m_nPlaybackState; }
    virtual void SetPlaybackState(int nState) { m_nPlaybackState = nState; }
    virtual void SetReservedValue(LONG nValue) { m_nReserved = nValue; }
    virtual void SetCaptureWave(BOOL bFlag) { m_bCaptureWave = bFlag; }
    virtual void SetRecordToTape(BOOL bFlag) { m_bRecordToTape = bFlag; }
    virtual BOOL GetRecordToTape() const { return m_bRecordToTape; }
    virtual void SetLoopPlay(BOOL bFlag) { m_bLoopPlay = bFlag; }
    // Single frames shown meanwhile have their sound scaled to nothing (a position shown again
    // without a click). The timeline engine keeps its own switch of the same name.
    void SetSilentShow(BOOL bFlag) { m_bSilentFrames = bFlag; }
    virtual BOOL IsShuttling() const { return m_bShuttling; }
    virtual int GetShuttleSpeed() const { return m_nShuttleSpeed; }
    virtual int GetMode() const { return m_nMode; }
    virtual void SetWheelMessage(UINT nMessage) { m_nWheelMessage = nMessage; }
    virtual UINT GetAudioRate() const { return static_cast<WORD>(m_nEffectiveRate); }
    virtual UINT GetSourceAudioRate() const { return static_cast<WORD>(m_nSourceRate); }
    virtual void SetSourceAudioRate(UINT nRate) { m_nSourceRate = static_cast<WORD>(nRate); }
    virtual void SetCaptureLimit(LONG nFrames) { m_nCaptureLimit = nFrames; }
    // Where the frames a stopped capture still takes from the board end: at nEnd, and never past
    // the capture's limit (a stop just before the limit must not write more than was asked).
    DWORD CaptureDrainEnd(DWORD nEnd) const
    {
        if (m_nCaptureLimit < 0)
            return nEnd;
        const DWORD nLimitEnd = static_cast<DWORD>(m_nFramesSkipped) + static_cast<DWORD>(m_nCaptureLimit);
        return nEnd < nLimitEnd ? nEnd : nLimitEnd;
    }
    virtual LONG GetQueuedFrames() const { return m_nQueuedFrames; }
    virtual void SetQueuedFrames(LONG n) { m_nQueuedFrames = n; }
    virtual BOOL IsWide() const { return m_nWide == 1; }

    // in = -1 clears the play range; out < in plays the whole file from in.
    void SetInOutRange(LONG nIn, LONG nOut);
    BOOL IsRangeSet() const { return m_bRangeSet; }
    LONG GetRangeStart() const { return m_nRangeStart; }
    LONG GetRangeEnd() const { return m_nRangeEnd; }
    // Makes every job loop stop at its next turn; cleared when a job starts.
    void RequestAbort() { InterlockedExchange(&m_nAbortRequest, 1); }
    // The next playback job holds the board on its first frame before it runs: 1 for one
    // second, 2 for three; read and cleared as the job starts.
    void SetStartHold(LONG nHold) { InterlockedExchange(&m_nStartHold, nHold); }
    CString GetStatusText() const { return m_strStatus; }
    const CString& GetFileName() const { return m_strFileName; }
    BOOL HasAudio() const { return m_bHasAudio; }
    BOOL IsOwnCapture() const { return m_bOwnCapture; }
    BOOL IsReferenceAvi() const { return m_bReferenceAvi; }
    BOOL IsStillFrame() const { return m_bStillFrame; }
    LONG GetAudioChunkCount() const { return m_nAudioChunks; }
    WORD GetChannels() const { return m_nChannels; }
    DWORD GetTotalAudioBytes() const { return m_dwTotalAudioBytes; }
    // Offset and size of audio chunk i (its header position), for the audio readers.
    DWORD GetAudioChunkOffset(LONG i) const { return m_AudioOffsets[i]; }
    DWORD GetAudioChunkSize(LONG i) const { return m_AudioSizes[i]; }
    CNoBufferingFile& GetAviFile() { return m_AviFile; }
    // The timeline engine's hold on shared media: the separate audio stream switched off for
    // every clip of the file, the chunk offset of a frame (0 outside the file), and the still
    // frame file reopened for reading under a new name after it was moved.
    void SetHasAudio(BOOL bHasAudio) { m_bHasAudio = bHasAudio; }
    DWORD GetVideoChunkOffset(LONG nIndex) const
    {
        return nIndex >= 0 && static_cast<size_t>(nIndex) < m_VideoOffsets.size() ? m_VideoOffsets[nIndex] : 0;
    }
    BOOL ReopenStill(LPCTSTR lpszPath)
    {
        m_AviFile.Close();
        m_strStillPath = lpszPath;
        m_bAviOpen = m_AviFile.Open(lpszPath, CNoBufferingFile::modeRead);
        return m_bAviOpen;
    }

    // The clip's audio level in percent (100: as recorded), applied to every frame read.
    void SetAudioLevel(int nLevel) { m_nAudioLevel = nLevel; }
    int GetAudioLevel() const { return m_nAudioLevel; }
    // The class-wide output rate code (see the DV audio entries of the same name).
    static void SetAudioRateCode(int nCode);
    static int GetAudioRateCode();

    // ---- playback, jog and shuttle (playback/Playback.cpp) ----
    // Range, positions and the audio reader for a playback; the audio reader's result.
    BOOL PreparePlayback();
    // Whether the playback job can run, the frames it queues before starting the board, and
    // one frame of the file into a ring slot.
    virtual BOOL CanPlay() const { return m_bAviOpen; }
    // The file the jog and the shuttle move through is open.
    virtual BOOL HasFrames() const { return m_bAviOpen; }
    virtual int PlaybackPreroll() const;
    virtual BOOL PlaybackFrame(LONG nIndex, BYTE* pSlot) { return ReadFrameEx(nIndex, pSlot); }
    // A paused playback marks the frame the board holds for still display.
    virtual BOOL MarksPausedFrame() const { return TRUE; }
    // The driver's callback messages off while a jog runs fast, and on again after it.
    virtual void JogCallbacksOff();
    virtual void JogCallbacksOn();
    // Whether the step of 10 that a long-held jog takes after 4 is a change of step that cuts
    // the board's queue back.
    virtual BOOL LongHoldCutsQueue() const { return TRUE; }
    // The frames the jog and the shuttle move through (0: nothing to move through).
    virtual LONG TransportFrames() const { return HasFrames() ? m_nFrameCount : 0; }
    // Puts one frame on the board's output; non-zero on success.
    virtual BOOL ShowFrame(LONG nFrame);
    // Jog on the caller's thread while Shift is held; the command is reposted to the main
    // window when a playback was stopped for a fast jog, so that it resumes.
    virtual void StepBackward(UINT nCommand);
    virtual void StepForward(UINT nCommand);
    virtual void GoToStart();
    virtual void GoToEnd();
    virtual void GoToFrame(LONG nFrame);
    virtual LONG GetNextPlaybackFrame() const { return static_cast<LONG>(m_nNextPlaybackFrame); }
    virtual void SetNextPlaybackFrame(LONG nFrame) { m_nNextPlaybackFrame = static_cast<DWORD>(nFrame); }
    // Next playback frame := the board's frame + 1; returns it.
    DWORD GetPlaybackFrame();
    // Shuttle speed + delta, clamped to -9..9; delta 0 stops. Returns the sum before the
    // clamp (0 for delta 0).
    virtual int ShuttleStep(int nDelta);
    // What a shuttle of another object tells this one as it reads: shuttling and at which speed.
    void SetShuttling(BOOL bShuttling, int nSpeed)
    {
        m_bShuttling = bShuttling;
        m_nShuttleSpeed = nSpeed;
    }

    // ---- tape positions and the deck (playback/DeckControl.cpp) ----
    // The tape frame of an absolute track number (by the tape format), or with timecode on of
    // the status mirror's packs; -1 when there is none.
    LONG GetTapeFrame(DWORD dwTrack);
    // The tape frame of a frame's timecode packs (null: the status mirror's), or with timecode
    // off of the mirror's track number; -1 when there is none.
    LONG GetFrameTimecode(const BYTE* pFrame);
    // The absolute track number a frame carries in the ID bytes of its first subcode block.
    static DWORD ReadTrackNumber(const BYTE* pFrame);
    // The deck command, tried again for up to 10 s while the deck path is busy.
    BOOL SendDeckCommand(DWORD dwCode);
    BOOL PumpFor(DWORD dwMilliseconds);
    BOOL WaitStatusValid();
    // Sends the command and waits up to 20 s for the expected transport status (and with the
    // motion check for a standing tape or a moving one). A stop command waits out its deadline
    // even when the job it belongs to has stopped.
    BOOL DeckCommandWait(DWORD dwCode, int nExpected, BOOL bCheckMotion, BOOL bStopCommand = FALSE);
    BOOL PlayToFrame(LONG nIn);
    BOOL CueToFrame(LONG nIn);
    BOOL CueDeck(LONG nIn);
    BOOL PrepareRecordToTape();
    // The entries of a deck-controlled capture: IN and OUT tape frames, pairwise.
    void SetBatchLists(const std::vector<LONG>& in, const std::vector<LONG>& out)
    {
        m_BatchIn = in;
        m_BatchOut = out;
    }
    // The same lists entry by entry. An OUT of kNoOutFrame sets no end: the entry captures
    // from its IN frame until the capture is stopped or reaches its limit.
    static constexpr LONG kNoOutFrame = -2;
    void ClearBatchEntries()
    {
        m_BatchIn.clear();
        m_BatchOut.clear();
    }
    void AddBatchEntry(LONG nIn, LONG nOut)
    {
        m_BatchIn.push_back(nIn);
        m_BatchOut.push_back(nOut);
    }

    // "%s\n\n%s" of a text and a file name in an information box.
    static void ShowFileMessage(LPCTSTR lpszText, LPCTSTR lpszName);

    // Frame numbers and timecode in the board's counting standard.
    static void FrameToTimecode(DWORD dwFrame, WORD* pHour, WORD* pMinute, WORD* pSecond, WORD* pFrame);
    static LONG TimecodeToFrame(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame);

    // ---- reading (avi/AviRead.cpp) ----
    // Opens and parses a DV AVI of the board's standard. An empty name closes everything and
    // returns 1. The measure flag asks for the NTSC audio rate measurement.
    virtual BOOL OpenAvi(LPCTSTR lpszName, BOOL bMeasure);
    BOOL ParseAvi();
    virtual BOOL ReadFrame(LONG nIndex, BYTE* pBuffer) { return ReadFrameEx(nIndex, pBuffer); }
    BOOL ReadFrameEx(LONG nIndex, BYTE* pBuffer);
    // The same read without audio processing or still marking.
    BOOL ReadFrameRaw(LONG nIndex, BYTE* pBuffer);
    // For video entry index of a reference AVI, read from the file itself: the source name and
    // the frame number in that source, or -1.
    LONG GetRefSource(LONG nIndex, CString& strName);
    CNoBufferingFile* GetRefSourceFile(LONG nIndex);
    // The source files of the open reference AVI (none for a plain AVI).
    const std::vector<CString>& GetRefSourceNames() const { return m_RefSourceNames; }
    // The file that really holds the DV frame of video entry index and the offset of its chunk
    // header there: for a frame of a reference AVI its source (bRef set), else this file.
    BOOL GetFrameHolder(LONG nIndex, CString& strName, DWORD& dwOffset, BOOL& bRef) const;
    // The frames of a spill file: its size divided by the size of one record.
    static DWORD FramesInFile(LPCTSTR lpszName);
    void CloseRefSources();

    // ---- capture writing (capture/CaptureWrite.cpp) ----
    // The 2048-byte header of a capture file, in the class-wide template.
    static void BuildAviHeader();
    BOOL WriteAviHeader();
    // Starts the file at the given offset (the header's end). Start mode -1 makes no board
    // calls, 0 begins the board's capture, any other value also starts it. 1 or 0.
    BOOL BeginCaptureFile(DWORD dwStartOffset, int nStartMode, BYTE* pAudioBuffer);
    // One video chunk, or for a reference capture one frame into the spill file and its record.
    BOOL WriteCaptureFrame(const BYTE* pFrame);
    // The frame's audio into the current second's chunk; 0 when it cannot be placed.
    BOOL WriteCaptureAudio(const BYTE* pFrame);
    // The decoded audio of one frame (0 bytes: silence of the frame's rate) into the chunk.
    BOOL AppendAudio(int nBytes);
    // Silence for every frame that came before the audio's rate was known.
    BOOL FlushPendingAudio();
    // The second stereo pair of 4-channel audio goes to the AVI's ".wav" twin.
    void OpenCompanionWave();
    void FinalizeCompanionWave();
    BOOL IsCompanionWaveOpen() const { return m_bCompanionOpen; }
    // The stop came from frames the capture cannot take ("Invalid DV data"), not from a write.
    BOOL HadInvalidData() const { return m_bInvalidData; }
    // Bytes a caller's audio buffer for BeginCaptureFile holds: one second's audio, converted.
    enum : DWORD { kCaptureAudioBytes = 2 * kDvReaderBlockBytes };
    // The index behind the frames; the file position after it.
    // Whether the index of what was written fits below the file's limit behind the last chunk.
    BOOL IndexFits() const;
    DWORD WriteIndex();
    // After a failed write: whole seconds kept, the index written where the dropped frames
    // began. The end offset, or 0 when nothing can be kept.
    DWORD CutBackAfterFailure();
    // Index, header, exact length and the report; no file stays when nothing was captured.
    void FinishCapture();
    void UpdateHeaderForFinish(DWORD dwEndOffset);
    // Marks that a write of the capture failed (the disk is full, or the file at its limit).
    void SetWriteFailed() { m_bWriteFailed = TRUE; }
    void SetDiskTooSlow() { m_bDiskTooSlow = TRUE; }
    static const BYTE* GetHeaderTemplate();
    // The template as the copy adjusts it before writing it.
    static BYTE* HeaderTemplate();

    // ---- one target of a batch capture (capture/DeckCapture.cpp) ----
    // A job that captures into several files drives one object per file through these. Open:
    // the file created, its header written and the writer begun (start mode as for
    // BeginCaptureFile), with the capture-wave flag its companion WAVE; 0 done, 1 the file could
    // not be made, 2 the writer could not begin (the file is left empty and closed).
    int OpenCaptureTarget(int nStartMode);
    // One frame's video and audio; a failure marks the write failed (not for frames the capture
    // cannot take).
    BOOL TakeCaptureFrame(const BYTE* pFrame);
    // The audio resampler empties itself with the next chunk.
    void SetFinalFlush() { m_bFinalFlush = TRUE; }
    // The partial last second, then index, header and exact length for that many frames.
    void CloseCaptureTarget(LONG nFrames);
    // The target's file, its numbered spill files (reference capture) and its companion WAVE
    // (capture-wave flag), where they exist.
    void DeleteCaptureFiles() const;

    // ---- temporary and still files (avi/TempFiles.cpp) ----
    // A folder with room for that many DV frames and a fresh temporary name in it; 0 when no
    // folder has room.
    static BOOL MakeTempFileName(CString& strName, DWORD nFrames);
    static void DeleteTempFiles(LPCTSTR lpszExtension);
    static void DeleteTempFilesIn(LPCTSTR lpszFolder, LPCTSTR lpszExtension);
    static void EnsureFolder(LPCTSTR lpszPath);
    static BOOL IsTempName(LPCTSTR lpszName);
    // Writes one frame to a new temporary file and presents it as an endless clip.
    bool CreateStillFile(LPCTSTR lpszClipName, const BYTE* pFrame, DWORD nLength);
    bool OpenStillFile(LPCTSTR lpszClipName, LPCTSTR lpszPath);
    const CString& GetStillPath() const { return m_strStillPath; }

    // ---- class-wide state (avi/AVIThread.cpp) ----
    // The video standard values, taken from the board (adjustment 1) by every constructor.
    static BOOL s_bPal;
    static int s_nFramesPerSecond;
    static int s_nLines;
    static DWORD s_nFrameBytes;
    static int s_nDifSequences;
    static BOOL s_bVideoOnly;
    static BOOL s_bReferenceCapture;
    // Owners that need only the head of each frame read that many bytes after skipping some.
    static BOOL s_bPartialRead;
    static DWORD s_nPartialSkip;
    static DWORD s_nPartialBytes;
    // The program's "Temporary Drives" list (folders ending in a backslash), or none.
    static CStringArray* s_pTempDrives;
    // The shared state block of the board's common memory (null without a board).
    static SharedStateBlock* GetSharedState();

protected:
    // The board's playback ring runs at most this many frames ahead of the frame on output.
    static constexpr int kRingAhead = 31;
    // A capture stops as too slow for the disk once more frames than this wait in the board's
    // ring; after a stop at most kCaptureDrain frames still held are taken.
    static constexpr DWORD kCaptureMaxLag = 28;
    static constexpr DWORD kCaptureDrain = 32;
    // The ring frames where loop play queued the range's start again, in the order the board
    // reaches them: with a range shorter than the ring several wait at once.
    class LoopStarts {
    public:
        void Clear() { m_nHead = m_nCount = 0; }
        void Push(DWORD dwRing)
        {
            if (m_nCount < kSize) {
                m_dwStarts[(m_nHead + m_nCount) % kSize] = dwRing;
                ++m_nCount;
            }
        }
        // Takes the starts the board has reached; TRUE with the latest of them in *pStart.
        BOOL Reach(DWORD dwBoard, DWORD* pStart)
        {
            BOOL bReached = FALSE;
            while (m_nCount > 0 && dwBoard >= m_dwStarts[m_nHead]) {
                *pStart = m_dwStarts[m_nHead];
                m_nHead = (m_nHead + 1) % kSize;
                --m_nCount;
                bReached = TRUE;
            }
            return bReached;
        }

    private:
        static constexpr int kSize = kRingAhead + 1;
        DWORD m_dwStarts[kSize] = {};
        int m_nHead = 0, m_nCount = 0;
    };
    // The driver states of a board that plays (begun, running, paused).
    static bool IsPlaybackDriverState(DWORD st) { return st >= 17 && st <= 19; }

    // The audio side of PreparePlayback: the reader set to the position and the effective
    // rate; the reader's result.
    virtual BOOL PreparePlaybackAudio();
    // A job that runs ends before a jog or a seek: FALSE when it is one that is left alone (a
    // capture), and the jog or the seek does nothing.
    virtual BOOL StopForSeek();
    // The frame reports of a jog, by the step: before the first, before each frame shown (with
    // Shift: stepping fast) and after the last.
    virtual void BeginJogReport() {}
    virtual void JogStepReport(int nDirection, BOOL bFast, int nCount) {}
    virtual void EndJogReport() {}
    // The capture loop's look at the board: the abort request, then on a new count of captured
    // frames the queued frames, the lag limit (0: none) and Esc on the owner. FALSE when the
    // loop is to end (the job was stopped).
    BOOL PollCapture(DWORD& nBoard, DWORD& nLast, DWORD dwMaxLag);

    // The bodies of the jobs; InitInstance runs the one of the mode.
    virtual void CaptureJob();
    // TRUE, with the busy message shown, when the board already captures for another program: it
    // is refused before any file is touched, and nothing of that capture is stopped.
    BOOL BoardCapturesElsewhere() const;
    virtual void DeckCaptureJob();
    // The target of a deck-controlled capture: opened and begun (the board's capture begun, not
    // started), one frame taken (FALSE stops the batch), finished after the batch.
    virtual BOOL BeginDeckTarget();
    virtual BOOL TakeDeckFrame(const BYTE* pFrame);
    virtual void EndDeckTarget();
    virtual void PlaybackJob();
    virtual void ShuttleJob();
    virtual void ShuttleLoop();
    // The window that gets the frame reports: the application's main window.
    virtual HWND MainWindow() const;

    // Single frames on the board's ring, in two halves around the filling of the slot. The
    // first begins the board's playback when this object has none (with thumbnails, else full
    // size), waits for room in the ring (at most a second) and returns the slot the frame goes
    // to; null when nothing can be shown (another program plays, the board refuses). The second
    // queues the filled slot and runs the board.
    BYTE* BeginShowFrame(BOOL bThumbnails);
    BOOL EndShowFrame();
    // The frame report to the main window.
    void ReportFrame(LONG nFrame);
    void StopAndWaitForJob();
    // Jog and shuttle over the history of positions shown (m_nHistory, by step count): the
    // board's queue cut back to three frames beyond the one on output, and after a fast run
    // everything queued beyond it dropped; both move the position back to the frame kept.
    void CutQueue(int& nCount, LONG& nPosition);
    BOOL DropQueued(int nCount, LONG& nPosition);
    // One message of a shuttle's queue: the wheel message steps the speed, the mouse wheel is
    // dropped (and with the flag the system commands and the close as well).
    void PumpShuttleMessage(BOOL bDropWindowCommands = FALSE);
    // A shuttle speed's frames per step and display turns held between steps.
    static void GetShuttleGear(int nSpeed, int* pStep, int* pTurns);

    // Every wait of a job pumps the thread's queue: one message, the wheel dropped.
    void PumpOneMessage();
    // The start hold of a playback the board runs: once the board's counter reaches the first
    // frame, the board is paused there for the hold's time, as long as the job runs.
    void HoldFirstFrame(LONG nHold, DWORD dwFirst);
    // A job's wait for the board or for room in the ring: up to a millisecond blocked until any
    // input comes, then one message pumped. The thread gives its core up while nothing changes.
    void WaitOneMessage();
    // Every message left in the queue, the wheel dropped.
    void PumpAllMessages();
    // The tape frame of a captured frame: its timecode packs, or its track number.
    LONG CapturedTapeFrame(const BYTE* pFrame);
    // The deck's transport status in the DV status mirror (0 without one).
    static int DeckTransportStatus();
    // Esc while the owner is the active window, or the abort request: Stop. TRUE when stopped.
    BOOL CheckStopRequest();

    void CloseFiles();
    void ResetTables();
    void ClearCache() const;

    // What ReadFrameEx does to a frame after reading it: the file's PCM into the frame's audio
    // blocks, the clip's audio level, the still marking.
    virtual void ProcessFrameAudio(LONG nIndex, BYTE* pBuffer);
    // The NTSC audio rate measurement of OpenAvi.
    virtual void MeasureAudioRate();

    // The audio entries' view of this object: the chunk writer, whether frames get their share
    // of the stream, and the reads of chunk and WAVE data.
    BOOL WriteAudioChunk() override;
    BOOL IsDeliveringAudio() const override;
    int ReadAudioChunk(int nChunk, DWORD dwOffset, BYTE* pTo, DWORD nBytes) override;
    int ReadWaveFile(DWORD dwPosition, BYTE* pTo, DWORD nBytes) override;
    // The deck stop (with its wait for the stopped status) after a record to tape is aborted.
    virtual void StopDeckAfterRecording();
    // What a stopped play leaves on the board: here playback stays begun, paused on the frame
    // shown (queued frames dropped when it was paused already).
    virtual void LeaveStoppedPlayback();

    void ResetResamplers();
    // The NTSC capture's first chunk with sound: whether and from which rate to convert.
    void DetectAudioRate();
    // One chunk's pairs converted in place through the states (output stage, 48048 stage).
    DWORD ConvertChunk(BYTE* pData, DWORD nBytes, ResampleState* pStates);

    // The index of the first frames and audio chunks, interleaved by seconds.
    std::vector<BYTE> BuildIndex(size_t nFrames, size_t nAudio) const;

    CString m_strFileName;
    CNoBufferingFile m_AviFile;
    CNoBufferingFile m_SpillFile;
    HWND m_hOwner;
    LONG m_nReserved;
    int m_nMode;
    std::atomic<int> m_nState;       // read by the owner's thread while the job runs
    volatile LONG m_bRunning;
    LONG m_nQueuedFrames;
    LONG m_nFrameCount;
    LONG m_nAudioChunks;
    std::atomic<LONG> m_nPosition;
    LONG m_nDisplayFrame;
    LONG m_nFramesTaken;
    LONG m_nFramesSkipped;
    DWORD m_dwTotalAudioBytes;
    DWORD m_dwLastAudioOffset;
    WORD m_nChannels;
    DWORD m_nSamplesPerFrame;
    DWORD m_nAudioReadBlock;
    BOOL m_bHasAudio;
    BOOL m_bOwnCapture;
    std::vector<DWORD> m_VideoOffsets;
    std::vector<DWORD> m_AudioOffsets;
    std::vector<DWORD> m_AudioSizes;
    std::atomic<BOOL> m_bPause;
    BOOL m_bStartPaused;
    int m_nPlaybackState;
    BOOL m_bRecordToTape;
    BOOL m_bLoopPlay;
    BOOL m_bCaptureWave;
    UINT m_nWheelMessage;
    LONG m_nCaptureLimit;
    volatile LONG m_nAbortRequest;
    volatile LONG m_nStartHold;
    // Reference sources: one open file per distinct source, and each entry's source (0xFFFF:
    // the frame lies in the AVI itself).
    std::vector<CNoBufferingFile*> m_RefSources;
    std::vector<CString> m_RefSourceNames;
    std::vector<WORD> m_RefIndex;
    std::vector<BYTE> m_RefFlags;
    BOOL m_bReferenceAvi;
    BOOL m_bRangeSet;
    LONG m_nRangeStart;
    LONG m_nRangeEnd;
    BOOL m_bStillFrame;
    CString m_strStillPath;
    BOOL m_bRepeat;
    BOOL m_bShuttling;
    int m_nShuttleSpeed;
    CString m_strStatus;
    BOOL m_bSampleConversion;
    int m_nAudioLevel;
    DWORD m_nSavedOutputRate;
    BOOL m_bAviOpen;
    // Capture writer state.
    DWORD m_dwHeaderEnd;
    DWORD m_dwWritePos;
    DWORD m_dwMoviSize;
    DWORD m_dwLargestChunk;
    DWORD m_nVideoChunkSize;
    BOOL m_bWriteFailed;
    BOOL m_bDiskTooSlow;
    BOOL m_bRefCapture;
    DWORD m_nSpillFrames;
    DWORD m_nFramesPerSpill;
    int m_nSpillNumber;
    CString m_strSpillPath;
    std::vector<BYTE> m_RefRecord;
    // The current second's audio: the chunk buffer (the caller's or our own), its byte count
    // and frames; the frames seen before the rate was known; the companion WAVE.
    BYTE* m_pAudioChunk;
    std::vector<BYTE> m_OwnAudioChunk;
    DWORD m_nChunkBytes;
    int m_nChunkFrames;
    int m_nFramesWithoutAudio;
    int m_nChunkInputRate;
    BOOL m_bInvalidData;
    DWORD m_nCompanionChunkBytes;
    CNoBufferingFile m_CompanionFile;
    BOOL m_bCompanionOpen;
    DWORD m_nCompanionBytes;
    std::vector<BYTE> m_CompanionChunk;
    CString m_strCompanionName;

    // Playback and jog: the next ring frame of a single frame, the board's frame at the start,
    // the ring frames where the range was queued first and again, the start position, and the
    // positions of the last frames shown.
    enum { kHistory = 32 };
    DWORD m_nNextPlaybackFrame = 0;
    DWORD m_nBoardFrame = 0;
    DWORD m_nBoardAtStart = 0;
    DWORD m_nFirstRing = 0;
    DWORD m_nLoopRing = 0;
    LoopStarts m_LoopStarts;
    DWORD m_nRingLead = 1;
    LONG m_nPlayStart = 0;
    LONG m_nNextSource = 0;
    LONG m_nHistory[kHistory] = {};
    // A deck wait gave up because the job stopped or was aborted.
    BOOL m_bDeckWaitCut = FALSE;
    // The board holds the frame it shows (single frames on a board started with one queued).
    BOOL m_bOutputHeld = FALSE;
    // The board's interrupt count when the held slot was last filled.
    DWORD m_nLastHeldTurn = 0;
    // The slot BeginShowFrame found is the one on output.
    BOOL m_bShowHeld = FALSE;
    BOOL m_bSilentFrames = FALSE;
    std::vector<LONG> m_BatchIn;
    std::vector<LONG> m_BatchOut;

private:
    // Video and audio of one frame of the ring.
    BOOL WriteCapturedFrame(const BYTE* pFrame);
    LONG PositionOnBoard(DWORD dwBoard) const;
    // The position of the frame on output once the loop starts the board reached are taken.
    LONG FollowBoard(DWORD dwBoard);
    void Jog(UINT nCommand, int nDirection);
    BOOL DeckWaitGoesOn(int nStartState, BOOL bWithAbort);
    void DeckPumpTurn();
    LONG ReadDeckTimecode();
    BOOL ReadTowardGoal(LONG nGoal, BOOL bForward);
    LONG WaitForPosition(DWORD dwMilliseconds);
    BOOL WaitDeckMoving();
    BOOL StepUntilTimecode(DWORD dwCode, DWORD dwTimecode);
    CString SpillName(int nNumber) const;
    // Deletes the numbered spill files of the capture target from "000" upward.
    void DeleteSpillFiles() const;
    BOOL ReadFrameData(LONG nIndex, BYTE* pBuffer, BOOL* pWhole);
    BOOL ReadRefInfo(DWORD nHeaderEnd);
    BOOL ResolveRefFrames();
    CString ResolveSourcePath(const CString& strName) const;
    int FindOrOpenSource(const CString& strName);
    BOOL PresentStill(LPCTSTR lpszClipName, LPCTSTR lpszPath);
};
