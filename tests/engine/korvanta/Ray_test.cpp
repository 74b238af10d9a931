/*
 * Checks Ray, a geometry attribute that draws a half-line from a start point along a direction.
 * Init stores both as homogeneous vectors; apply clips the half-line under the current matrices
 * and draws the points that remain as a line strip from a four-position vertex array. Two
 * polytopes shared by the class hold the side planes and the near and far planes. The RayTest
 * cases read the stored state, while the RayGLTest cases render a frame and look for lit pixels
 * where project says the ray should be.
 */
#include "engine/korvanta/Ray.h"

#include <cmath>

#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/Polytope.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxGeometry.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
using RayTest = KorvantaEngineTest;

// Needs a graphics context: each case renders into a square of kSize pixels and reads colour or
// depth back.
class RayGLTest : public KorvantaRenderTest
{
protected:
    // A node drawing the rays, white.
    qxSmartPointer<Sg::qxAttrSet> rays(std::initializer_list<std::pair<qxVec3f, qxVec3f>> startsAndDirections)
    {
        auto white = colorAttr(1, 1, 1);
        auto root = scene({white});
        auto node = make<Sg::qxGeometry>();
        for (const auto& [start, direction] : startsAndDirections)
        {
            // Each ray is an attribute of its own on one shared node, so a single frame draws them
            // all.
            auto ray = make<Ray>();
            EXPECT_TRUE(ray->Init(start, direction));
            node->addGeometryAttr(ray);
        }
        root->appendChild(node);
        return root;
    }
};
} // namespace

TEST_F(RayTest, ClipVolumesLiveWithTheClass)
{
    // No Ray has been made in this test: the planes belong to the class and do not wait for a
    // first object.
    ASSERT_NE(Ray::side_planes_, nullptr);
    ASSERT_NE(Ray::near_far_planes_, nullptr);
    ASSERT_EQ(Ray::side_planes_->GetPlanes().size(), 4u);
    const Polytope::Plane& right = Ray::side_planes_->GetPlanes()[1];
    EXPECT_EQ(right.a, -1.0f);
    EXPECT_EQ(right.d, 1.0f);
    const Polytope::Plane& nearPlane = Ray::near_far_planes_->GetPlanes()[0];
    EXPECT_EQ(nearPlane.c, 1.0f);
    // The plane keeps z + 0.999w >= 0, which is a normalised depth of at least -0.999, just inside
    // the real limit of -1. The far plane is drawn in by the same amount.
    EXPECT_FLOAT_EQ(nearPlane.d, 0.999f);
    EXPECT_FLOAT_EQ(Ray::near_far_planes_->GetPlanes()[1].d, 0.999f);
}

TEST_F(RayTest, VertexArrayHoldsFourPositionsAndAStripOfTheWrittenPoints)
{
    auto ray = make<Ray>();
    EXPECT_EQ(ray->start_, qxVec4f(0, 0, 0, 1));
    ASSERT_TRUE(ray->Init(qxVec3f(1, 2, 3), qxVec3f(0, 0, -1)));
    EXPECT_EQ(ray->start_, qxVec4f(1, 2, 3, 1));
    // w is 1 for the start and 0 for the direction, so a matrix with a translation moves the start
    // but leaves the direction unmoved.
    EXPECT_EQ(ray->direction_, qxVec4f(0, 0, -1, 0));
    Gfx::qxVertexArray* vertices = ray->getVertexArray();
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->getVertexCount(), 4u);
    EXPECT_EQ((unsigned)vertices->getVertexFormat(), (unsigned)Gfx::qxVertexFormat::kPositions);

    const qxVec4f one[] = {{9, 9, 9, 1}};
    unsigned int revision = vertices->getRevision();
    // One point makes no line, so the update is refused before anything is written, and the
    // revision stays the same.
    EXPECT_FALSE(ray->UpdateVertexArray(one, 1));
    EXPECT_EQ(vertices->getRevision(), revision);
    const qxVec4f three[] = {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 5, 0, 1}};
    ASSERT_TRUE(ray->UpdateVertexArray(three, 3));
    qxVec3f p;
    vertices->getPosition(2, p);
    EXPECT_EQ(p, qxVec3f(3, 5, 0));
    EXPECT_EQ(ray->_primType, Gfx::QX_GFX_DRAW_LINE_STRIP);
    EXPECT_EQ(ray->_numPrims, 1u);
    // The array has room for four positions but the strip covers just the three written, so the
    // unused last one is not drawn.
    EXPECT_EQ(ray->getPrimitiveLength(0), 3u);
}

TEST_F(RayTest, BoundRunsFromTheStartAlongTheDirection)
{
    auto ray = make<Ray>();
    ray->Init(qxVec3f(1, 2, 3), qxVec3f(-1, 0, 0.5f));
    qxVec3f min, max;
    // The second output is the start moved along the direction by about the largest float, and not
    // a sorted maximum. For x that is 1 - 3.4e38, where the 1 is lost in rounding; y has no
    // direction and stays at 2.
    ray->computeBound(&min, &max);
    EXPECT_EQ(min, qxVec3f(1, 2, 3));
    EXPECT_FLOAT_EQ(max.x, -3.4028235e38f);
    EXPECT_EQ(max.y, 2.0f);
    EXPECT_FLOAT_EQ(max.z, 3.4028235e38f * 0.5f);
    // A steeper direction would overflow: the corner stays finite.
    ray->Init(qxVec3f(0, 0, 0), qxVec3f(4, 0, 0));
    ray->computeBound(&min, &max);
    // 4 * 3.4e38 is beyond the range of a float and would give infinity if it were not limited.
    EXPECT_TRUE(std::isfinite(max.x));
}

TEST_F(RayGLTest, InfiniteGuideLineSpansTheWholeWidth)
{
    // Two rays from one point in opposite directions together form a line that has no end on the
    // screen.
    auto root = rays({{qxVec3f(0, 0.3f, 0), qxVec3f(1, 0, 0)}, {qxVec3f(0, 0.3f, 0), qxVec3f(-1, 0, 0)}});
    std::vector<unsigned char> image = frame(root);
    float row = project(qxVec3f(0, 0.3f, 0)).y;
    // The 0.5 aims at the middle of each pixel column, so a gap anywhere between the two halves
    // would be found.
    for (int x = 0; x < kSize; ++x)
        EXPECT_TRUE(litNear(image, x + 0.5f, row, 1)) << "column " << x;
    // One of the two: the line starts at the origin and runs right only.
    root = rays({{qxVec3f(0, 0.3f, 0), qxVec3f(1, 0, 0)}});
    image = frame(root);
    EXPECT_TRUE(litNear(image, kSize - 1, row));
    EXPECT_FALSE(litNear(image, 2, row));
}

TEST_F(RayGLTest, RayStartingInFrontOfTheNearPlaneIsPressedOntoIt)
{
    // The eye is at z = 5 and the near plane at z = 4: this ray starts 0.4 in front of the eye and
    // leaves the screen before it reaches the near plane.
    const qxVec3f start(-0.2f, -0.1f, 4.6f), direction(1, 0, -0.05f);
    // The near plane would be reached after 0.6 / 0.05 = 12 units, when x is already 11.8 and far
    // off the screen. Cutting the ray at the near plane would therefore leave nothing to see.
    auto root = rays({{start, direction}});
    std::vector<unsigned char> image = frame(root);
    ASSERT_GT(litPixels(image), 0);
    qxVec3f along = project(start + direction * 0.1f);
    EXPECT_TRUE(litNear(image, along.x, along.y));
    // Drawn at the normalised depth -0.999: window depth 0.0005.
    bool checked = false;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (image[(size_t)(y * kSize + x) * 4] > 128)
            {
                EXPECT_NEAR(depthAt(x, y), 0.0005f, 1e-4f);
                checked = true;
            }
    // Without this flag the loop would also pass if it found no bright pixel and so compared no
    // depth.
    EXPECT_TRUE(checked);
}

TEST_F(RayGLTest, RayStartingBehindTheEyeDrawsItsOwnHalf)
{
    // From behind the eye towards the scene: what lies ahead of the eye is drawn; the ray pointing
    // back draws nothing.
    auto forward = rays({{qxVec3f(0.5f, 0, 8), qxVec3f(0, 0, -1)}});
    std::vector<unsigned char> image = frame(forward);
    // Looks at z = -50, well past both the start at z = 8 and the eye at z = 5.
    qxVec3f far = project(qxVec3f(0.5f, 0, -50));
    EXPECT_TRUE(litNear(image, far.x, far.y));
    auto backward = rays({{qxVec3f(0.5f, 0, 8), qxVec3f(0, 0, 1)}});
    image = frame(backward);
    EXPECT_EQ(litPixels(image), 0);
}

TEST_F(RayGLTest, ParallelViewRayWhoseFarEndStaysInsideIsNotDrawn)
{
    orthographic(2);
    // In a parallel view, moving along the view direction changes only the depth. The ray stays
    // over one window position and no side plane cuts it.
    auto away = rays({{qxVec3f(0.5f, 0.5f, 0), qxVec3f(0, 0, -1)}});
    EXPECT_EQ(litPixels(frame(away)), 0);
    // Across the view it is cut by a side and drawn up to it.
    auto across = rays({{qxVec3f(0, 0.5f, 0), qxVec3f(1, 0, 0)}});
    std::vector<unsigned char> image = frame(across);
    float row = project(qxVec3f(0, 0.5f, 0)).y;
    EXPECT_TRUE(litNear(image, kSize - 1, row));
    // The ray starts at the middle column, so it should be lit just to the right of it as well as
    // at the edge.
    EXPECT_TRUE(litNear(image, kSize / 2 + 2, row));
}

TEST_F(RayGLTest, SingularMatrixDrawsNothing)
{
    auto ray = make<Ray>();
    ray->Init(qxVec3f(0, 0, 0), qxVec3f(1, 0, 0));
    context->makeCurrent();
    clear();
    Math::qxMatrix44f flat;
    // A z scale of 0 flattens all depths into one, so the matrix has no inverse.
    flat.makeScale(1, 1, 0);
    context->setMatrix(Gfx::QX_GFX_MATRIX_STACK_PROJECTION, Math::qxMatrix44f());
    context->setMatrix(Gfx::QX_GFX_MATRIX_STACK_MODELVIEW, flat);
    unsigned int revision = ray->getVertexArray()->getRevision();
    ray->apply(context.get());
    // An unchanged revision shows that apply gave up before it wrote to the vertex array, and not
    // merely that the result was invisible.
    EXPECT_EQ(ray->getVertexArray()->getRevision(), revision);
    EXPECT_EQ(litPixels(readPixels()), 0);
}

} // namespace Qon::korvanta
