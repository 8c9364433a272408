// The synchronisation objects and their locks.
#include <afxmt.h>

#include <algorithm>

// Wraps Windows synchronisation objects as CSyncObject classes and adds CSingleLock and CMultiLock
// to take and release them. The kernel objects keep their handle in m_hObject, which the base
// class waits on and closes; CCriticalSection leaves it null and uses m_sect instead. The lock
// classes hold plain pointers to the objects and remember which ones were acquired, so the objects
// must outlive their use through a lock. Unlock on a lock class releases only what that lock
// itself has taken.
IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)

namespace {

HANDLE Made(HANDLE h)
{
    // The create functions report failure as NULL, and throwing from here makes the constructor
    // fail, so no object is left without its handle.
    if (!h)
        AfxThrowResourceException();
    return h;
}

bool Taken(DWORD dwResult, DWORD dwCount)
{
    // For two objects the results 0 and 1 (signalled) and 128 and 129 (abandoned) count as taken.
    // A timeout, a failure and the result that reports a waiting message do not.
    return dwResult < WAIT_OBJECT_0 + dwCount || (dwResult >= WAIT_ABANDONED_0 && dwResult < WAIT_ABANDONED_0 + dwCount);
}

}  // namespace

CSyncObject::CSyncObject(LPCTSTR) : m_hObject(nullptr) {}

CSyncObject::~CSyncObject()
{
    // The handle is null when creation threw or when the object is a critical section.
    if (m_hObject)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout)
{
    // An abandoned mutex is owned by the caller all the same: it must be released.
    return Taken(WaitForSingleObject(m_hObject, dwTimeout), 1);
}

BOOL CSyncObject::Unlock(LONG, LPLONG)
{
    return TRUE;
}

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCTSTR pstrName, LPSECURITY_ATTRIBUTES lpsaAttributes)
    : CSyncObject(pstrName)
{
    m_hObject = Made(CreateSemaphoreA(lpsaAttributes, lInitialCount, lMaxCount, pstrName));
}

BOOL CSemaphore::Unlock()
{
    return Unlock(1, nullptr);
}

BOOL CSemaphore::Unlock(LONG lCount, LPLONG lprevCount)
{
    // The system refuses a release that would take the count above its maximum, and leaves the
    // count unchanged.
    return ReleaseSemaphore(m_hObject, lCount, lprevCount);
}

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute) : CSyncObject(lpszName)
{
    m_hObject = Made(CreateMutexA(lpsaAttribute, bInitiallyOwn, lpszName));
}

BOOL CMutex::Unlock()
{
    // This succeeds only on the thread that owns the mutex.
    return ReleaseMutex(m_hObject);
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName)
{
    // For an event, bInitiallyOwn sets the initial signalled state. The system call takes it after
    // bManualReset, the reverse of this constructor's order.
    m_hObject = Made(CreateEventA(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName));
}

BOOL CEvent::SetEvent()
{
    return ::SetEvent(m_hObject);
}

BOOL CEvent::PulseEvent()
{
    return ::PulseEvent(m_hObject);
}

BOOL CEvent::ResetEvent()
{
    return ::ResetEvent(m_hObject);
}

BOOL CEvent::Unlock()
{
    // A thread does not own an event, so there is nothing to give back, and its signalled state is
    // left alone.
    return TRUE;
}

CCriticalSection::CCriticalSection() : CSyncObject(nullptr)
{
    InitializeCriticalSection(&m_sect);
}

CCriticalSection::~CCriticalSection()
{
    DeleteCriticalSection(&m_sect);
}

BOOL CCriticalSection::Lock()
{
    // The owning thread may enter again without blocking, but each entry needs its own Unlock.
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD dwTimeout)
{
    if (dwTimeout == INFINITE)
        return Lock();
    // A critical section has no timed wait: try until the time is up.
    DWORD dwStart = GetTickCount();
    for (;;) {
        if (TryEnterCriticalSection(&m_sect))
            return TRUE;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms. As the attempt comes first, a timeout of 0 still tries once.
        if (GetTickCount() - dwStart >= dwTimeout)
            return FALSE;
        Sleep(1);
    }
}

BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock)
    : m_pObject(pObject), m_hObject(pObject ? pObject->m_hObject : nullptr), m_bAcquired(FALSE)
{
    if (bInitialLock)
        Lock();
}

BOOL CSingleLock::Lock(DWORD dwTimeOut)
{
    if (!m_pObject)
        return FALSE;
    // A lock already held is not taken a second time, so one Unlock is enough however often Lock
    // was called.
    if (!m_bAcquired)
        m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // If the object refuses the release, the lock still counts as held. With nothing held the
    // result is TRUE.
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG lCount, LPLONG lPrevCount)
{
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(lCount, lPrevCount);
    return !m_bAcquired;
}

// m_objects, m_handles and m_locked run in parallel: one index means the same object in all three.
CMultiLock::CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock)
    : m_objects(ppObjects, ppObjects + dwCount), m_locked(dwCount, FALSE)
{
    for (CSyncObject* p : m_objects)
        m_handles.push_back(p ? p->m_hObject : nullptr);
    if (bInitialLock)
        Lock();
}

DWORD CMultiLock::Lock(DWORD dwTimeOut, BOOL bWaitForAll, DWORD dwWakeMask)
{
    DWORD dwCount = static_cast<DWORD>(m_handles.size());
    // Critical sections have no handle to wait on.
    if (dwCount == 0 || dwCount > MAXIMUM_WAIT_OBJECTS ||
        std::find(m_handles.begin(), m_handles.end(), nullptr) != m_handles.end())
        return WAIT_FAILED;
    DWORD dwResult = dwWakeMask ? MsgWaitForMultipleObjects(dwCount, m_handles.data(), bWaitForAll, dwTimeOut, dwWakeMask)
                                : WaitForMultipleObjects(dwCount, m_handles.data(), bWaitForAll, dwTimeOut);
    if (Taken(dwResult, dwCount)) {
        if (bWaitForAll) {
            std::fill(m_locked.begin(), m_locked.end(), TRUE);
        } else {
            // Both result ranges are brought back to an index from 0: 129 is the abandoned object
            // at index 1. Only that object was acquired, so only its flag is set.
            DWORD dwIndex = dwResult >= WAIT_ABANDONED_0 ? dwResult - WAIT_ABANDONED_0 : dwResult - WAIT_OBJECT_0;
            m_locked[dwIndex] = TRUE;
        }
    }
    return dwResult;
}

BOOL CMultiLock::Unlock()
{
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_locked[i])
            m_locked[i] = !m_objects[i]->Unlock();
    }
    return TRUE;
}

BOOL CMultiLock::Unlock(LONG lCount, LPLONG lPrevCount)
{
    BOOL bGotOne = FALSE;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_locked[i]) {
            m_locked[i] = !m_objects[i]->Unlock(lCount, lPrevCount);
            // The result says whether an item was held, not whether its release succeeded.
            bGotOne = TRUE;
        }
    }
    return bGotOne;
}

BOOL CMultiLock::IsLocked(DWORD dwItem)
{
    return dwItem < m_locked.size() && m_locked[dwItem];
}
