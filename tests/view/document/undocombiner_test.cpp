/*
 * Checks that successive Begin/End pairs of one combiner merge into a single undo step, and that
 * anything else touching the undo stack in between ends the merging. The fixture gives each test a
 * fresh active model and works on that model's undo manager. Edits add a point to the root
 * component, so the element count shows how much an undo took back.
 */
#include "view/document/undocombiner.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "tests/support/document_helpers.h"

namespace
{

constexpr UINT kFogName = 20001;
constexpr UINT kOtherName = 20002;

class UndoCombinerTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pModel = new CKorvantaModel;
        CKorvantaModel::SetActiveModel(m_pModel);
        m_pUndo = m_pModel->GetUndoManager();
    }
    void TearDown() override
    {
        // The model stops being the active one before it is deleted, so the active pointer is not
        // left on a freed object.
        CKorvantaModel::SetActiveModel(nullptr);
        delete m_pModel;
        kvtest::DocumentTest::TearDown();
    }

    // One edit of the model: an element added to the root.
    void Edit()
    {
        m_pModel->GetRootComponent()->AddEntity(new CConstructionPoint(tavrel::geometry::CPoint3d(0, 0, 0)));
    }
    // An edit through the combiner, as a settings panel makes it.
    void CombinedEdit(CUndoCombiner& combiner)
    {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_NE(combiner.Begin(), nullptr);
        Edit();
        combiner.End();
        EXPECT_EQ(m_pUndo->GetCurrentOperation(), nullptr); // complete after every End
    }
    int Elements() const { return m_pModel->GetRootComponent()->GetElementCount(); }

    CKorvantaModel* m_pModel = nullptr;
    CUndoManager* m_pUndo = nullptr;
};

} // namespace

TEST_F(UndoCombinerTest, SuccessivePairsMakeOneStep)
{
    CUndoCombiner combiner(kFogName);
    for (int i = 0; i < 3; ++i)
        CombinedEdit(combiner);
    EXPECT_EQ(Elements(), 3);
    // The second and third pairs extend the step the first one made, so a single Undo takes the
    // count from 3 to 0.
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 1);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), kFogName);
    m_pUndo->Undo();
    EXPECT_EQ(Elements(), 0);
    EXPECT_FALSE(m_pUndo->CanUndo());
}

// Each row: what happens between two combined edits, and the undo steps that follow.
TEST_F(UndoCombinerTest, AnythingElseOnTheStackStartsANewStep)
{
    struct Case
    {
        const char* what;
        std::function<void(CUndoCombiner&)> between;
        int steps;
    };
    // A reset leaves the first step in place, giving 2; an undo takes it off the stack first, so
    // the second edit stands alone as 1.
    const Case cases[] = {
        {"nothing", [](CUndoCombiner&) {}, 1},
        {"another operation",
         [this](CUndoCombiner&)
         {
             m_pUndo->StartOperation(kOtherName);
             Edit();
             m_pUndo->CommitOperation(3);
         },
         3},
        {"a reset", [](CUndoCombiner& c) { c.Reset(); }, 2},
        {"an undo of the first", [this](CUndoCombiner&) { m_pUndo->Undo(); }, 1},
    };
    for (const Case& c : cases)
    {
        // The rows share one model, so both stacks are emptied before each. Elements from earlier
        // rows stay, which is why only steps are compared.
        m_pUndo->ClearUndoStack();
        m_pUndo->ClearRedoStack();
        CUndoCombiner combiner(kFogName);
        CombinedEdit(combiner);
        c.between(combiner);
        CombinedEdit(combiner);
        EXPECT_EQ(m_pUndo->GetUndoStackSize(), c.steps) << c.what;
    }
}

TEST_F(UndoCombinerTest, AnOpenOperationIsJoinedNotCommitted)
{
    CUndoCombiner combiner(kFogName);
    CUndoOperation* pOuter = m_pUndo->StartOperation(kOtherName);
    EXPECT_EQ(combiner.Begin(), pOuter);
    Edit();
    combiner.End();
    // End leaves the joined operation open, so the undo stack stays empty until the outer commit
    // below.
    EXPECT_EQ(m_pUndo->GetCurrentOperation(), pOuter);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 0);
    EXPECT_EQ(combiner.m_nNest, 0);
    m_pUndo->CommitOperation(3);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), kOtherName);
    m_pUndo->Undo();
    EXPECT_EQ(Elements(), 0); // the outer commit held the edit
}

TEST_F(UndoCombinerTest, NoActiveModelNoOperation)
{
    CUndoCombiner combiner(kFogName);
    // The combiner is built while a model is active and loses it afterwards, so Begin has to look
    // the model up when called. End must also cope with a Begin that returned null.
    CKorvantaModel::SetActiveModel(nullptr);
    EXPECT_EQ(combiner.Begin(), nullptr);
    combiner.End();
    EXPECT_EQ(combiner.m_nLastOperationId, 0u);
    CKorvantaModel::SetActiveModel(m_pModel);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 0);
}
