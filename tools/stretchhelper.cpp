/*
 * Works out what happens to neighbouring faces when entities move. CAutoFoldHelper splits such
 * faces so that they can follow: Fold has to run before the vertices move, Stretch after, and
 * Finish last to remove the new edges that can merge. CStretchHelper splits nothing; it judges a
 * direction in CanMove or narrows the allowed motion in GetMotionConstraint. Both work from
 * m_entities, the things that move, and share m_foldFaces, which holds the faces to update for the
 * first and the faces already examined for the second. Erased entities drop out through the undo
 * manager's notifications.
 */
#include "tools/stretchhelper.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/circle3d.h"
#include "geometry/plane.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "model/algorithms/mergecontroller.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/entity/entity.h"
#include "model/entity/relationship.h"
#include "model/text/dimension.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tools/edgechain.h"
#include "tools/inference/motionconstraint.h"

using namespace tavrel::geometry;

namespace
{

// Planes and directions of the stretch rules are compared with the global length tolerance.
constexpr double kStretchTolerance = 0.001;

// Takes ownership of the enumerator and reads it to its end, so callers can change the topology
// while walking the result. A null enumerator gives an empty list.
template <class T, class Enum> std::vector<T*> Collect(Enum* pEnum)
{
    std::vector<T*> out;
    std::unique_ptr<Enum> owner(pEnum);
    T* p = nullptr;
    while (owner && owner->Next(p))
        out.push_back(p);
    return out;
}

// A copy of the set's contents, which lets a loop add to or remove from the set itself, as Fold
// does with m_foldFaces.
std::vector<CEntity*> Entities(const CEntitySet& set)
{
    std::vector<CEntity*> out;
    set.GetEntities(out);
    return out;
}

std::vector<CEdge*> VertexEdges(CVertex* pVertex)
{
    std::vector<CEdge*> edges;
    for (int i = 0; i < pVertex->CountEdges(); ++i)
        if (CEdge* pEdge = pVertex->GetEdge(i))
            edges.push_back(pEdge);
    return edges;
}

// The vertices of a curve that faces around them tie to the curve's shape: all of a closed curve,
// the inner ones of an open curve.
std::vector<CVertex*> ShapeVertices(CCurve* pCurve)
{
    std::vector<CVertex*> vertices;
    pCurve->GetVertices(vertices);
    if (pCurve->IsClosed(true) || vertices.size() < 2)
        return vertices;
    // An open curve with vertices 0 to 3 gives 1 and 2. The size test above keeps both iterators
    // within the list; two vertices give an empty result.
    return std::vector<CVertex*>(vertices.begin() + 1, vertices.end() - 1);
}

// Combines the addition into the constraint; both inputs are deleted.
CMotionConstraint* CombineInto(CMotionConstraint* pConstraint, CMotionConstraint* pAdd)
{
    // The combination is made before the inputs go, and it must not depend on them afterwards. It
    // can be null, so callers test it before combining again.
    CMotionConstraint* pResult = pConstraint->Combine(pAdd, true);
    delete pConstraint;
    delete pAdd;
    return pResult;
}

bool HasSharedHoleEdge(CFace* pFace)
{
    // Loop 0 is passed over as the outer one. A hole edge with two or more uses also belongs to
    // something besides this hole, so a tilt of the face would drag that along.
    for (int i = 1; i < pFace->CountLoops(); ++i)
        for (CEdge* pEdge : Collect<CEdge>(pFace->GetLoop(i)->EnumEdges()))
            if (pEdge->CountEdgeUses() >= 2)
                return true;
    return false;
}

// The strip between two equal curves (a face of a pushed arc): four edges, two opposite ones on curves
// of the same shape shifted by one of the straight edges; such a face slides along itself.
bool IsStripBetweenEqualCurves(CFace* pFace, const CUnitVector3d& direction)
{
    if (pFace->CountEdges() != 4 || pFace->GetOuterLoop() == nullptr)
        return false;
    std::vector<CEdge*> edges = Collect<CEdge>(pFace->GetOuterLoop()->EnumEdges());
    if (edges.size() != 4)
        return false;
    auto onCurve = [&](int i) { return edges[static_cast<size_t>(i)]->GetCurve() != nullptr; };
    int first = -1;
    // Edges in loop order have their opposite two places on, so the curved pair is either 0 and 2
    // or 1 and 3, with both others straight.
    if (onCurve(0) && onCurve(2) && !onCurve(1) && !onCurve(3))
        first = 0;
    else if (onCurve(1) && onCurve(3) && !onCurve(0) && !onCurve(2))
        first = 1;
    if (first < 0)
        return false;
    CCurve* pA = edges[static_cast<size_t>(first)]->GetCurve();
    CCurve* pB = edges[static_cast<size_t>(first + 2)]->GetCurve();
    // The curves must lie in parallel planes, and the move must run within those planes.
    const CUnitVector3d normal = pA->GetNormal();
    if (!normal.IsParallelTo(pB->GetNormal()) ||
        std::fabs(normal.Dot(CVector3d(direction))) >= kStretchTolerance)
        return false;
    std::vector<CEdge*> edgesA;
    std::vector<CEdge*> edgesB;
    if (pA->GetEdges(edgesA) != pB->GetEdges(edgesB))
        return false;
    // One of the two straight edges gives the offset between the curves. Its own direction may run
    // from either curve to the other, which is why both signs are tried below.
    CEdge* pStraight = edges[first == 0 ? 1 : 0];
    const CVector3d s = pStraight->GetEnd()->GetPosition() - pStraight->GetStart()->GetPosition();
    std::vector<CVertex*> va;
    std::vector<CVertex*> vb;
    pA->GetVertices(va);
    pB->GetVertices(vb);
    if (va.size() != vb.size())
        return false;
    // Compares the curves vertex by vertex after shifting the first. With bReverse the second is
    // read backwards, so of three vertices 0 meets 2, 1 meets 1 and 2 meets 0; this covers curves
    // that run in opposite directions.
    auto matches = [&](const CVector3d& shift, bool bReverse)
    {
        for (size_t i = 0; i < va.size(); ++i)
        {
            const CVertex* pOther = bReverse ? vb[vb.size() - 1 - i] : vb[i];
            if (!(va[i]->GetPosition() + shift).IsEqual(pOther->GetPosition(), kStretchTolerance))
                return false;
        }
        return true;
    };
    const CVector3d minus = s * -1.0;
    for (const CVector3d& shift : {s, minus})
        if (matches(shift, false) || matches(shift, true))
            return true;
    return false;
}

} // namespace

// ---- CAutoFoldHelper

CAutoFoldHelper::CAutoFoldHelper() : m_bNoFold(false), m_pUndoManager(g_pActiveUndoManager)
{
    // Listening for erased entities keeps the sets and lists free of dangling pointers while faces
    // are split and edges merged.
    if (m_pUndoManager != nullptr)
        m_pUndoManager->AddListener(this);
}

CAutoFoldHelper::~CAutoFoldHelper()
{
    // Uses the manager remembered at construction, since the active one may have changed in the
    // meantime.
    if (m_pUndoManager != nullptr)
        m_pUndoManager->RemoveListener(this);
}

void CAutoFoldHelper::OnEntityErased(CEntity* pEntity)
{
    if (pEntity == nullptr)
        return;
    // The entity type picks the list and makes the downcast valid; the new faces and edges are
    // plain vectors and are searched by pointer.
    switch (pEntity->GetEntityType())
    {
    case KVR_Face:
        std::erase(m_newFaces, static_cast<CFace*>(pEntity));
        break;
    case KVR_Edge:
        std::erase(m_newEdges, static_cast<CEdge*>(pEntity));
        break;
    default:
        break;
    }
    // An erased entity is never worked on again.
    m_foldFaces.Remove(pEntity);
    m_stretchEdges.Remove(pEntity);
    m_entities.Remove(pEntity);
}

void CAutoFoldHelper::Reset()
{
    m_entities.clear();
    m_foldFaces.clear();
    m_newEdges.clear();
    m_newFaces.clear();
    // Folding is on again after a reset, and the helper stays registered as a listener.
    m_bNoFold = false;
}

void CAutoFoldHelper::AddEntity(CEntity* pEntity)
{
    if (pEntity != nullptr)
        m_entities.Add(pEntity);
}

void CAutoFoldHelper::RemoveEntity(CEntity* pEntity)
{
    m_entities.Remove(pEntity);
    m_stretchEdges.Remove(pEntity);
}

void CAutoFoldHelper::AddEntities(const CEntitySet& set)
{
    m_entities.Add(set);
}

// Gives the vertices that an entity carries along. Entities other than faces, edges and vertices
// give none, component instances among them, which is why GetMotionConstraint treats instances
// separately.
std::vector<CVertex*> CAutoFoldHelper::GetEntityVertices(CEntity* pEntity)
{
    if (auto* pFace = dynamic_cast<CFace*>(pEntity))
        return Collect<CVertex>(pFace->EnumVertices());
    if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
    {
        std::vector<CVertex*> vertices;
        if (pEdge->GetStart() != nullptr)
            vertices.push_back(pEdge->GetStart());
        if (pEdge->GetEnd() != nullptr)
            vertices.push_back(pEdge->GetEnd());
        return vertices;
    }
    if (auto* pVertex = dynamic_cast<CVertex*>(pEntity))
        return {pVertex};
    return {};
}

bool CAutoFoldHelper::IsMovingEdge(CEdge* pEdge) const
{
    // An edge moves when it is in the set or borders a face of the set. An edge that merely
    // touches a moving vertex is not counted; it stretches instead.
    if (m_entities.Contains(pEdge))
        return true;
    for (CEntity* pEntity : m_entities)
        if (auto* pFace = dynamic_cast<CFace*>(pEntity); pFace != nullptr && pEdge->HasFace(pFace))
            return true;
    return false;
}

// Gathers the faces that touch the moving vertices without moving as a whole themselves. The
// result is false just when nothing moves, and Fold stops on that.
bool CAutoFoldHelper::CollectFoldFaces()
{
    m_foldFaces.clear();
    if (m_entities.empty())
        return false;
    auto add = [this](CVertex* pVertex)
    {
        // Faces in the moving set keep their shape, so they need neither a split nor a new plane.
        for (CFace* pFace : Collect<CFace>(pVertex->EnumFaces()))
            if (!m_entities.Contains(pFace))
                m_foldFaces.Add(pFace);
    };
    for (CEntity* pEntity : Entities(m_entities))
    {
        for (CVertex* pVertex : GetEntityVertices(pEntity))
        {
            for (CEdge* pEdge : VertexEdges(pVertex))
            {
                // Moving one vertex of a curve can reshape the entire curve, so the faces at all
                // of its vertices are taken as well.
                if (CCurve* pCurve = pEdge->GetCurve())
                {
                    std::vector<CVertex*> curveVertices;
                    pCurve->GetVertices(curveVertices);
                    for (CVertex* pCurveVertex : curveVertices)
                        add(pCurveVertex);
                }
            }
            add(pVertex);
        }
    }
    return true;
}

// Gathers the edges that change length or direction: those at a moving vertex which are not in the
// set themselves.
bool CAutoFoldHelper::CollectStretchEdges()
{
    m_stretchEdges.clear();
    if (m_entities.empty())
        return false;
    for (CEntity* pEntity : Entities(m_entities))
    {
        for (CVertex* pVertex : GetEntityVertices(pEntity))
        {
            for (CEdge* pEdge : VertexEdges(pVertex))
            {
                CCurve* pCurve = pEdge->GetCurve();
                if (pCurve == nullptr)
                {
                    if (!m_entities.Contains(pEdge))
                        m_stretchEdges.Add(pEdge);
                    continue;
                }
                std::vector<CVertex*> curveVertices;
                pCurve->GetVertices(curveVertices);
                // For a curve, the edges at its inner vertices are taken, the curve's own segments
                // included. Writing the bound as i + 1 keeps the unsigned size from wrapping on an
                // empty curve; five vertices give 1, 2 and 3.
                for (size_t i = 1; i + 1 < curveVertices.size(); ++i)
                    for (CEdge* pInner : VertexEdges(curveVertices[i]))
                        if (!m_entities.Contains(pInner))
                            m_stretchEdges.Add(pInner);
            }
        }
    }
    return true;
}

// Splits the faces around the moving entities so that each piece can stay planar. Has to run while
// the vertices are still in their old places.
void CAutoFoldHelper::Fold(CComponent* pComponent, CFace* pSkip, const CUnitVector3d* pDirection)
{
    if (m_bNoFold || !CollectFoldFaces())
        return;
    // Each fold starts new lists, so HideCoplanarFoldEdges and Finish deal with the edges of the
    // latest fold.
    m_newFaces.clear();
    m_newEdges.clear();

    // Set when a single vertex is all that moves, and null in all other cases.
    CVertex* pFoldVertex = nullptr;
    if (m_entities.size() == 1)
        pFoldVertex = dynamic_cast<CVertex*>(m_entities.First());

    std::vector<CFace*> newFaces;
    for (CEntity* pEntity : Entities(m_foldFaces))
    {
        auto* pFace = static_cast<CFace*>(pEntity);
        // A face passed over here, or by the test on the normal below, stays in m_foldFaces, so
        // Stretch still computes its new plane.
        if (pFace == pSkip || m_entities.Contains(pFace))
            continue;
        // A face that translates along its own normal needs no fold.
        if (pDirection != nullptr && pFace->GetNormal().IsParallelTo(*pDirection))
            continue;
        // Out of the set before the split erases it; a face that stays whole comes back.
        m_foldFaces.Remove(pFace);
        std::vector<CFace*> faces;
        std::vector<CEdge*> edges;
        // Without a component nothing can be split, and each face goes back into the set whole.
        if (pComponent != nullptr && pFace->Triangulate(pComponent, pFoldVertex, faces, edges, true))
        {
            m_newFaces.insert(m_newFaces.end(), faces.begin(), faces.end());
            m_newEdges.insert(m_newEdges.end(), edges.begin(), edges.end());
        }
        else
        {
            m_foldFaces.Add(pFace);
        }
    }
    // The pieces take the place of the faces they came from, so Stretch updates them too. They are
    // added after the loop, which keeps them from being split again.
    for (CFace* pFace : m_newFaces)
        m_foldFaces.Add(pFace);
}

// Brings the faces up to date after the vertices have moved: the plane first, then the instances
// glued to it, then the convexity, and last the holes.
void CAutoFoldHelper::Stretch(const CUnitVector3d& direction)
{
    if (m_foldFaces.empty())
        return;
    for (CEntity* pEntity : Entities(m_foldFaces))
    {
        auto* pFace = static_cast<CFace*>(pEntity);
        // A zero direction falls back on the face's own normal, read before the plane is computed
        // anew.
        const CUnitVector3d n = direction.IsNonZero() ? direction : pFace->GetNormal();

        // Kept before ComputePlane overwrites it, because a glued instance needs both planes to
        // follow the face from one to the other.
        const CPlane oldPlane = pFace->GetPlane();
        pFace->ComputePlane(nullptr, true);
        std::vector<CRelationship*> driving;
        pFace->GetDrivingRelationships(driving);
        for (CRelationship* pRelationship : driving)
            if (auto* pInstance = dynamic_cast<CComponentInstance*>(pRelationship->GetDriven()))
                pInstance->FollowGluedFace(n, oldPlane, pFace->GetPlane());

        // Three edges are always convex, so the work is left for larger loops.
        if (pFace->CountEdges() > 3 && pFace->GetOuterLoop() != nullptr)
            pFace->GetOuterLoop()->ComputeConvexity(n, false);

        // Read again, since the face may have tilted; the tests on the hole edges need the new
        // normal.
        const CUnitVector3d faceNormal = pFace->GetNormal();
        for (int i = 1; i < pFace->CountLoops(); ++i)
        {
            for (CVertex* pVertex : Collect<CVertex>(pFace->GetLoop(i)->EnumVertices()))
            {
                // Hole vertices do not follow the tilt by themselves and have to be put onto the
                // new plane. Each slides along an edge that leaves the face, which keeps that
                // edge's direction; n is the fallback when there is none.
                CUnitVector3d along = n;
                for (CEdge* pEdge : VertexEdges(pVertex))
                {
                    if (pEdge->HasFace(pFace))
                        continue;
                    const CUnitVector3d edgeDirection(pEdge->GetStart()->GetPosition(),
                                                      pEdge->GetEnd()->GetPosition());
                    // An edge parallel to the plane would not lead the vertex to it.
                    if (edgeDirection.IsPerpendicularTo(faceNormal))
                        continue;
                    along = edgeDirection;
                    break;
                }
                CPoint3d hit;
                // If the face has tilted to z = 0.1x, a vertex at (5, 0, 0) with an upright edge
                // moves to (5, 0, 0.5). Without an intersection it stays where it is.
                if (CRay3d(pVertex->GetPosition(), along).Intersect(pFace->GetPlane(), hit))
                    pVertex->SetPosition(hit);
            }
        }
    }
}

void CAutoFoldHelper::HideCoplanarFoldEdges()
{
    for (CEdge* pEdge : std::vector<CEdge*>(m_newEdges))
    {
        // Coplanarity is judged between exactly two faces; an edge with one use or with three
        // keeps its state.
        if (pEdge->CountEdgeUses() != 2)
            continue;
        std::vector<CFace*> faces = Collect<CFace>(pEdge->EnumFaces());
        if (faces.size() != 2)
            continue;
        // Sets the state in both directions, so an edge hidden earlier shows again once its faces
        // stop being coplanar.
        pEdge->SetHidden(faces[0]->GetPlane().IsEqual(faces[1]->GetPlane(), false, kStretchTolerance));
    }
}

void CAutoFoldHelper::Finish(CComponent* pComponent, CFace* pFace)
{
    if (m_bNoFold)
        return;
    if (pComponent != nullptr)
    {
        CEdgeEraseSet eraseSet(pComponent);
        // The edges are gathered first and erased in one call, because each erasure can take an
        // entry out of m_newEdges through OnEntityErased.
        for (CEdge* pEdge : m_newEdges)
            eraseSet.Add(pEdge);
        eraseSet.EraseMergeableEdges();
    }
    // Computed last, after the merging may have changed the face's outline.
    if (pFace != nullptr)
        pFace->ComputePlane(nullptr, true);
}

// Adds to the set without clearing it, so results can be gathered over several helpers.
void CAutoFoldHelper::GetCreatedEntities(CEntitySet& set) const
{
    for (CEdge* pEdge : m_newEdges)
        set.Add(pEdge);
    for (CFace* pFace : m_newFaces)
        set.Add(pFace);
}

void CAutoFoldHelper::GetAffectedEntities(CEntitySet& set)
{
    // The stretched edges are collected afresh here, while m_foldFaces is taken as the last fold
    // or check left it.
    CollectStretchEdges();
    set.clear();
    set.Add(m_entities);
    set.Add(m_foldFaces);
    set.Add(m_stretchEdges);
    for (CEdge* pEdge : m_newEdges)
        set.Add(pEdge);

    // From here on the set grows by whatever drives an entity in it, then by what drives that, and
    // so on.
    std::vector<CEntity*> pending = Entities(set);
    while (!pending.empty())
    {
        CEntity* pEntity = pending.back();
        pending.pop_back();
        std::vector<CRelationship*> driven;
        pEntity->GetDrivenRelationships(driven);
        for (CRelationship* pRelationship : driven)
        {
            CEntity* pRelated = pRelationship->GetDriving();
            // An entity is queued only when Add reports it as new, so relationships that form a
            // circle still come to an end.
            if (pRelated != nullptr && set.Add(pRelated))
                pending.push_back(pRelated);
        }
    }
}

// ---- CStretchHelper

CStretchHelper::CStretchHelper() : m_numEdges(0)
{
    // Makes the inherited Fold and Finish return at once, and makes AddVertexConstraint let the
    // surrounding faces limit the motion.
    m_bNoFold = true;
}

CStretchHelper::~CStretchHelper() = default;

void CStretchHelper::Reset()
{
    CAutoFoldHelper::Reset();
    // Must follow the base reset, which turns folding back on.
    m_bNoFold = true;
    m_numEdges = 0;
    m_pEdge.clear();
}

CEdge* CStretchHelper::GetEdge(int index) const
{
    // m_numEdges matches the size of m_pEdge, so an index that passes this test is within the
    // list.
    if (index < 0 || index >= m_numEdges)
        return nullptr;
    return m_pEdge[static_cast<size_t>(index)];
}

// Takes down the edges in the moving set as it stands now. GetEdge and the arc rule in
// GetMotionConstraint use this list, so it has to be collected again after entities are added or
// removed.
void CStretchHelper::CollectMovedEdges()
{
    m_pEdge.clear();
    for (CEntity* pEntity : m_entities)
        if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
            m_pEdge.push_back(pEdge);
    m_numEdges = static_cast<int>(m_pEdge.size());
}

// Answers 0 when the move keeps all surrounding faces planar, otherwise the first reason against
// it. After a 0, m_foldFaces holds the faces that were examined.
int CStretchHelper::CanMove(const CVector3d& direction)
{
    CollectMovedEdges();
    m_foldFaces.clear();
    const CUnitVector3d d(direction);
    // Shared by the calls for all vertices, so a curve reached from several of them is walked
    // once.
    std::vector<CCurve*> visitedCurves;
    for (CEntity* pEntity : Entities(m_entities))
        for (CVertex* pVertex : GetEntityVertices(pEntity))
            if (const int refusal = CheckVertex(pVertex, d, visitedCurves); refusal != 0)
                return refusal;
    return 0;
}

int CStretchHelper::CheckVertex(CVertex* pVertex, const CUnitVector3d& direction,
                                std::vector<CCurve*>& visitedCurves)
{
    auto checkFacesAround = [&](CVertex* pAround)
    {
        for (CFace* pFace : Collect<CFace>(pAround->EnumFaces()))
        {
            // Faces that move as a whole stay planar, and a face examined from another vertex
            // needs no second look.
            if (m_entities.Contains(pFace) || m_foldFaces.Contains(pFace))
                continue;
            if (const int refusal = CheckFace(pFace, direction); refusal != 0)
                return refusal;
            // Added after it has passed, so a refused face does not end up in the set.
            m_foldFaces.Add(pFace);
        }
        return 0;
    };
    for (CEdge* pEdge : VertexEdges(pVertex))
    {
        CCurve* pCurve = pEdge->GetCurve();
        if (pCurve == nullptr ||
            std::find(visitedCurves.begin(), visitedCurves.end(), pCurve) != visitedCurves.end())
            continue;
        visitedCurves.push_back(pCurve);
        for (CVertex* pCurveVertex : ShapeVertices(pCurve))
        {
            // The faces at this vertex are left for the last statement, which covers them whether
            // or not the vertex lies on a curve.
            if (pCurveVertex == pVertex)
                continue;
            if (const int refusal = checkFacesAround(pCurveVertex); refusal != 0)
                return refusal;
        }
    }
    return checkFacesAround(pVertex);
}

// Decides whether a face can stay planar under a move that leaves its plane. The tests go from
// general to special, and the first that applies settles it.
int CStretchHelper::CheckFace(CFace* pFace, const CUnitVector3d& direction)
{
    // A move within the face's plane keeps it planar.
    if (direction.IsPerpendicularTo(pFace->GetNormal()))
        return 0;
    if (HasSharedHoleEdge(pFace))
        return kStretchHoleSharesEdges;
    CLoop* pOuter = pFace->GetOuterLoop();
    if (pOuter == nullptr)
        return 0;
    const int nEdges = pOuter->CountEdges();
    // A triangle can always tilt.
    if (nEdges == 3)
        return 0;

    CEdgeChain moving(nEdges);
    CEdgeChain fixed(nEdges);
    // Splits the outline into the part that moves and the part that stays, both in loop order.
    for (CEdge* pEdge : Collect<CEdge>(pOuter->EnumEdges()))
        (IsMovingEdge(pEdge) ? moving : fixed).AddEdge(pEdge);
    const int nFixed = fixed.GetNumEdges();
    if (moving.GetNumEdges() > 0)
    {
        // The whole outline moves, so the face moves as one piece.
        if (nFixed == 0)
            return 0;
        // Up to two fixed edges are both attached to the moved part, so there is no far edge left
        // to act as a hinge.
        if (nFixed <= 2)
            return kStretchTooFewFixedEdges;
        // The face tilts about its far side when the moved and the far edges are parallel lines.
        CRay3d movingLine;
        CRay3d fixedLine;
        // The first and last fixed edges are taken as the sides that reach the moved part, and
        // those between as the far side. Raising one edge of a rectangle leaves three fixed, so
        // index 1 alone is the far side; it is parallel to the moved edge and serves as the hinge.
        if (moving.AreAllEdgesCollinear(movingLine) && fixed.AreEdgesCollinear(1, nFixed - 2, fixedLine) &&
            movingLine.GetDirection().IsParallelTo(fixedLine.GetDirection()))
            return 0;
        return kStretchEdgesNotParallel;
    }
    // The outline is touched at a vertex but no edge of it moves. A single displaced corner would
    // warp the face, unless it is a strip that slides along itself.
    return IsStripBetweenEqualCurves(pFace, direction) ? 0 : kStretchCannotTilt;
}

// Starts from free motion and narrows it entity by entity. The caller owns the result, which is
// null when the restrictions cannot be combined.
CMotionConstraint* CStretchHelper::GetMotionConstraint()
{
    // Used from here on as the record of faces that have already added their restriction.
    m_foldFaces.clear();
    std::vector<CEntity*> entities = Entities(m_entities);
    if (entities.empty())
        return new CMotionConstraintFree;

    // Section planes move along their common normal.
    {
        const auto* pFirst = dynamic_cast<const CSectionPlane*>(entities.front());
        // The first entity decides whether the rule can apply, and one entity of another kind or
        // with another normal ends it.
        bool bAll = pFirst != nullptr;
        for (size_t i = 1; bAll && i < entities.size(); ++i)
        {
            const auto* pPlane = dynamic_cast<const CSectionPlane*>(entities[i]);
            bAll = pPlane != nullptr &&
                   pPlane->GetPlane().GetNormal().IsParallelTo(pFirst->GetPlane().GetNormal());
        }
        if (bAll)
            return new CMotionConstraintParallelToLine(pFirst->GetPlane().GetNormal());
    }
    // Dimensions move within their common plane.
    {
        auto* pFirst = dynamic_cast<CDimension*>(entities.front());
        bool bAll = pFirst != nullptr;
        const CUnitVector3d normal = bAll ? pFirst->GetPlane().GetNormal() : CUnitVector3d();
        for (size_t i = 1; bAll && i < entities.size(); ++i)
        {
            auto* pDimension = dynamic_cast<CDimension*>(entities[i]);
            bAll = pDimension != nullptr && pDimension->GetPlane().GetNormal().IsParallelTo(normal);
        }
        if (bAll)
            return new CMotionConstraintParallelToPlane(normal);
    }

    CMotionConstraint* pConstraint = new CMotionConstraintFree;
    // Relies on the list made by CollectMovedEdges, which CanMove runs.
    if (m_numEdges == 1)
    {
        CEdge* pEdge = m_pEdge.empty() ? nullptr : m_pEdge[0];
        if (pEdge == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "m_pEdge[0]");
        }
        else if (CArcCurve* pArc = pEdge->GetArcCurve())
        {
            // One arc edge moves the arc's bulge: along the line from the centre through its middle.
            const CArc3d& arc = pArc->GetArc();
            // An arc from 0 to 90 degrees gets its middle at 45, and the edge may then move along
            // the line through the centre and that point.
            const CPoint3d middle = arc.GetPointAtAngle((arc.m_startAngle + arc.m_endAngle) / 2.0);
            delete pConstraint;
            pConstraint = new CMotionConstraintParallelToLine(CUnitVector3d(arc.m_centre, middle));
        }
    }

    for (CEntity* pEntity : entities)
    {
        if (auto* pInstance = dynamic_cast<CComponentInstance*>(pEntity))
        {
            // The call takes over the old constraint, so the pointer has to be replaced by what it
            // returns.
            pConstraint = AddInstanceConstraint(pInstance, pConstraint);
            // With no freedom left, further entities could add nothing.
            if (pConstraint == nullptr || pConstraint->GetDegreesOfFreedom() == 0)
                return pConstraint;
            continue;
        }
        for (CVertex* pVertex : GetEntityVertices(pEntity))
        {
            pConstraint = AddVertexConstraint(pVertex, pConstraint);
            if (pConstraint == nullptr || pConstraint->GetDegreesOfFreedom() == 0)
                return pConstraint;
        }
    }
    return pConstraint;
}

CMotionConstraint* CStretchHelper::AddVertexConstraint(CVertex* pVertex, CMotionConstraint* pConstraint)
{
    const CPoint3d position = pVertex->GetPosition();
    std::vector<CCurve*> curves;
    // A curve can have two edges at the same vertex; it is listed once so that its restriction is
    // not added twice.
    for (CEdge* pEdge : VertexEdges(pVertex))
        if (CCurve* pCurve = pEdge->GetCurve();
            pCurve != nullptr && std::find(curves.begin(), curves.end(), pCurve) == curves.end())
            curves.push_back(pCurve);

    CEntity* pOnly = m_entities.size() == 1 ? m_entities.First() : nullptr;
    // The curve rules apply when a lone vertex or edge is dragged. With more entities moving, the
    // drag is not taken as a change of bulge or radius.
    if (dynamic_cast<CVertex*>(pOnly) != nullptr || dynamic_cast<CEdge*>(pOnly) != nullptr)
    {
        for (CCurve* pCurve : curves)
        {
            CVector3d a;
            if (!pCurve->IsClosed(true))
            {
                // Dragging the middle of an open curve changes its bulge, across the chord.
                CPoint3d middle;
                if (!pCurve->GetMidPoint(middle) || !middle.IsEqual(position, kStretchTolerance))
                    continue;
                // The chord is not the allowed direction itself; the cross product below turns it
                // by a right angle within the curve's plane. A chord of (4, 0, 0) with normal (0,
                // 0, 1) gives (0, -4, 0), a line along y.
                a = pCurve->GetEndVertex()->GetPosition() - pCurve->GetStartVertex()->GetPosition();
            }
            else
            {
                // A quadrant point of a closed curve changes its radius, along its own diameter.
                CPoint3d p1;
                CPoint3d p2;
                CPoint3d p3;
                CPoint3d p4;
                if (!pCurve->GetQuadrantPoints(p1, p2, p3, p4))
                    continue;
                // Takes the other diameter, which the cross product then turns onto the point's
                // own. On a unit circle with p1 at (1, 0) and p2 at (0, 1), p4 - p2 is (0, -2, 0)
                // and the line runs along x, through p1.
                if (position.IsEqual(p1, kStretchTolerance) || position.IsEqual(p3, kStretchTolerance))
                    a = p4 - p2;
                else if (position.IsEqual(p2, kStretchTolerance) || position.IsEqual(p4, kStretchTolerance))
                    a = p3 - p1;
                else
                    continue;
            }
            const CUnitVector3d line(a.Cross(CVector3d(pCurve->GetNormal())));
            pConstraint = CombineInto(pConstraint, new CMotionConstraintParallelToLine(line));
            if (pConstraint == nullptr)
                return nullptr;
        }
    }

    // When faces may be folded they can follow any move, so they limit the motion only while
    // folding is off.
    if (m_bNoFold)
    {
        // The vertex can appear again among its curves' vertices; the test against m_foldFaces
        // keeps its faces from being counted twice.
        std::vector<CVertex*> around{pVertex};
        for (CCurve* pCurve : curves)
        {
            std::vector<CVertex*> curveVertices;
            pCurve->GetVertices(curveVertices);
            around.insert(around.end(), curveVertices.begin(), curveVertices.end());
        }
        for (CVertex* pAround : around)
        {
            for (CFace* pFace : Collect<CFace>(pAround->EnumFaces()))
            {
                if (m_entities.Contains(pFace) || m_foldFaces.Contains(pFace))
                    continue;
                pConstraint = AddFaceConstraint(pFace, pConstraint);
                m_foldFaces.Add(pFace);
                if (pConstraint == nullptr)
                    return nullptr;
            }
        }
    }
    return pConstraint;
}

// Applies rules close to those of CheckFace without knowing a direction: where the face could not
// tilt, the motion is confined to its plane. Takes over pConstraint and returns either the same
// object or its replacement.
CMotionConstraint* CStretchHelper::AddFaceConstraint(CFace* pFace, CMotionConstraint* pConstraint)
{
    auto onPlane = [&] { return CombineInto(pConstraint, new CMotionConstraintOnPlane(pFace->GetPlane())); };
    if (HasSharedHoleEdge(pFace))
        return onPlane();
    CLoop* pOuter = pFace->GetOuterLoop();
    if (pOuter == nullptr)
        return pConstraint;
    const int nEdges = pOuter->CountEdges();
    // Three corners define a plane wherever they are, so a triangle sets no limit.
    if (nEdges == 3)
        return pConstraint;

    CEdgeChain moving(nEdges);
    CEdgeChain fixed(nEdges);
    bool bFixedOnCurve = false;
    for (CEdge* pEdge : Collect<CEdge>(pOuter->EnumEdges()))
    {
        if (IsMovingEdge(pEdge))
        {
            moving.AddEdge(pEdge);
        }
        else
        {
            fixed.AddEdge(pEdge);
            bFixedOnCurve = bFixedOnCurve || pEdge->GetCurve() != nullptr;
        }
    }
    const int nFixed = fixed.GetNumEdges();
    // The face is touched at a vertex only. Dragging one top edge of a box, for example, reaches
    // the two end faces this way, and each confines the motion to its own plane.
    if (moving.GetNumEdges() == 0)
        return onPlane();
    if (nFixed == 0)
        return pConstraint;
    if (nFixed <= 2)
        return onPlane();
    CRay3d movingLine;
    CRay3d fixedLine;
    // A fixed edge on a curve rules out the hinge, even if the edges compared here happen to be
    // collinear.
    if (!bFixedOnCurve && moving.AreAllEdgesCollinear(movingLine) &&
        fixed.AreEdgesCollinear(1, nFixed - 2, fixedLine) &&
        movingLine.GetDirection().IsParallelTo(fixedLine.GetDirection()))
        return pConstraint;
    return onPlane();
}

CMotionConstraint* CStretchHelper::AddInstanceConstraint(CComponentInstance* pInstance,
                                                         CMotionConstraint* pConstraint)
{
    CPlane plane;
    CEntity* pDriving = nullptr;
    // A glued instance stays in its glue plane, unless the entity it is glued to moves along with
    // it.
    if (pInstance->GetGluePlane(plane, pDriving) && !m_entities.Contains(pDriving))
        return CombineInto(pConstraint, new CMotionConstraintOnPlane(plane));
    return pConstraint;
}
