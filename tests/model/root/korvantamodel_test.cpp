/*
 * Runs the model's validity checks over a model that holds one deliberate error, an element
 * painted with an unlisted material. The fixture plants that error and takes it away again, and
 * the tests vary how the check is started: directly by mode, at the commit of an undo operation,
 * or through the references check. Mode 0 reports, mode 1 repairs and mode 2 is the autosave's.
 * Results are read from the returned status, the message log, the error stream and the state of
 * the elements.
 */
#include "model/root/korvantamodel.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/messagelog.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/materials/material.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/model_helpers.h"

namespace
{

// Keeps the stray material in the fixture's own hands: no list owns it, so the tests must leave it
// alive for TearDown to erase.
class ModelValidityTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        CUndoSuspend suspend(true);
        m_pElement = new CDrawingElement;
        m_pModel->GetRootComponent()->AddElement(m_pElement);
        m_pStray = new CMaterial; // in no material list
        m_pElement->SetMaterial(m_pStray);
    }
    void TearDown() override
    {
        {
            CUndoSuspend suspend(true);
            m_pElement->SetMaterial(nullptr);
            m_pStray->Erase();
        }
        ModelTest::TearDown();
    }

    CDrawingElement* m_pElement = nullptr;
    CMaterial* m_pStray = nullptr;
};

} // namespace

TEST_F(ModelValidityTest, StatusByModeWithTheSwitchRestored)
{
    struct Case
    {
        int mode;
        bool bResultMap;
        int status;
    };
    // Element checks run only with a result map; autosave counts fatal results only.
    const Case cases[] = {{0, false, 0}, {0, true, 1}, {2, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // An explicit check runs although the switch suspends checks, and must leave the switch as
        // it found it.
        CKorvantaModel::s_bSuspendValidityChecks = true;
        ClearMessageLog();
        EXPECT_EQ(m_pModel->CheckValidity(c.mode, c.bResultMap), c.status);
        EXPECT_TRUE(CKorvantaModel::s_bSuspendValidityChecks);
        EXPECT_EQ(m_pElement->GetMaterial(), m_pStray);
        // A component left in this list after a run would still count as being checked.
        EXPECT_TRUE(CComponent::GetComponentsUnderCheck().empty());
    }

    // Repairing clears the stray reference, after which the model is valid.
    CUndoSuspend suspend(true);
    EXPECT_EQ(m_pModel->CheckValidity(1, true), 0);
    EXPECT_EQ(m_pElement->GetMaterial(), nullptr);
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
}

TEST_F(ModelValidityTest, AnEdgeRepairedAwayIsErasedOnlyAfterTheWholeRun)
{
    // Two edges over the same vertices: repairing merges the first into the second, and the
    // component's walk must still find every element it collected alive.
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* a = new CVertex(tavrel::geometry::CPoint3d(0, 0, 0));
    auto* b = new CVertex(tavrel::geometry::CPoint3d(1, 0, 0));
    auto* pFirst = new CEdge(a, b, false);
    // Runs the other way, from b to a, and still counts as the same edge.
    auto* pTwin = new CEdge(b, a, false);
    pRoot->AddEntity(pFirst);
    pRoot->AddEntity(pTwin);
    const int before = pRoot->GetElementCount();

    EXPECT_EQ(m_pModel->CheckValidity(1, true), 0);
    // Just one edge goes; the fixture's element stays and only loses its material. From here on
    // pFirst is erased and must not be used.
    EXPECT_EQ(pRoot->GetElementCount(), before - 1);
    // The vertex has let go of the merged edge too, or it would still count 2.
    EXPECT_EQ(a->CountEdges(), 1);
    EXPECT_EQ(pTwin->CheckValidity(0, nullptr), 0);
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
}

TEST_F(ModelValidityTest, CommitsCheckTheModelWhenThePreferenceAsks)
{
    // The exact message the fixture's error gives, built beforehand so that the log can be
    // compared as a whole.
    const CString problem = MessageText(20838u, static_cast<LPCTSTR>(GetEntityDescription(m_pElement)));
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    struct Case
    {
        bool bPreference;
        bool bSkip;
        bool bChecked;
    };
    // The check runs only with the preference on and the skip argument false; the last two rows
    // differ in the skip alone.
    const Case cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bPreference << c.bSkip);
        WriteProfileBool(u"Preferences", u"EnableTransactionCV", c.bPreference ? TRUE : FALSE);
        // The log is compared for equality, so a message from an earlier round would spoil the
        // next.
        ClearMessageLog();
        pUndo->StartOperation(20001);
        auto* pExtra = new CDrawingElement;
        m_pModel->GetRootComponent()->AddEntity(pExtra);
        testing::internal::CaptureStderr();
        pUndo->CommitOperation(0, c.bSkip);
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(GetMessageLog(), c.bChecked ? problem : CString());
        EXPECT_EQ(shown.find("The operation has resulted in some invalid geometry.") != std::string::npos,
                  c.bChecked);
    }
    // The check itself records nothing.
    EXPECT_EQ(m_pElement->GetMaterial(), m_pStray);
}

namespace
{

// Stands for an annotation whose check answers a fixed status.
class CAnnotationStandIn : public CDrawingElement
{
public:
    CAnnotationStandIn(int type, int status) : m_type(type), m_status(status) {}
    int GetEntityType() const override { return m_type; }
    int CheckValidity(int mode, CValidityStatusMap* pStatuses) override
    {
        m_modes.push_back(mode);
        EXPECT_EQ(pStatuses, nullptr);
        return m_status;
    }
    int m_type;
    int m_status;
    std::vector<int> m_modes;
};

} // namespace

TEST_F(ModelValidityTest, ReferencesCheckRepairsTextsAndDimensionsOnly)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pText = new CAnnotationStandIn(KVR_Text, 0);
    auto* pDimension = new CAnnotationStandIn(KVR_DimensionLinear, 0);
    // Its status 3 would make the references check fail if it were asked, so the success below
    // also shows that it was passed over.
    auto* pOther = new CAnnotationStandIn(KVR_DrawingElement, 3);
    for (CDrawingElement* p :
         {static_cast<CDrawingElement*>(pText), static_cast<CDrawingElement*>(pDimension),
          static_cast<CDrawingElement*>(pOther)})
        pRoot->AddElement(p);
    EXPECT_TRUE(m_pModel->CheckReferences());
    EXPECT_EQ(pText->m_modes, std::vector<int>{1});
    EXPECT_EQ(pDimension->m_modes, std::vector<int>{1});
    EXPECT_TRUE(pOther->m_modes.empty());
    // One failing dimension is enough to turn the whole answer false, even with the text still
    // sound.
    pDimension->m_status = 1;
    EXPECT_FALSE(m_pModel->CheckReferences());
    // A null element counts as valid.
    EXPECT_TRUE(CheckTextAndDimensionValidity(nullptr));
}
