/*
 * Checks the triangle meshes that faces hand to a geometry export sink. A recording sink keeps a
 * copy of each mesh it receives, and the tests then decode the index list triangle by triangle to
 * check edges and coverage. Two tests export whole faces through ExportGeometry, while the last
 * feeds GL-style vertices straight into CFaceDwgOutput to pin down merging and dropping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "model/draw/faceexport.h"
#include "tests/support/face_helpers.h"
#include "viewapi/igeometryexportsink.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

struct Mesh
{
    std::vector<CPoint3d> points;
    int faceCount = 0;
    // Four entries per triangle: the corner count 3, then three 1-based point numbers. A minus
    // sign marks the edge leaving that corner as interior, which is why numbering can't start at
    // 0.
    std::vector<short> indices;
    CColor colour;
    CLayer* pLayer = nullptr;
};

class MeshSink : public IGeometryExportSink
{
public:
    bool WantsFaces() override { return bWantsFaces; }
    void AddFaceMesh(std::vector<CPoint3d>& points, int faceCount, std::vector<short>& indices,
                     CColor* pColor, CLayer* pLayer) override
    {
        // The vectors arrive by reference, so they are copied to stay valid after the call. A null
        // colour is stored as a default CColor.
        meshes.push_back(Mesh{points, faceCount, indices, pColor != nullptr ? *pColor : CColor(), pLayer});
    }
    CMaterial* GetInheritedMaterial() override { return nullptr; }
    CColor GetColorOverride() override { return CColor(); }

    bool bWantsFaces = true;
    std::vector<Mesh> meshes;
};

class FaceExport : public kvtest::FaceViewTest
{
protected:
    // The corners of triangle t of the mesh.
    static void Triangle(const Mesh& mesh, int t, CPoint3d corners[3], bool interior[3])
    {
        // A fatal assertion needs a function returning void, so the results go back through the
        // arrays.
        ASSERT_EQ(mesh.indices[static_cast<size_t>(4 * t)], 3);
        for (int k = 0; k < 3; ++k)
        {
            const short index = mesh.indices[static_cast<size_t>(4 * t + 1 + k)];
            interior[k] = index < 0;
            corners[k] = mesh.points[static_cast<size_t>(std::abs(index) - 1)];
        }
    }
    // Works in x and y only and accepts either winding. The strict comparisons leave out points on
    // an edge, and a flat triangle covers nothing.
    static bool Covers(const CPoint3d c[3], const CPoint3d& p)
    {
        auto side = [](const CPoint3d& a, const CPoint3d& b, const CPoint3d& q)
        { return (b.m_x - a.m_x) * (q.m_y - a.m_y) - (b.m_y - a.m_y) * (q.m_x - a.m_x); };
        const double s0 = side(c[0], c[1], p), s1 = side(c[1], c[2], p), s2 = side(c[2], c[0], p);
        return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
    }
};

TEST_F(FaceExport, RectangleGivesFourPointsAndTwoTrianglesWithTheDiagonalNegative)
{
    CFace* pFace = Face({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
    pFace->SetMaterial(Material(CColor(10, 20, 30, 255)));
    MeshSink sink;
    EXPECT_TRUE(pFace->ExportGeometry(sink));
    ASSERT_EQ(sink.meshes.size(), 1u);
    const Mesh& mesh = sink.meshes[0];
    EXPECT_EQ(mesh.points.size(), 4u);
    EXPECT_EQ(mesh.faceCount, 2);
    ASSERT_EQ(mesh.indices.size(), 8u);
    EXPECT_EQ(mesh.colour, CColor(10, 20, 30, 255));
    EXPECT_EQ(mesh.pLayer, pFace->GetLayer());
    for (int t = 0; t < 2; ++t)
    {
        CPoint3d c[3];
        bool interior[3];
        Triangle(mesh, t, c, interior);
        int negatives = 0;
        for (int k = 0; k < 3; ++k)
        {
            // The edge from corner k to the next is interior exactly when it is the diagonal.
            const CPoint3d& a = c[k];
            const CPoint3d& b = c[(k + 1) % 3];
            // The sides run along the axes, so their ends share x or y; only the diagonal, such as
            // (0, 0) to (4, 2), differs in both.
            const bool bDiagonal = a.m_x != b.m_x && a.m_y != b.m_y;
            EXPECT_EQ(interior[k], bDiagonal) << t << " " << k;
            negatives += interior[k] ? 1 : 0;
        }
        EXPECT_EQ(negatives, 1);
    }
}

TEST_F(FaceExport, HolesStayUncoveredAndASinkWithoutFacesGetsNothing)
{
    CFace* pFace = Square(0, 0, 3);
    Hole(pFace, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}});
    // The same square with the same square cut by a glued window instead of a hole.
    CFace* pWall = Square(10, 10, 3);
    GlueWindow(pWall, 11, 1);
    for (CFace* pExported : {pFace, pWall})
    {
        const double x0 = pExported == pFace ? 0.0 : 10.0;
        MeshSink sink;
        EXPECT_TRUE(pExported->ExportGeometry(sink));
        ASSERT_EQ(sink.meshes.size(), 1u);
        const Mesh& mesh = sink.meshes[0];
        EXPECT_EQ(mesh.points.size(), 8u);
        // Four outer and four inner corners with one opening give 8 + 2 - 2 = 8 triangles.
        EXPECT_EQ(mesh.faceCount, 8);
        for (int t = 0; t < mesh.faceCount; ++t)
        {
            CPoint3d c[3];
            bool interior[3];
            Triangle(mesh, t, c, interior);
            // The probe is the centre of the opening: (1.5, 1.5) in the first square, (11.5, 11.5)
            // in the second.
            EXPECT_FALSE(Covers(c, CPoint3d(x0 + 1.5, x0 + 1.5, 0))) << t;
            // A centroid lies strictly inside unless the triangle is flat, so this rules out
            // zero-area output.
            EXPECT_TRUE(Covers(
                c, CPoint3d((c[0].m_x + c[1].m_x + c[2].m_x) / 3, (c[0].m_y + c[1].m_y + c[2].m_y) / 3, 0)));
        }
    }

    MeshSink refusing;
    refusing.bWantsFaces = false;
    // Success is still reported when the sink declines faces.
    EXPECT_TRUE(pFace->ExportGeometry(refusing));
    EXPECT_TRUE(refusing.meshes.empty());
}

TEST_F(FaceExport, CloseCornersMergeAndDegenerateTrianglesDrop)
{
    CFace* pFace = Square(0, 0, 1);
    MeshSink sink;
    CFaceDwgOutput output(&sink, pFace);
    const double corners[][3] = {{0, 0, 0},      {1, 0, 0},   {1, 1, 0},  // a triangle
                                 {1.0004, 0, 0}, {1, 1, 0},   {0, 1, 0},  // its corner again, 0.0004 off
                                 {0, 0, 0},      {0.5, 0, 0}, {1, 0, 0}}; // flat: dropped
    output.Begin(GL_TRIANGLES);
    for (int i = 0; i < 9; ++i)
    {
        // The flag goes before its vertex, as in OpenGL, and is false for each third corner,
        // marking the closing edge interior.
        output.EdgeFlag(i % 3 != 2);
        output.Vertex(corners[i]);
    }
    output.End();
    ASSERT_EQ(sink.meshes.size(), 1u);
    const Mesh& mesh = sink.meshes[0];
    // The flat triangle's middle point (0.5, 0, 0) must not be left in the list either.
    EXPECT_EQ(mesh.points.size(), 4u);
    EXPECT_EQ(mesh.faceCount, 2);
    // 1.0004 reuses point 2 and (1, 1, 0) reuses point 3, so only (0, 1, 0) is new, as point 4.
    EXPECT_EQ(mesh.indices, (std::vector<short>{3, 1, 2, -3, 3, 2, 3, -4}));
}

} // namespace
