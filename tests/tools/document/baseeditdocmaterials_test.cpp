/*
 * Checks how an editing document moves elements between layers, refuses to hide the current layer,
 * erases layer contents, paints faces and sums their areas. Each test gets a fresh, activated
 * document, and the geometry helpers draw into its model. Some operations act on the selection,
 * others on the layers passed in; results are read from the elements, the selection and the
 * alerts. Alerts are compared with a count taken just before the call, so earlier ones do not
 * matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/selectionset.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "platform/application/alert.h"
#include "tests/support/document_helpers.h"
#include "tools/document/baseeditdoc.h"

namespace
{

class QuietEditDoc : public CBaseEditDoc
{
public:
    void StartAutoSaveTimer(int) override {}
    void StopAutoSaveTimer() override {}
};

class EditDocMaterialsTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pDoc = std::make_unique<QuietEditDoc>();
        m_pDoc->Activate();
        BuildIn(m_pDoc->GetModel());
    }
    void TearDown() override
    {
        // The document is destroyed before the base fixture is torn down, the reverse of the order
        // in SetUp.
        m_pDoc.reset();
        kvtest::DocumentTest::TearDown();
    }
    CLayerManager* Layers() { return m_pDoc->GetModel()->GetRootComponent()->GetLayerManager(); }
    CLayer* NewLayer(const char16_t* name)
    {
        CUndoSuspend suspend(true);
        return Layers()->AddLayer(name);
    }
    void Select(std::initializer_list<CEntity*> entities)
    {
        CSelectionSet& selection = m_pDoc->GetModel()->GetSelectionSet();
        selection.Clear(true);
        for (CEntity* pEntity : entities)
            selection.Add(pEntity, true);
    }

    std::unique_ptr<QuietEditDoc> m_pDoc;
};

TEST_F(EditDocMaterialsTest, LockedElementsStayOnTheirLayerAndSelected)
{
    CFace* pFace = Face({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    CEdge* pLocked = E(P(5, 0, 0), P(6, 0, 0));
    {
        CUndoSuspend suspend(true);
        pLocked->SetLocked(true);
    }
    CLayer* pWalls = NewLayer(u"Walls");
    // Taken before the move, as the layer the locked edge must still be on afterwards.
    CLayer* pBefore = pLocked->GetLayer();
    Select({pFace, pLocked});
    const int alerts = platform::alertCount();
    m_pDoc->SetSelectionLayer(pWalls);
    EXPECT_EQ(pFace->GetLayer(), pWalls);
    EXPECT_EQ(pLocked->GetLayer(), pBefore);
    // Moving to a visible layer keeps the selection: the moved face and the refused edge both stay
    // in it.
    EXPECT_EQ(m_pDoc->GetModel()->GetSelectionSet().size(), 2);
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    EXPECT_EQ(platform::lastAlert().message,
              platform::String(u"Locked entities were not moved to the layer."));

    // A hidden target layer empties the selection.
    CLayer* pHidden = NewLayer(u"Hidden");
    {
        CUndoSuspend suspend(true);
        Layers()->SetLayerHidden(pHidden, true);
    }
    Select({pFace});
    m_pDoc->SetSelectionLayer(pHidden);
    EXPECT_TRUE(m_pDoc->GetModel()->GetSelectionSet().empty());
}

TEST_F(EditDocMaterialsTest, TheCurrentLayerCannotBeHidden)
{
    CLayer* pLayer = NewLayer(u"Roof");
    {
        CUndoSuspend suspend(true);
        // The refusal below depends on the layer being the current one, so this has to come first.
        Layers()->SetCurrentLayer(pLayer);
    }
    const int alerts = platform::alertCount();
    // The refusal shows in three places: the false result, one new alert and the layer's unchanged
    // hidden flag.
    EXPECT_FALSE(m_pDoc->SetLayerHidden(pLayer, true));
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    EXPECT_EQ(platform::lastAlert().message, platform::String(u"The current layer cannot be hidden."));
    EXPECT_FALSE(pLayer->IsHidden());
}

TEST_F(EditDocMaterialsTest, EraseLayerContentsAnswersByWhatIsLeft)
{
    // An empty list of layers is accepted and answers false.
    EXPECT_FALSE(m_pDoc->EraseLayerContents({}));
    CLayer* pLayer = NewLayer(u"Scrap");
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    CEdge* pKept = E(P(0, 5, 0), P(1, 5, 0));
    {
        CUndoSuspend suspend(true);
        pEdge->SetLayer(pLayer);
    }
    // The caller opens and commits the operation around the erase, so the erasure becomes part of
    // the caller's transaction.
    m_pDoc->GetUndoManager()->StartOperation(20041);
    // False even though pEdge is erased: the answer tells whether something is left on the layers,
    // not whether something was removed.
    EXPECT_FALSE(m_pDoc->EraseLayerContents({pLayer}));
    m_pDoc->GetUndoManager()->CommitOperation(2);
    const std::vector<CDrawingElement*>& elements = m_pDoc->GetModel()->GetRootComponent()->GetElements();
    EXPECT_EQ(std::find(elements.begin(), elements.end(), pEdge), elements.end());
    // pKept was never put on the scrap layer, so it has to survive.
    EXPECT_NE(std::find(elements.begin(), elements.end(), pKept), elements.end());
    EXPECT_FALSE(m_pDoc->AreLayersInUse({pLayer}));
}

TEST_F(EditDocMaterialsTest, PaintingWithNoMaterialClearsItAndAreasAddUp)
{
    CFace* pA = Face({P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0)});
    CFace* pB = Face({P(5, 0, 0), P(6, 0, 0), P(6, 3, 0), P(5, 3, 0)});
    CMaterial* pMaterial = nullptr;
    {
        CUndoSuspend suspend(true);
        pMaterial = new CMaterial;
        m_pDoc->GetModel()->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    }
    Select({pA, pB});
    // The faces measure 2 * 2 = 4 and 1 * 3 = 3, together 7.
    EXPECT_DOUBLE_EQ(m_pDoc->GetSelectionFaceArea(), 7.0);
    m_pDoc->PaintSelection(pMaterial);
    EXPECT_EQ(pA->GetMaterial(), pMaterial);
    // Neither face was given a layer of its own, so pA's layer also counts pB and gives the same
    // 7.
    EXPECT_DOUBLE_EQ(m_pDoc->GetLayerArea(pA->GetLayer()), 7.0);
    // Painting leaves the selection in place, so this second call reaches both faces without
    // selecting them again.
    m_pDoc->PaintSelection(nullptr);
    EXPECT_EQ(pA->GetMaterial(), nullptr);
    EXPECT_EQ(pB->GetMaterial(), nullptr);
}

} // namespace
