// The vertex-array helper: blending, formats, unrolling and welding, degenerate triangles,
// primitive editing and splitting for 16-bit indices.
#include "engine/sg/qxVertexArrayHelper.h"

#include <set>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/sg/qxGeometry.h"
#include "tests/engine/sg/qxVertexArrayHelperTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Attrs::qxGeometryAttr;
using Gfx::qxIndexArray;
using Gfx::qxVertexArray;
using Gfx::qxVertexFormat;
using Math::qxVec2f;
using Math::qxVec3f;

namespace
{
// Adds nothing to the shared fixture; it gives these tests a suite name of their own, and helper
// still comes fresh with each test.
class qxVertexArrayHelperTest : public qxVertexArrayHelperFixture
{
};

constexpr unsigned int kP = qxVertexFormat::kPositions;

// A plain attribute of `type` whose vertex i sits at (i, 0, 0).
qxSmartPointer<qxGeometryAttr> numbered(int type, unsigned int vertices, unsigned int prims,
                                        unsigned int format = kP)
{
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    attr->configureVertexArray(qxVertexFormat(format), vertices, 0, nullptr);
    // Since x equals the vertex number, a test can move, copy or merge vertices and then read from
    // x where each one came from. A float holds whole numbers exactly up to 2^24, well above the
    // 100002 vertices of the largest list here.
    for (unsigned int i = 0; i < vertices; ++i)
        attr->getVertexArray()->setPosition(i, qxVec3f((float)i, 0, 0));
    // prims is not checked against vertices here, so an indexed attribute can have 1000 vertices
    // and 30000 triangles.
    attr->configurePrimitive((Gfx::QX_GFX_DRAW)type, prims, 0, 0);
    qxSmartPointer<qxGeometryAttr> g = attr.get();
    return g;
}

float xOf(const qxGeometryAttr* attr, unsigned int i)
{
    // No vertex made by numbered has an x of -1, so a position that was not read shows up in the
    // comparison.
    qxVec3f p(-1, -1, -1);
    attr->_vertexArray->getPosition(i, p);
    return p.x;
}

// Keeps the values in the order given, without sorting or dropping repeats, so that tests can hand
// over lists the helper must refuse.
qxSmartPointer<Core::qxUnsignedIntList> listOf(std::initializer_list<unsigned int> values)
{
    auto list = qxMake<Core::qxUnsignedIntList>();
    for (unsigned int v : values)
        list->append(v);
    return list;
}
} // namespace

TEST_F(qxVertexArrayHelperTest, InterpolationBlendsEachComponentAndOppositeNormalsGiveAShortZ)
{
    const unsigned int format =
        kP | qxVertexFormat::kNormals | qxVertexFormat::kColors | (1u << 16) | (1u << 20);
    auto src = qxMake<qxVertexArray>();
    src->configure(format, 2, 0, nullptr);
    src->setPosition(0, qxVec3f(0, 0, 0));
    src->setPosition(1, qxVec3f(2, 4, 6));
    src->setNormal(0, qxVec3f(0, 1, 0));
    src->setNormal(1, qxVec3f(0, -1, 0));
    src->setColor(0, 100);
    src->setColor(1, 300);
    src->setTextureCoord(0, 0, qxVec2f(0, 1));
    src->setTextureCoord(1, 0, qxVec2f(1, 0));
    float e0 = 1, e1 = 3;
    src->setExtra(0, &e0);
    src->setExtra(1, &e1);
    auto dst = qxMake<qxVertexArray>();
    dst->configure(format, 1, 0, nullptr);
    helper->interpolateVertex(src, dst, 0, 1, 0, 0.5f, qxVertexFormat(format));
    qxVec3f p, n;
    unsigned int c;
    qxVec2f uv;
    float e;
    dst->getPosition(0, p);
    dst->getNormal(0, n);
    dst->getColor(0, c);
    dst->getTextureCoord(0, 0, uv);
    dst->getExtra(0, &e);
    EXPECT_EQ(p, qxVec3f(1, 2, 3));
    // Halfway between the two normals the sum is zero and has no direction; the helper then gives
    // a normal of length 0.1 along z.
    EXPECT_EQ(n, qxVec3f(0, 0, 0.1f));
    // The colour is blended as one whole number, (100 + 300) / 2. Byte by byte, 100 and 300 (44 in
    // the low byte) would give 72 there.
    EXPECT_EQ(c, 200u);
    EXPECT_EQ(uv, qxVec2f(0.5f, 0.5f));
    EXPECT_EQ(e, 2.0f);
}

TEST_F(qxVertexArrayHelperTest, FormatsCompatibilityAndForcing)
{
    // The first format must be contained in the second. Further components in the second do no
    // harm, but a component or texture coordinate set that only the first has makes the pair
    // incompatible.
    EXPECT_TRUE(helper->isCompatible(qxVertexFormat(kP), qxVertexFormat(kP | qxVertexFormat::kNormals)));
    EXPECT_FALSE(helper->isCompatible(qxVertexFormat(kP | qxVertexFormat::kColors), qxVertexFormat(kP)));
    EXPECT_FALSE(helper->isCompatible(qxVertexFormat(kP | (2u << 16)), qxVertexFormat(kP | (1u << 16))));

    auto attr = numbered(3, 3, 1, kP | qxVertexFormat::kNormals | (2u << 16));
    helper->forceFormat(attr, qxVertexFormat(kP), qxVertexFormat(0));
    EXPECT_EQ((unsigned int)attr->getVertexFormat(), kP);
    EXPECT_EQ(xOf(attr, 2), 0.0f) << "keep 0 copies nothing: the positions start anew";
    auto kept = numbered(3, 3, 1, kP | qxVertexFormat::kNormals);
    // The second argument is the format wanted and the third the part of the old data to keep.
    // Colours are added, positions stay with their values, and normals, named in neither, are
    // dropped.
    helper->forceFormat(kept, qxVertexFormat(qxVertexFormat::kColors), qxVertexFormat(kP));
    EXPECT_EQ((unsigned int)kept->getVertexFormat(), kP | qxVertexFormat::kColors);
    EXPECT_EQ(xOf(kept, 2), 2.0f);
}

TEST_F(qxVertexArrayHelperTest, WeldingJoinsOnlyVerticesEqualInEveryComponent)
{
    auto src = qxMake<qxVertexArray>();
    src->configure(kP | (1u << 16), 4, 0, nullptr);
    // All positions are equal, so the texture coordinates alone decide: vertices 0 and 2 share (0,
    // 0), 1 and 3 share (1, 0). Comparing positions only would leave a single vertex.
    for (unsigned int i = 0; i < 4; ++i)
        src->setPosition(i, qxVec3f(1, 2, 3));
    src->setTextureCoord(0, 0, qxVec2f(0, 0));
    src->setTextureCoord(1, 0, qxVec2f(1, 0));
    src->setTextureCoord(2, 0, qxVec2f(0, 0));
    src->setTextureCoord(3, 0, qxVec2f(1, 0));
    qxSmartPointer<qxVertexArray> vertices;
    qxSmartPointer<qxIndexArray> indices;
    // The new vertices are numbered in the order they are first met, which gives the indices 0 1 0
    // 1.
    helper->reindexTriangles(src, vertices, indices);
    ASSERT_TRUE(vertices && indices);
    EXPECT_EQ(vertices->getVertexCount(), 2u);
    EXPECT_EQ(indices->getIndex(0), 0u);
    EXPECT_EQ(indices->getIndex(1), 1u);
    EXPECT_EQ(indices->getIndex(2), 0u);
    EXPECT_EQ(indices->getIndex(3), 1u);
}

TEST_F(qxVertexArrayHelperTest, WeldedIndicesWidenAboveSixtyFiveThousandFiveHundredThirtyFiveVertices)
{
    struct Case
    {
        unsigned int distinct;
        int width;
    };
    // With 65535 distinct vertices the highest index is 65534, which sixteen bits hold; 70000
    // vertices need the wider indices.
    for (Case c : {Case{65535, qxIndexArray::k16Bit}, Case{70000, qxIndexArray::k32Bit}})
    {
        auto src = qxMake<qxVertexArray>();
        src->configure(kP, c.distinct + 1, 0, nullptr);
        // The pair of column i % 300 and row i / 300 is different for every i (301 gives (1, 1)),
        // so none of these vertices weld with each other.
        for (unsigned int i = 0; i < c.distinct; ++i)
            src->setPosition(i, qxVec3f((float)(i % 300), (float)(i / 300), 0));
        src->setPosition(c.distinct, qxVec3f(0, 0, 0)); // a repeat of vertex 0
        qxSmartPointer<qxVertexArray> vertices;
        qxSmartPointer<qxIndexArray> indices;
        helper->reindexTriangles(src, vertices, indices);
        ASSERT_TRUE(vertices && indices);
        EXPECT_EQ(vertices->getVertexCount(), c.distinct);
        EXPECT_EQ(indices->getWidth(), c.width) << c.distinct;
        EXPECT_EQ(indices->getIndex(c.distinct), 0u);
        EXPECT_EQ(indices->getIndex(c.distinct - 1), c.distinct - 1);
    }
}

TEST_F(qxVertexArrayHelperTest, DeindexAndReindexRoundTrip)
{
    auto node = qxMake<qxGeometry>();
    auto attr = numbered(3, 6, 2);
    attr->_vertexArray->setPosition(3, qxVec3f(2, 0, 0)); // vertex 3 repeats vertex 2
    node->addGeometryAttr(attr);
    // Both calls change the node's attribute in place, so attr can be read afterwards. Welding
    // leaves the x values 0 1 2 4 5 and the indices 0 1 2 2 3 4.
    helper->reindex(node);
    ASSERT_NE(attr->_indexArray, nullptr);
    EXPECT_EQ(attr->getVertexCount(), 5u);
    EXPECT_EQ(attr->_indexArray->getIndex(3), 2u);
    helper->deindex(node);
    EXPECT_EQ(attr->_indexArray, nullptr);
    ASSERT_EQ(attr->getVertexCount(), 6u);
    for (unsigned int i : {0u, 1u, 2u, 4u, 5u})
        EXPECT_EQ(xOf(attr, i), (float)i);
    // Unrolling writes vertex 2 once for each index that names it, so place 3 has x 2 and not 3.
    EXPECT_EQ(xOf(attr, 3), 2.0f);
}

TEST_F(qxVertexArrayHelperTest, DegenerateTrianglesGoByTheirIndicesAndPartialTriplesAreRefused)
{
    auto indices = qxMake<qxIndexArray>();
    indices->configure(9, 0, qxIndexArray::k16Bit, nullptr);
    // The triples are (0 1 2), (5 5 9) and (3 4 6); only the middle one repeats an index.
    const unsigned int values[9] = {0, 1, 2, 5, 5, 9, 3, 4, 6};
    for (unsigned int i = 0; i < 9; ++i)
        indices->setIndex(i, values[i]);
    auto attr = numbered(3, 10, 3);
    attr->_vertexArray->setPosition(4, qxVec3f(3, 0, 0)); // same place as vertex 3: still kept
    attr->configureIndexArray(indices);
    helper->removeDegenerate(attr.get());
    ASSERT_EQ(indices->getCount(), 6u);
    EXPECT_EQ(attr->_numPrims, 2u);
    // The triple (3 4 6) has moved down to places 3 to 5, within the same array object.
    EXPECT_EQ(indices->getIndex(3), 3u);

    auto partial = qxMake<qxIndexArray>();
    // Four indices are one triple and one left over. The first triple repeats 7, so a count still
    // at 4 shows that the whole array was refused, not that there was nothing to remove.
    partial->configure(4, 0, qxIndexArray::k16Bit, nullptr);
    partial->setIndex(0, 7);
    partial->setIndex(1, 7);
    helper->removeDegenerate(partial.get());
    EXPECT_EQ(partial->getCount(), 4u);
}

TEST_F(qxVertexArrayHelperTest, PrimitivesCopyDeleteAndRefuseBadLists)
{
    auto src = numbered(3, 9, 3);
    auto dst = numbered(3, 3, 1);
    // The chosen triangles go behind what dst already holds: its own 3 vertices, then source
    // vertices 0 to 2 from place 3 and 6 to 8 from place 6.
    helper->copyPrimitives(src, dst, listOf({0, 2}));
    ASSERT_EQ(dst->getVertexCount(), 9u);
    EXPECT_EQ(dst->_numPrims, 3u);
    EXPECT_EQ(xOf(dst, 3), 0.0f);
    EXPECT_EQ(xOf(dst, 6), 6.0f);

    // Lists out of order or out of range leave the target unchanged.
    helper->copyPrimitives(src, dst, listOf({2, 1}));
    helper->copyPrimitives(src, dst, listOf({3}));
    helper->deleteTriangles(dst, listOf({5}));
    EXPECT_EQ(dst->getVertexCount(), 9u);

    // Triangle 1 covers vertices 3 to 5. Once it is gone the last triangle moves down, so vertex 3
    // has the x of the former vertex 6.
    helper->deleteTriangles(dst, listOf({1}));
    ASSERT_EQ(dst->_numPrims, 2u);
    EXPECT_EQ(xOf(dst, 3), 6.0f);

    // The 2 is a number of triangles, each with three vertices of its own: 2 + 2 triangles, 6 + 6
    // vertices.
    helper->appendTriangle(dst, 2);
    EXPECT_EQ(dst->_numPrims, 4u);
    EXPECT_EQ(dst->getVertexCount(), 12u);
}

TEST_F(qxVertexArrayHelperTest, StripsBecomeTrianglesKeepingTheirWinding)
{
    auto node = qxMake<qxGeometry>();
    // Type 4 is a strip here. A strip of n vertices has n - 2 triangles, so the lengths 3 and 6
    // use up the 9 vertices and give 1 + 4 triangles.
    auto strips = numbered(4, 9, 2);
    strips->setPrimitiveLength(0, 3); // one triangle
    strips->setPrimitiveLength(1, 6); // four
    node->addGeometryAttr(strips);
    helper->unStripGeometry(node, 2);
    ASSERT_EQ(node->getAttrCount(), 2);
    EXPECT_EQ(strips->_numPrims, 1u) << "only the strip of one triangle moved";
    auto* triangles = qxGeometryAttr::dynamicCast(node->getAttr(1));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->_numPrims, 1u);

    helper->unStripGeometry(node);
    ASSERT_EQ(node->getAttrCount(), 2) << "the emptied strip attribute goes, a new list comes";
    // The strip attribute stood at 0. With it gone, the list from the first call has moved down to
    // 0 and the new one stands at 1.
    triangles = qxGeometryAttr::dynamicCast(node->getAttr(1));
    ASSERT_EQ(triangles->_numPrims, 4u);
    // Strip 3 4 5 6 7 8: odd triangles run backwards, (3 4 5) (6 5 4) (5 6 7) (8 7 6).
    const float expected[12] = {3, 4, 5, 6, 5, 4, 5, 6, 7, 8, 7, 6};
    for (unsigned int i = 0; i < 12; ++i)
        EXPECT_EQ(xOf(triangles, i), expected[i]) << i;
}

TEST_F(qxVertexArrayHelperTest, StitchingJoinsStripsWithRepeatedVertices)
{
    auto strips = numbered(4, 15, 3);
    strips->setPrimitiveLength(0, 4);
    strips->setPrimitiveLength(1, 5);
    strips->setPrimitiveLength(2, 6);
    qxSmartPointer<qxGeometryAttr> out;
    // Each join repeats the last vertex of one strip and the first of the next. Around 14 14 0 0
    // this gives (13 14 14), (14 14 0), (14 0 0) and (0 0 1), which have no area. The later strips
    // start at places 8 and 14, both even, so their winding is kept.
    helper->stitchStrips(strips, out);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->_numPrims, 1u);
    ASSERT_EQ(out->getPrimitiveLength(0), 19u) << "15 vertices and 4 join vertices";
    // The 6 (vertices 9..14), the 4 (0..3), then the 5 (4..8) forward, the 4 having ended even.
    const float expected[19] = {9, 10, 11, 12, 13, 14, 14, 0, 0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8};
    for (unsigned int i = 0; i < 19; ++i)
        EXPECT_EQ(xOf(out, i), expected[i]) << i;

    // A single strip has nothing to join: out receives the same attribute, not a copy.
    auto single = numbered(4, 4, 1);
    single->setPrimitiveLength(0, 4);
    helper->stitchStrips(single, out);
    EXPECT_EQ(out.get(), single.get());
}

TEST_F(qxVertexArrayHelperTest, CompactingMergesListsOfOneFormat)
{
    auto node = qxMake<qxGeometry>();
    node->addGeometryAttr(numbered(3, 3, 1));
    node->addGeometryAttr(numbered(3, 3, 1, kP | qxVertexFormat::kNormals));
    node->addGeometryAttr(numbered(3, 6, 2));
    // The first and third lists have the same format and merge into 1 + 2 triangles at place 0,
    // although a list of another format lies between them.
    helper->compactGeometryAttr(node);
    ASSERT_EQ(node->getAttrCount(), 2);
    auto* merged = qxGeometryAttr::dynamicCast(node->getAttr(0));
    EXPECT_EQ(merged->_numPrims, 3u);
    EXPECT_EQ((unsigned int)merged->getVertexFormat(), kP);
    EXPECT_EQ(qxGeometryAttr::dynamicCast(node->getAttr(1))->_numPrims, 1u);
}

TEST_F(qxVertexArrayHelperTest, SplittingATriangleGivesTheFourMidpointTriangles)
{
    auto attr = numbered(3, 3, 1);
    attr->_vertexArray->setPosition(0, qxVec3f(0, 0, 0));
    attr->_vertexArray->setPosition(1, qxVec3f(4, 0, 0));
    attr->_vertexArray->setPosition(2, qxVec3f(0, 4, 0));
    helper->splitTriangle(attr, 0, 0.5f, 0.5f, 0.5f);
    ASSERT_EQ(attr->_numPrims, 4u);
    ASSERT_EQ(attr->getVertexCount(), 12u);
    const qxVec3f m0(2, 0, 0), m1(2, 2, 0), m2(0, 2, 0);
    // The middle triangle comes first, then the corners at vertices 1, 2 and 0. All four turn the
    // same way as the original triangle, which they replace.
    const qxVec3f expected[12] = {m0, m1, m2, m0, {4, 0, 0}, m1, m1, {0, 4, 0}, m2, m2, {0, 0, 0}, m0};
    for (unsigned int i = 0; i < 12; ++i)
    {
        qxVec3f p;
        attr->_vertexArray->getPosition(i, p);
        EXPECT_EQ(p, expected[i]) << i;
    }
    helper->splitTriangle(attr, 1, 0.5f, 0.5f, 0.5f); // not a triangle's first vertex
    EXPECT_EQ(attr->_numPrims, 4u);
}

TEST_F(qxVertexArrayHelperTest, LargeListsSplitIntoPiecesThatSixteenBitIndicesAddress)
{
    auto node = qxMake<qxGeometry>();
    auto plain = numbered(3, 100002, 33334);
    node->addGeometryAttr(plain);
    helper->split(node);
    ASSERT_GE(node->getAttrCount(), 2);
    unsigned long long total = 0;
    for (int i = 0; i < node->getAttrCount(); ++i)
    {
        auto* piece = qxGeometryAttr::dynamicCast(node->getAttr(i));
        // 65532 vertices are 21844 whole triangles with 65531 as the highest index. The remainder
        // check after this makes sure that no triangle is cut between two pieces.
        EXPECT_LE(piece->getVertexCount(), 65532u);
        EXPECT_EQ(piece->getVertexCount() % 3, 0u);
        total += piece->_numPrims;
    }
    EXPECT_EQ(total, 33334u);

    // Indexed: every piece gets 16-bit indices over its own vertices.
    auto indexedNode = qxMake<qxGeometry>();
    // The 1000 vertices alone would fit sixteen bits; it is the 30000 * 3 = 90000 indices that
    // lead to two pieces.
    auto indexed = numbered(3, 1000, 30000);
    auto indices = qxMake<qxIndexArray>();
    indices->configure(90000, 0, qxIndexArray::k32Bit, nullptr);
    // As 7 and 1000 have no common factor, the steps reach all 1000 vertices and give every
    // triangle three different ones.
    for (unsigned int i = 0; i < 90000; ++i)
        indices->setIndex(i, (i * 7) % 1000);
    indexed->configureIndexArray(indices);
    indexedNode->addGeometryAttr(indexed);
    helper->split(indexedNode);
    ASSERT_EQ(indexedNode->getAttrCount(), 2);
    // This count runs on across the pieces, so each index is compared with its place in the
    // original list. A piece may number its vertices anew, but order and positions must survive.
    unsigned int at = 0;
    for (int i = 0; i < indexedNode->getAttrCount(); ++i)
    {
        auto* piece = qxGeometryAttr::dynamicCast(indexedNode->getAttr(i));
        ASSERT_NE(piece->_indexArray, nullptr);
        EXPECT_EQ(piece->_indexArray->getWidth(), qxIndexArray::k16Bit);
        for (unsigned int k = 0; k < piece->_indexArray->getCount(); ++k, ++at)
            ASSERT_EQ(xOf(piece, piece->_indexArray->getIndex(k)), (float)((at * 7) % 1000));
    }
    EXPECT_EQ(at, 90000u);
}
