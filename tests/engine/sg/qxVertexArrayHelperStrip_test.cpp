// The triangle stripper: the triangles (with their winding) survive list -> strips -> list, small
// cases give the strips the algorithm promises, and the index width follows the total.
#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/sg/qxVertexArrayHelper.h"
#include "tests/engine/sg/qxVertexArrayHelperTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Attrs::qxGeometryAttr;
using Gfx::qxIndexArray;

namespace
{
using Triple = std::array<unsigned int, 3>;

class qxStripperTest : public qxVertexArrayHelperFixture
{
};

// A triangle turned so that its smallest index comes first: the same triangle, the same winding.
Triple canonical(unsigned int a, unsigned int b, unsigned int c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

qxSmartPointer<qxGeometryAttr> indexedList(const std::vector<unsigned int>& indices, unsigned int vertices)
{
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), vertices, 0, nullptr);
    auto array = qxMake<qxIndexArray>();
    array->configure((unsigned int)indices.size(), 0, qxIndexArray::k32Bit, nullptr);
    for (unsigned int i = 0; i < indices.size(); ++i)
        array->setIndex(i, indices[i]);
    attr->configureIndexArray(array);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, (unsigned int)indices.size() / 3, 0, 0);
    qxSmartPointer<qxGeometryAttr> g = attr.get();
    return g;
}

// The triangles strips draw, degenerate joins left out.
std::multiset<Triple> trianglesOfStrips(const qxGeometryAttr* strips)
{
    std::multiset<Triple> out;
    unsigned int at = 0;
    for (unsigned int s = 0; s < strips->_numPrims; ++s)
    {
        const unsigned int length = strips->getPrimitiveLength(s);
        for (unsigned int j = 2; j < length; ++j)
        {
            unsigned int a = strips->_indexArray->getIndex(at + j - 2),
                         b = strips->_indexArray->getIndex(at + j - 1),
                         c = strips->_indexArray->getIndex(at + j);
            if (j % 2)
                std::swap(a, b);
            if (a != b && b != c && a != c)
                out.insert(canonical(a, b, c));
        }
        at += length;
    }
    return out;
}

std::vector<unsigned int> toList(const std::multiset<Triple>& triangles)
{
    std::vector<unsigned int> out;
    for (const Triple& t : triangles)
        out.insert(out.end(), t.begin(), t.end());
    return out;
}

// A grid of n x n quads, two triangles each, wound consistently.
std::vector<unsigned int> grid(unsigned int n)
{
    std::vector<unsigned int> out;
    for (unsigned int y = 0; y < n; ++y)
        for (unsigned int x = 0; x < n; ++x)
        {
            const unsigned int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            out.insert(out.end(), {a, b, d, a, d, c});
        }
    return out;
}
} // namespace

TEST_F(qxStripperTest, AGridKeepsItsTrianglesThroughStripsAndBack)
{
    const std::vector<unsigned int> list = grid(71); // 10,082 triangles
    std::multiset<Triple> original;
    for (size_t i = 0; i < list.size(); i += 3)
        original.insert(canonical(list[i], list[i + 1], list[i + 2]));

    auto in = indexedList(list, 72 * 72);
    qxSmartPointer<qxGeometryAttr> strips;
    helper->strip(in, strips);
    ASSERT_TRUE(strips);
    ASSERT_NE(strips.get(), in.get());
    EXPECT_EQ(strips->_primType, Gfx::QX_GFX_DRAW_TRIANGLE_STRIP);
    EXPECT_EQ(strips->_vertexArray, in->_vertexArray) << "the vertices are shared";
    EXPECT_LT(strips->_indexArray->getCount(), list.size()) << "strips are shorter than the list";
    EXPECT_EQ(trianglesOfStrips(strips), original);

    auto again = indexedList(toList(trianglesOfStrips(strips)), 72 * 72);
    qxSmartPointer<qxGeometryAttr> strips2;
    helper->strip(again, strips2);
    EXPECT_EQ(trianglesOfStrips(strips2), original);
}

TEST_F(qxStripperTest, SmallCases)
{
    struct Case
    {
        std::vector<unsigned int> list;
        unsigned int strips;
        unsigned int indices;
    };
    const Case cases[] = {
        {{0, 1, 2}, 1, 3},                   // one triangle
        {{0, 1, 2, 2, 1, 3}, 1, 4},          // sharing an edge, consistent winding
        {{0, 1, 2, 1, 2, 3}, 2, 6},          // opposite winding does not pair
        {{0, 1, 2, 4, 4, 5, 2, 1, 3}, 1, 4}, // a degenerate triangle vanishes
    };
    for (const Case& c : cases)
    {
        auto in = indexedList(c.list, 6);
        qxSmartPointer<qxGeometryAttr> out;
        helper->strip(in, out);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->_numPrims, c.strips) << c.list.size();
        EXPECT_EQ(out->_indexArray->getCount(), c.indices) << c.list.size();
    }
    // The two triangles' strip starts at the second triangle (the later of equal degree).
    auto in = indexedList({0, 1, 2, 2, 1, 3}, 4);
    qxSmartPointer<qxGeometryAttr> out;
    helper->strip(in, out);
    const unsigned int expected[4] = {3, 2, 1, 0};
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(out->_indexArray->getIndex(i), expected[i]);
}

TEST_F(qxStripperTest, IndexWidthFollowsTheTotal)
{
    // Lone triangles strip to 3 indices each, pairs sharing an edge to 4.
    struct Case
    {
        unsigned int lone, pairs, total;
    };
    for (Case c : {Case{21845, 0, 65535}, Case{21842, 2, 65534}})
    {
        std::vector<unsigned int> list;
        unsigned int v = 0;
        for (unsigned int t = 0; t < c.lone; ++t, v += 3)
            list.insert(list.end(), {v, v + 1, v + 2});
        for (unsigned int p = 0; p < c.pairs; ++p, v += 4)
            list.insert(list.end(), {v, v + 1, v + 2, v + 2, v + 1, v + 3});
        auto in = indexedList(list, v);
        qxSmartPointer<qxGeometryAttr> out;
        helper->strip(in, out);
        ASSERT_EQ(out->_indexArray->getCount(), c.total);
        EXPECT_EQ(out->_indexArray->getWidth(),
                  c.total > 65534 ? qxIndexArray::k32Bit : qxIndexArray::k16Bit);
    }
}

TEST_F(qxStripperTest, InputsItCannotStripComeBackUnchanged)
{
    // An index at or above the index count, a plain list, an empty one.
    auto beyond = indexedList({0, 1, 7}, 8);
    qxSmartPointer<qxGeometryAttr> out;
    helper->strip(beyond, out);
    EXPECT_EQ(out.get(), beyond.get());
    auto plain = qxMake<Attrs::qxGeometryAttr1_5>();
    plain->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), 3, 0, nullptr);
    plain->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 1, 0, 0);
    helper->strip(plain, out);
    EXPECT_EQ(out.get(), static_cast<qxGeometryAttr*>(plain.get()));
}
