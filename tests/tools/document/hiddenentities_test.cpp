/*
 * Checks the list of hidden elements both on its own and as part of a document, where erasing an
 * element must take it off the list and undo must put it back. The fixture activates a document
 * and lets the geometry helpers build in its model, so list, selection and undo manager all belong
 * together.
 */
#include "tools/document/hiddenentities.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/entity/selectionset.h"
#include "model/undo/undomanager.h"
#include "tests/support/document_helpers.h"
#include "tools/document/baseeditdoc.h"

namespace
{

// The timer hooks do nothing, so no autosave can start during a test.
class NoHookEditDoc : public CBaseEditDoc
{
public:
    void StartAutoSaveTimer(int) override {}
    void StopAutoSaveTimer() override {}
};

class HiddenEntitiesTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pDoc = std::make_unique<NoHookEditDoc>();
        m_pDoc->Activate();
        BuildIn(m_pDoc->GetModel());
    }
    void TearDown() override
    {
        // The document goes before the base fixture cleans up what it set up first.
        m_pDoc.reset();
        kvtest::DocumentTest::TearDown();
    }
    CUndoManager* Undo() { return m_pDoc->GetUndoManager(); }

    std::unique_ptr<NoHookEditDoc> m_pDoc;
};

TEST_F(HiddenEntitiesTest, AddWithUndoRefusesDuplicatesPlainAddDoesNot)
{
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    CHiddenEntities list;
    Undo()->StartOperation(20051);
    EXPECT_TRUE(list.AddWithUndo(pEdge));
    EXPECT_FALSE(list.AddWithUndo(pEdge));
    Undo()->CommitOperation(0);
    EXPECT_EQ(list.GetCount(), 1);
    list.Add(pEdge);
    EXPECT_EQ(list.GetCount(), 2);
    // Takes out one entry, not every entry of that edge: the count falls from 2 to 1.
    EXPECT_TRUE(list.Remove(pEdge));
    EXPECT_EQ(list.GetCount(), 1);
    // Only drawing elements are listed.
    list.Add(pEdge->GetStart());
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.Contains(pEdge->GetStart()));
}

TEST_F(HiddenEntitiesTest, OutOfRangeIndexGivesNull)
{
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    CHiddenEntities list;
    list.Add(pEdge);
    EXPECT_EQ(list.GetAt(0), pEdge);
    // Each index past the list says so.
    for (int index : {1, -1})
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(list.GetAt(index), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("hiddenentities.cpp:"), std::string::npos)
            << index;
    }

    std::unique_ptr<IEntityIterator> it(list.CreateIterator());
    CEntity* pOut = nullptr;
    EXPECT_TRUE(it->Next(pOut));
    EXPECT_EQ(pOut, pEdge);
    EXPECT_FALSE(it->Next(pOut));
    // At the end the output is set to null and does not keep the last element.
    EXPECT_EQ(pOut, nullptr);
    it->Reset();
    EXPECT_TRUE(it->Next(pOut));
}

TEST_F(HiddenEntitiesTest, ErasingAHiddenElementLeavesTheListAndUndoBringsItBack)
{
    CFace* pFace = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    CHiddenEntities& hidden = m_pDoc->GetHiddenEntities();
    m_pDoc->GetModel()->GetSelectionSet().Add(pFace, true);
    m_pDoc->HideSelection(false);
    ASSERT_EQ(hidden.GetCount(), 1);

    CEntitySet doomed;
    doomed.Add(pFace);
    m_pDoc->DeleteEntities(doomed);
    EXPECT_TRUE(hidden.IsEmpty());
    m_pDoc->Undo();
    ASSERT_EQ(hidden.GetCount(), 1);
    // Undo restores the same object, so the pointer from before the erase is valid again.
    EXPECT_EQ(hidden.GetAt(0), pFace);
}

TEST_F(HiddenEntitiesTest, RemovalRecordedForTheListItselfDoesNotRemoveTwice)
{
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    CHiddenEntities& hidden = m_pDoc->GetHiddenEntities();
    hidden.Add(pEdge);
    // The plain Add lets the edge in twice, so a second removal triggered by the first would show
    // as a count of 0.
    hidden.Add(pEdge);
    Undo()->StartOperation(20052);
    EXPECT_TRUE(hidden.RemoveWithUndo(pEdge));
    Undo()->CommitOperation(0);
    // The recorded removal names the list as container: the listener side leaves the second entry.
    EXPECT_EQ(hidden.GetCount(), 1);
}

} // namespace
