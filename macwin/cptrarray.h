// Untyped pointer containers: the object tables of the archive and the correspondences of the copier.
// Tuning arguments of the familiar interfaces (grow steps, block and hash sizes) are accepted and ignored.
#pragma once

#include <map>
#include <vector>

#include "macwin/wintypes.h"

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

    // An index outside 0..size-1 reports an assertion and throws std::out_of_range.
    void* GetAt(INT_PTR nIndex) const;
    void SetAt(INT_PTR nIndex, void* newElement);
    void*& ElementAt(INT_PTR nIndex);
    void* operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    void*& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    void** GetData() { return m_data.data(); }
    const void* const* GetData() const { return m_data.data(); }

    // Grows to nIndex + 1 elements (the new ones null) when needed, then sets the element.
    void SetAtGrow(INT_PTR nIndex, void* newElement);
    INT_PTR Add(void* newElement);
    // Only ever grows: a smaller or equal size leaves the array unchanged.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void InsertAt(INT_PTR nIndex, void* newElement, INT_PTR nCount = 1);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
    void RemoveAll() { m_data.clear(); }

private:
    void CheckIndex(INT_PTR nIndex) const;

    std::vector<void*> m_data;
};

class CMapPtrToPtr
{
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10);

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_map.empty(); }
    void InitHashTable(UINT nHashSize, bool bAllocNow = true);

    // True and the value when the key is present; otherwise false and rValue untouched.
    bool Lookup(void* key, void*& rValue) const;
    void SetAt(void* key, void* newValue) { m_map[key] = newValue; }
    void*& operator[](void* key) { return m_map[key]; }
    bool RemoveKey(void* key) { return m_map.erase(key) != 0; }
    void RemoveAll() { m_map.clear(); }

    // Entries are visited by ascending key address.
    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const;

private:
    std::map<void*, void*> m_map;
};

class CMapPtrToPtrIterator : public CPositionIterator
{
public:
    CMapPtrToPtrIterator(const std::map<void*, void*>& map, std::map<void*, void*>::const_iterator it)
        : m_pMap(&map), m_it(it)
    {
    }

    const std::map<void*, void*>* m_pMap;
    std::map<void*, void*>::const_iterator m_it;
};
