// The timeline panel: the ruler, the film strip and the five track rows of the editor's one
// timeline model.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include <MltAvi.h>

#include "ClipInfoSheet.h"
#include "TimelineGeometry.h"
#include "TitleEditSession.h"
#include "TransitionCommands.h"

class CTesmarView;

// The editor's main window as the shared edit-request table names its owner.
uint32_t MainWindowWord();

class CTimelinePnl : public CWnd, public CTimelineCommandHost {
public:
    CTimelinePnl();
    ~CTimelinePnl() override;

    BOOL CreatePanel(CWnd* pParent, const RECT& rect);

    void SetSmallDisplay(BOOL bSmall);
    // Without the film strip the rows start right under the ruler.
    void ApplyStripLayout();
    // The clip a popup picked, else the Insert AV or the Main AV clip at the cursor.
    BOOL GetSelectedClip(CString* pPath, LONG* pIn, LONG* pOut);
    long FrameToX(long nFrame) const { return m_Geometry.FrameToX(nFrame); }
    long XToFrame(long x) const { return m_Geometry.XToFrame(x); }
    int GetTrackTop(int nRow) const { return m_Geometry.GetTrackTop(nRow); }

    void DrawHeader(CDC* pDC);
    void DrawScaleLabel(CDC* pDC, uint32_t nFramesPerColumn);
    void DrawTimeline(CDC* pDC = NULL);
    void DrawTracks(CDC* pDC);
    void DrawTrackItem(CDC* pDC, int nIndex, CRect rect, int nRow);
    void DrawCursorLine(CDC* pDC, BOOL bEraseOnly);
    void RedrawTracks();
    void UpdateScaleSlider();
    void SetTimeScale(uint32_t nFramesPerColumn);
    void FitScale();
    void Relayout();
    // The number of film-strip columns for the panel's width (a partial last one included).
    void ComputeColumns();

    // ---- transport (TimelineTransport.cpp) ----
    // The engine's transport state: 0 stop, 1 capture, 2 play, 3 record, 4 shuttle; -1 while
    // it runs a job without one.
    int GetPlayState() const;
    void OnTransportAction(int nCode, int nPos, BOOL bResume);
    void StopAndWait(BOOL bReseek);
    void Stop(BOOL bEndBoard);
    void Play();
    void StartShuttle();
    void StepBackward();
    void StepForward();
    void GoPrevClip();
    void GoNextClip();
    void GoTopFrame();
    void GoEndFrame();
    void PageBackward();
    void PageForward();
    void ScrollLeft();
    void ScrollRight();
    void GoPlayStart();
    void ClearTimeline();
    void OnTransportEnded();
    void RecalcVisibleColumns();
    // The frame under the pixel just left of the track scroll bar.
    uint32_t GetLastVisibleFrame() const;
    LONG AlignToScale(LONG nFrame) const;
    void WaitPlaybackQueue(DWORD nMilliseconds);
    // Seeks with the position reports off, then redraws the timeline when the frame is in
    // view and rebuilds the strip around it otherwise.
    void Reseek(LONG nFrame);
    BOOL PrepareBoardPlayback(BOOL bReseek);
    void UpdateThumbnails(int nFirstColumn, LONG nOrigin);
    // Keys of the edit-request table after a clip of a track kind (1, 3, 4, 5) changed index.
    void OnEditClipRemoved(int nIndex, int nKind);
    void OnEditClipInserted(int nIndex, int nKind);
    void OnEditClipMoved(int nNewIndex, int nOldIndex, int nKind);
    // Hands a clip to the partner program that edits it (the capture program, the audio
    // program for Ex Audio kinds 4 and 5) through the shared edit-request table.
    BOOL OpenClipInOtherProgram(int nKind, int nIndex, LPCTSTR lpszPath, LONG nFrame, LONG nIn, LONG nOut);
    // The Main AV clip at the cursor, else the Insert AV clip there, to the capture program.
    BOOL OpenInCaptureProgram();
    // The partner program editing the clip (kind 1 Main AV, 3 Insert AV) learns its new in and
    // out points.
    void UpdateEditRequest(int nIndex, int nKind);
    // The in and out points a partner program sent back in that entry go to the clip the entry
    // names (one undo step); the entry's done flag is cleared.
    void ApplyExternalEdit(int nRequest);
    // Every entry of this editor whose partner sent points back.
    void ApplyReturnedRequests();
    // The clip at the cursor (Insert AV first) starts, or ends, at the cursor's frame.
    void SetInPoint();
    void SetOutPoint();
    // The position slider spans the timeline's frames.
    void UpdatePositionRange();
    int EditTargetAtCursor(LONG* pFrame, int* pIndex, LONG* pIn, LONG* pOut);

    // ---- commands on one clip (TimelineClips.cpp) ----
    // The clip a command works on: the Insert AV clip at the cursor (3), else the Main AV clip
    // there (1); 0 when there is none.
    int FindCommandClip(int* pIndex);
    void DeleteSelectedClip();
    // The Main AV or Insert AV clip at the cursor becomes two clips, the second starting there.
    void SeparateClip();
    // Main AV holds clips, and an Insert AV clip lies at the cursor or no transition does.
    BOOL CanSeparateAtCursor();
    // The Trimming dialog for the command's clip.
    void TrimClip();

    // ---- searches (TimelineSearch.cpp) ----
    // The cursor to the previous or next scene change, or to the previous or next recording
    // break (another recording date or time, or a timecode jump).
    void SearchScene(BOOL bNext);
    void SearchIndex(BOOL bForward);

    // ---- files on the timeline and the project's sections (TimelineFiles.cpp) ----
    static int GetMediaType(LPCTSTR lpszPath);
    void InsertFileAt(LPCTSTR lpszPath, LONG nIn, LONG nOut);
    // The Main AV clip at the cursor, -1 when none is there.
    int GetCursorClipIndex();
    // The clip into Main AV before the index, or after the last clip when the index is past
    // the end; FALSE when it cannot be added.
    BOOL PutMainClip(int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut);
    // The cursor to the clip's start, with the scale fitted to the timeline.
    void ShowClip(int nIndex);
    BOOL AddClipByKind(int nKind, LPCTSTR lpszPath, LONG nIn, LONG nOut);
    BOOL InsertClipByKind(int nKind, int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut);
    BOOL AddInsClipByKind(int nKind, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition);
    BOOL InsertInsClipByKind(int nKind, int nIndex, LPCTSTR lpszPath, LONG nIn, LONG nOut, LONG nPosition);
    void SerializeTracks(CArchive& ar, DWORD nMainCount);
    void SerializeEffects(CArchive& ar);
    // The header column's double click: an AVI file at the cursor.
    void AskAndInsertFile();

    // ---- titles and transitions, the panel's side (TimelineTitles.cpp) ----
    // The title row's popup hit: the title under the point (screen coordinates) is selected.
    BOOL HitTitle(CPoint ptScreen);
    BOOL IsTitleEditFinished() const { return m_TitleEdit.IsTitleEditFinished(); }
    void EndTitleEdit() { m_TitleEdit.EndTitleEdit(); }
    BOOL IsWaitingForJob() override;
    BOOL PushUndo() override;
    void DiscardLastUndo() override;
    void SetModified() override;
    void RebuildStrip() override;
    void Jump(LONG nFrame) override;
    void ResetSplitPoint() override;
    LONG EditDefault(int nDefValue) override;
    BOOL CreateEditorWindow(CTextSetting* pEditor) override;
    BOOL IsSquarePixelOn() override;
    void SendViewCommand(UINT nID) override;
    void SetAccelerators(UINT nTable) override;
    void RestoreLoopPlay() override;
    BOOL IsCtrlHeld() override;
    BOOL RenderTitleNow(int nIndex) override;
    void EditorClosed() override;
    void SetPreviewEditor(CTextSetting* pEditor) override;
    BOOL IsTitleEditorOpen() override { return m_TitleEdit.IsOpen(); }
    void RestartOverlay() override;
    BOOL RenderTransitionNow(int nTransition) override { return m_Model.RenderTransition(nTransition, TRUE); }
    BOOL RunTransitionDialog(int nTransition, CString& strName, LONG& nDuration) override;
    BOOL PutColorClip(int nIndex, LPCTSTR lpszName, LONG nOut) override;
    // The transition band's popup hit (screen coordinates): the transition there is selected.
    BOOL HitTransition(CPoint ptScreen);
    // Posted to the panel once the title editor closed, so that the editor is deleted outside
    // its own OK or Cancel.
    static constexpr UINT kTitleEditClosed = WM_APP + 0x47;
    afx_msg LRESULT OnTitleEditClosed(WPARAM, LPARAM);

    // ---- clip information sheets (ClipSheets.cpp) ----
    // The sheet of the video clip the popup picked, else of the one at the cursor.
    void ShowClipProperties();
    // The sheet of the Ex Audio clip the popup picked.
    void ShowTrackClipProperties();
    // The recording data of the clip now at the cursor into the open video clip sheet.
    void UpdateClipInfoPage();
    // What the last popup picked (none until a popup's hit test sets them).
    clipinfo::VideoPick m_VideoPick;
    int m_nPickedExTrack = -1;
    int m_nPickedExIndex = -1;
    // The video clip sheet while it is shown (not owned).
    CFilePropertySheet* m_pInfoSheet = NULL;

    CMltAvi m_Model;
    CTitleEditSession m_TitleEdit{m_Model, *this};
    CTransitionCommands m_Transitions{m_Model, *this};
    CStringArray m_EffectTitles;
    CTesmarView* m_pView = NULL;
    CSliderCtrl* m_pPositionSlider = NULL;
    CSliderCtrl m_wndZoom;
    CScrollBar m_wndTrackScroll;
    TimelineGeometry m_Geometry;
    BOOL m_bSmall = FALSE;
    BOOL m_bPal = TRUE;
    BOOL m_bShowFilmStrip = TRUE;
    int m_nScrollWidth = 16;
    int m_nFramesPerSecond = 25;
    DWORD m_nDvFrameBytes = 144000;
    BOOL m_bRippleEdit = FALSE;
    // Record to track 3,4 from Ex Audio 2.
    BOOL m_bTransit34 = FALSE;
    int m_nSearch = 0;
    CPoint m_CursorA, m_CursorB;
    CFont m_Font;
    CFont m_SmallFont;
    BOOL m_bLoading = FALSE;
    // Transport state.
    LONG m_nPlayStart = -1;
    BOOL m_bJobStarted = FALSE;
    BOOL m_bStepping = FALSE;
    BOOL m_bStopping = FALSE;
    BOOL m_bThumbBusy = FALSE;
    BOOL m_bButtonUpPending = FALSE;
    BOOL m_bScrubbing = FALSE;
    LONG m_nSavedNextFrame = 0;
    int m_nAutoScroll = 0;
    int m_nPageColumns = 1;
    BOOL m_bSliderTracking = FALSE;
    int m_nSliderPlayState = 0;
    BOOL m_bSliderPause = FALSE;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int DataRight() const;
    void FillFace(CDC* pDC, int l, int t, int r, int b);
};
