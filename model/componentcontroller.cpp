#include "model/componentcontroller.h"

#include "model/component.h"
#include "model/componentdefinition.h"
#include "model/componentinstance.h"
#include "model/definitionlist.h"
#include "model/korvantamodel.h"
#include "model/layermanager.h"
#include "model/materialmanager.h"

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
        m_pInstance->IsSoleInstance())
        return false;
    CComponentDefinition* pDefinition = m_pInstance->GetDefinition();
    CComponent* pRoot = m_pModel->GetRootComponent();
    CDefinitionList* pList = pRoot != nullptr ? pRoot->GetDefinitions() : nullptr;
    if (pList == nullptr)
        return false;

    // Shared, not copied: the materials, the layers and every other definition.
    if (CMaterialManager* pMaterials = pRoot->GetMaterialManager())
        m_copier.AddIterator(pMaterials->CreateMaterialIterator());
    if (CLayerManager* pLayers = pRoot->GetLayerManager())
        m_copier.AddIterator(pLayers->CreateIterator());
    m_excluded.Add(pDefinition);
    m_pDefinitions.reset(pList->CreateIterator());
    m_copier.AddIterator(new CFilteredIterator(m_pDefinitions.get(), &m_notExcluded));

    auto* pCopy = dynamic_cast<CComponentDefinition*>(m_copier.CopyEntity(pDefinition));
    if (pCopy == nullptr)
        return false;
    pCopy->SetName(pList->GetUniqueName(pDefinition->GetName(), false, nullptr));
    pCopy->GenerateGuid();
    pCopy->RemoveModelID();
    pList->AddDefinition(pCopy, false);

    pDefinition->RemoveInstance(m_pInstance);
    pCopy->AddInstance(m_pInstance);
    // Texts and dimensions attached inside the instance would follow it to the copied entities here;
    // the model holds no attachment of that kind yet.
    return true;
}

CEntity* CComponentController::GetCopy(CEntity* pSource) const
{
    return static_cast<CEntity*>(m_copier.GetCopyOf(pSource));
}
