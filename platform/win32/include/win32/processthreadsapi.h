// Threads, thread-local storage, processes, the command line and the environment.
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004
#define MAXIMUM_SUSPEND_COUNT 0x7F

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
#define TLS_MINIMUM_AVAILABLE 64

// Creation flags of CreateProcess: accepted, the child is started the same way.
#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_NO_WINDOW 0x08000000

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
#define STARTF_USESTDHANDLES 0x00000100

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Threads. Threads started here run the thread attach and detach hooks of the loaded modules.
WIN32_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                     LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                     DWORD dwCreationFlags, LPDWORD lpThreadId);
WIN32_API void WINAPI ExitThread(DWORD dwExitCode) __attribute__((noreturn));
WIN32_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// A handle of a running thread of the machine by its id (one of the layer's threads, of any
// process); null with ERROR_INVALID_PARAMETER when no such thread runs, also when its process
// ended or was killed.
WIN32_API HANDLE WINAPI OpenThread(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwThreadId);
// Both return the previous suspend count, (DWORD)-1 on failure.
WIN32_API DWORD WINAPI SuspendThread(HANDLE hThread);
WIN32_API DWORD WINAPI ResumeThread(HANDLE hThread);
WIN32_API BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
WIN32_API int WINAPI GetThreadPriority(HANDLE hThread);
WIN32_API BOOL WINAPI SwitchToThread(void);

// Pseudo handles: GetCurrentProcess() is (HANDLE)-1, GetCurrentThread() is (HANDLE)-2.
WIN32_API HANDLE WINAPI GetCurrentProcess(void);
WIN32_API DWORD WINAPI GetCurrentProcessId(void);
WIN32_API HANDLE WINAPI GetCurrentThread(void);
WIN32_API DWORD WINAPI GetCurrentThreadId(void);

WIN32_API DWORD WINAPI TlsAlloc(void);
WIN32_API LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
WIN32_API BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);
WIN32_API BOOL WINAPI TlsFree(DWORD dwTlsIndex);

#define PROCESS_TERMINATE 0x0001
#define THREAD_QUERY_INFORMATION 0x0040
#define PROCESS_QUERY_INFORMATION 0x0400

// Processes. Program names resolve in the program folder, then in the machine's System32
// folder; "name.exe" is the program file "name".
WIN32_API BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                     LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                     LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                     DWORD dwCreationFlags, LPVOID lpEnvironment,
                                     LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                                     LPPROCESS_INFORMATION lpProcessInformation);
// Returns a value above 31 on success, else ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or
// ERROR_BAD_FORMAT.
WIN32_API UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
WIN32_API BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// A handle of a running process by its id (this process's own too); null with
// ERROR_INVALID_PARAMETER when no process has that id. The handle answers GetExitCodeProcess
// (STILL_ACTIVE while the process runs), GetProcessTimes and waits, and stays bound to that
// process when its id is later reused.
WIN32_API HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// When the process started (the creation time, as system time) and, for this process, the
// processor time it has used; the exit time is zero while it runs.
WIN32_API BOOL WINAPI GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                                      LPFILETIME lpKernelTime, LPFILETIME lpUserTime);
WIN32_API BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
WIN32_API void WINAPI ExitProcess(UINT uExitCode) __attribute__((noreturn));

WIN32_API LPSTR WINAPI GetCommandLineA(void);

// Variable names are case-insensitive, as on Windows.
WIN32_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
WIN32_API BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
WIN32_API DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

#define CreateProcess CreateProcessA
#define GetCommandLine GetCommandLineA
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define ExpandEnvironmentStrings ExpandEnvironmentStringsA
