/*
 * Keeps an edge consistent with everything it is tied to: its two vertices, the curve it may
 * belong to, and the ring of uses through which loops and faces reach it. An edge stores just one
 * entry into that ring; the rest is found by stepping from partner to partner. Editing follows a
 * common pattern: record the change, correct the vertex lists and curve ends, then move or erase
 * the uses and repair the faces. Curves met while reading are gathered in one shared list, and
 * their chains and counts are settled from it afterwards. Reference counts are balanced by the
 * callers, since setting a curve adds a reference but releases none.
 */
#include "model/topology/edge.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/lineutils.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/octree.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/entity/layer.h"
#include "model/entity/validitypass.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelreadcounts.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionline.h"
#include "model/topology/curve.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

// The schema number covers the versions that Serialize understands: 0 without a curve, 1 and 2
// with one. A higher number needs a branch there too, as any other version ends in its assertion.
IMPLEMENT_SERIAL(CEdge, CDrawingElement, VERSIONABLE_SCHEMA | 2)

// A model holds two a face: a member more makes each a size class of the model's blocks larger.
static_assert(sizeof(CEdge) == 80);

namespace
{

// The back-reference event: an edge joined or left a curve.
constexpr int kBackReferenceCurveChanged = 5;

// One curve met while reading and the edges read with it, in reading order.
struct CLoadedCurve
{
    // Held by plain pointer and not counted as a holder. It also serves as the key:
    // NoteLoadedCurveEdge keeps one entry for each curve.
    CCurve* m_pCurve;
    // Stays non-empty and free of duplicates. ResolveLoadedCurves takes its size as the length the
    // chain must reach and its front as the substitute for a first edge that was not stored.
    std::vector<CEdge*> m_edges;
};

// One list serves all reads, built at the first call. What one read leaves in it is seen by the
// next, so a read has to end by resolving the list or clearing it.
std::vector<CLoadedCurve>& LoadedCurves()
{
    static std::vector<CLoadedCurve> s_curves;
    return s_curves;
}

} // namespace

// ---- construction

CEdge::CEdge() : m_pStart(nullptr), m_pEnd(nullptr), m_pCurve(nullptr), m_pEdgeUse(nullptr) {}

// Needs two different vertices and enters the edge in both of their lists. The edge joins no
// component and no curve here; whoever makes it takes care of both.
CEdge::CEdge(CVertex* pStart, CVertex* pEnd, bool bJoin)
    : m_pStart(pStart), m_pEnd(pEnd), m_pCurve(nullptr), m_pEdgeUse(nullptr)
{
    KV_ASSERT(pStart != pEnd);
    // Made, not read: the reader's proofs of the edges at these vertices know nothing of it.
    CValidityPass::SpoilReadProofs();
    RegisterWithVertices(bJoin);
}

// Takes over the pointers as they are: the copy is not entered in the vertex lists, takes no
// reference on the curve and starts with a shadow count of zero. The original's ties are therefore
// untouched by its existence.
CEdge::CEdge(const CEdge& other)
    : CEntityInherit(other), m_pStart(other.m_pStart), m_pEnd(other.m_pEnd), m_pCurve(other.m_pCurve),
      m_pEdgeUse(other.m_pEdgeUse)
{
    CurveDirectionSlot() = other.CurveDirectionSlot();
    ShadowCountSlot() = 0;
}

// Detaches nothing. Leaving the vertices, the curve and the uses is the work of Erase, which has
// to run before the memory goes.
CEdge::~CEdge() = default;

void CEdge::RegisterWithVertices(bool bJoin)
{
    // Listed twice at one vertex: that vertex's check has something to say.
    if (m_pStart == m_pEnd)
        CValidityPass::SpoilReadProofs();
    // Either end may be null, as an edge that was read may lack one, and is then skipped. The
    // edge's own pointers are already set at this point, so a vertex that looks back at the edge
    // sees its final ends.
    if (m_pStart != nullptr)
        m_pStart->AddEdge(this, bJoin);
    if (m_pEnd != nullptr)
        m_pEnd->AddEdge(this, bJoin);
}

// A bare exchange of fields: vertex lists, curve counts and the uses' own edge pointers are not
// adjusted. The cached direction has to travel with the curve pointer, or each edge would keep the
// other curve's answer.
void CEdge::SwapOwn(CEdge& other)
{
    std::swap(m_pStart, other.m_pStart);
    std::swap(m_pEnd, other.m_pEnd);
    std::swap(m_pEdgeUse, other.m_pEdgeUse);
    std::swap(m_pCurve, other.m_pCurve);
    std::swap(CurveDirectionSlot(), other.CurveDirectionSlot());
}

// Goes on to the vertices and the curve only when the base call reports the edge as newly added.
// That also ends the recursion when one of them leads back to an edge that is in the set already.
bool CEdge::CollectRelatedEntities(CEntitySet& set)
{
    bool bAdded = CDrawingElement::CollectRelatedEntities(set);
    if (bAdded)
    {
        if (m_pStart != nullptr)
            m_pStart->CollectRelatedEntities(set);
        if (m_pEnd != nullptr)
            m_pEnd->CollectRelatedEntities(set);
        if (m_pCurve != nullptr)
            m_pCurve->CollectRelatedEntities(set);
    }
    return bAdded;
}

// The ends are enough, since an edge is a straight segment even when it belongs to an arc. Without
// vertices the box stays as it was.
void CEdge::AddBounds(CBoundingBox3d& box)
{
    if (m_pStart != nullptr)
        box.Add(m_pStart->GetPosition());
    if (m_pEnd != nullptr)
        box.Add(m_pEnd->GetPosition());
}

void CEdge::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    for (CVertex* pVertex : {m_pStart, m_pEnd})
    {
        if (pVertex == nullptr)
            continue;
        // A copy, so the transformation does not move the vertex itself.
        CPoint3d p = pVertex->GetPosition();
        transform.Transform(p);
        box.Add(p);
    }
}

bool CEdge::PassesBoundsTest(const IGeomFilter&)
{
    return true;
}

bool CEdge::UsesContextColor()
{
    return false;
}

// The line's origin is the start vertex and its direction points towards the end vertex. An edge
// with a missing end yields a default line, which callers have to expect.
CLine3d CEdge::GetLine() const
{
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return CLine3d();
    CLine3d line;
    line.m_origin = m_pStart->GetPosition();
    line.m_direction = CUnitVector3d(m_pStart->GetPosition(), m_pEnd->GetPosition());
    return line;
}

// Accepts edges and construction lines. For anything else, null included, it returns false and
// leaves the line as the caller passed it.
bool GetProvidedLine(const CEntity* pEntity, CLine3d& line)
{
    if (const auto* pEdge = dynamic_cast<const CEdge*>(pEntity))
        line = pEdge->GetLine();
    else if (const auto* pGuide = dynamic_cast<const CConstructionLine*>(pEntity))
        line = pGuide->GetLine();
    else
        return false;
    return true;
}

// Returns 1 with the point of the segment closest to the ray, or 4 when an end is missing or the
// two are parallel. How far the point lies from the ray is not tested here; IntersectPickRay does
// that.
int CEdge::Intersect(const CRay3d& ray, CPoint3d& point)
{
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return 4;
    const int found = tavrel::geometry::GetClosestPointOnSegment(
        m_pStart->GetPosition(), m_pEnd->GetPosition(), ray.GetOrigin(), ray.GetDirection(), point);
    return found != tavrel::geometry::kClosestParallel ? 1 : 4;
}

bool CEdge::IntersectPickRay(const CLine3d& ray, CPoint3d& point, bool bSkipHidden)
{
    if ((bSkipHidden && IsHiddenFlag()) || m_pStart == nullptr || m_pEnd == nullptr)
        return false;
    CPoint3d closest;
    if (tavrel::geometry::GetClosestPointOnSegment(m_pStart->GetPosition(), m_pEnd->GetPosition(),
                                                   ray.GetOrigin(), ray.GetDirection(),
                                                   closest) == tavrel::geometry::kClosestParallel)
        return false;
    // The closest point exists for any ray that is not parallel, however far it passes, so the hit
    // is decided here.
    if (!closest.IsOn(ray))
        return false;
    // The range is widened by the tolerance at both ends: a hit at half a tolerance behind the
    // origin still counts, one at a full tolerance does not. The end is tested only for a ray that
    // has one. The caller's point is written after all tests have passed.
    const double t = ray.GetParameter(closest);
    if (t <= -g_lengthTolerance)
        return false;
    if (ray.HasEnd() && !(t < ray.m_tmax + g_lengthTolerance))
        return false;
    point = closest;
    return true;
}

// ---- vertices

CVertex* CEdge::GetOtherVertex(const CVertex* pVertex) const
{
    // Expects one of the edge's own ends. Any vertex other than the start, even a foreign one, is
    // answered with the start.
    return pVertex == m_pStart ? m_pEnd : m_pStart;
}

// When the edges share both ends, this edge's start wins, so the answer can depend on which edge
// is asked.
CVertex* CEdge::GetCommonVertex(const CEdge* pOther) const
{
    if (pOther == nullptr)
        return nullptr;
    if (pOther->UsesVertex(m_pStart))
        return m_pStart;
    if (pOther->UsesVertex(m_pEnd))
        return m_pEnd;
    return nullptr;
}

// The field is passed by reference, so one routine serves both ends. The change is recorded first,
// then the old vertex lets go and is erased if no edge is left at it, and only then does the new
// vertex take the edge. Setting the vertex that is already there does nothing at all, while null
// merely detaches the end.
void CEdge::SetEndpoint(CVertex*& rpField, CVertex* pVertex, bool bJoin)
{
    if (rpField == pVertex)
        return;
    RecordChange(true);
    CValidityPass::SpoilReadProofs();
    if (CVertex* pOld = rpField)
    {
        pOld->RemoveEdge(this, true);
        if (!pOld->HasEdges())
            pOld->Erase();
    }
    rpField = pVertex;
    if (pVertex != nullptr)
        pVertex->AddEdge(this, bJoin);
}

void CEdge::SetStart(CVertex* pVertex, bool bJoin)
{
    SetEndpoint(m_pStart, pVertex, bJoin);
}

void CEdge::SetEnd(CVertex* pVertex, bool bJoin)
{
    SetEndpoint(m_pEnd, pVertex, bJoin);
}

// The start is tested first and one end at most is replaced. False means that the old vertex was
// not an end of this edge; the assertion then expects the new vertex to be in place already.
bool CEdge::ReplaceVertex(CVertex* pOldVertex, CVertex* pNewVertex)
{
    if (pOldVertex == m_pStart)
    {
        SetStart(pNewVertex, true);
        return true;
    }
    if (pOldVertex == m_pEnd)
    {
        SetEnd(pNewVertex, true);
        return true;
    }
    KV_ASSERT(UsesVertex(pNewVertex));
    return false;
}

// Clears the pointers without touching the vertex's list or recording a change. DivideArc uses it
// after RemoveEdge, so that the later Erase finds no vertex to detach.
void CEdge::ForgetVertex(const CVertex* pVertex)
{
    if (m_pStart == pVertex)
        m_pStart = nullptr;
    if (m_pEnd == pVertex)
        m_pEnd = nullptr;
}

// ---- the radial ring

void CEdge::SetEdgeUse(CEdgeUse* pEdgeUse)
{
    // Sets the entry into the ring only. The links between the uses belong to the uses.
    RecordChange(true);
    m_pEdgeUse = pEdgeUse;
}

int CEdge::CountEdgeUses() const
{
    // Counted afresh by walking the ring, so the cost grows with the number of uses. A face that
    // runs along the edge twice adds two.
    int count = 0;
    CEnumEdgeUseEdge uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        ++count;
    return count;
}

CEnumEdgeUse* CEdge::EnumEdgeUses() const
{
    // The caller owns the enumerator and has to delete it; the same holds for the two methods
    // below. Inside this class the enumerator is put on the stack instead.
    return new CEnumEdgeUseEdge(this);
}

CEnumLoop* CEdge::EnumLoops() const
{
    return new CEnumLoopEdge(this);
}

CEnumFace* CEdge::EnumFaces() const
{
    return new CEnumFaceEdge(this);
}

bool CEdge::HasFace(const CFace* pFace) const
{
    return GetEdgeUseOnFace(pFace) != nullptr;
}

// Returns the first match in ring order. A face can have two uses on one edge, as with a spur, and
// the second one is not reported.
CEdgeUse* CEdge::GetEdgeUseOnFace(const CFace* pFace) const
{
    CEnumEdgeUseEdge uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        if (pUse->GetFace() == pFace)
            return pUse;
    return nullptr;
}

CLoop* CEdge::GetLoopOnFace(const CFace* pFace) const
{
    CEdgeUse* pUse = GetEdgeUseOnFace(pFace);
    return pUse != nullptr ? pUse->GetLoop() : nullptr;
}

CEdgeUse* CEdge::GetEdgeUseOfLoop(const CLoop* pLoop) const
{
    CEnumEdgeUseEdge uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        if (pUse->GetLoop() == pLoop)
            return pUse;
    return nullptr;
}

// Looks at the entry use alone. A face further along the ring gives false although it does touch
// the edge.
bool CEdge::IsFirstFace(const CFace* pFace) const
{
    return m_pEdgeUse != nullptr && m_pEdgeUse->GetFace() == pFace;
}

CFace* CEdge::GetCommonFace(const CEdge* pOther) const
{
    if (pOther == nullptr)
        return nullptr;
    CEnumEdgeUseEdge uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        if (pOther->HasFace(pUse->GetFace()))
            return pUse->GetFace();
    return nullptr;
}

int CEdge::CountFacesInPlane(const CPlane& plane) const
{
    if (m_pEdgeUse == nullptr)
        return 0;
    int count = 0;
    CEnumEdgeUseEdge uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        CFace* pFace = pUse->GetFace();
        // The entry use is counted whatever its plane, so the result is at least 1 as soon as the
        // edge has a use. With three uses of which just the third lies in the plane, the count is
        // 2.
        if (pUse == m_pEdgeUse ||
            (pFace != nullptr && pFace->GetPlane().IsEqual(plane, false, g_lengthTolerance)))
            ++count;
    }
    return count;
}

void CEdge::EraseEdgeUses()
{
    RecordChange(true);
    // Relies on each use unhooking itself from the ring as it is erased and moving the edge's
    // entry on. The loop ends when the entry becomes null.
    while (m_pEdgeUse != nullptr)
        m_pEdgeUse->Erase();
}

// ---- flags and geometry

// The rendering options carry no soft-edge or smoothing switch of their own (both are on), so the
// element's bits decide.
bool CEdge::IsSoft(const CRenderingOptions* pOptions) const
{
    // The options' soft-edge display switch (kept in the file without a key of its own).
    return IsSoft() && (pOptions == nullptr || pOptions->GetPersistedFlag2());
}

bool CEdge::IsSmooth(const CRenderingOptions* pOptions) const
{
    return IsSmooth() && (pOptions == nullptr || pOptions->GetPersistedFlag3());
}

void CEdge::SetSoftAndSmooth(bool bSoft, bool bSmooth)
{
    SetSoft(bSoft);
    SetSmooth(bSmooth);
}

double CEdge::GetLength() const
{
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return 0.0;
    return m_pStart->GetPosition().Distance(m_pEnd->GetPosition());
}

CPoint3d CEdge::GetMidPoint() const
{
    // A missing end is replaced by a default point instead of failing, so the result means
    // something only when both vertices exist. Ends at x = 2 and x = 6 give 1 + 3 = 4.
    CPoint3d a = m_pStart != nullptr ? m_pStart->GetPosition() : CPoint3d();
    CPoint3d b = m_pEnd != nullptr ? m_pEnd->GetPosition() : CPoint3d();
    return CPoint3d(0.5 * a.X() + 0.5 * b.X(), 0.5 * a.Y() + 0.5 * b.Y(), 0.5 * a.Z() + 0.5 * b.Z());
}

// ---- curves

int CEdge::GetCurveDirection()
{
    // The answer is cached in the slot, where 0 stands for not known yet. A curve that answers 0
    // is therefore asked again at the next call. SetCurve resets the slot, as the cached value
    // holds for one curve only.
    if (CurveDirectionSlot() == 0 && m_pCurve != nullptr)
        CurveDirectionSlot() = static_cast<std::int16_t>(m_pCurve->GetEdgeDirection(this));
    return CurveDirectionSlot();
}

// Adds a reference to the new curve but does not release the old one: the caller has to do that,
// before or after. Calling it with the curve already held adds a second reference, which MergeWith
// counts on. The curve also takes this edge's parent, even when that is null.
void CEdge::SetCurve(CCurve* pCurve)
{
    RecordChange(true);
    // Sent while the edge still names its old curve, so a referrer can see both the old curve and
    // the new one.
    NotifyBackReferences(this, kBackReferenceCurveChanged, pCurve);
    CurveDirectionSlot() = 0;
    m_pCurve = pCurve;
    if (pCurve != nullptr)
    {
        pCurve->AddReference();
        pCurve->SetParent(GetParent());
    }
}

int CEdge::GetCurveEdges(std::vector<CEdge*>& edges) const
{
    return m_pCurve != nullptr ? m_pCurve->GetEdges(edges) : 0;
}

void CEdge::MarkCurve()
{
    if (m_pCurve != nullptr && !m_pCurve->IsFaceted())
        m_pCurve->SetFaceted(true);
}

void CEdge::DissolveCurve()
{
    CCurve* pCurve = m_pCurve;
    if (pCurve == nullptr)
        return;
    // Every edge of the curve that hangs together with this one, whatever the curve counts.
    std::set<CEdge*, CEntityOrder> edges = {this};
    // Both ends are searched because the edge may lie in the middle of the chain.
    pCurve->CollectEdges(m_pStart, edges);
    pCurve->CollectEdges(m_pEnd, edges);
    const int nEdges = static_cast<int>(edges.size());
    if (nEdges != pCurve->GetReferenceCount())
        AfxAssertFailedLine(__FILE__, __LINE__, "nEdges == pCurve->CountEdges()");
    // Released only while it counts edges: the last release erases it.
    int counted = pCurve->GetReferenceCount();
    // A local countdown replaces the curve's own count, since the curve may be gone after its last
    // release. If the curve counts 3 but 4 edges are found, all four become plain, three releases
    // are made and the fourth edge only drops its pointer. From then on the pointer is compared
    // and no longer followed.
    for (CEdge* pEdge : edges)
    {
        if (pEdge->m_pCurve != pCurve)
            continue;
        pEdge->SetCurve(nullptr);
        if (counted > 0)
        {
            --counted;
            pCurve->Release();
        }
    }
}

// ---- erasing

void CEdge::Erase()
{
    // The order matters: DissolveCurve finds the rest of the curve through this edge's vertices,
    // so it has to run before they are detached. Detaching them also erases a vertex that has no
    // other edge.
    RecordChange(true);
    DissolveCurve();
    SetStart(nullptr, true);
    SetEnd(nullptr, true);
    RecordChange(true);
    while (m_pEdgeUse != nullptr)
        m_pEdgeUse->Erase();
    CDrawingElement::Erase();
}

// ---- persistence

void CEdge::Serialize(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pStart);
        ar.WriteObject(m_pEnd);
        ar.WriteObject(m_pCurve);
        return;
    }
    // The curve pointer is read directly, without SetCurve, so no reference is taken for this
    // edge. The count is put right later by RebuildCurveChain or CountCurveHolders.
    ++CModelReadCounts::Current().m_nEdgesRead;
    ar >> m_pStart;
    ar >> m_pEnd;
    UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CEdge));
    if (nSchema == 1 || nSchema == 2)
    {
        ar >> m_pCurve;
        if (m_pCurve != nullptr)
        {
            NoteLoadedCurveEdge(this);
            // Should the read fail, the edge is freed, and the list of loaded curves must not go
            // on naming it.
            ar.AddReadRollback([](void* pEdge) { ForgetLoadedCurveEdge(static_cast<CEdge*>(pEdge)); }, this);
        }
    }
    else if (nSchema == 0)
    {
        m_pCurve = nullptr;
    }
    else
    {
        KV_ASSERT(0);
    }
    CurveDirectionSlot() = 0;
    // Has to come before the edge is entered at its vertices: the search for duplicates does not
    // exclude this edge and would find it in the start vertex's list.
    if (CValidityPass::GetReadRun() != 0)
        SettleReadEdge();
    {
        const CModelReadLinks links;
        RegisterWithVertices(false);
    }
    // Vertices read earlier must not list an edge that a failed read frees.
    ar.AddReadRollback(
        [](void* pObject)
        {
            auto* pEdge = static_cast<CEdge*>(pObject);
            for (CVertex* pVertex : {pEdge->m_pStart, pEdge->m_pEnd})
            {
                if (pVertex != nullptr)
                    pVertex->RemoveEdge(pEdge, false);
            }
        },
        this);
}

void CEdge::SettleReadEdge()
{
    // A duplicate finds the edge read before it at either of its ends: whichever of the pair was
    // proved, the check of one of them has something to say.
    if (m_pStart != nullptr)
    {
        // Looking at one end is enough, as a duplicate shares both. The direction plays no part:
        // an edge from A to B and one from B to A are a pair.
        const CVertex::CEdgeArray& edges = m_pStart->GetEdges();
        for (int i = 0; i < edges.GetSize(); ++i)
        {
            const CEdge* pOther = edges[i];
            if (pOther != nullptr && ((pOther->m_pStart == m_pStart && pOther->m_pEnd == m_pEnd) ||
                                      (pOther->m_pStart == m_pEnd && pOther->m_pEnd == m_pStart)))
            {
                CValidityPass::SpoilReadProofs();
                return;
            }
        }
    }
    // What the full check looks at is at hand here: the ends, proved by their own reads (so read to
    // the end, their positions final), apart; no curve, material or layer to look up; and the vertex
    // lists, which the edge joins next. The uses that join its ring later are each proved by their
    // loop's read or spoil the proofs, and name this edge. An edge that holds more is checked by the
    // run, which no proof counts on.
    if (GetRuntimeClass() != RUNTIME_CLASS(CEdge) || !IsPlainSound(0) || m_pCurve != nullptr ||
        m_pMaterial != nullptr || m_pLayer != nullptr || m_pEdgeUse != nullptr || m_pStart == nullptr ||
        m_pEnd == nullptr || m_pStart == m_pEnd || !m_pStart->IsReadSound() || !m_pEnd->IsReadSound() ||
        m_pStart->GetPosition().IsEqual(m_pEnd->GetPosition(), g_lengthTolerance))
        return;
    SettleReadSound(RUNTIME_CLASS(CEdge), true);
}

// Also drops entries that run empty, because ResolveLoadedCurves takes the front of each entry's
// edges without asking whether there is one.
void CEdge::ForgetLoadedCurveEdge(CEdge* pEdge)
{
    for (CLoadedCurve& curve : LoadedCurves())
        curve.m_edges.erase(std::remove(curve.m_edges.begin(), curve.m_edges.end(), pEdge),
                            curve.m_edges.end());
    auto& curves = LoadedCurves();
    curves.erase(std::remove_if(curves.begin(), curves.end(),
                                [](const CLoadedCurve& curve) { return curve.m_edges.empty(); }),
                 curves.end());
}

void CEdge::NoteLoadedCurveEdge(CEdge* pEdge)
{
    auto& curves = LoadedCurves();
    // Searched from the back, where the curve of the edge read just before stands. Edges of one
    // curve that are read in a row are thus matched at the first step.
    for (auto it = curves.rbegin(); it != curves.rend(); ++it)
    {
        if (it->m_pCurve != pEdge->m_pCurve)
            continue;
        if (std::find(it->m_edges.rbegin(), it->m_edges.rend(), pEdge) == it->m_edges.rend())
            it->m_edges.push_back(pEdge);
        return;
    }
    curves.push_back({pEdge->m_pCurve, {pEdge}});
}

void CEdge::ClearLoadedCurveEdges()
{
    LoadedCurves().clear();
}

// Sets each curve's count to the number of different edges that name it, from the given edges and
// the loaded ones together. An edge present in both is held in a set and counts once. Null entries
// and edges whose curve has changed since are left out.
void CEdge::CountCurveHolders(const std::vector<CEdge*>& edges)
{
    // Only curves some edge still holds are touched.
    std::map<CCurve*, std::set<CEdge*>> holders;
    for (CEdge* pEdge : edges)
    {
        if (pEdge != nullptr && pEdge->m_pCurve != nullptr)
            holders[pEdge->m_pCurve].insert(pEdge);
    }
    for (const CLoadedCurve& curve : LoadedCurves())
    {
        for (CEdge* pEdge : curve.m_edges)
        {
            if (pEdge->m_pCurve == curve.m_pCurve)
                holders[curve.m_pCurve].insert(pEdge);
        }
    }
    for (const auto& [pCurve, held] : holders)
        pCurve->SetReferenceCount(static_cast<int>(held.size()));
}

// Takes the loaded curves away from their edges again. Each release gives back one counted holder,
// so the counts have to cover these edges beforehand, as CountCurveHolders sets them. The list
// itself is not emptied here.
void CEdge::ReleaseLoadedCurves()
{
    std::vector<CEdge*> orphans;
    for (const CLoadedCurve& curve : LoadedCurves())
    {
        for (CEdge* pEdge : curve.m_edges)
        {
            if (pEdge->m_pCurve == curve.m_pCurve)
            {
                pEdge->SetCurve(nullptr);
                curve.m_pCurve->Release();
            }
            if (pEdge->GetParent() == nullptr)
                orphans.push_back(pEdge);
        }
    }
    // Nobody else would free them.
    for (CEdge* pEdge : orphans)
        pEdge->Erase();
}

// Decides for each loaded curve whether its edges form one chain of the expected length. If so,
// the curve keeps them and gets its ends, count and parent; if not, it is dissolved. With
// bEraseOrphans false, edges without a parent survive as plain edges and remain the caller's
// concern.
void CEdge::ResolveLoadedCurves(bool bEraseOrphans)
{
    std::vector<CLoadedCurve> curves;
    // Taken out of the shared list first, so the list is empty from here on, whatever the work
    // below sets off.
    curves.swap(LoadedCurves());
    for (auto it = curves.rbegin(); it != curves.rend(); ++it)
    {
        CCurve* pCurve = it->m_pCurve;
        int n = static_cast<int>(it->m_edges.size());
        CEdge* pFirst = pCurve->GetFirstEdge() != nullptr ? pCurve->GetFirstEdge() : it->m_edges.front();
        CEdge* pLast = pCurve->GetLastEdge();
        bool bSettled = false;
        if (RebuildCurveChain(pCurve, pFirst, n) == n)
        {
            // No last edge was stored, so there is nothing to compare the chain with. The curve is
            // brought up to date from its vertices instead.
            if (pLast == nullptr)
            {
                pCurve->UpdateFromVertices(true, false);
                bSettled = true;
            }
            else if (pCurve->GetLastEdge() == pLast)
            {
                bSettled = true;
            }
            else if (RebuildCurveChain(pCurve, pLast, n) == n && pCurve->GetLastEdge() == pFirst)
            {
                bSettled = true;
            }
        }
        if (bSettled)
        {
            // The stored form keeps no parent for a curve: it lives where its edges live.
            CEdge* pHolder = pCurve->GetFirstEdge() != nullptr ? pCurve->GetFirstEdge() : pFirst;
            if (pCurve->GetParent() == nullptr && pHolder != nullptr && pHolder->GetParent() != nullptr)
                pCurve->SetParent(pHolder->GetParent());
            continue;
        }
        // The stored chain does not hold together: its edges become plain edges and the curve goes.
        for (auto edge = it->m_edges.rbegin(); edge != it->m_edges.rend(); ++edge)
        {
            CEdge* pEdge = *edge;
            // No release here: the count is set to zero by hand after the loop. Releasing edge by
            // edge could erase the curve while edges still name it.
            pEdge->SetCurve(nullptr);
            if (pEdge->GetParent() == nullptr && bEraseOrphans)
                pEdge->Erase();
        }
        pCurve->SetReferenceCount(0);
        pCurve->Erase();
    }
}

// Finds the curve's ends by walking from one edge, first backwards and, for an open chain, then
// forwards. Returns the number of edges when it equals the expected count, and only then sets the
// reference count. On 0 the ends may be null or changed already, so the caller must not use them.
// With edges a, b, c started from b, the walk reaches a, turns back to b, reaches c and returns 3.
int CEdge::RebuildCurveChain(CCurve* pCurve, CEdge* pFrom, int count)
{
    auto ends = [](CEdge* pEdge, CVertex*& rpFirst, CVertex*& rpSecond)
    {
        // An unknown direction, 0, is treated as running with the curve.
        bool bAgainst = pEdge->GetCurveDirection() == 2;
        rpFirst = bAgainst ? pEdge->m_pEnd : pEdge->m_pStart;
        rpSecond = bAgainst ? pEdge->m_pStart : pEdge->m_pEnd;
    };
    pCurve->SetFirstEdge(nullptr);
    pCurve->SetLastEdge(nullptr);
    int chained = 1;
    CVertex* pVertex = nullptr;
    CVertex* pStop = nullptr;
    ends(pFrom, pVertex, pStop);
    CEdge* pCurrent = pFrom;
    CEdge* pBreak = nullptr;
    bool bClosed = false;
    for (;;)
    {
        if (pVertex == nullptr)
            break;
        // For a closed curve any edge could be the first. The walk prefers one that starts at a
        // vertex where a visible-line, not soft, edge of another curve or of none meets it. The
        // first such place is kept; a vertex with exactly two edges cannot be one.
        if (pBreak == nullptr && pVertex->CountEdges() != 2)
        {
            for (int i = 0; i < pVertex->CountEdges(); ++i)
            {
                CEdge* pEdge = pVertex->GetEdge(i);
                if (pEdge != nullptr && pEdge->m_pCurve != pCurve && !pEdge->IsSoft())
                {
                    pBreak = pCurrent;
                    break;
                }
            }
        }
        // Reaching the far end of the starting edge again means the chain is closed.
        if (pVertex == pStop)
        {
            bClosed = true;
            break;
        }
        CEdge* pNext = pCurve->GetOtherEdgeAt(pCurrent, pVertex);
        if (pNext == nullptr)
            break;
        pVertex = pNext->GetOtherVertex(pVertex);
        // Besides rejecting a chain that is too long, this bounds the walk: a chain that runs into
        // itself without passing the stop vertex would go round forever.
        if (++chained > count)
            return 0;
        pCurrent = pNext;
    }
    if (bClosed)
    {
        // Example: in a ring e1 to e4 started at e1, the walk goes e4, e3, e2. If a foreign edge
        // meets the vertex between e2 and e3, the break is noted at e3, so e3 becomes the first
        // edge and its neighbour there, e2, the last.
        CEdge* pFirst = pBreak != nullptr ? pBreak : pFrom;
        pCurve->SetFirstEdge(pFirst);
        CVertex* pFirstVertex = nullptr;
        CVertex* pSecondVertex = nullptr;
        ends(pFirst, pFirstVertex, pSecondVertex);
        pCurve->SetLastEdge(pCurve->GetOtherEdgeAt(pFirst, pFirstVertex));
    }
    else
    {
        pCurve->SetFirstEdge(pCurrent);
        CVertex* pFirstVertex = nullptr;
        ends(pFrom, pFirstVertex, pVertex);
        pCurrent = pFrom;
        while (pVertex != nullptr)
        {
            CEdge* pNext = pCurve->GetOtherEdgeAt(pCurrent, pVertex);
            if (pNext == nullptr)
                break;
            pVertex = pNext->GetOtherVertex(pVertex);
            if (++chained > count)
                return 0;
            pCurrent = pNext;
        }
        pCurve->SetLastEdge(pCurrent);
    }
    if (chained != count)
        return 0;
    pCurve->SetReferenceCount(chained);
    return chained;
}

// ---- enumerators

CEnumEdgeUseEdge::CEnumEdgeUseEdge(const CEdge* pEdge)
    : m_pEntry(pEdge != nullptr ? pEdge->GetEdgeUse() : nullptr)
{
    KV_ASSERT(pEdge && pEdge->IsKindOf(RUNTIME_CLASS(CEdge)));
}

// Delivers the entry use first, then partner after partner. It ends when a partner is the entry
// again, is the use itself or is null, and leaves the output alone then. The entry is fixed at
// construction, so code that changes the ring must work on a copy from CollectRing. Callers stop
// at the first false.
bool CEnumEdgeUseEdge::Next(CEdgeUse*& out)
{
    if (m_pCurrent == nullptr)
    {
        m_pCurrent = m_pEntry;
    }
    else
    {
        CEdgeUse* pPartner = m_pCurrent->GetPartner();
        if (pPartner == m_pEntry || pPartner == m_pCurrent)
            return false;
        m_pCurrent = pPartner;
    }
    if (m_pCurrent == nullptr)
        return false;
    out = m_pCurrent;
    return true;
}

// Gives one loop for each use, so a loop that passes the edge twice comes twice, and a use without
// a loop yields null. The face enumerator below behaves in the same way.
bool CEnumLoopEdge::Next(CLoop*& out)
{
    CEdgeUse* pUse = nullptr;
    if (!m_uses.Next(pUse))
        return false;
    out = pUse->GetLoop();
    return true;
}

bool CEnumFaceEdge::Next(CFace*& out)
{
    CEdgeUse* pUse = nullptr;
    if (!m_uses.Next(pUse))
        return false;
    out = pUse->GetFace();
    return true;
}

// ---- editing the topology around the edge

namespace
{

// The back-reference event: referrers of an edge move to the edge that absorbs it.
constexpr int kBackReferenceReplaced = 3;

// A snapshot that lets callers relink the ring during their loop. The uses themselves are not kept
// alive by it.
std::vector<CEdgeUse*> CollectRing(const CEdge* pEdge)
{
    std::vector<CEdgeUse*> uses;
    CEnumEdgeUseEdge walker(pEdge);
    CEdgeUse* pUse = nullptr;
    while (walker.Next(pUse))
        uses.push_back(pUse);
    return uses;
}

bool IsLayerHidden(const CDrawingElement* pElement)
{
    CLayer* pLayer = pElement != nullptr ? pElement->GetLayer() : nullptr;
    return pLayer != nullptr && pLayer->IsHidden();
}

// Removal from the owner and erasure. Without an owner the element's own component takes its place,
// so that no component keeps an element that has been taken apart; inside a validity run the erasure
// waits for the end of the run.
bool EraseElement(CDrawingElement* pElement, CComponent* pOwner)
{
    if (pOwner == nullptr)
        pOwner = dynamic_cast<CComponent*>(pElement->GetParent());
    if (CValidityPass::IsRunning())
    {
        // Asked before the removal is handed over, because the result reports whether the owner
        // held the element. An element without any owner counts as removed.
        bool bContained = pOwner != nullptr && pOwner->ContainsElement(pElement);
        CValidityPass::EraseFrom(pElement, pOwner);
        return bContained || pOwner == nullptr;
    }
    if (pOwner == nullptr)
    {
        pElement->Erase();
        return true;
    }
    return pOwner->EraseEntity(pElement);
}

} // namespace

CArcCurve* CEdge::GetArcCurve() const
{
    return CCurve::AsTrueArc(m_pCurve);
}

// This edge keeps the part from its start to the vertex, and the new edge gets the rest: 0 to 10
// split at 4 leaves 0 to 4 here and returns 4 to 10. The vertex must lie on the segment within
// tolerance and be neither end, otherwise null is returned and nothing has changed. The new edge
// is not added to a component; the caller does that.
CEdge* CEdge::Split(CVertex* pVertex)
{
    if (m_pStart == nullptr || m_pEnd == nullptr || pVertex == nullptr || pVertex == m_pStart ||
        pVertex == m_pEnd)
        return nullptr;
    if (!IsPointOnSegment(m_pStart->GetPosition(), m_pEnd->GetPosition(), pVertex->GetPosition(),
                          g_lengthTolerance))
        return nullptr;
    RecordChange(true);
    // Read before the ends move, as it tells below which of the two halves comes first along the
    // curve.
    bool bReversed = GetCurveDirection() == 2;
    CVertex* pOldEnd = m_pEnd;
    pOldEnd->RemoveEdge(this, false);
    m_pEnd = pVertex;
    pVertex->AddEdge(this, false);
    auto* pNew = new CEdge(pVertex, pOldEnd, false);
    if (m_pCurve != nullptr)
    {
        pNew->SetCurve(m_pCurve);
        // SetCurve has just given the curve the new edge's parent, and the new edge is in no
        // component yet. This puts the right parent back.
        m_pCurve->SetParent(GetParent());
        // The new half holds the old end. When the edge runs against the curve, that is the half
        // nearer the curve's beginning, so it becomes the first edge; when it runs with the curve,
        // it becomes the last.
        if (m_pCurve->GetFirstEdge() == this && bReversed)
            m_pCurve->SetFirstEdge(pNew);
        if (m_pCurve->GetLastEdge() == this && !bReversed)
            m_pCurve->SetLastEdge(pNew);
    }
    for (CEdgeUse* pUse : CollectRing(this))
        pUse->AddSplitEdgeUse(pNew);
    pNew->CopyPropertiesFrom(this);
    if (m_pCurve != nullptr)
    {
        // The split vertex may already carry other edges, and a curve must not branch, so it is
        // cut into separate chains if needed.
        std::vector<CCurve*> newCurves;
        m_pCurve->RegroupIntoChains(newCurves);
    }
    return pNew;
}

// Like Split, but for a vertex that may already be joined to the ends by edges of its own. Each
// half then duplicates such an edge, absorbs it and has it erased. Whether the vertex lies on the
// segment is not tested here, and the new edge is added to the owner when there is one.
CEdge* CEdge::SplitAndMerge(CVertex* pVertex)
{
    if (m_pStart == nullptr || m_pEnd == nullptr || pVertex == nullptr || pVertex == m_pStart ||
        pVertex == m_pEnd)
        return nullptr;
    RecordChange(true);
    // Looked up before anything changes: once this edge ends at the vertex, the search could find
    // this edge itself.
    CEdge* pEdge1 = pVertex->FindEdgeTo(m_pStart);
    CEdge* pEdge2 = pVertex->FindEdgeTo(m_pEnd);
    auto* pOwner = dynamic_cast<CComponent*>(GetParent());
    bool bReversed = GetCurveDirection() == 2;
    CVertex* pOldEnd = m_pEnd;
    pOldEnd->RemoveEdge(this, true);
    m_pEnd = pVertex;
    pVertex->AddEdge(this, false);
    auto* pNew = new CEdge(pVertex, pOldEnd, false);
    if (pOwner != nullptr)
        pOwner->AddEntity(pNew);
    for (CEdgeUse* pUse : CollectRing(this))
        pUse->AddSplitEdgeUse(pNew);
    pNew->CopyPropertiesFrom(this);
    if (m_pCurve != nullptr)
    {
        pNew->SetCurve(m_pCurve);
        m_pCurve->SetParent(GetParent());
        if (m_pCurve->GetFirstEdge() == this && bReversed)
            m_pCurve->SetFirstEdge(pNew);
        if (m_pCurve->GetLastEdge() == this && !bReversed)
            m_pCurve->SetLastEdge(pNew);
    }
    // An edge in no component that a merge leaves without uses erases itself: its curve is settled
    // before the merges then, as nothing may touch the edge afterwards.
    auto regroup = [this]()
    {
        if (m_pCurve != nullptr)
        {
            std::vector<CCurve*> newCurves;
            m_pCurve->RegroupIntoChains(newCurves);
        }
    };
    if (pOwner == nullptr)
        regroup();
    if (pEdge2 != nullptr && pEdge2 != pNew)
    {
        pNew->MergeWith(pEdge2, pOwner);
        EraseElement(pEdge2, pOwner);
    }
    if (pEdge1 != nullptr && pEdge1 != this)
    {
        MergeWith(pEdge1, pOwner);
        EraseElement(pEdge1, pOwner);
    }
    if (pOwner != nullptr)
        regroup();
    return pNew;
}

// Cuts the edge into n equal parts. For a straight edge, this edge remains as the first part and
// pOut receives the n - 1 new ones. For an arc, the whole arc is divided, pOut receives all new
// edges, and this edge is erased, so the caller must not use it afterwards.
void CEdge::Divide(int n, std::vector<CEdge*>* pOut)
{
    if (n <= 1 || m_pStart == nullptr || m_pEnd == nullptr)
        return;
    if (GetArcCurve() != nullptr)
    {
        DivideArc(n, pOut);
        return;
    }
    auto* pOwner = dynamic_cast<CComponent*>(GetParent());
    const CPoint3d start = m_pStart->GetPosition();
    const CPoint3d end = m_pEnd->GetPosition();
    const double step = 1.0 / n;
    CEdge* pCurrent = this;
    for (int i = 1; i < n; ++i)
    {
        // Each point is taken from the original ends, so rounding does not add up from piece to
        // piece. With n = 4 the points lie at 0.25, 0.5 and 0.75.
        const double t = i * step;
        auto* pVertex = new CVertex(CPoint3d(1.0 - t, start, t, end));
        CEdge* pPiece = pCurrent->Split(pVertex);
        if (pPiece == nullptr)
        {
            // Split refused the point, for instance because the pieces are within tolerance. The
            // new vertex belongs to no edge and would be left over.
            if (!pVertex->HasEdges())
                pVertex->Erase();
            break;
        }
        if (pOwner != nullptr)
            pOwner->AddEntity(pPiece);
        if (pOut != nullptr)
            pOut->push_back(pPiece);
        pCurrent = pPiece;
    }
}

// Only the arc's last edge does the work; asked of another edge, the call changes nothing. The
// order is: note the loops along the arc, build the new pieces, remove the old edges with their
// uses, then string the new edges into the noted loops.
void CEdge::DivideArc(int n, std::vector<CEdge*>* pOut)
{
    CArcCurve* pArc = GetArcCurve();
    if (pArc == nullptr || pArc->GetLastEdge() != this)
        return;
    auto* pOwner = dynamic_cast<CComponent*>(GetParent());
    std::vector<CEdge*> oldEdges;
    pArc->GetEdges(oldEdges);
    std::vector<CVertex*> oldVertices;
    pArc->GetVertices(oldVertices);
    CEdge* pFirst = pArc->GetFirstEdge();
    const bool bClosed = pArc->IsClosed(true);
    const std::set<CEdge*> arcEdges(oldEdges.begin(), oldEdges.end());

    // The loops along the arc, each with its sense and the use after which the new uses go.
    struct CThread
    {
        CLoop* m_pLoop;
        bool m_bAgainst;
        CEdgeUse* m_pAfter;
    };
    std::vector<CThread> threads;
    for (CEdgeUse* pUse : CollectRing(pFirst))
    {
        // More than two uses on the first edge are not handled. Nothing has been changed yet, so
        // returning here leaves the arc as it was.
        if (threads.size() == 2)
        {
            KV_ASSERT(0);
            return;
        }
        CEdgeUse* pPrevious = pUse->GetPrevious();
        // In a closed arc, a loop that runs with it comes to the first edge from the last one. In
        // an open arc, coming from another edge of the arc means the loop runs against it.
        bool bAgainst =
            bClosed ? pPrevious->GetEdge() != pArc->GetLastEdge() : arcEdges.count(pPrevious->GetEdge()) != 0;
        CEdgeUse* pAfter = nullptr;
        if (!bClosed)
        {
            pAfter = pPrevious;
            int guard = pUse->GetLoop() != nullptr ? pUse->GetLoop()->CountEdges() : 0;
            // Steps back to the nearest use that is not on the arc, as that one survives the
            // removal. For a loop y, e3, e2, e1, x it goes from e2 over e3 to y. The guard ends
            // the search in a loop that has no such use.
            while (arcEdges.count(pAfter->GetEdge()) != 0 && guard-- > 0)
                pAfter = pAfter->GetPrevious();
        }
        threads.push_back({pUse->GetLoop(), bAgainst, pAfter});
    }

    // Points of the division that coincide with the arc's vertices reuse them.
    COctree* pOctree = COctree::GetInstance(pOwner);
    for (CVertex* pVertex : oldVertices)
        pOctree->FindOrInsert(pVertex);
    const CArc3d arc = pArc->GetArc();
    const double a0 = arc.m_startAngle;
    const double span = bClosed ? 2.0 * std::numbers::pi : arc.m_endAngle - a0;
    const double step = span / n;
    // The edges per piece, rounded up so that each piece gets at least one: 24 old edges and n = 5
    // give (24 + 4) / 5 = 5.
    const int perPiece = (static_cast<int>(oldEdges.size()) + n - 1) / n;

    // The pieces are cut from a detached copy: the old curve goes with its edges.
    CArcCurve source(arc.m_centre, arc.m_xAxis, arc.GetNormal(), arc.m_startAngle, arc.m_endAngle);
    source.SetFirstEdge(pFirst);
    std::vector<std::vector<CEdge*>> pieces;
    std::vector<CArcCurve*> newArcs;
    for (int i = 1; i <= n; ++i)
    {
        CArcCurve* pPiece =
            source.CreatePartialArc(a0 + (i - 1) * step, a0 + i * step, perPiece, pOwner, *pOctree);
        if (pPiece == nullptr)
            continue;
        newArcs.push_back(pPiece);
        std::vector<CEdge*> edges;
        pPiece->GetEdges(edges);
        pieces.push_back(edges);
    }
    // The copy lives until the method returns, while its first edge is erased below, so the
    // pointer is cleared in time.
    source.SetFirstEdge(nullptr);
    COctree::DeleteInstances();
    // The old edges go without joining the new pieces at their vertices into one arc again; a vertex
    // that no piece reuses goes with them.
    pFirst->DissolveCurve();
    for (CEdge* pOld : oldEdges)
    {
        if (pOwner != nullptr)
            pOwner->RemoveEntity(pOld);
        pOld->EraseEdgeUses();
        for (CVertex* pVertex : {pOld->m_pStart, pOld->m_pEnd})
        {
            if (pVertex == nullptr)
                continue;
            // Detached by hand with false, and the pointer is cleared as well. Otherwise Erase
            // would detach the vertex through SetEndpoint, which passes true.
            pVertex->RemoveEdge(pOld, false);
            pOld->ForgetVertex(pVertex);
            if (!pVertex->HasEdges())
                pVertex->Erase();
        }
        pOld->Erase();
    }
    for (const auto& piece : pieces)
        if (pOut != nullptr)
            pOut->insert(pOut->end(), piece.begin(), piece.end());
    for (CThread& thread : threads)
    {
        if (thread.m_pLoop == nullptr)
            continue;
        CEdgeUse* pAfter = thread.m_pAfter;
        auto add = [&](CEdge* pEdge, bool bReversed)
        {
            // Each new use becomes the predecessor of the next, which keeps them in loop order. A
            // loop that lay wholly on a closed arc has no uses left, so its first new use becomes
            // its entry.
            pAfter = new CEdgeUse(pEdge, bReversed ? 1 : 0, pAfter, thread.m_pLoop);
            if (thread.m_pLoop->GetFirstEdgeUse() == nullptr)
                thread.m_pLoop->SetFirstEdgeUse(pAfter);
        };
        if (!thread.m_bAgainst)
        {
            for (const auto& piece : pieces)
                for (CEdge* pEdge : piece)
                    add(pEdge, false);
        }
        else
        {
            for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
                for (auto edge = piece->rbegin(); edge != piece->rend(); ++edge)
                    add(*edge, true);
        }
    }
}

// Takes over the back-references, uses and visibility of an edge between the same two vertices, in
// either direction. The other edge is left without curve or uses but still listed at its vertices;
// erasing it is the caller's task.
void CEdge::MergeWith(CEdge* pOther, CComponent* pOwner)
{
    if (pOther == nullptr || pOther == this)
        return;
    bool bReversed = false;
    if (m_pStart == pOther->m_pStart)
    {
        if (m_pEnd != pOther->m_pEnd)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "m_pEnd == pOtherEdge->m_pEnd");
            return;
        }
    }
    else if (m_pStart == pOther->m_pEnd)
    {
        if (m_pEnd != pOther->m_pStart)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "m_pEnd == pOtherEdge->m_pStart");
            return;
        }
        bReversed = true;
    }
    else
    {
        KV_ASSERT(0);
        return;
    }
    NotifyBackReferences(pOther, kBackReferenceReplaced, this);
    // The result is visible if either edge was, and marked if either was.
    if (!pOther->IsHiddenFlag())
        SetHidden(false);
    if (pOther->IsMarked())
        SetMarked(true);
    RecordChange(true);
    if (CCurve* pCurve = pOther->m_pCurve)
    {
        if (pCurve == m_pCurve)
        {
            pCurve->RecordChange(true);
            // Both edges lie on one curve, which has to end up with one holder fewer. SetCurve
            // adds a reference and the two releases below take two away: a count of 5 goes to 6,
            // then to 4. The curve's ends are moved before the other edge lets go.
            SetCurve(pCurve);
            if (pCurve->GetFirstEdge() == pOther)
                pCurve->SetFirstEdge(this);
            if (pCurve->GetLastEdge() == pOther)
                pCurve->SetLastEdge(this);
            pOther->SetCurve(nullptr);
            pCurve->Release();
            pCurve->Release();
        }
        else
        {
            pOther->DissolveCurve();
        }
    }
    while (CEdgeUse* pUse = pOther->m_pEdgeUse)
        pUse->SetEdge(this, (bReversed != pUse->IsReversed()) ? 1 : 0);
    RepairFacesAfterMerge(pOwner);
}

// Two uses of one face now run along this edge: the face's loops are split or joined there.
void CEdge::RepairFacesAfterMerge(CComponent* pOwner)
{
    const int nPasses = CountEdgeUses();
    if (nPasses < 2)
        return;
    for (int pass = 0; pass < nPasses; ++pass)
    {
        // The ring is collected anew in each pass, since a repair may have changed it. A pass
        // treats at most one pair of uses, and the number of passes is limited by the uses present
        // at the start.
        std::vector<CEdgeUse*> uses = CollectRing(this);
        bool bChanged = false;
        bool bFound = false;
        for (size_t i = 0; i < uses.size() && !bFound; ++i)
        {
            for (size_t j = i + 1; j < uses.size() && !bFound; ++j)
            {
                CFace* pFace = uses[i]->GetFace();
                if (pFace == nullptr || pFace != uses[j]->GetFace())
                    continue;
                bFound = true;
                if (uses[i]->GetLoop() != uses[j]->GetLoop())
                {
                    pFace->JoinLoopsAtEdge(uses[i], uses[j]);
                    bChanged = true;
                    continue;
                }
                CLoop* pLoop = pFace->SplitLoopAtEdge(this);
                if (pLoop != nullptr)
                {
                    // Splitting may put the new loop on a face of its own, which is not in the
                    // component yet.
                    if (pLoop->GetFace() != nullptr && pLoop->GetFace() != pFace && pOwner != nullptr)
                        pOwner->AddEntity(pLoop->GetFace());
                    bChanged = true;
                }
                else
                {
                    for (int k = 0; k < pFace->CountLoops(); ++k)
                    {
                        CLoop* pEmpty = pFace->GetLoop(k);
                        if (pEmpty == nullptr || pEmpty->GetFirstEdgeUse() != nullptr)
                            continue;
                        if (pEmpty == pFace->GetOuterLoop())
                        {
                            AfxAssertFailedLine(__FILE__, __LINE__, "pLoop != pFace1->GetOuterLoop()");
                        }
                        else
                        {
                            pFace->RemoveLoop(pEmpty, true);
                            bChanged = true;
                        }
                        break;
                    }
                    if (dynamic_cast<CComponent*>(GetParent()) == nullptr && m_pEdgeUse == nullptr)
                    {
                        // In no component and without uses, the edge is of no use to anyone and
                        // goes. The method must return at once, because the edge may not exist
                        // afterwards.
                        CValidityPass::Erase(this);
                        return;
                    }
                }
                // A face bounded by two edges or fewer encloses no area.
                if (pFace->CountEdges() <= 2 && pOwner != nullptr)
                    EraseElement(pFace, pOwner);
            }
        }
        if (!bChanged)
            break;
    }
}

// Extends this edge over the other one and erases the other together with the vertex between them.
// Exactly these two edges may meet at that vertex. Their directions are not compared here, so the
// caller has to know that they are in line. False means nothing was merged.
bool CEdge::MergeCollinear(CEdge* pOther, CVertex* pVertex, CComponent* pOwner, bool bMergeAtEnds)
{
    if (pOther == nullptr || pOther == this)
        return false;
    if (pVertex == nullptr)
    {
        pVertex = GetCommonVertex(pOther);
        KV_ASSERT(pVertex);
        if (pVertex == nullptr)
            return false;
    }
    if (pVertex->CountEdges() != 2 || !UsesVertex(pVertex) || !pOther->UsesVertex(pVertex))
        return false;
    if (m_pCurve != nullptr || pOther->m_pCurve != nullptr)
    {
        // Two edges of one curve stay apart, as the vertex between them belongs to the curve.
        // Edges of different curves are merged only when both are circular arcs of equal geometry;
        // a curve edge and a plain edge are not.
        if (m_pCurve == pOther->m_pCurve)
            return false;
        CArcCurve* pArc = GetArcCurve();
        CArcCurve* pOtherArc = pOther->GetArcCurve();
        if (pArc == nullptr || pOtherArc == nullptr || !pArc->GetArc().IsEqual(pOtherArc->GetArc()))
            return false;
        std::vector<CEdge*> moved;
        pOtherArc->GetEdges(moved);
        for (CEdge* pEdge : moved)
        {
            // The edges were copied to a list first, because the last release erases the other
            // arc. SetCurve then takes the new reference but would not give the old one back.
            pOtherArc->Release();
            pEdge->SetCurve(pArc);
        }
        pArc->RecomputeEnds(this);
        pArc->UpdateFromVertices(true, false);
    }
    // Both calls compare lengths, so they have to run before this edge grows. With lengths 3 and 5
    // the other edge's material wins; after the merge this edge would measure 8 and keep its own.
    AdoptMaterialFrom(pOther);
    AdoptLayerFrom(pOther);
    pVertex->RemoveEdge(this, true);
    CVertex* pFar = pOther->GetOtherVertex(pVertex);
    pFar->AddEdge(this, false);
    RecordChange(true);
    if (m_pStart == pVertex)
        m_pStart = pFar;
    else
        m_pEnd = pFar;
    pOther->RecordChange(true);
    // This edge's uses now span both parts, so those of the other go. Without uses, the erasure
    // below finds no face to merge or erase.
    while (pOther->m_pEdgeUse != nullptr)
        pOther->m_pEdgeUse->Erase();
    pOther->EraseWithHealing(pOwner, true, bMergeAtEnds);
    return true;
}

bool CEdge::EraseFrom(CComponent* pComponent)
{
    return EraseWithHealing(pComponent, true, true);
}

// Erases the edge and leaves a consistent model: faces it separated in one plane become one, other
// visible faces along it go, and its curve and vertices are adjusted. Returns false and keeps the
// edge when a face in a hidden layer still needs it.
bool CEdge::EraseWithHealing(CComponent* pOwner, bool bCheckOrientation, bool bMergeAtEnds)
{
    RecordChange(true);
    // The curve's ends may be changed below through setters that record nothing themselves.
    if (m_pCurve != nullptr)
        m_pCurve->RecordChange(true);
    CFace* pFace1 = nullptr;
    CFace* pFace2 = nullptr;
    if (FindMergeableFaces(&pFace1, &pFace2, bCheckOrientation))
    {
        if (pFace1 != pFace2)
        {
            // A face in a hidden layer is not merged with its neighbour, so it stays as it is.
            if (!IsLayerHidden(pFace1) && !IsLayerHidden(pFace2))
            {
                pFace1->MergeAcrossEdge(pFace2, this);
                EraseElement(pFace2, pOwner);
            }
        }
        else
        {
            CLoop* pLoop = pFace1->SplitLoopAtEdge(this);
            if (pLoop != nullptr && pLoop->GetFace() != nullptr && pLoop->GetFace() != pFace1 &&
                pOwner != nullptr)
                pOwner->AddEntity(pLoop->GetFace());
        }
    }
    RemoveInnerLoops();
    CLayer* pHiddenLayer = nullptr;
    std::vector<CFace*> faces;
    for (CEdgeUse* pUse : CollectRing(this))
        if (pUse->GetFace() != nullptr &&
            std::find(faces.begin(), faces.end(), pUse->GetFace()) == faces.end())
            faces.push_back(pUse->GetFace());
    for (CFace* pFace : faces)
    {
        if (IsLayerHidden(pFace))
        {
            if (pHiddenLayer == nullptr)
                pHiddenLayer = pFace->GetLayer();
        }
        else if (HasFace(pFace))
        {
            EraseElement(pFace, pOwner);
        }
    }
    if (pHiddenLayer != nullptr)
    {
        // The edge still bounds a hidden face, so it joins that face's layer instead of going. Its
        // vertices and curve are untouched so far.
        SetLayer(pHiddenLayer);
        return false;
    }
    if (CCurve* pCurve = m_pCurve)
    {
        // Without an inner edge the curve would fall into two parts, so it is dissolved. Without
        // an end edge it is merely shorter.
        if (pCurve->GetFirstEdge() != this && pCurve->GetLastEdge() != this)
        {
            DissolveCurve();
        }
        else
        {
            bool bWasFirst = pCurve->GetFirstEdge() == this;
            // Read before the release, which may erase the curve. With a count of 1 nothing
            // remains, and the curve is not touched again.
            bool bRemains = pCurve->GetReferenceCount() > 1;
            SetCurve(nullptr);
            pCurve->Release();
            if (bRemains)
            {
                CEdge* pFrom = bWasFirst ? pCurve->GetLastEdge() : pCurve->GetFirstEdge();
                // Both ends are set to the surviving end edge first, so that the curve no longer
                // names this one. RecomputeEnds then finds the true ends from there.
                if (bWasFirst)
                    pCurve->SetFirstEdge(pFrom);
                else
                    pCurve->SetLastEdge(pFrom);
                if (pFrom != nullptr && pFrom != this)
                    pCurve->RecomputeEnds(pFrom);
            }
        }
    }
    for (CVertex** ppVertex : {&m_pStart, &m_pEnd})
    {
        CVertex* pVertex = *ppVertex;
        if (pVertex == nullptr)
            continue;
        if (pOwner != nullptr)
            pOwner->NoteChangedPoint(pVertex->GetPosition());
        // The pointer is cleared before the vertex is asked to go, so the edge never holds a
        // vertex that may have been erased.
        pVertex->RemoveEdge(this, true);
        *ppVertex = nullptr;
        pVertex->EraseIfUnused(pOwner, bMergeAtEnds);
    }
    return EraseElement(this, pOwner);
}

// Looks for two uses whose faces can become one when the edge goes. The same face in both outputs
// means a spur: one loop that runs along the edge and back. Only the first coplanar pair found is
// judged by the tests that follow, and on false the outputs are not written.
bool CEdge::FindMergeableFaces(CFace** ppFirst, CFace** ppSecond, bool bCheckOrientation)
{
    std::vector<CEdgeUse*> uses = CollectRing(this);
    if (uses.size() < 2)
        return false;
    CEdgeUse* pU = nullptr;
    CEdgeUse* pW = nullptr;
    for (size_t i = 0; i + 1 < uses.size() && pU == nullptr; ++i)
    {
        for (size_t j = i + 1; j < uses.size(); ++j)
        {
            CFace* pFaceU = uses[i]->GetFace();
            CFace* pFaceW = uses[j]->GetFace();
            if (pFaceU == nullptr || pFaceW == nullptr)
                continue;
            if (pFaceU != pFaceW)
            {
                if (pFaceU->GetNormal().IsParallelTo(pFaceW->GetNormal()) && FacesFitOnePlane(pFaceU, pFaceW))
                {
                    pU = uses[i];
                    pW = uses[j];
                    break;
                }
            }
            else if (uses[i]->GetLoop() == uses[j]->GetLoop() &&
                     uses[i]->IsReversed() != uses[j]->IsReversed())
            {
                // A spur inside one face.
                *ppFirst = *ppSecond = pFaceU;
                return true;
            }
        }
    }
    if (pU == nullptr)
        return false;
    CFace* pFaceU = pU->GetFace();
    CFace* pFaceW = pW->GetFace();
    if (bCheckOrientation)
    {
        // Neighbours with normals pointing the same way run along the edge in opposite senses;
        // with opposed normals they run in the same sense. A positive product with equal flags, or
        // a negative one with different flags, therefore rules the pair out.
        double d = pFaceU->GetNormal().Dot(CVector3d(pFaceW->GetNormal()));
        bool bSameFlags = pU->IsReversed() == pW->IsReversed();
        if ((d > 0.0 && bSameFlags) || (d <= 0.0 && !bSameFlags))
            return false;
    }
    bool bOuterU = pU->GetLoop() != nullptr && pU->GetLoop()->IsOuter();
    bool bOuterW = pW->GetLoop() != nullptr && pW->GetLoop()->IsOuter();
    if (!bOuterU && !bOuterW)
        return false;
    // A face whose inner loop runs along the edge surrounds the other one and comes first.
    if (!bOuterW)
    {
        *ppFirst = pFaceW;
        *ppSecond = pFaceU;
    }
    else
    {
        *ppFirst = pFaceU;
        *ppSecond = pFaceW;
    }
    return true;
}

// Parallel normals alone also fit two planes at different heights, so the outer vertices of both
// faces are fitted to one plane together. Two points or fewer determine no plane and give false.
bool CEdge::FacesFitOnePlane(CFace* pFace1, CFace* pFace2)
{
    CLoop* pLoop1 = pFace1 != nullptr ? pFace1->GetOuterLoop() : nullptr;
    CLoop* pLoop2 = pFace2 != nullptr ? pFace2->GetOuterLoop() : nullptr;
    KV_ASSERT(pLoop1);
    KV_ASSERT(pLoop2);
    if (pLoop1 == nullptr || pLoop2 == nullptr)
        return false;
    std::vector<CPoint3d> points;
    for (CLoop* pLoop : {pLoop1, pLoop2})
    {
        std::unique_ptr<CEnumVertex> vertices(pLoop->EnumVertices());
        CVertex* pVertex = nullptr;
        while (vertices->Next(pVertex))
            if (pVertex != nullptr)
                points.push_back(pVertex->GetPosition());
    }
    if (points.size() <= 2)
        return false;
    CPlane plane;
    return plane.FitToPoints(static_cast<int>(points.size()), points.data());
}

CLoop* CEdge::FindInnerLoop() const
{
    for (CEdgeUse* pUse : CollectRing(this))
        if (pUse->GetLoop() != nullptr && !pUse->GetLoop()->IsOuter())
            return pUse->GetLoop();
    return nullptr;
}

void CEdge::RemoveInnerLoops()
{
    // The search starts over after each removal, since that changes the ring. It ends because a
    // removed loop no longer has a use on this edge.
    while (CLoop* pLoop = FindInnerLoop())
    {
        if (CFace* pFace = pLoop->GetFace())
            pFace->RemoveLoop(pLoop, true);
        else
            pLoop->Erase();
    }
}

// The longer edge decides: the other's material is taken if this edge has none or is shorter. At
// equal length this edge keeps its own. AdoptLayerFrom follows the same rule, with the default
// layer in the place of no material.
void CEdge::AdoptMaterialFrom(CEdge* pOther)
{
    if (pOther == nullptr || pOther->GetMaterial() == nullptr)
        return;
    if (GetMaterial() == nullptr || pOther->GetLength() > GetLength())
        SetMaterial(pOther->GetMaterial());
}

void CEdge::AdoptLayerFrom(CEdge* pOther)
{
    if (pOther == nullptr || CLayer::IsDefault(pOther->GetLayer()))
        return;
    if (CLayer::IsDefault(GetLayer()) || pOther->GetLength() > GetLength())
        SetLayer(pOther->GetLayer());
}

// Moves an end that no other edge shares, preferring the end vertex, and keeps the direction. An
// edge from x = 0 to x = 4 set to 10 ends at x = 10. Null is returned when a vertex is missing or
// both ends are shared. Membership of a curve is not looked at here, so CanSetLength should be
// asked first.
CVertex* CEdge::SetLength(double length)
{
    // Written as a negation so that a length that is not a number trips the assertion too.
    if (!(length > g_lengthTolerance))
        AfxAssertFailedLine(__FILE__, __LINE__, "length > EqualTol");
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return nullptr;
    const CPoint3d start = m_pStart->GetPosition();
    const CPoint3d end = m_pEnd->GetPosition();
    if (m_pEnd->CountEdges() == 1)
    {
        m_pEnd->SetPosition(CPoint3d(start, length, CUnitVector3d(start, end)));
        return m_pEnd;
    }
    if (m_pStart->CountEdges() == 1)
    {
        m_pStart->SetPosition(CPoint3d(end, length, CUnitVector3d(end, start)));
        return m_pEnd;
    }
    return nullptr;
}

bool CEdge::CanSetLength() const
{
    return m_pCurve == nullptr && (CountVertexEdges(m_pStart) == 1 || CountVertexEdges(m_pEnd) == 1);
}

bool CEdge::IsSilhouetteFor(const CVector3d& direction) const
{
    // Walked in place, as every frame asks it of every edge: an edge of one use never sees both sides.
    int mask = 0;
    CEnumEdgeUseEdge walker(this);
    CEdgeUse* pUse = nullptr;
    while (walker.Next(pUse))
    {
        CFace* face = pUse->GetFace();
        KV_ASSERT(face);
        if (face == nullptr)
            continue;
        // Combines the side the face shows with the sense of its use. For two faces in one plane
        // with equal normals and opposite uses, the values differ, the mask becomes 3 and the edge
        // is no silhouette. Where the surface folds away, one normal faces the viewer and the
        // other does not, the values agree and the answer is true. An edge without faces also
        // counts as a silhouette.
        bool bSide = (direction.Dot(CVector3d(face->GetNormal())) < 0.0) != pUse->IsReversed();
        mask |= bSide ? 1 : 2;
        if (mask == 3)
            return false;
    }
    return true;
}

CUnitVector3d CEdge::GetDirectionAt(const CPoint3d& point) const
{
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return CUnitVector3d();
    CUnitVector3d direction;
    CPoint3d reference;
    CArcCurve* pArc = GetArcCurve();
    if (pArc != nullptr && !pArc->IsFaceted() && pArc->GetEndVertex() != nullptr)
    {
        const CArc3d& arc = pArc->GetArc();
        // The tangent at the point: the arc's normal crossed with the direction from the centre to
        // the point. A faceted arc is treated as straight and takes the other branch.
        direction = CUnitVector3d(arc.GetNormal().Cross(CVector3d(CUnitVector3d(arc.m_centre, point))));
        reference = pArc->GetEndVertex()->GetPosition();
    }
    else
    {
        direction = CUnitVector3d(m_pStart->GetPosition(), m_pEnd->GetPosition());
        reference = m_pEnd->GetPosition();
    }
    // At the far end the direction is turned round so that it leads back along the edge. For an
    // edge from x = 0 to x = 4 it is +x everywhere except at 4, where it is -x.
    if (point.IsEqual(reference, g_lengthTolerance))
        direction.Reverse();
    return direction;
}

// Returns 0 for no point, 1 for the middle of an open arc and 2 to 5 for the quadrant points of a
// closed one. The point may have been written even when 0 is returned. The cast also admits arc
// curves that are not circular, unlike GetArcCurve.
int CEdge::GetArcInferencePoint(CPoint3d& point) const
{
    if (m_pCurve == nullptr || m_pStart == nullptr || m_pEnd == nullptr)
        return 0;
    auto* pArc = dynamic_cast<CArcCurve*>(m_pCurve);
    if (pArc == nullptr)
        return 0;
    const CPoint3d start = m_pStart->GetPosition();
    const CPoint3d end = m_pEnd->GetPosition();
    auto isInner = [&](const CPoint3d& p)
    { return !p.IsEqual(start, g_lengthTolerance) && !p.IsEqual(end, g_lengthTolerance); };
    const CArc3d& arc = pArc->GetArc();
    if (arc.IsClosed(true))
    {
        CPoint3d quadrants[4];
        if (!pArc->GetQuadrantPoints(quadrants[0], quadrants[1], quadrants[2], quadrants[3]))
            return 0;
        for (int i = 0; i < 4; ++i)
        {
            if (!IsPointOnSegment(start, end, quadrants[i], g_lengthTolerance))
                continue;
            point = quadrants[i];
            // The first quadrant point on this edge decides; the third of them gives 4. One that
            // coincides with a vertex gives 0.
            return isInner(point) ? 2 + i : 0;
        }
        return 0;
    }
    point = arc.GetPointAtAngle(0.5 * (arc.m_startAngle + arc.m_endAngle));
    return IsPointOnSegment(start, end, point, g_lengthTolerance) && isInner(point) ? 1 : 0;
}

// ---- validity

int CEdge::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    const CLazyEntityDescription description(this);
    // Set to 1 by a finding that was reported but not repaired. The check then goes on, whereas a
    // status of 2 or more is returned at once.
    int pending = 0;

    if (m_pStart == nullptr || m_pEnd == nullptr)
    {
        AppendToMessageLog(20840u, static_cast<LPCTSTR>(description));
        return SetValidityStatus(this, 2, pStatuses);
    }
    const std::pair<CVertex*, UINT> ends[2] = {{m_pStart, 21896u}, {m_pEnd, 21897u}};
    for (const auto& [pVertex, nMessage] : ends)
    {
        if (!pVertex->IsKindOf(RUNTIME_CLASS(CVertex)))
        {
            AppendToMessageLog(nMessage, static_cast<LPCTSTR>(description));
            StoreStatus(pVertex, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
    }
    // Without a status map the check stays with this edge and does not go on to its neighbours.
    if (pStatuses != nullptr)
    {
        for (const auto& end : ends)
        {
            int nStatus = end.first->CheckValidity(mode, pStatuses);
            if (nStatus >= 2)
                return SetValidityStatus(this, nStatus, pStatuses);
            if (nStatus == 1)
                pending = 1;
        }
    }

    if (mode != 2)
    {
        if (m_pStart == m_pEnd || m_pStart->GetPosition().IsEqual(m_pEnd->GetPosition(), g_lengthTolerance))
        {
            AppendToMessageLog(20841u, static_cast<LPCTSTR>(description));
            return SetValidityStatus(this, 2, pStatuses);
        }
        for (const auto& end : ends)
        {
            CVertex* pVertex = end.first;
            if (pVertex->HasEdge(this))
                continue;
            AppendToMessageLog(20842u, static_cast<LPCTSTR>(description),
                               static_cast<LPCTSTR>(GetEntityDescription(pVertex)));
            if (ReportValidityFix(this, mode))
            {
                pVertex->RecordChange(true);
                pVertex->AddEdge(this, false);
            }
            else
            {
                pending = 1;
            }
        }
        if (m_pCurve != nullptr)
        {
            if (!m_pCurve->IsKindOf(RUNTIME_CLASS(CCurve)))
            {
                AppendToMessageLog(21800u, static_cast<LPCTSTR>(description));
                if (ReportValidityFix(this, mode))
                {
                    // Not a curve: nothing to release.
                    RecordChange(true);
                    m_pCurve = nullptr;
                    CurveDirectionSlot() = 0;
                }
                else
                {
                    pending = 1;
                }
            }
            else if (pStatuses != nullptr)
            {
                int nStatus = m_pCurve->CheckValidity(mode, nullptr);
                if (nStatus >= 2)
                    return SetValidityStatus(this, nStatus, pStatuses);
                if (nStatus == 1)
                    pending = 1;
            }
        }
        const CVertex::CEdgeArray& startEdges = m_pStart->GetEdges();
        for (int i = startEdges.GetSize() - 1; i >= 0; --i)
        {
            CEdge* pOther = startEdges[i];
            if (pOther == nullptr || pOther == this)
                continue;
            bool bDuplicate = (pOther->m_pStart == m_pStart && pOther->m_pEnd == m_pEnd) ||
                              (pOther->m_pStart == m_pEnd && pOther->m_pEnd == m_pStart);
            if (!bDuplicate)
                continue;
            AppendToMessageLog(21901u, static_cast<LPCTSTR>(description),
                               static_cast<LPCTSTR>(GetEntityDescription(pOther)));
            if (ReportValidityFix(this, mode))
            {
                auto* pOwner = dynamic_cast<CComponent*>(GetParent());
                // The other edge survives and takes over the uses. Nothing more may be checked on
                // this edge afterwards, hence the immediate return.
                pOther->MergeWith(this, pOwner);
                // Erasing this edge waits for the end of the validity run.
                EraseWithHealing(pOwner, true, false);
                return 0;
            }
            pending = 1;
        }
    }

    if (m_pEdgeUse != nullptr)
    {
        // A ring that never comes back to its entry is walked once and no further. Rings are short
        // (most edges bound two faces): the first uses are kept on the stack, not in a tree.
        CEdgeUse* firstUses[8];
        size_t nFirstUses = 0;
        std::set<CEdgeUse*> laterUses;
        auto firstVisit = [&](CEdgeUse* p)
        {
            if (std::find(firstUses, firstUses + nFirstUses, p) != firstUses + nFirstUses)
                return false;
            if (nFirstUses < std::size(firstUses))
            {
                firstUses[nFirstUses++] = p;
                return true;
            }
            return laterUses.insert(p).second;
        };
        // The partner ring as CEnumEdgeUseEdge walks it (from the edge's use to a partner that comes
        // back or steps onto itself), without a call per step.
        CEdgeUse* const pEntry = m_pEdgeUse;
        // Covers rings that close in the wrong place: from a to b to c and back to b, the second
        // visit to b ends the walk. A null partner ends it as well.
        for (CEdgeUse* pUse = pEntry; pUse != nullptr && firstVisit(pUse);)
        {
            if (!pUse->IsKindOf(RUNTIME_CLASS(CEdgeUse)))
            {
                AppendToMessageLog(21711u, static_cast<LPCTSTR>(description));
                StoreStatus(pUse, 3, pStatuses);
                return SetValidityStatus(this, 3, pStatuses);
            }
            if (pStatuses != nullptr)
            {
                int nStatus = pUse->CheckValidity(mode, pStatuses);
                if (nStatus >= 2)
                {
                    StoreStatus(pUse, nStatus, pStatuses);
                    return SetValidityStatus(this, nStatus, pStatuses);
                }
                if (nStatus == 1)
                    pending = 1;
            }
            // A use in this ring must name this edge. If it names another, both the use and the
            // edge get status 2, and no repair is tried.
            if (pUse->GetEdge() != this)
            {
                AppendToMessageLog(20844u, static_cast<LPCTSTR>(GetEntityDescription(pUse)),
                                   static_cast<LPCTSTR>(description));
                StoreStatus(pUse, 2, pStatuses);
                return SetValidityStatus(this, 2, pStatuses);
            }
            CEdgeUse* pPartner = pUse->GetPartner();
            if (pPartner == pEntry || pPartner == pUse)
                break;
            pUse = pPartner;
        }
    }
    return pending == 0 ? SettleSound(mode, pStatuses, RUNTIME_CLASS(CEdge))
                        : SetValidityStatus(this, 1, pStatuses);
}
