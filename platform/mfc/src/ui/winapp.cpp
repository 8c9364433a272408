// The application object's framework part: the program's start, idle work, the command line,
// the document templates and the recent-file list, the shell's file types, the wait cursor.
#include <afxwin.h>

#include <afxx/app.h>
#include <afxx/hooks.h>

#include "framework.h"

#include <win32/winreg.h>
#include <win32/commdlg.h>

#include <cstring>
#include <string>
#include <vector>

// Runs an application from start to exit and supplies the framework behaviour behind CWinApp.
// AfxWinMain fills in the application object, calls InitInstance and then Run; the idle, exit,
// open, recent-file and destroy steps are reached through the kHooks table, installed as the
// program loads. Templates live in a document manager made on first need, and opening, saving,
// closing, the file dialog and the shell registration walk its list. The recent-file list belongs
// to the same application object: it must be loaded before names can be added, and it is written
// back at exit.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

namespace {

// Creates the manager on first use, so a null m_pDocManager simply means that no template was
// added yet.
CDocManager& DocManager(CWinApp* app)
{
    if (!app->m_pDocManager)
        app->m_pDocManager = new CDocManager;
    return *app->m_pDocManager;
}

// Two idle passes: count 0 refreshes the bars and returns TRUE to be called again, count 1 does
// the base class's idle work and returns FALSE. The qualified CWinThread::OnIdle bypasses virtual
// dispatch, so an OnIdle override is not entered again from here.
BOOL AppIdle(CWinApp* app, LONG lCount)
{
    if (lCount <= 0) {
        // The update pass: the main frame's title, bars and other children.
        CWnd* main = app->m_pMainWnd;
        if (main && main->m_hWnd && main->IsWindowVisible())
            if (auto* frame = dynamic_cast<CFrameWnd*>(main))
                frame->OnUpdateControlBars();
        return TRUE;
    }
    // The temporary objects go; nothing more until the next message.
    app->CWinThread::OnIdle(lCount);
    return FALSE;
}

void AppExit(CWinApp* app)
{
    if (app->m_pRecentFileList)
        app->m_pRecentFileList->WriteList();
}

// Returns the document already open under the path, or else has the template at the head of the
// list open it, so the order of the AddDocTemplate calls matters. A null or empty name skips the
// search.
CDocument* AppOpenDocument(CWinApp* app, LPCTSTR lpszFileName)
{
    CDocManager& dm = DocManager(app);
    if (dm.m_templateList.IsEmpty())
        return nullptr;
    // A document open under the same path comes to the front instead of opening twice.
    if (lpszFileName && *lpszFileName) {
        for (POSITION p = dm.m_templateList.GetHeadPosition(); p;) {
            auto* t = static_cast<CDocTemplate*>(dm.m_templateList.GetNext(p));
            for (POSITION d = t->GetFirstDocPosition(); d;) {
                CDocument* doc = t->GetNextDoc(d);
                if (doc->GetPathName().CompareNoCase(lpszFileName) == 0) {
                    POSITION v = doc->GetFirstViewPosition();
                    if (CView* view = v ? doc->GetNextView(v) : nullptr)
                        if (CFrameWnd* f = view->GetParentFrame())
                            f->ActivateFrame();
                    return doc;
                }
            }
        }
    }
    auto* first = static_cast<CDocTemplate*>(dm.m_templateList.GetHead());
    return first->OpenDocumentFile(lpszFileName);
}

void AppAddRecent(CWinApp* app, LPCTSTR lpszPathName)
{
    if (app->m_pRecentFileList && lpszPathName)
        app->m_pRecentFileList->Add(lpszPathName);
}

void AppDestroy(CWinApp* app)
{
    delete app->m_pDocManager;
    app->m_pDocManager = nullptr;
    delete app->m_pRecentFileList;
    app->m_pRecentFileList = nullptr;
}

// Exit and the recent files, live in every program with the ordinary File menu.
const AFX_MSGMAP* AppMessageMap()
{
    using ThisClass = CWinApp;
    static const AFX_MSGMAP_ENTRY entries[] = {
        ON_COMMAND(ID_APP_EXIT, OnAppExit)
        ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
        ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
        {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};
    static const AFX_MSGMAP map = {&CWinThread::GetThisMessageMap, &entries[0]};
    return &map;
}

// The initialisers are positional: their order must match the fields of AppFrameworkHooks. The
// table has static lifetime because only its address is handed over.
const afx::detail::AppFrameworkHooks kHooks = {&AppIdle, &AppExit, &AppOpenDocument, &AppAddRecent, &AppDestroy,
                                               &AppMessageMap};

[[gnu::constructor]] void InstallFrameworkHooks()
{
    afx::detail::SetAppFrameworkHooks(&kHooks);
}

// The program's file name as Windows gives it.
std::string ProgramFile()
{
    char path[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

bool SetKeyDefault(const std::string& key, const CString& value)
{
    return ::RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value, static_cast<DWORD>(value.GetLength())) ==
           ERROR_SUCCESS;
}

}  // namespace

CDocManager::~CDocManager()
{
    // The manager owns its templates. GetNext moves p on before the template is deleted.
    for (POSITION p = m_templateList.GetHeadPosition(); p;)
        delete static_cast<CDocTemplate*>(m_templateList.GetNext(p));
}

// ---- templates and documents of the application ----

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!pTemplate)
        return;
    pTemplate->LoadTemplate();
    // From here the manager owns the template and deletes it in its destructor, so it must come
    // from new and the caller must not delete it.
    DocManager(this).m_templateList.AddTail(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager ? m_pDocManager->m_templateList.GetHeadPosition() : nullptr;
}

// pos must be a non-null position from GetFirstDocTemplatePosition, which also guarantees that the
// manager exists. It becomes null after the last template.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    return static_cast<CDocTemplate*>(m_pDocManager->m_templateList.GetNext(pos));
}

BOOL CWinApp::SaveAllModified()
{
    for (POSITION p = GetFirstDocTemplatePosition(); p;)
        if (!GetNextDocTemplate(p)->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (POSITION p = GetFirstDocTemplatePosition(); p;)
        GetNextDocTemplate(p)->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew()
{
    if (POSITION p = GetFirstDocTemplatePosition())
        GetNextDocTemplate(p)->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString name;
    if (DoPromptFileName(name, 0, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, TRUE, nullptr))
        OpenDocumentFile(name);
}

// Builds the dialog's filter from the templates, or from pTemplate alone when it is given.
// fileName seeds the name field and is overwritten only when the user confirms; on cancel or
// failure it keeps its value.
BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
    // Each template's type (filterName, *filterExt), then every file.
    std::string filter, defExt;
    for (POSITION p = GetFirstDocTemplatePosition(); p;) {
        CDocTemplate* t = GetNextDocTemplate(p);
        if (pTemplate && t != pTemplate)
            continue;
        CString name, ext;
        if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt) &&
            !name.IsEmpty() && !ext.IsEmpty()) {
            // Each filter entry is a pair of zero-terminated strings. A name "Text (*.txt)" with
            // extension ".txt" adds "Text (*.txt)", a zero byte, "*.txt" and another zero byte.
            // The zeros are appended as characters, since a C string literal would end at the
            // first one.
            filter += std::string(name) + '\0' + "*" + std::string(ext) + '\0';
            // The first listed type gives the default extension, without its dot: ".txt" becomes
            // "txt", the form lpstrDefExt expects.
            if (defExt.empty())
                defExt = ext[0] == '.' ? std::string(ext.Mid(1)) : std::string(ext);
        }
    }
    CString all = afx::detail::LibraryPrompt(AFX_IDS_ALLFILTER);
    if (all.IsEmpty())
        all = "*.*";
    filter += std::string(all) + '\0' + "*.*" + '\0' + '\0';
    CString title = nIDSTitle ? afx::detail::LibraryPrompt(nIDSTitle) : CString();
    char file[MAX_PATH] = "";
    // The array starts zeroed and its last byte is not written here, so a name that is too long is
    // cut but still terminated.
    std::strncpy(file, fileName, sizeof file - 1);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title.IsEmpty() ? nullptr : static_cast<LPCSTR>(title);
    ofn.lpstrDefExt = defExt.empty() || bOpenFileDialog ? nullptr : defExt.c_str();
    ofn.Flags = lFlags | (bOpenFileDialog ? 0 : OFN_OVERWRITEPROMPT);
    if (!(bOpenFileDialog ? ::GetOpenFileNameA(&ofn) : ::GetSaveFileNameA(&ofn)))
        return FALSE;
    fileName = file;
    return TRUE;
}

void CWinApp::OnAppExit()
{
    // Sends WM_CLOSE instead of destroying the window, so the window's own close handling runs and
    // can still refuse.
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

// ---- the recent-file list ----

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    if (nMaxMRU == 0)
        return;
    if (nMaxMRU > ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1)
        nMaxMRU = ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1;
    // A repeated call replaces the list, and names not yet written are lost with the old one.
    // ReadList reads the profile at once, so the profile's location must be settled before this
    // call.
    delete m_pRecentFileList;
    m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return;
    int index = static_cast<int>(nID) - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[index].IsEmpty())
        return;
    // A copy, because opening a document can call Add, which shifts the names in the list.
    CString path = (*m_pRecentFileList)[index];
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile(path))
        m_pRecentFileList->Remove(index);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (m_pRecentFileList)
        m_pRecentFileList->UpdateMenu(pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

// At least one slot exists whatever nSize is, which lets UpdateMenu read the first name without a
// check. Both initialisers repeat the clamp, so neither depends on the order in which the members
// are declared.
CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize)
    : m_nSize(nSize < 1 ? 1 : nSize),
      m_arrNames(new CString[nSize < 1 ? 1 : nSize]),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nStart(nStart)
{
}

CRecentFileList::~CRecentFileList()
{
    delete[] m_arrNames;
}

// Puts the path at the front. With A, B, C, D, adding C finds slot 2 and gives C, A, B, D; adding
// E finds nothing, so the last slot is used and D drops out: E, A, B, C. Case is ignored in the
// comparison, and the new spelling replaces the old.
void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    if (!lpszPathName || !*lpszPathName)
        return;
    // Copied first, since the pointer may refer to one of the names about to be shifted.
    CString path(lpszPathName);
    int at = m_nSize - 1;
    for (int i = 0; i < m_nSize; ++i)
        if (m_arrNames[i].CompareNoCase(path) == 0) {
            at = i;
            break;
        }
    for (int i = at; i > 0; --i)
        m_arrNames[i] = m_arrNames[i - 1];
    m_arrNames[0] = path;
}

// Closes the gap so that the names stay packed at the front; UpdateMenu stops at the first empty
// one.
void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize)
        return;
    for (int i = nIndex; i + 1 < m_nSize; ++i)
        m_arrNames[i] = m_arrNames[i + 1];
    m_arrNames[m_nSize - 1].Empty();
}

void CRecentFileList::ReadList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < m_nSize; ++i) {
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        m_arrNames[i] = app->GetProfileString(m_strSectionName, entry);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // The section is written afresh: names that left the list leave the file too.
    app->WriteProfileString(m_strSectionName, nullptr, nullptr);
    for (int i = 0; i < m_nSize; ++i) {
        if (m_arrNames[i].IsEmpty())
            continue;
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        app->WriteProfileString(m_strSectionName, entry, m_arrNames[i]);
    }
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    // The list's items follow ID_FILE_MRU_FILE1 in its menu: one item a name, "&1 name".
    HMENU menu = pCmdUI->m_hMenu;
    if (!menu) {
        pCmdUI->Enable(m_nSize > 0 && !m_arrNames[0].IsEmpty());
        return;
    }
    if (m_arrNames[0].IsEmpty()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    UINT index = pCmdUI->m_nIndex;
    for (int i = 0; i < m_nSize && !m_arrNames[i].IsEmpty(); ++i) {
        CString text;
        char title[MAX_PATH];
        AfxGetFileTitle(m_arrNames[i], title, sizeof title);
        text.Format("&%d %s", i + 1, title);
        UINT id = pCmdUI->m_nID + static_cast<UINT>(i);
        // The first item is rewritten unconditionally, a later one only if the item at that
        // position already carries the expected id. An unrelated entry that follows the list, such
        // as Exit, thus keeps its text.
        if (i == 0 || ::GetMenuItemID(menu, static_cast<int>(index)) == id)
            ::ModifyMenuA(menu, index, MF_BYPOSITION | MF_STRING, id, text);
        ++index;
    }
    pCmdUI->m_bEnableChanged = TRUE;
}

// Leaves the part after the last backslash, slash or colon, extension included: "C:\docs\a.txt"
// and "C:a.txt" both give "a.txt". A path that ends in a separator gives an empty title.
void AFXAPI AfxGetFileTitle(LPCTSTR lpszPathName, LPTSTR lpszTitle, UINT nMax)
{
    if (!lpszTitle || nMax == 0)
        return;
    std::string path = lpszPathName ? lpszPathName : "";
    std::string name = path.substr(path.find_last_of("\\/:") == std::string::npos ? 0 : path.find_last_of("\\/:") + 1);
    strncpy(lpszTitle, name.c_str(), nMax - 1);
    lpszTitle[nMax - 1] = '\0';
}

// ---- the command line ----

CCommandLineInfo::CCommandLineInfo()
    : m_nShellCommand(FileNew), m_bShowSplash(TRUE), m_bRunEmbedded(FALSE), m_bRunAutomated(FALSE)
{
}

// Called once for each argument, in order. With "/pt a.txt P D O" the flag selects FilePrintTo,
// a.txt becomes the file, and P, D and O fill printer, driver and port. Flags ignore case, and
// unknown ones change nothing.
void CCommandLineInfo::ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL)
{
    if (bFlag) {
        CString flag(pszParam);
        if (flag.CompareNoCase("dde") == 0) {
            m_nShellCommand = FileDDE;
        } else if (flag.CompareNoCase("embedding") == 0) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (flag.CompareNoCase("automation") == 0) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (flag.CompareNoCase("p") == 0) {
            m_nShellCommand = FilePrint;
        } else if (flag.CompareNoCase("pt") == 0) {
            m_nShellCommand = FilePrintTo;
        } else if (flag.CompareNoCase("unregister") == 0 || flag.CompareNoCase("unregserver") == 0) {
            m_nShellCommand = AppUnregister;
        }
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        // Only the untouched default turns into FileOpen; after "/p" the command stays FilePrint.
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    } else if (m_nShellCommand == FilePrintTo) {
        if (m_strPrinterName.IsEmpty())
            m_strPrinterName = pszParam;
        else if (m_strDriverName.IsEmpty())
            m_strDriverName = pszParam;
        else if (m_strPortName.IsEmpty())
            m_strPortName = pszParam;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    // The arguments of m_lpCmdLine as Windows splits them: blanks between them, quotes around
    // blanks; m_lpCmdLine itself stays as it was given.
    std::vector<std::string> args;
    const char* p = m_lpCmdLine ? m_lpCmdLine : "";
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        // A quote toggles the state and is dropped, so blanks inside quotes belong to the
        // argument: /p "C:\my docs\a.txt" gives /p and C:\my docs\a.txt. A quote left open runs to
        // the end of the line.
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                arg += *p;
        }
        args.push_back(arg);
    }
    // A second pass, because ParseParam is told which argument is the last one.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool flag = !a.empty() && (a[0] == '/' || a[0] == '-');
        rCmdInfo.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::AppUnregister:
        return FALSE;
    default:
        return TRUE;
    }
}

// ---- the shell ----

void CWinApp::EnableShellOpen()
{
    // Files named by the shell come as command-line arguments: nothing to set up here.
}

// Walks the templates already added, so it belongs after the AddDocTemplate calls. The extension's
// key points to the type id, and the id's key holds the type's name and, with bCompat, the open
// command and the icon.
void CWinApp::RegisterShellFileTypes(BOOL bCompat)
{
    std::string exe = ProgramFile();
    for (POSITION p = GetFirstDocTemplatePosition(); p;) {
        CDocTemplate* t = GetNextDocTemplate(p);
        CString typeId, typeName, ext;
        if (!t->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty())
            continue;
        std::string key(typeId);
        t->GetDocString(typeName, CDocTemplate::regFileTypeName);
        SetKeyDefault(key, typeName);
        if (bCompat) {
            // Quotes around the program and around %1 keep paths with blanks whole;
            // ParseCommandLine strips them again when the program starts.
            SetKeyDefault(key + "\\shell\\open\\command", CString(("\"" + exe + "\" \"%1\"").c_str()));
            SetKeyDefault(key + "\\DefaultIcon", CString((exe + ",0").c_str()));
        }
        if (t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty())
            SetKeyDefault(std::string(ext), typeId);
    }
}

// ---- cursors and icons ----

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const
{
    return ::LoadIconA(nullptr, lpszIconName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const
{
    return ::LoadCursorA(nullptr, lpszCursorName);
}

// Calls nest. Only the step from 0 to 1 saves the cursor that was showing; saving at a deeper
// level would store the wait cursor itself, and EndWaitCursor would then bring that back.
void CWinApp::BeginWaitCursor()
{
    if (m_nWaitCursorCount++ == 0)
        m_hcurWaitCursorRestore = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    else
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CWinApp::EndWaitCursor()
{
    if (m_nWaitCursorCount == 0)
        return;
    if (--m_nWaitCursorCount == 0) {
        ::SetCursor(m_hcurWaitCursorRestore);
        m_hcurWaitCursorRestore = nullptr;
    }
}

void CWinApp::RestoreWaitCursor()
{
    if (m_nWaitCursorCount > 0)
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

// Ties the wait cursor to a scope: the destructor ends what the constructor began, on early
// returns too.
CWaitCursor::CWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->EndWaitCursor();
}

void CWaitCursor::Restore()
{
    if (CWinApp* app = AfxGetApp())
        app->RestoreWaitCursor();
}

// ---- the program's start ----

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    if (hInstance)
        app->m_hInstance = hInstance;
    // Set before InitInstance, because ParseCommandLine reads m_lpCmdLine and is normally called
    // from there.
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    // The names are there before InitInstance runs.
    afx::detail::InitAppNames(app);
    if (!app->InitInstance()) {
        // A refused start still ends through ExitInstance (the main window, if any, goes first).
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

// The program's WinMain when it has none of its own.
extern "C" __attribute__((weak)) int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                                                    int nShowCmd)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
}
