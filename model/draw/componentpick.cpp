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
#include "model/entity/changegeneration.h"
#include "model/entity/instancepath.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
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

// A box in floats that holds the box in doubles.
struct FloatBox
{
    float lo[3];
    float hi[3];
};

float Below(double v)
{
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, -HUGE_VALF) : f;
}

float Above(double v)
{
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) < v ? std::nextafter(f, HUGE_VALF) : f;
}

} // namespace

struct CComponent::PickBoxes
{
    unsigned long long generation = 0;
    const CDrawingElement* const* elements = nullptr;
    size_t count = 0;
    // Per element: a box to test, or none (an element of another kind, which the pick tests itself).
    std::vector<FloatBox> boxes;
    std::vector<unsigned char> boxed;
};

namespace
{

// Whether the volume may meet the box: no plane has the whole box on its outer side.
bool VolumeMayMeet(const CGeomFilterVolume& volume, int planes, const FloatBox& box)
{
    for (int i = 0; i < planes; ++i)
    {
        const CPlane& plane = volume.m_planes[i];
        const double x = plane.m_a >= 0.0 ? box.lo[0] : box.hi[0];
        const double y = plane.m_b >= 0.0 ? box.lo[1] : box.hi[1];
        const double z = plane.m_c >= 0.0 ? box.lo[2] : box.hi[2];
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

const CComponent::PickBoxes& CComponent::UpdatePickBoxes()
{
    if (!m_pPickBoxes)
        m_pPickBoxes = std::make_shared<PickBoxes>();
    PickBoxes& kept = *m_pPickBoxes;
    const unsigned long long generation = model_changes::Generation();
    if (kept.generation == generation && kept.elements == m_elements.data() &&
        kept.count == m_elements.size())
        return kept;
    kept.generation = generation;
    kept.elements = m_elements.data();
    kept.count = m_elements.size();
    kept.boxes.resize(kept.count);
    kept.boxed.assign(kept.count, 0);
    for (size_t i = 0; i < kept.count; ++i)
    {
        CDrawingElement* pElement = m_elements[i];
        const int type = pElement != nullptr ? pElement->GetEntityType() : -1;
        CBoundingBox3d box;
        if (type == KVR_Face)
            box = static_cast<CFace*>(pElement)->GetCachedBoundingBox();
        else if (type == KVR_Edge)
        {
            auto* pEdge = static_cast<CEdge*>(pElement);
            if (pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
                continue;
            box.Add(pEdge->GetStart()->GetPosition());
            box.Add(pEdge->GetEnd()->GetPosition());
        }
        else
            continue;
        if (box.IsEmpty() || !box.IsValid())
            continue;
        const CPoint3d lo = box.GetMin(), hi = box.GetMax();
        kept.boxes[i] = FloatBox{{Below(lo.m_x), Below(lo.m_y), Below(lo.m_z)},
                                 {Above(hi.m_x), Above(hi.m_y), Above(hi.m_z)}};
        kept.boxed[i] = 1;
    }
    return kept;
}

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
                !VolumeMayMeet(*pVolume, planes, pBoxes->boxes[i]))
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
