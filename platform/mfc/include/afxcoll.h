// The collection classes: arrays, lists and maps of pointers, numbers and strings. The
// serialisable ones write the class library's forms: an element count (WriteCount), then
// the elements.
#pragma once

#include <afx.h>
#include <afxcollimpl_.h>

// ---- arrays ----

// Serialize: the count, then each object as an object reference (WriteObject).
class CObArray : public CObject, public afx::detail::ArrayImpl<CObject*> {
    DECLARE_SERIAL(CObArray)
public:
    CObArray() = default;
    void Serialize(CArchive& ar) override;
};

class CPtrArray : public CObject, public afx::detail::ArrayImpl<void*> {
    DECLARE_DYNAMIC(CPtrArray)
public:
    CPtrArray() = default;
};

// Serialize: the count, then the bytes.
class CByteArray : public CObject, public afx::detail::ArrayImpl<BYTE> {
    DECLARE_SERIAL(CByteArray)
public:
    CByteArray() = default;
    void Serialize(CArchive& ar) override;
};

// Serialize: the count, then the 16-bit words.
class CWordArray : public CObject, public afx::detail::ArrayImpl<WORD> {
    DECLARE_SERIAL(CWordArray)
public:
    CWordArray() = default;
    void Serialize(CArchive& ar) override;
};

// Serialize: the count, then the 32-bit words.
class CDWordArray : public CObject, public afx::detail::ArrayImpl<DWORD> {
    DECLARE_SERIAL(CDWordArray)
public:
    CDWordArray() = default;
    void Serialize(CArchive& ar) override;
};

class CUIntArray : public CObject, public afx::detail::ArrayImpl<UINT> {
    DECLARE_DYNAMIC(CUIntArray)
public:
    CUIntArray() = default;
};

// Serialize: the count, then each string.
class CStringArray : public CObject, public afx::detail::ArrayImpl<CString> {
    DECLARE_SERIAL(CStringArray)
public:
    CStringArray() = default;
    void Serialize(CArchive& ar) override;
};

// ---- lists ----

// Serialize: the count, then each object as an object reference.
class CObList : public CObject, public afx::detail::ListImpl<CObject*> {
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(INT_PTR nBlockSize = 10) : ListImpl(nBlockSize) {}
    void Serialize(CArchive& ar) override;
};

class CPtrList : public CObject, public afx::detail::ListImpl<void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : ListImpl(nBlockSize) {}
};

// Serialize: the count, then each string.
class CStringList : public CObject, public afx::detail::ListImpl<CString> {
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : ListImpl(nBlockSize) {}
    void Serialize(CArchive& ar) override;
};

// ---- maps ----

class CMapStringToPtr : public CObject,
                        public afx::detail::MapImpl<CString, void*, LPCTSTR, afx::detail::StringKeyTraits> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : MapImpl(nBlockSize) {}
};

class CMapPtrToPtr : public CObject,
                     public afx::detail::MapImpl<void*, void*, void*, afx::detail::BitsKeyTraits<void*>> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : MapImpl(nBlockSize) {}
};

class CMapWordToPtr : public CObject,
                      public afx::detail::MapImpl<WORD, void*, WORD, afx::detail::BitsKeyTraits<WORD>> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : MapImpl(nBlockSize) {}
};

// Serialize: the count, then key and value of each pair.
class CMapStringToString : public CObject,
                           public afx::detail::MapImpl<CString, CString, LPCTSTR, afx::detail::StringKeyTraits> {
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : MapImpl(nBlockSize) {}
    void Serialize(CArchive& ar) override;
};
