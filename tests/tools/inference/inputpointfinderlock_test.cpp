#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/draw/pickrecord.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tests/tools/inputpointfinder_helpers.h"
#include "tools/inference/inputpointfinder.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// The finder with its lock state and searches open to the test.
class LockFinder : public CInputPointFinder
{
public:
    using CInputPointFinder::CInputPointFinder;
    using CInputPointFinder::ConstrainedAtCursor;
    using CInputPointFinder::m_lines;
    using CInputPointFinder::m_lockCode;
    using CInputPointFinder::m_lockDirection;
    using CInputPointFinder::m_lockLine;
    using CInputPointFinder::m_lockPlane;
    using CInputPointFinder::m_lockPoint;
    using CInputPointFinder::m_pickRay;
    using CInputPointFinder::m_planes;
    using CInputPointFinder::ProjectToLock;
    using CInputPointFinder::SearchAlongLockLine;
    using CInputPointFinder::SearchOnLockPlane;
};

CInferenceLine EdgeLine(const CPoint3d& a, const CPoint3d& b, CPickRecord* pRecord)
{
    CInferenceLine line;
    line.line = CRay3d(a, CUnitVector3d(a, b));
    line.m_pPickRecord = pRecord;
    line.kind = kInputPointOnEdge;
    line.length = a.Distance(b);
    return line;
}

class InputPointFinderLockTest : public kvtest::FinderSceneTest<LockFinder>
{
protected:
    // Stands for the hits of the crossing lines; the searches only pass it on.
    CPickRecord m_record;
};

CInputPointConstrained* AsConstrained(const CInputPointPtr& p)
{
    return p.IsNull() ? nullptr : dynamic_cast<CInputPointConstrained*>(p.Get());
}

} // namespace

TEST_F(InputPointFinderLockTest, LockingToTheInferenceOfAPoint)
{
    // A vertex with the previous point straight along green: locked along green, measured from the previous
    // point.
    CInputPointPtr previous = CInputPointPosition::Create(CPoint3d(0, 5, 0));
    EXPECT_TRUE(m_finder.LockInference(VertexPoint(CPoint3d(0, 0, 0)), previous));
    EXPECT_EQ(m_finder.GetLockMode(), CInputPointConstrained::kLockLine);
    EXPECT_EQ(m_finder.m_lockCode, kInferenceGreenAxis);
    EXPECT_EQ(m_finder.m_lockPoint, CPoint3d(0, 5, 0));
    EXPECT_TRUE(m_finder.m_lockDirection.IsParallelTo(CUnitVector3d(0, 1, 0)));
    EXPECT_TRUE(CPoint3d(0, -7, 0).IsOn(m_finder.m_lockLine));

    // An edge point locks along its edge whatever the previous point.
    CEdge* pEdge = m_scene.m_boxEdges.front();
    const CPoint3d s = pEdge->GetStart()->GetPosition(), e = pEdge->GetEnd()->GetPosition();
    EXPECT_TRUE(m_finder.LockInference(CInputPointOnEdge::Create(CPoint3d(0.5, s, 0.5, e), pEdge), previous));
    EXPECT_EQ(m_finder.m_lockCode, kInferenceNone);
    EXPECT_TRUE(e.IsOn(m_finder.m_lockLine));

    // A face point without a previous point: the face's plane.
    CFace* pFront = m_scene.m_boxFaces[2];
    EXPECT_TRUE(m_finder.LockInference(CInputPointOnFace::Create(CPoint3d(1, 0, 1), pFront)));
    EXPECT_EQ(m_finder.GetLockMode(), CInputPointConstrained::kLockPlane);
    EXPECT_TRUE(CPoint3d(7, 0, -3).IsOn(m_finder.m_lockPlane));

    // A plain position: no lock.
    EXPECT_FALSE(m_finder.LockInference(CInputPointPosition::Create(CPoint3d(1, 2, 3))));
    EXPECT_EQ(m_finder.GetLockMode(), CInputPointConstrained::kLockNone);

    // A point tracked from the axes origin along red locks to red through the origin.
    EXPECT_TRUE(
        m_finder.LockInference(CInputPointFromPoint::Create(CPoint3d(4, 0, 0), CPoint3d(), 0, 9, nullptr)));
    EXPECT_EQ(m_finder.m_lockPoint, CPoint3d());
    EXPECT_TRUE(m_finder.m_lockDirection.IsParallelTo(CUnitVector3d(1, 0, 0)));

    EXPECT_TRUE(m_finder.LockToAxis(VertexPoint(CPoint3d(2, 2, 2)), 3));
    EXPECT_EQ(m_finder.m_lockCode, kInferenceBlueAxis);
    EXPECT_TRUE(CPoint3d(2, 2, -9).IsOn(m_finder.m_lockLine));
    m_finder.Unlock();
    EXPECT_EQ(m_finder.GetLockMode(), CInputPointConstrained::kLockNone);
}

TEST_F(InputPointFinderLockTest, TheLockLineMeetsTheNearestCrossingLineWithinTheTolerance)
{
    m_finder.LockToLine(CRay3d(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0)));
    m_finder.m_pickRay = CRay3d(CPoint3d(3, -10, 0), CUnitVector3d(0, 1, 0));
    struct Case
    {
        const char* name;
        std::vector<CInferenceLine> lines;
        bool bFound;
        CPoint3d at;
    };
    const Case cases[] = {
        {"an edge through the lock point is ignored",
         {EdgeLine(CPoint3d(0, -1, 0), CPoint3d(0, 1, 0), &m_record)},
         false,
         {}},
        {"the closer of two crossings",
         {EdgeLine(CPoint3d(5, -1, 0.0005), CPoint3d(5, 1, 0.0005), &m_record),
          EdgeLine(CPoint3d(3, -1, 0.0001), CPoint3d(3, 1, 0.0001), &m_record)},
         true,
         CPoint3d(3, 0, 0)},
        {"a crossing 0.002 away misses",
         {EdgeLine(CPoint3d(3, -1, 0.002), CPoint3d(3, 1, 0.002), &m_record)},
         false,
         {}},
        {"a line along the lock is ignored",
         {EdgeLine(CPoint3d(0, 0, 1), CPoint3d(4, 0, 1), &m_record)},
         false,
         {}},
    };
    for (const Case& c : cases)
    {
        m_finder.m_lines = c.lines;
        m_finder.m_planes.clear();
        CInputPointPtr found = m_finder.SearchAlongLockLine();
        ASSERT_EQ(!found.IsNull(), c.bFound) << c.name;
        if (!c.bFound)
            continue;
        CInputPointConstrained* p = AsConstrained(found);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->GetPosition(), c.at) << c.name;
        EXPECT_EQ(p->m_sourceDof, 1) << c.name;
        EXPECT_EQ(p->m_lockMode, CInputPointConstrained::kLockLine) << c.name;
        EXPECT_TRUE(p->GetPosition().IsOn(m_finder.m_lockLine)) << c.name;
    }
}

TEST_F(InputPointFinderLockTest, ThePlaneLockTakesTheFirstCrossingEdge)
{
    m_finder.LockToPlane(CPlane(CPoint3d(0, 0, 1), CUnitVector3d(0, 0, 1)), CPoint3d(0, 0, 1));
    m_finder.m_pickRay = CRay3d(CPoint3d(0.1, -10, 1), CUnitVector3d(0, 1, 0));
    // The second edge lies nearer the cursor, but the first in the list decides.
    m_finder.m_lines = {EdgeLine(CPoint3d(4, 0, 0), CPoint3d(4, 0, 2), &m_record),
                        EdgeLine(CPoint3d(0, 0, 0), CPoint3d(0, 0, 2), &m_record)};
    CInputPointPtr found = m_finder.SearchOnLockPlane();
    ASSERT_NE(AsConstrained(found), nullptr);
    EXPECT_EQ(found->GetPosition(), CPoint3d(4, 0, 1));
    EXPECT_EQ(AsConstrained(found)->m_sourceDof, 1);
}

TEST_F(InputPointFinderLockTest, AtTheCursorEveryAnswerLiesOnTheLock)
{
    m_finder.LockToLine(CRay3d(CPoint3d(1, 1, 1), CUnitVector3d(0, 0, 1)));
    m_finder.m_pickRay = CRay3d(CPoint3d(-10, 1, 4), CUnitVector3d(1, 0, 0));
    CInputPointPtr atCursor = m_finder.ConstrainedAtCursor();
    EXPECT_EQ(atCursor->GetPosition(), CPoint3d(1, 1, 4));
    EXPECT_EQ(AsConstrained(atCursor)->m_sourceDof, 3);
    EXPECT_EQ(AsConstrained(atCursor)->m_sourceType, 0);

    // A lock line along the pick ray has no nearest point: the lock's own point answers.
    m_finder.m_pickRay = CRay3d(CPoint3d(1, 1, 30), CUnitVector3d(0, 0, -1));
    atCursor = m_finder.ConstrainedAtCursor();
    ASSERT_FALSE(atCursor.IsNull());
    EXPECT_EQ(atCursor->GetPosition(), CPoint3d(1, 1, 1));
    EXPECT_TRUE(std::isfinite(atCursor->GetPosition().m_z));

    // Any other answer comes back projected onto the lock, keeping its own freedom and type.
    CInputPointPtr projected = m_finder.ProjectToLock(VertexPoint(CPoint3d(2, 2, 2)));
    EXPECT_EQ(projected->GetPosition(), CPoint3d(1, 1, 2));
    EXPECT_EQ(AsConstrained(projected)->m_sourcePoint, CPoint3d(2, 2, 2));
    EXPECT_EQ(AsConstrained(projected)->m_sourceType, kInputPointVertex);
    EXPECT_EQ(AsConstrained(projected)->m_sourceDof, 0);

    m_finder.LockToPlane(CPlane(CPoint3d(), CUnitVector3d(0, 0, 1)), CPoint3d());
    EXPECT_EQ(m_finder.ProjectToLock(VertexPoint(CPoint3d(2, 2, 2)))->GetPosition(), CPoint3d(2, 2, 0));
    // Parallel to the plane lock the ray meets nothing: no answer.
    m_finder.m_pickRay = CRay3d(CPoint3d(0, 0, 3), CUnitVector3d(1, 0, 0));
    EXPECT_TRUE(m_finder.ConstrainedAtCursor().IsNull());
    m_finder.Unlock();
    CInputPointPtr vertex = VertexPoint(CPoint3d(2, 2, 2));
    EXPECT_EQ(m_finder.ProjectToLock(vertex).Get(), vertex.Get());
}

TEST_F(InputPointFinderLockTest, ARememberedVertexOffTheLockComesBackProjectedOntoIt)
{
    KV_REQUIRE_BOX_SCENE(m_scene);
    // Remember the corner (2, 0, 2) by hovering it for 0.6 s.
    const POINT corner = m_scene.view.ScreenPoint(CPoint3d(2, 0, 2));
    FindAt(corner);
    m_clock.clock().advance(0.6);
    FindAt(corner);
    ASSERT_EQ(m_finder.GetRememberedPoints().size(), 1u);
    // Locked along blue through (3, 0, 0), beside the box: the cursor on the corner gives its projection.
    m_finder.LockToLine(CRay3d(CPoint3d(3, 0, 0), CUnitVector3d(0, 0, 1)));
    CInputPointPtr found = FindAt(corner);
    ASSERT_NE(AsConstrained(found), nullptr);
    EXPECT_EQ(found->GetPosition(), CPoint3d(3, 0, 2));
    EXPECT_EQ(AsConstrained(found)->m_sourcePoint, CPoint3d(2, 0, 2));
    // Wherever the cursor goes, the answer stays on the lock.
    for (const POINT p : {POINT{40, 40}, POINT{160, 120}, POINT{300, 200}, corner})
        EXPECT_TRUE(FindAt(p)->GetPosition().IsOn(CRay3d(CPoint3d(3, 0, 0), CUnitVector3d(0, 0, 1))));
}
