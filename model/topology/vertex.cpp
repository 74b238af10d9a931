/*
 * Keeps a position and the list of edges that meet there, and answers questions about the edges,
 * loops and faces around it by walking that list. The list mirrors the start and end vertices held
 * by the edges, so the two sides have to change together. Entries can be null, which is why most
 * walks test each one before use. Adding or removing an edge can also split or join the curve
 * running through the vertex, and merging moves the edges of one vertex to another. The validity
 * check compares the list with the edges and can repair it, and the enumerators and the plane fit
 * at the end serve callers that visit many vertices, edges, faces or loops.
 */
#include "model/topology/vertex.h"

#include <algorithm>
#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/lineutils.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "model/entity/backreferencemanager.h"
#include "model/entity/entityset.h"
#include "model/entity/validitypass.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/loop.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CVertex, CEntity, VERSIONABLE_SCHEMA | 0)

// A model holds more than one a face: a member more makes each a size class of the model's blocks larger.
static_assert(sizeof(CVertex) == 80);

// The back-reference event: an entity is being replaced by another.
constexpr int kBackReferenceReplaced = 3;

CVertex::CVertex() = default;

CVertex::CVertex(const CPoint3d& position) : m_position(position) {}

CVertex::CVertex(const CVertex& other)
    : CEntityInherit(other), m_position(other.m_position), m_edges(other.m_edges)
{
    m_edges.SetCapacity(other.m_edges.GetCapacity());
}

CVertex::~CVertex() = default;

void CVertex::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_position;
        return;
    }
    ar >> m_position;
    // The edges list is filled by the edges read, each listing itself once when it uses the vertex
    // (a degenerate edge, listed twice, spoils the proofs): the full check holds as read for a vertex
    // whose own fields pass it.
    if (CEntity::GetParent() == nullptr && std::isfinite(m_position.X()) && std::isfinite(m_position.Y()) &&
        std::isfinite(m_position.Z()) && m_edges.GetSize() == 0)
        SettleReadSound(RUNTIME_CLASS(CVertex), true);
    else
        CValidityPass::SpoilReadProofs();
}

void CVertex::Erase()
{
    RecordChange(true);
    // The edges are told before the base class erases the vertex, while the list can still be
    // walked.
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        if (CEdge* pEdge = m_edges[i])
            pEdge->ForgetVertex(this);
    }
    CEntity::Erase();
}

void CVertex::Transform(const CTransformation& transform)
{
    RecordChange(true);
    transform.Transform(m_position);
}

void CVertex::SwapOwn(CVertex& other)
{
    std::swap(m_position, other.m_position);
    m_edges.Swap(other.m_edges);
}

// A vertex normally has no parent of its own, so the answer comes from the first listed edge that
// has one. It is null when the list is empty or no edge has a parent. Code that needs the vertex's
// own field has to call CEntity::GetParent().
CEntity* CVertex::GetParent() const
{
    if (CEntity* pParent = CEntity::GetParent())
        return pParent;
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge != nullptr && pEdge->GetParent() != nullptr)
            return pEdge->GetParent();
    }
    return nullptr;
}

void CVertex::SetPosition(const CPoint3d& position)
{
    RecordChange(true);
    m_position = position;
}

// ---- the edge list

int CVertex::CountEdges() const
{
    return m_edges.GetSize();
}

bool CVertex::HasEdges() const
{
    return !m_edges.IsEmpty();
}

CEdge* CVertex::GetEdge(int index) const
{
    return m_edges[index];
}

bool CVertex::HasEdge(CEdge* pEdge) const
{
    return m_edges.Find(pEdge) >= 0;
}

bool CVertex::IsFirstEdge(CEdge* pEdge) const
{
    return !m_edges.IsEmpty() && m_edges[0] == pEdge;
}

// Gives the first entry that differs from pEdge. That is the opposite edge only when two edges
// meet here; with edges A, B and C, both B and C get A.
CEdge* CVertex::GetOtherEdge(CEdge* pEdge) const
{
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        if (m_edges[i] != pEdge)
            return m_edges[i];
    }
    return nullptr;
}

CEdge* CVertex::FindEdgeTo(CVertex* pOther) const
{
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge != nullptr && pEdge->UsesVertex(pOther))
            return pEdge;
    }
    return nullptr;
}

bool CVertex::HasFace(CFace* pFace) const
{
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge != nullptr && pEdge->HasFace(pFace))
            return true;
    }
    return false;
}

CEdgeUse* CVertex::FindEdgeUseInLoop(CLoop* pLoop) const
{
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge == nullptr)
            continue;
        if (CEdgeUse* pUse = pEdge->GetEdgeUseOfLoop(pLoop))
            return pUse;
    }
    return nullptr;
}

CEdgeUse* CVertex::FindEdgeUseInFace(CFace* pFace) const
{
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge == nullptr)
            continue;
        if (CEdgeUse* pUse = pEdge->GetEdgeUseOnFace(pFace))
            return pUse;
    }
    return nullptr;
}

// The outputs are filled even when the answer is false: with three curve edges they hold the first
// two, so a caller must go by the return value.
bool CVertex::FindCurveEdgePair(CEdge*& rpFirst, CEdge*& rpSecond) const
{
    rpFirst = nullptr;
    rpSecond = nullptr;
    int count = 0;
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge == nullptr || pEdge->GetCurve() == nullptr)
            continue;
        if (count == 0)
            rpFirst = pEdge;
        else if (count == 1)
            rpSecond = pEdge;
        ++count;
    }
    // The count is tested first, so both pointers are set by the time their curves are compared.
    return count == 2 && rpFirst->GetCurve() == rpSecond->GetCurve();
}

// The caller owns the returned enumerator. It reads the vertex's own list and not a copy, so it
// must not outlive the vertex, and edges added or removed during the walk shift what comes next.
CEnumEdge* CVertex::EnumEdges() const
{
    return new CEnumEdgeArray(&m_edges);
}

CEnumFace* CVertex::EnumFaces() const
{
    // Unlike the edge enumerator, this one gathers its faces when it is made, so later changes to
    // the edge list do not alter the walk.
    return new CEnumFaceVertex(this);
}

int CVertex::CountFaces() const
{
    // Each call gathers the faces anew just to count them, so a loop should keep the result.
    return CEnumFaceVertex(this).GetCount();
}

CEnumLoop* CVertex::EnumLoops() const
{
    return new CEnumLoopVertex(this);
}

int CVertex::CountLoops() const
{
    return CEnumLoopVertex(this).GetCount();
}

void CVertex::AddEdge(CEdge* pEdge, bool bSplitCurve)
{
    RecordChange(true);
    CEdge* pFirst = nullptr;
    CEdge* pSecond = nullptr;
    // The pair is looked for before the new edge is listed. Afterwards a new edge with a curve of
    // its own would make three curve edges, and the pair would no longer be found.
    if (bSplitCurve && FindCurveEdgePair(pFirst, pSecond))
        pFirst->GetCurve()->SplitAtVertex(this, pFirst, pSecond);
    m_edges.Add(pEdge);
}

// Joining two arc curves that meet here needs arc curves; plain curves are never joined.
void CVertex::RemoveEdge(CEdge* pEdge, bool bJoinArcs)
{
    RecordChange(true);
    // The edge has to leave the list first, or its arc would still be counted when the remaining
    // two are considered for joining.
    m_edges.Remove(pEdge);
    if (bJoinArcs)
        JoinArcsAt();
}

void CVertex::JoinArcsAt()
{
    CEdge* pEdge1 = nullptr;
    CArcCurve* pArc1 = nullptr;
    CArcCurve* pArc2 = nullptr;
    int counted = 0;
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge == nullptr)
            continue;
        auto* pArc = dynamic_cast<CArcCurve*>(pEdge->GetCurve());
        if (pArc == nullptr)
        {
            // An edge without an arc curve blocks the join unless it is soft; soft edges are
            // passed over.
            if (!pEdge->IsSoft())
                return;
            continue;
        }
        if (pArc->GetReferenceCount() <= 0)
            continue;
        if (++counted == 1)
        {
            pEdge1 = pEdge;
            pArc1 = pArc;
        }
        else if (counted == 2)
        {
            pArc2 = pArc;
        }
    }
    // The count goes on past two, so a third arc edge here also ends the attempt, as do two edges
    // that already share one arc.
    if (counted != 2 || pArc1 == pArc2)
        return;
    const CArc3d& arc1 = pArc1->GetArc();
    const CArc3d& arc2 = pArc2->GetArc();
    if (!arc1.m_plane.IsEqual(arc2.m_plane, false, g_lengthTolerance) ||
        !arc1.m_centre.IsEqual(arc2.m_centre, g_lengthTolerance))
        return;
    // Planes and centres agree by now, so this compares size. A point of the second arc at angle 0
    // and one a quarter turn on are each looked up on the first arc by angle. With radii 2 and 3
    // the two points lie 1 apart and the arcs stay separate.
    for (double angle : {0.0, 1.5707963267948966})
    {
        CPoint3d p = arc2.GetPointAtAngle(angle);
        if (!arc1.GetPointAtAngle(arc1.GetAngleOfPoint(p)).IsEqual(p, g_lengthTolerance))
            return;
    }
    // When the normals agree, one arc has to end here where the other starts, as with 0 to 90 and
    // 90 to 180 degrees. When they are opposed, the arcs run in opposite directions, so both must
    // start here or both must end here.
    bool bSameSense = arc1.GetNormal().Dot(CVector3d(arc2.GetNormal())) > 0.0;
    CVertex* pStart1 = pArc1->GetStartVertex();
    CVertex* pEnd1 = pArc1->GetEndVertex();
    CVertex* pStart2 = pArc2->GetStartVertex();
    CVertex* pEnd2 = pArc2->GetEndVertex();
    bool bContinues = bSameSense ? (this == pStart1 && this == pEnd2) || (this == pEnd1 && this == pStart2)
                                 : (this == pStart1 && this == pStart2) || (this == pEnd1 && this == pEnd2);
    if (!bContinues)
        return;
    // Both arcs are recorded before any edge changes its curve, so the recorded state is the one
    // from before the join.
    pArc1->RecordChange(true);
    pArc2->RecordChange(true);
    std::vector<CEdge*> edges;
    // The edges are copied to a vector of their own because the loop takes them away from the
    // second arc.
    pArc2->GetEdges(edges);
    for (CEdge* pEdge : edges)
    {
        pEdge->SetCurve(pArc1);
        // One release goes with each edge moved. The second arc is not used after this loop, since
        // its last reference may go here.
        pArc2->Release();
    }
    // The ends are worked out after all the edges have moved, and the update from the vertices
    // then relies on them.
    pArc1->RecomputeEnds(pEdge1);
    pArc1->UpdateFromVertices(true, false);
}

void CVertex::Merge(CVertex* pOther)
{
    if (pOther == nullptr || !m_position.IsEqual(pOther->m_position, g_lengthTolerance))
    {
        KV_ASSERT(0);
        return;
    }
    // Holders of references to the other vertex are told of the replacement while it still exists,
    // before its edges move or it is erased.
    NotifyBackReferences(pOther, kBackReferenceReplaced, this);
    RecordChange(true);
    if (!pOther->HasEdges())
    {
        pOther->Erase();
        return;
    }
    // Each re-attachment detaches the edge from the other vertex, which is erased with its last edge.
    for (;;)
    {
        // The count is read before the edge moves, since the other vertex may not be touched once
        // its last edge has gone. Three edges give passes with counts 3, 2 and 1, and the last one
        // returns.
        int count = pOther->CountEdges();
        CEdge* pEdge = pOther->m_edges[count - 1];
        KV_ASSERT(pEdge == nullptr || pEdge->GetStart() == pOther || pEdge->GetEnd() == pOther);
        // An entry that is null or does not use the other vertex cannot detach itself, so it is
        // removed by hand. If it was the last one, the vertex is erased by hand too.
        if (pEdge == nullptr || !pEdge->UsesVertex(pOther))
        {
            pOther->m_edges.RemoveAt(count - 1);
            if (count == 1)
                pOther->Erase();
        }
        else if (pEdge->GetStart() == pOther)
            pEdge->SetStart(this, false);
        else
            pEdge->SetEnd(this, false);
        if (count == 1)
            return;
    }
}

// Joining collinear edges is an edge algorithm that this layer does not have yet, so two edges
// through this vertex are left as they are.
bool CVertex::Dissolve(CComponent* pOwner, bool bJoinCollinear)
{
    RecordChange(true);
    if (!HasEdges())
    {
        Erase();
        return true;
    }
    // Beyond the case of no edges, only a vertex with exactly two edges can go, since a third
    // would lose its end.
    if (!bJoinCollinear || m_edges.GetSize() != 2)
        return false;
    CEdge* pEdge1 = m_edges[0];
    CEdge* pEdge2 = m_edges[1];
    if (pEdge1 == nullptr || pEdge2 == nullptr || pEdge1 == pEdge2)
        return false;
    // The vertex must lie between the two far ends, not just on their line. Far ends at -1 and 3
    // with the vertex at 0 pass; far ends at 1 and 3 fail, because both edges run the same way.
    CVertex* pFar1 = pEdge1->GetOtherVertex(this);
    CVertex* pFar2 = pEdge2->GetOtherVertex(this);
    if (pFar1 == nullptr || pFar2 == nullptr ||
        !IsPointOnSegment(pFar1->GetPosition(), pFar2->GetPosition(), m_position, g_lengthTolerance))
        return false;
    return pEdge1->MergeCollinear(pEdge2, this, pOwner, true);
}

void CVertex::ReleaseEdgeCurves()
{
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge == nullptr || pEdge->GetCurve() == nullptr)
            continue;
        // The curve is held in a local because the edge no longer leads to it after
        // SetCurve(nullptr). Releasing last means the edge does not point to a curve that has been
        // let go.
        CCurve* pCurve = pEdge->GetCurve();
        pEdge->SetCurve(nullptr);
        pCurve->Release();
    }
}

// Looks for the one direction, among the edges leaving this vertex, that is perpendicular to the
// vector. Two such edges that are not parallel make the answer ambiguous, so it is false and
// pDirection is not written.
bool CVertex::GetPerpendicularEdgeDirection(const CVector3d& vector, CUnitVector3d* pDirection) const
{
    bool bFound = false;
    CUnitVector3d first;
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge == nullptr || pEdge->GetOtherVertex(this) == nullptr)
            continue;
        CUnitVector3d direction(m_position, pEdge->GetOtherVertex(this)->GetPosition());
        // An edge of a true arc leaves the vertex along the arc's tangent.
        if (CArcCurve* pArc = pEdge->GetArcCurve())
        {
            // The normal crossed with the radius gives the tangent in the arc's own sense: normal
            // +z and a vertex at +x from the centre give +y. At the arc's end vertex that points
            // out of the arc, so it is reversed.
            const CArc3d& arc = pArc->GetArc();
            direction =
                CUnitVector3d(arc.GetNormal().Cross(CVector3d(CUnitVector3d(arc.m_centre, m_position))));
            if (pArc->GetEndVertex() == this)
                direction.Reverse();
        }
        // The dot product grows with the length of the vector, so a unit vector gives the plain
        // meaning of the tolerance and a longer one makes the test stricter.
        if (std::fabs(direction.Dot(vector)) >= g_lengthTolerance)
            continue;
        if (!bFound)
        {
            first = direction;
            bFound = true;
        }
        else if (!first.IsParallelTo(direction))
        {
            return false;
        }
    }
    if (bFound && pDirection != nullptr)
        *pDirection = first;
    return bFound;
}

// ---- validity

int CVertex::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    const CLazyEntityDescription description(this);
    if (mode != 2)
    {
        // The base class is asked directly, because the override would answer with the parent of
        // an edge and report every attached vertex.
        if (CEntity::GetParent() != nullptr)
        {
            AppendToMessageLog(21846u, static_cast<LPCTSTR>(description));
            if (ReportValidityFix(this, mode))
            {
                RecordChange(true);
                SetParent(nullptr);
            }
            else
            {
                status = 1;
            }
        }
        if (!std::isfinite(m_position.X()) || !std::isfinite(m_position.Y()) ||
            !std::isfinite(m_position.Z()))
        {
            AppendToMessageLog(21868u, static_cast<LPCTSTR>(description));
            if (ReportValidityFix(this, mode))
                SetPosition(CPoint3d());
            else
                status = 1;
        }
    }
    bool bCleared = false;
    bool bRecorded = false;
    // An entry is set to null and not removed, so the indices of the running loops stay right; the
    // gaps are closed once at the end. The change is recorded once, before the first entry is
    // cleared.
    auto clearEntry = [&](int i)
    {
        if (!bRecorded)
        {
            RecordChange(true);
            bRecorded = true;
        }
        m_edges.SetAt(i, nullptr);
        bCleared = true;
    };
    for (int i = 0; i < m_edges.GetSize(); ++i)
    {
        CEdge* pEdge = m_edges[i];
        if (pEdge == nullptr && bCleared)
            continue;
        // This is checked in every mode and ends the check at once with status 3, since the tests
        // below call methods of the entry as an edge.
        if (pEdge == nullptr || !pEdge->IsKindOf(RUNTIME_CLASS(CEdge)))
        {
            AppendToMessageLog(21801u, i, static_cast<LPCTSTR>(description));
            StoreStatus(pEdge, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses != nullptr && mode != 2 && !pEdge->UsesVertex(this))
        {
            AppendToMessageLog(20867u, static_cast<LPCTSTR>(description),
                               static_cast<LPCTSTR>(GetEntityDescription(pEdge)));
            if (ReportValidityFix(this, mode))
                clearEntry(i);
            else
                status = 1;
        }
    }
    if (mode != 2)
    {
        for (int i = 0; i < m_edges.GetSize(); ++i)
        {
            CEdge* pEdge = m_edges[i];
            if (pEdge == nullptr)
                continue;
            // The later copy is the one cleared, so the first keeps its place: A, B, A becomes A,
            // B.
            for (int j = i + 1; j < m_edges.GetSize(); ++j)
            {
                if (m_edges[j] != pEdge)
                    continue;
                AppendToMessageLog(20868u, static_cast<LPCTSTR>(description),
                                   static_cast<LPCTSTR>(GetEntityDescription(pEdge)));
                if (ReportValidityFix(this, mode))
                    clearEntry(j);
                else
                    status = 1;
            }
        }
    }
    if (bCleared)
    {
        // The list is rebuilt in its old order, because IsFirstEdge and the searches that return
        // the first match depend on it.
        std::vector<CEdge*> kept;
        for (int i = 0; i < m_edges.GetSize(); ++i)
            if (m_edges[i] != nullptr)
                kept.push_back(m_edges[i]);
        m_edges.Empty();
        for (CEdge* pEdge : kept)
            m_edges.Add(pEdge);
    }
    // Only problems left unrepaired set the status, so a vertex whose faults were all repaired
    // goes on to be settled as sound.
    if (status != 0)
        return SetValidityStatus(this, status, pStatuses);
    return SettleSound(mode, pStatuses, RUNTIME_CLASS(CVertex));
}

// ---- enumerators

bool CEnumEdgeArray::Next(CEdge*& out)
{
    // At the end out keeps its last value, so the return value has to end the loop. Null entries
    // are passed on as they are.
    if (m_pEdges == nullptr || m_index >= m_pEdges->GetSize())
        return false;
    out = (*m_pEdges)[m_index++];
    return true;
}

CEnumVertexSet::CEnumVertexSet(const CEntitySet* pSet) : m_pIterator(new CEntityIterator(pSet)) {}

CEnumVertexSet::~CEnumVertexSet()
{
    delete m_pIterator;
}

void CEnumVertexSet::Reset()
{
    m_pIterator->Reset();
}

bool CEnumVertexSet::Next(CVertex*& out)
{
    CEntity* pEntity = nullptr;
    if (!m_pIterator->Next(pEntity))
    {
        out = nullptr;
        return false;
    }
    // An entity that is not a vertex gives null with a true return: the walk goes on, and the
    // caller has to test the pointer.
    out = pEntity != nullptr && pEntity->IsKindOf(RUNTIME_CLASS(CVertex)) ? static_cast<CVertex*>(pEntity)
                                                                          : nullptr;
    return true;
}

namespace
{

// The loops (bFaces false) or faces around a vertex, each once, in edge-list and radial order.
template <class T> void CollectAround(const CVertex* pVertex, std::vector<T*>& out, bool bFaces)
{
    if (pVertex == nullptr)
        return;
    out.reserve(static_cast<size_t>(pVertex->CountEdges()));
    for (int i = 0; i < pVertex->CountEdges(); ++i)
    {
        CEdge* pEdge = pVertex->GetEdge(i);
        if (pEdge == nullptr)
            continue;
        CEnumEdgeUseEdge uses(pEdge);
        CEdgeUse* pUse = nullptr;
        while (uses.Next(pUse))
        {
            CLoop* pLoop = pUse->GetLoop();
            if (pLoop == nullptr)
                continue;
            // The item passes through void* so that one body serves both types. The cast back is
            // unchecked, so bFaces must be true exactly when T is CFace.
            void* pItem = pLoop;
            if (bFaces)
            {
                pItem = pLoop->GetFace();
                if (pItem == nullptr)
                    continue;
            }
            T* pTyped = static_cast<T*>(pItem);
            // Neighbouring edges meet the same face again. At the corner of a cube, three edges
            // with two uses each give six visits but three faces.
            if (std::find(out.begin(), out.end(), pTyped) == out.end())
                out.push_back(pTyped);
        }
    }
}

} // namespace

CEnumFaceVertex::CEnumFaceVertex(const CVertex* pVertex)
{
    CollectAround(pVertex, m_faces, true);
}

bool CEnumFaceVertex::Next(CFace*& out)
{
    if (m_index >= m_faces.size())
        return false;
    out = m_faces[m_index++];
    return true;
}

CEnumLoopVertex::CEnumLoopVertex(const CVertex* pVertex)
{
    CollectAround(pVertex, m_loops, false);
}

bool CEnumLoopVertex::Next(CLoop*& out)
{
    if (m_index >= m_loops.size())
        return false;
    out = m_loops[m_index++];
    return true;
}

// The enumerator is read from where it stands and is neither reset nor deleted here, so it stays
// with the caller.
int FitPlaneToVertices(CEnumVertex* pEnum, CPlane& plane)
{
    CPlaneBuilder builder;
    CVertex* pVertex = nullptr;
    bool bHavePlane = false;
    while (pEnum->Next(pVertex))
    {
        if (pVertex == nullptr)
        {
            KV_ASSERT(pVertex);
            continue;
        }
        if (!bHavePlane)
        {
            builder.AddPoint(pVertex->GetPosition());
            // The first three points the builder counts fix the plane, and later ones are only
            // tested against it, so this is no best fit. After (0,0,0), (1,0,0) and (1,1,0), a
            // fourth vertex at (0,1,0.5) returns 3.
            if (builder.GetCount() >= 3)
            {
                if (!builder.GetPlane(plane))
                    return 2;
                bHavePlane = true;
            }
            continue;
        }
        if (!pVertex->GetPosition().IsOn(plane))
            return 3;
    }
    return bHavePlane ? 0 : 1;
}
