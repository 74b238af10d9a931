/*
 * Draws helper geometry for a sketch view: segments kept visible outside the camera's depth range,
 * rays and infinite lines, styled segments with arrow heads, axis guides and point markers; it
 * also picks a camera up vector. An infinite line is taken into eye coordinates, cut against the
 * view volume by ComputeViewVolumeCrossings, and drawn as a piece inside plus pieces flattened
 * onto the near or far plane. The crossings travel between these steps in a CViewVolumeClip, whose
 * parameters count from the line's origin and whose flags tell which of them are set.
 */
#include "model/draw/graphicutils.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/sketchcs.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::geometry::g_lengthToleranceSquared;
using tavrel::utils::CColor;

namespace
{

// The planes are moved slightly into the depth range, so that geometry laid on them is not lost to
// GL's own clipping: with near 1 and far 1000, segments use 1.0001 and 999.9.
constexpr double kSegmentNearFactor = 1.0001;
constexpr double kSegmentFarFactor = 0.9999;
constexpr double kLineNearFactor = 1.0001;
constexpr double kLineFarFactor = 0.9997;
constexpr double kDegenerateCameraDistance = 1e-10;
constexpr int kArrowPixels = 5;
constexpr unsigned short kSolidPattern = 0xFFFF;
constexpr unsigned short kDottedPattern = 0x8888;
constexpr double kGuideWidth = 1.0;

// ---- the clipping planes of segments, across the view direction

// The plane at factor x distance from the eye along the view direction, with that direction as normal.
CPlane CameraPlane(const CViewDefinition& vd, double distance)
{
    const CCamera& camera = vd.GetCamera();
    const CUnitVector3d direction = camera.GetDirection();
    return CPlane(CPoint3d(camera.GetEye(), distance, direction), direction);
}

// The normal is the view direction, so signed distances grow away from the eye: negative is in
// front of the near plane, positive is beyond the far one.
CPlane NearPlaneOf(ISketchView* pView)
{
    const CViewDefinition& vd = *pView->GetViewDefinition();
    return CameraPlane(vd, kSegmentNearFactor * vd.GetNear());
}

CPlane FarPlaneOf(ISketchView* pView)
{
    const CViewDefinition& vd = *pView->GetViewDefinition();
    return CameraPlane(vd, kSegmentFarFactor * vd.GetFar());
}

// Orthogonally in a parallel projection, along the line from the eye in perspective; the plane's
// reference point when that line misses it.
CPoint3d ProjectToPlane(ISketchView* pView, const CPlane& plane, const CPoint3d& p)
{
    const CCamera& camera = pView->GetViewDefinition()->GetCamera();
    if (!camera.GetPerspective())
        return plane.ProjectPoint(p);
    const CUnitVector3d toPoint(camera.GetEye(), p);
    CPoint3d hit;
    if (toPoint.IsNonZero() && plane.Intersect(camera.GetEye(), toPoint, hit))
        return hit;
    return plane.GetPoint();
}

CPoint3d IntersectPlane(const CPlane& plane, const CPoint3d& p, const CPoint3d& q)
{
    // p and q only give the line, which does not end at them. The plane's reference point stands
    // in when they coincide or the line runs parallel to the plane.
    const CUnitVector3d direction(p, q);
    CPoint3d hit;
    if (direction.IsNonZero() && plane.Intersect(p, direction, hit))
        return hit;
    return plane.GetPoint();
}

// ---- infinite lines

// Flattens an eye-space point onto the plane z = Z: along the ray from the eye in perspective, straight
// along z in parallel. A point level with the eye has no image there.
bool Flatten(CPoint3d& p, double Z, bool bPerspective)
{
    if (bPerspective)
    {
        if (!(p.m_z < 0.0))
            return false;
        // With Z = -100 the point (2, 1, -50) gets k = 2 and lands on (4, 2, -100), which the eye
        // sees in the same place.
        const double k = Z / p.m_z;
        p.m_x *= k;
        p.m_y *= k;
    }
    p.m_z = Z;
    return true;
}

// What the pieces beyond the inside stretch are built from, in eye coordinates.
struct EyeLine
{
    CViewVolumeClip& volume;
    bool bRay;
    bool bPerspective;
    double nearZ;
    double farZ;

    CPoint3d At(double t) const { return volume.m_line.GetPoint(t); }
    CPoint3d Origin() const { return volume.m_line.GetOrigin(); }
    // The vanishing point: where the line through the eye along the direction meets the far plane.
    bool VanishingPoint(CPoint3d& vp) const
    {
        const CUnitVector3d& d = volume.m_line.GetDirection();
        if (std::fabs(d.m_z) < tavrel::geometry::DivideByZeroTol)
            return false;
        // Reversing the direction also reverses k, so both ends of a line share this point. With
        // farZ = -100 the direction (0.6, 0, -0.8) gives k = -100 / -0.8 = 125 and the point (75,
        // 0, -100).
        const double k = farZ / d.m_z;
        vp = CPoint3d(d.m_x * k, d.m_y * k, farZ);
        return true;
    }
    bool OnFar(CPoint3d p, CPoint3d& out) const
    {
        out = p;
        return Flatten(out, farZ, bPerspective);
    }
    bool OnNear(CPoint3d p, CPoint3d& out) const
    {
        out = p;
        return Flatten(out, nearZ, bPerspective);
    }
};

struct LineStyle
{
    unsigned short pattern;
    CColor color;
    double width;
};

void DrawPiece(ISketchView* pView, const CPoint3d& a, const CPoint3d& b, const LineStyle& style)
{
    DrawStyledSegment(pView, a, b, style.color, style.pattern, false, false, style.width);
}

// No stretch inside the volume: the line passes the side pyramid wholly beyond the far plane or wholly in
// front of the near plane.
void DrawOutsidePiece(ISketchView* pView, const EyeLine& line, const LineStyle& style)
{
    const CViewVolumeClip& v = line.volume;
    const bool bSecond = v.m_sideFlag2 != 0;
    // The crossings are stored in order, so a second one at or before the origin puts the whole
    // piece behind the ray's start.
    if (line.bRay && bSecond && v.m_s2 <= 0.0)
        return;
    const bool bFromOrigin = line.bRay && v.m_s1 <= 0.0;
    const CPoint3d first = bFromOrigin ? line.Origin() : line.At(v.m_s1);
    CPoint3d q1, q2;
    if (line.At(v.m_s1).m_z < line.farZ)
    {
        if (!line.OnFar(first, q1))
            return;
        // With a single side crossing the line runs on without leaving the pyramid, so its image
        // ends at the vanishing point.
        if (bSecond ? !line.OnFar(line.At(v.m_s2), q2) : !line.VanishingPoint(q2))
            return;
    }
    else
    {
        if (!line.OnNear(first, q1))
            return;
        // With one side crossing the line leaves the pyramid towards the eye plane: its second end is
        // taken at the (possibly moved) origin, which lies just in front of the eye.
        if (!line.OnNear(bSecond ? line.At(v.m_s2) : line.Origin(), q2))
            return;
    }
    DrawPiece(pView, q1, q2, style);
}

// The stretch inside the volume is drawn already: what lies beyond the far plane and in front of the
// near plane, flattened onto them.
void DrawBeyondPieces(ISketchView* pView, const EyeLine& line, const LineStyle& style)
{
    const CViewVolumeClip& v = line.volume;
    // m is the later side crossing. m_s2 is read only when its flag is set, because a single
    // crossing leaves it unwritten.
    const double m = v.m_sideFlag2 != 0 ? std::max(v.m_s1, v.m_s2) : v.m_s1;
    CPoint3d q1, q2;
    if (v.m_flag1 == kViewVolumeFar)
    {
        // The line comes from beyond the far plane.
        if (!(line.bRay && v.m_t1 <= 0.0))
        {
            // The far piece ends at t1, where the inside stretch begins. Its other end is the
            // ray's origin, a side crossing before t1, or the vanishing point when neither bounds
            // the line.
            q1 = line.At(v.m_t1);
            bool bEnd = false;
            if (line.bRay && v.m_s1 <= 0.0)
                bEnd = line.OnFar(line.Origin(), q2);
            else if (v.m_sideFlag1 != 0 && v.m_s1 < v.m_t1)
                bEnd = line.OnFar(line.At(v.m_s1), q2);
            else if (line.bRay)
                bEnd = line.OnFar(line.Origin(), q2);
            else
                bEnd = line.VanishingPoint(q2);
            if (bEnd)
                DrawPiece(pView, q1, q2, style);
        }
    }
    else if (v.m_flag2 == kViewVolumeFar)
    {
        // The line goes off beyond the far plane.
        bool bStart = true;
        // Here the ray starts already beyond the far plane. A side crossing between t2 and the
        // origin means that the line left the pyramid before the ray began, so nothing of it is in
        // view.
        if (line.bRay && v.m_t2 <= 0.0)
            bStart = !(m <= 0.0 && m >= v.m_t2) && line.OnFar(line.Origin(), q1);
        else
            q1 = line.At(v.m_t2);
        const bool bEnd =
            v.m_sideFlag1 != 0 && m >= v.m_t2 ? line.OnFar(line.At(m), q2) : line.VanishingPoint(q2);
        if (bStart && bEnd)
            DrawPiece(pView, q1, q2, style);
    }

    if (v.m_flag1 == kViewVolumeNear)
    {
        // The line comes from in front of the near plane.
        if (line.bRay && v.m_t1 <= 0.0)
            return;
        // The near piece reaches back to the origin when the ray starts after the side crossing,
        // otherwise to the crossing itself. An infinite line without a side crossing gets no near
        // piece.
        const bool bEnd = line.bRay && v.m_s1 <= 0.0 ? line.OnNear(line.Origin(), q2)
                                                     : v.m_sideFlag1 != 0 && line.OnNear(line.At(v.m_s1), q2);
        if (bEnd)
            DrawPiece(pView, line.At(v.m_t1), q2, style);
        return;
    }
    if (v.m_flag2 == kViewVolumeNear && v.m_sideFlag1 != 0)
    {
        // The line goes off in front of the near plane.
        if (line.bRay && v.m_t2 <= 0.0)
        {
            // The ray starts in front of the near plane, so it shows only from its origin to the
            // side crossing, and only when that crossing lies ahead.
            if (m > 0.0 && line.OnNear(line.Origin(), q1) && line.OnNear(line.At(m), q2))
                DrawPiece(pView, q1, q2, style);
            return;
        }
        if (line.OnNear(line.At(m), q2))
            DrawPiece(pView, line.At(v.m_t2), q2, style);
    }
}

// The four side planes and the two depth planes in the order the crossings are searched.
struct VolumePlane
{
    int flag;
    CPlane plane;
};

// The order matters: FindCrossings is given the first four to search the sides alone, and it
// expects the near plane after the others.
void BuildVolumePlanes(const CViewVolumeClip& v, VolumePlane planes[6])
{
    const double d = v.m_distance;
    const CPoint3d A(v.m_xMin, v.m_yMin, -d), B(v.m_xMin, v.m_yMax, -d), C(v.m_xMax, v.m_yMax, -d),
        D(v.m_xMax, v.m_yMin, -d);
    const CPoint3d eye(0, 0, 0);
    const CUnitVector3d xAxis(1, 0, 0), yAxis(0, 1, 0), zAxis(0, 0, 1);
    // In a parallel projection d is 0, which puts the corners level with the eye. Planes through
    // them and the eye would all be z = 0, so the sides are built from the axes instead.
    if (d == 0.0)
    {
        planes[0] = {kViewVolumeLeft, CPlane(A, xAxis)};
        planes[1] = {kViewVolumeTop, CPlane(B, yAxis)};
        planes[2] = {kViewVolumeRight, CPlane(C, xAxis)};
        planes[3] = {kViewVolumeBottom, CPlane(D, yAxis)};
    }
    else
    {
        planes[0] = {kViewVolumeLeft, CPlane(A, B, eye)};
        planes[1] = {kViewVolumeTop, CPlane(B, C, eye)};
        planes[2] = {kViewVolumeRight, CPlane(C, D, eye)};
        planes[3] = {kViewVolumeBottom, CPlane(D, A, eye)};
    }
    planes[4] = {kViewVolumeFar, CPlane(CPoint3d(0, 0, v.m_zMin), zAxis)};
    planes[5] = {kViewVolumeNear, CPlane(CPoint3d(0, 0, v.m_zMax), zAxis)};
}

// The parameter of the line's crossing with a plane, when it crosses.
bool CrossingOf(const CViewVolumeClip& v, const CPlane& plane, double& t, CPoint3d& point)
{
    if (!plane.Intersect(v.m_line, t))
        return false;
    point = v.m_line.GetPoint(t);
    t = (point - v.m_line.GetOrigin()).Dot(CVector3d(v.m_line.GetDirection()));
    return true;
}

// Up to two crossings with distinct parameters, in the planes' order, whose points lie in the volume (by
// depth too with bCheckDepth). The near plane counts only after exactly one other.
int FindCrossings(const CViewVolumeClip& v, const VolumePlane* planes, int count, bool bCheckDepth,
                  double t[2], int flags[2])
{
    int found = 0;
    for (int i = 0; i < count && found < 2; ++i)
    {
        if (planes[i].flag == kViewVolumeNear && found != 1)
            continue;
        double s;
        CPoint3d point;
        if (!CrossingOf(v, planes[i].plane, s, point) || !IsPointInViewVolume(v, point, bCheckDepth))
            continue;
        // A line through an edge of the volume meets two planes at one point. Counting it twice
        // would give a stretch of no length and hide the real second crossing.
        if (found == 1 && !(std::fabs(s - t[0]) > g_lengthTolerance))
            continue;
        t[found] = s;
        flags[found] = planes[i].flag;
        ++found;
    }
    return found;
}

void StoreInOrder(const double t[2], const int flags[2], double& t1, int& flag1, double& t2, int& flag2)
{
    // Parameters 7 (far) and 3 (left) come out as 3 left, then 7 far, so the first is where the
    // line enters and the second where it leaves.
    const int first = t[0] <= t[1] ? 0 : 1;
    t1 = t[first];
    flag1 = flags[first];
    t2 = t[1 - first];
    flag2 = flags[1 - first];
}

} // namespace

// ---- segments clipped at the near and far planes

CPoint3d ProjectToNearPlane(ISketchView* pView, const CPoint3d& p)
{
    return ProjectToPlane(pView, NearPlaneOf(pView), p);
}

CPoint3d IntersectNearPlane(ISketchView* pView, const CPoint3d& p, const CPoint3d& q)
{
    return IntersectPlane(NearPlaneOf(pView), p, q);
}

bool IsInFrontOfNearPlane(ISketchView* pView, const CPoint3d& p)
{
    return NearPlaneOf(pView).SignedDistanceTo(p) < 0.0;
}

CPoint3d ProjectToFarPlane(ISketchView* pView, const CPoint3d& p)
{
    return ProjectToPlane(pView, FarPlaneOf(pView), p);
}

bool IsBeyondFarPlane(ISketchView* pView, const CPoint3d& p)
{
    return FarPlaneOf(pView).SignedDistanceTo(p) > 0.0;
}

void DrawLineClippedToCamera(ISketchView* pView, const CPoint3d& p1, const CPoint3d& p2)
{
    if (pView == nullptr || pView->GetViewDefinition() == nullptr || p1.IsEqual(p2, g_lengthTolerance))
        return;
    const CCamera& camera = pView->GetViewDefinition()->GetCamera();
    // Sorting by depth along the sight leaves fewer cases: if A is not beyond the far plane,
    // neither is B, and if A is in front of the near plane, so is B.
    const CRay3d sight(camera.GetEye(), camera.GetDirection());
    // A is the farther point, B the nearer; p1 on a tie.
    const bool bSwap = sight.GetParameter(p2) > sight.GetParameter(p1);
    const CPoint3d& A = bSwap ? p2 : p1;
    const CPoint3d& B = bSwap ? p1 : p2;
    if (!IsBeyondFarPlane(pView, A))
    {
        if (IsInFrontOfNearPlane(pView, A))
            pView->DrawLine(ProjectToNearPlane(pView, A), ProjectToNearPlane(pView, B));
        else if (IsInFrontOfNearPlane(pView, B))
        {
            const CPoint3d C = IntersectNearPlane(pView, A, B);
            pView->DrawLine(A, C);
            pView->DrawLine(C, ProjectToNearPlane(pView, B));
        }
        else
            pView->DrawLine(A, B);
        return;
    }
    if (IsBeyondFarPlane(pView, B))
    {
        pView->DrawLine(ProjectToFarPlane(pView, A), ProjectToFarPlane(pView, B));
        return;
    }
    // With near 1 and far 1000, A at depth 1500 and B at 0.5 give three joined pieces: from A's
    // image on the far plane to F at depth 999.9, on to C at 1.0001, then along the near plane to
    // B's image.
    const CPoint3d F = IntersectPlane(FarPlaneOf(pView), A, B);
    pView->DrawLine(ProjectToFarPlane(pView, A), F);
    if (IsInFrontOfNearPlane(pView, B))
    {
        const CPoint3d C = IntersectNearPlane(pView, A, B);
        pView->DrawLine(F, C);
        pView->DrawLine(C, ProjectToNearPlane(pView, B));
    }
    else
        pView->DrawLine(F, B);
}

// ---- rays and infinite lines

bool IsPointInViewVolume(const CViewVolumeClip& volume, const CPoint3d& p, bool bCheckDepth)
{
    const double tol = g_lengthToleranceSquared;
    const double d = volume.m_distance;
    // The side limits are given at distance d and widen with depth: with d = 10 and m_xMax = 2, a
    // point at z = -30 gets k = 3 and may have x up to 6. A parallel volume keeps its width, so k
    // is 1. In perspective, points level with or behind the eye are refused even without the depth
    // check, since the side planes run on there into a mirrored pyramid.
    const double k = d == 0.0 ? 1.0 : -p.m_z / d;
    if (bCheckDepth)
    {
        if (p.m_z > volume.m_zMax + tol || p.m_z < volume.m_zMin - tol)
            return false;
    }
    else if (d != 0.0 && !(p.m_z < 0.0))
        return false;
    return k * volume.m_xMin - tol <= p.m_x && p.m_x <= k * volume.m_xMax + tol &&
           k * volume.m_yMin - tol <= p.m_y && p.m_y <= k * volume.m_yMax + tol;
}

// The result has two bits: 1 when a stretch from t1 to t2 lies inside the volume, 2 when the side
// planes are crossed, whatever the depth. So 2 alone is a line wholly outside the depth range, and
// 3 one that may continue beyond it. Where no crossing is found the flag is reset to 0 but the
// parameter keeps its old value, so the flag must be read first.
int ComputeViewVolumeCrossings(CViewVolumeClip& volume)
{
    VolumePlane planes[6];
    BuildVolumePlanes(volume, planes);

    // The whole volume: the first two distinct crossings on its surface.
    double t[2] = {0.0, 0.0};
    int flags[2] = {0, 0};
    int result = 0;
    if (FindCrossings(volume, planes, 6, true, t, flags) == 2)
    {
        StoreInOrder(t, flags, volume.m_t1, volume.m_flag1, volume.m_t2, volume.m_flag2);
        if ((volume.m_flag1 & kViewVolumeSides) != 0 && (volume.m_flag2 & kViewVolumeSides) != 0)
        {
            volume.m_sideFlag1 = volume.m_sideFlag2 = 0;
            return 1;
        }
        result = 1;
    }
    else
        volume.m_flag1 = volume.m_flag2 = 0;

    // The side planes alone, whatever the depth.
    volume.m_sideFlag1 = volume.m_sideFlag2 = 0;
    const int found = FindCrossings(volume, planes, 4, false, t, flags);
    if (found == 2)
        StoreInOrder(t, flags, volume.m_s1, volume.m_sideFlag1, volume.m_s2, volume.m_sideFlag2);
    else if (found == 1)
    {
        volume.m_s1 = t[0];
        volume.m_sideFlag1 = flags[0];
    }
    return found > 0 ? result | 2 : result;
}

void DrawInfiniteLine(ISketchView* pView, const CRay3d& line, unsigned short pattern, bool bInfinite,
                      CColor color, double width)
{
    if (pView == nullptr || pView->GetViewDefinition() == nullptr)
        return;
    const CViewDefinition& vd = *pView->GetViewDefinition();
    const CCamera& camera = vd.GetCamera();
    const bool bPerspective = camera.GetPerspective();
    CTransformation viewing;
    const double distance = camera.GetViewTransformation(&viewing, true);
    // Eye and target together (or no up vector across the sight) leave no eye coordinates.
    if (!(distance >= kDegenerateCameraDistance))
        return;
    const CTransformation toEye = viewing * pView->GetTransformation();
    const CTransformation fromEye = toEye.GetInverse();

    // P1 is one step along the line. The placement may scale, so the direction is normalized again
    // in eye coordinates, and parameters are lengths there, counted from P0.
    CPoint3d P0 = toEye * line.GetOrigin();
    const CPoint3d P1 = toEye * CPoint3d(line.GetOrigin(), 1.0, line.GetDirection());
    const CUnitVector3d direction(P0, P1);
    if (!direction.IsNonZero())
        return;
    if (bPerspective && P0.m_z > 0.0)
    {
        // Behind the eye: start the line just in front of it, or give up when it never comes round.
        if (!bInfinite && !(P1.m_z < P0.m_z))
            return;
        const double dz = direction.m_z;
        if (std::fabs(dz) < g_lengthToleranceSquared || dz == 0.0)
            return;
        // t0 is where the line crosses the eye plane, then nudged to the side where z is negative.
        // From z = 6 with dz = -0.8 it is 7.5 plus the tolerance; with dz = 0.8, which only an
        // infinite line gets this far with, it is -7.5 minus the tolerance. What a ray loses lies
        // behind the eye.
        double t0 = -P0.m_z / dz;
        t0 += dz < 0.0 ? g_lengthTolerance : -g_lengthTolerance;
        P0 = CPoint3d(P0, t0, direction);
    }

    CViewVolumeClip volume;
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    vd.GetFrustumAt(bPerspective ? distance : 0.0, left, right, bottom, top);
    // The eye looks along -z, so depths are negative and the near plane has the greater z: near 1
    // and far 1000 give -1.0001 and -999.7, which makes m_zMax the near depth.
    const double nearZ = -kLineNearFactor * vd.GetNear();
    if (!(nearZ < 0.0))
        AfxAssertFailedLine("model/draw/graphicutils.cpp", __LINE__, "nearPlaneZ < 0.0");
    const double farZ = -kLineFarFactor * vd.GetFar();
    volume.m_xMin = std::min(left, right);
    volume.m_xMax = std::max(left, right);
    volume.m_yMin = std::min(bottom, top);
    volume.m_yMax = std::max(bottom, top);
    volume.m_zMin = std::min(nearZ, farZ);
    volume.m_zMax = std::max(nearZ, farZ);
    volume.m_distance = bPerspective ? distance : 0.0;
    volume.m_line = CRay3d(P0, direction);
    const int result = ComputeViewVolumeCrossings(volume);
    if (result == 0)
        return;

    const LineStyle style{pattern, color, width};
    const bool bRay = !bInfinite;
    // A ray begins at parameter 0: a stretch that ends at or before it is skipped, and one that
    // spans it is cut, so -2 to 5 is drawn from 0 to 5.
    if ((result & 1) != 0 && !(bRay && volume.m_t2 <= 0.0))
    {
        const double start = bRay && volume.m_t1 <= 0.0 ? 0.0 : volume.m_t1;
        // Back in the drawing coordinates, which keeps the parameters right under a scaling placement.
        DrawPiece(pView, fromEye * volume.m_line.GetPoint(start),
                  fromEye * volume.m_line.GetPoint(volume.m_t2), style);
    }
    if (result == 1)
        return;

    // What lies beyond is drawn in eye coordinates.
    GLint matrixMode = GL_MODELVIEW;
    // The identity matrix loaded below takes the place of view and placement, so eye coordinates
    // go straight to the projection. The mode is saved because the caller may be working on
    // another matrix.
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const EyeLine eyeLine{volume, bRay, bPerspective, volume.m_zMax, volume.m_zMin};
    if (result == 2)
        DrawOutsidePiece(pView, eyeLine, style);
    else
        DrawBeyondPieces(pView, eyeLine, style);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
}

// ---- styled segments

void DrawStyledSegment(ISketchView* pView, const CPoint3d& p1, const CPoint3d& p2, CColor color,
                       unsigned short pattern, bool bArrowAtStart, bool bArrowAtEnd, double width)
{
    if (pView == nullptr)
        return;
    pView->SetLighting(false);
    pView->DrawStyledLine(p1, p2, color, width, pattern);
    pView->SetLineStipple(0);
    if ((!bArrowAtStart && !bArrowAtEnd) || pView->GetViewDefinition() == nullptr)
        return;

    const CViewDefinition& vd = *pView->GetViewDefinition();
    const CVector3d u(CUnitVector3d(p1, p2));
    CVector3d n1, n2;
    if (vd.GetCamera().GetPerspective())
    {
        n1 = CVector3d(CUnitVector3d(vd.GetCamera().GetEye(), p1));
        n2 = CVector3d(CUnitVector3d(vd.GetCamera().GetEye(), p2));
    }
    else
        n1 = n2 = CVector3d(vd.GetZAxis());
    // Across the segment on screen, then along it.
    const CVector3d a1(CUnitVector3d(u.Cross(n1))), a2(CUnitVector3d(u.Cross(n2)));
    // A zero vector means that the segment has no length or is seen end-on, so there is no
    // direction on screen to lay an arrow head along.
    if (a1.LengthSquared() == 0.0 || a2.LengthSquared() == 0.0)
        return;
    // n x (u x n) is what remains of u without its part along the sight, so b follows the segment
    // as it appears on screen.
    const CVector3d b1(CUnitVector3d(n1.Cross(a1))), b2(CUnitVector3d(n2.Cross(a2)));
    pView->Begin(GL_LINES);
    if (bArrowAtStart)
    {
        // The size is converted at the arrow's own end, so both heads measure the same on screen
        // at different depths. Equal steps along b1 and a1 open the strokes 45 degrees to either
        // side.
        const double s = pView->PixelsToModel(kArrowPixels, p1);
        pView->Vertex(p1);
        pView->Vertex(p1 + CVector3d(s, b1, s, a1));
        pView->Vertex(p1);
        pView->Vertex(p1 + CVector3d(s, b1, -s, a1));
    }
    if (bArrowAtEnd)
    {
        const double s = pView->PixelsToModel(kArrowPixels, p2);
        pView->Vertex(p2);
        pView->Vertex(p2 + CVector3d(-s, b2, s, a2));
        pView->Vertex(p2);
        pView->Vertex(p2 + CVector3d(-s, b2, -s, a2));
    }
    pView->End();
}

// ---- axis guides

void DrawAxisGuides(ISketchView* pView, const CPoint3d& a, const CPoint3d& b)
{
    if (pView == nullptr)
        return;
    static const double kAxisColors[3][4] = {
        {1.0, 0.5, 0.5, 1.0}, {0.5, 1.0, 0.5, 1.0}, {0.5, 0.5, 1.0, 1.0}};
    const CVector3d v = b - a;
    // Points that coincide within the tolerance get length 0, which makes DrawAxisGuide draw a
    // full line for each axis.
    const double length = v.LengthSquared() > g_lengthToleranceSquared ? v.Length() : 0.0;
    const CSketchCS* pAxes = pView->GetModel() != nullptr ? pView->GetModel()->GetActiveSketchCS() : nullptr;
    static const CUnitVector3d kWorldAxes[3] = {CUnitVector3d(1, 0, 0), CUnitVector3d(0, 1, 0),
                                                CUnitVector3d(0, 0, 1)};
    pView->SetLighting(false);
    pView->Begin(GL_LINES);
    for (int i = 0; i < 3; ++i)
    {
        const double* c = kAxisColors[i];
        pView->SetColor(c[0], c[1], c[2], c[3]);
        DrawAxisGuide(pView, a, b, v, pAxes != nullptr ? pAxes->GetAxis(i) : kWorldAxes[i], length);
    }
    pView->End();
}

void DrawCrosshairs(ISketchView* pView, const CPoint3d& first, const CPoint3d& second)
{
    DrawAxisGuides(pView, first, second);
}

void DrawAxisGuide(ISketchView* pView, const CPoint3d& a, const CPoint3d& b, const CVector3d& v,
                   const CUnitVector3d& axis, double length)
{
    // The unset colour keeps the axis colour set by the caller.
    const CColor keep;
    // d equals plus or minus the length only when the segment runs along the axis. For v = (3, 4,
    // 0) and the x axis, d is 3 against a length of 5, so a full solid line goes through b. For v
    // = (0, -4, 0) and the y axis, d is -4, so low is b and high is a.
    const double d = v.Dot(CVector3d(axis));
    const double tol = g_lengthTolerance;
    if (length <= 0.0 || (std::fabs(d - length) >= tol && std::fabs(d + length) >= tol))
    {
        DrawInfiniteLine(pView, CRay3d(b, axis), kSolidPattern, true, keep, kGuideWidth);
        return;
    }
    // The points lie on one line along the axis: dotted outside them, the stretch between is the caller's.
    const CPoint3d& low = std::fabs(d - length) < tol ? a : b;
    const CPoint3d& high = std::fabs(d - length) < tol ? b : a;
    DrawInfiniteLine(pView, CRay3d(low, -axis), kDottedPattern, false, keep, kGuideWidth);
    DrawInfiniteLine(pView, CRay3d(high, axis), kDottedPattern, false, keep, kGuideWidth);
}

// ---- point markers

void DrawPointMarkers(ISketchView* pView, const std::vector<CPoint3d>& points, int size, int style,
                      CColor color)
{
    if (pView == nullptr || points.empty() || pView->GetViewDefinition() == nullptr)
        return;
    CViewDefinition& vd = *pView->GetViewDefinition();
    int viewport[4];
    vd.GetViewport(viewport);

    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel, with the origin at the lower left, so markers keep their size at any
    // zoom.
    glOrtho(0.0, viewport[2], 0.0, viewport[3], 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    pView->SetLighting(false);
    // Smoothing is put back as it was, not switched on for whoever draws next.
    const bool bSmooth = glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE;
    glDisable(GL_LINE_SMOOTH);
    pView->SetColor(color);

    const int h = size / 2;
    // Size 10 gives h = 5, a = 2, c = 4, q = 2 and r = 5, with fractions cut off. a and c set the
    // star's slanted spokes at about 60 degrees to the level one; q and r place the triangle with
    // its centre on the point.
    const int a = static_cast<int>(0.25 * size), c = static_cast<int>(0.433 * size);
    const int q = static_cast<int>(0.2887 * size), r = static_cast<int>(0.5774 * size);
    for (const CPoint3d& point : points)
    {
        CPoint3d window;
        if (!vd.Project(point, window))
            continue;
        const int x = static_cast<int>(window.m_x);
        // Window y counts down from the top, the matrix up from the bottom: in a viewport 600
        // high, 150 becomes 450.
        const int y = static_cast<int>(viewport[3] - window.m_y);
        auto vertex = [pView, x, y](int dx, int dy) { pView->Vertex(x + dx, y + dy, 0.0); };
        switch (style)
        {
        case 1:
        case 2:
            // The fifth vertex closes the line strip; with GL_QUADS it is left over and GL ignores
            // it.
            pView->Begin(style == 1 ? GL_LINE_STRIP : GL_QUADS);
            vertex(-h, -h);
            vertex(-h, h);
            vertex(h, h);
            vertex(h, -h);
            vertex(-h, -h);
            break;
        case 3:
            pView->Begin(GL_LINES);
            vertex(-h, 0);
            vertex(h, 0);
            vertex(0, -h);
            vertex(0, h);
            break;
        case 4:
            pView->Begin(GL_LINES);
            vertex(-h, -h);
            vertex(h, h);
            vertex(h, -h);
            vertex(-h, h);
            break;
        case 5:
            pView->Begin(GL_LINES);
            vertex(-h, 0);
            vertex(h, 0);
            vertex(-a, -c);
            vertex(a, c);
            vertex(a, -c);
            vertex(-a, c);
            break;
        case 6:
            pView->Begin(GL_LINE_STRIP);
            vertex(-h, -q);
            vertex(h, -q);
            vertex(0, r);
            vertex(-h, -q);
            break;
        case 7:
            pView->Begin(GL_TRIANGLES);
            vertex(-h, -q);
            vertex(h, -q);
            vertex(0, r);
            break;
        default:
            pView->Begin(GL_POINTS);
            vertex(0, 0);
            break;
        }
        pView->End();
    }

    if (bSmooth)
        glEnable(GL_LINE_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
}

// ---- camera up vector

void ComputeCameraUpVector(const CPoint3d& eye, const CPoint3d& target, const CUnitVector3d& reference,
                           CUnitVector3d& up)
{
    const CVector3d D(CUnitVector3d(eye, target));
    const CVector3d ref(reference);
    auto longEnough = [](const CVector3d& c)
    { return c.LengthSquared() > g_lengthToleranceSquared && c.Length() > 1e-6; };
    // D x (Z x D) is the world Z without its part along the sight, so the camera stands upright:
    // looking along x gives up = Z. It is turned over when it points against the reference, which
    // lets an upside-down camera stay so.
    CVector3d c = CVector3d(0, 0, 1).Cross(D);
    if (longEnough(c))
    {
        up = CUnitVector3d(D.Cross(c));
        if (CVector3d(up).Dot(ref) < 0.0)
            up.Reverse();
        return;
    }
    // Looking straight up or down leaves nothing of Z, so the reference is used the same way:
    // looking down with (0, 1, 0) gives up = (0, 1, 0). No reversal test is needed, as the result
    // cannot point against the vector it comes from.
    c = ref.Cross(D);
    if (longEnough(c))
    {
        up = CUnitVector3d(D.Cross(c));
        return;
    }
    // Reached when the reference runs along the vertical sight too; the Y axis lies across it and
    // still gives a direction.
    c = CVector3d(0, 1, 0).Cross(D);
    up = CUnitVector3d(D.Cross(c));
    if (CVector3d(up).Dot(ref) < 0.0)
        up.Reverse();
}
