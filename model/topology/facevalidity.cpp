// The face's validity check: its loops, inner loops that must go, its back material and a plane
// that no longer holds its vertices (refitted, or the face triangulated).
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/entity/validitypass.h"
#include "model/materials/material.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

bool IsFinitePlane(const CPlane& plane)
{
    return std::isfinite(plane.m_a) && std::isfinite(plane.m_b) && std::isfinite(plane.m_c) &&
           std::isfinite(plane.m_d);
}

// Whether a vertex lies off the face's plane by the length tolerance or more, the vertices taken as the
// face's enumerator gives them (loop by loop; a null loop or one without uses ends the walk), on the
// stack: a check of every face allocates nothing.
bool HasVertexOffPlane(const CFace& face)
{
    const CPlane& plane = face.GetPlane();
    for (int i = 0; i < face.CountLoops(); ++i)
    {
        CLoop* pLoop = face.GetLoop(i);
        if (pLoop == nullptr)
            break;
        CEnumEdgeUseLoop uses(pLoop);
        CEdgeUse* pUse = nullptr;
        if (!uses.Next(pUse, true))
            break;
        do
        {
            if (plane.DistanceTo(pUse->GetStart()->GetPosition()) >= g_lengthTolerance)
                return true;
        } while (uses.Next(pUse, true));
    }
    return false;
}

} // namespace

int CFace::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    const CLazyEntityDescription description(this);

    CLoop* pFirst = m_loops.IsEmpty() ? nullptr : m_loops[0];
    if (pFirst == nullptr)
    {
        AppendToMessageLog(20846u, static_cast<LPCTSTR>(description));
        return SetValidityStatus(this, 2, pStatuses);
    }
    if (!pFirst->IsKindOf(RUNTIME_CLASS(CLoop)))
    {
        AppendToMessageLog(20846u, static_cast<LPCTSTR>(description));
        StoreStatus(pFirst, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (!pFirst->IsOuter())
    {
        AppendToMessageLog(20846u, static_cast<LPCTSTR>(description));
        StoreStatus(pFirst, 2, pStatuses);
        return SetValidityStatus(this, 2, pStatuses);
    }

    std::vector<CLoop*> removals;
    auto listForRemoval = [&](CLoop* pLoop)
    {
        if (std::find(removals.begin(), removals.end(), pLoop) == removals.end())
            removals.push_back(pLoop);
    };
    const int nLoops = m_loops.GetSize();
    for (int i = 0; i < nLoops; ++i)
    {
        CLoop* pLoop = m_loops[i];
        if (pLoop == nullptr || !pLoop->IsKindOf(RUNTIME_CLASS(CLoop)))
        {
            AppendToMessageLog(21716u, i, static_cast<LPCTSTR>(description));
            StoreStatus(pLoop, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses == nullptr)
            continue;
        if (pLoop->CheckValidity(mode, pStatuses) != 0)
        {
            if (i == 0)
            {
                AppendToMessageLog(21803u, i, static_cast<LPCTSTR>(description));
                return SetValidityStatus(this, 2, pStatuses);
            }
            if (mode != 2)
            {
                AppendToMessageLog(21730u, i, static_cast<LPCTSTR>(description));
                if (mode == 1)
                    listForRemoval(pLoop);
                else
                    status = 1;
            }
        }
        if (mode != 2 && pLoop->GetFace() != this)
        {
            AppendToMessageLog(20847u, static_cast<LPCTSTR>(GetEntityDescription(pLoop)),
                               static_cast<LPCTSTR>(description));
            if (ReportValidityFix(this, mode))
                pLoop->SetFace(this);
            else
                status = 1;
        }
    }
    if (mode == 2)
        return status == 0 ? 0 : SetValidityStatus(this, status, pStatuses);

    if (m_loops.GetSize() >= 2)
    {
        std::vector<CLoop*> outside;
        std::vector<CLoop*> nested;
        std::vector<CLoop*> duplicate;
        ClassifyInnerLoops(outside, nested, duplicate, false);
        for (auto [pList, nMessage] : {std::pair{&nested, 21918u}, std::pair{&duplicate, 21919u}})
        {
            for (CLoop* pLoop : *pList)
            {
                if (std::find(removals.begin(), removals.end(), pLoop) != removals.end())
                    continue;
                AppendToMessageLog(nMessage, static_cast<LPCTSTR>(GetEntityDescription(pLoop)),
                                   static_cast<LPCTSTR>(description));
                if (ReportValidityFix(this, mode))
                    listForRemoval(pLoop);
                else
                    status = 1;
            }
        }
    }
    for (CLoop* pLoop : removals)
    {
        RecordChange(true);
        RemoveLoop(pLoop, true);
    }
    if (mode == 1)
    {
        for (int i = 0; i < m_loops.GetSize(); ++i)
            m_loops[i]->RemoveDegenerateEdges();
    }

    if (m_pBackMaterial != nullptr)
    {
        if (!m_pBackMaterial->IsKindOf(RUNTIME_CLASS(CMaterial)))
        {
            AppendToMessageLog(21774u, static_cast<LPCTSTR>(description));
            if (ReportValidityFix(this, mode))
            {
                // Not a material: nothing of it can be released.
                RecordChange(true);
                m_pBackMaterial = nullptr;
            }
            else
            {
                status = 1;
            }
        }
        else if (pStatuses != nullptr)
        {
            const int materialStatus = m_pBackMaterial->CheckValidity(mode, pStatuses);
            if (materialStatus >= 2)
            {
                StoreStatus(m_pBackMaterial, materialStatus, pStatuses);
                return SetValidityStatus(this, materialStatus, pStatuses);
            }
            if (materialStatus == 1)
                status = 1;
        }
    }

    if (m_loops.IsEmpty())
    {
        AppendToMessageLog(20845u, static_cast<LPCTSTR>(description));
        return SetValidityStatus(this, 2, pStatuses);
    }
    if (!IsFinitePlane(m_plane))
    {
        AppendToMessageLog(21773u, static_cast<LPCTSTR>(description));
        return SetValidityStatus(this, 2, pStatuses);
    }

    if (HasVertexOffPlane(*this))
    {
        AppendToMessageLog(20856u, static_cast<LPCTSTR>(description));
        CPlane fitted;
        const bool bFitted = ComputePlane(&fitted, mode == 1);
        if (bFitted && IsPlanar(&fitted))
        {
            if (!ReportValidityFix(this, mode))
                status = 1;
        }
        else if (ReportValidityFix(this, mode))
        {
            auto* pParent = dynamic_cast<CComponent*>(GetParent());
            std::vector<CFace*> faces;
            std::vector<CEdge*> edges;
            // A replaced face is only set aside while a validity run goes on; from here on this
            // face is a key, nothing more.
            CFace* pSelf = this;
            if (!Triangulate(pParent, nullptr, faces, edges, true))
            {
                AppendToMessageLog(u"\n");
                return SetValidityStatus(pSelf, 2, pStatuses);
            }
            for (CFace* pFace : faces)
            {
                // A piece stays only as the next check will find it: with an area, on a plane
                // fitted to it. Corners far enough out defeat the fit (or its rounding leaves one
                // off the plane); such a piece kept here would be removed by the check before the
                // model is saved, and the copy would not read back as the repaired model.
                if (std::fabs(pFace->GetArea()) >= g_lengthTolerance && pFace->ComputePlane(nullptr, true) &&
                    IsFinitePlane(pFace->GetPlane()) && !HasVertexOffPlane(*pFace))
                    continue;
                CValidityPass::EraseFrom(pFace, pParent);
            }
            return status == 0 ? 0 : SetValidityStatus(pSelf, status, pStatuses);
        }
        else
        {
            status = 1;
        }
    }
    return status == 0 ? 0 : SetValidityStatus(this, status, pStatuses);
}

void CFace::SettleReadFace()
{
    // Listed by its component, the face has all its full check looks at read: one outer loop, sound as
    // read, with its corners on the plane. A material or a layer waits for the model's lists, inner
    // loops for their classification: such a face is left to the run, as is any other; no proof counts
    // on a face's.
    if (CValidityPass::GetReadRun() == 0 || GetRuntimeClass() != RUNTIME_CLASS(CFace) || !IsPlainSound(0) ||
        m_pMaterial != nullptr || m_pLayer != nullptr || m_pBackMaterial != nullptr || m_loops.GetSize() != 1)
        return;
    const CLoop* pLoop = m_loops[0];
    if (pLoop == nullptr || !pLoop->IsOuter() || pLoop->GetFace() != this || !pLoop->IsSoundAsRead() ||
        !std::isfinite(m_plane.m_a) || !std::isfinite(m_plane.m_b) || !std::isfinite(m_plane.m_c) ||
        !std::isfinite(m_plane.m_d))
        return;
    const CEdgeUse* const pFirst = pLoop->GetFirstEdgeUse();
    const CEdgeUse* pUse = pFirst;
    do
    {
        if (m_plane.DistanceTo(pUse->GetStart()->GetPosition()) >= g_lengthTolerance)
            return;
        pUse = pUse->GetNext();
    } while (pUse != pFirst);
    SettleReadSound(RUNTIME_CLASS(CFace), true);
}
