/*
 * Checks that camera paths between two cameras hit both ends and take the right shape in between,
 * and that a transition plays such a path as timed frames. The path tests build two cameras, get a
 * path from the factory or from a concrete class, and sample it at t from 0 to 1. The transition
 * tests hand a CCameraTransition to a recording view. FrameView goes further and steps it through
 * the platform run loop on a virtual clock, so timing is exact and no real time passes. Run loop
 * and clock are shared by the process, so the fixture resets the loop around each test.
 */
#include "model/scenes/camerapath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "model/draw/cameratransition.h"
#include "model/scenes/viewdefinition.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "tests/support/model_helpers.h"
#include "tests/support/recordingview_helpers.h"

namespace
{

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

constexpr double kPi = std::numbers::pi;

// The target is the eye plus the direction, so the length of the direction becomes the target
// distance. The direction need not have unit length: (0.2, 1, 0) gives a distance of about 1.02.
CCamera Looking(const CPoint3d& eye, const CVector3d& direction,
                const CUnitVector3d& up = CUnitVector3d(0, 0, 1))
{
    return CCamera(eye, eye + direction, up);
}

// Compares component by component, so a vector of the right line but opposite sense fails. For a
// helix axis that sense decides which way the turn runs.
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
    // A helix is expected where neither view runs mainly along the travel. For the quarter orbit
    // the travel is (10, 10, 0), and the views make cosines of about 0.71 and -0.71 with it.
    // Walking forward travels (1, 20, 0), and the start view has a cosine of about 0.999, so that
    // case is not helical.
    const Case cases[] = {
        {"same eye", Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0)),
         Looking(CPoint3d(0, 0, 0), CVector3d(1, 0, 0)), false},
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
    for (const Case& c : cases)
    {
        // Create returns a raw pointer that the caller has to free, hence the unique_ptr.
        std::unique_ptr<CCameraPath> path(CCameraPath::Create(c.from, c.to));
        // The cast only tells helical from not helical; which other kind the factory picked is not
        // checked here.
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
    // The path is built inside the capture, so a message printed during construction ends up in
    // out and fails the next check.
    out = CapturedOutput([&] { path.reset(CCameraPath::Create(from, to)); });
    EXPECT_EQ(out, ""); // the helix reproduces both eyes
    auto* pHelix = dynamic_cast<CCameraPathHelical*>(path.get());
    // An assertion and not an expectation, because the following lines dereference pHelix.
    ASSERT_NE(pHelix, nullptr);
    EXPECT_TRUE(pHelix->IsHelix());
    EXPECT_LT(pHelix->GetHelixCenter().Distance(CPoint3d(0, 0, 0)), 1e-9);
    // Turning the view from (0, 1, 0) to (-1, 0, 0) by the short way is a quarter turn
    // counterclockwise seen from above, which makes the axis +Z and not -Z.
    ExpectDirection(pHelix->GetHelixAxis(), 0, 0, 1);
    for (double t : {0.25, 0.5, 0.75})
    {
        const CPoint3d eye = path->GetEyePoint(t);
        EXPECT_NEAR(std::hypot(eye.X(), eye.Y()), 10.0, 1e-9) << t;
        EXPECT_NEAR(eye.Z(), 0.0, 1e-12);
        // The start eye (0, -10) lies at -90 degrees and the end eye (10, 0) at 0, so the angle
        // must grow evenly with t: t = 0.25 gives -67.5 degrees.
        EXPECT_NEAR(std::atan2(eye.Y(), eye.X()), -kPi / 2 + t * kPi / 2, 1e-9) << t;
        // Looking at the axis all the way.
        const CUnitVector3d d = path->GetDirection(t);
        // A zero cross product in the plane only says that the view and the eye's radius are
        // parallel. The negative dot product after it settles that the view points inwards.
        EXPECT_NEAR(d.X() * eye.Y() - d.Y() * eye.X(), 0.0, 1e-9) << t;
        EXPECT_LT(d.Dot(CVector3d(eye.X(), eye.Y(), eye.Z())), 0.0);
    }
    const CPoint3d half = path->GetEyePoint(0.5);
    EXPECT_NEAR(half.X(), 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(half.Y(), -10 / std::sqrt(2.0), 1e-9);
}

TEST(CameraPathTest, OppositeViewsTurnHalfRoundAboutTheStartUp)
{
    // The cross product of opposite views is zero, so they give no axis to turn about and the
    // start camera's up vector has to serve. A half turn about +Z passes through (-1, 0, 0), not
    // (1, 0, 0).
    CCamera from = Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    CCamera to = Looking(CPoint3d(0, 0, 0), CVector3d(0, -1, 0));
    std::unique_ptr<CCameraPath> path(CCameraPath::Create(from, to));
    ExpectDirection(path->GetDirection(0.5), -1, 0, 0);
    ExpectDirection(path->GetDirection(1.0), 0, -1, 0);
    ExpectDirection(path->GetUpVector(0.5), 0, 0, 1);

    // Opposite views from two eyes: a half turn about the point between them.
    CCamera left = Looking(CPoint3d(-10, 0, 0), CVector3d(1, 0, 0));
    CCamera right = Looking(CPoint3d(10, 0, 0), CVector3d(-1, 0, 0));
    // Built directly, because both views lie along the travel here and the test should not depend
    // on which kind the factory would choose.
    CCameraPathHelical helix(left, right);
    EXPECT_TRUE(helix.IsHelix());
    EXPECT_LT(helix.GetHelixCenter().Distance(CPoint3d(0, 0, 0)), 1e-9);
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
    // A quarter turn about +Z would bring the view round but leave up at +Z, while the end camera
    // has -Z. A half turn about (-1, 1, 0) / sqrt(2) does both: it takes (0, 1, 0) to (-1, 0, 0)
    // and +Z to -Z.
    ExpectDirection(path->GetHelixAxis(), -std::sqrt(0.5), std::sqrt(0.5), 0);
}

TEST(CameraPathTest, ProjectionValuesBetweenTheCameras)
{
    CCamera from = Looking(CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    from.Set(from.GetEye(), from.GetTarget(), from.GetUp(), 1.0, 100.0, true, 30.0, 4.0);
    from.SetAspectRatio(1.5);
    from.SetFOVIsHeight(false);
    CCamera to = Looking(CPoint3d(0, 0, 0), CVector3d(1, 0, 0));
    to.Set(to.GetEye(), to.GetTarget(), to.GetUp(), 3.0, 300.0, true, 60.0, 8.0);
    to.Set2d(true, 0.5, 0.2, -0.2);
    std::unique_ptr<CCameraPath> path(CCameraPath::Create(from, to));
    CCamera camera;
    path->GetCamera(0.5, camera);
    // The field of view is averaged through the tangents of the half angles, not through the
    // angles. tan 15 is 0.268 and tan 30 is 0.577, their mean is 0.423, and that gives about 45.8
    // degrees where a plain mean would give 45.
    const double tangent = (std::tan(15.0 * kPi / 180) + std::tan(30.0 * kPi / 180)) / 2;
    EXPECT_NEAR(camera.GetFOV(), 2 * std::atan(tangent) * 180 / kPi, 1e-9);
    EXPECT_DOUBLE_EQ(camera.GetNear(), 2.0);
    EXPECT_DOUBLE_EQ(camera.GetFar(), 200.0);
    EXPECT_DOUBLE_EQ(camera.GetHeight(), 6.0);
    EXPECT_TRUE(camera.Is2d());
    // Only the end camera was made 2d, yet the halfway camera is 2d as well. Its values are means
    // with a start scale of 1 and a start center of 0: (1 + 0.5) / 2 = 0.75 and (0 + 0.2) / 2 =
    // 0.1.
    EXPECT_DOUBLE_EQ(camera.Get2dScale(), 0.75);
    EXPECT_DOUBLE_EQ(camera.Get2dXCenter(), 0.1);
    EXPECT_EQ(camera.GetAspectRatio(), 0.0); // only the start camera has a frame of its own
    EXPECT_FALSE(camera.IsFOVHeight());
    EXPECT_FALSE(camera.IsFixedFOV());
    // The target stays at the out camera's own distance (a default camera's: 1).
    EXPECT_NEAR(camera.GetTargetDistance(), 1.0, 1e-9);

    to.SetAspectRatio(2.0);
    // With an aspect ratio on both cameras the value is blended, the start weighted by 1 - t and
    // the end by t: 1.125 + 0.5 = 1.625 at t = 0.25.
    std::unique_ptr<CCameraPath> both(CCameraPath::Create(from, to));
    both->GetCamera(0.25, camera);
    EXPECT_DOUBLE_EQ(camera.GetAspectRatio(), 0.75 * 1.5 + 0.25 * 2.0);

    // Into a parallel camera every step is parallel and keeps the end camera's field of view value.
    to.SetPerspective(false);
    std::unique_ptr<CCameraPath> parallel(CCameraPath::Create(from, to));
    for (double t : {0.1, 0.5, 0.9})
    {
        parallel->GetCamera(t, camera);
        EXPECT_FALSE(camera.GetPerspective());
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
    // A direction taken from the tangent of the curve would be (0, -1, 0) here, since the eye
    // moves towards -Y while both views look along +Y.
    ExpectDirection(reversed.GetDirection(0.5), 0, 1, 0);
    EXPECT_NEAR(reversed.GetEyePoint(0.5).Y(), -5.0, 1e-9);
}

// A window view as far as animations go: it shows the cameras it is given, draws each frame in a time
// of the platform clock, and asks the run loop for the next frame after the delay the animation set.
class FrameView : public kvtest::RecordingView
{
public:
    explicit FrameView(double drawTime) : m_drawTime(drawTime) {}

    // The base class still records the call, and the two vectors grow together, so cameras[i] was
    // shown at frameTimes[i].
    void AnimateToCamera(const CCamera& camera, double seconds) override
    {
        RecordingView::AnimateToCamera(camera, seconds);
        cameras.push_back(camera);
        frameTimes.push_back(platform::monotonicTime());
    }
    // Runs the animation's first step at once, then one step per frame tick.
    void Start(IAnimation* pAnimation)
    {
        // The view takes the animation over: Frame releases it at the end. It must therefore come
        // from new, and the caller must not use it once it has run out.
        m_pAnimation = pAnimation;
        Frame();
    }
    bool IsRunning() const { return m_pAnimation != nullptr; }

    std::vector<CCamera> cameras;
    std::vector<double> frameTimes;

private:
    void Frame()
    {
        // A false result ends the chain: nothing more is queued, and the cleared pointer is what
        // IsRunning reports.
        if (!m_pAnimation->NextFrame(this))
        {
            m_pAnimation->Release();
            m_pAnimation = nullptr;
            return;
        }
        // Drawing the frame takes its time; the view remembers how long.
        const double start = platform::monotonicTime();
        // Even with no delay the drawing waits for the run loop, so Start returns after exactly
        // one step. The callbacks capture this, so the view must outlive those that still run.
        platform::RunLoop::main().performAfterDelay(
            0.0,
            [this, start]
            {
                // The cast needs a VirtualClock as the current clock, which the fixture's m_clock
                // has to provide for as long as frames run.
                static_cast<platform::VirtualClock&>(platform::currentClock()).advance(m_drawTime);
                answers.levelOfDetailTime = platform::monotonicTime() - start;
                // The lower limit of 1 ms matters after the first frame, where the transition sets
                // a delay of 0.
                platform::RunLoop::main().performAfterDelay(std::max(state.frameDelay, 0.001),
                                                            [this] { Frame(); });
            });
    }

    double m_drawTime;
    IAnimation* m_pAnimation = nullptr;
};

class CameraTransitionTest : public ::testing::Test
{
protected:
    // The main run loop outlives a single test, so callbacks left over from one would otherwise
    // run in the next.
    void SetUp() override { platform::RunLoop::main().reset(); }
    void TearDown() override { platform::RunLoop::main().reset(); }

    platform::VirtualClockScope m_clock;
    // A quarter orbit about the origin, both cameras aimed at it.
    CCamera m_from = CCamera(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
    CCamera m_to = CCamera(CPoint3d(10, 0, 0), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
};

TEST_F(CameraTransitionTest, RunsOnTheRunLoopAtSixteenFramesASecond)
{
    FrameView view(0.02);
    view.answers.averageFrameTime = 0.02; // faster than the pace: frames of 1/16 s
    auto* pTransition = new CCameraTransition(m_from, m_to, 2.0);
    view.Start(pTransition);
    // Two seconds at 16 frames a second make 32. The count is read before the loop advances,
    // because the view releases the transition when it ends.
    EXPECT_EQ(pTransition->GetFrameCount(), 32);
    EXPECT_EQ(view.cameras.size(), 1u);
    platform::RunLoop::main().advance(5.0);
    EXPECT_FALSE(view.IsRunning());
    ASSERT_EQ(view.cameras.size(), 32u);
    // The steps run along the helix about the target; the last one is the end camera itself.
    for (size_t i = 0; i + 1 < view.cameras.size(); ++i)
    {
        const CPoint3d& eye = view.cameras[i].GetEye();
        EXPECT_NEAR(std::hypot(eye.X(), eye.Y()), 10.0, 1e-9) << i;
        // The steps in between keep the default camera's target distance of 1, though the target
        // they orbit is 10 away. The last step passes m_to itself and so has 10.
        EXPECT_NEAR(view.cameras[i].GetTargetDistance(), 1.0, 1e-9) << i;
    }
    EXPECT_TRUE(view.cameras.back().IsEqual(m_to));
    EXPECT_NEAR(view.cameras.back().GetTargetDistance(), 10.0, 1e-9);
    // From the second frame on the frames come every 1/16 s: the drawing time and the delay after it.
    for (size_t i = 2; i < view.frameTimes.size(); ++i)
        EXPECT_NEAR(view.frameTimes[i] - view.frameTimes[i - 1], 0.0625, 1e-9) << i;
    // The first frame is at 0, the second at 0.021 (0.02 drawing plus the least delay of 0.001),
    // and the 30 others follow 0.0625 apart, which puts the last at 1.896.
    EXPECT_NEAR(view.frameTimes.back(), 0.021 + 30 * 0.0625, 1e-9);
    EXPECT_EQ(view.log.CallsOf("SetFrameDelay").front().args, "0");
    EXPECT_EQ(view.log.CallsOf("SetFrameDelay").back().args, kvtest::FormatNumber(0.0625 - 0.02));
}

TEST_F(CameraTransitionTest, FrameCountsAndTheEnd)
{
    struct Case
    {
        double duration;
        double averageFrameTime;
        int frames;
    };
    // The count is the duration divided by the longer of 1/16 s and the view's average frame time:
    // 2 / 0.0625 = 32 and 2 / 0.25 = 8. It is held between 1 and INT_MAX / 2, and a duration that
    // is not a number gives 1.
    const Case cases[] = {
        {2.0, 0.02, 32}, // paced to 1/16 s
        {2.0, 0.25, 8},  // slow drawing: fewer frames
        {0.01, 0.02, 1}, // shorter than a frame: one
        {std::nan(""), 0.02, 1}, {1e300, 0.02, INT_MAX / 2},
    };
    for (const Case& c : cases)
    {
        kvtest::RecordingView view;
        view.answers.averageFrameTime = c.averageFrameTime;
        CCameraTransition transition(m_from, m_to, c.duration);
        // The count depends on the view's average frame time, and the transition first sees the
        // view in NextFrame, so the step comes before the check.
        EXPECT_TRUE(transition.NextFrame(&view)) << c.duration;
        EXPECT_EQ(transition.GetFrameCount(), c.frames) << c.duration;
    }

    kvtest::RecordingView view;
    view.answers.averageFrameTime = 0.02;
    CCameraTransition transition(m_from, m_to, 2.0);
    EXPECT_TRUE(transition.NextFrame(&view));
    EXPECT_TRUE(transition.NextFrame(&view));
    transition.Pause(true); // nothing to pause
    EXPECT_TRUE(transition.NextFrame(&view));
    transition.Finish();
    EXPECT_FALSE(transition.NextFrame(&view));
    // The call after Finish returned false without showing a camera, so the three successful steps
    // are the only ones logged.
    EXPECT_EQ(view.log.Count("AnimateToCamera"), 3);

    CCameraTransition once(m_from, m_to, 0.01);
    EXPECT_TRUE(once.NextFrame(&view));
    EXPECT_FALSE(once.NextFrame(&view));
    // A finished transition answers without needing a view, so null is accepted here.
    EXPECT_FALSE(once.NextFrame(nullptr));
}

} // namespace
