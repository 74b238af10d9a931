// Graphic utilities: guide geometry drawn through a view so that it stays visible whatever the camera
// does. Segments are split at the near and far planes and the parts outside flattened onto them; rays
// and infinite lines are drawn over their whole visible extent and continued to their vanishing point;
// styled segments carry arrowheads of a fixed screen size. Also the axis guides through a point, screen
// point markers and the up vector of a camera. Nothing here keeps state between calls.
#pragma once

#include <vector>

#include "foundation/color.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

class ISketchView;

// Plane flags of the view volume.
enum : int
{
    kViewVolumeLeft = 1,
    kViewVolumeRight = 2,
    kViewVolumeBottom = 4,
    kViewVolumeTop = 8,
    kViewVolumeNear = 16,
    kViewVolumeFar = 32,
    kViewVolumeSides = 15
};

// The view volume in eye coordinates (eye at the origin looking along -z) and a line clipped against it.
struct CViewVolumeClip
{
    // Lateral and vertical extents at m_distance in front of the eye.
    double m_xMin = 0.0;
    double m_xMax = 0.0;
    double m_yMin = 0.0;
    double m_yMax = 0.0;
    // m_zMin the far plane's z, m_zMax the near plane's (both negative).
    double m_zMin = 0.0;
    double m_zMax = 0.0;
    // 0 for a parallel projection.
    double m_distance = 0.0;
    tavrel::geometry::CRay3d m_line;
    // Where the line enters and leaves the whole volume.
    double m_t1 = 0.0;
    double m_t2 = 0.0;
    // Where it crosses the side planes, whatever the depth.
    double m_s1 = 0.0;
    double m_s2 = 0.0;
    int m_flag1 = 0;
    int m_flag2 = 0;
    int m_sideFlag1 = 0;
    int m_sideFlag2 = 0;
};

// ---- segments clipped at the near plane (1.0001 x near) and the far plane (0.9999 x far)
void DrawLineClippedToCamera(ISketchView* pView, const tavrel::geometry::CPoint3d& p1,
                             const tavrel::geometry::CPoint3d& p2);
tavrel::geometry::CPoint3d ProjectToNearPlane(ISketchView* pView, const tavrel::geometry::CPoint3d& p);
// The near plane's reference point when the line from p towards q does not meet it.
tavrel::geometry::CPoint3d IntersectNearPlane(ISketchView* pView, const tavrel::geometry::CPoint3d& p,
                                              const tavrel::geometry::CPoint3d& q);
bool IsInFrontOfNearPlane(ISketchView* pView, const tavrel::geometry::CPoint3d& p);
tavrel::geometry::CPoint3d ProjectToFarPlane(ISketchView* pView, const tavrel::geometry::CPoint3d& p);
bool IsBeyondFarPlane(ISketchView* pView, const tavrel::geometry::CPoint3d& p);

// ---- rays and infinite lines
// A ray (bInfinite false) or a whole line, in the current local coordinates of the view.
void DrawInfiniteLine(ISketchView* pView, const tavrel::geometry::CRay3d& line, unsigned short pattern,
                      bool bInfinite, tavrel::utils::CColor color, double width);
// p in eye coordinates.
bool IsPointInViewVolume(const CViewVolumeClip& volume, const tavrel::geometry::CPoint3d& p,
                         bool bCheckDepth);
// Bit 1: m_t1..m_t2 hold a stretch inside the volume; bit 2: m_s1 (and m_s2 when m_sideFlag2 is set)
// hold side-plane crossings. Exactly 1 when both ends of the stretch lie on side planes.
int ComputeViewVolumeCrossings(CViewVolumeClip& volume);

// ---- styled segments
// Arrowheads are 5 pixels long; a colour of 0 keeps the view's current colour.
void DrawStyledSegment(ISketchView* pView, const tavrel::geometry::CPoint3d& p1,
                       const tavrel::geometry::CPoint3d& p2, tavrel::utils::CColor color,
                       unsigned short pattern, bool bArrowAtStart, bool bArrowAtEnd, double width);

// ---- axis guides, point markers and the camera up vector
// Guides along the model's drawing axes through a and b.
void DrawAxisGuides(ISketchView* pView, const tavrel::geometry::CPoint3d& a,
                    const tavrel::geometry::CPoint3d& b);
// The crosshairs of a tool that asks for two points: the axis guides through the first point and
// the point under the cursor (the first again while there is no second).
void DrawCrosshairs(ISketchView* pView, const tavrel::geometry::CPoint3d& first,
                    const tavrel::geometry::CPoint3d& second);
// One guide of DrawAxisGuides: v = b - a, length = |v|.
void DrawAxisGuide(ISketchView* pView, const tavrel::geometry::CPoint3d& a,
                   const tavrel::geometry::CPoint3d& b, const tavrel::geometry::CVector3d& v,
                   const tavrel::geometry::CUnitVector3d& axis, double length);
// Screen-space markers; style 1 open square, 2 filled square, 3 plus, 4 cross, 5 star, 6 open triangle,
// 7 filled triangle, anything else a single point.
void DrawPointMarkers(ISketchView* pView, const std::vector<tavrel::geometry::CPoint3d>& points, int size,
                      int style, tavrel::utils::CColor color);
// The world z axis, else the reference, else the world y axis, made perpendicular to the view direction.
void ComputeCameraUpVector(const tavrel::geometry::CPoint3d& eye, const tavrel::geometry::CPoint3d& target,
                           const tavrel::geometry::CUnitVector3d& reference,
                           tavrel::geometry::CUnitVector3d& up);
