// Threads: creation with the modules' thread hooks, suspension, priorities, pseudo handles and
// thread-local storage.
#include "core.h"
#include <win32x/process.h>

#include <win32/handleapi.h>
#include <win32/processthreadsapi.h>
#include <win32/synchapi.h>
#include <win32x/clock.h>
#include <win32x/threads.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

namespace win32::core {
namespace {

struct Hooks {
    std::mutex lock;
    std::vector<std::pair<void (*)(), void (*)()>> list;
};

Hooks& hooks()
{
    static Hooks* h = new Hooks;
    return *h;
}

std::vector<std::pair<void (*)(), void (*)()>> HookList()
{
    std::lock_guard<std::mutex> g(hooks().lock);
    return hooks().list;
}

// The object of the running thread, for the park signal's handler (which must not touch
// anything that allocates, so the variable is of the initial-exec model).
__attribute__((tls_model("initial-exec"))) thread_local ThreadObject* t_self = nullptr;

// Keeps the thread's own object while it runs and ends it when the thread goes.
struct CurrentThread {
    std::shared_ptr<ThreadObject> object;
    ~CurrentThread();
};
thread_local CurrentThread t_current;

void FinishThread(const std::shared_ptr<ThreadObject>& obj, DWORD code)
{
    {
        std::lock_guard<std::mutex> g(obj->suspendLock);
        if (obj->finished.exchange(true))
            return;
        obj->alive = false;
    }
    AbandonOwnedMutexes();
    SlotRef& ref = obj->impl().ref;
    TableGuard guard(ref.table());
    Slot& s = ref.slot();
    s.flags |= kExited | kExitCodeSet;
    s.exitCode = code;
    guard.changed(ref.index());
}

CurrentThread::~CurrentThread()
{
    if (object) {
        // A thread that ended without ExitThread or the end of its start routine (a thread the
        // layer did not start): it is signalled now.
        FinishThread(object, 0);
        t_self = nullptr;
        object.reset();
    } else {
        AbandonOwnedMutexes();
    }
}

// Suspension of another thread: a real-time signal whose handler parks the thread until its
// suspend count is back to 0.
int ParkSignal()
{
    return SIGRTMIN + 7;
}

// Holds of the layer's locks by this thread: a suspension waits until the last is let go, as a
// thread suspended on Windows never stops inside the kernel's own locks. A thread parked with
// the object table's lock would stop every thread of the machine that signals or waits.
__attribute__((tls_model("initial-exec"))) thread_local int t_parkHolds = 0;
__attribute__((tls_model("initial-exec"))) thread_local bool t_parkDeferred = false;

void ParkWhileSuspended(ThreadObject* self)
{
    // Acknowledged at every look that finds the thread suspended, not only on entry: a
    // SuspendThread that follows a ResumeThread before this has left finds the thread parked
    // here still, while its own signal stays pending until the handler returns. The wait is on
    // the change counter, so no change between the look and the wait is missed.
    for (;;) {
        uint32_t seq = Atomic(self->parkSeq).load();
        if (!Atomic(self->suspendCount).load())
            break;
        Atomic(self->parkAck).fetch_add(1);
        FutexWake(&self->parkAck, INT_MAX, false);
        FutexWait(&self->parkSeq, seq, -1, false);
    }
}

void ParkHandler(int)
{
    int saved = errno;
    if (ThreadObject* self = t_self) {
        if (t_parkHolds > 0)
            t_parkDeferred = true;  // parks when it lets the last lock go
        else
            ParkWhileSuspended(self);
    }
    errno = saved;
}

void InstallParkHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa{};
        sa.sa_handler = ParkHandler;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(ParkSignal(), &sa, nullptr);
    });
}

// Parks the calling thread while its suspend count is non-zero.
void ParkSelf(ThreadObject& self)
{
    for (;;) {
        uint32_t seq = Atomic(self.parkSeq).load();
        if (!Atomic(self.suspendCount).load())
            return;
        FutexWait(&self.parkSeq, seq, -1, false);
    }
}

std::shared_ptr<ThreadObject> NewThreadObject(const std::shared_ptr<ObjectTable>& table, uint32_t tid)
{
    TableGuard guard(*table);
    int index = table->allocSlot(guard, SlotType::Thread, nullptr);
    if (index < 0)
        return nullptr;
    Slot& s = table->slot(index);
    s.pid = table->pid();
    s.tid = tid;
    s.startTime = table->startTime();
    return std::make_shared<ThreadObject>(table, index);
}

// What CreateThread hands its new thread.
struct StartArg {
    std::shared_ptr<ThreadObject> object;
    void* clockToken;  // the owned clock's record of the thread, or null
};

void* ThreadMain(void* arg)
{
    std::shared_ptr<ThreadObject> self = std::move(static_cast<StartArg*>(arg)->object);
    ClockThreadStarted(static_cast<StartArg*>(arg)->clockToken, CurrentTid());
    delete static_cast<StartArg*>(arg);
    t_self = self.get();
    t_current.object = self;
    uint32_t tid = CurrentTid();
    {
        SlotRef& ref = self->impl().ref;
        TableGuard guard(ref.table());
        ref.slot().tid = tid;
    }
    Atomic(self->tid).store(tid);
    FutexWake(&self->tid, INT_MAX, false);

    // A thread created suspended waits here for its first ResumeThread.
    {
        win32::detail::ClockWaitScope scope;
        for (;;) {
            const uint64_t look = scope.Look();
            uint32_t seq = Atomic(self->parkSeq).load();
            {
                std::lock_guard<std::mutex> g(self->suspendLock);
                if (!Atomic(self->suspendCount).load()) {
                    self->started = true;
                    break;
                }
            }
            if (!scope.Active() && win32::detail::ClockIsOwned()) {
                ThreadObject* obj = self.get();
                scope.Begin("created suspended, not resumed", win32::detail::kClockNever, [obj] {
                    Atomic(obj->parkSeq).fetch_add(1);
                    FutexWake(&obj->parkSeq, INT_MAX, false);
                });
                continue;
            }
            scope.Sleeping(look);
            FutexWait(&self->parkSeq, seq, -1, false);
        }
    }
    for (auto& [attach, detach] : HookList())
        if (attach)
            attach();
    DWORD code = self->start(self->parameter);
    auto list = HookList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->second)
            it->second();
    FinishThread(self, code);
    ClockThreadEnds();
    return nullptr;
}

std::shared_ptr<ThreadObject> ThreadOf(HANDLE handle)
{
    auto obj = detail::LookupHandleAs<ThreadObject>(handle);
    if (!obj)
        SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

std::shared_ptr<detail::KernelObject> ResolvePseudo(HANDLE handle)
{
    if (handle == reinterpret_cast<HANDLE>(LONG_PTR(-1)))
        return CurrentProcessObject();
    if (handle == reinterpret_cast<HANDLE>(LONG_PTR(-2)))
        return CurrentThreadObject();
    return nullptr;
}

__attribute__((constructor)) void InstallPseudoResolver()
{
    detail::SetPseudoHandleResolver(ResolvePseudo);
}

// Thread-local storage: indices with a generation, so a freed and reallocated index reads null
// in every thread, as TlsAlloc promises.
constexpr DWORD kTlsIndices = 1088;

struct TlsIndices {
    std::mutex lock;
    std::vector<uint32_t> gen = std::vector<uint32_t>(kTlsIndices, 0);  // odd: allocated
};

TlsIndices& tlsIndices()
{
    static TlsIndices* t = new TlsIndices;
    return *t;
}

struct TlsValue {
    uint32_t gen = 0;
    void* value = nullptr;
};
thread_local std::vector<TlsValue> t_tls;

bool TlsIndexValid(DWORD index, uint32_t& gen)
{
    if (index >= kTlsIndices)
        return false;
    TlsIndices& t = tlsIndices();
    std::lock_guard<std::mutex> g(t.lock);
    gen = t.gen[index];
    return gen & 1;
}

}  // namespace

void HoldPark()
{
    ++t_parkHolds;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void ReleasePark()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (--t_parkHolds == 0 && t_parkDeferred) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        t_parkDeferred = false;
        if (ThreadObject* self = t_self) {
            int saved = errno;
            ParkWhileSuspended(self);
            errno = saved;
        }
    }
}

std::shared_ptr<ThreadObject> CurrentThreadObject()
{
    std::shared_ptr<ThreadObject>& cur = t_current.object;
    if (cur && (cur->layerThread || cur->impl().ref.tablePtr() == ObjectTable::Current()))
        return cur;
    auto table = ObjectTable::Current();
    if (!table)
        return nullptr;
    auto obj = NewThreadObject(table, CurrentTid());
    if (!obj)
        return nullptr;
    obj->pthread = pthread_self();
    obj->tid = CurrentTid();
    obj->started = true;
    InstallParkHandler();
    cur = obj;
    t_self = obj.get();
    return obj;
}

}  // namespace win32::core

namespace win32::detail {

void AddThreadHooks(void (*attach)(), void (*detach)())
{
    std::lock_guard<std::mutex> g(core::hooks().lock);
    core::hooks().list.emplace_back(attach, detach);
}

DWORD CurrentThreadId()
{
    return core::CurrentTid();
}

}  // namespace win32::detail

using namespace win32::core;

WIN32_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                     LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                     DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto table = ObjectTable::CurrentOrFail();
    if (!table)
        return nullptr;
    InstallParkHandler();
    auto obj = NewThreadObject(table, 0);
    if (!obj) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    obj->layerThread = true;
    obj->start = lpStartAddress;
    obj->parameter = lpParameter;
    if (dwCreationFlags & CREATE_SUSPENDED)
        obj->suspendCount = 1;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize) {
        // Windows rounds the stack up to its allocation granularity; a small request gets at
        // least the Linux minimum.
        size_t stack = std::max<size_t>(dwStackSize, 64 * 1024);
        pthread_attr_setstacksize(&attr, (stack + 65535) & ~size_t(65535));
    }
    // The owned clock knows the thread from here, before it runs: its creator may block at once.
    auto* arg = new StartArg{obj, ClockKnowNewThread()};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadMain, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        ClockDropNewThread(arg->clockToken);
        delete arg;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(obj->suspendLock);
        obj->pthread = thread;
    }
    // The id is the Linux thread id, which only the new thread knows.
    while (!Atomic(obj->tid).load())
        FutexWait(&obj->tid, 0, -1, false);
    if (lpThreadId)
        *lpThreadId = obj->tid;
    return win32::detail::AllocHandle(obj, lpThreadAttributes && lpThreadAttributes->bInheritHandle);
}

WIN32_API void WINAPI ExitThread(DWORD dwExitCode)
{
    std::shared_ptr<ThreadObject> self = t_current.object;
    if (self && self->layerThread) {
        auto list = HookList();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->second)
                it->second();
    }
    if (self)
        FinishThread(self, dwExitCode);
    self.reset();
    ClockThreadEnds();
    pthread_exit(nullptr);
}

WIN32_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto obj = ThreadOf(hThread);
    if (!obj)
        return FALSE;
    SlotRef& ref = obj->impl().ref;
    TableGuard guard(ref.table());
    const Slot& s = ref.slot();
    if (lpExitCode)
        *lpExitCode = (s.flags & kExited) ? s.exitCode : STILL_ACTIVE;
    return TRUE;
}

WIN32_API HANDLE WINAPI OpenThread(DWORD, BOOL bInheritHandle, DWORD dwThreadId)
{
    auto table = ObjectTable::Current();
    if (!table || !dwThreadId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The thread's own object, which its process marks when the thread ends; a process that was
    // killed marks nothing, so its liveness is asked too.
    for (;;) {
        int index = -1;
        uint32_t pid = 0;
        uint64_t start = 0;
        {
            TableGuard guard(*table);
            for (uint32_t i = 0; i < table->extent(); ++i) {
                const Slot& s = table->slot(i);
                if (s.type == uint32_t(SlotType::Thread) && s.tid == dwThreadId && s.pid && !(s.flags & kExited)) {
                    index = int(i);
                    pid = s.pid;
                    start = s.startTime;
                    break;
                }
            }
        }
        if (index < 0 || !win32::detail::IsProcessAlive(pid, start)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        std::shared_ptr<ThreadObject> thread;
        {
            TableGuard guard(*table);
            const Slot& s = table->slot(index);
            // Still the same thread: else look again.
            if (s.type == uint32_t(SlotType::Thread) && s.tid == dwThreadId && s.pid == pid && s.startTime == start &&
                !(s.flags & kExited)) {
                thread = std::make_shared<ThreadObject>(table, index);
                thread->remote = pid != table->pid();
                thread->alive = false;  // not for suspending: only the thread's creator does that
                thread->tid = dwThreadId;
            }
        }
        if (thread)
            return win32::detail::AllocHandle(thread, bInheritHandle != FALSE);
    }
}

WIN32_API DWORD WINAPI SuspendThread(HANDLE hThread)
{
    auto obj = ThreadOf(hThread);
    if (!obj)
        return DWORD(-1);
    std::unique_lock<std::mutex> lock(obj->suspendLock);
    if (obj->remote || !obj->alive) {
        SetLastError(ERROR_ACCESS_DENIED);
        return DWORD(-1);
    }
    uint32_t prev = Atomic(obj->suspendCount).load();
    if (prev >= MAXIMUM_SUSPEND_COUNT) {
        SetLastError(156);  // ERROR_SIGNAL_REFUSED
        return DWORD(-1);
    }
    // Read before the change: every acknowledgement the thread gives once it sees the change is
    // a new one.
    uint32_t ack = Atomic(obj->parkAck).load();
    Atomic(obj->suspendCount).store(prev + 1);
    Atomic(obj->parkSeq).fetch_add(1);
    if (prev == 0 && obj->started) {
        if (obj.get() == t_self) {
            lock.unlock();
            ParkSelf(*obj);
            return prev;
        }
        // The thread is stopped when this returns: wait for its handler to take the signal, or,
        // when it is still parked from the last suspension, to look at its count again.
        FutexWake(&obj->parkSeq, INT_MAX, false);
        if (pthread_kill(obj->pthread, ParkSignal()) == 0) {
            for (int i = 0; i < 200 && Atomic(obj->parkAck).load() == ack; ++i)
                FutexWait(&obj->parkAck, ack, 10 * 1000000, false);
        }
    }
    return prev;
}

WIN32_API DWORD WINAPI ResumeThread(HANDLE hThread)
{
    auto obj = ThreadOf(hThread);
    if (!obj)
        return DWORD(-1);
    std::lock_guard<std::mutex> lock(obj->suspendLock);
    if (obj->remote) {
        SetLastError(ERROR_ACCESS_DENIED);
        return DWORD(-1);
    }
    uint32_t prev = Atomic(obj->suspendCount).load();
    if (prev == 0)
        return 0;
    Atomic(obj->suspendCount).store(prev - 1);
    Atomic(obj->parkSeq).fetch_add(1);
    if (prev == 1)
        FutexWake(&obj->parkSeq, INT_MAX, false);
    return prev;
}

WIN32_API BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority)
{
    static const int kValid[] = {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                                 THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                 THREAD_PRIORITY_TIME_CRITICAL};
    if (std::find(std::begin(kValid), std::end(kValid), nPriority) == std::end(kValid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto obj = ThreadOf(hThread);
    if (!obj)
        return FALSE;
    obj->priority = nPriority;
    // Best effort: a lowered priority becomes a nice value of the thread; raising above normal
    // would need privileges the programs do not have, so it is only recorded.
    if (!obj->remote && obj->alive && obj->tid) {
        int nice = nPriority >= 0 ? 0 : nPriority == THREAD_PRIORITY_BELOW_NORMAL ? 5 : nPriority == THREAD_PRIORITY_LOWEST ? 10 : 19;
        setpriority(PRIO_PROCESS, obj->tid, nice);
    }
    return TRUE;
}

WIN32_API int WINAPI GetThreadPriority(HANDLE hThread)
{
    auto obj = ThreadOf(hThread);
    if (!obj)
        return THREAD_PRIORITY_ERROR_RETURN;
    return obj->priority;
}

WIN32_API BOOL WINAPI SwitchToThread(void)
{
    // A poll, as Sleep(0) is (on the owned clock it waits for the next millisecond).
    Sleep(0);
    return TRUE;
}

WIN32_API HANDLE WINAPI GetCurrentThread(void)
{
    return reinterpret_cast<HANDLE>(LONG_PTR(-2));
}

WIN32_API DWORD WINAPI GetCurrentThreadId(void)
{
    return CurrentTid();
}

WIN32_API DWORD WINAPI TlsAlloc(void)
{
    TlsIndices& t = tlsIndices();
    std::lock_guard<std::mutex> g(t.lock);
    for (DWORD i = 0; i < kTlsIndices; ++i) {
        if (!(t.gen[i] & 1)) {
            t.gen[i]++;
            return i;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

WIN32_API BOOL WINAPI TlsFree(DWORD dwTlsIndex)
{
    TlsIndices& t = tlsIndices();
    std::lock_guard<std::mutex> g(t.lock);
    if (dwTlsIndex >= kTlsIndices || !(t.gen[dwTlsIndex] & 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t.gen[dwTlsIndex]++;
    return TRUE;
}

WIN32_API LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex)
{
    uint32_t gen;
    if (!TlsIndexValid(dwTlsIndex, gen)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    if (dwTlsIndex >= t_tls.size() || t_tls[dwTlsIndex].gen != gen)
        return nullptr;
    return t_tls[dwTlsIndex].value;
}

WIN32_API BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue)
{
    uint32_t gen;
    if (!TlsIndexValid(dwTlsIndex, gen)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dwTlsIndex >= t_tls.size())
        t_tls.resize(dwTlsIndex + 1);
    t_tls[dwTlsIndex] = TlsValue{gen, lpTlsValue};
    return TRUE;
}
