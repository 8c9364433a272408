// Access tokens with the one privilege the suite asks for, and ExitWindowsEx, which records the
// request instead of ending the session.
#include <win32/errmsg.h>
#include <win32/handleapi.h>
#include <win32/processthreadsapi.h>
#include <win32/securitybaseapi.h>
#include <win32/winerror.h>
#include <win32test/shutdown.h>
#include <win32x/handles.h>
#include <win32x/machine.h>
#include <win32x/sysinfo.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

using namespace win32::detail;

// The privileges a token of the layer knows, by their LUID (the values Windows gives them).
struct PrivilegeName {
    const char* name;
    DWORD luid;
};
// LookupPrivilegeValueA finds all of these, but only the shutdown privilege can be enabled;
// AdjustTokenPrivileges reports the others as not assigned.
constexpr PrivilegeName kPrivileges[] = {
    {"SeShutdownPrivilege", 19},
    {"SeRemoteShutdownPrivilege", 24},
    {"SeSystemtimePrivilege", 12},
    {"SeDebugPrivilege", 20},
};
// Has to equal the SeShutdownPrivilege value in the table, since callers pass the looked-up LUID
// back to AdjustTokenPrivileges, which compares it with this one.
constexpr DWORD kShutdownLuid = 19;

// The process's own token: what was enabled in it. Every handle of OpenProcessToken names it.
std::atomic<bool> g_shutdownEnabled{false};

// Test hooks; -1 leaves the decision to machine.ini.
std::atomic<int> g_privilegeDeniedHook{-1};
// Wider than a DWORD so that every error code, 0xFFFFFFFF included, differs from -1.
std::atomic<long long> g_exitErrorHook{-1};
std::mutex g_logLock;

// Holds only what belongs to one handle. The privilege state is global, so a change made through
// one token handle shows through the others.
struct TokenObject : KernelObject {
    const char* typeName() const override { return "token"; }
    DWORD access = 0;
};

// The hook goes before machine.ini, where only the exact value "0" denies the privilege.
bool PrivilegeDenied()
{
    int hook = g_privilegeDeniedHook.load();
    if (hook >= 0)
        return hook != 0;
    return MachineSetting("System", "ShutdownPrivilege", "1") == "0";
}

DWORD InjectedExitError()
{
    long long hook = g_exitErrorHook.load();
    if (hook >= 0)
        return DWORD(hook);
    std::string v = MachineSetting("System", "ExitWindowsError", "0");
    return DWORD(std::strtoul(v.c_str(), nullptr, 0));
}

std::string ShutdownLogPath() { return MachineRoot() + "/shutdown.log"; }

// The cases compare the whole combination: power-off reads the same with or without EWX_SHUTDOWN,
// while EWX_REBOOT together with EWX_SHUTDOWN falls to "shutdown". EWX_REBOOT with EWX_FORCE gives
// "reboot force".
std::string FlagsText(UINT flags)
{
    std::string t;
    switch (flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) {
    case 0: t = "logoff"; break;
    case EWX_REBOOT: t = "reboot"; break;
    case EWX_POWEROFF:
    case EWX_POWEROFF | EWX_SHUTDOWN: t = "poweroff"; break;
    default: t = "shutdown"; break;
    }
    if (flags & EWX_FORCE)
        t += " force";
    if (flags & EWX_FORCEIFHUNG)
        t += " forceifhung";
    return t;
}

// Logging is best effort: if the file cannot be opened or written, the request still succeeds for
// the caller.
void RecordRequest(UINT flags, DWORD reason)
{
    char line[256];
    std::snprintf(line, sizeof line, "ExitWindowsEx %s flags=0x%X reason=0x%X pid=%d\n", FlagsText(flags).c_str(),
                  flags, unsigned(reason), int(::getpid()));
    std::lock_guard<std::mutex> g(g_logLock);
    // O_APPEND with a single write puts each line at the end of the file even when several
    // processes log; the mutex covers only the threads of this one.
    int fd = ::open(ShutdownLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    ssize_t n = ::write(fd, line, std::strlen(line));
    (void)n;
    ::close(fd);
}

}  // namespace

WIN32_API BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle)
{
    if (!MachineIsNT()) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    if (!TokenHandle) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // Only the process's own token: another process's would need rights the suite never asks for.
    if (ProcessHandle != GetCurrentProcess()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Each call makes a new object, so handles opened with different rights do not affect each
    // other.
    auto token = std::make_shared<TokenObject>();
    token->access = DesiredAccess;
    *TokenHandle = AllocHandle(token);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

WIN32_API BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid)
{
    if (!MachineIsNT()) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    if (!lpName || !lpLuid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null or empty system name means this machine.
    if (lpSystemName && *lpSystemName) {
        // Privileges of another computer are not known here.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    for (const PrivilegeName& p : kPrivileges) {
        if (strcasecmp(p.name, lpName) == 0) {
            lpLuid->LowPart = p.luid;
            lpLuid->HighPart = 0;
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
    }
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
}

WIN32_API BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                            DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength)
{
    auto token = LookupHandleAs<TokenObject>(TokenHandle);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(token->access & TOKEN_ADJUST_PRIVILEGES)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!DisableAllPrivileges && !NewState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Read before anything changes, since PreviousState must report the state before the call.
    const bool wasEnabled = g_shutdownEnabled.load();
    if (PreviousState) {
        // The rights and the buffer are checked before any change, so a failed call leaves the
        // privilege as it was. ReturnLength still tells the size needed.
        if (!(token->access & TOKEN_QUERY) || BufferLength < sizeof(TOKEN_PRIVILEGES)) {
            if (ReturnLength)
                *ReturnLength = sizeof(TOKEN_PRIVILEGES);
            SetLastError(token->access & TOKEN_QUERY ? ERROR_INSUFFICIENT_BUFFER : ERROR_ACCESS_DENIED);
            return FALSE;
        }
        PreviousState->PrivilegeCount = 1;
        PreviousState->Privileges[0].Luid = LUID{kShutdownLuid, 0};
        PreviousState->Privileges[0].Attributes = wasEnabled ? SE_PRIVILEGE_ENABLED : 0;
    }
    if (ReturnLength)
        *ReturnLength = PreviousState ? sizeof(TOKEN_PRIVILEGES) : 0;
    if (DisableAllPrivileges) {
        g_shutdownEnabled.store(false);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // Windows answers TRUE when the call worked, and ERROR_NOT_ALL_ASSIGNED in the last error
    // when a privilege named is not held by the token.
    DWORD result = ERROR_SUCCESS;
    // An entry that cannot be assigned does not stop the loop: the rest are still applied, and the
    // last error keeps the note. If the shutdown privilege is listed twice, the later entry
    // decides.
    for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = NewState->Privileges[i];
        if (p.Luid.HighPart != 0 || p.Luid.LowPart != kShutdownLuid || PrivilegeDenied()) {
            result = ERROR_NOT_ALL_ASSIGNED;
            continue;
        }
        // SE_PRIVILEGE_REMOVED wins over SE_PRIVILEGE_ENABLED, and attributes of 0 disable the
        // privilege.
        g_shutdownEnabled.store((p.Attributes & SE_PRIVILEGE_ENABLED) != 0 && !(p.Attributes & SE_PRIVILEGE_REMOVED));
    }
    SetLastError(result);
    return TRUE;
}

// The privilege is tested first, then the injected error, and only a request that passes both is
// logged. A refused call therefore leaves no line in the log.
WIN32_API BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason)
{
    // Logging off needs no privilege, and EWX_FORCE alone still counts as logging off.
    const bool needsPrivilege = (uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) != 0;
    if (MachineIsNT() && needsPrivilege && !g_shutdownEnabled.load()) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    if (DWORD error = InjectedExitError()) {
        SetLastError(error);
        return FALSE;
    }
    RecordRequest(uFlags, dwReason);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace win32test {

// Any negative value hands the decision back to machine.ini; other values become 0 or 1.
void SetShutdownPrivilegeDenied(int denied) { g_privilegeDeniedHook.store(denied < 0 ? -1 : denied ? 1 : 0); }

// A negative value returns to machine.ini, and 0 turns injection off whatever that file says.
void SetExitWindowsError(long long error) { g_exitErrorHook.store(error); }

// The log file is not touched, so lines from earlier requests remain in ShutdownLog.
void ResetShutdownState()
{
    g_privilegeDeniedHook.store(-1);
    g_exitErrorHook.store(-1);
    g_shutdownEnabled.store(false);
}

std::string ShutdownLog()
{
    std::string text;
    FILE* f = std::fopen(ShutdownLogPath().c_str(), "rb");
    // A log that does not exist yet reads as empty, the same as no requests.
    if (!f)
        return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

}  // namespace win32test
