#include "model/draw/sectionplanetransition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/component_helpers.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

// The view looks down the z axis from above with y up the screen; the box is [0, 2]^3.
class SectionTransitionTest : public kvtest::ComponentViewTest
{
protected:
    void SetUp() override
    {
        kvtest::ComponentViewTest::SetUp();
        BoxIn(Root(), P(0, 0, 0), P(2, 2, 2));
    }
    void TearDown() override
    {
        ClearMessageLog();
        kvtest::ComponentViewTest::TearDown();
    }

    CSectionPlane* PlaneIn(CComponent* pComponent, const CPlane& plane)
    {
        CUndoSuspend suspend(true);
        auto* pPlane = new CSectionPlane(plane);
        pComponent->AddElement(pPlane);
        return pPlane;
    }
    int CutFlag() const
    {
        return m_pModel->GetRenderingOptions()->GetSectionDisplayFlags() & kSectionDisplayCuts;
    }
};

} // namespace

// Opposite normals turn about the up direction seen in the plane: half way the normal is
// perpendicular to both and points away from the camera, and it never passes through zero.
TEST_F(SectionTransitionTest, OppositeNormalsTurnEdgeOnAwayFromTheViewer)
{
    CSectionPlane* pFrom = PlaneIn(Root(), CPlane(1, 0, 0, -1));
    CSectionPlane* pTo = PlaneIn(Root(), CPlane(-1, 0, 0, 1.5));
    std::unique_ptr<CSectionPlaneTransition> transition(
        CreateSectionPlaneTransition(pFrom, pTo, &view, true));
    ASSERT_NE(transition, nullptr);
    EXPECT_TRUE(transition->m_flipAxis.IsNonZero());
    const CUnitVector3d viewing = viewDefinition.GetCamera().GetDirection();
    for (double t : {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1.0})
    {
        transition->Step(t);
        const CUnitVector3d n = pTo->GetPlane().GetNormal();
        EXPECT_TRUE(n.IsNonZero()) << t;
        EXPECT_NEAR(std::hypot(n.X(), n.Y(), n.Z()), 1.0, 1e-9) << t;
    }
    transition->Step(0.5);
    const CUnitVector3d half = pTo->GetPlane().GetNormal();
    EXPECT_NEAR(half.Dot(CPoint3d(1, 0, 0) - CPoint3d()), 0.0, 1e-9);
    EXPECT_GT(half.Dot(viewing * 1.0), 0.99) << "points away from the camera";
    // The point moves from the centre's projection on the first plane to that on the second.
    EXPECT_NEAR(pTo->GetPlane().SignedDistanceTo(CPoint3d(1.25, 1, 1)), 0.0, 1e-9);
    transition->Finish();
    EXPECT_TRUE(pTo->GetPlane().IsEqual(CPlane(-1, 0, 0, 1.5), true, 1e-12));
    // Equal normals glide without a turn; the same plane in both scenes makes no transition.
    CSectionPlane* pParallel = PlaneIn(Root(), CPlane(1, 0, 0, -0.5));
    std::unique_ptr<CSectionPlaneTransition> glide(
        CreateSectionPlaneTransition(pFrom, pParallel, &view, true));
    EXPECT_FALSE(glide->m_flipAxis.IsNonZero());
    EXPECT_EQ(CreateSectionPlaneTransition(pFrom, pFrom, &view, true), nullptr);
    EXPECT_EQ(CreateSectionPlaneTransition(nullptr, nullptr, &view, true), nullptr);
}

// An arriving plane starts half the component's diagonal behind its centre, where it cuts nothing,
// and ends exactly at its stored plane.
TEST_F(SectionTransitionTest, AnArrivingPlaneSweepsInFromBehind)
{
    CSectionPlane* pPlane = PlaneIn(Root(), CPlane(0, 0, 1, -1.5));
    std::unique_ptr<CSectionPlaneTransition> transition(
        CreateSectionPlaneTransition(nullptr, pPlane, &view, true));
    ASSERT_NE(transition, nullptr);
    transition->Step(0.0);
    const CPlane start = pPlane->GetPlane();
    EXPECT_NEAR(start.SignedDistanceTo(CPoint3d(1, 1, 1)), std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(start.C(), 1.0, 1e-12);
    for (int corner = 0; corner < 8; ++corner)
        EXPECT_GE(
            start.SignedDistanceTo(CPoint3d(corner & 1 ? 2 : 0, corner & 2 ? 2 : 0, corner & 4 ? 2 : 0)),
            -1e-9);
    transition->Step(0.5);
    EXPECT_NEAR(pPlane->GetPlane().SignedDistanceTo(CPoint3d(1, 1, 1.5)), (std::sqrt(3.0) + 0.5) / 2.0, 1e-9);
    transition->Finish();
    EXPECT_TRUE(pPlane->GetPlane().IsEqual(CPlane(0, 0, 1, -1.5), true, 1e-12));
}

// A leaving plane whose target hides cuts is made active again and the cut display switched on at the
// first step only; finishing puts the plane back, deactivates it and switches the display back. A
// target that shows cuts leaves the display alone; so does a transition finished before any step.
TEST_F(SectionTransitionTest, ALeavingPlaneShowsItsCutUntilTheEnd)
{
    CSectionPlane* pPlane = PlaneIn(Root(), CPlane(0, 0, -1, 1));
    {
        CUndoSuspend suspend(true);
        m_pModel->GetRenderingOptions()->SetSectionDisplayFlags(kSectionDisplayPlanes);
    }
    struct Case
    {
        bool bCutsShownAtTarget;
        bool bStep;
        int flagWhileMoving;
    } cases[] = {{false, true, kSectionDisplayCuts}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases)
    {
        std::unique_ptr<CSectionPlaneTransition> transition(
            CreateSectionPlaneTransition(pPlane, nullptr, &view, c.bCutsShownAtTarget));
        ASSERT_NE(transition, nullptr);
        if (c.bStep)
        {
            transition->Step(0.0);
            EXPECT_EQ(Root()->GetActiveSectionPlane(), pPlane);
            transition->Step(0.5);
            transition->Step(0.9);
            EXPECT_EQ(CutFlag(), c.flagWhileMoving) << c.bCutsShownAtTarget;
            EXPECT_FALSE(pPlane->GetPlane().IsEqual(CPlane(0, 0, -1, 1), true, 1e-9));
        }
        transition->Finish();
        EXPECT_EQ(CutFlag(), 0) << c.bCutsShownAtTarget << c.bStep;
        EXPECT_EQ(Root()->GetActiveSectionPlane(), nullptr);
        EXPECT_TRUE(pPlane->GetPlane().IsEqual(CPlane(0, 0, -1, 1), true, 1e-12));
    }
}

TEST_F(SectionTransitionTest, StepsAndTheFinishRecordNothing)
{
    CSectionPlane* pFrom = PlaneIn(Root(), CPlane(0, 0, 1, -1));
    CSectionPlane* pTo = PlaneIn(Root(), CPlane(0, 1, 0, -1));
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    g_bUndoRecording = true;
    pUndo->StartOperation(1);
    std::unique_ptr<CSectionPlaneTransition> moving(CreateSectionPlaneTransition(pFrom, pTo, &view, true));
    std::unique_ptr<CSectionPlaneTransition> leaving(
        CreateSectionPlaneTransition(pFrom, nullptr, &view, false));
    for (double t : {0.0, 0.5, 1.0})
    {
        moving->Step(t);
        leaving->Step(t);
    }
    moving->Finish();
    leaving->Finish();
    EXPECT_TRUE(pUndo->GetCurrentOperation()->IsEmpty());
    pUndo->AbortOperation(0, false);
    g_bUndoRecording = false;
}

// Planes pair by component: a component keeping its plane gets no transition, one changing it a moving
// one, and a plane only the entered scene has an arriving one; both lists end empty.
TEST_F(SectionTransitionTest, PlanesArePairedByComponent)
{
    CComponentDefinition* pDefinition = Definition(u"Part");
    BoxIn(pDefinition, P(0, 0, 0), P(1, 1, 1));
    CComponentDefinition* pOther = Definition(u"Other");
    BoxIn(pOther, P(0, 0, 0), P(1, 1, 1));
    CSectionPlane* pA = PlaneIn(Root(), CPlane(0, 0, 1, -1));
    CSectionPlane* pB = PlaneIn(Root(), CPlane(0, 0, 1, -0.5));
    CSectionPlane* pKept = PlaneIn(pDefinition, CPlane(1, 0, 0, -0.5));
    CSectionPlane* pArriving = PlaneIn(pOther, CPlane(0, 1, 0, -0.5));
    std::vector<CSectionPlane*> left = {pA, pKept};
    std::vector<CSectionPlane*> entered = {pArriving, pKept, pB};
    std::vector<CSectionPlaneTransition*> transitions = {nullptr};
    BuildSectionPlaneTransitions(transitions, left, entered, &view, true);
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(entered.empty());
    ASSERT_EQ(transitions.size(), 2u);
    EXPECT_EQ(transitions[0]->m_pPlane1, pA);
    EXPECT_EQ(transitions[0]->m_pPlane2, pB);
    EXPECT_EQ(transitions[1]->m_pPlane1, nullptr);
    EXPECT_EQ(transitions[1]->m_pPlane2, pArriving);
    for (CSectionPlaneTransition* pTransition : transitions)
        delete pTransition;
    std::vector<CSectionPlane*> some = {pA, pKept, pB};
    EXPECT_EQ(TakeSectionPlaneOfComponent(Root(), some), pA);
    EXPECT_EQ(some, (std::vector<CSectionPlane*>{pKept, pB}));
    EXPECT_EQ(TakeSectionPlaneOfComponent(pOther, some), nullptr);
    // A plane outside any component makes no transition, and is reported.
    auto* pLoose = new CSectionPlane(CPlane(0, 0, 1, 0));
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateSectionPlaneTransition(pLoose, nullptr, &view, true), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    delete pLoose;
}
