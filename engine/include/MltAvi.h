// CMltAvi: the timeline engine. One object holds the whole edit model of the editor's timeline
// (the main track, the insert track, the title track and two extra audio tracks, with their
// transitions, titles and audio level envelopes) and is at the same time the media job that
// plays it. Media objects are shared by every clip that names the same file.
//
// The model is changed only on the window thread, after the running job has stopped
// (StopJobAndWait); the worker reads it while it plays, through the span caches and the
// search hints.
#pragma once

#include "AVIThread.h"
#include "AviAudioLevel.h"
#include "EffectEngine.h"
#include "EffectParam.h"
#include "NoBufferingFile.h"
#include "SNDThread.h"
#include "TitleObj.h"

#include <afxwin.h>

#include <memory>
#include <set>
#include <vector>

// Picture reduction by area averaging of 32-bit pixels (blue, green, red and a fourth byte that
// is not written). Steps are in bytes.
void ReduceFrame(const BYTE* pSource, LONG nSourceStep, LONG nSourceWidth, LONG nSourceHeight, BYTE* pDest,
                 LONG nDestStep, LONG nWidth, LONG nHeight);

class CMltAvi : public CAVIThread {
    DECLARE_DYNCREATE(CMltAvi)
public:
    enum : LONG { stillIn = 0x1FFFFFFF };
    enum { trackMain = 0, trackIns = 1, trackEx1 = 2, trackEx2 = 3 };

    struct MainClip {
        CAVIThread* pMedia;
        LONG nIn;
        LONG nLength;
        CAviAudioLevel* pLevel;  // owned
    };
    struct PlacedClip {
        CAVIThread* pMedia;  // a CSNDThread on the extra audio tracks
        LONG nIn;
        LONG nLength;
        LONG nPosition;
        CAviAudioLevel* pLevel;  // owned
    };
    struct Transition {
        DWORD nFirst;
        DWORD nOffset;
        DWORD nEnd;
        WORD wShowA;
        CEffectParam* pEffect;     // owned
        CString* pRenderedName;    // owned, may be null
        CNoBufferingFile* pSegment;  // owned, may be null
        WORD wRendered;
    };
    struct Title {
        DWORD nStart;
        DWORD nLength;
        DWORD nInLength;
        CString strInName;
        BYTE* pInData;  // owned (new BYTE[])
        DWORD nInSize;
        DWORD nOutLength;
        CString strOutName;
        BYTE* pOutData;  // owned
        DWORD nOutSize;
        CTitleObj* pTitle;  // owned
        CString* pRenderedName;
        CNoBufferingFile* pSegment;
        WORD wRendered;
    };

    CMltAvi();
    ~CMltAvi() override;

    // ---- job slots (timeline/MltJobs.cpp) ----
    void SetState(int nState) override { m_nState = nState; }
    int GetState() const override { return m_nState; }
    void SetPosition(LONG nFrame) override { m_nPosition = nFrame; }
    LONG GetPosition() const override { return m_nPosition; }
    LONG GetDisplayFrame() const override { return m_nDisplayFrame; }
    BOOL IsJobRunning() const override { return CAVIThread::IsJobRunning(); }
    LONG GetFrameCount() const override { return m_nTimelineFrames; }
    BOOL IsOpen() const override { return !m_Main.empty(); }
    BOOL TogglePause() override { m_bPause = !m_bPause; return m_bPause; }
    BOOL GetPause() const override { return m_bPause; }
    void SetPause(BOOL b) override { m_bPause = b; }
    int GetPlaybackState() const override { return m_nPlaybackState; }
    void SetPlaybackState(int n) override { m_nPlaybackState = n; }
    virtual LONG GetNextPlaybackFrame() const { return m_nPlaybackState ? m_nNextPlaybackFrame : 0; }
    virtual void SetNextPlaybackFrame(LONG n) { m_nNextPlaybackFrame = n; }
    void SetReservedValue(LONG n) override { m_nReserved = n; }
    void SetLoopPlay(BOOL b) override { m_bLoop = b; }
    BOOL IsShuttling() const override { return m_bShuttling; }
    int GetShuttleSpeed() const override { return m_nShuttleSpeed; }
    int GetMode() const override { return m_nMode; }
    void SetWheelMessage(UINT n) override { m_nWheelMessage = n; }
    LONG GetQueuedFrames() const override { return m_nQueuedFrames; }
    BOOL IsWide() const override { return IsWideAtCursor(); }

    // ---- model as a whole (timeline/MltAvi.cpp) ----
    // 1 when nothing runs (any more); 0 while a capture runs, which is not stopped.
    BOOL StopJobAndWait();
    void ResetTimeline();
    void ReleaseMediaToPool();
    void FreeMediaPool();
    CAVIThread* FindMedia(LPCTSTR lpszPath) const;
    void NoteMediaFileSizes();
    BOOL RefreshChangedMedia();
    void ReplaceMediaClips(CAVIThread* pMedia, BOOL bDelete);
    void SetMediaMode(int nMode);
    LONG GetTimelineLength() const;
    CString GetFileNameAtFrame(LONG nFrame);
    DWORD GetFrameChunkOffset(LONG nFrame);
    CNoBufferingFile* GetFrameRefSource(LONG nFrame);
    void GetEffectNames(CStringArray& names) const;
    BOOL HasEffectSetup(LPCTSTR lpszName) const;
    int GetMediaCount() const { return static_cast<int>(m_Media.size()); }
    int GetWaveMediaCount() const { return static_cast<int>(m_WaveMedia.size()); }
    int GetPoolCount() const { return static_cast<int>(m_Pool.size()); }
    // The play and shuttle jobs build the span caches as they start and clear them at the end.
    void BuildSpanCaches();
    void ClearSpanCaches();

    // ---- main track (timeline/MltAviMain.cpp) ----
    BOOL AddClip(LPCTSTR lpszPath, LONG nIn, LONG nOut, BOOL bStreamOff);
    BOOL AddStillClip(LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LONG nLength, LPCTSTR lpszSource);
    BOOL InsertClip(int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut);
    BOOL InsertStillClip(int nIndex, LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LONG nLength);
    BOOL DeleteClip(int nIndex);
    int MoveClip(int nIndex, int nNewIndex);
    BOOL SetClipInOut(int nIndex, LONG nIn, LONG nOut, int nMode);
    int GetClipCount() const { return static_cast<int>(m_Main.size()); }
    LONG GetClipStart(int nIndex, LONG* pLength = NULL, CString* pPath = NULL) const;
    LONG GetClipEnd(int nIndex) const;
    CAVIThread* GetClipMedia(int nIndex, LONG* pIn = NULL, LONG* pOut = NULL) const;
    BOOL GetClipInfo(int nIndex, CString* pPath, LONG* pIn, LONG* pOut, LONG* pMediaFrames) const;
    UINT GetClipAudioRate(int nIndex);
    int GetClipBank(int nIndex) const;
    BOOL SeekToClip(int nIndex);
    BOOL GetClipAtFrame(LONG nFrame, CString* pPath, int* pIndex, LONG* pIn, LONG* pOut, BOOL bIgnoreTransition);
    int MapFrameToClip(LONG nFrame, LONG* pSource, BOOL bVisible);

    // ---- effect set-up (timeline/MltAviMain.cpp) ----
    BOOL RunTransitionSetup(int nTransition, LPCTSTR lpszEffect, CWnd* pParent);
    BOOL RunEffectSetup(CEffectParam* pParam, LONG nLength, LPCTSTR lpszEffect, CWnd* pParent);
    // The preview callback the plug-in calls during its set-up: (side, frame, EFFECT_IMAGE*).
    static DWORD WINAPI SetupPreviewCallback(DWORD dwSide, DWORD dwFrame, void* pRequest);
    // One DV frame of a transition's A (0) or B (1) side at position k of its span.
    BOOL ReadTransitionSourceFrame(int nTransition, int nSide, LONG k, BYTE* pBuffer);

    // ---- level points (main, insert and extra audio twins) (timeline/MltAviMain.cpp) ----
    int SetAudioLevelAtFrame(LONG nFrame, int nLevel);
    int SetClipLevelPoint(int nClip, int nPoint, LONG nFrame, int nLevel);
    void SetClipLevelList(int nClip, int nOffset, const CWordArray& list);
    int GetClipLevelPointCount(int nClip) const;
    void SetClipEdgeLevels(int nClip, int nStart, int nEnd);
    void GetClipEdgeLevels(int nClip, int* pStart, int* pEnd) const;
    int GetClipLevelPoint(int nClip, int nPoint, LONG* pFrame) const;
    void GetClipLevelPointRange(int nClip, int nPoint, LONG* pFrom, LONG* pTo) const;
    void RemoveClipLevelPoint(int nClip, int nPoint);
    void ResetClipLevels(int nClip);
    void SetClipLevelAll(int nClip, int nLevel);
    int GetClipLevel(int nClip, int nPoint) const;

    int SetInsAudioLevelAtFrame(LONG nFrame, int nLevel);
    int SetInsClipLevelPoint(int nClip, int nPoint, LONG nFrame, int nLevel);
    void SetInsClipLevelList(int nClip, int nOffset, const CWordArray& list);
    int GetInsClipLevelPointCount(int nClip) const;
    void SetInsClipEdgeLevels(int nClip, int nStart, int nEnd);
    void GetInsClipEdgeLevels(int nClip, int* pStart, int* pEnd) const;
    int GetInsClipLevelPoint(int nClip, int nPoint, LONG* pFrame) const;
    void GetInsClipLevelPointRange(int nClip, int nPoint, LONG* pFrom, LONG* pTo) const;
    void RemoveInsClipLevelPoint(int nClip, int nPoint);
    void ResetInsClipLevels(int nClip);
    void SetInsClipLevelAll(int nClip, int nLevel);
    int GetInsClipLevel(int nClip, int nPoint) const;

    int SetExAudioLevelAtFrame(int k, LONG nFrame, int nLevel);
    int SetExClipLevelPoint(int k, int nClip, int nPoint, LONG nFrame, int nLevel);
    void SetExClipLevelList(int k, int nClip, int nOffset, const CWordArray& list);
    int GetExClipLevelPointCount(int k, int nClip) const;
    void SetExClipEdgeLevels(int k, int nClip, int nStart, int nEnd);
    void GetExClipEdgeLevels(int k, int nClip, int* pStart, int* pEnd) const;
    int GetExClipLevelPoint(int k, int nClip, int nPoint, LONG* pFrame) const;
    void GetExClipLevelPointRange(int k, int nClip, int nPoint, LONG* pFrom, LONG* pTo) const;
    void RemoveExClipLevelPoint(int k, int nClip, int nPoint);
    void ResetExClipLevels(int k, int nClip);
    void SetExClipLevelAll(int k, int nClip, int nLevel);
    int GetExClipLevel(int k, int nClip, int nPoint) const;

    // ---- insert track (timeline/MltAviTracks.cpp) ----
    BOOL AddInsClip(LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition);
    BOOL AddInsStillClip(LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LONG nLength, LONG nPosition,
                         LPCTSTR lpszSource);
    BOOL InsertInsClip(int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition);
    BOOL InsertInsStillClip(int nIndex, LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LONG nLength,
                            LONG nPosition);
    BOOL SetInsClip(int nIndex, LONG nIn, LONG nOut, LONG nPosition, BOOL bInvalidate);
    BOOL DeleteInsClip(int nIndex);
    int MoveInsClip(int nIndex, int nNewIndex, BOOL bInvalidate);
    int GetInsClipCount() const { return static_cast<int>(m_Ins.size()); }
    LONG GetInsClipPosition(int nIndex) const;
    LONG GetInsClipEnd(int nIndex) const;
    LONG GetInsClipStart(int nIndex, LONG* pLength, CString* pPath) const;
    CAVIThread* GetInsClipMedia(int nIndex, LONG* pIn, LONG* pOut) const;
    BOOL GetInsClipInfo(int nIndex, CString* pPath, LONG* pIn, LONG* pOut, LONG* pPosition, LONG* pMediaFrames) const;
    UINT GetInsClipAudioRate(int nIndex);
    BOOL GetInsClipAtFrame(LONG nFrame, CString* pPath, int* pIndex, LONG* pIn, LONG* pOut);
    BOOL MapFrameToInsClip(LONG nFrame, LONG* pSource, int* pIndex);
    void SetExcludedInsClip(int n) { m_nExcludedIns = n; }

    // ---- extra audio tracks (k = 0 "Ex Audio1", 1 "Ex Audio2") (timeline/MltAviTracks.cpp) ----
    BOOL AddExClip(int k, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition);
    BOOL InsertExClip(int k, int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition);
    BOOL SetExClip(int k, int nIndex, LONG nIn, LONG nOut, LONG nPosition);
    BOOL DeleteExClip(int k, int nIndex);
    int MoveExClip(int k, int nIndex, int nNewIndex);
    int GetExClipCount(int k) const { return ValidTrack(k) ? static_cast<int>(m_Ex[k].size()) : 0; }
    LONG GetExClipPosition(int k, int nIndex) const;
    LONG GetExClipEnd(int k, int nIndex) const;
    LONG GetExClipStart(int k, int nIndex, LONG* pLength, CString* pPath) const;
    BOOL GetExClipInfo(int k, int nIndex, CString* pPath, LONG* pIn, LONG* pOut, LONG* pPosition,
                       LONG* pMediaFrames) const;
    UINT GetExClipAudioRate(int k, int nIndex) const;
    BOOL GetExClipAtFrame(int k, LONG nFrame, CString* pPath, int* pIndex, LONG* pIn, LONG* pOut);
    BOOL MapFrameToExClip(int k, LONG nFrame, LONG* pSource, int* pIndex);
    int GetExAudioLevelAt(int k, LONG nFrame);
    void SetExcludedExClip(int k, int n) { if (ValidTrack(k)) m_nExcludedEx[k] = n; }
    void SetExTrackEnabled(int k, BOOL b) { if (ValidTrack(k)) m_bExEnabled[k] = b; }
    // The clip's sound at the position, for auditioning it while the board shows single frames:
    // the frame on output again, with the clip's samples at its level there (silent outside the
    // clip). Nothing while the board's playback is not open.
    void PreviewExClipAudio(int k, int nClip);

    void ShiftTimelineAfter(LONG nFrame, LONG nDelta);

    // ---- transitions (timeline/MltAviTransitions.cpp) ----
    // The effect is taken over when the transition is made; a refused add leaves it the caller's.
    int AddTransition(int nClip, LONG nOffset, LONG nLength, CEffectParam* pEffect);
    int GetTransitionCount() const { return static_cast<int>(m_Trans.size()); }
    const Transition* GetTransition(int t) const { return ValidTransition(t) ? &m_Trans[t] : NULL; }
    LONG GetTransitionLength(int t) const;
    void SetTransitionLength(int t, LONG n);
    void SetTransitionPosition(int t, LONG nOffset);
    BOOL GetTransitionSpan(int t, LONG* pFirst, LONG* pLast) const;
    BOOL IsFrameInTransition(LONG nFrame, int* pIndex);
    BOOL GetTransitionClips(int t, LONG nFrame, int* pFirst, int* pEnd) const;
    int GetVisibleClipAtFrame(LONG nFrame);
    BOOL IsClipUnderFlaggedTransition(int nClip) const;
    BOOL IsClipInTransition(int nClip, int t) const;
    BOOL GetTransitionAtClip(int nClip, LONG* pOffset, int* pT) const;
    BOOL GetTransitionEndingAtClip(int nClip, LONG* pLength, int* pT) const;
    LONG GetOverlapBefore(int nClip) const;
    BOOL GetTransitionEdgeForClip(int t, int nClip, LONG* pLeft, LONG* pRight) const;
    BOOL UpdateTransitionFlags(int nClip);
    void SetTransitionShowA(int t, BOOL b);
    void AdjustTransitionsForTrim(int nClip, LONG nDelta, BOOL bInChanged, BOOL bOutChanged);
    void DeleteTransitionsOnClip(int nClip);
    void DeleteTransition(int t);
    void ShiftTransitionClips(int nFrom, int nDelta);
    int FindTransition(int nFirst, int nEnd) const;
    void SetTransitionCrossfade(int t, BOOL bFadeA, BOOL bFadeB, int nLevelA, int nLevelB);
    BOOL CanAddTransitionAtCursor();
    BOOL CanAddFadeAtCursor(BOOL bFadeIn);
    LONG GetMaxTransitionLength(int nClipA, int nClipB, int nIgnore) const;
    void SetTransitionEffect(int t, LPCTSTR lpszName);
    CString GetTransitionNameRef(int t) const;
    void SetTransitionName(int t, LPCTSTR lpszName);
    void SetTransitionParams(int t, const BYTE* pBlock, DWORD nSize);
    void DiscardTransitionRender(int t);
    // Marks a transition rendered into the segment file of that name (the renderer's end).
    BOOL SetTransitionRendered(int t, LPCTSTR lpszName);

    // ---- titles (timeline/MltAviTitles.cpp) ----
    // The blocks and the title object are taken over, also by a refused add (then freed).
    int AddTitle(DWORD nStart, DWORD nInLength, LPCTSTR lpszInName, BYTE* pInData, DWORD nInSize, DWORD nLength,
                 DWORD nOutLength, LPCTSTR lpszOutName, BYTE* pOutData, DWORD nOutSize, CTitleObj* pTitle);
    int GetTitleCount() const { return static_cast<int>(m_Titles.size()); }
    const Title* GetTitle(int n) const { return ValidTitle(n) ? &m_Titles[n] : NULL; }
    BOOL GetTitleSpan(int n, LONG* pFirst, LONG* pLast) const;
    BOOL GetTitleAtFrame(LONG nFrame, int* pIndex);
    CTitleObj* GetTitleObj(int n) const { return ValidTitle(n) ? m_Titles[n].pTitle : NULL; }
    void SetTitleObj(int n, CTitleObj* pTitle);
    void SetTitleInData(int n, BYTE* pBlock, DWORD nSize);
    void SetTitleOutData(int n, BYTE* pBlock, DWORD nSize);
    void SetTitleStart(int n, DWORD nStart);
    void SetTitleLength(int n, DWORD nLength);
    // The in and out effects' lengths and names (a null name keeps the one there).
    void SetTitleMotion(int n, DWORD nInLength, LPCTSTR lpszInName, DWORD nOutLength, LPCTSTR lpszOutName);
    BOOL TakeTitleRendered(int n);
    // Gives back a flag TakeTitleRendered took; a title without a render file stays unrendered.
    void RestoreTitleRendered(int n, BOOL bRendered);
    void DeleteTitle(int n);
    int SortTitle(int n);
    BOOL CanPlaceTitle(int n, LONG nStart) const;
    BOOL IsTitleRangeFree(int nExcluded, LONG nStart, LONG nLength) const;
    void DiscardTitleRender(int n);
    void DiscardTitleRendersInRange(LONG nFrom, LONG nTo, LONG nNewIn, LONG nNewOut, LONG nOldIn, LONG nOldOut);
    void DiscardTitleRendersFrom(LONG nFrame);
    void DiscardTitleRendersAcross(LONG nFrame);
    BOOL SetTitleRendered(int n, LPCTSTR lpszName);

    // ---- still and segment files, queries (timeline/MltAviFiles.cpp) ----
    void CommitStillFiles();
    void CommitRenderFiles();
    void GetDvfFiles(CStringArray& names) const;
    void RevertToTempFiles();
    BOOL SetClipStill(int nIndex, LPCTSTR lpszName, const void* pFrameOrMedia, DWORD nFrameBytes, LONG nLength);
    BOOL SetInsClipStill(int nIndex, LPCTSTR lpszName, const void* pFrameOrMedia, DWORD nFrameBytes, LONG nLength);
    BOOL IsClipStill(int nIndex) const;
    BOOL IsInsClipStill(int nIndex) const;
    CString GetClipStillFile(int nIndex) const;
    CString GetInsClipStillFile(int nIndex) const;
    BOOL IsFrameComposed(LONG nFrame);
    BOOL HasUnrenderedEffects() const;
    BOOL HasEffects() const;
    BOOL IsWideAtCursor() const;
    BOOL IsWideAtFrame(LONG nFrame) const;
    static int SetStillFieldMode(int nMode);

    // ---- settings the panel and the project reader keep here (inline) ----
    void SetLoading(BOOL b) { m_bLoading = b; }
    void SetRipple(BOOL b) { m_bRipple = b; }
    BOOL GetRipple() const { return m_bRipple; }
    void SetEffectsOff(BOOL b) { m_bEffectsOff = b; }
    void SetKeepRenders(BOOL b) { m_bKeepRenders = b; }
    void SetShowA(BOOL b) { m_bShowA = b; }
    void SetReportMode(LONG n) { m_nReportMode = n; }
    void SetSilentShow(BOOL b) { m_bSilentShow = b; }
    // The title overlay of composed frames (off: rendered titles only); the setting before.
    BOOL SetTitlePreview(BOOL b)
    {
        const BOOL bOld = m_bTitlePreview;
        m_bTitlePreview = b;
        return bOld;
    }
    BOOL GetTitlePreview() const { return m_bTitlePreview; }
    BOOL m_bTitlePreview = FALSE;
    void SetFilmStrip(BOOL b) { m_bFilmStrip = b; }
    void SetPanelWord(LONG n) { m_nPanelWord = n; }
    LONG GetPanelWord() const { return m_nPanelWord; }
    void SetOwnerWindow(CWnd* p) { m_pOwnerWnd = p; }
    void SetRouting(BOOL b) { m_bRouting = b; }
    void SetBufferThreshold(LONG n) { m_nBufferThreshold = n; }
    LONG GetBufferThreshold() const { return m_nBufferThreshold; }
    LONG GetSafeWidth() const { return m_nSafeWidth; }
    LONG GetSafeHeight() const { return m_nSafeHeight; }
    int GetFieldRate() const { return m_nFieldRate; }
    BOOL IsDualProcessor() const { return m_bDual; }
    BOOL IsMediaCheckArmed() const { return m_bMediaCheckArmed; }
    CEffectEngineDriver& GetEffectDriver() { return m_Effects; }

    // ---- jobs (timeline/MltJobs.cpp) ----
    BOOL StartJob(int nMode, LPCTSTR lpszFileName, int nIgnored, HWND hOwner) override;
    void UpdateStatusText(int nIgnored = 0) override;
    // A stopped play ends the board's playback, unless the owner keeps it begun and paused
    // (the capture program, which shows frames after).
    void SetKeepPlaybackOnStop(BOOL b) { m_bKeepPlaybackOnStop = b; }
    LONG GetCaptureEntry() const { return m_nCaptureEntry; }
    // The job of the mode on the worker thread, and its completion posted to the owner.
    BOOL InitInstance() override;
    // The render decode threads (modes 7 and 8) belong to the editor's render code, which sets
    // this when it links in; without it those modes do nothing.
    static void (*s_pfnDecodeJob)(CMltAvi* pEngine, int nMode);

    // ---- real-time play (mode 2) (timeline/MltPlay.cpp) ----
    void PlaybackJob() override { PlayTimeline(); }
    void PlayTimeline();
    void PreparePlay();
    LONG GetNextRingFrame() const { return m_nNextRingFrame; }
    // Frames of the range the running play has still to queue.
    LONG GetPlayRemaining() const { return m_nPlayRemaining; }
    LONG m_nPlayRemaining = 0;
    // The frame on output copied into ring slot 0 of our own begun playback.
    void KeepFrameOnOutput();
    // The still field marking on the frame the board shows.
    void MarkFrameOnOutput();

    // ---- single frames, jog, edit points and shuttle (timeline/MltTransport.cpp) ----
    // One timeline frame composed into the board's ring and reported to the main window (the
    // display frame while the report mode is set; no report while shuttling). Non-zero when it
    // went to the board; 0 when nothing was shown: another program plays, the board refuses,
    // or the frame cannot be composed (no clip there, a failed read).
    BOOL ShowFrame(LONG nFrame) override;
    // The same ring handling for a frame already composed; no report.
    BOOL OutputFrame(const BYTE* pFrame, BOOL bSilence);
    // The previous and next edit point (clip starts, transition spans, insert clip ends), and
    // a frame; each stops a play or shuttle job first and shows the frame.
    void GoToStart() override;
    void GoToEnd() override;
    void GoToFrame(LONG nFrame) override;
    LONG PreviousEditPoint(LONG nPosition);
    LONG NextEditPoint(LONG nPosition);
    // The shuttle stops at the first and the last frame (on by default).
    void SetStopAtEnds(BOOL b) { m_bStopAtEnds = b; }

protected:
    void ShuttleJob() override;
    void ShuttleLoop() override;
    // Refreshes changed media before the board is taken, then finds the ring slot.
    BYTE* BeginTimelineFrame();
    // FALSE while a capture runs (in any of its states); otherwise a play or shuttle job has
    // ended. The render's decode threads are the render's to end.
    BOOL StopForSeek() override;
    // The timeline's jog leaves the driver's callback messages on, keeps a long-held step of
    // 10 after 4 without cutting the queue, and reports the frame on output while Shift is held.
    void JogCallbacksOff() override {}
    void JogCallbacksOn() override {}
    BOOL LongHoldCutsQueue() const override { return FALSE; }
    LONG TransportFrames() const override { return m_Main.empty() ? 0 : m_nTimelineFrames; }
    void BeginJogReport() override;
    void JogStepReport(int nDirection, BOOL bFast, int nCount) override;
    void EndJogReport() override;
    // Stops for the seek, moves to the edit point the function gives for the position and shows it.
    void GoToEditPoint(LONG (CMltAvi::*pEditPoint)(LONG));
    void SetMediaShuttling(BOOL bShuttling, int nSpeed);

public:

    // ---- composition and the audio mix (timeline/MltCompose.cpp) ----
    // The DV frame of a timeline position into the buffer: the insert track's picture when an
    // insert clip covers it, else the main track's with its transition or title; while playing
    // the audio mix of every track. 0 when no clip covers the frame or a read fails.
    BOOL ComposeFrame(LONG nFrame, BYTE* pBuffer);
    // 1 composed, 0 no clip at the frame, -1 a read failed. Audio only skips the picture.
    int ComposeMainFrame(LONG nFrame, BYTE* pBuffer, BOOL bAudioOnly);
    int ComposeInsFrame(LONG nFrame, BYTE* pBuffer, BOOL bAudioOnly);
    int GetAudioLevelAt(LONG nFrame);
    int GetInsAudioLevelAt(LONG nFrame);
    // Per 16-bit value: B x B level / 100 + A x A level / 100, each product truncated toward
    // zero, the sum saturated.
    static void MixSamples(int nSamples, int16_t* pOut, const int16_t* pA, int nLevelA, const int16_t* pB,
                           int nLevelB);
    // The sum of A and B (each when given) and of the extra tracks active for this frame.
    void MixExAudio(int nSamples, int16_t* pOut, const int16_t* pA, int nLevelA, const int16_t* pB, int nLevelB);
    BOOL ReadTransitionSegmentFrame(BYTE* pBuffer, int t, LONG nFrame);
    BOOL ReadTitleSegmentFrame(BYTE* pBuffer, int n, LONG nFrame);
    // Audio read state of every media reset for the output mode; mixing state cleared.
    void PrepareOutput(int nMode);
    // The 16-bit stereo pairs playback would put into that frame; the number of pairs.
    int GetAudioAtFrame(LONG nFrame, BYTE* pBuffer);
    // The class-wide pre-roll flag of a play job: composition counts as playing.
    static void SetPreRoll(BOOL b) { s_bPreRoll = b; }
    static BOOL GetPreRoll() { return s_bPreRoll; }
    // Whether the mix of a playing engine applies (state 2, shuttle x1, pre-roll).
    BOOL IsMixPlaying() const;
    void ResetMixState();

    // ---- project sections of transitions and titles (timeline/MltAviSections.cpp) ----
    // The effect section of the project file and of the undo snapshots, after the track
    // section: the transitions by Main AV index, then the titles. Loading appends to the lists
    // and reopens the segment files they name; a damaged section throws the archive's exception
    // and adds nothing.
    void SerializeTransitions(CArchive& ar);
    void SerializeTitles(CArchive& ar);
    // A title effect's parameter block as the project stores it: its size, then its bytes (0 and
    // none without a block). Read back, a block is kept only at the size the effect manager
    // gives for the effect (nKept); any other size is read past without allocating, and a
    // block running past the archive's end is its end-of-file error.
    static std::unique_ptr<BYTE[]> LoadTitleBlock(CArchive& ar, const CString& strName, DWORD& nKept);
    static void StoreTitleBlock(CArchive& ar, const BYTE* pData, DWORD nSize);
    // The stored Main AV indexes of the clips the track reader left out (their media missing).
    // The next loading of transitions maps stored indexes past them and drops every transition
    // that touches one; it then forgets them, as does a new timeline (ResetTimeline).
    void SetDroppedMainClips(const std::vector<DWORD>& stored) { m_DroppedMainClips = stored; }

protected:
    // Opens the named file for reading as the segment of nFrames frames when it is one of the
    // engine's: a generated name, room for every record, the first and last record in place.
    BOOL AdoptSegment(const CString& strName, LONG nFrames, CString*& pName, CNoBufferingFile*& pSegment);
    // Whether a transition read from a project may join the list after the ones it holds.
    LONG LoadedTransitionLength(DWORD nFirst, DWORD nOffset, DWORD nEnd) const;
    std::vector<DWORD> m_DroppedMainClips;

protected:
    DECLARE_MESSAGE_MAP()

    static BOOL ValidTrack(int k) { return k == 0 || k == 1; }
    BOOL ValidClip(int n) const { return n >= 0 && n < static_cast<int>(m_Main.size()); }
    BOOL ValidIns(int n) const { return n >= 0 && n < static_cast<int>(m_Ins.size()); }
    BOOL ValidTransition(int t) const { return t >= 0 && t < static_cast<int>(m_Trans.size()); }
    BOOL ValidTitle(int n) const { return n >= 0 && n < static_cast<int>(m_Titles.size()); }

    // Media acquisition and release.
    CAVIThread* AcquireMedia(LPCTSTR lpszPath);
    CAVIThread* AcquireStill(LPCTSTR lpszName, const BYTE* pFrame, DWORD nFrameBytes, LPCTSTR lpszSource);
    CSNDThread* AcquireWave(LPCTSTR lpszPath);
    void ReleaseMediaIfUnused(CAVIThread* pMedia);
    void ReleaseWaveIfUnused(CAVIThread* pMedia);
    BOOL MediaInUse(const CAVIThread* pMedia, int nSkipMain, int nSkipIns) const;
    BOOL CheckFileExists(LPCTSTR lpszPath, BOOL bLoadingNotice);
    static void NoMemory();
    // A framework object, or null when memory has run out.
    template <class T>
    static T* NewObject()
    {
        try {
            return new T;
        } catch (CMemoryException* e) {
            e->Delete();
            return NULL;
        }
    }

    // Geometry.
    LONG RawStart(int nClip) const;
    LONG ComputeClipStart(int nClip) const;
    LONG ComputeTransitionLength(const Transition& t) const;
    LONG TransitionSpanFirst(int t) const;
    void RecountFrames();
    void ResetLookupCaches();
    BOOL UseSpanCaches() const;
    BOOL MayUpdateHints() const;
    LONG MaxTransitionBack(int t) const;
    LONG MaxTransitionForward(int t) const;
    // After a trim: a transition longer than the clips after its end clip (or reaching into the
    // next transition) is shortened to what is there, or deleted when nothing is.
    void KeepTransitionsWithinTheirBSide();
    int LastClipOfBSide(int t) const;
    // The main clip under the position when the position is outside every transition (and no
    // record to tape runs), with its first timeline frame; -1 otherwise.
    int ClipAtCursorOutsideTransitions(LONG* pStart);

    // Crossfades around resizes and moves: which sides were faded and their point levels.
    struct Crossfade {
        BOOL bA = FALSE, bB = FALSE;
        int nLevelA = -1, nLevelB = -1;
    };
    Crossfade RemoveCrossfade(int t);
    void RestoreCrossfade(int t, const Crossfade& fade);
    static void SetEnvelopePoint(CAviAudioLevel* pLevel, DWORD dwFrame, WORD wLevel);
    static void PruneLevelPoints(CAviAudioLevel* pLevel, LONG nIn, LONG nOut);

    void FreeTransition(Transition& t);
    void FreeTitle(Title& t);
    static void CloseSegment(CNoBufferingFile*& pSegment);
    // The rendered segment of a title or a transition: forgotten (its file closed), or taken from
    // a file (rendered while the file opens).
    static void DropRendered(CString*& pName, CNoBufferingFile*& pSegment, WORD& wRendered);
    static BOOL OpenRendered(LPCTSTR lpszName, CString*& pName, CNoBufferingFile*& pSegment, WORD& wRendered);

    // Clip lists shared by the insert and extra audio tracks.
    std::vector<PlacedClip>* PlacedTrack(int nTrack);
    const std::vector<PlacedClip>* PlacedTrack(int nTrack) const;
    BOOL MapFrameToPlaced(int nTrack, LONG nFrame, LONG* pSource, int* pIndex);
    BOOL InsertPlaced(int nTrack, int nIndex, CAVIThread* pMedia, LONG nIn, LONG nOut, LONG nPosition, BOOL bStill,
                      LONG nStillLength);
    void ShiftPlaced(std::vector<PlacedClip>& clips, LONG nFrame, LONG nDelta);
    int MovePlaced(int nTrack, int nIndex, int nNewIndex, BOOL bInvalidate);
    BOOL InsertMain(int nIndex, CAVIThread* pMedia, LONG nIn, LONG nOut, BOOL bStill, LONG nStillLength);

    // The envelope and placement of a clip of any track, for the level twins.
    struct LevelClip {
        CAviAudioLevel* pLevel = NULL;
        LONG nIn = 0;
        LONG nLength = 0;
        LONG nStart = 0;  // timeline frame of its first frame
    };
    LevelClip GetLevelClip(int nTrack, int nClip) const;
    int LevelAtFrame(int nTrack, int nClip, LONG nSource, int nLevel);
    int LevelSetPoint(int nTrack, int nClip, int nPoint, LONG nFrame, int nLevel);
    void LevelSetList(int nTrack, int nClip, int nOffset, const CWordArray& list);
    int LevelPointCount(int nTrack, int nClip) const;
    void LevelSetEdges(int nTrack, int nClip, int nStart, int nEnd);
    void LevelGetEdges(int nTrack, int nClip, int* pStart, int* pEnd) const;
    int LevelGetPoint(int nTrack, int nClip, int nPoint, LONG* pFrame) const;
    void LevelPointRange(int nTrack, int nClip, int nPoint, LONG* pFrom, LONG* pTo) const;
    void LevelRemovePoint(int nTrack, int nClip, int nPoint);
    void LevelReset(int nTrack, int nClip);
    void LevelSetAll(int nTrack, int nClip, int nLevel);
    int LevelGet(int nTrack, int nClip, int nPoint) const;

    // Still and segment files.
    static CString ChangeSuffix(const CString& strName, const char* pszSuffix);
    static BOOL IsGeneratedName(const CString& strName);
    void RenameStill(CAVIThread* pMedia, const char* pszSuffix);
    void RenameSegment(CString* pName, CNoBufferingFile*& pSegment, const char* pszSuffix);
    BOOL ReplaceStill(BOOL bInsert, int nIndex, LPCTSTR lpszName, const void* pFrameOrMedia, DWORD nFrameBytes,
                      LONG nLength);
    UINT LearnAudioRate(CAVIThread* pMedia);
    CAVIThread* MediaAtFrame(LONG nFrame, LONG* pSource);

    // 1. media list
    std::vector<CAVIThread*> m_Media;
    // 2. main track
    std::vector<MainClip> m_Main;
    // 3. effect plug-ins
    CEffectEngineDriver m_Effects;
    // 4. transitions
    std::vector<Transition> m_Trans;
    // 5. span caches of a running play or shuttle job
    std::vector<LONG> m_SpanFirst;
    std::vector<LONG> m_SpanLast;
    std::vector<LONG> m_ClipStarts;
    std::vector<WORD> m_ClipBanks;
    BOOL m_bSpansBuilt;
    // 6. search hints
    LONG m_nTransFrameHint;   // last frame asked of IsFrameInTransition
    LONG m_nTransFoundHint;   // the transition found then
    LONG m_nVisibleHint;      // hint of GetVisibleClipAtFrame
    LONG m_nMainHint;
    LONG m_nInsHint;
    LONG m_nExHint[2];
    LONG m_nTitleFrameHint;
    LONG m_nTitleFoundHint;
    LONG m_nTransIndexHint;   // where the last transition search ended
    LONG m_nTitleResult;
    // 7. insert track
    std::vector<PlacedClip> m_Ins;
    int m_nExcludedIns;
    // 8. titles
    std::vector<Title> m_Titles;
    // 9. WAVE media
    std::vector<CAVIThread*> m_WaveMedia;
    // 10. extra audio tracks
    std::vector<PlacedClip> m_Ex[2];
    int m_nExcludedEx[2];
    BOOL m_bExEnabled[2];
    LONG m_nExLastClip[2];
    BOOL m_bExActive[2];
    WORD m_wExLevel[2];
    WORD m_wExRate[2];
    LONG m_nExSamples[2];
    // 11. reuse pools
    std::vector<CAVIThread*> m_Pool;
    std::vector<CAVIThread*> m_WavePool;
    // 12. render state
    LONG m_nRender[6];
    // 13. transport and settings
    BOOL m_bRouting;
    CWnd* m_pOwnerWnd;
    LONG m_nQueuedAhead;
    LONG m_nBufferThreshold;
    LONG m_nTimelineFrames;
    LONG m_nBoardFrame;
    LONG m_nNextRingFrame;
    LONG m_nCaptureEntry;
    BOOL m_bLoop;
    LONG m_nReportMode;
    // The board's frame when a jog began.
    DWORD m_dwJogFirstBoard = 0;
    LONG m_nLastClipA, m_nLastClipB, m_nLastClipIns;
    LONG m_nPanelWord;
    std::atomic<LONG> m_nEndRequest;  // set by the window thread
    LONG m_nTotalCaptured;
    LONG m_nNotCaptured;
    BOOL m_bStopAtEnds;
    BOOL m_bLoading;
    BOOL m_bMediaCheckArmed;
    BOOL m_bMediaCheckResult;
    BOOL m_bRipple;
    CAVIThread* m_pLastMediaRead;
    LONG m_nLastComposed;
    int m_nFieldRate;
    BOOL m_bEffectsOff;
    BOOL m_bFilmStrip;
    BOOL m_bKeepRenders;
    BOOL m_bShowA;
    LONG m_nRenderMore[4];
    BOOL m_bDual;
    LONG m_nRenderBook[4];
    CString m_strRenderBook;
    LONG m_nSafeWidth;
    LONG m_nSafeHeight;
    // Inherited words used only here.
    BOOL m_bSilentShow;
    BOOL m_bCaptureFailed;
    std::atomic<BOOL> m_bSkipRequest;  // set by the window thread
    // Media whose files NoteMediaFileSizes closed for another program.
    std::set<CAVIThread*> m_MediaClosed;

    // The deck stop after a record to tape is aborted: command 66 on the deck path, else 2,
    // waiting for the stopped status.
    void StopDeckAfterRecording() override;
    void LeaveStoppedPlayback() override;

    // Composition helpers and state.
    enum { kMixPairs = 4000 };
    int ReadExAudio(LONG nFrame, int nMainCount, int nMainRate);
    int CrossfadeTransitionAudio(int nA, LONG nSourceA, int nB, LONG nSourceB, int nCount, int16_t* pOut);
    int ReadClipStream(int nClip, LONG nSource, int nCount, int16_t* pOut);
    void CheckAudioContinuity(int nSlot, CAVIThread* pMedia, LONG nSource);
    int ClipLevel(int nClip, LONG nSource) const;
    int InsLevel(int nIndex, LONG nSource) const;
    int OutputRateFor(const CAVIThread* pMedia) const;
    int EncodeMix(CAVIThread* pMedia, LONG nIndex, BYTE* pBuffer, int nCount, int nRate, BOOL bRouted);
    static BOOL s_bPreRoll;
    BOOL m_bKeepPlaybackOnStop = FALSE;
    int16_t m_MixA[kMixPairs * 2];
    int16_t m_MixB[kMixPairs * 2];
    int16_t m_MixOut[kMixPairs * 2];
    int16_t m_ExBuffer[2][kMixPairs * 2];
    CAVIThread* m_pContMedia[3] = {};
    LONG m_nContSource[3] = {-1, -1, -1};
    LONG m_nContTransition = -1;
    std::vector<BYTE> m_AudioFrame;

    // The set-up preview: the engine and transition of the running set-up (window thread).
    static CMltAvi* s_pPreviewEngine;
    int m_nPreviewTransition;

    // ---- batch capture (timeline/MltCapture.cpp) ----
public:
    // A capture target at the end of the list: an AVI path (or empty), its IN tape frame (-1:
    // the frames follow on from the entry before) and its OUT frame (for IN -1 the frame count).
    BOOL AppendAviFile(LPCTSTR lpszPath, LONG nIn, LONG nOut);
    int GetCaptureCount() const { return static_cast<int>(m_CaptureList.size()); }
    // The IN frame and frame count of entry i (after a job: the frames it got).
    LONG GetCaptureIn(int i) const { return m_CaptureList[i].nIn; }
    LONG GetCaptureLength(int i) const { return m_CaptureList[i].nLength; }
    LONG GetTotalCaptured() const { return m_nTotalCaptured; }
    LONG GetNotCaptured() const { return m_nNotCaptured; }
    BOOL GetCaptureFailed() const { return m_bCaptureFailed; }
    // The batch dialog's buttons, from the window thread: end the list after the frame being
    // taken, or go on with the next entry.
    void RequestEnd() { m_nEndRequest = 1; }
    void RequestSkip() { m_bSkipRequest = TRUE; }

protected:
    void CaptureJob() override;
    struct CaptureEntry {
        CAVIThread* pMedia;  // one of the media list
        LONG nIn;
        LONG nLength;
    };
    std::vector<CaptureEntry> m_CaptureList;

    // ---- rendering of transitions and titles (the editor's render library) (render/) ----
public:
    // Every unrendered transition, then every unrendered title; TRUE when something was
    // rendered and the user did not stop. Shift+Esc ends the run.
    BOOL RenderAll();
    // One item into a new segment file. FALSE only when the render cannot start; a render
    // stopped by the user or by its effect answers TRUE and leaves the item unrendered.
    // Standalone: the buffers and the board's compressor are this call's own.
    BOOL RenderTransition(int t, BOOL bStandalone);
    BOOL RenderTitle(int n, BOOL bStandalone);
    // The editor's 16:9 edit mode: the pixel aspect of effects, the 16:9 marks of rendered
    // frames and the size of title objects follow it.
    static void SetWideEditMode(BOOL b);
    static BOOL GetWideEditMode();

protected:
    friend class CRenderPipeline;
    struct RenderState;
    RenderState* m_pRender = NULL;       // the buffers and counters of one render run
    BOOL m_bRenderCompressorBegun = FALSE;  // the board's compressor, begun once per run
    BOOL m_bRenderUserStop = FALSE;      // Shift+Esc ended the last render
};
