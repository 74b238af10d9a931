#include "model/algorithms/vertexnormalcalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "geometry/polygonmesh.h"
#include "model/algorithms/facetomesh.h"
#include "model/components/component.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tests/support/face_helpers.h"
#include "tests/support/merge_helpers.h"

using namespace tavrel::geometry;

namespace
{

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
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pNormals->ComputeNormal(pUse).IsEqual(pFace->GetNormal(), 1e-12));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`0'"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pNormals->GetNormal(5).IsNonZero());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
}

namespace
{

using P = CPoint3d;

class SmoothFans : public kvtest::FaceViewTest
{
public:
    CComponent* Root() const { return m_pModel->GetRootComponent(); }
    CVertexNormalCalculator& Normals() const { return *Root()->GetVertexNormals(); }

    // A face through the corners, its plane taken from the first three.
    CFace* Facet(std::initializer_list<P> corners)
    {
        std::vector<P> p(corners);
        return Face(corners, CPlane(p[0], p[1], p[2]));
    }
    void Smooth(const P& a, const P& b) { E(a, b)->SetSmooth(true); }

    // The face's corner at the vertex at p.
    static CEdgeUse* CornerAt(CFace* pFace, const P& p)
    {
        CLoop* pLoop = pFace->GetOuterLoop();
        CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
        for (int k = 0; k < pLoop->CountEdges(); ++k, pUse = pUse->GetNext())
            if (pUse->GetStart()->GetPosition().IsEqual(p, 1e-9))
                return pUse;
        return nullptr;
    }
    CUnitVector3d NormalAt(CFace* pFace, const P& p) const
    {
        return Normals().ComputeNormal(CornerAt(pFace, p));
    }
    static int IndexAt(CFace* pFace, const P& p) { return CornerAt(pFace, p)->GetNormalIndex(); }
};

TEST_F(SmoothFans, WithoutSmoothEdgesEveryCornerKeepsItsFaceNormal)
{
    CFace* pTop = Facet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CFace* pSide = Facet({{0, 0, 0}, {0, 1, 0}, {0, 1, -1}, {0, 0, -1}});
    CornerAt(pTop, P(1, 0, 0))->SetNormalIndex(7);
    pTop->SetSmoothShading(true);
    Normals().Calculate(Root());
    EXPECT_TRUE(Normals().IsValid());
    EXPECT_EQ(Normals().CountNormals(), 0);
    EXPECT_EQ(IndexAt(pTop, P(1, 0, 0)), 0) << "the reset clears old indices";
    EXPECT_FALSE(pTop->HasSmoothShading());
    EXPECT_TRUE(NormalAt(pSide, P(0, 1, 0)).IsEqual(pSide->GetNormal(), 1e-12));

    // Valid tables are not computed again, until caching is off.
    Smooth({0, 0, 0}, {0, 1, 0});
    Normals().Calculate(Root());
    EXPECT_EQ(Normals().CountNormals(), 0);
    Normals().Clear();
    Normals().SetNoCache(true);
    Normals().Calculate(Root());
    EXPECT_FALSE(Normals().IsValid());
    EXPECT_EQ(Normals().CountNormals(), 2);
    Normals().Calculate(Root());
    EXPECT_EQ(Normals().CountNormals(), 2) << "rebuilt, not appended";
}

TEST_F(SmoothFans, AFoldAlongOneSmoothEdgeSharesAnAngleWeightedNormalAtEachEnd)
{
    // The top is a triangle: 45 degrees at the origin, 90 at (0, 1, 0); the side is square.
    CFace* pTop = Facet({{0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CFace* pSide = Facet({{0, 0, 0}, {0, 1, 0}, {0, 1, -1}, {0, 0, -1}});
    ASSERT_TRUE(pSide->GetNormal().IsEqual(CUnitVector3d(-1, 0, 0), 1e-12));
    Smooth({0, 0, 0}, {0, 1, 0});
    Normals().Calculate(Root());
    ASSERT_EQ(Normals().CountNormals(), 2);
    EXPECT_TRUE(pTop->HasSmoothShading());
    EXPECT_TRUE(pSide->HasSmoothShading());

    struct Case
    {
        P corner;
        CUnitVector3d expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, CUnitVector3d(-2, 0, 1)}, // weights π/4 (top) and π/2 (side)
        {{0, 1, 0}, CUnitVector3d(-1, 0, 1)}, // both π/2
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.corner.m_y);
        EXPECT_GT(IndexAt(pTop, c.corner), 0);
        EXPECT_EQ(IndexAt(pTop, c.corner), IndexAt(pSide, c.corner));
        EXPECT_TRUE(NormalAt(pTop, c.corner).IsEqual(c.expected, 1e-9));
        EXPECT_TRUE(NormalAt(pSide, c.corner).IsEqual(c.expected, 1e-9));
    }
    // Corners away from the smooth edge keep their face normals.
    EXPECT_EQ(IndexAt(pTop, P(1, 1, 0)), -1);
    EXPECT_EQ(IndexAt(pSide, P(0, 0, -1)), -1);
}

TEST_F(SmoothFans, ANeighbourTurnedTheOtherWayIsReversedAndWeighsWithItsInnerAngle)
{
    CFace* pTop = Facet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // The same side as a fold's, wound the other way: its normal points into the fold (+x).
    CFace* pSide = Facet({{0, 0, 0}, {0, 0, -1}, {0, 1, -1}, {0, 1, 0}});
    ASSERT_TRUE(pSide->GetNormal().IsEqual(CUnitVector3d(1, 0, 0), 1e-12));
    Smooth({0, 0, 0}, {0, 1, 0});
    Normals().Calculate(Root());
    ASSERT_EQ(Normals().CountNormals(), 2);
    for (const P& corner : {P(0, 0, 0), P(0, 1, 0)})
    {
        // Both corners are right angles, so the shared normal bisects the fold; each face reads it
        // on its own side.
        EXPECT_TRUE(NormalAt(pTop, corner).IsEqual(CUnitVector3d(-1, 0, 1), 1e-9));
        EXPECT_TRUE(NormalAt(pSide, corner).IsEqual(CUnitVector3d(1, 0, -1), 1e-9));
    }
}

TEST_F(SmoothFans, CoplanarSmoothFacesKeepTheirFaceNormals)
{
    CFace* pLeft = Facet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CFace* pRight = Facet({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}});
    Smooth({1, 0, 0}, {1, 1, 0});
    Normals().Calculate(Root());
    EXPECT_EQ(Normals().CountNormals(), 0);
    for (CFace* pFace : {pLeft, pRight})
    {
        EXPECT_FALSE(pFace->HasSmoothShading());
        CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
        for (int k = 0; k < 4; ++k, pUse = pUse->GetNext())
            EXPECT_EQ(pUse->GetNormalIndex(), -1);
    }
}

// n triangles around an apex above the origin, their spokes smooth; one of them may be a
// quadrilateral (the midpoint of its base edge added).
struct Pyramid
{
    int sides;
    double height;
    bool bWithQuad;
    bool bApexShares;
};

class PyramidApex : public SmoothFans, public testing::WithParamInterface<Pyramid>
{
};

TEST_P(PyramidApex, SharesOneNormalUnlessItIsAConeOfEqualSteepTriangles)
{
    const Pyramid& pyramid = GetParam();
    const P apex(0, 0, pyramid.height);
    auto base = [&](int i)
    {
        const double a = 2.0 * std::numbers::pi * (i % pyramid.sides) / pyramid.sides;
        return P(std::cos(a), std::sin(a), 0);
    };
    std::vector<CFace*> faces;
    for (int i = 0; i < pyramid.sides; ++i)
    {
        const P a = base(i), b = base(i + 1);
        if (pyramid.bWithQuad && i == 0)
            faces.push_back(Facet({apex, a, P((a.m_x + b.m_x) / 2, (a.m_y + b.m_y) / 2, 0), b}));
        else
            faces.push_back(Facet({apex, a, b}));
        Smooth(apex, a);
    }
    Normals().Calculate(Root());
    const int first = IndexAt(faces[0], apex);
    for (CFace* pFace : faces)
    {
        EXPECT_TRUE(pFace->HasSmoothShading());
        EXPECT_EQ(IndexAt(pFace, apex), first);
    }
    if (pyramid.bApexShares)
    {
        EXPECT_GT(first, 0);
        EXPECT_TRUE(NormalAt(faces[3], apex).IsEqual(CUnitVector3d(0, 0, 1), 1e-9));
    }
    else
    {
        EXPECT_EQ(first, -1);
        EXPECT_TRUE(NormalAt(faces[3], apex).IsEqual(faces[3]->GetNormal(), 1e-12));
    }
}

INSTANTIATE_TEST_SUITE_P(Apexes, PyramidApex,
                         testing::Values(Pyramid{8, 1.0, false, false},  // faces 47 degrees off the axis
                                         Pyramid{8, 1.0, true, true},    // one face is not a triangle
                                         Pyramid{8, 0.2, false, true},   // faces 12 degrees off the axis
                                         Pyramid{5, 1.0, false, true})); // fewer than six faces

TEST_F(SmoothFans, AWalkAroundAVertexStopsAfterAThousandSteps)
{
    // 1200 smooth triangles around one vertex: the walk gives up before it closes.
    const int n = 1200;
    const P apex(0, 0, 0.1);
    std::vector<CFace*> faces;
    for (int i = 0; i < n; ++i)
    {
        // The last triangle closes the ring on the first corner.
        const double a = 2.0 * std::numbers::pi * i / n, b = 2.0 * std::numbers::pi * ((i + 1) % n) / n;
        const P pa(std::cos(a), std::sin(a), 0), pb(std::cos(b), std::sin(b), 0);
        faces.push_back(Facet({apex, pa, pb}));
        Smooth(apex, pa);
    }
    testing::internal::CaptureStderr();
    Normals().Calculate(Root());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("`hard == 1'"), std::string::npos);
    for (CFace* pFace : faces)
        EXPECT_GT(IndexAt(pFace, apex), 0);
}

// Faces around smooth edges where one of them is degenerate: a loop that runs out along an edge and
// straight back, or a corner that is not a number. The good faces' corners get the normals the fold
// alone would give them; the degenerate corners get their face's normal.
struct DegenerateFan
{
    const char* name;
    std::vector<std::vector<P>> faces;
    std::vector<CPlane> planes;
    std::vector<std::pair<P, P>> smooth;
    struct Corner
    {
        size_t face;
        P at;
        CUnitVector3d normal;
    };
    std::vector<Corner> expected;
};

class DegenerateFans : public SmoothFans, public testing::WithParamInterface<DegenerateFan>
{
};

TEST_P(DegenerateFans, GiveEveryGoodCornerItsFansNormal)
{
    const DegenerateFan& fan = GetParam();
    std::vector<CFace*> faces;
    for (size_t i = 0; i < fan.faces.size(); ++i)
    {
        std::vector<CEdge*> edges;
        const std::vector<P>& corners = fan.faces[i];
        for (size_t k = 0; k < corners.size(); ++k)
            edges.push_back(E(corners[k], corners[(k + 1) % corners.size()]));
        faces.push_back(new CFace(static_cast<int>(edges.size()), edges.data(), fan.planes[i]));
        Root()->AddElement(faces.back());
    }
    for (const auto& [a, b] : fan.smooth)
        Smooth(a, b);
    testing::internal::CaptureStderr();
    Normals().Calculate(Root());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const DegenerateFan::Corner& corner : fan.expected)
    {
        // Every corner of the face at that point: a face that meets itself has two there.
        CLoop* pLoop = faces[corner.face]->GetOuterLoop();
        CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
        int found = 0;
        for (int k = 0; k < pLoop->CountEdges(); ++k, pUse = pUse->GetNext())
            if (pUse->GetStart()->GetPosition() == corner.at)
            {
                ++found;
                EXPECT_TRUE(Normals().ComputeNormal(pUse).IsEqual(corner.normal, 1e-9))
                    << "face " << corner.face << " at " << corner.at.m_x << ", " << corner.at.m_y << ", "
                    << corner.at.m_z;
            }
        EXPECT_GT(found, 0);
    }
}

const P kA(0, 0, 0), kB(2, 0, 0), kC(0, 2, 0), kTip(-1, 3, 0), kD(0, 0, -1), kE(2, 0, -1);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const CPlane kTop(0, 0, 1, 0), kSide(0, -1, 0, 0), kBack(-1, 0, 0, 0);
const CUnitVector3d kUp(0, 0, 1), kFront(0, -1, 0), kAtA(0, -1, 1), kAtB(0, -2, 1);

INSTANTIATE_TEST_SUITE_P(
    Degenerate, DegenerateFans,
    testing::Values(
        // The top triangle has a smooth spur from its corner at C, its list starting at the spur's tip;
        // it folds over the side along AB (90 degrees at A, 45 at B on the top, 90 on the side).
        DegenerateFan{
            "spur",
            {{kTip, kC, kA, kB, kC}, {kA, kD, kE, kB}},
            {kTop, kSide},
            {{kA, kB}, {kC, kTip}},
            {{0, kA, kAtA}, {1, kA, kAtA}, {0, kB, kAtB}, {1, kB, kAtB}, {0, kC, kUp}, {0, kTip, kUp}}},
        // A face with no area that runs from A to B to C and back to B along smooth AB.
        DegenerateFan{"out and back",
                      {{kA, kB, kC, kB}},
                      {kTop},
                      {{kA, kB}},
                      {{0, kA, kUp}, {0, kB, kUp}, {0, kC, kUp}}},
        // A third face behind the side, across smooth AD, with a corner that is not a number.
        DegenerateFan{"not a number",
                      {{kA, kB, kC}, {kA, kD, kE, kB}, {kA, P(0, 1, kNaN), kD}},
                      {kTop, kSide, kBack},
                      {{kA, kB}, {kA, kD}},
                      {{0, kA, kAtA}, {1, kA, kAtA}, {0, kB, kAtB}, {1, kB, kAtB}, {1, kD, kFront}}}),
    [](const testing::TestParamInfo<DegenerateFan>& info)
    {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace

TEST_F(SmoothFans, DrawingTheComponentFillsItsTableOnce)
{
    CFace* pTop = Facet({{0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Facet({{0, 0, 0}, {0, 1, 0}, {0, 1, -1}, {0, 0, -1}});
    Smooth({0, 0, 0}, {0, 1, 0});
    Root()->Draw(&view);
    EXPECT_TRUE(Normals().IsValid());
    EXPECT_EQ(Normals().CountNormals(), 2);
    EXPECT_TRUE(pTop->HasSmoothShading());
    Root()->Draw(&view);
    EXPECT_EQ(Normals().CountNormals(), 2) << "a valid table is not built again";
}
