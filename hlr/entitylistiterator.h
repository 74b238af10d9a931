// An entity iterator over a list of entity pointers that someone else owns, skipping empty entries.
#pragma once

#include <cstddef>
#include <vector>

#include "model/entity/entityset.h"

template <class TEntity> class CEntityListIterator : public IEntityIterator
{
public:
    explicit CEntityListIterator(const std::vector<TEntity*>& list) : m_list(list) {}

    void Reset() override { m_next = 0; }
    bool Next(CEntity*& out) override
    {
        while (m_next < m_list.size())
        {
            if (TEntity* pEntity = m_list[m_next++])
            {
                out = pEntity;
                return true;
            }
        }
        out = nullptr;
        return false;
    }

private:
    const std::vector<TEntity*>& m_list;
    size_t m_next = 0;
};
