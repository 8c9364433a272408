// Class-library internal: the storage of the collection classes. The array, list and map
// classes of afxcoll.h and afxtempl.h are these templates under their own names.
#pragma once

#include <afx.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace afx::detail {

// Scattered 32-bit hash values for keys.
UINT HashString(LPCTSTR key);
inline UINT HashBits(uint64_t v)
{
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    return static_cast<UINT>(v);
}

// A growable array: SetSize allocates in steps of the grow-by count (a count in proportion
// to the size when it is 0), new elements are value-initialised (0 for numbers and pointers),
// indexes outside the array throw CInvalidArgException.
template <class T>
class ArrayImpl {
public:
    ArrayImpl() = default;
    ~ArrayImpl() { FreeAll(); }
    ArrayImpl(const ArrayImpl&) = delete;
    ArrayImpl& operator=(const ArrayImpl&) = delete;

    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }

    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        if (nNewSize == 0) {
            FreeAll();
            return;
        }
        if (!m_pData) {
            INT_PTR nAlloc = std::max(nNewSize, m_nGrowBy);
            m_pData = Allocate(nAlloc);
            m_nMaxSize = nAlloc;
            std::uninitialized_value_construct(m_pData, m_pData + nNewSize);
            m_nSize = nNewSize;
            return;
        }
        if (nNewSize <= m_nMaxSize) {
            if (nNewSize > m_nSize)
                std::uninitialized_value_construct(m_pData + m_nSize, m_pData + nNewSize);
            else
                std::destroy(m_pData + nNewSize, m_pData + m_nSize);
            m_nSize = nNewSize;
            return;
        }
        INT_PTR nGrow = m_nGrowBy;
        if (nGrow == 0)
            nGrow = std::clamp<INT_PTR>(m_nSize / 8, 4, 1024);
        Reallocate(std::max(nNewSize, m_nMaxSize + nGrow));
        std::uninitialized_value_construct(m_pData + m_nSize, m_pData + nNewSize);
        m_nSize = nNewSize;
    }

    // Gives back the room beyond the size.
    void FreeExtra()
    {
        if (m_nSize == 0)
            FreeAll();
        else if (m_nSize != m_nMaxSize)
            Reallocate(m_nSize);
    }

    void RemoveAll() { SetSize(0, -1); }

    const T& GetAt(INT_PTR nIndex) const
    {
        CheckIndex(nIndex);
        return m_pData[nIndex];
    }
    T& GetAt(INT_PTR nIndex)
    {
        CheckIndex(nIndex);
        return m_pData[nIndex];
    }
    void SetAt(INT_PTR nIndex, const T& newElement)
    {
        CheckIndex(nIndex);
        m_pData[nIndex] = newElement;
    }
    T& ElementAt(INT_PTR nIndex)
    {
        CheckIndex(nIndex);
        return m_pData[nIndex];
    }
    const T* GetData() const { return m_pData; }
    T* GetData() { return m_pData; }

    const T& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    T& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    // Sets an element, growing the array to hold it.
    void SetAtGrow(INT_PTR nIndex, const T& newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        if (nIndex >= m_nSize) {
            T copy(newElement);  // the element may live in this array, which is about to move
            SetSize(nIndex + 1, -1);
            m_pData[nIndex] = std::move(copy);
        } else {
            m_pData[nIndex] = newElement;
        }
    }

    // Appends an element; returns its index.
    INT_PTR Add(const T& newElement)
    {
        INT_PTR nIndex = m_nSize;
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }

    // Appends the elements of another array; returns the index of the first.
    INT_PTR Append(const ArrayImpl& src)
    {
        std::vector<T> copy(src.m_pData, src.m_pData + src.m_nSize);
        INT_PTR nOldSize = m_nSize;
        SetSize(m_nSize + static_cast<INT_PTR>(copy.size()));
        std::move(copy.begin(), copy.end(), m_pData + nOldSize);
        return nOldSize;
    }

    // Makes this array a copy of another.
    void Copy(const ArrayImpl& src)
    {
        if (this == &src)
            return;
        SetSize(src.m_nSize);
        std::copy(src.m_pData, src.m_pData + src.m_nSize, m_pData);
    }

    // Inserts nCount copies of an element at nIndex; beyond the end, the array grows to it.
    void InsertAt(INT_PTR nIndex, const T& newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        if (nCount == 0)
            return;
        T copy(newElement);
        if (nIndex >= m_nSize) {
            SetSize(nIndex + nCount, -1);
        } else {
            INT_PTR nOldSize = m_nSize;
            SetSize(m_nSize + nCount, -1);
            std::move_backward(m_pData + nIndex, m_pData + nOldSize, m_pData + nOldSize + nCount);
        }
        std::fill(m_pData + nIndex, m_pData + nIndex + nCount, copy);
    }

    // Inserts the elements of another array at nStartIndex. (A template, so that a literal 0
    // as the element of InsertAt(i, 0) is not taken for a null array.)
    template <class A>
        requires std::is_base_of_v<ArrayImpl, A>
    void InsertAt(INT_PTR nStartIndex, const A* pNewArray)
    {
        if (!pNewArray)
            AfxThrowInvalidArgException();
        if (pNewArray->m_nSize == 0)
            return;
        std::vector<T> copy(pNewArray->m_pData, pNewArray->m_pData + pNewArray->m_nSize);
        InsertAt(nStartIndex, copy[0], static_cast<INT_PTR>(copy.size()));
        std::move(copy.begin(), copy.end(), m_pData + nStartIndex);
    }

    // Removes nCount elements from nIndex on; the later ones move down.
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nCount > m_nSize - nIndex)
            AfxThrowInvalidArgException();
        std::move(m_pData + nIndex + nCount, m_pData + m_nSize, m_pData + nIndex);
        std::destroy(m_pData + m_nSize - nCount, m_pData + m_nSize);
        m_nSize -= nCount;
    }

protected:
    T* m_pData = nullptr;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
    INT_PTR m_nGrowBy = 0;

private:
    void CheckIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nSize)
            AfxThrowInvalidArgException();
    }

    static T* Allocate(INT_PTR n)
    {
        if (n <= 0)
            return nullptr;
        if (static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() / 2 / sizeof(T))
            AfxThrowMemoryException();
        void* p = ::operator new(static_cast<size_t>(n) * sizeof(T), std::align_val_t(alignof(T)), std::nothrow);
        if (!p)
            AfxThrowMemoryException();
        return static_cast<T*>(p);
    }

    static void Deallocate(T* p)
    {
        if (p)
            ::operator delete(p, std::align_val_t(alignof(T)));
    }

    void Reallocate(INT_PTR nNewMax)
    {
        T* pNew = Allocate(nNewMax);
        std::uninitialized_move(m_pData, m_pData + m_nSize, pNew);
        std::destroy(m_pData, m_pData + m_nSize);
        Deallocate(m_pData);
        m_pData = pNew;
        m_nMaxSize = nNewMax;
    }

    void FreeAll()
    {
        std::destroy(m_pData, m_pData + m_nSize);
        Deallocate(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }
};

// A doubly linked list; a POSITION is a node. An empty list or a null position where an
// element is needed throws CInvalidArgException.
template <class T>
class ListImpl {
protected:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        T data;
    };

public:
    explicit ListImpl(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~ListImpl() { RemoveAll(); }
    ListImpl(const ListImpl&) = delete;
    ListImpl& operator=(const ListImpl&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    T& GetHead() { return Node(m_pNodeHead)->data; }
    const T& GetHead() const { return Node(m_pNodeHead)->data; }
    T& GetTail() { return Node(m_pNodeTail)->data; }
    const T& GetTail() const { return Node(m_pNodeTail)->data; }

    T RemoveHead()
    {
        CNode* pNode = Node(m_pNodeHead);
        T value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }
    T RemoveTail()
    {
        CNode* pNode = Node(m_pNodeTail);
        T value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }

    POSITION AddHead(const T& newElement) { return InsertAfterNode(nullptr, newElement); }
    POSITION AddTail(const T& newElement) { return InsertAfterNode(m_pNodeTail, newElement); }
    // The elements of another list, in their order, before the head or after the tail.
    void AddHead(const ListImpl* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        std::vector<T> copy = pNewList->Elements();
        for (auto it = copy.rbegin(); it != copy.rend(); ++it)
            AddHead(*it);
    }
    void AddTail(const ListImpl* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        for (const T& value : pNewList->Elements())
            AddTail(value);
    }

    void RemoveAll()
    {
        while (m_pNodeHead)
            Unlink(m_pNodeHead);
    }

    POSITION GetHeadPosition() const { return AsPosition(m_pNodeHead); }
    POSITION GetTailPosition() const { return AsPosition(m_pNodeTail); }

    // The element at rPosition; rPosition moves to the next (or previous) one, NULL past the end.
    T& GetNext(POSITION& rPosition)
    {
        CNode* pNode = Node(rPosition);
        rPosition = AsPosition(pNode->pNext);
        return pNode->data;
    }
    const T& GetNext(POSITION& rPosition) const
    {
        CNode* pNode = Node(rPosition);
        rPosition = AsPosition(pNode->pNext);
        return pNode->data;
    }
    T& GetPrev(POSITION& rPosition)
    {
        CNode* pNode = Node(rPosition);
        rPosition = AsPosition(pNode->pPrev);
        return pNode->data;
    }
    const T& GetPrev(POSITION& rPosition) const
    {
        CNode* pNode = Node(rPosition);
        rPosition = AsPosition(pNode->pPrev);
        return pNode->data;
    }

    T& GetAt(POSITION position) { return Node(position)->data; }
    const T& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, const T& newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    // A null position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION position, const T& newElement)
    {
        if (!position)
            return AddHead(newElement);
        return InsertAfterNode(Node(position)->pPrev, newElement);
    }
    POSITION InsertAfter(POSITION position, const T& newElement)
    {
        if (!position)
            return AddTail(newElement);
        return InsertAfterNode(Node(position), newElement);
    }

    // The first element equal to searchValue after startAfter (from the head when NULL).
    POSITION Find(const T& searchValue, POSITION startAfter = NULL) const
    {
        CNode* pNode = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
        for (; pNode; pNode = pNode->pNext) {
            if (pNode->data == searchValue)
                return AsPosition(pNode);
        }
        return NULL;
    }

    // The position of the element with that index; NULL when there is none.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return NULL;
        CNode* pNode = m_pNodeHead;
        while (nIndex--)
            pNode = pNode->pNext;
        return AsPosition(pNode);
    }

protected:
    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;

private:
    static POSITION AsPosition(CNode* pNode) { return reinterpret_cast<POSITION>(pNode); }
    static CNode* Node(POSITION position)
    {
        if (!position)
            AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(position);
    }
    static CNode* Node(CNode* pNode)
    {
        if (!pNode)
            AfxThrowInvalidArgException();
        return pNode;
    }

    std::vector<T> Elements() const
    {
        std::vector<T> values;
        values.reserve(static_cast<size_t>(m_nCount));
        for (CNode* p = m_pNodeHead; p; p = p->pNext)
            values.push_back(p->data);
        return values;
    }

    // pAfter null: at the head.
    POSITION InsertAfterNode(CNode* pAfter, const T& newElement)
    {
        CNode* pNode = new CNode{nullptr, nullptr, newElement};
        pNode->pPrev = pAfter;
        pNode->pNext = pAfter ? pAfter->pNext : m_pNodeHead;
        if (pNode->pNext)
            pNode->pNext->pPrev = pNode;
        else
            m_pNodeTail = pNode;
        if (pAfter)
            pAfter->pNext = pNode;
        else
            m_pNodeHead = pNode;
        ++m_nCount;
        return AsPosition(pNode);
    }

    void Unlink(CNode* pNode)
    {
        (pNode->pPrev ? pNode->pPrev->pNext : m_pNodeHead) = pNode->pNext;
        (pNode->pNext ? pNode->pNext->pPrev : m_pNodeTail) = pNode->pPrev;
        delete pNode;
        --m_nCount;
    }
};

// A hash map with chained buckets; the table has 17 buckets unless InitHashTable sets
// another size, and does not grow by itself. K is the stored key, ArgK the key type of the
// look-ups; Traits gives Hash(ArgK) and Equal(const K&, ArgK).
template <class K, class V, class ArgK, class Traits>
class MapImpl {
protected:
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;
        K key;
        V value;
    };

public:
    explicit MapImpl(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~MapImpl() { RemoveAll(); }
    MapImpl(const MapImpl&) = delete;
    MapImpl& operator=(const MapImpl&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ArgK key, V& rValue) const
    {
        UINT nBucket, nHash;
        CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
        if (!pAssoc)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }

    // The value for a key, made (value-initialised) when the key is new.
    V& operator[](ArgK key)
    {
        UINT nBucket, nHash;
        if (CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash))
            return pAssoc->value;
        if (!m_pHashTable) {
            InitHashTable(m_nHashTableSize);
            nBucket = nHash % m_nHashTableSize;
        }
        CAssoc* pAssoc = new CAssoc{m_pHashTable[nBucket], nHash, K(key), V()};
        m_pHashTable[nBucket] = pAssoc;
        ++m_nCount;
        return pAssoc->value;
    }

    void SetAt(ArgK key, const V& newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ArgK key)
    {
        if (!m_pHashTable)
            return FALSE;
        UINT nHash = Traits::Hash(key);
        for (CAssoc** pp = &m_pHashTable[nHash % m_nHashTableSize]; *pp; pp = &(*pp)->pNext) {
            if ((*pp)->nHashValue == nHash && Traits::Equal((*pp)->key, key)) {
                CAssoc* pAssoc = *pp;
                *pp = pAssoc->pNext;
                delete pAssoc;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }

    void RemoveAll()
    {
        if (m_pHashTable) {
            for (UINT i = 0; i < m_nHashTableSize; ++i) {
                for (CAssoc* p = m_pHashTable[i]; p;) {
                    CAssoc* pNext = p->pNext;
                    delete p;
                    p = pNext;
                }
            }
            delete[] m_pHashTable;
            m_pHashTable = nullptr;
        }
        m_nCount = 0;
    }

    // Iteration in bucket order: NULL when the map is empty.
    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(FirstFrom(0)); }
    void GetNextAssoc(POSITION& rNextPosition, K& rKey, V& rValue) const
    {
        if (!rNextPosition)
            AfxThrowInvalidArgException();
        CAssoc* pAssoc = reinterpret_cast<CAssoc*>(rNextPosition);
        rKey = pAssoc->key;
        rValue = pAssoc->value;
        CAssoc* pNext = pAssoc->pNext ? pAssoc->pNext : FirstFrom(pAssoc->nHashValue % m_nHashTableSize + 1);
        rNextPosition = reinterpret_cast<POSITION>(pNext);
    }

    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // Sets the number of buckets; only an empty map takes a new size.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        if (m_nCount != 0 || nHashSize == 0)
            return;
        delete[] m_pHashTable;
        m_pHashTable = nullptr;
        m_nHashTableSize = nHashSize;
        if (bAllocNow)
            m_pHashTable = new CAssoc* [nHashSize]();
    }

protected:
    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;

    CAssoc* GetAssocAt(ArgK key, UINT& nBucket, UINT& nHash) const
    {
        nHash = Traits::Hash(key);
        nBucket = nHash % m_nHashTableSize;
        if (!m_pHashTable)
            return nullptr;
        for (CAssoc* p = m_pHashTable[nBucket]; p; p = p->pNext) {
            if (p->nHashValue == nHash && Traits::Equal(p->key, key))
                return p;
        }
        return nullptr;
    }

private:
    CAssoc* FirstFrom(UINT nBucket) const
    {
        if (!m_pHashTable)
            return nullptr;
        for (; nBucket < m_nHashTableSize; ++nBucket) {
            if (m_pHashTable[nBucket])
                return m_pHashTable[nBucket];
        }
        return nullptr;
    }
};

struct StringKeyTraits {
    static UINT Hash(LPCTSTR key) { return HashString(key); }
    static bool Equal(const CString& stored, LPCTSTR key) { return stored == key; }
};

template <class K>
struct BitsKeyTraits {
    static UINT Hash(K key)
    {
        if constexpr (std::is_pointer_v<K>)
            return HashBits(reinterpret_cast<uintptr_t>(key));
        else
            return HashBits(static_cast<uint64_t>(key));
    }
    static bool Equal(K stored, K key) { return stored == key; }
};

}  // namespace afx::detail
