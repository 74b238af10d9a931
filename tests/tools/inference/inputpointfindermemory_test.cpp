#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "geometry/transformation.h"
#include "model/components/sketchcs.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tests/tools/inputpointfinder_helpers.h"
#include "tools/inference/inputpointfinder.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// The finder with its memory operations open to the test.
class MemoryFinder : public CInputPointFinder
{
public:
    using CInputPointFinder::AddInferenceLines;
    using CInputPointFinder::CInputPointFinder;
    using CInputPointFinder::m_lines;
    using CInputPointFinder::m_pickRay;
    using CInputPointFinder::m_pRememberedEdge;
    using CInputPointFinder::PickRayOnDrawingPlane;
    using CInputPointFinder::RememberPoint;
    using CInputPointFinder::SnapDistance;
    using CInputPointFinder::TrackFromRememberedPoints;
    using CInputPointFinder::UpdateMemory;
};

using InputPointFinderMemoryTest = kvtest::FinderSceneTest<MemoryFinder>;

} // namespace

TEST_F(InputPointFinderMemoryTest, APointHoveredMoreThanHalfASecondIsRemembered)
{
    KV_REQUIRE_BOX_SCENE(m_scene);
    const CPoint3d corner(2, 0, 2);
    ASSERT_EQ(FindAt(m_scene.view.ScreenPoint(corner))->GetType(), kInputPointVertex);
    m_clock.clock().advance(0.4);
    ASSERT_EQ(FindAt(m_scene.view.ScreenPoint(corner))->GetType(), kInputPointVertex);
    // Moving away after 0.4 s forgets the hover.
    m_finder.FindInputPoint(kvtest::BoxScene::EmptyCorner(), false, nullptr, nullptr, kPickPoint, 0, false);
    m_clock.clock().advance(0.3);
    FindAt(m_scene.view.ScreenPoint(corner));
    EXPECT_TRUE(m_finder.GetRememberedPoints().empty());

    m_clock.clock().advance(0.6);
    FindAt(m_scene.view.ScreenPoint(corner));
    ASSERT_EQ(m_finder.GetRememberedPoints().size(), 1u);
    EXPECT_EQ(m_finder.GetRememberedPoints().front()->GetPosition(), corner);
    // Found again while it leads the memory: nothing changes.
    m_clock.clock().advance(1.0);
    FindAt(m_scene.view.ScreenPoint(corner));
    EXPECT_EQ(m_finder.GetRememberedPoints().size(), 1u);
}

TEST_F(InputPointFinderMemoryTest, SixPointsAreKeptMostRecentFirst)
{
    const CPoint3d corners[7] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}};
    for (const CPoint3d& c : corners)
        m_finder.RememberPoint(VertexPoint(c));
    const std::vector<CInputPointPtr>& memory = m_finder.GetRememberedPoints();
    ASSERT_EQ(memory.size(), 6u);
    EXPECT_EQ(memory.front()->GetPosition(), corners[6]);
    EXPECT_EQ(memory.back()->GetPosition(), corners[1]); // the first one went

    // Another point at a remembered position moves to the front without a duplicate.
    m_finder.RememberPoint(CInputPointPtr(CInputPointOnSketchCS::Create(corners[3], -1, nullptr)));
    ASSERT_EQ(memory.size(), 6u);
    EXPECT_EQ(memory.front()->GetType(), kInputPointOnSketchCS);
    int atThree = 0;
    for (const CInputPointPtr& p : memory)
        atThree += p->GetPosition() == corners[3] ? 1 : 0;
    EXPECT_EQ(atThree, 1);
    // The same point as the front one changes nothing.
    m_finder.RememberPoint(memory.front());
    EXPECT_EQ(memory.size(), 6u);
}

TEST_F(InputPointFinderMemoryTest, EditsForgetTheMemoryButNotTheLockAndErasedEntitiesLeaveIt)
{
    m_finder.RememberPoint(VertexPoint(CPoint3d(0, 0, 0)));
    m_finder.RememberPoint(VertexPoint(CPoint3d(2, 0, 0)));
    m_finder.LockToAxis(VertexPoint(CPoint3d(2, 0, 0)), 2);
    m_finder.OnEntityErased(BoxVertex(CPoint3d(0, 0, 0)));
    ASSERT_EQ(m_finder.GetRememberedPoints().size(), 1u);
    EXPECT_EQ(m_finder.GetRememberedPoints().front()->GetPosition(), CPoint3d(2, 0, 0));
    m_finder.OnUndoRecordEvent(m_scene.m_pModel, nullptr, true);
    EXPECT_TRUE(m_finder.GetRememberedPoints().empty());
    EXPECT_EQ(m_finder.GetLockMode(), CInputPointConstrained::kLockLine);
}

TEST_F(InputPointFinderMemoryTest, InferenceLinesRunAlongTheAxesAndTheEdgesOfThePreviousVertex)
{
    KV_REQUIRE_BOX_SCENE(m_scene);
    // Looking down at the box's top corner (2, 0, 2): the blue axis faces the view and gives no line.
    m_scene.view.LookAt(CPoint3d(2.01, 0.01, 30), CPoint3d(2, 0, 2), CVector3d(0, 1, 0), 35.0);
    m_finder.FindInputPoint(m_scene.view.ScreenPoint(CPoint3d(2, 0, 2)), false, nullptr, nullptr, kPickPoint,
                            0, false);
    m_finder.m_lines.clear();
    m_finder.AddInferenceLines(VertexPoint(CPoint3d(2, 0, 2)));
    std::vector<int> indices;
    for (const CInferenceLine& line : m_finder.m_lines)
    {
        EXPECT_EQ(line.kind, kInputPointOnAxis);
        EXPECT_EQ(line.m_pPickRecord, nullptr);
        EXPECT_EQ(line.line.GetOrigin(), CPoint3d(2, 0, 2));
        indices.push_back(line.index);
    }
    // The box's edges all run along axes: no edge line of their own.
    EXPECT_EQ(indices, (std::vector<int>{0, 1}));
}

TEST_F(InputPointFinderMemoryTest, TheFallbackPlaneFollowsTheRayWhenTheDrawingPlaneIsSeenEdgeOn)
{
    struct Case
    {
        CRay3d ray;
        CPoint3d point;
        CUnitVector3d normal;
    };
    const Case cases[] = {
        // Down onto the ground plane.
        {CRay3d(CPoint3d(1, 1, 10), CUnitVector3d(0, 0, -1)), CPoint3d(1, 1, 0), CUnitVector3d(0, 0, 1)},
        // Level along green: the green plane through the origin, the axis plane most facing the ray.
        {CRay3d(CPoint3d(3, -10, 1), CUnitVector3d(0, 1, 0)), CPoint3d(3, 0, 1), CUnitVector3d(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        m_finder.m_pickRay = c.ray;
        CPoint3d point;
        CUnitVector3d normal;
        EXPECT_TRUE(m_finder.PickRayOnDrawingPlane(CPoint3d(), point, normal));
        EXPECT_EQ(point, c.point);
        EXPECT_TRUE(normal.IsParallelTo(c.normal));
    }
    // Away from every axis plane (behind the eye): the view plane takes it.
    m_finder.m_pickRay = CRay3d(CPoint3d(0, 0, 5), CUnitVector3d(0, 0, 1));
    CPoint3d point;
    CUnitVector3d normal;
    EXPECT_TRUE(m_finder.PickRayOnDrawingPlane(CPoint3d(), point, normal));
    EXPECT_TRUE(normal.IsParallelTo(m_scene.view.GetViewDefinition()->GetCamera().GetDirection()));
}

TEST_F(InputPointFinderMemoryTest, WithoutAnInferenceDistanceLengthsRoundToTheSnapLength)
{
    kvtest::WholeInchSnap snap;
    m_finder.m_inferenceDistance = 0.0005;
    CPoint3d point(0, 2.4, 0);
    EXPECT_FALSE(m_finder.SnapDistance(CPoint3d(), point, nullptr));
    EXPECT_EQ(point, CPoint3d(0, 2, 0));
    point = CPoint3d(0.0002, 0, 0);
    EXPECT_FALSE(m_finder.SnapDistance(CPoint3d(), point, nullptr));
    EXPECT_EQ(point, CPoint3d());
}

TEST_F(InputPointFinderMemoryTest, ARememberedVertexStandsBackWhenANeighbourIsInTheAperture)
{
    KV_REQUIRE_BOX_SCENE(m_scene);
    const CPoint3d corner(2, 0, 2);
    CInputPointPtr remembered = VertexPoint(corner);
    m_finder.RememberPoint(remembered);
    // Close by, the memory answers with the remembered point itself.
    m_scene.view.LookAt(CPoint3d(3, -8, 4), CPoint3d(1, 1, 1), CVector3d(0, 0, 1), 35.0);
    EXPECT_EQ(FindAt(m_scene.view.ScreenPoint(corner)).Get(), remembered.Get());
    // From far away the box's other corners crowd into the aperture: the search finds the vertex anew.
    m_scene.view.LookAt(CPoint3d(30, -160, 40), CPoint3d(1, 1, 1), CVector3d(0, 0, 1), 35.0);
    CInputPointPtr found = FindAt(m_scene.view.ScreenPoint(corner));
    EXPECT_NE(found.Get(), remembered.Get());
}

TEST_F(InputPointFinderMemoryTest, LookingStraightDownOneTrackingLineCountsOnlyFromTheGround)
{
    KV_REQUIRE_BOX_SCENE(m_scene);
    m_scene.view.LookAt(CPoint3d(1, -1, 30), CPoint3d(1, -1, 0), CVector3d(0, 1, 0), 35.0);
    const POINT cursor = m_scene.view.ScreenPoint(CPoint3d(2, -3, 0));
    // A remembered corner up on the box: its tracking line does not count.
    m_finder.RememberPoint(VertexPoint(CPoint3d(2, 0, 2)));
    EXPECT_NE(FindAt(cursor)->GetType(), kInputPointFromPoint);
    // One on the ground does: the point lies on its green line, measured from it.
    m_finder.ForgetInferences();
    m_finder.RememberPoint(VertexPoint(CPoint3d(2, 0, 0)));
    CInputPointPtr tracked = FindAt(cursor);
    ASSERT_EQ(tracked->GetType(), kInputPointFromPoint);
    EXPECT_EQ(static_cast<CInputPointFromPoint*>(tracked.Get())->m_reference, CPoint3d(2, 0, 0));
    EXPECT_NEAR(tracked->GetPosition().m_x, 2.0, 1e-9);
    EXPECT_NEAR(tracked->GetPosition().m_z, 0.0, 1e-9);
}
