/*
 * Checks the stacks a CDrawingBase keeps while drawing: transforms, the local eye and view
 * direction, geometry filters and section planes. Pushing a transform re-expresses the other three
 * in the new local frame, and popping it brings the former state back. A local view has to be
 * pushed before the first transform, because the new local eye is worked out from it. Misuse is
 * reported on stderr and execution goes on, so the tests match the captured text and then check
 * the state that remains.
 */
#include "view/drawingbase.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "geometry/geomfilter.h"
#include "geometry/vector3d.h"
#include "model/components/sectionplane.h"
#include "model/undo/undomanager.h"
#include "tests/support/gltesting.h"

using tavrel::geometry::CGeomFilterAbovePlane;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::IGeomFilter;

namespace
{

// The action returns nothing, so results leave it through captured references. Calls must not be
// nested, since googletest allows one stderr capture at a time.
std::string DrawingBaseOutput(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// Keeps points above a plane and counts the live filters, so that deletions show.
class CountedFilter : public CGeomFilterAbovePlane
{
public:
    explicit CountedFilter(const CPlane& plane) : CGeomFilterAbovePlane(plane) { ++s_live; }
    // Clone copies through this constructor, so it has to count as well; otherwise deleting a
    // clone would push the counter below the true number.
    CountedFilter(const CountedFilter& other) : CGeomFilterAbovePlane(other.m_plane) { ++s_live; }
    ~CountedFilter() override { --s_live; }
    IGeomFilter* Clone() const override { return new CountedFilter(*this); }
    static int s_live;
};
int CountedFilter::s_live = 0;

void ExpectPointNear(const CPoint3d& actual, const CPoint3d& expected)
{
    EXPECT_NEAR(actual.m_x, expected.m_x, 1e-9);
    EXPECT_NEAR(actual.m_y, expected.m_y, 1e-9);
    EXPECT_NEAR(actual.m_z, expected.m_z, 1e-9);
}

CTransformation PlacementA()
{
    return CTransformation::Translation(CVector3d(10, 0, 0)) *
           CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), M_PI / 2);
}

// The right-hand factor acts first: (1, 2, 3) is scaled to (2, 4, 6), then moved to (2, 7, 7).
// This placement does not commute with PlacementA, so a product taken in the wrong order shows up
// in the test.
CTransformation PlacementB()
{
    return CTransformation::Translation(CVector3d(0, 3, 1)) * CTransformation::Scaling(2.0);
}

} // namespace

TEST(DrawingBaseTest, NothingPushedAnswersTheIdentity)
{
    CDrawingBase base;
    EXPECT_FALSE(base.IsTransformActive());
    EXPECT_TRUE(base.GetTransformation().IsIdentity());
    EXPECT_TRUE(base.GetInverseTransformation().IsIdentity());
    EXPECT_EQ(base.GetGeomFilter(), nullptr);
    // Asked before any local view: reported, with the fallbacks.
    CPoint3d eye(1, 1, 1);
    // Both start values differ from the fallbacks, the origin and +z, so the checks below fail if
    // the calls do not deliver them.
    CUnitVector3d direction(1, 0, 0);
    std::string output = DrawingBaseOutput(
        [&]
        {
            eye = base.GetLocalEyePoint();
            direction = base.GetLocalViewDirection();
        });
    EXPECT_NE(output.find("baseapp/drawingbase:215: failed assertion `0'"), std::string::npos);
    EXPECT_NE(output.find("baseapp/drawingbase:233: failed assertion `0'"), std::string::npos);
    EXPECT_EQ(eye, CPoint3d());
    EXPECT_NEAR(direction.m_z, 1, 1e-12);
}

TEST(DrawingBaseTest, NestedTransformsAccumulateWithTheirInverseAndLocalEye)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    const CPoint3d eye(5, -20, 7);
    const CUnitVector3d direction(0, 1, 0);
    const CTransformation a = PlacementA(), b = PlacementB();
    const CTransformation ab = a * b;
    CDrawingBase base;
    base.PushLocalView(eye, direction);
    glMatrixMode(GL_MODELVIEW);
    // From the identity, the modelview matrix holds nothing but the two pushed transforms when it
    // is compared with ab.
    glLoadIdentity();
    base.PushTransform(a, true);
    base.PushTransform(b, true);

    EXPECT_TRUE(base.IsTransformActive());
    const CPoint3d probe(1, 2, 3);
    ExpectPointNear(base.GetTransformation() * probe, a * (b * probe));
    ExpectPointNear(base.GetInverseTransformation() * (ab * probe), probe);
    ExpectPointNear(base.GetLocalEyePoint(), ab.GetInverse() * eye);
    CVector3d localDirection(direction);
    ab.GetInverse().Transform(localDirection);
    // The inverse halves lengths because B scales by 2, so the direction is made a unit vector
    // again before the comparison.
    const CUnitVector3d expectedDirection(localDirection);
    EXPECT_NEAR(base.GetLocalViewDirection().Dot(CVector3d(expectedDirection)), 1.0, 1e-12);
    // GL has A multiplied on first, then B.
    double expected[16], actual[16];
    ab.GetMatrix(expected);
    glGetDoublev(GL_MODELVIEW_MATRIX, actual);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;

    base.PopTransform(true);
    ExpectPointNear(base.GetLocalEyePoint(), a.GetInverse() * eye);
    base.PopTransform(true);
    ExpectPointNear(base.GetLocalEyePoint(), eye);
    glGetDoublev(GL_MODELVIEW_MATRIX, actual);
    // Element 12 is the x translation in GL's column-major layout. It would be 10 if A were still
    // on the matrix.
    EXPECT_NEAR(actual[12], 0, 1e-12);
    EXPECT_FALSE(base.IsTransformActive());
}

TEST(DrawingBaseTest, FiltersFollowTransformsAsClonesInLocalCoordinates)
{
    // The counter is static, so a filter left over from elsewhere would falsify every count below.
    ASSERT_EQ(CountedFilter::s_live, 0);
    {
        CDrawingBase base;
        base.PushLocalView(CPoint3d(0, 0, 10), CUnitVector3d(0, 0, -1));
        // Keeps z above 1 in world coordinates.
        auto* pFilter = new CountedFilter(CPlane(0, 0, 1, -1));
        // The base takes ownership: pFilter is not deleted here, yet the live count is back at 0
        // once the base is gone.
        base.PushGeomFilter(pFilter);
        base.PushTransform(CTransformation::Translation(CVector3d(0, 0, 5)), false);
        IGeomFilter* pLocal = base.GetGeomFilter();
        ASSERT_NE(pLocal, nullptr);
        EXPECT_NE(pLocal, pFilter);
        // The original stays untouched on the stack beneath its clone, which carries the local
        // coordinates. Popping the transform deletes the clone and uncovers the same pointer
        // again.
        EXPECT_EQ(CountedFilter::s_live, 2);
        // In the local frame the cut lies at z = -4.
        EXPECT_TRUE(pLocal->TestPoint(CPoint3d(0, 0, -3)));
        // Local z is world z minus 5, so -5 is world 0, below the cut at 1, while -3 above is
        // world 2 and passes.
        EXPECT_FALSE(pLocal->TestPoint(CPoint3d(0, 0, -5)));
        base.PopTransform(false);
        EXPECT_EQ(base.GetGeomFilter(), pFilter);
        EXPECT_EQ(CountedFilter::s_live, 1);

        // A second filter combines: only what both accept passes (x above 0 too).
        base.PushGeomFilter(new CountedFilter(CPlane(1, 0, 0, 0)));
        IGeomFilter* pCombined = base.GetGeomFilter();
        EXPECT_TRUE(pCombined->TestPoint(CPoint3d(1, 0, 2)));
        EXPECT_FALSE(pCombined->TestPoint(CPoint3d(-1, 0, 2)));
        // This point lies at z = 0 and fails the first filter although the second accepts it; the
        // one before fails only on x.
        EXPECT_FALSE(pCombined->TestPoint(CPoint3d(1, 0, 0)));
        // A null push suspends filtering until its pop.
        base.PushGeomFilter(nullptr);
        EXPECT_EQ(base.GetGeomFilter(), nullptr);
        base.PushTransform(CTransformation::Translation(CVector3d(1, 0, 0)), false);
        EXPECT_EQ(base.GetGeomFilter(), nullptr);
        // The first filter, the combined one, the null and the entry added by the transform make
        // 4. A transform adds its entry even when the top is null, so that its pop can remove one
        // again.
        EXPECT_EQ(base.GetGeomFilterDepth(), 4);
        base.PopTransform(false);
        base.PopGeomFilter();
        EXPECT_EQ(base.GetGeomFilter(), pCombined);
        base.PopGeomFilter();
        EXPECT_EQ(base.GetGeomFilter(), pFilter);
    }
    // The destructor deletes what is left.
    EXPECT_EQ(CountedFilter::s_live, 0);
}

TEST(DrawingBaseTest, TransformWithoutFiltersPushesNoFilter)
{
    CDrawingBase base;
    base.PushLocalView(CPoint3d(), CUnitVector3d(0, 0, 1));
    base.PushTransform(CTransformation::Translation(CVector3d(1, 0, 0)), false);
    // Unlike a null on top, an empty filter stack gets no entry from a transform, so push and pop
    // both leave the depth at 0.
    EXPECT_EQ(base.GetGeomFilterDepth(), 0);
    base.PopTransform(false);
    EXPECT_EQ(base.GetGeomFilterDepth(), 0);
    base.PopGeomFilter(); // nothing to pop: nothing happens
    EXPECT_EQ(base.GetGeomFilterDepth(), 0);
}

TEST(DrawingBaseTest, MisusedStacksReportAndStayWhole)
{
    CDrawingBase base;
    std::string output = DrawingBaseOutput([&] { base.PopTransform(false); });
    EXPECT_NE(output.find("baseapp/drawingbase:119: failed assertion `!m_transformStack.empty()'"),
              std::string::npos);
    // The refused pop leaves the depth at 0 instead of taking it below.
    EXPECT_EQ(base.GetTransformDepth(), 0);

    // A transform before any local view: reported, then the fallbacks are pushed.
    output = DrawingBaseOutput(
        [&] { base.PushTransform(CTransformation::Translation(CVector3d(0, 0, 2)), false); });
    EXPECT_NE(output.find("baseapp/drawingbase:224: failed assertion `0'"), std::string::npos);
    EXPECT_NE(output.find("baseapp/drawingbase:242: failed assertion `0'"), std::string::npos);
    // The fallback eye is the origin; seen from a frame moved up by 2 it lies at z = -2.
    ExpectPointNear(base.GetLocalEyePoint(), CPoint3d(0, 0, -2));

    // A new local view in mid-frame leaves one entry per stack.
    base.PushLocalView(CPoint3d(1, 2, 3), CUnitVector3d(1, 0, 0));
    base.PushTransform(CTransformation::Translation(CVector3d(0, 0, 1)), false);
    // Only the view entries are replaced. The transform from the fallback case and the one just
    // pushed both remain, hence two pops, and neither may remove the last view entry.
    base.PushLocalView(CPoint3d(4, 5, 6), CUnitVector3d(0, 1, 0));
    EXPECT_EQ(base.GetLocalViewDepth(), 1);
    base.PopTransform(false);
    base.PopTransform(false);
    EXPECT_EQ(base.GetLocalViewDepth(), 1);
    EXPECT_EQ(base.GetLocalEyePoint(), CPoint3d(4, 5, 6));
    EXPECT_EQ(base.GetTransformDepth(), 0);
}

TEST(DrawingBaseTest, SectionPlanesFollowTheTransformStack)
{
    // Declared first and so destroyed last, the suspension covers both the construction and the
    // destruction of the section plane.
    CUndoSuspend suspend(true);
    CDrawingBase base;
    base.PushLocalView(CPoint3d(), CUnitVector3d(0, 0, 1));
    CSectionPlane plane(CPlane(0, 0, 1, 0));
    base.PushSectionPlane(&plane, false);
    CActiveSectionPlaneStack* pStack = base.GetActiveSectionPlaneStack();
    base.PushTransform(CTransformation::Translation(CVector3d(0, 0, 5)), false);
    // The world cut at z = 0 lies at local z = -5, so -4 (world 1) is visible and -6 (world -1) is
    // not.
    EXPECT_TRUE(pStack->IsPointVisible(CPoint3d(0, 0, -4)));
    EXPECT_FALSE(pStack->IsPointVisible(CPoint3d(0, 0, -6)));
    base.PopTransform(false);
    EXPECT_FALSE(pStack->IsPointVisible(CPoint3d(0, 0, -1)));
    // Ignoring affects only the visibility answer; the plane stays on the stack until it is popped
    // below.
    base.SetIgnoreSectionPlanes(true);
    EXPECT_TRUE(pStack->IsPointVisible(CPoint3d(0, 0, -1)));
    base.SetIgnoreSectionPlanes(false);
    // The plane is a local declared after the base and is destroyed before it, so it is popped
    // while it still exists.
    base.PopSectionPlane(false);
    EXPECT_TRUE(pStack->IsEmpty());
}
