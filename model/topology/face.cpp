/*
 * Keeps a planar polygon with holes: one plane, an array of loops whose slot 0 is the outer
 * boundary, and a reference-counted back material. Edits call RecordChange before they write, then
 * keep the plane, the loops' direction and each loop's face pointer in step. Splitting and merging
 * change the loops and then refit the plane through ComputePlane. During a read, Serialize hands
 * the face to the innermost CFaceReadLater of its thread, whose Finish works out loop convexity
 * for the whole batch in parallel. The enumerators at the end walk the loops and their edge uses.
 */
#include "model/topology/face.h"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "geometry/geomfilter.h"
#include "geometry/lineutils.h"
#include "geometry/polygon2d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/entity/changegeneration.h"
#include "model/entity/entityset.h"
#include "model/entity/validitypass.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelreadcounts.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/faceenumerators.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/base/cores.h"

using namespace tavrel::geometry;

// Schema 3 is the layout Serialize writes. ReadBackMaterial branches on the stored number, so a
// change of layout needs a new number here and a branch there.
IMPLEMENT_SERIAL(CFace, CDrawingElement, VERSIONABLE_SCHEMA | 3)

// A model holds millions: a member more makes each a size class of the model's blocks larger.
static_assert(sizeof(CFace) == 104);

namespace
{

// Back-reference events: a face merged into the argument, a face split off, a face turned over.
constexpr int kBackReferenceFaceMerged = 3;
constexpr int kBackReferenceFaceSplit = 4;
constexpr int kBackReferenceFaceReversed = 7;

// The smallest stored form of one loop reference: a 16-bit object tag.
constexpr ULONGLONG kMinLoopReferenceBytes = 2;

// A null material is passed over, so callers may store an empty slot and count it in one go.
void AddReference(CMaterial* pMaterial, bool bNotify)
{
    if (pMaterial != nullptr)
        pMaterial->AddReference(bNotify);
}

} // namespace

CFace::CFace() : m_plane(0.0, 0.0, 1.0, 0.0), m_pBackMaterial(nullptr) {}

// The plane is taken as given: unlike the constructor from a finished loop, this one does not
// compare it with the loop's direction.
CFace::CFace(int count, CEdge** edges, const CPlane& plane) : m_plane(plane), m_pBackMaterial(nullptr)
{
    m_loops.Add(new CLoop(count, edges, this));
}

// Takes the loop over as outer boundary and makes the plane agree with it, never the other way
// round.
CFace::CFace(const CPlane& plane, CLoop* pOuter) : m_plane(plane), m_pBackMaterial(nullptr)
{
    KV_ASSERT(pOuter);
    if (pOuter == nullptr)
        return;
    m_loops.Add(pOuter);
    pOuter->SetFace(this);
    // Negating all four coefficients turns the normal but keeps the same points: (0, 0, 1, -5)
    // becomes (0, 0, -1, 5), still the plane z = 5.
    if (!pOuter->IsOrientedWith(GetNormal()))
        m_plane.Set(-m_plane.A(), -m_plane.B(), -m_plane.C(), -m_plane.D());
}

// The back material pointer is copied without taking a reference; the destructor gives none back
// either, so copies leave the count alone. Reference changes belong to SetBackMaterial, Erase and
// the read.
CFace::CFace(const CFace& other)
    : CEntityInherit(other), m_plane(other.m_plane), m_loops(other.m_loops),
      m_pBackMaterial(other.m_pBackMaterial)
{
    // The copy gets the capacity of the source, not just its elements.
    m_loops.SetCapacity(other.m_loops.GetCapacity());
}

CFace::~CFace() = default;

// Exchanges just the fields this class declares. A new field must be added here and in the copy
// constructor, and the size assertion above then has to be met again.
void CFace::SwapOwn(CFace& other)
{
    std::swap(m_plane, other.m_plane);
    m_loops.Swap(other.m_loops);
    std::swap(m_pBackMaterial, other.m_pBackMaterial);
}

CUnitVector3d CFace::GetNormal() const
{
    return m_plane.GetNormal();
}

// The smoothed normal needs a component as parent and a use to start from. Without either, or when
// the calculation yields a zero vector, the flat normal of the plane is the answer.
CUnitVector3d CFace::GetVertexNormal(const CEdgeUse* pEdgeUse) const
{
    auto* pComponent = dynamic_cast<CComponent*>(GetParent());
    if (pComponent == nullptr || pEdgeUse == nullptr)
        return GetNormal();
    const CUnitVector3d normal = pComponent->GetVertexNormals()->ComputeNormal(pEdgeUse);
    return normal.IsNonZero() ? normal : GetNormal();
}

// ---- loops

CLoop* CFace::GetLoop(int index) const
{
    KV_ASSERT(index >= 0 && index < m_loops.GetSize());
    if (index < 0 || index >= m_loops.GetSize())
        return nullptr;
    return m_loops[index];
}

// The const_cast only satisfies the element type Find expects; the loop is not changed.
bool CFace::HasLoop(const CLoop* pLoop) const
{
    return m_loops.Find(const_cast<CLoop*>(pLoop)) >= 0;
}

int CFace::CountEdges() const
{
    int count = 0;
    for (int i = 0; i < m_loops.GetSize(); ++i)
        count += m_loops[i]->CountEdges();
    return count;
}

// With no loop, no use or no start vertex the answer is a default point, which a caller cannot
// tell from a real position.
CPoint3d CFace::GetFirstPoint() const
{
    KV_ASSERT(!m_loops.IsEmpty());
    CEdgeUse* pEdgeUse = m_loops.IsEmpty() ? nullptr : m_loops[0]->GetFirstEdgeUse();
    KV_ASSERT(pEdgeUse);
    if (pEdgeUse == nullptr || pEdgeUse->GetStart() == nullptr)
        return CPoint3d();
    return pEdgeUse->GetStart()->GetPosition();
}

CEnumLoop* CFace::EnumLoops() const
{
    return new CEnumLoopArray(&m_loops);
}

CEnumEdgeUse* CFace::EnumEdgeUses() const
{
    return new CEnumEdgeUseFace(this);
}

CEnumEdge* CFace::EnumEdges() const
{
    return new CEnumEdgeFace(this);
}

CEnumVertex* CFace::EnumVertices() const
{
    return new CEnumVertexFace(this);
}

// Adds a hole and makes it run clockwise about this face's normal. A loop still held by another
// face is not taken from it: a new loop is built from it for this face, and the other face is
// adjusted to match. To move a loop itself, clear its face pointer first, as MoveOutsideLoops and
// MergeWith do.
void CFace::AddLoop(CLoop* pLoop)
{
    RecordChange(true);
    // Stays null for a free loop and for one that names this face already; both are added as they
    // are.
    CFace* pOtherFace = pLoop->GetFace() != nullptr && pLoop->GetFace() != this ? pLoop->GetFace() : nullptr;
    CLoop* pAdded = pLoop;
    if (pOtherFace != nullptr)
    {
        pAdded = new CLoop(pLoop);
        // The two faces must look the same way before properties are copied, or front and back
        // material would land on opposite sides.
        if (!pOtherFace->GetNormal().IsEqual(GetNormal(), g_lengthTolerance))
            pOtherFace->Reverse();
    }
    pAdded->SetFace(this);
    // Holes run against the outer loop, so a counter-clockwise one is turned. The test uses this
    // face's normal, which must be settled before loops are added.
    if (pAdded->IsCounterClockwise(GetNormal()))
        pAdded->Reverse();
    pAdded->SetOuter(false);
    m_loops.Add(pAdded);
    // Moving glued instances over to the other face belongs to component gluing, which faces here
    // do not carry.
    if (pOtherFace != nullptr)
        pOtherFace->CopyPropertiesFrom(this);
}

// Adds the loop untouched: neither its direction nor its outer flag is looked at, so the caller
// must have set both, unlike with AddLoop.
void CFace::AppendLoop(CLoop* pLoop)
{
    RecordChange(true);
    pLoop->SetFace(this);
    m_loops.Add(pLoop);
}

// Replaces slot 0 in place, so the holes keep their indices. The old loop is released with no face
// and not erased; it is the caller's from then on.
void CFace::SetOuterLoop(CLoop* pLoop)
{
    KV_ASSERT(!m_loops.IsEmpty());
    if (m_loops.IsEmpty() || m_loops[0] == pLoop)
        return;
    RecordChange(true);
    CLoop* pOld = m_loops[0];
    m_loops.SetAt(0, pLoop);
    pLoop->SetFace(this);
    pOld->SetFace(nullptr);
}

// For holes only: the outer loop goes through SetOuterLoop or Erase. Without bErase the loop lives
// on with no face, ready to be given to another one.
void CFace::RemoveLoop(CLoop* pLoop, bool bErase)
{
    KV_ASSERT(pLoop->GetFace() == this);
    KV_ASSERT(m_loops.GetSize() > 1);
    KV_ASSERT(m_loops.IsEmpty() || pLoop != m_loops[0]);
    RecordChange(true);
    m_loops.Remove(pLoop);
    if (bErase)
        pLoop->Erase();
    else
        pLoop->SetFace(nullptr);
}

void CFace::RemoveInnerLoops()
{
    if (m_loops.GetSize() < 2)
        return;
    RecordChange(true);
    // Taken from the end until only slot 0 is left, so the outer loop is never touched.
    while (m_loops.GetSize() > 1)
        m_loops.RemoveLast()->Erase();
}

// Turns the normal alone. The loops then run the other way about it and no back reference is told,
// so a caller wanting a consistent face uses Reverse.
void CFace::ReversePlane()
{
    RecordChange(true);
    m_plane.Reverse();
}

// Plane and loops turn together, so the outer loop stays counter-clockwise and the holes clockwise
// about the new normal.
void CFace::Reverse()
{
    RecordChange(true);
    m_plane.Reverse();
    for (int i = 0; i < m_loops.GetSize(); ++i)
        m_loops[i]->Reverse();
    NotifyBackReferences(this, kBackReferenceFaceReversed, this);
}

// ---- materials and plane

void CFace::SetBackMaterial(CMaterial* pMaterial)
{
    // Setting the same material again must stop here: releasing it first could drop its last
    // reference before it is taken again.
    if (pMaterial == m_pBackMaterial)
        return;
    RecordChange(true);
    if (m_pBackMaterial != nullptr)
        m_pBackMaterial->RemoveReference(true);
    m_pBackMaterial = pMaterial;
    AddReference(m_pBackMaterial, true);
}

void CFace::SetPlane(const CPlane& plane)
{
    RecordChange(true);
    m_plane = plane;
}

void CFace::CopyPropertiesFrom(const CDrawingElement* pOther)
{
    CDrawingElement::CopyPropertiesFrom(pOther);
    // Only a face has a back material to give, and the cast below relies on this type test. From
    // another kind of element just the base properties are copied.
    if (pOther != nullptr && pOther->GetEntityType() == KVR_Face)
        SetBackMaterial(static_cast<const CFace*>(pOther)->GetBackMaterial());
}

// ---- plane and topology operations

int CFace::GetProjectionAxis() const
{
    CUnitVector3d n = GetNormal();
    double x = std::fabs(n.X());
    double y = std::fabs(n.Y());
    double z = std::fabs(n.Z());
    if (x >= y && x >= z)
        return 1;
    return z <= y ? 2 : 0;
}

// Fits a plane to the outer loop's corners. With bStore the fit becomes the face's plane and is
// then turned to make the outer loop counter-clockwise. The result tells whether the fit worked,
// not whether anything was stored.
bool CFace::ComputePlane(CPlane* pPlane, bool bStore)
{
    CLoop* pLoop = m_loops.IsEmpty() ? nullptr : m_loops[0];
    KV_ASSERT(pLoop);
    if (pLoop == nullptr)
        return false;
    std::vector<CPoint3d> points;
    points.reserve(16);
    CEnumVertexLoop vertices(pLoop);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
        points.push_back(pVertex->GetPosition());
    // Two corners or fewer fix no plane, so the stored plane stays and pPlane is not written.
    if (points.size() < 3)
        return false;
    CPlane fitted = m_plane;
    bool bFitted = fitted.FitToPoints(static_cast<int>(points.size()), points.data());
    if (bStore)
    {
        if (bFitted)
        {
            RecordChange(true);
            m_plane = fitted;
        }
        // Runs even when the fit failed, as the old plane may face the wrong way after the loop
        // changed.
        if (!pLoop->IsCounterClockwise(GetNormal()))
        {
            RecordChange(true);
            m_plane.Reverse();
        }
    }
    // The caller gets the plane as fitted; a turn made just above does not show in it.
    if (pPlane != nullptr)
        *pPlane = fitted;
    return bFitted;
}

// Hands each hole with at least one corner outside the outer loop to pOther. One such corner is
// enough, since after a split a hole is expected to lie wholly on one side.
void CFace::MoveOutsideLoops(CFace* pOther)
{
    CLoop* pOuter = GetOuterLoop();
    int axis = GetProjectionAxis();
    // Gathered first, because RemoveLoop takes entries out of the array being walked.
    std::vector<CLoop*> moving;
    for (int i = 1; i < m_loops.GetSize(); ++i)
    {
        CEnumVertexLoop vertices(m_loops[i]);
        CVertex* pVertex = nullptr;
        while (vertices.Next(pVertex))
        {
            if (pOuter->ClassifyPoint(pVertex->GetPosition(), g_lengthTolerance, axis, nullptr) ==
                kPointOutside)
            {
                moving.push_back(m_loops[i]);
                break;
            }
        }
    }
    for (CLoop* pLoop : moving)
    {
        // Removing without erasing clears the loop's face pointer, so AddLoop takes this very loop
        // instead of building a second one.
        RemoveLoop(pLoop, false);
        pOther->AddLoop(pLoop);
    }
}

// The face keeps one part of pLoop and the new face gets the other; null means that the loop could
// not be split. The change is recorded either way.
CFace* CFace::SplitAlongEdges(int nEdges, CEdge** edges, CLoop* pLoop)
{
    RecordChange(true);
    CLoop* pNewLoop = pLoop != nullptr ? pLoop->Split(nEdges, edges) : nullptr;
    if (pNewLoop == nullptr)
        return nullptr;
    // Starts from the old plane, which the constructor turns if the new loop runs the other way.
    // Both planes are then refitted, and this must come before MoveOutsideLoops, whose tests
    // depend on the normals.
    auto* pNewFace = new CFace(m_plane, pNewLoop);
    ComputePlane(nullptr, true);
    pNewFace->ComputePlane(nullptr, true);
    // Splitting a hole leaves the outer boundary as it was, so holes can only change sides when
    // the outer loop itself was cut.
    if (pLoop == GetOuterLoop())
        MoveOutsideLoops(pNewFace);
    TransferGluedInstancesByCentre(pNewFace);
    pNewFace->CopyPropertiesFrom(this);
    NotifyBackReferences(this, kBackReferenceFaceSplit, pNewFace);
    return pNewFace;
}

// Takes pFace over across pEdge, which both faces must use. Materials, layer and relationships
// move first, then the two loops at the edge are merged, and the other holes follow.
void CFace::MergeWith(CFace* pFace, CEdge* pEdge)
{
    RecordChange(true);
    KV_ASSERT(pFace != this);
    if (pFace == this || pFace == nullptr)
        return;
    TakeMaterialsFrom(pFace);
    TakeLayerFrom(pFace);
    pFace->ReplaceInRelationships(this);
    CLoop* pLoop1 = pEdge != nullptr ? pEdge->GetLoopOnFace(this) : nullptr;
    CLoop* pLoop2 = pEdge != nullptr ? pEdge->GetLoopOnFace(pFace) : nullptr;
    KV_ASSERT(pLoop1 != NULL && pLoop2 != NULL);
    if (pLoop1 == nullptr || pLoop2 == nullptr)
        return;
    pLoop1->Merge(pLoop2, pEdge);
    std::vector<CLoop*> inner;
    // The outer loop and the loop just merged stay behind. Walking backwards means holes 1 and 2
    // arrive here as 2, then 1.
    for (int i = pFace->m_loops.GetSize() - 1; i >= 0; --i)
    {
        CLoop* pLoop = pFace->m_loops[i];
        if (pLoop != nullptr && !pLoop->IsOuter() && pLoop != pLoop2)
            inner.push_back(pLoop);
    }
    if (!inner.empty())
    {
        pFace->RecordChange(true);
        for (CLoop* pLoop : inner)
        {
            pFace->m_loops.Remove(pLoop);
            // With the face pointer left in place, AddLoop would build a copy and might turn pFace
            // over.
            pLoop->SetFace(nullptr);
            AddLoop(pLoop);
        }
    }
    ComputePlane(nullptr, true);
    NotifyBackReferences(pFace, kBackReferenceFaceMerged, this);
}

bool CFace::IsExactlyPlanar()
{
    CEnumVertexFace vertices(this);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
    {
        if (m_plane.DistanceTo(pVertex->GetPosition()) > g_lengthToleranceSquared)
            return false;
    }
    return true;
}

// Floods outward from this face over soft edges with exactly two uses. The return value is the
// size of the whole set, including what the caller had put in before.
int CFace::CollectSmoothSurface(CEntitySet& set)
{
    set.Add(this);
    CKorvantaModel* pModel = GetModel();
    CRenderingOptions* pOptions = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
    // When hidden edges are drawn, each face stands for itself and only this one is added.
    if (pOptions == nullptr || pOptions->GetDrawHidden())
        return set.size();
    std::vector<CFace*> stack{this};
    while (!stack.empty())
    {
        CFace* pFace = stack.back();
        stack.pop_back();
        CEnumEdgeFace edges(pFace);
        CEdge* pEdge = nullptr;
        while (edges.Next(pEdge))
        {
            if (pEdge == nullptr || !pEdge->IsSoft(nullptr) || pEdge->CountEdgeUses() != 2)
                continue;
            CEnumFaceEdge faces(pEdge);
            CFace* pOther = nullptr;
            while (faces.Next(pOther))
            {
                // Add answers true only for a face new to the set, so each face is stacked once at
                // most and the walk ends on closed surfaces.
                if (pOther != nullptr && set.Add(pOther))
                    stack.push_back(pOther);
            }
        }
    }
    return set.size();
}

bool CFace::IsInSmoothSurface()
{
    CKorvantaModel* pModel = GetModel();
    CRenderingOptions* pOptions = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
    if (pOptions != nullptr && pOptions->GetDrawHidden())
        return false;
    CEnumEdgeFace edges(this);
    CEdge* pEdge = nullptr;
    while (edges.Next(pEdge))
    {
        if (pEdge != nullptr && pEdge->IsSoft(pOptions) && pEdge->CountEdgeUses() > 1)
            return true;
    }
    return false;
}

// Answers 1 when the loop lies inside the face, 8 when it surrounds the face, 16 when a corner is
// off the plane, 32 when it touches or crosses or lies beside it, and 0 when there is nothing to
// compare. For a 4 by 4 face inside a 10 by 10 loop, the loop's corners are all outside and the
// face's corners all inside the loop, which gives 8.
int CFace::ClassifyLoop(CLoop* pLoop, bool bOuterOnly, const CTransformation* pXform)
{
    int axis = GetProjectionAxis();
    if (pLoop == nullptr || pLoop->CountEdges() == 0)
    {
        KV_ASSERT(0);
        return 0;
    }
    CLoop* pOuter = GetOuterLoop();
    if (pOuter == nullptr)
        return 0;
    int status = 0;
    CEnumVertexLoop vertices(pLoop);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
    {
        CPoint3d p = pVertex->GetPosition();
        if (pXform != nullptr)
            pXform->Transform(p);
        // A corner off the plane cannot be judged in the projection, so this comes before the
        // point test.
        if (m_plane.DistanceTo(p) >= g_lengthTolerance)
        {
            KV_ASSERT(0);
            return 16;
        }
        int s = pOuter->ClassifyPoint(p, g_lengthTolerance, axis, nullptr);
        // The first corner sets the status and all later ones must agree; a first corner on the
        // boundary settles the answer at once.
        if (status == 0)
        {
            if (s == kPointOnEdge || s == kPointOnVertex)
                return 32;
            status = s;
        }
        else if (s != status)
        {
            return 32;
        }
    }
    KV_ASSERT(status == kPointInside || status == kPointOutside);
    // Corners alone miss edges that cross, so the test is repeated the other way round: a loop
    // inside must have all face corners outside it, and a surrounding loop must have them all
    // inside.
    int expected = status == kPointInside ? kPointOutside : kPointInside;
    // With bOuterOnly the holes do not count; otherwise a hole's corner inside the loop gives 32.
    CEnumVertex* pFaceVertices = bOuterOnly ? pOuter->EnumVertices() : EnumVertices();
    int result = status == kPointInside ? 1 : 8;
    while (pFaceVertices->Next(pVertex))
    {
        if (pLoop->ClassifyPoint(pVertex->GetPosition(), g_lengthTolerance, axis, pXform) != expected)
        {
            result = 32;
            break;
        }
    }
    delete pFaceVertices;
    return result;
}

// ---- loop housekeeping

void CFace::ClassifyInnerLoops(std::vector<CLoop*>& outside, std::vector<CLoop*>& nested,
                               std::vector<CLoop*>& duplicate, bool bTestOutside)
{
    if (m_loops.GetSize() < 2 || m_loops[0] == nullptr)
        return;
    std::vector<CPolygon2d> polygons(m_loops.GetSize());
    for (int i = 0; i < m_loops.GetSize(); ++i)
        if (m_loops[i] != nullptr)
            m_loops[i]->ProjectToPolygon(m_plane, polygons[i], nullptr);
    // Holds indices into m_loops and polygons, in rising order; the search for equal loops needs
    // that order.
    std::vector<int> remaining;
    for (int i = 1; i < m_loops.GetSize(); ++i)
    {
        if (m_loops[i] == nullptr)
            continue;
        if (bTestOutside && !polygons[0].Contains(polygons[i], true))
            outside.push_back(m_loops[i]);
        else
            remaining.push_back(i);
    }
    // Nesting and equality both need a pair.
    if (remaining.size() < 2)
        return;
    std::vector<bool> listed(m_loops.GetSize(), false);
    for (int i : remaining)
    {
        for (int j : remaining)
        {
            // Equal polygons are left to the last pass, since each might count as containing the
            // other and both would go. A hole already listed cannot serve as container either: of
            // A around B around C, B and C are listed and A stays.
            if (i == j || listed[j] || polygons[i] == polygons[j])
                continue;
            if (polygons[j].Contains(polygons[i], true))
            {
                nested.push_back(m_loops[i]);
                listed[i] = true;
                break;
            }
        }
    }
    // Of two equal loops the later one goes.
    for (int i : remaining)
    {
        if (listed[i])
            continue;
        for (int j : remaining)
        {
            // Only earlier holes are compared, so of equal holes 1, 2 and 3 the first stays and
            // the other two are listed.
            if (j >= i)
                break;
            if (!listed[j] && polygons[i] == polygons[j])
            {
                duplicate.push_back(m_loops[i]);
                listed[i] = true;
                break;
            }
        }
    }
}

void CFace::RemoveStrayInnerLoops()
{
    std::vector<CLoop*> outside;
    std::vector<CLoop*> nested;
    std::vector<CLoop*> duplicate;
    ClassifyInnerLoops(outside, nested, duplicate, true);
    for (const std::vector<CLoop*>* pList : {&outside, &nested, &duplicate})
        for (CLoop* pLoop : *pList)
            RemoveLoop(pLoop, true);
}

// Joins loops of this face that share an edge and splits loops that use one edge twice, until a
// pass changes nothing. Faces split off on the way are returned for the caller to deal with.
std::vector<CFace*> CFace::RepairLoopsSharingEdges()
{
    std::vector<CFace*> newFaces;
    // Every change takes at least one edge use away, so the passes are bounded by their number.
    int passes = CountEdges() + 1;
    for (bool bChanged = true; bChanged && passes-- > 0;)
    {
        bChanged = false;
        // Stops at the first change, as joining and splitting alter the array; the next pass
        // starts again from loop 0.
        for (int i = 0; i < m_loops.GetSize() && !bChanged; ++i)
        {
            CLoop* pLoop = m_loops[i];
            CEdgeUse* pUse = nullptr;
            CEdgeUse* pOther = nullptr;
            if (pLoop->FindSharedEdgeUseInFace(pUse, pOther))
            {
                bChanged = JoinLoopsAtEdge(pUse, pOther) != nullptr;
            }
            else if (CEdge* pEdge = pLoop->FindRepeatedEdge())
            {
                CLoop* pNew = SplitLoopAtEdge(pEdge);
                // A split may leave the new loop in this face as well; only one that went to
                // another face is reported.
                if (pNew != nullptr && pNew->GetFace() != this)
                    newFaces.push_back(pNew->GetFace());
                bChanged = true;
            }
        }
        // A hole worn down to fewer than three uses encloses nothing.
        for (int i = m_loops.GetSize() - 1; i >= 1; --i)
        {
            if (m_loops[i]->CountEdges() < 3)
            {
                RemoveLoop(m_loops[i], true);
                bChanged = true;
            }
        }
    }
    return newFaces;
}

// Finds the hole of another face in the same plane that this face fills. Such a hole uses every
// edge of the outer loop, so it must also appear among the partners of the first use, and
// searching that one ring is enough.
CLoop* CFace::FindFilledHole() const
{
    CLoop* pOuter = GetOuterLoop();
    CEdgeUse* pFirst = pOuter != nullptr ? pOuter->GetFirstEdgeUse() : nullptr;
    if (pFirst == nullptr)
        return nullptr;
    CEnumEdgeUsePartners partners(pFirst);
    CEdgeUse* pPartner = nullptr;
    while (partners.Next(pPartner))
    {
        CLoop* pLoop = pPartner->GetLoop();
        CFace* pFace = pPartner->GetFace();
        if (pLoop == nullptr || pLoop->IsOuter() || pFace == nullptr || pFace == this ||
            !pFace->GetPlane().IsEqual(m_plane, false, g_lengthTolerance))
            continue;
        bool bAll = true;
        CEnumEdgeLoop edges(pOuter);
        CEdge* pEdge = nullptr;
        while (bAll && edges.Next(pEdge))
            bAll = pEdge->IsUsedByLoop(pLoop);
        if (bAll)
            return pLoop;
    }
    return nullptr;
}

CEdge* CFace::FindSharedEdge(const CFace* pOther) const
{
    CEnumEdgeFace edges(this);
    CEdge* pEdge = nullptr;
    while (edges.Next(pEdge))
    {
        if (pEdge != nullptr && pEdge->HasFace(pOther))
            return pEdge;
    }
    return nullptr;
}

// Makes one loop of two by bridging them with a chain of edges from vStart to vEnd. On failure
// both loops stay in the face, though the change has been recorded.
bool CFace::JoinLoops(CVertex* vStart, CEdge* eStart, CLoop* pLoop1, CVertex* vEnd, CEdge* eEnd,
                      CLoop* pLoop2)
{
    KV_ASSERT(pLoop1 != pLoop2 && HasLoop(pLoop1) && HasLoop(pLoop2));
    if (pLoop1 == pLoop2 || !HasLoop(pLoop1) || !HasLoop(pLoop2))
        return false;
    // The loop that stays is the outer one, so the chain is walked from its end.
    if (pLoop2 == GetOuterLoop())
    {
        // Loops, vertices and edges are swapped together, so each end keeps its own loop. This
        // also keeps the outer loop out of RemoveLoop below.
        std::swap(pLoop1, pLoop2);
        std::swap(vStart, vEnd);
        std::swap(eStart, eEnd);
    }
    RecordChange(true);
    if (!pLoop1->Bridge(vStart, eStart, vEnd, eEnd, pLoop2))
        return false;
    RemoveLoop(pLoop2, true);
    return true;
}

// ---- entity operations

void CFace::Erase()
{
    RecordChange(true);
    if (m_pBackMaterial != nullptr)
    {
        m_pBackMaterial->RemoveReference(true);
        m_pBackMaterial = nullptr;
    }
    for (int i = 0; i < m_loops.GetSize(); ++i)
    {
        if (CLoop* pLoop = m_loops[i])
            pLoop->Erase();
        // The slot is cleared right after its loop is erased, so nothing reached from a later
        // loop's Erase finds a dead pointer here.
        m_loops.SetAt(i, nullptr);
    }
    m_loops.Empty();
    CDrawingElement::Erase();
}

bool CFace::CollectRelatedEntities(CEntitySet& set)
{
    bool bAdded = CDrawingElement::CollectRelatedEntities(set);
    // The loops are visited only when the base call reports the face as added, which stops the
    // walk when it comes back here through them.
    if (bAdded)
    {
        for (int i = 0; i < m_loops.GetSize(); ++i)
            m_loops[i]->CollectRelatedEntities(set);
    }
    return bAdded;
}

// The vertices are moved by the caller; the texture placement moves with the plane.
void CFace::Transform(const CTransformation& transform)
{
    RecordChange(true);
    // The texture placement needs the plane as it was before the move, so this must stay ahead of
    // transforming m_plane.
    if (CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(this))
        pCoords->TransformSides(transform, m_plane);
    transform.Transform(m_plane);
    // A mirror changes the sense in which loops run. They are turned one by one here, because
    // Reverse would also turn the plane and notify the back references.
    if (transform.IsMirrored())
    {
        for (int i = 0; i < m_loops.GetSize(); ++i)
            m_loops[i]->Reverse();
    }
}

// ---- bounds

void CFace::AddOuterLoopPositions(CBoundingBox3d& box, const CTransformation* pTransform) const
{
    // A face read from a file may hold a null first loop until the validity check deletes it.
    if (m_loops.IsEmpty() || m_loops[0] == nullptr)
        return;
    // Every box of a model is made here: the uses are walked in place and their extremes reach the box
    // once per axis, as adding each corner in turn would leave it.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    // Starting from opposite infinities, the first corner sets both ends of each axis.
    double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    const CEdgeUse* pFirst = m_loops[0]->GetFirstEdgeUse();
    for (const CEdgeUse* pUse = pFirst; pUse != nullptr;)
    {
        const CVertex* pVertex = pUse->GetStart();
        CPoint3d p = pVertex != nullptr ? pVertex->GetPosition() : CPoint3d();
        if (pTransform != nullptr)
            pTransform->Transform(p);
        const double c[3] = {p.m_x, p.m_y, p.m_z};
        for (int i = 0; i < 3; ++i)
        {
            if (c[i] < lo[i])
                lo[i] = c[i];
            if (c[i] > hi[i])
                hi[i] = c[i];
        }
        const CEdgeUse* pStep = pUse->GetNext();
        // Ends at a full turn, and also at a missing link or a use that follows itself, so such a
        // ring cannot hang the walk.
        if (pStep == nullptr || pStep == pFirst || pStep == pUse)
            break;
        pUse = pStep;
    }
    for (int i = 0; i < 3; ++i)
    {
        // Still inverted means that nothing was found on this axis: no uses at all, or only NaN
        // values, for which both comparisons above fail. Adding the infinities would spoil the
        // box.
        if (!(lo[i] <= hi[i]))
            continue;
        box.m_range[i].Add(lo[i]);
        box.m_range[i].Add(hi[i]);
    }
}

// Worked out each time from the outer loop's few corners: a box kept in each of a model's millions of
// faces cost more memory than its reads save.
CBoundingBox3d CFace::GetBoundingBox()
{
    CBoundingBox3d box;
    AddOuterLoopPositions(box, nullptr);
    return box;
}

void CFace::AddBounds(CBoundingBox3d& box)
{
    AddOuterLoopPositions(box, nullptr);
}

void CFace::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    AddOuterLoopPositions(box, &transform);
}

bool CFace::PassesBoundsTest(const IGeomFilter& test)
{
    return test.TestBoundingBox(GetBoundingBox());
}

// ---- persistence

namespace
{
// The innermost open scope of this thread, or null. Scopes link outward through m_pOuter, and each
// thread has its own chain.
thread_local CFaceReadLater* t_pReadLater = nullptr;
} // namespace

CFaceReadLater::CFaceReadLater(const CArchive* pArchive)
    : m_pArchive(pArchive), m_pOuter(t_pReadLater), m_nUncaught(std::uncaught_exceptions())
{
    t_pReadLater = this;
}

CFaceReadLater::~CFaceReadLater()
{
    t_pReadLater = m_pOuter;
    // Compares with the count taken at construction instead of with zero, so a scope opened while
    // another exception is unwinding still finishes. Only an exception that leaves this scope
    // drops the faces, which may be half read.
    if (std::uncaught_exceptions() == m_nUncaught)
        Finish();
}

// Answers false when no scope is open; the caller then has to do the work itself at once.
bool CFaceReadLater::Take(CFace* pFace)
{
    if (t_pReadLater == nullptr)
        return false;
    t_pReadLater->m_faces.push_back(pFace);
    return true;
}

bool CFaceReadLater::TakeListed(const std::vector<CFace*>& faces)
{
    if (t_pReadLater == nullptr)
        return false;
    t_pReadLater->m_listed.insert(t_pReadLater->m_listed.end(), faces.begin(), faces.end());
    return true;
}

void CFaceReadLater::Finish()
{
    std::vector<CFace*> faces;
    // The lists are emptied into locals first, so a second Finish finds nothing to repeat.
    faces.swap(m_faces);
    std::vector<CFace*> listed;
    listed.swap(m_listed);
    // A nested scope on the same archive only passes its faces outward: their loops may not be
    // complete until the outermost read ends.
    if (m_pOuter != nullptr && m_pArchive != nullptr && m_pOuter->m_pArchive == m_pArchive)
    {
        m_pOuter->m_faces.insert(m_pOuter->m_faces.end(), faces.begin(), faces.end());
        m_pOuter->m_listed.insert(m_pOuter->m_listed.end(), listed.begin(), listed.end());
        return;
    }
    if (!faces.empty())
    {
        // The faces listed just as they were read (a read of components' lists, nearly every read) are
        // proved each right after its own loops are worked out, while its uses, edges and vertices are
        // still at hand, rather than on a second walk of them all: a proof reads nothing of another
        // face's loops, the one thing working them out writes.
        const bool bProveEach = !listed.empty() && CValidityPass::GetReadRun() != 0 && listed == faces;
        // Each face's loops are its own and nothing else is written, so the parts need no lock; the
        // one change the read notes for them all is noted here, on the model's thread.
        model_changes::NoteChange();
        platform::RunInParts(platform::PartsFor(faces.size()), faces.size(),
                             [&faces, bProveEach](unsigned, size_t begin, size_t end)
                             {
                                 // The faces lie anywhere in memory: each is fetched a few steps ahead.
                                 constexpr size_t kAhead = 8;
                                 // One buffer for each part, reused from face to face to save
                                 // allocations and never shared between threads.
                                 std::vector<CPoint3d> corners;
                                 for (size_t n = begin; n < end; ++n)
                                 {
                                     if (n + kAhead < end)
                                         __builtin_prefetch(faces[n + kAhead]);
                                     CFace* pFace = faces[n];
                                     const CUnitVector3d normal = pFace->GetNormal();
                                     const CShortArray<CLoop*>& loops = pFace->GetLoops();
                                     for (int i = 0; i < loops.GetSize(); ++i)
                                         if (CLoop* pLoop = loops[i])
                                             pLoop->WorkOutConvexity(normal, false, corners);
                                     if (bProveEach)
                                         pFace->SettleReadFace();
                                 }
                             });
        // The two lists were equal, so every listed face is settled already.
        if (bProveEach)
            return;
    }
    // Here the lists differ, so settling waits until the convexity of all faces has been worked
    // out.
    SettleInParts(listed);
}

void CFaceReadLater::SettleInParts(const std::vector<CFace*>& faces)
{
    if (faces.empty() || CValidityPass::GetReadRun() == 0)
        return;
    platform::RunInParts(platform::PartsFor(faces.size()), faces.size(),
                         [&faces](unsigned, size_t begin, size_t end)
                         {
                             // The faces lie anywhere in memory: each is fetched a few steps ahead.
                             constexpr size_t kAhead = 8;
                             for (size_t n = begin; n < end; ++n)
                             {
                                 if (n + kAhead < end)
                                     __builtin_prefetch(faces[n + kAhead]);
                                 faces[n]->SettleReadFace();
                             }
                         });
}

// Reading must follow the order of writing exactly: base part, plane, loop count, loops, back
// material.
void CFace::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_plane;
        ar << static_cast<LONG>(m_loops.GetSize());
        for (int i = 0; i < m_loops.GetSize(); ++i)
            ar.WriteObject(m_loops[i]);
        ar.WriteObject(m_pBackMaterial);
        return;
    }
    UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CFace));
    ar >> m_plane;
    LONG count = 0;
    ar >> count;
    // A count the rest of the stream cannot hold, or the loop array cannot, is a broken file.
    if (count < 0 || count >= kMaxStoredLoops || count > CShortArray<CLoop*>::kMaxSize ||
        static_cast<ULONGLONG>(count) * kMinLoopReferenceBytes > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::generic);
    m_loops.Empty();
    m_loops.SetCapacity(count);
    // Null references are kept in their slots, so code that may run on a freshly read face has to
    // test each loop.
    for (LONG i = 0; i < count; ++i)
    {
        CLoop* pLoop = nullptr;
        ar >> pLoop;
        // A loop belongs to one face, once: a second owner would erase it a second time.
        if (pLoop != nullptr && pLoop->GetFace() != nullptr)
            AfxThrowArchiveException(CArchiveException::generic);
        m_loops.Add(pLoop);
        if (pLoop != nullptr)
        {
            const CModelReadLinks links;
            pLoop->SetFace(this);
            // If the read is rolled back, the loop must not go on naming this face as its owner.
            ar.AddReadRollback([](void* pRead) { static_cast<CLoop*>(pRead)->SetFace(nullptr); }, pLoop);
        }
    }
    // Convexity needs the plane and all loops, both read by now. With a scope open it waits for
    // the batch; otherwise it is done here.
    if (!CFaceReadLater::Take(this))
    {
        const CModelReadLinks links;
        for (int i = 0; i < m_loops.GetSize(); ++i)
            if (CLoop* pLoop = m_loops[i])
                pLoop->ComputeConvexity(GetNormal(), false);
    }
    ReadBackMaterial(ar, nSchema);
}

// Schema 1 stores an optional front material and uses it for both sides, schema 2 stores nothing
// here and repeats the front, and schema 3 stores the back on its own. Each side holds a reference
// of its own, even when both name one material.
void CFace::ReadBackMaterial(CArchive& ar, UINT nSchema)
{
    m_pBackMaterial = nullptr;
    if (nSchema == 1)
    {
        LONG bHasFront = 0;
        ar >> bHasFront;
        if (bHasFront != 0)
        {
            CMaterial* pFront = nullptr;
            ar >> pFront;
            m_pMaterial = pFront;
            AddReference(m_pMaterial, false);
        }
        m_pBackMaterial = m_pMaterial;
        AddReference(m_pBackMaterial, false);
    }
    else if (nSchema >= 3)
    {
        ar >> m_pBackMaterial;
        AddReference(m_pBackMaterial, false);
    }
    else
    {
        m_pBackMaterial = m_pMaterial;
        AddReference(m_pBackMaterial, false);
    }
    // Files before 7.1 showed a transparent side from both sides.
    const CVersionInfo& version = g_loadedFileVersion;
    // True for 6.9 and 7.0, false for 7.1. Below, only an empty side is filled. Schemas 1 and 2
    // have just made both sides equal, so this can only change faces of schema 3.
    if (version.m_major < 7 || (version.m_major == 7 && version.m_minor == 0))
    {
        if (m_pBackMaterial == nullptr && m_pMaterial != nullptr && m_pMaterial->IsTransparent())
        {
            m_pBackMaterial = m_pMaterial;
            AddReference(m_pBackMaterial, false);
        }
        else if (m_pMaterial == nullptr && m_pBackMaterial != nullptr && m_pBackMaterial->IsTransparent())
        {
            m_pMaterial = m_pBackMaterial;
            AddReference(m_pMaterial, false);
        }
    }
}

// ---- enumerators

bool CEnumLoopArray::Next(CLoop*& out)
{
    // At the end out keeps its last value. The array is walked in place, not copied, so it must
    // outlive the enumerator.
    if (m_pLoops == nullptr || m_index >= m_pLoops->GetSize())
        return false;
    out = (*m_pLoops)[m_index++];
    return true;
}

CEnumEdgeUseFace::CEnumEdgeUseFace(const CFace* pFace) : m_pLoops(new CEnumLoopArray(&pFace->GetLoops())) {}

CEnumEdgeUseFace::~CEnumEdgeUseFace()
{
    delete m_pCurrent;
    delete m_pLoops;
}

void CEnumEdgeUseFace::Reset()
{
    m_pLoops->Reset();
    delete m_pCurrent;
    m_pCurrent = nullptr;
    m_bDone = false;
}

bool CEnumEdgeUseFace::Next(CEdgeUse*& out)
{
    while (!m_bDone)
    {
        if (m_pCurrent == nullptr)
        {
            CLoop* pLoop = nullptr;
            // A null loop ends the walk just like the end of the array, and m_bDone keeps later
            // calls at false until Reset.
            if (!m_pLoops->Next(pLoop) || pLoop == nullptr)
            {
                m_bDone = true;
                return false;
            }
            m_pCurrent = pLoop->EnumEdgeUses();
            if (m_pCurrent->Next(out))
                return true;
            // A loop without uses ends the walk.
            m_bDone = true;
            return false;
        }
        if (m_pCurrent->Next(out))
            return true;
        // This loop is used up; its enumerator is freed and the while goes on with the next loop.
        delete m_pCurrent;
        m_pCurrent = nullptr;
    }
    return false;
}
