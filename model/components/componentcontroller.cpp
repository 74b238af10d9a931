#include "model/components/componentcontroller.h"

#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/layermanager.h"
#include "model/materials/materialmanager.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/text.h"

CComponentController::CComponentController(CKorvantaModel* pModel, CComponentInstance* pInstance)
    : m_pModel(pModel), m_pInstance(pInstance), m_notExcluded(&m_excluded), m_copier(nullptr)
{
}

CComponentController::~CComponentController() = default;

bool CComponentController::MakeInstanceUnique(CKorvantaModel* pModel, CComponentInstance* pInstance)
{
    CComponentController controller(pModel, pInstance);
    return controller.MakeUnique();
}

bool CComponentController::MakeUnique()
{
    if (m_pModel == nullptr || m_pInstance == nullptr || m_pInstance->GetDefinition() == nullptr ||
        m_pInstance->IsOnlyInstance())
        return false;
    CComponentDefinition* pDefinition = m_pInstance->GetDefinition();
    CComponent* pRoot = m_pModel->GetRootComponent();
    CDefinitionList* pList = pRoot != nullptr ? pRoot->GetDefinitions() : nullptr;
    if (pList == nullptr)
        return false;

    // Shared, not copied: the materials, the layers and every other definition.
    if (CMaterialManager* pMaterials = pRoot->GetMaterialManager())
        m_copier.AddSharedEntities(pMaterials->CreateMaterialIterator());
    if (CLayerManager* pLayers = pRoot->GetLayerManager())
        m_copier.AddSharedEntities(pLayers->CreateIterator());
    m_excluded.Add(pDefinition);
    m_pDefinitions.reset(pList->CreateIterator());
    m_copier.AddSharedEntities(new CFilteredIterator(m_pDefinitions.get(), &m_notExcluded));

    auto* pCopy = dynamic_cast<CComponentDefinition*>(m_copier.CopyEntity(pDefinition));
    if (pCopy == nullptr)
        return false;
    pCopy->SetName(pList->GetUniqueName(pDefinition->GetName(), false, nullptr));
    pCopy->GenerateGuid();
    pCopy->RemoveModelID();
    pList->AddDefinition(pCopy, false);

    pDefinition->RemoveInstance(m_pInstance);
    pCopy->AddInstance(m_pInstance);
    RepointAttachments();
    return true;
}

namespace
{

// A text or dimension moves from one referenced entity to another with its back references.
template <typename TAttached>
void RepointAttached(TAttached* pAttached, const CComponentController& controller)
{
    CEntitySet referenced;
    pAttached->CollectAttachedEntities(referenced);
    for (CEntity* pReferenced : referenced)
    {
        CEntity* pCopy = controller.GetCopy(pReferenced);
        if (pCopy == nullptr)
            continue;
        pAttached->RemoveBackReferences();
        pAttached->RecordChange(true);
        pAttached->ReplaceAttachedEntity(pReferenced, pCopy);
        pAttached->AddBackReferences();
    }
}

} // namespace

void CComponentController::RepointAttachments()
{
    // Attachments to the instance can only stand beside it: in the root or in an open definition.
    std::vector<CComponent*> containers;
    containers.push_back(m_pModel->GetRootComponent());
    const CInstancePath& path = m_pModel->GetEditingPath();
    for (int i = 0; i < path.GetDepth(); ++i)
    {
        if (CComponentInstance* pOpen = path.GetInstance(i))
            containers.push_back(pOpen->GetDefinition());
    }
    for (CComponent* pContainer : containers)
    {
        if (pContainer == nullptr)
            continue;
        // Re-pointing changes no element list, but the walk keeps its own copy all the same.
        const std::vector<CDrawingElement*> elements = pContainer->GetElements();
        for (CDrawingElement* pElement : elements)
        {
            if (auto* pText = dynamic_cast<CText*>(pElement))
            {
                if (pText->IsAttachedTo(m_pInstance))
                    RepointAttached(pText, *this);
            }
            else if (auto* pDimension = dynamic_cast<CDimension*>(pElement))
            {
                if (pDimension->IsAttachedTo(m_pInstance))
                    RepointAttached(pDimension, *this);
            }
        }
    }
}

CEntity* CComponentController::GetCopy(CEntity* pSource) const
{
    return static_cast<CEntity*>(m_copier.GetCopyOf(pSource));
}
