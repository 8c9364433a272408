// The services of the timeline panel and the view that the panel's command sets use.
#pragma once

#include <afxwin.h>

class CTextSetting;

// What the timeline's title and transition commands ask of the timeline panel and the view
// around it.
class CTimelineCommandHost {
public:
    virtual ~CTimelineCommandHost() = default;
    // The view waits for a job to stop.
    virtual BOOL IsWaitingForJob() = 0;
    virtual void StopAndWait(BOOL bReseek) = 0;
    virtual BOOL PushUndo() = 0;
    virtual void DiscardLastUndo() = 0;
    virtual void SetModified() = 0;
    virtual void RedrawTracks() = 0;
    // The film strip rebuilt from column 0 with the current origin.
    virtual void RebuildStrip() = 0;
    // The engine seeks to the frame and the timeline shows it.
    virtual void Jump(LONG nFrame) = 0;
    virtual void Play() = 0;
    virtual void ResetSplitPoint() = 0;
    // One of the view's edit defaults (a DefValue).
    virtual LONG EditDefault(int nDefValue) = 0;
    // The preview side of a new editor (panel, key colour, video rectangle, effect names), then
    // its window; FALSE when the window could not be made.
    virtual BOOL CreateEditorWindow(CTextSetting* pEditor) = 0;
    virtual BOOL IsSquarePixelOn() = 0;
    virtual void SendViewCommand(UINT nID) = 0;
    // The main window's accelerators: 0 none, else the table's resource id.
    virtual void SetAccelerators(UINT nTable) = 0;
    // The model's loop play back to the view's repeat setting.
    virtual void RestoreLoopPlay() = 0;
    virtual BOOL IsCtrlHeld() = 0;
    // A full-quality render of the title into its segment file; TRUE when rendered.
    virtual BOOL RenderTitleNow(int nIndex) = 0;
    // The editor closed itself: EndTitleEdit is to run once the editor's own call returned.
    virtual void EditorClosed() = 0;
    // The editor is open and ready (or 0 when closed): the preview panel forwards to it.
    virtual void SetPreviewEditor(CTextSetting* pEditor) = 0;

    // ---- transitions and fades ----
    virtual BOOL IsTitleEditorOpen() = 0;
    // The position slider spans the timeline's frames again.
    virtual void UpdatePositionRange() = 0;
    virtual void RestartOverlay() = 0;
    // A full-quality render of the transition into its segment file; TRUE when rendered.
    virtual BOOL RenderTransitionNow(int nTransition) = 0;
    // The Transition dialog on a transition of the model: FALSE for Cancel (the dialog put the
    // parameters back), else the chosen effect name and duration.
    virtual BOOL RunTransitionDialog(int nTransition, CString& strName, LONG& nDuration) = 0;
    // A colour clip of those frames (0..nOut) into Main AV before the index, or after the last
    // clip for an index past the end; FALSE when it cannot be added.
    virtual BOOL PutColorClip(int nIndex, LPCTSTR lpszName, LONG nOut) = 0;
};
