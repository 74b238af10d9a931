/*
 * Moves a view from one camera to another: each path keeps copies of both cameras and answers the
 * camera at a parameter t, 0 being the start and 1 the end. Create compares the two eyes and view
 * directions and answers a straight path or an orbiting one; the cubic path is built directly.
 * GetCamera collects eye, direction and up from the path's getters and blends the remaining
 * settings itself. Constructors do the geometry once, storing axes and angles, so the getters
 * merely scale them by t. The helical path leans on the linear one wherever it has no helix or no
 * bisector axis.
 */
#include "model/scenes/camerapath.h"

#include <cmath>
#include <numbers>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"

using tavrel::geometry::AngleAboutAxis;
using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

constexpr double kPathPi = std::numbers::pi;
constexpr double kPathDegree = kPathPi / 180.0;

double Lerp(double a, double b, double t)
{
    // Gives exactly a at 0 and b at 1. Nothing clamps t, so values outside 0 .. 1 extrapolate.
    return (1.0 - t) * a + t * b;
}

// The bounds of the active model, or an empty box when there is none.
CBoundingBox3d ActiveModelBounds()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    // A model without a root component counts as no model, so callers test IsEmpty before they use
    // the centre or diagonal.
    if (pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return CBoundingBox3d();
    return pModel->GetRootComponent()->GetBoundingBox();
}

} // namespace

// ---- the linear path

CCameraPath::CCameraPath(const CCamera& from, const CCamera& to)
    : m_camera1(from), m_camera2(to), m_bRotateDirection(false), m_directionAngle(0.0), m_bRotateUp(false),
      m_upAngle(0.0)
{
    const CUnitVector3d d1 = m_camera1.GetDirection();
    const CUnitVector3d d2 = m_camera2.GetDirection();
    const CUnitVector3d& u1 = m_camera1.GetUp();
    const CUnitVector3d& u2 = m_camera2.GetUp();

    // The cross product vanishes for parallel views, equal or opposite, so the branches below tell
    // these two apart by the sign of the dot product.
    m_directionAxis = CUnitVector3d(d1.Cross(CVector3d(d2)));
    if (m_directionAxis.IsNonZero())
    {
        m_bRotateDirection = true;
        m_directionAngle = AngleAboutAxis(CVector3d(m_directionAxis), CVector3d(d1), CVector3d(d2));
    }
    else if (d1.Dot(CVector3d(d2)) < 0.0)
    {
        // Opposite views turn half round about the start camera's up vector.
        m_directionAxis = u1;
        m_bRotateDirection = true;
        m_directionAngle = kPathPi;
    }
    else
    {
        m_directionAxis = CUnitVector3d(0.0, 0.0, 1.0);
    }

    m_upAxis = CUnitVector3d(u1.Cross(CVector3d(u2)));
    if (m_upAxis.IsNonZero())
    {
        m_bRotateUp = true;
        m_upAngle = AngleAboutAxis(CVector3d(m_upAxis), CVector3d(u1), CVector3d(u2));
    }
    else
    {
        m_upAxis = CUnitVector3d(0.0, 0.0, 1.0);
    }
}

CUnitVector3d CCameraPath::Rotated(const CUnitVector3d& v, const CUnitVector3d& axis, double angle)
{
    CUnitVector3d result = v;
    // Directions have no position, so the rotation goes through the origin.
    CTransformation::Rotation(CPoint3d(0.0, 0.0, 0.0), axis, angle).Transform(result);
    return result;
}

CPoint3d CCameraPath::GetEyePoint(double t) const
{
    return CPoint3d(1.0 - t, m_camera1.GetEye(), t, m_camera2.GetEye());
}

CUnitVector3d CCameraPath::GetDirection(double t) const
{
    // The angle grows evenly with t: views 90 degrees apart have turned 45 degrees at t = 0.5.
    const CUnitVector3d d1 = m_camera1.GetDirection();
    return m_bRotateDirection ? Rotated(d1, m_directionAxis, t * m_directionAngle) : d1;
}

CUnitVector3d CCameraPath::GetUpVector(double t) const
{
    const CUnitVector3d& u1 = m_camera1.GetUp();
    return m_bRotateUp ? Rotated(u1, m_upAxis, t * m_upAngle) : u1;
}

void CCameraPath::GetCamera(double t, CCamera& out) const
{
    const CCamera& c1 = m_camera1;
    const CCamera& c2 = m_camera2;
    // A parallel end camera keeps its own field of view for the whole path, since the projection
    // type is also the end camera's from t = 0 on.
    double fov = c2.GetFOV();
    if (c2.GetPerspective())
    {
        // The tangents of the half angles interpolate linearly: the view widens evenly.
        const double tangent =
            Lerp(std::tan(c1.GetFOV() / 2.0 * kPathDegree), std::tan(c2.GetFOV() / 2.0 * kPathDegree), t);
        // From 30 to 90 degrees at t = 0.5 the half-angle tangents 0.268 and 1 average 0.634,
        // which gives about 65 degrees rather than 60.
        fov = 2.0 * std::atan(tangent) / kPathDegree;
    }
    out.Set(GetEyePoint(t), GetDirection(t), GetUpVector(t), Lerp(c1.GetNear(), c2.GetNear(), t),
            Lerp(c1.GetFar(), c2.GetFar(), t), c2.GetPerspective(), fov,
            Lerp(c1.GetHeight(), c2.GetHeight(), t));
    out.Set2d(c2.Is2d(), Lerp(c1.Get2dScale(), c2.Get2dScale(), t),
              Lerp(c1.Get2dXCenter(), c2.Get2dXCenter(), t), Lerp(c1.Get2dYCenter(), c2.Get2dYCenter(), t));
    const double a1 = c1.GetAspectRatio();
    const double a2 = c2.GetAspectRatio();
    // An aspect ratio of zero or less means none is set, and blending with it would distort the
    // frame. From 1.5 to 2.0 the middle is 1.75; from 0 to 2.0 it is 2.0 throughout; towards a
    // camera without one it is 0.
    out.SetAspectRatio(a1 > 0.0 && a2 > 0.0 ? Lerp(a1, a2, t) : a2 > 0.0 ? a2 : 0.0);
    out.SetFOVIsHeight(c1.IsFOVHeight());
}

// The path comes from new and belongs to the caller.
CCameraPath* CCameraPath::Create(const CCamera& from, const CCamera& to)
{
    const CPoint3d& e1 = from.GetEye();
    const CPoint3d& e2 = to.GetEye();
    const CUnitVector3d d1 = from.GetDirection();
    const CUnitVector3d d2 = to.GetDirection();
    // Without a move of the eye there is no travel direction to test below, and with equal
    // directions there is nothing to orbit.
    if (e1 == e2 || d1.IsSameDirection(d2))
        return new CCameraPath(from, to);
    const CUnitVector3d m(e2 - e1);
    // Cosines of the angles between the line of travel and each view. Walking straight ahead and
    // ending with a view turned 90 degrees gives a = 1 and b = 0, which passes both tests and
    // takes the helical path.
    const double a = m.Dot(CVector3d(d1));
    const double b = m.Dot(CVector3d(d2));
    // Backing away from the first view into the second, or walking (roughly) along both views.
    if (a < 0.0 && b > 0.0)
        return new CCameraPath(from, to);
    // 0.9 allows about 26 degrees off the line of travel. The signs must agree, so that both views
    // look forwards or both look backwards.
    if (std::fabs(a) > 0.9 && std::fabs(b) > 0.9 && (a >= 0.0) == (b >= 0.0))
        return new CCameraPath(from, to);
    return new CCameraPathHelical(from, to);
}

// ---- the cubic path

CCameraPathCubic::CCameraPathCubic(const CCamera& from, const CCamera& to)
    : CCameraPath(from, to), m_bReversed(false)
{
    const CPoint3d& p1 = from.GetEye();
    const CPoint3d& p2 = to.GetEye();
    CUnitVector3d d1 = from.GetDirection();
    CUnitVector3d d2 = to.GetDirection();
    // The curve's tangent doubles as the view direction, so a camera that moves backwards needs
    // both end tangents flipped, or the curve would set off forwards and loop. With the eye at the
    // origin looking along +X and ending at x = -10, the product is -10 and the curve leaves along
    // -X; GetDirection flips the tangent back to +X.
    if ((p2 - p1).Dot(CVector3d(d1)) < 0.0)
    {
        d1.Reverse();
        d2.Reverse();
        m_bReversed = true;
    }
    m_curve = tavrel::geometry::CBezier3d(p1, d1, p2, d2);
}

CPoint3d CCameraPathCubic::GetEyePoint(double t) const
{
    return m_curve.GetPoint(t);
}

CUnitVector3d CCameraPathCubic::GetDirection(double t) const
{
    CUnitVector3d tangent = m_curve.GetTangent(t);
    if (m_bReversed)
        tangent.Reverse();
    return tangent;
}

// ---- the helical path

namespace
{

// The middle of two points on the view rays; with a model in front of both eyes, the middle of the
// points level with its centre on each ray.
CPoint3d MiddlePoint(const CPoint3d& p, const CPoint3d& q, const CPoint3d& e1, const CUnitVector3d& d1,
                     const CPoint3d& e2, const CUnitVector3d& d2)
{
    const CBoundingBox3d box = ActiveModelBounds();
    if (CKorvantaModel::GetActiveModel() != nullptr && !box.IsEmpty())
    {
        const CPoint3d c = box.GetCenter();
        // Distances along each ray to the foot of the perpendicular from the centre. An eye at the
        // origin looking along +X with the centre at (5, 2, 0) gets 5 and the foot (5, 0, 0). A
        // negative value means the model lies behind that eye, and the plain middle of p and q
        // serves instead.
        const double s1 = (c - e1).Dot(CVector3d(d1));
        const double s2 = (c - e2).Dot(CVector3d(d2));
        if (s1 > 0.0 && s2 > 0.0)
            return CPoint3d(0.5, e1 + CVector3d(d1) * s1, 0.5, e2 + CVector3d(d2) * s2);
    }
    return CPoint3d(0.5, p, 0.5, q);
}

} // namespace

CCameraPathHelical::CCameraPathHelical(const CCamera& from, const CCamera& to)
    : CCameraPath(from, to), m_bHelix(false), m_bBisectorAxis(false), m_rollAngle(0.0), m_tiltAngle(0.0)
{
    const CPoint3d& e1 = from.GetEye();
    const CPoint3d& e2 = to.GetEye();
    const CUnitVector3d d1 = from.GetDirection();
    const CUnitVector3d d2 = to.GetDirection();
    const CUnitVector3d& u1 = from.GetUp();
    const CUnitVector3d& u2 = to.GetUp();
    const CUnitVector3d a(d1.Cross(CVector3d(d2)));

    if (!a.IsNonZero())
    {
        // Equal directions, or opposite ones from a single eye, give no axis to orbit; m_bHelix
        // stays false and the eye follows the linear path.
        if (d1.Dot(CVector3d(d2)) < 0.0 && !(e1 == e2))
        {
            m_helixCenter = MiddlePoint(e1, e2, e1, d1, e2, d2);
            m_xAxis = CUnitVector3d(e1 - m_helixCenter);
            // The z axis comes out as the part of the start up vector perpendicular to the x axis,
            // so the half turn goes round the viewer's own vertical.
            m_yAxis = CUnitVector3d(u1.Cross(CVector3d(m_xAxis)));
            m_zAxis = CUnitVector3d(m_xAxis.Cross(CVector3d(m_yAxis)));
            m_bHelix = true;
        }
    }
    else
    {
        const CRay3d ray1(e1, d1);
        const CRay3d ray2(e2, d2);
        CPoint3d p1;
        CPoint3d p2;
        ray1.GetClosestPoints(ray2, p1, p2);
        const double alpha = AngleAboutAxis(CVector3d(a), CVector3d(d1), CVector3d(d2));
        // Turns the start up vector along with the view and compares it with the end one. Views +X
        // and +Y, both with up +Z, have the normal +Z and a product of 1: an orbit. With the end
        // up vector at -Z it is -1, and the bisector branch runs.
        if (Rotated(u1, a, alpha).Dot(CVector3d(u2)) >= 0.0)
        {
            // Turning about the common normal keeps the up vectors together: an orbit about it.
            m_helixCenter = p1;
            const CBoundingBox3d box = ActiveModelBounds();
            if (CKorvantaModel::GetActiveModel() != nullptr && !box.IsEmpty() && !box.Contains(p1) &&
                !box.Contains(e1) && !box.Contains(e2) && from.GetPerspective() && to.GetPerspective())
            {
                const CPoint3d c = box.GetCenter();
                const double diagonal = box.GetDiagonal();
                const bool bInFront = (c - e1).Dot(CVector3d(d1)) > 0.0 && (c - e2).Dot(CVector3d(d2)) > 0.0;
                // The model's diagonal must be smaller than the width each eye sees at its centre:
                // 20 for a 90 degree field of view at distance 10.
                const bool bFits =
                    diagonal < std::tan(from.GetFOV() / 2.0 * kPathDegree) * 2.0 * c.Distance(e1) &&
                    diagonal < std::tan(to.GetFOV() / 2.0 * kPathDegree) * 2.0 * c.Distance(e2);
                // The centre has to stay on the start ray: only then is the x axis chosen below
                // perpendicular to the common normal, which the cylindrical coordinates rely on.
                if (bInFront && bFits)
                    m_helixCenter = c.ProjectTo(ray1);
            }
            m_xAxis = CUnitVector3d(e1 - m_helixCenter);
            if (!m_xAxis.IsNonZero())
                m_xAxis = d1;
            m_zAxis = a;
            m_yAxis = CUnitVector3d(m_zAxis.Cross(CVector3d(m_xAxis)));
        }
        else
        {
            // The up vectors would end apart: turn about the bisector of the views and roll.
            m_zAxis = CUnitVector3d(CVector3d(0.5, CVector3d(d1), 0.5, CVector3d(d2)));
            if (!m_zAxis.IsNonZero())
                m_zAxis = u1;
            const CPoint3d q = MiddlePoint(p1, p2, e1, d1, e2, d2);
            // The foot of the start eye on the axis, so the start eye has height 0 and its offset
            // is perpendicular to the axis.
            m_helixCenter = e1.ProjectTo(CRay3d(q, m_zAxis));
            if (!(e1 == m_helixCenter))
            {
                m_xAxis = CUnitVector3d(e1 - m_helixCenter);
                m_yAxis = CUnitVector3d(m_zAxis.Cross(CVector3d(m_xAxis)));
            }
            else
            {
                // With the start eye on the axis there is no offset to take, so the x axis becomes
                // the part of the view direction perpendicular to the axis.
                m_yAxis = CUnitVector3d(m_zAxis.Cross(CVector3d(d1)));
                m_xAxis = CUnitVector3d(m_yAxis.Cross(CVector3d(m_zAxis)));
            }
            m_bBisectorAxis = true;
        }
        m_bHelix = true;
    }
    if (!m_bHelix)
        return;

    m_eye1 = Cylindrical(e1, d1);
    m_eye2 = Cylindrical(e2, d2);
    // References into the stored eyes: the corrections below change the angles that GetEyePoint
    // later interpolates. Angles of -170 and 170 degrees become 190 and 170, a step of 20 instead
    // of 340.
    double& theta1 = m_eye1.m_y;
    double& theta2 = m_eye2.m_y;
    // Round the shorter way.
    if (std::fabs(theta1 - theta2) > kPathPi)
    {
        if (theta1 < 0.0)
            theta1 += 2.0 * kPathPi;
        else if (theta2 < 0.0)
            theta2 += 2.0 * kPathPi;
        else if (theta1 > theta2)
            theta1 -= 2.0 * kPathPi;
        else
            theta2 -= 2.0 * kPathPi;
    }
    // The base class turns the view by this angle. In a half turn either sign ends at the opposite
    // view, so the sign decides whether the view turns in the same sense as the eye. It needs the
    // corrected angles above.
    if (theta2 - theta1 < 0.0)
        m_directionAngle = -m_directionAngle;
    KV_ASSERT(e1 == GetInterpolatedPoint(m_eye1, m_eye2, 0.0));
    KV_ASSERT(e2 == GetInterpolatedPoint(m_eye1, m_eye2, 1.0));

    if (m_bBisectorAxis)
    {
        // Brought to at most half a turn, so 270 degrees counts as 90, and then given the sense in
        // which the eye travels round the axis.
        double roll = AngleAboutAxis(CVector3d(m_zAxis), CVector3d(d1), CVector3d(d2));
        if (roll > kPathPi)
            roll -= 2.0 * kPathPi;
        roll = std::fabs(roll);
        m_rollAngle = theta2 < theta1 ? -roll : roll;
        // Undoing the roll on the end direction leaves what the roll alone cannot reach; the tilt
        // covers that remainder, so roll and tilt together arrive at the end direction.
        const CUnitVector3d unrolled = Rotated(d2, m_zAxis, -m_rollAngle);
        m_tiltAxis = CUnitVector3d(d1.Cross(CVector3d(unrolled)));
        if (m_tiltAxis.IsNonZero())
            m_tiltAngle = AngleAboutAxis(CVector3d(m_tiltAxis), CVector3d(d1), CVector3d(unrolled));
        else
            m_tiltAxis = CUnitVector3d(0.0, 0.0, 1.0);
    }
}

// Answers radius, angle and height about the helix axis in X, Y and Z. The radius is signed: an
// eye at 10 on the x axis looking outwards becomes radius -10 at angle pi, the same point. The
// angle thus follows the view, and a path between an eye facing the axis and one facing away
// passes through the axis instead of jumping.
CPoint3d CCameraPathHelical::Cylindrical(const CPoint3d& p, const CUnitVector3d& d) const
{
    const CVector3d v = p - m_helixCenter;
    const double h = v.Dot(CVector3d(m_zAxis));
    const double x = v.Dot(CVector3d(m_xAxis));
    const double y = v.Dot(CVector3d(m_yAxis));
    double r = std::sqrt(x * x + y * y);
    double theta = 0.0;
    if (r < g_lengthTolerance)
    {
        // On the axis atan2 has no meaningful offset to work with, so the angle is taken from the
        // reversed view, as for an eye just short of the axis looking at it.
        theta = AngleAboutAxis(CVector3d(m_zAxis), CVector3d(m_xAxis), -CVector3d(d));
    }
    else
    {
        theta = std::atan2(y, x);
        // An eye that looks away from the axis sits on the far side of it.
        if (d.Dot(v) > 0.0)
        {
            r = -r;
            theta += kPathPi;
        }
    }
    // Only the upper end is reduced; negative angles from atan2 remain, and the constructor's
    // choice of the shorter way handles them.
    while (theta >= 2.0 * kPathPi)
        theta -= 2.0 * kPathPi;
    return CPoint3d(r, theta, h);
}

CPoint3d CCameraPathHelical::GetInterpolatedPoint(const CPoint3d& a, const CPoint3d& b, double t) const
{
    // Blends radius, angle and height separately. From (10, 0, 0) to (20, 90 degrees, 4) the
    // middle is radius 15, 45 degrees, height 2: a spiral when the radii differ, a helix when they
    // match.
    const CPoint3d c(1.0 - t, a, t, b);
    const double r = c.X();
    const double theta = c.Y();
    return m_helixCenter + CVector3d(r * std::cos(theta), CVector3d(m_xAxis), r * std::sin(theta),
                                     CVector3d(m_yAxis), c.Z(), CVector3d(m_zAxis));
}

CPoint3d CCameraPathHelical::GetEyePoint(double t) const
{
    return m_bHelix ? GetInterpolatedPoint(m_eye1, m_eye2, t) : CCameraPath::GetEyePoint(t);
}

CUnitVector3d CCameraPathHelical::GetDirection(double t) const
{
    if (!m_bBisectorAxis)
        return CCameraPath::GetDirection(t);
    // Roll comes first, and the tilt axis is rolled by the same amount so that it stays fixed
    // relative to the turning view. Tilting about the unrolled axis would miss the end direction
    // at t = 1.
    CUnitVector3d d = Rotated(m_camera1.GetDirection(), m_zAxis, t * m_rollAngle);
    if (m_tiltAngle >= g_lengthTolerance)
        d = Rotated(d, Rotated(m_tiltAxis, m_zAxis, t * m_rollAngle), t * m_tiltAngle);
    return d;
}
