/*
 * Drives section plane entities from one position to another in steps.
 * BuildSectionPlaneTransitions pairs planes by parent component and creates a transition for each
 * pair or single plane; the constructor then fixes start and end planes, the points between which
 * the plane slides, and the axis for a half turn. Step derives an intermediate plane from these
 * and writes it to the entity, and Finish writes the exact resting plane. A leaving plane also
 * carries state between the two calls: its first Step activates it, and Finish undoes this.
 */
#include "model/draw/sectionplanetransition.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/tolerance.h"
#include "geometry/vector3d.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "viewapi/imodelview.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// Null stands both for a null plane and for a parent that is not a component, so callers need only
// one test.
CComponent* ParentComponentOf(const CSectionPlane* pPlane)
{
    return pPlane != nullptr ? dynamic_cast<CComponent*>(pPlane->GetParent()) : nullptr;
}

// The plane with the normal through the point half the component's diagonal behind its centre: the
// whole component lies on its kept side.
CPlane PlaneOutside(CComponent* pComponent, const CUnitVector3d& normal)
{
    // No corner lies farther from the centre than half the diagonal, so this holds for any normal.
    // With centre (0,0,0), diagonal 10 and normal (0,0,1) the plane passes through (0,0,-5).
    const tavrel::geometry::CBoundingBox3d& box = pComponent->GetBounds();
    const CPoint3d centre = box.GetCenter();
    return CPlane(centre - (box.GetDiagonal() / 2.0) * normal, normal);
}

// Two parallel planes get points on one line along their normal, so a sweep between them moves
// straight along the normal without sideways drift.
CPoint3d ProjectedCentre(const CPlane& plane, CComponent* pComponent)
{
    return plane.ProjectPoint(pComponent->GetBounds().GetCenter());
}

// This flips the flag rather than setting it, so the call in Step has to be matched by exactly one
// in Finish.
void ToggleCutDisplay()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (CRenderingOptions* pOptions = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr)
        pOptions->ToggleSectionDisplayFlags(kSectionDisplayCuts);
}

} // namespace

// The blend is linear and then normalised, so the turning speed is not quite even: from (1,0,0) to
// (0,1,0), t = 0.5 gives 45 degrees but t = 0.25 about 18.4. Opposite vectors cancel at t = 0.5,
// which is why they need m_flipAxis.
CUnitVector3d InterpolateDirection(const CUnitVector3d& a, const CUnitVector3d& b, double t)
{
    return CUnitVector3d(
        CVector3d(a.X() + t * (b.X() - a.X()), a.Y() + t * (b.Y() - a.Y()), a.Z() + t * (b.Z() - a.Z())));
}

// The planes are kept as plain pointers that Step and Finish write through, so they must outlive
// the transition.
CSectionPlaneTransition::CSectionPlaneTransition(CSectionPlane* pFrom, CSectionPlane* pTo, IModelView* pView,
                                                 bool bCutsShownAtTarget)
    : m_pPlane1(pFrom), m_pPlane2(pTo), m_bCutsShownAtTarget(bCutsShownAtTarget)
{
    const CUnitVector3d zero(0.0, 0.0, 0.0);
    CComponent* pParent1 = ParentComponentOf(pFrom);
    CComponent* pParent2 = ParentComponentOf(pTo);
    if (pFrom == nullptr || pTo == nullptr)
    {
        CSectionPlane* pGiven = pTo != nullptr ? pTo : pFrom;
        CComponent* pParent = pTo != nullptr ? pParent2 : pParent1;
        const CPlane given = pGiven != nullptr ? pGiven->GetPlane() : CPlane();
        // The outside plane shares the given normal, so the orientation stays constant during the
        // sweep and no flip axis is needed.
        const CPlane outside = pParent != nullptr ? PlaneOutside(pParent, given.GetNormal()) : given;
        // An arriving plane runs from outside to its own position, a leaving one from its own
        // position to outside.
        m_startPlane = pTo != nullptr ? outside : given;
        m_endPlane = pTo != nullptr ? given : outside;
        if (pParent != nullptr)
        {
            m_startPoint = ProjectedCentre(m_startPlane, pParent);
            m_endPoint = ProjectedCentre(m_endPlane, pParent);
        }
        m_flipAxis = zero;
        return;
    }
    m_startPlane = pFrom->GetPlane();
    m_endPlane = pTo->GetPlane();
    if (!(pParent1 && pParent2 && pParent1 == pParent2))
        AfxAssertFailedLine(__FILE__, __LINE__, "pParent1 && pParent2 && pParent1 == pParent2");
    if (pParent1 != nullptr)
        m_startPoint = ProjectedCentre(m_startPlane, pParent1);
    if (pParent2 != nullptr)
        m_endPoint = ProjectedCentre(m_endPlane, pParent2);
    const CUnitVector3d n1 = m_startPlane.GetNormal(), n2 = m_endPlane.GetNormal();
    const double tol = tavrel::geometry::g_lengthTolerance;
    // Past this test the normals are parallel but unequal, that is opposite. All other pairs can
    // be blended directly, and the zero axis tells Step to do so.
    if (!n1.IsParallelTo(n2) || n1.IsEqual(n2, tol))
    {
        m_flipAxis = zero;
        return;
    }
    // Opposite normals turn about the up direction projected into the plane, so that the plane turns
    // edge-on to the viewer half way and its normal then points away from the camera.
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    const CUnitVector3d up =
        pDefinition != nullptr ? pDefinition->GetCamera().GetUp() : CUnitVector3d(0, 0, 1);
    const CUnitVector3d screenX = pDefinition != nullptr ? pDefinition->GetXAxis() : CUnitVector3d(1, 0, 0);
    const CUnitVector3d viewing =
        pDefinition != nullptr ? pDefinition->GetCamera().GetDirection() : CUnitVector3d(0, 1, 0);
    // When the normal runs along the up direction this product vanishes, as for a horizontal plane
    // under an upright camera; the screen's x axis then takes the place of up.
    CUnitVector3d a(CrossProduct(n1, up));
    if (!a.IsNonZero())
        a = CUnitVector3d(CrossProduct(n1, screenX));
    if (!a.IsValid())
        AfxAssertFailedLine(__FILE__, __LINE__, "n.IsValid()");
    // (n1 x up) x n1 is up less its part along n1. For n1 = (0,0,1) with screen x (1,0,0) as the
    // fallback, a is (0,1,0) and the axis (1,0,0).
    m_flipAxis = CUnitVector3d(CrossProduct(a, n1));
    // The product of axis and n1 is the half-way normal that Step uses; reversing the axis
    // reverses it, which selects the sense of the turn.
    if (viewing.Dot(CrossProduct(m_flipAxis, n1)) < 0.0)
        m_flipAxis.Reverse();
}

void CSectionPlaneTransition::Step(double t)
{
    // The point moves linearly, independently of the turn of the normal.
    const CPoint3d p = m_startPoint + t * (m_endPoint - m_startPoint);
    const CUnitVector3d n1 = m_startPlane.GetNormal(), n2 = m_endPlane.GetNormal();
    CUnitVector3d n;
    if (!m_flipAxis.IsNonZero())
        n = InterpolateDirection(n1, n2, t);
    else
    {
        // This must stay the same product as the one whose sign the constructor tested, or the
        // turn could go the other way round.
        const CUnitVector3d middle(CrossProduct(m_flipAxis, n1));
        // Each half blends over 90 degrees, so no blend meets opposite vectors. t = 0.25 is half
        // way to the middle normal, and t = 0.75 half way from there to n2.
        n = t * 180.0 <= 90.0 ? InterpolateDirection(n1, middle, 2.0 * t)
                              : InterpolateDirection(middle, n2, 2.0 * t - 1.0);
    }
    const CPlane plane(p, n);
    // Declared before the first change to the model, so that activation and SetPlane both fall
    // within its scope.
    CUndoSuspend suspend(true);
    // In a pair only the target entity moves; the plane of the scene left is not written.
    CSectionPlane* pMoving = m_pPlane2;
    if (pMoving == nullptr)
    {
        pMoving = m_pPlane1;
        if (pMoving == nullptr)
            return;
        // Reached only for a leaving plane, and done once: a second toggle would undo the first.
        if (m_bActivationPending)
        {
            if (CComponent* pParent = ParentComponentOf(pMoving))
                pParent->SetActiveSectionPlane(pMoving);
            m_bActivationPending = false;
            if (!m_bCutsShownAtTarget)
                ToggleCutDisplay();
        }
    }
    pMoving->SetPlane(plane);
}

// Call once per transition, since a second call for a leaving plane could toggle the cut display
// again.
void CSectionPlaneTransition::Finish()
{
    CUndoSuspend suspend(true);
    if (m_pPlane2 != nullptr)
    {
        // Writes the stored plane rather than a blended one, so the result is exact even if the
        // last step fell short of t = 1 or no step ran.
        m_pPlane2->SetPlane(m_endPlane);
        return;
    }
    if (m_pPlane1 == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pPlane1");
        return;
    }
    m_pPlane1->SetPlane(m_startPlane);
    CComponent* pParent = ParentComponentOf(m_pPlane1);
    // Deactivates only if this plane is still the active one, so that another plane activated
    // meanwhile is kept.
    if (pParent != nullptr && pParent->GetActiveSectionPlane() == m_pPlane1)
        pParent->SetActiveSectionPlane(nullptr);
    // Only a step switched the cut display on; a transition finished before any step leaves it alone.
    if (!m_bCutsShownAtTarget && !m_bActivationPending)
        ToggleCutDisplay();
}

CSectionPlane* TakeSectionPlaneOfComponent(CComponent* pComponent, std::vector<CSectionPlane*>& planes)
{
    for (auto it = planes.begin(); it != planes.end(); ++it)
    {
        if (ParentComponentOf(*it) == pComponent)
        {
            // The pointer is copied first because erase invalidates the iterator.
            CSectionPlane* pPlane = *it;
            planes.erase(it);
            return pPlane;
        }
    }
    return nullptr;
}

// The caller owns the returned object.
CSectionPlaneTransition* CreateSectionPlaneTransition(CSectionPlane* pFrom, CSectionPlane* pTo,
                                                      IModelView* pView, bool bCutsShownAtTarget)
{
    if (pFrom == pTo)
        return nullptr;
    if ((pFrom != nullptr && ParentComponentOf(pFrom) == nullptr) ||
        (pTo != nullptr && ParentComponentOf(pTo) == nullptr))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return nullptr;
    }
    return new CSectionPlaneTransition(pFrom, pTo, pView, bCutsShownAtTarget);
}

void BuildSectionPlaneTransitions(std::vector<CSectionPlaneTransition*>& transitions,
                                  std::vector<CSectionPlane*>& planesLeft,
                                  std::vector<CSectionPlane*>& planesEntered, IModelView* pView,
                                  bool bCutsShownAtTarget)
{
    // Only the pointers are dropped here; transitions still in the vector are not deleted.
    transitions.clear();
    while (!planesLeft.empty())
    {
        CSectionPlane* pLeft = planesLeft.back();
        planesLeft.pop_back();
        // With A:P1, B:P2 left and A:P3, C:P4 entered, P2 leaves, P1 moves to P3, and P4 arrives
        // in the second loop. A plane in both lists is taken from both and yields no transition.
        CSectionPlane* pEntered = TakeSectionPlaneOfComponent(ParentComponentOf(pLeft), planesEntered);
        if (CSectionPlaneTransition* pTransition =
                CreateSectionPlaneTransition(pLeft, pEntered, pView, bCutsShownAtTarget))
            transitions.push_back(pTransition);
    }
    while (!planesEntered.empty())
    {
        CSectionPlane* pEntered = planesEntered.back();
        planesEntered.pop_back();
        if (CSectionPlaneTransition* pTransition =
                CreateSectionPlaneTransition(nullptr, pEntered, pView, bCutsShownAtTarget))
            transitions.push_back(pTransition);
    }
}
