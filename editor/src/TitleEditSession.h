// The timeline's title commands: adding, editing and moving a title through the title editor,
// copying and pasting a title, deleting it; the model follows the editor's timing while it is
// open and takes (or drops) its result when it closes.
#pragma once

#include <afxwin.h>

#include "TextSetting.h"

#include <memory>

class CMltAvi;

// What the title commands ask of the timeline panel and the view around it.
class CTitleEditHost {
public:
    virtual ~CTitleEditHost() = default;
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
    // One of the view's edit defaults (defTitleInLength, defTitleLength, defTitleOutLength).
    virtual LONG TitleDefault(int nDefValue) = 0;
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
};

class CTitleEditSession : public CTitleEditorOwner {
public:
    CTitleEditSession(CMltAvi& model, CTitleEditHost& host);
    ~CTitleEditSession() override;
    CTitleEditSession(const CTitleEditSession&) = delete;
    CTitleEditSession& operator=(const CTitleEditSession&) = delete;

    BOOL IsOpen() const { return m_pEditor != nullptr; }
    CTextSetting* GetEditor() const { return m_pEditor.get(); }
    // The editor is open and has finished (OK or Cancel closed it).
    BOOL IsTitleEditFinished() const { return m_pEditor != nullptr && m_pEditor->m_bClosed; }

    // The commands; each one answers nothing and refuses while an editor is open or the view
    // waits for a job.
    void AddOrEditTitle();
    void EditTitle();
    void EditTitleMotion();
    BOOL OpenTitleEditor(BOOL bMotion);
    void EndTitleEdit();
    void CopyTitle();
    void PasteTitle();
    void DeleteTitle();
    void RenderTitle();
    // The selection for a point on the title row (the frame under it); -1 when none.
    void SelectTitleAt(LONG nFrame);

    // The editor's timing into the model, and back.
    void ApplyTitleTiming(TitleTiming* pTiming) override;
    void SyncTitleEditorTiming(int nIndex);

    // Keys of the main window's filter: TRUE when the editor took it.
    BOOL MoveTitleByKey(UINT nVirtKey, BOOL bShift, BOOL bSheetForeground);

    // CTitleEditorOwner
    void Jump(LONG nFrame) override { m_Host.Jump(nFrame); }
    void Play() override { m_Host.Play(); }
    void StopAndWait(BOOL bReseek) override { m_Host.StopAndWait(bReseek); }
    BOOL IsStartFree(LONG nFrame) override;
    BOOL CanPlaceAt(LONG nFrame) override;
    void ResetSplitPoint() override { m_Host.ResetSplitPoint(); }
    void EditorClosed() override { m_Host.EditorClosed(); }

    // A copy of a title's objects in order, images as images; null when none could be made.
    static CTitleObj* CopyTitleObjects(const CTitleObj* pSource);
    // A settings block of the given size copied for the model (new[]), null without one.
    static BYTE* CopyBlock(const void* pBlock, DWORD nSize);

    struct TitleClipboard {
        BOOL bHasCopy = FALSE;
        DWORD nLength = 0;
        DWORD nInLength = 0;
        CString strInEffect;
        std::unique_ptr<BYTE[]> pInData;
        DWORD nInSize = 0;
        DWORD nOutLength = 0;
        CString strOutEffect;
        std::unique_ptr<BYTE[]> pOutData;
        DWORD nOutSize = 0;
        std::unique_ptr<CTitleObj> pTitle;
    };

    int m_nSelected = -1;
    int m_nEdited = -1;
    BOOL m_bNewTitle = FALSE;
    BOOL m_bSavedRendered = FALSE;
    BOOL m_bSwitchedSquare = FALSE;
    LONG m_nOpenPosition = 0;
    TitleClipboard m_Clipboard;
    // Where "TitleDef.dat" lies (the program's folder).
    CString m_strDefaultsFolder;

private:
    BOOL IsRefused() { return IsOpen() || m_Host.IsWaitingForJob(); }
    TitleTiming RecordOf(int nIndex) const;
    BOOL StartEditor(const CTitleObj* pTitle, const TitleTiming& timing, BOOL bTextEdit);
    void SwitchSquarePixelOn();
    // The editor's result into the model's entry (object, timing, effects and their blocks).
    void StoreResult(int nIndex, CTitleObj* pTitle, const TitleTiming& timing);
    void CloseEditor();

    CMltAvi& m_Model;
    CTitleEditHost& m_Host;
    std::unique_ptr<CTextSetting> m_pEditor;
};
