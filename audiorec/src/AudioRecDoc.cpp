/*
 * Connects the document's path to the view that owns the open WAVE file. New, open and the file
 * dialog each set up the path first and then have the view call OpenAudioFile, which takes no path
 * itself. The folder last used is kept in m_strLastFolder and in the profile's OpenDir entry,
 * which is read back at construction.
 */
#include "AudioRecDoc.h"

#include "AudioLogic.h"
#include "AudioRecView.h"
#include "resource.h"

#include <afxdlgs.h>

IMPLEMENT_DYNCREATE(CAudioRecDoc, CDocument)

BEGIN_MESSAGE_MAP(CAudioRecDoc, CDocument)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

CAudioRecDoc::CAudioRecDoc()
{
    m_strLastFolder = AfxGetApp()->GetProfileString("Config", "OpenDir", "");
}

void CAudioRecDoc::Serialize(CArchive& ar)
{
}

CAudioRecView* CAudioRecDoc::GetAudioView() const
{
    POSITION pos = GetFirstViewPosition();
    while (pos != NULL) {
        CView* pView = GetNextView(pos);
        if (pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CAudioRecView)))
            return static_cast<CAudioRecView*>(pView);
    }
    return NULL;
}

BOOL CAudioRecDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (CAudioRecView* pView = GetAudioView()) {
        pView->OnStop();
        pView->OpenAudioFile();
    }
    return TRUE;
}

BOOL CAudioRecDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    CAudioRecView* pView = GetAudioView();
    // Engine state 1 refuses the file before anything is changed, so the current document stays as
    // it is.
    if (pView != NULL && pView->GetEngineState() == 1)
        return FALSE;
    if (!IsWaveName(lpszPathName))
        return FALSE;
    if (::GetFileAttributes(lpszPathName) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    DeleteContents();
    SetModifiedFlag(FALSE);
    SetPathName(lpszPathName);
    return pView != NULL ? pView->OpenAudioFile() : TRUE;
}

BOOL CAudioRecDoc::IsWaveName(LPCTSTR lpszPath)
{
    if (audiorec::IsWaveName(lpszPath))
        return TRUE;
    CString text;
    text.LoadString(IDS_WRONG_FILE);
    AfxMessageBox(text);
    return FALSE;
}

int CAudioRecDoc::ChooseFile(int nFlags)
{
    DWORD flags = OFN_LONGNAMES;
    if (nFlags & 2)
        flags |= OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    CFileDialog dlg(FALSE, "wav", "capture.wav", flags, "WAV Files (*.wav)|*.wav|All Files (*.*)|*.*||",
                    AfxGetMainWnd());
    dlg.m_ofn.lpstrTitle = "ファイルの設定";
    // The structure holds just a pointer into m_strLastFolder, so the string must not change until
    // DoModal returns.
    if (!m_strLastFolder.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = m_strLastFolder;
    INT_PTR answer = dlg.DoModal();
    int result = 0;
    // A cancelled dialog stores its folder too; a name without the .wav ending is the one case
    // that does not.
    BOOL bStoreFolder = TRUE;
    if (answer == IDOK) {
        CString path = dlg.GetPathName();
        if (!IsWaveName(path)) {
            bStoreFolder = FALSE;
        } else {
            SetPathName(path);
            CAudioRecView* pView = GetAudioView();
            BOOL opened = pView != NULL ? pView->OpenAudioFile() : FALSE;
            if (opened && (nFlags & 2) == 0 && pView != NULL)
                pView->m_bReadOnly = dlg.GetReadOnlyPref();
            // Means that a name was taken, even if the view could not open it.
            result = 1;
        }
    }
    if (bStoreFolder) {
        // The dialog runs without OFN_NOCHANGEDIR, so the current directory follows the folder of
        // the chosen file.
        char cur[MAX_PATH] = {0};
        ::GetCurrentDirectory(sizeof cur, cur);
        m_strLastFolder = cur;
        AfxGetApp()->WriteProfileString("Config", "OpenDir", m_strLastFolder);
    }
    return result;
}

void CAudioRecDoc::OnFileOpen()
{
    ChooseFile(0);
}
