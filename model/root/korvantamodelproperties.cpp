// The model's descriptive values in its "ModelProperties" dictionary, terrain imported from the globe
// viewer, and the model's forwarding to its credits.
#include <vector>

#include "foundation/cexception.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/entityset.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"

using tavrel::utils::CTypedValue;

void CKorvantaModel::SetModelProperty(const CString& key, const CString& value)
{
    // Undo is suspended only around SetValue, so the change of the value is not recorded as an
    // undo step; the dictionary is fetched before the suspension begins.
    CAttributeNamed* pProperties = GetModelProperties();
    CUndoSuspend suspend(true);
    pProperties->SetValue(key, CTypedValue(static_cast<LPCTSTR>(value)));
}

CString CKorvantaModel::GetModelProperty(const CString& key) const
{
    // A model without the dictionary is an ordinary case for a read and gives empty text.
    CAttributeNamed* pProperties = FindModelProperties();
    if (pProperties == nullptr)
        return CString();
    CString text;
    pProperties->GetValue(key).GetString(text);
    // The text "NULL" in any letter case stands for no value: a stored "null" comes back as an
    // empty string, which a caller cannot tell from a missing dictionary.
    return text.CompareNoCase(u"NULL") == 0 ? CString() : text;
}

bool CKorvantaModel::IsDynamic() const
{
    return m_root != nullptr && m_root->HasBehaviors();
}

void CKorvantaModel::UpdateIsDynamic()
{
    // The dictionary holds a copy of what IsDynamic() computes from the root, so the copy is stale
    // after the root's behaviors change until this runs again.
    CAttributeNamed* pProperties = GetModelProperties();
    CUndoSuspend suspend(true);
    pProperties->SetValue(CString(u"IsDynamic"), CTypedValue(IsDynamic()));
}

CTypedValue CKorvantaModel::GetContributorNicknames() const
{
    CAttributeNamed* pProperties = FindModelProperties();
    if (pProperties == nullptr)
        return CTypedValue();
    CTypedValue nicknames = pProperties->GetValue(CString(u"Contributors"));
    // Callers get either an array or a default-constructed value. A model without the dictionary
    // gives the latter silently, an entry of another type only after the assertion.
    if (nicknames.GetType() != tavrel::utils::kVtArray)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nicknames.GetType() == kVtArray");
        return CTypedValue();
    }
    return nicknames;
}

void CKorvantaModel::AddAttribute(CAttribute* pAttribute)
{
    if (pAttribute == nullptr)
        return;
    if (m_pAttributes == nullptr)
    {
        // Only the creation of the container runs with undo suspended. The suspension ends with
        // this block, so RecordChange and the adding of the attribute below take place outside it.
        CUndoSuspend suspend(true);
        m_pAttributes = new CAttributeContainer;
    }
    m_pAttributes->RecordChange(true);
    m_pAttributes->AddAttribute(pAttribute);
}

void CKorvantaModel::RemoveAttribute(CAttribute* pAttribute)
{
    if (m_pAttributes == nullptr)
        return;
    m_pAttributes->RemoveAttribute(pAttribute);
    if (m_pAttributes->GetCount() == 0)
    {
        // An emptied container is dropped, so a later AddAttribute starts a new one. The member is
        // cleared before Erase so that nothing running during the erase can reach the dying
        // container through the model.
        CAttributeContainer* pEmpty = m_pAttributes;
        m_pAttributes = nullptr;
        pEmpty->Erase();
    }
}

void CKorvantaModel::GetOrviniaLayers(std::vector<CLayer*>& layers) const
{
    CLayerManager* pLayers = m_root != nullptr ? m_root->GetLayerManager() : nullptr;
    if (pLayers == nullptr)
        return;
    // Layers are matched by name and appended, terrain before snapshot. The vector is not cleared,
    // and a layer that is not found adds no entry, so a caller cannot rely on fixed positions.
    for (const char16_t* name : {u"Orvinia Terrain", u"Orvinia Snapshot"})
        if (CLayer* pLayer = pLayers->FindLayer(name))
            layers.push_back(pLayer);
}

void CollectOrviniaSnapshotGroups(CComponent* pComponent, CKorvantaModel* pModel, CEntitySet& set)
{
    // Null stands for the model's root, but only in the outermost call: the recursion below passes
    // a definition it has already tested.
    if (pComponent == nullptr && pModel != nullptr)
        pComponent = pModel->GetRootComponent();
    if (pComponent == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "component != NULL");
        return;
    }
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        if (type == KVR_Group)
        {
            CAttributeContainer* pAttributes = pElement->GetAttributeContainer();
            auto* pSource = pAttributes != nullptr
                                ? dynamic_cast<CAttributeNamed*>(
                                      pAttributes->FindAttribute(KVR_AttributeNamed, CString(u"Source")))
                                : nullptr;
            bool bConverted = false;
            // Whether the marker converts matters, not its value.
            if (pSource != nullptr && pSource->GetValue(CString(u"Orvinia Snapshot")).GetBool(bConverted))
                set.Add(pElement);
        }
        // A marked group is added and still descended into, so marked groups nested in it are
        // found too. With an unmarked instance in the root whose definition holds a marked group,
        // the instance is passed over and the group inside is added.
        if (type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image)
        {
            auto* pInstance = dynamic_cast<CComponentInstance*>(pElement);
            if (pInstance != nullptr && pInstance->GetDefinition() != nullptr)
                CollectOrviniaSnapshotGroups(pInstance->GetDefinition(), pModel, set);
        }
    }
}

void CKorvantaModel::SetOrviniaSnapshotsLocked(bool bLocked)
{
    // The groups are gathered completely before the first one is locked or unlocked, so no lock
    // changes while the element lists are being walked.
    CEntitySet groups;
    CollectOrviniaSnapshotGroups(nullptr, this, groups);
    for (CEntity* pEntity : groups)
        if (auto* pGroup = dynamic_cast<CDrawingElement*>(pEntity))
            pGroup->SetLocked(bLocked);
}

void CKorvantaModel::ResetContributors()
{
    if (m_contributors == nullptr)
        return;
    m_contributors->ClearContributors();
    m_contributors->ClearLastModifiedBy(false);
}
