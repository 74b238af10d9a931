#include "model/component.h"

#include <algorithm>

#include "macapp/cppwrapper/messagelog.h"
#include "macwin/cexception.h"
#include "model/korvantamodel.h"
#include "model/relationship.h"
#include "model/undomanager.h"
#include "model/undooperation.h"
#include "model/validitypass.h"
#include "model/versionmap.h"
#include "model/vertexnormalcalculator.h"

#include "model/layermanager.h"
#include "model/materialmanager.h"

IMPLEMENT_DYNCREATE(CComponent, CDrawingElement)
KV_REGISTER_SCHEMAS(CComponent, 11, 11, 11, 11, 11)

CComponent::CComponent()
    : m_pModel(nullptr), m_pRelationships(nullptr), m_pMaterialManager(nullptr), m_pLayerManager(nullptr), m_container(this)
{
    m_elements.reserve(1024);
    m_pRelationships = new CRelationshipMap;
    m_pRelationships->SetParent(this);
    m_pMaterialManager = new CMaterialManager;
    m_pMaterialManager->SetParent(this);
    m_pLayerManager = new CLayerManager;
    m_pLayerManager->SetParent(this);
    m_pLayerManager->CreateDefaultLayer();
}

CComponent::CComponent(const CComponent& other)
    : CDrawingElement(other), m_pModel(nullptr), m_pRelationships(nullptr), m_pMaterialManager(nullptr),
      m_pLayerManager(nullptr), m_container(this)
{
}

CComponent::~CComponent() = default;

CVertexNormalCalculator* CComponent::GetVertexNormals()
{
    if (m_pVertexNormals == nullptr)
        m_pVertexNormals = std::make_unique<CVertexNormalCalculator>();
    return m_pVertexNormals.get();
}

CEntity* CComponent::Clone() const
{
    return new CComponent(*this);
}

void CComponent::Swap(CEntity& other)
{
    CDrawingElement::Swap(other);
}

CKorvantaModel* CComponent::GetModel() const
{
    if (m_pModel != nullptr)
        return m_pModel;
    return CEntity::GetModel();
}

int CComponent::GetEntityType() const
{
    return KVR_Component;
}

CComponent* CComponent::FromContainer(IEntityContainer* pContainer)
{
    auto* pView = dynamic_cast<CContainerView*>(pContainer);
    return pView != nullptr ? pView->m_pOwner : nullptr;
}

bool CComponent::IsAnnotationType(int type)
{
    return type == KVR_ComponentInstance || type == KVR_Dimension || type == KVR_DimensionLinear ||
           type == KVR_DimensionRadial || type == KVR_Group || type == KVR_Text;
}

CRelationshipMap* CComponent::GetRelationships() const
{
    if (m_pRelationships == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pRelationships");
    return m_pRelationships;
}

void CComponent::EraseRelationship(CRelationship* pRelationship)
{
    if (m_pRelationships != nullptr)
        m_pRelationships->Remove(pRelationship);
    if (pRelationship != nullptr)
        pRelationship->Erase();
}

bool CComponent::IsRecording() const
{
    return g_bUndoRecording && GetUndoOperation() != nullptr;
}

// ---- plain container operations

int CComponent::GetElementCount() const
{
    return static_cast<int>(m_elements.size());
}

bool CComponent::ContainsElement(CEntity* pEntity) const
{
    if (pEntity == nullptr || !pEntity->IsDrawingElement())
        return false;
    return std::find(m_elements.begin(), m_elements.end(), static_cast<CDrawingElement*>(pEntity)) != m_elements.end();
}

CDrawingElement* CComponent::GetElementAt(int index) const
{
    if (static_cast<unsigned>(index) >= m_elements.size()) {
        KV_ASSERT(0);
        return nullptr;
    }
    return m_elements[static_cast<size_t>(index)];
}

CEntity* CComponent::CContainerView::GetAt(int index) const
{
    return m_pOwner->GetElementAt(index);
}

void CComponent::AddElement(CEntity* pEntity)
{
    if (pEntity == nullptr || !pEntity->IsDrawingElement())
        return;
    auto* pElement = static_cast<CDrawingElement*>(pEntity);
    KV_ASSERT(!pElement->GetParent());
    m_elements.push_back(pElement);
    if (IsAnnotationType(pElement->GetEntityType()))
        m_annotations.push_back(pElement);
    pElement->SetParent(this);
    pElement->NotifyChanged();
}

bool CComponent::RemoveElement(CEntity* pEntity)
{
    if (pEntity == nullptr || !pEntity->IsDrawingElement())
        return false;
    auto* pElement = static_cast<CDrawingElement*>(pEntity);
    pElement->NotifyChanged();
    auto it = std::find(m_elements.begin(), m_elements.end(), pElement);
    if (it == m_elements.end())
        return false;
    m_annotations.erase(std::remove(m_annotations.begin(), m_annotations.end(), pElement), m_annotations.end());
    m_elements.erase(it);
    pElement->SetParent(nullptr);
    return true;
}

void CComponent::RemoveAllElements()
{
    m_elements.clear();
    m_annotations.clear();
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || !pModel->m_bDisableEntityChangedNotification)
        NotifyChanged();
}

IEntityIterator* CComponent::CreateIterator() const
{
    return new CComponentEntityIterator(this);
}

// ---- undo-recorded content operations

CEntity* CComponent::AddEntity(CEntity* pEntity)
{
    if (IsRecording())
        GetUndoOperation()->RecordAdd(pEntity, &m_container);
    AddElement(pEntity);
    return pEntity;
}

bool CComponent::RemoveEntity(CEntity* pEntity)
{
    bool bRemoved = RemoveElement(pEntity);
    if (bRemoved && IsRecording())
        GetUndoOperation()->RecordRemove(pEntity, &m_container);
    return bRemoved;
}

bool CComponent::EraseEntity(CDrawingElement* pElement)
{
    if (pElement == nullptr) {
        AfxAssertFailedLine(__FILE__, __LINE__, "pElement");
        return false;
    }
    pElement->RemoveRelationships();
    bool bRemoved = RemoveEntity(pElement);
    CValidityPass::Erase(pElement);
    return bRemoved;
}

void CComponent::EraseAll()
{
    RecordChange(true);
    m_annotations.clear();
    while (!m_elements.empty()) {
        CDrawingElement* pElement = m_elements.back();
        if (pElement == nullptr) {
            m_elements.pop_back();
            continue;
        }
        RemoveEntity(pElement);
        pElement->Erase();
    }
}

void CComponent::Erase()
{
    RecordChange(true);
    // Erasing an element may take it out of the list, so the walk runs over a copy.
    std::vector<CDrawingElement*> elements = m_elements;
    for (CDrawingElement* pElement : elements) {
        if (pElement != nullptr)
            pElement->Erase();
    }
    if (m_pRelationships != nullptr) {
        CRelationshipMap* pMap = m_pRelationships;
        m_pRelationships = nullptr;
        pMap->Erase();
    }
    if (m_pMaterialManager != nullptr) {
        CMaterialManager* pMaterials = m_pMaterialManager;
        m_pMaterialManager = nullptr;
        pMaterials->Erase();
    }
    if (m_pLayerManager != nullptr) {
        CLayerManager* pManager = m_pLayerManager;
        m_pLayerManager = nullptr;
        pManager->Erase();
    }
    NotifyChanged();
    CDrawingElement::Erase();
}

// ---- validity

namespace {

std::vector<CComponent*>& UnderCheck()
{
    static std::vector<CComponent*> components;
    return components;
}

// Keeps a component on the stack of those under check while its check runs.
class CUnderCheck
{
public:
    explicit CUnderCheck(CComponent* pComponent) { UnderCheck().push_back(pComponent); }
    ~CUnderCheck()
    {
        if (!UnderCheck().empty())
            UnderCheck().pop_back();
    }
    CUnderCheck(const CUnderCheck&) = delete;
    CUnderCheck& operator=(const CUnderCheck&) = delete;
};

} // namespace

const std::vector<CComponent*>& CComponent::GetComponentsUnderCheck()
{
    return UnderCheck();
}

void CComponent::ClearComponentsUnderCheck()
{
    UnderCheck().clear();
}

int CComponent::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    int settled = 0;
    if (IsValidityCheckSettled(pStatuses, RUNTIME_CLASS(CComponent), u"CComponent", settled))
        return settled;
    int status = CDrawingElement::CheckValidity(mode, pStatuses);
    if (status != 0)
        return SetValidityStatus(this, status, pStatuses);
    CUnderCheck underCheck(this);

    // Edges first, then faces, then the rest, each pass from a fresh walk of the elements.
    const auto inPass = [](int pass, int type) {
        if (pass == 0)
            return type == KVR_Edge;
        if (pass == 1)
            return type == KVR_Face;
        return type != KVR_Edge && type != KVR_Face;
    };
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<CDrawingElement*> collected;
        for (CDrawingElement* pElement : m_elements) {
            if (pElement == nullptr || inPass(pass, pElement->GetEntityType()))
                collected.push_back(pElement);
        }
        for (CDrawingElement* pElement : collected) {
            // An earlier repair in this run may have set the element aside for erasing.
            if (pElement != nullptr && CValidityPass::IsErasePending(pElement))
                continue;
            if (pElement == nullptr || !pElement->IsKindOf(RUNTIME_CLASS(CDrawingElement))) {
                if (pElement == nullptr)
                    AfxAssertFailedLine(__FILE__, __LINE__, "pEntity");
                AppendToMessageLog(21712u, static_cast<LPCTSTR>(GetEntityDescription(pElement)), u"CDrawingElement");
                StoreStatus(pElement, 3, pStatuses);
                return SetValidityStatus(this, 3, pStatuses);
            }
            if (pStatuses == nullptr)
                continue;
            const int elementStatus = pElement->CheckValidity(mode, pStatuses);
            if (elementStatus == 3)
                return SetValidityStatus(this, 3, pStatuses);
            if (elementStatus == 2) {
                AppendToMessageLog(21869u, static_cast<LPCTSTR>(GetEntityDescription(pElement)));
                if (mode == 1) {
                    AppendToMessageLog(21888u);
                    EraseEntity(pElement);
                }
                else {
                    status = 1;
                }
            }
            else if (elementStatus == 1) {
                status = 1;
            }
        }
    }
    if (status != 0)
        return SetValidityStatus(this, status, pStatuses);
    return 0;
}

// ---- iterator

CComponentEntityIterator::CComponentEntityIterator(const CComponent* pComponent)
    : m_pComponent(pComponent), m_position(0)
{
}

void CComponentEntityIterator::Reset()
{
    m_position = 0;
}

bool CComponentEntityIterator::Next(CEntity*& out)
{
    const std::vector<CDrawingElement*>& elements = m_pComponent->GetElements();
    if (m_position >= elements.size()) {
        out = nullptr;
        return false;
    }
    out = elements[m_position++];
    return true;
}
