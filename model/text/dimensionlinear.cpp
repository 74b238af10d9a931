#include "model/text/dimensionlinear.h"

#include <cmath>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/boundingbox.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimensionstyle.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

IMPLEMENT_SERIAL(CDimensionLinear, CDimension, VERSIONABLE_SCHEMA | 6)

namespace
{

// The turn about the frame's z axis by a radians.
CTransformation TurnAboutZ(double a)
{
    return CTransformation::Rotation(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0), a);
}

} // namespace

CVector3d CDimensionLinear::LinearAxis(const CUnitVector3d& u)
{
    return CVector3d(u.X(), u.Y(), u.Z());
}

bool CDimensionLinear::IsBelowTolerance(double value)
{
    return std::fabs(value) < g_lengthTolerance;
}

CDimensionLinear::CDimensionLinear()
    : m_normal(0.0, 0.0, 1.0), m_xAxis(1.0, 0.0, 0.0), m_measureDirection(0), m_offset(0.0),
      m_textOutside(0.0), m_textPosition(1)
{
}

CDimensionLinear::CDimensionLinear(const CPointRef& first, const CPointRef& second) : CDimensionLinear()
{
    m_pointRef1 = first;
    m_pointRef2 = second;
    AddBackReferences();
}

CDimensionLinear::CDimensionLinear(const CDimensionLinear& other)
    : CEntityInherit(other), m_pointRef1(other.m_pointRef1), m_pointRef2(other.m_pointRef2),
      m_normal(other.m_normal), m_xAxis(other.m_xAxis), m_measureDirection(other.m_measureDirection),
      m_offset(other.m_offset), m_textOutside(other.m_textOutside), m_textPosition(other.m_textPosition)
{
}

CDimensionLinear::~CDimensionLinear() = default;

void CDimensionLinear::Swap(CEntity& other)
{
    const CReferencesOut out(this, dynamic_cast<CDimensionLinear*>(&other) != nullptr);
    CEntityInherit::Swap(other);
}

void CDimensionLinear::SwapOwn(CDimensionLinear& other)
{
    std::swap(m_pointRef1, other.m_pointRef1);
    std::swap(m_pointRef2, other.m_pointRef2);
    std::swap(m_normal, other.m_normal);
    std::swap(m_xAxis, other.m_xAxis);
    std::swap(m_measureDirection, other.m_measureDirection);
    std::swap(m_offset, other.m_offset);
    std::swap(m_textOutside, other.m_textOutside);
    std::swap(m_textPosition, other.m_textPosition);
}

void CDimensionLinear::ResetDefaults()
{
    m_measureDirection = 0;
    m_offset = 0.0;
    m_textOutside = 0.0;
    m_textPosition = 1;
    m_normal = CUnitVector3d(0.0, 0.0, 1.0);
    m_xAxis = CUnitVector3d(1.0, 0.0, 0.0);
}

// ---- references

void CDimensionLinear::AddBackReferences()
{
    m_pointRef1.AddBackReferences(this);
    m_pointRef2.AddBackReferences(this);
}

void CDimensionLinear::RemoveBackReferences()
{
    m_pointRef1.RemoveBackReferences(this);
    m_pointRef2.RemoveBackReferences(this);
}

bool CDimensionLinear::ReferencesEntity(const CEntity* pEntity) const
{
    return m_pointRef1.Refers(pEntity) || m_pointRef2.Refers(pEntity);
}

void CDimensionLinear::CollectReferencedEntities(CEntitySet& set) const
{
    m_pointRef1.CollectEntities(set, true);
    m_pointRef2.CollectEntities(set, true);
}

void CDimensionLinear::ReplaceReferencedEntity(CEntity* pFrom, CEntity* pTo)
{
    m_pointRef1.ReplaceEntity(this, pFrom, pTo);
    m_pointRef2.ReplaceEntity(this, pFrom, pTo);
}

bool CDimensionLinear::ValidateReferences(bool bFix, int)
{
    const bool bFirst = m_pointRef1.CheckValidity(this, bFix, true);
    const bool bSecond = m_pointRef2.CheckValidity(this, bFix, true);
    return bFirst && bSecond;
}

bool CDimensionLinear::CollectRelatedEntities(CEntitySet& set)
{
    if (set.Contains(this))
        return false;
    CEntitySet used;
    CollectReferencedEntities(used);
    for (CEntity* pEntity : used)
        if (!set.Contains(pEntity))
            return false;
    return CDimension::CollectRelatedEntities(set);
}

void CDimensionLinear::OnReferencedEntityChanged(CEntity* pEntity, int kind, void* data)
{
    // Both references are asked, so that neither stays on an erased or replaced entity when they use
    // the same one.
    bool bHandled = false;
    if (m_pointRef1.Refers(pEntity))
        bHandled = m_pointRef1.OnReferencedEntityChanged(this, kind, pEntity, data) || bHandled;
    if (m_pointRef2.Refers(pEntity))
        bHandled = m_pointRef2.OnReferencedEntityChanged(this, kind, pEntity, data) || bHandled;
    if (!bHandled)
    {
        AfxAssertFailedLine("model/dimensionlinear", 151, "0");
        return;
    }
    if (GetFirstPoint() == GetSecondPoint())
    {
        if (auto* pComponent = dynamic_cast<CComponent*>(GetParent()))
            EraseFrom(pComponent);
    }
}

void CDimensionLinear::OnEntitiesReplaced(const CEntitySet& set, CComponentInstance* pInstance)
{
    m_pointRef1.WrapInInstance(this, set, pInstance);
    m_pointRef2.WrapInInstance(this, set, pInstance);
}

void CDimensionLinear::OnInstanceExploded(CComponentInstance* pInstance, const CMapPtrToPtr* pMap)
{
    m_pointRef1.OnInstanceExploded(this, pInstance, pMap);
    m_pointRef2.OnInstanceExploded(this, pInstance, pMap);
}

void CDimensionLinear::DetachOutside(const CEntitySet& set, bool bMarkOnly)
{
    for (CPointRef* pRef : {&m_pointRef1, &m_pointRef2})
    {
        if (pRef->IsContainedIn(set))
            continue;
        if (bMarkOnly)
        {
            pRef->SetWriteAsPlain(true);
        }
        else
        {
            pRef->GetPoint();
            pRef->Detach(this);
        }
    }
}

bool CDimensionLinear::IsAssociative()
{
    return m_pointRef1.GetType() != kPointRefPlain && m_pointRef2.GetType() != kPointRefPlain;
}

// ---- accessors

CPoint3d CDimensionLinear::GetFirstPoint()
{
    return m_pointRef1.GetPoint();
}

CPoint3d CDimensionLinear::GetSecondPoint()
{
    return m_pointRef2.GetPoint();
}

namespace
{

bool UsesGeometry(const CPointRef& ref)
{
    return ref.GetType() != kPointRefNone && ref.GetType() != kPointRefPlain;
}

} // namespace

void CDimensionLinear::SetFirstPointRef(const CPointRef& pointRef)
{
    if (UsesGeometry(m_pointRef1))
        m_pointRef1.RemoveBackReferences(this);
    RecordChange(true);
    m_pointRef1 = pointRef;
    if (UsesGeometry(m_pointRef1))
        m_pointRef1.AddBackReferences(this);
}

void CDimensionLinear::SetSecondPointRef(const CPointRef& pointRef)
{
    if (UsesGeometry(m_pointRef2))
        m_pointRef2.RemoveBackReferences(this);
    RecordChange(true);
    m_pointRef2 = pointRef;
    if (UsesGeometry(m_pointRef2))
        m_pointRef2.AddBackReferences(this);
}

namespace
{

template <typename T> void ChangeLinearValue(CEntity* pEntity, T& field, const T& value)
{
    if (field == value)
        return;
    pEntity->RecordChange(true);
    field = value;
}

} // namespace

void CDimensionLinear::SetNormal(const CUnitVector3d& normal)
{
    ChangeLinearValue(this, m_normal, normal);
}

void CDimensionLinear::SetXAxis(const CUnitVector3d& xAxis)
{
    ChangeLinearValue(this, m_xAxis, xAxis);
}

void CDimensionLinear::SetMeasureDirection(int direction)
{
    ChangeLinearValue(this, m_measureDirection, direction);
}

void CDimensionLinear::SetOffset(double offset)
{
    if (std::fabs(offset - m_offset) <= g_lengthTolerance)
        return;
    RecordChange(true);
    m_offset = offset;
}

void CDimensionLinear::SetTextPosition(int position)
{
    ChangeLinearValue(this, m_textPosition, position);
}

void CDimensionLinear::SetTextOutsideValue(double value)
{
    if (std::fabs(value - m_textOutside) <= g_lengthTolerance)
        return;
    RecordChange(true);
    m_textOutside = value;
}

void CDimensionLinear::SetTextOutside(int side)
{
    if (side < -1)
        return;
    const double value = side < 0 ? -1.0 : (side == 0 ? 0.0 : 1.0);
    if (value == m_textOutside)
        return;
    RecordChange(true);
    m_textOutside = value;
}

int CDimensionLinear::GetTextOutside() const
{
    return m_textOutside < 0.0 ? -1 : (m_textOutside > 0.0 ? 1 : 0);
}

void CDimensionLinear::SetOffsetThroughPoint(const CPoint3d& point)
{
    const CPoint3d local = GetFrame().GetInverse() * point;
    SetOffset(local.m_y);
}

void CDimensionLinear::ApplyStyle(CDimensionStyle* pStyle)
{
    CDimension::ApplyStyle(pStyle);
    if (pStyle != nullptr)
        SetTextPosition(pStyle->GetTextPosition());
}

// ---- geometry

CTransformation CDimensionLinear::GetPlaneTransformation()
{
    const CVector3d y = CrossProduct(m_normal, m_xAxis);
    CUnitVector3d yUnit(y);
    return CTransformation(LinearAxis(m_xAxis), LinearAxis(yUnit), LinearAxis(m_normal), GetFirstPoint());
}

CTransformation CDimensionLinear::GetFrame()
{
    const CTransformation F = GetPlaneTransformation();
    switch (m_measureDirection)
    {
    case 0:
    {
        const CTransformation G = F.GetInverse();
        const CPoint3d L1 = G * GetFirstPoint();
        const CPoint3d L2 = G * GetSecondPoint();
        if (L1 != CPoint3d(0.0, 0.0, 0.0))
            AfxAssertFailedLine("model/dimensionlinear", 594, "p1 == CPoint3d()");
        return F * TurnAboutZ(std::atan2(L2.m_y, L2.m_x));
    }
    case 1:
        return F;
    case 2:
        return F * TurnAboutZ(3.14159265358979323846 / 2.0);
    default:
        return CTransformation();
    }
}

void CDimensionLinear::GetLocalGeometry(CTransformation& frame, CPoint3d points[6])
{
    frame = GetFrame();
    const CTransformation G = frame.GetInverse();
    points[4] = G * GetFirstPoint();
    points[5] = G * GetSecondPoint();
    points[0] = CPoint3d(points[4].m_x, points[4].m_y, 0.0);
    points[1] = CPoint3d(points[5].m_x, points[5].m_y, 0.0);
    points[2] = CPoint3d(points[0].m_x, points[0].m_y + m_offset, 0.0);
    points[3] = CPoint3d(points[1].m_x, m_offset, 0.0);
}

CPlane CDimensionLinear::GetPlane()
{
    return CPlane(GetFirstPoint(), m_normal);
}

CPoint3d CDimensionLinear::GetReferencePoint()
{
    const CPoint3d a = GetFirstPoint();
    const CPoint3d b = GetSecondPoint();
    return a + (b - a) * 0.5;
}

void CDimensionLinear::AddTransformedBounds(const CTransformation& transform, CBoundingBox3d& box)
{
    CTransformation frame;
    CPoint3d points[6];
    GetLocalGeometry(frame, points);
    const CTransformation toTarget = transform * frame;
    for (const CPoint3d& p : points)
        box.Add(toTarget * p);
}

// ---- measuring and placing the text

bool CDimensionLinear::GetExtensionDirections(const CPoint3d& P0, const CPoint3d& P1, CVector3d& d1,
                                              CVector3d& d2) const
{
    d1 = d2 = CVector3d(0.0, 1.0, 0.0);
    if (IsBelowTolerance(m_offset))
    {
        d1 = d2 = CVector3d(0.0, 0.0, 0.0);
        return true;
    }
    if (m_offset < P0.m_y)
        d1 = -d1;
    if (m_offset < P1.m_y)
        d2 = -d2;
    return d1.m_y == d2.m_y;
}

// ---- following edits

void CDimensionLinear::Transform(const CTransformation& T, int operation, int relation)
{
    if (T.IsIdentity())
        return;
    RecordChange(true);
    CTransformation frameBefore;
    CPoint3d points[6];
    GetLocalGeometry(frameBefore, points);
    m_pointRef1.TransformPlainPoint(T);
    m_pointRef2.TransformPlainPoint(T);
    T.Transform(m_normal);
    T.Transform(m_xAxis);
    // The dimension line is carried from where it stood to where T puts it, and its offset is read in
    // the frame the dimension has now, so a dimension moved with its free points keeps its offset.
    const CTransformation toNewFrame = GetFrame().GetInverse();
    if (relation == 2 && operation != 2)
    {
        CPoint3d p(0.5 * (points[2].m_x + points[3].m_x), m_offset, 0.0);
        p = toNewFrame * (T * (frameBefore * p));
        if (std::fabs(p.m_y - m_offset) > g_lengthTolerance)
            m_offset = p.m_y;
    }
    else if ((relation == 3 && operation == 3) || operation == 4)
    {
        CVector3d v(0.0, m_offset, 0.0);
        frameBefore.Transform(v);
        T.Transform(v);
        toNewFrame.Transform(v);
        if (std::fabs(v.m_y - m_offset) > g_lengthTolerance)
            m_offset = v.m_y;
    }
}

// ---- storing

void CDimensionLinear::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CDimension::Serialize(ar);
        ar << m_pointRef1 << m_pointRef2;
        ar << LinearAxis(m_normal) << LinearAxis(m_xAxis);
        ar << static_cast<LONG>(m_measureDirection);
        ar << m_offset << m_textOutside;
        if (CVersionInfo::GetFileVersion() >= KORVANTA6_0)
            ar << static_cast<LONG>(m_textPosition);
        return;
    }
    const UINT s = CVersionMap::GetClassVersion(RUNTIME_CLASS(CDimensionLinear));
    if (s > 1)
        CDimension::Serialize(ar);
    if (s == 0)
    {
        for (CPointRef* pRef : {&m_pointRef1, &m_pointRef2})
        {
            auto* pVertex = static_cast<CVertex*>(ar.ReadObject(RUNTIME_CLASS(CVertex)));
            *pRef = pVertex != nullptr ? CPointRef(pVertex) : CPointRef();
        }
    }
    else
    {
        ar >> m_pointRef1 >> m_pointRef2;
    }
    ar >> m_normal;
    if (s <= 3)
    {
        double angle = 0.0;
        ar >> angle;
        const CTransformation plane(CPoint3d(0.0, 0.0, 0.0), m_normal);
        const CVector3d x =
            LinearAxis(plane.GetXAxis()) * std::cos(angle) + LinearAxis(plane.GetYAxis()) * std::sin(angle);
        m_xAxis = CUnitVector3d(x);
    }
    else
    {
        ar >> m_xAxis;
    }
    LONG direction = 0;
    ar >> direction;
    m_measureDirection = direction;
    ar >> m_offset;
    if (s > 2)
        ar >> m_textOutside;
    if (s <= 4)
        m_textOutside = 0.0;
    if (s >= 6)
    {
        LONG position = 1;
        ar >> position;
        m_textPosition = position;
    }
    else
    {
        CDimensionStyle* pStyle = GetDimensionStyle();
        m_textPosition = pStyle != nullptr ? pStyle->GetTextPosition() : 1;
    }
    AddBackReferences();
}

// ---- validity

int CDimensionLinear::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode == 2)
        return 0;
    int status = 0;
    const CLazyEntityDescription description(this);
    auto report = [&](UINT message) { AppendToMessageLog(message, static_cast<LPCTSTR>(description)); };
    if (pStatuses != nullptr)
    {
        if (!m_pointRef1.CheckValidity(this, mode == 1, true))
        {
            report(21757u);
            status = 2;
        }
        if (!m_pointRef2.CheckValidity(this, mode == 1, true))
        {
            report(21802u);
            status = 2;
        }
    }
    if (!m_normal.IsValid())
    {
        report(21758u);
        status = 2;
    }
    if (!m_xAxis.IsValid())
    {
        report(21759u);
        status = 2;
    }
    if (static_cast<unsigned>(m_measureDirection) > 2u)
    {
        report(21761u);
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            m_measureDirection = 1;
        }
        else
        {
            status = std::max(status, 1);
        }
    }
    if (!std::isfinite(m_offset))
    {
        report(21760u);
        status = 2;
    }
    if (!std::isfinite(m_textOutside))
    {
        report(21762u);
        status = 2;
    }
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}
