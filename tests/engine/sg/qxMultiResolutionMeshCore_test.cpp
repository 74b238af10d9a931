// Progressive meshes: the priority queue, the generator's defaults, collapse tables and placement.
#include "engine/sg/qxMultiResolutionMeshCore.h"

#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/sg/qxHeap.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Gfx::qxIndexArray;
using Gfx::qxVertexArray;
using Math::qxVec3f;

namespace
{
class qxMultiResolutionMeshCoreTest : public qxSgEngineTest
{
};

// Writes the core's fields directly instead of calling setGeometryAttr, so nothing is welded and
// generate() sees the points and indices exactly as given. RefusedInputsChangeNothing relies on
// this to hand over an index that names no vertex.
qxSmartPointer<qxMultiResolutionMeshCore> coreOf(const std::vector<qxVec3f>& points,
                                                 const std::vector<unsigned int>& triangles, int policy,
                                                 unsigned int minimumPolygons = 1)
{
    auto core = qxMake<qxMultiResolutionMeshCore>();
    auto vertices = qxMake<qxVertexArray>();
    vertices->configure(Gfx::qxVertexFormat::kPositions, (unsigned int)points.size(), 0, nullptr);
    for (unsigned int i = 0; i < points.size(); ++i)
        vertices->setPosition(i, points[i]);
    auto indices = qxMake<qxIndexArray>();
    indices->configure((unsigned int)triangles.size(), 0, qxIndexArray::k16Bit, nullptr);
    for (unsigned int i = 0; i < triangles.size(); ++i)
        indices->setIndex(i, triangles[i]);
    // The fields are set from raw pointers, so the core's reference is added by hand. Without the
    // ref() the arrays would die with the local smart pointers when this function returns.
    core->_vertexArray = vertices.get();
    vertices->ref();
    core->_indexArray = indices.get();
    indices->ref();
    core->_placementPolicy = policy;
    core->_minimumPolygonCount = minimumPolygons;
    return core;
}

const std::vector<qxVec3f> kTetra = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The four faces close the solid: each of the six edges belongs to two faces, which run along it
// in opposite directions. A collapse therefore has no border edge to start from.
const std::vector<unsigned int> kTetraFaces = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
} // namespace

TEST_F(qxMultiResolutionMeshCoreTest, HeapPopsInKeyOrderAndFollowsChangedKeys)
{
    auto heap = qxMake<qxHeap>();
    EXPECT_EQ(heap->pop(), nullptr);
    std::vector<qxSmartPointer<qxHeapable>> entries;
    for (float key : {5.0f, 3.0f, 8.0f, 1.0f, 4.0f})
    {
        auto h = qxMake<qxHeapable>();
        h->_heapKey = key;
        heap->push(h);
        // The vector keeps a reference to each entry, so the raw pointers that remove() and pop()
        // work with stay readable after they leave the heap. Its index is the push order, not the
        // heap order.
        entries.push_back(h);
    }
    heap->remove(entries[2]);    // 8
    entries[3]->_heapKey = 9.0f; // the root's key grows: it must sink
    // Writing _heapKey does not move the entry, so each change is followed by its own reheap()
    // before the next key is touched. That way one entry at a time is out of place.
    heap->reheap(entries[3]);
    entries[0]->_heapKey = 0.5f; // a leaf's key falls: it must rise
    heap->reheap(entries[0]);
    std::vector<float> order;
    // The smallest key comes out first, and the null from an empty heap ends the loop. Of 5, 3, 8,
    // 1, 4 the 8 is removed, 1 becomes 9 and 5 becomes 0.5, which leaves 0.5, 3, 4, 9.
    while (qxHeapable* h = heap->pop())
        order.push_back(h->_heapKey);
    EXPECT_EQ(order, (std::vector<float>{0.5f, 3.0f, 4.0f, 9.0f}));
}

TEST_F(qxMultiResolutionMeshCoreTest, AHeapFromAFileIsRebuiltInOrder)
{
    // A file may hold an entry twice, empty slots and stale places.
    auto heap = qxMake<qxHeap>();
    auto a = qxMake<qxHeapable>();
    auto b = qxMake<qxHeapable>();
    a->_heapKey = 2.0f;
    b->_heapKey = 1.0f;
    a->_heapPosition = 7;
    heap->_heap->set(0, a);
    heap->_heap->append(nullptr);
    heap->_heap->append(a);
    heap->_heap->append(b);
    heap->_heap->append(a);
    // The list was filled without push(), so a with key 2 stands ahead of b with key 1, and a
    // appears three times. The rebuild has to drop the repeats and the null and restore the order:
    // two entries, b first.
    heap->postFileRead();
    EXPECT_EQ(heap->getCount(), 2u);
    EXPECT_EQ(heap->pop(), b.get());
    EXPECT_EQ(heap->pop(), a.get());
    EXPECT_EQ(heap->pop(), nullptr);
}

TEST_F(qxMultiResolutionMeshCoreTest, ANewCoreHasItsDefaults)
{
    auto core = qxMake<qxMultiResolutionMeshCore>();
    EXPECT_EQ(core->_minimumPolygonCount, 1u);
    EXPECT_EQ(core->_minimumVertexCount, 1u);
    EXPECT_EQ(core->_placementPolicy, qxMultiResolutionMeshCore::PLACEMENT_SUBSTITUTION);
    for (int i = 0; i < qxMultiResolutionMeshCore::kWeightCount; ++i)
        EXPECT_EQ(core->_weightingPolicy[i], i == qxMultiResolutionMeshCore::WEIGHT_POSITION ||
                                                     i == qxMultiResolutionMeshCore::WEIGHT_AREA
                                                 ? 1.0f
                                                 : 0.0f);
    EXPECT_EQ(core->generate(), kFailure) << "nothing to generate from";
}

TEST_F(qxMultiResolutionMeshCoreTest, ATetrahedronCollapsesIntoAConsistentTable)
{
    for (int policy : {0, 1, 2})
    {
        auto core = coreOf(kTetra, kTetraFaces, policy);
        // generate() replaces the requested minimums with the counts it reached, so the checks
        // below read the fields as results and not as settings.
        ASSERT_EQ(core->generate(), kSuccess) << policy;
        ASSERT_TRUE(core->isConsistent()) << policy;
        EXPECT_EQ(core->_maximumPolygonCount, 4u);
        // A collapse removes every face on its edge, two at a time on a closed mesh, so the count
        // can drop from 2 to 0 without passing the target of 1.
        EXPECT_LE(core->_minimumPolygonCount, 1u) << "collapsed until one face or none is left";
        const unsigned int vertices = core->_vertexArray->getVertexCount();
        EXPECT_EQ(vertices, core->_maximumVertexCount);
        // Substitution keeps the four vertices; the other placements add one per collapse.
        if (policy == 0)
            EXPECT_EQ(vertices, 4u);
        else
            EXPECT_GT(vertices, 4u);
        // Base faces fold at the base level; the others at a vertex above it, in restore order.
        for (unsigned int f = 0; f < core->_maximumPolygonCount; ++f)
        {
            if (f < core->_minimumPolygonCount)
                EXPECT_EQ(core->_folderArray->get((int)f), core->_minimumVertexCount);
            else
                EXPECT_GE(core->_folderArray->get((int)f), core->_minimumVertexCount);
        }
        // Each vertex above the base is replaced by a lower-numbered one, so following proxies
        // from any vertex strictly descends and must end at a base vertex. An entry equal to or
        // above its own index could loop.
        for (unsigned int v = core->_minimumVertexCount; v < vertices; ++v)
            EXPECT_LT(core->_proxyArray->get((int)v), v);
    }
}

TEST_F(qxMultiResolutionMeshCoreTest, OptimalPlacementOnAFlatMeshFallsBackToTheMidpoint)
{
    // A flat fan: every quadric is the plane z = 0, whose matrix cannot be inverted.
    auto core = coreOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}},
                       {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}, qxMultiResolutionMeshCore::PLACEMENT_OPTIMAL, 3);
    // The target of 3 faces is met by a single collapse from 4, so the five input vertices gain
    // exactly one merged vertex.
    ASSERT_EQ(core->generate(), kSuccess);
    ASSERT_EQ(core->_vertexArray->getVertexCount(), 6u) << "one collapse, one merged vertex";
    // The merged vertex is the first output vertex (never collapsed) and the midpoint of its edge.
    const unsigned int merged = core->_folderArray->get((int)core->_minimumPolygonCount);
    // The first face past the base gives, through its folder entry, the vertex whose collapse
    // removed it. The proxy of that vertex is the merged one read below.
    ASSERT_LT(merged, 6u);
    qxVec3f p;
    core->_vertexArray->getPosition(core->_proxyArray->get((int)merged), p);
    bool midpoint = false;
    const qxVec3f corners[5] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}};
    // All ten pairs of corners are tried, so the test does not depend on which edge the generator
    // picks first. Exact comparison works because halving sums of 0, 1 and 2 loses nothing in a
    // float.
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            midpoint |= (corners[a] + corners[b]) / 2.0f == p;
    EXPECT_TRUE(midpoint) << p.x << " " << p.y << " " << p.z;
    EXPECT_EQ(p.z, 0.0f);
}

TEST_F(qxMultiResolutionMeshCoreTest, RefusedInputsChangeNothing)
{
    // An index naming no vertex.
    auto core = coreOf(kTetra, {0, 1, 9}, 0);
    // The input has to be checked before anything is rewritten: the index array still holds its
    // three entries after the failure.
    EXPECT_EQ(core->generate(), kFailure);
    EXPECT_EQ(core->_indexArray->getCount(), 3u);
    // More vertices than 16-bit numbers address.
    auto big = coreOf(std::vector<qxVec3f>(65536), {0, 1, 2}, 0);
    EXPECT_EQ(big->generate(), kFailure);
    EXPECT_EQ(big->_vertexArray->getVertexCount(), 65536u);
}

TEST_F(qxMultiResolutionMeshCoreTest, AnUnreachableTargetStopsWhenNoEdgeIsLeft)
{
    // Two separate triangles cannot fall to one vertex: generation stops when the queue is empty.
    auto core = coreOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {0, 1, 2, 3, 4, 5},
                       qxMultiResolutionMeshCore::PLACEMENT_MIDPOINT, 0);
    core->_minimumVertexCount = 1;
    // Each triangle can shrink to one vertex but no edge joins the two, so the wanted single
    // vertex is out of reach. That still counts as success, with a consistent table and no faces
    // left.
    ASSERT_EQ(core->generate(), kSuccess);
    EXPECT_TRUE(core->isConsistent());
    EXPECT_EQ(core->_minimumPolygonCount, 0u);
}

TEST_F(qxMultiResolutionMeshCoreTest, AGeometryAttributeIsWeldedIntoTheInput)
{
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), 6, 0, nullptr);
    const qxVec3f corners[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (unsigned int i = 0; i < 6; ++i)
        attr->getVertexArray()->setPosition(i, corners[i]);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0, 0);
    auto core = qxMake<qxMultiResolutionMeshCore>();
    core->setGeometryAttr(attr);
    ASSERT_NE(core->_vertexArray, nullptr);
    // Two unindexed triangles bring six corners, of which (0,0,0) and (1,1,0) occur twice. Welding
    // leaves four vertices, while the index count stays at three per triangle, 6.
    EXPECT_EQ(core->_vertexArray->getVertexCount(), 4u);
    EXPECT_EQ(core->_indexArray->getCount(), 6u);
}
