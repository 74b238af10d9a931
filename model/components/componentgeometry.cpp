// A component's geometric queries, which need no view: what a view with given options shows of it,
// the kept boxes a pick tests first, ray hits with the instance path that leads to the element hit,
// and whether its contents form closed solids for the shadow pass.
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/line3d.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/changegeneration.h"
#include "model/entity/instancepath.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

// The nearest float at or below the double, and at or above it.
float FloatBelow(double v)
{
    const auto f = static_cast<float>(v);
    // Conversion rounds to the nearest float, which can land on the wrong side: 0.1 becomes
    // 0.10000000149, above it, and one step down gives 0.09999999404. A box made from plainly
    // converted corners could leave out a sliver of its element and lose a hit there.
    return static_cast<double>(f) > v ? std::nextafter(f, -HUGE_VALF) : f;
}

float FloatAbove(double v)
{
    const auto f = static_cast<float>(v);
    // Here the step goes up: 0.7 converts to 0.69999998808, below it, and becomes 0.70000004768. A
    // value that a float holds exactly, such as 0.5, stays as it is in both functions.
    return static_cast<double>(f) < v ? std::nextafter(f, HUGE_VALF) : f;
}

// A face that keeps its neighbours' shadow volumes from closing.
bool BreaksSolid(CFace* pFace)
{
    if (pFace->IsHiddenFlag() || !pFace->CastsShadows())
        return true;
    // Both sides are looked at, and one see-through material is enough. A side without a material
    // does not count against the face.
    for (CMaterial* pMaterial : {pFace->GetMaterial(), pFace->GetBackMaterial()})
        if (pMaterial != nullptr && (pMaterial->IsTransparent() || !pMaterial->IsTextureOpaque()))
            return true;
    return false;
}

} // namespace

// ---- what a view shows

CBoundingBox3d CComponent::GetVisibleBounds(CComponent* pComponent, const CTransformation& transform,
                                            const CRenderingOptions& options)
{
    CBoundingBox3d box;
    // The recursion below enters definitions through their instances; a component the guard
    // refuses gives an empty box instead of being descended into again.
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
        // An element on the default layer is tested against that layer only when it lies directly
        // in the root component. Inside a definition it shows with the instance that holds it,
        // whose own layer was tested before the recursion came here. An element on another layer
        // follows that layer at every depth.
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
        // Section planes wait until the other elements are in, so the box each one receives
        // already covers everything else this component shows.
        if (type == KVR_SectionPlane)
        {
            planes.push_back(static_cast<CSectionPlane*>(pElement));
        }
        else if (IsInstanceType(type))
        {
            // Descending here, instead of asking the instance for its box, applies the hidden and
            // layer tests to the nested contents too. The instance's transformation stands on the
            // right because it acts first: contents go into this component's coordinates, then out
            // through the caller's transformation.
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

// ---- picks and rays

const CComponent::PickBoxes& CComponent::UpdatePickBoxes()
{
    if (!m_pPickBoxes)
        m_pPickBoxes = std::make_shared<PickBoxes>();
    PickBoxes& kept = *m_pPickBoxes;
    const unsigned long long generation = model_changes::Generation();
    // The boxes are found by element index, so they hold only while the model's generation, the
    // address of the element array and its length are all unchanged. If one differs, every box is
    // computed again.
    if (kept.generation == generation && kept.elements == m_elements.data() &&
        kept.count == m_elements.size())
        return kept;
    kept.generation = generation;
    kept.elements = m_elements.data();
    kept.count = m_elements.size();
    kept.boxes.resize(kept.count);
    // The flags start at 0 while resize leaves old corners in place, so a box may be read only
    // where its flag is 1. Edges lacking an end, other element types and empty or invalid boxes
    // keep 0.
    kept.boxed.assign(kept.count, 0);
    for (size_t i = 0; i < kept.count; ++i)
    {
        CDrawingElement* pElement = m_elements[i];
        const int type = pElement != nullptr ? pElement->GetEntityType() : -1;
        CBoundingBox3d box;
        if (type == KVR_Face)
            box = static_cast<CFace*>(pElement)->GetBoundingBox();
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
        kept.boxes[i] = PickBoxes::Box{{FloatBelow(lo.m_x), FloatBelow(lo.m_y), FloatBelow(lo.m_z)},
                                       {FloatAbove(hi.m_x), FloatAbove(hi.m_y), FloatAbove(hi.m_z)}};
        kept.boxed[i] = 1;
    }
    return kept;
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

// Tries the elements in turn and keeps the hit nearest the line's start. On a miss the caller's
// hit and path stay untouched; on a hit the path from this component down to the element is
// appended.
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
    // A flat component, such as one horizontal face, has a box without thickness that rounding
    // could make the line miss. The tolerance gives it some.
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
        // The scale turns the line's local parameter into the caller's model lengths: parameter 5
        // at scale 2 counts as 10. Without it the tolerance below would mean something different
        // inside each scaled instance.
        const double t = scale * line.GetParameter(localHit);
        // Drops hits at or behind the start and parameters that are not a number. Of two hits at
        // the same distance the earlier element stays, since only a smaller value replaces the
        // best.
        if (std::isnan(t) || t < g_lengthTolerance || !(t < best))
            continue;
        best = t;
        hit = localHit;
        bHit = true;
        // An instance returns a path that begins with itself; an element that leaves the path
        // empty becomes the whole path.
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

// ---- the shadow pass

void CComponent::ClearFaceShadowClass()
{
    // The pass uses the search mark of a face for its class. Only faces directly in this component
    // are reset, not those in nested definitions.
    for (CDrawingElement* pElement : m_elements)
        if (pElement != nullptr && pElement->GetEntityType() == KVR_Face)
            pElement->SetSearchMark(0);
}

void CComponent::SetSolidState(int value, bool bRecursive)
{
    // Set before the guard, so a component whose walk is refused still gets the value.
    m_solidState = value;
    if (!bRecursive || m_pDefinitions == nullptr)
        return;
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return;
    for (int i = 0; i < m_pDefinitions->GetCount(); ++i)
    {
        auto* pComponent = dynamic_cast<CComponent*>(m_pDefinitions->GetAt(i));
        if (pComponent == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "IsCComponent(pEntity)");
            continue;
        }
        pComponent->SetSolidState(value, true);
    }
}

void CComponent::ClassifySolid()
{
    // The state is 0 while undecided, 1 for not solid and 2 for solid. A decided state is kept
    // until SetSolidState puts it back to 0.
    if (m_solidState != 0)
        return;
    // Each early return below leaves this answer standing; only a run through all the edges raises
    // it to 2.
    m_solidState = 1;
    if (m_pRelationships != nullptr)
    {
        for (int i = 0; i < m_pRelationships->GetCount(); ++i)
        {
            auto* pRelationship = dynamic_cast<CRelationship*>(m_pRelationships->GetAt(i));
            if (pRelationship == nullptr || pRelationship->GetDriving() == nullptr ||
                pRelationship->GetDriven() == nullptr)
                continue;
            if (pRelationship->GetDriving()->GetEntityType() != KVR_Face ||
                !IsInstanceType(pRelationship->GetDriven()->GetEntityType()))
                continue;
            CComponentDefinition* pDefinition =
                static_cast<CComponentInstance*>(pRelationship->GetDriven())->GetDefinition();
            // An instance that cuts an opening in one of this component's faces leaves a hole
            // there which the edge test below cannot see, so the contents count as open.
            if (pDefinition != nullptr && pDefinition->GetBehavior() != nullptr &&
                pDefinition->GetBehavior()->GetCutOpening())
                return;
        }
    }
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr || pElement->GetEntityType() != KVR_Edge)
            continue;
        auto* pEdge = static_cast<CEdge*>(pElement);
        std::vector<CFace*> faces;
        std::unique_ptr<CEnumFace> enumFaces(pEdge->EnumFaces());
        CFace* pFace = nullptr;
        while (enumFaces != nullptr && enumFaces->Next(pFace))
            if (pFace != nullptr)
                faces.push_back(pFace);
        // An edge without faces bounds nothing and is ignored. Any other edge needs exactly two
        // faces on the same layer: a closed box passes with all 12 edges, while without its lid
        // four edges have one face and it fails. A component with no edges passes.
        if (faces.empty())
            continue;
        if (faces.size() != 2 || faces[0]->GetLayer() != faces[1]->GetLayer())
            return;
        for (CFace* pEdgeFace : faces)
            if (BreaksSolid(pEdgeFace))
                return;
    }
    m_solidState = 2;
}
