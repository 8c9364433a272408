// Documents and document templates: a document's life (new, open, save, close) through
// CArchive, its views, its title and path, the question before a modified document goes; the
// single-document template that makes the frame and view for its one document.
#include <afxwin.h>

#include "framework.h"

#include <win32/commdlg.h>

// Runs a document through its life with its views and its template, which point at one another:
// whichever goes first clears the pointers to it. OpenDocumentFile leads the way in: it settles
// unsaved changes, finds or makes the document and frame, fills the document, then has the frame
// updated and shown. Closing destroys the views' frames, and each view that goes takes itself off
// the list. After a failed open, the modified flag also tells untouched contents from half-read
// ones. RemoveView and OnCloseDocument can delete the document, so callers must not use it
// afterwards while m_bAutoDelete is set.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

// ---- documents ----

CDocument::CDocument() : m_pDocTemplate(nullptr), m_bModified(FALSE), m_bAutoDelete(TRUE), m_bEmbedded(FALSE) {}

CDocument::~CDocument()
{
    // The views let go of a document that goes before them.
    for (POSITION p = m_viewList.GetHeadPosition(); p;)
        static_cast<CView*>(m_viewList.GetNext(p))->m_pDocument = nullptr;
    // The template forgets the document here, so that it can make another and never hands out a
    // deleted one.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    // The frames of the views show the new title.
    for (POSITION p = m_viewList.GetHeadPosition(); p;) {
        CView* v = static_cast<CView*>(m_viewList.GetNext(p));
        if (CFrameWnd* f = v->GetParentFrame())
            f->OnUpdateFrameTitle(TRUE);
    }
}

// Sets the title from the file name, replacing any title set before, so a caller that wants
// another title must call SetTitle afterwards.
void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName;
    char title[MAX_PATH];
    AfxGetFileTitle(lpszPathName, title, sizeof title);
    SetTitle(title);
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_viewList.GetHeadPosition();
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    return static_cast<CView*>(m_viewList.GetNext(rPosition));
}

// A null view or one already on the list is ignored, so a view stands there at most once. The view
// is on the list before OnChangedViewList runs, so that call finds a non-empty list and cannot
// close the document.
void CDocument::AddView(CView* pView)
{
    if (!pView || m_viewList.Find(pView))
        return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    POSITION p = m_viewList.Find(pView);
    if (!p)
        return;
    m_viewList.RemoveAt(p);
    // Cleared before OnChangedViewList, which may delete this document: the view must not be left
    // pointing at it.
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // A document whose last view went closes (and deletes itself when it may).
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    for (POSITION p = m_viewList.GetHeadPosition(); p;)
        if (CFrameWnd* f = static_cast<CView*>(m_viewList.GetNext(p))->GetParentFrame())
            f->OnUpdateFrameTitle(TRUE);
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    for (POSITION p = m_viewList.GetHeadPosition(); p;) {
        // GetNext has already moved p past v when OnUpdate runs. A null pSender matches no view,
        // so all of them are updated.
        CView* v = static_cast<CView*>(m_viewList.GetNext(p));
        if (v != pSender)
            v->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::DeleteContents() {}

// Leaves the title alone: OpenDocumentFile sets the default one before it calls this.
BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// A file that cannot be opened leaves contents and modified flag as they were. Once reading has
// begun, a failure empties the document and leaves the flag TRUE. OpenDocumentFile relies on this
// difference, so an override should keep it.
BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    CFile file;
    CFileException* fe = new CFileException;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, fe)) {
        ReportSaveLoadException(lpszPathName, fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        fe->Delete();
        return FALSE;
    }
    fe->Delete();
    DeleteContents();
    SetModifiedFlag(TRUE);  // a half-read document counts as changed
    try {
        // The archive is declared inside the try block and so is gone before the catch runs, while
        // the file outlives it. With bNoFlushOnDelete its destructor does not flush after an
        // exception; the explicit Close does that work on the good path.
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        file.Abort();
        DeleteContents();
        ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Returns TRUE, with the modified flag cleared, only when archive and file have both closed
// without an exception. On failure the flag stays as it was, so the document still counts as
// unsaved.
BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    CFile file;
    CFileException* fe = new CFileException;
    if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, fe)) {
        ReportSaveLoadException(lpszPathName, fe, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        fe->Delete();
        return FALSE;
    }
    fe->Delete();
    try {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
        // Closed inside the try block so that an error on closing is reported as a failed save
        // too.
        file.Close();
    } catch (CException* e) {
        file.Abort();
        ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Shows the exception's own text if it has one, else the library's prompt for nIDPDefault. The
// exception stays the caller's to delete.
void CDocument::ReportSaveLoadException(LPCTSTR, CException* e, BOOL, UINT nIDPDefault)
{
    char text[512] = "";
    if (!e || !e->GetErrorMessage(text, sizeof text) || !*text) {
        CString prompt = afx::detail::LibraryPrompt(nIDPDefault);
        AfxMessageBox(prompt, MB_ICONEXCLAMATION);
        return;
    }
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// Each round takes at least the head view off the list, so the loop ends; a frame that holds
// several of the views takes them all in one round. When m_bAutoDelete was set on entry, the
// document is deleted at the end.
void CDocument::OnCloseDocument()
{
    BOOL autoDelete = m_bAutoDelete;
    // Each view that goes calls RemoveView, and the last one leads to OnChangedViewList with an
    // empty list. With the flag still set, that would start this method again inside itself.
    m_bAutoDelete = FALSE;  // the frames going below must not delete the document twice
    while (!m_viewList.IsEmpty()) {
        CView* v = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* f = v->GetParentFrame();
        if (f && f->m_hWnd) {
            f->DestroyWindow();
        } else {
            RemoveView(v);
        }
        // A view that stays (its frame refused to go) is let go here.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == v)
            RemoveView(v);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

// TRUE means the caller may go on: nothing had changed, the save worked, or the user chose No.
// Cancel gives FALSE, and so does a save that failed or was cancelled in the file dialog, so
// unsaved work is not dropped after a Yes.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName;
    if (name.IsEmpty()) {
        name = m_strTitle;
        if (name.IsEmpty())
            name = afx::detail::LibraryPrompt(AFX_IDS_UNTITLED);
    } else {
        char title[MAX_PATH];
        AfxGetFileTitle(name, title, sizeof title);
        name = title;
    }
    CString question;
    CString format = afx::detail::LibraryPrompt(AFX_IDP_ASK_TO_SAVE);
    int at = format.Find("%1");
    // Puts the name in place of "%1". With the format "Save %1?" and the name "a", at is 5,
    // Left(5) gives "Save " and Mid(7) gives "?", so the question is "Save a?".
    question = at < 0 ? format : format.Left(at) + name + format.Mid(at + 2);
    switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;  // No: goes without saving
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*)
{
    return SaveModified();
}

BOOL CDocument::DoFileSave()
{
    if (m_strPathName.IsEmpty())
        return DoSave(nullptr);
    return DoSave(m_strPathName);
}

// A null or empty path asks the user for one. With bReplace the written path becomes the
// document's own, but only after the save succeeded, so a failed Save As keeps the old path and
// title.
BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    // A copy, because the argument may point into m_strPathName, which SetPathName assigns below.
    CString path = lpszPathName ? lpszPathName : "";
    if (path.IsEmpty()) {
        // No file yet, or Save As: the user names it in the file dialog, proposed as the file it
        // has or as its title with the type's extension. Cancelled, nothing is written.
        path = m_strPathName;
        if (path.IsEmpty()) {
            path = m_strTitle;
            // Characters a file name cannot hold go from the proposal.
            for (const char* bad = "\\/:*?\"<>|"; *bad; ++bad)
                path.Remove(*bad);
            CString ext;
            // The extension is added only if the title does not end with it in any case: with
            // ".txt", the title "a:b" is proposed as "ab.txt" and "notes.TXT" stays as it is.
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty() &&
                path.Right(ext.GetLength()).CompareNoCase(ext) != 0)
                path += ext;
        }
        CWinApp* app = AfxGetApp();
        if (!app || !app->DoPromptFileName(path, AFX_IDS_SAVEFILE, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE,
                                           m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(path))
        return FALSE;
    if (bReplace)
        SetPathName(path);
    return TRUE;
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}

// Nothing may follow OnCloseDocument here, since the document may be deleted by then.
void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
END_MESSAGE_MAP()

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The document's own handlers come before the template's. Views pass on here the commands they
    // do not handle.
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- templates ----

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

// Loads the string only while it is empty, so repeated calls are cheap. GetDocString reads what
// was loaded here.
void CDocTemplate::LoadTemplate()
{
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings.LoadString(m_nIDResource);
}

// Skips index newlines and returns the text up to the next one. From "Main\nDoc\nText", index 2
// moves start to 5, then to 9, and gives "Text". Too few fields give FALSE and an empty string; a
// field that is there but empty gives TRUE, so callers test for emptiness as well.
BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex index) const
{
    rString.Empty();
    int start = 0;
    for (int i = 0; i < static_cast<int>(index); ++i) {
        int nl = m_strDocStrings.Find('\n', start);
        if (nl < 0)
            return FALSE;
        start = nl + 1;
    }
    if (start > m_strDocStrings.GetLength())
        return FALSE;
    int end = m_strDocStrings.Find('\n', start);
    rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    // The cast gives null for a class that is not a CDocument, and the caller then gets null.
    auto* doc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
    if (doc)
        AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    // The context reaches OnCreate of the frame and of the view as the creation parameter. It can
    // live on the stack because LoadFrame creates both before it returns.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    auto* frame = m_pFrameClass ? dynamic_cast<CFrameWnd*>(m_pFrameClass->CreateObject()) : nullptr;
    if (!frame)
        return nullptr;
    // A frame that fails deletes itself as its window goes (PostNcDestroy).
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first document that must stay; those asked before it may already have been saved.
BOOL CDocTemplate::SaveAllModified()
{
    for (POSITION p = GetFirstDocPosition(); p;)
        if (!GetNextDoc(p)->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // GetNextDoc moves p on before the document closes, as OnCloseDocument may delete it.
    for (POSITION p = GetFirstDocPosition(); p;)
        GetNextDoc(p)->OnCloseDocument();
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pOnlyDoc(nullptr)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // The document may outlive the template; its destructor must then not call RemoveDocument on a
    // template that is gone.
    if (m_pOnlyDoc)
        m_pOnlyDoc->m_pDocTemplate = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // The position is only a non-null mark for "one document ahead" and is never dereferenced.
    // GetNextDoc sets it to null, so a loop runs once.
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = afx::detail::LibraryPrompt(AFX_IDS_UNTITLED);
    pDocument->SetTitle(name);
}

// A null path means a new document. Returns null when the user keeps the old contents or when a
// step fails.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = nullptr;
    CFrameWnd* frame = nullptr;
    BOOL createdDoc = FALSE;
    BOOL createdFrame = FALSE;
    if (m_pOnlyDoc) {
        // The one document goes on with new contents, once its changes are saved or dropped.
        doc = m_pOnlyDoc;
        if (!doc->SaveModified())
            return nullptr;
        // A document without a view leaves frame null, and a new frame is made for it below.
        POSITION p = doc->GetFirstViewPosition();
        if (CView* v = p ? doc->GetNextView(p) : nullptr)
            frame = v->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (!doc)
            return nullptr;
        createdDoc = TRUE;
    }
    if (!frame) {
        // The document lives through a failed frame: it is deleted below, not by its views.
        BOOL autoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = autoDelete;
        if (!frame) {
            if (createdDoc)
                delete doc;
            return nullptr;
        }
        createdFrame = TRUE;
    }
    if (!lpszPathName) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            // With auto-delete set, the document goes along with the last view of this frame, so
            // doc is not used after this.
            if (createdFrame)
                frame->DestroyWindow();
            return nullptr;
        }
    } else {
        // The flag is cleared so that its value after a failed open shows what happened: still
        // FALSE means the old contents are intact, TRUE means reading had begun. It can be TRUE
        // here when the user answered No to saving.
        BOOL wasModified = doc->IsModified();
        doc->SetModifiedFlag(FALSE);
        CWaitCursor wait;
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (createdFrame) {
                frame->DestroyWindow();
            } else if (!doc->IsModified()) {
                // The contents are as they were: so is the flag.
                doc->SetModifiedFlag(wasModified);
            } else {
                // Half-read contents: the document starts afresh.
                SetDefaultTitle(doc);
                doc->OnNewDocument();
            }
            return nullptr;
        }
        doc->SetPathName(lpszPathName);
    }
    CWinApp* app = AfxGetApp();
    // Set only after the contents are in: destroying a main window posts the quit message, which a
    // failed open must not do. It must also come before InitialUpdateFrame, which gives the
    // program's first show state to the main window only.
    if (createdFrame && app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
