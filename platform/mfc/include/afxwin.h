// The application framework: command targets, threads and the application object's hooks.
// The window classes of the GUI part of the library (afxgui.h, when that part is built) are
// added to this header, so product code includes <afxwin.h> for both.
#pragma once

#include <afx.h>
#include <afxcoll.h>

struct AFX_MSGMAP;
struct AFX_CMDHANDLERINFO;
class CWnd;
class CWinApp;
class CWinThread;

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

// ---- the application object ----
// Set by the GUI part of the library when it makes the application object.

CWinApp* AFXAPI AfxGetApp();
// The application's name; by default the program's file name without its extension.
LPCTSTR AFXAPI AfxGetAppName();
// The main window of the calling thread (the application's, unless the thread has its own).
CWnd* AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
// The module that resources are loaded from; by default the instance handle.
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);

#if __has_include(<afxgui.h>)
#  include <afxgui.h>
#endif
