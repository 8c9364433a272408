/*
 * Loads and saves project files and handles the document's file commands. The document itself
 * keeps only the version, the clip counts and a trailer string; clips, time scale and position
 * belong to the view, which Serialize calls in the order of the file's sections. Fields that came
 * with later versions are read only when the version says they are there. New and open are refused
 * while the title editor is open.
 */
#include "TesmarDoc.h"

#include "EditorApp.h"
#include "MainFrm.h"
#include "TesmarView.h"
#include "resource.h"

#include <AVIThread.h>
#include <kvtx32.h>

IMPLEMENT_DYNCREATE(CTesmarDoc, CDocument)

BEGIN_MESSAGE_MAP(CTesmarDoc, CDocument)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

CTesmarView* CTesmarDoc::GetView() const
{
    POSITION p = GetFirstViewPosition();
    CView* v = p != NULL ? GetNextView(p) : NULL;
    // A first view of another class gives NULL, as no view does, so callers test the result.
    return v != NULL && v->IsKindOf(RUNTIME_CLASS(CTesmarView)) ? static_cast<CTesmarView*>(v) : NULL;
}

BOOL CTesmarDoc::IsProjectName(LPCTSTR lpszPath)
{
    CString name = lpszPath != NULL ? lpszPath : "";
    // The extension alone is no name: ".tsm" is refused, "a.TSM" passes.
    if (name.GetLength() <= 4)
        return FALSE;
    CString ext = name.Right(4);
    ext.MakeLower();
    return ext == ".tsm";
}

BOOL CTesmarDoc::OnNewDocument()
{
    // This test comes before the base class call, which would already empty the document.
    CTesmarView* v = GetView();
    if (v != NULL && v->IsTitleEditorOpen())
        return FALSE;
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (v != NULL)
        v->ResetForNewDocument();
    m_strTrailer.Empty();
    return TRUE;
}

BOOL CTesmarDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    CTesmarView* v = GetView();
    if (v != NULL && v->IsTitleEditorOpen())
        return FALSE;
    if (!IsProjectName(lpszPathName)) {
        CString text;
        text.LoadString(IDS_NOT_DATA_FILE);
        AfxMessageBox(text, MB_OK);
        return FALSE;
    }
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    // TRUE also puts the path on the recent file list.
    SetPathName(lpszPathName, TRUE);
    return TRUE;
}

void CTesmarDoc::OnFileOpen()
{
    CWinApp* pApp = AfxGetApp();
    CString dir = pApp->GetProfileString("Config", "OpenDir", "");
    if (!dir.IsEmpty())
        ::SetCurrentDirectory(dir);
    theApp.OnFileOpen();
    // Whatever folder is current when the open command returns is stored, and the next open starts
    // there.
    char current[MAX_PATH] = "";
    if (::GetCurrentDirectory(MAX_PATH, current) != 0)
        pApp->WriteProfileString("Config", "OpenDir", current);
}

const char* CTesmarDoc::FileExceptionText(int nCause)
{
    switch (nCause) {
    case CFileException::genericException: return "未知のエラーが発生しました。";
    case CFileException::fileNotFound: return "ファイルがみつかりません。";
    case CFileException::tooManyOpenFiles: return "これ以上ファイルをオープンすることができません。";
    case CFileException::accessDenied: return "ファイルの参照が拒否されました。";
    case CFileException::sharingViolation:
    case CFileException::lockViolation: return "共有違反です。";
    case CFileException::diskFull: return "ディスクの空き容量が足りません。";
    default: return "ファイルエラーが発生しました。";
    }
}

void CTesmarDoc::ReportFileException(CFileException* e)
{
    AfxMessageBox(FileExceptionText(e != NULL ? e->m_cause : CFileException::genericException), MB_ICONSTOP);
}

void CTesmarDoc::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault)
{
    // Only file exceptions get the texts above; the rest, such as archive errors, go to the base
    // class.
    if (e != NULL && e->IsKindOf(RUNTIME_CLASS(CFileException))) {
        ReportFileException(static_cast<CFileException*>(e));
        return;
    }
    CDocument::ReportSaveLoadException(lpszPathName, e, bSaving, nIDPDefault);
}

void CTesmarDoc::Serialize(CArchive& ar)
{
    CTesmarView* v = GetView();
    ::SetCallbackWindowHandle(NULL);
    // The destructor runs on every way out, also when the archive throws, so the view leaves its
    // loading state and the main window gets the callbacks back.
    struct After {
        CTesmarView* v;
        ~After()
        {
            if (v != NULL)
                v->SetLoading(FALSE);
            if (CWnd* pMain = AfxGetMainWnd())
                ::SetCallbackWindowHandle(pMain->m_hWnd);
        }
    } after{v};
    if (ar.IsStoring()) {
        // Saving always writes the current version, whichever version was loaded.
        m_nVersion = kVersion;
        m_nBinCount = v != NULL ? v->GetBinClipCount() : 0;
        m_nMainCount = v != NULL ? v->GetTimelineClipCount() : 0;
        ar << m_nVersion << m_nBinCount << m_nMainCount;
        int code = CAVIThread::GetAudioRateCode();
        // 32000 Hz occurs with two sample depths, so the stored code carries the depth as well:
        // 32012 for 12 bits, else 32016.
        if (code == 32000)
            code = (v != NULL && v->m_nSamplingBits == 12) ? 32012 : 32016;
        ar << static_cast<DWORD>(code) << static_cast<DWORD>(v != NULL && v->m_b16by9 ? 1 : 0);
        // Empty sections are left out altogether; the loading side tests the same counts to know
        // what follows.
        if (v != NULL && m_nMainCount != 0) {
            v->SerializeTimeline(ar, m_nMainCount);
            v->SerializeRenderedFiles(ar);
        }
        if (v != NULL && m_nBinCount != 0)
            v->SerializeBin(ar, m_nBinCount);
        ar << static_cast<DWORD>(v != NULL ? v->GetTimelineOrigin() : 0)
           << static_cast<DWORD>(v != NULL ? v->GetTimeScale() : 1)
           << static_cast<DWORD>(v != NULL ? v->GetCurrentFrame() : 0);
        ar << m_strTrailer;
        return;
    }
    if (v != NULL) {
        v->SetLoading(TRUE);
        v->ResetBeforeLoad();
    }
    ar >> m_nVersion >> m_nBinCount >> m_nMainCount;
    DWORD rate = 0, wide = 0;
    // The reads have to keep the order of the writes. The rate is there from version 259, the wide
    // flag from 517 and the rendered files from 512, so version 300 has a rate, no flag and no
    // rendered files; absent values stay 0.
    if (m_nVersion >= 259)
        ar >> rate;
    if (m_nVersion > 516)
        ar >> wide;
    if (v != NULL) {
        v->SetPlaySampleRate(static_cast<int>(rate));
        v->Set16by9Mode(wide != 0);
        v->ClearRelinkLists();
    }
    if (v != NULL && m_nMainCount != 0) {
        v->SerializeTimeline(ar, m_nMainCount);
        if (m_nVersion > 511)
            v->SerializeRenderedFiles(ar);
    }
    BOOL bOk = TRUE;
    if (m_nBinCount != 0)
        bOk = v != NULL && v->SerializeBin(ar, m_nBinCount);
    if (v != NULL)
        v->ClearRelinkLists();
    if (!bOk) {
        AfxMessageBox("TSM file error", MB_ICONSTOP);
        // After a failed bin the archive's position is unknown, so nothing more is read and the
        // view gets origin 0, scale 1 and frame 0.
        if (v != NULL) {
            v->SetTimelineOrigin(0);
            v->SetTimeScale(1);
            v->SetLoading(FALSE);
            v->RestoreAfterLoad(0, TRUE);
        }
        m_strTrailer.Empty();
        return;
    }
    DWORD origin = 0, scale = 1, frame = 0;
    ar >> origin >> scale >> frame;
    // A stored scale of 0 is replaced by 1, the value also written when there is no view.
    if (scale == 0)
        scale = 1;
    if (m_nVersion >= 259)
        ar >> m_strTrailer;
    else
        m_strTrailer.Empty();
    if (v != NULL) {
        // Loading is switched off before the position is restored; the destructor's later call
        // sets the same state again.
        v->SetLoading(FALSE);
        v->SetTimelineOrigin(origin);
        v->SetTimeScale(scale);
        v->RestoreAfterLoad(static_cast<LONG>(frame), TRUE);
    }
}
