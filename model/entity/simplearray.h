// CShortArray: the compact pointer array of topology objects (edges at a vertex, loops of a face,
// attributes of a container): one 16-bit size, one 16-bit capacity and one pointer, growing in small
// steps. It owns its slot block, never the objects the slots point to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/cexception.h"
#include "model/entity/smallblocks.h"

template <class T> class CShortArray
{
    static_assert(std::is_pointer_v<T>, "CShortArray holds element pointers");

public:
    static constexpr int kMaxSize = 0xFFFF;

    CShortArray() = default;
    CShortArray(const CShortArray& other)
    {
        if (other.m_nSize > 0)
        {
            m_pData = NewSlots(other.m_nCapacity);
            m_nCapacity = other.m_nCapacity;
            std::copy(other.m_pData, other.m_pData + other.m_nSize, m_pData);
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
    ~CShortArray() { FreeSlots(m_pData, m_nCapacity); }

    int GetSize() const { return m_nSize; }
    int GetCapacity() const { return m_nCapacity; }
    bool IsEmpty() const { return m_nSize == 0; }
    T* GetData() { return m_pData; }
    const T* GetData() const { return m_pData; }

    // Outside the contents the index test is reported and nothing outside the slots is touched: reads
    // give NULL, writes go nowhere.
    T GetAt(int nIndex) const
    {
        if (!IsValidIndex(nIndex))
            return nullptr;
        return m_pData[nIndex];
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
        return m_pData[nIndex];
    }
    T& operator[](int nIndex) { return ElementAt(nIndex); }
    void SetAt(int nIndex, T value)
    {
        if (IsValidIndex(nIndex))
            m_pData[nIndex] = value;
    }

    // The last element, taken off; NULL on an empty array. The block stays.
    T RemoveLast()
    {
        KV_ASSERT(m_nSize > 0);
        if (m_nSize == 0)
            return nullptr;
        return m_pData[--m_nSize];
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
            std::memmove(m_pData + nIndex, m_pData + nIndex + nCount,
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
            if (m_pData[i] == value)
                return i;
        return -1;
    }

    // Empties the contents and keeps the block, so that a rebuilt list reuses it.
    void Empty() { m_nSize = 0; }

    void SetCapacity(int nNewCapacity)
    {
        nNewCapacity = std::clamp(nNewCapacity, 0, kMaxSize);
        if (nNewCapacity == 0)
        {
            FreeSlots(m_pData, m_nCapacity);
            m_pData = nullptr;
            m_nSize = 0;
            m_nCapacity = 0;
            return;
        }
        if (nNewCapacity == m_nCapacity)
            return;
        T* pNew = NewSlots(nNewCapacity);
        int nKeep = std::min<int>(m_nSize, nNewCapacity);
        if (nKeep > 0)
            std::copy(m_pData, m_pData + nKeep, pNew);
        FreeSlots(m_pData, m_nCapacity);
        m_pData = pNew;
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
        m_pData[m_nSize] = value;
        return m_nSize++;
    }

    void Swap(CShortArray& other)
    {
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nCapacity, other.m_nCapacity);
        std::swap(m_pData, other.m_pData);
    }

private:
    // Slot blocks are small and made by the million with the objects they list.
    static T* NewSlots(int nCount)
    {
        return static_cast<T*>(CSmallBlocks::AllocateForModel(sizeof(T) * nCount));
    }
    static void FreeSlots(T* pSlots, int nCount) { CSmallBlocks::FreeForModel(pSlots, sizeof(T) * nCount); }

    bool IsValidIndex(int nIndex) const
    {
        KV_ASSERT(nIndex >= 0 && nIndex < m_nSize);
        return nIndex >= 0 && nIndex < m_nSize;
    }

    uint16_t m_nSize = 0;
    uint16_t m_nCapacity = 0;
    T* m_pData = nullptr;
};
