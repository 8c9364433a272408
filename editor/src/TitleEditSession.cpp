/*
 * Runs the life of one title edit: it opens the editor on a new or existing title, passes timing
 * changes to the model while the window is up, and on closing stores, restores or deletes the
 * title. An undo snapshot is pushed before the model is changed and discarded when the edit comes
 * to nothing. m_nEdited has to follow the title through each SortTitle, since sorting can change
 * its index, while m_nSelected names the title that commands act on. Copy, paste, delete, render
 * and the title data files work on the same model, and the commands that change it first stop
 * playback through the host.
 */
#include "TitleEditSession.h"

#include "DefSheet.h"
#include "MltAvi.h"
#include "TextColors.h"
#include "resource.h"

#include <MediaUtil.h>
#include <fxbroker.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const char kNoMemory[] = "メモリが確保できません。";
const char kDissolve[] = "Dissolve";

void NoMemoryMessage() { ::MessageBox(NULL, kNoMemory, NULL, MB_OK); }

BOOL IsImageObject(const CTextObj* pObject) { return pObject != nullptr && pObject->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj)); }

// A block the title editor handed back (malloc'd, the effect's own size) as the model keeps
// blocks; the editor's block is freed.
BYTE* TakeEditorBlock(const CString& strEffect, void*& pBlock, DWORD* pSize)
{
    *pSize = 0;
    BYTE* pCopy = nullptr;
    if (pBlock != nullptr) {
        const UINT nSize = ::EffGetParamSize(strEffect);
        pCopy = CTitleEditSession::CopyBlock(pBlock, nSize);
        // The size is reported together with a copy, so a failed allocation gives null and 0 and
        // never a size without a block.
        if (pCopy != nullptr)
            *pSize = nSize;
    }
    std::free(pBlock);
    pBlock = nullptr;
    return pCopy;
}

}  // namespace

CTitleEditSession::CTitleEditSession(CMltAvi& model, CTimelineCommandHost& host)
    : m_strDefaultsFolder(CTextSetting::ProgramFolderPath()), m_Model(model), m_Host(host)
{
}

CTitleEditSession::~CTitleEditSession() = default;

// The copy comes from new[], so it has to be released with delete[], unlike the editor's malloc'd
// blocks. Null is returned for a null source, a zero size and a failed allocation alike.
BYTE* CTitleEditSession::CopyBlock(const void* pBlock, DWORD nSize)
{
    if (pBlock == nullptr || nSize == 0)
        return nullptr;
    BYTE* pCopy = new (std::nothrow) BYTE[nSize];
    if (pCopy != nullptr)
        std::memcpy(pCopy, pBlock, nSize);
    return pCopy;
}

// Builds an independent title holding the same objects in the same order; the caller owns it. An
// object that cannot be added is left out and the copying goes on.
CTitleObj* CTitleEditSession::CopyTitleObjects(const CTitleObj* pSource)
{
    if (pSource == nullptr)
        return nullptr;
    CTitleObj* pCopy = new CTitleObj;
    if (pCopy == nullptr)
        return nullptr;
    for (int i = 0; i < pSource->GetCount(); ++i) {
        const CTextObj* pFrom = pSource->GetAt(i);
        // The container has a separate add call for each kind, so the kind is settled before the
        // contents are copied.
        CTextObj* pTo = IsImageObject(pFrom) ? static_cast<CTextObj*>(pCopy->AddBitmapObj()) : pCopy->AddTextObj();
        if (pTo != nullptr)
            pTo->CopyFrom(pFrom);
    }
    return pCopy;
}

// Describes a model title in the editor's terms. The settings pointers are the model's own blocks,
// not copies, so the record must not free them. An index without a title gives a default record.
TitleTiming CTitleEditSession::RecordOf(int nIndex) const
{
    TitleTiming timing;
    const CMltAvi::Title* t = m_Model.GetTitle(nIndex);
    if (t == nullptr)
        return timing;
    timing.nStart = static_cast<LONG>(t->nStart);
    timing.nIn = static_cast<LONG>(t->nInLength);
    timing.strInEffect = t->strInName;
    timing.pInSettings = t->pInData;
    timing.nOut = static_cast<LONG>(t->nOutLength);
    // The model keeps the whole length, so the hold is what the two motions leave: length 100 with
    // 15 in and 15 out gives 70.
    timing.nHold = static_cast<LONG>(t->nLength - t->nOutLength - t->nInLength);
    timing.strOutEffect = t->strOutName;
    timing.pOutSettings = t->pOutData;
    return timing;
}

// Remembers whether this session did the switching, so that EndTitleEdit toggles the view back in
// that case alone and leaves a view that was already square as it is.
void CTitleEditSession::SwitchSquarePixelOn()
{
    m_bSwitchedSquare = FALSE;
    if (!m_Host.IsSquarePixelOn()) {
        m_Host.SendViewCommand(ID_PREVIEW_SQUARE);
        m_bSwitchedSquare = TRUE;
    }
}

// Creates the editor and its window. On failure m_pEditor is null again and the caller has to take
// back its own changes to the model and the undo list.
BOOL CTitleEditSession::StartEditor(const CTitleObj* pTitle, const TitleTiming& timing, BOOL bTextEdit)
{
    m_pEditor = std::make_unique<CTextSetting>(pTitle, timing, "Title", nullptr, 0);
    m_pEditor->m_pOwner = this;
    m_pEditor->m_pModel = &m_Model;
    m_pEditor->m_bTextEdit = bTextEdit;
    m_pEditor->m_nTitleWidth = 720;
    if (!m_Host.CreateEditorWindow(m_pEditor.get())) {
        // The back pointer is cleared before the editor is destroyed, so that its teardown finds
        // no session to call.
        m_pEditor->m_pOwner = nullptr;
        m_pEditor.reset();
        return FALSE;
    }
    m_Host.SetPreviewEditor(m_pEditor.get());
    return TRUE;
}

void CTitleEditSession::SelectTitleAt(LONG nFrame)
{
    // -1 means no selection, the value EditTitle tests for.
    if (!m_Model.GetTitleAtFrame(nFrame, &m_nSelected))
        m_nSelected = -1;
}

void CTitleEditSession::AddOrEditTitle()
{
    if (IsRefused())
        return;
    m_Host.StopAndWait(TRUE);
    const LONG p = m_Model.GetPosition();
    int nAt = -1;
    // A title under the playhead is edited instead of a new one being added. The index must be
    // stored before EditTitle is called, because with -1 there EditTitle would come straight back
    // here.
    if (m_Model.GetTitleAtFrame(p, &nAt)) {
        m_nSelected = nAt;
        EditTitle();
        return;
    }
    const LONG nIn = m_Host.EditDefault(defTitleInLength);
    const LONG nBody = m_Host.EditDefault(defTitleLength);
    const LONG nOut = m_Host.EditDefault(defTitleOutLength);
    // A new title needs free room at the playhead and a clip there. The test comes before the
    // snapshot, so giving up here leaves nothing to discard.
    if (!m_Model.IsTitleRangeFree(-1, p, nBody) || !m_Model.GetClipAtFrame(p, NULL, NULL, NULL, NULL, FALSE))
        return;

    std::unique_ptr<CTitleObj> pTitle(new CTitleObj);
    CTextObj* pText = pTitle != nullptr ? pTitle->AddTextObj() : nullptr;
    if (pText == nullptr) {
        NoMemoryMessage();
        return;
    }
    // Without a defaults file the body gets the configured text colour, or light grey when none is
    // stored.
    if (!CTextSetting::LoadTitleDefaultsFrom(m_strDefaultsFolder + "TitleDef.dat", pText)) {
        const UINT colour = AfxGetApp() != nullptr ? AfxGetApp()->GetProfileInt("Config", "TextColor", 0xC0C0C0) : 0xC0C0C0;
        CTextColors::SolidFill(pText, CTextColors::body)[1] = static_cast<LONG>(colour);
    }

    if (!m_Host.PushUndo())
        return;
    // Added in 64 bits and capped at the largest LONG, since lengths are cast to LONG elsewhere.
    // Defaults of 15, 120 and 15 give 150; three of 0x40000000 would give 0xC0000000 and are
    // capped to 0x7FFFFFFF.
    const ULONGLONG total = static_cast<ULONGLONG>(nIn) + static_cast<ULONGLONG>(nBody) + static_cast<ULONGLONG>(nOut);
    // Both motions start as a dissolve without a settings block. The title object passes to the
    // model here, so nothing is left to delete if the result is negative.
    const int n = m_Model.AddTitle(static_cast<DWORD>(p), static_cast<DWORD>(nIn), kDissolve, NULL, 0,
                                   total > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<DWORD>(total), static_cast<DWORD>(nOut),
                                   kDissolve, NULL, 0, pTitle.release());
    if (n < 0) {
        m_Host.DiscardLastUndo();
        return;
    }
    m_nEdited = n;
    m_Host.RedrawTracks();
    // The model may have shortened the title (and then dropped its motions).
    if (!StartEditor(m_Model.GetTitleObj(n), RecordOf(n), TRUE)) {
        m_Model.DeleteTitle(n);
        m_Host.RedrawTracks();
        m_Host.DiscardLastUndo();
        return;
    }
    // Tells EndTitleEdit to delete the title on cancel, where an existing one gets its opening
    // timing back.
    m_bNewTitle = TRUE;
    m_nOpenPosition = p;
    SwitchSquarePixelOn();
    m_Host.SendViewCommand(ID_PREVIEW_FULL);
    m_Host.SetAccelerators(0);
}

void CTitleEditSession::EditTitle()
{
    if (m_nSelected == -1)
        AddOrEditTitle();
    else
        OpenTitleEditor(FALSE);
}

void CTitleEditSession::EditTitleMotion() { OpenTitleEditor(TRUE); }

// Opens the editor on the selected title, on its motions if bMotion is set and otherwise on its
// text. The return value tells whether an editor is now open.
BOOL CTitleEditSession::OpenTitleEditor(BOOL bMotion)
{
    if (IsRefused())
        return FALSE;
    m_Host.StopAndWait(TRUE);
    const int n = m_nSelected;
    if (m_Model.GetTitle(n) == nullptr)
        return FALSE;
    const CTitleObj* pTitle = m_Model.GetTitleObj(n);
    // The rendered state is taken from the title for the duration of the edit and kept here, so
    // that a cancelled edit can give it back.
    m_bSavedRendered = m_Model.TakeTitleRendered(n);
    LONG p = m_Model.GetPosition(), nFirst = 0, nLast = 0;
    m_Model.GetTitleSpan(n, &nFirst, &nLast);
    // The playhead has to stand within the title: for a span of 100 to 149, positions 90 and 200
    // both become 100, while 120 stays.
    if (p < nFirst || p > nLast)
        p = nFirst;
    m_Host.Jump(p);
    if (pTitle == nullptr) {
        NoMemoryMessage();
        return FALSE;
    }
    m_nEdited = n;
    // The snapshot must precede the editor, because ApplyTitleTiming changes the model while the
    // window is still open.
    if (!m_Host.PushUndo()) {
        m_Model.RestoreTitleRendered(n, m_bSavedRendered);
        return FALSE;
    }
    if (!StartEditor(pTitle, RecordOf(n), !bMotion)) {
        m_Model.RestoreTitleRendered(n, m_bSavedRendered);
        m_Host.DiscardLastUndo();
        return FALSE;
    }
    m_bNewTitle = FALSE;
    m_nOpenPosition = p;
    SwitchSquarePixelOn();
    if (!bMotion)
        m_Host.ResetSplitPoint();
    m_Host.SetAccelerators(IDR_TITLE_ACCEL);
    return TRUE;
}

// Writes the editor's timing into the model first and asks afterwards whether the title fits
// there, rolling back if it does not. The model thus holds the trial values for a moment.
void CTitleEditSession::ApplyTitleTiming(TitleTiming* pTiming)
{
    const CMltAvi::Title* t = m_Model.GetTitle(m_nEdited);
    if (t == nullptr || pTiming == nullptr)
        return;
    // Kept by value, because the setters below change the very record t points to.
    const DWORD nOldStart = t->nStart, nOldLength = t->nLength, nOldIn = t->nInLength, nOldOut = t->nOutLength;
    // Summed in 64 bits so that large parts cannot overflow before the range test.
    const LONGLONG total = static_cast<LONGLONG>(pTiming->nIn) + pTiming->nHold + pTiming->nOut;
    BOOL bAccepted = FALSE;
    // A start or length the model cannot hold (negative, or past 31 bits) is refused as an overlap is.
    if (pTiming->nStart >= 0 && pTiming->nIn >= 0 && pTiming->nOut >= 0 && total >= 0 && total <= 0x7FFFFFFF) {
        m_Model.SetTitleStart(m_nEdited, static_cast<DWORD>(pTiming->nStart));
        m_Model.SetTitleLength(m_nEdited, static_cast<DWORD>(total));
        // Only the lengths are of interest here; the effect names reach the model in StoreResult.
        m_Model.SetTitleMotion(m_nEdited, static_cast<DWORD>(pTiming->nIn), nullptr, static_cast<DWORD>(pTiming->nOut),
                               nullptr);
        // A new start can carry the title past a neighbour, so the index is renewed before
        // CanPlaceTitle is asked about it.
        m_nEdited = m_Model.SortTitle(m_nEdited);
        if (m_Model.CanPlaceTitle(m_nEdited, pTiming->nStart)) {
            // A title of some length is done here: the editor already shows these values and needs
            // no sync.
            if (total != 0) {
                m_Host.RedrawTracks();
                return;
            }
            // A total of 0 becomes a title of one frame without motions, for instance 0 in, 0
            // hold, 0 out is stored as length 1.
            m_Model.SetTitleLength(m_nEdited, 1);
            m_Model.SetTitleMotion(m_nEdited, 0, nullptr, 0, nullptr);
            // One frame may still meet a title starting right there.
            bAccepted = m_Model.CanPlaceTitle(m_nEdited, pTiming->nStart);
        }
    }
    // Reached with the title possibly sorted to another place, so after the old values are back it
    // is sorted once more.
    if (!bAccepted) {
        m_Model.SetTitleStart(m_nEdited, nOldStart);
        m_Model.SetTitleLength(m_nEdited, nOldLength);
        m_Model.SetTitleMotion(m_nEdited, nOldIn, nullptr, nOldOut, nullptr);
        m_nEdited = m_Model.SortTitle(m_nEdited);
    }
    // The model now differs from what the editor asked for, by the rollback or by the one-frame
    // length, so the editor's numbers are brought into line.
    SyncTitleEditorTiming(m_nEdited);
    m_Host.RedrawTracks();
}

// Copies just the four timing values back into the editor; its effect names and settings blocks
// stay as the user left them.
void CTitleEditSession::SyncTitleEditorTiming(int nIndex)
{
    const CMltAvi::Title* t = m_Model.GetTitle(nIndex);
    if (t == nullptr || m_pEditor == nullptr)
        return;
    TitleTiming& w = m_pEditor->m_workingTiming;
    w.nStart = static_cast<LONG>(t->nStart);
    w.nIn = static_cast<LONG>(t->nInLength);
    w.nOut = static_cast<LONG>(t->nOutLength);
    w.nHold = static_cast<LONG>(t->nLength - t->nOutLength - t->nInLength);
    m_pEditor->UpdateMotionPage();
}

// Puts an accepted edit into the model, which takes over pTitle. The settings blocks behind timing
// are freed here through the copy w, so the caller must not use those pointers afterwards.
void CTitleEditSession::StoreResult(int n, CTitleObj* pTitle, const TitleTiming& timing)
{
    TitleTiming w = timing;
    m_Model.SetTitleObj(n, pTitle);
    // A render made from the former contents no longer matches the title.
    m_Model.DiscardTitleRender(n);
    m_Model.SetTitleStart(n, static_cast<DWORD>(w.nStart));
    m_Model.SetTitleLength(n, static_cast<DWORD>(w.nIn + w.nHold + w.nOut));
    m_Model.SetTitleMotion(n, static_cast<DWORD>(w.nIn), w.strInEffect, static_cast<DWORD>(w.nOut), w.strOutEffect);
    DWORD nInSize = 0, nOutSize = 0;
    BYTE* pIn = TakeEditorBlock(w.strInEffect, w.pInSettings, &nInSize);
    m_Model.SetTitleInData(n, pIn, nInSize);
    BYTE* pOut = TakeEditorBlock(w.strOutEffect, w.pOutSettings, &nOutSize);
    m_Model.SetTitleOutData(n, pOut, nOutSize);
}

// Closes the edit in one of four ways: a cancelled new title is deleted, a cancelled existing one
// gets its timing back, an accepted one with objects is stored, and an accepted one without
// objects is deleted.
void CTitleEditSession::EndTitleEdit()
{
    if (m_pEditor == nullptr)
        return;
    m_Host.SendViewCommand(ID_PREVIEW_RESTORE);
    if (m_bSwitchedSquare) {
        m_Host.SendViewCommand(ID_PREVIEW_SQUARE);
        m_bSwitchedSquare = FALSE;
    }
    m_Host.StopAndWait(TRUE);
    m_Host.SetPreviewEditor(nullptr);
    // Moved into a local so that a further call finds m_pEditor null and returns, while the result
    // and the opening timing stay readable until the reset near the end.
    std::unique_ptr<CTextSetting> pEditor = std::move(m_pEditor);
    pEditor->m_pOwner = nullptr;
    const BOOL bOk = pEditor->m_nResult == 1;
    int n = m_nEdited;

    std::unique_ptr<CTitleObj> pResult;
    TitleTiming timing;
    if (bOk) {
        // What is taken from the editor belongs to this function from here on, so the branches for
        // an accepted edit must either pass on or free the title and both settings blocks.
        pResult.reset(pEditor->TakeWorkingTitle());
        timing = pEditor->TakeWorkingTiming();
    }
    const BOOL bObjects = pResult != nullptr && pResult->GetCount() > 0;
    // Done before the outcome is handled: a cancelled edit keeps its render this way, and
    // StoreResult discards it for an accepted one.
    if (!m_bNewTitle)
        m_Model.RestoreTitleRendered(n, m_bSavedRendered);

    if (!bOk && m_bNewTitle) {
        m_Model.DeleteTitle(n);
        m_Host.RedrawTracks();
        m_Host.DiscardLastUndo();
    } else if (!bOk) {
        // ApplyTitleTiming may have moved or resized the title during the edit, so the timing it
        // was opened with is written back and the title sorted into place again.
        const TitleTiming& opened = pEditor->m_incomingTiming;
        m_Model.SetTitleStart(n, static_cast<DWORD>(opened.nStart));
        m_Model.SetTitleLength(n, static_cast<DWORD>(opened.nIn + opened.nHold + opened.nOut));
        m_Model.SetTitleMotion(n, static_cast<DWORD>(opened.nIn), nullptr, static_cast<DWORD>(opened.nOut), nullptr);
        n = m_Model.SortTitle(n);
        m_Host.RedrawTracks();
        m_Host.DiscardLastUndo();
    } else if (bObjects) {
        StoreResult(n, pResult.release(), timing);
        if (!m_bNewTitle)
            n = m_Model.SortTitle(n);
        m_Host.RedrawTracks();
        // Holding Ctrl while accepting renders the title at once and then puts the playhead at its
        // start, which for a new title is the position it was opened at.
        if (m_Host.IsCtrlHeld()) {
            {
                CWaitCursor wait;
                m_Host.RenderTitleNow(n);
            }
            LONG nFirst = m_nOpenPosition;
            if (!m_bNewTitle)
                m_Model.GetTitleSpan(n, &nFirst, NULL);
            m_Model.GoToFrame(nFirst);
            m_Host.RedrawTracks();
        }
        m_Host.SetModified();
    } else {
        // No title will take these blocks, and they came from malloc, so they are released with
        // free and not delete[].
        std::free(timing.pInSettings);
        std::free(timing.pOutSettings);
        pResult.reset();
        m_Model.DeleteTitle(n);
        m_Host.RedrawTracks();
        if (m_bNewTitle) {
            m_Host.DiscardLastUndo();
        } else {
            // The snapshot of the opening stays: the deletion can be undone.
            m_Host.SetModified();
        }
    }
    m_nEdited = n;
    // Sorting or deletion may have changed which title the old index names.
    m_nSelected = -1;
    pEditor.reset();
    m_Host.SetAccelerators(IDR_MAINFRAME);
    m_Host.RestoreLoopPlay();
}

// Takes deep copies, so the clipboard stays usable after the source title is changed or deleted. A
// new copy replaces the previous one.
void CTitleEditSession::CopyTitle()
{
    if (IsOpen())
        return;
    const CMltAvi::Title* t = m_Model.GetTitle(m_nSelected);
    if (t == nullptr)
        return;
    TitleClipboard& c = m_Clipboard;
    c.bHasCopy = TRUE;
    c.nLength = t->nLength;
    c.nInLength = t->nInLength;
    c.strInEffect = t->strInName;
    c.nOutLength = t->nOutLength;
    c.strOutEffect = t->strOutName;
    // Each block by the size the model holds it at (none for a new title's motions).
    c.pInData.reset(CopyBlock(t->pInData, t->nInSize));
    // If the block could not be copied the size becomes 0 too, so pointer and size agree when
    // pasting.
    c.nInSize = c.pInData != nullptr ? t->nInSize : 0;
    c.pOutData.reset(CopyBlock(t->pOutData, t->nOutSize));
    c.nOutSize = c.pOutData != nullptr ? t->nOutSize : 0;
    c.pTitle.reset(CopyTitleObjects(t->pTitle));
}

// Adds a title from the clipboard at the playhead, as the clipboard keeps no start frame. The
// model receives fresh copies, so the same clipboard can be pasted repeatedly.
void CTitleEditSession::PasteTitle()
{
    const TitleClipboard& c = m_Clipboard;
    if (IsRefused() || !c.bHasCopy)
        return;
    m_Host.StopAndWait(TRUE);
    const LONG p = m_Model.GetPosition();
    if (m_Model.GetTitleAtFrame(p, NULL) || !m_Model.IsTitleRangeFree(-1, p, static_cast<LONG>(c.nLength)))
        return;
    BYTE* pIn = CopyBlock(c.pInData.get(), c.nInSize);
    BYTE* pOut = CopyBlock(c.pOutData.get(), c.nOutSize);
    CTitleObj* pTitle = CopyTitleObjects(c.pTitle.get());
    if (!m_Host.PushUndo()) {
        // AddTitle has not been reached yet, so the copies still belong to this function.
        delete[] pIn;
        delete[] pOut;
        delete pTitle;
        return;
    }
    // The model frees what it refuses.
    const int n = m_Model.AddTitle(static_cast<DWORD>(p), c.nInLength, c.strInEffect, pIn, pIn ? c.nInSize : 0, c.nLength,
                                   c.nOutLength, c.strOutEffect, pOut, pOut ? c.nOutSize : 0, pTitle);
    if (n < 0) {
        m_Host.DiscardLastUndo();
        return;
    }
    m_Host.SetModified();
    m_Host.RedrawTracks();
}

void CTitleEditSession::DeleteTitle()
{
    if (IsRefused())
        return;
    m_Host.StopAndWait(TRUE);
    // The title is looked up first, so a selection that names nothing leaves no snapshot behind.
    if (m_Model.GetTitle(m_nSelected) == nullptr || !m_Host.PushUndo())
        return;
    m_Model.DeleteTitle(m_nSelected);
    // The index no longer names this title.
    m_nSelected = -1;
    m_Model.GoToFrame(m_Model.GetPosition());
    m_Host.RebuildStrip();
    m_Host.SetModified();
}

void CTitleEditSession::RenderTitle()
{
    if (IsRefused())
        return;
    m_Host.StopAndWait(TRUE);
    LONG nFirst = 0;
    // The span lookup also serves as the test that the selection names a title.
    if (!m_Model.GetTitleSpan(m_nSelected, &nFirst, NULL))
        return;
    {
        CWaitCursor wait;
        if (m_Host.RenderTitleNow(m_nSelected))
            m_Host.SetModified();
    }
    // The playhead goes to the title's first frame whether or not the render succeeded.
    m_Model.GoToFrame(nFirst);
    m_Host.RebuildStrip();
}

BOOL CTitleEditSession::MoveTitleByKey(UINT nVirtKey, BOOL bShift, BOOL bSheetForeground)
{
    if (m_pEditor == nullptr || !m_pEditor->m_bReady)
        return FALSE;
    return m_pEditor->OnEditAreaKey(nVirtKey, bShift, bSheetForeground);
}

// The edited title's own frames count as free, so one that covers 100 to 149 may be given the
// start 110.
BOOL CTitleEditSession::IsStartFree(LONG nFrame)
{
    int n = -1;
    return !m_Model.GetTitleAtFrame(nFrame, &n) || n == m_nEdited;
}

BOOL CTitleEditSession::CanPlaceAt(LONG nFrame) { return m_Model.CanPlaceTitle(m_nEdited, nFrame); }

// ---- title data files ----

namespace {

// Written first in the file; loading refuses a different value before it reads on.
constexpr DWORD kTitleDataVersion = 256;
const char kTitleDataFilter[] = "Title Data File (*.tdf)|*.tdf||";

// Gives the remembered folder, or the current directory when none is stored. The separator is
// wanted where a file name is appended directly.
CString TitleSaveFolder(BOOL bSeparator)
{
    CString folder = AfxGetApp() != nullptr ? AfxGetApp()->GetProfileString("Config", "TitleSaveDir", "") : CString();
    if (folder.IsEmpty()) {
        char current[MAX_PATH] = {};
        ::GetCurrentDirectory(MAX_PATH, current);
        folder = current;
    }
    // The empty test comes first because the last character is read at length minus 1. "C:\Titles"
    // gains a separator, while "C:\" stays as it is.
    if (bSeparator && (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\'))
        folder += '\\';
    return folder;
}

// Relies on the file dialog having made the chosen folder the current directory, so it has to be
// called after DoModal.
void StoreTitleSaveFolder()
{
    char current[MAX_PATH] = {};
    ::GetCurrentDirectory(MAX_PATH, current);
    if (AfxGetApp() != nullptr)
        AfxGetApp()->WriteProfileString("Config", "TitleSaveDir", current);
}

}  // namespace

void CTitleEditSession::NextNumberedFileName(CString& strPath, CString* pName)
{
    if (strPath.IsEmpty())
        return;
    ::MakeNewFileName(strPath);
    // The caller can also have the new name without its folder, for example "ttl0001.tdf".
    if (pName != nullptr) {
        char name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
        ::_splitpath(strPath, nullptr, nullptr, name, ext);
        *pName = CString(name) + ext;
    }
}

// The folder must already end in a separator: "C:\Titles\" gives "C:\Titles\ttl0000.tdf", which
// FindFreeFileName then adjusts to an unused name.
CString CTitleEditSession::ProposeTitleFileName(const CString& strFolder)
{
    CString path = strFolder + "ttl0000.tdf";
    ::FindFreeFileName(path);
    return path;
}

// Writes the selected title or reads one back, in one fixed field order that both halves must
// share. When reading, a non-null ppTitle receives just the objects, owned by the caller, and the
// model is not touched; otherwise the title is added at the playhead.
BOOL CTitleEditSession::SerializeTitleData(CArchive& ar, CTitleObj** ppTitle)
{
    if (ar.IsStoring()) {
        const CMltAvi::Title* t = m_Model.GetTitle(m_nSelected);
        if (t == nullptr)
            return FALSE;
        ar << kTitleDataVersion << t->nLength << t->nInLength << t->strInName;
        // Each block at the size it is held at; a motion without one writes 0 and no bytes.
        CMltAvi::StoreTitleBlock(ar, t->pInData, t->nInSize);
        ar << t->nOutLength << t->strOutName;
        CMltAvi::StoreTitleBlock(ar, t->pOutData, t->nOutSize);
        if (t->pTitle != nullptr) {
            t->pTitle->Serialize(ar);
        } else {
            // Loading reads an object list in every case, so an empty one is written to keep the
            // two sides in step.
            CTitleObj none;
            none.Serialize(ar);
        }
        return TRUE;
    }

    DWORD nVersion = 0;
    ar >> nVersion;
    if (nVersion != kTitleDataVersion)
        return FALSE;
    DWORD nLength = 0, nIn = 0, nOut = 0, nInSize = 0, nOutSize = 0;
    CString strIn, strOut;
    ar >> nLength >> nIn >> strIn;
    // The block is read with the help of the effect name, which therefore has to come before it in
    // the file.
    std::unique_ptr<BYTE[]> pIn = CMltAvi::LoadTitleBlock(ar, strIn, nInSize);
    ar >> nOut >> strOut;
    std::unique_ptr<BYTE[]> pOut = CMltAvi::LoadTitleBlock(ar, strOut, nOutSize);
    std::unique_ptr<CTitleObj> pTitle(new CTitleObj);
    pTitle->Serialize(ar);
    if (ppTitle != nullptr) {
        *ppTitle = pTitle.release();
        return TRUE;
    }
    // Motions longer than the title are no title the timeline can hold.
    if (static_cast<ULONGLONG>(nIn) + nOut > nLength || nLength > 0x7FFFFFFF)
        return FALSE;
    // A title at the cursor is not overlapped (the model only keeps a title from running
    // into a later one).
    const LONG p = m_Model.GetPosition();
    // The snapshot is the last condition, so a title refused for its place leaves no undo entry.
    if (m_Model.GetTitleAtFrame(p, NULL) || !m_Host.PushUndo())
        return FALSE;
    const int n = m_Model.AddTitle(static_cast<DWORD>(p), nIn, strIn, pIn.release(), nInSize, nLength, nOut, strOut,
                                   pOut.release(), nOutSize, pTitle.release());
    if (n < 0) {
        m_Host.DiscardLastUndo();
        return FALSE;
    }
    m_Host.SetModified();
    m_Host.RedrawTracks();
    return TRUE;
}

BOOL CTitleEditSession::SaveTitleDataFile(LPCTSTR lpszPath)
{
    if (m_Model.GetTitle(m_nSelected) == nullptr)
        return FALSE;
    CFile file;
    if (!file.Open(lpszPath, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    try {
        // With this flag the destructor does not flush, so an exception cannot cause another write
        // while unwinding; on success the explicit Close writes the buffered rest.
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        SerializeTitleData(ar, nullptr);
        ar.Close();
        file.Close();
        return TRUE;
    } catch (CException* e) {
        e->Delete();
        // Abort closes the file without throwing. It must come before the deletion, as an open
        // file would block it, and the deletion keeps a half-written file from staying behind.
        file.Abort();
        ::DeleteFile(lpszPath);
        return FALSE;
    }
}

BOOL CTitleEditSession::LoadTitleDataFile(LPCTSTR lpszPath)
{
    CFile file;
    if (!file.Open(lpszPath, CFile::modeRead))
        return FALSE;
    BOOL bResult = FALSE;
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        bResult = SerializeTitleData(ar, nullptr);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        bResult = FALSE;
    }
    // Runs after success and failure alike; the file was opened for reading, so no data is lost by
    // closing it this way.
    file.Abort();
    return bResult;
}

void CTitleEditSession::SaveTitleData()
{
    if (m_Model.GetTitle(m_nSelected) == nullptr)
        return;
    const CString folder = TitleSaveFolder(TRUE);
    const CString proposed = ProposeTitleFileName(folder);
    char name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    ::_splitpath(proposed, nullptr, nullptr, name, ext);
    const CString file = CString(name) + ext;
    CFileDialog dlg(FALSE, "tdf", file, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES,
                    kTitleDataFilter, AfxGetMainWnd());
    dlg.m_ofn.lpstrInitialDir = folder;
    const INT_PTR answer = dlg.DoModal();
    // The folder is remembered even when the dialog is cancelled.
    StoreTitleSaveFolder();
    if (answer == IDOK)
        SaveTitleDataFile(dlg.GetPathName());
}

void CTitleEditSession::LoadTitleData()
{
    if (IsRefused())
        return;
    m_Host.StopAndWait(TRUE);
    const CString folder = TitleSaveFolder(FALSE);
    CFileDialog dlg(TRUE, "tdf", NULL, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES, kTitleDataFilter,
                    AfxGetMainWnd());
    // The dialog reads this pointer while it runs, so folder has to outlive DoModal.
    dlg.m_ofn.lpstrInitialDir = folder;
    const INT_PTR answer = dlg.DoModal();
    StoreTitleSaveFolder();
    if (answer == IDOK)
        LoadTitleDataFile(dlg.GetPathName());
}
