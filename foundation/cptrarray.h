// Untyped pointer containers: the object tables of the archive and the correspondences of the copier.
// Tuning arguments of the familiar interfaces (grow steps, block and hash sizes) are accepted and ignored;
// the map sizes its table itself and visits its entries in key order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/datatypes.h"

// Base of the iterator objects a POSITION points at; reference counted.
class CPositionIterator
{
public:
    CPositionIterator() = default;
    virtual ~CPositionIterator() = default;
    CPositionIterator(const CPositionIterator&) = delete;
    CPositionIterator& operator=(const CPositionIterator&) = delete;

    void AddRef() { ++m_nRefs; }
    // Drops one reference; the iterator destroys itself at 0.
    void Release();

    int m_nRefs = 1;
};

// Null when there is nothing (more) to visit. A caller that stops iterating early releases it.
typedef CPositionIterator* POSITION;

inline void ReleasePosition(POSITION pos)
{
    if (pos != nullptr)
        pos->Release();
}

class CPtrArray
{
public:
    CPtrArray();

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // An index outside 0..size-1 reports an assertion and throws std::out_of_range. Inline: an
    // archive's read looks up its table once for every object and reference.
    void* GetAt(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize()) [[unlikely]]
            CheckIndex(nIndex);
        return m_data[static_cast<size_t>(nIndex)];
    }
    void SetAt(INT_PTR nIndex, void* newElement);
    void*& ElementAt(INT_PTR nIndex);
    void* operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    void*& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    void** GetData() { return m_data.data(); }
    const void* const* GetData() const { return m_data.data(); }

    // Grows to nIndex + 1 elements (the new ones null) when needed, then sets the element.
    void SetAtGrow(INT_PTR nIndex, void* newElement)
    {
        // An archive's table grows one slot past its end an object at a time: an append, not a fill.
        if (nIndex == GetSize()) [[likely]]
            m_data.push_back(newElement);
        else
            SetAtGrowInside(nIndex, newElement);
    }
    INT_PTR Add(void* newElement);
    // Only ever grows: a smaller or equal size leaves the array unchanged.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    // Makes room for nCount elements without changing the size: an array grown one element at a
    // time up to a known count copies nothing on the way.
    void Reserve(INT_PTR nCount);
    void InsertAt(INT_PTR nIndex, void* newElement, INT_PTR nCount = 1);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
    void RemoveAll() { m_data.clear(); }

private:
    void CheckIndex(INT_PTR nIndex) const;
    void SetAtGrowInside(INT_PTR nIndex, void* newElement);

    std::vector<void*> m_data;
};

class CMapPtrToPtr
{
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10);

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_nCount); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_nCount == 0; }
    void InitHashTable(UINT nHashSize, bool bAllocNow = true);

    // True and the value when the key is present; otherwise false and rValue untouched.
    bool Lookup(void* key, void*& rValue) const;
    void SetAt(void* key, void* newValue) { (*this)[key] = newValue; }
    // The value of the key, entered as null when absent; the reference holds until the next entry.
    void*& operator[](void* key);
    bool RemoveKey(void* key);
    void RemoveAll();

    // Entries are visited by ascending key address.
    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const;

private:
    struct Assoc
    {
        void* key;
        void* value;
    };
    // The table is open-addressed (an archive's store map answers a lookup for every object written, in
    // models of millions): a slot holding this key is free, and the key itself, should anyone map it,
    // is kept beside the table.
    static inline void* const kFree = reinterpret_cast<void*>(~uintptr_t{0});

    size_t Home(void* key) const;
    void Rehash(size_t nSlots);

    std::vector<Assoc> m_slots; // a power of two in size, at most half used; empty until the first entry
    size_t m_nCount = 0;
    bool m_bFreeKeyMapped = false;
    void* m_freeKeyValue = nullptr;
};

class CMapPtrToPtrIterator : public CPositionIterator
{
public:
    // The entries in key order, taken when the iteration starts.
    explicit CMapPtrToPtrIterator(std::vector<std::pair<void*, void*>> entries)
        : m_entries(std::move(entries))
    {
    }

    std::vector<std::pair<void*, void*>> m_entries;
    size_t m_nNext = 0;
};
