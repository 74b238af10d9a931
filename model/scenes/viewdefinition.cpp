/*
 * Keeps a camera, a viewport and the near and far distances, and derives from them the view axes,
 * the pixel scale and the projection matrix. Setters change an input and call Update, which
 * rebuilds the derived values and marks the composite matrix and its inverse as stale; those two
 * are rebuilt when Project, UnProject or a pick next needs them. Picking runs the other way, from
 * window points to rays and planes in the model. The frustum planes are not part of Update:
 * UpdateFrustumPlanes must run after a change before GetFrustumPlanes hands them out.
 */
#include "model/scenes/viewdefinition.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CMatrix4x4;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

constexpr double kViewDegree = std::numbers::pi / 180.0;

// The plane through a point with a unit normal, or the plane of four coefficients, normalised.
CPlane PlaneOf(double a, double b, double c, double d)
{
    CPlane plane;
    plane.Set(a, b, c, d);
    return plane;
}

// The view's 4 x 4 matrix (column-major) of a transformation.
CMatrix4x4 MatrixOf(const CTransformation& t)
{
    double m[16];
    t.GetMatrix(m);
    return CMatrix4x4(m);
}

} // namespace

// No constructor runs Update, so axes, projection and composite matrix are first derived when a
// setter such as SetViewport is called. The initialiser of m_scale3 reads m_camera, which
// therefore has to be declared before it in the class.
CViewDefinition::CViewDefinition()
    : m_aspectRatio(1.0), m_near(1.0), m_far(10000.0), m_bUseForcedNearFar(false), m_viewport{0, 0, 0, 0},
      m_modelNear(0.0), m_modelFar(0.0), m_bAdjustFrustum(false), m_adjustedLeft(0.0), m_adjustedRight(0.0),
      m_adjustedTop(0.0), m_adjustedBottom(0.0), m_xCenter(0.0), m_yCenter(0.0), m_width(0.0), m_scale(0.0),
      m_scale3(2.0 * std::tan(m_camera.GetVerticalFOV(1.0) / 2.0 * kViewDegree)), m_compositeDirty(false),
      m_compositeInverseDirty(false)
{
}

CViewDefinition::CViewDefinition(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up)
    : CViewDefinition()
{
    m_camera = CCamera(eye, target, CUnitVector3d(up));
}

CViewDefinition::~CViewDefinition() = default;

// When forcing is switched off, the present distances stay in use until SetDepthRange works out
// new ones.
void CViewDefinition::SetUseForcedNearFar(bool bForced, double nearDistance, double farDistance)
{
    m_bUseForcedNearFar = bForced;
    if (bForced)
    {
        m_near = nearDistance;
        m_far = farDistance;
    }
    Update();
}

// ---- queries

void CViewDefinition::GetViewport(int viewport[4]) const
{
    std::memcpy(viewport, m_viewport, sizeof m_viewport);
}

void CViewDefinition::GetViewportSizeInPoints(double pixelsPerPoint, int& width, int& height) const
{
    // A ratio that is zero, negative or no finite number is taken as one pixel per point.
    const double scale = std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0.0 ? pixelsPerPoint : 1.0;
    // Half a point rounds away from zero, as the pixels were rounded from the points.
    const auto points = [scale](int pixels)
    {
        const double value = std::round(pixels / scale);
        // Converting a double beyond the range of int is undefined, and a tiny ratio can produce
        // one, hence the clamp before the cast.
        return static_cast<int>(
            std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    };
    width = points(m_viewport[2]);
    height = points(m_viewport[3]);
}

CPoint2d CViewDefinition::GetViewportCenter() const
{
    // Integer halves give a whole pixel: a width of 101 adds 50, whereas m_xCenter keeps the 50.5.
    return CPoint2d(m_viewport[0] + m_viewport[2] / 2, m_viewport[1] + m_viewport[3] / 2);
}

// Copies the planes as last computed, in the order left, right, top, bottom, near, far.
// GetPickPlanes puts the bottom before the top.
void CViewDefinition::GetFrustumPlanes(CPlane planes[6]) const
{
    planes[0] = m_leftFrustumPlane;
    planes[1] = m_rightFrustumPlane;
    planes[2] = m_topFrustumPlane;
    planes[3] = m_bottomFrustumPlane;
    planes[4] = m_nearFrustumPlane;
    planes[5] = m_farFrustumPlane;
}

double CViewDefinition::CurrentParallelHeight() const
{
    // An adjusted frustum overrides the camera's own height.
    return m_bAdjustFrustum ? m_adjustedTop - m_adjustedBottom : m_camera.GetHeight();
}

double CViewDefinition::GetParallelHeight() const
{
    KV_ASSERT(!m_camera.GetPerspective());
    return CurrentParallelHeight();
}

double CViewDefinition::GetViewHeightAt(double distance) const
{
    KV_ASSERT(m_camera.GetPerspective());
    // The adjusted extents hold at the near plane and grow in proportion to the distance: with
    // near 1 and a height of 2, the view is 10 high at distance 5.
    if (m_bAdjustFrustum)
        return distance / m_near * (m_adjustedTop - m_adjustedBottom);
    // m_scale3 is the height of the view at distance 1.
    return distance * m_scale3;
}

// Works from the camera alone and pays no heed to an adjusted frustum, apart from its height in a
// parallel view. GetFrustumAt and GetProjectionExtents put the adjusted values first.
void CViewDefinition::GetFrustumExtents(double distance, double& left, double& right, double& bottom,
                                        double& top, bool bApply2d) const
{
    const double k = m_camera.GetPerspective() ? 0.5 * distance * m_scale3 : 0.5 * CurrentParallelHeight();
    top = k;
    bottom = -k;
    right = k * m_aspectRatio;
    left = -right;
    if (bApply2d && m_camera.Is2d())
    {
        // The 2D scale shrinks or widens the window and the centre shifts it, both relative to the
        // half extents. With r = 2, s = 0.5 and cx = 0.5 the window runs from 0 to 2 in place of
        // -2 to 2. The old right is kept in r because left and right both need it.
        const double s = m_camera.Get2dScale();
        const double cx = m_camera.Get2dXCenter();
        const double cy = m_camera.Get2dYCenter();
        const double r = right;
        left = -r * (s - cx);
        right = r * (s + cx);
        bottom = -k * (s - cy);
        top = k * (s + cy);
    }
}

void CViewDefinition::GetFrustumAt(double distance, double& left, double& right, double& bottom,
                                   double& top) const
{
    if (!m_bAdjustFrustum)
    {
        GetFrustumExtents(distance, left, right, bottom, top, true);
        return;
    }
    // In a parallel view the extents are the same at each distance.
    const double f = m_camera.GetPerspective() ? distance / m_near : 1.0;
    left = m_adjustedLeft * f;
    right = m_adjustedRight * f;
    bottom = m_adjustedBottom * f;
    top = m_adjustedTop * f;
}

void CViewDefinition::GetNearPlaneExtents(double& left, double& right, double& bottom, double& top,
                                          bool bApply2d) const
{
    GetFrustumExtents(m_near, left, right, bottom, top, bApply2d);
}

bool CViewDefinition::GetFrustum(double& left, double& right, double& bottom, double& top) const
{
    // The extents are filled in either way; the answer only tells whether they are the adjusted
    // ones.
    GetProjectionExtents(left, right, bottom, top);
    return m_bAdjustFrustum;
}

void CViewDefinition::GetProjectionExtents(double& left, double& right, double& bottom, double& top) const
{
    if (m_bAdjustFrustum)
    {
        left = m_adjustedLeft;
        right = m_adjustedRight;
        bottom = m_adjustedBottom;
        top = m_adjustedTop;
        return;
    }
    GetFrustumExtents(m_near, left, right, bottom, top, true);
}

// Gives 0 at the near and 1 at the far distance. In perspective the depth is far from linear: with
// near 1 and far 10000, a distance of 2 already has depth 0.50005. A perspective distance must not
// be 0.
double CViewDefinition::DistanceToDepth(double distance) const
{
    const double n = m_near;
    const double f = m_far;
    if (m_camera.GetPerspective())
        return 0.5 + 0.5 * (f + n - 2.0 * f * n / distance) / (f - n);
    return (distance - n) / (f - n);
}

// The inverse of DistanceToDepth; both have to change together.
double CViewDefinition::DepthToDistance(double depth) const
{
    const double n = m_near;
    const double f = m_far;
    if (m_camera.GetPerspective())
        return 2.0 * f * n / ((f + n) - (f - n) * (2.0 * depth - 1.0));
    return n + (f - n) * depth;
}

// Answers how far, in model units, a point at p must come nearer to win clearly in the depth
// buffer. In perspective the result grows with the distance, as depth steps get coarser there.
double CViewDefinition::GetDepthEpsilon(const CPoint3d& p) const
{
    float d = static_cast<float>(m_camera.GetEye().Distance(p));
    const float z = static_cast<float>(DistanceToDepth(d));
    // The depth 2047 float steps nearer: well beyond one step of a 24-bit depth buffer.
    uint32_t bits = 0;
    // The bit patterns of positive floats are ordered like their values, so taking n off the
    // pattern goes n floats down. memcpy reads the bits without breaking the aliasing rules.
    std::memcpy(&bits, &z, sizeof bits);
    bits -= 2047u;
    float nearer = 0.0f;
    std::memcpy(&nearer, &bits, sizeof nearer);
    d = d - static_cast<float>(DepthToDistance(nearer));
    KV_ASSERT(d > 0.0);
    return d;
}

CVector3d CViewDefinition::ViewToModelVector(const CVector3d& v) const
{
    // Only the axes take part and not the eye, because a vector has no position.
    return CVector3d(v.X(), CVector3d(m_xvec), v.Y(), CVector3d(m_yvec), v.Z(), CVector3d(m_zvec));
}

CPoint3d CViewDefinition::ScreenPointToViewPlane(const CPoint2d& window) const
{
    // The result is in view coordinates around the viewport centre. Window y grows downwards and
    // view y upwards, so the y difference is reversed.
    return CPoint3d(m_scale * (window.X() - m_xCenter), m_scale * (m_yCenter - window.Y()), 0.0);
}

CPoint3d CViewDefinition::ScreenPointToNearPlane(double x, double y) const
{
    double left, right, bottom, top;
    GetProjectionExtents(left, right, bottom, top);
    const double width = m_viewport[2];
    const double height = m_viewport[3];
    // Window x from 0 to width runs linearly from left to right, and y from height up to 0 runs
    // from bottom to top. The viewport's origin is left out, so x and y count from its upper left
    // corner.
    const double u = left + (right - left) * x / width;
    const double v = bottom + (top - bottom) * (height - y) / height;
    // The view looks along -z, so the near plane lies at -m_near on that axis.
    return m_camera.GetEye() +
           CVector3d(u, CVector3d(m_xvec), v, CVector3d(m_yvec), -m_near, CVector3d(m_zvec));
}

CPoint3d CViewDefinition::ScreenPointToNearPlane(const CPoint2d& window) const
{
    return ScreenPointToNearPlane(window.X(), window.Y());
}

// The projection is applied after the view transformation, hence the order of the product. The
// reference stays valid as long as the view, but its contents change with the next rebuild.
const CMatrix4x4& CViewDefinition::GetCompositeMatrix()
{
    if (m_compositeDirty)
    {
        CTransformation view;
        // A negative answer means that the camera has no usable transformation; the identity then
        // takes its place.
        if (m_camera.GetViewTransformation(&view, true) < 0.0)
            view.SetIdentity();
        m_compositeMatrix = m_projectionMatrix * MatrixOf(view);
        // The inverse belongs to the old product, so it goes stale here too.
        m_compositeInverseDirty = true;
        m_compositeDirty = false;
    }
    return m_compositeMatrix;
}

bool CViewDefinition::Project(const CPoint3d& model, CPoint3d& window)
{
    const CMatrix4x4& m = GetCompositeMatrix();
    double v[4] = {model.X(), model.Y(), model.Z(), 1.0};
    m.Transform(v);
    bool bDivided = std::fabs(v[3]) > 1e-10;
    // The fourth component is 0 for a point in the plane of the eye in perspective. Such a point
    // stays undivided, and the false result says that window is no real position.
    if (bDivided)
    {
        v[0] /= v[3];
        v[1] /= v[3];
        v[2] /= v[3];
    }
    const double width = m_viewport[2];
    const double height = m_viewport[3];
    const double x = (v[0] + 1.0) * width / 2.0 + m_viewport[0];
    // Flips y to grow downwards: in an 800 x 600 viewport at the origin, the middle of the view
    // lands on (400, 300) and its top edge on y = 0. The depth is mapped from -1..1 to 0..1.
    const double y = height - ((v[1] + 1.0) * height / 2.0 + m_viewport[1]);
    window = CPoint3d(x, y, (v[2] + 1.0) / 2.0);
    return bDivided;
}

bool CViewDefinition::UnProject(const CPoint3d& window, CPoint3d& model)
{
    if (m_compositeDirty || m_compositeInverseDirty)
    {
        const CMatrix4x4& m = GetCompositeMatrix();
        CMatrix4x4 inverse;
        // The flag is cleared only after a successful inversion, so a matrix that cannot be
        // inverted is tried again on the next call. model is not touched here.
        if (!m.GetInverse(inverse))
            return false;
        m_compositeInverse = inverse;
        m_compositeInverseDirty = false;
    }
    const double width = m_viewport[2];
    const double height = m_viewport[3];
    // Undoes the window mapping of Project step by step; a change to one must be made in the
    // other.
    double v[4] = {2.0 * (window.X() - m_viewport[0]) / width - 1.0,
                   2.0 * (height - window.Y() - m_viewport[1]) / height - 1.0, 2.0 * window.Z() - 1.0, 1.0};
    m_compositeInverse.Transform(v);
    // Written as a negated comparison so that a value that is no number, as an empty viewport can
    // produce, is caught as well.
    if (!(std::fabs(v[3]) > 1e-10))
    {
        model = CPoint3d(v[0], v[1], v[2]);
        return false;
    }
    model = CPoint3d(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
    return true;
}

// Depth 0 puts q on the near plane. In perspective the ray leaves the eye through q; in a parallel
// view all rays share the camera's direction, and the start is moved back by the near distance
// into the plane of the eye.
CRay3d CViewDefinition::GetPickRay(const CPoint2d& window)
{
    CPoint3d q;
    UnProject(CPoint3d(window.X(), window.Y(), 0.0), q);
    const CPoint3d& eye = m_camera.GetEye();
    if (m_camera.GetPerspective())
    {
        CUnitVector3d direction(q - eye);
        // When q falls on the eye there is no direction to normalise, and +Z is used.
        if (!direction.IsNonZero())
            direction = CUnitVector3d(0.0, 0.0, 1.0);
        return CRay3d(eye, direction);
    }
    const CUnitVector3d direction = m_camera.GetDirection();
    return CRay3d(q - CVector3d(direction) * m_near, direction);
}

// Meets the pick ray with the plane through ref that is square to the view direction. When they do
// not meet, the answer is the origin.
CPoint3d CViewDefinition::ScreenPointAtDepth(const CPoint2d& window, const CPoint3d& ref)
{
    const CRay3d ray = GetPickRay(window);
    const CPlane plane(ref, m_camera.GetDirection());
    CPoint3d hit;
    if (!plane.Intersect(ray, hit))
        return CPoint3d(0.0, 0.0, 0.0);
    return hit;
}

// Fills planes with left, right, bottom, top and the plane of the eye, their normals pointing
// outwards, so a point within the rectangle is on the negative side of the four sides. The corners
// come from ScreenPointToNearPlane, which needs x0 < x1 and y0 < y1 for the sides to be told
// apart; the corner overload below sorts them.
void CViewDefinition::GetPickPlanes(double x0, double x1, double y0, double y1, CPlane planes[6])
{
    const CPoint3d& eye = m_camera.GetEye();
    if (!m_camera.GetPerspective())
    {
        // Window y grows downwards: (x0, y1) is the rectangle's lower left, (x1, y0) its upper right.
        const CPoint3d p0 = ScreenPointToNearPlane(x0, y1);
        const CPoint3d p1 = ScreenPointToNearPlane(x1, y0);
        // The side planes of a parallel view keep the directions of the view axes, so two opposite
        // corners are enough.
        planes[0] = CPlane(p0, -m_xvec);
        planes[1] = CPlane(p1, m_xvec);
        planes[2] = CPlane(p0, -m_yvec);
        planes[3] = CPlane(p1, m_yvec);
    }
    else
    {
        const CPoint3d corners[4] = {ScreenPointToNearPlane(x0, y1), ScreenPointToNearPlane(x1, y1),
                                     ScreenPointToNearPlane(x1, y0), ScreenPointToNearPlane(x0, y0)};
        // Lets the loop orient each plane by testing a known inner point, so the result does not
        // hang on the order of the corners in the cross product.
        const CPoint3d inside = ScreenPointToNearPlane((x0 + x1) / 2.0, (y0 + y1) / 2.0);
        // Each side through the eye and two corners: left (upper left, lower left), right, bottom, top.
        const int sides[4][2] = {{3, 0}, {1, 2}, {0, 1}, {2, 3}};
        for (int i = 0; i < 4; ++i)
        {
            const CVector3d a = corners[sides[i][0]] - eye;
            const CVector3d b = corners[sides[i][1]] - eye;
            CUnitVector3d normal(a.Cross(b));
            CPlane plane(eye, normal);
            // Outward: the middle of the rectangle lies on the negative side.
            if (plane.SignedDistanceTo(inside) > 0.0)
                plane.Reverse();
            planes[i] = plane;
        }
    }
    // The z axis points from the target to the eye, so whatever lies behind the eye is outside.
    planes[4] = CPlane(eye, m_zvec);
    planes[5].m_a = 0.0;
    planes[5].m_b = 0.0;
    planes[5].m_c = 0.0;
    planes[5].m_d = FLT_MAX;
}

void CViewDefinition::GetPickPlanes(const CPoint2d& corner0, const CPoint2d& corner1, CPlane planes[6])
{
    // Sorting lets the rectangle be dragged in whichever direction.
    GetPickPlanes(std::min(corner0.X(), corner1.X()), std::max(corner0.X(), corner1.X()),
                  std::min(corner0.Y(), corner1.Y()), std::max(corner0.Y(), corner1.Y()), planes);
}

void CViewDefinition::GetPickPlanes(const CPoint2d& window, double aperture, CPlane planes[6])
{
    // The aperture is the full side of the square: 10 around x = 100 spans 95 to 105.
    const double half = aperture / 2.0;
    GetPickPlanes(window.X() - half, window.X() + half, window.Y() - half, window.Y() + half, planes);
}

// Reads the six planes off the rows of the composite matrix. A point is inside when each of its
// first three transformed components lies between -w and w, and w comes from row 3, so each plane
// is row 3 plus or minus another row.
void CViewDefinition::UpdateFrustumPlanes()
{
    const CMatrix4x4& m = GetCompositeMatrix();
    auto row = [&m](int i, double out[4])
    {
        for (int c = 0; c < 4; ++c)
            out[c] = m[4 * c + i];
    };
    double r0[4], r1[4], r2[4], r3[4];
    row(0, r0);
    row(1, r1);
    row(2, r2);
    row(3, r3);
    auto plane = [&](const double* a, double sign)
    {
        // The minus signs turn the normals outwards, as in GetPickPlanes. Sign 1.0 stands for the
        // lower limit (-w) and -1.0 for the upper one.
        return PlaneOf(-(r3[0] + sign * a[0]), -(r3[1] + sign * a[1]), -(r3[2] + sign * a[2]),
                       -(r3[3] + sign * a[3]));
    };
    m_leftFrustumPlane = plane(r0, 1.0);
    m_rightFrustumPlane = plane(r0, -1.0);
    m_bottomFrustumPlane = plane(r1, 1.0);
    m_topFrustumPlane = plane(r1, -1.0);
    m_nearFrustumPlane = plane(r2, 1.0);
    m_farFrustumPlane = plane(r2, -1.0);
}

// ---- setters

void CViewDefinition::SetViewportSize(int width, int height)
{
    SetViewport(0, 0, width, height);
}

void CViewDefinition::SetViewport(int x, int y, int width, int height)
{
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    Update();
}

// The extents are those at the near plane. They are stored even when bAdjust is false, but are
// then not used.
void CViewDefinition::SetAdjustedFrustum(bool bAdjust, double left, double right, double bottom, double top)
{
    m_bAdjustFrustum = bAdjust;
    m_adjustedLeft = left;
    m_adjustedRight = right;
    m_adjustedBottom = bottom;
    m_adjustedTop = top;
    Update();
}

void CViewDefinition::SetPerspective(bool bPerspective)
{
    m_camera.SetPerspective(bPerspective);
    Update();
}

void CViewDefinition::SetFOV(double fov)
{
    m_camera.SetFOV(fov);
    Update();
}

// For parallel views only. While an adjusted frustum is on, its height still decides what is
// shown.
void CViewDefinition::SetParallelHeight(double height)
{
    KV_ASSERT(!m_camera.GetPerspective());
    m_camera.SetHeight(height);
    Update();
}

// The value is an angle in perspective and a height in a parallel view. The Update inside
// SetViewport still sees the old one, so a second Update has to follow. Unlike ResizeViewport,
// nothing is adapted to the new shape.
void CViewDefinition::SetViewportAndExtent(double value, int width, int height)
{
    SetViewport(0, 0, width, height);
    if (m_camera.GetPerspective())
        m_camera.SetFOV(value);
    else
        m_camera.SetHeight(value);
    Update();
}

void CViewDefinition::SetEyeTargetUp(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up)
{
    m_camera.SetEyeTargetUp(eye, target, CUnitVector3d(up));
    Update();
}

void CViewDefinition::SetEyeDirectionUp(const CPoint3d& eye, const CVector3d& direction, const CVector3d& up)
{
    m_camera.SetEyeDirectionUp(eye, CUnitVector3d(direction), CUnitVector3d(up));
    Update();
}

void CViewDefinition::SetCamera(const CCamera& camera)
{
    m_camera = camera;
    Update();
}

void CViewDefinition::CopyCamera(const CViewDefinition& other)
{
    // Takes over the camera alone; viewport, near and far distance and adjusted frustum stay this
    // view's own.
    SetCamera(other.m_camera);
}

void CViewDefinition::TransformCamera(const CTransformation& t)
{
    m_camera.Transform(t);
    Update();
}

void CViewDefinition::ScaleCamera(double factor, const CPoint3d& center)
{
    m_camera.Scale(factor, center);
    Update();
}

void CViewDefinition::ScaleCamera(double factor)
{
    m_camera.Scale(factor);
    Update();
}

void CViewDefinition::MoveCamera(const CVector3d& v)
{
    // Moving eye and target by -v makes the model appear to move by v.
    m_camera.SetEyeTargetUp(m_camera.GetEye() - v, m_camera.GetTarget() - v, m_camera.GetUp());
    Update();
}

// The angle is in radians here, while RotateAboutViewAxis takes degrees. The pivot becomes the new
// target, so the view also turns to look at it.
void CViewDefinition::OrbitAbout(const CPoint3d& pivot, const CVector3d& axis, double angle)
{
    const CTransformation t = CTransformation::Rotation(pivot, CUnitVector3d(axis), angle);
    CPoint3d eye = m_camera.GetEye();
    CUnitVector3d up = m_camera.GetUp();
    t.Transform(eye);
    t.Transform(up);
    m_camera.SetEyeTargetUp(eye, pivot, up);
    Update();
}

void CViewDefinition::RotateAboutViewAxis(int axis, double degrees)
{
    // 1 is the x axis, 2 the y axis, and any other number the z axis, as of the last Update. The
    // rotation runs about the target, which stays where it is.
    const CUnitVector3d& about = axis == 1 ? m_xvec : axis == 2 ? m_yvec : m_zvec;
    const CTransformation t = CTransformation::Rotation(m_camera.GetTarget(), about, degrees * kViewDegree);
    CPoint3d eye = m_camera.GetEye();
    CUnitVector3d up = m_camera.GetUp();
    t.Transform(eye);
    t.Transform(up);
    m_camera.SetEyeTargetUp(eye, m_camera.GetTarget(), up);
    Update();
}

// A positive factor shows more of the model. A 2D view changes its scale and a parallel view its
// height, both by 1 + factor; otherwise the camera backs off, by 25 for a distance of 100 and a
// factor of 0.25. The distance counts only in that last case.
void CViewDefinition::Zoom(double distance, double factor)
{
    if (m_camera.Is2d())
    {
        m_camera.Set2d(true, m_camera.Get2dScale() * (1.0 + factor), m_camera.Get2dXCenter(),
                       m_camera.Get2dYCenter());
    }
    else if (!m_camera.GetPerspective())
    {
        m_camera.SetHeight(CurrentParallelHeight() * (1.0 + factor));
    }
    else
    {
        CVector3d v = m_camera.GetTarget() - m_camera.GetEye();
        v.SetLength(distance * factor);
        m_camera.SetEyeTargetUp(m_camera.GetEye() - v, m_camera.GetTarget() - v, m_camera.GetUp());
    }
    Update();
}

// Like Zoom, but the point under the window position stays in place. The parallel test comes first
// here, so the 2D branch is reached only by perspective cameras, whereas Zoom tests for 2D first.
void CViewDefinition::ZoomAbout(const CPoint2d& window, double distance, double factor)
{
    CPoint3d eye = m_camera.GetEye();
    CPoint3d target = m_camera.GetTarget();
    if (!m_camera.GetPerspective())
    {
        const CPoint3d q = ScreenPointAtDepth(window, eye);
        // The offset of the eye from q has to grow by the same factor as the height. With an
        // offset of 10, a height of 100 and a factor of 0.5 they become 15 and 150, and q keeps
        // its place at a tenth of the height.
        const CVector3d w = (eye - q) * factor;
        // A factor of -1 or less would leave no positive height.
        if (factor > -1.0)
            m_camera.SetHeight(CurrentParallelHeight() * (1.0 + factor));
        eye += w;
        target += w;
    }
    else if (!m_camera.Is2d())
    {
        // Points on the pick ray keep their window position when the eye slides along that ray.
        const CVector3d w = CVector3d(GetPickRay(window).GetDirection()) * (distance * factor);
        eye -= w;
        target -= w;
    }
    else
    {
        double nx, ny;
        NormalizedPoint(window.X(), window.Y(), nx, ny);
        m_camera.Zoom2dAbout(nx, ny, factor);
    }
    m_camera.SetEyeTargetUp(eye, target, m_camera.GetUp());
    Update();
}

void CViewDefinition::NormalizedPoint(double x, double y, double& nx, double& ny) const
{
    const double width = m_viewport[2];
    const double height = m_viewport[3];
    // Maps the window to -1..1 with y upwards, the units of the camera's 2D functions: x = 600 of
    // 800 gives 0.5.
    nx = 2.0 * x / width - 1.0;
    ny = 2.0 * (height - y) / height - 1.0;
}

void CViewDefinition::Set2d(bool b2d, double scale, double xCenter, double yCenter)
{
    m_camera.Set2d(b2d, scale, xCenter, yCenter);
    Update();
}

void CViewDefinition::Set2dCenter(double xCenter, double yCenter)
{
    m_camera.Set2dCenter(xCenter, yCenter);
    Update();
}

void CViewDefinition::Pan2d(double dx, double dy)
{
    // The whole viewport is 2 units wide, so 80 of 800 pixels pan by 0.2. The sign of dy is passed
    // on as it comes.
    m_camera.Pan2d(2.0 * dx / m_viewport[2], 2.0 * dy / m_viewport[3]);
    Update();
}

void CViewDefinition::Zoom2dTo(double x, double y, double factor)
{
    double nx, ny;
    NormalizedPoint(x, y, nx, ny);
    m_camera.Zoom2dTo(nx, ny, factor);
    Update();
}

void CViewDefinition::Zoom2dAbout(double x, double y, double factor)
{
    double nx, ny;
    NormalizedPoint(x, y, nx, ny);
    m_camera.Zoom2dAbout(nx, ny, factor);
    Update();
}

// Fits the near and far distances to a box around the model, measured along the view direction. It
// depends on the camera, so it has to be called again after the camera moves as well as when the
// box changes.
void CViewDefinition::SetDepthRange(const CBoundingBox3d& box)
{
    double newNear = -0.5;
    double newFar = 0.5;
    if (!box.IsEmpty())
    {
        const CPoint3d& eye = m_camera.GetEye();
        const CVector3d direction(m_camera.GetDirection());
        double smallest = 0.0;
        double largest = 0.0;
        // A box reaches its least and greatest depth at corners, so the eight of them suffice.
        for (int i = 0; i < 8; ++i)
        {
            const double depth = (box.GetCorner(i) - eye).Dot(direction);
            smallest = i == 0 ? depth : std::min(smallest, depth);
            largest = i == 0 ? depth : std::max(largest, depth);
        }
        // The margin of 0.5 on each side keeps a flat box from giving an empty range.
        newNear = smallest - 0.5;
        newFar = largest + 0.5;
    }
    // An unchanged range skips the Update and so leaves the cached matrices valid.
    const bool bSame = std::fabs(newNear - m_modelNear) < g_lengthTolerance &&
                       std::fabs(newFar - m_modelFar) < g_lengthTolerance;
    m_modelNear = newNear;
    m_modelFar = newFar;
    if (bSame)
        return;
    if (!m_bUseForcedNearFar)
    {
        // A model wholly behind the eye gives no usable far distance, and the present one remains
        // the base. Likewise a near value at or behind the eye is replaced by a thousandth of the
        // far distance.
        if (newFar > 0.01)
            m_far = newFar;
        const double n = newNear > 0.01 ? newNear : m_far / 1000.0;
        m_near = 0.9 * n;
        m_far = 1.1 * m_far;
        // Limits far / near to 1000 to keep depth precision, by moving the near plane out. A range
        // of 5 to 20000 is first widened to 4.5 and 22000, and near then becomes 22.
        if (m_far / m_near > 1000.0)
            m_near = m_far / 1000.0;
    }
    Update();
}

double CViewDefinition::ResizeViewport(int width, int height)
{
    return ResizeFrom(m_viewport[2], m_viewport[3], width, height);
}

double CViewDefinition::ResizeViewportToFrame(int width, int height)
{
    const double c = m_camera.GetAspectRatio();
    // A camera without an aspect ratio of its own is resized by the full viewport. The negated
    // comparison also catches a value that is no number.
    if (!(std::fabs(c) >= g_lengthTolerance) || !std::isfinite(c))
        return ResizeViewport(width, height);
    // The part of the old viewport that the camera frame (width / height = c) covers: the whole height
    // of a viewport wider than the frame, else the whole width.
    double oldWidth = m_viewport[2];
    double oldHeight = m_viewport[3];
    if (oldWidth > 0.0 && oldHeight > 0.0)
    {
        // A 1000 x 500 viewport with c = 1.5 is wider than the frame, so the frame covers 750 x
        // 500 of it.
        if (oldWidth / oldHeight > c)
            oldWidth = std::trunc(oldHeight * c);
        else
            oldHeight = std::trunc(oldWidth / c);
    }
    return ResizeFrom(oldWidth, oldHeight, width, height);
}

double CViewDefinition::ResizeFrom(double oldWidth, double oldHeight, int width, int height)
{
    // Taken before anything changes: the caller gets the angle or height that was in force until
    // now.
    const double previous = m_camera.GetPerspective() ? m_camera.GetFOV() : CurrentParallelHeight();
    // Only a resize between two real viewports keeps the visible width; the first sizing (or a
    // viewport shrunk to nothing) changes no angle.
    if (oldWidth > 0.0 && oldHeight > 0.0 && width > 0 && height > 0)
    {
        const double r0 = oldHeight / oldWidth;
        const double r1 = static_cast<double>(height) / width;
        // Only a viewport that becomes taller in proportion needs a correction. From 800 x 400 to
        // 800 x 800 the ratio doubles, so a parallel height of 10 becomes 20 and the width shown
        // stays the same. In perspective it is the tangent of the half angle that doubles, and 90
        // degrees become about 126.9.
        if (r0 < r1)
        {
            if (m_camera.GetPerspective())
                m_camera.SetFOV(2.0 * std::atan(r1 / r0 * std::tan(m_camera.GetFOV() / 2.0 * kViewDegree)) /
                                kViewDegree);
            else
                m_camera.SetHeight(CurrentParallelHeight() * (r1 / r0));
            Update();
        }
    }
    SetViewport(0, 0, width, height);
    return previous;
}

// ---- derived state

void CViewDefinition::Update()
{
    double height = m_viewport[3];
    if (height > 0.0)
    {
        m_aspectRatio = m_viewport[2] / height;
    }
    else
    {
        // An empty viewport gets neutral values, so that the divisions by height below stay
        // defined.
        m_aspectRatio = 1.0;
        height = 1.0;
    }
    m_scale3 = 2.0 * std::tan(m_camera.GetVerticalFOV(m_aspectRatio) / 2.0 * kViewDegree);
    m_camera.MakeValid();

    // A right-handed set of axes with z pointing towards the eye. The y axis is computed afresh
    // from the other two, so it is square to them even when the camera's up vector leans.
    m_zvec = CUnitVector3d(m_camera.GetEye() - m_camera.GetTarget());
    m_xvec = CUnitVector3d(CVector3d(m_camera.GetUp()).Cross(CVector3d(m_zvec)));
    m_yvec = CUnitVector3d(m_zvec.Cross(CVector3d(m_xvec)));

    if (m_camera.GetPerspective())
    {
        // Model units per pixel; in perspective this holds only at the distance of the target.
        // m_width is kept up to date for parallel views alone.
        m_scale = m_camera.GetTargetDistance() * m_scale3 / height;
    }
    else
    {
        const double h = CurrentParallelHeight();
        m_scale = h / height;
        m_width = h * m_aspectRatio;
    }
    m_xCenter = m_viewport[0] + m_viewport[2] / 2.0;
    m_yCenter = m_viewport[1] + m_viewport[3] / 2.0;

    double l, r, b, t;
    GetProjectionExtents(l, r, b, t);
    const double n = m_near;
    const double f = m_far;
    CMatrix4x4 p;
    // Only the entries that differ from zero are set below.
    for (double& e : p.m_m)
        e = 0.0;
    if (m_camera.GetPerspective())
    {
        // The usual perspective matrix, stored by columns. The -1 in p[11] puts the distance in
        // front of the eye into the fourth component, by which Project divides; p[8] and p[9]
        // carry the shift of an off-centre window. Near maps to -1 and far to 1.
        p[0] = 2.0 * n / (r - l);
        p[5] = 2.0 * n / (t - b);
        p[8] = (r + l) / (r - l);
        p[9] = (t + b) / (t - b);
        p[10] = -(f + n) / (f - n);
        p[11] = -1.0;
        p[14] = -2.0 * f * n / (f - n);
    }
    else
    {
        p[0] = 2.0 / (r - l);
        p[5] = 2.0 / (t - b);
        p[10] = -2.0 / (f - n);
        p[12] = -(r + l) / (r - l);
        p[13] = -(t + b) / (t - b);
        p[14] = -(f + n) / (f - n);
        // Keeps the fourth component at 1, so a parallel view does not shrink with distance.
        p[15] = 1.0;
    }
    m_projectionMatrix = p;
    // Only marks the matrices, so several setters in a row cost a single rebuild at the next use.
    m_compositeDirty = true;
    m_compositeInverseDirty = true;
}
