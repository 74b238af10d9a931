// The computations that picking, the model and the edit operations ask of a face: point
// classification, area, ray hits, the boundary element nearest a point and the line two faces' planes
// meet in, loop merging and splitting, and the hand-over of properties.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/line3d.h"
#include "geometry/lineutils.h"
#include "geometry/polygon2d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/faceclassifier.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/opening.h"
#include "model/entity/instancepath.h"
#include "model/entity/layer.h"
#include "model/entity/relationship.h"
#include "model/materials/facetexturecoords.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/faceenumerators.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

// Rays at least this long count as unbounded.
constexpr double kUnboundedRayLength = 1e30;

// The name failed checks of the pick queries give as their file.
constexpr const char* kFaceQuerySource = "model/face";

} // namespace

// Checks run from cheap to costly: distance to the plane, bounding box, outer loop, inner loops,
// openings. The first check that settles the matter returns, so a point on a boundary comes back
// with that loop's edge or vertex status. A face without an outer loop answers 0, which is none of
// the status bits.
int CFace::ClassifyPoint(const CPoint3d& p, double tolerance, bool bIgnoreOpenings)
{
    if (m_loops.IsEmpty() || m_loops[0] == nullptr)
    {
        KV_ASSERT(0);
        return 0;
    }
    if (m_plane.DistanceTo(p) > tolerance)
        return 16;
    // A face parallel to a coordinate plane has a box with no thickness, so the box is widened
    // before the test or rounding would throw out points lying on the face.
    CBoundingBox3d box = GetBoundingBox();
    box.Expand(g_lengthTolerance);
    if (!box.Contains(p))
        return kPointOutside;
    // One axis serves the outer loop, the holes and the openings, so that all of them are judged
    // in the same projection.
    int axis = GetDominantAxis();
    int status = m_loops[0]->ClassifyPoint(p, tolerance, axis, nullptr);
    if (status != kPointInside)
        return status;
    // Inside a hole means outside the face, while a hole's own edge or vertex still belongs to the
    // face and is reported as such. Only a point clear of this hole goes on to the next.
    for (int i = 1; i < m_loops.GetSize(); ++i)
    {
        status = m_loops[i]->ClassifyPoint(p, tolerance, axis, nullptr);
        if (status == kPointInside)
            return kPointOutside;
        if (status != kPointOutside)
            return status;
    }
    if (bIgnoreOpenings)
        return kPointInside;
    std::unique_ptr<CEnumOpeningLoopFace> openings(EnumOpeningLoops(this, nullptr));
    COpeningLoop* pOpening = nullptr;
    while (openings->Next(pOpening))
    {
        if (pOpening->GetLoop() == nullptr)
            continue;
        status = pOpening->GetLoop()->ClassifyPoint(p, tolerance, axis, &pOpening->GetTransformation());
        if (status == kPointInside)
            return kPointOutside;
        if (status != kPointOutside)
            return status;
    }
    return kPointInside;
}

// Outer loop less inner loops: an outer loop of 10 with holes of 2 and 1 gives 7 before the
// openings. The normal is transformed along with the loops, so the area is measured in the plane
// where the transformed face lies.
double CFace::GetArea(const CTransformation* pTransform)
{
    CUnitVector3d normal = GetNormal();
    if (pTransform != nullptr)
        pTransform->Transform(normal);
    double area = 0.0;
    for (int i = 0; i < m_loops.GetSize(); ++i)
    {
        if (m_loops[i] == nullptr || m_loops[i]->GetFirstEdgeUse() == nullptr)
            continue;
        // The absolute value makes the result independent of the direction in which a loop runs;
        // the sign comes from the index alone, with loop 0 as the outer one.
        double loopArea = std::fabs(m_loops[i]->ComputeArea(normal, pTransform));
        area += i == 0 ? loopArea : -loopArea;
    }
    std::unique_ptr<CEnumOpeningLoopFace> openings(EnumOpeningLoops(this, nullptr));
    COpeningLoop* pOpening = nullptr;
    // Opening areas are summed with the sign they are given, unlike the loops above.
    while (openings->Next(pOpening))
        area += pOpening->GetArea(pTransform);
    return area;
}

// Only the plane is tested, not the loops, so a hit may lie outside the face's boundary.
// IntersectPickRay is the one that respects loops and openings.
int CFace::Intersect(const CRay3d& ray, CPoint3d& point)
{
    return m_plane.Intersect(ray, point) ? 1 : 4;
}

bool CFace::IntersectPickRay(const CRay3d& ray)
{
    CPoint3d hit;
    return IntersectPickRay(ray, kUnboundedRayLength, hit, g_lengthTolerance, true);
}

// Answers true for a hit inside the face or on its boundary. The box and the plane rule out most
// work before the loops are classified.
bool CFace::IntersectPickRay(const CRay3d& ray, double length, CPoint3d& out, double tolerance,
                             bool bSkipHidden)
{
    if (bSkipHidden && IsHiddenFlag())
        return false;
    CBoundingBox3d box = GetBoundingBox();
    box.Expand(g_lengthTolerance);
    if (!CLine3d(ray, true, true).ClipToBox(box))
        return false;
    double t = 0.0;
    // A hit behind the origin is refused, but one less than the tolerance behind still counts, so
    // a ray starting on the face hits it despite rounding.
    if (!m_plane.Intersect(ray, t) || t <= -tolerance)
        return false;
    // The far limit has the same slack: with length 5 and tolerance 0.001, a hit at 5.0005 counts
    // and one at 5.002 does not.
    if (length < kUnboundedRayLength && t - length >= tolerance)
        return false;
    // Written before the point is classified, so the caller's point may have changed even when the
    // answer is false.
    out = ray.GetPoint(t);
    // Openings are taken into account here: a ray through one misses the face.
    int status = ClassifyPoint(out, tolerance, false);
    return status == kPointInside || status == kPointOnEdge || status == kPointOnVertex;
}

// The scale and the path play no part. The line's far end becomes the length limit, measured from
// the ray's origin.
bool CFace::IntersectPickRay(const CLine3d& line, double, CPoint3d& hit, CInstancePath&, bool bSkipHidden)
{
    return IntersectPickRay(line, line.HasEnd() ? line.m_tmax : CLine3d::kUnbounded, hit, g_lengthTolerance,
                            bSkipHidden);
}

// Vertices are tried before edges, because at a corner the adjoining edges are just as near and
// would otherwise hide the vertex. The first element within the tolerance is returned at once, and
// the enumerators belong to this method, so each way out deletes its own.
CEntity* CFace::FindNearestBoundaryElement(const CPoint3d& point)
{
    CEntity* pBest = nullptr;
    double best = DBL_MAX;
    CEnumVertex* pVertices = EnumVertices();
    CVertex* pVertex = nullptr;
    while (pVertices->Next(pVertex))
    {
        const double d = (pVertex->GetPosition() - point).Length();
        if (d < g_lengthTolerance)
        {
            delete pVertices;
            return pVertex;
        }
        if (d < best)
        {
            best = d;
            pBest = pVertex;
        }
    }
    delete pVertices;
    CEnumEdge* pEdges = EnumEdges();
    CEdge* pEdge = nullptr;
    while (pEdges->Next(pEdge))
    {
        const CPoint3d a = pEdge->GetStart()->GetPosition();
        const CVector3d v = pEdge->GetEnd()->GetPosition() - a;
        const CVector3d w = point - a;
        const double along = w.Dot(v);
        // The foot of the perpendicular must fall strictly between the ends, tested without a
        // division. For an edge from (0,0,0) to (4,0,0) and the point (5,1,0), along is 20 against
        // 16, so the edge is skipped. A zero-length edge fails too, which keeps a null vector from
        // being normalised below.
        if (!(along > 0.0 && along < v.Dot(v)))
            continue;
        // With a unit direction, the length of the cross product is the distance from the edge's
        // line.
        const CVector3d cross = CrossProduct(CUnitVector3d(v), w);
        const double squared = cross.LengthSquared();
        const double d = squared <= g_zeroLengthSquared ? 0.0 : std::sqrt(squared);
        if (d < g_lengthTolerance)
        {
            delete pEdges;
            return pEdge;
        }
        if (d < best)
        {
            best = d;
            pBest = pEdge;
        }
    }
    delete pEdges;
    if (pBest == nullptr || !(best < g_lengthTolerance))
        return this;
    return pBest;
}

double CFace::DistanceToPicked(const CRay3d& ray, CEntity* pPicked)
{
    if (auto* pVertex = dynamic_cast<CVertex*>(pPicked))
        return (pVertex->GetPosition() - ray.GetOrigin()).Length();
    auto* pEdge = dynamic_cast<CEdge*>(pPicked);
    if (pEdge == nullptr)
    {
        AfxAssertFailedLine(kFaceQuerySource, __LINE__, "IsCEdge(pPickedEntity)");
        return 0.0;
    }
    const CPoint3d a = pEdge->GetStart()->GetPosition();
    const CPoint3d b = pEdge->GetEnd()->GetPosition();
    CPoint3d onEdge;
    // The ray picks the point on the edge, but the result is that point's distance from the ray's
    // origin, not the gap between ray and edge.
    GetClosestPointOnSegment(a, b, ray.GetOrigin(), ray.GetDirection(), onEdge);
    return (onEdge - ray.GetOrigin()).Length();
}

bool CFace::IntersectPlanes(CFace* pOther, CRay3d& line)
{
    if (pOther == nullptr)
        return false;
    // For unit normals this length is the sine of the angle between the planes, so nearly parallel
    // planes, and coinciding ones, are refused before anything is divided by it.
    const CVector3d direction = CrossProduct(GetNormal(), pOther->GetNormal());
    if (direction.Length() < g_lengthTolerance)
        return false;
    // A point on both planes: the largest component of the direction is set to 0 and the other two
    // solve the two plane equations.
    const CPlane& p = m_plane;
    const CPlane& q = pOther->GetPlane();
    const double ax = std::fabs(direction.m_x), ay = std::fabs(direction.m_y), az = std::fabs(direction.m_z);
    // Dividing by the largest component avoids a zero divisor and keeps rounding small. For the
    // planes x = 2 (1,0,0,-2) and y = 3 (0,1,0,-3) the direction is (0,0,1), so z is set to 0 and
    // the point comes out as (2,3,0).
    CPoint3d point;
    if (ax >= ay && ax >= az)
        point = CPoint3d(0.0, (p.m_c * q.m_d - q.m_c * p.m_d) / direction.m_x,
                         (q.m_b * p.m_d - p.m_b * q.m_d) / direction.m_x);
    else if (ay >= az)
        point = CPoint3d((q.m_c * p.m_d - p.m_c * q.m_d) / direction.m_y, 0.0,
                         (p.m_a * q.m_d - q.m_a * p.m_d) / direction.m_y);
    else
        point = CPoint3d((p.m_b * q.m_d - q.m_b * p.m_d) / direction.m_z,
                         (q.m_a * p.m_d - p.m_a * q.m_d) / direction.m_z, 0.0);
    line = CRay3d(point, CUnitVector3d(direction));
    return true;
}

// Finds the face around the edge that deviates least from this one's plane. On a tie the first one
// met stays, and null means that no other face uses the edge.
CFace* CFace::FindNextFaceAround(CEdgeUse* pUse)
{
    CVector3d normal(GetNormal());
    CFace* pBest = nullptr;
    double bestAngle = 6.283185307179586;
    CEnumEdgeUsePartners partners(pUse);
    CEdgeUse* pPartner = nullptr;
    while (partners.Next(pPartner))
    {
        CFace* pFace = pPartner->GetFace();
        if (pFace == nullptr || pFace == this)
            continue;
        CVector3d other(pFace->GetNormal());
        // Faces may be oriented either way, so a normal pointing away is turned round: 120 degrees
        // between normals counts as 60.
        if (other.Dot(normal) < 0.0)
            other = other * -1.0;
        // Rounding can push the product of two unit vectors just past 1, where acos gives no
        // number; the comparison below would then drop a coplanar face, the very best candidate.
        double angle = std::acos(std::clamp(other.Dot(normal), -1.0, 1.0));
        if (angle < bestAngle)
        {
            bestAngle = angle;
            pBest = pFace;
        }
    }
    return pBest;
}

// Only the outer loop is walked, since holes within it cannot reach farther from a line. Zero is
// also the answer when the edge, one of its ends or the outer loop is missing.
double CFace::MaxDistanceFromEdgeLine(CEdge* pEdge)
{
    CLoop* pOuter = GetOuterLoop();
    if (pOuter == nullptr || pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return 0.0;
    CRay3d line;
    line.Set(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition());
    CDistanceFromLineProc distance(line);
    pOuter->ForEachVertexPosition(distance);
    return distance.m_maxDistance;
}

bool CFace::MergeLoops(CLoop* pLoop1, CLoop* pLoop2, CEdge* pEdge)
{
    KV_ASSERT(pLoop1 != pLoop2);
    KV_ASSERT(pLoop1->GetFace() == this);
    KV_ASSERT(pLoop2->GetFace() == this);
    if (pLoop1 == pLoop2)
        return false;
    // Recorded before the loops are touched, so it stands even when the merge then fails.
    RecordChange(true);
    if (pEdge == nullptr)
        pEdge = pLoop1->FindCommonEdge(pLoop2);
    CLoop* pKeep = pLoop1;
    CLoop* pGone = pLoop2;
    // The outer loop has to survive, because the other loop is removed and erased after the merge.
    if (!pLoop1->IsOuter() && pLoop2 == GetOuterLoop())
        std::swap(pKeep, pGone);
    if (!pKeep->Merge(pGone, pEdge))
        return false;
    RemoveLoop(pGone, true);
    return true;
}

// The answer is the surviving loop, which may be that of either edge use. The other loop is
// erased, so pointers to it must not be used afterwards.
CLoop* CFace::JoinLoopsAtEdge(CEdgeUse* pEdgeUse1, CEdgeUse* pEdgeUse2)
{
    KV_ASSERT(pEdgeUse1->GetFace() == this);
    KV_ASSERT(pEdgeUse2->GetFace() == this);
    KV_ASSERT(pEdgeUse1->GetLoop() != pEdgeUse2->GetLoop());
    KV_ASSERT(pEdgeUse1->GetEdge() == pEdgeUse2->GetEdge());
    CLoop* pLoop1 = pEdgeUse1->GetLoop();
    CLoop* pLoop2 = pEdgeUse2->GetLoop();
    if (pLoop1 == pLoop2 || pEdgeUse1->GetEdge() != pEdgeUse2->GetEdge())
        return nullptr;
    if (pLoop2 == GetOuterLoop())
        std::swap(pLoop1, pLoop2);
    KV_ASSERT(!pLoop2->IsOuter() || pLoop1 != GetOuterLoop());
    RecordChange(true);
    if (!pLoop1->Merge(pLoop2, pEdgeUse1->GetEdge()))
        return nullptr;
    RemoveLoop(pLoop2, true);
    return pLoop1;
}

void CFace::TakeLayerFrom(CFace* pOther)
{
    if (pOther == nullptr || CLayer::IsDefault(pOther->GetLayer()))
        return;
    // A larger face wins, an equal one does not: area 9 replaces the layer of area 4. The areas
    // are those at the time of the call, so calling after this face has absorbed the other
    // compares different sizes.
    if (IsOnDefaultLayer() || pOther->GetArea() > GetArea())
        SetLayer(pOther->GetLayer());
}

void CFace::TakeMaterialsFrom(CFace* pOther)
{
    if (pOther == nullptr || (GetMaterial() == nullptr && m_pBackMaterial == nullptr))
        return;
    if (pOther->GetArea() <= GetArea())
        return;
    // Each side is decided by itself: a side without a material stays without one, and a side with
    // one takes the other face's, even if that is null. The texture placement follows the material
    // it belongs to.
    if (GetMaterial() != nullptr)
    {
        SetMaterial(pOther->GetMaterial());
        CopyTextureCoords(pOther, true);
    }
    if (m_pBackMaterial != nullptr)
    {
        SetBackMaterial(pOther->GetBackMaterial());
        CopyTextureCoords(pOther, false);
    }
}

// When the source has no placement, the answer is false and this side keeps what it had.
bool CFace::CopyTextureCoords(CFace* pFrom, bool bFront)
{
    const CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pFrom);
    if (pCoords == nullptr || pCoords->IsEmpty())
        return false;
    CFaceTextureCoords::SetSide(this, bFront, &pCoords->GetSide(bFront));
    return true;
}

CLoop* CFace::SplitLoopAtEdge(CEdge* pEdge)
{
    CLoop* pLoop = pEdge != nullptr ? pEdge->GetLoopOnFace(this) : nullptr;
    if (pLoop == nullptr)
        return nullptr;
    RecordChange(true);
    CLoop* pNew = pLoop->SplitAtRepeatedEdge(pEdge);
    if (pNew == nullptr)
        return nullptr;
    // An outer piece cannot stay as a hole here, so it gets its own face in the same plane; the
    // caller reaches that face through the returned loop.
    if (pNew->IsOuter())
    {
        auto* pNewFace = new CFace(m_plane, pNew);
        // The inner loops move first, so that the glued instances are then tested against the new
        // face with the loops it will keep.
        MoveContainedLoops(pNewFace);
        TransferGluedInstances(pNewFace);
        pNewFace->CopyPropertiesFrom(this);
    }
    else
    {
        AddLoop(pNew);
    }
    return pNew;
}

void CFace::MoveContainedLoops(CFace* pNewFace)
{
    CFaceClassifier classifier(pNewFace);
    // The loops are gathered before any is moved, since removing one during the walk would shift
    // the indices.
    std::vector<CLoop*> moving;
    for (int i = 1; i < m_loops.GetSize(); ++i)
    {
        CEnumVertexLoop vertices(m_loops[i]);
        CVertex* pVertex = nullptr;
        // The first vertex off the new face's boundary tells the side of the whole loop.
        while (vertices.Next(pVertex))
        {
            // A vertex on the boundary decides nothing and the walk goes on; a loop with all its
            // vertices there stays with this face.
            int status = classifier.ClassifyPoint(pVertex->GetPosition());
            if (status == FC_PT_INSIDE)
                moving.push_back(m_loops[i]);
            if (status == FC_PT_INSIDE || status == FC_PT_OUTSIDE)
                break;
        }
    }
    for (CLoop* pLoop : moving)
    {
        // Removed without erasing, because the new face takes over the same loop.
        RemoveLoop(pLoop, false);
        pNewFace->AddLoop(pLoop);
    }
}

void CFace::TransferGluedInstances(CFace* pOther)
{
    TransferGlued(pOther, false);
}

void CFace::TransferGluedInstancesByCentre(CFace* pOther)
{
    TransferGlued(pOther, true);
}

void CFace::TransferGlued(CFace* pOther, bool bByCentre)
{
    if (pOther == nullptr || pOther == this)
        return;
    std::vector<CRelationship*> relationships;
    // The relationships are collected in a separate list, as SetDriving below hands them to the
    // other face during the walk.
    if (GetDrivingRelationships(relationships) == 0)
        return;
    CLoop* pOuter = GetOuterLoop();
    CLoop* pOtherOuter = pOther->GetOuterLoop();
    // Without the by-centre mode, nothing is transferred unless the other outer loop lies within
    // this one, both projected onto this face's plane.
    if (!bByCentre)
    {
        if (pOuter == nullptr || pOtherOuter == nullptr)
            return;
        CPolygon2d mine;
        CPolygon2d theirs;
        pOuter->ProjectToPolygon(m_plane, mine, nullptr);
        pOtherOuter->ProjectToPolygon(m_plane, theirs, nullptr);
        if (!mine.Contains(theirs, true))
            return;
    }
    CFaceClassifier classifier(pOther);
    for (CRelationship* pRelationship : relationships)
    {
        CEntity* pDriven = pRelationship->GetDriven();
        if (pDriven == nullptr || !pDriven->IsDrawingElement())
            continue;
        // An opening is placed by its definition's own bounds; anything else by its bounding box.
        CPoint3d centre;
        COpening opening;
        CComponentDefinition* pDefinition = nullptr;
        // The order of the conditions matters: the definition can be asked for only once the
        // opening has been set up. If any of them fails, the bounding box is used.
        if (!bByCentre && COpening::InitFromRelationship(pRelationship, nullptr, &opening) &&
            (pDefinition = opening.GetDefinition()) != nullptr && !pDefinition->GetBounds().IsEmpty())
        {
            centre = opening.GetTransform() * pDefinition->GetBoundsCenter();
        }
        else
        {
            const CBoundingBox3d box = static_cast<CDrawingElement*>(pDriven)->GetBoundingBox();
            if (box.IsEmpty())
                continue;
            centre = box.GetCenter();
        }
        // The centre usually lies off the face: a box 2 high standing on z = 0 has its centre at z
        // = 1. Without the projection it would be classified as off the plane.
        centre = m_plane.ProjectPoint(centre);
        // Openings are ignored in the by-centre mode, so an instance that cuts its own opening is
        // not taken to be outside. Both classifiers are compared with the same constant and must
        // agree on the value for inside.
        int status = bByCentre ? pOther->ClassifyPoint(centre, g_lengthTolerance, true)
                               : classifier.ClassifyPoint(centre);
        // An instance whose centre is on the boundary stays with this face.
        if (status == FC_PT_INSIDE)
            pRelationship->SetDriving(pOther);
    }
}

// Returns the first contact in loop order, outer loops first, not the strongest one.
int CFace::FindLoopContact(CFace* pOther)
{
    if (pOther == nullptr)
        return 0;
    for (int i = 0; i < m_loops.GetSize(); ++i)
        for (int j = 0; j < pOther->m_loops.GetSize(); ++j)
            if (int contact = m_loops[i]->Touches(pOther->m_loops[j]))
                return contact;
    return 0;
}

void CFace::AddSplitResults(CComponent* pOwner, CDrawingElement* pSource, const std::vector<CFace*>& faces,
                            const std::vector<CEdge*>& edges)
{
    for (CFace* pFace : faces)
    {
        pFace->CopyPropertiesFrom(pSource);
        if (pOwner != nullptr)
            pOwner->AddEntity(pFace);
    }
    for (CEdge* pEdge : edges)
    {
        // Softness and smoothness belong to the new edge, so they are saved and put back after the
        // source's properties are copied over it.
        bool bSoft = pEdge->IsSoft();
        bool bSmooth = pEdge->IsSmooth();
        pEdge->CopyPropertiesFrom(pSource);
        pEdge->SetSoftAndSmooth(bSoft, bSmooth);
        // The dividing edges are hidden and without a material, whatever the source looks like.
        // Without an owner, the caller has to add the faces and edges to a component.
        pEdge->SetHidden(true);
        pEdge->SetMaterial(nullptr);
        if (pOwner != nullptr)
            pOwner->AddEntity(pEdge);
    }
}
