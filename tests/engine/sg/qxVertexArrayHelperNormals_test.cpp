// Flat normals, tangent space and feature edges.
#include <cmath>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxVertexArrayHelper.h"
#include "tests/engine/sg/qxVertexArrayHelperTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Attrs::qxGeometryAttr;
using Gfx::qxIndexArray;
using Gfx::qxVertexFormat;
using Math::qxVec2f;
using Math::qxVec3f;

namespace
{
class qxNormalsTest : public qxVertexArrayHelperFixture
{
};

// Builds a triangle list with 16-bit indices, so an index must stay below 65536. The length of
// list should be a multiple of three, because the number of triangles is length / 3 and a
// remainder is lost. The format has to include positions, which are written for each point.
qxSmartPointer<qxGeometryAttr> indexed(const std::vector<qxVec3f>& points,
                                       const std::vector<unsigned int>& list,
                                       unsigned int format = qxVertexFormat::kPositions)
{
    auto attr = qxMake<Attrs::qxGeometryAttr1_5>();
    attr->configureVertexArray(qxVertexFormat(format), (unsigned int)points.size(), 0, nullptr);
    for (unsigned int i = 0; i < points.size(); ++i)
        attr->getVertexArray()->setPosition(i, points[i]);
    auto indices = qxMake<qxIndexArray>();
    indices->configure((unsigned int)list.size(), 0, qxIndexArray::k16Bit, nullptr);
    for (unsigned int i = 0; i < list.size(); ++i)
        indices->setIndex(i, list[i]);
    attr->configureIndexArray(indices);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, (unsigned int)list.size() / 3, 0, 0);
    // Takes a reference of its own through the base type, so the geometry outlives the local attr.
    qxSmartPointer<qxGeometryAttr> g = attr.get();
    return g;
}

// Returns two vertices for each edge line, or 0 when extractEdges finds no edges and gives null.
// The result already carries a reference for the caller; adopt takes that one over, where a plain
// assignment would add another and leak the object.
unsigned int edgeVertices(qxVertexArrayHelper* helper, qxGeometryAttr* attr, float crease)
{
    qxSmartPointer<qxGeometryAttr> edges;
    edges.adopt(helper->extractEdges(attr, 0.0f, crease));
    if (!edges)
        return 0;
    EXPECT_EQ(edges->_primType, Gfx::QX_GFX_DRAW_LINES);
    EXPECT_EQ(edges->_numPrims * 2, edges->getVertexCount());
    return edges->getVertexCount();
}
} // namespace

TEST_F(qxNormalsTest, FlatNormalsUnrollIndexedTrianglesAndGiveEachCornerItsFaceNormal)
{
    // The triangles share vertices 0 and 1 but face different ways. One shared vertex cannot hold
    // two normals, so the indices are dissolved into 2 * 3 = 6 separate corners.
    auto attr = indexed({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 3, 1});
    helper->createNormals(attr);
    EXPECT_EQ(attr->_indexArray, nullptr);
    ASSERT_EQ(attr->getVertexCount(), 6u);
    ASSERT_TRUE(attr->getVertexFormat().hasNormals());
    // Cross products of the edges from the first corner: (1,0,0) x (0,1,0) = (0,0,1) and (0,0,1) x
    // (1,0,0) = (0,1,0). Corners 0 to 2 belong to the first face and 3 to 5 to the second, hence i
    // / 3 below.
    const qxVec3f expected[2] = {{0, 0, 1}, {0, 1, 0}};
    for (unsigned int i = 0; i < 6; ++i)
    {
        qxVec3f n;
        attr->_vertexArray->getNormal(i, n);
        EXPECT_EQ(n, expected[i / 3]) << i;
    }
}

TEST_F(qxNormalsTest, TangentsSkipCollinearTextureCoordinatesAndFallBackToZ)
{
    // Triangle 0 has a proper texture mapping; triangle 1 (sharing no vertex) has collinear ones.
    const unsigned int format = qxVertexFormat::kPositions | qxVertexFormat::kNormals | (1u << 16);
    auto attr = indexed({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                        {0, 1, 2, 3, 4, 5}, format);
    // In triangle 0, u grows along x and v along y, which gives the tangent and binormal checked
    // below. In triangle 1 the coordinate edges are (1,1) and (2,2); their determinant 1 * 2 - 1 *
    // 2 is 0, so no direction can be solved for, although the triangle itself has an area.
    const qxVec2f uv[6] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 1}, {2, 2}};
    for (unsigned int i = 0; i < 6; ++i)
        attr->_vertexArray->setTextureCoord(i, 0, uv[i]);
    helper->generateTangentsAndBinormals(attr, 0);
    ASSERT_TRUE(attr->getVertexFormat().hasTangents());
    ASSERT_TRUE(attr->getVertexFormat().hasBinormals());
    qxVec3f t, b;
    attr->_vertexArray->getTangent(0, t);
    attr->_vertexArray->getBinormal(0, b);
    EXPECT_NEAR(t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.y, 1.0f, 1e-5f);
    for (unsigned int i = 3; i < 6; ++i)
    {
        attr->_vertexArray->getTangent(i, t);
        attr->_vertexArray->getBinormal(i, b);
        EXPECT_EQ(t, qxVec3f::ZVector) << i;
        EXPECT_EQ(b, qxVec3f::ZVector) << i;
    }
}

TEST_F(qxNormalsTest, FeatureEdgesOfFlatFoldedAndClosedMeshes)
{
    // A square of two triangles: four boundary edges, the diagonal lies flat.
    auto square = indexed({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    // Two triangles have six edges; the two copies of the flat diagonal drop out, and four lines
    // with two vertices each make 8.
    EXPECT_EQ(edgeVertices(helper, square, 30.0f), 8u);
    // Folded by 90 degrees along the diagonal: the fold stays once for each face.
    auto folded = indexed({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3});
    folded->_vertexArray->setPosition(3, qxVec3f(0, 1, 0));
    // Turn the second face about the diagonal (0,0,0)-(1,1,0) to stand upright.
    folded->_vertexArray->setPosition(3, qxVec3f(0.5f, 0.5f, std::sqrt(0.5f)));
    // Point 3 now stands above the middle of the diagonal, so the second face is upright and the
    // first lies flat. Four boundary lines plus the fold once from each face make six lines, or 12
    // vertices.
    EXPECT_EQ(edgeVertices(helper, folded, 30.0f), 12u);
    // A closed tetrahedron has no boundary: nothing with a negative angle.
    auto tetra = indexed({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2});
    // The four faces have 12 edges that pair up into six shared ones, so no edge belongs to a
    // single face. The result is then null and not a geometry without vertices.
    qxSmartPointer<qxGeometryAttr> none;
    none.adopt(helper->extractEdges(tetra, 0.0f, -1.0f));
    EXPECT_EQ(none.get(), nullptr);

    // A plain list is welded first, so that the corners the two triangles share pair up.
    auto plain = qxMake<Attrs::qxGeometryAttr1_5>();
    plain->configureVertexArray(qxVertexFormat(qxVertexFormat::kPositions), 6, 0, nullptr);
    // Corners 0 and 3 hold the same point, as do 2 and 4. Unwelded, the diagonal would count as a
    // boundary of both triangles and give 12 vertices; welded, the result matches the indexed
    // square.
    const qxVec3f corners[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (unsigned int i = 0; i < 6; ++i)
        plain->getVertexArray()->setPosition(i, corners[i]);
    plain->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0, 0);
    EXPECT_EQ(edgeVertices(helper, plain, 30.0f), 8u);
}
