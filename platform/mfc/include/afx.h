// The core of the class library: run-time classes, CObject, diagnostics, exceptions, CString,
// CTime and CTimeSpan, the files and CArchive. No windows here (see afxwin.h).
#pragma once

#include <afxver_.h>
#include <afxstr.h>

#ifdef GetCurrentTime
#  undef GetCurrentTime
#endif

#include <cstring>
#include <ctime>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CObject;
class CArchive;
class CDumpContext;
class CDocument;
class CFile;

// ---- diagnostics ----

// Writes "file(line): assertion failed" to the debug log and ends the program.
[[noreturn]] void AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine);
// Formats like CString::Format and writes the text to the debug log (OutputDebugString).
void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...);

#ifdef _DEBUG
#  define ASSERT(f) ((f) ? (void)0 : ::AfxAssertFailedLine(__FILE__, __LINE__))
#  define VERIFY(f) ASSERT(f)
#  define TRACE ::AfxTrace
#  define TRACE0(sz) ::AfxTrace("%s", sz)
#  define TRACE1(sz, p1) ::AfxTrace(sz, p1)
#  define TRACE2(sz, p1, p2) ::AfxTrace(sz, p1, p2)
#  define TRACE3(sz, p1, p2, p3) ::AfxTrace(sz, p1, p2, p3)
#  define ASSERT_VALID(pOb) ((pOb) ? (pOb)->AssertValid() : ::AfxAssertFailedLine(__FILE__, __LINE__))
#else
#  define ASSERT(f) ((void)0)
#  define VERIFY(f) ((void)(f))
#  define TRACE(...) ((void)0)
#  define TRACE0(sz) ((void)0)
#  define TRACE1(sz, p1) ((void)0)
#  define TRACE2(sz, p1, p2) ((void)0)
#  define TRACE3(sz, p1, p2, p3) ((void)0)
#  define ASSERT_VALID(pOb) ((void)0)
#endif
#define DEBUG_NEW new

// ---- run-time classes ----

// Added to a class's schema number: objects of other schema numbers may be loaded, and the
// class's Serialize asks the archive for the stored one (GetObjectSchema).
#define VERSIONABLE_SCHEMA (0x80000000u)

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: not serialisable
    CObject* (PASCAL* m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;  // the list of every class of the process (see FromName)

    // A new object of the class, or NULL when the class is not dynamically creatable.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The class of that name among every class declared with the macros below in the
    // process and its loaded libraries; NULL when there is none.
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
    static CObject* PASCAL CreateObject(LPCSTR lpszClassName);

    // The archive form of a class: WORD schema, WORD name length, the name.
    void Store(CArchive& ar) const;
    // Reads that form; NULL when no serialisable class of that name exists.
    static CRuntimeClass* PASCAL Load(CArchive& ar, UINT* pwSchemaNum);
};

namespace afx::detail {
// Enters a class into the process-wide list while the module that defines it is loaded.
class ClassRegistration {
public:
    explicit ClassRegistration(CRuntimeClass* pClass);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    CRuntimeClass* m_pClass;
};
}  // namespace afx::detail

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name) \
public: \
    static CRuntimeClass class##class_name; \
    static CRuntimeClass* PASCAL GetThisClass() { return &class##class_name; } \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name) \
    friend CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb);

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew) \
    CRuntimeClass class_name::class##class_name = { \
        #class_name, sizeof(class class_name), (wSchema), (pfnNew), RUNTIME_CLASS(base_class_name), nullptr}; \
    static ::afx::detail::ClassRegistration afxClassRegistration_##class_name(RUNTIME_CLASS(class_name)); \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
    CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb) \
    { \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name))); \
        return ar; \
    }

// ---- CObject ----

class CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    // Objects of the class library report a failed allocation as CMemoryException, which is
    // what code written for it catches.
    static void* PASCAL operator new(size_t nSize);
    static void* PASCAL operator new(size_t, void* p) noexcept { return p; }
    static void PASCAL operator delete(void* p) noexcept;
    static void PASCAL operator delete(void*, void*) noexcept {}

    static CRuntimeClass classCObject;
    static CRuntimeClass* PASCAL GetThisClass() { return &classCObject; }

protected:
    CObject() = default;

public:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// ---- exceptions ----
// Thrown as pointers (THROW(new ...) or the AfxThrow functions) and caught as pointers; the
// handler ends with e->Delete(), or lets END_CATCH do it.

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    // An exception freed inside a CATCH block (Delete, or delete) is no longer the block's to
    // free when it ends.
    ~CException() override;
    // Frees an exception made with new (auto-delete); one on the stack stays.
    void Delete();
    // A text for the user; FALSE when the exception has none.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;

    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    using CException::CException;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    using CException::CException;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
};

class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    using CException::CException;
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    using CException::CException;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
};

// A system object (event, mutex, thread ...) could not be made.
class CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
public:
    using CException::CException;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none,
        genericException,
        readOnly,     // storing into an archive that loads
        endOfFile,    // the archive ended inside a value
        writeOnly,    // loading from an archive that stores
        badIndex,     // an object or class reference that names nothing
        badClass,     // an unknown class, or one of the wrong kind for the place
        badSchema     // a stored schema the class cannot read
    };
    explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = NULL);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

    int m_cause;
    CString m_strFileName;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = NULL);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

    // The cause for a Windows error code (GetLastError).
    static int PASCAL OsErrorToException(LONG lOsError);
    [[noreturn]] static void PASCAL ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowInvalidArgException();
[[noreturn]] void AFXAPI AfxThrowResourceException();
[[noreturn]] void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = NULL);
[[noreturn]] void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = NULL);

namespace afx::detail {
// The exception a TRY block caught: deleted when the block ends, unless THROW_LAST passes it on
// or the handler freed it itself. The links of a thread form a chain, innermost first, so that
// a freed exception can be taken out of the link that holds it.
class ExceptionLink {
public:
    ExceptionLink() : m_pPrev(Innermost()) { Innermost() = this; }
    ~ExceptionLink()
    {
        Innermost() = m_pPrev;
        if (m_pException)
            m_pException->Delete();
    }
    ExceptionLink(const ExceptionLink&) = delete;
    ExceptionLink& operator=(const ExceptionLink&) = delete;
    void Caught(CException* e) { m_pException = e; }
    void Release() { m_pException = nullptr; }

    // Called as an exception is destroyed: no link of the thread holds it any longer.
    static void Forget(const CException* e);

private:
    static ExceptionLink*& Innermost();  // of the calling thread

    ExceptionLink* m_pPrev;
    CException* m_pException = nullptr;
};
}  // namespace afx::detail

#define TRY { ::afx::detail::ExceptionLink afxExceptionLink_; try {
#define CATCH(class_name, e) } catch (class_name* e) { afxExceptionLink_.Caught(e);
#define AND_CATCH(class_name, e) } catch (class_name* e) { afxExceptionLink_.Caught(e);
#define END_CATCH } }
#define CATCH_ALL(e) } catch (CException* e) { afxExceptionLink_.Caught(e);
#define AND_CATCH_ALL(e) } catch (CException* e) { afxExceptionLink_.Caught(e);
#define END_CATCH_ALL } }
#define THROW(e) throw e
#define THROW_LAST() (afxExceptionLink_.Release(), throw)

// ---- time ----

class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(time_t time) : m_timeSpan(time) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    LONGLONG GetDays() const { return m_timeSpan / (24 * 3600); }
    LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_timeSpan; }
    int GetSeconds() const { return static_cast<int>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    time_t GetTimeSpan() const { return m_timeSpan; }

    // %D days, %H hours (00-23), %M minutes, %S seconds, %% a percent sign.
    CString Format(LPCTSTR pFormat) const;

    CTimeSpan operator+(CTimeSpan span) const { return m_timeSpan + span.m_timeSpan; }
    CTimeSpan operator-(CTimeSpan span) const { return m_timeSpan - span.m_timeSpan; }
    CTimeSpan& operator+=(CTimeSpan span) { m_timeSpan += span.m_timeSpan; return *this; }
    CTimeSpan& operator-=(CTimeSpan span) { m_timeSpan -= span.m_timeSpan; return *this; }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    time_t m_timeSpan = 0;
};

// A moment as seconds since 1970-01-01 UTC; the components are local time.
class CTime {
public:
    static CTime PASCAL GetCurrentTime();

    CTime() = default;
    CTime(time_t time) : m_time(time) {}
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(const SYSTEMTIME& st, int nDST = -1);
    CTime(const FILETIME& ft, int nDST = -1);

    time_t GetTime() const { return m_time; }
    // With a null pointer the result lives in a buffer of the calling thread.
    struct tm* GetLocalTm(struct tm* ptm = NULL) const;
    struct tm* GetGmtTm(struct tm* ptm = NULL) const;
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday

    // strftime forms with the Windows additions: "%#c" long date and time, "%#x" long date,
    // '#' before a number drops its leading zeros; "%c" and "%x" give the short numeric forms.
    CString Format(LPCTSTR pFormat) const;
    CString FormatGmt(LPCTSTR pFormat) const;

    CTimeSpan operator-(CTime time) const { return m_time - time.m_time; }
    CTime operator-(CTimeSpan span) const { return m_time - span.GetTimeSpan(); }
    CTime operator+(CTimeSpan span) const { return m_time + span.GetTimeSpan(); }
    CTime& operator+=(CTimeSpan span) { m_time += span.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan span) { m_time -= span.GetTimeSpan(); return *this; }
    auto operator<=>(const CTime&) const = default;

private:
    time_t m_time = 0;
};

// ---- archives ----

// Serialises values and objects to a file in the class library's byte form: little-endian
// integers, counted strings, and objects with class and object tags, so that every class
// and every object is written once and referred to by index afterwards.
class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = NULL);
    // Closes the archive (writing what is buffered) unless bNoFlushOnDelete was given.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
    CFile* GetFile() const { return m_pFile; }

    // The schema number stored with the object being loaded (once; then -1).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    CDocument* m_pDocument = nullptr;

    // Raw bytes. Read returns fewer bytes than asked at the end of the file.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();
    void Abort();

    // Text lines: WriteString writes the characters only; ReadString takes one line and drops
    // its line end ("\r\n" or "\n"). FALSE / NULL at the end of the file.
    void WriteString(LPCTSTR lpsz);
    LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    BOOL ReadString(CString& rString);

    // Objects.
    CObject* ReadObject(const CRuntimeClass* pClass);
    void WriteObject(const CObject* pOb);
    // Enters an object into the archive's map without writing it, so that later references
    // to it are written (or read) as object tags.
    void MapObject(const CObject* pOb);
    void WriteClass(const CRuntimeClass* pClassRef);
    // Reads a class tag. NULL when the tag is an object tag (given in *pObTag).
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = NULL, UINT* pSchema = NULL,
                             DWORD* pObTag = NULL);

    // Element counts: a WORD, or 0xFFFF and a DWORD.
    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    // Values.
    CArchive& operator<<(BYTE by) { return PutValue(by); }
    CArchive& operator<<(WORD w) { return PutValue(w); }
    CArchive& operator<<(LONG l) { return PutValue(l); }  // also int
    CArchive& operator<<(DWORD dw) { return PutValue(dw); }  // also UINT
    CArchive& operator<<(float f) { return PutValue(f); }
    CArchive& operator<<(double d) { return PutValue(d); }
    CArchive& operator<<(short w) { return PutValue(w); }
    CArchive& operator<<(char ch) { return PutValue(ch); }
    // One byte. A template, so that a pointer never turns into a bool here.
    template <class T>
        requires std::is_same_v<T, bool>
    CArchive& operator<<(T b)
    {
        return PutValue(static_cast<BYTE>(b ? 1 : 0));
    }

    CArchive& operator>>(BYTE& by) { return GetValue(by); }
    CArchive& operator>>(WORD& w) { return GetValue(w); }
    CArchive& operator>>(LONG& l) { return GetValue(l); }
    CArchive& operator>>(DWORD& dw) { return GetValue(dw); }
    CArchive& operator>>(float& f) { return GetValue(f); }
    CArchive& operator>>(double& d) { return GetValue(d); }
    CArchive& operator>>(short& w) { return GetValue(w); }
    CArchive& operator>>(char& ch) { return GetValue(ch); }
    CArchive& operator>>(bool& b)
    {
        BYTE by;
        GetValue(by);
        b = by != 0;
        return *this;
    }

    // Strings: a length of one byte below 255; else 0xFF and a WORD below 0xFFFE; else 0xFF,
    // 0xFFFF and a DWORD; then the characters. A length that starts 0xFF 0xFFFE announces
    // UTF-16 characters, which are read into UTF-8.
    void WriteCString(const CString& s);
    void ReadCString(CString& s);

private:
    template <class T>
    CArchive& PutValue(T value)
    {
        if ((m_nMode & load) || m_lpBufMax - m_lpBufCur < static_cast<std::ptrdiff_t>(sizeof(T)))
            MakeRoom(sizeof(T));
        std::memcpy(m_lpBufCur, &value, sizeof(T));
        m_lpBufCur += sizeof(T);
        return *this;
    }
    template <class T>
    CArchive& GetValue(T& value)
    {
        if (!(m_nMode & load) || m_lpBufMax - m_lpBufCur < static_cast<std::ptrdiff_t>(sizeof(T)))
            FillBuffer(sizeof(T));
        std::memcpy(&value, m_lpBufCur, sizeof(T));
        m_lpBufCur += sizeof(T);
        return *this;
    }
    void MakeRoom(UINT nBytes);         // storing: flushes; throws when loading
    void FillBuffer(UINT nBytesNeeded);  // loading: throws endOfFile when the file ends first
    bool FillAtLeastOne();               // loading: false at the end of the file
    void CheckLoading() const;
    void CheckStoring() const;
    DWORD ReadStringLength(size_t& nCharSize);
    DWORD TakeMapIndex();
    bool ReadLine(std::string& line, size_t nMaxChars);

    struct LoadEntry {
        void* p;         // CObject* or CRuntimeClass*
        bool isClass;
        UINT schema;     // for classes: the schema the archive gave
    };

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_nBufSize;
    std::unique_ptr<BYTE[]> m_ownBuffer;
    BYTE* m_lpBufStart;
    BYTE* m_lpBufCur;
    BYTE* m_lpBufMax;
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    // Object and class indexes share one sequence; 0 is the null object.
    DWORD m_nMapCount = 1;
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<LoadEntry> m_loadArray;
};

CArchive& AFXAPI operator<<(CArchive& ar, const CString& string);
CArchive& AFXAPI operator>>(CArchive& ar, CString& string);
CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb);
CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb);
CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb);
// A CTime travels as a 32-bit count of seconds.
CArchive& AFXAPI operator<<(CArchive& ar, CTime time);
CArchive& AFXAPI operator>>(CArchive& ar, CTime& rtime);

#include <afxfile_.h>
