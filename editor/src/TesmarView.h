// The editor's view: the preview, bin and timeline panels around a movable split point, and
// the editor's hold on the board.
#pragma once

#include <afxwin.h>

#include <SharedStateBlock.h>

#include <deque>
#include <memory>

#include "Bars.h"
#include "CommandRules.h"
#include "DeckKeys.h"
#include "EditDefaults.h"
#include "Panels.h"
#include "TimelinePnl.h"

class CTesmarDoc;

class CTesmarView : public CView, public CBarOwner {
    DECLARE_DYNCREATE(CTesmarView)
public:
    CTesmarView();
    ~CTesmarView() override;

    CTesmarDoc* GetDocument() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;

    BOOL OpenOverlay(const RECT& rect, COLORREF key);
    void CloseOverlay(BOOL bStop);
    BOOL PositionOverlay(BOOL bRestart);
    void RestartOverlay();
    void ShutdownBoard();
    void OpenStartupFile();
    COLORREF FindColourKey();
    void LayoutPanels(BOOL bMovePreview = TRUE);
    BOOL IsTakeBackRunning() const { return m_nTakeBackTimer != 0; }
    void RefreshSlider();

    // ---- timeline commands, undo and the project's sections (TesmarViewEdit.cpp) ----
    static void WaitMilliseconds(DWORD nMilliseconds);
    // The panes, the slider and the cursor for the engine's position, as a position report
    // would show them.
    void ShowCursorFrame();
    void SetModified(BOOL bModified);
    void OnPlayEnded();
    // FALSE when no snapshot could be taken (the edit must not go on).
    BOOL PushUndo();
    void DiscardLastUndo();
    BOOL SaveSnapshot(std::deque<std::unique_ptr<CMemFile>>& list);
    BOOL RestoreSnapshot(std::deque<std::unique_ptr<CMemFile>>& list);
    void ClearUndoList() { m_Undo.clear(); }
    void ClearRedoList() { m_Redo.clear(); }
    int GetUndoCount() const { return static_cast<int>(m_Undo.size()); }
    int GetRedoCount() const { return static_cast<int>(m_Redo.size()); }
    BOOL IsTitleEditorOpen() const { return m_wndTimeline.m_TitleEdit.IsOpen(); }
    BOOL ResetForNewDocument();
    void ResetBeforeLoad();
    void RestoreAfterLoad(LONG nFrame, BOOL bRefreshBin);
    void SetLoading(BOOL b);
    DWORD GetBinClipCount() const { return static_cast<DWORD>(m_wndBin.GetItemCount()); }
    DWORD GetTimelineClipCount() const { return static_cast<DWORD>(m_wndTimeline.m_Model.GetClipCount()); }
    LONG GetCurrentFrame() const;
    uint32_t GetTimelineOrigin() const { return m_wndTimeline.m_Geometry.origin; }
    void SetTimelineOrigin(uint32_t n) { m_wndTimeline.m_Geometry.origin = n; }
    uint32_t GetTimeScale() const { return m_wndTimeline.m_Geometry.framesPerColumn; }
    void SetTimeScale(uint32_t n);
    void SerializeTimeline(CArchive& ar, DWORD nCount);
    void SerializeRenderedFiles(CArchive& ar);
    BOOL SerializeBin(CArchive& ar, DWORD nCount);
    void ClearRelinkLists();
    void RelinkMissingFile(CString& strPath);
    void SetPlaySampleRate(int nCode);
    void Set16by9Mode(BOOL b);
    // A media file given to the editor from outside (a drop): onto the timeline at the cursor.
    void TakeDroppedFile(LPCTSTR lpszPath);

    // Flags the timeline's transport reads and writes.
    BOOL m_bWaiting = FALSE;
    BOOL m_bCloseRequested = FALSE;
    BOOL m_bPlayJobRunning = FALSE;
    BOOL m_bNoReport = FALSE;
    BOOL m_bJogging = FALSE;
    BOOL m_bLoadingDoc = FALSE;
    BOOL m_bRestoring = FALSE;
    BOOL m_b16by9 = FALSE;
    std::deque<std::unique_ptr<CMemFile>> m_Undo, m_Redo;
    CStringArray m_DvfFiles;
    // Files dropped for the bin, and what to do once the board is back (1 returned requests,
    // 2 the dropped files).
    CStringArray m_DroppedFiles;
    int m_nPendingAction = 0;
    // After the take-back: the partner programs' returned points go to their clips.
    void RunPendingAction();
    CStringArray m_RelinkMissing, m_RelinkChosen;

    afx_msg void OnTransport(UINT nID);
    afx_msg void OnScaleFit();
    afx_msg void OnEditUndo();
    afx_msg void OnEditRedo();
    afx_msg void OnClearTimeline();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

    // ---- the command table, the settings and the deck keys (TesmarViewCommands.cpp) ----
    // The editor's state for the update rule of one command.
    void FillCommandState(UINT nID, CommandState& s);
    BOOL IsBoardFree();
    // Posts WM_CLOSE to the windows of other programs that edit a clip for this editor: all
    // (0), the timeline's Insert AV and Ex Audio clips (1), or one kind of clip.
    void CloseEditWindows(int nSelector);
    void SetCaptureRate(int nRate, int nBits, BOOL bWrite);
    BOOL DeckControlRetry(DWORD nCode);
    void DeckKey(int nDirection);
    void DeckStep(int nDirection);
    void SendDeckStep(int nDirection, int nType);
    void ToggleDeckJog();
    BOOL IsDeckJogActive() const;
    BOOL IsDvDeviceUsable() const { return TRUE; }
    void DeckHalt();
    void SetConnectedDV(DWORD nDeck);
    int GetDeckState() const;
    void ShowCurrentOrInput();
    void OnDeckRepeatTimer();
    afx_msg void OnUpdateCommand(UINT nID, CCmdUI* pCmdUI);
    afx_msg void OnEditCopy();
    afx_msg void OnOpenInCaptureProgram();
    afx_msg void OnSetInPoint();
    afx_msg void OnSetOutPoint();
    afx_msg void OnDeleteClip();
    afx_msg void OnCutClip();
    afx_msg void OnSeparateClip();
    afx_msg void OnTrimClip();
    afx_msg void OnSearch(UINT nID);
    afx_msg void OnEditPaste();
    afx_msg void OnCloseEditWindows();
    afx_msg void OnNothing();
    afx_msg void OnToggleSetting(UINT nID);
    afx_msg void OnAudioMix(UINT nID);
    afx_msg void OnCaptureRate(UINT nID);
    afx_msg void OnPlayRate(UINT nID);
    afx_msg void OnPauseField(UINT nID);
    afx_msg void OnSmallBin();
    afx_msg void OnAddToBin();
    afx_msg void OnClearBin();
    afx_msg void OnSmallTimeline();
    afx_msg void OnShowFilmStrip();
    afx_msg void OnRestorePreview();
    // The split point where the preview shows the video at its full size (the size before is
    // what Restore goes back to).
    void ResetSplitPoint();
    afx_msg void OnFullPreview();
    afx_msg void OnTitleCommand(UINT nID);
    afx_msg void OnTransitionCommand(UINT nID);
    afx_msg void OnSplitStore();
    afx_msg void OnSplitRecall();
    afx_msg void OnBoardProperties();
    afx_msg void OnDeckKey(UINT nID);
    afx_msg void OnDeckHalt();
    afx_msg void OnDeckPlayPause();

    // ---- imports into the bin and arranging (TesmarViewFiles.cpp) ----
    void QueueFile(LPCTSTR lpszPath);
    void AddQueuedFiles();
    void ClearFileQueue();
    void AddMainAvClipsToBin();
    // The clips of the smart playback data, only while the smart player runs.
    void AddSmartPlaybackData();
    // Every AVI, still and colour item of the bin (or only the popup's item) onto Main AV at
    // the cursor's clip, or after it.
    void ArrangeBinClips(BOOL bContextItem, BOOL bAfter);
    afx_msg void OnImportCommand(UINT nID);
    // The capture setup dialog; the files it captured go into the bin.
    void OnBatchCapture();
    // The clip information sheets of the timeline's and the bin's popups (ClipSheets.cpp).
    afx_msg void OnClipProperties(UINT nID);

    // ---- new AVI files from clips and the timeline (TesmarViewAvi.cpp) ----
    // Neither a capture nor a synchronised recording to the deck runs.
    BOOL IsNotCapturing();
    // The target is the clip's source (or, without one, a file the timeline reads), by its
    // name in any case or by the file it is.
    BOOL IsSaveTargetRefused(LPCTSTR lpszSource, LPCTSTR lpszTarget);
    // A new AVI (or reference AVI) of the clip's frames first..last, or of the timeline without
    // a source; TRUE with the written file's path.
    BOOL SaveAviFile(LPCTSTR lpszSource, LONG nFirst, LONG nLast, BOOL bReference, CString& strResult);
    afx_msg void OnCreateAvi(UINT nID);
    BOOL m_bWritingAvi = FALSE;

    // ---- stills (TesmarViewStill.cpp) ----
    // Two decoded frames for the still image dialog, marked with its field byte: the timeline
    // when it is shown on the board, else a paused deck, else the live input. FALSE when none
    // could be had.
    BOOL GrabStillFrames(BYTE* pFirst, BYTE* pSecond, BYTE nFieldByte);
    afx_msg void OnSaveStillImage();

    // Settings without a place of their own in the panels.
    int m_nAudioMix = 0;
    int m_nSyncCamcoder = 0;
    int m_nNoAudioTrack = 0;
    int m_nTrack34 = 0;
    int m_nSeparateCapture = 0;
    int m_nRestoreSplitX = 363, m_nRestoreSplitY = 291;
    BOOL m_bModalSettings = FALSE;
    // The view's copy of the last copied clip.
    CString m_strClipPath;
    LONG m_nClipIn = 0, m_nClipOut = 0;
    DeckKeys m_Deck;
    UINT_PTR m_nDeckTimer = 0;
    // The capture setup dialog is open (the deck keys leave the deck to it).
    BOOL m_bCaptureSetupOpen = FALSE;

    // Edit defaults: the temporary folders (the engine's temporary files use this list), the
    // thirteen values and the default transition. Read at construction, written after the
    // Default Edit Settings sheet.
    void LoadEditDefaults();
    void SaveEditDefaults();
    afx_msg void OnEditDefaults();
    afx_msg void OnClearTempFiles();
    afx_msg void OnClearUnusedTempFiles();
    CStringArray m_TempDirs;
    LONG m_nEditDefaults[defValueCount] = {};
    CEffectParam m_DefTransition;

    // CBarOwner
    void OnSliderAction(int nAction, int nPos) override;
    void SelectDvInput(int nInput) override { SetConnectedDV(static_cast<DWORD>(nInput)); }
    int GetInputChannel() override { return m_nInputChannel; }
    BOOL HasBoardPlayback() override { return m_wndTimeline.m_Model.GetPlaybackState() != 0; }
    void ShowSourceProperties() override;

    // The panels.
    CPreviewPnl m_wndPreview;
    CThumbnailPnl m_wndBin;
    CTimelinePnl m_wndTimeline;

    // Split point and the board hold.
    int m_nSplitX = 363, m_nSplitY = 291;
    int m_nPrivateSplitX = 363, m_nPrivateSplitY = 291;
    BOOL m_bFirstPaintDone = FALSE;
    BOOL m_bReopenOverlay = FALSE;
    BOOL m_bOverlayOpen = FALSE;
    UINT_PTR m_nTakeBackTimer = 0;
    int m_nTakeBackTicks = 0;
    BOOL m_bWasPlaying = FALSE;
    BOOL m_bReleased = FALSE;
    int m_nReleaseOverlay = 1;
    const BYTE* m_pDvmill = NULL;
    CommonMemory* m_pCommon = NULL;
    SharedStateBlock* m_pShared = NULL;
    int m_nInputChannel = 0;
    int m_nSquarePixel = 0;
    int m_nRepeat = 0;
    int m_nSamplingRate = 48000;
    int m_nSamplingBits = 16;
    int m_nUndoCount = 100;
    int m_nLines = 576;
    BOOL m_bCallbackRegistered = FALSE;
    BOOL m_bWideSource = FALSE;
    BOOL m_bShowFilmStrip = TRUE;
    BOOL m_bBoardShutDown = FALSE;
    DWORD_PTR m_nOverlayWord = 0;
    void* m_pOverlaySurface = NULL;
    RECT m_OverlaySource = {0, 0, 0, 0};
    RECT m_OverlayDest = {0, 0, 0, 0};
    // The export libraries found when the view was made.
    BOOL m_bHasMpegEncoder = FALSE;
    BOOL m_bHasAsfExporter = FALSE;
    BOOL m_bHasQuickTimeExporter = FALSE;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnScale(UINT nID);
    afx_msg void OnExportAsf();
    afx_msg void OnExportQuickTime();
    afx_msg void OnExportMpeg();
    afx_msg void OnUpdateExportAsf(CCmdUI* pCmdUI);
    afx_msg void OnUpdateExportQuickTime(CCmdUI* pCmdUI);
    afx_msg void OnUpdateExportMpeg(CCmdUI* pCmdUI);
    struct ExportSource MakeExportSource();
    DECLARE_MESSAGE_MAP()
};
