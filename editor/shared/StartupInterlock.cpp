#include "StartupInterlock.h"

#include <afxole.h>
#include <kvtx32.h>

#include <atomic>

namespace {

HANDLE g_hMutex = NULL;
bool g_bHeld = false;

}  // namespace

BOOL CStartupInterlock::Begin(SharedStateBlock* pBlock)
{
    if (pBlock == NULL)
        return FALSE;
    if (g_hMutex == NULL)
        g_hMutex = ::CreateMutexA(NULL, FALSE, kMutexName);
    if (g_hMutex == NULL)
        return FALSE;
    std::atomic_ref<int32_t> flag(pBlock->startingUp);
    DWORD r = ::WaitForSingleObject(g_hMutex, 0);
    if (r == WAIT_TIMEOUT)
        return FALSE;  // a live program is starting: it ends the flag itself
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED)
        return FALSE;
    // The mutex is ours. A flag found set now was left by a program that died holding it (the
    // mutex was abandoned) or by one that never took the mutex: it is stale.
    flag.exchange(1);
    g_bHeld = true;
    return TRUE;
}

void CStartupInterlock::End(SharedStateBlock* pBlock)
{
    if (pBlock != NULL)
        std::atomic_ref<int32_t>(pBlock->startingUp).store(0);
    if (g_bHeld) {
        g_bHeld = false;
        ::ReleaseMutex(g_hMutex);
    }
}

BOOL CStartupInterlock::IsHeld()
{
    return g_bHeld;
}

namespace suitestart {

SharedStateBlock* SharedBlock()
{
    auto* common = static_cast<CommonMemory*>(::KvtGetCommonMem());
    return common != NULL ? &common->block : NULL;
}

BOOL OpenBoard(LPCTSTR lpszAppName)
{
    if (::VPOpen(1))
        return TRUE;
    ::MessageBox(NULL, "ハードウェアに正しくアクセスできません。\nプログラムを強制終了します。", lpszAppName,
                 MB_OK | MB_ICONSTOP);
    return FALSE;
}

BOOL InitOle(SharedStateBlock* pBlock, LPCTSTR lpszAppName)
{
    if (AfxOleInit())
        return TRUE;
    ::MessageBox(NULL, "Fail of OLE Sysytem initialize", lpszAppName, MB_OK);
    CStartupInterlock::End(pBlock);
    return FALSE;
}

}  // namespace suitestart
