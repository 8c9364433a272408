// CFile over the layer's file functions.
#include <afx.h>

#include <afxx/file.h>

#include <algorithm>
#include <cstring>

// Implements file access on Windows handles and reports failures as CFileException. Open turns the
// MFC flags into CreateFile arguments and stores the handle together with the full path, which
// later serves for messages and status. Reading, writing and positioning then work on that handle
// and throw through ThrowLastError. Close and Abort both return the object to its unopened state,
// but only Close reports an error. The static functions work on paths and need no open file.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// The full Windows form of a path; the name as given when the layer cannot make one.
CString FullPath(LPCTSTR lpszFileName, DWORD* pError = nullptr)
{
    char full[MAX_PATH];
    LPSTR filePart = nullptr;
    DWORD n = GetFullPathNameA(lpszFileName, MAX_PATH, full, &filePart);
    // Zero means the call failed and set a last error. A result of MAX_PATH or more means the
    // buffer was too small, which sets none, so a fitting code is supplied. Either way the result
    // is an empty string, which callers use as the sign of failure.
    if (n == 0 || n >= MAX_PATH) {
        if (pError)
            *pError = n == 0 ? GetLastError() : static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE);
        return CString();
    }
    if (pError)
        *pError = NO_ERROR;
    return CString(full);
}

ULONGLONG FileSize(DWORD high, DWORD low)
{
    // The high part must be widened before the shift, or its bits would be lost. High 1 and low 0
    // give 4294967296.
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

CTime TimeOf(const FILETIME& ft)
{
    // A FILETIME of zero stands for a time the file system does not supply, so it becomes an empty
    // CTime instead of a date in 1601.
    return (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0) ? CTime() : CTime(ft);
}

}  // namespace

namespace afx::detail {

void OpenFlagsToCreateFile(UINT nOpenFlags, DWORD& dwAccess, DWORD& dwShareMode, DWORD& dwCreation)
{
    // The access mode is a number in the low two bits and not a set of flags, so it is compared as
    // a whole. The value 3 falls into the read and write case.
    switch (nOpenFlags & 3) {
    case CFile::modeRead:
        dwAccess = GENERIC_READ;
        break;
    case CFile::modeWrite:
        dwAccess = GENERIC_WRITE;
        break;
    default:
        dwAccess = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    // The sharing mode is likewise one number, held in bits 4 to 6. The names are reversed on the
    // Windows side: denying writers means sharing for reading only.
    switch (nOpenFlags & 0x70) {
    case CFile::shareDenyWrite:
        dwShareMode = FILE_SHARE_READ;
        break;
    case CFile::shareDenyRead:
        dwShareMode = FILE_SHARE_WRITE;
        break;
    case CFile::shareDenyNone:
        dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default:  // shareCompat and shareExclusive
        dwShareMode = 0;
        break;
    }
    // modeNoTruncate matters only together with modeCreate: it keeps the contents of an existing
    // file, where modeCreate alone empties it. Without modeCreate a missing file is an error.
    if (nOpenFlags & CFile::modeCreate)
        dwCreation = (nOpenFlags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    else
        dwCreation = OPEN_EXISTING;
}

}  // namespace afx::detail

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The destructor leaves a handle passed in here open. An explicit Close or Abort does close it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// Delegating to the default constructor completes the object first, so when the throw below leaves
// this body the destructor runs, finds no handle and closes nothing.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile()
{
    CFileException e(CFileException::none, -1, nullptr);
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        CloseHandle(m_hFile);
}

// Reports failure through the return value and pError instead of throwing. pError may be null. The
// members receive the handle and path only after success, so a failed call leaves the object
// unopened.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();

    DWORD dwError = NO_ERROR;
    CString full = lpszFileName ? FullPath(lpszFileName, &dwError) : CString();
    if (!lpszFileName)
        dwError = ERROR_INVALID_NAME;
    HANDLE h = INVALID_HANDLE_VALUE;
    if (dwError == NO_ERROR) {
        DWORD dwAccess, dwShareMode, dwCreation;
        afx::detail::OpenFlagsToCreateFile(nOpenFlags, dwAccess, dwShareMode, dwCreation);
        // Handles can be inherited by child processes unless modeNoInherit is given.
        SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
        h = CreateFileA(full, dwAccess, dwShareMode, &sa, dwCreation, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            dwError = GetLastError();
    }
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            pError->m_lOsError = static_cast<LONG>(dwError);
            pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(dwError));
            // A failed open must not be reported as cause none, so a system code of zero becomes
            // the generic cause.
            if (pError->m_cause == CFileException::none)
                pError->m_cause = CFileException::genericException;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    m_strFileName = full;
    return TRUE;
}

// Must directly follow the failed system call, because any call in between may change the last
// error.
void CFile::ThrowLastError() const
{
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

CString CFile::GetFileName() const
{
    LPCTSTR path = m_strFileName;
    LPCTSTR name = path;
    // Each separator moves the start of the name, so the last one decides: C:\docs\a.txt gives
    // a.txt. A path that ends in a separator gives an empty name.
    for (LPCTSTR p = path; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    }
    return CString(name);
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

void CFile::SetFilePath(LPCTSTR lpszNewName)
{
    CString full = lpszNewName ? FullPath(lpszNewName) : CString();
    // Falls back to the name as given when no full path can be formed. No file is opened or
    // renamed here.
    m_strFileName = full.IsEmpty() ? CString(lpszNewName) : full;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    // Fields are filled in step by step, so after a FALSE result some of them may be set and the
    // rest are zero.
    rStatus = CFileStatus{};
    size_t n = std::min<size_t>(static_cast<size_t>(m_strFileName.GetLength()), _MAX_PATH - 1);
    std::memcpy(rStatus.m_szFullName, static_cast<LPCTSTR>(m_strFileName), n);
    rStatus.m_szFullName[n] = '\0';
    if (m_hFile == hFileNull)
        return FALSE;
    FILETIME created, accessed, written;
    if (!GetFileTime(m_hFile, &created, &accessed, &written))
        return FALSE;
    rStatus.m_ctime = TimeOf(created);
    rStatus.m_atime = TimeOf(accessed);
    rStatus.m_mtime = TimeOf(written);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        return FALSE;
    rStatus.m_size = static_cast<ULONGLONG>(size.QuadPart);
    if (!m_strFileName.IsEmpty()) {
        DWORD attributes = GetFileAttributesA(m_strFileName);
        // FILE_ATTRIBUTE_NORMAL only says that no other attribute is set, so it is removed, and
        // the cast keeps just the low eight bits. If the path cannot be queried the attribute is 0
        // and the call still succeeds.
        rStatus.m_attribute =
            attributes == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<BYTE>(attributes & ~FILE_ATTRIBUTE_NORMAL);
    }
    return TRUE;
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (!MoveFileA(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName)
{
    if (!DeleteFileA(lpszFileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}

BOOL PASCAL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    rStatus = CFileStatus{};
    CString full = lpszFileName ? FullPath(lpszFileName) : CString();
    if (full.IsEmpty())
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(full, GetFileExInfoStandard, &data))
        return FALSE;
    size_t n = std::min<size_t>(static_cast<size_t>(full.GetLength()), _MAX_PATH - 1);
    std::memcpy(rStatus.m_szFullName, static_cast<LPCTSTR>(full), n);
    rStatus.m_szFullName[n] = '\0';
    rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
    rStatus.m_size = FileSize(data.nFileSizeHigh, data.nFileSizeLow);
    rStatus.m_ctime = TimeOf(data.ftCreationTime);
    rStatus.m_atime = TimeOf(data.ftLastAccessTime);
    rStatus.m_mtime = TimeOf(data.ftLastWriteTime);
    return TRUE;
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    // Moving by zero from the current position changes nothing and returns where the file stands.
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        ThrowLastError();
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LARGE_INTEGER distance, pos;
    distance.QuadPart = lOff;
    // nFrom goes to Windows unchanged, so begin, current and end have to equal FILE_BEGIN,
    // FILE_CURRENT and FILE_END.
    if (!SetFilePointerEx(m_hFile, distance, &pos, nFrom))
        ThrowLastError();
    return static_cast<ULONGLONG>(pos.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends at the current position, so the file is moved there first.
    // Afterwards the position is the new end, not the earlier one.
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD nRead = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &nRead, nullptr))
        ThrowLastError();
    // Fewer bytes than asked for is not an error; at the end of a disk file the result is 0.
    return nRead;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD nWritten = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &nWritten, nullptr))
        ThrowLastError();
    // A short write means the disk is full.
    if (nWritten != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close()
{
    bool failed = false;
    DWORD dwError = NO_ERROR;
    if (m_hFile != hFileNull && !CloseHandle(m_hFile)) {
        failed = true;
        dwError = GetLastError();
    }
    // The name is copied and the members are reset before the throw, so the object counts as
    // closed even when CloseHandle failed and the message can still name the file.
    CString name = m_strFileName;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (failed)
        CFileException::ThrowOsError(static_cast<LONG>(dwError), name);
}

// Closes without ever throwing, which makes it usable while another error is being handled.
void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}
