/*
 * Stores distinct entity pointers in a std::set, so adding one twice changes nothing and a walk
 * follows addresses, an order that can differ between runs of the program. The bulk forms of
 * adding and removing skip duplicates and absentees without reporting them. The iterator keeps a
 * pointer to the set and a position in it, not a copy of the contents.
 */
#include "model/entityset.h"

#include "macwin/cexception.h"

bool CEntitySet::Add(CEntity* pEntity)
{
    return m_entities.insert(pEntity).second;
}

void CEntitySet::Add(const CEntitySet& other)
{
    m_entities.insert(other.m_entities.begin(), other.m_entities.end());
}

void CEntitySet::Add(const std::vector<CEntity*>& entities)
{
    for (CEntity* pEntity : entities)
        m_entities.insert(pEntity);
}

bool CEntitySet::Remove(CEntity* pEntity)
{
    return m_entities.erase(pEntity) != 0;
}

void CEntitySet::Remove(const CEntitySet& other)
{
    // Removing a set from itself would erase the very nodes the loop below is standing on, so that
    // case becomes a clear.
    if (&other == this) {
        m_entities.clear();
        return;
    }
    for (CEntity* pEntity : other.m_entities)
        m_entities.erase(pEntity);
}

void CEntitySet::Remove(const std::vector<CEntity*>& entities)
{
    for (CEntity* pEntity : entities)
        m_entities.erase(pEntity);
}

bool CEntitySet::Contains(CEntity* pEntity) const
{
    return m_entities.count(pEntity) != 0;
}

CEntity* CEntitySet::First() const
{
    return m_entities.empty() ? nullptr : *m_entities.begin();
}

CEntity* CEntitySet::GetAt(int nIndex) const
{
    KV_ASSERT(nIndex >= 0 && nIndex < (int) size());
    if (nIndex < 0 || nIndex >= size()) {
        AfxAssertFailedLine(__FILE__, __LINE__, "it != end()");
        return nullptr;
    }
    auto it = m_entities.begin();
    std::advance(it, nIndex);
    return *it;
}

int CEntitySet::GetEntities(std::vector<CEntity*>& out) const
{
    if (m_entities.empty())
        return 0;
    out.reserve(out.size() + m_entities.size());
    out.insert(out.end(), m_entities.begin(), m_entities.end());
    return size();
}

IEntityIterator* CEntitySet::CreateIterator() const
{
    return new CEntityIterator(this);
}

CEntityIterator::CEntityIterator(const CEntitySet* pSet) : m_pSet(pSet), m_position(pSet->begin()) {}

void CEntityIterator::Reset()
{
    m_position = m_pSet->begin();
}

bool CEntityIterator::Next(CEntity*& out)
{
    // At the end the position stays put, so further calls keep answering false until Reset.
    if (m_position == m_pSet->end()) {
        out = nullptr;
        return false;
    }
    out = *m_position;
    ++m_position;
    return true;
}
