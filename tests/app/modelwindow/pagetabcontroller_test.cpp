/*
 * Drives the scene tabs of a model window and checks that the tab row, the scene list and the
 * height of the view agree. The fixture opens an untitled document and keeps pointers to its
 * controller, view and tab controller. Tests change scenes through the view or the page list, or
 * send mouse events to the window, and then read labels and selection back from the row. A
 * presenter catches menus instead of showing them, and one test replaces the name editor in the
 * same way. A derived fixture runs the window with Qt peers, and the last test covers PageInfo by
 * itself.
 */
#include "app/modelwindow/pagetabcontroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/effects.h"
#include "platform/views/event.h"
#include "platform/views/window.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/modeltesting.h"
#include "view/texteditor.h"
#include "view/toolmanager.h"

namespace
{

// A model window of an untitled document with the scene tabs, headless.
class PageTabControllerTest : public kvtest::DocumentTest
{
public:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        // The backend has to be up before the document opens, because the window and its views are
        // made in that call.
        StartBackend();
        kvtest::StartApplicationAfresh();
        platform::clearShownAnimationEffects();
        // The presenter keeps the menu for the test to inspect and returns true. It captures the
        // fixture, so TearDown must take it out before the fixture goes.
        platform::setContextMenuPresenter(
            [this](const std::shared_ptr<platform::Menu>& menu, void*)
            {
                m_popped = menu;
                return true;
            });
        m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(m_pDocument, nullptr);
        m_pController = KorvantaController::controllerForDocument(*m_pDocument);
        ASSERT_NE(m_pController, nullptr);
        m_pView = m_pController->GetMacView();
        ASSERT_NE(m_pView, nullptr);
        m_pTabs = m_pController->pageTabController();
        ASSERT_NE(m_pTabs, nullptr);
        // A small minimum size leaves the tests room to narrow the window until tabs no longer
        // fit.
        Window()->setMinSize(platform::Size{100.0, 50.0});
    }
    void TearDown() override
    {
        platform::setContextMenuPresenter(nullptr);
        // A test may have put in a lambda that refers to its own locals. Those are gone by now, so
        // the hook must not outlive the test.
        PageNameEditor() = nullptr;
        kvtest::LeaveApplication();
        StopBackend();
        kvtest::DocumentTest::TearDown();
    }
    // Both hooks do nothing here, which leaves the window without a toolkit. A derived fixture
    // overrides them as a pair; StopBackend runs after the application has been left.
    virtual void StartBackend() {}
    virtual void StopBackend() {}

    CKorvantaModel* Model() { return m_pDocument->GetModel(); }
    CPageList* Pages() { return Model()->GetPages(); }
    platform::Window* Window() { return m_pController->window(); }
    PageTabView* Row() { return m_pTabs->pageTabs(); }
    double ViewHeight() { return m_pController->mainView()->frame().height; }

    // A scene appended under that name, without a transition.
    CViewPage* AddScene(const char16_t* name)
    {
        // The first argument is the index of the current last scene: 1 when there are two scenes,
        // and -1 when there are none.
        CViewPage* pPage =
            m_pView->InsertPage(Pages()->GetCount() - 1, kPageCamera, CString(name), CString(), true);
        pPage->SetTransitionTime(0.0);
        return pPage;
    }
    // Reads what the row displays, which can differ from the scene names: a hidden scene has no
    // label, the menu tab adds one, and a scene left out of the slideshow stands in parentheses.
    std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (int i = 0; i < Row()->numberOfTabViewItems(); ++i)
            labels.push_back(Row()->tabViewItemAtIndex(i)->label().utf8());
        return labels;
    }
    // Reads the names from the model in scene order, so the result does not depend on the width of
    // the window or on hidden tabs.
    std::vector<std::string> SceneNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Pages()->GetCount(); ++i)
            names.push_back(platform::String(static_cast<LPCTSTR>(Pages()->GetPage(i)->GetName())).utf8());
        return names;
    }
    void SetWidth(double width)
    {
        // Origin and height stay as they are, so the right edge alone moves.
        platform::Rect frame = Window()->frame();
        frame.width = width;
        Window()->setFrame(frame, false);
    }
    // The row drawn once, as the window would: the items learn where their labels lie.
    void DrawRow()
    {
        const platform::Rect bounds = Row()->bounds();
        // The surface is a throwaway: its pixels are not looked at. Tests that ask for a label's
        // rectangle or tool tip call this first, since the label positions come out of the
        // drawing.
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(bounds.width), static_cast<int>(bounds.height));
        cairo_t* cairo = cairo_create(surface);
        Row()->drawHierarchy(cairo, bounds);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    // A click of that button at a point of the row.
    void Click(platform::Point inRow, bool bRight = false)
    {
        // A null view stands for the window, so the point becomes window coordinates, which the
        // events carry. Going through sendEvent lets the window find the view that is hit. Down
        // and up are both sent at the same point to make a whole click.
        const platform::Point base = Row()->convertPointToView(inRow, nullptr);
        using T = platform::Event::Type;
        Window()->sendEvent(platform::Event::mouseEvent(bRight ? T::RightMouseDown : T::LeftMouseDown, base,
                                                        0, 0.0, Window(), 1, bRight ? 1 : 0));
        Window()->sendEvent(platform::Event::mouseEvent(bRight ? T::RightMouseUp : T::LeftMouseUp, base, 0,
                                                        0.0, Window(), 1, bRight ? 1 : 0));
    }
    platform::Point TabMiddle(int index)
    {
        const platform::Rect tab = Row()->rectOfTabViewItem(index);
        return platform::Point{tab.x + tab.width / 2.0, tab.y + tab.height / 2.0};
    }

    platform::VirtualClockScope m_clock;
    KorvantaDocument* m_pDocument = nullptr;
    KorvantaController* m_pController = nullptr;
    CMacKorvantaView* m_pView = nullptr;
    PageTabController* m_pTabs = nullptr;
    // The menu last handed to the presenter. A test that clicks repeatedly sets it to null first,
    // so that a menu from an earlier click cannot pass for a new one.
    std::shared_ptr<platform::Menu> m_popped;
};

// The row takes 25 points from the view while it is shown. The height is compared with the same
// full height before the first scene, with one scene, after its deletion and after the next scene.
TEST_F(PageTabControllerTest, TheRowFollowsTheScenesAndLeavesTheWindowWithTheLastOne)
{
    // No scenes: the row is out of the window and the view reaches the window's top.
    const double fullHeight = Window()->frame().height - KorvantaController::kStatusBarHeight;
    EXPECT_FALSE(m_pTabs->areTabsShown());
    EXPECT_DOUBLE_EQ(ViewHeight(), fullHeight);

    CViewPage* pOnly = AddScene(u"Only");
    ASSERT_TRUE(m_pTabs->areTabsShown());
    EXPECT_DOUBLE_EQ(ViewHeight(), fullHeight - 25.0);
    EXPECT_EQ(Labels(), std::vector<std::string>{"Only"});
    // The row sits at the top of the window, as wide as it.
    EXPECT_DOUBLE_EQ(Row()->frame().maxY(), Window()->contentView()->bounds().height);
    EXPECT_DOUBLE_EQ(Row()->frame().width, Window()->frame().width);

    // Deleting the only scene: the poof at the label's upper right corner, on the screen.
    DrawRow();
    // Label and corner are worked out before the deletion, because afterwards the tab they belong
    // to is gone. The y axis points up here, so maxY is the upper edge.
    const platform::Rect label = Row()->labelRectOfTabViewItem(0);
    const platform::Point corner =
        Window()->convertBaseToScreen(Row()->convertPointToView({label.maxX(), label.maxY()}, nullptr));
    const platform::Point inLabel{label.x + label.width / 2.0, label.y + label.height / 2.0};
    EXPECT_EQ(Row()->toolTipAtPoint(inLabel).utf8(), "Only");
    m_pView->DeletePage(pOnly);
    // The label's tool tip went with its tab.
    EXPECT_EQ(Row()->toolTipAtPoint(inLabel).utf8(), "");
    // SetUp emptied the list of effects, so this one comes from the deletion above.
    ASSERT_EQ(platform::shownAnimationEffects().size(), 1u);
    EXPECT_EQ(platform::shownAnimationEffects()[0].effect, platform::kPoof);
    EXPECT_DOUBLE_EQ(platform::shownAnimationEffects()[0].screenPoint.x, corner.x);
    EXPECT_DOUBLE_EQ(platform::shownAnimationEffects()[0].screenPoint.y, corner.y);
    EXPECT_DOUBLE_EQ(platform::shownAnimationEffects()[0].size.width, 0.0);
    EXPECT_FALSE(m_pTabs->areTabsShown());
    EXPECT_DOUBLE_EQ(ViewHeight(), fullHeight);
    // A placeholder keeps the row from emptying; the next scene takes its place.
    EXPECT_EQ(Row()->numberOfTabViewItems(), 1);
    AddScene(u"Next");
    EXPECT_EQ(Labels(), std::vector<std::string>{"Next"});
    EXPECT_DOUBLE_EQ(ViewHeight(), fullHeight - 25.0);
    // A resize keeps the row's room.
    SetWidth(700.0);
    EXPECT_DOUBLE_EQ(ViewHeight(), fullHeight - 25.0);
}

TEST_F(PageTabControllerTest, TabsFollowMovesRenamesAndTheSlideshowFlag)
{
    CViewPage* pA = AddScene(u"A");
    CViewPage* pB = AddScene(u"B");
    AddScene(u"C");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"A", "B", "C"}));
    // One step to the right swaps A with its neighbour: A, B, C becomes B, A, C.
    m_pView->MovePageRight(pA);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"B", "A", "C"}));
    {
        CUndoSuspend suspend(true);
        pB->SetName(u"Bee");
    }
    // The flag is written straight into the field, so the test posts kPageChanged itself to make
    // the row read the scene again. The label then carries the new name in parentheses.
    pB->m_bIncludeInAnimation = false;
    CKorvantaPage::PostNotification(pB, kPageChanged);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"(Bee)", "A", "C"}));
    // Another model's scene is not this row's.
    {
        CUndoSuspend suspend(true);
        // This scene was not added to the model's page list. The controller is called directly,
        // first with a removal of this scene and then with null, and the row must come through
        // both unchanged.
        CViewPage other(u"Other", u"", kPageCamera);
        PageNotificationData record{kPageRemoved, &other};
        m_pTabs->onPageNotification(&record);
        m_pTabs->onPageNotification(nullptr);
    }
    EXPECT_EQ(Labels(), (std::vector<std::string>{"(Bee)", "A", "C"}));
    // Selecting a scene selects its tab without showing anything.
    Pages()->SetSelectedPage(pA);
    // After the move the order is Bee, A, C, so A is at index 1.
    EXPECT_EQ(Row()->selectedTabViewItem(), Row()->tabViewItemAtIndex(1));
}

// The highlighted tab is the scene the view shows: none for a model saved with no scene selected (the
// sample's camera is its own), and none again when the model's selection goes.
TEST_F(PageTabControllerTest, TheHighlightFollowsTheSceneShown)
{
    // The file takes the place of the fixture's untouched untitled window.
    KorvantaDocument* pScenes = KorvantaDocumentController::shared().openDocumentWithContentsOfFile(
        "bin/Resources/Samples/scenes.kvr", true);
    ASSERT_NE(pScenes, nullptr);
    KorvantaController* pController = KorvantaController::controllerForDocument(*pScenes);
    ASSERT_NE(pController, nullptr);
    PageTabController* pTabs = pController->pageTabController();
    ASSERT_NE(pTabs, nullptr);
    PageTabView* pRow = pTabs->pageTabs();
    ASSERT_TRUE(pTabs->areTabsShown());
    ASSERT_EQ(pRow->numberOfTabViewItems(), 3);
    EXPECT_EQ(pRow->selectedTabViewItem(), nullptr);

    CPageList* pPages = pController->getModel()->GetPages();
    CKorvantaPage* pSecond = pPages->GetPage(1);
    pPages->SetSelectedPage(pSecond);
    EXPECT_EQ(pRow->selectedTabViewItem(), pRow->tabViewItemAtIndex(1));
    // The deleted scene is the selected one. No neighbour inherits the selection, so the row goes
    // from three tabs to two with none highlighted.
    pController->GetMacView()->DeletePage(pSecond);
    EXPECT_EQ(pPages->GetSelectedPage(), nullptr);
    ASSERT_EQ(pRow->numberOfTabViewItems(), 2);
    EXPECT_EQ(pRow->selectedTabViewItem(), nullptr);
}

TEST_F(PageTabControllerTest, NarrowingMakesTheLastTabTheMenuAndWideningBringsTabsBackWhileAWholeTabFits)
{
    const char16_t* names[] = {u"First scene",  u"Second scene", u"Third scene",
                               u"Fourth scene", u"Fifth scene",  u"Sixth scene"};
    // The window is made wide before the scenes are added, so that all six get a tab and the
    // minimum width read below covers the whole row.
    SetWidth(1200.0);
    for (const char16_t* name : names)
        AddScene(name);
    ASSERT_EQ(Row()->numberOfTabViewItems(), 6);
    const double allWidth = Row()->minimumSize().width;
    EXPECT_FALSE(m_pTabs->hasHiddenTabs());

    SetWidth(allWidth * 0.6);
    const std::vector<std::string> narrow = Labels();
    // How many tabs fit depends on the font, so the test accepts two to four, counting the menu
    // tab, and derives later expectations from what it finds.
    ASSERT_GE(narrow.size(), 2u);
    ASSERT_LT(narrow.size(), 5u);
    EXPECT_EQ(narrow.back(), "\u25BC");
    EXPECT_TRUE(m_pTabs->hasHiddenTabs());
    EXPECT_LE(Row()->minimumSize().width, Window()->frame().width);
    // The loop stops one short of the end, because the last tab is the menu. The scenes that keep
    // a tab must be the first ones, in their order.
    for (size_t i = 0; i + 1 < narrow.size(); ++i)
        EXPECT_EQ(narrow[i], platform::String(names[i]).utf8());
    DrawRow();
    const platform::Rect menuLabel = Row()->labelRectOfTabViewItem(static_cast<int>(narrow.size()) - 1);
    EXPECT_EQ(Row()->toolTipAtPoint({menuLabel.x + 1.0, menuLabel.y + 1.0}).utf8(), "Show all scenes");

    // A spare width of no more than the average tab brings nothing back.
    const double w = Row()->minimumSize().width;
    // The average counts the menu tab too. With three tabs in 300 points it is 100, and a window
    // of 399 leaves 99 spare, too little to bring a tab back.
    const double a = w / Row()->numberOfTabViewItems();
    SetWidth(w + a - 1.0);
    EXPECT_EQ(Labels(), narrow);
    // Room for the first hidden scene's tab besides the menu tab: it comes back, the menu tab after it.
    const size_t hidden = narrow.size() - 1;
    // The probe measures the tab that should return. With three tabs shown, two are scenes and one
    // is the menu, so hidden is 2 and the first hidden scene is the third name.
    platform::TabViewItem probe;
    probe.setLabel(platform::String(names[hidden]));
    const double named = probe.sizeOfLabel(false).width + platform::TabView::kTabLabelPadding;
    // The spare width must pass both the average and the width of the returning tab. If the named
    // tab were not the wider of the two, the width set next could fail on the average and the test
    // would prove nothing about the name.
    ASSERT_GT(named, a);
    SetWidth(w + named + 1.0);
    // The copy leaves out the menu tab, which has to come again after the returned scene.
    std::vector<std::string> wider(narrow.begin(), narrow.end() - 1);
    wider.push_back(platform::String(names[hidden]).utf8());
    wider.push_back("\u25BC");
    EXPECT_EQ(Labels(), wider);

    // The extra 50 points keep the result from hanging on an exact fit.
    SetWidth(allWidth + 50.0);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"First scene", "Second scene", "Third scene",
                                                  "Fourth scene", "Fifth scene", "Sixth scene"}));
    EXPECT_FALSE(m_pTabs->hasHiddenTabs());
}

TEST_F(PageTabControllerTest, ClicksShowScenesAndTheMenuTabListsEveryScene)
{
    CViewPage* pA = AddScene(u"Alpha");
    CViewPage* pB = AddScene(u"Beta");
    CViewPage* pC = AddScene(u"Gamma");
    Pages()->SetSelectedPage(pA);
    // Collects the objects sent with this notification, which tells a scene that was shown from
    // one that was merely selected.
    kvtest::NotificationLog activated("Activate Page");
    // The first click shows the scene once; a second click on the selected tab shows it again.
    Click(TabMiddle(1));
    EXPECT_EQ(Pages()->GetSelectedPage(), pB);
    // The pointer is converted to CKorvantaPage before it becomes a void pointer, because a base
    // class part may lie at another address than the whole object and the log compares bare
    // addresses.
    void* const shownB = static_cast<CKorvantaPage*>(pB);
    EXPECT_EQ(activated.values, std::vector<void*>{shownB});
    Click(TabMiddle(1));
    EXPECT_EQ(activated.values, (std::vector<void*>{shownB, shownB}));
    // Selection by the model shows nothing.
    Pages()->SetSelectedPage(pA);
    EXPECT_EQ(activated.values.size(), 2u);

    // The menu tab: a menu of every scene, the selected one checked; a pick shows the scene.
    SetWidth(Row()->minimumSize().width - 5.0);
    ASSERT_EQ(Labels().back(), "\u25BC");
    Click(TabMiddle(Row()->numberOfTabViewItems() - 1));
    ASSERT_NE(m_popped, nullptr);
    // The menu lists all three scenes, including those that still have a tab of their own.
    ASSERT_EQ(m_popped->numberOfItems(), 3);
    EXPECT_EQ(m_popped->title().utf8(), "Scenes");
    EXPECT_EQ(m_popped->itemAtIndex(2)->title().utf8(), "Gamma");
    // The tag is the scene's index in the page list: Gamma is third and has tag 2.
    EXPECT_EQ(m_popped->itemAtIndex(2)->tag(), 2);
    EXPECT_EQ(m_popped->itemAtIndex(0)->state(), platform::kOnState);
    EXPECT_EQ(m_popped->itemAtIndex(1)->state(), platform::kOffState);
    EXPECT_TRUE(m_popped->performActionForItemAtIndex(2));
    EXPECT_EQ(Pages()->GetSelectedPage(), pC);
    // Once the pick is done, the controller holds no menu any more.
    EXPECT_EQ(m_pTabs->pageMenu(), nullptr);
}

TEST_F(PageTabControllerTest, ContextMenuItemsAreEnabledByTheirPlaceInTheRow)
{
    AddScene(u"One");
    AddScene(u"Two");
    AddScene(u"Three");
    // A point this close to the left end lies before the first tab, so the click hits the row but
    // no scene.
    const platform::Point empty{2.0, 5.0};
    struct Case
    {
        const char* where;
        platform::Point point;
        bool left, right, add, other;
    };
    // The ends of the row decide the moves: the first scene cannot go left, nor the last one
    // right. Adding works everywhere, while deleting needs a scene under the pointer.
    const Case cases[] = {
        {"first", TabMiddle(0), false, true, true, true},
        {"middle", TabMiddle(1), true, true, true, true},
        {"last", TabMiddle(2), true, false, true, true},
        {"empty", empty, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        m_popped = nullptr;
        Click(c.point, true);
        // Every right click pops the same standard menu. What differs is the answer of
        // validateMenuItem, which depends on the tab clicked last, so it must be asked after this
        // row's click and before the next.
        ASSERT_EQ(m_popped, m_pTabs->standardSceneMenu()) << c.where;
        auto enabled = [&](int tag)
        {
            platform::MenuItem* pItem = m_popped->itemWithTag(tag);
            return pItem != nullptr && m_pTabs->validateMenuItem(*pItem);
        };
        EXPECT_EQ(enabled(PageTabController::kMoveLeftTag), c.left) << c.where;
        EXPECT_EQ(enabled(PageTabController::kMoveRightTag), c.right) << c.where;
        EXPECT_EQ(enabled(PageTabController::kAddTag), c.add) << c.where;
        platform::MenuItem* pDelete =
            m_popped->itemAtIndex(m_popped->indexOfItemWithTitle(platform::String(u"Delete Scene")));
        ASSERT_NE(pDelete, nullptr);
        EXPECT_EQ(m_pTabs->validateMenuItem(*pDelete), c.other) << c.where;
    }
}

TEST_F(PageTabControllerTest, AddingFromTheEmptyRowGoesFirstOnTheLeftAndLastOnTheRight)
{
    AddScene(u"One");
    AddScene(u"Two");
    const platform::Rect row = Row()->bounds();
    const double left = Row()->rectOfTabViewItem(0).x;
    // Without a gap before the first tab the click below would hit a scene instead of the empty
    // part of the row.
    ASSERT_GT(left, 2.0);
    Click({left / 2.0, row.height / 2.0}, true);
    // The sender is null; the place comes from the right click before it, so the click and the
    // call belong together in that order.
    m_pTabs->addPage(nullptr);
    ASSERT_EQ(Pages()->GetCount(), 3);
    // The new scene took index 0 and moved One and Two up to 1 and 2. Its own name is not fixed
    // here, so the label is compared with whatever the model says.
    EXPECT_EQ(SceneNames()[1], "One");
    EXPECT_EQ(SceneNames()[2], "Two");
    EXPECT_EQ(Labels()[0], SceneNames()[0]);

    // The row keeps its width when a scene is added, so the bounds read at the start still give
    // its right end.
    Click({row.width - 2.0, row.height / 2.0}, true);
    m_pTabs->addPage(nullptr);
    ASSERT_EQ(Pages()->GetCount(), 4);
    EXPECT_EQ(SceneNames()[2], "Two");
    EXPECT_EQ(Labels()[3], SceneNames()[3]);
    EXPECT_TRUE(m_pDocument->isDocumentEdited());
}

TEST_F(PageTabControllerTest, RenamingTakesTheEditorsTextAndACancelChangesNothing)
{
    AddScene(u"Hall");
    CKorvantaPage* pPage = Pages()->GetPage(0);
    DrawRow();
    std::vector<platform::Point> places;
    std::vector<std::string> names;
    // A value stands for an accepted name, an empty optional for a cancel. The editor below
    // captures it by reference, so a change made between two renames takes effect at the next one.
    std::optional<CString> answer = CString(u"Lobby");
    PageNameEditor() =
        [&](const CString& name, platform::Point at, const std::shared_ptr<const platform::Font>& font)
    {
        names.push_back(platform::String(static_cast<LPCTSTR>(name)).utf8());
        places.push_back(at);
        EXPECT_EQ(font, Row()->font());
        return answer;
    };
    // The rectangle is read before the rename, since a new name changes the width of the label and
    // may shift it.
    const platform::Rect label = Row()->labelRectOfTabViewItem(0);
    const platform::Point origin =
        Window()->convertBaseToScreen(Row()->convertPointToView(label.origin(), nullptr));
    Click(TabMiddle(0), true);
    m_pTabs->renamePage(nullptr);
    EXPECT_EQ(platform::String(static_cast<LPCTSTR>(pPage->GetName())).utf8(), "Lobby");
    EXPECT_EQ(Labels(), std::vector<std::string>{"Lobby"});
    EXPECT_TRUE(m_pDocument->isDocumentEdited());
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(names, std::vector<std::string>{"Hall"});
    EXPECT_DOUBLE_EQ(places[0].x, origin.x);
    // The editor is placed one label height below the label's lower left corner, with y pointing
    // up: an origin at 600 and a height of 14 give 586.
    EXPECT_DOUBLE_EQ(places[0].y, origin.y - label.height);

    answer.reset();
    // No new click comes first: the scene clicked before is still the one to rename.
    m_pTabs->renamePage(nullptr);
    // The second entry shows that the editor was opened again and offered the current name, so the
    // unchanged name below is due to the cancel.
    EXPECT_EQ(names, (std::vector<std::string>{"Hall", "Lobby"}));
    EXPECT_EQ(platform::String(static_cast<LPCTSTR>(pPage->GetName())).utf8(), "Lobby");
}

// Without a stand-in the shared text editor runs modally: Return takes the typed name, Escape nothing.
TEST_F(PageTabControllerTest, RenamingRunsTheSharedEditorModally)
{
    AddScene(u"Hall");
    CKorvantaPage* pPage = Pages()->GetPage(0);
    DrawRow();
    platform::RunLoop& loop = platform::RunLoop::main();
    // Must be called before renamePage, which does not return until the modal editor ends. Both
    // callbacks are queued for the modal run loop mode, so they wait until the editor is running.
    auto typeWhileModal = [&loop](std::u16string typed)
    {
        loop.performAfterDelay(
            0.0,
            [typed]
            {
                // The editor's window is looked up when the callback runs, and the text is
                // captured by value because the helper has returned by then.
                platform::Window* pEditor = TextEditor::sharedTextEditor()->window();
                for (char16_t c : typed)
                {
                    const platform::String key(std::u16string(1, c));
                    for (auto type : {platform::Event::Type::KeyDown, platform::Event::Type::KeyUp})
                        pEditor->sendEvent(
                            platform::Event::keyEvent(type, {}, 0, 0.0, pEditor, key, key, false, 0));
                }
            },
            platform::kModalPanelRunLoopMode);
        // Ends the modal loop if the typed keys did not, so that a broken Return or Escape fails
        // the test instead of hanging it.
        loop.performAfterDelay(
            5.0, [] { platform::stopModalWithCode(platform::kModalResponseAbort); },
            platform::kModalPanelRunLoopMode);
    };
    Click(TabMiddle(0), true);
    typeWhileModal(u"Lobby\r");
    m_pTabs->renamePage(nullptr);
    EXPECT_EQ(platform::String(static_cast<LPCTSTR>(pPage->GetName())).utf8(), "Lobby");
    EXPECT_EQ(Labels(), std::vector<std::string>{"Lobby"});

    Click(TabMiddle(0), true);
    // The name is typed in full before Escape, so the editor holds a changed text that must be
    // dropped.
    typeWhileModal(u"Porch\x1b");
    m_pTabs->renamePage(nullptr);
    EXPECT_EQ(platform::String(static_cast<LPCTSTR>(pPage->GetName())).utf8(), "Lobby");
}

// The same window with the Qt backend on Qt's off-screen platform: every view has its peer.
class PageTabQtTest : public PageTabControllerTest
{
public:
    void StartBackend() override
    {
        // Qt reads this variable when its application object is created, so it has to be set
        // before the backend is installed.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::string error;
        m_bQt = platform::installQtBackend(m_argc, m_argv, &error);
        ASSERT_TRUE(m_bQt) << error;
    }
    void StopBackend() override
    {
        // TearDown runs even when the installation failed, and then there is nothing to uninstall.
        if (m_bQt)
            platform::uninstallQtBackend();
    }

    bool m_bQt = false;
    // Qt keeps referring to argc and argv as long as its application object lives, so they are
    // members and not locals of StartBackend. The name is an array because argv needs writable
    // characters.
    char m_name[16] = "app_tests";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
};

TEST_F(PageTabQtTest, AClickAtTheRowsPeerShowsTheSceneAndTheRowLeavesWithTheLastScene)
{
    CViewPage* pA = AddScene(u"Alpha");
    CViewPage* pB = AddScene(u"Beta");
    Pages()->SetSelectedPage(pA);
    QWidget* pWidget = platform::qt::widgetOfViewPeer(Row()->peer());
    ASSERT_NE(pWidget, nullptr);
    const platform::Point middle = TabMiddle(1);
    // Qt counts y from the top and the row from the bottom. In a row 25 high, a middle at 12.5
    // maps to itself, but another height of the point, say 10, would become 15.
    const QPointF at(middle.x, Row()->bounds().height - middle.y);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        // The last button argument is the state after the event: the left button is down after the
        // press, and none is after the release.
        QMouseEvent event(type, at, pWidget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pWidget, &event);
    }
    EXPECT_EQ(Pages()->GetSelectedPage(), pB);
    EXPECT_EQ(Row()->selectedTabViewItem(), Row()->tabViewItemAtIndex(1));

    // Out of the window, the row has no peer; the view's peer takes the room.
    const double fullHeight = Window()->frame().height - KorvantaController::kStatusBarHeight;
    m_pView->DeletePage(pA);
    m_pView->DeletePage(pB);
    EXPECT_EQ(Row()->peer(), nullptr);
    EXPECT_DOUBLE_EQ(ViewHeight(), fullHeight);
    // Qt's widget heights are whole numbers, so the expected height is cut down to one.
    EXPECT_EQ(platform::qt::widgetOfViewPeer(m_pController->mainView()->peer())->height(),
              static_cast<int>(fullHeight));
}

// The text is chosen in this order: the menu text if the menu flag is set, then the scene's
// description, then its name, and "bad page" without a scene. The same PageInfo gives a new answer
// after SetDescription, so it reads the scene at each call.
TEST(PageInfo, DescribesItsSceneOrTheMenu)
{
    CUndoSuspend suspend(true);
    PageInfo none(nullptr);
    EXPECT_EQ(none.description().utf8(), "bad page");
    CViewPage page(u"Name", u"", kPageCamera);
    PageInfo info(&page);
    EXPECT_EQ(info.description().utf8(), "Name");
    page.SetDescription(u"A long look");
    EXPECT_EQ(info.description().utf8(), "A long look");
    info.setShouldShowMenu(true);
    EXPECT_EQ(info.description().utf8(), "Show all scenes");
}

} // namespace
