// Intersection: hits of a probe's volume and rays against a graph, in walk order, with points and
// distances in the probe's space.
#include "engine/sg/qxIntersectTraversal.h"

#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxTransform.h"
#include "tests/engine/sg/qxRenderTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxRay;
using Math::qxVec3f;

namespace
{
// A copy of the hit's fields, taken inside the callback so that the tests can look at them once
// the walk is over. The node is a plain pointer, kept alive by the test that built the graph.
struct Recorded
{
    int kind;
    qxNode* node;
    float distance;
    qxVec3f point;
    int attr, prim, offset;
    // -1 when the hit came without a path.
    int pathLength;
};
// Kept at file scope because the hit procedure is a plain function with no fixture to reach. SetUp
// clears both variables, so no test sees another's hits.
std::vector<Recorded> hits;
qxNode* pruneAt = nullptr;

// The return value steers the walk: 1 skips the subtree below the reported node, 0 goes on into
// it.
int record(qxIntersectTraversal*, qxNode* node, qxHit* hit)
{
    hits.push_back({hit->kind, node, hit->distance, hit->point, hit->attrIndex, hit->primIndex,
                    hit->vertexOffset, hit->path ? hit->path->getCount() : -1});
    return node == pruneAt ? 1 : 0;
}

class qxIntersectTraversalTest : public qxSgEngineTest
{
protected:
    // The engine goes in the base's TearDown: what the test holds goes first.
    void TearDown() override
    {
        traversal = nullptr;
        qxSgEngineTest::TearDown();
    }
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        hits.clear();
        pruneAt = nullptr;
        traversal = qxMake<qxIntersectTraversal>();
        // The box reaches 100 units each way, far beyond the shapes used here, so the volume test
        // lets them through and the rays decide the rest.
        auto volume = qxMake<Math::qxAABox>();
        volume->set(qxVec3f(-100, -100, -100), qxVec3f(100, 100, 100));
        traversal->getProbe()->setVolume(volume);
        traversal->setHitProcedure(&record);
    }
    void run(qxNode* root)
    {
        // Resets the traversal only. The recorded hits stay, so a test that runs twice has to
        // clear them itself.
        traversal->reset();
        traversal->apply(root);
    }
    qxSmartPointer<qxIntersectTraversal> traversal;
};

// Two triangles of one strip under a ray looking down -z: the first (0, 1, 2) lies at z = -5, the
// second (1, 2, 3) climbs towards the ray's origin and is met nearer.
qxSmartPointer<qxGeometry> makeFoldedStrip()
{
    auto g = qxMake<qxGeometry>();
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), 4, 0, nullptr);
    // For a ray down from (0.2, 0, 10) the first triangle is met at z = -5, a distance of 15. In
    // the second, the last vertex has a weight of about 0.086 at that spot, which lifts the point
    // to z = -5 + 20 * 0.086, about -3.29, a distance of about 13.29.
    qxVec3f p[4] = {{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}, {-3, 0, 15}};
    for (unsigned int i = 0; i < 4; ++i)
        attr->getVertexArray()->setPosition(i, p[i]);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 1, 0, 0);
    // Four vertices in one strip make 4 - 2 = 2 triangles.
    attr->setPrimitiveLength(0, 4);
    g->addGeometryAttr(attr);
    return g;
}
} // namespace

TEST_F(qxIntersectTraversalTest, RayThroughATransformedCubeHitsTheNearFaceInProbeSpace)
{
    auto root = qxMake<qxGroup>();
    auto move = qxMake<qxTransform>();
    Math::qxMatrix44f m;
    m.m[14] = -10.0f; // the unit cube 10 units down the -z axis
    move->setMatrix(&m);
    auto box = qxMakeBox(1, 1, 1);
    move->appendChild(box);
    root->appendChild(move);
    // The ray starts at z = 0 and meets the near face at -10 + 1 = -9. At x = 0.25 and y = 0.5 it
    // misses both diagonals of the face, so it cannot hit two triangles along a shared edge.
    // Asking for front sides leaves out the far face at z = -11.
    traversal->getProbe()->setRay(0, qxVec3f(0.25f, 0.5f, 0), qxVec3f(0, 0, -1), 100.0f, qxRay::ISET_FRONT);
    run(root);
    std::vector<Recorded> triangles;
    // The volume hit is recorded as well, so triangle hits are picked out by kind.
    for (const Recorded& h : hits)
        if (h.kind == qxHit::kRayTriangle)
            triangles.push_back(h);
    ASSERT_EQ(triangles.size(), 1u) << "only the front side facing the ray is hit";
    EXPECT_EQ(triangles[0].node, box.get());
    EXPECT_NEAR(triangles[0].point.x, 0.25f, 1e-5f);
    EXPECT_NEAR(triangles[0].point.y, 0.5f, 1e-5f);
    // In the cube's own space this point has z = 1; the hit must already be carried back through
    // the transform.
    EXPECT_NEAR(triangles[0].point.z, -9.0f, 1e-5f);
    EXPECT_NEAR(triangles[0].distance, 9.0f, 1e-5f);
    EXPECT_EQ(triangles[0].pathLength, 3) << "root, transform, geometry";
    // Groups without a bound are walked untested; the geometry's bound is made from its vertices
    // and its volume hit comes before its triangle hit.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].kind, qxHit::kVolume);
    EXPECT_EQ(hits[0].node, box.get());
    EXPECT_NE(box->_bound, nullptr);
}

TEST_F(qxIntersectTraversalTest, StripTrianglesComeInStripOrderWhateverTheirDistances)
{
    auto strip = makeFoldedStrip();
    // By the usual strip rule every second triangle has its winding flipped, so the second one
    // here turns its back to the ray. Asking for both sides keeps it in the result.
    traversal->getProbe()->setRay(0, qxVec3f(0.2f, 0, 10), qxVec3f(0, 0, -1), 100.0f,
                                  qxRay::ISET_FRONT_AND_BACK);
    // The mode replaces the default, so no volume hit comes before the two triangles.
    traversal->setMode(qxIntersectTraversal::RAYS_POLYGON);
    run(strip);
    ASSERT_EQ(hits.size(), 2u);
    // Both triangles belong to the single strip, so the primitive index is the same and the vertex
    // offset tells them apart.
    EXPECT_EQ(hits[0].prim, 0);
    EXPECT_EQ(hits[1].prim, 0);
    EXPECT_EQ(hits[0].offset, 0);
    EXPECT_EQ(hits[1].offset, 1);
    EXPECT_NEAR(hits[0].distance, 15.0f, 1e-4f);
    // Hits are not sorted: code that wants the nearest one has to compare the distances itself.
    EXPECT_LT(hits[1].distance, hits[0].distance) << "the second triangle in strip order is the nearer one";
}

TEST_F(qxIntersectTraversalTest, RaysAgainstBoundsReportKindTwoOnlyWhenAsked)
{
    // A ray running in the plane of a flat square crosses its bound but no triangle.
    auto quad = qxMakeQuad(1);
    traversal->getProbe()->setRay(0, qxVec3f(-3, 0, 0), qxVec3f(1, 0, 0), 100.0f, qxRay::ISET_FRONT);
    // The default mode reports the volume hit and stays silent about the ray crossing the bound.
    run(quad);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, qxHit::kVolume);
    hits.clear();
    // The mode is replaced as a whole, so the volume bit is repeated here to keep that hit in
    // first place.
    traversal->setMode(qxIntersectTraversal::VOLUME_VOLUME | qxIntersectTraversal::RAYS_VOLUME |
                       qxIntersectTraversal::RAYS_POLYGON);
    run(quad);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].kind, qxHit::kRayBound);
    // A bound hit says only that the ray met the bound. It carries no distance, although the ray
    // starts away at x = -3.
    EXPECT_EQ(hits[1].distance, 0.0f);
}

TEST_F(qxIntersectTraversalTest, PrunedGroupsAreSkippedAndEmptyGroupsNeverReported)
{
    auto root = qxMake<qxGroup>();
    auto skipped = qxMake<qxGroup>();
    auto empty = qxMake<qxGroup>();
    auto inside = qxMakeQuad(1);
    auto after = qxMakeQuad(1);
    skipped->appendChild(inside);
    root->appendChild(skipped);
    root->appendChild(empty);
    root->appendChild(after);
    // Groups without a bound are never reported, so the procedure could not prune one. With this
    // box the empty group would also be hit if it were tested, which gives its absence a meaning.
    for (qxGroup* g : {root.get(), skipped.get(), empty.get()})
    {
        auto b = qxMake<Math::qxAABox>();
        b->set(qxVec3f(-1, -1, -1), qxVec3f(1, 1, 1));
        g->_bound = b.get();
        // The group holds a plain pointer, so it needs a reference of its own before b lets go at
        // the end of the pass.
        b->ref();
    }
    pruneAt = skipped.get();
    traversal->getProbe()->setRay(0, qxVec3f(0, 0, 10), qxVec3f(0, 0, -1), 100.0f, qxRay::ISET_FRONT);
    run(root);
    for (const Recorded& h : hits)
    {
        EXPECT_NE(h.node, inside.get()) << "the pruned group's subtree is not visited";
        EXPECT_NE(h.node, empty.get()) << "an empty group is never tested";
    }
    bool reachedAfter = false;
    // A volume hit would not be enough: the triangle hit shows that the sibling was worked through
    // in full.
    for (const Recorded& h : hits)
        reachedAfter |= h.node == after.get() && h.kind == qxHit::kRayTriangle;
    EXPECT_TRUE(reachedAfter) << "the walk goes on with the pruned group's siblings";
}

TEST_F(qxIntersectTraversalTest, ProbeRaysGrowAndKeepTheirFaceTypes)
{
    auto probe = qxMake<qxProbe>();
    // Starting at index 2 makes the list grow to three entries, with slot 1 left null. Setting
    // slot 0 afterwards must not disturb slot 2.
    probe->setRay(2, qxVec3f(0, 0, 0), qxVec3f(1, 0, 0), 5.0f, qxRay::ISET_BACK);
    probe->setRay(0, qxVec3f(1, 2, 3), qxVec3f(0, 1, 0), 7.0f, qxRay::ISET_FRONT);
    ASSERT_EQ(probe->getRayCount(), 3);
    EXPECT_EQ(probe->getRay(1), nullptr);
    ASSERT_NE(probe->getRay(2), nullptr);
    EXPECT_EQ(probe->getRay(2)->_length, 5.0f);
    EXPECT_EQ(probe->getRay(0)->_origin, qxVec3f(1, 2, 3));
    EXPECT_EQ(probe->getSides(2), qxRay::ISET_BACK);
    EXPECT_EQ(probe->getSides(0), qxRay::ISET_FRONT);
    // A negative index is ignored and leaves the count alone.
    probe->setRay(-1, qxVec3f(), qxVec3f(), 1.0f, qxRay::ISET_FRONT);
    EXPECT_EQ(probe->getRayCount(), 3);
    // Appending goes behind the last slot, to index 3, and does not fill the hole at 1.
    probe->appendRay(qxVec3f(), qxVec3f(0, 0, 1), 1.0f, qxRay::ISET_FRONT_AND_BACK);
    EXPECT_EQ(probe->getRayCount(), 4);
    EXPECT_EQ(probe->getSides(3), qxRay::ISET_FRONT_AND_BACK);
}

TEST_F(qxIntersectTraversalTest, HitFieldsAKindDoesNotUseAreZero)
{
    qxHit hit;
    EXPECT_EQ(hit.kind, 0);
    EXPECT_EQ(hit.ray, nullptr);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.point, qxVec3f());
    EXPECT_EQ(hit.vertexOffset, 0);
}

TEST_F(qxIntersectTraversalTest, IndexedTrianglesBeyondTheirArraysAreNeverHit)
{
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), 3, 0, nullptr);
    qxVec3f p[3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    for (unsigned int i = 0; i < 3; ++i)
        attr->getVertexArray()->setPosition(i, p[i]);
    auto indices = qxMake<Gfx::qxIndexArray>();
    // Six indices make two triangles: 0, 1, 2 name real vertices, while the other three point far
    // beyond the array of 3.
    indices->configure(6, 0, 0, nullptr);
    for (unsigned int i : {0u, 1u, 2u})
        indices->setIndex(i, i);
    for (unsigned int i : {3u, 4u, 5u})
        indices->setIndex(i, 40000); // names no vertex
    attr->configureIndexArray(indices);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 1000000, 0, 0); // claims far more than there is
    qxRay ray(qxVec3f(0, 0, 5), qxVec3f(0, 0, -1), 10.0f);
    // These are both input and output. -1 starts the search at the beginning, and a later call
    // goes on behind the triangle they name.
    int prim = -1, offset = -1;
    qxVec3f point, normal;
    EXPECT_TRUE(traversal->intersectRay(attr, &ray, point, normal, prim, offset, qxRay::ISET_FRONT, true));
    EXPECT_EQ(prim, 0);
    // The arguments are the same, but the search now continues after triangle 0. Triangle 1 names
    // no vertices and the index array ends there, so the answer is false, despite the million
    // primitives claimed.
    EXPECT_FALSE(traversal->intersectRay(attr, &ray, point, normal, prim, offset, qxRay::ISET_FRONT, true));
}
