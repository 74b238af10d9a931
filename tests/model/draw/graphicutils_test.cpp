#include "model/draw/graphicutils.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "geometry/tolerance.h"
#include "model/scenes/viewdefinition.h"
#include "tests/support/glstate_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

struct Segment
{
    CPoint3d a;
    CPoint3d b;
    unsigned short stipple = 0;
};

// Keeps the segments it is asked to draw as numbers beside the log.
class SegmentView : public kvtest::RecordingView
{
public:
    std::vector<Segment> lines;       // DrawLine
    std::vector<Segment> styledLines; // DrawStyledLine

    void DrawLine(const CPoint3d& p1, const CPoint3d& p2) override
    {
        lines.push_back({p1, p2});
        RecordingView::DrawLine(p1, p2);
    }
    void DrawStyledLine(const CPoint3d& p1, const CPoint3d& p2, const CColor& color, const double& width,
                        const unsigned short& stipple) override
    {
        styledLines.push_back({p1, p2, stipple});
        RecordingView::DrawStyledLine(p1, p2, color, width, stipple);
    }
};

void SetUpView(CViewDefinition& vd, bool bPerspective, const CPoint3d& eye, const CPoint3d& target,
               const CVector3d& up, double extent, double zNear, double zFar, int width = 100,
               int height = 100)
{
    vd = CViewDefinition(eye, target, up);
    vd.SetViewportSize(width, height);
    vd.SetPerspective(bPerspective);
    // A vertical field of view in perspective, the height of the view in parallel.
    if (bPerspective)
        vd.SetFOV(extent);
    else
        vd.SetParallelHeight(extent);
    vd.SetUseForcedNearFar(true, zNear, zFar);
}

#define EXPECT_POINT_NEAR(actual, expected, tol)                                                             \
    do                                                                                                       \
    {                                                                                                        \
        const CPoint3d a_ = (actual), e_ = (expected);                                                       \
        EXPECT_NEAR(a_.m_x, e_.m_x, tol);                                                                    \
        EXPECT_NEAR(a_.m_y, e_.m_y, tol);                                                                    \
        EXPECT_NEAR(a_.m_z, e_.m_z, tol);                                                                    \
    } while (0)

// The camera of the segment tests: eye at z = 10 looking down -z, near 1, far 100, so the segment near
// plane is z = 10 - 1.0001 and the segment far plane z = 10 - 99.99.
class ClippedSegmentTest : public testing::Test
{
protected:
    ClippedSegmentTest() { view.answers.pViewDefinition = &vd; }

    void Camera(bool bPerspective)
    {
        SetUpView(vd, bPerspective, CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 60.0, 1.0,
                  100.0);
        if (!bPerspective)
            vd.SetParallelHeight(20.0);
    }

    CViewDefinition vd;
    SegmentView view;
};

constexpr double kNearZ = 10.0 - 1.0001;
constexpr double kFarZ = 10.0 - 99.99;

// The image of p on the plane z = Z seen from the eye (0, 0, 10).
CPoint3d Through(const CPoint3d& p, double Z)
{
    const double k = (10.0 - Z) / (10.0 - p.m_z);
    return CPoint3d(p.m_x * k, p.m_y * k, Z);
}

TEST_F(ClippedSegmentTest, PartsOutsideTheDepthRangeAreFlattenedOntoTheNearAndFarPlanes)
{
    Camera(true);
    struct Case
    {
        const char* what;
        CPoint3d p1, p2;
        std::vector<Segment> expected;
    };
    const CPoint3d inFront1(1, 0, 9.5), inFront2(-1, 0, 9.6);
    const CPoint3d beyond1(10, 0, -95), beyond2(-10, 0, -100);
    const CPoint3d crossFar(0, 1, -95), crossNear(0, 1, 9.5);
    // Where the segments along x = 0, y = 1 meet the two planes.
    const CPoint3d F(0, 1, kFarZ), C(0, 1, kNearZ);
    const std::vector<Case> cases = {
        {"inside", CPoint3d(0, 0, 0), CPoint3d(1, 1, -50), {{CPoint3d(1, 1, -50), CPoint3d(0, 0, 0)}}},
        {"between the eye and the near plane",
         inFront1,
         inFront2,
         {{Through(inFront1, kNearZ), Through(inFront2, kNearZ)}}},
        {"beyond the far plane", beyond1, beyond2, {{Through(beyond2, kFarZ), Through(beyond1, kFarZ)}}},
        {"across the near plane",
         CPoint3d(0, 1, 0),
         crossNear,
         {{CPoint3d(0, 1, 0), C}, {C, Through(crossNear, kNearZ)}}},
        {"across both planes, in three pieces",
         crossNear,
         crossFar,
         {{Through(crossFar, kFarZ), F}, {F, C}, {C, Through(crossNear, kNearZ)}}},
        {"two points within the tolerance", CPoint3d(1, 1, 1), CPoint3d(1.0005, 1, 1), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        view.lines.clear();
        DrawLineClippedToCamera(&view, c.p1, c.p2);
        ASSERT_EQ(view.lines.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_POINT_NEAR(view.lines[i].a, c.expected[i].a, 1e-9);
            EXPECT_POINT_NEAR(view.lines[i].b, c.expected[i].b, 1e-9);
        }
    }
}

TEST_F(ClippedSegmentTest, ParallelProjectionFlattensStraightAlongTheViewDirection)
{
    Camera(false);
    DrawLineClippedToCamera(&view, CPoint3d(3, 2, 9.5), CPoint3d(-3, 1, -120));
    ASSERT_EQ(view.lines.size(), 3u);
    // Farther point first: its far-plane image, the far crossing, the near crossing, the near image.
    const auto at = [](double z)
    {
        const double u = (z - (-120.0)) / (9.5 - (-120.0));
        return CPoint3d(-3 + 6 * u, 1 + u, z);
    };
    EXPECT_POINT_NEAR(view.lines[0].a, CPoint3d(-3, 1, kFarZ), 1e-9);
    EXPECT_POINT_NEAR(view.lines[0].b, at(kFarZ), 1e-9);
    EXPECT_POINT_NEAR(view.lines[1].b, at(kNearZ), 1e-9);
    EXPECT_POINT_NEAR(view.lines[2].b, CPoint3d(3, 2, kNearZ), 1e-9);

    EXPECT_TRUE(IsInFrontOfNearPlane(&view, CPoint3d(5, 5, 9.0)));
    EXPECT_FALSE(IsInFrontOfNearPlane(&view, CPoint3d(5, 5, 8.99)));
    EXPECT_TRUE(IsBeyondFarPlane(&view, CPoint3d(0, 0, -90.0)));
    EXPECT_FALSE(IsBeyondFarPlane(&view, CPoint3d(0, 0, -89.98)));
}

TEST_F(ClippedSegmentTest, NearPlaneHelpersFallBackToThePlanesReferencePoint)
{
    Camera(true);
    // The eye itself has no line of sight: the plane's reference point on the view axis.
    EXPECT_POINT_NEAR(ProjectToNearPlane(&view, CPoint3d(0, 0, 10)), CPoint3d(0, 0, kNearZ), 1e-12);
    // A line across the view direction never meets the plane.
    EXPECT_POINT_NEAR(IntersectNearPlane(&view, CPoint3d(0, 0, 5), CPoint3d(1, 0, 5)), CPoint3d(0, 0, kNearZ),
                      1e-12);
    EXPECT_POINT_NEAR(IntersectNearPlane(&view, CPoint3d(2, 0, 5), CPoint3d(2, 0, 6)), CPoint3d(2, 0, kNearZ),
                      1e-12);
    EXPECT_POINT_NEAR(ProjectToFarPlane(&view, CPoint3d(1, 2, 0)), Through(CPoint3d(1, 2, 0), kFarZ), 1e-9);
}

// ---- the view volume

CViewVolumeClip Volume(double distance)
{
    CViewVolumeClip v;
    v.m_xMin = -2;
    v.m_xMax = 2;
    v.m_yMin = -1;
    v.m_yMax = 1;
    v.m_zMin = -100;
    v.m_zMax = -1;
    v.m_distance = distance;
    return v;
}

TEST(ViewVolumeTest, PointsInsideByDepthAndExtentsGrowingWithDistance)
{
    struct Case
    {
        double distance;
        CPoint3d p;
        bool bCheckDepth;
        bool bInside;
    };
    const Case cases[] = {
        {0, CPoint3d(1.9, 0.9, -50), true, true}, {0, CPoint3d(2.1, 0, -50), true, false},
        {0, CPoint3d(0, 0, -0.5), true, false},  // in front of the near plane
        {0, CPoint3d(0, 0, -0.5), false, true},  // depth not asked
        {0, CPoint3d(0, 0, 5), false, true},     // parallel: behind the eye still projects
        {0, CPoint3d(0, 0, -101), true, false},  // beyond the far plane
        {10, CPoint3d(3.9, 0, -20), true, true}, // twice as far, twice as wide
        {10, CPoint3d(4.1, 0, -20), true, false}, {10, CPoint3d(0, 0, 0), false, false}, // level with the eye
        {10, CPoint3d(0, 0, -0.5), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.p << " " << c.bCheckDepth);
        EXPECT_EQ(IsPointInViewVolume(Volume(c.distance), c.p, c.bCheckDepth), c.bInside);
    }
}

TEST(ViewVolumeTest, CrossingsOrderTheirParametersAndNameThePlanes)
{
    // Across the box from left to right: both ends on side planes, nothing more is computed.
    CViewVolumeClip v = Volume(0);
    v.m_sideFlag1 = v.m_sideFlag2 = 7;
    v.m_line = CRay3d(CPoint3d(-5, 0, -50), CUnitVector3d(1, 0, 0));
    EXPECT_EQ(ComputeViewVolumeCrossings(v), 1);
    EXPECT_DOUBLE_EQ(v.m_t1, 3.0);
    EXPECT_DOUBLE_EQ(v.m_t2, 7.0);
    EXPECT_EQ(v.m_flag1, kViewVolumeLeft);
    EXPECT_EQ(v.m_flag2, kViewVolumeRight);
    EXPECT_EQ(v.m_sideFlag1, 0);
    EXPECT_EQ(v.m_sideFlag2, 0);

    // From the far plane out through the top, going towards the eye: inside stretch and side crossings.
    v = Volume(0);
    v.m_line = CRay3d(CPoint3d(0, 0, -150), CUnitVector3d(CVector3d(0, 1, 100)));
    EXPECT_EQ(ComputeViewVolumeCrossings(v), 3);
    EXPECT_EQ(v.m_flag1, kViewVolumeFar);
    EXPECT_EQ(v.m_flag2, kViewVolumeTop);
    EXPECT_LT(v.m_t1, v.m_t2);
    EXPECT_EQ(v.m_sideFlag1, kViewVolumeBottom);
    EXPECT_EQ(v.m_sideFlag2, kViewVolumeTop);
    EXPECT_LT(v.m_s1, v.m_s2);
    EXPECT_NEAR(v.m_s2, v.m_t2, 1e-9);

    // Wholly beyond the far plane: side crossings only.
    v = Volume(0);
    v.m_line = CRay3d(CPoint3d(-5, 0, -200), CUnitVector3d(1, 0, 0));
    EXPECT_EQ(ComputeViewVolumeCrossings(v), 2);
    EXPECT_EQ(v.m_flag1, 0);
    EXPECT_EQ(v.m_flag2, 0);
    EXPECT_EQ(v.m_sideFlag1, kViewVolumeLeft);
    EXPECT_EQ(v.m_sideFlag2, kViewVolumeRight);

    // Beside the volume, parallel to the view direction: nothing at all.
    v = Volume(0);
    v.m_line = CRay3d(CPoint3d(5, 0, 0), CUnitVector3d(0, 0, -1));
    EXPECT_EQ(ComputeViewVolumeCrossings(v), 0);
}

// ---- rays and infinite lines

class InfiniteLineTest : public testing::Test
{
protected:
    InfiniteLineTest() { view.answers.pViewDefinition = &vd; }

    CViewDefinition vd;
    SegmentView view;
};

TEST_F(InfiniteLineTest, ParallelLineAlongTheViewDirectionIsOnePieceFromNearToFar)
{
    SetUpView(vd, false, CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 20.0, 1.0, 100.0);
    DrawInfiniteLine(&view, CRay3d(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)), 0x0F0F, true,
                     CColor(255, 0, 0, 255), 2.0);
    ASSERT_EQ(view.styledLines.size(), 1u);
    EXPECT_POINT_NEAR(view.styledLines[0].a, CPoint3d(0, 0, 10 - 0.9997 * 100), 1e-9);
    EXPECT_POINT_NEAR(view.styledLines[0].b, CPoint3d(0, 0, 10 - 1.0001), 1e-9);
    EXPECT_EQ(view.Commands({"SetLighting", "DrawStyledLine", "SetLineStipple"}),
              "SetLighting(false)\n"
              "DrawStyledLine((0, 0, -89.97), (0, 0, 8.9999), rgba(255, 0, 0, 255), 2, 0x0f0f)\n"
              "SetLineStipple(0x0000)");
}

TEST_F(InfiniteLineTest, PerspectiveGroundLineIsContinuedToItsVanishingPoint)
{
    // Eye one unit above the ground looking along +y: eye coordinates are (x, z - 1, -y).
    SetUpView(vd, true, CPoint3d(0, 0, 1), CPoint3d(0, 10, 1), CVector3d(0, 0, 1), 90.0, 0.1, 10.0);
    DrawInfiniteLine(&view, CRay3d(CPoint3d(0, 5, 0), CUnitVector3d(0, 1, 0)), 0xFFFF, true, CColor(), 1.0);
    ASSERT_EQ(view.styledLines.size(), 2u);
    // Inside: from where the ground enters the bottom of the view to the far plane, in model coordinates.
    EXPECT_NEAR(view.styledLines[0].b.m_y, 0.9997 * 10.0, 1e-9);
    EXPECT_NEAR(view.styledLines[0].a.m_z, 0.0, 1e-9);
    // Beyond: along the far plane (eye coordinates) up to the vanishing point in the middle of the view.
    EXPECT_POINT_NEAR(view.styledLines[1].a, CPoint3d(0, -1, -9.997), 1e-9);
    EXPECT_POINT_NEAR(view.styledLines[1].b, CPoint3d(0, 0, -9.997), 1e-9);
}

TEST_F(InfiniteLineTest, RaysAndLinesInBothProjections)
{
    struct Case
    {
        const char* what;
        bool bPerspective;
        CPoint3d origin;
        CVector3d direction;
        bool bInfinite;
        size_t pieces;
    };
    // Eye at z = 10 looking down -z; near 1, far 100.
    const Case cases[] = {
        {"line across the view", true, CPoint3d(0, 0, 0), CVector3d(1, 0, 0), true, 1},
        {"ray across the view from its middle", true, CPoint3d(0, 0, 0), CVector3d(1, 0, 0), false, 1},
        {"ray pointing out of the view", true, CPoint3d(1000, 0, 0), CVector3d(1, 0, 0), false, 0},
        {"ray behind the eye pointing back", true, CPoint3d(0, 0, 20), CVector3d(0, 0.1, 1), false, 0},
        {"line behind the eye across the view direction", true, CPoint3d(0, 0, 20), CVector3d(1, 0, 0), true,
         0},
        {"line through the eye along the view", true, CPoint3d(0, 0, 10), CVector3d(0, 0, -1), true, 1},
        {"line wholly beyond the far plane", true, CPoint3d(0, 0, -500), CVector3d(1, 0, 0), true, 1},
        {"line wholly beyond the far plane, parallel", false, CPoint3d(0, 0, -500), CVector3d(1, 0, 0), true,
         1},
        {"line across the view, parallel", false, CPoint3d(0, 0, 0), CVector3d(1, 0.5, 0), true, 1},
        // Off the axis along the view: in through the right side, off beyond the far plane to the
        // vanishing point in the middle of the view.
        {"line along the view off its axis", true, CPoint3d(1, 0, 0), CVector3d(0, 0, -1), true, 2},
        {"ray along the view off its axis", true, CPoint3d(1, 0, 0), CVector3d(0, 0, -1), false, 2},
        {"ray off its axis towards the eye", true, CPoint3d(1, 0, 0), CVector3d(0, 0, 1), false, 1},
        {"ray beside the view, parallel", false, CPoint3d(100, 0, 0), CVector3d(0, 0, 1), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUpView(vd, c.bPerspective, CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 20.0, 1.0,
                  100.0);
        view.styledLines.clear();
        DrawInfiniteLine(&view, CRay3d(c.origin, CUnitVector3d(c.direction)), 0xFFFF, c.bInfinite, CColor(),
                         1.0);
        EXPECT_EQ(view.styledLines.size(), c.pieces);
        for (const Segment& s : view.styledLines)
        {
            EXPECT_TRUE(s.a.IsValid() && s.b.IsValid());
        }
    }
}

TEST_F(InfiniteLineTest, RayFromBehindTheEyeStartsJustInFrontOfIt)
{
    SetUpView(vd, true, CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 60.0, 1.0, 100.0);
    DrawInfiniteLine(&view, CRay3d(CPoint3d(0, 0, 20), CUnitVector3d(CVector3d(0, 0.01, -1))), 0xFFFF, false,
                     CColor(), 1.0);
    ASSERT_FALSE(view.styledLines.empty());
    // The stretch inside starts on the near plane, never behind the eye.
    EXPECT_NEAR(std::max(view.styledLines[0].a.m_z, view.styledLines[0].b.m_z), 10.0 - 1.0001, 1e-6);
    // Then, in eye coordinates, the far end continued to the vanishing point on the far plane, and what
    // lies between the eye and the near plane flattened onto the near plane.
    ASSERT_EQ(view.styledLines.size(), 3u);
    EXPECT_NEAR(view.styledLines[1].a.m_z, -0.9997 * 100, 1e-9);
    EXPECT_NEAR(view.styledLines[1].b.m_z, -0.9997 * 100, 1e-9);
    EXPECT_NEAR(view.styledLines[2].a.m_z, -1.0001, 1e-9);
    EXPECT_NEAR(view.styledLines[2].b.m_z, -1.0001, 1e-9);
}

TEST_F(InfiniteLineTest, DegenerateCameraDrawsNothing)
{
    // A target 1e-11 from the eye can only be made with a tolerance tighter than that.
    const double saved = tavrel::geometry::g_lengthTolerance;
    tavrel::geometry::g_lengthTolerance = 1e-15;
    vd = CViewDefinition(CPoint3d(0, 0, 0), CPoint3d(0, 0, -1e-11), CVector3d(0, 1, 0));
    tavrel::geometry::g_lengthTolerance = saved;
    ASSERT_LT(vd.GetCamera().GetTargetDistance(), 1e-10);
    DrawInfiniteLine(&view, CRay3d(CPoint3d(0, 0, -5), CUnitVector3d(1, 0, 0)), 0xFFFF, true, CColor(), 1.0);
    EXPECT_EQ(view.Count("DrawStyledLine"), 0);
    EXPECT_EQ(view.Count("DrawLine"), 0);
}

TEST_F(InfiniteLineTest, NonPositiveNearDistanceIsReportedAndDrawingGoesOn)
{
    SetUpView(vd, false, CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 20.0, 0.0, 100.0);
    testing::internal::CaptureStderr();
    DrawInfiniteLine(&view, CRay3d(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0)), 0xFFFF, true, CColor(), 1.0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nearPlaneZ < 0.0"), std::string::npos) << err;
    EXPECT_EQ(view.styledLines.size(), 1u);
}

// ---- styled segments and axis guides

TEST(StyledSegmentTest, ArrowheadsAreFivePixelsAlongAndAcrossTheSegment)
{
    CViewDefinition vd;
    SetUpView(vd, false, CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 20.0, 1.0, 100.0);
    kvtest::RecordingView view;
    view.answers.pViewDefinition = &vd;
    view.answers.modelPerPixel = 0.01; // five pixels are 0.05
    DrawStyledSegment(&view, CPoint3d(0, 0, 0), CPoint3d(10, 0, 0), CColor(), 0x3333, true, true, 2.0);
    EXPECT_EQ(view.Commands(),
              "SetLighting(false)\n"
              "DrawStyledLine((0, 0, 0), (10, 0, 0), rgba(0, 0, 0, 0), 2, 0x3333)\n"
              "SetLineStipple(0x0000)\n"
              "Begin(GL_LINES)\n"
              "Vertex(0, 0, 0)\nVertex(0.05, -0.05, 0)\nVertex(0, 0, 0)\nVertex(0.05, 0.05, 0)\n"
              "Vertex(10, 0, 0)\nVertex(9.95, -0.05, 0)\nVertex(10, 0, 0)\nVertex(9.95, 0.05, 0)\n"
              "End()");

    // Along the line of sight the wings have no direction: the segment alone.
    view.ClearLog();
    DrawStyledSegment(&view, CPoint3d(0, 0, 0), CPoint3d(0, 0, -10), CColor(), 0, true, false, 1.0);
    EXPECT_EQ(view.Count("Begin"), 0);
    EXPECT_EQ(view.Count("DrawStyledLine"), 1);
}

TEST(AxisGuideTest, SolidLinesThroughEqualPointsDottedRaysOutsideASegmentAlongAnAxis)
{
    CViewDefinition vd;
    SetUpView(vd, false, CPoint3d(30, -40, 25), CPoint3d(0, 0, 0), CVector3d(0, 0, 1), 40.0, 1.0, 200.0);
    SegmentView view;
    view.answers.pViewDefinition = &vd;

    DrawAxisGuides(&view, CPoint3d(1, 2, 3), CPoint3d(1, 2, 3));
    EXPECT_EQ(view.Commands({"SetColor", "Begin", "End"}),
              "Begin(GL_LINES)\n"
              "SetColor(1, 0.5, 0.5, 1)\nSetColor(0.5, 1, 0.5, 1)\nSetColor(0.5, 0.5, 1, 1)\n"
              "End()");
    ASSERT_EQ(view.styledLines.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const Segment& s = view.styledLines[i];
        EXPECT_EQ(s.stipple, 0xFFFF);
        // Through the point, along axis i.
        const CVector3d d = s.b - s.a;
        EXPECT_NEAR(std::fabs(d.Dot(CVector3d(i == 0, i == 1, i == 2))), d.Length(), 1e-9);
        EXPECT_LT(CPoint3d(1, 2, 3).DistanceTo(CRay3d(s.a, CUnitVector3d(d))), 1e-9);
    }
    EXPECT_EQ(view.Count("DrawStyledLine"), 3);
    for (const kvtest::ViewCall& call : view.log.CallsOf("DrawStyledLine"))
        EXPECT_NE(call.args.find("rgba(0, 0, 0, 0)"), std::string::npos) << "the axis colour is kept";

    // b three units along +x from a.
    view.styledLines.clear();
    const CPoint3d a(1, 2, 3), b(4, 2, 3);
    DrawAxisGuides(&view, a, b);
    ASSERT_EQ(view.styledLines.size(), 4u);
    EXPECT_EQ(view.styledLines[0].stipple, 0x8888);
    EXPECT_EQ(view.styledLines[1].stipple, 0x8888);
    EXPECT_EQ(view.styledLines[2].stipple, 0xFFFF);
    EXPECT_EQ(view.styledLines[3].stipple, 0xFFFF);
    // Dotted: a ray from a towards -x and one from b towards +x; nothing between them.
    for (int i = 0; i < 2; ++i)
    {
        const Segment& s = view.styledLines[i];
        const double lo = std::min(s.a.m_x, s.b.m_x), hi = std::max(s.a.m_x, s.b.m_x);
        EXPECT_TRUE(hi <= a.m_x + 1e-9 || lo >= b.m_x - 1e-9) << lo << " .. " << hi;
    }
    // Solid y and z lines through b.
    EXPECT_LT(b.DistanceTo(CRay3d(view.styledLines[2].a, CUnitVector3d(0, 1, 0))), 1e-9);
    EXPECT_LT(b.DistanceTo(CRay3d(view.styledLines[3].a, CUnitVector3d(0, 0, 1))), 1e-9);
}

// ---- point markers

TEST(PointMarkerTest, MarkersByStyleAtTheProjectedWindowPoint)
{
    CViewDefinition vd;
    // A 100 x 100 parallel view 20 units high: model (x, y, 0) lands at window (50 + 5x, 50 - 5y).
    SetUpView(vd, false, CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 20.0, 1.0, 100.0);
    kvtest::RecordingView view;
    view.answers.pViewDefinition = &vd;
    // Window (60.5, 29.5): x 60 and, from the bottom, y 70.
    const std::vector<CPoint3d> point = {CPoint3d(2.1, 4.1, 0)};
    struct Case
    {
        int style;
        int size;
        const char* log;
    };
    const Case cases[] = {
        {1, 5,
         "Begin(GL_LINE_STRIP)\nVertex(58, 68, 0)\nVertex(58, 72, 0)\nVertex(62, 72, 0)\n"
         "Vertex(62, 68, 0)\nVertex(58, 68, 0)\nEnd()"},
        {2, 5,
         "Begin(GL_QUADS)\nVertex(58, 68, 0)\nVertex(58, 72, 0)\nVertex(62, 72, 0)\n"
         "Vertex(62, 68, 0)\nVertex(58, 68, 0)\nEnd()"},
        {3, 4,
         "Begin(GL_LINES)\nVertex(58, 70, 0)\nVertex(62, 70, 0)\nVertex(60, 68, 0)\nVertex(60, 72, "
         "0)\nEnd()"},
        {4, 4,
         "Begin(GL_LINES)\nVertex(58, 68, 0)\nVertex(62, 72, 0)\nVertex(62, 68, 0)\nVertex(58, 72, "
         "0)\nEnd()"},
        // a = int(0.25 x 10) = 2, c = int(0.433 x 10) = 4
        {5, 10,
         "Begin(GL_LINES)\nVertex(55, 70, 0)\nVertex(65, 70, 0)\nVertex(58, 66, 0)\nVertex(62, 74, 0)\n"
         "Vertex(62, 66, 0)\nVertex(58, 74, 0)\nEnd()"},
        // q = int(0.2887 x 10) = 2, r = int(0.5774 x 10) = 5
        {6, 10,
         "Begin(GL_LINE_STRIP)\nVertex(55, 68, 0)\nVertex(65, 68, 0)\nVertex(60, 75, 0)\n"
         "Vertex(55, 68, 0)\nEnd()"},
        {7, 10, "Begin(GL_TRIANGLES)\nVertex(55, 68, 0)\nVertex(65, 68, 0)\nVertex(60, 75, 0)\nEnd()"},
        {0, 5, "Begin(GL_POINTS)\nVertex(60, 70, 0)\nEnd()"},
        {9, 5, "Begin(GL_POINTS)\nVertex(60, 70, 0)\nEnd()"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        view.ClearLog();
        DrawPointMarkers(&view, point, c.size, c.style, CColor(0, 0, 255, 255));
        EXPECT_EQ(view.Commands({"Begin", "Vertex", "End"}), c.log);
        EXPECT_EQ(view.Commands({"SetLighting", "SetColor"}),
                  "SetLighting(false)\nSetColor(rgba(0, 0, 255, 255))");
    }

    view.ClearLog();
    DrawPointMarkers(&view, {}, 5, 1, CColor(0, 0, 255, 255));
    DrawPointMarkers(nullptr, point, 5, 1, CColor(0, 0, 255, 255));
    EXPECT_EQ(view.Commands(), "");
}

TEST(PointMarkerTest, PointWithoutProjectionDrawsNoMarker)
{
    CViewDefinition vd;
    SetUpView(vd, true, CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 60.0, 1.0, 100.0);
    kvtest::RecordingView view;
    view.answers.pViewDefinition = &vd;
    // The eye itself has w = 0.
    DrawPointMarkers(&view, {CPoint3d(0, 0, 10), CPoint3d(0, 0, 0)}, 5, 9, CColor(0, 0, 255, 255));
    EXPECT_EQ(view.Count("Begin"), 1);
    EXPECT_EQ(view.Commands({"Vertex"}), "Vertex(50, 50, 0)");
}

// ---- camera up vector

TEST(CameraUpVectorTest, WorldZThenTheReferenceThenWorldY)
{
    const double r = 1.0 / std::sqrt(2.0);
    struct Case
    {
        const char* what;
        CPoint3d eye, target;
        CUnitVector3d reference;
        CUnitVector3d expected;
    };
    const Case cases[] = {
        {"level view: world z", CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CUnitVector3d(0, 0, 1),
         CUnitVector3d(0, 0, 1)},
        {"level view, reference below: reversed", CPoint3d(0, 0, 0), CPoint3d(1, 0, 0),
         CUnitVector3d(0, 0, -1), CUnitVector3d(0, 0, -1)},
        {"tilted view", CPoint3d(0, 0, 0), CPoint3d(1, 0, 1), CUnitVector3d(0, 0, 1),
         CUnitVector3d(-r, 0, r)},
        {"down the z axis: the reference made perpendicular", CPoint3d(0, 0, 10), CPoint3d(0, 0, 0),
         CUnitVector3d(1, 1, 1), CUnitVector3d(r, r, 0)},
        {"down the z axis, reference along z: world y", CPoint3d(0, 0, 10), CPoint3d(0, 0, 0),
         CUnitVector3d(0, 0, 1), CUnitVector3d(0, 1, 0)},
        {"up the z axis, reference along -z: world y", CPoint3d(0, 0, 0), CPoint3d(0, 0, 5),
         CUnitVector3d(0, 0, -1), CUnitVector3d(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CUnitVector3d up;
        ComputeCameraUpVector(c.eye, c.target, c.reference, up);
        EXPECT_NEAR(up.m_x, c.expected.m_x, 1e-12);
        EXPECT_NEAR(up.m_y, c.expected.m_y, 1e-12);
        EXPECT_NEAR(up.m_z, c.expected.m_z, 1e-12);
    }
}

// ---- on a real view: pixels and GL state

// A 64 x 64 view whose view definition matches the GL camera.
class GraphicUtilsGLTest : public testing::Test
{
protected:
    GraphicUtilsGLTest() : view(64, 64) { view.answers.pViewDefinition = &vd; }

    void Camera(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up, double fov, double zNear,
                double zFar)
    {
        view.SetCamera(eye, target, up, fov, zNear, zFar);
        SetUpView(vd, true, eye, target, up, fov, zNear, zFar, 64, 64);
    }

    CViewDefinition vd;
    kvtest::GLTestView view;
};

constexpr CColor kWhite(255, 255, 255, 255);
constexpr CColor kBlack(0, 0, 0, 255);

TEST_F(GraphicUtilsGLTest, GroundLineReachesTheHorizonAndLeavesNoState)
{
    KV_REQUIRE_GL(view);
    // Eye one unit above the ground looking level along +y, far 10: the far plane shows the ground three
    // pixels below the horizon (32 x 1 / 9.997), the continuation reaches the horizon row itself.
    Camera(CPoint3d(0, 0, 1), CPoint3d(0, 10, 1), CVector3d(0, 0, 1), 90.0, 0.1, 10.0);
    view.BeginFrame(kWhite);
    const std::string before = kvtest::CaptureGLState();
    DrawInfiniteLine(&view, CRay3d(CPoint3d(0.01, 5, 0), CUnitVector3d(0, 1, 0)), 0xFFFF, true, kBlack, 1.0);
    EXPECT_EQ(kvtest::CaptureGLState(), before);
    int left, top, right, bottom;
    ASSERT_TRUE(view.InkBox(kWhite, left, top, right, bottom));
    EXPECT_EQ(left, 32);
    EXPECT_EQ(right, 32);
    EXPECT_EQ(bottom, 63);
    EXPECT_LE(top, 32);
    EXPECT_GE(top, 31);
}

TEST_F(GraphicUtilsGLTest, MarkersLandOnTheProjectedPixelAndLeaveNoState)
{
    KV_REQUIRE_GL(view);
    Camera(CPoint3d(0, 0, 32), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 90.0, 1.0, 100.0);
    view.BeginFrame(kWhite);
    glEnable(GL_LINE_SMOOTH);
    const std::string smoothOn = kvtest::CaptureGLState();
    // (10, 5, 0) lands at window (42, 27); a filled square of size 5 covers 40..44 in both directions.
    DrawPointMarkers(&view, {CPoint3d(10.5, 5.5, 0)}, 5, 2, kBlack);
    EXPECT_EQ(kvtest::CaptureGLState(), smoothOn);
    glDisable(GL_LINE_SMOOTH);
    const std::string smoothOff = kvtest::CaptureGLState();
    DrawPointMarkers(&view, {CPoint3d(-20, -20, 0)}, 3, 9, kBlack);
    EXPECT_EQ(kvtest::CaptureGLState(), smoothOff);

    int left, top, right, bottom;
    view.BeginFrame(kWhite);
    DrawPointMarkers(&view, {CPoint3d(10.5, 5.5, 0)}, 5, 2, kBlack);
    ASSERT_TRUE(view.InkBox(kWhite, left, top, right, bottom));
    // x = int(42.5) = 42 and y from the bottom int(64 - 26.5) = 37: the quad spans 40..44 by 35..39 from
    // the bottom, window rows 25..28 from the top.
    EXPECT_EQ(left, 40);
    EXPECT_EQ(right, 43);
    EXPECT_EQ(top, 25);
    EXPECT_EQ(bottom, 28);
}

} // namespace
