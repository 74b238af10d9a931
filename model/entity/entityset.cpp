/*
 * Keeps distinct entity pointers in a std::set of keys, so membership, order and removal go
 * through the key made from each pointer. An entity passed to Add, Remove or Contains must be null
 * or alive, because making its key reads its id. The key keeps the id it had on entry, so a lookup
 * misses if the id has since changed in more than its sign. Iterators point into the set and own
 * nothing.
 */
#include "model/entity/entityset.h"

#include "foundation/cexception.h"
#include "model/entity/entity.h"

CEntityKey::CEntityKey(const CEntity* pEntity) : m_id(0), m_pEntity(const_cast<CEntity*>(pEntity))
{
    if (pEntity != nullptr)
    {
        const int id = pEntity->GetId();
        // Unsigned subtraction drops the sign without overflow, even for the lowest int: ids 7 and
        // -7 both give 7. A null pointer keeps id 0.
        m_id = id < 0 ? 0u - static_cast<unsigned>(id) : static_cast<unsigned>(id);
    }
}

bool CEntityOrder::operator()(const CEntity* pLeft, const CEntity* pRight) const
{
    return CEntityKey(pLeft) < CEntityKey(pRight);
}

bool CEntitySet::Add(CEntity* pEntity)
{
    return m_entities.insert(CEntityKey(pEntity)).second;
}

void CEntitySet::Add(const CEntitySet& other)
{
    m_entities.insert(other.m_entities.begin(), other.m_entities.end());
}

void CEntitySet::Add(const std::vector<CEntity*>& entities)
{
    for (CEntity* pEntity : entities)
        m_entities.insert(CEntityKey(pEntity));
}

bool CEntitySet::Remove(CEntity* pEntity)
{
    return m_entities.erase(CEntityKey(pEntity)) != 0;
}

void CEntitySet::Remove(const CEntitySet& other)
{
    // Erasing keys from the set being walked would invalidate the loop's iterator, so removing a
    // set from itself becomes a clear.
    if (&other == this)
    {
        m_entities.clear();
        return;
    }
    for (const CEntityKey& key : other.m_entities)
        m_entities.erase(key);
}

void CEntitySet::Remove(const std::vector<CEntity*>& entities)
{
    for (CEntity* pEntity : entities)
        m_entities.erase(CEntityKey(pEntity));
}

bool CEntitySet::Contains(CEntity* pEntity) const
{
    return m_entities.count(CEntityKey(pEntity)) != 0;
}

CEntity* CEntitySet::First() const
{
    return m_entities.empty() ? nullptr : m_entities.begin()->m_pEntity;
}

CEntity* CEntitySet::GetAt(int nIndex) const
{
    KV_ASSERT(nIndex >= 0 && nIndex < (int)size());
    if (nIndex < 0 || nIndex >= size())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "it != end()");
        return nullptr;
    }
    auto it = m_entities.begin();
    std::advance(it, nIndex);
    return it->m_pEntity;
}

int CEntitySet::GetEntities(std::vector<CEntity*>& out) const
{
    if (m_entities.empty())
        return 0;
    out.reserve(out.size() + m_entities.size());
    out.insert(out.end(), begin(), end());
    // This is the set's own size, not the length of out, which may already have held entries.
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
    if (m_position == m_pSet->end())
    {
        out = nullptr;
        return false;
    }
    out = *m_position;
    ++m_position;
    return true;
}
