// Free bytes of a drive, with the 64-bit call where the system has it.
#include "MediaUtil.h"

#include <bit>

ULONGLONG GetDiskFreeBytes(LPCTSTR lpszRoot)
{
    OSVERSIONINFO vi = {};
    vi.dwOSVersionInfoSize = sizeof vi;
    GetVersionEx(&vi);
    const bool bHasEx = vi.dwPlatformId == VER_PLATFORM_WIN32_NT ||
                        (vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && LOWORD(vi.dwBuildNumber) >= 1080);
    if (bHasEx) {
        typedef BOOL(WINAPI * GetDiskFreeSpaceExProc)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
        HMODULE hKernel = LoadLibrary("Kernel32.dll");
        if (!hKernel)
            return 0;
        ULONGLONG nFree = 0;
        auto pfn = std::bit_cast<GetDiskFreeSpaceExProc>(GetProcAddress(hKernel, "GetDiskFreeSpaceExA"));
        ULARGE_INTEGER callerFree, total, totalFree;
        if (pfn && pfn(lpszRoot, &callerFree, &total, &totalFree))
            nFree = totalFree.QuadPart;
        FreeLibrary(hKernel);
        return nFree;
    }
    DWORD nSectorsPerCluster, nBytesPerSector, nFreeClusters, nClusters;
    if (!GetDiskFreeSpace(lpszRoot, &nSectorsPerCluster, &nBytesPerSector, &nFreeClusters, &nClusters))
        return 0;
    // In 64 bits: a drive with more than 4 GB free must not wrap around.
    return static_cast<ULONGLONG>(nFreeClusters) * nBytesPerSector * nSectorsPerCluster;
}
