/*
 * Holds an origin with x, y and z unit axes and turns them into transformations and a plane. The
 * setters, Transform and MoveAndRotate call RecordChange before writing, and Reset and
 * SetTransformation do so through Set; CopyFrom writes without recording. No setter makes the axes
 * perpendicular again, so whoever supplies them must keep x cross y equal to z. On loading, a
 * material or layer met in the file is detached, and the layer waits in m_pLayerRead until
 * TakeLayerRead hands it over.
 */
#include "model/components/sketchcs.h"

#include <cmath>
#include <limits>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/plane.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/materials/material.h"
#include "model/root/geomarchive.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CSketchCS, CDrawingElement, VERSIONABLE_SCHEMA | 0)

namespace
{

const CUnitVector3d kX(1.0, 0.0, 0.0);
const CUnitVector3d kY(0.0, 1.0, 0.0);
const CUnitVector3d kZ(0.0, 0.0, 1.0);

} // namespace

CSketchCS::CSketchCS() : m_origin(0.0, 0.0, 0.0), m_xaxis(kX), m_yaxis(kY), m_zaxis(kZ)
{
    m_pMaterial = nullptr;
}

CSketchCS::CSketchCS(const CPoint3d& origin, const CUnitVector3d& x, const CUnitVector3d& y,
                     const CUnitVector3d& z)
    : m_origin(origin), m_xaxis(x), m_yaxis(y), m_zaxis(z)
{
    m_pMaterial = nullptr;
}

CSketchCS::CSketchCS(const CSketchCS& other)
    : CEntityInherit(other), m_origin(other.m_origin), m_xaxis(other.m_xaxis), m_yaxis(other.m_yaxis),
      m_zaxis(other.m_zaxis)
{
    // Cleared after the base copy, so the copy holds no material whatever the base brought along.
    // m_pLayerRead is not copied either and starts null, which leaves a single object to hand the
    // layer over.
    m_pMaterial = nullptr;
}

CSketchCS::~CSketchCS() = default;

// Exchanges the frame alone. A layer waiting in m_pLayerRead stays with the object that read it.
void CSketchCS::SwapOwn(CSketchCS& other)
{
    std::swap(m_origin, other.m_origin);
    std::swap(m_xaxis, other.m_xaxis);
    std::swap(m_yaxis, other.m_yaxis);
    std::swap(m_zaxis, other.m_zaxis);
}

bool CSketchCS::CanHaveMaterial(CMaterial*)
{
    return false;
}

bool CSketchCS::EraseFrom(CComponent*)
{
    // The base class is not called, so the container is never asked to give the axes up.
    return false;
}

const CUnitVector3d& CSketchCS::GetAxis(int i) const
{
    switch (i)
    {
    case 0:
        return m_xaxis;
    case 1:
        return m_yaxis;
    case 2:
        return m_zaxis;
    default:
        KV_ASSERT(0);
        return m_xaxis;
    }
}

CTransformation CSketchCS::GetTransformation() const
{
    return GetTransformationAt(m_origin);
}

CTransformation CSketchCS::GetTransformationAt(const CPoint3d& origin) const
{
    return CTransformation(m_xaxis, m_yaxis, m_zaxis, origin);
}

CPlane CSketchCS::GetPlane() const
{
    // The frame's own xy plane: through the origin, with the z axis as normal.
    return CPlane(m_origin, m_zaxis);
}

CTransformation CSketchCS::GetTransformationForNormal(const CPoint3d& point,
                                                      const CUnitVector3d& normal) const
{
    // The new x axis is perpendicular to both normals, so it lies in this frame's xy plane. With
    // default axes and normal (1, 0, 0), x becomes (0, 1, 0) and y becomes (0, 0, 1).
    CVector3d x = m_zaxis.Cross(normal);
    if (!x.Normalize())
    {
        // A normal parallel to the z axis makes the first product zero and leaves no direction to
        // normalize. The y axis is then perpendicular to the normal and serves instead: for normal
        // (0, 0, 1) the default axes come back unchanged.
        x = m_yaxis.Cross(normal);
        x.Normalize();
    }
    // The order normal cross x keeps the result right-handed; swapping the operands would mirror
    // it.
    CVector3d y = CVector3d(normal).Cross(x);
    y.Normalize();
    return CTransformation(x, y, normal, point);
}

// ---- changes

void CSketchCS::Set(const CPoint3d& origin, const CUnitVector3d& x, const CUnitVector3d& y,
                    const CUnitVector3d& z)
{
    RecordChange(true);
    m_origin = origin;
    m_xaxis = x;
    m_yaxis = y;
    m_zaxis = z;
}

void CSketchCS::SetOrigin(const CPoint3d& origin)
{
    RecordChange(true);
    m_origin = origin;
}

// Replaces one axis and leaves the other two as they are. To turn the whole frame, use Set, which
// changes all parts under one recorded change.
void CSketchCS::SetXAxis(const CUnitVector3d& axis)
{
    RecordChange(true);
    m_xaxis = axis;
}

void CSketchCS::SetYAxis(const CUnitVector3d& axis)
{
    RecordChange(true);
    m_yaxis = axis;
}

void CSketchCS::SetZAxis(const CUnitVector3d& axis)
{
    RecordChange(true);
    m_zaxis = axis;
}

// A caller that needs the change recorded must do it before calling.
void CSketchCS::CopyFrom(const CSketchCS& other)
{
    m_origin = other.m_origin;
    m_xaxis = other.m_xaxis;
    m_yaxis = other.m_yaxis;
    m_zaxis = other.m_zaxis;
}

void CSketchCS::Reset()
{
    Set(CPoint3d(0.0, 0.0, 0.0), kX, kY, kZ);
}

void CSketchCS::SetTransformation(const CTransformation& transform)
{
    Set(transform.GetOrigin(), transform.GetXAxis(), transform.GetYAxis(), transform.GetZAxis());
}

void CSketchCS::Transform(const CTransformation& transform)
{
    // A mirroring transformation would break x cross y = z: with x flipped, (-1, 0, 0) cross (0,
    // 1, 0) is (0, 0, -1). Such input is refused before RecordChange, so nothing is recorded or
    // half transformed.
    if (!transform.IsOrthonormal() || transform.IsMirrored())
    {
        KV_ASSERT(0);
        return;
    }
    RecordChange(true);
    transform.Transform(m_origin);
    transform.Transform(m_xaxis);
    transform.Transform(m_yaxis);
    transform.Transform(m_zaxis);
    if (!(CVector3d(m_xaxis.Cross(m_yaxis)) == CVector3d(m_zaxis)))
        AfxAssertFailedLine(__FILE__, __LINE__, "m_xaxis.Cross(m_yaxis) == m_zaxis");
}

void CSketchCS::MoveAndRotate(double dx, double dy, double dz, double ax, double ay, double az)
{
    RecordChange(true);
    // The offsets run along the current axes, not the parent's, and are applied before the
    // rotations, which then turn about the moved origin.
    m_origin = m_origin + CVector3d(dx, m_xaxis, dy, m_yaxis, dz, m_zaxis);
    // Turns the two axes perpendicular to the given one; that one would not change. Angles below
    // the tolerance are skipped, which saves needless rounding in the axes.
    const auto rotate = [this](double angle, const CUnitVector3d& axis, CUnitVector3d& a, CUnitVector3d& b)
    {
        if (std::fabs(angle) < g_lengthTolerance)
            return;
        CTransformation rotation;
        rotation.SetRotation(m_origin, axis, angle);
        rotation.Transform(a);
        rotation.Transform(b);
    };
    // The axes are passed by reference, so each rotation uses the axes the one before has left: ay
    // turns about the y axis already turned by ax. Changing the order of the three calls changes
    // the result.
    rotate(ax, m_xaxis, m_yaxis, m_zaxis);
    rotate(ay, m_yaxis, m_xaxis, m_zaxis);
    rotate(az, m_zaxis, m_xaxis, m_yaxis);
}

// ---- persistence

void CSketchCS::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CDrawingElement::Serialize(ar);
        ar << m_origin << m_xaxis << m_yaxis << m_zaxis;
        return;
    }
    // The axes hold no material, and their layer waits for the model to settle it. Both are let go of
    // before anything else is read: a read failing later resets the model, which frees them while the
    // axes live on.
    const auto letGo = [this]()
    {
        if (m_pMaterial != nullptr)
            m_pMaterial->RemoveReference(false);
        m_pMaterial = nullptr;
        // The pointer is kept aside, not freed, because the reader decides later whether a layer
        // list holds it.
        m_pLayerRead = m_pLayer;
        m_pLayer = nullptr;
    };
    try
    {
        CDrawingElement::Serialize(ar);
    }
    catch (...)
    {
        // The exception leaves the archive mid-record: it must reach the reader of the file.
        letGo();
        throw;
    }
    letGo();
    ar >> m_origin >> m_xaxis >> m_yaxis >> m_zaxis;
    // One zero axis makes the frame useless, so origin and axes all go back to the default instead
    // of mixing read and default parts.
    if (!m_xaxis.IsNonZero() || !m_yaxis.IsNonZero() || !m_zaxis.IsNonZero())
        Reset();
}

// ---- validity

int CSketchCS::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    if (mode == 2)
        return 0;
    // Made once for the messages below, which name the same entity.
    const CLazyEntityDescription description(this);
    if (!m_origin.IsValid())
    {
        AppendToMessageLog(21829u, static_cast<LPCTSTR>(description));
        // When ReportValidityFix agrees, the part is replaced by its default and status stays 0;
        // otherwise the problem is kept as status 1 and the checks go on, so one run can log
        // several bad parts.
        if (ReportValidityFix(this, mode))
            SetOrigin(CPoint3d(0.0, 0.0, 0.0));
        else
            status = 1;
    }
    if (!m_xaxis.IsValid())
    {
        AppendToMessageLog(21830u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
            SetXAxis(kX);
        else
            status = 1;
    }
    if (!m_yaxis.IsValid())
    {
        AppendToMessageLog(21831u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
            SetYAxis(kY);
        else
            status = 1;
    }
    if (!m_zaxis.IsValid())
    {
        AppendToMessageLog(21832u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
            SetZAxis(kZ);
        else
            return SetValidityStatus(this, 1, pStatuses);
    }
    return status != 0 ? SetValidityStatus(this, status, pStatuses) : 0;
}

// ---- ray queries

int CSketchCS::Intersect(const CRay3d& ray, CPoint3d& point)
{
    // Infinity lets the first axis that yields a distance win. Later axes must be strictly closer,
    // so a tie goes to the lower index.
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        CPoint3d onAxis;
        CPoint3d onRay;
        if (!CRay3d(m_origin, GetAxis(i)).GetClosestPoints(ray, onAxis, onRay))
            continue;
        // Squared distances order the same way as distances and spare the square root.
        const double d = onAxis.DistanceSquared(onRay);
        if (d < best)
        {
            best = d;
            // The answer is the point on the axis, not the one on the ray.
            point = onAxis;
        }
    }
    return 1;
}

CLayer* CSketchCS::TakeLayerRead()
{
    // Clearing the member passes the layer on once; a second call gives null.
    CLayer* pLayer = m_pLayerRead;
    m_pLayerRead = nullptr;
    return pLayer;
}

bool CSketchCS::IsHidden(IModelView*)
{
    return IsHiddenFlag();
}
