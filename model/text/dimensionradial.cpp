/*
 * Derives the points, plane and bounds of a radius or diameter dimension from an arc, an angle and
 * a leader value, and keeps the link to the edge in step with edits. Geometry starts from GetArc,
 * which reads the edge afresh and stores the result in m_arc, so the copy is at hand when Detach
 * cuts the link. SetArcEdge and Detach remove the back reference while m_pArcEdge still names the
 * old edge. The value setters call RecordChange before they assign, so that undo can return to the
 * earlier value.
 */
#include "model/text/dimensionradial.h"

#include <cmath>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "model/entity/backreferencemanager.h"
#include "model/entity/entityset.h"
#include "model/entity/pointref.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimensionstyle.h"
#include "model/topology/arccurve.h"
#include "model/topology/edge.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CDimensionRadial, CDimension, VERSIONABLE_SCHEMA | 2)

namespace
{

constexpr double kRadialPi = 3.14159265358979323846;
constexpr const char* kRadialSource = "model/dimensionradial";

void ReportRadial(bool bHolds, int line, const char* expression)
{
    if (!bHolds)
        AfxAssertFailedLine(kRadialSource, line, expression);
}

} // namespace

CDimensionRadial::CDimensionRadial()
    : m_pArcEdge(nullptr), m_t(0.0), m_leader(0.0), m_bDiameter(false), m_bWriteDetached(false)
{
}

CDimensionRadial::CDimensionRadial(CEdge* pEdge) : CDimensionRadial()
{
    m_pArcEdge = pEdge;
    if (pEdge != nullptr)
        AddBackReference(pEdge, this);
}

// No back reference is added for the copy here. The write mark concerns one pending save of the
// original and is not taken over.
CDimensionRadial::CDimensionRadial(const CDimensionRadial& other)
    : CEntityInherit(other), m_pArcEdge(other.m_pArcEdge), m_arc(other.m_arc), m_t(other.m_t),
      m_leader(other.m_leader), m_bDiameter(other.m_bDiameter), m_bWriteDetached(false)
{
}

CDimensionRadial::~CDimensionRadial() = default;

void CDimensionRadial::Swap(CEntity& other)
{
    const CReferencesOut out(this, dynamic_cast<CDimensionRadial*>(&other) != nullptr);
    CEntityInherit::Swap(other);
}

void CDimensionRadial::SwapOwn(CDimensionRadial& other)
{
    std::swap(m_pArcEdge, other.m_pArcEdge);
    std::swap(m_arc, other.m_arc);
    std::swap(m_t, other.m_t);
    std::swap(m_leader, other.m_leader);
    std::swap(m_bDiameter, other.m_bDiameter);
}

// ---- the edge

void CDimensionRadial::AddBackReferences()
{
    if (m_pArcEdge != nullptr)
        AddBackReference(m_pArcEdge, this);
}

void CDimensionRadial::RemoveBackReferences()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (m_pArcEdge != nullptr && pModel != nullptr && pModel->GetBackReferenceManager() != nullptr)
        RemoveBackReference(m_pArcEdge, this);
}

bool CDimensionRadial::ReferencesEntity(const CEntity* pEntity) const
{
    return pEntity != nullptr && pEntity == m_pArcEdge;
}

void CDimensionRadial::CollectReferencedEntities(CEntitySet& set) const
{
    if (m_pArcEdge != nullptr)
        set.Add(m_pArcEdge);
}

bool CDimensionRadial::CollectRelatedEntities(CEntitySet& set)
{
    // The base class is asked only when the dimension is not in the set yet and its edge, if it
    // has one, already is. A free dimension has no edge to wait for.
    if (set.Contains(this) || (m_pArcEdge != nullptr && !set.Contains(m_pArcEdge)))
        return false;
    return CDimension::CollectRelatedEntities(set);
}

void CDimensionRadial::SetArcEdge(CEdge* pEdge)
{
    if (pEdge == m_pArcEdge)
        return;
    // RemoveBackReferences works on m_pArcEdge, so it has to run before the new pointer is stored;
    // in the other order the old edge would stay registered with this dimension.
    RemoveBackReferences();
    RecordChange(true);
    m_pArcEdge = pEdge;
    AddBackReferences();
}

// A second call finds no edge and returns without recording a change. The edge is still read here,
// so it must be alive when this runs.
void CDimensionRadial::Detach()
{
    if (m_pArcEdge == nullptr)
        return;
    // The copy takes the edge's last arc, so that the free dimension shows what it showed.
    GetArc();
    RemoveBackReferences();
    RecordChange(true);
    m_pArcEdge = nullptr;
    AddBackReferences();
}

bool CDimensionRadial::IsAssociative()
{
    return m_pArcEdge != nullptr && m_pArcEdge->GetArcCurve() != nullptr;
}

void CDimensionRadial::OnReferencedEntityChanged(CEntity* pEntity, int kind, void* data)
{
    if (kind == kBackReferenceErased)
    {
        if (pEntity != m_pArcEdge && m_pArcEdge != nullptr)
            AfxAssertFailedLine(kRadialSource, 171, "pNotifier == m_pArcEdge || m_pArcEdge == NULL");
        Detach();
    }
    else if (kind == CPointRef::kEventCurveChanged)
    {
        if (pEntity != m_pArcEdge)
            AfxAssertFailedLine(kRadialSource, 174, "pNotifier == m_pArcEdge");
        // Another true arc needs no action, because GetArc reads the edge again on its next call.
        // Without one the link ends, and GetArc keeps the last copy if the edge gives no arc
        // curve.
        if (data == nullptr || CCurve::AsTrueArc(static_cast<CCurve*>(data)) == nullptr)
            Detach();
    }
}

void CDimensionRadial::ReplaceReferencedEntity(CEntity* pFrom, CEntity* pTo)
{
    if (pFrom == nullptr)
        return;
    if (auto* pEdge = dynamic_cast<CEdge*>(pTo))
        m_pArcEdge = pEdge;
    else
        Detach();
}

void CDimensionRadial::DetachOutside(const CEntitySet& set, bool bMarkOnly)
{
    if (m_pArcEdge != nullptr && set.Contains(m_pArcEdge))
        return;
    // Marking leaves the link in memory alone; the next storing Serialize writes the dimension as
    // free and clears the mark.
    if (bMarkOnly)
        m_bWriteDetached = true;
    else
        Detach();
}

void CDimensionRadial::OnEntitiesReplaced(const CEntitySet& set, CComponentInstance*)
{
    if (m_pArcEdge != nullptr && set.Contains(m_pArcEdge))
        Detach();
}

// ---- values

void CDimensionRadial::SetAngle(double t)
{
    if (t == m_t)
        return;
    RecordChange(true);
    m_t = t;
}

void CDimensionRadial::SetLeaderLength(double leader)
{
    if (leader == m_leader)
        return;
    RecordChange(true);
    m_leader = leader;
}

void CDimensionRadial::SetDiameter(bool bDiameter)
{
    if (bDiameter == m_bDiameter)
        return;
    RecordChange(true);
    m_bDiameter = bDiameter;
}

// ---- geometry

CArc3d CDimensionRadial::GetArc()
{
    if (m_pArcEdge != nullptr)
    {
        if (CArcCurve* pCurve = m_pArcEdge->GetArcCurve())
            m_arc = pCurve->GetArc();
    }
    return m_arc;
}

void CDimensionRadial::GetLeaderPoints(CPoint3d& L0, CPoint3d& L1, CPoint3d& L2)
{
    const CArc3d arc = GetArc();
    const double r = arc.m_radius;
    const CPoint3d& c = arc.m_centre;
    const CPoint3d P = arc.GetPointAtAngle(m_t);
    CVector3d u = P - c;
    u.Normalize();
    // From 0 up the leader is a fraction of the radius, below 0 a distance beyond the arc: with
    // radius 10, 1.5 puts the end 15 from the centre and -4 puts it 14 from it.
    L0 = m_leader >= 0.0 ? c + u * (r * m_leader) : c + u * (r + std::fabs(m_leader));
    L1 = c + u * r;
    L2 = c - u * r;
    if (m_bDiameter || arc.IsClosed(true))
        return;
    const double s = arc.m_startAngle;
    const double e = arc.m_endAngle;
    const double tol = g_lengthTolerance;
    ReportRadial(s == 0.0, 703, "tStart == 0.0");
    ReportRadial(e > s, 704, "tEnd > tStart");
    ReportRadial(r > 0.0, 705, "arc.Radius() > 0.0");
    ReportRadial(m_t >= 0.0 && m_t <= 2.0 * kRadialPi, 706, "m_t >= 0.0 && m_t <= TWOPI");
    if (m_t - e < tol)
        return;
    // The mark moves to the opposite point when that one lies on the arc. An arc of half a turn or
    // more holds the opposite of every angle it misses. On a shorter one the angle must fall
    // within the arc turned by pi: for 0 to 90 degrees, 200 qualifies, as its opposite is 20.
    if (e - kRadialPi > -tol || (m_t > s + kRadialPi - tol && m_t < e + kRadialPi + tol))
    {
        std::swap(L1, L2);
        return;
    }
    // Neither P nor its opposite lies on the arc: the mark goes to the nearer end. Between the end and
    // the point opposite the start that is the end, past the point opposite the end the start.
    const bool bToEnd = m_t - (s + kRadialPi) <= -tol;
    // For an arc from 0 to 90 degrees, 120 goes to the end at 90 with L2 at 270, and 300 goes to
    // the start at 0 with L2 at 180.
    L1 = bToEnd ? arc.GetEndPoint() : arc.GetStartPoint();
    L2 = arc.GetPointAtAngle((bToEnd ? e : s) + kRadialPi);
    CRay3d radial;
    // L0 was laid out along the original angle; projecting it onto the ray through the new L1
    // keeps the leader radial.
    if (radial.Set(c, L1))
        L0 = radial.ProjectPoint(L0);
}

CPlane CDimensionRadial::GetPlane()
{
    const CArc3d arc = GetArc();
    return CPlane(arc.m_centre, arc.GetNormal());
}

CPoint3d CDimensionRadial::GetReferencePoint()
{
    return GetArc().m_centre;
}

void CDimensionRadial::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    CPoint3d L0, L1, L2;
    GetLeaderPoints(L0, L1, L2);
    box.Add(transform * L0);
    box.Add(transform * L1);
    // GetLeaderPoints fills L2 for a radius too, where it would stretch the box across the circle.
    if (m_bDiameter)
        box.Add(transform * L2);
}

void CDimensionRadial::SetLeaderPoint(const CPoint3d& point, bool bUseDefaultLength,
                                      bool bAllowBeyondAsFraction)
{
    const CArc3d arc = GetArc();
    const double t = arc.GetAngleOfPoint(point);
    const double r = arc.m_radius;
    const double d = arc.m_centre.Distance(point);
    double f = 0.0;
    if (bUseDefaultLength)
        f = m_bDiameter ? 0.0 : 1.5;
    else
        f = r > 0.0 ? d / r : 0.0;
    // With radius 10, a point 14 from the centre gives the fraction 1.4. Where fractions beyond
    // the arc are not allowed it is stored as -4, which GetLeaderPoints reads as a distance.
    if (!bAllowBeyondAsFraction && f >= 1.0)
        f = -(d - r);
    SetAngle(t);
    SetLeaderLength(f);
}

// ---- following edits

void CDimensionRadial::Transform(const CTransformation& T, int, int relation)
{
    if (T.IsIdentity())
        return;
    // The leader end is taken before the arc copy moves, so that it is carried by T once.
    CPoint3d L0, L1, L2;
    GetLeaderPoints(L0, L1, L2);
    if (m_pArcEdge == nullptr)
    {
        RecordChange(true);
        m_arc.Transform(T);
    }
    // Angle and length are worked out anew against the arc that GetArc now gives. Passing m_leader
    // > 0.0 lets a fraction above 1 stay a fraction instead of turning into a distance.
    if (relation == 2)
        SetLeaderPoint(T * L0, false, m_leader > 0.0);
}

// ---- storing

void CDimensionRadial::Serialize(CArchive& ar)
{
    CDimension::Serialize(ar);
    if (ar.IsStoring())
    {
        // The arc is written only when no edge goes with it, and loading applies the same test to
        // the pointer it reads, so both sides must change together.
        CEdge* pStored = m_bWriteDetached ? nullptr : m_pArcEdge;
        CArc3d arc = GetArc();
        ar.WriteObject(pStored);
        ar << m_t << m_leader << m_bDiameter;
        if (pStored == nullptr)
            SerializeArc3d(ar, arc, true);
        m_bWriteDetached = false;
        return;
    }
    m_pArcEdge = static_cast<CEdge*>(ar.ReadObject(RUNTIME_CLASS(CEdge)));
    ar >> m_t >> m_leader >> m_bDiameter;
    if (m_pArcEdge == nullptr)
        SerializeArc3d(ar, m_arc, CVersionMap::GetClassVersion(RUNTIME_CLASS(CDimensionRadial)) >= 2);
    AddBackReferences();
}

// ---- validity

int CDimensionRadial::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    const CLazyEntityDescription description(this);
    auto report = [&](UINT message) { AppendToMessageLog(message, static_cast<LPCTSTR>(description)); };
    if (m_pArcEdge != nullptr && !static_cast<CObject*>(m_pArcEdge)->IsKindOf(RUNTIME_CLASS(CEdge)))
    {
        report(21765u);
        StoreStatus(m_pArcEdge, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (pStatuses != nullptr)
    {
        auto* pModel = dynamic_cast<CKorvantaModel*>(GetModel());
        if (pModel == nullptr)
        {
            report(21763u);
            return SetValidityStatus(this, 3, pStatuses);
        }
        CBackReferenceManager* pBRM = pModel->GetBackReferenceManager();
        if (pBRM == nullptr)
        {
            report(21764u);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (mode == 2)
            return 0;
        // Without this entry the edge's notices would not reach the dimension. Mode 1 adds it and
        // leaves the status alone; other modes report status 1.
        if (m_pArcEdge != nullptr && !pBRM->HasReference(m_pArcEdge, this))
        {
            report(21766u);
            if (mode == 1)
            {
                RecordChange(true);
                pBRM->AddReference(m_pArcEdge, this);
            }
            else
            {
                status = 1;
            }
        }
    }
    else if (mode == 2)
    {
        return 0;
    }
    // Nothing here can restore a lost angle or length, so this is reported without a repair, and
    // status 2 replaces a 1 set above.
    if (!std::isfinite(m_t) || !std::isfinite(m_leader))
    {
        report(21768u);
        status = 2;
    }
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}
