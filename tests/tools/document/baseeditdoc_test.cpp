/*
 * Runs an editing document through hide, delete, explode, soften, select-all and axes operations
 * and checks what each leaves behind. The fixture creates and activates a document for each test,
 * points the geometry helpers at its model and attaches a recorder to its undo manager. A typical
 * test builds geometry, fills the selection, calls a document operation that works on that
 * selection, then reads entity flags, the selection, the root component's elements or the recorded
 * transactions. Locks, soft edges and groups that a test needs beforehand are set up inside
 * CUndoSuspend scopes.
 */
#include "tools/document/baseeditdoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sketchcs.h"
#include "model/entity/instancepath.h"
#include "model/entity/selectionset.h"
#include "model/root/activeview.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/inference/inputpointfinder.h"

namespace
{

// The transactions the undo manager reported: kind, name and flags.
struct Transaction
{
    int kind;
    UINT name;
    UINT flags;
};

// Appends one entry per ended transaction, so back() is the latest one and an unchanged size shows
// that a call ended none. Entries pile up over a test unless it clears them.
class TransactionRecorder : public CDBListener
{
public:
    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override
    {
        m_ends.push_back({kind, nIDName, flags});
    }
    std::vector<Transaction> m_ends;
};

// An editing document whose platform hooks only count.
class CountingEditDoc : public CBaseEditDoc
{
public:
    void StartAutoSaveTimer(int) override { ++m_timerStarts; }
    void StopAutoSaveTimer() override {}
    bool WriteAutoSaveFile() override { return true; }
    CString GetAutoSaveFolder() override { return CString(u"/tmp"); }
    int m_timerStarts = 0;
};

class EditDocTest : public kvtest::DocumentTest
{
protected:
    // BuildIn comes after the document exists, because Face() and E() draw into the model it is
    // given. The recorder is attached last and so holds nothing from the setup itself.
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pDoc = new CountingEditDoc;
        m_pDoc->Activate();
        BuildIn(m_pDoc->GetModel());
        m_pDoc->GetUndoManager()->AddListener(&m_recorder);
    }
    // The listener goes first, since the undo manager is reached through the document that the
    // next line deletes.
    void TearDown() override
    {
        m_pDoc->GetUndoManager()->RemoveListener(&m_recorder);
        delete m_pDoc;
        kvtest::DocumentTest::TearDown();
    }

    CSelectionSet& Selection() { return m_pDoc->GetModel()->GetSelectionSet(); }
    // Replaces the selection instead of extending it, so elements that an earlier step left
    // selected do not leak into the next one.
    void Select(std::initializer_list<CEntity*> entities)
    {
        Selection().Clear(true);
        for (CEntity* pEntity : entities)
            Selection().Add(pEntity, true);
    }
    // In the root component: erased elements leave it (the undo records keep them alive).
    bool IsAlive(CEntity* pEntity)
    {
        // Compares pointers without dereferencing them, and looks only at the root's own elements:
        // something nested in a group would count as not alive.
        const std::vector<CDrawingElement*>& elements = m_pDoc->GetModel()->GetRootComponent()->GetElements();
        return std::find(elements.begin(), elements.end(), pEntity) != elements.end();
    }

    CountingEditDoc* m_pDoc = nullptr;
    TransactionRecorder m_recorder;
};

TEST_F(EditDocTest, TwoHidesInARowKeepBothGroupsAndUndoTakesBackTheSecond)
{
    CFace* pA = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    CFace* pB = Face({P(5, 0, 0), P(6, 0, 0), P(6, 1, 0), P(5, 1, 0)});
    CHiddenEntities& hidden = m_pDoc->GetHiddenEntities();

    // Only a selection change lies between the two hides, so the second one extends the hidden
    // list from [pA] to [pA, pB] instead of replacing it.
    Select({pA});
    m_pDoc->HideSelection(false);
    Select({pB});
    m_pDoc->HideSelection(false);
    EXPECT_TRUE(pA->IsHiddenFlag());
    EXPECT_TRUE(pB->IsHiddenFlag());
    ASSERT_EQ(hidden.GetCount(), 2);
    EXPECT_EQ(hidden.GetAt(0), pA);
    EXPECT_EQ(hidden.GetAt(1), pB);
    EXPECT_TRUE(Selection().empty());

    // One undo takes back one hide, in the flags and in the list alike: [pA, pB] shrinks to [pA],
    // and pA stays hidden.
    m_pDoc->Undo();
    EXPECT_FALSE(pB->IsHiddenFlag());
    EXPECT_TRUE(pA->IsHiddenFlag());
    ASSERT_EQ(hidden.GetCount(), 1);
    EXPECT_EQ(hidden.GetAt(0), pA);

    // Another operation between two hides: the second hide starts a new list.
    m_pDoc->ResetAxes();
    m_pDoc->UnhideAll();
    Select({pB});
    m_pDoc->HideSelection(false);
    // A count of 1 with pB at the front shows that pA's entry from the earlier hides is gone; an
    // extended list would hold 2.
    ASSERT_EQ(hidden.GetCount(), 1);
    EXPECT_EQ(hidden.GetAt(0), pB);

    // Unhiding uses up the list as well: pB is shown again and no entry is left for a further
    // call.
    m_pDoc->UnhideLast();
    EXPECT_FALSE(pB->IsHiddenFlag());
    EXPECT_TRUE(hidden.IsEmpty());
}

TEST_F(EditDocTest, HideLeavesLockedElementsSelectedAndVisible)
{
    CFace* pA = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    CFace* pB = Face({P(5, 0, 0), P(6, 0, 0), P(6, 1, 0), P(5, 1, 0)});
    {
        CUndoSuspend suspend(true);
        pB->SetLocked(true);
    }
    Select({pA, pB});
    m_pDoc->HideSelection(false);
    EXPECT_TRUE(pA->IsHiddenFlag());
    EXPECT_FALSE(pB->IsHiddenFlag());
    // Membership in the set and the entity's own selected flag are checked separately, because the
    // two have to agree.
    EXPECT_TRUE(Selection().Contains(pB));
    EXPECT_TRUE(pB->IsSelected());
    EXPECT_FALSE(Selection().Contains(pA));
}

TEST_F(EditDocTest, DeletingFacesErasesEnclosedAndOrphanedSoftEdges)
{
    // Two squares side by side: the shared edge and the far outer edge of the right one are soft.
    CFace* pLeft = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    CFace* pRight = Face({P(1, 0, 0), P(2, 0, 0), P(2, 1, 0), P(1, 1, 0)});
    // The endpoints match sides of the squares: pShared borders both faces, pOuterSoft only the
    // right one and pOuterHard only the left one.
    CEdge* pShared = E(P(1, 0, 0), P(1, 1, 0));
    CEdge* pOuterSoft = E(P(2, 0, 0), P(2, 1, 0));
    CEdge* pOuterHard = E(P(0, 0, 0), P(0, 1, 0));
    {
        CUndoSuspend suspend(true);
        pShared->SetSoftAndSmooth(true, true);
        pOuterSoft->SetSoftAndSmooth(true, true);
    }
    Select({pLeft, pRight});
    // Only the faces are selected, yet the soft edges go too: pShared lies between two deleted
    // faces and pOuterSoft loses its only face. pOuterHard loses its only face as well, but it is
    // not soft and therefore stays.
    m_pDoc->DeleteSelection();
    EXPECT_FALSE(IsAlive(pLeft));
    EXPECT_FALSE(IsAlive(pRight));
    EXPECT_FALSE(IsAlive(pShared));
    EXPECT_FALSE(IsAlive(pOuterSoft));
    EXPECT_TRUE(IsAlive(pOuterHard));
    ASSERT_FALSE(m_recorder.m_ends.empty());
    EXPECT_EQ(m_recorder.m_ends.back().name, 20041u);
    EXPECT_EQ(m_recorder.m_ends.back().flags, 2u);

    // A single undo restores both a face and a soft edge, so the edges have to be erased in the
    // same transaction as the faces.
    m_pDoc->Undo();
    EXPECT_TRUE(IsAlive(pLeft));
    EXPECT_TRUE(IsAlive(pShared));
}

TEST_F(EditDocTest, DeletingASelectionWithLockedElementsKeepsThemSelected)
{
    CFace* pA = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    CFace* pLocked = Face({P(5, 0, 0), P(6, 0, 0), P(6, 1, 0), P(5, 1, 0)});
    {
        CUndoSuspend suspend(true);
        pLocked->SetLocked(true);
    }
    Select({pA, pLocked});
    m_pDoc->DeleteSelection();
    EXPECT_FALSE(IsAlive(pA));
    EXPECT_TRUE(IsAlive(pLocked));
    // The erased face has left the selection, which leaves 1 of the 2 entries.
    EXPECT_EQ(Selection().size(), 1);
    EXPECT_TRUE(Selection().Contains(pLocked));
    EXPECT_TRUE(pLocked->IsSelected());

    // All locked: nothing happens.
    const size_t before = m_recorder.m_ends.size();
    // The selection still holds just pLocked from the first delete. The call must end no
    // transaction at all, or the user would get an undo step that changes nothing.
    m_pDoc->DeleteSelection();
    EXPECT_EQ(m_recorder.m_ends.size(), before);
}

TEST_F(EditDocTest, BorderSoftEdgesAreCollectedInEntityIdOrder)
{
    CFace* pFace = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    // Three of the four sides become soft. The side from (0, 1, 0) to (0, 0, 0) stays hard, so 3
    // edges are expected below and not 4.
    std::vector<CEdge*> softEdges = {E(P(0, 0, 0), P(1, 0, 0)), E(P(1, 1, 0), P(0, 1, 0)),
                                     E(P(1, 0, 0), P(1, 1, 0))};
    {
        CUndoSuspend suspend(true);
        // Soft without smooth: softness alone is enough for an edge to be collected.
        for (CEdge* pEdge : softEdges)
            pEdge->SetSoftAndSmooth(true, false);
    }
    CEntitySet set;
    set.Add(pFace);
    std::vector<CEdge*> collected;
    m_pDoc->CollectBorderSoftEdges(set, collected);
    ASSERT_EQ(collected.size(), 3u);
    // The comparison is strict, so it rules out duplicates as well as a wrong order.
    for (size_t i = 1; i < collected.size(); ++i)
        EXPECT_LT(collected[i - 1]->GetId(), collected[i]->GetId());
}

TEST_F(EditDocTest, ExplodeCommitsWithFlagsByWhatExploded)
{
    CComponent* pRoot = m_pDoc->GetModel()->GetRootComponent();
    CComponentDefinition* pDefinition = nullptr;
    CComponentInstance* pGroup = nullptr;
    {
        // The definition joins the root's list before its instance is placed. It gets no geometry,
        // so the explode has to succeed on account of the group itself and not its contents.
        CUndoSuspend suspend(true);
        CString name(u"Group#1");
        pDefinition = CComponentDefinition::Create(&name, CComponentDefinition::kGroupComponent);
        pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
        pGroup = pDefinition->CreateInstance();
        pRoot->AddElement(pGroup);
    }
    BuildIn(m_pDoc->GetModel());
    CEdge* pEdge = E(P(0, 0, 0), P(3, 0, 0));

    struct Case
    {
        const char* what;
        CEntity* pSelected;
        bool bResult;
        UINT flags;
        // Alerts the call may add, not the running total.
        int alerts;
    };
    // The flags differ by one bit: 131 is 3 + 128, and the 128 appears only when something
    // exploded.
    const Case cases[] = {
        {"nothing explodable", pEdge, false, 3, 1},
        {"a group", pGroup, true, 131, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Select({c.pSelected});
        const int alerts = platform::alertCount();
        m_recorder.m_ends.clear();
        // Nothing exploded is said as a failed check too, besides the alert.
        testing::internal::CaptureStderr();
        // The call has to sit between the capture's start and end. The search text stops at the
        // colon after the file name, so the check's line number does not matter.
        EXPECT_EQ(m_pDoc->ExplodeSelection(), c.bResult);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("baseeditdoc.cpp:") != std::string::npos,
                  !c.bResult);
        // The failed explode ends a transaction too, so the list is filled in both cases. It was
        // cleared above, so the entry belongs to this pass.
        ASSERT_FALSE(m_recorder.m_ends.empty());
        EXPECT_EQ(m_recorder.m_ends.back().name, 20056u);
        EXPECT_EQ(m_recorder.m_ends.back().flags, c.flags);
        EXPECT_EQ(platform::alertCount() - alerts, c.alerts);
    }
    EXPECT_FALSE(IsAlive(pGroup));
}

// What the user hovered before the explode points at geometry the explode replaced or moved: the
// active view's inference memory is emptied, also of points on geometry the explode left alone.
TEST_F(EditDocTest, ExplodeEmptiesTheActiveViewsInferenceMemory)
{
    CComponent* pRoot = m_pDoc->GetModel()->GetRootComponent();
    CComponentInstance* pGroup = nullptr;
    {
        CUndoSuspend suspend(true);
        CString name(u"Group#1");
        CComponentDefinition* pDefinition =
            CComponentDefinition::Create(&name, CComponentDefinition::kGroupComponent);
        pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
        pGroup = pDefinition->CreateInstance();
        pRoot->AddElement(pGroup);
    }
    BuildIn(m_pDoc->GetModel());
    CEdge* pEdge = E(P(0, 0, 0), P(3, 0, 0));

    kvtest::RecordingView view;
    CInputPointFinder finder(&view);
    // The view now hands out this finder, which links the active view to the memory being checked.
    view.answers.pInputPointFinder = &finder;
    // The casts give the braced list one element type. The group goes first; pEdge outlives that
    // explode and can be remembered again in the second pass.
    for (CEntity* pSelected : {static_cast<CEntity*>(pGroup), static_cast<CEntity*>(pEdge)})
    {
        SCOPED_TRACE(pSelected == pEdge ? "nothing explodable" : "a group");
        // The previous pass emptied the memory, so it is filled anew. The edge yields 2 points,
        // and checking that first keeps the later emptiness check from passing trivially.
        finder.RememberEdge(pEdge, CInstancePath());
        ASSERT_EQ(finder.GetRememberedPoints().size(), 2u);
        Select({pSelected});
        SetActiveView(&view);
        testing::internal::CaptureStderr();
        m_pDoc->ExplodeSelection();
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("baseeditdoc.cpp:") != std::string::npos,
                  pSelected == pEdge);
        // The view is a local object, so it must not stay active beyond this test.
        SetActiveView(nullptr);
        EXPECT_TRUE(finder.GetRememberedPoints().empty());
        EXPECT_TRUE(finder.GetFirstRememberedPoint().IsNull());
    }
    // No active view: the explode goes on without one.
    Select({pEdge});
    // The captured message shows that the explode got as far as its nothing-explodable check
    // without a view.
    testing::internal::CaptureStderr();
    m_pDoc->ExplodeSelection();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("baseeditdoc.cpp:"), std::string::npos);
}

TEST_F(EditDocTest, SofteningRemovesEdgesFromTheSelectionUnsofteningKeepsThem)
{
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    Select({pEdge});
    // Unsoftening comes first because it keeps the edge selected, and the softening call below
    // needs that selection.
    m_pDoc->SetSoftSmooth(false, false);
    EXPECT_TRUE(Selection().Contains(pEdge));
    m_pDoc->SetSoftSmooth(true, true);
    EXPECT_TRUE(pEdge->IsSoft());
    EXPECT_TRUE(pEdge->IsSmooth());
    EXPECT_FALSE(Selection().Contains(pEdge));
    EXPECT_FALSE(pEdge->IsSelected());
}

TEST_F(EditDocTest, MenuQueries)
{
    CFace* pFace = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    EXPECT_FALSE(m_pDoc->HasSelection());
    EXPECT_FALSE(m_pDoc->CanGroupSelection());
    Select({pEdge});
    EXPECT_TRUE(m_pDoc->HasUnlockedSelection());
    EXPECT_TRUE(m_pDoc->CanGroupSelection());
    Select({pEdge, pFace});
    EXPECT_TRUE(m_pDoc->CanGroupSelection());
    EXPECT_FALSE(m_pDoc->IsSelectionHidden(false));
    // Drawing the geometry left nothing to undo, so the true answer after the hide comes from the
    // hide alone.
    EXPECT_FALSE(m_pDoc->CanUndo());
    m_pDoc->HideSelection(false);
    EXPECT_TRUE(m_pDoc->CanUndo());
    // Hiding took the elements out of the selection, so they are selected again before the query
    // and the toggle.
    Select({pEdge, pFace});
    EXPECT_TRUE(m_pDoc->IsSelectionHidden(true));
    m_pDoc->ToggleHideSelection();
    EXPECT_FALSE(pFace->IsHiddenFlag());
}

TEST_F(EditDocTest, SelectAllTakesTheActiveComponentsElements)
{
    CFace* pFace = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    const int count = m_pDoc->SelectAll(nullptr);
    // One face plus its four edges.
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(Selection().Contains(pFace));
    EXPECT_TRUE(pFace->IsSelected());
}

} // namespace

namespace
{

// The wall's plane is passed as 0, 1, 0, -2: a corner with y = 2 gives 1 * 2 - 2 = 0 and lies on
// it. The checks leave open which corner, which edge and which sign the alignment picks.
TEST_F(EditDocTest, AxesFollowAFaceAndComeBack)
{
    // A wall in the plane y = 2, its first edge along x.
    CFace* pWall =
        Face({P(1, 2, 0), P(4, 2, 0), P(4, 2, 3), P(1, 2, 3)}, tavrel::geometry::CPlane(0, 1, 0, -2));
    EXPECT_FALSE(m_pDoc->AreAxesMoved());
    Select({pWall});
    m_pDoc->AlignAxesWithFace();
    EXPECT_TRUE(m_pDoc->AreAxesMoved());
    const CSketchCS* pAxes = m_pDoc->GetModel()->GetActiveSketchCS();
    // The origin at a corner, blue along the wall's normal, red along one of its edges.
    const P corners[] = {P(1, 2, 0), P(4, 2, 0), P(4, 2, 3), P(1, 2, 3)};
    EXPECT_TRUE(std::any_of(std::begin(corners), std::end(corners),
                            [&](const P& corner) { return pAxes->GetOrigin().IsEqual(corner, 1e-9); }));
    // For unit vectors the absolute dot product is 1 exactly when they are parallel, so a normal
    // pointing either way passes.
    EXPECT_NEAR(std::abs(pAxes->GetAxis(2).Dot(tavrel::geometry::CVector3d(0, 1, 0))), 1.0, 1e-9);
    const double alongX = std::abs(pAxes->GetAxis(0).Dot(tavrel::geometry::CVector3d(1, 0, 0)));
    const double alongZ = std::abs(pAxes->GetAxis(0).Dot(tavrel::geometry::CVector3d(0, 0, 1)));
    // Red along x gives 1 and 0, red along z gives 0 and 1, so the larger is 1 in both cases. An
    // axis slanted by 45 degrees would give about 0.71 and fail.
    EXPECT_NEAR(std::max(alongX, alongZ), 1.0, 1e-9);
    EXPECT_TRUE(m_pDoc->AxesDifferFromComponent());
    m_pDoc->ResetAxes();
    EXPECT_FALSE(m_pDoc->AreAxesMoved());
    EXPECT_FALSE(m_pDoc->AxesDifferFromComponent());
}

} // namespace
