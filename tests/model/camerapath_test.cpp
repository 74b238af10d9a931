/*
 * Checks the paths that carry a camera from one view to another: which kind the factory picks,
 * where a path starts and ends, and what it gives in between. Looking builds the end cameras, and
 * a test either asks CCameraPath::Create for a path or constructs a helical or cubic one directly
 * to pin that kind. The path is then asked at a parameter from 0 to 1, for an eye, a direction or
 * an up vector alone, or for a whole camera through GetCamera. The tests share no state, as each
 * builds its own cameras.
 */
#include "model/camerapath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "tests/model/model_helpers.h"

namespace {

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

constexpr double kPi = std::numbers::pi;

// The direction need not be of unit length: its length becomes the distance from eye to target, so
// (0.2, 1, 0) puts the target about 1.02 away.
CCamera Looking(const CPoint3d& eye, const CVector3d& direction, const CUnitVector3d& up = CUnitVector3d(0, 0, 1))
{
    return CCamera(eye, eye + direction, up);
}

// Each component is compared within an absolute 1e-9. A mismatch is reported at the lines in here,
// not at the calling line, and lets the test go on.
void ExpectDirection(const CUnitVector3d& u, double x, double y, double z)
{
    EXPECT_NEAR(u.X(), x, 1e-9);
    EXPECT_NEAR(u.Y(), y, 1e-9);
    EXPECT_NEAR(u.Z(), z, 1e-9);
}

TEST(CameraPathTest, TheFactoryChoosesByTheViewsAndTheTravel)
{
    struct Case
    {
        const char* name;
        CCamera from;
        CCamera to;
        bool helical;
    };
    // What matters is how each view lies to the travel between the eyes. The quarter orbit travels
    // along (10, 10, 0): its first view points along that and its last, (-1, 0, 0), against it, so
    // it turns on a helix. Walking forward has both views along the travel and walking backwards
    // has both against it, and neither is helical.
    const Case cases[] = {
        {"same eye", Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0)), Looking(CPoint3d(0, 0, 0), CVector3d(1, 0, 0)),
         false},
        {"same direction", Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0)),
         Looking(CPoint3d(5, 3, 1), CVector3d(0, 1, 0)), false},
        {"walking forward", Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0)),
         Looking(CPoint3d(1, 20, 0), CVector3d(0.2, 1, 0)), false},
        {"walking backwards", Looking(CPoint3d(0, 20, 0), CVector3d(0, 1, 0)),
         Looking(CPoint3d(1, 0, 0), CVector3d(0.2, 1, 0)), false},
        {"leaving backwards, arriving looking onwards", Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0)),
         Looking(CPoint3d(0, -10, 0), CVector3d(1, -1, 0)), false},
        {"quarter orbit", Looking(CPoint3d(0, -10, 0), CVector3d(0, 1, 0)),
         Looking(CPoint3d(10, 0, 0), CVector3d(-1, 0, 0)), true},
        {"looking across the travel", Looking(CPoint3d(0, 0, 0), CVector3d(1, 0, 0)),
         Looking(CPoint3d(0, 10, 0), CVector3d(1, 0.3, 0)), true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CCameraPath> path(CCameraPath::Create(c.from, c.to));
        // A null cast means only that the path is of another kind; the rows do not say which.
        EXPECT_EQ(dynamic_cast<CCameraPathHelical*>(path.get()) != nullptr, c.helical) << c.name;
        // Every path starts and ends at the cameras.
        EXPECT_LT(path->GetEyePoint(0.0).Distance(c.from.GetEye()), 1e-9) << c.name;
        EXPECT_LT(path->GetEyePoint(1.0).Distance(c.to.GetEye()), 1e-9) << c.name;
        EXPECT_TRUE(path->GetDirection(0.0) == c.from.GetDirection()) << c.name;
        EXPECT_TRUE(path->GetDirection(1.0) == c.to.GetDirection()) << c.name;
    }
}

TEST(CameraPathTest, AQuarterOrbitRunsOnACircleAboutTheTarget)
{
    CCamera from = Looking(CPoint3d(0, -10, 0), CVector3d(0, 1, 0));
    CCamera to = Looking(CPoint3d(10, 0, 0), CVector3d(-1, 0, 0));
    std::string out;
    std::unique_ptr<CCameraPath> path;
    // The path is made inside the lambda so that whatever its construction prints is captured, and
    // it is declared outside so that it outlives the call.
    out = CapturedOutput([&] { path.reset(CCameraPath::Create(from, to)); });
    EXPECT_EQ(out, ""); // the helix reproduces both eyes
    auto* pHelix = dynamic_cast<CCameraPathHelical*>(path.get());
    ASSERT_NE(pHelix, nullptr);
    EXPECT_TRUE(pHelix->IsHelix());
    EXPECT_LT(pHelix->GetHelixCenter().Distance(CPoint3d(0, 0, 0)), 1e-9);
    ExpectDirection(pHelix->GetHelixAxis(), 0, 0, 1);
    for (double t : {0.25, 0.5, 0.75}) {
        const CPoint3d eye = path->GetEyePoint(t);
        EXPECT_NEAR(std::hypot(eye.X(), eye.Y()), 10.0, 1e-9) << t;
        EXPECT_NEAR(eye.Z(), 0.0, 1e-12);
        // The eye's angle grows evenly with t, from -90 degrees at (0, -10) to 0 at (10, 0); at t
        // = 0.25 it is -67.5 degrees.
        EXPECT_NEAR(std::atan2(eye.Y(), eye.X()), -kPi / 2 + t * kPi / 2, 1e-9) << t;
        // Looking at the axis all the way.
        const CUnitVector3d d = path->GetDirection(t);
        // A zero cross product puts the axis on the line of sight, but that also holds when
        // looking away from it; the negative dot product below rules that out.
        EXPECT_NEAR(d.X() * eye.Y() - d.Y() * eye.X(), 0.0, 1e-9) << t;
        EXPECT_LT(d.Dot(CVector3d(eye.X(), eye.Y(), eye.Z())), 0.0);
    }
    const CPoint3d half = path->GetEyePoint(0.5);
    // About (7.07, -7.07). A straight line between the eyes would pass through (5, -5) instead.
    EXPECT_NEAR(half.X(), 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(half.Y(), -10 / std::sqrt(2.0), 1e-9);
}

TEST(CameraPathTest, OppositeViewsTurnHalfRoundAboutTheStartUp)
{
    CCamera from = Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    CCamera to = Looking(CPoint3d(0, 0, 0), CVector3d(0, -1, 0));
    std::unique_ptr<CCameraPath> path(CCameraPath::Create(from, to));
    // Opposite views have a zero cross product and so give no axis of their own. A quarter turn
    // about the up vector (0, 0, 1) takes (0, 1, 0) to (-1, 0, 0), which also fixes the sense of
    // the turn.
    ExpectDirection(path->GetDirection(0.5), -1, 0, 0);
    ExpectDirection(path->GetDirection(1.0), 0, -1, 0);
    ExpectDirection(path->GetUpVector(0.5), 0, 0, 1);

    // Opposite views from two eyes: a half turn about the point between them.
    CCamera left = Looking(CPoint3d(-10, 0, 0), CVector3d(1, 0, 0));
    CCamera right = Looking(CPoint3d(10, 0, 0), CVector3d(-1, 0, 0));
    CCameraPathHelical helix(left, right);
    EXPECT_TRUE(helix.IsHelix());
    EXPECT_LT(helix.GetHelixCenter().Distance(CPoint3d(0, 0, 0)), 1e-9);
    // The distance shows that the eye goes round the centre and not through it, where it would be
    // 0. Either side of the centre passes.
    EXPECT_NEAR(std::hypot(helix.GetEyePoint(0.5).X(), helix.GetEyePoint(0.5).Y()), 10.0, 1e-9);
}

TEST(CameraPathTest, AViewThatRollsTurnsAboutTheBisector)
{
    // The end camera is upside down relative to a turn about the views' common normal.
    CCamera from = Looking(CPoint3d(0, -10, 0), CVector3d(0, 1, 0), CUnitVector3d(0, 0, 1));
    CCamera to = Looking(CPoint3d(10, 0, 0), CVector3d(-1, 0, 0), CUnitVector3d(0, 0, -1));
    std::string out;
    std::unique_ptr<CCameraPathHelical> path;
    out = CapturedOutput([&] { path = std::make_unique<CCameraPathHelical>(from, to); });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(path->IsHelix());
    EXPECT_TRUE(path->GetDirection(0.0) == from.GetDirection());
    EXPECT_TRUE(path->GetDirection(1.0) == to.GetDirection());
    EXPECT_LT(path->GetEyePoint(1.0).Distance(to.GetEye()), 1e-9);
    // The axis is the normalised sum of the views (0, 1, 0) and (-1, 0, 0). A half turn about it
    // takes the first view to the second and also turns the up vector from +z to -z, which a turn
    // about z could not do.
    ExpectDirection(path->GetHelixAxis(), -std::sqrt(0.5), std::sqrt(0.5), 0);
}

TEST(CameraPathTest, ProjectionValuesBetweenTheCameras)
{
    CCamera from = Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    // After the three vectors come near, far, the perspective switch, the field of view in degrees
    // and the height, as the getters below show.
    from.Set(from.GetEye(), from.GetTarget(), from.GetUp(), 1.0, 100.0, true, 30.0, 4.0);
    from.SetAspectRatio(1.5);
    from.SetFOVIsHeight(false);
    CCamera to = Looking(CPoint3d(0, 0, 0), CVector3d(1, 0, 0));
    to.Set(to.GetEye(), to.GetTarget(), to.GetUp(), 3.0, 300.0, true, 60.0, 8.0);
    // Only the end camera is 2d, yet the camera half way is too. Its scale of 0.75 is the mean of
    // 1 and 0.5, and its x centre of 0.1 the mean of 0 and 0.2.
    to.Set2d(true, 0.5, 0.2, -0.2);
    std::unique_ptr<CCameraPath> path(CCameraPath::Create(from, to));
    CCamera camera;
    path->GetCamera(0.5, camera);
    // The tangents of the half angles are averaged, not the angles: (0.268 + 0.577) / 2 = 0.423
    // gives about 45.8 degrees, where a plain mean would give 45.
    const double tangent = (std::tan(15.0 * kPi / 180) + std::tan(30.0 * kPi / 180)) / 2;
    EXPECT_NEAR(camera.GetFOV(), 2 * std::atan(tangent) * 180 / kPi, 1e-9);
    EXPECT_DOUBLE_EQ(camera.GetNear(), 2.0);
    EXPECT_DOUBLE_EQ(camera.GetFar(), 200.0);
    EXPECT_DOUBLE_EQ(camera.GetHeight(), 6.0);
    EXPECT_TRUE(camera.Is2d());
    EXPECT_DOUBLE_EQ(camera.Get2dScale(), 0.75);
    EXPECT_DOUBLE_EQ(camera.Get2dXCenter(), 0.1);
    EXPECT_EQ(camera.GetAspectRatio(), 0.0); // only the start camera has a frame of its own
    EXPECT_FALSE(camera.IsFOVHeight());
    EXPECT_FALSE(camera.IsFixedFOV());
    // The target stays at the out camera's own distance (a default camera's: 1).
    EXPECT_NEAR(camera.GetTargetDistance(), 1.0, 1e-9);

    to.SetAspectRatio(2.0);
    std::unique_ptr<CCameraPath> both(CCameraPath::Create(from, to));
    both->GetCamera(0.25, camera);
    // With a frame on both cameras the ratio is mixed linearly: 1.125 + 0.5 = 1.625.
    EXPECT_DOUBLE_EQ(camera.GetAspectRatio(), 0.75 * 1.5 + 0.25 * 2.0);

    // Into a parallel camera every step is parallel and keeps the end camera's field of view value.
    to.SetPerspective(false);
    std::unique_ptr<CCameraPath> parallel(CCameraPath::Create(from, to));
    for (double t : {0.1, 0.5, 0.9}) {
        parallel->GetCamera(t, camera);
        EXPECT_FALSE(camera.GetPerspective());
        // Compared exactly, since the value is taken over and not mixed with the start camera's
        // 30, even at t = 0.1.
        EXPECT_EQ(camera.GetFOV(), 60.0);
    }
}

TEST(CameraPathTest, TheCubicPathFollowsItsCurve)
{
    CCamera from = Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    CCamera to = Looking(CPoint3d(10, 10, 0), CVector3d(1, 0, 0));
    CCameraPathCubic path(from, to);
    EXPECT_LT(path.GetEyePoint(0.0).Distance(from.GetEye()), 1e-12);
    EXPECT_LT(path.GetEyePoint(1.0).Distance(to.GetEye()), 1e-12);
    ExpectDirection(path.GetDirection(0.0), 0, 1, 0);
    ExpectDirection(path.GetDirection(1.0), 1, 0, 0);
    // Moving backwards: the curve is laid along the reversed views, the views stay as they were.
    CCamera back = Looking(CPoint3d(0, -10, 0), CVector3d(0, 1, 0));
    CCameraPathCubic reversed(from, back);
    ExpectDirection(reversed.GetDirection(0.5), 0, 1, 0);
    // The eyes are 10 apart along -y and the views are equal, so by symmetry the middle of the
    // curve lies half way.
    EXPECT_NEAR(reversed.GetEyePoint(0.5).Y(), -5.0, 1e-9);
}

} // namespace
