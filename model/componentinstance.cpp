#include "model/componentinstance.h"

#include <utility>

#include "macwin/cexception.h"

using tavrel::geometry::CTransformation;

IMPLEMENT_DYNCREATE(CComponentInstance, CDrawingElement)
IMPLEMENT_DYNCREATE(CGroup, CComponentInstance)

CComponentInstance::CComponentInstance() : m_definition(nullptr)
{
    m_pMaterial = nullptr;
}

CComponentInstance::CComponentInstance(const CComponentInstance& other)
    : CDrawingElement(other), m_definition(other.m_definition), m_transform(other.m_transform), m_name(other.m_name)
{
}

CComponentInstance::~CComponentInstance() = default;

CEntity* CComponentInstance::Clone() const
{
    return new CComponentInstance(*this);
}

void CComponentInstance::Swap(CEntity& other)
{
    CDrawingElement::Swap(other);
    CComponentInstance* pOther = DYNAMIC_DOWNCAST(CComponentInstance, &other);
    if (pOther == nullptr)
        return;
    std::swap(m_definition, pOther->m_definition);
    std::swap(m_transform, pOther->m_transform);
    std::swap(m_name, pOther->m_name);
}

int CComponentInstance::GetEntityType() const
{
    return KVR_ComponentInstance;
}

void CComponentInstance::NormalizeTransform()
{
    m_transform.Normalize();
}

void CComponentInstance::SetName(LPCTSTR lpszName)
{
    CString name(lpszName);
    name.TrimLeft();
    name.TrimRight();
    if (name.Compare(m_name) == 0)
        return;
    RecordChange(true);
    m_name = name;
}

void CComponentInstance::SetTransform(const CTransformation& transform)
{
    RecordChange(true);
    m_transform = transform;
    NormalizeTransform();
}

void CComponentInstance::Transform(const CTransformation& transform)
{
    SetTransform(transform * m_transform);
}

CTransformation CComponentInstance::GetDrawTransform(IModelView*) const
{
    return m_transform;
}

CEntity* CGroup::Clone() const
{
    return new CGroup(*this);
}

int CGroup::GetEntityType() const
{
    return KVR_Group;
}
