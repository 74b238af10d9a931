// The model window's toolbar as a user meets it on an X server (ctest starts this program under
// xvfb-run), through the window system's clicks and keys: every item shows an image or its view's
// drawing and a tool tip; the toolbar's own menu opens the customisation palette, whose Colors item
// joins the toolbar and brings up the colour panel; the Slideshow item plays the scenes in order;
// the Measurements item takes over the status bar's box and passes a typed value to the active tool;
// a narrow window shows the items without room in the overflow menu, as their text forms.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorpanel.h"
#include "platform/images/image.h"
#include "platform/menus/toolbar.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "tests/app/window/toolbar_helpers.h"
#include "tests/support/recordingtool_helpers.h"
#include "view/toolmanager.h"

namespace fs = std::filesystem;

namespace
{

constexpr const char* kOverflowName = "KorvantaToolbarOverflow";

// Later, on the next turn of the loop: what the click starts may run a loop of its own (a menu).
void ClickLater(QWidget* pWidget, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint())
{
    QPointer<QWidget> target(pWidget);
    platform::RunLoop::main().performAfterDelay(
        0.0,
        [target, button, at]
        {
            if (target != nullptr)
                Click(target, button, at);
        },
        platform::kCommonRunLoopModes);
}

// More than one colour among the pixels: something is drawn there.
bool Drawn(QWidget* pWidget)
{
    const QImage image = pWidget->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size() > 1;
}

std::string SelectedScene(KorvantaController* pController)
{
    CKorvantaModel* pModel = pController->getDocument()->GetModel();
    CKorvantaPage* pPage = pModel->GetPages() != nullptr ? pModel->GetPages()->GetSelectedPage() : nullptr;
    return pPage != nullptr ? platform::String(static_cast<LPCTSTR>(pPage->GetName())).utf8() : std::string();
}

class ToolbarUserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        m_dir = fs::temp_directory_path() / ("kv_toolbaruser_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().setFile(m_saved);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    fs::path m_saved;
};

} // namespace

TEST_F(ToolbarUserWindowTest, ItemsShowImagesAndTipsThePaletteAddsColorsAndTheSlideshowPlaysTheScenes)
{
    struct ItemSeen
    {
        std::string identifier;
        bool bImage = false;
        std::string toolTip;
    };
    std::vector<ItemSeen> items;
    std::vector<std::string> segmentsWithoutImage;
    std::vector<std::string> offered;
    std::vector<std::string> offeredWithoutLabel;
    bool bColorsAdded = false;
    bool bPaletteGone = false;
    bool bColorPanelShown = false;
    std::vector<std::string> scenes;
    std::vector<std::string> played;

    Script script;
    // Every item of the toolbar: a button with an image, or a view that draws; each with a tool tip.
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            QToolBar* pBar = BarOf(pController);
            if (pBar == nullptr)
                return false;
            for (const platform::qt::ShownToolbarItem& shown :
                 platform::qt::shownToolbarItems(*pController->window()))
            {
                QWidget* pWidget = WidgetOfItem(pBar, shown.identifier);
                items.push_back({shown.identifier,
                                 shown.hasIcon || (shown.hasView && pWidget != nullptr && Drawn(pWidget)),
                                 shown.toolTip});
            }
            // The segments of the face styles and the standard views each have their image and tip.
            for (const auto& item : pController->window()->toolbar()->items())
                if (auto* pSegments = dynamic_cast<platform::SegmentedControl*>(item->view()))
                    for (int i = 0; i < pSegments->segmentCount(); ++i)
                        if (platform::Image::imageNamed(pSegments->imageName(i)) == nullptr ||
                            pSegments->toolTip(i).empty())
                            segmentsWithoutImage.push_back(item->itemIdentifier() + " " +
                                                           pSegments->imageName(i));
            // The toolbar's own menu, from a click with the right button on it.
            ClickLater(pBar, Qt::RightButton, QPoint(pBar->width() - 30, pBar->height() / 2));
            return true;
        });
    script.add([] { return ClickPopupItem(QStringLiteral("Customize Toolbar...")); });
    // The palette offers the allowed items; its Colors joins the toolbar; Done closes it.
    script.add(
        [&]
        {
            QWidget* pPalette = Palette();
            if (pPalette == nullptr)
                return false;
            QToolButton* pColors = nullptr;
            for (QToolButton* pButton : pPalette->findChildren<QToolButton*>())
            {
                offered.push_back(pButton->objectName().toStdString());
                if (pButton->text().isEmpty())
                    offeredWithoutLabel.push_back(offered.back());
                if (pButton->objectName() == QLatin1String(platform::kToolbarShowColorsItemIdentifier))
                    pColors = pButton;
            }
            if (pColors != nullptr)
                Click(pColors);
            return true;
        });
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            bColorsAdded =
                WidgetOfItem(BarOf(pController), platform::kToolbarShowColorsItemIdentifier) != nullptr;
            if (QWidget* pPalette = Palette())
                if (auto* pDone = pPalette->findChild<QPushButton*>(QStringLiteral("Done")))
                    Click(pDone);
            return true;
        });
    script.add(
        [&]
        {
            bPaletteGone = Palette() == nullptr;
            if (QWidget* pColors =
                    WidgetOfItem(BarOf(Controller()), platform::kToolbarShowColorsItemIdentifier))
                Click(pColors);
            return true;
        });
    script.add(
        [&]
        {
            bColorPanelShown = platform::ColorPanel::shared().isVisible();
            platform::ColorPanel::shared().orderOut(nullptr);
            // Each scene is shown at once and held a moment; the first plays first.
            KorvantaController* pController = Controller();
            CPageList* pPages = pController->getDocument()->GetModel()->GetPages();
            for (int i = 0; pPages != nullptr && i < pPages->GetCount(); ++i)
            {
                scenes.push_back(
                    platform::String(static_cast<LPCTSTR>(pPages->GetPage(i)->GetName())).utf8());
                if (auto* pPage = dynamic_cast<CViewPage*>(pPages->GetPage(i)))
                {
                    pPage->SetTransitionTime(0.0);
                    pPage->SetDelayTime(0.3);
                }
            }
            if (pPages != nullptr && pPages->GetCount() > 0)
                pPages->SetSelectedPage(pPages->GetPage(0));
            if (QWidget* pSlideshow = WidgetOfItem(BarOf(pController), "Slideshow"))
                Click(pSlideshow);
            return true;
        });
    script.add(
        [&]
        {
            const std::string now = SelectedScene(Controller());
            if (played.empty() || played.back() != now)
                played.push_back(now);
            if (played.size() < 4)
                return false;
            // A second click stops the scenes.
            if (QWidget* pSlideshow = WidgetOfItem(BarOf(Controller()), "Slideshow"))
                Click(pSlideshow);
            return true;
        });

    // Three scenes: a copy of the sample, so that nothing the run does reaches the original.
    fs::copy_file("bin/Resources/Samples/scenes.kvr", m_dir / "scenes.kvr",
                  fs::copy_options::overwrite_existing);
    std::string errors;
    const int status = RunWithScript({(m_dir / "scenes.kvr").string()}, script, 7, &errors);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors, "");

    std::vector<std::string> identifiers;
    for (const ItemSeen& item : items)
    {
        identifiers.push_back(item.identifier);
        EXPECT_TRUE(item.bImage) << item.identifier;
        EXPECT_FALSE(item.toolTip.empty()) << item.identifier;
    }
    EXPECT_EQ(identifiers,
              (std::vector<std::string>{"DisplayStyle", "StandardViews", "Shadows", "Slideshow"}));
    EXPECT_EQ(segmentsWithoutImage, std::vector<std::string>{});

    EXPECT_EQ(offered, (std::vector<std::string>{
                           "StandardViews", "DisplayStyle", "Shadows", "ToggleShadows", "Slideshow",
                           "ToggleSectionOutlines", "ToggleSectionCuts", "ToggleTransparency",
                           platform::kToolbarSeparatorItemIdentifier, platform::kToolbarSpaceItemIdentifier,
                           platform::kToolbarFlexibleSpaceItemIdentifier,
                           platform::kToolbarPrintItemIdentifier, platform::kToolbarShowColorsItemIdentifier,
                           platform::kToolbarCustomizeToolbarItemIdentifier}));
    EXPECT_EQ(offeredWithoutLabel, std::vector<std::string>{});
    EXPECT_TRUE(bColorsAdded);
    EXPECT_TRUE(bPaletteGone);
    EXPECT_TRUE(bColorPanelShown);

    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(played, (std::vector<std::string>{scenes[0], scenes[1], scenes[2], scenes[0]}));
}

// A second program run in the same process cannot start Qt again: a test of its own.
class ToolbarNarrowWindowTest : public ToolbarUserWindowTest
{
};

TEST_F(ToolbarNarrowWindowTest, MeasurementsItemTakesTheStatusBoxAndANarrowWindowShowsTheRestAsMenus)
{
    // A toolbar the user stored with the measurements box and the layers.
    platform::UserDefaults::standard().setString(
        "NSToolbar Configuration KorvantaToolbar",
        "{\"TB Is Shown\" = 1; \"TB Item Identifiers\" = (\"DisplayStyle\", \"StandardViews\", \"Layers\", "
        "\"Measurements\"); }");
    bool bStatusBoxHidden = false;
    std::string toolbarLabel;
    kvtest::RecordingTool* pTool = nullptr;
    std::vector<std::string> typed;
    std::vector<std::string> overflowed;
    std::vector<std::string> overflowMenu;
    bool bMeasurementsKept = false;
    int waits = 0;

    Script script;
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            QWidget* pBox = WidgetOfItem(BarOf(pController), "Measurements");
            if (pBox == nullptr)
                return false;
            bStatusBoxHidden = pController->vcbLabel()->isHidden() && pController->vcbValue()->isHidden();
            // The tool that takes typed values.
            pTool = new kvtest::RecordingTool;
            pController->getDocument()->GetToolManager()->PushTool(pTool, 1, true);
            pController->setVCBEditable(true);
            // A click in the value field (the box's right part), then a value and Return.
            Click(pBox, Qt::LeftButton, QPoint(pBox->width() - 40, pBox->height() / 2));
            return true;
        });
    script.add(
        [&]
        {
            QWidget* pWindow = platform::qt::widgetOfWindowPeer(Controller()->window()->peer())->window();
            // Keys as the window system delivers them, to the window the click made active.
            if (!pWindow->isActiveWindow())
            {
                pWindow->activateWindow();
                QApplication::setActiveWindow(pWindow);
            }
            for (const Qt::Key key : {Qt::Key_4, Qt::Key_2, Qt::Key_Return})
                QTest::keyClick(pWindow->windowHandle(), key);
            return true;
        });
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            for (const CString& text : pTool->m_texts)
                typed.push_back(platform::String(static_cast<LPCTSTR>(text)).utf8());
            toolbarLabel = pController->vcbLabelText().utf8();
            // Narrow: the items without room go to the overflow menu.
            platform::Rect frame = pController->window()->frame();
            frame.width = 520.0;
            pController->window()->setFrame(frame, true);
            return true;
        });
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            overflowed.clear();
            for (const platform::qt::ShownToolbarItem& shown :
                 platform::qt::shownToolbarItems(*pController->window()))
            {
                if (shown.overflowed)
                    overflowed.push_back(shown.identifier);
                if (shown.identifier == "Measurements")
                    bMeasurementsKept = !shown.overflowed;
            }
            // The window system reports the new size a moment later.
            if (overflowed.empty() && ++waits < 40)
                return false;
            if (QWidget* pMore = WidgetOfItem(BarOf(pController), kOverflowName))
                ClickLater(pMore);
            return true;
        });
    script.add(
        [&]
        {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (pMenu == nullptr || !pMenu->isVisible())
                return false;
            for (QAction* pAction : pMenu->actions())
                overflowMenu.push_back(pAction->text().toStdString() +
                                       (pAction->menu() != nullptr ? " >" : ""));
            pMenu->close();
            return true;
        });

    std::string errors;
    const int status = RunWithScript({}, script, 5, &errors);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(bStatusBoxHidden);
    EXPECT_EQ(toolbarLabel, "Measurements");
    EXPECT_EQ(typed, std::vector<std::string>{"42"});
    // The box is kept longest; the rest give way from the right.
    EXPECT_TRUE(bMeasurementsKept);
    EXPECT_EQ(overflowed, (std::vector<std::string>{"StandardViews", "Layers"}));
    EXPECT_EQ(overflowMenu, (std::vector<std::string>{"Standard Views >", "Layers >"}));
}

// A second program run in the same process cannot start Qt again: a test of its own.
class ToolbarFocusWindowTest : public ToolbarUserWindowTest
{
};

namespace
{

platform::Slider* FirstSlider(platform::View* pView)
{
    if (pView == nullptr)
        return nullptr;
    if (auto* pSlider = dynamic_cast<platform::Slider*>(pView))
        return pSlider;
    for (platform::View* pSub : pView->subviews())
        if (platform::Slider* pSlider = FirstSlider(pSub))
            return pSlider;
    return nullptr;
}

// The menu's title clicked in the window's bar; the item's action while the menu shows, or null.
QAction* OpenMenuItem(QWidget* pWindow, const QString& menu, const QString& item)
{
    auto* pBar = pWindow->findChild<QMenuBar*>();
    for (QAction* pTitle : pBar != nullptr ? pBar->actions() : QList<QAction*>())
    {
        if (pTitle->menu() == nullptr || pTitle->text().remove(QLatin1Char('&')) != menu)
            continue;
        Click(pBar, Qt::LeftButton, pBar->actionGeometry(pTitle).center());
        QMenu* pMenu = pTitle->menu();
        for (int i = 0; i < 50 && !pMenu->isVisible(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QAction* pItem : pMenu->actions())
            if (pMenu->isVisible() && pItem->text().section(QLatin1Char('\t'), 0, 0) == item)
                return pItem;
        pMenu->hide();
    }
    return nullptr;
}

} // namespace

// The shadow time dragged on the toolbar's slider: the slider takes the keys, yet the window's menu
// commands still reach the window behind it, so Edit > Select All stays enabled and selects.
TEST_F(ToolbarFocusWindowTest, AfterDraggingTheShadowSliderTheEditMenuStillReachesTheModel)
{
    bool bSliderFirst = false;
    bool bTimeMoved = false;
    bool bSelectAllEnabled = false;
    int selected = 0;
    double timeBefore = 0.0;

    Script script;
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            QToolBar* pBar = BarOf(pController);
            if (pBar == nullptr)
                return false;
            platform::Slider* pSlider = nullptr;
            for (const auto& item : pController->window()->toolbar()->items())
                if (item->itemIdentifier() == "Shadows")
                    pSlider = FirstSlider(item->view());
            QWidget* pWidget = pSlider != nullptr ? platform::qt::widgetOfViewPeer(pSlider->peer()) : nullptr;
            if (pWidget == nullptr)
                return false;
            timeBefore = pSlider->doubleValue();
            QWidget* pWindow = pWidget->window();
            const QRect r = pWidget->rect();
            const QPoint from = pWidget->mapTo(pWindow, QPoint(r.width() / 2, r.height() / 2));
            const QPoint to = pWidget->mapTo(pWindow, QPoint(r.width() - 2, r.height() / 2));
            QTest::mousePress(pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(pWindow->windowHandle(), (from + to) / 2);
            QTest::mouseMove(pWindow->windowHandle(), to);
            QTest::mouseRelease(pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, to);
            bSliderFirst = pController->window()->firstResponder() == pSlider;
            bTimeMoved = pSlider->doubleValue() != timeBefore;
            return true;
        });
    script.add(
        [&]
        {
            KorvantaController* pController = Controller();
            QWidget* pWindow = platform::qt::widgetOfWindowPeer(pController->window()->peer())->window();
            QAction* pSelectAll = OpenMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Select All"));
            if (pSelectAll == nullptr)
                return false;
            bSelectAllEnabled = pSelectAll->isEnabled();
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (pMenu != nullptr && bSelectAllEnabled)
                Click(pMenu, Qt::LeftButton, pMenu->actionGeometry(pSelectAll).center());
            else if (pMenu != nullptr)
                pMenu->close();
            return true;
        });
    script.add(
        [&]
        {
            selected = Controller()->getDocument()->GetModel()->GetSelectionSet().size();
            return true;
        });

    fs::copy_file("bin/Resources/Samples/scenes.kvr", m_dir / "scenes.kvr",
                  fs::copy_options::overwrite_existing);
    std::string errors;
    const int status = RunWithScript({(m_dir / "scenes.kvr").string()}, script, 3, &errors);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(bSliderFirst);
    EXPECT_TRUE(bTimeMoved);
    EXPECT_TRUE(bSelectAllEnabled);
    EXPECT_GT(selected, 0);
}
