// The timeline's title commands: adding, editing and moving a title through the title editor,
// copying and pasting a title, deleting it; the model follows the editor's timing while it is
// open and takes (or drops) its result when it closes.
#pragma once

#include <afxwin.h>

#include "TextSetting.h"
#include "TimelineCommandHost.h"

#include <memory>

class CMltAvi;

class CTitleEditSession : public CTitleEditorOwner {
public:
    CTitleEditSession(CMltAvi& model, CTimelineCommandHost& host);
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

    // ---- title data files (".tdf": one title without its place on the timeline) ----
    // The path with its file name's trailing number counted up (the suite's numbering); the
    // new file name with its extension goes to pName.
    static void NextNumberedFileName(CString& strPath, CString* pName);
    // The first free name after "ttl0000.tdf" in the folder (which ends with its separator).
    static CString ProposeTitleFileName(const CString& strFolder);
    // Stores the selected title, or reads one: with ppTitle only its object is handed over
    // (the caller owns it; the model is untouched), else the title is added at the cursor.
    BOOL SerializeTitleData(CArchive& ar, CTitleObj** ppTitle);
    // The selected title into a new file; a write error deletes the partly written file.
    BOOL SaveTitleDataFile(LPCTSTR lpszPath);
    BOOL LoadTitleDataFile(LPCTSTR lpszPath);
    // The two commands with their file dialogs ("TitleSaveDir" is the folder of both).
    void SaveTitleData();
    void LoadTitleData();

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
    CTimelineCommandHost& m_Host;
    std::unique_ptr<CTextSetting> m_pEditor;
};
