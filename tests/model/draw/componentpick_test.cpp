/*
 * These tests drive component definitions and their placed instances through bounds, filter
 * culling, picking, ray intersection and the active section plane. They build small faces, lines
 * and planes with the fixture's helpers and compare return codes, hit points and instance paths.
 * Elements added directly go in under CUndoSuspend, while the section plane test turns
 * g_bUndoRecording on around its own operations and off again. A filter pushed on the view stays
 * in force until it is popped, so the order of pushes and pops decides what each check sees.
 */
#include <gtest/gtest.h>

#include "geometry/geomfilter.h"
#include "geometry/line3d.h"
#include "geometry/tolerance.h"
#include "model/components/sectionplane.h"
#include "model/entity/instancepath.h"
#include "model/topology/constructionline.h"
#include "model/undo/undooperation.h"
#include "tests/support/component_helpers.h"

using namespace tavrel::geometry;

namespace
{

class ComponentPick : public kvtest::ComponentViewTest
{
};

TEST_F(ComponentPick, BoundsOfSectionPlanesAndOfNothing)
{
    CComponentDefinition* pEmpty = Definition(u"Empty");
    EXPECT_TRUE(pEmpty->GetBounds().IsEmpty());

    CComponentDefinition* pPlanes = Definition(u"Planes");
    auto* pPlane = new CSectionPlane(CPlane(CPoint3d(0, 0, 5), CUnitVector3d(0, 0, 1)));
    {
        CUndoSuspend suspend(true);
        pPlanes->AddElement(pPlane);
    }
    const CBoundingBox3d bounds = pPlanes->GetBounds();
    ASSERT_FALSE(bounds.IsEmpty());
    // A box that only hugged the plane at z = 5 would miss this point: the definition's own origin
    // has to be inside as well.
    EXPECT_TRUE(bounds.Contains(P(0, 0, 0)));
    CBoundingBox3d planeBox;
    pPlane->AddBounds(planeBox);
    // Both boxes are axis-aligned, so holding the two extreme corners means holding the whole
    // plane box.
    EXPECT_TRUE(bounds.Contains(planeBox.GetMin()) && bounds.Contains(planeBox.GetMax()));
    EXPECT_TRUE(pPlanes->ContainsSectionPlanes());
    EXPECT_EQ(pPlanes->GetSectionPlanes(), std::vector<CSectionPlane*>{pPlane});
}

TEST_F(ComponentPick, ConstructionLineAnywhereInsideDisablesCulling)
{
    CComponentDefinition* pInner = Definition(u"Inner");
    CComponentDefinition* pOuter = Definition(u"Outer");
    FaceIn(pInner, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CComponentInstance* pInstance = Place(pOuter->IsEmpty() ? pInner : pInner, pOuter);
    CComponentInstance* pTop = Place(pOuter, Root(), Move(100, 0, 0));
    // A filter that passes nothing.
    struct Nothing : public CGeomFilterSelectAll
    {
        bool TestBoundingBox(const CBoundingBox3d&) const override { return false; }
        // The assignment is also the return value, so the box is reported both as rejected and as
        // not wholly inside.
        bool TestBoundingBox(const CBoundingBox3d&, bool& whole) const override { return whole = false; }
        IGeomFilter* Clone() const override { return new Nothing; }
    };
    view.PushGeomFilter(new Nothing);
    // The answer is 0 when the filter rejects the box, 1 when the contents must be visited under
    // the current filter, and -1 when the box is wholly inside.
    EXPECT_EQ(pOuter->TestBoundsInView(&view), 0);
    EXPECT_FALSE(pTop->PassesBoundsTest(*view.GetGeomFilter()));
    {
        CUndoSuspend suspend(true);
        pInner->AddElement(new CConstructionLine(CRay3d(P(0, 0, 0), CUnitVector3d(1, 0, 0))));
        // The line goes in one level down, so the bounds of the inner definition and of the outer
        // one that places it are both dropped before the next question.
        pInner->InvalidateBounds();
        pOuter->InvalidateBounds();
    }
    // The filter still rejects every box, so only the construction line can turn the answer from 0
    // to 1: it runs on without end, and no box can prove it out of view.
    EXPECT_EQ(pOuter->TestBoundsInView(&view), 1);
    EXPECT_TRUE(pTop->PassesBoundsTest(*view.GetGeomFilter()));
    view.PopGeomFilter();

    // Wholly inside: a null filter is pushed for the contents.
    view.PushGeomFilter(new CGeomFilterSelectAll);
    CComponentDefinition* pPlain = Definition(u"Plain");
    FaceIn(pPlain, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(pPlain->TestBoundsInView(&view), -1);
    EXPECT_EQ(view.GetGeomFilter(), nullptr);
    // Two pops are needed: the first removes the null filter that TestBoundsInView pushed with its
    // -1, the second the select-all filter pushed above.
    view.PopGeomFilter();
    view.PopGeomFilter();
    (void)pInstance;
}

TEST_F(ComponentPick, ActivePlaneIsUndoableAndSameIsNothing)
{
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    auto* pPlane = new CSectionPlane;
    {
        CUndoSuspend suspend(true);
        Root()->AddElement(pPlane);
        // Set while undo is suspended, so the starting state is not itself a step that Undo could
        // take back.
        Root()->SetActiveSectionPlane(pPlane);
    }
    g_bUndoRecording = true;
    pUndo->StartOperation(1);
    Root()->SetActiveSectionPlane(pPlane);
    // Setting the plane that is already active must record nothing, or the user would get an undo
    // step without effect.
    EXPECT_TRUE(pUndo->GetCurrentOperation()->IsEmpty());
    pUndo->AbortOperation(0, false);
    pUndo->StartOperation(1);
    Root()->SetActiveSectionPlane(nullptr);
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(Root()->GetActiveSectionPlane(), nullptr);
    pUndo->Undo();
    // Undo brings back the same plane object, not an equal one.
    EXPECT_EQ(Root()->GetActiveSectionPlane(), pPlane);
    g_bUndoRecording = false;

    // A plane of another component is not this one's.
    CComponentDefinition* pOther = Definition(u"Other");
    CUndoSuspend suspend(true);
    // pPlane is an element of Root(), so pOther has to ignore it and keep a null active plane.
    pOther->SetActiveSectionPlane(pPlane);
    EXPECT_EQ(pOther->GetActiveSectionPlane(), nullptr);
}

TEST_F(ComponentPick, IntersectAndPickRayThroughATranslatedInstance)
{
    CComponentDefinition* pDefinition = Definition(u"Tile");
    CFace* pFace = FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CComponentInstance* pInstance = Place(pDefinition, Root(), Move(10, 0, 0));
    const CRay3d down(P(0.5, 0.5, 5), CUnitVector3d(0, 0, -1));
    CPoint3d hitDefinition;
    CPoint3d hitInstance;
    // The definition takes the ray in its own coordinates and is hit at (0.5, 0.5, 0); the
    // instance below takes it in its parent's, 10 further along x, and is hit at (10.5, 0.5, 0).
    // The two hits are therefore 10 apart.
    const int code = pDefinition->Intersect(down, hitDefinition);
    const CRay3d moved(P(10.5, 0.5, 5), CUnitVector3d(0, 0, -1));
    EXPECT_EQ(pInstance->Intersect(moved, hitInstance), code);
    EXPECT_NEAR(hitInstance.Distance(hitDefinition), 10.0, 1e-9);

    CInstancePath path;
    CPoint3d hit;
    ASSERT_TRUE(Root()->IntersectRay(moved, 1.0, hit, path, true));
    EXPECT_TRUE(hit.IsEqual(P(10.5, 0.5, 0), 1e-9));
    // The path runs from the outermost instance down to the face that was hit.
    EXPECT_EQ(path.GetElements(), (std::vector<CDrawingElement*>{pInstance, pFace}));

    // A hit at the eye is no hit; a hidden instance is skipped when asked.
    CInstancePath atEye;
    EXPECT_FALSE(
        Root()->IntersectRay(CRay3d(P(10.5, 0.5, 0), CUnitVector3d(0, 0, -1)), 1.0, hit, atEye, true));
    pInstance->SetHidden(true);
    CInstancePath hidden;
    EXPECT_FALSE(Root()->IntersectRay(moved, 1.0, hit, hidden, true));
    // Only the last argument differs from the call before: with false, the hidden instance is
    // searched too.
    EXPECT_TRUE(Root()->IntersectRay(moved, 1.0, hit, hidden, false));
}

TEST_F(ComponentPick, SelectAllAsksEveryElementAndWindowNeedsAll)
{
    CComponentDefinition* pDefinition = Definition(u"Pair");
    FaceIn(pDefinition, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    FaceIn(pDefinition, {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}});
    kvtest::RecordingPickHelper pick(&view);
    pick.answers.pickMethod = kPickSelectAll;
    pick.answers.isElementVisible = [](CDrawingElement*) { return true; };
    int asked = 0;
    // The comma expression counts the question and answers 0, so no element is ever reported as
    // hit.
    pick.answers.testPoint = [&](const CPoint3d&) { return ++asked, 0; };
    pick.answers.testSegment = [&](const CPoint3d&, const CPoint3d&) { return ++asked, 0; };
    // A filter that passes nothing does not stop select-all.
    struct Nothing : public CGeomFilterSelectAll
    {
        bool TestPoint(const CPoint3d&) const override { return false; }
        bool TestSegment(const CPoint3d&, const CPoint3d&) const override { return false; }
        bool TestBoundingBox(const CBoundingBox3d&) const override { return false; }
        bool TestBoundingBox(const CBoundingBox3d&, bool& whole) const override { return whole = false; }
        IGeomFilter* Clone() const override { return new Nothing; }
    };
    view.PushGeomFilter(new Nothing);
    EXPECT_EQ(pDefinition->Pick(pick), 0);
    EXPECT_GT(asked, 0);
    const int askedAll = asked;
    // The counter starts again so that the point pick is counted alone and can be compared with
    // the select-all pass.
    asked = 0;
    pick.answers.pickMethod = kPickPoint;
    // Edges have no bounds test: only they are asked now.
    EXPECT_EQ(pDefinition->Pick(pick), 0);
    EXPECT_LT(asked, askedAll);
    view.PopGeomFilter();
}

TEST_F(ComponentPick, DefinitionThatHoldsItselfEndsEveryWalk)
{
    CComponentDefinition* pLoop = Definition(u"Loop");
    FaceIn(pLoop, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CComponentInstance* pSelf = nullptr;
    {
        // Only a crafted file can make this: the definition placed inside itself.
        CUndoSuspend suspend(true);
        pSelf = new CComponentInstance;
        // The instance is registered twice, as a placement of the definition and as an element
        // inside it; together these close the loop.
        pLoop->AddInstance(pSelf);
        pLoop->AddElement(pSelf);
    }
    // Placed under the root, the loop is reached by every walk below that starts at Root().
    Place(pLoop, Root());
    CBoundingBox3d box;
    Root()->AddTransformedBounds(CTransformation(), box);
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_FALSE(CComponent::GetVisibleBounds(Root(), CTransformation(), options).IsEmpty());
    // Draw, Pick and Intersect are called here without checking a result: that they return at all
    // is the point.
    Root()->Draw(&view);
    kvtest::RecordingPickHelper pick(&view);
    pick.answers.isElementVisible = [](CDrawingElement*) { return true; };
    Root()->Pick(pick);
    CPoint3d hit;
    Root()->Intersect(CRay3d(P(0.5, 0.5, 5), CUnitVector3d(0, 0, -1)), hit);
    CInstancePath path;
    EXPECT_TRUE(Root()->IntersectRay(CRay3d(P(0.5, 0.5, 5), CUnitVector3d(0, 0, -1)), 1.0, hit, path, false));
    EXPECT_FALSE(Root()->HasOwnActiveSectionPlane());
    // A walk cut short at the repeated definition must still pop each transformation it pushed.
    EXPECT_EQ(view.TransformDepth(), 0);
    CUndoSuspend suspend(true);
    // The loop is opened again by undoing both registrations, and only then is the instance
    // deleted, when the definition no longer refers to it.
    pLoop->RemoveElement(pSelf);
    pLoop->RemoveInstance(pSelf);
    delete pSelf;
}

} // namespace
