// CTime and CTimeSpan.
#include <afx.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Seconds between 1601-01-01 (FILETIME) and 1970-01-01 (time_t).
constexpr long long kFileTimeEpochSeconds = 11644473600LL;

// strftime forms of the Windows C library in terms of the C library's: "%#c" and "%#x" are
// the long forms, '#' on a number drops its leading zeros, "%c" and "%x" are numeric.
std::string TranslateTimeFormat(LPCTSTR f)
{
    std::string out;
    while (*f) {
        if (*f != '%') {
            out += *f++;
            continue;
        }
        ++f;
        // "%#d" becomes "%-d", which prints 5 rather than 05. On a letter without a special form
        // the '#' is dropped: "%#B" becomes "%B".
        bool alternate = false;
        if (*f == '#') {
            alternate = true;
            ++f;
        }
        char c = *f;
        // A '%' or "%#" at the very end has no conversion and is left out of the result.
        if (!c)
            break;
        ++f;
        if (c == 'c')
            out += alternate ? "%A, %B %d, %Y, %H:%M:%S" : "%m/%d/%y %H:%M:%S";
        else if (c == 'x')
            out += alternate ? "%A, %B %d, %Y" : "%m/%d/%y";
        else if (alternate && std::strchr("dHIjmMSUwWyY", c))
            (out += "%-") += c;
        else
            (out += '%') += c;
    }
    return out;
}

CString FormatTm(const struct tm& t, LPCTSTR pFormat)
{
    // Empty format text is answered here, as strftime would return 0 for it at every buffer size.
    if (!pFormat || !*pFormat)
        return CString();
    std::string format = TranslateTimeFormat(pFormat);
    // strftime gives 0 both for "too small" and for an empty result: grow a few times.
    for (size_t size = 256; size <= 65536; size *= 4) {
        // The sizes tried are 256, 1024, 4096, 16384 and 65536 bytes. Text that does not fit the
        // last one gives an empty string.
        std::vector<char> buffer(size);
        size_t n = std::strftime(buffer.data(), buffer.size(), format.c_str(), &t);
        if (n > 0)
            return CString(buffer.data(), static_cast<int>(n));
    }
    return CString();
}

}  // namespace

// The cast of lDays makes the whole sum run in time_t, so many days do not overflow an int. One
// day, 2 hours, 3 minutes and 4 seconds give 26 hours, then 1563 minutes, then 93784 seconds.
CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_timeSpan(nSecs + 60 * (nMins + 60 * (nHours + 24 * static_cast<time_t>(lDays))))
{
}

CString CTimeSpan::Format(LPCTSTR pFormat) const
{
    CString result;
    if (!pFormat)
        return result;
    for (LPCTSTR p = pFormat; *p; ++p) {
        if (*p != '%') {
            result += *p;
            continue;
        }
        char c = *++p;
        CString part;
        switch (c) {
        case '%':
            result += '%';
            break;
        case 'D':
            // CString::Format turns "%I64d" into the C library's "%lld", which is why the value is
            // cast to long long. Days are not padded, unlike the two-digit fields below.
            part.Format("%I64d", static_cast<long long>(GetDays()));
            result += part;
            break;
        case 'H':
            part.Format("%02d", GetHours());
            result += part;
            break;
        case 'M':
            part.Format("%02d", GetMinutes());
            result += part;
            break;
        case 'S':
            part.Format("%02d", GetSeconds());
            result += part;
            break;
        // The text ended right after a '%'. Returning here keeps the loop's ++p from stepping past
        // the terminator.
        case '\0':
            return result;
        default:
            // An unknown conversion is kept as written, '%' included.
            result += '%';
            result += c;
            break;
        }
    }
    return result;
}

CTime PASCAL CTime::GetCurrentTime()
{
    return CTime(std::time(nullptr));
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0: January 2024 is stored as 124 and 0.
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST;
    // mktime reads the fields as local time and carries over values out of range, so April 31
    // becomes May 1. A negative nDST lets it work out whether summer time applies.
    m_time = std::mktime(&t);
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
{
    // Such years are not converted; the time becomes 0, the start of 1970.
    if (st.wYear < 1900) {
        m_time = 0;
        return;
    }
    *this = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
}

CTime::CTime(const FILETIME& ft, int)
{
    // A file time is UTC already; only the epoch and the unit differ.
    unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Ticks are 100 ns long, so 10000000 make a second, and a fraction is dropped. The cast to a
    // signed type comes before the subtraction, so dates before 1970 come out negative.
    // 116444736000000000 ticks give 0.
    m_time = static_cast<time_t>(ticks / 10000000ULL) - kFileTimeEpochSeconds;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    // Used when the caller passes no struct. Each thread has its own, and the next such call on
    // the same thread overwrites it, so a result to be kept must be copied.
    thread_local struct tm buffer;
    if (!ptm)
        ptm = &buffer;
    time_t t = m_time;
    return localtime_r(&t, ptm) ? ptm : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    // Separate from the buffer in GetLocalTm, so a local and a UTC result can be held side by
    // side.
    thread_local struct tm buffer;
    if (!ptm)
        ptm = &buffer;
    time_t t = m_time;
    return gmtime_r(&t, ptm) ? ptm : nullptr;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    // On failure st is left untouched.
    if (!GetLocalTm(&t))
        return FALSE;
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    // m_time holds whole seconds, so there is no fraction to hand over.
    st.wMilliseconds = 0;
    return TRUE;
}

namespace {

// A field of the local time of t, plus offset; 0 when the time has no local form.
int LocalField(const CTime& t, int std::tm::*field, int offset)
{
    struct tm parts;
    // The member pointer picks the field, and offset turns the C library's base into the usual
    // one: tm_year 124 plus 1900 is 2024. Each call converts the time anew.
    return t.GetLocalTm(&parts) ? parts.*field + offset : 0;
}

}  // namespace

int CTime::GetYear() const
{
    return LocalField(*this, &std::tm::tm_year, 1900);
}

int CTime::GetMonth() const
{
    return LocalField(*this, &std::tm::tm_mon, 1);
}

int CTime::GetDay() const
{
    return LocalField(*this, &std::tm::tm_mday, 0);
}

int CTime::GetHour() const
{
    return LocalField(*this, &std::tm::tm_hour, 0);
}

int CTime::GetMinute() const
{
    return LocalField(*this, &std::tm::tm_min, 0);
}

int CTime::GetSecond() const
{
    return LocalField(*this, &std::tm::tm_sec, 0);
}

int CTime::GetDayOfWeek() const
{
    // tm_wday runs from 0 for Sunday, so the result is 1 for Sunday to 7 for Saturday.
    return LocalField(*this, &std::tm::tm_wday, 1);
}

CString CTime::Format(LPCTSTR pFormat) const
{
    struct tm t;
    // A time that cannot be split into local fields gives an empty string.
    return GetLocalTm(&t) ? FormatTm(t, pFormat) : CString();
}

CString CTime::FormatGmt(LPCTSTR pFormat) const
{
    struct tm t;
    // Differs from Format only in taking the fields in UTC.
    return GetGmtTm(&t) ? FormatTm(t, pFormat) : CString();
}
