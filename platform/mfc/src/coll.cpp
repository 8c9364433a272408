// Run-time classes and archive forms of the collection classes.
#include <afxcoll.h>
#include <afxtempl.h>

#include <algorithm>

// Registers the run-time classes of the collections and gives the serializable ones their archive
// form. Each Serialize calls the base class first, then writes or reads a count followed by the
// elements. Plain numbers go through SerializeNumbers as blocks of bytes, objects and strings
// through SerializeEach one at a time, and the string map as key and value pairs. Storing and
// loading share one function, so both branches must keep the same order.
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

namespace afx::detail {

UINT HashString(LPCTSTR key)
{
    // FNV-1a over the bytes.
    UINT h = 2166136261u;
    // Unsigned bytes keep characters above 0x7F from being sign-extended before the xor.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key ? key : ""); *p; ++p) {
        h ^= *p;
        // The product wraps modulo 2^32 by design. The key "a" (0x61) ends as 0xE40C292C.
        h *= 16777619u;
    }
    return h;
}

}  // namespace afx::detail

namespace {

// Numbers travel as their little-endian bytes. A stored count is only trusted as far as the
// archive holds data: the array grows as elements arrive, so a damaged count ends in
// endOfFile instead of one huge allocation.
template <class T>
void SerializeNumbers(CArchive& ar, afx::detail::ArrayImpl<T>& array)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(array.GetSize()));
        ar.Write(array.GetData(), static_cast<UINT>(array.GetSize() * sizeof(T)));
        return;
    }
    DWORD_PTR nCount = ar.ReadCount();
    array.SetSize(0);
    DWORD_PTR nChunk = 16384;
    // A count of 40000 is read as 16384 elements, then the remaining 23616, because the doubled
    // chunk of 32768 exceeds what is left.
    while (static_cast<DWORD_PTR>(array.GetSize()) < nCount) {
        INT_PTR nOld = array.GetSize();
        INT_PTR nTake = static_cast<INT_PTR>(std::min(nCount - static_cast<DWORD_PTR>(nOld), nChunk));
        array.SetSize(nOld + nTake);
        UINT nBytes = static_cast<UINT>(nTake * sizeof(T));
        if (ar.Read(array.GetData() + nOld, nBytes) != nBytes)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        nChunk *= 2;
    }
}

// Objects and strings travel one by one: the count, then each element by its own operator.
template <class T>
void SerializeEach(CArchive& ar, afx::detail::ArrayImpl<T>& array)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(array.GetSize()));
        for (INT_PTR i = 0; i < array.GetSize(); ++i)
            ar << array[i];
        return;
    }
    DWORD_PTR nCount = ar.ReadCount();
    // The old contents go only after the count has been read, so a failure in ReadCount leaves the
    // array as it was.
    array.RemoveAll();
    for (DWORD_PTR i = 0; i < nCount; ++i) {
        // Value-initialised, so a pointer element starts as null rather than indeterminate.
        T element{};
        ar >> element;
        array.Add(element);
    }
}

template <class T>
void SerializeEach(CArchive& ar, afx::detail::ListImpl<T>& list)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(list.GetCount()));
        for (POSITION pos = list.GetHeadPosition(); pos;)
            ar << list.GetNext(pos);
        return;
    }
    // Unlike the array form, this one does not empty the list first: loaded elements are appended
    // to those already there.
    DWORD_PTR nCount = ar.ReadCount();
    for (DWORD_PTR i = 0; i < nCount; ++i) {
        T element{};
        ar >> element;
        list.AddTail(element);
    }
}

}  // namespace

void CObArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    SerializeEach(ar, *this);
}

void CByteArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    SerializeNumbers(ar, *this);
}

void CWordArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    SerializeNumbers(ar, *this);
}

void CDWordArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    SerializeNumbers(ar, *this);
}

void CStringArray::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    SerializeEach(ar, *this);
}

void CObList::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    SerializeEach(ar, *this);
}

void CStringList::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    SerializeEach(ar, *this);
}

void CMapStringToString::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
        // GetNextAssoc advances pos and sets it to null after the last pair, which ends the loop.
        for (POSITION pos = GetStartPosition(); pos;) {
            CString key, value;
            GetNextAssoc(pos, key, value);
            ar << key << value;
        }
    } else {
        DWORD_PTR nCount = ar.ReadCount();
        for (DWORD_PTR i = 0; i < nCount; ++i) {
            CString key, value;
            ar >> key >> value;
            // A key that occurs twice keeps its last value, and keys already in the map but not in
            // the archive stay.
            SetAt(key, value);
        }
    }
}

// Writes no count of its own, so the caller must pass the same nCount when loading as when
// storing.
template <>
void AFXAPI SerializeElements<CString>(CArchive& ar, CString* pElements, INT_PTR nCount)
{
    for (INT_PTR i = 0; i < nCount; ++i) {
        if (ar.IsStoring())
            ar << pElements[i];
        else
            ar >> pElements[i];
    }
}
