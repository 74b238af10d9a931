/*
 * Implements a growable array and a map of untyped pointers, together with the reference-counted
 * iterator that walks the map. The containers store bare addresses and never delete what they
 * point at. Bad indexes are reported by an assertion and then thrown as std::out_of_range.
 */
#include "macwin/cptrarray.h"

#include <stdexcept>

#include "macwin/cexception.h"

void CPositionIterator::Release()
{
    if (--m_nRefs <= 0)
        delete this;
}

CPtrArray::CPtrArray()
{
    m_data.reserve(256);
}

void CPtrArray::CheckIndex(INT_PTR nIndex) const
{
    // Checked before callers cast the index to size_t, where -1 would become a huge number.
    if (nIndex < 0 || nIndex >= GetSize())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0 <= nIndex && nIndex < (int)size()");
        throw std::out_of_range("CPtrArray index");
    }
}

void* CPtrArray::GetAt(INT_PTR nIndex) const
{
    CheckIndex(nIndex);
    return m_data[static_cast<size_t>(nIndex)];
}

void CPtrArray::SetAt(INT_PTR nIndex, void* newElement)
{
    CheckIndex(nIndex);
    m_data[static_cast<size_t>(nIndex)] = newElement;
}

void*& CPtrArray::ElementAt(INT_PTR nIndex)
{
    CheckIndex(nIndex);
    return m_data[static_cast<size_t>(nIndex)];
}

void CPtrArray::SetAtGrow(INT_PTR nIndex, void* newElement)
{
    if (nIndex < 0)
    {
        CheckIndex(nIndex);
        return;
    }
    // Storing at index 5 in an array of 2 makes the size 6, with elements 2 to 4 null.
    if (nIndex >= GetSize())
        m_data.resize(static_cast<size_t>(nIndex) + 1, nullptr);
    m_data[static_cast<size_t>(nIndex)] = newElement;
}

INT_PTR CPtrArray::Add(void* newElement)
{
    m_data.push_back(newElement);
    return GetUpperBound();
}

void CPtrArray::SetSize(INT_PTR nNewSize, INT_PTR)
{
    if (nNewSize > GetSize())
        m_data.resize(static_cast<size_t>(nNewSize), nullptr);
}

void CPtrArray::InsertAt(INT_PTR nIndex, void* newElement, INT_PTR nCount)
{
    if (nIndex < 0 || nCount < 0)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nIndex >= 0 && nCount >= 0");
        throw std::out_of_range("CPtrArray index");
    }
    // Inserting at 5 into an array of 2 first pads it with nulls to 5 elements.
    if (nIndex > GetSize())
        m_data.resize(static_cast<size_t>(nIndex), nullptr);
    m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), newElement);
}

void CPtrArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount)
{
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nIndex >= 0 && nCount >= 0 && nIndex + nCount <= size()");
        throw std::out_of_range("CPtrArray index");
    }
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
}

CMapPtrToPtr::CMapPtrToPtr(INT_PTR) {}

void CMapPtrToPtr::InitHashTable(UINT, bool) {}

bool CMapPtrToPtr::Lookup(void* key, void*& rValue) const
{
    auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    rValue = it->second;
    return true;
}

POSITION CMapPtrToPtr::GetStartPosition() const
{
    if (m_map.empty())
        return nullptr;
    // The iterator keeps the address of m_map, so the map must outlive it. It starts with one
    // reference, which belongs to the caller.
    return new CMapPtrToPtrIterator(m_map, m_map.begin());
}

void CMapPtrToPtr::GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const
{
    auto* pIterator = static_cast<CMapPtrToPtrIterator*>(rNextPosition);
    rKey = pIterator->m_it->first;
    rValue = pIterator->m_it->second;
    ++pIterator->m_it;
    // After the last entry the iterator is released here, so a completed walk needs no
    // ReleasePosition.
    if (pIterator->m_it == pIterator->m_pMap->end())
    {
        pIterator->Release();
        rNextPosition = nullptr;
    }
}
