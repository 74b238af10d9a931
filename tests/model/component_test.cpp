/*
 * Exercises a model's root component as a container of drawing elements, both directly and through
 * the IEntityContainer view it hands out, and then the undo of an erase and what a model sets up
 * for itself. The fixture supplies m_pModel, whose root component and undo manager the tests work
 * on. Elements are added while a CUndoSuspend is in scope, so that only what a test puts between
 * StartOperation and CommitOperation is there to undo.
 */
#include "model/component.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/layermanager.h"
#include "model/renderingoptions.h"
#include "model/undomanager.h"
#include "tests/model/model_helpers.h"

namespace {

using ComponentTest = ModelTest;

TEST_F(ComponentTest, ElementsInInsertionOrderThroughBothViews)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    EXPECT_EQ(pRoot->GetEntityType(), KVR_Component);
    EXPECT_EQ(pRoot->GetModel(), m_pModel);
    ASSERT_NE(pRoot->GetLayerManager(), nullptr);
    EXPECT_NE(pRoot->GetLayerManager()->GetDefaultLayer(), nullptr);

    CDrawingElement* elements[3];
    for (auto& p : elements) {
        p = new CDrawingElement;
        pRoot->AddElement(p);
        EXPECT_EQ(p->GetParent(), pRoot);
        EXPECT_EQ(p->GetModel(), m_pModel);
    }
    CEntity* pPlain = new CEntity;
    pRoot->AddElement(pPlain); // not a drawing element: ignored
    pRoot->AddElement(nullptr);
    EXPECT_EQ(pRoot->GetElementCount(), 3);
    EXPECT_FALSE(pRoot->ContainsElement(pPlain));
    EXPECT_EQ(pRoot->GetElementAt(3), nullptr); // reported
    EXPECT_EQ(pRoot->GetElementAt(-1), nullptr);

    IEntityContainer* pView = pRoot->GetContainer();
    EXPECT_EQ(CComponent::FromContainer(pView), pRoot);
    EXPECT_EQ(pView->GetCount(), 3);
    EXPECT_EQ(pView->GetAt(1), elements[1]);
    // The caller owns the iterator. Running off the end returns false and also sets the out
    // pointer to null, so no stale element is left in it.
    std::unique_ptr<IEntityIterator> pIterator(pView->CreateIterator());
    CEntity* pOut = nullptr;
    for (CDrawingElement* pExpected : elements) {
        ASSERT_TRUE(pIterator->Next(pOut));
        EXPECT_EQ(pOut, pExpected);
    }
    EXPECT_FALSE(pIterator->Next(pOut));
    EXPECT_EQ(pOut, nullptr);

    EXPECT_TRUE(pView->Remove(elements[1]));
    EXPECT_EQ(elements[1]->GetParent(), nullptr);
    EXPECT_FALSE(pView->Remove(elements[1]));
    // An element added again goes to the end, not back to its old place: the order is now 0, 2, 1.
    pView->Add(elements[1]);
    EXPECT_EQ(pRoot->GetElementAt(2), elements[1]);

    // The view's EraseAll only empties the lists.
    pView->EraseAll();
    EXPECT_TRUE(pView->IsEmpty());
    // The elements outlive the emptied lists, so the test has to detach and erase each one itself.
    for (CDrawingElement* p : elements) {
        p->SetParent(nullptr);
        p->Erase();
    }
    // The component did not take this one, so erasing the elements does not cover it.
    pPlain->Erase();
}

TEST_F(ComponentTest, EraseAllIsUndoneInReverse)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CDrawingElement* elements[3];
    {
        // The suspension must end before the operation starts, or the erase would not be recorded
        // and Undo would have nothing to bring back.
        CUndoSuspend suspend(true);
        for (auto& p : elements) {
            p = new CDrawingElement;
            pRoot->AddElement(p);
        }
    }
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pRoot->EraseAll();
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(pRoot->GetElementCount(), 0);
    // Erased elements can still be read here, marked by a negative id, because the undo brings
    // back these same objects.
    for (CDrawingElement* p : elements)
        EXPECT_LT(p->GetId(), 0);
    pUndo->Undo();
    ASSERT_EQ(pRoot->GetElementCount(), 3);
    // Removed last first, the elements come back in reverse order.
    EXPECT_EQ(pRoot->GetElementAt(0), elements[2]);
    EXPECT_EQ(pRoot->GetElementAt(2), elements[0]);
    EXPECT_FALSE(pRoot->EraseEntity(nullptr)); // reported
}

TEST_F(ComponentTest, ModelOwnsItsRootAndDisplaySettings)
{
    ASSERT_NE(m_pModel->GetRenderingOptions(), nullptr);
    EXPECT_EQ(m_pModel->GetRenderingOptions()->GetModel(), m_pModel);
    EXPECT_EQ(m_pModel->GetEntityType(), 34);
    // A model made to read a component has no undo of its own.
    CKorvantaModel loader(true);
    EXPECT_EQ(loader.GetUndoManager(), nullptr);
    EXPECT_NE(loader.GetRootComponent(), nullptr);
    // Making a second model leaves the active model and the active undo manager as they were, even
    // while that model is alive.
    EXPECT_EQ(CKorvantaModel::GetActiveModel(), m_pModel);
    EXPECT_EQ(g_pActiveUndoManager, m_pModel->GetUndoManager());
}

} // namespace
