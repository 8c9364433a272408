// The collection templates: CArray and CMap of any element type, and the typed pointer
// collections over CObArray, CPtrArray, CObList and CPtrList.
#pragma once

#include <afxcoll.h>

#include <functional>
#include <type_traits>

// ---- element helpers; a program may specialise them for its own element types ----

// Archive form of array and map elements. By default an element is its bytes; a CString is
// its string form, and a pointer to a CObject an object reference. Other pointers (handles,
// addresses) and objects that own resources have no archive form: archiving them is refused
// with CNotSupportedException. (They are refused when archived, not when the collection is
// made, since every CArray and CMap has a Serialize, archived or not.)
template <class TYPE>
void AFXAPI SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount)
{
    using Pointee = std::remove_cv_t<std::remove_pointer_t<TYPE>>;
    if constexpr (std::is_pointer_v<TYPE> && std::is_base_of_v<CObject, Pointee>) {
        for (INT_PTR i = 0; i < nCount; ++i) {
            if (ar.IsStoring()) {
                ar << pElements[i];
            } else {
                CObject* pOb = ar.ReadObject(Pointee::GetThisClass());
                pElements[i] = static_cast<TYPE>(pOb);
            }
        }
    } else if constexpr (std::is_trivially_copyable_v<TYPE> && !std::is_pointer_v<TYPE>) {
        UINT nBytes = static_cast<UINT>(nCount * sizeof(TYPE));
        if (ar.IsStoring())
            ar.Write(pElements, nBytes);
        else if (ar.Read(pElements, nBytes) != nBytes)
            AfxThrowArchiveException(CArchiveException::endOfFile);
    } else {
        (void)ar;
        (void)pElements;
        (void)nCount;
        AfxThrowNotSupportedException();
    }
}

template <>
void AFXAPI SerializeElements<CString>(CArchive& ar, CString* pElements, INT_PTR nCount);

template <class TYPE, class ARG_TYPE>
BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    return *pElement1 == *pElement2;
}

template <class ARG_KEY>
UINT AFXAPI HashKey(ARG_KEY key)
{
    using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    if constexpr (std::is_convertible_v<const K&, LPCTSTR>)
        return afx::detail::HashString(static_cast<LPCTSTR>(key));
    else if constexpr (std::is_pointer_v<K>)
        return afx::detail::HashBits(reinterpret_cast<uintptr_t>(key));
    else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>)
        return afx::detail::HashBits(static_cast<uint64_t>(key));
    else
        return static_cast<UINT>(std::hash<K>{}(key));
}

// ---- CArray ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject, public afx::detail::ArrayImpl<TYPE> {
public:
    CArray() = default;

    // The count, then the elements (SerializeElements).
    void Serialize(CArchive& ar) override
    {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(this->m_nSize));
            SerializeElements(ar, this->m_pData, this->m_nSize);
            return;
        }
        // Grown as the elements arrive, so that a damaged count cannot ask for all memory.
        DWORD_PTR nCount = ar.ReadCount();
        this->SetSize(0);
        DWORD_PTR nChunk = 4096;
        while (static_cast<DWORD_PTR>(this->m_nSize) < nCount) {
            INT_PTR nOld = this->m_nSize;
            INT_PTR nTake = static_cast<INT_PTR>(std::min(nCount - static_cast<DWORD_PTR>(nOld), nChunk));
            this->SetSize(nOld + nTake);
            SerializeElements(ar, this->m_pData + nOld, nTake);
            nChunk *= 2;
        }
    }
};

// ---- CMap ----

namespace afx::detail {
template <class KEY, class ARG_KEY>
struct TemplateKeyTraits {
    static UINT Hash(ARG_KEY key) { return HashKey<ARG_KEY>(key); }
    static bool Equal(const KEY& stored, ARG_KEY key)
    {
        const auto& k = key;
        return CompareElements(&stored, &k);
    }
};
}  // namespace afx::detail

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject, public afx::detail::MapImpl<KEY, VALUE, ARG_KEY, afx::detail::TemplateKeyTraits<KEY, ARG_KEY>> {
    using Base = afx::detail::MapImpl<KEY, VALUE, ARG_KEY, afx::detail::TemplateKeyTraits<KEY, ARG_KEY>>;

public:
    explicit CMap(INT_PTR nBlockSize = 10) : Base(nBlockSize) {}

    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    // The count, then key and value of each pair (SerializeElements).
    void Serialize(CArchive& ar) override
    {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(this->m_nCount));
            for (POSITION pos = this->GetStartPosition(); pos;) {
                KEY key;
                VALUE value;
                this->GetNextAssoc(pos, key, value);
                SerializeElements(ar, &key, 1);
                SerializeElements(ar, &value, 1);
            }
            return;
        }
        DWORD_PTR nCount = ar.ReadCount();
        for (DWORD_PTR i = 0; i < nCount; ++i) {
            KEY key{};
            VALUE value{};
            SerializeElements(ar, &key, 1);
            SerializeElements(ar, &value, 1);
            (*this)[key] = value;
        }
    }
};

// ---- typed pointer collections ----
// The element reference that ElementAt and GetNext hand out is the base collection's pointer
// seen as TYPE; TYPE must be a pointer to a class whose CObject part (or void for the Ptr
// collections) is at its start, which single inheritance gives.

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
    void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(nIndex, newElement, nCount); }
    void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
    POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
};
