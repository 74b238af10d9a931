/*
 * Holds raw pointers in a growable array and in an open-addressed hash map, and never deletes what
 * they point at. Map searches share one probe scheme: begin at Home, step by one with wrap-around,
 * stop at the key or at a free slot. That stop is valid because growth keeps free slots available
 * and RemoveKey leaves no hole inside a run. Iteration reads a sorted copy carried by the
 * POSITION, not the table.
 */
#include "foundation/cptrarray.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/cexception.h"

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
    if (nIndex < 0 || nIndex >= GetSize())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0 <= nIndex && nIndex < (int)size()");
        throw std::out_of_range("CPtrArray index");
    }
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

// SetAtGrow has already appended when nIndex equals the size, so only a smaller or larger index
// may arrive here; the > test relies on that. With 3 elements, index 5 resizes to 6 and leaves 3
// and 4 null.
void CPtrArray::SetAtGrowInside(INT_PTR nIndex, void* newElement)
{
    if (nIndex < 0)
    {
        CheckIndex(nIndex);
        return;
    }
    if (nIndex > GetSize())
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

void CPtrArray::Reserve(INT_PTR nCount)
{
    if (nCount > 0)
        m_data.reserve(static_cast<size_t>(nCount));
}

void CPtrArray::InsertAt(INT_PTR nIndex, void* newElement, INT_PTR nCount)
{
    if (nIndex < 0 || nCount < 0)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nIndex >= 0 && nCount >= 0");
        throw std::out_of_range("CPtrArray index");
    }
    // A gap before nIndex is filled with nulls first: with 2 elements, inserting one at 5 adds
    // three nulls and ends at size 6.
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

// Needs a non-empty table with a power-of-two size, since the mask is size - 1; callers test for
// an empty table or grow it first.
size_t CMapPtrToPtr::Home(void* key) const
{
    // Fibonacci hashing: the high bits of the product mix every bit of the address.
    const uint64_t nProduct = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(nProduct >> 32) & (m_slots.size() - 1);
}

bool CMapPtrToPtr::Lookup(void* key, void*& rValue) const
{
    if (key == kFree)
    {
        if (m_bFreeKeyMapped)
            rValue = m_freeKeyValue;
        return m_bFreeKeyMapped;
    }
    if (m_slots.empty())
        return false;
    const size_t nMask = m_slots.size() - 1;
    // The loop has no bound of its own: at most half the slots are used, so a free one ends the
    // search for an absent key.
    for (size_t i = Home(key);; i = (i + 1) & nMask)
    {
        const Assoc& slot = m_slots[i];
        if (slot.key == key)
        {
            rValue = slot.value;
            return true;
        }
        if (slot.key == kFree)
            return false;
    }
}

void*& CMapPtrToPtr::operator[](void* key)
{
    if (key == kFree)
    {
        if (!m_bFreeKeyMapped)
        {
            m_bFreeKeyMapped = true;
            m_freeKeyValue = nullptr;
            ++m_nCount;
        }
        return m_freeKeyValue;
    }
    // Growth is decided before the search, so even a key already present can trigger it and move
    // the values. 16 slots take 8 entries; with 8 held, the next call gives 18 > 16 and doubles
    // the table.
    if ((m_nCount + 1) * 2 > m_slots.size())
        Rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
    const size_t nMask = m_slots.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & nMask)
    {
        Assoc& slot = m_slots[i];
        if (slot.key == key)
            return slot.value;
        if (slot.key == kFree)
        {
            slot.key = key;
            slot.value = nullptr;
            ++m_nCount;
            return slot.value;
        }
    }
}

bool CMapPtrToPtr::RemoveKey(void* key)
{
    if (key == kFree)
    {
        if (!m_bFreeKeyMapped)
            return false;
        m_bFreeKeyMapped = false;
        --m_nCount;
        return true;
    }
    if (m_slots.empty())
        return false;
    const size_t nMask = m_slots.size() - 1;
    size_t i = Home(key);
    while (m_slots[i].key != key)
    {
        if (m_slots[i].key == kFree)
            return false;
        i = (i + 1) & nMask;
    }
    // Backward shift: every later entry of the run that may sit in the gap moves into it, so that
    // lookups never meet a hole before their key.
    for (size_t j = (i + 1) & nMask; m_slots[j].key != kFree; j = (j + 1) & nMask)
    {
        const size_t nHome = Home(m_slots[j].key);
        // The entry at j may fill the gap at i unless its home lies cyclically in (i, j].
        const bool bHomeBetween = i <= j ? (i < nHome && nHome <= j) : (i < nHome || nHome <= j);
        // With 16 slots, a gap at 14 and an entry at 1: home 15 lies in between, so the entry
        // stays; home 13 does not, so it moves to 14 and slot 1 becomes the gap.
        if (!bHomeBetween)
        {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i].key = kFree;
    m_slots[i].value = nullptr;
    --m_nCount;
    return true;
}

void CMapPtrToPtr::RemoveAll()
{
    m_slots.clear();
    m_nCount = 0;
    m_bFreeKeyMapped = false;
    m_freeKeyValue = nullptr;
}

// nSlots must be a power of two larger than the number of entries. The swap has to precede Home,
// which masks by the new size. Keys are unique, so the first free slot is taken without comparing.
void CMapPtrToPtr::Rehash(size_t nSlots)
{
    std::vector<Assoc> old(nSlots, Assoc{kFree, nullptr});
    old.swap(m_slots);
    const size_t nMask = m_slots.size() - 1;
    for (const Assoc& entry : old)
    {
        if (entry.key == kFree)
            continue;
        size_t i = Home(entry.key);
        while (m_slots[i].key != kFree)
            i = (i + 1) & nMask;
        m_slots[i] = entry;
    }
}

// The new iterator's single reference passes to the caller; GetNextAssoc drops it after the last
// entry. Later changes to the map do not show in the copy.
POSITION CMapPtrToPtr::GetStartPosition() const
{
    if (m_nCount == 0)
        return nullptr;
    std::vector<std::pair<void*, void*>> entries;
    entries.reserve(m_nCount);
    for (const Assoc& slot : m_slots)
    {
        if (slot.key != kFree)
            entries.emplace_back(slot.key, slot.value);
    }
    if (m_bFreeKeyMapped)
        entries.emplace_back(kFree, m_freeKeyValue);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b)
              { return reinterpret_cast<uintptr_t>(a.first) < reinterpret_cast<uintptr_t>(b.first); });
    return new CMapPtrToPtrIterator(std::move(entries));
}

void CMapPtrToPtr::GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const
{
    auto* pIterator = static_cast<CMapPtrToPtrIterator*>(rNextPosition);
    const auto& entry = pIterator->m_entries[pIterator->m_nNext++];
    // Both halves are copied out before Release, which may destroy the entries.
    rKey = entry.first;
    rValue = entry.second;
    if (pIterator->m_nNext == pIterator->m_entries.size())
    {
        pIterator->Release();
        rNextPosition = nullptr;
    }
}
