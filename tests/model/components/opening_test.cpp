/*
 * Checks how component instances glued to a wall face cut holes in it, and that area, point
 * classification, tessellation and clipping agree about those holes. The fixture builds a 10 by 10
 * wall in z = 0; Window makes a definition with a rectangular outline, and Glue places an instance
 * and ties it to the wall through a relationship. Enum then collects the opening loops of the
 * wall, and is called again whenever a test has changed what is glued, cutting or hidden. Expected
 * areas are 100 less the windows, which the tests place so that they do not overlap.
 */
#include "model/components/opening.h"
#include "platform/glu/tessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/polygon2d.h"
#include "geometry/transformation.h"
#include "model/algorithms/facetesselator.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/draw/faceclipper.h"
#include "model/entity/relationship.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tests/support/merge_helpers.h"

using namespace tavrel::geometry;

namespace
{

// Sums the triangles the tessellator hands out.
class AreaTesselator : public CFaceTesselator
{
public:
    using CFaceTesselator::CFaceTesselator;
    // The record starts with the x, y and z of the point; only these are kept.
    void Vertex(const double* pRecord) override { m_points.emplace_back(pRecord[0], pRecord[1], pRecord[2]); }
    // Three successive points make a triangle, measured as half the length of a cross product.
    // That is never negative, so a hole wrongly filled with triangles adds to the sum instead of
    // cancelling out.
    double Area() const
    {
        double area = 0.0;
        // Written as i + 2 < size because size - 2 would wrap around for an empty list; an
        // incomplete last triangle is ignored.
        for (size_t i = 0; i + 2 < m_points.size(); i += 3)
            area += 0.5 * (m_points[i + 1] - m_points[i]).Cross(m_points[i + 2] - m_points[i]).Length();
        return area;
    }
    std::vector<CPoint3d> m_points;
};

class Openings : public TopologyTest
{
public:
    void SetUp() override
    {
        TopologyTest::SetUp();
        m_pWall = Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    }

    // A definition whose outline in its own z = 0 is the rectangle; it cuts openings when asked.
    CComponentDefinition* Window(bool bCut, double x0, double y0, double x1, double y1)
    {
        CString name(u"Window");
        CComponentDefinition* pDefinition =
            CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
        Root()->GetDefinitions()->AddDefinition(pDefinition, false);
        const CPoint3d corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : corners)
            vertices.push_back(new CVertex(p));
        // Neighbouring edges share a vertex object, and the modulo joins corner 3 back to corner
        // 0, so the four edges form one closed outline.
        for (size_t i = 0; i < 4; ++i)
            pDefinition->AddEntity(new CEdge(vertices[i], vertices[(i + 1) % 4], false));
        pDefinition->GetBehavior()->SetCutOpening(bCut);
        return pDefinition;
    }

    // pIn may be the root or another definition; the latter nests one window in another, with t
    // relative to the outer one.
    CComponentInstance* Place(CComponentDefinition* pDefinition, CComponent* pIn, const CTransformation& t)
    {
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        pIn->AddEntity(pInstance);
        pInstance->SetTransform(t);
        return pInstance;
    }

    // The wall has to be the driving end and the instance the driven one: openings are looked up
    // from the face that drives.
    CComponentInstance* Glue(CComponentDefinition* pDefinition, const CTransformation& t)
    {
        CComponentInstance* pInstance = Place(pDefinition, Root(), t);
        auto* pGlue = new CRelationship;
        pGlue->SetDriving(m_pWall);
        pGlue->SetDriven(pInstance);
        Root()->GetRelationships()->AddRelationship(pGlue);
        return pInstance;
    }

    // The caller owns the enumeration that EnumOpeningLoops returns, hence the unique_ptr.
    std::unique_ptr<CEnumOpeningLoopFace> Enum()
    {
        return std::unique_ptr<CEnumOpeningLoopFace>(EnumOpeningLoops(m_pWall, nullptr));
    }

    // Measures the wall from its triangles, independently of CFace::GetArea, so the two results
    // can be held against each other.
    double TessellatedArea()
    {
        AreaTesselator tesselator(m_pWall);
        tesselator.Tesselate(nullptr, true, false);
        return tesselator.Area();
    }

    CFace* m_pWall = nullptr;
};

// Leaves z at 0, which keeps a window in the plane of the wall.
CTransformation Move(double x, double y)
{
    return CTransformation::Translation(CVector3d(x, y, 0));
}

TEST_F(Openings, NothingGluedGivesAnEmptyEnumeration)
{
    auto loops = Enum();
    EXPECT_EQ(loops->GetFace(), m_pWall);
    EXPECT_EQ(loops->GetCount(), 0);
    EXPECT_EQ(loops->GetEdgeCount(), 0);
    COpeningLoop* pLoop = nullptr;
    // With nothing to hand out, Next returns false and the caller's pointer stays null.
    EXPECT_FALSE(loops->Next(pLoop));
    EXPECT_EQ(pLoop, nullptr);
    EXPECT_NEAR(m_pWall->GetArea(), 100.0, 1e-9);
    EXPECT_NEAR(TessellatedArea(), 100.0, 1e-9);
}

TEST_F(Openings, WindowCutsTheWallWhileItCutsAndShows)
{
    CComponentDefinition* pWindow = Window(true, 0, 0, 2, 1);
    // The 2 by 1 window covers x from 3 to 5 and y from 4 to 5.
    CComponentInstance* pInstance = Glue(pWindow, Move(3, 4));
    struct Step
    {
        const char* name;
        bool bCut;
        bool bHidden;
        int loops;
    };
    // The steps run in order on the same instance, so the last one also shows that hiding can be
    // undone.
    const Step steps[] = {
        {"cutting", true, false, 1},
        {"not cutting", false, false, 0},
        {"hidden", true, true, 0},
        {"shown again", true, false, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        pWindow->GetBehavior()->SetCutOpening(s.bCut);
        pInstance->SetHidden(s.bHidden);
        auto loops = Enum();
        ASSERT_EQ(loops->GetCount(), s.loops);
        EXPECT_EQ(loops->GetEdgeCount(), 4 * s.loops);
        // One loop takes 2 from the wall, leaving 98; without a loop the full 100 remains.
        const double hole = 2.0 * s.loops;
        EXPECT_NEAR(m_pWall->GetArea(), 100.0 - hole, 1e-9);
        EXPECT_NEAR(TessellatedArea(), 100.0 - hole, 1e-9);
        // A point inside the window lies outside the wall unless openings are ignored.
        const int inside = m_pWall->ClassifyPoint(CPoint3d(4, 4.5, 0), 1e-6, false);
        EXPECT_EQ(inside, s.loops != 0 ? 8 : 1);
        EXPECT_EQ(m_pWall->ClassifyPoint(CPoint3d(4, 4.5, 0), 1e-6, true), 1);
        if (s.loops == 0)
            continue;
        COpeningLoop* pLoop = loops->GetAt(0);
        ASSERT_NE(pLoop, nullptr);
        EXPECT_EQ(pLoop->GetRelationship()->GetDriven(), pInstance);
        EXPECT_EQ(pLoop->GetDefinition(), pWindow);
        // Negative because the outline winds against the wall's own loop, as a hole must.
        EXPECT_NEAR(pLoop->GetArea(nullptr), -2.0, 1e-9);
        // Doubling both directions multiplies the area by four, from -2 to -8, and keeps the sign.
        const CTransformation twice = CTransformation::Scaling(2.0);
        EXPECT_NEAR(pLoop->GetArea(&twice), -8.0, 1e-9);
        // x = 3 is the window's left side. The tolerance of 0 makes this an exact comparison with
        // 2, the result for a point on an edge.
        EXPECT_NEAR(m_pWall->ClassifyPoint(CPoint3d(3, 4.5, 0), 1e-6, false), 2, 0)
            << "on the opening's edge";
    }
}

TEST_F(Openings, MirroredWindowFlipsAndStillCutsAHole)
{
    CComponentDefinition* pWindow = Window(true, 0, 0, 2, 1);
    Glue(pWindow, Move(2, 2));
    // The scaling applies first and turns x from 0..2 into -2..0; the move then puts the window at
    // x 6..8, y 6..7, clear of the first one at x 2..4, y 2..3.
    Glue(pWindow, Move(8, 6) * CTransformation::Scaling(-1.0, 1.0, 1.0));
    auto loops = Enum();
    ASSERT_EQ(loops->GetCount(), 2);
    // Mirroring reverses the winding of an outline. The flip makes up for it, which is why both
    // areas below come out as -2.
    EXPECT_NE(loops->GetAt(0)->GetFlip(), loops->GetAt(1)->GetFlip());
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(loops->GetAt(i)->GetArea(nullptr), -2.0, 1e-9);
    EXPECT_NEAR(m_pWall->GetArea(), 96.0, 1e-9);
    EXPECT_NEAR(TessellatedArea(), 96.0, 1e-9) << "both outlines wind as holes";
}

TEST_F(Openings, NestedCuttingInstancesComposeBothTransforms)
{
    CComponentDefinition* pPane = Window(true, 0, 0, 1, 1);
    CComponentDefinition* pFrame = Window(true, 0, 0, 2, 2);
    // The pane sits at (5, 0) in the frame and the frame at (1, 3) on the wall, so the pane lands
    // at x 6..7, y 3..4, outside the frame's own x 1..3.
    Place(pPane, pFrame, Move(5, 0));
    Glue(pFrame, Move(1, 3));
    auto loops = Enum();
    ASSERT_EQ(loops->GetCount(), 2);
    // Loop 1 is the pane's outline, as its corners below show, yet it names the frame, since the
    // frame is what is glued.
    EXPECT_EQ(loops->GetAt(1)->GetDefinition(), pFrame) << "the relationship's instance";
    // Three doubles for each of the four corners.
    std::vector<double> corners(3 * 4);
    loops->GetAt(1)->GetVertexData(corners.data(), false);
    CBoundingBox3d box;
    for (int i = 0; i < 4; ++i)
        box.Add(CPoint3d(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]));
    EXPECT_EQ(box.GetMin(), CPoint3d(6, 3, 0));
    EXPECT_EQ(box.GetMax(), CPoint3d(7, 4, 0));
    EXPECT_NEAR(TessellatedArea(), 100.0 - 4.0 - 1.0, 1e-9);
}

TEST_F(Openings, DefinitionInsideItselfStops)
{
    CComponentDefinition* pWindow = Window(true, 0, 0, 1, 1);
    // Only a crafted file can nest a definition in itself.
    CComponentInstance* pSelf = Place(pWindow, pWindow, Move(2, 0));
    Glue(pWindow, Move(1, 1));
    auto loops = Enum();
    // The outer outline counts once; the instance nested in its own definition adds no loop, and
    // the walk ends there.
    EXPECT_EQ(loops->GetCount(), 1);
    // Undone by hand: nothing in the model can take such a cycle apart.
    pWindow->RemoveInstance(pSelf);
    pSelf->SetDefinition(nullptr);
}

TEST_F(Openings, ContainmentAndBadIndices)
{
    Glue(Window(true, 0, 0, 2, 1), Move(3, 4));
    auto loops = Enum();
    ASSERT_EQ(loops->GetCount(), 1);
    COpeningLoop* pLoop = loops->GetAt(0);
    CPolygon2d wall;
    m_pWall->GetOuterLoop()->ProjectToPolygon(m_pWall->GetPlane(), wall, nullptr);
    COpening opening;
    // Holds for any polygon, as there is no loop that could lie outside it.
    EXPECT_TRUE(opening.IsInsidePolygon(wall)) << "an unbound opening has no loops";
    ASSERT_TRUE(COpening::InitFromRelationship(pLoop->GetRelationship(), nullptr, &opening));
    EXPECT_TRUE(opening.IsInsidePolygon(wall));
    EXPECT_TRUE(pLoop->IsInsidePolygon(wall));
    // A window touching the wall's edge is not strictly inside.
    Glue(Window(true, 0, 0, 2, 1), Move(0, 7));
    auto both = Enum();
    ASSERT_EQ(both->GetCount(), 2);
    EXPECT_FALSE(both->GetAt(1)->IsInsidePolygon(wall));
    // Two loops are held, so 2 is the first index past the end.
    for (int index : {2, -1})
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(both->GetAt(index), nullptr) << index;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "failed assertion `index >= 0 && index < (int) m_openingLoops.size()'"),
                  std::string::npos)
            << index;
    }
    // The wall as driven entity is no face-glued opening: reported.
    CRelationship reversed;
    testing::internal::CaptureStderr();
    // An enumeration object comes back even here, with a null face and no loops, so a caller need
    // not test for null.
    std::unique_ptr<CEnumOpeningLoopFace> none(EnumOpeningLoops(&reversed, nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(none->GetFace(), nullptr);
    EXPECT_EQ(none->GetCount(), 0);
}

TEST_F(Openings, OnlyOutlinesOfThreeEdgesOrMoreBecomeContours)
{
    Glue(Window(true, 0, 0, 2, 1), Move(3, 4));
    auto loops = Enum();
    ASSERT_EQ(loops->GetCount(), 1);
    // Only a loop of three edges or more gives GLU a contour, and so triangles.
    auto* pA = new CVertex(CPoint3d(1, 1, 0));
    auto* pB = new CVertex(CPoint3d(2, 1, 0));
    // Two edges running from A to B and back close a loop that encloses nothing.
    CEdge* pair[2] = {Edge(pA, pB), Edge(pB, pA)};
    auto* pShort = new CLoop(2, pair, CVector3d(0, 0, 1));
    COpeningLoop two(loops->GetAt(0)->GetRelationship(), CTransformation(), false, pShort);
    struct Counter : platform::glu::TessellationSink
    {
        // Asking for edge flags makes GLU deliver separate triangles instead of strips and fans,
        // which gives the vertex count below a fixed meaning.
        unsigned callbacks() const override { return kVertex | kEdgeFlag | kError; }
        void vertex(void*) override { ++m_vertices; }
        void error(unsigned) override { ++m_errors; }
        int m_vertices = 0;
        int m_errors = 0;
    };
    platform::glu::Tessellator tess;
    Counter fromTwo;
    tess.beginPolygon(fromTwo);
    two.AddContour(tess, false);
    tess.endPolygon();
    EXPECT_EQ(fromTwo.m_vertices, 0);
    Counter fromWindow;
    tess.beginPolygon(fromWindow);
    loops->GetAt(0)->AddContour(tess, true);
    tess.endPolygon();
    // The four-cornered window splits into two triangles of three vertices each.
    EXPECT_EQ(fromWindow.m_vertices, 6);
    EXPECT_EQ(fromWindow.m_errors, 0);
    // This loop was made by hand and belongs to no face, so the test erases it.
    pShort->Erase();
}

} // namespace

namespace
{

TEST_F(Openings, TheFaceClipperTakesOpeningsAsHolesWithoutEdges)
{
    Glue(Window(true, 0, 0, 2, 1), Move(3, 4));
    CFaceClipper clipper(m_pWall, nullptr, false);
    // Loop 0 is the wall's outline and loop 1 the window's.
    ASSERT_EQ(clipper.GetLoopCount(), 2);
    EXPECT_FALSE(clipper.IsConvex()) << "a wall with an opening is no longer one convex loop";
    // The window's edges belong to its definition and not to the wall, so the clipper gives null
    // for each side of that loop.
    for (int k = 0; k < clipper.GetLoopPointCount(1); ++k)
        EXPECT_EQ(clipper.GetEdge(1, k), nullptr);
    EXPECT_TRUE(clipper.ContainsPoint(CPoint3d(1, 1, 0)));
    EXPECT_FALSE(clipper.ContainsPoint(CPoint3d(4, 4.5, 0))) << "inside the window";

    // The opening cuts the slice through it in two.
    CFaceSegmentList cut;
    // The plane is x = 4, which passes through the window at x 3..5. The slice keeps y 0..4 and
    // 5..10.
    ASSERT_TRUE(cut.SlicePolygon(clipper, CPlane(1, 0, 0, -4)));
    ASSERT_EQ(cut.GetSegmentCount(), 2);

    // With true as last argument the openings are left out, and the square outline alone is convex
    // again.
    CFaceClipper outer(m_pWall, nullptr, true);
    EXPECT_EQ(outer.GetLoopCount(), 1);
    EXPECT_TRUE(outer.IsConvex());
}

} // namespace
