// The board mutex, messages, registry values, settings and the millisecond busy wait.
#include "board.h"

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

}  // namespace

BOOL LockBoard()
{
    return WaitBoardMutex(10000);
}

BOOL TryLockBoard()
{
    return WaitBoardMutex(0);
}

// The interrupt thread holds the mutex a moment every interrupt: an open waits that long, but
// never behind a long board operation.
BOOL TryLockBoardBriefly()
{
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
