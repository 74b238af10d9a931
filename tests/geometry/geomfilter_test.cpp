/*
 * Checks how the geometry filters accept or reject points, segments and boxes. The volume tests
 * mostly build one unit cube through Cube<T>, either closed by six planes or left open below z =
 * 0, and run tables of cases through it. The later tests cover the plane filters, the filter that
 * accepts everything and the combined filter. Clones are held as unique_ptr<IGeomFilter>, checked
 * for their dynamic type and then queried, to show that they carry the state of their source.
 */
#include "geometry/geomfilter.h"

#include <cmath>
#include <memory>

#include "geometry/transformation.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

// Stored as m_d of the sixth plane, this value marks that plane as absent. It is compared exactly
// after a Transform, so the filter has to pass it through unchanged.
const double kFarAbsent = 3.4028234663852886e38;

CBoundingBox3d Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    // A default box holds no point yet, so the two corners alone define the result. If it started
    // at the origin, Box(2, 2, 2, 3, 3, 3) would reach back into the cube.
    CBoundingBox3d b;
    b.Add(CPoint3d(x0, y0, z0));
    b.Add(CPoint3d(x1, y1, z1));
    return b;
}

// The unit cube as a volume: normals point out; the sixth plane is z ≥ 0.
CPlane CubePlane(int i)
{
    // A point is within a plane when a*x + b*y + c*z + d is at most 0. For the first plane, x =
    // 0.5 gives -0.5 and is in, x = 2 gives 1 and is out.
    const CPlane planes[6] = {CPlane(1, 0, 0, -1), CPlane(-1, 0, 0, 0), CPlane(0, 1, 0, -1),
                              CPlane(0, -1, 0, 0), CPlane(0, 0, 1, -1), CPlane(0, 0, -1, 0)};
    // The index is used as it comes, so i must be 0 to 5.
    return planes[i];
}

template <typename T> T Cube(bool withFarPlane = true)
{
    // The far plane goes last because the tests read it back as GetFrustumPlane(5). Opening the
    // cube replaces only its distance; the normal stays.
    CPlane sixth = CubePlane(5);
    if (!withFarPlane)
        sixth.m_d = kFarAbsent;
    return T(CubePlane(0), CubePlane(1), CubePlane(2), CubePlane(3), CubePlane(4), sixth);
}

// withFar is the answer expected from the closed cube, withoutFar from the cube that is open below
// z = 0.
struct PointCase
{
    CPoint3d p;
    bool withFar, withoutFar;
};

// The faces belong to the volume but have no slack: x = 1 passes and x = 1 + 1e-9 fails. Below z =
// 0 only the sixth plane rejects, so (0.5, 0.5, -5) is out of the closed cube and in the open one.
TEST(GeomFilterVolumeTest, PointsHaveNoTolerance)
{
    const auto inside = Cube<CGeomFilterInsideVolume>();
    const auto open = Cube<CGeomFilterInsideVolume>(false);
    const PointCase cases[] = {
        {{0.5, 0.5, 0.5}, true, true},        {{1, 0.5, 0.5}, true, true},
        {{1 + 1e-9, 0.5, 0.5}, false, false}, {{0.5, 0.5, 0}, true, true},
        {{0.5, 0.5, -1e-9}, false, true},     {{0.5, 0.5, -5}, false, true},
        {{0.5, 0.5, 1.0005}, false, false},
    };
    for (const PointCase& c : cases)
    {
        EXPECT_EQ(inside.TestPoint(c.p), c.withFar) << c.p;
        EXPECT_EQ(open.TestPoint(c.p), c.withoutFar) << c.p;
        EXPECT_EQ(Cube<CGeomFilterCrossingVolume>().TestPoint(c.p), c.withFar) << c.p;
    }
}

// inside expects the whole segment to lie in the volume, crossing expects only some part of it to
// do so.
struct SegmentCase
{
    const char* name;
    CPoint3d a, b;
    bool inside, crossing;
};

TEST(GeomFilterVolumeTest, SegmentsWindowAndCrossing)
{
    const auto window = Cube<CGeomFilterInsideVolume>();
    const auto crossing = Cube<CGeomFilterCrossingVolume>();
    // The two corner rows need a real clip, since no single plane has both ends beyond it. "past a
    // corner" follows y = x + 1.1, so at x = 0 it is already at y = 1.1 and misses. "cutting a
    // corner" follows y = x + 0.75 and is in the cube for x from 0 to 0.25.
    const SegmentCase cases[] = {
        {"inside", {0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}, true, true},
        {"one end out", {0.5, 0.5, 0.5}, {2, 0.5, 0.5}, false, true},
        {"through, ends on opposite sides", {-1, 0.5, 0.5}, {2, 0.5, 0.5}, false, true},
        {"beyond one face", {2, 0, 0}, {3, 1, 1}, false, false},
        {"past a corner, ends beyond different faces", {-0.5, 0.6, 0.5}, {0.6, 1.7, 0.5}, false, false},
        {"cutting a corner", {-0.5, 0.25, 0.5}, {0.5, 1.25, 0.5}, false, true},
        {"along a face", {1, 0, 0.5}, {1, 1, 0.5}, true, true},
    };
    for (const SegmentCase& c : cases)
    {
        EXPECT_EQ(window.TestSegment(c.a, c.b), c.inside) << c.name;
        EXPECT_EQ(crossing.TestSegment(c.a, c.b), c.crossing) << c.name;
    }
    // Without the far plane a segment below z = 0 is inside the open volume.
    EXPECT_TRUE(
        Cube<CGeomFilterCrossingVolume>(false).TestSegment(CPoint3d(0.5, 0.5, -3), CPoint3d(0.5, 0.5, -2)));
    // With the sixth plane present, z = -3 and z = -2 give 3 and 2 there. Both ends are beyond the
    // same plane, so the segment is rejected.
    EXPECT_FALSE(crossing.TestSegment(CPoint3d(0.5, 0.5, -3), CPoint3d(0.5, 0.5, -2)));
}

// passes is the return value; whole is the out flag telling that the box lies entirely in the
// volume.
struct BoxCase
{
    const char* name;
    CBoundingBox3d box;
    bool passes, whole;
};

TEST(GeomFilterVolumeTest, BoxesWindowAndCrossing)
{
    // One table serves both volumes: for boxes even the inside volume passes a box that straddles
    // or just touches a face. The cube's own box passes too, but it is not reported as whole.
    const BoxCase cases[] = {
        {"inside", Box(0.2, 0.2, 0.2, 0.8, 0.8, 0.8), true, true},
        {"straddling", Box(0.5, 0.5, 0.5, 1.5, 0.8, 0.8), true, false},
        {"outside", Box(2, 2, 2, 3, 3, 3), false, false},
        {"touching from outside", Box(1, 0, 0, 2, 1, 1), true, false},
        {"the volume itself", Box(0, 0, 0, 1, 1, 1), true, false},
        {"below the far plane", Box(0.2, 0.2, -3, 0.8, 0.8, -2), false, false},
    };
    const std::unique_ptr<IGeomFilter> filters[] = {
        std::make_unique<CGeomFilterInsideVolume>(Cube<CGeomFilterInsideVolume>()),
        std::make_unique<CGeomFilterCrossingVolume>(Cube<CGeomFilterCrossingVolume>())};
    for (const auto& f : filters)
    {
        for (const BoxCase& c : cases)
        {
            // Starts at the opposite of the expected value, so a filter that leaves whole
            // unwritten fails, also in the rows where the box is rejected.
            bool whole = !c.whole;
            EXPECT_EQ(f->TestBoundingBox(c.box, whole), c.passes) << c.name;
            EXPECT_EQ(whole, c.whole) << c.name;
            EXPECT_EQ(f->TestBoundingBox(c.box), c.passes) << c.name;
        }
    }
    bool whole = false;
    // The last table row rejects this box. With the far plane absent nothing bounds the volume
    // below, so the box passes and is whole.
    EXPECT_TRUE(Cube<CGeomFilterInsideVolume>(false).TestBoundingBox(Box(0.2, 0.2, -3, 0.8, 0.8, -2), whole));
    EXPECT_TRUE(whole);
}

TEST(GeomFilterVolumeTest, TransformCloneAndPlanes)
{
    auto volume = Cube<CGeomFilterCrossingVolume>(false);
    volume.Transform(CTransformation::Translation(CVector3d(10, 0, 0)));
    EXPECT_TRUE(volume.TestPoint(CPoint3d(10.5, 0.5, 0.5)));
    EXPECT_FALSE(volume.TestPoint(CPoint3d(0.5, 0.5, 0.5)));
    // The absent far plane stays absent and is still handed out.
    ASSERT_NE(volume.GetFrustumPlane(5), nullptr);
    EXPECT_EQ(volume.GetFrustumPlane(5)->m_d, kFarAbsent);
    // The face x - 1 = 0 moved by 10 becomes x - 11 = 0, hence m_d = -11.
    EXPECT_NEAR(volume.GetFrustumPlane(0)->m_d, -11.0, 1e-12);
    // Indexes outside 0 to 5 give null on either side, so callers can loop until null.
    EXPECT_EQ(volume.GetFrustumPlane(6), nullptr);
    EXPECT_EQ(volume.GetFrustumPlane(-1), nullptr);

    const std::unique_ptr<IGeomFilter> copy(volume.Clone());
    EXPECT_NE(dynamic_cast<CGeomFilterCrossingVolume*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->TestPoint(CPoint3d(10.5, 0.5, 0.5)));
    const std::unique_ptr<IGeomFilter> window(Cube<CGeomFilterInsideVolume>().Clone());
    EXPECT_NE(dynamic_cast<CGeomFilterInsideVolume*>(window.get()), nullptr);
    // The end at x = 2 is outside. A clone that fell back to the crossing rule would accept this
    // segment.
    EXPECT_FALSE(window->TestSegment(CPoint3d(0.5, 0.5, 0.5), CPoint3d(2, 0.5, 0.5)));
}

TEST(GeomFilterVolumeTest, ExpandedVolumeWidensForThickSegments)
{
    CGeomFilterCrossingExpandedVolume wide(Cube<CGeomFilterCrossingVolume>());
    // Pushing the face out by 0.2 moves it to x = 1.2, past the segment; 0.05 moves it only to x =
    // 1.05.
    const CPoint3d a(1.1, 0.5, -1), b(1.1, 0.5, 2); // 0.1 outside the face x = 1, along z
    EXPECT_FALSE(wide.TestSegment(a, b));
    EXPECT_TRUE(wide.Expand(a, b, 0.2));
    EXPECT_FALSE(wide.Expand(a, b, 0.05));
    // The comparison is exact because any remainder left in m_d would add up over calls and change
    // later answers.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(wide.m_planes[i].m_d, CubePlane(i).m_d) << i; // restored afterwards

    // With radius 0, Expand must agree with TestSegment for accepted and rejected segments alike,
    // the corner miss included.
    const CPoint3d segments[][2] = {{{0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}},
                                    {{-0.5, 0.6, 0.5}, {0.6, 1.7, 0.5}},
                                    {{2, 0, 0}, {3, 1, 1}},
                                    {{-1, 0.5, 0.5}, {2, 0.5, 0.5}}};
    for (const auto& s : segments)
        EXPECT_EQ(wide.Expand(s[0], s[1], 0.0), wide.TestSegment(s[0], s[1]));

    const std::unique_ptr<IGeomFilter> copy(wide.Clone());
    EXPECT_NE(dynamic_cast<CGeomFilterCrossingExpandedVolume*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->Expand(a, b, 0.2));
    // Filters that cannot widen test the bare segment.
    CGeomFilterSelectAll all;
    EXPECT_TRUE(all.Expand(a, b, 0.2));
    CGeomFilterPlane plane(CPlane(1, 0, 0, -1));
    // Both ends are 0.1 beyond the plane x = 1 on the same side, so the bare segment misses it
    // although a width of 0.2 would reach it.
    EXPECT_FALSE(plane.Expand(a, b, 0.2));
}

// The distance is the radius times the sine of the angle between plane normal and direction. With
// radius 2, a direction along the normal gives 0, one in the plane gives 2, and 45 degrees gives 2
// * 0.7071 = sqrt(2).
TEST(GeomFilterVolumeTest, ExpansionDistance)
{
    const CPlane x(1, 0, 0, 0);
    EXPECT_EQ(GetExpansionDistance(2, x, CUnitVector3d(1, 0, 0)), 0.0);
    EXPECT_EQ(GetExpansionDistance(2, x, CUnitVector3d(0, 1, 0)), 2.0);
    EXPECT_NEAR(GetExpansionDistance(2, x, CUnitVector3d(1, 1, 0)), std::sqrt(2.0), 1e-15);
    // The component is set directly because the constructor normalises. The squared cosine then
    // exceeds 1, and 1 minus it would be negative under a square root.
    CUnitVector3d over(1, 0, 0);
    over.m_x = 1.0000000000000002; // rounding past unit length gives 0, not NaN
    EXPECT_EQ(GetExpansionDistance(2, x, over), 0.0);
}

struct PlaneSegmentCase
{
    CPoint3d a, b;
    bool onPlane, abovePlane;
};

// Unlike the volumes, these filters use the length tolerance: 0.0009 off the plane still counts as
// on it, 0.0011 does not. The plane filter wants a segment to reach the plane, the other one wants
// some part of it on or above the plane.
TEST(GeomFilterPlaneTest, PlaneAndAbovePlane)
{
    const CGeomFilterPlane on(CPlane(0, 0, 1, 0));
    const CGeomFilterAbovePlane above(CPlane(0, 0, 1, 0));
    EXPECT_TRUE(on.TestPoint(CPoint3d(5, 5, 0.0009)));
    EXPECT_FALSE(on.TestPoint(CPoint3d(5, 5, 0.0011)));
    EXPECT_TRUE(above.TestPoint(CPoint3d(0, 0, -0.0005)));
    EXPECT_FALSE(above.TestPoint(CPoint3d(0, 0, -0.002)));
    EXPECT_TRUE(above.TestPoint(CPoint3d(0, 0, 7)));

    const PlaneSegmentCase cases[] = {
        {{0, 0, 0.0005}, {0, 0, 5}, true, true}, // an end on the plane
        {{0, 0, 1}, {0, 0, 5}, false, true},     // both above
        {{0, 0, -1}, {0, 0, -5}, false, false},  // both below
        {{0, 0, -1}, {0, 0, 5}, true, true},     // crossing
        {{0, 0, 2}, {1, 0, -3}, true, true},
    };
    for (const PlaneSegmentCase& c : cases)
    {
        EXPECT_EQ(on.TestSegment(c.a, c.b), c.onPlane) << c.a << c.b;
        EXPECT_EQ(above.TestSegment(c.a, c.b), c.abovePlane) << c.a << c.b;
    }

    struct PlaneBoxCase
    {
        CBoundingBox3d box;
        bool onPlane, abovePlane, wholeAbove;
    };
    const PlaneBoxCase boxes[] = {
        {Box(0, 0, 1, 1, 1, 2), false, true, true},
        {Box(0, 0, -2, 1, 1, -1), false, false, false},
        {Box(0, 0, 0, 1, 1, 1), true, true, false}, // touching
        {Box(0, 0, -1, 1, 1, 1), true, true, false},
    };
    for (const PlaneBoxCase& c : boxes)
    {
        // The plane filter must clear this in each row, even when it rejects the box.
        bool whole = true;
        EXPECT_EQ(on.TestBoundingBox(c.box), c.onPlane);
        EXPECT_EQ(on.TestBoundingBox(c.box, whole), c.onPlane);
        EXPECT_FALSE(whole);
        EXPECT_EQ(above.TestBoundingBox(c.box), c.abovePlane);
        // Reset to the wrong value, since the plane filter has just written it. The touching box,
        // z from 0 to 1, passes above but is not whole.
        whole = !c.wholeAbove;
        EXPECT_EQ(above.TestBoundingBox(c.box, whole), c.abovePlane);
        EXPECT_EQ(whole, c.wholeAbove);
    }
    EXPECT_EQ(on.GetFrustumPlane(0), nullptr);

    CGeomFilterAbovePlane moved(CPlane(0, 0, 1, 0));
    moved.Transform(CTransformation::Translation(CVector3d(0, 0, 3)));
    // The plane is now z = 3, so z = 2 is below it. The clone is taken after the move and has to
    // repeat this answer.
    EXPECT_FALSE(moved.TestPoint(CPoint3d(0, 0, 2)));
    const std::unique_ptr<IGeomFilter> copy(moved.Clone());
    EXPECT_NE(dynamic_cast<CGeomFilterAbovePlane*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->TestPoint(CPoint3d(0, 0, 3.5)));
    EXPECT_FALSE(copy->TestPoint(CPoint3d(0, 0, 2)));
}

TEST(GeomFilterTest, SelectAll)
{
    CGeomFilterSelectAll all;
    EXPECT_TRUE(all.TestPoint(CPoint3d(1e9, 0, 0)));
    EXPECT_TRUE(all.TestSegment(CPoint3d(), CPoint3d(1, 1, 1)));
    EXPECT_TRUE(all.TestBoundingBox(CBoundingBox3d()));
    bool whole = false;
    EXPECT_TRUE(all.TestBoundingBox(Box(0, 0, 0, 1, 1, 1), whole));
    EXPECT_TRUE(whole);
    EXPECT_EQ(all.GetFrustumPlane(0), nullptr);
    all.Transform(CTransformation::Scaling(2));
    const std::unique_ptr<IGeomFilter> copy(all.Clone());
    EXPECT_NE(dynamic_cast<CGeomFilterSelectAll*>(copy.get()), nullptr);
}

TEST(GeomFilterTest, CombinedIsTheConjunction)
{
    CGeomFilterCombined empty;
    bool whole = false;
    // With no members there is nothing to reject, so everything passes and whole is set to true.
    EXPECT_TRUE(empty.TestPoint(CPoint3d()));
    EXPECT_TRUE(empty.TestSegment(CPoint3d(), CPoint3d(1, 0, 0)));
    EXPECT_TRUE(empty.TestBoundingBox(Box(0, 0, 0, 1, 1, 1), whole));
    EXPECT_TRUE(whole);
    EXPECT_EQ(empty.GetFrustumPlane(0), nullptr);

    // The cube, cut to its upper half.
    CGeomFilterCombined both(new CGeomFilterAbovePlane(CPlane(0, 0, 1, -0.5)),
                             Cube<CGeomFilterCrossingVolume>().Clone());
    // The plane keeps z - 0.5 >= 0. So z = 0.75 passes both members, 0.25 fails the plane, and 1.5
    // passes the plane but leaves the cube.
    EXPECT_TRUE(both.TestPoint(CPoint3d(0.5, 0.5, 0.75)));
    EXPECT_FALSE(both.TestPoint(CPoint3d(0.5, 0.5, 0.25)));
    EXPECT_FALSE(both.TestPoint(CPoint3d(0.5, 0.5, 1.5)));
    EXPECT_TRUE(both.TestSegment(CPoint3d(0.5, 0.5, 0.25), CPoint3d(0.5, 0.5, 0.75)));
    EXPECT_FALSE(both.TestSegment(CPoint3d(0.5, 0.5, 0.1), CPoint3d(0.5, 0.5, 0.2)));

    // whole needs the agreement of all members: z from 0.6 to 0.8 is whole in both, while z from
    // 0.2 to 0.8 is whole in the cube but cut by the plane at 0.5.
    EXPECT_TRUE(both.TestBoundingBox(Box(0.2, 0.2, 0.6, 0.8, 0.8, 0.8), whole));
    EXPECT_TRUE(whole);
    EXPECT_TRUE(both.TestBoundingBox(Box(0.2, 0.2, 0.2, 0.8, 0.8, 0.8), whole));
    EXPECT_FALSE(whole);
    EXPECT_FALSE(both.TestBoundingBox(Box(0.2, 0.2, 0.1, 0.8, 0.8, 0.2), whole));
    EXPECT_FALSE(both.TestBoundingBox(Box(0.2, 0.2, 0.1, 0.8, 0.8, 0.2)));

    // The frustum plane comes from the first member that has one.
    ASSERT_NE(both.GetFrustumPlane(4), nullptr);
    // Member 0 is the half-space and has no frustum plane, so the answer is the cube's fifth
    // plane, z = 1.
    EXPECT_NEAR(both.GetFrustumPlane(4)->m_d, -1.0, 1e-15);

    both.Add(new CGeomFilterSelectAll);
    both.Add(nullptr); // a member that a clone could not make is skipped
    const std::unique_ptr<IGeomFilter> copy(both.Clone());
    auto* combined = dynamic_cast<CGeomFilterCombined*>(copy.get());
    ASSERT_NE(combined, nullptr);
    // Two members from the constructor, the select-all filter and the null: the null keeps its
    // slot, so indexes match between original and copy.
    ASSERT_EQ(combined->m_filters.size(), 4u);
    // The pointers must differ, or moving the copy below would move the original's members too.
    EXPECT_NE(combined->m_filters[0], both.m_filters[0]);
    EXPECT_EQ(combined->m_filters[3], nullptr);

    copy->Transform(CTransformation::Translation(CVector3d(0, 0, 10)));
    EXPECT_TRUE(copy->TestPoint(CPoint3d(0.5, 0.5, 10.75)));
    EXPECT_FALSE(copy->TestPoint(CPoint3d(0.5, 0.5, 0.75)));
    EXPECT_TRUE(both.TestPoint(CPoint3d(0.5, 0.5, 0.75))); // the original is untouched
}

} // namespace
} // namespace tavrel::geometry
