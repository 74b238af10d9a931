// Edits made in the panels, on an X server through the window system's input (ctest starts this program
// under xvfb-run). A scene renamed from its tab's context menu, the menu popped up by Qt and the name
// typed into the in-place editor's own modal window, keeps the program alive, shows the new name and
// saves it. Each edit of a table of panel edits (display settings, fog, shadows, units, the model's
// description, the scene transition time, the component axes, scenes added, moved and deleted) marks
// the window's title edited and is offered as "Undo <its name>" in the Edit menu; Undo puts the value
// back and clears the mark, Redo makes the edit again, and a new edit after an undo leaves nothing to
// redo; a city chosen from the Location page's list is such an edit too, and moves the model there.
// No edit prints a failed assertion. Values chosen act: a scene saved with edges in one colour shows them,
// Unhide All is offered once everything is hidden and shows it again, Edit > Copy leaves the model's own type
// on the clipboard and Paste puts a copy back (undone as "Undo Paste"), Escape stops the slideshow (View >
// Animation > Stop is offered meanwhile), and the Camera menu checks the projection the camera has.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/documents/korvantadocument.h"
#include "app/inspectors/displaypanelcontroller.h"
#include "app/inspectors/fogsettingscontroller.h"
#include "app/inspectors/pagepanelcontroller.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/modelinfo/componentsettingscontroller.h"
#include "app/modelinfo/locationpropertiescontroller.h"
#include "app/modelinfo/modelgeneralcontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelinfo/tourguidesettingscontroller.h"
#include "app/modelinfo/unitspropertiescontroller.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/pagetabcontroller.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "foundation/cexception.h"
#include "foundation/profile.h"
#include "foundation/unitsoptions.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/viewpage.h"
#include "platform/application/alert.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/browser.h"
#include "platform/views/button.h"
#include "platform/views/combobox.h"
#include "platform/views/modalsession.h"
#include "platform/views/tableview.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "view/texteditor.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

// A namespace of its own: the window tests are compiled together.
namespace paneleditswindow
{

// Settles until the condition holds, ten seconds at most.
bool Until(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500; ++i)
    {
        if (condition())
            return true;
        Settle();
        ::usleep(20000);
    }
    return condition();
}

// The shown top-level widget of a platform window.
QWidget* TopLevelOf(const platform::Window* pWindow)
{
    QWidget* pContent = pWindow != nullptr ? platform::qt::widgetOfWindowPeer(pWindow->peer()) : nullptr;
    return pContent != nullptr ? pContent->window() : nullptr;
}

// A point of a view where the top-level window shows it (y down).
QPoint OnTopLevel(const platform::View& view, platform::Point point)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(view.window()->peer());
    const platform::Point base = view.convertPointToView(point, nullptr);
    const QPoint inContent(static_cast<int>(base.x),
                           static_cast<int>(view.window()->contentView()->bounds().height - base.y));
    return pContent->mapTo(pContent->window(), inContent);
}

// A click of the button at the middle of the view, through the window system's input of its window.
void Click(const platform::View& view, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* pTop = TopLevelOf(view.window());
    ASSERT_NE(pTop, nullptr);
    ASSERT_NE(pTop->windowHandle(), nullptr);
    if (platform::Window* pWindow = view.window())
        pWindow->makeKeyAndOrderFront(nullptr);
    const platform::Rect b = view.bounds();
    QTest::mouseClick(pTop->windowHandle(), button, Qt::NoModifier,
                      OnTopLevel(view, {b.x + b.width / 2, b.y + b.height / 2}));
    Settle();
}

// Keys typed into the window of the view, as the keyboard gives them.
void Keys(const platform::View& view, const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys)
{
    QWidget* pTop = TopLevelOf(view.window());
    ASSERT_NE(pTop, nullptr);
    for (const auto& [key, modifiers] : keys)
        QTest::keyClick(pTop->windowHandle(), key, modifiers);
    Settle();
}

// Each character typed as its key.
void TypeInto(QWindow* pWindow, const std::string& text)
{
    for (char c : text)
        QTest::keyClick(pWindow, c);
}

void Type(const platform::View& view, const std::string& text)
{
    QWidget* pTop = TopLevelOf(view.window());
    ASSERT_NE(pTop, nullptr);
    TypeInto(pTop->windowHandle(), text);
    Settle();
}

// A field's text replaced as a user replaces it: a click in it, Ctrl+A, the text, then the key that
// leaves it (Return, or Tab).
void Retype(platform::TextField& field, const std::string& text, Qt::Key leaving)
{
    Click(field);
    Keys(field, {{Qt::Key_A, Qt::ControlModifier}});
    Type(field, text);
    Keys(field, {{leaving, Qt::NoModifier}});
}

// The first item of the Edit menu as the menu shows it, and whether it is offered.
platform::qt::ShownMenuItem EditItem(const platform::Window& window, size_t index)
{
    const std::vector<platform::qt::ShownMenuItem> items = platform::qt::shownMenuItems(window, {"Edit"});
    return index < items.size() ? items[index] : platform::qt::ShownMenuItem{};
}

bool ChooseEditItem(const platform::Window& window, size_t index)
{
    const platform::qt::ShownMenuItem item = EditItem(window, index);
    return item.enabled && platform::qt::triggerShownMenuItem(window, {"Edit"}, item.title);
}

// The model with two scenes, "Front" and "Top", that store all their properties.
bool WriteScenesBox(const fs::path& path)
{
    RedBoxExtras extras;
    extras.more = [](CKorvantaModel* pModel)
    {
        const double s = kRedBoxSide;
        const CCamera front = pModel->GetCamera();
        CCamera top(CPoint3d(s / 2, s / 2, 5.0 * s), CPoint3d(s / 2, s / 2, 0), CUnitVector3d(0, 1, 0));
        CPageList* pPages = pModel->GetPages();
        for (const auto& [name, camera] : {std::pair{u"Front", front}, std::pair{u"Top", top}})
        {
            auto* pPage = new CViewPage(name, u"", 0x7f);
            pPage->UpdateFromModel(pModel, &camera, nullptr, 0x7f, false);
            pPage->SetTransitionTime(0.0);
            pPages->InsertPage(pPage, -1);
        }
        pPages->SetSelectedPage(pPages->GetPage(0));
    };
    return WriteRedBox(path, extras);
}

std::vector<std::string> SceneNames(CKorvantaModel* pModel)
{
    std::vector<std::string> names;
    CPageList* pPages = pModel != nullptr ? pModel->GetPages() : nullptr;
    for (int i = 0; pPages != nullptr && i < pPages->GetCount(); ++i)
        names.push_back(pPages->GetPage(i)->GetName().ToUTF8());
    return names;
}

std::vector<std::string> TabLabels(KorvantaController& controller)
{
    std::vector<std::string> labels;
    PageTabView* pRow = controller.pageTabController()->pageTabs();
    for (int i = 0; i < pRow->numberOfTabViewItems(); ++i)
        labels.push_back(pRow->tabViewItemAtIndex(i)->label().utf8());
    return labels;
}

struct ProgramDir
{
    explicit ProgramDir(const std::string& name)
        : path(fs::temp_directory_path() / (name + std::to_string(::getpid())))
    {
        fs::create_directories(path);
        saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(path / "defaults.conf");
    }
    ~ProgramDir()
    {
        platform::UserDefaults::standard().setFile(saved);
        fs::remove_all(path);
    }
    fs::path path;
    fs::path saved;
};

// ---------------------------------------------------------------- renaming a scene from its tab

struct Renamed
{
    bool bMenuShown = false;
    bool bEditorShown = false;
    std::vector<std::string> labels;
    std::vector<std::string> scenes;
    bool bEdited = false;
};

void RenameFirstScene(KorvantaController& controller, Renamed& seen)
{
    PageTabView* pRow = controller.pageTabController()->pageTabs();
    ASSERT_GT(pRow->numberOfTabViewItems(), 0);
    QWidget* pTop = TopLevelOf(controller.window());
    ASSERT_NE(pTop, nullptr);
    const platform::Rect tab = pRow->rectOfTabViewItem(0);
    QTest::mouseClick(pTop->windowHandle(), Qt::RightButton, Qt::NoModifier,
                      OnTopLevel(*pRow, {tab.x + tab.width / 2, tab.y + tab.height / 2}));
    QMenu* pMenu = nullptr;
    seen.bMenuShown = Until(
        [&]
        {
            pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return pMenu != nullptr && pMenu->isVisible();
        });
    ASSERT_TRUE(seen.bMenuShown);
    QAction* pRename = nullptr;
    for (QAction* pAction : pMenu->actions())
        if (pAction->text() == QStringLiteral("Rename Scene"))
            pRename = pAction;
    ASSERT_NE(pRename, nullptr);
    // The editor runs a modal loop of its own: the name is typed into it from that loop.
    TextEditor* pEditor = TextEditor::sharedTextEditor();
    QPointer<QMenu> pShownMenu(pMenu);
    std::function<void()> typeName;
    typeName = [&]
    {
        QWidget* pEditorWindow = pEditor->window() != nullptr ? TopLevelOf(pEditor->window()) : nullptr;
        if (pEditorWindow == nullptr || !pEditorWindow->isVisible() || platform::modalWindow() == nullptr)
        {
            platform::RunLoop::main().performAfterDelay(0.05, typeName, platform::kModalPanelRunLoopMode);
            return;
        }
        seen.bEditorShown = true;
        // The editor's window becomes the active one, as a window manager makes it: a pop-up menu still
        // there closes.
        pEditorWindow->activateWindow();
        QApplication::setActiveWindow(pEditorWindow);
        if (pShownMenu != nullptr)
            pShownMenu->close();
        Settle();
        QTest::keyClick(pEditorWindow->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        TypeInto(pEditorWindow->windowHandle(), "Plan");
        QTest::keyClick(pEditorWindow->windowHandle(), Qt::Key_Return);
    };
    platform::RunLoop::main().performAfterDelay(0.05, typeName, platform::kModalPanelRunLoopMode);
    QTest::mouseClick(pMenu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      pMenu->actionGeometry(pRename).center());
    Until([&] { return SceneNames(controller.getModel()).front() == "Plan"; });
    Settle();
    seen.labels = TabLabels(controller);
    seen.scenes = SceneNames(controller.getModel());
    seen.bEdited = controller.window()->isDocumentEdited();
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"File"}, "Save"));
    Settle();
}

} // namespace paneleditswindow

using namespace paneleditswindow;

TEST(PanelEditsWindowTest, RenamingASceneFromItsTabKeepsTheProgramAliveAndSavesTheName)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_renamescene_");
    ASSERT_TRUE(WriteScenesBox(dir.path / "scenes.kvr"));
    Renamed seen;
    const ProgramRun run = RunUntilModelWindowShows(
        dir.path / "scenes.kvr", [&](KorvantaController& controller) { RenameFirstScene(controller, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(seen.bMenuShown);
    EXPECT_TRUE(seen.bEditorShown);
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"Plan", "Top"}));
    EXPECT_EQ(seen.scenes, (std::vector<std::string>{"Plan", "Top"}));
    EXPECT_TRUE(seen.bEdited);

    auto* pSaved = new CKorvantaModel;
    EXPECT_TRUE(pSaved->LoadFile(CString((dir.path / "scenes.kvr").u16string().c_str())));
    EXPECT_EQ(SceneNames(pSaved), (std::vector<std::string>{"Plan", "Top"}));
    pSaved->Release();
}

// ---------------------------------------------------------------- every item of the pop-up menus

namespace paneleditswindow
{

struct Walked
{
    std::vector<std::string> offered;  // the enabled items, as the first pop-up of each menu showed them
    std::vector<std::string> chosen;   // those chosen by a click in a menu popped up afresh
    std::vector<std::string> answered; // the modal windows and questions an item opened, cancelled
};

// The menu Qt pops up, once it shows.
QMenu* ShownPopUp()
{
    QMenu* pMenu = nullptr;
    Until(
        [&]
        {
            pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return pMenu != nullptr && pMenu->isVisible();
        });
    return pMenu;
}

// Every enabled item of the menu a right click at the point pops up, each chosen by a click in the menu
// as Qt shows it, from a menu popped up afresh; the given titles last, in their order.
void WalkPopUp(const platform::View& view, platform::Point at, const std::string& name,
               const std::vector<std::string>& last, Walked& walked)
{
    QWidget* pTop = TopLevelOf(view.window());
    ASSERT_NE(pTop, nullptr);
    // The press and release on the view's own widget, as the window system gives them to it (the model's
    // view draws in a window of its own).
    QWidget* pWidget = platform::qt::widgetOfViewPeer(view.peer());
    ASSERT_NE(pWidget, nullptr);
    auto popUp = [&]
    {
        view.window()->makeKeyAndOrderFront(nullptr);
        const QPointF point(at.x, view.isFlipped() ? at.y : view.bounds().height - at.y);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        {
            QMouseEvent event(type, point, pWidget->mapToGlobal(point), Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(pWidget, &event);
        }
        return ShownPopUp();
    };
    QMenu* pMenu = popUp();
    ASSERT_NE(pMenu, nullptr) << name;
    std::vector<std::string> titles;
    for (QAction* pAction : pMenu->actions())
        if (!pAction->isSeparator() && pAction->isEnabled())
            titles.push_back(pAction->text().toStdString());
    pMenu->close();
    Settle();
    // The menu's order, but the given titles last, in their order.
    std::vector<std::string> ordered;
    for (const std::string& title : titles)
        if (std::find(last.begin(), last.end(), title) == last.end())
            ordered.push_back(title);
    for (const std::string& title : last)
        if (std::find(titles.begin(), titles.end(), title) != titles.end())
            ordered.push_back(title);
    for (const std::string& title : ordered)
    {
        walked.offered.push_back(name + " > " + title);
        pMenu = popUp();
        ASSERT_NE(pMenu, nullptr) << name << " before " << title;
        QAction* pItem = nullptr;
        for (QAction* pAction : pMenu->actions())
            if (pAction->text().toStdString() == title && pAction->isEnabled())
                pItem = pAction;
        if (pItem == nullptr)
        {
            pMenu->close();
            Settle();
            continue;
        }
        QTest::mouseClick(pMenu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          pMenu->actionGeometry(pItem).center());
        Until([] { return QApplication::activePopupWidget() == nullptr; });
        Settle();
        walked.chosen.push_back(name + " > " + title);
    }
}

} // namespace paneleditswindow

// The scene tabs' and the view's pop-up menus, every item chosen in the menu Qt shows: the items that
// run a modal loop from the menu's choice (renaming a scene, the question before deleting one) are
// cancelled there, and nothing the menu was freed of is touched (the sanitizers watch).
TEST(PanelEditsWindowTest, EveryItemOfThePopUpMenusRunsFromTheMenuQtShows)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_popupitems_");
    ASSERT_TRUE(WriteScenesBox(dir.path / "scenes.kvr"));
    Walked walked;
    std::vector<std::string> scenes;
    const ProgramRun run = RunUntilModelWindowShows(
        dir.path / "scenes.kvr",
        [&](KorvantaController& controller)
        {
            // A modal window or question an item opens is cancelled as a user cancels it, from its own loop.
            // The run loop's timer, in every mode, set once the program runs (its start empties the loop).
            auto& loop = platform::RunLoop::main();
            const platform::RunLoop::Id answer = loop.addTimer(
                0.05, 0.05,
                [&walked]
                {
                    // Ended as Escape ends them, without a key that a window not yet active would miss.
                    if (platform::Window* pModal = platform::modalWindow())
                    {
                        walked.answered.push_back("modal window: " + pModal->title().utf8());
                        platform::stopModalWithCode(platform::kModalResponseAbort);
                    }
                    else if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                             pDialog != nullptr && pDialog->isVisible())
                    {
                        walked.answered.push_back("question: " + pDialog->windowTitle().toStdString());
                        pDialog->reject();
                    }
                },
                platform::kCommonRunLoopModes);
            PageTabView* pRow = controller.pageTabController()->pageTabs();
            ASSERT_GT(pRow->numberOfTabViewItems(), 0);
            const platform::Rect tab = pRow->rectOfTabViewItem(0);
            WalkPopUp(*pRow, {tab.x + tab.width / 2, tab.y + tab.height / 2}, "Scene tab", {"Delete Scene"},
                      walked);
            ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"Camera"}, "Orbit"));
            Settle();
            const platform::View& view = *controller.mainView();
            WalkPopUp(view, {view.bounds().width / 2, view.bounds().height / 2}, "View", {}, walked);
            scenes = SceneNames(controller.getModel());
            loop.cancelTimer(answer);
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(walked.chosen, walked.offered);
    for (const char* item : {"Scene tab > Rename Scene", "Scene tab > Delete Scene", "View > Zoom Extents"})
        EXPECT_NE(std::find(walked.chosen.begin(), walked.chosen.end(), item), walked.chosen.end()) << item;
    // The name editor and the question before the delete were both there to cancel; the delete
    // cancelled, the scene added is still there with the two the model had.
    EXPECT_GE(walked.answered.size(), 2u);
    EXPECT_EQ(scenes.size(), 3u);
}

// ---------------------------------------------------------------- the panels' edits and their undo

namespace paneleditswindow
{

// One edit of the table: where it is made, what it changes as text, and the name Edit > Undo gives.
struct PanelEditCase
{
    std::string name;
    std::string undoTitle;
    // Opens the panel or page of the edit.
    std::function<void(KorvantaController&)> open;
    // Makes the edit through the panel's controls.
    std::function<void(KorvantaController&)> edit;
    // The value the edit changes, read from the model.
    std::function<std::string(KorvantaController&)> value;
};

template <class Panel>
Panel* Inspector(KorvantaController& controller, const char* menuTitle, const char* className)
{
    if (!appkit::RKInspector::isPanelShown(className))
        platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, menuTitle);
    Settle();
    return dynamic_cast<Panel*>(appkit::RKInspectorManager::inspectorForClass(className, false));
}

// The Model Info page of the row, chosen as a user chooses it.
template <class Page> Page* InfoPage(KorvantaController& controller, const std::string& row)
{
    ModelPropertiesController* pInfo = ModelPropertiesController::controller(false);
    // The window may be left from an earlier start in this process: only one on the screen counts.
    if (pInfo == nullptr || pInfo->window() == nullptr || TopLevelOf(pInfo->window()) == nullptr ||
        !TopLevelOf(pInfo->window())->isVisible())
        platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Model Info");
    if (!Until(
            [&]
            {
                pInfo = ModelPropertiesController::controller(false);
                return pInfo != nullptr && pInfo->tabBrowser() != nullptr && pInfo->window() != nullptr &&
                       pInfo->window()->isVisible() && TopLevelOf(pInfo->window()) != nullptr;
            }))
        return nullptr;
    platform::Browser* pBrowser = pInfo->tabBrowser();
    for (int i = 0; i < pBrowser->numberOfRowsInColumn(0); ++i)
    {
        const platform::BrowserCell* pCell = pBrowser->loadedCellAtRow(i, 0);
        if (pCell == nullptr || pCell->stringValue().utf8() != row)
            continue;
        const platform::Rect cell{0, 0, 40, platform::Browser::kRowHeight};
        QWidget* pTop = TopLevelOf(pBrowser->window());
        pBrowser->window()->makeKeyAndOrderFront(nullptr);
        QTest::mouseClick(pTop->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          OnTopLevel(*pBrowser, {20, (i + 0.5) * cell.height}));
        Settle();
        break;
    }
    if (dynamic_cast<Page*>(pInfo->activeController()) == nullptr)
    {
        std::string rows;
        for (int i = 0; i < pBrowser->numberOfRowsInColumn(0); ++i)
            if (const platform::BrowserCell* pCell = pBrowser->loadedCellAtRow(i, 0))
                rows += pCell->stringValue().utf8() + ";";
        ADD_FAILURE() << "no page " << row << " among " << rows << " shown: "
                      << (pInfo->activeController() != nullptr ? pInfo->activeController()->label().utf8()
                                                               : "");
    }
    return dynamic_cast<Page*>(pInfo->activeController());
}

std::string Flag(bool b)
{
    return b ? "on" : "off";
}

CRenderingOptions* Options(KorvantaController& controller)
{
    return controller.getModel()->GetRenderingOptions();
}

PagePanelController* ScenesPanel(KorvantaController& controller)
{
    return Inspector<PagePanelController>(controller, "Scenes", PagePanelController::kClassName);
}

void SelectSceneRow(PagePanelController& panel, int row)
{
    platform::TableView* pList = panel.outlets().pageList;
    ASSERT_NE(pList, nullptr);
    const platform::Rect rect = pList->rectOfRow(row);
    QWidget* pTop = TopLevelOf(pList->window());
    ASSERT_NE(pTop, nullptr);
    pList->window()->makeKeyAndOrderFront(nullptr);
    QTest::mouseClick(pTop->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      OnTopLevel(*pList, {rect.x + 20, rect.y + rect.height / 2}));
    Settle();
}

// The button of that title on a sheet or panel window.
platform::Button* ButtonTitled(platform::Window& window, const std::string& title)
{
    std::vector<platform::View*> views{window.contentView()};
    for (size_t i = 0; i < views.size(); ++i)
    {
        if (auto* pButton = dynamic_cast<platform::Button*>(views[i]);
            pButton != nullptr && pButton->title() == title)
            return pButton;
        for (platform::View* pChild : views[i]->subviews())
            views.push_back(pChild);
    }
    return nullptr;
}

std::vector<PanelEditCase> PanelEditCases()
{
    using C = KorvantaController;
    auto display = [](C& c)
    {
        return Inspector<DisplayPanelController_VIEWER_ONLY>(c, "Display Settings",
                                                             DisplayPanelController_VIEWER_ONLY::kClassName);
    };
    auto fog = [](C& c)
    { return Inspector<FogSettingsController>(c, "Fog", FogSettingsController::kClassName); };
    auto shadows = [](C& c)
    { return Inspector<ShadowPanelController>(c, "Shadow Settings", ShadowPanelController::kClassName); };
    return {
        {"display settings: edge extensions", "Undo Display Settings", [=](C& c) { display(c); },
         [=](C& c) { Click(*display(c)->outlets().extensionCheck); },
         [](C& c) { return Flag(Options(c)->GetExtendLines()); }},
        {"fog on", "Undo Fog", [=](C& c) { fog(c); },
         [=](C& c) { Click(*fog(c)->outlets().displayFogSwitch); },
         [](C& c) { return Flag(Options(c)->GetDisplayFog()); }},
        {"shadow light typed", "Undo Shadow Settings", [=](C& c) { shadows(c); },
         [=](C& c) { Retype(*shadows(c)->lightEdit, "37", Qt::Key_Return); },
         [](C& c) { return std::to_string(c.getModel()->GetShadowInfo()->GetLight()); }},
        {"units: inches forced", "Undo Units", [](C& c) { InfoPage<UnitsPropertiesController>(c, "Units"); },
         [](C& c)
         { Click(*InfoPage<UnitsPropertiesController>(c, "Units")->outlets().forceInchDisplayCheck); },
         [](C&) { return Flag(CUnitsOptions::GetForceInchDisplay()); }},
        {"description typed and left with Tab", "Undo Description",
         [](C& c) { InfoPage<ModelGeneralController>(c, "General"); },
         [](C& c)
         {
             Retype(*InfoPage<ModelGeneralController>(c, "General")->outlets().fileDescription, "A red box",
                    Qt::Key_Tab);
         },
         [](C& c) { return c.getModel()->GetDescription().ToUTF8(); }},
        {"transition time typed and left with Tab", "Undo Scene Transitions",
         [](C& c) { InfoPage<TourguideSettingsController>(c, "Animation"); },
         [](C& c)
         {
             Retype(*InfoPage<TourguideSettingsController>(c, "Animation")->outlets().transitionTimeText, "3",
                    Qt::Key_Tab);
         },
         [](C&) { return std::to_string(CPageOptions::GetDefaultTransitionTime()); }},
        {"city chosen from the list", "Undo Change Location",
         [](C& c) { InfoPage<LocationPropertiesController>(c, "Location"); },
         [](C& c)
         {
             auto* pLocation = InfoPage<LocationPropertiesController>(c, "Location");
             ASSERT_NE(pLocation, nullptr);
             platform::ComboBox* pCities = pLocation->cityCombo_;
             const std::string now = c.getModel()->GetShadowInfo()->GetCity().ToUTF8();
             for (int i = 0; i < pCities->numberOfItems(); ++i)
                 if (pCities->itemObjectValueAtIndex(i).utf8() != now)
                 {
                     // Chosen from the box's list, as a click on the item chooses it.
                     pCities->performClickOnItem(i);
                     return;
                 }
         },
         [](C& c)
         {
             const CShadowInfo* pShadows = c.getModel()->GetShadowInfo();
             return pShadows->GetCity().ToUTF8() + " " + std::to_string(pShadows->GetLatitude()) + " " +
                    std::to_string(pShadows->GetLongitude());
         }},
        {"component axes shown", "Undo Paint",
         [](C& c) { InfoPage<ComponentSettingsController>(c, "Components"); },
         [](C& c)
         { Click(*InfoPage<ComponentSettingsController>(c, "Components")->outlets().showAxesCheck); },
         [](C& c) { return Flag(Options(c)->GetDisplayInstanceAxes()); }},
        {"scene added", "Undo Add Scene", [](C& c) { ScenesPanel(c); },
         [](C& c)
         {
             PagePanelController* pPanel = ScenesPanel(c);
             SelectSceneRow(*pPanel, 1);
             Click(*ButtonTitled(*pPanel->window(), "+"));
         },
         [](C& c)
         {
             std::string names;
             for (const std::string& name : SceneNames(c.getModel()))
                 names += name + ";";
             return names;
         }},
        {"scene moved down", "Undo Move Scene", [](C& c) { ScenesPanel(c); },
         [](C& c)
         {
             PagePanelController* pPanel = ScenesPanel(c);
             SelectSceneRow(*pPanel, 0);
             Click(*pPanel->outlets().moveDownButton);
         },
         [](C& c)
         {
             std::string names;
             for (const std::string& name : SceneNames(c.getModel()))
                 names += name + ";";
             return names;
         }},
        {"scene deleted from the inspector", "Undo Delete Scene", [](C& c) { ScenesPanel(c); },
         [](C& c)
         {
             PagePanelController* pPanel = ScenesPanel(c);
             SelectSceneRow(*pPanel, 0);
             Click(*pPanel->outlets().deleteButton);
             platform::Window* pSheet = pPanel->window()->attachedSheet();
             ASSERT_NE(pSheet, nullptr);
             Click(*ButtonTitled(*pSheet, "Delete"));
         },
         [](C& c)
         {
             std::string names;
             for (const std::string& name : SceneNames(c.getModel()))
                 names += name + ";";
             return names;
         }},
    };
}

struct EditSeen
{
    std::string before;
    std::string after;
    bool bMarked = false;
    std::string undoTitle;
    std::string undone;
    bool bMarkedAfterUndo = true;
    std::string redoTitle;
    std::string redone;
    bool bMarkedAfterRedo = false;
    bool bRedoAfterNewEdit = true;
    int failedAssertions = 0;
};

void MakeEachEdit(KorvantaController& controller, const std::vector<PanelEditCase>& cases,
                  std::vector<EditSeen>& seen)
{
    platform::Window& window = *controller.window();
    for (const PanelEditCase& row : cases)
    {
        EditSeen look;
        const int assertionsBefore = AfxFailedAssertionCount();
        row.open(controller);
        window.makeKeyAndOrderFront(nullptr);
        Settle();
        look.before = row.value(controller);
        row.edit(controller);
        Settle();
        look.after = row.value(controller);
        look.bMarked = window.isDocumentEdited();
        window.makeKeyAndOrderFront(nullptr);
        look.undoTitle = EditItem(window, 0).title;
        if (ChooseEditItem(window, 0))
        {
            Settle();
            look.undone = row.value(controller);
            look.bMarkedAfterUndo = window.isDocumentEdited();
            look.redoTitle = EditItem(window, 1).title;
            if (ChooseEditItem(window, 1))
            {
                Settle();
                look.redone = row.value(controller);
                look.bMarkedAfterRedo = window.isDocumentEdited();
            }
            // Undone once more, then a new edit: nothing is left to redo.
            ChooseEditItem(window, 0);
            Settle();
            row.edit(controller);
            Settle();
            window.makeKeyAndOrderFront(nullptr);
            look.bRedoAfterNewEdit = EditItem(window, 1).enabled;
            ChooseEditItem(window, 0);
            Settle();
        }
        look.failedAssertions = AfxFailedAssertionCount() - assertionsBefore;
        seen.push_back(look);
    }
}

} // namespace paneleditswindow

TEST(PanelEditsWindowTest, EachPanelEditMarksTheTitleAndUndoesAndRedoesFromTheEditMenu)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_paneledits_");
    ASSERT_TRUE(WriteScenesBox(dir.path / "scenes.kvr"));
    // A place is changed without the question a geo-referenced model asks first.
    WriteProfileBool(u"Preferences", u"ShowGeoReferenceWarning", FALSE);
    const std::vector<PanelEditCase> cases = PanelEditCases();
    std::vector<EditSeen> seen;
    const ProgramRun run =
        RunUntilModelWindowShows(dir.path / "scenes.kvr", [&](KorvantaController& controller)
                                 { MakeEachEdit(controller, cases, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const EditSeen& look = seen[i];
        SCOPED_TRACE(cases[i].name);
        EXPECT_NE(look.after, look.before);
        EXPECT_TRUE(look.bMarked);
        EXPECT_EQ(look.undoTitle, cases[i].undoTitle);
        EXPECT_EQ(look.undone, look.before);
        EXPECT_FALSE(look.bMarkedAfterUndo);
        EXPECT_EQ(look.redoTitle, "Redo" + cases[i].undoTitle.substr(4));
        EXPECT_EQ(look.redone, look.after);
        EXPECT_TRUE(look.bMarkedAfterRedo);
        EXPECT_FALSE(look.bRedoAfterNewEdit);
        EXPECT_EQ(look.failedAssertions, 0);
    }
}

// ---------------------------------------------------------------- values that act

namespace paneleditswindow
{

struct Acted
{
    // The scene saved with edges in one colour, then the other one.
    int edgesAtStart = -1, edgesOnTop = -1, edgesOnFront = -1;
    // Everything hidden, then Unhide All.
    bool bUnhideAllBefore = true, bUnhideAllAfterHiding = false;
    int hiddenAfterUnhideAll = -1;
    // The selection copied and pasted back.
    QStringList clipboardFormats;
    size_t elementsBefore = 0, elementsAfterPaste = 0, elementsAfterUndo = 0;
    std::string pasteUndo;
    // The slideshow and Escape; the projections' check marks.
    bool bPlaying = false, bPlayingAfterEscape = true, bStopOffered = false, bStopOfferedAfter = true;
    std::vector<std::vector<bool>> projectionMarks;
};

int EdgeColorMode(KorvantaController& controller)
{
    return Options(controller)->GetEdgeColorMode();
}

void ClickTab(KorvantaController& controller, int index)
{
    PageTabView* pRow = controller.pageTabController()->pageTabs();
    QWidget* pTop = TopLevelOf(controller.window());
    const platform::Rect tab = pRow->rectOfTabViewItem(index);
    controller.window()->makeKeyAndOrderFront(nullptr);
    QTest::mouseClick(pTop->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      OnTopLevel(*pRow, {tab.x + tab.width / 2, tab.y + tab.height / 2}));
    Settle();
}

int HiddenCount(CKorvantaModel* pModel)
{
    int hidden = 0;
    for (CDrawingElement* pElement : pModel->GetRootComponent()->GetElements())
        hidden += pElement != nullptr && pElement->IsHiddenFlag();
    return hidden;
}

std::vector<bool> ProjectionMarks(const platform::Window& window)
{
    std::vector<bool> marks;
    for (const platform::qt::ShownMenuItem& item : platform::qt::shownMenuItems(window, {"Camera"}))
        if (item.title == "Parallel Projection" || item.title == "Perspective" ||
            item.title == "Two-Point Perspective")
            marks.push_back(item.checked);
    return marks;
}

void MakeValuesAct(KorvantaController& controller, Acted& seen)
{
    platform::Window& window = *controller.window();
    CKorvantaModel* pModel = controller.getModel();

    // The scenes: "Top" saved with edges in one colour, "Front" by axis.
    seen.edgesAtStart = EdgeColorMode(controller);
    ClickTab(controller, 1);
    seen.edgesOnTop = EdgeColorMode(controller);
    ClickTab(controller, 0);
    seen.edgesOnFront = EdgeColorMode(controller);

    // Everything hidden from the Edit menu, then shown again.
    window.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "Select None"));
    for (const platform::qt::ShownMenuItem& item : platform::qt::shownMenuItems(window, {"Edit"}))
        if (item.title == "Unhide All")
            seen.bUnhideAllBefore = item.enabled;
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "Select All"));
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "Hide"));
    Settle();
    for (const platform::qt::ShownMenuItem& item : platform::qt::shownMenuItems(window, {"Edit"}))
        if (item.title == "Unhide All")
            seen.bUnhideAllAfterHiding = item.enabled;
    platform::qt::triggerShownMenuItem(window, {"Edit"}, "Unhide All");
    Settle();
    seen.hiddenAfterUnhideAll = HiddenCount(pModel);

    // The selection on the clipboard, and back into the model.
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "Select All"));
    seen.elementsBefore = pModel->GetRootComponent()->GetElements().size();
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "Copy"));
    Settle();
    if (const QMimeData* pData = QGuiApplication::clipboard()->mimeData())
        seen.clipboardFormats = pData->formats();
    platform::qt::triggerShownMenuItem(window, {"Edit"}, "Paste");
    Settle();
    seen.elementsAfterPaste = pModel->GetRootComponent()->GetElements().size();
    seen.pasteUndo = EditItem(window, 0).title;
    ChooseEditItem(window, 0);
    Settle();
    seen.elementsAfterUndo = pModel->GetRootComponent()->GetElements().size();

    // The slideshow stopped by Escape in the view; View > Animation > Stop is offered while it plays.
    auto stopOffered = [&]
    {
        for (const platform::qt::ShownMenuItem& item :
             platform::qt::shownMenuItems(window, {"View", "Animation"}))
            if (item.title == "Stop")
                return item.enabled;
        return false;
    };
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(window, {"View", "Animation"}, "Play"));
    Settle();
    CMacKorvantaView* pView = controller.GetMacView();
    ASSERT_NE(pView, nullptr);
    seen.bPlaying = pView->GetCurrentAnimationObject() != nullptr;
    seen.bStopOffered = stopOffered();
    Click(*controller.mainView());
    Keys(*controller.mainView(), {{Qt::Key_Escape, Qt::NoModifier}});
    seen.bPlayingAfterEscape = pView->GetCurrentAnimationObject() != nullptr;
    seen.bStopOfferedAfter = stopOffered();

    // Each projection chosen, and the marks the Camera menu then shows.
    for (const char* projection : {"Parallel Projection", "Perspective", "Two-Point Perspective"})
    {
        platform::qt::triggerShownMenuItem(window, {"Camera"}, projection);
        Settle();
        seen.projectionMarks.push_back(ProjectionMarks(window));
    }
    // The window closes without asking about the edits made here.
    if (KorvantaDocument* pDocument = controller.korvantaDocument())
        pDocument->updateChangeCount(platform::kChangeCleared);
}

// The scenes box with the model's edges by axis; "Top" saved with edges in one colour.
bool WriteEdgeScenesBox(const fs::path& path)
{
    RedBoxExtras extras;
    extras.more = [](CKorvantaModel* pModel)
    {
        const double s = kRedBoxSide;
        const CCamera front = pModel->GetCamera();
        CCamera top(CPoint3d(s / 2, s / 2, 5.0 * s), CPoint3d(s / 2, s / 2, 0), CUnitVector3d(0, 1, 0));
        CPageList* pPages = pModel->GetPages();
        CRenderingOptions* pOptions = pModel->GetRenderingOptions();
        for (const auto& [name, camera, edges] : {std::tuple{u"Front", front, 2}, std::tuple{u"Top", top, 1}})
        {
            pOptions->SetEdgeColorMode(edges);
            auto* pPage = new CViewPage(name, u"", 0x7f);
            pPage->UpdateFromModel(pModel, &camera, nullptr, 0x7f, false);
            pPage->SetTransitionTime(0.0);
            pPages->InsertPage(pPage, -1);
        }
        pOptions->SetEdgeColorMode(2);
        pPages->SetSelectedPage(pPages->GetPage(0));
    };
    return WriteRedBox(path, extras);
}

} // namespace paneleditswindow

TEST(PanelEditsWindowTest, ValuesChosenActAndTheEditMenuCopiesWhatIsSelected)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_valuesact_");
    ASSERT_TRUE(WriteEdgeScenesBox(dir.path / "scenes.kvr"));
    Acted seen;
    const ProgramRun run = RunUntilModelWindowShows(
        dir.path / "scenes.kvr", [&](KorvantaController& controller) { MakeValuesAct(controller, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);

    EXPECT_EQ(seen.edgesAtStart, 2);
    EXPECT_EQ(seen.edgesOnTop, 1);
    EXPECT_EQ(seen.edgesOnFront, 2);

    EXPECT_FALSE(seen.bUnhideAllBefore);
    EXPECT_TRUE(seen.bUnhideAllAfterHiding);
    EXPECT_EQ(seen.hiddenAfterUnhideAll, 0);

    EXPECT_TRUE(seen.clipboardFormats.contains(QStringLiteral("application/x-korvanta-KorvantaData")))
        << seen.clipboardFormats.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(seen.elementsBefore, 0u);
    EXPECT_EQ(seen.elementsAfterPaste, 2 * seen.elementsBefore);
    EXPECT_EQ(seen.pasteUndo, "Undo Paste");
    EXPECT_EQ(seen.elementsAfterUndo, seen.elementsBefore);

    EXPECT_TRUE(seen.bPlaying);
    EXPECT_TRUE(seen.bStopOffered);
    EXPECT_FALSE(seen.bPlayingAfterEscape);
    EXPECT_FALSE(seen.bStopOfferedAfter);

    EXPECT_EQ(seen.projectionMarks, (std::vector<std::vector<bool>>{
                                        {true, false, false}, {false, true, false}, {false, false, true}}));
}
