// Whole-model content operations: erasing through the model, layers reconciled, new definitions.
#include <gtest/gtest.h>

#include "common/geometry/point3d.h"
#include "model/component.h"
#include "model/componentdefinition.h"
#include "model/constructionpoint.h"
#include "model/definitionlist.h"
#include "model/layer.h"
#include "model/layermanager.h"
#include "model/undomanager.h"
#include "tests/model/model_helpers.h"

using tavrel::geometry::CPoint3d;

using ModelContentTest = ModelTest;

TEST_F(ModelContentTest, DefinitionsTakeNumberedNames)
{
    CUndoSuspend suspend(true);
    CComponentDefinition* pFirst = m_pModel->CreateDefinition(u"Door");
    CComponentDefinition* pSecond = m_pModel->CreateDefinition(u"Door");
    EXPECT_EQ(pFirst->GetName(), CString(u"Door"));
    // The first definition keeps the bare name and the second gets "#1" appended, so two calls
    // with the same name give two definitions.
    EXPECT_EQ(pSecond->GetName(), CString(u"Door#1"));
    EXPECT_EQ(m_pModel->GetRootComponent()->GetDefinitions()->GetCount(), 2);
    // No instance of either definition has been placed, which is what makes them unused.
    EXPECT_TRUE(m_pModel->HasUnusedItems());
}

TEST_F(ModelContentTest, EraseElementNeedsAComponentParent)
{
    CUndoSuspend suspend(true);
    auto* pPoint = new CConstructionPoint(CPoint3d(1, 2, 3));
    // The point has no parent yet, so the call is refused and the printed text names pParent. Once
    // the root component has taken the point, the same call succeeds and the element count is back
    // to 0.
    const std::string said = CapturedOutput([&] { EXPECT_FALSE(m_pModel->EraseElement(pPoint)); });
    EXPECT_NE(said.find("pParent"), std::string::npos);
    m_pModel->GetRootComponent()->AddEntity(pPoint);
    EXPECT_TRUE(m_pModel->EraseElement(pPoint));
    EXPECT_EQ(m_pModel->GetRootComponent()->GetElementCount(), 0);
}

TEST_F(ModelContentTest, ReconcileLayersMovesOrAddsForeignLayers)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    CLayerManager* pLayers = pRoot->GetLayerManager();
    CLayer* pOwnWall = pLayers->AddLayer(u"Wall");
    CLayerManager foreign;
    foreign.CreateDefaultLayer();
    CLayer* pForeignWall = foreign.AddLayer(u"Wall");
    CLayer* pForeignRoof = foreign.AddLayer(u"Roof");
    auto* pOnWall = new CConstructionPoint(CPoint3d(0, 0, 0));
    auto* pOnRoof = new CConstructionPoint(CPoint3d(1, 0, 0));
    pRoot->AddEntity(pOnWall);
    pRoot->AddEntity(pOnRoof);
    // Both points sit in the model but on layers of a manager outside it, which is the state
    // ReconcileLayers has to clear up.
    pOnWall->SetLayer(pForeignWall);
    pOnRoof->SetLayer(pForeignRoof);
    CComponentDefinition* pDefinition = m_pModel->CreateDefinition(u"Box");
    pDefinition->SetLayer(pOwnWall);

    // "Wall" has a namesake in the model, so its point moves to pOwnWall. "Roof" has none, so the
    // layer object itself is taken over and its point keeps the same pointer. The definition goes
    // to the default layer, although pOwnWall belongs to the model.
    m_pModel->ReconcileLayers(nullptr, nullptr);
    EXPECT_EQ(pOnWall->GetLayer(), pOwnWall);
    EXPECT_EQ(pOnRoof->GetLayer(), pForeignRoof);
    EXPECT_TRUE(pLayers->Contains(pForeignRoof));
    EXPECT_TRUE(CLayer::IsDefault(pDefinition->GetLayer()));
    // The roof layer now belongs to the model; the foreign manager forgets it and lets its own go.
    foreign.Remove(pForeignRoof);
    // Has to come after the Remove: run first, it would take the roof layer along while the model
    // and pOnRoof still point to it.
    foreign.DeleteAllLayers();
}
