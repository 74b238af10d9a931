#include "engine/korvanta/AutoTransform.h"

#include <algorithm>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/korvanta/FrameInfo.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using Math::qxVec3f;

namespace
{
class AutoTransformTest : public KorvantaRenderTest
{
protected:
    // A cross of two thin bars 2 * half long, at the origin of the marker.
    qxSmartPointer<AutoTransform> cross(float half, float thickness)
    {
        auto marker = make<AutoTransform>();
        float t = thickness;
        marker->appendChild(makeTriangles({{-half, -t, 0},
                                           {half, -t, 0},
                                           {half, t, 0},
                                           {-half, -t, 0},
                                           {half, t, 0},
                                           {-half, t, 0},
                                           {-t, -half, 0},
                                           {t, -half, 0},
                                           {t, half, 0},
                                           {-t, -half, 0},
                                           {t, half, 0},
                                           {-t, half, 0}}));
        return marker;
    }
    // The lit columns' span along the marker's row.
    int litWidth(const std::vector<unsigned char>& image)
    {
        int first = kSize, last = -1;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (image[(size_t)(y * kSize + x) * 4] > 128)
                    first = std::min(first, x), last = std::max(last, x);
        return last < first ? 0 : last - first + 1;
    }
};
} // namespace

TEST_F(AutoTransformTest, WithoutFlagsTheChildrenMoveToThePosition)
{
    auto marker = cross(0.2f, 0.05f);
    marker->_position = qxVec3f(1, 0.5f, 0);
    auto root = scene({colorAttr(1, 1, 1)});
    root->appendChild(marker);
    std::vector<unsigned char> image = frame(root);
    qxVec3f centre = project(qxVec3f(1, 0.5f, 0));
    EXPECT_TRUE(litNear(image, centre.x, centre.y, 0));
    EXPECT_FALSE(litNear(image, kSize / 2, kSize / 2, 1));
}

TEST_F(AutoTransformTest, AutoScaleKeepsThePixelSizeAtTwoZooms)
{
    // Child units are pixels under auto scale: a cross 2 x 8 units wide covers about 16 pixels.
    auto marker = cross(8, 1);
    marker->_autoScale = true;
    auto root = scene({colorAttr(1, 1, 1)});
    root->appendChild(marker);
    perspective(qxVec3f(0, 0, 5));
    int nearWidth = litWidth(frame(root));
    perspective(qxVec3f(0, 0, 20));
    int farWidth = litWidth(frame(root));
    EXPECT_NEAR(nearWidth, 16, 1);
    EXPECT_NEAR(farWidth, nearWidth, 1);

    // The frame's pixel-size scale scales the marker.
    FrameInfo info;
    info.pixel_size_scale_ = 2;
    FrameInfo::SetFrameInfo(&info, traversal);
    EXPECT_NEAR(litWidth(frame(root)), 32, 1);
    FrameInfo::SetFrameInfo(nullptr, traversal);

    // Without auto scale the same cross in model units changes with the distance.
    auto plain = cross(0.3f, 0.05f);
    auto other = scene({colorAttr(1, 1, 1)});
    other->appendChild(plain);
    perspective(qxVec3f(0, 0, 5));
    int close = litWidth(frame(other));
    perspective(qxVec3f(0, 0, 10));
    EXPECT_LT(litWidth(frame(other)), close - 3);
}

TEST_F(AutoTransformTest, AutoAlignTurnsTheChildrenToFaceTheViewer)
{
    // Seen edge-on from the side the flat cross vanishes, unless it is turned to the viewer.
    auto marker = cross(0.4f, 0.05f);
    auto root = scene({colorAttr(1, 1, 1)});
    root->appendChild(marker);
    perspective(qxVec3f(5, 0, 0));
    EXPECT_LT(litWidth(frame(root)), 3);
    marker->_autoAlign = true;
    EXPECT_GE(litWidth(frame(root)), 7); // about 2 x 0.4 at distance 5: 9 pixels
}

TEST_F(AutoTransformTest, ComputedMatrixIsScaleTurnPlaceThenTheGroupsOwn)
{
    auto marker = make<AutoTransform>();
    marker->_position = qxVec3f(1, 2, 3);
    traversal->reset();
    traversal->begin(marker); // the view matrix is on the stack
    Attrs::qxModelViewMatrixAttr* attr = marker->computeTransformAttr(traversal);
    ASSERT_NE(attr, nullptr);
    qxVec3f p;
    p.transformPoint(qxVec3f(0, 0, 0), attr->_m);
    qxVec3f expected;
    expected.transformPoint(qxVec3f(1, 2, 3), view);
    EXPECT_NEAR(p.x, expected.x, 1e-5f);
    EXPECT_NEAR(p.y, expected.y, 1e-5f);
    EXPECT_NEAR(p.z, expected.z, 1e-5f);
    traversal->end(marker);
}

} // namespace Qon::korvanta
