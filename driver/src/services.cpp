// The board mutex, messages, registry values, settings and the millisecond busy wait.
#include "board.h"

#include <algorithm>

#include <mmsystem.h>

namespace kvtx {
namespace {

BOOL WaitBoardMutex(DWORD timeout)
{
    ProcessState& p = Proc();
    if (!p.boardMutex)
        p.boardMutex = CreateMutexA(nullptr, FALSE, "kvtx32_vpif");
    if (!p.boardMutex)
        return FALSE;
    DWORD r = WaitForSingleObject(p.boardMutex, timeout);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

// "kvtx32_vpif_close" is held by a close that waits for the board mutex. A mutex rather than a
// count: a close that dies while it waits leaves it abandoned, never held.
HANDLE CloseMutex()
{
    ProcessState& p = Proc();
    if (!p.closeMutex)
        p.closeMutex = CreateMutexA(nullptr, FALSE, "kvtx32_vpif_close");
    return p.closeMutex;
}

bool TakeCloseMutex(HANDLE m)
{
    const DWORD r = m ? WaitForSingleObject(m, 0) : WAIT_FAILED;
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

// Whether a close of another thread or process is waiting for the board mutex.
bool CloseWaiting()
{
    HANDLE m = CloseMutex();
    if (!TakeCloseMutex(m))
        return m != nullptr;
    ReleaseMutex(m);
    return false;
}

}  // namespace

BOOL LockBoard()
{
    return WaitBoardMutex(10000);
}

BOOL LockBoardToClose()
{
    // Each close that waits takes its turn at holding the close mutex, so that the opens keep
    // giving way while any close waits; the wait for the board mutex is the 10000 ms of every
    // close all the same.
    HANDLE m = CloseMutex();
    const DWORD start = timeGetTime();
    for (;;) {
        const bool holding = TakeCloseMutex(m);
        const DWORD waited = timeGetTime() - start;
        const DWORD slice = waited >= 10000 ? 0 : std::min<DWORD>(holding ? 10000 - waited : 50, 10000 - waited);
        const BOOL locked = WaitBoardMutex(slice);
        if (holding)
            ReleaseMutex(m);
        if (locked || slice == 0 || timeGetTime() - start >= 10000)
            return locked;
    }
}

BOOL TryLockBoard()
{
    return WaitBoardMutex(0);
}

// The interrupt thread holds the mutex a moment every interrupt: an open waits that long, but
// never behind a long board operation.
BOOL TryLockBoardBriefly()
{
    if (CloseWaiting())
        return FALSE;  // a program that leaves goes first
    return WaitBoardMutex(kBriefLockMs);
}

// An operation whose stores did not reach the board fails: the release says so.
BOOL UnlockBoard()
{
    const BOOL released = Proc().boardMutex ? ReleaseMutex(Proc().boardMutex) : FALSE;
    return released && !BoardGone();
}

void BusyWait(DWORD ms)
{
    DWORD start = timeGetTime();
    while (timeGetTime() - start < ms)
        Sleep(0);
}

int ShowBoardMessage(HWND owner, const char* text, const char* caption, UINT style)
{
    DWORD pause = Shared().errorPause;
    if (pause == 0)
        return MessageBoxA(owner, text, caption, style);
    BusyWait(pause * 1000);
    return 1;
}

int BoardMessage(const char* text, UINT style, HWND owner)
{
    return MessageBoxA(owner, text, Shared().caption, style);
}

bool JapaneseSystem()
{
    return PRIMARYLANGID(GetSystemDefaultLangID()) == 17;
}

DWORD ReadRegistryDword(const char* key, const char* name, DWORD def)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS)
        return def;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(h);
    return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) ? value : def;
}

BOOL WriteRegistryDword(const char* key, const char* name, DWORD value)
{
    HKEY h = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h,
                        &disposition) != ERROR_SUCCESS)
        return FALSE;
    LONG r = RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

int ReadSetting(const char* key, int def)
{
    BoardSharedData& s = Shared();
    return static_cast<int>(GetPrivateProfileIntA(s.section, key, def, s.iniFile));
}

}  // namespace kvtx
