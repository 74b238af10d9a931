#include "model/vertexnormalcalculator.h"

#include <gtest/gtest.h>

#include "common/geometry/polygonmesh.h"
#include "model/component.h"
#include "model/edgeuse.h"
#include "model/face.h"
#include "model/facetomesh.h"
#include "model/loop.h"
#include "model/vertex.h"
#include "tests/model/merge_helpers.h"

using namespace tavrel::geometry;

namespace {

class VertexNormals : public TopologyTest
{
};

} // namespace

TEST_F(VertexNormals, CornersReadTheirTableEntryOnTheSideOfTheirFace)
{
    CFace* pFace = Polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    CVertexNormalCalculator* pNormals = Root()->GetVertexNormals();
    ASSERT_NE(pNormals, nullptr);
    EXPECT_EQ(Root()->GetVertexNormals(), pNormals) << "made once";
    EXPECT_EQ(pNormals->CountNormals(), 0);

    CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
    // Undecided and face-normal corners use the face normal.
    EXPECT_TRUE(pNormals->ComputeNormal(pUse).IsEqual(pFace->GetNormal(), 1e-12));
    pUse->SetNormalIndex(-1);
    EXPECT_TRUE(pNormals->ComputeNormal(pUse).IsEqual(pFace->GetNormal(), 1e-12));

    // A shared entry pointing away from the face is turned to the face's side.
    const CUnitVector3d tilted(0.6, 0.0, -0.8);
    pUse->SetNormalIndex(pNormals->AddNormal(tilted));
    EXPECT_TRUE(pNormals->ComputeNormal(pUse).IsEqual(CUnitVector3d(-0.6, 0.0, 0.8), 1e-12));
    EXPECT_TRUE(pFace->GetVertexNormal(pUse).IsEqual(CUnitVector3d(-0.6, 0.0, 0.8), 1e-12));

    // The mesh builder gives the corner's normal to the point.
    CPolygonMesh mesh(CPolygonMesh::kNormals);
    {
        CFaceToMesh builder(pFace, &mesh);
        builder.Tesselate(nullptr, true, false);
    }
    const int corner = mesh.FindPoint(pUse->GetStart()->GetPosition());
    ASSERT_GT(corner, 0);
    EXPECT_TRUE(mesh.GetNormal(corner).IsEqual(CUnitVector3d(-0.6, 0.0, 0.8), 1e-12));

    // A stale index beyond the table falls back to the face normal.
    pNormals->Clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(pNormals->ComputeNormal(pUse).IsEqual(pFace->GetNormal(), 1e-12));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("`0'"), std::string::npos);
    EXPECT_FALSE(pNormals->GetNormal(5).IsNonZero());
}
