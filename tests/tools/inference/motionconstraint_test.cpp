/*
 * Checks what two motion constraints combine into, and how single ones project vectors, pick
 * points along a ray and move a given point. The combination test runs from a table: each row
 * builds two constraints, and the loop compares the class of the result and then its geometry. The
 * second test calls constraints directly with coordinates that can be verified by hand. The last
 * one rounds distances and first needs the unit options that its scope object sets.
 */
#include "tools/inference/motionconstraint.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/unitsoptions.h"
#include "tests/tools/inputpointfinder_helpers.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

using ConstraintPtr = std::unique_ptr<CMotionConstraint>;

ConstraintPtr PlaneZ(double z)
{
    return std::make_unique<CMotionConstraintOnPlane>(CPoint3d(0, 0, z), CUnitVector3d(0, 0, 1));
}

ConstraintPtr Line(const CPoint3d& origin, const CUnitVector3d& direction)
{
    return std::make_unique<CMotionConstraintOnLine>(origin, direction);
}

// What a combination should answer: its class, its freedom and the test of its geometry.
struct Expected
{
    const char* kind; // "null", "free", "onplane", "parplane", "online", "parline", "onpoint"
    std::function<bool(const CMotionConstraint*)> geometry;
};

// Tries the classes in turn; whatever matches none ends as "onpoint", so a further class needs its
// own branch before the last return. The std::string result makes the comparison with a row's kind
// go by text, not by pointer.
std::string KindOf(const CMotionConstraint* p)
{
    if (p == nullptr)
        return "null";
    if (dynamic_cast<const CMotionConstraintFree*>(p))
        return "free";
    if (dynamic_cast<const CMotionConstraintOnPlane*>(p))
        return "onplane";
    if (dynamic_cast<const CMotionConstraintParallelToPlane*>(p))
        return "parplane";
    if (dynamic_cast<const CMotionConstraintOnLine*>(p))
        return "online";
    if (dynamic_cast<const CMotionConstraintParallelToLine*>(p))
        return "parline";
    return "onpoint";
}

// The planes z = 0 and x = 0 meet in the y axis. The point (0, 7, 0) fixes the line's place, which
// direction alone leaves open: a line along y at x = 1 passes the first test and fails the second.
bool IsYLine(const CMotionConstraint* p)
{
    auto* line = dynamic_cast<const CMotionConstraintOnLine*>(p);
    return line != nullptr && line->GetLine().GetDirection().IsParallelTo(CUnitVector3d(0, 1, 0)) &&
           CPoint3d(0, 7, 0).IsOn(line->GetLine());
}

} // namespace

TEST(MotionConstraintTest, CombinationsAnswerTheConstraintThatSatisfiesBoth)
{
    struct Case
    {
        const char* name;
        std::function<ConstraintPtr()> a;
        std::function<ConstraintPtr()> b;
        // Passed to Combine. The first two rows show its effect: z = 0 and z = 5 share no point,
        // so a clear flag gives null, while a set one keeps their common orientation as a relative
        // plane.
        bool bParallel;
        const char* kind;
        // Called when the result is not null. Its casts presume the class named in kind, so the
        // two must change together.
        std::function<bool(const CMotionConstraint*)> check;
    };
    const auto any = [](const CMotionConstraint*) { return true; };
    const Case cases[] = {
        {"parallel planes, flag clear", [] { return PlaneZ(0); }, [] { return PlaneZ(5); }, false, "null",
         any},
        {"parallel planes, flag set", [] { return PlaneZ(0); }, [] { return PlaneZ(5); }, true, "parplane",
         [](const CMotionConstraint* p)
         {
             return static_cast<const CMotionConstraintParallelToPlane*>(p)->GetNormal().IsParallelTo(
                 CUnitVector3d(0, 0, 1));
         }},
        {"z = 0 and x = 0, flag clear", [] { return PlaneZ(0); },
         [] { return std::make_unique<CMotionConstraintOnPlane>(CPoint3d(), CUnitVector3d(1, 0, 0)); }, false,
         "online", IsYLine},
        {"z = 0 and x = 0, flag set", [] { return PlaneZ(0); },
         [] { return std::make_unique<CMotionConstraintOnPlane>(CPoint3d(), CUnitVector3d(1, 0, 0)); }, true,
         "online", IsYLine},
        {"skew lines", [] { return Line(CPoint3d(), CUnitVector3d(1, 0, 0)); },
         [] { return Line(CPoint3d(0, 0, 1), CUnitVector3d(0, 1, 0)); }, false, "null", any},
        {"lines crossing at (1, 0, 0)", [] { return Line(CPoint3d(), CUnitVector3d(1, 0, 0)); },
         [] { return Line(CPoint3d(1, -3, 0), CUnitVector3d(0, 1, 0)); }, false, "onpoint",
         [](const CMotionConstraint* p)
         { return static_cast<const CMotionConstraintOnPoint*>(p)->GetPoint() == CPoint3d(1, 0, 0); }},
        {"free with a line", [] { return std::make_unique<CMotionConstraintFree>(); },
         [] { return Line(CPoint3d(2, 2, 2), CUnitVector3d(0, 0, 1)); }, false, "online",
         [](const CMotionConstraint* p)
         {
             return CRay3d(CPoint3d(2, 2, 2), CUnitVector3d(0, 0, 1))
                 .IsSameLine(static_cast<const CMotionConstraintOnLine*>(p)->GetLine());
         }},
        {"a plane with free", [] { return PlaneZ(3); },
         [] { return std::make_unique<CMotionConstraintFree>(); }, false, "onplane",
         [](const CMotionConstraint* p) { return p->IsSatisfied(CPoint3d(9, -4, 3)); }},
        {"parallel to planes z and x",
         [] { return std::make_unique<CMotionConstraintParallelToPlane>(CUnitVector3d(0, 0, 1)); },
         [] { return std::make_unique<CMotionConstraintParallelToPlane>(CUnitVector3d(1, 0, 0)); }, false,
         "parline",
         [](const CMotionConstraint* p) {
             // The direction lying in both planes is the cross product of their normals: (0, 0, 1)
             // x (1, 0, 0) = (0, 1, 0).
             return static_cast<const CMotionConstraintParallelToLine*>(p)->GetDirection() ==
                    CUnitVector3d(0, 1, 0);
         }},
        {"parallel lines, flag set", [] { return Line(CPoint3d(), CUnitVector3d(1, 0, 0)); },
         [] { return Line(CPoint3d(0, 4, 0), CUnitVector3d(-1, 0, 0)); }, true, "parline", any},
        {"a line through a plane", [] { return PlaneZ(2); },
         [] { return Line(CPoint3d(1, 1, 0), CUnitVector3d(0, 0, 1)); }, false, "onpoint",
         [](const CMotionConstraint* p) { return p->IsSatisfied(CPoint3d(1, 1, 2)); }},
        {"a line in the plane, either side asked",
         [] { return Line(CPoint3d(0, 0, 2), CUnitVector3d(1, 0, 0)); }, [] { return PlaneZ(2); }, false,
         "online", any},
        {"a point off the line", [] { return std::make_unique<CMotionConstraintOnPoint>(CPoint3d(0, 1, 0)); },
         [] { return Line(CPoint3d(), CUnitVector3d(1, 0, 0)); }, false, "null", any},
        {"a point on the plane", [] { return std::make_unique<CMotionConstraintOnPoint>(CPoint3d(4, 4, 0)); },
         [] { return PlaneZ(0); }, false, "onpoint", any},
        {"a plane and a relative plane, flag clear", [] { return PlaneZ(0); },
         [] { return std::make_unique<CMotionConstraintParallelToPlane>(CUnitVector3d(0, 0, 1)); }, false,
         "null", any},
        {"a line along a relative direction, flag clear",
         [] { return Line(CPoint3d(0, 5, 0), CUnitVector3d(1, 0, 0)); },
         [] { return std::make_unique<CMotionConstraintParallelToLine>(CUnitVector3d(-1, 0, 0)); }, false,
         "online", [](const CMotionConstraint* p) { return p->IsSatisfied(CPoint3d(-8, 5, 0)); }},
    };
    for (const Case& c : cases)
    {
        const ConstraintPtr a = c.a();
        const ConstraintPtr b = c.b();
        // The result gets an owner of its own while a and b keep theirs, so Combine has to return
        // a new object even when the answer equals one operand, as with a free constraint.
        // Returning the operand itself would delete it twice.
        const ConstraintPtr combined(a->Combine(b.get(), c.bParallel));
        EXPECT_EQ(KindOf(combined.get()), c.kind) << c.name;
        if (combined)
        {
            EXPECT_TRUE(c.check(combined.get())) << c.name;
        }
    }
}

TEST(MotionConstraintTest, ProjectionsPicksAndAnchoredMoves)
{
    const CMotionConstraintOnPoint onPoint(CPoint3d(1, 1, 1));
    const CMotionConstraintParallelToLine alongY(CUnitVector3d(0, 1, 0));
    // A fixed point leaves no movement, a line keeps the component along it, here the 2, and a
    // plane drops the component along its normal, here the 3.
    EXPECT_EQ(onPoint.ProjectVector(CVector3d(1, 2, 3)), CVector3d(0, 0, 0));
    EXPECT_EQ(alongY.ProjectVector(CVector3d(1, 2, 3)), CVector3d(0, 2, 0));
    EXPECT_EQ(CMotionConstraintParallelToPlane(CUnitVector3d(0, 0, 1)).ProjectVector(CVector3d(1, 2, 3)),
              CVector3d(1, 2, 0));
    // A relative constraint has nothing to project onto: reported, the point handed back.
    testing::internal::CaptureStderr();
    EXPECT_EQ(alongY.ProjectPoint(CPoint3d(3, 4, 5)), CPoint3d(3, 4, 5));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("tools/motionconstraint"), std::string::npos);

    // The stored plane is z = 0, but the anchor carries it to z = 5: a point there is not moved.
    const CMotionConstraintOnPlane plane(CPoint3d(), CUnitVector3d(0, 0, 1));
    const CRay3d down(CPoint3d(2, 3, 10), CUnitVector3d(0, 0, -1));
    CPoint3d p(7, 7, 5);
    // False means p was left alone: it already lies at z = 5, so the ray's crossing at (2, 3, 5)
    // is not used.
    EXPECT_FALSE(plane.ConstrainPoint(down, CPoint3d(0, 0, 5), p));
    EXPECT_EQ(p, CPoint3d(7, 7, 5));
    p = CPoint3d(7, 7, 1);
    // At z = 1 the point is off the anchored plane, so it goes to where the ray crosses z = 5, not
    // to its own foot (7, 7, 5).
    EXPECT_TRUE(plane.ConstrainPoint(down, CPoint3d(0, 0, 5), p));
    EXPECT_EQ(p, CPoint3d(2, 3, 5));
    // A ray running along the anchored plane drops the point straight onto it.
    p = CPoint3d(7, 7, 1);
    // The ray stays at z = 9 and never meets z = 5, so p keeps its x and y and z alone changes,
    // from 1 to 5.
    EXPECT_TRUE(
        plane.ConstrainPoint(CRay3d(CPoint3d(0, 0, 9), CUnitVector3d(1, 0, 0)), CPoint3d(0, 0, 5), p));
    EXPECT_EQ(p, CPoint3d(7, 7, 5));

    // Lines take the point nearest the ray's line, or the foot when they run parallel.
    const CMotionConstraintOnLine xAxis(CPoint3d(), CUnitVector3d(1, 0, 0));
    p = CPoint3d(0, 9, 9);
    // The anchor shifts the x axis to y = 1. The ray's line stands at x = 2, y = 3, so the nearest
    // point is (2, 1, 0), and the old x of p does not matter.
    EXPECT_TRUE(xAxis.ConstrainPoint(down, CPoint3d(0, 1, 0), p));
    EXPECT_EQ(p, CPoint3d(2, 1, 0));
    p = CPoint3d(4, 9, 9);
    // Parallel lines have no single nearest point, so here the x = 4 of p decides the result.
    EXPECT_TRUE(xAxis.ConstrainPoint(CRay3d(CPoint3d(0, 0, 3), CUnitVector3d(1, 0, 0)), CPoint3d(), p));
    EXPECT_EQ(p, CPoint3d(4, 0, 0));
    CPoint3d picked;
    // Picking takes no anchor and works on the stored line. The ray passes that line at a distance
    // of 3, so an exact hit is not required.
    EXPECT_TRUE(xAxis.PickPoint(down, picked));
    EXPECT_EQ(picked, CPoint3d(2, 0, 0));
    // Unlike ConstrainPoint, picking has no fallback for a parallel ray.
    EXPECT_FALSE(xAxis.PickPoint(CRay3d(CPoint3d(0, 0, 3), CUnitVector3d(1, 0, 0)), picked));
    EXPECT_FALSE(CMotionConstraintFree().PickPoint(down, picked));
    p = CPoint3d(1, 2, 3);
    // A point constraint moves p to the anchor, not to its stored (1, 1, 1).
    EXPECT_TRUE(onPoint.ConstrainPoint(down, CPoint3d(5, 5, 5), p));
    EXPECT_EQ(p, CPoint3d(5, 5, 5));

    // Gives the relative direction a place: the result is the line x = 1, z = 0, owned here. A y
    // of 42 satisfies it, an x of 0 does not.
    const std::unique_ptr<CMotionConstraint> through(alongY.CreateThrough(CPoint3d(1, 0, 0)));
    EXPECT_EQ(through->GetDegreesOfFreedom(), 1);
    EXPECT_TRUE(through->IsSatisfied(CPoint3d(1, 42, 0)));
    EXPECT_FALSE(through->IsSatisfied(CPoint3d(0, 42, 0)));
}

TEST(MotionConstraintTest, SnapPointAtDistanceRoundsToTheSnapLength)
{
    kvtest::WholeInchSnap snap;
    // The values below are worked out for a snap length of 1, so the test stops here if the
    // options did not take effect.
    ASSERT_DOUBLE_EQ(CUnitsOptions::GetEffectiveSnapLength(), 1.0);

    EXPECT_EQ(SnapPointAtDistance(CPoint3d(), CPoint3d(2.4, 0, 0)), CPoint3d(2, 0, 0));
    // Rounding 0.0005 to 0 would put the point on top of the first one, so it comes back
    // unrounded.
    EXPECT_EQ(SnapPointAtDistance(CPoint3d(), CPoint3d(0.0005, 0, 0)), CPoint3d(0.0005, 0, 0));
    // The distance from z = 1 to z = -1.6 is 2.6, which rounds to 3 and is laid off in the same
    // direction: 1 - 3 = -2.
    EXPECT_EQ(SnapPointAtDistance(CPoint3d(1, 1, 1), CPoint3d(1, 1, -1.6)), CPoint3d(1, 1, -2));
    EXPECT_DOUBLE_EQ(SnapLength(2.6), 3.0);
    EXPECT_DOUBLE_EQ(SnapLength(0.0004), 0.0);
}
