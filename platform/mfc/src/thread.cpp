// CWinThread, AfxBeginThread and AfxEndThread over the layer's threads and message queues.
#include <afxwin.h>
#include <afxx/hooks.h>

#include "threadstate.h"

#include <atomic>
#include <cstring>

// Runs a thread on behalf of a CWinThread object, either through a plain thread function or
// through InitInstance, a message loop and ExitInstance. AfxBeginThread makes the object and
// StartThread starts it suspended; ThreadEntry then records it in t_pThread, does the work and
// deletes it if m_bAutoDelete is set. Run alternates between idle work and PumpMessage until
// WM_QUIT arrives. Two process-wide hooks supply the default message filtering and idle work. An
// object that deletes itself must not be used by others once its thread is running.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace {

// Each thread has its own copy, null until ThreadEntry or SetCurrentThreadObject sets it, so
// AfxGetThread needs no lock.
thread_local CWinThread* t_pThread = nullptr;
std::atomic<afx::detail::PreTranslateHook> g_preTranslate{nullptr};
std::atomic<afx::detail::IdleHook> g_idle{nullptr};

DWORD WINAPI ThreadEntry(LPVOID lpParameter)
{
    CWinThread* pThread = static_cast<CWinThread*>(lpParameter);
    t_pThread = pThread;
    // Makes the module state that CreateThread took from the starting thread current for the whole
    // run.
    AFX_MANAGE_STATE(pThread->m_pModuleState);

    // The thread shows the application's main window unless it was given its own.
    if (!pThread->m_pMainWnd) {
        CWinThread* pApp = afx::detail::AppThread();
        if (pApp && pApp != pThread)
            pThread->m_pMainWnd = pApp->m_pMainWnd;
    }

    // An object that does not delete itself belongs to its owner, which may reuse or delete
    // it as soon as ExitInstance has run: after that the thread does not touch it again.
    bool bOwnedByThread = pThread->m_bAutoDelete != FALSE;

    UINT nResult;
    // With a function set, the message loop is not entered at all. Otherwise a failed InitInstance
    // goes straight to ExitInstance, while Run calls ExitInstance itself.
    if (pThread->m_pfnThreadProc)
        nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
    else if (!pThread->InitInstance())
        nResult = static_cast<UINT>(pThread->ExitInstance());
    else
        nResult = static_cast<UINT>(pThread->Run());

    // Cleared before the deletion, so that AfxGetThread cannot return an object that is being
    // destroyed.
    t_pThread = nullptr;
    // Tests the copy made before the run, since an object with another owner may already be gone.
    if (bOwnedByThread)
        pThread->Delete();
    return nResult;
}

}  // namespace

namespace afx::detail {

CWinThread* CurrentThreadObject()
{
    return t_pThread;
}

void SetCurrentThreadObject(CWinThread* pThread)
{
    t_pThread = pThread;
}

void SetIdleHook(IdleHook hook)
{
    g_idle.store(hook);
}

void SetPreTranslateHook(PreTranslateHook hook)
{
    g_preTranslate.store(hook);
}

}  // namespace afx::detail

CWinThread::CWinThread() : CWinThread(nullptr, nullptr) {}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pMainWnd(nullptr),
      m_bAutoDelete(TRUE),
      m_hThread(nullptr),
      m_nThreadID(0),
      m_msgCur{},
      m_pThreadParams(pParam),
      m_pfnThreadProc(pfnThreadProc),
      m_pModuleState(nullptr)
{
}

CWinThread::~CWinThread()
{
    // Closing the handle does not stop the thread; it only gives up this reference to it.
    if (m_hThread)
        CloseHandle(m_hThread);
    // This reaches only the calling thread's own pointer. Deleting the object from another thread
    // leaves the pointer of its own thread as it is.
    if (t_pThread == this)
        t_pThread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (m_hThread) {
        // A timeout of 0 does not wait; it only asks whether the earlier thread has ended. If it
        // has, the object can be started again.
        if (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT)
            return FALSE;  // the last thread of this object still runs
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // ExitInstance returns m_msgCur.wParam, so a value left from an earlier run would become the
    // new exit code.
    std::memset(&m_msgCur, 0, sizeof m_msgCur);
    m_pModuleState = AfxGetModuleState();
    // Made suspended, so that the handle and id are set before the thread can look at them.
    DWORD nThreadID = 0;
    HANDLE hThread =
        ::CreateThread(lpSecurityAttrs, nStackSize, ThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &nThreadID);
    if (!hThread)
        return FALSE;
    m_hThread = hThread;
    m_nThreadID = nThreadID;
    // Uses the local handle and touches no member afterwards: once resumed, the thread may finish
    // and delete this object.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(hThread);
    return TRUE;
}

int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return ::SetThreadPriority(m_hThread, nPriority);
}

DWORD CWinThread::SuspendThread()
{
    return ::SuspendThread(m_hThread);
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

CWnd* CWinThread::GetMainWnd()
{
    return m_pMainWnd;
}

BOOL CWinThread::InitInstance()
{
    // The default makes a thread without a function end at once; a derived class returns TRUE to
    // get to Run.
    return FALSE;
}

int CWinThread::Run()
{
    LONG lIdleCount = 0;
    bool bIdle = true;
    for (;;) {
        // The peek leaves the message in the queue for PumpMessage. While the queue is empty,
        // OnIdle gets 0, 1, 2 and so on until it returns FALSE; then PumpMessage blocks until a
        // message comes.
        while (bIdle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE))
            bIdle = OnIdle(lIdleCount++) != FALSE;
        if (!PumpMessage())
            return ExitInstance();
        bIdle = true;
        lIdleCount = 0;
    }
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // Loaded once, so that the test and the call use the same hook even if another thread changes
    // it.
    afx::detail::PreTranslateHook hook = g_preTranslate.load();
    return hook ? hook(this, pMsg) : FALSE;
}

BOOL CWinThread::PumpMessage()
{
    // 0 is WM_QUIT; -1 (an error of the queue) ends the loop too rather than spinning.
    if (::GetMessageA(&m_msgCur, nullptr, 0, 0) <= 0)
        return FALSE;
    // TRUE means that the message has been dealt with, so it is neither translated nor dispatched.
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG)
{
    if (afx::detail::IdleHook hook = g_idle.load())
        hook();
    // FALSE asks for no further idle calls until another message has been handled.
    return FALSE;
}

int CWinThread::ExitInstance()
{
    // After WM_QUIT this is the code given to PostQuitMessage. It is 0 if no message was fetched,
    // as CreateThread cleared m_msgCur.
    return static_cast<int>(m_msgCur.wParam);
}

void CWinThread::Delete()
{
    // Does nothing for an object with another owner. Otherwise the object is gone on return, so
    // this must be the caller's last use of it.
    if (m_bAutoDelete)
        delete this;
}

namespace {

// Starts a new thread object with its priority set before it runs; NULL (and the object
// gone) when the system refuses.
CWinThread* StartThread(CWinThread* pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                        LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        pThread->Delete();
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    // A caller who asked for a suspended thread has to resume it. That is also the time to clear
    // m_bAutoDelete and keep the object, as ThreadEntry reads the flag when it starts.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}

}  // namespace

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc)
        return nullptr;
    return StartThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // The class check is what makes the cast of the created object below valid.
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    CWinThread* pThread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (!pThread)
        return nullptr;
    return StartThread(pThread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    CWinThread* pThread = t_pThread;
    // ExitThread does not return to ThreadEntry, so the clearing and deletion normally done there
    // are done here. With bDelete FALSE the object stays, whatever its m_bAutoDelete says.
    t_pThread = nullptr;
    if (pThread && bDelete)
        pThread->Delete();
    ::ExitThread(nExitCode);
}

CWinThread* AFXAPI AfxGetThread()
{
    return t_pThread;
}

CWnd* AFXAPI AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    // A thread without a CWinThread object has no main window here, even if the application has
    // one.
    return pThread ? pThread->GetMainWnd() : nullptr;
}
