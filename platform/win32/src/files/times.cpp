// File times, the clock in Windows form, and the attributes the layer derives from Linux modes.
#include "files/fileimpl.h"

#include <win32/fileapi.h>
#include <win32/winerror.h>

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::detail {
namespace {

// One tick is 100 ns, the unit a FILETIME counts in.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysTo1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before, so a leap day is the last day of
    // its year. 2000-03-01 then gives era 5, yoe 0, doy 0, and 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    // The - 399 turns truncating division into rounding down, which keeps yoe within 0 to 399 for
    // negative years too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, on the same years that start in March; the last step moves January
// and February back into the next calendar year.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

uint64_t Ticks(const FILETIME& ft)
{
    // The cast has to come before the shift, since a 32-bit value can't be shifted by 32 bits.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(uint64_t t)
{
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// The local time zone's offset from UTC now, in ticks. Windows converts file times with the
// current offset too, not the one in force at the file's time.
int64_t CurrentBias()
{
    time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    // tm_gmtoff is positive east of Greenwich and includes daylight saving in force now: two hours
    // ahead gives 7200 s, or 72,000,000,000 ticks.
    return static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

// Splits the count into whole days and a rest within the day. When it returns false, st has not
// been written.
bool TicksToSystemTime(uint64_t t, SYSTEMTIME& st)
{
    if (t > 0x7FFFFFFFFFFFFFFFull)
        return false;
    int64_t days = static_cast<int64_t>(t / kTicksPerDay);
    uint64_t rest = t % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kDaysTo1970, y, m, d);
    if (y > 30827)
        return false;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    st.wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60) % 60);
    st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
    // Ticks below a millisecond are dropped here, so a trip through SYSTEMTIME can lose up to 9999
    // ticks.
    st.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
    return true;
}

uint64_t NowTicks()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return Ticks(ToFileTime(ts));
}

}  // namespace

FILETIME ToFileTime(const struct timespec& ts)
{
    // tv_nsec counts forward from tv_sec even before 1970: -1 s with 500,000,000 ns is -5,000,000
    // ticks. Times before 1601 come out negative and are clamped to zero below.
    int64_t t = static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 + kUnixEpochAsFileTime;
    return FromTicks(t < 0 ? 0 : static_cast<uint64_t>(t));
}

struct timespec FromFileTime(const FILETIME& ft)
{
    int64_t t = static_cast<int64_t>(Ticks(ft)) - kUnixEpochAsFileTime;
    int64_t sec = t / kTicksPerSecond;
    int64_t rem = t % kTicksPerSecond;
    // Division truncates toward zero, so half a second before 1970 gives sec 0 and rem -5,000,000.
    // The step makes that -1 s and 500,000,000 ns, as tv_nsec must not be negative.
    if (rem < 0) {
        rem += kTicksPerSecond;
        --sec;
    }
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rem * 100);
    return ts;
}

DWORD AttributesOf(const struct stat& st)
{
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(st.st_mode))
        a |= FILE_ATTRIBUTE_ARCHIVE;  // what Windows shows for a file that was written
    else
        a |= FILE_ATTRIBUTE_DEVICE;  // a pipe, socket or device node: reading it may block or never end
    // Read-only means that no class of user has a write bit: mode 0444 gets the mark, 0644 does
    // not. Who is asking plays no part.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

DWORD AttributesOfPath(const std::string& path, const struct stat& st)
{
    // A symbolic link is what a reparse point is on Windows: the attributes of what it leads to,
    // marked, so that code walking a tree can keep out of it.
    struct stat own;
    DWORD a = AttributesOf(st);
    if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
    return a;
}

struct timespec CreationTime(int dirfd, const char* path, int fd, const struct stat& st)
{
    // An open fd takes precedence over path; otherwise path is resolved from dirfd, or from the
    // working directory when dirfd is negative.
    struct statx sx;
    int r = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                    : ::statx(dirfd < 0 ? AT_FDCWD : dirfd, path, 0, STATX_BTIME, &sx);
    // statx can succeed on a file system that keeps no birth time, so the mask must be tested too.
    // The modification time stands in then.
    if (r == 0 && (sx.stx_mask & STATX_BTIME)) {
        struct timespec ts;
        ts.tv_sec = sx.stx_btime.tv_sec;
        ts.tv_nsec = sx.stx_btime.tv_nsec;
        return ts;
    }
    return st.st_mtim;
}

mode_t ProcessUmask()
{
    // Read without changing it: umask() would set it for a moment under other threads.
    FILE* f = std::fopen("/proc/self/status", "r");
    // Stays in force when the status file can't be opened or holds no Umask line.
    mode_t mask = 022;
    if (f) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned m;
            if (std::sscanf(line, "Umask: %o", &m) == 1) {
                mask = static_cast<mode_t>(m);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

}  // namespace win32::detail

using namespace win32::detail;

// The sum is taken modulo 2^64, so a negative shift subtracts. The source is read in full before
// the write, so both pointers may name the same FILETIME.
static BOOL ShiftFileTime(const FILETIME* from, LPFILETIME to, int64_t ticks)
{
    if (!from || !to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *to = FromTicks(Ticks(*from) + ticks);
    return TRUE;
}

WIN32_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    return ShiftFileTime(lpFileTime, lpLocalFileTime, CurrentBias());
}

WIN32_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    return ShiftFileTime(lpLocalFileTime, lpFileTime, -CurrentBias());
}

WIN32_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    // The null tests must stay ahead of the conversion, which dereferences both pointers.
    if (!lpFileTime || !lpSystemTime || !TicksToSystemTime(Ticks(*lpFileTime), *lpSystemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

WIN32_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    if (!lpSystemTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // In the range test below, the month is checked before it indexes kDays; changing that order
    // would read outside the table.
    const SYSTEMTIME& s = *lpSystemTime;
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (s.wYear % 4 == 0 && s.wYear % 100 != 0) || s.wYear % 400 == 0;
    // The day of the week is not checked; Windows ignores it too.
    if (s.wYear < 1601 || s.wYear > 30827 || s.wMonth < 1 || s.wMonth > 12 || s.wDay < 1 ||
        s.wDay > kDays[s.wMonth - 1] + (s.wMonth == 2 && leap) || s.wHour > 23 || s.wMinute > 59 || s.wSecond > 59 ||
        s.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Years start at 1601, so days is never negative. 1970-01-01 gives 0 + 134774 days, or
    // 116,444,736,000,000,000 ticks.
    int64_t days = DaysFromCivil(s.wYear, s.wMonth, s.wDay) + kDaysTo1970;
    uint64_t t = static_cast<uint64_t>(days) * kTicksPerDay +
                 ((s.wHour * 60 + s.wMinute) * 60 + s.wSecond) * static_cast<uint64_t>(kTicksPerSecond) +
                 s.wMilliseconds * 10000ull;
    *lpFileTime = FromTicks(t);
    return TRUE;
}

WIN32_API LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    uint64_t a = Ticks(*lpFileTime1), b = Ticks(*lpFileTime2);
    // Compared as unsigned 64-bit values; a difference would not fit the LONG result.
    return a < b ? -1 : a > b ? 1 : 0;
}

WIN32_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    *lpSystemTimeAsFileTime = FromTicks(NowTicks());
}

WIN32_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    TicksToSystemTime(NowTicks(), *lpSystemTime);
}

WIN32_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    TicksToSystemTime(NowTicks() + CurrentBias(), *lpSystemTime);
}
