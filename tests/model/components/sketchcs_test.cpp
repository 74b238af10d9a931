/*
 * Checks the frame's origin and axes as they are transformed, repaired, archived, drawn and
 * picked. Nearly every case works on a CSketchCS built on the stack, and the fixture's model only
 * supplies a root component and its own sketch axes. Hand-made archive bytes are read under a
 * SchemaScope that sets the drawing-element schema, since the frame's data follows that part. The
 * view and pick helper are recording doubles whose answers must be set before Draw or Pick is
 * called.
 */
#include "model/components/sketchcs.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "geometry/plane.h"
#include "geometry/ray3d.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/records_helpers.h"

using namespace tavrel::geometry;

namespace
{

class SketchCSTest : public UnrecordedModelTest
{
};

TEST_F(SketchCSTest, AxesTransformationAndRefusals)
{
    CSketchCS axes;
    EXPECT_TRUE(axes.GetTransformation().IsIdentityMatrix());
    // Reported, answers x.
    testing::internal::CaptureStderr();
    // Valid indices run from 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(axes.GetAxis(3), axes.GetAxis(0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(axes.GetAxis(2), CUnitVector3d(0.0, 0.0, 1.0));
    EXPECT_FALSE(axes.EraseFrom(m_pModel->GetRootComponent()));
    EXPECT_FALSE(axes.CanHaveMaterial(nullptr));
    // Mirroring: reported, nothing moves.
    testing::internal::CaptureStderr();
    // A scale of -1 along x alone has a negative determinant and would turn the right-handed frame
    // into a left-handed one.
    axes.Transform(CTransformation::Scaling(-1.0, 1.0, 1.0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(axes.GetAxis(0), CUnitVector3d(1.0, 0.0, 0.0));
    // A quarter turn about z carries x (1, 0, 0) to (0, 1, 0). The comparison needs a tolerance
    // because the cosine of pi / 2 is not exactly zero in doubles.
    axes.Transform(CTransformation::Rotation(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0),
                                             std::numbers::pi / 2.0));
    EXPECT_TRUE(axes.GetAxis(0).IsEqual(CUnitVector3d(0.0, 1.0, 0.0), 1e-9));
    // The move follows the frame's own axes: x now points along world y, so one unit along it ends
    // at (0, 1, 0) and not at (1, 0, 0).
    axes.MoveAndRotate(1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_TRUE(axes.GetOrigin().IsEqual(CPoint3d(0.0, 1.0, 0.0), 1e-9));
    // The model root owns one, and the model check covers it.
    ASSERT_NE(m_pModel->GetActiveSketchCS(), nullptr);
    ASSERT_NE(m_pModel->GetBehavior(), nullptr);
}

TEST_F(SketchCSTest, NaNOriginRepairedAndZeroAxisReadAsDefault)
{
    CSketchCS axes(CPoint3d(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0), CUnitVector3d(1.0, 0.0, 0.0),
                   CUnitVector3d(0.0, 1.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0));
    EXPECT_EQ(axes.CheckValidity(2, nullptr), 0);
    // Mode 0 still counts one problem, which shows that the mode 2 call before it left the NaN in
    // place.
    EXPECT_EQ(axes.CheckValidity(0, nullptr), 1);
    EXPECT_EQ(axes.CheckValidity(1, nullptr), 0);
    EXPECT_EQ(axes.GetOrigin(), CPoint3d(0.0, 0.0, 0.0));

    // 96 bytes after the drawing-element part.
    const Bytes whole = StoreBytes([&](CArchive& ar) { axes.Serialize(ar); });
    // Storing the base part separately and subtracting it keeps the check independent of that
    // part's own size. The remainder is the origin and three axes: 4 points x 3 doubles x 8 bytes
    // = 96.
    const Bytes element = StoreBytes([&](CArchive& ar) { axes.CDrawingElement::Serialize(ar); });
    EXPECT_EQ(whole.size() - element.size(), 96u);

    kvtest::SchemaScope scope({{RUNTIME_CLASS(CDrawingElement), 5}});
    kvtest::ByteWriter w;
    w.Null().U8(0).Null(); // drawing element: material, hidden, layer
    // The zero vector stands where the y axis belongs. It makes the reader drop the whole frame
    // and not just that axis, so the stored origin (5, 5, 5) comes back as zero.
    w.Point(5.0, 5.0, 5.0).Point(1.0, 0.0, 0.0).Point(0.0, 0.0, 0.0).Point(0.0, 0.0, 1.0);
    CSketchCS read;
    LoadBytes(w.Bytes(), [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetOrigin(), CPoint3d(0.0, 0.0, 0.0));
    EXPECT_EQ(read.GetAxis(1), CUnitVector3d(0.0, 1.0, 0.0));
    EXPECT_EQ(read.GetMaterial(), nullptr);
    EXPECT_TRUE(read.IsOnDefaultLayer());
}

TEST_F(SketchCSTest, AFailedDrawingElementPartFailsTheRead)
{
    // A material reference to an object never read, then enough bytes for the axes: swallowing the
    // failure would read the axes from the wrong place and report success.
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CDrawingElement), 5}});
    kvtest::ByteWriter w;
    w.Ref(7).U8(0).Null();
    for (int i = 0; i < 4; ++i)
        w.Point(0.0, 0.0, 1.0);
    CSketchCS read;
    EXPECT_TRUE(kvtest::LoadFails(w.Bytes(), [&](CArchive& ar) { read.Serialize(ar); }));
}

TEST_F(SketchCSTest, DrawsSixRaysAndPicksTheNearestAxis)
{
    CSketchCS axes;
    kvtest::RecordingView view;
    CRenderingOptions options;
    view.answers.pRenderingOptions = &options;
    axes.Draw(&view);
    const std::vector<kvtest::ViewCall> rays = view.log.CallsOf("DrawInfiniteLine");
    ASSERT_EQ(rays.size(), 6u);
    EXPECT_EQ(rays[0].args.find("0x8888"), std::string::npos);
    // The stipple pattern appears on the fourth ray but not on the first, so this check depends on
    // the order in which Draw issues the rays.
    EXPECT_NE(rays[3].args.find("0x8888"), std::string::npos);

    kvtest::RecordingPickHelper helper(&view);
    helper.answers.worldRay = CRay3d(CPoint3d(2.0, 0.0, 5.0), CUnitVector3d(0.0, 0.0, -1.0));
    // Only the point straight below the ray's start, within 1e-9, counts as hit. Pick therefore
    // succeeds only if it tests the x axis at (2, 0, 0).
    helper.answers.testPoint = [](const CPoint3d& p)
    { return p.IsEqual(CPoint3d(2.0, 0.0, 0.0), 1e-9) ? 1 : 0; };
    EXPECT_EQ(axes.Pick(helper), 1);
    double dNear = 0.0;
    double dFar = 0.0;
    ASSERT_TRUE(axes.GetPickDepth(helper, dNear, dFar));
    // The ray starts at z = 5 and meets the axis at z = 0, which gives the depth of 5.
    EXPECT_DOUBLE_EQ(dNear, 5.0);
    CPoint3d hit;
    EXPECT_EQ(axes.Intersect(CRay3d(CPoint3d(0.0, 3.0, 1.0), CUnitVector3d(0.0, 0.0, -1.0)), hit), 1);
    EXPECT_TRUE(hit.IsEqual(CPoint3d(0.0, 3.0, 0.0), 1e-9));
}

} // namespace
