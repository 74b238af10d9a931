// What the program's panels and dialogs open, on a desktop whose window manager (openbox) keeps the
// panels and modal dialogs above the model's window. Every click goes where the X server shows the point
// on top, as the pointer's would. The pop-up buttons of Model Info's Units, Text and Dimensions pages
// and of the Screen Image wizard's Placement and Position open their menus above their panel or dialog,
// and the item clicked there is chosen and applied; the wizard's Previous does nothing on its first page
// and goes back from the next. The save panel that Screen Images' "Save Image As..." opens on the model's
// window shows above the inspector it was asked from.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/documents/korvantadocument.h"
#include "app/inspectors/screenimagewizard.h"
#include "app/inspectors/textstylecontroller.h"
#include "app/inspectors/watermarkscontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelinfo/unitspropertiescontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "appkit/inspectormanager.h"
#include "foundation/unitsoptions.h"
#include "model/styles/watermark.h"
#include "platform/application/filepanel.h"
#include "platform/application/progresspanel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/browser.h"
#include "platform/views/button.h"
#include "platform/views/combobox.h"
#include "platform/views/popupbutton.h"
#include "platform/views/screen.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/tableview.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/xserver.h"
#include "tests/support/xstacking.h"

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace abovepanelswindow
{

// The window manager stacks and places windows in its own time.
bool Until(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > 5000)
            return false;
        Settle();
    }
    return true;
}

QWidget* TopLevelOf(const platform::Window* pWindow)
{
    QWidget* pContent = pWindow != nullptr ? platform::qt::widgetOfWindowPeer(pWindow->peer()) : nullptr;
    return pContent != nullptr ? pContent->window() : nullptr;
}

// Every window of the program on the screen: a click goes to whichever of them shows on top.
std::vector<QWidget*> ShownWindows()
{
    std::vector<QWidget*> shown;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->isVisible() && pWidget->windowHandle() != nullptr)
            shown.push_back(pWidget);
    return shown;
}

// A point of a window's base coordinates (from the bottom left of its content) on the screen.
QPoint OnScreen(const platform::Window& window, platform::Point base)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(window.peer());
    if (pContent == nullptr)
        return QPoint(-1, -1);
    return pContent->mapToGlobal(QPoint(static_cast<int>(std::lround(base.x)),
                                        static_cast<int>(std::lround(pContent->height() - base.y))));
}

QPoint MiddleOnScreen(const platform::View& view)
{
    const platform::Rect b = view.bounds();
    return OnScreen(*view.window(),
                    view.convertPointToView({b.x + b.width / 2, b.y + b.height / 2}, nullptr));
}

// A click where the X server shows the point on top; false when the window it should reach is not
// there on top (another window hides it), and then nothing is clicked.
bool ClickAbove(QPoint global, const platform::Window& expected)
{
    QWidget* pExpected = TopLevelOf(&expected);
    if (pExpected == nullptr ||
        !Until([&] { return kvtest::WidgetOnTopAt(global, ShownWindows()) == pExpected; }))
        return false;
    const bool bClicked = kvtest::ClickOnTopAt(global, ShownWindows());
    Settle();
    return bClicked;
}

// What became of one pop-up: whether the button showed on top of the screen, its menu opened above
// its window, the item was chosen and the menu closed; then whether the model took it.
struct Used
{
    bool bButtonOnTop = false;
    bool bOpened = false;
    bool bMenuOnTop = false;
    int selected = -1;
    bool bClosed = false;
    bool bApplied = false;
};

void UseThePopUp(platform::PopUpButton& button, int item, Used& used)
{
    platform::Window* pWindow = button.window();
    ASSERT_NE(pWindow, nullptr);
    used.bButtonOnTop = ClickAbove(MiddleOnScreen(button), *pWindow);
    used.bOpened = button.isMenuOpen();
    if (!used.bOpened)
        return;
    platform::Window* pMenu = button.menuWindow();
    ASSERT_NE(pMenu, nullptr);
    const platform::Rect row = button.rectOfItemInMenu(item);
    used.bMenuOnTop = ClickAbove(OnScreen(*pMenu, {row.x + 30, row.y + row.height / 2}), *pMenu);
    if (!used.bMenuOnTop)
        button.closeMenu();
    used.selected = button.indexOfSelectedItem();
    used.bClosed = !button.isMenuOpen();
}

// ---------------------------------------------------------------------------- Model Info

// Window > Model Info, then a click on the page's row.
PropertiesController* ShowInfoPage(KorvantaController& controller, const std::string& label)
{
    if (!platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Model Info"))
        return nullptr;
    Settle();
    ModelPropertiesController* pInfo = ModelPropertiesController::controller(false);
    platform::Browser* pBrowser = pInfo != nullptr ? pInfo->tabBrowser() : nullptr;
    if (pBrowser == nullptr)
        return nullptr;
    for (int row = 0; row < pBrowser->numberOfRowsInColumn(0); ++row)
    {
        const platform::BrowserCell* pCell = pBrowser->loadedCellAtRow(row, 0);
        if (pCell == nullptr || pCell->stringValue().utf8() != label)
            continue;
        const QPoint at = OnScreen(
            *pBrowser->window(),
            pBrowser->convertPointToView({20, (row + 0.5) * platform::Browser::kRowHeight}, nullptr));
        if (!ClickAbove(at, *pBrowser->window()))
            return nullptr;
        PropertiesController* pPage = pInfo->activeController();
        return pPage != nullptr && pPage->label().utf8() == label ? pPage : nullptr;
    }
    return nullptr;
}

struct InfoCase
{
    const char* page;
    // The page's pop-up.
    std::function<platform::PopUpButton*(PropertiesController&)> popUp;
    int item;
    // Whether the model (or the page, where its Part gives the pop-up no action) holds the item.
    std::function<bool(platform::PopUpButton&)> applied;
};

const std::vector<InfoCase>& InfoCases()
{
    static const std::vector<InfoCase> cases = {
        {"Units",
         [](PropertiesController& page)
         {
             auto* pUnits = dynamic_cast<UnitsPropertiesController*>(&page);
             return pUnits != nullptr ? pUnits->outlets().lengthPrecisionMenu : nullptr;
         },
         3, [](platform::PopUpButton&) { return CUnitsOptions::GetLengthPrecision() == 3; }},
        // The text and dimension pages' end point menus have no action of their own: the choice is
        // the menu's.
        {"Text",
         [](PropertiesController& page)
         {
             auto* pText = dynamic_cast<TextStyleController*>(&page);
             return pText != nullptr ? pText->arrowTypePopup : nullptr;
         },
         1, [](platform::PopUpButton& button) { return button.titleOfSelectedItem().utf8() == "Slash"; }},
        {"Dimensions",
         [](PropertiesController& page)
         {
             auto* pDimensions = dynamic_cast<DimStyleController*>(&page);
             return pDimensions != nullptr ? pDimensions->arrowTypePopup : nullptr;
         },
         2, [](platform::PopUpButton& button) { return button.titleOfSelectedItem().utf8() == "Dot"; }},
    };
    return cases;
}

// ---------------------------------------------------------------------------- the wizard

// The open panel answers with the picture, as the user chooses it.
class PictureChooser : public platform::FilePanelPresenter
{
public:
    platform::FilePanelAnswer run(const platform::FilePanelRequest&) override
    {
        platform::FilePanelAnswer answer;
        answer.code = platform::kOKButton;
        answer.paths = {KV_TEST_DATA "/image/grey.png"};
        return answer;
    }
};

platform::Button* ButtonTitled(platform::View& root, const std::string& title)
{
    if (auto* pButton = dynamic_cast<platform::Button*>(&root);
        pButton != nullptr && pButton->title() == title)
        return pButton;
    for (platform::View* pSubview : root.subviews())
        if (platform::Button* pFound = ButtonTitled(*pSubview, title))
            return pFound;
    return nullptr;
}

platform::SegmentedControl* SegmentsOf(platform::View& root)
{
    if (auto* pSegments = dynamic_cast<platform::SegmentedControl*>(&root))
        return pSegments;
    for (platform::View* pSubview : root.subviews())
        if (platform::SegmentedControl* pFound = SegmentsOf(*pSubview))
            return pFound;
    return nullptr;
}

// Window > Screen Images, then a click on Add, which asks for a picture (answered) and runs the wizard
// modally; the action runs inside the wizard's run, which is cancelled after it unless it ends the run
// itself.
void InTheWizard(KorvantaController& controller, const std::function<void(ScreenImageWizard&)>& action,
                 bool bEndsTheRun = false)
{
    // The picture is chosen for the user; the program's own panels come back once the wizard ends.
    struct OwnPanelsBack
    {
        std::unique_ptr<platform::FilePanelPresenter> own;
        ~OwnPanelsBack() { platform::setFilePanelPresenter(std::move(own)); }
    } back{platform::setFilePanelPresenter(std::make_unique<PictureChooser>())};
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Screen Images"));
    Settle();
    auto* pPanel = dynamic_cast<WatermarksController*>(
        appkit::RKInspectorManager::inspectorForClass(WatermarksController::kClassName, false));
    ASSERT_NE(pPanel, nullptr);
    ASSERT_NE(pPanel->activeTableView(), nullptr);
    platform::Window* pPanelWindow = pPanel->activeTableView()->window();
    ASSERT_NE(pPanelWindow, nullptr);
    platform::SegmentedControl* pSegments = SegmentsOf(*pPanelWindow->contentView());
    ASSERT_NE(pSegments, nullptr);
    bool bRan = false;
    platform::RunLoop::Id next = 0;
    std::function<void()> look;
    look = [&]
    {
        ScreenImageWizard* pWizard = pPanel->runningWizard();
        if (pWizard == nullptr || !pWizard->wizardWindow()->isVisible())
        {
            next = platform::RunLoop::main().performAfterDelay(0.1, look, platform::kModalPanelRunLoopMode);
            return;
        }
        next = 0;
        bRan = true;
        action(*pWizard);
        if (!bEndsTheRun)
            pWizard->cancel(nullptr);
    };
    next = platform::RunLoop::main().performAfterDelay(0.1, look, platform::kModalPanelRunLoopMode);
    // The first segment adds.
    const QPoint add = OnScreen(
        *pPanelWindow, pSegments->convertPointToView(
                           {pSegments->widthForSegment(0) / 2, pSegments->bounds().height / 2}, nullptr));
    EXPECT_TRUE(ClickAbove(add, *pPanelWindow));
    Settle();
    // A look still waiting for a wizard that never came must not outlive what it refers to.
    if (next != 0)
        platform::RunLoop::main().cancelTimer(next);
    EXPECT_TRUE(bRan);
}

// The page of the wizard after a click on one of its buttons.
int AfterClickOn(ScreenImageWizard& wizard, const std::string& title)
{
    platform::Button* pButton = ButtonTitled(*wizard.wizardWindow()->contentView(), title);
    if (pButton == nullptr || !ClickAbove(MiddleOnScreen(*pButton), *wizard.wizardWindow()))
        return -1;
    return wizard.viewIndex();
}

struct WizardCase
{
    const char* what;
    std::function<platform::PopUpButton*(ScreenImageWizard&)> popUp;
    int item;
    std::function<bool(const CWatermark&)> applied;
};

const std::vector<WizardCase>& WizardCases()
{
    static const std::vector<WizardCase> cases = {
        {"Placement", [](ScreenImageWizard& wizard) { return wizard.controls().placement; }, 1,
         [](const CWatermark& image) { return image.IsTiled() && !image.IsStretched(); }},
        {"Position", [](ScreenImageWizard& wizard) { return wizard.controls().location; }, 8,
         [](const CWatermark& image) { return image.GetPosition() == 8; }},
    };
    return cases;
}

// ---------------------------------------------------------------------------- the runs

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

// The program on the red box on a desktop with its window manager; the action runs once the model's
// window shows, and the model is left unedited for the window to close without a question.
void RunOnTheDesktop(const std::string& name, const std::function<void(KorvantaController&)>& action)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    kvtest::WindowManager manager;
    std::string error;
    ASSERT_TRUE(manager.start(&error)) << error;
    ProgramDir dir(name);
    ASSERT_TRUE(WriteRedBox(dir.path / "box.kvr"));
    const ProgramRun run =
        RunUntilModelWindowShows(dir.path / "box.kvr",
                                 [&](KorvantaController& controller)
                                 {
                                     action(controller);
                                     if (KorvantaDocument* pDocument = controller.korvantaDocument())
                                         pDocument->updateChangeCount(platform::kChangeCleared);
                                 });
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.bActed);
}

void ExpectUsed(const Used& used, int item)
{
    EXPECT_TRUE(used.bButtonOnTop) << "the button is hidden";
    EXPECT_TRUE(used.bOpened);
    EXPECT_TRUE(used.bMenuOnTop) << "the menu opened under another window";
    EXPECT_EQ(used.selected, item);
    EXPECT_TRUE(used.bClosed);
    EXPECT_TRUE(used.bApplied);
}

} // namespace abovepanelswindow

using namespace abovepanelswindow;

TEST(AbovePanelsWindowTest, APopUpOpensAboveItsPanelOrDialogAndTheItemClickedIsApplied)
{
    std::vector<Used> info(InfoCases().size()), wizard(WizardCases().size());
    RunOnTheDesktop("kv_popupstack_",
                    [&](KorvantaController& controller)
                    {
                        for (size_t i = 0; i < InfoCases().size(); ++i)
                        {
                            const InfoCase& c = InfoCases()[i];
                            SCOPED_TRACE(c.page);
                            PropertiesController* pPage = ShowInfoPage(controller, c.page);
                            ASSERT_NE(pPage, nullptr);
                            platform::PopUpButton* pButton = c.popUp(*pPage);
                            ASSERT_NE(pButton, nullptr);
                            UseThePopUp(*pButton, c.item, info[i]);
                            info[i].bApplied = c.applied(*pButton);
                        }
                        InTheWizard(controller,
                                    [&](ScreenImageWizard& shown)
                                    {
                                        // The last page holds the placement.
                                        for (int step = 0;
                                             step < 4 && shown.viewIndex() + 1 < shown.viewCount(); ++step)
                                            ASSERT_GT(AfterClickOn(shown, "Next"), 0);
                                        ASSERT_EQ(shown.viewIndex() + 1, shown.viewCount());
                                        for (size_t i = 0; i < WizardCases().size(); ++i)
                                        {
                                            const WizardCase& c = WizardCases()[i];
                                            SCOPED_TRACE(c.what);
                                            platform::PopUpButton* pButton = c.popUp(shown);
                                            ASSERT_NE(pButton, nullptr);
                                            UseThePopUp(*pButton, c.item, wizard[i]);
                                            wizard[i].bApplied =
                                                shown.watermark() != nullptr && c.applied(*shown.watermark());
                                        }
                                    });
                    });
    for (size_t i = 0; i < InfoCases().size(); ++i)
    {
        SCOPED_TRACE(std::string("Model Info, ") + InfoCases()[i].page);
        ExpectUsed(info[i], InfoCases()[i].item);
    }
    for (size_t i = 0; i < WizardCases().size(); ++i)
    {
        SCOPED_TRACE(std::string("the wizard's ") + WizardCases()[i].what);
        ExpectUsed(wizard[i], WizardCases()[i].item);
    }
}

// The wizard opens on its name page. Previous there goes to the picture page, the first, where a click
// on Previous leaves it; Next goes on, and Previous from there goes back again.
TEST(AbovePanelsWindowTest, TheWizardsPreviousDoesNothingOnItsFirstPageAndGoesBackFromTheNext)
{
    std::vector<int> pages;
    std::vector<bool> previousOffered;
    RunOnTheDesktop("kv_wizardprevious_",
                    [&](KorvantaController& controller)
                    {
                        InTheWizard(
                            controller,
                            [&](ScreenImageWizard& shown)
                            {
                                platform::Button* pPrevious =
                                    ButtonTitled(*shown.wizardWindow()->contentView(), "Previous");
                                ASSERT_NE(pPrevious, nullptr);
                                pages.push_back(shown.viewIndex());
                                for (const char* button : {"Previous", "Previous", "Next", "Previous"})
                                {
                                    previousOffered.push_back(pPrevious->isEnabled());
                                    pages.push_back(AfterClickOn(shown, button));
                                }
                                previousOffered.push_back(pPrevious->isEnabled());
                            });
                    });
    EXPECT_EQ(pages, (std::vector<int>{1, 0, 0, 1, 0}));
    EXPECT_EQ(previousOffered, (std::vector<bool>{true, false, false, true, false}));
}

namespace abovepanelswindow
{

QFileDialog* ShownFileDialog()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pDialog = qobject_cast<QFileDialog*>(pWidget); pDialog != nullptr && pDialog->isVisible())
            return pDialog;
    return nullptr;
}

} // namespace abovepanelswindow

// A screen image added through Window > Screen Images, its panel moved over the middle of the model's
// window; the screen image's row right-clicked and "Save Image As..." chosen: the save panel, a sheet of the
// model's window, shows above the panel it was asked from, at its middle and its corners.
TEST(AbovePanelsWindowTest, TheSavePanelAskedFromScreenImagesShowsAboveTheInspector)
{
    std::vector<std::string> hidden;
    bool bShown = false;
    RunOnTheDesktop(
        "kv_sheetabove_",
        [&](KorvantaController& controller)
        {
            // A screen image as the user adds one: Add, a picture, the wizard's pages to its end.
            InTheWizard(
                controller,
                [](ScreenImageWizard& shown)
                {
                    for (int step = 0; step < 4 && shown.viewIndex() + 1 < shown.viewCount(); ++step)
                        ASSERT_GT(AfterClickOn(shown, "Next"), 0);
                    AfterClickOn(shown, "Finish");
                },
                true);
            auto* pPanel = dynamic_cast<WatermarksController*>(
                appkit::RKInspectorManager::inspectorForClass(WatermarksController::kClassName, false));
            ASSERT_NE(pPanel, nullptr);
            platform::TableView* pTable = pPanel->activeTableView();
            ASSERT_NE(pTable, nullptr);
            platform::Window* pPanelWindow = pTable->window();
            ASSERT_NE(pPanelWindow, nullptr);
            const platform::Rect model = controller.window()->frame();
            const platform::Rect panel = pPanelWindow->frame();
            pPanelWindow->setFrameOrigin(
                {model.x + (model.width - panel.width) / 2, model.y + (model.height - panel.height) / 2});
            Settle();
            ASSERT_TRUE(Until([&] { return pTable->numberOfRows() > 0; }));
            const platform::Rect row = pTable->rectOfRow(0);
            const QPoint at = OnScreen(
                *pPanelWindow, pTable->convertPointToView({row.x + 20, row.y + row.height / 2}, nullptr));
            QWidget* pPanelWidget = TopLevelOf(pPanelWindow);
            ASSERT_TRUE(Until([&] { return kvtest::WidgetOnTopAt(at, ShownWindows()) == pPanelWidget; }));
            QTest::mouseClick(pPanelWidget->windowHandle(), Qt::RightButton, Qt::NoModifier,
                              pPanelWidget->mapFromGlobal(at));
            QMenu* pMenu = nullptr;
            ASSERT_TRUE(Until(
                [&]
                {
                    pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    return pMenu != nullptr && pMenu->isVisible();
                }));
            QAction* pSave = nullptr;
            for (QAction* pAction : pMenu->actions())
                if (pAction->text() == QStringLiteral("Save Image As..."))
                    pSave = pAction;
            ASSERT_NE(pSave, nullptr);
            // The menu itself is the platform's own: its item is taken as chosen.
            pSave->trigger();
            pMenu->close();
            QFileDialog* pDialog = nullptr;
            ASSERT_TRUE(Until([&] { return (pDialog = ShownFileDialog()) != nullptr; }));
            bShown = true;
            const QRect area = pDialog->frameGeometry().adjusted(20, 20, -20, -20);
            for (const auto& [where, point] :
                 std::vector<std::pair<std::string, QPoint>>{{"middle", area.center()},
                                                             {"top left", area.topLeft()},
                                                             {"top right", area.topRight()},
                                                             {"bottom left", area.bottomLeft()},
                                                             {"bottom right", area.bottomRight()}})
                if (!Until([&] { return kvtest::WidgetOnTopAt(point, ShownWindows()) == pDialog; }))
                {
                    QWidget* pOnTop = kvtest::WidgetOnTopAt(point, ShownWindows());
                    hidden.push_back(where + " by " +
                                     (pOnTop != nullptr ? pOnTop->windowTitle().toStdString() : "another"));
                }
            pDialog->reject();
            Settle();
        });
    EXPECT_TRUE(bShown);
    EXPECT_EQ(hidden, std::vector<std::string>{}) << "the save panel is hidden there";
}

namespace abovepanelswindow
{

// The Window menu's floating panels.
const std::vector<std::string> kInspectorItems = {"Display Settings", "Shadow Settings", "Fog",
                                                  "Screen Images", "Scenes"};

// Every inspector opened from the Window menu and every floating panel put over the middle of the
// model's window, where the program's questions open.
void InspectorsOverTheMiddle(KorvantaController& controller)
{
    for (const std::string& item : kInspectorItems)
        ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, item)) << item;
    Settle();
    const platform::Rect model = controller.window()->frame();
    int floating = 0;
    for (platform::Window* pWindow : platform::Window::windows())
    {
        if (!pWindow->isVisible() || pWindow->level() < platform::kFloatingWindowLevel ||
            pWindow->level() >= platform::kModalPanelWindowLevel)
            continue;
        const platform::Rect panel = pWindow->frame();
        pWindow->setFrameOrigin(
            {model.x + (model.width - panel.width) / 2, model.y + (model.height - panel.height) / 2});
        ++floating;
    }
    EXPECT_GE(floating, static_cast<int>(kInspectorItems.size()));
    Settle();
}

QWidget* ShownDialogOf(const char* className)
{
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->isVisible() && pWidget->inherits(className))
            return pWidget;
    return nullptr;
}

// The buttons of a dialog the user answers, by their titles.
std::vector<QAbstractButton*> ButtonsOf(QWidget& dialog)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* pButton : dialog.findChildren<QAbstractButton*>())
        if (pButton->isVisible() && !pButton->text().isEmpty() &&
            (pButton->parentWidget()->inherits("QDialogButtonBox") || dialog.inherits("QMessageBox")))
            buttons.push_back(pButton);
    return buttons;
}

// What the user saw of one question: the buttons not on top at their middle, whether the one to
// answer with was clicked there, and whether the question then went.
struct Answered
{
    bool bShown = false;
    std::vector<std::string> hidden;
    bool bClicked = false;
    bool bGone = false;
    // The floating panels brought forward before the question was looked at.
    int panelsClicked = 0;
};

// Each floating panel brought forward while a question waits, as a user does: a click on its top edge
// where the question leaves it bare, else chosen as the task switcher chooses it; counted.
int ClickTheInspectorsBeside(QWidget* pDialog)
{
    int clicked = 0;
    for (platform::Window* pWindow : platform::Window::windows())
    {
        QWidget* pPanel = TopLevelOf(pWindow);
        if (pPanel == nullptr || !pWindow->isVisible() || pWindow->level() != platform::kFloatingWindowLevel)
            continue;
        const QPoint edge = pPanel->geometry().topLeft() + QPoint(40, 6);
        if (!pDialog->frameGeometry().contains(edge) && kvtest::WidgetOnTopAt(edge, ShownWindows()) == pPanel)
        {
            if (kvtest::ClickOnTopAt(edge, ShownWindows()))
                ++clicked;
        }
        else
        {
            // Hidden under the question: brought forward as the window manager brings a window the
            // user chose in its task switcher.
            pPanel->activateWindow();
            ++clicked;
        }
        Settle();
    }
    return clicked;
}

void LookAndAnswer(QWidget* pDialog, const std::vector<QAbstractButton*>& buttons, const QString& answer,
                   Answered& seen)
{
    seen.bShown = pDialog != nullptr && !buttons.empty();
    if (!seen.bShown)
        return;
    seen.panelsClicked = ClickTheInspectorsBeside(pDialog);
    QAbstractButton* pAnswer = nullptr;
    for (QAbstractButton* pButton : buttons)
    {
        const QPoint middle = pButton->mapToGlobal(pButton->rect().center());
        const QString title = pButton->text().remove(QLatin1Char('&'));
        if (!Until([&] { return kvtest::WidgetOnTopAt(middle, ShownWindows()) == pDialog; }))
        {
            QWidget* pOnTop = kvtest::WidgetOnTopAt(middle, ShownWindows());
            seen.hidden.push_back(
                title.toStdString() + " by " +
                (pOnTop != nullptr ? pOnTop->windowTitle().toStdString() : "another window"));
        }
        if (title == answer)
            pAnswer = pButton;
    }
    if (pAnswer == nullptr)
        return;
    QPointer<QWidget> watched(pDialog);
    seen.bClicked = kvtest::ClickOnTopAt(pAnswer->mapToGlobal(pAnswer->rect().center()), ShownWindows());
    seen.bGone = Until([&] { return watched == nullptr || !watched->isVisible(); });
}

struct QuestionCase
{
    const char* what;
    // Puts the question up; a question that runs modally is looked at from inside its run.
    std::function<void(KorvantaController&)> ask;
    const char* dialogClass;
    const char* answer;
    // The title its window shows; null where it is the program's name.
    const char* title = nullptr;
};

const std::vector<QuestionCase>& QuestionCases()
{
    static const std::vector<QuestionCase> cases = {
        {"the Save As panel",
         [](KorvantaController& controller)
         { EXPECT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"File"}, "Save As...")); },
         "QFileDialog", "Cancel", "Save As"},
        {"the Save a Copy panel",
         [](KorvantaController& controller) {
             EXPECT_TRUE(
                 platform::qt::triggerShownMenuItem(*controller.window(), {"File"}, "Save a Copy As..."));
         },
         "QFileDialog", "Cancel", "Save a Copy"},
        {"the Quit question",
         [](KorvantaController& controller)
         {
             controller.korvantaDocument()->updateChangeCount(platform::kChangeDone);
             EXPECT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"File"}, "Quit"));
         },
         "QMessageBox", "Cancel"},
    };
    return cases;
}

} // namespace abovepanelswindow

// Every inspector open and over the middle of the model's window: the save panels, the Quit question
// and the print's progress panel each show their buttons on top, also after a click on the panels
// beside them, and a click on Cancel there answers.
TEST(AbovePanelsWindowTest, QuestionsAndPanelsToAnswerShowAboveEveryInspector)
{
    std::vector<Answered> answered(QuestionCases().size());
    std::vector<std::string> titles(QuestionCases().size());
    Answered progress;
    bool bStillRunning = false;
    RunOnTheDesktop(
        "kv_questionsabove_",
        [&](KorvantaController& controller)
        {
            InspectorsOverTheMiddle(controller);
            for (size_t i = 0; i < QuestionCases().size(); ++i)
            {
                const QuestionCase& c = QuestionCases()[i];
                SCOPED_TRACE(c.what);
                // A question that runs modally is answered from inside its run.
                bool bLooked = false;
                const auto look = [&, i]
                {
                    QWidget* pDialog = ShownDialogOf(QuestionCases()[i].dialogClass);
                    if (pDialog == nullptr || bLooked)
                        return false;
                    bLooked = true;
                    titles[i] = pDialog->windowTitle().toStdString();
                    LookAndAnswer(pDialog, ButtonsOf(*pDialog), QString::fromUtf8(QuestionCases()[i].answer),
                                  answered[i]);
                    return true;
                };
                std::function<void()> poll;
                platform::RunLoop::Id next = 0;
                poll = [&]
                {
                    next = look() ? 0
                                  : platform::RunLoop::main().performAfterDelay(
                                        0.1, poll, platform::kCommonRunLoopModes);
                };
                next = platform::RunLoop::main().performAfterDelay(0.1, poll, platform::kCommonRunLoopModes);
                c.ask(controller);
                Until([&] { return bLooked; });
                if (next != 0)
                    platform::RunLoop::main().cancelTimer(next);
                Settle();
            }
            bStillRunning = controller.window() != nullptr && controller.window()->isVisible();
            // The panel a long print shows.
            platform::ProgressPanel panel;
            panel.setMessage(platform::String(u"Printing"));
            panel.show();
            Settle();
            QWidget* pPanel = TopLevelOf(panel.window());
            QWidget* pCancel = platform::qt::widgetOfViewPeer(panel.cancelButton()->peer());
            progress.bShown = pPanel != nullptr && pCancel != nullptr;
            if (progress.bShown)
            {
                const QPoint middle = pCancel->mapToGlobal(pCancel->rect().center());
                if (!Until([&] { return kvtest::WidgetOnTopAt(middle, ShownWindows()) == pPanel; }))
                    progress.hidden.push_back("Cancel");
                progress.bClicked = kvtest::ClickOnTopAt(middle, ShownWindows());
                progress.bGone = Until(
                    [&]
                    {
                        panel.turn();
                        return panel.isCancelled();
                    });
            }
            panel.close();
        });
    for (size_t i = 0; i < QuestionCases().size(); ++i)
    {
        SCOPED_TRACE(QuestionCases()[i].what);
        EXPECT_TRUE(answered[i].bShown);
        EXPECT_EQ(answered[i].hidden, std::vector<std::string>{}) << "hidden at their middle";
        EXPECT_TRUE(answered[i].bClicked);
        EXPECT_TRUE(answered[i].bGone);
        std::cout << QuestionCases()[i].what << ": " << answered[i].panelsClicked
                  << " floating panels brought forward\n";
        if (QuestionCases()[i].title != nullptr)
        {
            EXPECT_EQ(titles[i], QuestionCases()[i].title);
        }
    }
    EXPECT_TRUE(bStillRunning) << "Cancel of the Quit question keeps the program";
    EXPECT_TRUE(progress.bShown);
    EXPECT_EQ(progress.hidden, std::vector<std::string>{}) << "the progress panel's Cancel is hidden";
    EXPECT_TRUE(progress.bClicked);
    EXPECT_TRUE(progress.bGone) << "the click on Cancel cancels";
}

namespace abovepanelswindow
{

template <class Control>
Control* FindControl(platform::View& root, const std::function<bool(Control&)>& which)
{
    if (auto* pControl = dynamic_cast<Control*>(&root); pControl != nullptr && which(*pControl))
        return pControl;
    for (platform::View* pSubview : root.subviews())
        if (Control* pFound = FindControl<Control>(*pSubview, which))
            return pFound;
    return nullptr;
}

template <class Control> Control* ShownControl(const std::function<bool(Control&)>& which)
{
    for (platform::Window* pWindow : platform::Window::windows())
        if (pWindow->isVisible() && pWindow->contentView() != nullptr)
            if (Control* pFound = FindControl<Control>(*pWindow->contentView(), which))
                return pFound;
    return nullptr;
}

// How far, in the screen's pixels, what a control opened lies from the control: its left side from
// the control's, and the control's middle from the rows it spans; -1 when nothing opened on screen.
// Whether the window opened shows where the program holds its frame to be.
struct Distance
{
    int across = -1;
    int down = -1;
    bool bWhereItsFrameSays = false;
};

// Whether a window shows where its frame says, within a pixel's rounding.
bool ShowsAtItsFrame(const platform::Window& window, const QWidget& widget)
{
    const platform::Rect frame = platform::Screen::toTopLeft(window.frame());
    const QRect shown = widget.geometry();
    return std::abs(shown.x() - frame.x) <= 1.0 && std::abs(shown.y() - frame.y) <= 1.0 &&
           std::abs(shown.width() - frame.width) <= 1.0 && std::abs(shown.height() - frame.height) <= 1.0;
}

// A click at a point of the screen given to the window's own top-level window (the dialog it shows in),
// whatever lies above it: where a pop-up opens is asked here, not what covers it.
bool ClickThrough(QPoint global, const platform::Window& window)
{
    QWidget* pTop = TopLevelOf(&window);
    if (pTop == nullptr || pTop->windowHandle() == nullptr)
        return false;
    QTest::mouseClick(pTop->windowHandle(), Qt::LeftButton, Qt::NoModifier, pTop->mapFromGlobal(global));
    Settle();
    return true;
}

Distance DistanceOf(const platform::View& control, const platform::Window* pOpened)
{
    Distance distance;
    QWidget* pOpenedWidget = TopLevelOf(pOpened);
    if (pOpenedWidget == nullptr || !pOpenedWidget->isVisible())
        return distance;
    // The window manager frames a new window in its own time, and Qt tells where the window shows
    // meanwhile (at the corner of a frame not yet placed): it is measured once it shows on the screen.
    distance.bWhereItsFrameSays = Until(
        [&]
        {
            return pOpenedWidget->windowHandle() != nullptr && pOpenedWidget->windowHandle()->isExposed() &&
                   ShowsAtItsFrame(*pOpened, *pOpenedWidget);
        });
    const QRect opened = pOpenedWidget->geometry();
    const QPoint middle = MiddleOnScreen(control);
    const QPoint left = OnScreen(*control.window(), control.convertPointToView({0, 0}, nullptr));
    const double ratio = pOpenedWidget->devicePixelRatioF();
    distance.across = static_cast<int>(std::lround(std::abs(opened.left() - left.x()) * ratio));
    const int above = std::max({0, opened.top() - middle.y(), middle.y() - opened.bottom()});
    distance.down = static_cast<int>(std::lround(above * ratio));
    return distance;
}

} // namespace abovepanelswindow

// File > Print...: the print panel's Raster quality pop-up and Line weight list open at their controls,
// where the panel shows them.
TEST(AbovePanelsWindowTest, ThePrintPanelsPopUpsOpenAtTheirButtons)
{
    Distance quality, weight;
    bool bLooked = false;
    RunOnTheDesktop(
        "kv_printpopups_",
        [&](KorvantaController& controller)
        {
            // The panel runs modally: it is looked at from inside its run.
            std::function<void()> look;
            look = [&]
            {
                auto* pQuality = ShownControl<platform::PopUpButton>(
                    [](platform::PopUpButton& button)
                    { return button.indexOfItemWithTitle(platform::String(u"75 pixels per inch")) == 0; });
                auto* pWeight = ShownControl<platform::ComboBox>([](platform::ComboBox&) { return true; });
                QWidget* pDialog = QApplication::activeModalWidget();
                if (pQuality == nullptr || pWeight == nullptr || pDialog == nullptr ||
                    pDialog->windowHandle() == nullptr || !pDialog->windowHandle()->isExposed())
                {
                    platform::RunLoop::main().performAfterDelay(0.1, look, platform::kModalPanelRunLoopMode);
                    return;
                }
                bLooked = true;
                if (ClickThrough(MiddleOnScreen(*pQuality), *pQuality->window()) && pQuality->isMenuOpen())
                    quality = DistanceOf(*pQuality, pQuality->menuWindow());
                pQuality->closeMenu();
                const platform::Rect arrow = pWeight->buttonRect();
                const QPoint at =
                    OnScreen(*pWeight->window(),
                             pWeight->convertPointToView(
                                 {arrow.x + arrow.width / 2, arrow.y + arrow.height / 2}, nullptr));
                if (ClickThrough(at, *pWeight->window()) && pWeight->isListOpen())
                    weight = DistanceOf(*pWeight, pWeight->listWindow());
                pWeight->closeList();
                Settle();
                if (auto* pShown = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    pShown->reject();
            };
            platform::RunLoop::main().performAfterDelay(0.1, look, platform::kModalPanelRunLoopMode);
            EXPECT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"File"}, "Print..."));
            Settle();
        });
    EXPECT_TRUE(bLooked);
    for (const auto& [what, distance] :
         std::vector<std::pair<std::string, Distance>>{{"Raster quality", quality}, {"Line weight", weight}})
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(distance.bWhereItsFrameSays);
        EXPECT_GE(distance.across, 0) << "nothing opened";
        EXPECT_LE(distance.across, 40);
        EXPECT_GE(distance.down, 0);
        EXPECT_LE(distance.down, 40);
    }
}

// The same on a screen of twice the pixels, in a program of its own at that scale.
TEST(AbovePanelsWindowTest, ThePrintPanelsPopUpsOpenAtTheirButtonsAtTwiceThePixels)
{
    if (std::getenv("QT_SCALE_FACTOR") != nullptr)
        GTEST_SKIP() << "already scaled";
    std::string err;
    const int status = testsupport::runChild("AbovePanelsWindowTest.ThePrintPanelsPopUpsOpenAtTheirButtons",
                                             {"QT_SCALE_FACTOR=2"}, &err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}
