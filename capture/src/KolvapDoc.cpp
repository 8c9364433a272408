/*
 * Routes new, open and dialog requests to the first view, whose engine holds the actual video. A
 * name must pass CheckFileName and is stored with SetPathName before the view's OpenDocumentFile
 * runs, because that call gets only a purpose number and no name. The folder of the last dialog is
 * read from the profile at construction and written back after a dialog.
 */
#include "KolvapDoc.h"

#include "KolvapView.h"
#include "VideoParts.h"
#include "resource.h"

#include <afxdlgs.h>

IMPLEMENT_DYNCREATE(CKolvapDoc, CDocument)

BEGIN_MESSAGE_MAP(CKolvapDoc, CDocument)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

CKolvapDoc::CKolvapDoc()
{
    m_strOpenDir = AfxGetApp()->GetProfileString("Config", "OpenDir", "");
}

CKolvapView* CKolvapDoc::GetView() const
{
    POSITION pos = GetFirstViewPosition();
    CView* pView = pos != NULL ? GetNextView(pos) : NULL;
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CKolvapView)) ? static_cast<CKolvapView*>(pView) : NULL;
}

BOOL CKolvapDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (CKolvapView* pView = GetView()) {
        // A running job is ended before the view changes its file.
        pView->StopAndWait();
        pView->OpenDocumentFile(0);
    }
    return TRUE;
}

BOOL CKolvapDoc::CheckFileName(LPCTSTR lpszName)
{
    if (IsVideoOrProjectName(lpszName))
        return TRUE;
    CString text;
    text.LoadString(IDS_WRONG_FILE);
    AfxMessageBox(text, MB_OK);
    return FALSE;
}

BOOL CKolvapDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    CKolvapView* pView = GetView();
    // A capture in progress refuses another file before the document or its path name is touched.
    if (pView != NULL && pView->m_pEngine->GetState() == CAVIThread::stateCapturing)
        return FALSE;
    if (!CheckFileName(lpszPathName))
        return FALSE;
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    SetPathName(lpszPathName, TRUE);
    return pView != NULL ? pView->OpenDocumentFile(0) : TRUE;
}

void CKolvapDoc::OnFileOpen()
{
    FileDialog(0);
}

BOOL CKolvapDoc::FileDialog(int nPurpose)
{
    DWORD flags = OFN_LONGNAMES;
    if (nPurpose == 2)
        flags |= OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    CFileDialog dlg(FALSE, "avi", "capture.avi", flags,
                    "AVI Files (*.avi)|*.avi|TSM Files (*.tsm)|*.tsm|All Files (*.*)|*.*||", AfxGetMainWnd());
    dlg.m_ofn.lpstrTitle = "ファイルの設定";
    if (!m_strOpenDir.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = m_strOpenDir;
    const INT_PTR answer = dlg.DoModal();
    BOOL bResult = FALSE;
    BOOL bSaveFolder = TRUE;
    if (answer == IDOK) {
        const CString path = dlg.GetPathName();
        if (!CheckFileName(path)) {
            bSaveFolder = FALSE;
        } else {
            SetPathName(path, TRUE);
            CKolvapView* pView = GetView();
            if (pView != NULL) {
                pView->OpenDocumentFile(nPurpose);
                // The read-only choice counts only for opening; purpose 2 hides that box.
                if (nPurpose == 0)
                    pView->m_bReadOnly = dlg.GetReadOnlyPref();
            }
            bResult = TRUE;
        }
    }
    // A cancelled dialog also saves the folder, while a rejected name does not. The file dialog
    // moves the process's current directory, which is why that is read here.
    if (bSaveFolder) {
        char dir[MAX_PATH] = {0};
        ::GetCurrentDirectory(sizeof dir, dir);
        m_strOpenDir = dir;
        AfxGetApp()->WriteProfileString("Config", "OpenDir", m_strOpenDir);
    }
    return bResult;
}
