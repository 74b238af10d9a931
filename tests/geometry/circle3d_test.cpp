/*
 * Exercises circles, arcs and their cuts with rays and planes. A circle is a centre, a plane and
 * two axis vectors; a point at an angle is the centre plus cosine times the x axis plus sine times
 * the y axis, so the axes fix both where angle 0 lies and which way angles grow. Tests therefore
 * check the axes against the normal after construction and transformation. Arcs add a start and an
 * end angle to this. The last tests intersect circles with rays and planes, where the order and
 * the range of the returned angles matter.
 */
#include "geometry/circle3d.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;
using test::UnitNear;
using test::VectorNear;

const double kPi = std::numbers::pi;
// Half the chord of a circle of radius 2 at distance 1 from its centre: √(4 - 1).
const double kS3 = std::sqrt(3.0);

TEST(Circle3dTest, ConstructionAndAxes)
{
    const CCircle3d c(CPoint3d(1, 1, 0), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    EXPECT_EQ(c.m_radius, 2.0);
    // The y axis is normal × x axis: (0, 0, 1) × (2, 0, 0) = (0, 2, 0). This keeps angles
    // counter-clockwise about the normal.
    EXPECT_TRUE(VectorNear(c.m_yAxis, 0, 2, 0));
    EXPECT_TRUE(UnitNear(c.GetNormal(), 0, 0, 1));
    EXPECT_NEAR(c.m_plane.m_d, 0.0, 0.0);
    EXPECT_TRUE(c.IsCircular());
    EXPECT_TRUE(c.IsValid());

    const CCircle3d def;
    EXPECT_FALSE(def.IsValid());
    EXPECT_EQ(def.m_radius, 0.0);

    // Facing down, the y axis is (0, 0, -1) × (0, 3, 0) = (3, 0, 0), and d = -(n · centre) = 5.
    CCircle3d lifted(CPoint3d(0, 0, 5), CVector3d(0, 3, 0), CUnitVector3d(0, 0, -1));
    EXPECT_TRUE(VectorNear(lifted.m_yAxis, 3, 0, 0));
    EXPECT_NEAR(lifted.m_plane.m_d, 5.0, 0.0);
    lifted.SetNormal(CVector3d(0, 0, 2));
    EXPECT_TRUE(UnitNear(lifted.GetNormal(), 0, 0, 1));
    EXPECT_NEAR(lifted.m_plane.m_d, 2.5, 0.0); // d scaled by the same factor
    EXPECT_TRUE(VectorNear(lifted.m_yAxis, 3, 0, 0));
}

TEST(Circle3dTest, SetRadius)
{
    CCircle3d c(CPoint3d(), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    // A radius below the length tolerance is refused and the circle stays as it was.
    EXPECT_FALSE(c.SetRadius(0.0005));
    EXPECT_EQ(c.m_radius, 2.0);
    EXPECT_TRUE(c.SetRadius(4));
    EXPECT_EQ(c.m_radius, 4.0);
    // Both axes are scaled along with the radius, here by 4 / 2; changing the radius alone would
    // leave the evaluated points where they were.
    EXPECT_TRUE(VectorNear(c.m_xAxis, 4, 0, 0));
    EXPECT_TRUE(VectorNear(c.m_yAxis, 0, 4, 0));
    // A circle without axes has nothing to scale: no NaN axes.
    CCircle3d empty;
    EXPECT_FALSE(empty.SetRadius(3));
    EXPECT_TRUE(empty.m_xAxis.IsValid());
}

TEST(Circle3dTest, PointsAtAngles)
{
    const CCircle3d c(CPoint3d(1, 1, 0), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    EXPECT_TRUE(PointNear(c.GetPointAtAngle(0), 3, 1, 0));
    EXPECT_TRUE(PointNear(c.GetPointAtAngle(kPi / 2), 1, 3, 0, 1e-12));
    EXPECT_TRUE(PointNear(c.GetPointAtAngle(-kPi / 2), 1, -1, 0, 1e-12));
    const CPoint3d a = c.GetPointAtAngle(-kPi / 2), b = c.GetPointAtAngle(3 * kPi / 2);
    EXPECT_TRUE(PointNear(a, b.m_x, b.m_y, b.m_z, 1e-12));
    // Fifty full turns plus a quarter. The tolerance is wider because a larger angle is rounded
    // more coarsely.
    EXPECT_TRUE(PointNear(c.GetPointAtAngle(100 * kPi + kPi / 2), 1, 3, 0, 1e-9));
    // The angle has to be reduced by the same double 2π that fmod uses here. That double is off by
    // about 2.4e-16, which over 1.6e11 turns adds up to about 4e-5 rad, far more than the 1e-6
    // allowed.
    EXPECT_TRUE(PointNear(c.GetPointAtAngle(-1e12), c.GetPointAtAngle(std::fmod(-1e12, 2 * kPi)).m_x,
                          c.GetPointAtAngle(std::fmod(-1e12, 2 * kPi)).m_y, 0, 1e-6));
    // A non-finite angle gives a non-finite point, and returns.
    EXPECT_FALSE(c.GetPointAtAngle(std::numeric_limits<double>::infinity()).IsValid());
    EXPECT_FALSE(c.GetPointAtAngle(std::nan("")).IsValid());
}

struct AngleCase
{
    CPoint3d p;
    double angle;
};

TEST(Circle3dTest, AngleOfPoint)
{
    const CCircle3d c(CPoint3d(), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    // The direction from the centre decides, so the points need not lie on the circle. Results run
    // from 0 up to 2π, as with 3π/2 for (0, -1, 0), but a caller can't assume they are
    // non-negative: -1e-9 is not wrapped. The centre has no direction and yields 0.
    const AngleCase cases[] = {
        {{5, 0, 0}, 0.0},
        {{0, 5, 0}, kPi / 2},
        {{-1, 0, 0}, kPi},
        {{0, -1, 0}, 3 * kPi / 2},
        {{1, 1, 7}, kPi / 4}, // projected onto the plane first
        {{1, -0.01, 0}, 2 * kPi - std::atan(0.01)},
        {{1, -1e-9, 0}, -1e-9}, // within the slack below 0: left negative
        {{0, 0, 0}, 0.0},       // the centre
        {{0, 0, 3}, 0.0},       // above the centre
    };
    for (const AngleCase& k : cases)
        EXPECT_NEAR(c.GetAngleOfPoint(k.p), k.angle, 1e-12) << k.p;

    // About the reversed normal the angles run the other way.
    const CCircle3d down(CPoint3d(), CVector3d(2, 0, 0), CUnitVector3d(0, 0, -1));
    // The y axis is now (0, -2, 0), so the point a quarter turn away lies at negative y.
    EXPECT_NEAR(down.GetAngleOfPoint(CPoint3d(0, -1, 0)), kPi / 2, 1e-12);
}

TEST(Circle3dTest, EllipseParameters)
{
    CCircle3d e(CPoint3d(), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    // Shortening one axis makes an ellipse with half axes 2 and 1; the radius field keeps the
    // length of the x axis.
    e.m_yAxis = CVector3d(0, 1, 0);
    EXPECT_FALSE(e.IsCircular());
    for (double t : {0.3, 1.0, 2.5, 4.0})
    {
        const CPoint3d p(2 * std::cos(t), std::sin(t), 0);
        // The angle is the ellipse's parameter, not the direction seen from the centre. For t = 1
        // the point is about (1.08, 0.84), whose direction is about 0.66 rad, yet 1 must come
        // back. Only so does it invert GetPointAtAngle.
        EXPECT_NEAR(e.GetAngleOfPoint(p), t, 1e-12) << t;
        EXPECT_TRUE(PointNear(e.GetPointAtAngle(t), p.m_x, p.m_y, p.m_z, 1e-12));
    }
    // Closest point in the frame where the ellipse is a unit circle: (2, 2) maps to (1, 2).
    EXPECT_TRUE(
        PointNear(e.GetClosestPoint(CPoint3d(2, 2, 0)), 2 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0, 1e-12));
    // (4, 0) maps to (2, 0), is shortened to (1, 0) and maps back to (2, 0).
    EXPECT_TRUE(PointNear(e.GetClosestPoint(CPoint3d(4, 0, 0)), 2, 0, 0, 1e-12));
}

TEST(Circle3dTest, ClosestPoint)
{
    const CCircle3d c(CPoint3d(1, 1, 0), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    // The offset from the centre, 4 long, is rescaled to the radius 2.
    EXPECT_TRUE(PointNear(c.GetClosestPoint(CPoint3d(5, 1, 0)), 3, 1, 0));
    // The centre has no direction to scale and is returned unchanged, so a caller can't assume the
    // result lies on the circle.
    EXPECT_TRUE(PointNear(c.GetClosestPoint(CPoint3d(1, 1, 0)), 1, 1, 0));
    // The point is not projected onto the plane first.
    EXPECT_TRUE(PointNear(c.GetClosestPoint(CPoint3d(1, 1, 5)), 1, 1, 2));
}

TEST(Circle3dTest, CircularityAndEquality)
{
    const CCircle3d c(CPoint3d(1, 1, 0), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    CCircle3d skewed = c;
    // The axes' dot product is now 0.02, so they are no longer perpendicular.
    skewed.m_yAxis = CVector3d(0.01, 2, 0);
    EXPECT_FALSE(skewed.IsCircular());
    CCircle3d flipped = c;
    flipped.m_yAxis = CVector3d(0, -2, 0);
    EXPECT_TRUE(flipped.IsCircular()); // x × y along the normal in either sense

    const CCircle3d reversed(CPoint3d(1, 1, 0.0005), CVector3d(0, 2.0009, 0), CUnitVector3d(0, 0, -1));
    // Equality concerns the curve, not its parametrisation: the opposite normal and another x axis
    // are ignored, and the centre and radius are off by 0.0005 and 0.0009, within the tolerance.
    // The next case, off by 0.0011, fails.
    EXPECT_TRUE(c.IsEqual(reversed));
    EXPECT_FALSE(c.IsEqual(CCircle3d(CPoint3d(1, 1, 0), CVector3d(2.0011, 0, 0), CUnitVector3d(0, 0, 1))));
    EXPECT_FALSE(c.IsEqual(CCircle3d(CPoint3d(1, 1, 0), CVector3d(2, 0, 0), CUnitVector3d(0, 1, 0))));
    CCircle3d broken = c;
    broken.m_centre.m_x = std::nan("");
    EXPECT_FALSE(broken.IsValid());
}

TEST(Circle3dTest, ThroughThreePoints)
{
    const CCircle3d c(CPoint3d(1, 0, 0), CPoint3d(0, 1, 0), CPoint3d(-1, 0, 0));
    EXPECT_TRUE(PointNear(c.m_centre, 0, 0, 0, 1e-12));
    EXPECT_NEAR(c.m_radius, 1.0, 1e-12);
    EXPECT_TRUE(UnitNear(c.GetNormal(), 0, 0, 1));
    // The first point becomes angle 0, and the normal is chosen so that angles increase through
    // the second point to the third.
    EXPECT_NEAR(c.GetAngleOfPoint(CPoint3d(0, 1, 0)), kPi / 2, 1e-12);

    const CCircle3d cw(CPoint3d(1, 0, 0), CPoint3d(0, -1, 0), CPoint3d(-1, 0, 0));
    // With the points in clockwise order the normal flips instead of the angles, so the second
    // point is again at a quarter turn.
    EXPECT_TRUE(UnitNear(cw.GetNormal(), 0, 0, -1));
    EXPECT_NEAR(cw.GetAngleOfPoint(CPoint3d(0, -1, 0)), kPi / 2, 1e-12);

    const CCircle3d lifted(CPoint3d(2, 1, 5), CPoint3d(1, 2, 5), CPoint3d(0, 1, 5));
    EXPECT_TRUE(PointNear(lifted.m_centre, 1, 1, 5, 1e-12));
    EXPECT_NEAR(lifted.m_radius, 1.0, 1e-12);

    CCircle3d set;
    EXPECT_TRUE(set.SetFromThreePoints(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), CPoint3d(0, 2, 0)));
    // The angle at the origin is right, so the other two points span a diameter: its middle is (1,
    // 1, 0) and its half length √2.
    EXPECT_TRUE(PointNear(set.m_centre, 1, 1, 0, 1e-12));
    EXPECT_NEAR(set.m_radius, std::sqrt(2.0), 1e-12);
}

TEST(Circle3dTest, CollinearPointsGiveAHugeCircle)
{
    const CCircle3d c(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(2, 0, 0));
    // A line is replaced by a circle of radius about 1e9. Over the 2 units between the outer
    // points it departs from the line by about 5e-10.
    EXPECT_NEAR(c.m_radius, 1e9, 1.0);
    // Doubles near 1e9 are about 1.2e-7 apart, hence 1e-6 rather than 1e-12.
    EXPECT_NEAR(c.m_centre.Distance(CPoint3d(0, 0, 0)), c.m_radius, 1e-6);
    EXPECT_NEAR(c.m_centre.Distance(CPoint3d(2, 0, 0)), c.m_radius, 1e-6);
    EXPECT_TRUE(UnitNear(c.GetNormal(), 0, 0, 1));
    EXPECT_TRUE(c.IsValid());

    // Along z: +z has no part across the line, so the normal is (0, 1, 0).
    const CCircle3d vertical(CPoint3d(0, 0, 0), CPoint3d(0, 0, 1), CPoint3d(0, 0, 3));
    EXPECT_TRUE(UnitNear(vertical.GetNormal(), 0, 1, 0));
    EXPECT_NEAR(vertical.m_centre.Distance(CPoint3d(0, 0, 3)), vertical.m_radius, 1e-6);

    // Three equal points: no NaN anywhere.
    const CCircle3d same(CPoint3d(1, 1, 1), CPoint3d(1, 1, 1), CPoint3d(1, 1, 1));
    EXPECT_TRUE(same.m_centre.IsValid());
    EXPECT_TRUE(same.m_xAxis.IsValid());
    // Equal points give no direction at all, so the circle shrinks to radius 0 with finite fields.
    EXPECT_EQ(same.m_radius, 0.0);
}

TEST(Circle3dTest, TransformFollowsMirrorsAndScales)
{
    CCircle3d c(CPoint3d(1, 0, 0), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1));
    c.Transform(CTransformation::Scaling(-1, 1, 1));
    EXPECT_TRUE(PointNear(c.m_centre, -1, 0, 0));
    EXPECT_TRUE(VectorNear(c.m_xAxis, -1, 0, 0));
    EXPECT_TRUE(VectorNear(c.m_yAxis, 0, 1, 0));
    // The mirror leaves +z alone as a direction, but the new axes give (-1, 0, 0) × (0, 1, 0) =
    // (0, 0, -1). The normal has to follow the axes, or angles would run the wrong way about it.
    EXPECT_TRUE(UnitNear(c.GetNormal(), 0, 0, -1)); // agrees with x × y
    EXPECT_GT(c.GetNormal().Dot(c.m_xAxis.Cross(c.m_yAxis)), 0.0);

    CCircle3d s(CPoint3d(), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1));
    s.Transform(CTransformation::Scaling(3, 1, 1));
    // The radius is taken from the transformed x axis; the y axis keeps length 1, which makes this
    // an ellipse.
    EXPECT_EQ(s.m_radius, 3.0);
    EXPECT_FALSE(s.IsCircular());
    EXPECT_TRUE(PointNear(s.GetPointAtAngle(kPi / 2), 0, 1, 0, 1e-12));

    CCircle3d moved(CPoint3d(), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1));
    moved.Transform(CTransformation::Translation(CVector3d(0, 0, 4)));
    // The plane has to move with the centre: z - 4 = 0.
    EXPECT_NEAR(moved.m_plane.m_d, -4.0, 1e-15);
}

TEST(Arc3dTest, ConstructionAndClosure)
{
    const CArc3d def;
    EXPECT_EQ(def.m_startAngle, 0.0);
    EXPECT_EQ(def.m_endAngle, 6.283185307179586);
    // The argument says whether a full turn counts as closed. An arc from angle 0 to 0 is closed
    // with either value.
    EXPECT_FALSE(def.IsClosed(false));
    EXPECT_TRUE(def.IsClosed(true));

    CArc3d zero(CPoint3d(), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 0, 0);
    EXPECT_TRUE(zero.IsClosed(false));
    EXPECT_TRUE(zero.IsClosed(true));
    const CArc3d half(CPoint3d(), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 0, kPi);
    EXPECT_FALSE(half.IsClosed(true));
    EXPECT_TRUE(half.IsValid());
    EXPECT_TRUE(PointNear(half.GetEndPoint(), -1, 0, 0, 1e-15));
    // The gap of 0.0009 is below the tolerance, so the arc counts as a full turn.
    const CArc3d nearlyFull(CPoint3d(), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 1, 1 + 2 * kPi - 0.0009);
    EXPECT_TRUE(nearlyFull.IsClosed(true));
    zero.m_endAngle = std::nan("");
    EXPECT_FALSE(zero.IsValid());

    // The start point fixes the x axis, and with it radius 2 and angle 0; the end point only
    // supplies the end angle.
    const CArc3d byPoints(CPoint3d(), CPoint3d(2, 0, 0), CPoint3d(0, 2, 0), CUnitVector3d(0, 0, 1));
    EXPECT_EQ(byPoints.m_radius, 2.0);
    EXPECT_EQ(byPoints.m_startAngle, 0.0);
    EXPECT_NEAR(byPoints.m_endAngle, kPi / 2, 1e-15);
}

struct ArcCase
{
    CUnitVector3d normal;
    double start, end;
    CPoint3d startPoint, endPoint;
};

TEST(Arc3dTest, EvaluationTable)
{
    // An end angle may exceed 2π, so that an arc crossing angle 0 still has start < end: 7π/4 to
    // 9π/4 is a quarter turn. With normal -z the y axis is (0, -2, 0), so the quarter turn ends at
    // (1, 0, 0).
    const ArcCase cases[] = {
        {{0, 0, 1}, 0, kPi / 2, {3, 2, 0}, {1, 4, 0}},
        {{0, 0, 1}, kPi, 3 * kPi / 2, {-1, 2, 0}, {1, 0, 0}},
        {{0, 0, 1}, -kPi / 2, kPi / 2, {1, 0, 0}, {1, 4, 0}},
        {{0, 0, 1},
         7 * kPi / 4,
         9 * kPi / 4,
         {1 + std::sqrt(2.0), 2 - std::sqrt(2.0), 0},
         {1 + std::sqrt(2.0), 2 + std::sqrt(2.0), 0}},
        {{0, 0, -1}, 0, kPi / 2, {3, 2, 0}, {1, 0, 0}},
        {{0, 1, 0}, 0, kPi / 2, {3, 2, 0}, {1, 2, -2}}, // y = n × x = (0, 0, −2)
    };
    for (const ArcCase& c : cases)
    {
        const CArc3d arc(CPoint3d(1, 2, 0), CVector3d(2, 0, 0), c.normal, c.start, c.end);
        EXPECT_TRUE(
            PointNear(arc.GetStartPoint(), c.startPoint.m_x, c.startPoint.m_y, c.startPoint.m_z, 1e-12))
            << c.normal << " " << c.start;
        EXPECT_TRUE(PointNear(arc.GetEndPoint(), c.endPoint.m_x, c.endPoint.m_y, c.endPoint.m_z, 1e-12))
            << c.normal << " " << c.end;
    }
}

TEST(Arc3dTest, ThroughThreePoints)
{
    const CArc3d arc(CPoint3d(1, 0, 0), CPoint3d(0, 1, 0), CPoint3d(-1, 0, 0));
    EXPECT_EQ(arc.m_startAngle, 0.0);
    EXPECT_NEAR(arc.m_endAngle, kPi, 1e-12);
    EXPECT_TRUE(PointNear(arc.GetStartPoint(), 1, 0, 0, 1e-12));
    EXPECT_TRUE(PointNear(arc.GetEndPoint(), -1, 0, 0, 1e-12));

    // Collinear, in order: the straight stand-in runs from the first to the last point.
    const CArc3d straight(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(2, 0, 0));
    // The arc spans about 2 / 1e9 = 2e-9 rad. Rounding is magnified by the huge radius, so the end
    // points are compared to 1e-6.
    EXPECT_TRUE(PointNear(straight.GetStartPoint(), 0, 0, 0, 1e-6));
    EXPECT_TRUE(PointNear(straight.GetEndPoint(), 2, 0, 0, 1e-6));

    // Collinear with the middle point outside: the arc runs the other way round, and still ends at p3.
    const CArc3d reversed(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), CPoint3d(1, 0, 0));
    EXPECT_TRUE(UnitNear(reversed.GetNormal(), 0, 0, -1));
    // Going from 0 to 1 by way of 2 takes nearly the whole circle, leaving out a gap of about 1e-9
    // rad, so the end angle is just under 2π.
    EXPECT_GT(reversed.m_endAngle, 6.28);
    EXPECT_TRUE(PointNear(reversed.GetStartPoint(), 0, 0, 0, 1e-6));
    EXPECT_TRUE(PointNear(reversed.GetEndPoint(), 1, 0, 0, 1e-6));
    EXPECT_GT(reversed.GetNormal().Dot(reversed.m_xAxis.Cross(reversed.m_yAxis)), 0.0);
}

TEST(CircleCutsTest, RayInThePlane)
{
    const CCircle3d c(CPoint3d(), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    CPoint3d p1, p2;
    // Starts with values that are not valid answers, so an output left unwritten would show.
    double a1 = 9, a2 = 9;

    EXPECT_EQ(CRay3d(CPoint3d(-5, 0, 0), CUnitVector3d(1, 0, 0)).Intersect(c, p1, p2), 2);
    EXPECT_TRUE(PointNear(p1, -2, 0, 0));
    EXPECT_TRUE(PointNear(p2, 2, 0, 0));
    // Intersect returns the points in order along the ray, (-2, 0, 0) first. This form sorts by
    // angle, so the same ray gives (2, 0, 0) at 0 first and then (-2, 0, 0) at π.
    EXPECT_EQ(CRay3d(CPoint3d(-5, 0, 0), CUnitVector3d(1, 0, 0)).IntersectWithAngles(c, a1, a2, &p1, &p2), 2);
    EXPECT_NEAR(a1, 0.0, 1e-15);
    EXPECT_NEAR(a2, kPi, 1e-15);
    EXPECT_TRUE(PointNear(p1, 2, 0, 0));
    EXPECT_TRUE(PointNear(p2, -2, 0, 0));

    EXPECT_EQ(CRay3d(CPoint3d(-5, 1, 0), CUnitVector3d(1, 0, 0)).IntersectWithAngles(c, a1, a2, &p1, &p2), 2);
    // The ray runs at height 1 in a circle of radius 2, so the sine is 1/2: angles π/6 and 5π/6,
    // with x = ±√3.
    EXPECT_NEAR(a1, kPi / 6, 1e-12);
    EXPECT_NEAR(a2, 5 * kPi / 6, 1e-12);
    EXPECT_TRUE(PointNear(p1, kS3, 1, 0, 1e-12));
    EXPECT_TRUE(PointNear(p2, -kS3, 1, 0, 1e-12));

    // Tangent, exactly and within the squared tolerance: one point, the foot of the perpendicular.
    EXPECT_EQ(CRay3d(CPoint3d(-5, 2, 0), CUnitVector3d(1, 0, 0)).Intersect(c, p1, p2), 1);
    EXPECT_TRUE(PointNear(p1, 0, 2, 0));
    // The squared distance from the centre is 4.0000008, which exceeds the squared radius by 8e-7.
    // That is within 0.001² = 1e-6, so it still counts as tangent.
    EXPECT_EQ(CRay3d(CPoint3d(-5, 2.0000002, 0), CUnitVector3d(1, 0, 0)).Intersect(c, p1, p2), 1);
    EXPECT_EQ(CRay3d(CPoint3d(-5, 3, 0), CUnitVector3d(1, 0, 0)).Intersect(c, p1, p2), 0);

    // The form that fills an array.
    CPoint3d points[2];
    int count = -1;
    EXPECT_TRUE(CRay3d(CPoint3d(-5, 0, 0), CUnitVector3d(1, 0, 0)).Intersect(c, points, count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(PointNear(points[1], 2, 0, 0));
    EXPECT_FALSE(CRay3d(CPoint3d(-5, 3, 0), CUnitVector3d(1, 0, 0)).Intersect(c, points, count));
    // The count is written on failure too, so a caller never reads a stale value.
    EXPECT_EQ(count, 0);
}

TEST(CircleCutsTest, RayThroughThePlane)
{
    const CCircle3d c(CPoint3d(), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    CPoint3d p1, p2;
    EXPECT_EQ(CRay3d(CPoint3d(2, 0, 5), CUnitVector3d(0, 0, -1)).Intersect(c, p1, p2), 1);
    EXPECT_TRUE(PointNear(p1, 2, 0, 0));
    // The ray meets the plane at (1, 0, 0), inside the circle but not on it. The curve is tested,
    // not the disc.
    EXPECT_EQ(CRay3d(CPoint3d(1, 0, 5), CUnitVector3d(0, 0, -1)).Intersect(c, p1, p2), 0);
    double a1 = 0, a2 = 0;
    // The ray starts at z = 5 and points away from the plane, yet the hit behind its origin
    // counts: the ray is treated as a full line. The point outputs may be null.
    EXPECT_EQ(
        CRay3d(CPoint3d(0, -2, 5), CUnitVector3d(0, 0, 1)).IntersectWithAngles(c, a1, a2, nullptr, nullptr),
        1);
    // Angles from cuts can be negative: this is -π/2, where GetAngleOfPoint returns 3π/2 for the
    // same direction.
    EXPECT_NEAR(a1, -kPi / 2, 1e-15);
}

TEST(CircleCutsTest, PlaneCutsCircle)
{
    const CCircle3d c(CPoint3d(), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1));
    CPoint3d p1, p2;
    const CPlane x1(1, 0, 0, -1);
    EXPECT_EQ(x1.Intersect(c, p1, p2), 2);
    double a1 = 0, a2 = 0;
    EXPECT_EQ(x1.IntersectWithAngles(c, a1, a2, &p1, &p2), 2);
    // The plane x = 1 lies at half the radius, so the cosine is 1/2 and the angles are ±π/3,
    // smaller first. The points are returned in the same order.
    EXPECT_NEAR(a1, -kPi / 3, 1e-12);
    EXPECT_NEAR(a2, kPi / 3, 1e-12);
    EXPECT_TRUE(PointNear(p1, 1, -kS3, 0, 1e-12));
    EXPECT_TRUE(PointNear(p2, 1, kS3, 0, 1e-12));
    EXPECT_EQ(x1.IntersectWithAngles(c, a1, a2, nullptr, nullptr), 2);
    EXPECT_EQ(CPlane(1, 0, 0, -3).Intersect(c, p1, p2), 0);
    EXPECT_EQ(CPlane(0, 0, 1, -1).Intersect(c, p1, p2), 0); // parallel to the circle's plane
    // The plane y = 2 touches the circle, and the two cuts merge into one.
    EXPECT_EQ(CPlane(0, 1, 0, -2).Intersect(c, p1, p2), 1);
    EXPECT_TRUE(PointNear(p1, 0, 2, 0, 1e-12));
}

} // namespace
} // namespace tavrel::geometry
