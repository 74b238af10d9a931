/*
 * Checks the two axis figures of CoordinateSystemBuilder: the small triad of constant pixel length
 * and the unbounded axes of a sketch coordinate system. The triad is judged mostly by its pixels,
 * where Along walks from the projected origin in an axis's screen direction and counts pixels of
 * its colour. The sketch axes are judged by their tree alone: a positive and a negative half, each
 * with three coloured sets that hold one ray.
 */
#include "render/builders/coordinatesystembuilder.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxLineAttr.h"
#include "engine/korvanta/AutoTransform.h"
#include "engine/korvanta/Ray.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxGeometry.h"
#include "model/components/sketchcs.h"
#include "model/root/korvantamodel.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using Qon::Math::qxVec3f;
using tavrel::utils::CColor;

class AxesTest : public BuilderFrameTest
{
protected:
    // How many pixels of the colour lie along the screen direction of a model direction from the
    // origin's pixel.
    int Along(const std::vector<unsigned char>& image, const qxVec3f& direction, const CColor& colour)
    {
        qxVec3f o = Project(qxVec3f(0, 0, 0));
        // What matters is the direction on screen, so a point only 0.01 units away is projected. A
        // direction straight along the line of sight would give length 0 and no direction to walk
        // in, which is why z is measured in the oblique view alone.
        qxVec3f d = Project(direction * 0.01f) - o;
        float length = std::sqrt(d.x * d.x + d.y * d.y);
        int count = 0;
        // Starting at 1 leaves out the origin's pixel, where the axes meet; 59 steps are enough to
        // notice an axis longer than its 25 pixels.
        for (int k = 1; k < 60; ++k)
            count += ColourNear(image, o.x + d.x / length * k, o.y + d.y / length * k, colour, 0);
        return count;
    }
};
} // namespace

TEST(AxisColoursTest, AxisColoursAreSevenTenthsInSinglePrecision)
{
    // 0.7 times 255 is 178.5, and the channel is expected to be 178, not rounded up to 179.
    EXPECT_EQ(CoordinateSystemBuilder::kXAxisColor.GetRGBA(), CColor(178, 0, 0, 255).GetRGBA());
    EXPECT_EQ(CoordinateSystemBuilder::kYAxisColor.GetRGBA(), CColor(0, 178, 0, 255).GetRGBA());
    EXPECT_EQ(CoordinateSystemBuilder::kZAxisColor.GetRGBA(), CColor(0, 0, 178, 255).GetRGBA());
}

TEST_F(AxesTest, TriadSegmentsAreTwentyFivePixelsAtAnyZoomAndFollowTheComponent)
{
    CoordinateSystemBuilder builder(&build_context_);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> triad = builder.Build();
    auto* transform = Qon::korvanta::AutoTransform::dynamicCast(triad->getChild(0));
    ASSERT_NE(transform, nullptr);
    // Unlike a construction point's cross, the triad is scaled but not turned to the viewer, so
    // its axes keep showing the model's directions.
    EXPECT_FALSE(transform->_autoAlign);
    EXPECT_TRUE(transform->_autoScale);
    EXPECT_EQ(transform->getChildCount(), 3);
    for (float half : {64.0f, 10.0f, 400.0f})
    {
        Orthographic();
        projection_.makeOrthographicProjection(-half, half, -half, half, 1, 200);
        std::vector<unsigned char> image = Frame(triad.get());
        ASSERT_FALSE(image.empty());
        EXPECT_NEAR(Along(image, qxVec3f(1, 0, 0), CoordinateSystemBuilder::kXAxisColor), 25, 1) << half;
        EXPECT_NEAR(Along(image, qxVec3f(0, 1, 0), CoordinateSystemBuilder::kYAxisColor), 25, 1) << half;
        // The triad has no negative axes, so the walk to the left must find nothing of the x
        // colour.
        EXPECT_EQ(Along(image, qxVec3f(-1, 0, 0), CoordinateSystemBuilder::kXAxisColor), 0) << half;
    }
    // Seen at an angle, each axis runs along its model direction on screen.
    Perspective(qxVec3f(40, -60, 50), 60);
    std::vector<unsigned char> image = Frame(triad.get());
    // Foreshortening makes the axes differ in length on screen, so the check asks for more than 10
    // pixels and not for 25.
    for (auto [direction, colour] : {std::pair{qxVec3f(1, 0, 0), CoordinateSystemBuilder::kXAxisColor},
                                     std::pair{qxVec3f(0, 1, 0), CoordinateSystemBuilder::kYAxisColor},
                                     std::pair{qxVec3f(0, 0, 1), CoordinateSystemBuilder::kZAxisColor}})
        EXPECT_GT(Along(image, direction, colour), 10);
}

TEST_F(AxesTest, SketchAxesAreSixRaysTheNegativeOnesStippled)
{
    CoordinateSystemBuilder builder(&build_context_);
    CSketchCS* axes = m_pModel->GetActiveSketchCS();
    ASSERT_NE(axes, nullptr);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> figure = builder.BuildSketchAxes(*axes);
    ASSERT_EQ(figure->getChildCount(), 2);
    EXPECT_EQ(figure->getAttrCount(), 0);
    for (int half = 0; half < 2; ++half)
    {
        // Child 0 is the positive half and carries no attributes; child 1 is the negative half,
        // with the stipple as its attribute 1. Sitting on the half, the attributes reach its three
        // axes at once.
        auto* set = static_cast<Qon::Sg::qxAttrSet*>(figure->getChild(half));
        EXPECT_EQ(set->getAttrCount(), half == 0 ? 0 : 2);
        ASSERT_EQ(set->getChildCount(), 3);
        for (int axis = 0; axis < 3; ++axis)
        {
            auto* coloured = static_cast<Qon::Sg::qxAttrSet*>(set->getChild(axis));
            auto* node = static_cast<Qon::Sg::qxGeometry*>(coloured->getChild(0));
            EXPECT_TRUE(node->getFlags() & Qon::Sg::qxNode::IS_DYNAMIC);
            auto* ray = Qon::korvanta::Ray::dynamicCast(node->getGeometryAttr(0));
            ASSERT_NE(ray, nullptr);
            const float expected = half == 0 ? 1.0f : -1.0f;
            // For half 1 and axis 2 this asks that the ray's z component is -1.
            EXPECT_FLOAT_EQ((&ray->direction_.x)[axis], expected) << half << " " << axis;
        }
    }
    auto* negative = static_cast<Qon::Sg::qxAttrSet*>(figure->getChild(1));
    auto* pattern = static_cast<Qon::Attrs::qxLineStippleAttr*>(negative->getAttr(1));
    // Addresses are compared, which holds only if the render context hands out the same attribute
    // each time the pattern is asked for.
    EXPECT_EQ(pattern, render_context_->GetLineStippleAttr(0x8888).get());
}

} // namespace korvanta::graphics
