// The exception classes, their texts and the AfxThrow functions.
#include <afx.h>

#include <cstdio>
#include <cstring>

// Defines the exception classes, turns their causes into texts, and supplies the functions that
// throw them. Exceptions are thrown as pointers, so a handler catches a pointer and ends with
// Delete, which frees the object only if it was made for that. System error codes pass through
// OsErrorToException to become a file cause, and the cause later selects the text in
// GetErrorMessage. Destroying an exception also removes it from the calling thread's chain of
// ExceptionLink records.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

// Copies a text into the caller's buffer, cut to fit, always terminated.
BOOL CopyMessage(const char* text, LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    // The help context is reset even when there is no buffer to fill and the result is FALSE.
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    size_t n = std::strlen(text);
    // One place is kept for the terminator. "Out of memory." has 14 characters; with nMaxError 8,
    // seven are copied and the result is "Out of ".
    if (n > nMaxError - 1)
        n = nMaxError - 1;
    std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return TRUE;
}

// The text of a cause (of the generic one when the cause is unknown) with the file's name in
// place of %s.
template <size_t N>
BOOL CauseMessage(const char* const (&texts)[N], int cause, const CString& fileName, LPTSTR lpszError, UINT nMaxError,
                  PUINT pnHelpContext)
{
    // The cause is used directly as an index, so the order of a text table must follow the numeric
    // values of the causes. In a table of 15 texts, causes 0 to 14 select their own entry, while
    // 20 or -1 selects entry 1.
    const char* format = texts[(cause >= 0 && cause < static_cast<int>(N)) ? cause : 1];
    CString text;
    // The file name is passed as an argument and never as the format, so a percent sign in it is
    // harmless. The cast is needed because a CString object must not go through a variable
    // argument list by accident. A text without %s ignores the extra argument.
    text.Format(format, fileName.IsEmpty() ? "an unnamed file" : static_cast<LPCTSTR>(fileName));
    return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

}  // namespace

namespace afx::detail {

// Returns a reference to the pointer, so that callers can replace the head of the chain as well as
// read it. Each thread has its own chain, which starts out empty.
ExceptionLink*& ExceptionLink::Innermost()
{
    thread_local ExceptionLink* t_pInnermost = nullptr;
    return t_pInnermost;
}

// Clears every link on the current thread that still names e, so that none keeps a pointer to a
// destroyed exception. The walk goes on after a match because several nested links can hold the
// same exception.
void ExceptionLink::Forget(const CException* e)
{
    for (ExceptionLink* link = Innermost(); link; link = link->m_pPrev) {
        if (link->m_pException == e)
            link->m_pException = nullptr;
    }
}

}  // namespace afx::detail

CException::~CException()
{
    afx::detail::ExceptionLink::Forget(this);
}

// After this call the pointer must not be used again, since the object may be gone. Objects built
// with auto-delete off, such as the static one in AfxThrowMemoryException, survive it.
void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

// The fallback for classes with no text of their own: it leaves an empty string in the buffer and
// returns FALSE, so a caller can show the buffer without checking first.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError > 0)
        *lpszError = '\0';
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("Out of memory.", lpszError, nMaxError, pnHelpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("The operation is not supported.", lpszError, nMaxError, pnHelpContext);
}

BOOL CInvalidArgException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("An argument is out of range.", lpszError, nMaxError, pnHelpContext);
}

BOOL CResourceException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyMessage("A system resource could not be made.", lpszError, nMaxError, pnHelpContext);
}

// The name may be null; the string is then empty and the message says "an unnamed file".
CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName) : m_cause(cause), m_strFileName(lpszArchiveName)
{
}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // Indexed by m_cause: with cause 3 and the name a.dat the message is "a.dat ended
    // unexpectedly." A new cause needs its text at the matching position.
    static const char* const texts[] = {
        "No error occurred while reading or writing %s.",
        "An unexpected error occurred while reading or writing %s.",
        "Data was written to %s while it was being read.",
        "%s ended unexpectedly.",
        "Data was read from %s while it was being written.",
        "%s holds a reference that names nothing; it is damaged.",
        "%s holds an object of an unknown or unexpected kind.",
        "%s holds an object of a version this program cannot read.",
    };
    return CauseMessage(texts, m_cause, m_strFileName, lpszError, nMaxError, pnHelpContext);
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // Indexed by m_cause in the same way, so entries may not be reordered or left out.
    static const char* const texts[] = {
        "No error occurred with %s.",
        "An unexpected error occurred with %s.",
        "%s was not found.",
        "%s names a folder that does not exist or is not valid.",
        "%s could not be opened because too many files are open.",
        "Access to %s was denied.",
        "%s is not an open file.",
        "The current folder cannot be removed.",
        "The folder of %s has no room for another entry.",
        "The position in %s could not be set.",
        "A hardware error occurred while accessing %s.",
        "%s is in use by another program.",
        "A locked part of %s was accessed.",
        "The disk is full; %s could not be written.",
        "The end of %s was reached.",
    };
    return CauseMessage(texts, m_cause, m_strFileName, lpszError, nMaxError, pnHelpContext);
}

// Reduces many system codes to a few causes. The mapping cannot be reversed: ERROR_WRITE_PROTECT
// and ERROR_FILE_EXISTS both become accessDenied. That is why the exception carries the system
// code beside the cause.
int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_INVALID_ACCESS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return badSeek;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    // Covers every code not listed above, including -1, which this class uses where no system code
    // applies.
    default:
        return genericException;
    }
}

// Does not return. A code of NO_ERROR would produce an exception with cause none, so call it only
// after a failure.
void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void AFXAPI AfxThrowMemoryException()
{
    // Thrown when memory has run out, so it is never allocated itself.
    static CMemoryException s_memoryException(FALSE);
    // FALSE switched auto-delete off, so a handler's Delete does not try to free static storage.
    // All throws share this one object.
    throw &s_memoryException;
}

void AFXAPI AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}

void AFXAPI AfxThrowUserException()
{
    throw new CUserException;
}

void AFXAPI AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}

void AFXAPI AfxThrowResourceException()
{
    throw new CResourceException;
}

void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}

// The arguments are kept unchanged; cause and lOsError are not checked against each other, so the
// caller must pass a matching pair.
void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}
