// CObject, the run-time classes and the process-wide list of classes, diagnostics.
#include <afx.h>

#include <win32x/machine.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Classes register from static constructors of every module, and libraries loaded later
// register from the thread that loads them: the list is locked.
std::mutex& ClassListLock()
{
    // Created on first use, since static constructors of different modules run in no fixed order.
    // It is never deleted, so registrations destroyed at exit can still lock it.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

CRuntimeClass* g_pFirstClass = nullptr;

}  // namespace

namespace afx::detail {

ClassRegistration::ClassRegistration(CRuntimeClass* pClass) : m_pClass(pClass)
{
    std::lock_guard<std::mutex> guard(ClassListLock());
    // New classes go to the front, so with equal names FromName finds the one registered last.
    pClass->m_pNextClass = g_pFirstClass;
    g_pFirstClass = pClass;
}

ClassRegistration::~ClassRegistration()
{
    // A library that is unloaded takes its classes out of the list.
    std::lock_guard<std::mutex> guard(ClassListLock());
    // pp points at the link that leads to each class, so removing the first class needs no special
    // case.
    for (CRuntimeClass** pp = &g_pFirstClass; *pp; pp = &(*pp)->m_pNextClass) {
        if (*pp == m_pClass) {
            *pp = m_pClass->m_pNextClass;
            break;
        }
    }
}

}  // namespace afx::detail

// The root is written out by hand. The schema 0xFFFF marks a class that cannot be serialized, and
// the null base ends the walk in IsDerivedFrom.
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
static afx::detail::ClassRegistration afxClassRegistration_CObject(&CObject::classCObject);

CObject* CRuntimeClass::CreateObject()
{
    if (!m_pfnCreateObject)
        return nullptr;
    return m_pfnCreateObject();
}

// A class counts as derived from itself. Descriptors are compared by address and not by name, and
// a null pBaseClass gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass) {
        if (p == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

// The comparison is exact, including case. The lock covers only the search, so the result is valid
// only while the module holding the class stays loaded.
CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    std::lock_guard<std::mutex> guard(ClassListLock());
    for (CRuntimeClass* p = g_pFirstClass; p; p = p->m_pNextClass) {
        if (std::strcmp(p->m_lpszClassName, lpszClassName) == 0)
            return p;
    }
    return nullptr;
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* pClass = FromName(lpszClassName);
    // FromName has released the lock by now, so a constructor run here may use the class list
    // itself. An unknown name gives null.
    return pClass ? pClass->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext&) const {}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    // GetRuntimeClass is virtual, so the test uses the object's actual class.
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

void* PASCAL CObject::operator new(size_t nSize)
{
    // The form that does not throw is used so that running out of memory raises CMemoryException,
    // as elsewhere in MFC, and not std::bad_alloc.
    void* p = ::operator new(nSize, std::nothrow);
    if (!p)
        AfxThrowMemoryException();
    return p;
}

void PASCAL CObject::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

void AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine)
{
    char line[512];
    // A long path is cut to fit the buffer, and the text stays terminated.
    std::snprintf(line, sizeof line, "%s(%d): assertion failed", lpszFileName ? lpszFileName : "?", nLine);
    win32::detail::DebugLog(line);
    std::fprintf(stderr, "%s\n", line);
    std::abort();
}

void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    CString text;
    text.FormatV(lpszFormat, args);
    va_end(args);
    // The finished text is passed as a plain string, so percent signs in it are not interpreted
    // again.
    OutputDebugStringA(text);
}
