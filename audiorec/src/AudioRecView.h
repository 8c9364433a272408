// Zun Audio's one view: it owns the WAVE engine, takes and hands over the board, records the
// board's audio, plays the file back, drives the deck, serves the editor's edit requests and
// draws the four panels (level meter, input, output, trimming).
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include <SNDThread.h>
#include <SharedStateBlock.h>

#include "AudioLogic.h"
#include "Bars.h"
#include "RecLevelDlg.h"

class CAudioRecDoc;
class CMainFrame;

// CView has to stay the first base: MFC's message maps and runtime casts expect the CWnd part at
// the start of the object. CBarOwner is the narrow interface through which the bars query and
// steer the view.
class CAudioRecView : public CView, public CBarOwner {
    DECLARE_DYNCREATE(CAudioRecView)
public:
    CAudioRecView();
    ~CAudioRecView() override;

    CAudioRecDoc* GetDocument() const;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

    // ---- the board (hand-over and edit requests)
    void TakeBoard();
    // The frame calls this when the application loses activation and ReacquireHardware when it
    // becomes active again.
    void ReleaseHardware();
    void ReacquireHardware();
    // Reached from the frame's WM_ENDSESSION handler, and there just when the session really ends.
    void Shutdown();
    void ReturnEditRequest();
    void OnEditInOutChanged();

    // ---- files, recording and jobs
    BOOL OpenAudioFile();
    void StopEngine();
    int GetEngineState() const;
    void WaitPumping(DWORD dwMilliseconds);
    void SetAudioFormat(int nRate, int nBits, BOOL bStopFirst);
    BOOL NextFreeFileName(CString& strPath);
    BOOL ChooseRecordingFile(CString& strPath);
    void OnJobEnded();
    // After a capture the frame calls this before OnJobEnded, and then puts the play button back.
    void ResetPositionRange();
    void UpdatePositionSlider();
    // A nonzero playback state means the board is playing the file. Drawing depends on it: the
    // output panel's title turns yellow, the input panel's turns orange, and the meter stops
    // applying the record level.
    BOOL HasBoardPlayback() override { return m_Engine.GetPlaybackState() != 0; }
    int GetInputChannel() override { return m_nInputChannel; }
    void SelectDvInput(int nInput) override { SelectDeckInput(nInput); }
    void SelectDeckInput(int nChannel);
    int GetConnectedDeck() const;

    // ---- playback and the deck
    void OnPositionScroll(int nCode, int nPos, BOOL bResume);
    void OnSliderAction(int nAction, int nPos) override;
    void OnSliderScroll(UINT nSBCode, int nPos) override;
    void StartShuttle();
    void ToggleDeckJogMode();
    void WheelDeckJog(BOOL bForward, BOOL bKeyboard);
    BOOL DeckCommand(int nCode);
    LONG GetDeckTimecodeFrame(BOOL bWait);
    // Byte 590 of the mirror, or 0 when there is no mirror. Values 1 to 23 select a name from the
    // deck mode table at index mode - 1, so 2 reads "STOP"; 0 shows no name.
    int DeckMode() const { return m_pDvmill != NULL ? m_pDvmill[590] : 0; }
    // Bit 0x40 of byte 606 marks the status as valid. Without it the input panel adds a "." to the
    // deck line.
    BOOL DeckStatusValid() const { return m_pDvmill != NULL && (m_pDvmill[606] & 0x40) != 0; }
    // Shows the current position again with the frame report held back.
    void ReshowPosition();

    // ---- drawing
    void UpdateDisplay(BOOL bFull);
    void DrawLevelMeter(CDC* pDC, BOOL bFull);
    void DrawSourcePanel(CDC* pDC, BOOL bFull);
    void DrawFilePanel(CDC* pDC, BOOL bFull);
    void DrawTrimPanel(CDC* pDC, BOOL bFull);
    void DrawDigits(CDC* pDC, int x, int y, LPCTSTR lpszText);
    void DrawSunkenFrame(CDC* pDC, int left, int top, int right, int bottom);
    void DrawLevelText();
    void CreateDrawingResources();
    void FreeDrawingResources();
    CString FrameText(LONG nFrame) const;
    // Returns the address of a member font, so the caller must neither delete it nor keep it past
    // FreeDrawingResources.
    CFont* NameFont(const CString& strName);

    // The engine.
    CSNDThread m_Engine;
    CSliderCtrl m_wndLevelSlider;
    CLevelResetButton m_wndReset;

    // Board and shared memory.
    CommonMemory* m_pCommon = NULL;
    SharedStateBlock* m_pShared = NULL;
    // Null until a mirror is available, so each use tests it first. The drawing code reads it by
    // fixed byte offsets (577, 584 to 587, 590 and 606), which must match the layout behind the
    // pointer.
    const BYTE* m_pDvmill = NULL;
    // While FALSE, the meter reads zero and the input panel repeats its last texts instead of
    // asking the board.
    BOOL m_bBoardTaken = FALSE;
    // OnDraw calls TakeBoard as long as this is FALSE, and UpdateDisplay and DrawLevelText draw
    // nothing until it is set.
    BOOL m_bFirstPaintDone = FALSE;
    BOOL m_bReleased = FALSE;
    UINT_PTR m_nTakeBackTimer = 0;
    int m_nTakeBackTicks = 0;
    // Stands in for HasBoardPlayback while the board is not held, so the yellow title stays on the
    // right panel.
    BOOL m_bWasPlaying = FALSE;
    BOOL m_bRequestMode = FALSE;
    int m_nRequestIndex = 0;
    // Both marks are inclusive frame numbers: in 100 and out 129 make 30 frames. They are
    // unsigned, so compare them before subtracting; out below in would wrap.
    DWORD m_nIn = 0, m_nOut = 0;
    BOOL m_bShutDown = FALSE;

    // Settings and flags.
    WORD m_nInputChannel = 0;
    int m_nRate = 48000, m_nBits = 16;
    BOOL m_bJobRunning = FALSE, m_bRecording = FALSE, m_bReadOnly = FALSE;
    BOOL m_bRepeat = FALSE, m_bLimit = FALSE, m_bCap34 = FALSE, m_bAutoNames = FALSE, m_bCheckOverwrite = TRUE;
    BOOL m_bDrawSmpte = TRUE;
    LONG m_nLimitFrames = 5400;
    CString m_strNewFileName;
    BOOL m_bPal = FALSE;
    int m_nFps = 30;
    WORD m_nDeckProtocol = 0;
    // Percent; 100 leaves the metered peaks unscaled.
    int m_nRecordLevel = 100;

    // Deck and jog.
    BOOL m_bJogMode = FALSE;
    audiorec::WheelJog m_WheelJog;
    UINT_PTR m_nWheelTimer = 0;
    BOOL m_bKeyboardJog = FALSE;
    BOOL m_bSuppressContextMenu = FALSE;
    int m_nDragState = 0;
    BOOL m_bDragPause = FALSE, m_bDragSaved = FALSE;
    BOOL m_bSuppressDrawing = FALSE;

    // Drawing resources and display state.
    CBitmap m_BackBitmap, m_DigitBitmap;
    // m_MemDC is one scratch surface shared by the four panels. Each draws at its origin and
    // copies to the window before the next begins, so nothing may be expected to survive there
    // between panels.
    CDC m_MemDC, m_DigitDC;
    // The bitmaps the two memory DCs held at first. They must be selected back before ours can be
    // deleted.
    CBitmap* m_pOldBack = NULL;
    CBitmap* m_pOldDigit = NULL;
    // Indexed by the Pen enum in ViewDraw.cpp, whose order must match the colours the pens are
    // created with.
    CPen m_Pens[7];
    CBrush m_FaceBrush;
    CFont m_ArialFont, m_TimesFont, m_SjisFont;
    BOOL m_bResources = FALSE;
    // Partial updates paint over a full drawing, so UpdateDisplay refuses them until this is TRUE.
    // Freeing the resources clears it.
    BOOL m_bFullDrawDone = FALSE;
    audiorec::LevelHistory m_History;
    // Lit segment counts as they now stand on the screen. The meter repaints just the difference
    // from them, so they must change together with the pixels.
    int m_nHeldLeft = 0, m_nHeldRight = 0, m_nLastLeft = 0, m_nLastRight = 0;
    // The texts drawn last. They are compared to skip needless redraws and shown again while the
    // board is away.
    CString m_strInputLine, m_strDeckLine, m_strTimecode, m_strCounter;
    BOOL m_bInputTextsValid = FALSE;
    int m_nLastEngineState = -2;
    // Counts updates while recording; bit 16 of it switches the status text between bright and
    // dark red.
    int m_nBlink = 0;
    CString m_strLastName, m_strLastStatus;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnResetLevel();
    afx_msg void OnSendInOut();
    afx_msg void OnStartCapture();
    afx_msg void OnStartSyncCapture();
    afx_msg void OnUpdateStartCapture(CCmdUI* pCmdUI);
    afx_msg void OnUpdateStartSyncCapture(CCmdUI* pCmdUI);
    afx_msg void OnStop();
    afx_msg void OnUpdateNeedsWave(CCmdUI* pCmdUI);
    afx_msg void OnPlay();
    afx_msg void OnGoStart();
    afx_msg void OnGoEnd();
    afx_msg void OnPrevFrame();
    afx_msg void OnNextFrame();
    afx_msg void OnUpdateTransport(CCmdUI* pCmdUI);
    afx_msg void OnSetIn();
    afx_msg void OnSetOut();
    afx_msg void OnUpdateSetInOut(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSendInOut(CCmdUI* pCmdUI);
    afx_msg void OnInput(UINT nID);
    afx_msg void OnUpdateInput(CCmdUI* pCmdUI);
    afx_msg void OnFormat(UINT nID);
    afx_msg void OnUpdateFormat(CCmdUI* pCmdUI);
    afx_msg void OnRepeat();
    afx_msg void OnUpdateRepeat(CCmdUI* pCmdUI);
    afx_msg void OnCap34();
    afx_msg void OnUpdateCap34(CCmdUI* pCmdUI);
    afx_msg void OnLimitTime();
    afx_msg void OnUpdateLimitTime(CCmdUI* pCmdUI);
    afx_msg void OnAutoNames();
    afx_msg void OnUpdateAutoNames(CCmdUI* pCmdUI);
    afx_msg void OnCheckOverwrite();
    afx_msg void OnUpdateCheckOverwrite(CCmdUI* pCmdUI);
    afx_msg void OnBoardProperties();
    afx_msg void OnUpdateBoardProperties(CCmdUI* pCmdUI);
    afx_msg void OnRecLevel();
    afx_msg void OnNewFilePost();
    afx_msg void OnFileProperties();
    afx_msg void OnUpdateFileProperties(CCmdUI* pCmdUI);
    afx_msg void OnFrameCounter();
    afx_msg void OnUpdateFrameCounter(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNotRecording(CCmdUI* pCmdUI);
    afx_msg void OnDeckButton(UINT nID);
    afx_msg void OnSyncRec();
    afx_msg void OnUpdateSyncRec(CCmdUI* pCmdUI);
    afx_msg void OnJog(UINT nID);
    afx_msg void OnShuttle();
    afx_msg void OnShuttleEnd();
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* Frame() const;
    void RegisterCallback();
    void ResetSlider(LONG nEnd);
    void ShowSelection();
    void RightButtonPause();
    void StartRecording(BOOL bSync);
    void SetRecordLevel(int nLevel);
    void DrawLine(CDC* pDC, int x0, int y0, int x1, int y1, CPen& pen);
};

// The deck sequences' view of the board: the view's retried command, the mirror's mode byte,
// and waits that keep the window's messages flowing.
class DeckPortOfView : public audiorec::DeckPort {
public:
    // Keeps a bare pointer, so the view must outlive the port.
    explicit DeckPortOfView(CAudioRecView* pView) : m_pView(pView) {}
    BOOL Send(int nCode) override { return m_pView->DeckCommand(nCode); }
    int Mode() override { return m_pView->DeckMode(); }
    BOOL WaitMode(const std::function<bool(int)>& until, DWORD dwMilliseconds) override;
    // The tick count wraps to 0 after about 49.7 days, so measure intervals by unsigned
    // subtraction rather than by comparing two times.
    DWORD Now() override { return ::GetTickCount(); }

private:
    CAudioRecView* m_pView;
};
