// A component as a whole for the view: what it shows (visible bounds, culling against the view's
// filter, extents for zooming), picking through its elements and section planes, and ray queries that
// find the nearest element with the instance path that leads to it.
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/geomfilter.h"
#include "geometry/line3d.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/entity/instancepath.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

bool IsPlacementType(int type)
{
    return type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
}

// Dimensions, construction lines and points are recorded with their depth range ignored.
bool IgnoresDepthRange(int type)
{
    return type == KVR_ConstructionLine || type == KVR_ConstructionPoint ||
           (type >= KVR_Dimension && type <= KVR_DimensionRadial);
}

bool PassesFilter(CDrawingElement* pElement, const IGeomFilter* pFilter)
{
    return pFilter == nullptr || pElement->PassesBoundsTest(*pFilter);
}

void PrefetchEdgeEnds(CDrawingElement* pElement)
{
    if (pElement == nullptr || pElement->GetEntityType() != KVR_Edge)
        return;
    auto* pEdge = static_cast<CEdge*>(pElement);
    __builtin_prefetch(pEdge->GetStart());
    __builtin_prefetch(pEdge->GetEnd());
}

// Edges answer every bounds test. Their own pick meets the volume with the segment clipped by the
// section planes, which only shortens it, so a whole segment that misses the volume cannot be picked.
bool EdgeMissesFilter(CDrawingElement* pElement, const IGeomFilter* pFilter)
{
    if (pFilter == nullptr)
        return false;
    auto* pEdge = static_cast<CEdge*>(pElement);
    const CVertex* pStart = pEdge->GetStart();
    const CVertex* pEnd = pEdge->GetEnd();
    return pStart != nullptr && pEnd != nullptr &&
           !pFilter->TestSegment(pStart->GetPosition(), pEnd->GetPosition());
}

} // namespace

// ---- bounds as a view sees them

void CComponent::AddScreenBounds(IModelView* pView, CBoundingBox3d& box)
{
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return;
    for (CDrawingElement* pElement : m_elements)
        if (pElement != nullptr && !pElement->IsHiddenFlag())
            pElement->AddScreenBounds(pView, box);
}

CBoundingBox3d CComponent::GetVisibleBounds(CComponent* pComponent, const CTransformation& transform,
                                            const CRenderingOptions& options)
{
    CBoundingBox3d box;
    CComponentWalkGuard guard(pComponent);
    if (!guard.Entered())
        return box;
    std::vector<CSectionPlane*> planes;
    std::unique_ptr<IEntityIterator> elements(pComponent->CreateIterator());
    CEntity* pEntity = nullptr;
    while (elements->Next(pEntity))
    {
        auto* pElement = dynamic_cast<CDrawingElement*>(pEntity);
        if (pElement == nullptr)
            continue;
        if (pElement->IsHiddenFlag() && !options.GetDrawHidden())
            continue;
        CLayer* pLayer = nullptr;
        bool bTestLayer = true;
        if (pElement->IsOnDefaultLayer())
        {
            CKorvantaModel* pModel = pElement->GetModel();
            if (pModel == nullptr)
            {
                KV_ASSERT(pModel != NULL);
                bTestLayer = false;
            }
            else if (pElement->GetParent() == pModel->GetRootComponent())
            {
                CLayerManager* pLayers = pModel->GetRootComponent()->GetLayerManager();
                pLayer = pLayers != nullptr ? pLayers->GetDefaultLayer() : nullptr;
            }
            else
            {
                bTestLayer = false;
            }
        }
        else
        {
            pLayer = pElement->GetLayer();
        }
        if (bTestLayer && pLayer != nullptr && pLayer->IsHidden())
            continue;
        const int type = pElement->GetEntityType();
        if (type == KVR_SectionPlane)
        {
            planes.push_back(static_cast<CSectionPlane*>(pElement));
        }
        else if (IsPlacementType(type))
        {
            auto* pInstance = static_cast<CComponentInstance*>(pElement);
            if (pInstance->GetDefinition() != nullptr)
                box += GetVisibleBounds(pInstance->GetDefinition(), transform * pInstance->GetTransform(),
                                        options);
        }
        else
        {
            pElement->AddTransformedBounds(transform, box);
        }
    }
    for (CSectionPlane* pPlane : planes)
        pPlane->AddTransformedBounds(transform, box);
    return box;
}

int CComponent::TestBoundsInView(IModelView* pView)
{
    IGeomFilter* pFilter = pView != nullptr ? pView->GetGeomFilter() : nullptr;
    if (pFilter == nullptr)
        return 1;
    GetBounds();
    // Construction lines may be infinite: no box holds them.
    if (m_hasConstructionLines)
        return 1;
    bool bWholeInside = false;
    const CBoundingBox3d bounds = m_bounds;
    if (!pFilter->TestBoundingBox(bounds, bWholeInside))
        return 0;
    if (!bWholeInside)
        return 1;
    pView->PushGeomFilter(nullptr);
    return -1;
}

// ---- picking and rays

int CComponent::Pick(IPickHelper& pick)
{
    KV_ASSERT(m_transform.IsIdentity());
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return 0;
    ISketchView* pView = pick.GetView();
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    CSectionPlane* pActive = GetActiveSectionPlane(pOptions);
    if (pActive != nullptr)
        pick.PushSectionPlane(pActive, false);

    const int mode = pick.GetPickMethod();
    IGeomFilter* pFilter = pick.GetGeomFilter();
    bool bSomePicked = false;
    bool bSomeMissed = false;
    bool bSomeNotPickable = false;
    // Only a window pick tells hidden elements from missed ones; the others may test the cached
    // bounds first, which turns most elements away before the costlier visibility rules run.
    const bool bBoundsFirst = mode != kPickWindow && mode != kPickSelectAll;
    // A picked element may change the list (a pick that selects): the elements are gathered before
    // any is picked. A pick that tests bounds first gathers only those its volume may meet, so a
    // point pick in a large model neither copies the whole list nor looks at an element twice.
    std::vector<CDrawingElement*> elements;
    if (!bBoundsFirst)
        elements = m_elements;
    else
    {
        const size_t count = m_elements.size();
        for (size_t i = 0; i < count; ++i)
        {
            // Most elements are turned away after a look at their data: fetch it ahead, the
            // elements first, then the ends of the edges among them.
            if (i + 16 < count && m_elements[i + 16] != nullptr)
                __builtin_prefetch(m_elements[i + 16]);
            if (i + 8 < count)
                PrefetchEdgeEnds(m_elements[i + 8]);
            CDrawingElement* pElement = m_elements[i];
            if (pElement == nullptr)
                continue;
            const int type = pElement->GetEntityType();
            if (type == KVR_SectionPlane || !PassesFilter(pElement, pFilter))
                continue;
            if (type == KVR_Edge && EdgeMissesFilter(pElement, pFilter))
                continue;
            elements.push_back(pElement);
        }
    }
    for (CDrawingElement* pElement : elements)
    {
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        if (type == KVR_SectionPlane)
            continue;
        if (!pick.IsElementVisible(pElement))
        {
            bSomeNotPickable = true;
            continue;
        }
        if (!bBoundsFirst && mode != kPickSelectAll && !PassesFilter(pElement, pFilter))
        {
            bSomeMissed = true;
            continue;
        }
        const int result = pElement->Pick(pick);
        if ((result & 1) != 0)
        {
            bSomePicked = true;
            if (!IsPlacementType(type))
                pick.AddPickRecord(pElement, IgnoresDepthRange(type), false);
        }
        else if ((result & 2) != 0)
        {
            bSomeNotPickable = true;
        }
        else
        {
            bSomeMissed = true;
        }
    }
    if (pActive != nullptr)
        pick.PopSectionPlane(false);

    pFilter = pick.GetGeomFilter();
    for (CSectionPlane* pPlane : GetSectionPlanes())
    {
        if (!PassesFilter(pPlane, pFilter))
        {
            bSomeMissed = true;
            continue;
        }
        const int result = pPlane->Pick(pick);
        if ((result & 1) != 0)
        {
            bSomePicked = true;
            pick.AddPickRecord(pPlane, false, true);
        }
        else if ((result & 2) != 0)
        {
            bSomeNotPickable = true;
        }
        else
        {
            bSomeMissed = true;
        }
    }

    if (mode == kPickWindow)
    {
        if (bSomeMissed)
            return 0;
        if (!bSomePicked)
        {
            KV_ASSERT(bSomeNotPickable);
            return 2;
        }
        return 1;
    }
    return bSomePicked ? 1 : 0;
}

bool CComponent::GetPickDepth(IPickHelper&, double& dNear, double& dFar)
{
    KV_ASSERT(0);
    dNear = 0.0;
    dFar = 0.0;
    return false;
}

int CComponent::Intersect(const CRay3d& ray, CPoint3d& point)
{
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return 0;
    int keptCode = 0;
    double keptDistance = DBL_MAX;
    CPoint3d candidate(0.0, 0.0, 0.0);
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        const int code = pElement->Intersect(ray, candidate);
        const double distance = candidate.DistanceTo(ray);
        if (keptCode == 0 || distance < keptDistance)
        {
            keptCode = code;
            keptDistance = distance;
            point = candidate;
        }
    }
    return keptCode;
}

bool CComponent::IntersectPickRay(const CLine3d& line, double scale, CPoint3d& hit, CInstancePath& path,
                                  bool bSkipHidden)
{
    if (bSkipHidden && IsHiddenFlag())
        return false;
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return false;
    CBoundingBox3d bounds = GetBounds();
    if (bounds.IsEmpty())
        return false;
    bounds.Expand(CVector3d(g_lengthTolerance, g_lengthTolerance, g_lengthTolerance));
    if (!line.ClipToBox(bounds))
        return false;

    double best = std::numeric_limits<double>::infinity();
    CInstancePath bestPath;
    bool bHit = false;
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        CInstancePath localPath;
        CPoint3d localHit;
        if (!pElement->IntersectPickRay(line, scale, localHit, localPath, bSkipHidden))
            continue;
        const double t = scale * line.GetParameter(localHit);
        if (std::isnan(t) || t < g_lengthTolerance || !(t < best))
            continue;
        best = t;
        hit = localHit;
        bHit = true;
        if (localPath.IsEmpty())
            bestPath.Set(pElement);
        else
            bestPath = localPath;
    }
    if (bHit)
        path.Append(bestPath);
    return bHit;
}

bool CComponent::IntersectRay(const CRay3d& ray, double scale, CPoint3d& hit, CInstancePath& path,
                              bool bSkipHidden)
{
    return IntersectPickRay(CLine3d(ray, false, true), scale, hit, path, bSkipHidden);
}
