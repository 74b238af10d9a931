/*
 * Checks a pick filter that accepts one instance's edges lying in a given plane, and
 * ConstrainInputPoint, which brings a picked point onto a motion constraint. The filter gets
 * hand-made pick records, so no view or real picking takes part. The constraint tests share one
 * ray, one plane constraint and one start point, and vary the current point and the distance
 * allowed. The point then stays as it is, slides along its edge, or is replaced by a plain
 * position where the ray meets the constraint.
 */
#include "tools/moveutils.h"

#include <gtest/gtest.h>

#include "model/draw/pickrecord.h"
#include "tests/support/component_helpers.h"
#include "tools/inference/inputpoint.h"
#include "tools/inference/motionconstraint.h"

using namespace tavrel::geometry;

namespace
{

class GluePlaneTest : public kvtest::ComponentViewTest
{
protected:
    // An edge of the definition from start to end.
    CEdge* EdgeIn(CComponent* pIn, const P& start, const P& end)
    {
        CUndoSuspend suspend(true);
        auto* pEdge = new CEdge(new CVertex(start), new CVertex(end), false);
        pIn->AddElement(pEdge);
        return pEdge;
    }

    static CPickRecord Record(CComponentInstance* pInstance, CDrawingElement* pLeaf)
    {
        CPickRecord record;
        // The path runs from the outside in: the instance first, the picked leaf last. The leaf's
        // coordinates are those of the definition, so the instance is needed to place it in the
        // model.
        record.m_path = {pInstance, pLeaf};
        return record;
    }
};

TEST_F(GluePlaneTest, AcceptsOnlyTheInstancesOwnEdgesInThePlane)
{
    CComponentDefinition* pDefinition = Definition(u"Window");
    CEdge* pFlat = EdgeIn(pDefinition, P(0, 0, 0), P(1, 0, 0));
    CEdge* pNear = EdgeIn(pDefinition, P(0, 1, 0), P(1, 1, 0.0005));
    CEdge* pOff = EdgeIn(pDefinition, P(0, 2, 0), P(1, 2, 0.002));
    CFace* pFace = FaceIn(pDefinition, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
    // Placed up at z = 5: the plane is in model coordinates, the edges in the definition's.
    CComponentInstance* pInstance = Place(pDefinition, Root(), Move(0, 0, 5));
    // A second instance of the same definition in the same place. Its edges coincide with those of
    // the first, so geometry cannot tell them apart and the path has to decide.
    CComponentInstance* pOther = Place(pDefinition, Root(), Move(0, 0, 5));
    // The plane is z - 5 = 0. The instance lifts its edges by 5, so the far ends lie at 5, 5.0005
    // and 5.002; the tolerance falls between the last two.
    CMatchEdgesInGluePlane filter(CPlane(0, 0, 1, -5), pInstance);

    struct Case
    {
        const char* name;
        CPickRecord record;
        bool bAccepted;
    };
    const Case cases[] = {
        {"edge in the plane", Record(pInstance, pFlat), true},
        {"one end 0.0005 off", Record(pInstance, pNear), true},
        {"one end 0.002 off", Record(pOther, pOff), false},
        {"one end 0.002 off, own instance", Record(pInstance, pOff), false},
        {"another instance's edge", Record(pOther, pFlat), false},
        {"a face", Record(pInstance, pFace), false},
        {"the instance itself", CPickRecord{{pInstance}}, false},
        {"an empty path", CPickRecord{}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filter.AcceptPick(&c.record), c.bAccepted);
        // The same record goes through the interface as well, since code holding an IPickFilter
        // has to get the same answer.
        EXPECT_EQ(static_cast<IPickFilter&>(filter).AcceptRecord(&c.record), c.bAccepted);
    }
    EXPECT_FALSE(filter.AcceptPick(nullptr));

    // The instance is accepted as an entity although a pick path ending at it is refused above:
    // here only identity with the filter's own instance counts.
    EXPECT_TRUE(filter.AcceptEntity(pInstance));
    EXPECT_TRUE(static_cast<IPickFilter&>(filter).AcceptElement(pInstance));
    EXPECT_FALSE(filter.AcceptEntity(pOther));
    EXPECT_FALSE(filter.AcceptEntity(pFlat));
    EXPECT_FALSE(filter.AcceptEntity(pDefinition));
    EXPECT_FALSE(filter.AcceptEntity(nullptr));
    // Without an instance nothing is matched.
    CMatchEdgesInGluePlane empty;
    CPickRecord flat = Record(pInstance, pFlat);
    EXPECT_FALSE(empty.AcceptPick(&flat));
    // The filter's own instance is null here too, so a bare pointer comparison would call this a
    // match.
    EXPECT_FALSE(empty.AcceptEntity(nullptr));
}

class ConstrainInputPointTest : public kvtest::FaceModelTest
{
protected:
    // Straight down onto z = 0 at (5, 0.2).
    CRay3d m_ray{P(5, 0.2, 10), CUnitVector3d(0, 0, -1)};
    // Horizontal, anchored at the start point.
    CMotionConstraintOnPlane m_horizontal{CPlane(0, 0, 1, 3)};
    CInputPointPtr m_start = CInputPointPosition::Create(P(0, 0, 0));
};

TEST_F(ConstrainInputPointTest, APointOnTheConstraintStays)
{
    CInputPointPtr current = CInputPointPosition::Create(P(3, 3, 0));
    CInputPoint* pBefore = current.Get();
    // The point already has z = 0. False means nothing was changed, and the handle still refers to
    // the same object, not to an equal copy.
    EXPECT_FALSE(ConstrainInputPoint(m_horizontal, m_ray, 0.5, m_start, current));
    EXPECT_EQ(current.Get(), pBefore);
    EXPECT_EQ(current->GetPosition(), P(3, 3, 0));
}

TEST_F(ConstrainInputPointTest, AnEdgePointSlidesToTheCrossingNearTheHit)
{
    CEdge* pEdge = E(P(5, 0, -5), P(5, 0, 5));
    CInputPointPtr current = CInputPointOnEdge::Create(P(5, 0, 2), pEdge);
    // The vertical edge crosses z = 0 at (5, 0, 0), and the ray meets the plane at (5, 0.2, 0).
    // These are 0.2 apart, within the 0.5 allowed, so the point keeps its edge.
    EXPECT_TRUE(ConstrainInputPoint(m_horizontal, m_ray, 0.5, m_start, current));
    EXPECT_EQ(current->GetType(), kInputPointOnEdge);
    EXPECT_EQ(current->GetEdge(), pEdge);
    EXPECT_TRUE(current->GetPosition().IsEqual(P(5, 0, 0), 1e-9));
}

TEST_F(ConstrainInputPointTest, FarFromTheHitItBecomesAPositionOnTheConstraint)
{
    CEdge* pEdge = E(P(5, 0, -5), P(5, 0, 5));
    CInputPointPtr current = CInputPointOnEdge::Create(P(5, 0, 2), pEdge);
    // The crossing is the same 0.2 from the hit, but only 0.1 is allowed now, so the edge is given
    // up and the hit itself is used.
    EXPECT_TRUE(ConstrainInputPoint(m_horizontal, m_ray, 0.1, m_start, current));
    EXPECT_EQ(current->GetType(), kInputPointPosition);
    EXPECT_TRUE(current->GetPosition().IsEqual(P(5, 0.2, 0), 1e-9));

    // An edge parallel to the constraint never meets it: the same.
    CEdge* pHigh = E(P(0, 0, 4), P(9, 0, 4));
    current = CInputPointOnEdge::Create(P(5, 0, 4), pHigh);
    // The distance allowed is large on purpose: with 10.0 the fallback cannot come from distance,
    // only from the lack of a crossing.
    EXPECT_TRUE(ConstrainInputPoint(m_horizontal, m_ray, 10.0, m_start, current));
    EXPECT_EQ(current->GetType(), kInputPointPosition);
    EXPECT_TRUE(current->GetPosition().IsEqual(P(5, 0.2, 0), 1e-9));
}

TEST_F(ConstrainInputPointTest, NullHandlesAreReportedNotRead)
{
    CInputPointPtr none;
    CInputPointPtr current = CInputPointPosition::Create(P(3, 3, 3));
    std::string out = CapturedOutput(
        [&]
        {
            // First the start is null, then the current point. The current point at z = 3 is off
            // the constraint, so with a valid start it would have been moved; finding it unchanged
            // shows that the call stopped before that.
            EXPECT_FALSE(ConstrainInputPoint(m_horizontal, m_ray, 0.5, none, current));
            EXPECT_FALSE(ConstrainInputPoint(m_horizontal, m_ray, 0.5, m_start, none));
        });
    EXPECT_NE(out.find("tools/inputpoint:"), std::string::npos);
    EXPECT_NE(out.find("failed assertion `m_pInputPoint'"), std::string::npos);
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(current->GetPosition(), P(3, 3, 3));
}

} // namespace
