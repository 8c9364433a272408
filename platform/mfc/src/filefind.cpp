// CFileFind over FindFirstFile and FindNextFile.
#include <afx.h>

#include <algorithm>
#include <cstring>

// Lists the entries that match a pattern, reading one entry ahead. FindFile fetches the first
// entry into m_next, and each FindNextFile moves it to m_found and fetches the one after. The
// query functions look only at m_found, so FindNextFile must be called once before they return
// anything. Close ends a search and also clears the way for the next.
IMPLEMENT_DYNAMIC(CFileFind, CObject)

namespace {

BOOL TimeOf(const FILETIME& ft, CTime& refTime)
{
    refTime = CTime(ft);
    // The constant result lets the callers join this to their check for a current entry with &&.
    return TRUE;
}

}  // namespace

CFileFind::CFileFind() : m_hFind(nullptr), m_found{}, m_next{}, m_bHaveFound(FALSE), m_bHaveNext(FALSE) {}

CFileFind::~CFileFind()
{
    Close();
}

void CFileFind::Close()
{
    // A search handle is released with FindClose, not CloseHandle.
    if (m_hFind && m_hFind != INVALID_HANDLE_VALUE)
        FindClose(m_hFind);
    m_hFind = nullptr;
    m_bHaveFound = m_bHaveNext = FALSE;
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD)
{
    Close();
    if (!pstrName)
        pstrName = "*.*";
    HANDLE h = ::FindFirstFileA(pstrName, &m_next);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hFind = h;
    m_bHaveNext = TRUE;

    // The folder searched, as a full path with its trailing separator.
    char full[MAX_PATH];
    LPSTR filePart = nullptr;
    DWORD n = GetFullPathNameA(pstrName, MAX_PATH, full, &filePart);
    if (n > 0 && n < MAX_PATH) {
        // filePart points into full, so ending the string there cuts off the pattern and leaves
        // the folder.
        if (filePart)
            *filePart = '\0';
        m_strRoot = full;
    } else {
        CString name(pstrName);
        int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
        m_strRoot = name.Left(slash + 1);
    }
    if (!m_strRoot.IsEmpty() && m_strRoot[m_strRoot.GetLength() - 1] != '\\' &&
        m_strRoot[m_strRoot.GetLength() - 1] != '/')
        m_strRoot += '\\';
    return TRUE;
}

// The result tells whether another entry follows, not whether this one is valid. With files a and
// b, the first call returns TRUE with a current and the second returns FALSE with b current, so a
// loop must process the entry after the call that returned FALSE too.
BOOL CFileFind::FindNextFile()
{
    if (!m_hFind || !m_bHaveNext)
        return FALSE;
    m_found = m_next;
    m_bHaveFound = TRUE;
    m_bHaveNext = ::FindNextFileA(m_hFind, &m_next);
    return m_bHaveNext;
}

ULONGLONG CFileFind::GetLength() const
{
    if (!m_bHaveFound)
        return 0;
    return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

CString CFileFind::GetFileName() const
{
    return m_bHaveFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    return m_bHaveFound ? m_strRoot + m_found.cFileName : CString();
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // A dot in first place does not count as the start of an extension: .profile stays whole,
    // while a.tar.gz becomes a.tar.
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetRoot() const
{
    return m_strRoot;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const
{
    return m_bHaveFound && TimeOf(m_found.ftLastWriteTime, refTime);
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const
{
    return m_bHaveFound && TimeOf(m_found.ftLastAccessTime, refTime);
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const
{
    return m_bHaveFound && TimeOf(m_found.ftCreationTime, refTime);
}

// Hands out the raw FILETIME, which is finer than the whole seconds of a CTime.
BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const
{
    if (!m_bHaveFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const
{
    if (!m_bHaveFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftLastAccessTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const
{
    if (!m_bHaveFound || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    // One matching bit of dwMask is enough; they need not all be set.
    return m_bHaveFound && (m_found.dwFileAttributes & dwMask) != 0;
}

// A recursive walk has to skip these two entries, or it would enter the same folder again or climb
// to its parent.
BOOL CFileFind::IsDots() const
{
    return IsDirectory() && (std::strcmp(m_found.cFileName, ".") == 0 || std::strcmp(m_found.cFileName, "..") == 0);
}
