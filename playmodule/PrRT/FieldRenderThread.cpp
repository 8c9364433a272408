#include "FieldRenderThread.h"

#include <mutex>

namespace {

// The job record: one job in flight at a time.
struct FieldJob {
    int nType = 0;
    FieldJobTarget* pTarget = nullptr;
};

struct FieldPool {
    FieldJob job;
    LONG nUseCount = 0;
    HANDLE hStart[2] = {};
    HANDLE hDone[2] = {};
    HANDLE hThread[2] = {};
    DWORD dwThreadId[2] = {};
    int nPriority = THREAD_PRIORITY_NORMAL;
};

FieldPool g_Pool;
// Creation and end come from the module's load and unload; the lock keeps two users apart.
std::mutex g_PoolLock;

const char* FieldName(int nField)
{
    return nField == 0 ? "even" : "odd";
}

// Signals the thread's start event and resumes it until it runs.
void StartThread(int i)
{
    SetEvent(g_Pool.hStart[i]);
    DWORD dwPrevious;
    do
        dwPrevious = ResumeThread(g_Pool.hThread[i]);
    while (dwPrevious > 1 && dwPrevious != DWORD(-1));
}

void ClosePool()
{
    for (int i = 0; i < 2; ++i) {
        if (g_Pool.hStart[i])
            CloseHandle(g_Pool.hStart[i]);
        if (g_Pool.hDone[i])
            CloseHandle(g_Pool.hDone[i]);
        g_Pool.hStart[i] = g_Pool.hDone[i] = nullptr;
        g_Pool.hThread[i] = nullptr;
        g_Pool.dwThreadId[i] = 0;
    }
}

}  // namespace

void PrRTTrace(const char*, ...) {}

BOOL FieldRenderThread::Create()
{
    std::lock_guard<std::mutex> lock(g_PoolLock);
    if (g_Pool.nUseCount == 0) {
        for (int i = 0; i < 2; ++i) {
            g_Pool.hStart[i] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            g_Pool.hDone[i] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            if (g_Pool.hStart[i] && g_Pool.hDone[i])
                g_Pool.hThread[i] = CreateThread(nullptr, 0, ThreadProc, &g_Pool.job, CREATE_SUSPENDED, &g_Pool.dwThreadId[i]);
            if (!g_Pool.hThread[i]) {
                // The threads made so far end at once.
                g_Pool.job.nType = jobQuit;
                for (int k = 0; k < i; ++k)
                    StartThread(k);
                ClosePool();
                return FALSE;
            }
            PrRTTrace("============= Field Render Thread %p (%s) =============\n", g_Pool.hThread[i], FieldName(i));
        }
        // The processors are counted, but the threads run at normal priority either way.
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        g_Pool.nPriority = THREAD_PRIORITY_NORMAL;
    }
    InterlockedIncrement(&g_Pool.nUseCount);
    return TRUE;
}

void FieldRenderThread::End()
{
    std::lock_guard<std::mutex> lock(g_PoolLock);
    if (g_Pool.nUseCount == 0)
        return;
    if (InterlockedDecrement(&g_Pool.nUseCount) > 0)
        return;
    // The quit job is not waited for: each thread signals its done event, closes its own handle
    // and ends.
    g_Pool.job.nType = jobQuit;
    g_Pool.job.pTarget = nullptr;
    StartThread(0);
    StartThread(1);
    ClosePool();
}

LONG FieldRenderThread::UseCount()
{
    return g_Pool.nUseCount;
}

HANDLE FieldRenderThread::ThreadHandle(int nField)
{
    return nField == 0 || nField == 1 ? g_Pool.hThread[nField] : nullptr;
}

DWORD FieldRenderThread::ThreadId(int nField)
{
    return nField == 0 || nField == 1 ? g_Pool.dwThreadId[nField] : 0;
}

void FieldRenderThread::Post(int nJob, FieldJobTarget* pTarget)
{
    // The render thread blends while the host's thread may rasterize a title: one job at a time.
    static std::mutex postLock;
    std::lock_guard<std::mutex> lock(postLock);
    if (g_Pool.nUseCount == 0)
        return;
    g_Pool.job.nType = nJob;
    g_Pool.job.pTarget = pTarget;
    StartThread(0);
    StartThread(1);
    WaitForMultipleObjects(2, g_Pool.hDone, TRUE, INFINITE);
    SuspendThread(g_Pool.hThread[0]);
    SuspendThread(g_Pool.hThread[1]);
}

DWORD WINAPI FieldRenderThread::ThreadProc(LPVOID pParameter)
{
    FieldJob* pJob = static_cast<FieldJob*>(pParameter);
    SetThreadPriority(GetCurrentThread(), g_Pool.nPriority);
    const int nField = GetCurrentThreadId() == g_Pool.dwThreadId[0] ? 0 : 1;
    // The handles are the pool's until the quit job; the events may be closed behind it.
    HANDLE hStart = g_Pool.hStart[nField], hDone = g_Pool.hDone[nField], hSelf = g_Pool.hThread[nField];
    PrRTTrace("============= Field Render Thread %p (%s) =============\n", hSelf, FieldName(nField));
    for (;;) {
        if (WaitForSingleObject(hStart, INFINITE) != WAIT_OBJECT_0) {
            CloseHandle(hSelf);
            return 0;
        }
        const int nType = pJob->nType;
        FieldJobTarget* pTarget = pJob->pTarget;
        switch (nType) {
        case jobQuit: break;
        case jobBlend: pTarget->BlendField(nField); break;
        case jobFollowerCopy: pTarget->FollowerCopyField(nField); break;
        case jobTitleRaster: pTarget->TitleRasterField(nField); break;
        case jobPixelConversion: pTarget->PixelConversionField(nField); break;
        default: CloseHandle(hSelf); return 0;
        }
        SetEvent(hDone);
        if (nType == jobQuit) {
            PrRTTrace("Terminate Field Render Thread %d %x\n", nField, GetCurrentThreadId());
            CloseHandle(hSelf);
            return 0;
        }
    }
}
