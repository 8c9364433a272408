// The engine's small services: the last-error box, the bilinear resize, free disk space and
// numbered file names.
#include "MediaUtil.h"

#include <afxwin.h>

#include <bit>
#include <string>

void ShowLastError()
{
    LPSTR lpText = NULL;
    DWORD nLength = FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPSTR>(&lpText), 0, NULL);
    MessageBox(NULL, nLength ? lpText : "", AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
    if (lpText)
        LocalFree(lpText);
}

BOOL ResizeBilinear(BYTE* dst, const BYTE* src, const RECT& dstRect, const RECT& srcRect, LONG dstStride, int nBytesPerPixel)
{
    if (nBytesPerPixel < 1 || nBytesPerPixel > 4)
        return TRUE;
    const LONG sw = srcRect.right - srcRect.left;
    const LONG sh = srcRect.bottom - srcRect.top;
    const LONG dw = dstRect.right - dstRect.left;
    const LONG dh = dstRect.bottom - dstRect.top;
    // An empty rectangle on either side has nothing to scale (and no step to divide by).
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return TRUE;
    // Source rows are only the rectangle's width long: a rectangle that does not start at the
    // row's first pixel would read past the row (and past the last row's end).
    if (srcRect.left != 0)
        return TRUE;

    const UINT bpp = static_cast<UINT>(nBytesPerPixel);
    const UINT xStep = static_cast<UINT>(sw) * 65536u / static_cast<UINT>(dw);
    const UINT yStep = static_cast<UINT>(sh) * 65536u / static_cast<UINT>(dh);
    const size_t srcStride = (static_cast<size_t>(bpp) * sw + 3) & ~static_cast<size_t>(3);

    for (LONG i = 0; i < dh; ++i) {
        const UINT e = static_cast<UINT>(i) * yStep;
        const LONG dy = static_cast<LONG>(e >> 16);
        UINT fy = e & 0xFFFF;
        const LONG v = srcRect.top + dy;
        // The neighbours of the edge rows and columns are the rectangle's own pixels.
        const bool hasLower = dy + 1 < sh;
        if (!hasLower)
            fy = 0;
        const BYTE* row = src + srcStride * v;
        const BYTE* lower = hasLower ? row + srcStride : row;
        BYTE* out = dst + static_cast<ptrdiff_t>(dstStride) * (dstRect.top + i) + static_cast<ptrdiff_t>(bpp) * dstRect.left;

        for (LONG j = 0; j < dw; ++j) {
            const UINT g = static_cast<UINT>(j) * xStep;
            const LONG dx = static_cast<LONG>(g >> 16);
            const UINT fx = g & 0xFFFF;
            const LONG u = srcRect.left + dx;
            const LONG right = dx + 1 < sw ? u + 1 : u;
            for (UINT c = 0; c < bpp; ++c) {
                const UINT p00 = row[u * bpp + c];
                const UINT p01 = row[right * bpp + c];
                UINT top = fx == 0 ? p00 : ((65536u - fx) * p00 + fx * p01) >> 16;
                UINT value = top;
                if (fy != 0) {
                    const UINT p10 = lower[u * bpp + c];
                    const UINT p11 = lower[right * bpp + c];
                    UINT bottom = fx == 0 ? p10 : ((65536u - fx) * p10 + fx * p11) >> 16;
                    value = ((65536u - fy) * top + fy * bottom) >> 16;
                }
                out[j * bpp + c] = static_cast<BYTE>(value);
            }
        }
    }
    return TRUE;
}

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

void MakeNewFileName(CString& strPath)
{
    if (strPath.IsEmpty())
        return;
    const std::string path(static_cast<LPCTSTR>(strPath));
    // The base name runs from after the last folder separator (or the drive's colon) to the
    // last dot after it; the extension is that dot and what follows.
    const size_t slash = path.find_last_of("\\/:");
    const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    size_t baseEnd = path.find_last_of('.');
    if (baseEnd == std::string::npos || baseEnd < baseStart)
        baseEnd = path.size();
    std::string base = path.substr(baseStart, baseEnd - baseStart);

    size_t digits = 0;
    while (digits < base.size() && base[base.size() - 1 - digits] >= '0' && base[base.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0) {
        base += '0';
        digits = 1;
    }
    if (digits > 8)
        digits = 8;
    const std::string counted = base.substr(base.size() - digits);
    unsigned long counter = std::stoul(counted) + 1;
    if (counter == 100000000)
        counter = 0;
    std::string number = std::to_string(counter);
    if (number.size() < digits)
        number.insert(0, digits - number.size(), '0');
    base = base.substr(0, base.size() - digits) + number;

    strPath = (path.substr(0, baseStart) + base + path.substr(baseEnd)).c_str();
}
