// CShortArray: the compact pointer array of topology objects (edges at a vertex, loops of a face,
// attributes of a container): one 16-bit size, one 16-bit capacity and one pointer, growing in small
// steps. It owns its slot block, never the objects the slots point to. Up to kInline slots live in the
// array itself, where the pointer to a block would be: most faces have one loop and most vertices a
// handful of edges, and a model read makes those lists by the hundred thousand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/cexception.h"
#include "model/entity/smallblocks.h"

template <class T, int kInline = 1> class CShortArray
{
    static_assert(std::is_pointer_v<T>, "CShortArray holds element pointers");
    static_assert(kInline >= 1, "the pointer's own room holds one slot");

public:
    static constexpr int kMaxSize = 0xFFFF;

    CShortArray() = default;
    CShortArray(const CShortArray& other)
    {
        if (other.m_nSize > 0)
        {
            SetCapacity(other.m_nCapacity);
            std::copy(other.Slots(), other.Slots() + other.m_nSize, Slots());
            m_nSize = other.m_nSize;
        }
    }
    CShortArray& operator=(const CShortArray& other)
    {
        if (this != &other)
        {
            CShortArray copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~CShortArray()
    {
        if (!IsInline(m_nCapacity))
            FreeSlots(m_pData, m_nCapacity);
    }

    int GetSize() const { return m_nSize; }
    int GetCapacity() const { return m_nCapacity; }
    bool IsEmpty() const { return m_nSize == 0; }
    T* GetData() { return m_nCapacity == 0 ? nullptr : Slots(); }
    const T* GetData() const { return m_nCapacity == 0 ? nullptr : Slots(); }

    // Outside the contents the index test is reported and nothing outside the slots is touched: reads
    // give NULL, writes go nowhere.
    T GetAt(int nIndex) const
    {
        if (!IsValidIndex(nIndex))
            return nullptr;
        return Slots()[nIndex];
    }
    T operator[](int nIndex) const { return GetAt(nIndex); }
    T& ElementAt(int nIndex)
    {
        if (!IsValidIndex(nIndex))
        {
            static T s_discarded;
            s_discarded = nullptr;
            return s_discarded;
        }
        return Slots()[nIndex];
    }
    T& operator[](int nIndex) { return ElementAt(nIndex); }
    void SetAt(int nIndex, T value)
    {
        if (IsValidIndex(nIndex))
            Slots()[nIndex] = value;
    }

    // The last element, taken off; NULL on an empty array. The block stays.
    T RemoveLast()
    {
        KV_ASSERT(m_nSize > 0);
        if (m_nSize == 0)
            return nullptr;
        return Slots()[--m_nSize];
    }

    // Removes nCount elements from nIndex on, keeping the order of the rest; answers the new size. A
    // range outside the contents is reported and removes nothing.
    int RemoveAt(int nIndex, int nCount = 1)
    {
        KV_ASSERT(nIndex >= 0);
        KV_ASSERT(nCount >= 0);
        KV_ASSERT(nIndex + nCount <= m_nSize);
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize)
            return m_nSize;
        if (nCount > 0)
            std::memmove(Slots() + nIndex, Slots() + nIndex + nCount,
                         sizeof(T) * (m_nSize - nIndex - nCount));
        m_nSize = static_cast<uint16_t>(m_nSize - nCount);
        return m_nSize;
    }

    // Removes the first slot holding value; false when there is none.
    bool Remove(T value)
    {
        int nIndex = Find(value);
        if (nIndex < 0)
            return false;
        RemoveAt(nIndex, 1);
        return true;
    }

    int Find(T value) const
    {
        for (int i = 0; i < m_nSize; ++i)
            if (Slots()[i] == value)
                return i;
        return -1;
    }

    // Empties the contents and keeps the block, so that a rebuilt list reuses it.
    void Empty() { m_nSize = 0; }

    void SetCapacity(int nNewCapacity)
    {
        nNewCapacity = std::clamp(nNewCapacity, 0, kMaxSize);
        if (nNewCapacity == m_nCapacity)
            return;
        const int nKeep = std::min<int>(m_nSize, nNewCapacity);
        const bool bWasInline = IsInline(m_nCapacity);
        T* const pOld = bWasInline ? nullptr : m_pData;
        if (IsInline(nNewCapacity))
        {
            // Into the array's own room: from a block it is copied before the block goes.
            if (!bWasInline)
            {
                std::copy(pOld, pOld + nKeep, m_inline);
                FreeSlots(pOld, m_nCapacity);
            }
            if (nNewCapacity == 0)
                m_pData = nullptr;
        }
        else
        {
            T* pNew = NewSlots(nNewCapacity);
            if (nKeep > 0)
                std::copy(Slots(), Slots() + nKeep, pNew);
            if (!bWasInline)
                FreeSlots(pOld, m_nCapacity);
            m_pData = pNew;
        }
        m_nCapacity = static_cast<uint16_t>(nNewCapacity);
        m_nSize = static_cast<uint16_t>(nKeep);
    }

    // Appends; answers the new element's index. A full array (65535 elements) reports it and refuses (-1).
    int Add(T value)
    {
        KV_ASSERT(m_nSize < kMaxSize);
        if (m_nSize >= kMaxSize)
            return -1;
        if (m_nSize + 1 > m_nCapacity)
        {
            int nStep = m_nSize / 8;
            if (nStep <= 3)
                nStep = 4;
            else if (nStep > 1024)
                nStep = 1024;
            int nNew = std::max(m_nCapacity + nStep, m_nSize + 1);
            SetCapacity(std::min(nNew, kMaxSize));
        }
        Slots()[m_nSize] = value;
        return m_nSize++;
    }

    void Swap(CShortArray& other)
    {
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nCapacity, other.m_nCapacity);
        std::swap(m_inline, other.m_inline);
    }

private:
    // Slot blocks are small and made by the million with the objects they list.
    static T* NewSlots(int nCount)
    {
        return static_cast<T*>(CSmallBlocks::AllocateForModel(sizeof(T) * nCount));
    }
    static void FreeSlots(T* pSlots, int nCount) { CSmallBlocks::FreeForModel(pSlots, sizeof(T) * nCount); }

    static bool IsInline(int nCapacity) { return nCapacity <= kInline; }
    T* Slots() { return IsInline(m_nCapacity) ? m_inline : m_pData; }
    const T* Slots() const { return IsInline(m_nCapacity) ? m_inline : m_pData; }

    bool IsValidIndex(int nIndex) const
    {
        KV_ASSERT(nIndex >= 0 && nIndex < m_nSize);
        return nIndex >= 0 && nIndex < m_nSize;
    }

    uint16_t m_nSize = 0;
    uint16_t m_nCapacity = 0;
    // m_pData while the capacity exceeds kInline, m_inline (its first slot where m_pData would be)
    // otherwise; both are plain pointers, so a swap or copy of the whole room moves either.
    union
    {
        T* m_pData = nullptr;
        T m_inline[kInline];
    };
};
