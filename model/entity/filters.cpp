/*
 * Decides entity by entity whether a condition holds, and lets an iterator skip what a condition
 * rejects. Combined matches ask the matches they point to, which must outlive them. Most
 * conditions look at the entity alone, but the material match also depends on the walk: it keeps a
 * stack of container materials, so enter and leave calls must come in pairs around the contents.
 */
#include "model/entity/filters.h"

#include "foundation/cexception.h"
#include "model/components/component.h"
#include "model/components/componentinstance.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/topology/face.h"

bool CInSetMatch::Matches(CEntity* pEntity)
{
    return m_pSet != nullptr && m_pSet->Contains(pEntity);
}

bool CNotInSetMatch::Matches(CEntity* pEntity)
{
    // A null set excludes nothing, so everything matches here, the exact opposite of CInSetMatch,
    // where a null set matches nothing.
    return m_pSet == nullptr || !m_pSet->Contains(pEntity);
}

bool CAndMatch::Matches(CEntity* pEntity)
{
    // The second match is not asked once the first has rejected the entity.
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
    // The null test must come first, since typeid on a dereferenced null pointer to a polymorphic
    // class throws std::bad_typeid.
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

namespace
{

// The material a painted component or instance hands down to the unpainted faces inside it.
CMaterial* ContainerMaterial(CEntity* pEntity)
{
    if (auto* pComponent = DYNAMIC_DOWNCAST(CComponent, pEntity))
        return pComponent->GetMaterial();
    if (auto* pInstance = DYNAMIC_DOWNCAST(CComponentInstance, pEntity))
        return pInstance->GetMaterial();
    return nullptr;
}

} // namespace

void CMaterialSideMatch::EnterContainer(CEntity* pEntity)
{
    // An unpainted container pushes nothing, so the material of the painted one around it stays on
    // top.
    if (CMaterial* pMaterial = ContainerMaterial(pEntity))
        m_materialStack.push_back(pMaterial);
}

void CMaterialSideMatch::LeaveContainer(CEntity* pEntity)
{
    // Whether to pop is worked out again from the container's material, so painting or unpainting
    // it between enter and leave would put the stack out of step.
    if (ContainerMaterial(pEntity) == nullptr)
        return;
    KV_ASSERT(m_materialStack.size() != 0);
    if (!m_materialStack.empty())
        m_materialStack.pop_back();
}

bool CMaterialSideMatch::Matches(CEntity* pEntity)
{
    auto* pFace = DYNAMIC_DOWNCAST(CFace, pEntity);
    if (pFace == nullptr)
        return false;
    // The face's own material wins over the stack. An unpainted face in an unpainted group inside
    // a red component shows red; with the stack empty it shows null, the default material.
    CMaterial* pShown = GetSideMaterial(pFace);
    if (pShown == nullptr && !m_materialStack.empty())
        pShown = m_materialStack.back();
    return pShown == m_pMaterial;
}

CMaterial* CMaterialFrontMatch::GetSideMaterial(CFace* pFace) const
{
    return pFace->GetMaterial();
}

CMaterial* CMaterialBackMatch::GetSideMaterial(CFace* pFace) const
{
    return pFace->GetBackMaterial();
}

void CFilteredIterator::Reset()
{
    m_pIterator->Reset();
}

bool CFilteredIterator::Next(CEntity*& out)
{
    CEntity* pEntity = nullptr;
    while (m_pIterator->Next(pEntity))
    {
        if (m_pMatch == nullptr || m_pMatch->Matches(pEntity))
        {
            out = pEntity;
            return true;
        }
    }
    return false;
}
