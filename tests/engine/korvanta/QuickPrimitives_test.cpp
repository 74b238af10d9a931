/*
 * Checks the light helpers used for bounds and picking: a box, a 2D extent, a ray and a walker
 * over the triangles of a geometry. Box and extent start empty and grow as points or other extents
 * are added. A ray scales its direction so that the largest component has magnitude 1, and the
 * parameters returned by the box and triangle tests are counted in that scaled direction.
 */
#include "engine/korvanta/QuickPrimitives.h"

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxVolume.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using Math::qxVec2f;
using Math::qxVec3f;

TEST(QuickPrimitivesTest, BoxStartsEmptyAndGrowsByPoints)
{
    QuickAABox box;
    EXPECT_TRUE(box.IsEmpty());
    // A count of zero reads no points, so a null array is accepted and the box stays empty.
    box.Expand(nullptr, 0);
    qxVec3f none[1];
    box.Expand(none, 0);
    EXPECT_TRUE(box.IsEmpty());
    box.Expand(qxVec3f(1, 2, 3));
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.min_, qxVec3f(1, 2, 3));
    EXPECT_EQ(box.max_, qxVec3f(1, 2, 3));
    qxVec3f more[] = {{-1, 5, 3}, {0, 0, 4}};
    // Each axis grows on its own: y has seen 2, 5 and 0 and so runs from 0 to 5, and no single
    // point has to be a corner of the box.
    box.Expand(more, 2);
    EXPECT_EQ(box.min_, qxVec3f(-1, 0, 3));
    EXPECT_EQ(box.max_, qxVec3f(1, 5, 4));
    EXPECT_EQ(box.GetCenter(), qxVec3f(0, 2.5f, 3.5f));
    box.Scale(2, -1, 1); // corners scaled, not re-sorted
    EXPECT_EQ(box.min_, qxVec3f(-2, 0, 3));
    EXPECT_EQ(box.max_, qxVec3f(2, -5, 4));
    // Only x decides emptiness: an inverted y range does not.
    EXPECT_FALSE(box.IsEmpty());
}

TEST(QuickPrimitivesTest, BoxSlabTest)
{
    QuickAABox box;
    box.Set(qxVec3f(-1, -1, -1), qxVec3f(1, 1, 1));
    float tNear = 0, tFar = 0;
    // The ray starts at x = -5 and the box spans -1 to 1, so it enters at 4 and leaves at 6.
    QuickRay through(qxVec3f(-5, 0, 0), qxVec3f(5, 0, 0)); // direction (1, 0, 0)
    EXPECT_TRUE(box.IntersectRay(through, &tNear, &tFar));
    EXPECT_FLOAT_EQ(tNear, 4);
    EXPECT_FLOAT_EQ(tFar, 6);
    // Both outputs are optional; a caller that only wants yes or no passes null.
    EXPECT_TRUE(box.IntersectRay(through, nullptr, nullptr));
    // The y component of the direction is zero, so y stays at 2 for every parameter and cannot
    // come into the range -1 to 1.
    QuickRay beside(qxVec3f(-5, 2, 0), qxVec3f(5, 2, 0)); // parallel to x, outside the y range
    EXPECT_FALSE(box.IntersectRay(beside, &tNear, &tFar));
    // The line would cross the box at parameters -6 to -4. Both are negative, so this counts as a
    // miss.
    QuickRay away(qxVec3f(5, 0, 0), qxVec3f(9, 0, 0)); // the box lies behind
    EXPECT_FALSE(box.IntersectRay(away, nullptr, nullptr));
    Math::qxAABox engineBox(qxVec3f(0, 1, 2), qxVec3f(3, 4, 5));
    QuickAABox copied(engineBox);
    EXPECT_EQ(copied.min_, qxVec3f(0, 1, 2));
    EXPECT_EQ(copied.max_, qxVec3f(3, 4, 5));
}

TEST(QuickPrimitivesTest, Extents)
{
    QuickExtent2D empty;
    EXPECT_TRUE(empty.IsEmpty());
    QuickExtent2D a(qxVec2f(0, 0), qxVec2f(2, 2));
    // The edges belong to the extent, so x = 2 is still inside.
    EXPECT_TRUE(a.IsPointInExtent(qxVec2f(2, 0)));
    EXPECT_FALSE(a.IsPointInExtent(qxVec2f(2.01f, 0)));
    // Touching extents meet in a zero-width, non-empty extent.
    QuickExtent2D b(qxVec2f(2, 1), qxVec2f(5, 5));
    // Takes the larger minimum and the smaller maximum. In x both are 2, and an extent is not
    // empty while its maximum is at least equal to its minimum.
    QuickExtent2D touch = a.Intersect(b);
    EXPECT_FALSE(touch.IsEmpty());
    EXPECT_EQ(touch.min_, qxVec2f(2, 1));
    EXPECT_EQ(touch.max_, qxVec2f(2, 2));
    EXPECT_TRUE(a.Intersect(empty).IsEmpty());
    EXPECT_TRUE(a.Intersect(QuickExtent2D(qxVec2f(3, 3), qxVec2f(4, 4))).IsEmpty());
    QuickExtent2D grown;
    grown.Expand(empty);
    EXPECT_TRUE(grown.IsEmpty());
    grown.Expand(b);
    EXPECT_EQ(grown.min_, b.min_);
    EXPECT_EQ(grown.max_, b.max_);
    grown.Expand(a);
    EXPECT_EQ(grown.min_, qxVec2f(0, 0));
    // An empty extent adds nothing. Its stored corners must not be merged as if they were real
    // points.
    grown.Expand(empty);
    EXPECT_EQ(grown.max_, qxVec2f(5, 5));
    grown.Scale(2);
    EXPECT_EQ(grown.max_, qxVec2f(10, 10));
    QuickExtent2D stays;
    stays.Scale(-3);
    // Scaling passes over an empty extent; multiplied by -3, this corner would have become (3, 3).
    EXPECT_EQ(stays.max_, qxVec2f(-1, -1));
}

TEST(QuickPrimitivesTest, RayResetMakesTheDominantComponentOne)
{
    QuickRay ray;
    ray.Reset(qxVec3f(0, 0, 0), qxVec3f(2, -4, 1));
    // The differences are 2, -4 and 1. The y one is the largest in magnitude, so all are divided
    // by 4, and its sign is kept, which gives -1.
    EXPECT_EQ(ray.dominant_axis_, 1);
    EXPECT_DOUBLE_EQ(ray.direction_.x, 0.5);
    EXPECT_DOUBLE_EQ(ray.direction_.y, -1);
    EXPECT_DOUBLE_EQ(ray.direction_.z, 0.25);
    // The divisor is also the parameter of the target: start + 4 * direction gives (2, -4, 1)
    // again.
    EXPECT_FLOAT_EQ(ray.target_parameter_, 4);
    // From and to the same point: no direction and no NaN.
    ray.Reset(qxVec3f(1, 1, 1), qxVec3f(1, 1, 1));
    // All differences are zero, so dividing by the largest would be 0 / 0. Both the direction and
    // the target parameter become zero.
    EXPECT_EQ(ray.direction_, Math::qxVec3d(0, 0, 0));
    EXPECT_EQ(ray.target_parameter_, 0.0f);
}

TEST(QuickPrimitivesTest, TriangleTest)
{
    const qxVec3f a(-1, -1, -5), b(1, -1, -5), c(0, 1, -5);
    QuickRay down(qxVec3f(0, 0, 0), qxVec3f(0, 0, -1));
    // t is read as well as written, so it needs a value other than zero before the call.
    float t = -1;
    EXPECT_TRUE(down.IntersectTriangle(a, b, c, t));
    EXPECT_FLOAT_EQ(t, 5);
    // A zero t stays zero and answers false.
    float zero = 0;
    EXPECT_FALSE(down.IntersectTriangle(a, b, c, zero));
    EXPECT_EQ(zero, 0.0f);
    // Parallel to the triangle's plane: no hit.
    QuickRay sideways(qxVec3f(0, 0, -5), qxVec3f(1, 0, -5));
    t = -1;
    // A parallel ray has no crossing point to compute, so t keeps its value.
    EXPECT_FALSE(sideways.IntersectTriangle(a, b, c, t));
    EXPECT_EQ(t, -1.0f);
    // Behind the origin: false, though t is written.
    QuickRay up(qxVec3f(0, 0, 0), qxVec3f(0, 0, 1));
    t = -1;
    // The plane is crossed at z = -5 while the ray runs towards +z, so t is -5. A caller must look
    // at the return value and not at t alone.
    EXPECT_FALSE(up.IntersectTriangle(a, b, c, t));
    EXPECT_FLOAT_EQ(t, -5);
    // Missing the triangle.
    QuickRay off(qxVec3f(5, 5, 0), qxVec3f(5, 5, -1));
    // The ray meets the plane at (5, 5, -5), outside a triangle whose x ends at 1.
    t = -1;
    EXPECT_FALSE(off.IntersectTriangle(a, b, c, t));
}

namespace
{
// Builds geometries whose vertex i lies at (i, 0, 0), so the x of a returned corner tells which
// vertex was read. The triangles have no area, which does not matter for counting and walking.
class TriangleContainerTest : public KorvantaEngineTest
{
protected:
    qxSmartPointer<Attrs::qxGeometryAttr1_5> geometry(int vertices, Gfx::QX_GFX_DRAW type)
    {
        auto g = make<Attrs::qxGeometryAttr1_5>();
        g->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), (unsigned)vertices, 0,
                                nullptr);
        g->configurePrimitive(type, 1, 0, 0);
        for (int i = 0; i < vertices; ++i)
            g->getVertexArray()->setPosition((unsigned)i, qxVec3f((float)i, 0, 0));
        return g;
    }
};
} // namespace

TEST_F(TriangleContainerTest, StripsAndListsCountAndWalk)
{
    auto strip = geometry(5, Gfx::QX_GFX_DRAW_TRIANGLE_STRIP);
    TriangleContainer strips(strip);
    // In a strip each vertex after the first two closes a triangle: 5 - 2 = 3.
    EXPECT_EQ(strips.size(), 3);
    std::vector<qxVec3f> seen;
    for (auto i = strips.begin(); i != strips.end(); ++i)
    {
        qxVec3f a, b, c;
        i.get(a, b, c);
        seen.insert(seen.end(), {a, b, c});
    }
    // Odd triangles are turned back to the first one's winding.
    const std::vector<qxVec3f> expected = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0},
                                           {2, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    // The second triangle comes as 1, 3, 2 and not 1, 2, 3, because every other triangle of a
    // strip runs the opposite way round.
    EXPECT_EQ(seen, expected);

    auto list = geometry(7, Gfx::QX_GFX_DRAW_TRIANGLES);
    TriangleContainer lists(list);
    EXPECT_EQ(lists.size(), 2);
    int triangles = 0;
    for (auto i = lists.begin(); i != lists.end(); ++i)
        ++triangles;
    EXPECT_EQ(triangles, 2); // the seventh vertex is ignored
    auto first = lists.begin();
    first += 0;
    EXPECT_EQ(first.index(), 0);
    first += 1;
    // += counts triangles while index() counts vertices, so one step in a list moves the index by
    // 3.
    EXPECT_EQ(first.index(), 3);
    first += 1;
    EXPECT_EQ(first, lists.end());
    first += 1; // nothing happens at the end
    EXPECT_EQ(first, lists.end());

    auto three = geometry(3, Gfx::QX_GFX_DRAW_TRIANGLE_STRIP);
    TriangleContainer one(three);
    auto at = one.begin();
    // In a strip the index is that of the triangle's last vertex, so the first triangle is at 2.
    EXPECT_EQ(at.index(), 2);
    ++at;
    EXPECT_EQ(at, one.end());

    auto fan = geometry(6, Gfx::QX_GFX_DRAW_TRIANGLE_FAN); // read as a list
    // Six vertices make 2 triangles as a list; counted as a fan they would make 4.
    EXPECT_EQ(TriangleContainer(fan).size(), 2);
    auto two = geometry(2, Gfx::QX_GFX_DRAW_TRIANGLES);
    TriangleContainer tooFew(two);
    EXPECT_EQ(tooFew.size(), 0);
    EXPECT_EQ(tooFew.begin(), tooFew.end());
    // A null geometry counts as one without triangles, and so does an attribute whose vertex array
    // was never configured.
    EXPECT_EQ(TriangleContainer(nullptr).size(), 0);
    auto bare = make<Attrs::qxGeometryAttr1_5>();
    EXPECT_EQ(TriangleContainer(bare).size(), 0);
}

} // namespace Qon::korvanta
