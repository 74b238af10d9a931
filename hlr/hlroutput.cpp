// The walk that sends every line of the model through the hider: edges with their line extensions,
// the cut lines of active section planes, and the dimensions and texts, which draw themselves through
// the run's view so that the run captures what they draw.
#include <memory>

#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "hlr/hlr.h"
#include "hlr/hlrscopes.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/draw/sectionplaneslice.h"
#include "model/options/renderingoptions.h"
#include "model/text/dimension.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::g_lengthTolerance;

namespace
{
// Annotations whose anchor points lie this far behind an active section plane are cut away.
constexpr double kCutAwayTolerance = 0.001;

bool HasVisibleFace(CEdge* pEdge, ISketchView* pView)
{
    std::unique_ptr<CEnumFace> faces(pEdge->EnumFaces());
    CFace* pFace = nullptr;
    while (faces && faces->Next(pFace))
    {
        if (pFace != nullptr && pFace->IsVisible(pView))
            return true;
    }
    return false;
}
} // namespace

int CountActiveClipPlanes(const CHlr& run)
{
    int count = 0;
    for (const CHlrClipPlane* pPlane = run.GetClipPlanes(); pPlane != nullptr; pPlane = pPlane->m_pNext)
    {
        if (pPlane->IsActive())
            ++count;
    }
    return count;
}

// ---- clip planes

CHlrClipPlane* CHlr::PushSectionClipPlane(CComponent* pComponent, const CTransformation& M)
{
    CHlrClipPlane* pClip = PushClipPlane();
    CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
    if (pOptions == nullptr || (pOptions->GetSectionDisplayFlags() & kSectionDisplayCuts) == 0)
        return pClip;
    CSectionPlane* pPlane = pComponent->GetActiveSectionPlane(pOptions);
    if (pPlane == nullptr)
        return pClip;
    // A selected plane would give its highlight colour: the cut prints in its own colour.
    const bool bSelected = pPlane->IsSelected();
    pPlane->SetSelectedFlag(false);
    pClip->Set(M * pPlane->GetPlane(), pPlane->GetLayer(), pPlane->GetDrawColor(m_pView));
    pPlane->SetSelectedFlag(bSelected);
    return pClip;
}

bool CHlr::IsCutAwayByClipPlanes(const CPoint3d& point)
{
    const CPoint3d p = m_viewTransform * (m_pView != nullptr ? m_pView->GetTransformation() * point : point);
    for (const CHlrClipPlane* pPlane = m_pClipPlanes; pPlane != nullptr; pPlane = pPlane->m_pNext)
    {
        if (pPlane->IsActive() && pPlane->m_plane.SignedDistanceTo(p) <= -kCutAwayTolerance)
            return true;
    }
    return false;
}

// ---- the walk

void CHlr::OutputEntities(CComponent* pComponent, const CTransformation& M)
{
    if (pComponent == nullptr)
        return;
    // A definition that holds itself (a broken file) is walked once.
    CComponentWalkGuard guard(pComponent);
    if (!guard.Entered())
        return;
    CHlrClipPlaneScope clipScope(*this, pComponent, M);
    if (!m_bNoHiding)
        m_items.PrepareSlot();

    if (clipScope.Plane()->IsActive())
    {
        CRenderingOptions* pOptions = m_pView->GetRenderingOptions();
        m_bHideSectionLines = false;
        CSectionPlane* pPlane = pComponent->GetActiveSectionPlane(pOptions);
        if (CSectionPlaneSlice* pSlice = pPlane != nullptr ? pPlane->GetSlice(m_pView, false) : nullptr)
            OutputSectionSlice(pSlice->GetRoot(), M);
    }

    std::unique_ptr<IEntityIterator> it(pComponent->CreateIterator());
    CEntity* pEntity = nullptr;
    while (it && it->Next(pEntity))
    {
        if (pEntity == nullptr)
            continue;
        StepProgress();
        const int type = pEntity->GetEntityType();
        if (type == KVR_Edge)
        {
            // An edge's segments wait to be hidden with those of the edges after it.
            CHlrRestore<bool> batching(m_bBatching);
            m_bBatching = true;
            OutputEdge(static_cast<CEdge*>(pEntity), M);
            continue;
        }
        // A face, of which a model has the most, is neither a dimension nor a text: told without the
        // casts' search, which compares the classes' names.
        if (type == KVR_Face)
            continue;
        const bool bInstance = type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
        auto* pDimension = bInstance ? nullptr : dynamic_cast<CDimension*>(pEntity);
        auto* pText = bInstance || pDimension != nullptr ? nullptr : dynamic_cast<CText*>(pEntity);
        // What this walk leaves to others (a face, which the items draw) neither draws nor changes
        // what the routing reads: the segments wait on. A model of loose faces lists each face among
        // its edges, and a flush at every face would hide its edges a handful at a time.
        if (!bInstance && pDimension == nullptr && pText == nullptr)
            continue;
        // An instance, a dimension or a text may change what the waiting segments' routing reads, or
        // draw on its own.
        HidePending();
        if (bInstance)
        {
            auto* pInstance = static_cast<CComponentInstance*>(pEntity);
            if (!pInstance->IsVisible(m_pView))
                continue;
            const CTransformation placement = pInstance->GetDrawTransform(m_pView);
            CHlrInstanceScope scope(m_pView, pInstance, placement);
            OutputEntities(pInstance->GetDefinition(), M * placement);
        }
        else if (pDimension != nullptr)
        {
            OutputDimension(pDimension);
        }
        else
        {
            OutputText(pText);
        }
    }
    HidePending();
}

void CHlr::OutputEdge(CEdge* pEdge, const CTransformation& M)
{
    CVertex* pStart = pEdge->GetStart();
    CVertex* pEnd = pEdge->GetEnd();
    if (pStart == nullptr || pEnd == nullptr)
        return;
    CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
    const bool bVisible = pEdge->IsVisible(m_pView);
    const bool bSoftLine = pEdge->IsSoft(pOptions) && !IsProfileEdge(pEdge);
    if (!m_bAllEdges)
    {
        if (bSoftLine || !bVisible)
            return;
    }
    else if (!bVisible && !HasVisibleFace(pEdge, m_pView))
    {
        return;
    }

    CPoint3d s = pStart->GetPosition();
    CPoint3d e = pEnd->GetPosition();
    const bool bExtend =
        pOptions != nullptr && pOptions->GetEdgeDisplayMode() != 0 && pOptions->GetExtendLines();
    if (bExtend && !(m_bRegions && (!bVisible || bSoftLine)))
    {
        if (!m_bRegions)
        {
            // One segment covers the edge and both extensions.
            pEdge->ComputeEdgeExtension(s, e, m_pView);
        }
        else
        {
            // Separate pieces, so that the edge keeps its true end points in the arrangement.
            CPoint3d s2 = s, e2 = e;
            pEdge->ComputeEdgeExtension(s2, e2, m_pView);
            if (!s2.IsEqual(s, g_lengthTolerance))
                HideSegment(1, pEdge, M * s2, M * s);
            if (!e2.IsEqual(e, g_lengthTolerance))
                HideSegment(1, pEdge, M * e2, M * e);
        }
    }
    HideSegment(1, pEdge, M * s, M * e);
}

void CHlr::OutputDimension(CDimension* pDimension)
{
    if (!pDimension->IsVisible(m_pView))
        return;
    if (auto* pLinear = dynamic_cast<CDimensionLinear*>(pDimension))
    {
        CTransformation frame;
        CPoint3d points[6];
        pLinear->GetLocalGeometry(frame, points);
        bool bCutAway = false;
        if (m_pView != nullptr)
        {
            m_pView->PushTransform(frame, false);
            bCutAway = IsCutAwayByClipPlanes(points[0]) || IsCutAwayByClipPlanes(points[1]);
            m_pView->PopTransform(false);
        }
        if (bCutAway)
            return;
    }
    else if (auto* pRadial = dynamic_cast<CDimensionRadial*>(pDimension))
    {
        CPoint3d leaderEnd, marked, opposite;
        pRadial->GetLeaderPoints(leaderEnd, marked, opposite);
        if (IsCutAwayByClipPlanes(marked) || (pRadial->IsDiameter() && IsCutAwayByClipPlanes(opposite)))
            return;
    }
    pDimension->Draw(m_pView);
}

void CHlr::OutputText(CText* pText)
{
    if (!pText->IsVisible(m_pView))
        return;
    if (pText->HasLeader() && IsCutAwayByClipPlanes(pText->GetPoint()))
        return;
    // Drawing may switch hiding off through the view's depth function.
    CHlrRestore<bool> restore(m_bNoHiding);
    pText->Draw(m_pView);
}

// ---- section cuts

void CHlr::OutputSectionSlice(CElementSlice* pElement, const CTransformation& M)
{
    if (pElement == nullptr)
        return;
    if (!m_bHideSectionLines)
    {
        if (CComponentDefinition* pDefinition = pElement->GetDefinition())
        {
            // Instances turning towards the camera show their cut edge-on: it only splits regions.
            if (CComponentBehavior* pBehavior = pDefinition->GetBehavior())
                m_bHideSectionLines = pBehavior->GetAlwaysFaceCamera();
        }
    }
    auto* pContainer = dynamic_cast<CComponentSlice*>(pElement);
    if (pContainer == nullptr)
        return;
    for (CElementSlice* pChild : pContainer->m_children)
    {
        if (pChild == nullptr || !pChild->IsVisible(m_pView))
            continue;
        if (auto* pEdgeSlice = dynamic_cast<CEdgeSlice*>(pChild))
        {
            HideSegment(0, nullptr, M * pEdgeSlice->m_start, M * pEdgeSlice->m_end);
        }
        else if (auto* pFaceSlice = dynamic_cast<CFaceSlice*>(pChild))
        {
            for (const CFaceSlice::CutSegment& segment : pFaceSlice->m_cutSegments)
                HideSegment(0, nullptr, M * segment.start, M * segment.end);
        }
        else if (auto* pInstanceSlice = dynamic_cast<CInstanceSlice*>(pChild))
        {
            if (CComponentInstance* pInstance = pInstanceSlice->GetInstance())
                OutputSectionSlice(pInstanceSlice->m_pDefinitionSlice, M * pInstance->GetTransform());
        }
    }
}

void CHlr::OutputActiveSectionCut(CComponent* pComponent, const CTransformation& M)
{
    if (pComponent == nullptr)
        return;
    CHlrClipPlaneScope clipScope(*this, pComponent, M);
    if (!clipScope.Plane()->IsActive())
        return;
    CSectionPlane* pPlane = pComponent->GetActiveSectionPlane(m_pView->GetRenderingOptions());
    CSectionPlaneSlice* pSlice = pPlane != nullptr ? pPlane->GetSlice(m_pView, false) : nullptr;
    if (pSlice == nullptr)
        return;
    CHlrRestore<bool> restore(m_bNoHiding);
    m_bNoHiding = true;
    OutputSectionSlice(pSlice->GetRoot(), M);
}

void CHlr::RunSectionCut(const CTransformation& M)
{
    OutputActiveSectionCut(m_pRoot, M);
}
