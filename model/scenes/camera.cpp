/*
 * Keeps a viewpoint with its projection and its 2D pan and zoom, derives the view transformation
 * and fields of view from them, and stores them by file version. SetEyeTargetUp is the usual way
 * in for a new viewpoint: it keeps the target off the eye and the up vector square to the view, on
 * which the view axes depend. Values read from a file skip that path, so both readers end with
 * MakeValid. Angles are held in degrees and turned into radians where a tangent is taken.
 */
#include "model/scenes/camera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/root/geomarchive.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

IMPLEMENT_SERIAL(CCamera, CObject, VERSIONABLE_SCHEMA | 5)

namespace
{

// Multiplying by this turns degrees into radians; dividing turns them back.
constexpr double kDegree = std::numbers::pi / 180.0;

// The width of the image plane behind focal lengths: 36 mm unless the camera has its own.
double ImageWidth(double imageWidth)
{
    return imageWidth < 0.1 ? 36.0 : imageWidth;
}

} // namespace

CCamera::CCamera()
{
    SetDefaults();
}

CCamera::CCamera(const CPoint3d& eye, const CPoint3d& target, const CUnitVector3d& up)
{
    // The defaults come first because SetEyeTargetUp starts from the eye and target already in the
    // object.
    SetDefaults();
    SetEyeTargetUp(eye, target, up);
    // The height a 30 degree view covers at the target: at distance 10 it is 2 * 10 * tan(15
    // degrees), about 5.36.
    m_height = 2.0 * eye.Distance(target) * std::tan(m_fov / 2.0 * kDegree);
}

CCamera::CCamera(const CPoint3d& eye, const CUnitVector3d& direction, const CUnitVector3d& up)
{
    SetDefaults();
    SetEyeTargetUp(eye, eye + direction, up);
    m_height = 2.0 * std::tan(m_fov / 2.0 * kDegree);
}

CCamera::CCamera(const CCamera& other) : CObject()
{
    SetDefaults();
    Copy(other);
}

CCamera& CCamera::operator=(const CCamera& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

void CCamera::SetDefaults()
{
    m_eye = CPoint3d(0.0, 0.0, 1.0);
    m_target = CPoint3d(0.0, 0.0, 0.0);
    m_up = CUnitVector3d(0.0, 1.0, 0.0);
    m_near = 0.1;
    m_far = 2.0;
    m_bPerspective = true;
    m_fov = 30.0;
    m_height = 1.0;
    // 0 means the camera has no frame aspect of its own and GetVerticalFOV goes by the viewport.
    m_cameraAspectRatio = 0.0;
    m_bFOVIsHeight = true;
    m_bFixedFOV = false;
    m_center = CPoint3d(0.0, 0.0, 0.0);
    m_description.Empty();
    // Anything below 0.1 makes ImageWidth fall back to 36.
    m_imageWidth = 0.0;
    m_b2d = false;
    m_2dScale = 1.0;
    m_2dxCenter = 0.0;
    m_2dyCenter = 0.0;
}

void CCamera::Copy(const CCamera& other)
{
    // The viewpoint goes through the usual checks rather than being assigned, so a copied target
    // or up vector may be adjusted.
    SetEyeTargetUp(other.m_eye, other.m_target, other.m_up);
    m_center = other.m_center;
    m_near = other.m_near;
    m_far = other.m_far;
    m_bPerspective = other.m_bPerspective;
    m_fov = other.m_fov;
    m_height = other.m_height;
    m_cameraAspectRatio = other.m_cameraAspectRatio;
    m_bFOVIsHeight = other.m_bFOVIsHeight;
    m_bFixedFOV = other.m_bFixedFOV;
    m_description = other.m_description;
    m_imageWidth = other.m_imageWidth;
    Copy2dState(other);
}

int CCamera::GetEntityType() const
{
    return 45;
}

// ---- viewpoint

bool CCamera::SetEyeTargetUp(const CPoint3d& eye, const CPoint3d& target, const CUnitVector3d& up)
{
    // Taken before the members are overwritten, since it is the previous view that serves as a
    // fallback.
    CVector3d w = m_eye - m_target;
    m_eye = eye;
    m_target = target;
    // A target on the eye moves off along the previous view, ten times farther on each try (a bounded
    // number of tries: the step overflows to infinity, which no longer compares equal).
    while (m_target == m_eye)
    {
        // A previous view without a usable length gives no direction, so the Z axis takes its
        // place.
        if (w.LengthSquared() < g_lengthTolerance)
            w = CVector3d(0.0, 0.0, 1.0);
        m_target = m_eye + w;
        w *= 10.0;
    }
    // Far from the origin a target very close to the eye cannot be told apart from it in single
    // precision: keep it at a tenth of the distance from the origin at least.
    const CPoint3d origin;
    // With the eye at (1000, 0, 0) and the target at (999, 0, 0) the minimum is 100, so the target
    // moves to (900, 0, 0). The view direction stays the same.
    const double minimum = 0.1 * std::max(eye.Distance(origin), target.Distance(origin));
    if (eye.Distance(target) < minimum)
        m_target = m_eye + CUnitVector3d(m_target - m_eye) * minimum;
    m_up = up;
    // False tells the caller that the given up vector could not be used and another was put in its
    // place.
    return OrthogonalizeUp();
}

bool CCamera::SetEyeDirectionUp(const CPoint3d& eye, const CUnitVector3d& direction, const CUnitVector3d& up)
{
    // The distance is read from the old eye and target before they change, so the camera turns or
    // moves without altering it.
    return SetEyeTargetUp(eye, eye + direction * GetTargetDistance(), up);
}

void CCamera::Set(const CPoint3d& eye, const CPoint3d& target, const CUnitVector3d& up, double nearDistance,
                  double farDistance, bool bPerspective, double fov, double height)
{
    // The frame aspect, the meaning of the angle, the description and the 2D state keep their
    // values; only the fixed flag is reset.
    SetEyeTargetUp(eye, target, up);
    m_near = nearDistance;
    m_far = farDistance;
    m_bPerspective = bPerspective;
    m_fov = fov;
    m_height = height;
    m_bFixedFOV = false;
}

void CCamera::Set(const CPoint3d& eye, const CUnitVector3d& direction, const CUnitVector3d& up,
                  double nearDistance, double farDistance, bool bPerspective, double fov, double height)
{
    Set(eye, eye + direction * GetTargetDistance(), up, nearDistance, farDistance, bPerspective, fov, height);
}

void CCamera::SetTargetDistance(double distance)
{
    // The eye stays and the target slides along the view. If the vector cannot be given a length,
    // nothing moves. The minimum distance that SetEyeTargetUp applies is not enforced here.
    CVector3d v = m_target - m_eye;
    if (v.SetLength(distance))
        m_target = m_eye + v;
}

CUnitVector3d CCamera::GetDirection() const
{
    return CUnitVector3d(m_target - m_eye);
}

bool CCamera::SeesFrontOf(const tavrel::geometry::CPlane& plane) const
{
    // In perspective it matters on which side of the plane the eye is. Parallel rays share one
    // direction, so there the eye's place is ignored and the normal has to point against the view.
    // A plane seen edge-on gives false in both cases.
    if (m_bPerspective)
        return plane.SignedDistanceTo(m_eye) > 0.0;
    return CVector3d(plane.GetNormal()).Dot(CVector3d(GetDirection())) < 0.0;
}

double CCamera::GetTargetDistance() const
{
    return m_eye.Distance(m_target);
}

bool CCamera::OrthogonalizeUp()
{
    const CUnitVector3d d = GetDirection();
    // An up vector that is no direction at all is replaced like one along the view.
    if (m_up.IsNonZero() && m_up.IsValid())
    {
        // An up vector already square to the view is left exactly as it is, so repeated calls do
        // not make it drift.
        if (std::fabs(d.Dot(CVector3d(m_up))) < g_lengthTolerance)
            return true;
        // The two cross products keep the part of up that is square to the view: for a view along
        // (0, 0, -1) and up along (0, 1, 1) the side is (1, 0, 0) and up becomes (0, 1, 0).
        const CUnitVector3d side(d.Cross(CVector3d(m_up)));
        if (side.IsValid())
        {
            m_up = CUnitVector3d(side.Cross(CVector3d(d)));
            return true;
        }
    }
    UseCanonicalUp();
    return false;
}

void CCamera::UseCanonicalUp()
{
    CUnitVector3d x;
    CUnitVector3d y;
    // If no perpendicular axes can be found for the direction, the Y axis is used as it is in the
    // defaults.
    if (tavrel::geometry::GetPerpendicularAxes(CVector3d(GetDirection()), x, y))
        m_up = y;
    else
        m_up = CUnitVector3d(0.0, 1.0, 0.0);
}

void CCamera::Transform(const CTransformation& t)
{
    // The direction is taken before eye and target move and is transformed on its own.
    CUnitVector3d d = GetDirection();
    t.Transform(m_eye);
    t.Transform(m_target);
    t.Transform(m_up);
    t.Transform(d);
    // A transformation need not keep right angles, so up is made square to the new direction
    // again. If the two have become parallel there is no side vector, and a canonical up replaces
    // it.
    const CUnitVector3d side(d.Cross(CVector3d(m_up)));
    if (side.IsNonZero())
        m_up = CUnitVector3d(side.Cross(CVector3d(d)));
    else
        UseCanonicalUp();
}

void CCamera::Scale(double factor, const CPoint3d& center)
{
    // A factor near 0 would bring eye and target together. The negated test also stops a NaN;
    // negative factors pass.
    if (!(std::fabs(factor) >= g_lengthTolerance))
    {
        KV_ASSERT(0);
        return;
    }
    Transform(CTransformation::Scaling(center, factor));
}

void CCamera::Scale(double factor)
{
    Scale(factor, CPoint3d(0.0, 0.0, 0.0));
}

// ---- projection

void CCamera::SetPerspective(bool bPerspective)
{
    // Going from perspective to parallel, the height is set to what the view showed at the target,
    // so things there keep their size. The way back leaves the angle as it was.
    if (bPerspective != m_bPerspective && !bPerspective)
        m_height = 2.0 * std::tan(m_fov / 2.0 * kDegree) * GetTargetDistance();
    m_bPerspective = bPerspective;
}

// The stored angle spans the frame's height or its width, by m_bFOVIsHeight; the result is the
// vertical angle for a viewport of the given aspect, which must be above 0.
double CCamera::GetVerticalFOV(double viewAspect) const
{
    const double t = std::tan(m_fov / 2.0 * kDegree);
    const double c = m_cameraAspectRatio;
    if (m_bFOVIsHeight)
    {
        // A frame wider than the viewport fits by width, which shows more above and below. With 30
        // degrees, a frame aspect of 2 and a viewport aspect of 1, the half height doubles from
        // 0.268 to 0.536 and the angle becomes about 56.4 degrees.
        if (c > 0.0 && c > viewAspect)
            return 2.0 * std::atan(c * t / viewAspect) / kDegree;
        return m_fov;
    }
    // For an angle across the width, t is half a width. It is divided by the frame's aspect if the
    // frame fits by height, otherwise by the viewport's, to get half the height.
    if (c > 0.0 && viewAspect >= c)
        return 2.0 * std::atan(t / c) / kDegree;
    return 2.0 * std::atan(t / viewAspect) / kDegree;
}

double CCamera::FocalLengthToFOV(double focalLength) const
{
    // Avoids a division by 0 and answers negative lengths as well. FOVToFocalLength mirrors it by
    // giving 0 for 180 degrees. In between, 50 on a width of 36 gives 2 * atan(0.36), about 39.6
    // degrees.
    if (focalLength < 1e-6)
        return 180.0;
    return 2.0 * std::atan(ImageWidth(m_imageWidth) / 2.0 / focalLength) / kDegree;
}

double CCamera::FOVToFocalLength(double fov) const
{
    if (fov >= 180.0)
        return 0.0;
    return ImageWidth(m_imageWidth) / 2.0 / std::tan(fov / 2.0 * kDegree);
}

void CCamera::SetFocalLength(double focalLength)
{
    if (m_bPerspective)
        m_fov = FocalLengthToFOV(focalLength);
}

double CCamera::GetFocalLength() const
{
    // A parallel projection has no focal length; it answers with a fixed 1000, and SetFocalLength
    // leaves it unchanged.
    return m_bPerspective ? FOVToFocalLength(m_fov) : 1000.0;
}

double CCamera::GetViewTransformation(CTransformation* out, bool bAboutEye) const
{
    const CPoint3d& origin = bAboutEye ? m_eye : m_target;
    // The z axis points from the target back to the eye, so the camera looks down the negative z
    // axis.
    const CUnitVector3d z(m_eye - m_target);
    const double distance = GetTargetDistance();
    const CUnitVector3d x(CVector3d(m_up).Cross(CVector3d(z)));
    // Up along the view leaves no x axis. The answer is then -1, as for a null out, and nothing is
    // written.
    if (!x.IsNonZero() || out == nullptr)
        return -1.0;
    const CUnitVector3d y(z.Cross(CVector3d(x)));
    // Rows x, y, z: the view axes onto +X, +Y, +Z; the origin onto the origin.
    const double rows[9] = {x.X(), x.Y(), x.Z(), y.X(), y.Y(), y.Z(), z.X(), z.Y(), z.Z()};
    const CVector3d o(origin.X(), origin.Y(), origin.Z());
    // Rotating the origin and negating it brings it to zero. The default camera taken about its
    // eye (0, 0, 1) gets no rotation, a translation of (0, 0, -1) and the distance 1.
    const double translation[3] = {-x.Dot(o), -y.Dot(o), -z.Dot(o)};
    out->SetComponents(rows, translation, 1.0);
    return distance;
}

// ---- 2D state

void CCamera::Set2d(bool b2d, double scale, double xCenter, double yCenter)
{
    m_b2d = b2d;
    m_2dScale = scale;
    m_2dxCenter = xCenter;
    m_2dyCenter = yCenter;
}

void CCamera::Set2dCenter(double xCenter, double yCenter)
{
    m_2dxCenter = xCenter;
    m_2dyCenter = yCenter;
}

void CCamera::Copy2dState(const CCamera& other)
{
    Set2d(other.m_b2d, other.m_2dScale, other.m_2dxCenter, other.m_2dyCenter);
}

void CCamera::Pan2d(double dx, double dy)
{
    // The step is given in view units and scaled, so at a scale of 0.5 a step of 0.2 moves the
    // centre by 0.1.
    m_2dxCenter += m_2dScale * dx;
    m_2dyCenter += m_2dScale * dy;
}

void CCamera::Zoom2dAbout(double px, double py, double factor)
{
    // Keeps centre + scale * p the same, so the point p stays in place. From scale 1, centre 0 and
    // p = 0.5, a factor of 1 gives scale 2 and centre -0.5, and -0.5 + 2 * 0.5 is again 0.5. The
    // factor is a change: 0 does nothing.
    const double s = m_2dScale;
    m_2dxCenter -= s * factor * px;
    m_2dyCenter -= s * factor * py;
    m_2dScale = s * (1.0 + factor);
}

void CCamera::Zoom2dTo(double px, double py, double factor)
{
    // Makes p the new centre, and the factor multiplies the scale, so here 1 leaves it alone. From
    // scale 2, p = 0.25 and a factor of 0.5 move the centre by 0.5 and give scale 1.
    const double s = m_2dScale;
    m_2dxCenter += s * px;
    m_2dyCenter += s * py;
    m_2dScale = s * factor;
}

bool CCamera::Is2dIdentity() const
{
    // A camera without the 2D flag is no identity, whatever its scale and centre are.
    return m_b2d && std::fabs(m_2dScale - 1.0) < g_lengthTolerance &&
           std::fabs(m_2dxCenter) < g_lengthTolerance && std::fabs(m_2dyCenter) < g_lengthTolerance;
}

// ---- comparison and validity

bool CCamera::IsEqual(const CCamera& other) const
{
    const double tol = g_lengthTolerance;
    if (!(m_eye == other.m_eye) || !(m_target == other.m_target) || !m_up.IsSameDirection(other.m_up))
        return false;
    // The differences are tested as not below the tolerance, so a NaN counts as different. Near,
    // far, height, centre, description, image width and the fixed flag take no part in the
    // comparison.
    if (m_bPerspective != other.m_bPerspective ||
        !(std::fabs(m_cameraAspectRatio - other.m_cameraAspectRatio) < tol) ||
        !(std::fabs(m_fov - other.m_fov) < tol) || m_bFOVIsHeight != other.m_bFOVIsHeight ||
        m_b2d != other.m_b2d)
        return false;
    // The scale and centre count only for 2D cameras; leftovers in other cameras do not make them
    // differ.
    if (m_b2d)
    {
        return std::fabs(m_2dScale - other.m_2dScale) < tol &&
               std::fabs(m_2dxCenter - other.m_2dxCenter) < tol &&
               std::fabs(m_2dyCenter - other.m_2dyCenter) < tol;
    }
    return true;
}

bool CCamera::IsValid() const
{
    // Tests for usable numbers only: a target lying on the eye still passes here and is handled by
    // MakeValid.
    return m_eye.IsValid() && m_target.IsValid() && m_center.IsValid() && m_up.IsValid() &&
           std::isfinite(m_near) && std::isfinite(m_far) && std::isfinite(m_fov) && std::isfinite(m_height) &&
           std::isfinite(m_cameraAspectRatio) && std::isfinite(m_imageWidth);
}

bool CCamera::MakeValid()
{
    // A viewpoint that is not a place cannot be repaired: back to the default one. The target is held
    // to this as the eye is, since every view computation starts from both.
    if (!m_eye.IsValid() || !m_target.IsValid())
    {
        KV_ASSERT(0);
        m_eye = CPoint3d(0.0, 0.0, 1.0);
        m_target = CPoint3d(0.0, 0.0, 0.0);
        m_up = CUnitVector3d(0.0, 1.0, 0.0);
        return false;
    }
    bool bValid = true;
    if (m_eye.Distance(m_target) < g_lengthTolerance)
    {
        const CUnitVector3d down(0.0, 0.0, -1.0);
        // The new target is one unit down the Z axis, or along Y when up already lies on Z, so
        // that view and up do not coincide.
        const CVector3d v = m_up.IsParallelTo(down) ? CVector3d(0.0, 1.0, 0.0) : CVector3d(0.0, 0.0, -1.0);
        m_target = m_eye + v;
        bValid = false;
    }
    // Comes after the target is repaired because the direction depends on it. An up vector that is
    // merely not square to the view is kept.
    if (!m_up.IsNonZero() || !m_up.IsValid() || m_up.IsParallelTo(GetDirection()))
    {
        UseCanonicalUp();
        bValid = false;
    }
    return bValid;
}

// ---- persistence

void CCamera::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        const int version = CVersionInfo::GetFileVersion();
        if (version == KORVANTA3_0)
        {
            // This layout holds a direction instead of the target, in the order that ReadLegacy
            // reads. The target distance is lost: reading puts the target one unit from the eye.
            ar << m_eye << GetDirection() << m_up << m_near << m_far << m_bPerspective << m_fov << m_height
               << m_center;
            return;
        }
        if (version != KORVANTA4_0 && version != KORVANTA5_0 && version != KORVANTA6_0 &&
            version != KORVANTA7_0)
        {
            // For any other version nothing is written at all.
            KV_ASSERT(0);
            return;
        }
        const bool bWith2d = version >= KORVANTA6_0;
        ar << m_eye << m_target << m_up;
        ar << m_near << m_far << m_bPerspective << m_fov << m_height;
        ar << m_center;
        // Older readers know no 2D state: the frame of a 2D camera is the viewport's for them.
        ar << ((m_b2d && !bWith2d) ? 0.0 : m_cameraAspectRatio);
        ar << m_bFOVIsHeight << m_bFixedFOV;
        ar << m_description << m_imageWidth;
        if (bWith2d)
            ar << m_b2d << m_2dScale << m_2dxCenter << m_2dyCenter;
        return;
    }
    const UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CCamera));
    ar >> m_eye >> m_target >> m_up;
    ar >> m_near >> m_far >> m_bPerspective >> m_fov >> m_height;
    ar >> m_center >> m_cameraAspectRatio >> m_bFOVIsHeight;
    // Each schema adds fields at the end, so the tests nest. Fields a record lacks keep the
    // object's values, except the fixed flag, which is cleared for schema 1 and below.
    if (nSchema > 1)
    {
        ar >> m_bFixedFOV;
        if (nSchema > 2)
            ar >> m_description;
        if (nSchema > 3)
            ar >> m_imageWidth;
        if (nSchema > 4)
            ar >> m_b2d >> m_2dScale >> m_2dxCenter >> m_2dyCenter;
    }
    else
    {
        m_bFixedFOV = false;
    }
    // The members were filled directly, so a target on the eye or an up vector along the view is
    // caught only here.
    MakeValid();
}

void CCamera::ReadCamera(CArchive& ar, bool bLegacy)
{
    if (bLegacy)
    {
        ReadLegacy(ar);
        return;
    }
    CCamera* pCamera = nullptr;
    ar >> pCamera;
    KV_ASSERT(pCamera != NULL);
    if (pCamera == nullptr)
        return;
    Copy(*pCamera);
    // The archive has to forget the temporary object before it is deleted; otherwise it would go
    // on knowing a freed address.
    ar.ForgetObject(pCamera);
    delete pCamera;
}

void CCamera::ReadLegacy(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    CUnitVector3d direction(0.0, 0.0, 1.0);
    ar >> m_eye >> direction >> m_up;
    ar >> m_near >> m_far >> m_bPerspective >> m_fov >> m_height >> m_center;
    m_target = m_eye + direction;
    // The record has none of the following fields. They are set one by one because the camera read
    // into may already have been in use.
    m_bFOVIsHeight = true;
    m_cameraAspectRatio = 0.0;
    m_bFixedFOV = false;
    m_description.Empty();
    m_b2d = false;
    m_2dScale = 1.0;
    m_2dxCenter = 0.0;
    m_2dyCenter = 0.0;
    m_imageWidth = 0.0;
    MakeValid();
}
