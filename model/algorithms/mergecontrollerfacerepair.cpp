// The face steps of the merge: collapsed loops go, planes are refitted, overlapping coplanar faces
// are resolved, stray inner loops removed, and the faces the new edges close are made and nested.
#include <algorithm>
#include <memory>

#include "foundation/CString.h"
#include "foundation/cexception.h"
#include "foundation/msgbox.h"
#include "geometry/tolerance.h"
#include "model/algorithms/facefinder.h"
#include "model/algorithms/mergecontroller.h"
#include "model/components/component.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

bool SamePlane(const CFace* a, const CFace* b)
{
    return a->GetPlane().IsEqual(b->GetPlane(), false, g_lengthTolerance);
}

} // namespace

void CMergeController::CleanUpDegenerateLoops(std::vector<CLoop*>& loops)
{
    // Loops erased with their face meanwhile become null here.
    std::vector<CLoop*>* pSaved = m_pLoopsInProgress;
    m_pLoopsInProgress = &loops;
    for (size_t i = 0; i < loops.size(); ++i)
    {
        CLoop* pLoop = loops[i];
        if (pLoop == nullptr)
            continue;
        CFace* pFace = pLoop->GetFace();
        if ((pLoop->GetFirstEdgeUse() == nullptr || pLoop->CountEdges() < 3) && pFace != nullptr)
        {
            if (pLoop != pFace->GetOuterLoop())
            {
                pFace->RemoveLoop(pLoop, true);
            }
            else
            {
                if (m_pEntities != nullptr)
                    m_pEntities->Remove(pFace);
                m_pComponent->EraseEntity(pFace);
            }
            for (size_t j = i + 1; j < loops.size(); ++j)
                if (loops[j] == pLoop)
                    loops[j] = nullptr;
        }
    }
    m_pLoopsInProgress = pSaved;
}

void CMergeController::RefitPlanesAtMergedVertices()
{
    std::vector<CVertex*> vertices(m_mergedVertices.begin(), m_mergedVertices.end());
    for (CVertex* pVertex : vertices)
    {
        if (IsErased(pVertex))
            continue;
        std::vector<CFace*> faces;
        std::unique_ptr<CEnumFace> pFaces(pVertex->EnumFaces());
        CFace* pFace = nullptr;
        while (pFaces->Next(pFace))
            faces.push_back(pFace);
        for (CFace* pAround : faces)
            if (!IsErased(pAround))
                pAround->ComputePlane(nullptr, true);
    }
}

void CMergeController::ResolveOverlapsAtMergedVertices()
{
    std::vector<CEdge*> edges(m_mergedVertexEdges.begin(), m_mergedVertexEdges.end());
    for (CEdge* pEdge : edges)
        if (!IsErased(pEdge) && m_mergedVertexEdges.count(pEdge) != 0)
            ResolveOverlapsAtEdge(pEdge);
}

void CMergeController::ResolveOverlapsAtEdge(CEdge* pEdge)
{
    if (pEdge == nullptr || pEdge->CountEdgeUses() < 2)
        return;
    std::vector<CEdgeUse*> uses;
    {
        std::unique_ptr<CEnumEdgeUse> pUses(pEdge->EnumEdgeUses());
        CEdgeUse* pUse = nullptr;
        while (pUses->Next(pUse))
            uses.push_back(pUse);
    }
    const size_t n = uses.size();
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = i + 1; j < n; ++j)
        {
            CEdgeUse* pUi = uses[i];
            if (pUi == nullptr || IsErased(pUi) || pUi->GetFace() == nullptr)
                break;
            CEdgeUse* pUj = uses[j];
            if (pUj == nullptr || IsErased(pUj) || pUj->GetFace() == nullptr)
                continue;
            CFace* pFi = pUi->GetFace();
            CFace* pFj = pUj->GetFace();
            if (pFi == pFj || !SamePlane(pFi, pFj))
                continue;
            bool bSame = pUi->IsReversed() == pUj->IsReversed();
            if (pFi->GetNormal().Dot(CVector3d(pFj->GetNormal())) < 0.0)
                bSame = !bSame;
            if (!bSame)
                continue;
            const bool bControlled = m_pEntities != nullptr && m_pEntities->Contains(pFi);
            if (!bControlled)
                ResolveOverlappingPair(uses[i], uses[j]);
            else
                ResolveOverlappingPair(uses[j], uses[i]);
        }
    }
}

bool CMergeController::ResolveOverlappingPair(CEdgeUse*& pEdgeUse1, CEdgeUse*& pEdgeUse2)
{
    if (pEdgeUse1 == nullptr || pEdgeUse2 == nullptr)
        return false;
    if (pEdgeUse1->GetEdge() != pEdgeUse2->GetEdge())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pEdgeUse1->GetEdge() == pEdgeUse2->GetEdge()");
        return false;
    }
    CLoop* pLoop1 = pEdgeUse1->GetLoop();
    CLoop* pLoop2 = pEdgeUse2->GetLoop();
    CFace* pFace1 = pEdgeUse1->GetFace();
    CFace* pFace2 = pEdgeUse2->GetFace();
    if (pFace1 == pFace2 || pFace1 == nullptr || pFace2 == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pFace1 != pFace2");
        return false;
    }
    const bool bFlipped = pEdgeUse1->IsReversed() != pEdgeUse2->IsReversed();
    if (bFlipped)
        pFace2->Reverse();
    CEdgeUse* pS1 = pEdgeUse1;
    CEdgeUse* pS2 = pEdgeUse2;
    CEdgeUse* pE1 = nullptr;
    CEdgeUse* pE2 = nullptr;
    const int shared = pS1->CountSharedRun(pS1, pS2, pE1, pE2);
    if (shared >= pLoop1->CountEdges())
    {
        if (m_pEntities != nullptr)
            m_pEntities->Remove(pFace1);
        pFace1->EraseFrom(m_pComponent);
        pEdgeUse1 = nullptr;
        if (bFlipped)
            pFace2->Reverse();
        return true;
    }
    if (shared >= pLoop2->CountEdges())
    {
        if (m_pEntities != nullptr)
            m_pEntities->Remove(pFace2);
        pFace2->EraseFrom(m_pComponent);
        pEdgeUse2 = nullptr;
        return true;
    }
    // The rest of a loop lies inside the other face when every corner strictly between the run's
    // ends does (the single edge of a one-use rest by its midpoint).
    auto restInside = [](CEdgeUse* pAfterRun, CEdgeUse* pBeforeRun, CFace* pOther)
    {
        if (pAfterRun == pBeforeRun)
            return pOther->ClassifyPoint(pAfterRun->GetEdge()->GetMidPoint(), g_lengthTolerance, true) ==
                   kPointInside;
        int guard = pAfterRun->GetLoop() != nullptr ? pAfterRun->GetLoop()->CountEdges() : 0;
        for (CEdgeUse* pUse = pAfterRun; pUse != pBeforeRun && guard-- > 0; pUse = pUse->GetNext())
            if (pOther->ClassifyPoint(pUse->GetEnd()->GetPosition(), g_lengthTolerance, true) != kPointInside)
                return false;
        return true;
    };
    if (restInside(pE1->GetNext(), pS1->GetPrevious(), pFace2))
    {
        pLoop2->ReplaceChain(pS2, pE2, pS1->GetPrevious(), pE1->GetNext());
        pEdgeUse2 = nullptr;
        if (bFlipped)
        {
            pFace1->Reverse();
            pFace2->Reverse();
        }
        return true;
    }
    if (restInside(pE2->GetNext(), pS2->GetPrevious(), pFace1))
    {
        pLoop1->ReplaceChain(pS1, pE1, pS2->GetPrevious(), pE2->GetNext());
        pEdgeUse1 = nullptr;
        return true;
    }
    if (bFlipped)
        pFace2->Reverse();
    return false;
}

void CMergeController::CleanUpInnerLoops()
{
    if (m_pEntities == nullptr)
        return;
    CStableSet<CFace> faces;
    std::vector<CEntity*> entities;
    m_pEntities->GetEntities(entities);
    for (CEntity* pEntity : entities)
    {
        if (auto* pFace = dynamic_cast<CFace*>(pEntity))
        {
            faces.insert(pFace);
            std::unique_ptr<CEnumEdgeUse> pUses(pFace->EnumEdgeUses());
            CEdgeUse* pUse = nullptr;
            while (pUses->Next(pUse))
            {
                CEnumEdgeUsePartners partners(pUse);
                CEdgeUse* pPartner = nullptr;
                while (partners.Next(pPartner))
                    if (CFace* pOther = pPartner->GetFace(); pOther != nullptr && SamePlane(pOther, pFace))
                        faces.insert(pOther);
            }
        }
        else if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
        {
            std::unique_ptr<CEnumFace> pFaces(pEdge->EnumFaces());
            CFace* pFace = nullptr;
            while (pFaces->Next(pFace))
                faces.insert(pFace);
        }
    }
    std::vector<CFace*> ordered(faces.begin(), faces.end());
    for (CFace* pFace : ordered)
        if (!IsErased(pFace))
            pFace->RemoveStrayInnerLoops();
}

bool CMergeController::FindFaces(bool bKeepOutsideFaces)
{
    CFaceFinder finder(m_pComponent);
    auto find = [&](CEdge* pEdge)
    {
        finder.SetNestFaces(true);
        finder.FindFaces(pEdge, !bKeepOutsideFaces);
    };
    if (m_mergedVertices.empty())
    {
        std::vector<CEntity*> entities;
        if (m_pEntities != nullptr)
            m_pEntities->GetEntities(entities);
        for (CEntity* pEntity : entities)
        {
            auto* pEdge = dynamic_cast<CEdge*>(pEntity);
            if (pEdge != nullptr && !IsErased(pEdge) && pEdge->GetEdgeUse() == nullptr)
                find(pEdge);
        }
    }
    else
    {
        if (!m_attachedEdgeVector.empty())
            AfxAssertFailedLine(__FILE__, __LINE__, "m_attachedEdgeVector.empty()");
        m_attachedEdgeVector.assign(m_mergedVertexEdges.begin(), m_mergedVertexEdges.end());
        for (size_t i = 0; i < m_attachedEdgeVector.size(); ++i)
        {
            CEdge* pEdge = m_attachedEdgeVector[i];
            if (pEdge == nullptr || IsErased(pEdge))
                continue;
            if (pEdge->GetEdgeUse() == nullptr || (m_pEntities != nullptr && m_pEntities->Contains(pEdge)))
                find(pEdge);
        }
        m_attachedEdgeVector.clear();
    }

    bool bResult = finder.GetNumFaces() > 0;
    bool bHidden = false;
    bool bOnHiddenLayer = false;
    for (int i = 0; i < finder.GetNumFaces(); ++i)
    {
        CFace* pFace = finder.GetFace(i);
        if (pFace == nullptr || IsErased(pFace))
            continue;
        bHidden = bHidden || pFace->IsHiddenFlag();
        bOnHiddenLayer = bOnHiddenLayer || pFace->IsOnHiddenLayer(nullptr);
        if (!m_pComponent->ContainsElement(pFace))
            m_pComponent->AddEntity(pFace);
    }
    if (bHidden || bOnHiddenLayer)
        ShowMergeWarnings(bHidden, bOnHiddenLayer);

    std::vector<CFace*> faces;
    if (m_pEntities != nullptr)
        for (CEntity* pEntity : *m_pEntities)
            if (auto* pFace = dynamic_cast<CFace*>(pEntity))
                faces.push_back(pFace);
    CSubmodelIterator nearby(&m_nearby);
    for (CFace* pFace : faces)
        if (!IsErased(pFace) && CFaceFinder::NestNewFace(pFace, &nearby) >= 1)
            bResult = true;
    return bResult;
}
