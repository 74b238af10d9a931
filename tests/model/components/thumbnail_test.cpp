/*
 * Checks a thumbnail's camera and image in the default state, through the archive and across an
 * undo exchange. Byte streams built by hand cover schemas 0 and 1, while the round trip stores and
 * reads back under each version in kFileVersions. The images set here are empty CDib objects, so a
 * stored thumbnail reads back without one. The undo case swaps the thumbnail with a clone taken
 * earlier and counts the notifications that follow.
 */
#include "model/components/thumbnail.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/materials/dib.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

using namespace tavrel::geometry;

namespace
{

class ThumbnailTest : public UnrecordedModelTest
{
};

TEST_F(ThumbnailTest, DefaultCameraLooksAlongZ)
{
    CThumbnail thumbnail;
    EXPECT_EQ(thumbnail.GetCamera().GetEye(), CPoint3d(0.0, 0.0, 1.0));
    // The target is one unit beyond the eye, so the default view direction is +z.
    EXPECT_EQ(thumbnail.GetCamera().GetTarget(), CPoint3d(0.0, 0.0, 2.0));
    EXPECT_TRUE(thumbnail.GetCamera().GetPerspective());
    EXPECT_DOUBLE_EQ(thumbnail.GetCamera().GetFOV(), 30.0);
    EXPECT_FALSE(thumbnail.GetCamera().IsFixedFOV());
    EXPECT_EQ(thumbnail.GetImage(), nullptr);
    EXPECT_EQ(thumbnail.CheckValidity(0, nullptr), 0);
}

TEST_F(ThumbnailTest, HandBuiltSchemas0And1)
{
    {
        // Schema 0: the camera inline (eye, direction, up, near, far, perspective, field of view,
        // height, centre), then the image reference.
        kvtest::SchemaScope scope({{RUNTIME_CLASS(CThumbnail), 0}});
        kvtest::ByteWriter w;
        // The second triple is a direction, so the camera looks down from z = 10. The field of
        // view of 45 differs from the default 30, so a reader that kept its defaults would be
        // noticed.
        w.Point(0, 0, 10).Point(0, 0, -1).Point(0, 1, 0).F64(0.5).F64(100.0).U8(1).F64(45.0).F64(2.0).Point(
            0, 0, 0);
        w.Null();
        CThumbnail read;
        LoadBytes(w.Bytes(), [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetCamera().GetEye(), CPoint3d(0.0, 0.0, 10.0));
        EXPECT_DOUBLE_EQ(read.GetCamera().GetFOV(), 45.0);
        EXPECT_EQ(read.GetImage(), nullptr);
    }
    {
        // Schema 1: a camera object of schema 5, then the image reference.
        kvtest::SchemaScope scope({{RUNTIME_CLASS(CThumbnail), 1}, {RUNTIME_CLASS(CCamera), 5}});
        kvtest::ByteWriter w;
        // The archive numbers what it loads: the class takes 1 and the camera object 2. The
        // reference added further down relies on that count.
        w.NewClass("CCamera", 5);
        w.Point(5, 0, 0).Point(0, 0, 0).Point(0, 0, 1).F64(0.0).F64(0.0).U8(1).F64(35.0).F64(1.0).Point(0, 0,
                                                                                                        0);
        w.F64(0.0).U8(1).U8(0).Str("").F64(0.0);
        w.U8(0).F64(1.0).F64(0.0).F64(0.0);
        w.Null();
        CThumbnail read;
        LoadBytes(w.Bytes(), [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetCamera().GetEye(), CPoint3d(5.0, 0.0, 0.0));
        EXPECT_DOUBLE_EQ(read.GetCamera().GetFOV(), 35.0);

        // The camera object is copied and deleted: a later reference to it reads as null, never as
        // the freed object.
        w.Ref(2);
        CThumbnail again;
        // Starting from a non-null pointer makes the final null meaningful: it can only come from
        // ReadObject having run and returned it.
        CObject* pReferenced = &again;
        LoadBytes(w.Bytes(),
                  [&](CArchive& ar)
                  {
                      // The thumbnail has to be read first, because number 2 is only assigned
                      // while its camera loads.
                      again.Serialize(ar);
                      pReferenced = ar.ReadObject(nullptr);
                  });
        EXPECT_EQ(pReferenced, nullptr);
    }
}

TEST_F(ThumbnailTest, RoundTripsInlineForVersion3AndAsObjectLater)
{
    for (int version : kvtest::kFileVersions)
    {
        SCOPED_TRACE(version);
        CThumbnail thumbnail;
        CCamera camera;
        // Every value checked after reading differs from the default camera, so a field that was
        // skipped cannot pass by chance.
        camera.Set(CPoint3d(3.0, 4.0, 5.0), CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0), 0.0, 0.0,
                   true, 40.0, 1.0);
        thumbnail.SetCamera(camera);
        // An image without a decoded picture is not stored.
        thumbnail.SetImage(new CDib);
        // The scope stays open until the end of the loop body, so the bytes are read under the
        // same version they were written for.
        kvtest::FileVersionScope scope(version);
        testing::internal::CaptureStderr();
        const Bytes bytes = StoreBytes([&](CArchive& ar) { thumbnail.Serialize(ar); });
        // Written inline (version 3), the bitmap says it has no picture to write; later versions
        // leave a picture-less one out.
        EXPECT_EQ(testing::internal::GetCapturedStderr().find(
                      "failed assertion `file_image_ != NULL && file_image_->IsValid()'") !=
                      std::string::npos,
                  version == KORVANTA3_0);
        CThumbnail read;
        LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetCamera().GetEye(), CPoint3d(3.0, 4.0, 5.0));
        EXPECT_DOUBLE_EQ(read.GetCamera().GetFOV(), 40.0);
        EXPECT_EQ(read.GetImage(), nullptr);
    }
}

TEST_F(ThumbnailTest, UndoExchangeDropsTheImage)
{
    CThumbnail thumbnail;
    // The clone is taken while the camera is still the default one and no image is set. This is
    // the state that Swap brings back.
    std::unique_ptr<CEntity> pSnapshot(thumbnail.Clone());
    CCamera other;
    other.Set(CPoint3d(9.0, 0.0, 0.0), CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0), 0.0, 0.0, false,
              30.0, 2.0);
    thumbnail.SetCamera(other);
    thumbnail.SetImage(new CDib);
    // The log is created after the image is set, so it counts only what Swap and the calls after
    // it announce.
    kvtest::NotificationLog cleared(notification::kThumbnailCleared);
    // The exchange moves the eye from (9, 0, 0) back to the clone's (0, 0, 1). The image is
    // dropped and not restored, and that is announced once.
    thumbnail.Swap(*pSnapshot);
    EXPECT_EQ(thumbnail.GetImage(), nullptr);
    EXPECT_EQ(thumbnail.GetCamera().GetEye(), CPoint3d(0.0, 0.0, 1.0));
    EXPECT_EQ(cleared.values.size(), 1u);
    thumbnail.SetImage(nullptr); // already none: announced all the same
    // The log adds up: one entry from Swap and one from the call above.
    EXPECT_EQ(cleared.values.size(), 2u);
}

} // namespace
