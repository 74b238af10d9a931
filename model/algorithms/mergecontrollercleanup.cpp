// Stand-alone clean-ups of one component's topology: edges between faces that could be one face,
// consistent face orientation, and topology shared with other components.
#include <algorithm>
#include <map>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "model/algorithms/mergecontroller.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using namespace tavrel::geometry;

// ---- CEdgeEraseSet

CEdgeEraseSet::CEdgeEraseSet(CComponent* pComponent) : m_pComponent(pComponent), m_bListening(false)
{
    if (g_pActiveUndoManager != nullptr)
    {
        g_pActiveUndoManager->AddListener(this);
        m_bListening = true;
    }
}

CEdgeEraseSet::~CEdgeEraseSet()
{
    if (m_bListening && g_pActiveUndoManager != nullptr)
        g_pActiveUndoManager->RemoveListener(this);
}

void CEdgeEraseSet::OnEntityErased(CEntity* pEntity)
{
    if (dynamic_cast<CEdge*>(pEntity) != nullptr)
        Remove(pEntity);
}

void CEdgeEraseSet::EraseMergeableEdges()
{
    // Each pass erases one edge or stops, and an edge that stays is taken out of the set.
    for (int passes = size(); passes >= 0 && !empty(); --passes)
    {
        CEdge* pMergeable = nullptr;
        for (CEntity* pEntity : *this)
        {
            auto* pEdge = dynamic_cast<CEdge*>(pEntity);
            if (pEdge == nullptr)
            {
                AfxAssertFailedLine(__FILE__, __LINE__, "IsCEdge(pEntity)");
                continue;
            }
            CFace* pFirst = nullptr;
            CFace* pSecond = nullptr;
            if (pEdge->FindMergeableFaces(&pFirst, &pSecond, false))
            {
                pMergeable = pEdge;
                break;
            }
        }
        if (pMergeable == nullptr)
            return;
        // Out of the set first: an edge made in the same operation is freed by its erasure.
        Remove(pMergeable);
        if (!pMergeable->EraseWithHealing(m_pComponent, false, false))
            return;
    }
}

// ---- coplanar edges

void CMergeController::EraseCoplanarEdges(CComponent* pComponent, CEntitySet& edges)
{
    CEdgeEraseSet eraseSet(pComponent);
    std::vector<CEntity*> members;
    edges.GetEntities(members);
    for (CEntity* pEntity : members)
    {
        auto* pEdge = dynamic_cast<CEdge*>(pEntity);
        if (pEdge == nullptr || pEdge->CountEdgeUses() != 2)
            continue;
        CEdgeUse* pUse = pEdge->GetEdgeUse();
        CFace* pFace1 = pUse->GetFace();
        CFace* pFace2 = pUse->GetPartner() != nullptr ? pUse->GetPartner()->GetFace() : nullptr;
        if (pFace1 == nullptr || pFace2 == nullptr || pFace1 == pFace2)
            continue;
        if (!pFace1->GetPlane().IsEqual(pFace2->GetPlane(), false, g_lengthTolerance) ||
            pFace1->GetNormal() != pFace2->GetNormal() || pFace1->GetMaterial() != pFace2->GetMaterial())
            continue;
        eraseSet.Add(pEdge);
    }
    // The first edge leaves the set before its erase, so an edge that the erase keeps (moved to a
    // hidden face's layer) is not taken again and the loop ends.
    while (!eraseSet.empty())
    {
        CEntity* pFirst = eraseSet.First();
        eraseSet.Remove(pFirst);
        auto* pEdge = dynamic_cast<CEdge*>(pFirst);
        if (pEdge == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "IsCEdge (First ())");
            continue;
        }
        pEdge->EraseFrom(pComponent);
    }
}

namespace
{

// The component's elements of one entity type.
CEntitySet ElementsOfType(const CComponent* pComponent, int type)
{
    CEntitySet set;
    for (CDrawingElement* pElement : pComponent->GetElements())
        if (pElement != nullptr && pElement->GetEntityType() == type)
            set.Add(pElement);
    return set;
}

} // namespace

void CMergeController::EraseCoplanarEdgesIn(CComponent* pComponent)
{
    if (pComponent == nullptr)
        return;
    CEntitySet edges = ElementsOfType(pComponent, KVR_Edge);
    EraseCoplanarEdges(pComponent, edges);
}

// ---- orientation

void CMergeController::OrientFaces(CEntitySet& faces)
{
    CEntitySet unoriented;
    for (CEntity* pEntity : faces)
        if (pEntity != nullptr && pEntity->GetEntityType() == KVR_Face)
            unoriented.Add(pEntity);
    CEntitySet oriented;
    auto takeFirst = [](CEntitySet& set, const char* assertion) -> CFace*
    {
        CEntity* pFirst = set.First();
        set.Remove(pFirst);
        auto* pFace = dynamic_cast<CFace*>(pFirst);
        if (pFace == nullptr && pFirst != nullptr)
            AfxAssertFailedLine(__FILE__, __LINE__, assertion);
        return pFace;
    };
    if (unoriented.empty())
        return;
    CFace* pFace = takeFirst(unoriented, "IsCFace (unorientedFaceSet.First ())");
    while (pFace != nullptr)
    {
        std::vector<CFace*> flips;
        std::unique_ptr<CEnumEdgeUse> pUses(pFace->EnumEdgeUses());
        CEdgeUse* pUse = nullptr;
        while (pUses->Next(pUse))
        {
            // Only edges between exactly two faces carry the orientation over.
            if (pUse->GetPartner() == nullptr || pUse->GetPartner()->GetPartner() != pUse)
                continue;
            CEnumEdgeUsePartners partners(pUse);
            CEdgeUse* pOther = nullptr;
            while (partners.Next(pOther))
            {
                CFace* pNeighbour = pOther->GetFace();
                if (pNeighbour == nullptr || !unoriented.Contains(pNeighbour))
                    continue;
                if (pUse->IsReversed() == pOther->IsReversed())
                    flips.push_back(pNeighbour);
                oriented.Add(pNeighbour);
                unoriented.Remove(pNeighbour);
            }
        }
        for (CFace* pFlip : flips)
            pFlip->Reverse();
        if (oriented.empty())
            pFace =
                unoriented.empty() ? nullptr : takeFirst(unoriented, "IsCFace (unorientedFaceSet.First())");
        else
            pFace = takeFirst(oriented, "IsCFace (orientedFaceSet.First())");
    }
}

void CMergeController::OrientFacesIn(CComponent* pComponent)
{
    if (pComponent == nullptr)
        return;
    CEntitySet faces = ElementsOfType(pComponent, KVR_Face);
    OrientFaces(faces);
}

// ---- shared topology

bool CMergeController::SeparateSharedTopology(CComponent* pComponent)
{
    if (pComponent == nullptr)
        return false;
    std::vector<CEdge*> foreignEdges;
    CStableSet<CVertex> vertices;
    std::vector<CDrawingElement*> elements = pComponent->GetElements();
    for (CDrawingElement* pElement : elements)
    {
        if (auto* pFace = dynamic_cast<CFace*>(pElement))
        {
            std::unique_ptr<CEnumEdge> pEdges(pFace->EnumEdges());
            CEdge* pEdge = nullptr;
            while (pEdges->Next(pEdge))
            {
                // An edge that two faces of this component use is copied once.
                if (pEdge->GetParent() == pComponent ||
                    std::find(foreignEdges.begin(), foreignEdges.end(), pEdge) != foreignEdges.end())
                    continue;
                foreignEdges.push_back(pEdge);
                vertices.insert(pEdge->GetStart());
                vertices.insert(pEdge->GetEnd());
            }
        }
        else if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
        {
            for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
            {
                if (pVertex == nullptr)
                    continue;
                for (int i = 0; i < pVertex->CountEdges(); ++i)
                {
                    CEdge* pAt = pVertex->GetEdge(i);
                    if (pAt != nullptr && pAt->GetParent() != pComponent)
                    {
                        vertices.insert(pVertex);
                        break;
                    }
                }
            }
        }
    }
    vertices.erase(nullptr);
    if (vertices.empty())
        return false;
    std::map<CVertex*, CVertex*> copies;
    std::vector<CVertex*> order(vertices.begin(), vertices.end());
    for (CVertex* pVertex : order)
        copies[pVertex] = new CVertex(pVertex->GetPosition());
    for (CEdge* pEdge : foreignEdges)
    {
        auto* pCopy = new CEdge(copies[pEdge->GetStart()], copies[pEdge->GetEnd()], true);
        pComponent->AddEntity(pCopy);
        std::vector<CEdgeUse*> uses;
        std::unique_ptr<CEnumEdgeUse> pUses(pEdge->EnumEdgeUses());
        CEdgeUse* pUse = nullptr;
        while (pUses->Next(pUse))
            if (pUse->GetFace() != nullptr && pUse->GetFace()->GetParent() == pComponent)
                uses.push_back(pUse);
        for (CEdgeUse* pMoved : uses)
            pMoved->SetEdge(pCopy, pMoved->IsReversed() ? 1 : 0);
    }
    for (CVertex* pVertex : order)
    {
        std::vector<CEdge*> edges;
        for (int i = 0; i < pVertex->CountEdges(); ++i)
            if (CEdge* pEdge = pVertex->GetEdge(i); pEdge != nullptr && pEdge->GetParent() == pComponent)
                edges.push_back(pEdge);
        for (CEdge* pEdge : edges)
            pEdge->ReplaceVertex(pVertex, copies[pVertex]);
    }
    return true;
}

bool CMergeController::SeparateAllSharedTopology(UINT nOperationName)
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr)
        return false;
    CUndoManager* pUndo = g_pActiveUndoManager;
    if (pUndo != nullptr)
        pUndo->StartOperation(nOperationName);
    bool bResult = SeparateSharedTopology(pModel->GetRootComponent());
    if (CDefinitionList* pDefinitions = pModel->GetRootComponent()->GetDefinitions())
    {
        std::unique_ptr<IEntityIterator> pEntities(pDefinitions->CreateIterator());
        CEntity* pEntity = nullptr;
        while (pEntities->Next(pEntity))
        {
            auto* pDefinition = dynamic_cast<CComponentDefinition*>(pEntity);
            if (pDefinition == nullptr)
            {
                AfxAssertFailedLine(__FILE__, __LINE__, "IsCComponentDefinition(pEntity)");
                continue;
            }
            if (SeparateSharedTopology(pDefinition))
                bResult = true;
        }
    }
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
    return bResult;
}
