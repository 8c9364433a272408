// CString: the class library's string of "ANSI" characters. The layer's ANSI code page is UTF-8,
// so a CString holds UTF-8 bytes; lengths, indexes and searches count bytes, as the ANSI
// functions of the original count bytes of a multi-byte string.
#pragma once

#include <afxver_.h>

#include <compare>
#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    // A null pointer gives an empty string; a resource id made with MAKEINTRESOURCE loads that
    // string from the resources.
    CString(LPCTSTR psz);
    CString(const unsigned char* psz) : CString(reinterpret_cast<LPCTSTR>(psz)) {}
    CString(LPCTSTR pch, int nLength);
    CString(TCHAR ch, int nRepeat = 1);
    ~CString() = default;

    CString& operator=(const CString& other) = default;
    CString& operator=(CString&& other) noexcept = default;
    CString& operator=(LPCTSTR psz);
    CString& operator=(TCHAR ch);
    CString& operator=(const unsigned char* psz) { return *this = reinterpret_cast<LPCTSTR>(psz); }

    CString& operator+=(const CString& s);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(TCHAR ch);

    // Length and contents.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // Index checks throw CInvalidArgException.
    TCHAR GetAt(int nIndex) const;
    void SetAt(int nIndex, TCHAR ch);
    TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCTSTR() const { return m_str.c_str(); }

    // Comparison: byte order (Compare), ASCII letters folded (CompareNoCase), the C library's
    // collation (Collate). Results are negative, zero or positive.
    int Compare(LPCTSTR psz) const;
    int CompareNoCase(LPCTSTR psz) const;
    int Collate(LPCTSTR psz) const;

    // Extraction; out-of-range arguments are clamped to the string.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;

    // Changes. MakeUpper and MakeLower change ASCII letters only, so multi-byte characters
    // stay intact.
    CString& MakeUpper();
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimLeft(TCHAR chTarget);
    CString& TrimLeft(LPCTSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(TCHAR chTarget);
    CString& TrimRight(LPCTSTR pszTargets);
    // Return the number of replaced or removed characters.
    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
    int Remove(TCHAR ch);
    // Return the new length.
    int Insert(int nIndex, TCHAR ch);
    int Insert(int nIndex, LPCTSTR psz);
    int Delete(int nIndex, int nCount = 1);

    // Searching; -1 when not found.
    int Find(TCHAR ch) const { return Find(ch, 0); }
    int Find(TCHAR ch, int nStart) const;
    int Find(LPCTSTR pszSub) const { return Find(pszSub, 0); }
    int Find(LPCTSTR pszSub, int nStart) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR pszCharSet) const;

    // printf-style formatting with the Windows conventions of the format text: 'l' on an
    // integer conversion means 32 bits, "I64" means 64 bits. (No compiler format check: it
    // would hold the Windows forms to the C library's rules. Passing a CString itself through
    // "..." is refused at compile time by the library's build flags; cast it to LPCTSTR.)
    void Format(LPCTSTR pszFormat, ...);
    void FormatV(LPCTSTR pszFormat, va_list args);

    // Loads a string of the string table of the resource module; FALSE when there is none.
    BOOL LoadString(UINT nID);

    // Direct access to the characters: GetBuffer gives room for at least nMinBufLength
    // characters and a terminator; ReleaseBuffer(-1) takes the length up to the first NUL.
    LPTSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPTSTR GetBufferSetLength(int nNewLength);

private:
    std::string m_str;
};

CString AFXAPI operator+(const CString& s1, const CString& s2);
CString AFXAPI operator+(const CString& s, LPCTSTR psz);
CString AFXAPI operator+(LPCTSTR psz, const CString& s);
CString AFXAPI operator+(const CString& s, TCHAR ch);
CString AFXAPI operator+(TCHAR ch, const CString& s);

bool AFXAPI operator==(const CString& s1, const CString& s2);
bool AFXAPI operator==(const CString& s1, LPCTSTR s2);
std::strong_ordering AFXAPI operator<=>(const CString& s1, const CString& s2);
std::strong_ordering AFXAPI operator<=>(const CString& s1, LPCTSTR s2);

// Loads string nIDS and puts lpsz1 (and lpsz2) in place of "%1" (and "%2").
void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);
