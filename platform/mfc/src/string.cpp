// CString over UTF-8 bytes.
#include <afx.h>
#include <afxwin.h>
#include <afxx/hooks.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Implements CString on the std::string m_str, with lengths and indexes in bytes and case changes
// for ASCII only. Many operations take a null pointer as empty text and clamp counts, while GetAt
// and SetAt throw on a bad index. A pointer that is really a small resource number sends
// construction and assignment to LoadString, which gets its text from the hook kept here; without
// a hook the load fails and the string is empty. Formatting rewrites the Windows length forms and
// then runs vsnprintf twice, once to measure and once to write.
std::atomic<afx::detail::LoadStringHook> g_loadString{nullptr};

bool IsBlank(unsigned char c)
{
    // The range from '\t' to '\r' is the codes 9 to 13. The unsigned parameter keeps bytes of
    // multi-byte UTF-8 characters, 128 and up, out of it.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char AsciiLower(char c)
{
    // Bytes outside A to Z pass unchanged, so multi-byte UTF-8 sequences stay whole.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A set of bytes given as a C string; the terminator is not a member.
bool InSet(char c, LPCTSTR set)
{
    // strchr also finds the terminator, so '\0' has to be ruled out first.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// The format text of Format with the Windows length forms made the C library's: code written
// for Windows passes a LONG or DWORD (32 bits) with "%ld" and "%lu", and 64-bit values with
// "%I64d".
std::string TranslatePrintfFormat(LPCTSTR f)
{
    std::string out;
    out.reserve(std::strlen(f) + 8);
    while (*f) {
        if (*f != '%') {
            out += *f++;
            continue;
        }
        out += *f++;
        // "%%" is copied as a pair, or its second '%' would be taken for the start of a
        // conversion.
        if (*f == '%') {
            out += *f++;
            continue;
        }
        // The test for the end comes first because strchr would match the terminator and the loop
        // would run past the text.
        while (*f && std::strchr("-+ #0", *f))
            out += *f++;
        while (*f && ((*f >= '0' && *f <= '9') || *f == '*'))
            out += *f++;
        if (*f == '.') {
            out += *f++;
            while (*f && ((*f >= '0' && *f <= '9') || *f == '*'))
                out += *f++;
        }
        // Length modifiers, then the conversion.
        std::string length;
        // The longer forms are tested before the bare 'I'. "%5I64d" becomes "%5lld", "%I32d"
        // becomes "%d" and "%Iu" becomes "%zu".
        if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
            length = "ll";
            f += 3;
        } else if (f[0] == 'I' && f[1] == '3' && f[2] == '2') {
            f += 3;
        } else if (f[0] == 'I') {
            length = "z";
            f += 1;
        } else {
            while (*f && std::strchr("hlLqjzt", *f))
                length += *f++;
        }
        char conv = *f;
        // Only integer conversions lose their single 'l': "%ld" becomes "%d", while "%ls", "%lf"
        // and "%lld" keep theirs.
        bool integer = conv && std::strchr("diouxX", conv);
        if (integer && length == "l")
            length.clear();  // a Windows long is 32 bits
        out += length;
        if (conv)
            out += *f++;
    }
    return out;
}

}  // namespace

namespace afx::detail {

void SetLoadStringHook(LoadStringHook hook)
{
    // The hook is atomic, so it can be set while other threads load strings.
    g_loadString.store(hook);
}

}  // namespace afx::detail

CString::CString(LPCTSTR psz)
{
    if (!psz)
        return;
    // This must come before the text is read: a resource number is not an address, and copying
    // from it would crash. LOWORD recovers the number.
    if (IS_INTRESOURCE(psz)) {
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
        return;
    }
    m_str = psz;
}

CString::CString(LPCTSTR pch, int nLength)
{
    // The length rules, so pch needs no terminator and may hold zero bytes. Null or a length of 0
    // or less gives an empty string.
    if (pch && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(TCHAR ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCTSTR psz)
{
    if (!psz)
        m_str.clear();
    else if (IS_INTRESOURCE(psz))
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
    else
        m_str = psz;  // std::string handles a pointer into itself
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& s)
{
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(LPCTSTR psz)
{
    if (psz)
        m_str += psz;
    return *this;
}

CString& CString::operator+=(TCHAR ch)
{
    m_str += ch;
    return *this;
}

TCHAR CString::GetAt(int nIndex) const
{
    // An index equal to the length is refused too, so the terminator cannot be reached.
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, TCHAR ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    m_str[static_cast<size_t>(nIndex)] = ch;
}

int CString::Compare(LPCTSTR psz) const
{
    // strcmp stops at the first zero byte, so text after an embedded one does not count. Null
    // compares as empty text.
    return std::strcmp(m_str.c_str(), psz ? psz : "");
}

int CString::CompareNoCase(LPCTSTR psz) const
{
    // Unsigned bytes make characters above 127 sort after ASCII, as strcmp does.
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(*a)));
        int cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(*b)));
        // Equal bytes that are both 0 mean both texts ended together, and the difference returned
        // is then 0.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int CString::Collate(LPCTSTR psz) const
{
    // The order follows the collation locale set in the C library, unlike Compare, which goes by
    // byte values.
    return std::strcoll(m_str.c_str(), psz ? psz : "");
}

CString CString::Mid(int nFirst) const
{
    // The full length is more than can remain after nFirst, and the other overload cuts it down.
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    long long len = GetLength();
    // The start is clamped first because the count's limit depends on it. For "Hello", Mid(3, 10)
    // gives first 3 and count 2, so "lo"; Mid(9, 1) gives first 5 and count 0, so an empty string.
    long long first = std::clamp<long long>(nFirst, 0, len);
    long long count = std::clamp<long long>(nCount, 0, len - first);
    return CString(m_str.data() + first, static_cast<int>(count));
}

CString CString::Left(int nCount) const
{
    int n = std::clamp(nCount, 0, GetLength());
    return CString(m_str.data(), n);
}

CString CString::Right(int nCount) const
{
    // Clamping keeps the start pointer inside the text: Right(2) of "Hello" starts at 3, and
    // Right(9) gives the whole string.
    int n = std::clamp(nCount, 0, GetLength());
    return CString(m_str.data() + (GetLength() - n), n);
}

CString& CString::MakeUpper()
{
    for (char& c : m_str)
        c = AsciiUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_str)
        c = AsciiLower(c);
    return *this;
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_str.size() && IsBlank(static_cast<unsigned char>(m_str[i])))
        ++i;
    // One erase after the scan moves the remaining text only once.
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(TCHAR chTarget)
{
    size_t i = 0;
    while (i < m_str.size() && m_str[i] == chTarget)
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(LPCTSTR pszTargets)
{
    if (!pszTargets)
        return *this;
    size_t i = 0;
    while (i < m_str.size() && InSet(m_str[i], pszTargets))
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_str.size();
    // n is the length to keep; it is tested first so that n - 1 cannot wrap on an empty or
    // all-blank string.
    while (n > 0 && IsBlank(static_cast<unsigned char>(m_str[n - 1])))
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(TCHAR chTarget)
{
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == chTarget)
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets)
{
    if (!pszTargets)
        return *this;
    size_t n = m_str.size();
    while (n > 0 && InSet(m_str[n - 1], pszTargets))
        --n;
    m_str.resize(n);
    return *this;
}

int CString::Replace(TCHAR chOld, TCHAR chNew)
{
    int count = 0;
    for (char& c : m_str) {
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew)
{
    // Empty search text would match at every position without moving pos on, and the loop would
    // not end.
    if (!pszOld || !*pszOld)
        return 0;
    // Copies of both texts are used, so either pointer may point into this string.
    std::string from(pszOld);
    std::string to(pszNew ? pszNew : "");
    std::string result;
    int count = 0;
    size_t pos = 0;
    // The search goes on behind each match, so inserted text is not searched again. Replacing "aa"
    // by "b" in "aaa" gives "ba" and a count of 1.
    for (size_t hit; (hit = m_str.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        result.append(m_str, pos, hit - pos);
        result += to;
        ++count;
    }
    // Without a match result is incomplete, and m_str stays as it was.
    if (count) {
        result.append(m_str, pos, std::string::npos);
        m_str.swap(result);
    }
    return count;
}

int CString::Remove(TCHAR ch)
{
    size_t before = m_str.size();
    // std::remove only packs the kept characters to the front; erase then cuts off the leftover
    // tail.
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, TCHAR ch)
{
    // A negative index inserts at the start and one past the end appends.
    size_t at = static_cast<size_t>(std::clamp(nIndex, 0, GetLength()));
    m_str.insert(at, 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz)
{
    if (psz && *psz) {
        std::string text(psz);  // psz may point into this string
        size_t at = static_cast<size_t>(std::clamp(nIndex, 0, GetLength()));
        m_str.insert(at, text);
    }
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = 0;
    // std::string::erase throws when the start is past the end, so that is checked here. A count
    // that is too large simply deletes up to the end.
    if (nCount > 0 && nIndex < GetLength())
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    return GetLength();
}

int CString::Find(TCHAR ch, int nStart) const
{
    if (nStart < 0)
        nStart = 0;
    if (nStart >= GetLength())
        return -1;
    size_t hit = m_str.find(ch, static_cast<size_t>(nStart));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(LPCTSTR pszSub, int nStart) const
{
    if (!pszSub)
        return -1;
    if (nStart < 0)
        nStart = 0;
    // A start equal to the length is allowed, unlike in the search for a character, so empty text
    // can be found at the very end.
    if (nStart > GetLength())
        return -1;
    size_t hit = m_str.find(pszSub, static_cast<size_t>(nStart));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(TCHAR ch) const
{
    size_t hit = m_str.rfind(ch);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const
{
    if (!pszCharSet || !*pszCharSet)
        return -1;
    size_t hit = m_str.find_first_of(pszCharSet);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

void CString::Format(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR pszFormat, va_list args)
{
    if (!pszFormat) {
        m_str.clear();
        return;
    }
    std::string format = TranslatePrintfFormat(pszFormat);
    va_list measure;
    // vsnprintf uses up the list it is given, so the measuring pass gets a copy and args stays
    // fresh for the writing pass.
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, format.c_str(), measure);
    va_end(measure);
    // A negative result is a formatting error and 0 is empty output; both leave the string empty.
    if (n <= 0) {
        m_str.clear();
        return;
    }
    // The arguments may point into this string: format into a new one.
    std::string result(static_cast<size_t>(n), '\0');
    // The size given includes the terminator, which lands on the zero that std::string already
    // keeps behind its last character.
    std::vsnprintf(result.data(), result.size() + 1, format.c_str(), args);
    m_str.swap(result);
}

BOOL CString::LoadString(UINT nID)
{
    // The hook fills a separate string, so partial text from a failed load is not kept. On failure
    // the old text is cleared as well.
    CString loaded;
    afx::detail::LoadStringHook hook = g_loadString.load();
    if (!hook || !hook(AfxGetResourceHandle(), nID, loaded)) {
        m_str.clear();
        return FALSE;
    }
    m_str.swap(loaded.m_str);
    return TRUE;
}

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    // Growing raises the length itself, with zero bytes as filler. Callers finish with
    // ReleaseBuffer to set the real length; the pointer holds only until the string is next
    // changed.
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength));
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // A negative length means up to the first zero byte, looking no further than the current size.
    // After GetBuffer(100) and a copy of "abc", ReleaseBuffer(-1) leaves a length of 3. A given
    // length is cut to the current size.
    size_t n = nNewLength < 0 ? ::strnlen(m_str.data(), m_str.size())
                              : std::min(static_cast<size_t>(nNewLength), m_str.size());
    m_str.resize(n);
}

LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize(static_cast<size_t>(std::max(nNewLength, 0)));
    return m_str.data();
}

namespace {

// The type of each operand picks the matching +=, so one template serves strings, pointers and
// characters, and a null pointer adds nothing.
template <class A, class B>
CString Concat(const A& a, const B& b)
{
    CString r;
    r += a;
    r += b;
    return r;
}

}  // namespace

CString AFXAPI operator+(const CString& s1, const CString& s2)
{
    return Concat(s1, s2);
}

CString AFXAPI operator+(const CString& s, LPCTSTR psz)
{
    return Concat(s, psz);
}

CString AFXAPI operator+(LPCTSTR psz, const CString& s)
{
    return Concat(psz, s);
}

CString AFXAPI operator+(const CString& s, TCHAR ch)
{
    return Concat(s, ch);
}

CString AFXAPI operator+(TCHAR ch, const CString& s)
{
    return Concat(ch, s);
}

bool AFXAPI operator==(const CString& s1, const CString& s2)
{
    return s1.Compare(s2) == 0;
}

bool AFXAPI operator==(const CString& s1, LPCTSTR s2)
{
    // Compare takes null as empty text, so an empty string equals a null pointer.
    return s1.Compare(s2) == 0;
}

std::strong_ordering AFXAPI operator<=>(const CString& s1, const CString& s2)
{
    return s1.Compare(s2) <=> 0;
}

std::strong_ordering AFXAPI operator<=>(const CString& s1, LPCTSTR s2)
{
    return s1.Compare(s2) <=> 0;
}

namespace {

// The loaded text with the arguments in place of "%1" to "%9"; other characters as they are.
void FormatStrings(CString& rString, UINT nIDS, LPCTSTR const* args, int nArgs)
{
    CString format;
    if (!format.LoadString(nIDS)) {
        rString.Empty();
        return;
    }
    // Building apart from rString lets the arguments point into it; it is assigned only when the
    // text is complete.
    CString result;
    for (LPCTSTR p = format; *p; ++p) {
        // A number beyond the given arguments is not a placeholder: with one argument, "%1 of %2"
        // has only "%1" replaced. The digit '1' stands for index 0.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && p[1] - '1' < nArgs) {
            result += args[p[1] - '1'];
            ++p;
        } else {
            result += *p;
        }
    }
    rString = result;
}

}  // namespace

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1)
{
    LPCTSTR args[] = {lpsz1};
    FormatStrings(rString, nIDS, args, 1);
}

void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2)
{
    LPCTSTR args[] = {lpsz1, lpsz2};
    FormatStrings(rString, nIDS, args, 2);
}
