// CWinThread: jobs on worker threads of a reused object, the message loop, AfxBeginThread and
// AfxEndThread; the synchronisation objects and their locks.
#include <afxwin.h>
#include <afxmt.h>
#include <afxx/app.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace {

constexpr DWORD kWait = 10000;  // ms; only reached when something hangs

// A job object as the media engine keeps them: one job per thread, the object outlives its
// threads and starts the next job itself.
class CTestJob : public CWinThread {
    DECLARE_DYNCREATE(CTestJob)
public:
    // 1 when started, 0 when a job still runs.
    int StartJob(int mode)
    {
        if (m_running)
            return 0;
        m_mode = mode;
        m_running = 1;
        m_bAutoDelete = FALSE;
        m_pMainWnd = nullptr;
        return CreateThread() ? 1 : (m_running = 0);
    }
    BOOL InitInstance() override
    {
        m_jobThreads.insert(GetCurrentThreadId());
        m_sum += m_mode;
        if (m_mode == 2)
            m_release.Lock(kWait);  // a long job: runs until the test lets it go
        return FALSE;
    }
    int ExitInstance() override
    {
        int result = CWinThread::ExitInstance();
        CloseHandle(m_hThread);
        m_hThread = nullptr;
        m_mode = 0;
        m_running = 0;
        m_ended.SetEvent();
        return result;
    }

    std::atomic<int> m_running{0};
    int m_mode = 0;
    int m_sum = 0;
    std::set<DWORD> m_jobThreads;
    CEvent m_ended;
    CEvent m_release;
};
IMPLEMENT_DYNCREATE(CTestJob, CWinThread)

// A thread with a message loop that records the messages it is given.
class CTestLoop : public CWinThread {
    DECLARE_DYNCREATE(CTestLoop)
public:
    BOOL InitInstance() override
    {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists from here on
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message >= WM_USER)
            m_messages.push_back(pMsg->message - WM_USER + static_cast<UINT>(pMsg->wParam));
        return TRUE;
    }
    BOOL OnIdle(LONG lCount) override
    {
        ++m_idleCalls;
        if (lCount < 2)
            return TRUE;
        m_idle.SetEvent();  // three calls, then the loop waits for messages
        return FALSE;
    }

    CEvent m_idle;
    std::vector<UINT> m_messages;
    int m_idleCalls = 0;
};
IMPLEMENT_DYNCREATE(CTestLoop, CWinThread)

// Counts its deletions.
class CCountedThread : public CWinThread {
    DECLARE_DYNCREATE(CCountedThread)
public:
    ~CCountedThread() override { ++s_nDeleted; }
    static std::atomic<int> s_nDeleted;
};
IMPLEMENT_DYNCREATE(CCountedThread, CWinThread)
std::atomic<int> CCountedThread::s_nDeleted{0};

class CNotAThread : public CObject {
    DECLARE_DYNCREATE(CNotAThread)
};
IMPLEMENT_DYNCREATE(CNotAThread, CObject)

std::atomic<CWinThread*> g_seenThread{nullptr};
std::atomic<CWnd*> g_seenMainWnd{nullptr};

UINT AFX_CDECL Worker(LPVOID pParam)
{
    g_seenThread = AfxGetThread();
    g_seenMainWnd = AfxGetMainWnd();
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(pParam));
}

UINT AFX_CDECL EndsEarly(LPVOID pParam)
{
    AfxEndThread(42);
    *static_cast<int*>(pParam) = 1;  // never reached
    return 0;
}

DWORD ExitCodeAfterEnd(CWinThread* pThread)
{
    EXPECT_EQ(WaitForSingleObject(pThread->m_hThread, kWait), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(pThread->m_hThread, &code));
    return code;
}

// Threads, queues and sync objects live in the machine's tables: each test has its own root.
class WinThreads : public win32test::MachineRootTest {};
class SyncObjects : public win32test::MachineRootTest {};

}  // namespace

TEST_F(WinThreads, RunOneThreadPerJobOnTheSameObject)
{
    CTestJob job;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_EQ(job.StartJob(1), 1) << round;
        ASSERT_TRUE(job.m_ended.Lock(kWait));
        // ExitInstance ran; the thread may still be finishing, and the object can start again.
        EXPECT_EQ(job.m_running, 0);
        EXPECT_EQ(job.m_hThread, nullptr);
    }
    EXPECT_EQ(job.m_sum, 3);
    EXPECT_EQ(job.m_jobThreads.size(), 3u);
    EXPECT_EQ(job.m_jobThreads.count(GetCurrentThreadId()), 0u);

    // While a job runs, another is refused and the running one is left alone.
    ASSERT_EQ(job.StartJob(2), 1);
    EXPECT_EQ(job.StartJob(1), 0);
    EXPECT_FALSE(job.CreateThread());
    job.m_release.SetEvent();
    ASSERT_TRUE(job.m_ended.Lock(kWait));
    EXPECT_EQ(job.m_sum, 5);
}

TEST_F(WinThreads, TakesMessagesUntilQuitAndReturnsItsCode)
{
    CTestLoop* loop = static_cast<CTestLoop*>(AfxBeginThread(RUNTIME_CLASS(CTestLoop), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(loop, nullptr);
    loop->m_bAutoDelete = FALSE;
    loop->ResumeThread();
    ASSERT_TRUE(loop->m_idle.Lock(kWait));
    EXPECT_TRUE(loop->PostThreadMessage(WM_USER + 1, 10, 0));
    EXPECT_TRUE(loop->PostThreadMessage(WM_USER + 2, 20, 0));
    EXPECT_TRUE(loop->PostThreadMessage(WM_QUIT, 7, 0));
    EXPECT_EQ(ExitCodeAfterEnd(loop), 7u);
    EXPECT_EQ(loop->m_messages, (std::vector<UINT>{11, 22}));
    EXPECT_GE(loop->m_idleCalls, 3);
    delete loop;

    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CNotAThread)), nullptr);
}

TEST_F(WinThreads, StartWithPriorityAndSuspendedAndEndWithTheirCode)
{
    CWinThread app;
    CWnd* mainWnd = reinterpret_cast<CWnd*>(&app);  // any address stands for the window
    app.m_pMainWnd = mainWnd;
    afx::detail::SetApp(nullptr, &app);
    EXPECT_EQ(AfxGetThread(), &app);

    CWinThread* worker = AfxBeginThread(Worker, reinterpret_cast<LPVOID>(uintptr_t{5}), THREAD_PRIORITY_BELOW_NORMAL, 0,
                                        CREATE_SUSPENDED);
    ASSERT_NE(worker, nullptr);
    worker->m_bAutoDelete = FALSE;
    EXPECT_EQ(worker->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(WaitForSingleObject(worker->m_hThread, 50), static_cast<DWORD>(WAIT_TIMEOUT));  // still held
    worker->ResumeThread();
    EXPECT_EQ(ExitCodeAfterEnd(worker), 5u);
    EXPECT_EQ(g_seenThread, worker);
    EXPECT_EQ(g_seenMainWnd, mainWnd);  // taken from the application
    delete worker;

    int reached = 0;
    CWinThread* early = AfxBeginThread(EndsEarly, &reached, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(early, nullptr);
    early->m_bAutoDelete = FALSE;
    early->ResumeThread();
    EXPECT_EQ(ExitCodeAfterEnd(early), 42u);
    EXPECT_EQ(reached, 0);
    delete early;

    afx::detail::SetApp(nullptr, nullptr);
    EXPECT_EQ(AfxGetThread(), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(WinThreads, AutoDeletingThreadsFreeThemselves)
{
    CCountedThread::s_nDeleted = 0;
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(AfxBeginThread(RUNTIME_CLASS(CCountedThread)), nullptr);
    DWORD start = GetTickCount();
    while (CCountedThread::s_nDeleted < 20 && GetTickCount() - start < kWait)
        Sleep(1);
    EXPECT_EQ(CCountedThread::s_nDeleted, 20);
}

TEST_F(SyncObjects, EventsSemaphoresAndMutexesLockAcrossThreads)
{
    CEvent manual(FALSE, TRUE);
    EXPECT_FALSE(manual.Lock(0));
    manual.SetEvent();
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));  // stays set
    manual.ResetEvent();
    EXPECT_FALSE(manual.Lock(0));

    CSemaphore semaphore(2, 2);
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_TRUE(semaphore.Lock(0));
    EXPECT_FALSE(semaphore.Lock(0));
    LONG previous = -1;
    EXPECT_TRUE(semaphore.Unlock(2, &previous));
    EXPECT_EQ(previous, 0);

    CMutex mutex;
    CCriticalSection section;
    std::atomic<int> otherGot{-1};
    std::atomic<int> sectionGot{-1};
    {
        CSingleLock lock(&mutex, TRUE);
        CSingleLock sectionLock(&section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        CWinThread* other = AfxBeginThread(
            [](LPVOID p) -> UINT {
                auto* state = static_cast<std::pair<CMutex*, CCriticalSection*>*>(p);
                CSingleLock tryLock(state->first);
                UINT got = tryLock.Lock(20) ? 1 : 0;
                got |= state->second->Lock(20) ? 2 : 0;
                if (got & 2)
                    state->second->Unlock();
                return got;
            },
            new std::pair<CMutex*, CCriticalSection*>(&mutex, &section), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        ASSERT_NE(other, nullptr);
        other->m_bAutoDelete = FALSE;
        void* param = other->m_pThreadParams;
        other->ResumeThread();
        otherGot = static_cast<int>(ExitCodeAfterEnd(other));
        delete static_cast<std::pair<CMutex*, CCriticalSection*>*>(param);
        delete other;
        sectionGot = section.Lock(0) ? 1 : 0;  // taken again by its owner
        if (sectionGot)
            section.Unlock();
    }
    EXPECT_EQ(otherGot, 0);  // held by this thread: neither could be taken
    EXPECT_EQ(sectionGot, 1);
    CSingleLock again(&mutex);
    EXPECT_TRUE(again.Lock(0));  // given back when the lock went
}

TEST_F(SyncObjects, MultiLockWaitsForAnyOrAll)
{
    CEvent first, second;
    CSyncObject* objects[] = {&first, &second};
    CMultiLock lock(objects, 2);
    EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_TIMEOUT));
    second.SetEvent();
    EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    EXPECT_TRUE(lock.IsLocked(1));
    EXPECT_FALSE(lock.IsLocked(0));
    first.SetEvent();
    EXPECT_EQ(lock.Lock(0, TRUE), static_cast<DWORD>(WAIT_TIMEOUT));  // the auto-reset second went
    second.SetEvent();
    EXPECT_EQ(lock.Lock(0, TRUE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(lock.IsLocked(0));

    CCriticalSection section;
    CSyncObject* withSection[] = {&first, &section};
    CMultiLock refused(withSection, 2);
    EXPECT_EQ(refused.Lock(0), WAIT_FAILED);
}
