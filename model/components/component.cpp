#include "model/components/component.h"

#include <algorithm>
#include <array>
#include <memory>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/algorithms/transformcontroller.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/changegeneration.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/entity/validitypass.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/root/modelreadcounts.h"
#include "model/text/fontmanager.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versionmap.h"
#include "platform/base/cores.h"

using namespace tavrel::geometry;
using tavrel::utils::CTypedValue;

IMPLEMENT_SERIAL(CComponent, CDrawingElement, VERSIONABLE_SCHEMA | 11)

namespace
{

// The components on this thread's reads' lists that were read without a material on any element, and
// how many component reads are going on: the outermost one's end forgets them.
thread_local std::vector<CComponent*> t_readWithoutMaterials;
thread_local int t_nComponentReads = 0;

const char16_t kPlexbin[] = u"Plexbin";
const char16_t kModelID[] = u"ModelID";
const char16_t kTempShadowInfo[] = u"TempShadowInfo";
const char16_t kHasBehaviors[] = u"_hasbehaviors";

CAttributeNamed* FindDictionary(const CEntity* pEntity, const char16_t* pszName)
{
    CAttributeContainer* pContainer = pEntity->GetAttributeContainer();
    if (pContainer == nullptr)
        return nullptr;
    return dynamic_cast<CAttributeNamed*>(pContainer->FindAttribute(KVR_AttributeNamed, CString(pszName)));
}

// The definitions of a component's list, each checked to be one.
std::vector<CComponentDefinition*> DefinitionsOf(const CDefinitionList* pList)
{
    std::vector<CComponentDefinition*> definitions;
    if (pList == nullptr)
        return definitions;
    for (int i = 0; i < pList->GetCount(); ++i)
    {
        auto* pDefinition = dynamic_cast<CComponentDefinition*>(pList->GetEntityAt(i));
        if (pDefinition == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "IsCComponentDefinition(pEntity)");
            continue;
        }
        definitions.push_back(pDefinition);
    }
    return definitions;
}

} // namespace

// Right after a read the elements lie anywhere in memory: a walk over all of them fetches each a few
// steps ahead, so that it does not wait for them one by one (a face's back material may lie on its
// second line).
void CComponent::FetchElementAhead(const std::vector<CDrawingElement*>& elements, size_t i)
{
    constexpr size_t kAhead = 8;
    if (i + kAhead >= elements.size())
        return;
    const char* pAhead = reinterpret_cast<const char*>(elements[i + kAhead]);
    __builtin_prefetch(pAhead);
    __builtin_prefetch(pAhead + 64);
}

CComponent::CComponent()
    : m_pModel(nullptr), m_pRelationships(nullptr), m_pDefinitions(nullptr), m_boundsValid(false),
      m_computingBounds(false), m_hasConstructionLines(false), m_hasSectionPlanes(false),
      m_pMaterialManager(nullptr), m_pLayerManager(nullptr), m_solidState(0), m_pActiveSectionPlane(nullptr),
      m_sortCount(0), m_container(this)
{
    m_elements.reserve(1024);
    m_pRelationships = new CRelationshipMap;
    m_pRelationships->SetParent(this);
    m_pDefinitions = new CDefinitionList;
    m_pDefinitions->SetParent(this);
    m_pMaterialManager = new CMaterialManager;
    m_pMaterialManager->SetParent(this);
    m_pLayerManager = new CLayerManager;
    m_pLayerManager->SetParent(this);
    m_pLayerManager->CreateDefaultLayer();
}

CComponent::CComponent(const CComponent& other)
    : CEntityInherit(other), m_pModel(nullptr), m_pRelationships(nullptr), m_pDefinitions(nullptr),
      m_boundsValid(false), m_computingBounds(false), m_hasConstructionLines(false),
      m_hasSectionPlanes(false), m_pMaterialManager(nullptr), m_pLayerManager(nullptr), m_solidState(0),
      m_pActiveSectionPlane(other.m_pActiveSectionPlane), m_sortCount(0), m_container(this)
{
}

CComponent::CComponent(const CComponent& src, bool bTakeOver)
    : m_pModel(nullptr), m_transform(src.m_transform), m_pRelationships(src.m_pRelationships),
      m_pDefinitions(src.m_pDefinitions), m_boundsValid(false), m_computingBounds(false),
      m_hasConstructionLines(false), m_hasSectionPlanes(false), m_pMaterialManager(src.m_pMaterialManager),
      m_pLayerManager(src.m_pLayerManager), m_solidState(0), m_pActiveSectionPlane(src.m_pActiveSectionPlane),
      m_sortCount(0), m_container(this)
{
    m_pMaterial = src.m_pMaterial;
    auto& source = const_cast<CComponent&>(src);
    source.GetVertexNormals();
    m_pVertexNormals = source.m_pVertexNormals;
    m_elements.reserve(src.m_elements.size());
    for (CDrawingElement* pElement : src.m_elements)
    {
        m_elements.push_back(pElement);
        if (pElement != nullptr)
            NoteElementKind(pElement, pElement->GetEntityType());
        if (bTakeOver && pElement != nullptr)
            pElement->SetParent(this);
    }
    ResetSubObjectParents();
    if (!bTakeOver)
    {
        m_bSharesContents = true;
        return;
    }
    source.m_elements.clear();
    source.m_bDrawListsStale = true;
    source.m_annotations.clear();
    source.m_sectionPlanes.clear();
    source.m_pRelationships = nullptr;
    source.m_pDefinitions = nullptr;
    source.m_pMaterial = nullptr;
    source.m_pMaterialManager = nullptr;
    source.m_pLayerManager = nullptr;
    source.m_pActiveSectionPlane = nullptr;
    source.m_pVertexNormals.reset();
    source.NotifyChanged();
}

CComponent::~CComponent()
{
    if (!t_readWithoutMaterials.empty())
        t_readWithoutMaterials.erase(
            std::remove(t_readWithoutMaterials.begin(), t_readWithoutMaterials.end(), this),
            t_readWithoutMaterials.end());
    // Erase ends the sub-objects before the component goes; one deleted without it (a failed read
    // frees what it created) still holds those that name it as parent, unless it shares another's.
    if (m_bSharesContents)
        return;
    CUndoSuspend suspend(true);
    const auto release = [this](CEntity* pSubObject)
    {
        if (pSubObject != nullptr && pSubObject->GetParent() == this)
            pSubObject->Erase();
    };
    release(m_pDefinitions);
    release(m_pRelationships);
    release(m_pMaterialManager);
    release(m_pLayerManager);
}

CVertexNormalCalculator* CComponent::GetVertexNormals()
{
    if (m_pVertexNormals == nullptr)
        m_pVertexNormals = std::make_shared<CVertexNormalCalculator>();
    return m_pVertexNormals.get();
}

bool CComponent::ResetVertexNormals()
{
    // Each face's normals are its own: a large component's faces are reset in parts at once.
    const unsigned parts = platform::PartsFor(m_elements.size());
    std::vector<char> smooth(parts, 0);
    platform::RunInParts(parts, m_elements.size(),
                         [&](unsigned part, size_t begin, size_t end)
                         {
                             bool bSmooth = false;
                             for (size_t n = begin; n < end; ++n)
                             {
                                 FetchElementAhead(m_elements, n);
                                 CDrawingElement* pElement = m_elements[n];
                                 if (pElement == nullptr)
                                     continue;
                                 // Every frame after an edit asks this of each element: the type answers for
                                 // edges and faces, the class walk only for the rest.
                                 const int type = pElement->GetEntityType();
                                 auto* pEdge = type == KVR_Edge   ? static_cast<CEdge*>(pElement)
                                               : type == KVR_Face ? nullptr
                                                                  : dynamic_cast<CEdge*>(pElement);
                                 if (pEdge != nullptr)
                                 {
                                     bSmooth = bSmooth || pEdge->IsSmooth();
                                     continue;
                                 }
                                 auto* pFace = type == KVR_Face ? static_cast<CFace*>(pElement)
                                                                : dynamic_cast<CFace*>(pElement);
                                 if (pFace == nullptr)
                                     continue;
                                 pFace->SetSmoothShading(false);
                                 for (int i = 0; i < pFace->CountLoops(); ++i)
                                 {
                                     CLoop* pLoop = pFace->GetLoop(i);
                                     CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
                                     for (int k = pLoop != nullptr ? pLoop->CountEdges() : 0;
                                          k > 0 && pUse != nullptr; --k)
                                     {
                                         pUse->SetNormalIndex(0);
                                         pUse = pUse->GetNext();
                                     }
                                 }
                             }
                             smooth[part] = bSmooth;
                         });
    return std::find(smooth.begin(), smooth.end(), 1) != smooth.end();
}

void CComponent::SwapOwn(CComponent& other)
{
    std::swap(m_pActiveSectionPlane, other.m_pActiveSectionPlane);
}

CKorvantaModel* CComponent::GetModel() const
{
    if (m_pModel != nullptr)
        return m_pModel;
    return CEntity::GetModel();
}

CComponent* CComponent::FromContainer(IEntityContainer* pContainer)
{
    auto* pView = dynamic_cast<CContainerView*>(pContainer);
    return pView != nullptr ? pView->m_pOwner : nullptr;
}

const CComponent::DrawLists& CComponent::GetDrawLists() const
{
    if (!m_bDrawListsStale && m_drawListsCount == m_elements.size())
        return m_drawLists;
    m_drawLists.faces.clear();
    m_drawLists.edges.clear();
    m_drawLists.others.clear();
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        if (type == KVR_Face)
            m_drawLists.faces.push_back(pElement);
        else if (type == KVR_Edge)
            m_drawLists.edges.push_back(pElement);
        else
            m_drawLists.others.push_back(pElement);
    }
    m_bDrawListsStale = false;
    m_drawListsCount = m_elements.size();
    return m_drawLists;
}

const CComponent::FaceFills& CComponent::GetFaceFills() const
{
    const bool bListsStale = m_bDrawListsStale || m_drawListsCount != m_elements.size();
    const DrawLists& lists = GetDrawLists();
    if (m_bFaceFillsMade && !bListsStale && m_faceFillsGeneration == model_changes::Generation())
        return m_faceFills;
    FaceFills& fills = m_faceFills;
    fills.positions.clear();
    fills.normals.clear();
    fills.indices.clear();
    fills.kept.assign(lists.faces.size(), false);
    // One entry past the faces: where the last one's corners and indices end.
    fills.firstIndex.assign(lists.faces.size() + 1, 0);
    fills.firstVertex.assign(lists.faces.size() + 1, 0);
    for (size_t i = 0; i < lists.faces.size(); ++i)
    {
        const unsigned first = static_cast<unsigned>(fills.positions.size() / 3);
        fills.firstVertex[i] = static_cast<int>(first);
        fills.firstIndex[i] = static_cast<int>(fills.indices.size());
        auto* pFace = static_cast<CFace*>(lists.faces[i]);
        CLoop* pLoop = pFace->CountLoops() == 1 ? pFace->GetLoop(0) : nullptr;
        if (pLoop == nullptr || !pLoop->IsConvex() || pLoop->GetFirstEdgeUse() == nullptr)
            continue;
        fills.kept[i] = true;
        // The corners as the face's own polygon sends them, as OpenGL keeps them: single floats.
        const CUnitVector3d normal = pFace->GetNormal();
        const float n[3] = {static_cast<float>(normal.m_x), static_cast<float>(normal.m_y),
                            static_cast<float>(normal.m_z)};
        CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
        const int count = pLoop->CountEdges();
        for (int k = 0; k < count && pUse != nullptr; ++k, pUse = pUse->GetNext())
        {
            if (CVertex* pStart = pUse->GetStart())
            {
                const CPoint3d& p = pStart->GetPosition();
                fills.positions.insert(
                    fills.positions.end(),
                    {static_cast<float>(p.m_x), static_cast<float>(p.m_y), static_cast<float>(p.m_z)});
                fills.normals.insert(fills.normals.end(), n, n + 3);
            }
        }
        // The triangles OpenGL splits the polygon into, each in the order it hands them on (the
        // polygon's first corner last, where the flat shade comes from), so that they cover the very
        // pixels at the very depths of the polygon drawn alone.
        const unsigned corners = static_cast<unsigned>(fills.positions.size() / 3) - first;
        for (unsigned k = 0; k + 2 < corners; ++k)
            fills.indices.insert(fills.indices.end(), {first + k + 1, first + k + 2, first});
    }
    fills.firstIndex.back() = static_cast<int>(fills.indices.size());
    fills.firstVertex.back() = static_cast<int>(fills.positions.size() / 3);
    m_faceFillsGeneration = model_changes::Generation();
    m_bFaceFillsMade = true;
    return fills;
}

bool CComponent::IsAnnotationType(int type)
{
    return type == KVR_ComponentInstance || type == KVR_Dimension || type == KVR_DimensionLinear ||
           type == KVR_DimensionRadial || type == KVR_Group || type == KVR_Text;
}

bool CComponent::IsComponentType(int type)
{
    return type == KVR_Component || type == KVR_ComponentDefinition;
}

void CComponent::NoteElementKind(CDrawingElement* pElement, int type)
{
    // An element joining after the read may bring a material.
    m_bReadWithoutMaterials = false;
    if (IsInstanceType(type))
        m_bMayHoldInstances = true;
    if (IsAnnotationType(type))
        m_annotations.push_back(pElement);
    else if (IsComponentType(type))
        m_bMayHoldComponents = true;
}

bool CComponent::IsInstanceType(int type)
{
    return type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
}

CDefinitionList* CComponent::GetDefinitions()
{
    if (m_pDefinitions == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pDefinitions");
    return m_pDefinitions;
}

const CDefinitionList* CComponent::GetDefinitions() const
{
    if (m_pDefinitions == nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pDefinitions");
    return m_pDefinitions;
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

bool CComponent::CanContain(CComponent*)
{
    return true;
}

const std::vector<CDrawingElement*>& CComponent::ElementsWithDisplayData() const
{
    // Only annotations (texts, dimensions, instances, groups) and components keep display data; a
    // large model's faces and edges, by the million, have none, and a view resets the caches each
    // time its context changes.
    return m_bMayHoldComponents ? m_elements : m_annotations;
}

void CComponent::ResetDisplayCache()
{
    const std::vector<CDrawingElement*>& elements = ElementsWithDisplayData();
    for (size_t i = 0; i < elements.size(); ++i)
    {
        CComponent::FetchElementAhead(elements, i);
        if (CDrawingElement* pElement = elements[i])
            pElement->ResetDisplayCache();
    }
    for (CComponentDefinition* pDefinition : DefinitionsOf(m_pDefinitions))
        pDefinition->ResetDisplayCache();
}

void CComponent::InvalidateTextCache()
{
    const std::vector<CDrawingElement*>& elements = ElementsWithDisplayData();
    for (size_t i = 0; i < elements.size(); ++i)
    {
        CComponent::FetchElementAhead(elements, i);
        if (CDrawingElement* pElement = elements[i])
            pElement->InvalidateTextCache();
    }
}

void CComponent::Transform(const CTransformation& transform)
{
    if (transform.IsIdentity())
        return;
    std::vector<CEntity*> elements(m_elements.begin(), m_elements.end());
    CTransformController controller(elements);
    controller.Transform(transform);
    InvalidateBounds();
}

// ---- plain container operations

int CComponent::GetElementCount() const
{
    return static_cast<int>(m_elements.size());
}

bool CComponent::IsEmpty() const
{
    return m_elements.empty();
}

bool CComponent::ContainsElement(CEntity* pEntity) const
{
    if (pEntity == nullptr || !pEntity->IsDrawingElement())
        return false;
    return std::find(m_elements.begin(), m_elements.end(), static_cast<CDrawingElement*>(pEntity)) !=
           m_elements.end();
}

CDrawingElement* CComponent::GetElementAt(int index) const
{
    if (static_cast<unsigned>(index) >= m_elements.size())
    {
        KV_ASSERT(0);
        return nullptr;
    }
    return m_elements[static_cast<size_t>(index)];
}

CEntity* CComponent::CContainerView::GetAt(int index) const
{
    return m_pOwner->CComponent::GetElementAt(index);
}

void CComponent::CollectElements(std::vector<CDrawingElement*>& out) const
{
    out.insert(out.end(), m_elements.begin(), m_elements.end());
}

void CComponent::AddElement(CEntity* pEntity)
{
    if (pEntity == nullptr || !pEntity->IsDrawingElement())
        return;
    auto* pElement = static_cast<CDrawingElement*>(pEntity);
    KV_ASSERT(!pElement->GetParent());
    bool bOnlySectionPlanes = !m_elements.empty();
    for (CDrawingElement* pOld : m_elements)
    {
        if (pOld == nullptr || pOld->GetEntityType() != KVR_SectionPlane)
        {
            bOnlySectionPlanes = false;
            break;
        }
    }
    m_elements.push_back(pElement);
    m_bDrawListsStale = true;
    NoteElementKind(pElement, pElement->GetEntityType());
    pElement->SetParent(this);
    // A section plane's bounds depend on the rest, so with it or with nothing else there they are
    // computed anew.
    if (bOnlySectionPlanes || pElement->GetEntityType() == KVR_SectionPlane)
    {
        InvalidateBounds();
    }
    else
    {
        AddElementBounds(pElement);
        if (pElement->GetEntityType() == KVR_ConstructionLine)
            m_hasConstructionLines = true;
    }
    if (pElement->GetEntityType() == KVR_SectionPlane)
    {
        auto* pPlane = static_cast<CSectionPlane*>(pElement);
        if (std::find(m_sectionPlanes.begin(), m_sectionPlanes.end(), pPlane) == m_sectionPlanes.end())
            m_sectionPlanes.push_back(pPlane);
        else
            KV_ASSERT(0);
    }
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
    if (IsAnnotationType(pElement->GetEntityType()))
        m_annotations.erase(std::remove(m_annotations.begin(), m_annotations.end(), pElement),
                            m_annotations.end());
    m_elements.erase(it);
    m_bDrawListsStale = true;
    pElement->SetParent(nullptr);
    InvalidateBounds();
    if (pElement->GetEntityType() == KVR_SectionPlane)
    {
        auto plane =
            std::find(m_sectionPlanes.begin(), m_sectionPlanes.end(), static_cast<CSectionPlane*>(pElement));
        if (plane != m_sectionPlanes.end())
            m_sectionPlanes.erase(plane);
        else
            KV_ASSERT(0);
    }
    return true;
}

void CComponent::RemoveAllElements()
{
    m_elements.clear();
    m_bDrawListsStale = true;
    m_annotations.clear();
    if (m_pRelationships != nullptr)
        m_pRelationships->EraseAll();
    if (m_pDefinitions != nullptr)
        m_pDefinitions->EraseAll();
    if (m_pMaterialManager != nullptr)
        m_pMaterialManager->EraseAll();
    m_sectionPlanes.clear();
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || !pModel->m_bDisableEntityChangedNotification)
        CNotificationCenter::GetInstance()->PostNotification(notification::kEntityChanged, this);
}

IEntityIterator* CComponent::CreateIterator() const
{
    return new CComponentEntityIterator(this);
}

IEntityIterator* CComponent::CreateSafeIterator() const
{
    return new CComponentSafeEntityIterator(this);
}

void CComponent::AddAnnotation(CDrawingElement* pElement)
{
    if (pElement == nullptr || !pElement->IsDrawingElement())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "IsCDrawingElement(pElement)");
        return;
    }
    if (IsAnnotationType(pElement->GetEntityType()))
        m_annotations.push_back(pElement);
}

void CComponent::RemoveAnnotation(CDrawingElement* pElement)
{
    if (pElement == nullptr || !pElement->IsDrawingElement())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "IsCDrawingElement(pElement)");
        return;
    }
    auto it = std::find(m_annotations.begin(), m_annotations.end(), pElement);
    if (it != m_annotations.end())
        m_annotations.erase(it);
}

void CComponent::DetachContents(bool bKeep)
{
    m_elements.clear();
    m_bDrawListsStale = true;
    m_annotations.clear();
    m_sectionPlanes.clear();
    InvalidateBounds();
    NotifyChanged();
    if (bKeep)
        return;
    m_pRelationships = nullptr;
    for (CEntity* pSubObject :
         {static_cast<CEntity*>(m_pDefinitions), static_cast<CEntity*>(m_pMaterialManager),
          static_cast<CEntity*>(m_pLayerManager)})
        if (pSubObject != nullptr)
            pSubObject->SetParent(nullptr);
    m_pDefinitions = nullptr;
    m_pMaterialManager = nullptr;
    m_pLayerManager = nullptr;
    m_pMaterial = nullptr;
    m_pVertexNormals.reset();
    m_pActiveSectionPlane = nullptr;
    m_solidState = 0;
    m_sortCount = 0;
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
    if (pElement == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pElement");
        return false;
    }
    pElement->RemoveRelationships();
    bool bRemoved = RemoveEntity(pElement);
    CValidityPass::Erase(pElement);
    return bRemoved;
}

void CComponent::AddEntities(std::vector<CEntity*>& entities)
{
    CEntitySet done;
    const auto addOne = [this, &done](CEntity* pEntity)
    {
        if (IsRecording())
            GetUndoOperation()->RecordAdd(pEntity, &m_container);
        AddElement(pEntity);
        done.Add(pEntity);
    };
    for (CEntity* pEntity : entities)
    {
        if (pEntity == nullptr || done.Contains(pEntity))
            continue;
        if (!pEntity->IsDrawingElement())
        {
            if (pEntity->GetEntityType() != KVR_Relationship)
                continue;
            if (m_pRelationships == nullptr)
                AfxAssertFailedLine(__FILE__, __LINE__, "m_pRelationships");
            else
                m_pRelationships->AddRelationship(static_cast<CRelationship*>(pEntity));
            continue;
        }
        addOne(pEntity);
        if (pEntity->GetEntityType() != KVR_Face)
            continue;
        std::unique_ptr<CEnumEdge> pEdges(static_cast<CFace*>(pEntity)->EnumEdges());
        CEdge* pEdge = nullptr;
        while (pEdges != nullptr && pEdges->Next(pEdge))
            if (pEdge != nullptr && !done.Contains(pEdge))
                addOne(pEdge);
    }
}

void CComponent::EraseAll()
{
    RecordChange(true);
    m_annotations.clear();
    while (!m_elements.empty())
    {
        CDrawingElement* pElement = m_elements.back();
        if (pElement == nullptr)
        {
            m_elements.pop_back();
            m_bDrawListsStale = true;
            continue;
        }
        RemoveEntity(pElement);
        pElement->Erase();
    }
    InvalidateBounds();
}

void CComponent::DeleteContents()
{
    RecordChange(true);
    // Erasing an element may take others out of the list, so the walk runs over a copy.
    const std::vector<CDrawingElement*> elements = m_elements;
    for (CDrawingElement* pElement : elements)
        if (pElement != nullptr)
            pElement->Erase();
    m_elements.clear();
    m_bDrawListsStale = true;
    m_annotations.clear();
    NotifyChanged();
    InvalidateBounds();
    if (m_pDefinitions != nullptr)
        m_pDefinitions->EraseContents(true);
    if (m_pRelationships != nullptr)
        m_pRelationships->EraseContents(true);
    if (m_pLayerManager != nullptr)
    {
        m_pLayerManager->DeleteAllLayers();
        m_pLayerManager->CreateDefaultLayer();
    }
    if (m_pMaterialManager != nullptr)
        m_pMaterialManager->DeleteAllMaterials();
    if (CAttributeContainer* pAttributes = GetAttributeContainer())
        pAttributes->ReleaseAll();
    m_sectionPlanes.clear();
    m_sortCount = 0;
    m_pActiveSectionPlane = nullptr;
    m_pLayer = nullptr;
    m_pMaterial = nullptr;
    m_solidState = 0;
    m_pVertexNormals.reset();
}

void CComponent::Erase()
{
    RecordChange(true);
    // Erasing an element may take it out of the list, so the walk runs over a copy.
    const std::vector<CDrawingElement*> elements = m_elements;
    for (CDrawingElement* pElement : elements)
        if (pElement != nullptr)
            pElement->Erase();
    if (m_pDefinitions != nullptr)
    {
        CDefinitionList* pList = m_pDefinitions;
        m_pDefinitions = nullptr;
        pList->Erase();
    }
    if (m_pRelationships != nullptr)
    {
        CRelationshipMap* pMap = m_pRelationships;
        m_pRelationships = nullptr;
        pMap->Erase();
    }
    if (m_pLayerManager != nullptr)
    {
        CLayerManager* pManager = m_pLayerManager;
        m_pLayerManager = nullptr;
        pManager->Erase();
    }
    if (m_pMaterialManager != nullptr)
    {
        CMaterialManager* pMaterials = m_pMaterialManager;
        m_pMaterialManager = nullptr;
        pMaterials->Erase();
    }
    if (m_pVertexNormals != nullptr)
        m_pVertexNormals->Clear();
    NotifyChanged();
    CDrawingElement::Erase();
}

// ---- bounds

void CComponent::InvalidateBounds()
{
    m_boundsValid = false;
    m_hasConstructionLines = false;
    m_hasSectionPlanes = false;
}

void CComponent::AddPointToBounds(const CPoint3d& point)
{
    m_bounds.Add(point);
}

void CComponent::AddElementBounds(CDrawingElement* pElement)
{
    if (pElement != nullptr)
        pElement->AddBounds(m_bounds);
}

void CComponent::ComputeBounds()
{
    if (m_computingBounds)
        return;
    m_computingBounds = true;
    m_bounds.SetEmpty();
    m_localBounds.SetEmpty();
    m_hasSectionPlanes = false;
    m_hasConstructionLines = false;
    m_sectionPlanes.clear();
    if (BoundEdgesAndFacesInParts())
    {
        m_boundsValid = true;
        m_computingBounds = false;
        return;
    }
    for (size_t n = 0; n < m_elements.size(); ++n)
    {
        FetchElementAhead(m_elements, n);
        CDrawingElement* pElement = m_elements[n];
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        if (type == KVR_SectionPlane)
        {
            m_sectionPlanes.push_back(static_cast<CSectionPlane*>(pElement));
            m_hasSectionPlanes = true;
            continue;
        }
        AddElementBounds(pElement);
        CComponentDefinition* pDefinition = nullptr;
        if (IsInstanceType(type))
            pDefinition = static_cast<CComponentInstance*>(pElement)->GetDefinition();
        if (pDefinition != nullptr && !pDefinition->AreBoundsValid() &&
            (!m_hasConstructionLines || !m_hasSectionPlanes))
            pDefinition->ComputeBounds();
        if (!m_hasConstructionLines)
            m_hasConstructionLines = type == KVR_ConstructionLine ||
                                     (pDefinition != nullptr && pDefinition->m_hasConstructionLines);
        if (!m_hasSectionPlanes && pDefinition != nullptr && pDefinition->m_hasSectionPlanes)
            m_hasSectionPlanes = true;
    }
    if (!m_sectionPlanes.empty())
    {
        if (m_bounds.IsEmpty())
            AddPointToBounds(CPoint3d(0.0, 0.0, 0.0));
        for (CSectionPlane* pPlane : m_sectionPlanes)
            AddElementBounds(pPlane);
    }
    m_boundsValid = true;
    m_computingBounds = false;
}

bool CComponent::BoundEdgesAndFacesInParts()
{
    // Each edge and face is bounded alone, each in its own place: a large component of nothing else
    // is bounded in parts at once, and the parts' boxes joined in their order give the box of the
    // elements one after the other. Any other element sends the walk back to one element after the
    // other, which alone knows what to do with it.
    const unsigned parts = platform::PartsFor(m_elements.size());
    if (parts < 2)
        return false;
    std::vector<CBoundingBox3d> boxes(parts);
    std::vector<char> others(parts, 0);
    platform::RunInParts(parts, m_elements.size(),
                         [&](unsigned part, size_t begin, size_t end)
                         {
                             for (size_t n = begin; n < end; ++n)
                             {
                                 FetchElementAhead(m_elements, n);
                                 CDrawingElement* pElement = m_elements[n];
                                 if (pElement == nullptr)
                                     continue;
                                 const int type = pElement->GetEntityType();
                                 if (type != KVR_Edge && type != KVR_Face)
                                 {
                                     others[part] = 1;
                                     return;
                                 }
                                 pElement->AddBounds(boxes[part]);
                             }
                         });
    if (std::find(others.begin(), others.end(), 1) != others.end())
        return false;
    for (const CBoundingBox3d& box : boxes)
        for (int axis = 0; axis < 3; ++axis)
            if (!box.m_range[axis].IsEmpty())
            {
                m_bounds.m_range[axis].Add(box.m_range[axis].GetMin());
                m_bounds.m_range[axis].Add(box.m_range[axis].GetMax());
            }
    return true;
}

const std::vector<CSectionPlane*>& CComponent::GetSectionPlanes()
{
    if (!m_boundsValid)
        ComputeBounds();
    return m_sectionPlanes;
}

const CBoundingBox3d& CComponent::GetBounds()
{
    if (!m_boundsValid)
        ComputeBounds();
    return m_bounds;
}

CPoint3d CComponent::GetBoundsCenter()
{
    return GetBounds().GetCenter();
}

bool CComponent::ContainsSectionPlanes()
{
    if (!m_boundsValid)
        ComputeBounds();
    return m_hasSectionPlanes;
}

bool CComponent::ContainsConstructionLines()
{
    if (!m_boundsValid)
        ComputeBounds();
    return m_hasConstructionLines;
}

CBoundingBox3d CComponent::GetLocalBounds()
{
    if (!m_boundsValid)
        ComputeBounds();
    return m_localBounds;
}

void CComponent::UpdateBoundsForPoint(const CPoint3d& point)
{
    if (!m_bounds.StrictlyContains(point))
        InvalidateBounds();
}

bool CComponent::IsOutsideBounds(CDrawingElement* pElement)
{
    if (pElement == nullptr)
        return false;
    CBoundingBox3d box;
    pElement->AddBounds(box);
    return !box.IsEmpty() && !m_bounds.StrictlyContains(box);
}

void CComponent::AddBounds(CBoundingBox3d& box)
{
    const CBoundingBox3d& bounds = GetBounds();
    if (!bounds.IsEmpty())
        box += bounds;
}

void CComponent::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return;
    for (CDrawingElement* pElement : m_elements)
        if (pElement != nullptr)
            pElement->AddTransformedBounds(transform, box);
}

// ---- section planes

CSectionPlane* CComponent::GetActiveSectionPlane(const CRenderingOptions* pOptions) const
{
    if (m_pActiveSectionPlane == nullptr)
        return nullptr;
    if (pOptions != nullptr && (pOptions->GetSectionDisplayFlags() & kSectionDisplayCuts) == 0)
        return nullptr;
    if (m_pActiveSectionPlane->GetParent() != this)
        return nullptr;
    return m_pActiveSectionPlane;
}

void CComponent::SetActiveSectionPlane(CSectionPlane* pPlane)
{
    if (pPlane == m_pActiveSectionPlane)
        return;
    if (m_pActiveSectionPlane != nullptr)
        m_pActiveSectionPlane->InvalidateSlice();
    if (pPlane != nullptr)
        pPlane->InvalidateSlice();
    RecordChange(true);
    m_pActiveSectionPlane = pPlane;
}

bool CComponent::HasOwnActiveSectionPlane()
{
    if (GetActiveSectionPlane() != nullptr)
        return true;
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return false;
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr || !IsInstanceType(pElement->GetEntityType()))
            continue;
        CComponentDefinition* pDefinition = static_cast<CComponentInstance*>(pElement)->GetDefinition();
        if (pDefinition != nullptr && pDefinition->HasOwnActiveSectionPlane())
            return true;
    }
    return false;
}

// ---- walks

std::vector<CComponentDefinition*> CComponent::GetDefinitionsInOrder() const
{
    return DefinitionsOf(m_pDefinitions);
}

void CComponent::CollectDefinitions(CEntitySet& set, bool bRecursive)
{
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr || !IsInstanceType(pElement->GetEntityType()))
            continue;
        CComponentDefinition* pDefinition = static_cast<CComponentInstance*>(pElement)->GetDefinition();
        if (pDefinition == nullptr)
            continue;
        const bool bNew = set.Add(pDefinition);
        // A definition reached again is not walked again: a cycle of definitions cannot run away.
        if (bRecursive && bNew)
            pDefinition->CollectDefinitions(set, true);
    }
}

void CComponent::AddMaterialReferences()
{
    if (m_pMaterial != nullptr)
        m_pMaterial->AddReference(true);
    // Elements read without a material, and listed since, add none.
    const size_t count = m_bReadWithoutMaterials ? 0 : m_elements.size();
    for (size_t i = 0; i < count; ++i)
    {
        CComponent::FetchElementAhead(m_elements, i);
        CDrawingElement* pElement = m_elements[i];
        if (pElement == nullptr)
            continue;
        if (CMaterial* pMaterial = pElement->GetMaterial())
            pMaterial->AddReference(true);
        if (pElement->GetEntityType() == KVR_Face)
            if (CMaterial* pBack = static_cast<CFace*>(pElement)->GetBackMaterial())
                pBack->AddReference(true);
    }
    for (CComponentDefinition* pDefinition : DefinitionsOf(m_pDefinitions))
        pDefinition->AddMaterialReferences();
}

void CComponent::ApplyStoredTransform()
{
    if (!m_transform.IsIdentity())
    {
        // Moved vertices may no longer be what the reader proved of them and their edges.
        CValidityPass::SpoilReadProofs();
        Transform(m_transform);
        m_transform.SetIdentity();
    }
    for (CComponentDefinition* pDefinition : DefinitionsOf(m_pDefinitions))
    {
        pDefinition->ApplyStoredTransform();
        pDefinition->ResetReferencePoint();
    }
}

void CComponent::RemoveDuplicateDictionaries()
{
    CAttributeContainer* pContainer = GetAttributeContainer();
    if (pContainer == nullptr)
        return;
    bool bPlexbin = false;
    bool bShadowInfo = false;
    for (int i = pContainer->GetCount() - 1; i >= 0; --i)
    {
        auto* pNamed = dynamic_cast<CAttributeNamed*>(pContainer->GetAt(i));
        if (pNamed == nullptr)
            continue;
        bool* pSeen = pNamed->MatchesName(CString(kPlexbin))          ? &bPlexbin
                      : pNamed->MatchesName(CString(kTempShadowInfo)) ? &bShadowInfo
                                                                      : nullptr;
        if (pSeen == nullptr)
            continue;
        if (*pSeen)
            pContainer->RemoveAttribute(pNamed);
        *pSeen = true;
    }
}

void CComponent::ForEachEdgeVertex(const std::function<void(CVertex*)>& visit) const
{
    std::unique_ptr<IEntityIterator> pIterator(CreateIterator());
    CEntity* pEntity = nullptr;
    while (pIterator->Next(pEntity))
    {
        if (pEntity == nullptr || pEntity->GetEntityType() != KVR_Edge)
            continue;
        auto* pEdge = static_cast<CEdge*>(pEntity);
        for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
        {
            if (pVertex != nullptr)
                visit(pVertex);
        }
    }
}

void CComponent::ReleaseCurves()
{
    ForEachEdgeVertex([](CVertex* pVertex) { pVertex->ReleaseEdgeCurves(); });
}

void CComponent::ReleaseCurvesAfterFailedLoad()
{
    std::vector<CComponent*> components{this};
    if (m_pDefinitions != nullptr)
    {
        for (CComponentDefinition* pDefinition : m_pDefinitions->GetDefinitions())
        {
            if (pDefinition != nullptr)
                components.push_back(pDefinition);
        }
    }
    // A broken file can give a curve any count, and one read whole before the failure keeps what its
    // record said: each curve counts the edges that will let go of it, so that the last of them erases
    // it and none touches it afterwards.
    std::vector<CEdge*> holders;
    for (CComponent* pComponent : components)
    {
        pComponent->ForEachEdgeVertex(
            [&holders](CVertex* pVertex)
            {
                for (int i = 0; i < pVertex->GetEdges().GetSize(); ++i)
                    holders.push_back(pVertex->GetEdges()[i]);
            });
    }
    CEdge::CountCurveHolders(holders);
    for (CComponent* pComponent : components)
        pComponent->ReleaseCurves();
    // Edges the read made that no component came to hold let go as well.
    CEdge::ReleaseLoadedCurves();
    CEdge::ClearLoadedCurveEdges();
}

bool CComponent::HasBehaviors() const
{
    CAttributeNamed* pDictionary = FindDictionary(this, CAttributeNamed::kDynamicAttributes);
    if (pDictionary == nullptr)
        return false;
    bool bValue = false;
    return pDictionary->GetValue(CString(kHasBehaviors)).GetBool(bValue) && bValue;
}

CString CComponent::GetModelID() const
{
    CAttributeNamed* pDictionary = FindDictionary(this, kPlexbin);
    if (pDictionary == nullptr)
        return CString();
    CTypedValue value = pDictionary->GetValue(CString(kModelID));
    if (value.GetType() == tavrel::utils::kVtEmpty)
        return CString();
    return value.AsString();
}

void CComponent::SetModelID(const CString& id)
{
    CUndoSuspend suspend(true);
    CAttributeNamed* pDictionary = FindDictionary(this, kPlexbin);
    const bool bCreated = pDictionary == nullptr;
    if (bCreated)
        pDictionary = new CAttributeNamed(kPlexbin);
    pDictionary->SetValue(CString(kModelID), CTypedValue(id));
    if (bCreated)
        AddAttribute(pDictionary);
}

void CComponent::RemoveModelID()
{
    CUndoSuspend suspend(true);
    if (CAttributeNamed* pDictionary = FindDictionary(this, kPlexbin))
        pDictionary->DeleteValue(CString(kModelID));
}

// ---- persistence

void CComponent::ResetSubObjectParents()
{
    if (m_pDefinitions != nullptr)
        m_pDefinitions->SetParent(this);
    if (m_pLayerManager != nullptr)
        m_pLayerManager->SetParent(this);
    if (m_pMaterialManager != nullptr)
        m_pMaterialManager->SetParent(this);
}

namespace
{

// A face listed before one of its edges was proved taking that edge for one its own component lists
// later: an edge listed by another component leaves the face's check something to say.
void CheckFacesOfListedEdge(const CEdge* pEdge, const CComponent* pComponent)
{
    CEnumEdgeUseEdge uses(pEdge);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        const CFace* pFace = pUse->GetFace();
        const CEntity* pParent = pFace != nullptr ? pFace->GetParent() : nullptr;
        if (pParent != nullptr && pParent != pComponent)
        {
            CValidityPass::SpoilReadProofs();
            return;
        }
    }
}

} // namespace

void CComponent::ReadElements(CArchive& ar)
{
    LONG count = 0;
    ar >> count;
    // Every element takes at least a two-byte reference: a larger count is not a real list.
    if (count < 0 || static_cast<ULONGLONG>(count) * 2 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    if (!m_elements.empty() || !m_annotations.empty())
        AfxAssertFailedLine(__FILE__, __LINE__, "m_elements.empty() && m_annotations.empty()");
    m_elements.clear();
    m_bDrawListsStale = true;
    m_annotations.clear();
    m_sectionPlanes.clear();
    // Made once at the count checked above, rather than copied each time it doubles: a large model's
    // list is most of its elements.
    m_elements.reserve(static_cast<size_t>(count));
    std::vector<CFace*> faces;
    bool bMaterials = false;
    for (LONG i = 0; i < count; ++i)
    {
        CDrawingElement* pElement = nullptr;
        ar >> pElement;
        if (pElement == nullptr)
            continue;
        // An element claimed by another component stays with it, and a component whose record is still
        // being read (this one or one around it) is never its own element.
        if (pElement->GetParent() != nullptr || CDefinitionList::CComponentReading::IsBeingRead(pElement))
        {
            KV_ASSERT(0);
            continue;
        }
        m_elements.push_back(pElement);
        m_bDrawListsStale = true;
        pElement->SetParent(this);
        if (pElement->IsKindOf(RUNTIME_CLASS(CEdge)))
        {
            ++CModelReadCounts::Current().m_nEdgesListed;
            if (CValidityPass::GetReadRun() != 0)
                CheckFacesOfListedEdge(static_cast<const CEdge*>(pElement), this);
        }
        if (pElement->GetRuntimeClass() == RUNTIME_CLASS(CFace))
            faces.push_back(static_cast<CFace*>(pElement));
        const int type = pElement->GetEntityType();
        NoteElementKind(pElement, type);
        // Asked while the element is at hand, as the recount of material references would ask it.
        bMaterials = bMaterials || pElement->GetMaterial() != nullptr ||
                     (type == KVR_Face && static_cast<CFace*>(pElement)->GetBackMaterial() != nullptr);
    }
    if (!bMaterials && t_nComponentReads > 0)
    {
        m_bReadWithoutMaterials = true;
        t_readWithoutMaterials.push_back(this);
    }
    // With their component known the faces' checks can be proved, each of its own loop and the uses,
    // edges and vertices the read proved already: a proof reads nothing any other one writes, so the
    // faces are proved in parts over the cores, with those of the other lists of the read where a
    // scope takes them. An element listed later than a face (in this list or another) changes none of
    // what its proof reads but the parent of the face's edges, which the proof asks to be the face's
    // component or none.
    if (faces.empty() || CValidityPass::GetReadRun() == 0 || CFaceReadLater::TakeListed(faces))
        return;
    CFaceReadLater::SettleInParts(faces);
}

void CComponent::ReadFontManagerRecord(CArchive& ar)
{
    // The record belongs to the font table of the model being read (the active one when the component
    // has none yet); without a table it cannot be read past, and the rest of the file would be
    // misread, so the load ends here.
    CKorvantaModel* pModel = GetModel();
    if (pModel == nullptr || pModel->m_pFontManager == nullptr)
        pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || pModel->m_pFontManager == nullptr)
        AfxThrowArchiveException(CArchiveException::badSchema);
    pModel->m_pFontManager->Serialize(ar);
}

void CComponent::RecountMaterialReferences()
{
    CUndoSuspend suspend(true);
    if (m_pMaterialManager != nullptr)
        m_pMaterialManager->ResetReferenceCounts();
    AddMaterialReferences();
}

void CComponent::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring())
    {
        m_pMaterialManager->Serialize(ar);
        m_pLayerManager->Serialize(ar);
        m_pDefinitions->Serialize(ar);
        ar << static_cast<DWORD>(m_elements.size());
        for (CDrawingElement* pElement : m_elements)
            ar.WriteObject(pElement);
        m_pRelationships->Serialize(ar);
        ar.WriteObject(m_pActiveSectionPlane);
        return;
    }

    // A component read again (a model file loaded over the one it holds) lets go of its contents
    // first: the lists read below replace what they held and would drop it unfreed.
    if (!m_elements.empty() || (m_pDefinitions != nullptr && m_pDefinitions->GetCount() > 0) ||
        (m_pMaterialManager != nullptr && m_pMaterialManager->GetCount() > 0))
        DeleteContents();
    // The end of the outermost component read forgets which components were read without materials,
    // however it ends.
    struct CComponentReadCount
    {
        CComponentReadCount() { ++t_nComponentReads; }
        ~CComponentReadCount()
        {
            if (--t_nComponentReads > 0)
                return;
            for (CComponent* pComponent : t_readWithoutMaterials)
                pComponent->m_bReadWithoutMaterials = false;
            t_readWithoutMaterials.clear();
        }
        CComponentReadCount(const CComponentReadCount&) = delete;
        CComponentReadCount& operator=(const CComponentReadCount&) = delete;
    } readCount;
    const CDefinitionList::CComponentReading reading(this);
    // What the faces' loops are made of is all read once the lists are: the faces of this component
    // and of the definitions read inside it are worked out together, at the end.
    CFaceReadLater later(&ar);
    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CComponent));
    if (nSchema >= 9)
    {
        m_pMaterialManager->Serialize(ar);
        m_pLayerManager->Serialize(ar);
        m_pDefinitions->Serialize(ar);
        ReadElements(ar);
        m_pRelationships->Serialize(ar);
        ar >> m_pActiveSectionPlane;
        if (nSchema == 10)
            ReadFontManagerRecord(ar);
    }
    else
    {
        ReadElements(ar);
        if (nSchema < 7)
            ar >> m_transform;
        if (nSchema >= 1)
            m_pRelationships->Serialize(ar);
        if (nSchema >= 2)
            m_pDefinitions->Serialize(ar);
        if (nSchema >= 3 && nSchema <= 5)
        {
            LONG bHasMaterial = 0;
            ar >> bHasMaterial;
            if (bHasMaterial != 0)
                ar >> m_pMaterial;
        }
        if (nSchema >= 4)
            m_pMaterialManager->Serialize(ar);
        if (nSchema >= 5)
            m_pLayerManager->Serialize(ar);
        if (nSchema == 8)
            ar >> m_pActiveSectionPlane;
    }
    later.Finish();
    ResetSubObjectParents();
    InvalidateBounds();
    RemoveDuplicateDictionaries();
    RecountMaterialReferences();
}

// ---- validity

namespace
{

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

namespace
{

// A check walks from each element to its neighbours, which lie anywhere in memory: waiting for
// each one in turn is most of a run's time. Elements further on are fetched ahead in steps, each
// step reading only what an earlier one fetched: an element, then the objects it links to, then
// (for a use a run has found sound, which is then of its class) that use's neighbours. Fetching
// changes nothing and never faults; a repairing run, which may free objects as it goes, is left
// to wait.
void FetchAheadForCheck(const std::vector<CDrawingElement*>& elements, size_t i, int pass, int mode)
{
    constexpr size_t kElementAhead = 12;
    constexpr size_t kLinksAhead = 8;
    constexpr size_t kSlotsAhead = 6;
    constexpr size_t kNeighboursAhead = 4;
    if (pass > 1 || mode == 1)
        return;
    if (i + kElementAhead < elements.size())
        __builtin_prefetch(elements[i + kElementAhead]);
    const auto firstUse = [pass](const CDrawingElement* pElement) -> const CEdgeUse*
    {
        if (pElement == nullptr)
            return nullptr;
        if (pass == 0)
            return static_cast<const CEdge*>(pElement)->GetEdgeUse();
        const CLoop* pLoop = static_cast<const CFace*>(pElement)->GetOuterLoop();
        return pLoop != nullptr && pLoop->GetRuntimeClass() == RUNTIME_CLASS(CLoop) ? pLoop->GetFirstEdgeUse()
                                                                                    : nullptr;
    };
    // The other edges at an edge's start, which its check compares it with: the list's slots once the
    // vertex is at hand, then the edges in them. Only a vertex the read vouched for is known to be one.
    const auto startEdges = [](const CDrawingElement* pElement) -> const CVertex::CEdgeArray*
    {
        const CVertex* pStart =
            pElement != nullptr ? static_cast<const CEdge*>(pElement)->GetStart() : nullptr;
        return pStart != nullptr && pStart->IsSettledSound(false) ? &pStart->GetEdges() : nullptr;
    };
    if (pass == 0 && i + kSlotsAhead < elements.size())
    {
        if (const CVertex::CEdgeArray* pEdges = startEdges(elements[i + kSlotsAhead]))
            __builtin_prefetch(pEdges->GetData());
    }
    if (pass == 0 && i + kNeighboursAhead < elements.size())
    {
        if (const CVertex::CEdgeArray* pEdges = startEdges(elements[i + kNeighboursAhead]))
        {
            for (int j = 0; j < pEdges->GetSize(); ++j)
                __builtin_prefetch(pEdges->GetData()[j]);
        }
    }
    if (i + kLinksAhead < elements.size() && elements[i + kLinksAhead] != nullptr)
    {
        const CDrawingElement* pElement = elements[i + kLinksAhead];
        if (pass == 0)
        {
            const auto* pEdge = static_cast<const CEdge*>(pElement);
            __builtin_prefetch(pEdge->GetEdgeUse());
            __builtin_prefetch(pEdge->GetStart());
            __builtin_prefetch(pEdge->GetEnd());
        }
        else
        {
            __builtin_prefetch(static_cast<const CFace*>(pElement)->GetOuterLoop());
        }
    }
    if (i + kNeighboursAhead < elements.size())
    {
        const CEdgeUse* pUse = firstUse(elements[i + kNeighboursAhead]);
        if (pUse != nullptr && pUse->IsSettledSound(true))
        {
            __builtin_prefetch(pUse->GetPrevious());
            __builtin_prefetch(pUse->GetNext());
            __builtin_prefetch(pUse->GetPartner());
        }
    }
}

} // namespace

int CComponent::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    CUnderCheck underCheck(this);

    if (m_pActiveSectionPlane != nullptr && !ContainsElement(m_pActiveSectionPlane))
    {
        AppendToMessageLog(21904u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        if (ReportValidityFix(this, mode))
        {
            CSectionPlane* pPlane = m_pActiveSectionPlane;
            m_pActiveSectionPlane = nullptr;
            // A plane held by another component is that component's to keep.
            if (pPlane->GetParent() == nullptr)
                CValidityPass::Erase(pPlane);
        }
        else
        {
            status = 1;
        }
    }

    // Edges first, then faces, then the rest, each pass from a fresh walk of the elements.
    const auto inPass = [](int pass, int type)
    {
        if (pass == 0)
            return type == KVR_Edge;
        if (pass == 1)
            return type == KVR_Face;
        return type != KVR_Edge && type != KVR_Face;
    };
    // One walk sorts the elements into the passes; a later pass walks afresh only when the elements
    // may have changed since (a repairing check, or a repair that moved the run on). The walk only
    // reads: a large component's is done in parts at once, each part's lists joined in part order,
    // which gives each pass its elements in the component's order.
    const unsigned sortParts = platform::PartsFor(m_elements.size());
    std::vector<std::array<std::vector<CDrawingElement*>, 3>> partSorted(sortParts);
    platform::RunInParts(sortParts, m_elements.size(),
                         [&](unsigned part, size_t begin, size_t end)
                         {
                             std::array<std::vector<CDrawingElement*>, 3>& mine = partSorted[part];
                             for (size_t i = begin; i < end; ++i)
                             {
                                 // Each element is asked its type: fetched ahead, it is at hand when asked.
                                 if (i + 8 < end)
                                     __builtin_prefetch(m_elements[i + 8]);
                                 CDrawingElement* pElement = m_elements[i];
                                 // One the reader proved (or the run settled) would answer its check at
                                 // once: no pass meets it.
                                 if (pElement != nullptr && pElement->IsSettledSound(false))
                                     continue;
                                 const int type =
                                     pElement != nullptr ? pElement->GetEntityType() : KVR_Entity;
                                 for (int pass = 0; pass < 3; ++pass)
                                 {
                                     if (pElement == nullptr || inPass(pass, type))
                                         mine[pass].push_back(pElement);
                                 }
                             }
                         });
    std::vector<CDrawingElement*> sorted[3];
    for (int pass = 0; pass < 3; ++pass)
    {
        if (sortParts == 1)
        {
            sorted[pass].swap(partSorted[0][pass]);
            continue;
        }
        for (const std::array<std::vector<CDrawingElement*>, 3>& part : partSorted)
            sorted[pass].insert(sorted[pass].end(), part[pass].begin(), part[pass].end());
    }
    const unsigned int nSortedRun = CValidityPass::GetRunNumber();
    const size_t nSortedCount = m_elements.size();
    for (int pass = 0; pass < 3; ++pass)
    {
        std::vector<CDrawingElement*>& collected = sorted[pass];
        if (pass > 0 &&
            (mode == 1 || CValidityPass::GetRunNumber() != nSortedRun || m_elements.size() != nSortedCount))
        {
            collected.clear();
            for (CDrawingElement* pElement : m_elements)
            {
                if (pElement == nullptr || inPass(pass, pElement->GetEntityType()))
                    collected.push_back(pElement);
            }
        }
        for (size_t i = 0; i < collected.size(); ++i)
        {
            CDrawingElement* pElement = collected[i];
            FetchAheadForCheck(collected, i, pass, mode);
            // An earlier repair in this run may have set the element aside for erasing.
            if (pElement != nullptr && CValidityPass::IsErasePending(pElement))
                continue;
            if (pElement == nullptr || !pElement->IsKindOf(RUNTIME_CLASS(CDrawingElement)))
            {
                if (pElement == nullptr)
                    AfxAssertFailedLine(__FILE__, __LINE__, "pEntity");
                AppendToMessageLog(21712u, static_cast<LPCTSTR>(GetEntityDescription(pElement)),
                                   u"CDrawingElement");
                StoreStatus(pElement, 3, pStatuses);
                return SetValidityStatus(this, 3, pStatuses);
            }
            if (pStatuses == nullptr)
                continue;
            const int elementStatus = pElement->CheckValidity(mode, pStatuses);
            if (elementStatus == 3)
                return SetValidityStatus(this, 3, pStatuses);
            if (elementStatus == 2)
            {
                AppendToMessageLog(21869u, static_cast<LPCTSTR>(GetEntityDescription(pElement)));
                if (mode == 1)
                {
                    AppendToMessageLog(21888u);
                    EraseEntity(pElement);
                }
                else
                {
                    status = 1;
                }
            }
            else if (elementStatus == 1)
            {
                status = 1;
            }
        }
    }
    if (m_pDefinitions != nullptr && !m_pDefinitions->IsKindOf(RUNTIME_CLASS(CDefinitionList)))
    {
        AppendToMessageLog(21717u, static_cast<LPCTSTR>(GetEntityDescription(this)));
        StoreStatus(m_pDefinitions, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (status != 0)
        return SetValidityStatus(this, status, pStatuses);
    return 0;
}

// ---- iterators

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
    if (m_position >= elements.size())
    {
        out = nullptr;
        return false;
    }
    out = elements[m_position++];
    return true;
}

CComponentSafeEntityIterator::CComponentSafeEntityIterator(const CComponent* pComponent)
    : m_pComponent(pComponent), m_index(0)
{
}

void CComponentSafeEntityIterator::Reset()
{
    m_index = 0;
}

bool CComponentSafeEntityIterator::Next(CEntity*& out)
{
    const std::vector<CDrawingElement*>& elements = m_pComponent->GetElements();
    if (m_index < 0 || static_cast<size_t>(m_index) >= elements.size())
    {
        out = nullptr;
        return false;
    }
    out = elements[static_cast<size_t>(m_index++)];
    return true;
}

CComponentWalkGuard::CComponentWalkGuard(CComponent* pComponent) : m_pComponent(nullptr)
{
    if (pComponent == nullptr || pComponent->m_bInWalk)
        return;
    pComponent->m_bInWalk = true;
    m_pComponent = pComponent;
}

CComponentWalkGuard::~CComponentWalkGuard()
{
    if (m_pComponent != nullptr)
        m_pComponent->m_bInWalk = false;
}

// ---- smoothing

bool CComponent::PrepareSmoothing()
{
    bool bSmooth = false;
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        if (pElement->GetEntityType() == KVR_Edge)
        {
            if (static_cast<CEdge*>(pElement)->IsSmooth(nullptr))
                bSmooth = true;
            continue;
        }
        if (pElement->GetEntityType() != KVR_Face)
            continue;
        auto* pFace = static_cast<CFace*>(pElement);
        pFace->SetSmoothingMark(false);
        std::unique_ptr<CEnumEdgeUse> uses(pFace->EnumEdgeUses());
        CEdgeUse* pUse = nullptr;
        while (uses != nullptr && uses->Next(pUse))
            if (pUse != nullptr)
                pUse->SetNormalIndex(0);
    }
    return bSmooth;
}
