/*
 * Checks the triangles, signed indices, normals and texture coordinates that a face puts into a
 * polygon mesh. The tests build faces through the fixture, run a builder or a recording
 * tessellator on them and compare the outcome with values worked out by hand. The last test uses a
 * second, simpler mesh maker as reference and demands the same points and polygons to the last
 * bit, in the same order. Several tests mesh more than one face into the same mesh, where corners
 * at equal positions share one point. Faces built directly with new have no parent, and the tests
 * erase them.
 */
#include "model/algorithms/facetomesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "geometry/polygonmesh.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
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

    // The image is 4 by 4 pixels at 24 bits, so 4 * 4 * 3 = 48 bytes. Callers add the material to
    // the material manager before they set it on a face, and do not delete it themselves.
    static CMaterial* Textured(double xScale, double yScale)
    {
        auto* pMaterial = new CMaterial;
        auto* pDib = new CDib;
        std::vector<unsigned char> pixels(4 * 4 * 3, 90);
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        pMaterial->SetTexture(new CTexture(u"wall.png", pDib, xScale, yScale));
        return pMaterial;
    }

    // Adds to whatever the mesh already holds, so calling it for several faces with one mesh joins
    // them. The builder is gone on return, and the mesh must stand without it.
    static void Mesh(CFace* pFace, CPolygonMesh& mesh)
    {
        CFaceToMesh builder(pFace, &mesh);
        builder.Tesselate(nullptr, true, false);
    }
};

// A mesh made as a tessellator of its own for the face makes it, every vertex GLU gives searched among
// the mesh's points: what the builder's reused tessellator and its remembered corners must give again.
class CFreshMesh : public platform::glu::TessellationSink
{
public:
    explicit CFreshMesh(CPolygonMesh& mesh) : m_mesh(mesh) {}

    // Works in two passes because the tessellator is given pointers into the coordinate arrays and
    // may use them until endPolygon. All the loops are therefore gathered before the first vertex
    // is handed over; growing an array in between could move its numbers and leave those pointers
    // dangling.
    void Add(CFace* pFace)
    {
        std::vector<std::vector<double>> loops;
        for (int i = 0; i < pFace->CountLoops(); ++i)
        {
            loops.emplace_back();
            CEdgeUse* pFirst = pFace->GetLoop(i)->GetFirstEdgeUse();
            CEdgeUse* pUse = pFirst;
            // The edge uses form a closed ring, so the walk tests for its end after the step. A
            // test before it would stop at once, as the walk starts on the first use.
            do
            {
                const CPoint3d& p = pUse->GetStart()->GetPosition();
                loops.back().insert(loops.back().end(), {p.m_x, p.m_y, p.m_z});
                pUse = pUse->GetNext();
            } while (pUse != pFirst);
        }
        platform::glu::Tessellator tess;
        const CUnitVector3d n = pFace->GetNormal();
        // Without a call to setNormal, GLU works out a normal from the corners. One component that
        // is not finite is enough to choose that way, and because the tessellator is new for each
        // face, no earlier normal can linger.
        if (std::isfinite(n.m_x) && std::isfinite(n.m_y) && std::isfinite(n.m_z))
            tess.setNormal(n.m_x, n.m_y, n.m_z);
        // Fills the regions whose winding number is above zero. Inside a hole that runs against
        // the outline the number is 1 - 1 = 0, so it stays empty.
        tess.setWindingRule(platform::glu::WindingRule::Positive);
        tess.beginPolygon(*this);
        for (std::vector<double>& loop : loops)
        {
            tess.beginContour();
            for (size_t k = 0; k < loop.size(); k += 3)
                tess.vertex(&loop[k], &loop[k]);
            tess.endContour();
        }
        tess.endPolygon();
    }

    unsigned callbacks() const override { return kAll; }
    // GLU reports the flag when it changes, not for every vertex, so the last value has to be
    // kept. Asking for edge flags also makes GLU give separate triangles instead of fans and
    // strips, which the counting by three in vertex() relies on.
    void edgeFlag(bool boundary) override { m_bBoundary = boundary; }
    void vertex(void* pData) override
    {
        const auto* pRecord = static_cast<const double*>(pData);
        const int i = m_mesh.AddPoint(CPoint3d(pRecord[0], pRecord[1], pRecord[2]));
        // The sign belongs to the side that starts at this corner: negative means it is an inner
        // side, not part of the outline. Points are numbered from 1, so every number can carry a
        // sign. A triangle 1, 2, 3 whose side from 3 back to 1 is a diagonal is stored as 1 2 -3.
        m_triangle[m_nVertices++] = m_bBoundary ? i : -i;
        if (m_nVertices == 3)
        {
            m_mesh.AddPolygon(3, m_triangle);
            m_nVertices = 0;
        }
    }
    void combine(const double position[3], void* [4], const float[4], void** ppOut) override
    {
        // GLU keeps the returned pointer and hands it to vertex() later. A deque does not move its
        // elements when it grows at the end, so earlier crossings keep their address; a vector
        // could move them.
        m_crossings.push_back({position[0], position[1], position[2]});
        *ppOut = m_crossings.back().data();
    }

private:
    CPolygonMesh& m_mesh;
    std::deque<std::array<double, 3>> m_crossings;
    bool m_bBoundary = true;
    int m_triangle[3] = {0, 0, 0};
    int m_nVertices = 0;
};

// The points from number firstPoint on, bit for bit, and the polygons from firstPolygon on, each with
// its signed indices in order.
std::string Describe(const CPolygonMesh& mesh, int firstPoint = 1, int firstPolygon = 1)
{
    std::string text;
    for (int i = firstPoint; i <= mesh.CountPoints(); ++i)
    {
        const CPoint3d& p = mesh.GetPoint(i);
        // Hexadecimal output shows a double exactly, so a difference in the last bit or in the
        // sign of zero shows up in the text. A number takes up to 24 characters; three of them
        // with the point number, spaces and line end fit into 96.
        char point[96];
        std::snprintf(point, sizeof(point), "p%d %a %a %a\n", i, p.m_x, p.m_y, p.m_z);
        text += point;
    }
    for (int p = firstPolygon; p <= mesh.CountPolygons(); ++p)
    {
        text += "t";
        for (int v = 1; v <= mesh.CountPolygonVertices(p); ++v)
            text += " " + std::to_string(mesh.GetPolygonVertexIndex(p, v));
        text += "\n";
    }
    return text;
}

std::vector<CPoint3d> Circle(int n, double r, double x, double y, bool bClockwise)
{
    std::vector<CPoint3d> corners;
    // The first corner is not repeated at the end. With n = 4 and r = 1 about the origin the
    // corners are (1, 0), (0, 1), (-1, 0), (0, -1), up to rounding; clockwise, the second and the
    // last change places.
    for (int i = 0; i < n; ++i)
    {
        const double a = (bClockwise ? -2.0 : 2.0) * M_PI * i / n;
        corners.emplace_back(x + r * std::cos(a), y + r * std::sin(a), 0.0);
    }
    return corners;
}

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
        // The diagonal is a side of both triangles and the one inner side of each, so each has
        // exactly one negative index.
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
    // A region with 8 corners and one hole splits into 8 + 2 * 1 - 2 = 8 triangles. Their area has
    // to come to 36 - 4 = 32.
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

    // The flags choose which data the mesh keeps for its points; here both the texture coordinates
    // and the normals are read back.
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

    // These corners form no parallelogram: (1, 0) + (0.1, 0.8) gives (1.1, 0.8), not (1.5, 1.2).
    // An affine matrix cannot reach them, so the third texture coordinate has to vary over the
    // face.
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
    // GetUVQ gives the coordinates before the division and GetUV after it, so u is the first value
    // over the third, and v the second over the third.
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
        // Setting the front matrix directly lets the round trip run without a face. The true
        // passed to both calls picks the front side, so the two must use this same matrix.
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
    // With scale 1 and no shift, the second face would give the same coordinates at the shared
    // corner as the untextured first one, and the test could not tell whose were kept.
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
    // The squares share the corners (2, 0, 0) and (2, 2, 0), so 4 + 4 - 2 = 6 points remain, while
    // each square still adds its two triangles.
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
    // Run without tessellating, so the loop counts can be looked at before EndTesselation drops
    // them. The outline and four holes make five loops, too many for the inline storage that a
    // face with one loop uses.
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
        // A fan or strip would be logged as a question mark, so a leading B also proves that the
        // six vertices are two separate triangles.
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
        // A record holds the position in its first three numbers and the normal in the next three.
        // The last vertex overwrites the earlier ones, so one normal is left to be measured.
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
    // The two halves of the bow tie meet at (1, 1) and wind opposite ways: the left one
    // counterclockwise, the right one clockwise. Under the positive winding rule only the left
    // half is filled, well within the limit of two.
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
        // The inner block ends the builder's life before the mesh is checked, so freeing its data
        // after a run without triangles is part of the test.
        CFaceToMesh builder(pFace, &mesh);
        builder.Tesselate(nullptr, true, false);
    }
    EXPECT_EQ(mesh.CountPolygons(), 0);
    pFace->Erase();
}

TEST_F(FaceToMesh, MeshesMatchAFreshTessellatorSearchingEveryVertex)
{
    // Loose faces on a plane of their own: a crossing or a degenerate loop is no face the model's
    // operations would keep.
    auto loose = [this](const std::vector<CPoint3d>& corners, const CPlane& plane)
    {
        std::vector<CEdge*> edges = Ring(corners);
        return new CFace(static_cast<int>(edges.size()), edges.data(), plane);
    };
    CUnitVector3d unknown;
    // One component that is not a number is enough to make the normal unusable, as CFreshMesh::Add
    // asks for all three to be finite.
    unknown.m_x = std::numeric_limits<double>::quiet_NaN();
    unknown.m_y = 0.0;
    unknown.m_z = 0.0;
    struct Case
    {
        const char* name;
        CFace* pFace;
    };
    CFace* pHoled = Square(6.0);
    Hole(pHoled, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    CFace* pTwoHoles = Polygon({{10, 0, 0}, {20, 0, 0}, {20, 4, 0}, {10, 4, 0}});
    Hole(pTwoHoles, {{11, 1, 0}, {13, 1, 0}, {13, 3, 0}, {11, 3, 0}});
    Hole(pTwoHoles, {{15, 1, 0}, {17, 1, 0}, {17, 3, 0}, {15, 3, 0}});
    // More corners than the builder keeps without allocating, and a hole that adds more.
    CFace* pRing = Polygon(Circle(80, 10.0, 40.0, 0.0, false));
    Hole(pRing, Circle(40, 4.0, 40.0, 0.0, true));
    // The order matters in the shared mesh and for the state a reused tessellator carries over.
    // The second square meets the first one's corners, the face without a usable normal follows
    // one that faces down, and the last square shows that a given normal is taken up again after
    // that.
    const std::vector<Case> cases = {
        {"convex", Square()},
        {"convex sharing corners", Polygon({{2, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}})},
        {"concave", Polygon({{0, 10, 0}, {6, 10, 0}, {6, 12, 0}, {2, 12, 0}, {2, 16, 0}, {0, 16, 0}})},
        {"a hole", pHoled},
        {"two holes", pTwoHoles},
        {"collinear corners",
         Polygon({{0, 20, 0}, {1, 20, 0}, {2, 20, 0}, {2, 21, 0}, {2, 22, 0}, {0, 22, 0}})},
        {"tilted", Polygon({{0, 0, 5}, {3, 0, 6}, {4, 2, 6.5}, {1, 3, 5.5}})},
        {"many corners", Polygon(Circle(90, 5.0, -20.0, 0.0, false))},
        {"many corners and a hole", pRing},
        {"degenerate", loose({{0, 30, 0}, {1, 30, 0}, {2, 30, 0}, {3, 30, 0}}, CPlane(0, 0, 1, 0))},
        {"crossing", loose({{0, 40, 0}, {2, 42, 0}, {2, 40, 0}, {0, 42, 0}}, CPlane(0, 0, 1, 0))},
        {"facing down", loose({{0, 50, 0}, {0, 52, 0}, {2, 52, 0}, {2, 50, 0}}, CPlane(0, 0, -1, 0))},
        // After a face whose normal points the other way: GLU must find this one's from the corners.
        {"no usable normal",
         loose({{0, 60, 0}, {2, 60, 0}, {2, 62, 0}, {0, 62, 0}}, CPlane(CPoint3d(), unknown))},
        {"convex again", Polygon({{0, 70, 0}, {3, 70, 0}, {3, 71, 0}, {0, 71, 0}})},
    };
    // Each face in a mesh of its own, then all of them in one, where later faces meet earlier points.
    CPolygonMesh shared;
    CPolygonMesh expectedShared;
    // Holds a reference to expectedShared and serves every case, so that mesh has to outlive it
    // and grows in step with the shared one.
    CFreshMesh fresh(expectedShared);
    for (const Case& c : cases)
    {
        CPolygonMesh mesh;
        CPolygonMesh expected;
        Mesh(c.pFace, mesh);
        CFreshMesh(expected).Add(c.pFace);
        EXPECT_EQ(Describe(mesh), Describe(expected)) << c.name;
        // Taken before the face is added, so the comparison covers just what this face brings. Its
        // polygons may still name points of earlier faces, which is how a wrongly matched corner
        // would show.
        const int points = shared.CountPoints();
        const int polygons = shared.CountPolygons();
        Mesh(c.pFace, shared);
        fresh.Add(c.pFace);
        EXPECT_EQ(Describe(shared, points + 1, polygons + 1),
                  Describe(expectedShared, points + 1, polygons + 1))
            << c.name << " in the shared mesh";
        EXPECT_EQ(shared.CountPoints(), expectedShared.CountPoints()) << c.name;
    }
    // Keeps the comparisons from passing on nearly empty meshes. The circle of 90 corners alone
    // gives 88 triangles, and the ring with 80 + 40 corners and one hole gives 120, together 208.
    EXPECT_GT(shared.CountPolygons(), 200);
    // A face without a parent is one made by the lambda above; the others belong to the model and
    // are left to it.
    for (const Case& c : cases)
        if (c.pFace->GetParent() == nullptr)
            c.pFace->Erase();
}
