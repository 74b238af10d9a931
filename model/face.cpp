/*
 * Keeps a face as a plane plus an array of loops, of which the first is the outer boundary and the
 * rest are holes. Edits call RecordChange before they touch the data, and those that alter the
 * outline or plane drop the cached box, which is rebuilt from the outer loop when next asked for.
 * Reading restores the plane before the loops, since their convexity needs the normal, and then
 * settles the back material by schema and file version. The enumerators at the end walk the loops
 * and, through them, their edge uses.
 */
#include "model/face.h"

#include <utility>

#include "common/geometry/geomfilter.h"
#include "common/geometry/tolerance.h"
#include "common/geometry/transformation.h"
#include "macwin/carchive.h"
#include "macwin/cexception.h"
#include "model/edge.h"
#include "model/edgeuse.h"
#include "model/entityset.h"
#include "model/faceenumerators.h"
#include "model/geomarchive.h"
#include "model/loop.h"
#include "model/material.h"
#include "model/vertex.h"
#include "model/versioninfo.h"
#include "model/versionmap.h"

using namespace tavrel::geometry;

// Schema 3 is what gets written; VERSIONABLE_SCHEMA lets older schemas reach Serialize, and
// ReadBackMaterial tells them apart.
IMPLEMENT_SERIAL(CFace, CDrawingElement, VERSIONABLE_SCHEMA | 3)
KV_REGISTER_SCHEMAS(CFace, 3, 3, 3, 3, 3)

namespace {

// The back-reference event: a face turned over.
constexpr int kBackReferenceFaceReversed = 7;

// The smallest stored form of one loop reference: a 16-bit object tag.
constexpr ULONGLONG kMinLoopReferenceBytes = 2;

// Takes null, so callers can pass an absent material. Interactive changes pass true for bNotify,
// reading a file passes false.
void AddReference(CMaterial* pMaterial, bool bNotify)
{
    if (pMaterial != nullptr)
        pMaterial->AddReference(bNotify);
}

} // namespace

// A new face has no loops and lies in the plane z = 0 with its normal along +z.
CFace::CFace() : m_plane(0.0, 0.0, 1.0, 0.0), m_pBackMaterial(nullptr) {}

// The plane is taken as given: unlike the constructor from a loop, this one does not compare it
// with the winding of the edges.
CFace::CFace(int count, CEdge** edges, const CPlane& plane) : m_plane(plane), m_pBackMaterial(nullptr)
{
    m_loops.Add(new CLoop(count, edges, this));
}

CFace::CFace(const CPlane& plane, CLoop* pOuter) : m_plane(plane), m_pBackMaterial(nullptr)
{
    KV_ASSERT(pOuter);
    if (pOuter == nullptr)
        return;
    m_loops.Add(pOuter);
    pOuter->SetFace(this);
    // The loop's winding decides which side is the front, so the plane gives way, not the loop.
    // Negating all four coefficients keeps the same points and turns the normal: (0, 0, 1, -5)
    // becomes (0, 0, -1, 5).
    if (!pOuter->IsOrientedWith(GetNormal()))
        m_plane.Set(-m_plane.A(), -m_plane.B(), -m_plane.C(), -m_plane.D());
}

// Copies the pointers to the loops and the back material, not the objects behind them.
CFace::CFace(const CFace& other)
    : CDrawingElement(other), m_plane(other.m_plane), m_loops(other.m_loops), m_pBackMaterial(other.m_pBackMaterial)
{
    m_loops.SetCapacity(other.m_loops.GetCapacity());
}

CFace::~CFace() = default;

int CFace::GetEntityType() const
{
    return KVR_Face;
}

CEntity* CFace::Clone() const
{
    return new CFace(*this);
}

void CFace::Swap(CEntity& other)
{
    CDrawingElement::Swap(other);
    auto& rOther = static_cast<CFace&>(other);
    // Each face is about to take the other's loops, so neither cached box may survive.
    InvalidateBoundingBox();
    rOther.InvalidateBoundingBox();
    std::swap(m_plane, rOther.m_plane);
    m_loops.Swap(rOther.m_loops);
    std::swap(m_pBackMaterial, rOther.m_pBackMaterial);
}

CUnitVector3d CFace::GetNormal() const
{
    return m_plane.GetNormal();
}

// ---- loops

CLoop* CFace::GetLoop(int index) const
{
    KV_ASSERT(index >= 0 && index < m_loops.GetSize());
    if (index < 0 || index >= m_loops.GetSize())
        return nullptr;
    return m_loops[index];
}

bool CFace::HasLoop(const CLoop* pLoop) const
{
    return m_loops.Find(const_cast<CLoop*>(pLoop)) >= 0;
}

// Adds up the counts of all loops, holes included: a square with a triangular hole gives 4 + 3 =
// 7.
int CFace::CountEdges() const
{
    int count = 0;
    for (int i = 0; i < m_loops.GetSize(); ++i)
        count += m_loops[i]->CountEdges();
    return count;
}

CPoint3d CFace::GetFirstPoint() const
{
    KV_ASSERT(!m_loops.IsEmpty());
    CEdgeUse* pEdgeUse = m_loops.IsEmpty() ? nullptr : m_loops[0]->GetFirstEdgeUse();
    KV_ASSERT(pEdgeUse);
    // Without a loop, a first use or a start vertex the answer is a default-constructed point.
    if (pEdgeUse == nullptr || pEdgeUse->GetStart() == nullptr)
        return CPoint3d();
    return pEdgeUse->GetStart()->GetPosition();
}

// The enumerator is allocated for the caller and reads this face's own loop array, so the face
// must outlive it.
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

void CFace::AddLoop(CLoop* pLoop)
{
    RecordChange(true);
    // Set only when the loop already belongs to a different face. That face then keeps its loop,
    // and this one gets a copy as its hole.
    CFace* pOtherFace = pLoop->GetFace() != nullptr && pLoop->GetFace() != this ? pLoop->GetFace() : nullptr;
    CLoop* pAdded = pLoop;
    if (pOtherFace != nullptr) {
        pAdded = new CLoop(pLoop);
        // The two faces should look the same way; a neighbour whose normal differs beyond the
        // tolerance is turned over as a whole, loops included.
        if (!pOtherFace->GetNormal().IsEqual(GetNormal(), g_lengthTolerance))
            pOtherFace->Reverse();
    }
    pAdded->SetFace(this);
    // Holes run clockwise about the face normal, against the outer loop, so one found
    // counterclockwise is reversed.
    if (pAdded->IsCounterClockwise(GetNormal()))
        pAdded->Reverse();
    pAdded->SetOuter(false);
    m_loops.Add(pAdded);
    InvalidateBoundingBox();
    // Moving glued instances over to the other face belongs to component gluing, which faces here
    // do not carry.
    if (pOtherFace != nullptr)
        pOtherFace->CopyPropertiesFrom(this);
}

// The old outer loop is detached, not erased, and the caller is left with it. Neither the plane
// nor the new loop's winding is adjusted here.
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
    InvalidateBoundingBox();
}

// The loop must belong to this face and must not be the outer one. The cached box stays valid
// because holes do not contribute to it. With bErase false the loop lives on without a face.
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
    // Taking loops from the back leaves the outer one in slot 0 untouched, and each is out of the
    // array before it is erased.
    while (m_loops.GetSize() > 1)
        m_loops.RemoveLast()->Erase();
}

// Turns only the plane: the loops keep their winding, which then runs the other way about the
// normal, and back references hear nothing. Reverse keeps plane and loops in step.
void CFace::ReversePlane()
{
    RecordChange(true);
    m_plane.Reverse();
}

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
    if (pMaterial == m_pBackMaterial)
        return;
    RecordChange(true);
    // The same material was ruled out above, so dropping the old reference first cannot release
    // the material about to be set.
    if (m_pBackMaterial != nullptr)
        m_pBackMaterial->RemoveReference(true);
    m_pBackMaterial = pMaterial;
    AddReference(m_pBackMaterial, true);
}

void CFace::SetPlane(const CPlane& plane)
{
    RecordChange(true);
    m_plane = plane;
    InvalidateBoundingBox();
}

void CFace::CopyPropertiesFrom(const CDrawingElement* pOther)
{
    CDrawingElement::CopyPropertiesFrom(pOther);
    // Only faces have a back material; copying from another kind of element leaves this one's as
    // it is.
    if (pOther != nullptr && pOther->GetEntityType() == KVR_Face)
        SetBackMaterial(static_cast<const CFace*>(pOther)->GetBackMaterial());
}

// ---- entity operations

void CFace::Erase()
{
    RecordChange(true);
    if (m_pBackMaterial != nullptr) {
        m_pBackMaterial->RemoveReference(true);
        m_pBackMaterial = nullptr;
    }
    for (int i = 0; i < m_loops.GetSize(); ++i) {
        if (CLoop* pLoop = m_loops[i])
            pLoop->Erase();
        // The slot is cleared as soon as its loop is erased, so the array holds no erased loop
        // while the others follow.
        m_loops.SetAt(i, nullptr);
    }
    m_loops.Empty();
    // Comes last, once the loops and the back material have been let go.
    CDrawingElement::Erase();
}

bool CFace::CollectRelatedEntities(CEntitySet& set)
{
    bool bAdded = CDrawingElement::CollectRelatedEntities(set);
    // When the base class answers false the loops are not visited either.
    if (bAdded) {
        for (int i = 0; i < m_loops.GetSize(); ++i)
            m_loops[i]->CollectRelatedEntities(set);
    }
    return bAdded;
}

// The vertices are moved by the caller; texture coordinates are not carried by faces here.
void CFace::Transform(const CTransformation& transform)
{
    RecordChange(true);
    transform.Transform(m_plane);
    // A mirror swaps clockwise and counterclockwise, so the loops are reversed to keep their
    // winding about the transformed normal.
    if (transform.IsMirrored()) {
        for (int i = 0; i < m_loops.GetSize(); ++i)
            m_loops[i]->Reverse();
    }
    InvalidateBoundingBox();
}

// ---- bounds

void CFace::AddOuterLoopPositions(CBoundingBox3d& box, const CTransformation* pTransform) const
{
    if (m_loops.IsEmpty())
        return;
    // The transformation goes to each position, not to a finished box, which keeps the result
    // tight. A diamond with corners at distance 1 on the axes, turned by 45 degrees, reaches about
    // 0.71 each way; turning its box would give 1.41.
    CAccumulateExtents extents(box, pTransform);
    m_loops[0]->ForEachVertexPosition(extents);
}

const CBoundingBox3d& CFace::GetCachedBoundingBox()
{
    // An empty box means not computed yet, so a face without loops tries again on each call.
    if (m_box.IsEmpty())
        AddOuterLoopPositions(m_box, nullptr);
    return m_box;
}

CBoundingBox3d CFace::GetBoundingBox()
{
    return GetCachedBoundingBox();
}

void CFace::AddBounds(CBoundingBox3d& box)
{
    // Reads the vertex positions directly and neither uses nor fills the cached box.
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

void CFace::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring()) {
        // The order of plane, loop count, loops and back material is the file format; the reading
        // half below must match it.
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
    // Only a count that passed the check gets this far, so a broken one cannot cause a huge
    // allocation. With 10 bytes left, for instance, 6 loops would need at least 12 and are
    // refused.
    m_loops.Empty();
    m_loops.SetCapacity(count);
    for (LONG i = 0; i < count; ++i) {
        CLoop* pLoop = nullptr;
        ar >> pLoop;
        m_loops.Add(pLoop);
        // A null reference still takes its place in the array; only real loops are tied to the
        // face.
        if (pLoop != nullptr) {
            pLoop->SetFace(this);
            pLoop->ComputeConvexity(GetNormal(), false);
        }
    }
    ReadBackMaterial(ar, nSchema);
    InvalidateBoundingBox();
}

void CFace::ReadBackMaterial(CArchive& ar, UINT nSchema)
{
    m_pBackMaterial = nullptr;
    // Schema 1 stores a flag and, if it is set, a front material, which then serves both sides.
    // Schema 3 and later store the back material itself. Anything else has one material for both
    // sides, the one the base class read. References are added without notification.
    if (nSchema == 1) {
        LONG bHasFront = 0;
        ar >> bHasFront;
        if (bHasFront != 0) {
            CMaterial* pFront = nullptr;
            ar >> pFront;
            m_pMaterial = pFront;
            AddReference(m_pMaterial, false);
        }
        m_pBackMaterial = m_pMaterial;
        AddReference(m_pBackMaterial, false);
    }
    else if (nSchema >= 3) {
        ar >> m_pBackMaterial;
        AddReference(m_pBackMaterial, false);
    }
    else {
        m_pBackMaterial = m_pMaterial;
        AddReference(m_pBackMaterial, false);
    }
    // Files before 7.1 showed a transparent side from both sides.
    const CVersionInfo& version = g_loadedFileVersion;
    // Applies to versions such as 6.x and 7.0. If just one side has a material and it is
    // transparent, the other side takes it too, with a reference of its own; an opaque one stays
    // on its side.
    if (version.m_major < 7 || (version.m_major == 7 && version.m_minor == 0)) {
        if (m_pBackMaterial == nullptr && m_pMaterial != nullptr && m_pMaterial->IsTransparent()) {
            m_pBackMaterial = m_pMaterial;
            AddReference(m_pBackMaterial, false);
        }
        else if (m_pMaterial == nullptr && m_pBackMaterial != nullptr && m_pBackMaterial->IsTransparent()) {
            m_pMaterial = m_pBackMaterial;
            AddReference(m_pMaterial, false);
        }
    }
}

// ---- enumerators

bool CEnumLoopArray::Next(CLoop*& out)
{
    // At the end out is left as it was, so callers must go by the answer.
    if (m_pLoops == nullptr || m_index >= m_pLoops->GetSize())
        return false;
    out = (*m_pLoops)[m_index++];
    return true;
}

CEnumEdgeUseFace::CEnumEdgeUseFace(const CFace* pFace) : m_pLoops(new CEnumLoopArray(&pFace->GetLoops())) {}

CEnumEdgeUseFace::~CEnumEdgeUseFace()
{
    // A walk given up midway still holds the enumerator of its current loop.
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

// Uses up one loop's enumerator before asking for the next loop. With an outer loop of 4 uses and
// a hole of 3, seven calls succeed and the eighth sets m_bDone, after which only Reset starts the
// walk again.
bool CEnumEdgeUseFace::Next(CEdgeUse*& out)
{
    while (!m_bDone) {
        if (m_pCurrent == nullptr) {
            CLoop* pLoop = nullptr;
            // A null loop ends the walk just as the end of the array does, even if loops follow
            // it.
            if (!m_pLoops->Next(pLoop) || pLoop == nullptr) {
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
        delete m_pCurrent;
        m_pCurrent = nullptr;
    }
    return false;
}
