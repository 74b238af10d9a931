#include "model/entity/attributecontainer.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/entity/attribute.h"
#include "model/entity/attributenamed.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
#include "model/undo/versioninfo.h"

IMPLEMENT_SERIAL(CAttributeContainer, CEntity, VERSIONABLE_SCHEMA | 0)

CAttributeContainer::CAttributeContainer() = default;

CAttributeContainer::CAttributeContainer(const CAttributeContainer& other)
    : CEntityInherit(other), m_attributes(other.m_attributes)
{
}

CAttributeContainer::~CAttributeContainer() = default;

void CAttributeContainer::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        if (CVersionInfo::GetFileVersion() == KORVANTA3_0)
        {
            // Version 3 files have no attributes.
            KV_ASSERT(0);
            return;
        }
        for (int i = 0; i < m_attributes.GetSize(); ++i)
        {
            CAttribute* pAttribute = m_attributes[i];
            if (pAttribute != nullptr && pAttribute->ShouldSave())
                ar.WriteObject(pAttribute);
        }
        ar.WriteObject(nullptr);
        return;
    }
    m_attributes.Empty();
    for (;;)
    {
        CAttribute* pAttribute = nullptr;
        ar >> pAttribute;
        if (pAttribute == nullptr)
            break;
        // An attribute that holds this container, however far up, would make a ring that erasing never
        // leaves.
        for (CEntity* pHolder = CEntity::GetParent(); pHolder != nullptr;
             pHolder = pHolder->CEntity::GetParent())
        {
            if (pHolder == pAttribute)
                AfxThrowArchiveException(CArchiveException::generic);
        }
        // A list longer than the array can hold is not a file this program wrote.
        if (m_attributes.Add(pAttribute) < 0)
            AfxThrowArchiveException(CArchiveException::badIndex);
        pAttribute->AddReference();
        pAttribute->SetParent(this);
    }
}

void CAttributeContainer::ReleaseEach()
{
    // Release from a copy of the list: a release may erase an attribute, never this container.
    CShortArray<CAttribute*> held(m_attributes);
    m_attributes.SetCapacity(0);
    for (int i = 0; i < held.GetSize(); ++i)
    {
        if (CAttribute* pAttribute = held[i])
            pAttribute->ReleaseReference();
    }
}

void CAttributeContainer::ReleaseAll()
{
    ReleaseEach();
}

void CAttributeContainer::Erase()
{
    RecordChange(true);
    ReleaseEach();
    CEntity::Erase();
}

bool CAttributeContainer::CollectRelatedEntities(CEntitySet& set)
{
    if (!CEntity::CollectRelatedEntities(set))
        return false;
    for (int i = 0; i < m_attributes.GetSize(); ++i)
    {
        if (CAttribute* pAttribute = m_attributes[i])
            pAttribute->CollectRelatedEntities(set);
    }
    return true;
}

void CAttributeContainer::SwapOwn(CAttributeContainer& other)
{
    m_attributes.Swap(other.m_attributes);
}

void CAttributeContainer::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pOther");
}

void CAttributeContainer::AddAttribute(CAttribute* pAttribute)
{
    KV_ASSERT(pAttribute);
    if (pAttribute == nullptr)
        return;
    RecordChange(true);
    if (m_attributes.Add(pAttribute) < 0)
        return;
    pAttribute->SetParent(this);
    pAttribute->AddReference();
}

void CAttributeContainer::RemoveAttribute(CAttribute* pAttribute)
{
    int index = m_attributes.Find(pAttribute);
    if (index < 0)
        return;
    RecordChange(true);
    m_attributes.RemoveAt(index, 1);
    // A count of 0 means the attribute erased itself: it must not be touched again.
    if (pAttribute->ReleaseReference() != 0 && pAttribute->GetParent() == this)
        pAttribute->SetParent(nullptr);
}

CAttribute* CAttributeContainer::GetAt(int index) const
{
    KV_ASSERT(index >= 0 && index < m_attributes.GetSize());
    if (index < 0 || index >= m_attributes.GetSize())
        return nullptr;
    return m_attributes[index];
}

CAttribute* CAttributeContainer::FindAttribute(int type, const CString& name) const
{
    for (int i = 0; i < m_attributes.GetSize(); ++i)
    {
        CAttribute* pAttribute = m_attributes[i];
        if (pAttribute != nullptr && pAttribute->GetEntityType() == type && pAttribute->MatchesName(name))
            return pAttribute;
    }
    return nullptr;
}

CAttribute* CAttributeContainer::FindAttributeOfType(int type) const
{
    for (int i = 0; i < m_attributes.GetSize(); ++i)
    {
        CAttribute* pAttribute = m_attributes[i];
        if (pAttribute != nullptr && pAttribute->GetEntityType() == type)
            return pAttribute;
    }
    return nullptr;
}

CAttributeNamed* CAttributeContainer::FindGeoReference() const
{
    return DYNAMIC_DOWNCAST(CAttributeNamed, FindAttribute(KVR_AttributeNamed, CString(u"GeoReference")));
}

int CAttributeContainer::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    bool bMinor = false;
    for (int i = m_attributes.GetSize() - 1; i >= 0; --i)
    {
        CAttribute* pAttribute = m_attributes[i];
        if (pAttribute == nullptr || !pAttribute->IsKindOf(RUNTIME_CLASS(CAttribute)))
        {
            AppendToMessageLog(21732u, i, static_cast<LPCTSTR>(GetEntityDescription(this)));
            if (pAttribute != nullptr)
                StoreStatus(pAttribute, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses != nullptr)
        {
            int attributeStatus = pAttribute->CheckValidity(mode, pStatuses);
            if (attributeStatus >= 2)
                return SetValidityStatus(this, attributeStatus, pStatuses);
            if (attributeStatus == 1)
                bMinor = true;
        }
    }
    return bMinor ? SetValidityStatus(this, 1, pStatuses) : 0;
}
