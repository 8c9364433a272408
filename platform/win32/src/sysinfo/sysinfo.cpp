// Version, language, processor, memory and name of the emulated machine. The machine is a 32-bit
// x86 Windows: sizes and addresses are reported as such a system reports them to a program.
#include <win32/sysinfoapi.h>

#include <win32/winerror.h>
#include <win32x/inifile.h>
#include <win32x/machine.h>
#include <win32x/sysinfo.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sched.h>
#include <unistd.h>

namespace win32::detail {
namespace {

constexpr DWORD kMaxProcessors = 32;  // what a 32-bit system can report
constexpr uint64_t kCap32 = 0x7FFFFFFFu;  // the memory figures a 32-bit program is given at most
constexpr uint64_t kUserSpace = 0x7FFE0000u;  // 2 GB less the guard areas

std::string SystemSetting(const char* key)
{
    return MachineSetting("System", key, "");
}

// A UTF-8 text cut to at most n bytes without splitting a character.
std::string CutUtf8(std::string s, size_t n)
{
    if (s.size() <= n)
        return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    s.resize(n);
    return s;
}

struct MemInfo {
    uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0, rss = 0;
};

MemInfo ReadMemInfo()
{
    MemInfo m;
    uint64_t memFree = 0, buffers = 0, cached = 0;
    bool haveAvailable = false;
    std::ifstream in("/proc/meminfo");
    std::string name;
    uint64_t kb = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (!(fields >> name >> kb))
            continue;
        uint64_t bytes = kb * 1024;
        if (name == "MemTotal:")
            m.total = bytes;
        else if (name == "MemAvailable:")
            m.available = bytes, haveAvailable = true;
        else if (name == "MemFree:")
            memFree = bytes;
        else if (name == "Buffers:")
            buffers = bytes;
        else if (name == "Cached:")
            cached = bytes;
        else if (name == "SwapTotal:")
            m.swapTotal = bytes;
        else if (name == "SwapFree:")
            m.swapFree = bytes;
    }
    if (!haveAvailable)
        m.available = std::min(m.total, memFree + buffers + cached);
    std::ifstream status("/proc/self/status");
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        if (fields >> name >> kb && name == "VmRSS:")
            m.rss = kb * 1024;
    }
    return m;
}

DWORD MemoryLoad(uint64_t total, uint64_t available)
{
    return total ? DWORD((total - std::min(total, available)) * 100 / total) : 0;
}

}  // namespace

MachineVersion MachineVersionInfo()
{
    MachineVersion v;
    v.nt = !EqualNoCase(TrimBlanks(SystemSetting("Platform")), "9x");
    v.major = v.nt ? 5 : 4;
    v.minor = v.nt ? 0 : 10;
    v.build = v.nt ? 2195 : 2222;
    std::string version = SystemSetting("Version");
    if (!TrimBlanks(version).empty()) {
        size_t dot = version.find('.');
        v.major = ParseProfileInt(version.substr(0, dot));
        v.minor = dot == std::string::npos ? 0 : ParseProfileInt(version.substr(dot + 1));
    }
    std::string build = SystemSetting("Build");
    if (!TrimBlanks(build).empty())
        v.build = ParseProfileInt(build);
    v.csdVersion = CutUtf8(SystemSetting("CSDVersion"), 127);
    return v;
}

bool MachineIsNT()
{
    return MachineVersionInfo().nt;
}

LANGID MachineLanguage()
{
    std::string language = SystemSetting("Language");
    UINT id = TrimBlanks(language).empty() ? 1041 : ParseProfileInt(language);
    return LANGID(id ? id : 1041);
}

DWORD MachineProcessors()
{
    UINT n = ParseProfileInt(SystemSetting("Processors"));
    if (n == 0 || n > 0x7FFFFFFF) {
        cpu_set_t set;
        CPU_ZERO(&set);
        n = sched_getaffinity(0, sizeof set, &set) == 0 ? UINT(CPU_COUNT(&set)) : UINT(sysconf(_SC_NPROCESSORS_ONLN));
    }
    return std::clamp<DWORD>(n, 1, kMaxProcessors);
}

std::string MachineComputerName()
{
    std::string name(TrimBlanks(SystemSetting("ComputerName")));
    if (name.empty()) {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0 || !host[0])
            std::strcpy(host, "localhost");
        name = host;
        name = name.substr(0, name.find('.'));  // the machine's own name, without its domain
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
    }
    return CutUtf8(name, MAX_COMPUTERNAME_LENGTH);
}

}  // namespace win32::detail

using namespace win32::detail;

WIN32_API DWORD WINAPI GetVersion(void)
{
    MachineVersion v = MachineVersionInfo();
    DWORD packed = (v.major & 0xFF) | ((v.minor & 0xFF) << 8);
    if (v.nt)
        return packed | ((v.build & 0x7FFF) << 16);
    return packed | 0x80000000u;
}

WIN32_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    MachineVersion v = MachineVersionInfo();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwPlatformId = v.nt ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
    // 9x keeps major and minor in the high word of the build number.
    info->dwBuildNumber = v.nt ? v.build : ((v.major & 0xFF) << 24) | ((v.minor & 0xFF) << 16) | (v.build & 0xFFFF);
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::memcpy(info->szCSDVersion, v.csdVersion.data(), v.csdVersion.size());
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

WIN32_API LANGID WINAPI GetSystemDefaultLangID(void)
{
    return MachineLanguage();
}

WIN32_API LANGID WINAPI GetUserDefaultLangID(void)
{
    return MachineLanguage();
}

WIN32_API LCID WINAPI GetSystemDefaultLCID(void)
{
    return MAKELCID(MachineLanguage(), SORT_DEFAULT);
}

WIN32_API LCID WINAPI GetUserDefaultLCID(void)
{
    return MAKELCID(MachineLanguage(), SORT_DEFAULT);
}

WIN32_API UINT WINAPI GetACP(void)
{
    return CP_UTF8;  // the layer's "ANSI" text is UTF-8
}

WIN32_API void WINAPI GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    DWORD n = MachineProcessors();
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? DWORD(page) : 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x00010000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x7FFEFFFF));
    info->dwActiveProcessorMask = n >= 32 ? DWORD_PTR(0xFFFFFFFFu) : (DWORD_PTR(1) << n) - 1;
    info->dwNumberOfProcessors = n;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
}

WIN32_API void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status)
        return;
    MemInfo m = ReadMemInfo();
    uint64_t pageTotal = m.total + m.swapTotal, pageAvail = m.available + m.swapFree;
    status->dwLength = sizeof *status;
    status->dwMemoryLoad = MemoryLoad(m.total, m.available);
    status->dwTotalPhys = SIZE_T(std::min(m.total, kCap32));
    status->dwAvailPhys = SIZE_T(std::min(m.available, kCap32));
    status->dwTotalPageFile = SIZE_T(std::min(pageTotal, kCap32));
    status->dwAvailPageFile = SIZE_T(std::min(pageAvail, kCap32));
    status->dwTotalVirtual = SIZE_T(kUserSpace);
    status->dwAvailVirtual = SIZE_T(kUserSpace - std::min(m.rss, kUserSpace));
}

WIN32_API BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX status)
{
    if (!status || status->dwLength != sizeof *status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MemInfo m = ReadMemInfo();
    status->dwMemoryLoad = MemoryLoad(m.total, m.available);
    status->ullTotalPhys = m.total;
    status->ullAvailPhys = m.available;
    status->ullTotalPageFile = m.total + m.swapTotal;
    status->ullAvailPageFile = m.available + m.swapFree;
    status->ullTotalVirtual = kUserSpace;
    status->ullAvailVirtual = kUserSpace - std::min(m.rss, kUserSpace);
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

WIN32_API BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize)
{
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = MachineComputerName();
    if (!lpBuffer || *nSize < name.size() + 1) {
        *nSize = DWORD(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = DWORD(name.size());
    return TRUE;
}
