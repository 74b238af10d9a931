#include "model/algorithms/facetomesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/polygonmesh.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "platform/glu/tessellator.h"
#include "tests/support/merge_helpers.h"

using namespace tavrel::geometry;

namespace
{

class FaceToMesh : public TopologyTest
{
public:
    CFace* Square(double size = 2.0)
    {
        return Polygon({{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}});
    }

    static CMaterial* Textured(double xScale, double yScale)
    {
        auto* pMaterial = new CMaterial;
        auto* pDib = new CDib;
        std::vector<unsigned char> pixels(4 * 4 * 3, 90);
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        pMaterial->SetTexture(new CTexture(u"wall.png", pDib, xScale, yScale));
        return pMaterial;
    }

    static void Mesh(CFace* pFace, CPolygonMesh& mesh)
    {
        CFaceToMesh builder(pFace, &mesh);
        builder.Tesselate(nullptr, true, false);
    }
};

int CountNegative(const CPolygonMesh& mesh, int polygon)
{
    int negative = 0;
    for (int v = 1; v <= mesh.CountPolygonVertices(polygon); ++v)
        negative += mesh.GetPolygonVertexIndex(polygon, v) < 0 ? 1 : 0;
    return negative;
}

} // namespace

TEST_F(FaceToMesh, SquareGivesTwoTrianglesWithTheDiagonalMarked)
{
    CPolygonMesh mesh;
    Mesh(Square(), mesh);
    EXPECT_EQ(mesh.CountPoints(), 4);
    ASSERT_EQ(mesh.CountPolygons(), 2);
    for (int p = 1; p <= 2; ++p)
    {
        EXPECT_EQ(mesh.CountPolygonVertices(p), 3);
        EXPECT_EQ(CountNegative(mesh, p), 1) << p;
    }
}

TEST_F(FaceToMesh, SquareWithAHoleGivesEightTrianglesCoveringTheRing)
{
    CFace* pFace = Square(6.0);
    Hole(pFace, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    CPolygonMesh mesh;
    Mesh(pFace, mesh);
    EXPECT_EQ(mesh.CountPoints(), 8);
    ASSERT_EQ(mesh.CountPolygons(), 8);
    double area = 0.0;
    for (int p = 1; p <= mesh.CountPolygons(); ++p)
    {
        const CVector3d a = mesh.GetPolygonVertex(p, 2) - mesh.GetPolygonVertex(p, 1);
        const CVector3d b = mesh.GetPolygonVertex(p, 3) - mesh.GetPolygonVertex(p, 1);
        const CVector3d n = a.Cross(b);
        EXPECT_GT(n.m_z, 0.0) << "triangles keep the face's orientation";
        area += 0.5 * n.Length();
    }
    EXPECT_NEAR(area, 32.0, 1e-9);
}

TEST_F(FaceToMesh, UntexturedFaceGivesPlaneFrameCoordinatesAndThePlaneNormal)
{
    // A tilted face that belongs to no component.
    std::vector<CEdge*> edges = Ring({{0, 0, 0}, {2, 0, 1}, {2, 2, 1}, {0, 2, 0}});
    CPlane plane;
    const CPoint3d corners[] = {{0, 0, 0}, {2, 0, 1}, {2, 2, 1}, {0, 2, 0}};
    plane.FitToPoints(4, corners);
    auto* pFace = new CFace(4, edges.data(), plane);
    pFace->ComputePlane(nullptr, true);

    CPolygonMesh mesh(CPolygonMesh::kValues1 | CPolygonMesh::kNormals);
    Mesh(pFace, mesh);
    ASSERT_EQ(mesh.CountPoints(), 4);
    const CTransformation toPlane = GetPlaneTransform(pFace, true);
    for (int i = 1; i <= 4; ++i)
    {
        const CPoint3d local = toPlane * mesh.GetPoint(i);
        const CPoint3d uvq = mesh.GetPointValue1(i);
        EXPECT_NEAR(uvq.m_x, local.m_x, 1e-12);
        EXPECT_NEAR(uvq.m_y, local.m_y, 1e-12);
        EXPECT_EQ(uvq.m_z, 1.0);
        EXPECT_TRUE(mesh.GetNormal(i).IsEqual(pFace->GetNormal(), 1e-12));
    }
    pFace->Erase();
}

TEST_F(FaceToMesh, AffinePlacementKeepsQAtOneAndADistortedOneDoesNot)
{
    CFace* pFace = Square();
    CMaterial* pMaterial = Textured(2.0, 4.0);
    m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    pFace->SetMaterial(pMaterial);

    CPolygonMesh affine(CPolygonMesh::kValues1);
    Mesh(pFace, affine);
    for (int i = 1; i <= affine.CountPoints(); ++i)
        EXPECT_EQ(affine.GetPointValue1(i).m_z, 1.0);
    // Without a placement the texture's scale alone maps the plane.
    const CPoint3d local = GetPlaneTransform(pFace, true) * affine.GetPoint(1);
    EXPECT_NEAR(affine.GetPointValue1(1).m_x, local.m_x / 2.0, 1e-12);
    EXPECT_NEAR(affine.GetPointValue1(1).m_y, local.m_y / 4.0, 1e-12);

    const double quad[8] = {0, 0, 1, 0, 1.5, 1.2, 0.1, 0.8};
    CMatrix3x3 distorted;
    ASSERT_EQ(GetSquareToQuadMatrix(quad, distorted), 1);
    CFaceTextureSide side;
    side.SetMatrix(distorted, true);
    CFaceTextureCoords::SetSide(pFace, true, &side);
    CPolygonMesh projective(CPolygonMesh::kValues1);
    Mesh(pFace, projective);
    int varying = 0;
    for (int i = 1; i <= projective.CountPoints(); ++i)
        varying += std::fabs(projective.GetPointValue1(i).m_z - 1.0) > 1e-6 ? 1 : 0;
    EXPECT_GT(varying, 0);

    CFaceUVMapping mapping;
    mapping.ComputeMappings(pFace, true, false, nullptr);
    const CPoint3d corner = projective.GetPoint(3);
    const CPoint3d uvq = mapping.GetUVQ(true, corner);
    const CPoint2d uv = mapping.GetUV(true, corner);
    EXPECT_NEAR(uv.x, uvq.m_x / uvq.m_z, 1e-12);
    EXPECT_NEAR(uv.y, uvq.m_y / uvq.m_z, 1e-12);
}

TEST_F(FaceToMesh, TextureCoordinatesMapBackToThePlanePoint)
{
    const double quad[8] = {0, 0, 2, 0.2, 2.5, 1.7, -0.2, 1.1};
    CMatrix3x3 distorted;
    ASSERT_EQ(GetSquareToQuadMatrix(quad, distorted), 1);
    CMatrix3x3 affine;
    affine.SetRotation(0.4);
    for (const CMatrix3x3& matrix : {distorted, affine})
    {
        CFaceUVMapping mapping;
        mapping.m_frontMatrix = matrix;
        for (const CPoint2d& p : {CPoint2d(0.3, 0.7), CPoint2d(-1.5, 2.0), CPoint2d(0, 0)})
        {
            const CPoint3d back = mapping.UVToPlanePoint(true, mapping.GetUV(true, p));
            EXPECT_NEAR(back.m_x, p.x, 1e-9);
            EXPECT_NEAR(back.m_y, p.y, 1e-9);
            EXPECT_EQ(back.m_z, 0.0);
        }
    }
}

TEST_F(FaceToMesh, ASharedPointKeepsTheFirstFacesData)
{
    CFace* pFirst = Square();
    CFace* pSecond = Polygon({{2, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}});
    CMaterial* pMaterial = Textured(1.0, 1.0);
    m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    pSecond->SetMaterial(pMaterial);
    CMatrix3x3 shift;
    shift[6] = 10.0;
    CFaceTextureSide side;
    side.SetMatrix(shift, true);
    CFaceTextureCoords::SetSide(pSecond, true, &side);

    CPolygonMesh mesh(CPolygonMesh::kValues1);
    Mesh(pFirst, mesh);
    const int shared = mesh.FindPoint(CPoint3d(2, 0, 0));
    ASSERT_GT(shared, 0);
    const CPoint3d before = mesh.GetPointValue1(shared);
    Mesh(pSecond, mesh);
    EXPECT_EQ(mesh.CountPoints(), 6);
    EXPECT_EQ(mesh.CountPolygons(), 4);
    EXPECT_EQ(mesh.GetPointValue1(shared).m_x, before.m_x);
    const int own = mesh.FindPoint(CPoint3d(4, 0, 0));
    // The placement moves the texture 10 along the plane: the plane's point is 10 back in it.
    EXPECT_LT(mesh.GetPointValue1(own).m_x, -5.0);
}

TEST_F(FaceToMesh, TesselatorKeepsFiveLoopCountsInAnArrayAndFreesEverything)
{
    CFace* pFace = Square(20.0);
    for (int i = 0; i < 4; ++i)
    {
        const double x = 2.0 + 4.0 * i;
        Hole(pFace, {{x, 2, 0}, {x + 2, 2, 0}, {x + 2, 4, 0}, {x, 4, 0}});
    }
    CPolygonMesh mesh;
    CFaceToMesh builder(pFace, &mesh);
    builder.PrepareVertices(true);
    EXPECT_EQ(builder.CountLoops(), 5);
    EXPECT_FALSE(builder.UsesInlineCounts());
    builder.EndTesselation();
    EXPECT_EQ(builder.GetFace(), nullptr);
    EXPECT_FALSE(builder.HasVertexData());
    EXPECT_EQ(builder.GetLoopCounts(), nullptr);
}

TEST_F(FaceToMesh, CallbacksArriveAsIndependentTrianglesWithNormals)
{
    struct Recorder : CFaceTesselator
    {
        using CFaceTesselator::CFaceTesselator;
        void Begin(unsigned int type) override { m_log += type == platform::glu::kTriangles ? "B" : "?"; }
        void EdgeFlag(unsigned char flag) override { m_log += flag ? "E" : "e"; }
        void Normal(const double*) override { m_log += "n"; }
        void Vertex(const double*) override { m_log += "v"; }
        void End() override { m_log += "."; }
        std::string m_log;
    };
    CFace* pFace = Square();
    Recorder recorder(pFace);
    recorder.Tesselate(nullptr, true, true);
    EXPECT_TRUE(recorder.UsesInlineCounts());
    const std::string& log = recorder.m_log;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), 'B');
    EXPECT_EQ(log.back(), '.');
    size_t vertices = 0;
    for (size_t i = 0; i < log.size(); ++i)
    {
        if (log[i] == 'v')
        {
            ++vertices;
            EXPECT_EQ(log[i - 1], 'n');
        }
    }
    EXPECT_EQ(vertices, 6u);
    EXPECT_TRUE(log[1] == 'E' || log[1] == 'e');
}

TEST_F(FaceToMesh, CrossingContoursGetCombinedVerticesWithBlendedNormals)
{
    // A bow tie: the loop crosses itself, so GLU asks for a new vertex at the crossing.
    std::vector<CEdge*> edges = Ring({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}});
    auto* pFace = new CFace(4, edges.data(), CPlane(0, 0, 1, 0));
    struct Combiner : CFaceTesselator
    {
        using CFaceTesselator::CFaceTesselator;
        void Vertex(const double* pRecord) override { m_last = {pRecord[3], pRecord[4], pRecord[5]}; }
        std::vector<double> m_last;
    };
    Combiner combiner(pFace);
    combiner.Tesselate(nullptr, true, true);
    EXPECT_GE(combiner.CountCombinedVertices(), 1);
    ASSERT_EQ(combiner.m_last.size(), 3u);
    EXPECT_NEAR(std::hypot(combiner.m_last[0], combiner.m_last[1], combiner.m_last[2]), 1.0, 1e-9);
    combiner.EndTesselation();
    EXPECT_EQ(combiner.CountCombinedVertices(), 0);

    CPolygonMesh mesh;
    CFaceToMesh builder(pFace, &mesh);
    builder.Tesselate(nullptr, true, false);
    EXPECT_LE(mesh.CountPolygons(), 2);
    pFace->Erase();
}

TEST_F(FaceToMesh, ADegenerateLoopGivesNoTriangles)
{
    // Every corner on one line: nothing to cover, and the builder frees what it made.
    std::vector<CEdge*> edges = Ring({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    auto* pFace = new CFace(4, edges.data(), CPlane(0, 0, 1, 0));
    CPolygonMesh mesh;
    {
        CFaceToMesh builder(pFace, &mesh);
        builder.Tesselate(nullptr, true, false);
    }
    EXPECT_EQ(mesh.CountPolygons(), 0);
    pFace->Erase();
}
