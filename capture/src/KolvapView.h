// Zun Video's view: the live picture of the board's input in the overlay (or a still of it),
// the media engines that capture into and play files and projects, and the program's hold on
// the board, which it hands to the suite's other programs and takes back.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include <AVIThread.h>
#include <MltAvi.h>
#include <SharedStateBlock.h>

#include "Bars.h"

#include <memory>

class CKolvapDoc;
class CInfoBand;
class CFilePropertySheet;
class CDeckOps;
class CDeckPort;

class CKolvapView : public CView, public CBarOwner {
    DECLARE_DYNCREATE(CKolvapView)
public:
    CKolvapView();
    ~CKolvapView() override;

    CKolvapDoc* GetDocument() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;

    // The engine and the board.
    int IsEngineBusy() const;
    BOOL OpenOverlay(const RECT& rect, COLORREF key);
    void CloseOverlay(BOOL bStopOutput);
    BOOL PositionOverlay(BOOL bRestart);
    CRect GetVideoRect(CSize* pSize = NULL) const;
    COLORREF ChooseKeyColor();
    void ReleaseHardware();
    void ReacquireHardware();
    void Shutdown();
    void GrabStill(BOOL bRepaint);
    // The two DV frames of a still (ViewStill.cpp): the shown file's cursor frame and the next
    // (the one before at the last frame), else a paused deck's frame and the next, else two
    // frames of the live input. FALSE when none could be had.
    BOOL GrabStillFrames(BYTE* pFirst, BYTE* pSecond);
    BOOL IsTakingBack() const { return m_nReacquireTimer != 0; }
    // The driver tick (ViewBand.cpp): the information band, fully drawn at paint. The source's
    // frame number of the tick, or -1.
    void OnDriverTick(BOOL bFull);
    LONG GetSourceFrame();
    // Settings (ViewSettings.cpp).
    BOOL IsCapturing() const;
    BOOL BoardSettingsAllowed() const;
    BOOL IsLiveOnOutput() const;
    void SetCaptureFormat(int nRate, int nBits);
    void FollowDigitalInput();
    DWORD GetConnectedDV() const;
    void SetConnectedDV(DWORD nType);
    void OnSettingToggle(UINT nID);
    // Frame tools (ViewFrameTools.cpp): a file is open on the engine; the clip information
    // sheet's Rec Information page for a cursor frame while the sheet is open.
    BOOL HasOpenFile() const;
    void FillRecInfo(LONG nFrame, BOOL bRefresh);
    BOOL CanSearchIndex() const;
    // The open file dragged out of the window (ViewClipboard.cpp); FALSE when no drag starts.
    BOOL DragOpenFile();
    void SearchIndex(BOOL bForward);

    // Files and jobs.
    BOOL OpenDocumentFile(int nPurpose);
    // The overwrite question of a capture into an existing file (when ChkOverwrite asks it).
    BOOL MayCaptureOver(const CString& name);
    BOOL StopAndWait();
    BOOL LoadProjectFile();
    BOOL LoadTimelineEngine(LPCTSTR lpszPath);
    void CloseTimelineEngine();
    void OnPositionScroll(int nCode, int nPos, BOOL bResume);
    void UpdateSliderPosition();
    void ResetSliderRange();
    void OnJobEnded();
    void ShowInOut();
    void StepDeckByWheel(int nTowardUser);
    void ApplyAudioFormat();
    // The deck's timecode as a tape frame, -1 when it has none; with or without waiting for it.
    LONG GetTapeTimecodeFrames(BOOL bWait = TRUE);
    // The deck (ViewDeck.cpp): its operations with the code set of adjustment 10, its state,
    // the right button's deck part (TRUE: it handled the press), a step of the keys or wheel.
    CDeckOps& Deck();
    BYTE DeckState() const;
    BOOL DeckRightButton();
    void DeckStep(BOOL bForward, BOOL bKeyboard);
    void OnShuttle();
    void OnStepTimer();
    // Lists, points and the editor (ViewLists.cpp).
    void OnEditInOutChanged();
    BOOL CanSetPoints() const;
    BOOL CanSendPoints() const;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void GiveBackEditRequest();

    // CBarOwner
    void OnSliderAction(int nAction, int nPos) override {}
    void OnSliderScroll(UINT nSBCode, int nPos) override;
    int GetInputChannel() override { return m_nInputChannel; }
    BOOL HasBoardPlayback() override { return m_pEngine->GetPlaybackState() != 0; }
    void SelectDvInput(int nInput) override;

    CSliderCtrl* m_pSlider = NULL;
    CStatusBar* m_pStatusBar = NULL;
    BOOL m_bOverlayOpen = FALSE;
    BOOL m_bFirstPaintDone = FALSE;
    BOOL m_bFrozen = FALSE;
    int m_nDrwDVstatus = 0;
    COLORREF m_KeyColor = 0;
    RECT m_OverlaySource = {0, 0, 0, 0};
    RECT m_OverlayDest = {0, 0, 0, 0};
    void* m_pOverlaySurface = NULL;
    DWORD_PTR m_nOverlayWord = 0;
    const BYTE* m_pDvStatus = NULL;
    CAVIThread m_Engine;
    CAVIThread* m_pEngine = &m_Engine;
    CMltAvi* m_pTimeline = NULL;
    UINT_PTR m_nReacquireTimer = 0;
    BOOL m_bJob = FALSE;
    BOOL m_bCapture34 = FALSE;
    int m_nReleaseOverlay = 1;
    BOOL m_bTapeEndSearch = FALSE;
    int m_nChkOverwrite = 1;
    BOOL m_bShowingFile = FALSE;
    BOOL m_bReleased = FALSE;
    int m_nReacquireTicks = 0;
    int m_nInputChannel = 0;
    BITMAPINFOHEADER m_StillHeader{};
    BYTE* m_pStill = NULL;
    CommonMemory* m_pCommon = NULL;
    SharedStateBlock* m_pShared = NULL;
    LONG m_nIn = 0, m_nOut = 0;
    BOOL m_bEditRequest = FALSE;
    int m_nRequestIndex = -1;
    int m_nRepeat = 0;
    int m_nEnableCapEndFrame = 0;
    LONG m_nCaptureEndFrame = 1800;
    BOOL m_bCaptureJob = FALSE;
    int m_nSamplingRate = 48000;
    int m_nSamplingBits = 16;
    int m_nSquarePixel = 0;
    BOOL m_bSmartPlayback = FALSE;
    int m_nVideoBottom = 0;
    BOOL m_bDropFrame = FALSE;
    BOOL m_bDeckCommands = FALSE;
    BOOL m_bStopping = FALSE;
    BOOL m_bClosePending = FALSE;
    BOOL m_bReadOnly = FALSE;
    BOOL m_bCallbackRegistered = FALSE;
    BOOL m_bDeckJogMode = FALSE;
    BOOL m_bDeckKey = FALSE;
    BOOL m_bDeckStepBusy = FALSE;
    std::unique_ptr<CDeckPort> m_pDeckPort;
    BOOL m_bDeckSearch = FALSE;
    std::unique_ptr<CDeckOps> m_pDeck;
    BOOL m_bSuppressPopup = FALSE;
    BOOL m_bPal = TRUE;
    int m_nFramesPerSecond = 25;
    int m_nLines = 576;
    DWORD m_nFrameBytes = 144000;
    int m_nMinOverlayWidth = 45;
    int m_nMinOverlayHeight = 36;
    int m_nSyncCamcoder = 0;
    int m_nCreateNewFileName = 0;
    CString m_strNewFileName;
    int m_nModalLoop = 0;
    int m_nSeparateCapture = 0;
    BOOL m_bWide = FALSE;
    BOOL m_bReopenOverlay = FALSE;
    BOOL m_bBoardShutDown = FALSE;
    BOOL m_bPosted32819 = FALSE;
    std::unique_ptr<CInfoBand> m_pBand;
    HBITMAP m_hBandDigits = NULL;
    BOOL m_bSourceFrameValid = FALSE;
    BOOL m_bSheetOpen = FALSE;
    CFilePropertySheet* m_pSheet = NULL;
    int m_nIndexSearch = 0;  // 1 while an index search runs, 2 once told to stop
    LONG m_nSourceFrame = -1;
    // Slider tracking (a thumb drag): the engine state and pause when it began.
    BOOL m_bTracking = FALSE;
    int m_nTrackState = 0;
    BOOL m_bTrackPause = FALSE;

    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnStartOverlay();
    afx_msg void OnStopOverlay();
    afx_msg void OnFreezeFrame();
    afx_msg void OnCaptureVideo();
    afx_msg void OnInput(UINT nID);
    afx_msg void OnCapture34();
    afx_msg void OnUpdateCapture34(CCmdUI* pCmdUI);
    afx_msg void OnReleaseOverlay();
    afx_msg void OnUpdateReleaseOverlay(CCmdUI* pCmdUI);
    afx_msg void OnInfoDisplay();
    afx_msg void OnCapture();
    afx_msg void OnPlay();
    afx_msg void OnStop();
    afx_msg void OnPrevFrame();
    afx_msg void OnNextFrame();
    afx_msg void OnTopFrame();
    afx_msg void OnEndFrame();
    afx_msg void OnBackSecond();
    afx_msg void OnForwardSecond();
    afx_msg void OnSaveStill();
    afx_msg void OnDeckTransport(UINT nID);
    afx_msg void OnDeckKey(UINT nID);
    afx_msg void OnShuttleOrJog();
    afx_msg void OnEndStepping();
    afx_msg void OnDeckPlayPause();
    afx_msg void OnTapeEndSearch();
    afx_msg void OnUpdateTapeEndSearch(CCmdUI* pCmdUI);
    afx_msg void OnSyncRec();
    afx_msg void OnMultiAviPlayback();
    afx_msg void OnUpdateMultiAviPlayback(CCmdUI* pCmdUI);
    afx_msg void OnBatchCapture();
    afx_msg void OnUpdateBatchCapture(CCmdUI* pCmdUI);
    afx_msg void OnSetInPoint();
    afx_msg void OnSetOutPoint();
    afx_msg void OnUpdateSetPoint(CCmdUI* pCmdUI);
    afx_msg void OnSendInOut();
    afx_msg void OnUpdateSendInOut(CCmdUI* pCmdUI);
    afx_msg void OnOpenEditor();
    afx_msg void OnUpdateOpenEditor(CCmdUI* pCmdUI);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnUpdateSyncRec(CCmdUI* pCmdUI);
    afx_msg void OnNoAudioTrack();
    afx_msg void OnUpdateNoAudioTrack(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSettingToggle(CCmdUI* pCmdUI);
    afx_msg void OnLimitCaptureTime();
    afx_msg void OnUpdateLimitCaptureTime(CCmdUI* pCmdUI);
    afx_msg void OnSampling(UINT nID);
    afx_msg void OnUpdateSampling(CCmdUI* pCmdUI);
    afx_msg void OnBoardProperties();
    afx_msg void OnUpdateBoardSettings(CCmdUI* pCmdUI);
    afx_msg void OnUpdateInput(CCmdUI* pCmdUI);
    afx_msg void OnPauseField(UINT nID);
    afx_msg void OnFileProperty();
    afx_msg void OnUpdateFileProperty(CCmdUI* pCmdUI);
    afx_msg void OnFirstFrame();
    afx_msg void OnLastFrame();
    afx_msg void OnWriteRawFrames();
    afx_msg void OnEditCopy();
    afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
    afx_msg void OnPrevIndex();
    afx_msg void OnNextIndex();
    afx_msg void OnUpdateIndexSearch(CCmdUI* pCmdUI);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    friend class CViewDeckPort;
    void SetPoint(BOOL bIn);
    void GoTo(LONG nFrame);
    void PumpWaiting();
    void WaitForJobEnd();
    void WaitWithSilentShow(LONG nFrame, DWORD dwMilliseconds);
    BOOL NextFreeFileName(CString& strPath);
    void RegisterCallback();
    void FinishReacquire();
    void RestoreAfterRelease();
    void ShowWideFromEngine();
    int* SettingOf(UINT nID, const char** ppKey);
    void StopForSettings();
};
