/*
 * Covers geometry attributes from setup to drawing: the draw calls and vertex counts they derive
 * from primitive type, strip lengths and offsets, and the bounds, ray hits, transforms and
 * tangents computed from their vertices. Tests on the graphics fixture apply the geometry to a
 * context and read its trace or pixels, while the others work on the data alone. Loading is
 * covered too: tangent lists and old strip lists held in fields move into the vertex array and the
 * strip-length array. The helpers build vertex, index and length arrays in the form that the tests
 * share.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathList.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Gfx::qxIndexArray;
using Gfx::qxPrimLengthArray;
using Gfx::qxVertexArray;
using Gfx::qxVertexFormat;
using Math::qxVec3f;

namespace
{

// With a vertex count of 0 no vertex array is configured at all, which is how the bounds test gets
// an empty geometry.
qxSmartPointer<qxGeometryAttr1_5> makeGeometry(unsigned int format, unsigned int vertexCount)
{
    qxSmartPointer<qxGeometryAttr1_5> geometry;
    geometry.adopt(qxGeometryAttr1_5::_instantiateFromPool(nullptr));
    if (geometry && vertexCount)
        geometry->configureVertexArray(qxVertexFormat(format), vertexCount, 0, nullptr);
    return geometry;
}

// Gives the geometry an index array with these values. They are stored in 16 bits, so a value must
// stay below 65536. The geometry keeps its own reference, so the one from the pool is released at
// the end.
void attachIndices(qxGeometryAttr* geometry, const std::vector<unsigned int>& values)
{
    qxIndexArray* indices = qxIndexArray::_instantiateFromPool(nullptr);
    indices->configure((unsigned int)values.size(), 0, qxIndexArray::k16Bit, nullptr);
    for (unsigned int i = 0; i < values.size(); ++i)
        indices->setIndex(i, values[i]);
    geometry->configureIndexArray(indices);
    indices->release();
}

// Builds a strip-length array with one entry for each value. The array is sized first, since the
// entries are then written by index.
qxSmartPointer<qxPrimLengthArray> makeLengths(const std::vector<unsigned int>& values)
{
    qxSmartPointer<qxPrimLengthArray> lengths;
    lengths.adopt(qxPrimLengthArray::_instantiateFromPool(nullptr));
    lengths->configure((unsigned int)values.size(), 32, 0);
    for (unsigned int i = 0; i < values.size(); ++i)
        lengths->setPrimitiveLength(i, values[i]);
    return lengths;
}

} // namespace

using qxGeometryAttrTest = qxAttrsEngineTest;
using qxGeometryDrawTest = qxAttrsGfxTest;

// Runs a table of primitive setups through apply and compares the index, length and draw calls. A
// single strip becomes a plain draw with a primitive count worked out from its length; several
// strips go to drawMultiple together with the length array.
TEST_F(qxGeometryDrawTest, DrawCallsFollowTypeStripsAndOffsets)
{
    struct Case
    {
        const char* what;
        int type;
        unsigned int numPrims, offset, primOffset;
        std::vector<unsigned int> lengths; // none: no strip-length array
        bool indexed;
        std::vector<std::string> calls;
    };
    // A triangle strip or fan of n vertices holds n - 2 triangles and a line strip n - 1 lines: 5
    // vertices give draw(4, 3, 0) as triangles and draw(2, 4, 0) as lines, and a fan of 6 gives 4.
    // With several strips the last two arguments of drawMultiple are the vertex offset and the
    // first strip. An index array is unbound again after the draw, so later unindexed geometry
    // does not pick it up.
    const Case cases[] = {
        {"one triangle strip of 5", 4, 1, 0, 0, {5}, false, {"draw(4, 3, 0)"}},
        {"one line strip of 5", 2, 1, 0, 0, {5}, false, {"draw(2, 4, 0)"}},
        {"one fan of 6 from vertex 2", 5, 1, 2, 0, {6}, false, {"draw(5, 4, 2)"}},
        {"three indexed triangle strips",
         4,
         3,
         1,
         0,
         {3, 4, 5},
         true,
         {"setIndexArray(object)", "setPrimLengthArray(object)", "drawMultiple(1, 3, 1, 0)",
          "setIndexArray(null)"}},
        {"two fans from the second",
         5,
         2,
         0,
         1,
         {3, 3, 4},
         false,
         {"setPrimLengthArray(object)", "drawMultiple(2, 2, 0, 1)"}},
        {"two line strips",
         2,
         2,
         0,
         0,
         {3, 3},
         false,
         {"setPrimLengthArray(object)", "drawMultiple(0, 2, 0, 0)"}},
        {"separate triangles from vertex 3", 3, 2, 3, 0, {}, false, {"draw(3, 2, 3)"}},
        {"indexed lines",
         1,
         2,
         0,
         0,
         {},
         true,
         {"setIndexArray(object)", "draw(1, 2, 0)", "setIndexArray(null)"}},
        {"strip type without lengths", 4, 2, 0, 0, {}, false, {"draw(4, 2, 0)"}},
        {"one strip after the first draws nothing", 4, 1, 0, 1, {4, 4}, false, {}},
        {"no strips", 4, 0, 0, 0, {4}, false, {}},
    };
    for (const Case& c : cases)
    {
        qxSmartPointer<qxGeometryAttr1_5> geometry = makeGeometry(qxVertexFormat::kPositions, 20);
        ASSERT_TRUE(geometry);
        // The fields are written directly, so a case can hold more strip lengths than it draws,
        // such as three lengths with two strips drawn from the second. Without lengths no length
        // array comes into being, and the strip type falls back to a plain draw.
        geometry->_primType = c.type;
        geometry->_numPrims = c.numPrims;
        geometry->_offset = c.offset;
        geometry->_primOffset = c.primOffset;
        for (unsigned int i = 0; i < c.lengths.size(); ++i)
            geometry->setPrimitiveLength(i, c.lengths[i]);
        // The index values play no part here, only the fact that an array is attached.
        if (c.indexed)
            attachIndices(geometry.get(), std::vector<unsigned int>(20, 0));
        calls.clear();
        geometry->apply(context);
        // Keeps the draw, index and strip-length calls and drops the rest, so the table need not
        // list the vertex array binding, which is checked separately below.
        std::vector<std::string> seen;
        for (const std::string& call : calls)
            if (call.rfind("draw", 0) == 0 || call.rfind("setIndexArray", 0) == 0 ||
                call.rfind("setPrimLengthArray", 0) == 0)
                seen.push_back(call);
        EXPECT_EQ(seen, c.calls) << c.what;
        ASSERT_FALSE(calls.empty()) << c.what;
        // The vertex array is bound before anything else, even in the cases that end up drawing
        // nothing.
        EXPECT_EQ(calls.front(), "setVertexArray(object)") << c.what;
    }
}

TEST_F(qxGeometryDrawTest, StripQuadFillsTheLeftHalf)
{
    qxSmartPointer<qxGeometryAttr1_5> geometry = makeGeometry(qxVertexFormat::kPositions, 4);
    // Clip space x from -1 to 0 is the left half of the target, so the edge falls exactly at
    // kWidth / 2.
    const qxVec3f corners[4] = {{-1, -1, 0}, {0, -1, 0}, {-1, 1, 0}, {0, 1, 0}};
    for (unsigned int i = 0; i < 4; ++i)
        geometry->setPosition(i, corners[i]);
    ASSERT_TRUE(geometry->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 1, 0, 0));
    geometry->setPrimitiveLength(0, 4);
    context->setClearColor(0xFF000000u);
    context->clearRenderDestination(Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH);
    context->setColor(0xFFFFFFFFu);
    geometry->apply(context);
    std::vector<unsigned int> pixels = readPixels();
    ASSERT_EQ(pixels.size(), (size_t)(kWidth * kHeight));
    int wrong = 0;
    // Counts wrong pixels instead of testing them one by one, so a failure gives one number and
    // not a message for each pixel. The mask leaves out the top byte, which is alpha.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += (pixels[y * kWidth + x] & 0xFFFFFFu) != (x < kWidth / 2 ? 0xFFFFFFu : 0u);
    EXPECT_EQ(wrong, 0);
    // The index array never stays bound, and the vertex array is the geometry's.
    EXPECT_EQ(recorded("draw"), std::vector<std::string>{"draw(4, 2, 0)"});
}

// Checks the count function against worked cases. Without indices the count follows from the
// primitives; with indices it is taken from the vertex count, because the indices may name
// vertices in whatever order.
TEST_F(qxGeometryAttrTest, VertexCountsOfEveryDrawKind)
{
    // Unindexed strips add up their lengths, each less the vertex offset: 4 + 6 = 10 from vertex
    // 0, but 3 + 5 = 8 from vertex 1. With a first strip of 1 and one strip drawn, only the 6 is
    // left.
    qxSmartPointer<qxPrimLengthArray> strips = makeLengths({4, 6});
    qxSmartPointer<qxPrimLengthArray> short_strips = makeLengths({3, 4});
    qxSmartPointer<qxIndexArray> indices;
    // Left unconfigured, since these cases depend only on whether an index array is passed.
    indices.adopt(qxIndexArray::_instantiateFromPool(nullptr));
    struct Case
    {
        const char* what;
        unsigned int vertexCount;
        qxIndexArray* indices;
        qxPrimLengthArray* lengths;
        int type;
        unsigned int numPrims, offset, primOffset;
        unsigned int expected;
    };
    // With indices, the offset and the lengths of the skipped strips come off the vertex count:
    // 100 - 10 - (3 + 4) = 83. The counts are unsigned, so where the offset is larger than what it
    // is taken from, as with 5 vertices and offset 9, the result has to stop at 0 and not wrap
    // round to a huge number.
    const Case cases[] = {
        {"4 separate triangles", 0, nullptr, nullptr, 3, 4, 0, 0, 12},
        {"points", 0, nullptr, nullptr, 0, 7, 0, 0, 7},
        {"lines", 0, nullptr, nullptr, 1, 3, 0, 0, 6},
        {"strips of 4 and 6", 0, nullptr, strips.get(), 4, 2, 0, 0, 10},
        {"strips of 4 and 6 from vertex 1", 0, nullptr, strips.get(), 5, 2, 1, 0, 8},
        {"the second strip only", 0, nullptr, strips.get(), 2, 1, 0, 1, 6},
        {"unknown type", 0, nullptr, nullptr, 9, 4, 0, 0, 0},
        {"indexed past two strips", 100, indices.get(), short_strips.get(), 4, 2, 10, 2, 83},
        {"indexed offset beyond the vertices", 5, indices.get(), nullptr, 3, 1, 9, 0, 0},
        {"strip shorter than the offset", 0, nullptr, short_strips.get(), 4, 2, 5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getInternalNumVerts(c.vertexCount, c.indices, c.lengths, (Gfx::QX_GFX_DRAW)c.type,
                                      c.numPrims, c.offset, c.primOffset),
                  c.expected)
            << c.what;
}

// Asking the abstract class for an instance gives an object of the concrete class, so callers can
// create geometry without naming the concrete type.
TEST_F(qxGeometryAttrTest, AbstractClassYieldsTheConcreteOne)
{
    qxSmartPointer<qxGeometryAttr> geometry;
    geometry.adopt(qxGeometryAttr::_instantiateFromPool(nullptr));
    ASSERT_TRUE(geometry);
    EXPECT_TRUE(geometry->isOfExactType(qxGeometryAttr1_5::getClassTypeSafe()));
    EXPECT_EQ(geometry->_primType, 0);
    EXPECT_EQ(qxGeometryAttr::getClassTypeSafe()->getMetaField("_primOffset"), qxGeometryAttr::k_primOffset);
    // The stored fields in their order, then the concrete class's own.
    Core::qxMetaObject* meta = qxGeometryAttr1_5::getClassTypeSafe();
    // Counting back from the end keeps the checks independent of how many fields the parent
    // classes add in front. The ten fields from _vertexArray to _primOffset come first, then
    // _stripLengths.
    const int n = meta->getMetaFieldCount();
    EXPECT_STREQ(meta->getIndexedMetaField(n - 1)->getFieldName(), "_stripLengths");
    EXPECT_STREQ(meta->getIndexedMetaField(n - 2)->getFieldName(), "_primOffset");
    EXPECT_STREQ(meta->getIndexedMetaField(n - 11)->getFieldName(), "_vertexArray");
}

TEST_F(qxGeometryAttrTest, BoundsCoverDrawnVerticesOnly)
{
    qxSmartPointer<qxGeometryAttr1_5> empty = makeGeometry(0, 0);
    qxVec3f lo, hi;
    // With no vertices the box is inside out, low above high. Merging it with a real box by
    // minimum and maximum then leaves the real one as it was.
    empty->computeBound(&lo, &hi);
    EXPECT_EQ(lo, qxVec3f(1e20f, 1e20f, 1e20f));
    EXPECT_EQ(hi, qxVec3f(-1e20f, -1e20f, -1e20f));

    qxSmartPointer<qxGeometryAttr1_5> geometry = makeGeometry(qxVertexFormat::kPositions, 5);
    const qxVec3f points[5] = {{9, 9, 9}, {1, 2, 3}, {-1, 0, 5}, {0, -4, 0}, {-7, -7, -7}};
    for (unsigned int i = 0; i < 5; ++i)
        geometry->setPosition(i, points[i]);
    // Without indices: every vertex from the first drawn one on.
    geometry->configurePrimitive(Gfx::QX_GFX_DRAW_POINTS, 4, 1, 0);
    // Starting at vertex 1 leaves out (9, 9, 9), so the highest corner is (1, 2, 5), put together
    // from vertices 1 and 2.
    geometry->computeBound(&lo, &hi);
    EXPECT_EQ(lo, qxVec3f(-7, -7, -7));
    EXPECT_EQ(hi, qxVec3f(1, 2, 5));
    // With indices: the vertices that the drawn indices name (a triangle: 3 of them).
    attachIndices(geometry.get(), {4, 1, 2, 3, 0});
    geometry->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 1, 1, 0);
    // The offset now counts in the index array: entries 1 to 3 name vertices 1, 2 and 3. Vertex 4
    // sits in entry 0 and is not drawn, so the low corner rises from -7 to (-1, -4, 0).
    geometry->computeBound(&lo, &hi);
    EXPECT_EQ(lo, qxVec3f(-1, -4, 0));
    EXPECT_EQ(hi, qxVec3f(1, 2, 5));
}

TEST_F(qxGeometryAttrTest, TangentsAddTheirComponentOnlyWhenTheyFit)
{
    qxSmartPointer<qxGeometryAttr1_5> geometry = makeGeometry(qxVertexFormat::kPositions, 3);
    geometry->setPosition(1, qxVec3f(4, 5, 6));
    qxSmartPointer<Math::qxVec3fList> list;
    list.adopt(Math::qxVec3fList::_instantiateFromPool(nullptr));
    for (int i = 0; i < 4; ++i)
        list->append(qxVec3f((float)i, 0, 1));
    // Four tangents do not fit three vertices. The call fails before it touches the format, so the
    // geometry stays as it was.
    EXPECT_EQ(geometry->setTangents(list), Qon::kFailure);
    EXPECT_EQ((unsigned int)geometry->getVertexFormat(), (unsigned int)qxVertexFormat::kPositions);

    list->remove(3);
    EXPECT_EQ(geometry->setTangents(list), Qon::kSuccess);
    EXPECT_TRUE(geometry->getVertexFormat().hasTangents());
    qxVec3f t, p;
    ASSERT_TRUE(geometry->getVertexArray()->getTangent(2, t));
    EXPECT_EQ(t, qxVec3f(2, 0, 1));
    ASSERT_TRUE(geometry->getVertexArray()->getPosition(1, p));
    // Adding a component changes the vertex layout, so the positions have to be carried over to
    // the new one.
    EXPECT_EQ(p, qxVec3f(4, 5, 6)); // the other components are kept
}

// After loading, tangents found in the list field are copied into the vertices and the field is
// emptied. Unlike setTangents, this path accepts a list that is too long and uses only as many
// entries as there are vertices. A format bit with no list behind it is cleared.
TEST_F(qxGeometryAttrTest, StoredTangentListsMoveIntoTheVertices)
{
    qxSmartPointer<qxGeometryAttr1_5> geometry =
        makeGeometry(qxVertexFormat::kPositions | qxVertexFormat::kBinormals, 2);
    Math::qxVec3fList* tangents = Math::qxVec3fList::_instantiateFromPool(nullptr);
    tangents->append(qxVec3f(1, 0, 0));
    tangents->append(qxVec3f(0, 1, 0));
    tangents->append(qxVec3f(0, 0, 1)); // one more than the vertices: ignored
    geometry->_dPds = tangents;         // the field holds the one reference
    geometry->postFileRead();
    EXPECT_EQ(geometry->_dPds, nullptr);
    qxVertexFormat format = geometry->getVertexFormat();
    EXPECT_TRUE(format.hasTangents());
    EXPECT_FALSE(format.hasBinormals()); // no binormal list: the bit goes
    qxVec3f t;
    ASSERT_TRUE(geometry->getVertexArray()->getTangent(1, t));
    EXPECT_EQ(t, qxVec3f(0, 1, 0));
}

// The conversion depends on the class under which the object was stored. Only data stored under
// the abstract class has its old list turned into a strip-length array; for the concrete class the
// call changes nothing.
TEST_F(qxGeometryAttrTest, OldStripListsBecomeTheStripLengthArray)
{
    qxSmartPointer<qxGeometryAttr1_5> geometry = makeGeometry(qxVertexFormat::kPositions, 8);
    Core::qxUnsignedIntList* old = Core::qxUnsignedIntList::_instantiateFromPool(nullptr);
    old->append(3u);
    old->append(5u);
    geometry->_primLengths = old;
    geometry->makeConcrete(qxGeometryAttr1_5::getClassTypeSafe()); // stored under its own class: nothing
    EXPECT_FALSE(geometry->getPrimLengthArray());
    geometry->makeConcrete(qxGeometryAttr::getClassTypeSafe());
    qxSmartPointer<qxPrimLengthArray> lengths = geometry->getPrimLengthArray();
    ASSERT_TRUE(lengths);
    ASSERT_EQ(lengths->getCount(), 2u);
    EXPECT_EQ(lengths->getPrimitiveLength(1), 5u);
    EXPECT_EQ(geometry->_primLengths, old); // the old list stays
}

// The last argument of the long form of intersectRay says whether to go on from the hit given in
// primitive and vertex. Passing true repeatedly thus walks through the hits until the call returns
// false.
TEST_F(qxGeometryAttrTest, RaysFindSuccessiveHitsInPrimitiveOrder)
{
    // Three triangles around the z axis at z = 0, -1 and (off the ray) far away.
    qxSmartPointer<qxGeometryAttr1_5> geometry = makeGeometry(qxVertexFormat::kPositions, 9);
    const qxVec3f corners[9] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {-1, -1, -1}, {1, -1, -1},
                                {0, 1, -1},  {5, 5, 0},  {6, 5, 0}, {5, 6, 0}};
    for (unsigned int i = 0; i < 9; ++i)
        geometry->setPosition(i, corners[i]);
    geometry->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 3, 0, 0);
    qxSmartPointer<Math::qxRay> ray;
    ray.adopt(Math::qxRay::_instantiateFromPool(nullptr));
    ray->set(qxVec3f(0, 0, 5), qxVec3f(0, 0, -1), 100);
    qxVec3f point, normal;
    // Both start at 7, past the last of the three triangles. A search that does not continue must
    // ignore them and still find triangle 0.
    int primitive = 7, vertex = 7;
    ASSERT_TRUE(geometry->intersectRay(ray, point, normal, primitive, vertex,
                                       Math::qxRay::ISET_FRONT_AND_BACK, false));
    EXPECT_EQ(primitive, 0);
    EXPECT_EQ(vertex, 0);
    EXPECT_EQ(point, qxVec3f(0, 0, 0));
    ASSERT_TRUE(geometry->intersectRay(ray, point, normal, primitive, vertex,
                                       Math::qxRay::ISET_FRONT_AND_BACK, true));
    EXPECT_EQ(primitive, 1);
    // For separate triangles the vertex is the first corner of the one hit: triangle 1 starts at 1
    // x 3 = 3.
    EXPECT_EQ(vertex, 3);
    EXPECT_FALSE(geometry->intersectRay(ray, point, normal, primitive, vertex,
                                        Math::qxRay::ISET_FRONT_AND_BACK, true));
    // The short form has no position to go on from, so it reports the first hit again.
    EXPECT_TRUE(geometry->intersectRay(ray, point, normal, Math::qxRay::ISET_FRONT_AND_BACK));
    EXPECT_EQ(point, qxVec3f(0, 0, 0));

    // A strip quad: the ray through its upper right passes the second triangle (v = 3).
    qxSmartPointer<qxGeometryAttr1_5> strip = makeGeometry(qxVertexFormat::kPositions, 4);
    const qxVec3f quad[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    for (unsigned int i = 0; i < 4; ++i)
        strip->setPosition(i, quad[i]);
    strip->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 1, 0, 0);
    strip->setPrimitiveLength(0, 4);
    // The strip's diagonal runs where x + y = 0. The point (0.5, 0.5) lies above it, in the
    // triangle of vertices 1, 2 and 3.
    ray->set(qxVec3f(0.5f, 0.5f, 5), qxVec3f(0, 0, -1), 100);
    ASSERT_TRUE(strip->intersectRay(ray, point, normal, primitive, vertex, Math::qxRay::ISET_FRONT, false));
    EXPECT_EQ(primitive, 0);
    // In a strip the primitive is the strip itself, and the vertex is the last corner of the
    // triangle hit, not the first as above.
    EXPECT_EQ(vertex, 3);
    // Taken in plain order, corners 1, 2, 3 turn clockwise and would give (0, 0, -1). Odd
    // triangles therefore swap two corners; without that, the front-only search would miss this
    // one.
    EXPECT_EQ(normal, qxVec3f(0, 0, 1)); // the odd triangle keeps the strip's winding
}

TEST_F(qxGeometryAttrTest, TransformMovesPointsAndTurnsNormals)
{
    qxSmartPointer<qxGeometryAttr1_5> geometry =
        makeGeometry(qxVertexFormat::kPositions | qxVertexFormat::kNormals, 2);
    geometry->setPosition(1, qxVec3f(1, 0, 0));
    geometry->getVertexArray()->setNormal(1, qxVec3f(1, 1, 0));
    Math::qxMatrix44f m;
    // The scale is uneven on purpose: an even one would leave the direction of the normal alone
    // and hide a wrong transform. The point (1, 0, 0) goes to (2, 0, 3), while the translation
    // must not reach the normal.
    m.makeScale(2, 1, 1);
    m.setTranslation(0, 0, 3);
    geometry->transform(m);
    qxVec3f p, n;
    geometry->getVertexArray()->getPosition(1, p);
    geometry->getVertexArray()->getNormal(1, n);
    EXPECT_EQ(p, qxVec3f(2, 0, 3));
    // Normals take the inverse transpose: (0.5, 1, 0), normalised.
    EXPECT_NEAR(n.x, 0.5f / std::sqrt(1.25f), 1e-6f);
    // Using the matrix itself on the normal would give (2, 1, 0) before normalising, which leans
    // the wrong way.
    EXPECT_NEAR(n.y, 1.0f / std::sqrt(1.25f), 1e-6f);
    EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
}

TEST_F(qxGeometryAttrTest, TangentOfAnEdgeAlongU)
{
    // The edge rises by 0.5 along the normal. That part is removed and the rest scaled to length
    // 1, so (2, 0, 0.5) becomes (1, 0, 0).
    qxVec3f t = computeTangent(qxVec3f(0, 0, 1), qxVec3f(0, 0, 0), qxVec3f(2, 0, 0.5f), Math::qxVec2f(0, 0),
                               Math::qxVec2f(1, 0));
    EXPECT_NEAR(t.x, 1.0f, 1e-6f);
    EXPECT_NEAR(t.y, 0.0f, 1e-6f);
    EXPECT_NEAR(t.z, 0.0f, 1e-6f);
    // Texture direction along +v: the edge turned a quarter about the normal.
    t = computeTangent(qxVec3f(0, 0, 1), qxVec3f(0, 0, 0), qxVec3f(1, 0, 0), Math::qxVec2f(0, 0),
                       Math::qxVec2f(0, 1));
    // Only the axis is checked, so the turn may go either way round the normal.
    EXPECT_NEAR(std::fabs(t.y), 1.0f, 1e-5f);
    EXPECT_NEAR(t.x, 0.0f, 1e-5f);
}

// This kind binds its array to the unit it is set to and draws only if _drawState is true, so one
// object can supply an extra array without drawing anything.
TEST_F(qxGeometryDrawTest, SecondKindBindsItsUnitAndDrawsOnlyWhenAsked)
{
    qxSmartPointer<qxGeometryAttr2> geometry;
    geometry.adopt(qxGeometryAttr2::_instantiateFromPool(nullptr));
    qxSmartPointer<Gfx::qxVertexArray2> vertices;
    vertices.adopt(Gfx::qxVertexArray2::_instantiateFromPool(nullptr));
    vertices->configure(qxVertexFormat::kPositions, 6, 0, nullptr);
    geometry->setVertexArray(vertices);
    geometry->setUnitID(1);
    geometry->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0, 0);
    EXPECT_EQ(geometry->getNumVerts(), 6u);
    geometry->_drawState = false;
    geometry->apply(context);
    EXPECT_EQ(calls, std::vector<std::string>{"setVertexArray2(object, 1)"});
    calls.clear();
    geometry->setUnitID(0);
    geometry->_drawState = true;
    geometry->apply(context);
    EXPECT_EQ(recorded("draw"), std::vector<std::string>{"draw(3, 2, 0)"});
    // The bracket in the search text matters: without it, setVertexArray2 calls would match as
    // well.
    EXPECT_EQ(recorded("setVertexArray(").size(), 1u); // unit 0 is the array drawing reads
}

TEST_F(qxGeometryAttrTest, SceneFileKeepsTheDrawingAndMovesStoredTangents)
{
    Core::qxQXBFile::dazRegister();
    // The process ID in the name keeps test runs that go on at the same time from writing to the
    // same file.
    const std::string file = ::testing::TempDir() + "kv_geometry_" + std::to_string(getpid()) + ".qxb";
    {
        // This geometry lives only in the inner block, so what is checked later has to come from
        // the file.
        qxSmartPointer<qxGeometryAttr1_5> geometry = makeGeometry(qxVertexFormat::kPositions, 5);
        geometry->setPosition(4, qxVec3f(1, 2, 3));
        attachIndices(geometry.get(), {0, 1, 2, 3, 4, 3});
        geometry->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_FAN, 2, 1, 0);
        geometry->setPrimitiveLength(0, 3);
        geometry->setPrimitiveLength(1, 2);
        Math::qxVec3fList* tangents = Math::qxVec3fList::_instantiateFromPool(nullptr);
        for (int i = 0; i < 5; ++i)
            tangents->append(qxVec3f(0, 0, (float)i));
        // The field takes over the reference from the pool, so there is no release here. The list
        // is written as a field and turns up in the vertices after loading.
        geometry->_dPds = tangents;
        qxSmartPointer<Core::qxQXBFile> out;
        out.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        out->addObject(geometry, "geometry", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
    ASSERT_GT(in->readFile(file.c_str()), 0);
    // Deleted right after reading, ahead of the checks that could end the test early and leave the
    // file behind.
    std::remove(file.c_str());
    auto* geometry = qxGeometryAttr1_5::dynamicCast(in->findObjectRefByEntryName("geometry"));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->_primType, Gfx::QX_GFX_DRAW_TRIANGLE_FAN);
    EXPECT_EQ(geometry->_numPrims, 2u);
    EXPECT_EQ(geometry->_offset, 1u);
    EXPECT_EQ(geometry->getPrimitiveLength(1), 2u);
    ASSERT_NE(geometry->getIndexArray(), nullptr);
    EXPECT_EQ(geometry->getIndexArray()->getIndex(5), 3u);
    // Indexed, so the count starts from the 5 vertices, not the 6 indices: 5 - 1 for the offset is
    // 4.
    EXPECT_EQ(geometry->getNumVerts(), 4u);
    qxVec3f p, t;
    ASSERT_TRUE(geometry->getVertexArray()->getPosition(4, p));
    EXPECT_EQ(p, qxVec3f(1, 2, 3));
    EXPECT_EQ(geometry->_dPds, nullptr);
    ASSERT_TRUE(geometry->getVertexFormat().hasTangents());
    ASSERT_TRUE(geometry->getVertexArray()->getTangent(3, t));
    EXPECT_EQ(t, qxVec3f(0, 0, 3));
}

} // namespace Qon::Attrs
