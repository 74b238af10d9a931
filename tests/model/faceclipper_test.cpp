#include <gtest/gtest.h>

#include "model/activesectionplanestack.h"
#include "model/faceclipper.h"
#include "model/sectionplane.h"
#include "tests/model/face_helpers.h"

using namespace tavrel::geometry;

namespace
{

class FaceClipper : public kvtest::FaceViewTest
{
};

TEST_F(FaceClipper, ADiagonalCutKeepsATriangleWhoseCutSideHasNoEdge)
{
    CFace* pFace = Square(0, 0, 2);
    CFaceClipper clipper(pFace, &view, false);
    ASSERT_EQ(clipper.GetLoopCount(), 1);
    ASSERT_EQ(clipper.GetLoopPointCount(0), 4);
    EXPECT_TRUE(clipper.IsConvex());
    // Keeps x + y < 2: the corner (2, 2) goes.
    bool bCut = false;
    ASSERT_TRUE(clipper.ClipToPlane(CPlane(-1, -1, 0, 2), &bCut));
    EXPECT_FALSE(bCut); // the plane runs through two corners: nothing new was made
    ASSERT_EQ(clipper.GetLoopPointCount(0), 3);
    int nullEdges = 0;
    for (int k = 0; k < 3; ++k)
    {
        CPoint3d a, b;
        CEdge* pEdge = clipper.GetEdgePoints(0, k, a, b);
        if (pEdge == nullptr)
        {
            ++nullEdges;
            // The diagonal from (2, 0) to (0, 2).
            EXPECT_NEAR(a.m_x + a.m_y, 2.0, 1e-12);
            EXPECT_NEAR(b.m_x + b.m_y, 2.0, 1e-12);
        }
        else
        {
            EXPECT_TRUE(pEdge == E({0, 0, 0}, {2, 0, 0}) || pEdge == E({0, 2, 0}, {0, 0, 0}));
        }
    }
    EXPECT_EQ(nullEdges, 1);

    // A cut through the middle makes new corners; the kept side piece keeps its edge.
    CFaceClipper half(pFace, &view, false);
    ASSERT_TRUE(half.ClipToPlane(CPlane(-1, 0, 0, 1), &bCut));
    EXPECT_TRUE(bCut);
    EXPECT_EQ(half.GetLoopPointCount(0), 4);

    // Wholly on the cut-away side, or touching the plane along one edge only: nothing is left.
    CFaceClipper gone(pFace, &view, false);
    EXPECT_FALSE(gone.ClipToPlane(CPlane(1, 0, 0, -5), nullptr));
    CFaceClipper touching(pFace, &view, false);
    EXPECT_FALSE(touching.ClipToPlane(CPlane(-1, 0, 0, 0), nullptr));
}

TEST_F(FaceClipper, ContainmentHolesAndTheSectionStack)
{
    CFace* pFace = Square(0, 0, 3);
    Hole(pFace, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}});
    CFaceClipper clipper(pFace, &view, false);
    EXPECT_EQ(clipper.GetLoopCount(), 2);
    EXPECT_FALSE(clipper.IsConvex());
    EXPECT_TRUE(clipper.ContainsPoint(CPoint3d(0.5, 0.5, 0)));
    EXPECT_FALSE(clipper.ContainsPoint(CPoint3d(1.5, 1.5, 0))); // in the hole
    EXPECT_FALSE(clipper.ContainsPoint(CPoint3d(1, 1.5, 0)));   // on the hole's boundary
    EXPECT_FALSE(clipper.ContainsPoint(CPoint3d(0, 1.5, 0)));   // on the outer boundary
    CFaceClipper outerOnly(pFace, &view, true);
    EXPECT_TRUE(outerOnly.ContainsPoint(CPoint3d(1.5, 1.5, 0)));

    // The stack cuts level by level and tells whether any level cut.
    CActiveSectionPlaneStack stack;
    bool bCut = false;
    EXPECT_TRUE(stack.ClipPolygon(clipper, &bCut));
    EXPECT_TRUE(bCut);
    CSectionPlane keepsAll(CPlane(1, 0, 0, 1));
    CSectionPlane cuts(CPlane(-1, 0, 0, 2.5));
    stack.Push(&keepsAll, false);
    EXPECT_TRUE(stack.ClipPolygon(clipper, &bCut));
    EXPECT_FALSE(bCut);
    stack.Push(&cuts, false);
    EXPECT_TRUE(stack.ClipPolygon(clipper, &bCut));
    EXPECT_TRUE(bCut);
    CSectionPlane away(CPlane(1, 0, 0, -10));
    stack.Push(&away, false);
    EXPECT_FALSE(stack.ClipPolygon(clipper, &bCut));
    stack.Pop(false);
    stack.Pop(false);
    stack.Pop(false);

    // Duplicate consecutive points are dropped while clipping.
    CFaceClipper points;
    points.AddPoint(CPoint3d(0, 0, 0), nullptr);
    points.AddPoint(CPoint3d(1, 0, 0), nullptr);
    points.AddPoint(CPoint3d(1.0005, 0, 0), nullptr);
    points.AddPoint(CPoint3d(1, 1, 0), nullptr);
    points.CloseLoop(0);
    ASSERT_TRUE(points.ClipToPlane(CPlane(0, 0, 1, 1), nullptr));
    EXPECT_EQ(points.GetLoopPointCount(0), 3);
}

} // namespace
