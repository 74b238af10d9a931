/*
 * Exercises opening and closing component instances through the undo system, and the section
 * planes that depend on the editing path. Each test builds definitions and instances with undo
 * suspended, so that only the opens under test land on the undo stack. An open is carried out
 * first and then recorded on the current operation, and undo and redo replay that record. A
 * listener on the undo manager shows which instances were opened or closed and in what order.
 */
#include "model/undo/undoopenclose.h"

#include <gtest/gtest.h>

#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/dbtalker.h"
#include "model/options/renderingoptions.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/model_helpers.h"
#include "tests/support/recordingview_helpers.h"

using namespace tavrel::geometry;

namespace
{

class OpenCloseListener : public CDBListener
{
public:
    // Appends in call order, so a test can check both the number of events and their sequence. The
    // flag is true for an open and false for a close.
    void OnUndoRecordEvent(CKorvantaModel*, CComponentInstance* pInstance, bool bOpened) override
    {
        events.emplace_back(pInstance, bOpened);
    }
    std::vector<std::pair<CComponentInstance*, bool>> events;
};

class EditingPathTest : public ModelTest
{
protected:
    // Registers the definition with the root component's list but creates no instance, so a
    // definition stays unplaced until Place is called for it.
    CComponentDefinition* Define(const char16_t* pszName)
    {
        CUndoSuspend suspend(true);
        CString name(pszName);
        CComponentDefinition* pDefinition =
            CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
        m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
        return pDefinition;
    }
    // The parent may be the root or another definition; passing a definition nests the instance,
    // which is how the tests build a path two levels deep.
    CComponentInstance* Place(CComponentDefinition* pDefinition, CComponent* pIn, const CVector3d& shift)
    {
        CUndoSuspend suspend(true);
        CComponentInstance* pInstance = pDefinition->CreateInstance();
        pIn->AddElement(pInstance);
        pInstance->SetTransform(CTransformation::Translation(shift));
        return pInstance;
    }
    // Opens the instance inside an undo operation, as the open command does.
    void Open(CComponentInstance* pInstance)
    {
        CUndoManager* pUndo = m_pModel->GetUndoManager();
        pUndo->StartOperation(1);
        // The open itself changes the model, and the record that follows only lets the operation
        // reverse and repeat it. Both must lie between StartOperation and CommitOperation, since
        // the record goes to the current operation.
        CUndoOpenClose::Open(m_pModel, pInstance);
        pUndo->GetCurrentOperation()->RecordOpenComponent(m_pModel, pInstance);
        pUndo->CommitOperation(3, true);
    }
};

// While an instance is open, its definition's contents are held in the coordinates of the model:
// the point at x = 1 inside an instance shifted by 10 reads x = 11. Undo takes the shift out
// again, and redo puts it back.
TEST_F(EditingPathTest, OpeningMovesTheContentsAndUndoMovesThemBack)
{
    CComponentDefinition* pDefinition = Define(u"D");
    CConstructionPoint* pPoint = nullptr;
    {
        CUndoSuspend suspend(true);
        pPoint = new CConstructionPoint(CPoint3d(1.0, 0.0, 0.0));
        pDefinition->AddElement(pPoint);
    }
    CComponentInstance* pInstance =
        Place(pDefinition, m_pModel->GetRootComponent(), CVector3d(10.0, 0.0, 0.0));
    OpenCloseListener listener;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->AddListener(&listener);
    Open(pInstance);
    EXPECT_EQ(pPoint->GetPosition(), CPoint3d(11.0, 0.0, 0.0));
    EXPECT_EQ(m_pModel->GetActiveComponent(), pDefinition);
    EXPECT_EQ(m_pModel->GetActiveComponentInstance(), pInstance);
    EXPECT_EQ(m_pModel->GetActiveComponentTransform().GetOrigin(), CPoint3d(10.0, 0.0, 0.0));
    EXPECT_EQ(pUndo->GetUndoStackSize(), 1);
    // Drops whatever the open reported, so the single event expected below can only come from the
    // undo.
    listener.events.clear();

    pUndo->Undo();
    EXPECT_EQ(pPoint->GetPosition(), CPoint3d(1.0, 0.0, 0.0));
    EXPECT_EQ(m_pModel->GetEditingPath().GetDepth(), 0);
    EXPECT_EQ(m_pModel->GetActiveComponent(), m_pModel->GetRootComponent());
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_FALSE(listener.events[0].second);
    // Nothing the open and close changed landed on the stacks.
    EXPECT_EQ(pUndo->GetUndoStackSize(), 0);
    // The operation has moved to the redo stack as one step.
    EXPECT_EQ(pUndo->GetRedoStackSize(), 1);

    pUndo->Redo();
    EXPECT_EQ(pPoint->GetPosition(), CPoint3d(11.0, 0.0, 0.0));
    EXPECT_EQ(m_pModel->GetActiveComponentInstance(), pInstance);
    EXPECT_TRUE(listener.events.back().second);
    EXPECT_EQ(pUndo->GetUndoStackSize(), 1);
    // The listener is a local object, so it is taken off the manager before it goes out of scope.
    pUndo->RemoveListener(&listener);
    // Redo left the instance open; closing it directly leaves the editing path empty for teardown.
    CUndoOpenClose::Close(m_pModel, pInstance);
}

// Two opens recorded in one operation are undone by a single Undo call, which must run the records
// backwards: the inner instance can only be closed while the outer one is still open around it.
TEST_F(EditingPathTest, NestedOpensUndoInnermostFirst)
{
    CComponentDefinition* pOuter = Define(u"E");
    CComponentDefinition* pInner = Define(u"D");
    CComponentInstance* pOuterInstance =
        Place(pOuter, m_pModel->GetRootComponent(), CVector3d(1.0, 0.0, 0.0));
    // Placed inside the outer definition rather than the root, so the outer instance has to be
    // opened first.
    CComponentInstance* pInnerInstance = Place(pInner, pOuter, CVector3d(0.0, 1.0, 0.0));
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    CUndoOpenClose::Open(m_pModel, pOuterInstance);
    pUndo->GetCurrentOperation()->RecordOpenComponent(m_pModel, pOuterInstance);
    CUndoOpenClose::Open(m_pModel, pInnerInstance);
    pUndo->GetCurrentOperation()->RecordOpenComponent(m_pModel, pInnerInstance);
    pUndo->CommitOperation(3, true);

    // The editing path table.
    EXPECT_EQ(m_pModel->GetActiveComponent(), pInner);
    EXPECT_TRUE(m_pModel->IsDefinitionBeingEdited(pInner));
    EXPECT_TRUE(m_pModel->IsDefinitionBeingEdited(pOuter));
    // Paths are compared by content: an equal copy counts as the active path, and once its last
    // instance is popped it no longer matches, while the model's own path stays as it was.
    CInstancePath copy = m_pModel->GetEditingPath();
    EXPECT_TRUE(m_pModel->IsActiveEditingPath(copy));
    copy.Pop();
    EXPECT_FALSE(m_pModel->IsActiveEditingPath(copy));

    OpenCloseListener listener;
    pUndo->AddListener(&listener);
    pUndo->Undo();
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].first, pInnerInstance);
    EXPECT_EQ(listener.events[1].first, pOuterInstance);
    EXPECT_EQ(m_pModel->GetEditingPath().GetDepth(), 0);
    EXPECT_EQ(m_pModel->GetActiveComponentInstance(), nullptr);
    EXPECT_FALSE(m_pModel->IsDefinitionBeingEdited(pInner));
    pUndo->RemoveListener(&listener);
}

// Covers the planes collected over the whole model and those pushed to a view for the open
// components. A plane in a definition without instances is left out of the collection.
TEST_F(EditingPathTest, ActiveSectionPlanesOfTheModel)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    CComponentDefinition* pUsed = Define(u"Used");
    CComponentDefinition* pUnused = Define(u"Unused");
    Place(pUsed, pRoot, CVector3d(0.0, 0.0, 0.0));
    CSectionPlane* planes[3] = {new CSectionPlane, new CSectionPlane, new CSectionPlane};
    pRoot->AddElement(planes[0]);
    pUsed->AddElement(planes[1]);
    pUnused->AddElement(planes[2]);
    // Active in its own definition, yet missing from the result below because that definition was
    // never placed.
    pUnused->SetActiveSectionPlane(planes[2]);
    pUsed->SetActiveSectionPlane(planes[1]);
    m_pModel->SetActiveSectionPlane(planes[0]);
    EXPECT_EQ(m_pModel->GetActiveSectionPlanes(), (std::vector<CSectionPlane*>{planes[0], planes[1]}));
    m_pModel->SetActiveSectionPlane(nullptr);
    EXPECT_EQ(pRoot->GetActiveSectionPlane(), nullptr);
    // The list replaces the whole active set: the used definition's plane, active until now, is
    // gone from the result because it is not listed.
    m_pModel->SetActiveSectionPlanes({planes[0]});
    EXPECT_EQ(m_pModel->GetActiveSectionPlanes(), std::vector<CSectionPlane*>{planes[0]});

    // The open components' planes go on the view's stack while cuts are shown.
    kvtest::RecordingView view;
    m_pModel->PushEditingPath(pUsed->GetInstance(0));
    // Set again because the list above had switched it off. With the root's plane still active,
    // the path now has two planes to push, one for the root and one for the open definition.
    pUsed->SetActiveSectionPlane(planes[1]);
    m_pModel->PushActiveSectionPlanes(&view, 0, true);
    EXPECT_EQ(view.log.Count("PushSectionPlane"), 2);
    m_pModel->PopActiveSectionPlanes(&view, 0, true);
    EXPECT_EQ(view.log.Count("PopSectionPlane"), 2);
    // Leaves only the display of the planes themselves switched on, without the cuts, so the next
    // push sends nothing to the view.
    m_pModel->GetRenderingOptions()->SetSectionDisplayFlags(kSectionDisplayPlanes);
    view.log.Clear();
    m_pModel->PushActiveSectionPlanes(&view, 0, true);
    EXPECT_EQ(view.log.Count("PushSectionPlane"), 0);
    m_pModel->ClearEditingPath();
}

} // namespace
