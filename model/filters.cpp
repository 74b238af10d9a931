/*
 * Tests entities one at a time with small predicates that can be joined by and, or and not, while
 * CFilteredIterator draws from an inner iterator until its predicate accepts an entity, a null
 * predicate accepting everything.
 */
#include "model/filters.h"

#include "model/drawingelement.h"
#include "model/entity.h"

bool CInSetMatch::Matches(CEntity* pEntity)
{
    return m_pSet != nullptr && m_pSet->Contains(pEntity);
}

bool CNotInSetMatch::Matches(CEntity* pEntity)
{
    // A missing set holds nothing, so everything passes here, while CInSetMatch lets nothing
    // through.
    return m_pSet == nullptr || !m_pSet->Contains(pEntity);
}

bool CAndMatch::Matches(CEntity* pEntity)
{
    return m_pFirst->Matches(pEntity) && m_pSecond->Matches(pEntity);
}

bool COrMatch::Matches(CEntity* pEntity)
{
    return m_pFirst->Matches(pEntity) || m_pSecond->Matches(pEntity);
}

bool CNotMatch::Matches(CEntity* pEntity)
{
    return !m_pMatch->Matches(pEntity);
}

bool CTypeMatch::Matches(CEntity* pEntity)
{
    // The exact class is compared, so an object of a derived class fails; null is ruled out first
    // because typeid would throw on it.
    return pEntity != nullptr && typeid(*pEntity) == *m_pType;
}

bool CLayerMatch::Matches(CEntity* pEntity)
{
    CDrawingElement* pElement = DYNAMIC_DOWNCAST(CDrawingElement, pEntity);
    if (pElement == nullptr)
        return false;
    // An element on the default layer holds no layer of its own.
    if (m_pLayer == nullptr)
        return pElement->IsOnDefaultLayer();
    return pElement->GetLayer() == m_pLayer;
}

bool CParentMatch::Matches(CEntity* pEntity)
{
    return pEntity != nullptr && pEntity->GetParent() == m_pParent;
}

void CFilteredIterator::Reset()
{
    m_pIterator->Reset();
}

bool CFilteredIterator::Next(CEntity*& out)
{
    CEntity* pEntity = nullptr;
    while (m_pIterator->Next(pEntity)) {
        if (m_pMatch == nullptr || m_pMatch->Matches(pEntity)) {
            out = pEntity;
            return true;
        }
    }
    return false;
}
