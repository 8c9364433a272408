// The framework's base below the windows: command targets, threads and the application
// object's hooks. Included by <afxwin.h> and by the window headers under afxx/.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#define afx_msg

struct AFX_MSGMAP;
struct AFX_CMDHANDLERINFO;
struct AFX_MODULE_STATE;
class CWnd;
class CWinApp;
class CWinThread;
class CDocument;
class CDocTemplate;
class CCommandLineInfo;
class CRecentFileList;
class CDocManager;

// Base of the classes that take commands. Message maps and command routing come with the GUI
// part of the library; without it a command target handles no command.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Routes a command through the message maps (once the GUI part is there); FALSE when no
    // handler takes it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The message map of the class; the base class has none (the end of every chain). Public,
    // so that the GUI part's dispatcher can walk the maps.
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---- threads ----

typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

// A thread of the program. A worker thread runs a function; a thread class overrides
// InitInstance (and Run, which pumps the thread's message queue until WM_QUIT) and
// ExitInstance. With m_bAutoDelete (the default) the object deletes itself when its thread
// ends; without it the object outlives its thread and can start another one.
class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    // Starts the thread (held with CREATE_SUSPENDED until ResumeThread). Refused (FALSE) while
    // a thread of this object still runs; the handle of an ended one is closed first.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);

    CWnd* m_pMainWnd;  // when NULL at the start, the thread takes the application's
    BOOL m_bAutoDelete;
    HANDLE m_hThread;
    DWORD m_nThreadID;
    operator HANDLE() const { return m_hThread; }

    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    DWORD SuspendThread();
    DWORD ResumeThread();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    virtual CWnd* GetMainWnd();
    // FALSE (the default) ends the thread at once through ExitInstance.
    virtual BOOL InitInstance();
    // The message loop: idle work while the queue is empty, then one message at a time.
    virtual int Run();
    // TRUE when the message needs no translation and dispatch.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Takes one message; FALSE at WM_QUIT.
    virtual BOOL PumpMessage();
    // Idle work; TRUE asks for more calls before the loop waits.
    virtual BOOL OnIdle(LONG lCount);
    // Returns the thread's exit code (by default the WM_QUIT code).
    virtual int ExitInstance();
    // Deletes the object when m_bAutoDelete is set.
    virtual void Delete();

    MSG m_msgCur;
    LPVOID m_pThreadParams;
    AFX_THREADPROC m_pfnThreadProc;
    // The module state the thread runs in: the one current where CreateThread was called.
    AFX_MODULE_STATE* m_pModuleState;
};

// Starts a worker thread running pfnThreadProc(pParam), or a thread of a class derived from
// CWinThread. NULL when it cannot be started.
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// Ends the calling thread (deleting its CWinThread when asked and auto-delete is on).
[[noreturn]] void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
// The CWinThread of the calling thread; the application object on the main thread.
CWinThread* AFXAPI AfxGetThread();

// ---- module states ----
// Each module that uses the class library (the program and every library) has a state of its
// own: its application object, its instance and resource handles and its application name.
// The functions below answer for the calling thread's current state, which is the program's
// unless something switched it:
// - a library's exported functions switch to their module's state for their run with
//       AFX_MANAGE_STATE(AfxGetStaticModuleState());
//   as their first statement (a library built with a class library of its own does the same);
// - a library's entry point (AfxDllMain) runs in the library's state;
// - a thread that CWinThread starts runs in the state current where it was started.
struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp;
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
    LPCTSTR m_lpszCurrentAppName;
    BOOL m_bDLL;  // the state of a library, not of the program
};

// The calling thread's current state, and the program's.
AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();

namespace afx::detail {
// The state of the module that holds an address (a module's own __dso_handle); made on first use.
AFX_MODULE_STATE* ModuleStateOf(const void* address);
}  // namespace afx::detail

extern "C" void* __dso_handle __attribute__((visibility("hidden")));

// The state of the module this is compiled into.
static inline AFX_MODULE_STATE* AfxGetStaticModuleState()
{
    return afx::detail::ModuleStateOf(&__dso_handle);
}

// Makes a state current for the life of the object, then restores the one before.
class AFX_MAINTAIN_STATE {
public:
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pNewState);
    ~AFX_MAINTAIN_STATE();
    AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
    AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE afxManageState_(p)

// ---- the application object ----

// The application object of the current module state (null when the module has none).
CWinApp* AFXAPI AfxGetApp();
// The application's name: its application object's m_pszAppName; without one, the module's
// file name without its extension.
LPCTSTR AFXAPI AfxGetAppName();
// The main window of the calling thread (the application's, unless the thread has its own).
CWnd* AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
// The module that resources are loaded from; by default the instance handle.
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);

// The application object of a module: one global object of a class derived from CWinApp. It
// joins its module's state when it is made (while the module loads). The program's runs its
// InitInstance from the program's start; a library's from the library's entry point: a library
// declares AfxDllMain as its entry (TAVIK_MODULE("boardset.dll", AfxDllMain)), or calls it from
// its own DllMain, and its InitInstance runs at process attach (FALSE refuses the load, after
// ExitInstance), its ExitInstance at detach.
//
// The names are set before InitInstance runs (and at the latest when first needed):
// m_pszExeName is the module's file name without extension ("ZunAudio" for ZunAudio.exe),
// m_pszAppName the name given to the constructor, else string AFX_IDS_APP_TITLE of the
// module's resources, else m_pszExeName; m_pszProfileName is m_pszExeName with ".INI": the
// profile functions read and write that INI file of the Windows folder. The texts are
// allocated with malloc (as the class library's users expect: a program may free one and put
// its own _tcsdup copy in its place before the names are used) and freed by the destructor.
class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
protected:
    // The standard commands of the application (Exit, the recent files), as its message map.
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

public:
    explicit CWinApp(LPCTSTR lpszAppName = NULL);
    ~CWinApp() override;

    LPCTSTR m_pszAppName;
    LPCTSTR m_pszExeName;
    LPCTSTR m_pszProfileName;
    HINSTANCE m_hInstance;
    LPTSTR m_lpCmdLine;
    int m_nCmdShow;

    // TRUE: the application (or library) goes on.
    BOOL InitInstance() override;

    // The profile: section and entry of m_pszProfileName. GetProfileInt reads decimal and
    // "0x" hexadecimal numbers; a null entry in WriteProfileString deletes the section, a null
    // value the entry.
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = NULL);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

    // ---- the application framework (the window half of the library) ----
    // Idle work: at count 0 the update pass over the main frame and its bars, at count 1 the
    // temporary objects go; TRUE while more counts have work.
    BOOL OnIdle(LONG lCount) override;
    // Saves the recent-file list, then the thread's exit.
    int ExitInstance() override;
    // Opens a file as a document through the first template; NULL when it fails.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);

    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    // The recent-file list from section "Recent File List" (entries File1 ..), nMaxMRU long.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    void EnableShellOpen();
    // Writes each template's document type (and with bCompat its open command) under
    // HKEY_CLASSES_ROOT.
    void RegisterShellFileTypes(BOOL bCompat = FALSE);
    // The look of the controls is the desktop's: nothing to do.
    BOOL Enable3dControls() { return TRUE; }
    BOOL Enable3dControlsStatic() { return TRUE; }
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
    // Asks for a document's file name with the file dialog: the filter of pTemplate (or of every
    // template when it is NULL) and all files; fileName goes in as the proposed name and comes
    // back as the chosen path. FALSE when the user cancels.
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate);
    // Closes every document (asking to save each); FALSE when the user cancels.
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    // Handlers for the program's message map.
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnAppExit();
    afx_msg void OnOpenRecentFile(UINT nID);
    afx_msg void OnUpdateRecentFileMenu(class CCmdUI* pCmdUI);

    CDocManager* m_pDocManager;
    CRecentFileList* m_pRecentFileList;
    int m_nWaitCursorCount;
    HCURSOR m_hcurWaitCursorRestore;
};

// The entry point of a library with an application object (see CWinApp).
BOOL WINAPI AfxDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
