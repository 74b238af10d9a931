/*
 * Drives a live document through edits, undo, notifications and tools, and checks how it reacts.
 * The fixture activates a fresh document for each test and hands its model to the geometry
 * helpers, so what a test builds lands in that document. Most tests wrap an edit between
 * StartOperation and CommitOperation and look at the result once the operation has closed, because
 * the flags given at the close decide part of the reaction. Set-up that should stay out of the
 * undo history runs under CUndoSuspend.
 */
#include "view/document/basedoc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/pointref.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/text/dimensionlinear.h"
#include "model/text/text.h"
#include "model/undo/undomanager.h"
#include "tests/support/document_helpers.h"
#include "view/tool.h"

namespace
{

// Counts the postings of one name.
class NameCounter : public IObserver
{
public:
    explicit NameCounter(const char* name) : m_name(name)
    {
        CNotificationCenter::GetInstance()->AddObserver(name, this);
    }
    ~NameCounter() override
    {
        // The counter lives on a test's stack, so it has to unregister before it goes; otherwise
        // the shared center would keep a pointer to a dead object.
        CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(this));
    }
    void OnNotify(const char* name, void*) override
    {
        // Compares the text, not the pointers, so a posting made with another copy of the same
        // name still counts.
        if (std::strcmp(name, m_name) == 0)
            ++m_count;
    }
    // Holds the caller's pointer without copying, so the name must outlive the counter; a string
    // literal does.
    const char* m_name;
    int m_count = 0;
};

class CountingDoc : public CBaseDoc
{
public:
    // Counts the request instead of passing it to the base class, which lets a test see redraws
    // without any window.
    void UpdateViews() override { ++m_updates; }
    int m_updates = 0;
};

class BaseDocTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pDoc = new CountingDoc;
        m_pDoc->Activate();
        // Comes after the document exists and is active, since the helpers need its model to build
        // in.
        BuildIn(m_pDoc->GetModel());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the document goes while the base fixture's environment still
        // stands.
        delete m_pDoc;
        kvtest::DocumentTest::TearDown();
    }
    CUndoManager* Undo() { return m_pDoc->GetUndoManager(); }

    CountingDoc* m_pDoc = nullptr;
};

TEST_F(BaseDocTest, ActivationMakesModelAndToolManagerCurrentAndTheDocumentFindable)
{
    EXPECT_EQ(CKorvantaModel::GetActiveModel(), m_pDoc->GetModel());
    EXPECT_EQ(CToolManager::GetCurrent(), m_pDoc->GetToolManager());
    // A null model stands for the active document, while a model that belongs to no document, such
    // as the local one below, finds null.
    EXPECT_EQ(FindDocumentForModel(nullptr), m_pDoc);
    EXPECT_EQ(FindDocumentForModel(m_pDoc->GetModel()), m_pDoc);
    CKorvantaModel other;
    EXPECT_EQ(FindDocumentForModel(&other), nullptr);
    EXPECT_TRUE(m_pDoc->IsEmpty());
    E(P(0, 0, 0), P(1, 0, 0));
    EXPECT_FALSE(m_pDoc->IsEmpty());
}

TEST_F(BaseDocTest, LoadedComponentsChangedByTransactionKindAndFlags)
{
    NameCounter loaded("Loaded Components Changed");
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    struct Case
    {
        const char* what;
        UINT flags;
        int postings;
    };
    // A plain commit of a changed edge posts once. Flag 128 adds the posting made on request to
    // that one, hence 2.
    const Case commits[] = {{"plain commit", 0, 1}, {"commit asking for it", 128, 2}};
    for (const Case& c : commits)
    {
        SCOPED_TRACE(c.what);
        loaded.m_count = 0;
        Undo()->StartOperation(20050);
        // Flipping the current value makes each pass a real change, whatever the pass before left
        // behind.
        pEdge->SetSoftAndSmooth(!pEdge->IsSoft(), false);
        Undo()->CommitOperation(c.flags);
        EXPECT_EQ(loaded.m_count, c.postings);
    }
    // The commit notice of an empty operation posts only when asked.
    loaded.m_count = 0;
    Undo()->StartOperation(20050);
    Undo()->CommitOperation(0);
    EXPECT_EQ(loaded.m_count, 0);
    // A rolled-back operation sets the selected flags again and posts only when asked.
    m_pDoc->GetModel()->GetSelectionSet().Add(pEdge, true);
    Undo()->StartOperation(20050);
    // Clears the flag on the edge directly and leaves the selection set alone, so the edge can
    // read as selected again only if the abort restores it.
    pEdge->SetSelectedFlag(false);
    Undo()->AbortOperation(0, true);
    EXPECT_TRUE(pEdge->IsSelected());
    EXPECT_EQ(loaded.m_count, 0);
}

TEST_F(BaseDocTest, RedrawFlagAndUndoRecordEvents)
{
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    Undo()->StartOperation(20050);
    pEdge->SetSoftAndSmooth(true, false);
    // Flag 2 asks for the redraw: the count goes to 1 here and stays at 1 after the second commit,
    // which changes the edge just as much but passes 0.
    Undo()->CommitOperation(2);
    EXPECT_EQ(m_pDoc->m_updates, 1);
    Undo()->StartOperation(20050);
    pEdge->SetSoftAndSmooth(false, false);
    Undo()->CommitOperation(0);
    EXPECT_EQ(m_pDoc->m_updates, 1);
}

TEST_F(BaseDocTest, ErasedElementsLeaveTheSelection)
{
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    CSelectionSet& selection = m_pDoc->GetModel()->GetSelectionSet();
    // Selected first, so that the erase has an entry to clear; a set that kept it would refer to
    // an element no longer in the model.
    selection.Add(pEdge, true);
    Undo()->StartOperation(20041);
    m_pDoc->GetModel()->EraseElement(pEdge);
    Undo()->CommitOperation(2);
    EXPECT_TRUE(selection.empty());
}

TEST_F(BaseDocTest, TextsAndDimensionsLeavingAComponentLetGoOfTheirAttachmentsUndoably)
{
    // The edge runs from x = 0 to x = 2, which puts its midpoint, where the text is attached, at
    // (1, 0, 0).
    CEdge* pEdge = E(P(0, 0, 0), P(2, 0, 0));
    CComponent* pRoot = m_pDoc->GetModel()->GetRootComponent();
    CText* pText = nullptr;
    CDimensionLinear* pDimension = nullptr;
    {
        // With recording off, the undo step made later holds the removal alone. The scope closes
        // before StartOperation because the removal itself must be recorded.
        CUndoSuspend suspend(true);
        pText = new CText(CString(u"Note"), kALeaderPushpin, CPointRef(pEdge),
                          tavrel::geometry::CVector3d(0, 0, 1), true);
        pRoot->AddEntity(pText);
        pDimension = new CDimensionLinear(CPointRef(pEdge->GetStart()), CPointRef(pEdge->GetEnd()));
        pRoot->AddEntity(pDimension);
    }
    CSelectionSet& selection = m_pDoc->GetModel()->GetSelectionSet();
    selection.Add(pText, true);
    Undo()->StartOperation(20041);
    // Removed, not erased: both objects are read after the commit and put back by the undo, so
    // they must stay alive outside the component.
    pRoot->RemoveEntity(pText);
    pRoot->RemoveEntity(pDimension);
    Undo()->CommitOperation(0);
    EXPECT_TRUE(selection.empty());
    // Letting go turns the reference into a plain point at the place it had: (1, 0, 0) for the
    // text, and (2, 0, 0) for the dimension's second end.
    EXPECT_EQ(pText->GetPointRef().GetType(), kPointRefPlain);
    EXPECT_EQ(pText->GetPoint(), P(1, 0, 0));
    EXPECT_FALSE(pDimension->IsAssociative());
    EXPECT_EQ(pDimension->GetSecondPoint(), P(2, 0, 0));
    // Undo puts them back attached; replaying the removal does not release them a second time.
    Undo()->Undo();
    EXPECT_EQ(pText->GetParent(), pRoot);
    EXPECT_EQ(pText->GetPointRef().GetType(), kPointRefEdgeMidpoint);
    EXPECT_EQ(pText->GetPointRef().GetEntity(), pEdge);
    EXPECT_TRUE(pDimension->IsAssociative());
    Undo()->Redo();
    EXPECT_EQ(pText->GetPointRef().GetType(), kPointRefPlain);
    // A second undo has to attach the text again, which shows that the redo left the recorded step
    // intact.
    Undo()->Undo();
    EXPECT_EQ(pText->GetPointRef().GetType(), kPointRefEdgeMidpoint);
}

TEST_F(BaseDocTest, ExplodingTheLastGroupKeepsTheAttachmentsOfWhatItMovesOut)
{
    CComponent* pRoot = m_pDoc->GetModel()->GetRootComponent();
    CComponentDefinition* pDefinition = nullptr;
    CEdge* pEdge = nullptr;
    CText* pText = nullptr;
    CDimensionLinear* pDimension = nullptr;
    CComponentInstance* pGroup = nullptr;
    {
        CUndoSuspend suspend(true);
        CString name(u"Kerb");
        pDefinition = CComponentDefinition::Create(&name, CComponentDefinition::kGroupComponent);
        pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
        pEdge = E(P(0, 0, 0), P(2, 0, 0));
        // The edge was built in the root, so it is taken out there before the definition receives
        // it; text and dimension are then attached to it inside the group.
        pRoot->RemoveEntity(pEdge);
        pDefinition->AddEntity(pEdge);
        pText = new CText(CString(u"Note"), kALeaderPushpin, CPointRef(pEdge),
                          tavrel::geometry::CVector3d(0, 0, 1), true);
        pDefinition->AddEntity(pText);
        pDimension = new CDimensionLinear(CPointRef(pEdge->GetStart()), CPointRef(pEdge->GetEnd()));
        pDefinition->AddEntity(pDimension);
        pGroup = pDefinition->CreateInstance();
        pRoot->AddEntity(pGroup);
    }
    Undo()->StartOperation(20041);
    // Explode moves the contents to the root first, and the emptied instance is erased afterwards
    // in the same operation. The moved entities leave the definition too, yet must not be treated
    // like the removed ones in the test above.
    pGroup->Explode(nullptr);
    pRoot->EraseEntity(pGroup);
    Undo()->CommitOperation(0);
    // The edge left the group with them: they still point at it and follow it.
    ASSERT_EQ(pEdge->GetParent(), pRoot);
    EXPECT_EQ(pText->GetPointRef().GetType(), kPointRefEdgeMidpoint);
    EXPECT_EQ(pText->GetPointRef().GetEntity(), pEdge);
    EXPECT_TRUE(pDimension->IsAssociative());
    // Lifting the end vertex by 2 takes it from (2, 0, 0) to (2, 0, 2). A dimension that had let
    // go would still report (2, 0, 0).
    const tavrel::geometry::CTransformation lift =
        tavrel::geometry::CTransformation::Translation(tavrel::geometry::CVector3d(0.0, 0.0, 2.0));
    Undo()->StartOperation(20041);
    pEdge->GetEnd()->Transform(lift);
    Undo()->CommitOperation(0);
    EXPECT_EQ(pDimension->GetSecondPoint(), P(2, 0, 2));
}

TEST_F(BaseDocTest, ShadowNotificationChangesNothingAndSectionTogglesFlipTheirBits)
{
    CRenderingOptions* pOptions = m_pDoc->GetModel()->GetRenderingOptions();
    const int flags = pOptions->GetSectionDisplayFlags();
    CNotificationCenter::GetInstance()->PostNotification("ShadowNotification", nullptr);
    EXPECT_EQ(m_pDoc->m_updates, 0);
    // Display settings: the window's document toggles them with undo recording off.
    CUndoSuspend suspend(true);
    m_pDoc->ToggleSectionPlanes();
    // Each toggle flips one bit and leaves the others: starting from 0 the flags go to 1 and then
    // 3, starting from 3 they go to 2 and then 0. Each one also updates the views once, which
    // gives the 2 below.
    EXPECT_EQ(pOptions->GetSectionDisplayFlags(), flags ^ 1);
    m_pDoc->ToggleSectionCuts();
    EXPECT_EQ(pOptions->GetSectionDisplayFlags(), flags ^ 3);
    EXPECT_EQ(m_pDoc->m_updates, 2);
}

TEST_F(BaseDocTest, DeleteContentsEmptiesModelAndSelection)
{
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    m_pDoc->GetModel()->GetSelectionSet().Add(pEdge, true);
    m_pDoc->DeleteContents();
    EXPECT_TRUE(m_pDoc->GetModel()->GetSelectionSet().empty());
    EXPECT_TRUE(m_pDoc->IsEmpty());
}

TEST_F(BaseDocTest, ColourByLayerOnPopsTheColourTool)
{
    CRenderingOptions* pOptions = m_pDoc->GetModel()->GetRenderingOptions();
    CToolManager* pTools = m_pDoc->GetToolManager();
    CUndoSuspend suspend(true);
    // Starts from off, so that switching it on below is a real change.
    pOptions->SetDisplayColorByLayer(false);
    pTools->PushTool(new CTool, 21255, false);
    pOptions->SetDisplayColorByLayer(true);
    EXPECT_FALSE(pTools->HasToolWithId(21255));

    pTools->PushTool(new CTool, 21255, false);
    // Switching the option off leaves the tool in place; only switching it on pops it.
    pOptions->SetDisplayColorByLayer(false);
    EXPECT_TRUE(pTools->HasToolWithId(21255));
    // With another tool on top, switching the option on leaves 21255 on the stack beneath it: the
    // pop applies only when the colour tool is the current one.
    pTools->PushTool(new CTool, 21000, false);
    pOptions->SetDisplayColorByLayer(true);
    EXPECT_TRUE(pTools->HasToolWithId(21255));
}

} // namespace
