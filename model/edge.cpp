#include "model/edge.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/geometry/boundingbox.h"
#include "common/geometry/plane.h"
#include "common/geometry/tolerance.h"
#include "common/geometry/transformation.h"
#include "macwin/carchive.h"
#include "macwin/cexception.h"
#include "model/curve.h"
#include "model/edgeuse.h"
#include "model/entityset.h"
#include "model/face.h"
#include "model/loop.h"
#include "model/vertex.h"
#include "model/versionmap.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CEdge, CDrawingElement, VERSIONABLE_SCHEMA | 2)
KV_REGISTER_SCHEMAS(CEdge, 2, 2, 2, 2, 2)

namespace {

// The back-reference event: an edge joined or left a curve.
constexpr int kBackReferenceCurveChanged = 5;

// One curve met while reading and the edges read with it, in reading order.
struct CLoadedCurve
{
    CCurve* m_pCurve;
    std::vector<CEdge*> m_edges;
};

std::vector<CLoadedCurve>& LoadedCurves()
{
    static std::vector<CLoadedCurve> s_curves;
    return s_curves;
}

} // namespace

// ---- construction

CEdge::CEdge()
    : m_pStart(nullptr), m_pEnd(nullptr), m_pCurve(nullptr), m_curveDirection(0), m_pEdgeUse(nullptr),
      m_shadowCount(0)
{
}

CEdge::CEdge(CVertex* pStart, CVertex* pEnd, bool bJoin)
    : m_pStart(pStart), m_pEnd(pEnd), m_pCurve(nullptr), m_curveDirection(0), m_pEdgeUse(nullptr), m_shadowCount(0)
{
    KV_ASSERT(pStart != pEnd);
    RegisterWithVertices(bJoin);
}

CEdge::CEdge(const CEdge& other)
    : CDrawingElement(other), ILineProvider(), m_pStart(other.m_pStart), m_pEnd(other.m_pEnd),
      m_pCurve(other.m_pCurve), m_curveDirection(other.m_curveDirection), m_pEdgeUse(other.m_pEdgeUse),
      m_shadowCount(0)
{
}

CEdge::~CEdge() = default;

void CEdge::RegisterWithVertices(bool bJoin)
{
    if (m_pStart != nullptr)
        m_pStart->AddEdge(this, bJoin);
    if (m_pEnd != nullptr)
        m_pEnd->AddEdge(this, bJoin);
}

int CEdge::GetEntityType() const
{
    return KVR_Edge;
}

CEntity* CEdge::Clone() const
{
    return new CEdge(*this);
}

void CEdge::Swap(CEntity& other)
{
    CDrawingElement::Swap(other);
    auto& rOther = static_cast<CEdge&>(other);
    std::swap(m_pStart, rOther.m_pStart);
    std::swap(m_pEnd, rOther.m_pEnd);
    std::swap(m_pEdgeUse, rOther.m_pEdgeUse);
    std::swap(m_pCurve, rOther.m_pCurve);
    std::swap(m_curveDirection, rOther.m_curveDirection);
}

bool CEdge::CollectRelatedEntities(CEntitySet& set)
{
    bool bAdded = CDrawingElement::CollectRelatedEntities(set);
    if (bAdded) {
        if (m_pStart != nullptr)
            m_pStart->CollectRelatedEntities(set);
        if (m_pEnd != nullptr)
            m_pEnd->CollectRelatedEntities(set);
        if (m_pCurve != nullptr)
            m_pCurve->CollectRelatedEntities(set);
    }
    return bAdded;
}

// The vertices move as entities of their own; the faces around only lose their cached boxes.
void CEdge::Transform(const CTransformation&)
{
    CEnumEdgeUseEdge uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse)) {
        if (CFace* pFace = pUse->GetFace())
            pFace->InvalidateBoundingBox();
    }
}

void CEdge::AddBounds(CBoundingBox3d& box)
{
    if (m_pStart != nullptr)
        box.Add(m_pStart->GetPosition());
    if (m_pEnd != nullptr)
        box.Add(m_pEnd->GetPosition());
}

void CEdge::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    for (CVertex* pVertex : {m_pStart, m_pEnd}) {
        if (pVertex == nullptr)
            continue;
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

CLine3d CEdge::GetLine() const
{
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return CLine3d();
    CLine3d line;
    line.m_origin = m_pStart->GetPosition();
    line.m_direction = CUnitVector3d(m_pStart->GetPosition(), m_pEnd->GetPosition());
    return line;
}

// ---- vertices

CVertex* CEdge::GetOtherVertex(const CVertex* pVertex) const
{
    return pVertex == m_pStart ? m_pEnd : m_pStart;
}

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

void CEdge::SetEndpoint(CVertex*& rpField, CVertex* pVertex, bool bJoin)
{
    if (rpField == pVertex)
        return;
    RecordChange(true);
    if (CVertex* pOld = rpField) {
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

bool CEdge::ReplaceVertex(CVertex* pOldVertex, CVertex* pNewVertex)
{
    if (pOldVertex == m_pStart) {
        SetStart(pNewVertex, true);
        return true;
    }
    if (pOldVertex == m_pEnd) {
        SetEnd(pNewVertex, true);
        return true;
    }
    KV_ASSERT(UsesVertex(pNewVertex));
    return false;
}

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
    RecordChange(true);
    m_pEdgeUse = pEdgeUse;
}

int CEdge::CountEdgeUses() const
{
    int count = 0;
    CEnumEdgeUseEdge uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        ++count;
    return count;
}

CEnumEdgeUse* CEdge::EnumEdgeUses() const
{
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
    while (uses.Next(pUse)) {
        CFace* pFace = pUse->GetFace();
        if (pUse == m_pEdgeUse || (pFace != nullptr && pFace->GetPlane().IsEqual(plane, false, g_lengthTolerance)))
            ++count;
    }
    return count;
}

void CEdge::EraseEdgeUses()
{
    RecordChange(true);
    while (m_pEdgeUse != nullptr)
        m_pEdgeUse->Erase();
}

// ---- flags and geometry

// The rendering options carry no soft-edge or smoothing switch of their own (both are on), so the
// element's bits decide.
bool CEdge::IsSoft(const CRenderingOptions*) const
{
    return IsSoft();
}

bool CEdge::IsSmooth(const CRenderingOptions*) const
{
    return IsSmooth();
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
    CPoint3d a = m_pStart != nullptr ? m_pStart->GetPosition() : CPoint3d();
    CPoint3d b = m_pEnd != nullptr ? m_pEnd->GetPosition() : CPoint3d();
    return CPoint3d(0.5 * a.X() + 0.5 * b.X(), 0.5 * a.Y() + 0.5 * b.Y(), 0.5 * a.Z() + 0.5 * b.Z());
}

// ---- curves

int CEdge::GetCurveDirection()
{
    if (m_curveDirection == 0 && m_pCurve != nullptr)
        m_curveDirection = m_pCurve->GetEdgeDirection(this);
    return m_curveDirection;
}

void CEdge::SetCurve(CCurve* pCurve)
{
    RecordChange(true);
    NotifyBackReferences(this, kBackReferenceCurveChanged, pCurve);
    m_curveDirection = 0;
    m_pCurve = pCurve;
    if (pCurve != nullptr) {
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
    std::vector<CEdge*> edges;
    pCurve->GetEdges(edges);
    if (std::find(edges.begin(), edges.end(), this) == edges.end())
        edges.push_back(this);
    for (CEdge* pEdge : edges) {
        if (pEdge->m_pCurve != pCurve)
            continue;
        pEdge->SetCurve(nullptr);
        pCurve->Release();
    }
}

// ---- erasing

void CEdge::Erase()
{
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
    if (ar.IsStoring()) {
        ar.WriteObject(m_pStart);
        ar.WriteObject(m_pEnd);
        ar.WriteObject(m_pCurve);
        return;
    }
    ar >> m_pStart;
    ar >> m_pEnd;
    UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CEdge));
    if (nSchema == 1 || nSchema == 2) {
        ar >> m_pCurve;
        if (m_pCurve != nullptr)
            NoteLoadedCurveEdge(this);
    }
    else if (nSchema == 0) {
        m_pCurve = nullptr;
    }
    else {
        KV_ASSERT(0);
    }
    m_curveDirection = 0;
    RegisterWithVertices(false);
}

void CEdge::NoteLoadedCurveEdge(CEdge* pEdge)
{
    auto& curves = LoadedCurves();
    for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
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

void CEdge::ResolveLoadedCurves(bool bEraseOrphans)
{
    std::vector<CLoadedCurve> curves;
    curves.swap(LoadedCurves());
    for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
        CCurve* pCurve = it->m_pCurve;
        int n = static_cast<int>(it->m_edges.size());
        CEdge* pFirst = pCurve->GetFirstEdge() != nullptr ? pCurve->GetFirstEdge() : it->m_edges.front();
        CEdge* pLast = pCurve->GetLastEdge();
        bool bSettled = false;
        if (RebuildCurveChain(pCurve, pFirst, n) == n) {
            if (pLast == nullptr) {
                pCurve->UpdateFromVertices(true, false);
                bSettled = true;
            }
            else if (pCurve->GetLastEdge() == pLast) {
                bSettled = true;
            }
            else if (RebuildCurveChain(pCurve, pLast, n) == n && pCurve->GetLastEdge() == pFirst) {
                bSettled = true;
            }
        }
        if (bSettled)
            continue;
        // The stored chain does not hold together: its edges become plain edges and the curve goes.
        for (auto edge = it->m_edges.rbegin(); edge != it->m_edges.rend(); ++edge) {
            CEdge* pEdge = *edge;
            pEdge->SetCurve(nullptr);
            if (pEdge->GetParent() == nullptr && bEraseOrphans)
                pEdge->Erase();
        }
        pCurve->SetReferenceCount(0);
        pCurve->Erase();
    }
}

int CEdge::RebuildCurveChain(CCurve* pCurve, CEdge* pFrom, int count)
{
    auto ends = [](CEdge* pEdge, CVertex*& rpFirst, CVertex*& rpSecond) {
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
    for (;;) {
        if (pVertex == nullptr)
            break;
        if (pBreak == nullptr && pVertex->CountEdges() != 2) {
            for (int i = 0; i < pVertex->CountEdges(); ++i) {
                CEdge* pEdge = pVertex->GetEdge(i);
                if (pEdge != nullptr && pEdge->m_pCurve != pCurve && !pEdge->IsSoft()) {
                    pBreak = pCurrent;
                    break;
                }
            }
        }
        if (pVertex == pStop) {
            bClosed = true;
            break;
        }
        CEdge* pNext = pCurve->GetOtherEdgeAt(pCurrent, pVertex);
        if (pNext == nullptr)
            break;
        pVertex = pNext->GetOtherVertex(pVertex);
        if (++chained > count)
            return 0;
        pCurrent = pNext;
    }
    if (bClosed) {
        CEdge* pFirst = pBreak != nullptr ? pBreak : pFrom;
        pCurve->SetFirstEdge(pFirst);
        CVertex* pFirstVertex = nullptr;
        CVertex* pSecondVertex = nullptr;
        ends(pFirst, pFirstVertex, pSecondVertex);
        pCurve->SetLastEdge(pCurve->GetOtherEdgeAt(pFirst, pFirstVertex));
    }
    else {
        pCurve->SetFirstEdge(pCurrent);
        CVertex* pFirstVertex = nullptr;
        ends(pFrom, pFirstVertex, pVertex);
        pCurrent = pFrom;
        while (pVertex != nullptr) {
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

bool CEnumEdgeUseEdge::Next(CEdgeUse*& out)
{
    if (m_pCurrent == nullptr) {
        m_pCurrent = m_pEntry;
    }
    else {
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
