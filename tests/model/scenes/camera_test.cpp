/*
 * Runs CCamera through GoogleTest: viewpoint repair, projection arithmetic, equality, view
 * matrices, 2D zoom and the stored forms. Reading and writing depend on global state: the current
 * CVersionMap gives the schema that a read uses, while the file version in CVersionInfo selects
 * the form that a write produces. So a test installs a map before it loads bytes, and the
 * fixture's Store sets the file version around each write. TearDown resets both, which keeps the
 * tests independent of their order. Failed assertions inside the camera code are observed by
 * capturing the output and searching it for the message.
 */
#include "model/scenes/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/model_helpers.h"

namespace
{

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

// Radians in one degree. The camera takes its angles in degrees but std::tan wants radians, so the
// expected heights are built with this factor.
constexpr double kDegree = std::numbers::pi / 180.0;

class CameraTest : public ::testing::Test
{
protected:
    // GoogleTest also runs this after a failed ASSERT or an exception in the test body, so a map
    // or file version left behind cannot change what the next test reads or writes.
    void TearDown() override
    {
        CVersionMap::SetCurrentMap(nullptr);
        CVersionInfo::SetFileVersion(KORVANTA7_0);
    }
    // Reads as from a file whose map gives the camera this schema.
    static void UseCameraSchema(UINT schema)
    {
        // The map is given an entry for CCamera alone, which is enough for tests that load nothing
        // but a bare camera.
        auto* pMap = new CVersionMap;
        pMap->SetClassVersion(RUNTIME_CLASS(CCamera), schema);
        CVersionMap::SetCurrentMap(pMap);
    }
    // Writes the camera as the given file version and returns the raw bytes. The version
    // afterwards is KORVANTA7_0, not whatever was set before the call. Because a copy is
    // serialized, comparing these bytes with a fixture also checks that the copy constructor
    // carries every stored field.
    static Bytes Store(const CCamera& camera, int fileVersion)
    {
        CVersionInfo::SetFileVersion(fileVersion);
        CCamera copy(camera);
        Bytes bytes = StoreBytes([&](CArchive& ar) { copy.Serialize(ar); });
        CVersionInfo::SetFileVersion(KORVANTA7_0);
        return bytes;
    }
    // Copies the bytes instead of casting the pointer, because offsets such as 129 are not aligned
    // for a double. The value is taken in the byte order of the host, and the caller must make
    // sure that eight bytes exist from the offset on.
    static double ReadDouble(const Bytes& bytes, size_t at)
    {
        double value = 0.0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    }
};

// The tolerance is absolute and applies to each coordinate. A failure is reported at a line in
// this helper, so loops that call it add a SCOPED_TRACE to tell which case was running.
void ExpectPoint(const CPoint3d& p, double x, double y, double z)
{
    EXPECT_NEAR(p.X(), x, 1e-9);
    EXPECT_NEAR(p.Y(), y, 1e-9);
    EXPECT_NEAR(p.Z(), z, 1e-9);
}

void ExpectDirection(const CUnitVector3d& u, double x, double y, double z)
{
    EXPECT_NEAR(u.X(), x, 1e-9);
    EXPECT_NEAR(u.Y(), y, 1e-9);
    EXPECT_NEAR(u.Z(), z, 1e-9);
}

TEST_F(CameraTest, DefaultsAndConstructors)
{
    CCamera camera;
    ExpectPoint(camera.GetEye(), 0, 0, 1);
    ExpectPoint(camera.GetTarget(), 0, 0, 0);
    ExpectDirection(camera.GetUp(), 0, 1, 0);
    EXPECT_TRUE(camera.GetPerspective());
    EXPECT_EQ(camera.GetFOV(), 30.0);
    // The default height is a fixed 1.0 and does not follow from the angle: at distance 1 and 30
    // degrees the formula used for the constructors below would give about 0.536.
    EXPECT_EQ(camera.GetHeight(), 1.0);
    EXPECT_EQ(camera.GetNear(), 0.1);
    EXPECT_EQ(camera.GetFar(), 2.0);
    EXPECT_TRUE(camera.IsFOVHeight());
    EXPECT_FALSE(camera.Is2d());
    EXPECT_EQ(camera.Get2dScale(), 1.0);
    EXPECT_EQ(camera.GetEntityType(), 45);
    EXPECT_TRUE(camera.IsValid());

    CCamera aimed(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
    // Height is 2 * distance * tan(FOV / 2). With distance 10 and the default 30 degrees that is
    // 20 * tan(15°), about 5.359.
    EXPECT_NEAR(aimed.GetHeight(), 20.0 * std::tan(15.0 * kDegree), 1e-12);
    CCamera pointed(CPoint3d(0, -10, 0), CUnitVector3d(0, 1, 0), CUnitVector3d(0, 0, 1));
    // A direction carries no distance, so this constructor puts the target one unit ahead of the
    // eye: -10 + 1 = -9. The height below follows from that distance of 1.
    ExpectPoint(pointed.GetTarget(), 0, -9, 0);
    EXPECT_NEAR(pointed.GetHeight(), 2.0 * std::tan(15.0 * kDegree), 1e-12);
    CCamera copy(aimed);
    EXPECT_TRUE(copy.IsEqual(aimed));
    // Checked on its own because IsEqual does not look at the height.
    EXPECT_EQ(copy.GetHeight(), aimed.GetHeight());
}

TEST_F(CameraTest, ViewpointRepairsAndProjectionValues)
{
    // Each case builds its own camera inside the lambda and reduces the outcome to one number, so
    // the cases share no state and can be reordered freely.
    struct Case
    {
        const char* name;
        std::function<double()> value;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"a target on the eye moves off along the previous view",
         []
         {
             CCamera camera(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CUnitVector3d(0, 1, 0));
             // Equal eye and target define no direction, so the viewpoint set up before, which is
             // 10 long, has to supply the offset.
             camera.SetEyeTargetUp(CPoint3d(), CPoint3d(), CUnitVector3d(0, 1, 0));
             return camera.GetTarget().Z() + camera.GetTarget().X() + camera.GetTarget().Y();
         },
         10.0, 1e-12},
        {"a target too close for the distance from the origin goes to 10 %",
         []
         {
             CCamera camera;
             // The target is only 0.5 from the eye while both lie about 100 from the origin. It is
             // moved out to 10.05, which is 10 % of the target's own distance of 100.5 and not of
             // the eye's 100. Any sideways shift in Y would add to the result and fail the case.
             camera.SetEyeTargetUp(CPoint3d(100, 0, 0), CPoint3d(100.5, 0, 0), CUnitVector3d(0, 0, 1));
             return camera.GetTarget().X() - camera.GetEye().X() + std::fabs(camera.GetTarget().Y());
         },
         10.05, 1e-9},
        {"up along the view looking straight down becomes +Y",
         []
         {
             CCamera camera;
             camera.SetEyeTargetUp(CPoint3d(0, 0, 10), CPoint3d(), CUnitVector3d(0, 0, -1));
             // The weight of 100 tells the axes apart: +Y gives 100, -Y gives -100, and +X or +Z
             // would give only 1.
             return camera.GetUp().Y() * 100 + camera.GetUp().X() + camera.GetUp().Z();
         },
         100.0, 1e-12},
        {"up along a level view becomes +Z",
         []
         {
             CCamera camera;
             camera.SetEyeTargetUp(CPoint3d(0, 0, 0), CPoint3d(5, 0, 0), CUnitVector3d(1, 0, 0));
             return camera.GetUp().Z() * 100 + camera.GetUp().X() + camera.GetUp().Y();
         },
         100.0, 1e-12},
        {"leaving perspective keeps the framing at the target",
         []
         {
             CCamera camera(CPoint3d(0, -10, 0), CPoint3d(), CUnitVector3d(0, 0, 1));
             // A height that does not match the angle is set first, to show that leaving
             // perspective replaces it: 2 * 10 * tan(15°) = 5.359, the extent seen at the target.
             camera.SetHeight(1.0);
             camera.SetPerspective(false);
             return camera.GetHeight();
         },
         5.359, 5e-4},
        {"a horizontal field of view of 30 at aspect 1",
         []
         {
             CCamera camera;
             camera.SetFOVIsHeight(false);
             return camera.GetVerticalFOV(1.0);
         },
         30.0, 1e-9},
        {"a horizontal field of view of 30 at aspect 2",
         []
         {
             CCamera camera;
             camera.SetFOVIsHeight(false);
             // The viewport is twice as wide as high, so the half-angle tangent is halved: 2 *
             // atan(tan(15°) / 2) = 15.26 degrees.
             return camera.GetVerticalFOV(2.0);
         },
         15.26, 5e-3},
        {"a camera frame of aspect 2 in a square viewport",
         []
         {
             CCamera camera;
             camera.SetAspectRatio(2.0);
             // To fit a frame twice as wide as high into a square viewport, the vertical extent
             // has to double: 2 * atan(2 * tan(15°)) is about 56.4 degrees.
             return camera.GetVerticalFOV(1.0);
         },
         56.4, 5e-2},
        {"a frame narrower than the viewport keeps the angle",
         []
         {
             CCamera camera;
             camera.SetAspectRatio(1.0);
             return camera.GetVerticalFOV(2.0);
         },
         30.0, 1e-12},
        {"a horizontal angle in a viewport wider than the frame",
         []
         {
             CCamera camera;
             camera.SetFOVIsHeight(false);
             camera.SetAspectRatio(1.0);
             // The frame of aspect 1 turns the horizontal 30 into a vertical 30, and the wider
             // viewport only adds room at the sides. Without a frame the same call gives 15.26, as
             // in the case above.
             return camera.GetVerticalFOV(2.0);
         },
         30.0, 1e-9},
        {"focal length 0", [] { return CCamera().FocalLengthToFOV(0.0); }, 180.0, 0.0},
        {"field of view 180", [] { return CCamera().FOVToFocalLength(180.0); }, 0.0, 0.0},
        {"50 mm on 36 mm film", [] { return CCamera().FocalLengthToFOV(50.0); }, 39.6, 5e-2},
        {"focal length of a parallel camera",
         []
         {
             CCamera camera;
             camera.SetPerspective(false);
             camera.SetFocalLength(10.0); // ignored
             // The sum checks two values at once: 1000 for the focal length and the default 30 for
             // the angle, which the ignored setter must leave alone.
             return camera.GetFocalLength() + camera.GetFOV();
         },
         1030.0, 0.0},
        {"focal length round trip with a 24 mm image",
         []
         {
             CCamera camera;
             // Both conversions have to use this width. If one of them used 36 mm instead, 35
             // would come back as 35 * 36 / 24 = 52.5.
             camera.SetImageWidth(24.0);
             camera.SetFocalLength(35.0);
             return camera.GetFocalLength();
         },
         35.0, 1e-9},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value(), c.expected, c.tolerance) << c.name;
}

// The steps build on each other: a and b keep their changes from one comparison to the next, so
// inserting or reordering a step alters what the later ones compare.
TEST_F(CameraTest, EqualityIgnoresDistancesHeightAndDescription)
{
    CCamera a(CPoint3d(0, -10, 2), CPoint3d(0, 0, 2), CUnitVector3d(0, 0, 1));
    CCamera b(a);
    // Eye, target, up, perspective and angle stay the same; the near and far distances and the
    // height differ from those of a.
    b.Set(a.GetEye(), a.GetTarget(), a.GetUp(), 5.0, 900.0, true, 30.0, 77.0);
    b.SetDescription(u"other");
    b.SetFixedFOV(true);
    b.SetImageWidth(50.0);
    b.SetCenter(CPoint3d(1, 2, 3));
    EXPECT_TRUE(a.IsEqual(b));
    b.SetFOV(30.01);
    EXPECT_FALSE(a.IsEqual(b));
    b.SetFOV(30.0);
    b.Set2d(true, 1.0, 0.0, 0.0);
    EXPECT_FALSE(a.IsEqual(b));
    // The 2D centres now differ by 0.0005, which still counts as equal, while the 0.1 set below
    // does not.
    a.Set2d(true, 1.0, 0.0, 0.0005);
    EXPECT_TRUE(a.IsEqual(b));
    a.Set2dCenter(0.0, 0.1);
    EXPECT_FALSE(a.IsEqual(b));
    // Copied from a after its last change, so the eye shift of 0.01 is the only difference left.
    CCamera moved(a);
    moved.SetEyeTargetUp(CPoint3d(0, -10.01, 2), a.GetTarget(), a.GetUp());
    EXPECT_FALSE(moved.IsEqual(a));
}

TEST_F(CameraTest, MakeValidRepairs)
{
    CCamera camera;
    EXPECT_TRUE(camera.MakeValid());

    // Not-a-number eye: reported, back to the default viewpoint.
    UseCameraSchema(5);
    Bytes bytes = ReadInvalidFixture("camera_nan_eye.bin");
    // ASSERT ends the test here if the fixture has another size, since the checks below would then
    // say nothing about the repair.
    ASSERT_EQ(bytes.size(), 186u);
    CCamera read;
    std::string out = CapturedOutput([&] { LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); }); });
    EXPECT_NE(out.find("camera.cpp"), std::string::npos);
    EXPECT_NE(out.find("failed assertion `0'"), std::string::npos);
    ExpectPoint(read.GetEye(), 0, 0, 1);
    ExpectPoint(read.GetTarget(), 0, 0, 0);
    ExpectDirection(read.GetUp(), 0, 1, 0);
    EXPECT_TRUE(read.IsValid());
    EXPECT_EQ(read.GetDescription(), CString(u"Front")); // the rest was read as stored

    // A stored up vector of zero length, or along the view.
    Bytes zeroUp = ReadFixture("camera_schema5.bin");
    // Eye and target take three doubles each, 48 bytes in all, so the up vector fills bytes 48 to
    // 71. Zero bytes read as 0.0, which gives a vector of no length. The schema 5 map installed
    // above is still in force for this load.
    std::memset(zeroUp.data() + 48, 0, 24);
    CCamera repaired;
    LoadBytes(zeroUp, [&](CArchive& ar) { repaired.Serialize(ar); });
    EXPECT_TRUE(repaired.GetUp().IsValid());
    EXPECT_TRUE(repaired.GetUp().IsPerpendicularTo(repaired.GetDirection()));
    // The stored view runs from (1, 2, 3) to (4, 6, 3) and is level, so the replacement is +Z, the
    // same choice as for an up vector along a level view.
    ExpectDirection(repaired.GetUp(), 0, 0, 1);
}

TEST_F(CameraTest, TransformScaleAndViewTransformation)
{
    CCamera camera(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
    CTransformation view;
    // The return value is the distance from eye to target. With true the eye becomes the origin
    // and the camera looks along -Z, which puts the target at (0, 0, -10).
    EXPECT_NEAR(camera.GetViewTransformation(&view, true), 10.0, 1e-12);
    CPoint3d target = view * CPoint3d(0, 0, 0);
    ExpectPoint(view * camera.GetEye(), 0, 0, 0);
    ExpectPoint(target, 0, 0, -10);
    ExpectPoint(view * CPoint3d(0, -10, 1), 0, 1, 0); // up is +Y
    ExpectPoint(view * CPoint3d(1, -10, 0), 1, 0, 0); // right is +X
    CTransformation aboutTarget;
    // With false the target becomes the origin instead. The axes keep their meaning, so the eye
    // lies 10 up the +Z axis.
    camera.GetViewTransformation(&aboutTarget, false);
    ExpectPoint(aboutTarget * CPoint3d(0, 0, 0), 0, 0, 0);
    ExpectPoint(aboutTarget * camera.GetEye(), 0, 0, 10);

    // A quarter turn about Z carries eye, target and up along.
    camera.Transform(CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), std::numbers::pi / 2));
    ExpectPoint(camera.GetEye(), 10, 0, 0);
    ExpectDirection(camera.GetUp(), 0, 0, 1);
    const double height = camera.GetHeight();
    // The eye distance doubles from 10 to 20 but the height stays as it was, so scaling does not
    // keep the framing of the perspective constructor.
    camera.Scale(2.0, CPoint3d());
    ExpectPoint(camera.GetEye(), 20, 0, 0);
    EXPECT_EQ(camera.GetHeight(), height);
    // A factor of zero would collapse eye and target into one point. It is reported and the camera
    // keeps its viewpoint.
    std::string out = CapturedOutput([&] { camera.Scale(0.0); });
    EXPECT_NE(out.find("failed assertion `0'"), std::string::npos);
    ExpectPoint(camera.GetEye(), 20, 0, 0);

    // Setting the direction keeps the distance to the target.
    camera.SetEyeDirectionUp(CPoint3d(0, 0, 0), CUnitVector3d(0, 1, 0), CUnitVector3d(0, 0, 1));
    // The target stayed at the origin through rotation and scaling, so the distance carried over
    // is 20, not the 10 of the constructor.
    ExpectPoint(camera.GetTarget(), 0, 20, 0);
    camera.SetTargetDistance(3.0);
    ExpectPoint(camera.GetTarget(), 0, 3, 0);
}

// Which side of a plane the eye sees: in perspective the eye point's side, so that a plane seen at a
// slant from behind shows its back whatever way the camera looks; in a parallel view the side the
// viewing direction meets; an eye in the plane sees it edge-on and never its front.
TEST_F(CameraTest, SeesTheFrontOfAPlaneFromTheEyePointInPerspective)
{
    // The plane z = 1, its front side up.
    const tavrel::geometry::CPlane plane(0, 0, 1, -1);
    struct Case
    {
        CPoint3d eye, target;
        bool bPerspective, bFront;
    };
    // The signed distance to the plane is z - 1. An eye at z = 0.9 is at -0.1 and so behind the
    // plane: in perspective it sees the back even while looking down. The parallel view from the
    // same eye drops from 0.9 to 0.5, against the normal, and meets the front.
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 0}, true, true},
        {{0, 0, -5}, {0, 0, 0}, true, false},
        // Below the plane looking down at a slant, and above it looking up.
        {{-20, 0, 0.9}, {0, 0, 0.5}, true, false},
        {{-20, 0, 1.1}, {0, 0, 1.5}, true, true},
        {{-20, 0, 0.9}, {0, 0, 0.5}, false, true},
        {{-20, 0, 1.1}, {0, 0, 1.5}, false, false},
        // Edge-on: the eye in the plane, or a parallel view along it.
        {{-20, 0, 1}, {0, 0, 1}, true, false},
        {{-20, 0, 1}, {0, 0, 1}, false, false},
        {{0, 0, 5}, {0, 0, 0}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.bPerspective ? "perspective" : "parallel") << " eye ("
                                          << c.eye.m_x << ", " << c.eye.m_z << ") target z " << c.target.m_z);
        // Each view in the table lies in the XZ plane, so +Y is perpendicular to it and the up
        // vector needs no repair.
        CCamera camera(c.eye, c.target, CUnitVector3d(0, 1, 0));
        camera.SetPerspective(c.bPerspective);
        EXPECT_EQ(camera.SeesFrontOf(plane), c.bFront);
        // The other side of the plane is seen exactly when this one is not, except edge-on.
        const tavrel::geometry::CPlane reversed(0, 0, -1, 1);
        // Edge-on means an eye in the plane or a parallel direction with no Z part. In those rows
        // neither side counts as a front, so the reversed plane must give false as well, not the
        // opposite answer.
        if (std::fabs(plane.SignedDistanceTo(c.eye)) > 1e-9 &&
            (c.bPerspective || std::fabs(camera.GetDirection().m_z) > 1e-9))
            EXPECT_NE(camera.SeesFrontOf(reversed), c.bFront);
        else
            EXPECT_FALSE(camera.SeesFrontOf(reversed));
    }
}

TEST_F(CameraTest, TwoDimensionalZoomAndPan)
{
    CCamera camera;
    camera.Set2d(true, 1.0, 0.0, 0.0);
    EXPECT_TRUE(camera.Is2dIdentity());
    // Zooming about a frame point keeps it on screen: (p - centre) / scale is unchanged.
    const double px = 0.5;
    const double py = -0.25;
    // The -0.5 takes the scale from 1 to 0.5. The centre moves to p - (p - centre) * new / old:
    // 0.5 - 0.5 * 0.5 = 0.25 in x, and -0.25 + 0.25 * 0.5 = -0.125 in y.
    camera.Zoom2dAbout(px, py, -0.5);
    EXPECT_DOUBLE_EQ(camera.Get2dScale(), 0.5);
    EXPECT_DOUBLE_EQ(camera.Get2dXCenter(), 0.25);
    EXPECT_DOUBLE_EQ(camera.Get2dYCenter(), -0.125);
    EXPECT_DOUBLE_EQ((px - camera.Get2dXCenter()) / camera.Get2dScale(), px);
    // The pan is given in screen units and is multiplied by the scale of 0.5: 0.25 + 1 * 0.5 =
    // 0.75 and -0.125 + 2 * 0.5 = 0.875.
    camera.Pan2d(1.0, 2.0);
    EXPECT_DOUBLE_EQ(camera.Get2dXCenter(), 0.75);
    EXPECT_DOUBLE_EQ(camera.Get2dYCenter(), 0.875);
    // The point is in screen units too and becomes the new centre: 0.75 + 0.5 * 0.5 = 1.0. The
    // last argument multiplies the scale, from 0.5 to 0.25.
    camera.Zoom2dTo(0.5, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(camera.Get2dXCenter(), 1.0);
    EXPECT_DOUBLE_EQ(camera.Get2dScale(), 0.25);
    EXPECT_FALSE(camera.Is2dIdentity());
    CCamera other;
    other.Copy2dState(camera);
    EXPECT_TRUE(other.Is2d());
    EXPECT_DOUBLE_EQ(other.Get2dScale(), 0.25);
}

TEST_F(CameraTest, StoredFormsByFileVersion)
{
    CCamera camera(CPoint3d(1, 2, 3), CPoint3d(4, 6, 3), CUnitVector3d(0, 0, 1));
    camera.SetAspectRatio(1.5);
    camera.Set2d(true, 0.5, 0.25, -0.25);
    struct Case
    {
        int fileVersion;
        size_t size;
        // The aspect ratio expected in the bytes and after reading. The -1.0 of the KORVANTA3_0
        // row is never compared, because that branch leaves the loop body early.
        double storedAspect;
    };
    // From KORVANTA6_0 on the form is 25 bytes longer, and only there do the aspect ratio of 1.5
    // and the 2D state survive. KORVANTA4_0 and KORVANTA5_0 hold 0.0 in the place of the aspect
    // ratio.
    const Case cases[] = {
        {KORVANTA3_0, 129, -1.0}, {KORVANTA4_0, 151, 0.0}, {KORVANTA5_0, 151, 0.0},
        {KORVANTA6_0, 176, 1.5},  {KORVANTA7_0, 176, 1.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileVersion);
        Bytes bytes = Store(camera, c.fileVersion);
        EXPECT_EQ(bytes.size(), c.size);
        CCamera read;
        // Must be installed before the load, since the reader takes the camera's schema from the
        // current map and not from the bytes.
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(c.fileVersion)));
        if (c.fileVersion == KORVANTA3_0)
        {
            // The inline form: the direction in place of the target, which comes back at unit distance.
            ExpectPoint(CPoint3d(ReadDouble(bytes, 24), ReadDouble(bytes, 32), ReadDouble(bytes, 40)), 0.6,
                        0.8, 0);
            // Passing true selects the inline form. The view (3, 4, 0) has length 5, so its
            // direction is (0.6, 0.8, 0) and the target comes back as (1, 2, 3) plus that: (1.6,
            // 2.8, 3).
            LoadBytes(bytes, [&](CArchive& ar) { read.ReadCamera(ar, true); });
            ExpectPoint(read.GetTarget(), 1.6, 2.8, 3.0);
            EXPECT_FALSE(read.Is2d());
            EXPECT_EQ(read.GetAspectRatio(), 0.0);
            continue;
        }
        EXPECT_EQ(ReadDouble(bytes, 129), c.storedAspect);
        LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        ExpectPoint(read.GetTarget(), 4, 6, 3);
        EXPECT_EQ(read.GetAspectRatio(), c.storedAspect);
        EXPECT_EQ(read.Is2d(), c.fileVersion >= KORVANTA6_0);
        // Older forms lose the 2D state, which IsEqual compares, so the whole camera can match
        // only from this version on.
        if (c.fileVersion >= KORVANTA6_0)
        {
            EXPECT_TRUE(read.IsEqual(camera));
        }
    }
    // Another file version writes nothing.
    std::string out;
    Bytes none;
    // The number 4500 belongs to none of the versions in the table. The failure shows up as an
    // assertion message and an empty result, not as an exception.
    out = CapturedOutput([&] { none = Store(camera, 4500); });
    EXPECT_TRUE(none.empty());
    EXPECT_NE(out.find("failed assertion `0'"), std::string::npos);
}

TEST_F(CameraTest, ReadsTheFixturesOfEverySchema)
{
    struct Case
    {
        UINT schema;
        const char* fixture;
    };
    // Schema 0 is read from the schema 1 fixture: both numbers stand for the same layout.
    const Case cases[] = {
        {0, "camera_schema1.bin"}, {1, "camera_schema1.bin"}, {2, "camera_schema2.bin"},
        {3, "camera_schema3.bin"}, {4, "camera_schema4.bin"}, {5, "camera_schema5.bin"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.schema);
        UseCameraSchema(c.schema);
        // Fields the schema does not hold keep what the camera had.
        CCamera camera;
        camera.SetFixedFOV(true);
        camera.SetDescription(u"Old");
        camera.SetImageWidth(50.0);
        // These presets differ from the fixture's values, so a scale of 0.75 after the load means
        // kept and 0.5 means read.
        camera.Set2d(true, 0.75, 0.5, 0.5);
        Bytes bytes = ReadFixture(c.fixture);
        LoadBytes(bytes,
                  [&](CArchive& ar)
                  {
                      camera.Serialize(ar);
                      // Every byte must be consumed. A reader that stopped short would leave
                      // whatever follows the camera in a larger archive out of step.
                      EXPECT_EQ(ar.GetBytesLeft(), 0u);
                  });
        ExpectPoint(camera.GetEye(), 1, 2, 3);
        ExpectPoint(camera.GetTarget(), 4, 6, 3);
        ExpectDirection(camera.GetUp(), 0, 0, 1);
        EXPECT_EQ(camera.GetNear(), 0.5);
        EXPECT_EQ(camera.GetFar(), 500.0);
        EXPECT_TRUE(camera.GetPerspective());
        EXPECT_EQ(camera.GetFOV(), 45.0);
        EXPECT_EQ(camera.GetHeight(), 7.5);
        ExpectPoint(camera.GetCenter(), 10, 20, 30);
        EXPECT_EQ(camera.GetAspectRatio(), 1.5);
        EXPECT_FALSE(camera.IsFOVHeight());
        // Unlike the description or the image width, this flag does not keep its preset: it was
        // true before the load and is false after schema 0 or 1.
        EXPECT_EQ(camera.IsFixedFOV(), c.schema >= 2);
        EXPECT_EQ(camera.GetDescription(), CString(c.schema >= 3 ? u"Front" : u"Old"));
        EXPECT_EQ(camera.GetImageWidth(), c.schema >= 4 ? 24.0 : 50.0);
        // Holds for each schema, by the preset up to 4 and by the stored value in 5; the scale and
        // centre below tell the two apart.
        EXPECT_TRUE(camera.Is2d());
        EXPECT_EQ(camera.Get2dScale(), c.schema >= 5 ? 0.5 : 0.75);
        EXPECT_EQ(camera.Get2dYCenter(), c.schema >= 5 ? -0.25 : 0.5);
        if (c.schema == 5)
        {
            // Written back as file version 7 it gives the hand-built bytes again.
            EXPECT_EQ(Store(camera, KORVANTA7_0), bytes);
        }
    }
}

TEST_F(CameraTest, OwnersReadCameraObjectsAndTheLegacyForm)
{
    CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA7_0)));
    CCamera camera;
    // With false ReadCamera expects a whole camera object in the archive, not the inline fields
    // that true selects.
    LoadBytes(ReadFixture("camera_object_v7.bin"), [&](CArchive& ar) { camera.ReadCamera(ar, false); });
    ExpectPoint(camera.GetTarget(), 4, 6, 3);
    EXPECT_EQ(camera.GetDescription(), CString(u"Front"));
    EXPECT_EQ(camera.Get2dXCenter(), 0.25);

    // A null object in its place: reported, the camera stays as it was.
    CCamera kept(camera);
    std::string out = CapturedOutput(
        [&] {
            // Two zero bytes are the archive's tag for a null object pointer.
            LoadBytes(Bytes{0x00, 0x00}, [&](CArchive& ar) { kept.ReadCamera(ar, false); });
        });
    EXPECT_NE(out.find("failed assertion `pCamera != NULL'"), std::string::npos);
    EXPECT_TRUE(kept.IsEqual(camera));

    CCamera legacy;
    // The inline form holds neither 2D state nor description. Both are set first to show that
    // reading it clears them, where Serialize with an older schema keeps them.
    legacy.Set2d(true, 0.5, 0.1, 0.1);
    legacy.SetDescription(u"gone");
    LoadBytes(ReadFixture("camera_legacy3000.bin"), [&](CArchive& ar) { legacy.ReadCamera(ar, true); });
    ExpectPoint(legacy.GetEye(), 1, 2, 3);
    ExpectPoint(legacy.GetTarget(), 1.6, 2.8, 3);
    EXPECT_FALSE(legacy.GetPerspective());
    EXPECT_TRUE(legacy.IsFOVHeight());
    EXPECT_FALSE(legacy.Is2d());
    EXPECT_TRUE(legacy.GetDescription().IsEmpty());
    EXPECT_EQ(legacy.GetImageWidth(), 0.0);
}

TEST_F(CameraTest, ACameraCutShortIsAnArchiveError)
{
    UseCameraSchema(5);
    CCamera camera;
    // No cause has this value, so the check at the end also fails when nothing is thrown.
    int cause = -1;
    try
    {
        LoadBytes(ReadInvalidFixture("camera_truncated.bin"), [&](CArchive& ar) { camera.Serialize(ar); });
    }
    catch (CArchiveException* e)
    {
        // The cause is copied out first because the exception is thrown by pointer and must not be
        // touched after Delete.
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
}

} // namespace
