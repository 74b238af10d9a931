// A component as a whole for the view: what it shows (culling against the view's filter, extents for
// zooming) and picking through its elements and section planes.
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/geomfilter.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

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

// Whether the volume may meet the box from lo to hi: no plane has the whole box on its outer side.
bool VolumeMayMeet(const CGeomFilterVolume& volume, int planes, const float lo[3], const float hi[3])
{
    for (int i = 0; i < planes; ++i)
    {
        const CPlane& plane = volume.m_planes[i];
        const double x = plane.m_a >= 0.0 ? lo[0] : hi[0];
        const double y = plane.m_b >= 0.0 ? lo[1] : hi[1];
        const double z = plane.m_c >= 0.0 ? lo[2] : hi[2];
        // A hair of slack against the rounding of corners other than the exact box's.
        const double terms[4] = {plane.m_a * x, plane.m_b * y, plane.m_c * z, plane.m_d};
        const double slack =
            1e-12 * (std::fabs(terms[0]) + std::fabs(terms[1]) + std::fabs(terms[2]) + std::fabs(terms[3]));
        if (terms[0] + terms[1] + terms[2] + terms[3] > slack)
            return false;
    }
    return true;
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

// ---- picking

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
    // A volume's planes turn most faces and edges away by their kept boxes, read side by side; the
    // elements themselves are looked at only where the boxes may meet the volume.
    const auto* pVolume = bBoundsFirst ? dynamic_cast<const CGeomFilterVolume*>(pFilter) : nullptr;
    const PickBoxes* pBoxes = pVolume != nullptr ? &UpdatePickBoxes() : nullptr;
    const int planes = pVolume != nullptr ? pVolume->CountPresentPlanes() : 0;
    if (!bBoundsFirst)
        elements = m_elements;
    else
    {
        const size_t count = m_elements.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (pBoxes != nullptr && pBoxes->boxed[i] != 0 &&
                !VolumeMayMeet(*pVolume, planes, pBoxes->boxes[i].lo, pBoxes->boxes[i].hi))
                continue;
            // Without kept boxes most elements are turned away after a look at their data: fetch
            // it ahead, the elements first, then the ends of the edges among them.
            if (pBoxes == nullptr && i + 16 < count && m_elements[i + 16] != nullptr)
                __builtin_prefetch(m_elements[i + 16]);
            if (pBoxes == nullptr && i + 8 < count)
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
            if (!IsInstanceType(type))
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
