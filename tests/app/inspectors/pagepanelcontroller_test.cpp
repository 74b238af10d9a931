/*
 * Tests the scenes panel from both sides: clicks and actions on the panel must change the model's
 * scenes, and changes in the model must show in the panel. The main fixture opens an untitled
 * document with a model window and gives the tests a panel of their own, already expanded. Helpers
 * add scenes without undo steps, select rows and send actions, so that a test can then look at the
 * scene list, the undo manager and the document's edited state. A second fixture runs the panel on
 * Qt's off-screen platform, with an active model but no model window.
 */
#include "app/inspectors/pagepanelcontroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "foundation/CString.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewdefinition.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/button.h"
#include "platform/views/event.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/offscreenqt_helpers.h"
#include "view/toolmanager.h"

namespace
{

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

// A click at the middle of the view, through its window as the user's would come.
void Click(platform::View* pView, unsigned modifiers = 0, int clickCount = 1)
{
    ASSERT_NE(pView, nullptr);
    platform::Window* pWindow = pView->window();
    ASSERT_NE(pWindow, nullptr);
    const platform::Rect b = pView->bounds();
    // Converting to a null view gives window coordinates, which is what a mouse event carries.
    const platform::Point at = pView->convertPointToView({b.x + b.width / 2, b.y + b.height / 2}, nullptr);
    using Type = platform::Event::Type;
    pWindow->sendEvent(
        platform::Event::mouseEvent(Type::LeftMouseDown, at, modifiers, 1.0, pWindow, clickCount));
    pWindow->sendEvent(
        platform::Event::mouseEvent(Type::LeftMouseUp, at, modifiers, 1.0, pWindow, clickCount));
}

// A click on a row of the table of a key panel.
void ClickRow(platform::TableView* pTable, int row, unsigned modifiers = 0, int clickCount = 1)
{
    ASSERT_NE(pTable, nullptr);
    platform::Window* pWindow = pTable->window();
    ASSERT_NE(pWindow, nullptr);
    const platform::Rect r = pTable->rectOfRow(row);
    // Ten units in from the left edge and halfway down the row, so the point falls inside the
    // row's first cell whatever the table's width.
    const platform::Point at = pTable->convertPointToView({r.x + 10, r.y + r.height / 2}, nullptr);
    // The click that makes a panel key goes no further than that.
    pWindow->makeKeyWindow();
    using Type = platform::Event::Type;
    pWindow->sendEvent(
        platform::Event::mouseEvent(Type::LeftMouseDown, at, modifiers, 1.0, pWindow, clickCount));
    pWindow->sendEvent(
        platform::Event::mouseEvent(Type::LeftMouseUp, at, modifiers, 1.0, pWindow, clickCount));
}

// Searches the view tree depth first and returns the first button with the action, the root
// included. It gives null when there is none, which Click then reports as a failure.
platform::Button* ButtonWithAction(platform::View* pRoot, const std::string& action)
{
    if (pRoot == nullptr)
        return nullptr;
    if (auto* button = dynamic_cast<platform::Button*>(pRoot);
        button != nullptr && button->action() == action)
        return button;
    for (platform::View* pChild : pRoot->subviews())
        if (platform::Button* found = ButtonWithAction(pChild, action))
            return found;
    return nullptr;
}

CString Resource(UINT id)
{
    CString text;
    // A function that returns a value cannot use ASSERT, so a missing string is reported with its
    // id and an empty or partial text goes back to the caller.
    EXPECT_TRUE(text.LoadString(id)) << id;
    return text;
}

// A model window of an untitled document, headless, and the scenes inspector shown and expanded.
class PagePanelTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        // The main bundle is shared by the whole process, so its path is kept here and put back in
        // TearDown. The new path has to be in place before the application starts and the panel
        // loads its resources.
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        kvtest::StartApplicationAfresh();
        RegisterScenesPanels();
        // The remembered flags are static and would otherwise carry over from an earlier test; the
        // update test counts on none being set at first.
        PagePanelController::setMultiPageUpdateFlags(0);
        m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(m_pDocument, nullptr);
        ASSERT_NE(KorvantaController::controllerForDocument(*m_pDocument), nullptr);
        m_pView = m_pDocument->firstWindowController()->GetMacView();
        ASSERT_NE(m_pView, nullptr);
        // An instance of the test's own, not the one the inspector manager shares.
        m_panel = std::make_unique<PagePanelController>();
        m_panel->showPanel(nullptr);
        // Needed for nearly everything below, as a collapsed panel does not follow the model.
        m_panel->expand(nullptr);
        ASSERT_TRUE(m_panel->isExpanded());
    }
    void TearDown() override
    {
        // The panel goes first, while the application, the document and the model it looks at are
        // still there.
        m_panel.reset();
        kvtest::LeaveApplication();
        platform::Bundle::main().setResourcePath(m_savedResources);
        kvtest::DocumentTest::TearDown();
    }

    CKorvantaModel* Model() { return m_pDocument->GetModel(); }
    CPageList* Pages() { return Model()->GetPages(); }
    const PagePanelController::Outlets& Ui() { return m_panel->outlets(); }
    // Appends a scene (-1 means at the end) with undo suspended, so that setting up leaves no step
    // that a later check for CanUndo would find. The flags say which properties of the view the
    // scene keeps.
    CViewPage* AddScene(const char16_t* name, UINT flags, bool bInSlideshow = true)
    {
        CUndoSuspend suspend(true);
        auto* pPage = new CViewPage(name, u"", flags);
        pPage->m_bIncludeInAnimation = bInSlideshow;
        Pages()->InsertPage(pPage, -1);
        return pPage;
    }
    CViewPage* Scene(int index) { return dynamic_cast<CViewPage*>(Pages()->GetPage(index)); }
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < Pages()->GetCount(); ++i)
            names.emplace_back(static_cast<LPCTSTR>(Pages()->GetPage(i)->GetName()));
        return names;
    }
    // Replaces the selection with the given rows. Selecting rows in code does not tell the panel,
    // so the action a click would cause is sent afterwards; without it the properties would still
    // be those of the previous selection.
    void Select(std::initializer_list<int> rows)
    {
        Ui().pageList->deselectAll();
        for (int row : rows)
            Ui().pageList->selectRow(row, true);
        ASSERT_TRUE(platform::sendAction("pageSelected:", m_panel.get(), Ui().pageList));
    }
    // Sends an action straight to the panel, by default without a sender, and returns whether the
    // panel took it.
    bool Send(const std::string& action, void* sender = nullptr)
    {
        return platform::sendAction(action, m_panel.get(), sender);
    }

    // Declared before the other members, so it is destroyed after them and the virtual clock holds
    // for as long as the panel exists.
    platform::VirtualClockScope m_clock;
    std::filesystem::path m_savedResources;
    KorvantaDocument* m_pDocument = nullptr;
    CMacKorvantaView* m_pView = nullptr;
    std::unique_ptr<PagePanelController> m_panel;
};

TEST_F(PagePanelTest, ListShowsScenesAndFollowsTheModel)
{
    ASSERT_NE(Ui().pageList, nullptr);
    EXPECT_EQ(Ui().pageList->numberOfRows(), 0);
    // Nothing selected: the properties are cleared.
    EXPECT_EQ(Ui().saveCameraOrientation->state(), platform::kOnState);
    EXPECT_FALSE(Ui().deleteButton->isEnabled());
    AddScene(u"Front", kPageCamera);
    AddScene(u"Back", kPageCamera, false);
    EXPECT_EQ(Ui().pageList->numberOfRows(), 2);
    const platform::TableColumn& column = *Ui().pageList->tableColumns().front();
    EXPECT_EQ(m_panel->objectValueForTableColumn(*Ui().pageList, column, 0), platform::String(u"Front"));
    // A scene left out of the slideshow is listed in parentheses; its name in the model stays
    // plain, as the name field shows further down.
    EXPECT_EQ(m_panel->objectValueForTableColumn(*Ui().pageList, column, 1), platform::String(u"(Back)"));
    // Row 2 is one past the end of two scenes and gives an empty text, not an error.
    EXPECT_EQ(m_panel->objectValueForTableColumn(*Ui().pageList, column, 2), platform::String());

    // The model selecting a scene selects its row alone and shows it.
    Pages()->SetSelectedPage(Scene(1));
    EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{1});
    EXPECT_EQ(Ui().pageName->stringValue(), platform::String(u"Back"));
    EXPECT_EQ(Ui().displayInSlideshow->state(), platform::kOffState);
    EXPECT_TRUE(Ui().moveUpButton->isEnabled());
    // The last scene goes no further down; name and description are fields to type into.
    EXPECT_FALSE(Ui().moveDownButton->isEnabled());
    EXPECT_TRUE(Ui().pageName->isEditable());
    EXPECT_TRUE(Ui().pageDescription->isEditable());
    Pages()->SetSelectedPage(Scene(0));
    EXPECT_FALSE(Ui().moveUpButton->isEnabled());
    EXPECT_TRUE(Ui().moveDownButton->isEnabled());
    Pages()->SetSelectedPage(Scene(1));

    // Two rows: empty texts that cannot be edited, no moving.
    ClickRow(Ui().pageList, 0, platform::kCommandKeyMask);
    EXPECT_EQ(Ui().pageList->selectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Ui().pageName->stringValue(), platform::String());
    EXPECT_FALSE(Ui().pageName->isEnabled());
    EXPECT_FALSE(Ui().pageDescription->isEnabled());
    EXPECT_FALSE(Ui().moveUpButton->isEnabled());
    EXPECT_TRUE(Ui().deleteButton->isEnabled());
    // Front is in the slideshow and Back is not, so the box can show neither on nor off.
    EXPECT_EQ(Ui().displayInSlideshow->state(), platform::kMixedState);

    // Collapsed, the panel no longer follows the model.
    m_panel->collapse(nullptr);
    Pages()->SetSelectedPage(Scene(0));
    // The model went to scene 0 alone, but the table still has both rows selected.
    EXPECT_EQ(Ui().pageList->selectedRows(), (std::vector<int>{0, 1}));
}

TEST_F(PagePanelTest, MixedPropertyClickedStoresTheViewInEverySelectedSceneWithoutUndo)
{
    AddScene(u"A", kPageCamera | kPageShadows);
    AddScene(u"B", kPageShadows);
    AddScene(u"C", kPageShadows);
    Select({0, 1});
    platform::Button* camera = Ui().saveCameraOrientation;
    // A box sums up the selected scenes. The camera bit is in A but not in B, so it is mixed; both
    // have shadows, so that is on; neither has axes, so that is off. C is not selected and does
    // not count.
    EXPECT_EQ(camera->state(), platform::kMixedState);
    EXPECT_EQ(Ui().saveShadowInfo->state(), platform::kOnState);
    EXPECT_EQ(Ui().saveAxesDisplay->state(), platform::kOffState);

    const CPoint3d eye(100, 200, 300);
    // The camera is moved after the scenes were added, so finding this eye in a scene proves that
    // the click stored the current view.
    m_pView->GetViewDefinition()->SetCamera(CCamera(eye, CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)));
    // Clears the undo steps and, as the next check confirms, leaves the document unedited, so that
    // whatever shows up later comes from the click.
    Model()->GetUndoManager()->Reset();
    EXPECT_FALSE(m_pDocument->isDocumentEdited());
    Click(camera);
    EXPECT_EQ(camera->state(), platform::kOnState);
    for (int i : {0, 1})
    {
        EXPECT_TRUE(Scene(i)->GetFlags() & kPageCamera) << i;
        EXPECT_EQ(Scene(i)->GetCamera().GetEye(), eye) << i;
    }
    // The scene outside the selection keeps its flags.
    EXPECT_FALSE(Scene(2)->GetFlags() & kPageCamera);
    // The change cannot be undone, but the document still has to count as edited, or closing it
    // could lose the change unasked.
    EXPECT_FALSE(Model()->GetUndoManager()->CanUndo());
    EXPECT_TRUE(m_pDocument->isDocumentEdited());

    // Off clears the bit in both and stores nothing.
    Select({0, 1});
    // Now that both scenes have the bit the box is on, so this click turns it off.
    Click(camera);
    EXPECT_EQ(camera->state(), platform::kOffState);
    EXPECT_FALSE(Scene(0)->GetFlags() & kPageCamera);
    EXPECT_FALSE(Scene(1)->GetFlags() & kPageCamera);
    EXPECT_FALSE(Model()->GetUndoManager()->CanUndo());
}

TEST_F(PagePanelTest, MixedSlideshowPutsAllInAndLeavesTheLastSelected)
{
    AddScene(u"A", kPageCamera, true);
    AddScene(u"B", kPageCamera, false);
    AddScene(u"C", kPageCamera, true);
    Select({0, 1, 2});
    EXPECT_EQ(Ui().displayInSlideshow->state(), platform::kMixedState);
    Model()->GetUndoManager()->Reset();
    // A click on a mixed box goes to on, never to off: B joins A and C, and none is taken out.
    Click(Ui().displayInSlideshow);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Scene(i)->IsIncludedInAnimation()) << i;
    // Three rows were selected before; afterwards only the last of them is.
    EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{2});
    EXPECT_EQ(Ui().displayInSlideshow->state(), platform::kOnState);
    // No undo step, but the file keeps the scenes' slideshow flags: the document is edited.
    EXPECT_FALSE(Model()->GetUndoManager()->CanUndo());
    EXPECT_TRUE(m_pDocument->isDocumentEdited());
}

TEST_F(PagePanelTest, AddInsertsAfterTheSelectedSceneOrAtTheEnd)
{
    for (const char16_t* name : {u"S1", u"S2", u"S3", u"S4"})
        AddScene(name, kPageCamera | kPageLayers);
    Select({1});
    // The name is typed while S2 is selected but belongs to S1, the scene before it, so the new
    // scene cannot take it.
    Ui().pageName->setStringValue(u"S1");
    ASSERT_TRUE(Send("addPage:"));
    ASSERT_EQ(Pages()->GetCount(), 5);
    // Row 1 was selected, so the new scene stands at index 2 and S3 and S4 move to 3 and 4.
    CViewPage* pAdded = Scene(2);
    // A name another scene has gives way to a new unique one; the flags are the selected scene's.
    EXPECT_NE(pAdded->GetName(), CString(u"S1"));
    EXPECT_EQ(pAdded->GetFlags(), static_cast<UINT>(kPageCamera | kPageLayers));
    EXPECT_EQ(Pages()->GetSelectedPage(), pAdded);
    EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{2});
    EXPECT_TRUE(m_pDocument->isDocumentEdited());

    // Nothing selected: at the end, named as typed, flags from the boxes.
    Ui().pageList->deselectAll();
    Ui().pageName->setStringValue(u"Last");
    // Only the box at index 2 is on, and the new scene is expected to have the shadows flag from
    // it.
    for (int i = 0; i < PagePanelController::kPropertyCount; ++i)
        Ui().saveBoxes()[i]->setState(i == 2 ? platform::kOnState : platform::kOffState);
    ASSERT_TRUE(Send("addPage:"));
    ASSERT_EQ(Pages()->GetCount(), 6);
    EXPECT_EQ(Scene(5)->GetName(), CString(u"Last"));
    // The camera bit is masked out of the comparison, so the check holds whether or not the new
    // scene has it.
    EXPECT_EQ(Scene(5)->GetFlags() & ~static_cast<UINT>(kPageCamera), static_cast<UINT>(kPageShadows));
    EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{5});
}

// A scene added from the panel and then undone leaves the panel showing no scene: no name, no
// description, and nothing for Delete, Update or the moves to act on, so that typing a name renames none.
TEST_F(PagePanelTest, AnUndoneAddLeavesNoSceneShown)
{
    for (const char16_t* name : {u"S1", u"S2"})
        AddScene(name, kPageCamera);
    // From here on the added scene is the one step that Undo can take back.
    Model()->GetUndoManager()->Reset();
    Select({1});
    ASSERT_TRUE(Send("addPage:"));
    ASSERT_EQ(Pages()->GetCount(), 3);
    ASSERT_EQ(Ui().pageList->selectedRows(), std::vector<int>{2});
    // Makes sure the new scene really was on show, as otherwise the empty name after the undo
    // would prove nothing.
    ASSERT_FALSE(Ui().pageName->stringValue().empty());

    Model()->GetUndoManager()->Undo();
    ASSERT_EQ(Pages()->GetCount(), 2);
    EXPECT_TRUE(Ui().pageList->selectedRows().empty());
    EXPECT_TRUE(Ui().pageName->stringValue().empty());
    EXPECT_FALSE(Ui().deleteButton->isEnabled());
    EXPECT_FALSE(Ui().updateButton->isEnabled());
    EXPECT_FALSE(Ui().moveUpButton->isEnabled());
    Ui().pageName->setStringValue(u"Renamed");
    // The field's action arrives with no scene selected; neither of the two remaining names may
    // change.
    Ui().pageName->sendAction();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"S1", u"S2"}));

    // Redone, the scene is the model's again and shows when selected.
    Model()->GetUndoManager()->Redo();
    ASSERT_EQ(Pages()->GetCount(), 3);
    // Redo brings the scene back into the list, and the test selects its row itself to have it
    // shown.
    Select({2});
    EXPECT_EQ(Ui().pageName->stringValue(), platform::String(Scene(2)->GetName().GetNSString()));
}

TEST_F(PagePanelTest, PreviousAndNextWrapAndOneSceneBeeps)
{
    AddScene(u"A", kPageCamera);
    const int beeps = platform::beepCount();
    // With a single scene there is nowhere to go. Both actions are still accepted, and each beeps
    // once.
    ASSERT_TRUE(Send("nextPage:"));
    ASSERT_TRUE(Send("previousPage:"));
    EXPECT_EQ(platform::beepCount(), beeps + 2);

    AddScene(u"B", kPageCamera);
    AddScene(u"C", kPageCamera);
    // One move: the rows selected before, the action, and the row expected to be selected alone
    // after it.
    struct Step
    {
        std::initializer_list<int> from;
        const char* action;
        int to;
    };
    // With three scenes, next from row 2 wraps to 0 and previous from row 0 wraps to 2. With no
    // selection the moves count from row 0: next gives 1, and previous wraps to 2.
    for (const Step& step :
         {Step{{2}, "nextPage:", 0}, Step{{0}, "previousPage:", 2}, Step{{}, "nextPage:", 1},
          Step{{}, "previousPage:", 2}, Step{{1}, "nextPage:", 2}})
    {
        Select(step.from);
        ASSERT_TRUE(Send(step.action));
        EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{step.to}) << step.action;
    }
    // Still only the two beeps from the time with one scene: wrapping does not beep.
    EXPECT_EQ(platform::beepCount(), beeps + 2);
    // Only the table moves: the model's selection stays.
    EXPECT_EQ(Pages()->GetSelectedPage(), nullptr);
    // The last move ended on row 2, and the name field followed the table although the model has
    // no selected scene.
    EXPECT_EQ(Ui().pageName->stringValue(), platform::String(u"C"));
}

TEST_F(PagePanelTest, DeleteAsksWithTheSceneNameOrForSeveral)
{
    AddScene(u"Front", kPageCamera);
    AddScene(u"Side", kPageCamera);
    AddScene(u"Top", kPageCamera);
    platform::Window* pPanelWindow = m_panel->window();
    ASSERT_NE(pPanelWindow, nullptr);

    Select({0, 2});
    ASSERT_TRUE(Send("removePage:"));
    EXPECT_EQ(pPanelWindow->attachedSheet(), m_panel->deletePanel());
    // For several scenes the question is a fixed text without names.
    EXPECT_EQ(CString(Ui().deletePanelTextField->stringValue()), Resource(717));
    // The sheet's buttons are found by their action and clicked, so the way from button to handler
    // is tested too.
    Click(ButtonWithAction(m_panel->deletePanel()->contentView(), "cancelDelete:"));
    EXPECT_EQ(pPanelWindow->attachedSheet(), nullptr);
    EXPECT_FALSE(m_panel->deletePanel()->isVisible());
    EXPECT_EQ(Pages()->GetCount(), 3);

    Select({1});
    ASSERT_TRUE(Send("removePage:"));
    // Builds the expected question for one scene from its resource with the name filled in.
    CString expected;
    expected.Format(20878, u"Side");
    EXPECT_EQ(CString(Ui().deletePanelTextField->stringValue()), expected);
    // Without these two checks a resource with no place for a name, or the same text as for
    // several scenes, would pass the comparison above.
    EXPECT_NE(expected.Find(u"Side"), -1);
    EXPECT_NE(expected, Resource(717));
    Click(ButtonWithAction(m_panel->deletePanel()->contentView(), "continueDelete:"));
    EXPECT_EQ(pPanelWindow->attachedSheet(), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Front", u"Top"}));
    EXPECT_EQ(Ui().pageList->numberOfRows(), 2);
    EXPECT_TRUE(m_pDocument->isDocumentEdited());
}

TEST_F(PagePanelTest, UpdateSheetOffersFlagsAndStoresTheChosenProperties)
{
    AddScene(u"A", kPageCamera | kPageAxes);
    AddScene(u"B", kPageCamera);
    platform::Window* pSheet = m_panel->propertiesToUpdateSheet();
    ASSERT_NE(pSheet, nullptr);
    platform::Button* confirm = nullptr;
    platform::Button* cancel = nullptr;
    // Both buttons of the sheet send the same action, so only the tag tells them apart: nonzero
    // confirms, 0 cancels.
    for (platform::View* pView : pSheet->contentView()->subviews())
        if (auto* button = dynamic_cast<platform::Button*>(pView);
            button != nullptr && button->action() == "closeSheet:")
            (button->tag() != 0 ? confirm : cancel) = button;
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(cancel, nullptr);
    const CPoint3d eye(5, -40, 12);
    // Neither scene has this eye yet, so it can tell a stored view from an untouched one.
    m_pView->GetViewDefinition()->SetCamera(CCamera(eye, CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)));

    // One scene: its own flags; Cancel changes nothing.
    Select({0});
    ASSERT_TRUE(Send("updatePage:"));
    ASSERT_EQ(m_panel->window()->attachedSheet(), pSheet);
    EXPECT_EQ(Ui().updateCameraCheck->state(), platform::kOnState);
    EXPECT_EQ(Ui().updateAxesCheck->state(), platform::kOnState);
    EXPECT_EQ(Ui().updateDisplayCheck->state(), platform::kOffState);
    Click(cancel);
    EXPECT_EQ(m_panel->window()->attachedSheet(), nullptr);
    EXPECT_FALSE(pSheet->isVisible());
    // The camera box was on, so only Cancel kept the new eye out of the scene.
    EXPECT_NE(Scene(0)->GetCamera().GetEye(), eye);

    // Several: the remembered flags (none at first); the choice is remembered for next time.
    Select({0, 1});
    ASSERT_TRUE(Send("updatePage:"));
    // Both scenes keep the camera, yet the boxes are off: with several scenes the sheet does not
    // look at their own flags.
    for (platform::Button* box : Ui().updateBoxes())
        EXPECT_EQ(box->state(), platform::kOffState);
    Click(Ui().updateCameraCheck);
    Click(confirm);
    EXPECT_EQ(PagePanelController::multiPageUpdateFlags(), static_cast<UINT>(kPageCamera));
    EXPECT_EQ(Scene(0)->GetCamera().GetEye(), eye);
    EXPECT_EQ(Scene(1)->GetCamera().GetEye(), eye);
    Select({0, 1});
    ASSERT_TRUE(Send("updatePage:"));
    EXPECT_EQ(Ui().updateCameraCheck->state(), platform::kOnState);
    // No property chosen: nothing happens, and none is remembered.
    Click(Ui().updateCameraCheck);
    Click(confirm);
    // Confirming with no box on still counts as a choice and replaces the camera flag remembered a
    // moment ago.
    EXPECT_EQ(PagePanelController::multiPageUpdateFlags(), 0u);

    // A sheet whose window closes, or a panel that goes with its sheet open, stores nothing.
    m_pView->GetViewDefinition()->SetCamera(
        CCamera(CPoint3d(1, 2, 3), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)));
    // With one scene selected the sheet goes back to the scene's own flags, so the camera is
    // ticked although nothing is remembered.
    Select({1});
    ASSERT_TRUE(Send("updatePage:"));
    // The box has to be on here: with it off, a sheet that wrongly stored on closing would go
    // unnoticed.
    ASSERT_EQ(Ui().updateCameraCheck->state(), platform::kOnState);
    pSheet->close();
    // Still the eye stored earlier, not the (1, 2, 3) the view has now.
    EXPECT_EQ(Scene(1)->GetCamera().GetEye(), eye);
    Select({0});
    ASSERT_TRUE(Send("updatePage:"));
    // Destroys the panel with its sheet still attached. After this only the model may be used; the
    // reset in TearDown then finds an empty pointer, which is harmless.
    m_panel.reset();
    EXPECT_EQ(Scene(0)->GetCamera().GetEye(), eye);
}

TEST_F(PagePanelTest, MoveNameAndActivate)
{
    AddScene(u"A", kPageCamera);
    AddScene(u"B", kPageCamera);
    AddScene(u"C", kPageCamera);
    Select({0});
    // The first scene cannot go up: the action is accepted, but the order and the selection stay.
    ASSERT_TRUE(Send("moveUp:"));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{0});
    ASSERT_TRUE(Send("moveDown:"));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"A", u"C"}));
    // The selection goes with the scene, so A is still the selected one, now in row 1.
    EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{1});
    // The move is an undo step of the model, and the list follows its undo and redo.
    Model()->GetUndoManager()->Undo();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    Model()->GetUndoManager()->Redo();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"A", u"C"}));
    EXPECT_EQ(m_panel->objectValueForTableColumn(*Ui().pageList, *Ui().pageList->tableColumns().front(), 0),
              platform::String(u"B"));
    Select({2});
    // The last scene cannot go down, just as the first cannot go up.
    ASSERT_TRUE(Send("moveDown:"));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"A", u"C"}));
    EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{2});

    // A new name shows in the list at once and keeps the scene selected; no undo step.
    Model()->GetUndoManager()->Reset();
    Ui().pageName->setStringValue(u"Courtyard");
    ASSERT_TRUE(Ui().pageName->sendAction());
    EXPECT_EQ(Scene(2)->GetName(), CString(u"Courtyard"));
    EXPECT_EQ(m_panel->objectValueForTableColumn(*Ui().pageList, *Ui().pageList->tableColumns().front(), 2),
              platform::String(u"Courtyard"));
    EXPECT_EQ(Ui().pageList->selectedRows(), std::vector<int>{2});
    Ui().pageDescription->setStringValue(u"From the gate");
    ASSERT_TRUE(Ui().pageDescription->sendAction());
    EXPECT_EQ(Scene(2)->GetDescription(), CString(u"From the gate"));
    EXPECT_FALSE(Model()->GetUndoManager()->CanUndo());

    // A double click shows the scene.
    ClickRow(Ui().pageList, 0, 0, 2);
    EXPECT_EQ(Pages()->GetSelectedPage(), Scene(0));
}

TEST_F(PagePanelTest, RegisteredByClassName)
{
    ASSERT_TRUE(appkit::RKInspectorManager::isInspectorClass("PagePanelController"));
    // State 0 before and 1 after the toggle: registering the class does not open a panel.
    EXPECT_EQ(appkit::RKInspector::state("PagePanelController"), 0);
    appkit::RKInspector::togglePanel("PagePanelController", nullptr);
    EXPECT_EQ(appkit::RKInspector::state("PagePanelController"), 1);
    auto* pShared = dynamic_cast<PagePanelController*>(
        appkit::RKInspectorManager::inspectorForClass("PagePanelController", false));
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(pShared->nibName(), "PagePanel");
    // The panel also answers for menu items that carry its actions, here the one for adding a
    // scene.
    platform::MenuItem item(platform::String(u"Item"), "addPage:", platform::String());
    EXPECT_TRUE(pShared->validateMenuItem(item));
    // The manager is shared by the process, so its panels are closed and it is released, in that
    // order; a later test then starts with no panel open.
    appkit::RKInspectorManager::closeAndResetInspectors();
    appkit::RKInspectorManager::releaseSharedManager();
}

// The panel with its peers under the Qt backend on Qt's off-screen platform: an active model of
// three scenes without a model window; the panel keeps its state in the test's own defaults file.
class PagePanelQtTest : public UnderOffscreenQt<kvtest::DocumentTest>
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        RegisterScenesPanels();
        m_pModel = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
    }
    void TearDown() override
    {
        CKorvantaModel::SetActiveModel(nullptr);
        // Has to come before Release, as the undo manager is reached through the model.
        m_pModel->GetUndoManager()->Reset();
        m_pModel->Release();
        platform::Bundle::main().setResourcePath(m_savedResources);
        kvtest::DocumentTest::TearDown();
    }

    std::filesystem::path m_savedResources;
    CKorvantaModel* m_pModel = nullptr;
};

TEST_F(PagePanelQtTest, PanelWorksThroughItsPeers)
{
    // Without the backend there would be no peers, and the rest would not test what it is meant
    // to.
    ASSERT_TRUE(platform::isQtBackendInstalled());
    {
        CUndoSuspend suspend(true);
        m_pModel->GetPages()->InsertPage(new CViewPage(u"One", u"", kPageCamera), -1);
        m_pModel->GetPages()->InsertPage(new CViewPage(u"Two", u"", kPageCamera | kPageAxes), -1);
        m_pModel->GetPages()->InsertPage(new CViewPage(u"Three", u"", kPageAxes), -1);
    }
    {
        // Lives in a block of its own, so that it is gone before the run loop is drained and
        // before TearDown releases the model.
        PagePanelController panel;
        panel.showPanel(nullptr);
        panel.expand(nullptr);
        ASSERT_NE(panel.window(), nullptr);
        EXPECT_NE(panel.window()->peer(), nullptr);
        const PagePanelController::Outlets& ui = panel.outlets();
        ASSERT_NE(ui.pageList, nullptr);
        EXPECT_NE(ui.pageList->peer(), nullptr);
        EXPECT_EQ(ui.pageList->numberOfRows(), 3);

        ClickRow(ui.pageList, 1);
        EXPECT_EQ(ui.pageList->selectedRows(), std::vector<int>{1});
        EXPECT_EQ(ui.pageName->stringValue(), platform::String(u"Two"));
        // Extends the selection from row 1 to row 2, that is Two and Three. Only Two keeps the
        // camera, so that box is mixed; both keep the axes, so that one is on.
        ClickRow(ui.pageList, 2, platform::kShiftKeyMask);
        EXPECT_EQ(ui.saveCameraOrientation->state(), platform::kMixedState);
        EXPECT_EQ(ui.saveAxesDisplay->state(), platform::kOnState);
        // Without a model window the boxes still set the scenes' flags.
        Click(ui.saveCameraOrientation);
        EXPECT_EQ(ui.saveCameraOrientation->state(), platform::kOnState);
        EXPECT_TRUE(m_pModel->GetPages()->GetPage(2) != nullptr &&
                    (dynamic_cast<CViewPage*>(m_pModel->GetPages()->GetPage(2))->GetFlags() & kPageCamera));

        Click(ButtonWithAction(panel.mainView(), "nextPage:"));
        // A step from row 2 wraps to 0, and the next click goes back from 0 to 2.
        EXPECT_EQ(ui.pageList->selectedRows(), std::vector<int>{0});
        Click(ButtonWithAction(panel.mainView(), "previousPage:"));
        EXPECT_EQ(ui.pageList->selectedRows(), std::vector<int>{2});

        Click(ButtonWithAction(panel.mainView(), "removePage:"));
        ASSERT_EQ(panel.window()->attachedSheet(), panel.deletePanel());
        // The sheet is a window of its own and needs a peer like the panel's.
        EXPECT_NE(panel.deletePanel()->peer(), nullptr);
        Click(ButtonWithAction(panel.deletePanel()->contentView(), "cancelDelete:"));
        EXPECT_EQ(panel.window()->attachedSheet(), nullptr);
        panel.window()->close();
    }
    // Lets work still queued after the panel is gone finish inside this test instead of in a later
    // one.
    platform::RunLoop::main().runUntilIdle();
}

} // namespace
