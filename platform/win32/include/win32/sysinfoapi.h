// Facts about the machine: Windows version and platform, languages, processors, memory, name.
// They come from <root>/machine.ini [System] where a test or a user sets them, else from Linux.
#pragma once

#include <win32/types.h>

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

typedef struct _OSVERSIONINFOA {
    // The caller fills this in before GetVersionExA; it is how the function knows which of the two
    // version structures the pointer leads to.
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

// The first six fields repeat OSVERSIONINFOA in the same order, so the address can be cast to
// LPOSVERSIONINFOA for GetVersionExA, with dwOSVersionInfoSize set to 156 to ask for the rest.
typedef struct _OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

// Five DWORDs and 128 characters make 148; three WORDs and two BYTEs more make 156. Changing a
// field type breaks callers that pass these sizes.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA layout");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA layout");

typedef OSVERSIONINFOA OSVERSIONINFO;
typedef POSVERSIONINFOA POSVERSIONINFO;
typedef LPOSVERSIONINFOA LPOSVERSIONINFO;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;
typedef POSVERSIONINFOEXA POSVERSIONINFOEX;
typedef LPOSVERSIONINFOEXA LPOSVERSIONINFOEX;

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586

typedef struct _SYSTEM_INFO {
    // The two views share four bytes: on a little-endian machine wProcessorArchitecture is the low
    // half of dwOemId.
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    // One bit for each processor, as wide as a pointer, so it can describe at most 64 processors
    // in a 64-bit process.
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// The sizes are SIZE_T and so change with the pointer size of the build, unlike the fixed 64-bit
// fields of MEMORYSTATUSEX.
typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

typedef struct _MEMORYSTATUSEX {
    // Must hold sizeof(MEMORYSTATUSEX) before the call to GlobalMemoryStatusEx.
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

// Two DWORDs and seven 64-bit values: 8 + 56 = 64, without padding.
static_assert(sizeof(MEMORYSTATUSEX) == 64, "MEMORYSTATUSEX layout");

// Does not count the terminating zero, so a buffer for the name needs 16 characters.
#define MAX_COMPUTERNAME_LENGTH 15

// Language and locale identifiers.
#define SORT_DEFAULT 0x0
// The language goes in the low word and the sort order in the high one: language 0x0409 with sort
// 1 gives 0x00010409. LANGIDFROMLCID gets 0x0409 back by cutting off the high word.
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
#define CP_ACP 0
#define CP_UTF8 65001

// The version comes packed: the major number in the lowest byte, the minor in the next, and the
// top bit set on 9x. Compare the parts, not the whole value.
WIN32_API DWORD WINAPI GetVersion(void);
WIN32_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
WIN32_API LANGID WINAPI GetSystemDefaultLangID(void);
WIN32_API LANGID WINAPI GetUserDefaultLangID(void);
WIN32_API LCID WINAPI GetSystemDefaultLCID(void);
WIN32_API LCID WINAPI GetUserDefaultLCID(void);
WIN32_API UINT WINAPI GetACP(void);
WIN32_API void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
WIN32_API void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);
WIN32_API BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
// nSize goes both ways: the buffer's size on entry, the length of the name without its terminating
// zero on success.
WIN32_API BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

#define GetVersionEx GetVersionExA
#define GetComputerName GetComputerNameA
