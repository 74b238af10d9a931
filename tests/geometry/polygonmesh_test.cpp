/*
 * Checks a mesh whose polygons refer to a common point list by index. Indices start at 1, 0 stands
 * for failure or no match, and a negative index means the same point with a mark on it. SquareMesh
 * supplies four points for the index form of AddPolygon, while the point form fills the list
 * itself. The later tests cover the per-point arrays, which run parallel to the points, and what
 * Transform does to them.
 */
#include "geometry/polygonmesh.h"

#include <cmath>

#include "geometry/transformation.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;
using test::UnitNear;

CPolygonMesh SquareMesh(int flags)
{
    CPolygonMesh mesh(flags);
    for (const CPoint3d& p : {CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(1, 1, 0), CPoint3d(0, 1, 0)})
        mesh.AddPoint(p);
    return mesh;
}

TEST(PolygonMeshTest, PointsAreShared)
{
    CPolygonMesh mesh;
    EXPECT_EQ(mesh.AddPoint(CPoint3d(1, 2, 3)), 1);
    EXPECT_EQ(mesh.AddPoint(CPoint3d(4, 5, 6)), 2);
    EXPECT_EQ(mesh.AddPoint(CPoint3d(1.0005, 2, 3)), 1);
    // Each offset is only 0.0008, but the distance is 0.0008·√2 ≈ 0.00113, so a new point is
    // stored.
    EXPECT_EQ(mesh.AddPoint(CPoint3d(1.0008, 2.0008, 3)), 3); // the point rule: not equal
    EXPECT_EQ(mesh.FindPoint(CPoint3d(4, 5, 6.0009)), 2);
    EXPECT_EQ(mesh.FindPoint(CPoint3d(7, 7, 7)), 0);
    EXPECT_EQ(mesh.CountPoints(), 3);
}

TEST(PolygonMeshTest, AddPolygonByIndex)
{
    CPolygonMesh mesh = SquareMesh(0);
    const int bad[] = {1, 2, 5};
    EXPECT_EQ(mesh.AddPolygon(3, bad), 0);
    EXPECT_EQ(mesh.CountPolygons(), 0);
    const int zero[] = {1, 0, 3};
    EXPECT_EQ(mesh.AddPolygon(3, zero), 0);
    // The range check works on the absolute value: −5 means point 5, and the mesh has four.
    const int tooLow[] = {1, -5, 3};
    EXPECT_EQ(mesh.AddPolygon(3, tooLow), 0);
    const int two[] = {1, 2};
    EXPECT_EQ(mesh.AddPolygon(2, two), 0);
    // A refused polygon leaves nothing behind: the first two indices of {1, 2, 5} are good, yet
    // they must not stay in the list.
    EXPECT_TRUE(mesh.m_vertexIndices.empty());

    const int marked[] = {1, -2, 3};
    EXPECT_EQ(mesh.AddPolygon(3, marked), 1);
    const int quad[] = {1, 2, 3, -4};
    EXPECT_EQ(mesh.AddPolygon(4, quad), 2);
    EXPECT_EQ(mesh.CountPolygons(), 2);
    EXPECT_EQ(mesh.GetPolygonVertexIndex(1, 2), -2);
    EXPECT_EQ(mesh.GetPolygonVertexIndex(2, 4), -4);
    EXPECT_TRUE(PointNear(mesh.GetPolygonVertex(1, 2), 1, 0, 0, 0));
    EXPECT_TRUE(PointNear(mesh.GetPoint(-3), 1, 1, 0, 0));
    EXPECT_EQ(mesh.CountPolygonVertices(1), 3);
    EXPECT_EQ(mesh.CountPolygonVertices(2), 4); // the last polygon runs to the end of the list
}

TEST(PolygonMeshTest, AddPolygonByPoints)
{
    CPolygonMesh mesh;
    // The second and third points are 0.0002 apart and share index 2, so four vertices use three
    // points.
    const CPoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 0.0002, 0}, {0, 1, 0}};
    EXPECT_EQ(mesh.AddPolygon(4, pts), 1);
    EXPECT_EQ(mesh.CountPoints(), 3);
    EXPECT_EQ(mesh.CountPolygonVertices(1), 4);
    EXPECT_EQ(mesh.GetPolygonVertexIndex(1, 2), 2);
    EXPECT_EQ(mesh.GetPolygonVertexIndex(1, 3), 2); // consecutive equal points repeat an index

    const CPoint3d two[] = {{5, 5, 5}, {6, 6, 6}};
    EXPECT_EQ(mesh.AddPolygon(2, two), 0);
    EXPECT_EQ(mesh.CountPolygons(), 1);
    EXPECT_EQ(mesh.CountPoints(), 5); // the points stay
}

TEST(PolygonMeshTest, PerPointValuesAndNormals)
{
    CPolygonMesh mesh(CPolygonMesh::kValues1 | CPolygonMesh::kNormals);
    // Reserve sizes the arrays named by the flags, so entries can be read before they are set; an
    // unset normal is a zero vector.
    mesh.Reserve(10, 2);
    EXPECT_EQ(mesh.m_values1.size(), 10u);
    EXPECT_EQ(mesh.m_normals.size(), 10u);
    EXPECT_TRUE(mesh.m_values2.empty());
    EXPECT_FALSE(mesh.GetNormal(4).IsNonZero());

    mesh.SetPointValue1(3, CPoint3d(0.5, 0.25, 1));
    EXPECT_TRUE(PointNear(mesh.m_values1[2], 0.5, 0.25, 1, 0));
    mesh.SetPointValue1(-3, CPoint3d(7, 7, 1));
    EXPECT_TRUE(PointNear(mesh.GetPointValue1(3), 7, 7, 1, 0));
    // An index outside the array appends one entry instead of growing the array up to that index:
    // 0 makes eleven entries and 99 makes twelve, so the value sent to 99 is read back at 12.
    mesh.SetPointValue1(0, CPoint3d(1, 1, 1));
    mesh.SetPointValue1(99, CPoint3d(2, 2, 2));
    EXPECT_EQ(mesh.m_values1.size(), 12u);
    EXPECT_TRUE(PointNear(mesh.GetPointValue1(12), 2, 2, 2, 0));
    EXPECT_TRUE(PointNear(mesh.GetPointValue1(13), 0, 0, 0, 0));
    EXPECT_TRUE(PointNear(mesh.GetPointValue2(1), 0, 0, 0, 0));
    mesh.SetPointValue2(1, CPoint3d(3, 3, 3));
    EXPECT_TRUE(PointNear(mesh.GetPointValue2(-1), 3, 3, 3, 0));

    mesh.SetNormal(2, CUnitVector3d(0, 0, 1));
    EXPECT_TRUE(UnitNear(mesh.GetNormal(-2), 0, 0, 1, 0));
    EXPECT_FALSE(mesh.GetNormal(11).IsNonZero());

    // Without content flags normals are not looked up.
    CPolygonMesh bare;
    bare.SetNormal(1, CUnitVector3d(1, 0, 0));
    EXPECT_FALSE(bare.GetNormal(1).IsNonZero());
}

TEST(PolygonMeshTest, TransformMovesPointsAndTurnsNormalsLikePlanes)
{
    CPolygonMesh mesh(CPolygonMesh::kNormals | CPolygonMesh::kValues1);
    mesh.AddPoint(CPoint3d(1, 1, 1));
    mesh.SetNormal(1, CUnitVector3d(1, 1, 0));
    mesh.SetPointValue1(1, CPoint3d(0.5, 0.5, 1));
    // The normal's x is divided by 2, not multiplied: (1, 1, 0) becomes (0.5, 1, 0), which is (1,
    // 2, 0)/√5 at unit length.
    mesh.Transform(CTransformation::Scaling(2, 1, 1));
    EXPECT_TRUE(PointNear(mesh.GetPoint(1), 2, 1, 1));
    // The plane x + y = 0 stretched along x is x/2 + y = 0.
    EXPECT_TRUE(UnitNear(mesh.GetNormal(1), 1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0, 1e-15));
    EXPECT_TRUE(PointNear(mesh.GetPointValue1(1), 0.5, 0.5, 1, 0));
}

} // namespace
} // namespace tavrel::geometry
