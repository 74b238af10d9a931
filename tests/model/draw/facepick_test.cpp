#include <gtest/gtest.h>

#include <cmath>

#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "tests/support/face_helpers.h"

using namespace tavrel::geometry;

namespace
{

// Picks through a square aperture of half-width 0.1 around the pick ray's foot in the plane z = 0,
// as a view looking down -z sees it.
class FacePick : public kvtest::FaceViewTest
{
protected:
    void SetUp() override
    {
        kvtest::FaceViewTest::SetUp();
        AimAt(1.0, 1.0);
        pick.answers.testPoint = [this](const CPoint3d& p) { return Inside(p) ? 1 : 0; };
        pick.answers.testSegment = [this](const CPoint3d& a, const CPoint3d& b)
        {
            for (int i = 0; i <= 1000; ++i)
                if (Inside(CPoint3d(a.m_x + (b.m_x - a.m_x) * i / 1000.0,
                                    a.m_y + (b.m_y - a.m_y) * i / 1000.0,
                                    a.m_z + (b.m_z - a.m_z) * i / 1000.0)))
                    return 1;
            return 0;
        };
        pick.answers.testBoundingBox = [](const CBoundingBox3d&) { return 1; };
    }

    void AimAt(double x, double y)
    {
        m_x = x;
        m_y = y;
        pick.answers.worldRay = CRay3d(CPoint3d(x, y, 10), CUnitVector3d(0, 0, -1));
        const double h = 0.01;
        pick.answers.corners[0] = CPoint3d(x - h, y - h, 9);
        pick.answers.corners[1] = CPoint3d(x + h, y - h, 9);
        pick.answers.corners[2] = CPoint3d(x + h, y + h, 9);
        pick.answers.corners[3] = CPoint3d(x - h, y + h, 9);
    }

    bool Inside(const CPoint3d& p) const
    {
        return std::fabs(p.m_x - m_x) <= 0.1 && std::fabs(p.m_y - m_y) <= 0.1;
    }

    kvtest::RecordingPickHelper pick{&view};
    double m_x = 0.0;
    double m_y = 0.0;
};

TEST_F(FacePick, InteriorVertexAndEdgeEachReportTheirElement)
{
    CFace* pFace = Square(0, 0, 2);
    EXPECT_EQ(pFace->Pick(pick), 1);
    ASSERT_EQ(pick.pickedEntities.size(), 1u);
    EXPECT_EQ(pick.pickedEntities[0], pFace);

    // Seen edge-on the pick ray never meets the plane: the boundary test finds the vertex, else the edge.
    struct Case
    {
        const char* name;
        double x, y;
        CEntity* pExpected;
    };
    const Case cases[] = {
        {"corner", 2.0, 0.0, V({2, 0, 0})},
        {"middle of the bottom edge", 1.0, 0.0, E({0, 0, 0}, {2, 0, 0})},
        {"far outside", 5.0, 5.0, nullptr},
    };
    for (const Case& c : cases)
    {
        AimAt(c.x, c.y);
        pick.answers.worldRay = CRay3d(CPoint3d(c.x, c.y - 10, 0), CUnitVector3d(0, 1, 0));
        pick.pickedEntities.clear();
        EXPECT_EQ(pFace->Pick(pick), c.pExpected != nullptr ? 1 : 0) << c.name;
        if (c.pExpected != nullptr)
        {
            EXPECT_EQ(pick.pickedEntities, std::vector<CEntity*>{c.pExpected}) << c.name;
        }
    }

    // The nearest boundary element of a hit point.
    EXPECT_EQ(pFace->FindNearestBoundaryElement(CPoint3d(2, 2, 0)), V({2, 2, 0}));
    EXPECT_EQ(pFace->FindNearestBoundaryElement(CPoint3d(2, 1.2, 0)), E({2, 0, 0}, {2, 2, 0}));
    EXPECT_EQ(pFace->FindNearestBoundaryElement(CPoint3d(1, 1, 0)), pFace);
    EXPECT_EQ(pFace->FindNearestBoundaryElement(CPoint3d(2.0005, 2.0005, 0)), V({2, 2, 0}));
}

TEST_F(FacePick, InvisibleOrOutOfTheBoxFacesAreNotHit)
{
    CFace* pFace = Square(0, 0, 2);
    pick.answers.isElementVisible = [](CDrawingElement*) { return false; };
    EXPECT_EQ(pFace->Pick(pick), 0);
    pick.answers.isElementVisible = nullptr;
    pick.answers.testBoundingBox = [](const CBoundingBox3d&) { return 0; };
    EXPECT_EQ(pFace->Pick(pick), 0);
    EXPECT_TRUE(pick.pickedEntities.empty());
}

TEST_F(FacePick, ActiveSectionPlanes)
{
    CFace* pFace = Square(0, 0, 2);
    CActiveSectionPlaneStack stack;
    view.answers.pSectionPlaneStack = &stack;

    // A face lying in an active plane is never picked.
    CSectionPlane inPlane(CPlane(0, 0, 1, 0));
    stack.Push(&inPlane, false);
    EXPECT_EQ(pFace->Pick(pick), 2);
    pick.answers.pickMethod = kPickWindow;
    EXPECT_EQ(pFace->Pick(pick), 2);
    stack.Pop(false);

    // Keeps x < 1: a window holding the kept half selects the face, the whole face needs more.
    CSectionPlane cut(CPlane(-1, 0, 0, 1));
    pick.answers.testPoint = [](const CPoint3d& p) { return p.m_x <= 1.5 ? 1 : 0; };
    EXPECT_EQ(pFace->Pick(pick), 0);
    stack.Push(&cut, false);
    EXPECT_EQ(pFace->Pick(pick), 1);
    // A point pick where the plane cut the face away.
    pick.answers.pickMethod = kPickPoint;
    AimAt(1.5, 1.0);
    EXPECT_EQ(pFace->PickPlanar(pick), 2);
    // The boundary of the kept part: the cut's own side is no edge, the kept bottom edge is.
    AimAt(0.5, 0.0);
    pick.answers.worldRay = CRay3d(CPoint3d(0.5, -10, 0), CUnitVector3d(0, 1, 0));
    pick.answers.testPoint = [this](const CPoint3d& p) { return Inside(p) ? 1 : 0; };
    pick.pickedEntities.clear();
    EXPECT_EQ(pFace->Pick(pick), 1);
    EXPECT_EQ(pick.pickedEntities, std::vector<CEntity*>{E({0, 0, 0}, {2, 0, 0})});
    stack.Pop(false);
}

TEST_F(FacePick, DepthRangeAlongThePickRay)
{
    // A face sloping up along x: z = x / 2.
    CFace* pFace = Face({{0, -1, 0}, {2, -1, 1}, {2, 1, 1}, {0, 1, 0}},
                        CPlane(CPoint3d(0, 0, 0), CUnitVector3d(-0.5, 0, 1)));
    AimAt(1.0, 0.0);
    double dNear = 0, dFar = 0;
    ASSERT_TRUE(pFace->GetPickDepth(pick, dNear, dFar));
    // A corner ray (1 + 0.01 s, y, 10 - s) meets z = x / 2 at depth s = 9.5 / (1 +- 0.005).
    EXPECT_NEAR(dNear, 9.5 / 1.005, 1e-9);
    EXPECT_NEAR(dFar, 9.5 / 0.995, 1e-9);

    // Aimed beside the face: the corners miss it and no edge crosses the aperture.
    AimAt(5.0, 0.0);
    ASSERT_TRUE(pFace->GetPickDepth(pick, dNear, dFar));
    EXPECT_GT(dNear, dFar);

    // Seen edge-on by a parallel camera the corner rays run along the plane.
    viewDefinition.SetPerspective(false);
    CFace* pWall = Face({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, CPlane(0, -1, 0, 0));
    AimAt(1.0, 0.0);
    EXPECT_FALSE(pWall->GetPickDepth(pick, dNear, dFar));
}

} // namespace
