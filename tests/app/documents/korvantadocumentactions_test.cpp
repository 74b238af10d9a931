// The document's actions and their menu items: what the selection enables and checks, the shadow
// toggles as one undo step, the clipboard's beeps, font changes, and the warnings before a print with
// the road each answer takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/fontpanelchanges.h"
#include "app/documents/fonttracker.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/panels/areapanelcontroller.h"
#include "app/panels/moveaxescontroller.h"
#include "app/printing/printcommand.h"
#include "app/printing/printoptions.h"
#include "foundation/CString.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/sound.h"
#include "platform/base/backgroundwork.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/printing/printdestination.h"
#include "platform/printing/printing.h"
#include "tests/app/printing/printingdocument_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/renderengine_helpers.h"
#include "view/toolmanager.h"

namespace
{

using P = kvtest::DocumentTest::P;

class DocumentActionsTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::Pasteboard::general().clear();
        m_pDocument = std::make_unique<KorvantaDocument>();
        m_pDocument->GetDoc()->Activate();
        BuildIn(m_pDocument->GetModel());
    }
    void TearDown() override
    {
        platform::Pasteboard::general().clear();
        m_pDocument.reset();
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }
    CKorvantaModel* Model() const { return m_pDocument->GetModel(); }
    void Select(std::initializer_list<CEntity*> entities)
    {
        Model()->GetSelectionSet().Clear(true);
        for (CEntity* pEntity : entities)
            Model()->GetSelectionSet().Add(pEntity, true);
    }
    // The item's enabled state after the document validated it; its state and title are left in it.
    bool Validate(platform::MenuItem& item) { return m_pDocument->validateMenuItem(item); }
    std::shared_ptr<platform::MenuItem> Item(int tag, const std::string& action = "anAction:")
    {
        auto item =
            std::make_shared<platform::MenuItem>(platform::String(u"Item"), action, platform::String());
        item->setTag(tag);
        return item;
    }
    CText* AddLeaderText(CEdge* pEdge, int leaderType)
    {
        CUndoSuspend suspend(true);
        auto* pText = static_cast<CText*>(Model()->GetRootComponent()->AddEntity(new CText(
            CString(u"Note"), leaderType, CPointRef(pEdge), tavrel::geometry::CVector3d(0, 0, 1), true)));
        pText->SetFont(
            Model()->GetFontManager()->GetFont(CString(u"Helvetica"), false, false, 12, 0, false, 10.0),
            false);
        return pText;
    }

    std::unique_ptr<KorvantaDocument> m_pDocument;
};

// A locked face alone disables the items that would change it; an unlocked edge beside it enables
// them again.
TEST_F(DocumentActionsTest, ALockedFaceDisablesCutCopyDeleteAndHide)
{
    CFace* pFace = Face({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)});
    CEdge* pEdge = E(P(20, 0, 0), P(30, 0, 0));
    {
        CUndoSuspend suspend(true);
        pFace->SetLocked(true);
    }
    const int tags[] = {303, 304, 21021, 21052};
    for (const bool bWithEdge : {false, true})
    {
        if (bWithEdge)
            Select({pFace, pEdge});
        else
            Select({pFace});
        for (const int tag : tags)
        {
            SCOPED_TRACE(std::to_string(tag) + (bWithEdge ? " with an unlocked edge" : " locked face alone"));
            auto item = Item(tag);
            EXPECT_EQ(Validate(*item), bWithEdge);
        }
    }
    Select({});
    auto cut = Item(303);
    EXPECT_FALSE(Validate(*cut));
}

// The tag table over one selection state per row: enabled, and the check mark where the row has one.
TEST_F(DocumentActionsTest, TheTagTableEnablesAndChecks)
{
    CFace* pFace = Face({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)});
    CEdge* pEdge = E(P(20, 0, 0), P(30, 0, 0));
    CEdge* pOther = E(P(20, 5, 0), P(30, 5, 0));
    CRenderingOptions* pOptions = Model()->GetRenderingOptions();
    ASSERT_NE(pOptions, nullptr);
    // Set as a file read sets them: no edit of the user's, so no undo step.
    auto SetSectionFlags = [pOptions](int flags)
    {
        CUndoSuspend suspend(true);
        pOptions->SetSectionDisplayFlags(flags);
    };
    enum Check
    {
        kAny,
        kOn,
        kOff
    };
    const struct
    {
        const char* what;
        int tag;
        std::string action;
        std::function<void()> setup;
        bool bEnabled;
        Check check;
    } rows[] = {
        {"tag 0", 0, "anAction:", [&] { Select({pEdge}); }, false, kAny},
        {"tag 0 intersect, one", 0, "intersectSelected:", [&] { Select({pEdge}); }, false, kAny},
        {"tag 0 intersect, two", 0, "intersectSelected:",
         [&] {
             Select({pEdge, pFace});
         },
         true, kAny},
        {"intersect with model", 0, "intersectWithModel:", [&] { Select({pEdge}); }, true, kAny},
        {"intersect with context outside a component", 0, "intersectWithContext:", [&] { Select({pEdge}); },
         false, kAny},
        {"undo, nothing done", 301, "undo:", [&] { Select({}); }, false, kAny},
        {"redo, nothing undone", 302, "redo:", [&] { Select({}); }, false, kAny},
        {"paste, empty pasteboard", 305, "paste:", [&] { platform::Pasteboard::general().clear(); }, false,
         kAny},
        {"paste, model data", 305, "paste:",
         [&]
         {
             platform::Pasteboard::general().declareTypes({"KorvantaData"});
             platform::Pasteboard::general().setData("KorvantaData", {1, 2, 3});
         },
         true, kAny},
        {"paste, an image", 305, "paste:",
         [&]
         {
             platform::Pasteboard::general().declareTypes({platform::Pasteboard::kTypePNG});
             platform::Pasteboard::general().setData(platform::Pasteboard::kTypePNG, {0x89, 'P', 'N', 'G'});
         },
         true, kAny},
        {"axes in place", 21036, "", [&] { Select({}); }, false, kAny},
        {"nothing hidden", 21099, "", [&] { Select({}); }, false, kAny},
        {"selection, none", 21106, "", [&] { Select({}); }, false, kAny},
        {"selection, an edge", 21106, "", [&] { Select({pEdge}); }, true, kAny},
        {"unhide, visible edge", 21152, "editUnhide:", [&] { Select({pEdge}); }, false, kAny},
        {"unhide, hidden edge", 21152, "editUnhide:",
         [&]
         {
             CUndoSuspend suspend(true);
             pOther->SetHidden(true);
             Select({pEdge, pOther});
         },
         true, kAny},
        {"never 21182", 21182, "", [&] { Select({pEdge}); }, false, kAny},
        {"never 21201", 21201, "", [&] { Select({pEdge}); }, false, kAny},
        {"never 21202", 21202, "", [&] { Select({pEdge}); }, false, kAny},
        {"casts shadows, no drawing element", 21207, "toggleCastShadows:", [&] { Select({}); }, true, kOff},
        {"casts shadows, mixed", 21207, "toggleCastShadows:",
         [&]
         {
             CUndoSuspend suspend(true);
             pEdge->SetCastsShadows(true);
             pOther->SetCastsShadows(false);
             Select({pEdge, pOther});
         },
         true, kOn},
        {"casts shadows, none cast", 21207, "toggleCastShadows:",
         [&]
         {
             CUndoSuspend suspend(true);
             pEdge->SetCastsShadows(false);
             Select({pEdge});
         },
         true, kOff},
        {"receives shadows, one receives", 21208, "toggleReceiveShadows:",
         [&]
         {
             CUndoSuspend suspend(true);
             pEdge->SetReceivesShadows(true);
             Select({pEdge});
         },
         true, kOn},
        {"section planes shown", 21347, "", [&] { SetSectionFlags(1); }, true, kOn},
        {"section cuts hidden", 21348, "", [&] { SetSectionFlags(1); }, true, kOff},
        {"section cuts shown", 21348, "", [&] { SetSectionFlags(2); }, true, kOn},
        {"text style without a text", 21423, "", [&] { Select({pEdge}); }, false, kAny},
        {"attachment kind without a text", 21426, "", [&] { Select({pEdge}); }, false, kAny},
        {"any other", 12345, "", [&] { Select({}); }, true, kAny},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.setup();
        auto item = Item(row.tag, row.action);
        EXPECT_EQ(Validate(*item), row.bEnabled);
        if (row.check != kAny)
        {
            EXPECT_EQ(item->state(), row.check == kOn ? platform::kOnState : platform::kOffState);
        }
    }
}

// The empty selection's shadow state is 0, and no drawing element among a non-empty selection gives -1:
// the casts-shadows item then shows its check mark. Hide/Unhide is titled by the hidden state.
TEST_F(DocumentActionsTest, ShadowStateAndTheHideTitle)
{
    CEdge* pEdge = E(P(0, 0, 0), P(10, 0, 0));
    EXPECT_EQ(GetSelectionShadowState(nullptr, true), 0);
    EXPECT_EQ(GetSelectionShadowState(m_pDocument->GetDoc(), true), 0);
    Select({pEdge});
    {
        CUndoSuspend suspend(true);
        pEdge->SetCastsShadows(true);
        pEdge->SetReceivesShadows(false);
    }
    EXPECT_EQ(GetSelectionShadowState(m_pDocument->GetDoc(), true), 1);
    EXPECT_EQ(GetSelectionShadowState(m_pDocument->GetDoc(), false), 0);

    // A selection without a drawing element: a vertex is none.
    Model()->GetSelectionSet().Clear(true);
    Model()->GetSelectionSet().Add(pEdge->GetStart(), false);
    EXPECT_EQ(GetSelectionShadowState(m_pDocument->GetDoc(), true), -1);
    auto casts = Item(21207);
    EXPECT_TRUE(Validate(*casts));
    EXPECT_EQ(casts->state(), platform::kOnState);

    Select({pEdge});
    auto hide = Item(21158);
    EXPECT_TRUE(Validate(*hide));
    EXPECT_EQ(hide->title().utf8(), "Hide");
    {
        CUndoSuspend suspend(true);
        pEdge->SetHidden(true);
    }
    EXPECT_TRUE(Validate(*hide));
    EXPECT_EQ(hide->title().utf8(), "Unhide");
}

// Texts with an attachment: the style items check the first shown one's value, the kind items the
// first attached one's kind and whether it is shown.
TEST_F(DocumentActionsTest, TextItemsFollowTheFirstAttachedText)
{
    CEdge* pEdge = E(P(0, 0, 0), P(10, 0, 0));
    CText* pText = AddLeaderText(pEdge, 2);
    {
        CUndoSuspend suspend(true);
        pText->SetArrowType(3);
    }
    Select({pText});
    const struct
    {
        int tag;
        bool bOn;
    } shown[] = {{21421, false}, {21424, true},  {21425, false},
                 {21426, true},  {21427, false}, {21428, false}};
    for (const auto& row : shown)
    {
        SCOPED_TRACE(row.tag);
        auto item = Item(row.tag);
        EXPECT_TRUE(Validate(*item));
        EXPECT_EQ(item->state(), row.bOn ? platform::kOnState : platform::kOffState);
    }
    {
        CUndoSuspend suspend(true);
        pText->SetLeaderShown(false);
    }
    auto style = Item(21424);
    EXPECT_FALSE(Validate(*style));
    auto hidden = Item(21428);
    EXPECT_TRUE(Validate(*hidden));
    EXPECT_EQ(hidden->state(), platform::kOnState);
    auto pushpin = Item(21426);
    EXPECT_TRUE(Validate(*pushpin));
    EXPECT_EQ(pushpin->state(), platform::kOffState);
}

// The first drawing element decides: casting, it makes every selected one stop casting, in one undo
// step; undone, both flags come back.
TEST_F(DocumentActionsTest, ShadowTogglesAreOneUndoStepDecidedByTheFirstElement)
{
    CEdge* pFirst = E(P(0, 0, 0), P(10, 0, 0));
    CEdge* pSecond = E(P(0, 5, 0), P(10, 5, 0));
    {
        CUndoSuspend suspend(true);
        pFirst->SetCastsShadows(true);
        pSecond->SetCastsShadows(false);
        pFirst->SetReceivesShadows(false);
        pSecond->SetReceivesShadows(false);
    }
    CUndoManager* pUndo = Model()->GetUndoManager();
    ASSERT_NE(pUndo, nullptr);
    Select({pFirst, pSecond});
    const bool bFirstIsFirst = *Model()->GetSelectionSet().begin() == pFirst;
    ASSERT_TRUE(platform::sendAction("toggleCastShadows:", m_pDocument.get(), nullptr));
    const bool bExpected = !bFirstIsFirst; // the opposite of the first one's flag
    EXPECT_EQ(pFirst->CastsShadows(), bExpected);
    EXPECT_EQ(pSecond->CastsShadows(), bExpected);
    ASSERT_TRUE(pUndo->CanUndo());
    EXPECT_EQ(m_pDocument->GetDoc()->GetUndoManager()->GetUndoNameId(), 21229u);
    auto undo = Item(301, "undo:");
    EXPECT_TRUE(Validate(*undo));
    EXPECT_EQ(undo->title().utf8(), "Undo Shadows");
    m_pDocument->GetDoc()->Undo();
    EXPECT_TRUE(pFirst->CastsShadows());
    EXPECT_FALSE(pSecond->CastsShadows());
    EXPECT_FALSE(pUndo->CanUndo());
    auto redo = Item(302, "redo:");
    EXPECT_TRUE(Validate(*redo));
    EXPECT_EQ(redo->title().utf8(), "Redo Shadows");
    EXPECT_FALSE(Validate(*undo));

    ASSERT_TRUE(platform::sendAction("toggleReceiveShadows:", m_pDocument.get(), nullptr));
    EXPECT_TRUE(pFirst->ReceivesShadows());
    EXPECT_TRUE(pSecond->ReceivesShadows());

    // Nothing selected: nothing changes, nothing is recorded.
    m_pDocument->GetDoc()->Undo();
    Select({});
    m_pDocument->toggleCastShadows();
    EXPECT_FALSE(pUndo->CanUndo());
}

// Showing section planes and letting them cut are display settings: each toggle flips its bit of the
// options the file stores and marks the document edited, with no undo step and no failed check.
TEST_F(DocumentActionsTest, SectionTogglesMarkTheDocumentEditedWithoutAnUndoStep)
{
    CRenderingOptions* pOptions = Model()->GetRenderingOptions();
    const int flags = pOptions->GetSectionDisplayFlags();
    CUndoManager* pUndo = Model()->GetUndoManager();
    ASSERT_NE(pUndo, nullptr);
    for (const char* action : {"sectionToggleDisplay:", "sectionToggleActivation:"})
    {
        SCOPED_TRACE(action);
        m_pDocument->updateChangeCount(platform::kChangeCleared);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(platform::sendAction(action, m_pDocument.get(), nullptr));
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("failed assertion"), std::string::npos);
        EXPECT_TRUE(m_pDocument->isDocumentEdited());
        EXPECT_FALSE(pUndo->CanUndo());
    }
    EXPECT_EQ(pOptions->GetSectionDisplayFlags(), flags ^ 3);
}

// The Edit menu's Undo and Redo items send actions of their own that undo and redo the model.
TEST_F(DocumentActionsTest, TheEditMenusUndoAndRedoReachTheModel)
{
    CEdge* pEdge = E(P(0, 0, 0), P(10, 0, 0));
    {
        CUndoSuspend suspend(true);
        pEdge->SetCastsShadows(true);
    }
    CUndoManager* pUndo = Model()->GetUndoManager();
    ASSERT_NE(pUndo, nullptr);
    Select({pEdge});
    ASSERT_TRUE(platform::sendAction("toggleCastShadows:", m_pDocument.get(), nullptr));
    ASSERT_FALSE(pEdge->CastsShadows());
    ASSERT_TRUE(platform::sendAction("editUndo:", m_pDocument.get(), nullptr));
    EXPECT_TRUE(pEdge->CastsShadows());
    EXPECT_FALSE(pUndo->CanUndo());
    ASSERT_TRUE(platform::sendAction("editRedo:", m_pDocument.get(), nullptr));
    EXPECT_FALSE(pEdge->CastsShadows());
}

// The selection copied puts the model's own type on the clipboard; Paste and Paste In Place put a copy
// back where it was, each one undo step, the copy selected; after another program's data replaced it,
// or the model's shared lists changed, nothing is read and Paste beeps.
TEST_F(DocumentActionsTest, CopiedModelDataPastesBackAsACopy)
{
    CEdge* pEdge = E(P(0, 0, 0), P(10, 0, 0));
    CComponent* pRoot = Model()->GetRootComponent();
    CUndoManager* pUndo = Model()->GetUndoManager();
    const size_t elements = pRoot->GetElements().size();
    Select({pEdge});
    ASSERT_TRUE(platform::sendAction("copy:", m_pDocument.get(), nullptr));
    EXPECT_TRUE(platform::Pasteboard::general().hasType("KorvantaData"));
    for (const char* action : {"paste:", "pasteInPlace:"})
    {
        SCOPED_TRACE(action);
        const int steps = pUndo->GetUndoStackSize();
        const int beeps = platform::beepCount();
        const size_t before = pRoot->GetElements().size();
        ASSERT_TRUE(platform::sendAction(action, m_pDocument.get(), nullptr));
        EXPECT_EQ(platform::beepCount(), beeps);
        EXPECT_GT(pRoot->GetElements().size(), before);
        EXPECT_EQ(pUndo->GetUndoStackSize(), steps + 1);
        EXPECT_EQ(Model()->GetSelectionSet().size(), pRoot->GetElements().size() - before);
        EXPECT_FALSE(Model()->GetSelectionSet().Contains(pEdge));
    }
    // Undone, the copies go.
    ASSERT_TRUE(platform::sendAction("editUndo:", m_pDocument.get(), nullptr));
    ASSERT_TRUE(platform::sendAction("editUndo:", m_pDocument.get(), nullptr));
    EXPECT_EQ(pRoot->GetElements().size(), elements);
    // Something drawn since leaves the copy as it was; a layer added moves what the stream names by
    // place, and the bytes no longer read back.
    E(P(0, 5, 0), P(10, 5, 0));
    int beeps = platform::beepCount();
    size_t before = pRoot->GetElements().size();
    ASSERT_TRUE(platform::sendAction("paste:", m_pDocument.get(), nullptr));
    EXPECT_EQ(platform::beepCount(), beeps);
    EXPECT_GT(pRoot->GetElements().size(), before);
    {
        CUndoSuspend suspend(true);
        ASSERT_NE(pRoot->GetLayerManager()->AddLayer(u"Later"), nullptr);
    }
    beeps = platform::beepCount();
    before = pRoot->GetElements().size();
    ASSERT_TRUE(platform::sendAction("paste:", m_pDocument.get(), nullptr));
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(pRoot->GetElements().size(), before);
}

// An image is not supported (a beep), nor is model data this program did not copy, nor pasting in place
// without model data.
TEST_F(DocumentActionsTest, PastingWhatIsNotModelDataBeeps)
{
    platform::Pasteboard& pasteboard = platform::Pasteboard::general();
    const struct
    {
        const char* what;
        const char* type;
        const char* action;
        int beeps;
    } rows[] = {// Model data this program did not copy from this model is never read: a beep.
                {"model data from elsewhere", "KorvantaData", "paste:", 1},
                {"an image", platform::Pasteboard::kTypePNG, "paste:", 1},
                {"text", platform::Pasteboard::kTypeString, "paste:", 0},
                {"in place, model data from elsewhere", "KorvantaData", "pasteInPlace:", 1},
                {"in place, an image", platform::Pasteboard::kTypePNG, "pasteInPlace:", 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        pasteboard.declareTypes({row.type});
        pasteboard.setData(row.type, {1, 2, 3});
        const int beeps = platform::beepCount();
        ASSERT_TRUE(platform::sendAction(row.action, m_pDocument.get(), nullptr));
        EXPECT_EQ(platform::beepCount(), beeps + row.beeps);
    }
}

// The area panel shows, takes the item's tag as its mode and updates; the move-axes command shows its
// panel.
TEST_F(DocumentActionsTest, AreaAndMoveAxesPanelsShow)
{
    auto item = Item(2, "computeFaceArea:");
    EXPECT_TRUE(platform::sendAction("computeFaceArea:", m_pDocument.get(), item.get()));
    AreaPanelController& area = AreaPanelController::sharedInstance();
    ASSERT_NE(area.window(), nullptr);
    EXPECT_TRUE(area.window()->isVisible());
    EXPECT_EQ(area.areaCalculationMode(), 2);
    area.window()->orderOut(nullptr);

    auto axesPanels = []
    {
        std::vector<platform::Window*> shown;
        for (platform::Window* pWindow : platform::Window::windows())
            if (pWindow->isVisible() && pWindow->frameAutosaveName().utf8() == MoveAxesController::kNibName)
                shown.push_back(pWindow);
        return shown;
    };
    EXPECT_TRUE(axesPanels().empty());
    EXPECT_TRUE(platform::sendAction("showMoveAxesPanel:", m_pDocument.get(), nullptr));
    const std::vector<platform::Window*> shown = axesPanels();
    EXPECT_EQ(shown.size(), 1u);
    for (platform::Window* pWindow : shown)
        pWindow->performClose(nullptr);
    platform::RunLoop::main().runUntilIdle();
}

// The font panel's choice goes to the selected text as a shared font in one undo step; with nothing
// textual selected it goes to the default text font only while the text tool is active.
TEST_F(DocumentActionsTest, FontChangesGoToSelectedTextsOrTheDefaultTextFont)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    platform::FontManager& converter = platform::FontManager::shared();
    platform::FontChange change;
    change.family = "DejaVu Sans";
    change.size = 30;
    change.bold = true;
    converter.setPendingChange(change);
    CEdge* pEdge = E(P(0, 0, 0), P(10, 0, 0));
    CText* pFirst = AddLeaderText(pEdge, 2);
    CText* pSecond = AddLeaderText(pEdge, 1);
    ASSERT_NE(pFirst->GetFont(), nullptr);
    Select({pFirst, pSecond});
    EXPECT_TRUE(SelectionContainsText(Model()));
    EXPECT_FALSE(SelectionContainsDimension(Model()));
    CUndoManager* pUndo = Model()->GetUndoManager();
    ASSERT_TRUE(platform::sendAction("changeFont:", m_pDocument.get(), &converter));
    ASSERT_NE(pFirst->GetFont(), nullptr);
    EXPECT_EQ(pFirst->GetFont(), pSecond->GetFont());
    EXPECT_EQ(pFirst->GetFont()->GetFaceName().ToUTF8(), "DejaVu Sans");
    EXPECT_EQ(pFirst->GetFont()->GetPointSize(), 30);
    EXPECT_TRUE(pFirst->GetFont()->IsBold());
    EXPECT_EQ(pUndo->GetUndoNameId(), 20095u);
    m_pDocument->GetDoc()->Undo();
    EXPECT_FALSE(pUndo->CanUndo());

    // No text selected and no text tool: nothing.
    Select({pEdge});
    CTextStyle* pStyle = Model()->GetTextStyle();
    CKvFont* pLeader = pStyle->GetLeaderFont();
    m_pDocument->changeFont(converter);
    EXPECT_EQ(pStyle->GetLeaderFont(), pLeader);
    EXPECT_FALSE(pUndo->CanUndo());
    converter.setPendingChange({});
}

// ---- printing

class PrintWarningTest : public PrintingDocumentTest
{
protected:
    void SetUp() override
    {
        PrintingDocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        platform::UserDefaults::standard().setBool("Print.VectorMode", true);
        // Paper of 2 by 5 inches without margins: page counts follow the print size in small steps.
        platform::PrintInfo& info = *m_pDocument->printInfo();
        info.setPaperSize({144, 360});
        info.setLeftMargin(0);
        info.setRightMargin(0);
        info.setTopMargin(0);
        info.setBottomMargin(0);
        info.setAnswersImageablePageBounds(false);
        info.setJobDisposition(platform::kPrintSpoolJob);
    }
    // Stores print settings in the model that need the pages asked for (a printed size found by
    // trying), with the page count set; false when no size gives that many pages.
    bool StoreSettingsNeeding(int needed, int set, bool bScaled)
    {
        CMacKorvantaView* pView = m_pDocument->firstWindowController()->GetMacView();
        // The view's proportions as a 640 x 480 window gives them, whatever size the window was built at.
        pView->GetViewDefinition()->ResizeViewport(640, 480);
        PrintOptions options = *m_pDocument->printOptions();
        options.setFitToPage(false);
        options.setComputeSizeFromScale(bScaled);
        options.setNumberOfPages(set);
        for (float width = 0.5f; width <= 30.0f; width += 0.5f)
            for (float height = 0.5f; height <= 30.0f; height += 0.5f)
            {
                options.setPrintWidth(width);
                options.setPrintHeight(height);
                PrintOptions probe = options;
                probe.makeConsistentWith(pView, m_pDocument->printInfo().get());
                if (probe.numberOfPagesFor(m_pDocument->printInfo().get()) == needed)
                {
                    // Kept by the model when it has named options, else by the document's own options.
                    options.saveTo(m_pDocument->GetModel());
                    *m_pDocument->printOptions() = options;
                    return true;
                }
            }
        return false;
    }
};

// Which warning a print shows: more than nine pages warn even when set; more pages than set warn of
// the count; a scaled print of a perspective view warns that the scale cannot be kept. The sheet's
// title, buttons and the pages in the message are the localised ones.
TEST_F(PrintWarningTest, TheWarningFollowsThePagesAndTheOptions)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(m_pDocument->firstWindowController()->GetMacView()->IsPerspective());
    const struct
    {
        const char* what;
        int needed;
        int set;
        bool bScaled;
        const char* message; // null: no warning
    } rows[] = {{"10 needed, 10 set", 10, 10, false, "This print needs 10 pages."},
                {"3 needed, 2 set", 3, 2, false,
                 "This print needs 3 pages, more than the page count set in Document Setup."},
                {"3 needed, 3 set", 3, 3, false, nullptr},
                {"scaled perspective", 1, 1, true,
                 "A perspective view cannot be printed to scale: the print keeps the size set instead."}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(StoreSettingsNeeding(row.needed, row.set, row.bScaled));
        const int alerts = platform::alertCount();
        const size_t jobs = m_pRecorder->jobs().size();
        platform::pushAlertAnswer(platform::AlertAlternate);
        m_pDocument->printShowingPrintPanel(false);
        EXPECT_EQ(m_pDocument->printJob().isWarningPending(), row.message != nullptr);
        platform::RunLoop::main().runUntilIdle();
        platform::BackgroundWork::finishAll(); // the printer's answer comes back from a worker
        platform::clearAlertAnswers();
        EXPECT_FALSE(m_pDocument->printJob().isWarningPending());
        if (row.message == nullptr)
        {
            EXPECT_EQ(platform::alertCount(), alerts);
            EXPECT_EQ(m_pRecorder->jobs().size(), jobs + 1);
            continue;
        }
        ASSERT_EQ(platform::alertCount(), alerts + 1);
        const platform::AlertRequest& alert = platform::lastAlert();
        EXPECT_EQ(alert.title.utf8(), "Print Warning");
        EXPECT_EQ(alert.message.utf8(), row.message);
        EXPECT_EQ(alert.defaultButton.utf8(), "Continue");
        EXPECT_EQ(alert.alternateButton.utf8(), "Cancel");
        EXPECT_EQ(alert.otherButton.utf8(), "Document Setup");
        // Cancelled: nothing printed.
        EXPECT_EQ(m_pRecorder->jobs().size(), jobs);
    }
}

// The warning's answers: Continue prints, Cancel does nothing, Document Setup reaches the window's
// controller, which runs the setup sheet on the way to printing.
TEST_F(PrintWarningTest, ContinuePrintsCancelNothingDocumentSetupRunsTheSetup)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    platform::Window* pWindow = m_pDocument->firstWindowController()->window();
    ASSERT_NE(pWindow, nullptr);
    // The window's chain ends at the controller and the document; without a key window it starts there.
    if (platform::firstResponder() == nullptr)
        platform::setFirstResponder(KorvantaController::controllerForDocument(*m_pDocument));
    ASSERT_TRUE(StoreSettingsNeeding(10, 10, false));
    const struct
    {
        const char* what;
        int answer;
        size_t jobs;
        bool bSetup;
    } rows[] = {{"Continue", platform::AlertDefault, 1, false},
                {"Cancel", platform::AlertAlternate, 0, false},
                {"Document Setup", platform::AlertOther, 0, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const size_t jobs = m_pRecorder->jobs().size();
        platform::pushAlertAnswer(row.answer);
        m_pDocument->printShowingPrintPanel(false);
        platform::RunLoop::main().runUntilIdle();
        platform::BackgroundWork::finishAll(); // the printer's answer comes back from a worker
        platform::clearAlertAnswers();
        EXPECT_EQ(m_pRecorder->jobs().size(), jobs + row.jobs);
        EXPECT_EQ(m_pDocument->printJob().lastOutcome().bPrinted, row.jobs == 1);
        // The setup sheet runs on the model window; its OK goes on to print.
        platform::Window* pSheet = pWindow->attachedSheet();
        EXPECT_EQ(pSheet != nullptr, row.bSetup);
        if (pSheet != nullptr)
        {
            pWindow->endSheet(pSheet, 1);
            platform::RunLoop::main().runUntilIdle();
            platform::BackgroundWork::finishAll();
            EXPECT_EQ(m_pRecorder->jobs().size(), jobs + 1);
        }
    }
    // From a menu item the setup does not go on to print.
    auto item = std::make_shared<platform::MenuItem>(platform::String(u"Document Setup..."),
                                                     "runDocumentSetup:", platform::String());
    ASSERT_TRUE(platform::sendAction(
        "runDocumentSetup:", KorvantaController::controllerForDocument(*m_pDocument), item.get()));
    platform::Window* pSheet = pWindow->attachedSheet();
    ASSERT_NE(pSheet, nullptr);
    const size_t jobs = m_pRecorder->jobs().size();
    pWindow->endSheet(pSheet, 1);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_pRecorder->jobs().size(), jobs);
    platform::setFirstResponder(nullptr);
}

// printDocument: takes the print road through the warning.
TEST_F(PrintWarningTest, PrintDocumentWarnsFirst)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(StoreSettingsNeeding(3, 2, false));
    const int alerts = platform::alertCount();
    if (platform::firstResponder() == nullptr)
        platform::setFirstResponder(KorvantaController::controllerForDocument(*m_pDocument));
    platform::pushAlertAnswer(platform::AlertAlternate);
    ASSERT_TRUE(platform::sendAction("printDocument:", nullptr, nullptr));
    platform::setFirstResponder(nullptr);
    platform::RunLoop::main().runUntilIdle();
    platform::clearAlertAnswers();
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    EXPECT_EQ(platform::lastAlert().message.utf8(),
              "This print needs 3 pages, more than the page count set in Document Setup.");
    EXPECT_TRUE(m_pRecorder->jobs().empty());
}

// The command line's print takes the same road: a warning is answered Continue, then the panel Print.
TEST_F(PrintWarningTest, TheCommandLinePrintContinuesPastTheWarning)
{
    if (!HasModelView())
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(StoreSettingsNeeding(3, 2, false));
    PrintRequest request;
    request.output = (m_dir / "warned.pdf").string();
    request.vectorMode = true;
    std::ostringstream out, err;
    const int alerts = platform::alertCount();
    const int panels = platform::printPanelCount();
    EXPECT_EQ(PrintDocumentToFile(m_pDocument->printJob(), request, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), request.output + ": 3 pages\n");
    // The warning, said in one line on the error stream, and the print panel, answered by the command.
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    EXPECT_EQ(platform::printPanelCount(), panels + 1);
    EXPECT_NE(err.str().find(": This print needs 3 pages, more than the page count set in Document Setup.\n"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(platform::hasQueuedAlertAnswer());
    EXPECT_TRUE(std::filesystem::is_regular_file(request.output));
    EXPECT_TRUE(m_pRecorder->jobs().empty());
}

} // namespace
